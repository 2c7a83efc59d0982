// NT 4.0 build: the Utility pages of both sheets, added where the model
// allows them. They start the status-monitor program and its preferences
// for the printer; the document page also holds the document's switch that
// has the start-of-document monitor watch the print job. Which controls a
// page offers follows the model's status-monitor generation and, for the
// newer monitor, whether its information library serves the printer.
#include "nt40.h"
#include "pages/dlgcommon.h"
#include "pages/services.h"
#include "sync40.h"

namespace {

// wModelFlags1: the model has a status monitor.
const WORD kModelHasMonitor = 0x0800;
const WORD kMonitorBitmap = 30000;

const DWORD kDocHelp[] = {10500, 1501, 10501, 1502, 10502, 1503, 10505, 1506, 10504, 1505, 10506, 1507,
                          10000, 1001, 10001, 1002, 10002, 1003, 0, 0};
const DWORD kPrtHelp[] = {11300, 2301, 11301, 2302, 11304, 2305, 11303, 2304, 11305, 2306, 0, 0};

void Hide(HWND hDlg, std::initializer_list<int> ids) {
    for (int id : ids)
        NVDlgShow(hDlg, id, FALSE);
}
void Enable(HWND hDlg, std::initializer_list<int> ids, BOOL on) {
    for (int id : ids)
        NVDlgEnable(hDlg, id, on);
}

// The monitor button's picture, loaded once per record and kept there.
void SetMonitorBitmap(HWND hDlg, UiData* ui, int button) {
    if (!ui->hUtilityBitmap)
        ui->hUtilityBitmap = LoadBitmapW((HINSTANCE)NVUiModule(), MAKEINTRESOURCEW(kMonitorBitmap));
    if (ui->hUtilityBitmap)
        SendDlgItemMessageW(hDlg, button, BM_SETIMAGE, IMAGE_BITMAP, (LPARAM)ui->hUtilityBitmap);
}

// A monitor the pages can start: the model has one, of generation 2 or 3
// (any other generation starts nothing, so its controls are off as well).
bool HasMonitor(const NVModelInfo* m) {
    return (m->wModelFlags1 & kModelHasMonitor) && (m->wOptDetectLevel == 2 || m->wOptDetectLevel == 3);
}

// Whether the newer monitor's information library serves the printer.
bool NVW3Serves(HANDLE hPrinter) {
    NVLaunchNames names;
    if (!_GetDeviceName(hPrinter, nullptr, &names))
        return false;
    void* record = NVBIDIExistNVW3(names.printer.c_str(), nullptr);
    if (!record)
        return false;
    GlobalFree(record);
    return true;
}

void SetMonitorCheck(HWND hDlg, const UiData* ui) {
    CheckDlgButton(hDlg, 10500, (NVPriv(ui->pDevmode)->OptionFlags & NVOPT_WATCH_JOB) ? BST_CHECKED
                                                                                            : BST_UNCHECKED);
}

void OnClickMonitorCheck(HWND hDlg, UiData* ui) {
    NVPriv(ui->pDevmode)->OptionFlags ^= NVOPT_WATCH_JOB;
    SetMonitorCheck(hDlg, ui);
}

// The monitor button starts the monitor program and springs back: it is a
// button that looks pressed only while it is being pressed.
void OnMonitorButton(HWND hDlg, UiData* ui, int button) {
    NVBIDIExecute(ui->hPrinter, nullptr, 3);
    CheckDlgButton(hDlg, button, BST_UNCHECKED);
}

void InitDocPage(HWND hDlg, UiData* ui) {
    SetMonitorBitmap(hDlg, ui, 10505);
    const NVModelInfo* m = ui->pModel;
    if (!HasMonitor(m)) {
        Hide(hDlg, {10502, 10500, 10506});
        Enable(hDlg, {10501, 10503, 10504, 10505}, FALSE);
    } else if (m->wOptDetectLevel == 2) {
        Hide(hDlg, {10502, 10500, 10506});
    } else if (m->wOptDetectLevel == 3) {
        Hide(hDlg, {10501});
        const BOOL served = NVW3Serves(ui->hPrinter) ? TRUE : FALSE;
        Enable(hDlg, {10500, 10502, 10503, 10504, 10505, 10506}, served);
        // Unserved: the check box keeps its template state (unchecked).
        if (served)
            SetMonitorCheck(hDlg, ui);
    }
    MakeCommonImageList(ui);
    SendDlgItemMessageW(hDlg, 10000, LB_ADDSTRING, 0, (LPARAM)u"");
    SendDlgItemMessageW(hDlg, 10001, LB_ADDSTRING, 0, (LPARAM)u"");
    NVRefreshSummary(hDlg, TRUE, TRUE);
    ui->dwDocSheetState &= ~0x0010u;
    vHelpInit();
    NVToolTipCreate(hDlg, 8);
}

void InitPrtPage(HWND hDlg, UiData* ui) {
    SetMonitorBitmap(hDlg, ui, 11304);
    const NVModelInfo* m = ui->pModel;
    if (!HasMonitor(m)) {
        Enable(hDlg, {11300, 11301, 11302, 11303, 11304, 11305}, FALSE);
    } else if (m->wOptDetectLevel == 2) {
        Hide(hDlg, {11301, 11305});
    } else if (m->wOptDetectLevel == 3) {
        Hide(hDlg, {11300});
        Enable(hDlg, {11301, 11302, 11303, 11304, 11305}, NVW3Serves(ui->hPrinter) ? TRUE : FALSE);
    }
    vHelpInit();
    NVToolTipCreate(hDlg, 3);
}

}  // namespace

INT_PTR fnUtilityDocPage(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    UiData* ui = NVPageUi(hDlg, msg, lParam);
    if (!ui)
        return FALSE;
    switch (msg) {
    case WM_INITDIALOG:
        NVDlgKeepUi(hDlg, ui);
        InitDocPage(hDlg, ui);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case 10500:
            if (HIWORD(wParam) != BN_CLICKED)
                return FALSE;
            OnClickMonitorCheck(hDlg, ui);
            return TRUE;
        case 10505:
            OnMonitorButton(hDlg, ui, 10505);
            return TRUE;
        case 10506:
            NVBIDIExecute(ui->hPrinter, nullptr, 4);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_NOTIFY:
        switch (((const NMHDR*)lParam)->code) {
        case PSN_SETACTIVE:
            ui->bFormConfirmed = 0;
            return NVPageResult(hDlg, 0);
        case PSN_APPLY:
            vHelpDone(hDlg);
            // The page has nothing to refuse: the switch travels with the devmode.
            ui->dwDocSheetState |= 0x0010;
            if (ui->pfnComPropSheet)
                ui->pfnComPropSheet(ui->hComPropSheet, CPSFUNC_SET_RESULT, (LPARAM)ui->hDocUtilityPage, CPSUI_OK);
            return NVPageResult(hDlg, PSNRET_NOERROR);
        default:
            return NVPageNotify(hDlg, ui, lParam, 1500);
        }
    case WM_MEASUREITEM:
        return NVSummaryMeasure(hDlg, (MEASUREITEMSTRUCT*)lParam);
    case WM_DRAWITEM:
        return NVSummaryDraw(hDlg, ui, (const DRAWITEMSTRUCT*)lParam);
    default:
        return NVPageMessage(ui, msg, wParam, lParam, kDocHelp);
    }
}

INT_PTR fnUtilityPrtPage(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    UiData* ui = NVPageUi(hDlg, msg, lParam);
    if (!ui)
        return FALSE;
    switch (msg) {
    case WM_INITDIALOG:
        NVDlgKeepUi(hDlg, ui);
        InitPrtPage(hDlg, ui);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case 11304:
            OnMonitorButton(hDlg, ui, 11304);
            return TRUE;
        case 11305:
            NVBIDIExecute(ui->hPrinter, nullptr, 4);
            return TRUE;
        case 10003:
            OnAboutBtnPushed(hDlg, ui);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_NOTIFY:
        switch (((const NMHDR*)lParam)->code) {
        case PSN_APPLY:
            // The page changes nothing of the printer's: it reports no result.
            vHelpDone(hDlg);
            return NVPageResult(hDlg, PSNRET_NOERROR);
        default:
            return NVPageNotify(hDlg, ui, lParam, 2300);
        }
    default:
        return NVPageMessage(ui, msg, wParam, lParam, kPrtHelp);
    }
}
