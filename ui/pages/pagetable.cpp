// The page table of both sheets: a page number's template and procedure as
// a property-sheet page block on the record's heap.
#include "dialogs.h"
#include "services.h"

DLGPROC g_NVLayoutPageProc = nullptr;
DLGPROC g_NVOverlayPageProc = nullptr;

PROPSHEETPAGEW* PrepareDataForCommonUi(UiData* ui, int nPage) {
    WORD tmpl = 0;
    DLGPROC proc = nullptr;
    switch (nPage) {
    case 1: tmpl = 1100; proc = fnPrinterPage; break;
    case 2: tmpl = 1101; proc = fnEquipmentPage; break;
    case 3: tmpl = 1102; proc = fnSubstitutePage; break;
    case 4: tmpl = 1000; proc = fnBasePage; break;
    case 5: tmpl = 1001; proc = fnLayoutPage; break;
    case 8: tmpl = 1002; proc = fnOverlayPage; break;
    case 9: tmpl = 1003; proc = fnEnvironmentPage; break;
    // The Utility pages of the NT 4.0 build.
    case 6: tmpl = 1103; proc = fnUtilityPrtPage; break;
    case 7: tmpl = 1004; proc = fnUtilityDocPage; break;
    default: return nullptr;
    }
    if (!ui || !proc)
        return nullptr;
    auto* page = (PROPSHEETPAGEW*)HeapAlloc(ui->hHeap, HEAP_ZERO_MEMORY, sizeof(PROPSHEETPAGEW));
    if (!page)
        return nullptr;
    page->dwSize = sizeof(PROPSHEETPAGEW);
    page->dwFlags = PSP_HASHELP;
    page->hInstance = (HINSTANCE)NVUiModule();
    page->pszTemplate = MAKEINTRESOURCEW(ui->bLocalLang ? tmpl : tmpl + 1000);
    page->pfnDlgProc = proc;
    page->lParam = (LPARAM)ui;
    return page;
}
