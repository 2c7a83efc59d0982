// jnlmod.dll: the journal module as the graphics entry loads it (module kind
// 5), with its one export NvEnable (ordinal 1).
#include <windows.h>
#include "win/module_table.h"

#include "jnl_module.h"

namespace {
const DelvoExport kExports[] = {{"NvEnable", 1, DelvoProc(&mono::JnlNvEnable)}};
const DelvoModuleTable kTable = {kExports, 1, nullptr, 0, nullptr, 0, nullptr};
}  // namespace

DELVO_MODULE_TABLE(&kTable)
