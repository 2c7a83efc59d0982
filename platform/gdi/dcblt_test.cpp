// Block transfers of the application: pixels on memory bitmaps, and the
// hooked calls (with their rectangles, sources, translations and raster
// operations) that a printer driver of the test's own receives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "windows.h"
#include "win/dib.h"

namespace {

// ---- DIB helpers -----------------------------------------------------------

struct Dib {
    std::vector<BYTE> info;  // header and colour table
    std::vector<BYTE> bits;
    const BITMAPINFO* bmi() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
};

// rows: top row first, one value per pixel (palette index or grey level).
Dib MakeDib(WORD bpp, const std::vector<std::vector<BYTE>>& rows, bool topDown, std::vector<COLORREF> colors) {
    Dib d;
    const LONG w = static_cast<LONG>(rows[0].size()), h = static_cast<LONG>(rows.size());
    d.info.assign(sizeof(BITMAPINFOHEADER) + colors.size() * 4, 0);
    auto* bh = reinterpret_cast<BITMAPINFOHEADER*>(d.info.data());
    bh->biSize = sizeof(BITMAPINFOHEADER);
    bh->biWidth = w;
    bh->biHeight = topDown ? -h : h;
    bh->biPlanes = 1;
    bh->biBitCount = bpp;
    bh->biClrUsed = static_cast<DWORD>(colors.size());
    auto* q = reinterpret_cast<RGBQUAD*>(d.info.data() + sizeof(BITMAPINFOHEADER));
    for (size_t i = 0; i < colors.size(); i++)
        q[i] = {static_cast<BYTE>(colors[i] >> 16), static_cast<BYTE>(colors[i] >> 8), static_cast<BYTE>(colors[i]), 0};
    const size_t stride = (static_cast<size_t>(w) * bpp + 31) / 32 * 4;
    d.bits.assign(stride * static_cast<size_t>(h), 0);
    for (LONG y = 0; y < h; y++) {
        BYTE* r = d.bits.data() + stride * static_cast<size_t>(topDown ? y : h - 1 - y);
        for (LONG x = 0; x < w; x++) {
            const BYTE v = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
            if (bpp == 1) r[x >> 3] |= static_cast<BYTE>((v & 1) << (7 - (x & 7)));
            if (bpp == 8) r[x] = v;
        }
    }
    return d;
}

std::vector<COLORREF> GreyPalette() {
    std::vector<COLORREF> p;
    for (int g = 0; g < 256; g++) p.push_back(RGB(g, g, g));
    return p;
}

// Reads a pixel of a surface as a value (1 or 8 bits per pixel).
ULONG Pixel(const SURFOBJ* so, LONG x, LONG y) {
    const BYTE* r = static_cast<const BYTE*>(so->pvScan0) + y * so->lDelta;
    return so->iBitmapFormat == BMF_1BPP ? (r[x >> 3] >> (7 - (x & 7))) & 1 : r[x];
}

// ---- memory bitmaps ----------------------------------------------------------

// An 8-bit grey top-down DIB section of w x h selected into a memory DC.
struct GreyCanvas {
    HDC dc = CreateCompatibleDC(nullptr);
    BYTE* bits = nullptr;
    HBITMAP bm = nullptr;
    HGDIOBJ old = nullptr;
    LONG stride;
    GreyCanvas(LONG w, LONG h, BYTE fill) : stride((w + 3) / 4 * 4) {
        Dib d = MakeDib(8, {std::vector<BYTE>(static_cast<size_t>(w), 0)}, true, GreyPalette());
        auto* bh = reinterpret_cast<BITMAPINFOHEADER*>(d.info.data());
        bh->biHeight = -h;
        void* p = nullptr;
        bm = CreateDIBSection(nullptr, d.bmi(), DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<BYTE*>(p);
        if (bits) std::memset(bits, fill, static_cast<size_t>(stride * h));
        old = SelectObject(dc, bm);
    }
    ~GreyCanvas() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bm);
    }
    BYTE At(LONG x, LONG y) const { return bits[y * stride + x]; }
    std::string Row(LONG y, LONG w) const {
        std::string s;
        for (LONG x = 0; x < w; x++) s += At(x, y) == 0 ? '#' : At(x, y) == 255 ? '.' : '?';
        return s;
    }
};

TEST(MemoryDc, SelectDeleteAndModes) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    HBITMAP a = CreateBitmap(8, 8, 1, 1, nullptr);
    HGDIOBJ stock = SelectObject(dc, a);
    EXPECT_NE(stock, nullptr);                      // the DC's own 1 x 1 bitmap
    EXPECT_EQ(SelectObject(dc, stock), a);          // the one selected before comes back
    HDC other = CreateCompatibleDC(dc);
    EXPECT_NE(SelectObject(other, a), nullptr);
    EXPECT_EQ(SelectObject(dc, a), nullptr);        // a bitmap lives in one DC at a time
    EXPECT_FALSE(DeleteObject(a));                  // still selected
    EXPECT_EQ(GetStretchBltMode(dc), BLACKONWHITE);
    EXPECT_EQ(SetStretchBltMode(dc, HALFTONE), BLACKONWHITE);
    EXPECT_EQ(SetStretchBltMode(dc, 9), 0);
    EXPECT_EQ(GetStretchBltMode(dc), HALFTONE);
    EXPECT_TRUE(DeleteDC(other));
    EXPECT_FALSE(DeleteDC(other));
    EXPECT_TRUE(DeleteObject(a));
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(SelectObject(dc, stock), nullptr);
    EXPECT_EQ(CreateCompatibleDC(reinterpret_cast<HDC>(0x1234)), nullptr);
}

TEST(MemoryDc, DibSectionsRefuseWhatTheyCannotHold) {
    Dib d = MakeDib(8, {{1, 2}}, false, GreyPalette());
    auto* bh = reinterpret_cast<BITMAPINFOHEADER*>(d.info.data());
    void* p = reinterpret_cast<void*>(1);
    struct Case {
        const char* what;
        void (*edit)(BITMAPINFOHEADER*);
    } cases[] = {
        {"width 0", [](BITMAPINFOHEADER* h) { h->biWidth = 0; }},
        {"height 0", [](BITMAPINFOHEADER* h) { h->biHeight = 0; }},
        {"16 bits", [](BITMAPINFOHEADER* h) { h->biBitCount = 16; }},
        {"compressed", [](BITMAPINFOHEADER* h) { h->biCompression = 1; }},
        {"two planes", [](BITMAPINFOHEADER* h) { h->biPlanes = 2; }},
        {"short header", [](BITMAPINFOHEADER* h) { h->biSize = 12; }},
    };
    for (const Case& c : cases) {
        Dib bad = d;
        c.edit(reinterpret_cast<BITMAPINFOHEADER*>(bad.info.data()));
        EXPECT_EQ(CreateDIBSection(nullptr, bad.bmi(), DIB_RGB_COLORS, &p, nullptr, 0), nullptr) << c.what;
        EXPECT_EQ(p, nullptr) << c.what;
    }
    EXPECT_EQ(CreateDIBSection(nullptr, d.bmi(), DIB_PAL_COLORS, &p, nullptr, 0), nullptr);
    HBITMAP ok = CreateDIBSection(nullptr, d.bmi(), DIB_RGB_COLORS, &p, nullptr, 0);
    ASSERT_NE(ok, nullptr);
    EXPECT_NE(p, nullptr);
    bh->biHeight = 1;
    EXPECT_TRUE(DeleteObject(ok));
}

TEST(MemoryDc, PatternOperationsPaintTheBitmap) {
    GreyCanvas c(8, 3, 0xFF);
    ASSERT_NE(c.bits, nullptr);
    EXPECT_TRUE(PatBlt(c.dc, 1, 0, 3, 2, BLACKNESS));
    EXPECT_TRUE(PatBlt(c.dc, 6, 3, -2, -2, DSTINVERT));  // a rectangle given backwards
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    HGDIOBJ oldBrush = SelectObject(c.dc, grey);
    EXPECT_TRUE(PatBlt(c.dc, 7, 0, 5, 1, PATCOPY));  // runs off the right edge
    SelectObject(c.dc, oldBrush);
    DeleteObject(grey);
    EXPECT_EQ(c.Row(0, 8), ".###...?");
    EXPECT_EQ(c.Row(1, 8), ".#####..");
    EXPECT_EQ(c.Row(2, 8), "....##..");
    EXPECT_EQ(c.At(7, 0), 128);
    EXPECT_FALSE(PatBlt(c.dc, 0, 0, 1, 1, SRCCOPY));  // needs a source
}

TEST(MemoryDc, OneBitPatternBrushTakesTextAndBackgroundColours) {
    GreyCanvas c(8, 2, 0x80);
    ASSERT_NE(c.bits, nullptr);
    static const WORD stripes[8] = {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55};  // rows are bytes, low first
    HBITMAP bits = CreateBitmap(8, 8, 1, 1, stripes);
    HBRUSH pattern = CreatePatternBrush(bits);
    HGDIOBJ oldBrush = SelectObject(c.dc, pattern);
    HGDIOBJ oldPen = SelectObject(c.dc, CreatePen(PS_NULL, 0, 0));
    EXPECT_TRUE(Rectangle(c.dc, 0, 0, 9, 2));
    EXPECT_EQ(c.Row(0, 8), "#.#.#.#.");  // 0 bits: the text colour, 1 bits: the background
    SetTextColor(c.dc, RGB(255, 255, 255));
    SetBkColor(c.dc, RGB(0, 0, 0));
    EXPECT_TRUE(Rectangle(c.dc, 0, 0, 9, 2));
    EXPECT_EQ(c.Row(1, 8), ".#.#.#.#");
    DeleteObject(SelectObject(c.dc, oldPen));
    SelectObject(c.dc, oldBrush);
    DeleteObject(pattern);
    DeleteObject(bits);
}

TEST(MemoryDc, EightBitPatternBrushPaintsItsOwnColours) {
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 8, -1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* px = nullptr;
    HBITMAP canvas = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &px, nullptr, 0);
    ASSERT_NE(canvas, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldBitmap = SelectObject(dc, canvas);
    // A 2 x 1 pattern of palette entries 0 (red) and 1 (blue).
    Dib pat = MakeDib(8, {{0, 1}}, true, {RGB(255, 0, 0), RGB(0, 0, 255)});
    void* pp = nullptr;
    HBITMAP pb = CreateDIBSection(nullptr, pat.bmi(), DIB_RGB_COLORS, &pp, nullptr, 0);
    ASSERT_NE(pb, nullptr);
    std::memcpy(pp, pat.bits.data(), pat.bits.size());
    HBRUSH brush = CreatePatternBrush(pb);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    EXPECT_TRUE(PatBlt(dc, 0, 0, 8, 1, PATCOPY));
    const BYTE* row = static_cast<const BYTE*>(px);
    for (int x = 0; x < 8; ++x) {
        // blue, green, red bytes
        EXPECT_EQ(row[3 * x], x % 2 ? 0xFF : 0x00) << x;
        EXPECT_EQ(row[3 * x + 1], 0x00) << x;
        EXPECT_EQ(row[3 * x + 2], x % 2 ? 0x00 : 0xFF) << x;
    }
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
    DeleteObject(pb);
    SelectObject(dc, oldBitmap);
    DeleteDC(dc);
    DeleteObject(canvas);
}

TEST(MemoryDc, BlitsConvertTheSourceIntoTheBitmapsColours) {
    GreyCanvas c(8, 3, 0x80);
    // A 1-bit source, white on black, bottom-up.
    Dib logo = MakeDib(1, {{1, 0, 1}, {0, 1, 0}}, false, {RGB(0, 0, 0), RGB(255, 255, 255)});
    HDC src = CreateCompatibleDC(nullptr);
    void* p = nullptr;
    HBITMAP bm = CreateDIBSection(nullptr, logo.bmi(), DIB_RGB_COLORS, &p, nullptr, 0);
    ASSERT_NE(bm, nullptr);
    std::memcpy(p, logo.bits.data(), logo.bits.size());
    HGDIOBJ old = SelectObject(src, bm);
    EXPECT_TRUE(BitBlt(c.dc, 1, 0, 3, 2, src, 0, 0, SRCCOPY));
    EXPECT_TRUE(BitBlt(c.dc, -2, 1, 3, 2, src, 0, 0, SRCCOPY));  // cut at the left edge, source moved along
    EXPECT_TRUE(BitBlt(c.dc, 6, 1, 3, 2, src, 0, 0, NOTSRCCOPY));  // cut at the right edge
    EXPECT_EQ(c.Row(0, 8), "?.#.????");
    EXPECT_EQ(c.Row(1, 8), ".#.#??#.");
    EXPECT_EQ(c.Row(2, 8), "#?????.#");
    EXPECT_FALSE(BitBlt(c.dc, 0, 0, 1, 1, reinterpret_cast<HDC>(0x4321), 0, 0, SRCCOPY));
    SelectObject(src, old);
    DeleteDC(src);
    DeleteObject(bm);
}

TEST(MemoryDc, DibRowsCountFromTheBottomOfABottomUpDib) {
    // Rows top first: 10, 20, 30, 40 (grey levels), as bottom-up and top-down DIBs.
    const std::vector<std::vector<BYTE>> rows = {{10, 11}, {20, 21}, {30, 31}, {40, 41}};
    for (bool topDown : {false, true}) {
        Dib d = MakeDib(8, rows, topDown, GreyPalette());
        GreyCanvas c(4, 4, 0xFF);
        // The first two rows in memory order: the picture's bottom rows of a
        // bottom-up DIB (30, 40), its top rows of a top-down one (10, 20).
        EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 2, 2, 0, 0, 2, 2, d.bits.data(), d.bmi(), DIB_RGB_COLORS, SRCCOPY), 2);
        EXPECT_EQ(c.At(0, 0), topDown ? 10 : 30) << topDown;
        EXPECT_EQ(c.At(1, 1), topDown ? 21 : 41) << topDown;
        // SetDIBitsToDevice with a band: only the rows handed in (memory rows 2..3) are drawn.
        GreyCanvas b(4, 4, 0xFF);
        const size_t stride = 4;
        EXPECT_EQ(SetDIBitsToDevice(b.dc, 0, 0, 2, 4, 0, 0, 2, 2, d.bits.data() + 2 * stride, d.bmi(),
                                    DIB_RGB_COLORS),
                  2);
        // Memory rows 2 and 3 are visual rows 10, 20 (bottom-up) or 30, 40 (top-down).
        if (topDown) {
            EXPECT_EQ(b.Row(0, 2), "..");
            EXPECT_EQ(b.At(0, 2), 30);
            EXPECT_EQ(b.At(1, 3), 41);
        } else {
            EXPECT_EQ(b.At(0, 0), 10);
            EXPECT_EQ(b.At(1, 1), 21);
            EXPECT_EQ(b.Row(2, 2), "..");
        }
    }
}

TEST(MemoryDc, StretchesMirrorAndCombine) {
    Dib d = MakeDib(8, {{0, 255}}, false, GreyPalette());
    GreyCanvas c(4, 2, 0x80);
    EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 4, 1, 0, 0, 2, 1, d.bits.data(), d.bmi(), DIB_RGB_COLORS, SRCCOPY), 1);
    EXPECT_EQ(StretchDIBits(c.dc, 4, 1, -4, 1, 0, 0, 2, 1, d.bits.data(), d.bmi(), DIB_RGB_COLORS, SRCCOPY), 1);
    EXPECT_EQ(c.Row(0, 4), "##..");
    EXPECT_EQ(c.Row(1, 4), "..##");
    // A raster operation over a stretched source: the source doubled, then XORed.
    EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 4, 1, 0, 0, 2, 1, d.bits.data(), d.bmi(), DIB_RGB_COLORS, SRCINVERT), 1);
    EXPECT_EQ(c.Row(0, 4), "####");
    // A zero-sized source draws nothing.
    EXPECT_EQ(StretchDIBits(c.dc, 0, 1, 4, 1, 0, 0, 0, 1, d.bits.data(), d.bmi(), DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_EQ(c.Row(1, 4), "..##");
}

// ---- a printer driver that records the blits it receives ---------------------

struct Call {
    std::string fn;
    RECTL dst{}, src{};
    POINTL srcPt{-1, -1}, maskPt{-1, -1};
    ULONG rop4 = 0, mode = 0, srcFormat = 0;
    SIZEL srcSize{0, 0};
    std::vector<ULONG> xlate;
    ULONG flXlate = 0, iSrcType = 0;
    ULONG solid = 0;
    BYTE clip = 0xFF;
    RECTL clipBounds{};
    std::vector<ULONG> firstColumn;  // the source's pixels down the first column of the source rectangle
};
std::vector<Call> g_calls;

void Record(Call* c, SURFOBJ* src, CLIPOBJ* pco, XLATEOBJ* pxlo, LONG sx, LONG sy, LONG h) {
    if (src) {
        c->srcFormat = src->iBitmapFormat;
        c->srcSize = src->sizlBitmap;
        for (LONG y = sy; y < sy + h && y < src->sizlBitmap.cy; y++) c->firstColumn.push_back(Pixel(src, sx, y));
    }
    if (pxlo) {
        c->flXlate = pxlo->flXlate;
        c->iSrcType = pxlo->iSrcType;
        if (pxlo->pulXlate) c->xlate.assign(pxlo->pulXlate, pxlo->pulXlate + pxlo->cEntries);
    }
    if (pco) {
        c->clip = pco->iDComplexity;
        c->clipBounds = pco->rclBounds;
    }
}

BOOL FakeBitBlt(SURFOBJ*, SURFOBJ* src, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* dst, POINTL* pt,
                POINTL* mpt, BRUSHOBJ* pbo, POINTL*, ULONG rop4) {
    Call c;
    c.fn = "BitBlt";
    c.dst = *dst;
    if (pt) c.srcPt = *pt;
    if (mpt) c.maskPt = *mpt;
    c.rop4 = rop4;
    if (pbo) c.solid = pbo->iSolidColor;
    Record(&c, src, pco, pxlo, pt ? pt->x : 0, pt ? pt->y : 0, dst->bottom - dst->top);
    g_calls.push_back(c);
    return TRUE;
}
BOOL FakeCopyBits(SURFOBJ*, SURFOBJ* src, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* dst, POINTL* pt) {
    Call c;
    c.fn = "CopyBits";
    c.dst = *dst;
    c.srcPt = *pt;
    Record(&c, src, pco, pxlo, pt->x, pt->y, dst->bottom - dst->top);
    g_calls.push_back(c);
    return TRUE;
}
BOOL FakeStretchBlt(SURFOBJ*, SURFOBJ* src, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT*, POINTL*,
                    RECTL* dst, RECTL* srect, POINTL*, ULONG mode) {
    Call c;
    c.fn = "StretchBlt";
    c.dst = *dst;
    c.src = *srect;
    c.mode = mode;
    Record(&c, src, pco, pxlo, srect->left, srect->top, srect->bottom - srect->top);
    g_calls.push_back(c);
    return TRUE;
}

class PrinterBlits : public engine_test::DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        engine_test::Driver d;
        d.size = {1000, 800};
        d.entries = {{INDEX_DrvBitBlt, engine_test::Fn(FakeBitBlt)},
                     {INDEX_DrvCopyBits, engine_test::Fn(FakeCopyBits)},
                     {INDEX_DrvStretchBlt, engine_test::Fn(FakeStretchBlt)}};
        Install("bltgfx.dll", "Blt", d);
        g_calls.clear();
    }
};

bool Eq(const RECTL& a, const RECTL& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
#define EXPECT_RECT(a, l, t, r, b) EXPECT_TRUE(Eq(a, RECTL{l, t, r, b})) << (a).left << "," << (a).top << "," << (a).right << "," << (a).bottom

TEST_F(PrinterBlits, OneBitLogoReachesDrvBitBltWithItsPalette) {
    // White (0) on black (1), bottom-up, 3 rows: top row 0 1 0.
    Dib logo = MakeDib(1, {{0, 1, 0}, {1, 1, 1}, {0, 0, 1}}, false, {RGB(255, 255, 255), RGB(0, 0, 0)});
    HDC mem = CreateCompatibleDC(dc_);
    void* p = nullptr;
    HBITMAP bm = CreateDIBSection(dc_, logo.bmi(), DIB_RGB_COLORS, &p, nullptr, 0);
    std::memcpy(p, logo.bits.data(), logo.bits.size());
    HGDIOBJ old = SelectObject(mem, bm);
    ASSERT_TRUE(BitBlt(dc_, 100, 50, 3, 3, mem, 0, 0, SRCCOPY));
    ASSERT_TRUE(BitBlt(dc_, -1, 799, 3, 3, mem, 0, 0, SRCAND));  // the page cuts it to one pixel
    // Coordinates at the ends of the number range land off the page; a
    // source rectangle out there has no size left and is refused.
    EXPECT_TRUE(BitBlt(dc_, 0x7FFFFFF0, 0x7FFFFFF0, 0x7FFFFFF0, 3, mem, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(dc_, -0x7FFFFFFF, 0, 3, 3, mem, 0x7FFFFFF0, 0, SRCCOPY));
    EXPECT_EQ(SetDIBitsToDevice(dc_, 0x7FFFFFF0, 0x7FFFFFF0, 3, 0x7FFFFFFF, 0x7FFFFFF0, 0x7FFFFFF0, 0, 3,
                                logo.bits.data(), logo.bmi(), DIB_RGB_COLORS),
              3);
    ASSERT_EQ(g_calls.size(), 2u);
    const Call& a = g_calls[0];
    EXPECT_EQ(a.fn, "BitBlt");
    EXPECT_RECT(a.dst, 100, 50, 103, 53);
    EXPECT_EQ(a.srcPt.x, 0);
    EXPECT_EQ(a.srcPt.y, 0);
    EXPECT_EQ(a.rop4, 0xCCCCu);
    EXPECT_EQ(a.srcFormat, static_cast<ULONG>(BMF_1BPP));
    EXPECT_EQ(a.flXlate, static_cast<ULONG>(XO_TABLE));
    EXPECT_EQ(a.xlate, (std::vector<ULONG>{0xFFFFFF, 0}));
    EXPECT_EQ(a.firstColumn, (std::vector<ULONG>{0, 1, 0}));  // top row first
    EXPECT_EQ(a.clip, DC_TRIVIAL);
    const Call& b = g_calls[1];
    EXPECT_RECT(b.dst, 0, 799, 2, 800);
    EXPECT_EQ(b.srcPt.x, 1);
    EXPECT_EQ(b.srcPt.y, 0);
    EXPECT_EQ(b.rop4, 0x8888u);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bm);
}

TEST_F(PrinterBlits, DibsBecomeCopiesAndStretches) {
    Dib grey = MakeDib(8, {{0, 64}, {128, 255}}, false, GreyPalette());
    // Unstretched DIB bits: the driver's copy call.
    EXPECT_EQ(SetDIBitsToDevice(dc_, 10, 20, 2, 2, 0, 0, 0, 2, grey.bits.data(), grey.bmi(), DIB_RGB_COLORS), 2);
    // Stretched, in the halftone mode, then mirrored left to right.
    EXPECT_EQ(SetStretchBltMode(dc_, HALFTONE), BLACKONWHITE);
    EXPECT_EQ(StretchDIBits(dc_, 100, 200, 40, 20, 0, 0, 2, 2, grey.bits.data(), grey.bmi(), DIB_RGB_COLORS,
                            SRCCOPY),
              2);
    EXPECT_EQ(StretchDIBits(dc_, 140, 200, -40, 20, 0, 0, 2, 2, grey.bits.data(), grey.bmi(), DIB_RGB_COLORS,
                            SRCCOPY),
              2);
    // A DIB with palette colours the system has no palette for is refused.
    EXPECT_EQ(StretchDIBits(dc_, 0, 0, 4, 4, 0, 0, 2, 2, grey.bits.data(), grey.bmi(), DIB_PAL_COLORS, SRCCOPY), 0);
    ASSERT_EQ(g_calls.size(), 3u);
    const Call& c = g_calls[0];
    EXPECT_EQ(c.fn, "CopyBits");
    EXPECT_RECT(c.dst, 10, 20, 12, 22);
    EXPECT_EQ(c.srcFormat, static_cast<ULONG>(BMF_8BPP));
    EXPECT_EQ(c.xlate.size(), 256u);
    EXPECT_EQ(c.xlate[128], 0x808080u);
    EXPECT_EQ(c.firstColumn, (std::vector<ULONG>{0, 128}));
    const Call& s = g_calls[1];
    EXPECT_EQ(s.fn, "StretchBlt");
    EXPECT_RECT(s.dst, 100, 200, 140, 220);
    EXPECT_RECT(s.src, 0, 0, 2, 2);
    EXPECT_EQ(s.mode, static_cast<ULONG>(HALFTONE));
    EXPECT_EQ(s.clip, DC_RECT);  // the page's edges clip a stretched destination
    EXPECT_RECT(s.clipBounds, 0, 0, 1000, 800);
    const Call& m = g_calls[2];
    EXPECT_RECT(m.dst, 140, 200, 100, 220);  // right before left: mirrored
    EXPECT_RECT(m.src, 0, 0, 2, 2);
}

TEST_F(PrinterBlits, PatternsMasksAndClipping) {
    HBRUSH brush = CreateSolidBrush(RGB(0x10, 0x20, 0x30));
    HGDIOBJ oldBrush = SelectObject(dc_, brush);
    HRGN rgn = CreateRectRgn(0, 0, 500, 400);
    SelectClipRgn(dc_, rgn);
    EXPECT_TRUE(PatBlt(dc_, 10, 10, 30, 20, PATINVERT));
    // Mask bit 1 paints the source, 0 leaves the page.
    Dib logo = MakeDib(1, {{1, 0}, {0, 1}}, true, {RGB(0, 0, 0), RGB(255, 255, 255)});
    HDC mem = CreateCompatibleDC(dc_);
    void* p = nullptr;
    HBITMAP bm = CreateDIBSection(dc_, logo.bmi(), DIB_RGB_COLORS, &p, nullptr, 0);
    std::memcpy(p, logo.bits.data(), logo.bits.size());
    HGDIOBJ old = SelectObject(mem, bm);
    const BYTE maskBits[4] = {0x80, 0, 0x40, 0};
    HBITMAP mask = CreateBitmap(2, 2, 1, 1, maskBits);
    EXPECT_TRUE(MaskBlt(dc_, 60, 70, 2, 2, mem, 0, 0, mask, 0, 0, MAKEROP4(SRCCOPY, 0x00AA0029)));
    // A stretch clipped by the region and by the page's bottom edge.
    HRGN low = CreateRectRgn(100, 700, 300, 900);
    SelectClipRgn(dc_, low);
    Dib g = MakeDib(8, {{0x40, 0x80}, {0xC0, 0xFF}}, false, GreyPalette());
    EXPECT_EQ(StretchDIBits(dc_, 0, 600, 400, 400, 0, 0, 2, 2, g.bits.data(), g.bmi(), DIB_RGB_COLORS, SRCCOPY), 2);
    // An empty clip region lets nothing through, and the driver sees no call.
    HRGN none = CreateRectRgn(0, 0, 0, 0);
    SelectClipRgn(dc_, none);
    EXPECT_TRUE(PatBlt(dc_, 10, 10, 30, 20, PATCOPY));
    SelectClipRgn(dc_, nullptr);
    // A source that is a printer's page cannot be read back by the program.
    EXPECT_FALSE(BitBlt(mem, 0, 0, 1, 1, dc_, 0, 0, SRCCOPY));
    ASSERT_EQ(g_calls.size(), 3u);
    const Call& st = g_calls[2];
    EXPECT_EQ(st.fn, "StretchBlt");
    EXPECT_RECT(st.dst, 0, 600, 400, 1000);
    EXPECT_EQ(st.clip, DC_RECT);
    EXPECT_RECT(st.clipBounds, 100, 700, 300, 800);
    DeleteObject(low);
    const Call& pat = g_calls[0];
    EXPECT_EQ(pat.srcFormat, 0u);  // no source
    EXPECT_EQ(pat.rop4, 0x5A5Au);
    EXPECT_EQ(pat.solid, static_cast<ULONG>(RGB(0x10, 0x20, 0x30)));
    EXPECT_EQ(pat.clip, DC_RECT);
    EXPECT_RECT(pat.clipBounds, 0, 0, 500, 400);
    const Call& mk = g_calls[1];
    EXPECT_EQ(mk.rop4, 0xAACCu);
    EXPECT_EQ(mk.maskPt.x, 0);
    EXPECT_RECT(mk.dst, 60, 70, 62, 72);
    SelectObject(dc_, oldBrush);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bm);
    DeleteObject(mask);
    DeleteObject(brush);
    DeleteObject(rgn);
    DeleteObject(none);
}

}  // namespace
