// The engine's drawing objects and its rasteriser: path and clip
// enumeration, transforms, brushes realized by a driver, fills, strokes and
// raster operations on small bitmaps of each depth, and drawing on a
// driver's device surface through its DrvCopyBits.
#include <gtest/gtest.h>
#include "path_test_support.h"

#include <string>
#include <vector>

#include "engine_test_support.h"
#include "objects.h"
#include "windows.h"

namespace {

// A top-down engine bitmap of the given size and format, locked for the test's lifetime and first
// filled with one colour; the destructor unlocks it before deleting it.
struct Bitmap {
    HBITMAP h;
    SURFOBJ* so;
    // fill is a 0x00BBGGRR colour that the brush fill turns into a pixel: 0xFFFFFF becomes 1 on 1
    // bpp and grey 255 on 8 bpp, which is why the tests pass those values to Rows.
    Bitmap(LONG cx, LONG cy, ULONG fmt, ULONG fill) {
        h = EngCreateBitmap({cx, cy}, 0, fmt, BMF_TOPDOWN, nullptr);
        so = EngLockSurface(reinterpret_cast<HSURF>(h));
        BRUSHOBJ white{fill, nullptr};
        RECTL all{0, 0, cx, cy};
        // ROP4 0xF0F0 is the pattern copy in both halves, so every pixel takes the brush colour.
        EngBitBlt(so, nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, &white, nullptr, 0xF0F0);
    }
    ~Bitmap() {
        EngUnlockSurface(so);
        EngDeleteSurface(reinterpret_cast<HSURF>(h));
    }
    // Reads the raw pixel: row y starts y·lDelta bytes from pvScan0, and 1 bpp keeps the leftmost
    // pixel in the high bit. Every format but 1 and 8 bpp is read as three bytes, the first
    // lowest, so a 24 bpp red comes out 0xFF0000.
    ULONG At(LONG x, LONG y) const {
        const BYTE* r = static_cast<const BYTE*>(so->pvScan0) + y * so->lDelta;
        switch (so->iBitmapFormat) {
        case BMF_1BPP: return (r[x >> 3] >> (7 - (x & 7))) & 1;
        case BMF_8BPP: return r[x];
        default: return r[3 * x] | (r[3 * x + 1] << 8) | (r[3 * x + 2] << 16);
        }
    }
    // Rows as text: '#' where the pixel differs from the background.
    std::vector<std::string> Rows(ULONG background) const {
        // background is a raw pixel value, not a colour; a pixel of any other value counts as
        // drawn.
        std::vector<std::string> out;
        for (LONG y = 0; y < so->sizlBitmap.cy; y++) {
            std::string row;
            for (LONG x = 0; x < so->sizlBitmap.cx; x++) row += At(x, y) == background ? '.' : '#';
            out.push_back(row);
        }
        return out;
    }
};

// Points are 28.4 fixed point, as the expectations show: x 1 enumerates as 16 and y 9 bounds as 9
// << 4.
TEST(EnginePath, EnumeratesRecordsWithStartPointsAndRestarts) {
    PATHOBJ* p = PolygonPath({{1, 1}, {5, 1}, {5, 4}});
    POINTFIX curve[3] = {Fx(8, 8), Fx(9, 9), Fx(10, 8)};
    PATHOBJ_bMoveTo(p, Fx(7, 7));
    PATHOBJ_bPolyBezierTo(p, curve, 3);
    EXPECT_EQ(p->fl, static_cast<FLONG>(PO_BEZIERS));
    EXPECT_EQ(p->cCurves, 3u);  // two lines, one curve
    // The second pass shows that PATHOBJ_vEnumStart rewinds to the first record.
    for (int pass = 0; pass < 2; pass++) {
        PATHOBJ_vEnumStart(p);
        PATHDATA pd;
        // The closed triangle comes first with its three points; TRUE means another record
        // follows.
        EXPECT_TRUE(PATHOBJ_bEnum(p, &pd));
        EXPECT_EQ(pd.flags, static_cast<FLONG>(PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE));
        ASSERT_EQ(pd.count, 3u);
        EXPECT_EQ(pd.pptfx[0].x, 16);
        // FALSE marks the last record, yet pd is still filled with it.
        EXPECT_FALSE(PATHOBJ_bEnum(p, &pd));
        EXPECT_EQ(pd.flags, static_cast<FLONG>(PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_BEZIERS));
        EXPECT_EQ(pd.count, 4u);  // start point and one curve
    }
    RECTFX b;
    PATHOBJ_vGetBounds(p, &b);
    EXPECT_EQ(b.xLeft, 16);
    EXPECT_EQ(b.yBottom, 9 << 4);
    EXPECT_FALSE(PATHOBJ_bPolyBezierTo(p, curve, 2));  // curves come in threes
    EngDeletePath(p);
}

// A move and 10000 line points make one subpath of 10001 points, split into records of 4096, 4095
// and 1810 (4096 + 4095 + 1810 = 10001); only the first carries PD_BEGINSUBPATH and only the last
// PD_ENDSUBPATH.
TEST(EnginePath, LongRecordsComeInBatches) {
    PATHOBJ* p = EngCreatePath();
    PATHOBJ_bMoveTo(p, Fx(0, 0));
    std::vector<POINTFIX> pts;
    for (LONG i = 1; i <= 10000; i++) pts.push_back(Fx(i % 500, i / 500));
    PATHOBJ_bPolyLineTo(p, pts.data(), static_cast<ULONG>(pts.size()));
    PATHOBJ_vEnumStart(p);
    PATHDATA pd;
    std::vector<std::pair<FLONG, ULONG>> got;
    BOOL more;
    // A do-while, so the final record, returned along with FALSE, is kept too.
    do {
        more = PATHOBJ_bEnum(p, &pd);
        got.push_back({pd.flags, pd.count});
    } while (more);
    std::vector<std::pair<FLONG, ULONG>> want = {{PD_BEGINSUBPATH, 4096}, {0, 4095}, {PD_ENDSUBPATH, 1810}};
    EXPECT_EQ(got, want);
    EngDeletePath(p);
}

TEST(EngineClip, OneRectanglePerCallAndAsPath) {
    CLIPOBJ* c = EngCreateClip();
    RECTL r[3] = {{0, 0, 10, 10}, {20, 0, 30, 5}, {5, 5, 5, 9}};  // the last one is empty
    // Empty rectangles are dropped: three given, two enumerated, and rclBounds covers the others,
    // right edge 30.
    EngSetClipRects(c, 3, r);
    EXPECT_EQ(c->iDComplexity, DC_COMPLEX);
    EXPECT_EQ(c->rclBounds.right, 30);
    EXPECT_EQ(CLIPOBJ_cEnumStart(c, FALSE, CT_RECTANGLES, CD_ANY, 0), 2u);
    ENUMRECTS er;
    // ENUMRECTS has room for one rectangle, so sizeof er asks for one per call; TRUE says more
    // remain.
    EXPECT_TRUE(CLIPOBJ_bEnum(c, sizeof er, reinterpret_cast<ULONG*>(&er)));
    EXPECT_EQ(er.c, 1u);
    EXPECT_EQ(er.arcl[0].right, 10);
    EXPECT_FALSE(CLIPOBJ_bEnum(c, sizeof er, reinterpret_cast<ULONG*>(&er)));
    EXPECT_EQ(er.arcl[0].left, 20);
    // The clip as a path has the same bounds, in 28.4 fixed point.
    PATHOBJ* p = CLIPOBJ_ppoGetPath(c);
    RECTFX b;
    PATHOBJ_vGetBounds(p, &b);
    EXPECT_EQ(b.xRight, 30 << 4);
    EngDeletePath(p);
    EngSetClipRects(c, 1, r);
    EXPECT_EQ(c->iDComplexity, DC_RECT);
    EngDeleteClip(c);
}

TEST(EngineXform, AppliesToLongsAndFixedPoint) {
    // eM11 2, eM22 3, translation (5, 1), no shear: GX_SCALE, and (10, 10) maps to (2·10 + 5, 3·10
    // + 1) = (25, 31).
    XFORM m{2, 0, 0, 3, 5, 1};
    XFORMOBJ* x = EngCreateXform(&m);
    XFORM got;
    EXPECT_EQ(XFORMOBJ_iGetXform(x, &got), static_cast<ULONG>(GX_SCALE));
    POINTL in{10, 10}, out;
    EXPECT_TRUE(XFORMOBJ_bApplyXform(x, XF_LTOL, 1, &in, &out));
    EXPECT_EQ(out.x, 25);
    EXPECT_EQ(out.y, 31);
    // XF_LTOFX gives the same point in 28.4 fixed point: 25 · 16.
    EXPECT_TRUE(XFORMOBJ_bApplyXform(x, XF_LTOFX, 1, &in, &out));
    EXPECT_EQ(out.x, 25 * 16);
    EngDeleteXform(x);
}

TEST(EngineRaster, FillRulesOn1Bpp) {
    // Two squares the same way round: the overlap is inside for winding,
    // a hole for alternate.
    PATHOBJ* p = PolygonPath({{0, 0}, {6, 0}, {6, 4}, {0, 4}});
    PATHOBJ_bMoveTo(p, Fx(3, 1));
    POINTFIX sq[3] = {Fx(9, 1), Fx(9, 3), Fx(3, 3)};
    PATHOBJ_bPolyLineTo(p, sq, 3);
    PATHOBJ_bCloseFigure(p);
    BRUSHOBJ black{0, nullptr};
    struct Case {
        FLONG mode;
        std::vector<std::string> rows;
    } cases[] = {{FP_ALTERNATEMODE, {"######....", "###...###.", "###...###.", "######....", ".........."}},
                 {FP_WINDINGMODE, {"######....", "#########.", "#########.", "######....", ".........."}}};
    for (const Case& c : cases) {
        // White on 1 bpp is 1, so Rows(1) marks the black fill; column 6 and row 4 stay blank
        // because a figure's right and bottom edges are not filled.
        Bitmap bm(10, 5, BMF_1BPP, 0xFFFFFF);
        EXPECT_TRUE(EngFillPath(bm.so, p, nullptr, &black, nullptr, R2_COPYPEN, c.mode));
        EXPECT_EQ(bm.Rows(1), c.rows) << c.mode;
    }
    EngDeletePath(p);
}

TEST(EngineRaster, StrokesWidthsCapsAndDashes) {
    PATHOBJ* p = PolygonPath({{1, 2}, {10, 2}}, false);
    BRUSHOBJ black{0, nullptr};
    FLOAT_LONG dash[2];
    dash[0].l = 2;
    dash[1].l = 1;
    // Fields in order: flags, join, end cap, width, miter limit, style count, style array, style
    // state; cosmetic has no flags, a one-pixel width and no style.
    LINEATTRS cosmetic{0, 0, 0, {}, 0, 0, nullptr, {}};
    cosmetic.elWidth.l = 1;
    LINEATTRS styled = cosmetic;
    // Two entries, 2 on and 1 off, repeated from the start point: columns 1-2, 4-5 and 7-8 drawn.
    styled.cstyle = 2;
    styled.pstyle = dash;
    // Geometric, width 3 in world units with butt ends: rows 1 to 3 around y 2, columns 1 to 9 for
    // x 1 to 10; 10 is the miter limit.
    LINEATTRS wide{LA_GEOMETRIC, JOIN_MITER, ENDCAP_BUTT, {}, 10, 0, nullptr, {}};
    wide.elWidth.e = 3;
    XFORM id{1, 0, 0, 1, 0, 0};
    // The identity transform, so the geometric width stays three pixels.
    XFORMOBJ* x = EngCreateXform(&id);
    struct Case {
        LINEATTRS* la;
        std::string row1, row2, row3;
    } cases[] = {
        {&cosmetic, "............", ".##########.", "............"},
        {&styled, "............", ".##.##.##...", "............"},  // the end point is not drawn
        {&wide, ".#########..", ".#########..", ".#########.."},
    };
    for (const Case& c : cases) {
        Bitmap bm(12, 5, BMF_8BPP, 0xFFFFFF);
        EXPECT_TRUE(EngStrokePath(bm.so, p, nullptr, x, &black, nullptr, c.la, R2_COPYPEN));
        auto rows = bm.Rows(255);
        EXPECT_EQ(rows[1], c.row1);
        EXPECT_EQ(rows[2], c.row2);
        EXPECT_EQ(rows[3], c.row3);
    }
    EngDeleteXform(x);
    EngDeletePath(p);
}

TEST(EngineRaster, RasterOperationsOnEachDepth) {
    // A 2x1 figure at the origin: only pixels (0, 0) and (1, 0) change, and (3, 1) shows the rest
    // is left alone.
    PATHOBJ* p = PolygonPath({{0, 0}, {2, 0}, {2, 1}, {0, 1}});
    struct Case {
        ULONG format, background, brush, mix, want;
    } cases[] = {
        {BMF_1BPP, 0xFFFFFF, 0x000000, R2_COPYPEN, 0},
        {BMF_1BPP, 0x000000, 0x000000, R2_NOT, 1},
        {BMF_8BPP, 0x808080, 0xFFFFFF, R2_XORPEN, 0x80 ^ 0xFF},
        {BMF_8BPP, 0x808080, 0x000000, R2_MERGEPEN, 0x80},
        {BMF_24BPP, 0xFFFFFF, 0x0000FF, R2_MASKPEN, 0xFF0000},   // red: blue, green, red bytes
        {BMF_24BPP, 0x123456, 0x000000, R2_WHITE, 0xFFFFFF},
        {BMF_24BPP, 0x123456, 0x000000, R2_NOTCOPYPEN, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        // The background becomes a pixel first: 0x808080 is grey (30 + 59 + 11) · 128 / 100 = 0x80
        // on 8 bpp, and XOR with white's 0xFF gives 0x7F.
        Bitmap bm(4, 2, c.format, c.background);
        BRUSHOBJ b{c.brush, nullptr};
        const ULONG before = bm.At(3, 1);
        EXPECT_TRUE(EngFillPath(bm.so, p, nullptr, &b, nullptr, c.mix, FP_ALTERNATEMODE));
        EXPECT_EQ(bm.At(0, 0), c.want) << c.format << " mix " << c.mix;
        EXPECT_EQ(bm.At(1, 0), c.want);
        EXPECT_EQ(bm.At(3, 1), before);  // outside the figure
    }
    EngDeletePath(p);
}

TEST(EngineRaster, BlitsWithBrushMaskAndClip) {
    Bitmap bm(8, 2, BMF_8BPP, 0x404040);
    BRUSHOBJ white{0xFFFFFF, nullptr};
    RECTL r{0, 0, 8, 2};
    CLIPOBJ* c = EngCreateClip();
    RECTL cl{2, 0, 6, 2};
    EngSetClipRects(c, 1, &cl);
    // ROP4 0x5555 inverts the target in both halves; the clip limits it to columns 2 to 5, so 0x40
    // becomes 0xBF there while column 1 keeps 0x40.
    EXPECT_TRUE(EngBitBlt(bm.so, nullptr, nullptr, c, nullptr, &r, nullptr, nullptr, &white, nullptr, 0x5555));
    EXPECT_EQ(bm.At(1, 0), 0x40u);
    EXPECT_EQ(bm.At(2, 0), 0xBFu);  // inverted inside the clip
    // A mask pass: the brush where the mask is 0, nothing where it is 1.
    Bitmap mask(8, 2, BMF_1BPP, 0x000000);
    RECTL left{0, 0, 4, 2};
    BRUSHOBJ whiteB{0xFFFFFF, nullptr};
    // Sets the mask's left half, columns 0 to 3, to 1; the right half stays 0.
    EngBitBlt(mask.so, nullptr, nullptr, nullptr, nullptr, &left, nullptr, nullptr, &whiteB, nullptr, 0xF0F0);
    BRUSHOBJ black{0, nullptr};
    POINTL m0{0, 0};
    // 0xF0AA: the high byte, pattern copy, applies where the mask is 0 and the low byte, leave the
    // target, where it is 1; so column 0 keeps 0x40 and column 7 turns black.
    EXPECT_TRUE(EngBitBlt(bm.so, nullptr, mask.so, nullptr, nullptr, &r, nullptr, &m0, &black, nullptr, 0xF0AA));
    EXPECT_EQ(bm.At(0, 0), 0x40u);
    EXPECT_EQ(bm.At(7, 1), 0u);
    EngDeleteClip(c);
    // A source copy is the raster output's; without a source it is refused.
    EXPECT_FALSE(EngBitBlt(bm.so, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, nullptr, nullptr, 0xCCCC));
}

TEST(EngineRaster, HatchBrushWithTransparentBackground) {
    EBrush hatch;
    hatch.SetHatch(HS_HORIZONTAL, 0x00FF00, 0x000000);
    Bitmap bm(8, 8, BMF_8BPP, 0xFFFFFF);
    PATHOBJ* p = PolygonPath({{0, 0}, {8, 0}, {8, 8}, {0, 8}});
    // The high byte of the mix is the background's: R2_NOP leaves the hatch's background pixels,
    // so only row 3, the horizontal line, changes.
    EXPECT_TRUE(EngFillPath(bm.so, p, nullptr, &hatch.bo, nullptr, R2_COPYPEN | (R2_NOP << 8), FP_ALTERNATEMODE));
    EXPECT_EQ(bm.Rows(255)[3], "########");
    EXPECT_EQ(bm.Rows(255)[2], "........");
    EXPECT_TRUE(EngFillPath(bm.so, p, nullptr, &hatch.bo, nullptr, R2_COPYPEN, FP_ALTERNATEMODE));
    // The plain mix paints background pixels too; 0x00FF00 has only green, so its grey is 59 · 255
    // / 100 = 150.
    EXPECT_EQ(bm.At(0, 2), (59u * 255) / 100);  // green background painted as its grey
    EngDeletePath(p);
}

// ---- a driver whose device surface is drawn through its DrvCopyBits ---------

std::vector<std::string> g_copies;
std::vector<std::string> g_written;  // rows of the bitmap written back

// The printer's page is never read back: the driver answers a white area
// and takes the composed bitmap as an image.
BOOL DCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ*, XLATEOBJ*, RECTL* r, POINTL* pt) {
    char line[96];
    // A device source is a read-back: logs the area's origin and size, then fills the engine's
    // bitmap white with a pattern blit.
    if (src->iType == STYPE_DEVICE) {
        snprintf(line, sizeof line, "read %ld,%ld %ldx%ld", static_cast<long>(pt->x), static_cast<long>(pt->y),
                 static_cast<long>(r->right - r->left), static_cast<long>(r->bottom - r->top));
        g_copies.push_back(line);
        BRUSHOBJ white{0xFFFFFF, nullptr};
        return EngBitBlt(dst, nullptr, nullptr, nullptr, nullptr, r, nullptr, nullptr, &white, nullptr, 0xF0F0);
    }
    // Otherwise the engine is writing its composed bitmap back: logs where, and decodes the bitmap
    // as 1 bpp, 1 to '.' and 0 to '#'.
    snprintf(line, sizeof line, "write %ld,%ld", static_cast<long>(r->left), static_cast<long>(r->top));
    g_copies.push_back(line);
    g_written.clear();
    for (LONG y = 0; y < src->sizlBitmap.cy; y++) {
        std::string row;
        const BYTE* b = static_cast<const BYTE*>(src->pvScan0) + y * src->lDelta;
        for (LONG x = 0; x < src->sizlBitmap.cx; x++) row += (b[x >> 3] >> (7 - (x & 7)) & 1) ? '.' : '#';
        g_written.push_back(row);
    }
    // Succeeds only when the write goes to the device surface.
    return dst->iType == STYPE_DEVICE;
}

// Installs a 1 bpp driver whose only entry is DrvCopyBits, so fills on its surface read an area
// back, compose it in an engine bitmap and write it back.
class EngineDevice : public engine_test::DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        engine_test::Driver d;
        d.format = BMF_1BPP;
        d.hooks = HOOK_BITBLT | HOOK_COPYBITS;
        d.entries = {{INDEX_DrvCopyBits, engine_test::Fn(DCopyBits)}};
        Install("rastergfx.dll", "Raster", d);
        // Cleared after Install so each test sees only its own copies.
        g_copies.clear();
    }
};

TEST_F(EngineDevice, FillReadsBackComposesAndWritesBack) {
    // The triangle's bounds, ends included, are x 10 to 14 and y 4 to 6, hence a 5x3 read at (10,
    // 4); rows 4 and 5 are filled, and row 6, the bottom edge, stays white.
    PATHOBJ* p = PolygonPath({{10, 4}, {14, 4}, {12, 6}});
    BRUSHOBJ black{0, nullptr};
    EXPECT_TRUE(EngFillPath(so_, p, nullptr, &black, nullptr, R2_COPYPEN, FP_ALTERNATEMODE));
    std::vector<std::string> want = {"read 10,4 5x3", "write 10,4"};
    EXPECT_EQ(g_copies, want);
    std::vector<std::string> image = {"####.", ".##..", "....."};
    EXPECT_EQ(g_written, image);
    EngDeletePath(p);
}

TEST_F(EngineDevice, DeviceContextDrawingWithoutPathHooks) {
    HDC dc = dc_;
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    // A null pen, so Rectangle only fills its inside with the brush.
    HPEN none = CreatePen(PS_NULL, 0, 0);
    EXPECT_NE(SelectObject(dc, black), nullptr);
    SelectObject(dc, none);
    EXPECT_EQ(SetROP2(dc, R2_COPYPEN), R2_COPYPEN);
    EXPECT_EQ(SetROP2(dc, 99), 0);  // no such mix
    // Clipped to the left half of the rectangle.
    HRGN clip = CreateRectRgn(2, 1, 4, 3);
    EXPECT_EQ(SelectClipRgn(dc, clip), SIMPLEREGION);
    // Only the clip's part of the rectangle, 2x2 at (2, 1), is read back, filled black and
    // written.
    EXPECT_TRUE(Rectangle(dc, 2, 1, 6, 3));
    std::vector<std::string> want = {"read 2,1 2x2", "write 2,1"};
    EXPECT_EQ(g_copies, want);
    std::vector<std::string> image = {"##", "##"};
    EXPECT_EQ(g_written, image);
    // A path: built, then filled.
    SelectClipRgn(dc, nullptr);
    g_copies.clear();
    EXPECT_TRUE(BeginPath(dc));
    MoveToEx(dc, 10, 10, nullptr);
    LineTo(dc, 13, 10);
    LineTo(dc, 13, 12);
    EXPECT_TRUE(CloseFigure(dc));
    EXPECT_TRUE(EndPath(dc));
    // Path calls only record figures; the device is first touched by FillPath, with one read and
    // one write.
    EXPECT_TRUE(g_copies.empty());  // nothing drawn while the path is built
    EXPECT_TRUE(FillPath(dc));
    EXPECT_EQ(g_copies.size(), 2u);
    EXPECT_FALSE(FillPath(dc));  // the path was used up
    // A brush still selected into a device context cannot be deleted; once CloseDc has run, it
    // can.
    EXPECT_FALSE(DeleteObject(black));  // still selected
    EXPECT_TRUE(CloseDc());
    EXPECT_TRUE(DeleteObject(black));  // its device context is gone
    EXPECT_TRUE(DeleteObject(none));
    DeleteObject(clip);
}

}  // namespace
