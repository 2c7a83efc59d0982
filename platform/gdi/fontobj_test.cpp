// Engine font and string objects: TrueType glyph bitmaps from FreeType at
// the device size and rotation, identities, string enumeration.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include "fontobj.h"

namespace {

const char* kSans = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";

// Counts the set bits of a packed 1 bpp glyph bitmap, with each row padded to whole bytes; a width
// of 50 pixels gives (50 + 7) / 8 = 7 bytes per row.
int Ink(const GLYPHBITS* gb) {
    const int row = (gb->sizlBitmap.cx + 7) / 8;
    int n = 0;
    for (int i = 0; i < row * gb->sizlBitmap.cy; ++i) n += __builtin_popcount(gb->aj[i]);
    return n;
}

TEST(EngineFonts, TrueTypeGlyphBitmapsAtDeviceSize) {
    // A null transform and a pixel height of 100 give an upright font at 100 pixels per em.
    FONTOBJ* fo = DelvoEngCreateFontObj(FO_TYPE_TRUETYPE, 0, nullptr, nullptr, kSans, 100);
    ASSERT_TRUE(fo);
    EXPECT_EQ(fo->flFontType, ULONG(FO_TYPE_TRUETYPE));
    const IFIMETRICS* m = FONTOBJ_pifi(fo);
    ASSERT_TRUE(m);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(m) + m->dpwszFamilyName)),
              u"Liberation Sans");
    // The low two bits hold the pitch, and 2 is variable pitch.
    EXPECT_EQ(m->jWinPitchAndFamily & 3, 2);
    EXPECT_TRUE(FONTOBJ_pxoGetXform(fo));
    HGLYPH h = DelvoEngGlyphOfChar(fo, u'H');
    ASSERT_NE(h, 0u);
    void* pv = nullptr;
    ASSERT_EQ(FONTOBJ_cGetGlyphs(fo, FO_GLYPHBITS, 1, &h, &pv), 1u);
    const GLYPHBITS* gb = static_cast<GLYPHDATA*>(pv)->gdf.pgb;
    // a cap height of about 72 pixels above the baseline
    EXPECT_NEAR(gb->sizlBitmap.cy, 72, 3);
    EXPECT_NEAR(-gb->ptlOrigin.y, 72, 3);
    EXPECT_GT(Ink(gb), 1000);
    POINTL adv{};
    ASSERT_TRUE(DelvoEngGlyphAdvance(fo, h, &adv));
    // At 100 pixels per em, 1479 * 100 / 2048 is about 72.2, which rounds to 72.
    EXPECT_EQ(adv.x, 72);  // 1479 of 2048 units
    EXPECT_EQ(adv.y, 0);
    HGLYPH space = DelvoEngGlyphOfChar(fo, u' ');
    ASSERT_EQ(FONTOBJ_cGetGlyphs(fo, FO_GLYPHBITS, 1, &space, &pv), 1u);
    EXPECT_EQ(Ink(static_cast<GLYPHDATA*>(pv)->gdf.pgb), 0);
    // Only glyph bitmaps are served, so a path request returns no glyphs.
    EXPECT_EQ(FONTOBJ_cGetGlyphs(fo, FO_PATHOBJ, 1, &h, &pv), 0u);
    DelvoEngDeleteFontObj(fo);
}

TEST(EngineFonts, RotationAndIdentities) {
    // With this matrix, x' = y and y' = -x, so an upright advance of (72, 0) becomes (0, -72), as
    // checked below.
    const XFORM up{0, -1, 1, 0, 0, 0};  // baseline up the page
    FONTOBJ* a = DelvoEngCreateFontObj(FO_TYPE_TRUETYPE, 0, nullptr, &up, kSans, 100);
    FONTOBJ* b = DelvoEngCreateFontObj(FO_TYPE_TRUETYPE, 0, nullptr, nullptr, kSans, 100);
    ASSERT_TRUE(a && b);
    // Both objects come from the same file, so they share iTTUniq, while each object gets its own
    // iUniq.
    EXPECT_NE(a->iUniq, b->iUniq);
    EXPECT_EQ(a->iTTUniq, b->iTTUniq);
    HGLYPH h = DelvoEngGlyphOfChar(a, u'H');
    POINTL adv{};
    ASSERT_TRUE(DelvoEngGlyphAdvance(a, h, &adv));
    EXPECT_EQ(adv.x, 0);
    EXPECT_EQ(adv.y, -72);
    void* pv = nullptr;
    ASSERT_EQ(FONTOBJ_cGetGlyphs(a, FO_GLYPHBITS, 1, &h, &pv), 1u);
    const GLYPHBITS* gb = static_cast<GLYPHDATA*>(pv)->gdf.pgb;
    EXPECT_NEAR(gb->sizlBitmap.cx, 72, 3);  // lying on its side
    EXPECT_EQ(DelvoEngCreateFontObj(FO_TYPE_TRUETYPE, 0, nullptr, nullptr, "/nonexistent.ttf", 10), nullptr);
    DelvoEngDeleteFontObj(a);
    DelvoEngDeleteFontObj(b);
}

TEST(EngineFonts, StringEnumerationInBatches) {
    GLYPHPOS gp[5] = {};
    // Glyph i has handle i + 1 and sits at (10 * i, 7).
    for (int i = 0; i < 5; ++i) gp[i] = {HGLYPH(i + 1), nullptr, {10 * i, 7}};
    for (ULONG batch : {0u, 2u}) {
        STROBJ* so = DelvoEngCreateStrObj(gp, 5, u"abcde", 0, SO_HORIZONTAL, nullptr, batch);
        ASSERT_TRUE(so);
        // Only the unbatched object exposes the whole array in pgp; a batched one must be
        // enumerated.
        EXPECT_EQ(so->pgp != nullptr, batch == 0);
        STROBJ_vEnumStart(so);
        std::vector<ULONG> counts;
        ULONG c = 0, seen = 0;
        GLYPHPOS* p = nullptr;
        BOOL more;
        do {
            more = STROBJ_bEnum(so, &c, &p);
            counts.push_back(c);
            // Positions are checked against the running count, so batches must arrive in string
            // order.
            for (ULONG i = 0; i < c; ++i) EXPECT_EQ(p[i].ptl.x, LONG(10 * (seen + i)));
            seen += c;
        } while (more);
        EXPECT_EQ(seen, 5u);
        // With a batch of 2, five glyphs come as 2, 2, 1, and the call returning the last batch
        // reports no more.
        EXPECT_EQ(counts, batch ? std::vector<ULONG>({2, 2, 1}) : std::vector<ULONG>({5}));
        EXPECT_EQ(std::u16string(so->pwszOrg, 5), u"abcde");
        DelvoEngDeleteStrObj(so);
    }
}

}  // namespace
