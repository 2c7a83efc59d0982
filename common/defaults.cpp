/*
 * Loads the default font-substitution table from a model resource, holds the built-in halftone
 * defaults and picks a pattern size from resolution. It maps a bitmap file read-only and reads
 * fixed-size printer-data records. NVReadDevHTInfo and NVReadStoredSubstTable both go through
 * NVReadFixedPrinterData, which sorts a value into read, missing or damaged by comparing the
 * stored size with the expected one. NVBitmapLoad calls NVBitmapFree to undo a partly built
 * mapping.
 */
#include "defaults.h"
#include "common/sysseam.h"
#include <cstring>
#include "helpers.h"
#include "resources.h"
#include "win/spool.h"

// The resource is a 2-byte entry count, then per entry two NUL-terminated ANSI names: the TrueType
// face, then the device font.
NVSubstEntry* NVGetDefaultSubstTable(HMODULE module, HANDLE, WORD tableId, DWORD* count) {
    // Zeroed first so every failure path leaves a count of 0.
    if (count)
        *count = 0;
    // Table ids 1 and 1026 give resource 1026; every other id, 0 included, gives 1027.
    const WORD id = (tableId == 1 || tableId == 1026) ? 1026 : 1027;
    BYTE* res = (BYTE*)NVGetResource(module, id, NV_RT_SUBSTTABLE);
    if (!res)
        return nullptr;
    const DWORD size = (DWORD)NVSysSize(res);
    WORD n = 0;
    // A resource under 2 bytes, or a count of 0, leaves table null, so ok is false and nullptr
    // comes back.
    if (size >= 2)
        std::memcpy(&n, res, 2);
    NVSubstEntry* table = n ? (NVSubstEntry*)NVSysAlloc((DWORD)n * sizeof(NVSubstEntry)) : nullptr;
    bool ok = table != nullptr;
    DWORD at = 2;
    // Each pair is two terminated ANSI names inside the resource.
    auto nextName = [&](WCHAR* field) {
        // The terminator search is bounded by the bytes left, so a name without a NUL fails
        // instead of running off the resource.
        const void* end = at < size ? std::memchr(res + at, 0, size - at) : nullptr;
        if (!end)
            return false;
        LPWSTR wide = NVMultibyteToUnicode((LPCSTR)(res + at));
        // at moves past the terminator before the conversion result is checked.
        at = (DWORD)((const BYTE*)end - res) + 1;
        if (!wide)
            return false;
        size_t i = 0;
        // Copies at most 31 characters plus a terminator into the 32-WCHAR field.
        for (; i < 31 && wide[i]; ++i)
            field[i] = wide[i];
        field[i] = 0;
        NVSysFree(wide);
        return true;
    };
    // Stops at the first name that fails; the partial table is then freed.
    for (WORD i = 0; ok && i < n; ++i)
        ok = nextName(table[i].TrueTypeFace) && nextName(table[i].DeviceFont);
    NVSysFree(res);
    if (!ok) {
        if (table)
            NVSysFree(table);
        return nullptr;
    }
    if (count)
        *count = n;
    return table;
}

const NVDevHTInfo NVDefDevHTInfo = {
    2, 5, 0,
    {{6380, 3350, 0}, {2345, 6075, 0}, {1410, 932, 0}, {2000, 2450, 0}, {5210, 2100, 0}, {4750, 5100, 0},
     {3127, 3290, 0}, 12500, 12500, 12500, 585, 120, 0, 0, 0, 10000}};

DWORD PickDefaultHTPatSize(DWORD dpiX, DWORD dpiY, BOOL flag) {
    const DWORD m = dpiX < dpiY ? dpiX : dpiY;
    // Goes by the smaller resolution. For example, 600 by 300 gives 300, which is under 400, so 5;
    // with the flag, 3. 1200 dpi falls in the band under 1800, so 11.
    DWORD size = m < 180 ? 3 : m < 400 ? 5 : m < 900 ? 7 : m < 1200 ? 9 : m < 1800 ? 11 : m < 2400 ? 13 : 15;
    return flag ? size - 2 : size;
}

// Releases view, mapping and file in reverse order of creation, nulling each, so a second call
// finds nothing to release.
void NVBitmapFree(NVBitmapMap* map) {
    if (!map)
        return;
    if (map->pView) {
        UnmapViewOfFile(map->pView);
        map->pView = nullptr;
    }
    if (map->hMap) {
        CloseHandle(map->hMap);
        map->hMap = nullptr;
    }
    if (map->hFile && map->hFile != INVALID_HANDLE_VALUE) {
        CloseHandle(map->hFile);
        map->hFile = nullptr;
    }
    map->dwSize = 0;
}

BOOL NVBitmapLoad(LPCSTR path, NVBitmapMap* map) {
    if (!map)
        return FALSE;
    // Cleared first so each failure return leaves a zeroed record.
    std::memset(map, 0, sizeof *map);
    if (!path)
        return FALSE;
    HANDLE file = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE || !file)
        return FALSE;
    map->hFile = file;
    BY_HANDLE_FILE_INFORMATION fi = {};
    // An empty file has nothing to map; one of 4 GB or more is refused.
    if (!GetFileInformationByHandle(file, &fi) || fi.nFileSizeHigh != 0 || fi.nFileSizeLow == 0) {
        NVBitmapFree(map);
        return FALSE;
    }
    // Maps exactly the file's length; dwSize is set only once the view exists.
    map->hMap = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, fi.nFileSizeLow, nullptr);
    if (map->hMap)
        map->pView = MapViewOfFile(map->hMap, FILE_MAP_READ, 0, 0, fi.nFileSizeLow);
    if (!map->pView) {
        NVBitmapFree(map);
        return FALSE;
    }
    map->dwSize = fi.nFileSizeLow;
    return TRUE;
}

// A successful read whose needed differs from size counts as damaged. For example, a 132-byte
// halftone record stored as 100 bytes is DAMAGED.
int NVReadFixedPrinterData(HANDLE printer, LPCWSTR name, void* out, DWORD size) {
    DWORD type = 0, needed = 0;
    const DWORD rc = NVSysGetPrinterData(printer, name, &type, (LPBYTE)out, size, &needed);
    if (rc == ERROR_SUCCESS)
        return needed == size ? NV_STORED_READ : NV_STORED_DAMAGED;
    // A longer value answers "more data"; any other error is a missing one.
    return rc == ERROR_MORE_DATA ? NV_STORED_DAMAGED : NV_STORED_NONE;
}

int NVReadDevHTInfo(HANDLE printer, NVDevHTInfo* out) {
    return NVReadFixedPrinterData(printer, u"NVCurDevHTInfo", out, sizeof *out);
}

int NVReadStoredSubstTable(HANDLE printer, NVSubstEntry** table, DWORD* count) {
    *table = nullptr;
    *count = 0;
    DWORD n = 0;
    const int rc = NVReadFixedPrinterData(printer, u"NVNumberTTSTable", &n, sizeof n);
    // A count of 0 is NONE; a damaged count is passed on as DAMAGED.
    if (rc != NV_STORED_READ || n == 0)
        return rc == NV_STORED_DAMAGED ? NV_STORED_DAMAGED : NV_STORED_NONE;
    // The readers keep the count in 16 bits; no model has that many faces.
    if (n > 0xFFFF)
        return NV_STORED_DAMAGED;
    // n is at most 0xFFFF, so n * 128 stays under 8.4 MB and fits a DWORD.
    const DWORD size = n * sizeof(NVSubstEntry);
    auto* t = (NVSubstEntry*)NVSysAlloc(size);
    if (!t)
        return NV_STORED_NONE;
    // The count was read, so a missing or wrongly sized table is reported as damage rather than
    // absence.
    if (NVReadFixedPrinterData(printer, u"NVTTSTable", t, size) != NV_STORED_READ) {
        NVSysFree(t);
        return NV_STORED_DAMAGED;
    }
    *table = t;
    *count = n;
    return NV_STORED_READ;
}
