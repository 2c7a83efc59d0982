// Printer events, driver upgrade and the library's start.
#include <string>
#include "uimono.h"
#include "win/registry.h"

namespace {

// Resolves an export by name into a typed function pointer, returning false when the module lacks
// it.
template <typename F>
bool Bind(HMODULE m, LPCSTR name, F& out)
{
    out = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
    return out != nullptr;
}

// The file name of a module kind in UTF-16 (empty when the kind has none).
std::u16string ModuleFileName(HANDLE printer, int kind)
{
    CHAR path[MAX_PATH] = {};
    if (!NVGetDriverModulePath(printer, kind, path))
        return {};
    // Only the file-name part is kept; a failed UTF-16 conversion gives an empty name.
    NVStripToFileName(path);
    LPWSTR w = NVAnsiToWide(path);
    std::u16string s = w ? std::u16string((const char16_t*)w) : std::u16string();
    NVFreeMem(w);
    return s;
}

// Written with the name's bytes, the terminating NUL left out.
LONG WriteName(HANDLE printer, const std::u16string& name)
{
    // An empty name writes a zero-length value.
    return LONG(SetPrinterDataW(printer, (LPWSTR)u"SPLUserModePrinterDriver", REG_SZ, (LPBYTE)name.c_str(),
                                DWORD(name.size() * 2)));
}

// Writes the user-mode driver's file name into the connection's existing driver-data key under
// HKEY_LOCAL_MACHINE. The key is opened for setting values, never created. Nothing is written when
// the server name, printer name or key is unavailable.
void AddConnection(HANDLE printer)
{
    WCHAR server[MAX_PATH] = {}, name[MAX_PATH] = {};
    if (!NVGetPrinterStringLong(printer, server, NV500_INFO_SERVER) ||
        !NVGetPrinterStringLong(printer, name, NV500_INFO_PRINTER))
        return;
    const std::u16string key = NVConnectionKey(server, name);
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (LPCWSTR)key.c_str(), 0, KEY_SET_VALUE, &h) != ERROR_SUCCESS)
        return;
    const std::u16string file = ModuleFileName(printer, NVMOD_UMD);
    RegSetValueExW(h, u"SPLUserModePrinterDriver", 0, REG_SZ, (const BYTE*)file.c_str(), DWORD(file.size() * 2));
    RegCloseKey(h);
}

} // namespace

// Strips every leading backslash from the server and keeps only the part of the printer name after
// its last backslash. Server "\\host" with printer "\\host\laser" gives
// ...Servers\host\Printers\laser\PrinterDriverData.
std::u16string NVConnectionKey(LPCWSTR server, LPCWSTR printer)
{
    std::u16string srv = server ? (const char16_t*)server : u"", prn = printer ? (const char16_t*)printer : u"";
    while (!srv.empty() && srv[0] == u'\\')
        srv.erase(0, 1);
    const size_t slash = prn.find_last_of(u'\\');
    if (slash != std::u16string::npos)
        prn = prn.substr(slash + 1);
    return u"SYSTEM\\CurrentControlSet\\Control\\Print\\Providers\\LanMan Print Services\\Servers\\" + srv +
           u"\\Printers\\" + prn + u"\\PrinterDriverData";
}

// The module handle is recorded on process attach only; later InfoHeader calls read it back
// through NVUiMonoModule.
BOOL WINAPI DllInitialize(HINSTANCE module, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        NVUiMonoSetModule((HMODULE)module);
    return TRUE;
}

// Replaces the stored device property with the model default, then records the file name of the
// NT4 user-mode module. A failed property write sets the last error without failing the call; only
// the name write decides the result.
BOOL NVWriteDefaultProperty(HANDLE printer)
{
    HMODULE res = NVGetResourceModule(printer);
    NVModelInfo500* m = res ? NVGetModelRecord(printer, res, nullptr) : nullptr;
    if (!m) {
        NVCloseModule(res);
        return FALSE;
    }
    // Only a loaded default replaces the stored record: a missing resource
    // must not overwrite the printer's settings with zeros.
    DeviceProperty500 prop = {};
    if (NVLoadDefProperty(res, &prop, m->miModelId)) {
        const LONG rc = NVWritePrinterData(printer, NV500_PROPERTY_VALUE, &prop, NV500_PROPERTY_SIZE);
        if (rc != ERROR_SUCCESS)
            SetLastError(DWORD(rc));
    }
    NVFreeMem(m);
    NVCloseModule(res);
    const LONG rc = WriteName(printer, ModuleFileName(printer, NVMOD_UMD_NT4));
    if (rc != ERROR_SUCCESS) {
        SetLastError(DWORD(rc));
        return FALSE;
    }
    return TRUE;
}

// All nine exports must bind, or the merge is skipped. With a model and a printer name, the tag
// data is opened, merged with arguments 2, 1 and 3 in that order, then closed. The library is
// freed on every path after it loads. TRUE only when the open succeeds with a handle.
BOOL NVMergeTagData(HANDLE printer, LPCSTR printerName)
{
    HMODULE tag = NVLoadTagModule(printer);
    if (!tag)
        return FALSE;
    NV500TagOpen open;
    NV500TagClose close;
    NV500TagVersion getVersion, setVersion;
    NV500TagMergeDat merge;
    NV500TagGetSubID getId;
    NV500TagGetSubName getName;
    NV500TagGetSubstance getSubstance;
    NV500TagSubChange change;
    BOOL done = FALSE;
    if (Bind(tag, "NVTAGOpenTag", open) && Bind(tag, "NVTAGCloseTag", close) &&
        Bind(tag, "NVTAGGetVersion", getVersion) && Bind(tag, "NVTAGSetVersion", setVersion) &&
        Bind(tag, "NVTAGMergeDat", merge) && Bind(tag, "NVTAGGetSubID", getId) &&
        Bind(tag, "NVTAGGetSubName", getName) && Bind(tag, "NVTAGGetSubstance", getSubstance) &&
        Bind(tag, "NVTAGSubChange", change)) {
        HMODULE res = NVGetResourceModule(printer);
        NVModelInfo500* m = res ? NVGetModelRecord(printer, res, nullptr) : nullptr;
        HANDLE h = nullptr;
        if (m && printerName && open(&h, printerName, NVIsUserLanguage(m->miLangId)) && h) {
            merge(h, 2);
            merge(h, 1);
            merge(h, 3);
            close(h);
            done = TRUE;
        }
        NVFreeMem(m);
        NVCloseModule(res);
    }
    FreeLibrary(tag);
    return done;
}

// Only connection-add and initialise events do work, and every path returns TRUE, including a
// failed open. A connection opens with mask 0xF0003, initialise with full access. Monitor kind 3
// launches the bidi monitor with 5 or 4 respectively, and both events merge tag data.
BOOL WINAPI DrvPrinterEvent(LPWSTR pPrinterName, int event, DWORD, LPARAM)
{
    if (event != PRINTER_EVENT_ADD_CONNECTION && event != PRINTER_EVENT_INITIALIZE)
        return TRUE;
    PRINTER_DEFAULTSW defaults = {};
    defaults.DesiredAccess = event == PRINTER_EVENT_ADD_CONNECTION ? 0xF0003 : PRINTER_ALL_ACCESS;
    HANDLE printer = nullptr;
    if (!OpenPrinterW(pPrinterName, &printer, &defaults))
        return TRUE;
    if (event == PRINTER_EVENT_ADD_CONNECTION) {
        AddConnection(printer);
        if (NVGetMonitorKind(printer) == 3)
            NVBidiLaunchMonitor(printer, 5, nullptr, nullptr, nullptr);
    } else {
        NVWriteDefaultProperty(printer);
        if (NVGetMonitorKind(printer) == 3)
            NVBidiLaunchMonitor(printer, 4, nullptr, nullptr, nullptr);
    }
    LPSTR name = NVWideToAnsi(pPrinterName);
    NVMergeTagData(printer, name);
    NVFreeMem(name);
    ClosePrinter(printer);
    return TRUE;
}

// Accepts only level-1 information with a name that opens with full access, then rewrites the
// default device property; its result is returned.
BOOL WINAPI DrvUpgradePrinter(DWORD level, LPBYTE info)
{
    if (level != 1 || !info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    LPWSTR name = *(LPWSTR*)info;   // the first field of the level-1 upgrade information
    PRINTER_DEFAULTSW defaults = {};
    defaults.DesiredAccess = PRINTER_ALL_ACCESS;
    HANDLE printer = nullptr;
    if (!name || !OpenPrinterW(name, &printer, &defaults)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const BOOL ok = NVWriteDefaultProperty(printer);
    ClosePrinter(printer);
    return ok;
}
