// Small helpers of the user interface: spooler queries for the driver and
// the printer, the device-property write and permission probe, paper and
// ratio computations, driver-directory paths and the dialog helpers.
#include <cmath>
#include <cstring>
#include "common/helpers.h"
#include "common/overlay.h"
#include "uidata.h"

namespace {

// Driver information level 2 in a new block (GlobalFree), or none. The size
// query must fail with the insufficient-buffer error.
DRIVER_INFO_2W* DriverInfo2(HANDLE hPrinter) {
    // The second call fills the block of `needed` bytes. The strings the structure points to are
    // placed in that same block, so callers copy what they need before GlobalFree.
    DWORD needed = 0;
    if (GetPrinterDriverW(hPrinter, nullptr, 2, nullptr, 0, &needed) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0)
        return nullptr;
    auto* info = (DRIVER_INFO_2W*)GlobalAlloc(GPTR, needed);
    if (!info)
        return nullptr;
    if (!GetPrinterDriverW(hPrinter, nullptr, 2, (LPBYTE)info, needed, &needed)) {
        GlobalFree(info);
        return nullptr;
    }
    return info;
}

// A null string counts as length 0, so callers that need the string must still test the pointer
// themselves.
DWORD WideLength(LPCWSTR s) {
    DWORD n = 0;
    while (s && s[n])
        ++n;
    return n;
}

}  // namespace

// name32 must hold at least 32 WCHARs because index 31 is always written. A longer driver name is
// cut so that the result stays terminated.
BOOL NVGetDriverInfo(HANDLE hPrinter, LPWSTR name32) {
    DRIVER_INFO_2W* info = DriverInfo2(hPrinter);
    if (!info)
        return FALSE;
    BOOL ok = info->pName != nullptr;
    if (ok) {
        NVWStrncpy(name32, info->pName, 31);
        name32[31] = 0;
    }
    GlobalFree(info);
    return ok;
}

// FALSE when there is no block, no buffer, no configuration path, or a path that does not fit. On
// FALSE the buffer is left untouched.
BOOL NVGetDriverConfig(HANDLE hPrinter, LPWSTR buffer, DWORD chars) {
    if (!buffer || chars == 0)
        return FALSE;
    DRIVER_INFO_2W* info = DriverInfo2(hPrinter);
    if (!info)
        return FALSE;
    const DWORD n = WideLength(info->pConfigFile);
    // The terminator needs a slot too, so a path of 20 characters needs chars of at least 21; with
    // chars equal to 20 nothing is copied.
    const BOOL ok = info->pConfigFile && n < chars;
    if (ok)
        std::memcpy(buffer, info->pConfigFile, (n + 1) * sizeof(WCHAR));
    GlobalFree(info);
    return ok;
}

// Writes exactly NV_PROPERTY_SIZE bytes from prop as one binary value, so prop must point to at
// least that many bytes. Any status other than ERROR_SUCCESS gives FALSE.
BOOL NVSetPrinterData(HANDLE hPrinter, const NVDeviceProperty* prop) {
    return SetPrinterDataW(hPrinter, (LPWSTR)NV_PROPERTY_VALUE, REG_BINARY, (LPBYTE)prop, NV_PROPERTY_SIZE) ==
           ERROR_SUCCESS;
}

// Write access is probed by actually writing DWORD 1 under the value NVPermission. A failed write
// is read as no permission.
BOOL NVCheckPermission(HANDLE hPrinter) {
    DWORD one = 1;
    return SetPrinterDataW(hPrinter, (LPWSTR)u"NVPermission", REG_DWORD, (LPBYTE)&one, sizeof one) == ERROR_SUCCESS;
}

// The product of two ints needs 64 bits: in 32 it wraps, and the root of a
// wrapped negative number is no number an int can hold. A product of 0 or
// less has no root to show and gives 0 (the callers clamp to 50..200). The
// floating-point root is corrected by one either way, as a double cannot
// hold every 64-bit product exactly.
int GetSQRT(int a, int b) {
    const long long product = (long long)a * b;
    if (product <= 0)
        return 0;
    const unsigned long long p = (unsigned long long)product;
    unsigned long long r = (unsigned long long)std::sqrt((double)p);
    while (r * r > p)
        --r;
    while ((r + 1) * (r + 1) <= p)
        ++r;
    // The clamp is reached only for INT_MIN times INT_MIN: the product is 2^62, whose root 2^31 is
    // one above the largest int.
    return r > 0x7FFFFFFFull ? 0x7FFFFFFF : int(r);
}

// Only ASCII a..z are folded to upper case. The result is 0 for equal strings and 1 for any
// difference, never an order. The terminator test comes after the compare, so both strings must
// end at the same place.
int NVPathCmp(LPCSTR a, LPCSTR b) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    for (;; ++a, ++b) {
        if (up(*a) != up(*b))
            return 1;
        if (!*a)
            return 0;
    }
}

// The first parameter is unused. margins[0] and [2] reduce the width, [1] and [3] the height. For
// 2100 x 2970 with margins of 50 and 4 pages: 1900*50/2000 is 47 and 2770*50/2870 is 48, giving
// 47. With 2 pages: 2770*50/2000 is 69 and 2000*100/2870 is 69. Any other page count gives 100.
int NVGetUpRatio(int, int width, int height, const int margins[4], int pages) {
    const int mx = margins[0] + margins[2], my = margins[1] + margins[3];
    // Margins that take the whole width or height leave nothing to divide
    // by: such a page gets 100 rather than a division by zero.
    if (width - mx == 0 || height - my == 0)
        return 100;
    if (pages == 2) {
        const int a = (height - 2 * my) * 50 / (width - mx), b = (width - mx) * 100 / (height - my);
        return a < b ? a : b;
    }
    if (pages == 4) {
        const int a = (width - 2 * mx) * 50 / (width - mx), b = (height - 2 * my) * 50 / (height - my);
        return a < b ? a : b;
    }
    return 100;
}

// The maxima are in dots and are converted to 0.1 mm as dots*254/dpi; for example 5100 dots at 600
// dpi gives 2159. A size equal to the limit is not oversize. A null model or a zero resolution
// gives FALSE before any division.
BOOL NVIsOverSizePaper(DWORD width, DWORD length, const NVModelInfo* model) {
    if (!model || !model->wResX || !model->wResY)
        return FALSE;
    return width > DWORD(model->wMaxWidth) * 254 / model->wResX ||
           length > DWORD(model->wMaxLength) * 254 / model->wResY;
}

// Only the listed ids give FALSE; every other id, including unknown ones, gives TRUE.
BOOL NVIsDuplexPaper(WORD paperId) {
    for (WORD id : {256, 37, 20, 27, 28, 517, 43})
        if (paperId == id)
            return FALSE;
    return TRUE;
}

// Returns the code of the first entry that matches dpi and has wZentrim 0. It returns 0 when no
// entry qualifies.
SHORT NVGetResQuality(const NVModelInfo* model, WORD dpi) {
    const NVResolutionEntry* e = NVModelTable<NVResolutionEntry>(model, model->resolutions);
    for (WORD i = 0; i < model->resolutions.count; ++i)
        if (e[i].wDpi == dpi && e[i].wZentrim == 0)
            return e[i].sCode;
    return 0;
}

// buffer must hold 34 WCHARs, since index 33 is always set to 0.
BOOL NVGetNVW2Name(WORD formId, const NVFormBase* fb, LPWSTR buffer) {
    if (!fb || !buffer)
        return FALSE;
    const NVFormRow* row = NVFindForm(fb, formId);
    if (!row)
        return FALSE;
    NVWStrncpy(buffer, row->ShortName, 33);
    buffer[33] = 0;
    return TRUE;
}

// The caller owns the result and frees it with GlobalFree. The size n+m+2 covers the directory,
// the backslash, the name and a terminator, which GPTR zero-filling already supplies. A null
// fileName or a failed directory query gives nullptr.
LPSTR NVMakePrinterDirFullPath(LPCSTR fileName) {
    char dir[MAX_PATH] = {};
    DWORD needed = 0;
    if (!fileName || !GetPrinterDriverDirectoryA(nullptr, nullptr, 1, (LPBYTE)dir, sizeof dir, &needed))
        return nullptr;
    const size_t n = std::strlen(dir), m = std::strlen(fileName);
    auto* path = (LPSTR)GlobalAlloc(GPTR, n + m + 2);
    if (!path)
        return nullptr;
    std::memcpy(path, dir, n);
    path[n] = '\\';
    std::memcpy(path + n + 1, fileName, m);
    return path;
}

// The path block is freed right after the load. A returned value below 33 is treated like a failed
// load.
HMODULE GetTagDll() {
    LPSTR path = NVMakePrinterDirFullPath("NVRECSTORE.DLL");
    if (!path)
        return nullptr;
    HMODULE h = LoadLibraryA(path);
    GlobalFree(path);
    return (UINT_PTR)h < 33 ? nullptr : h;
}

// *out is cleared first, so a missing path or a failed open leaves it null. open runs only when
// both paths were built, and both paths are freed whatever the outcome.
int NVOpenTagFiles(NVTAGOpenTagProc open, LPCSTR masterName, LPCSTR userPattern, DWORD language, HANDLE* out) {
    *out = nullptr;
    LPSTR master = NVMakePrinterDirFullPath(masterName);
    LPSTR user = NVMakePrinterDirFullPath(userPattern);
    int rc = 0;
    if (master && user)
        rc = open(out, master, user);
    if (master)
        GlobalFree(master);
    if (user)
        GlobalFree(user);
    // The store picks the names it shows (built-in records) by the language
    // the driver runs in, which it reads from its own object.
    if (rc && *out)
        std::memcpy((BYTE*)*out + NVTAG_LANG_OFFSET, &language, sizeof language);
    return rc;
}

// dll is kept even when a name does not resolve, so the destructor still frees it. Only open and
// close are required; the other pointers may be null, and users must test them.
bool NVTagStore::Bind() {
    dll = GetTagDll();
    if (!dll)
        return false;
    open = NVBindProc<NVTAGOpenTagProc>(dll, "NVTAGOpenTag");
    close = NVBindProc<NVTAGCloseTagProc>(dll, "NVTAGCloseTag");
    getSubID = NVBindProc<NVTAGGetSubIDProc>(dll, "NVTAGGetSubID");
    getSubName = NVBindProc<NVTAGGetSubNameProc>(dll, "NVTAGGetSubName");
    getSubstance = NVBindProc<NVTAGGetSubstanceProc>(dll, "NVTAGGetSubstance");
    idFromName = NVBindProc<NVTAGGetIDFromNameProc>(dll, "NVTAGGetIDFromName");
    change = NVBindProc<NVTAGSubChangeProc>(dll, "NVTAGSubChange");
    subDelete = NVBindProc<NVTAGSubDeleteProc>(dll, "NVTAGSubDelete");
    insert = NVBindProc<NVTAGSubInsertProc>(dll, "NVTAGSubInsert");
    mergeDat = NVBindProc<NVTAGMergeDatProc>(dll, "NVTAGMergeDat");
    return open && close;
}

// A zero result resets h, so the destructor never calls close on a handle that did not open.
int NVTagStore::Open(LPCSTR masterName, LPCSTR userPattern, DWORD language) {
    const int rc = NVOpenTagFiles(open, masterName, userPattern, language, &h);
    if (!rc)
        h = nullptr;
    return rc;
}

// The language argument is 1 when NVLangIsSupport holds and 0 otherwise.
int NVTagStore::Open(LPCSTR masterName, LPCSTR userPattern) {
    return Open(masterName, userPattern, NVLangIsSupport() ? 1 : 0);
}

// Only a result of exactly 1 with a handle counts as success; other nonzero codes give 0.
int NVTagStore::OpenWatermarks(DWORD language) {
    const int rc = Open("NVWMKSYS.DAT", "NVWMKU%d.WMU", language);
    return rc == 1 && h ? 1 : 0;
}

// The store is closed before FreeLibrary because close lives in the library being unloaded.
NVTagStore::~NVTagStore() {
    if (h && close)
        close(h);
    if (dll)
        FreeLibrary(dll);
}

// Without support, the id is shifted by 1000; template 1210 becomes 2210.
WORD NVLocalTemplate(WORD templateId) { return NVLangIsSupport() ? templateId : WORD(templateId + 1000); }

INT_PTR NVDialogBoxParam(HMODULE module, WORD templateId, HWND parent, DLGPROC proc, LPARAM param) {
    return DialogBoxParamW(module, MAKEINTRESOURCEW(NVLocalTemplate(templateId)), parent, proc, param);
}

// Centres on the parent's window rectangle and keeps the dialog's size. Only negative left or top
// values are clamped to 0; the right and bottom edges may still leave the screen. The dialog is
// also shown.
BOOL NVDlgSetCenter(HWND hDlg) {
    RECT self = {}, parent = {};
    GetWindowRect(hDlg, &self);
    GetWindowRect(GetParent(hDlg), &parent);
    const int w = self.right - self.left, h = self.bottom - self.top;
    int x = parent.left + ((parent.right - parent.left) - w) / 2;
    int y = parent.top + ((parent.bottom - parent.top) - h) / 2;
    if (x < 0)
        x = 0;
    if (y < 0)
        y = 0;
    return SetWindowPos(hDlg, HWND_TOP, x, y, w, h, SWP_NOZORDER | SWP_SHOWWINDOW);
}

void NVDlgDispWindow(HWND hDlg, int id, BOOL show) {
    HWND item = GetDlgItem(hDlg, id);
    // A hidden control is also disabled, and a shown control is enabled again.
    ShowWindow(item, show ? SW_SHOW : SW_HIDE);
    EnableWindow(item, show ? TRUE : FALSE);
}

// Returns 0 for a file that will not open or whose size cannot be read. For files
// NVFormGetFileType reports as 2, the first four bytes are subtracted from the size; for example,
// a size of 1000 with 64 there gives 936. A failed read or a value larger than the size gives 0
// instead of wrapping.
DWORD NVFormGetFileSize(LPCSTR path) {
    HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                           nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return 0;
    DWORD size = GetFileSize(f, nullptr);
    if (size == INVALID_FILE_SIZE)
        size = 0;
    if (NVFormGetFileType(path) == 2) {
        DWORD header = 0, got = 0;
        if (!ReadFile(f, &header, 4, &got, nullptr) || got != 4 || header > size)
            header = size;
        size -= header;
    }
    CloseHandle(f);
    return size;
}
