// The UI resource table of the Windows 2000 user interface.
#include "monouires.h"
#include <deque>
#include <string>
#include <vector>

namespace {

// The Table constructor stores first under id + 10000 and second under id. For example, 9000 gives
// 19000 "Warning" and 9000 "Warning (2)".
struct Text {
    UINT id;
    const char16_t* first;    // the model's language
    const char16_t* second;   // the second language
};

// Captions and the texts this part of the interface shows.
const Text kTexts[] = {
    {9000, u"Warning", u"Warning (2)"},
    {9500, u"Error", u"Error (2)"},
    {1009, u"Graylume", u"Graylume (2)"},
    {1010, u"Halftone", u"Halftone (2)"},
    {1014, u"Fit to paper", u"Fit to paper (2)"},
    {1016, u"No halftoning", u"No halftoning (2)"},
    {1027, u"Zentrim", u"Zentrim (2)"},
    {1028, u"Toner save", u"Toner save (2)"},
    {1029, u" on", u" on (2)"},
    {1030, u" off", u" off (2)"},
    {1060, u"300 dpi", u"300 dpi (2)"},
    {1061, u"600 dpi", u"600 dpi (2)"},
    {1062, u"1200 dpi", u"1200 dpi (2)"},
    {1070, u"300 dpi enhanced", u"300 dpi enhanced (2)"},
    {1071, u"600 dpi enhanced", u"600 dpi enhanced (2)"},
    {1072, u"1200 dpi enhanced", u"1200 dpi enhanced (2)"},
};

// Tool-tip strings 7000-7543: what the pointed-at control sets.
struct TipRange {
    // The bounds are inclusive, and each id gets two generated texts. For example, {7000, 7012}
    // covers 13 ids and yields 26 strings, 17000-17012 and 7000-7012.
    UINT first, last;
    const char16_t* topic;
};
const TipRange kTips[] = {
    {7000, 7012, u"Basic settings"},   {7020, 7041, u"Layout"},
    {7050, 7056, u"Optional settings"}, {7060, 7065, u"Overlay"},
    {7080, 7083, u"Utility"},           {7200, 7202, u"Printer setting"},
    {7220, 7221, u"Font substitution"}, {7240, 7245, u"Device options"},
    {7260, 7263, u"Device utility"},    {7300, 7311, u"Installed options"},
    {7320, 7334, u"Duplex and layout"}, {7340, 7358, u"Extended settings"},
    {7380, 7383, u"More settings"},     {7400, 7407, u"Custom settings"},
    {7420, 7429, u"Watermark"},         {7440, 7440, u"Watermark preview"},
    {7460, 7464, u"User paper size"},   {7480, 7494, u"Printer panel"},
    {7500, 7500, u"Output paper"},      {7520, 7520, u"Version"},
    {7540, 7543, u"Status monitor"},
};

// These are candidate placeholder pages. Ids that NVMonoPageHasTemplate reports are skipped, which
// with the pages list leaves only 1004 and 1103 per set.
struct PageTemplate {
    WORD id;
    const char* title;
};
const PageTemplate kPages[] = {
    {1000, "Basic Settings"}, {1001, "Layout"}, {1002, "Overlay"}, {1003, "Optional Settings"},
    {1004, "Utility"}, {1100, "Printer Setting"}, {1101, "Optional Settings"}, {1102, "Font Substitution"},
    {1103, "Utility"},
};

// The version dialog: an empty static under NV500_VERSION_TEXT_ID and an OK button.
const DLGITEMTEMPLATE kVersionItems[] = {
    {"static", "", NV500_VERSION_TEXT_ID, SS_LEFT | WS_VISIBLE, 10, 10, 160, 10},
    {"button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 65, 30, 50, 14},
};
const DLGITEMTEMPLATE kPageItems[] = {
    {"static", "", 10001, SS_LEFT | WS_VISIBLE, 10, 10, 200, 10},
};

// Holds all storage the module table points into. Templates and texts go in deques so their
// addresses never move. The vectors are read through data() only once everything has been
// appended.
struct Table {
    std::deque<DLGTEMPLATE> dialogs;
    std::deque<std::u16string> texts;
    std::vector<DelvoResource> resources;
    std::vector<DelvoString> strings;
    DelvoModuleTable table = {};

    // The items must outlive the table; the static arrays used here do.
    void Dialog(WORD id, const char* title, const DLGITEMTEMPLATE* items, WORD count, SHORT cx, SHORT cy,
                DWORD style)
    {
        dialogs.push_back({DELVO_DLG_MAGIC, style, 0, 0, 0, cx, cy, title, "MS Shell Dlg", 8, items, count});
        resources.push_back({RT_DIALOG, MAKEINTRESOURCEA(id), &dialogs.back(), DWORD(sizeof(DLGTEMPLATE))});
    }
    void String(UINT id, std::u16string text)
    {
        texts.push_back(std::move(text));
        strings.push_back({id, (const WCHAR*)texts.back().c_str()});
    }

    Table()
    {
        // Set 0 gives the 1xxx templates and set 1000 gives the 2xxx ones.
        for (WORD set : {0, 1000}) {
            for (const PageTemplate& p : kPages)
                if (!NVMonoPageHasTemplate(p.id))
                    Dialog(WORD(p.id + set), p.title, kPageItems, 1, 250, 200, WS_CHILD);
            Dialog(WORD(1214 + set), "Version", kVersionItems, 2, 180, 50,
                   WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
        }
        for (const Text& t : kTexts) {
            String(t.id + 10000, t.first);
            String(t.id, t.second);
        }
        for (const TipRange& r : kTips)
            for (UINT id = r.first; id <= r.last; ++id) {
                const std::u16string topic = r.topic;
                String(id + 10000, topic + u": what this control sets");
                String(id, topic + u": what this control sets (2)");
            }
        // The other files append to the same vectors, so these calls must come before the data()
        // pointers are taken below.
        NVAddMonoDialogResources(resources, strings);
        NVAddMonoPageResources(resources, strings);
        NVAddMonoPreviewBitmaps(resources);
        // Taken after the last push_back, because any push_back could reallocate and leave an
        // earlier pointer dangling.
        table.resources = resources.data();
        table.resourceCount = DWORD(resources.size());
        table.strings = strings.data();
        table.stringCount = DWORD(strings.size());
    }
};

} // namespace

// The first call builds the table, and every call returns the same one.
const DelvoModuleTable* NVMonoUiResourceTable()
{
    static const Table t;
    return &t.table;
}
