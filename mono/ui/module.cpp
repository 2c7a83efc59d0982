// uimono.dll / uimonoh.dll: the exports of the Windows 2000 driver user interface.
#include "devdata500.h"
#include "uimono.h"
#include "win/module_table.h"

namespace {

// The entry point named in kTable. It passes every reason straight to DllInitialize, which is also
// exported by name.
BOOL Entry(HINSTANCE self, DWORD reason, LPVOID reserved)
{
    return DllInitialize(self, reason, reserved);
}

// Each row pairs an export name with its procedure, twenty-three in all. The five NVForm rows are
// the form-overlay service defined in formsvc.cpp.
const DelvoExport kExports[] = {
    {"DrvDocumentPropertySheets", 0, DelvoProc(&DrvDocumentPropertySheets)},
    {"DrvDevicePropertySheets", 0, DelvoProc(&DrvDevicePropertySheets)},
    {"DrvDocumentProperties", 0, DelvoProc(&DrvDocumentProperties)},
    {"DrvAdvancedDocumentProperties", 0, DelvoProc(&DrvAdvancedDocumentProperties)},
    {"PrinterProperties", 0, DelvoProc(&PrinterProperties)},
    {"DrvDeviceCapabilities", 0, DelvoProc(&DrvDeviceCapabilities)},
    {"DrvDocumentEvent", 0, DelvoProc(&DrvDocumentEvent)},
    {"DevQueryPrintEx", 0, DelvoProc(&DevQueryPrintEx)},
    {"DrvConvertDevMode", 0, DelvoProc(&DrvConvertDevMode)},
    {"DrvPrinterEvent", 0, DelvoProc(&DrvPrinterEvent)},
    {"DrvUpgradePrinter", 0, DelvoProc(&DrvUpgradePrinter)},
    {"DllInitialize", 0, DelvoProc(&DllInitialize)},
    {"NVFormDrvSupportCapabilities", 0, DelvoProc(&NVFormDrvSupportCapabilities)},
    {"NVFormPrinterSpec", 0, DelvoProc(&NVFormPrinterSpec)},
    {"NVFormFitMagnification", 0, DelvoProc(&NVFormFitMagnification)},
    {"NVFormService", 0, DelvoProc(&NVFormService)},
    {"NVFormHelpFile", 0, DelvoProc(&NVFormHelpFile)},
    {"NVDD_GetOrgDevMode", 0, DelvoProc(&NVDD_GetOrgDevMode)},
    {"NVDD_GetDrivInfo", 0, DelvoProc(&NVDD_GetDrivInfo)},
    {"NVDD_GetCmdLevel", 0, DelvoProc(&NVDD_GetCmdLevel)},
    {"NVDD_GetRange", 0, DelvoProc(&NVDD_GetRange)},
    {"NVDD_GetData", 0, DelvoProc(&NVDD_GetData)},
    {"NVDD_SetData", 0, DelvoProc(&NVDD_SetData)},
};

// The export count is taken from the array size, so a row added to kExports is counted without
// further edits. Entry is supplied as the module's entry point.
const DelvoModuleTable kTable = {kExports, DWORD(sizeof kExports / sizeof kExports[0]), nullptr, 0, nullptr, 0, &Entry};

}  // namespace

DELVO_MODULE_TABLE(&kTable)
