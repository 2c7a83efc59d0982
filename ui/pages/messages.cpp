// Messages built from string ids, the version dialog, the printer's spooler
// strings and the control-colour answer of the NT 3.51 pages.
#include <cstring>
#include <string>
#include "dlgcommon.h"
#include "services.h"

int NVUiString(const UiData* ui, UINT id, LPWSTR buffer, int size) {
    // The last argument is FALSE only when ui is non-null and its bLocalLang is non-zero, so a
    // null ui gets the same choice as a record whose bLocalLang is zero.
    return NVLoadString(NVUiModule(), id, buffer, size, ui && ui->bLocalLang ? FALSE : TRUE);
}

int ThrowMessage(HWND hWnd, DWORD bLocalLang, UINT captionId, UINT textId, UINT style) {
    // Caption 160 and text 256 characters, each with its NUL.
    WCHAR caption[160] = {}, text[256] = {};
    // Both strings are loaded with the same language choice, which is the flag named english here.
    const BOOL english = bLocalLang ? FALSE : TRUE;
    // If either string fails to load (a result of 0 or less), no box is shown and -1 is returned,
    // which keeps a load failure apart from MessageBoxW's own results.
    if (NVLoadString(NVUiModule(), captionId, caption, 160, english) <= 0 ||
        NVLoadString(NVUiModule(), textId, text, 256, english) <= 0)
        return -1;
    return MessageBoxW(hWnd, text, caption, style);
}

INT_PTR NVCtlColor(UINT msg, WPARAM wParam) {
    // The NT 4.0 pages leave the colours to the system.
    if (&NVGen() != &kNVGenNT351)
        return 0;
    HDC hdc = (HDC)wParam;
    // Buttons get an opaque background in the system button-face colour. Every other control draws
    // its text transparently over the brush returned below.
    if (msg == WM_CTLCOLORBTN) {
        SetBkMode(hdc, OPAQUE);
        SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
    } else {
        SetBkMode(hdc, TRANSPARENT);
    }
    // A stock brush, which the caller never has to delete.
    return (INT_PTR)GetStockObject(LTGRAY_BRUSH);
}

BOOL NVGetPrinterName(HANDLE hPrinter, LPWSTR buffer, int code) {
    // Codes 1 to 5 pick the port, printer, driver, server or share name.
    if (!buffer || code < 1 || code > 5)
        return FALSE;
    PRINTER_INFO_2W* info = NVGetPrinterInfo2(hPrinter);
    if (!info)
        return FALSE;
    LPCWSTR s = nullptr;
    switch (code) {
    case 1: s = info->pPortName; break;
    case 2: s = info->pPrinterName; break;
    case 3: s = info->pDriverName; break;
    case 4: s = info->pServerName; break;
    case 5: s = info->pShareName; break;
    }
    int n = 0;
    // At most 259 characters are copied and then terminated, so buffer needs room for 260 WCHARs.
    // A null field gives an empty string.
    for (; s && s[n] && n < 259; ++n)
        buffer[n] = s[n];
    buffer[n] = 0;
    // The block from NVGetPrinterInfo2 is released only after the copy is made.
    GlobalFree(info);
    return TRUE;
}

BOOL OnAboutBtnPushed(HWND hDlg, UiData* ui) {
    // Template 1214 is used when bLocalLang is set and 2214 otherwise. ui reaches WM_INITDIALOG as
    // lParam.
    DialogBoxParamW(NVUiModule(), MAKEINTRESOURCEW(ui && ui->bLocalLang ? 1214 : 2214), hDlg, FnAboutDialog,
                    (LPARAM)ui);
    return TRUE;
}

INT_PTR FnAboutDialog(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        // The product line's name is loaded by its raw id, in one language only.
        WCHAR text[256] = {};
        LoadStringW(NVUiModule(), 100, text, 256);
        SetDlgItemTextW(hDlg, 16401, text);
        WCHAR format[64] = {}, version[96] = {};
        const bool nt351 = &NVGen() == &kNVGenNT351;
        // lParam is the UiData passed through DialogBoxParamW. If the format string does not load,
        // item 16402 is left unchanged.
        if (NVUiString((const UiData*)lParam, 8001, format, 64) > 0) {
            // On NT 3.51 the format is filled with "6.61" and then "bm" is appended. Otherwise it
            // gets "3.61" and "dm".
            wsprintfW(version, format, nt351 ? u"6.61" : u"3.61");
            std::u16string v(version);
            v += nt351 ? u"bm" : u"dm";
            SetDlgItemTextW(hDlg, 16402, (LPCWSTR)v.c_str());
        }
        NVDlgSetCenter(hDlg);
        return TRUE;
    }
    default:
        // All other messages go to NVDlgShowOnly.
        return NVDlgShowOnly(hDlg, msg, wParam);
    }
}
