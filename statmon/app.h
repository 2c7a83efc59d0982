// What the whole status-monitor module shares between export calls: the
// driver key path, the last printer status code, the debug-log switch and
// the poll interval.
#pragma once
#include <string>

namespace statmon {

struct MonitorApp {
    // "software\Norva\QTM3\Driver\" + driver name once a window has started
    // (or a caller set it); empty before.
    std::string driverKeyPath;
    // The status code PrGetStatusB decoded last; -1 at load.
    int lastStatusCode = -1;
    bool debugLog = false;
    int pollInterval = 10;
    // The last driver-key CROS value read.
    int lastCros = 1;
    // The last notice the module would show in a message box.
    std::string lastNotice;
};

MonitorApp& App();
// Load-time set-up: the debug-log switch and the poll interval.
void InitApp();
// Back to the load-time state (tests).
void ResetApp();

// A message for the user that has no window to live in: kept as the last
// notice and written to standard error.
void ShowNotice(const char* text);

// Sets the driver key path from the printer's driver name (printer
// information level 2). False when the printer cannot be opened or read.
bool SetDriverKeyFromPrinter(const char* printer);

inline constexpr char kNoCommonKeyNotice[] = "CommonKeyが取得できない！";

}  // namespace statmon
