// The form-overlay engine: keeps form files (".OVC": page-language commands
// from byte 0; ".OVP": a u32 offset of the commands first) in the folder
// NVFORMS of the folder it was loaded from. Form n is the file FORMnnnn.OVC
// or FORMnnnn.OVP (n in four or more digits). Errors that drivers report
// are appended to NVOVLAY.LOG in the same folder. The form dialogs show
// nothing (there is no screen): each call is recorded and answered from the
// forms held.
#pragma once
#include <string>
#include <vector>
#include <windows.h>
#include "overlay.h"

namespace nvovlay {

// The forms folder as a Windows path (no trailing backslash).
void SetFolder(const std::string& folder);
// The forms folder of an engine module: NVFORMS beside the module's file,
// in the driver directory, so every engine serves the same forms.
void SetFolderBeside(HINSTANCE module);
// The entry of every engine module: its forms folder set when it is loaded.
BOOL ModuleEntry(HINSTANCE self, DWORD reason, LPVOID);
const std::string& Folder();

// The file of form n, or "" when the engine holds none.
std::string FormPath(LONG number);
// The forms the engine holds, by rising number (a number with both kinds of
// file is one form); stem is the file name without extension.
struct HeldForm {
    LONG number;
    std::string stem;
};
std::vector<HeldForm> Forms();
// The number of the form whose file name (without extension) is `name`,
// compared without regard to case; -1 when none.
LONG FormNumberOf(LPCSTR name);

// The dialog calls, which show nothing here, as they were made.
struct DialogCall {
    char function[32];
    bool hadWindow;
    char printer[64];          // the printer name argument, "" when none
    char uiLibrary[MAX_PATH];  // the library the engine would call back
    LONG formId;               // as handed in, -1 when none
};
DWORD DialogCallCount();
bool GetDialogCall(DWORD index, DialogCall* out);
void ResetDialogCalls();

}  // namespace nvovlay

extern "C" {
int NVGetOverlayForm(NVOverlayPageInfo* info, LPCSTR callerName, LONG formNumber, LPSTR path);
int NVErrorForm(LONG formNumber, LPCSTR path);
int NVSearchForm(NVOverlayPageInfo* info, WORD formKey, const WORD* formClasses, LONG formId, WORD* outValue,
                 LPSTR fileName);
// The out buffer holds NVOVLAY_SETDEV_VALUES values, all written on
// success: [0] the form number, [1] its file kind (1 .OVC, 2 .OVP), [2] the
// kind asked for, [3] the selection mode, [4] value4, the rest 0.
#define NVOVLAY_SETDEV_VALUES 11
int NVSetDevOverlay(NVOverlayPageInfo* info, WORD classCount, const WORD* classes, WORD kind, WORD selectionMode,
                    LPCSTR name, LONG formNumber, DWORD value4, DWORD zero1, DWORD zero2, LONG* out);
// 1 when the engine has a forms folder to serve from.
int NVDriverFormService();
// The number of forms held.
int NVGetFormListNum();
// Form names in the list: 24 characters and the terminator.
#define NVOVLAY_FORM_NAME 25
// The ids and names of the first lastIndex + 1 forms (fewer when fewer are
// held) and their count; 1 when filled.
int NVGetFormList(HWND window, DWORD zero, LONG lastIndex, DWORD currentForm, DWORD* outCount, DWORD* ids,
                  char (*names)[NVOVLAY_FORM_NAME]);
int NVFormDetailsDlg(HWND window, NVOverlayPageInfo* info, WORD formModelCode, LPCSTR printer, LPCSTR uiLibrary,
                     LPCSTR port, LONG* formId);
int NVCreateFormDlg(HWND window, NVOverlayPageInfo* info, LPCSTR printer, LPCSTR uiLibrary, LONG* formId,
                    WORD* formInfo1, WORD* formInfo2);
int NVEntryFormEditDlg(HWND window, NVOverlayPageInfo* info, LPCSTR printer, LPCSTR uiLibrary, LONG* formId);
int NVSetFormConfirm(HWND window, NVOverlayPageInfo* info, LPCSTR printer, LPCSTR uiLibrary, LONG formId,
                     WORD formSearch);
}
