// The Font substitution page of the printer sheet: a printer font for each
// TrueType font of the system, kept in printer data (NVNumberTTSTable,
// NVTTSTable) and written only when it differs from the table the record
// was built with.
#include <cstring>
#include <string>
#include "common/helpers.h"
#include "dlgcommon.h"
#include "services.h"

namespace {

// kList holds one "face<TAB>printer font" line per TrueType face, and each line's item data is the
// combo index of its printer font. kCombo lists the printer fonts. kFace shows the selected line's
// face. kDefault reloads the default table.
constexpr int kList = 11201, kFace = 11203, kCombo = 11205, kDefault = 10004;
// Control id and help id in pairs, ended by a 0, 0 pair, handed to NVPageMessage for every message
// the switch does not handle.
const DWORD kHelpIds[] = {11200, 2201, 11201, 2202, 11202, 2203, 11203, 2204, 11204, 2205, 11205, 2206,
                          10004, 1005, 10003, 1004, 0, 0};

// The face names of one device-font directory into the combo; false when
// the directory is missing or a name cannot be converted.
bool AddDirectory(HWND hDlg, const UiData* ui, int combo, WORD id, bool languageFilter) {
    // The directory block is bounded by GlobalSize and freed with GlobalFree at the end, including
    // on the early break.
    BYTE* dir = (BYTE*)NVGetResource(NVUiModule(), id, NV_RT_FONTDIR);
    if (!dir)
        return false;
    const size_t size = GlobalSize(dir);
    bool ok = true;
    WORD count = 0;
    if (size >= 2)
        std::memcpy(&count, dir, 2);
    // Layout: a leading entry-count word, then entries that each begin with their own length word.
    // The fixed body starts 4 bytes in and needs 48 bytes. For example, an entry at off 2 with len
    // 60 has its body at 6 and is read only when 60 <= size.
    size_t off = 2;
    for (WORD i = 0; i < count; ++i) {
        if (off + 4 > size)
            break;
        WORD len = 0;
        std::memcpy(&len, dir + off, 2);
        const size_t body = off + 4;
        // A length under 4 would not move the walk forward, so it ends the walk like an entry
        // running past the block.
        if (len < 4 || off + len > size || body + 48 > size)
            break;
        WORD local = 0;
        DWORD nameOff = 0;
        std::memcpy(&local, dir + body + NV_FONTDIR_CHARSET, 2);
        std::memcpy(&nameOff, dir + body + 44, 4);
        // The offset advances before the filters below, so a skipped entry still moves the walk to
        // the next one.
        off += len;
        // Entries marked local-only are offered only when the record is in the local language;
        // font-card directories pass false and skip this filter.
        if (languageFilter && local == NV_FONTDIR_LOCAL_ONLY && !ui->bLocalLang)
            continue;
        // The name offset is relative to the body and must fall inside the block. The memchr then
        // requires a NUL before the block's end, so the conversion never reads past it.
        if (nameOff >= size - body)
            continue;
        const char* name = (const char*)dir + body + nameOff;
        if (!std::memchr(name, 0, size - body - nameOff))
            continue;
        LPWSTR wide = NVMultibyteToUnicode(name);
        if (!wide) {
            ok = false;
            break;
        }
        // CB_FINDSTRING matches any entry that begins with the name, so a face already listed by
        // an earlier directory is not added twice.
        if (SendDlgItemMessageW(hDlg, combo, CB_FINDSTRING, (WPARAM)-1, (LPARAM)wide) == CB_ERR)
            SendDlgItemMessageW(hDlg, combo, CB_ADDSTRING, 0, (LPARAM)wide);
        GlobalFree(wide);
    }
    GlobalFree(dir);
    return ok;
}

// Passed to FaceProc through the LPARAM of EnumFontsW; it carries the dialog's controls, the table
// being shown and per-enumeration state.
struct EnumState {
    HWND hDlg;
    int list, combo;
    WORD count;
    const NVSubstEntry* table;
    std::u16string last;   // the face reported just before, for this enumeration only
    std::u16string none;
};

// Returning 1 keeps the enumeration going, including after skipped faces. Vertical faces (leading
// '@') and faces other than TrueType get no line.
int FaceProc(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM lParam) {
    auto* s = (EnumState*)lParam;
    std::u16string face;
    for (int i = 0; i < LF_FACESIZE && lf->lfFaceName[i]; ++i)
        face.push_back(lf->lfFaceName[i]);
    if (!(type & TRUETYPE_FONTTYPE) || face.empty() || face[0] == u'@' || face == s->last)
        return 1;
    s->last = face;
    std::u16string printer = s->none;
    LPARAM data = 0;
    // Only the first table entry with this face counts. When its device font is missing from the
    // combo, or is index 0 (the "none" entry), the line shows the none string with data 0.
    for (WORD i = 0; s->table && i < s->count; ++i) {
        if (face != std::u16string(s->table[i].TrueTypeFace))
            continue;
        const LRESULT k = SendDlgItemMessageW(s->hDlg, s->combo, CB_FINDSTRINGEXACT, (WPARAM)-1,
                                              (LPARAM)s->table[i].DeviceFont);
        if (k > 0) {
            WCHAR text[80] = {};
            SendDlgItemMessageW(s->hDlg, s->combo, CB_GETLBTEXT, k, (LPARAM)text);
            printer = text;
            data = k;
        }
        break;
    }
    const std::u16string line = face + u"\t" + printer;
    const LRESULT row = SendDlgItemMessageW(s->hDlg, s->list, LB_ADDSTRING, 0, (LPARAM)line.c_str());
    if (row >= 0)
        SendDlgItemMessageW(s->hDlg, s->list, LB_SETITEMDATA, row, data);
    return 1;
}

// Modes: 1 rewrite the line with the combo's font, 2 show the face, 4 select the font.
void NVShowCurrentSubstSetting(HWND hDlg, int line, int modes) {
    const LRESULT n = SendDlgItemMessageW(hDlg, kList, LB_GETCOUNT, 0, 0);
    if (line < 0 || line >= n)
        return;
    const LPARAM data = SendDlgItemMessageW(hDlg, kList, LB_GETITEMDATA, line, 0);
    if (modes & 4)
        SendDlgItemMessageW(hDlg, kCombo, CB_SETCURSEL, data, 0);
    if (!(modes & 3))
        return;
    WCHAR text[160] = {};
    SendDlgItemMessageW(hDlg, kList, LB_GETTEXT, line, (LPARAM)text);
    int tab = 0;
    // The face is the text before the tab, capped at 64 characters as in NVNewWriteTTF2PrF.
    while (tab < 64 && text[tab] && text[tab] != u'\t')
        ++tab;
    const std::u16string face(text, text + tab);
    if (modes & 1) {
        WCHAR font[80] = {};
        SendDlgItemMessageW(hDlg, kCombo, CB_GETLBTEXT, data, (LPARAM)font);
        const std::u16string next = face + u"\t" + font;
        // Deleting and inserting loses the item data and selection, so both are set again on the
        // new line.
        SendDlgItemMessageW(hDlg, kList, LB_DELETESTRING, line, 0);
        SendDlgItemMessageW(hDlg, kList, LB_INSERTSTRING, line, (LPARAM)next.c_str());
        SendDlgItemMessageW(hDlg, kList, LB_SETITEMDATA, line, data);
        SendDlgItemMessageW(hDlg, kList, LB_SETCURSEL, line, 0);
    }
    if (modes & 2)
        SetDlgItemTextW(hDlg, kFace, (LPCWSTR)face.c_str());
}

void SubsPageSecurity(HWND hDlg, const UiData* ui) {
    if (!ui->bPermission) {
        EnableWindow(GetDlgItem(hDlg, kCombo), FALSE);
        EnableWindow(GetDlgItem(hDlg, kDefault), FALSE);
    }
}

void OnTTTableDefaultBtn(HWND hDlg, UiData* ui) {
    if (ThrowMessage(hDlg, ui->bLocalLang, 9000, 9002, MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    // Default table id 1026 when wDefSubstID is 1 or 1026, otherwise 1027. The rebuilt list is
    // only shown; printer data changes at PSN_APPLY.
    const WORD id = ui->pModel->wDefSubstID == 1 || ui->pModel->wDefSubstID == 1026 ? 1026 : 1027;
    DWORD count = 0;
    NVSubstEntry* table = NVGetDefaultSubstTable(NVUiModule(), ui->hPrinter, id, &count);
    MakePrinterFontCombo(hDlg, ui, kCombo);
    MakeSubstitutionList(hDlg, ui, table ? WORD(count) : 0, table, kList, kCombo);
    NVShowCurrentSubstSetting(hDlg, 0, 2 | 4);
    if (table)
        GlobalFree(table);
}

// Runs only when bit 0x0002 of wPrtChangeFlags is set, and it clears the bit. The combo is rebuilt
// from the current font cards.
void OnSubsSetActive(HWND hDlg, UiData* ui) {
    if (!(ui->wPrtChangeFlags & 0x0002))
        return;
    const LRESULT line = SendDlgItemMessageW(hDlg, kList, LB_GETCURSEL, 0, 0);
    MakePrinterFontCombo(hDlg, ui, kCombo);
    WORD count = 0;
    NVSubstEntry* table = nullptr;
    // The page's lines come back only when they differ from the record's table; otherwise the list
    // is left as is.
    if (NVNewWriteTTF2PrF(hDlg, ui, &count, &table) && table) {
        MakeSubstitutionList(hDlg, ui, count, table, kList, kCombo);
        NVShowCurrentSubstSetting(hDlg, int(line), 1 | 2 | 4);
        HeapFree(ui->hHeap, 0, table);
    }
    ui->wPrtChangeFlags &= ~0x0002;
}

}  // namespace

// Index 0 is always the none string 1001, which the data-0 lines of FaceProc rely on. The model's
// directory comes first, then at most 5 font-card directories; the first directory that fails ends
// the fill with FALSE.
BOOL MakePrinterFontCombo(HWND hDlg, UiData* ui, int id) {
    SendDlgItemMessageW(hDlg, id, CB_RESETCONTENT, 0, 0);
    WCHAR none[64] = {};
    NVUiString(ui, 1001, none, 64);
    SendDlgItemMessageW(hDlg, id, CB_ADDSTRING, 0, (LPARAM)none);
    if (!AddDirectory(hDlg, ui, id, ui->pModel->wModelID, true))
        return FALSE;
    const NVDeviceProperty* p = ui->pDevProp;
    for (WORD i = 0; p && i < p->FontCardCount && i < 5; ++i)
        if (!AddDirectory(hDlg, ui, id, p->FontCards[i], false))
            return FALSE;
    return TRUE;
}

BOOL MakeSubstitutionList(HWND hDlg, UiData* ui, WORD count, NVSubstEntry* table, int listId, int comboId) {
    HWND list = GetDlgItem(hDlg, listId);
    // Redraw is off while the list is refilled and is turned back on before the first line is
    // selected.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    const int stop = 100;
    SendMessageW(list, LB_SETTABSTOPS, 1, (LPARAM)&stop);
    EnumState s = {hDlg, listId, comboId, count, table, {}, {}};
    WCHAR none[64] = {};
    NVUiString(ui, 1001, none, 64);
    s.none = none;
    HDC dc = GetDC(hDlg);
    EnumFontsW(dc, nullptr, FaceProc, (LPARAM)&s);
    ReleaseDC(hDlg, dc);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    return TRUE;
}

BOOL NVNewWriteTTF2PrF(HWND hDlg, UiData* ui, WORD* outCount, NVSubstEntry** outTable) {
    const LRESULT lines = SendDlgItemMessageW(hDlg, kList, LB_GETCOUNT, 0, 0);
    const DWORD n = lines > 0 ? DWORD(lines) : 0;
    // At least one entry is allocated, so an empty list still gets a block.
    auto* table = (NVSubstEntry*)HeapAlloc(ui->hHeap, HEAP_ZERO_MEMORY, std::max<DWORD>(n, 1) * sizeof(NVSubstEntry));
    if (!table)
        return FALSE;
    WORD count = 0;
    for (DWORD i = 0; i < n; ++i) {
        if (!SendDlgItemMessageW(hDlg, kList, LB_GETITEMDATA, i, 0))
            continue;
        WCHAR text[160] = {};
        SendDlgItemMessageW(hDlg, kList, LB_GETTEXT, i, (LPARAM)text);
        int tab = 0;
        while (tab < 64 && text[tab] && text[tab] != u'\t')
            ++tab;
        NVSubstEntry& e = table[count++];
        for (int k = 0; k < tab && k < 31; ++k)
            e.TrueTypeFace[k] = text[k];
        const WCHAR* font = text[tab] == u'\t' ? text + tab + 1 : text + tab;
        for (int k = 0; k < 31 && font[k]; ++k)
            e.DeviceFont[k] = font[k];
    }
    // The comparison is entry by entry in list order, against wSubstCount and pSubstTable. When
    // nothing changed, the block is freed and the out parameters are left untouched.
    bool changed = count != ui->wSubstCount;
    for (WORD i = 0; !changed && i < count; ++i)
        changed = NVWStrcmp(table[i].TrueTypeFace, ui->pSubstTable[i].TrueTypeFace) != 0 ||
                  NVWStrcmp(table[i].DeviceFont, ui->pSubstTable[i].DeviceFont) != 0;
    if (!changed) {
        HeapFree(ui->hHeap, 0, table);
        return TRUE;
    }
    // With both out pointers given, the caller owns the block on ui->hHeap and frees it with
    // HeapFree.
    if (outCount && outTable) {
        *outCount = count;
        *outTable = table;
        return TRUE;
    }
    DWORD value = count;
    // The count is written before the table. If that first write fails, the && skips the table
    // write and the call answers FALSE.
    BOOL ok = SetPrinterDataW(ui->hPrinter, (LPWSTR)u"NVNumberTTSTable", REG_DWORD, (LPBYTE)&value, 4) ==
                      ERROR_SUCCESS &&
              SetPrinterDataW(ui->hPrinter, (LPWSTR)u"NVTTSTable", REG_BINARY, (LPBYTE)table,
                              DWORD(count) * sizeof(NVSubstEntry)) == ERROR_SUCCESS;
    HeapFree(ui->hHeap, 0, table);
    return ok;
}

INT_PTR fnSubstitutePage(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    UiData* ui = NVPageUi(hDlg, msg, lParam);
    if (!ui)
        return FALSE;
    switch (msg) {
    case WM_INITDIALOG:
        // The record is kept in the window's user data for later messages.
        SetWindowLongPtrW(hDlg, GWLP_USERDATA, (LONG_PTR)ui);
        MakePrinterFontCombo(hDlg, ui, kCombo);
        MakeSubstitutionList(hDlg, ui, ui->wSubstCount, ui->pSubstTable, kList, kCombo);
        NVShowCurrentSubstSetting(hDlg, 0, 2 | 4);
        SubsPageSecurity(hDlg, ui);
        // State bit 0x0004 stays clear until PSN_APPLY sets it at the end of the apply.
        ui->dwPrtSheetState &= ~0x0004u;
        ui->wPrtChangeFlags &= ~0x0002;
        vHelpInit();
        NVToolTipCreate(hDlg, 2);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kList:
            if (HIWORD(wParam) == LBN_SELCHANGE)
                NVShowCurrentSubstSetting(hDlg, int(SendDlgItemMessageW(hDlg, kList, LB_GETCURSEL, 0, 0)), 2 | 4);
            return TRUE;
        case kCombo:
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                const LRESULT line = SendDlgItemMessageW(hDlg, kList, LB_GETCURSEL, 0, 0);
                const LRESULT sel = SendDlgItemMessageW(hDlg, kCombo, CB_GETCURSEL, 0, 0);
                if (line >= 0 && sel >= 0) {
                    // The line's item data becomes the chosen combo index. Mode 1 then rewrites
                    // the line's text to match that index.
                    SendDlgItemMessageW(hDlg, kList, LB_SETITEMDATA, line, sel);
                    NVShowCurrentSubstSetting(hDlg, int(line), 1 | 2);
                }
            }
            return TRUE;
        case kDefault:
            OnTTTableDefaultBtn(hDlg, ui);
            return TRUE;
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
            OnSubsSetActive(hDlg, ui);
            return NVPageResult(hDlg, 0);
        case PSN_APPLY:
            vHelpDone(hDlg);
            // A failed table write is the sheet's failure: PrinterProperties answers 0.
            if (!NVNewWriteTTF2PrF(hDlg, ui, nullptr, nullptr))
                ui->dwUiFlags |= NVUI_SHEET_WRITE_FAILED;
            ui->dwPrtSheetState |= 0x0004;
            return NVPageResult(hDlg, PSNRET_NOERROR);
        default:
            return NVPageNotify(hDlg, ui, lParam, 2200);
        }
    }
    default:
        return NVPageMessage(ui, msg, wParam, lParam, kHelpIds);
    }
}
