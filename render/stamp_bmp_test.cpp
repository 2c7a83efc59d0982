/*
 * Tests the BMP stamp decoder on files built byte by byte in memory. Each file is decoded with
 * NVStampDecodeBmp, and GreyRows turns the result into grey rows, top row first, through
 * _TransPalette and then _GetGlayImage, which is the order the header requires. WinBmp writes the
 * 14-byte file header and the 40-byte bitmap header. LongHeaderBmp rewrites that as a 108- or
 * 124-byte header, so the same picture can be checked against its 40-byte result. Damaged files
 * are checked two ways: they must be refused with the bits left empty, and NVStampBmpProblem must
 * give the expected reason.
 */
#include "stamp_bmp.h"
#include <gtest/gtest.h>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Writes the value little-endian, low byte first; for example, 0x1234 is pushed as 34 12 00 00.
void Add32(Bytes& b, DWORD v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
}
void Add16(Bytes& b, WORD v) {
    b.push_back(static_cast<BYTE>(v));
    b.push_back(static_cast<BYTE>(v >> 8));
}

// A BMP file with a 40-byte header, table and pixel data as given.
Bytes WinBmp(LONG w, LONG h, WORD bits, DWORD compression, DWORD used, const Bytes& table,
             const Bytes& data) {
    Bytes b{'B', 'M'};
    // The file-size field counts both headers, the table and the pixel data; the malformed-file
    // cases corrupt this field at offset 2.
    DWORD size = 14 + 40 + static_cast<DWORD>(table.size() + data.size());
    Add32(b, size);
    Add32(b, 0);
    // The pixel-data offset points just past the table, so bit-field masks passed as the table
    // also sit between the header and the pixels.
    Add32(b, 14 + 40 + static_cast<DWORD>(table.size()));
    Add32(b, 40);
    Add32(b, static_cast<DWORD>(w));
    Add32(b, static_cast<DWORD>(h));
    // One plane; the decoder refuses any other count (the "planes 2" case at offset 26).
    Add16(b, 1);
    Add16(b, bits);
    Add32(b, compression);
    // The image-size field is left at 0, and the resolution fields that follow are filled in but
    // play no part in the checks.
    Add32(b, 0);
    Add32(b, 2835);
    Add32(b, 2835);
    // The used-colours field (offset 46); at 0 the table size follows from the bit count.
    Add32(b, used);
    Add32(b, 0);
    b.insert(b.end(), table.begin(), table.end());
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes Quads(std::initializer_list<std::array<BYTE, 3>> rgb) {
    Bytes t;
    // Each entry is four bytes, stored blue, green, red, then a zero byte.
    for (auto& c : rgb) t.insert(t.end(), {c[2], c[1], c[0], 0});  // blue, green, red, 0
    return t;
}

std::vector<Bytes> GreyRows(const Bytes& file) {
    NVStampDib dib;
    // A refused file fails the test here, and the decoder leaves the header empty, so the early
    // return below gives no rows.
    EXPECT_TRUE(NVStampDecodeBmp(file.data(), file.size(), &dib));
    if (dib.header.empty()) return {};
    _TransPalette(&dib);
    // A negative height only marks a top-down file, so the absolute value is the row count.
    LONG w = NVDibWidth(dib), h = std::abs(NVDibHeight(dib));
    // All rows are fetched in one call into a buffer of w*h bytes, one byte per pixel with no row
    // padding, and then sliced into rows.
    Bytes all(static_cast<size_t>(w) * h);
    EXPECT_TRUE(_GetGlayImage(dib, 0, h, all.data()));
    std::vector<Bytes> rows;
    for (LONG y = 0; y < h; ++y) rows.emplace_back(all.begin() + y * w, all.begin() + (y + 1) * w);
    return rows;
}

using Rows = std::vector<Bytes>;
const Bytes kWhiteBlack = Quads({{255, 255, 255}, {0, 0, 0}});

TEST(StampBmp, OneBitBottomUpRowsTopFirst) {
    // 3 x 2, bottom row first in the file: bottom 101, top 010.
    auto f = WinBmp(3, 2, 1, 0, 0, kWhiteBlack, {0xA0, 0, 0, 0, 0x40, 0, 0, 0});
    // Entry 0 is white and entry 1 is black, so the top bits 010 give 255, 0, 255. Each 1-bit row
    // of 3 pixels takes one byte plus three padding bytes.
    EXPECT_EQ(GreyRows(f), (Rows{{255, 0, 255}, {0, 255, 0}}));
    // The same picture top-down.
    auto td = WinBmp(3, -2, 1, 0, 0, kWhiteBlack, {0x40, 0, 0, 0, 0xA0, 0, 0, 0});
    EXPECT_EQ(GreyRows(td), (Rows{{255, 0, 255}, {0, 255, 0}}));
}

TEST(StampBmp, FourEightAndTwentyFourBits) {
    Bytes table16 = Quads({{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}});
    // The table is padded to 16 entries of 4 bytes, because with used colours at 0 a 4-bit file
    // carries a full table.
    table16.resize(64, 0);
    // grey: red 76, green 150, blue 28
    EXPECT_EQ(GreyRows(WinBmp(3, 1, 4, 0, 0, table16, {0x12, 0x30, 0, 0})), (Rows{{76, 150, 28}}));
    // 8 bits with a 4-colour table (used-colours field).
    EXPECT_EQ(GreyRows(WinBmp(2, 1, 8, 0, 4, Quads({{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {200, 200, 200}}),
                              {3, 1, 0, 0})),
              (Rows{{200, 76}}));
    // 24 bits: blue, green, red per pixel.
    EXPECT_EQ(GreyRows(WinBmp(2, 1, 24, 0, 0, {}, {0, 0, 255, 255, 255, 255, 0, 0})), (Rows{{76, 255}}));
}

// Grey is (blue*11 + green*59 + red*30)/100. For example, pure red gives 255*30/100 = 76, green
// gives 150 and blue gives 28.
TEST(StampBmp, RunLengthEightAndFour) {
    Bytes table = Quads({{0, 0, 0}, {255, 255, 255}, {255, 0, 0}});
    // Row 0 (bottom): 2 x white, absolute 3 pixels 2 0 1 (+pad); end of row;
    // delta (1,0) then 1 x red; end of bitmap.
    Bytes rle8{2, 1, 0, 3, 2, 0, 1, 0, 0, 0, 0, 2, 1, 0, 1, 2, 0, 1};
    // Pixels that a delta skips or that no run reaches keep index 0, which is black. So row 1
    // becomes 0, 76, 0, 0, 0: the delta moves to x=1, one red pixel is written, and the end mark
    // stops the rest.
    EXPECT_EQ(GreyRows(WinBmp(5, 2, 8, 1, 3, table, rle8)), (Rows{{0, 76, 0, 0, 0}, {255, 255, 76, 0, 255}}));
    // 4 bits: run of 5 alternating nibbles 1,2 cut at width 4; absolute 3.
    Bytes rle4{5, 0x12, 0, 0, 0, 3, 0x21, 0x00, 0, 1};
    // Runs alternate the two nibbles of their byte. The absolute nibbles 2, 1, 0 fill only 3 of
    // the 4 pixels, so the last pixel keeps index 0.
    EXPECT_EQ(GreyRows(WinBmp(4, 2, 4, 2, 3, table, rle4)), (Rows{{76, 255, 0, 0}, {255, 76, 255, 76}}));
}

TEST(StampBmp, SixteenAndThirtyTwoBitsWithMasks) {
    // 16 bits, 5-5-5 default: pure red 0x7C00, pure blue 0x001F.
    EXPECT_EQ(GreyRows(WinBmp(2, 1, 16, 0, 0, {}, {0x00, 0x7C, 0x1F, 0x00})), (Rows{{76, 28}}));
    // 16 bits with 5-6-5 bit fields: green 0x07E0.
    Bytes masks;
    // Compression 3 with masks red 0xF800, green 0x07E0, blue 0x001F. A full green field scales to
    // 255, giving grey 150.
    Add32(masks, 0xF800);
    Add32(masks, 0x07E0);
    Add32(masks, 0x001F);
    EXPECT_EQ(GreyRows(WinBmp(1, 1, 16, 3, 0, masks, {0xE0, 0x07, 0, 0})), (Rows{{150}}));
    // 32 bits default 8-8-8 and bit fields.
    EXPECT_EQ(GreyRows(WinBmp(1, 1, 32, 0, 0, {}, {10, 20, 30, 0})), (Rows{{(10 * 11 + 20 * 59 + 30 * 30) / 100}}));
    Bytes m32;
    Add32(m32, 0xFF000000);
    Add32(m32, 0x00FF0000);
    Add32(m32, 0x0000FF00);
    // The bytes 0, 255, 0, 0 read as 0x0000FF00, which lies under the blue mask, so grey is 28.
    EXPECT_EQ(GreyRows(WinBmp(1, 1, 32, 3, 0, m32, {0, 255, 0, 0})), (Rows{{28}}));
}

TEST(StampBmp, Os2HeaderLoadsLikeTheWindowsOne) {
    Bytes b{'B', 'M'};
    // The core-header file has 14 + 12 header bytes, two 3-byte RGB table entries and 8 bytes of
    // pixels.
    Add32(b, 14 + 12 + 6 + 8);
    Add32(b, 0);
    Add32(b, 14 + 12 + 6);
    // A 12-byte header holds 16-bit width and height, then planes and bit count.
    Add32(b, 12);
    Add16(b, 3);
    Add16(b, 2);
    Add16(b, 1);
    Add16(b, 1);
    b.insert(b.end(), {255, 255, 255, 0, 0, 0});
    b.insert(b.end(), {0xA0, 0, 0, 0, 0x40, 0, 0, 0});
    EXPECT_EQ(GreyRows(b), GreyRows(WinBmp(3, 2, 1, 0, 0, kWhiteBlack, {0xA0, 0, 0, 0, 0x40, 0, 0, 0})));
    NVStampDib dib;
    ASSERT_TRUE(NVStampDecodeBmp(b.data(), b.size(), &dib));
    // The decoded header is always the 40-byte form, and the triples are widened into 4-byte
    // quads: 40 + 2*4 = 48.
    EXPECT_EQ(dib.header.size(), 48u);
    EXPECT_EQ(NVDibColors(dib), 2u);
}

TEST(StampBmp, DensityLightensTheTable) {
    auto f = WinBmp(2, 1, 1, 0, 0, kWhiteBlack, {0x40, 0, 0, 0});
    NVStampDib dib;
    ASSERT_TRUE(NVStampDecodeBmp(f.data(), f.size(), &dib));
    // At density 40 the black entry becomes 255 - 255*40/100 = 153 while white stays at 255. The
    // second pixel, black, shows this.
    _AdjustDensity(&dib, 40);
    _TransPalette(&dib);
    Bytes row(2);
    ASSERT_TRUE(_GetGlayImage(dib, 0, 1, row.data()));
    EXPECT_EQ(row, (Bytes{255, 255 - 255 * 40 / 100}));
}

TEST(StampBmp, MalformedFilesAreRefused) {
    const Bytes good = WinBmp(3, 2, 1, 0, 0, kWhiteBlack, {0xA0, 0, 0, 0, 0x40, 0, 0, 0});
    // Copies the good file and overwrites bytes at a header offset: 2 file size, 14 header size,
    // 18 width, 22 height, 26 planes, 28 bit count, 30 compression, 46 used colours.
    auto with = [&](size_t at, std::initializer_list<BYTE> v) {
        Bytes b = good;
        std::copy(v.begin(), v.end(), b.begin() + at);
        return b;
    };
    // A 5-?-5 mask set whose green mask is 0, for the "zero mask" case.
    Bytes masks0;
    Add32(masks0, 0xF800);
    Add32(masks0, 0);
    Add32(masks0, 0x1F);
    Bytes table = Quads({{0, 0, 0}, {255, 255, 255}});
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"not BM", with(0, {'M', 'B'})},
        {"file size 0", with(2, {0, 0, 0, 0})},
        {"file size beyond the data", with(2, {0xFF, 0, 0, 0})},
        {"cut pixel data", Bytes(good.begin(), good.end() - 1)},
        {"header size 64", with(14, {64})},
        {"planes 2", with(26, {2})},
        {"bit count 2", with(28, {2})},
        {"width 0", with(18, {0, 0, 0, 0})},
        {"negative width", with(18, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"height 0", with(22, {0, 0, 0, 0})},
        {"huge width", with(18, {0, 0, 1, 0})},
        {"3 colours for 1 bit", with(46, {3})},
        {"compression 1 at 1 bit", with(30, {1})},
        {"zero mask", WinBmp(1, 1, 16, 3, 0, masks0, {0, 0, 0, 0})},
        {"bit fields with colours", WinBmp(1, 1, 16, 3, 2, masks0, {0, 0, 0, 0})},
        {"delta out of the bitmap", WinBmp(4, 2, 8, 1, 2, table, {0, 2, 5, 0, 0, 1})},
        {"delta below the bitmap", WinBmp(4, 2, 8, 1, 2, table, {0, 2, 0, 2, 0, 1})},
        {"absolute run past the data", WinBmp(4, 2, 8, 1, 2, table, {0, 4, 1, 1})},
        {"no end mark", WinBmp(4, 2, 8, 1, 2, table, {4, 1})},
        {"top-down RLE", WinBmp(4, -2, 8, 1, 2, table, {0, 1})},
        {"short header", Bytes{'B', 'M', 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0}},
    };
    // Each case must be refused, and the refusal must also leave no pixel data behind.
    for (auto& c : cases) {
        NVStampDib dib;
        EXPECT_FALSE(NVStampDecodeBmp(c.file.data(), c.file.size(), &dib)) << c.what;
        EXPECT_TRUE(dib.bits.empty()) << c.what;
    }
}

// A BMP file with the 108- or 124-byte header that current image tools
// write: the 40-byte fields, then bit-field masks (red, green, blue, alpha),
// colour-space fields (here a calibrated space with made-up endpoints, which
// must not matter) and, for 124, intent and profile fields.
Bytes LongHeaderBmp(DWORD hdr, LONG w, LONG h, WORD bits, DWORD compression, DWORD used,
                    std::array<DWORD, 4> masks, const Bytes& table, const Bytes& data) {
    // The 40-byte file gives the first 40 header fields; everything after them is appended and
    // then patched.
    Bytes b = WinBmp(w, h, bits, compression, used, {}, {});
    b.resize(14 + 40);
    // In a long header the four masks live inside the header, so the long-header file passes an
    // empty table where a 40-byte file would carry masks.
    for (DWORD m : masks) Add32(b, m);
    Add32(b, 0);  // calibrated RGB
    // Nine endpoint values and three gamma values follow; the decoded grey must not depend on
    // them.
    for (int i = 0; i < 9; ++i) Add32(b, 0x1234 * (i + 1));
    for (int i = 0; i < 3; ++i) Add32(b, 0x10000);
    if (hdr == 124) {
        Add32(b, 4);  // intent
        Add32(b, 0);  // profile offset and size
        Add32(b, 0);
        Add32(b, 0);
    }
    // The pixel offset, file size and header size are known only now, so they are written over the
    // values WinBmp placed at offsets 10, 2 and 14.
    const DWORD offBits = 14 + hdr + static_cast<DWORD>(table.size());
    b.insert(b.end(), table.begin(), table.end());
    b.insert(b.end(), data.begin(), data.end());
    const DWORD size = static_cast<DWORD>(b.size());
    std::memcpy(&b[2], &size, 4);
    std::memcpy(&b[10], &offBits, 4);
    std::memcpy(&b[14], &hdr, 4);
    return b;
}

TEST(StampBmp, LongHeadersReadAsTheFortyByteOne) {
    Bytes m565, m888;
    for (DWORD m : {0xF800u, 0x07E0u, 0x001Fu}) Add32(m565, m);
    for (DWORD m : {0x00FF0000u, 0x0000FF00u, 0x000000FFu}) Add32(m888, m);
    const Bytes grey4 = Quads({{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {200, 200, 200}});
    struct Case {
        const char* what;
        WORD bits;
        DWORD compression, used;
        std::array<DWORD, 4> masks;
        LONG w, h;
        Bytes table, data;
        // For bit-field cases the 40-byte file carries the three masks as its "table", while the
        // long header holds them in its own fields.
        Bytes fortyTable;  // what a 40-byte file holds between header and pixels
    } cases[] = {
        {"1 bit bottom-up", 1, 0, 0, {}, 3, 2, kWhiteBlack, {0xA0, 0, 0, 0, 0x40, 0, 0, 0}, kWhiteBlack},
        {"1 bit top-down", 1, 0, 0, {}, 3, -2, kWhiteBlack, {0x40, 0, 0, 0, 0xA0, 0, 0, 0}, kWhiteBlack},
        {"8 bits, 4 colours", 8, 0, 4, {}, 2, 1, grey4, {3, 1, 0, 0}, grey4},
        {"24 bits top-down", 24, 0, 0, {}, 1, -2, {}, {10, 20, 30, 0, 200, 100, 50, 0}, {}},
        {"16 bits 5-6-5 fields", 16, 3, 0, {0xF800, 0x07E0, 0x001F, 0}, 2, -1, {}, {0xE0, 0x07, 0x1F, 0}, m565},
        {"32 bits fields with alpha", 32, 3, 0, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, 1, -2, {},
         {30, 20, 10, 0xFF, 0, 0, 255, 0x80}, m888},
        {"32 bits no fields", 32, 0, 0, {}, 1, 1, {}, {10, 20, 30, 0}, {}},
        {"run-length 8", 8, 1, 2, {}, 4, 2, Quads({{0, 0, 0}, {255, 255, 255}}), {4, 1, 0, 0, 2, 0, 2, 1, 0, 1},
         Quads({{0, 0, 0}, {255, 255, 255}})},
    };
    for (const Case& c : cases) {
        const Rows want = GreyRows(WinBmp(c.w, c.h, c.bits, c.compression, c.used, c.fortyTable, c.data));
        // Without this check, a reference that failed to decode would compare as equal to a
        // long-header file that also failed.
        ASSERT_FALSE(want.empty()) << c.what;
        for (DWORD hdr : {108u, 124u}) {
            const Bytes f = LongHeaderBmp(hdr, c.w, c.h, c.bits, c.compression, c.used, c.masks, c.table, c.data);
            EXPECT_EQ(GreyRows(f), want) << c.what << ", header " << hdr;
            EXPECT_EQ(NVStampBmpProblem(f.data(), f.size()), "") << c.what;
            // Cut anywhere inside the header or the pixels: refused.
            for (size_t cut : {size_t(14 + 60), size_t(14 + hdr - 1), f.size() - 1}) {
                Bytes shortFile(f.begin(), f.begin() + cut);
                const DWORD n = static_cast<DWORD>(cut);
                // The file-size field is rewritten to the cut length, so the refusal must come
                // from the header or pixel checks rather than the size mismatch.
                std::memcpy(&shortFile[2], &n, 4);
                NVStampDib dib;
                EXPECT_FALSE(NVStampDecodeBmp(shortFile.data(), shortFile.size(), &dib)) << c.what << " cut at " << cut;
            }
        }
    }
}

// The good file is 14 + 40 + 8 + 8 = 70 bytes, which is where the numbers in the "cut short"
// reasons come from.
TEST(StampBmp, RefusedFilesSayWhy) {
    const Bytes good = WinBmp(3, 2, 1, 0, 0, kWhiteBlack, {0xA0, 0, 0, 0, 0x40, 0, 0, 0});
    auto with = [&](size_t at, std::initializer_list<BYTE> v) {
        Bytes b = good;
        std::copy(v.begin(), v.end(), b.begin() + at);
        return b;
    };
    struct Case {
        Bytes file;
        const char* reason;
    } cases[] = {
        {good, ""},
        {Bytes{'B', 'M'}, "too short to be a BMP file"},
        {with(0, {'G', 'I'}), "not a BMP file"},
        {with(2, {0xFF, 0, 0, 0}), "cut short: it says it is 255 bytes but holds 70"},
        {with(14, {64}), "a bitmap header of 64 bytes is none of 12, 40, 108 or 124"},
        {with(18, {0, 0, 1, 0}), "65536 x 2 pixels is outside 1 to 16384 a side and 16777216 pixels in all"},
        {with(28, {3}), "3 bits a pixel with compression 0 is not a kind of bitmap it takes"},
        {with(30, {3}), "1 bits a pixel with compression 3 is not a kind of bitmap it takes"},
        {Bytes(good.begin(), good.end() - 1), "cut short: it says it is 70 bytes but holds 69"},
        {with(46, {3}), "its colour table, masks or pixel data are damaged or cut short"},
    };
    for (const Case& c : cases) EXPECT_EQ(NVStampBmpProblem(c.file.data(), c.file.size()), c.reason);
    // A path that cannot be opened gives "cannot be read" rather than a BMP reason.
    EXPECT_EQ(NVStampCheckBmpFile("/nonexistent/stamp.bmp"), "cannot be read");
}

// Rows stop at the height, so the data needs no end-of-bitmap mark. The run of 255 fills the
// 3-pixel row, the run of 4 is cut, and the second end-of-row reaches the height, so everything
// after it is ignored. Row 1 gets no pixels and stays black.
TEST(StampBmp, RunsPastTheRowAreCutAndRowsEndAtTheHeight) {
    Bytes table = Quads({{0, 0, 0}, {255, 255, 255}});
    // A run of 255 on a 3-pixel row, then runs beyond the width, then rows
    // ending at the height with more data after them.
    Bytes rle{255, 1, 4, 1, 0, 0, 0, 0, 9, 1, 0, 0, 0, 0};
    auto rows = GreyRows(WinBmp(3, 2, 8, 1, 2, table, rle));
    EXPECT_EQ(rows, (Rows{{0, 0, 0}, {255, 255, 255}}));
}

}  // namespace
