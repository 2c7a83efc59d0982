// The kernel image's banding entries on a page of 4960 x 7015 pixels whose
// bitmap holds half of it: the band origins they answer, and the chunks in
// which each band's raster goes out.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kernel.h"
#include "raster_decode.h"
#include "test_support.h"
#include "win/engbitmap.h"

namespace {

constexpr LONG kW = 4960, kH = 7015, kBand = kH / 2;  // 620 bytes a line

struct HalfPage {
    BlockRecorder rec;
    std::unique_ptr<DEVDATA> dev{new DEVDATA{}};
    SURFOBJ so{};
    SURFOBJ* bm = nullptr;
    HalfPage() {
        rec.StartJob();
        dev->dwMagic = NV_DEVDATA_MAGIC;
        dev->Chnl = rec.ch;
        dev->Chnl.pSplCtx = &rec;
        dev->bBanding = 1;
        dev->cxBitmap = kW;
        dev->cyBitmap = kBand;
        dev->PrinterStatus.ptPrintable = {kW, kH};
        dev->hsurfBitmap =
            reinterpret_cast<HSURF>(EngCreateBitmap({kW, kBand}, (kW + 31) / 8, BMF_1BPP, BMF_TOPDOWN, nullptr));
        bm = EngLockSurface(dev->hsurfBitmap);
        so = *bm;
        so.dhpdev = reinterpret_cast<DHPDEV>(dev.get());
        White();
    }
    ~HalfPage() {
        EngUnlockSurface(bm);
        EngDeleteSurface(dev->hsurfBitmap);
    }
    void White() {
        for (LONG y = 0; y < kBand; y++) std::memset(static_cast<BYTE*>(bm->pvScan0) + y * bm->lDelta, 0xFF, kW / 8);
    }
    // A black byte (eight pixels) at byte column x of band line y.
    void Black(LONG x, LONG y) { static_cast<BYTE*>(bm->pvScan0)[y * bm->lDelta + x] = 0; }
};

TEST(KernelBanding, HalfPageBandsAndChunksOf96Lines) {
    HalfPage p;
    POINTL at{7, 7};
    ASSERT_TRUE(DrvStartBanding(&p.so, &at));
    EXPECT_EQ(at.x, 0);
    EXPECT_EQ(at.y, 0);
    // Band 1: chunk 0 (lines 0-95) marked on its first and last lines, chunk
    // 1 on its first, chunk 2 blank, chunk 3 at line 300; and the band's last
    // line (3506), in its last, short chunk.
    p.Black(0, 0);
    p.Black(0, 95);
    p.Black(1, 96);
    p.Black(619, 300);
    p.Black(10, kBand - 1);
    ASSERT_TRUE(DrvNextBand(&p.so, &at));
    EXPECT_EQ(at.x, 0);
    EXPECT_EQ(at.y, kBand);
    // The engine erased the band for the next one.
    EXPECT_EQ(static_cast<BYTE*>(p.bm->pvScan0)[5 * p.bm->lDelta], 0xFF);
    p.Black(1, 0);
    ASSERT_TRUE(DrvNextBand(&p.so, &at));
    EXPECT_EQ(at.y, 2 * kBand);  // 7014: the page's last line is a band of its own
    // Only that line of the third band is on the page.
    p.Black(2, 0);
    p.Black(3, 1);
    ASSERT_TRUE(DrvNextBand(&p.so, &at));
    EXPECT_EQ(at.x, -1);
    EXPECT_EQ(at.y, -1);

    struct Mark {
        LONG x, y;
        DWORD lines;
        bool operator==(const Mark&) const = default;
    };
    std::vector<Mark> got;
    for (const NVPAGEMARK& m : NVPageMarks(p.rec.Text()))
        if (m.kind == NVPAGEMARK::IMAGE) {
            got.push_back({m.x, m.y, m.image.height});
            EXPECT_EQ(m.image.width, 8u);
        }
    // No chunk runs past line 95; chunk 3 stands at 300 whatever chunk 2
    // held; the line past the page is not sent.
    const std::vector<Mark> want = {
        {0, 0, 96}, {8, 96, 1}, {619 * 8, 300, 1}, {80, kBand - 1, 1}, {8, kBand, 1}, {16, 2 * kBand, 1}};
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); i++)
        EXPECT_TRUE(got[i] == want[i]) << i << ": " << got[i].x << "," << got[i].y << " " << got[i].lines;

    // Banding calls on a whole-page bitmap are refused.
    p.dev->bBanding = 0;
    EXPECT_FALSE(DrvNextBand(&p.so, &at));
    EXPECT_FALSE(DrvStartBanding(&p.so, &at));
}

}  // namespace
