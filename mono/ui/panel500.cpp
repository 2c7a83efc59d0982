// The printer panel of the Windows 2000 interface: the front-panel settings
// kept in the device property and sent to the printer as a raw job of
// job-language lines, and the jobs that clear the toner and photoconductor
// counters. Every job goes to the context's printer by its full name.
#include <array>
#include <string>
#include <string_view>
#include "dlg500.h"

// The counter-clearing lines are given to NVPanelCounterJob by the dialog below.
const char kNVPanelTonerLine[] = "@KWL PR CLEARTONERCOUNTER\n";
const char kNVPanelOpcLine[] = "@KWL PR CLEAROPCCOUNTER\n";

namespace {

// Dialog slot shared by NVDlgStart500 and NVDlgEnd500.
const WORD kSlot = 18;
// Every job begins with this prefix.
const char kPrefix[] = "\x1B\x01@KWL \n";
const char kLanguage[] = "@KWL SE LA=TAVLIN\n";
const WCHAR kDocName[] = u"" NV500_PANEL_NAME;
const BYTE kPanelCommands = NV500_F80_PANEL;

// The tray papers the panel offers: paper id and name string.
const WORD kTrayPapers[][2] = {{9, 7},   {13, 10}, {11, 8},  {1, 1},   {5, 3},   {6, 4},   {7, 5},    {14, 11},
                               {20, 12}, {27, 13}, {28, 14}, {31, 15}, {34, 16}, {37, 17}, {515, 26}, {516, 27}};
// Values used by the reset button and as fallbacks in NVPanelSettingsText.
const NVPanelValues500 kDefaults = {0, 9, 60, 0, 1, 0, 0, 0};

// Controls 16000-16023 have topics 3901-3924 in order.
const DWORD* PanelHelp()
{
    // The table is built once on first use. It holds 24 control and topic pairs, then four fixed
    // pairs, then a closing 0, 0, for 58 entries in all.
    static const std::array<DWORD, 2 * 24 + 10> table = [] {
        std::array<DWORD, 2 * 24 + 10> t = {};
        size_t k = 0;
        for (DWORD id = 16000; id <= 16023; ++id) {
            t[k++] = id;
            t[k++] = 3901 + (id - 16000);
        }
        for (DWORD v : {1u, 1007u, 2u, 1008u, 10005u, 1006u, 10004u, 1005u, 0u, 0u})
            t[k++] = v;
        return t;
    }();
    return table.data();
}

bool TrayPaperKnown(WORD paper)
{
    for (const auto& row : kTrayPapers)
        if (row[0] == paper)
            return true;
    return false;
}

// These are exactly the values in the time-out list. Row r from 2 to 31 gives (r-1)*10, so 10 up
// to 300.
bool TimeOutKnown(WORD t) { return t == 0 || t == 5 || (t >= 10 && t <= 300 && t % 10 == 0); }

bool FullPrinterName(NVUiContext500* c, WCHAR out[MAX_PATH])
{
    out[0] = 0;
    // Fails both when the lookup fails and when it returns an empty name.
    return NVGetPrinterStringLong(c->printer, out, NV500_INFO_PRINTER) && out[0];
}

// One raw job: 1 when it opened, every piece reached the printer whole and
// the job ended.
int SendJob(NVUiContext500* c, std::initializer_list<std::string_view> pieces)
{
    WCHAR name[MAX_PATH];
    HANDLE h = nullptr;
    if (!FullPrinterName(c, name) || !OpenPrinterW(name, &h, nullptr))
        return 0;
    DOC_INFO_1W doc = {(LPWSTR)kDocName, nullptr, nullptr};
    if (!StartDocPrinterW(h, 1, (LPBYTE)&doc)) {
        ClosePrinter(h);
        return 0;
    }
    bool ok = true;
    for (std::string_view piece : pieces) {
        // Empty pieces are skipped, so an omitted language line writes nothing.
        if (piece.empty())
            continue;
        DWORD written = 0;
        if (!WritePrinter(h, (LPVOID)piece.data(), DWORD(piece.size()), &written) || written != piece.size()) {
            ok = false;
            break;
        }
    }
    // EndDocPrinter runs once a document has started, even after a failed write, and its own
    // failure also makes the result 0.
    ok = EndDocPrinter(h) && ok;
    ClosePrinter(h);
    return ok ? 1 : 0;
}

struct PanelState {
    // The dialog's working copy of the panel values. It reaches the device property only on IDOK.
    NVPanelValues500 v;
};

void FillStrings(HWND d, NVUiContext500* c, int id, UINT first, int count, int value)
{
    SendDlgItemMessageW(d, id, CB_RESETCONTENT, 0, 0);
    // Uses count consecutive string ids starting at first, with the row index as item data. If
    // value matches no row, the first row is selected.
    for (int r = 0; r < count; ++r) {
        WCHAR text[161];
        NVUiString500(c, first + r, text, 161);
        NVComboAdd500(d, id, text, r);
    }
    if (NVComboSelectData500(d, id, value) < 0)
        SendDlgItemMessageW(d, id, CB_SETCURSEL, 0, 0);
}

void FillControls(HWND d, NVUiContext500* c, const NVPanelValues500& v)
{
    FillStrings(d, c, 16001, 1105, 2, v.standby);
    SendDlgItemMessageW(d, 16003, CB_RESETCONTENT, 0, 0);
    for (const auto& row : kTrayPapers) {
        WCHAR text[161];
        NVUiString500(c, row[1], text, 161);
        NVComboAdd500(d, 16003, text, row[0]);
    }
    if (NVComboSelectData500(d, 16003, v.trayPaper) < 0)
        SendDlgItemMessageW(d, 16003, CB_SETCURSEL, 0, 0);
    SendDlgItemMessageW(d, 16005, CB_RESETCONTENT, 0, 0);
    WCHAR unit[40];
    NVUiString500(c, 1107, unit, 40);
    for (int r = 0; r < 32; ++r) {
        // The 32 rows are 0, 5, and then 10 to 300 in steps of 10, each followed by unit string
        // 1107.
        const int t = r == 0 ? 0 : r == 1 ? 5 : (r - 1) * 10;
        WCHAR text[64];
        wsprintfW(text, u"%d %s", t, unit);
        NVComboAdd500(d, 16005, text, t);
    }
    if (NVComboSelectData500(d, 16005, v.timeOut) < 0)
        SendDlgItemMessageW(d, 16005, CB_SETCURSEL, 0, 0);
    FillStrings(d, c, 16007, 1108, 2, v.speed);
    FillStrings(d, c, 16009, 1110, 3, v.bidi);
    FillStrings(d, c, 16011, 1113, 3, v.buffer);
    FillStrings(d, c, 16019, 1116, 2, v.errorCode);
    FillStrings(d, c, 16022, 1118, 2, (v.flags & NV500_PANEL_PAGE_PROTECT) ? 1 : 0);
    NVDlgCheck500(d, 16012, (v.flags & NV500_PANEL_TONER_ERROR) != 0);
    NVDlgCheck500(d, 16013, (v.flags & NV500_PANEL_AUTO_CONTINUE) != 0);
    NVDlgCheck500(d, 16020, (v.flags & NV500_PANEL_AVOID_ERROR) != 0);
    NVDlgCheck500(d, 16023, (v.flags & NV500_PANEL_DOT_CORRECTION) != 0);
}

void OnCombo(HWND d, int id, NVPanelValues500& v)
{
    const int row = NVComboCur500(d, id);
    if (row < 0)
        return;
    const WORD data = WORD(NVComboData500(d, id, row));
    switch (id) {
    case 16001: v.standby = data; break;
    case 16003: v.trayPaper = data; break;
    // The time-out is worked out from the row, by the same formula that built the list; for
    // example, row 3 gives 20.
    case 16005: v.timeOut = row == 0 ? 0 : row == 1 ? 5 : WORD((row - 1) * 10); break;
    case 16007: v.speed = data; break;
    case 16009: v.bidi = data; break;
    case 16011: v.buffer = data; break;
    case 16019: v.errorCode = data; break;
    case 16022:
        // Any row other than 0 sets the page-protect bit.
        v.flags = WORD(row ? v.flags | NV500_PANEL_PAGE_PROTECT : v.flags & ~NV500_PANEL_PAGE_PROTECT);
        break;
    }
}

WORD CheckBit(int id)
{
    switch (id) {
    case 16012: return NV500_PANEL_TONER_ERROR;
    case 16013: return NV500_PANEL_AUTO_CONTINUE;
    case 16020: return NV500_PANEL_AVOID_ERROR;
    case 16023: return NV500_PANEL_DOT_CORRECTION;
    // Unknown ids give 0, which leaves the flags unchanged.
    default: return 0;
    }
}

bool LanguageLine(const NVUiContext500* c) { return (c->modelRecord->miFlags80 & kPanelCommands) != 0; }

INT_PTR CALLBACK fnPanelConfirm(HWND d, UINT msg, WPARAM wParam, LPARAM)
{
    if (msg == WM_INITDIALOG) {
        NVCenterWindow(d);
        return TRUE;
    }
    if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        // The dialog returns IDOK or IDCANCEL, which the open functions pass on to their callers.
        EndDialog(d, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

} // namespace

INT_PTR CALLBACK fnConfirmDialog500(HWND d, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return fnPanelConfirm(d, msg, wParam, lParam);
}

std::string NVPanelSettingsText(const NVUiContext500* c, const NVPanelValues500& v)
{
    std::string t = "@KWL DE";
    // Only standby value 1 sends DI; every other value sends EN.
    t += v.standby == 1 ? " ST=DI" : " ST=EN";
    // A stored paper outside the panel's list sends the default's; a paper
    // without a paper-table row sends no paper item at all.
    const WORD paper = TrayPaperKnown(v.trayPaper) ? v.trayPaper : kDefaults.trayPaper;
    char code[16] = {};
    WORD len = 0;
    if (c && NVGetPaperCode(paper, c->paperTable, code, &len, TRUE) && len)
        t += std::string(" MS=") + code;
    // An unlisted time-out, for example 7, sends the default's value instead.
    t += " CM=" + std::to_string(TimeOutKnown(v.timeOut) ? v.timeOut : kDefaults.timeOut);
    t += v.speed == 1 ? " AK=NM" : " AK=SH";
    static const char* const bidi[] = {" BI=OFF", " BI=NI", " BI=ECP"};
    // A bidi or buffer value above 2 indexes the default's entry instead.
    t += bidi[v.bidi <= 2 ? v.bidi : kDefaults.bidi];
    static const char* const buffer[] = {" PF=SD", " PF=MAX", " PF=MIN"};
    t += buffer[v.buffer <= 2 ? v.buffer : kDefaults.buffer];
    t += (v.flags & NV500_PANEL_TONER_ERROR) ? " TE=ON" : " TE=OFF";
    t += (v.flags & NV500_PANEL_AUTO_CONTINUE) ? " AC=ON" : " AC=OFF";
    t += (v.flags & NV500_PANEL_PAGE_PROTECT) ? " SG=ON" : " SG=AUTO";
    t += v.errorCode == 1 ? " EC=ON" : " EC=OFF";
    t += (v.flags & NV500_PANEL_AVOID_ERROR) ? " AE=ON" : " AE=OFF";
    t += (v.flags & NV500_PANEL_DOT_CORRECTION) ? " DC=ON" : " DC=OFF";
    return t + "\n@KWL PR EXEC\n";
}

int NVPanelCounterJob(NVUiContext500* c, const char* counterLine)
{
    if (!c || !counterLine)
        return 0;
    // The language line goes out only for models with the panel-command flag; otherwise an empty
    // piece is passed.
    return SendJob(c, {kPrefix, LanguageLine(c) ? kLanguage : "", counterLine});
}

int NVPanelSettingsJob(NVUiContext500* c, const NVPanelValues500& v)
{
    if (!c)
        return 0;
    const std::string text = NVPanelSettingsText(c, v);
    // The settings job sends the language line whatever the model flags say.
    return SendJob(c, {kPrefix, kLanguage, text});
}

INT_PTR NVOpenClearTonerDialog(HWND parent, NVUiContext500* c)
{
    return NVDialog500(parent, c, NV500_DLG_CLEARTONER, &fnConfirmDialog500, 0);
}

INT_PTR NVOpenClearOpcDialog(HWND parent, NVUiContext500* c)
{
    return NVDialog500(parent, c, NV500_DLG_CLEAROPC, &fnConfirmDialog500, 0);
}

INT_PTR CALLBACK fnPrinterSettingDialog(HWND d, UINT msg, WPARAM wParam, LPARAM lParam)
{
    NVUiContext500* c = NVDlgContext500(d, msg, lParam);
    if (!c)
        return FALSE;
    // The state is fetched before the switch. On WM_INITDIALOG it is replaced by a new copy of the
    // stored panel values.
    PanelState* s = NVDlgState500<PanelState>(d);
    switch (msg) {
    case WM_INITDIALOG:
        s = new PanelState;
        NVCopyMem(&s->v, &c->deviceProperty->dpPanel, sizeof s->v);
        NVDlgKeepState500(d, s);
        // Control 16014 is removed for models with the panel-command flag.
        if (c->modelRecord->miFlags80 & kPanelCommands)
            NVDlgDestroy500(d, 16014);
        FillControls(d, c, s->v);
        NVCenterWindow(d);
        NVDlgStart500(d, c, kSlot);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        case 16001:
        case 16003:
        case 16005:
        case 16007:
        case 16009:
        case 16011:
        case 16019:
        case 16022:
            if (code == CBN_SELCHANGE)
                OnCombo(d, id, s->v);
            break;
        case 16012:
        case 16013:
        case 16020:
        case 16023:
            // The bit is flipped in the state, and the box is then checked from the state, so the
            // control follows the stored bit.
            s->v.flags = WORD(s->v.flags ^ CheckBit(id));
            NVDlgCheck500(d, id, (s->v.flags & CheckBit(id)) != 0);
            break;
        case 16015:
            if (NVOpenClearTonerDialog(d, c) == IDOK)
                NVPanelCounterJob(c, kNVPanelTonerLine);
            break;
        case 16016:
            if (NVOpenClearOpcDialog(d, c) == IDOK)
                NVPanelCounterJob(c, kNVPanelOpcLine);
            break;
        case 16017:
            // The current working values are sent at once, without being stored in the device
            // property.
            NVPanelSettingsJob(c, s->v);
            break;
        case 10004:
            // Reset puts the defaults in the working copy and refills every control.
            s->v = kDefaults;
            FillControls(d, c, s->v);
            break;
        case 10005:
            NVDlgHelpTopic500(d, c, 3900);
            break;
        case IDOK:
        case IDCANCEL:
            // Only IDOK copies the working values back into the device property. Both buttons end
            // the dialog through NVDlgEnd500.
            if (id == IDOK)
                NVCopyMem(&c->deviceProperty->dpPanel, &s->v, sizeof s->v);
            NVDlgEnd500<PanelState>(d, c, kSlot, id);
            break;
        default:
            return FALSE;
        }
        return TRUE;
    }
    default:
        return NVDlgDefault500(d, c, msg, wParam, lParam, PanelHelp());
    }
}

INT_PTR NVOpenPanelDialog(HWND parent, NVUiContext500* c)
{
    // Returns 2, the value of IDCANCEL, without opening the dialog when there is no context or
    // model record, or when the model lacks the panel-command flag.
    if (!c || !c->modelRecord || !(c->modelRecord->miFlags80 & kPanelCommands))
        return 2;
    return NVDialog500(parent, c, NV500_DLG_PANEL, &fnPrinterSettingDialog, (LPARAM)c);
}
