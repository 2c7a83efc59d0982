// The Windows 2000 user interface's property pages that carry controls:
// Overlay (1002), Document Optional Settings (1003), Printer Setting (1100), Device Optional
// Settings (1101) and Font Substitution (1102), in both language sets
// (2xxx the second), and the texts of their lists.
#include <deque>
#include <string>
#include <vector>
#include "monouires.h"

namespace {

const DWORD LABEL = SS_LEFT | WS_VISIBLE;
const DWORD GROUP = BS_GROUPBOX | WS_VISIBLE;
const DWORD RADIO = BS_RADIOBUTTON | WS_TABSTOP | WS_VISIBLE;
const DWORD PUSH = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
const DWORD LIST = LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE | WS_BORDER;
const DWORD DROP = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE;
const DWORD OWNERLIST = LBS_OWNERDRAWFIXED | WS_VISIBLE | WS_BORDER;
const DWORD OWNERBTN = BS_OWNERDRAW | WS_VISIBLE;
const DWORD PAGE = WS_CHILD | DS_SETFONT;

// The settings preview, summary and picture of the document pages.
#define PICTURES                                                              \
    {"listbox", "", 10000, OWNERLIST, 4, 4, 96, 110},                         \
    {"listbox", "", 10001, OWNERLIST, 4, 118, 96, 60},                        \
    {"button", "", 10002, OWNERBTN, 4, 182, 96, 14}

const DLGITEMTEMPLATE kDocOptions[] = {
    PICTURES,
    {"button", "Option information", 10400, GROUP, 106, 4, 140, 40},
    {"button", "Update automatically", 10401, RADIO, 112, 14, 130, 12},
    {"button", "Enter by hand", 10402, RADIO, 112, 28, 130, 12},
    {"button", "&Settings...", 10403, PUSH, 186, 48, 60, 14},
    {"listbox", "", 10405, LIST, 106, 66, 140, 90},
    {"button", "Status &sheet", 10406, PUSH, 106, 160, 70, 14},
    {"button", "Extended", 10407, GROUP, 106, 178, 140, 22},
    {"button", "&Extended settings...", 10408, PUSH, 112, 184, 128, 14},
};
const DLGITEMTEMPLATE kOverlay[] = {
    PICTURES,
    {"button", "&Form overlay", 10300, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 106, 4, 140, 12},
    {"button", "Form settings", 10301, GROUP, 106, 20, 140, 110},
    {"static", "F&orm:", 10302, LABEL, 112, 32, 40, 10},
    {"combobox", "", 10303, DROP, 112, 44, 128, 100},
    {"button", "&Print with the form", 10304, RADIO, 112, 62, 128, 12},
    {"button", "&Details...", 10305, PUSH, 180, 76, 60, 14},
    {"button", "&Create a form", 10306, RADIO, 112, 94, 128, 12},
    {"button", "Se&ttings...", 10307, PUSH, 180, 108, 60, 14},
    {"button", "&Edit forms...", 10308, PUSH, 106, 136, 70, 14},
};
const DLGITEMTEMPLATE kPrinterSetting[] = {
    {"static", "Paper &sources:", 11000, LABEL, 4, 4, 200, 10},
    {"listbox", "", 11001, LIST, 4, 16, 240, 90},
    {"static", "Source:", 11002, LABEL, 4, 112, 60, 10},
    {"static", "", 11003, LABEL, 66, 112, 180, 10},
    {"static", "&Paper:", 11004, LABEL, 4, 128, 60, 10},
    {"combobox", "", 11005, DROP, 66, 126, 180, 120},
    {"static", "", 11007, LABEL, 4, 146, 240, 10},
    {"button", "&About...", 10003, PUSH, 186, 182, 60, 14},
};
const DLGITEMTEMPLATE kDevOptions[] = {
    {"button", "Option information", 11100, GROUP, 4, 4, 240, 40},
    {"button", "Update automatically", 11101, RADIO, 10, 14, 150, 12},
    {"button", "Enter by hand", 11102, RADIO, 10, 28, 150, 12},
    {"button", "&Settings...", 11103, PUSH, 180, 26, 60, 14},
    {"static", "", 11104, SS_LEFT | WS_VISIBLE, 4, 48, 240, 2},
    {"listbox", "", 11105, LIST, 4, 54, 240, 110},
    {"button", "Printer &panel...", 11107, PUSH, 4, 170, 80, 14},
    {"button", "Status s&heet", 11108, PUSH, 90, 170, 70, 14},
};
const DLGITEMTEMPLATE kFontSubst[] = {
    {"static", "TrueType fonts and their printer fonts:", 11200, LABEL, 4, 4, 240, 10},
    {"listbox", "", 11201, LIST, 4, 16, 240, 100},
    {"static", "TrueType font:", 11202, LABEL, 4, 122, 70, 10},
    {"static", "", 11203, LABEL, 76, 122, 170, 10},
    {"static", "&Printer font:", 11204, LABEL, 4, 138, 70, 10},
    {"combobox", "", 11205, DROP, 76, 136, 170, 120},
    {"button", "&Default", 10004, PUSH, 120, 182, 60, 14},
    {"button", "&About...", 10003, PUSH, 186, 182, 60, 14},
};

struct Page {
    WORD id;
    const char* title;
    const DLGITEMTEMPLATE* items;
    WORD count;
};
template <size_t N>
constexpr WORD Count(const DLGITEMTEMPLATE (&)[N])
{
    return WORD(N);
}
const Page kPages[] = {
    {1002, "Overlay", kOverlay, Count(kOverlay)},
    {1003, "Optional Settings", kDocOptions, Count(kDocOptions)},
    {1100, "Printer Setting", kPrinterSetting, Count(kPrinterSetting)},
    {1101, "Optional Settings", kDevOptions, Count(kDevOptions)},
    {1102, "Font Substitution", kFontSubst, Count(kFontSubst)},
};

// Texts of the pages (the same in both sets, the second marked).
struct Text {
    UINT id;
    const char16_t* text;
};
const Text kTexts[] = {
    {1001, u"(No substitution)"},
    {1017, u"Installed memory"},
    {1018, u" MB"},
    {1031, u" MB"},
    {1019, u"Font cards"},
    {1023, u"Paper feeders"},
    {1025, u"Output options"},
    {1032, u"Hard disk"},
    {1033, u"Installed"},
    {1034, u"Not installed"},
    {1035, u"Duplex unit"},
    {1036, u"Installed"},
    {1037, u"Not installed"},
    {9047, u"Rotation is switched off for form overlays."},
};

struct Store {
    std::deque<DLGTEMPLATE> dialogs;
    std::deque<std::u16string> texts;
};
Store& TheStore()
{
    static Store s;
    return s;
}

}  // namespace

void NVAddMonoPageResources(std::vector<DelvoResource>& resources, std::vector<DelvoString>& strings)
{
    Store& s = TheStore();
    for (WORD set : {0, 1000})
        for (const Page& p : kPages) {
            s.dialogs.push_back({DELVO_DLG_MAGIC, PAGE, 0, 0, 0, 250, 200, p.title, "MS Shell Dlg", 8, p.items, p.count});
            resources.push_back(
                {RT_DIALOG, MAKEINTRESOURCEA(p.id + set), &s.dialogs.back(), DWORD(sizeof(DLGTEMPLATE))});
        }
    for (const Text& t : kTexts) {
        s.texts.push_back(t.text);
        strings.push_back({t.id + 10000, (const WCHAR*)s.texts.back().c_str()});
        s.texts.push_back(std::u16string(t.text) + u" (2)");
        strings.push_back({t.id, (const WCHAR*)s.texts.back().c_str()});
    }
}

// Whether a page template is one of these (the placeholders leave it out).
bool NVMonoPageHasTemplate(WORD id)
{
    const WORD base = id >= 2000 ? WORD(id - 1000) : id;
    for (const Page& p : kPages)
        if (p.id == base)
            return true;
    return false;
}
