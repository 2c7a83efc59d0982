// The services every page and dialog of the user interface shares: the
// settings summary, messages and the version dialog, help, tool tips, the
// conflict rules and model-table lookups, the option lists of the
// Installed options dialog, the font-substitution lists, the custom paper
// sizes' edits and the page table of both sheets.
#pragma once
#include <windows.h>
#include "uidata.h"

// A printer-data write of the sheet failed (dwUiFlags): the sheet answers 0.
#define NVUI_SHEET_WRITE_FAILED 0x0004

// ---- page table and sheets ------------------------------------------------------------
// The page block of page nPage (1-3 and 6 printer sheet, 4, 5, 7, 8, 9
// document sheet) on the record's heap, or none.
PROPSHEETPAGEW* PrepareDataForCommonUi(UiData* ui, int nPage);
INT_PTR fnPrinterPage(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR fnEquipmentPage(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR fnSubstitutePage(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR fnBasePage(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR fnEnvironmentPage(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
// The NT 4.0 build's Utility pages (6 printer sheet, 7 document sheet; ui/nt40).
INT_PTR fnUtilityDocPage(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR fnUtilityPrtPage(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
// The Layout and Overlay pages (built with the dialogs); null until they exist.
extern DLGPROC g_NVLayoutPageProc;
extern DLGPROC g_NVOverlayPageProc;
// The document sheet over the record (DM_PROMPT); its result, -1 when it
// could not be made.
int NVDocumentSheet(HWND hWnd, UiData* ui, LPCWSTR deviceName);
extern "C" {
BOOL PrinterProperties(HWND hWnd, HANDLE hPrinter);
BOOL DevQueryPrint(HANDLE hPrinter, DEVMODEW* pDevmode, DWORD* pResID);
BOOL DllInitialize(HINSTANCE hModule, DWORD reason, LPVOID reserved);
}

// ---- summary, messages, version --------------------------------------------------------
BOOL MakeCommonImageList(UiData* ui);
BOOL DrawCommonLstImage(HDC hdc, UiData* ui, int left, int top, int right, int bottom);
BOOL DrawCommonLstState(HDC hdc, UiData* ui, int left, int top, int right, int bottom);
UINT _GetResoStringID(const NVModelInfo* model, const DEVMODEW* dm);
BOOL _GetFormName(HANDLE hPrinter, LONG formId, LPSTR name25);
BOOL ShowDlgBitmap(HWND hDlg, WPARAM wParam, const DRAWITEMSTRUCT* item);
// The MessageBoxW answer, or -1 when a string is missing.
int ThrowMessage(HWND hWnd, DWORD bLocalLang, UINT captionId, UINT textId, UINT style);
BOOL OnAboutBtnPushed(HWND hDlg, UiData* ui);
INT_PTR FnAboutDialog(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
// Printer information level 2: 1 port, 2 printer, 3 driver, 4 server, 5
// share name into buffer (at most 259 characters and the NUL).
BOOL NVGetPrinterName(HANDLE hPrinter, LPWSTR buffer, int code);
// The light-grey answer of the NT 3.51 pages and dialogs to the
// WM_CTLCOLOR* group; 0 in the NT 4.0 generation, which leaves them to the system.
INT_PTR NVCtlColor(UINT msg, WPARAM wParam);
// Summary lists: selecting their item again redraws them.
void NVRefreshSummary(HWND hDlg, BOOL picture, BOOL text);
// WM_MEASUREITEM / WM_DRAWITEM of the summary controls 10000-10002.
BOOL NVSummaryMeasure(HWND hDlg, MEASUREITEMSTRUCT* item);
BOOL NVSummaryDraw(HWND hDlg, UiData* ui, const DRAWITEMSTRUCT* item);

// ---- Basic page rules the Layout page shares -----------------------------------------------
// 1 when the printer prints the form directly (no output paper needed).
BOOL OutputPaperCheck(UiData* ui, WORD formId);
// 0 when the output tray is 6 and option unit 11 is installed: the output-tray paper rules then do not apply.
BOOL NVConfirmOutputTray(UiData* ui);

// ---- help ---------------------------------------------------------------------------------
void vHelpInit();
void vHelpDone(HWND hWnd = nullptr);
BOOL vShowHelp(HWND hWnd, UINT command, ULONG_PTR data, HANDLE hPrinter);
// The printer-driver directory of the printer's server (LocalFree), or none.
LPWSTR GetDriverDirectory(HANDLE hPrinter);
// The number of help users now (tests).
LONG NVHelpUsers();
LONG vDoDeviceHTDataUI(UiData* ui, LPCWSTR deviceName, BOOL colorDevice, BOOL permission);

// ---- tool tips ------------------------------------------------------------------------------
BOOL NVToolTipCreate(HWND hDlg, WORD slot);
void NVToolTipDestroy(WORD slot);
LRESULT NVToolTipSetString(UiData* ui, TOOLTIPTEXTW* tip);
LRESULT NVToolTipGetMsgProc(int code, WPARAM wParam, LPARAM lParam, WORD slot);
// The text's string id of a control (0 = none), before the language offset.
UINT _GetString(UINT controlId, WORD optDetectLevel);
// The tool-tip window of the thread's slot, or none (tests).
HWND NVToolTipWindow(WORD slot);

// ---- conflict rules and lookups ----------------------------------------------------------------
BOOL NVStapleWarningCheck(HWND hDlg, UiData* ui, const DEVMODEW* dm);
BOOL NVRemakeTrayList(HMODULE module, UiData* ui, WORD source, int reference, BOOL add);
BOOL NVRemakeTrayListOn(HMODULE module, UiData* ui, NVDeviceProperty* prop, WORD source, int reference, BOOL add);
WORD TrayIdToNamestringId(const NVModelInfo* model, WORD source);
WORD TrayIdToNamestringIdExt(const NVModelInfo* model, WORD source);
WORD NVGetOutputTrayStringID(const NVModelInfo* model, WORD tray);
WORD NVGetOutputTrayStringIDExt(const NVModelInfo* model, WORD tray);
// The 10-byte source-size-limits entry of dmDefaultSource (GlobalFree), or none.
BYTE* NVGetPaperSource(UiData* ui);

// ---- option lists of the Installed options dialog (on ui->pDevPropWork) ------------------------
int NVMakeOptionSourceList(HWND hDlg, UiData* ui);
int NVOnOptionSourceListChange(HWND hDlg, UiData* ui);
int NVMakeOptionOutputTrayList(HWND hDlg, UiData* ui);
int NVOnOptionOutputTrayListChange(HWND hDlg, UiData* ui);

// ---- font substitution -----------------------------------------------------------------------------
BOOL MakePrinterFontCombo(HWND hDlg, UiData* ui, int id);
BOOL MakeSubstitutionList(HWND hDlg, UiData* ui, WORD count, NVSubstEntry* table, int listId, int comboId);
// The page's table back to the caller (both pointers given, block on ui->hHeap)
// or written to printer data (both null); 0 when a block or a write failed.
BOOL NVNewWriteTTF2PrF(HWND hDlg, UiData* ui, WORD* count, NVSubstEntry** table);

// ---- custom paper sizes ------------------------------------------------------------------------------
NVFormBase* NVAddFormBase(UiData* ui, const NVFreePaperRecord* record, LPCWSTR name);
NVFormBase* NVChangeFormBaseData(UiData* ui, const NVFreePaperRecord* record);
NVFormBase* NVDelFormBase(UiData* ui, const NVFreePaperRecord* record, DWORD unused);

// ---- the status sheet ----------------------------------------------------------------------------------
// 1 when the raw job reached the spooler whole, else 0.
int OnPrintStatusSheetPushed(HWND hDlg, UiData* ui);

// ---- the string of a base id in the record's language -------------------------------------------------
int NVUiString(const UiData* ui, UINT id, LPWSTR buffer, int size);
