#include <gtest/gtest.h>
#include <cstring>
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

TEST(StampPreview, PaletteOfAPackedBitmap)
{
    // 40-byte header, then the colour table.
    auto packed = [](WORD bits, DWORD used, std::vector<BYTE> table) {
        std::vector<BYTE> b(40, 0);
        b[0] = 40, b[12] = 1, b[14] = BYTE(bits);
        std::memcpy(b.data() + 32, &used, 4);
        b.insert(b.end(), table.begin(), table.end());
        b.resize(b.size() + 1024, 0);
        return b;
    };
    auto entries = [](HPALETTE p) {
        std::vector<PALETTEENTRY> e(p ? GetPaletteEntries(p, 0, 0, nullptr) : 0);
        if (p)
            GetPaletteEntries(p, 0, UINT(e.size()), e.data());
        return e;
    };
    // A two-colour table: its entries, blue-green-red turned into red-green-blue.
    HPALETTE two = NVCreateDibPalette(packed(1, 0, {10, 20, 30, 0, 40, 50, 60, 0}).data());
    std::vector<PALETTEENTRY> e = entries(two);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[1].peRed, 60);
    EXPECT_EQ(e[1].peBlue, 40);
    DeleteObject(two);
    // Used colours count; 24 bits without a table: the cube.
    HPALETTE three = NVCreateDibPalette(packed(8, 3, {}).data());
    EXPECT_EQ(entries(three).size(), 3u);
    DeleteObject(three);
    HPALETTE cube = NVCreateDibPalette(packed(24, 0, {}).data());
    e = entries(cube);
    ASSERT_EQ(e.size(), 256u);
    EXPECT_EQ(e[9].peRed, 32);
    EXPECT_EQ(e[9].peGreen, 32);
    EXPECT_EQ(e[200].peBlue, 192);
    DeleteObject(cube);
    // No palette: 16 bits, another header size.
    EXPECT_EQ(NVCreateDibPalette(packed(16, 0, {}).data()), nullptr);
    std::vector<BYTE> core = packed(8, 0, {});
    core[0] = 108;
    EXPECT_EQ(NVCreateDibPalette(core.data()), nullptr);
}
