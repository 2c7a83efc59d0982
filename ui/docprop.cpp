// The document-properties entry points the spooler and applications call.
#include <cstring>
#include "nt40/nt40.h"
#include "pages/services.h"
#include "uidata.h"

namespace {

// The working devmode handed back, with dmPrintQuality in dots per inch
// rather than the private quality code.
void CopyOut(const UiData* ui, DEVMODEW* out) {
    // Copies the public and the private part, dmSize plus dmDriverExtra bytes (188 + 1128 = 1316
    // in the tests), so out must hold that many bytes.
    std::memcpy(out, ui->pDevmode, DWORD(ui->pDevmode->dmSize) + ui->pDevmode->dmDriverExtra);
    out->dmPrintQuality = SHORT(NVGetResDPI(ui->pModel, ui->pDevmode->dmPrintQuality));
}

}  // namespace

int NVDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pdmOutput, const DEVMODEW* pdmInput,
                         DWORD fMode) {
    // NT 4.0: the sheet belongs to the common property-sheet host.
    if (NVIsNT40Build())
        return NVDocumentProperties40(hWnd, hPrinter, pDeviceName, pdmOutput, pdmInput, fMode);
    // With no prompt, fMode 0 or a missing output buffer asks only for the size. Otherwise the
    // settings are built from the input, copied out for DM_UPDATE or DM_COPY, and 1 is returned.
    if (!(fMode & DM_PROMPT)) {
        if (fMode == 0 || !pdmOutput)
            return int(NVUiDevmodeSize());
        UiData* ui = FillUiData(hPrinter, pdmInput, NV_UI_KIND_DOCUMENT);
        // -1 when the printer's data cannot be built, e.g. for an unknown model.
        if (!ui)
            return -1;
        if (fMode & (DM_UPDATE | DM_COPY))
            CopyOut(ui, pdmOutput);
        FreeUiData(ui);
        return 1;
    }
    UiData* ui = FillUiData(hPrinter, pdmInput, NV_UI_KIND_DOCUMENT);
    if (!ui)
        return -1;
    const int rc = NVDocumentSheet(hWnd, ui, pDeviceName);
    // The buffer is written only when the sheet returned a positive result and its state equals
    // 127; otherwise it is left untouched.
    if (rc > 0 && ui->dwDocSheetState == 127 && (fMode & (DM_UPDATE | DM_COPY)) && pdmOutput)
        CopyOut(ui, pdmOutput);
    FreeUiData(ui);
    return rc;
}

extern "C" LONG DrvDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pdmOutput,
                                      DEVMODEW* pdmInput, DWORD fMode) {
    // Checked here as well, so a size query is answered before either platform path runs.
    if (fMode == 0 || !pdmOutput)
        return LONG(NVUiDevmodeSize());
    const int rc = NVDocumentProperties(hWnd, hPrinter, pDeviceName, pdmOutput, pdmInput, fMode);
    // A positive result becomes IDOK and zero becomes IDCANCEL; negative codes such as -1 pass
    // through.
    return rc > 0 ? IDOK : rc == 0 ? IDCANCEL : rc;
}

extern "C" LONG DrvAdvancedDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pdmOutput,
                                              DEVMODEW* pdmInput) {
    if (!pdmOutput)
        return LONG(NVUiDevmodeSize());
    // Always prompts and copies; a positive result reports 1, anything else 0.
    return NVDocumentProperties(hWnd, hPrinter, pDeviceName, pdmOutput, pdmInput, DM_PROMPT | DM_COPY | 0x10) > 0
               ? 1
               : 0;
}
