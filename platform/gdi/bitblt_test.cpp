// The engine's bit-block transfer on bitmaps: every raster operation over
// pattern, source and target, translation between formats, masks,
// overlapping copies, clips and brush origins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_test_support.h"
#include "objects.h"

namespace {

using Bm = engine_test::Bitmap;

// With the pattern's bits 11110000, the source's 11001100 and the
// target's 10101010, every ROP3 leaves its own code in the target: each
// bit position is one line of the operation's truth table.
TEST(EngineBitBlt, EveryRopGroupOnEachDepth) {
    const BYTE rops[] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x5A, 0x66, 0x88, 0xA0, 0xA5, 0xB8,
                         0xBB, 0xC0, 0xCC, 0xE2, 0xEE, 0xF0, 0x0F, 0xFB, 0xFF, 0x1E, 0x96};
    for (BYTE rop : rops) {
        const ULONG rop4 = rop | (rop << 8);
        // One bit a pixel: an 8 x 1 pattern brush gives the pattern bits.
        {
            Bm pat(8, 1, BMF_1BPP), src(8, 1, BMF_1BPP), dst(8, 1, BMF_1BPP);
            static_cast<BYTE*>(pat.so->pvScan0)[0] = 0xF0;
            static_cast<BYTE*>(src.so->pvScan0)[0] = 0xCC;
            static_cast<BYTE*>(dst.so->pvScan0)[0] = 0xAA;
            EBrush brush;
            ASSERT_TRUE(brush.SetPattern(pat.so, 0x000000, 0xFFFFFF));
            RECTL r{0, 0, 8, 1};
            POINTL s0{0, 0};
            EXPECT_TRUE(EngBitBlt(dst.so, src.so, nullptr, nullptr, nullptr, &r, &s0, nullptr, &brush.bo, &s0, rop4));
            EXPECT_EQ(static_cast<BYTE*>(dst.so->pvScan0)[0], rop) << "1 bpp, rop " << int(rop);
        }
        // Eight and 24 bits: a solid brush of the pattern's grey.
        for (ULONG fmt : {BMF_8BPP, BMF_24BPP}) {
            const ULONG k = fmt == BMF_8BPP ? 1 : 0x010101;
            Bm src(2, 1, fmt), dst(2, 1, fmt);
            src.Fill(0xCC * k);
            dst.Fill(0xAA * k);
            BRUSHOBJ grey{0xF0F0F0, nullptr};
            RECTL r{1, 0, 2, 1};
            POINTL s0{0, 0};
            EXPECT_TRUE(EngBitBlt(dst.so, src.so, nullptr, nullptr, nullptr, &r, &s0, nullptr, &grey, nullptr, rop4));
            EXPECT_EQ(dst.At(1, 0), rop * k) << fmt << " rop " << int(rop);
            EXPECT_EQ(dst.At(0, 0), 0xAA * k);  // outside the rectangle
        }
    }
}

TEST(EngineBitBlt, TranslatesBetweenFormats) {
    ULONG redWhite[2] = {0x0000FF, 0xFFFFFF};
    ULONG bgrTable[2] = {0x0000FF, 0xFF0000};  // blue-first colours: blue, red
    XLATEOBJ toTable{0, XO_TABLE, 0, PAL_RGB, 2, redWhite};
    XLATEOBJ bgr{0, XO_TABLE, PAL_BGR, PAL_RGB, 2, bgrTable};
    XLATEOBJ rgbFirst{0, XO_TRIVIAL, PAL_RGB, PAL_RGB, 0, nullptr};
    struct Case {
        ULONG srcFmt;
        FLONG srcFl;
        ULONG pixel;
        XLATEOBJ* xlo;
        ULONG dstFmt;
        ULONG want;
    } cases[] = {
        {BMF_1BPP, 0, 0, &toTable, BMF_24BPP, 0xFF0000},           // red, stored blue, green, red
        {BMF_1BPP, 0, 1, &toTable, BMF_8BPP, 0xFF},
        {BMF_1BPP, BMF_TOPDOWN, 1, &bgr, BMF_24BPP, 0xFF0000},     // the table's red
        {BMF_4BPP, 0, 0xA, nullptr, BMF_8BPP, 0xAA},               // sixteen grey levels
        {BMF_8BPP, BMF_TOPDOWN, 0xFF, nullptr, BMF_4BPP, 0xF},
        {BMF_24BPP, 0, 0x808080, nullptr, BMF_1BPP, 1},            // light enough for white
        {BMF_24BPP, BMF_TOPDOWN, 0x7F7F7F, nullptr, BMF_1BPP, 0},
        {BMF_16BPP, 0, 0x7C00, nullptr, BMF_24BPP, 0xFF0000},      // five bits each, red highest
        {BMF_32BPP, 0, 0x0000FF, &rgbFirst, BMF_24BPP, 0xFF0000},  // red in the low byte
        {BMF_32BPP, BMF_TOPDOWN, 0x123456, nullptr, BMF_32BPP, 0x123456},
        {BMF_24BPP, 0, 0x0000FF, nullptr, BMF_16BPP, 0x1F},
    };
    for (const Case& c : cases) {
        Bm src(3, 2, c.srcFmt, c.srcFl), dst(3, 2, c.dstFmt);
        src.Set(2, 1, c.pixel);
        RECTL r{0, 0, 1, 1};
        POINTL from{2, 1};
        EXPECT_TRUE(EngCopyBits(dst.so, src.so, nullptr, c.xlo, &r, &from));
        EXPECT_EQ(dst.At(0, 0), c.want) << c.srcFmt << " to " << c.dstFmt << " pixel " << c.pixel;
        EXPECT_EQ(dst.At(1, 0), 0u);
    }
}

TEST(EngineBitBlt, MaskChoosesForegroundOrBackground) {
    Bm dst(4, 1, BMF_8BPP), src(4, 1, BMF_8BPP), mask(4, 1, BMF_1BPP);
    dst.Fill(0x40);
    src.Fill(0x99);
    static_cast<BYTE*>(mask.so->pvScan0)[0] = 0xA0;  // 1010
    RECTL r{0, 0, 4, 1};
    POINTL o{0, 0};
    // Low byte where the mask is 1 (copy), high byte where it is 0 (black).
    EXPECT_TRUE(EngBitBlt(dst.so, src.so, mask.so, nullptr, nullptr, &r, &o, &o, nullptr, nullptr, 0x00CC));
    EXPECT_EQ(dst.Row(0), (std::vector<ULONG>{0x99, 0, 0x99, 0}));
    // A mask pass leaves the mask's 1 pixels alone.
    dst.Fill(0x40);
    EXPECT_TRUE(EngBitBlt(dst.so, src.so, mask.so, nullptr, nullptr, &r, &o, &o, nullptr, nullptr, 0x33AA));
    EXPECT_EQ(dst.Row(0), (std::vector<ULONG>{0x40, 0x66, 0x40, 0x66}));
    // A ROP4 that needs a mask and has none is refused.
    EXPECT_FALSE(EngBitBlt(dst.so, src.so, nullptr, nullptr, nullptr, &r, &o, nullptr, nullptr, nullptr, 0x00CC));
}

// Rows that start and end inside bytes, at every depth: each pixel comes
// from its own source pixel, the masked-out ones and those beside the
// rectangle stay.
TEST(EngineBitBlt, UnalignedRowsAtEveryDepth) {
    for (ULONG fmt : {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP}) {
        const ULONG bits = fmt == BMF_1BPP ? 1 : fmt == BMF_4BPP ? 4 : fmt == BMF_8BPP ? 8 : fmt == BMF_16BPP ? 16 : fmt == BMF_24BPP ? 24 : 32;
        const ULONG ones = bits == 32 ? 0xFFFFFFFF : (1u << bits) - 1;
        Bm src(40, 3, fmt, 0), dst(40, 3, fmt), mask(40, 3, BMF_1BPP);
        ULONG seed = 12345;
        auto next = [&] { return seed = seed * 1103515245 + 12345, (seed >> 8) & ones; };
        for (LONG y = 0; y < 3; y++)
            for (LONG x = 0; x < 40; x++) {
                src.Set(x, y, next());
                dst.Set(x, y, next());
                mask.Set(x, y, (x * 7 + y) % 3 != 0);
            }
        std::vector<std::vector<ULONG>> before;
        for (LONG y = 0; y < 3; y++) before.push_back(dst.Row(y));
        RECTL r{5, 1, 37, 3};
        POINTL from{2, 0}, m0{3, 1};
        // Copy where the mask is 1, invert the target where it is 0.
        EXPECT_TRUE(EngBitBlt(dst.so, src.so, mask.so, nullptr, nullptr, &r, &from, &m0, nullptr, nullptr, 0x55CC));
        for (LONG y = 0; y < 3; y++)
            for (LONG x = 0; x < 40; x++) {
                ULONG want = before[y][x];
                if (x >= 5 && x < 37 && y >= 1) {
                    const bool on = mask.At(x - 2, y) != 0;
                    want = on ? src.At(x - 3, y - 1) : ~want & ones;
                }
                ASSERT_EQ(dst.At(x, y), want) << fmt << " at " << x << "," << y;
            }
    }
}

TEST(EngineBitBlt, OverlappingCopiesOnOneSurface) {
    Bm bm(8, 3, BMF_8BPP, 0);
    for (LONG x = 0; x < 8; x++) bm.Set(x, 0, x + 1);
    // Right by three, and left by two on the same row: each reads what
    // stood there before.
    RECTL right{3, 0, 8, 1};
    POINTL from{0, 0};
    EXPECT_TRUE(EngCopyBits(bm.so, bm.so, nullptr, nullptr, &right, &from));
    EXPECT_EQ(bm.Row(0), (std::vector<ULONG>{1, 2, 3, 1, 2, 3, 4, 5}));
    RECTL left{0, 0, 6, 1};
    POINTL from2{2, 0};
    EXPECT_TRUE(EngCopyBits(bm.so, bm.so, nullptr, nullptr, &left, &from2));
    EXPECT_EQ(bm.Row(0), (std::vector<ULONG>{3, 1, 2, 3, 4, 5, 4, 5}));
    // Down one row in a bottom-up bitmap.
    RECTL down{0, 1, 8, 3};
    EXPECT_TRUE(EngCopyBits(bm.so, bm.so, nullptr, nullptr, &down, &from));
    EXPECT_EQ(bm.Row(1), (std::vector<ULONG>{3, 1, 2, 3, 4, 5, 4, 5}));
    EXPECT_EQ(bm.Row(2), std::vector<ULONG>(8, 0));  // the old second row was empty
}

TEST(EngineBitBlt, ComplexClipAndBrushOrigin) {
    Bm bm(8, 8, BMF_1BPP);
    bm.Fill(1);
    EBrush hatch;
    hatch.SetHatch(HS_HORIZONTAL, 0xFFFFFF, 0x000000);
    CLIPOBJ* c = EngCreateClip();
    RECTL parts[2] = {{0, 0, 2, 8}, {6, 0, 8, 8}};
    EngSetClipRects(c, 2, parts);
    RECTL all{0, 0, 8, 8};
    POINTL org{0, 2};  // the hatch line moves from row 3 to row 5
    EXPECT_TRUE(EngBitBlt(bm.so, nullptr, nullptr, c, nullptr, &all, nullptr, nullptr, &hatch.bo, &org, 0xF0F0));
    for (LONG y = 0; y < 8; y++) {
        const ULONG ink = y == 5 ? 0 : 1;
        EXPECT_EQ(bm.Row(y), (std::vector<ULONG>{ink, ink, 1, 1, 1, 1, ink, ink})) << y;
    }
    EngDeleteClip(c);
}

}  // namespace
