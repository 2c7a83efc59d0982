// The Basic settings page of the document sheet: paper size, orientation,
// paper source, paper type, manual feed, resolution, output tray, offset
// stacking, copies and collate, with the rules that keep them consistent
// (the paper-size transaction, the output-tray, paper-type and
// offset-stacking rules, collate visibility and the output-paper defaults).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "common/helpers.h"
#include "dialogs.h"
#include "formsvc.h"
#include "dlgcommon.h"
#include "services.h"

namespace {

// Dialog control IDs of the page. kVersion and kMore are the only commands fnBasePage still
// handles while the page is filling its own controls. Every other ID from kPaperLabel to kCollate
// also appears in the help table.
enum {
    kPaperLabel = 10100, kPaper = 10101, kPortrait = 10103, kLandscape = 10104, kSource = 10106,
    kSourceName = 10124, kTypeLabel = 10107, kType = 10108, kManual = 10109, kContinuous = 10110,
    kQualityLabel = 10111, kTrack = 10112, kResCombo = 10113, kMore = 10114, kTrackHigh = 10115,
    kTrackLow = 10116, kTrayLabel = 10117, kTray = 10118, kShift = 10119, kCopiesLabel = 10120, kCopies = 10121,
    kCopiesUD = 10122, kCollate = 10123, kVersion = 10003,
};

// Builds flat pairs of a control ID and that ID minus 8999, for example 10100 with 1101. It covers
// 10100 to 10123 and then 10003 and 10000 to 10002. A 0,0 pair ends the list.
std::vector<DWORD> HelpIds() {
    std::vector<DWORD> t;
    for (DWORD id = 10100; id <= 10123; ++id) {
        t.push_back(id);
        t.push_back(id - 8999);
    }
    for (DWORD id : {10003u, 10000u, 10001u, 10002u}) {
        t.push_back(id);
        t.push_back(id - 8999);
    }
    t.push_back(0);
    t.push_back(0);
    return t;
}
// Function-local static, so the pair table is built once on the first call. Its data pointer stays
// valid for every later NVPageMessage call.
const std::vector<DWORD>& kHelp() {
    static const std::vector<DWORD> t = HelpIds();
    return t;
}

// Set while the page fills its own controls: their change notifications are not the user's.
thread_local int t_filling = 0;
// RAII guard for the thread-local counter. Nested guards stack. The count drops back even on an
// early return, so WM_COMMAND filtering resumes only when the outermost fill ends.
struct Filling {
    Filling() { ++t_filling; }
    ~Filling() { --t_filling; }
};

DEVMODEW* Dm(UiData* ui) { return ui->pDevmode; }
NVPrivate* P(UiData* ui) { return NVPriv(ui->pDevmode); }
const NVModelInfo* M(UiData* ui) { return ui->pModel; }

// Every prompt of the page goes through here with a warning icon. Yes() is true only for IDYES,
// and Tell() ignores the answer. Both use caption 9000 unless another caption is passed.
int Ask(HWND hDlg, UiData* ui, UINT caption, UINT text, UINT buttons) {
    return ThrowMessage(hDlg, ui->bLocalLang, caption, text, buttons | MB_ICONWARNING);
}
bool Yes(HWND hDlg, UiData* ui, UINT text, UINT caption = 9000) {
    return Ask(hDlg, ui, caption, text, MB_YESNO) == IDYES;
}
void Tell(HWND hDlg, UiData* ui, UINT text, UINT caption = 9000) { Ask(hDlg, ui, caption, text, MB_OK); }

// True when NVWarningCheck reports a conflict of the given kind for the current devmode. The
// handlers below use kinds 1 to 7.
bool Rule(UiData* ui, int kind) { return NVWarningCheck(ui, Dm(ui), kind) != 0; }
bool TrackbarModel(UiData* ui) { return (M(ui)->wModelFlags2 & 0x0020) != 0; }
bool Nt351() { return &NVGen() == &kNVGenNT351; }

void Enable(HWND hDlg, int id, BOOL on) { EnableWindow(GetDlgItem(hDlg, id), on); }
// Destroys the control rather than hiding it. Later GetDlgItem calls then return null, which the
// Make and Setup functions test so they stop instead of filling a control that is gone.
void Kill(HWND hDlg, int id) {
    if (HWND h = GetDlgItem(hDlg, id))
        DestroyWindow(h);
}
void Show(HWND hDlg, int id, BOOL on) { NVDlgDispWindow(hDlg, id, on); }
void EnableTrackbar(HWND hDlg, BOOL on) {
    Enable(hDlg, kTrackHigh, on);
    Enable(hDlg, kTrackLow, on);
    Enable(hDlg, kTrack, on);
}

// While a zoom output paper is on, the paper that actually prints is ZoomPaper, not the devmode
// paper size.
WORD EffectivePaper(UiData* ui) {
    return (P(ui)->OptionFlags & NVOPT_ZOOMPAPER) ? P(ui)->ZoomPaper : WORD(Dm(ui)->dmPaperSize);
}

// Length is compared in tenths of a millimetre, so 4318 is 431.8 mm. A form whose size cannot be
// found never counts as long.
bool LongPaper(UiData* ui) {
    DWORD w = 0, l = 0;
    return NVGetFormMMSize(EffectivePaper(ui), ui->pFormBase, &w, &l) && l > 4318;
}

// Reads a UI string into a 160-WCHAR buffer, so any longer text is cut to what NVUiString fits
// there.
std::u16string Str(UiData* ui, UINT id) {
    WCHAR buf[160] = {};
    NVUiString(ui, id, buf, 160);
    return std::u16string(buf);
}

// ---- resolution list --------------------------------------------------------------------

struct Res {
    // One resolution of the model. code is the print-quality value stored in the devmode. Bit 0 of
    // flags marks the entries hidden under raster output and checked against ClassChoice.
    SHORT code;
    WORD dpi, flags, str;
};
// Copies the model's resolution table in table order. That order fixes the combo rows and the
// reversed trackbar positions.
std::vector<Res> Resolutions(UiData* ui) {
    std::vector<Res> out;
    const NVModelInfo* m = M(ui);
    const NVResolutionEntry* e = NVModelTable<NVResolutionEntry>(m, m->resolutions);
    for (WORD i = 0; i < m->resolutions.count; ++i)
        out.push_back({e[i].sCode, e[i].wDpi, e[i].wZentrim, e[i].wStringID});
    return out;
}
bool Raster(UiData* ui) { return (P(ui)->OptionFlags & NVOPT_BITIMAGE) != 0; }
bool ClassChoice(UiData* ui) {
    const NVPrivate* p = P(ui);
    // True only when all three bits agree: option bit 0x0020 and print bit 0x0002 set, and raster
    // output off.
    return (p->OptionFlags & 0x0020) && (p->PrintFlags & 0x0002) && !(p->OptionFlags & NVOPT_BITIMAGE);
}
// The codes must match. On models with flag 0x4000, bit 0 of the entry must also agree with
// ClassChoice, so two entries sharing one code are told apart.
bool Matches(UiData* ui, const Res& r, SHORT value) {
    if (r.code != value)
        return false;
    if (M(ui)->wModelFlags1 & 0x4000)
        return ((r.flags & 1) != 0) == ClassChoice(ui);
    return true;
}
// Keeps the devmode print quality and the private resolution code equal. Every resolution change
// on this page goes through here.
void SetQuality(UiData* ui, SHORT code) {
    Dm(ui)->dmPrintQuality = code;
    P(ui)->ResolutionCode = code;
}
// Only for models with flag 0x4000. Picking an entry with bit 0 sets the two class bits and clears
// the graphics-none option. Picking any other entry clears only option bit 0x0020.
void TakeEntryFlags(UiData* ui, bool classEntry) {
    if (!(M(ui)->wModelFlags1 & 0x4000))
        return;
    NVPrivate* p = P(ui);
    if (classEntry) {
        p->OptionFlags |= 0x0020;
        p->PrintFlags |= 0x0002;
        p->OptionFlags &= ~NVOPT_GRAPHICS_NONE;
    } else {
        p->OptionFlags &= ~0x0020;
    }
}

// A model with exactly one resolution gets no combo at all. Raster output hides bit-0 entries. Row
// 0 is selected when no entry matches the current quality.
void MakeResCombo(HWND hDlg, UiData* ui) {
    const auto list = Resolutions(ui);
    if (list.size() == 1) {
        Kill(hDlg, kResCombo);
        return;
    }
    if (!GetDlgItem(hDlg, kResCombo))
        return;
    Filling f;
    SendDlgItemMessageW(hDlg, kResCombo, CB_RESETCONTENT, 0, 0);
    int select = 0, row = 0;
    for (const Res& r : list) {
        if ((r.flags & 1) && Raster(ui))
            continue;
        const std::u16string text = Str(ui, r.str);
        SendDlgItemMessageW(hDlg, kResCombo, CB_ADDSTRING, 0, (LPARAM)text.c_str());
        // Item data packs the entry's flags into the high word and its code into the low word. For
        // example, flags 1 and code -4 give 0x1FFFC, which OnResComboChange splits back into -4
        // and a set bit 16.
        SendDlgItemMessageW(hDlg, kResCombo, CB_SETITEMDATA, row, (LPARAM)((DWORD(r.flags) << 16) | WORD(r.code)));
        if (Matches(ui, r, Dm(ui)->dmPrintQuality))
            select = row;
        ++row;
    }
    SendDlgItemMessageW(hDlg, kResCombo, CB_SETCURSEL, select, 0);
}

// Trackbar with range 1..n, used for models without flag 0x0200. Positions run in reverse of list
// order: with n = 3, list entries 1, 2 and 3 sit at positions 3, 2 and 1.
void SetupResSettingTrackbar(HWND hDlg, UiData* ui) {
    const auto list = Resolutions(ui);
    const int n = int(list.size());
    if (n == 1) {
        Kill(hDlg, kTrackHigh);
        Kill(hDlg, kTrackLow);
        Kill(hDlg, kTrack);
        return;
    }
    SendDlgItemMessageW(hDlg, kTrack, TBM_SETRANGE, TRUE, MAKELONG(1, n));
    SendDlgItemMessageW(hDlg, kTrack, TBM_SETPAGESIZE, 0, 1);
    int k = 0, pos = n;
    for (const Res& r : list) {
        if ((r.flags & 1) && Raster(ui))
            continue;
        ++k;
        if (Matches(ui, r, Dm(ui)->dmPrintQuality))
            pos = n - k + 1;
    }
    SendDlgItemMessageW(hDlg, kTrack, TBM_SETPOS, TRUE, pos);
    ui->wTrackbarJustSet = 1;
}

// Trackbar for models with flag 0x0200, with range 1..n-1 because one entry is left off. On a
// 1200-dpi base, the entry with code -4 is skipped when counting.
void SetupResSettingTrackbar2(HWND hDlg, UiData* ui) {
    const auto list = Resolutions(ui);
    const int n = int(list.size());
    if (n <= 1) {
        Kill(hDlg, kTrackHigh);
        Kill(hDlg, kTrackLow);
        Kill(hDlg, kTrack);
        return;
    }
    const bool base1200 = M(ui)->wResX == 1200;
    // On a 1200-dpi base with quality -4, the thumb shows ResMode instead. CheckResMode disables
    // the trackbar in that same state.
    const SHORT wanted = base1200 && Dm(ui)->dmPrintQuality == -4 ? SHORT(P(ui)->ResMode) : Dm(ui)->dmPrintQuality;
    SendDlgItemMessageW(hDlg, kTrack, TBM_SETRANGE, TRUE, MAKELONG(1, n - 1));
    SendDlgItemMessageW(hDlg, kTrack, TBM_SETPAGESIZE, 0, 1);
    int k = 0, pos = n;   // the control clamps the default to its range
    for (const Res& r : list) {
        if (base1200 && r.code == -4)
            continue;
        if ((r.flags & 1) && Raster(ui))
            continue;
        ++k;
        if (Matches(ui, r, wanted))
            pos = n - k;
    }
    SendDlgItemMessageW(hDlg, kTrack, TBM_SETPOS, TRUE, pos);
    ui->wTrackbarJustSet = 1;
}

// Model flag 0x0200 chooses the layout. OnTrackbarScroll must use the same flag to turn a position
// back into a list index.
void SetupTrackbar(HWND hDlg, UiData* ui) {
    if (M(ui)->wModelFlags3 & 0x0200)
        SetupResSettingTrackbar2(hDlg, ui);
    else
        SetupResSettingTrackbar(hDlg, ui);
}

// Returns FALSE for models without flag 0x0200, and fnBasePage uses that to skip rebuilding the
// second trackbar. Otherwise the quality label and trackbar are on except for a 1200-dpi base at
// quality -4.
BOOL CheckResMode(HWND hDlg, UiData* ui) {
    if (!(M(ui)->wModelFlags3 & 0x0200))
        return FALSE;
    const BOOL on = !(M(ui)->wResX == 1200 && Dm(ui)->dmPrintQuality == -4);
    Enable(hDlg, kQualityLabel, on);
    EnableTrackbar(hDlg, on);
    return TRUE;
}

// After a resolution change: a paper that needs 300 dpi takes it back.
void PoorResolutionCheck(HWND hDlg, UiData* ui) {
    if (!IsPoorDevmode(ui, Dm(ui), nullptr))
        return;
    Tell(hDlg, ui, 9503, 9500);
    // The quality is set to the model's 300-dpi value unless the current quality already prints at
    // 300 dpi. The combo is rebuilt either way so it shows the value kept.
    if (NVGetResDPI(M(ui), Dm(ui)->dmPrintQuality) != 300)
        SetQuality(ui, NVGetResQuality(M(ui), 300));
    MakeResCombo(hDlg, ui);
}

// The order matters. The quality and class bits are stored first, then the poor-devmode rule may
// override them, and the trackbar is rebuilt last from the final value.
void OnResComboChange(HWND hDlg, UiData* ui) {
    const LRESULT row = SendDlgItemMessageW(hDlg, kResCombo, CB_GETCURSEL, 0, 0);
    if (row < 0)
        return;
    const DWORD data = DWORD(SendDlgItemMessageW(hDlg, kResCombo, CB_GETITEMDATA, row, 0));
    SetQuality(ui, SHORT(WORD(data & 0xFFFF)));
    TakeEntryFlags(ui, (data & 0x10000) != 0);
    PoorResolutionCheck(hDlg, ui);
    SetupTrackbar(hDlg, ui);
    if (M(ui)->wModelFlags3 & 0x0100)
        P(ui)->HalftoneScreen = M(ui)->wResX == 1200 && Dm(ui)->dmPrintQuality == -4 ? 1 : 2;
    NVRefreshSummary(hDlg, FALSE, TRUE);
}

// Turns the thumb position back into a list index. Without flag 0x0200, n = 3 and position 3 give
// index 0. With the flag, position 2 gives 3-(2+1) = 0. Positions outside the list are ignored.
void OnTrackbarScroll(HWND hDlg, UiData* ui) {
    const auto list = Resolutions(ui);
    const int n = int(list.size());
    const int p = int(SendDlgItemMessageW(hDlg, kTrack, TBM_GETPOS, 0, 0));
    const int index = (M(ui)->wModelFlags3 & 0x0200) ? n - (p + 1) : n - p;
    if (index < 0 || index >= n)
        return;
    SetQuality(ui, list[size_t(index)].code);
    TakeEntryFlags(ui, (list[size_t(index)].flags & 1) != 0);
    // The poor-resolution check runs only on the first scroll after the trackbar was set up. It
    // clears the flag, and the SetupTrackbar call that follows sets it again.
    if (ui->wTrackbarJustSet) {
        ui->wTrackbarJustSet = 0;
        PoorResolutionCheck(hDlg, ui);
    }
    SetupTrackbar(hDlg, ui);
    MakeResCombo(hDlg, ui);
    NVRefreshSummary(hDlg, FALSE, TRUE);
}

// ---- paper list ----------------------------------------------------------------------------

void MakeFormCombo(HWND hDlg, UiData* ui) {
    Filling f;
    SendDlgItemMessageW(hDlg, kPaper, CB_RESETCONTENT, 0, 0);
    const NVFormBase* fb = ui->pFormBase;
    int select = 0;
    for (WORD i = 0; fb && i < fb->Count; ++i) {
        const NVFormRow& r = NVFormRows(fb)[i];
        std::u16string name;
        // Form names are read up to 32 WCHARs or to the first zero. User-defined forms get "..."
        // appended, which OnFormComboSelChange strips again when it fills dmFormName.
        for (int k = 0; k < 32 && r.Name[k]; ++k)
            name.push_back(r.Name[k]);
        if (r.FormId == NV_FORM_USER)
            name += u"...";
        SendDlgItemMessageW(hDlg, kPaper, CB_ADDSTRING, 0, (LPARAM)name.c_str());
        // Rows are added in table order, so row i carries the i-th form ID as item data. Row 0
        // stays selected when no form matches dmPaperSize.
        SendDlgItemMessageW(hDlg, kPaper, CB_SETITEMDATA, i, r.FormId);
        if (SHORT(r.FormId) == Dm(ui)->dmPaperSize)
            select = i;
    }
    SendDlgItemMessageW(hDlg, kPaper, CB_SETCURSEL, select, 0);
}

// Selects the row whose form ID equals dmPaperSize. With no match the current selection is left as
// it is.
void SetFormComboSel(HWND hDlg, UiData* ui) {
    const LRESULT n = SendDlgItemMessageW(hDlg, kPaper, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i)
        if (SHORT(SendDlgItemMessageW(hDlg, kPaper, CB_GETITEMDATA, i, 0)) == Dm(ui)->dmPaperSize) {
            SendDlgItemMessageW(hDlg, kPaper, CB_SETCURSEL, i, 0);
            return;
        }
}

// ---- output paper -----------------------------------------------------------------------------

}  // namespace

// Tells whether a form fits the printable area. A form not in the form base fails. A form without
// a paper size fails only if bit 0 of its flags is set. Otherwise width and length are turned into
// dots and compared with the model's maximums.
BOOL OutputPaperCheck(UiData* ui, WORD formId) {
    const NVFormRow* row = NVFindForm(ui->pFormBase, formId);
    if (!row)
        return FALSE;
    WORD w = 0, l = 0;
    if (!NVGetPaperMMSize(row->PrinterPaperId, ui->pPaperTable, &w, &l))
        return (row->Flags & 0x0001) ? FALSE : TRUE;
    // Dividing by 254 treats the size as tenths of a millimetre. For example, w = 2100 at 600 dpi
    // gives 2100*600/254 = 4960 dots, which must not exceed wMaxWidth.
    const DWORD dx = DWORD(w) * M(ui)->wResX / 254, dy = DWORD(l) * M(ui)->wResY / 254;
    return dx <= M(ui)->wMaxWidth && dy <= M(ui)->wMaxLength;
}

namespace {

// Does nothing when the user fixed a zoom percent. Otherwise both zoom values get the smaller of
// the two axis ratios, so {95, 82} gives 82 for X and Y and the page fits both ways.
void SetZoomRatio(UiData* ui) {
    NVPrivate* p = P(ui);
    if (p->ZoomFlags & NVZOOM_PERCENT)
        return;
    DWORD r[2] = {100, 100};
    NVGetZoomRatio(ui->pFormBase, p->ZoomPaper, WORD(Dm(ui)->dmPaperSize), r);
    p->ZoomPercent = p->ZoomPercentY = std::min(r[0], r[1]);
}

// Applies the output paper the zoom dialog chose. It turns zoom paper on, drops any fixed percent,
// and refreshes the stored name and the ratio from ZoomPaper.
BOOL ZoomOutputPaperChange(HWND, UiData* ui) {
    NVPrivate* p = P(ui);
    p->OptionFlags |= NVOPT_ZOOMPAPER;
    p->ZoomFlags &= ~NVZOOM_PERCENT;
    std::memset(p->ZoomPaperName, 0, sizeof p->ZoomPaperName);
    NVGetFormName(p->ZoomPaper, ui->pFormBase, p->ZoomPaperName);
    DWORD r[2] = {100, 100};
    NVGetZoomRatio(ui->pFormBase, p->ZoomPaper, WORD(Dm(ui)->dmPaperSize), r);
    p->ZoomPercent = p->ZoomPercentY = std::min(r[0], r[1]);
    return TRUE;
}

// The mode is stored for the zoom dialog to read. A paper that fits, or a zoom already on, passes
// at once. Otherwise ZoomAccepted is cleared first, so only a dialog that sets it counts as
// accepted.
BOOL PaperCheck(HWND hDlg, UiData* ui, DWORD mode) {
    ui->dwPaperCheckMode = mode;
    if (OutputPaperCheck(ui, WORD(Dm(ui)->dmPaperSize)) || (P(ui)->OptionFlags & NVOPT_ZOOMPAPER))
        return TRUE;
    P(ui)->ZoomAccepted = 0;
    NVDialogBoxParam(NVUiModule(), NV_DLG_ZOOM, hDlg, fnZoomDialog, (LPARAM)ui);
    if (!P(ui)->ZoomAccepted)
        return FALSE;
    return ZoomOutputPaperChange(hDlg, ui);
}

// Only while zoom paper is off, and then returns TRUE. ZoomPaper becomes the current paper when it
// fits, else form 9. The name and ratio are then refreshed and document-change bit 0x0002 is
// raised.
BOOL SetDefaultZoomPaper(HWND, UiData* ui) {
    NVPrivate* p = P(ui);
    if (p->OptionFlags & NVOPT_ZOOMPAPER)
        return FALSE;
    p->ZoomPaper = OutputPaperCheck(ui, WORD(Dm(ui)->dmPaperSize)) ? WORD(Dm(ui)->dmPaperSize) : 9;
    std::memset(p->ZoomPaperName, 0, sizeof p->ZoomPaperName);
    NVGetFormName(p->ZoomPaper, ui->pFormBase, p->ZoomPaperName);
    SetZoomRatio(ui);
    ui->wDocChangeFlags |= 0x0002;
    return TRUE;
}

// ---- output tray, offset stacking, collate --------------------------------------------------------

int FirstMultibinUnit(UiData* ui) {
    // Returns the first installed output unit, among at most 10, whose value is 7 or 8, or 0 when
    // there is none.
    const NVDeviceProperty* d = ui->pDevProp;
    for (WORD i = 0; i < d->OutputTrayCount && i < 10; ++i)
        if (d->OutputTrays[i] == 7 || d->OutputTrays[i] == 8)
            return d->OutputTrays[i];
    return 0;
}

}  // namespace

// Only tray 6 can be refused: it fails when the device lists output unit 11 among its first 10
// trays. Every other tray passes.
BOOL NVConfirmOutputTray(UiData* ui) {
    if (P(ui)->OutputTray != 6)
        return TRUE;
    const NVDeviceProperty* d = ui->pDevProp;
    for (WORD i = 0; i < d->OutputTrayCount && i < 10; ++i)
        if (d->OutputTrays[i] == 11)
            return FALSE;
    return TRUE;
}

namespace {

// Whether offset stacking is allowed on the current tray. Flag 0x1000 models need flag 0x0004,
// first multibin unit 7 and tray 1. Flag-0x0020 models need tray 6. All others need flag 0x0004
// and tray 1.
BOOL _CheckOutTrayForShift(UiData* ui) {
    const NVModelInfo* m = M(ui);
    const WORD tray = P(ui)->OutputTray;
    if (m->wModelFlags2 & 0x1000)
        return (m->wModelFlags2 & 0x0004) && FirstMultibinUnit(ui) == 7 && tray == 1;
    if (m->wModelFlags3 & 0x0020)
        return tray == 6;
    return (m->wModelFlags2 & 0x0004) && tray == 1;
}

// Shows or hides the shift check box without touching its state. Flag-0x1000 models show it for
// unit 7 with tray 1. Tray 6 shows it only with flag 0x0020. Trays 1 and 10 show it only without
// that flag.
void ShowShiftchekBtn(HWND hDlg, UiData* ui) {
    const NVModelInfo* m = M(ui);
    const WORD tray = P(ui)->OutputTray;
    BOOL show = FALSE;
    if (m->wModelFlags2 & 0x1000)
        show = FirstMultibinUnit(ui) == 7 && tray == 1;
    else if (tray == 6)
        show = (m->wModelFlags3 & 0x0020) != 0;
    else if (tray == 1 || tray == 10)
        show = !(m->wModelFlags3 & 0x0020);
    if (GetDlgItem(hDlg, kShift))
        Show(hDlg, kShift, show);
}

// Brings the check box in line with ShiftPrint. On models without flag 0x0004, and outside the
// flag-0x1000 branch, the control is destroyed, so later calls return at the GetDlgItem test.
void SetupShiftCheck(HWND hDlg, UiData* ui) {
    const NVModelInfo* m = M(ui);
    const WORD tray = P(ui)->OutputTray;
    if (!GetDlgItem(hDlg, kShift))
        return;
    if (m->wModelFlags2 & 0x1000) {
        if ((m->wModelFlags2 & 0x0004) && FirstMultibinUnit(ui) == 7 && tray == 1) {
            Show(hDlg, kShift, TRUE);
            CheckDlgButton(hDlg, kShift, P(ui)->ShiftPrint ? BST_CHECKED : BST_UNCHECKED);
        } else {
            Show(hDlg, kShift, FALSE);
        }
        return;
    }
    if (m->wModelFlags3 & 0x0020) {
        if (tray != 6) {
            Show(hDlg, kShift, FALSE);
            return;
        }
        Show(hDlg, kShift, TRUE);
    }
    if (m->wModelFlags2 & 0x0004)
        CheckDlgButton(hDlg, kShift, P(ui)->ShiftPrint ? BST_CHECKED : BST_UNCHECKED);
    else
        Kill(hDlg, kShift);
}

// Collate is forced off and hidden when the model has no collate flag, or when memory is below
// dwCollateMemory without a hard disk. Trays 4 and 5 only hide it and keep the stored value.
void _InitCollate(HWND hDlg, UiData* ui) {
    const NVModelInfo* m = M(ui);
    NVPrivate* p = P(ui);
    if (!(m->wModelFlags2 & 0x0040)) {
        p->Collate = 0;
        Show(hDlg, kCollate, FALSE);
        return;
    }
    const NVDeviceProperty* d = ui->pDevProp;
    if (d->Memory < m->dwCollateMemory && !(d->Flags & NVPROP_FLAG_HARDDISK)) {
        p->Collate = 0;
        ShowWindow(GetDlgItem(hDlg, kCollate), SW_HIDE);
        return;
    }
    if (p->OutputTray == 4 || p->OutputTray == 5) {
        ShowWindow(GetDlgItem(hDlg, kCollate), SW_HIDE);
        return;
    }
    Show(hDlg, kCollate, TRUE);
    CheckDlgButton(hDlg, kCollate, p->Collate == 1 ? BST_CHECKED : BST_UNCHECKED);
}

// Selects the row whose item data is the given tray ID. With no such row the selection stays
// unchanged.
void SelectTray(HWND hDlg, UiData* ui, WORD id) {
    const LRESULT n = SendDlgItemMessageW(hDlg, kTray, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i)
        if (WORD(SendDlgItemMessageW(hDlg, kTray, CB_GETITEMDATA, i, 0)) == id) {
            SendDlgItemMessageW(hDlg, kTray, CB_SETCURSEL, i, 0);
            return;
        }
}

// With no optional output units, the label, combo and shift box are removed for good. Otherwise
// standard trays are listed first, then up to 10 installed optional outputs. The current tray is
// selected, or replaced by tray 1 when it is not listed.
void MakeOutputTrayCombo2(HWND hDlg, UiData* ui) {
    const NVModelInfo* m = M(ui);
    NVPrivate* p = P(ui);
    const NVDeviceProperty* d = ui->pDevProp;
    if (!m->optOutUnits.count) {
        Kill(hDlg, kTrayLabel);
        Kill(hDlg, kTray);
        Kill(hDlg, kShift);
        return;
    }
    if (!GetDlgItem(hDlg, kTray))
        return;
    ShowShiftchekBtn(hDlg, ui);
    Filling f;
    SendDlgItemMessageW(hDlg, kTray, CB_RESETCONTENT, 0, 0);
    int faceDown = -1, row = 0, select = -1;
    auto add = [&](const std::u16string& text, WORD id) {
        SendDlgItemMessageW(hDlg, kTray, CB_ADDSTRING, 0, (LPARAM)text.c_str());
        SendDlgItemMessageW(hDlg, kTray, CB_SETITEMDATA, row, id);
        // faceDown keeps the first row carrying ID 1. It stays -1 when no row carries it, and
        // CB_SETCURSEL with -1 then clears the selection.
        if (id == 1 && faceDown < 0)
            faceDown = row;
        if (id == p->OutputTray)
            select = row;
        ++row;
    };
    const bool binNaming = (m->wModelFlags2 & 0x4000) && d->OutputTrayCount > 0 &&
                           (d->OutputTrays[0] == 7 || d->OutputTrays[0] == 8);
    const NVIdStringEntry* trays = NVModelTable<NVIdStringEntry>(m, m->stdTrays);
    for (WORD i = 0; i < m->stdTrays.count; ++i) {
        const WORD id = trays[i].wID;
        // Tray 5 follows the same memory and hard-disk rule that hides collate in _InitCollate.
        if (id == 5 && d->Memory < m->dwCollateMemory && !(d->Flags & NVPROP_FLAG_HARDDISK))
            continue;
        // When binNaming holds, every standard tray gets the text of string 258 instead of its
        // own.
        add(Str(ui, binNaming ? 258 : trays[i].wStringID), id);
    }
    for (WORD i = 0; i < d->OutputOptionCount && i < 10; ++i) {
        const WORD id = d->OutputOptions[i];
        std::u16string name = Str(ui, NVGetOutputTrayStringID(m, id));
        if (id == 3) {
            const int last = NVGetMultibinStatus(m, d, 0);
            int bin = NVGetMultibinStatus(m, d, 1), bit = 0;
            // Starting at the first bin, the number moves up while the mailbox mask bit is clear,
            // and stops at a set bit, at the last bin or after 32 bits. For example, first bin 1
            // and mask 0b100 stop at bin 3.
            while (bin <= last && bit < 32 && !(ui->dwMailboxMask & (1u << bit))) {
                ++bin;
                ++bit;
            }
            WCHAR text[120] = {};
            wsprintfW(text, u"%s %d", name.c_str(), bin);
            name = text;
        }
        add(name, id);
    }
    // A tray not in the list is replaced by tray 1, collate is reset to 0 and the face-down row is
    // shown.
    if (select >= 0) {
        SendDlgItemMessageW(hDlg, kTray, CB_SETCURSEL, select, 0);
    } else {
        p->OutputTray = 1;
        p->Collate = 0;
        SendDlgItemMessageW(hDlg, kTray, CB_SETCURSEL, faceDown, 0);
    }
}

// "Yes" to a tray question: the face-down tray.
void ToFaceDown(HWND hDlg, UiData* ui) {
    // Takes row 0 for the face-down tray and stores ID 1 directly, without reading row 0's item
    // data.
    SendDlgItemMessageW(hDlg, kTray, CB_SETCURSEL, 0, 0);
    P(ui)->OutputTray = 1;
    ShowShiftchekBtn(hDlg, ui);
}

// Rules run in order. A staple setting is cleared unless the tray is 10. Rules 2 and 3 send the
// tray back to 1. Rules 1 and 7 restore the previous tray. Then the copies limit, shift print and
// collate are checked against whatever tray is left.
void OnOutputTrayComboChange(HWND hDlg, UiData* ui) {
    NVPrivate* p = P(ui);
    const WORD old = p->OutputTray;
    const LRESULT row = SendDlgItemMessageW(hDlg, kTray, CB_GETCURSEL, 0, 0);
    if (row < 0)
        return;
    ShowShiftchekBtn(hDlg, ui);
    p->OutputTray = WORD(SendDlgItemMessageW(hDlg, kTray, CB_GETITEMDATA, row, 0));
    const WORD tray = p->OutputTray;
    if ((p->LayoutFlags & NVLAYOUT_STAPLE) && tray != 10) {
        Tell(hDlg, ui, 9510);
        p->LayoutFlags &= ~NVLAYOUT_STAPLE;
        ui->wDocChangeFlags |= 0x0002;
        NVRefreshSummary(hDlg, TRUE, FALSE);
    }
    auto back = [&](UINT msg, WORD to) {
        Tell(hDlg, ui, msg);
        p->OutputTray = to;
        SelectTray(hDlg, ui, to);
        ShowShiftchekBtn(hDlg, ui);
        SetupShiftCheck(hDlg, ui);
    };
    // Trays 1, 2 and 10 are exempt. For any other tray, a conflict of kind 2 or 3 moves to tray 1
    // and ends the handler before the later checks.
    if (tray != 1 && tray != 2 && tray != 10 && (Rule(ui, 2) || Rule(ui, 3))) {
        back(9033, 1);
        return;
    }
    // Unlike the branch above, these reversions fall through. The copies, shift and collate checks
    // then run on the restored tray.
    if (Rule(ui, 1) && NVConfirmOutputTray(ui) && tray != 1 && tray != 2 && tray != 10)
        back(9027, old);
    else if (Rule(ui, 7) && tray == 10)
        back(9027, old);
    const int last = NVGetMultibinStatus(M(ui), ui->pDevProp, 0);
    // Tray 4 cannot hold more copies than the last bin number. With last 5 or 10 the user is
    // asked, and yes caps copies, so 12 becomes 10 with 10 bins. A no, or any other last, selects
    // row 0 and its tray.
    if (Dm(ui)->dmCopies > last && p->OutputTray == 4) {
        const UINT q = last == 5 ? 9042 : last == 10 ? 9024 : 0;
        if (q && Yes(hDlg, ui, q)) {
            Dm(ui)->dmCopies = SHORT(last);
            Filling f;
            SetDlgItemInt(hDlg, kCopies, UINT(last), FALSE);
        } else {
            SendDlgItemMessageW(hDlg, kTray, CB_SETCURSEL, 0, 0);
            p->OutputTray = WORD(SendDlgItemMessageW(hDlg, kTray, CB_GETITEMDATA, 0, 0));
        }
    }
    // Shift print is cleared with a notice when the final tray no longer allows it. The handler
    // then ends with visibility and collate matching that tray.
    if (!_CheckOutTrayForShift(ui) && p->ShiftPrint) {
        Tell(hDlg, ui, 9029);
        p->ShiftPrint = 0;
        CheckDlgButton(hDlg, kShift, BST_UNCHECKED);
    }
    ShowShiftchekBtn(hDlg, ui);
    _InitCollate(hDlg, ui);
}

// Unchecking always succeeds. Checking is taken back, with a notice, when a conflict of kind 5 or
// 6 exists. The second check runs only if the first left ShiftPrint on.
void OnShiftCheckChange(HWND hDlg, UiData* ui) {
    NVPrivate* p = P(ui);
    if (IsDlgButtonChecked(hDlg, kShift) != BST_CHECKED) {
        p->ShiftPrint = 0;
        return;
    }
    p->ShiftPrint = 1;
    if (Rule(ui, 5)) {
        Tell(hDlg, ui, 9035);
        p->ShiftPrint = 0;
        SetupShiftCheck(hDlg, ui);
    }
    if (p->ShiftPrint && Rule(ui, 6)) {
        Tell(hDlg, ui, 9036);
        p->ShiftPrint = 0;
        SetupShiftCheck(hDlg, ui);
    }
}

// ---- paper type and source -------------------------------------------------------------------

void MakePapertypeCombo(HWND hDlg, UiData* ui) {
    // Models without flag 0x0008 lose the paper-type controls. Row 0 is selected when no type
    // matches. The type can be chosen only while the paper source is 7, the same rule
    // MakeTrayCombo and OnTrayComboChange apply.
    const NVModelInfo* m = M(ui);
    if (!(m->wModelFlags2 & 0x0008)) {
        Kill(hDlg, kTypeLabel);
        Kill(hDlg, kType);
        return;
    }
    if (!GetDlgItem(hDlg, kType))
        return;
    Filling f;
    SendDlgItemMessageW(hDlg, kType, CB_RESETCONTENT, 0, 0);
    const NVIdStringEntry* t = NVModelTable<NVIdStringEntry>(m, m->paperTypes);
    int select = 0;
    for (WORD i = 0; i < m->paperTypes.count; ++i) {
        const std::u16string text = Str(ui, t[i].wStringID);
        SendDlgItemMessageW(hDlg, kType, CB_ADDSTRING, 0, (LPARAM)text.c_str());
        SendDlgItemMessageW(hDlg, kType, CB_SETITEMDATA, i, t[i].wID);
        if (t[i].wID == P(ui)->PaperType)
            select = i;
    }
    SendDlgItemMessageW(hDlg, kType, CB_SETCURSEL, select, 0);
    const BOOL on = Dm(ui)->dmDefaultSource == 7;
    Enable(hDlg, kTypeLabel, on);
    Enable(hDlg, kType, on);
}

// After storing the type, a kind-2 conflict forces tray 1 unless the tray is 1, 2 or 10. It also
// turns duplex off, setting dmDuplex to 1. Shift print is dropped on a kind-5 conflict.
void OnPapertypeComboChange(HWND hDlg, UiData* ui) {
    NVPrivate* p = P(ui);
    const LRESULT row = SendDlgItemMessageW(hDlg, kType, CB_GETCURSEL, 0, 0);
    if (row < 0)
        return;
    p->PaperType = WORD(SendDlgItemMessageW(hDlg, kType, CB_GETITEMDATA, row, 0));
    if (Rule(ui, 2)) {
        const WORD tray = p->OutputTray;
        if (tray != 1 && tray != 2 && tray != 10) {
            Tell(hDlg, ui, 9037);
            p->OutputTray = 1;
            SelectTray(hDlg, ui, 1);
            ShowShiftchekBtn(hDlg, ui);
            SetupShiftCheck(hDlg, ui);
            _InitCollate(hDlg, ui);
        }
        if (p->LayoutFlags & NVLAYOUT_DUPLEX) {
            Tell(hDlg, ui, 9038);
            p->LayoutFlags &= ~NVLAYOUT_DUPLEX;
            Dm(ui)->dmDuplex = 1;
            ui->wDocChangeFlags |= 0x0002;
            NVRefreshSummary(hDlg, TRUE, FALSE);
        }
    }
    if (p->ShiftPrint == 1 && Rule(ui, 5)) {
        Tell(hDlg, ui, 9039);
        p->ShiftPrint = 0;
        SetupShiftCheck(hDlg, ui);
    }
    // Only with model flag 0x0080 and print option 0x0008: type 3 sets media type 6, and type 8
    // sets media type 4. Other types leave the media type as it is.
    if ((M(ui)->wModelFlags2 & 0x0080) && (M(ui)->wPrintOptions & 0x0008)) {
        if (p->PaperType == 3)
            p->MediaType = 6;
        else if (p->PaperType == 8)
            p->MediaType = 4;
    }
    NVRefreshSummary(hDlg, TRUE, FALSE);
}

// Selects the source row whose item data equals dmDefaultSource, and leaves the selection alone
// otherwise.
void SetTrayComboSel(HWND hDlg, UiData* ui) {
    const LRESULT n = SendDlgItemMessageW(hDlg, kSource, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i)
        if (SHORT(SendDlgItemMessageW(hDlg, kSource, CB_GETITEMDATA, i, 0)) == Dm(ui)->dmDefaultSource) {
            SendDlgItemMessageW(hDlg, kSource, CB_SETCURSEL, i, 0);
            return;
        }
}

// Source 7 is left out when the model's default source is not 7 and the standard sources plus up
// to 5 optional ones number two or fewer. For example, 1 standard and 1 optional source drop it.
void MakeTrayCombo(HWND hDlg, UiData* ui) {
    const NVModelInfo* m = M(ui);
    const NVDeviceProperty* d = ui->pDevProp;
    Filling f;
    SendDlgItemMessageW(hDlg, kSource, CB_RESETCONTENT, 0, 0);
    const bool dropAuto = m->wDefSource != 7 && m->stdSources.count + std::min<WORD>(d->OptSourceCount, 5) <= 2;
    int row = 0, select = 0;
    auto add = [&](WORD id, WORD str) {
        const std::u16string text = Str(ui, str);
        SendDlgItemMessageW(hDlg, kSource, CB_ADDSTRING, 0, (LPARAM)text.c_str());
        SendDlgItemMessageW(hDlg, kSource, CB_SETITEMDATA, row, id);
        if (SHORT(id) == Dm(ui)->dmDefaultSource)
            select = row;
        ++row;
    };
    const NVPaperSourceEntry* e = NVModelTable<NVPaperSourceEntry>(m, m->stdSources);
    for (WORD i = 0; i < m->stdSources.count; ++i, e = NVNextSource(e)) {
        if (e->wSourceID == 7 && dropAuto)
            continue;
        add(e->wSourceID, e->wStringID);
    }
    for (WORD i = 0; i < d->OptSourceCount && i < 5; ++i)
        add(d->OptSources[i], TrayIdToNamestringId(m, d->OptSources[i]));
    SendDlgItemMessageW(hDlg, kSource, CB_SETCURSEL, select, 0);
    const BOOL typeOn = Dm(ui)->dmDefaultSource == 7;
    Enable(hDlg, kTypeLabel, typeOn);
    Enable(hDlg, kType, typeOn);
}

// A source that makes the devmode poor is refused with a notice, and the previous source and row
// come back. The paper-type controls follow whichever source remains.
void OnTrayComboChange(HWND hDlg, UiData* ui) {
    const LRESULT row = SendDlgItemMessageW(hDlg, kSource, CB_GETCURSEL, 0, 0);
    if (row < 0)
        return;
    const SHORT old = Dm(ui)->dmDefaultSource;
    Dm(ui)->dmDefaultSource = SHORT(SendDlgItemMessageW(hDlg, kSource, CB_GETITEMDATA, row, 0));
    if (IsPoorDevmode(ui, Dm(ui), nullptr)) {
        Tell(hDlg, ui, 9503, 9500);
        Dm(ui)->dmDefaultSource = old;
        SetTrayComboSel(hDlg, ui);
    }
    const BOOL typeOn = Dm(ui)->dmDefaultSource == 7;
    Enable(hDlg, kTypeLabel, typeOn);
    Enable(hDlg, kType, typeOn);
}

// ---- orientation, copies, manual feed -------------------------------------------------------------

void InitializeOrientationRadio(HWND hDlg, UiData* ui) {
    // Checks portrait for dmOrientation 1 and landscape for 2. Any other value leaves both
    // unchecked.
    CheckDlgButton(hDlg, kPortrait, Dm(ui)->dmOrientation == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hDlg, kLandscape, Dm(ui)->dmOrientation == 2 ? BST_CHECKED : BST_UNCHECKED);
}

// Changing the orientation also remaps the layout. Portrait turns N-up order 6 into 4, a binding
// of 2 or more into 0, and duplex binding into 0. Landscape turns order 4 and up into 6, a binding
// below 2 into 2, and duplex binding into 1.
void OnOritationRadioCheckClick(HWND hDlg, UiData* ui, int id) {
    DEVMODEW* dm = Dm(ui);
    NVPrivate* p = P(ui);
    const SHORT before = dm->dmOrientation;
    const SHORT wanted = id == kPortrait ? 1 : 2;
    if (wanted != before) {
        dm->dmOrientation = wanted;
        if (wanted == 1) {
            if (p->NupOrder == 6)
                p->NupOrder = 4;
            if (p->NupBinding >= 2)
                p->NupBinding = 0;
            p->DuplexBinding = 0;
        } else {
            if (p->NupOrder >= 4)
                p->NupOrder = 6;
            if (p->NupBinding < 2)
                p->NupBinding = 2;
            p->DuplexBinding = 1;
        }
    }
    // The staple check runs even when the orientation did not change. Yes drops the staple
    // position. No restores only the orientation and keeps the N-up and duplex remapping.
    if (NVStapleWarningCheck(hDlg, ui, dm)) {
        if (Yes(hDlg, ui, 9049)) {
            p->StaplePosition = 0;
            ui->wDocChangeFlags |= 0x0002;
        } else {
            // The orientation the page had before the click (a click on the
            // radio already checked changes nothing).
            dm->dmOrientation = before;
        }
    }
    InitializeOrientationRadio(hDlg, ui);
    ui->wDocChangeFlags |= 0x0002;
    NVRefreshSummary(hDlg, TRUE, FALSE);
}

// Limits the edit to 3 characters and ties the up-down control to it, with the range
// 1..wMaxCopies, starting from dmCopies.
void InitializeCopiesUD(HWND hDlg, UiData* ui) {
    Filling f;
    SendDlgItemMessageW(hDlg, kCopies, EM_LIMITTEXT, 3, 0);
    SendDlgItemMessageW(hDlg, kCopiesUD, UDM_SETBUDDY, (WPARAM)GetDlgItem(hDlg, kCopies), 0);
    SendDlgItemMessageW(hDlg, kCopiesUD, UDM_SETRANGE, 0, MAKELONG(M(ui)->wMaxCopies, 1));
    SendDlgItemMessageW(hDlg, kCopiesUD, UDM_SETPOS, 0, MAKELONG(Dm(ui)->dmCopies, 0));
    SetDlgItemInt(hDlg, kCopies, UINT(Dm(ui)->dmCopies), FALSE);
}

// Called on each EN_CHANGE. Returns 0 when the value was rejected and undone, and 1 when dmCopies
// was stored.
int OnCopiesEditWillChange(HWND hDlg, UiData* ui) {
    BOOL ok = FALSE;
    int value = int(GetDlgItemInt(hDlg, kCopies, &ok, TRUE));
    // Rejects a low word of 0 and values above wMaxCopies. An empty or unparsable edit also reads
    // as 0 and is undone. For example, with wMaxCopies 99, typing 150 is undone.
    if (!(value & 0xFFFF) || WORD(value) > M(ui)->wMaxCopies) {
        Ask(hDlg, ui, 9000, 9001, MB_OK);
        SendDlgItemMessageW(hDlg, kCopies, EM_UNDO, 0, 0);
        return 0;
    }
    NVPrivate* p = P(ui);
    const int last = NVGetMultibinStatus(M(ui), ui->pDevProp, 0);
    if (value > last && p->OutputTray == 4) {
        // For tray 4 and more copies than bins, only last values of 5 or 10 ask a question. Any
        // other count moves to row 0's tray without asking. A no puts the old count back.
        const UINT q = last == 5 ? 9041 : last == 10 ? 9023 : 0;
        const bool yes = q ? Yes(hDlg, ui, q) : true;
        if (!yes) {
            Filling f;
            SetDlgItemInt(hDlg, kCopies, UINT(Dm(ui)->dmCopies), FALSE);
            value = Dm(ui)->dmCopies;
        } else {
            p->OutputTray = 1;
            SendDlgItemMessageW(hDlg, kTray, CB_SETCURSEL, 0, 0);
            p->OutputTray = WORD(SendDlgItemMessageW(hDlg, kTray, CB_GETITEMDATA, 0, 0));
            ShowShiftchekBtn(hDlg, ui);
        }
        _InitCollate(hDlg, ui);
    }
    Dm(ui)->dmCopies = SHORT(value);
    NVRefreshSummary(hDlg, TRUE, FALSE);
    return 1;
}

// Models without flag 0x8000 hide both boxes. Bit 1 of FeedFlags is manual feed and bit 2 is
// continuous feed. Continuous is cleared and disabled while manual feed is off.
void InitializeManualFeed(HWND hDlg, UiData* ui) {
    NVPrivate* p = P(ui);
    if (!(M(ui)->wModelFlags1 & 0x8000)) {
        Show(hDlg, kManual, FALSE);
        Show(hDlg, kContinuous, FALSE);
        return;
    }
    CheckDlgButton(hDlg, kManual, (p->FeedFlags & 1) ? BST_CHECKED : BST_UNCHECKED);
    if (!(p->FeedFlags & 1)) {
        p->FeedFlags &= ~2;
        Enable(hDlg, kContinuous, FALSE);
    } else {
        CheckDlgButton(hDlg, kContinuous, (p->FeedFlags & 2) ? BST_CHECKED : BST_UNCHECKED);
    }
}

// Turning manual feed off clears both bits and the continuous box, so continuous feed can never
// stay on alone.
void OnManualFeedCheckClick(HWND hDlg, UiData* ui) {
    NVPrivate* p = P(ui);
    if (IsDlgButtonChecked(hDlg, kManual) == BST_CHECKED) {
        p->FeedFlags |= 1;
        Enable(hDlg, kContinuous, TRUE);
    } else {
        p->FeedFlags &= ~3;
        CheckDlgButton(hDlg, kContinuous, BST_UNCHECKED);
        Enable(hDlg, kContinuous, FALSE);
    }
}

void OnContinuousCheckClick(HWND hDlg, UiData* ui) {
    NVPrivate* p = P(ui);
    if (IsDlgButtonChecked(hDlg, kContinuous) == BST_CHECKED)
        p->FeedFlags |= 2;
    else
        p->FeedFlags &= ~2;
}

void BasePageSecurity(HWND hDlg, UiData* ui) {
    // The advanced document properties of the NT 4.0 host: paper size,
    // orientation and copies are the application's.
    if (ui->wUiKind != 3)
        return;
    for (int id : {kPaperLabel, kPaper, kPortrait, kLandscape, kCopiesLabel, kCopies, kCopiesUD})
        Enable(hDlg, id, FALSE);
}

// ---- the paper-size transaction --------------------------------------------------------------------

// The user-defined row of a form base from the devmode's custom size.
void SetUserRow(NVFormBase* fb, const DEVMODEW* dm) {
    // The last row of the form base is the user-defined one. An empty or missing base is left
    // unchanged.
    if (!fb || !fb->Count)
        return;
    const NVPrivate* p = NVPriv(dm);
    NVFormRow& row = NVFormRows(fb)[fb->Count - 1];
    DWORD w = p->CustomWidth, l = p->CustomLength;
    // When CustomUnit is 0, the custom size is run through Convertmminch with 0 before it is
    // stored.
    if (!p->CustomUnit) {
        w = Convertmminch(WORD(w), 0);
        l = Convertmminch(WORD(l), 0);
    }
    row.Width = w;
    row.Length = l;
    // Fixed 50-unit margins on every side, with Right and Bottom clamped at 0. For example, width
    // 2100 gives Right 2050, and width 30 gives 0.
    row.Left = 50;
    row.Top = 50;
    row.Right = w > 50 ? w - 50 : 0;
    row.Bottom = l > 50 ? l - 50 : 0;
}

// Wraps one paper-size selection. begin() backs up the private data, and then exactly one of
// discard() or commit() ends it. Once open is false, later calls do nothing, except that discard()
// still resyncs the combo.
struct Transaction {
    HWND hDlg;
    UiData* ui;
    NVFormBase* snapshotForm = nullptr;   // the working form base as the backup made it
    bool open = false;

    // Failure leaves open false, so the caller returns without changing anything.
    bool begin() {
        DEVMODEW* dm = nullptr;
        if (!BackupPrivateData(ui, &dm, &snapshotForm))
            return false;
        open = true;
        return true;
    }
    // Keeps nothing: the devmode as before the selection. A form base that
    // the custom-size dialog replaced stays (the store already holds its
    // sizes), its user-defined row taken from the restored devmode.
    int discard() {
        if (open) {
            NVFormBase* replaced = nullptr;
            if (ui->pFormBase != snapshotForm) {
                // Size of the form base: a header plus Count rows. The copy is made before the
                // restore so the dialog's new form base survives it.
                const DWORD size = DWORD(ui->pFormBase->Count) * sizeof(NVFormRow) + sizeof(NVFormBase);
                replaced = (NVFormBase*)GlobalAlloc(GPTR, size);
                if (replaced)
                    std::memcpy(replaced, ui->pFormBase, size);
            }
            DEVMODEW* dm = nullptr;
            NVFormBase* fb = nullptr;
            RestorePrivateData(ui, &dm, &fb, FALSE);
            if (replaced) {
                GlobalFree(ui->pFormBase);
                ui->pFormBase = replaced;
                SetUserRow(replaced, ui->pDevmode);
                MakeFormCombo(hDlg, ui);
            }
            open = false;
        }
        SetFormComboSel(hDlg, ui);
        return 1;
    }
    // Ends the transaction with TRUE as the last argument to RestorePrivateData, where discard()
    // passes FALSE.
    void commit() {
        if (!open)
            return;
        DEVMODEW* dm = nullptr;
        NVFormBase* fb = nullptr;
        RestorePrivateData(ui, &dm, &fb, TRUE);
        open = false;
    }
};

// Handles a new paper selection in one transaction. Every refused question returns through
// discard(). Accepted changes end in commit() and a rebuilt resolution list. The last combo row is
// the user-defined size, which first runs the custom-size dialog.
int OnFormComboSelChange(HWND hDlg, UiData* ui) {
    Transaction t{hDlg, ui};
    if (!t.begin())
        return 0;
    NVPrivate* p = P(ui);
    LRESULT sel = SendDlgItemMessageW(hDlg, kPaper, CB_GETCURSEL, 0, 0);
    const LRESULT count = SendDlgItemMessageW(hDlg, kPaper, CB_GETCOUNT, 0, 0);
    if (sel < 0)
        return t.discard();
    // The last row is assumed to be the user-defined form that MakeFormCombo lists last.
    const bool isLast = sel == count - 1;
    auto trayQuestion = [&](UINT text) {
        if (!Yes(hDlg, ui, text))
            return false;
        ToFaceDown(hDlg, ui);
        return true;
    };
    if (isLast) {
        const SHORT remembered = Dm(ui)->dmPaperSize;
        // The row's form ID is set for a moment so the rules below judge the user-defined size. It
        // is put back before the custom-size dialog opens.
        Dm(ui)->dmPaperSize = SHORT(SendDlgItemMessageW(hDlg, kPaper, CB_GETITEMDATA, sel, 0));
        const WORD tray = p->OutputTray;
        // For trays 3 to 6, question 9032 is asked for tray 4 and 9031 for the others. Yes moves
        // to the face-down tray, and no abandons the selection.
        if (Rule(ui, 1) && NVConfirmOutputTray(ui) && tray >= 3 && tray <= 6 && !trayQuestion(tray == 4 ? 9032 : 9031))
            return t.discard();
        if (Rule(ui, 7) && p->OutputTray == 10 && !trayQuestion(9031))
            return t.discard();
        if (Rule(ui, 6) && p->ShiftPrint == 1) {
            Tell(hDlg, ui, 9040);
            p->ShiftPrint = 0;
            SetupShiftCheck(hDlg, ui);
        }
        if (Rule(ui, 4) && (p->LayoutFlags & NVLAYOUT_DUPLEX)) {
            if (!Yes(hDlg, ui, 9504, 9500)) {
                Dm(ui)->dmPaperSize = remembered;
                return t.discard();
            }
            p->LayoutFlags &= ~NVLAYOUT_DUPLEX;
            Dm(ui)->dmDuplex = 1;
            ui->wDocChangeFlags |= 0x0002;
            SetFormComboSel(hDlg, ui);
        }
        // A no here keeps the old size but commits rather than discards, so the shift-print and
        // duplex changes already made above are kept.
        if ((p->LayoutFlags & NVLAYOUT_STAPLE) && Rule(ui, 7)) {
            if (!Yes(hDlg, ui, 9048)) {
                Dm(ui)->dmPaperSize = remembered;
                t.commit();
                SetFormComboSel(hDlg, ui);
                return 1;
            }
            p->LayoutFlags &= ~NVLAYOUT_STAPLE;
            ui->wDocChangeFlags |= 0x0002;
            SetFormComboSel(hDlg, ui);
        }
        Dm(ui)->dmPaperSize = remembered;
        // The dialog may replace the form base: from here only the record's
        // current pointers are used.
        if (NVDialogBoxParam(NVUiModule(), NV_DLG_FREESIZE, hDlg, fnFreeDialog, (LPARAM)ui) == 1)
            SetUserRow(ui->pFormBase, Dm(ui));
        MakeFormCombo(hDlg, ui);
        sel = SendDlgItemMessageW(hDlg, kPaper, CB_GETCURSEL, 0, 0);
        if (sel < 0)
            sel = 0;
        p = P(ui);
    }
    // Reads the form ID from the selected row. For the user-defined path this is the row chosen
    // after the combo was rebuilt.
    Dm(ui)->dmPaperSize = SHORT(SendDlgItemMessageW(hDlg, kPaper, CB_GETITEMDATA, sel, 0));
    {
        const WORD tray = p->OutputTray;
        // For ordinary rows, trays 1, 2 and 7 are exempt, which is a different set from the 3-to-6
        // range checked for the user-defined row.
        if (!isLast && Rule(ui, 1) && tray != 1 && tray != 2 && tray != 7 && NVConfirmOutputTray(ui) &&
            !trayQuestion(tray == 4 ? 9032 : 9031))
            return t.discard();
    }
    // Paper 256 and IDs of 1000 and up set DM_PAPERLENGTH|DM_PAPERWIDTH (0x000C) in dmFields. Any
    // other paper clears both bits.
    if (Dm(ui)->dmPaperSize == 256 || Dm(ui)->dmPaperSize >= 1000)
        Dm(ui)->dmFields |= 0x000C;
    else
        Dm(ui)->dmFields &= ~0x000Cu;
    if (Rule(ui, 7) && p->OutputTray == 10 && !trayQuestion(9031))
        return t.discard();
    if (Rule(ui, 6) && p->ShiftPrint == 1) {
        Tell(hDlg, ui, 9040);
        p->ShiftPrint = 0;
        SetupShiftCheck(hDlg, ui);
    }
    if ((p->LayoutFlags & NVLAYOUT_STAPLE) && Rule(ui, 7)) {
        if (!Yes(hDlg, ui, 9048))
            return t.discard();
        p->LayoutFlags &= ~NVLAYOUT_STAPLE;
        ui->wDocChangeFlags |= 0x0002;
        SetFormComboSel(hDlg, ui);
    }
    if (NVStapleWarningCheck(hDlg, ui, Dm(ui))) {
        if (!Yes(hDlg, ui, 9049))
            return t.discard();
        p->StaplePosition = 0;
        ui->wDocChangeFlags |= 0x0002;
    }
    // If PaperCheck fails, both dmPaperSize and ZoomPaper take the ZoomPaper value held before the
    // check. The combo is then rebuilt to match.
    const WORD rememberedOut = p->ZoomPaper;
    if (PaperCheck(hDlg, ui, 0)) {
        DWORD w = 0, l = 0;
        if (NVGetFormMMSize(WORD(Dm(ui)->dmPaperSize), ui->pFormBase, &w, &l)) {
            Dm(ui)->dmPaperWidth = SHORT(w);
            Dm(ui)->dmPaperLength = SHORT(l);
        }
        WCHAR text[80] = {};
        const LRESULT row = SendDlgItemMessageW(hDlg, kPaper, CB_GETCURSEL, 0, 0);
        SendDlgItemMessageW(hDlg, kPaper, CB_GETLBTEXT, row, (LPARAM)text);
        // n is half of NVWStrlen's result and is used as a WCHAR count. Paper 256 drops the three
        // characters of the "..." suffix. The copy is capped at 31 WCHARs, so the zeroed 32-WCHAR
        // dmFormName keeps its terminator.
        size_t n = NVWStrlen(text) / 2;
        if (Dm(ui)->dmPaperSize == 256 && n >= 3)
            n -= 3;
        std::memset(Dm(ui)->dmFormName, 0, sizeof Dm(ui)->dmFormName);
        std::memcpy(Dm(ui)->dmFormName, text, std::min<size_t>(n, 31) * 2);
        SetZoomRatio(ui);
    } else {
        Dm(ui)->dmPaperSize = SHORT(rememberedOut);
        p->ZoomPaper = rememberedOut;
        MakeFormCombo(hDlg, ui);
    }
    WORD bits = 0;
    IsPoorDevmode(ui, Dm(ui), &bits);
    // Bit 0 asks 9502 and bit 1 asks 9504. The second question is asked only if the first was
    // accepted or not needed, and any no undoes the whole selection.
    if (bits & 0x0003) {
        bool all = true;
        if ((bits & 0x0001) && !Yes(hDlg, ui, 9502, 9500))
            all = false;
        if (all && (bits & 0x0002) && !Yes(hDlg, ui, 9504, 9500))
            all = false;
        if (!all) {
            t.discard();
            if (TrackbarModel(ui))
                EnableTrackbar(hDlg, TRUE);
            return 1;
        }
        t.commit();
        p = P(ui);
        // p is read again because the commit may have replaced the devmode. Bit 0 forces the
        // 300-dpi quality, locks the trackbar, sets source 3 and disables paper type.
        if (bits & 0x0001) {
            SetQuality(ui, NVGetResQuality(M(ui), 300));
            SetupTrackbar(hDlg, ui);
            if (TrackbarModel(ui))
                EnableTrackbar(hDlg, FALSE);
            Dm(ui)->dmDefaultSource = 3;
            Enable(hDlg, kTypeLabel, FALSE);
            Enable(hDlg, kType, FALSE);
            SendDlgItemMessageW(hDlg, kType, CB_SETCURSEL, 0, 0);
            SetTrayComboSel(hDlg, ui);
        }
        if (bits & 0x0002) {
            p->LayoutFlags &= ~NVLAYOUT_DUPLEX;
            Dm(ui)->dmDuplex = 1;
        }
        ui->wDocChangeFlags |= 0x0002;
    } else {
        t.commit();
        ui->wDocChangeFlags |= 0x0002;
        if (TrackbarModel(ui)) {
            EnableTrackbar(hDlg, TRUE);
            // NT 3.51 only: paper longer than 431.8 mm keeps the trackbar off.
            if (Nt351() && (M(ui)->wModelFlags1 & 0x1000) && LongPaper(ui))
                EnableTrackbar(hDlg, FALSE);
        }
    }
    // The quality may have changed above, so the resolution list is rebuilt before the summary is
    // refreshed.
    MakeResCombo(hDlg, ui);
    NVRefreshSummary(hDlg, TRUE, TRUE);
    return 1;
}

// ---- page life -------------------------------------------------------------------------------------

void OnBaseSetActive(HWND hDlg, UiData* ui) {
    // Runs each time the page becomes active and rebuilds the lists from the current data, which
    // other pages may have changed. Clearing bFormConfirmed makes the next apply confirm the
    // overlay form again.
    ui->wDocChangeFlags &= ~0x0001;
    MakeResCombo(hDlg, ui);
    MakeOutputTrayCombo2(hDlg, ui);
    SetupShiftCheck(hDlg, ui);
    ui->bFormConfirmed = 0;
    _InitCollate(hDlg, ui);
    MakePapertypeCombo(hDlg, ui);
    MakeTrayCombo(hDlg, ui);
    MakeResCombo(hDlg, ui);
    SetupTrackbar(hDlg, ui);
}

// With the overlay on, the form is confirmed once per activation. A refusal returns
// PSNRET_INVALID_NOCHANGEPAGE so the sheet stays on this page. Otherwise the mailbox mask is
// stored for flag-0x0001 models and state bit 1 is set.
LRESULT OnBaseApply(HWND hDlg, UiData* ui) {
    NVPrivate* p = P(ui);
    if (p->OverlayOn == 1) {
        if (!ui->bFormConfirmed) {
            if (!NVFormConfirm(NVUiModule(), hDlg, ui->hPrinter, Dm(ui), M(ui))) {
                SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
                return TRUE;
            }
            ui->bFormConfirmed = 1;
        }
        if (p->OverlayKind == 1)
            NVFormSearch(NVUiModule(), ui->hPrinter, Dm(ui), M(ui));
    }
    if (M(ui)->wModelFlags2 & 0x0001)
        P(ui)->MailboxBin = ui->dwMailboxMask;
    ui->dwDocSheetState |= 0x0001;
    SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, PSNRET_NOERROR);
    return TRUE;
}

// The whole initialization runs under one Filling guard, so the control updates below cause no
// handler calls. ui is stored in GWLP_USERDATA first. Trackbar models show the trackbar and hide
// the combo, and other models do the reverse.
void OnInit(HWND hDlg, UiData* ui) {
    Filling f;
    SetWindowLongPtrW(hDlg, GWLP_USERDATA, (LONG_PTR)ui);
    InitCommonControls();
    MakeFormCombo(hDlg, ui);
    SetDefaultZoomPaper(hDlg, ui);
    InitializeOrientationRadio(hDlg, ui);
    InitializeCopiesUD(hDlg, ui);
    InitializeManualFeed(hDlg, ui);
    MakeResCombo(hDlg, ui);
    SetupTrackbar(hDlg, ui);
    if (TrackbarModel(ui)) {
        Show(hDlg, kResCombo, FALSE);
        Show(hDlg, kTrackHigh, TRUE);
        Show(hDlg, kTrackLow, TRUE);
        Show(hDlg, kTrack, TRUE);
        // NT 3.51 only: the long-paper rule of the trackbar.
        if (Nt351() && (M(ui)->wModelFlags1 & 0x1000) && LongPaper(ui))
            EnableTrackbar(hDlg, FALSE);
        CheckResMode(hDlg, ui);
    } else {
        Show(hDlg, kResCombo, TRUE);
        Show(hDlg, kTrackHigh, FALSE);
        Show(hDlg, kTrackLow, FALSE);
        Show(hDlg, kTrack, FALSE);
    }
    MakeTrayCombo(hDlg, ui);
    MakePapertypeCombo(hDlg, ui);
    MakeOutputTrayCombo2(hDlg, ui);
    SetupShiftCheck(hDlg, ui);
    if (!(M(ui)->wModelFlags1 & 0x2000))
        ShowWindow(GetDlgItem(hDlg, kSourceName), SW_HIDE);
    _InitCollate(hDlg, ui);
    BasePageSecurity(hDlg, ui);
    ShowShiftchekBtn(hDlg, ui);
    MakeCommonImageList(ui);
    SendDlgItemMessageW(hDlg, 10000, LB_ADDSTRING, 0, (LPARAM)u"");
    SendDlgItemMessageW(hDlg, 10001, LB_ADDSTRING, 0, (LPARAM)u"");
    NVRefreshSummary(hDlg, TRUE, TRUE);
    // With zoom paper still off, PaperCheck in mode 1 may open the zoom dialog when the paper does
    // not fit.
    if (!(P(ui)->OptionFlags & NVOPT_ZOOMPAPER))
        PaperCheck(hDlg, ui, 1);
    ui->dwDocSheetState &= ~0x0001u;
    ui->wDocChangeFlags &= ~0x0001;
    vHelpInit();
    NVToolTipCreate(hDlg, 4);
}

}  // namespace

// Dialog procedure of the page, reaching ui through NVPageUi. It sends commands to the change
// handlers and trackbar moves to OnTrackbarScroll. Activation rebuilds the page and apply confirms
// it. Unhandled messages go to NVPageMessage with the help table.
INT_PTR fnBasePage(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    UiData* ui = NVPageUi(hDlg, msg, lParam);
    if (!ui)
        return FALSE;
    switch (msg) {
    case WM_INITDIALOG:
        OnInit(hDlg, ui);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        // Commands caused by the page filling its own controls are swallowed so rebuilds do not
        // re-run the change handlers.
        if (t_filling && id != kVersion && id != kMore)
            return TRUE;
        switch (id) {
        case kVersion: OnAboutBtnPushed(hDlg, ui); return TRUE;
        case kPaper:
            if (code == CBN_SELCHANGE) {
                OnFormComboSelChange(hDlg, ui);
                // After every paper selection, a default zoom output paper is set up if zoom is
                // still off, whatever the selection handler returned.
                SetDefaultZoomPaper(hDlg, ui);
            }
            return TRUE;
        case kPortrait:
        case kLandscape:
            if (code == BN_CLICKED)
                OnOritationRadioCheckClick(hDlg, ui, id);
            return TRUE;
        case kSource:
            if (code == CBN_SELCHANGE)
                OnTrayComboChange(hDlg, ui);
            return TRUE;
        case kType:
            if (code == CBN_SELCHANGE)
                OnPapertypeComboChange(hDlg, ui);
            return TRUE;
        case kManual:
            if (code == BN_CLICKED)
                OnManualFeedCheckClick(hDlg, ui);
            return TRUE;
        case kContinuous:
            if (code == BN_CLICKED)
                OnContinuousCheckClick(hDlg, ui);
            return TRUE;
        case kResCombo:
            if (code == CBN_SELCHANGE)
                OnResComboChange(hDlg, ui);
            return TRUE;
        case kMore:
            NVDialogBoxParam(NVUiModule(), NV_DLG_GRAPHICS, hDlg, fnGraphicsDialog, (LPARAM)ui);
            MakeResCombo(hDlg, ui);
            if (CheckResMode(hDlg, ui))
                SetupResSettingTrackbar2(hDlg, ui);
            NVRefreshSummary(hDlg, FALSE, TRUE);
            return TRUE;
        case kTray:
            if (code == CBN_SELCHANGE)
                OnOutputTrayComboChange(hDlg, ui);
            return TRUE;
        case kShift:
            if (code == BN_CLICKED)
                OnShiftCheckChange(hDlg, ui);
            return TRUE;
        case kCopies:
            if (code == EN_CHANGE)
                OnCopiesEditWillChange(hDlg, ui);
            return TRUE;
        case kCollate:
            if (code == BN_CLICKED) {
                P(ui)->Collate = IsDlgButtonChecked(hDlg, kCollate) == BST_CHECKED ? 1 : 0;
                NVRefreshSummary(hDlg, TRUE, FALSE);
            }
            return TRUE;
        default:
            return FALSE;
        }
    }
    case WM_HSCROLL: {
        const int code = LOWORD(wParam);
        // Thumb drags and the end-of-track notice are skipped, so each other trackbar notification
        // applies one resolution change.
        if (code != TB_THUMBTRACK && code != TB_ENDTRACK)
            OnTrackbarScroll(hDlg, ui);
        return TRUE;
    }
    case WM_NOTIFY: {
        const NMHDR* hdr = (const NMHDR*)lParam;
        switch (hdr->code) {
        case PSN_SETACTIVE:
            OnBaseSetActive(hDlg, ui);
            SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 0);
            return TRUE;
        case PSN_APPLY:
            vHelpDone(hDlg);
            return OnBaseApply(hDlg, ui);
        default:
            return NVPageNotify(hDlg, ui, lParam, 1100);
        }
    }
    case WM_MEASUREITEM:
        return NVSummaryMeasure(hDlg, (MEASUREITEMSTRUCT*)lParam);
    case WM_DRAWITEM:
        return NVSummaryDraw(hDlg, ui, (const DRAWITEMSTRUCT*)lParam);
    default:
        return NVPageMessage(ui, msg, wParam, lParam, kHelp().data());
    }
}
