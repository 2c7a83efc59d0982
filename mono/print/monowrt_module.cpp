// monowrt.dll: the monochrome print module as job control loads it (module
// kind 21, row 2).
#include <windows.h>
#include "win/module_table.h"

#include "monowrt.h"

namespace {
HINSTANCE g_module;
BOOL DllEntryPoint(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) g_module = module;
    return TRUE;
}
const DelvoExport kExports[] = {
    {"DsplStartDoc", 1, DelvoProc(&monowrt::DsplStartDoc)},
    {"DllEntryPoint", 100, DelvoProc(&DllEntryPoint)},
};
const DelvoModuleTable kTable = {kExports, 2, nullptr, 0, nullptr, 0, &DllEntryPoint};
}  // namespace

DELVO_MODULE_TABLE(&kTable)
