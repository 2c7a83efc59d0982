// The output paper dialog (the paper a page is reduced onto) and the
// read-only view of the font substitution table.
#include "dialogs.h"
#include "dlgcommon.h"

namespace {

const WORD kZoomSlot = 15;
const WORD kSubstSlot = 19;
// Both help tables pair a control id with a help id and end with 0; NVDlgCommonMessage receives
// them as the dialog's help map.
const DWORD ZoomDlgHelpIDs[] = {15600, 3601, 15601, 3602, 15602, 3603, 1, 1007, 2, 1008, 0};
const DWORD SubstDlgHelpIDs[] = {16300, 4201, 16301, 4202, 0};

}  // namespace

// Refills combo 15602 from the form-base rows, skipping rows with flag 0x0001, and selects the
// first listed row whose FormId equals ZoomPaper. `listed` counts only the added rows, so `sel` is
// the combo index: with rows A (flagged), B, C and C wanted, `sel` is 1. When nothing matches,
// `sel` stays -1 and the combo shows no selection.
int MakeOutputPaperList(HWND hDlg, UiData* ui) {
    SendDlgItemMessageW(hDlg, 15602, CB_RESETCONTENT, 0, 0);
    const WORD wanted = NVPriv(ui->pDevmode)->ZoomPaper;
    int sel = -1, listed = 0;
    const NVFormBase* fb = ui->pFormBase;
    const NVFormRow* rows = fb ? NVFormRows(fb) : nullptr;
    for (WORD i = 0; fb && i < fb->Count; ++i) {
        if (rows[i].Flags & 0x0001)
            continue;   // the printer cannot print this size directly
        WCHAR name[33] = {};
        // At most 32 characters are copied, so name[32] always stays the terminator.
        for (int c = 0; c < 32 && rows[i].Name[c]; ++c)
            name[c] = rows[i].Name[c];
        NVDlgAddRow(hDlg, 15602, name, rows[i].FormId);
        if (rows[i].FormId == wanted && sel < 0)
            sel = listed;
        ++listed;
    }
    SendDlgItemMessageW(hDlg, 15602, CB_SETCURSEL, sel, 0);
    return 1;
}

// Puts the chosen paper into ZoomPaper and sets bit 0x0100 before the checks, so they see the
// devmode as the zoom would leave it. A refusal restores ZoomPaper and OptionFlags and rebuilds
// the list, which reselects the previous paper.
int OnZoomOutPaperChange(HWND hDlg, UiData* ui) {
    NVPrivate* p = NVPriv(ui->pDevmode);
    const WORD paper = p->ZoomPaper, flags = p->OptionFlags;
    // With no selected row, nothing is changed.
    const int row = NVDlgCurRow(hDlg, 15602);
    if (row < 0)
        return 1;
    p->ZoomPaper = WORD(NVDlgRowData(hDlg, 15602, row));
    p->OptionFlags |= 0x0100;   // the checks below judge the output paper
    auto refuse = [&] {
        p->ZoomPaper = paper;
        p->OptionFlags = flags;
        MakeOutputPaperList(hDlg, ui);
        return 1;
    };
    // Each Yes/No prompt clears the conflicting setting on Yes and marks wDocChangeFlags bit 0x2.
    // `refuse` restores only ZoomPaper and OptionFlags, so a setting cleared by an earlier Yes
    // stays cleared when a later check refuses.
    if ((p->LayoutFlags & 0x0040) && NVWarningCheck(ui, ui->pDevmode, 7)) {
        if (NVDlgMessage(hDlg, ui, 9000, 9048, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return refuse();
        p->LayoutFlags &= ~0x0040;
        ui->wDocChangeFlags |= 0x2;
    }
    if (NVStapleWarningCheck(hDlg, ui, ui->pDevmode)) {
        if (NVDlgMessage(hDlg, ui, 9000, 9049, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return refuse();
        p->StaplePosition = 0;
        ui->wDocChangeFlags |= 0x2;
    }
    // These conflicts only inform: the output tray must be 1, 2 or 10, and ShiftPrint must not be
    // 1.
    if (NVWarningCheck(ui, ui->pDevmode, 1)) {
        if (p->OutputTray != 1 && p->OutputTray != 2 && p->OutputTray != 10) {
            NVDlgMessage(hDlg, ui, 9000, 9027, MB_OK | MB_ICONEXCLAMATION);
            return refuse();
        }
        if (p->ShiftPrint == 1) {
            NVDlgMessage(hDlg, ui, 9000, 9036, MB_OK | MB_ICONEXCLAMATION);
            return refuse();
        }
    }
    if (NVWarningCheck(ui, ui->pDevmode, 7) && p->OutputTray == 10) {
        NVDlgMessage(hDlg, ui, 9000, 9027, MB_OK | MB_ICONEXCLAMATION);
        return refuse();
    }
    // Whether zoom is on is the caller's decision after the dialog.
    p->OptionFlags = WORD((p->OptionFlags & ~0x0100) | (flags & 0x0100));
    return 1;
}

INT_PTR fnZoomDialog(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = 0;
    if (msg == WM_INITDIALOG) {
        auto* ui = (UiData*)lParam;
        NVDlgKeepUi(hDlg, ui);
        MakeOutputPaperList(hDlg, ui);
        // In paper-check mode Cancel is disabled, so the user must confirm a paper. The flag is
        // cleared, so this applies to this opening only.
        if (ui->dwPaperCheckMode) {
            NVDlgEnable(hDlg, IDCANCEL, FALSE);
            ui->dwPaperCheckMode = 0;
        }
        NVDlgSetCenter(hDlg);
        vHelpInit();
        NVToolTipCreate(hDlg, kZoomSlot);
        return TRUE;
    }
    UiData* ui = NVDlgUi(hDlg);
    if (!ui)
        return FALSE;
    if (msg == WM_COMMAND) {
        const int id = LOWORD(wParam);
        if (id == IDOK || id == IDCANCEL) {
            // A Cancel that the disabled button could not give (Escape, the
            // close box) is refused like the button itself.
            if (id == IDCANCEL && !IsWindowEnabled(GetDlgItem(hDlg, IDCANCEL)))
                return TRUE;
            // ZoomAccepted is 1 for OK and 0 for Cancel; both close the dialog.
            NVPriv(ui->pDevmode)->ZoomAccepted = id == IDOK ? 1 : 0;
            NVDlgFinish(hDlg, kZoomSlot, 1);
            return TRUE;
        }
        if (id == 15602 && HIWORD(wParam) == CBN_SELCHANGE) {
            OnZoomOutPaperChange(hDlg, ui);
            return TRUE;
        }
        return FALSE;
    }
    // Other messages, such as help requests, go to the shared handler with this dialog's help map.
    if (NVDlgCommonMessage(hDlg, msg, wParam, lParam, ZoomDlgHelpIDs, &result))
        return result;
    return FALSE;
}

INT_PTR fnShowSubstDialog(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = 0;
    if (msg == WM_INITDIALOG) {
        auto* ui = (UiData*)lParam;
        NVDlgKeepUi(hDlg, ui);
        // The printer-font combo is filled but hidden; MakeSubstitutionList receives its id along
        // with the list's. OK and Cancel both only close this read-only view.
        MakePrinterFontCombo(hDlg, ui, 16302);
        NVDlgShow(hDlg, 16302, FALSE);
        MakeSubstitutionList(hDlg, ui, ui->wSubstCount, ui->pSubstTable, 16301, 16302);
        SendDlgItemMessageW(hDlg, 16301, LB_SETCURSEL, 0, 0);
        NVDlgSetCenter(hDlg);
        vHelpInit();
        NVToolTipCreate(hDlg, kSubstSlot);
        return TRUE;
    }
    if (!NVDlgUi(hDlg))
        return FALSE;
    if (msg == WM_COMMAND) {
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            NVDlgFinish(hDlg, kSubstSlot, 1);
            return TRUE;
        }
        return FALSE;
    }
    if (NVDlgCommonMessage(hDlg, msg, wParam, lParam, SubstDlgHelpIDs, &result))
        return result;
    return FALSE;
}
