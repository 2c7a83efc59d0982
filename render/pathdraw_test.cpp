// The path entry points and the brushes: what the printer is sent, and what
// goes back to the engine, which then draws on the surface of the call.
#include <gtest/gtest.h>
#include "platform/gdi/path_test_support.h"

#include <algorithm>
#include <memory>

#include "attrib.h"
#include "brush.h"
#include "drawing.h"
#include "paths.h"
#include "platform/gdi/objects.h"
#include "test_support.h"

namespace {

using Lines = std::vector<std::string>;

// A device instance drawing onto a small engine bitmap (so that what the
// engine draws for it can be seen).
struct Target {
    BlockRecorder rec;
    std::unique_ptr<DEVDATA> dev{new DEVDATA{}};
    DEVDATA* pdev = dev.get();
    HBITMAP hbm;
    SURFOBJ* so;
    Target(DWORD flDevice, WORD res = 300) {
        rec.StartJob();
        pdev->dwMagic = NV_DEVDATA_MAGIC;
        pdev->Chnl = rec.ch;
        pdev->flDevice = flDevice;
        pdev->PrinterStatus.ptPrintable = {4800, 6600};
        pdev->PrinterStatus.wXRes = res;
        pdev->PrinterStatus.wModelWord88 = 101;
        TAVLINSTATUS& ts = pdev->TavlinStatus;
        ts.dwBkMode = ts.dwObject = ts.dwObjectKind = ts.dwGray = ts.dwPattern = ts.dwRop = -1;
        ts.dwLineCap = ts.dwLineJoin = -1;
        ts.dwDrawObjectSent = 4;
        ts.dwClipMode = 1;
        ts.dwToneScale = 2;
        hbm = EngCreateBitmap({32, 16}, 0, BMF_8BPP, BMF_TOPDOWN, nullptr);
        so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
        std::fill_n(static_cast<BYTE*>(so->pvBits), so->cjBits, 0xFF);
        so->dhpdev = reinterpret_cast<DHPDEV>(pdev);
    }
    ~Target() {
        EngUnlockSurface(so);
        EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
        for (void* p : pdev->pSavedPath)
            if (p) GlobalFree(p);
        if (pdev->LineRop.pStyle) GlobalFree(pdev->LineRop.pStyle);
    }
    Lines Take() {
        NVFlushChnl(&pdev->Chnl);
        auto out = rec.Decoded();
        rec.blocks.clear();
        return out;
    }
    std::string Raw() {
        NVFlushChnl(&pdev->Chnl);
        std::string s = rec.Stream();
        rec.blocks.clear();
        return s;
    }
    int Inked() const {
        return static_cast<int>(std::count_if(static_cast<BYTE*>(so->pvBits),
                                              static_cast<BYTE*>(so->pvBits) + so->cjBits,
                                              [](BYTE b) { return b != 0xFF; }));
    }
};

PATHOBJ* Triangle() {
    PATHOBJ* p = EngCreatePath();
    PATHOBJ_bMoveTo(p, Fx(2, 2));
    POINTFIX t[2] = {Fx(20, 2), Fx(2, 12)};
    PATHOBJ_bPolyLineTo(p, t, 2);
    PATHOBJ_bCloseFigure(p);
    return p;
}

bool Has(const Lines& l, const std::string& s) { return std::find(l.begin(), l.end(), s) != l.end(); }

TEST(PathEntry, StrokeSendsAttributesThenThePath) {
    Target t(NV_FLDEV_PATHS | NV_FLDEV_TONE2);
    PATHOBJ* p = Triangle();
    BRUSHOBJ black{0, nullptr};
    LINEATTRS la{0, 0, 0, {}, 0, 0, nullptr, {}};
    la.elWidth.l = 1;
    EXPECT_TRUE(DrvStrokePath(t.so, p, nullptr, nullptr, &black, nullptr, &la, R2_COPYPEN | (R2_COPYPEN << 8)));
    Lines got = t.Take();
    for (const char* key : {"GS 1;1;1 lwG", "GS 1;0;100 spE", "GS 2;240 wfE", "GS 0 dmG", "GS 1;0 drpG"})
        EXPECT_TRUE(Has(got, key)) << key;
    EXPECT_EQ(got.back(), "GS 1;0 drpG");
    EXPECT_EQ(t.Inked(), 0);  // the printer drew it
    // The same stroke again: the drawing path is not defined again (the
    // page clip path and the solid line type are).
    EXPECT_TRUE(DrvStrokePath(t.so, p, nullptr, nullptr, &black, nullptr, &la, R2_COPYPEN | (R2_COPYPEN << 8)));
    Lines again = t.Take();
    EXPECT_FALSE(Has(again, "GS 1 bgpG"));
    EXPECT_FALSE(Has(again, "GS 1;1;1 lwG"));
    EXPECT_EQ(again.back(), "GS 1;0 drpG");
    EngDeletePath(p);
}

TEST(PathEntry, NopMixWrongTagAndBrokenChannel) {
    SURFOBJ none{};
    EXPECT_TRUE(DrvFillPath(&none, nullptr, nullptr, nullptr, nullptr, 0x0B0B, FP_ALTERNATEMODE));
    SetLastError(0);
    EXPECT_FALSE(DrvFillPath(&none, nullptr, nullptr, nullptr, nullptr, R2_COPYPEN, FP_ALTERNATEMODE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    Target t(NV_FLDEV_PATHS | NV_FLDEV_TONE2);
    t.pdev->Chnl.lJobId = -1;
    PATHOBJ* p = Triangle();
    BRUSHOBJ black{0, nullptr};
    EXPECT_TRUE(DrvFillPath(t.so, p, nullptr, &black, nullptr, R2_COPYPEN, FP_ALTERNATEMODE));
    EngDeletePath(p);
}

TEST(PathEntry, WhatTheEngineDraws) {
    PATHOBJ* p = Triangle();
    BRUSHOBJ black{0, nullptr};
    LINEATTRS la{0, 0, 0, {}, 0, 0, nullptr, {}};
    la.elWidth.l = 1;
    {
        // A winding fill on a level-1 model.
        Target t(NV_FLDEV_PATHS);
        EXPECT_TRUE(DrvFillPath(t.so, p, nullptr, &black, nullptr, R2_COPYPEN, FP_WINDINGMODE));
        EXPECT_GT(t.Inked(), 20);
        for (const std::string& l : t.Take()) EXPECT_EQ(l.find("bgpG"), std::string::npos) << l;
    }
    {
        // A hatch with a grey background from a path on a level-2 model.
        Target t(NV_FLDEV_PATHS | NV_FLDEV_TONE2);
        EBrush hatch;
        hatch.SetHatch(HS_CROSS, 0x808080, 0x000000);
        DrvRealizeBrush(&hatch.bo, t.so, nullptr, nullptr, &hatch.xlo, HS_CROSS);
        EXPECT_TRUE(DrvFillPath(t.so, p, nullptr, &hatch.bo, nullptr, R2_COPYPEN, FP_ALTERNATEMODE));
        EXPECT_GT(t.Inked(), 20);
    }
    {
        // Stroke and fill where the fill brush goes back: the engine fills,
        // the printer draws the outline only.
        Target t(NV_FLDEV_PATHS | NV_FLDEV_TONE2);
        EBrush hatch;
        hatch.SetHatch(HS_CROSS, 0x808080, 0x000000);
        DrvRealizeBrush(&hatch.bo, t.so, nullptr, nullptr, &hatch.xlo, HS_CROSS);
        EXPECT_TRUE(DrvStrokeAndFillPath(t.so, p, nullptr, nullptr, &black, &la, &hatch.bo, nullptr, R2_COPYPEN,
                                         FP_ALTERNATEMODE));
        EXPECT_GT(t.Inked(), 20);
        Lines got = t.Take();
        EXPECT_TRUE(Has(got, "GS 0 dmG"));
        EXPECT_EQ(got.back(), "GS 1;0 drpG");
    }
    {
        // Stroke and fill where the outline brush goes back: the engine
        // strokes, the printer then draws the fill alone.
        Target t(NV_FLDEV_PATHS | NV_FLDEV_TONE2);
        EBrush hatch;
        hatch.SetHatch(HS_CROSS, 0x808080, 0x000000);
        DrvRealizeBrush(&hatch.bo, t.so, nullptr, nullptr, &hatch.xlo, HS_CROSS);
        EXPECT_TRUE(DrvStrokeAndFillPath(t.so, p, nullptr, nullptr, &hatch.bo, &la, &black, nullptr, R2_COPYPEN,
                                         FP_ALTERNATEMODE));
        EXPECT_GT(t.Inked(), 5);
        Lines got = t.Take();
        EXPECT_TRUE(Has(got, "GS 1 dmG"));
        EXPECT_FALSE(Has(got, "GS 0 dmG"));
        EXPECT_FALSE(Has(got, "GS 2 dmG"));
        ASSERT_FALSE(got.empty());
        EXPECT_NE(got.back().find("drpG"), std::string::npos) << got.back();
    }
    {
        // A path too large for the printer goes to the engine whole, with
        // its cosmetic outline.
        Target t(0);
        PATHOBJ* big = EngCreatePath();
        PATHOBJ_bMoveTo(big, Fx(0, 0));
        std::vector<POINTFIX> pts;
        for (LONG i = 0; i < 16100; i++) pts.push_back(Fx(i % 2 ? 31 : 0, (i / 2) % 16));
        PATHOBJ_bPolyLineTo(big, pts.data(), static_cast<ULONG>(pts.size()));
        PATHOBJ_bCloseFigure(big);
        BRUSHOBJ white{0xFFFFFF, nullptr};
        EXPECT_TRUE(DrvStrokeAndFillPath(t.so, big, nullptr, nullptr, &black, &la, &white, nullptr, R2_COPYPEN,
                                         FP_ALTERNATEMODE));
        EXPECT_GT(t.Inked(), 100);  // the outline, over the white fill
        EXPECT_TRUE(t.Take().empty());
        EngDeletePath(big);
    }
    EngDeletePath(p);
}

// Under a rectangular clip a model that takes the plain figure commands
// (Tavlin capability 0x4) is sent the path as one figure, not through a
// path register; the device keeps its path capability for the next call.
TEST(PathEntry, RectangularClipWithoutPathRegisters) {
    CLIPOBJ* pco = EngCreateClip();
    const RECTL box{0, 0, 30, 14};
    ASSERT_TRUE(EngSetClipRects(pco, 1, &box));
    PATHOBJ* p = Triangle();
    BRUSHOBJ black{0, nullptr};
    LINEATTRS la{0, 0, 0, {}, 0, 0, nullptr, {}};
    la.elWidth.l = 1;
    struct Case {
        const char* what;
        DWORD caps;
        int kind;  // 0 stroke, 1 fill, 2 stroke and fill
        bool registers;
    } cases[] = {
        {"stroke", 0x4, 0, false},         {"fill", 0x4, 1, false},
        {"stroke and fill", 0x4, 2, false}, {"stroke, registers", 0, 0, true},
        {"fill, registers", 0, 1, true},    {"stroke and fill, registers", 0, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Target t(NV_FLDEV_PATHS | NV_FLDEV_TONE2);
        t.pdev->PrinterStatus.flTavlinCaps = c.caps;
        const DWORD before = t.pdev->flDevice;
        BOOL ok = FALSE;
        if (c.kind == 0) ok = DrvStrokePath(t.so, p, pco, nullptr, &black, nullptr, &la, R2_COPYPEN | (R2_COPYPEN << 8));
        if (c.kind == 1) ok = DrvFillPath(t.so, p, pco, &black, nullptr, R2_COPYPEN, FP_ALTERNATEMODE);
        if (c.kind == 2)
            ok = DrvStrokeAndFillPath(t.so, p, pco, nullptr, &black, &la, &black, nullptr, R2_COPYPEN,
                                      FP_ALTERNATEMODE);
        EXPECT_TRUE(ok);
        EXPECT_EQ(t.pdev->flDevice, before);
        EXPECT_EQ(t.Inked(), 0);  // the printer drew it
        Lines got = t.Take();
        EXPECT_TRUE(Has(got, "GS " + std::to_string(c.kind) + " dmG"));
        // Register 0 holds the clip path; the figure itself goes to register 1.
        EXPECT_EQ(Has(got, "GS 1 bgpG"), c.registers) << ::testing::PrintToString(got);
        EXPECT_EQ(Has(got, c.kind == 0 ? "GS 2;2;20;2;2;12;2;2 lG" : "GS 1;3;2;2;20;2;2;12 pG"), !c.registers)
            << ::testing::PrintToString(got);
    }
    EngDeletePath(p);
    EngDeleteClip(pco);
}

TEST(Brushes, HatchDownloadedOncePerPage) {
    Target t(NV_FLDEV_PATHS | NV_FLDEV_TONE2, 1200);
    EBrush hatch;
    hatch.SetHatch(HS_CROSS, 0xFFFFFF, 0x000000);
    hatch.target = t.so;
    EXPECT_EQ(NVPatFill(t.pdev, &hatch.bo, R2_COPYPEN, FALSE, TRUE, 0), 0u);  // no driver to realize it
    DrvRealizeBrush(&hatch.bo, t.so, nullptr, nullptr, &hatch.xlo, HS_CROSS);
    EXPECT_EQ(NVPatFill(t.pdev, &hatch.bo, R2_COPYPEN, FALSE, TRUE, 0), 1u);
    EXPECT_EQ(NVPatFill(t.pdev, &hatch.bo, R2_COPYPEN, FALSE, TRUE, 0), 1u);
    const std::string raw = t.Raw();
    const std::string head = "\x1d" "512;4;64;64sp{E";
    EXPECT_EQ(raw.find(head), raw.rfind(head));
    ASSERT_NE(raw.find(head), std::string::npos);
    DWORD cell;
    const BYTE* pat = NVHatchPattern(1200, HS_CROSS, &cell);
    EXPECT_EQ(raw.compare(raw.find(head) + head.size(), 512, reinterpret_cast<const char*>(pat), 512), 0);
    EXPECT_EQ(pat[28 * 8], 0xFF);         // the horizontal lines of rows 28 to 31
    EXPECT_EQ(pat[0 * 8 + 4], 0xF0);      // the vertical lines from column 32
    EXPECT_NE(raw.find("\x1d" "0;1;4spE"), std::string::npos);
}

TEST(Brushes, EightByEightPatternOnBothLevels) {
    HBITMAP hpat = EngCreateBitmap({8, 8}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
    SURFOBJ* pat = EngLockSurface(reinterpret_cast<HSURF>(hpat));
    for (int r = 0; r < 8; r++) static_cast<BYTE*>(pat->pvBits)[r * 4] = static_cast<BYTE>(0x81 >> (r % 2));
    struct Case {
        DWORD flDevice;
        WORD res;
        std::string head;
        size_t bytes;
    } cases[] = {{0, 300, "\x1d" "32;160;16;16sp{E", 32}, {NV_FLDEV_TONE2, 600, "\x1d" "128;160;32;32sp{E", 128}};
    for (const Case& c : cases) {
        Target t(c.flDevice, c.res);
        EBrush b;
        b.SetPattern(pat, 0x000000, 0xFFFFFF);  // entry 0 black, entry 1 white: inverted cell
        b.target = t.so;
        DrvRealizeBrush(&b.bo, t.so, pat, nullptr, &b.xlo, b.iHatch);
        EXPECT_EQ(NVPatFill(t.pdev, &b.bo, R2_COPYPEN, FALSE, TRUE, 0), static_cast<ULONG>(NV_NOT_TAKEN));
        EXPECT_EQ(NVPatFill(t.pdev, &b.bo, R2_COPYPEN, FALSE, FALSE, 0), 1u);
        const std::string raw = t.Raw();
        const size_t at = raw.find(c.head);
        ASSERT_NE(at, std::string::npos);
        const std::string cell = raw.substr(at + c.head.size(), c.bytes);
        if (c.res == 300) {
            // Each row byte complemented and written twice; 8 rows repeated once.
            EXPECT_EQ(static_cast<BYTE>(cell[0]), 0x7E);
            EXPECT_EQ(static_cast<BYTE>(cell[1]), 0x7E);
            EXPECT_EQ(static_cast<BYTE>(cell[2]), static_cast<BYTE>(~0x40));
            EXPECT_EQ(cell.substr(0, 16), cell.substr(16, 16));
        } else {
            // Each pattern pixel is 4 x 4 device pixels: row 0 is 0x7E stretched.
            EXPECT_EQ(static_cast<BYTE>(cell[0]), 0x0F);
            EXPECT_EQ(static_cast<BYTE>(cell[3]), 0xF0);
            EXPECT_EQ(cell.substr(0, 4), cell.substr(12, 4));
        }
        EXPECT_NE(raw.find("\x1d" "0;1;160spE"), std::string::npos);
    }
    EngUnlockSurface(pat);
    EngDeleteSurface(reinterpret_cast<HSURF>(hpat));
}

TEST(Brushes, BlackShortcutOnLevel1) {
    Target t(0);
    BRUSHOBJ black{0, nullptr};
    EXPECT_EQ(NVPatFill(t.pdev, &black, R2_BLACK, FALSE, FALSE, 0), 1u);
    Lines got = t.Take();
    EXPECT_TRUE(Has(got, "GS 0;0;100 spE"));
    EXPECT_TRUE(Has(got, "GS 1 owE"));
}

}  // namespace
