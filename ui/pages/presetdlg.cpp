// The Custom settings dialog: the user's own watermarks, saved from the one
// being edited under a name, overwritten or deleted. Built-in watermarks
// (the master store's) are neither listed nor overwritten.
#include <cstring>
#include <string>
#include <vector>
#include "common/helpers.h"
#include "dlgcommon.h"
#include "watermark.h"

namespace {

// Length passed to the store as the size of one watermark record, on both the overwrite and the
// insert call.
const DWORD kRecord = sizeof(NVStampMark);
// Save stops once the list already shows this many rows: with 20 rows, listed + 1 = 21 > 20 and
// nothing is written, not even an overwrite of an existing name.
const int kMaxUser = 20;

// Pairs of a control id and its help id, ended by a zero entry, handed to NVDlgCommonMessage for
// the dialog's help messages.
const DWORD kHelpIds[] = {15900, 3401, 15901, 3402, 15902, 3403, 15903, 3404, 2, 1008, 0};

// The most bytes a name of the kind takes.
int NameLimit(WORD kind) { return kind == 2 ? 16 : 24; }

// With a caption id the text goes through NVDlgMessage. Without one, the text id is loaded into
// 256 WCHARs and shown by MessageBoxW with a null title, so the box gets the system's default
// caption. Either way the pressed button, such as IDOK, is returned.
int Box(HWND hDlg, UiData* ui, UINT text, UINT style, UINT caption = 0) {
    if (caption)
        return NVDlgMessage(hDlg, ui, caption, text, style);
    WCHAR t[256] = {};
    NVDlgString(ui, text, t, 256);
    return MessageBoxW(hDlg, t, nullptr, style);
}

// Calls pfnGetSubID twice: once with no buffer to learn the count, then to fill the ids. A second
// answer between 1 and n-1 shrinks the vector (n = 5, got = 3 gives 3 ids); any other answer keeps
// all n. No tag, no callback or a count of 0 or less gives an empty vector.
std::vector<WORD> Ids(UiData* ui) {
    std::vector<WORD> ids;
    if (!ui->hStampTag || !ui->pfnGetSubID)
        return ids;
    const int n = ui->pfnGetSubID(ui->hStampTag, nullptr, 0, ui->wPresetKind);
    if (n <= 0)
        return ids;
    ids.resize(size_t(n));
    const int got = ui->pfnGetSubID(ui->hStampTag, ids.data(), DWORD(n), ui->wPresetKind);
    ids.resize(size_t(got > 0 && got < n ? got : n));
    return ids;
}

// Save and Delete are always switched together through here, so their states are set as a pair.
void SetButtons(HWND hDlg, BOOL save, BOOL del) {
    NVDlgEnable(hDlg, IDC_PRESET_SAVE, save);
    NVDlgEnable(hDlg, IDC_PRESET_DELETE, del);
}

// The list entry whose ANSI text equals name byte for byte, or -1.
int ExactRow(HWND hDlg, const char* name) {
    // Each row is read into 64 WCHARs, turned into ANSI and compared with strcmp, so case counts
    // here, unlike LB_FINDSTRINGEXACT. Rows whose text cannot be read are skipped, and every
    // converted buffer is freed before the next row.
    const int n = (int)SendDlgItemMessageW(hDlg, IDC_PRESET_LIST, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; ++i) {
        WCHAR text[64] = {};
        if (SendDlgItemMessageW(hDlg, IDC_PRESET_LIST, LB_GETTEXT, i, (LPARAM)text) < 0)
            continue;
        LPSTR ansi = NVUnicodeToMultibyte(text);
        const bool same = ansi && std::strcmp(ansi, name) == 0;
        if (ansi)
            GlobalFree(ansi);
        if (same)
            return i;
    }
    return -1;
}

}  // namespace

// Returns FALSE without clearing the list when the store gives no ids. Names that pfnGetSubName
// answers 1 for are left out; Save treats that same answer as a name it may not overwrite. Each
// row's item data keeps the store id that Delete later reads back.
BOOL MakePresetList(HWND hDlg, UiData* ui) {
    const std::vector<WORD> ids = Ids(ui);
    if (ids.empty())
        return FALSE;
    SendDlgItemMessageW(hDlg, IDC_PRESET_LIST, LB_RESETCONTENT, 0, 0);
    for (WORD id : ids) {
        char name[64] = {};
        if (ui->pfnGetSubName(ui->hStampTag, id, name, sizeof name, ui->wPresetKind) == 1)
            continue;
        LPWSTR wide = NVMultibyteToUnicode(name);
        if (!wide)
            continue;
        // At the end, whatever the list's sorting style: the store's order.
        const int row = (int)SendDlgItemMessageW(hDlg, IDC_PRESET_LIST, LB_INSERTSTRING, (WPARAM)-1, (LPARAM)wide);
        GlobalFree(wide);
        // A negative row means the insert failed, so no id is attached to it.
        if (row >= 0)
            SendDlgItemMessageW(hDlg, IDC_PRESET_LIST, LB_SETITEMDATA, row, id);
    }
    return TRUE;
}

BOOL InitializePresetEdit(HWND hDlg, UiData*) {
    // 260 characters matches the 261-WCHAR buffers that Save and Delete read the name into: 260
    // plus the terminator.
    SendDlgItemMessageW(hDlg, IDC_PRESET_NAME, EM_LIMITTEXT, 260, 0);
    // With nothing typed there is nothing to save or delete, so both buttons start disabled.
    if (GetWindowTextLengthW(GetDlgItem(hDlg, IDC_PRESET_NAME)) == 0)
        SetButtons(hDlg, FALSE, FALSE);
    return TRUE;
}

BOOL OnPresetListChange(HWND hDlg, UiData*) {
    // Without a selection the edit box and buttons are left as they are.
    const int row = (int)SendDlgItemMessageW(hDlg, IDC_PRESET_LIST, LB_GETCURSEL, 0, 0);
    if (row < 0)
        return FALSE;
    WCHAR text[64] = {};
    // Setting the edit text raises EN_CHANGE, so EditNameCanged also runs, reselects the row by
    // exact name and sets the buttons again.
    SendDlgItemMessageW(hDlg, IDC_PRESET_LIST, LB_GETTEXT, row, (LPARAM)text);
    SetDlgItemTextW(hDlg, IDC_PRESET_NAME, text);
    SetButtons(hDlg, TRUE, TRUE);
    return TRUE;
}

// Cuts the name to NameLimit bytes in the ANSI code page. For kind 2 a 20-byte name keeps 16
// bytes, or 15 when byte 15 is a DBCS lead byte. Writing the cut text back raises EN_CHANGE again,
// and that second pass finds the name within the limit.
BOOL EditNameCanged(HWND hDlg, UiData* ui) {
    char name[260] = {};
    GetDlgItemTextA(hDlg, IDC_PRESET_NAME, name, sizeof name);
    const int limit = NameLimit(ui->wPresetKind);
    if (int(strnlen(name, sizeof name)) > limit) {
        // Never half a double-byte character.
        const int cut = IsDBCSLeadByte(BYTE(name[limit - 1])) ? limit - 1 : limit;
        name[cut] = 0;
        SetDlgItemTextA(hDlg, IDC_PRESET_NAME, name);
        SendDlgItemMessageW(hDlg, IDC_PRESET_NAME, EM_SETSEL, cut, cut);
    }
    // Only spaces and tabs count as blank; a blank name clears the list selection and disables
    // both buttons.
    bool blank = true;
    for (const char* p = name; *p; ++p)
        if (*p != ' ' && *p != '\t')
            blank = false;
    if (blank) {
        SendDlgItemMessageW(hDlg, IDC_PRESET_LIST, LB_SETCURSEL, (WPARAM)-1, 0);
        SetButtons(hDlg, FALSE, FALSE);
        return TRUE;
    }
    // Any non-blank name can be saved, but Delete is enabled only when a row matches byte for
    // byte; a row of -1 clears the selection.
    const int row = ExactRow(hDlg, name);
    SendDlgItemMessageW(hDlg, IDC_PRESET_LIST, LB_SETCURSEL, (WPARAM)row, 0);
    SetButtons(hDlg, TRUE, row >= 0);
    return TRUE;
}

BOOL OnSaveButtonPushed(HWND hDlg, UiData* ui) {
    WCHAR wide[261] = {};
    GetDlgItemTextW(hDlg, IDC_PRESET_NAME, wide, 261);
    // Only an empty field is refused here; a blank name cannot reach this point because
    // EditNameCanged disables Save for it.
    if (!wide[0]) {
        Box(hDlg, ui, 9015, MB_OK);
        return FALSE;
    }
    // The ANSI name is compared against the store's names; it is freed below on every path after
    // this one.
    LPSTR name = NVUnicodeToMultibyte(wide);
    if (!name)
        return FALSE;
    BOOL ended = FALSE;
    // The limit counts rows shown in the list, so names the list leaves out do not count toward
    // kMaxUser.
    const std::vector<WORD> ids = Ids(ui);
    const int listed = (int)SendDlgItemMessageW(hDlg, IDC_PRESET_LIST, LB_GETCOUNT, 0, 0);
    NVStampMark* m = NVStampOf(ui);
    // With no ids nothing is written and the dialog stays open, returning FALSE.
    if (ids.empty()) {
        // Nothing to count against: stay.
    } else if (listed + 1 > kMaxUser) {
        NVDlgMessage(hDlg, ui, 9000, 9011, MB_OK | MB_ICONEXCLAMATION);
    } else {
        bool found = false;
        // The first stored name equal byte for byte decides the case; if no name matches, a new
        // record is inserted below.
        for (WORD id : ids) {
            char stored[64] = {};
            const int cls = ui->pfnGetSubName(ui->hStampTag, id, stored, sizeof stored, ui->wPresetKind);
            if (std::strcmp(stored, name) != 0)
                continue;
            found = true;
            // Answer 1 from pfnGetSubName marks a name that may not be overwritten. Any other
            // answer asks for confirmation and then writes the current record over that id; only a
            // positive result from pfnSubChange ends the dialog.
            if (cls == 1) {
                Box(hDlg, ui, 9017, MB_OK);
            } else if (Box(hDlg, ui, 9012, MB_OKCANCEL) == IDOK) {
                // The devmode's record keeps its own id.
                if (ui->pfnSubChange && ui->pfnSubChange(ui->hStampTag, id, m, kRecord, NVTAG_KIND_WATERMARK) > 0)
                    ended = TRUE;
                else
                    NVDlgMessage(hDlg, ui, 9500, NV_MSG_STAMP_WRITE_FAILED, MB_OK | MB_ICONSTOP);
            }
            break;
        }
        if (!found) {
            // A new watermark takes the current settings, Front, with no text
            // or file: the Watermark dialog asks for them at OK.
            NVStampMark saved = *m;
            // Bits is cleared and Text zeroed in the copy only, so the devmode's record is left
            // alone unless the insert succeeds.
            saved.Bits = 0;
            std::memset(saved.Text, 0, sizeof saved.Text);
            // A missing insert callback counts as result 0, the same as a failed insert.
            const int rc = ui->pfnSubInsert ? ui->pfnSubInsert(ui->hStampTag, &saved, name, kRecord,
                                                               NVTAG_KIND_WATERMARK)
                                            : 0;
            // Only the low 16 bits of the result are taken as the new id; 0 means failure.
            const WORD id = WORD(rc & 0xFFFF);
            if (id) {
                // The store answers the new record's id; the devmode's record
                // takes it, so the Watermark dialog switches to it.
                *m = saved;
                m->Id = id;
                ended = TRUE;
            } else {
                NVDlgMessage(hDlg, ui, 9500, NV_MSG_STAMP_WRITE_FAILED, MB_OK | MB_ICONSTOP);
            }
        }
    }
    GlobalFree(name);
    // Only a successful write closes the dialog, and the tool tips are destroyed before EndDialog,
    // in the same order as Cancel.
    if (ended) {
        NVToolTipDestroy(NV_TTSLOT_PRESET);
        EndDialog(hDlg, 1);
    }
    return ended;
}

BOOL OnDeleteButtonPushed(HWND hDlg, UiData* ui) {
    WCHAR name[261] = {};
    GetDlgItemTextW(hDlg, IDC_PRESET_NAME, name, 261);
    // LB_FINDSTRINGEXACT ignores case, so Delete can match a row whose case differs from the typed
    // name.
    const int row = (int)SendDlgItemMessageW(hDlg, IDC_PRESET_LIST, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)name);
    if (row < 0) {
        Box(hDlg, ui, 9016, MB_OK);
        return FALSE;
    }
    if (NVDlgMessage(hDlg, ui, 9014, 9013, MB_OKCANCEL) == IDOK) {
        // The item data is the store id that MakePresetList attached to the row.
        const WORD id = WORD(SendDlgItemMessageW(hDlg, IDC_PRESET_LIST, LB_GETITEMDATA, row, 0));
        if (ui->pfnSubDelete && ui->pfnSubDelete(ui->hStampTag, id, ui->wPresetKind) > 0) {
            NVStampMark* m = NVStampOf(ui);
            // Only when the store reports success and the devmode's record uses the deleted id is
            // the record moved.
            if (m->Id == id)
                m->Id = 1;  // the first built-in watermark
        }
    }
    // Confirmed or not, the list is read again and the name emptied.
    MakePresetList(hDlg, ui);
    SetDlgItemTextW(hDlg, IDC_PRESET_NAME, u"");
    SetButtons(hDlg, FALSE, FALSE);
    return TRUE;
}

INT_PTR fnPresetDlg(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    // At WM_INITDIALOG the UiData arrives in lParam and is kept by NVDlgKeepUi; every later
    // message gets it back through NVDlgUi.
    UiData* ui = msg == WM_INITDIALOG ? (UiData*)lParam : NVDlgUi(hDlg);
    switch (msg) {
    case WM_INITDIALOG:
        NVDlgKeepUi(hDlg, ui);
        // The list is filled before the edit box is set up, and the empty name leaves both buttons
        // disabled.
        MakePresetList(hDlg, ui);
        InitializePresetEdit(hDlg, ui);
        NVDlgSetCenter(hDlg);
        NVToolTipCreate(hDlg, NV_TTSLOT_PRESET);
        return TRUE;
    case WM_COMMAND: {
        // Commands that arrive before the UiData is kept are not handled.
        if (!ui)
            return FALSE;
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        case IDC_PRESET_LIST:
            if (code == LBN_SELCHANGE)
                OnPresetListChange(hDlg, ui);
            return TRUE;
        case IDC_PRESET_NAME:
            if (code == EN_CHANGE)
                EditNameCanged(hDlg, ui);
            return TRUE;
        case IDC_PRESET_SAVE:
            if (code == BN_CLICKED)
                OnSaveButtonPushed(hDlg, ui);
            return TRUE;
        case IDC_PRESET_DELETE:
            if (code == BN_CLICKED)
                OnDeleteButtonPushed(hDlg, ui);
            return TRUE;
        // Cancel ends the dialog with 1, the same value a successful save returns.
        case IDCANCEL:
            NVToolTipDestroy(NV_TTSLOT_PRESET);
            EndDialog(hDlg, 1);
            return TRUE;
        }
        return FALSE;
    }
    default: {
        INT_PTR result = 0;
        // Every message not handled above, help included, goes to NVDlgCommonMessage; its result
        // is returned only when it handles the message.
        if (NVDlgCommonMessage(hDlg, msg, wParam, lParam, kHelpIds, &result))
            return result;
        return FALSE;
    }
    }
}
