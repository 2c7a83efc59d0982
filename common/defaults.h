// Small services of the settings model: the default font-substitution
// table, the default halftone pattern size for a resolution and read-only
// mapping of a bitmap file.
#pragma once
#include <windows.h>
#include "win/winddi.h"

#pragma pack(push, 1)
// One entry of the substitution table (printer data "NVTTSTable").
struct NVSubstEntry {
    WCHAR TrueTypeFace[32];
    WCHAR DeviceFont[32];
};
#pragma pack(pop)
static_assert(sizeof(NVSubstEntry) == 128);

// A new table (GlobalFree) built from resource 515: id 1026 for table ids 1
// and 1026, else 1027; none when the resource, memory or a conversion fails.
NVSubstEntry* NVGetDefaultSubstTable(HMODULE module, HANDLE spare, WORD tableId, DWORD* count);

// The graphics engine's halftone pattern-size index for a resolution; 2 less
// with the flag.
DWORD PickDefaultHTPatSize(DWORD dpiX, DWORD dpiY, BOOL flag);

// Printer-data value "NVCurDevHTInfo": the device halftone information the
// UI writes and the graphics library reads.
#pragma pack(push, 1)
struct NVDevHTInfo {
    DWORD HTFlags;
    DWORD HTPatternSize;
    DWORD DevPelsDPI;
    COLORINFO ColorInfo;
};
#pragma pack(pop)
static_assert(sizeof(NVDevHTInfo) == 132);

// The built-in default when the printer has no stored value.
extern const NVDevHTInfo NVDefDevHTInfo;

// ---- stored records as the spooler hands them back ------------------------------
// Printer data is outside data: a value may have been cut short or written by
// something else. Each reader checks the size it got against the size it
// takes and tells a missing record from a damaged one; both are replaced by
// the model's defaults, and the program may say a damaged one was.
enum NVStoredResult { NV_STORED_DAMAGED = -1, NV_STORED_NONE = 0, NV_STORED_READ = 1 };

// A printer-data value of exactly size bytes into out: READ; NONE when the
// value is missing; DAMAGED when it is stored with another size (out then
// holds nothing to use).
int NVReadFixedPrinterData(HANDLE printer, LPCWSTR name, void* out, DWORD size);
// The stored "NVCurDevHTInfo" (132 bytes), as NVReadFixedPrinterData.
int NVReadDevHTInfo(HANDLE printer, NVDevHTInfo* out);
// The stored substitution table ("NVNumberTTSTable" entries of
// "NVTTSTable") in a new block (GlobalFree) with its count: READ; NONE when
// no count is stored or it is 0; DAMAGED when the count is not 4 bytes or
// above 0xFFFF, or the table is missing or not count entries long.
int NVReadStoredSubstTable(HANDLE printer, NVSubstEntry** table, DWORD* count);

struct NVBitmapMap {
    HANDLE hFile;
    HANDLE hMap;
    LPVOID pView;
    DWORD dwSize;
};

// A read-only view of the whole file: 1, or 0 with the record cleared (a
// missing, empty, unmappable or 4 GB file). The bytes are not checked here.
BOOL NVBitmapLoad(LPCSTR path, NVBitmapMap* map);
void NVBitmapFree(NVBitmapMap* map);
