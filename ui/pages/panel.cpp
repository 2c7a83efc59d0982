// The printer panel utility: the settings the printer keeps on its control
// panel and its counter resets, sent as KWL maintenance jobs.
#include <cstdio>
#include <cstring>
#include <string>
#include "common/formbase.h"
#include "dialogs.h"
#include "dlgcommon.h"

namespace {

// The same slot number is given to the tool tip when the dialog opens and to NVDlgFinish when it
// closes, so both calls must keep using this one constant.
const WORD kSlot = 18;

// Pieces of the maintenance jobs, written by NVSendPanelJob in the order each caller lists them.
// Level-2 jobs send KWL_Term then KWL_Tavlin before their command. Level-1 counter resets send
// KWL_Term alone before the command, and level-1 Execute sends the bare settings line.
const char KWL_Term[] = "\x1B\x01@KWL \n";
const char KWL_Tavlin[] = "@KWL SE LA=TAVLIN\n";
// NVMakePanelSettingsLine puts KWL_Head before the fields and KWL_Tail after them, so every
// settings line ends in the execute command.
const char KWL_Head[] = "@KWL DE";
const char KWL_Tail[] = "\n@KWL PR EXEC\n";
const char KWL_SET_TLC[] = "@KWL PR CLEARTONERCOUNTER\n";
const char KWL_SET_OLC[] = "@KWL PR CLEAROPCCOUNTER\n";
// The spooler document name of every panel job; the job record shows it.
const WCHAR gszDocName[] = u"Norva Panel";

// The tray-paper rows of each level: paper code and display string.
struct PaperRow {
    // code is what the combo row stores and what the settings keep in wTrayPaper; stringId is the
    // text loaded for the row.
    WORD code;
    WORD stringId;
};
// kPaper1 has 15 rows for level 1 and kPaper2 has 16 for level 2; the order here is the row order
// of the tray combo.
const PaperRow kPaper1[] = {{9, 7},   {11, 8},  {13, 10}, {513, 24}, {1, 1},   {6, 4},   {5, 3},  {515, 26},
                            {14, 11}, {7, 5},   {516, 27}, {37, 17}, {20, 12}, {27, 13}, {28, 14}};
const PaperRow kPaper2[] = {{9, 7},   {13, 10}, {11, 8},  {1, 1},   {5, 3},   {6, 4},   {7, 5},    {14, 11},
                            {20, 12}, {27, 13}, {28, 14}, {31, 15}, {34, 16}, {37, 17}, {515, 26}, {516, 27}};
// Counts only kPaper2, so NVMakeTraySizeCombo works out the level-1 count from kPaper1 itself.
const WORD wPaperCnt = sizeof kPaper2 / sizeof kPaper2[0];

// ---- the settings line ---------------------------------------------------------------

bool InList(int value, int count) { return value >= 0 && value < count; }

// Returns the text at value when 0 <= value < count, otherwise the text at fallback. For example,
// bidi 8 with fallback 1 gives " BI=NI". The fallback must itself be a valid index.
const char* Pick(int value, std::initializer_list<const char*> texts, int fallback) {
    const int n = int(texts.size());
    return texts.begin()[InList(value, n) ? value : fallback];
}

// Accepts exactly the seconds the time-out combo offers. Level 1 takes 20 to 600 in steps of 10;
// other levels take 0, 5, and 10 to 300 in steps of 10. So 0 is valid at level 2 but not at level
// 1, and 7 is valid at neither.
bool ValidTimeOut(int level, int t) {
    if (level == 1)
        return t >= 20 && t <= 600 && t % 10 == 0;
    return t == 0 || t == 5 || (t >= 10 && t <= 300 && t % 10 == 0);
}

// ---- the combos ----------------------------------------------------------------------

void LoadText(const UiData* ui, UINT id, WCHAR* out, int size) {
    // Cleared first so a failed string lookup leaves an empty row text rather than stale
    // characters.
    out[0] = 0;
    NVDlgString(ui, id, out, size);
}

void ResetCombo(HWND hDlg, int id) { SendDlgItemMessageW(hDlg, id, CB_RESETCONTENT, 0, 0); }

// Selects the first row whose item data equals value. If none matches, row 0 is selected, so an
// unknown stored code shows the first row while the setting itself is kept until the user picks.
void SelectByData(HWND hDlg, int id, LPARAM value) {
    const int n = (int)SendDlgItemMessageW(hDlg, id, CB_GETCOUNT, 0, 0);
    int row = 0;
    for (int r = 0; r < n; ++r)
        if (NVDlgRowData(hDlg, id, r) == value) {
            row = r;
            break;
        }
    SendDlgItemMessageW(hDlg, id, CB_SETCURSEL, row, 0);
}

// Loads count consecutive strings starting at first. Each row's item data is its index r, so for
// these settings the stored value is the row number.
void FillStrings(HWND hDlg, const UiData* ui, int id, UINT first, int count, int value) {
    ResetCombo(hDlg, id);
    WCHAR text[160];
    for (int r = 0; r < count; ++r) {
        LoadText(ui, first + r, text, 160);
        NVDlgAddRow(hDlg, id, text, r);
    }
    SelectByData(hDlg, id, value);
}

// Level 1 gets the five standby strings from 1100, any other level the two from 1105; the row
// index is the wStandby value that Pick maps into the ST field.
void NVMakeStandbyCombo(HWND hDlg, const UiData* ui, int level, int value) {
    FillStrings(hDlg, ui, 16001, level == 1 ? 1100 : 1105, level == 1 ? 5 : 2, value);
}

// Unlike FillStrings, the item data is the paper code, not the row index, so SelectByData matches
// wTrayPaper against codes.
void NVMakeTraySizeCombo(HWND hDlg, const UiData* ui, int level, int value) {
    ResetCombo(hDlg, 16003);
    const PaperRow* rows = level == 1 ? kPaper1 : kPaper2;
    const int n = level == 1 ? int(sizeof kPaper1 / sizeof kPaper1[0]) : wPaperCnt;
    WCHAR text[160];
    for (int r = 0; r < n; ++r) {
        LoadText(ui, rows[r].stringId, text, 160);
        NVDlgAddRow(hDlg, 16003, text, rows[r].code);
    }
    SelectByData(hDlg, 16003, value);
}

// Each row's data is the time-out in seconds. Level 1 has 59 rows of 20 + 10r, so row 58 is 600.
// Other levels have 32 rows: row 0 is 0, row 1 is 5, then 10r - 10, so row 7 is 60 and row 31 is
// 300.
void NVMakeTimeOutCombo(HWND hDlg, const UiData* ui, int level, int value) {
    ResetCombo(hDlg, 16005);
    WCHAR unit[20];
    LoadText(ui, 1107, unit, 20);
    const int n = level == 1 ? 59 : 32;
    for (int r = 0; r < n; ++r) {
        const int t = level == 1 ? 20 + 10 * r : r == 0 ? 0 : r == 1 ? 5 : 10 * r - 10;
        WCHAR text[160];
        wsprintfW(text, u"%d %s", t, unit);
        NVDlgAddRow(hDlg, 16005, text, t);
    }
    SelectByData(hDlg, 16005, value);
}

// Per-dialog state, created at WM_INITDIALOG and kept on the window. pset is a working copy of the
// device panel settings that only IDOK writes back.
struct PanelState {
    UiData* ui;
    int level;
    NVPanelSettings pset;
};

// The device property's panel block, copied whole into PanelState::pset at init and back from it
// on OK.
NVPanelSettings* DevicePanel(UiData* ui) { return (NVPanelSettings*)ui->pDevProp->PanelSettings; }

// Both levels share one template, so the other level's controls are destroyed. Level 1 loses the
// level-2 lists and boxes. Level 2 loses the page-protect check box, since it has a list at 16022,
// and loses the dot-correction box unless the model has bit 0x0400 set in wModelFlags3.
void SetStatePrtDlgCtrl(HWND hDlg, const UiData* ui, int level) {
    if (level == 1) {
        for (int id : {16018, 16019, 16021, 16022, 16020, 16023})
            NVDlgDestroy(hDlg, id);
    } else {
        NVDlgDestroy(hDlg, 16014);
        if (!(ui->pModel->wModelFlags3 & 0x0400))
            NVDlgDestroy(hDlg, 16023);
    }
}

// Refills every combo from the working copy; used at init and again after Default. The error-code
// and page-protect lists exist only at level 2.
void FillControls(HWND hDlg, const PanelState* st) {
    const NVPanelSettings& p = st->pset;
    const UiData* ui = st->ui;
    NVMakeStandbyCombo(hDlg, ui, st->level, p.wStandby);
    NVMakeTraySizeCombo(hDlg, ui, st->level, p.wTrayPaper);
    NVMakeTimeOutCombo(hDlg, ui, st->level, p.wTimeOut);
    FillStrings(hDlg, ui, 16007, 1108, 2, p.wSpeed);
    FillStrings(hDlg, ui, 16009, 1110, 3, p.wBidi);
    FillStrings(hDlg, ui, 16011, 1113, 3, p.wBuffer);
    if (st->level == 2) {
        FillStrings(hDlg, ui, 16019, 1116, 2, p.wErrorCode);
        FillStrings(hDlg, ui, 16022, 1118, 2, int(p.dwPageProtect));
    }
}

// Only check boxes are set here. Default clears its boxes itself instead of calling this, so dot
// correction keeps its mark after Default.
void SetChecks(HWND hDlg, const PanelState* st) {
    const NVPanelSettings& p = st->pset;
    CheckDlgButton(hDlg, 16012, p.dwTonerError ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hDlg, 16013, p.dwAutoContinue ? BST_CHECKED : BST_UNCHECKED);
    if (st->level == 1) {
        CheckDlgButton(hDlg, 16014, p.dwPageProtect ? BST_CHECKED : BST_UNCHECKED);
    } else {
        CheckDlgButton(hDlg, 16020, p.dwAvoidError ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(hDlg, 16023, p.dwDotCorrection ? BST_CHECKED : BST_UNCHECKED);
    }
}

// Holds 28 id pairs plus a zero terminator: 24 pairs map controls 16000..16023 to 3901..3924, and
// the last 4 pairs are added below.
DWORD PrtSettingDlgHelpIDs[2 * 28 + 1];
const DWORD* HelpIds() {
    // The table is built once, on the first call, by a function-local static initializer.
    static const bool made = [] {
        int n = 0;
        for (DWORD k = 0; k <= 23; ++k) {
            PrtSettingDlgHelpIDs[n++] = 16000 + k;
            PrtSettingDlgHelpIDs[n++] = 3901 + k;
        }
        // Read as pairs: control 1 to 1007, 2 to 1008, 10005 to 1006, 10004 to 1005.
        for (DWORD pair : {1u, 1007u, 2u, 1008u, 10005u, 1006u, 10004u, 1005u})
            PrtSettingDlgHelpIDs[n++] = pair;
        PrtSettingDlgHelpIDs[n] = 0;
        return true;
    }();
    (void)made;
    return PrtSettingDlgHelpIDs;
}

// Shared procedure of both setting dialogs; level selects which controls, lists and command form
// are used.
INT_PTR PanelDialog(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam, int level) {
    INT_PTR result = 0;
    if (msg == WM_INITDIALOG) {
        auto* ui = (UiData*)lParam;
        // The working copy is filled from the device property; edits change only st->pset until
        // IDOK.
        auto* st = new PanelState{ui, level, {}};
        std::memcpy(&st->pset, DevicePanel(ui), sizeof st->pset);
        NVDlgKeepState(hDlg, st);
        NVDlgKeepUi(hDlg, ui);
        SetStatePrtDlgCtrl(hDlg, ui, level);
        FillControls(hDlg, st);
        SetChecks(hDlg, st);
        NVDlgSetCenter(hDlg);
        vHelpInit();
        NVToolTipCreate(hDlg, kSlot);
        return TRUE;
    }
    // Messages that arrive before WM_INITDIALOG, or after IDOK or IDCANCEL dropped the state, find
    // no state and return FALSE.
    auto* st = NVDlgState<PanelState>(hDlg);
    if (!st)
        return FALSE;
    NVPanelSettings& p = st->pset;
    if (msg == WM_COMMAND) {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        // A selection change stores the new row's item data. Depending on the combo, that is the
        // row index, the paper code or the seconds, as set by the fill functions above.
        if (code == CBN_SELCHANGE && id >= 16001 && id <= 16022) {
            const int row = NVDlgCurRow(hDlg, id);
            // No current row (-1) leaves the working copy unchanged.
            if (row < 0)
                return TRUE;
            const WORD v = WORD(NVDlgRowData(hDlg, id, row));
            switch (id) {
            case 16001: p.wStandby = v; break;
            case 16003: p.wTrayPaper = v; break;
            case 16005: p.wTimeOut = v; break;
            case 16007: p.wSpeed = v; break;
            case 16009: p.wBidi = v; break;
            case 16011: p.wBuffer = v; break;
            case 16019: p.wErrorCode = v; break;
            case 16022: p.dwPageProtect = v; break;
            }
            return TRUE;
        }
        // Read for every other command; only the check-box ids below use it.
        const DWORD checked = IsDlgButtonChecked(hDlg, id) == BST_CHECKED ? 1 : 0;
        switch (id) {
        case 16012: p.dwTonerError = checked; return TRUE;
        case 16013: p.dwAutoContinue = checked; return TRUE;
        case 16014: p.dwPageProtect = checked; return TRUE;
        case 16020: p.dwAvoidError = checked; return TRUE;
        case 16023: p.dwDotCorrection = checked; return TRUE;
        // Default resets the working copy, not the device property: level-1 standby row 3 or
        // level-2 row 0, paper code 9, 60 s, bidi row 1. dwDotCorrection and box 16023 are left as
        // they are. Nothing is sent until Execute or saved until OK.
        case 10004: {
            p.wStandby = level == 1 ? 3 : 0;
            p.wTrayPaper = 9;
            p.wTimeOut = 60;
            p.wSpeed = 0;
            p.wBidi = 1;
            p.wBuffer = 0;
            p.dwTonerError = p.dwAutoContinue = p.dwPageProtect = 0;
            if (level == 2)
                p.wErrorCode = 0, p.dwAvoidError = 0;
            FillControls(hDlg, st);
            for (int box : {16012, 16013, 16014, 16020})
                CheckDlgButton(hDlg, box, BST_UNCHECKED);
            return TRUE;
        }
        // Both resets ask first, and only IDOK from the confirmation dialog sends the job. The job
        // uses the model's panel command level rather than the dialog's level.
        case 16015:
        case 16016: {
            const bool toner = id == 16015;
            if ((toner ? NVOutputTonerClear(hDlg, st->ui) : NVOutputOPCLifeClear(hDlg, st->ui)) != IDOK)
                return TRUE;
            std::u16string name;
            NVPanelPrinterName(st->ui, name);
            const WORD cmdLevel = st->ui->pModel->wPanelCmdLevel;
            if (toner)
                NVWriteCmdTonerLevelClear(name.c_str(), cmdLevel);
            else
                NVWriteCmdOPCLevelClear(name.c_str(), cmdLevel);
            return TRUE;
        }
        // Execute sends the working copy at once, so the printer can receive settings that a later
        // Cancel keeps out of the device property.
        case 16017: {
            std::u16string name;
            NVPanelPrinterName(st->ui, name);
            if (level == 1)
                NVWriteCmdPrintSet(name.c_str(), &p);
            else
                NVWriteCmdPrintSet(name.c_str(), st->ui->pModel, &p);
            return TRUE;
        }
        // OK copies the working copy into the device property, then shares the Cancel path that
        // frees the state and ends the dialog with id.
        case IDOK:
            std::memcpy(DevicePanel(st->ui), &p, sizeof p);
            [[fallthrough]];
        case IDCANCEL:
            NVDlgDropState<PanelState>(hDlg);
            NVDlgFinish(hDlg, kSlot, id);
            return TRUE;
        // Help opens context 3900 for this dialog's printer handle.
        case 10005:
            vShowHelp(hDlg, HELP_CONTEXT, 3900, st->ui->hPrinter);
            return TRUE;
        }
        return FALSE;
    }
    // Other messages go to NVDlgCommonMessage with the help-id table; when it handles one, its
    // result is returned.
    if (NVDlgCommonMessage(hDlg, msg, wParam, lParam, HelpIds(), &result))
        return result;
    return FALSE;
}

// Shared by both reset confirmations: it centers the dialog on init and lets NVDlgShowOnly handle
// every other message.
INT_PTR Confirmation(HWND hDlg, UINT msg, WPARAM wParam) {
    switch (msg) {
    case WM_INITDIALOG:
        NVDlgSetCenter(hDlg);
        return TRUE;
    default:
        return NVDlgShowOnly(hDlg, msg, wParam);
    }
}

}  // namespace

// One panel job: every piece must reach the spooler and the job must end,
// or the answer is 0 (the caller tells the user).
int NVSendPanelJob(LPCWSTR printerName, std::initializer_list<std::string_view> pieces) {
    HANDLE h = nullptr;
    if (!printerName || !OpenPrinterW((LPWSTR)printerName, &h, nullptr))
        return 0;
    // Every panel job carries gszDocName as its document name.
    DOC_INFO_1W doc = {(LPWSTR)gszDocName, nullptr, nullptr};
    if (!StartDocPrinterW(h, 1, (LPBYTE)&doc)) {
        ClosePrinter(h);
        return 0;
    }
    // Pieces are written in order. A failed write, or one that writes fewer bytes than the piece
    // holds, stops the loop and makes the answer 0.
    bool ok = true;
    for (std::string_view piece : pieces) {
        DWORD written = 0;
        if (!WritePrinter(h, (LPVOID)piece.data(), DWORD(piece.size()), &written) || written != piece.size()) {
            ok = false;
            break;
        }
    }
    // The document is ended even after a failed write so the started job is closed; a failing
    // EndDocPrinter also makes the answer 0.
    if (!EndDocPrinter(h))
        ok = false;
    ClosePrinter(h);
    return ok ? 1 : 0;
}

// Asks the spooler for level-2 info of the sheet's own printer handle. The first call only learns
// the size, and the second fills a buffer of that size. The full spooler name is returned, which
// can be longer than the copy kept in the panel settings. Returns FALSE, with out empty, when a
// call fails or the name is missing.
BOOL NVPanelPrinterName(const UiData* ui, std::u16string& out) {
    out.clear();
    DWORD needed = 0;
    GetPrinterW(ui->hPrinter, 2, nullptr, 0, &needed);
    if (needed) {
        // The std::string serves only as a byte buffer of the needed size.
        std::string buf(needed, '\0');
        if (GetPrinterW(ui->hPrinter, 2, (LPBYTE)buf.data(), needed, &needed)) {
            auto* info = (PRINTER_INFO_2W*)buf.data();
            if (info->pPrinterName)
                out = (const char16_t*)info->pPrinterName;
        }
    }
    return !out.empty();
}

// Builds the DE line into out, with fields in a fixed order. out is zeroed first and at most 255
// bytes are copied, so it stays NUL-terminated. When the paper table resource cannot be loaded, it
// returns FALSE with out all zeros.
BOOL NVMakePanelSettingsLine(HMODULE module, const NVPanelSettings* block, int level, char out[256]) {
    std::memset(out, 0, 256);
    auto* table = (NVPaperTableHeader*)NVGetResource(module, NV_PAPERTABLE_ID, NV_RT_PAPERTABLE);
    if (!table)
        return FALSE;
    char paper[16] = {};
    WORD length = 0;
    // A paper code the table does not know, or an empty command, is sent as "e"; for example,
    // wTrayPaper 999 gives MS=e.
    if (!NVGetPaperSelectCommand(block->wTrayPaper, table, paper, &length, 1) || !paper[0])
        std::strcpy(paper, "e");
    // The table is freed once paper holds the lookup's result.
    GlobalFree(table);
    // A value outside its list (a damaged property) is sent as the field's
    // default rather than as nothing.
    std::string line = KWL_Head;
    if (level == 1)
        line += Pick(block->wStandby, {" ST=DI", " ST=300", " ST=900", " ST=1800", " ST=3600"}, 0);
    else
        line += Pick(block->wStandby, {" ST=EN", " ST=DI"}, 0);
    line += " MS=";
    line += paper;
    // A time-out that is invalid for the level becomes 60, for example 0 at level 1 or 7 at level
    // 2.
    line += " CM=" + std::to_string(ValidTimeOut(level, block->wTimeOut) ? block->wTimeOut : 60);
    line += Pick(block->wSpeed, {" AK=SH", " AK=NM"}, 0);
    // Bidi falls back to row 1 (BI=NI); every other field falls back to row 0.
    line += Pick(block->wBidi, {" BI=OFF", " BI=NI", " BI=ECP"}, 1);
    line += Pick(block->wBuffer, {" PF=SD", " PF=MAX", " PF=MIN"}, 0);
    line += Pick(int(block->dwTonerError), {" TE=OFF", " TE=ON"}, 0);
    line += Pick(int(block->dwAutoContinue), {" AC=OFF", " AC=ON"}, 0);
    // Page protect is OFF/ON at level 1 and AUTO/ON at level 2; only level 2 adds the EC, AE and
    // DC fields.
    if (level == 1) {
        line += Pick(int(block->dwPageProtect), {" SG=OFF", " SG=ON"}, 0);
    } else {
        line += Pick(int(block->dwPageProtect), {" SG=AUTO", " SG=ON"}, 0);
        line += Pick(block->wErrorCode, {" EC=OFF", " EC=ON"}, 0);
        line += Pick(int(block->dwAvoidError), {" AE=OFF", " AE=ON"}, 0);
        line += Pick(int(block->dwDotCorrection), {" DC=OFF", " DC=ON"}, 0);
    }
    line += KWL_Tail;
    std::memcpy(out, line.data(), line.size() < 255 ? line.size() : 255);
    return TRUE;
}

// Level 2 puts KWL_Tavlin between the entry piece and the reset command; other levels send only
// the entry piece and the command.
int NVWriteCmdTonerLevelClear(LPCWSTR printerName, WORD level) {
    if (level == 2)
        return NVSendPanelJob(printerName, {KWL_Term, KWL_Tavlin, KWL_SET_TLC});
    return NVSendPanelJob(printerName, {KWL_Term, KWL_SET_TLC});
}

int NVWriteCmdOPCLevelClear(LPCWSTR printerName, WORD level) {
    if (level == 2)
        return NVSendPanelJob(printerName, {KWL_Term, KWL_Tavlin, KWL_SET_OLC});
    return NVSendPanelJob(printerName, {KWL_Term, KWL_SET_OLC});
}

// Level-1 settings: the line is the whole job, with no entry piece. Returns 0 if the line cannot
// be built.
int NVWriteCmdPrintSet(LPCWSTR printerName, const NVPanelSettings* block) {
    char line[256];
    if (!NVMakePanelSettingsLine(NVUiModule(), block, 1, line))
        return 0;
    return NVSendPanelJob(printerName, {line});
}

// Level-2 settings: the line follows the entry piece and KWL_Tavlin, and 0 is returned if the line
// cannot be built.
int NVWriteCmdPrintSet(LPCWSTR printerName, const NVModelInfo*, const NVPanelSettings* block) {
    char line[256];
    if (!NVMakePanelSettingsLine(NVUiModule(), block, 2, line))
        return 0;
    return NVSendPanelJob(printerName, {KWL_Term, KWL_Tavlin, line});
}

INT_PTR fnPrtSetting1Dialog(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    return PanelDialog(hDlg, msg, wParam, lParam, 1);
}
INT_PTR fnPrtSetting2Dialog(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    return PanelDialog(hDlg, msg, wParam, lParam, 2);
}
INT_PTR fnClearTonerDialog(HWND hDlg, UINT msg, WPARAM wParam, LPARAM) { return Confirmation(hDlg, msg, wParam); }
INT_PTR fnClearOPCLifeDialog(HWND hDlg, UINT msg, WPARAM wParam, LPARAM) { return Confirmation(hDlg, msg, wParam); }

// Chooses the procedure by the model's panel command level; any other level shows nothing and
// answers IDCANCEL.
INT_PTR NVPrinterSettingDialog(HWND parent, UiData* ui) {
    switch (ui->pModel->wPanelCmdLevel) {
    case 1: return NVDialogBoxParam(NVUiModule(), NV_DLG_PRTSETTING, parent, fnPrtSetting1Dialog, (LPARAM)ui);
    case 2: return NVDialogBoxParam(NVUiModule(), NV_DLG_PRTSETTING, parent, fnPrtSetting2Dialog, (LPARAM)ui);
    default: return IDCANCEL;
    }
}

// Returns the confirmation dialog's end code; PanelDialog sends the reset only on IDOK.
int NVOutputTonerClear(HWND parent, UiData* ui) {
    return (int)NVDialogBoxParam(NVUiModule(), NV_DLG_CLEARTONER, parent, fnClearTonerDialog, (LPARAM)ui);
}

int NVOutputOPCLifeClear(HWND parent, UiData* ui) {
    return (int)NVDialogBoxParam(NVUiModule(), NV_DLG_CLEAROPC, parent, fnClearOPCLifeDialog, (LPARAM)ui);
}
