// The memory form of the mode-4 coder the halftoned stamp bands use, and the
// band split.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "compress.h"
#include "stamp_spool.h"

namespace {

using Bytes = std::vector<BYTE>;

// Codes rows of rowBytes bytes (width = 8 * rowBytes - spare pixels):
// counted first, then written into a buffer of exactly the counted size.
Bytes Code(const Bytes& bits, DWORD rowBytes, DWORD spare = 0) {
    const DWORD width = 8 * rowBytes - spare, lines = static_cast<DWORD>(bits.size() / rowBytes);
    const DWORD n = _RasterCompImage(nullptr, 0, bits.data(), rowBytes, width, lines);
    Bytes out(n + 4, 0xEE);
    EXPECT_EQ(_RasterCompImage(out.data(), n, bits.data(), rowBytes, width, lines), 0u);
    EXPECT_EQ(out[n], 0xEE);  // the count is the written length: nothing past it
    out.resize(n);
    return out;
}

TEST(StampMode4, WalkOfTheCoder) {
    const Bytes r70(70, 0x3C);
    struct Case {
        const char* what;
        Bytes bits;
        DWORD rowBytes;
        Bytes want;
    } cases[] = {
        // three equal bytes then another, first line: the run takes the third
        // byte as its last; the fourth is a group of one.
        {"repeat then literal", {7, 7, 7, 9}, 4, {0xC3, 7, 0x00, 9, 0x80}},
        {"line equal to the one above", {1, 2, 3, 1, 2, 3}, 3, {0x03, 1, 2, 3, 0x80, 0x80}},
        {"run of 70", r70, 70, {0xFF, 7, 0x3C, 0x80}},
        // Above and repeated (5 5) is held: the next byte is only above, so
        // the held bytes join its above run, which the end code covers.
        {"held joins above", {5, 5, 6, 1, 5, 5, 6, 2}, 4, {0xC2, 5, 0x01, 6, 1, 0x80, 0x83, 0x00, 2, 0x80}},
        // Held, then a byte only repeated: they join its repeat run.
        {"held joins repeat", {5, 5, 0, 0, 5, 5, 5, 5}, 4, {0xC2, 5, 0xC2, 0, 0x80, 0xC4, 5, 0x80}},
        // Held, then a byte neither above nor repeated: the held byte goes out
        // as an above run and the byte starts a group.
        {"held then other", {5, 7, 9, 5, 5, 9}, 3, {0x03, 5, 7, 9, 0x80, 0x81, 0x00, 5, 0x80}},
        // A group covers eight bytes whatever they are; above bytes add no literal.
        {"group of eight", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 0, 3, 0, 5, 0, 7, 0, 9, 10}, 10,
         {0x7F, 1, 2, 3, 4, 5, 6, 7, 8, 0x01, 9, 10, 0x80, 0x81, 0x2A, 0, 0, 0, 0, 0x80}},
    };
    for (const Case& c : cases) EXPECT_EQ(Code(c.bits, c.rowBytes), c.want) << c.what;
}

TEST(StampMode4, RandomBandsRoundTripAndCountTheirLength) {
    std::mt19937 rng(106);
    for (DWORD w : {1u, 7u, 100u, 517u}) {
        const DWORD rb = (w + 7) / 8, lines = 37;
        for (int kind = 0; kind < 3; kind++) {
            Bytes bits(rb * lines);
            for (DWORD i = 0; i < bits.size(); i++) {
                const BYTE v = kind == 0 ? BYTE(rng()) : kind == 1 ? BYTE(rng() % 7 == 0 ? rng() : 0) : BYTE(i / rb % 3);
                bits[i] = i >= rb && rng() % 3 == 0 ? bits[i - rb] : v;
            }
            if (w % 8)
                for (DWORD y = 0; y < lines; y++) bits[y * rb + rb - 1] &= BYTE(0xFF << (8 - w % 8));
            const Bytes coded = Code(bits, rb, (8 - w % 8) % 8);
            Bytes back;
            ASSERT_TRUE(NVDecodeMode4(coded.data(), coded.size(), w, lines, &back)) << w << " " << kind;
            EXPECT_EQ(back, bits) << w << " " << kind;
        }
    }
}

TEST(StampBands, LinesPerBand) {
    struct Case {
        LONG w, h, want;
    } cases[] = {
        {100, 600, 512},   // 16-byte rows: 9600 bytes, bands of 512 (then 88)
        {100, 512, 512},   // exactly 8192 bytes: one band
        {32, 50, 50},      // small: the whole stamp
        {4000, 100, 16},   // 500-byte rows: 16 lines (the floor of 16)
        {1000, 100, 64},   // 128-byte rows: 64 lines
        {1100, 100, 48},   // 140-byte rows: 58 rounded down to 48
        {0, 10, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(NVHalftoneBandLines(c.w, c.h), c.want) << c.w << " x " << c.h;
}

}  // namespace
