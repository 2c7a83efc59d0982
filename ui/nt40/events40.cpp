// NT 4.0 build: the graphics system's document events, the spooler's
// printer events and the upgrade of a printer's settings. The document
// events hand the graphics driver a devmode copy that carries the
// application-compatibility value of the program that prints; the printer
// events give a printer its device property and name the spool-side
// library in its printer data.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include "common/helpers.h"
#include "nt40.h"
#include "pages/services.h"
#include "win/shell.h"
#include "win/winddi.h"

namespace {

// Programs whose paths the graphics driver leaves to the engine: the file
// name their version information states and a product-version prefix.
struct AccEntry {
    const char* name;
    const char* version;
    DWORD value;
};
const AccEntry kAccTable[] = {
    {"CorelDrw.exe", "7.", 1},
    {"FreeHand 8.exe", "8", 1},
    {nullptr, nullptr, 0},
};

// Copies at most outSize - 1 bytes of the text at p (which has `left` bytes
// readable) up to its terminator, terminated.
void CopyBounded(LPSTR out, DWORD outSize, const char* p, DWORD left) {
    DWORD n = 0;
    while (n + 1 < outSize && n < left && p[n])
        ++n;
    std::memcpy(out, p, n);
    out[n] = 0;
}

// The position of key in the block, or -1.
long Find(const BYTE* block, DWORD length, const char* key) {
    const DWORD k = DWORD(std::strlen(key));
    for (DWORD i = 0; i + k <= length; ++i)
        if (std::memcmp(block + i, key, k) == 0)
            return long(i);
    return -1;
}

// A string value of the version block for the first translation; false
// when the translation or the value is missing.
bool QueryString(const BYTE* block, const WORD* translation, const char* key, LPSTR out, DWORD outSize) {
    char path[80];
    std::snprintf(path, sizeof path, "\\StringFileInfo\\%04x%04x\\%s", translation[0], translation[1], key);
    void* value = nullptr;
    UINT len = 0;
    if (!VerQueryValueA(block, path, &value, &len) || !value || len == 0)
        return false;
    CopyBounded(out, outSize, (const char*)value, len);
    return true;
}

}  // namespace

BOOL _GetOriginalFilename(const BYTE* block, LPSTR out, DWORD length, DWORD outSize) {
    const long key = Find(block, length, "OriginalFilename");
    if (key < 0 || !out || !outSize)
        return FALSE;
    const DWORD keyEnd = DWORD(key) + 16;
    DWORD dot = keyEnd;
    while (dot < length && block[dot] != '.')
        ++dot;
    if (dot >= length)
        return FALSE;
    // Back from the dot to the nearest 0 byte or "0", never before the key.
    DWORD start = dot;
    while (start > DWORD(key) && block[start - 1] != 0 && block[start - 1] != '0')
        --start;
    CopyBounded(out, outSize, (const char*)block + start, length - start);
    return TRUE;
}

BOOL _GetProductVersion(const BYTE* block, LPSTR out, DWORD length, DWORD outSize) {
    const long key = Find(block, length, "ProductVersion");
    if (key < 0 || !out || !outSize)
        return FALSE;
    DWORD i = DWORD(key) + 14;
    while (i + 1 < length && !NVIsDigit(block[i]))
        ++i;
    if (i + 1 >= length)
        return FALSE;
    CopyBounded(out, outSize, (const char*)block + i, length - i);
    return TRUE;
}

BOOL _GetInformation(LPSTR name, LPSTR version) {
    if (!name || !version)
        return FALSE;
    char path[MAX_PATH] = {};
    if (!GetModuleFileNameA(nullptr, path, sizeof path))
        return FALSE;
    // Without version information the name is the program file's own, so
    // that the spooler's process is still told apart.
    const char* slash = std::strrchr(path, '\\');
    CopyBounded(name, 260, slash ? slash + 1 : path, MAX_PATH);
    DWORD handle = 0;
    const DWORD s = GetFileVersionInfoSizeA(path, &handle);
    if (!s)
        return FALSE;
    BYTE* block = (BYTE*)GlobalAlloc(GPTR, 2 * SIZE_T(s));
    if (!block)
        return FALSE;
    BOOL found = FALSE;
    if (GetFileVersionInfoA(path, 0, s, block)) {
        void* value = nullptr;
        UINT len = 0;
        bool haveName = false, haveVersion = false;
        if (VerQueryValueA(block, "\\VarFileInfo\\Translation", &value, &len) && value && len >= 4) {
            WORD tr[2];
            std::memcpy(tr, value, 4);
            haveName = QueryString(block, tr, "OriginalFilename", name, 260);
            haveVersion = QueryString(block, tr, "ProductVersion", version, 100);
        }
        found = haveVersion;
        if (!haveName || !haveVersion) {
            // The block as 8-bit text: every second byte (the low bytes of
            // its UTF-16 texts).
            BYTE* text = block + s;
            for (DWORD i = 0; i < s / 2; ++i)
                text[i] = block[2 * i];
            const DWORD length = s / 2;
            // A name the block does not give stays the program file's.
            if (!haveName)
                _GetOriginalFilename(text, name, length, 260);
            if (!haveVersion)
                found = _GetProductVersion(text, version, length, 100);
        }
    }
    GlobalFree(block);
    return found;
}

DWORD NVACCNeedChangePathParm() {
    LPSTR name = (LPSTR)GlobalAlloc(GPTR, 260);
    LPSTR version = (LPSTR)GlobalAlloc(GPTR, 100);
    DWORD value = 0;
    if (name && version) {
        if (_GetInformation(name, version)) {
            for (const AccEntry* e = kAccTable; e->name; ++e)
                if (NVPathCmp(e->name, name) == 0 &&
                    NVStrncmp(e->version, version, DWORD(std::strlen(e->version))) == 0) {
                    value = e->value;
                    break;
                }
        }
        if (NVPathCmp(name, "spoolss.exe") == 0)
            value = 0xFFFFFFFFu;
    }
    if (name)
        GlobalFree(name);
    if (version)
        GlobalFree(version);
    return value;
}

DEVMODEW* NVMakeEventDevmode(const DEVMODEW* in, const NVModelInfo* model) {
    auto* copy = (DEVMODEW*)GlobalAlloc(GPTR, NV_DEVMODE40_SIZE);
    if (!copy)
        return nullptr;
    const DWORD n = std::min<DWORD>(DWORD(in->dmSize) + in->dmDriverExtra, NV_DEVMODE40_SIZE);
    std::memcpy(copy, in, n);
    // The value goes only where the graphics driver will read it: into a
    // current NT 4.0 devmode of this driver.
    if ((model->wModelFlags3 & NV_MODEL_ACC_PATH) && NVIsOwnGenerationDevmode(copy))
        NVPriv(copy)->AccChangePathParm = NVACCNeedChangePathParm();
    return copy;
}

extern "C" int WINAPI DrvDocumentEvent(HANDLE hPrinter, HDC, int iEsc, ULONG cbIn, void* pvIn, ULONG cbOut,
                                       void* pvOut) {
    NVModelInfo* model = GetLogPrinter(hPrinter, nullptr);
    if (!model)
        return DOCUMENTEVENT_FAILURE;
    int rc = DOCUMENTEVENT_UNSUPPORTED;
    switch (iEsc) {
    case DOCUMENTEVENT_CREATEDCPRE:
    case DOCUMENTEVENT_RESETDCPRE: {
        // Create-DC: the caller's devmode is the input's third word;
        // reset-DC: the first.
        const ULONG_PTR* words = (const ULONG_PTR*)pvIn;
        const size_t at = iEsc == DOCUMENTEVENT_CREATEDCPRE ? 2 : 0;
        const DEVMODEW* dm = (words && cbIn >= (at + 1) * sizeof(ULONG_PTR)) ? (const DEVMODEW*)words[at] : nullptr;
        if (!dm) {
            // No devmode, no copy: the graphics system keeps its own.
            rc = DOCUMENTEVENT_SUCCESS;
            break;
        }
        DEVMODEW* copy = NVMakeEventDevmode(dm, model);
        if (!copy) {
            rc = DOCUMENTEVENT_FAILURE;
            break;
        }
        if (pvOut && cbOut >= sizeof(void*))
            *(DEVMODEW**)pvOut = copy;
        else
            GlobalFree(copy);
        rc = DOCUMENTEVENT_SUCCESS;
        break;
    }
    case DOCUMENTEVENT_CREATEDCPOST:
    case DOCUMENTEVENT_RESETDCPOST: {
        const ULONG_PTR* words = (const ULONG_PTR*)pvIn;
        if (words && cbIn >= sizeof(ULONG_PTR) && words[0])
            GlobalFree((HGLOBAL)words[0]);
        rc = DOCUMENTEVENT_SUCCESS;
        break;
    }
    case DOCUMENTEVENT_STARTDOC: {
        // The newer monitor watches the job when the printer's devmode asks
        // for it; it is told where the document goes.
        const ULONG_PTR* words = (const ULONG_PTR*)pvIn;
        const DOCINFOW* doc = (words && cbIn >= sizeof(ULONG_PTR)) ? (const DOCINFOW*)words[0] : nullptr;
        if (model->wOptDetectLevel == 3) {
            if (auto* dm = (DEVMODEW*)GlobalAlloc(GPTR, NV_DEVMODE40_SIZE)) {
                if (NVGetRegDevmode(hPrinter, dm) && (NVPriv(dm)->OptionFlags & NVOPT_WATCH_JOB))
                    NVBIDIExecute(hPrinter, doc ? doc->lpszOutput : nullptr, 5);
                GlobalFree(dm);
            }
        }
        rc = DOCUMENTEVENT_SUCCESS;
        break;
    }
    default:
        break;
    }
    GlobalFree(model);
    return rc;
}

namespace {

// SPLUserModePrinterDriver = "spl40.DLL", written with the name's length in
// bytes, no terminator.
DWORD NameSpl40(HANDLE hPrinter) {
    const DWORD bytes = DWORD(std::char_traits<char16_t>::length(NV_SPL40_FILE) * sizeof(WCHAR));
    return SetPrinterDataW(hPrinter, (LPWSTR)NV_SPL40_VALUE, REG_SZ, (LPBYTE)NV_SPL40_FILE, bytes);
}

BOOL EventInitialize(LPWSTR name) {
    PRINTER_DEFAULTSW defaults = {};
    defaults.DesiredAccess = PRINTER_ALL_ACCESS;
    HANDLE h = nullptr;
    if (!OpenPrinterW(name, &h, &defaults))
        return FALSE;
    UpgradePrinterProperties(h);
    _TagDataMerge();
    NVModelInfo* model = GetLogPrinter(h, nullptr);
    BOOL ok = model != nullptr;
    if (model && model->wOptDetectLevel == 3) {
        // The newer monitor learns the printer: its set-up, then the update program.
        _NVWSetInitialiMonitor(h, name);
        NVBIDIExecute(h, nullptr, 1);
        NVBIDIExecute(h, nullptr, 6);
    }
    if (model)
        GlobalFree(model);
    ClosePrinter(h);
    return ok;
}

BOOL EventAddConnection(LPWSTR name) {
    PRINTER_DEFAULTSW defaults = {};
    defaults.DesiredAccess = 0xF0003;
    HANDLE h = nullptr;
    if (!OpenPrinterW(name, &h, &defaults))
        return FALSE;
    WCHAR server[32] = {}, printer[32] = {};
    NVGetPrinterPortName(h, server, 4);
    NVGetPrinterPortName(h, printer, 2);
    std::u16string key = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Providers\\LanMan Print Services\\Servers\\";
    std::u16string srv = server;
    key += srv.size() > 2 ? srv.substr(2) : std::u16string();
    std::u16string prn = printer;
    const size_t slash = prn.find_last_of(u'\\');
    key += u"\\Printers\\" + (slash == std::u16string::npos ? prn : prn.substr(slash + 1)) + u"\\PrinterDriverData";
    HKEY k = nullptr;
    BOOL ok = FALSE;
    if (RegCreateKeyW(HKEY_LOCAL_MACHINE, (LPCWSTR)key.c_str(), &k) == ERROR_SUCCESS) {
        const DWORD bytes = DWORD(std::char_traits<char16_t>::length(NV_SPL40_FILE) * sizeof(WCHAR));
        ok = RegSetValueExW(k, (LPCWSTR)NV_SPL40_VALUE, 0, REG_SZ, (const BYTE*)NV_SPL40_FILE, bytes) ==
             ERROR_SUCCESS;
        RegCloseKey(k);
    }
    if (ok) {
        _TagDataMerge();
        NVModelInfo* model = GetLogPrinter(h, nullptr);
        ok = model != nullptr;
        if (model && model->wOptDetectLevel == 3) {
            _NVWSetInitialiMonitor(h, name);
            NVBIDIExecute(h, nullptr, 2);
        }
        if (model)
            GlobalFree(model);
    }
    ClosePrinter(h);
    return ok;
}

}  // namespace

extern "C" BOOL WINAPI DrvPrinterEvent(LPWSTR pPrinterName, int event, DWORD, LPARAM) {
    if (event == PRINTER_EVENT_ADD_CONNECTION)
        return EventAddConnection(pPrinterName);
    if (event == PRINTER_EVENT_INITIALIZE)
        return EventInitialize(pPrinterName);
    return TRUE;
}

BOOL UpgradePrinterProperties(HANDLE hPrinter) {
    auto* prop = (NVDeviceProperty*)GlobalAlloc(GPTR, NV_PROPERTY_SIZE);
    if (!prop)
        return FALSE;
    BOOL ok = FALSE;
    if (NVGetPrinterData(hPrinter, prop)) {
        ok = TRUE;
    } else if (NVModelInfo* model = GetLogPrinter(hPrinter, nullptr)) {
        HMODULE module = NVUiModule();
        NVFormBase* fb = NVGetFormBase(module, hPrinter, model);
        if (fb) {
            if (NVFormBase* merged = NVChangeFormBase(module, hPrinter, model, fb)) {
                GlobalFree(fb);
                fb = merged;
            }
            // The model's default, validated, with the printer's name in it.
            NVLoadDeviceProperty(module, hPrinter, model, fb, prop);
            ok = NVSetPrinterData(hPrinter, prop);
            if (ok)
                NameSpl40(hPrinter);
            GlobalFree(fb);
        }
        GlobalFree(model);
    }
    GlobalFree(prop);
    return ok;
}

extern "C" BOOL WINAPI DrvUpgradePrinter(DWORD level, LPBYTE info) {
    LPWSTR name = (level == 1 && info) ? ((DRIVER_UPGRADE_INFO_1*)info)->pPrinterName : nullptr;
    PRINTER_DEFAULTSW defaults = {};
    defaults.DesiredAccess = PRINTER_ALL_ACCESS;
    HANDLE h = nullptr;
    if (!name || !OpenPrinterW(name, &h, &defaults)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const BOOL ok = UpgradePrinterProperties(h);
    ClosePrinter(h);
    return ok;
}

BOOL _TagDataMerge() {
    HMODULE dll = GetTagDll();
    if (!dll)
        return FALSE;
    auto open = NVBindProc<NVTAGOpenTagProc>(dll, "NVTAGOpenTag");
    auto close = NVBindProc<NVTAGCloseTagProc>(dll, "NVTAGCloseTag");
    auto merge = NVBindProc<NVTAGMergeDatProc>(dll, "NVTAGMergeDat");
    if (!open || !close || !merge) {
        FreeLibrary(dll);
        return FALSE;
    }
    LPSTR master = NVMakePrinterDirFullPath("NVWMKSYS.DAT");
    LPSTR user = NVMakePrinterDirFullPath("NVWMKU%d.WMU");
    if (master && user && GetFileAttributesA(master) != INVALID_FILE_ATTRIBUTES) {
        HANDLE h = nullptr;
        if (open(&h, master, user) && h) {
            merge(h, 1);
            close(h);
        }
    }
    if (master)
        GlobalFree(master);
    if (user)
        GlobalFree(user);
    FreeLibrary(dll);
    return TRUE;
}
