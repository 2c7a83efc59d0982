// Calls the engine hands to the later drivers' own entries: a solid cosmetic
// line to DrvLineTo (a refusal strokes it as a path), a stretch with a
// raster operation to DrvStretchBltROP as it stands; colours in the form of
// the device's palette; device faces simulated only as their metrics offer.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "win/dib.h"
#include "windows.h"

namespace {

std::vector<std::string> g_calls;
BOOL g_acceptLine = TRUE;
struct LineCall {
    LONG x1, y1, x2, y2;
    RECTL bounds;
    ULONG mix, colour;
} g_line;
struct RopCall {
    RECTL dst, src;
    DWORD rop4;
    ULONG mode;
    bool brush;
} g_rop;

// Copies *bounds without a null check, so the engine must always pass a bounding rectangle. The
// colour falls back to 0xFFFFFFFF when no brush is passed.
BOOL FakeLineTo(SURFOBJ*, CLIPOBJ*, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* bounds, ULONG mix) {
    g_calls.push_back("LineTo");
    // Keeps only the last call; each test reads it straight after the drawing call that should
    // have produced it.
    g_line = {x1, y1, x2, y2, *bounds, mix, pbo ? pbo->iSolidColor : 0xFFFFFFFF};
    // What the engine gets back depends on g_acceptLine. FALSE is the refusal after which the
    // engine has to stroke the same line through DrvStrokePath.
    return g_acceptLine;
}
BOOL FakeStrokePath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, ULONG) {
    g_calls.push_back("StrokePath");
    return TRUE;
}
BOOL FakeStretchBltROP(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL* dst,
                       RECTL* src, POINTL*, ULONG mode, BRUSHOBJ* pbo, DWORD rop4) {
    g_calls.push_back("StretchBltROP");
    // The brush is recorded only as present or absent.
    g_rop = {*dst, *src, rop4, mode, pbo != nullptr};
    return TRUE;
}
// The brush a DrvBitBlt got: its solid colour, and the hatch value its
// realisation was asked with (0 when it has none).
struct FillCall {
    // realisedWith stays 0 for a brush whose solid colour is a real colour, because FakeBitBlt
    // looks for a realisation only when the solid colour is 0xFFFFFFFF.
    ULONG solid, realisedWith;
} g_fill;
std::vector<ULONG> g_realised;
// Appends every hatch value it is asked to realise, in call order, so a test can count
// realisations. It stores that value in the engine-allocated realisation so FakeBitBlt can read
// back what the brush was realised with. It fails when the allocation fails.
BOOL FakeRealizeBrush(BRUSHOBJ* pbo, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG iHatch) {
    g_realised.push_back(iHatch);
    auto* r = static_cast<ULONG*>(BRUSHOBJ_pvAllocRbrush(pbo, sizeof(ULONG)));
    if (!r) return FALSE;
    *r = iHatch;
    pbo->pvRbrush = r;
    return TRUE;
}
BOOL FakeBitBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ* pbo, POINTL*,
                ULONG) {
    // Overwrites g_fill on each call, so a test sees only the last blit's brush.
    g_calls.push_back("BitBlt");
    g_fill = {pbo ? pbo->iSolidColor : 0, 0};
    if (pbo && pbo->iSolidColor == 0xFFFFFFFF)
        if (auto* r = static_cast<ULONG*>(BRUSHOBJ_pvGetRbrush(pbo))) g_fill.realisedWith = *r;
    return TRUE;
}

// The fake driver always exposes all five entries and always hooks DrvBitBlt and DrvStrokePath.
// Each test chooses through extraHooks whether DrvLineTo or DrvStretchBltROP is hooked too. An
// entry that exists but is not hooked must not be called.
class LaterDriver : public engine_test::DriverTest {
protected:
    // Each call installs under the printer name given. A test that opens several drivers in turn
    // passes a different name each time.
    void Open(FLONG extraHooks, ULONG paletteMode = 0, FLONG caps = 0, ULONG bitsPixel = 0,
              const std::string& printer = "Later") {
        engine_test::Driver d;
        d.size = {1000, 800};
        d.graphicsCaps = caps;
        d.bitsPixel = bitsPixel;
        d.paletteMode = paletteMode;
        // Red in the high byte, green in the middle, blue in the low byte, so DelvoEngDeviceColour
        // turns a COLORREF 0x00BBGGRR into 0x00RRGGBB.
        if (paletteMode == PAL_BITFIELDS) d.paletteMasks[0] = 0xFF0000, d.paletteMasks[1] = 0xFF00, d.paletteMasks[2] = 0xFF;
        d.hooks = HOOK_BITBLT | HOOK_STROKEPATH | extraHooks;
        d.entries = {{INDEX_DrvLineTo, engine_test::Fn(FakeLineTo)},
                     {INDEX_DrvStrokePath, engine_test::Fn(FakeStrokePath)},
                     {INDEX_DrvStretchBltROP, engine_test::Fn(FakeStretchBltROP)},
                     {INDEX_DrvBitBlt, engine_test::Fn(FakeBitBlt)},
                     {INDEX_DrvRealizeBrush, engine_test::Fn(FakeRealizeBrush)}};
        Install("laterdrv.dll", printer, d);
        // These are cleared after Install, so nothing the engine drew while installing counts
        // toward a test's expectations.
        g_calls.clear();
        g_realised.clear();
        // Restored because an earlier test may have left the driver refusing lines.
        g_acceptLine = TRUE;
    }
};

TEST_F(LaterDriver, SolidCosmeticLinesGoToDrvLineTo) {
    Open(HOOK_LINETO);
    HPEN red = CreatePen(PS_SOLID, 0, RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(dc_, red);
    MoveToEx(dc_, 110, 70, nullptr);
    // Width 0 with PS_SOLID is a cosmetic solid pen, the only kind expected to reach DrvLineTo.
    ASSERT_TRUE(LineTo(dc_, 10, 20));
    ASSERT_EQ(g_calls, std::vector<std::string>{"LineTo"});
    EXPECT_EQ(g_line.x1, 110);
    EXPECT_EQ(g_line.y1, 70);
    EXPECT_EQ(g_line.x2, 10);
    EXPECT_EQ(g_line.y2, 20);
    // Bounds are ordered whatever the line's direction: left and top are the minimum coordinates,
    // (10, 20). Right and bottom are the maximum plus one: 110 + 1 = 111 and 70 + 1 = 71.
    EXPECT_EQ(g_line.bounds.left, 10);
    EXPECT_EQ(g_line.bounds.top, 20);
    EXPECT_EQ(g_line.bounds.right, 111);   // exclusive: the end pixel is drawn
    EXPECT_EQ(g_line.bounds.bottom, 71);
    // R2_COPYPEN (13, 0x0D) in both the foreground and background bytes of the mix.
    EXPECT_EQ(g_line.mix, 0x0D0Du);
    // refused by the driver: stroked as a path
    g_calls.clear();
    g_acceptLine = FALSE;
    // The drawing call still succeeds, because the fallback through DrvStrokePath accepts.
    ASSERT_TRUE(LineTo(dc_, 50, 50));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"LineTo", "StrokePath"}));
    // a styled or a geometric pen is always a path
    for (HPEN pen : {CreatePen(PS_DASH, 0, 0), CreatePen(PS_SOLID, 5, 0)}) {
        g_calls.clear();
        SelectObject(dc_, pen);
        ASSERT_TRUE(LineTo(dc_, 60, 60));
        // DrvLineTo is not tried first for these pens; the line goes straight to DrvStrokePath.
        EXPECT_EQ(g_calls, std::vector<std::string>{"StrokePath"});
        // The previous pen is selected back before the loop's pen is deleted, so the pen is never
        // deleted while selected.
        SelectObject(dc_, red);
        DeleteObject(pen);
    }
    SelectObject(dc_, old);
    DeleteObject(red);
}

TEST_F(LaterDriver, BlueGreenRedBitFieldDevicesGetTheirColoursInThatForm) {
    // The device's default palette puts red in the high byte: the colours its
    // entries see are 0x00RRGGBB; the pen keeps its own RGB.
    Open(HOOK_LINETO, PAL_BITFIELDS);
    // COLORREF RGB(0x12, 0x34, 0x56) is 0x563412. Through the red-high bitfields it reaches the
    // driver as 0x123456.
    HPEN pen = CreatePen(PS_SOLID, 0, RGB(0x12, 0x34, 0x56));
    HGDIOBJ old = SelectObject(dc_, pen);
    MoveToEx(dc_, 0, 0, nullptr);
    ASSERT_TRUE(LineTo(dc_, 10, 10));
    EXPECT_EQ(g_line.colour, 0x123456u);
    // A second line with the same pen must give the driver the same converted value.
    ASSERT_TRUE(LineTo(dc_, 20, 10));
    EXPECT_EQ(g_line.colour, 0x123456u);
    SelectObject(dc_, old);
    DeleteObject(pen);
}

TEST_F(LaterDriver, OtherPalettesKeepRgb) {
    Open(HOOK_LINETO, PAL_RGB);
    HPEN pen = CreatePen(PS_SOLID, 0, RGB(0x12, 0x34, 0x56));
    HGDIOBJ old = SelectObject(dc_, pen);
    MoveToEx(dc_, 0, 0, nullptr);
    ASSERT_TRUE(LineTo(dc_, 10, 10));
    // A PAL_RGB palette is returned unchanged by DelvoEngDeviceColour, so the driver sees the
    // COLORREF value itself.
    EXPECT_EQ(g_line.colour, 0x563412u);
    SelectObject(dc_, old);
    DeleteObject(pen);
}

TEST_F(LaterDriver, LinesWithoutTheHookAreStroked) {
    // DrvLineTo is still in the entry table, but without HOOK_LINETO the engine strokes the line
    // instead.
    Open(0);
    MoveToEx(dc_, 0, 0, nullptr);
    ASSERT_TRUE(LineTo(dc_, 10, 10));
    EXPECT_EQ(g_calls, std::vector<std::string>{"StrokePath"});
}

TEST_F(LaterDriver, FillColoursTheDeviceCannotShowAreRealisedAsDithers) {
    // A dither needs both GCAPS_DITHERONREALIZE and a dither capability, a colour that is neither
    // black nor white, and a device under 15 bits a pixel. The brush then reaches DrvBitBlt with
    // solid colour kSolid, realised with RB_DITHERCOLOR plus the COLORREF. Red's COLORREF is
    // 0x0000FF, which explains the red-first case.
    constexpr FLONG kAsk = GCAPS_DITHERONREALIZE | GCAPS_MONO_DITHER;
    constexpr ULONG kSolid = 0xFFFFFFFF;
    struct Case {
        const char* name;
        FLONG caps;
        ULONG bits;
        COLORREF colour;
        // For a shown colour, solid is the device colour and realisedWith is 0. For a dither,
        // solid is 0xFFFFFFFF and realisedWith is the realisation value.
        ULONG solid, realisedWith;  // what DrvBitBlt's brush says
    } cases[] = {
        {"grey, one bit", kAsk, 1, RGB(128, 128, 128), kSolid, RB_DITHERCOLOR | 0x808080},
        {"red goes red-first", kAsk, 1, RGB(255, 0, 0), kSolid, RB_DITHERCOLOR | 0x0000FF},
        {"black is shown", kAsk, 1, RGB(0, 0, 0), 0, 0},
        {"white is shown", kAsk, 1, RGB(255, 255, 255), 0xFFFFFF, 0},
        {"not asked", GCAPS_MONO_DITHER, 1, RGB(128, 128, 128), 0x808080, 0},
        {"no dither capability", GCAPS_DITHERONREALIZE, 1, RGB(128, 128, 128), 0x808080, 0},
        {"deep device", GCAPS_DITHERONREALIZE | GCAPS_COLOR_DITHER, 24, RGB(128, 128, 128), 0x808080, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        // From the second case on, the previous case's DC is closed before a new driver is
        // installed under its own numbered printer name.
        if (n) CloseDc();
        Open(HOOK_LINETO, 0, c.caps, c.bits, "Later" + std::to_string(n++));
        // An ASSERT failing inside Open returns only from Open, so the loop has to stop here
        // itself.
        ASSERT_FALSE(HasFatalFailure());
        HBRUSH brush = CreateSolidBrush(c.colour);
        HGDIOBJ old = SelectObject(dc_, brush);
        // PATCOPY draws with the selected brush alone, which goes to DrvBitBlt because HOOK_BITBLT
        // is always set.
        ASSERT_TRUE(PatBlt(dc_, 0, 0, 10, 10, PATCOPY)) << c.name;
        EXPECT_EQ(g_fill.solid, c.solid) << c.name;
        EXPECT_EQ(g_fill.realisedWith, c.realisedWith) << c.name;
        // A pen is never a dither.
        HPEN pen = CreatePen(PS_SOLID, 0, c.colour);
        HGDIOBJ oldPen = SelectObject(dc_, pen);
        MoveToEx(dc_, 0, 0, nullptr);
        ASSERT_TRUE(LineTo(dc_, 10, 10));
        EXPECT_EQ(g_line.colour, c.colour) << c.name;
        SelectObject(dc_, oldPen);
        DeleteObject(pen);
        SelectObject(dc_, old);
        DeleteObject(brush);
    }
}

TEST_F(LaterDriver, EachFillIsRealisedWithItsOwnColour) {
    // The dither's realisation lasts one call: the brush is solid again
    // after it, and the next colour is not given the last one's realisation.
    Open(0, 0, GCAPS_DITHERONREALIZE | GCAPS_MONO_DITHER, 1);
    // Each of the three PatBlt calls must realise its brush afresh. The same grey is realised
    // twice, and red is realised with its own value.
    HBRUSH brush = CreateSolidBrush(RGB(128, 128, 128));
    HGDIOBJ old = SelectObject(dc_, brush);
    ASSERT_TRUE(PatBlt(dc_, 0, 0, 10, 10, PATCOPY));
    ASSERT_TRUE(PatBlt(dc_, 0, 0, 10, 10, PATCOPY));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    SelectObject(dc_, red);
    ASSERT_TRUE(PatBlt(dc_, 0, 0, 10, 10, PATCOPY));
    EXPECT_EQ(g_realised, (std::vector<ULONG>{RB_DITHERCOLOR | 0x808080, RB_DITHERCOLOR | 0x808080,
                                              RB_DITHERCOLOR | 0x0000FF}));
    SelectObject(dc_, old);
    DeleteObject(red);
    DeleteObject(brush);
}

// A 4 x 4 one-bit source stretched to 8 x 8 with SRCAND.
BOOL StretchAnd(HDC dc) {
    HDC mem = CreateCompatibleDC(dc);
    // CreateBitmap rows of a one-bit bitmap take two bytes each, so four rows need eight bytes.
    const BYTE bits[8] = {0xA0, 0, 0x50, 0, 0xA0, 0, 0x50, 0};
    HBITMAP bm = CreateBitmap(4, 4, 1, 1, bits);
    HGDIOBJ old = SelectObject(mem, bm);
    // Doubling both sides makes this a stretch rather than a plain blit.
    const BOOL ok = StretchBlt(dc, 100, 50, 8, 8, mem, 0, 0, 4, 4, SRCAND);
    SelectObject(mem, old);
    DeleteObject(bm);
    DeleteDC(mem);
    return ok;
}

TEST_F(LaterDriver, StretchesWithARasterOperationGoToDrvStretchBltROP) {
    Open(HOOK_STRETCHBLTROP);
    ASSERT_TRUE(StretchAnd(dc_));
    ASSERT_EQ(g_calls, std::vector<std::string>{"StretchBltROP"});
    // SRCAND's raster operation is 0x88, repeated in the rop4's foreground and background bytes as
    // 0x8888.
    EXPECT_EQ(g_rop.rop4, 0x8888u);
    EXPECT_EQ(g_rop.dst.left, 100);
    // The destination 100..108 by 50..58 is exclusive at the bottom: 50 + 8 = 58. The source right
    // edge is 0 + 4.
    EXPECT_EQ(g_rop.dst.bottom, 58);
    EXPECT_EQ(g_rop.src.right, 4);
}

TEST_F(LaterDriver, StretchesWithoutTheHookAreResizedByTheEngine) {
    Open(0);
    ASSERT_TRUE(StretchAnd(dc_));
    // Without HOOK_STRETCHBLTROP the engine resizes the source itself and hands the result to the
    // hooked DrvBitBlt.
    EXPECT_EQ(g_calls, std::vector<std::string>{"BitBlt"});
}

// Device faces and the simulations their metrics offer: face 1 ("Sim")
// carries a simulation record with bold and italic, face 2 ("Plain") none.
struct FaceIfi {
    // IFIMETRICS is kept first, so the dp offsets below, measured from its start, reach sim and
    // family inside the same block. cjThis covers the whole block.
    IFIMETRICS m;
    FONTSIM sim;
    char16_t family[8];
};
FaceIfi MakeFace(const char16_t* name, bool sims) {
    FaceIfi f{};
    f.m.cjThis = sizeof f;
    // An offset of 0 means the face has no simulation record at all.
    f.m.dpFontSim = sims ? LONG(offsetof(FaceIfi, sim)) : 0;
    f.sim.dpBold = 12, f.sim.dpItalic = 32;  // no bold-italic entry
    // All four names point to the same string. At most seven characters are copied, so the
    // value-initialised last element stays the terminator.
    f.m.dpwszFamilyName = f.m.dpwszFaceName = f.m.dpwszStyleName = f.m.dpwszUniqueName = LONG(offsetof(FaceIfi, family));
    for (int i = 0; name[i] && i < 7; ++i) f.family[i] = name[i];
    // 1 is FIXED_PITCH, so "Sim" and "Plain" are fixed-pitch faces with the default character set.
    f.m.jWinPitchAndFamily = 1;
    f.m.usWinWeight = 400;
    // Ascender 800 plus descender 200 fill the 1000-unit em exactly.
    f.m.fwdUnitsPerEm = 1000;
    f.m.fwdWinAscender = 800;
    f.m.fwdWinDescender = 200;
    f.m.fwdAveCharWidth = f.m.fwdMaxCharInc = 600;
    f.m.wcFirstChar = 0x20;
    f.m.wcLastChar = 0x7E;
    f.m.wcDefaultChar = 0x2E;
    f.m.ptlBaseline = {1, 0};
    f.m.ptlAspect = {600, 600};
    return f;
}
FaceIfi MakeFace(const char16_t* name, BYTE pitch, BYTE charset) {
    FaceIfi f = MakeFace(name, false);
    // Only pitch and character set change, so "Prop" and "Wide" have no simulation record.
    f.m.jWinPitchAndFamily = pitch;
    f.m.jWinCharSet = charset;
    return f;
}
// Faces 3 and 4 have widths that vary: proportional, and fixed-pitch with
// double-byte characters.
FaceIfi g_faces[4] = {MakeFace(u"Sim", true), MakeFace(u"Plain", false), MakeFace(u"Prop", VARIABLE_PITCH, 0),
                      MakeFace(u"Wide", FIXED_PITCH, SHIFTJIS_CHARSET)};
// The flFontType of each DrvTextOut's font, in call order; Sims reads the first.
std::vector<ULONG> g_fontTypes;

IFIMETRICS* FakeQueryFont(DHPDEV, ULONG_PTR, ULONG iFace, ULONG_PTR*) {
    // Faces are numbered from 1. Index 0 and anything past 4 get no metrics.
    return iFace >= 1 && iFace <= 4 ? &g_faces[iFace - 1].m : nullptr;
}
// Printer codes 0x120 on for the characters 0x20-0x7E.
struct Codes {
    // One run starting at 0x20 with 0x5F glyphs covers 0x20-0x7E. Character c maps to handle c +
    // 0x100, so 'A' (0x41) maps to 0x141.
    FD_GLYPHSET set{};
    HGLYPH hg[0x5F];
    Codes() {
        set.cjThis = sizeof set;
        set.cRuns = 1;
        set.cGlyphsSupported = 0x5F;
        set.awcrun[0] = {0x20, 0x5F, hg};
        for (HGLYPH i = 0; i < 0x5F; ++i) hg[i] = 0x120 + i;
    }
} g_codes;
// The same glyph set is returned for every face and every query mode.
FD_GLYPHSET* FakeQueryFontTree(DHPDEV, ULONG_PTR, ULONG, ULONG, ULONG_PTR*) { return &g_codes.set; }
LONG FakeQueryFontData(DHPDEV, FONTOBJ*, ULONG, HGLYPH hg, GLYPHDATA* gd, PVOID, ULONG) {
    // Every glyph measures 30 through its glyph data, the width the engine falls back to when the
    // driver gives no widths.
    if (gd) gd->ptqD.xHigh = 30, gd->hg = hg;
    return 0;
}
// Widths in 28.4 of code c: c - 0x100 dots; easy widths refused first.
std::vector<ULONG> g_widthModes;
BOOL g_widthsKnown = TRUE;
// Each mode asked is logged. QAW_GETEASYWIDTHS always gets 0xFFFFFFFF, so a full query must
// follow. In 28.4, handle 0x141 gives (0x141 - 0x100) << 4 = 0x410, a width of 0x41. g_widthsKnown
// FALSE refuses the full query too.
BOOL FakeQueryAdvanceWidths(DHPDEV, FONTOBJ*, ULONG iMode, HGLYPH* phg, PVOID pv, ULONG c) {
    g_widthModes.push_back(iMode);
    if (iMode == QAW_GETEASYWIDTHS) return BOOL(0xFFFFFFFF);
    if (!g_widthsKnown) return FALSE;
    for (ULONG i = 0; i < c; ++i) static_cast<USHORT*>(pv)[i] = USHORT((phg[i] - 0x100) << 4);
    return TRUE;
}
BOOL FakeTextOut(SURFOBJ*, STROBJ*, FONTOBJ* pfo, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, ULONG) {
    // 0 is recorded when no font object comes with the call.
    g_fontTypes.push_back(pfo ? pfo->flFontType : 0);
    return TRUE;
}

class DeviceFaces : public engine_test::DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        engine_test::Driver d;
        d.size = {1000, 800};
        // Only DrvTextOut is hooked; the query entries are reached without hooks.
        d.hooks = HOOK_TEXTOUT;
        d.entries = {{INDEX_DrvQueryFont, engine_test::Fn(FakeQueryFont)},
                     {INDEX_DrvQueryFontTree, engine_test::Fn(FakeQueryFontTree)},
                     {INDEX_DrvQueryFontData, engine_test::Fn(FakeQueryFontData)},
                     {INDEX_DrvQueryAdvanceWidths, engine_test::Fn(FakeQueryAdvanceWidths)},
                     {INDEX_DrvTextOut, engine_test::Fn(FakeTextOut)}};
        Install("facedrv.dll", "Faces", d);
        g_fontTypes.clear();
    }
    // Draws "AB" in the named face at height -50 and returns the first DrvTextOut font's
    // simulation flags. It returns 0xFFFFFFFF when DrvTextOut never ran, so that no expectation
    // can pass by accident.
    ULONG Sims(const char16_t* face, bool bold, bool italic) {
        LOGFONTW lf{};
        lf.lfHeight = -50;
        lf.lfWeight = bold ? 700 : 400;
        lf.lfItalic = italic;
        // The face name is copied without a bound; the faces used are short enough for lfFaceName.
        for (int i = 0; face[i]; ++i) lf.lfFaceName[i] = face[i];
        HFONT f = CreateFontIndirectW(&lf);
        HGDIOBJ old = SelectObject(dc_, f);
        g_fontTypes.clear();
        const INT dx[2] = {30, 30};  // the advances given: no font data asked
        EXPECT_TRUE(ExtTextOutW(dc_, 10, 10, 0, nullptr, u"AB", 2, dx));
        SelectObject(dc_, old);
        DeleteObject(f);
        return g_fontTypes.empty() ? 0xFFFFFFFF : g_fontTypes[0] & (FO_SIM_BOLD | FO_SIM_ITALIC);
    }
};

TEST_F(DeviceFaces, SimulationsOnlyAsTheFaceOffersThem) {
    EXPECT_EQ(Sims(u"Sim", false, false), 0u);
    EXPECT_EQ(Sims(u"Sim", true, false), ULONG(FO_SIM_BOLD));
    EXPECT_EQ(Sims(u"Sim", false, true), ULONG(FO_SIM_ITALIC));
    // The face's record has bold and italic entries but no bold-italic one, so asking for both
    // gives bold alone.
    EXPECT_EQ(Sims(u"Sim", true, true), ULONG(FO_SIM_BOLD));  // no bold-italic entry: bold alone
    EXPECT_EQ(Sims(u"Plain", true, true), 0u);                // no record: printed as it is
}

// Widths that vary are the driver's answers (asked in full once the easy
// ones are refused); a fixed-pitch single-byte face, or a driver that cannot
// answer, is measured by its glyph data.
TEST_F(DeviceFaces, CharacterWidthsComeFromTheDriverWhereTheyVary) {
    // The expected modes are 1 then 0: the easy query, refused, followed by the full query. An
    // empty list means the driver was never asked.
    struct Case {
        const char16_t* face;
        BOOL known;
        std::vector<ULONG> modes;
        std::vector<INT> widths;
    } cases[] = {
        {u"Prop", TRUE, {1, 0}, {0x41, 0x42, 0x43}},
        {u"Wide", TRUE, {1, 0}, {0x41, 0x42, 0x43}},
        {u"Plain", TRUE, {}, {30, 30, 30}},
        {u"Prop", FALSE, {1, 0}, {30, 30, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "known " << c.known << ", modes " << c.modes.size());
        LOGFONTW lf{};
        lf.lfHeight = -50;
        for (int i = 0; c.face[i]; ++i) lf.lfFaceName[i] = c.face[i];
        HFONT f = CreateFontIndirectW(&lf);
        HGDIOBJ old = SelectObject(dc_, f);
        g_widthModes.clear();
        g_widthsKnown = c.known;
        // Filled with -1 so any width left unwritten shows up in the comparison.
        std::vector<INT> w(3, -1);
        SetLastError(0);
        EXPECT_TRUE(GetCharWidth32W(dc_, 'A', 'C', w.data()));
        EXPECT_EQ(g_widthModes, c.modes);
        EXPECT_EQ(w, c.widths);
        // A fall back to glyph data must not leave an error code behind.
        EXPECT_EQ(GetLastError(), 0u);
        SelectObject(dc_, old);
        DeleteObject(f);
    }
    g_widthsKnown = TRUE;
    INT one = 0;
    SetLastError(0);
    // A range whose first character follows its last fails with ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(GetCharWidth32W(dc_, 'C', 'A', &one));
    EXPECT_EQ(GetLastError(), ULONG(ERROR_INVALID_PARAMETER));
    // A null buffer fails as well.
    EXPECT_FALSE(GetCharWidth32W(dc_, 'A', 'A', nullptr));
}

}  // namespace
