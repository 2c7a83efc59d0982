// Halftone settings of one request: the printer's device halftone
// information and the system halftone dialog.
#include <cstring>
#include "uidata.h"

namespace {

typedef LONG (*HTUIColorAdjustmentProc)(LPWSTR, HANDLE, LPWSTR, COLORADJUSTMENT*, BOOL, BOOL);

}  // namespace

// Without def, the default is the built-in info with a pattern size picked for 300 by 300. A
// stored value that cannot be read is replaced by the default and flagged, so the next save writes
// it.
void vGetDeviceHTData(UiData* ui, HANDLE hPrinter, const NVDevHTInfo* def) {
    NVHalftoneState& ht = ui->ht;
    if (def) {
        ht.defInfo = *def;
    } else {
        ht.defInfo = NVDefDevHTInfo;
        ht.defInfo.HTPatternSize = PickDefaultHTPatSize(300, 300, FALSE);
    }
    if (NVReadDevHTInfo(hPrinter, &ht.curInfo) != NV_STORED_READ) {
        ht.curInfo = ht.defInfo;
        ht.dwChangeFlags |= NVHT_DEVINFO_CHANGED;
    }
    ht.dwResX = ht.dwResY = 300;
}

// Writes only when flagged or forced; the flag is cleared only after a successful write, so a
// failed write stays pending.
BOOL bSaveDeviceHTData(UiData* ui, HANDLE hPrinter, BOOL bForce) {
    NVHalftoneState& ht = ui->ht;
    if (!(ht.dwChangeFlags & NVHT_DEVINFO_CHANGED) && !bForce)
        return TRUE;
    if (SetPrinterDataW(hPrinter, (LPWSTR)u"NVCurDevHTInfo", REG_BINARY, (LPBYTE)&ht.curInfo, sizeof ht.curInfo) !=
        ERROR_SUCCESS)
        return FALSE;
    ht.dwChangeFlags &= ~NVHT_DEVINFO_CHANGED;
    return TRUE;
}

// A missing halftone library leaves the settings as they are (result 0).
LONG vDoColorAdjUI(UiData* ui, LPWSTR title, COLORADJUSTMENT* ca, BOOL colorFlag, BOOL updatePermission) {
    HMODULE dll = LoadLibraryA("htUI.dll");
    // A null handle, or any value below 33, is treated as not loaded.
    if ((UINT_PTR)dll < 33)
        return 0;
    LONG rc = 0;
    if (auto fn = NVBindProc<HTUIColorAdjustmentProc>(dll, "HTUI_ColorAdjustment"))
        rc = fn(title, nullptr, nullptr, ca, colorFlag ? FALSE : TRUE, updatePermission);
    FreeLibrary(dll);
    // Only a result of 1 or more marks the colour adjustment as changed.
    if (rc >= 1)
        ui->ht.dwChangeFlags |= NVHT_COLORADJ_CHANGED;
    return rc;
}
