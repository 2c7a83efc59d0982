// Messages every settings dialog answers alike.
#include <cstring>
#include "dlgcommon.h"

namespace {

// The control-colour messages the dialogs answer (edits and lists keep theirs).
bool ColourMessage(UINT msg) {
    // The range runs from the message-box colour message to the static one, which leaves buttons,
    // dialogs, scroll bars, message boxes and statics.
    return msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC && msg != WM_CTLCOLOREDIT &&
           msg != WM_CTLCOLORLISTBOX;
}

}  // namespace

int NVDlgString(const UiData* ui, UINT id, LPWSTR buffer, int size) {
    // Without a UiData, or with bLocalLang clear, the last argument is TRUE.
    return NVLoadString(NVUiModule(), id, buffer, size, ui && ui->bLocalLang ? FALSE : TRUE);
}

// TRUE means the message was handled and *result is set. FALSE leaves the message to the caller.
BOOL NVDlgCommonMessage(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam, const DWORD* helpIds, INT_PTR* result) {
    UiData* ui = NVDlgUi(hDlg);
    switch (msg) {
    case WM_NOTIFY: {
        auto* hdr = (NMHDR*)lParam;
        if (!hdr || hdr->code != TTN_NEEDTEXTW || !ui)
            return FALSE;
        *result = NVToolTipSetString(ui, (TOOLTIPTEXTW*)lParam);
        return TRUE;
    }
    case WM_HELP: {
        auto* info = (HELPINFO*)lParam;
        // WM_HELP is claimed even when there is no HELPINFO or UiData; help is then simply not
        // shown.
        if (info && ui)
            vShowHelp((HWND)info->hItemHandle, HELP_WM_HELP, (ULONG_PTR)helpIds, ui->hPrinter);
        *result = TRUE;
        return TRUE;
    }
    case WM_CONTEXTMENU:
        if (ui)
            vShowHelp((HWND)wParam, HELP_CONTEXTMENU, (ULONG_PTR)helpIds, ui->hPrinter);
        *result = TRUE;
        return TRUE;
    default:
        if (ColourMessage(msg)) {
            *result = NVCtlColor(msg, wParam);
            return TRUE;
        }
        return FALSE;
    }
}

INT_PTR NVPageNotify(HWND hDlg, UiData* ui, LPARAM lParam, DWORD helpContext) {
    // Every notification code is answered TRUE, including those not listed.
    switch (((const NMHDR*)lParam)->code) {
    case PSN_HELP:
        vShowHelp(hDlg, HELP_CONTEXT, helpContext, ui->hPrinter);
        return TRUE;
    case PSN_QUERYCANCEL:
        vHelpDone(hDlg);
        return TRUE;
    case TTN_NEEDTEXTW:
        NVToolTipSetString(ui, (TOOLTIPTEXTW*)lParam);
        return TRUE;
    default:
        return TRUE;
    }
}

// Unlike NVDlgCommonMessage, this function does not check ui or the HELPINFO pointer for null, so
// the caller must pass valid ones.
INT_PTR NVPageMessage(UiData* ui, UINT msg, WPARAM wParam, LPARAM lParam, const DWORD* helpIds) {
    switch (msg) {
    case WM_HELP:
        vShowHelp((HWND)((HELPINFO*)lParam)->hItemHandle, HELP_WM_HELP, (ULONG_PTR)helpIds, ui->hPrinter);
        return TRUE;
    case WM_CONTEXTMENU:
        vShowHelp((HWND)wParam, HELP_CONTEXTMENU, (ULONG_PTR)helpIds, ui->hPrinter);
        return TRUE;
    case WM_DESTROY:
        NVToolTipDestroy(0xFFFF);
        // FALSE lets default processing of WM_DESTROY go on after the tool tips are gone.
        return FALSE;
    default:
        if (ColourMessage(msg))
            return NVCtlColor(msg, wParam);
        return FALSE;
    }
}

INT_PTR NVDlgShowOnly(HWND hDlg, UINT msg, WPARAM wParam) {
    if (msg == WM_COMMAND) {
        // Only OK and Cancel end the dialog, and the pressed button's id becomes its result.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(hDlg, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    }
    if (ColourMessage(msg))
        return NVCtlColor(msg, wParam);
    return FALSE;
}

// Tool tips and help are closed before EndDialog.
void NVDlgFinish(HWND hDlg, WORD slot, INT_PTR result) {
    NVToolTipDestroy(slot);
    vHelpDone(hDlg);
    EndDialog(hDlg, result);
}

BOOL NVDlgDefaultDevmode(const UiData* ui, DEVMODEW* out) {
    return NVGetDefDevmode(NVUiModule(), out, ui->pModel, ui->hPrinter, ui->pFormBase, ui->pDevmode->dmDeviceName);
}

DEVMODEW* NVDlgBeginDevmodeWork(UiData* ui) {
    const DWORD size = NVUiDevmodeSize();
    auto* copy = (DEVMODEW*)HeapAlloc(ui->hHeap, HEAP_ZERO_MEMORY, size);
    // If the allocation fails, the function returns null and pDevmodeWork is left as it was.
    if (copy) {
        std::memcpy(copy, ui->pDevmode, size);
        ui->pDevmodeWork = copy;
    }
    return copy;
}

void NVDlgEndDevmodeWork(UiData* ui, DEVMODEW* copy, INT_PTR result) {
    // Only OK copies the edits back. The copy is freed and pDevmodeWork cleared on every result,
    // so each Begin needs exactly one End.
    if (result == IDOK)
        std::memcpy(ui->pDevmode, copy, NVUiDevmodeSize());
    HeapFree(ui->hHeap, 0, copy);
    ui->pDevmodeWork = nullptr;
}
