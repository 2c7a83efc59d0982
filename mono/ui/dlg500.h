// What every Windows 2000 dialog does alike: the UI context in the window's
// user data, its own state in the dialog's user long, strings under the
// language rule, messages, context help and tool tips.
#pragma once
#include "dialogs500.h"

inline NVUiContext500* NVDlgContext(HWND dialog) { return (NVUiContext500*)GetWindowLongPtrW(dialog, GWLP_USERDATA); }
inline void NVDlgKeepContext(HWND dialog, NVUiContext500* c) { SetWindowLongPtrW(dialog, GWLP_USERDATA, (LONG_PTR)c); }
// The context of a dialog procedure's message: the one WM_INITDIALOG brings,
// kept there for the messages after it; null before it.
inline NVUiContext500* NVDlgContext500(HWND dialog, UINT msg, LPARAM lParam)
{
    if (msg != WM_INITDIALOG)
        return NVDlgContext(dialog);
    auto* c = (NVUiContext500*)lParam;
    if (c)
        NVDlgKeepContext(dialog, c);
    return c;
}
template <class T>
T* NVDlgState500(HWND dialog)
{
    return (T*)GetWindowLongPtrW(dialog, DWLP_USER);
}
template <class T>
void NVDlgKeepState500(HWND dialog, T* state)
{
    SetWindowLongPtrW(dialog, DWLP_USER, (LONG_PTR)state);
}
template <class T>
void NVDlgDropState500(HWND dialog)
{
    delete NVDlgState500<T>(dialog);
    SetWindowLongPtrW(dialog, DWLP_USER, 0);
}

// Opens a template of the UI resource module by the language rule (id 1xxx,
// or id + 1000 without the model's language).
INT_PTR NVDialog500(HWND parent, NVUiContext500* c, WORD templateId, DLGPROC proc, LPARAM param);
// A string of the UI resource module / the resource module under the language rule; "" when missing.
int NVUiString500(const NVUiContext500* c, UINT id, LPWSTR buffer, int size);
int NVResString500(const NVUiContext500* c, UINT id, LPWSTR buffer, int size);
// A message box of UI resource strings (caption 0: none). -1 without a box
// when a string cannot be loaded: a question then counts as No.
int NVDlgMessage500(HWND owner, const NVUiContext500* c, UINT captionId, UINT textId, UINT type);
// A warning with OK, and a question where only Yes counts (a box whose
// strings are missing answers No).
inline void NVDlgTell500(HWND owner, const NVUiContext500* c, UINT captionId, UINT textId)
{
    NVDlgMessage500(owner, c, captionId, textId, MB_OK | MB_ICONEXCLAMATION);
}
inline bool NVDlgAsk500(HWND owner, const NVUiContext500* c, UINT captionId, UINT textId)
{
    return NVDlgMessage500(owner, c, captionId, textId, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}
// WM_HELP / WM_CONTEXTMENU from a table of control id, topic pairs ended by
// 0; TRUE when the message was one of them.
BOOL NVDlgHelp500(HWND dialog, NVUiContext500* c, UINT msg, WPARAM wParam, LPARAM lParam, const DWORD* table);
// WM_NOTIFY: the text of a tool tip; TRUE when the note asked for one.
BOOL NVDlgToolTip500(NVUiContext500* c, LPARAM lParam);
// What a dialog does with a message it does not handle itself: tool tips,
// then help from the table.
BOOL NVDlgDefault500(HWND dialog, NVUiContext500* c, UINT msg, WPARAM wParam, LPARAM lParam, const DWORD* table);
// The help topic of a Help button.
void NVDlgHelpTopic500(HWND dialog, NVUiContext500* c, DWORD topic);
// Help counted and tool tips of a slot made / dropped.
void NVDlgStart500(HWND dialog, NVUiContext500* c, WORD slot);
void NVDlgFinish500(HWND dialog, NVUiContext500* c, WORD slot);
// A dialog with state T ended: help and tool tips dropped, the state freed,
// the result handed back.
template <class T>
void NVDlgEnd500(HWND dialog, NVUiContext500* c, WORD slot, INT_PTR result)
{
    NVDlgFinish500(dialog, c, slot);
    NVDlgDropState500<T>(dialog);
    EndDialog(dialog, result);
}

// Controls.
inline void NVDlgEnable500(HWND d, int id, BOOL on) { EnableWindow(GetDlgItem(d, id), on); }
inline void NVDlgShow500(HWND d, int id, BOOL on) { ShowWindow(GetDlgItem(d, id), on ? SW_SHOW : SW_HIDE); }
inline void NVDlgDestroy500(HWND d, int id)
{
    if (HWND h = GetDlgItem(d, id))
        DestroyWindow(h);
}
inline void NVDlgCheck500(HWND d, int id, BOOL on) { CheckDlgButton(d, id, on ? BST_CHECKED : BST_UNCHECKED); }
inline BOOL NVDlgChecked500(HWND d, int id) { return IsDlgButtonChecked(d, id) == BST_CHECKED; }
int NVComboAdd500(HWND d, int id, LPCWSTR text, LPARAM data);
int NVComboSelectData500(HWND d, int id, LPARAM data);   // the row selected, -1 none (no selection)
inline int NVComboCur500(HWND d, int id) { return (int)SendDlgItemMessageW(d, id, CB_GETCURSEL, 0, 0); }
inline LPARAM NVComboData500(HWND d, int id, int row) { return SendDlgItemMessageW(d, id, CB_GETITEMDATA, row, 0); }
int NVListAdd500(HWND d, int id, LPCWSTR text, LPARAM data);
inline LPARAM NVListData500(HWND d, int id, int row) { return SendDlgItemMessageW(d, id, LB_GETITEMDATA, row, 0); }
inline int NVListCount500(HWND d, int id) { return (int)SendDlgItemMessageW(d, id, LB_GETCOUNT, 0, 0); }
inline BOOL NVListSelected500(HWND d, int id, int row) { return SendDlgItemMessageW(d, id, LB_GETSEL, row, 0) > 0; }
inline void NVListSelect500(HWND d, int id, int row, BOOL on) { SendDlgItemMessageW(d, id, LB_SETSEL, on, row); }
// The model's default devmode (resource 523); FALSE when missing.
BOOL NVDlgDefaultDevmode500(const NVUiContext500* c, Devmode500* out);
