// The monitor window's display controls on their own: gauge and bar
// geometry, the gauge picture's pixels, picture frames, the details
// button's drawing and the fitting of paper texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "controls.h"
#include "display.h"
#include "monitor_dlg.h"
#include "qtmres.h"
#include "win/syscolor.h"

using namespace statmon;

namespace {

// Edges in left, top, right, bottom order, so the case tables can write expected rectangles
// inline.
struct Rect {
    int l, t, r, b;
};
// True only when all four edges match, with no normalising: the all-zero rectangle and a
// zero-width one such as {59,5,59,10} count as different results.
bool Same(const RECT& a, Rect b) { return a.left == b.l && a.top == b.t && a.right == b.r && a.bottom == b.b; }

// What a window shows: its raster, top row first, with its width.
struct Shown {
    int width = 0, height = 0;
    std::vector<COLORREF> px;
    // at() indexes the raster row by row, y * width + x; vector::at throws for a pixel outside it,
    // so a wrong coordinate fails the test instead of reading past the end.
    COLORREF at(int x, int y) const { return px.at(size_t(y) * size_t(width) + size_t(x)); }
};
// Two calls: the first passes no buffer and only reports the size, the vector is sized from it,
// and the second call fills it. If the size query fails an empty Shown with width 0 comes back,
// and any later at() throws.
Shown ShownOn(HWND h) {
    Shown s;
    if (!DelvoGetWindowRaster(h, &s.width, &s.height, nullptr, 0)) return s;
    s.px.resize(size_t(s.width) * size_t(s.height));
    DelvoGetWindowRaster(h, nullptr, nullptr, s.px.data(), DWORD(s.px.size()));
    return s;
}

// The gauge's rectangle {6,5,58,9} is inclusive: at level 100 the filled part reaches 59 and 10,
// and at level 0 or below the filled part is the all-zero rectangle while the empty part covers
// everything.
TEST(LevelGauge, PartsInEachDirection) {
    struct Case {
        int direction, level;
        Rect filled, empty;
    } cases[] = {
        {0, 0, {0, 0, 0, 0}, {6, 5, 59, 10}},      // nothing filled
        {0, 100, {6, 5, 59, 10}, {59, 5, 59, 10}},  // the whole width
        {0, 50, {6, 5, 33, 10}, {33, 5, 59, 10}},
        {2, 50, {32, 5, 59, 10}, {6, 5, 32, 10}},
        {1, 50, {6, 5, 59, 8}, {6, 8, 59, 10}},
        {3, 50, {6, 7, 59, 10}, {6, 5, 59, 7}},     // the lower half
        {0, -5, {0, 0, 0, 0}, {6, 5, 59, 10}},
    };
    for (const Case& c : cases) {
        // Direction 0 fills from the left, 1 from the top, 2 from the right, 3 from the bottom.
        // Worked: across, 58 - 6 = 52 columns, 52 * 50 / 100 = 26, so the last filled column is 32
        // and the exclusive right edge 33; from the right the first filled column is 58 - 26 = 32.
        // Down, 9 - 5 = 4 rows, half is 2, so rows 5 to 7 fill and the bottom edge is 8.
        CLevelGauge g(c.direction, RECT{6, 5, 58, 9});
        g.SetLevel(c.level);
        EXPECT_TRUE(Same(g.FilledPart(), c.filled)) << c.direction << " " << c.level << ": " << g.FilledPart().left
                                                   << "," << g.FilledPart().top << "," << g.FilledPart().right << ","
                                                   << g.FilledPart().bottom;
        EXPECT_TRUE(Same(g.EmptyPart(), c.empty)) << c.direction << " " << c.level;
    }
    // A gauge whose colours were never set takes the system window-text colour for its fill and
    // the window colour for its back.
    CLevelGauge fresh(0, RECT{0, 0, 9, 9});
    EXPECT_EQ(fresh.FillColour(), GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(fresh.BackColour(), GetSysColor(COLOR_WINDOW));
}

TEST(BarCtrl, LayoutInEachDirectionAndBounds) {
    struct Case {
        int direction, lower, upper, value;
        bool empty;
        Rect filled, rest;
    } cases[] = {
        {0, 0, 100, 0, true, {0, 0, 100, 12}, {0, 0, 100, 12}},     // background only
        {0, 0, 100, 100, false, {0, 0, 100, 12}, {100, 0, 100, 12}},  // the whole width
        {0, 0, 100, 50, false, {0, 0, 50, 12}, {50, 0, 100, 12}},
        {2, 0, 100, 50, false, {50, 0, 100, 12}, {0, 0, 50, 12}},     // the right half
        {1, 0, 100, 50, false, {0, 0, 100, 6}, {0, 6, 100, 12}},
        {3, 0, 100, 50, false, {0, 6, 100, 12}, {0, 0, 100, 6}},
        {0, 40, 40, 50, true, {0, 0, 100, 12}, {0, 0, 100, 12}},      // equal bounds: nothing filled
        {0, 0, 100, -56, true, {0, 0, 100, 12}, {0, 0, 100, 12}},     // a tray byte of 0xC8
    };
    for (const Case& c : cases) {
        CBarCtrl bar(c.direction);
        bar.SetBounds(c.lower, c.upper, FALSE);
        bar.SetValue(c.value, FALSE);
        // The bar lays out in the exclusive rectangle it is given: value 50 of 0..100 over 100
        // pixels ends the filled part at 100 * 50 / 100 = 50. Directions run as for the gauge: 0
        // left, 1 top, 2 right, 3 bottom.
        bar.Layout(RECT{0, 0, 100, 12});
        SCOPED_TRACE(testing::Message() << c.direction << " " << c.lower << ".." << c.upper << " " << c.value);
        EXPECT_EQ(bar.IsEmpty(), c.empty);
        // The empty rows (value 0, a negative value, equal bounds) paint only the background, so
        // their rectangles are not compared and the table's rectangles for them go unchecked.
        if (c.empty) continue;
        EXPECT_TRUE(Same(bar.FilledRect(), c.filled)) << bar.FilledRect().left << "," << bar.FilledRect().right;
        EXPECT_TRUE(Same(bar.EmptyRect(), c.rest)) << bar.EmptyRect().left << "," << bar.EmptyRect().right;
    }
}

TEST(PaperText, FitsEachHalfOfTheControl) {
    struct Case {
        std::string name, type;
        int width;
        std::string want;
    } cases[] = {
        {"A4", "Plain paper", 200, "A4 /Plain paper"},
        {"A4", "Plain paper", 150, "A4 /Plain p..."},      // type share 63 pixels: 10 cells fit
        {"Envelope #10", "Labels", 120, "Envelo... /Labels"},
        {"Letter", "Transparency", 30, "... /..."},
        {"", "", 0, "... /..."},
    };
    // With no lead-byte test every byte is its own character. Each half is cut to what fits and
    // ends in "..."; in every row even an empty name or type comes out as "...", and the " /"
    // separator stays.
    for (const Case& c : cases) EXPECT_EQ(FitPaperText(c.name, c.type, c.width, nullptr), c.want) << c.width;
    // a double-byte character is one character: it goes whole
    auto cp932 = [](unsigned char b) { return IsDBCSLeadByteEx(932, b) != FALSE; };
    const std::string name = "\x82\xa0\x82\xa2\x82\xa4\x82\xa6";  // four characters, eight cells
    EXPECT_EQ(FitPaperText(name, "x", 120, cp932), name + " /x");
    // At 120 pixels all eight cells fit; at 80 one two-byte character plus the ellipsis fits, at
    // 90 two; no row ends in a lone lead byte.
    EXPECT_EQ(FitPaperText(name, "x", 80, cp932), "\x82\xa0..." " /x");
    EXPECT_EQ(FitPaperText(name, "x", 90, cp932), "\x82\xa0\x82\xa2..." " /x");
}

// DisplayFor turns a query result into a shown code, a message id and a picture type. For codes
// 1000 to 4010 in the table the message is code + 2000, e.g. 2001 gives 4001 with picture 6; 5000,
// 6500, 10 and 0 get their own ids. A failed query ignores its code: with enableErr 0 it looks
// like code 0, with enableErr 1 it shows 100 and message 2103.
TEST(Display, CodesToMessagesAndPictures) {
    struct Case {
        bool failed;
        int code, enableErr;
        int shown, message, picture;
    } cases[] = {
        {false, 1000, 0, 1000, 3000, 1}, {false, 1001, 0, 1001, 3001, 8}, {false, 1013, 0, 1013, 3013, 8},
        {false, 2001, 0, 2001, 4001, 6}, {false, 2500, 0, 2500, 4500, 9}, {false, 4002, 0, 4002, 6002, 3},
        {false, 4008, 0, 4008, 6008, 4}, {false, 4009, 0, 4009, 6009, 5}, {false, 4010, 0, 4010, 6010, 2},
        {false, 5000, 0, 5000, 2101, 8}, {false, 6500, 0, 6500, 8000, 8}, {false, 10, 0, 10, 2003, 8},
        {false, 0, 0, 0, 2002, 7},       {true, 4010, 0, 0, 2002, 7},     {true, 4010, 1, 100, 2103, 7},
    };
    for (const Case& c : cases) {
        StatusDisplay d = DisplayFor(c.failed, c.code, c.enableErr);
        EXPECT_EQ(d.code, c.shown) << c.code;
        EXPECT_EQ(d.messageId, c.message) << c.code;
        EXPECT_EQ(d.pictureType, c.picture) << c.code;
    }
    // StatusType groups codes: 2001 and 4001 share type 1, 4008 and 4012 type 2, 4009 type 3, and
    // 4010 gives 0.
    for (auto [code, type] : {std::pair{2001, 1}, {4001, 1}, {4008, 2}, {4012, 2}, {4009, 3}, {4010, 0}})
        EXPECT_EQ(StatusType(code), type) << code;
}

TEST(Recovery, CommandLineAndDriverNames) {
    // The executable path and the driver name are each wrapped in double quotes, and the window
    // handle 0x1A2B4 is written after WM: as eight zero-padded upper-case hex digits.
    EXPECT_EQ(RecoveryCommandLine("C:\\Program Files\\Vodar\\qbapiset.exe", "Norva Delvo-A", (HWND)0x1A2B4),
              "\"C:\\Program Files\\Vodar\\qbapiset.exe\" /Act=Ch /AN=\"Norva Delvo-A\" /Ret=WM:0001A2B4;000004C8 "
              "/QBP=A:On");
    EXPECT_TRUE(SafeDriverName("Norva Delvo-A Advanced"));
    // Rejected: the empty name, a name holding a double quote, which would close the quoted /AN
    // value early, a newline and the DEL byte.
    for (const char* bad : {"", "Delvo\" /Act=Rm", "Delvo\nA", "Delvo\x7f"}) EXPECT_FALSE(SafeDriverName(bad)) << bad;
}

// A window with the controls, over the product's resource library.
class ControlWindow : public ::testing::Test {
protected:
    // Controls load bitmaps and strings through the application's resource handle, so SetUp points
    // it at the resource library and keeps the old one for TearDown. The parent is a popup of the
    // standard dialog class, created after the switch.
    void SetUp() override {
        library_ = LoadLibraryA(qtmres::kLibraryName);
        ASSERT_NE(library_, nullptr);
        previous_ = AfxGetResourceHandle();
        AfxSetResourceHandle((HINSTANCE)library_);
        top_ = CreateWindowExA(0, "#32770", "controls", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(top_, nullptr);
    }
    void TearDown() override {
        // Destroying top_ also destroys every child control before the library they drew from is
        // freed; the display goes back to 8 bits with palettes because PictureFramesAnimateAndStop
        // switches it to 24.
        DestroyWindow(top_);
        AfxSetResourceHandle(previous_);
        DelvoSetDisplay(8, TRUE);
        FreeLibrary(library_);
    }
    HWND Child(const char* cls, int id, int w, int h, DWORD style = 0) {
        // Each child sits at 10,10 inside top_, with its control id passed in the menu-handle slot
        // as child windows require.
        return CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, 10, 10, w, h, top_, (HMENU)(uintptr_t)id,
                               nullptr, nullptr);
    }
    HMODULE library_ = nullptr;
    HINSTANCE previous_ = nullptr;
    HWND top_ = nullptr;
};

TEST_F(ControlWindow, PictureFramesAnimateAndStop) {
    CBMP256Ctrl picture;
    ASSERT_TRUE(picture.SubclassWindow(Child("static", 210, 100, 85)));
    picture.SetSize(100, 85);
    const UINT three[] = {515, 516, 517};
    // SetFrames refuses a zero count or a null list with 0; a valid list shows its first id at
    // once and starts exactly one timer on the control.
    EXPECT_EQ(picture.SetFrames(0, three), 0);
    EXPECT_EQ(picture.SetFrames(3, nullptr), 0);
    EXPECT_EQ(picture.SetFrames(3, three), 1);
    EXPECT_EQ(picture.CurrentId(), 515u);
    EXPECT_EQ(DelvoTimerCount(picture.m_hWnd), 1u);
    Shown shown = ShownOn(picture.m_hWnd);
    ASSERT_EQ(shown.px.size(), 100u * 85u);
    EXPECT_EQ(shown.at(0, 0), qtmres::PictureColour(515));  // the frame's edge, stretched
    EXPECT_EQ(shown.at(99, 84), qtmres::PictureColour(515));
    // SetUp leaves an 8-bit display with palettes, so the control builds a palette and realises
    // all 256 entries.
    EXPECT_TRUE(picture.PaletteUsed());
    EXPECT_EQ(picture.PaletteRealised(), 256u);  // the bitmap's whole colour table
    for (UINT want : {516u, 517u, 515u}) {
        // Each 500 ms step of the test clock fires the timer once queued messages are dispatched,
        // moving to the next id and wrapping from 517 back to 515.
        DelvoAdvanceClock(500);
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        EXPECT_EQ(picture.CurrentId(), want);
    }
    EXPECT_EQ(ShownOn(picture.m_hWnd).at(0, 0), qtmres::PictureColour(515));
    // one id: the animation stops and the picture stays
    const UINT one[] = {510};
    // With one id there is nothing to step through: the timer is killed and 510 stays current.
    EXPECT_EQ(picture.SetFrames(1, one), 1);
    EXPECT_EQ(DelvoTimerCount(picture.m_hWnd), 0u);
    EXPECT_EQ(picture.CurrentId(), 510u);
    // a display without palettes, or deeper than 8 bits, builds none
    DelvoSetDisplay(24, TRUE);
    picture.ShowFrame(511);
    EXPECT_FALSE(picture.PaletteUsed());
    EXPECT_EQ(picture.PaletteRealised(), 0u);
    // a missing bitmap leaves the area as it was
    picture.ShowFrame(9999);
    // The pixels still come from 511, the last bitmap that did load.
    EXPECT_EQ(ShownOn(picture.m_hWnd).at(0, 0), qtmres::PictureColour(511));
    // the frame list cannot be copied: the last id shows
    CBMP256Ctrl::s_failFrameCopy = true;
    EXPECT_EQ(picture.SetFrames(3, three), 0);
    CBMP256Ctrl::s_failFrameCopy = false;
    EXPECT_EQ(picture.CurrentId(), 517u);
    EXPECT_EQ(DelvoTimerCount(picture.m_hWnd), 0u);
}

// SetBackground resizes the control to the picture's 60 x 15, over the 40 x 10 it was created
// with. Colours are COLORREF values, 0x00BBGGRR, so 0xFF00FF is magenta and 0x0000FF red; only
// pixels exactly equal to the transparent colour show the gauge.
TEST_F(ControlWindow, GaugeShowsThroughExactlyTheTransparentColour) {
    DibImage background;
    ASSERT_TRUE(LoadDibResource(585, &background));
    CGaugePicture picture;
    ASSERT_TRUE(picture.SubclassWindow(Child("static", 364, 40, 10)));
    picture.SetBackground(&background, 60, 15, 0xFF00FF);
    RECT client;
    picture.GetClientRect(&client);
    EXPECT_EQ(client.right, 60);
    EXPECT_EQ(client.bottom, 15);
    auto* gauge = new CLevelGauge(0, RECT{6, 5, 58, 9});
    gauge->SetBackColour(0xFFFFFF);
    gauge->SetFillColour(0x0000FF);
    gauge->SetLevel(40);
    picture.AddGauge(gauge);
    picture.Redraw(TRUE);
    SendMessageA(picture.m_hWnd, WM_PAINT, 0, 0);
    Shown shown = ShownOn(picture.m_hWnd);
    ASSERT_EQ(shown.width, 60);
    auto at = [&](int x, int y) { return shown.at(x, y); };
    EXPECT_EQ(at(6, 5), 0x0000FFu);    // filled part (red) through the magenta window
    EXPECT_EQ(at(26, 9), 0x0000FFu);   // 6 + 40 * 52 / 100 = 26: the last filled column
    EXPECT_EQ(at(27, 9), 0xFFFFFFu);   // the empty part (white)
    EXPECT_EQ(at(0, 0), 0x000000u);    // the frame stays
    EXPECT_EQ(at(3, 7), 0xC0C0C0u);    // the background outside the window
    EXPECT_EQ(at(10, 7), RGB(254, 0, 255));  // one unit off the transparent colour: background
    EXPECT_EQ(at(11, 7), 0x0000FFu);
}

TEST_F(ControlWindow, BarPaintsItsParts) {
    // Direction 2 fills from the right; with no bounds set, value 50 fills columns 50 to 99 of the
    // 100.
    CBarCtrl bar(2);
    ASSERT_TRUE(bar.SubclassWindow(Child("static", 339, 100, 12)));
    bar.SetBackColour(0x808080, FALSE);
    bar.SetFillColour(0x000000, FALSE);
    bar.SetValue(50, TRUE);
    SendMessageA(bar.m_hWnd, WM_PAINT, 0, 0);
    Shown shown = ShownOn(bar.m_hWnd);
    ASSERT_EQ(shown.width, 100);
    for (auto [x, y] : {std::pair{50, 0}, {99, 11}}) EXPECT_EQ(shown.at(x, y), 0u) << x;  // filled from the right
    for (auto [x, y] : {std::pair{0, 0}, {49, 11}}) EXPECT_EQ(shown.at(x, y), 0x808080u) << x;
    // resized: laid out anew
    MoveWindow(bar.m_hWnd, 10, 10, 200, 12, TRUE);
    EXPECT_TRUE(Same(bar.FilledRect(), {100, 0, 200, 12}));
    bar.SetValue(0, TRUE);
    SendMessageA(bar.m_hWnd, WM_PAINT, 0, 0);
    shown = ShownOn(bar.m_hWnd);
    ASSERT_EQ(shown.width, 200);
    EXPECT_EQ(shown.at(199, 11), 0x808080u);
}

TEST_F(ControlWindow, DetailsButtonDrawsPressedAndFocused) {
    COwnerDrawButton button;
    ASSERT_TRUE(button.SubclassWindow(Child("button", 214, 100, 21, BS_OWNERDRAW)));
    button.SetCaption(1130);
    // DrawItem paints into the struct's DC and also keeps a record that LastDrawing returns.
    // Raised: arrow box {7,7,21,15}, triangle base from x 9 to 19 with its point at 14,14, caption
    // from 20 to 93.
    button.SetArrow(13, 7, 7);
    DRAWITEMSTRUCT dis{ODT_BUTTON, 214, 0, ODA_DRAWENTIRE, 0, button.m_hWnd, nullptr, {0, 0, 100, 21}, 0};
    dis.hDC = GetDC(button.m_hWnd);
    button.DrawItem(&dis);
    ReleaseDC(button.m_hWnd, dis.hDC);
    Shown shown = ShownOn(button.m_hWnd);
    EXPECT_EQ(shown.at(14, 9), GetSysColor(COLOR_ACTIVECAPTION));  // inside the arrow
    EXPECT_EQ(shown.at(8, 12), GetSysColor(COLOR_BTNFACE));        // the arrow's box beside the point
    EXPECT_EQ(shown.at(0, 0), GetSysColor(COLOR_BTNHIGHLIGHT));    // raised
    EXPECT_EQ(shown.at(99, 20), GetSysColor(COLOR_3DDKSHADOW));
    // The DC is cleared after each release so the struct never holds a released one; the last,
    // focus-only DrawItem runs with no DC and only its record is checked.
    dis.hDC = nullptr;
    ButtonDrawing d = button.LastDrawing();
    EXPECT_EQ(d.face, ButtonDrawing::Raised);
    EXPECT_TRUE(Same(d.arrowBox, {7, 7, 21, 15}));
    EXPECT_EQ(d.triangle[0].x, 9);
    EXPECT_EQ(d.triangle[1].x, 19);
    EXPECT_EQ(d.triangle[2].x, 14);
    EXPECT_EQ(d.triangle[2].y, 14);
    EXPECT_EQ(d.arrowFill, GetSysColor(COLOR_ACTIVECAPTION));
    EXPECT_TRUE(Same(d.captionRect, {20, 0, 93, 21}));
    EXPECT_EQ(d.captionText, "Details");
    EXPECT_FALSE(d.focusRect);
    dis.itemState = ODS_SELECTED | ODS_FOCUS;
    dis.hDC = GetDC(button.m_hWnd);
    button.DrawItem(&dis);
    ReleaseDC(button.m_hWnd, dis.hDC);
    dis.hDC = nullptr;
    shown = ShownOn(button.m_hWnd);
    // Selected and focused: the face is sunken, the point moves to 15,15 and the caption starts at
    // 22. The focus rectangle is the button inset 4 on each side, 100 x 21 giving {4,4,96,17},
    // drawn by inverting the face colour.
    EXPECT_EQ(shown.at(0, 0), GetSysColor(COLOR_BTNSHADOW));  // sunken
    EXPECT_EQ(shown.at(4, 10), GetSysColor(COLOR_BTNFACE) ^ 0xFFFFFFu);  // the focus rectangle
    d = button.LastDrawing();
    EXPECT_EQ(d.face, ButtonDrawing::Sunken);
    EXPECT_EQ(d.triangle[2].x, 15);  // pressed: one pixel right and down
    EXPECT_EQ(d.captionRect.left, 22);
    EXPECT_TRUE(Same(d.focus, {4, 4, 96, 17}));
    dis.itemState = ODS_FOCUS;
    dis.itemAction = ODA_FOCUS;
    // A focus-only action with the focus state still records the focus rectangle.
    button.DrawItem(&dis);
    EXPECT_TRUE(button.LastDrawing().focusRect);
}

TEST(Dib, OldHeaderAndBadData) {
    // a 2 x 1 picture with the old 12-byte header and three-byte colours
    const uint8_t old[] = {12, 0, 0, 0, 2, 0, 1, 0, 1, 0, 1, 0,  // header, 1 bit per pixel
                           0, 0, 0xFF, 0xFF, 0, 0,                 // red, blue
                           0x40, 0, 0, 0};
    DibImage img;
    ASSERT_TRUE(DecodeDib(old, sizeof old, &img));
    EXPECT_EQ(img.colourCount, 2);
    EXPECT_EQ(img.pixels[0], RGB(255, 0, 0));
    EXPECT_EQ(img.pixels[1], RGB(0, 0, 255));
    // One byte short fails, since the pixel row is then incomplete.
    EXPECT_FALSE(DecodeDib(old, sizeof old - 1, &img));
    uint8_t bad[sizeof old];
    std::memcpy(bad, old, sizeof old);
    // Offset 10 of the 12-byte header is the bit count, after size, width, height and planes; 3 is
    // not a supported depth.
    bad[10] = 3;  // 3 bits per pixel
    EXPECT_FALSE(DecodeDib(bad, sizeof bad, &img));
}

}  // namespace
