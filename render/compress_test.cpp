#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include "compress.h"
#include "image_out.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes Encode(DWORD (*enc)(const NVBITIMAGE&, NVBYTESINK*), const Bytes& bits, DWORD width, DWORD height,
             DWORD stride = 0) {
    NVBITIMAGE img{bits.data(), static_cast<LONG>(stride ? stride : (width + 7) / 8), width, height};
    const DWORD n = enc(img, nullptr);
    Bytes out(n + 16, 0xEE);
    NVBYTESINK sink;
    sink.buf = out.data();
    sink.cbBuf = static_cast<DWORD>(out.size());
    EXPECT_EQ(enc(img, &sink), n);  // the counting pass counts what is written
    out.resize(n);
    return out;
}

TEST(Mode3, WorkedRuns) {
    struct Case {
        size_t n;
        Bytes want;
    } cases[] = {
        {2, {0x5A, 0x5A, 0}},
        {257, {0x5A, 0x5A, 255}},
        {258, {0x5A, 0x5A, 255, 0x5A}},
        {1, {0x5A}},
    };
    for (const Case& c : cases) {
        Bytes bits(c.n, 0x5A);
        EXPECT_EQ(Encode(NVEncodeMode3, bits, static_cast<DWORD>(8 * c.n), 1), c.want) << c.n;
    }
}

TEST(Mode3, RunSpansRowEnd) {
    // Rows 01 07 07 | 07 09 09: the run of three 07 crosses the row end.
    const Bytes bits = {1, 7, 7, 7, 9, 9};
    EXPECT_EQ(Encode(NVEncodeMode3, bits, 24, 2), (Bytes{1, 7, 7, 1, 9, 9, 0}));
}

TEST(Mode4, WorkedRows) {
    Bytes bits(126, 0xAA);  // two equal rows of 63 bytes
    // First row: one repeat run of 63 (length 63 = 63 + extension 0), row end;
    // second row: equal to the first, just the row end.
    EXPECT_EQ(Encode(NVEncodeMode4, bits, 63 * 8, 2), (Bytes{0xFF, 0x00, 0xAA, 0x80, 0x80}));
}

TEST(Mode4, RunLengthExtension) {
    Bytes bits(318, 0);
    EXPECT_EQ(Encode(NVEncodeMode4, bits, 318 * 8, 1), (Bytes{0xFF, 0xFF, 0x00, 0x00, 0x80}));
    NVBYTESINK count;
    _OutRasterData(&count, 0x80, 62, -1);
    EXPECT_EQ(count.cb, 1u);
}

TEST(Mode4, LiteralGroupAgainstRowAbove) {
    // Row 2 differs from row 1 in bytes 0 and 2 only, then equals it.
    const Bytes bits = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10,  //
                        9, 2, 8, 4, 5, 6, 7, 8, 9, 10};
    const Bytes out = Encode(NVEncodeMode4, bits, 80, 2);
    // Row 1: group of 8 literals (control 0x7F), group of 2 (control 0x01), end.
    const Bytes row1 = {0x7F, 1, 2, 3, 4, 5, 6, 7, 8, 0x01, 9, 10, 0x80};
    // Row 2: literal 9, byte 1 same, byte 2 literal 8, bytes 3-7 same: control
    // 0x02; the group ends after 8 bytes; the trailing same bytes are not sent.
    const Bytes row2 = {0x02, 9, 8, 0x80};
    Bytes want = row1;
    want.insert(want.end(), row2.begin(), row2.end());
    EXPECT_EQ(out, want);
}

TEST(Mode5, WorkedCodes) {
    struct Case {
        const char* name;
        Bytes bits;
        DWORD width, height;
        Bytes want;
    } cases[] = {
        // (1,2) class 0, length 4 (11,4): bits 1 0 1 1 0 1.
        {"first-row zeros", Bytes(4, 0), 32, 1, {0x2D}},
        // (1,2), then (7,4) (0,7): to the end of the row.
        {"long run at row end", Bytes(200, 0), 1600, 1, {0x1D, 0x00}},
        // Single byte 0: class 0 because the row above counts as zeros; (0,1).
        {"single zero byte", Bytes(1, 0), 8, 1, {0x01}},
        // Literal 0xAB: (2,2) then (0xAB,8): bits 0 1 then AB low first.
        {"literal", Bytes{0xAB}, 8, 1, {0xAE, 0x02}},
        // Cache hit of 5 (index 5): (0,2) (5,4).
        {"cached", Bytes{5}, 8, 1, {0x14}},
    };
    for (const Case& c : cases) EXPECT_EQ(Encode(NVEncodeMode5, c.bits, c.width, c.height), c.want) << c.name;
}

TEST(GreyCode, CanonicalWords) {
    struct Case {
        int v;
        const char* bits;
    } cases[] = {{0, "00"},      {1, "01"},      {-1, "100"},   {2, "1010"},
                 {-2, "10110"},  {3, "10111"},   {-3, "11000"}, {-128, "111111111111"}};
    for (const Case& c : cases) {
        DWORD code;
        int len;
        NVGreyCode(c.v, &code, &len);
        std::string s;
        for (int i = len - 1; i >= 0; i--) s += ((code >> i) & 1) ? '1' : '0';
        EXPECT_EQ(s, c.bits) << c.v;
    }
}

// Packs grey codes as the coder does: most significant bit of each code
// first, into bytes filled from their low bit.
Bytes PackCodes(const std::vector<int>& values) {
    Bytes out;
    DWORD acc = 0;
    int n = 0;
    for (int v : values) {
        DWORD code;
        int len;
        NVGreyCode(v, &code, &len);
        for (int i = len - 1; i >= 0; i--) {
            acc |= ((code >> i) & 1) << n;
            if (++n == 8) {
                out.push_back(static_cast<BYTE>(acc));
                acc = 0;
                n = 0;
            }
        }
    }
    if (n) out.push_back(static_cast<BYTE>(acc));
    return out;
}

TEST(GreyBand, FlatBlocksAreCountAndDcOnly) {
    // Two flat 4x4 blocks: count difference +1 and the first DC, then count
    // difference 0 and the DC difference, both as signed bytes (modulo 256).
    const struct {
        BYTE left, right;
        std::vector<int> codes;
    } cases[] = {{100, 90, {1, 100, 0, -10}}, {200, 10, {1, -56, 0, 66}}, {10, 250, {1, 10, 0, -16}}};
    for (const auto& c : cases) {
        Bytes band(4 * 8);
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 8; x++) band[y * 8 + x] = x < 4 ? c.left : c.right;
        Bytes out(band.size() + 24);
        const DWORD n = DSTBand(band.data(), out.data(), static_cast<DWORD>(out.size()), 8, 4, 8, NV_DST_TRANSFORM, 0);
        out.resize(n);
        EXPECT_EQ(out, PackCodes(c.codes)) << int(c.left) << " " << int(c.right);
        Bytes dec;
        ASSERT_TRUE(NVDecodeGreyBand(out.data(), n, 8, 4, NV_DST_TRANSFORM, 0, &dec));
        EXPECT_EQ(dec, band);
    }
}

TEST(GreyBand, DifferenceModeCodes) {
    const Bytes row = {10, 12, 11, 11};
    Bytes out(row.size() + 16);
    // 10, 12, 11, 11 in one row would not be smaller than 4 bytes: use 16 rows.
    Bytes band;
    for (int i = 0; i < 16; i++) band.insert(band.end(), row.begin(), row.end());
    out.resize(band.size() + 16);
    const DWORD n = DSTBand(band.data(), out.data(), static_cast<DWORD>(out.size()), 4, 16, 4, NV_DST_DIFFERENCE, 0);
    std::vector<int> codes;
    for (int i = 0; i < 16; i++) codes.insert(codes.end(), {10, 2, -1, 0});
    out.resize(n);
    EXPECT_EQ(out, PackCodes(codes));
}

// ---- the bitmap set of the round trips ----

struct Bitmap {
    std::string name;
    DWORD width, height, stride;
    Bytes bits;
};

std::vector<Bitmap> BitmapSet() {
    std::vector<Bitmap> set;
    std::mt19937 rng(11);
    const DWORD widths[] = {1, 7, 8, 13, 100, 803};
    for (DWORD w : widths) {
        for (DWORD h : {1u, 37u}) {
            const DWORD rw = (w + 7) / 8, stride = rw + 3;  // padding bytes that must not be read as pixels
            auto make = [&](const char* kind, auto pixel) {
                Bitmap b{std::string(kind) + " " + std::to_string(w) + "x" + std::to_string(h), w, h, stride,
                         Bytes(static_cast<size_t>(stride) * h)};
                for (DWORD y = 0; y < h; y++) {
                    for (DWORD x = 0; x < rw; x++) b.bits[y * stride + x] = pixel(x, y);
                    for (DWORD x = rw; x < stride; x++) b.bits[y * stride + x] = static_cast<BYTE>(rng());
                }
                set.push_back(b);
            };
            make("blank", [](DWORD, DWORD) { return BYTE{0}; });
            make("black", [](DWORD, DWORD) { return BYTE{0xFF}; });
            make("text", [](DWORD x, DWORD y) {
                // Glyph-like strokes on lines of text with white between.
                if ((y % 12) > 8) return BYTE{0};
                return static_cast<BYTE>(((x * 37 + y * 11) % 7 < 2) ? 0x3C : ((x % 5 == 0) ? 0x81 : 0));
            });
            make("halftone", [w](DWORD x, DWORD y) {
                static const BYTE bayer[4] = {0x88, 0x22, 0x44, 0x11};
                const DWORD level = (x * 8 * 4) / (w + 1);
                return static_cast<BYTE>(level > 2 ? bayer[y % 4] | bayer[(y + 2) % 4] : bayer[y % 4]);
            });
            make("random", [&](DWORD, DWORD) { return static_cast<BYTE>(rng()); });
            make("sparse", [&](DWORD, DWORD) { return static_cast<BYTE>(rng() % 16 == 0 ? rng() : rng() % 3); });
        }
    }
    return set;
}

Bytes Packed(const Bitmap& b) {
    const DWORD rw = (b.width + 7) / 8;
    Bytes out;
    for (DWORD y = 0; y < b.height; y++) out.insert(out.end(), &b.bits[y * b.stride], &b.bits[y * b.stride] + rw);
    return out;
}

TEST(RasterModes, RoundTripThroughReferenceDecoders) {
    struct Mode {
        int n;
        DWORD (*enc)(const NVBITIMAGE&, NVBYTESINK*);
        bool (*dec)(const BYTE*, size_t, DWORD, DWORD, std::vector<BYTE>*);
    } modes[] = {{3, NVEncodeMode3, NVDecodeMode3}, {4, NVEncodeMode4, NVDecodeMode4}, {5, NVEncodeMode5, NVDecodeMode5}};
    for (const Bitmap& b : BitmapSet()) {
        for (const Mode& m : modes) {
            const Bytes enc = Encode(m.enc, b.bits, b.width, b.height, b.stride);
            Bytes dec;
            ASSERT_TRUE(m.dec(enc.data(), enc.size(), b.width, b.height, &dec)) << "mode " << m.n << " " << b.name;
            EXPECT_EQ(dec, Packed(b)) << "mode " << m.n << " " << b.name;
            // A cut stream is refused, not read past its end.
            if (enc.size() > 1) {
                Bytes d2;
                EXPECT_FALSE(m.dec(enc.data(), enc.size() - 1, b.width, b.height, &d2)) << m.n << " " << b.name;
            }
        }
    }
}

TEST(RasterModes, BlankAndTextCompressWell) {
    for (const Bitmap& b : BitmapSet()) {
        if (b.height == 1 || b.width < 100 || (b.name.rfind("blank", 0) != 0)) continue;
        const DWORD raw = (b.width + 7) / 8 * b.height;
        EXPECT_LT(Encode(NVEncodeMode3, b.bits, b.width, b.height, b.stride).size(), raw / 4) << b.name;
        EXPECT_LT(Encode(NVEncodeMode4, b.bits, b.width, b.height, b.stride).size(), raw / 4) << b.name;
        EXPECT_LT(Encode(NVEncodeMode5, b.bits, b.width, b.height, b.stride).size(), raw / 4) << b.name;
    }
}

// Word-at-a-time stretches must not change a byte: pages of odd widths and
// unaligned rows, random and mostly white, with runs around the count limits
// and rows partly repeated from above, coded both ways.
TEST(RasterModes, WordSpansSendTheBytesOfTheByteStep) {
    std::mt19937 rng(23);
    auto pick = [&](DWORD n) { return static_cast<DWORD>(rng() % n); };
    for (DWORD w : {1u, 9u, 23u, 57u, 63u * 8 + 1, 64u * 8 - 3, 257u * 8 + 5, 803u, 2111u}) {
        const DWORD rw = (w + 7) / 8, stride = rw + 5;
        for (const char* kind : {"random", "white", "dots", "runs", "repeats"}) {
            const DWORD h = 24;
            Bytes bits(1 + static_cast<size_t>(stride) * h);  // rows start one byte in: unaligned
            BYTE* rows = bits.data() + 1;
            for (DWORD y = 0; y < h; y++) {
                BYTE* row = rows + y * stride;
                const std::string k = kind;
                for (DWORD x = 0; x < stride; x++) row[x] = k == "random" ? static_cast<BYTE>(rng()) : 0;
                if (k == "dots") {
                    for (DWORD n = pick(4); n > 0; n--) row[pick(rw)] = static_cast<BYTE>(1u << pick(8));
                } else if (k == "runs") {
                    for (DWORD x = 0; x < rw;) {
                        const DWORD len = std::min(rw - x, pick(4) == 0 ? 255 + pick(6) : 1 + pick(70));
                        std::memset(row + x, pick(3) == 0 ? 0xFF : pick(2) ? 0 : static_cast<BYTE>(rng()), len);
                        x += len;
                    }
                } else if (k == "repeats" && y > 0) {
                    std::memcpy(row, row - stride, rw);
                    for (DWORD n = pick(3); n > 0; n--) {
                        const DWORD x = pick(rw), len = std::min(rw - x, 1 + pick(20));
                        std::memset(row + x, pick(2) ? 0xFF : static_cast<BYTE>(rng()), len);
                    }
                }
                for (DWORD x = rw; x < stride; x++) row[x] = static_cast<BYTE>(rng());  // padding, never read
            }
            const NVBITIMAGE img{rows, static_cast<LONG>(stride), w, h};
            for (auto enc : {NVEncodeMode3, NVEncodeMode4, NVEncodeMode5}) {
                auto code = [&] {
                    Bytes out(enc(img, nullptr));
                    NVBYTESINK sink;
                    sink.buf = out.data();
                    sink.cbBuf = static_cast<DWORD>(out.size());
                    EXPECT_EQ(enc(img, &sink), out.size());
                    return out;
                };
                const Bytes fast = code();
                g_NVRasterBytewise = true;
                const Bytes slow = code();
                g_NVRasterBytewise = false;
                EXPECT_EQ(fast, slow) << kind << " " << w;
            }
        }
    }
}

// ---- grey bands ----

Bytes GreyImage(const char* kind, DWORD w, DWORD h, DWORD stride, std::mt19937* rng) {
    Bytes b(static_cast<size_t>(stride) * h);
    for (DWORD y = 0; y < h; y++)
        for (DWORD x = 0; x < stride; x++) {
            BYTE v;
            if (x >= w) v = static_cast<BYTE>((*rng)());
            else if (!std::strcmp(kind, "gradient")) v = static_cast<BYTE>((x * 255) / (w ? w : 1) / 2 + y * 3);
            else if (!std::strcmp(kind, "flat")) v = 200;
            else if (!std::strcmp(kind, "speckle")) v = ((*rng)() & 1) ? 255 : 0;
            else v = static_cast<BYTE>((*rng)());
            b[y * stride + x] = v;
        }
    return b;
}

TEST(GreyBand, DifferenceModeRoundTrip) {
    std::mt19937 rng(3);
    for (DWORD w : {1u, 5u, 64u, 301u})
        for (WORD rows : {WORD{1}, WORD{7}})
            for (int invert : {0, 1}) {
                const DWORD stride = w + 2;
                const Bytes src = GreyImage("gradient", w, rows, stride, &rng);
                Bytes out(stride * rows + 3 * stride);
                const DWORD n = DSTBand(src.data(), out.data(), static_cast<DWORD>(out.size()), static_cast<WORD>(w),
                                        rows, stride, NV_DST_DIFFERENCE, invert);
                Bytes want;
                for (DWORD y = 0; y < rows; y++) want.insert(want.end(), &src[y * stride], &src[y * stride] + w);
                if (n == 0) {
                    // Not smaller: the band comes back uncompressed.
                    for (DWORD y = 0; y < rows; y++)
                        for (DWORD x = 0; x < w; x++)
                            EXPECT_EQ(out[y * stride + x], invert ? 255 - want[y * w + x] : want[y * w + x]);
                    continue;
                }
                EXPECT_LT(n, w * rows);
                Bytes dec;
                ASSERT_TRUE(NVDecodeGreyBand(out.data(), n, w, rows, NV_DST_DIFFERENCE, invert, &dec));
                EXPECT_EQ(dec, want) << w << "x" << rows;
            }
}

TEST(GreyBand, TransformModeReconstructsSmoothImages) {
    std::mt19937 rng(4);
    for (int mode : {NV_DST_TRANSFORM, NV_DST_TRANSFORM_COARSE})
        for (DWORD w : {3u, 16u, 101u})
            for (WORD rows : {WORD{1}, WORD{6}, WORD{8}})
                for (const char* kind : {"flat", "gradient"}) {
                    const DWORD stride = w + 1;
                    const Bytes src = GreyImage(kind, w, rows, stride, &rng);
                    Bytes out(stride * rows + 3 * stride);
                    const DWORD n = DSTBand(src.data(), out.data(), static_cast<DWORD>(out.size()),
                                            static_cast<WORD>(w), rows, stride, mode, 0);
                    ASSERT_GT(n, 0u);
                    ASSERT_NE(n, NV_DST_FAIL);
                    Bytes dec;
                    ASSERT_TRUE(NVDecodeGreyBand(out.data(), n, w, rows, mode, 0, &dec)) << kind << w;
                    int worst = 0;
                    for (DWORD y = 0; y < rows; y++)
                        for (DWORD x = 0; x < w; x++)
                            worst = std::max(worst, std::abs(int(dec[y * w + x]) - int(src[y * stride + x])));
                    EXPECT_LE(worst, std::strcmp(kind, "flat") ? 24 : 0) << kind << " " << w << "x" << rows;
                }
}

// The transform coder's bytes on noise, speckle and gradients at several
// widths (whole and partial blocks, partial strips, inverted): pinned as one
// checksum per mode, taken from the coder as it has always coded them. Any
// change to the transform or quantisation moves it.
TEST(GreyBand, TransformCoderBytesStayAsTheyWere) {
    const struct {
        int mode;
        uint64_t want;
    } cases[] = {{NV_DST_TRANSFORM, 17481038504403032602ull}, {NV_DST_TRANSFORM_COARSE, 16894743313376680636ull}};
    for (const auto& c : cases) {
        std::mt19937 rng(9);
        uint64_t h = 1469598103934665603ull;
        auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
        for (DWORD w : {4u, 37u, 301u})
            for (WORD rows : {WORD{4}, WORD{7}})
                for (int invert : {0, 1})
                    for (const char* kind : {"noise", "speckle", "gradient"}) {
                        const DWORD stride = w + 3;
                        const Bytes src = GreyImage(kind, w, rows, stride, &rng);
                        Bytes out(stride * rows + 3 * stride);
                        const DWORD n = DSTBand(src.data(), out.data(), static_cast<DWORD>(out.size()),
                                                static_cast<WORD>(w), rows, stride, c.mode, invert);
                        mix(n);
                        for (DWORD i = 0; i < (n ? n : stride * rows); i++) mix(out[i]);
                    }
        EXPECT_EQ(h, c.want) << "mode " << c.mode;
    }
}

TEST(GreyBand, WidenedRowsNeverReadTheNextRow) {
    // Width 5 rows packed tight (stride 5) and with garbage padding (stride 9)
    // must encode alike: the widening repeats the last pixel of the row.
    std::mt19937 rng(5);
    const Bytes loose = GreyImage("gradient", 5, 4, 9, &rng);
    Bytes tight;
    for (int y = 0; y < 4; y++) tight.insert(tight.end(), &loose[y * 9], &loose[y * 9] + 5);
    Bytes a(64), b(64);
    const DWORD na = DSTBand(tight.data(), a.data(), 64, 5, 4, 5, NV_DST_TRANSFORM, 0);
    const DWORD nb = DSTBand(loose.data(), b.data(), 64, 5, 4, 9, NV_DST_TRANSFORM, 0);
    a.resize(na);
    b.resize(nb);
    EXPECT_EQ(a, b);
}

TEST(GreyBand, NoisyTransformStaysInsideTheBuffer) {
    // Single 4x4 blocks of black-and-white speckle: some code to more than
    // their 16 bytes of pixels; those must come back uncompressed, and no
    // block may write behind the 16 bytes it was given.
    // The pixel-difference coder is held to the same buffer (with noise:
    // the differences of speckle are small).
    std::mt19937 rng(6);
    for (int mode : {NV_DST_TRANSFORM, NV_DST_DIFFERENCE}) {
        int fellBack = 0;
        for (int i = 0; i < 400; i++) {
            const Bytes src = GreyImage(mode == NV_DST_TRANSFORM ? "speckle" : "random", 4, 4, 4, &rng);
            Bytes out(16 + 32, 0xA5);
            const DWORD n = DSTBand(src.data(), out.data(), 16, 4, 4, 4, mode, 0);
            for (size_t k = 16; k < out.size(); k++) ASSERT_EQ(out[k], 0xA5) << mode << " " << i;
            if (n == 0) {
                fellBack++;
                EXPECT_TRUE(std::equal(src.begin(), src.end(), out.begin()));
            } else {
                Bytes dec;
                EXPECT_TRUE(NVDecodeGreyBand(out.data(), n, 4, 4, mode, 0, &dec));
                if (mode == NV_DST_DIFFERENCE) {
                    EXPECT_EQ(dec, src);
                }
            }
        }
        EXPECT_GT(fellBack, 0) << mode;
    }
    Bytes out(64);
    const Bytes src = GreyImage("flat", 4, 4, 4, &rng);
    EXPECT_EQ(DSTBand(src.data(), out.data(), 15, 4, 4, 4, NV_DST_TRANSFORM, 0), NV_DST_FAIL);
}

TEST(GreyBand, AllocationFailureSendsTheBandUncompressed) {
    std::mt19937 rng(7);
    const Bytes src = GreyImage("flat", 8, 4, 8, &rng);
    Bytes out(64);
    g_NVDstFailAlloc = true;
    const DWORD n = DSTBand(src.data(), out.data(), 64, 8, 4, 8, NV_DST_DIFFERENCE, 1);
    g_NVDstFailAlloc = false;
    EXPECT_EQ(n, 0u);
    for (int i = 0; i < 32; i++) EXPECT_EQ(out[i], 255 - 200);
}

// ---- choice and framing ----

TEST(OutputImage, ModeChoiceTable) {
    const Bytes blank(12 * 40, 0), random = [] {
        Bytes r(12 * 40);
        std::mt19937 rng(8);
        for (BYTE& b : r) b = static_cast<BYTE>(rng());
        return r;
    }();
    struct Case {
        DWORD model76b8;
        WORD modelFlags;
        DWORD tavlinCaps;
        BOOL compress, allow45;
        const Bytes* bits;
        WORD width, height;
        int want;
    } cases[] = {
        {1, 0x800, 0, 1, 1, &blank, 96, 40, 5},
        {1, 0, 0, 1, 1, &blank, 96, 40, 4},
        {1, 0x800, 0x1, 1, 1, &blank, 96, 40, 5},  // never-compress only stops mode 3
        {1, 0x800, 0, 1, 0, &blank, 96, 40, 3},    // character images: mode 3 only
        {0, 0x800, 0, 1, 1, &blank, 96, 40, 3},
        {0, 0, 0x1, 1, 1, &blank, 96, 40, 0},
        {0, 0, 0, 0, 1, &blank, 96, 40, 0},        // not asked to compress
        {1, 0, 0, 1, 1, &random, 96, 40, 0},        // compression does not pay
        {0, 0, 0, 1, 1, &random, 96, 40, 0},
        {0, 0, 0, 1, 1, &blank, 88, 1, 0},          // 11 bytes to 3: saves exactly 8
        {0, 0, 0, 1, 1, &blank, 96, 1, 3},          // 12 bytes to 3: saves 9
    };
    for (const Case& c : cases) {
        PRINTERSTATUS ps{};
        ps.bModel76b8 = c.model76b8;
        ps.wModelFlags = c.modelFlags;
        ps.flTavlinCaps = c.tavlinCaps;
        DWORD size;
        EXPECT_EQ(NVChooseImageMode(&ps, c.bits->data(), 0, c.width, c.height, c.compress, c.allow45, &size), c.want)
            << c.model76b8 << "/" << c.modelFlags << "/" << c.tavlinCaps << "/" << c.compress << c.allow45 << " "
            << c.width << "x" << c.height;
    }
}

std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }

TEST(OutputImage, Framing) {
    const Bytes blank(12 * 40, 0);
    struct Case {
        DWORD model76b8;
        WORD modelFlags;
        DWORD caps;
        const BYTE* bits;
        WORD width, height;
        DWORD xBit;
        std::string want;
    } cases[] = {
        {0, 0, 0x2, (const BYTE*)"\x00\xE0", 3, 1, 8, "\x1d" "2;3;1;0bi{I" + std::string("\xE0\x00", 2)},
        {0, 0, 0x0, (const BYTE*)"\xE0", 3, 1, 0, "\x1d" "1;3;1;0bi{I\xE0"},
        {0, 0, 0, blank.data(), 96, 40, 0,
         "\x1d" "3bcI\x1d" "6;96;40;0bi{I" + Str({0, 0, 255, 0, 0, 221}) + "\x1d" "0bcI"},
        {1, 0, 0, blank.data(), 96, 40, 0,
         "\x1d" "4;96;40;0brI\x1d" "42r{I" "\xCC" + std::string("\x00\x80", 2) + std::string(39, '\x80') + "\x1d" "erI"},
        {1, 0x800, 0, blank.data(), 96, 40, 0,
         "\x1d" "5;96;40;96;40;0srI\x1d" + std::to_string(Encode(NVEncodeMode5, blank, 96, 40).size()) + ";40r{I" + Str(Encode(NVEncodeMode5, blank, 96, 40)) + "\x1d" "erI"},
    };
    for (const Case& c : cases) {
        BlockRecorder rec;
        rec.StartJob();
        PRINTERSTATUS ps{};
        ps.bModel76b8 = c.model76b8;
        ps.wModelFlags = c.modelFlags;
        ps.flTavlinCaps = c.caps;
        NVOutputImage(&ps, &rec.ch, c.bits, c.xBit, 0, c.width, c.height, TRUE, TRUE);
        EXPECT_EQ(rec.Text(), c.want) << c.width << "x" << c.height << " " << c.model76b8 << c.modelFlags;
    }
}

TEST(OutputImage, Mode5WithoutWorkBufferSendsTheImageUncompressed) {
    Bytes bits(12 * 40, 0);
    bits[5] = 0x81;
    BlockRecorder rec;
    rec.StartJob();
    PRINTERSTATUS ps{};
    ps.bModel76b8 = 1;
    ps.wModelFlags = NV_MODEL_RASTER5;
    ps.flTavlinCaps = NV_TAVLIN_PADODD;
    g_NVImageFailAlloc = true;
    NVOutputImage(&ps, &rec.ch, bits.data(), 0, 0, 96, 40, TRUE, TRUE);
    g_NVImageFailAlloc = false;
    EXPECT_EQ(rec.Text(), "\x1d" "480;96;40;0bi{I" + Str(bits));
    // Odd sizes keep their padding byte on this route too.
    BlockRecorder odd;
    odd.StartJob();
    g_NVImageFailAlloc = true;
    NVOutputImage(&ps, &odd.ch, bits.data(), 0, 0, 88, 39, TRUE, TRUE);  // 11 x 39 bytes: odd
    g_NVImageFailAlloc = false;
    const std::string text = odd.Text();
    EXPECT_EQ(text, "\x1d" "430;88;39;0bi{I" + std::string(bits.begin(), bits.begin() + 429) + '\0');
}

// The image is coded once, into a buffer: the same bytes as counting it
// first and coding it straight to the channel, on images from blank to
// noise (so that some land either side of the size where compression
// stops paying), in every mode.
TEST(OutputImage, OneCodingSendsWhatCountingThenCodingSent) {
    std::mt19937 rng(5);
    for (int density = 0; density <= 64; density += 4)
        for (int mode : {3, 4, 5}) {
            const WORD w = 77, h = 23;
            const DWORD rw = (w + 7) / 8;
            Bytes bits(rw * h);
            for (BYTE& b : bits)
                for (int k = 0; k < 8; k++)
                    if (int(rng() % 64) < density) b |= BYTE(1 << k);
            PRINTERSTATUS ps{};
            ps.bModel76b8 = mode == 3 ? 0 : 1;
            ps.wModelFlags = mode == 5 ? NV_MODEL_RASTER5 : 0;
            BlockRecorder once, twice;
            once.StartJob();
            twice.StartJob();
            NVOutputImage(&ps, &once.ch, bits.data(), 0, 0, w, h, TRUE, TRUE);
            std::string want;
            if (mode == 5) {
                // Without a buffer mode 5 is not sent at all: the framing by hand.
                const Bytes coded = Encode(NVEncodeMode5, bits, w, h);
                want = coded.size() + 8 < bits.size()
                           ? "\x1d" "5;77;23;77;23;0srI\x1d" + std::to_string(coded.size()) + ";23r{I" + Str(coded) + "\x1d" "erI"
                           : "\x1d" + std::to_string(bits.size()) + ";77;23;0bi{I" + Str(bits);
            } else {
                g_NVImageFailAlloc = true;
                NVOutputImage(&ps, &twice.ch, bits.data(), 0, 0, w, h, TRUE, TRUE);
                g_NVImageFailAlloc = false;
                want = twice.Text();
            }
            EXPECT_EQ(once.Text(), want) << "mode " << mode << ", density " << density;
        }
}

}  // namespace
