/*
 * Unit tests for the two-pass mask, the level-1 split decision, the row intersection and the
 * sendable check. Passes acts as the path context: each pass records its raster operation and a
 * snapshot of the mask, returns a scripted result, then fills the mask with 0x5A. Because of that
 * fill, the restore steps of NVTwoPassMask are actually exercised.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "blt.h"

namespace {

struct Passes {
    SURFOBJ* mask;
    std::vector<DWORD> rops;
    std::vector<std::vector<BYTE>> seen;  // the mask as each pass saw it
    std::vector<BOOL> results;
    // The scripted result is chosen by the number of passes already recorded, so results[0]
    // answers the first pass and results[1] the second.
    static BOOL Path(void* ctx, DWORD rop4) {
        auto* p = static_cast<Passes*>(ctx);
        const BYTE* b = static_cast<const BYTE*>(p->mask->pvBits);
        p->seen.emplace_back(b, b + p->mask->cjBits);
        std::memset(p->mask->pvBits, 0x5A, p->mask->cjBits);  // a pass may scribble on it
        const BOOL r = p->results[p->rops.size()];
        p->rops.push_back(rop4);
        return r;
    }
};

// Each case fails a different pass, showing that both passes run and that the call fails when
// either does.
TEST(TwoPassMask, PassesResultsAndTheCallersMask) {
    struct Case {
        BOOL first, second, want;
    } cases[] = {{TRUE, TRUE, TRUE}, {FALSE, TRUE, FALSE}, {TRUE, FALSE, FALSE}};
    for (const Case& c : cases) {
        std::vector<BYTE> bits = {0xF0, 0x0F, 0x33, 0x00};
        SURFOBJ mask{};
        mask.pvBits = mask.pvScan0 = bits.data();
        mask.cjBits = 4;
        mask.sizlBitmap = {8, 4};
        mask.lDelta = 1;
        Passes p{&mask, {}, {}, {c.first, c.second}};
        EXPECT_EQ(NVTwoPassMask(&mask, 0x00CC, Passes::Path, &p), c.want);
        // Background 0x00 first on the mask, then foreground 0xCC on its complement.
        ASSERT_EQ(p.rops, (std::vector<DWORD>{0x00AA, 0xCCAA}));
        EXPECT_EQ(p.seen[0], (std::vector<BYTE>{0xF0, 0x0F, 0x33, 0x00}));
        // The second pass sees the byte-wise complement of the original mask, for example 0xF0
        // becoming 0x0F and 0x00 becoming 0xFF.
        EXPECT_EQ(p.seen[1], (std::vector<BYTE>{0x0F, 0xF0, 0xCC, 0xFF}));
        // The caller's bits come back as they were, even though each pass overwrote them with
        // 0x5A.
        EXPECT_EQ(bits, (std::vector<BYTE>{0xF0, 0x0F, 0x33, 0x00}));
    }
}

TEST(TwoPassMask, NoCopyNoPasses) {
    std::vector<BYTE> bits(4, 1);
    SURFOBJ mask{};
    mask.pvBits = bits.data();
    mask.cjBits = 4;
    Passes p{&mask, {}, {}, {TRUE, TRUE}};
    // The hook is cleared before the remaining expectation, so a failed check cannot leave it set
    // for later tests.
    g_NVBltFailAlloc = true;
    EXPECT_FALSE(NVTwoPassMask(&mask, 0xCCAA, Passes::Path, &p));
    g_NVBltFailAlloc = false;
    EXPECT_TRUE(p.rops.empty());
}

TEST(Level1Mask, SplitRops) {
    EXPECT_FALSE(NVLevel1SplitsMask(0x00CC));  // background 0x00 is not split
    EXPECT_TRUE(NVLevel1SplitsMask(0xFFCC));
    EXPECT_TRUE(NVLevel1SplitsMask(0xCC00));
    EXPECT_FALSE(NVLevel1SplitsMask(0x22CC));
    EXPECT_FALSE(NVLevel1SplitsMask(0xCC66));
}

// For example, rows [100, 204) against an image at 200 of height 10 give first 0 and count 4. Rows
// [100, 200) give nothing because bottom is exclusive.
TEST(MaskRows, ClipRectanglesIntersectTheMask) {
    struct Case {
        LONG top, bottom, y, height;
        BOOL ok;
        LONG first, count;
    } cases[] = {
        {200, 210, 200, 10, TRUE, 0, 10},  {205, 300, 200, 10, TRUE, 5, 5},  {100, 204, 200, 10, TRUE, 0, 4},
        {0, 1000, 200, 10, TRUE, 0, 10},   {300, 400, 200, 10, FALSE, 0, 0}, {100, 200, 200, 10, FALSE, 0, 0},
        {200, 210, 200, 0, FALSE, 0, 0},   {210, 200, 200, 10, FALSE, 0, 0},
    };
    for (const Case& c : cases) {
        LONG first = -1, count = -1;
        EXPECT_EQ(NVMaskRows(c.top, c.bottom, c.y, c.height, &first, &count), c.ok) << c.top << "-" << c.bottom;
        if (c.ok) {
            EXPECT_EQ(first, c.first);
            EXPECT_EQ(count, c.count);
        }
    }
    // A zeroed surface has zero size and no scan pointer, so it is not sendable.
    SURFOBJ empty{};
    EXPECT_FALSE(NVMaskSendable(&empty));
}

}  // namespace
