/*
 * Serves the monitor's resource library from memory and sets up the files and registry values its
 * installer would leave for one printer. ResourceTable builds one Store on its first call. The
 * Store owns generated bitmaps and text pages and lists them beside the static dialog templates,
 * the icon bytes and the string table, and the table it returns stays valid for the rest of the
 * process. Bitmaps are packed by Dib8 from a 256-entry palette and one index byte per pixel.
 * Install writes the model profile, the library file and the recovery tool into the product's
 * folder, then the registry values, and answers the profile path or an empty string.
 */
#include "qtmres.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "delvo/platform_config.h"
#include "win/registry.h"

namespace qtmres {

namespace {

// ---- dialog templates --------------------------------------------------------------

// The monitor window: picture, message, details button, troubleshooting,
// and the details area (trays, consumable, second gauge).
const DLGITEMTEMPLATE kMonitorItems[] = {
    {"static", "", 210, SS_LEFT, 7, 7, 67, 52},
    {"edit", "", 212, ES_MULTILINE | ES_READONLY, 80, 7, 150, 36},
    {"button", "OK", IDOK, BS_PUSHBUTTON | WS_TABSTOP, 190, 47, 40, 14},
    {"static", "Need help?", 241, SS_LEFT, 80, 47, 60, 8},
    {"button", "&Troubleshooting", 215, BS_PUSHBUTTON | WS_TABSTOP, 80, 56, 70, 14},
    {"button", "", 214, BS_OWNERDRAW | WS_TABSTOP, 7, 62, 67, 14},
    {"button", "&Refresh", 216, BS_PUSHBUTTON, 155, 65, 30, 10},
    {"button", "Paper", 300, BS_GROUPBOX, 7, 82, 223, 42},
    {"static", "Tray     Paper                      Level", 301, SS_LEFT, 12, 91, 200, 8},
    {"static", "Tray 1", 302, SS_LEFT, 12, 101, 30, 8},
    {"static", "", 307, SS_LEFT, 45, 101, 110, 8},
    {"static", "", 312, SS_LEFT, 160, 101, 65, 8},
    {"static", "Tray 2", 303, SS_LEFT, 12, 112, 30, 8},
    {"static", "", 308, SS_LEFT, 45, 112, 110, 8},
    {"static", "", 313, SS_LEFT, 160, 112, 65, 8},
    {"button", "Toner", 330, BS_GROUPBOX, 7, 128, 223, 24},
    {"static", "Toner", 335, SS_LEFT, 12, 138, 30, 8},
    {"static", "", 339, SS_LEFT, 45, 138, 100, 8},
    {"static", "!", 331, SS_LEFT, 150, 138, 8, 8},
    {"static", "Drum", 363, SS_LEFT, 12, 158, 30, 8},
    {"static", "", 364, SS_LEFT, 45, 157, 40, 10},
};
// The item count is taken from the array's size, so adding or dropping an entry in kMonitorItems
// needs no change here; the same holds for the two templates below.
const DLGTEMPLATE kMonitorDialog = {DELVO_DLG_MAGIC, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 0,
                                    238, 172, "Printer Status", "MS Sans Serif", 8, kMonitorItems,
                                    sizeof kMonitorItems / sizeof kMonitorItems[0]};

// The paged help: picture, text, previous and next, the counter and Close.
const DLGITEMTEMPLATE kPagesItems[] = {
    {"static", "", 230, SS_LEFT, 7, 7, 160, 133},
    {"edit", "", 231, ES_MULTILINE | ES_READONLY, 172, 7, 120, 133},
    {"button", "< &Back", 232, BS_PUSHBUTTON | WS_TABSTOP, 150, 146, 45, 14},
    {"button", "&Next >", 233, BS_PUSHBUTTON | WS_TABSTOP, 198, 146, 45, 14},
    {"static", "", 242, SS_LEFT, 7, 150, 40, 8},
    {"button", "Close", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 247, 146, 45, 14},
};
// The caption is left empty in this template.
const DLGTEMPLATE kPagesDialog = {DELVO_DLG_MAGIC, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 0,
                                  300, 166, "", "MS Sans Serif", 8, kPagesItems,
                                  sizeof kPagesItems / sizeof kPagesItems[0]};

// The version dialog: one line per component.
const DLGITEMTEMPLATE kVersionItems[] = {
    {"static", "Monitor library", (WORD)IDC_STATIC, SS_LEFT, 7, 7, 80, 8},
    {"static", "Ver. -", 290, SS_LEFT, 95, 7, 80, 8},
    {"static", "Status module", (WORD)IDC_STATIC, SS_LEFT, 7, 19, 80, 8},
    {"static", "Ver. -", 291, SS_LEFT, 95, 19, 80, 8},
    {"static", "Channel library", (WORD)IDC_STATIC, SS_LEFT, 7, 31, 80, 8},
    {"static", "Ver. -", 292, SS_LEFT, 95, 31, 80, 8},
    {"static", "Monitor program", (WORD)IDC_STATIC, SS_LEFT, 7, 43, 80, 8},
    {"static", "Ver. -", 293, SS_LEFT, 95, 43, 80, 8},
    {"button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 135, 58, 40, 14},
};
// Each of the four components has a fixed label and a value control, 290 to 293, that starts as
// "Ver. -".
const DLGTEMPLATE kVersionDialog = {DELVO_DLG_MAGIC, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 0,
                                    182, 78, "Version", "MS Sans Serif", 8, kVersionItems,
                                    sizeof kVersionItems / sizeof kVersionItems[0]};

// ---- strings -------------------------------------------------------------------------

const DelvoString kStrings[] = {
    {1100, u"Printer Status"},
    {1130, u"Details"},
    {1131, u"&Version..."},
    {1223, u"The printer's driver is not set up for the status monitor."},
    {1228, u"The status monitor cannot reach the printer. Open the status window to repair the connection."},
    {1229, u"The printer connection was repaired."},
    {1233, u"The channel library was replaced. Restart the computer."},
    {1234, u"The channel library is in use by another program."},
    {1235, u"The channel library could not be repaired. Ask your administrator."},
    {2001, u"Checking the printer..."},
    {2002, u"The printer does not answer."},
    {2003, u"Another printer is connected to this port."},
    {2101, u"Unknown status."},
    {2102, u"The printer gives no status."},
    {2103, u"The status cannot be read."},
    {3000, u"Ready to print."},
    {3001, u"Warming up."},
    {3002, u"Sleeping."},
    {3003, u"Printing."},
    {3013, u"Offline."},
    {4001, u"Toner low. Have a new cartridge ready."},
    {6001, u"Toner empty. Replace the cartridge."},
    {6002, u"Paper out. Load paper into the tray."},
    {6008, u"Paper jam. Remove the jammed paper."},
    {6009, u" "},
    {6010, u"Cover open. Close the printer's cover."},
    {8000, u"Service call: the printer needs a technician."},
    {1501, u"Letter"}, {1502, u"A4"}, {1503, u"A5"}, {1504, u"B5"}, {1505, u"Legal"},
    {1506, u"Executive"}, {1507, u"Envelope #10"}, {1508, u"Envelope DL"}, {1509, u"Envelope C5"},
    {1510, u"Envelope B5"}, {1511, u"Monarch"}, {1512, u"Postcard"}, {1513, u"Double postcard"},
    {1514, u"A6"}, {1515, u"B6"}, {1516, u"Folio"}, {1517, u"Quarto"}, {1518, u"Statement"},
    {1519, u"Half letter"}, {1520, u"(no paper)"}, {1521, u"(unknown)"}, {1522, u"Other"},
    {1523, u"Custom"}, {1524, u"Index card"}, {1525, u"Government letter"}, {1526, u"User size"},
    {1600, u"Plain paper"}, {1601, u"Transparency"}, {1602, u"Labels"}, {1603, u"Thick paper"},
    {1604, u"Envelope"}, {1605, u"Recycled paper"},
    {11010, u"3"},
    {11011, u"Replacing the toner"},
    {12010, u"1"},
    {12011, u"Clearing a paper jam"},
};

// These pages become the TEXT resources 11011 to 11013 and 12011 in ResourceTable; they are stored
// without the terminating zero, and lines are split with \r\n as a multiline edit control expects.
const char kHelpPage1[] = "Toner is running low.\r\nTake a new cartridge out of its box and keep it at hand.";
const char kHelpPage2[] = "Open the front cover and lift the old cartridge out.";
const char kHelpPage3[] = "Insert the new cartridge and close the cover.";
const char kJamPage[] = "Open the rear cover and pull the jammed sheet out slowly.";

// ---- pictures ---------------------------------------------------------------------------

std::vector<BYTE> Dib8(int width, int height, const std::vector<COLORREF>& colours,
                       const std::vector<BYTE>& pixels) {
    // Packs a bottom-up 8-bit DIB into one buffer: the header, four bytes per colour, then the
    // rows. pixels must hold width * height palette indices, top row first.
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    // A positive height marks the rows as stored bottom-up, which the copy loop below honours.
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 8;
    h.biCompression = BI_RGB;
    h.biClrUsed = (DWORD)colours.size();
    // Each row is padded to a multiple of four bytes, e.g. width 20 stays 20 and width 21 becomes
    // 24; the padding bytes stay zero from the vector's fill.
    int stride = (width + 3) & ~3;
    std::vector<BYTE> out(sizeof h + colours.size() * 4 + (size_t)stride * height, 0);
    std::memcpy(out.data(), &h, sizeof h);
    BYTE* table = out.data() + sizeof h;
    for (size_t i = 0; i < colours.size(); ++i) {
        // COLORREF keeps red in the low byte, while a DIB colour entry is blue, green, red,
        // reserved; the fourth byte is left zero.
        table[i * 4 + 0] = (BYTE)(colours[i] >> 16);
        table[i * 4 + 1] = (BYTE)(colours[i] >> 8);
        table[i * 4 + 2] = (BYTE)colours[i];
    }
    BYTE* bits = table + colours.size() * 4;
    // bottom-up rows
    for (int y = 0; y < height; ++y)
        std::memcpy(bits + (size_t)(height - 1 - y) * stride, &pixels[(size_t)y * width], (size_t)width);
    return out;
}

// Entry i is RGB(i, i, i) except entry 1, which becomes first; the pictures draw with index 1 and
// use the grey entries for white (255) and, in the gauge, black (0) and grey (192).
std::vector<COLORREF> Palette256(COLORREF first) {
    std::vector<COLORREF> c(256);
    for (int i = 0; i < 256; ++i) c[(size_t)i] = RGB(i, i, i);
    c[1] = first;
    return c;
}

// A status picture: a frame of the picture's colour around a light field,
// with the frame number as a bar of that colour.
std::vector<BYTE> Picture(int id) {
    // Starts with every pixel at index 255, white in the ramp; frame and bar pixels get index 1,
    // the picture's own colour.
    std::vector<BYTE> px((size_t)kPictureWidth * kPictureHeight, 255);
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x) {
            bool edge = x == 0 || y == 0 || x == kPictureWidth - 1 || y == kPictureHeight - 1;
            // The bar runs along the middle row (y = 8) from x = 2 for id - 509 pixels: id 510
            // gives one pixel, id 527 gives 18, reaching x = 19, the right frame column.
            bool bar = y == kPictureHeight / 2 && x >= 2 && x < 2 + (id - 509);
            if (edge || bar) px[(size_t)y * kPictureWidth + x] = 1;
        }
    // Index 1 of the palette is set to PictureColour(id), so each id gets its own frame and bar
    // colour.
    return Dib8(kPictureWidth, kPictureHeight, Palette256(PictureColour(id)), px);
}

// The second gauge's background: 60 x 15, black frame, the gauge window
// (6,5)-(58,9) in the transparent magenta, one pixel in it one unit off.
std::vector<BYTE> GaugeBackground() {
    // Index 1 is magenta and index 2 is the same colour with red one lower, so the marked pixel
    // differs from the window around it by one unit.
    std::vector<COLORREF> colours = Palette256(RGB(255, 0, 255));
    colours[2] = RGB(254, 0, 255);
    std::vector<BYTE> px(60 * 15, 192);
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 60; ++x) {
            // The window (x 6 to 58, y 5 to 9) never touches the frame, so the order of the two
            // tests does not matter.
            if (x == 0 || y == 0 || x == 59 || y == 14) px[(size_t)y * 60 + x] = 0;
            if (x >= 6 && x <= 58 && y >= 5 && y <= 9) px[(size_t)y * 60 + x] = 1;
        }
    // Row 7, column 10 lies inside the window, so this replaces a magenta pixel with index 2.
    px[7 * 60 + 10] = 2;
    return Dib8(60, 15, colours, px);
}

const BYTE kIcon[] = {0, 0, 1, 0, 1, 0};

struct Store {
    std::vector<std::vector<BYTE>> blobs;
    std::vector<DelvoResource> resources;
    DelvoModuleTable table{};
};

}  // namespace

// Each channel is the id times a constant, kept to its low byte; e.g. id 510 gives RGB(182, 74,
// 230).
COLORREF PictureColour(int id) { return RGB((id * 37) & 0xFF, (id * 91) & 0xFF, (id * 13) & 0xFF); }

const DelvoModuleTable* ResourceTable() {
    // Built once, on the first call, and never freed, so the pointers in the returned table stay
    // valid for the rest of the process.
    static Store* store = [] {
        auto* s = new Store;
        // add stores the bytes and a resource entry with no data yet; the entry's pointer and size
        // are filled by the loop below once every blob is in place, so growth of blobs during the
        // adds cannot leave an entry pointing at a moved buffer.
        auto add = [&](LPCSTR type, LPCSTR name, std::vector<BYTE> bytes) {
            s->blobs.push_back(std::move(bytes));
            s->resources.push_back({type, name, nullptr, 0});
        };
        // Status pictures 510 to 527, each drawn with its own id.
        for (int id = 510; id <= 527; ++id) add(RT_BITMAP, MAKEINTRESOURCEA(id), Picture(id));
        add(RT_BITMAP, MAKEINTRESOURCEA(585), GaugeBackground());
        // Help pictures reuse status drawings: 11011 % 8 is 3, so 11011 and 12011 show picture
        // 513, 11012 shows 514 and 11013 shows 515.
        for (int id : {11011, 11012, 11013, 12011}) add(RT_BITMAP, MAKEINTRESOURCEA(id), Picture(510 + id % 8));
        // The text is copied without its terminator, so a page's size is its strlen.
        auto text = [&](WORD id, const char* t) { add("TEXT", MAKEINTRESOURCEA(id), std::vector<BYTE>(t, t + std::strlen(t))); };
        text(11011, kHelpPage1);
        text(11012, kHelpPage2);
        text(11013, kHelpPage3);
        text(12011, kJamPage);
        // Blobs and resources were added in step, so entry i belongs to blob i; only the entries
        // made by add are covered here.
        for (size_t i = 0; i < s->blobs.size(); ++i) {
            s->resources[i].data = s->blobs[i].data();
            s->resources[i].size = (DWORD)s->blobs[i].size();
        }
        // The dialog and icon entries point at static data and are appended after the loop, so it
        // never overwrites their pointers.
        s->resources.push_back({RT_DIALOG, MAKEINTRESOURCEA(102), &kMonitorDialog, sizeof kMonitorDialog});
        s->resources.push_back({RT_DIALOG, MAKEINTRESOURCEA(103), &kPagesDialog, sizeof kPagesDialog});
        s->resources.push_back({RT_DIALOG, MAKEINTRESOURCEA(104), &kVersionDialog, sizeof kVersionDialog});
        s->resources.push_back({RT_GROUP_ICON, MAKEINTRESOURCEA(621), kIcon, sizeof kIcon});
        // Set after the last push_back, since resources.data() may move while the vector grows.
        s->table = DelvoModuleTable{nullptr, 0, s->resources.data(), (DWORD)s->resources.size(), kStrings,
                                    (DWORD)(sizeof kStrings / sizeof kStrings[0]), nullptr};
        return s;
    }();
    return &store->table;
}

// ---- the product's keys and profile ---------------------------------------------------------

namespace {

// Creates or opens the key, writes value as REG_SZ with its terminator counted in the size, and
// closes the key; false when the key cannot be created or the value cannot be set.
bool SetString(HKEY root, const std::string& path, const char* name, const std::string& value) {
    HKEY k = nullptr;
    if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) != ERROR_SUCCESS)
        return false;
    // A null name only makes sure the key exists, and that counts as success.
    LONG r = name ? RegSetValueExA(k, name, 0, REG_SZ, (const BYTE*)value.c_str(), (DWORD)value.size() + 1)
                  : ERROR_SUCCESS;
    RegCloseKey(k);
    return r == ERROR_SUCCESS;
}

bool SetDword(HKEY root, const std::string& path, const char* name, DWORD value) {
    HKEY k = nullptr;
    if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) != ERROR_SUCCESS)
        return false;
    LONG r = RegSetValueExA(k, name, 0, REG_DWORD, (const BYTE*)&value, sizeof value);
    RegCloseKey(k);
    return r == ERROR_SUCCESS;
}

// Makes sure one of the numbered target keys 000 to 999 under the user's hive names the printer.
// Returns true when an existing key's Name matches case-insensitively, or after writing Name into
// the first number with no key. Returns false when all 1000 keys exist without a match or the
// write fails.
bool HasTarget(const std::string& printer) {
    const std::string base = "software\\Norva\\QTM3\\QTMData\\NVLTarget";
    int free = -1;
    for (int i = 0; i < 1000; ++i) {
        char sub[8];
        std::snprintf(sub, sizeof sub, "%03d", i);
        HKEY k = nullptr;
        // A number whose key cannot be opened is a free slot; only the first one is kept.
        if (RegOpenKeyExA(HKEY_CURRENT_USER, (base + "\\" + sub).c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) {
            if (free < 0) free = i;
            continue;
        }
        char name[260] = "";
        DWORD size = sizeof name, type = 0;
        // A key without a readable Name (missing, or longer than the buffer) never matches, yet it
        // still occupies its number.
        bool same = RegQueryValueExA(k, "Name", nullptr, &type, (BYTE*)name, &size) == ERROR_SUCCESS &&
                    lstrcmpiA(name, printer.c_str()) == 0;
        RegCloseKey(k);
        if (same) return true;
    }
    if (free < 0) return false;
    char sub[8];
    std::snprintf(sub, sizeof sub, "%03d", free);
    return SetString(HKEY_CURRENT_USER, base + "\\" + sub, "Name", printer);
}

}  // namespace

// Writes the profile, then the files in the folder, then the registry values; a profile that
// cannot be opened stops everything before any other change.
std::string Install(const Product& p) {
    const std::string profile = p.folder + "\\QTM3.INI";
    const std::string section = "English";
    std::string ini;
    // With the default Product this gives the sections [Language], [English] and one named after
    // the model, the last holding MaxCaset=2, MaxIC=2, MaxLight=1 and EnableGetStatusErr=0.
    ini += "[Language]\r\n" + section + "=09,01\r\n";
    ini += "[" + section + "]\r\nResDll=" + kLibraryName + "\r\n";
    ini += "TSS001=1\r\nTSS002=" + std::to_string(p.troubleshootType2) + "\r\nTSF001=toner.htm\r\nTSF002=jam.htm\r\n";
    ini += "WVV003=cover.wav\r\nWVV006=paper.wav\r\nWVV007=toner.wav\r\n";
    ini += "[" + p.model + "]\r\n";
    ini += "MaxCaset=" + std::to_string(p.maxCaset) + "\r\nMaxIC=2\r\nMaxLight=" + std::to_string(p.maxLight) +
           "\r\nEnableGetStatusErr=" + std::to_string(p.enableGetStatusErr) + "\r\n";
    // The profile path is a Windows path; it is mapped to the host path before opening, and the
    // file is written in binary so the \r\n line ends stay as they are.
    std::string linux = delvo::config::ToLinuxPath(profile);
    FILE* f = std::fopen(linux.c_str(), "wb");
    if (!f) return "";
    std::fwrite(ini.data(), 1, ini.size(), f);
    std::fclose(f);
    // the resource library the profile names lies in the product's folder
    std::string lib = delvo::config::ToLinuxPath(p.folder + "\\" + kLibraryName);
    // Append mode creates an empty library file when it is missing and leaves an existing one
    // untouched.
    if (FILE* l = std::fopen(lib.c_str(), "ab")) std::fclose(l);
    // The channel library's recovery tool: the built one, which answers the
    // window that started it; a program that ends at once where it is missing.
    std::string tool = delvo::config::ToLinuxPath(p.folder + "\\qbapiset.exe");
    // Any earlier tool, link or file, is removed first so symlink below cannot fail on an existing
    // name.
    unlink(tool.c_str());
    const std::string built = delvo::config::DriverDirectory() + "/qbapiset";
    // Falls back to the stub when there is no driver directory, the built tool is not executable,
    // or the link cannot be made; the stub exits with status 0 and is marked executable.
    if (delvo::config::DriverDirectory().empty() || access(built.c_str(), X_OK) != 0 ||
        symlink(built.c_str(), tool.c_str()) != 0) {
        if (FILE* t = std::fopen(tool.c_str(), "wb")) {
            std::fputs("#!/bin/sh\nexit 0\n", t);
            std::fclose(t);
            chmod(tool.c_str(), 0755);
        }
    }

    const std::string driverKey = "software\\Norva\\QTM3\\Driver\\" + p.driver;
    // The && chain stops at the first failed write, leaving later values unwritten; HasTarget runs
    // last and only when every machine-wide value was set.
    bool ok = SetString(HKEY_LOCAL_MACHINE, "software\\Norva\\QTM3\\Profile", p.model.c_str(), profile) &&
              SetDword(HKEY_LOCAL_MACHINE, driverKey, "CROS", 1) &&
              SetString(HKEY_LOCAL_MACHINE, driverKey, "InstallPath", p.folder) &&
              SetDword(HKEY_LOCAL_MACHINE, "software\\Norva\\QTM3\\QTMCommon", "QBAPIRECOVER", 1) &&
              SetString(HKEY_LOCAL_MACHINE, "software\\Norva\\VODARInfo", "InstallDir", p.folder) &&
              SetString(HKEY_LOCAL_MACHINE, "software\\Norva\\VODARInfo", "Version", "2.10") &&
              SetString(HKEY_LOCAL_MACHINE, "software\\Norva\\QBPrinter\\QBRequestRouter", nullptr, "") &&
              HasTarget(p.printer);
    // The path returned is the Windows form built from folder, not the host path the file was
    // written to.
    return ok ? profile : "";
}

}  // namespace qtmres
