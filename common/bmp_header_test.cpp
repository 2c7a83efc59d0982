// The BMP header checks every reader of a user's bitmap relies on.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include "common/bmp_header.h"

namespace {

// Little-endian writers matching the layout the reader decodes.
void Put16(std::vector<BYTE>& v, size_t at, DWORD x) {
    v[at] = BYTE(x);
    v[at + 1] = BYTE(x >> 8);
}
void Put32(std::vector<BYTE>& v, size_t at, DWORD x) {
    Put16(v, at, x);
    Put16(v, at + 2, x >> 16);
}

// A bitmap header of the size with room for masks and a full colour table.
std::vector<BYTE> Info(DWORD size, LONG w, LONG h, WORD bits, DWORD compression = 0, DWORD used = 0) {
    // The header plus 12 mask bytes plus a full 256-entry table, so table checks pass unless a
    // case passes a smaller avail.
    std::vector<BYTE> v(size + 12 + 256 * 4, 0);
    Put32(v, 0, size);
    if (size == 12) {
        Put16(v, 4, DWORD(w));
        Put16(v, 6, DWORD(h));
        Put16(v, 8, 1);
        Put16(v, 10, bits);
    } else {
        Put32(v, 4, DWORD(w));
        Put32(v, 8, DWORD(h));
        Put16(v, 12, 1);
        Put16(v, 14, bits);
        Put32(v, 16, compression);
        Put32(v, 32, used);
    }
    return v;
}

// Limits small enough to hit: 1000 by 1000, at most 500000 pixels, and no 124-byte header.
const NVBmpRules kRules{1000, 1000, 500000, FALSE};

TEST(BmpHeader, FileHeader) {
    const BYTE bm[14] = {'B', 'M'};
    EXPECT_TRUE(NVBmpIsFileHeader(bm, 14));
    EXPECT_FALSE(NVBmpIsFileHeader(bm, 13));
    EXPECT_FALSE(NVBmpIsFileHeader((const BYTE*)"XM............", 14));
    EXPECT_FALSE(NVBmpIsFileHeader(nullptr, 14));
}

// Each case gives the bytes, the avail (0 meaning the whole vector), the expected verdict and, for
// accepted ones, the derived sizes. For example, "colour table cut" offers 1060 bytes where 40 +
// 256 * 4 = 1064 are needed; "too many pixels" is 1000 * 501 = 501000 > 500000.
TEST(BmpHeader, WhatIsTakenAndWhatIsRefused) {
    struct Case {
        const char* what;
        std::vector<BYTE> info;
        size_t avail;  // 0: all of it
        bool ok;
        DWORD colors = 0, entryBytes = 0, maskBytes = 0, rowBytes = 0;
        uint64_t tableOffset = 0, imageBytes = 0;
    };
    // An otherwise valid 8-bit header with planes set to 2, so only the planes check can refuse
    // it.
    std::vector<BYTE> planes = Info(40, 8, 8, 8);
    Put16(planes, 12, 2);
    const Case cases[] = {
        {"1 bit", Info(40, 33, 2, 1), 0, true, 2, 4, 0, 8, 40, 16},
        {"4 bits, 5 used", Info(40, 9, 3, 4, 0, 5), 0, true, 5, 4, 0, 8, 40, 24},
        {"8 bits top-down", Info(40, 3, -2, 8), 0, true, 256, 4, 0, 4, 40, 8},
        {"24 bits", Info(40, 5, 4, 24), 0, true, 0, 4, 0, 16, 40, 64},
        {"16 bits with masks", Info(40, 2, 2, 16, 3), 0, true, 0, 4, 12, 4, 52, 8},
        {"108-byte header keeps its masks inside", Info(108, 2, 2, 32, 3), 0, true, 0, 4, 0, 8, 108, 16},
        {"core header, 3-byte entries", Info(12, 8, 8, 8), 0, true, 256, 3, 0, 8, 12, 64},
        {"124-byte header not for this reader", Info(124, 2, 2, 24), 0, false},
        {"64-byte header", Info(64, 2, 2, 24), 0, false},
        {"2 bits", Info(40, 2, 2, 2), 0, false},
        {"planes 2", planes, 0, false},
        {"width 0", Info(40, 0, 2, 8), 0, false},
        {"negative width", Info(40, -4, 2, 8), 0, false},
        {"height 0", Info(40, 2, 0, 8), 0, false},
        {"too wide", Info(40, 1001, 2, 8), 0, false},
        {"too many pixels", Info(40, 1000, 501, 1), 0, false},
        {"more colours than bits", Info(40, 2, 2, 1, 0, 3), 0, false},
        {"more than 256 colours for 24 bits", Info(40, 2, 2, 24, 0, 257), 0, false},
        {"colour table cut", Info(40, 2, 2, 8), 40 + 255 * 4, false},
        {"header cut", Info(40, 2, 2, 24), 39, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NVBmpHeader h{};
        const BOOL ok = NVBmpReadInfoHeader(c.info.data(), c.avail ? c.avail : c.info.size(), kRules, &h);
        EXPECT_EQ(ok != 0, c.ok);
        // Derived fields are compared only when acceptance was both expected and got; a verdict
        // mismatch is already reported.
        if (!c.ok || !ok)
            continue;
        EXPECT_EQ(h.colors, c.colors);
        EXPECT_EQ(h.entryBytes, c.entryBytes);
        EXPECT_EQ(h.maskBytes, c.maskBytes);
        EXPECT_EQ(h.rowBytes, c.rowBytes);
        EXPECT_EQ(h.tableOffset, c.tableOffset);
        EXPECT_EQ(h.imageBytes, c.imageBytes);
    }
    // The same 124-byte header the table shows refused is taken once accept124 is set.
    NVBmpRules with124 = kRules;
    with124.accept124 = TRUE;
    NVBmpHeader h{};
    std::vector<BYTE> v124 = Info(124, 2, 2, 24);
    EXPECT_TRUE(NVBmpReadInfoHeader(v124.data(), v124.size(), with124, &h));
    // Sizes in 64 bits: a width and height whose row bytes times height pass 32 bits.
    const NVBmpRules huge{0x7FFFFFFF, 0x7FFFFFFF, ~0ull, FALSE};
    // 32 bits times 0x10000 pixels is 0x40000 bytes a row; times 0x10000 rows gives 0x400000000,
    // past 32 bits.
    std::vector<BYTE> big = Info(40, 0x10000, 0x10000, 32);
    ASSERT_TRUE(NVBmpReadInfoHeader(big.data(), big.size(), huge, &h));
    EXPECT_EQ(h.imageBytes, 0x400000000ull);
}

}  // namespace
