// Messages every settings dialog answers alike.
#include <cstring>
#include "dlgcommon.h"

int NVDlgString(const UiData* ui, UINT id, LPWSTR buffer, int size) {
    return NVLoadString(NVUiModule(), id, buffer, size, ui && ui->bLocalLang ? FALSE : TRUE);
}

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
        if (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC && msg != WM_CTLCOLOREDIT &&
            msg != WM_CTLCOLORLISTBOX) {
            *result = NVCtlColor(msg, wParam);
            return TRUE;
        }
        return FALSE;
    }
}

void NVDlgFinish(HWND hDlg, WORD slot, INT_PTR result) {
    NVToolTipDestroy(slot);
    vHelpDone(hDlg);
    EndDialog(hDlg, result);
}

BOOL NVDlgDefaultDevmode(const UiData* ui, DEVMODEW* out) {
    return NVGetDefDevmode(NVUiModule(), out, ui->pModel, ui->hPrinter, ui->pFormBase, ui->pDevmode->dmDeviceName);
}

DEVMODEW* NVDlgCopyDevmode(UiData* ui) {
    const DWORD size = NVUiDevmodeSize();
    auto* copy = (DEVMODEW*)HeapAlloc(ui->hHeap, HEAP_ZERO_MEMORY, size);
    if (copy)
        std::memcpy(copy, ui->pDevmode, size);
    return copy;
}
