// The custom paper size dialog: the user-defined size and the named sizes
// of the custom-paper store.
#include <cstring>
#include "common/helpers.h"
#include "dialogs.h"
#include "dlgcommon.h"

namespace {

// Slot number passed both to NVToolTipCreate at init and to NVDlgFinish when the dialog closes.
const WORD kSlot = 16;
// Item data of row 0, the user-defined size. It is below 1000, so it never equals the id of a
// listed form, because only forms with FormId 1000 or more are added.
const WORD kUserRowData = 256;

// The dialog's working values, one set per dialog (sheets of several
// printers may each show one).
struct FreeState {
    UiData* ui;
    DWORD bUnit;   // 1 mm, 0 inch
    // The size shown in the boxes, in the unit bUnit names. GetValue overwrites these only when
    // both boxes hold values within that unit's limits.
    WORD val_x, val_y;
    DWORD min_x_mm, min_y_mm, max_x_mm, max_y_mm;
    DWORD min_x_inch, min_y_inch, max_x_inch, max_y_inch;
};

// Builds the zero-terminated array of control and help id pairs on the first call only, through a
// static initializer, and returns the same array after that. The loop gives 13 pairs and the list
// gives 3 more: 26 + 6 + 1 = 33 entries, the array's full size.
const DWORD* HelpIds() {
    static DWORD ids[2 * 16 + 1];
    static const bool made = [] {
        int n = 0;
        for (DWORD k = 0; k <= 12; ++k) {
            ids[n++] = 15700 + k;
            ids[n++] = 3701 + k;
        }
        for (DWORD pair : {1u, 1007u, 2u, 1008u, 10005u, 1006u})
            ids[n++] = pair;
        ids[n] = 0;
        return true;
    }();
    (void)made;
    return ids;
}

struct Limits {
    DWORD minX, minY, maxX, maxY;
};
Limits UnitLimits(const FreeState* st, DWORD unit) {
    if (unit)
        return {st->min_x_mm, st->min_y_mm, st->max_x_mm, st->max_y_mm};
    return {st->min_x_inch, st->min_y_inch, st->max_x_inch, st->max_y_inch};
}
// Inclusive at both ends, so the limits themselves pass: the first test accepts 762 and 3556 and
// refuses 761 and 3557.
bool Within(const Limits& l, DWORD x, DWORD y) { return x >= l.minX && x <= l.maxX && y >= l.minY && y <= l.maxY; }

// Must run before TakeDevmodeSize and NVSizeDisp at init, since all eight limits are read from
// here on.
void InitLimits(FreeState* st) {
    const NVModelInfo* m = st->ui->pModel;
    // A paper-source buffer, when one is returned, overrides the model's limits. Its first five
    // WORDs are copied out, element 0 is ignored, and the buffer is freed here.
    if (BYTE* src = NVGetPaperSource(st->ui)) {
        WORD row[5];
        std::memcpy(row, src, sizeof row);
        GlobalFree(src);
        st->min_x_mm = row[1], st->min_y_mm = row[2], st->max_x_mm = row[3], st->max_y_mm = row[4];
        // Inch limits are derived from the mm ones by truncating integer division: 2159 * 100 /
        // 254 = 850 and 762 * 100 / 254 = 300, the inch range the second test shows.
        st->min_x_inch = st->min_x_mm * 100 / 254, st->min_y_inch = st->min_y_mm * 100 / 254;
        st->max_x_inch = st->max_x_mm * 100 / 254, st->max_y_inch = st->max_y_mm * 100 / 254;
        return;
    }
    // Rounds to nearest by adding half the divisor before dividing, and yields 0 for a zero
    // resolution. For example, 2550 at 300 gives (647700 + 150) / 300 = 2159 with per 254, and 850
    // with per 100.
    auto conv = [](DWORD dots, DWORD res, DWORD per) { return res ? (dots * per + res / 2) / res : 0; };
    st->min_x_mm = conv(m->wMinWidth, m->wResX, 254), st->max_x_mm = conv(m->wMaxWidth, m->wResX, 254);
    st->min_y_mm = conv(m->wMinLength, m->wResY, 254), st->max_y_mm = conv(m->wMaxLength, m->wResY, 254);
    st->min_x_inch = conv(m->wMinWidth, m->wResX, 100), st->max_x_inch = conv(m->wMaxWidth, m->wResX, 100);
    st->min_y_inch = conv(m->wMinLength, m->wResY, 100), st->max_y_inch = conv(m->wMaxLength, m->wResY, 100);
}

// Returns -1 (LB_ERR) when nothing is selected; callers test for row < 0.
int SelRow(HWND hDlg) { return (int)SendDlgItemMessageW(hDlg, 15714, LB_GETCURSEL, 0, 0); }
WORD RowFormId(HWND hDlg, int row) { return WORD(SendDlgItemMessageW(hDlg, 15714, LB_GETITEMDATA, row, 0)); }
int RowCount(HWND hDlg) { return (int)SendDlgItemMessageW(hDlg, 15714, LB_GETCOUNT, 0, 0); }
bool UserRowSelected(HWND hDlg) { return SelRow(hDlg) == 0; }

// The "%5d ... %5d" format pads each bound, so 762 and 2159 print as "  762 ...  2159".
void NVSizeDisp(HWND hDlg, FreeState* st) {
    const Limits l = UnitLimits(st, st->bUnit);
    WCHAR text[40];
    wsprintfW(text, u"%5d ... %5d", int(l.minX), int(l.maxX));
    SetDlgItemTextW(hDlg, 15704, text);
    wsprintfW(text, u"%5d ... %5d", int(l.minY), int(l.maxY));
    SetDlgItemTextW(hDlg, 15706, text);
    SendDlgItemMessageW(hDlg, 15708, EM_LIMITTEXT, 5, 0);
    SendDlgItemMessageW(hDlg, 15711, EM_LIMITTEXT, 5, 0);
    // UDM_SETRANGE takes the upper bound in the low word and the lower bound in the high word,
    // hence MAKELONG(max, min).
    SendDlgItemMessageW(hDlg, 15709, UDM_SETRANGE, 0, MAKELONG(l.maxX, l.minX));
    SendDlgItemMessageW(hDlg, 15712, UDM_SETRANGE, 0, MAKELONG(l.maxY, l.minY));
    // No selection counts here too, since UserRowSelected is true only for row 0. A width of 700
    // against a minimum of 762 becomes 762.
    if (!UserRowSelected(hDlg)) {
        st->val_x = WORD(st->val_x < l.minX ? l.minX : st->val_x > l.maxX ? l.maxX : st->val_x);
        st->val_y = WORD(st->val_y < l.minY ? l.minY : st->val_y > l.maxY ? l.maxY : st->val_y);
    }
    // The boxes show the values as they are: the user-defined size may lie
    // outside the range until it is checked.
    SetDlgItemInt(hDlg, 15708, st->val_x, FALSE);
    SetDlgItemInt(hDlg, 15711, st->val_y, FALSE);
    CheckRadioButton(hDlg, 15701, 15702, st->bUnit ? 15701 : 15702);
}

BOOL SetFreePaperSizeCtrl(HWND hDlg, FreeState* st) {
    // The size controls stay enabled when the size fits the current unit's limits, or when the
    // user-defined row is selected.
    const BOOL on = Within(UnitLimits(st, st->bUnit), st->val_x, st->val_y) || UserRowSelected(hDlg);
    for (int id : {15708, 15709, 15711, 15712, 15701, 15702})
        NVDlgEnable(hDlg, id, on);
    return on;
}

void InitializeSaveDeleteBtn(HWND hDlg, FreeState* st) {
    const int row = SelRow(hDlg);
    // For a named row, delete is enabled, but save is enabled only if the stored form's Width and
    // Length lie within the mm limits, whichever unit is shown. Row 0 or no selection disables
    // both.
    if (row > 0) {
        const NVFormRow* f = NVFindForm(st->ui->pFormBase, RowFormId(hDlg, row));
        const bool fits = f && f->Width >= st->min_x_mm && f->Width <= st->max_x_mm && f->Length >= st->min_y_mm &&
                          f->Length <= st->max_y_mm;
        NVDlgEnable(hDlg, 15715, fits);
        NVDlgEnable(hDlg, 15716, TRUE);
    } else {
        NVDlgEnable(hDlg, 15715, FALSE);
        NVDlgEnable(hDlg, 15716, FALSE);
    }
}

void InitializePaperNameListBox(HWND hDlg, FreeState* st) {
    SendDlgItemMessageW(hDlg, 15714, LB_RESETCONTENT, 0, 0);
    WCHAR text[64] = {};
    NVDlgString(st->ui, NV_STR_USER_DEFINED_SIZE, text, 64);
    SendDlgItemMessageW(hDlg, 15714, LB_ADDSTRING, 0, (LPARAM)text);
    SendDlgItemMessageW(hDlg, 15714, LB_SETITEMDATA, 0, kUserRowData);
    const NVFormBase* fb = st->ui->pFormBase;
    for (WORD i = 0; fb && i < fb->Count; ++i) {
        const NVFormRow& r = NVFormRows(fb)[i];
        if (r.FormId < 1000)
            continue;
        WCHAR name[33] = {};
        std::memcpy(name, r.Name, sizeof r.Name);
        // Item data is set on the index LB_ADDSTRING returns, so each id stays with its own text
        // wherever the row lands.
        const int row = (int)SendDlgItemMessageW(hDlg, 15714, LB_ADDSTRING, 0, (LPARAM)name);
        SendDlgItemMessageW(hDlg, 15714, LB_SETITEMDATA, row, r.FormId);
    }
    // Every rebuild ends with row 0 selected. Callers that want another row select it afterwards;
    // the save path does this by setting the name box.
    SendDlgItemMessageW(hDlg, 15714, LB_SETCURSEL, 0, 0);
}

// LB_GETTEXT takes no buffer size, so the text is fetched only when its length leaves room for the
// terminator. Longer text leaves out empty.
void RowText(HWND hDlg, int row, WCHAR* out, int size) {
    out[0] = 0;
    if (SendDlgItemMessageW(hDlg, 15714, LB_GETTEXTLEN, row, 0) < size)
        SendDlgItemMessageW(hDlg, 15714, LB_GETTEXT, row, (LPARAM)out);
}

void InitializePaperNameEditBox(HWND hDlg) {
    WCHAR text[64];
    // With no selection, the user-defined row's text is used. The cut at 32 characters matches the
    // name box limit set at init.
    RowText(hDlg, SelRow(hDlg) < 0 ? 0 : SelRow(hDlg), text, 64);
    text[32] = 0;
    SetDlgItemTextW(hDlg, 15718, text);
}

// The values of a named size in its own unit.
void TakeNamedSize(FreeState* st, const NVFormRow* f) {
    // A form with flag 0x0020 is shown in the inch unit, its values passed through Convertmminch
    // with argument 1, the same argument OnUnitRadio uses when switching to inches. Other forms
    // are taken as mm unchanged.
    if (f->Flags & 0x0020) {
        st->bUnit = 0;
        st->val_x = Convertmminch(WORD(f->Width), 1);
        st->val_y = Convertmminch(WORD(f->Length), 1);
    } else {
        st->bUnit = 1;
        st->val_x = WORD(f->Width);
        st->val_y = WORD(f->Length);
    }
}

void TakeDevmodeSize(FreeState* st) {
    const NVPrivate* p = NVPriv(st->ui->pDevmode);
    st->bUnit = p->CustomUnit ? 1 : 0;
    st->val_x = p->CustomWidth;
    st->val_y = p->CustomLength;
}

void Refresh(HWND hDlg, FreeState* st) {
    // NVSizeDisp runs first because it may clamp val_x and val_y, which the enable check then
    // reads.
    NVSizeDisp(hDlg, st);
    SetFreePaperSizeCtrl(hDlg, st);
    InitializeSaveDeleteBtn(hDlg, st);
}

void OnPaperNameListBox(HWND hDlg, FreeState* st) {
    const int row = SelRow(hDlg);
    if (row < 0)
        return;
    WCHAR text[64];
    // Setting the name box raises EN_CHANGE. Its handler looks the name up again and may move the
    // selection.
    RowText(hDlg, row, text, 64);
    text[32] = 0;
    SetDlgItemTextW(hDlg, 15718, text);
    // Row 0, or a row whose form the store no longer has, falls back to the devmode's user-defined
    // size.
    const NVFormRow* f = row > 0 ? NVFindForm(st->ui->pFormBase, RowFormId(hDlg, row)) : nullptr;
    if (f)
        TakeNamedSize(st, f);
    else
        TakeDevmodeSize(st);
    // Restores the clicked row in case the lookup triggered above selected an earlier row with the
    // same text.
    SendDlgItemMessageW(hDlg, 15714, LB_SETCURSEL, row, 0);
    Refresh(hDlg, st);
}

bool Blank(const WCHAR* s) {
    for (; *s; ++s)
        if (*s != u' ' && *s != u'\t')
            return false;
    return true;
}

// Returns the first row whose text equals name, or -1. A row longer than 79 characters reads as
// empty.
int FindRow(HWND hDlg, const WCHAR* name) {
    const int n = RowCount(hDlg);
    for (int r = 0; r < n; ++r) {
        WCHAR text[80];
        RowText(hDlg, r, text, 80);
        if (NVWStrcmp(text, name) == 0)
            return r;
    }
    return -1;
}

// Returns 1 when the name is that of a row or the list is empty, and 0 otherwise. The dispatch
// enables OK only on 1, so a new, unsaved name disables OK.
int CheckEditBoxString(HWND hDlg, FreeState* st) {
    WCHAR name[65] = {};
    GetDlgItemTextW(hDlg, 15718, name, 65);
    if (!name[0]) {
        NVDlgEnable(hDlg, 15715, FALSE);
        NVDlgEnable(hDlg, 15716, FALSE);
        return 0;
    }
    if (Blank(name)) {
        SendDlgItemMessageW(hDlg, 15714, LB_SETCURSEL, (WPARAM)-1, 0);
        NVDlgEnable(hDlg, 15715, FALSE);
        NVDlgEnable(hDlg, 15716, FALSE);
        return 0;
    }
    if (RowCount(hDlg) == 0) {
        NVDlgEnable(hDlg, 15715, TRUE);
        NVDlgEnable(hDlg, 15716, FALSE);
        return 1;
    }
    // Typing "Size 3" selects that row and loads its size. Typing the user-defined row's own text
    // selects row 0 with both buttons off.
    const int row = FindRow(hDlg, name);
    if (row >= 0) {
        SendDlgItemMessageW(hDlg, 15714, LB_SETCURSEL, row, 0);
        NVDlgEnable(hDlg, 15715, row > 0);
        NVDlgEnable(hDlg, 15716, row > 0);
        if (row > 0)
            if (const NVFormRow* f = NVFindForm(st->ui->pFormBase, RowFormId(hDlg, row))) {
                TakeNamedSize(st, f);
                NVSizeDisp(hDlg, st);
            }
        return 1;
    }
    // An unknown name clears the selection, so a later save adds a new form, and the size controls
    // are unlocked so its size can be typed.
    SendDlgItemMessageW(hDlg, 15714, LB_SETCURSEL, (WPARAM)-1, 0);
    NVDlgEnable(hDlg, 15715, TRUE);
    NVDlgEnable(hDlg, 15716, FALSE);
    for (int id : {15708, 15709, 15711, 15712, 15701, 15702})
        NVDlgEnable(hDlg, id, TRUE);
    return 0;
}

void EditPaperNameCanged(HWND hDlg, FreeState* st) { NVDlgEnable(hDlg, IDOK, CheckEditBoxString(hDlg, st) == 1); }

// Reads and checks both boxes; 0 when they hold a size within the limits
// of the current unit.
int GetValue(HWND hDlg, FreeState* st) {
    // okX and okY come back false for text that is not an unsigned number, which fails the check
    // just like an out-of-range value.
    BOOL okX = FALSE, okY = FALSE;
    const UINT x = GetDlgItemInt(hDlg, 15708, &okX, FALSE);
    const UINT y = GetDlgItemInt(hDlg, 15711, &okY, FALSE);
    const Limits l = UnitLimits(st, st->bUnit);
    const bool xIn = okX && x >= l.minX && x <= l.maxX, yIn = okY && y >= l.minY && y <= l.maxY;
    if (xIn && yIn) {
        st->val_x = WORD(x);
        st->val_y = WORD(y);
        return 0;
    }
    // Focus goes to the width box if the width is bad, otherwise to the length box.
    SetFocus(GetDlgItem(hDlg, xIn ? 15711 : 15708));
    NVDlgMessage(hDlg, st->ui, 9500, 9501, MB_OK | MB_ICONEXCLAMATION);
    return 1;
}

void GetFreePaperData(HWND hDlg, FreeState* st, NVFreePaperRecord* rec) {
    // Id stays 0 unless a named row is selected.
    std::memset(rec, 0, sizeof *rec);
    const int row = SelRow(hDlg);
    if (row > 0)
        rec->Id = RowFormId(hDlg, row);
    rec->Width = st->val_x;
    rec->Length = st->val_y;
    rec->Unit = st->bUnit;
}

// Takes ownership of the store buffer a form-store call returns: the previous buffer is freed
// unless it is the same pointer.
void TakeFormBase(UiData* ui, NVFormBase* fb) {
    if (!fb)
        return;   // the store changed nothing the dialog could show
    if (ui->pFormBase && ui->pFormBase != fb)
        GlobalFree(ui->pFormBase);
    ui->pFormBase = fb;
}

// True when an unlisted form, one with FormId below 1000, has exactly this name.
bool IsStandardFormName(const FreeState* st, const WCHAR* name) {
    const NVFormBase* fb = st->ui->pFormBase;
    for (WORD i = 0; fb && i < fb->Count; ++i) {
        const NVFormRow& r = NVFormRows(fb)[i];
        WCHAR rn[33] = {};
        std::memcpy(rn, r.Name, sizeof r.Name);
        if (r.FormId < 1000 && NVWStrcmp(rn, name) == 0)
            return true;
    }
    return false;
}

void OnFreePaperSaveBtnPushed(HWND hDlg, FreeState* st) {
    UiData* ui = st->ui;
    WCHAR name[65] = {};
    GetDlgItemTextW(hDlg, 15718, name, 65);
    if (!name[0] || IsStandardFormName(st, name)) {
        NVDlgMessage(hDlg, ui, 9507, 9015, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (GetValue(hDlg, st))
        return;
    // The selection reflects the name lookup: -1 means the typed name matched no row, so a new
    // form is added.
    const int row = SelRow(hDlg);
    NVFreePaperRecord rec;
    GetFreePaperData(hDlg, st, &rec);
    if (row < 0) {
        // Row 0 plus 20 named sizes is the most the list can hold.
        if (RowCount(hDlg) >= 21) {
            NVDlgMessage(hDlg, ui, 9507, 9011, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        TakeFormBase(ui, NVAddFormBase(ui, &rec, name));
        InitializePaperNameListBox(hDlg, st);
        SetDlgItemTextW(hDlg, 15718, name);   // selects the saved size by its name
        // Repeats the lookup so the saved row is selected and OK is enabled before the buttons are
        // set from that selection.
        EditPaperNameCanged(hDlg, st);
        InitializeSaveDeleteBtn(hDlg, st);
        return;
    }
    if (row == 0)
        return;
    // Overwrites the form selected by rec.Id after confirmation; cancelling changes nothing.
    if (NVDlgMessage(hDlg, ui, 9507, 9045, MB_OKCANCEL | MB_ICONQUESTION) == IDOK) {
        TakeFormBase(ui, NVChangeFormBaseData(ui, &rec));
        InitializePaperNameListBox(hDlg, st);
        SetDlgItemTextW(hDlg, 15718, name);
        EditPaperNameCanged(hDlg, st);
        InitializeSaveDeleteBtn(hDlg, st);
    }
}

void _DelForm(HWND hDlg, FreeState* st) {
    NVFreePaperRecord rec;
    GetFreePaperData(hDlg, st, &rec);
    TakeFormBase(st->ui, NVDelFormBase(st->ui, &rec, 0));
    // The deleted size can no longer be shown, so the dialog returns to the devmode's size and to
    // row 0.
    TakeDevmodeSize(st);
    InitializePaperNameListBox(hDlg, st);
    InitializePaperNameEditBox(hDlg);
    Refresh(hDlg, st);
}

void OnFreePaperDeleteBtnPushed(HWND hDlg, FreeState* st) {
    UiData* ui = st->ui;
    WCHAR name[65] = {};
    GetDlgItemTextW(hDlg, 15718, name, 65);
    const int row = FindRow(hDlg, name);
    if (row < 0) {
        NVDlgMessage(hDlg, ui, 9507, 9016, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Deletion acts on the selected row, which the name lookup has already moved to the match. Row
    // 0 or no selection does nothing.
    if (SelRow(hDlg) <= 0)
        return;
    NVPrivate* p = NVPriv(ui->pDevmode);
    const WORD formId = RowFormId(hDlg, SelRow(hDlg));
    // If the form is the zoom paper while bit 0x0100 is set, a different question replaces the
    // usual confirmation. On OK, the bit is cleared before the delete.
    if ((p->OptionFlags & 0x0100) && p->ZoomPaper == formId) {
        if (NVDlgMessage(hDlg, ui, 9507, 9046, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            return;
        p->OptionFlags &= ~0x0100;
        ui->wDocChangeFlags |= 0x2;   // the zoom setting changed
        _DelForm(hDlg, st);
        return;
    }
    if (NVDlgMessage(hDlg, ui, 9014, 9013, MB_OKCANCEL | MB_ICONQUESTION) == IDOK)
        _DelForm(hDlg, st);
}

void OnUnitRadio(HWND hDlg, FreeState* st, int id) {
    const DWORD unit = id == 15701 ? 1 : 0;
    if (unit == st->bUnit)
        return;
    // Values must be valid in the old unit before they are converted. Otherwise the old radio is
    // checked again; the second test's 100 mm stays in mm.
    if (GetValue(hDlg, st)) {
        CheckRadioButton(hDlg, 15701, 15702, st->bUnit ? 15701 : 15702);
        return;
    }
    st->bUnit = unit;
    // Argument 0 when going to mm and 1 when going to inches. The test's 2100 x 2970 mm becomes
    // 827 x 1169.
    st->val_x = Convertmminch(st->val_x, unit ? 0 : 1);
    st->val_y = Convertmminch(st->val_y, unit ? 0 : 1);
    NVSizeDisp(hDlg, st);
}

void OnOk(HWND hDlg, FreeState* st) {
    if (GetValue(hDlg, st))
        return;
    UiData* ui = st->ui;
    DEVMODEW* dm = ui->pDevmode;
    NVPrivate* p = NVPriv(dm);
    const int row = SelRow(hDlg);
    // Row 0 stores the box values as the custom size with DMPAPER_USER. A named row sets
    // dmPaperSize to its form id and leaves the custom size untouched.
    if (row <= 0) {
        p->CustomUnit = st->bUnit;
        p->CustomWidth = st->val_x;
        p->CustomLength = st->val_y;
        dm->dmPaperSize = DMPAPER_USER;
    } else {
        dm->dmPaperSize = SHORT(RowFormId(hDlg, row));
    }
    // The state is dropped before the dialog ends; st must not be used after this.
    NVDlgDropState<FreeState>(hDlg);
    NVDlgFinish(hDlg, kSlot, 1);
}

}  // namespace

INT_PTR fnFreeDialog(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = 0;
    if (msg == WM_INITDIALOG) {
        auto* ui = (UiData*)lParam;
        auto* st = new FreeState{};
        st->ui = ui;
        // Limits come before the size, and the list before NVSizeDisp, which reads both the limits
        // and the selected row.
        InitLimits(st);
        TakeDevmodeSize(st);
        NVDlgKeepUi(hDlg, ui);
        NVDlgKeepState(hDlg, st);
        // Pairs each up-down with its edit box, so NVSizeDisp's range setting bounds the arrows.
        SendDlgItemMessageW(hDlg, 15709, UDM_SETBUDDY, (WPARAM)GetDlgItem(hDlg, 15708), 0);
        SendDlgItemMessageW(hDlg, 15712, UDM_SETBUDDY, (WPARAM)GetDlgItem(hDlg, 15711), 0);
        SendDlgItemMessageW(hDlg, 15718, EM_LIMITTEXT, 32, 0);
        InitializePaperNameListBox(hDlg, st);
        NVSizeDisp(hDlg, st);
        InitializePaperNameEditBox(hDlg);
        InitializeSaveDeleteBtn(hDlg, st);
        SetFreePaperSizeCtrl(hDlg, st);
        NVDlgSetCenter(hDlg);
        vHelpInit();
        NVToolTipCreate(hDlg, kSlot);
        return TRUE;
    }
    // Null before WM_INITDIALOG has run and after the state is dropped; such messages go
    // unhandled.
    auto* st = NVDlgState<FreeState>(hDlg);
    if (!st)
        return FALSE;
    if (msg == WM_COMMAND) {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        case 15714:
            if (code == LBN_SELCHANGE)
                OnPaperNameListBox(hDlg, st);
            return TRUE;
        case 15718:
            if (code == EN_CHANGE)
                EditPaperNameCanged(hDlg, st);
            return TRUE;
        case 15701:
        case 15702:
            if (code == BN_CLICKED)
                OnUnitRadio(hDlg, st, id);
            return TRUE;
        case 15715: OnFreePaperSaveBtnPushed(hDlg, st); return TRUE;
        case 15716: OnFreePaperDeleteBtnPushed(hDlg, st); return TRUE;
        case IDOK: OnOk(hDlg, st); return TRUE;
        case IDCANCEL:
            // Cancel too leaves the user-defined size chosen: the page then shows
            // that size with the values it had.
            st->ui->pDevmode->dmPaperSize = DMPAPER_USER;
            NVDlgDropState<FreeState>(hDlg);
            NVDlgFinish(hDlg, kSlot, 1);
            return TRUE;
        case 10005: vShowHelp(hDlg, HELP_CONTEXT, 3700, st->ui->hPrinter); return TRUE;
        }
        return FALSE;
    }
    if (NVDlgCommonMessage(hDlg, msg, wParam, lParam, HelpIds(), &result))
        return result;
    return FALSE;
}
