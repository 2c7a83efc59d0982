/*
 * Drives the surface outputs end to end. Dev builds a DEVDATA whose channel writes into a
 * BlockRecorder, and Images decodes the recorded stream with NVExpandImages. Each test compares
 * the decoded pixels with the source rows in top-down order. The tests cover bottom-up and
 * top-down surfaces, with device flag 0x80 both set and clear.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "halftone.h"
#include "htout.h"
#include "raster_decode.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<BYTE>;

struct Dev {
    DEVDATA dev{};
    BlockRecorder rec;
    Dev(DWORD flDevice) {
        NVInitHTBlt(&dev);
        dev.flDevice = flDevice;
        dev.dwRop4 = 0xCCCC;
        std::memset(&dev.TavlinStatus, 0xFF, sizeof dev.TavlinStatus);  // nothing known of the printer
        // The channel is created without a target, then pointed at the recorder through pfnWrite
        // and pSplCtx before the block starts.
        NVInitChnl(&dev.Chnl, nullptr);
        dev.Chnl.pfnWrite = BlockRecorder::Write;
        dev.Chnl.pSplCtx = &rec;
        dev.Chnl.lJobId = 7;
        NVStartBlockChnl(&dev.Chnl);
    }
    std::vector<NVDECODEDIMAGE> Images() {
        // Flushing first puts any bytes still buffered in the channel into the stream that is
        // decoded.
        NVFlushChnl(&dev.Chnl);
        return NVExpandImages(rec.Stream());
    }
};

// pvScan0 = data + 4 is row 0 at the end of memory, and lDelta -2 walks upward, so decoding must
// give 0x11 0x10, 0x22 0x20, 0x33 0x30. With aulPal[0] 0 the bits are complemented on the way out;
// with white they are sent as is. The source stays untouched either way.
TEST(HTCompatibleBits, BottomUpSourceInvertedIntoACopy) {
    // 12 x 3, bottom-up: memory holds row 2, row 1, row 0.
    Bytes bits = {0x33, 0x30, 0x22, 0x20, 0x11, 0x10};
    const Bytes before = bits;
    SURFOBJ so{};
    so.iBitmapFormat = BMF_1BPP;
    so.sizlBitmap = {12, 3};
    so.cjBits = 6;
    so.pvBits = bits.data();
    so.lDelta = -2;
    so.pvScan0 = bits.data() + 4;
    for (DWORD fl : {DWORD{0x80}, DWORD{0}}) {
        for (ULONG pal0 : {0xFFFFFFu, 0u}) {
            Dev d(fl);
            NVHTBlt(&d.dev)->aulPal[0] = pal0;
            ASSERT_TRUE(NVOutputHTCompatibleBits(&d.dev, &so, nullptr, 100, 200, FALSE));
            const auto images = d.Images();
            ASSERT_EQ(images.size(), 1u);
            ASSERT_TRUE(images[0].expanded);
            const Bytes top = {0x11, 0x10, 0x22, 0x20, 0x33, 0x30};
            Bytes want = top;
            if (pal0 == 0)
                for (BYTE& b : want) b = static_cast<BYTE>(~b);
            EXPECT_EQ(images[0].pixels, want) << fl << " " << pal0;
            EXPECT_EQ(bits, before);
        }
    }
}

// The image covers y 200-209 and the first rectangle starts at 206, so only rows 6-9 go out, which
// are bytes 12-19 of the source. The other two rectangles miss the image entirely.
TEST(HTCompatibleBits, ClipRectanglesSendOnlyTheImageRows) {
    Bytes bits(2 * 10);
    for (size_t i = 0; i < bits.size(); i++) bits[i] = static_cast<BYTE>(i);
    SURFOBJ so{};
    so.iBitmapFormat = BMF_1BPP;
    so.sizlBitmap = {16, 10};
    so.cjBits = 20;
    so.pvBits = so.pvScan0 = bits.data();
    so.lDelta = 2;
    CLIPOBJ* pco = EngCreateClip();
    ASSERT_NE(pco, nullptr);
    // One rectangle overlapping the image's rows 6-9 and beyond, one above it,
    // one wholly below it.
    const RECTL rects[3] = {{0, 206, 50, 400}, {0, 0, 50, 100}, {0, 500, 50, 600}};
    ASSERT_TRUE(EngSetClipRects(pco, 3, rects));
    Dev d(0x80);
    ASSERT_TRUE(NVOutputHTCompatibleBits(&d.dev, &so, pco, 0, 200, FALSE));
    EngDeleteClip(pco);
    const auto images = d.Images();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].height, 4u);
    EXPECT_EQ(images[0].pixels, Bytes(bits.begin() + 12, bits.end()));
}

// Every combination of delta, level and coder must decode to the image in top-down order. Coder 11
// uses a flat 77, which the transform reproduces exactly; coder 10 uses a gradient of x*5 + r.
TEST(GrayscaleBits, BandsOfAGreySurfaceOnBothLevels) {
    const LONG w = 40, h = 9;
    for (LONG delta : {LONG{40}, LONG{-40}})
        for (DWORD fl : {DWORD{0x80}, DWORD{0}})
            for (WORD coder : {WORD{10}, WORD{11}}) {
                Bytes bits(static_cast<size_t>(w) * h);
                for (LONG r = 0; r < h; r++)
                    for (LONG x = 0; x < w; x++) bits[r * w + x] = static_cast<BYTE>(coder == 11 ? 77 : x * 5 + r);
                SURFOBJ so{};
                so.iBitmapFormat = BMF_8BPP;
                so.sizlBitmap = {w, h};
                so.cjBits = static_cast<ULONG>(bits.size());
                so.pvBits = bits.data();
                so.lDelta = delta;
                so.pvScan0 = delta > 0 ? bits.data() : bits.data() + (h - 1) * w;
                Dev d(fl);
                ASSERT_TRUE(NVOutputGrayscaleBits(&d.dev, &so, nullptr, 10, 20, 80, 18, FALSE, 300, 300, coder, 1));
                EXPECT_EQ(d.dev.flDevice, fl);  // path commands forced on only while sending
                const auto images = d.Images();
                ASSERT_EQ(images.size(), 1u);
                ASSERT_TRUE(images[0].expanded);
                EXPECT_EQ(images[0].width, static_cast<DWORD>(w));
                EXPECT_EQ(images[0].height, static_cast<DWORD>(h));
                Bytes want(bits.size());
                // want is built by walking pvScan0 with delta, so for -40 it takes the last memory
                // row first.
                for (LONG r = 0; r < h; r++)
                    std::memcpy(&want[r * w], static_cast<const BYTE*>(so.pvScan0) + r * delta, w);
                EXPECT_EQ(images[0].pixels, want) << delta << " " << fl << " " << coder;
            }
}

}  // namespace
