// Metric queries of device faces through an engine font object, and the
// text orientation.
#include <gtest/gtest.h>
#include <cmath>
#include "drawing.h"
#include "platform/gdi/fontobj.h"
#include "text/fontinfo.h"
#include "text/text_test_support.h"

namespace {

// Face 1 of model 1 (proportional) and the first fixed-pitch face, at a
// transform of scale s (design units to dots).
struct Faces {
    FontDev d{FontModels(), 1};
    ULONG fixed = 0;
    Faces() {
        NVLoadIFIMetrics(d.pdev, 1);
        for (ULONG f = 1; f <= d.pdev->cDevFonts && !fixed; ++f)
            if (d.pdev->aFontInfo[f - 1].pIfiMetrics && (d.pdev->aFontInfo[f - 1].pIfiMetrics->jWinPitchAndFamily & 1)) fixed = f;
    }
    FONTOBJ* Font(ULONG face, float s, float angleDeg = 0) {
        const float c = std::cos(angleDeg * 3.14159265f / 180), n = std::sin(angleDeg * 3.14159265f / 180);
        const XFORM xf{s * c, -s * n, s * n, s * c, 0, 0};
        return DelvoEngCreateFontObj(FO_TYPE_DEVICE, face, d.pdev->aFontInfo[face - 1].pIfiMetrics, &xf, nullptr, 0);
    }
};

TEST(FontQueries, AdvanceWidthsOfProportionalAndFixedFaces) {
    Faces f;
    ASSERT_GT(f.fixed, 0u);
    FONTOBJ* fo = f.Font(1, 0.05f);  // a 50-dot em
    HGLYPH hg[3] = {'A', 'i', 0x10};  // 0x10 lies below the first character: the default's width
    USHORT w[3] = {};
    ASSERT_TRUE(DrvQueryAdvanceWidths(f.d.dh(), fo, 0, hg, w, 3));
    EXPECT_EQ(w[0], 667 * 50 / 1000 * 16);
    EXPECT_EQ(w[1], 222 * 50 / 1000 * 16);
    EXPECT_EQ(w[2], 278 * 50 / 1000 * 16);  // "." of the Arial-metric face
    FONTOBJ* fx = f.Font(f.fixed, 0.1f);
    ASSERT_TRUE(DrvQueryAdvanceWidths(f.d.dh(), fx, 1, hg, w, 3));
    EXPECT_EQ(w[0], w[1]);
    EXPECT_EQ(w[0], 30 * 16);  // half of 600 units at 0.1
    // below the lowest size (8 pixels to the em at the 300-dpi aspect: 16 dots) the size is raised
    FONTOBJ* tiny = f.Font(f.fixed, 0.01f);
    ASSERT_TRUE(DrvQueryAdvanceWidths(f.d.dh(), tiny, 0, hg, w, 1));
    EXPECT_EQ(w[0], 16 * 16);
    DelvoEngDeleteFontObj(tiny);
    EXPECT_TRUE(DrvQueryAdvanceWidths(f.d.dh(), fo, 0, hg, w, 0));
    // errors: mode, tag, face
    SetLastError(0);
    EXPECT_EQ(DrvQueryAdvanceWidths(f.d.dh(), fo, 2, hg, w, 1), FALSE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    fo->iFace = 0;
    EXPECT_EQ(DrvQueryAdvanceWidths(f.d.dh(), fo, 1, hg, w, 1), BOOL(0xFFFFFFFF));
    EXPECT_EQ(DrvQueryAdvanceWidths(f.d.dh(), fo, 0, hg, w, 1), FALSE);
    DelvoEngDeleteFontObj(fo);
    DelvoEngDeleteFontObj(fx);
}

TEST(FontQueries, GlyphMetricsAndMaxExtents) {
    Faces f;
    FONTOBJ* fo = f.Font(1, 0.1f);  // a 100-dot em
    GLYPHDATA gd{};
    ASSERT_EQ(DrvQueryFontData(f.d.dh(), fo, QFD_GLYPHANDBITMAP, 'A', &gd, nullptr, 0), 0);
    EXPECT_EQ(gd.hg, HGLYPH('A'));
    EXPECT_EQ(gd.gdf.pgb, nullptr);
    EXPECT_EQ(gd.ptqD.xHigh, 67);  // 667 units
    EXPECT_EQ(gd.ptqD.yHigh, 0);
    EXPECT_EQ(gd.fxD, ((667 * 16 + 5) / 10 + 15) & ~15);
    EXPECT_EQ(gd.fxAB, gd.fxD);
    EXPECT_GT(gd.fxInkTop, 0);
    EXPECT_LT(gd.fxInkBottom, 0);
    EXPECT_LT(gd.rclInk.top, 0);
    EXPECT_GT(gd.rclInk.bottom, 0);
    EXPECT_EQ(gd.rclInk.right - gd.rclInk.left, gd.fxD >> 4);

    EXPECT_EQ(DrvQueryFontData(f.d.dh(), fo, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), 68);
    BYTE small[40];
    SetLastError(0);
    EXPECT_EQ(DrvQueryFontData(f.d.dh(), fo, QFD_MAXEXTENTS, 0, nullptr, small, sizeof small), -1);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    FD_DEVICEMETRICS dm{};
    ASSERT_EQ(DrvQueryFontData(f.d.dh(), fo, QFD_MAXEXTENTS, 0, nullptr, &dm, sizeof dm), 68);
    EXPECT_NEAR(dm.pteBase.x, 1.0f, 0.01f);
    EXPECT_NEAR(dm.pteSide.y, -1.0f, 0.01f);
    EXPECT_EQ(dm.lD, 0);  // proportional
    EXPECT_GT(dm.cxMax, 50u);
    EXPECT_GT(dm.fxMaxAscender, 80 * 16);
    EXPECT_GT(dm.ptlULThickness.y, 0);

    SetLastError(0);
    EXPECT_EQ(DrvQueryFontData(f.d.dh(), fo, QFD_GLYPHANDOUTLINE, 'A', &gd, nullptr, 0), -1);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
    fo->iFace = f.d.pdev->cDevFonts + 1;
    EXPECT_EQ(DrvQueryFontData(f.d.dh(), fo, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), -1);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    DelvoEngDeleteFontObj(fo);
    // an engine font without metrics
    FONTOBJ* bare = DelvoEngCreateFontObj(FO_TYPE_DEVICE, 1, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(DrvQueryFontData(f.d.dh(), bare, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), -1);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FUNCTION));
    DelvoEngDeleteFontObj(bare);
}

// The largest height of a device face is kept at the model's base
// resolution (600 dpi), so a job at another resolution scales the same
// limit: at 300 dpi a 5000-dot em is not cut, a 9000-dot one is cut at
// 8332 dots (4166 at 300 dpi), and at 600 and 1200 dpi neither is.
TEST(FontQueries, LargestHeightFollowsTheModelBaseResolution) {
    const struct {
        WORD res;
        float em;
        USHORT a, i;  // advances of "A" (667/1000) and "i" (222/1000), whole dots
    } cases[] = {
        {300, 5000, 3335, 1110}, {600, 5000, 3335, 1110}, {1200, 5000, 3335, 1110},
        {300, 9000, 0, 1849},    {600, 9000, 0, 1998},    {1200, 9000, 0, 1998},
    };
    for (const auto& c : cases) {
        FontDev d(FontModels(), 1);
        d.pdev->PrinterStatus.wXRes = d.pdev->PrinterStatus.wYRes = c.res;
        ASSERT_GT(NVLoadIFIMetrics(d.pdev, 1), 0u);
        EXPECT_EQ(d.pdev->aFontInfo[0].ulMaxHeight, 600u * 4166 / 300) << c.res;
        const XFORM xf{c.em / 1000, 0, 0, c.em / 1000, 0, 0};
        FONTOBJ* fo =
            DelvoEngCreateFontObj(FO_TYPE_DEVICE, 1, d.pdev->aFontInfo[0].pIfiMetrics, &xf, nullptr, 0);
        HGLYPH hg[2] = {'A', 'i'};
        USHORT w[2] = {};
        ASSERT_TRUE(DrvQueryAdvanceWidths(d.dh(), fo, 0, hg, w, 2)) << c.res;
        if (c.a) {
            EXPECT_EQ(w[0], c.a * 16) << c.res << " " << c.em;  // wider ones do not fit the 28.4 word
        }
        EXPECT_EQ(w[1], c.i * 16) << c.res << " " << c.em;
        DelvoEngDeleteFontObj(fo);
    }
}

TEST(Orientation, TenthsOfADegree) {
    struct Case {
        LONG x, y, want;
    } cases[] = {{10000, 0, 0},     {0, -10000, 900},   {-10000, 0, 1800}, {0, 10000, 2700},
                 {7071, -7071, 450}, {-7071, -7071, 1350}, {-7071, 7071, 2250}, {7071, 7071, 3150},
                 {10000, 1, 3600},  {1, -2, 634},        {-1, -2, 1165}};
    for (const Case& c : cases) EXPECT_NEAR(NVOrientationOf(c.x, c.y), c.want, c.want == 634 ? 1 : 0) << c.x << "," << c.y;
    Faces f;
    for (int deg : {0, 45, 90, 180, 270}) {
        FONTOBJ* fo = f.Font(1, 1.0f, float(deg));
        EXPECT_EQ(NVGetOrientation(FONTOBJ_pxoGetXform(fo)), deg * 10) << deg;
        DelvoEngDeleteFontObj(fo);
    }
}

}  // namespace
