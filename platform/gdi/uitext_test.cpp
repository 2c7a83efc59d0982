// Text on a window DC: the wide and ANSI calls measure in the cell the text
// is recorded in.
#include <gtest/gtest.h>

#include "windows.h"

namespace {

TEST(WindowDcText, MeasuredInTheRecordedCell) {
    HDC dc = GetDC(nullptr);
    ASSERT_NE(dc, nullptr);
    LOGFONTA lf{};
    lf.lfHeight = -20;
    lf.lfWidth = 9;
    HFONT font = CreateFontIndirectA(&lf);
    ASSERT_NE(font, nullptr);
    for (HGDIOBJ f : {HGDIOBJ(nullptr), HGDIOBJ(font)}) {
        HGDIOBJ old = f ? SelectObject(dc, f) : nullptr;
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
        EXPECT_EQ(w.cx, f ? 4 * 9 : 4 * DELVO_WINDOW_CELL_WIDTH);
        if (f) SelectObject(dc, old);
    }
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
}

}  // namespace
