// The pattern generator: hatch cells by resolution and dash lists by style.
#include <gtest/gtest.h>

#include <vector>

#include "delvo/handles.h"
#include "ptngen.h"

namespace {

using namespace ptngen;

TEST(PatternGenerator, HatchCellsAndDashLists) {
    struct Hatch {
        uint32_t res, cell;
    } hatches[] = {{300, 16}, {600, 32}, {1200, 64}};
    for (const Hatch& h : hatches) {
        // With buffer 0 the first call only asks the packed cell size, which is then checked
        // against the expected cell width and height.
        PatternRequest r{300, 300, h.res, h.res, 0, kKindHatch, 0, 0};
        const DWORD size = GeneratePattern(&r);
        ASSERT_EQ(size, (h.cell << 16) | h.cell) << h.res;
        // The buffer is filled with 0xEE, which is neither 0xFF nor 0, so a row the generator
        // never wrote can count as neither all ink nor all white.
        std::vector<BYTE> bits(h.cell / 8 * h.cell, 0xEE);
        r.buffer = delvo::AddressToDword(bits.data());
        ASSERT_EQ(GeneratePattern(&r), size);
        // Horizontal hatch: some row is all ink, some row is all white.
        bool full = false, empty = false;
        for (uint32_t y = 0; y < h.cell; ++y) {
            bool allInk = true, allWhite = true;
            for (uint32_t x = 0; x < h.cell / 8; ++x) {
                allInk = allInk && bits[y * (h.cell / 8) + x] == 0xFF;
                allWhite = allWhite && bits[y * (h.cell / 8) + x] == 0;
            }
            full = full || allInk;
            empty = empty || allWhite;
        }
        EXPECT_TRUE(full && empty) << h.res;
    }
    // Pen 3 at 600 dpi makes the unit 3 × 600 / 300 = 6, so dash-dot style 3 gives 12×6, 4×6, 2×6,
    // 4×6.
    PatternRequest d{300, 300, 600, 600, 3, kKindDash, 3, 0};
    ASSERT_EQ(GeneratePattern(&d), 4u);
    uint32_t lengths[4];
    d.buffer = delvo::AddressToDword(lengths);
    GeneratePattern(&d);
    EXPECT_EQ(std::vector<uint32_t>(lengths, lengths + 4), (std::vector<uint32_t>{72, 24, 12, 24}));
    // Style 5 is past the dash range 1-4, and below that hatch index 6 is past 0-5; both answer 0.
    d.style = 5;
    EXPECT_EQ(GeneratePattern(&d), 0u);
    PatternRequest bad{300, 300, 300, 300, 0, kKindHatch, 6, 0};
    EXPECT_EQ(GeneratePattern(&bad), 0u);
}

}  // namespace
