/*
 * Tests the decoder on encoder output in each compression mode, the Netpbm conversion, streams cut
 * short, the stream listing's skipping of image data, and page mark placement.
 */
#include <gtest/gtest.h>
#include <random>
#include "compress.h"
#include "decode.h"
#include "image_out.h"
#include "raster_decode.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<BYTE>;

TEST(RasterDecode, EveryOutputModeExpandsToTheImage) {
    // A logo-like picture: a frame with a diagonal and some noise.
    const WORD w = 203, h = 60;
    // 203 pixels need 26 bytes per row, the last one partly padding.
    const DWORD rw = (w + 7) / 8;
    Bytes bits(rw * h, 0);
    // A fixed seed keeps the noise, and thus the compressed stream, the same on every run.
    std::mt19937 rng(9);
    for (DWORD y = 0; y < h; y++)
        for (DWORD x = 0; x < w; x++)
            if (y == 0 || y == h - 1 || x == 0 || x == w - 1u || x == y * 3 || (x > 150 && rng() % 3 == 0))
                bits[y * rw + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    // The first three fields build the printer status; the last is the mode the decoder must
    // report for what is then written.
    struct Case {
        DWORD model76b8;
        WORD flags;
        DWORD caps;
        int mode;
    } cases[] = {{1, 0x800, 0, 5}, {1, 0, 0, 4}, {0, 0, 0, 3}, {0, 0, 0x1, 0}};
    for (const Case& c : cases) {
        BlockRecorder rec;
        rec.StartJob();
        PRINTERSTATUS ps{};
        ps.bModel76b8 = c.model76b8;
        ps.wModelFlags = c.flags;
        ps.flTavlinCaps = c.caps;
        NVOutputImage(&ps, &rec.ch, bits.data(), 0, 0, w, h, TRUE, TRUE);
        const auto images = NVExpandImages(rec.Text());
        ASSERT_EQ(images.size(), 1u) << c.mode;
        EXPECT_EQ(images[0].mode, c.mode);
        EXPECT_EQ(images[0].width, w);
        EXPECT_EQ(images[0].height, h);
        ASSERT_TRUE(images[0].expanded) << c.mode;
        // The decoded rows must match the source byte for byte, padding bits included.
        EXPECT_EQ(images[0].pixels, bits) << c.mode;
    }
}

TEST(RasterDecode, NetpbmPictures) {
    // bi{I "2;9;1;0" is 2 bytes of a 9 x 1 mode 0 image; cu{I "6;2" is 6 bytes of 2 rows, so width
    // 3; cr{I "4;2" is coded grey outside any frame, so it stays unexpanded.
    const std::string stream = "\x1d" "2;9;1;0bi{I\xFF\x80" "\x1d" "6;2cu{I" + std::string("\x00\x10\x20\x30\x40\x50", 6) +
                               "\x1d" "4;2cr{I" + std::string(4, '\x01');
    const auto images = NVExpandImages(stream);
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(NVImageToNetpbm(images[0]), "P4\n9 1\n\xFF\x80");
    EXPECT_EQ(NVImageToNetpbm(images[1]), "P5\n3 2\n255\n" + std::string("\x00\x10\x20\x30\x40\x50", 6));
    EXPECT_FALSE(images[2].expanded);
    EXPECT_EQ(images[2].cbData, 4u);
}

TEST(RasterDecode, CutStreamsAreReportedNotExpanded) {
    // Announces 10 bytes of mode 3 data but the stream ends after 2.
    const auto images = NVExpandImages("\x1d" "3bcI\x1d" "10;64;8;0bi{I\x01\x01");
    ASSERT_EQ(images.size(), 1u);
    EXPECT_FALSE(images[0].expanded);
    // cbData counts the bytes actually present, not the announced size.
    EXPECT_EQ(images[0].cbData, 2u);
}

}  // namespace

namespace {

TEST(RasterDecode, StreamListingSkipsImageData) {
    // Raster bytes that look like a command must not be listed as one.
    const std::string s = "\x1d" "3;9;1;0bi{I" + std::string("\x1d" "1X", 3) + "\x1d" "4;9;1;0brI\x1d" "2r{I\x1d" "A" +
                          "\x1d" "erI";
    const auto lines = NVDecodeStream(s);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "GS 3;9;1;0 bi{I");
    EXPECT_EQ(lines[1], "DATA 3 bytes");
    EXPECT_EQ(lines[2], "GS 4;9;1;0 brI");
    EXPECT_EQ(lines[3], "GS 2 r{I");
    EXPECT_EQ(lines[4], "DATA 2 bytes");
    EXPECT_EQ(lines[5], "GS erI");
}

TEST(RasterDecode, PageMarksPlaceCharactersImagesAndRectangles) {
    // a download character (8 x 2, rows 0xF0 and 0x0F) defined once and
    // printed twice, a raster image after a relative move, a black and a
    // white rectangle; characters print at the current position and leave it
    const std::string gs = "\x1D";
    // Trace: the character prints at (100, 200), after 30H at (130, 200); -4V puts the image at
    // (130, 196); spE 0;0;100 leaves the pen black for the first rectangle and spE 0;0;0 makes it
    // white for the second.
    const std::string s = gs + "100X" + gs + "200Y" + gs + "2;5;8;2;0db{I" + std::string("\xF0\x0F") + gs + "5dbI" +
                          gs + "30H" + gs + "5dbI" + gs + "-4V" + gs + "1;8;1bi{I" + std::string("\x81") + gs + "9dbI" +
                          gs + "0;0;100spE" + gs + "1;2;3;4;0rG" + gs + "0;0;0spE" + gs + "5;6;7;8;0rG";
    const std::vector<NVPAGEMARK> m = NVPageMarks(s);
    ASSERT_EQ(m.size(), 5u);  // the undefined character 9 prints nothing
    EXPECT_EQ(m[0].kind, NVPAGEMARK::CHARACTER);
    EXPECT_EQ(m[0].x, 100);
    EXPECT_EQ(m[0].y, 200);
    EXPECT_EQ(m[0].image.pixels, (Bytes{0xF0, 0x0F}));
    EXPECT_EQ(m[1].x, 130);
    EXPECT_EQ(m[1].image.pixels, m[0].image.pixels);
    EXPECT_EQ(m[2].kind, NVPAGEMARK::IMAGE);
    EXPECT_EQ(m[2].x, 130);
    EXPECT_EQ(m[2].y, 196);
    EXPECT_EQ(m[2].image.pixels, (Bytes{0x81}));
    EXPECT_EQ(m[3].kind, NVPAGEMARK::RECTANGLE);
    EXPECT_EQ(m[3].rect.right, 3);
    EXPECT_FALSE(m[3].white);
    EXPECT_EQ(m[4].rect.left, 5);
    EXPECT_TRUE(m[4].white);
}

}  // namespace
