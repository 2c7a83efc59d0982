// What every settings dialog does alike: its UiData in the dialog's user
// longs, strings in the record's language, and the tool-tip, help and
// control-colour messages.
#pragma once
#include <windows.h>
#include "uidata.h"
#if __has_include("services.h")
#include "services.h"
#else
// The services of the pages, until their header exists.
int ThrowMessage(HWND hWnd, DWORD bLocalLang, UINT captionId, UINT textId, UINT style);
void vHelpInit();
void vHelpDone(HWND hWnd = nullptr);
BOOL vShowHelp(HWND hWnd, UINT command, ULONG_PTR data, HANDLE hPrinter);
BOOL NVToolTipCreate(HWND hDlg, WORD slot);
void NVToolTipDestroy(WORD slot);
LRESULT NVToolTipSetString(UiData* ui, TOOLTIPTEXTW* tip);
INT_PTR NVCtlColor(UINT msg, WPARAM wParam);
BOOL ShowDlgBitmap(HWND hDlg, WPARAM wParam, const DRAWITEMSTRUCT* item);
NVFormBase* NVAddFormBase(UiData* ui, const NVFreePaperRecord* record, LPCWSTR name);
NVFormBase* NVChangeFormBaseData(UiData* ui, const NVFreePaperRecord* record);
NVFormBase* NVDelFormBase(UiData* ui, const NVFreePaperRecord* record, DWORD unused);
BYTE* NVGetPaperSource(UiData* ui);
BOOL NVStapleWarningCheck(HWND hDlg, UiData* ui, const DEVMODEW* dm);
BOOL NVRemakeTrayListOn(HMODULE module, UiData* ui, NVDeviceProperty* prop, WORD source, int reference, BOOL add);
int NVMakeOptionSourceList(HWND hDlg, UiData* ui);
int NVOnOptionSourceListChange(HWND hDlg, UiData* ui);
int NVMakeOptionOutputTrayList(HWND hDlg, UiData* ui);
int NVOnOptionOutputTrayListChange(HWND hDlg, UiData* ui);
BOOL MakePrinterFontCombo(HWND hDlg, UiData* ui, int id);
BOOL MakeSubstitutionList(HWND hDlg, UiData* ui, WORD count, NVSubstEntry* table, int listId, int comboId);
#endif

// The record lives in the window's user data; a dialog's own working state
// (never module-wide: sheets of several printers may run at once, each on
// its thread) in the dialog's user long.
inline UiData* NVDlgUi(HWND hDlg) { return (UiData*)GetWindowLongPtrW(hDlg, GWLP_USERDATA); }
inline void NVDlgKeepUi(HWND hDlg, UiData* ui) { SetWindowLongPtrW(hDlg, GWLP_USERDATA, (LONG_PTR)ui); }
// A property page's record: its sheet page's parameter on WM_INITDIALOG
// (where the page keeps it in its user data), the user data after that.
inline UiData* NVPageUi(HWND hDlg, UINT msg, LPARAM lParam) {
    return msg == WM_INITDIALOG ? (UiData*)((PROPSHEETPAGEW*)lParam)->lParam : NVDlgUi(hDlg);
}
// A page's answer to a notification: the value in the message result, TRUE returned.
inline LRESULT NVPageResult(HWND hDlg, LRESULT value) {
    SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, value);
    return TRUE;
}
template <class T>
T* NVDlgState(HWND hDlg) {
    return (T*)GetWindowLongPtrW(hDlg, DWLP_USER);
}
template <class T>
void NVDlgKeepState(HWND hDlg, T* state) {
    SetWindowLongPtrW(hDlg, DWLP_USER, (LONG_PTR)state);
}
template <class T>
void NVDlgDropState(HWND hDlg) {
    delete NVDlgState<T>(hDlg);
    SetWindowLongPtrW(hDlg, DWLP_USER, 0);
}

// A string of this library in the record's language set.
int NVDlgString(const UiData* ui, UINT id, LPWSTR buffer, int size);
// A message box of this library's caption and text in the record's language.
inline int NVDlgMessage(HWND hDlg, const UiData* ui, UINT caption, UINT text, UINT style) {
    return ThrowMessage(hDlg, ui->bLocalLang, caption, text, style);
}

// Tool-tip text requests, context help from the dialog's table (control id,
// help id pairs ended by 0) and the control-colour group; TRUE when the
// message was one of them, its answer in *result.
BOOL NVDlgCommonMessage(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam, const DWORD* helpIds, INT_PTR* result);

// What every property page answers alike. NVPageNotify answers the
// notifications the page leaves to it: help on the page's context, help done
// on cancel, tool-tip text; any other counts as handled. NVPageMessage answers
// context help from the page's table (control id, help id pairs ended by 0),
// drops the tool tips on destroy and colours controls; FALSE for any other
// message, which the dialog manager then handles.
INT_PTR NVPageNotify(HWND hDlg, UiData* ui, LPARAM lParam, DWORD helpContext);
INT_PTR NVPageMessage(UiData* ui, UINT msg, WPARAM wParam, LPARAM lParam, const DWORD* helpIds);

// A dialog that only shows something: OK or Cancel ends it with that id,
// controls take the dialog colours; FALSE for any other message.
INT_PTR NVDlgShowOnly(HWND hDlg, UINT msg, WPARAM wParam);

// The working devmode's private part.
inline NVPrivate* NVDlgPriv(UiData* ui) { return NVPriv(ui->pDevmode); }

// Ends a dialog the common way: tool tips of its slot gone, one help user less.
void NVDlgFinish(HWND hDlg, WORD slot, INT_PTR result);

// Combo and list helpers.
inline int NVDlgAddRow(HWND hDlg, int id, LPCWSTR text, LPARAM data) {
    const int row = (int)SendDlgItemMessageW(hDlg, id, CB_ADDSTRING, 0, (LPARAM)text);
    if (row >= 0)
        SendDlgItemMessageW(hDlg, id, CB_SETITEMDATA, row, data);
    return row;
}
inline int NVDlgCurRow(HWND hDlg, int id) { return (int)SendDlgItemMessageW(hDlg, id, CB_GETCURSEL, 0, 0); }
inline LPARAM NVDlgRowData(HWND hDlg, int id, int row) {
    return SendDlgItemMessageW(hDlg, id, CB_GETITEMDATA, row, 0);
}
inline void NVDlgEnable(HWND hDlg, int id, BOOL on) { EnableWindow(GetDlgItem(hDlg, id), on); }
inline void NVDlgShow(HWND hDlg, int id, BOOL on) { ShowWindow(GetDlgItem(hDlg, id), on ? SW_SHOW : SW_HIDE); }
inline void NVDlgDestroy(HWND hDlg, int id) {
    if (HWND h = GetDlgItem(hDlg, id))
        DestroyWindow(h);
}

// The model's default devmode for the record's printer into out (the
// generation's size); FALSE when it cannot be made.
BOOL NVDlgDefaultDevmode(const UiData* ui, DEVMODEW* out);
// The copy of the working devmode a settings dialog edits, on the record's
// heap and named the record's work devmode while the dialog runs; none when
// it cannot be made. NVDlgEndDevmodeWork takes it back into the working
// devmode on IDOK and frees it.
DEVMODEW* NVDlgBeginDevmodeWork(UiData* ui);
void NVDlgEndDevmodeWork(UiData* ui, DEVMODEW* copy, INT_PTR result);
