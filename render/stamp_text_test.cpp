/*
 * Checks text stamp placement against hand-worked numbers for a 1000 x 200 text with ascent 160 in
 * a 4000 x 3000 area at 50 percent. It also checks the attribute and character commands against
 * the exact bytes a BlockRecorder's channel captures after StartJob.
 */
#include "stamp_text.h"
#include <gtest/gtest.h>
#include <string>
#include "test_support.h"

namespace {

NVStampMark Mark(WORD position, SHORT size, SHORT angle = 0, SHORT sx = 0, SHORT sy = 0) {
    NVStampMark m{};
    m.Kind = 1;
    m.Position = position;
    m.Size = size;
    m.Angle = angle;
    m.ShiftX = sx;
    m.ShiftY = sy;
    return m;
}

TEST(StampText, CornerPositionsStartAtTheScaledAscent) {
    DWORD r;
    LONG x, y;
    // Text 1000 wide, 200 high, ascent 160 in a 4000 x 3000 area at 50%: 2000 wide.
    ASSERT_TRUE(NVStampTextPlace(Mark(1, 50), 4000, 3000, 1000, 200, 160, &r, &x, &y));
    // A ratio of 2000 thousandths scales the text to 2000 x 400 with ascent 320, so corner 1 puts
    // the baseline at y = 320.
    EXPECT_EQ(r, 2000u);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 320);
    ASSERT_TRUE(NVStampTextPlace(Mark(2, 50), 4000, 3000, 1000, 200, 160, &r, &x, &y));
    EXPECT_EQ(x, 2000);
    ASSERT_TRUE(NVStampTextPlace(Mark(4, 50), 4000, 3000, 1000, 200, 160, &r, &x, &y));
    EXPECT_EQ(x, 2000);
    // Corner 4 gives x = 4000 - 2000 and y = 3000 - 80 = 2920, the scaled descent above the
    // bottom.
    EXPECT_EQ(y, 3000 - (400 - 320));
    // Position 5 and a zero text width are both refused.
    EXPECT_FALSE(NVStampTextPlace(Mark(5, 50), 4000, 3000, 1000, 200, 160, &r, &x, &y));
    EXPECT_FALSE(NVStampTextPlace(Mark(1, 50), 4000, 3000, 0, 200, 160, &r, &x, &y));
}

TEST(StampText, CentreAtZeroDegreesAndShifts) {
    DWORD r;
    LONG x, y, x0, y0;
    ASSERT_TRUE(NVStampTextPlace(Mark(0, 50), 4000, 3000, 1000, 200, 160, &r, &x0, &y0));
    // Unrotated: horizontally centred, the box's middle on the area's middle.
    EXPECT_EQ(x0, 1000);
    EXPECT_EQ(y0, 1300 + 320);  // box top at (3000 - 400) / 2, baseline an ascent below
    // The same shift moves a centred stamp half as far as a corner stamp.
    ASSERT_TRUE(NVStampTextPlace(Mark(0, 50, 0, 20, -10), 4000, 3000, 1000, 200, 160, &r, &x, &y));
    // A centred shift divides by 100: 20 * 2000 / 100 = 400 across and -10 * 1500 / 100 = -150
    // down; a corner divides by 50 and moves twice as far.
    EXPECT_EQ(x - x0, 20 * 2000 / 100);
    EXPECT_EQ(y - y0, -10 * 1500 / 100);
    LONG cx, cy;
    ASSERT_TRUE(NVStampTextPlace(Mark(1, 50, 0, 20, -10), 4000, 3000, 1000, 200, 160, &r, &cx, &cy));
    EXPECT_EQ(cx, 20 * 2000 / 50);
    EXPECT_EQ(cy, 320 - 10 * 1500 / 50);
}

TEST(StampText, AttributesAngleAndDensity) {
    struct {
        SHORT angle;
        WORD density;
        BOOL tone2;
        std::string expect;
    } cases[] = {
        {-30, 100, FALSE, "\x1d" "330roF\x1d" "0owE\x1d" "1;0;100spE\x1d" "1;1;0ccE"},
        {45, 0, TRUE, "\x1d" "45roF\x1d" "2tsE\x1d" "4;168wfE\x1d" "1;0;0spE\x1d" "1;1;255ccE"},
    };
    for (auto& c : cases) {
        BlockRecorder rec;
        rec.StartJob();
        NVStampTextAttrs(&rec.ch, c.angle, c.density, c.tone2);
        // -30 becomes 330; density 100 gives grey 0 and density 0 gives 255; tone two sends tsE
        // and wfE in place of owE.
        EXPECT_EQ(rec.Text(), c.expect);
    }
}

TEST(StampText, CharactersAdvanceAlongTheAngleWithoutControlBytes) {
    static const WORD widths[] = {100, 200, 300};  // 'A' 'B' 'C'
    NVStampFont font{150, 250, FALSE, 'A', 'C', 'B', widths, 3};
    BlockRecorder rec;
    rec.StartJob();
    _OutStringChars(&rec.ch, font, "A\x1b\nBZ", 10, 20, 0, 2000);
    // Ratio 2000: 'A' advances 200 to x = 210, ESC and LF are skipped, 'B' advances 400 to 610,
    // and 'Z' is printed but measured as the default 'B'.
    EXPECT_EQ(rec.Text(), "\x1d" "300wmF\x1d" "500hmF\x1d" "10X\x1d" "20YA\x1d" "210X\x1d" "20YB\x1d"
                          "610X\x1d" "20YZ");
    // At 90 degrees the text runs up the page.
    BlockRecorder up;
    up.StartJob();
    NVStampFont fixed{150, 250, TRUE, 0, 0, 0, nullptr, 0};
    _OutStringChars(&up.ch, fixed, "ab", 0, 1000, 90, 1000);
    // At 90 degrees the 150-dot advance is taken from y (1000 to 850) and x stays at 0.
    EXPECT_EQ(up.Text(), "\x1d" "150wmF\x1d" "250hmF\x1d" "0X\x1d" "1000Ya\x1d" "0X\x1d" "850Yb");
}

}  // namespace
