// The Layout page of the document sheet: fit to an output paper and zoom,
// the image's location, print layout (pages per sheet), watermark,
// rotation, duplex with its binding side and staple with its position.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "pages500.h"

namespace {

// Control ids of the page. Several loops walk ranges between them (LY_DUPLEX..LY_BIND_RIGHT,
// LY_BIND_LEFT..LY_BIND_RIGHT, LY_STAPLE..LY_POS_LAST), so the numeric order is part of the logic.
// Ids inside a range that have no name here, such as 10220, are still touched by those loops.
// LY_POS_FIRST..LY_POS_LAST spans five radios, matching pvFinisherMode values 0 to 4.
enum : int {
    LY_FIT = 10201, LY_OUT_LABEL = 10202, LY_OUT = 10203, LY_ZOOM = 10204, LY_ZOOM_EDIT = 10205,
    LY_ZOOM_SPIN = 10206, LY_ZOOM_LABEL = 10207, LY_LOC_LABEL = 10208, LY_LOC_LEFT = 10209, LY_LOC_CENTRE = 10210,
    LY_NUP = 10211, LY_NUP_BTN = 10212, LY_STAMP = 10213, LY_STAMP_BTN = 10214, LY_ROTATE = 10215,
    LY_DUPLEX = 10216, LY_DUPLEX_BTN = 10217, LY_BIND_LABEL = 10218, LY_BIND_LEFT = 10219, LY_BIND_RIGHT = 10221,
    LY_STAPLE = 10222, LY_POS_LABEL = 10223, LY_POS_FIRST = 10224, LY_POS_LAST = 10228, LY_UNUSED = 10229,
};

// Pairs of control id and help topic id handed to NVDlgHelp500, ended by a single 0. For example,
// 10203 (the output paper combo) shares topic 1202 with its label 10202.
const DWORD kLayoutHelp[] = {10201, 1201, 10202, 1202, 10203, 1202, 10204, 1203, 10205, 1203, 10206, 1203,
                             10207, 1203, 10208, 1204, 10209, 1204, 10210, 1204, 10211, 1205, 10212, 1205,
                             10213, 1206, 10214, 1206, 10215, 1207, 10216, 1208, 10217, 1208, 10218, 1209,
                             10219, 1209, 10220, 1209, 10221, 1209, 10222, 1210, 10223, 1211, 10224, 1211,
                             10225, 1211, 10226, 1211, 10227, 1211, 10228, 1211, 0};

// The page rewrites its own zoom edit: the notes that brings are not the person's.
thread_local bool g_writingZoom = false;

// Pv and Layout return references into the devmode's private part, so every write through them
// changes the settings the sheet will apply.
NVPrivate500& Pv(NVUiContext500* c) { return c->devmode->priv; }
WORD& Layout(NVUiContext500* c) { return c->devmode->priv.pvLayoutFlags; }
bool On(NVUiContext500* c, WORD bit) { return (Layout(c) & bit) != 0; }
bool StapleOn(NVUiContext500* c) { return Pv(c).pvOutputFlags & NV500_OUT_STAPLE; }
// Kind reports whether NVFeatureCheck flags the current devmode for a numbered case. The handlers
// use cases 1, 4, 7, 8 and 10 to choose which messages to show and which settings to drop.
bool Kind(NVUiContext500* c, int kind) { return NVFeatureCheck(c, c->devmode, kind) != 0; }
bool Graphics(NVUiContext500* c) { return Pv(c).pvGraphicsMode != 0; }
// This combination is special: the binding side comes from the N-up binding, and the binding
// radios stay grey.
bool TwoUpDuplex(NVUiContext500* c)
{
    return On(c, NV500_LAYOUT_NUP) && On(c, NV500_LAYOUT_DUPLEX) && Pv(c).pvNupCode == 2;
}


// Only the duplex bit and its box change here. The enable state of the binding controls is left to
// the Init calls that follow.
void ClearDuplex(HWND page, NVUiContext500* c)
{
    NVDuplexOff500(c->devmode);
    NVDlgCheck500(page, LY_DUPLEX, FALSE);
}

// The duplex mode of the devmode's duplex bit, orientation and binding side.
SHORT DuplexMode(const Devmode500& d)
{
    // Callers store this value in pub.dmDuplex after each change to N-up, duplex or binding, so
    // the public field follows the private flags.
    return (d.priv.pvLayoutFlags & NV500_LAYOUT_DUPLEX) ? NVDuplexWord500(&d) : SHORT(DMDUP_SIMPLEX);
}

// The binding side a staple position implies; -1 for the positions that keep it.
int ImpliedBinding(WORD position)
{
    // Position 1 gives side 1, position 3 gives side 0 (LY_BIND_LEFT), and position 4 gives side 2
    // (LY_BIND_RIGHT). Positions 0 and 2 give -1.
    return position == 1 ? 1 : position == 3 ? 0 : position == 4 ? 2 : -1;
}

// The first of the model's standard trays (the face-down tray).
WORD FirstTray(const NVModelInfo500* m)
{
    // Falls back to 300 when the model has no output groups or the first group lists no values.
    // Because of the && short-circuit, r is read only when miOutGroupCount is nonzero.
    const NVUnitRow500* r = NVModelList500<NVUnitRow500>(m, m->miOutGroups);
    return m->miOutGroupCount && r->count ? NVUnitValues500(r)[0] : WORD(300);
}

// ---- building the controls ------------------------------------------------------------------

void InitFitCheck(HWND page, NVUiContext500* c) { NVDlgCheck500(page, LY_FIT, On(c, NV500_LAYOUT_FIT)); }

// Refills the combo from c->paperList, storing each paper's form index as the item data, and then
// selects the stored pvOutputPaper.
void MakeOutputPaperCombo(HWND page, NVUiContext500* c)
{
    SendDlgItemMessageW(page, LY_OUT, CB_RESETCONTENT, 0, 0);
    const NVPaperList500* l = c->paperList;
    // A null paper list leaves the combo empty.
    for (WORD i = 0; l && i < l->count; ++i) {
        const NVPaperEntry500& e = l->entries[i];
        // A paper that must be fitted onto another is never an output paper.
        if (e.flags & NV500_PAPER_OUT_OF_RANGE)
            continue;
        // The name is copied into a zeroed buffer, so the combo receives a terminated string as
        // long as the name field is smaller than the buffer.
        WCHAR name[33] = {};
        std::memcpy(name, e.name, sizeof e.name);
        NVComboAdd500(page, LY_OUT, name, e.formIndex);
    }
    // The stored paper may be missing from the list, for example when it was skipped as out of
    // range. In that case the first row is selected instead.
    int row = NVComboSelectData500(page, LY_OUT, WORD(Pv(c).pvOutputPaper));
    if (row < 0 && SendDlgItemMessageW(page, LY_OUT, CB_GETCOUNT, 0, 0) > 0) {
        row = 0;
        SendDlgItemMessageW(page, LY_OUT, CB_SETCURSEL, 0, 0);
    }
    // Whether row 0 was found or fallen back to, pvOutputPaper is rewritten from its data. So
    // unless the list is empty, the devmode holds a paper the combo shows.
    if (row == 0)
        Pv(c).pvOutputPaper = SHORT(NVComboData500(page, LY_OUT, 0));
    // The combo and its label can be used only while fit is on.
    const bool fit = On(c, NV500_LAYOUT_FIT);
    NVDlgEnable500(page, LY_OUT, fit);
    NVDlgEnable500(page, LY_OUT_LABEL, fit);
}

void InitZoomCheck(HWND page, NVUiContext500* c)
{
    NVDlgCheck500(page, LY_ZOOM, On(c, NV500_LAYOUT_ZOOM));
    NVDlgEnable500(page, LY_ZOOM, On(c, NV500_LAYOUT_FIT));
}

// g_writingZoom is raised around both writes. The spin updates its buddy edit, and SetDlgItemInt
// changes the edit; either makes the edit send EN_CHANGE, which OnCommand would otherwise pass to
// OnZoomEditChange.
void ShowZoom(HWND page, NVUiContext500* c)
{
    g_writingZoom = true;
    const WORD z = NVDisplayZoom(&Pv(c));
    SendDlgItemMessageW(page, LY_ZOOM_SPIN, UDM_SETPOS, 0, MAKELONG(z, 0));
    SetDlgItemInt(page, LY_ZOOM_EDIT, z, FALSE);
    g_writingZoom = false;
}

void InitZoomEdit(HWND page, NVUiContext500* c)
{
    // The edit allows three digits. The spin range is 50 to 200 (MAKELONG puts the upper limit in
    // the low word). Typed values can still fall outside that range until OnZoomEditChange clamps
    // them when focus is lost.
    SendDlgItemMessageW(page, LY_ZOOM_EDIT, EM_LIMITTEXT, 3, 0);
    SendDlgItemMessageW(page, LY_ZOOM_SPIN, UDM_SETBUDDY, (WPARAM)GetDlgItem(page, LY_ZOOM_EDIT), 0);
    SendDlgItemMessageW(page, LY_ZOOM_SPIN, UDM_SETRANGE, 0, MAKELONG(200, 50));
    ShowZoom(page, c);
    // The zoom is typed only when both fit and zoom are on. Otherwise NVRecalcZoom500 computes it.
    const bool on = On(c, NV500_LAYOUT_FIT) && On(c, NV500_LAYOUT_ZOOM);
    for (int id : {LY_ZOOM_EDIT, LY_ZOOM_SPIN, LY_ZOOM_LABEL})
        NVDlgEnable500(page, id, on);
}

// NVClearImagePageOptions runs at the start of the location, print layout and watermark rebuilds.
void InitLocation(HWND page, NVUiContext500* c)
{
    NVClearImagePageOptions(c->devmode);
    const bool centre = On(c, NV500_LAYOUT_CENTRE);
    // Centre shows checked only in graphics mode, while Left is checked whenever the centre bit is
    // clear. So outside graphics mode with the centre bit set, neither radio is checked.
    NVDlgCheck500(page, LY_LOC_CENTRE, centre && Graphics(c));
    NVDlgCheck500(page, LY_LOC_LEFT, !centre);
    // The location choice applies only to fit without zoom, in graphics mode. Turning zoom on also
    // clears the centre bit in OnZoomPercentClick.
    const bool on = On(c, NV500_LAYOUT_FIT) && !On(c, NV500_LAYOUT_ZOOM) && Graphics(c);
    for (int id : {LY_LOC_LABEL, LY_LOC_LEFT, LY_LOC_CENTRE})
        NVDlgEnable500(page, id, on);
}

void InitPrintLayout(HWND page, NVUiContext500* c)
{
    NVClearImagePageOptions(c->devmode);
    NVDlgCheck500(page, LY_NUP, On(c, NV500_LAYOUT_NUP));
    NVDlgEnable500(page, LY_NUP, Graphics(c));
    NVDlgEnable500(page, LY_NUP_BTN, On(c, NV500_LAYOUT_NUP) && Graphics(c));
    // Bit 0x0004 of pvFormFlags is recomputed on every call: cleared only for 2-up duplex, set
    // otherwise.
    if (TwoUpDuplex(c))
        Pv(c).pvFormFlags &= ~0x0004;
    else
        Pv(c).pvFormFlags |= 0x0004;
}

// The watermark box needs graphics mode. Its button also needs the stamp bit to be on.
void InitWatermark(HWND page, NVUiContext500* c)
{
    NVClearImagePageOptions(c->devmode);
    NVDlgCheck500(page, LY_STAMP, On(c, NV500_LAYOUT_STAMP));
    NVDlgEnable500(page, LY_STAMP, Graphics(c));
    NVDlgEnable500(page, LY_STAMP_BTN, On(c, NV500_LAYOUT_STAMP) && Graphics(c));
}

void InitRotate(HWND page, NVUiContext500* c)
{
    // A nonzero pvJobMode forces the rotate bit off and disables the box, so rotation survives
    // only for job mode 0.
    if (Pv(c).pvJobMode)
        Layout(c) &= ~NV500_LAYOUT_ROTATE;
    NVDlgEnable500(page, LY_ROTATE, Pv(c).pvJobMode == 0);
    NVDlgCheck500(page, LY_ROTATE, On(c, NV500_LAYOUT_ROTATE));
}

// Checks at most one radio, the one whose id equals LY_BIND_LEFT + pvBindingSide. Side 0 checks
// 10219 and side 2 checks 10221; a side above 2 checks none.
void CheckBinding(HWND page, NVUiContext500* c)
{
    for (int id = LY_BIND_LEFT; id <= LY_BIND_RIGHT; ++id)
        NVDlgCheck500(page, id, id == LY_BIND_LEFT + Pv(c).pvBindingSide);
}

void EnableBinding(HWND page, bool on)
{
    for (int id = LY_BIND_LEFT; id <= LY_BIND_RIGHT; ++id)
        NVDlgEnable500(page, id, on);
}

// There are three outcomes: controls destroyed, controls greyed, or controls set from the flags.
void InitDuplexCtrl(HWND page, NVUiContext500* c)
{
    const NVModelInfo500* m = c->modelRecord;
    // Without the model's duplex flag, every control from LY_DUPLEX through LY_BIND_RIGHT is
    // destroyed. StapleBinding tests GetDlgItem(LY_DUPLEX) so it copes with their absence.
    if (!(m->miFlags78 & NV500_F78_DUPLEX)) {
        for (int id = LY_DUPLEX; id <= LY_BIND_RIGHT; ++id)
            NVDlgDestroy500(page, id);
        return;
    }
    // When duplex is neither built in nor present in the device's option flags, the controls stay
    // but are greyed, and the devmode's duplex bit is not touched.
    if (!(m->miFlags78 & NV500_F78_DUPLEX_BUILTIN) && !(c->deviceProperty->dpOptionFlags & NV500_PROP_DUPLEX)) {
        for (int id = LY_DUPLEX; id <= LY_BIND_RIGHT; ++id)
            NVDlgEnable500(page, id, FALSE);
        return;
    }
    NVPrivate500& p = Pv(c);
    // The side is taken before CheckBinding runs, so the radios show the N-up binding.
    if (TwoUpDuplex(c))
        p.pvBindingSide = NVBindingOfNup500(p.pvNupBinding);
    NVDlgEnable500(page, LY_DUPLEX, TRUE);
    NVDlgCheck500(page, LY_DUPLEX, On(c, NV500_LAYOUT_DUPLEX));
    CheckBinding(page, c);
    // The duplex button and binding radios follow the duplex bit, except in 2-up duplex, where the
    // N-up binding decides the side.
    const bool on = On(c, NV500_LAYOUT_DUPLEX) && !(On(c, NV500_LAYOUT_NUP) && p.pvNupCode == 2);
    for (int id = LY_DUPLEX_BTN; id <= LY_BIND_RIGHT; ++id)
        NVDlgEnable500(page, id, on);
}

// With duplex on, a staple position that implies the binding side sets it
// and greys the binding radios; the others leave them to the person.
void StapleBinding(HWND page, NVUiContext500* c)
{
    // Returns early when duplex is off, the duplex box was destroyed, or the box is disabled. In
    // those cases the binding side is left alone.
    if (!On(c, NV500_LAYOUT_DUPLEX) || !GetDlgItem(page, LY_DUPLEX) || !IsWindowEnabled(GetDlgItem(page, LY_DUPLEX)))
        return;
    // Example: with staple on at position 4, implied is 2, so pvBindingSide becomes 2 and the
    // radios grey with 10221 checked. With staple off, implied is -1 and the radios re-enable
    // unless the page is in 2-up duplex.
    const int implied = StapleOn(c) ? ImpliedBinding(Pv(c).pvFinisherMode) : -1;
    if (implied >= 0)
        Pv(c).pvBindingSide = WORD(implied);
    EnableBinding(page, implied < 0 && !(On(c, NV500_LAYOUT_NUP) && Pv(c).pvNupCode == 2));
    CheckBinding(page, c);
}

bool StaplerInstalled(const DeviceProperty500* p)
{
    // Looks at no more than the first 10 output units, even when dpOutUnitCount is larger.
    for (WORD i = 0; i < p->dpOutUnitCount && i < 10; ++i)
        if (p->dpOutUnitIds[i] == 374)
            return true;
    return false;
}

bool CannotStaple(WORD id)
{
    // The listed paper kinds, and any id at or above NV500_USER_PAPER_BASE, block stapling.
    for (WORD x : {20, 27, 28, 31, 34, 37, 256, 515, 516, 525})
        if (id == x)
            return true;
    return id >= NV500_USER_PAPER_BASE;
}

void InitStapleCtrl(HWND page, NVUiContext500* c)
{
    // Without the model's staple flag, the controls from LY_STAPLE through LY_POS_LAST are hidden
    // rather than destroyed.
    if (!(c->modelRecord->miFlags80 & NV500_F80_STAPLE)) {
        for (int id = LY_STAPLE; id <= LY_POS_LAST; ++id)
            NVShowControl(page, id, FALSE);
        return;
    }
    const bool stapler = StaplerInstalled(c->deviceProperty);
    NVDlgEnable500(page, LY_STAPLE, stapler);
    // All positions are cleared first so that at most one, LY_POS_FIRST + pvFinisherMode, ends up
    // checked below.
    for (int id = LY_POS_FIRST; id <= LY_POS_LAST; ++id)
        NVDlgCheck500(page, id, FALSE);
    const WORD paper = NVGetPaperKind(NVEffectivePaper(c->devmode), c->paperList);
    // In this blocked case the staple box still mirrors the bit when a stapler exists, and the
    // stored position stays checked but greyed. The staple bit itself is not cleared.
    if (!stapler || !StapleOn(c) || CannotStaple(paper)) {
        NVDlgCheck500(page, LY_STAPLE, stapler && StapleOn(c));
        for (int id = LY_POS_LABEL; id <= LY_POS_LAST; ++id)
            NVDlgEnable500(page, id, FALSE);
        if (stapler && StapleOn(c))
            NVDlgCheck500(page, LY_POS_FIRST + Pv(c).pvFinisherMode, TRUE);
        return;
    }
    NVDlgCheck500(page, LY_STAPLE, TRUE);
    NVDlgCheck500(page, LY_POS_FIRST + Pv(c).pvFinisherMode, TRUE);
    const bool portrait = c->devmode->pub.dmOrientation != DMORIENT_LANDSCAPE;
    const bool twoUp = On(c, NV500_LAYOUT_NUP) && Pv(c).pvNupCode == 1;
    // Two facts choose the positions. The first is shortEdgeTop: portrait without 2-up, or
    // landscape with 2-up, where 2-up here means pvNupCode 1. The second is whether the paper kind
    // is one of 3, 5, 8, 12 or 14.
    const bool shortEdgeTop = portrait ? !twoUp : twoUp;
    bool large = false;
    for (WORD x : {3, 5, 8, 12, 14})
        large = large || paper == x;
    // top is true when the two facts agree. Example: portrait, no N-up, paper kind 9. Then
    // shortEdgeTop is true and large is false, so top is false: positions 3 and 4 are enabled and
    // position 1 is greyed. Positions 0 and 2 and the label are enabled in every case.
    const bool top = shortEdgeTop == large;
    NVDlgEnable500(page, LY_POS_FIRST + 1, top);
    NVDlgEnable500(page, LY_POS_FIRST + 3, !top);
    NVDlgEnable500(page, LY_POS_FIRST + 4, !top);
    for (int id : {int(LY_POS_LABEL), int(LY_POS_FIRST), LY_POS_FIRST + 2})
        NVDlgEnable500(page, id, TRUE);
    // Brings the binding radios in line with the position now checked.
    StapleBinding(page, c);
}

// The order matters. MakeOutputPaperCombo may rewrite pvOutputPaper before zoom is shown.
// InitDuplexCtrl must run before InitStapleCtrl, because StapleBinding reads whether LY_DUPLEX is
// enabled.
void RebuildAll(HWND page, NVUiContext500* c)
{
    InitFitCheck(page, c);
    MakeOutputPaperCombo(page, c);
    InitZoomCheck(page, c);
    InitZoomEdit(page, c);
    InitLocation(page, c);
    InitPrintLayout(page, c);
    InitWatermark(page, c);
    InitRotate(page, c);
    InitDuplexCtrl(page, c);
    InitStapleCtrl(page, c);
}

// Refreshes only the controls that depend on the fit and zoom bits.
void RebuildZoom(HWND page, NVUiContext500* c)
{
    InitFitCheck(page, c);
    MakeOutputPaperCombo(page, c);
    InitZoomCheck(page, c);
    InitZoomEdit(page, c);
    InitLocation(page, c);
}

// ---- handlers -------------------------------------------------------------------------------

void OnFitCheckClick(HWND page, NVUiContext500* c)
{
    // The handler reads the stored bit rather than the checkbox: fit on means this click turns it
    // off.
    NVPrivate500& p = Pv(c);
    Devmode500* dm = c->devmode;
    if (On(c, NV500_LAYOUT_FIT)) {
        const NVPaperEntry500* e = NVFindPaperEntry(c->paperList, WORD(dm->pub.dmPaperSize));
        // The document paper itself is out of range, so fit stays on. InitFitCheck puts the
        // checkbox back to the unchanged bit.
        if (e && (e->flags & NV500_PAPER_OUT_OF_RANGE)) {
            NVDlgTell500(page, c, 9000, 9506);
            InitFitCheck(page, c);
            return;
        }
        // The layout flags and output paper are saved so that a declined duplex question can put
        // fit back.
        const WORD layout = p.pvLayoutFlags;
        const SHORT output = p.pvOutputPaper;
        p.pvOutputPaper = dm->pub.dmPaperSize;
        p.pvLayoutFlags &= ~(NV500_LAYOUT_FIT | NV500_LAYOUT_ZOOM);
        const WORD bin = p.pvOutputBin;
        // Under case 1 with a non-user paper, an output bin other than 300, 301 or 307 is replaced
        // by FirstTray after message 9027.
        if (Kind(c, 1) && p.pvOutputPaper != NV500_USER_PAPER && bin != 300 && bin != 301 && bin != 307) {
            NVDlgTell500(page, c, 9000, 9027);
            p.pvOutputBin = FirstTray(c->modelRecord);
        }
        if (Kind(c, 1) && Kind(c, 4) && (p.pvOutputFlags & NV500_OUT_OFFSET_STACK)) {
            NVDlgTell500(page, c, 9000, 9040);
            p.pvOutputFlags &= BYTE(~NV500_OUT_OFFSET_STACK);
        }
        // kept becomes false when the person refuses to drop duplex. Fit is then restored to on,
        // and the staple questions are skipped.
        bool kept = true;
        if (On(c, NV500_LAYOUT_DUPLEX) && Kind(c, 7)) {
            if (NVDlgAsk500(page, c, 9000, 9052)) {
                ClearDuplex(page, c);
            } else {
                p.pvLayoutFlags = layout;
                p.pvOutputPaper = output;
                kept = false;
            }
        }
        if (kept && StapleOn(c) && Kind(c, 10) && NVDlgAsk500(page, c, 9000, 9053)) {
            p.pvOutputFlags &= BYTE(~NV500_OUT_STAPLE);
            InitStapleCtrl(page, c);
        }
        if (kept && NVCheckStapleConflict(page, c, dm) && NVDlgAsk500(page, c, 9000, 9049)) {
            p.pvFinisherMode = 0;
            InitStapleCtrl(page, c);
        }
        // Bit 0x0001 is raised on every path that turns fit off and reaches here, including the
        // declined one.
        c->pageStaleFlags |= 0x0001;
    } else {
        // Fit is set first and then tested. Under case 1, a bin outside 300, 301 and 307, or
        // offset stacking under case 4, turns fit back off with a message.
        p.pvLayoutFlags |= NV500_LAYOUT_FIT;
        const WORD bin = p.pvOutputBin;
        if (Kind(c, 1)) {
            if (bin != 300 && bin != 301 && bin != 307) {
                NVDlgTell500(page, c, 9000, 9027);
                p.pvLayoutFlags &= ~NV500_LAYOUT_FIT;
            }
            // The On(FIT) test keeps message 9036 from showing after the bin test has already
            // refused.
            if (Kind(c, 4) && (p.pvOutputFlags & NV500_OUT_OFFSET_STACK) && On(c, NV500_LAYOUT_FIT)) {
                NVDlgTell500(page, c, 9000, 9036);
                p.pvLayoutFlags &= ~NV500_LAYOUT_FIT;
            }
        }
        // Under case 7, duplex cannot stay with fit: duplex is cleared and fit is kept.
        if (On(c, NV500_LAYOUT_DUPLEX) && On(c, NV500_LAYOUT_FIT) && Kind(c, 7)) {
            NVDlgMessage500(page, c, 9500, 9504, MB_OK | MB_ICONEXCLAMATION);
            ClearDuplex(page, c);
        }
    }
    // Every path that does not return early, refusals included, recomputes the zoom and redraws
    // the fit, zoom and location controls from the stored bits.
    NVRecalcZoom500(c);
    RebuildZoom(page, c);
    NVRedrawPicture500(page, 10000);
}

void OnOutputPaperComboChange(HWND page, NVUiContext500* c)
{
    const int row = NVComboCur500(page, LY_OUT);
    if (row < 0)
        return;
    NVPrivate500& p = Pv(c);
    // Snapshot for restore. restore also rebuilds the combo, which reselects the old paper.
    const SHORT saved = p.pvOutputPaper;
    const WORD savedUnit = p.pvOutCustomUnit, savedWidth = p.pvOutCustomWidth, savedLength = p.pvOutCustomLength;
    auto restore = [&] {
        p.pvOutputPaper = saved;
        p.pvOutCustomUnit = savedUnit, p.pvOutCustomWidth = savedWidth, p.pvOutCustomLength = savedLength;
        MakeOutputPaperCombo(page, c);
    };
    const WORD form = WORD(NVComboData500(page, LY_OUT, row));
    p.pvOutputPaper = SHORT(form);
    // For user papers, the size is copied into the pvOutCustom fields. With the mm flag, a width
    // of 2100 is stored as is with unit 1. Without it, the width goes through
    // NVConvertMmInch(width, 1) and unit 0 is stored.
    if (form == NV500_USER_PAPER || form >= NV500_USER_PAPER_BASE) {
        if (const NVPaperEntry500* e = NVFindPaperEntry(c->paperList, form)) {
            // The list keeps 0.1 mm; a paper entered in 0.01 inch keeps that unit.
            const bool mm = e->flags & NV500_PAPER_UNIT_MM;
            p.pvOutCustomUnit = mm ? 1 : 0;
            p.pvOutCustomWidth = mm ? WORD(e->width) : NVConvertMmInch(WORD(e->width), 1);
            p.pvOutCustomLength = mm ? WORD(e->length) : NVConvertMmInch(WORD(e->length), 1);
        }
    }
    DWORD flags = 0;
    // Long-paper conflict: answering yes forces both resolution pairs to 300 and dmDefaultSource
    // to 3. Answering no undoes the paper choice.
    if (NVCheckSettingConflicts(c, c->devmode, &flags) && (flags & NV500_CONFLICT_LONG_PAPER)) {
        if (NVDlgMessage500(page, c, 9500, 9502, MB_YESNO | MB_ICONEXCLAMATION) == IDYES) {
            p.pvHtResolutionX = p.pvHtResolutionY = 300;
            p.pvResolutionX = p.pvResolutionY = 300;
            c->devmode->pub.dmDefaultSource = 3;
            c->pageStaleFlags |= 0x0001;
        } else {
            restore();
            NVRedrawPicture500(page, 10001);
            return;
        }
        NVRedrawPicture500(page, 10001);
    }
    const WORD bin = p.pvOutputBin;
    const bool front = bin == 300 || bin == 301 || bin == 306 || bin == 307;
    UINT refusal = 0;
    // Refusals are tried in order. Under case 1, a bin outside 300, 301, 306 and 307 gives 9027.
    // Otherwise, offset stacking under case 4 gives 9036. Failing both, case 10 with bin 306 gives
    // 9027. Any refusal restores the previous paper.
    if (Kind(c, 1))
        refusal = !front ? 9027 : Kind(c, 4) && (p.pvOutputFlags & NV500_OUT_OFFSET_STACK) ? 9036 : 0;
    if (!refusal && Kind(c, 10) && bin == 306)
        refusal = 9027;
    if (refusal) {
        NVDlgTell500(page, c, 9000, refusal);
        restore();
        return;
    }
    // Under case 7, duplex is dropped without asking. This branch skips the staple questions and
    // InitStapleCtrl.
    if (On(c, NV500_LAYOUT_DUPLEX) && Kind(c, 7)) {
        NVDlgMessage500(page, c, 9500, 9504, MB_OK | MB_ICONEXCLAMATION);
        ClearDuplex(page, c);
    } else {
        // Staple under case 10 is dropped only with consent. Refusing restores the previous paper.
        if (StapleOn(c) && Kind(c, 10)) {
            if (!NVDlgAsk500(page, c, 9000, 9048)) {
                restore();
                NVRedrawPicture500(page, 10000);
                return;
            }
            p.pvOutputFlags &= BYTE(~NV500_OUT_STAPLE);
            NVDlgCheck500(page, LY_STAPLE, FALSE);
        }
        // A staple position conflict resets pvFinisherMode to 0 on consent, or undoes the paper
        // choice.
        if (NVCheckStapleConflict(page, c, c->devmode)) {
            if (!NVDlgAsk500(page, c, 9000, 9049)) {
                restore();
                NVRedrawPicture500(page, 10000);
                return;
            }
            p.pvFinisherMode = 0;
        }
        InitStapleCtrl(page, c);
    }
    // The zoom follows the output paper whichever way the handler ends.
    if (!On(c, NV500_LAYOUT_ZOOM)) {
        NVRecalcZoom500(c);
        ShowZoom(page, c);
    }
    NVRedrawPicture500(page, 10000);
}

void OnZoomPercentClick(HWND page, NVUiContext500* c)
{
    // Turning zoom off lets NVRecalcZoom500 derive the value again. Turning it on keeps the
    // current value as the start and clears the centre bit.
    if (On(c, NV500_LAYOUT_ZOOM)) {
        Layout(c) &= ~NV500_LAYOUT_ZOOM;
        NVRecalcZoom500(c);
    } else {
        Layout(c) = WORD((Layout(c) | NV500_LAYOUT_ZOOM) & ~NV500_LAYOUT_CENTRE);
    }
    InitZoomCheck(page, c);
    InitZoomEdit(page, c);
    InitLocation(page, c);
    NVRedrawPicture500(page, 10000);
}

void StoreZoom(NVUiContext500* c, long v)
{
    // X and Y get the same percentage, narrowed to WORD.
    Pv(c).pvZoomX = Pv(c).pvZoomY = WORD(v);
}

void OnZoomEditChange(HWND page, NVUiContext500* c, int code)
{
    char text[16] = {};
    // The text is read as ANSI, at most 15 characters, and strtol parses its leading number.
    GetDlgItemTextA(page, LY_ZOOM_EDIT, text, sizeof text);
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (code == EN_CHANGE) {
        // Empty text stores nothing, so the person can clear the edit and retype.
        if (!text[0])
            return;
        // A negative number undoes the last edit.
        if (v < 0) {
            g_writingZoom = true;
            SendDlgItemMessageW(page, LY_ZOOM_EDIT, EM_UNDO, 0, 0);
            g_writingZoom = false;
        } else if (end && !*end) {
            StoreZoom(c, v);
        } else if (v != 0) {
            g_writingZoom = true;
            SetDlgItemInt(page, LY_ZOOM_EDIT, UINT(v), FALSE);
            const int n = GetWindowTextLengthW(GetDlgItem(page, LY_ZOOM_EDIT));
            SendDlgItemMessageW(page, LY_ZOOM_EDIT, EM_SETSEL, n, n);
            g_writingZoom = false;
            StoreZoom(c, v);
        } else {
            g_writingZoom = true;
            SetDlgItemTextW(page, LY_ZOOM_EDIT, (LPCWSTR)u"");
            g_writingZoom = false;
        }
    } else if (code == EN_KILLFOCUS) {
        // On focus loss the value is clamped to 50..200. For example, 250 is written back and
        // stored as 200, and empty text parses as 0 and becomes 50.
        const long held = v > 200 ? 200 : v < 50 ? 50 : v;
        if (held != v) {
            g_writingZoom = true;
            SetDlgItemInt(page, LY_ZOOM_EDIT, UINT(held), FALSE);
            g_writingZoom = false;
        }
        StoreZoom(c, held);
    } else {
        return;
    }
    NVRedrawPicture500(page, 10000);
}

void OnZoomSpin(HWND page, NVUiContext500* c)
{
    const LRESULT pos = SendDlgItemMessageW(page, LY_ZOOM_SPIN, UDM_GETPOS, 0, 0);
    // A nonzero high word from UDM_GETPOS means the position could not be read, so nothing is
    // stored.
    if (HIWORD(pos))
        return;
    StoreZoom(c, LOWORD(pos));
    NVRedrawPicture500(page, 10000);
}

void OnLocationRadioClick(HWND page, NVUiContext500* c, int id)
{
    if (id == LY_LOC_LEFT)
        Layout(c) &= ~NV500_LAYOUT_CENTRE;
    else
        Layout(c) |= NV500_LAYOUT_CENTRE;
    // The radios are re-checked from the bit, not from the click.
    InitLocation(page, c);
}

void OnPrintLayoutCheckClick(HWND page, NVUiContext500* c)
{
    NVPrivate500& p = Pv(c);
    const bool portrait = c->devmode->pub.dmOrientation != DMORIENT_LANDSCAPE;
    if (On(c, NV500_LAYOUT_NUP)) {
        Layout(c) &= ~NV500_LAYOUT_NUP;
    } else {
        Layout(c) |= NV500_LAYOUT_NUP;
        // Turning N-up on with code 1 adjusts pvNupOrder to the orientation: portrait with order 6
        // becomes 4, and landscape with any other order becomes 6.
        if (p.pvNupCode == 1) {
            if (portrait && p.pvNupOrder == 6)
                p.pvNupOrder = 4;
            else if (!portrait && p.pvNupOrder != 6)
                p.pvNupOrder = 6;
        } else if (p.pvNupCode == 2) {
            p.pvBindingSide = NVBindingOfNup500(p.pvNupBinding);
        }
        // On a staple position conflict, consent resets the position to 0 and refusal leaves N-up
        // off.
        if (NVCheckStapleConflict(page, c, c->devmode)) {
            if (NVDlgAsk500(page, c, 9000, 9049))
                p.pvFinisherMode = 0;
            else
                Layout(c) &= ~NV500_LAYOUT_NUP;
        }
    }
    // dmDuplex is recomputed, then the groups that read N-up are refreshed in the same order as
    // RebuildAll.
    c->devmode->pub.dmDuplex = DuplexMode(*c->devmode);
    InitDuplexCtrl(page, c);
    InitStapleCtrl(page, c);
    InitPrintLayout(page, c);
    NVRedrawPicture500(page, 10000);
}

void OnPrintLayoutBtnPushed(HWND page, NVUiContext500* c)
{
    // Afterwards, the three groups that read N-up state are refreshed, whatever the dialog
    // changed.
    NVOpenPrintLayoutDialog(page, c);
    InitDuplexCtrl(page, c);
    InitStapleCtrl(page, c);
    InitPrintLayout(page, c);
    NVRedrawPicture500(page, 10000);
}

void OnWatermarkCheckClick(HWND page, NVUiContext500* c)
{
    if (On(c, NV500_LAYOUT_STAMP)) {
        Layout(c) &= ~NV500_LAYOUT_STAMP;
    } else {
        // A watermark the store cannot give stays off.
        if (NVLoadStampRecord(Pv(c).pvStamp.wStampID, c) == -1) {
            InitWatermark(page, c);
            return;
        }
        Layout(c) |= NV500_LAYOUT_STAMP;
    }
    InitWatermark(page, c);
    NVRedrawPicture500(page, 10001);
}

void OnWatermarkBtnPushed(HWND page, NVUiContext500* c)
{
    NVOpenStampDialog(page, c);
    InitWatermark(page, c);
    NVRedrawPicture500(page, 10001);
}

void OnRotateCheckClick(HWND page, NVUiContext500* c)
{
    // InitRotate disables the box when pvJobMode is nonzero, so the toggle is reached for job mode
    // 0.
    Layout(c) ^= NV500_LAYOUT_ROTATE;
    NVDlgCheck500(page, LY_ROTATE, On(c, NV500_LAYOUT_ROTATE));
    NVRedrawPicture500(page, 10000);
}

void OnDuplexClick(HWND page, NVUiContext500* c)
{
    Devmode500* work = nullptr;
    NVPaperList500* list = nullptr;
    // When the backup fails, nothing changes. After a successful backup, every path reaches
    // NVRestoreWorkData. commit is true only when no conflict blocked the change, or the person
    // agreed to switch the N-up code to 1.
    if (!NVBackupWorkData(c, &work, &list))
        return;
    Layout(c) ^= NV500_LAYOUT_DUPLEX;
    const bool switchedOn = On(c, NV500_LAYOUT_DUPLEX);
    bool commit = false;
    // The side is set from the staple position before the conflict check, so the check sees it.
    if (StapleOn(c) && ImpliedBinding(Pv(c).pvFinisherMode) >= 0) {
        Pv(c).pvBindingSide = WORD(ImpliedBinding(Pv(c).pvFinisherMode));
        CheckBinding(page, c);
    }
    // Under case 8, with duplex switched on or staple on, message 9034 is shown and commit stays
    // false.
    if ((switchedOn || StapleOn(c)) && Kind(c, 8)) {
        NVDlgTell500(page, c, 9000, 9034);
    } else {
        DWORD flags = 0;
        NVCheckSettingConflicts(c, c->devmode, &flags);
        if (flags & NV500_CONFLICT_DUPLEX) {
            NVDlgMessage500(page, c, 9500, 9505, MB_OK | MB_ICONEXCLAMATION);
        } else if (flags & NV500_CONFLICT_NUP_DUPLEX) {
            if (NVDlgAsk500(page, c, 9000, 9006)) {
                commit = true;
                Pv(c).pvFormFlags |= 0x0004;
                Pv(c).pvNupCode = 1;
            }
        } else {
            // With no conflict reported, the change commits unless the long-paper flag is set.
            commit = !(flags & NV500_CONFLICT_LONG_PAPER);
        }
    }
    NVRestoreWorkData(c, c->devmode, c->paperList, commit);
    // After the restore, dmDuplex and the controls are rebuilt from whatever the devmode now
    // holds.
    c->devmode->pub.dmDuplex = DuplexMode(*c->devmode);
    InitDuplexCtrl(page, c);
    StapleBinding(page, c);
    InitPrintLayout(page, c);
    NVRedrawPicture500(page, 10000);
}

void OnBindingRadioClick(HWND page, NVUiContext500* c, int id)
{
    // The side is the radio's offset from LY_BIND_LEFT, so 10221 gives 2.
    Pv(c).pvBindingSide = WORD(id - LY_BIND_LEFT);
    c->devmode->pub.dmDuplex = DuplexMode(*c->devmode);
    CheckBinding(page, c);
    NVRedrawPicture500(page, 10000);
}

void OnStapleClick(HWND page, NVUiContext500* c)
{
    NVPrivate500& p = Pv(c);
    // The bit is toggled first. off clears the bit rather than toggling it back, then refreshes
    // the staple and binding controls.
    p.pvOutputFlags ^= NV500_OUT_STAPLE;
    auto off = [&] {
        p.pvOutputFlags &= BYTE(~NV500_OUT_STAPLE);
        InitStapleCtrl(page, c);
        StapleBinding(page, c);
    };
    if (StapleOn(c) && Kind(c, 10)) {
        NVDlgTell500(page, c, 9000, 9511);
        return off();
    }
    // Staple with 2-up duplex is kept only if the person agrees to switch pvNupCode to 1.
    if (StapleOn(c) && TwoUpDuplex(c)) {
        if (!NVDlgAsk500(page, c, 9000, 9050))
            return off();
        p.pvNupCode = 1;
    }
    if (NVCheckStapleConflict(page, c, c->devmode)) {
        if (!NVDlgAsk500(page, c, 9000, 9049))
            return off();
        p.pvFinisherMode = 0;
    }
    // Stapling moves the output bin to 306 with message 9509 and raises stale bit 0x0001.
    if (StapleOn(c) && p.pvOutputBin != 306) {
        NVDlgTell500(page, c, 9000, 9509);
        p.pvOutputBin = 306;
        c->pageStaleFlags |= 0x0001;
    }
    InitStapleCtrl(page, c);
    StapleBinding(page, c);
    InitPrintLayout(page, c);
    NVRedrawPicture500(page, 10000);
}

void OnStaplePosRadioClick(HWND page, NVUiContext500* c, int id)
{
    // The position is the radio's offset from LY_POS_FIRST, 0 to 4.
    Pv(c).pvFinisherMode = WORD(id - LY_POS_FIRST);
    for (int r = LY_POS_FIRST; r <= LY_POS_LAST; ++r)
        NVDlgCheck500(page, r, r == id);
    StapleBinding(page, c);
    NVRedrawPicture500(page, 10000);
}

void OnLayoutPageSetActive(HWND page, NVUiContext500* c)
{
    // Bit 0x0002 of pageStaleFlags triggers a full rebuild when the page becomes active, and the
    // bit is cleared afterwards. A result of 0 lets the page activate.
    if (c->pageStaleFlags & 0x0002) {
        RebuildAll(page, c);
        c->pageStaleFlags &= ~0x0002;
    }
    SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
}

BOOL OnCommand(HWND page, NVUiContext500* c, int id, int code)
{
    // Each recognised id returns TRUE even when its notification code is ignored.
    const bool click = code == BN_CLICKED;
    switch (id) {
    case NV500_PAGE_VERSION:
        if (click)
            NVShowVersionDialog(page, c);
        return TRUE;
    case LY_FIT:
        if (click)
            OnFitCheckClick(page, c);
        return TRUE;
    case LY_OUT:
        if (code == CBN_SELCHANGE)
            OnOutputPaperComboChange(page, c);
        return TRUE;
    case LY_ZOOM:
        if (click)
            OnZoomPercentClick(page, c);
        return TRUE;
    case LY_ZOOM_EDIT:
        // Edit notifications are ignored while the page itself is writing the edit.
        if (!g_writingZoom)
            OnZoomEditChange(page, c, code);
        return TRUE;
    case LY_LOC_LEFT:
    case LY_LOC_CENTRE:
        if (click)
            OnLocationRadioClick(page, c, id);
        return TRUE;
    case LY_NUP:
        if (click)
            OnPrintLayoutCheckClick(page, c);
        return TRUE;
    case LY_NUP_BTN:
        if (click)
            OnPrintLayoutBtnPushed(page, c);
        return TRUE;
    case LY_STAMP:
        if (click)
            OnWatermarkCheckClick(page, c);
        return TRUE;
    case LY_STAMP_BTN:
        if (click)
            OnWatermarkBtnPushed(page, c);
        return TRUE;
    case LY_ROTATE:
        if (click)
            OnRotateCheckClick(page, c);
        return TRUE;
    case LY_DUPLEX:
        if (click)
            OnDuplexClick(page, c);
        return TRUE;
    case LY_DUPLEX_BTN:
        if (click)
            NVOpenDuplexDialog(page, c);
        return TRUE;
    case LY_STAPLE:
        if (click)
            OnStapleClick(page, c);
        return TRUE;
    }
    // These range tests run after the switch and catch every radio in each range, including ids
    // that have no case.
    if (id >= LY_BIND_LEFT && id <= LY_BIND_RIGHT) {
        if (click)
            OnBindingRadioClick(page, c, id);
        return TRUE;
    }
    if (id >= LY_POS_FIRST && id <= LY_POS_LAST) {
        if (click)
            OnStaplePosRadioClick(page, c, id);
        return TRUE;
    }
    return FALSE;
}

} // namespace

INT_PTR CALLBACK fnLayoutSettingsPage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    NVUiContext500* c = NVPageContext500(page, msg, lParam);
    // Without a context or devmode, the page handles nothing.
    if (!c || !c->devmode)
        return FALSE;
    switch (msg) {
    case WM_INITDIALOG:
        NVDlgDestroy500(page, LY_UNUSED);
        RebuildAll(page, c);
        NVCreateImageLists(c);
        NVStartPagePictures500(page);
        // Bit 0x02 of documentSheetKind is cleared at init and set again on PSN_APPLY.
        c->documentSheetKind &= ~0x02u;
        NVDlgStart500(page, c, 5);
        return TRUE;
    case WM_COMMAND: return OnCommand(page, c, LOWORD(wParam), HIWORD(wParam));
    case WM_HSCROLL:
    case WM_VSCROLL:
        // Only scroll messages from the zoom spin reach OnZoomSpin.
        if ((HWND)lParam == GetDlgItem(page, LY_ZOOM_SPIN))
            OnZoomSpin(page, c);
        return TRUE;
    case WM_DRAWITEM: return NVDrawPageItem500(page, c, (const DRAWITEMSTRUCT*)lParam);
    case WM_MEASUREITEM: return NVMeasurePageItem500(page, (MEASUREITEMSTRUCT*)lParam);
    case WM_NOTIFY: {
        const NMHDR* n = (const NMHDR*)lParam;
        BOOL answer;
        // Notifications common to the pages are handled first, and their answer is returned.
        if (NVPageCommonNotify500(page, c, n, 1200, &answer))
            return answer;
        switch (n->code) {
        case PSN_SETACTIVE: OnLayoutPageSetActive(page, c); return TRUE;
        case PSN_APPLY:
            NVQuitHelp(page, c);
            c->documentSheetKind |= 0x02;
            NVPageApplied500(page, c, c->pageLayout);
            return TRUE;
        }
        return FALSE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU: return NVDlgHelp500(page, c, msg, wParam, lParam, kLayoutHelp);
    case WM_DESTROY: NVToolTipDestroy(0xFFFF); return FALSE;   // every slot of the thread
    }
    return FALSE;
}
