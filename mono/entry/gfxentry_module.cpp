// gfxentry.dll: the Windows 2000 graphics driver as the engine loads it.
#include <windows.h>
#include "win/module_table.h"

#include "gfxentry.h"

namespace {
// Does no per-process work and returns TRUE for every call reason.
BOOL DllEntryPoint(HINSTANCE, DWORD, LPVOID) { return TRUE; }

// Names the driver's three exports and the entry point, with ordinals 1 to 4.
const DelvoExport kExports[] = {
    {"DllEntryPoint", 1, DelvoProc(&DllEntryPoint)},
    {"DrvDisableDriver", 2, DelvoProc(&mono::DrvDisableDriver)},
    {"DrvEnableDriver", 3, DelvoProc(&mono::DrvEnableDriver)},
    {"DrvQueryDriverInfo", 4, DelvoProc(&mono::DrvQueryDriverInfo)},
};
// Four exports, no other tables, and DllEntryPoint as the entry.
const DelvoModuleTable kTable = {kExports, 4, nullptr, 0, nullptr, 0, &DllEntryPoint};
}  // namespace

DELVO_MODULE_TABLE(&kTable)
