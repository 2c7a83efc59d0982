// Logical palettes: selection into a device context, and deletion while
// selected.
#include <gtest/gtest.h>

#include "windows.h"
#include "win/palette.h"
#include "win/syscolor.h"

#include <algorithm>
#include <vector>

namespace {

HPALETTE TwoColours() {
    // Lays out a LOGPALETTE header followed by two entries, because LOGPALETTE itself declares
    // room for only one.
    struct {
        WORD version, count;
        PALETTEENTRY e[2];
    } lp{0x300, 2, {{255, 0, 0, 0}, {0, 0, 255, PC_NOCOLLAPSE}}};
    return CreatePalette(reinterpret_cast<const LOGPALETTE*>(&lp));
}

TEST(Palette, SelectedPerDcUntilDeselectedAndDeleted) {
    HPALETTE pal = TwoColours();
    ASSERT_NE(pal, nullptr);
    PALETTEENTRY e[3] = {};
    // A null buffer returns the entry count.
    EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 2u);
    // From start 1 only the second of the two entries remains, so e[0] holds the blue entry and
    // its flags.
    EXPECT_EQ(GetPaletteEntries(pal, 1, 3, e), 1u);
    EXPECT_EQ(e[0].peBlue, 255);
    EXPECT_EQ(e[0].peFlags, PC_NOCOLLAPSE);

    HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // A fresh memory DC reports the shared default palette, which has 20 entries.
    const HPALETTE def = DelvoSelectedPalette(a);
    EXPECT_EQ(GetPaletteEntries(def, 0, 0, nullptr), 20u);
    // Selecting into a DC that had no palette returns the default as the previous one.
    EXPECT_EQ(SelectPalette(a, pal, FALSE), def);
    EXPECT_EQ(DelvoSelectedPalette(a), pal);
    EXPECT_EQ(DelvoSelectedPalette(b), def);  // each DC has its own
    // Deletion fails while any DC has the palette selected and succeeds once it is swapped out.
    EXPECT_FALSE(DeleteObject(pal));          // still selected into a
    EXPECT_EQ(SelectPalette(a, def, FALSE), pal);
    EXPECT_TRUE(DeleteObject(pal));
    // The deleted handle is no longer accepted for selection.
    EXPECT_EQ(SelectPalette(a, pal, FALSE), nullptr);
    EXPECT_EQ(DelvoSelectedPalette(a), def);
    DeleteDC(a);
    DeleteDC(b);
}

TEST(Palette, SystemEntriesNearestIndexAndIndexedColours) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    // The asserts below expect an 8-bit display with a palette: 256 slots, 20 of them reserved.
    DelvoSetDisplay(8, TRUE);
    ASSERT_EQ(GetDeviceCaps(dc, SIZEPALETTE), 256);
    ASSERT_EQ(GetDeviceCaps(dc, NUMRESERVED), 20);
    std::vector<PALETTEENTRY> sys(256);
    ASSERT_EQ(GetSystemPaletteEntries(dc, 0, 256, sys.data()), 256u);
    // the reserved colours: black first, white last, nothing between
    EXPECT_EQ(RGB(sys[0].peRed, sys[0].peGreen, sys[0].peBlue), 0u);
    EXPECT_EQ(RGB(sys[255].peRed, sys[255].peGreen, sys[255].peBlue), 0xFFFFFFu);
    EXPECT_EQ(RGB(sys[9].peRed, sys[9].peGreen, sys[9].peBlue), RGB(166, 202, 240));
    // Slot 128 lies between the reserved bottom ten (0-9) and top ten (246-255), so it is black.
    EXPECT_EQ(RGB(sys[128].peRed, sys[128].peGreen, sys[128].peBlue), 0u);

    // Slot 20 is one of the free slots, given a colour that no reserved entry has.
    sys[20] = PALETTEENTRY{200, 100, 50, 0};
    // LOGPALETTE holds one entry, so room for 255 more is added to the block to make 256.
    std::vector<BYTE> block(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 256;
    std::copy(sys.begin(), sys.end(), lp->palPalEntry);
    HPALETTE pal = CreatePalette(lp);
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(200, 100, 50)), 20u);
    // Near-white matches slot 255, white at distance 75, rather than slot 246, (255,251,240) at
    // distance 126.
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(250, 250, 250)), 255u);
    // Black also fills every free slot except 20, and at equal distances the lowest index wins.
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(1, 0, 0)), 0u);  // black's first entry

    const HPALETTE old = SelectPalette(dc, pal, FALSE);
    EXPECT_EQ(DelvoResolveColor(dc, PALETTEINDEX(20)), RGB(200, 100, 50));
    EXPECT_EQ(DelvoResolveColor(dc, PALETTEINDEX(300)), 0u);  // past the end: black
    EXPECT_EQ(DelvoResolveColor(dc, RGB(1, 2, 3)), RGB(1, 2, 3));
    // text in a palette entry draws in that entry's colour
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 60;
    // A negative height makes a top-down DIB, so row 0 of bits is the top row.
    bi.bmiHeader.biHeight = -20;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bits, nullptr);
    const HGDIOBJ oldBm = SelectObject(dc, bm);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, PALETTEINDEX(20));
    ASSERT_TRUE(TextOutW(dc, 2, 2, u"HH", 2));
    int entry = 0, other = 0;
    for (int i = 0; i < 60 * 20; ++i) {
        const uint32_t p = static_cast<const uint32_t*>(bits)[i] & 0xFFFFFF;
        // A 32-bit DIB pixel stores blue, green and red in ascending bytes, so red 200 sits in
        // bits 16-23.
        if (p == 0x00C86432) ++entry;           // 200, 100, 50 as blue-first bytes
        else if (p != 0 && p != 0xFFFFFF) ++other;
    }
    EXPECT_GT(entry, 5);
    SelectObject(dc, oldBm);
    DeleteObject(bm);
    SelectPalette(dc, old, FALSE);
    DeleteObject(pal);

    // a display without palettes has no system palette
    DelvoSetDisplay(24, FALSE);
    // On a 24-bit display without a palette, both the system entries and the reserved count answer
    // 0.
    EXPECT_EQ(GetSystemPaletteEntries(dc, 0, 256, sys.data()), 0u);
    EXPECT_EQ(GetDeviceCaps(dc, NUMRESERVED), 0);
    // The 8-bit palette display is put back after the test.
    DelvoSetDisplay(8, TRUE);
    DeleteDC(dc);
}

}  // namespace
