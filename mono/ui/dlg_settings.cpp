// The extended settings dialog (graphic mode, TrueType handling, offsets,
// paper kind, density, skip blank pages, ignore the paper size), the font
// substitution table view it opens, and the more settings dialog
// (resolution, graphics mode and trackbars, Zentrim, toner save).
#include <new>
#include <string>
#include "dlg500.h"
#include "pages500.h"

namespace {

// ---- extended settings ----------------------------------------------------------------------------
const WORD kExtSlot = 14;
// Control ids sit in the even places, each followed by its help number, and a zero pair closes the
// table; NVDlgDefault500 gets it for every message the extended dialog does not handle itself.
const DWORD kExtHelp[] = {15500, 3501, 15501, 3502, 15502, 3503, 15503, 3504, 15504, 3505, 15505, 3506,
                          15506, 3507, 15507, 3508, 15508, 3509, 15509, 3511, 15510, 3512, 15511, 3513,
                          15512, 3514, 15513, 3516, 15514, 3517, 15515, 3518, 15516, 3519, 15517, 3520,
                          15518, 3521, 15519, 3522, 15520, 3523, 1,     1007, 2,     1008, 10005, 1006,
                          10004, 1005, 0,     0};

// The dialog's copy of the working devmode: its own, so a page's backup
// of the context's devmode is never disturbed while it runs.
struct ExtState {
    // Filled from the context's devmode at WM_INITDIALOG and written back to it only when the user
    // presses OK.
    Devmode500 dm;
};

// Valid only between WM_INITDIALOG, which stores the state, and OK or Cancel, which drops it;
// every extended dialog handler reads and writes this copy, never c->devmode.
Devmode500* Copy(HWND d) { return &NVDlgState500<ExtState>(d)->dm; }

struct OffsetRange {
    int topMin, topMax, leftMin, leftMax, topStep, leftStep;
};

// Reads six words from the model's offset range list. The two minima and the two maxima are cast
// to SHORT so negative offsets keep their sign, while the steps stay unsigned.
OffsetRange Offsets(const NVModelInfo500* m)
{
    OffsetRange r = {};
    r.topMin = SHORT(NVModelWord500(m, m->miOffsetRange, 0));
    r.topMax = SHORT(NVModelWord500(m, m->miOffsetRange, 1));
    r.leftMin = SHORT(NVModelWord500(m, m->miOffsetRange, 2));
    r.leftMax = SHORT(NVModelWord500(m, m->miOffsetRange, 3));
    r.topStep = NVModelWord500(m, m->miOffsetRange, 4);
    r.leftStep = NVModelWord500(m, m->miOffsetRange, 5);
    // A step of 0 would divide by zero: one tenth of a millimetre then.
    r.topStep = r.topStep ? r.topStep : 1;
    r.leftStep = r.leftStep ? r.leftStep : 1;
    return r;
}

// Row 0 carries data 2 and row 1 carries data 0, matching the two pvGraphicsMode values. The
// selection is set by row, so mode 0 shows row 1 and any other mode shows row 0.
void MakeBitimageCombo(HWND d, NVUiContext500* c)
{
    SendDlgItemMessageW(d, 15501, CB_RESETCONTENT, 0, 0);
    WCHAR text[64];
    NVUiString500(c, 1051, text, 64);
    NVComboAdd500(d, 15501, text, 2);
    NVUiString500(c, 1050, text, 64);
    NVComboAdd500(d, 15501, text, 0);
    SendDlgItemMessageW(d, 15501, CB_SETCURSEL, Copy(d)->priv.pvGraphicsMode == 0 ? 1 : 0, 0);
}

// Bit 0 of pvFormFlags selects substitution: 15504 is checked when the bit is set and 15503 when
// it is clear. The three controls are usable only in graphics mode 2, and 15505, which opens the
// substitution view, also needs the bit.
void InitializeFontSubsRadio(HWND d)
{
    const NVPrivate500& p = Copy(d)->priv;
    const BOOL subst = (p.pvFormFlags & 1) != 0, standard = p.pvGraphicsMode == 2;
    NVDlgCheck500(d, 15503, !subst);
    NVDlgCheck500(d, 15504, subst);
    for (int id : {15502, 15503, 15504})
        NVDlgEnable500(d, id, standard);
    NVDlgEnable500(d, 15505, standard && subst);
}

// Acts on the row index, not the row data. Row 1 switches to mode 0 and clears the stamp layout
// bit and the job mode, each with its own warning if it was set. Row 0 sets mode 2.
void OnBitimageComboChange(HWND d, NVUiContext500* c)
{
    Devmode500* dm = Copy(d);
    NVPrivate500& p = dm->priv;
    // Set before the combo is read, so every selection change marks bits 0, 1 and 3 of the stale
    // flags.
    c->pageStaleFlags |= 0x000B;
    if (NVComboCur500(d, 15501) == 1) {
        p.pvGraphicsMode = 0;
        if (p.pvLayoutFlags & NV500_LAYOUT_STAMP) {
            NVDlgMessage500(d, c, 9000, 9010, MB_OK | MB_ICONEXCLAMATION);
            p.pvLayoutFlags &= WORD(~NV500_LAYOUT_STAMP);
        }
        if (p.pvJobMode != 0) {
            NVDlgMessage500(d, c, 9000, 9044, MB_OK | MB_ICONEXCLAMATION);
            p.pvJobMode = 0;
        }
    } else {
        p.pvGraphicsMode = 2;
    }
    DWORD flags = 0;
    // A conflict here only warns; the chosen mode is kept.
    if (NVCheckSettingConflicts(c, dm, &flags))
        NVDlgMessage500(d, c, 9500, 9503, MB_OK | MB_ICONEXCLAMATION);
    // Rebuilding the combo and the radios last makes them show the final mode, and enables or
    // disables the substitution controls to suit it.
    MakeBitimageCombo(d, c);
    InitializeFontSubsRadio(d);
}

// Without the offsets flag, every control from 15506 to 15514 is hidden. Otherwise each trackbar
// counts in steps: with topMin -50, topMax 50 and topStep 5, the range is -10..10, there is a tic
// every (100 / 5) / 10 = 2 positions, and an offset of 15 sits at position 3.
void SetupPrintOffsetTrackbar(HWND d, NVUiContext500* c)
{
    const NVModelInfo500* m = c->modelRecord;
    if (!(m->miFlags84 & NV500_F84_OFFSETS)) {
        for (int id = 15506; id <= 15514; ++id)
            NVDlgShow500(d, id, FALSE);
        return;
    }
    const OffsetRange r = Offsets(m);
    const NVPrivate500& p = Copy(d)->priv;
    // Each row ties a trackbar to the label that shows its value, and to the range and current
    // offset it is drawn from.
    struct Bar {
        int track, value, min, max, step, offset;
    } bars[2] = {{15510, 15508, r.topMin, r.topMax, r.topStep, p.pvTopOffset},
                 {15514, 15512, r.leftMin, r.leftMax, r.leftStep, p.pvLeftOffset}};
    for (const Bar& b : bars) {
        SendDlgItemMessageW(d, b.track, TBM_SETRANGE, FALSE, MAKELONG(short(b.min / b.step), short(b.max / b.step)));
        SendDlgItemMessageW(d, b.track, TBM_SETTICFREQ, (b.max - b.min) / b.step / 10, 0);
        SendDlgItemMessageW(d, b.track, TBM_SETPAGESIZE, 0, 1);
        SendDlgItemMessageW(d, b.track, TBM_SETLINESIZE, 0, 1);
        SendDlgItemMessageW(d, b.track, TBM_SETPOS, TRUE, GetTrackRealPosition(b.step, b.offset));
        WCHAR text[16];
        MakeOffsetString(b.min, b.max, b.step, b.offset, text);
        SetDlgItemTextW(d, b.value, text);
    }
}

// Turns the new position back into an offset as step times position, so stored offsets are always
// multiples of the step. Position -3 with step 5 stores -15, which is shown as "-1.5". Scrolls
// from any other control fall through both id checks.
void OnPrintOffsetTrackbarScroll(HWND d, NVUiContext500* c, HWND bar)
{
    if (!(c->modelRecord->miFlags84 & NV500_F84_OFFSETS))
        return;
    const OffsetRange r = Offsets(c->modelRecord);
    NVPrivate500& p = Copy(d)->priv;
    const int id = GetDlgCtrlID(bar);
    const int pos = (int)SendMessageW(bar, TBM_GETPOS, 0, 0);
    WCHAR text[16];
    if (id == 15510) {
        p.pvTopOffset = SHORT(GetTrackRealOffset(r.topStep, pos));
        MakeOffsetString(r.topMin, r.topMax, r.topStep, p.pvTopOffset, text);
        SetDlgItemTextW(d, 15508, text);
    } else if (id == 15514) {
        p.pvLeftOffset = SHORT(GetTrackRealOffset(r.leftStep, pos));
        MakeOffsetString(r.leftMin, r.leftMax, r.leftStep, p.pvLeftOffset, text);
        SetDlgItemTextW(d, 15512, text);
    }
}

// miPkList holds miPkCount pairs of words: the devmode value, then the string id of its name.
// Without the feature flag the label and the combo are destroyed instead of filled.
void MakePaperKindCombo(HWND d, NVUiContext500* c)
{
    const NVModelInfo500* m = c->modelRecord;
    if (!(m->miFlags84 & NV500_F84_PK)) {
        NVDlgDestroy500(d, 15515);
        NVDlgDestroy500(d, 15516);
        return;
    }
    SendDlgItemMessageW(d, 15516, CB_RESETCONTENT, 0, 0);
    for (WORD i = 0; i < m->miPkCount; ++i) {
        const WORD value = NVModelWord500(m, m->miPkList, 2u * i), name = NVModelWord500(m, m->miPkList, 2u * i + 1);
        WCHAR text[33];
        NVResString500(c, name, text, 33);
        NVComboAdd500(d, 15516, text, value);
    }
    // When the stored value is not in the list, the first row is shown.
    if (NVComboSelectData500(d, 15516, Copy(d)->priv.pvPkValue) < 0)
        SendDlgItemMessageW(d, 15516, CB_SETCURSEL, 0, 0);
}

// True only when the user picks Yes; any other answer counts as a refusal.
bool Ask(HWND d, NVUiContext500* c, UINT caption, UINT text)
{
    return NVDlgMessage500(d, c, caption, text, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

// The new kind is written before the checks so NVFeatureCheck and NVCheckSettingConflicts see it.
// The old kind, media type and output bin are kept so that a No can undo the change.
void OnPaperKindComboChange(HWND d, NVUiContext500* c)
{
    Devmode500* dm = Copy(d);
    NVPrivate500& p = dm->priv;
    const int row = NVComboCur500(d, 15516);
    if (row < 0)
        return;
    const WORD oldPk = p.pvPkValue, oldMedia = p.pvMediaType, oldBin = p.pvOutputBin;
    p.pvPkValue = WORD(NVComboData500(d, 15516, row));
    // When feature 3 holds for the new kind and the bin is neither 300 nor 301, the user must
    // accept bin 300. Otherwise the kind change is taken back and the combo reselects the old
    // value.
    if (NVFeatureCheck(c, dm, 3) && p.pvOutputBin != 300 && p.pvOutputBin != 301) {
        if (Ask(d, c, 9000, 9027)) {
            p.pvOutputBin = 300;
            c->pageStaleFlags |= 0x0001;
        } else {
            p.pvPkValue = oldPk;
            NVComboSelectData500(d, 15516, oldPk);
            return;
        }
    }
    DWORD flags = 0;
    // A remaining conflict offers to drop duplex. Yes clears the layout duplex bit, sets the
    // public field to simplex, and turns pvNupCode 2 into 1 with form flag bit 2 set. No restores
    // all three saved values, including a bin already set to 300, and rebuilds the combo.
    if (NVCheckSettingConflicts(c, dm, &flags)) {
        if (Ask(d, c, 9500, 9504)) {
            p.pvLayoutFlags &= WORD(~NV500_LAYOUT_DUPLEX);
            dm->pub.dmDuplex = DMDUP_SIMPLEX;
            if (p.pvNupCode == 2) {
                p.pvNupCode = 1;
                p.pvFormFlags |= 0x0004;
            }
            c->pageStaleFlags |= 0x0002;
        } else {
            p.pvPkValue = oldPk;
            p.pvOutputBin = oldBin;
            p.pvMediaType = oldMedia;
            MakePaperKindCombo(d, c);
        }
    }
}

// Rows hold 1 to 5 in order, so the row index is the value minus one; the 15518 handler and the
// default button rely on this. A pvDlValue of 0 passes -1 to CB_SETCURSEL, which leaves no row
// selected.
void MakePrintDensityCombo(HWND d, NVUiContext500* c)
{
    if (!(c->modelRecord->miFlags85 & NV500_F85_DL)) {
        NVDlgDestroy500(d, 15517);
        NVDlgDestroy500(d, 15518);
        return;
    }
    SendDlgItemMessageW(d, 15518, CB_RESETCONTENT, 0, 0);
    for (int v = 1; v <= 5; ++v) {
        WCHAR text[8];
        wsprintfW(text, u"%d", v);
        NVComboAdd500(d, 15518, text, v);
    }
    SendDlgItemMessageW(d, 15518, CB_SETCURSEL, Copy(d)->priv.pvDlValue - 1, 0);
}

// The skip blank box is destroyed when the model sets the no skip flag, and 15520 is destroyed
// when the model lacks the SZ flag. The default button checks with GetDlgItem before touching
// either box.
void InitializeBoxes(HWND d, NVUiContext500* c)
{
    const NVPrivate500& p = Copy(d)->priv;
    if (c->modelRecord->miFlags85 & NV500_F85_NO_SKIP_BLANK)
        NVDlgDestroy500(d, 15519);
    else
        NVDlgCheck500(d, 15519, (p.pvOutputFlags & NV500_OUT_SKIP_BLANK) != 0);
    if (c->modelRecord->miFlags84 & NV500_F84_SZ)
        NVDlgCheck500(d, 15520, (p.pvKwlFlags & 1) != 0);
    else
        NVDlgDestroy500(d, 15520);
}

// Resets only the dialog's copy; nothing reaches the context until OK. If no default devmode can
// be had, nothing changes at all.
void OnExOptDlgDefaultBtnPushed(HWND d, NVUiContext500* c)
{
    Devmode500 def;
    if (!NVDlgDefaultDevmode500(c, &def))
        return;
    NVPrivate500& p = Copy(d)->priv;
    // Stale bit 0 is set only when the mode really changes from 0 to 2.
    if (p.pvGraphicsMode == 0)
        c->pageStaleFlags |= 0x0001;
    p.pvGraphicsMode = 2;
    SendDlgItemMessageW(d, 15501, CB_SETCURSEL, 0, 0);
    // Substitution is switched on, so 15504 is checked and 15503 cleared just below.
    p.pvFormFlags |= 1;
    for (int id : {15503, 15504, 15505})
        NVDlgEnable500(d, id, TRUE);
    NVDlgCheck500(d, 15503, FALSE);
    NVDlgCheck500(d, 15504, TRUE);
    p.pvPkValue = def.priv.pvPkValue;
    SendDlgItemMessageW(d, 15516, CB_SETCURSEL, 0, 0);
    p.pvDlValue = def.priv.pvDlValue;
    SendDlgItemMessageW(d, 15518, CB_SETCURSEL, p.pvDlValue - 1, 0);
    // Both trackbars and their labels are rebuilt to show the zero offsets.
    p.pvTopOffset = p.pvLeftOffset = 0;
    SetupPrintOffsetTrackbar(d, c);
    p.pvKwlFlags = def.priv.pvKwlFlags;
    p.pvOutputFlags = def.priv.pvOutputFlags;
    // InitializeBoxes may have destroyed these boxes, hence the GetDlgItem checks.
    if (GetDlgItem(d, 15519))
        NVDlgCheck500(d, 15519, (p.pvOutputFlags & NV500_OUT_SKIP_BLANK) != 0);
    if (GetDlgItem(d, 15520))
        NVDlgCheck500(d, 15520, (p.pvKwlFlags & 1) != 0);
}

// ---- substitution view ----------------------------------------------------------------------------
const WORD kSubstSlot = 19;
// Help table for the substitution view, closed by a zero pair.
const DWORD kSubstHelp[] = {16300, 4201, 16301, 4202, 0, 0};

// ---- more settings --------------------------------------------------------------------------------
const WORD kMoreSlot = 9;
// Help table for the more settings dialog, in the same layout as kExtHelp.
const DWORD kMoreHelp[] = {15000, 3001, 15001, 3001, 15002, 3003, 15003, 3004, 15004, 3005, 15018, 3007,
                           15006, 3006, 15019, 3009, 15008, 3008, 15009, 3010, 15021, 3012, 15011, 3011,
                           15020, 3014, 15013, 3013, 15014, 3015, 15015, 3016, 15016, 3017, 15017, 3018,
                           10000, 1001, 10001, 1002, 10002, 1003, 15022, 3019, 15023, 3020, 15024, 3021,
                           15025, 3022, 15026, 3023, 15027, 3024, 1,     1007, 2,     1008, 10005, 1006,
                           10004, 1005, 0,     0};
// The span saved at WM_INITDIALOG and copied back over the devmode on Cancel.
const DWORD kGraphicsBlock = 292, kGraphicsBlockSize = 88;   // devmode bytes 292-379

struct MoreState {
    BYTE backup[kGraphicsBlockSize];
};

bool Model1200(const NVUiContext500* c) { return (c->modelRecord->miFlags80 & NV500_F80_1200DPI) != 0; }
// Reads only the X halftone resolution.
int Resolution(const NVUiContext500* c) { return c->devmode->priv.pvHtResolutionX; }
// True only when the model has the 1200 flag and the current resolution is also 1200.
bool At1200(const NVUiContext500* c) { return Model1200(c) && Resolution(c) == 1200; }

// Keeps the public print quality and the four private resolution fields equal to v.
void SetResolution(NVUiContext500* c, int v)
{
    Devmode500* dm = c->devmode;
    dm->pub.dmPrintQuality = SHORT(v);
    dm->priv.pvResolutionX = dm->priv.pvResolutionY = SHORT(v);
    dm->priv.pvHtResolutionX = dm->priv.pvHtResolutionY = WORD(v);
}

// The low four bits of entry i give a right shift of the base X resolution: with a base of 1200,
// an entry of 1 gives 600 and an entry of 2 gives 300.
int ResEntry(const NVUiContext500* c, WORD i)
{
    const NVModelInfo500* m = c->modelRecord;
    return m->miBaseResX >> (NVModelWord500(m, m->miResList, i) & 15);
}

// The trackbar and its three companions are destroyed for a model with one resolution or without
// 1200 support. At 1200 the whole group is disabled and the position is set to 0. Otherwise, list
// entry i that matches the current resolution sets position 2 - i, and no match leaves the
// position as it was.
void InitializeRestrackber(HWND d, NVUiContext500* c)
{
    const NVModelInfo500* m = c->modelRecord;
    if (m->miResCount == 1 || !Model1200(c)) {
        for (int id = 15022; id <= 15025; ++id)
            NVDlgDestroy500(d, id);
    } else {
        SendDlgItemMessageW(d, 15024, TBM_SETRANGE, FALSE, MAKELONG(1, 2));
        SendDlgItemMessageW(d, 15024, TBM_SETPAGESIZE, 0, 1);
        if (Resolution(c) == 1200) {
            SendDlgItemMessageW(d, 15024, TBM_SETPOS, TRUE, 0);
            for (int id = 15022; id <= 15025; ++id)
                NVDlgEnable500(d, id, FALSE);
        } else {
            for (int id = 15022; id <= 15025; ++id)
                NVDlgEnable500(d, id, TRUE);
            int pos = -1;
            for (WORD i = 0; i < m->miResCount; ++i)
                if (ResEntry(c, i) == Resolution(c))
                    pos = 2 - i;
            if (pos >= 0)
                SendDlgItemMessageW(d, 15024, TBM_SETPOS, TRUE, pos);
        }
    }
    // Whatever the controls did, the X and Y resolution fields, dmPrintQuality and dmYResolution
    // are brought back in line with the halftone resolutions.
    Devmode500* dm = c->devmode;
    if (dm->priv.pvResolutionX != SHORT(dm->priv.pvHtResolutionX) ||
        dm->priv.pvResolutionY != SHORT(dm->priv.pvHtResolutionY)) {
        dm->pub.dmPrintQuality = dm->priv.pvResolutionX = SHORT(dm->priv.pvHtResolutionX);
        dm->pub.dmYResolution = dm->priv.pvResolutionY = SHORT(dm->priv.pvHtResolutionY);
    }
}

// A model without 1200 support gets the box hidden, not destroyed.
void InitializeResCheckBox(HWND d, NVUiContext500* c)
{
    if (Model1200(c))
        NVDlgCheck500(d, 15026, Resolution(c) == 1200);
    else
        NVDlgShow500(d, 15026, FALSE);
}

// Below image level 6, radio 15003 is destroyed. With the enhanced flag, 15003 and the Zentrim box
// 15016 are disabled when a list entry matching the Y halftone resolution has a zero enhance word,
// and both are enabled again at 1200.
void InitializeHtTgxRadio(HWND d, NVUiContext500* c)
{
    const NVModelInfo500* m = c->modelRecord;
    NVPrivate500& p = c->devmode->priv;
    if (m->miImageLevel < 6) {
        NVDlgDestroy500(d, 15003);
    } else if (m->miFlags84 & NV500_F84_RES_ENHANCED) {
        for (WORD i = 0; i < m->miResCount; ++i)
            if (ResEntry(c, i) == p.pvHtResolutionY && NVModelWord500(m, m->miResEnhanceList, i) == 0) {
                NVDlgEnable500(d, 15003, FALSE);
                NVDlgEnable500(d, 15016, FALSE);
            }
        if (Resolution(c) == 1200) {
            NVDlgEnable500(d, 15003, TRUE);
            NVDlgEnable500(d, 15016, TRUE);
        }
    }
    // At 1200 on a capable model, the NO_TGX bit is forced on before the radio is chosen.
    if (At1200(c))
        p.pvImageFlags |= NV500_IMG_NO_TGX;
    const WORD f = p.pvImageFlags;
    // Both 0x20 and 0x40 pick 15001, 0x20 alone picks 15002, and anything else picks 15003. The
    // radio handler writes 0x60, 0x20 and 0 to match.
    const int radio = (f & 0x20) && (f & 0x40) ? 15001 : (f & 0x20) ? 15002 : 15003;
    for (int id : {15001, 15002, 15003})
        NVDlgCheck500(d, id, id == radio);
    // On a 1200 model, whether it runs at 1200 has the last word on 15003 and 15016.
    if (Model1200(c)) {
        NVDlgEnable500(d, 15003, !At1200(c));
        NVDlgEnable500(d, 15016, !At1200(c));
    }
}

// 15014 and 15017 are always destroyed. The two trackbars work only while bit 0x40 is clear, and
// the radios set that bit only through 15001.
void InitializeHalftoneCtrl(HWND d, NVUiContext500* c)
{
    NVDlgDestroy500(d, 15014);
    NVDlgDestroy500(d, 15017);
    const BOOL on = !(c->devmode->priv.pvImageFlags & 0x40);
    NVDlgEnable500(d, 15004, on);
    NVDlgEnable500(d, 15009, on);
}

// Below image level 6 the ten trackbar controls are hidden. The halftone bar runs 1..2 at 1200 and
// 1..4 otherwise, and shows the value reversed: halftone 1 sits at position 5 - 1 = 4 at 600 and
// at 3 - 1 = 2 at 1200. The screen table bar shows its value 1..5 as it is.
void InitializeTgxSettingTrackbar(HWND d, NVUiContext500* c)
{
    if (c->modelRecord->miImageLevel < 6) {
        for (int id : {15004, 15006, 15008, 15009, 15011, 15013, 15018, 15019, 15020, 15021})
            NVDlgShow500(d, id, FALSE);
        return;
    }
    const NVPrivate500& p = c->devmode->priv;
    const bool at1200 = Resolution(c) == 1200;
    SendDlgItemMessageW(d, 15004, TBM_SETRANGE, FALSE, MAKELONG(1, at1200 ? 2 : 4));
    SendDlgItemMessageW(d, 15004, TBM_SETPAGESIZE, 0, 1);
    SendDlgItemMessageW(d, 15004, TBM_SETPOS, TRUE, (at1200 ? 3 : 5) - p.pvHalftone);
    SendDlgItemMessageW(d, 15009, TBM_SETRANGE, FALSE, MAKELONG(1, 5));
    SendDlgItemMessageW(d, 15009, TBM_SETPAGESIZE, 0, 1);
    SendDlgItemMessageW(d, 15009, TBM_SETPOS, TRUE, p.pvScreenTable);
}

// Reads both bars when either one scrolls, and undoes the reversal: position 4 outside 1200 stores
// halftone 1. This uses At1200, so the model flag counts as well.
void OnTgxSettingTrackbarScroll(HWND d, NVUiContext500* c)
{
    NVPrivate500& p = c->devmode->priv;
    p.pvScreenTable = WORD(SendDlgItemMessageW(d, 15009, TBM_GETPOS, 0, 0));
    const int pos = (int)SendDlgItemMessageW(d, 15004, TBM_GETPOS, 0, 0);
    p.pvHalftone = WORD((At1200(c) ? 3 : 5) - pos);
}

// Reads the context's devmode, not the extended dialog's copy. Outside graphics mode 2 it disables
// the controls; it never enables them, so callers run it last.
void GraphicModeCheck(HWND d, NVUiContext500* c)
{
    if (c->devmode->priv.pvGraphicsMode == 2)
        return;
    for (int id : {15000, 15001, 15002, 15003, 15004, 15006, 15008, 15009, 15011, 15013, 15027})
        NVDlgEnable500(d, id, FALSE);
}

// The toner save and Zentrim boxes mirror their image flag bits, and Zentrim is disabled at 1200.
// 15027 exists only when the model has the BIT3 flag.
void InitializeMoreBoxes(HWND d, NVUiContext500* c)
{
    const WORD f = c->devmode->priv.pvImageFlags;
    NVDlgCheck500(d, 15015, (f & NV500_IMG_TONER_SAVE) != 0);
    NVDlgCheck500(d, 15016, (f & NV500_IMG_ZENTRIM) != 0);
    if (At1200(c))
        NVDlgEnable500(d, 15016, FALSE);
    if (c->modelRecord->miFlags85 & NV500_F85_BIT3)
        NVDlgCheck500(d, 15027, (f & NV500_IMG_HISPEED) != 0);
    else
        NVDlgDestroy500(d, 15027);
}

// GraphicModeCheck comes last so that its disabling wins over the enables made before it.
void InitializeAllMore(HWND d, NVUiContext500* c)
{
    InitializeRestrackber(d, c);
    InitializeResCheckBox(d, c);
    InitializeHtTgxRadio(d, c);
    InitializeTgxSettingTrackbar(d, c);
    InitializeHalftoneCtrl(d, c);
    InitializeMoreBoxes(d, c);
    GraphicModeCheck(d, c);
}

// Position p shifts the base resolution right by p: with a base of 1200, position 1 gives 600 and
// position 2 gives 300. A conflict warns and falls back to 300.
void OnResTrackbar(HWND d, NVUiContext500* c)
{
    const int pos = (int)SendDlgItemMessageW(d, 15024, TBM_GETPOS, 0, 0);
    SetResolution(c, c->modelRecord->miBaseResX >> (pos & 15));
    DWORD flags = 0;
    if (NVCheckSettingConflicts(c, c->devmode, &flags)) {
        NVDlgMessage500(d, c, 9500, 9503, MB_OK | MB_ICONEXCLAMATION);
        SetResolution(c, 300);
    }
}

// Turning 1200 on sets halftone 1. Turning it off takes the list entry just before the one equal
// to 1200, or 600 when none matches, and sets halftone 2. The dependent controls are then rebuilt
// in InitializeAllMore's order, without InitializeResCheckBox and InitializeHalftoneCtrl.
void OnResCheckClick(HWND d, NVUiContext500* c)
{
    NVPrivate500& p = c->devmode->priv;
    if (Resolution(c) != 1200) {
        SetResolution(c, 1200);
        p.pvHalftone = 1;
    } else {
        int v = 600;
        for (WORD i = 1; i < c->modelRecord->miResCount; ++i)
            if (ResEntry(c, i) == 1200)
                v = ResEntry(c, WORD(i - 1));
        SetResolution(c, v);
        p.pvHalftone = 2;
    }
    NVDlgCheck500(d, 15026, Resolution(c) == 1200);
    InitializeRestrackber(d, c);
    InitializeHtTgxRadio(d, c);
    InitializeTgxSettingTrackbar(d, c);
    InitializeMoreBoxes(d, c);
    GraphicModeCheck(d, c);
}

// The check state is read from the flag after the XOR, so the box always shows the stored bit.
void ToggleImageFlag(HWND d, NVUiContext500* c, int id, WORD bit)
{
    NVPrivate500& p = c->devmode->priv;
    p.pvImageFlags = WORD(p.pvImageFlags ^ bit);
    NVDlgCheck500(d, id, (p.pvImageFlags & bit) != 0);
}

// The resolution fields take the defaults only for a 1200 model or one now at 1200, which also
// sets stale bit 0; the image flags always take the defaults. Halftone is then 1 or 2 depending on
// the restored resolution, the screen table is set to 3, and every control is rebuilt.
void OnGraphicsDefaultBtnPushed(HWND d, NVUiContext500* c)
{
    Devmode500 def;
    if (!NVDlgDefaultDevmode500(c, &def))
        return;
    NVPrivate500& p = c->devmode->priv;
    if (Model1200(c) || Resolution(c) == 1200) {
        c->devmode->pub.dmPrintQuality = def.pub.dmPrintQuality;
        p.pvResolutionX = def.priv.pvResolutionX;
        p.pvResolutionY = def.priv.pvResolutionY;
        p.pvHtResolutionX = def.priv.pvHtResolutionX;
        p.pvHtResolutionY = def.priv.pvHtResolutionY;
        c->pageStaleFlags |= 0x0001;
    }
    p.pvImageFlags = def.priv.pvImageFlags;
    p.pvHalftone = At1200(c) ? 1 : 2;
    p.pvScreenTable = 3;
    InitializeAllMore(d, c);
}

} // namespace

// Integer division truncates toward zero, so 15 with step 10 gives 1 and -15 gives -1. A step of 0
// returns the value unchanged.
int GetTrackRealPosition(int step, int value)
{
    return step ? value / step : value;
}

// Undoes GetTrackRealPosition exactly for values that are multiples of the step.
int GetTrackRealOffset(int step, int position)
{
    return step * position;
}

// Values are in tenths. If the minimum, maximum or step is not a whole multiple of 10, one decimal
// is shown, with the sign printed separately so -5 reads "-0.5" and -15 reads "-1.5". Otherwise
// the tenths are dropped, so 20 gives "2". Callers pass 16 character buffers.
void MakeOffsetString(int minimum, int maximum, int step, int value, LPWSTR out)
{
    if (minimum % 10 || maximum % 10 || step % 10) {
        const int a = value < 0 ? -value : value;
        wsprintfW(out, u"%s%d.%d", value < 0 ? u"-" : u"", a / 10, a % 10);
    } else {
        wsprintfW(out, u"%d", value / 10);
    }
}

// Edits a private copy of the context's devmode that exists from WM_INITDIALOG until OK or Cancel;
// only OK writes it back, whole. Messages that arrive while no context is known are left to the
// system.
INT_PTR CALLBACK fnExtOptionDialog(HWND d, UINT msg, WPARAM wParam, LPARAM lParam)
{
    NVUiContext500* c = NVDlgContext500(d, msg, lParam);
    if (!c)
        return FALSE;
    switch (msg) {
    case WM_INITDIALOG: {
        // Without memory for the copy, the dialog ends at once with result 0, before any control
        // is set up.
        ExtState* s = new (std::nothrow) ExtState;
        if (!s) {
            EndDialog(d, 0);
            return TRUE;
        }
        NVCopyMem(&s->dm, c->devmode, NV500_DEVMODE_SIZE);
        NVDlgKeepState500(d, s);
        // The trackbars need the common controls registered before the offset setup sends them
        // messages.
        InitCommonControls();
        MakeBitimageCombo(d, c);
        InitializeFontSubsRadio(d);
        SetupPrintOffsetTrackbar(d, c);
        MakePaperKindCombo(d, c);
        MakePrintDensityCombo(d, c);
        InitializeBoxes(d, c);
        NVCenterWindow(d);
        NVDlgStart500(d, c, kExtSlot);
        return TRUE;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        // Every scroll goes to the offset handler, which ignores any control other than the two
        // trackbars.
        OnPrintOffsetTrackbarScroll(d, c, (HWND)lParam);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        NVPrivate500& p = Copy(d)->priv;
        switch (id) {
        case 15501:
            if (code == CBN_SELCHANGE)
                OnBitimageComboChange(d, c);
            break;
        case 15503:
        // 15503 turns substitution off and 15504 turns it on. Both radios are checked by hand, and
        // the view button is enabled according to the bit.
        case 15504:
            if (id == 15503)
                p.pvFormFlags &= WORD(~1);
            else
                p.pvFormFlags |= 1;
            NVDlgCheck500(d, 15503, id == 15503);
            NVDlgCheck500(d, 15504, id == 15504);
            NVDlgEnable500(d, 15505, (p.pvFormFlags & 1) != 0);
            break;
        case 15505:
            NVOpenSubstitutionView(d, c);
            break;
        case 15516:
            if (code == CBN_SELCHANGE)
                OnPaperKindComboChange(d, c);
            break;
        case 15518:
            // The row index plus one is the density value.
            if (code == CBN_SELCHANGE && NVComboCur500(d, 15518) >= 0)
                p.pvDlValue = WORD(NVComboCur500(d, 15518) + 1);
            break;
        case 15519:
            // The flag is toggled and the box is redrawn from it.
            p.pvOutputFlags ^= NV500_OUT_SKIP_BLANK;
            NVDlgCheck500(d, 15519, (p.pvOutputFlags & NV500_OUT_SKIP_BLANK) != 0);
            break;
        case 15520:
            p.pvKwlFlags ^= 1;
            NVDlgCheck500(d, 15520, (p.pvKwlFlags & 1) != 0);
            break;
        case 10004:
            OnExOptDlgDefaultBtnPushed(d, c);
            break;
        case 10005:
            NVDlgHelpTopic500(d, c, 3500);
            break;
        case IDOK:
        case IDCANCEL:
            // OK copies the whole devmode back, and Cancel just drops the copy. EndDialog returns
            // 1 for OK and 2 for Cancel.
            if (id == IDOK)
                NVCopyMem(c->devmode, Copy(d), NV500_DEVMODE_SIZE);
            NVDlgDropState500<ExtState>(d);
            NVDlgFinish500(d, c, kExtSlot);
            EndDialog(d, id == IDOK ? 1 : 2);
            break;
        default:
            return FALSE;
        }
        return TRUE;
    }
    default:
        return NVDlgDefault500(d, c, msg, wParam, lParam, kExtHelp);
    }
}

// Read only: it fills the hidden combo 16302 with device face names and the list 16301 with
// substitution pairs. Either button closes it with result 1.
INT_PTR CALLBACK fnShowSubstDialog(HWND d, UINT msg, WPARAM wParam, LPARAM lParam)
{
    NVUiContext500* c = NVDlgContext500(d, msg, lParam);
    if (!c)
        return FALSE;
    switch (msg) {
    case WM_INITDIALOG: {
        // Adds the title bar help button.
        SetWindowLongW(d, GWL_EXSTYLE, GetWindowLongW(d, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
        // The device faces of the model and its cards, as the font
        // substitution page lists them; the combo stays hidden.
        const NVModelInfo500* m = c->modelRecord;
        for (WORD i = 0; i < m->miFontDirCount; ++i) {
            WORD n = 0;
            // Each font directory of the model yields n entries; a null directory adds nothing.
            const NVFontDirEntry500* e = NVFontDirectory500(c->resourceModule, NVModelWord500(m, m->miFontDirList, i), &n);
            for (WORD k = 0; e && k < n; ++k) {
                // 27 bytes go into a zeroed 28 byte buffer, so the name always ends in a
                // terminator.
                char name[28] = {};
                NVCopyMem(name, e[k].name, 27);
                if (LPWSTR w = NVAnsiToWide(name)) {
                    // A face already in the combo is not added a second time.
                    if (SendDlgItemMessageW(d, 16302, CB_FINDSTRINGEXACT, WPARAM(-1), (LPARAM)w) < 0)
                        NVComboAdd500(d, 16302, w, e[k].fontId);
                    NVFreeMem(w);
                }
            }
        }
        NVDlgShow500(d, 16302, FALSE);
        // One row per pair: the TrueType face and the device face it prints with.
        for (WORD i = 0; c->ttsTable && i < c->ttsCount; ++i) {
            // Each table entry gives 64 bytes to the TrueType name and the next 64 bytes to the
            // device name. The zeroed 33rd character ends a name that fills all 32.
            WCHAR tt[33] = {}, dev[33] = {};
            NVCopyMem(tt, c->ttsTable + 128u * i, 64);
            NVCopyMem(dev, c->ttsTable + 128u * i + 64, 64);
            // A tab splits the two names into columns, and the row's data is the table index.
            std::u16string row = std::u16string((const char16_t*)tt) + u"\t" + (const char16_t*)dev;
            NVListAdd500(d, 16301, (LPCWSTR)row.c_str(), i);
        }
        NVDlgStart500(d, c, kSubstSlot);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            NVDlgFinish500(d, c, kSubstSlot);
            EndDialog(d, 1);
            return TRUE;
        }
        return FALSE;
    default:
        return NVDlgDefault500(d, c, msg, wParam, lParam, kSubstHelp);
    }
}

// Unlike the extended dialog, it changes the context's devmode directly as the user works.
INT_PTR CALLBACK fnGraphicsDialog(HWND d, UINT msg, WPARAM wParam, LPARAM lParam)
{
    NVUiContext500* c = NVDlgContext500(d, msg, lParam);
    if (!c)
        return FALSE;
    switch (msg) {
    case WM_INITDIALOG: {
        InitializeAllMore(d, c);
        NVCenterWindow(d);
        // Cancel takes the graphics block back; without memory for the copy it cannot.
        if (MoreState* s = new (std::nothrow) MoreState) {
            NVCopyMem(s->backup, (const BYTE*)c->devmode + kGraphicsBlock, kGraphicsBlockSize);
            NVDlgKeepState500(d, s);
        }
        NVDlgStart500(d, c, kMoreSlot);
        return TRUE;
    }
    case WM_HSCROLL:
    case WM_VSCROLL: {
        // Scrolls are routed by control id; scrolls from any other control do nothing.
        const int id = GetDlgCtrlID((HWND)lParam);
        if (id == 15004 || id == 15009)
            OnTgxSettingTrackbarScroll(d, c);
        else if (id == 15024)
            OnResTrackbar(d, c);
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        NVPrivate500& p = c->devmode->priv;
        switch (id) {
        case 15001:
        case 15002:
        case 15003:
            // Bits 0x20 and 0x40 encode the radio, and clearing both first keeps the three choices
            // exclusive. The halftone control is refreshed because bit 0x40 may have changed.
            p.pvImageFlags = WORD(p.pvImageFlags & ~0x60);
            p.pvImageFlags |= id == 15001 ? 0x60 : id == 15002 ? 0x20 : 0;
            for (int r : {15001, 15002, 15003})
                NVDlgCheck500(d, r, r == id);
            InitializeHalftoneCtrl(d, c);
            break;
        case 15015:
            ToggleImageFlag(d, c, 15015, NV500_IMG_TONER_SAVE);
            break;
        case 15016:
            ToggleImageFlag(d, c, 15016, NV500_IMG_ZENTRIM);
            break;
        case 15026:
            // Only a 1200 model acts on the box.
            if (Model1200(c))
                OnResCheckClick(d, c);
            break;
        case 15027:
            ToggleImageFlag(d, c, 15027, NV500_IMG_HISPEED);
            break;
        case 10004:
            OnGraphicsDefaultBtnPushed(d, c);
            break;
        case 10005:
            NVDlgHelpTopic500(d, c, 3000);
            break;
        case IDOK:
        case IDCANCEL: {
            // At 1200, the trackbars are read once more on OK, so halftone and screen table come
            // from the bars even if no scroll arrived.
            if (id == IDOK && At1200(c))
                OnTgxSettingTrackbarScroll(d, c);
            MoreState* s = NVDlgState500<MoreState>(d);
            // Cancel takes the block back; the resolution fields outside it
            // keep what the dialog wrote.
            if (id == IDCANCEL && s)
                NVCopyMem((BYTE*)c->devmode + kGraphicsBlock, s->backup, kGraphicsBlockSize);
            NVDlgDropState500<MoreState>(d);
            NVDlgFinish500(d, c, kMoreSlot);
            // EndDialog gives 1 for OK and 0 for Cancel.
            EndDialog(d, id == IDOK ? 1 : 0);
            break;
        }
        default:
            return FALSE;
        }
        return TRUE;
    }
    case WM_DRAWITEM:
        // The pictures beside the controls, from the UI resource module.
        return NVDrawOwnerBitmap(d, c, (const DRAWITEMSTRUCT*)lParam);
    case WM_MEASUREITEM: {
        // Each owner drawn item is as tall as its control's client area.
        auto* mi = (MEASUREITEMSTRUCT*)lParam;
        RECT r = {};
        GetClientRect(GetDlgItem(d, int(mi->CtlID)), &r);
        mi->itemHeight = UINT(r.bottom - r.top);
        return TRUE;
    }
    default:
        return NVDlgDefault500(d, c, msg, wParam, lParam, kMoreHelp);
    }
}

INT_PTR NVOpenExtSettingsDialog(HWND parent, NVUiContext500* c)
{
    // The context is also passed as the init parameter, and each dialog procedure hands its lParam
    // to NVDlgContext500 with every message.
    return NVDialog500(parent, c, NV500_DLG_EXTOPTION, &fnExtOptionDialog, (LPARAM)c);
}

INT_PTR NVOpenSubstitutionView(HWND parent, NVUiContext500* c)
{
    return NVDialog500(parent, c, NV500_DLG_SHOWSUBST, &fnShowSubstDialog, (LPARAM)c);
}

INT_PTR NVOpenMoreSettingsDialog(HWND parent, NVUiContext500* c)
{
    return NVDialog500(parent, c, NV500_DLG_MORE, &fnGraphicsDialog, (LPARAM)c);
}
