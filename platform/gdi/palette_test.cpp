// Logical palettes: selection into a device context, and deletion while
// selected.
#include <gtest/gtest.h>

#include "windows.h"
#include "win/palette.h"

namespace {

HPALETTE TwoColours() {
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
    EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 2u);
    EXPECT_EQ(GetPaletteEntries(pal, 1, 3, e), 1u);
    EXPECT_EQ(e[0].peBlue, 255);
    EXPECT_EQ(e[0].peFlags, PC_NOCOLLAPSE);

    HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const HPALETTE def = DelvoSelectedPalette(a);
    EXPECT_EQ(GetPaletteEntries(def, 0, 0, nullptr), 20u);
    EXPECT_EQ(SelectPalette(a, pal, FALSE), def);
    EXPECT_EQ(DelvoSelectedPalette(a), pal);
    EXPECT_EQ(DelvoSelectedPalette(b), def);  // each DC has its own
    EXPECT_FALSE(DeleteObject(pal));          // still selected into a
    EXPECT_EQ(SelectPalette(a, def, FALSE), pal);
    EXPECT_TRUE(DeleteObject(pal));
    EXPECT_EQ(SelectPalette(a, pal, FALSE), nullptr);
    EXPECT_EQ(DelvoSelectedPalette(a), def);
    DeleteDC(a);
    DeleteDC(b);
}

}  // namespace
