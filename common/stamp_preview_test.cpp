#include <gtest/gtest.h>
#include <vector>
#include "common/stamp_preview.h"

namespace {

// A font-metrics block: charset, pitch, first/last/default character, the
// single and double widths and a width table for first..last.
std::vector<BYTE> Metrics(BYTE charset, bool proportional, BYTE first, BYTE last, BYTE dflt)
{
    std::vector<BYTE> m(58 + 2 * (last - first + 1), 0);
    m[20] = charset;
    m[26] = proportional ? 1 : 0;
    m[28] = 10;   // single width
    m[30] = 25;   // double width
    m[32] = first, m[33] = last, m[34] = dflt;
    for (int i = 0; i <= last - first; ++i)
        m[58 + 2 * i] = BYTE(i + 1);
    return m;
}

TEST(StampPreview, TextWidthFollowsCharsetAndPitch)
{
    struct Case { BYTE charset; bool prop; const char* text; uint64_t want; };
    const Case cases[] = {
        {0, false, "abc", 30},               // fixed pitch: the single width each
        {0, true, "ac", 1 + 3},              // the width table
        {0, true, "az", 1 + 2},              // outside the table: the default character's width
        {128, false, "\x82\xA0x", 25 + 10},  // a lead byte and its trail make one double-width character
        {128, false, "x\x82", 10 + 10},      // a lead byte at the end is a single one
        {129, true, "ab", 20},               // double-byte sets take the single width, not the table
    };
    for (const Case& c : cases) {
        const auto m = Metrics(c.charset, c.prop, 'a', 'c', 1);
        EXPECT_EQ(NVFontMetricsTextWidth(m.data(), m.size(), (const BYTE*)c.text, strlen(c.text)), c.want) << c.text;
    }
}

TEST(StampPreview, ColourAndIntensity)
{
    EXPECT_EQ(ChangeRGB(0x0000FF), 0xFF0000u);
    EXPECT_EQ(ChangeRGB(0x123456), 0u);   // not one of the pure colours: black
    BYTE table[8] = {0, 100, 255, 0, 0, 0, 0, 0};
    NVLightenColorTable(table, 1, 50);
    EXPECT_EQ(table[0], 128);
    EXPECT_EQ(table[1], 178);
    EXPECT_EQ(table[2], 255);
    EXPECT_EQ(table[4], 0);   // beyond n: untouched
}

} // namespace
