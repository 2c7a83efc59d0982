// The two Optional settings pages: the options installed in the printer,
// the Installed options dialog, the printer's status sheet; the document
// page also opens the Extended settings dialog, the printer page the
// printer panel settings.
#include <cstring>
#include <string>
#include "dialogs.h"
#include "dlgcommon.h"
#include "services.h"

namespace {

// Laid out as control-ID, help-ID pairs and closed by a zero pair. This is the form the Windows
// context-help calls use. NVPageMessage gets this table for the document page, and kPrtHelp serves
// the printer page the same way.
const DWORD kDocHelp[] = {10401, 1402, 10402, 1403, 10403, 1404, 10405, 1406, 10406, 1407, 10408, 1409,
                          10000, 1001, 10001, 1002, 10002, 1003, 0, 0};
const DWORD kPrtHelp[] = {11101, 2102, 11102, 2103, 11103, 2104, 11105, 2106, 11107, 2108, 11108, 2109, 0, 0};

// Loads string id through NVUiString into a buffer of size UTF-16 units, then trims it to the
// count returned. A count of zero or less gives an empty string rather than size NUL characters.
std::u16string Str(const UiData* ui, UINT id, int size) {
    std::u16string s(size_t(size), u'\0');
    const int n = NVUiString(ui, id, (LPWSTR)s.data(), size);
    s.resize(n > 0 ? size_t(n) : 0);
    return s;
}

// LB_ADDSTRING appends unless the list box sorts, so the order of the calls in DisplayOptions sets
// the order shown.
void Add(HWND hDlg, int list, const std::u16string& line) {
    SendDlgItemMessageW(hDlg, list, LB_ADDSTRING, 0, (LPARAM)line.c_str());
}

// One body for both pages' option lists.
void DisplayOptions(HWND hDlg, UiData* ui, int list) {
    // Rebuilds the given list box from scratch. Each section is a heading line followed by
    // tab-indented value lines, with a fallback line when a section has nothing to show. The
    // printer page calls it again after the options dialog so the list follows the edited device
    // properties.
    const NVModelInfo* m = ui->pModel;
    const NVDeviceProperty* p = ui->pDevProp;
    SendDlgItemMessageW(hDlg, list, LB_RESETCONTENT, 0, 0);
    // A single tab stop of 10 dialog units. LB_SETTABSTOPS takes the count in wParam and a pointer
    // to int stops in lParam, so stop is a named int that outlives the call.
    const int stop = 10;
    SendDlgItemMessageW(hDlg, list, LB_SETTABSTOPS, 1, (LPARAM)&stop);
    // 1. memory
    Add(hDlg, list, Str(ui, 1017, 100));
    // The suffix is loaded with at most 80 units, so the tab, the number and the suffix fit within
    // this 120-unit wsprintfW buffer.
    WCHAR line[120] = {};
    // With this model flag the memory figure is divided by 1024 and paired with suffix string 1031
    // instead of 1018. For example, Memory 8192 shows as 8.
    if (m->wModelFlags2 & 0x2000)
        wsprintfW(line, u"\t%d%s", int(p->Memory / 1024), Str(ui, 1031, 80).c_str());
    else
        wsprintfW(line, u"\t%d%s", int(p->Memory), Str(ui, 1018, 80).c_str());
    Add(hDlg, list, line);
    // 2. font cards: cards the model does not list are left out
    Add(hDlg, list, Str(ui, 1019, 100));
    // Only the first five font card slots are read, whatever FontCardCount holds.
    const WORD cards = p->FontCardCount > 5 ? 5 : p->FontCardCount;
    if (!cards) {
        Add(hDlg, list, u"\t" + Str(ui, 1002, 80));
    } else {
        const NVFontCardEntry* list0 = NVModelTable<NVFontCardEntry>(m, m->fontCards);
        for (WORD i = 0; i < cards; ++i)
            for (WORD k = 0; k < m->fontCards.count; ++k)
                if (list0[k].wCardID == p->FontCards[i]) {
                    Add(hDlg, list, u"\t" + Str(ui, list0[k].wStringID, 80));
                    break;
                }
    }
    // 3. paper sources
    Add(hDlg, list, Str(ui, 1023, 100));
    {
        int shown = 0;
        if (m->sourceUnits.count) {
            // With sourceUnits, the count is the WORD at the start of Reserved40 and the tray IDs
            // follow at Reserved40 + 2, named through the extended lookup. Otherwise
            // OptSourceCount and OptSources are used. Either way at most five are listed.
            const WORD n = *(const WORD*)p->Reserved40;
            const WORD* ids = (const WORD*)(p->Reserved40 + 2);
            for (WORD i = 0; i < n && i < 5; ++i, ++shown)
                Add(hDlg, list, u"\t" + Str(ui, TrayIdToNamestringIdExt(m, ids[i]), 80));
        } else {
            for (WORD i = 0; i < p->OptSourceCount && i < 5; ++i, ++shown)
                Add(hDlg, list, u"\t" + Str(ui, TrayIdToNamestringId(m, p->OptSources[i]), 80));
        }
        // shown stays 0 when the count is zero, and then string 1003 is the section's single line.
        if (!shown)
            Add(hDlg, list, u"\t" + Str(ui, 1003, 80));
    }
    // 4. output trays
    if (m->optOutUnits.count) {
        Add(hDlg, list, Str(ui, 1025, 100));
        int shown = 0;
        if (m->multibinUnits.count) {
            for (WORD i = 0; i < p->OutputTrayCount && i < 10; ++i, ++shown)
                Add(hDlg, list, u"\t" + Str(ui, NVGetOutputTrayStringIDExt(m, p->OutputTrays[i]), 80));
        } else {
            for (WORD i = 0; i < p->OutputOptionCount && i < 10; ++i, ++shown)
                Add(hDlg, list, u"\t" + Str(ui, NVGetOutputTrayStringID(m, p->OutputOptions[i]), 80));
        }
        if (!shown)
            Add(hDlg, list, u"\t" + Str(ui, 1015, 80));
    }
    // 5. duplex unit
    if (m->wModelFlags4 & 0x0001) {
        Add(hDlg, list, Str(ui, 1035, 100));
        Add(hDlg, list, u"\t" + Str(ui, (p->OptionBits & NVPROP_DUPLEX_UNIT) ? 1036 : 1037, 80));
    }
    // 6. hard disk
    if (m->wModelFlags3 & 0x0008) {
        Add(hDlg, list, Str(ui, 1032, 100));
        Add(hDlg, list, u"\t" + Str(ui, (p->Flags & NVPROP_FLAG_HARDDISK) ? 1033 : 1034, 80));
    }
}

// Hides and also disables the control, so it neither shows nor takes input.
void Hide(HWND hDlg, int id) {
    ShowWindow(GetDlgItem(hDlg, id), SW_HIDE);
    EnableWindow(GetDlgItem(hDlg, id), FALSE);
}

// Shows the 11101/11102 radio pair only when bit 0 of bOptInfoFlags is set and the model's detect
// level is 2 or 3. Otherwise it hides both radios, and 11103 is left enabled.
void InitPropOptEquipInfo(HWND hDlg, UiData* ui) {
    const WORD level = ui->pModel->wOptDetectLevel;
    if ((ui->bOptInfoFlags & 0x01) && (level == 2 || level == 3)) {
        // 11101 is enabled only when bit 1 of bOptInfoFlags is set. The checked radio and the
        // enabling of 11103 follow bit 1 of pDevProp->Flags, the same bit the page's 11101/11102
        // handlers clear and set.
        EnableWindow(GetDlgItem(hDlg, 11101), (ui->bOptInfoFlags & 0x02) ? TRUE : FALSE);
        const bool manual = (ui->pDevProp->Flags & 0x0002) != 0;
        CheckDlgButton(hDlg, manual ? 11102 : 11101, BST_CHECKED);
        CheckDlgButton(hDlg, manual ? 11101 : 11102, BST_UNCHECKED);
        EnableWindow(GetDlgItem(hDlg, 11103), manual ? TRUE : FALSE);
    } else {
        Hide(hDlg, 11101);
        Hide(hDlg, 11102);
        EnableWindow(GetDlgItem(hDlg, 11103), TRUE);
    }
}

}  // namespace

// Sends a five-line panel job to the named printer, with kStart before, between and after the two
// command lines. It returns 0 without sending when the name lookup fails, otherwise whatever
// NVSendPanelJob returns. Neither page looks at the result.
int OnPrintStatusSheetPushed(HWND, UiData* ui) {
    WCHAR name[260] = {};
    if (!NVGetPrinterName(ui->hPrinter, name, 2))
        return 0;
    static const char kStart[] = "\x1B\x01@KWL \n";
    return NVSendPanelJob(name, {kStart, "@KWL PRINT STATUSSHEET\n", kStart, "@KWL EJ \n", kStart});
}

// Dialog procedure of the document page. NVPageUi supplies the UiData for every message. When it
// yields null, the message is left to default handling by returning FALSE.
INT_PTR fnEnvironmentPage(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    UiData* ui = NVPageUi(hDlg, msg, lParam);
    if (!ui)
        return FALSE;
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(hDlg, GWLP_USERDATA, (LONG_PTR)ui);
        // The radio matching bit 1 of Flags is checked before both radios are hidden. Their state
        // is set even though this page never shows them.
        CheckDlgButton(hDlg, (ui->pDevProp->Flags & 0x0002) ? 10402 : 10401, BST_CHECKED);
        DisplayOptions(hDlg, ui, 10405);
        Hide(hDlg, 10401);
        Hide(hDlg, 10402);
        MakeCommonImageList(ui);
        // Adds one empty item to each of lists 10000 and 10001. The page answers WM_MEASUREITEM
        // and WM_DRAWITEM through the summary helpers.
        SendDlgItemMessageW(hDlg, 10000, LB_ADDSTRING, 0, (LPARAM)u"");
        SendDlgItemMessageW(hDlg, 10001, LB_ADDSTRING, 0, (LPARAM)u"");
        NVRefreshSummary(hDlg, TRUE, TRUE);
        // Bit 3 of both the sheet state and the change flags is cleared on open. PSN_APPLY sets
        // the sheet-state bit again, so that bit is set only if this page was applied after it was
        // opened.
        ui->dwDocSheetState &= ~0x0008u;
        ui->wDocChangeFlags &= ~0x0008;
        vHelpInit();
        NVToolTipCreate(hDlg, 7);
        return TRUE;
    case WM_COMMAND:
        // Only button clicks are handled; other notifications from any control go back unhandled.
        if (HIWORD(wParam) != BN_CLICKED)
            return FALSE;
        switch (LOWORD(wParam)) {
        case 10403:
            // The display mode is set on ui just before ui is passed to the options dialog. The
            // document page uses 3, while the printer page uses 1 or 2 depending on permission.
            ui->wMultibinDisp = 3;
            NVDialogBoxParam(NVUiModule(), NV_DLG_OPTION, hDlg, fnOptionDialog, (LPARAM)ui);
            return TRUE;
        case 10406:
            OnPrintStatusSheetPushed(hDlg, ui);
            return TRUE;
        case 10408:
            // The summary is redrawn after the extended dialog closes whether it ended with OK or
            // Cancel, since the result is not checked.
            NVDialogBoxParam(NVUiModule(), NV_DLG_EXTOPTION, hDlg, fnExtOptionDialog, (LPARAM)ui);
            NVRefreshSummary(hDlg, TRUE, TRUE);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_NOTIFY: {
        const NMHDR* hdr = (const NMHDR*)lParam;
        switch (hdr->code) {
        case PSN_APPLY:
            vHelpDone(hDlg);
            ui->dwDocSheetState |= 0x0008;
            return NVPageResult(hDlg, PSNRET_NOERROR);
        default:
            // Other notifications go to the shared handler with 1400 for this page; the printer
            // page passes 2100.
            return NVPageNotify(hDlg, ui, lParam, 1400);
        }
    }
    case WM_MEASUREITEM:
        return NVSummaryMeasure(hDlg, (MEASUREITEMSTRUCT*)lParam);
    case WM_DRAWITEM:
        return NVSummaryDraw(hDlg, ui, (const DRAWITEMSTRUCT*)lParam);
    default:
        // Everything else, help requests included, goes to NVPageMessage with this page's help
        // table.
        return NVPageMessage(ui, msg, wParam, lParam, kDocHelp);
    }
}

INT_PTR fnEquipmentPage(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    UiData* ui = NVPageUi(hDlg, msg, lParam);
    if (!ui)
        return FALSE;
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(hDlg, GWLP_USERDATA, (LONG_PTR)ui);
        // On models with panel command level 0 the button 11107 is destroyed, not hidden, so its
        // WM_COMMAND case cannot be reached.
        if (ui->pModel->wPanelCmdLevel == 0)
            DestroyWindow(GetDlgItem(hDlg, 11107));
        DisplayOptions(hDlg, ui, 11105);
        InitPropOptEquipInfo(hDlg, ui);
        // Change bit 2 and sheet bit 1 are cleared on open, and PSN_APPLY sets sheet bit 1 again.
        ui->wPrtChangeFlags &= ~0x0004;
        ui->dwPrtSheetState &= ~0x0002u;
        vHelpInit();
        NVToolTipCreate(hDlg, 1);
        return TRUE;
    case WM_COMMAND:
        if (HIWORD(wParam) != BN_CLICKED)
            return FALSE;
        switch (LOWORD(wParam)) {
        // 11101 clears and 11102 sets bit 1 of pDevProp->Flags directly, enabling 11103 only in
        // the set case. This matches what InitPropOptEquipInfo shows on open.
        case 11101:
            ui->pDevProp->Flags &= ~0x0002;
            EnableWindow(GetDlgItem(hDlg, 11103), FALSE);
            return TRUE;
        case 11102:
            ui->pDevProp->Flags |= 0x0002;
            EnableWindow(GetDlgItem(hDlg, 11103), TRUE);
            return TRUE;
        case 11103:
            // Permission 1 opens the options dialog in mode 1, any other permission in mode 2.
            // After the dialog closes, the list is rebuilt from pDevProp so any edit shows.
            ui->wMultibinDisp = ui->bPermission == 1 ? 1 : 2;
            NVDialogBoxParam(NVUiModule(), NV_DLG_OPTION, hDlg, fnOptionDialog, (LPARAM)ui);
            DisplayOptions(hDlg, ui, 11105);
            return TRUE;
        case 11107:
            NVPrinterSettingDialog(hDlg, ui);
            return TRUE;
        case 11108:
            OnPrintStatusSheetPushed(hDlg, ui);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_NOTIFY: {
        const NMHDR* hdr = (const NMHDR*)lParam;
        switch (hdr->code) {
        case PSN_SETACTIVE:
            // Each activation clears change bit 2 again, as WM_INITDIALOG did.
            ui->wPrtChangeFlags &= ~0x0004;
            return NVPageResult(hDlg, 0);
        case PSN_APPLY:
            vHelpDone(hDlg);
            ui->dwPrtSheetState |= 0x0002;
            return NVPageResult(hDlg, PSNRET_NOERROR);
        default:
            return NVPageNotify(hDlg, ui, lParam, 2100);
        }
    }
    default:
        return NVPageMessage(ui, msg, wParam, lParam, kPrtHelp);
    }
}
