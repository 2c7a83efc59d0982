// The program's resources: its dialogs, the About item's caption, its icon
// and the built-in screens (hatches and grey levels at 300 and 600 dpi).
#include <functional>
#include <mutex>
#include <vector>
#include "commands.h"

namespace replay {

namespace {

// GRAY300 level i sets each pixel whose entry here is at most i. Every entry lies from 1 to 20, so
// level 0 sets no pixel and level 20 sets all 64.
const BYTE kGrey300[8][8] = {
    {20, 10, 6, 1, 2, 5, 13, 20}, {17, 15, 6, 4, 5, 7, 16, 17}, {9, 14, 11, 8, 8, 12, 9, 9},
    {3, 7, 16, 18, 19, 15, 8, 4},  {2, 5, 13, 20, 20, 10, 6, 1}, {5, 7, 16, 17, 17, 15, 6, 4},
    {8, 12, 9, 9, 9, 14, 11, 8},   {19, 15, 8, 4, 3, 7, 16, 18},
};

// GRAY600 level L sets each pixel whose entry is at most L. Entries run from 1 to 100, and eight
// cells hold 100, so even level 99 leaves those eight clear in every 12 by 12 tile.
const BYTE kGrey600[12][12] = {
    {57, 37, 26, 27, 39, 51, 62, 70, 78, 77, 69, 60},  {49, 24, 4, 6, 20, 41, 63, 84, 99, 97, 80, 68},
    {36, 18, 3, 1, 8, 28, 71, 86, 100, 100, 95, 76},   {35, 16, 2, 1, 10, 29, 72, 88, 100, 100, 94, 75},
    {47, 22, 14, 12, 21, 43, 64, 79, 90, 92, 82, 67},  {55, 45, 33, 31, 44, 53, 59, 65, 73, 74, 66, 61},
    {62, 70, 78, 77, 69, 60, 58, 38, 26, 27, 40, 52},  {63, 85, 99, 98, 81, 68, 50, 25, 5, 7, 20, 42},
    {71, 87, 100, 100, 96, 76, 36, 19, 3, 1, 9, 28},   {72, 89, 100, 100, 94, 75, 35, 17, 2, 1, 11, 30},
    {64, 79, 91, 93, 83, 67, 48, 23, 15, 13, 21, 43},  {59, 65, 73, 74, 66, 61, 56, 46, 34, 32, 44, 54},
};

// x and y are reduced modulo period and halved, so each pattern cell is 2 by 2 pixels. With period
// 16, style 0 has r == 4, which sets rows 8 and 9 of each 16. Styles 2 and 3 are the two
// diagonals, 4 combines 0 and 1, 5 combines 2 and 3, and any other style sets nothing.
bool HatchPixel(int style, int x, int y, int period) {
    int c = (x % period) / 2, r = (y % period) / 2, n = period / 2;
    switch (style) {
    case 0: return r == period / 4;
    case 1: return c == period / 4;
    case 2: return c == r;
    case 3: return c == n - 1 - r;
    case 4: return HatchPixel(0, x, y, period) || HatchPixel(1, x, y, period);
    case 5: return HatchPixel(2, x, y, period) || HatchPixel(3, x, y, period);
    default: return false;
    }
}

// Allocated once and never freed, so the pointers handed to the module table stay valid for the
// rest of the process.
struct Store {
    std::vector<std::vector<BYTE>> blobs;
    std::vector<DelvoResource> resources;
    std::vector<DelvoString> strings;
    DelvoModuleTable table{};
    HINSTANCE module = nullptr;

    // The entry's data and size stay empty until the fill loop in ReplayResources, which pairs
    // blobs[i] with resources[i]. The two vectors must therefore grow together, in the same order.
    void add(LPCSTR type, WORD id, std::vector<BYTE> bits) {
        blobs.push_back(std::move(bits));
        resources.push_back({type, MAKEINTRESOURCEA(id), nullptr, 0});
    }
};

// Builds a one-bit-per-pixel bitmap, most significant bit first, with rows padded to bytesPerRow.
// For example, x = 9 sets mask 0x40 in byte 1 of its row.
std::vector<BYTE> Bits(int width, int height, int bytesPerRow, const std::function<bool(int, int)>& set) {
    std::vector<BYTE> out((size_t)bytesPerRow * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (set(x, y)) out[(size_t)y * bytesPerRow + x / 8] |= (BYTE)(0x80 >> (x % 8));
    return out;
}

// The item count in kMainDialog, 2, must match this array's length.
const DLGITEMTEMPLATE kMainItems[] = {
    {"static", "Norva Replay", (WORD)IDC_STATIC, SS_LEFT, 24, 12, 48, 8},
    {"button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 22, 29, 50, 14},
};
// A popup application window with caption, system menu and sizing border,
// not visible in the template; the title is set at initialisation.
const DLGTEMPLATE kMainDialog = {DELVO_DLG_MAGIC, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT,
                                 WS_EX_APPWINDOW, 0, 0, 96, 55, "", "Arial", 8, kMainItems, 2};

// kAboutDialog declares 4 items, which must match this array's length.
const DLGITEMTEMPLATE kAboutItems[] = {
    {"static", "", (WORD)IDC_STATIC, SS_ICON, 11, 17, 20, 20},
    {"static", "Norva Page Replay Version 1.0", (WORD)IDC_STATIC, SS_LEFT, 40, 10, 119, 8},
    {"static", "Replays drawing records through the imaging library.", (WORD)IDC_STATIC, SS_LEFT, 40, 25, 119, 8},
    {"button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_GROUP, 178, 7, 50, 14},
};
const DLGTEMPLATE kAboutDialog = {DELVO_DLG_MAGIC, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 0,
                                  235, 55, "About Page Replay", "Arial", 8, kAboutItems, 4};

const BYTE kIcon[] = {0, 0, 1, 0, 1, 0};  // an icon group with one image

}  // namespace

// The lambda runs once, on the first call, under the language's guarantee for static locals. Ids:
// HATCH300 400–405, HATCH600 500–505, GRAY300 100–120, GRAY600 200–299 plus 300.
HINSTANCE ReplayResources() {
    static Store* store = [] {
        auto* s = new Store;
        // At 300 dpi the 32-pixel width repeats the 16-pixel period twice; at 600 dpi a 32 by 32
        // tile holds one period.
        for (int style = 0; style <= 5; ++style) {
            s->add("HATCH300", (WORD)(400 + style),
                   Bits(32, 16, 4, [&](int x, int y) { return HatchPixel(style, x, y, 16); }));
            s->add("HATCH600", (WORD)(500 + style),
                   Bits(32, 32, 4, [&](int x, int y) { return HatchPixel(style, x, y, 32); }));
        }
        for (int i = 0; i <= 20; ++i)
            s->add("GRAY300", (WORD)(100 + i), Bits(8, 8, 1, [&](int x, int y) { return kGrey300[y][x] <= i; }));
        // Each 96-pixel row repeats the 12-column table eight times, which gives 12 bytes per row
        // and 144 bytes per pattern.
        for (int level = 0; level <= 99; ++level)
            s->add("GRAY600", (WORD)(200 + level),
                   Bits(96, 12, 12, [&](int x, int y) { return kGrey600[y][x % 12] <= level; }));
        // An all-set pattern under id 300, since level 99 leaves the cells equal to 100 unset.
        s->add("GRAY600", 300, Bits(96, 12, 12, [](int, int) { return true; }));
        // Covers only the blob-backed entries; those pushed below already point at static data.
        for (size_t i = 0; i < s->blobs.size(); ++i) {
            s->resources[i].data = s->blobs[i].data();
            s->resources[i].size = (DWORD)s->blobs[i].size();
        }
        s->resources.push_back({RT_DIALOG, MAKEINTRESOURCEA(102), &kMainDialog, sizeof kMainDialog});
        s->resources.push_back({RT_DIALOG, MAKEINTRESOURCEA(100), &kAboutDialog, sizeof kAboutDialog});
        s->resources.push_back({RT_GROUP_ICON, MAKEINTRESOURCEA(128), kIcon, sizeof kIcon});
        s->strings.push_back({101, u"&About Page Replay..."});
        // The table takes raw pointers into resources and strings, so neither vector may grow
        // after this point.
        s->table = DelvoModuleTable{nullptr, 0, s->resources.data(), (DWORD)s->resources.size(), s->strings.data(),
                                    (DWORD)s->strings.size(), nullptr};
        s->module = (HINSTANCE)DelvoModuleFromTable("pgreplay.exe", &s->table);
        return s;
    }();
    return store->module;
}

}  // namespace replay
