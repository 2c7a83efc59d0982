// The two Optional Settings pages (document and device sheet): the list of
// installed options, how they are kept up to date, the installed-options
// and extended settings dialogs, the printer panel and the status sheet.
#include <cstdio>
#include <cstring>
#include <string>
#include "pages500.h"

namespace {

// Reads the string into a zeroed 261-character buffer, so a lookup that writes nothing yields an
// empty string. The ui flag chooses NVUiString500 over NVResString500. The cast to char16_t relies
// on WCHAR being 16 bits wide on Windows.
std::u16string Str(const NVUiContext500* c, UINT id, bool ui = true)
{
    WCHAR text[261] = {};
    if (ui)
        NVUiString500(c, id, text, 261);
    else
        NVResString500(c, id, text, 261);
    return std::u16string((const char16_t*)text);
}

// The text is taken by value, so cutting it to most characters does not change the caller's string
// before it is added to the list box.
void Line(HWND page, int list, std::u16string text, size_t most)
{
    if (text.size() > most)
        text.resize(most);
    NVListAdd500(page, list, (LPCWSTR)text.c_str(), 0);
}
// The leading tab puts the item at the tab stop that NVMakeOptionList500 sets, under its heading.
// The 80-character limit counts the tab.
void Item(HWND page, int list, const std::u16string& text)
{
    Line(page, list, u"\t" + text, 80);
}

// Names of the rows of a unit list (feeders, output units) with an id.
void UnitNames(HWND page, int list, const NVUiContext500* c, WORD listWord, WORD count, WORD id)
{
    // Rows are reached through NVNextUnitRow500, not by indexing. Every row whose id matches adds
    // a line, so duplicate ids give several lines and an unknown id adds none.
    const NVModelInfo500* m = c->modelRecord;
    const NVUnitRow500* r = NVModelList500<NVUnitRow500>(m, listWord);
    for (WORD i = 0; i < count; ++i, r = NVNextUnitRow500(r))
        if (r->id == id)
            Item(page, list, Str(c, r->stringId, false));
}

void CardName(HWND page, int list, const NVUiContext500* c, WORD listWord, WORD count, WORD id)
{
    // Card rows are indexed as a plain array, and only the first row with a matching id is added.
    const NVCardRow500* rows = NVModelList500<NVCardRow500>(c->modelRecord, listWord);
    for (WORD i = 0; i < count; ++i)
        if (rows[i].id == id) {
            Item(page, list, Str(c, rows[i].stringId, false));
            return;
        }
}

// ---- Document Optional Settings ---------------------------------------------------------------

const DWORD kDocOptionHelp[] = {10400, 1400, 10401, 1400, 10402, 1400, 10403, 1400, 10405, 1400,
                                10406, 1400, 10407, 1400, 10408, 1400, 0};

void InitOptInfoRadio(HWND page, NVUiContext500* c)
{
    // On the document page the Auto and Manual radios only display the setting. They are shown
    // just for monitor kind 3 and always stay disabled.
    const bool kind3 = c->modelRecord->miMonitorKind == 3;
    for (int id : {NV500_OP_AUTO, NV500_OP_MANUAL}) {
        NVDlgShow500(page, id, kind3);
        NVDlgEnable500(page, id, FALSE);
    }
    if (kind3) {
        WORD flags;
        // The two flag bytes are copied out of the device property rather than read in place.
        std::memcpy(&flags, &c->deviceProperty->dpOptionFlags, 2);
        const bool automatic = flags & NV500_PROP_AUTO_UPDATE;
        NVDlgCheck500(page, NV500_OP_AUTO, automatic);
        NVDlgCheck500(page, NV500_OP_MANUAL, !automatic);
    }
}

void OnDocOptionApply(HWND page, NVUiContext500* c)
{
    // Bit 0x04 is cleared again in fnDocOptionPage's WM_INITDIALOG, so it records that this page
    // was applied while this sheet was open.
    c->documentSheetKind |= 0x04;
    NVPageApplied500(page, c, c->pageDocOptions);
}

// ---- Device Optional Settings -----------------------------------------------------------------

const DWORD kDevOptionHelp[] = {11100, 2100, 11101, 2100, 11102, 2100, 11103, 2100, 11105, 2100,
                                11107, 2100, 11108, 2100, 0};

void InitDevOptInfoRadio(HWND page, NVUiContext500* c)
{
    // Auto counts only when the stored bit is set and the context has NV500_CTX_MONITOR3. For
    // example, with the bit set but no such channel, Manual is checked, Auto is disabled and
    // Settings stays enabled.
    WORD flags;
    std::memcpy(&flags, &c->deviceProperty->dpOptionFlags, 2);
    const bool channel = c->flags & NV500_CTX_MONITOR3;
    const bool automatic = (flags & NV500_PROP_AUTO_UPDATE) && channel;
    NVDlgCheck500(page, NV500_DO_AUTO, automatic);
    NVDlgCheck500(page, NV500_DO_MANUAL, !automatic);
    // The Settings button is usable only in manual mode.
    NVDlgEnable500(page, NV500_DO_SETTINGS, !automatic);
    NVDlgEnable500(page, NV500_DO_AUTO, channel);
}

void SetAutoUpdate(HWND page, NVUiContext500* c, bool on)
{
    WORD flags;
    std::memcpy(&flags, &c->deviceProperty->dpOptionFlags, 2);
    // Only the auto-update bit changes; the other option flags are written back as they were.
    flags = WORD(on ? flags | NV500_PROP_AUTO_UPDATE : flags & ~NV500_PROP_AUTO_UPDATE);
    std::memcpy(&c->deviceProperty->dpOptionFlags, &flags, 2);
    // The radios are redrawn from the stored bit and the channel flag, so without
    // NV500_CTX_MONITOR3 Manual stays checked even after Auto is chosen.
    InitDevOptInfoRadio(page, c);
}

void OnDevOptionApply(HWND page, NVUiContext500* c)
{
    // The registry is touched only when a temporary folder has been set. If the key cannot be
    // opened or created, the value is not written and the apply goes on regardless.
    if (c->tempFolder[0]) {
        // The despooler's temporary folder, per model.
        char name[sizeof c->modelRecord->miModelName + 1] = {};
        std::memcpy(name, c->modelRecord->miModelName, sizeof c->modelRecord->miModelName);
        const std::string key = std::string("SOFTWARE\\NORVA\\PRINTER\\") + name;
        char folder[sizeof c->tempFolder + 1] = {};
        std::memcpy(folder, c->tempFolder, sizeof c->tempFolder);
        HKEY h = nullptr;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0,
                            KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, &h, nullptr) == ERROR_SUCCESS) {
            // The size passed includes the terminating NUL, as a REG_SZ value expects.
            RegSetValueExA(h, "TempFilePath", 0, REG_SZ, (const BYTE*)folder, DWORD(std::strlen(folder) + 1));
            RegCloseKey(h);
        }
    }
    NVQuitHelp(page, c);
    c->deviceSheetKind |= 0x04;
    NVPageApplied500(page, c, c->pageDeviceOptions);
    // The mailbox flag goes to the printer only for models with mailbox units, only when a devmode
    // exists, and only when the flag differs from the devmode's copy.
    if (c->modelRecord->miMailboxUnitCount && c->devmode && c->mailboxFlag != c->devmode->priv.pvMailboxBits)
        NVSetMailboxFlag(c->printer, c->mailboxFlag);
}

BOOL Notify(HWND page, NVUiContext500* c, const NMHDR* n, DWORD topic, bool device)
{
    BOOL answer;
    // The shared handler goes first; when it handles the code, its answer is returned unchanged.
    if (NVPageCommonNotify500(page, c, n, topic, &answer))
        return answer;
    switch (n->code) {
    case PSN_SETACTIVE:
        // Bit 0x0002 is cleared before the list is rebuilt, so each pending change causes one
        // rebuild when the page becomes active.
        if (device && (c->optionChangeFlags & 0x0002)) {
            c->optionChangeFlags &= ~0x0002;
            NVMakeOptionList500(page, NV500_DO_LIST, c);
        }
        // A result of 0 accepts the activation.
        SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
        return TRUE;
    case PSN_APPLY:
        // The device path calls NVQuitHelp inside OnDevOptionApply, and the document path calls it
        // here.
        if (device) {
            OnDevOptionApply(page, c);
        } else {
            NVQuitHelp(page, c);
            OnDocOptionApply(page, c);
        }
        return TRUE;
    // FALSE leaves any other notification to default processing.
    default: return FALSE;
    }
}

}  // namespace

void NVMakeOptionList500(HWND page, int list, NVUiContext500* c)
{
    // The list is rebuilt from scratch on every call. One tab stop at 10 dialog units indents the
    // items under their headings.
    SendDlgItemMessageW(page, list, LB_RESETCONTENT, 0, 0);
    const INT stop = 10;
    SendDlgItemMessageW(page, list, LB_SETTABSTOPS, 1, (LPARAM)&stop);
    const NVModelInfo500* m = c->modelRecord;
    DeviceProperty500 p;
    // The device property is read from a local copy for the whole build.
    std::memcpy(&p, c->deviceProperty, sizeof p);
    // 1. Memory.
    Line(page, list, Str(c, 1017), 260);
    char amount[16];
    const bool asStored = m->miFlags85 & NV500_F85_MEMORY_AS_STORED;
    // With NV500_F85_MEMORY_AS_STORED the value is shown as stored with unit string 1018.
    // Otherwise it is divided by 1024 and shown with string 1031; for example, 8192 is shown as 8
    // followed by string 1031.
    std::snprintf(amount, sizeof amount, "%lu", (unsigned long)(asStored ? p.dpMemory : p.dpMemory / 1024));
    // The narrow decimal digits are widened one byte per character into the UTF-16 string.
    Item(page, list, std::u16string(amount, amount + std::strlen(amount)) + Str(c, asStored ? 1018 : 1031));
    // 2. Font cards: the first kind's, then the second kind's.
    Line(page, list, Str(c, 1019), 260);
    // One "none" line is added only when both card counts are zero.
    if (!p.dpCardCountA && !p.dpCardCountB)
        Item(page, list, Str(c, 1002));
    // At most five cards of each kind are listed, whatever the stored count says.
    for (WORD i = 0; i < p.dpCardCountA && i < 5; ++i)
        CardName(page, list, c, m->miCardAList, m->miCardACount, p.dpCardIdsA[i]);
    for (WORD i = 0; i < p.dpCardCountB && i < 5; ++i)
        CardName(page, list, c, m->miCardBList, m->miCardBCount, p.dpCardIdsB[i]);
    // 3. Paper feeders.
    Line(page, list, Str(c, 1023), 260);
    if (!p.dpFeederCount)
        Item(page, list, Str(c, 1003));
    // At most three feeders and, below, ten output units are listed.
    for (WORD i = 0; i < p.dpFeederCount && i < 3; ++i)
        UnitNames(page, list, c, m->miFeederList, m->miFeederCount, p.dpFeederIds[i]);
    // 4. Output units, on models that have them.
    if (m->miOutUnitCount) {
        Line(page, list, Str(c, 1025), 260);
        if (!p.dpOutUnitCount)
            Item(page, list, Str(c, 1015));
        for (WORD i = 0; i < p.dpOutUnitCount && i < 10; ++i)
            UnitNames(page, list, c, m->miOutUnits, m->miOutUnitCount, p.dpOutUnitIds[i]);
    }
    // 5. Duplex unit. 6. Hard disk.
    if (m->miFlags78 & NV500_F78_DUPLEX) {
        Line(page, list, Str(c, 1035), 260);
        // The duplex line appears only on models with the duplex flag, and the hard-disk line
        // below on every model without the no-hard-disk flag. In each case the item text depends
        // on the property bit.
        Item(page, list, Str(c, (p.dpOptionFlags & NV500_PROP_DUPLEX) ? 1036 : 1037));
    }
    if (!(m->miFlags79 & NV500_F79_NO_HARDDISK)) {
        Line(page, list, Str(c, 1032), 260);
        Item(page, list, Str(c, (p.dpOptionFlags & NV500_PROP_HARDDISK) ? 1033 : 1034));
    }
}

BOOL NVPrintStatusSheet500(NVUiContext500* c)
{
    Devmode500 def;
    // Without a default devmode nothing is run.
    if (!NVDlgDefaultDevmode500(c, &def))
        return FALSE;
    // The model's status-sheet program, a file name at byte 108 of the model record.
    char program[17] = {};
    // The 17-byte buffer ends the 16-byte name with a NUL. An empty name, or one with a slash,
    // backslash or colon, is refused, so the program can only be a file in the driver directory.
    std::memcpy(program, (const BYTE*)c->modelRecord + 108, 16);
    if (!program[0] || std::strpbrk(program, "\\/:"))
        return FALSE;
    LPSTR dir = (LPSTR)NVGetDriverDirectory(c->printer, FALSE);
    char dataFile[MAX_PATH] = {};
    LPSTR printer = NVGetAnsiPrinterName(c->printer);
    // The parameter file is 524 bytes: the data file path in bytes 0-259, the printer name in
    // bytes 260-519, and zeros after that.
    BYTE params[524] = {};
    bool ok = dir && printer && NVGetDataFileName(c->printer, dataFile);
    // Each path must fit its 260-byte field with its NUL; a longer one is refused, not cut.
    ok = ok && std::strlen(dir) + std::strlen(dataFile) < 260 && std::strlen(printer) < 260 &&
         std::strlen(dir) + std::strlen(program) < MAX_PATH;
    std::string programPath;
    if (ok) {
        std::snprintf((char*)params, 260, "%s%s", dir, dataFile);
        // The name is copied without its NUL. The zeroed buffer and the length check above keep it
        // terminated inside its field.
        std::memcpy(params + 260, printer, std::strlen(printer));
        programPath = std::string(dir) + program;
    }
    // dir and printer are freed on both the success and the failure path.
    NVFreeMem(dir);
    NVFreeMem(printer);
    if (!ok)
        return FALSE;
    char name[MAX_PATH] = {};
    HANDLE file = INVALID_HANDLE_VALUE;
    // The parameter file is a new temporary file whose name starts with NVS.
    if (!NVCreateTempFile(name, "NVS", &file))
        return FALSE;
    DWORD written = 0;
    // A short write counts as a failure, and the program is not run.
    const BOOL wrote = WriteFile(file, params, sizeof params, &written, nullptr) && written == sizeof params;
    CloseHandle(file);
    if (!wrote)
        return FALSE;
    // The program as the application and the parameter file quoted: a path
    // with blanks stays one argument.
    const std::string arguments = std::string("\"") + name + "\"";
    // The result is NVRunProgram's own, and the program runs with a hidden window.
    return NVRunProgram(programPath.c_str(), arguments.c_str(), SW_HIDE);
}

INT_PTR CALLBACK fnDocOptionPage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    NVUiContext500* c = NVPageContext500(page, msg, lParam);
    // Messages that arrive before the page has a context are not handled.
    if (!c)
        return FALSE;
    switch (msg) {
    case WM_INITDIALOG:
        InitOptInfoRadio(page, c);
        // The status-sheet button is removed for models without NV500_F81_STATUS_SHEET.
        if (!(c->modelRecord->miFlags81 & NV500_F81_STATUS_SHEET))
            NVDlgDestroy500(page, NV500_OP_STATUS);
        NVMakeOptionList500(page, NV500_OP_LIST, c);
        NVStartPagePictures500(page);
        // Clearing bit 0x04 of documentSheetKind and bit 0x0004 of pageStaleFlags starts this page
        // unapplied and not stale.
        c->documentSheetKind &= ~0x04u;
        c->pageStaleFlags &= ~0x0004;
        // Tooltip slot 7 is the one released by NVToolTipDestroy(7) on WM_DESTROY.
        NVDlgStart500(page, c, 7);
        return TRUE;
    case WM_COMMAND:
        // Only button clicks are handled; other command notifications return FALSE.
        if (HIWORD(wParam) != BN_CLICKED)
            return FALSE;
        switch (LOWORD(wParam)) {
        case NV500_OP_SETTINGS:
            // Mode 3 opens the option dialog from the document page, while the device page uses 1
            // or 2. This page does not rebuild its list afterwards.
            c->optionDialogMode = 3;
            NVOpenOptionDialog(page, c);
            return TRUE;
        case NV500_OP_STATUS: NVPrintStatusSheet500(c); return TRUE;
        case NV500_OP_EXTENDED:
            NVOpenExtSettingsDialog(page, c);
            // After the extended settings dialog closes, controls 10000 and 10001 are repainted so
            // they show any change.
            InvalidateRect(GetDlgItem(page, 10000), nullptr, FALSE);
            InvalidateRect(GetDlgItem(page, 10001), nullptr, FALSE);
            return TRUE;
        }
        return FALSE;
    case WM_DRAWITEM: return NVDrawPageItem500(page, c, (const DRAWITEMSTRUCT*)lParam);
    case WM_MEASUREITEM: return NVMeasurePageItem500(page, (MEASUREITEMSTRUCT*)lParam);
    case WM_NOTIFY: return Notify(page, c, (const NMHDR*)lParam, 1400, false);
    case WM_HELP:
    case WM_CONTEXTMENU: return NVDlgHelp500(page, c, msg, wParam, lParam, kDocOptionHelp);
    case WM_DESTROY: NVToolTipDestroy(7); return FALSE;
    }
    return FALSE;
}

INT_PTR CALLBACK fnDevOptionPage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    NVUiContext500* c = NVPageContext500(page, msg, lParam);
    if (!c)
        return FALSE;
    switch (msg) {
    case WM_INITDIALOG: {
        InitDevOptInfoRadio(page, c);
        // The panel button is shown and enabled only when bit 0x04 of miFlags80 is set.
        const bool panel = c->modelRecord->miFlags80 & 0x04;
        NVDlgShow500(page, NV500_DO_PANEL, panel);
        NVDlgEnable500(page, NV500_DO_PANEL, panel);
        if (!(c->modelRecord->miFlags81 & NV500_F81_STATUS_SHEET))
            NVDlgDestroy500(page, NV500_DO_STATUS);
        NVMakeOptionList500(page, NV500_DO_LIST, c);
        c->deviceSheetKind &= ~0x04u;
        // The list has just been built, so a pending rebuild request is dropped.
        c->optionChangeFlags &= ~0x0002;
        NVDlgStart500(page, c, 1);
        return TRUE;
    }
    case WM_COMMAND:
        if (HIWORD(wParam) != BN_CLICKED)
            return FALSE;
        switch (LOWORD(wParam)) {
        case NV500_DO_AUTO: SetAutoUpdate(page, c, true); return TRUE;
        case NV500_DO_MANUAL: SetAutoUpdate(page, c, false); return TRUE;
        case NV500_DO_SETTINGS:
            // Mode 1 is used only when mayChange is 1; any other value gives mode 2.
            c->optionDialogMode = c->mayChange == 1 ? 1 : 2;
            NVOpenOptionDialog(page, c);
            // The list is rebuilt right after the dialog returns, so changes appear at once.
            NVMakeOptionList500(page, NV500_DO_LIST, c);
            return TRUE;
        case NV500_DO_PANEL: NVOpenPanelDialog(page, c); return TRUE;
        case NV500_DO_STATUS: NVPrintStatusSheet500(c); return TRUE;
        }
        return FALSE;
    case WM_NOTIFY: return Notify(page, c, (const NMHDR*)lParam, 2100, true);
    case WM_HELP:
    case WM_CONTEXTMENU: return NVDlgHelp500(page, c, msg, wParam, lParam, kDevOptionHelp);
    case WM_DESTROY: NVToolTipDestroy(1); return FALSE;
    }
    return FALSE;
}

// Returns the dialog procedure for a page kind. Kind 5 and every unlisted kind give nullptr.
DLGPROC NVPageProc500(int kind)
{
    switch (kind) {
    case 1: return &fnBasicPage;
    case 2: return &fnLayoutSettingsPage;
    case 3: return &fnDocOptionPage;
    case 4: return &fnOverlaySettingsPage;
    case 6: return &fnDevOptionPage;
    case 7: return &fnFontSubstPage;
    case 8: return &fnPrinterSettingPage;
    default: return nullptr;
    }
}
