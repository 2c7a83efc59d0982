// dsplmod.dll: the despooler as the graphics entry loads it (module kind 43).
#include <windows.h>
#include "win/module_table.h"

#include "despool.h"

namespace {
// Export names with their ordinals; NvEnable at ordinal 8 is served by DsplNvEnable.
const DelvoExport kExports[] = {
    {"DrvSplAbort", 1, DelvoProc(&spl::DrvSplAbort)},
    {"DrvSplClose", 2, DelvoProc(&spl::DrvSplClose)},
    {"DrvSplEndDoc", 3, DelvoProc(&spl::DrvSplEndDoc)},
    {"DrvSplEndPage", 4, DelvoProc(&spl::DrvSplEndPage)},
    {"DrvSplStartDoc", 5, DelvoProc(&spl::DrvSplStartDoc)},
    {"DrvSplStartPage", 6, DelvoProc(&spl::DrvSplStartPage)},
    {"DrvSplWritePrinter", 7, DelvoProc(&spl::DrvSplWritePrinter)},
    {"NvEnable", 8, DelvoProc(&spl::DsplNvEnable)},
};
// The count 8 matches the eight entries of kExports; the other table slots stay empty.
const DelvoModuleTable kTable = {kExports, 8, nullptr, 0, nullptr, 0, nullptr};
}  // namespace

DELVO_MODULE_TABLE(&kTable)
