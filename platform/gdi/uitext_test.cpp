// Text on a window DC: the wide and ANSI calls measure in the cell the text
// is recorded in, and the text is drawn inside that cell.
#include <gtest/gtest.h>

#include <vector>

#include "windows.h"

namespace {

// Draws "abcd" first with the DC's default font, then with a 9-wide font, and checks that both
// extent calls report the box the draw was logged with.
TEST(WindowDcText, MeasuredInTheRecordedCell) {
    // A DC without a window still counts as a window DC, so its text is logged.
    HDC dc = GetDC(nullptr);
    ASSERT_NE(dc, nullptr);
    LOGFONTA lf{};
    lf.lfHeight = -20;
    lf.lfWidth = 9;
    HFONT font = CreateFontIndirectA(&lf);
    ASSERT_NE(font, nullptr);
    for (HGDIOBJ f : {HGDIOBJ(nullptr), HGDIOBJ(font)}) {
        HGDIOBJ old = f ? SelectObject(dc, f) : nullptr;
        // Cleared each round so the draw is record 0.
        DelvoClearWindowDcRecords();
        ASSERT_TRUE(TextOutW(dc, 0, 0, u"abcd", 4));
        DelvoDcRecord r{};
        ASSERT_TRUE(DelvoGetWindowDcRecord(0, &r));
        SIZE w{}, a{};
        ASSERT_TRUE(GetTextExtentPoint32W(dc, u"abcd", 4, &w));
        ASSERT_TRUE(GetTextExtentPoint32A(dc, "abcd", 4, &a));
        EXPECT_EQ(w.cx, r.rc.right - r.rc.left);
        EXPECT_EQ(w.cy, r.rc.bottom - r.rc.top);
        EXPECT_EQ(a.cx, w.cx);
        EXPECT_EQ(a.cy, w.cy);
        // With the font, width 9 and height 20 give 36 by 20; without it, four fixed cells.
        EXPECT_EQ(w.cx, f ? 4 * 9 : 4 * DELVO_WINDOW_CELL_WIDTH);
        if (f) SelectObject(dc, old);
    }
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
}

// Draws "HH" in blue on a real window and checks that the saved raster has blue only inside the
// two cells from (10,5).
TEST(WindowDcText, DrawnInsideItsCells) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "DelvoTextTarget";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, "DelvoTextTarget", "", WS_OVERLAPPED, 0, 0, 120, 40, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    RECT client{};
    GetClientRect(w, &client);
    HDC dc = GetDC(w);
    ASSERT_NE(dc, nullptr);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 255));
    ASSERT_TRUE(TextOutA(dc, 10, 5, "HH", 2));
    // The raster exists only after release, when the DC's pixels become the window's Screen.
    ReleaseDC(w, dc);
    int cx = 0, cy = 0;
    // Null pixels only reads the size.
    ASSERT_TRUE(DelvoGetWindowRaster(w, &cx, &cy, nullptr, 0));
    std::vector<COLORREF> px(size_t(cx) * size_t(cy));
    ASSERT_TRUE(DelvoGetWindowRaster(w, nullptr, nullptr, px.data(), DWORD(px.size())));
    int inside = 0, outside = 0;
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x) {
            if (px[size_t(y) * size_t(cx) + size_t(x)] != RGB(0, 0, 255)) continue;
            // Default font, so the box is two fixed cells wide and one high.
            const bool in = x >= 10 && x < 10 + 2 * DELVO_WINDOW_CELL_WIDTH && y >= 5 && y < 5 + DELVO_WINDOW_CELL_HEIGHT;
            ++(in ? inside : outside);
        }
    EXPECT_GT(inside, 10);  // two letters' strokes
    EXPECT_EQ(outside, 0);
    DestroyWindow(w);
}

}  // namespace
