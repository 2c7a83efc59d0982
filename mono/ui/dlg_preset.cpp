// The custom settings dialog: the user's named watermarks in the tag-file
// store. The current watermark is saved under a new name, saved over a
// user record of that name, or a user record is deleted. Built-in records
// are never listed and never overwritten.
#include <string>
#include <vector>
#include "dlg500.h"

namespace {

// Tooltip slot that is created at start and destroyed before every EndDialog.
const WORD kSlot = 17;
// Only user records count against this limit. Built-in records do not.
const int kMaxUserRecords = 20;
// Names are cut to this many bytes as they are typed, although the edit itself accepts up to
// MAX_PATH characters.
const int kMaxNameBytes = 24;

struct PresetState {
    bool editing = false;   // the edit is being cut back: its own change is not a person's
};

// First asks for the count with a null buffer, then fills the buffer. A second result that is not
// positive, or that is larger than the first, gives an empty list, as do a missing handle or a
// missing function.
std::vector<WORD> RecordIds(NVUiContext500* c, WORD kind)
{
    std::vector<WORD> ids;
    if (!c->tagHandle || !c->tag.GetSubID)
        return ids;
    const int n = c->tag.GetSubID(c->tagHandle, nullptr, kind);
    if (n <= 0)
        return ids;
    ids.resize(size_t(n));
    const int got = c->tag.GetSubID(c->tagHandle, ids.data(), kind);
    ids.resize(got > 0 && got <= n ? size_t(got) : 0);
    return ids;
}

// 1 built-in, 0 user record, -1 failure; the ANSI name into name260.
int RecordName(NVUiContext500* c, WORD id, WORD kind, char name[MAX_PATH])
{
    // With the function missing, the name stays empty. The last byte is forced to zero so that a
    // full name is still ended.
    name[0] = 0;
    if (!c->tag.GetSubName)
        return -1;
    const int r = c->tag.GetSubName(c->tagHandle, id, name, kind);
    name[MAX_PATH - 1] = 0;
    return r;
}

// Lists only records whose name lookup returns 0, that is, user records, with the record id as
// item data. A name that fails to convert is skipped.
void MakePresetList(HWND d, NVUiContext500* c)
{
    SendDlgItemMessageW(d, 15900, LB_RESETCONTENT, 0, 0);
    for (WORD id : RecordIds(c, c->presetKind)) {
        char name[MAX_PATH];
        if (RecordName(c, id, c->presetKind, name) != 0)
            continue;
        if (LPWSTR w = NVAnsiToWide(name)) {
            NVListAdd500(d, 15900, w, id);
            NVFreeMem(w);
        }
    }
}

std::string EditText(HWND d)
{
    char text[MAX_PATH + 1] = {};
    GetDlgItemTextA(d, 15901, text, sizeof text);
    return text;
}

void SetSaveDelete(HWND d, BOOL save, BOOL del)
{
    NVDlgEnable500(d, 15902, save);
    NVDlgEnable500(d, 15903, del);
}

// Exact, case-sensitive match of the ANSI form of each row. Returns -1 when no row matches.
int ListRowOf(HWND d, const std::string& name)
{
    const int n = NVListCount500(d, 15900);
    for (int r = 0; r < n; ++r) {
        WCHAR w[MAX_PATH] = {};
        SendDlgItemMessageW(d, 15900, LB_GETTEXT, r, (LPARAM)w);
        LPSTR a = NVWideToAnsi(w);
        const bool same = a && name == a;
        NVFreeMem(a);
        if (same)
            return r;
    }
    return -1;
}

// Cuts the name to 24 bytes without splitting a double-byte pair. Example: a lead byte at index 23
// moves i to 25, so keep drops to 23. With single bytes, i ends at exactly 24 and keep stays 24.
// Setting the cut text raises EN_CHANGE again, and the editing flag makes that inner call return,
// so this call goes on with the cut text. Save is then enabled, and Delete only when the name
// matches a listed row.
void EditNameCanged(HWND d, NVUiContext500* c, PresetState* s)
{
    if (s->editing)
        return;
    std::string text = EditText(d);
    if (text.size() > size_t(kMaxNameBytes)) {
        // A double-byte character is never cut in half.
        size_t keep = kMaxNameBytes;
        size_t i = 0;
        while (i < keep)
            i += IsDBCSLeadByte(BYTE(text[i])) && i + 1 < text.size() ? 2 : 1;
        if (i > keep)
            keep -= 1;
        text.resize(keep);
        s->editing = true;
        SetDlgItemTextA(d, 15901, text.c_str());
        SendDlgItemMessageW(d, 15901, EM_SETSEL, text.size(), text.size());
        s->editing = false;
    }
    // An empty or blank name clears the list selection and disables both buttons.
    if (text.find_first_not_of(" \t") == std::string::npos) {
        SendDlgItemMessageW(d, 15900, LB_SETCURSEL, WPARAM(-1), 0);
        SetSaveDelete(d, FALSE, FALSE);
        return;
    }
    const int row = ListRowOf(d, text);
    SendDlgItemMessageW(d, 15900, LB_SETCURSEL, WPARAM(row), 0);
    SetSaveDelete(d, TRUE, row >= 0);
}

// Empties the string and clears attribute bits 0x0002 and 0x0008.
void ClearForStore(NVStampMark500& m)
{
    NVFillMem(m.szStampString, 0, sizeof m.szStampString);
    m.wStampAttr = WORD(m.wStampAttr & ~0x000A);
}

// The devmode's watermark is a built-in record of the store.
bool CurrentIsBuiltIn(NVUiContext500* c)
{
    char name[MAX_PATH];
    return RecordName(c, c->devmode->priv.pvStamp.wStampID, NV500_TAG_KIND_STAMP, name) == 1;
}

// An empty name gives 9015. A name that matches a built-in record is refused with 9017. A name
// that matches a user record asks 9012 and, after OK, overwrites that record and ends with 1. Any
// other name is inserted as a new record, up to the limit, and ends with 15902. The changes are
// made to the devmode's own watermark before it is stored, so the document keeps them.
void OnSaveButtonPushed(HWND d, NVUiContext500* c)
{
    const std::string name = EditText(d);
    if (name.empty()) {
        NVDlgMessage500(d, c, 0, 9015, MB_OK);
        return;
    }
    const WORD kind = c->presetKind;
    NVStampMark500& stamp = c->devmode->priv.pvStamp;
    for (WORD id : RecordIds(c, kind)) {
        char stored[MAX_PATH];
        const int r = RecordName(c, id, kind, stored);
        if (r < 0 || name != stored)
            continue;
        if (r == 1) {
            NVDlgMessage500(d, c, 0, 9017, MB_OK);
            return;
        }
        if (NVDlgMessage500(d, c, 0, 9012, MB_OKCANCEL) != IDOK)
            return;
        if (CurrentIsBuiltIn(c)) {
            NVFillMem(stamp.szStampString, 0, sizeof stamp.szStampString);
            // When a built-in watermark overwrites a user record, kind 0 also gets density 100.
            if (stamp.wStampKind == 0)
                stamp.wDensity = 100;
            stamp.wStampAttr = WORD(stamp.wStampAttr & ~0x000A);
        }
        c->tag.SubChange(c->tagHandle, id, &stamp, NV500_STAMP_SIZE, kind);
        NVToolTipDestroy(kSlot);
        EndDialog(d, 1);
        return;
    }
    if (CountUserRecords(c, kind) >= kMaxUserRecords) {
        NVDlgMessage500(d, c, 9000, 9011, MB_OK);
        return;
    }
    // Only a built-in record's string (a resource reference) stays behind;
    // the user's own text or file path goes with the new record.
    if (CurrentIsBuiltIn(c))
        ClearForStore(stamp);
    else
        stamp.wStampAttr = WORD(stamp.wStampAttr & ~0x000A);
    c->tag.SubInsert(c->tagHandle, &stamp, name.c_str(), NV500_STAMP_SIZE, kind);
    NVToolTipDestroy(kSlot);
    EndDialog(d, 15902);
}

void OnDeleteButtonPushed(HWND d, NVUiContext500* c)
{
    // A name that is not listed gives 9016 and leaves the dialog open. Once asked, the dialog
    // always ends with 15903, whether or not the record was deleted.
    const int row = ListRowOf(d, EditText(d));
    if (row < 0) {
        NVDlgMessage500(d, c, 0, 9016, MB_OK);
        return;
    }
    if (NVDlgMessage500(d, c, 9014, 9013, MB_OKCANCEL) == IDOK) {
        const WORD id = WORD(NVListData500(d, 15900, row));
        c->tag.SubDelete(c->tagHandle, id, c->presetKind);
        // The document's watermark id falls back to record 1 only when it was the record deleted.
        if (c->devmode->priv.pvStamp.wStampID == id)
            c->devmode->priv.pvStamp.wStampID = 1;
    }
    MakePresetList(d, c);
    SetDlgItemTextA(d, 15901, "");
    SetSaveDelete(d, FALSE, FALSE);
    NVToolTipDestroy(kSlot);
    EndDialog(d, 15903);
}

} // namespace

// Records whose name lookup fails (-1) are counted neither as user nor as built-in records.
int CountUserRecords(NVUiContext500* c, WORD kind)
{
    int n = 0;
    for (WORD id : RecordIds(c, kind)) {
        char name[MAX_PATH];
        n += RecordName(c, id, kind, name) == 0;
    }
    return n;
}

INT_PTR CALLBACK fnPresetDlg(HWND d, UINT msg, WPARAM wParam, LPARAM lParam)
{
    NVUiContext500* c = NVDlgContext500(d, msg, lParam);
    if (!c)
        return FALSE;
    // Read before the switch. Only WM_COMMAND uses it, after WM_INITDIALOG has stored the state.
    PresetState* s = NVDlgState500<PresetState>(d);
    switch (msg) {
    case WM_INITDIALOG:
        NVDlgKeepState500(d, new PresetState);
        MakePresetList(d, c);
        SendDlgItemMessageW(d, 15901, EM_LIMITTEXT, MAX_PATH, 0);
        SetSaveDelete(d, FALSE, FALSE);
        NVToolTipCreate(d, c, kSlot);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case 15900:
            if (HIWORD(wParam) == LBN_SELCHANGE) {
                const int row = (int)SendDlgItemMessageW(d, 15900, LB_GETCURSEL, 0, 0);
                WCHAR w[MAX_PATH] = {};
                if (row >= 0)
                    SendDlgItemMessageW(d, 15900, LB_GETTEXT, row, (LPARAM)w);
                // The flag stops EditNameCanged from running for this text, so a listed name
                // enables both buttons here.
                s->editing = true;
                SetDlgItemTextW(d, 15901, w);
                s->editing = false;
                SetSaveDelete(d, TRUE, TRUE);
            }
            return TRUE;
        case 15901:
            if (HIWORD(wParam) == EN_CHANGE)
                EditNameCanged(d, c, s);
            return TRUE;
        case 15902:
            OnSaveButtonPushed(d, c);
            return TRUE;
        case 15903:
            OnDeleteButtonPushed(d, c);
            return TRUE;
        case IDCANCEL:
            NVToolTipDestroy(kSlot);
            EndDialog(d, 2);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_NOTIFY:
        return NVDlgToolTip500(c, lParam);
    case WM_DESTROY:
        // The state stored in WM_INITDIALOG is released when the dialog is destroyed.
        NVDlgDropState500<PresetState>(d);
        return FALSE;
    default:
        return FALSE;
    }
}

// The record kind is set before the dialog is created, so its list shows watermark records. A null
// context is passed on unchanged.
INT_PTR NVOpenPresetDialog(HWND parent, NVUiContext500* c)
{
    if (c)
        c->presetKind = NV500_TAG_KIND_STAMP;
    return NVDialog500(parent, c, NV500_DLG_PRESET, &fnPresetDlg, (LPARAM)c);
}
