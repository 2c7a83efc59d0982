// NVDRVPG.DLL: the page module of job control's row 1 (module kind 16) as a
// stand-in that prints through the print module.
#include <windows.h>
#include "win/module_table.h"

#include "pagestub.h"

namespace {
DWORD DsplStartDoc(void* ctx) { return pagestub::StartDoc(ctx, 1); }
BOOL DllEntryPoint(HINSTANCE, DWORD, LPVOID) { return TRUE; }
const DelvoExport kExports[] = {
    {"DsplStartDoc", 1, DelvoProc(&DsplStartDoc)},
    {"DllEntryPoint", 100, DelvoProc(&DllEntryPoint)},
};
const DelvoModuleTable kTable = {kExports, 2, nullptr, 0, nullptr, 0, &DllEntryPoint};
}  // namespace

DELVO_MODULE_TABLE(&kTable)
