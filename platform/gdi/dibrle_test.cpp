// Run-length DIB data expanded into rows, and drawn by StretchDIBits.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "dibrle.h"

namespace {

using Bytes = std::vector<BYTE>;

// The expanded picture as text, top row first, one hex digit a pixel.
std::string Expand(bool four, LONG w, LONG h, const Bytes& data, bool* ok = nullptr) {
    // Rows are padded to whole 32-bit words, as DIB rows are: 3 pixels at 4 bits make 12 bits,
    // which round up to 4 bytes.
    const size_t stride = (static_cast<size_t>(w) * (four ? 4 : 8) + 31) / 32 * 4;
    // The 0xEE fill makes bytes the expansion never clears print as E; a successful call zeroes
    // every row first, so E only shows after a refusal.
    Bytes out(stride * static_cast<size_t>(h), 0xEE);
    const bool done = delvo_gdi::ExpandRunLength(four, w, h, data.data(), data.size(), out.data(), stride);
    if (ok)
        *ok = done;
    std::string s;
    // DIB rows are stored bottom row first, so walking y down from h - 1 prints the top row first,
    // with '/' between rows and none after the last.
    for (LONG y = h - 1; y >= 0; --y) {
        for (LONG x = 0; x < w; ++x) {
            const BYTE* row = out.data() + static_cast<size_t>(y) * stride;
            // At 4 bits the even pixel is the high nibble of its byte and the odd pixel is the low
            // nibble.
            const int v = four ? ((x & 1) ? row[x / 2] & 0x0F : row[x / 2] >> 4) : row[x];
            s += "0123456789ABCDEF"[v & 0x0F];
        }
        s += y ? "/" : "";
    }
    return s;
}

// First case traced: runs of 2 x 1 and 2 x 2 fill the bottom row with 1122, the 0, 0 escape moves
// up a row, 4 x 3 fills the top row, and 0, 1 ends the bitmap, giving 3333/1122.
TEST(DibRunLength, ExpandsRunsLiteralsAndEscapes) {
    struct Case {
        const char* what;
        bool four;
        LONG w, h;
        Bytes data;
        const char* picture;  // top row first
    } cases[] = {
        {"runs, end of line, end of bitmap", false, 4, 2, {2, 1, 2, 2, 0, 0, 4, 3, 0, 1}, "3333/1122"},
        {"literal run padded to an even byte count", false, 4, 2, {0, 3, 5, 6, 7, 0, 1, 9, 0, 0, 1, 4}, "4000/5679"},
        {"delta skips right and up, skipped pixels index 0", false, 4, 3, {1, 1, 0, 2, 2, 1, 1, 2, 0, 1},
         "0000/0002/1000"},
        {"a run past the row's end is dropped", false, 3, 1, {9, 7, 0, 1}, "777"},
        {"no end mark: the data's end ends the picture", false, 3, 2, {3, 5}, "000/555"},
        {"an escape cut off", false, 3, 1, {1, 4, 0, 2, 9}, "400"},
        {"a literal run longer than the data", false, 3, 1, {1, 4, 0, 5, 1, 2}, "400"},
        {"rows above the top are dropped", false, 2, 1, {2, 6, 0, 0, 2, 7, 0, 0, 2, 8}, "66"},
        {"4 bits: a run alternates its two nibbles", true, 5, 1, {5, 0x12, 0, 1}, "12121"},
        {"4 bits: an odd literal run uses the high nibble last and pads", true, 6, 1,
         {0, 3, 0xAB, 0xC0, 3, 0x77, 0, 1}, "ABC777"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Expand(c.four, c.w, c.h, c.data), c.picture) << c.what;
    bool ok = true;
    // A zero width is refused before anything is written.
    Expand(false, 0, 1, {0, 1}, &ok);
    EXPECT_FALSE(ok);
}

TEST(DibRunLength, StretchDIBitsDrawsRunLengthData) {
    // A 4 x 2 colour target; the source's index i is grey i * 16.
    BITMAPINFOHEADER t = {};
    t.biSize = sizeof t;
    t.biWidth = 4;
    t.biHeight = 2;
    t.biPlanes = 1;
    t.biBitCount = 24;
    void* target = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateDIBSection(dc, (BITMAPINFO*)&t, DIB_RGB_COLORS, &target, nullptr, 0);
    ASSERT_TRUE(dc && bm && target);
    HGDIOBJ old = SelectObject(dc, bm);
    // The grey at (x, y), top row first (rows of 12 bytes, bottom row first).
    auto grey = [&](int x, int y) { return int(static_cast<const BYTE*>(target)[(1 - y) * 12 + 3 * x]); };
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD q[16];
    } info = {};
    info.h = t;
    info.h.biBitCount = 8;
    info.h.biClrUsed = 16;
    // Index i draws grey i * 16, so a grey read back and divided by 16 gives the index drawn.
    for (int i = 0; i < 16; ++i)
        info.q[i] = {BYTE(i * 16), BYTE(i * 16), BYTE(i * 16), 0};

    const Bytes rle8 = {2, 1, 2, 2, 0, 0, 4, 3, 0, 1};   // bottom 1 1 2 2, top 3 3 3 3
    info.h.biCompression = BI_RLE8;
    info.h.biSizeImage = DWORD(rle8.size());
    // StretchDIBits reports two rows drawn: the top-left 3 reads 48, the bottom-left 1 reads 16
    // and the bottom-right 2 reads 32.
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 2, 0, 0, 4, 2, rle8.data(), (BITMAPINFO*)&info, DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(grey(0, 0), 48);
    EXPECT_EQ(grey(0, 1), 16);
    EXPECT_EQ(grey(3, 1), 32);

    const Bytes rle4 = {4, 0x56, 0, 0, 4, 0x70, 0, 1};   // bottom 5 6 5 6, top 7 0 7 0
    info.h.biBitCount = 4;
    info.h.biCompression = BI_RLE4;
    info.h.biSizeImage = DWORD(rle4.size());
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 2, 0, 0, 4, 2, rle4.data(), (BITMAPINFO*)&info, DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(grey(0, 0), 112);
    EXPECT_EQ(grey(1, 0), 0);
    EXPECT_EQ(grey(1, 1), 96);

    // Refused: a top-down run-length DIB, one without its size, a 4-bit pixel under BI_RLE8.
    info.h.biHeight = -2;
    // Each refusal changes one field and restores it before the next, so each zero result has a
    // single cause.
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 2, 0, 0, 4, 2, rle4.data(), (BITMAPINFO*)&info, DIB_RGB_COLORS, SRCCOPY), 0);
    info.h.biHeight = 2;
    info.h.biSizeImage = 0;
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 2, 0, 0, 4, 2, rle4.data(), (BITMAPINFO*)&info, DIB_RGB_COLORS, SRCCOPY), 0);
    info.h.biSizeImage = DWORD(rle4.size());
    info.h.biCompression = BI_RLE8;
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 2, 0, 0, 4, 2, rle4.data(), (BITMAPINFO*)&info, DIB_RGB_COLORS, SRCCOPY), 0);
    // The bitmap is selected out before it is deleted, because GDI will not delete a bitmap that
    // is still selected into a DC.
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
}

}  // namespace
