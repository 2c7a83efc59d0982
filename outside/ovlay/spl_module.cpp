// NVOVLSPL.DLL: the form-overlay engine of the NT 4.0 spool side. It serves
// the forms of the same folder as NVOVLAY.DLL (NVFORMS beside it in the
// driver directory), so that a form an NT 4.0 job creates is one every
// driver can print, and takes the two calls a spool side makes: the file
// of a form (held, or new for a form being created) and the report of a
// form file that could not be used.
#include "engine.h"

namespace {

const DelvoExport kExports[] = {
    {"NVGetOverlayForm", 1, (FARPROC)(void*)&NVGetOverlayForm},
    {"NVErrorForm", 2, (FARPROC)(void*)&NVErrorForm},
};

const DelvoModuleTable kTable = {kExports, sizeof kExports / sizeof kExports[0], nullptr, 0, nullptr, 0, &nvovlay::ModuleEntry};

}  // namespace

DELVO_MODULE_TABLE(&kTable)
