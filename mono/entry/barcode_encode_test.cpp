// The symbology encoders that the journal's barcode faces use are the NT
// text code's (same fonts, same glyph indices): the worked examples of the
// journal's faces, face i being font 500 + i.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "barcode.h"

namespace {

using V = std::vector<ULONG>;

V Bars(WORD face, const std::string& text, V* ocr = nullptr) {
    BarcodeState st{};
    st.wFace = static_cast<WORD>(500 + face);
    st.lStride = 1;
    NVBARGlyphToChar(&st);
    V g;
    for (unsigned char c : text) g.push_back(st.GlyphMap[c]);
    if (NVBARCheckCount(&st, static_cast<LONG>(g.size()), g.data()) != 1) return {};
    V bars(NVBARListSize(static_cast<LONG>(g.size()))), text2(bars.size());
    NVBARChange(&st, g.data(), static_cast<LONG>(g.size()), bars.data(), text2.data(), static_cast<LONG>(g.size()));
    bars.resize(st.lBarCount);
    if (ocr) *ocr = V(text2.begin(), text2.begin() + st.lOcrCount);
    return bars;
}

TEST(BarcodeEncode, WorkedExamplesOfTheJournalFaces) {
    struct Case {
        WORD face;
        std::string text;
        V bars;
    } cases[] = {
        {0, "1234567", {15, 19, 20, 21, 22, 17, 33, 34, 35, 28, 15}},
        {18, "01234567890", {1, 15, 48, 19, 20, 21, 22, 23, 17, 34, 35, 36, 37, 28, 63, 15}},
        {19, "123456", {1, 15, 39, 20, 21, 42, 43, 24, 16}},
        {6, "AB-1", {51, 66, 67, 53, 57, 71, 51}},
        {11, "1234", {115, 16, 38, 63, 116}},
        {15, "C12D", {43, 31, 32, 38, 44}},
        {8, "12345", {205, 112, 134, 200, 121, 0, 206}},
        {8, "A12B", {204, 133, 117, 118, 134, 0, 206}},
        {8, "a12345678b", {204, 165, 199, 112, 134, 156, 178, 200, 166, 0, 206}},
    };
    for (const Case& c : cases) {
        V got = Bars(c.face, c.text);
        ASSERT_EQ(got.size(), c.bars.size()) << c.face << " " << c.text;
        for (size_t i = 0; i < got.size(); ++i)
            if (c.bars[i]) EXPECT_EQ(got[i], c.bars[i]) << c.face << " " << c.text << " at " << i;
    }
    // EAN-13: check digit 4, d2-d7 in sets A, B, A, A, B, B.
    V ean = Bars(2, "490123456789");
    ASSERT_EQ(ean.size(), 16u);
    EXPECT_EQ(ean[2], 18u + 9);
    EXPECT_EQ(ean[3], 38u + 0);
    EXPECT_EQ(ean[14], 28u + 4);
    // Japan Post: 23 bar glyphs, padded with CC4 and checked with CC8.
    V post = Bars(17, "1234567");
    ASSERT_EQ(post.size(), 23u);
    EXPECT_EQ(post[0], 50u);
    EXPECT_EQ(post[1], 54u);
    EXPECT_EQ(post[8], 45u);
    EXPECT_EQ(post[21], 49u);
    EXPECT_EQ(post[22], 51u);
}

}  // namespace
