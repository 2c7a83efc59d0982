// The duplex dialog: binding margins of both sides and the start side.
#include "dialogs.h"
#include "dlgcommon.h"

namespace {

// The tool-tip slot of this dialog. InitDialog creates the tips in it, and Close hands the same
// slot to NVDlgFinish, which removes them.
const WORD kSlot = 12;
// Pairs of control id and help id, ended by 0. They cover the controls of template 1203 plus OK
// (1), Cancel (2), Default and Help.
const DWORD DuplexDlgIDs[] = {15300, 3301, 15301, 3302, 15302, 3303, 15303, 3305, 15304, 3306, 15305, 3307,
                              15306, 3308, 15307, 3309, 15308, 3311, 15309, 3312, 15310, 3313, 15311, 3314,
                              15312, 3315, 15313, 3316, 1,     1007, 2,     1008, 10004, 1005, 10005, 1006, 0};

// The dialog's own state, kept with the window: sheets of several printers
// may show this dialog at once.
struct DuplexState {
    UiData* ui;
    // 0 means the front and 1 the back. The value reaches DuplexBook only on OK, so Cancel leaves
    // the devmode as it was.
    DWORD startSide;
};

// Null before WM_INITDIALOG and after Close deletes the state.
DuplexState* State(HWND hDlg) { return NVDlgState<DuplexState>(hDlg); }

void SetPicture(HWND hDlg, int id, WORD icon) {
    HICON h = LoadIconW(NVUiModule(), MAKEINTRESOURCEW(icon));
    SendDlgItemMessageW(hDlg, id, STM_SETICON, (WPARAM)h, 0);
}

// The margins are stored at ten times the value shown in mm. A stored 150 shows as 15, and OK
// writes 15 back as 150, so a stored 155 would come back as 150.
void InitDialog(HWND hDlg, UiData* ui) {
    NVPrivate* p = NVDlgPriv(ui);
    auto* st = new DuplexState{ui, p->DuplexBook ? 1u : 0u};
    NVDlgKeepState(hDlg, st);
    NVDlgKeepUi(hDlg, ui);
    const int front = p->BindingMarginX / 10, back = p->BindingMarginY / 10;
    // Each edit takes three digits at most, 0 to 999.
    SendDlgItemMessageW(hDlg, 15303, EM_LIMITTEXT, 3, 0);
    SendDlgItemMessageW(hDlg, 15308, EM_LIMITTEXT, 3, 0);
    SendDlgItemMessageW(hDlg, 15304, UDM_SETBUDDY, (WPARAM)GetDlgItem(hDlg, 15303), 0);
    SendDlgItemMessageW(hDlg, 15309, UDM_SETBUDDY, (WPARAM)GetDlgItem(hDlg, 15308), 0);
    const NVModelInfo* m = ui->pModel;
    // UDM_SETRANGE takes the maximum in the low word and the minimum in the high word, both scaled
    // like the margins.
    SendDlgItemMessageW(hDlg, 15304, UDM_SETRANGE, 0, MAKELONG(m->sBindXMax / 10, m->sBindXMin / 10));
    SendDlgItemMessageW(hDlg, 15304, UDM_SETPOS, 0, MAKELONG(front, 0));
    SendDlgItemMessageW(hDlg, 15309, UDM_SETRANGE, 0, MAKELONG(m->sBindYMax / 10, m->sBindYMin / 10));
    SendDlgItemMessageW(hDlg, 15309, UDM_SETPOS, 0, MAKELONG(back, 0));
    // A binding edge outside 0-2 would name another picture set's icon.
    const WORD edge = p->DuplexBinding <= 2 ? p->DuplexBinding : 0;
    const bool portrait = ui->pDevmode->dmOrientation == DMORIENT_PORTRAIT;
    SetPicture(hDlg, 15301, WORD((portrait ? 31001 : 31004) + edge));
    SetPicture(hDlg, 15306, WORD((portrait ? 31007 : 31010) + edge));
    CheckRadioButton(hDlg, 15312, 15313, st->startSide == 1 ? 15313 : 15312);
    NVDlgSetCenter(hDlg);
    vHelpInit();
    NVToolTipCreate(hDlg, kSlot);
}

// The state is dropped first, so any later message finds none; then the dialog ends with its
// result.
void Close(HWND hDlg, INT_PTR result) {
    NVDlgDropState<DuplexState>(hDlg);
    NVDlgFinish(hDlg, kSlot, result);
}

}  // namespace

INT_PTR fnDuplexDialog(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = 0;
    if (msg == WM_INITDIALOG) {
        InitDialog(hDlg, (UiData*)lParam);
        return TRUE;
    }
    DuplexState* st = State(hDlg);
    if (!st)
        return FALSE;
    if (msg == WM_COMMAND) {
        switch (LOWORD(wParam)) {
        case 15312:
            st->startSide = 0;
            return TRUE;
        case 15313:
            st->startSide = 1;
            return TRUE;
        // Resets only the controls, to 0 mm and the front side; the devmode changes only if OK
        // follows.
        case 10004:
            st->startSide = 0;
            SendDlgItemMessageW(hDlg, 15304, UDM_SETPOS, 0, 0);
            SendDlgItemMessageW(hDlg, 15309, UDM_SETPOS, 0, 0);
            CheckRadioButton(hDlg, 15312, 15313, 15312);
            SetFocus(GetDlgItem(hDlg, 15303));
            return TRUE;
        case IDOK: {
            NVPrivate* p = NVDlgPriv(st->ui);
            // The low word of UDM_GETPOS is the position, read as a signed value.
            const int front = (SHORT)LOWORD(SendDlgItemMessageW(hDlg, 15304, UDM_GETPOS, 0, 0));
            const int back = (SHORT)LOWORD(SendDlgItemMessageW(hDlg, 15309, UDM_GETPOS, 0, 0));
            p->BindingMarginX = SHORT(front * 10);
            p->BindingMarginY = SHORT(back * 10);
            p->DuplexBook = st->startSide;
            Close(hDlg, IDOK);
            return TRUE;
        }
        case IDCANCEL:
            Close(hDlg, IDCANCEL);
            return TRUE;
        case 10005:
            vShowHelp(hDlg, HELP_CONTEXT, 3300, st->ui->hPrinter);
            return TRUE;
        }
        return FALSE;
    }
    // Handles tool-tip text, context help from DuplexDlgIDs and control colours; any other message
    // returns FALSE.
    if (NVDlgCommonMessage(hDlg, msg, wParam, lParam, DuplexDlgIDs, &result))
        return result;
    return FALSE;
}
