// What the whole status-monitor module shares between export calls: the
// driver key path, the last printer status code, the debug-log switch and
// the poll interval.
#pragma once
#include <string>

#include "delvo/mfc.h"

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
    // The last notice the module showed in a message box.
    std::string lastNotice;
    // How long a monitor window waits for the recovery tool's answer
    // before it polls again without one.
    int recoveryWaitSeconds = 120;
};

// The module's application object: the framework's application with the
// shared state above. It exists from the first use on.
class CMonitorApp : public CWinApp, public MonitorApp {
    DECLARE_DYNAMIC(CMonitorApp)
public:
    CMonitorApp() : CWinApp("QTM3") {}
};

CMonitorApp& App();
// Load-time set-up: the debug-log switch and the poll interval.
void InitApp();
// Back to the load-time state (tests).
void ResetApp();

// A message for the user in a plain message box (owned by the active
// window), kept as the last notice.
void ShowNotice(const char* text);

// Sets the driver key path from the printer's driver name (printer
// information level 2). False when the printer cannot be opened or read.
bool SetDriverKeyFromPrinter(const char* printer);
// The printer's driver name (printer information level 2); false when the
// printer cannot be opened or read.
bool PrinterDriverName(const char* printer, std::string* driver);

inline constexpr char kNoCommonKeyNotice[] = "CommonKeyが取得できない！";

}  // namespace statmon
