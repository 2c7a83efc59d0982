// The Windows 2000 user interface's dialog templates (1200-1213 in the
// model's language, 2200-2213 in the second) and the strings they show:
// combo entries, list entries and the messages of the dialogs.
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>
#include "monouires.h"

namespace {

// One control of a dialog built by Templates::add. Controls are stacked at x 4 in list order, each
// one unit below the previous. A zero cy gives a height of 12. A zero cx gives the dialog width
// less 8, which is 212 at the default width of 220.
struct Item {
    const char* cls;
    int id;
    DWORD style;
    const char* text;
    SHORT cx = 0, cy = 0;   // 0: a one-line control across the dialog
};

// Window class names copied into the item templates. TRK and UPD are the ANSI trackbar and up-down
// class names from the common-controls header.
const char* const BTN = "button";
const char* const STA = "static";
const char* const EDT = "edit";
const char* const CMB = "combobox";
const char* const LST = "listbox";
const char* const TRK = TRACKBAR_CLASSA;
const char* const UPD = UPDOWN_CLASSA;

// PUSH and DEFPUSH differ only in the default-button style. kOk is the only item built with
// DEFPUSH, so in the dialogs that carry it OK is the default button.
const DWORD PUSH = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
const DWORD DEFPUSH = BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
// The dialogs set their radios themselves (their groups are not laid out as groups).
const DWORD RADIO = BS_RADIOBUTTON | WS_TABSTOP | WS_VISIBLE;
// BS_AUTOCHECKBOX lets a check box toggle its own state when clicked. The property pages' CHECK
// uses BS_CHECKBOX instead, which the pages set themselves.
const DWORD CHECK = BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE;
const DWORD GROUP = BS_GROUPBOX | WS_VISIBLE;
const DWORD LABEL = SS_LEFT | WS_VISIBLE;
const DWORD ICON = SS_ICON | WS_VISIBLE;
// Owner-drawn buttons, painted by the dialog's owner. In these dialogs each is given an explicit
// 20 x 20 size.
const DWORD OWNERBTN = BS_OWNERDRAW | WS_VISIBLE;
const DWORD EDIT = ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP | WS_VISIBLE | WS_BORDER;
// CBS_DROPDOWNLIST gives a combo box whose entries can be picked but not typed.
const DWORD DROP = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE;
const DWORD LIST = LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE | WS_BORDER;
// LBS_MULTIPLESEL toggles the selection of each entry clicked. It is used only for the three
// option lists of Installed Options; LIST allows one selection.
const DWORD MLIST = LBS_NOTIFY | LBS_MULTIPLESEL | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE | WS_BORDER;
const DWORD TRACK = TBS_AUTOTICKS | WS_TABSTOP | WS_VISIBLE;
// UDS_SETBUDDYINT makes the arrows write their position as a number into the buddy.
// UDS_NOTHOUSANDS leaves out the thousands separator, and UDS_ALIGNRIGHT puts the arrows at the
// buddy's right edge. In every dialog here, each UPD item comes directly after an EDT item.
const DWORD UPDOWN = UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS | WS_VISIBLE;
// DS_SETFONT makes the dialog use the font named in its template. add always passes "MS Shell Dlg"
// at 8 points.
const DWORD DIALOG = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;

// Buttons shared by most dialogs. The Font Substitution page uses the same id, 10004, for its
// Default button.
const Item kOk = {BTN, IDOK, DEFPUSH, "OK"};
const Item kCancel = {BTN, IDCANCEL, PUSH, "Cancel"};
const Item kHelp = {BTN, 10005, PUSH, "&Help"};
const Item kDefault = {BTN, 10004, PUSH, "&Default"};

// One string-table entry. Templates::string turns each one into two entries, one per language set.
struct Strings {
    UINT id;
    const char16_t* text;
};

// Strings of the dialogs, the same text in both sets (the second marked).
const Strings kStrings[] = {
    {7, u"A4"}, {1, u"Letter"}, {3, u"Legal"}, {4, u"Statement"}, {5, u"Executive"}, {8, u"A5"},
    {10, u"B5"}, {11, u"Folio"}, {12, u"Envelope #10"}, {13, u"Envelope DL"}, {14, u"Envelope C5"},
    {15, u"Envelope C6"}, {16, u"Envelope B5"}, {17, u"Envelope Monarch"}, {26, u"Custom paper 515"},
    {27, u"Custom paper 516"}, {20, u"User Defined Size"},
    {1002, u"None"}, {1003, u"No paper feeder"}, {1015, u"No output option"},
    {1050, u"Raster"}, {1051, u"Standard"},
    {1105, u"Enabled"}, {1106, u"Disabled"}, {1107, u"seconds"}, {1108, u"Fast"}, {1109, u"Normal"},
    {1110, u"Off"}, {1111, u"Nibble"}, {1112, u"ECP"}, {1113, u"Normal"}, {1114, u"Maximum"},
    {1115, u"Minimum"}, {1116, u"Ignore"}, {1117, u"Space"}, {1118, u"Auto"}, {1119, u"On"},
    {1150, u"Center"}, {1151, u"Top left"}, {1152, u"Top right"}, {1153, u"Bottom left"},
    {1154, u"Bottom right"},
    {9010, u"A watermark cannot be printed in raster mode."},
    {9011, u"At most 20 entries can be kept. Delete one first."},
    {9012, u"This name exists. Overwrite it?"},
    {9013, u"Delete this entry?"},
    {9014, u"Delete"},
    {9015, u"Enter a name."},
    {9016, u"This name is not in the list."},
    {9017, u"This name cannot be used."},
    {9019, u"Select a bitmap file."},
    {9020, u"Enter the watermark text."},
    {9027, u"This paper can only go to the face-down or face-up tray."},
    {9036, u"Offset stacking is not possible with this paper."},
    {9043, u"The binding margins and the start page will be reset. Continue?"},
    {9044, u"Forms cannot be created in raster mode."},
    {9045, u"Overwrite the selected paper size?"},
    {9046, u"This size is the output paper of Fit to paper; switch that off?"},
    {9048, u"Stapling is not available with this paper; it will be switched off."},
    {9049, u"This staple position is not available; the first one will be used."},
    {9051, u"Stapling will be switched off. Continue?"},
    {9501, u"The value is outside the limits."},
    {9503, u"This paper needs 300 dpi."},
    {9504, u"Duplex printing is not possible with this paper. Continue?"},
    {9506, u"Zoom cannot be switched off for the current paper."},
    {9507, u"User Defined Size"},
};

// Builds dialog templates and string entries and appends them to the caller's resource and string
// vectors. Those entries hold only pointers into this object's deques. A deque keeps earlier
// elements at their addresses when more are pushed at the back, which keeps those pointers valid
// as dialogs are added. The object must therefore live as long as the table that uses the vectors.
class Templates {
public:
    Templates(std::vector<DelvoResource>& resources, std::vector<DelvoString>& strings)
        : resources_(resources), strings_(strings) {}

    // Builds the dialog twice from one item list: set 0 under id, and set 1 under id + 1000 with "
    // (2)" after the title. Each control's y is the previous y plus its height plus 1, starting at
    // 4, and the dialog is the final y plus 4 tall. Example, 1211: three 12-high rows give y 4, 17
    // and 30, a final y of 43, and a dialog height of 47.
    void add(WORD id, const char* title, std::initializer_list<Item> items, SHORT cx = 220)
    {
        for (int set = 0; set < 2; ++set) {
            // The item vector is filled completely before out.data() is taken below. A pointer
            // taken earlier would dangle once push_back reallocated.
            std::vector<DLGITEMTEMPLATE>& out = items_.emplace_back();
            SHORT y = 4;
            for (const Item& i : items) {
                const SHORT w = i.cx ? i.cx : SHORT(cx - 8);
                const SHORT h = i.cy ? i.cy : SHORT(12);
                out.push_back({i.cls, i.text, WORD(i.id), i.style, 4, y, w, h});
                y = SHORT(y + h + 1);
            }
            // Each title lives in its own deque element and is never changed afterwards, so its
            // c_str pointer stays valid for the template.
            titles_.push_back(std::string(title) + (set ? " (2)" : ""));
            dialogs_.push_back({DELVO_DLG_MAGIC, DIALOG, 0, 0, 0, cx, SHORT(y + 4), titles_.back().c_str(),
                                "MS Shell Dlg", 8, out.data(), WORD(out.size())});
            // For example, 1200 for the first set and 2200 for the second.
            const WORD rid = WORD(set ? id + 1000 : id);
            // The resource data is the DLGTEMPLATE struct itself, of size sizeof(DLGTEMPLATE). Its
            // title and item pointers lead into this object's storage.
            resources_.push_back({RT_DIALOG, MAKEINTRESOURCEA(rid), &dialogs_.back(), DWORD(sizeof(DLGTEMPLATE))});
        }
    }
    // The first set's entry goes under id + 10000 with the plain text, and the second under id
    // with " (2)" appended. For example, {7, "A4"} gives 10007 "A4" and 7 "A4 (2)". Both texts are
    // copied into texts_, so the entries point at storage this object owns.
    void string(UINT id, const char16_t* text)
    {
        texts_.push_back(text);
        strings_.push_back({id + 10000, (const WCHAR*)texts_.back().c_str()});
        texts_.push_back(std::u16string(text) + u" (2)");
        strings_.push_back({id, (const WCHAR*)texts_.back().c_str()});
    }

private:
    std::vector<DelvoResource>& resources_;
    std::vector<DelvoString>& strings_;
    // One item vector per built dialog, which is two per add call.
    std::deque<std::vector<DLGITEMTEMPLATE>> items_;
    std::deque<DLGTEMPLATE> dialogs_;
    std::deque<std::string> titles_;
    std::deque<std::u16string> texts_;
};

// The 13 add calls give 26 dialog resources, and then each kStrings entry adds two strings. The
// 1200 dialog is the tallest case of the height rule: 4 owner-drawn rows of 21 units plus 24
// one-line rows of 13 give a final y of 4 + 84 + 312 = 400, so the dialog is 404 high.
void Build(Templates& t)
{
    t.add(1200, "More Settings",
          {{STA, 15022, LABEL, "Print quality"}, {STA, 15023, LABEL, "600 dpi"}, {TRK, 15024, TRACK, ""},
           {STA, 15025, LABEL, "300 dpi"}, {BTN, 15026, CHECK, "1200 dpi"}, {BTN, 15000, GROUP, "Graphics"},
           {BTN, 15001, RADIO, "No halftoning"}, {BTN, 15002, RADIO, "Halftoning"}, {BTN, 15003, RADIO, "Graylume"},
           {STA, 15006, LABEL, "Smooth"}, {TRK, 15004, TRACK, ""}, {STA, 15008, LABEL, "Sharp"},
           {STA, 15011, LABEL, "Light"}, {TRK, 15009, TRACK, ""}, {STA, 15013, LABEL, "Dark"},
           {BTN, 15018, OWNERBTN, "", 20, 20}, {BTN, 15019, OWNERBTN, "", 20, 20},
           {BTN, 15020, OWNERBTN, "", 20, 20}, {BTN, 15021, OWNERBTN, "", 20, 20},
           {BTN, 15014, CHECK, "Printer halftone"}, {BTN, 15017, PUSH, "Color adjustment"},
           {BTN, 15016, CHECK, "Zentrim"}, {BTN, 15015, CHECK, "Toner save"},
           {BTN, 15027, CHECK, "High-speed graphics output"}, kOk, kCancel, kHelp, kDefault});
    // The seven 20 x 20 owner-drawn buttons (15112-15118) are listed between the radios, so each
    // sits in its own row among them.
    t.add(1201, "Print Layout",
          {{BTN, 15100, GROUP, "Pages per sheet"}, {BTN, 15101, RADIO, "2 pages"}, {BTN, 15102, RADIO, "4 pages"},
           {BTN, 15103, GROUP, "Page order"}, {BTN, 15104, RADIO, "Left to right"},
           {BTN, 15105, RADIO, "Right to left"}, {BTN, 15106, RADIO, "Top to bottom"},
           {BTN, 15112, OWNERBTN, "", 20, 20}, {BTN, 15113, OWNERBTN, "", 20, 20},
           {BTN, 15114, OWNERBTN, "", 20, 20}, {BTN, 15107, RADIO, "Z order"}, {BTN, 15108, RADIO, "Reverse Z"},
           {BTN, 15109, RADIO, "Reverse N"}, {BTN, 15110, RADIO, "N order"}, {BTN, 15115, OWNERBTN, "", 20, 20},
           {BTN, 15116, OWNERBTN, "", 20, 20}, {BTN, 15117, OWNERBTN, "", 20, 20},
           {BTN, 15118, OWNERBTN, "", 20, 20}, {BTN, 15111, CHECK, "Print the frame"},
           {BTN, 15119, CHECK, "Binding method"}, {BTN, 15120, GROUP, "Open from"}, {BTN, 15121, RADIO, "Left"},
           {BTN, 15122, RADIO, "Right"}, {BTN, 15123, RADIO, "Top"}, {BTN, 15124, RADIO, "Bottom"}, kOk, kCancel,
           kHelp});
    // The first control, an empty 64 x 74 static, is the only item in this dialog with its own
    // size. Every other control takes the default row.
    t.add(1202, "Watermark",
          {{STA, 15200, LABEL, "", 64, 74}, {STA, 15201, LABEL, "Name"}, {CMB, 15202, DROP, ""},
           {BTN, 15203, PUSH, "New/Delete"}, {BTN, 15204, CHECK, "First page only"}, {STA, 15205, LABEL, "Type"},
           {BTN, 15206, RADIO, "Text"}, {BTN, 15207, RADIO, "Bitmap"}, {BTN, 15208, GROUP, "Bitmap"},
           {STA, 15209, LABEL, "File"}, {EDT, 15210, EDIT, ""}, {BTN, 15211, PUSH, "Browse..."},
           {BTN, 15212, GROUP, "Text"}, {STA, 15213, LABEL, "Text"}, {EDT, 15214, EDIT, ""},
           {STA, 15215, LABEL, "Font"}, {CMB, 15216, DROP, ""}, {BTN, 15217, CHECK, "B"},
           {BTN, 15218, CHECK, "I"}, {STA, 15219, LABEL, "Angle"}, {EDT, 15220, EDIT, ""},
           {UPD, 15221, UPDOWN, ""}, {STA, 15222, LABEL, "Location"}, {CMB, 15223, DROP, ""},
           {BTN, 15224, GROUP, "Offset"}, {STA, 15225, LABEL, "X"}, {TRK, 15226, TRACK, ""},
           {STA, 15227, LABEL, "Y"}, {TRK, 15228, TRACK, ""}, {BTN, 15229, GROUP, "Intensity"},
           {STA, 15230, LABEL, "Light"}, {TRK, 15231, TRACK, ""}, {STA, 15232, LABEL, "Dark"},
           {STA, 15233, LABEL, ""}, {BTN, 15234, GROUP, "Size"}, {TRK, 15235, TRACK, ""},
           {BTN, 15236, GROUP, "Print"}, {BTN, 15237, RADIO, "Front"}, {BTN, 15238, RADIO, "Back"}, kOk, kCancel,
           kHelp, kDefault});
    // Each binding margin is an edit followed by its up-down and an "mm" label, once for the front
    // and once for the back.
    t.add(1203, "Duplex Settings",
          {{BTN, 15300, GROUP, "Binding margin"}, {STA, 15301, ICON, ""}, {STA, 15302, LABEL, "Front"},
           {EDT, 15303, EDIT, ""}, {UPD, 15304, UPDOWN, ""}, {STA, 15305, LABEL, "mm"}, {STA, 15306, ICON, ""},
           {STA, 15307, LABEL, "Back"}, {EDT, 15308, EDIT, ""}, {UPD, 15309, UPDOWN, ""},
           {STA, 15310, LABEL, "mm"}, {STA, 15311, LABEL, "Start page"}, {BTN, 15312, RADIO, "From the front"},
           {BTN, 15313, RADIO, "From the back"}, kOk, kCancel, kHelp, kDefault});
    // The three MLIST boxes get 40 units of height through cy. The plain LIST boxes 15411 and
    // 15412 keep the 12-unit default.
    t.add(1204, "Installed Options",
          {{STA, 15401, LABEL, "Memory"}, {CMB, 15402, DROP, ""}, {STA, 15403, LABEL, "KB"},
           {STA, 15404, LABEL, "MB"}, {STA, 15405, LABEL, "Font cards"}, {LST, 15406, MLIST, "", 0, 40},
           {STA, 15407, LABEL, "Paper feeders"}, {LST, 15408, MLIST, "", 0, 40},
           {STA, 15409, LABEL, "Output options"}, {LST, 15410, MLIST, "", 0, 40}, {LST, 15411, LIST, ""},
           {LST, 15412, LIST, ""}, {STA, 15414, LABEL, "Multibin mode"}, {CMB, 15415, DROP, ""},
           {STA, 15416, LABEL, "Mailbox bin"}, {EDT, 15417, EDIT, ""}, {UPD, 15418, UPDOWN, ""},
           {BTN, 15419, CHECK, "Duplex unit"}, {BTN, 15428, CHECK, "Hard disk"}, kOk, kCancel, kHelp});
    // 15508 and 15512 are empty labels, each placed before the "mm" label and trackbar of its
    // offset.
    t.add(1205, "Extended Settings",
          {{STA, 15500, LABEL, "Graphic mode"}, {CMB, 15501, DROP, ""}, {BTN, 15502, GROUP, "TrueType fonts"},
           {BTN, 15503, RADIO, "As bitmaps"}, {BTN, 15504, RADIO, "Substitute device fonts"},
           {BTN, 15505, PUSH, "Table..."}, {BTN, 15506, GROUP, "Offsets"}, {STA, 15507, LABEL, "Top"},
           {STA, 15508, LABEL, ""}, {STA, 15509, LABEL, "mm"}, {TRK, 15510, TRACK, ""},
           {STA, 15511, LABEL, "Left"}, {STA, 15512, LABEL, ""}, {STA, 15513, LABEL, "mm"},
           {TRK, 15514, TRACK, ""}, {STA, 15515, LABEL, "Paper kind"}, {CMB, 15516, DROP, ""},
           {STA, 15517, LABEL, "Density"}, {CMB, 15518, DROP, ""}, {BTN, 15519, CHECK, "Skip blank pages"},
           {BTN, 15520, CHECK, "Ignore the selected paper size"}, kOk, kCancel, kHelp, kDefault});
    // The long explanation gets the same 12-unit row as any label, 212 units wide at the default
    // dialog width.
    t.add(1206, "Output Paper",
          {{STA, 15600, LABEL, "The page is reduced automatically to the next paper size."},
           {STA, 15601, LABEL, "Output paper"}, {CMB, 15602, DROP, ""}, kOk, kCancel});
    // Save and Delete (15715, 15716) come after the name edit 15718 in the list, so they are laid
    // out below it even though their ids are lower.
    t.add(1207, "User Defined Size",
          {{BTN, 15700, GROUP, "Unit"}, {BTN, 15701, RADIO, "0.1 mm"}, {BTN, 15702, RADIO, "0.01 inch"},
           {STA, 15703, LABEL, "Width range"}, {STA, 15704, LABEL, ""}, {STA, 15705, LABEL, "Length range"},
           {STA, 15706, LABEL, ""}, {STA, 15707, LABEL, "Width"}, {EDT, 15708, EDIT, ""},
           {UPD, 15709, UPDOWN, ""}, {STA, 15710, LABEL, "Length"}, {EDT, 15711, EDIT, ""},
           {UPD, 15712, UPDOWN, ""}, {STA, 15713, LABEL, "Paper size"}, {LST, 15714, LIST, "", 0, 40},
           {STA, 15717, LABEL, "Name"}, {EDT, 15718, EDIT, ""}, {BTN, 15715, PUSH, "Save"},
           {BTN, 15716, PUSH, "Delete"}, kOk, kCancel, kHelp});
    // Custom Settings carries Cancel as its only shared button.
    t.add(1209, "Custom Settings",
          {{LST, 15900, LIST, "", 0, 40}, {EDT, 15901, EDIT, ""}, {BTN, 15902, PUSH, "Save"},
           {BTN, 15903, PUSH, "Delete"}, kCancel});
    t.add(1210, "Printer Setting",
          {{STA, 16000, LABEL, "Standby"}, {CMB, 16001, DROP, ""}, {STA, 16002, LABEL, "Tray paper"},
           {CMB, 16003, DROP, ""}, {STA, 16004, LABEL, "Time-out"}, {CMB, 16005, DROP, ""},
           {STA, 16006, LABEL, "Speed"}, {CMB, 16007, DROP, ""}, {STA, 16008, LABEL, "Bidirectional"},
           {CMB, 16009, DROP, ""}, {STA, 16010, LABEL, "Buffer"}, {CMB, 16011, DROP, ""},
           {BTN, 16012, CHECK, "Toner error"}, {BTN, 16013, CHECK, "Auto continue"},
           {BTN, 16014, CHECK, "Page protect"}, {BTN, 16015, PUSH, "Toner Level Clear"},
           {BTN, 16016, PUSH, "OPC Level Clear"}, {BTN, 16017, PUSH, "Execute"},
           {STA, 16018, LABEL, "Error code"}, {CMB, 16019, DROP, ""}, {BTN, 16020, CHECK, "Avoid error"},
           {STA, 16021, LABEL, "Page protect"}, {CMB, 16022, DROP, ""}, {BTN, 16023, CHECK, "Dot correction"},
           kOk, kCancel, kHelp, kDefault});
    // Each of these has three rows and, as traced in add, a height of 47.
    t.add(1211, "Toner Level Clear", {{STA, 16100, LABEL, "Clear the toner counter?"}, kOk, kCancel});
    t.add(1212, "OPC Level Clear", {{STA, 16200, LABEL, "Clear the photoconductor counter?"}, kOk, kCancel});
    // The list here is given 60 units, and OK is the only shared button.
    t.add(1213, "Font Substitution Table",
          {{STA, 16300, LABEL, "TrueType font / device font"}, {LST, 16301, LIST, "", 0, 60},
           {CMB, 16302, DROP, ""}, kOk});
    // Strings are added after all the templates, two entries for each kStrings entry.
    for (const Strings& s : kStrings)
        t.string(s.id, s.text);
}

} // namespace

// Both statics are initialized on the first call only. t stays bound to the vectors of that first
// call, and later calls add nothing. The resources and strings therefore reach only the vectors
// passed the first time.
void NVAddMonoDialogResources(std::vector<DelvoResource>& resources, std::vector<DelvoString>& strings)
{
    // Kept for the life of the process: the table points into it.
    static Templates t(resources, strings);
    // The comma expression runs Build exactly once, while built is being initialized. C++
    // initializes a function-local static once, even with concurrent callers.
    static const bool built = (Build(t), true);
    (void)built;
}
