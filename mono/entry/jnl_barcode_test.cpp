// Barcode faces in the journal: what is taken as a symbol, what stays glyphs,
// and a symbol completed by a later call; read back through the one reader.
// (jnl_barcode_scan_test.cpp decodes the symbols with a scanner.)
#include "jnl_barcode_test_support.h"

namespace {

using jnlbar::Count;
using jnlbar::Typist;
using jnltest::Records;

size_t Glyphs(const std::vector<journal::Record>& rs) {
    return Count(rs, journal::kGlyph16) + Count(rs, journal::kGlyph32);
}

TEST(JournalBarcode, FaceNamesComeFromTheResourceModule) {
    HMODULE res = DelvoModuleFromTable("DLVRES.DLL", NVModelResourceTable500());
    WCHAR name[64];
    ASSERT_GT(LoadStringW(res, 10302, name, 64), 0);
    EXPECT_EQ(std::u16string(name), u"Norva JAN-13");
    ASSERT_GT(LoadStringW(res, 10325, name, 64), 0);
    EXPECT_EQ(std::u16string(name), u"Norva Codabar CD Num");
}

TEST(JournalBarcode, Ean13CompletedByALaterCall) {
    Typist t(u"Norva EAN-13", 500);
    POINTL at{3000, 3000};
    // 11 digits: not a symbol yet, drawn as the typed glyphs and kept pending
    ASSERT_TRUE(t.Type(u"49012345678", at));
    auto first = Records();
    EXPECT_EQ(Glyphs(first), 11u);
    EXPECT_EQ(Count(first, journal::kPathData), 0u);
    jnltest::Stream().clear();
    // the 12th at the expected place: white over the earlier drawing, then
    // the whole symbol in its clip (16 bar and 14 text glyphs)
    ASSERT_TRUE(t.Type(u"9", at));
    auto second = Records();
    ASSERT_EQ(Count(second, journal::kPathData), 1u);
    EXPECT_GE(Count(second, journal::kClip), 1u);
    EXPECT_EQ(Glyphs(second), 15u + 13u);  // glyph 1 (an empty place) has no bits
    // the white rectangle covers where the 11 digits stood
    for (const auto& r : second)
        if (r.type == journal::kPathData) {
            int32_t x0, y0, x1, y1;
            r.Point(0, &x0, &y0);
            r.Point(1, &x1, &y1);
            EXPECT_LE(x0, 3000);
            EXPECT_GE(x1, at.x - 60);
            EXPECT_LE(y0, 3000);
            EXPECT_GT(y1, 3000);
        }
}

TEST(JournalBarcode, SymbolsOnlyAtQuarterTurnsAndFaceSizes) {
    struct Case {
        const char16_t* face;
        ULONG em;
        LONG angle;
        const char16_t* text;
        bool symbol;
    } cases[] = {
        {u"Norva Code39", 216, 0, u"AB", true},
        {u"Norva Code39", 216, 900, u"AB", true},
        {u"Norva Code39", 216, 450, u"AB", false},     // drawn as the typed glyphs
        {u"Norva Code39", 20, 0, u"AB", false},        // below the face's smallest size
        {u"Norva J-Postal Code", 67, 0, u"1234567", true},    // 8 points at 600 dpi (s = 80)
        {u"Norva J-Postal Code", 100, 0, u"1234567", false},  // 12 points (s = 120)
    };
    for (const Case& c : cases) {
        Typist t(c.face, c.em, c.angle);
        ASSERT_NE(t.font, nullptr);
        POINTL at{3000, 3000};
        ASSERT_TRUE(t.Type(c.text, at));
        const auto rs = Records();
        const size_t typed = std::u16string(c.text).size();
        // a symbol adds start and stop patterns (and for the postal code
        // fills its 23 places); typed glyphs stay as many as typed
        if (c.symbol) EXPECT_GT(Glyphs(rs), typed) << std::string(c.text, c.text + typed) << " " << c.angle;
        else EXPECT_EQ(Glyphs(rs), typed) << c.em << " " << c.angle;
    }
}

TEST(JournalBarcode, Code128SpaceAloneRedrawsNothing) {
    // A space typed after a symbol continues it; drawn again without clip
    // and white-out it would lie over the symbol already there, so the bars
    // stay as they are.
    Typist t(u"Norva Code128", 216);
    POINTL at{3000, 3000};
    ASSERT_TRUE(t.Type(u"AB", at));
    EXPECT_GT(Glyphs(Records()), 2u);
    jnltest::Stream().clear();
    ASSERT_TRUE(t.Type(u" ", at));
    const auto rs = Records();
    EXPECT_EQ(Glyphs(rs), 0u);
    EXPECT_EQ(Count(rs, journal::kPathData), 0u);
    EXPECT_EQ(Count(rs, journal::kClip), 0u);
}

TEST(JournalBarcode, OtherFontsAndInvalidCharactersStayGlyphs) {
    // A character the face cannot encode splits the runs: the digits before
    // and after it are symbols of their own, it is drawn as typed.
    Typist t(u"Norva ITF", 216);
    POINTL at{3000, 3000};
    ASSERT_TRUE(t.Type(u"12A34", at));
    const auto rs = Records();
    // start, one pair, stop on each side and the letter's own glyph (if it has bits)
    EXPECT_GE(Glyphs(rs), 6u);
    EXPECT_LE(Glyphs(rs), 7u);
}

}  // namespace
