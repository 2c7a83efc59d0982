// The compression module: its codings decode back through the renderer's
// reference decoders, and no result passes the output size.
#include <gtest/gtest.h>

#include <vector>

#include "compress_module.h"
#include "render/compress.h"

namespace {

mono::ImageDescription Desc(LONG w, LONG h, WORD bpp) {
    mono::ImageDescription d{};
    d.size = 44;
    d.width = w;
    d.height = -h;
    d.planes = 1;
    d.bitCount = bpp;
    return d;
}

TEST(CompressModule, TheFourModesDecodeBack) {
    // A 1-bit picture: 32 x 8, stripes.
    std::vector<BYTE> mono(4 * 8, 0);
    for (int y = 0; y < 8; ++y) mono[4 * y] = y % 2 ? 0xF0 : 0x0F;
    auto d1 = Desc(32, 8, 1);
    std::vector<BYTE> out(512);
    for (DWORD mode : {mono::kCompressMode5, mono::kCompressMode5Inverted}) {
        ASSERT_GT(nvcomp::NVGetCompressBufferSize(mode, 0, 0, 32, 8, &d1), 0u);
        const DWORD n = nvcomp::NVCompressImage(mode, 0, 0, 32, 8, &d1, 0, mono.data(), out.data(), 512, nullptr);
        ASSERT_GT(n, 0u);
        std::vector<BYTE> rows;
        ASSERT_TRUE(NVDecodeMode5(out.data(), n, 32, 8, &rows));
        const BYTE first = mode == mono::kCompressMode5 ? 0x0F : 0xF0;
        EXPECT_EQ(rows[0], first) << std::hex << mode;
    }
    // An 8-bit grey ramp: difference mode exactly, transform mode approximately.
    std::vector<BYTE> grey(64 * 16);
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<BYTE>(i % 64 * 4);
    auto d8 = Desc(64, 16, 8);
    std::vector<BYTE> big(4096);
    DWORD n = nvcomp::NVCompressImage(mono::kCompressGreyDiff, 0, 0, 64, 16, &d8, 0, grey.data(), big.data(), 4096,
                                      nullptr);
    ASSERT_GT(n, 0u);
    std::vector<BYTE> px;
    ASSERT_TRUE(NVDecodeGreyBand(big.data(), n, 64, 16, NV_DST_DIFFERENCE, 0, &px));
    EXPECT_EQ(px, grey);
    n = nvcomp::NVCompressImage(mono::kCompressGreyTransform, 0, 0, 64, 16, &d8, 0, grey.data(), big.data(), 4096,
                                nullptr);
    ASSERT_GT(n, 0u);
    ASSERT_TRUE(NVDecodeGreyBand(big.data(), n, 64, 16, NV_DST_TRANSFORM, 0, &px));
    EXPECT_NEAR(px[64 * 8 + 40], grey[64 * 8 + 40], 24);
    // Too small an output answers 0, never writes past it.
    std::vector<BYTE> tiny(3, 0xEE);
    EXPECT_EQ(nvcomp::NVCompressImage(mono::kCompressGreyDiff, 0, 0, 64, 16, &d8, 0, grey.data(), tiny.data(), 2,
                                      nullptr),
              0u);
    EXPECT_EQ(tiny[2], 0xEE);
    // A rectangle outside the image is refused.
    EXPECT_EQ(nvcomp::NVCompressImage(mono::kCompressMode5, 8, 0, 32, 8, &d1, 0, mono.data(), out.data(), 512,
                                      nullptr),
              0u);
}

}  // namespace
