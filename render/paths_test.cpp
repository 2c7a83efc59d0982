// Drawing attributes and path output, read back as decoded commands.
#include <gtest/gtest.h>
#include "platform/gdi/path_test_support.h"

#include <algorithm>
#include <memory>

#include "attrib.h"
#include "attrs.h"
#include "gfx.h"
#include "platform/gdi/objects.h"
#include "paths.h"
#include "test_support.h"

namespace {

// A device whose channel writes into a recorder. The attribute caches start at -1, and the
// printable area of 4800 by 6600 is the whole-page clip the attribute tests expect.
struct Page {
    BlockRecorder rec;
    // Value-initialized, so the saved-path pointers and the line style start null, as the
    // destructor expects.
    std::unique_ptr<DEVDATA> dev{new DEVDATA{}};
    DEVDATA* pdev = dev.get();
    // Defaults to the path-register level with absolute coordinates; tests pass 0 for flDevice to
    // reach the figure commands.
    Page(DWORD flDevice = NV_FLDEV_PATHS, WORD encoding = 0) {
        rec.StartJob();
        pdev->Chnl = rec.ch;
        pdev->flDevice = flDevice;
        pdev->PrinterStatus.wPathEncoding = encoding;
        pdev->PrinterStatus.ptPrintable = {4800, 6600};
        pdev->PrinterStatus.wXRes = 300;
        pdev->PrinterStatus.wModelWord88 = 101;
        TAVLINSTATUS& ts = pdev->TavlinStatus;
        ts.dwBkMode = ts.dwObject = ts.dwObjectKind = ts.dwGray = ts.dwPattern = ts.dwRop = -1;
        ts.dwLineCap = ts.dwLineJoin = -1;
        ts.dwDrawObjectSent = 4;
        ts.dwClipMode = 1;
    }
    // Frees the saved path copies and any line style the device still holds.
    ~Page() {
        for (void* p : pdev->pSavedPath)
            if (p) GlobalFree(p);
        if (pdev->LineRop.pStyle) GlobalFree(pdev->LineRop.pStyle);
    }
    // Flushes first so buffered output is included, then clears the recorder so each Take returns
    // only what was sent since the previous one.
    std::vector<std::string> Take() {
        NVFlushChnl(&pdev->Chnl);
        auto out = rec.Decoded();
        rec.blocks.clear();
        return out;
    }
};

using Lines = std::vector<std::string>;

bool Has(const Lines& l, const std::string& s) { return std::find(l.begin(), l.end(), s) != l.end(); }

// The second fill of the identical path sends only its draw command, rule 1 for winding after rule
// 2 for alternate. The rectangle's far edges are pulled in to 19 and 29.
TEST(PathOutput, RectangleDefinedOnceAndDrawnTwice) {
    Page pg;
    PATHOBJ* p = PolygonPath({{10, 10}, {20, 10}, {20, 30}, {10, 30}, {10, 10}}, true);
    EXPECT_TRUE(NVCommonPath(pg.pdev, p, NV_PATH_FILL, FP_ALTERNATEMODE));
    EXPECT_TRUE(NVCommonPath(pg.pdev, p, NV_PATH_FILL, FP_WINDINGMODE));
    Lines want = {"GS 2 cmE",   "GS 1 bgpG",  "GS 0;10;10 mvpG", "GS 0;4;19;10;19;29;10;29;10;10 lnpG",
                  "GS clpG",   "GS enpG",    "GS 1;2 drpG",     "GS 1;1 drpG"};
    EXPECT_EQ(pg.Take(), want);
    EngDeletePath(p);
    // Counter-clockwise: reordered to start at the top left.
    Page ccw;
    PATHOBJ* q = PolygonPath({{20, 30}, {20, 10}, {10, 10}, {10, 30}, {20, 30}}, true);
    EXPECT_TRUE(NVCommonPath(ccw.pdev, q, NV_PATH_STROKE, FP_ALTERNATEMODE));
    // Index 3 is the segment command, after cmE, bgpG and mvpG.
    EXPECT_EQ(ccw.Take()[3], "GS 0;4;10;29;19;29;19;10;10;10 lnpG");
    EngDeletePath(q);
}

// Encoding 1 makes offsets relative: 50,0 and 0,20 from the start, then the curve points 10,10,
// 10,0 and 10,-10, each from the point before.
TEST(PathOutput, EncodedPathRegisters) {
    Page pg(NV_FLDEV_PATHS | NV_FLDEV_ENCODED, 1);
    PATHOBJ* p = PolygonPath({{100, 100}, {150, 100}, {150, 120}}, false);
    POINTFIX bez[3] = {Fx(160, 130), Fx(170, 130), Fx(180, 120)};
    PATHOBJ_bPolyBezierTo(p, bez, 3);
    EXPECT_TRUE(NVCommonPath(pg.pdev, p, NV_PATH_STROKE, FP_ALTERNATEMODE));
    Lines want = {"GS 2 cmE", "GS 1;1 ecE", "ENC bgpG 1", "ENC mvpG 0 100 100", "ENC lnpG 1 2 50 0 0 20",
                  "ENC bzpG 1 3 10 10 10 0 10 -10", "ENC enpG", "ENC drpG 1 0"};
    EXPECT_EQ(pg.Take(), want);
    EngDeletePath(p);
}

// Covers both register forms, the figure command in absolute and relative form, and a fill. In the
// stroke header, 0 marks the open sub-path and 6 counts the start, two line points and three curve
// points.
TEST(PathOutput, BeziersInEveryPlainForm) {
    // A line of two points and one Bezier after the start (100, 100).
    struct Case {
        DWORD fl;
        WORD form;
        LONG kind;
        Lines want;
    } cases[] = {
        {NV_FLDEV_PATHS, 0, NV_PATH_STROKE,
         {"GS 2 cmE", "GS 1 bgpG", "GS 0;100;100 mvpG", "GS 0;2;150;100;150;120 lnpG",
          "GS 0;3;160;130;170;130;180;120 bzpG", "GS enpG", "GS 1;0 drpG"}},
        {NV_FLDEV_PATHS, 1, NV_PATH_STROKE,
         {"GS 2 cmE", "GS 1 bgpG", "GS 0;100;100 mvpG", "GS 1;2;50;0;0;20 lnpG", "GS 1;3;10;10;10;0;10;-10 bzpG",
          "GS enpG", "GS 1;0 drpG"}},
        {0, 0, NV_PATH_STROKE, {"GS 1;0;1;6;100;100;1;2;150;100;150;120;3;3;160;130;170;130;180;120 bG"}},
        {0, 2, NV_PATH_STROKE,
         {"GS 2 sarG", "GS 1;0;1;6;100;100;1;2;50;0;0;20;3;3;10;10;10;0;10;-10 bG", "GS 0 sarG"}},
        {0, 0, NV_PATH_FILL, {"GS 1;1;1;6;100;100;1;2;150;100;150;120;3;3;160;130;170;130;180;120 bG"}},
    };
    for (const Case& c : cases) {
        Page pg(c.fl, c.form);
        PATHOBJ* p = PolygonPath({{100, 100}, {150, 100}, {150, 120}}, false);
        POINTFIX bez[3] = {Fx(160, 130), Fx(170, 130), Fx(180, 120)};
        PATHOBJ_bPolyBezierTo(p, bez, 3);
        EXPECT_TRUE(NVCommonPath(pg.pdev, p, c.kind, FP_ALTERNATEMODE));
        EXPECT_EQ(pg.Take(), c.want) << c.fl << " " << c.form << " " << c.kind;
        EngDeletePath(p);
    }
}

// The relative forms still open the polyline with an absolute 10;10. Form 1 also sets the current
// point to 0,0 first, which appears as the X and Y commands.
TEST(PathOutput, PolylineFormsWithoutRegisters) {
    struct Case {
        WORD form;
        Lines want;
    } cases[] = {
        {0, {"GS 10;10;15;10;15;20 lG"}},
        {1, {"GS 0 X", "GS 0 Y", "GS 1 sarG", "GS 10;10;5;0;0;10 lG", "GS 0 sarG"}},
        {2, {"GS 2 sarG", "GS 10;10;5;0;0;10 lG", "GS 0 sarG"}},
    };
    for (const Case& c : cases) {
        Page pg(0, c.form);
        PATHOBJ* p = PolygonPath({{10, 10}, {15, 10}, {15, 20}}, false);
        EXPECT_TRUE(NVCommonPath(pg.pdev, p, NV_PATH_STROKE, FP_ALTERNATEMODE));
        EXPECT_EQ(pg.Take(), c.want) << c.form;
        EngDeletePath(p);
    }
}

// A start point and 19999 line points make 20000 points, more than one polyline command holds.
TEST(PathOutput, LongPolylineSplitsSharingAPoint) {
    Page pg(0, 0);
    PATHOBJ* p = EngCreatePath();
    PATHOBJ_bMoveTo(p, Fx(0, 0));
    std::vector<POINTFIX> pts;
    // The points walk along rows of 1000, so point i sits at (i mod 1000, i / 1000).
    for (LONG i = 1; i < 20000; i++) pts.push_back(Fx(i % 1000, i / 1000));
    PATHOBJ_bPolyLineTo(p, pts.data(), static_cast<ULONG>(pts.size()));
    EXPECT_TRUE(NVCommonPath(pg.pdev, p, NV_PATH_STROKE, FP_ALTERNATEMODE));
    Lines got = pg.Take();
    ASSERT_EQ(got.size(), 2u);
    auto numbers = [](const std::string& s) { return std::count(s.begin(), s.end(), ';') + 1; };
    // The first command is full: 16381 points of two numbers each.
    EXPECT_EQ(numbers(got[0]), 2 * NV_POLYLINE_MAX);
    // The second command starts at the 16381st point: (380, 16).
    EXPECT_EQ(got[1].rfind("GS 380;16;381;16;", 0), 0u);
    // The second command repeats the first command's last point, hence the +1.
    EXPECT_EQ(numbers(got[1]), 2 * (20000 - NV_POLYLINE_MAX + 1));
    EngDeletePath(p);
}

// 128 closed triangles fit the polygon command. One more switches to the mixed command, whose
// header is the sub-path count followed by 1;1.
TEST(PathOutput, PolygonUpTo128SubPathsThenMixed) {
    for (LONG n : {128, 129}) {
        Page pg(0, 0);
        PATHOBJ* p = EngCreatePath();
        for (LONG i = 0; i < n; i++) {
            PATHOBJ_bMoveTo(p, Fx(i * 10, 0));
            POINTFIX t[2] = {Fx(i * 10 + 5, 0), Fx(i * 10, 5)};
            PATHOBJ_bPolyLineTo(p, t, 2);
            PATHOBJ_bCloseFigure(p);
        }
        EXPECT_TRUE(NVCommonPath(pg.pdev, p, NV_PATH_FILL, FP_ALTERNATEMODE));
        Lines got = pg.Take();
        ASSERT_EQ(got.size(), 1u);
        const std::string tail = n == 128 ? " pG" : " bG";
        EXPECT_EQ(got[0].substr(got[0].size() - 3), tail);
        // Each triangle counts 3 points because the closing point is not repeated.
        EXPECT_EQ(got[0].rfind(n == 128 ? "GS 128;3;0;0;5;0;0;5;3;10;0" : "GS 129;1;1;3;0;0;1;2;5;0;0;5;3", 0), 0u)
            << got[0].substr(0, 40);
        EngDeletePath(p);
    }
}

TEST(PathOutput, MalformedBezierSendsNothing) {
    // Fills on both levels, and a clip path, whose definition must not be
    // left open in the printer either.
    const struct {
        DWORD fl;
        LONG kind;
    } cases[] = {{NV_FLDEV_PATHS, NV_PATH_FILL}, {0, NV_PATH_FILL}, {NV_FLDEV_PATHS, NV_PATH_CLIP}};
    for (const auto& c : cases) {
        Page pg(c.fl, 0);
        // A record of four curve points after its start, as a driver may meet it.
        PATHOBJ* p = EngCreatePath();
        POINTFIX all[5] = {Fx(0, 0), Fx(1, 1), Fx(2, 2), Fx(3, 3), Fx(4, 4)};
        EPath::Append(reinterpret_cast<EPath*>(p), PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_BEZIERS, all, 5);
        // NVGetPathInfo rejects the same record by returning 0.
        EXPECT_EQ(NVGetPathInfo(p), 0u);
        EXPECT_FALSE(NVCommonPath(pg.pdev, p, c.kind, FP_ALTERNATEMODE));
        // Nothing may reach the channel, not even the clip-mode switch that starts a register
        // definition.
        EXPECT_TRUE(pg.Take().empty()) << c.fl << " " << c.kind;
        EngDeletePath(p);
    }
}

// The second call sends nothing because the saved clip path matches. Switching the clip mode to 1
// makes the next call send the clip path again.
TEST(PathOutput, ClipPathSentOnceUntilTheModeChanges) {
    Page pg;
    CLIPOBJ* c = EngCreateClip();
    RECTL r[2] = {{0, 0, 10, 10}, {20, 20, 30, 30}};
    EngSetClipRects(c, 2, r);
    EXPECT_EQ(NVDoClipObj(pg.pdev, c, nullptr), NV_CLIP_PATH);
    Lines first = pg.Take();
    ASSERT_FALSE(first.empty());
    // The definition ends by activating the clip with capG 0;2.
    EXPECT_EQ(first.back(), "GS 0;2 capG");
    EXPECT_EQ(NVDoClipObj(pg.pdev, c, nullptr), NV_CLIP_PATH);
    EXPECT_TRUE(pg.Take().empty());
    NVSetClipMode(&pg.pdev->PrinterStatus, &pg.pdev->TavlinStatus, &pg.pdev->Chnl, 1);
    EXPECT_EQ(NVDoClipObj(pg.pdev, c, nullptr), NV_CLIP_PATH);
    EXPECT_EQ(pg.Take().back(), "GS 0;2 capG");
    EngDeleteClip(c);
}

// Clip rectangles go out with right and bottom one past the given edges. A repeat sends nothing,
// and a rectangle wholly off the page becomes the whole page.
TEST(Attributes, ClipRectanglesAndCrossedIntersections) {
    Page pg;
    RECTL inside{10, 20, 100, 200}, outside{5000, 7000, 5100, 7100};
    NVDoClipRect(pg.pdev, &inside);
    NVDoClipRect(pg.pdev, &inside);  // unchanged: nothing
    NVDoClipRect(pg.pdev, &outside);  // wholly off the page: the whole page
    Lines want = {"GS 10;20;101;201 caE", "GS 0;0;4800;6600 caE"};
    EXPECT_EQ(pg.Take(), want);
    // b lies below a, so the two do not intersect, while a overlaps inside.
    RECTL a{0, 0, 50, 50}, b{20, 60, 30, 70}, out;
    EXPECT_FALSE(_IntersectRect(&out, &a, &b));
    EXPECT_TRUE(_IntersectRect(&out, &a, &inside));
}

TEST(Attributes, SentAgainOnlyAfterASetUpThatForgetsThem) {
    Page pg;
    TAVLINSTATUS* ts = &pg.pdev->TavlinStatus;
    PRINTERSTATUS* ps = &pg.pdev->PrinterStatus;
    NVCHNL* ch = &pg.pdev->Chnl;
    const BYTE grey[3] = {128, 128, 128};
    RECTL inside{10, 20, 100, 200};
    // Sets the pen, the raster operation and the clip together, and returns what that sent.
    auto draw = [&] {
        NVSelectPenOrBrush(ps, ts, ch, nullptr, TRUE, 0, 1, 0, grey, 0);
        pg.pdev->dwRop4 = 0xF0F0;
        pg.pdev->flRaster = 0x4;
        NVNewSelectRop3(pg.pdev);
        NVDoClipRect(pg.pdev, &inside);
        return pg.Take();
    };
    const Lines all = {"GS 1;0;50 spE", "GS 1;160 wfE", "GS 10;20;101;201 caE"};
    EXPECT_EQ(draw(), all);
    // A later page's short set-up resets the clip only: the printer keeps
    // pen and operation.
    EXPECT_TRUE(_PageSetUp(pg.pdev, FALSE));
    EXPECT_TRUE(Has(pg.Take(), "GS 0;0;4800;6600 caE"));
    EXPECT_EQ(draw(), Lines{"GS 10;20;101;201 caE"});
    // With a resident form the page starts from the form's state: all again.
    pg.pdev->Layout.flLayout = NV_LO_FORM_RESIDENT;
    EXPECT_TRUE(_PageSetUp(pg.pdev, FALSE));
    pg.Take();
    EXPECT_EQ(draw(), all);
}

// The expected output holds binary bytes, so the raw stream is compared instead of decoded lines.
TEST(Attributes, HalftoneScreenAndToneCurveEveryTime) {
    const std::string gs = "\x1d";
    struct Case {
        WORD screen, density, res, flags2;
        std::string want;
    } cases[] = {
        {1, 3, 300, 0x100, gs + "1;45;106htmE"},
        {1, 3, 1200, 0, gs + "1;45;141htmE"},
        {1, 3, 1200, 0x100, gs + "1;45;156htmE" + gs + "1;1raE"},
        {2, 3, 1200, 0x100, gs + "1;45;121htmE" + gs + "1;2raE"},
        {2, 3, 600, 0x100, gs + "1;45;106htmE"},
        {2, 3, 300, 0, gs + "1;45;71htmE"},
        {0, 3, 600, 0, gs + "1;45;141htmE"},  // out of range: as screen 1
        {9, 3, 300, 0, gs + "1;45;106htmE"},
        {3, 3, 1200, 0x100, gs + "1;45;71htmE"},
        {4, 3, 600, 0, gs + "1;45;53htmE"},
        {4, 1, 600, 0, gs + "1;45;53htmE" + gs + "8;1ccr{E" + std::string("\0\0\x14\x28\x3c\x50\x64\x64", 8)},
        {4, 5, 600, 0, gs + "1;45;53htmE" + gs + "8;1ccr{E" + std::string("\0\0\x28\x14\x50\x3c\x64\x64", 8)},
        {4, 0, 600, 0, gs + "1;45;53htmE"},
    };
    for (const Case& c : cases) {
        Page pg;
        pg.pdev->wHalftoneScreen = c.screen;
        pg.pdev->wHalftoneDensity = c.density;
        pg.pdev->PrinterStatus.wXRes = c.res;
        pg.pdev->PrinterStatus.wModelFlags2 = c.flags2;
        // No state is kept: a second call sends the same again.
        NVOutputTGXAdjust(pg.pdev);
        NVOutputTGXAdjust(pg.pdev);
        NVFlushChnl(&pg.pdev->Chnl);
        // The stream must hold the first call's output twice over.
        EXPECT_EQ(pg.rec.Stream(), c.want + c.want) << c.screen << "/" << c.density << "/" << c.res << "/" << c.flags2;
    }
}

// Each case gives a colour, a level count, the expected grey percentage and the expected dark
// value. Level counts 0, 1 and 1000 give the same 22 for one colour.
TEST(Attributes, GreyPercentages) {
    struct Case {
        BYTE r, g, b;
        WORD levels;
        LONG grey;
        BYTE dark;
    } cases[] = {{0, 0, 0, 101, 100, 255},     {255, 255, 255, 101, 0, 0}, {128, 128, 128, 101, 50, 127},
                 {255, 0, 0, 101, 70, 179},    {128, 128, 128, 5, 50, 127}, {200, 200, 200, 5, 25, 55},
                 {200, 200, 200, 0, 22, 55},   {200, 200, 200, 1, 22, 55},  {200, 200, 200, 1000, 22, 55}};  // no steps: whole percentages
    for (const Case& c : cases) {
        const BYTE rgb[3] = {c.r, c.g, c.b};
        BYTE dark = 0;
        // The grey comes back as the result, and the dark value is written through the pointer.
        EXPECT_EQ(NVGetGrayScale(rgb, c.levels, &dark), c.grey) << int(c.r) << " " << c.levels;
        EXPECT_EQ(dark, c.dark);
    }
}

// Repeating an identical pen or mix sends nothing: two equal pen calls yield one spE, and two
// 0x0D0D mixes yield one 2;240 wfE.
TEST(Attributes, PenBrushAndRopOnlyOnChange) {
    Page pg;
    TAVLINSTATUS* ts = &pg.pdev->TavlinStatus;
    NVCHNL* ch = &pg.pdev->Chnl;
    const BYTE grey[3] = {128, 128, 128};
    PRINTERSTATUS* ps = &pg.pdev->PrinterStatus;
    NVSelectPenOrBrush(ps, ts, ch, nullptr, TRUE, 0, 1, 0, grey, 0);
    NVSelectPenOrBrush(ps, ts, ch, nullptr, TRUE, 0, 1, 0, grey, 0);
    ps->bHalftoneOff = ps->bVectorMono = 1;  // lines solid while halftoning is off
    NVSelectPenOrBrush(ps, ts, ch, nullptr, TRUE, 0, 0, 0, grey, 0);
    NVSelectPenOrBrush(ps, ts, ch, nullptr, TRUE, 0, 0, 1, nullptr, 3);
    LINEROP* lr = &pg.pdev->LineRop;
    lr->dwDrawObject = 2;
    for (DWORD mix : {0x0D0Du, 0x0D0Du, 0x0A0Au, 0x0B0Du, 0x0D0Bu}) {
        lr->dwMix = mix;
        NVNewSelectRop2(lr, ts, ch);
    }
    pg.pdev->dwRop4 = 0xF0F0;
    pg.pdev->flRaster = 0x4;
    NVNewSelectRop3(pg.pdev);
    NVNewSelectRop3(pg.pdev);
    pg.pdev->dwRop4 = 0x1234;
    NVNewSelectRop3(pg.pdev);
    // Copy pen and NOP foregrounds take their code from the background:
    // 0xA0 over a transparent one, else 0xF0.
    Lines want = {"GS 1;0;50 spE", "GS 0;0;100 spE", "GS 0;1;3 spE", "GS 2;240 wfE", "GS 2;160 wfE",
                  "GS 2;240 wfE", "GS 1;160 wfE", "GS 1;240 wfE", "GS 3;204 wfE"};
    EXPECT_EQ(pg.Take(), want);
}

// Width and a three-entry dash at 300 dpi; the second call with the same attributes sends nothing.
TEST(Attributes, LineWidthAndDashPhases) {
    Page pg(0, 0);
    TAVLINSTATUS* ts = &pg.pdev->TavlinStatus;
    NVCHNL* ch = &pg.pdev->Chnl;
    LINEROP* lr = &pg.pdev->LineRop;
    FLOAT_LONG three[3];
    three[0].l = 2;
    three[1].l = 1;
    three[2].l = 1;
    LINEATTRS la{0, 0, 0, {}, 0, 3, three, {}};
    la.elWidth.l = 1;
    EXPECT_TRUE(NVSetLineAttrs(ts, lr, ch, nullptr, &la, nullptr, 300));
    EXPECT_TRUE(NVSetLineAttrs(ts, lr, ch, nullptr, &la, nullptr, 300));  // nothing new
    Lines want = {"GS 1;1;1 lwG", "GS 0;8;4;4;8;4;4 dlG", "GS 1;0 lpG"};
    EXPECT_EQ(pg.Take(), want);
    FLOAT_LONG two[2];
    two[0].l = 3;
    two[1].l = 2;
    LINEATTRS phased{0, 0, 0, {}, 0, 2, two, {}};
    phased.elWidth.l = 1;
    phased.elStyleState.l = 4;
    pg.pdev->PrinterStatus.wXRes = 600;
    // Only the style is set here, so no width command appears, just the new dash list and its
    // pattern command.
    EXPECT_TRUE(NVSetLineStyle(lr, ch, nullptr, &phased, nullptr, 600));
    Lines want2 = {"GS 0;0;8;24;8 dlG", "GS 1;0 lpG"};
    EXPECT_EQ(pg.Take(), want2);
    XFORM id{1, 0, 0, 1, 0, 0};
    XFORMOBJ* xo = EngCreateXform(&id);
    // A geometric line with bevel join, square cap and no dash list; the expected width command
    // becomes 1;2;2 and the pattern command 0;0.
    LINEATTRS geo{LA_GEOMETRIC, JOIN_BEVEL, ENDCAP_SQUARE, {}, 10, 0, nullptr, {}};
    geo.elWidth.e = 1;
    EXPECT_TRUE(NVSetLineAttrs(ts, lr, ch, nullptr, &geo, xo, 300));
    Lines want3 = {"GS 1;2;2 lwG", "GS 0;0 lpG"};
    EXPECT_EQ(pg.Take(), want3);
    EngDeleteXform(xo);
}

}  // namespace
