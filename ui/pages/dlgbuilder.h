// Dialog templates of the user interface's own resources, both language
// sets from one list of controls: the served set at its 1xxx id, the
// English one at id + 1000. The pages, the settings dialogs and the
// watermark dialogs all build theirs here.
#pragma once
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>
#include "uires.h"

// One control of a template. Without a size it is stacked under the one
// before, as wide as the dialog allows; with one it stands where it says.
struct NVDlgItem {
    const char* cls;
    int id;
    DWORD style;
    const char* en;
    const char* pt;
    short x = 0, y = 0, cx = 0, cy = 0;
};

// Window classes the templates use.
namespace nvdlg {
inline const char* const BTN = "button";
inline const char* const STA = "static";
inline const char* const EDT = "edit";
inline const char* const CMB = "combobox";
inline const char* const LST = "listbox";
inline const char* const TRK = TRACKBAR_CLASSA;
inline const char* const UPD = UPDOWN_CLASSA;

// Styles every set of templates gives its buttons, labels, sliders, pages
// and dialogs alike; edit boxes, lists and spinners differ by set.
inline constexpr DWORD PUSH = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
inline constexpr DWORD DEFPUSH = BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
inline constexpr DWORD RADIO = BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE;
inline constexpr DWORD RADIOG = BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP | WS_VISIBLE;
inline constexpr DWORD CHECK = BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE;
inline constexpr DWORD GROUP = BS_GROUPBOX | WS_VISIBLE;
inline constexpr DWORD LABEL = SS_LEFT | WS_VISIBLE;
inline constexpr DWORD TRACK = TBS_AUTOTICKS | WS_TABSTOP | WS_VISIBLE;
inline constexpr DWORD PAGE = WS_CHILD | DS_SETFONT | DS_3DLOOK;
inline constexpr DWORD DIALOG = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_3DLOOK;
}  // namespace nvdlg

// How a set of templates lays its controls out.
struct NVDlgLayout {
    bool summary;     // the settings summary (picture, lines, illustration) at the left edge
    short left;       // where stacked controls start
    WORD pointSize;   // of the dialog font "MS Shell Dlg"
};

class NVDlgTemplates {
public:
    // Both language sets of one dialog; the templates live as long as the builder.
    void add(NVUiResourceBuilder& b, WORD servedId, DWORD style, short cx, short cy, const char* en, const char* pt,
             std::initializer_list<NVDlgItem> items, const NVDlgLayout& layout);
    // Tool-tip texts of every control added so far: its own label, or the
    // label before it for a control without one (a list, an edit box, a
    // slider), under the tip id the tool-tip table gives the control.
    void addTips(NVUiResourceBuilder& b);

private:
    std::deque<std::vector<DLGITEMTEMPLATE>> items_;
    std::deque<DLGTEMPLATE> dialogs_;
    std::deque<std::u16string> texts_;
};
