// NVPTNGEN.DLL: the pattern generator as the print module loads it.
#include "ptngen.h"
#include "win/module_table.h"

namespace {
const DelvoExport kExports[] = {{nullptr, 1, DelvoProc(&ptngen::GeneratePattern)}};
const DelvoModuleTable kTable = {kExports, 1, nullptr, 0, nullptr, 0, nullptr};
}  // namespace

DELVO_MODULE_TABLE(&kTable)
