// The barcode faces beside the system fonts: names, character maps,
// advances, and box glyphs turned with the text.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include "fontobj.h"

namespace {

struct Glyph {
    POINTL origin;
    SIZEL size;
    LONG advance;
};

Glyph Of(FONTOBJ* fo, HGLYPH hg) {
    void* pv = nullptr;
    EXPECT_EQ(FONTOBJ_cGetGlyphs(fo, FO_GLYPHBITS, 1, &hg, &pv), 1u);
    const GLYPHDATA* gd = static_cast<GLYPHDATA*>(pv);
    return {gd->gdf.pgb->ptlOrigin, gd->gdf.pgb->sizlBitmap, gd->fxD / 16};
}

TEST(BarcodeFaces, NamesMapsAndAdvances) {
    EXPECT_TRUE(DelvoEngIsBarcodeFace(u"Norva JAN-13"));
    EXPECT_TRUE(DelvoEngIsBarcodeFace(u"Norva Codabar CD Num"));
    EXPECT_FALSE(DelvoEngIsBarcodeFace(u"Norva JAN-14"));
    EXPECT_FALSE(DelvoEngIsBarcodeFace(u"norva jan-13"));
    EXPECT_EQ(DelvoEngCreateBarcodeFontObj(u"Arial", nullptr, 100), nullptr);
    EXPECT_EQ(DelvoEngCreateBarcodeFontObj(u"Norva ITF", nullptr, 0), nullptr);

    // typed characters and element characters by the face's group
    const struct {
        const char16_t* face;
        char16_t c;
        HGLYPH g;
    } maps[] = {{u"Norva EAN-13", u'0', 3},   {u"Norva EAN-13", 154, 15},     {u"Norva Code39", u'_', 3},
                {u"Norva Code39", u'Z', 45},  {u"Norva Code128", u' ', 3},    {u"Norva Code128", u'~', 97},
                {u"Norva ITF", 240, 119},     {u"Norva NW-7", u':', 18},      {u"Norva Codabar", u'D', 22},
                {u"Norva J-Postal Code", u'-', 3}, {u"Norva J-Postal Code", u'Z', 39}, {u"Norva EAN-13", u'A', 0}};
    for (const auto& m : maps) {
        FONTOBJ* fo = DelvoEngCreateBarcodeFontObj(m.face, nullptr, 400);
        ASSERT_TRUE(fo);
        EXPECT_EQ(DelvoEngGlyphOfChar(fo, m.c), m.g) << int(m.c);
        DelvoEngDeleteFontObj(fo);
    }

    // the family name and a transform from 2048 design units to the em
    FONTOBJ* code = DelvoEngCreateBarcodeFontObj(u"Norva Code128", nullptr, 400);
    const IFIMETRICS* ifi = FONTOBJ_pifi(code);
    ASSERT_TRUE(ifi);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFamilyName)),
              u"Norva Code128");
    POINTL v{0, ifi->fwdUnitsPerEm}, out{};
    ASSERT_TRUE(XFORMOBJ_bApplyXform(FONTOBJ_pxoGetXform(code), XF_LTOL, 1, &v, &out));
    EXPECT_EQ(out.y, 400);
    // Code 128 digits advance half as far: 468 / 1024 of the em, or 234
    POINTL a{}, d{};
    ASSERT_TRUE(DelvoEngGlyphAdvance(code, DelvoEngGlyphOfChar(code, u'A'), &a));
    ASSERT_TRUE(DelvoEngGlyphAdvance(code, DelvoEngGlyphOfChar(code, u'7'), &d));
    EXPECT_EQ(a.x, 183);
    EXPECT_EQ(d.x, 92);
    DelvoEngDeleteFontObj(code);
    // postal letters twice as far as digits
    FONTOBJ* post = DelvoEngCreateBarcodeFontObj(u"Norva J-Postal Code", nullptr, 80);
    ASSERT_TRUE(DelvoEngGlyphAdvance(post, DelvoEngGlyphOfChar(post, u'1'), &d));
    ASSERT_TRUE(DelvoEngGlyphAdvance(post, DelvoEngGlyphOfChar(post, u'K'), &a));
    EXPECT_EQ(d.x, 103);
    EXPECT_EQ(a.x, 206);
    DelvoEngDeleteFontObj(post);
}

TEST(BarcodeFaces, BoxGlyphsTurnWithTheText) {
    // upright: em / 40 thick, em / 2 + the glyph index long, from the top of
    // the em; the advance 120 / 1024 of the em
    const struct {
        LONG angle;
        POINTL origin;
        SIZEL size;
        POINTL advance;
    } cases[] = {{0, {0, -320}, {10, 215}, {47, 0}},
                 {900, {-320, -10}, {215, 10}, {0, -47}},
                 {1800, {-10, 105}, {10, 215}, {-47, 0}},
                 {2700, {105, 0}, {215, 10}, {0, 47}}};
    for (const auto& c : cases) {
        const double r = c.angle * 3.14159265358979323846 / 1800;
        const XFORM turn{FLOAT(std::cos(r)), FLOAT(-std::sin(r)), FLOAT(std::sin(r)), FLOAT(std::cos(r)), 0, 0};
        FONTOBJ* fo = DelvoEngCreateBarcodeFontObj(u"Norva EAN-13", &turn, 400);
        ASSERT_TRUE(fo);
        const Glyph g = Of(fo, 15);
        EXPECT_EQ(g.origin.x, c.origin.x) << c.angle;
        EXPECT_EQ(g.origin.y, c.origin.y) << c.angle;
        EXPECT_EQ(g.size.cx, c.size.cx) << c.angle;
        EXPECT_EQ(g.size.cy, c.size.cy) << c.angle;
        POINTL adv{};
        ASSERT_TRUE(DelvoEngGlyphAdvance(fo, 15, &adv));
        EXPECT_EQ(adv.x, c.advance.x) << c.angle;
        EXPECT_EQ(adv.y, c.advance.y) << c.angle;
        // the blank glyph carries no ink
        EXPECT_EQ(Of(fo, 1).size.cx, 0) << c.angle;
        DelvoEngDeleteFontObj(fo);
    }
}

}  // namespace
