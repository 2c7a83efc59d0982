// The barcode faces beside the system fonts: names, character maps,
// advances, and glyphs drawn on the module grid and turned with the text.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <utility>
#include <vector>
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

// The widths of the ink runs and gaps across a glyph's bitmap at row r,
// from its first bar to its last; origin gets the offset of the first bar.
std::vector<LONG> Runs(FONTOBJ* fo, HGLYPH hg, LONG r, POINTL* origin) {
    void* pv = nullptr;
    EXPECT_EQ(FONTOBJ_cGetGlyphs(fo, FO_GLYPHBITS, 1, &hg, &pv), 1u);
    const GLYPHBITS* gb = static_cast<GLYPHDATA*>(pv)->gdf.pgb;
    *origin = gb->ptlOrigin;
    std::vector<LONG> runs;
    const LONG stride = (gb->sizlBitmap.cx + 7) / 8;
    bool last = false;
    for (LONG c = 0; c < gb->sizlBitmap.cx && r < gb->sizlBitmap.cy; ++c) {
        const bool ink = gb->aj[r * stride + c / 8] & (0x80 >> (c % 8));
        if (runs.empty() || ink != last) runs.push_back(0);
        ++runs.back();
        last = ink;
    }
    // columns of the bitmap's box that no bar reaches
    if (!runs.empty() && !(gb->aj[r * stride] & 0x80)) {
        origin->x += runs.front();
        runs.erase(runs.begin());
    }
    if (runs.size() % 2 == 0 && !runs.empty()) runs.pop_back();
    return runs;
}

TEST(BarcodeFaces, BarGlyphsDrawTheirPatternOnTheModuleGrid) {
    // elements in modules from the first bar, and the white in front of it
    // that the glyph's origin carries; a module is the character width
    // divided as the driver divides it
    const struct {
        const char16_t* face;
        ULONG em;
        HGLYPH g;
        double module;  // dots
        std::vector<double> elements;
        double front;
    } cases[] = {
        // Start B 211214 (the last space is the glyph's white)
        {u"Norva Code128", 400, 204, 400.0 * 312 / 1024 / 11, {2, 1, 1, 2, 1}, 0},
        // Stop 2331112, 13 modules
        {u"Norva Code128", 400, 206, 400.0 * 312 / 1024 / 11, {2, 3, 3, 1, 1, 1, 2}, 0},
        // left-hand 0 of set A 0001101: in its cell, and in JAN-8 from its first bar
        {u"Norva EAN-13", 500, 18, 500.0 * 89 / 1024 / 7, {2, 1, 1}, 3},
        {u"Norva JAN-8", 500, 18, 500.0 * 103 / 1024 / 7, {2, 1, 1}, 0},
        // right-hand 6 (set C) 1010000, the centre guard 01010
        {u"Norva EAN-13", 500, 34, 500.0 * 89 / 1024 / 7, {1, 1, 1}, 0},
        {u"Norva EAN-13", 500, 17, 500.0 * 89 / 1024 / 7, {1, 1, 1}, 1},
        // Code 39 "*": narrow, wide (2.5), ...; 14.5 modules to the character
        {u"Norva Code39", 300, 51, 300.0 * 412 / 1024 / 14.5, {1, 2.5, 1, 1, 2.5, 1, 2.5, 1, 1}, 0},
        // ITF pair 38 (glyph 53): the 3's bars with the 8's spaces (the last one white)
        {u"Norva ITF", 300, 53, 300.0 * 228 / 1024 / 8, {2.5, 2.5, 2.5, 1, 1, 1, 1, 2.5, 1}, 0},
        // NW-7 start A 0011010
        {u"Norva NW-7", 300, 41, 300.0 * 312 / 1024 / 11, {1, 1, 2.5, 2.5, 1, 2.5, 1}, 0},
    };
    for (const auto& c : cases) {
        FONTOBJ* fo = DelvoEngCreateBarcodeFontObj(c.face, nullptr, c.em);
        ASSERT_TRUE(fo);
        POINTL o{};
        const std::vector<LONG> runs = Runs(fo, c.g, 0, &o);
        ASSERT_EQ(runs.size(), c.elements.size()) << c.g;
        for (size_t i = 0; i < runs.size(); ++i) EXPECT_NEAR(runs[i], c.elements[i] * c.module, 1.0) << c.g << " " << i;
        EXPECT_NEAR(o.x, c.front * c.module, 1.0) << c.g;
        // every glyph hangs from the ascent line (4/5 of the em)
        EXPECT_NEAR(o.y, -LONG(c.em) * 4 / 5, 1.0) << c.g;
        DelvoEngDeleteFontObj(fo);
    }
}

TEST(BarcodeFaces, GlyphsTurnWithTheText) {
    // the Code 39 "*" and an OCR-B digit of the EAN-13 face at each quarter
    // turn: the upright bitmap turned about the glyph origin
    for (auto [face, hg] : {std::pair{u"Norva Code39", HGLYPH(51)}, std::pair{u"Norva EAN-13", HGLYPH(78)}}) {
        FONTOBJ* up = DelvoEngCreateBarcodeFontObj(face, nullptr, 400);
        ASSERT_TRUE(up);
        const Glyph u = Of(up, hg);
        ASSERT_GT(u.size.cx, 0);
        for (LONG angle : {900, 1800, 2700}) {
            const double r = angle * 3.14159265358979323846 / 1800;
            const XFORM turn{FLOAT(std::cos(r)), FLOAT(-std::sin(r)), FLOAT(std::sin(r)), FLOAT(std::cos(r)), 0, 0};
            FONTOBJ* fo = DelvoEngCreateBarcodeFontObj(face, &turn, 400);
            const Glyph g = Of(fo, hg);
            // the ink box (left, top, right, bottom) turned
            const LONG l = u.origin.x, t = u.origin.y, rt = l + u.size.cx, b = t + u.size.cy;
            const RECTL want = angle == 900    ? RECTL{t, -rt, b, -l}
                               : angle == 1800 ? RECTL{-rt, -b, -l, -t}
                                               : RECTL{-b, l, -t, rt};
            EXPECT_NEAR(g.origin.x, want.left, 1) << angle;
            EXPECT_NEAR(g.origin.y, want.top, 1) << angle;
            EXPECT_NEAR(g.origin.x + g.size.cx, want.right, 1) << angle;
            EXPECT_NEAR(g.origin.y + g.size.cy, want.bottom, 1) << angle;
            DelvoEngDeleteFontObj(fo);
        }
        DelvoEngDeleteFontObj(up);
    }
}

TEST(BarcodeFaces, HumanReadableGlyphsFitBelowTheBars) {
    // OCR-B digits 0.6 of the room below a row (E - R) tall, their ink
    // within the character width: centred in it, or where the driver's front
    // table leaves them room (Code 39 Num: 96 of 300)
    const struct {
        const char16_t* face;
        HGLYPH g;
        double room, width;  // E - R and the character width, in 1/1024 em
        bool centred;
    } cases[] = {{u"Norva EAN-13", 78, 1024 - 1024.0 * 2286 / 2591, 89, true},
                 {u"Norva JAN-8", 78, 1024 - 1024.0 * 1823 / 2131, 103, true},
                 {u"Norva Code39 Num", 101 + 8, 1024.0 / 3, 300, false}};
    const ULONG em = 1024;
    for (const auto& c : cases) {
        FONTOBJ* fo = DelvoEngCreateBarcodeFontObj(c.face, nullptr, em);
        ASSERT_TRUE(fo);
        const Glyph g = Of(fo, c.g);
        EXPECT_LE(g.size.cy, 0.61 * c.room + 2) << c.g;
        EXPECT_GE(g.size.cy, (c.centred ? 0.55 : 0.25) * c.room) << c.g;
        EXPECT_NEAR(g.origin.y, -LONG(em) * 4 / 5, 2) << c.g;
        if (c.centred) EXPECT_NEAR(g.origin.x + g.size.cx / 2.0, c.width / 2, 2) << c.g;
        else EXPECT_LE(g.origin.x + g.size.cx, c.width * 96 / 300 + 1) << c.g;
        // the blank draws nothing
        EXPECT_EQ(Of(fo, 1).size.cx, 0);
        DelvoEngDeleteFontObj(fo);
    }
}

}  // namespace
