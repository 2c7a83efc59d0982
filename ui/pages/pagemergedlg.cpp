// The page layout dialog: pages per sheet, their order, booklet binding and
// the frame.
#include "dialogs.h"
#include "dlgcommon.h"

namespace {

// Slot shared by NVToolTipCreate and NVDlgFinish.
const WORD kSlot = 10;

// Working copy of four devmode fields, written back only on OK, so Cancel discards them. In
// wPagesToBeMerged, 3 selects radio 15102, 2 checks the binding box, and 1 is the remaining state.
struct MergeState {
    UiData* ui;
    WORD wPagesToBeMerged;   // NupKind
    WORD wPageSequence;      // NupOrder
    WORD wBookOpenDir;       // NupBinding
    WORD wLocalStatus;       // LayoutFlags
};

// Built once on the first call: 25 pairs 15100+k and 3101+k for k from 0 to 24, then six fixed
// pairs and a closing 0, filling 63 of the 65 entries.
const DWORD* HelpIds() {
    static DWORD ids[2 * 32 + 1];
    static const bool made = [] {
        int n = 0;
        for (DWORD k = 0; k <= 24; ++k) {
            ids[n++] = 15100 + k;
            ids[n++] = 3101 + k;
        }
        for (DWORD pair : {10000u, 1001u, 10001u, 1002u, 10002u, 1003u, 1u, 1007u, 2u, 1008u, 10005u, 1006u})
            ids[n++] = pair;
        ids[n] = 0;
        return true;
    }();
    (void)made;
    return ids;
}

bool Portrait(const UiData* ui) { return ui->pDevmode->dmOrientation == DMORIENT_PORTRAIT; }
bool BookletOffered(const UiData* ui) {
    return (ui->pModel->wModelFlags1 & 0x0020) || (ui->pModel->wModelFlags4 & 0x0001);
}
// Reads LayoutFlags bit 0x0004 from the devmode, not from wLocalStatus.
bool DuplexOn(const UiData* ui) { return (NVPriv(ui->pDevmode)->LayoutFlags & 0x0004) != 0; }

void DisplayPagesGroup(HWND hDlg, const MergeState* st) {
    CheckRadioButton(hDlg, 15101, 15102, st->wPagesToBeMerged == 3 ? 15102 : 15101);
    // Radio 15102 is greyed while binding is on (kind 2).
    NVDlgEnable(hDlg, 15102, st->wPagesToBeMerged != 2);
}

// Kind 3 uses radios 15107 to 15110 for sequence 0 to 3 (15107 + seq); any other kind uses 15104
// to 15106 for sequence 4 to 6 (15100 + seq, so 4 checks 15104). Portrait leaves 15104 and 15105
// usable, landscape only 15106.
void DisplaySequenceGroup(HWND hDlg, const MergeState* st) {
    const bool four = st->wPagesToBeMerged == 3;
    for (int id : {15107, 15108, 15109, 15110, 15115, 15116, 15117, 15118})
        NVDlgShow(hDlg, id, four);
    for (int id : {15104, 15105, 15106, 15112, 15113, 15114})
        NVDlgShow(hDlg, id, !four);
    if (four) {
        CheckRadioButton(hDlg, 15107, 15110, 15107 + st->wPageSequence);
    } else {
        CheckRadioButton(hDlg, 15104, 15106, 15100 + st->wPageSequence);
        const bool portrait = Portrait(st->ui);
        NVDlgEnable(hDlg, 15104, portrait);
        NVDlgEnable(hDlg, 15105, portrait);
        NVDlgEnable(hDlg, 15106, !portrait);
    }
}

// Portrait shows 15121/15122 for values 0 and 1, landscape 15123/15124 for 2 and 3, hiding the
// other pair; any value but 0 (portrait) or 2 (landscape) checks the second button. The group is
// usable only with binding on and duplex set.
void DisplayOpenDirGroup(HWND hDlg, const MergeState* st) {
    const bool on = st->wPagesToBeMerged == 2 && DuplexOn(st->ui);
    if (Portrait(st->ui)) {
        NVDlgDispWindow(hDlg, 15123, FALSE);
        NVDlgDispWindow(hDlg, 15124, FALSE);
        NVDlgShow(hDlg, 15121, TRUE);
        NVDlgShow(hDlg, 15122, TRUE);
        CheckRadioButton(hDlg, 15121, 15122, st->wBookOpenDir == 0 ? 15121 : 15122);
        for (int id : {15120, 15121, 15122})
            NVDlgEnable(hDlg, id, on);
    } else {
        NVDlgDispWindow(hDlg, 15121, FALSE);
        NVDlgDispWindow(hDlg, 15122, FALSE);
        NVDlgShow(hDlg, 15123, TRUE);
        NVDlgShow(hDlg, 15124, TRUE);
        CheckRadioButton(hDlg, 15123, 15124, st->wBookOpenDir == 2 ? 15123 : 15124);
        for (int id : {15120, 15123, 15124})
            NVDlgEnable(hDlg, id, on);
    }
}

void DisplayBindingBox(HWND hDlg, const MergeState* st) {
    CheckDlgButton(hDlg, 15119, st->wPagesToBeMerged == 2 ? BST_CHECKED : BST_UNCHECKED);
    // Usable only with duplex set and a kind other than 3.
    NVDlgEnable(hDlg, 15119, st->wPagesToBeMerged != 3 && DuplexOn(st->ui));
}

// Compares only whether the kind is 3, so clicking 15101 with binding (2) on returns early and
// keeps binding. A real change resets the sequence to the first value of the new set (0, or 4
// portrait / 6 landscape) and the direction to 0 portrait or 2 landscape.
void OnPagesRadio(HWND hDlg, MergeState* st, int id) {
    const WORD kind = id == 15102 ? 3 : 1;
    if ((st->wPagesToBeMerged == 3) == (kind == 3))
        return;   // the radio already chosen
    const bool portrait = Portrait(st->ui);
    st->wPagesToBeMerged = kind;
    st->wPageSequence = kind == 3 ? 0 : portrait ? 4 : 6;
    st->wBookOpenDir = portrait ? 0 : 2;
    DisplaySequenceGroup(hDlg, st);
    if (BookletOffered(st->ui)) {
        DisplayBindingBox(hDlg, st);
        DisplayOpenDirGroup(hDlg, st);
    }
}

void OnBindingMethod(HWND hDlg, MergeState* st) {
    UiData* ui = st->ui;
    NVPrivate* p = NVPriv(ui->pDevmode);
    // Puts the box back to match the unchanged wPagesToBeMerged when a question is answered No.
    auto refuse = [&] { CheckDlgButton(hDlg, 15119, st->wPagesToBeMerged == 2 ? BST_CHECKED : BST_UNCHECKED); };
    // Asked only when binding is being turned on while bit 0x0040 is set; Yes clears the bit in
    // the working copy.
    if ((st->wLocalStatus & 0x0040) && st->wPagesToBeMerged != 2) {
        if (NVDlgMessage(hDlg, ui, 9000, 9051, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
            refuse();
            return;
        }
        st->wLocalStatus &= ~0x0040;
    }
    if (p->BindingMarginX >= 1 || p->BindingMarginY >= 1 || p->DuplexBook == 1) {
        if (NVDlgMessage(hDlg, ui, 9000, 9043, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
            refuse();
            return;
        }
        // The margins and the start side go into the devmode at once: the
        // question was answered, and Cancel does not bring them back.
        p->BindingMarginX = 0;
        p->BindingMarginY = 0;
        p->DuplexBook = 0;
    }
    // Toggles between 2 and 1; OptionFlags bit 0x0080 is then written straight into the devmode,
    // so like the margins it survives Cancel.
    st->wPagesToBeMerged = st->wPagesToBeMerged == 2 ? 1 : 2;
    if (st->wPagesToBeMerged == 1)
        p->OptionFlags |= 0x0080;
    else
        p->OptionFlags &= ~0x0080;
    // Binding changes what the pages radio, the sequence set, the box and the direction group
    // allow, so all four are redrawn.
    DisplayPagesGroup(hDlg, st);
    DisplaySequenceGroup(hDlg, st);
    DisplayBindingBox(hDlg, st);
    DisplayOpenDirGroup(hDlg, st);
}

}  // namespace

INT_PTR fnPageMergeDialog(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = 0;
    if (msg == WM_INITDIALOG) {
        auto* ui = (UiData*)lParam;
        const NVPrivate* p = NVPriv(ui->pDevmode);
        // lParam carries the record; the state allocated here is handed back through
        // NVDlgDropState on both OK and Cancel.
        auto* st = new MergeState{ui, p->NupKind, p->NupOrder, p->NupBinding, p->LayoutFlags};
        NVDlgKeepState(hDlg, st);
        NVDlgKeepUi(hDlg, ui);
        DisplayPagesGroup(hDlg, st);
        DisplaySequenceGroup(hDlg, st);
        if (BookletOffered(ui)) {
            DisplayBindingBox(hDlg, st);
            DisplayOpenDirGroup(hDlg, st);
        } else {
            // Without booklet support controls 15119 to 15124 are destroyed, and the Display calls
            // for them are skipped here and in OnPagesRadio.
            for (int id = 15119; id <= 15124; ++id)
                NVDlgDestroy(hDlg, id);
        }
        // Check box 15111 follows bit 0x0020 of the working LayoutFlags and toggles that bit on
        // each click.
        CheckDlgButton(hDlg, 15111, (st->wLocalStatus & 0x0020) ? BST_CHECKED : BST_UNCHECKED);
        NVDlgSetCenter(hDlg);
        vHelpInit();
        NVToolTipCreate(hDlg, kSlot);
        return TRUE;
    }
    auto* st = NVDlgState<MergeState>(hDlg);
    // Messages before WM_INITDIALOG or after the state is dropped get FALSE.
    if (!st)
        return FALSE;
    switch (msg) {
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        switch (id) {
        case 15101:
        case 15102: OnPagesRadio(hDlg, st, id); return TRUE;
        // Each sequence radio stores the value its Display mapping expects: 15104 to 15106 give 4
        // to 6, 15107 to 15110 give 0 to 3.
        case 15104: st->wPageSequence = 4; return TRUE;
        case 15105: st->wPageSequence = 5; return TRUE;
        case 15106: st->wPageSequence = 6; return TRUE;
        case 15107: st->wPageSequence = 0; return TRUE;
        case 15108: st->wPageSequence = 1; return TRUE;
        case 15109: st->wPageSequence = 2; return TRUE;
        case 15110: st->wPageSequence = 3; return TRUE;
        case 15121: st->wBookOpenDir = 0; return TRUE;
        case 15122: st->wBookOpenDir = 1; return TRUE;
        case 15123: st->wBookOpenDir = 2; return TRUE;
        case 15124: st->wBookOpenDir = 3; return TRUE;
        case 15119: OnBindingMethod(hDlg, st); return TRUE;
        case 15111: st->wLocalStatus ^= 0x0020; return TRUE;
        case IDOK: {
            NVPrivate* p = NVPriv(st->ui->pDevmode);
            p->NupKind = st->wPagesToBeMerged;
            p->NupOrder = st->wPageSequence;
            p->NupBinding = st->wBookOpenDir;
            p->LayoutFlags = st->wLocalStatus;
            // OK writes the working copy back, then shares Cancel's cleanup; id tells NVDlgFinish
            // which button ended the dialog.
            [[fallthrough]];
        }
        case IDCANCEL:
            NVDlgDropState<MergeState>(hDlg);
            NVDlgFinish(hDlg, kSlot, id);
            return TRUE;
        case 10005: vShowHelp(hDlg, HELP_CONTEXT, 3100, st->ui->hPrinter); return TRUE;
        }
        return FALSE;
    }
    case WM_DRAWITEM:
        // Only items 15112 to 15118 are drawn here, by ShowDlgBitmap; other items return FALSE.
        if (wParam >= 15112 && wParam <= 15118)
            return ShowDlgBitmap(hDlg, wParam, (const DRAWITEMSTRUCT*)lParam);
        return FALSE;
    }
    // Remaining messages go to the shared handler with the help list, and its result is returned
    // when it handles them.
    if (NVDlgCommonMessage(hDlg, msg, wParam, lParam, HelpIds(), &result))
        return result;
    return FALSE;
}
