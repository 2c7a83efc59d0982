// The page modules of job control's rows 0, 1 and 3 as stand-ins that print
// through the print module: NVPRNPG.DLL (row 0, module kind 17), NVDRVPG.DLL
// (row 1, kind 16) and NVDRVMN.DLL (row 3, kind 22). The three differ only in
// their row, which the build gives each as PAGESTUB_ROW.
#include <windows.h>
#include "win/module_table.h"

#include "pagestub.h"

#ifndef PAGESTUB_ROW
#error "PAGESTUB_ROW names the job-control row this page module stands in"
#endif

namespace {
DWORD DsplStartDoc(void* ctx) { return pagestub::StartDoc(ctx, PAGESTUB_ROW); }
BOOL DllEntryPoint(HINSTANCE, DWORD, LPVOID) { return TRUE; }
const DelvoExport kExports[] = {
    {"DsplStartDoc", 1, DelvoProc(&DsplStartDoc)},
    {"DllEntryPoint", 100, DelvoProc(&DllEntryPoint)},
};
const DelvoModuleTable kTable = {kExports, 2, nullptr, 0, nullptr, 0, &DllEntryPoint};
}  // namespace

DELVO_MODULE_TABLE(&kTable)
