// The Overlay page of the document sheet: form overlay on or off, the form
// from the engine's list, printing or creating overlay data, and the
// engine's details, create and edit dialogs.
#include <cstring>
#include "common/helpers.h"
#include "dialogs.h"
#include "dlgcommon.h"
#include "formsvc.h"

namespace {

const WORD kSlot = 6;
// Control ids of this page: kPrint and kCreate are the radio pair whose choice is stored in
// OverlayKind as 1 and 2, kForm is the combo box whose rows carry form ids as item data, and
// kDetail, kSetting and kEdit open the engine's dialogs.
const int kOverlay = 10300, kForm = 10303, kPrint = 10304, kDetail = 10305, kCreate = 10306, kSetting = 10307,
          kEdit = 10308;

NVPrivate* P(UiData* ui) { return NVPriv(ui->pDevmode); }

// Zero-terminated list handed to NVPageMessage, read in pairs of a control id and the number that
// goes with it; the static array is built once and shared by every call.
const DWORD* HelpIds() {
    static const DWORD ids[] = {10300, 1301, 10302, 1303, 10303, 1304, 10304, 1305, 10305, 1306, 10306, 1307,
                                10307, 1308, 10308, 1309, 10004, 1005, 10000, 1001, 10001, 1002, 10002, 1003, 0};
    return ids;
}

// Asks the engine for its form count, then for ids and names into two blocks sized for that count
// (4 bytes per id, 25 chars per name), and refills the combo box. Returns 1 only when the engine's
// list call answers 1; a count of zero or less, a failed allocation or any other answer returns 0
// and leaves the combo box as it was.
int _MakeFormNameList(HWND hDlg, UiData* ui) {
    const int n = NVCallGetFormListNum(ui->hPrinter);
    if (n <= 0)
        return 0;
    auto* ids = (DWORD*)GlobalAlloc(GPTR, DWORD(n) * 4);
    auto* names = (char(*)[25])GlobalAlloc(GPTR, DWORD(n) * 25);
    int ok = 0;
    DWORD got = 0;
    if (ids && names && NVCallGetFormList(ui->hPrinter, hDlg, n - 1, &got, ids, names) == 1) {
        SendDlgItemMessageA(hDlg, kForm, CB_RESETCONTENT, 0, 0);
        // Bounded by both got and n, so a larger count from the engine cannot read past either
        // block.
        for (DWORD i = 0; i < got && i < DWORD(n); ++i) {
            // Forces a terminator into the last slot byte, so a name filling all 25 chars is cut
            // to 24.
            names[i][24] = 0;
            const int row = (int)SendDlgItemMessageA(hDlg, kForm, CB_ADDSTRING, 0, (LPARAM)names[i]);
            // Item data is set on the row CB_ADDSTRING returned, so each id stays with its name
            // even if the list sorts.
            SendDlgItemMessageA(hDlg, kForm, CB_SETITEMDATA, row, ids[i]);
        }
        ok = 1;
    }
    if (ids)
        GlobalFree(ids);
    if (names)
        GlobalFree(names);
    return ok;
}

// Selects the row whose item data equals formId. A negative id is looked up as 0, and when no row
// matches, row 0 is chosen: a stored form 42 that is no longer listed selects the first form.
void _SelectForm(HWND hDlg, LONG formId) {
    const LONG id = formId < 0 ? 0 : formId;
    const int n = (int)SendDlgItemMessageW(hDlg, kForm, CB_GETCOUNT, 0, 0);
    int sel = 0;
    for (int r = 0; r < n; ++r)
        if (LONG(SendDlgItemMessageW(hDlg, kForm, CB_GETITEMDATA, r, 0)) == id) {
            sel = r;
            break;
        }
    SendDlgItemMessageW(hDlg, kForm, CB_SETCURSEL, sel, 0);
}

// Sets every overlay control except the kOverlay check box itself, which must stay usable to turn
// the overlay back on; this enables both kDetail and kSetting, so callers follow it with
// CheckKind.
void _DispItems(HWND hDlg, BOOL on) {
    for (int id : {10301, 10302, 10303, 10304, 10306, 10305, 10307, 10308})
        NVDlgEnable(hDlg, id, on);
}

// Exactly one of the two push buttons is enabled: kDetail for the print radio, kSetting for the
// create radio.
void _DispPushButton(HWND hDlg, int radio) {
    NVDlgEnable(hDlg, kDetail, radio == kPrint);
    NVDlgEnable(hDlg, kSetting, radio == kCreate);
}

// Reads OverlayKind without changing it: 2 checks the create radio, any other value the print
// radio, and the push buttons follow.
void CheckKind(HWND hDlg, UiData* ui) {
    const int radio = P(ui)->OverlayKind == 2 ? kCreate : kPrint;
    CheckRadioButton(hDlg, kPrint, kCreate, radio);
    _DispPushButton(hDlg, radio);
}

// Runs on init and on every activation, so the controls track the devmode as it then stands; each
// of the last three checks ends the setup early.
void _InitFormOverlay(HWND hDlg, UiData* ui) {
    NVPrivate* p = P(ui);
    // Without the form service, the create side is hidden and OverlayKind is forced to 1 before
    // any early return, so a stored 2 becomes 1 even when the page ends up disabled.
    if (NVCallDriverFormService(ui->hPrinter) != 1) {
        for (int id : {kPrint, kCreate, kSetting, kEdit})
            NVDlgDispWindow(hDlg, id, FALSE);
        p->OverlayKind = 1;
    }
    const int all[] = {10300, 10301, 10302, 10303, 10304, 10305, 10306, 10307, 10308};
    // Without the engine all nine controls are greyed; the check box keeps whatever state it had.
    if (!(ui->dwUiFlags & NVUI_OVERLAY_ENGINE)) {
        for (int id : all)
            NVDlgEnable(hDlg, id, FALSE);
        return;
    }
    // With the bit-image option the box is unchecked and everything greyed, but OverlayOn in the
    // devmode is left as it is.
    if (p->OptionFlags & NVOPT_BITIMAGE) {
        CheckDlgButton(hDlg, kOverlay, BST_UNCHECKED);
        for (int id : all)
            NVDlgEnable(hDlg, id, FALSE);
        return;
    }
    NVDlgEnable(hDlg, kOverlay, TRUE);
    // A model with none of the bits in 0x00D0 set gets every control hidden rather than greyed.
    if (!(ui->pModel->wModelFlags1 & 0x00D0)) {
        for (int id : all)
            NVDlgDispWindow(hDlg, id, FALSE);
        return;
    }
    // Called before _DispItems so the radios show the stored kind even while greyed.
    CheckKind(hDlg, ui);
    CheckDlgButton(hDlg, kOverlay, p->OverlayOn ? BST_CHECKED : BST_UNCHECKED);
    _DispItems(hDlg, p->OverlayOn ? TRUE : FALSE);
    // _DispItems has just enabled both push buttons; calling CheckKind again greys the one not
    // matching the kind.
    if (p->OverlayOn)
        CheckKind(hDlg, ui);
}

// A set UpsideDown is cleared with a warning on any click, whether the box is being checked or
// unchecked, so rotation and the overlay are never kept together.
void _OnFormCheckClick(HWND hDlg, UiData* ui) {
    NVPrivate* p = P(ui);
    if (p->UpsideDown) {
        NVDlgMessage(hDlg, ui, 9000, 9047, MB_OK | MB_ICONEXCLAMATION);
        p->UpsideDown = 0;
    }
    if (IsDlgButtonChecked(hDlg, kOverlay) == BST_CHECKED) {
        p->OverlayOn = 1;
        // Bit 0x0002 of LayoutFlags follows OverlayOn in both branches.
        p->LayoutFlags |= 0x0002;
        _DispItems(hDlg, TRUE);
        CheckKind(hDlg, ui);
    } else {
        p->OverlayOn = 0;
        p->LayoutFlags &= ~0x0002;
        _DispItems(hDlg, FALSE);
    }
    ui->wDocChangeFlags |= 0x2;
    NVRefreshSummary(hDlg, TRUE, TRUE);
}

// The page-info record and this library's path for an engine dialog; the
// call itself in `call`, which answers the engine's result.
template <class Call>
int EngineDialog(HWND hDlg, UiData* ui, Call call) {
    NVOverlayPageInfo* info = NVFormCreatePInfo(NVUiModule(), ui->pModel, ui->pDevmode);
    if (!info)
        return 0;
    char path[MAX_PATH] = {};
    if (!NVUiLibraryPath(ui->hPrinter, path, sizeof path)) {
        NVFormDeletePInfo(info);
        return 0;
    }
    const int r = call(info, path);
    NVFormDeletePInfo(info);
    if (r != 1)
        return 0;
    // The dialog may have added forms and written OverlayForm through its pointer, so the list is
    // rebuilt and the row for the new OverlayForm selected; the create test expects three rows
    // with form 12 selected.
    _MakeFormNameList(hDlg, ui);
    _SelectForm(hDlg, P(ui)->OverlayForm);
    NVRefreshSummary(hDlg, FALSE, TRUE);
    return 1;
}

// Fetches the printer port as wide text (up to 32 characters) and converts it for the engine; if
// either step fails no dialog opens and 0 is returned. The converted string is freed whatever the
// dialog answers.
int _CallDetailsDialog(HWND hDlg, UiData* ui) {
    WCHAR port[32] = {};
    if (!NVGetPrinterPortName(ui->hPrinter, port, 1))
        return 0;
    LPSTR ansiPort = NVUnicodeToMultibyte(port);
    if (!ansiPort)
        return 0;
    const int r = EngineDialog(hDlg, ui, [&](NVOverlayPageInfo* info, LPCSTR path) {
        return NVCallFormDetailsDlg(ui->hPrinter, hDlg, info, ui->pModel->wFormModelCode, path, ansiPort,
                                    &P(ui)->OverlayForm);
    });
    GlobalFree(ansiPort);
    return r;
}

// The engine writes the chosen form, OverlayCreate and FuncLevel straight into the devmode through
// these pointers, so they change even if the sheet is later cancelled.
int _CallCreateDialog(HWND hDlg, UiData* ui) {
    return EngineDialog(hDlg, ui, [&](NVOverlayPageInfo* info, LPCSTR path) {
        return NVCallCreateFormDlg(ui->hPrinter, hDlg, info, path, &P(ui)->OverlayForm, &P(ui)->OverlayCreate,
                                   &P(ui)->FuncLevel);
    });
}

int _CallEditDialog(HWND hDlg, UiData* ui) {
    return EngineDialog(hDlg, ui, [&](NVOverlayPageInfo* info, LPCSTR path) {
        return NVCallEntryFormEditDlg(ui->hPrinter, hDlg, info, path, &P(ui)->OverlayForm);
    });
}

// With OverlayOn exactly 1 and no confirmation since activation, the engine is asked to confirm
// the form. Success is remembered so a second leave does not ask again; a nonzero message result
// refuses the page change.
void _OnOvlKillActive(HWND hDlg, UiData* ui) {
    LONG_PTR keep = 0;
    if (P(ui)->OverlayOn == 1 && !ui->bFormConfirmed) {
        if (NVFormConfirm(NVUiModule(), hDlg, ui->hPrinter, ui->pDevmode, ui->pModel))
            ui->bFormConfirmed = 1;
        else
            keep = 2;   // an unconfirmed form keeps the user on the page
    }
    SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, keep);
}

}  // namespace

// Messages arriving before NVPageUi yields the record return FALSE.
INT_PTR fnOverlayPage(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    UiData* ui = NVPageUi(hDlg, msg, lParam);
    if (!ui)
        return FALSE;
    NVPrivate* p = P(ui);
    switch (msg) {
    case WM_INITDIALOG:
        NVDlgKeepUi(hDlg, ui);
        // The form list is filled before _SelectForm looks up the stored form, and
        // _InitFormOverlay then greys or hides the controls already filled.
        _MakeFormNameList(hDlg, ui);
        _SelectForm(hDlg, p->OverlayForm);
        InitCommonControls();
        _InitFormOverlay(hDlg, ui);
        MakeCommonImageList(ui);
        NVRefreshSummary(hDlg, TRUE, TRUE);
        // Bit 0x4 of dwDocSheetState is cleared here and set again only on PSN_APPLY.
        ui->dwDocSheetState &= ~0x4u;
        vHelpInit();
        NVToolTipCreate(hDlg, kSlot);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        case kOverlay: if (code == BN_CLICKED) _OnFormCheckClick(hDlg, ui); return TRUE;
        case kForm:
            // A row below zero means no selection, and the stored form is then left as it was.
            if (code == CBN_SELCHANGE && NVDlgCurRow(hDlg, kForm) >= 0) {
                p->OverlayForm = LONG(NVDlgRowData(hDlg, kForm, NVDlgCurRow(hDlg, kForm)));
                NVRefreshSummary(hDlg, FALSE, TRUE);
            }
            return TRUE;
        case kPrint:
            // Only a change of kind updates OverlayKind and the push buttons; the notification
            // code is not checked.
            if (p->OverlayKind != 1) {
                p->OverlayKind = 1;
                _DispPushButton(hDlg, kPrint);
            }
            return TRUE;
        case kCreate:
            if (p->OverlayKind != 2) {
                p->OverlayKind = 2;
                _DispPushButton(hDlg, kCreate);
            }
            return TRUE;
        case kDetail: _CallDetailsDialog(hDlg, ui); return TRUE;
        case kSetting: _CallCreateDialog(hDlg, ui); return TRUE;
        case kEdit: _CallEditDialog(hDlg, ui); return TRUE;
        case 10003: OnAboutBtnPushed(hDlg, ui); return TRUE;
        default: return FALSE;
        }
    }
    case WM_NOTIFY: {
        const NMHDR* hdr = (const NMHDR*)lParam;
        switch (hdr->code) {
        case PSN_SETACTIVE:
            // Each activation redoes the setup from the devmode and clears bFormConfirmed, so
            // leaving asks for confirmation again after every return to the page.
            ui->wDocChangeFlags &= ~0x4;
            _InitFormOverlay(hDlg, ui);
            ui->bFormConfirmed = 0;
            NVRefreshSummary(hDlg, TRUE, TRUE);
            SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 0);
            return TRUE;
        case PSN_KILLACTIVE: _OnOvlKillActive(hDlg, ui); return TRUE;
        case PSN_APPLY:
            vHelpDone(hDlg);
            ui->dwDocSheetState |= 0x4u;
            SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, PSNRET_NOERROR);
            return TRUE;
        default: return NVPageNotify(hDlg, ui, lParam, 1300);
        }
    }
    case WM_MEASUREITEM: return NVSummaryMeasure(hDlg, (MEASUREITEMSTRUCT*)lParam);
    case WM_DRAWITEM: return NVSummaryDraw(hDlg, ui, (const DRAWITEMSTRUCT*)lParam);
    default:
        return NVPageMessage(ui, msg, wParam, lParam, HelpIds());
    }
}
