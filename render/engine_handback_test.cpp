// A drawing the printer cannot take, made by an application on a printer
// device context: the engine draws it on the driver's page, reading the page
// back and writing what it composed through DrvCopyBits, and the result
// reaches the printer's port as an image.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "decode.h"
#include "blt.h"
#include "blt_test_support.h"
#include "delvo/spooler_admin.h"
#include "drawing.h"
#include "platform/gdi/dcstate.h"
#include "platform/store/test_store.h"
#include "raster_decode.h"
#include "win/dib.h"
#include "win/engbitmap.h"

namespace {

namespace sp = delvo::spooler;

class EngineHandBack : public OnePrinterStore {
protected:
    EngineHandBack() { doc_ = u"Hand-back"; }
    void TearDown() override {
        sp::hooks::Clear();
        OnePrinterStore::TearDown();
    }
};

const POINT kTriangle[3] = {{300, 400}, {420, 410}, {330, 500}};
const int kPiecesPerEdge = 7000;

// The one image of a printed stream and where it is placed: the last
// current position sent before it.
struct Placed {
    NVDECODEDIMAGE img;
    LONG x = -1, y = -1;
};
Placed TheImage(const std::string& port) {
    Placed p;
    const auto images = NVExpandImages(port);
    EXPECT_EQ(images.size(), 1u);
    if (images.size() != 1) return p;
    p.img = images[0];
    const std::vector<std::string> out = NVDecodeStream(port);
    for (const std::string& l : out) {
        if (l.find("bi{I") != std::string::npos || l.find("brI") != std::string::npos ||
            l.find("srI") != std::string::npos)
            break;
        if (l.size() > 5 && l.compare(0, 3, "GS ") == 0 && (l.back() == 'X' || l.back() == 'Y') && l[l.size() - 2] == ' ')
            (l.back() == 'X' ? p.x : p.y) = std::stol(l.substr(3));
    }
    return p;
}

bool Dot(const NVDECODEDIMAGE& img, LONG x, LONG y) {
    return (img.pixels[y * ((img.width + 7) / 8) + x / 8] >> (7 - x % 8)) & 1;
}

// The driver's own surface of a printer DC.
SURFOBJ* DeviceSurface(HDC dc) {
    SURFOBJ* so = nullptr;
    delvo_gdi::DcOf(dc, &so);
    return so;
}

TEST_F(EngineHandBack, FillOfAPathTooLargeForThePrinterArrivesAsTheComposedImage) {
    // A figure of more points than the printer's path buffer takes: the
    // engine fills it. The triangle's edges are cut into many pieces.
    std::vector<POINT> pts;
    for (int e = 0; e < 3; e++) {
        const POINT a = kTriangle[e], b = kTriangle[(e + 1) % 3];
        for (int i = 0; i < kPiecesPerEdge; i++)
            pts.push_back({a.x + (b.x - a.x) * i / kPiecesPerEdge, a.y + (b.y - a.y) * i / kPiecesPerEdge});
    }
    const Placed p = TheImage(PrintPage([&](HDC dc) {
        HBRUSH blackBrush = CreateSolidBrush(0x000000);
        SelectObject(dc, blackBrush);
        // Within a clip rectangle the printer is given the size of a path first.
        HRGN clip = CreateRectRgn(200, 300, 600, 700);
        SelectClipRgn(dc, clip);
        ASSERT_TRUE(BeginPath(dc));
        ASSERT_TRUE(Polygon(dc, pts.data(), static_cast<int>(pts.size())));
        ASSERT_TRUE(EndPath(dc));
        EXPECT_TRUE(FillPath(dc));
        DeleteObject(blackBrush);
        DeleteObject(clip);
    }));
    ASSERT_TRUE(p.img.expanded);
    ASSERT_EQ(p.img.bpp, 1);
    // The image covers the figure's area.
    const LONG w = static_cast<LONG>(p.img.width), h = static_cast<LONG>(p.img.height);
    EXPECT_LE(p.x, 300);
    EXPECT_LE(p.y, 400);
    EXPECT_GE(p.x + w, 420);
    EXPECT_GE(p.y + h, 500);

    // What the rasteriser composes for the same figure on a white page of
    // the image's area.
    HSURF hs = reinterpret_cast<HSURF>(EngCreateBitmap({w, h}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
    SURFOBJ* so = EngLockSurface(hs);
    ASSERT_NE(so, nullptr);
    std::fill_n(static_cast<BYTE*>(so->pvBits), so->cjBits, 0xFF);
    BRUSHOBJ black{0x000000, nullptr};
    PATHOBJ* path = EngCreatePath();
    PATHOBJ_bMoveTo(path, {(pts[0].x - p.x) << 4, (pts[0].y - p.y) << 4});
    std::vector<POINTFIX> rest;
    for (size_t i = 1; i < pts.size(); i++) rest.push_back({(pts[i].x - p.x) << 4, (pts[i].y - p.y) << 4});
    PATHOBJ_bPolyLineTo(path, rest.data(), static_cast<ULONG>(rest.size()));
    PATHOBJ_bCloseFigure(path);
    EXPECT_TRUE(EngFillPath(so, path, nullptr, &black, nullptr, R2_COPYPEN | (R2_COPYPEN << 8), FP_ALTERNATEMODE));
    EngDeletePath(path);
    size_t inked = 0;
    for (LONG y = 0; y < h; y++)
        for (LONG x = 0; x < w; x++) {
            const bool dark = static_cast<BYTE*>(so->pvScan0)[y * so->lDelta + 3 * x] == 0;
            inked += dark;
            ASSERT_EQ(Dot(p.img, x, y), dark) << x << "," << y;  // the printer's 1 bits are black
        }
    EngUnlockSurface(so);
    EngDeleteSurface(hs);
    EXPECT_GT(inked, 1000u);
}

TEST_F(EngineHandBack, StretchedPictureHalftonedByTheEngineOrSentAsGrey) {
    // A 24-bit picture of black and white squares (6 x 4, top-down rows),
    // stretched three times: the engine halftones it onto the page and hands
    // the 1-bit result back, which is sent as it stands; in TGX mode it goes
    // as a grey image instead.
    const LONG sw = 6, sh = 4, k = 3;
    std::vector<BYTE> bits(static_cast<size_t>(sw * 3 + 2) * sh);  // rows padded to 4 bytes
    auto dark = [](LONG x, LONG y) { return (x + y) % 3 == 0 || (x == 5 && y == 0); };
    for (LONG y = 0; y < sh; y++)
        for (LONG x = 0; x < sw; x++)
            std::memset(&bits[y * (sw * 3 + 2) + 3 * x], dark(x, y) ? 0x00 : 0xFF, 3);
    BITMAPINFO bmi{};
    bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), sw, -sh, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    for (int mode : {0, 1, 2}) {  // level 2, level 1, level 2 in TGX mode
        const bool level2 = mode != 1, grey = mode == 2;
        const std::string port = PrintPage([&](HDC dc) {
            DEVDATA* pdev = reinterpret_cast<DEVDATA*>(DeviceSurface(dc)->dhpdev);
            const DWORD fl = pdev->flDevice;
            if (!level2) pdev->flDevice &= ~DWORD{NV_FLDEV_TONE2};
            if (grey) pdev->flDevice |= NV_FLDEV_TGX;
            EXPECT_EQ(StretchDIBits(dc, 600, 700, sw * k, sh * k, 0, 0, sw, sh, bits.data(), &bmi, DIB_RGB_COLORS,
                                    SRCCOPY),
                      sh);
            pdev->flDevice = fl;
        });
        const Placed p = TheImage(port);
        ASSERT_TRUE(p.img.expanded);
        EXPECT_EQ(p.x, 600);
        EXPECT_EQ(p.y, 700);
        const std::vector<std::string> out = NVDecodeStream(port);
        if (grey) {
            // TGX mode: a grey image of the source's own size, which the
            // printer enlarges to the destination.
            ASSERT_EQ(p.img.bpp, 8);
            ASSERT_EQ(p.img.width, static_cast<DWORD>(sw));
            ASSERT_EQ(p.img.height, static_cast<DWORD>(sh));
            EXPECT_NE(std::find(out.begin(), out.end(), "GS 1;1;1;0;11;6;4;18;12;0 scrI"), out.end());
            for (LONG y = 0; y < sh; y++)
                for (LONG x = 0; x < sw; x++) EXPECT_EQ(p.img.pixels[y * sw + x], dark(x, y) ? 0 : 255) << x;
            continue;
        }
        ASSERT_EQ(p.img.bpp, 1);
        ASSERT_EQ(p.img.width, static_cast<DWORD>(sw * k));
        ASSERT_EQ(p.img.height, static_cast<DWORD>(sh * k));
        for (LONG y = 0; y < sh * k; y++)
            for (LONG x = 0; x < sw * k; x++) EXPECT_EQ(Dot(p.img, x, y), dark(x / k, y / k)) << x << "," << y;
        EXPECT_EQ(std::find(out.begin(), out.end(), "GS 3;204 wfE") != out.end(), level2);
        EXPECT_EQ(std::find(out.begin(), out.end(), "GS 2 owE") != out.end(), !level2);
    }
}

// A picture of black and white squares to send onto the page.
struct Picture {
    HSURF hs;
    SURFOBJ* so;
    Picture(LONG w, LONG h, bool (*dark)(LONG, LONG)) {
        hs = reinterpret_cast<HSURF>(EngCreateBitmap({w, h}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
        so = EngLockSurface(hs);
        for (LONG y = 0; y < h; y++)
            for (LONG x = 0; x < w; x++)
                std::memset(static_cast<BYTE*>(so->pvScan0) + y * so->lDelta + 3 * x, dark(x, y) ? 0 : 0xFF, 3);
    }
    ~Picture() {
        EngUnlockSurface(so);
        EngDeleteSurface(hs);
    }
};

bool Checks(LONG x, LONG y) { return (x / 2 + y) % 2 == 0; }

TEST_F(EngineHandBack, CopyWhoseSourcePassesTheBitmapsRightEdgeIsCutOnThatAxisOnly) {
    Picture pic(10, 4, Checks);
    for (bool level2 : {true, false}) {
        const std::string port = PrintPage([&](HDC dc) {
            SURFOBJ* dev = DeviceSurface(dc);
            ASSERT_NE(dev, nullptr);
            DEVDATA* pdev = reinterpret_cast<DEVDATA*>(dev->dhpdev);
            const DWORD fl = pdev->flDevice;
            if (!level2) pdev->flDevice &= ~DWORD{NV_FLDEV_TONE2};
            RECTL r{100, 120, 110, 124};
            POINTL from{4, 0};
            EXPECT_TRUE(DrvCopyBits(dev, pic.so, nullptr, nullptr, &r, &from));
            pdev->flDevice = fl;
        });
        const Placed p = TheImage(port);
        ASSERT_TRUE(p.img.expanded);
        EXPECT_EQ(p.img.width, 6u);
        EXPECT_EQ(p.img.height, 4u);
        EXPECT_EQ(p.x, 100);
        EXPECT_EQ(p.y, 120);
        for (LONG y = 0; y < 4; y++)
            for (LONG x = 0; x < static_cast<LONG>(p.img.width); x++)
                EXPECT_EQ(Dot(p.img, x, y), Checks(x + 4, y)) << x;
        // A copy: the source's raster operation on level 2, an opaque black
        // image on level 1.
        const std::vector<std::string> out = NVDecodeStream(port);
        EXPECT_EQ(std::find(out.begin(), out.end(), "GS 3;204 wfE") != out.end(), level2);
        EXPECT_EQ(std::find(out.begin(), out.end(), "GS 2 owE") != out.end(), !level2);
    }
}

TEST_F(EngineHandBack, MaskedStretchSendsTheStretchedMaskFirst) {
    Picture pic(4, 4, Checks);
    HSURF hm = reinterpret_cast<HSURF>(EngCreateBitmap({4, 4}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr));
    SURFOBJ* mask = EngLockSurface(hm);
    for (LONG y = 0; y < 4; y++) static_cast<BYTE*>(mask->pvScan0)[y * mask->lDelta] = y < 2 ? 0xC0 : 0x30;
    const std::vector<BYTE> maskBefore(static_cast<BYTE*>(mask->pvBits), static_cast<BYTE*>(mask->pvBits) + mask->cjBits);
    std::string port = PrintPage([&](HDC dc) {
        SURFOBJ* dev = DeviceSurface(dc);
        ASSERT_NE(dev, nullptr);
        DEVDATA* pdev = reinterpret_cast<DEVDATA*>(dev->dhpdev);
        RECTL d{200, 300, 208, 308}, s{0, 0, 4, 4};
        POINTL m{0, 0};
        EXPECT_TRUE(DrvStretchBlt(dev, pic.so, mask, nullptr, nullptr, nullptr, nullptr, &d, &s, &m, HALFTONE));
        EXPECT_EQ(pdev->HTBlt[0], 0);  // no mask or halftone state left behind
    });
    const std::vector<BYTE> maskAfter(static_cast<BYTE*>(mask->pvBits), static_cast<BYTE*>(mask->pvBits) + mask->cjBits);
    EXPECT_EQ(maskAfter, maskBefore);
    EngUnlockSurface(mask);
    EngDeleteSurface(hm);
    const auto images = NVExpandImages(port);
    ASSERT_EQ(images.size(), 2u);
    // The mask, twice its size, sent complemented.
    ASSERT_TRUE(images[0].expanded);
    EXPECT_EQ(images[0].width, 8u);
    EXPECT_EQ(images[0].height, 8u);
    for (LONG y = 0; y < 8; y++)
        for (LONG x = 0; x < 8; x++) EXPECT_EQ(Dot(images[0], x, y), !(y < 4 ? x < 4 : x >= 4 && x < 8)) << x << "," << y;
    // Then the picture where the mask lets it through, white elsewhere.
    ASSERT_TRUE(images[1].expanded);
    ASSERT_EQ(images[1].width, 8u);
    ASSERT_EQ(images[1].height, 8u);
    for (LONG y = 0; y < 8; y++)
        for (LONG x = 0; x < 8; x++)
            EXPECT_EQ(Dot(images[1], x, y), !Dot(images[0], x, y) && Checks(x / 2, y / 2)) << x << "," << y;
}

TEST_F(EngineHandBack, HalftonedResultThatFitsNoOutputIsSentAsItStands) {
    // TGX mode on level 1 has no grey image for an AND blit, and no direct
    // 1-bit image: what the engine's halftone hands back goes out as it is,
    // never into another halftone stretch.
    Picture pic(12, 3, Checks);
    const Placed p = TheImage(PrintPage([&](HDC dc) {
        SURFOBJ* dev = DeviceSurface(dc);
        ASSERT_NE(dev, nullptr);
        DEVDATA* pdev = reinterpret_cast<DEVDATA*>(dev->dhpdev);
        const DWORD fl = pdev->flDevice;
        pdev->flDevice = (fl & ~DWORD{NV_FLDEV_TONE2}) | NV_FLDEV_TGX;
        pdev->dwRop4 = 0x8888;
        RECTL d{50, 60, 62, 63}, s{0, 0, 12, 3};
        EXPECT_TRUE(NVHalftoneBlt(pdev, dev, pic.so, nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr,
                                  FALSE));
        EXPECT_EQ(pdev->dwRop4, 0x8888u);  // a halftone stretch keeps the blit's operation
        pdev->flDevice = fl;
    }));
    ASSERT_TRUE(p.img.expanded);
    ASSERT_EQ(p.img.bpp, 1);
    ASSERT_EQ(p.img.width, 12u);
    EXPECT_EQ(p.x, 50);
    EXPECT_EQ(p.y, 60);
    for (LONG y = 0; y < 3; y++)
        for (LONG x = 0; x < 12; x++) EXPECT_EQ(Dot(p.img, x, y), Checks(x, y)) << x;
}

}  // namespace
