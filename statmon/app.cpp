/*
 * Holds the module's single application object and the shared state that export calls read and
 * write. App() creates the object on first use. InitApp fills in the load-time settings, and
 * ResetApp restores them. The printer helpers read a printer's driver name and store the driver
 * key path built from it.
 */
#include "app.h"

#include <cstdio>
#include <cstdlib>

#include "regkey.h"

namespace statmon {

IMPLEMENT_DYNAMIC(CMonitorApp, CWinApp)

CMonitorApp& App() {
    // A function-local static, so it is constructed on the first call to App() and shared by every
    // later call.
    static CMonitorApp app;
    return app;
}

void InitApp() {
    MonitorApp& app = App();
    CRegistryKey key(HKEY_LOCAL_MACHINE, kLogSwitchKey);
    // Debug logging is on for any nonzero "log" value, and off when the value is absent (default
    // 0).
    app.debugLog = key.QueryDword("log", 0) != 0;
    // The interval would come from string 1340 of the module's own
    // resources, which carry none: the default stands.
    app.pollInterval = 10;
}

void ResetApp() {
    // Only the MonitorApp part is overwritten with its defaults; the CWinApp base is left as it
    // is.
    static_cast<MonitorApp&>(App()) = MonitorApp{};
    InitApp();
}

void ShowNotice(const char* text) {
    App().lastNotice = text;
    MessageBoxA(GetActiveWindow(), text, "", MB_OK);
}

}  // namespace statmon

#include "win/spool.h"

namespace statmon {

bool SetDriverKeyFromPrinter(const char* printer) {
    // Cleared first, so any failure below leaves the path empty rather than stale.
    App().driverKeyPath.clear();
    std::string driver;
    if (!PrinterDriverName(printer, &driver)) return false;
    App().driverKeyPath = std::string(kDriverKeyPrefix) + driver;
    return true;
}

bool PrinterDriverName(const char* printer, std::string* driver) {
    if (!printer || !*printer) return false;
    std::string name = printer;
    HANDLE h = nullptr;
    if (!OpenPrinterA(name.data(), &h, nullptr)) return false;
    DWORD needed = 0;
    // The first call passes no buffer and only reports the size level 2 needs.
    GetPrinterA(h, 2, nullptr, 0, &needed);
    // At least one byte, so buf.data() is valid even when the size query reported zero.
    std::string buf(needed ? needed : 1, '\0');
    bool ok = needed && GetPrinterA(h, 2, reinterpret_cast<LPBYTE>(buf.data()), needed, &needed);
    ClosePrinter(h);
    const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(buf.data());
    if (!ok || !info->pDriverName) return false;
    *driver = info->pDriverName;
    return true;
}

}  // namespace statmon
