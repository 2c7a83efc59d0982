// The Watermark dialog: which watermark of the store the document prints,
// its kind, text or bitmap file, font, angle, location, offsets, intensity,
// size and placement, with a live preview. The record is edited in place in
// the working devmode; OK writes it into the store and resolves the bitmap
// path the printing side opens, Cancel returns to the latest snapshot.
#include <cstring>
#include <string>
#include <vector>
#include "common/helpers.h"
#include "dialogs.h"
#include "dlgcommon.h"
#include "watermark.h"

namespace {

const WORD kKind = NVTAG_KIND_WATERMARK;
const DWORD kRecord = sizeof(NVStampMark);

// Help topics of the dialog's controls.
const DWORD kHelpIds[] = {15200, 3201, 15201, 3202, 15202, 3203, 15203, 3204, 15204, 3205, 15205, 3206,
                          15206, 3207, 15207, 3208, 15208, 3209, 15209, 3210, 15210, 3211, 15211, 3212,
                          15212, 3213, 15213, 3214, 15214, 3215, 15215, 3216, 15216, 3217, 15217, 3218,
                          15218, 3219, 15219, 3220, 15220, 3222, 15221, 3223, 15222, 3224, 15223, 3225,
                          15224, 3226, 15225, 3227, 15226, 3228, 15227, 3229, 15228, 3230, 15229, 3231,
                          15230, 3232, 15231, 3233, 15232, 3234, 15233, 3235, 15234, 3236, 15235, 3237,
                          15236, 3238, 15237, 3239, 15238, 3240, 1,     1007, 2,     1008, 10005, 1006,
                          10004, 1005, 0};

// Returns the driver-private block of the working devmode; the watermark record and the stamp
// flags both live there, so every edit lands in the devmode directly.
NVPrivate* Priv(UiData* ui) { return NVPriv(ui->pDevmode); }
// The store counts as open only with the tag handle and both the id and the name callbacks;
// StoreIds needs all three.
bool StoreOpen(const UiData* ui) { return ui->hStampTag && ui->pfnGetSubID && ui->pfnGetSubName; }

// Fills out only when the store returns a positive byte count. On FALSE the caller's buffer may
// still have been written, so callers that must keep the working record read into a copy first.
BOOL ReadRecord(UiData* ui, WORD id, NVStampMark* out) {
    return ui->hStampTag && ui->pfnGetSubstance && ui->pfnGetSubstance(ui->hStampTag, id, out, kRecord, kKind) > 0;
}

// The ids of the store's watermark records, template first; empty when none.
std::vector<WORD> StoreIds(UiData* ui) {
    std::vector<WORD> ids;
    if (!StoreOpen(ui))
        return ids;
    // A first call with no buffer gives the count of watermark records.
    const int n = ui->pfnGetSubID(ui->hStampTag, nullptr, 0, kKind);
    if (n <= 0)
        return ids;
    ids.resize(size_t(n));
    const int got = ui->pfnGetSubID(ui->hStampTag, ids.data(), DWORD(n), kKind);
    // Keeps the second call's count only when it lies strictly between 0 and n. For example, 3 of
    // 5 shrinks the vector to 3, while a zero, negative or equal result keeps all 5 slots.
    ids.resize(size_t(got > 0 && got < n ? got : n));
    return ids;
}

// Invalidates the preview and then sends WM_PAINT straight to the dialog procedure, whose handler
// redraws the stamp through ShowStampMark at once.
void Repaint(HWND hDlg) {
    InvalidateRect(GetDlgItem(hDlg, IDC_STAMP_PREVIEW), nullptr, TRUE);
    SendMessageW(hDlg, WM_PAINT, 0, 0);
}

// What the dialog holds beside the record: the face list and the button fonts.
void ReleaseDialogState(UiData* ui) {
    if (ui->hDevFontList) {
        GlobalUnlock(ui->hDevFontList);
        GlobalFree(ui->hDevFontList);
    }
    ui->hDevFontList = nullptr;
    ui->pDevFontList = nullptr;
    ui->wDevFontCount = 0;
    if (ui->hBoldBtnFont)
        DeleteObject(ui->hBoldBtnFont);
    if (ui->hItalicBtnFont)
        DeleteObject(ui->hItalicBtnFont);
    ui->hBoldBtnFont = ui->hItalicBtnFont = nullptr;
    if (ui->pStampFontIDs)
        GlobalFree(ui->pStampFontIDs);
    ui->pStampFontIDs = nullptr;
    NVFreeStampDibs(ui);
}

// Ends with result 1 on both OK and Cancel; only the record and the store tell the two apart
// afterwards.
void Finish(HWND hDlg, UiData* ui) {
    ReleaseDialogState(ui);
    NVToolTipDestroy(NV_TTSLOT_STAMP);
    vHelpDone(hDlg);
    EndDialog(hDlg, 1);
}

// Returning FALSE leaves the dialog open with the edits in place, although the command handler
// reports the message handled either way.
BOOL OnOk(HWND hDlg, UiData* ui) {
    NVStampMark* m = NVStampOf(ui);
    // An empty Text means no text for a text watermark (Kind 1) or no file for a bitmap one, and
    // the message is chosen to match.
    if (!m->Text[0]) {
        WCHAR text[256] = {};
        NVDlgString(ui, m->Kind == 1 ? NV_MSG_STAMP_NOTEXT : NV_MSG_STAMP_NOFILE, text, 256);
        MessageBoxW(hDlg, text, nullptr, MB_OK);
        return FALSE;
    }
    if (!RestoreStampMark(ui, FALSE)) {
        // The store kept nothing: the edits would be gone at the next look.
        NVDlgMessage(hDlg, ui, 9500, NV_MSG_STAMP_WRITE_FAILED, MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    // Runs only after the store accepted the record, so the bitmap path is resolved from what was
    // written.
    StampBitMapMoving(hDlg, ui);
    // The first-page checkbox is only read here, on OK; clicking it earlier changes no flag.
    SetOnlyFirstPage(hDlg, ui);
    Finish(hDlg, ui);
    return TRUE;
}

void OnScroll(HWND hDlg, UiData* ui, HWND control) {
    NVStampMark* m = NVStampOf(ui);
    const int id = GetDlgCtrlID(control);
    if (id == IDC_STAMP_ANGLESPIN) {
        // The up-down position arrives in the low word. The SHORT cast keeps negative angles, so
        // 0xFFD3 becomes -45.
        m->Angle = SHORT(LOWORD(SendMessageW(control, UDM_GETPOS, 0, 0)));
        return;
    }
    // Every other sender is a trackbar, and its position maps directly onto one record field.
    const int pos = (int)SendMessageW(control, TBM_GETPOS, 0, 0);
    switch (id) {
    case IDC_STAMP_OFFSETX:
        if (m->ShiftX != pos)
            m->ShiftX = SHORT(pos);
        break;
    case IDC_STAMP_OFFSETY:
        if (m->ShiftY != pos)
            m->ShiftY = SHORT(pos);
        break;
    case IDC_STAMP_SIZE:
        if (m->Size != pos)
            m->Size = SHORT(pos);
        break;
    case IDC_STAMP_DENSITY:
        // A disabled density bar shows 100 without holding the record's value, so its moves must
        // not be written back.
        if (IsWindowEnabled(control) && m->Density != pos) {
            m->Density = WORD(pos);
            DensityControl(hDlg, ui);
        }
        break;
    }
}

// Refreshes every group after the record changed under the dialog.
void RefreshAll(HWND hDlg, UiData* ui) {
    InitializeTypeRadio(hDlg, ui);
    InitializeSetting(hDlg, ui);
    MakePositionCombo(hDlg, ui);
    InitializeOffsetBar(hDlg, ui);
    InitializeSizeBar(hDlg, ui);
    InitializeArrangement(hDlg, ui);
    InitializeDensityBar(hDlg, ui);
}

}  // namespace

// The record the dialog edits in place, inside the working devmode.
NVStampMark* NVStampOf(UiData* ui) { return &Priv(ui)->StampMark; }

// Returns -1 when the store has no tag handle or name callback; otherwise it returns the name
// callback's result. Callers treat 1 as a built-in record and clamp negatives to 0.
int NVStampClass(UiData* ui, WORD id) {
    if (!ui->hStampTag || !ui->pfnGetSubName)
        return -1;
    char name[64] = {};
    return ui->pfnGetSubName(ui->hStampTag, id, name, sizeof name, kKind);
}

LPCSTR NVStampPreviewPath(UiData* ui) {
    NVStampMark* m = NVStampOf(ui);
    // Only a bitmap (Kind 0) of class 1 with a resolved path previews that path. Every other
    // record previews Text, which holds either the text or the file name.
    if (m->Kind == 0 && ui->szStampResolved[0] && NVStampClass(ui, m->Id) == 1)
        return ui->szStampResolved;
    return m->Text;
}

// ---- the name list ---------------------------------------------------------------------

BOOL ReMakeStampNameCombo(HWND hDlg, UiData* ui) {
    // FALSE with no records leaves the combo as it was.
    const std::vector<WORD> ids = StoreIds(ui);
    if (ids.empty())
        return FALSE;
    SendDlgItemMessageW(hDlg, IDC_STAMP_NAME, CB_RESETCONTENT, 0, 0);
    const WORD current = NVStampOf(ui)->Id;
    // When the current id is not listed, the first row is selected.
    int select = 0;
    // The first record is the template: never listed.
    for (size_t i = 1; i < ids.size(); ++i) {
        char name[64] = {};
        ui->pfnGetSubName(ui->hStampTag, ids[i], name, sizeof name, kKind);
        LPWSTR wide = NVMultibyteToUnicode(name);
        if (!wide)
            continue;
        // Appends the row; the row's item data carries the record id that OnChangeNameCombo reads
        // back.
        const int row = (int)SendDlgItemMessageW(hDlg, IDC_STAMP_NAME, CB_INSERTSTRING, (WPARAM)-1, (LPARAM)wide);
        GlobalFree(wide);
        if (row < 0)
            continue;
        SendDlgItemMessageW(hDlg, IDC_STAMP_NAME, CB_SETITEMDATA, row, ids[i]);
        if (ids[i] == current)
            select = row;
    }
    SendDlgItemMessageW(hDlg, IDC_STAMP_NAME, CB_SETCURSEL, select, 0);
    return TRUE;
}

BOOL MakeStampNameCombo(HWND hDlg, UiData* ui) {
    if (!ReMakeStampNameCombo(hDlg, ui))
        return FALSE;
    NVStampMark* m = NVStampOf(ui);
    // The class of the record as listed (0 when the id is not in the store).
    int cls = NVStampClass(ui, m->Id);
    if (cls < 0)
        cls = 0;
    // Reloads the record from the store for its id. On failure the working record keeps what it
    // had.
    ReadRecord(ui, m->Id, m);
    const WORD support = ui->pModel->wStampSupport;
    // Without support bit 0x0001 the type choice is hidden and the record is forced to a bitmap
    // (Kind 0).
    if (!(support & 0x0001)) {
        NVDlgDispWindow(hDlg, IDC_STAMP_TYPELABEL, FALSE);
        NVDlgDispWindow(hDlg, IDC_STAMP_TEXTRADIO, FALSE);
        NVDlgDispWindow(hDlg, IDC_STAMP_BITMAPRADIO, FALSE);
        m->Kind = 0;
    } else {
        // A built-in watermark keeps its kind.
        NVDlgEnable(hDlg, IDC_STAMP_TEXTRADIO, m->Kind == 1 || cls == 0);
        NVDlgEnable(hDlg, IDC_STAMP_BITMAPRADIO, m->Kind == 0 || cls == 0);
    }
    // Density applies to text watermarks and to built-in records; it stays off for a user bitmap.
    const BOOL density = m->Kind == 1 || cls == 1;
    NVDlgEnable(hDlg, IDC_STAMP_DENSITY, density);
    NVDlgEnable(hDlg, IDC_STAMP_LIGHT, density);
    NVDlgEnable(hDlg, IDC_STAMP_DARK, density);
    InitializeSetting(hDlg, ui);
    return TRUE;
}

// ---- the groups ----------------------------------------------------------------------------

BOOL InitFirstPageCheck(HWND hDlg, UiData* ui) {
    // Bit 0x0200 of the stamp flags is the "first page only" setting.
    CheckDlgButton(hDlg, IDC_STAMP_FIRSTPAGE, (Priv(ui)->StampFlags & 0x0200) ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

BOOL SetOnlyFirstPage(HWND hDlg, UiData* ui) {
    switch (IsDlgButtonChecked(hDlg, IDC_STAMP_FIRSTPAGE)) {
    case BST_CHECKED: Priv(ui)->StampFlags |= 0x0200; return TRUE;
    case BST_UNCHECKED: Priv(ui)->StampFlags &= ~0x0200; return TRUE;
    // An indeterminate check state leaves the flag untouched and reports FALSE.
    default: return FALSE;
    }
}

BOOL InitializeTypeRadio(HWND hDlg, UiData* ui) {
    NVStampMark* m = NVStampOf(ui);
    if (!(ui->pModel->wStampSupport & 0x0001)) {
        NVDlgDispWindow(hDlg, IDC_STAMP_TYPELABEL, FALSE);
        NVDlgDispWindow(hDlg, IDC_STAMP_TEXTRADIO, FALSE);
        NVDlgDispWindow(hDlg, IDC_STAMP_BITMAPRADIO, FALSE);
        m->Kind = 0;
    }
    // Kind 1 checks the text radio; any other value checks the bitmap radio.
    CheckRadioButton(hDlg, IDC_STAMP_TEXTRADIO, IDC_STAMP_BITMAPRADIO,
                     m->Kind == 1 ? IDC_STAMP_TEXTRADIO : IDC_STAMP_BITMAPRADIO);
    return TRUE;
}

BOOL InitializeDensityBar(HWND hDlg, UiData* ui) {
    const NVStampMark* m = NVStampOf(ui);
    const BOOL on = m->Kind == 1 || NVStampClass(ui, m->Id) == 1;
    HWND bar = GetDlgItem(hDlg, IDC_STAMP_DENSITY);
    SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELONG(0, 100));
    SendMessageW(bar, TBM_SETPAGESIZE, 0, 1);
    // A bar that does not apply shows full strength; the record keeps its value.
    SendMessageW(bar, TBM_SETPOS, TRUE, on ? m->Density : 100);
    // The bar, its group, its label and both end labels are enabled or disabled together.
    for (int id : {IDC_STAMP_DENSITY, IDC_STAMP_DENSGROUP, IDC_STAMP_DENSLABEL, IDC_STAMP_LIGHT, IDC_STAMP_DARK})
        NVDlgEnable(hDlg, id, on);
    return TRUE;
}

BOOL MakePositionCombo(HWND hDlg, UiData* ui) {
    SendDlgItemMessageW(hDlg, IDC_STAMP_LOCATION, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < 5; ++i) {
        WCHAR text[64] = {};
        // The five location strings are consecutive string ids starting at 1150. Row index, item
        // data and Position are all the same number.
        NVDlgString(ui, 1150 + i, text, 64);
        const int row = (int)SendDlgItemMessageW(hDlg, IDC_STAMP_LOCATION, CB_INSERTSTRING, (WPARAM)-1, (LPARAM)text);
        SendDlgItemMessageW(hDlg, IDC_STAMP_LOCATION, CB_SETITEMDATA, row, i);
    }
    SendDlgItemMessageW(hDlg, IDC_STAMP_LOCATION, CB_SETCURSEL, NVStampOf(ui)->Position, 0);
    return TRUE;
}

BOOL InitializeOffsetBar(HWND hDlg, UiData* ui) {
    NVStampMark* m = NVStampOf(ui);
    // Ranges by location: centre both ways, corners only into the page.
    static const short kRanges[5][4] = {
        {-50, 50, -50, 50}, {0, 50, 0, 50}, {-50, 0, 0, 50}, {0, 50, -50, 0}, {-50, 0, -50, 0}};
    // Rows follow Position 0 to 4, with bounds in the order x low, x high, y low, y high; a
    // Position of 5 or more uses row 0. For example, at Position 2 a ShiftX of 20 is outside
    // -50..0 and is reset to 0.
    const short* r = kRanges[m->Position < 5 ? m->Position : 0];
    if (m->ShiftX < r[0] || m->ShiftX > r[1])
        m->ShiftX = 0;
    if (m->ShiftY < r[2] || m->ShiftY > r[3])
        m->ShiftY = 0;
    const struct {
        int id;
        short lo, hi, pos;
    } bars[] = {{IDC_STAMP_OFFSETX, r[0], r[1], m->ShiftX}, {IDC_STAMP_OFFSETY, r[2], r[3], m->ShiftY}};
    for (const auto& b : bars) {
        HWND bar = GetDlgItem(hDlg, b.id);
        // The signed bounds are packed as words into the low and high halves of the range message.
        SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELONG(WORD(b.lo), WORD(b.hi)));
        SendMessageW(bar, TBM_SETPAGESIZE, 0, 1);
        SendMessageW(bar, TBM_SETPOS, TRUE, b.pos);
    }
    return TRUE;
}

BOOL InitializeSizeBar(HWND hDlg, UiData* ui) {
    HWND bar = GetDlgItem(hDlg, IDC_STAMP_SIZE);
    SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELONG(0, 100));
    SendMessageW(bar, TBM_SETPAGESIZE, 0, 1);
    SendMessageW(bar, TBM_SETPOS, TRUE, NVStampOf(ui)->Size);
    return TRUE;
}

BOOL InitializeArrangement(HWND hDlg, UiData* ui) {
    // Support bit 0x0010 offers front or back; record bit 0x0001 set means back. Without that
    // support the whole group is hidden and Bits is left as it is.
    if (ui->pModel->wStampSupport & 0x0010) {
        CheckRadioButton(hDlg, IDC_STAMP_FRONT, IDC_STAMP_BACK,
                         (NVStampOf(ui)->Bits & 0x0001) ? IDC_STAMP_BACK : IDC_STAMP_FRONT);
    } else {
        NVDlgDispWindow(hDlg, IDC_STAMP_POSGROUP, FALSE);
        NVDlgDispWindow(hDlg, IDC_STAMP_FRONT, FALSE);
        NVDlgDispWindow(hDlg, IDC_STAMP_BACK, FALSE);
    }
    return TRUE;
}

// ---- snapshot and write-back ------------------------------------------------------------------

BOOL BackupStampMark(UiData* ui) {
    // The new copy is made before the old one is freed, so an allocation failure keeps the
    // previous snapshot.
    void* copy = HeapAlloc(ui->hHeap, 0, kRecord);
    if (!copy)
        return FALSE;
    std::memcpy(copy, NVStampOf(ui), kRecord);
    if (ui->pStampBackup)
        HeapFree(ui->hHeap, 0, ui->pStampBackup);
    ui->pStampBackup = copy;
    return TRUE;
}

BOOL RestoreStampMark(UiData* ui, BOOL bCancel) {
    NVStampMark* m = NVStampOf(ui);
    BOOL ok = TRUE;
    // Cancel copies the snapshot back over the working record. With no snapshot the record stays
    // as edited, and ok stays TRUE.
    if (bCancel) {
        if (ui->pStampBackup)
            std::memcpy(m, ui->pStampBackup, kRecord);
    } else {
        // Writing fails when the store has no tag handle or no change callback.
        ok = FALSE;
        if (ui->hStampTag && ui->pfnSubChange) {
            NVStampMark out = *m;
            // The working Text of a built-in bitmap may hold the resolved path. The store is given
            // the master record's text instead, and on success that text is copied back into the
            // working record too.
            if (NVStampClass(ui, m->Id) == 1 && m->Kind == 0) {
                // A built-in bitmap keeps the bare file name the master store holds.
                NVStampMark stored{};
                // If the master record cannot be read, nothing is written and ok stays FALSE.
                if (ReadRecord(ui, m->Id, &stored)) {
                    std::memcpy(out.Text, stored.Text, sizeof out.Text);
                    ok = ui->pfnSubChange(ui->hStampTag, m->Id, &out, kRecord, kKind) > 0;
                    if (ok)
                        std::memcpy(m->Text, stored.Text, sizeof m->Text);
                }
            } else {
                ok = ui->pfnSubChange(ui->hStampTag, m->Id, &out, kRecord, kKind) > 0;
            }
        }
    }
    // A refused write keeps the snapshot: the dialog stays open and Cancel
    // still goes back to it.
    if (ok && ui->pStampBackup) {
        HeapFree(ui->hHeap, 0, ui->pStampBackup);
        ui->pStampBackup = nullptr;
    }
    return ok;
}

// ---- handlers -------------------------------------------------------------------------------

namespace {

// Shows the record's density, position, offsets, size, arrangement and the
// preview, after the record changed under the dialog.
void ShowPlacement(HWND hDlg, UiData* ui) {
    InitializeDensityBar(hDlg, ui);
    MakePositionCombo(hDlg, ui);
    InitializeOffsetBar(hDlg, ui);
    InitializeSizeBar(hDlg, ui);
    InitializeArrangement(hDlg, ui);
    InitializeShowStampMark(hDlg, ui);
}

}  // namespace

// Clears both edits and the resolved path before loading, so nothing from the previous watermark
// reaches the new one.
BOOL OnChangeNameCombo(HWND hDlg, UiData* ui) {
    const int row = NVDlgCurRow(hDlg, IDC_STAMP_NAME);
    if (row < 0)
        return FALSE;
    SetDlgItemTextW(hDlg, IDC_STAMP_FILE, u"");
    SetDlgItemTextW(hDlg, IDC_STAMP_TEXT, u"");
    ui->szStampResolved[0] = 0;
    NVStampMark* m = NVStampOf(ui);
    const WORD id = WORD(NVDlgRowData(hDlg, IDC_STAMP_NAME, row));
    NVStampMark read = *m;
    // Reads into a copy so that a failed read leaves the working record unchanged.
    if (ReadRecord(ui, id, &read))
        *m = read;
    MakeStampNameCombo(hDlg, ui);
    InitializeTypeRadio(hDlg, ui);
    // MakeStampNameCombo filled the group already; the bare name of a
    // built-in bitmap stays bare, so filling it again resolves it once.
    if (!(ui->pModel->wStampSupport & 0x0002))
        InitializeSetting(hDlg, ui);
    ShowPlacement(hDlg, ui);
    return TRUE;
}

BOOL OnPushPresetButton(HWND hDlg, UiData* ui) {
    ui->wPresetKind = NVTAG_KIND_WATERMARK;
    NVStampMark* m = NVStampOf(ui);
    const WORD before = m->Id;
    // Only result 1 counts. Any other result returns without touching the dialog, even if the
    // preset dialog changed the id.
    const INT_PTR r = NVDialogBoxParam(NVUiModule(), NV_DLG_PRESET, hDlg, fnPresetDlg, (LPARAM)ui);
    if (r != 1)
        return FALSE;
    // A new id reloads that record and refreshes every group. An unchanged id only relists the
    // names, which the preset dialog may have renamed.
    if (m->Id != before) {
        NVStampMark read = *m;
        if (ReadRecord(ui, m->Id, &read))
            *m = read;
        ui->szStampResolved[0] = 0;
        RefreshAll(hDlg, ui);
        MakeStampNameCombo(hDlg, ui);
        InitializeShowStampMark(hDlg, ui);
    } else {
        ReMakeStampNameCombo(hDlg, ui);
    }
    return TRUE;
}

BOOL OnCheckTypeRadio(HWND hDlg, UiData* ui, int id) {
    NVStampMark* m = NVStampOf(ui);
    // Both edits are read, and the radio clicked decides which one becomes Text: the text for Kind
    // 1, the file name for Kind 0.
    char text[260] = {}, file[260] = {};
    GetDlgItemTextA(hDlg, IDC_STAMP_TEXT, text, sizeof text);
    GetDlgItemTextA(hDlg, IDC_STAMP_FILE, file, sizeof file);
    if (id == IDC_STAMP_TEXTRADIO) {
        std::memcpy(m->Text, text, sizeof m->Text);
        m->Kind = 1;
        DispFontButton(hDlg, ui);
    } else {
        std::memcpy(m->Text, file, sizeof m->Text);
        m->Kind = 0;
    }
    // Forces a terminator in case the edit filled the whole field.
    m->Text[sizeof m->Text - 1] = 0;
    InitializeTypeRadio(hDlg, ui);
    InitializeSetting(hDlg, ui);
    InitializeDensityBar(hDlg, ui);
    // Cancel goes back to the state after the last type change.
    BackupStampMark(ui);
    return TRUE;
}

BOOL OnChangeStringEdit(HWND hDlg, UiData* ui) {
    NVStampMark* m = NVStampOf(ui);
    // Only a text watermark's text comes from this edit.
    if (m->Kind != 1)
        return FALSE;
    char text[260] = {};
    GetDlgItemTextA(hDlg, IDC_STAMP_TEXT, text, sizeof text);
    std::memcpy(m->Text, text, sizeof m->Text);
    m->Text[sizeof m->Text - 1] = 0;
    return TRUE;
}

BOOL OnChangeFileEdit(HWND hDlg, UiData*) {
    // Focus is handed on to the browse button, so the file name is set only through the open-file
    // dialog.
    SetFocus(GetDlgItem(hDlg, IDC_STAMP_BROWSE));
    return TRUE;
}

BOOL OnPushRefferenceButton(HWND hDlg, UiData* ui) {
    WCHAR title[64] = {}, desc[64] = {}, ext[16] = {};
    NVDlgString(ui, 1155, title, 64);
    NVDlgString(ui, 1156, desc, 64);
    NVDlgString(ui, 1157, ext, 16);
    LPSTR aTitle = NVUnicodeToMultibyte(title), aDesc = NVUnicodeToMultibyte(desc), aExt = NVUnicodeToMultibyte(ext);
    BOOL done = FALSE;
    if (aTitle && aDesc && aExt) {
        // "description\0*.ext\0\0"
        char filter[160] = {};
        // The description is cut at 60 bytes and the extension at 16. For description "Bitmap" and
        // extension "bmp", the buffer holds "Bitmap" at 0..5, a zero at 6, "*.bmp" at 7..11, and
        // the zero-filled rest supplies the final double terminator.
        const size_t d = strnlen(aDesc, 60), e = strnlen(aExt, 16);
        std::memcpy(filter, aDesc, d);
        filter[d + 1] = '*';
        filter[d + 2] = '.';
        std::memcpy(filter + d + 3, aExt, e);
        // The whole 260-byte field, cut and terminated.
        char file[260] = {};
        NVStampMark* m = NVStampOf(ui);
        std::memcpy(file, m->Text, sizeof file - 1);
        OPENFILENAMEA ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = hDlg;
        ofn.lpstrFilter = filter;
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.lpstrTitle = aTitle;
        ofn.lpstrDefExt = aExt;
        ofn.Flags = 0x00081001;
        // The result is not checked; whatever the buffer holds after the call is copied back into
        // Text and the edit.
        GetOpenFileNameA(&ofn);
        file[sizeof file - 1] = 0;
        std::memcpy(m->Text, file, sizeof m->Text);
        SetDlgItemTextA(hDlg, IDC_STAMP_FILE, m->Text);
        InitializeShowStampMark(hDlg, ui);
        done = TRUE;
    }
    // Frees each converted string that was allocated, including when another conversion failed.
    for (LPSTR s : {aTitle, aDesc, aExt})
        if (s)
            GlobalFree(s);
    return done;
}

BOOL OnChangePositionCombo(HWND hDlg, UiData* ui) {
    NVStampMark* m = NVStampOf(ui);
    const int row = NVDlgCurRow(hDlg, IDC_STAMP_LOCATION);
    if (row < 0)
        return FALSE;
    // Row index and Position coincide because MakePositionCombo lists the five locations in order.
    m->Position = WORD(row);
    // Only the centre (Position 0) keeps an angle. Any other location zeroes the angle and
    // disables its edit.
    if (m->Position != 0)
        m->Angle = 0;
    NVDlgEnable(hDlg, IDC_STAMP_ANGLE, m->Position == 0);
    SendDlgItemMessageW(hDlg, IDC_STAMP_ANGLESPIN, UDM_SETPOS, 0, MAKELONG(WORD(m->Angle), 0));
    // Offsets reset to 0 because each location has its own range; InitializeOffsetBar then sets
    // the bars to that range.
    m->ShiftX = m->ShiftY = 0;
    InitializeOffsetBar(hDlg, ui);
    return TRUE;
}

BOOL OnChangeArrangementRadio(HWND, UiData* ui, int id) {
    NVStampMark* m = NVStampOf(ui);
    if (id == IDC_STAMP_FRONT)
        m->Bits &= ~0x0001;
    else
        m->Bits |= 0x0001;
    return TRUE;
}

BOOL OnPushStampDefaultButton(HWND hDlg, UiData* ui) {
    NVStampMark tmpl{};
    // Record id 0 is the template. Without it the defaults are not applied and the dialog is left
    // unchanged.
    if (!ReadRecord(ui, 0, &tmpl))
        return FALSE;
    NVStampMark* m = NVStampOf(ui);
    // Keeps the current bit 0x0002 and takes every other bit from the template. For example,
    // current 0x0003 with template 0x0000 gives 0x0002.
    m->Bits = WORD((m->Bits & 0x0002) | (tmpl.Bits & ~0x0002));
    m->Color = tmpl.Color;
    m->Density = tmpl.Density;
    m->Angle = tmpl.Angle;
    m->Position = tmpl.Position;
    m->Size = tmpl.Size;
    m->ShiftX = tmpl.ShiftX;
    m->ShiftY = tmpl.ShiftY;
    m->FontId = tmpl.FontId;
    // Clears the two style bits (1 bold, 2 italic).
    m->FontFlags &= ~0x0003;
    char keep[sizeof m->Text];
    const bool bit1 = (ui->pModel->wStampSupport & 0x0002) != 0;
    // With support bit 0x0002 the current Text is saved here and put back after InitializeSetting,
    // so any change that call makes to it is undone.
    if (bit1)
        std::memcpy(keep, m->Text, sizeof keep);
    InitializeSetting(hDlg, ui);
    if (bit1)
        std::memcpy(m->Text, keep, sizeof keep);
    SetCorrectFontID(ui);
    DispFontButton(hDlg, ui);
    // "First page only" is taken at OK.
    CheckDlgButton(hDlg, IDC_STAMP_FIRSTPAGE, BST_UNCHECKED);
    ShowPlacement(hDlg, ui);
    return TRUE;
}

// ---- the dialog procedure --------------------------------------------------------------------

INT_PTR fnStampDlg(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Only WM_INITDIALOG carries the UiData; it is kept with the window, and messages that arrive
    // before that find none, which is why each case checks for null.
    UiData* ui = msg == WM_INITDIALOG ? (UiData*)lParam : NVDlgUi(hDlg);
    switch (msg) {
    case WM_INITDIALOG:
        NVDlgKeepUi(hDlg, ui);
        ui->hDevFontList = nullptr;
        ui->szStampResolved[0] = 0;
        // Without the device face list the dialog is left uninitialised and returns FALSE.
        if (!NVDevFontMakeList(ui))
            return FALSE;
        // The record is loaded from the store first, so every later group shows the stored values.
        MakeStampNameCombo(hDlg, ui);
        InitFirstPageCheck(hDlg, ui);
        InitializeTypeRadio(hDlg, ui);
        InitializeDensityBar(hDlg, ui);
        MakePositionCombo(hDlg, ui);
        InitializeOffsetBar(hDlg, ui);
        InitializeSizeBar(hDlg, ui);
        InitializeArrangement(hDlg, ui);
        SetCorrectFontID(ui);
        InitFontButton(hDlg, ui);
        DispFontButton(hDlg, ui);
        // The snapshot is taken after the record is loaded and its font id corrected, so Cancel
        // returns to the dialog's opening state.
        BackupStampMark(ui);
        ShowStampMark(hDlg, ui);
        vHelpInit();
        InitializeShowStampMark(hDlg, ui);
        NVToolTipCreate(hDlg, NV_TTSLOT_STAMP);
        Repaint(hDlg);
        return TRUE;
    case WM_PAINT:
        if (ui)
            ShowStampMark(hDlg, ui);
        // FALSE lets the default painting continue after the stamp is drawn.
        return FALSE;
    case WM_NOTIFY: {
        if (!ui)
            return FALSE;
        auto* hdr = (NMHDR*)lParam;
        if (hdr && hdr->code == TTN_NEEDTEXTW)
            NVToolTipSetString(ui, (TOOLTIPTEXTW*)lParam);
        Repaint(hDlg);
        return TRUE;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        // A null lParam means a standard window scroll bar, which has no record field.
        if (!ui || !lParam)
            return FALSE;
        OnScroll(hDlg, ui, (HWND)lParam);
        Repaint(hDlg);
        return TRUE;
    case WM_COMMAND: {
        if (!ui)
            return FALSE;
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        BOOL handled = TRUE;
        switch (id) {
        case IDOK: OnOk(hDlg, ui); return TRUE;
        case IDCANCEL:
            RestoreStampMark(ui, TRUE);
            Finish(hDlg, ui);
            return TRUE;
        case IDC_STAMP_HELP: vShowHelp(hDlg, HELP_CONTEXT, 3200, ui->hPrinter); return TRUE;
        // Each case counts as handled only for its own notification code, and then only if its
        // handler returns TRUE. The preset, default and angle handlers are counted as handled
        // whatever they return.
        case IDC_STAMP_NAME: handled = code == CBN_SELCHANGE && OnChangeNameCombo(hDlg, ui); break;
        case IDC_STAMP_PRESET: handled = code == BN_CLICKED && (OnPushPresetButton(hDlg, ui), TRUE); break;
        case IDC_STAMP_FIRSTPAGE: handled = code == BN_CLICKED; break;
        case IDC_STAMP_TEXTRADIO:
        case IDC_STAMP_BITMAPRADIO: handled = code == BN_CLICKED && OnCheckTypeRadio(hDlg, ui, id); break;
        case IDC_STAMP_TEXT: handled = code == EN_CHANGE && OnChangeStringEdit(hDlg, ui); break;
        case IDC_STAMP_FILE: handled = code == EN_SETFOCUS && OnChangeFileEdit(hDlg, ui); break;
        case IDC_STAMP_BROWSE: handled = code == BN_CLICKED && OnPushRefferenceButton(hDlg, ui); break;
        case IDC_STAMP_FONT: handled = code == CBN_SELCHANGE && OnChangeFontTypeCombo(hDlg, ui); break;
        case IDC_STAMP_BOLD: handled = code == BN_CLICKED && OnChangeBoldCheck(hDlg, ui); break;
        case IDC_STAMP_ITALIC: handled = code == BN_CLICKED && OnChangeItalicCheck(hDlg, ui); break;
        case IDC_STAMP_ANGLE: handled = code == EN_CHANGE && (OnAngleEditWillChange(hDlg, ui), TRUE); break;
        case IDC_STAMP_LOCATION: handled = code == CBN_SELCHANGE && OnChangePositionCombo(hDlg, ui); break;
        case IDC_STAMP_FRONT:
        case IDC_STAMP_BACK: handled = code == BN_CLICKED && OnChangeArrangementRadio(hDlg, ui, id); break;
        case IDC_STAMP_DEFAULT: handled = code == BN_CLICKED && (OnPushStampDefaultButton(hDlg, ui), TRUE); break;
        default: handled = FALSE;
        }
        // Unhandled commands skip the repaint and go to default processing.
        if (!handled)
            return FALSE;
        Repaint(hDlg);
        return TRUE;
    }
    default: {
        INT_PTR result = 0;
        // Everything else, including help requests answered from kHelpIds, goes to the shared
        // handler, which supplies the result.
        if (NVDlgCommonMessage(hDlg, msg, wParam, lParam, kHelpIds, &result))
            return result;
        return FALSE;
    }
    }
}
