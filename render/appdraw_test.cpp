// The application's world transforms and clip paths, as the printer sees
// the figures drawn under them.
#include <algorithm>

#include "job_test_support.h"

namespace {

using Lines = std::vector<std::string>;

size_t Count(const Lines& l, const std::string& s) { return static_cast<size_t>(std::count(l.begin(), l.end(), s)); }

using AppDraw = PrintedJob;

TEST_F(AppDraw, WorldTransformMovesAndScalesFigures) {
    HDC dc = Start();
    ASSERT_NE(dc, nullptr);
    XFORM scale{2, 0, 0, 2, 100, 50};
    EXPECT_FALSE(SetWorldTransform(dc, &scale));  // compatible mode: refused
    EXPECT_EQ(SetGraphicsMode(dc, GM_ADVANCED), GM_COMPATIBLE);
    EXPECT_TRUE(SetWorldTransform(dc, &scale));
    MoveToEx(dc, 100, 100, nullptr);
    LineTo(dc, 300, 100);  // device (300,250) to (700,250)
    XFORM turn{0, 1, -1, 0, 0, 0};  // a quarter turn, then the scale
    EXPECT_TRUE(ModifyWorldTransform(dc, &turn, MWT_LEFTMULTIPLY));
    MoveToEx(dc, 100, 0, nullptr);
    LineTo(dc, 200, 0);  // device (100,250) to (100,450)
    const XFORM singular{1, 1, 1, 1, 0, 0};
    EXPECT_FALSE(SetWorldTransform(dc, &singular));
    EXPECT_FALSE(SetGraphicsMode(dc, GM_COMPATIBLE));  // not from a non-identity transform
    EXPECT_TRUE(ModifyWorldTransform(dc, nullptr, MWT_IDENTITY));
    EXPECT_EQ(SetGraphicsMode(dc, GM_COMPATIBLE), GM_ADVANCED);
    Lines out = Finish();
    EXPECT_EQ(Count(out, "GS 0;300;250 mvpG"), 1u);
    EXPECT_EQ(Count(out, "GS 1;1;400;0 lnpG"), 1u);
    EXPECT_EQ(Count(out, "GS 0;100;250 mvpG"), 1u);
    EXPECT_EQ(Count(out, "GS 1;1;0;200 lnpG"), 1u);
}

TEST_F(AppDraw, ClipPathBecomesTheClipRegion) {
    HDC dc = Start();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(SelectClipPath(dc, RGN_COPY), 0);  // no path yet
    // A square path: one rectangle, the clip of the following line.
    BeginPath(dc);
    Rectangle(dc, 1000, 1000, 1200, 1100);
    EndPath(dc);
    EXPECT_EQ(SelectClipPath(dc, RGN_COPY), 1);
    MoveToEx(dc, 900, 1050, nullptr);
    LineTo(dc, 1300, 1050);
    // A triangle cut out of a square: a complex region the printer gets as
    // a clip path of its bands.
    BeginPath(dc);
    Rectangle(dc, 2000, 2000, 2400, 2400);
    EndPath(dc);
    SelectClipPath(dc, RGN_COPY);
    BeginPath(dc);
    const POINT tri[] = {{2000, 2000}, {2400, 2000}, {2000, 2400}};
    Polygon(dc, tri, 3);
    EndPath(dc);
    EXPECT_EQ(SelectClipPath(dc, RGN_DIFF), 1);
    MoveToEx(dc, 1900, 2300, nullptr);
    LineTo(dc, 2500, 2300);
    Lines out = Finish();
    auto line = std::find(out.begin(), out.end(), "GS 0;900;1050 mvpG");
    ASSERT_NE(line, out.end());
    // The square's clip: its corner reaches the printer before the line.
    bool squareClip = false;
    for (auto it = out.begin(); it != line; ++it)
        squareClip |= it->find("1000;1000") != std::string::npos;
    EXPECT_TRUE(squareClip);
    auto second = std::find(line, out.end(), "GS 0;1900;2300 mvpG");
    ASSERT_NE(second, out.end());
    // Many bands: the staircase of the triangle's hypotenuse.
    size_t moves = 0;
    bool clipSet = false;
    for (auto it = line; it != second; ++it) {
        moves += it->find(" mvpG") != std::string::npos;
        clipSet |= *it == "GS 0;2 capG";
    }
    EXPECT_TRUE(clipSet);
    EXPECT_GT(moves, 100u);
}

}  // namespace
