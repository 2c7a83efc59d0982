// jobctl.dll: job control as the despooler loads it (module kind 28).
#include <windows.h>
#include "win/module_table.h"

#include "jobctl.h"

namespace {
const DelvoExport kExports[] = {
    {"JCStartDoc", 1, DelvoProc(&jobctl::JCStartDoc)}, {"JCEndDoc", 2, DelvoProc(&jobctl::JCEndDoc)},
    {"JCAbortDoc", 3, DelvoProc(&jobctl::JCAbortDoc)}, {"JCSendPage", 4, DelvoProc(&jobctl::JCSendPage)},
    {"JCService", 11, DelvoProc(&jobctl::JCService)},
};
const DelvoModuleTable kTable = {kExports, 5, nullptr, 0, nullptr, 0, nullptr};
}  // namespace

DELVO_MODULE_TABLE(&kTable)
