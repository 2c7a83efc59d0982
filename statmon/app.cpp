#include "app.h"

#include <cstdio>
#include <cstdlib>

#include "regkey.h"

namespace statmon {

MonitorApp& App() {
    static MonitorApp app;
    return app;
}

void InitApp() {
    MonitorApp& app = App();
    CRegistryKey key(HKEY_LOCAL_MACHINE, kLogSwitchKey);
    app.debugLog = key.QueryDword("log", 0) != 0;
    // The interval would come from string 1340 of the module's own
    // resources, which carry none: the default stands.
    app.pollInterval = 10;
}

void ResetApp() {
    App() = MonitorApp{};
    InitApp();
}

void ShowNotice(const char* text) {
    App().lastNotice = text;
    std::fprintf(stderr, "statmon: %s\n", text);
}

}  // namespace statmon
