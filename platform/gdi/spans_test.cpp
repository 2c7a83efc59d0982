// The engine's span code against its per-pixel reference: every surface
// format, every class of raster operation and every kind of clip, on
// random bitmaps, must leave the same bits both ways.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "objects.h"
#include "path_test_support.h"
#include "spans.h"
#include "win/engbitmap.h"

namespace {

using Bm = engine_test::Bitmap;

// Each test runs every one of these six target formats.
const ULONG kFormats[] = {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP};

// Fills every byte of the bits, row padding included, from the shared generator, so a run repeats
// exactly for a given seed.
void Randomise(SURFOBJ* so, std::mt19937* rng) {
    BYTE* b = static_cast<BYTE*>(so->pvBits);
    for (ULONG i = 0; i < so->cjBits; i++) b[i] = static_cast<BYTE>((*rng)());
}

// No clip, one rectangle, and two rectangles with a gap between them.
struct Clip {
    const char* name;
    std::vector<RECTL> rects;
};
// The second "complex" rectangle reaches column 41 of the 43-pixel target, leaving a gap over
// columns 9 to 12.
const Clip kClips[] = {{"none", {}}, {"rect", {{3, 2, 30, 11}}}, {"complex", {{0, 1, 9, 6}, {13, 4, 41, 13}}}};

// Runs draw on a copy of the same random target both ways; the bits must
// agree, padding included.
void Compare(ULONG fmt, const Clip& clip, const std::string& what, std::mt19937* rng,
             const std::function<BOOL(SURFOBJ*, CLIPOBJ*)>& draw) {
    // A width of 43 fills no whole byte at 1 or 4 bits a pixel, so both draws must also leave the
    // row's trailing padding bits alone.
    Bm ref(43, 14, fmt), span(43, 14, fmt);
    Randomise(ref.so, rng);
    // Both targets start from identical bits, so any byte that differs afterwards comes from the
    // drawing.
    std::memcpy(span.so->pvBits, ref.so->pvBits, ref.so->cjBits);
    CLIPOBJ* c = nullptr;
    if (!clip.rects.empty()) {
        c = EngCreateClip();
        EngSetClipRects(c, static_cast<ULONG>(clip.rects.size()), clip.rects.data());
    }
    // The draw lambdas take their rectangles, points and colours from rng. Reseeding to the same
    // value before each draw gives both paths identical arguments, while drawing the seed from rng
    // still varies it from one call to the next.
    const unsigned long long seed = (*rng)();
    rng->seed(seed);
    // The per-pixel reference runs first with the flag set; clearing it sends the second draw down
    // the span path.
    g_DelvoEngPixelwise = true;
    const BOOL a = draw(ref.so, c);
    g_DelvoEngPixelwise = false;
    rng->seed(seed);
    const BOOL b = draw(span.so, c);
    // The clip is shared by both draws, so it is deleted only after the second.
    if (c) EngDeleteClip(c);
    // The BOOL results must agree as well as the bits.
    EXPECT_EQ(a, b) << what;
    const BYTE* x = static_cast<const BYTE*>(ref.so->pvBits);
    const BYTE* y = static_cast<const BYTE*>(span.so->pvBits);
    // Only the first differing byte is reported; its row is the byte index divided by lDelta.
    for (ULONG i = 0; i < ref.so->cjBits; i++)
        if (x[i] != y[i]) {
            ADD_FAILURE() << what << ", format " << fmt << ", clip " << clip.name << ": byte " << i << " (row "
                          << i / ref.so->lDelta << ") " << int(x[i]) << " against " << int(y[i]);
            return;
        }
}

// Brushes: solid, a hatch, and a one-bit pattern of odd width.
struct Brushes {
    BRUSHOBJ solid{0x3060C0, nullptr};
    EBrush hatch, pattern;
    // A width of 5 makes pattern rows fall across byte boundaries.
    Bm pat{5, 3, BMF_1BPP};
    explicit Brushes(std::mt19937* rng) {
        hatch.SetHatch(HS_DIAGCROSS, 0xFFFFFF, 0x202020);
        Randomise(pat.so, rng);
        pattern.SetPattern(pat.so, 0xE0E0E0, 0x101010);
    }
    // 0 selects the solid brush and 1 the hatch; any other index selects the pattern.
    BRUSHOBJ* Get(int i) { return i == 0 ? &solid : i == 1 ? &hatch.bo : &pattern.bo; }
};

TEST(EngineSpans, BitBltMatchesThePixelPath) {
    std::mt19937 rng(7);
    Brushes brushes(&rng);
    // Source only, pattern only, target only, all three, and a mask that
    // picks between two of them.
    const ULONG rops[] = {0xCCCC, 0x6666, 0x8888, 0xF0F0, 0x5A5A, 0x5555, 0x0000, 0xB8B8, 0xE2E2, 0x9696, 0xAACC, 0x66F0};
    for (ULONG fmt : kFormats)
        for (const Clip& clip : kClips)
            for (ULONG rop : rops)
                for (ULONG srcFmt : {fmt, ULONG(BMF_8BPP), ULONG(BMF_24BPP)})
                    for (int brush = 0; brush < 3; brush++) {
                        // These sizes differ from the 43 by 14 target, so shifted reads run past
                        // the source's and the mask's edges.
                        Bm src(40, 16, srcFmt), mask(45, 12, BMF_1BPP);
                        Randomise(src.so, &rng);
                        Randomise(mask.so, &rng);
                        const std::string what = "bitblt rop " + std::to_string(rop) + " from " +
                                                 std::to_string(srcFmt) + " brush " + std::to_string(brush);
                        Compare(fmt, clip, what, &rng, [&](SURFOBJ* so, CLIPOBJ* c) {
                            // The rectangle spans left 0..4, top 0..3, right 38..43 and bottom
                            // 10..14, so it always stays within the 43 by 14 target.
                            RECTL r{LONG(rng() % 5), LONG(rng() % 4), 38 + LONG(rng() % 6), 10 + LONG(rng() % 5)};
                            // The mask origin's y of -2 makes the first target rows read above the
                            // mask.
                            POINTL from{LONG(rng() % 7), LONG(rng() % 5)}, at{LONG(rng() % 9), -2}, org{5, 3};
                            return EngBitBlt(so, src.so, mask.so, c, nullptr, &r, &from, &at, brushes.Get(brush), &org,
                                             rop);
                        });
                    }
}

TEST(EngineSpans, StretchBltMatchesThePixelPath) {
    std::mt19937 rng(11);
    struct Shape {
        RECTL dst, src;
    };
    // Enlarged, reduced, mirrored both ways, and reaching past the source.
    const Shape shapes[] = {{{1, 0, 41, 14}, {0, 0, 9, 5}},
                            {{2, 1, 19, 12}, {0, 0, 40, 16}},
                            {{40, 13, 0, 0}, {3, 2, 25, 11}},
                            {{-5, -3, 50, 20}, {-4, 0, 44, 18}}};
    for (ULONG fmt : kFormats)
        for (const Clip& clip : kClips)
            for (ULONG mode : {ULONG(BLACKONWHITE), ULONG(WHITEONBLACK), ULONG(COLORONCOLOR), ULONG(HALFTONE)})
                for (ULONG srcFmt : {fmt, ULONG(BMF_4BPP), ULONG(BMF_16BPP)})
                    for (const Shape& shape : shapes)
                        for (bool masked : {false, true}) {
                            // The mask is smaller than the source, so masked draws also hit the
                            // mask's edge.
                            Bm src(40, 16, srcFmt), mask(30, 14, BMF_1BPP);
                            Randomise(src.so, &rng);
                            Randomise(mask.so, &rng);
                            const std::string what = "stretch mode " + std::to_string(mode) + " from " +
                                                     std::to_string(srcFmt) + (masked ? " masked" : "");
                            Compare(fmt, clip, what, &rng, [&](SURFOBJ* so, CLIPOBJ* c) {
                                RECTL d = shape.dst, s = shape.src;
                                POINTL m{2, 1}, org{3, 5};
                                return EngStretchBlt(so, src.so, masked ? mask.so : nullptr, c, nullptr, nullptr, &org,
                                                     &d, &s, &m, mode);
                            });
                        }
}

TEST(EngineSpans, EraseAndFillsMatchThePixelPath) {
    std::mt19937 rng(13);
    Brushes brushes(&rng);
    for (ULONG fmt : kFormats) {
        // Covers the whole target, a one-column strip, an inner block, and a rectangle extending
        // off the left, right and top. The erase colour comes from rng, and no clip is passed.
        for (const RECTL& r : {RECTL{0, 0, 43, 14}, RECTL{3, 1, 4, 9}, RECTL{5, 2, 37, 13}, RECTL{-4, -1, 60, 3}})
            Compare(fmt, kClips[0], "erase", &rng, [&](SURFOBJ* so, CLIPOBJ*) {
                RECTL e = r;
                return EngEraseSurface(so, &e, rng());
            });
        for (const Clip& clip : kClips)
            for (ULONG mix : {R2_COPYPEN, R2_XORPEN, R2_NOT, R2_MASKPEN, R2_MERGENOTPEN, R2_BLACK})
                for (int brush = 0; brush < 3; brush++)
                    for (bool transparent : {false, true})
                        Compare(fmt, clip, "fill mix " + std::to_string(mix) + " brush " + std::to_string(brush), &rng,
                                [&](SURFOBJ* so, CLIPOBJ* c) {
                                    // The five edges cross one another, so the fill also covers
                                    // areas the path encloses more than once.
                                    PATHOBJ* p = PolygonPath({{1, 1}, {40, 3}, {22, 13}, {30, 0}, {2, 12}});
                                    POINTL org{2, 1};
                                    // The low byte holds the mix; the next byte repeats it, or
                                    // becomes R2_NOP when transparent.
                                    const ULONG m = mix | ((transparent ? R2_NOP : mix) << 8);
                                    const BOOL ok = EngFillPath(so, p, c, brushes.Get(brush), &org, m, 0);
                                    EngDeletePath(p);
                                    return ok;
                                });
    }
}

// Bit strings copied at every pair of offsets and many lengths, short and
// long, against a copy bit by bit; the bits around the run stay.
TEST(EngineSpans, CopyBitsMatchesABitByBitCopy) {
    std::mt19937 rng(17);
    // Reads bit i most significant first: i = 10 is byte 1, shifted right by 5.
    auto bit = [](const std::vector<BYTE>& v, ULONG i) { return (v[i >> 3] >> (7 - (i & 7))) & 1; };
    // Offsets 0 to 15 cover every alignment within a byte, with and without a whole byte skipped.
    for (ULONG dbit = 0; dbit < 16; dbit++)
        for (ULONG sbit = 0; sbit < 16; sbit++)
            for (ULONG n : {1u, 5u, 8u, 13u, 63u, 64u, 65u, 200u, 517u}) {
                // The source holds just the bits needed, e.g. sbit 3 and n 13 give 2 bytes. The
                // 800-bit destination leaves room for 15 + 517 bits plus untouched bits after
                // them.
                std::vector<BYTE> src((sbit + n + 7) / 8), dst(100), want;
                for (BYTE& b : src) b = static_cast<BYTE>(rng());
                for (BYTE& b : dst) b = static_cast<BYTE>(rng());
                want = dst;
                for (ULONG i = 0; i < n; i++) {
                    // E.g. dbit + i = 10 gives mask 0x20 in byte 1.
                    const BYTE m = static_cast<BYTE>(0x80 >> ((dbit + i) & 7));
                    want[(dbit + i) >> 3] = static_cast<BYTE>(bit(src, sbit + i) ? want[(dbit + i) >> 3] | m
                                                                                  : want[(dbit + i) >> 3] & ~m);
                }
                delvo_span::CopyBits(dst.data(), dbit, src.data(), sbit, n);
                // ASSERT stops at the first failing case, so later cases cannot pile up further
                // failures.
                ASSERT_EQ(dst, want) << "from bit " << sbit << " to bit " << dbit << ", " << n << " bits";
            }
}

}  // namespace
