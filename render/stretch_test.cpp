/*
 * Checks NVStretchPlan over a table of levels, resolutions and rectangles, comparing the grey
 * bitmap extents, per-axis resolutions and the chosen axis's coder and quality. It then checks
 * mirrored rectangles and sources of zero extent.
 */
#include <gtest/gtest.h>
#include "stretch.h"

namespace {

TEST(StretchPlan, StepsAndAxisChoice) {
    // One plan's expected bitmap size, per-axis resolutions, and the coder and quality of the
    // chosen axis.
    struct Case {
        const char* name;
        BOOL level2;
        WORD res;
        RECTL dst, src;
        LONG bmW, bmH;
        WORD resX, resY, coder, quality;
    } cases[] = {
        {"level 1, 600 dpi, 150x300 from 100x100", FALSE, 600, {0, 0, 150, 300}, {0, 0, 100, 100}, 75, 150, 300, 300,
         11, 1},
        {"level 1, 300 dpi, 1:1", FALSE, 300, {0, 0, 100, 100}, {0, 0, 100, 100}, 50, 50, 150, 150, 11, 1},
        {"level 2, 600 dpi, enlarged", TRUE, 600, {0, 0, 300, 300}, {0, 0, 100, 100}, 100, 100, 600, 600, 11, 1},
        {"level 2, 600 dpi, reduced", TRUE, 600, {0, 0, 50, 50}, {0, 0, 100, 100}, 50, 50, 600, 600, 10, 1},
        {"level 2, 300 dpi, 1.5x", TRUE, 300, {0, 0, 150, 150}, {0, 0, 100, 100}, 100, 100, 300, 300, 10, 1},
        {"level 2, 300 dpi, 3x", TRUE, 300, {0, 0, 300, 300}, {0, 0, 100, 100}, 100, 100, 300, 300, 11, 1},
        {"level 1, 1200 dpi, 10x", FALSE, 1200, {0, 0, 1000, 1000}, {0, 0, 100, 100}, 100, 100, 60, 60, 10, 1},
        {"level 1, 300 dpi, 5x", FALSE, 300, {0, 0, 500, 500}, {0, 0, 100, 100}, 100, 100, 60, 60, 10, 1},
        // 7000 times: more than 16 bits of tenths, kept whole.
        {"huge enlargement", TRUE, 600, {0, 0, 7000, 7000}, {0, 0, 1, 1}, 1, 1, 600, 600, 11, 1},
    };
    // In the first case x at 15 tenths takes CeilDiv(150, 2) = 75 at quality 2 (rank 2), and y at
    // 30 takes 150 at quality 1 (rank 1), so y's coder 11 and quality 1 are used.
    for (const Case& c : cases) {
        NVSTRETCHPLAN p;
        ASSERT_TRUE(NVStretchPlan(c.level2, c.res, &c.dst, &c.src, &p)) << c.name;
        EXPECT_EQ(p.x.extent, c.bmW) << c.name;
        EXPECT_EQ(p.y.extent, c.bmH) << c.name;
        EXPECT_EQ(p.x.wRes, c.resX) << c.name;
        EXPECT_EQ(p.y.wRes, c.resY) << c.name;
        EXPECT_EQ(p.coder, c.coder) << c.name;
        EXPECT_EQ(p.quality, c.quality) << c.name;
    }
    NVSTRETCHPLAN p;
    const RECTL d{0, 0, 7000, 7000}, s{0, 0, 1, 1};
    ASSERT_TRUE(NVStretchPlan(TRUE, 600, &d, &s, &p));
    // 7000 * 10 / 1 = 70000 tenths, stored whole.
    EXPECT_EQ(p.rX, 70000u);
}

TEST(StretchPlan, MirroredAndReversedRectangles) {
    NVSTRETCHPLAN p;
    const RECTL d{200, 300, 50, 100}, s{100, 0, 0, 100};  // reversed source extents count by size
    ASSERT_TRUE(NVStretchPlan(TRUE, 600, &d, &s, &p));
    EXPECT_TRUE(p.mirrorX);
    EXPECT_TRUE(p.mirrorY);
    EXPECT_EQ(p.rclDest.left, 50);
    EXPECT_EQ(p.rclDest.right, 200);
    EXPECT_EQ(p.rclDest.top, 100);
    EXPECT_EQ(p.rclDest.bottom, 300);
    // Widths order to 150 and 200 over sources of 100, giving ratios 15 and 20.
    EXPECT_EQ(p.rX, 15u);
    EXPECT_EQ(p.rY, 20u);
}

TEST(StretchPlan, ZeroSourceExtentIsRefused) {
    NVSTRETCHPLAN p;
    const RECTL d{0, 0, 10, 10}, flat{5, 0, 5, 10}, thin{0, 7, 10, 7};
    // Equal left and right, or equal top and bottom, is refused before anything is written to the
    // plan.
    EXPECT_FALSE(NVStretchPlan(TRUE, 600, &d, &flat, &p));
    EXPECT_FALSE(NVStretchPlan(FALSE, 300, &d, &thin, &p));
}

}  // namespace
