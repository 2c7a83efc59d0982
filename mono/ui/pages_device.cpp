// The device sheet's Printer Setting and Font Substitution pages: which
// paper is loaded in each paper source, and which printer font replaces
// each TrueType font of the system.
#include <cstring>
#include <string>
#include <vector>
#include "pages500.h"

namespace {

// ---- what every page does alike ------------------------------------------------------------

// The text of a row of a combo box (CB_GETLBTEXTLEN, CB_GETLBTEXT) or list
// box (LB_GETTEXTLEN, LB_GETTEXT); empty when the row is not there.
std::u16string RowText(HWND page, int id, int row, UINT lengthMsg, UINT textMsg)
{
    // A negative length (LB_ERR or CB_ERR) means the row is out of range, so no text message is
    // sent for it.
    const LRESULT n = SendDlgItemMessageW(page, id, lengthMsg, row, 0);
    if (n < 0)
        return u"";
    // One extra character leaves room for the NUL that the text message writes after the row's
    // text.
    std::u16string s(size_t(n) + 1, u'\0');
    SendDlgItemMessageW(page, id, textMsg, row, (LPARAM)s.data());
    // The string is cut at the first NUL, so the result holds the row's text without the
    // terminator.
    s.resize(std::char_traits<char16_t>::length(s.c_str()));
    return s;
}

std::u16string ComboText(HWND page, int id, int row) { return RowText(page, id, row, CB_GETLBTEXTLEN, CB_GETLBTEXT); }
std::u16string ListText(HWND page, int id, int row) { return RowText(page, id, row, LB_GETTEXTLEN, LB_GETTEXT); }

// Copies at most n - 1 characters and a NUL into a fixed field, padding with NULs.
void PutField(WCHAR* field, size_t n, const std::u16string& text)
{
    // Zeroing the whole field first means every character after the copied text is NUL, so a
    // shorter name never leaves the tail of an older one. n must be at least 1, since n - 1 bounds
    // the copy.
    std::memset(field, 0, n * sizeof(WCHAR));
    // Example: with n = 32, a 40-character text copies 31 characters and field[31] stays NUL; an
    // empty text copies nothing and leaves an all-NUL field.
    const size_t k = text.size() < n - 1 ? text.size() : n - 1;
    std::memcpy(field, text.data(), k * sizeof(WCHAR));
}

// Reads a fixed field up to its first NUL, or all n characters when none is found, so a field
// filled to the brim still gives a bounded string.
std::u16string Field(const WCHAR* field, size_t n)
{
    size_t k = 0;
    while (k < n && field[k])
        ++k;
    return std::u16string((const char16_t*)field, k);
}

// Notifications the common handler claims are answered there first; of the rest, only activation
// and apply get page-specific work. setActive may be null, but apply must not be.
BOOL Notify(HWND page, NVUiContext500* c, const NMHDR* n, DWORD helpTopic, void (*setActive)(HWND, NVUiContext500*),
            void (*apply)(HWND, NVUiContext500*))
{
    BOOL answer;
    if (NVPageCommonNotify500(page, c, n, helpTopic, &answer))
        return answer;
    switch (n->code) {
    case PSN_SETACTIVE:
        if (setActive)
            setActive(page, c);
        // A result of 0 accepts the activation, so the sheet shows this page.
        SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
        return TRUE;
    case PSN_APPLY:
        // Help is closed before apply so the page's changes are stored with no help window left
        // over from it.
        NVQuitHelp(page, c);
        apply(page, c);
        return TRUE;
    default: return FALSE;
    }
}

// ---- Printer Setting -------------------------------------------------------------------------

const DWORD kPrinterSettingHelp[] = {11000, 2000, 11001, 2000, 11002, 2000, 11003, 2000, 11004, 2000, 11005, 2000, 0};

// Text of resource string 0, at most 33 characters. It fills row 0 of the paper combo and every
// slot that has no paper.
std::u16string NoAssignment(const NVUiContext500* c)
{
    WCHAR text[34] = {};
    NVResString500(c, 0, text, 34);
    return Field(text, 33);
}

void MakeSlotPaperCombo(HWND page, NVUiContext500* c)
{
    // Row 0 is always the no-assignment text with item data 0. Each paper after it carries its
    // formIndex as item data, so a row above 0 stands for a real paper.
    SendDlgItemMessageW(page, NV500_PS_PAPERS, CB_RESETCONTENT, 0, 0);
    NVComboAdd500(page, NV500_PS_PAPERS, (LPCWSTR)NoAssignment(c).c_str(), 0);
    const NVPaperList500* l = c->paperList;
    for (WORD i = 0; l && i < l->count; ++i) {
        const NVPaperEntry500& e = l->entries[i];
        // Papers flagged out of range are never offered for a slot.
        if (!(e.flags & NV500_PAPER_OUT_OF_RANGE))
            NVComboAdd500(page, NV500_PS_PAPERS, (LPCWSTR)Field(e.name, 32).c_str(), e.formIndex);
    }
}

WORD SlotCount(const NVUiContext500* c)
{
    // The device property may report more slots than the page shows; at most 10 are used, so a
    // count of 12 gives 10.
    const WORD n = c->deviceProperty->dpSourceSlotCount;
    return n > 10 ? 10 : n;
}

void MakeSourceSlotList(HWND page, NVUiContext500* c)
{
    SendDlgItemMessageW(page, NV500_PS_SLOTS, LB_RESETCONTENT, 0, 0);
    const std::u16string none = NoAssignment(c);
    DeviceProperty500* p = c->deviceProperty;
    // Each slot is copied out by memcpy and copied back the same way, never edited in place.
    for (WORD i = 0; i < SlotCount(c); ++i) {
        NVSourceSlot500 slot;
        std::memcpy(&slot, &p->dpSourceSlots[i], sizeof slot);
        WCHAR source[66] = {};
        NVResString500(c, NVSourceNameId(c->modelRecord, slot.wSourceId), source, 66);
        // A slot with an empty paper name gets the no-assignment text written back into the device
        // property, so the stored slot and its list line agree.
        if (!slot.szPaperName[0]) {
            PutField(slot.szPaperName, 32, none);
            std::memcpy(&p->dpSourceSlots[i], &slot, sizeof slot);
        }
        // Line format is "source name<TAB>paper name"; the tab stop set in WM_INITDIALOG lines up
        // the second column. The item data is the slot's source id.
        const std::u16string line = Field(source, 65) + u"\t" + Field(slot.szPaperName, 32);
        NVListAdd500(page, NV500_PS_SLOTS, (LPCWSTR)line.c_str(), slot.wSourceId);
    }
}

enum { SLOT_SELECT = 1, SLOT_NAME = 2, SLOT_PAPER = 4 };

void ShowSourceSlot(HWND page, NVUiContext500* c, WORD source, int flags)
{
    // Finds the first slot whose source id matches. A source of 263 matches whatever slot comes
    // first, so that value always selects slot 0 when any slot exists.
    int index = -1;
    for (WORD i = 0; i < SlotCount(c) && index < 0; ++i) {
        WORD id;
        std::memcpy(&id, &c->deviceProperty->dpSourceSlots[i].wSourceId, 2);
        if (id == source || source == 263)
            index = i;
    }
    // An unknown source leaves every control as it was.
    if (index < 0)
        return;
    NVSourceSlot500 slot;
    std::memcpy(&slot, &c->deviceProperty->dpSourceSlots[index], sizeof slot);
    // The flags pick what to refresh: the list selection, the source name label, and the paper
    // combo.
    if (flags & SLOT_SELECT)
        SendDlgItemMessageW(page, NV500_PS_SLOTS, LB_SETCURSEL, index, 0);
    if (flags & SLOT_NAME) {
        WCHAR name[66] = {};
        NVResString500(c, NVSourceNameId(c->modelRecord, slot.wSourceId), name, 66);
        SetDlgItemTextW(page, NV500_PS_SOURCE, name);
    }
    if (flags & SLOT_PAPER) {
        const std::u16string paper = Field(slot.szPaperName, 32);
        // CB_FINDSTRING takes the first row that begins with the name, ignoring case. When no row
        // does, row 0 (no assignment) is selected.
        const LRESULT row = SendDlgItemMessageW(page, NV500_PS_PAPERS, CB_FINDSTRING, WPARAM(-1), (LPARAM)paper.c_str());
        SendDlgItemMessageW(page, NV500_PS_PAPERS, CB_SETCURSEL, row >= 0 ? row : 0, 0);
    }
}

void OnSlotPaperComboChange(HWND page, NVUiContext500* c)
{
    const int line = (int)SendDlgItemMessageW(page, NV500_PS_SLOTS, LB_GETCURSEL, 0, 0);
    const int row = NVComboCur500(page, NV500_PS_PAPERS);
    // Nothing changes unless both a slot line and a combo row are selected and the line is inside
    // the shown slot count.
    if (line < 0 || line >= SlotCount(c) || row < 0)
        return;
    NVSourceSlot500 slot;
    std::memcpy(&slot, &c->deviceProperty->dpSourceSlots[line], sizeof slot);
    // Row 0 clears the slot: wPaper becomes 0 and the name becomes the no-assignment text. Any
    // other row stores that row's text and looks the paper up by the stored, possibly cut, name,
    // so name and number come from the same text.
    if (row > 0) {
        const std::u16string text = ComboText(page, NV500_PS_PAPERS, row);
        PutField(slot.szPaperName, 32, text);
        slot.wPaper = NVFindPaperByName(c->paperList, (LPCWSTR)Field(slot.szPaperName, 32).c_str());
    } else {
        slot.wPaper = 0;
        PutField(slot.szPaperName, 32, NoAssignment(c));
    }
    std::memcpy(&c->deviceProperty->dpSourceSlots[line], &slot, sizeof slot);
    // Rebuilding the list clears its selection, so the edited line is selected again afterwards.
    MakeSourceSlotList(page, c);
    SendDlgItemMessageW(page, NV500_PS_SLOTS, LB_SETCURSEL, line, 0);
}

void OnPrinterSettingSetActive(HWND page, NVUiContext500* c)
{
    // Bit 0x0001 of optionChangeFlags asks for a rebuild. Without it, switching back to this page
    // keeps the controls as they are.
    if (!(c->optionChangeFlags & 0x0001))
        return;
    const int line = (int)SendDlgItemMessageW(page, NV500_PS_SLOTS, LB_GETCURSEL, 0, 0);
    // The selected slot's source is read before the rebuild so the same slot stays selected
    // afterwards; with no valid selection the model's default source is used.
    WORD source = c->modelRecord->miDefSource;
    if (line >= 0 && line < SlotCount(c))
        std::memcpy(&source, &c->deviceProperty->dpSourceSlots[line].wSourceId, 2);
    MakeSlotPaperCombo(page, c);
    MakeSourceSlotList(page, c);
    ShowSourceSlot(page, c, source, SLOT_SELECT | SLOT_NAME | SLOT_PAPER);
    // The bit is cleared only after the rebuild, so a later activation skips the work until the
    // bit is set again.
    c->optionChangeFlags &= ~0x0001;
}

void OnPrinterSettingApply(HWND page, NVUiContext500* c)
{
    // Bit 0x01 records that this page was applied; WM_INITDIALOG clears it.
    c->deviceSheetKind |= 0x01;
    NVPageApplied500(page, c, c->pagePrinterSetting);
}

// ---- Font Substitution -----------------------------------------------------------------------

const DWORD kFontSubstHelp[] = {11200, 2200, 11201, 2200, 11202, 2200, 11203, 2200, 11204, 2200, 11205, 2200, 0};
// Each substitution entry takes 128 bytes: the TrueType face as 32 WCHARs at offset 0, then the
// device font as 32 WCHARs at byte offset 64. Entry i starts at byte i * 128.
#define TTS_ENTRY 128

std::u16string EntryFace(const BYTE* entry)
{
    return Field((const WCHAR*)entry, 32);
}
std::u16string EntryFont(const BYTE* entry)
{
    return Field((const WCHAR*)(entry + 64), 32);
}

// Text of UI string 1001, at most 63 characters. It fills row 0 of the device font combo and the
// right column of every line with no substitution.
std::u16string NoSubstitution(const NVUiContext500* c)
{
    WCHAR text[64] = {};
    NVUiString500(c, 1001, text, 64);
    return Field(text, 63);
}

// Adds each font name of one font directory to the device font combo once. With languageTest set,
// entries of charset 0x80 are left out unless langMatch is set.
void AddDirectory(HWND page, NVUiContext500* c, WORD dirId, bool languageTest)
{
    WORD count = 0;
    const NVFontDirEntry500* e = NVFontDirectory500(c->resourceModule, dirId, &count);
    for (WORD i = 0; e && i < count; ++i) {
        if (languageTest && e[i].charset == 0x80 && !c->langMatch)
            continue;
        // The buffer is one byte longer than the name field and starts zeroed, so the name is
        // NUL-terminated even when it fills its field.
        char ansi[sizeof e[i].name + 1] = {};
        std::memcpy(ansi, e[i].name, sizeof e[i].name);
        LPWSTR wide = NVAnsiToWide(ansi);
        if (!wide)
            continue;
        // Exact names: a face that begins like another is a face of its own.
        if (SendDlgItemMessageW(page, NV500_FS_FONTS, CB_FINDSTRINGEXACT, WPARAM(-1), (LPARAM)wide) < 0)
            NVComboAdd500(page, NV500_FS_FONTS, wide, 0);
        // The wide copy is freed whether or not it was added; the combo keeps its own copy of the
        // text.
        NVFreeMem(wide);
    }
}

void MakeDeviceFontCombo(HWND page, NVUiContext500* c)
{
    // The combo is rebuilt from scratch, so row numbers stored as list item data refer to the old
    // combo until the list is rebuilt too.
    SendDlgItemMessageW(page, NV500_FS_FONTS, CB_RESETCONTENT, 0, 0);
    NVComboAdd500(page, NV500_FS_FONTS, (LPCWSTR)NoSubstitution(c).c_str(), 0);
    const NVModelInfo500* m = c->modelRecord;
    for (WORD i = 0; i < m->miFontDirCount; ++i)
        AddDirectory(page, c, NVModelWord500(m, m->miFontDirList, i), true);
    const DeviceProperty500* p = c->deviceProperty;
    // Font cards add their directories without the language test, and at most 5 cards are read
    // whatever dpCardCountA says.
    for (WORD i = 0; i < p->dpCardCountA && i < 5; ++i) {
        WORD card;
        std::memcpy(&card, &p->dpCardIdsA[i], 2);
        AddDirectory(page, c, card, false);
    }
}

int ExactCombo(HWND page, const std::u16string& text)
{
    // An empty name never matches, so a blank table field maps to no font.
    if (text.empty())
        return -1;
    // Returns the combo row holding exactly this text, or -1. Row 0 is never returned, so the
    // no-substitution text can't be taken for a device font.
    const int row = (int)SendDlgItemMessageW(page, NV500_FS_FONTS, CB_FINDSTRINGEXACT, WPARAM(-1), (LPARAM)text.c_str());
    // The finder ignores case; the substitution table does not.
    return row > 0 && ComboText(page, NV500_FS_FONTS, row) == text ? row : -1;
}

struct FaceWalk {
    std::vector<std::u16string> faces;
};

// Called by EnumFontsW once per font. Only TrueType faces with a non-empty name not starting with
// '@' are kept.
int CALLBACK CollectFace(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM lParam)
{
    FaceWalk* w = (FaceWalk*)lParam;
    const std::u16string face = Field(lf->lfFaceName, LF_FACESIZE);
    // Only a repeat of the face just added is skipped, so the same face is dropped only when the
    // enumeration gives it twice in a row.
    if ((type & TRUETYPE_FONTTYPE) && !face.empty() && face[0] != u'@' &&
        (w->faces.empty() || w->faces.back() != face))
        w->faces.push_back(face);
    // Returning nonzero keeps the enumeration going to the last font.
    return 1;
}

void MakeSubstList(HWND page, NVUiContext500* c, WORD count, const BYTE* table)
{
    // Redraw stays off while the list is cleared and refilled, and is turned back on after the
    // last line is added.
    SendDlgItemMessageW(page, NV500_FS_LIST, WM_SETREDRAW, FALSE, 0);
    SendDlgItemMessageW(page, NV500_FS_LIST, LB_RESETCONTENT, 0, 0);
    const INT stop = 110;
    SendDlgItemMessageW(page, NV500_FS_LIST, LB_SETTABSTOPS, 1, (LPARAM)&stop);
    FaceWalk walk;
    HDC dc = GetDC(page);
    // The left column lists every TrueType face the page's device context enumerates, not just the
    // faces in the table.
    EnumFontsW(dc, nullptr, &CollectFace, (LPARAM)&walk);
    ReleaseDC(page, dc);
    const std::u16string none = NoSubstitution(c);
    for (const std::u16string& face : walk.faces) {
        // A face whose exact name is also a device font maps to that font and ignores the table.
        // Otherwise the first table entry for the face decides.
        int row = ExactCombo(page, face);
        if (row < 0) {
            for (WORD i = 0; table && i < count; ++i)
                if (EntryFace(table + TTS_ENTRY * i) == face) {
                    row = ExactCombo(page, EntryFont(table + TTS_ENTRY * i));
                    break;
                }
        }
        // Example: face A with a table entry naming font B at combo row 3 gives the line "A<TAB>B"
        // with item data 3. A face with no usable entry gets the no-substitution text and item
        // data 0.
        const std::u16string line = face + u"\t" + (row > 0 ? ComboText(page, NV500_FS_FONTS, row) : none);
        NVListAdd500(page, NV500_FS_LIST, (LPCWSTR)line.c_str(), row > 0 ? row : 0);
    }
    SendDlgItemMessageW(page, NV500_FS_LIST, WM_SETREDRAW, TRUE, 0);
    SendDlgItemMessageW(page, NV500_FS_LIST, LB_SETCURSEL, 0, 0);
}

enum { SUBST_REWRITE = 1, SUBST_SHOW = 2, SUBST_SELECT = 4 };

void ShowSubstLine(HWND page, NVUiContext500* c, int line, int flags)
{
    if (line < 0 || line >= NVListCount500(page, NV500_FS_LIST))
        return;
    // The line's item data is the combo row of its device font; 0 means no substitution.
    const LPARAM data = NVListData500(page, NV500_FS_LIST, line);
    std::u16string text = ListText(page, NV500_FS_LIST, line);
    const size_t tab = text.find(u'\t');
    if (flags & SUBST_SELECT)
        SendDlgItemMessageW(page, NV500_FS_FONTS, CB_SETCURSEL, WPARAM(data), 0);
    // Rewriting replaces everything after the tab with the text of the combo row in the item data.
    // List boxes have no call to set a line's text, so the line is deleted and inserted again, and
    // its data and selection are restored.
    if ((flags & SUBST_REWRITE) && tab != std::u16string::npos && tab < 64) {
        text = text.substr(0, tab + 1) + ComboText(page, NV500_FS_FONTS, int(data));
        SendDlgItemMessageW(page, NV500_FS_LIST, LB_DELETESTRING, line, 0);
        SendDlgItemMessageW(page, NV500_FS_LIST, LB_INSERTSTRING, line, (LPARAM)text.c_str());
        SendDlgItemMessageW(page, NV500_FS_LIST, LB_SETITEMDATA, line, data);
        SendDlgItemMessageW(page, NV500_FS_LIST, LB_SETCURSEL, line, 0);
    }
    if (flags & SUBST_SHOW) {
        const std::u16string face = tab == std::u16string::npos ? text : text.substr(0, tab);
        const std::u16string font = tab == std::u16string::npos ? u"" : text.substr(tab + 1);
        SetDlgItemTextW(page, NV500_FS_FACE, (LPCWSTR)face.c_str());
        // The font combo is enabled only when changes are allowed and the line's font differs from
        // its face, so a face mapped to the device font of the same name can't be changed here.
        NVDlgEnable500(page, NV500_FS_FONTS, c->mayChange && font != face);
    }
}

void OnSubstDefaultBtn(HWND page, NVUiContext500* c)
{
    WORD count = 0;
    // The model's default table replaces what the list shows; it is stored only when the page is
    // applied.
    BYTE* table = NVGetDefaultTtsTable(c->resourceModule, c->printer, c->modelRecord->miTtsDefId, &count);
    MakeDeviceFontCombo(page, c);
    MakeSubstList(page, c, count, table);
    ShowSubstLine(page, c, 0, SUBST_SELECT | SUBST_SHOW);
    // The default table is freed after the list is built, since MakeSubstList copies the text it
    // needs into the list.
    NVFreeMem(table);
}

void OnFontSubstSetActive(HWND page, NVUiContext500* c)
{
    // Bit 0x0004 of optionChangeFlags asks for a rebuild, as bit 0x0001 does on the Printer
    // Setting page.
    if (!(c->optionChangeFlags & 0x0004))
        return;
    const int line = (int)SendDlgItemMessageW(page, NV500_FS_LIST, LB_GETCURSEL, 0, 0);
    WORD count = 0;
    BYTE* table = nullptr;
    // Collect before the combo changes: the lines' item data index the old combo.
    NVWriteTtsTable(page, c, &count, &table);
    MakeDeviceFontCombo(page, c);
    // A table comes back only when the shown lines differ from the stored table. The list is
    // rebuilt from those edits, and the lines are rewritten so their text matches the new combo
    // rows.
    if (table) {
        MakeSubstList(page, c, count, table);
        ShowSubstLine(page, c, line < 0 ? 0 : line, SUBST_SELECT | SUBST_SHOW | SUBST_REWRITE);
        // The table came from HeapAlloc on c->heap in NVWriteTtsTable, so it is freed on that
        // heap.
        HeapFree(c->heap, 0, table);
    } else {
        // With no edits, or when the table could not be allocated, the list is rebuilt from the
        // stored table.
        MakeSubstList(page, c, c->ttsCount, c->ttsTable);
        ShowSubstLine(page, c, line < 0 ? 0 : line, SUBST_SELECT | SUBST_SHOW);
    }
    c->optionChangeFlags &= ~0x0004;
}

void OnFontSubstApply(HWND page, NVUiContext500* c)
{
    // With null outputs NVWriteTtsTable stores any changes in the printer's data instead of
    // handing them back.
    NVWriteTtsTable(page, c, nullptr, nullptr);
    c->deviceSheetKind |= 0x02;
    NVPageApplied500(page, c, c->pageFontSubst);
}

} // namespace

// ---- shared ------------------------------------------------------------------------------------

void NVPageApplied500(HWND page, NVUiContext500* c, HANDLE pageHandle)
{
    // Reports success for this page to the sheet through its callback, when one is set.
    if (c->sheetCallback)
        c->sheetCallback(c->sheetHandle, CPSFUNC_SET_RESULT, (LPARAM)pageHandle, CPSUI_OK);
    // PSNRET_NOERROR lets the sheet accept the apply.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
}

// Returns true when it handled the notification and set *answer; the caller then returns *answer
// from its dialog procedure.
bool NVPageCommonNotify500(HWND page, NVUiContext500* c, const NMHDR* n, DWORD helpTopic, BOOL* answer)
{
    switch (n->code) {
    case TTN_GETDISPINFOW: NVToolTipGetText((NMTTDISPINFOW*)n, c); *answer = TRUE; return true;
    case PSN_QUERYCANCEL: NVQuitHelp(page, c); *answer = FALSE; return true;
    case PSN_HELP: NVShowHelp(page, c, HELP_CONTEXT, helpTopic); *answer = TRUE; return true;
    // A result of FALSE lets the user leave the page.
    case PSN_KILLACTIVE: SetWindowLongPtrW(page, DWLP_MSGRESULT, FALSE); *answer = TRUE; return true;
    default: return false;
    }
}

BOOL NVWriteTtsTable(HWND page, NVUiContext500* c, WORD* outCount, BYTE** outTable)
{
    const int lines = NVListCount500(page, NV500_FS_LIST);
    // One more entry than there are lines is allocated, so a list with no lines still gets a valid
    // zeroed block.
    BYTE* table = (BYTE*)HeapAlloc(c->heap, HEAP_ZERO_MEMORY, TTS_ENTRY * (size_t(lines) + 1));
    if (!table)
        return FALSE;
    WORD n = 0;
    for (int i = 0; i < lines; ++i) {
        // Lines with item data 0 (no substitution) and lines without a tab are left out, so n
        // counts only real substitutions.
        if (!NVListData500(page, NV500_FS_LIST, i))
            continue;
        const std::u16string text = ListText(page, NV500_FS_LIST, i);
        const size_t tab = text.find(u'\t');
        if (tab == std::u16string::npos)
            continue;
        BYTE* e = table + TTS_ENTRY * n++;
        PutField((WCHAR*)e, 32, text.substr(0, tab));
        PutField((WCHAR*)(e + 64), 32, text.substr(tab + 1));
    }
    // The table counts as changed when its length differs or any entry's face or font differs from
    // the stored table in the same position.
    bool changed = n != c->ttsCount;
    for (WORD i = 0; !changed && i < n; ++i)
        changed = EntryFace(table + TTS_ENTRY * i) != EntryFace(c->ttsTable + TTS_ENTRY * i) ||
                  EntryFont(table + TTS_ENTRY * i) != EntryFont(c->ttsTable + TTS_ENTRY * i);
    if (!changed) {
        HeapFree(c->heap, 0, table);
        return TRUE;
    }
    // With both outputs given, the changed table goes to the caller, who must free it with
    // HeapFree on c->heap.
    if (outCount && outTable) {
        *outCount = n;
        *outTable = table;
        return TRUE;
    }
    // The table first and the count last: a count is never left standing
    // over a table that was not written.
    BOOL ok = SetPrinterDataW(c->printer, (LPWSTR)u"NVTTSTable", REG_BINARY, table, DWORD(TTS_ENTRY) * n) ==
              ERROR_SUCCESS;
    // The count is written only if the table was written; a failed table write leaves the stored
    // count alone.
    const DWORD count = n;
    ok = ok && SetPrinterDataW(c->printer, (LPWSTR)u"NVNumberTTSTable", REG_DWORD, (LPBYTE)&count, sizeof count) ==
                   ERROR_SUCCESS;
    if (ok) {
        // What is stored now is what the next comparison is made against.
        BYTE* kept = (BYTE*)NVAllocMem(DWORD(TTS_ENTRY) * (n ? n : 1));
        if (kept) {
            NVCopyMem(kept, table, DWORD(TTS_ENTRY) * n);
            NVFreeMem(c->ttsTable);
            c->ttsTable = kept;
            c->ttsCount = n;
        }
    }
    HeapFree(c->heap, 0, table);
    return ok;
}

INT_PTR CALLBACK fnPrinterSettingPage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Messages that come before the context is known return FALSE and get default handling.
    NVUiContext500* c = NVPageContext500(page, msg, lParam);
    if (!c)
        return FALSE;
    switch (msg) {
    case WM_INITDIALOG: {
        MakeSlotPaperCombo(page, c);
        const INT stop = 80;
        // Tab stop at 80 dialog units for the source-name column of the slot list.
        SendDlgItemMessageW(page, NV500_PS_SLOTS, LB_SETTABSTOPS, 1, (LPARAM)&stop);
        MakeSourceSlotList(page, c);
        ShowSourceSlot(page, c, c->modelRecord->miDefSource, SLOT_SELECT | SLOT_NAME | SLOT_PAPER);
        NVDlgDestroy500(page, NV500_PS_UNUSED);
        if (!c->mayChange)
            NVDlgEnable500(page, NV500_PS_PAPERS, FALSE);
        // The applied bit and the rebuild bit both start cleared each time the page is created.
        c->deviceSheetKind &= ~0x01u;
        c->optionChangeFlags &= ~0x0001;
        NVDlgStart500(page, c, 0);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case NV500_PAGE_VERSION:
            if (HIWORD(wParam) == BN_CLICKED)
                NVShowVersionDialog(page, c);
            return TRUE;
        case NV500_PS_SLOTS:
            if (HIWORD(wParam) == LBN_SELCHANGE) {
                const int line = (int)SendDlgItemMessageW(page, NV500_PS_SLOTS, LB_GETCURSEL, 0, 0);
                // The user already moved the selection, so only the name label and the paper combo
                // are refreshed.
                if (line >= 0 && line < SlotCount(c)) {
                    WORD source;
                    std::memcpy(&source, &c->deviceProperty->dpSourceSlots[line].wSourceId, 2);
                    ShowSourceSlot(page, c, source, SLOT_NAME | SLOT_PAPER);
                }
            }
            return TRUE;
        case NV500_PS_PAPERS:
            if (HIWORD(wParam) == CBN_SELCHANGE)
                OnSlotPaperComboChange(page, c);
            return TRUE;
        }
        return FALSE;
    case WM_NOTIFY:
        // Help topic 2000 is the same one that kPrinterSettingHelp pairs with each control.
        return Notify(page, c, (const NMHDR*)lParam, 2000, &OnPrinterSettingSetActive, &OnPrinterSettingApply);
    case WM_HELP:
    case WM_CONTEXTMENU: return NVDlgHelp500(page, c, msg, wParam, lParam, kPrinterSettingHelp);
    case WM_DESTROY: NVToolTipDestroy(0); return FALSE;
    }
    return FALSE;
}

INT_PTR CALLBACK fnFontSubstPage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Same context lookup as the Printer Setting page; the tooltip and start calls use 2 where
    // that page uses 0.
    NVUiContext500* c = NVPageContext500(page, msg, lParam);
    if (!c)
        return FALSE;
    switch (msg) {
    case WM_INITDIALOG:
        MakeDeviceFontCombo(page, c);
        // The page starts from the stored table and count kept in the context.
        MakeSubstList(page, c, c->ttsCount, c->ttsTable);
        ShowSubstLine(page, c, 0, SUBST_SELECT | SUBST_SHOW);
        if (!c->mayChange) {
            NVDlgEnable500(page, NV500_FS_FONTS, FALSE);
            NVDlgEnable500(page, NV500_FS_DEFAULT, FALSE);
        }
        c->deviceSheetKind &= ~0x02u;
        c->optionChangeFlags &= ~0x0004;
        NVDlgStart500(page, c, 2);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case NV500_PAGE_VERSION:
            if (HIWORD(wParam) == BN_CLICKED)
                NVShowVersionDialog(page, c);
            return TRUE;
        case NV500_FS_DEFAULT: OnSubstDefaultBtn(page, c); return TRUE;
        case NV500_FS_LIST:
            if (HIWORD(wParam) == LBN_SELCHANGE)
                ShowSubstLine(page, c, (int)SendDlgItemMessageW(page, NV500_FS_LIST, LB_GETCURSEL, 0, 0),
                              SUBST_SELECT | SUBST_SHOW);
            return TRUE;
        case NV500_FS_FONTS:
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                const int line = (int)SendDlgItemMessageW(page, NV500_FS_LIST, LB_GETCURSEL, 0, 0);
                const int row = NVComboCur500(page, NV500_FS_FONTS);
                // The chosen combo row becomes the selected line's item data first, because the
                // rewrite takes the new font text from that row.
                if (line >= 0 && row >= 0) {
                    SendDlgItemMessageW(page, NV500_FS_LIST, LB_SETITEMDATA, line, row);
                    ShowSubstLine(page, c, line, SUBST_REWRITE | SUBST_SHOW);
                }
            }
            return TRUE;
        }
        return FALSE;
    case WM_NOTIFY:
        // Help topic 2200 matches the topic paired with each control in kFontSubstHelp.
        return Notify(page, c, (const NMHDR*)lParam, 2200, &OnFontSubstSetActive, &OnFontSubstApply);
    case WM_HELP:
    case WM_CONTEXTMENU: return NVDlgHelp500(page, c, msg, wParam, lParam, kFontSubstHelp);
    case WM_DESTROY: NVToolTipDestroy(2); return FALSE;
    }
    return FALSE;
}
