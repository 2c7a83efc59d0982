// Engine bitmaps of every depth, both row orders, erased; allocation limits.
#include <gtest/gtest.h>

#include <vector>
#include <windows.h>
#include "win/engbitmap.h"

namespace {

// Runs for every depth and both row orders on a 13 x 5 bitmap. It checks the row layout, fills the
// bitmap with white, clears pixel (3, 1), then erases a rectangle that reaches past the edges.
TEST(EngBitmap, EveryDepthBothOrdersErased) {
    struct Fmt {
        ULONG fmt;
        int bpp;
    } fmts[] = {{BMF_1BPP, 1}, {BMF_4BPP, 4}, {BMF_8BPP, 8}, {BMF_16BPP, 16}, {BMF_24BPP, 24}, {BMF_32BPP, 32}};
    for (const Fmt& f : fmts)
        for (FLONG fl : {FLONG{0}, FLONG{BMF_TOPDOWN}}) {
            HBITMAP hbm = EngCreateBitmap({13, 5}, 0, f.fmt, fl, nullptr);
            ASSERT_NE(hbm, nullptr) << f.bpp;
            SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
            ASSERT_NE(so, nullptr);
            // Rows are padded to 4 bytes. For example, 13 pixels at 24 bpp are 312 bits, which
            // gives (312 + 31) / 32 = 10 words, or 40 bytes.
            const LONG stride = (13 * f.bpp + 31) / 32 * 4;
            // lDelta is negative for a bottom-up bitmap, so stepping from pvScan0 always moves
            // down the picture.
            EXPECT_EQ(so->lDelta, fl ? stride : -stride) << f.bpp;
            EXPECT_EQ(so->cjBits, static_cast<ULONG>(stride * 5));
            // Row 0 is the top row whichever way the rows lie in memory.
            EXPECT_EQ(static_cast<BYTE*>(so->pvScan0),
                      static_cast<BYTE*>(so->pvBits) + (fl ? 0 : stride * 4)) << f.bpp;
            RECTL all{0, 0, 13, 5}, one{3, 1, 4, 2}, past{-5, -5, 100, 1};
            // White is all ones. At 32 bpp it is capped at 24 bits, giving 0xFFFFFF.
            const ULONG white = f.bpp == 1 ? 1 : (1u << std::min(f.bpp, 24)) - 1;
            ASSERT_TRUE(EngEraseSurface(so, &all, white));
            ASSERT_TRUE(EngEraseSurface(so, &one, 0));
            ASSERT_TRUE(EngEraseSurface(so, &past, white));  // clipped to the bitmap
            // Going through lDelta reaches row 1 in either row order.
            const BYTE* row1 = static_cast<BYTE*>(so->pvScan0) + so->lDelta;
            if (f.bpp == 1) {
                // Pixel 3 is the fourth bit from the high end of byte 0: 11101111.
                EXPECT_EQ(row1[0], 0xEF);
            } else if (f.bpp == 4) {
                // Pixels 2 and 3 share byte 1, and pixel 3 is its low nibble.
                EXPECT_EQ(row1[1], 0xF0);
            } else {
                const int bytes = f.bpp / 8;
                // Only pixel 3's first byte is checked, and its neighbours at pixels 2 and 4 keep
                // 0xFF.
                EXPECT_EQ(row1[3 * bytes], 0) << f.bpp;
                EXPECT_EQ(row1[2 * bytes], 0xFF) << f.bpp;
                EXPECT_EQ(row1[4 * bytes], 0xFF) << f.bpp;
            }
            EngUnlockSurface(so);
            EXPECT_TRUE(EngDeleteSurface(reinterpret_cast<HSURF>(hbm)));
        }
}

TEST(EngBitmap, OneBitRowsErasedAcrossBytes) {
    HBITMAP hbm = EngCreateBitmap({40, 2}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
    SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
    ASSERT_NE(so, nullptr);
    RECTL all{0, 0, 40, 2}, middle{3, 1, 37, 2};
    ASSERT_TRUE(EngEraseSurface(so, &all, 1));
    ASSERT_TRUE(EngEraseSurface(so, &middle, 0));
    const BYTE* b = static_cast<BYTE*>(so->pvScan0);
    const std::vector<BYTE> row0(b, b + 5), row1(b + so->lDelta, b + so->lDelta + 5);
    EXPECT_EQ(row0, (std::vector<BYTE>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    // Columns 3 to 36 are cleared. Byte 0 keeps pixels 0 to 2 (0xE0), and byte 4 (pixels 32 to 39)
    // keeps 37 to 39 (0x07).
    EXPECT_EQ(row1, (std::vector<BYTE>{0xE0, 0x00, 0x00, 0x00, 0x07}));
    EngUnlockSurface(so);
    EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
}

TEST(EngBitmap, AllocationLimitAndOversize) {
    // With a limit of 1000, a 100 x 100 bitmap at 8 bpp (10000 bytes) fails with
    // ERROR_NOT_ENOUGH_MEMORY. A 10 x 10 one (stride 12, 120 bytes) fits.
    DelvoEngSetBitmapLimit(1000);
    EXPECT_EQ(EngCreateBitmap({100, 100}, 0, BMF_8BPP, BMF_TOPDOWN, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    HBITMAP small = EngCreateBitmap({10, 10}, 0, BMF_8BPP, BMF_TOPDOWN, nullptr);
    EXPECT_NE(small, nullptr);
    // The limit is process-wide, so it is restored before later tests run.
    DelvoEngSetBitmapLimit(0xFFFFFFFFu);
    EXPECT_TRUE(EngDeleteSurface(reinterpret_cast<HSURF>(small)));
    // 32768 x 32768 at 32 bpp would be 4 GB: refused, not wrapped to 0 bytes.
    EXPECT_EQ(EngCreateBitmap({0x8000, 0x8000}, 0, BMF_32BPP, 0, nullptr), nullptr);
    // 32768 x 16384 at 32 bpp is 0x80000000 bytes, and it is refused as well.
    EXPECT_EQ(EngCreateBitmap({0x8000, 0x4000}, 0, BMF_32BPP, 0, nullptr), nullptr);
}

TEST(EngBitmap, EraseRefusesWhatIsNotABitmap) {
    RECTL r{0, 0, 1, 1};
    EXPECT_FALSE(EngEraseSurface(nullptr, &r, 0));
    // A zeroed surface marked STYPE_DEVICE is refused by its type before its bits are looked at.
    SURFOBJ dev{};
    dev.iType = STYPE_DEVICE;
    EXPECT_FALSE(EngEraseSurface(&dev, &r, 0));
}

}  // namespace
