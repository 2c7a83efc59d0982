// The engine's own text output on a bitmap: glyph ink at the glyph
// positions, the opaque and extra rectangles, the clip, and device faces
// refused.
#include <gtest/gtest.h>
#include <cstring>
#include "fontobj.h"
#include "win/engbitmap.h"
#include "win/gditext.h"

namespace {

const char* kSans = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";

struct Page {
    HBITMAP hbm = EngCreateBitmap({300, 200}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
    SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
    Page() { std::memset(so->pvBits, 0xFF, so->cjBits); }  // white
    ~Page() {
        EngUnlockSurface(so);
        EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
    }
    bool Black(LONG x, LONG y) const {
        return !((static_cast<const BYTE*>(so->pvScan0)[y * so->lDelta + x / 8] >> (7 - x % 8)) & 1);
    }
    int Ink(const RECTL& r) const {
        int n = 0;
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x) n += Black(x, y);
        return n;
    }
};

TEST(EngineTextOut, GlyphsRectanglesAndClip) {
    FONTOBJ* fo = DelvoEngCreateFontObj(FO_TYPE_TRUETYPE, 0, nullptr, nullptr, kSans, 60);
    ASSERT_TRUE(fo);
    GLYPHPOS gp[2] = {{DelvoEngGlyphOfChar(fo, u'H'), nullptr, {20, 100}}, {DelvoEngGlyphOfChar(fo, u'I'), nullptr, {160, 100}}};
    STROBJ* str = DelvoEngCreateStrObj(gp, 2, u"HI", 0, SO_HORIZONTAL, nullptr, 1);  // in batches of one
    BRUSHOBJ black{0x000000, nullptr};
    // the clip keeps the left half
    CLIPOBJ* clip = EngCreateClip();
    const RECTL left{0, 0, 150, 200};
    EngSetClipRects(clip, 1, &left);
    RECTL extra[2] = {{20, 110, 120, 113}, {0, 0, 0, 0}};  // an underline, then the end
    RECTL opaque{10, 150, 40, 170};
    Page p;
    ASSERT_TRUE(EngTextOut(p.so, str, fo, clip, extra, &opaque, &black, &black, nullptr, R2_COPYPEN | (R2_NOP << 8)));
    EXPECT_GT(p.Ink({20, 50, 70, 100}), 300);            // the H above its baseline
    EXPECT_EQ(p.Ink({150, 0, 300, 200}), 0);             // the I lies outside the clip
    EXPECT_EQ(p.Ink({20, 110, 120, 113}), 100 * 3);      // the underline, whole
    EXPECT_EQ(p.Ink({10, 150, 40, 170}), 30 * 20);       // the opaque rectangle, whole
    EXPECT_EQ(p.Ink({0, 0, 300, 40}), 0);                // nothing above the cap height

    // faces of the device have no bitmaps in the engine
    Page q;
    fo->flFontType = FO_TYPE_DEVICE;
    EXPECT_FALSE(EngTextOut(q.so, str, fo, clip, nullptr, nullptr, &black, &black, nullptr, R2_COPYPEN));
    EXPECT_EQ(q.Ink({0, 0, 300, 200}), 0);
    fo->flFontType = FO_TYPE_TRUETYPE;
    EngDeleteClip(clip);
    DelvoEngDeleteStrObj(str);
    DelvoEngDeleteFontObj(fo);
}

}  // namespace
