// NT 4.0 build: the property sheets run by the system's common
// property-sheet host. The host owns the sheet; this library adds the pages
// of ui351's page table, reports each page's Apply to the host and hands the
// results back when the host tells it how the sheet ended.
#include <cstring>
#include "nt40.h"
#include "pages/services.h"
#include "sync40.h"

namespace {

// The working devmode handed back, dmPrintQuality in dots per inch.
void CopyOut(const UiData* ui, DEVMODEW* out) {
    std::memcpy(out, ui->pDevmode, DWORD(ui->pDevmode->dmSize) + ui->pDevmode->dmDriverExtra);
    out->dmPrintQuality = SHORT(NVGetResDPI(ui->pModel, ui->pDevmode->dmPrintQuality));
}

// ---- the pages' Apply reported to the host ---------------------------------------------
// Every page of the page table runs under a wrapper of its page number: the
// ui351 procedure does its Apply, and when it applied (its sheet-state bit
// set, PSNRET_NOERROR answered) the wrapper adds what the NT 4.0 build does
// besides and reports the page to the host with CPSUI_OK.
DLGPROC g_pageProcs[10] = {};

struct PageSlot {
    bool document;
    DWORD bit;
    int index;  // into hDocPages / hPrtPages
};
PageSlot SlotOf(int page) {
    switch (page) {
    case 1: return {false, 0x1, 0};
    case 2: return {false, 0x2, 1};
    case 3: return {false, 0x4, 2};
    case 4: return {true, 0x1, 0};
    case 5: return {true, 0x2, 1};
    case 8: return {true, 0x4, 2};
    case 9: return {true, 0x8, 3};
    default: return {true, 0, -1};
    }
}

// Basic page (document sheet) and Optional settings page (printer sheet):
// the mailbox bins go to the user's settings.
void ApplyMailbox(UiData* ui, int page) {
    if (!(ui->pModel->wModelFlags2 & NV_MODEL_MAILBOX))
        return;
    NVPrivate* p = NVPriv(ui->pDevmode);
    if (page == 4) {
        NVRegSetMailBoxNumFlag(ui->hPrinter, ui->dwMailboxMask);
        if (NVRegGetOldMailBoxNo(ui->hPrinter) != -1)
            NVRegDelOldMailBoxNo(ui->hPrinter);
        p->MailboxBin = ui->dwMailboxMask;
    } else if (page == 2 && ui->dwMailboxMask != p->MailboxBin) {
        // The printer sheet's working devmode is zero-filled: every nonzero
        // mask is written.
        NVRegSetMailBoxNumFlag(ui->hPrinter, ui->dwMailboxMask);
    }
}

template <int Page>
INT_PTR CALLBACK PageProc40(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    DLGPROC proc = g_pageProcs[Page];
    const bool apply = msg == WM_NOTIFY && lParam && ((const NMHDR*)lParam)->code == (UINT)PSN_APPLY;
    const INT_PTR rc = proc(hDlg, msg, wParam, lParam);
    if (apply) {
        auto* ui = (UiData*)GetWindowLongPtrW(hDlg, GWLP_USERDATA);
        const PageSlot slot = SlotOf(Page);
        if (ui && slot.index >= 0 && GetWindowLongPtrW(hDlg, DWLP_MSGRESULT) == PSNRET_NOERROR &&
            ((slot.document ? ui->dwDocSheetState : ui->dwPrtSheetState) & slot.bit)) {
            ApplyMailbox(ui, Page);
            HANDLE page = slot.document ? ui->hDocPages[slot.index] : ui->hPrtPages[slot.index];
            if (ui->pfnComPropSheet)
                ui->pfnComPropSheet(ui->hComPropSheet, CPSFUNC_SET_RESULT, (LPARAM)page, CPSUI_OK);
        }
    }
    return rc;
}

DLGPROC WrapperOf(int page) {
    switch (page) {
    case 1: return PageProc40<1>;
    case 2: return PageProc40<2>;
    case 3: return PageProc40<3>;
    case 4: return PageProc40<4>;
    case 5: return PageProc40<5>;
    case 8: return PageProc40<8>;
    case 9: return PageProc40<9>;
    default: return nullptr;
    }
}

// Prepares and adds the pages in order, each handle into its slot; false
// when one cannot be prepared or added. The Utility pages report their own
// Apply and run unwrapped.
bool AddPages(PPROPSHEETUI_INFO info, UiData* ui, const int* pages, HANDLE* const* keep, int n) {
    for (int i = 0; i < n; ++i) {
        PROPSHEETPAGEW* block = PrepareDataForCommonUi(ui, pages[i]);
        if (!block)
            return false;
        if (DLGPROC wrapper = WrapperOf(pages[i])) {
            g_pageProcs[pages[i]] = block->pfnDlgProc;
            block->pfnDlgProc = wrapper;
        }
        HANDLE h = (HANDLE)info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, (LPARAM)block, 0);
        if (!h)
            return false;
        *keep[i] = h;
    }
    return true;
}

LONG InfoHeader(PPROPSHEETUI_INFO info, LPARAM lParam, LPWSTR name) {
    auto* header = (PPROPSHEETUI_INFO_HEADER)lParam;
    if (!header)
        return -1;
    header->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
    header->pTitle = name;
    header->hInst = (HINSTANCE)NVUiModule();
    header->IconID = 0;
    (void)info;
    return 1;
}

}  // namespace

extern "C" LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
    if (!info)
        return SimpleDocumentProperties((DOCUMENTPROPERTYHEADER*)lParam);
    auto* hdr = (DOCUMENTPROPERTYHEADER*)info->lParamInit;
    if (!hdr)
        return -1;
    UiData* ui = (UiData*)info->UserData;
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
        ui = FillUiData(hdr->hPrinter, hdr->pdmIn, (hdr->fMode & DM_ADVANCED) ? NV_UI_KIND_ADVANCED
                                                                               : NV_UI_KIND_DOCUMENT);
        if (!ui)
            return -1;
        ui->bPermission = (hdr->fMode & DM_NOPERMISSION) ? 0 : 1;
        ui->pfnComPropSheet = info->pfnComPropSheet;
        ui->hComPropSheet = info->hComPropSheet;
        ui->dwDocSheetState = 127;
        // The Utility page (7) comes last, where the model allows it.
        const bool utility = !(ui->pModel->wModelFlags1 & NV_MODEL_NO_UTILITY);
        static const int kPages[] = {4, 5, 8, 9, 7};
        HANDLE* const keep[] = {&ui->hDocPages[0], &ui->hDocPages[1], &ui->hDocPages[2], &ui->hDocPages[3],
                                &ui->hDocUtilityPage};
        if (!AddPages(info, ui, kPages, keep, utility ? 5 : 4)) {
            FreeUiData(ui);
            return -1;
        }
        info->UserData = (ULONG_PTR)ui;
        info->Result = 0;
        return 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
        return InfoHeader(info, lParam, hdr->pszPrinterName);
    case PROPSHEETUI_REASON_DESTROY:
        if (ui)
            FreeUiData(ui);
        info->UserData = 0;
        return 1;
    case PROPSHEETUI_REASON_SET_RESULT: {
        auto* r = (PSETRESULT_INFO)lParam;
        if (!ui || !r)
            return -1;
        // The devmode leaves only when every page has applied.
        if (ui->dwDocSheetState == 127 && (hdr->fMode & (DM_UPDATE | DM_COPY)) && hdr->pdmOut)
            CopyOut(ui, hdr->pdmOut);
        info->Result = ULONG_PTR(r->Result);
        return 1;
    }
    default:
        return -1;
    }
}

extern "C" LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
    if (!info || !info->lParamInit)
        return -1;
    auto* hdr = (DEVICEPROPERTYHEADER*)info->lParamInit;
    UiData* ui = info->Reason == PROPSHEETUI_REASON_INIT ? FillUiData(hdr->hPrinter, nullptr, NV_UI_KIND_PRINTER)
                                                         : (UiData*)info->UserData;
    if (!ui) {
        SetLastError(ERROR_INVALID_DATA);
        return -1;
    }
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
        ui->bPermission = (hdr->Flags & DPS_NOPERMISSION) ? 0 : 1;
        ui->pfnComPropSheet = info->pfnComPropSheet;
        ui->hComPropSheet = info->hComPropSheet;
        ui->dwPrtSheetState = 7;
        const bool utility = !(ui->pModel->wModelFlags1 & NV_MODEL_NO_UTILITY);
        static const int kPages[] = {1, 2, 3, 6};
        HANDLE* const keep[] = {&ui->hPrtPages[0], &ui->hPrtPages[1], &ui->hPrtPages[2], &ui->hPrtUtilityPage};
        if (!AddPages(info, ui, kPages, keep, utility ? 4 : 3)) {
            FreeUiData(ui);
            return -1;
        }
        if (utility) {
            // The status-monitor set-up (_SetNVW) needs the printer's name,
            // which PrinterProperties leaves out of the header.
            WCHAR name[MAX_PATH] = {};
            if (hdr->pszPrinterName && hdr->pszPrinterName[0]) {
                for (int i = 0; i < MAX_PATH - 1 && hdr->pszPrinterName[i]; ++i)
                    name[i] = hdr->pszPrinterName[i];
            } else {
                NVGetPrinterName(hdr->hPrinter, name, 2);
            }
            _SetNVW(ui, name);
        } else {
            // No Utility page: the option-information radios stay hidden.
            ui->bOptInfoFlags &= ~0x01;
        }
        info->UserData = (ULONG_PTR)ui;
        info->Result = 0;
        return 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
        return InfoHeader(info, lParam, hdr->pszPrinterName);
    case PROPSHEETUI_REASON_DESTROY:
        FreeUiData(ui);
        info->UserData = 0;
        return 1;
    case PROPSHEETUI_REASON_SET_RESULT: {
        auto* r = (PSETRESULT_INFO)lParam;
        if (r)
            info->Result = ULONG_PTR(r->Result);
        // The device property is written only when every page applied.
        if (ui->dwPrtSheetState == 7 && r && r->Result == CPSUI_OK) {
            if (!NVSetPrinterData(hdr->hPrinter, ui->pDevProp) || !bSaveDeviceHTData(ui, hdr->hPrinter, FALSE))
                ui->dwUiFlags |= NVUI_SHEET_WRITE_FAILED;
        }
        return 1;
    }
    default:
        return -1;
    }
}

LONG CallComPstUI(HWND hWnd, PFNPROPSHEETUI callback, LPARAM param, DWORD* result) {
    HMODULE host = LoadLibraryA("compstui.dll");
    if (!host)
        return -1;
    LONG rc = -1;
    auto entry = NVBindProc<PFNCOMMONPROPERTYSHEETUIW>(host, "CommonPropertySheetUIW");
    if (entry)
        rc = entry(hWnd, callback, param, result);
    FreeLibrary(host);
    return rc;
}

LONG SimpleDocumentProperties(DOCUMENTPROPERTYHEADER* hdr) {
    if (!hdr)
        return -1;
    hdr->cbOut = NV_DEVMODE40_SIZE;
    if (hdr->fMode == 0 || !hdr->pdmOut)
        return NV_DEVMODE40_SIZE;
    UiData* ui = FillUiData(hdr->hPrinter, hdr->pdmIn, NV_UI_KIND_DOCUMENT);
    if (!ui)
        return -1;
    if (hdr->fMode & (DM_UPDATE | DM_COPY))
        CopyOut(ui, hdr->pdmOut);
    FreeUiData(ui);
    return 1;
}

int NVDocumentProperties40(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pdmOutput,
                           const DEVMODEW* pdmInput, DWORD fMode) {
    DOCUMENTPROPERTYHEADER hdr = {};
    hdr.cbSize = sizeof hdr;
    hdr.hPrinter = hPrinter;
    hdr.pszPrinterName = pDeviceName;
    hdr.pdmIn = (PDEVMODEW)pdmInput;
    hdr.pdmOut = pdmOutput;
    hdr.cbOut = 0;
    hdr.fMode = fMode;
    if (!(fMode & DM_PROMPT))
        return SimpleDocumentProperties(&hdr);
    DWORD result = 0;
    if (CallComPstUI(hWnd, DrvDocumentPropertySheets, (LPARAM)&hdr, &result) < 0)
        return -1;
    return int(result);
}

BOOL PrinterProperties40(HWND hWnd, HANDLE hPrinter) {
    DEVICEPROPERTYHEADER hdr = {};
    hdr.cbSize = sizeof hdr;
    hdr.hPrinter = hPrinter;
    hdr.Flags = NVCheckPermission(hPrinter) ? 0 : DPS_NOPERMISSION;
    DWORD result = 1;
    // A host that cannot be loaded shows no sheet: that is no OK.
    if (CallComPstUI(hWnd, DrvDevicePropertySheets, (LPARAM)&hdr, &result) < 0)
        return FALSE;
    return result != 0;
}

extern "C" BOOL WINAPI DevQueryPrintEx(void*) { return TRUE; }
