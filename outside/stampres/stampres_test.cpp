// The built-in watermark bitmaps are bitmaps that the stamp parser takes,
// with black ink on white, of the sizes the watermark dialog previews.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/stamp_bmp.h"
#include "stampres.h"

namespace {

TEST(StampResources, EveryBuiltInBitmapDecodesWithInkOnWhite) {
    // The table is wrapped in a module handle so that FindResourceA, LoadResource and
    // SizeofResource can serve the bitmaps.
    HMODULE m = DelvoModuleFromTable("NVSTAMP.DLL", stampres::StampResourceTable());
    ASSERT_NE(m, nullptr);
    struct Want {
        uint16_t id;
        LONG width, height;
        WORD bits;
    };
    // A word is (4 + 6 × letters − 1) cells of 8 pixels wide and 11 cells high: CONFIDENTIAL has
    // 12 letters, so 75 × 8 by 88.
    for (const Want& w : {Want{stampres::kConfidential, 75 * 8, 88, 1}, Want{stampres::kDraft, 33 * 8, 88, 1},
                          Want{stampres::kCopy, 27 * 8, 88, 1}, Want{stampres::kSeal, 128, 128, 8}}) {
        HRSRC r = FindResourceA(m, MAKEINTRESOURCEA(w.id), RT_BITMAP);
        ASSERT_NE(r, nullptr) << w.id;
        const DWORD size = SizeofResource(m, r);
        const auto* dib = static_cast<const BYTE*>(LockResource(LoadResource(m, r)));
        ASSERT_NE(dib, nullptr);
        uint32_t headerSize, colours;
        std::memcpy(&headerSize, dib, 4);
        // The colour count lies at offset 32 of the 40-byte information header.
        std::memcpy(&colours, dib + 32, 4);
        EXPECT_EQ(headerSize, 40u);
        // As a file: a file header before the packed bitmap.
        std::vector<BYTE> file(14, 0);
        file[0] = 'B';
        file[1] = 'M';
        // The bits come after the 14-byte file header, the 40-byte information header and the
        // colour table; with a 2-entry table that is 14 + 40 + 8 = 62.
        const uint32_t total = 14 + size, bitsAt = 14 + 40 + 4 * colours;
        std::memcpy(file.data() + 2, &total, 4);
        std::memcpy(file.data() + 10, &bitsAt, 4);
        file.insert(file.end(), dib, dib + size);
        NVStampDib d;
        ASSERT_TRUE(NVStampDecodeBmp(file.data(), file.size(), &d)) << w.id << ": " << NVStampBmpProblem(file.data(), file.size());
        EXPECT_EQ(NVDibWidth(d), w.width);
        EXPECT_EQ(NVDibHeight(d), w.height);
        EXPECT_EQ(NVDibBitCount(d), w.bits);
        // Both black and white pixels are there.
        bool ink = false, paper = false;
        const DWORD row = NVDibRowBytes(d);
        for (LONG y = 0; y < w.height; ++y)
            for (LONG x = 0; x < w.width; ++x) {
                const BYTE* p = d.bits.data() + size_t(y) * row;
                // A 1-bit row holds its leftmost pixel in the high bit of each byte; at 8 bits
                // each byte is an index.
                const unsigned index = w.bits == 1 ? (p[x / 8] >> (7 - x % 8)) & 1 : p[x];
                // The colour entries here have equal channels, so one byte of the entry gives its
                // grey.
                const BYTE grey = d.header[40 + 4 * index];
                ink |= grey == 0;
                paper |= grey == 255;
            }
        EXPECT_TRUE(ink && paper) << w.id;
    }
    // Only ids 1 to 4 exist, so id 5 is not found.
    EXPECT_EQ(FindResourceA(m, MAKEINTRESOURCEA(5), RT_BITMAP), nullptr);
}

}  // namespace
