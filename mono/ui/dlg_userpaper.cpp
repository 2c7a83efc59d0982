// The user-defined paper size dialog: the width and length of the
// user-defined size (form 256) within the model's and the source's limits,
// and named sizes kept in the printer's tag store (forms 1000 and above).
#include <string>
#include "dlg500.h"

namespace {

// The slot number is passed to NVDlgStart500 and NVDlgEnd500.
const WORD kSlot = 16;
// Control and help-id pairs, ending with 0, 0, that NVDlgDefault500 uses for context help.
const DWORD kHelpIds[] = {15700, 3701, 15701, 3702, 15702, 3703, 15703, 3704, 15704, 3705, 15705, 3706,
                          15706, 3707, 15707, 3708, 15708, 3709, 15709, 3710, 15710, 3711, 15711, 3712,
                          15712, 3713, 1,     1007, 2,     1008, 10005, 1006, 0,     0};
// Save refuses a new name once the list holds more than 20 rows. Row 0 is the user-defined size,
// so at most 20 named sizes can be added.
const int kMaxItems = 20;

// Dialog state kept per window by NVDlgKeepState500. width and length are in the current unit, and
// each limit array is ordered minimum width, minimum length, maximum width, maximum length.
struct PaperState {
    int unit = 1;            // 1 = 0.1 mm, 0 = 0.01 inch
    int width = 0, length = 0;
    int mm[4] = {};          // minimum width, minimum length, maximum width, maximum length
    int inch[4] = {};
    // The flag is set while CopySelectedName writes the name edit, so OnNameChange ignores the
    // EN_CHANGE that the write causes.
    bool filling = false;    // the dialog writes the name edit itself
};

bool CanWrite(const NVUiContext500* c) { return (c->flags & NV500_CTX_DIR_WRITABLE) != 0; }
const int* Limits(const PaperState* s) { return s->unit ? s->mm : s->inch; }

// Each source-info row is five words: source, then the four limits in 0.1 mm. The first row for
// the devmode's default source that has both maximums wins. The 0.01-inch values are truncated, so
// 2159 becomes 215900/254 = 850.
void ComputeLimits(NVUiContext500* c, PaperState* s)
{
    const NVModelInfo500* m = c->modelRecord;
    const WORD source = WORD(c->devmode->pub.dmDefaultSource);
    for (WORD i = 0; i < m->miSourceInfoCount; ++i) {
        WORD row[5];
        for (int k = 0; k < 5; ++k)
            row[k] = NVModelWord500(m, m->miSourceInfoList, 5u * i + k);
        // A row without maximums names no limits of its own: the model's apply.
        if (row[0] != source || !row[3] || !row[4])
            continue;
        for (int k = 0; k < 4; ++k) {
            s->mm[k] = row[k + 1];
            s->inch[k] = row[k + 1] * 100 / 254;
        }
        return;
    }
    // If no row matches, the model's size range in dots is converted with rounding. Even indexes
    // are widths and use the X resolution, odd indexes are lengths and use Y, and a zero
    // resolution counts as 1. For example, 5100 dots at 600 dpi gives (1295400+300)/600 = 2159
    // tenths of a millimetre and 850 hundredths of an inch.
    for (int k = 0; k < 4; ++k) {
        const int dots = NVSizeRange500(m, k);
        const int dpi = (k % 2 == 0 ? m->miBaseResX : m->miBaseResY) ? (k % 2 == 0 ? m->miBaseResX : m->miBaseResY) : 1;
        s->mm[k] = (dots * 254 + dpi / 2) / dpi;
        s->inch[k] = (dots * 100 + dpi / 2) / dpi;
    }
}

bool InRange(const PaperState* s, int w, int l)
{
    const int* lim = Limits(s);
    return w >= lim[0] && w <= lim[2] && l >= lim[1] && l <= lim[3];
}

// Show labels the limits for the current unit, caps both edits at 5 digits, binds each up-down to
// its edit with that range, clamps the stored size into the limits and writes it back. For
// example, width 100 under a minimum of 900 shows 900.
void Show(HWND d, PaperState* s)
{
    const int* lim = Limits(s);
    WCHAR text[40];
    wsprintfW(text, u"%5d ... %5d", lim[0], lim[2]);
    SetDlgItemTextW(d, 15704, text);
    wsprintfW(text, u"%5d ... %5d", lim[1], lim[3]);
    SetDlgItemTextW(d, 15706, text);
    for (int edit : {15708, 15711})
        SendDlgItemMessageW(d, edit, EM_LIMITTEXT, 5, 0);
    SendDlgItemMessageW(d, 15709, UDM_SETBUDDY, (WPARAM)GetDlgItem(d, 15708), 0);
    SendDlgItemMessageW(d, 15712, UDM_SETBUDDY, (WPARAM)GetDlgItem(d, 15711), 0);
    SendDlgItemMessageW(d, 15709, UDM_SETRANGE32, lim[0], lim[2]);
    SendDlgItemMessageW(d, 15712, UDM_SETRANGE32, lim[1], lim[3]);
    s->width = s->width < lim[0] ? lim[0] : s->width > lim[2] ? lim[2] : s->width;
    s->length = s->length < lim[1] ? lim[1] : s->length > lim[3] ? lim[3] : s->length;
    SetDlgItemInt(d, 15708, UINT(s->width), FALSE);
    SetDlgItemInt(d, 15711, UINT(s->length), FALSE);
    NVDlgCheck500(d, 15701, s->unit == 1);
    NVDlgCheck500(d, 15702, s->unit == 0);
}

int Selected(HWND d) { return (int)SendDlgItemMessageW(d, 15714, LB_GETCURSEL, 0, 0); }
// With no row selected, this reports the user-defined form 256. Otherwise it reports the form
// number kept as the row's item data.
WORD SelectedForm(HWND d)
{
    const int row = Selected(d);
    return row < 0 ? WORD(NV500_USER_PAPER) : WORD(NVListData500(d, 15714, row));
}

void FromDevmode(NVUiContext500* c, PaperState* s)
{
    const NVPrivate500& p = c->devmode->priv;
    s->unit = p.pvCustomUnit ? 1 : 0;
    s->width = p.pvCustomWidth;
    s->length = p.pvCustomLength;
}

// A form missing from the list leaves the state unchanged. Entries flagged as inch-based are
// converted with direction 1, the same direction that OnUnit uses to switch to 0.01 inch.
void FromEntry(NVUiContext500* c, PaperState* s, WORD form)
{
    if (form == NV500_USER_PAPER) {
        FromDevmode(c, s);
        return;
    }
    const NVPaperEntry500* e = NVFindPaperEntry(c->paperList, form);
    if (!e)
        return;
    const LONG w = e->width, l = e->length;
    if (e->flags & NV500_PAPER_UNIT_INCH) {
        s->width = NVConvertMmInch(WORD(w), 1);
        s->length = NVConvertMmInch(WORD(l), 1);
        s->unit = 0;
    } else {
        s->width = int(w);
        s->length = int(l);
        s->unit = 1;
    }
}

// Row 0 is always the user-defined size. Only entries at or above the user base follow, in list
// order. The 64-byte copy fills 32 of the 33 characters, so each name stays terminated.
void FillList(HWND d, NVUiContext500* c)
{
    SendDlgItemMessageW(d, 15714, LB_RESETCONTENT, 0, 0);
    WCHAR name[64];
    NVResString500(c, NV500_PAPER_NAME_STRING, name, 64);
    NVListAdd500(d, 15714, name, NV500_USER_PAPER);
    for (WORD i = 0; c->paperList && i < c->paperList->count; ++i) {
        const NVPaperEntry500& e = c->paperList->entries[i];
        if (e.formIndex < NV500_USER_PAPER_BASE)
            continue;
        WCHAR n[33] = {};
        NVCopyMem(n, e.name, 64);
        NVListAdd500(d, 15714, n, e.formIndex);
    }
}

void CopySelectedName(HWND d, PaperState* s)
{
    WCHAR text[64] = {};
    const int row = Selected(d);
    if (row >= 0)
        SendDlgItemMessageW(d, 15714, LB_GETTEXT, row, (LPARAM)text);
    s->filling = true;
    SetDlgItemTextW(d, 15718, text);
    s->filling = false;
}

// This does nothing without write access. Only rows after row 0 can enable the buttons. Save also
// needs the selected entry's size within the 0.1 mm limits, while Delete is enabled whenever that
// entry is found.
void SaveDeleteState(HWND d, NVUiContext500* c, PaperState* s)
{
    if (!CanWrite(c))
        return;
    const int row = Selected(d);
    const NVPaperEntry500* e = row >= 0 ? NVFindPaperEntry(c->paperList, SelectedForm(d)) : nullptr;
    const bool named = row > 0;
    bool inside = true;
    if (e)
        inside = e->width >= s->mm[0] && e->width <= s->mm[2] && e->length >= s->mm[1] && e->length <= s->mm[3];
    NVDlgEnable500(d, 15715, named && inside);
    NVDlgEnable500(d, 15716, named && (inside || e));
}

// With write access, the size controls, unit radios and Save follow whether the current size is in
// range. Without it, Save and Delete are destroyed, the name is locked, and the size, OK and
// Cancel controls work only on the user-defined row.
void Enabling(HWND d, NVUiContext500* c, PaperState* s)
{
    const bool in = InRange(s, s->width, s->length);
    if (CanWrite(c)) {
        for (int id : {15708, 15711, 15709, 15712, 15701, 15702, 15715})
            NVDlgEnable500(d, id, in);
        return;
    }
    NVDlgDestroy500(d, 15715);
    NVDlgDestroy500(d, 15716);
    NVDlgEnable500(d, 15718, FALSE);
    const bool user = SelectedForm(d) == NV500_USER_PAPER;
    for (int id : {15708, 15711, 15709, 15712, 15701, 15702})
        NVDlgEnable500(d, id, in && user);
    NVDlgEnable500(d, IDOK, user);
    NVDlgEnable500(d, IDCANCEL, user);
}

// The edits in the current unit within its limits; else the offending edit
// gets the focus and the limits message shows.
bool Validate(HWND d, NVUiContext500* c, PaperState* s)
{
    // GetDlgItemInt clears the ok flags for text that is not a number, and such input fails here
    // like an out-of-range value.
    BOOL ok1 = FALSE, ok2 = FALSE;
    const int w = int(GetDlgItemInt(d, 15708, &ok1, FALSE)), l = int(GetDlgItemInt(d, 15711, &ok2, FALSE));
    const int* lim = Limits(s);
    const bool wOk = ok1 && w >= lim[0] && w <= lim[2], lOk = ok2 && l >= lim[1] && l <= lim[3];
    if (wOk && lOk) {
        s->width = w;
        s->length = l;
        return true;
    }
    // Focus goes to the width edit when the width is bad, and to the length edit only when the
    // width is good.
    SetFocus(GetDlgItem(d, wOk ? 15711 : 15708));
    NVDlgMessage500(d, c, 9500, 9501, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

// The new list is owned by the context from here on, and the old one is freed.
void ReplaceList(NVUiContext500* c, NVPaperList500* list)
{
    if (!list)
        return;   // a failed store operation leaves the list as it was
    NVFreeMem(c->paperList);
    c->paperList = list;
}

std::u16string NameText(HWND d)
{
    WCHAR text[64] = {};
    // The buffer holds at most 63 characters plus the terminator. The name edit is limited to 30
    // at init.
    GetDlgItemTextW(d, 15718, text, 64);
    return (const char16_t*)text;
}

// Exact, case-sensitive match against the list rows. It returns -1 when no row matches.
int RowOfName(HWND d, const std::u16string& name)
{
    const int n = NVListCount500(d, 15714);
    for (int r = 0; r < n; ++r) {
        WCHAR text[64] = {};
        SendDlgItemMessageW(d, 15714, LB_GETTEXT, r, (LPARAM)text);
        if (name == (const char16_t*)text)
            return r;
    }
    return -1;
}

// Save refuses an empty name or the name of a standard form (below the user base) before checking
// the size edits.
void OnSave(HWND d, NVUiContext500* c, PaperState* s)
{
    const std::u16string name = NameText(d);
    bool standard = false;
    for (WORD i = 0; c->paperList && i < c->paperList->count; ++i) {
        const NVPaperEntry500& e = c->paperList->entries[i];
        WCHAR n[33] = {};
        NVCopyMem(n, e.name, 64);
        standard = standard || (e.formIndex < NV500_USER_PAPER_BASE && name == (const char16_t*)n);
    }
    if (name.empty() || standard) {
        NVDlgMessage500(d, c, 9507, 9015, MB_OK);
        return;
    }
    if (!Validate(d, c, s))
        return;
    // The fields are number, width, length, a zero and the unit. The number is filled only when an
    // existing named size is changed.
    NVUserPaper500 record = {0, WORD(s->width), WORD(s->length), 0, DWORD(s->unit)};
    // A selected named row is overwritten in place after confirmation, whatever the name edit
    // holds.
    if (Selected(d) > 0) {
        if (NVDlgMessage500(d, c, 9507, 9045, MB_OKCANCEL) != IDOK)
            return;
        record.number = SelectedForm(d);
        ReplaceList(c, NVChangeUserPaper(c, &record));
        return;
    }
    if (NVListCount500(d, 15714) > kMaxItems) {
        NVDlgMessage500(d, c, 9507, 9011, MB_OK);
        return;
    }
    // Adding happens only when no row is selected, which OnNameChange causes when the typed name
    // matches no row. The list is rebuilt and the new name selected again by its text.
    if (Selected(d) < 0) {
        ReplaceList(c, NVAddUserPaper(c, &record, (LPCWSTR)name.c_str()));
        FillList(d, c);
        SendDlgItemMessageW(d, 15714, LB_SETCURSEL, WPARAM(RowOfName(d, name)), 0);
        SaveDeleteState(d, c, s);
    }
}

void OnDelete(HWND d, NVUiContext500* c, PaperState* s)
{
    const std::u16string name = NameText(d);
    const int row = RowOfName(d, name);
    if (row < 0) {
        NVDlgMessage500(d, c, 9507, 9016, MB_OK);
        return;
    }
    // Row 0, the user-defined size, is never deleted, and no message is shown for it.
    if (row == 0)
        return;
    NVPrivate500& p = c->devmode->priv;
    const WORD form = WORD(NVListData500(d, 15714, row));
    const NVPaperEntry500* out = NVFindPaperEntry(c->paperList, WORD(p.pvOutputPaper));
    WCHAR outName[33] = {};
    if (out)
        NVCopyMem(outName, out->name, 64);
    // If fit-to-page printing uses this size as its output paper, the user must confirm
    // separately. Fitting is then switched off and bit 0x0002 of pageStaleFlags is set.
    if ((p.pvLayoutFlags & NV500_LAYOUT_FIT) && out && name == (const char16_t*)outName) {
        if (NVDlgMessage500(d, c, 9507, 9046, MB_OKCANCEL) != IDOK)
            return;
        p.pvLayoutFlags &= WORD(~NV500_LAYOUT_FIT);
        c->pageStaleFlags |= 0x0002;
    } else if (NVDlgMessage500(d, c, 9014, 9013, MB_OKCANCEL) != IDOK) {
        return;
    }
    if (const NVPaperEntry500* e = NVFindPaperEntry(c->paperList, form)) {
        // The entry is copied because ReplaceList frees the list it points into.
        const NVPaperEntry500 copy = *e;
        ReplaceList(c, NVDeleteUserPaper(c, &copy));
    }
    // After a delete, the dialog returns to row 0 and the devmode's user-defined size.
    FromDevmode(c, s);
    FillList(d, c);
    SendDlgItemMessageW(d, 15714, LB_SETCURSEL, 0, 0);
    CopySelectedName(d, s);
    Show(d, s);
    SaveDeleteState(d, c, s);
}

void OnUnit(HWND d, NVUiContext500* c, PaperState* s, int unit)
{
    if (unit == s->unit)
        return;
    // Invalid edits are not converted. Show puts the last accepted size, clamped, back into the
    // edits.
    if (!Validate(d, c, s)) {
        Show(d, s);
        return;
    }
    // Direction 0 converts to 0.1 mm and direction 1 to 0.01 inch. Show then clamps the converted
    // size to the new unit's limits.
    s->width = NVConvertMmInch(WORD(s->width), unit ? 0 : 1);
    s->length = NVConvertMmInch(WORD(s->length), unit ? 0 : 1);
    s->unit = unit;
    Show(d, s);
}

// The name is copied first, under the filling guard, so the list's own selection is not undone by
// OnNameChange.
void OnListChange(HWND d, NVUiContext500* c, PaperState* s)
{
    CopySelectedName(d, s);
    FromEntry(c, s, SelectedForm(d));
    Show(d, s);
    Enabling(d, c, s);
    SaveDeleteState(d, c, s);
}

void OnNameChange(HWND d, NVUiContext500* c, PaperState* s)
{
    if (s->filling)
        return;
    const int row = RowOfName(d, NameText(d));
    // OK works only while the name matches a row. A WPARAM of -1 clears the list selection.
    NVDlgEnable500(d, IDOK, row >= 0);
    SendDlgItemMessageW(d, 15714, LB_SETCURSEL, WPARAM(row), 0);
    if (row >= 0) {
        if (CanWrite(c)) {
            NVDlgEnable500(d, 15715, TRUE);
            NVDlgEnable500(d, 15716, TRUE);
        }
        FromEntry(c, s, SelectedForm(d));
        Show(d, s);
        return;
    }
    // With an unknown name, Save (adding) is enabled and Delete is disabled.
    if (CanWrite(c)) {
        NVDlgEnable500(d, 15715, TRUE);
        NVDlgEnable500(d, 15716, FALSE);
        for (int id : {15708, 15711, 15709, 15712})
            NVDlgEnable500(d, id, TRUE);
    }
    Enabling(d, c, s);
}

void End(HWND d, NVUiContext500* c)
{
    NVDlgEnd500<PaperState>(d, c, kSlot, 1);
}

} // namespace

INT_PTR CALLBACK fnUserPaperDialog(HWND d, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Messages arriving before the context is available are left to the default handling.
    NVUiContext500* c = NVDlgContext500(d, msg, lParam);
    if (!c)
        return FALSE;
    PaperState* s = NVDlgState500<PaperState>(d);
    switch (msg) {
    case WM_INITDIALOG:
        // The state is created and kept before anything else. Limits come before the devmode size
        // so that Show clamps the size into them, and the list must be filled and row 0 selected
        // before the name, button and enabling updates read the selection.
        s = new PaperState;
        NVDlgKeepState500(d, s);
        ComputeLimits(c, s);
        FromDevmode(c, s);
        Show(d, s);
        FillList(d, c);
        SendDlgItemMessageW(d, 15714, LB_SETCURSEL, 0, 0);
        SendDlgItemMessageW(d, 15718, EM_LIMITTEXT, 30, 0);
        CopySelectedName(d, s);
        SaveDeleteState(d, c, s);
        Enabling(d, c, s);
        NVCenterWindow(d);
        NVDlgStart500(d, c, kSlot);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        case 15701:
        case 15702:
            OnUnit(d, c, s, id == 15701 ? 1 : 0);
            break;
        case 15714:
            if (code == LBN_SELCHANGE)
                OnListChange(d, c, s);
            break;
        case 15718:
            if (code == EN_CHANGE)
                OnNameChange(d, c, s);
            break;
        case 15715:
            OnSave(d, c, s);
            break;
        case 15716:
            OnDelete(d, c, s);
            break;
        case 10005:
            NVDlgHelpTopic500(d, c, 3700);
            break;
        case IDOK: {
            if (!Validate(d, c, s))
                break;
            const WORD form = SelectedForm(d);
            Devmode500* dm = c->devmode;
            // Only the user-defined form stores the edited size in the devmode. A named form
            // changes just dmPaperSize.
            if (form == NV500_USER_PAPER) {
                dm->priv.pvCustomUnit = WORD(s->unit);
                dm->priv.pvCustomWidth = WORD(s->width);
                dm->priv.pvCustomLength = WORD(s->length);
            }
            dm->pub.dmPaperSize = SHORT(form);
            End(d, c);
            break;
        }
        case IDCANCEL:
            // Cancel still resets dmPaperSize to the user-defined form 256 before closing.
            c->devmode->pub.dmPaperSize = NV500_USER_PAPER;
            End(d, c);
            break;
        default:
            return FALSE;
        }
        return TRUE;
    }
    default:
        return NVDlgDefault500(d, c, msg, wParam, lParam, kHelpIds);
    }
}

INT_PTR NVOpenUserPaperDialog(HWND parent, NVUiContext500* c)
{
    // The context is passed as the init parameter, where NVDlgContext500 picks it up on
    // WM_INITDIALOG.
    return NVDialog500(parent, c, NV500_DLG_USERPAPER, &fnUserPaperDialog, (LPARAM)c);
}
