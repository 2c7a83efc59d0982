// Bit-image pages through the graphics engine: the page is drawn by the
// engine into a bitmap and reaches the printer as raster images; when the
// whole page cannot be allocated it is journaled and sent band by band, and
// the printed page is the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "raster_decode.h"
#include "settings_job_test_support.h"
#include "win/engbitmap.h"

namespace {

class BitImage : public SettingsJob {
protected:
    void TearDown() override {
        DelvoEngSetBitmapLimit(0xFFFFFFFFu);
        SettingsJob::TearDown();
    }
    // The printer's default devmode with bit-image printing on.
    std::vector<BYTE> BitImageDevmode() {
        std::vector<BYTE> dm = DefaultDevmode();
        Priv(dm)->OptionFlags |= 0x2;
        return dm;
    }
    // A job of pages drawn by draw; the port's bytes.
    std::string PrintRaw(int pages, std::vector<BYTE>& dm, const std::function<void(HDC)>& draw = {}) {
        std::remove((dir_ + "/Laser.prn").c_str());
        Print(pages, dm, draw);
        return Port();
    }
};

// The page as the printer would print it: each 1-bit image put at the
// position set before it. Rows of packed bits, 1 = black.
struct Page {
    LONG cx = 0, cy = 0;
    std::vector<BYTE> bits;
    std::vector<POINTL> at;  // where each image went
    Page(LONG w, LONG h) : cx(w), cy(h), bits(static_cast<size_t>((w + 7) / 8) * h, 0) {}
    bool Black(LONG x, LONG y) const { return bits[static_cast<size_t>(y) * ((cx + 7) / 8) + x / 8] & (0x80 >> (x & 7)); }
    size_t Count() const {
        size_t n = 0;
        for (BYTE b : bits) n += static_cast<size_t>(__builtin_popcount(b));
        return n;
    }
};

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

Page Printed(const std::string& stream, LONG cx, LONG cy) {
    Page page(cx, cy);
    LONG x = 0, y = 0;
    for (const std::string& l : NVDecodeStream(stream)) {
        if (EndsWith(l, " X")) x = std::stol(l.substr(3));
        if (EndsWith(l, " Y")) y = std::stol(l.substr(3));
        if (EndsWith(l, " brI") || EndsWith(l, " bi{I")) page.at.push_back({x, y});
    }
    const std::vector<NVDECODEDIMAGE> images = NVExpandImages(stream);
    EXPECT_EQ(images.size(), page.at.size());
    for (size_t i = 0; i < images.size() && i < page.at.size(); i++) {
        const NVDECODEDIMAGE& img = images[i];
        EXPECT_TRUE(img.expanded && img.bpp == 1);
        const DWORD rb = (img.width + 7) / 8;
        for (DWORD r = 0; r < img.height; r++)
            for (DWORD c = 0; c < img.width; c++) {
                if (!(img.pixels[r * rb + c / 8] & (0x80 >> (c & 7)))) continue;
                const LONG px = page.at[i].x + static_cast<LONG>(c), py = page.at[i].y + static_cast<LONG>(r);
                EXPECT_TRUE(px < cx && py < cy) << px << "," << py;
                if (px < cx && py < cy)
                    page.bits[static_cast<size_t>(py) * ((cx + 7) / 8) + px / 8] |= static_cast<BYTE>(0x80 >> (px & 7));
            }
    }
    return page;
}

// Printable area of the model's default A4 page at 600 dpi.
constexpr LONG kCx = 4720, kCy = 6776;

TEST_F(BitImage, VectorPageGoesAsRasterAndBandsPrintTheSame) {
    std::vector<BYTE> dm = BitImageDevmode();
    // Figures cross the edges of the quarter-page bands (rows 1694, 3388, 5082).
    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 0));
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    LOGBRUSH lb{BS_SOLID, RGB(0, 0, 0), 0};
    HPEN wide = ExtCreatePen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_ROUND, 9, &lb, 0, nullptr);
    LOGFONTW lf{};
    lf.lfHeight = -120;
    lf.lfWeight = FW_NORMAL;
    const std::u16string face = u"DejaVu Sans";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HFONT font = CreateFontIndirectW(&lf);
    auto draw = [&](HDC dc) {
        SelectObject(dc, hatch);
        const POINT tri[3] = {{300, 1500}, {1300, 1600}, {600, 2000}};
        EXPECT_TRUE(Polygon(dc, tri, 3));
        EXPECT_TRUE(Ellipse(dc, 3000, 4900, 3700, 5300));
        SelectObject(dc, black);
        EXPECT_TRUE(Rectangle(dc, 2000, 3300, 2301, 3481));
        SelectObject(dc, wide);
        MoveToEx(dc, 100, 6700, nullptr);
        EXPECT_TRUE(LineTo(dc, 4600, 200));
        // Text across the first band's edge, one line of it in an opaque box.
        SelectObject(dc, font);
        EXPECT_TRUE(TextOutW(dc, 2500, 1640, u"Banded Text", 11));
        const RECT box{2500, 1780, 3400, 1900};
        EXPECT_TRUE(ExtTextOutW(dc, 2500, 1780, ETO_OPAQUE, &box, u"Opaque", 6, nullptr));
    };
    auto print = [&]() {
        return PrintRaw(1, dm, [&](HDC dc) {
            EXPECT_EQ(GetDeviceCaps(dc, HORZRES), kCx);
            draw(dc);
        });
    };
    const std::string whole = print();
    const std::vector<std::string> cmds = NVDecodeStream(whole);
    // Nothing of the figures or the text goes as vector or text commands.
    for (const std::string& l : cmds)
        EXPECT_FALSE(EndsWith(l, " pG") || EndsWith(l, " rG") || EndsWith(l, "db{I") || EndsWith(l, "ssF")) << l;
    const Page a = Printed(whole, kCx, kCy);
    EXPECT_GT(a.at.size(), 1u);
    EXPECT_TRUE(a.Black(2100, 3400));   // inside the rectangle
    EXPECT_FALSE(a.Black(2100, 3200));  // above it
    EXPECT_TRUE(a.Black(2002, 3302) && a.Black(2298, 3478) && !a.Black(2310, 3400));
    EXPECT_GT(a.Count(), 40000u);
    size_t text = 0;  // black of the text line above the first band's end
    for (LONG y = 1640; y < 1694; y++)
        for (LONG x = 2500; x < 3300; x++) text += a.Black(x, y);
    EXPECT_GT(text, 2000u);

    // A quarter of the page is all the engine hands out: four bands.
    DelvoEngSetBitmapLimit(static_cast<ULONG>((kCx + 31) / 32 * 4 * kCy / 4));
    const std::string banded = print();
    const Page b = Printed(banded, kCx, kCy);
    EXPECT_GT(b.at.size(), a.at.size());
    EXPECT_TRUE(b.bits == a.bits);
    EXPECT_EQ(b.Count(), a.Count());
    // The last band starts at row 5082.
    EXPECT_TRUE(std::any_of(b.at.begin(), b.at.end(), [](const POINTL& p) { return p.y >= 3 * (kCy / 4); }));
    for (HGDIOBJ o : {static_cast<HGDIOBJ>(hatch), static_cast<HGDIOBJ>(black), static_cast<HGDIOBJ>(wide),
                      static_cast<HGDIOBJ>(font)})
        EXPECT_TRUE(DeleteObject(o));
}

TEST_F(BitImage, WhitePageSendsNoRaster) {
    std::vector<BYTE> dm = BitImageDevmode();
    for (ULONG limit : {0xFFFFFFFFu, 4000000u / 8}) {
        DelvoEngSetBitmapLimit(limit);
        const std::string port = PrintRaw(2, dm);
        const std::vector<std::string> cmds = NVDecodeStream(port);
        EXPECT_EQ(std::count(cmds.begin(), cmds.end(), "FF"), 2) << limit;
        EXPECT_TRUE(NVExpandImages(port).empty()) << limit;
    }
}

TEST_F(BitImage, QuietPageEndSendsNoRaster) {
    std::vector<BYTE> dm = BitImageDevmode();
    Priv(dm)->AccChangePathParm = 2;  // the page end adds nothing of its own
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    for (ULONG limit : {0xFFFFFFFFu, 4000000u / 4}) {
        DelvoEngSetBitmapLimit(limit);
        const std::string port = PrintRaw(1, dm, [&](HDC dc) {
            SelectObject(dc, black);
            EXPECT_TRUE(Rectangle(dc, 100, 100, 500, 400));
        });
        const std::vector<std::string> cmds = NVDecodeStream(port);
        EXPECT_EQ(std::count(cmds.begin(), cmds.end(), "FF"), 0) << limit;
        EXPECT_TRUE(NVExpandImages(port).empty()) << limit;
    }
    DeleteObject(black);
}

TEST_F(BitImage, NoSurfaceWithoutMemoryForOneLine) {
    std::vector<BYTE> dm = BitImageDevmode();
    DelvoEngSetBitmapLimit(16);  // less than one line of the page
    EXPECT_EQ(CreateDCW(nullptr, u"Laser", nullptr, Pub(dm)), nullptr);
    DelvoEngSetBitmapLimit(0xFFFFFFFFu);
    HDC dc = CreateDCW(nullptr, u"Laser", nullptr, Pub(dm));
    EXPECT_NE(dc, nullptr);
    DeleteDC(dc);
}

}  // namespace
