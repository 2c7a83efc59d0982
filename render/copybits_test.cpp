// DrvCopyBits and DrvStretchBlt on a device surface of their own: what the
// engine reads back, and what reaches the printer for 1-bit, grey and
// colour sources on both command levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "blt_test_support.h"
#include "drawing.h"
#include "halftone.h"
#include "htout.h"
#include "raster_decode.h"
#include "test_support.h"
#include "win/engbitmap.h"

BOOL NVOutputPrinterHTBits(DEVDATA* pdev, SURFOBJ* pso, CLIPOBJ* pco, LONG x, LONG y, BOOL inverted, WORD xRes,
                           WORD yRes);

namespace {

using Lines = std::vector<std::string>;
using Bytes = std::vector<BYTE>;

// A device instance and its device surface, the bytes it sends kept.
struct Page : TestDevicePage {
    // flDevice picks the command level as these tests use it, NV_FLDEV_TONE2 for level 2 and 0 for
    // level 1, plus mode flags such as NV_FLDEV_TGX; the page is 24-bit at res dpi, 600 unless
    // given.
    explicit Page(DWORD flDevice, WORD res = 600) : TestDevicePage(flDevice, res, BMF_24BPP) {}
    // Flushes the channel first so bytes still buffered reach the recorder, then clears what was
    // recorded, so each call returns only what was sent since the previous one.
    std::string Raw() {
        NVFlushChnl(&pdev->Chnl);
        std::string s = rec.Stream();
        rec.blocks.clear();
        return s;
    }
};

using Bitmap = TestBitmap;

// Matches whole decoded lines only, so "GS 40 X" does not match "GS 140 X".
bool Has(const Lines& l, const std::string& s) { return std::find(l.begin(), l.end(), s) != l.end(); }

// The 1-bit test picture: 16 x 4, rows of two bytes.
const Bytes kPicture = {0xF0, 0x0F, 0x81, 0x7E, 0x00, 0xFF, 0x3C, 0xC3};
// Index 0 maps to black and index 1 to white, so a 1 bit in a source is white; since the printer's
// 1 bits are black, 1-bit output through this table is expected to be the source inverted.
ULONG kBlackWhite[2] = {0x000000, 0xFFFFFF};

// The device surface as source is a read-back: the rectangle 1..3 of a 4 x 2, 24-bit bitmap covers
// pixels 1 and 2, bytes 3 to 8 of each row, which become 0x00 or 0xFF by bZeroSurf while bytes 0-2
// and 9-11 keep 0x55; the source point is ignored and nothing is sent.
TEST(CopyBits, ReadBackIsAUniformArea) {
    for (BOOL zero : {FALSE, TRUE}) {
        Page p(NV_FLDEV_TONE2);
        Bitmap bm(4, 2, BMF_24BPP);
        std::fill_n(static_cast<BYTE*>(bm.so->pvBits), bm.so->cjBits, 0x55);
        bZeroSurf = zero;
        RECTL r{1, 0, 3, 2};
        POINTL at{100, 200};
        EXPECT_TRUE(DrvCopyBits(bm.so, &p.surf, nullptr, nullptr, &r, &at));
        // bZeroSurf is global, so it is put back for the next case and later tests.
        bZeroSurf = FALSE;
        for (LONG y = 0; y < 2; y++)
            for (LONG x = 0; x < 12; x++)
                EXPECT_EQ(bm.Row(y)[x], x >= 3 && x < 9 ? (zero ? 0x00 : 0xFF) : 0x55) << zero << " " << x;
        EXPECT_EQ(p.Raw(), "");
    }
}

// flRaster bit 0 sends the bitmap to the pattern download; its header counts w / 8 bytes a row
// times h, then the id, 160 normally or 176 while a form is being created, then w and h, and the
// select line repeats that id.
TEST(CopyBits, BrushPatternDownload) {
    struct Case {
        LONG w, h;
        bool creatingForm;
        DWORD level;
        const char* header;
        const char* select;
    } cases[] = {
        {8, 8, false, NV_FLDEV_TONE2, "GS 8;160;8;8 sp{E", "GS 0;1;160 spE"},
        {8, 8, true, NV_FLDEV_TONE2, "GS 8;176;8;8 sp{E", "GS 0;1;176 spE"},
        {12, 8, false, 0, "GS 8;160;12;8 sp{E", "GS 0;1;160 spE"},  // one whole byte a row
    };
    for (const Case& c : cases) {
        Page p(c.level);
        if (c.creatingForm) {
            // These overlay settings make a form count as being created, which the case expects to
            // turn the id into 176.
            p.pdev->FormOverlay.OverlayOn = 1;
            p.pdev->FormOverlay.OverlayKind = 2;
        }
        p.pdev->flRaster = 0x1;
        Bitmap pat(c.w, c.h, BMF_1BPP);
        // Row y's first byte is 0x11 * y, 0x00 to 0x77, and its second 0x77; for width 12, 12 >> 3
        // is 1, so only the first byte of each row is sent and every case has 8 data bytes.
        for (LONG y = 0; y < c.h; y++) pat.Row(y)[0] = static_cast<BYTE>(0x11 * y), pat.Row(y)[1] = 0x77;
        RECTL r{0, 0, c.w, c.h};
        POINTL at{0, 0};
        EXPECT_TRUE(DrvCopyBits(&p.surf, pat.so, nullptr, nullptr, &r, &at));
        // The download clears the raster flag, so the next copy is an image again.
        EXPECT_EQ(p.pdev->flRaster, 0u);
        const std::string raw = p.Raw();
        const Lines out = NVDecodeStream(raw);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out[0], c.header) << c.header;
        EXPECT_EQ(out[1], "DATA 8 bytes");
        EXPECT_TRUE(Has(out, c.select)) << c.header;
        EXPECT_EQ(Has(out, "GS 2 owE"), c.level == 0) << c.header;
        // The data start right after the four header letters; each byte is row y's first byte
        // inverted, the printer's pattern 1 bits being black.
        const size_t data = raw.find("sp{E") + 4;
        for (LONG y = 0; y < 8; y++) EXPECT_EQ(static_cast<BYTE>(raw[data + y]), static_cast<BYTE>(~(0x11 * y)));
    }
}

// A 1-bit source placed whole inside the page from source point 0, with no TGX flag, goes out as
// it stands at X 40, Y 50, 16 pixels wide; which table entry is black decides whether its bits are
// inverted.
TEST(CopyBits, OneBitSourceGoesOutAsItStands) {
    for (DWORD level : {DWORD{NV_FLDEV_TONE2}, DWORD{0}})
        for (bool blackFirst : {true, false}) {
            Page p(level);
            p.pdev->dwRop4 = 0x8888;  // left over from an earlier blit
            Bitmap src(16, 4, BMF_1BPP);
            src.Set1(kPicture);
            ULONG table[2] = {blackFirst ? 0x000000u : 0xFFFFFFu, blackFirst ? 0xFFFFFFu : 0x000000u};
            XLATEOBJ xlo{0, XO_TABLE, PAL_RGB, PAL_RGB, 2, table};
            RECTL r{40, 50, 56, 54};
            POINTL at{0, 0};
            EXPECT_TRUE(DrvCopyBits(&p.surf, src.so, nullptr, &xlo, &r, &at));
            // With no halftone stretch under way the copy forces the plain source copy, 0xCCCC.
            EXPECT_EQ(p.pdev->dwRop4, 0xCCCCu);
            const std::string raw = p.Raw();
            const Lines out = NVDecodeStream(raw);
            EXPECT_TRUE(Has(out, "GS 40 X") && Has(out, "GS 50 Y"));
            const auto images = NVExpandImages(raw);
            ASSERT_EQ(images.size(), 1u);
            ASSERT_TRUE(images[0].expanded);
            EXPECT_EQ(images[0].width, 16u);
            Bytes want = kPicture;
            // The printer's 1 bits are black.
            if (blackFirst)
                for (BYTE& b : want) b = static_cast<BYTE>(~b);
            EXPECT_EQ(images[0].pixels, want) << level << blackFirst;
        }
}

TEST(CopyBits, GreyOutputInTgxModeAndPrinterHalftoning) {
    {
        // TGX mode: a 1-bit source with its colours becomes a grey image.
        Page p(NV_FLDEV_TONE2 | NV_FLDEV_TGX);
        Bitmap src(16, 4, BMF_1BPP);
        src.Set1(kPicture);
        XLATEOBJ xlo{0, XO_TABLE, PAL_RGB, PAL_RGB, 2, kBlackWhite};
        RECTL r{40, 50, 56, 54};
        EXPECT_TRUE(DrvCopyBits(&p.surf, src.so, nullptr, &xlo, &r, nullptr));
        const std::string raw = p.Raw();
        const Lines out = NVDecodeStream(raw);
        EXPECT_TRUE(Has(out, "GS 9;600;600 drE"));
        EXPECT_TRUE(Has(out, "GS 2;10 bct{I"));  // level 2: difference coder
        const auto images = NVExpandImages(raw);
        ASSERT_EQ(images.size(), 1u);
        ASSERT_TRUE(images[0].expanded);
        ASSERT_EQ(images[0].bpp, 8);
        // Each source bit read most significant first: 1, white through kBlackWhite, becomes 255
        // and 0 becomes 0.
        Bytes want;
        for (LONG y = 0; y < 4; y++)
            for (LONG x = 0; x < 16; x++) want.push_back((kPicture[y * 2 + x / 8] >> (7 - x % 8)) & 1 ? 255 : 0);
        EXPECT_EQ(images[0].pixels, want);
    }
    {
        // A colour source on level 1: its grey, through the transform coder.
        Page p(NV_FLDEV_TGX);
        Bitmap src(6, 3, BMF_24BPP);
        for (LONG y = 0; y < 3; y++)
            for (LONG x = 0; x < 6; x++) {
                BYTE* px = src.Row(y) + 3 * x;
                px[0] = 50, px[1] = 100, px[2] = 200;  // blue, green, red
            }
        RECTL r{0, 0, 6, 3};
        // No table is given: a 24-bit source alone takes the grey path, and level 1 picks coder
        // 11.
        EXPECT_TRUE(DrvCopyBits(&p.surf, src.so, nullptr, nullptr, &r, nullptr));
        EXPECT_EQ(src.Row(0)[2], 200);  // the source is left as it was
        const std::string raw = p.Raw();
        EXPECT_TRUE(Has(NVDecodeStream(raw), "GS 3;11 bct{I"));
        const auto images = NVExpandImages(raw);
        ASSERT_EQ(images.size(), 1u);
        ASSERT_TRUE(images[0].expanded);
        EXPECT_EQ(images[0].width, 6u);
        // The expected 124 agrees with red 200, green 100 and blue 50 weighted 0.299, 0.587 and
        // 0.114, about 124.2; 2 either way leaves room for rounding.
        for (BYTE g : images[0].pixels) EXPECT_NEAR(g, 124, 2);
    }
    for (DWORD level : {DWORD{NV_FLDEV_TONE2}, DWORD{0}}) {
        // The printer's own halftoning: the 1-bit rows at the printer's
        // resolution; level 1 selects the grey colour space for them and
        // goes back to the plain one after.
        Page p(level);
        // bTGXMode3 with a table and a whole 1-bit source routes the copy to the printer-halftoned
        // output instead of a grey image, although flDevice has no TGX flag.
        p.pdev->bTGXMode3 = 1;
        Bitmap src(16, 4, BMF_1BPP);
        src.Set1(kPicture);
        XLATEOBJ xlo{0, XO_TABLE, PAL_RGB, PAL_RGB, 2, kBlackWhite};
        RECTL r{40, 50, 56, 54};
        EXPECT_TRUE(DrvCopyBits(&p.surf, src.so, nullptr, &xlo, &r, nullptr));
        EXPECT_EQ(p.pdev->flDevice, level);  // path commands on only while the image goes out
        const std::string raw = p.Raw();
        const Lines out = NVDecodeStream(raw);
        const auto dr = std::find(out.begin(), out.end(), "GS 9;600;600 drE");
        ASSERT_NE(dr, out.end());
        EXPECT_NE(std::find(dr, out.end(), "GS 40 X"), out.end());
        const auto image = std::find_if(out.begin(), out.end(), [](const std::string& l) {
            return l.find("bi{I") != std::string::npos || l.find("r{I") != std::string::npos;
        });
        ASSERT_NE(image, out.end());
        // On level 1 the grey colour-space selection precedes the resolution command and the plain
        // one follows the image.
        if (!level) {
            EXPECT_NE(std::find(out.begin(), dr, "GS 1 csE"), dr);
            EXPECT_NE(std::find(image, out.end(), "GS 0 csE"), out.end());
        }
        const auto images = NVExpandImages(raw);
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].bpp, 1);
    }
}

// A destination that is not a device surface, or a device whose dwMagic is wrong, is refused with
// ERROR_INVALID_PARAMETER and nothing sent; a job whose id is -1 takes the copy as done and sends
// nothing.
TEST(CopyBits, RefusalsAndBrokenJob) {
    Bitmap src(16, 4, BMF_1BPP);
    XLATEOBJ xlo{0, XO_TABLE, PAL_RGB, PAL_RGB, 2, kBlackWhite};
    RECTL r{0, 0, 16, 4};
    {
        Page p(NV_FLDEV_TONE2);
        Bitmap notDevice(16, 4, BMF_1BPP);
        SetLastError(0);
        EXPECT_FALSE(DrvCopyBits(notDevice.so, src.so, nullptr, &xlo, &r, nullptr));
        EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
        // A wrong dwMagic makes the device lookup fail; the test expects that to set the same
        // error.
        p.pdev->dwMagic = 0x1234;
        SetLastError(0);
        EXPECT_FALSE(DrvCopyBits(&p.surf, src.so, nullptr, &xlo, &r, nullptr));
        EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
        EXPECT_EQ(p.Raw(), "");
    }
    {
        Page p(NV_FLDEV_TONE2);
        p.pdev->Chnl.lJobId = -1;
        EXPECT_TRUE(DrvCopyBits(&p.surf, src.so, nullptr, &xlo, &r, nullptr));
        EXPECT_EQ(p.Raw(), "");
    }
}

// A 24-bit source of w x h whose left half is black and right half white.
void HalfBlack(Bitmap& bm) {
    // x < cx / 2 truncates: for width 40, columns 0 to 19 are black; for an odd width the middle
    // column is white.
    for (LONG y = 0; y < bm.so->sizlBitmap.cy; y++)
        for (LONG x = 0; x < bm.so->sizlBitmap.cx; x++)
            std::memset(bm.Row(y) + 3 * x, x < bm.so->sizlBitmap.cx / 2 ? 0x00 : 0xFF, 3);
}

TEST(StretchBlt, GreyBitmapSizedByRatioAndResolution) {
    // Level 1 at 600 dpi, 100 x 100 stretched to 150 x 300: the y axis's
    // step wins; the grey bitmap is 75 x 150, sent at 300 dpi.
    Page p(NV_FLDEV_TGX);
    Bitmap src(100, 100, BMF_24BPP);
    HalfBlack(src);
    RECTL d{10, 20, 160, 320}, s{0, 0, 100, 100};
    EXPECT_TRUE(DrvStretchBlt(&p.surf, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr,
                              COLORONCOLOR));
    EXPECT_EQ(p.pdev->dwRop4, 0xCCCCu);
    const std::string raw = p.Raw();
    const Lines out = NVDecodeStream(raw);
    EXPECT_TRUE(Has(out, "GS 9;300;300 drE"));
    EXPECT_TRUE(Has(out, "GS 3;11 bct{I"));
    // The image header carries the grey bitmap's 75 x 150 and the level-1 coder 11.
    EXPECT_TRUE(Has(out, "GS 1;8;1;11;75;150;0 bcrI"));
    EXPECT_TRUE(Has(out, "GS 10 X") && Has(out, "GS 20 Y"));
    const auto images = NVExpandImages(raw);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].width, 75u);
    EXPECT_EQ(images[0].height, 150u);
}

TEST(StretchBlt, MirroredDestinationFillsTheGreyBitmapMirrored) {
    // Level 2 at 600 dpi, a reduction: the grey bitmap has the destination's
    // size; right < left mirrors it.
    Page p(NV_FLDEV_TONE2 | NV_FLDEV_TGX);
    Bitmap src(40, 4, BMF_24BPP);
    HalfBlack(src);
    RECTL d{120, 10, 100, 14}, s{0, 0, 40, 4};
    EXPECT_TRUE(DrvStretchBlt(&p.surf, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr,
                              COLORONCOLOR));
    const std::string raw = p.Raw();
    const Lines out = NVDecodeStream(raw);
    EXPECT_TRUE(Has(out, "GS 1;1;1;0;10;20;4;20;4;0 scrI"));
    EXPECT_TRUE(Has(out, "GS 100 X"));
    const auto images = NVExpandImages(raw);
    ASSERT_EQ(images.size(), 1u);
    ASSERT_TRUE(images[0].expanded);
    // 20 x 4 grey bytes, the 40 x 4 source halved; its black left half lands on the right of the
    // mirrored bitmap, so columns 0 to 9 are white.
    ASSERT_EQ(images[0].pixels.size(), 80u);
    for (LONG y = 0; y < 4; y++)
        for (LONG x = 0; x < 20; x++) EXPECT_EQ(images[0].pixels[y * 20 + x], x < 10 ? 255 : 0) << x;
}

TEST(StretchBlt, PrinterHalftoningOnlyForTheWholeSourceAtItsSize) {
    for (bool whole : {true, false}) {
        Page p(NV_FLDEV_TONE2);
        p.pdev->bTGXMode3 = 1;
        Bitmap src(16, 4, BMF_1BPP);
        src.Set1(kPicture);
        XLATEOBJ xlo{0, XO_TABLE, PAL_RGB, PAL_RGB, 2, kBlackWhite};
        // The destination has the bitmap's size either way; half the source
        // stretched onto it is a scaled picture, not the bitmap as it stands.
        RECTL d{40, 50, 56, 54}, s{0, 0, whole ? 16 : 8, 4};
        EXPECT_TRUE(DrvStretchBlt(&p.surf, src.so, nullptr, nullptr, &xlo, nullptr, nullptr, &d, &s, nullptr,
                                  COLORONCOLOR));
        const auto images = NVExpandImages(p.Raw());
        ASSERT_EQ(images.size(), 1u);
        ASSERT_TRUE(images[0].expanded);
        if (whole) {
            // The whole source at its own size goes to the printer's halftoning as 1-bit rows,
            // inverted because kBlackWhite makes 1 bits white.
            EXPECT_EQ(images[0].bpp, 1);
            Bytes want = kPicture;
            for (BYTE& b : want) b = static_cast<BYTE>(~b);
            EXPECT_EQ(images[0].pixels, want);
        } else {
            ASSERT_EQ(images[0].bpp, 8);
            // An enlargement keeps the source's size; the printer scales it.
            ASSERT_EQ(images[0].width, 8u);
            // Row 0 of the picture begins 0xF0: white, then black.
            for (LONG x = 0; x < 8; x++) EXPECT_EQ(images[0].pixels[x], x < 4 ? 255 : 0) << x;
        }
    }
}

// A source rectangle of zero width or zero height is refused with ERROR_INVALID_PARAMETER even
// with a mask given; nothing is sent and no halftone-stretch flag is left set.
TEST(StretchBlt, EmptySourceRefusedBeforeAnythingIsSent) {
    Page p(NV_FLDEV_TONE2 | NV_FLDEV_TGX);
    Bitmap src(16, 4, BMF_24BPP), mask(16, 4, BMF_1BPP);
    RECTL d{0, 0, 100, 100};
    for (RECTL s : {RECTL{5, 0, 5, 4}, RECTL{0, 3, 16, 3}}) {
        SetLastError(0);
        EXPECT_FALSE(DrvStretchBlt(&p.surf, src.so, mask.so, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr,
                                   COLORONCOLOR));
        EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
    }
    EXPECT_EQ(p.Raw(), "");
    EXPECT_EQ(NVHTBlt(p.pdev)->fjFlags, 0);
}

// With NV_FLDEV_BITIMAGE the destination is a 1-bit page bitmap tied to the device through dhpdev;
// the 2 x 2 black source stretched over columns 4 to 11 and rows 2 to 5 clears those bits, so
// those rows read 0xF00F, the rest 0xFFFF, and nothing is sent.
TEST(StretchBlt, BitImageModeLetsTheEngineDrawOnThePageBitmap) {
    Page p(NV_FLDEV_TONE2 | NV_FLDEV_BITIMAGE);
    Bitmap page(16, 8, BMF_1BPP);
    std::fill_n(static_cast<BYTE*>(page.so->pvBits), page.so->cjBits, 0xFF);  // white
    page.so->dhpdev = reinterpret_cast<DHPDEV>(p.pdev);
    Bitmap src(2, 2, BMF_24BPP);  // black
    RECTL d{4, 2, 12, 6}, s{0, 0, 2, 2};
    EXPECT_TRUE(DrvStretchBlt(page.so, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr,
                              COLORONCOLOR));
    for (LONG y = 0; y < 8; y++)
        EXPECT_EQ(page.Row(y)[0] << 8 | page.Row(y)[1], y >= 2 && y < 6 ? 0xF00F : 0xFFFF) << y;
    EXPECT_EQ(p.Raw(), "");
}

}  // namespace
