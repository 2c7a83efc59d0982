// The extended settings dialog: graphic mode, TrueType handling, print
// offsets, paper kind, density and the blank-page and paper-size switches.
#include <cstdlib>
#include <cstring>
#include <vector>
#include "dialogs.h"
#include "dlgcommon.h"

namespace {

// The same value identifies this dialog to NVToolTipCreate at init and to NVDlgFinish at close.
const WORD kSlot = 14;
// Control-ID, help-ID pairs for NVDlgCommonMessage, ending in a 0.
const DWORD ExtOptDlgHelpIDs[] = {15500, 3501, 15501, 3502, 15502, 3503, 15503, 3504, 15504, 3505, 15505, 3506,
                                  15506, 3507, 15507, 3508, 15508, 3509, 15509, 3511, 15510, 3512, 15511, 3513,
                                  15512, 3514, 15513, 3516, 15514, 3517, 15515, 3518, 15516, 3519, 15517, 3520,
                                  15518, 3521, 15519, 3522, 15520, 3523, 1,     1007, 2,     1008, 10005, 1006,
                                  10004, 1005, 0};

// Per-dialog state kept on the window with NVDlgKeepState: the caller's UiData and the working
// DEVMODE from NVDlgBeginDevmodeWork. Handlers edit copy, not ui->pDevmode. The tests show Cancel
// leaving the caller's devmode byte-identical and OK carrying the edits into it.
struct ExtState {
    UiData* ui;
    DEVMODEW* copy;
};

// Copy returns the working copy's private block. Raster tests bit 1 of its OptionFlags, the bit
// the graphic mode combo sets. Allowed is the model's mask that decides which optional controls
// exist.
NVPrivate* Copy(ExtState* st) { return NVPriv(st->copy); }
bool Raster(ExtState* st) { return (Copy(st)->OptionFlags & 0x0002) != 0; }
WORD Allowed(const ExtState* st) { return st->ui->pModel->wPrintOptions; }

// The three font-handling controls are enabled only outside raster mode. 15505 also needs FontSubs
// to be non-zero.
void EnableFontSubs(HWND hDlg, ExtState* st) {
    const bool raster = Raster(st);
    for (int id : {15502, 15503, 15504})
        NVDlgEnable(hDlg, id, !raster);
    NVDlgEnable(hDlg, 15505, !raster && Copy(st)->FontSubs != 0);
}

// Fills the combo with strings 1051 then 1050, so row 0 is non-raster and row 1 raster. The row is
// selected from the copy's raster bit. The combo is rebuilt after each change, so the row shown
// always follows the copy.
void _MakeBitimageCombo(HWND hDlg, ExtState* st) {
    SendDlgItemMessageW(hDlg, 15501, CB_RESETCONTENT, 0, 0);
    WCHAR text[160];
    for (UINT id : {1051u, 1050u}) {
        // text is cleared before each load, so a load that writes nothing adds an empty row
        // instead of stale or uninitialised text.
        text[0] = 0;
        NVDlgString(st->ui, id, text, 160);
        SendDlgItemMessageW(hDlg, 15501, CB_ADDSTRING, 0, (LPARAM)text);
    }
    SendDlgItemMessageW(hDlg, 15501, CB_SETCURSEL, Raster(st) ? 1 : 0, 0);
}

// FontSubs 0 checks 15503 and 2 checks 15504; any other value leaves both unchecked.
void SetFontSubsRadios(HWND hDlg, ExtState* st) {
    CheckDlgButton(hDlg, 15503, Copy(st)->FontSubs == 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hDlg, 15504, Copy(st)->FontSubs == 2 ? BST_CHECKED : BST_UNCHECKED);
}

void _InitializeFontSubsRadio(HWND hDlg, ExtState* st) {
    SetFontSubsRadios(hDlg, st);
    EnableFontSubs(hDlg, st);
}

// When the model allows bit, the box mirrors that bit of PrintFlags. Otherwise the control is
// destroyed, so it sends no toggles later.
void InitFlagBox(HWND hDlg, ExtState* st, int id, WORD bit) {
    if (Allowed(st) & bit)
        CheckDlgButton(hDlg, id, (Copy(st)->PrintFlags & bit) ? BST_CHECKED : BST_UNCHECKED);
    else
        NVDlgDestroy(hDlg, id);
}

// Without bit 3 in the model's print options, both the label and the combo are destroyed and the
// paper kind is never shown. The tests expect GetDlgItem to return null for both.
void _MakePaperKindCombo(HWND hDlg, ExtState* st) {
    if (!(Allowed(st) & 0x0008)) {
        NVDlgDestroy(hDlg, 15515);
        NVDlgDestroy(hDlg, 15516);
        return;
    }
    SendDlgItemMessageW(hDlg, 15516, CB_RESETCONTENT, 0, 0);
    const NVModelInfo* m = st->ui->pModel;
    const NVIdStringEntry* media = NVModelTable<NVIdStringEntry>(m, m->media);
    int sel = 0;
    for (WORD i = 0; i < m->media.count; ++i) {
        WCHAR text[161] = {};
        NVDlgString(st->ui, media[i].wStringID, text, 161);
        // Each row stores its media ID as item data, which _OnPaperKindComboChange reads back.
        NVDlgAddRow(hDlg, 15516, text, media[i].wID);
        // For example, media IDs {0, 5, 7} with MediaType 7 select row 2, and MediaType 9 matches
        // nothing and leaves row 0.
        if (media[i].wID == Copy(st)->MediaType && sel == 0)
            sel = i;
    }
    SendDlgItemMessageW(hDlg, 15516, CB_SETCURSEL, sel, 0);
}

void _MakePrintDensityCombo(HWND hDlg, ExtState* st) {
    if (!(Allowed(st) & 0x0020)) {
        NVDlgDestroy(hDlg, 15517);
        NVDlgDestroy(hDlg, 15518);
        return;
    }
    SendDlgItemMessageW(hDlg, 15518, CB_RESETCONTENT, 0, 0);
    // Rows are the strings 1 to 5, so the row is PrintDensity - 1: density 3 selects row 2, and
    // the change handler maps a row back by adding 1.
    for (int d = 1; d <= 5; ++d) {
        WCHAR text[8];
        wsprintfW(text, u"%d", d);
        SendDlgItemMessageW(hDlg, 15518, CB_ADDSTRING, 0, (LPARAM)text);
    }
    SendDlgItemMessageW(hDlg, 15518, CB_SETCURSEL, Copy(st)->PrintDensity - 1, 0);
}

// Ties one trackbar and its text control to the model's offset range and step. Values are in the
// model's units, and positions count steps from the minimum.
struct Axis {
    int track, text;
    SHORT min, max;
    WORD step;
};
// TopAxis pairs trackbar 15510 with text 15508, and LeftAxis pairs 15514 with 15512.
Axis TopAxis(const NVModelInfo* m) { return {15510, 15508, m->sOffsetTopMin, m->sOffsetTopMax, m->wOffsetStepX}; }
Axis LeftAxis(const NVModelInfo* m) {
    return {15514, 15512, m->sOffsetLeftMin, m->sOffsetLeftMax, m->wOffsetStepY};
}

void ShowOffset(HWND hDlg, const Axis& a, int value) {
    WCHAR text[32];
    _MakeOffsetString(a.min, a.max, a.step, value, text);
    SetDlgItemTextW(hDlg, a.text, text);
}

void SetupAxis(HWND hDlg, const Axis& a, int value) {
    // range is the number of steps. For -990..990 with step 5 it is 396, with a tick every 39
    // steps. A zero step gives a range of 0 instead of a division by zero.
    const int range = a.step ? (a.max - a.min) / a.step : 0;
    SendDlgItemMessageW(hDlg, a.track, TBM_SETRANGE, TRUE, MAKELONG(0, range));
    SendDlgItemMessageW(hDlg, a.track, TBM_SETTICFREQ, range / 10, 0);
    // Page and line size of 1 make each key press move exactly one step.
    SendDlgItemMessageW(hDlg, a.track, TBM_SETPAGESIZE, 0, 1);
    SendDlgItemMessageW(hDlg, a.track, TBM_SETLINESIZE, 0, 1);
    SendDlgItemMessageW(hDlg, a.track, TBM_SETPOS, TRUE, _GetTrackRealPosition(a.min, a.step, value));
    ShowOffset(hDlg, a, value);
}

// Loads both trackbars from the copy's offsets. The Default button also calls it after zeroing
// them.
void _SetupPrintOffsetTrackbar(HWND hDlg, ExtState* st) {
    SetupAxis(hDlg, TopAxis(st->ui->pModel), Copy(st)->OffsetTop);
    SetupAxis(hDlg, LeftAxis(st->ui->pModel), Copy(st)->OffsetLeft);
}

// A scroll message from either trackbar recomputes both offsets from the current positions and
// writes them to the copy, so after each scroll the copy holds values on the step grid. For
// example, position 195 on -990..990 step 5 gives 5*195-990 = -15.
void _OnPrintOffsetTrackbarScroll(HWND hDlg, ExtState* st) {
    const Axis top = TopAxis(st->ui->pModel), left = LeftAxis(st->ui->pModel);
    const int tp = (int)SendDlgItemMessageW(hDlg, top.track, TBM_GETPOS, 0, 0);
    const int lp = (int)SendDlgItemMessageW(hDlg, left.track, TBM_GETPOS, 0, 0);
    Copy(st)->OffsetTop = SHORT(_GetTrackRealOffset(top.min, top.step, tp));
    Copy(st)->OffsetLeft = SHORT(_GetTrackRealOffset(left.min, left.step, lp));
    ShowOffset(hDlg, top, Copy(st)->OffsetTop);
    ShowOffset(hDlg, left, Copy(st)->OffsetLeft);
}

void _OnBitimageComboChange(HWND hDlg, ExtState* st) {
    UiData* ui = st->ui;
    NVPrivate* p = Copy(st);
    // The first three change-flag bits are raised whatever row is chosen.
    ui->wDocChangeFlags |= 0x1 | 0x2 | 0x4;
    // Row 1 sets the raster bit. If the stamp bit or the overlay is on, it warns and turns each
    // off in the copy; turning off the overlay also clears layout bit 1. Row 0 only clears the
    // raster bit.
    if (NVDlgCurRow(hDlg, 15501) == 1) {
        p->OptionFlags |= 0x0002;
        if (p->StampFlags & 0x0100) {
            NVDlgMessage(hDlg, ui, 9000, 9010, MB_OK | MB_ICONEXCLAMATION);
            p->StampFlags &= ~0x0100;
        }
        if (p->OverlayOn) {
            NVDlgMessage(hDlg, ui, 9000, 9044, MB_OK | MB_ICONEXCLAMATION);
            p->OverlayOn = 0;
            p->LayoutFlags &= ~0x0002;
        }
    } else {
        p->OptionFlags &= ~0x0002;
    }
    WORD bits = 0;
    // IsPoorDevmode judges the whole copy after the change. If it reports a problem and the
    // resolution is not 300 DPI, the copy's print quality and resolution code both move to the
    // model's 300 DPI quality.
    if (IsPoorDevmode(ui, st->copy, &bits)) {
        NVDlgMessage(hDlg, ui, 9500, 9503, MB_OK | MB_ICONEXCLAMATION);
        if (NVGetResDPI(ui->pModel, st->copy->dmPrintQuality) != 300) {
            const SHORT q = NVGetResQuality(ui->pModel, 300);
            st->copy->dmPrintQuality = q;
            p->ResolutionCode = q;
        }
    }
    // The combo is rebuilt from the copy rather than left as picked, and the font controls follow
    // the new mode.
    _MakeBitimageCombo(hDlg, st);
    EnableFontSubs(hDlg, st);
}

void _OnFontSubsRadioCheckClick(HWND hDlg, ExtState* st, int id) {
    // 15503 sets FontSubs to 0 and 15504 sets it to 2. Only 2 enables 15505, and the radios are
    // rechecked from the copy.
    Copy(st)->FontSubs = id == 15503 ? 0 : 2;
    NVDlgEnable(hDlg, 15505, Copy(st)->FontSubs == 2);
    SetFontSubsRadios(hDlg, st);
}

void _OnPaperKindComboChange(HWND hDlg, ExtState* st) {
    UiData* ui = st->ui;
    NVPrivate* p = Copy(st);
    const int row = NVDlgCurRow(hDlg, 15516);
    if (row < 0)
        return;
    // These four fields are the ones this handler may change; each refusal below restores from
    // them.
    const WORD media = p->MediaType, tray = p->OutputTray, type = p->PaperType, layout = p->LayoutFlags;
    p->MediaType = WORD(NVDlgRowData(hDlg, 15516, row));
    // When NVWarningCheck with 3 returns a positive value and the output tray is neither 1 nor 2,
    // Yes moves the tray to 1. No restores MediaType and rebuilds the combo so the old row is
    // selected again.
    if (NVWarningCheck(ui, st->copy, 3) > 0 && p->OutputTray != 1 && p->OutputTray != 2) {
        if (NVDlgMessage(hDlg, ui, 9000, 9027, MB_YESNO | MB_ICONEXCLAMATION) == IDYES) {
            p->OutputTray = 1;
            ui->wDocChangeFlags |= 0x1;
        } else {
            p->MediaType = media;
            _MakePaperKindCombo(hDlg, st);
            return;
        }
    }
    const WORD caps2 = ui->pModel->wModelFlags2;
    // Only on models with both bits 3 and 7 of wModelFlags2: media 4 forces paper type 8 and media
    // 6 paper type 3. Other media keep the paper type, though change bit 0 is still set.
    if ((caps2 & 0x0080) && (caps2 & 0x0008)) {
        if (p->MediaType == 4)
            p->PaperType = 8;
        else if (p->MediaType == 6)
            p->PaperType = 3;
        ui->wDocChangeFlags |= 0x1;
    }
    WORD bits = 0;
    // If IsPoorDevmode flags the result and the person declines, all four saved fields are
    // restored. On Yes, layout bit 2 is cleared and duplex becomes simplex. NupKind 2 also drops
    // to 1, with OptionFlags bit 7 set.
    if (IsPoorDevmode(ui, st->copy, &bits)) {
        if (NVDlgMessage(hDlg, ui, 9500, 9504, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
            p->MediaType = media;
            p->OutputTray = tray;
            p->PaperType = type;
            p->LayoutFlags = layout;
            _MakePaperKindCombo(hDlg, st);
            return;
        }
        p->LayoutFlags &= ~0x0004;
        st->copy->dmDuplex = DMDUP_SIMPLEX;
        if (p->NupKind == 2) {
            p->NupKind = 1;
            p->OptionFlags |= 0x0080;
        }
        ui->wDocChangeFlags |= 0x2;
    }
}

void _OnExOptDlgDefaultBtnPushed(HWND hDlg, ExtState* st) {
    UiData* ui = st->ui;
    // A default devmode is built in a temporary NVUiDevmodeSize-byte buffer, and if that fails
    // nothing changes. Only PrintFlags is taken from it. The other settings get fixed values here:
    // graphic row 0, FontSubs 2, media 0 in row 0, density 3 in row 2, and zero offsets.
    std::vector<BYTE> def(NVUiDevmodeSize());
    if (!NVDlgDefaultDevmode(ui, (DEVMODEW*)def.data()))
        return;
    NVPrivate* p = Copy(st);
    // The change flag is raised only if the raster bit was on before it is cleared.
    if (p->OptionFlags & 0x0002)
        ui->wDocChangeFlags |= 0x1;
    p->OptionFlags &= ~0x0002;
    SendDlgItemMessageW(hDlg, 15501, CB_SETCURSEL, 0, 0);
    p->FontSubs = 2;
    // Enabling all four font controls gives what EnableFontSubs would for non-raster mode with
    // FontSubs 2.
    for (int id : {15502, 15503, 15504, 15505})
        NVDlgEnable(hDlg, id, TRUE);
    SetFontSubsRadios(hDlg, st);
    p->PrintFlags = NVPriv((DEVMODEW*)def.data())->PrintFlags;
    CheckDlgButton(hDlg, 15519, (p->PrintFlags & 0x0040) ? BST_CHECKED : BST_UNCHECKED);
    p->MediaType = 0;
    SendDlgItemMessageW(hDlg, 15516, CB_SETCURSEL, 0, 0);
    p->PrintDensity = 3;
    SendDlgItemMessageW(hDlg, 15518, CB_SETCURSEL, 2, 0);
    p->OffsetTop = 0;
    p->OffsetLeft = 0;
    _SetupPrintOffsetTrackbar(hDlg, st);
    // If the 15520 box exists, its bit is cleared even when the default PrintFlags had it set,
    // whereas 15519 follows the default.
    if (Allowed(st) & 0x0001) {
        p->PrintFlags &= ~0x0001;
        CheckDlgButton(hDlg, 15520, BST_UNCHECKED);
    }
}

// Ends the devmode work with the result while st is still kept, so the copy is handed over with
// IDOK or IDCANCEL. After that the state is dropped and the dialog finishes through kSlot.
void Close(HWND hDlg, ExtState* st, INT_PTR result) {
    NVDlgEndDevmodeWork(st->ui, st->copy, result);
    NVDlgDropState<ExtState>(hDlg);
    NVDlgFinish(hDlg, kSlot, result);
}

}  // namespace

// Gives the position in steps from the minimum. Adding abs(minimum) equals subtracting it when the
// minimum is not positive. For example, min -990, step 5, value -15 gives (990-15)/5 = 195. A zero
// step gives 0.
int _GetTrackRealPosition(int minimum, int step, int value) { return step ? (std::abs(minimum) + value) / step : 0; }

// The inverse of the position: 5*396-990 = 990.
int _GetTrackRealOffset(int minimum, int step, int position) { return step * position + minimum; }

// When min, max and step are all multiples of 10, the value is shown divided by 10 as a whole
// number, so -50 shows "-5". Otherwise one decimal is shown, with the sign written separately so
// that -5 still shows "-0.5".
void _MakeOffsetString(int minimum, int maximum, int step, int value, LPWSTR text) {
    if (minimum % 10 == 0 && maximum % 10 == 0 && step % 10 == 0)
        wsprintfW(text, u"%d", value / 10);
    else
        wsprintfW(text, u"%s%d.%d", value < 0 ? u"-" : u"", std::abs(value) / 10, std::abs(value) % 10);
}

// On WM_INITDIALOG, lParam is the caller's UiData; if no working copy can be made, the dialog ends
// at once with 0. Otherwise the state is kept and each control is filled from the copy. Later
// messages find the state through NVDlgState and get FALSE while none is kept.
INT_PTR fnExtOptionDialog(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = 0;
    if (msg == WM_INITDIALOG) {
        auto* ui = (UiData*)lParam;
        DEVMODEW* copy = NVDlgBeginDevmodeWork(ui);
        if (!copy) {
            EndDialog(hDlg, 0);
            return TRUE;
        }
        auto* st = new ExtState{ui, copy};
        NVDlgKeepState(hDlg, st);
        NVDlgKeepUi(hDlg, ui);
        InitCommonControls();
        _MakeBitimageCombo(hDlg, st);
        _InitializeFontSubsRadio(hDlg, st);
        InitFlagBox(hDlg, st, 15520, 0x0001);   // _InitializeSizeFreeCheck
        InitFlagBox(hDlg, st, 15519, 0x0040);   // _InitializeSkipPageCheck
        _MakePaperKindCombo(hDlg, st);
        _MakePrintDensityCombo(hDlg, st);
        _SetupPrintOffsetTrackbar(hDlg, st);
        NVDlgSetCenter(hDlg);
        vHelpInit();
        NVToolTipCreate(hDlg, kSlot);
        return TRUE;
    }
    auto* st = NVDlgState<ExtState>(hDlg);
    if (!st)
        return FALSE;
    switch (msg) {
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        // Each known control returns TRUE even for notifications it ignores; unknown IDs return
        // FALSE.
        switch (id) {
        case 15501:
            if (code == CBN_SELCHANGE)
                _OnBitimageComboChange(hDlg, st);
            return TRUE;
        case 15503:
        case 15504:
            if (code == BN_CLICKED)
                _OnFontSubsRadioCheckClick(hDlg, st, id);
            return TRUE;
        case 15505: {
            // The substitution view gets the UiData, not the working copy, and the nesting test
            // finds the devmode unchanged across it.
            const WORD tmpl = NV_DLG_SHOWSUBST;
            NVDialogBoxParam(NVUiModule(), tmpl, hDlg, fnShowSubstDialog, (LPARAM)st->ui);
            return TRUE;
        }
        case 15516:
            if (code == CBN_SELCHANGE)
                _OnPaperKindComboChange(hDlg, st);
            return TRUE;
        case 15518:
            // Rows 0 to 4 map to densities 1 to 5. A CBN_SELCHANGE with no selection is ignored.
            if (code == CBN_SELCHANGE && NVDlgCurRow(hDlg, 15518) >= 0)
                Copy(st)->PrintDensity = WORD(NVDlgCurRow(hDlg, 15518) + 1);
            return TRUE;
        // These two boxes flip their PrintFlags bit on any WM_COMMAND from the control, not only
        // BN_CLICKED.
        case 15519:
            Copy(st)->PrintFlags ^= 0x0040;
            return TRUE;
        case 15520:
            Copy(st)->PrintFlags ^= 0x0001;
            return TRUE;
        case 10004:
            _OnExOptDlgDefaultBtnPushed(hDlg, st);
            return TRUE;
        // The button ID becomes the dialog result, so the caller gets IDOK or IDCANCEL.
        case IDOK:
        case IDCANCEL:
            Close(hDlg, st, id);
            return TRUE;
        case 10005:
            vShowHelp(hDlg, HELP_CONTEXT, 3500, st->ui->hPrinter);
            return TRUE;
        }
        return FALSE;
    }
    case WM_HSCROLL:
    // The handler reads both trackbars, so which one scrolled is not checked.
    case WM_VSCROLL:
        _OnPrintOffsetTrackbarScroll(hDlg, st);
        return TRUE;
    }
    // Remaining messages, help among them, go to NVDlgCommonMessage. It sets result when it
    // handles the message.
    if (NVDlgCommonMessage(hDlg, msg, wParam, lParam, ExtOptDlgHelpIDs, &result))
        return result;
    return FALSE;
}
