// ui40.dll: the NT 4.0 driver user interface -- ui351's entry points in the
// NT 4.0 generation, its sheets through the common property-sheet host, and
// the events, upgrade and conversion calls of the NT 4.0 spooler.
#include "common/models/model_resources.h"
#include "nt40.h"
#include "pages/formsvc.h"
#include "pages/services.h"
#include "pages/uires.h"
#include "devdata.h"

namespace {

BOOL Entry(HINSTANCE self, DWORD reason, LPVOID reserved) {
    // Every devmode this library builds or checks is the NT 4.0 one.
    if (reason == DLL_PROCESS_ATTACH)
        NVSetGeneration(kNVGenNT40);
    return DllInitialize(self, reason, reserved);
}

const DelvoModuleTable* Table() {
    static const DelvoExport exports[] = {
        {"DrvDocumentProperties", 0, DelvoProc(&DrvDocumentProperties)},
        {"DrvAdvancedDocumentProperties", 0, DelvoProc(&DrvAdvancedDocumentProperties)},
        {"DrvDocumentPropertySheets", 0, DelvoProc(&DrvDocumentPropertySheets)},
        {"DrvDevicePropertySheets", 0, DelvoProc(&DrvDevicePropertySheets)},
        {"DrvDeviceCapabilities", 0, DelvoProc(&DrvDeviceCapabilities)},
        {"DrvDocumentEvent", 0, DelvoProc(&DrvDocumentEvent)},
        {"DrvPrinterEvent", 0, DelvoProc(&DrvPrinterEvent)},
        {"DrvUpgradePrinter", 0, DelvoProc(&DrvUpgradePrinter)},
        {"DrvConvertDevMode", 0, DelvoProc(&DrvConvertDevMode)},
        {"PrinterProperties", 0, DelvoProc(&PrinterProperties)},
        {"DevQueryPrint", 0, DelvoProc(&DevQueryPrint)},
        {"DevQueryPrintEx", 0, DelvoProc(&DevQueryPrintEx)},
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
    static const DelvoModuleTable table = NVUiModuleTable(exports, DWORD(sizeof exports / sizeof exports[0]), &Entry);
    return &table;
}

}  // namespace

DELVO_MODULE_TABLE(Table())
