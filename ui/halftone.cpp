// Halftone settings of one request: the printer's device halftone
// information and the system halftone dialog.
#include <cstring>
#include "uidata.h"

namespace {

// The graphics library's built-in default, kept the same here.
const NVDevHTInfo kDefDevHTInfo = {
    2, 5, 0,
    {{6380, 3350, 0}, {2345, 6075, 0}, {1410, 932, 0}, {2000, 2450, 0}, {5210, 2100, 0}, {4750, 5100, 0},
     {3127, 3290, 0}, 12500, 12500, 12500, 585, 120, 0, 0, 0, 10000}};

typedef LONG (*HTUIColorAdjustmentProc)(LPWSTR, HANDLE, LPWSTR, COLORADJUSTMENT*, BOOL, BOOL);

}  // namespace

void vGetDeviceHTData(UiData* ui, HANDLE hPrinter, const NVDevHTInfo* def) {
    NVHalftoneState& ht = ui->ht;
    if (def) {
        ht.defInfo = *def;
    } else {
        ht.defInfo = kDefDevHTInfo;
        ht.defInfo.HTPatternSize = PickDefaultHTPatSize(300, 300, FALSE);
    }
    DWORD type = 0, needed = 0;
    if (GetPrinterDataW(hPrinter, (LPWSTR)u"NVCurDevHTInfo", &type, (LPBYTE)&ht.curInfo, sizeof ht.curInfo,
                        &needed) != ERROR_SUCCESS ||
        needed != sizeof ht.curInfo) {
        ht.curInfo = ht.defInfo;
        ht.dwChangeFlags |= NVHT_DEVINFO_CHANGED;
    }
    ht.dwResX = ht.dwResY = 300;
}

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
    if ((UINT_PTR)dll < 33)
        return 0;
    LONG rc = 0;
    if (auto fn = NVBindProc<HTUIColorAdjustmentProc>(dll, "HTUI_ColorAdjustment"))
        rc = fn(title, nullptr, nullptr, ca, colorFlag ? FALSE : TRUE, updatePermission);
    FreeLibrary(dll);
    if (rc >= 1)
        ui->ht.dwChangeFlags |= NVHT_COLORADJ_CHANGED;
    return rc;
}
