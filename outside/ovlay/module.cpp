// NVOVLAY.DLL: the form-overlay engine as the drivers load it by name.
#include <string>
#include "ddforms.h"
#include "engine.h"
#include "formfiles.h"

namespace {

const DelvoExport kExports[] = {
    {"NVGetOverlayForm", 1, (FARPROC)(void*)&NVGetOverlayForm},
    {"NVErrorForm", 2, (FARPROC)(void*)&NVErrorForm},
    {"NVSearchForm", 3, (FARPROC)(void*)&NVSearchForm},
    {"NVSetDevOverlay", 4, (FARPROC)(void*)&NVSetDevOverlay},
    {"NVDriverFormService", 5, (FARPROC)(void*)&NVDriverFormService},
    {"NVGetFormListNum", 6, (FARPROC)(void*)&NVGetFormListNum},
    {"NVGetFormList", 7, (FARPROC)(void*)&NVGetFormList},
    // The dialogs are bound by name; their ordinals leave 8-15 to the
    // entries reached by ordinal only.
    {"NVFormDetailsDlg", 16, (FARPROC)(void*)&NVFormDetailsDlg},
    {"NVCreateFormDlg", 17, (FARPROC)(void*)&NVCreateFormDlg},
    {"NVEntryFormEditDlg", 18, (FARPROC)(void*)&NVEntryFormEditDlg},
    {"NVSetFormConfirm", 19, (FARPROC)(void*)&NVSetFormConfirm},
    // The device-data interface's entries.
    {nullptr, NVOVLAY_ORDINAL_JOB_FORM, (FARPROC)(void*)&NVDDJobForm},
    {nullptr, NVOVLAY_ORDINAL_CHOOSE_FORM, (FARPROC)(void*)&NVDDChooseForm},
    {nullptr, NVOVLAY_ORDINAL_FORM_DETAILS, (FARPROC)(void*)&NVDDFormDetails},
    // Form files of a create-a-form job.
    {nullptr, NVOVLAY_ORDINAL_DELETE_FORM_FILE, (FARPROC)(void*)&NVDeleteFormFile},
    {nullptr, NVOVLAY_ORDINAL_CREATE_FORM_FILE, (FARPROC)(void*)&NVCreateFormFile},
};

const DelvoModuleTable kTable = {kExports, sizeof kExports / sizeof kExports[0], nullptr, 0, nullptr, 0, &nvovlay::ModuleEntry};

}  // namespace

DELVO_MODULE_TABLE(&kTable)
