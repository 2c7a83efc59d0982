// DrvBitBlt on both command levels: the commands and images that reach the
// printer for fills, 1-bit, grey and colour sources and masks, and the
// transfers handed back to the engine, whose composed image arrives through
// the driver's copy-bits entry point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "blt.h"
#include "blt_test_support.h"
#include "brush.h"
#include "delvo/spooler_admin.h"
#include "drawing.h"
#include "halftone.h"
#include "htout.h"
#include "platform/gdi/engine_test_support.h"
#include "platform/gdi/objects.h"
#include "raster_decode.h"
#include "test_support.h"
#include "win/dib.h"

namespace {

using Lines = std::vector<std::string>;
using Bytes = std::vector<BYTE>;

// A whole printable page and no hatch loaded yet.
void PageKnown(DEVDATA* pdev) {
    pdev->PrinterStatus.ptPrintable = {4800, 6600};
    pdev->TavlinStatus.flHatchLoaded = 0;
}

void InitDevice(DEVDATA* pdev, const NVCHNL& ch, DWORD flDevice, WORD res) {
    InitTestDevice(pdev, ch, flDevice, res);
    PageKnown(pdev);
}

// A device instance with a device surface of its own that the engine does
// not know (for calls that never go back to the engine).
struct Page : TestDevicePage {
    explicit Page(DWORD flDevice, WORD res = 600) : TestDevicePage(flDevice, res, BMF_1BPP) { PageKnown(pdev); }
    Lines Take() {
        NVFlushChnl(&pdev->Chnl);
        Lines out = rec.Decoded();
        rec.blocks.clear();
        return out;
    }
    std::vector<NVDECODEDIMAGE> Images() {
        NVFlushChnl(&pdev->Chnl);
        return NVExpandImages(rec.Stream());
    }
    BOOL Blt(SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* xlo, RECTL rc, BRUSHOBJ* pbo, ULONG rop4) {
        POINTL zero{0, 0};
        return DrvBitBlt(&surf, src, mask, pco, xlo, &rc, src ? &zero : nullptr, mask ? &zero : nullptr, pbo, nullptr,
                         rop4);
    }
};

using Bitmap = TestBitmap;

bool Has(const Lines& l, const std::string& s) { return std::find(l.begin(), l.end(), s) != l.end(); }
size_t Count(const Lines& l, const std::string& s) { return std::count(l.begin(), l.end(), s); }
size_t CountSuffix(const Lines& l, const std::string& suffix) {
    return std::count_if(l.begin(), l.end(), [&](const std::string& s) {
        return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
    });
}
Bytes Not(Bytes b) {
    for (BYTE& x : b) x = static_cast<BYTE>(~x);
    return b;
}

// The 1-bit picture: 16 x 4, rows of two bytes.
const Bytes kPicture = {0xF0, 0x0F, 0x81, 0x7E, 0x00, 0xFF, 0x3C, 0xC3};
ULONG kBlackWhite[2] = {0x000000, 0xFFFFFF};
ULONG kWhiteBlack[2] = {0xFFFFFF, 0x000000};

TEST(BitBlt, EntryChecks) {
    SURFOBJ foreign{};
    EXPECT_TRUE(DrvBitBlt(&foreign, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          0xAAAA));
    SetLastError(0);
    RECTL rc{0, 0, 4, 4};
    EXPECT_FALSE(DrvBitBlt(&foreign, nullptr, nullptr, nullptr, nullptr, &rc, nullptr, nullptr, nullptr, nullptr,
                           0x0000));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    Page p(NV_FLDEV_TONE2);
    p.pdev->Chnl.lJobId = -1;
    EXPECT_TRUE(p.Blt(nullptr, nullptr, nullptr, nullptr, rc, nullptr, 0x0000));
    p.pdev->Chnl.lJobId = 7;
    EXPECT_TRUE(p.Take().empty());
}

TEST(BitBlt, Level2FillsWithRasterOperations) {
    BRUSHOBJ black{0x000000, nullptr};
    struct Case {
        ULONG rop4;
        RECTL rc;
        const char* wf;
        const char* rect;
    } cases[] = {
        {0x0000, {10, 20, 30, 40}, "GS 1;0 wfE", "GS 10;20;29;39;0 rG"},
        {0xFFFF, {10, 20, 30, 40}, "GS 1;255 wfE", "GS 10;20;29;39;0 rG"},
        {0x5555, {5, 5, 6, 6}, "GS 1;85 wfE", "GS 5;5;6;6;0 rG"},  // one dot keeps its far edges
        {0xF0F0, {5, 5, 7, 6}, "GS 1;240 wfE", "GS 5;5;6;5;0 rG"},
        {0x5A5A, {0, 0, 8, 8}, "GS 1;90 wfE", "GS 0;0;7;7;0 rG"},
    };
    for (const Case& c : cases) {
        Page p(NV_FLDEV_TONE2);
        EXPECT_TRUE(p.Blt(nullptr, nullptr, nullptr, nullptr, c.rc, &black, c.rop4)) << std::hex << c.rop4;
        const Lines out = p.Take();
        EXPECT_TRUE(Has(out, "GS 1 dmG")) << std::hex << c.rop4;
        EXPECT_TRUE(Has(out, c.wf)) << std::hex << c.rop4;
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.back(), c.rect) << std::hex << c.rop4;
    }
}

TEST(BitBlt, EncodedModeRectanglesAndLargeOnesPlain) {
    BRUSHOBJ black{0x000000, nullptr};
    Page p(NV_FLDEV_TONE2 | NV_FLDEV_ENCODED);
    EXPECT_TRUE(p.Blt(nullptr, nullptr, nullptr, nullptr, {10, 20, 30, 40}, &black, 0x0000));
    Lines out = p.Take();
    EXPECT_TRUE(Has(out, "ENC rG 10 20 29 39 0")) << ::testing::PrintToString(out);
    EXPECT_EQ(CountSuffix(out, " rG"), 0u);
    // Numbers too large for the packed form go out plain.
    EXPECT_TRUE(p.Blt(nullptr, nullptr, nullptr, nullptr, {10, 20, 70000, 40}, &black, 0x0000));
    out = p.Take();
    EXPECT_TRUE(Has(out, "GS 10;20;69999;39;0 rG")) << ::testing::PrintToString(out);
}

TEST(BitBlt, BitImageModeLetsTheEngineDrawIntoThePage) {
    Page p(NV_FLDEV_TONE2 | NV_FLDEV_BITIMAGE);
    Bitmap page(16, 4, BMF_1BPP);
    std::memset(page.so->pvBits, 0xFF, page.so->cjBits);
    page.so->dhpdev = reinterpret_cast<DHPDEV>(p.pdev);
    BRUSHOBJ black{0x000000, nullptr};
    RECTL rc{0, 1, 8, 3};
    EXPECT_TRUE(DrvBitBlt(page.so, nullptr, nullptr, nullptr, nullptr, &rc, nullptr, nullptr, &black, nullptr, 0xF0F0));
    EXPECT_EQ(page.Bits(), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                  0xFF, 0xFF}));
    // A copy is halftoned onto the page: white on the left (1), black on the right.
    Bitmap src(8, 1, BMF_24BPP);
    std::memset(src.Row(0), 0xFF, 12);
    RECTL row{8, 0, 16, 1};
    POINTL zero{0, 0};
    EXPECT_TRUE(DrvBitBlt(page.so, src.so, nullptr, nullptr, nullptr, &row, &zero, nullptr, nullptr, nullptr, 0xCCCC));
    EXPECT_EQ(page.Bits()[1], 0xF0);
    EXPECT_TRUE(p.Take().empty());
}

TEST(BitBlt, ComplexClipIsEnumerated) {
    CLIPOBJ* pco = EngCreateClip();
    const RECTL rects[2] = {{0, 0, 1, 1}, {10, 10, 20, 12}};
    ASSERT_TRUE(EngSetClipRects(pco, 2, rects));
    // Level 2 enumerates even where it could clip by a path.
    for (DWORD level : {DWORD{NV_FLDEV_TONE2}, DWORD{0}}) {
        Page p(level ? level | NV_FLDEV_PATHS : 0);
        BRUSHOBJ black{0x000000, nullptr};
        EXPECT_TRUE(p.Blt(nullptr, nullptr, pco, nullptr, {0, 0, 30, 30}, &black, 0x0000));
        EXPECT_EQ(p.pdev->flDevice & NV_FLDEV_PATHS, level ? static_cast<DWORD>(NV_FLDEV_PATHS) : 0u);
        const Lines out = p.Take();
        // Level 2 keeps the one-dot rule for each rectangle, level 1 not.
        EXPECT_TRUE(Has(out, level ? "GS 0;0;1;1;0 rG" : "GS 0;0;0;0;0 rG")) << level;
        EXPECT_TRUE(Has(out, "GS 10;10;19;11;0 rG")) << level;
        EXPECT_EQ(CountSuffix(out, " rG"), 2u) << level << ::testing::PrintToString(out);
    }
    EngDeleteClip(pco);
}

TEST(BitBlt, OneBitSourceGoesOutAsItStands) {
    struct Case {
        DWORD level;
        ULONG rop4;
        ULONG* palette;
        bool complemented;  // the image is the source's complement
        const char* command;
    } cases[] = {
        {NV_FLDEV_TONE2, 0xCCCC, kWhiteBlack, false, "GS 3;204 wfE"},
        {NV_FLDEV_TONE2, 0xCCCC, kBlackWhite, true, "GS 3;204 wfE"},
        {NV_FLDEV_TONE2, 0x8888, kWhiteBlack, false, "GS 3;136 wfE"},
        {NV_FLDEV_TONE2, 0xC0C0, kWhiteBlack, false, "GS 3;192 wfE"},  // the brush as pen, then the source
        {0, 0xCCCC, kWhiteBlack, false, "GS 2 owE"},
        {0, 0x3333, kWhiteBlack, true, "GS 2 owE"},  // sent complemented on level 1
        {0, 0x3333, kBlackWhite, false, "GS 2 owE"},
        {0, 0x8888, kWhiteBlack, false, "GS 0 owE"},
    };
    for (const Case& c : cases) {
        Page p(c.level);
        Bitmap src(16, 4, BMF_1BPP);
        src.Set1(kPicture);
        XLATEOBJ xlo{0, XO_TABLE, PAL_INDEXED, PAL_RGB, 2, c.palette};
        BRUSHOBJ grey{0x808080, nullptr};
        EXPECT_TRUE(p.Blt(src.so, nullptr, nullptr, &xlo, {100, 200, 116, 204}, &grey, c.rop4));
        NVFlushChnl(&p.pdev->Chnl);
        const auto images = NVExpandImages(p.rec.Stream());
        const Lines out = p.Take();
        EXPECT_TRUE(Has(out, c.command)) << std::hex << c.rop4 << " " << c.level << ::testing::PrintToString(out);
        EXPECT_TRUE(Has(out, "GS 100 X") && Has(out, "GS 200 Y"));
        if (c.level) {
            EXPECT_EQ(CountSuffix(out, " spE") > 0, c.rop4 == 0xC0C0) << std::hex << c.rop4;
        }
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].pixels, c.complemented ? Not(kPicture) : kPicture) << std::hex << c.rop4;
        EXPECT_EQ(src.Bits(), (Bytes{0xF0, 0x0F, 0, 0, 0x81, 0x7E, 0, 0, 0x00, 0xFF, 0, 0, 0x3C, 0xC3, 0, 0}));
    }
}

TEST(BitBlt, GreySourceInTgxModeGoesOutAsGreyBands) {
    struct Case {
        DWORD level;
        ULONG rop4;
        const char* coder;
        bool inverted;
    } cases[] = {
        {NV_FLDEV_TONE2, 0xCCCC, "GS 2;10 bct{I", false},
        {0, 0xCCCC, "GS 3;11 bct{I", false},
        {0, 0x3333, "GS 3;11 bct{I", true},  // level 1 sends the complemented source
    };
    for (const Case& c : cases) {
        Page p(c.level | NV_FLDEV_TGX);
        Bitmap src(8, 2, BMF_8BPP);
        for (LONG y = 0; y < 2; y++)
            for (LONG x = 0; x < 8; x++) src.Row(y)[x] = static_cast<BYTE>(x * 32 + y);
        std::vector<ULONG> grey(256);
        for (ULONG i = 0; i < 256; i++) grey[i] = i * 0x010101;
        XLATEOBJ xlo{0, XO_TABLE, PAL_INDEXED, PAL_RGB, 256, grey.data()};
        EXPECT_TRUE(p.Blt(src.so, nullptr, nullptr, &xlo, {40, 50, 48, 52}, nullptr, c.rop4));
        NVFlushChnl(&p.pdev->Chnl);
        const auto images = NVExpandImages(p.rec.Stream());
        const Lines out = p.Take();
        EXPECT_TRUE(Has(out, c.coder)) << std::hex << c.rop4 << " " << c.level;
        EXPECT_TRUE(Has(out, "GS 40 X") && Has(out, "GS 50 Y"));
        ASSERT_EQ(images.size(), 1u);
        ASSERT_EQ(images[0].bpp, 8);
        EXPECT_EQ(images[0].width, 8u);
        EXPECT_EQ(images[0].height, 2u);
        if (std::string(c.coder) == "GS 2;10 bct{I") {
            // The difference coder is lossless.
            ASSERT_TRUE(images[0].expanded);
            EXPECT_EQ(images[0].pixels[9], c.inverted ? 255 - 33 : 33);
        }
    }
}

TEST(BitBlt, Level2MaskPassDownloadsTheComplementedMask) {
    Page p(NV_FLDEV_TONE2);
    Bitmap mask(800, 10, BMF_1BPP);
    for (LONG y = 0; y < 10; y++) std::memset(mask.Row(y), y < 5 ? 0x0F : 0xF0, 100);
    const Bytes before = mask.Bits();
    CLIPOBJ* pco = EngCreateClip();
    const RECTL all{0, 0, 4800, 6600};
    ASSERT_TRUE(EngSetClipRects(pco, 1, &all));
    EXPECT_TRUE(p.Blt(nullptr, mask.so, pco, nullptr, {100, 200, 900, 210}, nullptr, 0x00AA));
    EngDeleteClip(pco);
    NVFlushChnl(&p.pdev->Chnl);
    const auto images = NVExpandImages(p.rec.Stream());
    const Lines out = p.Take();
    EXPECT_TRUE(Has(out, "GS 3;136 wfE"));
    EXPECT_TRUE(Has(out, "GS 100 X") && Has(out, "GS 200 Y"));
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].width, 800u);
    EXPECT_EQ(images[0].pixels[0], 0xF0);
    EXPECT_EQ(images[0].pixels[100 * 9], 0x0F);
    EXPECT_EQ(mask.Bits(), before);
}

TEST(BitBlt, DownLoadMaskPiecesRowsAndRefusals) {
    // A mask 8000 pixels wide goes in pieces of 64 rows.
    {
        Page p(NV_FLDEV_TONE2);
        Bitmap mask(8000, 130, BMF_1BPP);
        EXPECT_TRUE(_DownLoadMask(p.pdev, mask.so, nullptr, 10, 200, FALSE));
        const Lines out = p.Take();
        EXPECT_TRUE(Has(out, "GS 200 Y") && Has(out, "GS 264 Y") && Has(out, "GS 328 Y"));
        EXPECT_EQ(CountSuffix(out, " Y"), 3u);
    }
    // Clip rectangles are cut to the mask's rows; those beside it send nothing.
    {
        Page p(NV_FLDEV_TONE2);
        Bitmap mask(16, 10, BMF_1BPP);
        for (LONG y = 0; y < 10; y++) mask.Row(y)[0] = static_cast<BYTE>(y);
        CLIPOBJ* pco = EngCreateClip();
        const RECTL rects[3] = {{0, 0, 50, 100}, {0, 205, 50, 400}, {0, 500, 50, 600}};
        ASSERT_TRUE(EngSetClipRects(pco, 3, rects));
        EXPECT_TRUE(_DownLoadMask(p.pdev, mask.so, pco, 0, 200, FALSE));
        EngDeleteClip(pco);
        NVFlushChnl(&p.pdev->Chnl);
        const auto images = NVExpandImages(p.rec.Stream());
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].height, 5u);
        EXPECT_EQ(images[0].pixels[0], 5);
        EXPECT_TRUE(Has(p.Take(), "GS 205 Y"));
    }
    // Masks without pixels are refused, and so is a copy that cannot be had.
    {
        Page p(NV_FLDEV_TONE2);
        SURFOBJ empty{};
        empty.iBitmapFormat = BMF_1BPP;
        EXPECT_FALSE(_DownLoadMask(p.pdev, &empty, nullptr, 0, 0, FALSE));
        Bitmap mask(16, 2, BMF_1BPP);
        g_NVBltFailAlloc = true;
        EXPECT_FALSE(_DownLoadMask(p.pdev, mask.so, nullptr, 0, 0, TRUE));
        g_NVBltFailAlloc = false;
        EXPECT_TRUE(p.Take().empty());
    }
}

TEST(BitBlt, Level1RopTable) {
    BRUSHOBJ black{0x000000, nullptr};
    struct Case {
        ULONG rop4;
        size_t rects;
        const char* has;
    } cases[] = {
        {0x0000, 1, "GS 1 owE"},
        {0xFFFF, 1, "GS 1 owE"},
        {0x5A5A, 0, "GS 1 tsE"},  // nothing drawn
        {0xF0F0, 1, "GS 1 dmG"},
    };
    for (const Case& c : cases) {
        Page p(0);
        EXPECT_TRUE(p.Blt(nullptr, nullptr, nullptr, nullptr, {10, 20, 30, 40}, &black, c.rop4)) << std::hex << c.rop4;
        const Lines out = p.Take();
        EXPECT_EQ(CountSuffix(out, " rG"), c.rects) << std::hex << c.rop4;
        EXPECT_TRUE(Has(out, c.has)) << std::hex << c.rop4 << ::testing::PrintToString(out);
        if (c.rects) {
            EXPECT_EQ(out.back(), "GS 10;20;29;39;0 rG");
        }
    }
}

TEST(BitBlt, Level1MaskedSolidFillStaysInsideTheMask) {
    for (ULONG rop4 : {0x00AAu, 0xFFAAu}) {
        Page p(0);
        Bitmap mask(16, 2, BMF_1BPP);
        mask.Set1({0xFF, 0x00, 0x0F, 0xF0});
        EXPECT_TRUE(p.Blt(nullptr, mask.so, nullptr, nullptr, {10, 20, 26, 22}, nullptr, rop4));
        NVFlushChnl(&p.pdev->Chnl);
        const auto images = NVExpandImages(p.rec.Stream());
        const Lines out = p.Take();
        EXPECT_EQ(CountSuffix(out, " rG"), 0u) << std::hex << rop4;  // no fill of the whole rectangle
        ASSERT_EQ(images.size(), 1u);
        // The dots are where the mask bit is 0 (its bits complemented),
        // drawn black or white over a transparent background.
        EXPECT_EQ(images[0].pixels, (Bytes{0x00, 0xFF, 0xF0, 0x0F}));
        EXPECT_TRUE(Has(out, rop4 == 0x00AA ? "GS 0 owE" : "GS 1 owE")) << std::hex << rop4 << ::testing::PrintToString(out);
        EXPECT_EQ(mask.Bits(), (Bytes{0xFF, 0x00, 0, 0, 0x0F, 0xF0, 0, 0}));
    }
}

TEST(BitBlt, Level1SplitsOnlyListedMaskedOperations) {
    // Background 0xFF, foreground 0x00 is split in two passes: white where
    // the mask is 0, then black where it is 1.
    Page p(0);
    Bitmap mask(8, 1, BMF_1BPP);
    mask.Set1({0xF0});
    EXPECT_TRUE(p.Blt(nullptr, mask.so, nullptr, nullptr, {0, 0, 8, 1}, nullptr, 0xFF00));
    NVFlushChnl(&p.pdev->Chnl);
    const auto images = NVExpandImages(p.rec.Stream());
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].pixels, Bytes{0x0F});  // white where the mask is 0
    EXPECT_EQ(images[1].pixels, Bytes{0xF0});  // black where it is 1
    const Lines out = p.Take();
    const auto white = std::find(out.begin(), out.end(), "GS 1;0;0 spE");
    ASSERT_NE(white, out.end()) << ::testing::PrintToString(out);
    EXPECT_NE(std::find(white, out.end(), "GS 1;0;100 spE"), out.end());
    EXPECT_EQ(mask.Bits()[0], 0xF0);
    EXPECT_TRUE(NVLevel1SplitsMask(0xFF00));
}

TEST(BitBlt, Level2HatchOverAGreyBackgroundPaintsTheBackgroundFirst) {
    Page p(NV_FLDEV_TONE2, 300);
    EBrush hatch;
    hatch.SetHatch(HS_HORIZONTAL, 0x808080, 0x000000);
    hatch.target = &p.surf;
    ASSERT_TRUE(DrvRealizeBrush(&hatch.bo, &p.surf, nullptr, nullptr, &hatch.xlo, HS_HORIZONTAL));
    EXPECT_TRUE(p.Blt(nullptr, nullptr, nullptr, nullptr, {10, 20, 30, 40}, &hatch.bo, 0xF0F0));
    const Lines out = p.Take();
    // The background rectangle as given, then the hatch transparently.
    const auto bg = std::find(out.begin(), out.end(), "GS 10;20;30;40;0 rG");
    ASSERT_NE(bg, out.end());
    const auto hatchRop = std::find(bg, out.end(), "GS 1;160 wfE");
    EXPECT_NE(hatchRop, out.end());
    EXPECT_NE(std::find(bg, out.end(), "GS 0;1;0 spE"), out.end());
    EXPECT_EQ(out.back(), "GS 10;20;29;39;0 rG");
}

// ---- transfers the engine composes on a device surface it knows -------------

// The installed test driver's device surface, drawn by this driver's blit
// entry points for a device instance of the test's own.
class EnginePage : public engine_test::DriverTest {
protected:
    void Open(DWORD flDevice, WORD res = 600) {
        rec_.blocks.clear();
        *dev_ = DEVDATA{};
        rec_.StartJob();
        InitDevice(dev_.get(), rec_.ch, flDevice, res);
        engine_test::Driver d;
        d.size = {4800, 6600};
        d.format = BMF_1BPP;
        d.entries = {{INDEX_DrvCopyBits, engine_test::Fn(DrvCopyBits)},
                     {INDEX_DrvBitBlt, engine_test::Fn(DrvBitBlt)},
                     {INDEX_DrvStretchBlt, engine_test::Fn(DrvStretchBlt)},
                     {INDEX_DrvRealizeBrush, engine_test::Fn(DrvRealizeBrush)}};
        Install("bltgfx.dll", "Blt", d);
        if (so_) so_->dhpdev = reinterpret_cast<DHPDEV>(dev_.get());
    }
    void TearDown() override {
        engine_test::DriverTest::TearDown();
        so_ = nullptr;
        dc_ = nullptr;
        module_.clear();
    }
    BOOL Blt(SURFOBJ* src, SURFOBJ* mask, XLATEOBJ* xlo, RECTL rc, BRUSHOBJ* pbo, ULONG rop4) {
        POINTL zero{0, 0};
        return DrvBitBlt(so_, src, mask, nullptr, xlo, &rc, src ? &zero : nullptr, mask ? &zero : nullptr, pbo,
                         nullptr, rop4);
    }
    std::vector<NVDECODEDIMAGE> Images() {
        NVFlushChnl(&dev_->Chnl);
        return NVExpandImages(rec_.Stream());
    }
    Lines Take() {
        NVFlushChnl(&dev_->Chnl);
        Lines out = rec_.Decoded();
        rec_.blocks.clear();
        return out;
    }
    BlockRecorder rec_;
    std::unique_ptr<DEVDATA> dev_{new DEVDATA{}};
};

TEST_F(EnginePage, OperationsTheCommandsCannotExpressArriveAsTheComposedImage) {
    // Level 2 has no command for NOT (source XOR destination): on the page
    // read back white (1) it composes to the source. Level 1 has none for
    // 0xFBFB, which goes to the engine as pattern OR NOT source: with a black
    // pattern (0) the complement of the source. The printer's 1 bits are
    // black, the composed image's 0 bits.
    struct Case {
        DWORD level;
        ULONG rop4;
        Bytes image;
    } cases[] = {{NV_FLDEV_TONE2, 0x9999, Not(kPicture)}, {0, 0xFBFB, kPicture}};
    for (const Case& c : cases) {
        Open(c.level);
        if (HasFatalFailure()) return;
        Bitmap src(16, 4, BMF_1BPP);
        src.Set1(kPicture);
        BRUSHOBJ black{0x000000, nullptr};
        EXPECT_TRUE(Blt(src.so, nullptr, nullptr, {100, 200, 116, 204}, &black, c.rop4)) << std::hex << c.rop4;
        const auto images = Images();
        ASSERT_EQ(images.size(), 1u) << std::hex << c.rop4 << ::testing::PrintToString(Take());
        EXPECT_EQ(images[0].pixels, c.image) << std::hex << c.rop4;
        EXPECT_TRUE(Has(Take(), "GS 100 X"));
        TearDown();
        SetUp();
    }
}

TEST_F(EnginePage, MaskPassOnAZeroPageAndTheCallersMaskKept) {
    // Background 0xCC and foreground 0x00: pass 0xCCAA downloads the mask
    // and has the engine copy the source where the mask is 0 onto a page
    // read back as colour 0; then pass 0x00AA downloads the complemented
    // mask for black where the mask is 1.
    Open(NV_FLDEV_TONE2);
    Bitmap src(8, 2, BMF_1BPP);
    src.Set1({0xAA, 0x55});
    Bitmap mask(8, 2, BMF_1BPP);
    mask.Set1({0xF0, 0x0F});
    XLATEOBJ xlo{0, XO_TABLE, PAL_INDEXED, PAL_RGB, 2, kWhiteBlack};
    EXPECT_TRUE(Blt(src.so, mask.so, &xlo, {0, 0, 8, 2}, nullptr, 0xCC00));
    EXPECT_EQ(mask.Bits(), (Bytes{0xF0, 0, 0, 0, 0x0F, 0, 0, 0}));
    EXPECT_FALSE(bZeroSurf);
    NVFlushChnl(&dev_->Chnl);
    const Lines out = NVDecodeStream(rec_.Stream());
    // The engine's write-back between the downloads selects its own operation.
    EXPECT_EQ(Count(out, "GS 3;136 wfE"), 2u) << ::testing::PrintToString(out);
    const auto images = Images();
    ASSERT_GE(images.size(), 3u);
    EXPECT_EQ(images.front().pixels, (Bytes{0x0F, 0xF0}));  // complemented mask, first pass
    EXPECT_EQ(images.back().pixels, (Bytes{0xF0, 0x0F}));   // complemented complement, second pass
}

TEST_F(EnginePage, PatternsOtherThanEightByEightGoThroughTheEngine) {
    // A 16 x 16 pattern, left half black: level 1 paints the area as an
    // image (no rectangle), level 2 has the engine halftone it into the
    // 32 x 32 cell at 600 dpi, downloads it and fills the rectangle.
    struct Case {
        DWORD level;
        const char* has;
        size_t images, rects;
    } cases[] = {{0, "GS 100 X", 1, 0}, {NV_FLDEV_TONE2, "GS 128;160;32;32 sp{E", 0, 1}};
    for (const Case& c : cases) {
        Open(c.level);
        if (HasFatalFailure()) return;
        Bitmap pat(16, 16, BMF_1BPP);
        for (LONG y = 0; y < 16; y++) pat.Row(y)[1] = 0xFF;  // 0 black on the left, 1 white on the right
        EBrush b;
        ASSERT_TRUE(b.SetPattern(pat.so, 0x000000, 0xFFFFFF));
        b.target = so_;
        RECTL rc{100, 200, 116, 204};
        POINTL org{100, 200};
        EXPECT_TRUE(DrvBitBlt(so_, nullptr, nullptr, nullptr, nullptr, &rc, nullptr, nullptr, &b.bo, &org, 0xF0F0))
            << c.level;
        const auto images = Images();
        const Lines out = Take();
        EXPECT_TRUE(Has(out, c.has)) << c.level << ::testing::PrintToString(out);
        EXPECT_EQ(CountSuffix(out, " rG"), c.rects) << c.level;
        ASSERT_EQ(images.size(), c.images) << c.level;
        if (c.images) {
            EXPECT_EQ(images[0].pixels, (Bytes{0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00}));
        }
        TearDown();
        SetUp();
    }
}

TEST_F(EnginePage, ColourSourcesAreHalftonedByTheEngine) {
    // A 24-bit source, black on the left half: halftoned into a 1-bit image
    // at the target; 0x3333 on level 1 sends it complemented.
    struct Case {
        DWORD level;
        ULONG rop4;
        Bytes image;
    } cases[] = {{NV_FLDEV_TONE2, 0xCCCC, {0xFF, 0x00, 0xFF, 0x00}}, {0, 0x3333, {0x00, 0xFF, 0x00, 0xFF}}};
    for (const Case& c : cases) {
        Open(c.level);
        if (HasFatalFailure()) return;
        Bitmap src(16, 2, BMF_24BPP);
        for (LONG y = 0; y < 2; y++) std::memset(src.Row(y) + 24, 0xFF, 24);
        EXPECT_TRUE(Blt(src.so, nullptr, nullptr, {100, 200, 116, 202}, nullptr, c.rop4)) << std::hex << c.rop4;
        const auto images = Images();
        ASSERT_EQ(images.size(), 1u) << std::hex << c.rop4 << ::testing::PrintToString(Take());
        EXPECT_EQ(images[0].pixels, c.image) << std::hex << c.rop4;
        EXPECT_TRUE(Has(Take(), "GS 200 Y"));
        TearDown();
        SetUp();
    }
}

TEST_F(EnginePage, Level1EngineRowSendsTheMaskFirstAndEmptyPassesDrawNothing) {
    // Level 1 has no treatment for 0xCC66 (not split, background 0xCC
    // plain): the mask goes out first, then the engine's image.
    Open(0);
    Bitmap src(8, 1, BMF_1BPP);
    src.Set1({0x0F});
    Bitmap mask(8, 1, BMF_1BPP);
    mask.Set1({0x3C});
    EXPECT_TRUE(Blt(src.so, mask.so, nullptr, {0, 0, 8, 1}, nullptr, 0xCC66));
    EXPECT_EQ(dev_->HTBlt[0] & 0x30, 0);  // the masked blit is over
    auto images = Images();
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].pixels, Bytes{0xC3});  // the mask, complemented
    TearDown();
    SetUp();
    // On level 2 a mask pass that leaves both areas alone is skipped: only
    // the foreground pass of 0xAACC reaches the printer.
    Open(NV_FLDEV_TONE2);
    EXPECT_TRUE(Blt(src.so, mask.so, nullptr, {0, 0, 8, 1}, nullptr, 0xAACC));
    EXPECT_EQ(mask.Bits()[0], 0x3C);
    images = Images();
    const Lines out = Take();
    // The download and the engine's image of pass 0xCCAA, nothing else.
    EXPECT_EQ(Count(out, "GS 3;136 wfE"), 1u) << ::testing::PrintToString(out);
    EXPECT_EQ(images.size(), 2u) << ::testing::PrintToString(out);
}

TEST_F(EnginePage, Level2MaskPassRows) {
    // Downloads with their raster operation, and whether the engine adds its
    // image.
    struct Case {
        ULONG rop4;
        std::vector<std::string> downloads;
        size_t images;
    } cases[] = {
        {0xFFAA, {"GS 3;136 wfE", "GS 3;238 wfE"}, 2},
        {0x55AA, {"GS 3;102 wfE"}, 1},
        {0x88AA, {}, 1},
        {0xFBAA, {}, 1},
        {0xC0AA, {"GS 3;238 wfE"}, 2},
    };
    for (const Case& c : cases) {
        Open(NV_FLDEV_TONE2);
        if (HasFatalFailure()) return;
        Bitmap src(8, 1, BMF_1BPP);
        src.Set1({0x0F});
        Bitmap mask(8, 1, BMF_1BPP);
        mask.Set1({0x3C});
        BRUSHOBJ black{0x000000, nullptr};
        RECTL rc{0, 0, 8, 1};
        POINTL zero{0, 0};
        EXPECT_TRUE(_NewBitBlt(so_, src.so, mask.so, nullptr, nullptr, &rc, &zero, &zero, &black, nullptr, c.rop4));
        const auto images = Images();
        const Lines out = Take();
        std::vector<std::string> got;
        for (const std::string& l : out)
            if (l.rfind("GS 3;", 0) == 0 && l != "GS 3;204 wfE") got.push_back(l);  // not the engine's copy
        EXPECT_EQ(got, c.downloads) << std::hex << c.rop4;
        EXPECT_EQ(images.size(), c.images) << std::hex << c.rop4 << ::testing::PrintToString(out);
        EXPECT_FALSE(bZeroSurf);
        TearDown();
        SetUp();
    }
}

TEST_F(EnginePage, Level1MaskedCopyInTwoPasses) {
    // Background 0xCC, foreground 0xFF: pass 0xCCAA sends the mask first
    // (white, complemented), then the source halftoned through the mask;
    // pass 0xFFAA whitens where the (complemented) mask is 0.
    Open(0);
    Bitmap src(8, 1, BMF_24BPP);  // white on the left half
    std::memset(src.Row(0), 0xFF, 12);
    Bitmap mask(8, 1, BMF_1BPP);
    mask.Set1({0x3C});
    EXPECT_TRUE(Blt(src.so, mask.so, nullptr, {0, 0, 8, 1}, nullptr, 0xCCFF));
    EXPECT_EQ(mask.Bits()[0], 0x3C);
    const auto images = Images();
    const Lines out = Take();
    ASSERT_GE(images.size(), 3u) << ::testing::PrintToString(out);
    EXPECT_EQ(images.front().pixels, Bytes{0xC3});
    EXPECT_EQ(images.back().pixels, Bytes{0x3C});
    EXPECT_TRUE(Has(out, "GS 1;0;0 spE"));  // white
}

// ---- a printed job: an application's blits through the whole print path ----

class PrintedBlits : public OnePrinterStore {
protected:
    PrintedBlits() { doc_ = u"Blits"; }
};

TEST_F(PrintedBlits, FillAndOneBitPictureReachThePort) {
    const std::string port = PrintPage([](HDC dc) {
        EXPECT_TRUE(PatBlt(dc, 100, 200, 50, 20, BLACKNESS));
        std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 8, 0);
        auto* bh = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
        bh->biSize = sizeof(BITMAPINFOHEADER);
        bh->biWidth = 16;
        bh->biHeight = 4;  // bottom-up
        bh->biPlanes = 1;
        bh->biBitCount = 1;
        auto* q = reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER));
        q[1] = {255, 255, 255, 0};  // 0 black, 1 white
        void* bits = nullptr;
        HBITMAP hbm = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(hbm, nullptr);
        for (int y = 0; y < 4; y++) std::memcpy(static_cast<BYTE*>(bits) + (3 - y) * 4, &kPicture[y * 2], 2);
        HDC mem = CreateCompatibleDC(dc);
        SelectObject(mem, hbm);
        EXPECT_TRUE(BitBlt(dc, 300, 400, 16, 4, mem, 0, 0, SRCCOPY));
        DeleteDC(mem);
        DeleteObject(hbm);
    });
    const Lines out = NVDecodeStream(port);
    EXPECT_TRUE(Has(out, "GS 100;200;149;219;0 rG")) << ::testing::PrintToString(out);
    const auto images = NVExpandImages(port);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].pixels, Not(kPicture));  // the printer's 1 bits are black
    EXPECT_TRUE(Has(out, "GS 300 X") && Has(out, "GS 400 Y"));
}

}  // namespace
