// The engine's stretched blit: the four modes on reduction and
// enlargement, mirroring, masks, halftoning with its colour adjustment and
// origin, and a driver's device surface receiving the halftoned result
// (and the engine's blits) through its DrvCopyBits.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "win/engbitmap.h"

namespace {

using Bm = engine_test::Bitmap;

int Whites(const Bm& bm) {
    int n = 0;
    for (LONG y = 0; y < bm.so->sizlBitmap.cy; y++)
        for (LONG x = 0; x < bm.so->sizlBitmap.cx; x++) n += bm.At(x, y) ? 1 : 0;
    return n;
}

BOOL Stretch(SURFOBJ* d, SURFOBJ* s, RECTL dr, RECTL sr, ULONG mode, COLORADJUSTMENT* ca = nullptr,
             POINTL* org = nullptr, SURFOBJ* mask = nullptr, POINTL* maskOrg = nullptr, CLIPOBJ* clip = nullptr) {
    return EngStretchBlt(d, s, mask, clip, nullptr, ca, org, &dr, &sr, maskOrg, mode);
}

TEST(EngineStretchBlt, ReductionByMode) {
    // Four source pixels into two: pairs of pixels meet in one.
    struct Case {
        ULONG mode;
        BYTE bits;  // 1 = white
        std::string want;
    } cases[] = {
        {BLACKONWHITE, 0x70, "#."}, {WHITEONBLACK, 0x70, ".."}, {COLORONCOLOR, 0x70, ".."},  // #...
        {BLACKONWHITE, 0x40, "##"}, {WHITEONBLACK, 0x40, ".#"}, {COLORONCOLOR, 0x40, ".#"},  // #.##
        {HALFTONE, 0x30, "#."},     {HALFTONE, 0xC0, ".#"},                                  // ##.., ..##
    };
    for (const Case& c : cases) {
        Bm src(4, 1, BMF_1BPP), dst(2, 1, BMF_1BPP);
        static_cast<BYTE*>(src.so->pvScan0)[0] = c.bits;
        EXPECT_TRUE(Stretch(dst.so, src.so, {0, 0, 2, 1}, {0, 0, 4, 1}, c.mode)) << c.mode;
        EXPECT_EQ(dst.Text(0), c.want) << c.mode << " " << int(c.bits);
    }
}

TEST(EngineStretchBlt, EnlargesAndMirrors) {
    Bm src(2, 2, BMF_8BPP, 0);  // bottom-up
    DelvoEngPutPixel(src.so, 0, 0, 10);
    DelvoEngPutPixel(src.so, 1, 0, 20);
    DelvoEngPutPixel(src.so, 0, 1, 30);
    DelvoEngPutPixel(src.so, 1, 1, 40);
    struct Case {
        RECTL d;
        std::vector<ULONG> row0, row3;
    } cases[] = {
        {{0, 0, 4, 4}, {10, 10, 20, 20}, {30, 30, 40, 40}},
        {{4, 0, 0, 4}, {20, 20, 10, 10}, {40, 40, 30, 30}},  // mirrored left to right
        {{0, 4, 4, 0}, {30, 30, 40, 40}, {10, 10, 20, 20}},  // upside down
    };
    for (const Case& c : cases) {
        Bm dst(4, 4, BMF_24BPP);
        EXPECT_TRUE(Stretch(dst.so, src.so, c.d, {0, 0, 2, 2}, COLORONCOLOR));
        for (LONG x = 0; x < 4; x++) {
            EXPECT_EQ(dst.At(x, 0), c.row0[x] * 0x010101) << x;
            EXPECT_EQ(dst.At(x, 3), c.row3[x] * 0x010101) << x;
        }
    }
}

TEST(EngineStretchBlt, RefusesAnEmptySourceAndClipsAndMasks) {
    Bm src(4, 4, BMF_8BPP), dst(8, 8, BMF_8BPP);
    src.Fill(0x80);
    EXPECT_FALSE(Stretch(dst.so, src.so, {0, 0, 8, 8}, {2, 0, 2, 4}, COLORONCOLOR));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(Stretch(dst.so, src.so, {0, 0, 8, 8}, {0, 0, 4, 4}, 7));
    EXPECT_TRUE(Stretch(dst.so, src.so, {3, 3, 3, 8}, {0, 0, 4, 4}, COLORONCOLOR));  // nothing to draw
    EXPECT_EQ(dst.At(3, 3), 0u);
    // A destination far larger than the surface: only its part on the
    // surface is worked out (the right half of a two-pixel source here).
    Bm two(2, 1, BMF_8BPP);
    DelvoEngPutPixel(two.so, 0, 0, 0x11);
    DelvoEngPutPixel(two.so, 1, 0, 0x22);
    EXPECT_TRUE(Stretch(dst.so, two.so, {-1000000000, 0, 1000000000, 8}, {0, 0, 2, 1}, COLORONCOLOR));
    EXPECT_EQ(dst.At(0, 0), 0x22u);
    EXPECT_EQ(dst.At(7, 7), 0x22u);
    dst.Fill(0);
    // The mask is read in source coordinates: its left half (stretched
    // twice) lets the left half of the destination through.
    Bm mask(4, 4, BMF_1BPP);
    for (LONG y = 0; y < 4; y++) static_cast<BYTE*>(mask.so->pvScan0)[y * mask.so->lDelta] = 0xC0;
    CLIPOBJ* clip = EngCreateClip();
    RECTL top{0, 0, 8, 2};
    EngSetClipRects(clip, 1, &top);
    POINTL m0{0, 0};
    EXPECT_TRUE(Stretch(dst.so, src.so, {0, 0, 8, 8}, {0, 0, 4, 4}, COLORONCOLOR, nullptr, nullptr, mask.so, &m0,
                        clip));
    EXPECT_EQ(dst.At(3, 1), 0x80u);
    EXPECT_EQ(dst.At(4, 1), 0u);  // masked out
    EXPECT_EQ(dst.At(0, 2), 0u);  // clipped
    EngDeleteClip(clip);
}

TEST(EngineStretchBlt, HalftoneLevelsWithColourAdjustment) {
    auto adjust = [](SHORT brightness, SHORT contrast, WORD black, WORD flags) {
        COLORADJUSTMENT ca{sizeof(COLORADJUSTMENT), flags, 0, 10000, 10000, 10000, black, 10000, contrast,
                           brightness, 0, 0};
        return ca;
    };
    struct Case {
        ULONG grey;
        bool adjusted;
        COLORADJUSTMENT ca;
        int whites;  // of 64
    } cases[] = {
        {0x00, false, {}, 0},
        {0xFF, false, {}, 64},
        {0x80, false, {}, 32},
        {0x66, false, {}, 25},
        {0x80, true, adjust(100, 0, 0, 0), 64},       // brightest
        {0x80, true, adjust(-100, 0, 0, 0), 0},
        {0xE0, true, adjust(0, -100, 0, 0), 32},      // no contrast: all mid-grey
        {0x66, true, adjust(0, 0, 4000, 0), 0},       // at the reference black
        {0x00, true, adjust(0, 0, 0, CA_NEGATIVE), 64},
        {0x1A, false, {}, 6},
        {0x1A, true, adjust(0, 0, 0, CA_LOG_FILTER), 18},  // a tenth grey becomes 28 percent
    };
    for (const Case& c : cases) {
        Bm src(4, 4, BMF_24BPP), dst(8, 8, BMF_1BPP);
        src.Fill(c.grey * 0x010101);
        COLORADJUSTMENT ca = c.ca;
        EXPECT_TRUE(Stretch(dst.so, src.so, {0, 0, 8, 8}, {0, 0, 4, 4}, HALFTONE, c.adjusted ? &ca : nullptr));
        EXPECT_EQ(Whites(dst), c.whites) << c.grey;
    }
    // The dither cell starts at the halftone origin.
    Bm src(1, 1, BMF_8BPP), a(8, 8, BMF_1BPP), b(9, 8, BMF_1BPP);
    src.Fill(0x80);
    POINTL o0{0, 0}, o1{1, 0};
    EXPECT_TRUE(Stretch(a.so, src.so, {0, 0, 8, 8}, {0, 0, 1, 1}, HALFTONE, nullptr, &o0));
    EXPECT_TRUE(Stretch(b.so, src.so, {1, 0, 9, 8}, {0, 0, 1, 1}, HALFTONE, nullptr, &o1));
    for (LONG y = 0; y < 8; y++) EXPECT_EQ(a.Text(y), b.Text(y).substr(1)) << y;
    EXPECT_NE(a.Text(0), a.Text(1));
}

// ---- a driver whose device surface takes the engine's results ------------------

std::vector<std::string> g_calls;
std::vector<std::string> g_rows;  // the last bitmap written, a character a pixel

// The page is never read back: a read answers white.
BOOL DCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* pco, XLATEOBJ* xlo, RECTL* r, POINTL* pt) {
    char line[160];
    if (src->iType == STYPE_DEVICE) {
        snprintf(line, sizeof line, "read %ld,%ld %ldx%ld", static_cast<long>(pt->x), static_cast<long>(pt->y),
                 static_cast<long>(r->right - r->left), static_cast<long>(r->bottom - r->top));
        g_calls.push_back(line);
        return EngEraseSurface(dst, r, 0xFFFFFFFF);
    }
    std::string table = "none";
    if (xlo && (xlo->flXlate & XO_TABLE)) {
        table.clear();
        for (ULONG i = 0; i < xlo->cEntries; i++) table += (i ? "," : "") + std::to_string(xlo->pulXlate[i]);
    }
    snprintf(line, sizeof line, "write %ld,%ld,%ld,%ld from %ld,%ld bpp-format %lu %ldx%ld xlate %s clip %d",
             static_cast<long>(r->left), static_cast<long>(r->top), static_cast<long>(r->right),
             static_cast<long>(r->bottom), static_cast<long>(pt->x), static_cast<long>(pt->y),
             static_cast<unsigned long>(src->iBitmapFormat), static_cast<long>(src->sizlBitmap.cx),
             static_cast<long>(src->sizlBitmap.cy), table.c_str(), pco ? pco->iDComplexity : -1);
    g_calls.push_back(line);
    g_rows.clear();
    for (LONG y = 0; y < src->sizlBitmap.cy; y++) {
        std::string row;
        for (LONG x = 0; x < src->sizlBitmap.cx; x++) {
            const ULONG v = DelvoEngGetPixel(src, x, y);
            row += src->iBitmapFormat == BMF_1BPP ? (v ? '.' : '#') : (v == 0xFFFFFF ? '.' : v == 0 ? '#' : '?');
        }
        g_rows.push_back(row);
    }
    return dst->iType == STYPE_DEVICE;
}

class EngineBlitDevice : public engine_test::DriverTest {
protected:
    void SetUp() override {
        engine_test::DriverTest::SetUp();
        engine_test::Driver d;
        d.entries = {{INDEX_DrvCopyBits, engine_test::Fn(DCopyBits)}};
        Install("blitgfx.dll", "Blit", d);
        g_calls.clear();
    }
};

TEST_F(EngineBlitDevice, HalftoneComesBackAsOneBitWithTwoColours) {
    // A black-to-white ramp, mirrored: white on the left.
    Bm src(4, 1, BMF_8BPP);
    for (LONG x = 0; x < 4; x++) DelvoEngPutPixel(src.so, x, 0, x * 85);
    RECTL d{12, 2, 4, 4};
    RECTL s{0, 0, 4, 1};
    EXPECT_TRUE(EngStretchBlt(so_, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr, HALFTONE));
    std::vector<std::string> want = {"write 4,2,12,4 from 0,0 bpp-format 1 8x2 xlate 0,16777215 clip -1"};
    EXPECT_EQ(g_calls, want);  // no read-back: every pixel is drawn
    ASSERT_EQ(g_rows.size(), 2u);
    EXPECT_EQ(g_rows[0].substr(0, 2), "..");
    EXPECT_EQ(g_rows[0].substr(6), "##");
    // With a mask the area is read back first, and the clip goes with it.
    g_calls.clear();
    Bm mask(4, 1, BMF_1BPP);
    static_cast<BYTE*>(mask.so->pvScan0)[0] = 0x30;  // only the two light pixels
    CLIPOBJ* clip = EngCreateClip();
    RECTL cl{0, 0, 10, 32};
    EngSetClipRects(clip, 1, &cl);
    POINTL m0{0, 0};
    EXPECT_TRUE(EngStretchBlt(so_, src.so, mask.so, clip, nullptr, nullptr, nullptr, &d, &s, &m0, HALFTONE));
    want = {"read 4,2 6x2", "write 4,2,10,4 from 0,0 bpp-format 1 6x2 xlate 0,16777215 clip 1"};
    EXPECT_EQ(g_calls, want);
    EXPECT_EQ(g_rows[0], "......");  // white mask-out pixels stay as read
    EngDeleteClip(clip);
}

TEST_F(EngineBlitDevice, BlitsAndCopiesReadBackAndWriteBack) {
    // A one-bit source through a table onto the 24-bit device surface.
    Bm src(4, 1, BMF_1BPP);
    static_cast<BYTE*>(src.so->pvScan0)[0] = 0x50;  // .#.# as bits 0101
    ULONG table[2] = {0x000000, 0xFFFFFF};
    XLATEOBJ xlo{0, XO_TABLE, 0, PAL_RGB, 2, table};
    RECTL r{20, 5, 24, 6};
    POINTL s0{0, 0};
    EXPECT_TRUE(EngBitBlt(so_, src.so, nullptr, nullptr, &xlo, &r, &s0, nullptr, nullptr, nullptr, 0x3333));
    std::vector<std::string> want = {"read 20,5 4x1", "write 20,5,24,6 from 0,0 bpp-format 5 4x1 xlate none clip -1"};
    EXPECT_EQ(g_calls, want);
    EXPECT_EQ(g_rows, std::vector<std::string>{".#.#"});  // inverted source
    // Copying from the device surface reads the area back through the driver.
    g_calls.clear();
    Bm dst(4, 2, BMF_8BPP);
    RECTL all{0, 0, 4, 2};
    POINTL from{30, 10};
    EXPECT_TRUE(EngCopyBits(dst.so, so_, nullptr, nullptr, &all, &from));
    EXPECT_EQ(g_calls, std::vector<std::string>{"read 30,10 4x2"});
    EXPECT_EQ(dst.At(3, 1), 0xFFu);
    // A stretch in colour mode is composed on a read-back bitmap of the device's format.
    g_calls.clear();
    RECTL d{0, 0, 8, 2};
    RECTL s{0, 0, 4, 1};
    EXPECT_TRUE(EngStretchBlt(so_, src.so, nullptr, nullptr, &xlo, nullptr, nullptr, &d, &s, nullptr, COLORONCOLOR));
    want = {"read 0,0 8x2", "write 0,0,8,2 from 0,0 bpp-format 5 8x2 xlate none clip -1"};
    EXPECT_EQ(g_calls, want);
    EXPECT_EQ(g_rows[1], "##..##..");
}

}  // namespace
