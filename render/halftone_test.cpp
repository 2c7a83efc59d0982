/*
 * Unit tests for the halftone helpers. They cover the printed-area and inversion routines on 1-bit
 * rows, the raster-operation and mask tables, and the piece-row count. They also check grey-band
 * coding by decoding the recorded job with NVExpandImages, and the colour-to-grey translation of
 * surfaces and palettes together with its restore. Surfaces are built over test-owned byte
 * vectors, so each test can compare the caller's bytes before and after. Tests that set
 * g_NVHalftoneFailAlloc clear it right after the call under test, so the forced failure does not
 * reach later checks.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "compress.h"
#include "format.h"
#include "halftone.h"
#include "raster_decode.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<BYTE>;

TEST(RealBody, PrintedArea) {
    struct Case {
        const char* name;
        WORD width, height;
        LONG stride;
        // The pair is really (row, byte index). The loop below clears that byte's top bit, so its
        // leftmost pixel becomes ink, a 0 bit on a field of 0xFF white.
        std::vector<std::pair<int, int>> ink;  // (row, byte index, value 0x00) set to ink
        // The right and bottom edges are exclusive, and left and right are rounded to whole bytes.
        // For "ink in the partial last byte", byte 2 of row 2 gives left 16, right 24, top 2,
        // bottom 3. With no ink the rectangle is empty at the byte-rounded width and the height:
        // width 20 is 3 bytes, so {24, 5, 24, 5}.
        RECTL want;
    } cases[] = {
        {"all white", 20, 5, 3, {}, {24, 5, 24, 5}},
        {"all white wide stride", 20, 5, 4, {}, {24, 5, 24, 5}},
        {"ink in the partial last byte", 20, 4, 4, {{2, 2}}, {16, 2, 24, 3}},
        {"two rows", 64, 6, 8, {{1, 3}, {4, 5}}, {24, 1, 48, 5}},
        // Rows wide enough to be walked a word at a time.
        {"wide, ink deep inside", 1000, 3, 128, {{1, 70}}, {560, 1, 568, 2}},
        {"wide, ink in the partial last byte only", 1001, 2, 128, {{0, 125}}, {1000, 0, 1008, 1}},
        {"wide, ink at both ends", 1000, 2, 125, {{0, 0}, {1, 124}}, {0, 0, 1000, 2}},
    };
    for (const Case& c : cases) {
        // Every byte starts as white 0xFF, so stride padding such as the fourth byte of a 20-pixel
        // row with stride 4 must not widen the result.
        Bytes bits(static_cast<size_t>(c.stride) * c.height, 0xFF);
        // Bits beyond the width are not ink, whatever they hold.
        for (WORD y = 0; y < c.height; y++)
            if (c.width % 8) bits[y * c.stride + (c.width + 7) / 8 - 1] = static_cast<BYTE>(0xFF << (8 - c.width % 8));
        for (auto [row, byte] : c.ink) bits[row * c.stride + byte] &= 0x7F;
        RECTL rc{};
        NVCalcRealBodyImage(bits.data(), c.stride, c.width, c.height, &rc);
        EXPECT_EQ(rc.left, c.want.left) << c.name;
        EXPECT_EQ(rc.top, c.want.top) << c.name;
        EXPECT_EQ(rc.right, c.want.right) << c.name;
        EXPECT_EQ(rc.bottom, c.want.bottom) << c.name;
    }
}

TEST(RealBody, InvertImageKeepsPadding) {
    Bytes bits = {0x0F, 0xAA, 0x55, 0x00, 0xF0, 0x11};
    // The arguments are bit offset 8, stride 3, width 9 and 2 rows. Each row's byte before the
    // offset is kept. Both bytes covering the 9 pixels are inverted whole, including the second
    // one, which holds only one in-image pixel (0x55 becomes 0xAA, 0x11 becomes 0xEE).
    NVInvertImage(bits.data(), 8, 3, 9, 2);  // from byte 1, 2 bytes per row, 2 rows
    EXPECT_EQ(bits, (Bytes{0x0F, 0x55, 0xAA, 0x00, 0x0F, 0xEE}));
}

// For each four-byte raster operation, the cases give whether a colour is forced and which one,
// the background mode, and whether bZeroSurf is cleared; the colour is compared only when one is
// set. 0x33AA and 0x100033AA differ only above the low 16 bits yet differ in clears, so those bits
// reach the decision.
TEST(HTRop, ColourAndBackgroundTable) {
    struct Case {
        DWORD rop4;
        bool sets;
        ULONG colour;
        LONG bk;
        bool clears;
    } cases[] = {
        {0x3333, true, 0, 2, false},         {0x33AA, true, 0, 1, true},          {0x100033AA, true, 0, 1, false},
        {0x8888, true, 0, 1, false},         {0x88AA, true, 0, 1, false},         {0xBBBB, true, 0xFFFFFF, 100, false},
        {0xBBAA, true, 0xFFFFFF, 100, false}, {0xC0C0, true, 0, 2, false},        {0xC0AA, true, 0, 1, false},
        {0xCCCC, true, 0, 2, false},         {0xCCAA, true, 0, 1, false},         {0xEEEE, true, 0xFFFFFF, 100, false},
        {0xEEAA, true, 0xFFFFFF, 100, true}, {0xFBAA, true, 0, 1, false},         {0xFBFB, true, 0, 2, false},
        {0x6666, false, 0, 2, false},
    };
    for (const Case& c : cases) {
        const NVHTROP r = NVHTRopColour(c.rop4);
        EXPECT_EQ(r.setsColour, c.sets) << std::hex << c.rop4;
        if (c.sets) {
            EXPECT_EQ(r.colour, c.colour) << std::hex << c.rop4;
        }
        EXPECT_EQ(r.bkMode, c.bk) << std::hex << c.rop4;
        EXPECT_EQ(r.clearsZeroSurf, c.clears) << std::hex << c.rop4;
    }
}

// The count stays at least 1 however long the row, so a band loop always advances. Rows of 8000
// give 8, the band height the grey-band test below expects.
TEST(Pieces, RowsPerPieceMakeProgress) {
    EXPECT_EQ(NVPieceRows(8000), 8u);
    EXPECT_EQ(NVPieceRows(620), 104u);
    EXPECT_EQ(NVPieceRows(16384), 4u);
    EXPECT_EQ(NVPieceRows(16385), 1u);  // longer rows still go one at a time
    EXPECT_EQ(NVPieceRows(200000), 1u);
}

// Records a level-1 grey image the way NVOutputGrayscaleBits writes it, minus its state commands.
// It writes the coder table (two bytes for coder 10, else three, the last byte set by quality),
// the raster header with the image size, the bands, and the closing command. *ok receives
// NVSendGreyBands' result, and the recorded text is returned either way.
std::string GreyJob(const Bytes& pix, DWORD stride, WORD w, WORD h, WORD coder, WORD quality, BOOL invert,
                    BOOL* ok) {
    BlockRecorder rec;
    rec.StartJob();
    if (coder == 10) {
        NVPrintChnl(&rec.ch, GS_bctI, 2, 10);
        NVWriteBYTEChnl(&rec.ch, "\x01\x01", 2);
    } else {
        NVPrintChnl(&rec.ch, GS_bctI, 3, 11);
        NVWriteBYTEChnl(&rec.ch, quality == 1 ? "\x01\x01\x01" : "\x01\x01\x02", 3);
    }
    NVPrintChnl(&rec.ch, GS_bcrI, 1, 8, 1, static_cast<int>(coder), static_cast<LONG>(w), static_cast<LONG>(h), 0);
    *ok = NVSendGreyBands(&rec.ch, pix.data(), stride, w, h, coder, quality, invert);
    NVPrintChnl(&rec.ch, GS_ecrI);
    return rec.Text();
}

// 8000-pixel rows split as a band of 8 and a band of 2, so the 10 rows need both coded-band
// headers. Pixels repeat in runs of 40 along x, and decoding must return the exact image.
TEST(GreyBands, BandsOfEightAndTwoRowsDecodeToTheImage) {
    const WORD w = 8000, h = 10;
    Bytes pix(static_cast<size_t>(w) * h);
    for (DWORD y = 0; y < h; y++)
        for (DWORD x = 0; x < w; x++) pix[y * w + x] = static_cast<BYTE>((x / 40 + y * 7) & 0xFF);
    BOOL ok;
    const std::string s = GreyJob(pix, w, w, h, 10, 1, FALSE, &ok);
    ASSERT_TRUE(ok);
    EXPECT_NE(s.find(";8cr{I"), std::string::npos);
    EXPECT_NE(s.find(";2cr{I"), std::string::npos);
    const auto images = NVExpandImages(s);
    ASSERT_EQ(images.size(), 1u);
    ASSERT_TRUE(images[0].expanded);
    EXPECT_EQ(images[0].width, w);
    EXPECT_EQ(images[0].height, h);
    EXPECT_EQ(images[0].pixels, pix);
}

TEST(GreyBands, UncompressedBandsCarryThePixelsInverted) {
    // Noise does not code smaller: every band goes uncompressed, inverted.
    const WORD w = 30, h = 5;
    const DWORD stride = 32;
    Bytes pix(stride * h);
    unsigned v = 1;
    for (BYTE& b : pix) b = static_cast<BYTE>((v = v * 1103515245u + 12345u) >> 16);
    BOOL ok;
    const std::string s = GreyJob(pix, stride, w, h, 10, 1, TRUE, &ok);
    ASSERT_TRUE(ok);
    // 150 is 30 pixels times 5 rows: the band carries only the image width per row, not the
    // 32-byte stride. All 5 rows fit in one band.
    EXPECT_NE(s.find("150;5cu{I"), std::string::npos);
    const auto images = NVExpandImages(s);
    ASSERT_EQ(images.size(), 1u);
    ASSERT_TRUE(images[0].expanded);
    // Because invert is TRUE, each decoded pixel is the complement of the source.
    for (DWORD y = 0; y < h; y++)
        for (DWORD x = 0; x < w; x++) ASSERT_EQ(images[0].pixels[y * w + x], 255 - pix[y * stride + x]);
}

// Coder 11 must reproduce a flat tone of 90 exactly. Then, with the band buffer forced to fail,
// NVSendGreyBands returns FALSE without writing anything, so the recorded text stays empty.
TEST(GreyBands, TransformCoderAndFailedBuffer) {
    const WORD w = 64, h = 12;
    Bytes pix(static_cast<size_t>(w) * h, 90);
    BOOL ok;
    const auto images = NVExpandImages(GreyJob(pix, w, w, h, 11, 1, FALSE, &ok));
    ASSERT_TRUE(ok);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].pixels, pix);  // flat tone survives the transform exactly

    g_NVHalftoneFailAlloc = true;
    BlockRecorder rec;
    rec.StartJob();
    EXPECT_FALSE(NVSendGreyBands(&rec.ch, pix.data(), w, w, h, 11, 2, FALSE));
    g_NVHalftoneFailAlloc = false;
    EXPECT_EQ(rec.Text(), "");
}

// cjBits is |delta| × cy. For a negative delta, pvScan0 points at the last row in memory, the top
// of a bottom-up bitmap: delta -8 and cy 2 give cjBits 16 and pvScan0 = data + 8.
SURFOBJ Surface(ULONG fmt, LONG cx, LONG cy, LONG delta, Bytes* bits) {
    SURFOBJ so{};
    so.iBitmapFormat = fmt;
    so.sizlBitmap = {cx, cy};
    so.cjBits = static_cast<ULONG>(std::abs(delta) * cy);
    so.lDelta = delta;
    so.pvBits = bits->data();
    so.pvScan0 = delta < 0 ? bits->data() + so.cjBits + delta : bits->data();
    return so;
}

TEST(TransColor, GreyCopiesAndRestore) {
    // A bottom-up 24-bit surface of two pixels per row, two rows.
    Bytes bits = {10, 20, 30, 0, 0, 0, 0, 0, 200, 100, 50, 0, 0, 0, 0, 0};
    const Bytes before = bits;
    SURFOBJ so = Surface(BMF_24BPP, 2, 2, -8, &bits);
    NVTRANSSAVE save;
    ULONG* table = nullptr;
    ASSERT_TRUE(NVTransColor(&save, &so, &table, 0, 0, 0));
    EXPECT_EQ(bits, before);  // the caller's bits are not touched
    const BYTE* conv = static_cast<const BYTE*>(so.pvBits);
    // Grey weights the pixel bytes in memory order 11, 59 and 30: (110 + 1180 + 900) / 100 = 21
    // and (2200 + 5900 + 1500) / 100 = 96.
    const BYTE g1 = static_cast<BYTE>((10 * 11 + 20 * 59 + 30 * 30) / 100);
    const BYTE g2 = static_cast<BYTE>((200 * 11 + 100 * 59 + 50 * 30) / 100);
    EXPECT_EQ(conv[0], g1);
    EXPECT_EQ(conv[2], g1);
    EXPECT_EQ(conv[8], g2);
    // The converted copy keeps the bottom-up layout, with pvScan0 one 8-byte row above pvBits.
    EXPECT_EQ(static_cast<const BYTE*>(so.pvScan0), conv + 8);
    NVRestoreSrc(&save, &so, &table);
    EXPECT_EQ(so.pvBits, bits.data());
    EXPECT_EQ(so.pvScan0, bits.data() + 8);

    // A palette table: RGB entries become grey; the caller's table survives.
    ULONG pal[2] = {0x0000FF, 0xFFFFFF};
    ULONG* xl = pal;
    SURFOBJ so1 = Surface(BMF_1BPP, 8, 1, 1, &bits);
    // With PAL_RGB the low byte is red, so 0x0000FF takes the 30 weight. NVTransColor swaps in its
    // own table and leaves pal as it was.
    ASSERT_TRUE(NVTransColor(&save, &so1, &xl, 2, 0x2, PAL_RGB));
    EXPECT_NE(xl, pal);
    EXPECT_EQ(xl[0], 0x4C4C4Cu);  // 255 * 30 / 100 = 76
    EXPECT_EQ(xl[1], 0xFFFFFFu);
    NVRestoreSrc(&save, &so1, &xl);
    EXPECT_EQ(xl, pal);
    EXPECT_EQ(pal[0], 0x0000FFu);
}

TEST(TransColor, NoCopyLeavesTheSourceAlone) {
    Bytes bits = {1, 2, 3, 4, 5, 6, 7, 8};
    const Bytes before = bits;
    SURFOBJ so = Surface(BMF_32BPP, 2, 1, 8, &bits);
    ULONG pal[2] = {0x123456, 0xABCDEF};
    ULONG* xl = pal;
    SURFOBJ so8 = Surface(BMF_8BPP, 8, 1, 8, &bits);
    NVTRANSSAVE save;
    g_NVHalftoneFailAlloc = true;
    // With allocation forced to fail, both calls return FALSE. The bits, the surface pointer, the
    // table pointer and the palette all stay unchanged.
    EXPECT_FALSE(NVTransColor(&save, &so, &xl, 0, 0, 0));
    EXPECT_FALSE(NVTransColor(&save, &so8, &xl, 2, 0x2, 0));
    g_NVHalftoneFailAlloc = false;
    EXPECT_EQ(bits, before);
    EXPECT_EQ(so.pvBits, bits.data());
    EXPECT_EQ(xl, pal);
    EXPECT_EQ(pal[0], 0x123456u);
    NVRestoreSrc(&save, &so, &xl);  // nothing saved: nothing changes
    EXPECT_EQ(so.pvBits, bits.data());
}

}  // namespace

namespace {

// These cases accept only a 1-bit bitmap-type surface with flag 0x2 and a two-entry
// black-and-white table. Acceptance stores entry 0 XORed with ulXor in aulPal[0] and zeroes ulXor:
// 0xFFFFFF ^ 0xFFFFFF gives 0 for the inverted case.
TEST(HTCompatible, PaletteAndFormatDecide) {
    DEVDATA dev{};
    NVInitHTBlt(&dev);
    Bytes bits(8);
    struct Case {
        const char* name;
        ULONG fmt;
        USHORT type;
        FLONG fl;
        std::vector<ULONG> pal;
        ULONG xorValue;
        BOOL want;
        ULONG pal0;
    } cases[] = {
        {"white, black", BMF_1BPP, STYPE_BITMAP, 0x2, {0xFFFFFF, 0}, 0, TRUE, 0xFFFFFF},
        {"black, white", BMF_1BPP, STYPE_BITMAP, 0x2, {0, 0xFFFFFF}, 0, TRUE, 0},
        {"inverted by the stretch", BMF_1BPP, STYPE_BITMAP, 0x2, {0xFFFFFF, 0}, 0xFFFFFF, TRUE, 0},
        {"red", BMF_1BPP, STYPE_BITMAP, 0x2, {0x0000FF, 0}, 0, FALSE, 0xFF0000},
        {"three entries", BMF_1BPP, STYPE_BITMAP, 0x2, {0xFFFFFF, 0, 0}, 0, FALSE, 0xFF0000},
        {"no table", BMF_1BPP, STYPE_BITMAP, 0, {0xFFFFFF, 0}, 0, FALSE, 0xFF0000},
        {"8 bpp", BMF_8BPP, STYPE_BITMAP, 0x2, {0xFFFFFF, 0}, 0, FALSE, 0xFF0000},
        {"device surface", BMF_1BPP, STYPE_DEVICE, 0x2, {0xFFFFFF, 0}, 0, FALSE, 0xFF0000},
    };
    for (const Case& c : cases) {
        NVHTBlt(&dev)->aulPal[0] = 0xFF0000;  // what a refused test must leave
        NVHTBlt(&dev)->ulXor = c.xorValue;
        SURFOBJ so = Surface(c.fmt, 8, 1, 4, &bits);
        so.iType = c.type;
        std::vector<ULONG> pal = c.pal;
        XLATEOBJ xlo{0, c.fl, 0, 0, static_cast<ULONG>(pal.size()), pal.data()};
        EXPECT_EQ(NVIsHTCompatibleSurfObj(&dev, &so, &xlo), c.want) << c.name;
        EXPECT_EQ(NVHTBlt(&dev)->aulPal[0], c.pal0) << c.name;
        if (c.fl & 0x2 && pal.size() <= 2 && c.type == STYPE_BITMAP && c.fmt == BMF_1BPP) {
            EXPECT_EQ(NVHTBlt(&dev)->ulXor, 0u) << c.name;
        }
    }
    EXPECT_FALSE(NVIsHTCompatibleSurfObj(&dev, nullptr, nullptr));
}

// NVMaskPlan decides from the raster operation whether a mask is sent and which entry 0 it uses,
// with -1 meaning none. 0xCCCC needs no mask, while 0x66AA needs one.
TEST(HTMask, PlainOperationsDecideTheMask) {
    struct Case {
        DWORD rop4;
        bool send;
        LONG pal0;
    } cases[] = {
        {0xCCAA, true, 0},   // background plain: source where the mask is clear
        {0xAACC, true, 1},   // foreground plain
        {0xCCCC, false, -1}, // both plain: no mask needed
        {0xF0FF, false, -1},
        {0x66AA, true, -1},
    };
    for (const Case& c : cases) {
        const NVMASKPLAN p = NVMaskPlan(c.rop4);
        EXPECT_EQ(p.send, c.send) << std::hex << c.rop4;
        EXPECT_EQ(p.pal0, c.pal0) << std::hex << c.rop4;
    }
}

// The translation-object form replaces pulXlate with a grey table. With PAL_RGB the high byte is
// blue, so 0xFF0000 becomes 28 per channel and 0x00FF00 becomes 150. Restoring points pulXlate
// back at pal.
TEST(TransColor, ThroughTheTranslationObject) {
    Bytes bits(4);
    SURFOBJ so = Surface(BMF_4BPP, 8, 1, 4, &bits);
    ULONG pal[2] = {0xFF0000, 0x00FF00};
    XLATEOBJ xlo{0, 0x2, PAL_RGB, 0, 2, pal};
    NVTRANSSAVE save;
    ASSERT_TRUE(NVTransColor(&save, &so, &xlo));
    EXPECT_EQ(xlo.pulXlate[0], 0x1C1C1Cu);  // blue channel: 255 * 11 / 100 = 28
    EXPECT_EQ(xlo.pulXlate[1], 0x969696u);  // 255 * 59 / 100 = 150
    NVRestoreSrc(&save, &so, &xlo);
    EXPECT_EQ(xlo.pulXlate, pal);
}

}  // namespace
