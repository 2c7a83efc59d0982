// The form-overlay engine: keeps form files (".OVC": page-language commands
// from byte 0; ".OVP": a u32 offset of the commands first) in the folder
// NVFORMS of the folder it was loaded from. Form n is the file FORMnnnn.OVC
// or FORMnnnn.OVP (n in four or more digits). Errors that drivers report
// are appended to NVOVLAY.LOG in the same folder.
#pragma once
#include <string>
#include <windows.h>
#include "overlay.h"

namespace nvovlay {

// The forms folder as a Windows path (no trailing backslash).
void SetFolder(const std::string& folder);
const std::string& Folder();

// The file of form n, or "" when the engine holds none.
std::string FormPath(LONG number);
// The number of the form whose file name (without extension) is `name`,
// compared without regard to case; -1 when none.
LONG FormNumberOf(LPCSTR name);

}  // namespace nvovlay

extern "C" {
int NVGetOverlayForm(NVOverlayPageInfo* info, LPCSTR callerName, LONG formNumber, LPSTR path);
int NVErrorForm(LONG formNumber, LPCSTR path);
int NVSearchForm(NVOverlayPageInfo* info, WORD formKey, const WORD* formClasses, LONG formId, WORD* outValue,
                 LPSTR fileName);
int NVSetDevOverlay(NVOverlayPageInfo* info, WORD classCount, const WORD* classes, WORD kind, WORD selectionMode,
                    LPCSTR name, LONG formNumber, DWORD value4, DWORD zero1, DWORD zero2, LONG* outFormNumber);
}
