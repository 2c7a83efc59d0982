// Bitmaps read back as DIBs at the depth a program asks for, and bitmaps
// made from DIBs.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "windows.h"
#include "win/dib.h"

namespace {

struct Info {
    BITMAPINFOHEADER h{};
    RGBQUAD colors[256]{};
    BITMAPINFO* bmi() { return reinterpret_cast<BITMAPINFO*>(this); }
};

// A compatible bitmap painted with four colour blocks of 2 x 2 pixels in a
// 4 x 4 picture: top-left red, top-right white, bottom-left black, bottom-right mid grey.
HBITMAP Blocks() {
    HBITMAP bm = CreateCompatibleBitmap(nullptr, 4, 4);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    struct {
        int x, y;
        COLORREF c;
    } blocks[] = {{0, 0, RGB(255, 0, 0)}, {2, 0, RGB(255, 255, 255)}, {0, 2, 0}, {2, 2, RGB(128, 128, 128)}};
    for (auto& b : blocks) {
        HBRUSH br = CreateSolidBrush(b.c);
        RECT rc{b.x, b.y, b.x + 2, b.y + 2};
        FillRect(dc, &rc, br);
        DeleteObject(br);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    return bm;
}

TEST(GetDIBits, HeaderRequestAndRefusals) {
    HBITMAP bm = Blocks();
    Info info;
    info.h.biSize = sizeof info.h;
    EXPECT_EQ(GetDIBits(nullptr, bm, 0, 4, nullptr, info.bmi(), DIB_RGB_COLORS), 1);
    EXPECT_EQ(info.h.biWidth, 4);
    EXPECT_EQ(info.h.biHeight, 4);
    EXPECT_EQ(info.h.biBitCount, 32);
    EXPECT_EQ(info.h.biSizeImage, 64u);
    info.h.biBitCount = 4;  // not a depth the read-back offers
    EXPECT_EQ(GetDIBits(nullptr, bm, 0, 4, nullptr, info.bmi(), DIB_RGB_COLORS), 0);
    info.h.biBitCount = 8;
    EXPECT_EQ(GetDIBits(nullptr, bm, 0, 4, nullptr, info.bmi(), DIB_PAL_COLORS), 0);
    EXPECT_EQ(GetDIBits(nullptr, nullptr, 0, 4, nullptr, info.bmi(), DIB_RGB_COLORS), 0);
    DeleteObject(bm);
}

TEST(GetDIBits, OneBitByLuminanceBottomUpAndTopDown) {
    HBITMAP bm = Blocks();
    Info info;
    info.h.biSize = sizeof info.h;
    info.h.biBitCount = 1;
    info.h.biHeight = 4;
    std::vector<BYTE> bits(16, 0xAA);
    ASSERT_EQ(GetDIBits(nullptr, bm, 0, 4, bits.data(), info.bmi(), DIB_RGB_COLORS), 4);
    EXPECT_EQ(info.h.biSizeImage, 16u);
    EXPECT_EQ(info.colors[0].rgbRed, 0);
    EXPECT_EQ(info.colors[1].rgbRed, 255);
    EXPECT_EQ(info.colors[1].rgbBlue, 255);
    // Bottom-up: DIB row 0 is the picture's bottom row (black, grey -> light).
    EXPECT_EQ(bits[0], 0x30);
    EXPECT_EQ(bits[4], 0x30);
    // Top rows: red is dark, white is light.
    EXPECT_EQ(bits[8], 0x30);
    EXPECT_EQ(bits[12], 0x30);
    // Top-down, and only two rows from row 1.
    info.h.biHeight = -4;
    std::fill(bits.begin(), bits.end(), 0);
    ASSERT_EQ(GetDIBits(nullptr, bm, 1, 9, bits.data(), info.bmi(), DIB_RGB_COLORS), 3);
    EXPECT_EQ(info.h.biHeight, -4);
    EXPECT_EQ(bits[0], 0x30);
    EXPECT_EQ(GetDIBits(nullptr, bm, 4, 1, bits.data(), info.bmi(), DIB_RGB_COLORS), 0);
    DeleteObject(bm);
}

TEST(GetDIBits, EightBitsTakeTheNearestCubeColour) {
    HBITMAP bm = Blocks();
    Info info;
    info.h.biSize = sizeof info.h;
    info.h.biBitCount = 8;
    info.h.biHeight = -4;
    std::vector<BYTE> bits(16, 0);
    ASSERT_EQ(GetDIBits(nullptr, bm, 0, 4, bits.data(), info.bmi(), DIB_RGB_COLORS), 4);
    EXPECT_EQ(info.colors[9].rgbRed, 32);
    EXPECT_EQ(info.colors[9].rgbGreen, 32);
    EXPECT_EQ(info.colors[64].rgbBlue, 64);
    // red 255 -> red step 7, no green, no blue; white -> 7 + 56 + 192; black 0; grey 128 -> 4 + 32 + 128.
    const BYTE want[4][4] = {{7, 7, 255, 255}, {7, 7, 255, 255}, {0, 0, 164, 164}, {0, 0, 164, 164}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(bits[size_t(y * 4 + x)], want[y][x]) << x << "," << y;
    const RGBQUAD grey = info.colors[164];
    EXPECT_EQ(grey.rgbRed, 128);
    EXPECT_EQ(grey.rgbGreen, 128);
    EXPECT_EQ(grey.rgbBlue, 128);
    DeleteObject(bm);
}

TEST(CreateDIBitmap, DrawsTheDibWhenAskedAndRefusesWhatStretchDIBitsRefuses) {
    // A 2 x 2 8-bit DIB, bottom-up: bottom row blue, blue; top row green, red.
    Info info;
    info.h.biSize = sizeof info.h;
    info.h.biWidth = 2;
    info.h.biHeight = 2;
    info.h.biPlanes = 1;
    info.h.biBitCount = 8;
    info.h.biClrUsed = 3;
    info.colors[0] = {255, 0, 0, 0};
    info.colors[1] = {0, 255, 0, 0};
    info.colors[2] = {0, 0, 255, 0};
    const BYTE bits[8] = {0, 0, 0, 0, 1, 2, 0, 0};
    HBITMAP bm = CreateDIBitmap(nullptr, &info.h, CBM_INIT, bits, info.bmi(), DIB_RGB_COLORS);
    ASSERT_NE(bm, nullptr);
    Info out;
    out.h.biSize = sizeof out.h;
    out.h.biBitCount = 24;
    out.h.biHeight = -2;
    std::vector<BYTE> px(16, 0);
    ASSERT_EQ(GetDIBits(nullptr, bm, 0, 2, px.data(), out.bmi(), DIB_RGB_COLORS), 2);
    // Top row: green then red (blue, green, red bytes).
    EXPECT_EQ(px[1], 255);
    EXPECT_EQ(px[5], 255);
    EXPECT_EQ(px[3], 0);
    // Bottom row: blue.
    EXPECT_EQ(px[8], 255);
    EXPECT_EQ(px[10], 0);
    DeleteObject(bm);
    HBITMAP blank = CreateDIBitmap(nullptr, &info.h, 0, nullptr, nullptr, DIB_RGB_COLORS);
    EXPECT_NE(blank, nullptr);
    DeleteObject(blank);
    info.h.biCompression = BI_RLE8;
    EXPECT_EQ(CreateDIBitmap(nullptr, &info.h, CBM_INIT, bits, info.bmi(), DIB_RGB_COLORS), nullptr);
}

}  // namespace
