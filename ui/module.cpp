// ui351.dll: the entry points the spooler and applications look up by name,
// and the model resources every request reads through the module handle.
#include "common/models/model_resources.h"
#include "pages/formsvc.h"
#include "pages/services.h"
#include "pages/uires.h"
#include "devdata.h"
#include "uidata.h"

namespace {

// Passes the loader's notifications straight to DllInitialize.
BOOL Entry(HINSTANCE self, DWORD reason, LPVOID reserved) { return DllInitialize(self, reason, reserved); }

// Function-local statics build the export array and the table once, on the first call, and every
// later call returns the same table.
const DelvoModuleTable* Table() {
    static const DelvoExport exports[] = {
        {"DrvDocumentProperties", 0, DelvoProc(&DrvDocumentProperties)},
        {"DrvAdvancedDocumentProperties", 0, DelvoProc(&DrvAdvancedDocumentProperties)},
        {"DrvDeviceCapabilities", 0, DelvoProc(&DrvDeviceCapabilities)},
        {"PrinterProperties", 0, DelvoProc(&PrinterProperties)},
        {"DevQueryPrint", 0, DelvoProc(&DevQueryPrint)},
        {"DllInitialize", 0, DelvoProc(&DllInitialize)},
        {"NVDD_GetOrgDevMode", 0, DelvoProc(&NVDD_GetOrgDevMode)},
        {"NVDD_GetDrivInfo", 0, DelvoProc(&NVDD_GetDrivInfo)},
        {"NVDD_GetCmdLevel", 0, DelvoProc(&NVDD_GetCmdLevel)},
        {"NVDD_GetRange", 0, DelvoProc(&NVDD_GetRange)},
        {"NVDD_GetData", 0, DelvoProc(&NVDD_GetData)},
        {"NVDD_SetData", 0, DelvoProc(&NVDD_SetData)},
        // Called back by the form-overlay engine.
        {"NVFormDrvSupportCapabilities", 0, DelvoProc(&NVFormDrvSupportCapabilities)},
        {"NVFormPrinterSpec", 0, DelvoProc(&NVFormPrinterSpec)},
        {"NVFormFitMagnification", 0, DelvoProc(&NVFormFitMagnification)},
        {"NVFormHelpFile", 0, DelvoProc(&NVFormHelpFile)},
        {"NVFormService", 0, DelvoProc(&NVFormService)},
    };
    // The count is taken from the array, so adding an export needs no other edit; Entry is given
    // as the entry routine.
    static const DelvoModuleTable table = NVUiModuleTable(exports, DWORD(sizeof exports / sizeof exports[0]), &Entry);
    return &table;
}

}  // namespace

// The macro is given the table that Table() builds.
DELVO_MODULE_TABLE(Table())
