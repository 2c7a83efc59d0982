// The Windows 2000 user interface's property pages that carry controls:
// Basic Settings (1000), Layout (1001), Overlay (1002), Document Optional Settings (1003), Printer Setting (1100), Device Optional
// Settings (1101) and Font Substitution (1102), in both language sets
// (2xxx the second), and the texts of their lists.
#include <deque>
#include <string>
#include <vector>
#include "monouires.h"

namespace {

const DWORD LABEL = SS_LEFT | WS_VISIBLE;
const DWORD GROUP = BS_GROUPBOX | WS_VISIBLE;
// BS_RADIOBUTTON does not check itself, so each page marks its radios from its settings.
const DWORD RADIO = BS_RADIOBUTTON | WS_TABSTOP | WS_VISIBLE;
const DWORD PUSH = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
const DWORD LIST = LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE | WS_BORDER;
const DWORD DROP = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE;
// LBS_OWNERDRAWFIXED leaves painting to the owner, with every entry the same height. The PICTURES
// list boxes use it.
const DWORD OWNERLIST = LBS_OWNERDRAWFIXED | WS_VISIBLE | WS_BORDER;
const DWORD OWNERBTN = BS_OWNERDRAW | WS_VISIBLE;
// Child-window style for property pages. DS_SETFONT makes each page use the "MS Shell Dlg" 8-point
// font given by NVAddMonoPageResources.
const DWORD PAGE = WS_CHILD | DS_SETFONT;
// The pages set their check boxes from the settings themselves.
const DWORD CHECK = BS_CHECKBOX | WS_TABSTOP | WS_VISIBLE;
const DWORD EDIT = ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP | WS_VISIBLE | WS_BORDER;
// UDS_SETBUDDYINT writes the arrows' position as a number into the buddy, and UDS_ALIGNRIGHT sets
// them at its right edge. On these pages each up-down directly follows its edit.
const DWORD UPDOWN = UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS | WS_VISIBLE;
const DWORD TRACK = TBS_AUTOTICKS | WS_TABSTOP | WS_VISIBLE;

// The settings preview, summary and picture of the document pages.
#define PICTURES                                                              \
    {"listbox", "", 10000, OWNERLIST, 4, 4, 96, 110},                         \
    {"listbox", "", 10001, OWNERLIST, 4, 118, 96, 60},                        \
    {"button", "", 10002, OWNERBTN, 4, 182, 96, 14}

// Each page template is 250 x 200. PICTURES takes the strip from x 4 to 100, so these controls
// start at x 106. A combo box's cy, 120 here, is the height with its list dropped down, not the
// height of the closed box.
const DLGITEMTEMPLATE kBasic[] = {
    PICTURES,
    {"static", "Paper &size:", 10100, LABEL, 106, 4, 60, 10},
    {"combobox", "", 10101, DROP, 168, 2, 80, 120},
    {"static", "Orientation", 10102, LABEL, 106, 18, 60, 10},
    {"button", "&Portrait", 10103, RADIO, 168, 16, 40, 12},
    {"button", "&Landscape", 10104, RADIO, 208, 16, 42, 12},
    {"static", "Paper s&ource:", 10105, LABEL, 106, 32, 60, 10},
    {"combobox", "", 10106, DROP, 168, 30, 80, 120},
    {"static", "Paper &type:", 10107, LABEL, 106, 46, 60, 10},
    {"combobox", "", 10108, DROP, 168, 44, 80, 120},
    {"button", "&Manual feed", 10109, CHECK, 106, 58, 70, 12},
    {"button", "Co&ntinuous", 10110, CHECK, 180, 58, 68, 12},
    {"static", "Resolution", 10111, LABEL, 106, 74, 60, 10},
    {"msctls_trackbar32", "", 10112, TRACK, 106, 84, 100, 14},
    {"combobox", "", 10113, DROP, 168, 72, 80, 120},
    {"static", "Low", 10115, LABEL, 106, 98, 30, 10},
    {"static", "High", 10116, LABEL, 180, 98, 26, 10},
    {"button", "Mo&re settings...", 10114, PUSH, 106, 110, 80, 14},
    {"static", "Output &tray:", 10117, LABEL, 106, 130, 60, 10},
    {"combobox", "", 10118, DROP, 168, 128, 80, 120},
    {"button", "O&ffset stacking", 10119, CHECK, 106, 144, 100, 12},
    {"static", "&Copies:", 10120, LABEL, 106, 162, 40, 10},
    {"edit", "", 10121, EDIT, 150, 160, 30, 12},
    {"msctls_updown32", "", 10122, UPDOWN, 180, 160, 10, 12},
    {"button", "Co&llate", 10123, CHECK, 196, 160, 50, 12},
    {"button", "&About...", 10003, PUSH, 186, 182, 60, 14},
};
// Controls that belong to a check box above them are indented to x 112, under that check box.
const DLGITEMTEMPLATE kLayout[] = {
    PICTURES,
    {"button", "&Fit to paper", 10201, CHECK, 106, 4, 140, 12},
    {"static", "Output &paper:", 10202, LABEL, 112, 18, 50, 10},
    {"combobox", "", 10203, DROP, 166, 16, 80, 120},
    {"button", "&Zoom", 10204, CHECK, 112, 30, 50, 12},
    {"edit", "", 10205, EDIT, 166, 30, 30, 12},
    {"msctls_updown32", "", 10206, UPDOWN, 196, 30, 10, 12},
    {"static", "%", 10207, LABEL, 208, 32, 10, 10},
    {"static", "Location:", 10208, LABEL, 112, 46, 40, 10},
    {"button", "&Upper left", 10209, RADIO, 154, 44, 46, 12},
    {"button", "C&entre", 10210, RADIO, 202, 44, 44, 12},
    {"button", "Print la&yout", 10211, CHECK, 106, 60, 80, 12},
    {"button", "Settings...", 10212, PUSH, 190, 58, 56, 14},
    {"button", "&Watermark", 10213, CHECK, 106, 76, 80, 12},
    {"button", "Settings...", 10214, PUSH, 190, 74, 56, 14},
    {"button", "&Rotate by 180 degrees", 10215, CHECK, 106, 92, 140, 12},
    {"button", "&Duplex", 10216, CHECK, 106, 108, 80, 12},
    {"button", "Settings...", 10217, PUSH, 190, 106, 56, 14},
    {"static", "Binding:", 10218, LABEL, 112, 124, 34, 10},
    {"button", "Left", 10219, RADIO, 148, 122, 32, 12},
    {"button", "Top", 10220, RADIO, 180, 122, 32, 12},
    {"button", "Right", 10221, RADIO, 212, 122, 34, 12},
    {"button", "&Staple", 10222, CHECK, 106, 138, 80, 12},
    {"static", "Position:", 10223, LABEL, 112, 152, 34, 10},
    {"button", "Top left", 10224, RADIO, 148, 150, 48, 12},
    {"button", "Top", 10225, RADIO, 198, 150, 48, 12},
    {"button", "Top right", 10226, RADIO, 148, 162, 48, 12},
    {"button", "Left", 10227, RADIO, 198, 162, 48, 12},
    {"button", "Right", 10228, RADIO, 148, 174, 48, 12},
    {"combobox", "", 10229, DROP, 198, 174, 48, 60},
};
// The group box 10400 spans y 4 to 44 and encloses the two radios at y 14 and 28.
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
// Form overlay is the only check box on these pages built with BS_AUTOCHECKBOX, so it toggles
// itself, unlike those built with CHECK.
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
// The printer pages have no PICTURES, so their controls start at x 4 and reach up to 240 units
// wide. About uses the same id, 10003, as on the Basic Settings page.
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
// 11104 is an empty static only 2 units high, spanning the page between the group box and the
// list.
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
// Default uses id 10004, the same id as the dialogs' Default button.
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

// count is filled by Count, which reads it from the array itself.
struct Page {
    WORD id;
    const char* title;
    const DLGITEMTEMPLATE* items;
    WORD count;
};
// N is deduced from the array reference, so the count cannot differ from the array's length.
// Example: kOverlay has 3 PICTURES items plus 9, so the count is 12.
template <size_t N>
constexpr WORD Count(const DLGITEMTEMPLATE (&)[N])
{
    return WORD(N);
}
// NVMonoPageHasTemplate also reads this list, so an id added here also drops the matching
// placeholder.
const Page kPages[] = {
    {1000, "Basic Settings", kBasic, Count(kBasic)},
    {1001, "Layout", kLayout, Count(kLayout)},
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
// Ids must be distinct, but texts may repeat: 1018 and 1031 both read " MB". Each entry becomes
// two strings.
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
    // The output trays and the messages of the Basic Settings and Layout pages.
    {258, u"Mailbox unit tray"},
    {1160, u"Face-down tray"},
    {1161, u"Face-up tray"},
    {1162, u"Mailbox bin"},
    {1163, u"Sorter"},
    {1164, u"Multibin: stacker mode"},
    {1165, u"Multibin: separator mode"},
    {1166, u"Staple tray"},
    {1167, u"Offset tray"},
    {9006, u"Two pages per sheet with binding needs duplex; print two pages per sheet without it?"},
    {9023, u"The sorter takes at most 10 copies. Use the face-down tray instead?"},
    {9024, u"The sorter takes at most 10 copies. Print 10 copies?"},
    {9029, u"Offset stacking is switched off for this output tray."},
    {9031, u"This paper cannot go to the chosen output tray. Use the face-down tray?"},
    {9032, u"This paper cannot be sorted. Use the face-down tray?"},
    {9033, u"This paper type can only go to the face-down or face-up tray."},
    {9034, u"Duplex printing is not possible with this paper type."},
    {9035, u"Offset stacking is not possible with this paper type."},
    {9037, u"This paper type can only go to the face-down or face-up tray; the face-down tray is used."},
    {9038, u"Duplex printing is switched off for this paper type."},
    {9039, u"Offset stacking is switched off for this paper type."},
    {9040, u"Offset stacking is switched off for this paper."},
    {9041, u"The sorter takes at most 5 copies. Use the face-down tray instead?"},
    {9042, u"The sorter takes at most 5 copies. Print 5 copies?"},
    {9050, u"Stapling needs one page per side of the sheet; print two pages per sheet without binding?"},
    {9052, u"Duplex printing is not possible with this paper; switch it off?"},
    {9053, u"Stapling is not possible with this paper; switch it off?"},
    {9502, u"This paper needs 300 dpi and the paper tray; change them?"},
    {9505, u"Duplex printing is not possible with these settings."},
    {9509, u"Stapled jobs go to the staple tray; the output tray is changed."},
    {9510, u"Stapling needs the staple tray; stapling is switched off."},
    {9511, u"This paper cannot be stapled."},
};

// The templates and texts that resource and string entries point to. Deques keep earlier elements
// in place as more are pushed.
struct Store {
    std::deque<DLGTEMPLATE> dialogs;
    std::deque<std::u16string> texts;
};
// A function-local static, created on first use and kept for the life of the process.
Store& TheStore()
{
    static Store s;
    return s;
}

}  // namespace

// Every call pushes 14 more templates and two strings per kTexts entry into the store and the
// vectors. Nothing here limits it to one call, unlike the dialog resources.
void NVAddMonoPageResources(std::vector<DelvoResource>& resources, std::vector<DelvoString>& strings)
{
    Store& s = TheStore();
    for (WORD set : {0, 1000})
        for (const Page& p : kPages) {
            // The size and style are the same for every page. The items come from the static
            // arrays, which outlive the store.
            s.dialogs.push_back({DELVO_DLG_MAGIC, PAGE, 0, 0, 0, 250, 200, p.title, "MS Shell Dlg", 8, p.items, p.count});
            // For example, 1102 for the first set and 2102 for the second.
            resources.push_back(
                {RT_DIALOG, MAKEINTRESOURCEA(p.id + set), &s.dialogs.back(), DWORD(sizeof(DLGTEMPLATE))});
        }
    // The first set's text goes under id + 10000 and the second's under id with " (2)" appended.
    // For example, 1001 gives 11001 "(No substitution)" and 1001 "(No substitution) (2)".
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
    // Ids of 2000 and up are brought back to their first-set id. For example, 2102 becomes 1102
    // and is found. 2004 becomes 1004 and is not found, so its placeholder is built. 3000 becomes
    // 2000, which is not in the list.
    const WORD base = id >= 2000 ? WORD(id - 1000) : id;
    for (const Page& p : kPages)
        if (p.id == base)
            return true;
    return false;
}
