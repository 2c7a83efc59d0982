// The Layout page of the document sheet: zoom to an output paper, the
// watermark switch, rotation, and the duplex, print-layout and staple
// controls with the rules that keep them consistent.
#include <cstring>
#include "common/helpers.h"
#include "dialogs.h"
#include "dlgcommon.h"
#include "watermark.h"

// The watermark dialog the watermark settings button opens (a build
// without it leaves the button disabled).
DLGPROC g_NVStampDlgProc = fnStampDlg;

namespace {

// Slot passed to NVToolTipCreate when the page initializes.
const WORD kSlot = 5;
// Control ids of the page; the binding-edge controls 10218 to 10221 and the staple group 10222 to
// 10228 are also handled as ranges below.
const int kZoom = 10201, kOutPaper = 10203, kManual = 10204, kRatio = 10205, kRatioUpDown = 10206;
const int kUpLeft = 10209, kCenter = 10210, kMerge = 10211, kMergeBtn = 10212, kStamp = 10213, kStampBtn = 10214;
const int kReverse = 10215, kDuplex = 10216, kDuplexBtn = 10217, kStaple = 10222, kScale = 10229;

DEVMODEW* Dm(UiData* ui) { return ui->pDevmode; }
NVPrivate* P(UiData* ui) { return NVPriv(ui->pDevmode); }
// Nonzero from NVWarningCheck for the numbered kind is treated as a conflict with the current
// devmode; the handlers use kinds 1, 2, 4 and 7.
bool Rule(UiData* ui, int kind) { return NVWarningCheck(ui, Dm(ui), kind) != 0; }
bool DuplexOn(UiData* ui) { return (P(ui)->LayoutFlags & NVLAYOUT_DUPLEX) != 0; }
bool StapleOn(UiData* ui) { return (P(ui)->LayoutFlags & NVLAYOUT_STAPLE) != 0; }
bool MergeOn(UiData* ui) { return (P(ui)->LayoutFlags & NVLAYOUT_NUP) != 0; }
bool ZoomOn(UiData* ui) { return (P(ui)->OptionFlags & NVOPT_ZOOMPAPER) != 0; }
// Bit 0x0008 of ZoomFlags means the ratio was set by hand; when clear, the ratio is recomputed
// from the papers.
bool Manual(UiData* ui) { return (P(ui)->ZoomFlags & 0x0008) != 0; }
// Every page message adds the exclamation icon to the buttons asked for.
int Ask(HWND hDlg, UiData* ui, UINT caption, UINT text, UINT buttons) {
    return NVDlgMessage(hDlg, ui, caption, text, buttons | MB_ICONEXCLAMATION);
}
bool Yes(HWND hDlg, UiData* ui, UINT text) { return Ask(hDlg, ui, 9000, text, MB_YESNO) == IDYES; }
void Refresh(HWND hDlg) { NVRefreshSummary(hDlg, TRUE, TRUE); }
void Check(HWND hDlg, int id, bool on) { CheckDlgButton(hDlg, id, on ? BST_CHECKED : BST_UNCHECKED); }

// Builds once a zero-ended table of control id and help id pairs, each help id being the control
// id minus 8999, as 10201 to 1202. 10200 to 10228 less two ids gives 27 pairs, four more follow,
// so 62 entries and the terminator fill an array of 81. The static initializer runs once even with
// several sheet threads.
const DWORD* HelpIds() {
    static DWORD ids[2 * 40 + 1];
    static const bool made = [] {
        int n = 0;
        for (DWORD id = 10200; id <= 10228; ++id) {
            if (id == 10207 || id == 10223)
                continue;
            ids[n++] = id;
            ids[n++] = id - 8999;
        }
        for (DWORD id : {10004u, 10000u, 10001u, 10002u}) {
            ids[n++] = id;
            ids[n++] = id - 8999;
        }
        ids[n] = 0;
        return true;
    }();
    (void)made;
    return ids;
}

// ---- duplex, binding edge and staple rules ----------------------------------------------

}  // namespace

// Derives dmDuplex from edge and orientation: portrait with edge 1 gives horizontal and edges 0 or
// 2 vertical, landscape the reverse, so landscape with edge 1 is vertical. Duplex off gives
// simplex. Returns 1 on every path.
BOOL ChangeDmDuplex(UiData* ui) {
    DEVMODEW* dm = Dm(ui);
    if (!DuplexOn(ui)) {
        dm->dmDuplex = DMDUP_SIMPLEX;
        return 1;
    }
    const WORD edge = P(ui)->DuplexBinding;
    const bool portrait = dm->dmOrientation == DMORIENT_PORTRAIT;
    const bool horizontal = portrait ? edge == 1 : edge != 1;
    dm->dmDuplex = horizontal ? DMDUP_HORIZONTAL : DMDUP_VERTICAL;
    return 1;
}

// Staple positions 1, 3 and 4 fix the binding edge at 1, 0 and 2; any other position keeps the
// current edge.
WORD _ChangeBindPos(const NVPrivate* p) {
    switch (p->StaplePosition) {
    case 1: return 1;
    case 3: return 0;
    case 4: return 2;
    default: return p->DuplexBinding;
    }
}

namespace {

// True only when stapling is on at one of the positions that fix the edge.
bool StapleLocksEdge(UiData* ui) {
    const WORD pos = P(ui)->StaplePosition;
    return StapleOn(ui) && (pos == 1 || pos == 3 || pos == 4);
}

// Open direction 0 binds at edge 2, 1 at edge 0 and any other value at edge 1.
WORD EdgeFromOpenDirection(WORD dir) { return dir == 0 ? 2 : dir == 1 ? 0 : 1; }

void EnableEdges(HWND hDlg, BOOL on) {
    for (int id = 10218; id <= 10221; ++id)
        NVDlgEnable(hDlg, id, on);
}
void CheckEdge(HWND hDlg, UiData* ui) {
    // An edge above 2 shows as edge 0, so the checked radio always lies within 10219 to 10221.
    const WORD edge = P(ui)->DuplexBinding <= 2 ? P(ui)->DuplexBinding : 0;
    CheckRadioButton(hDlg, 10219, 10221, 10219 + edge);
}

// With duplex on, a staple on the top, left or right edge binds there.
void FollowStaple(HWND hDlg, UiData* ui) {
    if (!DuplexOn(ui))
        return;
    // A locking staple overrides the stored edge, greys the edge radios and updates dmDuplex;
    // otherwise the radios are handed back to the user.
    if (StapleLocksEdge(ui)) {
        P(ui)->DuplexBinding = _ChangeBindPos(P(ui));
        CheckEdge(hDlg, ui);
        EnableEdges(hDlg, FALSE);
        ChangeDmDuplex(ui);
    } else {
        EnableEdges(hDlg, TRUE);
        CheckEdge(hDlg, ui);
    }
}

bool HasDuplex(UiData* ui) { return (ui->pModel->wModelFlags1 & 0x0020) || (ui->pModel->wModelFlags4 & 0x0001); }

}  // namespace

// Three outcomes: a model without duplex loses the controls, a printer without the duplex unit
// shows them disabled, and otherwise the box is live. The settings button and edge controls stay
// disabled while merge kind 2 sets the edge itself. Returns 1 in all three.
BOOL InitializeDuplexCheck(HWND hDlg, UiData* ui) {
    if (!HasDuplex(ui)) {
        for (int id = 10216; id <= 10221; ++id)
            NVDlgDestroy(hDlg, id);
        return 1;
    }
    if (!(ui->pDevProp->OptionBits & NVPROP_DUPLEX_UNIT)) {
        for (int id = 10216; id <= 10221; ++id)
            NVDlgEnable(hDlg, id, FALSE);
        return 1;
    }
    NVDlgEnable(hDlg, kDuplex, TRUE);
    Check(hDlg, kDuplex, DuplexOn(ui));
    CheckEdge(hDlg, ui);
    const BOOL on = DuplexOn(ui) && !(MergeOn(ui) && P(ui)->NupKind == 2);
    for (int id = 10217; id <= 10221; ++id)
        NVDlgEnable(hDlg, id, on);
    return 1;
}

// Returns 0 only for a model without stapling, whose controls are hidden; every other outcome
// returns 1 with the group disabled or partly enabled.
BOOL InitializeStapleCheck(HWND hDlg, UiData* ui) {
    const int all[] = {10222, 10223, 10224, 10225, 10226, 10227, 10228};
    if (!(ui->pModel->wModelFlags3 & 0x0004)) {
        for (int id : all)
            NVDlgDispWindow(hDlg, id, FALSE);
        return 0;
    }
    const NVDeviceProperty* prop = ui->pDevProp;
    bool stapler = false;
    // A stapler counts as present when any of the first ten output trays reports code 9; trays
    // past ten are not looked at.
    for (WORD i = 0; i < prop->OutputTrayCount && i < 10; ++i)
        stapler |= prop->OutputTrays[i] == 9;
    if (!stapler) {
        for (int id : all)
            NVDlgEnable(hDlg, id, FALSE);
        return 1;
    }
    NVDlgEnable(hDlg, kStaple, TRUE);
    Check(hDlg, kStaple, StapleOn(ui));
    if (!StapleOn(ui)) {
        for (int id = 10223; id <= 10228; ++id)
            NVDlgEnable(hDlg, id, FALSE);
        return 1;
    }
    const WORD pos = P(ui)->StaplePosition <= 4 ? P(ui)->StaplePosition : 0;
    CheckRadioButton(hDlg, 10224, 10228, 10224 + pos);
    // The paper checked is the zoom output paper while zooming is on, otherwise the document
    // paper, converted through the form table.
    const WORD paper = NVGetPrnFormId(WORD(ZoomOn(ui) ? P(ui)->ZoomPaper : Dm(ui)->dmPaperSize), ui->pFormBase);
    bool noPositions = paper >= 1000;
    for (WORD id : {256, 37, 20, 28, 27, 34, 31, 516, 515, 513})
        noPositions |= paper == id;
    // Form ids of 1000 and up and the listed ids keep the staple box enabled but every position
    // off.
    if (noPositions) {
        for (int id = 10223; id <= 10228; ++id)
            NVDlgEnable(hDlg, id, FALSE);
        return 1;
    }
    const bool portrait = Dm(ui)->dmOrientation == DMORIENT_PORTRAIT;
    const bool twoUp = P(ui)->NupKind == 1 && MergeOn(ui);
    // Portrait without 2-up gives class 1 and landscape without it class 2; 2-up from merge kind 1
    // swaps them.
    const int cls = portrait ? (twoUp ? 2 : 1) : (twoUp ? 1 : 2);
    bool longPaper = false;
    for (WORD id : {8, 12, 3, 5, 14})
        longPaper |= paper == id;
    // Enabled positions: top-left, top, top-right, left, right.
    bool on[5];
    // Class 1 on other papers and class 2 on long ones staple at the
    // corners and the sides; the others at the corners and the top.
    if ((cls == 1) != longPaper)
        on[0] = true, on[1] = false, on[2] = on[3] = on[4] = true;
    else
        on[0] = on[1] = on[2] = true, on[3] = on[4] = false;
    NVDlgEnable(hDlg, 10223, TRUE);
    for (int i = 0; i < 5; ++i)
        NVDlgEnable(hDlg, 10224 + i, on[i]);
    // With the positions set, FollowStaple applies any edge lock to the duplex controls.
    FollowStaple(hDlg, ui);
    return 1;
}

namespace {

// ---- zoom group -------------------------------------------------------------------------

DWORD SmallerRatio(UiData* ui) {
    DWORD r[2] = {100, 100};
    // Both entries start at 100 and the smaller one is taken, so a call that leaves r untouched
    // yields 100.
    NVGetZoomRatio(ui->pFormBase, P(ui)->ZoomPaper, WORD(Dm(ui)->dmPaperSize), r);
    return r[0] < r[1] ? r[0] : r[1];
}

// Keeps a value within the up-down range: 30 becomes 50, 250 becomes 200, 120 stays.
int Clamp(int v) { return v < 50 ? 50 : v > 200 ? 200 : v; }

void SetUpDown(HWND hDlg, UiData* ui) {
    // The position combines the X and Y percentages through GetSQRT before clamping.
    const int pos = Clamp(GetSQRT(int(P(ui)->ZoomPercent), int(P(ui)->ZoomPercentY)));
    SendDlgItemMessageW(hDlg, kRatioUpDown, UDM_SETPOS, 0, MAKELONG(pos, 0));
}

// While the page fills its own controls their notifications change nothing.
thread_local bool t_filling = false;

void TakeSmallerRatio(HWND hDlg, UiData* ui) {
    const DWORD r = SmallerRatio(ui);
    P(ui)->ZoomPercent = P(ui)->ZoomPercentY = r;
    // The arrows' position shows the ratio within 50-200; the ratio itself
    // is not changed by showing it.
    t_filling = true;
    // Setting the position also rewrites the buddy edit; with t_filling set its EN_CHANGE is
    // dropped, so a ratio of 30 shows 50 but stays 30.
    SetUpDown(hDlg, ui);
    t_filling = false;
}

void SetOutPaperName(UiData* ui) {
    // Cleared first so a shorter name leaves none of the previous one behind.
    std::memset(P(ui)->ZoomPaperName, 0, sizeof P(ui)->ZoomPaperName);
    NVGetFormName(P(ui)->ZoomPaper, ui->pFormBase, P(ui)->ZoomPaperName);
}

void SetStateZoomCtrl(HWND hDlg, UiData* ui) {
    // Three groups: 10202 to 10204 follow the zoom box, 10205 to 10207 need zoom with a manual
    // ratio, and 10208 to 10210 need zoom with the automatic ratio.
    const bool zoom = ZoomOn(ui), manual = Manual(ui);
    Check(hDlg, kZoom, zoom);
    Check(hDlg, kManual, manual);
    for (int id : {10202, 10203, 10204})
        NVDlgEnable(hDlg, id, zoom);
    for (int id : {10205, 10206, 10207})
        NVDlgEnable(hDlg, id, zoom && manual);
    for (int id : {10208, 10209, 10210})
        NVDlgEnable(hDlg, id, zoom && !manual);
}

void MakeReduceFormList(HWND hDlg, UiData* ui) {
    SendDlgItemMessageW(hDlg, kOutPaper, CB_RESETCONTENT, 0, 0);
    const NVFormBase* fb = ui->pFormBase;
    int sel = -1, listed = 0;
    for (WORD i = 0; fb && i < fb->Count; ++i) {
        const NVFormRow& r = NVFormRows(fb)[i];
        // Rows with flag 0x0001 are not offered as output papers.
        if (r.Flags & 0x0001)
            continue;
        WCHAR name[33] = {};
        std::memcpy(name, r.Name, sizeof r.Name);
        NVDlgAddRow(hDlg, kOutPaper, name, r.FormId);
        if (r.FormId == P(ui)->ZoomPaper && sel < 0)
            sel = listed;
        ++listed;
    }
    // Selects the first row with the current output paper, or clears the selection with -1 when
    // none matches.
    SendDlgItemMessageW(hDlg, kOutPaper, CB_SETCURSEL, sel, 0);
}

void InitializeZoomCheck(HWND hDlg, UiData* ui) {
    // The whole fill runs with t_filling set, so the edit and combo notifications it raises write
    // nothing back.
    t_filling = true;
    SendDlgItemMessageW(hDlg, kRatio, EM_LIMITTEXT, 3, 0);
    SendDlgItemMessageW(hDlg, kRatioUpDown, UDM_SETBUDDY, (WPARAM)GetDlgItem(hDlg, kRatio), 0);
    SendDlgItemMessageW(hDlg, kRatioUpDown, UDM_SETRANGE, 0, MAKELONG(200, 50));
    SetUpDown(hDlg, ui);
    SetStateZoomCtrl(hDlg, ui);
    MakeReduceFormList(hDlg, ui);
    CheckRadioButton(hDlg, kUpLeft, kCenter, P(ui)->ZoomCentre ? kCenter : kUpLeft);
    t_filling = false;
    // Run after the zoom state is filled, since the staple positions depend on the output paper.
    InitializeStapleCheck(hDlg, ui);
}

void DuplexOff(HWND hDlg, UiData* ui) {
    P(ui)->LayoutFlags &= ~NVLAYOUT_DUPLEX;
    Dm(ui)->dmDuplex = DMDUP_SIMPLEX;
    Check(hDlg, kDuplex, false);
}

int OnZoomCheckClick(HWND hDlg, UiData* ui) {
    NVPrivate* p = P(ui);
    if (ZoomOn(ui)) {
        // Turning zoom off is refused outright when the document paper fails OutputPaperCheck.
        if (!OutputPaperCheck(ui, WORD(Dm(ui)->dmPaperSize))) {
            Ask(hDlg, ui, 9000, 9506, MB_OK);
            SetStateZoomCtrl(hDlg, ui);
            return 0;
        }
        // The bit is cleared first so the rule checks below see the devmode with zoom off; any
        // refused question puts it back through back. Changes already accepted by earlier
        // questions stay made.
        p->OptionFlags &= ~NVOPT_ZOOMPAPER;
        auto back = [&] {
            p->OptionFlags |= NVOPT_ZOOMPAPER;
            SetStateZoomCtrl(hDlg, ui);
            return 1;
        };
        if (Rule(ui, 1) && NVConfirmOutputTray(ui) && p->ZoomPaper != DMPAPER_USER && p->OutputTray != 1 &&
            p->OutputTray != 2) {
            Ask(hDlg, ui, 9000, 9027, MB_OK);
            p->OutputTray = 1;
            ui->wDocChangeFlags |= 0x1;
        }
        if (DuplexOn(ui) && Rule(ui, 4)) {
            if (!Yes(hDlg, ui, 9052))
                return back();
            DuplexOff(hDlg, ui);
        }
        if (StapleOn(ui) && Rule(ui, 7)) {
            if (!Yes(hDlg, ui, 9053))
                return back();
            p->LayoutFlags &= ~NVLAYOUT_STAPLE;
            Check(hDlg, kStaple, false);
            InitializeStapleCheck(hDlg, ui);
        }
        if (NVStapleWarningCheck(hDlg, ui, Dm(ui))) {
            if (!Yes(hDlg, ui, 9049))
                return back();
            p->StaplePosition = 0;
            InitializeStapleCheck(hDlg, ui);
        }
        // Accepted: the output paper follows the document paper, and the ratio is recomputed
        // unless it was set by hand.
        p->ZoomPaper = WORD(Dm(ui)->dmPaperSize);
        SetOutPaperName(ui);
        MakeReduceFormList(hDlg, ui);
        if (!Manual(ui))
            TakeSmallerRatio(hDlg, ui);
    } else {
        p->OptionFlags |= NVOPT_ZOOMPAPER;
        // Turning zoom on against the tray rule: a tray other than 1 or 2 refuses with 9027, a
        // shift print with 9036, and the bit is cleared again.
        if (Rule(ui, 1) && NVConfirmOutputTray(ui)) {
            UINT refuse = 0;
            if (p->OutputTray != 1 && p->OutputTray != 2)
                refuse = 9027;
            else if (p->ShiftPrint == 1)
                refuse = 9036;
            if (refuse) {
                Ask(hDlg, ui, 9000, refuse, MB_OK);
                p->OptionFlags &= ~NVOPT_ZOOMPAPER;
                SetStateZoomCtrl(hDlg, ui);
                Refresh(hDlg);
                return 0;
            }
        }
        // A duplex conflict here is not a question: the message is shown and duplex is turned off.
        if (DuplexOn(ui) && Rule(ui, 4)) {
            Ask(hDlg, ui, 9500, 9504, MB_OK);
            DuplexOff(hDlg, ui);
        }
    }
    SetStateZoomCtrl(hDlg, ui);
    Refresh(hDlg);
    return 1;
}

int OnOutPaperComboChange(HWND hDlg, UiData* ui) {
    NVPrivate* p = P(ui);
    const int row = NVDlgCurRow(hDlg, kOutPaper);
    if (row < 0)
        return 1;
    // Kept so back can restore the previous output paper and rebuild the list.
    const WORD previous = p->ZoomPaper;
    p->ZoomPaper = WORD(NVDlgRowData(hDlg, kOutPaper, row));
    auto back = [&] {
        p->ZoomPaper = previous;
        MakeReduceFormList(hDlg, ui);
        Refresh(hDlg);
        return 1;
    };
    // For a user or custom form the size comes from the form table: with flag 0x0010 it is copied
    // with unit 1, otherwise converted by Convertmminch with unit 0.
    if (p->ZoomPaper == DMPAPER_USER || p->ZoomPaper >= 1000) {
        if (const NVFormRow* r = NVFindForm(ui->pFormBase, p->ZoomPaper)) {
            if (r->Flags & 0x0010) {
                p->ZoomCustomUnit = 1;
                p->ZoomCustomWidth = WORD(r->Width);
                p->ZoomCustomLength = WORD(r->Length);
            } else {
                p->ZoomCustomUnit = 0;
                p->ZoomCustomWidth = Convertmminch(WORD(r->Width), 0);
                p->ZoomCustomLength = Convertmminch(WORD(r->Length), 0);
            }
        }
    }
    WORD bits = 0;
    // A poor devmode with bit 0x1: Yes sets the model's quality for 300 in both resolution fields
    // and default source 3; No puts the previous paper back, and the checks below still run.
    if (IsPoorDevmode(ui, Dm(ui), &bits) && (bits & 0x1)) {
        if (Ask(hDlg, ui, 9500, 9502, MB_YESNO) == IDYES) {
            const SHORT q = NVGetResQuality(ui->pModel, 300);
            Dm(ui)->dmPrintQuality = q;
            p->ResolutionCode = q;
            Dm(ui)->dmDefaultSource = 3;
            ui->wDocChangeFlags |= 0x1;
        } else {
            p->ZoomPaper = previous;
            MakeReduceFormList(hDlg, ui);
        }
        NVRefreshSummary(hDlg, FALSE, TRUE);
    }
    if (Rule(ui, 1) && NVConfirmOutputTray(ui)) {
        // Tray 10 is allowed here as well as 1 and 2, unlike in the zoom box handler.
        if (p->OutputTray != 1 && p->OutputTray != 2 && p->OutputTray != 10) {
            Ask(hDlg, ui, 9000, 9027, MB_OK);
            return back();
        }
        if (p->ShiftPrint == 1) {
            Ask(hDlg, ui, 9000, 9036, MB_OK);
            return back();
        }
    }
    // Rule 7 refuses the change while tray 10, the tray OnStapleCheckClick switches to for
    // stapling, is selected.
    if (Rule(ui, 7) && p->OutputTray == 10) {
        Ask(hDlg, ui, 9000, 9027, MB_OK);
        return back();
    }
    if (DuplexOn(ui) && Rule(ui, 4)) {
        Ask(hDlg, ui, 9500, 9504, MB_OK);
        DuplexOff(hDlg, ui);
        Refresh(hDlg);
    }
    if (StapleOn(ui) && Rule(ui, 7)) {
        if (!Yes(hDlg, ui, 9048))
            return back();
        p->LayoutFlags &= ~NVLAYOUT_STAPLE;
        Check(hDlg, kStaple, false);
    }
    if (NVStapleWarningCheck(hDlg, ui, Dm(ui))) {
        if (!Yes(hDlg, ui, 9049))
            return back();
        p->StaplePosition = 0;
    }
    InitializeStapleCheck(hDlg, ui);
    SetOutPaperName(ui);
    if (!Manual(ui))
        TakeSmallerRatio(hDlg, ui);
    Refresh(hDlg);
    return 1;
}

void OnZoomRateCheckClick(HWND hDlg, UiData* ui) {
    NVPrivate* p = P(ui);
    // Leaving the manual ratio recomputes it at once; entering it keeps the current ratio for the
    // edit.
    if (Manual(ui)) {
        p->ZoomFlags &= ~0x0008;
        TakeSmallerRatio(hDlg, ui);
    } else {
        p->ZoomFlags |= 0x0008;
    }
    SetStateZoomCtrl(hDlg, ui);
    Refresh(hDlg);
}

// A typed ratio is taken as it stands; only the arrows keep to 50-200.
void OnZoomRatioWillChange(HWND hDlg, UiData* ui) {
    BOOL ok = FALSE;
    const int v = (int)GetDlgItemInt(hDlg, kRatio, &ok, TRUE);
    // Empty or non-numeric text fails GetDlgItemInt and the stored ratio stays as it was.
    if (!ok)
        return;
    P(ui)->ZoomPercent = P(ui)->ZoomPercentY = DWORD(SHORT(LOWORD(v)));
    Refresh(hDlg);
}

// ---- rotation, watermark, scale --------------------------------------------------------

void InitializeReverseCheck(HWND hDlg, UiData* ui) {
    const NVPrivate* p = P(ui);
    // With an overlay on, the box shows the setting but cannot be changed; a model without bit
    // 0x0100 loses the box.
    if (p->OverlayOn == 1) {
        Check(hDlg, kReverse, p->UpsideDown != 0);
        NVDlgEnable(hDlg, kReverse, FALSE);
    } else if (ui->pModel->wModelFlags1 & 0x0100) {
        NVDlgEnable(hDlg, kReverse, TRUE);
        Check(hDlg, kReverse, p->UpsideDown != 0);
    } else {
        NVDlgDestroy(hDlg, kReverse);
    }
}

// Built-in watermark used when neither the chosen record nor record 1 can be read from the store.
void DefaultStamp(NVStampMark& m) {
    std::memset(&m, 0, sizeof m);
    m.Id = 1;
    m.Kind = 1;
    m.Bits = 1;
    std::strcpy(m.Text, "Confidential");
    m.FontId = 1;
    m.Density = 20;
    m.Angle = 25;
    m.Size = 50;
}

void InitializeStamp(HWND hDlg, UiData* ui) {
    NVPrivate* p = P(ui);
    if (!ui->pModel->wStampSupport) {
        NVDlgDispWindow(hDlg, kStamp, FALSE);
        NVDlgDispWindow(hDlg, kStampBtn, FALSE);
        return;
    }
    // Supported but without an open store or reader, both controls show but stay disabled.
    if (!(ui->dwUiFlags & NVUI_STAMP_STORE_OPEN) || !ui->pfnGetSubstance) {
        NVDlgEnable(hDlg, kStamp, FALSE);
        NVDlgEnable(hDlg, kStampBtn, FALSE);
        return;
    }
    static_assert(sizeof(NVStampMark) == 286);
    NVStampMark& m = p->StampMark;
    // The private copy is read again from the store by its id on each call; a result of 0 or less
    // counts as not found.
    if (ui->pfnGetSubstance(ui->hStampTag, m.Id, &m, sizeof m, NVTAG_KIND_WATERMARK) <= 0) {
        // The record is gone from the store: the fallback watermark, or the
        // built-in defaults when that is gone too.
        NVStampMark fallback = m;
        fallback.Id = 1;
        if (ui->pfnGetSubstance(ui->hStampTag, 1, &fallback, sizeof fallback, NVTAG_KIND_WATERMARK) > 0) {
            m = fallback;
            StampBitMapMoving(hDlg, ui);
        } else {
            DefaultStamp(m);
        }
    }
    // Bit 0x0100 of StampFlags is the watermark switch toggled by OnStampMarkCheck; the settings
    // button also needs a dialog proc.
    const bool on = (p->StampFlags & 0x0100) != 0;
    Check(hDlg, kStamp, on);
    NVDlgEnable(hDlg, kStampBtn, on && g_NVStampDlgProc);
    // The bit-image option disables both controls whatever the switch says.
    if (p->OptionFlags & NVOPT_BITIMAGE) {
        NVDlgEnable(hDlg, kStamp, FALSE);
        NVDlgEnable(hDlg, kStampBtn, FALSE);
    } else {
        NVDlgEnable(hDlg, kStamp, TRUE);
    }
}

void OnStampMarkCheck(HWND hDlg, UiData* ui) {
    NVPrivate* p = P(ui);
    p->StampFlags ^= 0x0100;
    const bool on = (p->StampFlags & 0x0100) != 0;
    NVDlgEnable(hDlg, kStampBtn, on && g_NVStampDlgProc);
    // Turning the watermark on with kind 0 also calls StampBitMapMoving.
    if (on && p->StampMark.Kind == 0)
        StampBitMapMoving(hDlg, ui);
    NVRefreshSummary(hDlg, FALSE, TRUE);
}

void MakeScaleCombo(HWND hDlg, UiData* ui) {
    SendDlgItemMessageW(hDlg, kScale, CB_RESETCONTENT, 0, 0);
    int sel = -1;
    // 151 rows from 50 to 200, each text like " 75 %" with the value as row data; a dmScale
    // outside the range leaves nothing selected.
    for (int v = 50; v <= 200; ++v) {
        WCHAR text[16];
        wsprintfW(text, u"%3d %%", v);
        const int row = NVDlgAddRow(hDlg, kScale, text, v);
        if (v == Dm(ui)->dmScale)
            sel = row;
    }
    SendDlgItemMessageW(hDlg, kScale, CB_SETCURSEL, sel, 0);
    // The combo is filled but hidden, and also disabled for UI kind 3.
    NVDlgShow(hDlg, kScale, FALSE);
    if (ui->wUiKind == 3)
        NVDlgEnable(hDlg, kScale, FALSE);
}

// ---- duplex, print layout and staple handlers --------------------------------------------

int OnDuplexCheckClick(HWND hDlg, UiData* ui) {
    DEVMODEW* work = nullptr;
    NVFormBase* form = nullptr;
    // The devmode and form data are backed up first; RestorePrivateData with FALSE rolls every
    // change back, with TRUE keeps them.
    if (!BackupPrivateData(ui, &work, &form))
        return 0;
    NVPrivate* p = P(ui);
    bool kept = true;
    if (!DuplexOn(ui)) {
        p->LayoutFlags |= NVLAYOUT_DUPLEX;
        // Rule 2 refuses duplex outright: the message is shown and the backup restored before any
        // other change.
        if (Rule(ui, 2)) {
            Ask(hDlg, ui, 9000, 9034, MB_OK);
            RestorePrivateData(ui, &work, &form, FALSE);
            Check(hDlg, kDuplex, false);
            return 1;
        }
    } else {
        p->LayoutFlags &= ~NVLAYOUT_DUPLEX;
    }
    // P(ui) is fetched again here and after the restore rather than reusing the earlier pointer.
    p = P(ui);
    if (StapleOn(ui) && MergeOn(ui) && DuplexOn(ui) && p->NupKind == 2) {
        Ask(hDlg, ui, 9000, 9512, MB_OK);
        p->NupKind = 1;
        p->OptionFlags |= 0x0080;
    }
    InitializeStapleCheck(hDlg, ui);
    WORD bits = 0;
    // Poor-devmode bits decide: 0x2 shows 9505 and rolls back, 0x4 asks 9006 and keeps on Yes, any
    // other poor result rolls back without a message.
    if (IsPoorDevmode(ui, Dm(ui), &bits)) {
        if (bits & 0x2) {
            Ask(hDlg, ui, 9500, 9505, MB_OK);
            kept = false;
        } else if (bits & 0x4) {
            kept = Yes(hDlg, ui, 9006);
        } else {
            kept = false;
        }
    }
    // A change kept under bit 0x4 also drops the layout to kind 1 and sets option bit 0x0080.
    if (kept && (bits & 0x4) && !(bits & 0x2)) {
        P(ui)->NupKind = 1;
        P(ui)->OptionFlags |= 0x0080;
    }
    RestorePrivateData(ui, &work, &form, kept);
    p = P(ui);
    Check(hDlg, kDuplex, DuplexOn(ui));
    // The settings button and edge controls are live only when the change was kept and duplex is
    // on; FollowStaple may grey the edges again.
    const BOOL on = kept && DuplexOn(ui);
    for (int id = 10217; id <= 10221; ++id)
        NVDlgEnable(hDlg, id, on);
    if (DuplexOn(ui))
        FollowStaple(hDlg, ui);
    InitializeStapleCheck(hDlg, ui);
    ChangeDmDuplex(ui);
    Refresh(hDlg);
    return 1;
}

void OnStaplerRadioClick(HWND hDlg, UiData* ui, int id) {
    // Radios 10219, 10220 and 10221 store edges 0, 1 and 2.
    P(ui)->DuplexBinding = WORD(id - 10219);
    ChangeDmDuplex(ui);
    Refresh(hDlg);
}

void InitializeMergeCheck(HWND hDlg, UiData* ui) {
    Check(hDlg, kMerge, MergeOn(ui));
    NVDlgEnable(hDlg, kMergeBtn, MergeOn(ui));
}

void OnPageMergeCheckClick(HWND hDlg, UiData* ui) {
    NVPrivate* p = P(ui);
    // These checks run before the toggle below, so !MergeOn here means merge is being turned on.
    if (StapleOn(ui) && DuplexOn(ui) && !MergeOn(ui) && p->NupKind == 2) {
        Ask(hDlg, ui, 9000, 9512, MB_OK);
        p->NupKind = 1;
        p->OptionFlags |= 0x0080;
    }
    // Kind 2 with any binding margin or the book flag: Yes clears them, No falls back to kind 1
    // and sets option bit 0x0080.
    if (p->NupKind == 2 && (p->BindingMarginX >= 1 || p->BindingMarginY >= 1 || p->DuplexBook == 1)) {
        if (Yes(hDlg, ui, 9043)) {
            p->BindingMarginX = p->BindingMarginY = 0;
            p->DuplexBook = 0;
        } else {
            p->NupKind = 1;
            p->OptionFlags |= 0x0080;
        }
    }
    p->LayoutFlags ^= NVLAYOUT_NUP;
    NVDlgEnable(hDlg, kMergeBtn, MergeOn(ui));
    if (MergeOn(ui) && p->NupKind == 2) {
        // While merge is on with kind 2, the binding edge follows the merge open direction.
        p->DuplexBinding = EdgeFromOpenDirection(p->NupBinding);
        ChangeDmDuplex(ui);
    }
    if (NVStapleWarningCheck(hDlg, ui, Dm(ui))) {
        // Refusing the staple warning undoes the toggle and the check box.
        if (!Yes(hDlg, ui, 9049)) {
            p->LayoutFlags ^= NVLAYOUT_NUP;
            Check(hDlg, kMerge, MergeOn(ui));
            NVDlgEnable(hDlg, kMergeBtn, MergeOn(ui));
        } else {
            p->StaplePosition = 0;
            InitializeStapleCheck(hDlg, ui);
        }
    }
    InitializeDuplexCheck(hDlg, ui);
    InitializeStapleCheck(hDlg, ui);
    Refresh(hDlg);
}

void OnMergeSettingBtnPushed(HWND hDlg, UiData* ui) {
    NVDialogBoxParam(NVUiModule(), NV_DLG_PAGEMERGE, hDlg, fnPageMergeDialog, (LPARAM)ui);
    NVPrivate* p = P(ui);
    // After the modal dialog: kind 2 makes the edge follow NupBinding and clears 0x0080, any other
    // kind sets it.
    if (p->NupKind == 2) {
        p->DuplexBinding = EdgeFromOpenDirection(p->NupBinding);
        p->OptionFlags &= ~0x0080;
        CheckEdge(hDlg, ui);
        ChangeDmDuplex(ui);
    } else {
        p->OptionFlags |= 0x0080;
    }
    if (HasDuplex(ui) && (ui->pDevProp->OptionBits & NVPROP_DUPLEX_UNIT)) {
        // The settings button and edge controls stay disabled while kind 2 sets the edge.
        const BOOL on = p->NupKind != 2 && DuplexOn(ui);
        for (int id = 10217; id <= 10221; ++id)
            NVDlgEnable(hDlg, id, on);
    }
    InitializeStapleCheck(hDlg, ui);
    Refresh(hDlg);
}

int OnStapleCheckClick(HWND hDlg, UiData* ui) {
    NVPrivate* p = P(ui);
    auto off = [&] {
        p->LayoutFlags &= ~NVLAYOUT_STAPLE;
        Check(hDlg, kStaple, false);
        InitializeStapleCheck(hDlg, ui);
        return 1;
    };
    // Toggled first so the checks below test the new state; off undoes it on any refusal.
    p->LayoutFlags ^= NVLAYOUT_STAPLE;
    if (StapleOn(ui)) {
        if (Rule(ui, 7)) {
            Ask(hDlg, ui, 9000, 9511, MB_OK);
            return off();
        }
        if (p->NupKind == 2 && MergeOn(ui) && DuplexOn(ui)) {
            if (!Yes(hDlg, ui, 9050))
                return off();
            p->NupKind = 1;
            p->OptionFlags |= 0x0080;
        }
        if (NVStapleWarningCheck(hDlg, ui, Dm(ui))) {
            if (!Yes(hDlg, ui, 9049))
                return off();
            p->StaplePosition = 0;
        }
        // Stapling needs output tray 10; any other tray is switched to it with a message and the
        // document marked changed.
        if (p->OutputTray != 10) {
            Ask(hDlg, ui, 9000, 9509, MB_OK);
            p->OutputTray = 10;
            ui->wDocChangeFlags |= 0x1;
        }
    }
    if (DuplexOn(ui)) {
        EnableEdges(hDlg, !StapleLocksEdge(ui));
        if (!StapleLocksEdge(ui))
            CheckEdge(hDlg, ui);
    }
    InitializeStapleCheck(hDlg, ui);
    Refresh(hDlg);
    return 1;
}

void OnStapleRadioClick(HWND hDlg, UiData* ui, int id) {
    NVPrivate* p = P(ui);
    p->StaplePosition = WORD(id - 10224);
    if (DuplexOn(ui)) {
        // Positions 0 and 2 leave the edge to the user; 1, 3 and 4 fix it through _ChangeBindPos,
        // so position 3 binds on edge 0.
        if (p->StaplePosition == 0 || p->StaplePosition == 2) {
            EnableEdges(hDlg, TRUE);
            CheckEdge(hDlg, ui);
        } else {
            p->DuplexBinding = _ChangeBindPos(p);
            CheckEdge(hDlg, ui);
            EnableEdges(hDlg, FALSE);
            ChangeDmDuplex(ui);
        }
    }
    Refresh(hDlg);
}

// ---- the page -------------------------------------------------------------------------------

void OnInit(HWND hDlg, UiData* ui) {
    NVDlgKeepUi(hDlg, ui);
    InitCommonControls();
    InitializeZoomCheck(hDlg, ui);
    InitializeStamp(hDlg, ui);
    InitializeDuplexCheck(hDlg, ui);
    InitializeReverseCheck(hDlg, ui);
    InitializeMergeCheck(hDlg, ui);
    // Run again after duplex and merge are set up, since its classes and edge locks depend on
    // both; InitializeZoomCheck already ran it once.
    InitializeStapleCheck(hDlg, ui);
    MakeScaleCombo(hDlg, ui);
    MakeCommonImageList(ui);
    NVRefreshSummary(hDlg, TRUE, TRUE);
    // Clearing the refill request and sheet state bit 0x2 starts the page fresh; vHelpInit here is
    // paired with vHelpDone on apply.
    ui->wDocChangeFlags &= ~0x2;
    ui->dwDocSheetState &= ~0x2u;
    vHelpInit();
    NVToolTipCreate(hDlg, kSlot);
}

void OnLayoutSetActive(HWND hDlg, UiData* ui) {
    // Bit 0x2 asks for the zoom, duplex and reverse controls to be refilled from the devmode; the
    // watermark is reread on every activation.
    if (ui->wDocChangeFlags & 0x2) {
        InitializeZoomCheck(hDlg, ui);
        InitializeDuplexCheck(hDlg, ui);
        InitializeReverseCheck(hDlg, ui);
        ui->wDocChangeFlags &= ~0x2;
    }
    InitializeStamp(hDlg, ui);
    ui->bFormConfirmed = 0;
    NVRefreshSummary(hDlg, TRUE, TRUE);
}

}  // namespace

INT_PTR fnLayoutPage(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Without a UiData the message is left unhandled.
    UiData* ui = NVPageUi(hDlg, msg, lParam);
    if (!ui)
        return FALSE;
    switch (msg) {
    case WM_INITDIALOG:
        OnInit(hDlg, ui);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if (t_filling)
            return TRUE;
        switch (id) {
        case kZoom: if (code == BN_CLICKED) OnZoomCheckClick(hDlg, ui); return TRUE;
        case kOutPaper: if (code == CBN_SELCHANGE) OnOutPaperComboChange(hDlg, ui); return TRUE;
        case kManual: if (code == BN_CLICKED) OnZoomRateCheckClick(hDlg, ui); return TRUE;
        case kRatio: if (code == EN_CHANGE) OnZoomRatioWillChange(hDlg, ui); return TRUE;
        case kUpLeft:
        case kCenter:
            if (code == BN_CLICKED) {
                P(ui)->ZoomCentre = id == kCenter ? 1 : 0;
                Refresh(hDlg);
            }
            return TRUE;
        case kMerge: if (code == BN_CLICKED) OnPageMergeCheckClick(hDlg, ui); return TRUE;
        case kMergeBtn: OnMergeSettingBtnPushed(hDlg, ui); return TRUE;
        case kStamp: if (code == BN_CLICKED) OnStampMarkCheck(hDlg, ui); return TRUE;
        case kStampBtn:
            if (code == BN_CLICKED && g_NVStampDlgProc) {
                NVDialogBoxParam(NVUiModule(), 1202, hDlg, g_NVStampDlgProc, (LPARAM)ui);
                InitializeStamp(hDlg, ui);
                NVRefreshSummary(hDlg, FALSE, TRUE);
            }
            return TRUE;
        case kReverse:
            if (code == BN_CLICKED) {
                P(ui)->UpsideDown = P(ui)->UpsideDown ? 0 : 1;
                Refresh(hDlg);
            }
            return TRUE;
        case kDuplex: if (code == BN_CLICKED) OnDuplexCheckClick(hDlg, ui); return TRUE;
        case kDuplexBtn: NVDialogBoxParam(NVUiModule(), NV_DLG_DUPLEX, hDlg, fnDuplexDialog, (LPARAM)ui); return TRUE;
        case 10219:
        case 10220:
        case 10221: if (code == BN_CLICKED) OnStaplerRadioClick(hDlg, ui, id); return TRUE;
        case kStaple: if (code == BN_CLICKED) OnStapleCheckClick(hDlg, ui); return TRUE;
        case 10224:
        case 10225:
        case 10226:
        case 10227:
        case 10228: if (code == BN_CLICKED) OnStapleRadioClick(hDlg, ui, id); return TRUE;
        case kScale:
            // The selected row's data is the percentage itself.
            if (code == CBN_SELCHANGE && NVDlgCurRow(hDlg, kScale) >= 0)
                Dm(ui)->dmScale = SHORT(NVDlgRowData(hDlg, kScale, NVDlgCurRow(hDlg, kScale)));
            return TRUE;
        default: return FALSE;
        }
    }
    case WM_NOTIFY: {
        const NMHDR* hdr = (const NMHDR*)lParam;
        switch (hdr->code) {
        case PSN_SETACTIVE:
            OnLayoutSetActive(hDlg, ui);
            SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 0);
            return TRUE;
        case PSN_KILLACTIVE:
            SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, FALSE);
            return TRUE;
        case PSN_APPLY:
            // Apply ends this page's help use, sets sheet state bit 0x2 and rereads the watermark
            // record.
            vHelpDone(hDlg);
            ui->dwDocSheetState |= 0x2u;
            SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, PSNRET_NOERROR);
            InitializeStamp(hDlg, ui);
            return TRUE;
        default: return NVPageNotify(hDlg, ui, lParam, 1200);
        }
    }
    case WM_MEASUREITEM: return NVSummaryMeasure(hDlg, (MEASUREITEMSTRUCT*)lParam);
    case WM_DRAWITEM: return NVSummaryDraw(hDlg, ui, (const DRAWITEMSTRUCT*)lParam);
    default:
        // Everything else goes to NVPageMessage with the help table.
        return NVPageMessage(ui, msg, wParam, lParam, HelpIds());
    }
}
