// The two property sheets of the library: the printer sheet
// (PrinterProperties) and the document sheet of the document-properties
// entry points; and the remaining exports the spooler and GDI call by name.
#include <cstring>
#include "nt40/nt40.h"
#include "services.h"

namespace {

// The pages of a sheet made and run modally; the sheet's result, -1 when a
// page could not be made.
INT_PTR RunSheet(UiData* ui, HWND parent, LPCWSTR caption, const int* pages, int n, HANDLE* keep) {
    HPROPSHEETPAGE handles[4] = {};
    int made = 0;
    for (int i = 0; i < n; ++i) {
        PROPSHEETPAGEW* block = PrepareDataForCommonUi(ui, pages[i]);
        if (!block)
            continue;   // a page this library does not carry (yet) is left out
        HPROPSHEETPAGE h = CreatePropertySheetPageW(block);
        if (!h) {
            for (int k = 0; k < made; ++k)
                DestroyPropertySheetPage(handles[k]);
            return -1;
        }
        handles[made] = h;
        keep[made] = (HANDLE)h;
        ++made;
    }
    if (!made)
        return -1;
    PROPSHEETHEADERW hdr = {};
    hdr.dwSize = sizeof hdr;
    hdr.dwFlags = PSH_PROPTITLE | PSH_NOAPPLYNOW | PSH_HASHELP;
    hdr.hwndParent = parent;
    hdr.hInstance = (HINSTANCE)NVUiModule();
    hdr.pszCaption = caption;
    hdr.nPages = UINT(made);
    hdr.nStartPage = 0;
    hdr.phpage = handles;
    return PropertySheetW(&hdr);
}

}  // namespace

int NVDocumentSheet(HWND hWnd, UiData* ui, LPCWSTR deviceName) {
    ui->dwDocSheetState = 127;
    WCHAR caption[32] = {};
    for (int i = 0; deviceName && i < 31 && deviceName[i]; ++i)
        caption[i] = deviceName[i];
    static const int kPages[] = {4, 5, 8, 9};
    const INT_PTR rc = RunSheet(ui, hWnd, caption, kPages, 4, ui->hDocPages);
    return rc < 0 ? -1 : int(rc);
}

extern "C" BOOL PrinterProperties(HWND hWnd, HANDLE hPrinter) {
    // NT 4.0: the sheet belongs to the common property-sheet host.
    if (NVIsNT40Build())
        return PrinterProperties40(hWnd, hPrinter);
    UiData* ui = FillUiData(hPrinter, nullptr, NV_UI_KIND_PRINTER);
    if (!ui)
        return 0;
    ui->dwPrtSheetState = 7;
    ui->bPermission = NVCheckPermission(hPrinter);
    WCHAR name[260] = {};
    NVGetPrinterName(hPrinter, name, 2);
    name[31] = 0;
    static const int kPages[] = {1, 2, 3};
    const INT_PTR rc = RunSheet(ui, hWnd, name, kPages, 3, ui->hPrtPages);
    BOOL result = rc >= 1 ? TRUE : FALSE;
    if (result && ui->dwPrtSheetState == 7) {
        // Every write of the sheet must succeed for the sheet to answer OK.
        if (!NVSetPrinterData(hPrinter, ui->pDevProp))
            result = FALSE;
        if (!bSaveDeviceHTData(ui, hPrinter, FALSE))
            result = FALSE;
    }
    if (ui->dwUiFlags & NVUI_SHEET_WRITE_FAILED)
        result = FALSE;
    FreeUiData(ui);
    return result;
}

extern "C" BOOL DevQueryPrint(HANDLE, DEVMODEW*, DWORD* pResID) {
    // Every job is accepted; no reason string.
    if (pResID)
        *pResID = 0;
    return TRUE;
}

extern "C" BOOL DllInitialize(HINSTANCE hModule, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        NVUiSetModule((HMODULE)hModule);
    return TRUE;
}
