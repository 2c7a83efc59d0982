// kwlgen.dll: the job-line generator as the despooler and the print module
// load it (module kind 11).
#include <windows.h>
#include "win/module_table.h"

#include "kwlgen.h"

namespace {
HINSTANCE g_module;
BOOL DllEntryPoint(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) g_module = module;
    return TRUE;
}
const DelvoExport kExports[] = {
    {"SendKWLInitDocCommands", 1, DelvoProc(&kwlgen::SendKWLInitDocCommands)},
    {"SendKWLEndDocCommands", 2, DelvoProc(&kwlgen::SendKWLEndDocCommands)},
    {"SendKWLStartJobCommand", 11, DelvoProc(&kwlgen::SendKWLStartJobCommand)},
    {"SendKWLEndJobCommand", 12, DelvoProc(&kwlgen::SendKWLEndJobCommand)},
    {"DllEntryPoint", 100, DelvoProc(&DllEntryPoint)},
};
const DelvoModuleTable kTable = {kExports, 5, nullptr, 0, nullptr, 0, &DllEntryPoint};
}  // namespace

DELVO_MODULE_TABLE(&kTable)
