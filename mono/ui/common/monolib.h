// The later-generation common library (static library nvmono): memory and
// string routines, resources under the two-language rule, the model lookup,
// the paper list built from the printer's forms, the paper table, printer
// information, the devmode and device-property helpers (devmode500.h,
// property500.h) and the module-key reader (modkeys.h). uimono, uimonoh and
// the graphics entry and spool-side modules are built with it.
//
// Plain functions over caller-owned buffers; blocks handed out are
// zero-filled global memory the caller frees with NVFreeMem (GlobalFree).
// Where the NT settings model already has the routine with the same
// contract, the name here forwards to it.
#pragma once
#include <windows.h>
#include "common/helpers.h"
#include "mono/ui/common/devmode500.h"
#include "mono/ui/common/model500.h"
#include "mono/ui/common/property500.h"

// ---- memory and strings --------------------------------------------------------------
inline void NVCopyMem(void* dst, const void* src, DWORD n) { NVMemcpy(dst, src, n); }
inline void NVFillMem(void* dst, BYTE value, DWORD n) { NVMemset(dst, value, n); }
void* NVAllocMem(DWORD size);  // zero-filled global memory
BOOL NVFreeMem(void* block);   // GlobalFree; 1
inline DWORD NVWStrByteLength(LPCWSTR s) { return NVWStrlen(s); }
inline WORD NVWStrCopy(LPWSTR dst, LPCWSTR src) { return NVWStrcpy(dst, src); }
// Copies until a NUL has been copied or n characters are copied, at least
// one; the count copied.
WORD NVWStrCopyN(LPWSTR dst, LPCWSTR src, WORD n);
inline int NVWStrCompare(LPCWSTR a, LPCWSTR b) { return NVWStrcmp(a, b); }
inline WORD NVStrLength(LPCSTR s) { return NVStrlen(s); }
inline WORD NVStrCopy(LPSTR dst, LPCSTR src) { return NVStrcpy(dst, src); }
inline int NVStrCompare(LPCSTR a, LPCSTR b) { return NVStrcmp(a, b); }
// Walks both while neither ended and n is not 0, stopping at a difference;
// the n still left (0 only when n characters matched).
WORD NVStrCompareN(LPCSTR a, LPCSTR b, WORD n);
// ANSI comparison with A-Z folded; 0 equal, 1 otherwise.
int NVStrCompareNoCase(LPCSTR a, LPCSTR b);
// New ANSI copy (system code page); none on failure or for an empty string.
LPSTR NVWideToAnsi(LPCWSTR s);
LPWSTR NVAnsiToWide(LPCSTR s);
// direction 1: 0.1 mm -> 0.01 inch, (v x 100 + 127) / 254; 0: (v x 254 + 50) / 100.
WORD NVConvertMmInch(WORD value, int direction);
// Truncated square root of a x b (64-bit product).
DWORD NVIntSqrt(DWORD a, DWORD b);

// ---- resources -------------------------------------------------------------------------
// Loads id + 10000 when flag is 0 (second-language strings), id otherwise;
// 0 without loading for a missing buffer or size 0.
int NVLoadLangString(HMODULE module, UINT id, LPWSTR buffer, int size, BOOL flag);
// 1 when the LANGID's primary language is the user's and, when it names a
// sublanguage, the sublanguage too.
BOOL NVIsUserLanguage(WORD langId);
// A new copy of a resource; none when missing or empty, for a type-523
// resource shorter than 1633 bytes, for a model record or paper table whose
// lists leave it. Type 515 comes back widened (u16 count, 128-byte pairs).
void* NVLoadResourceData(HMODULE module, WORD id, WORD type);
// Items of a paper-table row by paper id (0 for none / item above 6 / no table):
// 0 width << 16 | length; 1 name id; 2 printable size at res; 3 printer
// name address; 4 command address; 5 row address; 6 second word.
// The module's own bytes of a resource (not a copy) and their size; none when missing.
const BYTE* NVResourceBytes500(HMODULE module, WORD id, WORD type, DWORD* size);
// The entries of a device-font directory (type 516) that lie inside it.
const NVFontDirEntry500* NVFontDirectory500(HMODULE module, WORD id, WORD* count);
ULONG_PTR NVGetPaperTableItem(const NVPaperTable500* table, WORD paperId, int item, WORD res);
const NVPaperTableRow500* NVFindPaperRow500(const NVPaperTable500* table, WORD paperId);
// The model id of the record named modelName; 0 none, -1 index missing or a
// record of the range missing.
int NVFindModelId(HMODULE module, LPCSTR modelName);
// The printer's model record (driver name copied to driverName32 when given).
NVModelInfo500* NVGetModelRecord(HANDLE printer, HMODULE module, LPWSTR driverName32);
// Display name of a paper-table row under the language rule (flag = langMatch).
int NVPaperDisplayName(HMODULE module, const NVPaperTable500* table, WORD paperId, LPWSTR out, int size, BOOL langMatch);

// ---- paper list ------------------------------------------------------------------------
#define NV500_MAX_FORMS 255
inline DWORD NVPaperListSize(WORD count) { return 2u + 96u * count; }
// The printer's forms the model can print (at most 255, model papers first
// in model order), then the user-defined entry 256.
NVPaperList500* NVBuildPaperList(HMODULE module, HANDLE printer, const NVModelInfo500* model);
// Registers the model's own papers (ids 515 and above) as forms of the printer.
BOOL NVAddModelForms(HMODULE module, HANDLE printer, const NVModelInfo500* model, const NVPaperTable500* table);
const NVPaperEntry500* NVFindPaperEntry(const NVPaperList500* list, WORD formIndex);
BOOL NVIsPaperInList(WORD formIndex, const NVPaperList500* list, BOOL skipOutOfRange);
WORD NVFindPaperByName(const NVPaperList500* list, LPCWSTR name);
WORD NVGetPaperKind(WORD formIndex, const NVPaperList500* list);
BOOL NVGetPaperSize(WORD formIndex, const NVPaperList500* list, WORD* width, WORD* length);
BOOL NVGetPaperMargins(WORD formIndex, const NVPaperList500* list, LONG out[4]);
BOOL NVGetPaperName(WORD formIndex, const NVPaperList500* list, LPWSTR out32);
BOOL NVZoomFromPapers(const NVPaperList500* list, WORD formA, WORD formB, WORD out[2]);
// The zoom of a devmode from its output and document papers into
// pvZoomX/pvZoomY; a paper missing from the list or of no size keeps 100.
void NVRecalcZoomOf(const NVPaperList500* list, Devmode500* dm);
// Duplex off: the layout bit cleared, dmDuplex simplex.
void NVDuplexOff500(Devmode500* dm);
// dmDuplex for the binding side and orientation: horizontal (3) for
// portrait bound at the top and landscape bound left or right.
SHORT NVDuplexWord500(const Devmode500* dm);
NVPaperList500* NVSetCustomPaperEntry(NVPaperList500* list, const DEVMODEW* dm);
// A copy of a paper list in new memory.
NVPaperList500* NVCopyPaperList(const NVPaperList500* list);

// ---- printer information ---------------------------------------------------------------
enum {
    NV500_INFO_DEVMODE = 1,
    NV500_INFO_DRIVER = 2,
    NV500_INFO_PRINTER = 3,
    NV500_INFO_PORT = 4,
    NV500_INFO_SERVER = 5,
    NV500_INFO_SHARE = 6,
};
// Item 1: the stored devmode (780 bytes) when its dmSize + dmDriverExtra is
// 780; items 2-6: the name with its NUL when at most 32 characters.
BOOL NVGetPrinterInfo(HANDLE printer, void* out, int item);
// Items 2-6 up to 32 characters / up to 259 characters (out of 260).
BOOL NVGetPrinterString(HANDLE printer, LPWSTR out, int item);
BOOL NVGetPrinterStringLong(HANDLE printer, LPWSTR out260, int item);
// 1 when the model's source table or the installed optional sources offer the source.
BOOL NVIsSourceAvailable(const NVModelInfo500* model, WORD sourceId, const DeviceProperty500* prop);
// First (selector 0) or last mailbox bin of the installed mailbox unit; 1 / 99
// when none is installed; 0 when the model has no mailbox units.
WORD NVGetMailboxRange(const NVModelInfo500* model, const DeviceProperty500* prop, int selector);

// ---- devmode -------------------------------------------------------------------------
BOOL NVLoadDefDevmode(HMODULE module, WORD modelId, Devmode500* out);
// Merges incoming (read within its dmSize + dmDriverExtra) into target;
// publicOnly 0 also takes a 560-byte private part. 0 for a null pointer.
BOOL NVConvertDevmode(Devmode500* target, const DEVMODEW* incoming, BOOL publicOnly);
// The older 0x100 layout moved into target; header set. 1.
BOOL NVMigrateDevmode(Devmode500* target, const DEVMODEW* incoming);
// Corrects every field against the model, paper list and property; nothing
// when the default cannot be loaded.
void NVCorrectDevmode(HMODULE module, const NVModelInfo500* model, Devmode500* dm, const DeviceProperty500* prop,
                      HANDLE printer, NVPaperList500* list, const NVPaperTable500* table);
// 1 when a device-font id stands in one of the model's font directories or
// those of the first five installed first-kind cards.
BOOL NVIsStampFontAvailable(HMODULE module, const NVModelInfo500* model, const DeviceProperty500* prop, WORD fontId);
