// The Printer page of the printer sheet: the paper of each paper source
// (the device property's source-to-paper table) and the device halftone
// dialog.
#include <cstring>
#include <string>
#include "dlgcommon.h"
#include "services.h"

namespace {

// The ids are those of template 1100's source list, source label, paper combo and Halftoning
// button.
constexpr int kList = 11001, kSourceName = 11003, kCombo = 11005, kHalftone = 11007;
// Pairs of a control id and its help id, ended by zeros.
const DWORD kHelpIds[] = {11000, 2001, 11001, 2002, 11002, 2003, 11003, 2004, 11004, 2005, 11005, 2006,
                          11007, 2008, 10003, 1004, 0, 0};

NVDeviceProperty* Prop(UiData* ui) { return ui->pDevProp; }

// Every loop and index check uses this cap, so rows past the tenth are never shown or edited.
WORD Rows(UiData* ui) { return Prop(ui)->SourceRowCount > 10 ? 10 : Prop(ui)->SourceRowCount; }

// Row 0 is always the no-assignment text, and forms with flag bit 0x0001 are skipped, so combo
// indexes do not follow form indexes. OnFormComboChange therefore finds the form by name. Each
// name copies 64 bytes, which is 32 WCHARs, and leaves the 33rd as the terminator.
void NVPropMakePaperCombo(HWND hDlg, UiData* ui) {
    SendDlgItemMessageW(hDlg, kCombo, CB_RESETCONTENT, 0, 0);
    WCHAR none[64] = {};
    NVUiString(ui, NV_STR_NO_ASSIGNMENT, none, 64);
    SendDlgItemMessageW(hDlg, kCombo, CB_ADDSTRING, 0, (LPARAM)none);
    const NVFormBase* fb = ui->pFormBase;
    for (WORD i = 0; fb && i < fb->Count; ++i) {
        const NVFormRow& r = NVFormRows(fb)[i];
        if (r.Flags & 0x0001)
            continue;
        WCHAR name[33] = {};
        std::memcpy(name, r.Name, sizeof name - 2);
        SendDlgItemMessageW(hDlg, kCombo, CB_ADDSTRING, 0, (LPARAM)name);
    }
}

// Each line is the source name, a tab and the paper name, with one tab stop at 100 dialog units.
// The list is emptied first, which also drops its selection.
void NVMakeAndDisplayTrayFormList(HWND hDlg, UiData* ui) {
    SendDlgItemMessageW(hDlg, kList, LB_RESETCONTENT, 0, 0);
    const int stop = 100;
    SendDlgItemMessageW(hDlg, kList, LB_SETTABSTOPS, 1, (LPARAM)&stop);
    for (WORD i = 0; i < Rows(ui); ++i) {
        const NVSourceRow& r = Prop(ui)->SourceRows[i];
        WCHAR source[80] = {}, form[33] = {};
        NVUiString(ui, TrayIdToNamestringId(ui->pModel, r.SourceId), source, 80);
        // A FormId of 0 shows the same no-assignment text as combo row 0, so CB_FINDSTRING can
        // match it later.
        if (r.FormId)
            std::memcpy(form, r.FormName, sizeof form - 2);
        else
            NVUiString(ui, NV_STR_NO_ASSIGNMENT, form, 33);
        std::u16string line = std::u16string(source) + u"\t" + form;
        SendDlgItemMessageW(hDlg, kList, LB_ADDSTRING, 0, (LPARAM)line.c_str());
    }
}

// Modes: 1 select the line, 2 name the source, 4 select the paper.
void NVShowCurrentSetting(HWND hDlg, UiData* ui, WORD source, int modes) {
    int at = -1;
    for (WORD i = 0; i < Rows(ui); ++i)
        if (source == 7 || Prop(ui)->SourceRows[i].SourceId == source) {
            at = i;
            break;
        }
    if (at < 0)
        return;
    const NVSourceRow& r = Prop(ui)->SourceRows[at];
    if (modes & 2) {
        WCHAR name[80] = {};
        NVUiString(ui, TrayIdToNamestringId(ui->pModel, r.SourceId), name, 80);
        SetDlgItemTextW(hDlg, kSourceName, name);
    }
    if (modes & 1)
        SendDlgItemMessageW(hDlg, kList, LB_SETCURSEL, at, 0);
    if (modes & 4) {
        WCHAR form[33] = {};
        if (r.FormId)
            std::memcpy(form, r.FormName, sizeof form - 2);
        else
            NVUiString(ui, NV_STR_NO_ASSIGNMENT, form, 33);
        // CB_FINDSTRING matches the first entry that begins with the text, ignoring case; without
        // a match the combo keeps its selection.
        const LRESULT k = SendDlgItemMessageW(hDlg, kCombo, CB_FINDSTRING, (WPARAM)-1, (LPARAM)form);
        if (k >= 0)
            SendDlgItemMessageW(hDlg, kCombo, CB_SETCURSEL, k, 0);
    }
}

// Needs both a valid list line and a combo selection. The chosen name is cut to 31 characters, and
// the form id comes from NVGetFormId for that name, or 0 for row 0. FormName is zeroed before the
// 31 characters are copied in.
void OnFormComboChange(HWND hDlg, UiData* ui) {
    const LRESULT line = SendDlgItemMessageW(hDlg, kList, LB_GETCURSEL, 0, 0);
    const LRESULT sel = SendDlgItemMessageW(hDlg, kCombo, CB_GETCURSEL, 0, 0);
    if (line < 0 || line >= Rows(ui) || sel < 0)
        return;
    NVSourceRow& r = Prop(ui)->SourceRows[line];
    WCHAR name[64] = {};
    if (sel > 0) {
        SendDlgItemMessageW(hDlg, kCombo, CB_GETLBTEXT, sel, (LPARAM)name);
        name[31] = 0;
        r.FormId = NVGetFormId(ui->pFormBase, name);
    } else {
        NVUiString(ui, NV_STR_NO_ASSIGNMENT, name, 32);
        name[31] = 0;
        r.FormId = 0;
    }
    std::memset(r.FormName, 0, sizeof r.FormName);
    std::memcpy(r.FormName, name, 31 * sizeof(WCHAR));
    // Rebuilding the list drops its selection, so the edited line is selected again.
    NVMakeAndDisplayTrayFormList(hDlg, ui);
    SendDlgItemMessageW(hDlg, kList, LB_SETCURSEL, line, 0);
}

// Runs only while bit 0x0001 of wPrtChangeFlags is set, and clears the bit at the end. The
// selected line is read before the rebuild, because the rebuild empties the list.
void OnPrnSetActive(HWND hDlg, UiData* ui) {
    if (!(ui->wPrtChangeFlags & 0x0001))
        return;
    const LRESULT line = SendDlgItemMessageW(hDlg, kList, LB_GETCURSEL, 0, 0);
    NVPropMakePaperCombo(hDlg, ui);
    NVMakeAndDisplayTrayFormList(hDlg, ui);
    if (line >= 0 && line < Rows(ui)) {
        SendDlgItemMessageW(hDlg, kList, LB_SETCURSEL, line, 0);
        NVShowCurrentSetting(hDlg, ui, Prop(ui)->SourceRows[line].SourceId, 2 | 4);
    } else {
        // With no usable line, the model's default source is shown and selected.
        NVShowCurrentSetting(hDlg, ui, ui->pModel->wDefSource, 1 | 2 | 4);
    }
    ui->wPrtChangeFlags &= ~0x0001;
}

}  // namespace

INT_PTR fnPrinterPage(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Without UiData from NVPageUi, no message is handled.
    UiData* ui = NVPageUi(hDlg, msg, lParam);
    if (!ui)
        return FALSE;
    switch (msg) {
    case WM_INITDIALOG:
        // The UiData pointer is kept in GWLP_USERDATA.
        SetWindowLongPtrW(hDlg, GWLP_USERDATA, (LONG_PTR)ui);
        InitCommonControls();
        NVPropMakePaperCombo(hDlg, ui);
        NVMakeAndDisplayTrayFormList(hDlg, ui);
        NVShowCurrentSetting(hDlg, ui, ui->pModel->wDefSource, 1 | 2 | 4);
        // Without permission the paper combo and Halftoning stay disabled, but the list can still
        // be browsed.
        if (!ui->bPermission) {
            EnableWindow(GetDlgItem(hDlg, kCombo), FALSE);
            EnableWindow(GetDlgItem(hDlg, kHalftone), FALSE);
        }
        // The sheet-state bit cleared here is set again on PSN_APPLY, and the change flag starts
        // cleared.
        ui->dwPrtSheetState &= ~0x0001u;
        ui->wPrtChangeFlags &= ~0x0001;
        vHelpInit();
        NVToolTipCreate(hDlg, 0);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kList:
            if (HIWORD(wParam) == LBN_SELCHANGE) {
                // A list selection shows that row's source and paper but does not select the list
                // again.
                const LRESULT line = SendDlgItemMessageW(hDlg, kList, LB_GETCURSEL, 0, 0);
                if (line >= 0 && line < Rows(ui))
                    NVShowCurrentSetting(hDlg, ui, Prop(ui)->SourceRows[line].SourceId, 2 | 4);
            }
            return TRUE;
        case kCombo:
            if (HIWORD(wParam) == CBN_SELCHANGE)
                OnFormComboChange(hDlg, ui);
            return TRUE;
        case kHalftone: {
            // Copies at most 32 bytes of the model name, each byte zero-extended into one WCHAR;
            // the zeroed buffer supplies the terminator.
            WCHAR name[33] = {};
            for (int i = 0; i < 32 && ui->pModel->szModelName[i]; ++i)
                name[i] = (unsigned char)ui->pModel->szModelName[i];
            vDoDeviceHTDataUI(ui, name, FALSE, ui->bPermission);
            return TRUE;
        }
        // 10003 is the shared Version Info button.
        case 10003:
            OnAboutBtnPushed(hDlg, ui);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_NOTIFY: {
        const NMHDR* hdr = (const NMHDR*)lParam;
        switch (hdr->code) {
        case PSN_SETACTIVE:
            OnPrnSetActive(hDlg, ui);
            return NVPageResult(hDlg, 0);
        case PSN_APPLY:
            vHelpDone(hDlg);
            // Applying sets bit 0x0001 of dwPrtSheetState, the bit that WM_INITDIALOG clears.
            ui->dwPrtSheetState |= 0x0001;
            return NVPageResult(hDlg, PSNRET_NOERROR);
        default:
            // Other notifications go to NVPageNotify together with 2000.
            return NVPageNotify(hDlg, ui, lParam, 2000);
        }
    }
    default:
        // Messages not handled above, help included, go to NVPageMessage with this page's help
        // table.
        return NVPageMessage(ui, msg, wParam, lParam, kHelpIds);
    }
}
