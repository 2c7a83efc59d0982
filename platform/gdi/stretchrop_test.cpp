// The engine's stretch with a raster operation, read back pixel by pixel: the
// operation applied once against the target, over the stretched (and
// mirrored) source, the stretched mask, the brush and the clip.
#include <gtest/gtest.h>

#include <string>

#include "engine_test_support.h"
#include "objects.h"
#include "win/engbitmap.h"

namespace {

using Bm = engine_test::Bitmap;

TEST(EngineStretchBltROP, AppliesTheOperationOnceOverTheStretchedSource) {
    // Source "#." (black, white) doubled onto "#.#." of an eight-pixel row;
    // '#' is 0, '.' is 1.
    EBrush white;
    white.SetSolid(0xFFFFFF);
    struct Case {
        const char* name;
        DWORD rop4;
        RECTL dst;
        BYTE mask;  // the 2 x 1 mask's bits (0: none)
        bool clip, brush;
        std::string want;
    } cases[] = {
        {"copy", 0xCCCC, {0, 0, 4, 1}, 0, false, false, "##..#.#."},
        {"and", 0x8888, {0, 0, 4, 1}, 0, false, false, "###.#.#."},
        {"not source", 0x3333, {0, 0, 4, 1}, 0, false, false, "..###.#."},
        {"xor", 0x6666, {0, 0, 4, 1}, 0, false, false, "#..##.#."},
        {"mirrored and", 0x8888, {4, 0, 0, 1}, 0, false, false, "#.###.#."},
        {"pattern xor", 0x5A5A, {0, 0, 4, 1}, 0, false, true, ".#.##.#."},
        {"source where the mask is set", 0xAACC, {0, 0, 4, 1}, 0x40, false, false, "#...#.#."},
        {"clipped xor", 0x6666, {0, 0, 4, 1}, 0, true, false, "#...#.#."},
        {"mirrored, half off the surface", 0x6666, {10, 0, 6, 1}, 0, false, false, "#.#.#..#"},
    };
    for (const Case& c : cases) {
        Bm src(2, 1, BMF_1BPP), dst(8, 1, BMF_1BPP), mask(2, 1, BMF_1BPP);
        static_cast<BYTE*>(src.so->pvScan0)[0] = 0x40;
        static_cast<BYTE*>(dst.so->pvScan0)[0] = 0x55;
        static_cast<BYTE*>(mask.so->pvScan0)[0] = c.mask;
        CLIPOBJ* pco = nullptr;
        if (c.clip) {
            pco = EngCreateClip();
            const RECTL r{2, 0, 3, 1};
            EngSetClipRects(pco, 1, &r);
        }
        RECTL d = c.dst, s{0, 0, 2, 1};
        POINTL at{0, 0};
        EXPECT_TRUE(EngStretchBltROP(dst.so, src.so, c.mask ? mask.so : nullptr, pco, nullptr, nullptr, nullptr, &d, &s,
                                     c.mask ? &at : nullptr, COLORONCOLOR, c.brush ? &white.bo : nullptr, c.rop4))
            << c.name;
        EXPECT_EQ(dst.Text(0), c.want) << c.name;
        if (pco) EngDeleteClip(pco);
    }
}

TEST(EngineStretchBltROP, RefusesWhatItCannotDraw) {
    Bm src(2, 1, BMF_1BPP), dst(8, 1, BMF_1BPP);
    RECTL d{0, 0, 4, 1}, s{0, 0, 2, 1}, empty{0, 0, 0, 1};
    // a source operation without a source, an empty source, a masked
    // operation without a mask
    EXPECT_FALSE(EngStretchBltROP(dst.so, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr,
                                  COLORONCOLOR, nullptr, 0x8888));
    EXPECT_FALSE(EngStretchBltROP(dst.so, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &d, &empty, nullptr,
                                  COLORONCOLOR, nullptr, 0x8888));
    EXPECT_FALSE(EngStretchBltROP(dst.so, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr,
                                  COLORONCOLOR, nullptr, 0xAACC));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
