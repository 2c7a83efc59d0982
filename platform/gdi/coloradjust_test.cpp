// A picture halftoned into a printer's memory DC: the bitmap the DC makes,
// and the colour adjustment the stretch applies.
#include <gtest/gtest.h>

#include <vector>

#include "engine_test_support.h"
#include "win/dib.h"
#include "windows.h"

namespace {

using engine_test::DriverTest;

// Each test gets a driver installed under the name "CATEST", and dc_ is the DC the DriverTest
// fixture provides.
class ColorAdjust : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        // HasFatalFailure skips the install when the base SetUp has already failed.
        if (HasFatalFailure()) return;
        Install("CATEST", "Adjusted", engine_test::Driver{});
    }
    // Halftones a 4 x 4 grey picture of one level onto 8 x 8 pixels of a
    // 1-bit bitmap of the printer's memory DC, after `adjust` on the DC;
    // the number of black pixels.
    int BlackAfter(BYTE level, bool (*adjust)(HDC)) {
        // A memory DC made from the printer DC, so CreateCompatibleBitmap gives it a 1-bit bitmap.
        HDC mem = CreateCompatibleDC(dc_);
        EXPECT_NE(mem, nullptr);
        HBITMAP bm = CreateCompatibleBitmap(mem, 8, 8);
        EXPECT_NE(bm, nullptr);
        HGDIOBJ old = SelectObject(mem, bm);
        EXPECT_NE(old, nullptr);
        // The return value is the previous mode, and a new DC starts at BLACKONWHITE.
        EXPECT_EQ(SetStretchBltMode(mem, HALFTONE), BLACKONWHITE);
        EXPECT_TRUE(adjust(mem));
        struct {
            BITMAPINFOHEADER h;
            RGBQUAD q[256];
        } bi{};
        // A bottom-up 8 bpp header with 256 grey entries (entry i is i, i, i). Four pixels of 8
        // bits fill a 4-byte row, so 16 bytes hold the picture.
        bi.h = {sizeof(BITMAPINFOHEADER), 4, 4, 1, 8, BI_RGB, 0, 0, 0, 256, 0};
        for (int i = 0; i < 256; i++) bi.q[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
        std::vector<BYTE> bits(16, level);
        // StretchDIBits returns the absolute source height, here 4.
        EXPECT_EQ(StretchDIBits(mem, 0, 0, 8, 8, 0, 0, 4, 4, bits.data(), reinterpret_cast<BITMAPINFO*>(&bi),
                                DIB_RGB_COLORS, SRCCOPY),
                  4);
        // Puts the old bitmap back before the DC goes, so bm is no longer selected when it is read
        // and deleted.
        SelectObject(mem, old);
        DeleteDC(mem);
        struct {
            BITMAPINFOHEADER h;
            RGBQUAD q[2];
        } out{};
        out.h.biSize = sizeof(BITMAPINFOHEADER);
        out.h.biBitCount = 1;
        // An 8-pixel row at 1 bpp is padded to 4 bytes, and only the first byte of each row holds
        // pixels.
        std::vector<BYTE> rows(8 * 4);
        EXPECT_EQ(GetDIBits(dc_, bm, 0, 8, rows.data(), reinterpret_cast<BITMAPINFO*>(&out), DIB_RGB_COLORS), 8);
        DeleteObject(bm);
        int black = 0;
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) black += !(rows[size_t(y) * 4] & (0x80 >> x));
        return black;
    }
};

// The fields in order are: size, no flags, illuminant 0, the three gammas at 10000, reference
// black 0, reference white 10000, then contrast, brightness, colourfulness and tint at 0. All are
// inside SetColorAdjustment's ranges.
const COLORADJUSTMENT kPlain{sizeof(COLORADJUSTMENT), 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0};

TEST_F(ColorAdjust, PrinterMemoryDcMakesOneBitBitmaps) {
    HDC mem = CreateCompatibleDC(dc_);
    // An odd width of 33 still gives 1 bit a pixel, and the width is kept as asked.
    HBITMAP bm = CreateCompatibleBitmap(mem, 33, 5);
    BITMAP info{};
    ASSERT_EQ(GetObjectW(bm, sizeof info, &info), int(sizeof info));
    EXPECT_EQ(info.bmBitsPixel, 1);
    EXPECT_EQ(info.bmWidth, 33);
    DeleteObject(bm);
    DeleteDC(mem);
    // Memory DCs of the display, also one made from another, keep making
    // display bitmaps; one made from a printer's memory DC is a printer's.
    HDC screen = CreateCompatibleDC(nullptr);
    HDC fromScreen = CreateCompatibleDC(screen);
    HDC printerMem = CreateCompatibleDC(dc_);
    HDC fromPrinter = CreateCompatibleDC(printerMem);
    const struct {
        HDC dc;
        WORD bits;
    } cases[] = {{screen, 32}, {fromScreen, 32}, {fromPrinter, 1}};
    for (const auto& c : cases) {
        bm = CreateCompatibleBitmap(c.dc, 4, 4);
        ASSERT_EQ(GetObjectW(bm, sizeof info, &info), int(sizeof info));
        EXPECT_EQ(info.bmBitsPixel, c.bits);
        DeleteObject(bm);
    }
    for (HDC dc : {fromPrinter, printerMem, fromScreen, screen}) DeleteDC(dc);
}

TEST_F(ColorAdjust, HalftoneTakesTheDcsAdjustment) {
    auto none = [](HDC) { return true; };
    auto plain = [](HDC h) { return SetColorAdjustment(h, &kPlain) != FALSE; };
    auto negative = [](HDC h) {
        COLORADJUSTMENT a = kPlain;
        a.caFlags = CA_NEGATIVE;
        return SetColorAdjustment(h, &a) != FALSE;
    };
    auto darker = [](HDC h) {
        COLORADJUSTMENT a = kPlain;
        a.caBrightness = -100;
        return SetColorAdjustment(h, &a) != FALSE;
    };
    // White leaves no black pixels, with or without a plain adjustment. A negative adjustment
    // turns white into all 64 black and black into none.
    EXPECT_EQ(BlackAfter(255, none), 0);
    EXPECT_EQ(BlackAfter(255, plain), 0);
    EXPECT_EQ(BlackAfter(255, negative), 64);
    EXPECT_EQ(BlackAfter(0, negative), 0);
    // Mid grey halftones to a mix, strictly between a quarter and three quarters of the 64 pixels,
    // and a brightness of -100 adds black.
    const int mid = BlackAfter(128, plain);
    EXPECT_GT(mid, 16);
    EXPECT_LT(mid, 48);
    EXPECT_GT(BlackAfter(128, darker), mid);
}

// Each case moves one field just past the edge its range allows, for example a green gamma of 2499
// against the lowest accepted value of 2500.
TEST_F(ColorAdjust, RecordsOutsideTheRangesAreRefused) {
    HDC mem = CreateCompatibleDC(dc_);
    struct Case {
        const char* what;
        void (*change)(COLORADJUSTMENT&);
    } cases[] = {
        {"size", [](COLORADJUSTMENT& a) { a.caSize = 0; }},
        {"flags", [](COLORADJUSTMENT& a) { a.caFlags = 0x4; }},
        {"illuminant", [](COLORADJUSTMENT& a) { a.caIlluminantIndex = 9; }},
        {"gamma", [](COLORADJUSTMENT& a) { a.caGreenGamma = 2499; }},
        {"black", [](COLORADJUSTMENT& a) { a.caReferenceBlack = 4001; }},
        {"white", [](COLORADJUSTMENT& a) { a.caReferenceWhite = 5999; }},
        {"contrast", [](COLORADJUSTMENT& a) { a.caContrast = 101; }},
        {"tint", [](COLORADJUSTMENT& a) { a.caRedGreenTint = -101; }},
    };
    for (const Case& c : cases) {
        COLORADJUSTMENT a = kPlain;
        c.change(a);
        // Clearing the error first means the check sees only the code this call sets.
        SetLastError(0);
        EXPECT_FALSE(SetColorAdjustment(mem, &a)) << c.what;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << c.what;
    }
    EXPECT_FALSE(SetColorAdjustment(mem, nullptr));
    // A handle that names no DC is refused.
    EXPECT_FALSE(SetColorAdjustment(reinterpret_cast<HDC>(0x1234), &kPlain));
    EXPECT_TRUE(SetColorAdjustment(mem, &kPlain));
    // The printer DC itself takes an adjustment as well.
    EXPECT_TRUE(SetColorAdjustment(dc_, &kPlain));
    DeleteDC(mem);
}

}  // namespace
