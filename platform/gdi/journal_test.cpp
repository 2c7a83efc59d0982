// Journals against a driver of the test's own: a page drawn through a
// printer device context into a journal and played band by band gives the
// same pixels as the page drawn into one bitmap, with the driver's hooked
// blits called per band at the band's offset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_test_support.h"
#include "engine_internal.h"
#include "win/engbitmap.h"
#include "windows.h"

namespace {

constexpr LONG kW = 96, kH = 100;
LONG g_bandH = 0;  // 0: the page in one bitmap; else a journal and bands this high
std::vector<std::string> g_page;
std::vector<std::string> g_blits;  // the driver's blits: target rectangle's top and bottom

struct Dev {
    HDEV hdev = nullptr;
    HSURF journal = nullptr;
    HBITMAP bitmap = nullptr;
};
Dev* g_dev = nullptr;

DHPDEV DEnablePDEV(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG, ULONG*, ULONG, DEVINFO*, LPWSTR, LPWSTR, HANDLE) {
    return reinterpret_cast<DHPDEV>(g_dev = new Dev);
}
void DCompletePDEV(DHPDEV p, HDEV h) { reinterpret_cast<Dev*>(p)->hdev = h; }
HSURF DEnableSurface(DHPDEV p) {
    Dev* d = reinterpret_cast<Dev*>(p);
    d->bitmap = EngCreateBitmap({kW, g_bandH ? g_bandH : kH}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
    if (g_bandH) {
        d->journal = EngCreateJournal({kW, kH}, BMF_1BPP);
        EngAssociateSurface(d->journal, d->hdev, HOOK_TEXTOUT);
        return d->journal;
    }
    EngAssociateSurface(reinterpret_cast<HSURF>(d->bitmap), d->hdev, HOOK_BITBLT);
    return reinterpret_cast<HSURF>(d->bitmap);
}
void DDisableSurface(DHPDEV p) {
    Dev* d = reinterpret_cast<Dev*>(p);
    if (d->journal) EngDeleteSurface(d->journal);
    EngDeleteSurface(reinterpret_cast<HSURF>(d->bitmap));
}
void DDisablePDEV(DHPDEV p) { delete reinterpret_cast<Dev*>(p); }

void Erase(SURFOBJ* so) {
    RECTL all{0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy};
    EngEraseSurface(so, &all, 1);
}
BOOL DStartDoc(SURFOBJ*, LPWSTR, DWORD) { return TRUE; }
BOOL DEndDoc(SURFOBJ*, FLONG) { return TRUE; }
BOOL DStartPage(SURFOBJ* pso) {
    SURFOBJ* bm = EngLockSurface(reinterpret_cast<HSURF>(g_dev->bitmap));
    Erase(bm);
    EngUnlockSurface(bm);
    return pso->iType == STYPE_JOURNAL ? EngStartBandPage(pso) : TRUE;
}
// The page's rows as text, '#' for black; rows is how many of the bitmap's
// rows belong to the page.
void TakeRows(SURFOBJ* so, LONG rows) {
    for (LONG y = 0; y < rows; y++) {
        std::string row;
        const BYTE* b = static_cast<const BYTE*>(so->pvScan0) + y * so->lDelta;
        for (LONG x = 0; x < kW; x++) row += (b[x >> 3] >> (7 - (x & 7)) & 1) ? '.' : '#';
        g_page.push_back(row);
    }
}
BOOL DSendPage(SURFOBJ* pso) {
    g_page.clear();
    SURFOBJ* bm = EngLockSurface(reinterpret_cast<HSURF>(g_dev->bitmap));
    BOOL ok = TRUE;
    if (pso->iType != STYPE_JOURNAL) {
        TakeRows(bm, kH);
    } else {
        EngAssociateSurface(reinterpret_cast<HSURF>(g_dev->bitmap), g_dev->hdev, HOOK_BITBLT);
        for (LONG top = 0; top < kH && ok; top += g_bandH) {
            RECTL band{0, top, kW, std::min(top + g_bandH, kH)};
            ok = EngPlayJournal(bm, pso, &band);
            TakeRows(bm, band.bottom - band.top);
            Erase(bm);
        }
    }
    EngUnlockSurface(bm);
    return ok;
}
BOOL DBitBlt(SURFOBJ* trg, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* xlo, RECTL* r, POINTL* ps,
             POINTL* pm, BRUSHOBJ* pbo, POINTL* pb, ULONG rop4) {
    g_blits.push_back(std::to_string(r->top) + ".." + std::to_string(r->bottom));
    return EngBitBlt(trg, src, mask, pco, xlo, r, ps, pm, pbo, pb, rop4);
}

using engine_test::Fn;
DRVFN g_fns[] = {{INDEX_DrvEnablePDEV, Fn(DEnablePDEV)},       {INDEX_DrvCompletePDEV, Fn(DCompletePDEV)},
                 {INDEX_DrvEnableSurface, Fn(DEnableSurface)}, {INDEX_DrvDisableSurface, Fn(DDisableSurface)},
                 {INDEX_DrvDisablePDEV, Fn(DDisablePDEV)},     {INDEX_DrvStartPage, Fn(DStartPage)},
                 {INDEX_DrvSendPage, Fn(DSendPage)},           {INDEX_DrvBitBlt, Fn(DBitBlt)},
                 {INDEX_DrvStartDoc, Fn(DStartDoc)},           {INDEX_DrvEndDoc, Fn(DEndDoc)}};
BOOL EnableDriver(ULONG, ULONG cj, DRVENABLEDATA* ded) {
    if (cj < sizeof *ded) return FALSE;
    *ded = {DDI_DRIVER_VERSION_351, sizeof g_fns / sizeof g_fns[0], g_fns};
    return TRUE;
}
const DelvoExport kExports[] = {{"DrvEnableDriver", 0, DelvoProc(&EnableDriver)}};
const DelvoModuleTable kTable = {kExports, 1, nullptr, 0, nullptr, 0, nullptr};

class Journal : public engine_test::DriverPrinterTest {
protected:
    void SetUp() override {
        DriverPrinterTest::SetUp();
        AddDriverPrinter("bandgfx.dll", &kTable, "Bands");
        g_blits.clear();
    }

    // A blit as the application side hands it on: to the surface's hooked
    // call (the journal's recorder for a journal).
    static BOOL Blit(HDC dc, SURFOBJ* src, RECTL r, POINTL from, ULONG rop4) {
        FLONG hooks = 0;
        SURFOBJ* so = DelvoEngDcSurface(dc, &hooks);
        if (!so || !(hooks & HOOK_BITBLT)) return FALSE;
        using Fn = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*,
                            POINTL*, ULONG);
        auto f = reinterpret_cast<Fn>(reinterpret_cast<void*>(DelvoEngDriverEntry(so->hdev, INDEX_DrvBitBlt)));
        return f && f(so, src, nullptr, nullptr, nullptr, &r, &from, nullptr, nullptr, nullptr, rop4);
    }

    // A stretch as the application side hands it on: to the hooked call, or
    // to the engine when the surface does not hook it.
    static BOOL Stretch(HDC dc, SURFOBJ* src, RECTL to, RECTL from, ULONG mode) {
        FLONG hooks = 0;
        SURFOBJ* so = DelvoEngDcSurface(dc, &hooks);
        if (!so) return FALSE;
        using Fn = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*,
                            RECTL*, POINTL*, ULONG);
        auto f = reinterpret_cast<Fn>(reinterpret_cast<void*>(
            (hooks & HOOK_STRETCHBLT) ? DelvoEngDriverEntry(so->hdev, INDEX_DrvStretchBlt) : nullptr));
        return f ? f(so, src, nullptr, nullptr, nullptr, nullptr, nullptr, &to, &from, nullptr, mode)
                 : EngStretchBlt(so, src, nullptr, nullptr, nullptr, nullptr, nullptr, &to, &from, nullptr, mode);
    }

    // One page of figures: fills, hatches, a clipped rectangle, a wide
    // dashed line and an ellipse crossing band edges, and a blit of a
    // checker source. Returns the page as the driver saw it.
    std::vector<std::string> DrawPage(LONG bandH, int pages = 1) {
        g_bandH = bandH;
        HDC dc = CreateDCW(nullptr, u"Bands", nullptr, nullptr);
        EXPECT_NE(dc, nullptr);
        if (!dc) return {};
        DOCINFOW di{sizeof(DOCINFOW), u"Doc", nullptr, nullptr, 0};
        EXPECT_GT(StartDocW(dc, &di), 0);
        EXPECT_EQ(StartPage(dc), 1);
        HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 0));
        HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
        LOGBRUSH lb{BS_SOLID, RGB(0, 0, 0), 0};
        HPEN wide = ExtCreatePen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT, 3, &lb, 0, nullptr);
        SelectObject(dc, hatch);
        const POINT tri[3] = {{5, 5}, {60, 20}, {20, 70}};
        EXPECT_TRUE(Polygon(dc, tri, 3));
        SelectObject(dc, black);
        HRGN clip = CreateRectRgn(40, 30, 70, 55);
        SelectClipRgn(dc, clip);
        EXPECT_TRUE(Rectangle(dc, 30, 20, 90, 90));
        SelectClipRgn(dc, nullptr);
        SelectObject(dc, wide);
        MoveToEx(dc, 2, 95, nullptr);
        EXPECT_TRUE(LineTo(dc, 93, 3));
        SetROP2(dc, R2_NOT);
        EXPECT_TRUE(Ellipse(dc, 10, 40, 80, 98));
        HBITMAP src = EngCreateBitmap({16, 16}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
        SURFOBJ* sso = EngLockSurface(reinterpret_cast<HSURF>(src));
        for (LONG y = 0; y < 16; y++)
            for (LONG x = 0; x < 2; x++)
                static_cast<BYTE*>(sso->pvScan0)[y * sso->lDelta + x] = (y / 4) % 2 ? 0x0F : 0xF0;
        EXPECT_TRUE(Blit(dc, sso, {70, 18, 86, 34}, {0, 0}, 0xCCCC));
        EngUnlockSurface(sso);
        EngDeleteSurface(reinterpret_cast<HSURF>(src));  // the journal keeps its own copy
        // A grey ramp halftoned across band edges: the dither keeps its
        // place on the page whatever band it lands in.
        HBITMAP ramp = EngCreateBitmap({8, 8}, 0, BMF_8BPP, BMF_TOPDOWN, nullptr);
        SURFOBJ* rso = EngLockSurface(reinterpret_cast<HSURF>(ramp));
        for (LONG y = 0; y < 8; y++)
            for (LONG x = 0; x < 8; x++) static_cast<BYTE*>(rso->pvScan0)[y * rso->lDelta + x] = BYTE(x * 32 + y * 4);
        EXPECT_TRUE(Stretch(dc, rso, {4, 60, 92, 97}, {0, 0, 8, 8}, HALFTONE));
        EngUnlockSurface(rso);
        EngDeleteSurface(reinterpret_cast<HSURF>(ramp));
        EXPECT_EQ(EndPage(dc), 1);
        std::vector<std::string> page = g_page;
        for (int i = 1; i < pages; i++) {  // later pages draw nothing
            EXPECT_EQ(StartPage(dc), 1);
            EXPECT_EQ(EndPage(dc), 1);
        }
        EXPECT_EQ(EndDoc(dc), 1);
        DeleteDC(dc);
        for (HGDIOBJ o : {static_cast<HGDIOBJ>(hatch), static_cast<HGDIOBJ>(black), static_cast<HGDIOBJ>(wide),
                          static_cast<HGDIOBJ>(clip)})
            DeleteObject(o);
        return page;
    }
};

size_t Black(const std::vector<std::string>& page) {
    size_t n = 0;
    for (const std::string& r : page) n += std::count(r.begin(), r.end(), '#');
    return n;
}

TEST_F(Journal, BandsGiveTheWholePage) {
    const std::vector<std::string> whole = DrawPage(0);
    ASSERT_EQ(whole.size(), static_cast<size_t>(kH));
    EXPECT_GT(Black(whole), 1500u);
    EXPECT_EQ(g_blits, std::vector<std::string>{"18..34"});
    for (LONG bandH : {24L, 7L, 100L}) {
        g_blits.clear();
        const std::vector<std::string> banded = DrawPage(bandH);
        EXPECT_EQ(banded, whole) << "bands of " << bandH;
        // The driver's blit sees the target moved into each band's bitmap.
        if (bandH == 24) {
            EXPECT_EQ(g_blits, (std::vector<std::string>{"18..34", "-6..10"}));
        }
    }
}

TEST_F(Journal, NewPageStartsEmpty) {
    DrawPage(24, 2);
    EXPECT_EQ(g_page.size(), static_cast<size_t>(kH));
    EXPECT_EQ(Black(g_page), 0u);  // the second page plays nothing of the first
}

TEST(JournalServices, RefusesWhatIsNotAJournal) {
    EXPECT_EQ(EngCreateJournal({0, 10}, BMF_1BPP), nullptr);
    EXPECT_EQ(EngCreateJournal({10, 10}, 99), nullptr);
    HSURF j = EngCreateJournal({32, 32}, BMF_1BPP);
    ASSERT_NE(j, nullptr);
    HBITMAP b = EngCreateBitmap({32, 8}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
    SURFOBJ* js = EngLockSurface(j);
    SURFOBJ* bs = EngLockSurface(reinterpret_cast<HSURF>(b));
    ASSERT_NE(js, nullptr);
    EXPECT_EQ(js->iType, STYPE_JOURNAL);
    RECTL band{0, 0, 32, 8};
    EXPECT_TRUE(EngStartBandPage(js));
    EXPECT_TRUE(EngPlayJournal(bs, js, &band));
    EXPECT_FALSE(EngStartBandPage(bs));          // a bitmap is no journal
    EXPECT_FALSE(EngPlayJournal(bs, bs, &band));  // nor is it played
    EXPECT_FALSE(EngPlayJournal(js, js, &band));  // the target must be a bitmap
    EXPECT_FALSE(EngPlayJournal(bs, js, nullptr));
    EngUnlockSurface(js);
    EngUnlockSurface(bs);
    EXPECT_TRUE(EngDeleteSurface(j));
    EXPECT_FALSE(EngDeleteSurface(j));
    EngDeleteSurface(reinterpret_cast<HSURF>(b));
}

}  // namespace
