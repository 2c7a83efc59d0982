// The nine exports that outside status-monitor programs call by name.
#pragma once
#include "windows.h"
#include "qbapi.h"

extern "C" {
int PrEnumItem(HMODULE resources, int* index, char* name, int* statusClass);
int PrGetPrnData(int unused1, int unused2, int channel, int* state, void** reply);
int PrGetStatusB(HMODULE resources, int kind, int channel, int* stNum, int* realStatusNo, int* soundPlay,
                 int* popup, const char* printerName, const char* printerPath, int enableGetStatusErr,
                 const char* printerId, int* printing);
int PrReleaseReg(void);
int PrSelectChan(int unused, const statmon::QBChannelEntry* list, int count, int* kind, int* second, int* third);
int PrSendPrnData(int unused1, int unused2, int channel, int* sent, int unused3);
int PrStartQTM_D(const char* printerName, const char* printerPath, const char* model, const char* profilePath,
                 const char* resourcePath);
int PrStartQTM_S(const char* printerName, const char* printerPath, const char* model, const char* profilePath,
                 const char* resourcePath);
int SetRegDefaultValue(const char* profilePath, const char* section, const char* keyPath);
}

namespace statmon {

// The monitor window, run modally by PrStartQTM_S / PrStartQTM_D: popup
// flag, printer name, path, model, profile path, spare int. Its result is
// the dialog's, or 2 when it could not start. The monitor window runs
// unless another runner is set (a null runner puts the window back).
using MonitorWindowRunner = int (*)(bool popup, HMODULE resources, const char* name, const char* path,
                                    const char* model, const char* profilePath, int spare);
void SetMonitorWindowRunner(MonitorWindowRunner runner);
// The resource library every string, icon, template and bitmap is loaded
// from while a window runs (null otherwise).
HMODULE CurrentResources();
// The channel-library binding of the running export (null otherwise).
CQBApi* CurrentBinding();

}  // namespace statmon
