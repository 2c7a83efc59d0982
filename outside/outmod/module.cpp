// NVOUT.DLL: the output module as the despooler loads it (ordinal 1).
#include "output_object.h"
#include "win/module_table.h"

namespace {
const DelvoExport kExports[] = {{nullptr, 1, DelvoProc(&outmod::CreateOutputObject)}};
const DelvoModuleTable kTable = {kExports, 1, nullptr, 0, nullptr, 0, nullptr};
}  // namespace

DELVO_MODULE_TABLE(&kTable)
