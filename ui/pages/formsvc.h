// The form-overlay service: the five exports the overlay engine calls back
// in this library, the calls of the engine's exports, and the overlay
// confirmation and search of the pages.
#pragma once
#include <windows.h>
#include "common/overlay.h"
#include "ui/uidata.h"

// Form sizes as the engine hands them: width, length, printable width and
// length (0.1 mm).
#pragma pack(push, 1)
struct NVFormSize {
    SHORT Width;
    SHORT Length;
    SHORT PrintWidth;
    SHORT PrintLength;
};
#pragma pack(pop)
static_assert(sizeof(NVFormSize) == 8);

// NVFormPrinterSpec mode 0's header (ten u16).
#pragma pack(push, 1)
struct NVFormSpecHeader {
    WORD wOrientKinds;      // 2
    WORD wPaperCount;
    WORD wPaperNameMax;     // longest name plus its terminator
    WORD wOutPaperCount;
    WORD wOutPaperNameMax;
    WORD wLayoutKinds;      // 3
    WORD wResCount;
    WORD wOne;              // 1
    WORD wModelNameSize;    // 32
    WORD wClassCount;
};
#pragma pack(pop)
static_assert(sizeof(NVFormSpecHeader) == 20);
#define NV_FORMSPEC_POINTERS 11

extern "C" {
int NVFormDrvSupportCapabilities(LPVOID ignored, int mode, WORD* modelIds, WORD* classIds);
int NVFormPrinterSpec(LPVOID ignored, int mode, WORD modelId, LPVOID out);
LONG NVFormFitMagnification(const NVFormSize* a, const NVFormSize* b, int mode);
int NVFormHelpFile(LPVOID ignored, int which, LPSTR out);
WORD NVFormService(int code, LPCSTR modelName, LPSTR buffer);
}
// The engine's call-back types.
typedef int (*NVFormDrvSupportCapabilitiesProc)(LPVOID, int, WORD*, WORD*);
typedef int (*NVFormPrinterSpecProc)(LPVOID, int, WORD, LPVOID);
typedef LONG (*NVFormFitMagnificationProc)(const NVFormSize*, const NVFormSize*, int);
typedef int (*NVFormHelpFileProc)(LPVOID, int, LPSTR);
typedef WORD (*NVFormServiceProc)(int, LPCSTR, LPSTR);
// The command buffer of NVFormService code 1: 107 command bytes and the terminator.
#define NV_FORMSERVICE_BUFFER 108

// Helpers of the exports.
int _SetShortTable(WORD* table, int count, WORD id);
int _GetPaperNameMaxLength(const NVModelInfo* model, WORD* count, int outputList);
int _GetFormPaper(const NVModelInfo* model, NVOverlayPaper* out, int outputList, DWORD value);
DWORD _CalculatePower(const NVFormSize* a, const NVFormSize* b);

// ---- the engine's exports, called for one call each -----------------------------------
int NVCallDriverFormService(HANDLE hPrinter);
int NVCallGetFormListNum(HANDLE hPrinter);
int NVCallGetFormList(HANDLE hPrinter, HWND hWnd, LONG lastIndex, DWORD* count, DWORD* ids, char (*names)[25]);
int NVCallFormDetailsDlg(HANDLE hPrinter, HWND hWnd, NVOverlayPageInfo* info, WORD formModelCode, LPCSTR uiLibrary,
                         LPCSTR port, LONG* formId);
int NVCallCreateFormDlg(HANDLE hPrinter, HWND hWnd, NVOverlayPageInfo* info, LPCSTR uiLibrary, LONG* formId,
                        WORD* info1, WORD* info2);
int NVCallEntryFormEditDlg(HANDLE hPrinter, HWND hWnd, NVOverlayPageInfo* info, LPCSTR uiLibrary, LONG* formId);
int NVCallSetFormConfirm(HANDLE hPrinter, HWND hWnd, NVOverlayPageInfo* info, LPCSTR uiLibrary, LONG formId,
                         WORD formSearch);
int NVCallSearchForm(HANDLE hPrinter, NVOverlayPageInfo* info, WORD formKey, const WORD* classes, LONG formId,
                     WORD* value, LPSTR fileName);
int NVCallSetDevOverlay(HANDLE hPrinter, NVOverlayPageInfo* info, WORD classCount, const WORD* classes, WORD kind,
                        WORD selectionMode, LPCSTR name, LONG formNumber, DWORD value4, LONG* out);
// This library's path in ANSI (the engine calls it back by it); FALSE when
// it cannot be had.
BOOL NVUiLibraryPath(HANDLE hPrinter, LPSTR out, DWORD size);

// ---- the pages' overlay operations -------------------------------------------------------
BOOL NVFormConfirm(HMODULE module, HWND hWnd, HANDLE hPrinter, DEVMODEW* dm, const NVModelInfo* model);
BOOL NVFormSearch(HMODULE module, HANDLE hPrinter, DEVMODEW* dm, const NVModelInfo* model);
