// What every Windows 2000 dialog does alike.
#include "dlg500.h"

// Both arguments are required: a null context or one without a UI resource module gives -1 and no
// dialog. Otherwise the result is DialogBoxParamW's, and the template id follows the language
// rule, so NV500_DLG_DUPLEX (1203) opens 1203 when langMatch is set and 2203 when it is not.
INT_PTR NVDialog500(HWND parent, NVUiContext500* c, WORD templateId, DLGPROC proc, LPARAM param)
{
    if (!c || !c->uiResourceModule)
        return -1;
    const WORD id = WORD(c->langMatch ? templateId : templateId + 1000);
    return DialogBoxParamW((HINSTANCE)c->uiResourceModule, MAKEINTRESOURCEW(id), parent, proc, param);
}

int NVUiString500(const NVUiContext500* c, UINT id, LPWSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    // The buffer is emptied before the load, so a null context or a missing string leaves "" in
    // it.
    buffer[0] = 0;
    return c ? NVLoadLangString(c->uiResourceModule, id, buffer, size, !c->langMatch) : 0;
}

int NVResString500(const NVUiContext500* c, UINT id, LPWSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = 0;
    return c ? NVLoadLangString(c->resourceModule, id, buffer, size, !c->langMatch) : 0;
}

int NVDlgMessage500(HWND owner, const NVUiContext500* c, UINT captionId, UINT textId, UINT type)
{
    WCHAR caption[MAX_PATH] = {}, text[MAX_PATH] = {};
    // The caption is loaded only for a nonzero captionId. If either string fails to load, -1 comes
    // back and no box is shown, which is why NVDlgAsk500 reads a missing question as No.
    if ((captionId && !NVUiString500(c, captionId, caption, MAX_PATH)) || !NVUiString500(c, textId, text, MAX_PATH))
        return -1;
    // A captionId of 0 passes a null caption, and MessageBoxW then uses its default title.
    return MessageBoxW(owner, text, captionId ? caption : nullptr, type);
}

BOOL NVDlgHelp500(HWND dialog, NVUiContext500* c, UINT msg, WPARAM wParam, LPARAM lParam, const DWORD* table)
{
    if (msg == WM_HELP) {
        const HELPINFO* hi = (const HELPINFO*)lParam;
        // Only help asked for on a window is shown, but every WM_HELP is reported as handled, so
        // help asked for on a menu does nothing.
        if (hi && hi->iContextType == HELPINFO_WINDOW)
            NVShowHelp((HWND)hi->hItemHandle, c, HELP_WM_HELP, (ULONG_PTR)table);
        return TRUE;
    }
    if (msg == WM_CONTEXTMENU) {
        // For WM_CONTEXTMENU, wParam is the window that was right-clicked, and the same table
        // supplies its topic.
        NVShowHelp((HWND)wParam, c, HELP_CONTEXTMENU, (ULONG_PTR)table);
        (void)dialog;
        return TRUE;
    }
    return FALSE;
}

BOOL NVDlgToolTip500(NVUiContext500* c, LPARAM lParam)
{
    // Notifications other than a tool tip's text request return FALSE so the dialog handles them
    // as usual.
    if (!lParam || ((const NMHDR*)lParam)->code != TTN_GETDISPINFOW)
        return FALSE;
    NVToolTipGetText((NMTTDISPINFOW*)lParam, c);
    return TRUE;
}

BOOL NVDlgDefault500(HWND dialog, NVUiContext500* c, UINT msg, WPARAM wParam, LPARAM lParam, const DWORD* table)
{
    // WM_NOTIFY never reaches the help code, and every other message is offered to help only.
    if (msg == WM_NOTIFY)
        return NVDlgToolTip500(c, lParam);
    return NVDlgHelp500(dialog, c, msg, wParam, lParam, table);
}

void NVDlgHelpTopic500(HWND dialog, NVUiContext500* c, DWORD topic)
{
    NVShowHelp(dialog, c, HELP_CONTEXT, topic);
}

void NVDlgStart500(HWND dialog, NVUiContext500* c, WORD slot)
{
    NVHelpShown();
    // NVDlgFinish500 must later be called with the same slot so the tool tips made here are
    // destroyed.
    NVToolTipCreate(dialog, c, slot);
}

void NVDlgFinish500(HWND dialog, NVUiContext500* c, WORD slot)
{
    NVToolTipDestroy(slot);
    NVQuitHelp(dialog, c);
}

int NVComboAdd500(HWND d, int id, LPCWSTR text, LPARAM data)
{
    const int row = (int)SendDlgItemMessageW(d, id, CB_ADDSTRING, 0, (LPARAM)text);
    // Item data is set only when the add succeeded. A negative error code is still returned to the
    // caller.
    if (row >= 0)
        SendDlgItemMessageW(d, id, CB_SETITEMDATA, row, data);
    return row;
}

int NVComboSelectData500(HWND d, int id, LPARAM data)
{
    const int n = (int)SendDlgItemMessageW(d, id, CB_GETCOUNT, 0, 0);
    // If several rows carry the same data, the first one is selected. With no match, the selection
    // is cleared and -1 is returned.
    for (int r = 0; r < n; ++r)
        if (NVComboData500(d, id, r) == data) {
            SendDlgItemMessageW(d, id, CB_SETCURSEL, r, 0);
            return r;
        }
    SendDlgItemMessageW(d, id, CB_SETCURSEL, WPARAM(-1), 0);
    return -1;
}

int NVListAdd500(HWND d, int id, LPCWSTR text, LPARAM data)
{
    const int row = (int)SendDlgItemMessageW(d, id, LB_ADDSTRING, 0, (LPARAM)text);
    if (row >= 0)
        SendDlgItemMessageW(d, id, LB_SETITEMDATA, row, data);
    return row;
}

BOOL NVDlgDefaultDevmode500(const NVUiContext500* c, Devmode500* out)
{
    // Returns FALSE for a null context or output as well as for a missing resource.
    return c && out && NVLoadDefDevmode(c->resourceModule, c->modelId, out);
}
