// The Windows 2000 resource module's barcode face names, device-font engine
// metrics and screen patterns, as their readers load them.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "common/models/model_resources500.h"
#include "platform/gdi/barcodefaces.h"
#include "win/module_table.h"

namespace {

// The module is built once from the resource table and kept in a static, so every test reads the
// same module.
HMODULE Module() {
    static HMODULE m = DelvoModuleFromTable("DLVRES500TEST.DLL", NVModelResourceTable500());
    return m;
}

// Answers null when the module has no resource of that type and id; only then is the size left
// unwritten.
const BYTE* Bytes(WORD type, WORD id, DWORD* size) {
    HRSRC r = FindResourceA(Module(), MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(type));
    if (!r) return nullptr;
    *size = SizeofResource(Module(), r);
    return static_cast<const BYTE*>(LockResource(LoadResource(Module(), r)));
}

// The face names must load at 10300-10325 exactly as the face table gives them.
TEST(ModelResources500, BarcodeFaceNamesOwnTheirStringIds) {
    for (int i = 0; i < 26; ++i) {
        WCHAR name[64] = {};
        ASSERT_GT(LoadStringW(Module(), 10300 + i, name, 64), 0) << i;
        EXPECT_EQ(std::u16string(name), std::u16string(delvo_bar::FaceName(i))) << i;
    }
    // the model strings whose language copies would fall on them moved
    WCHAR s[64] = {};
    // 10330 and 10350 are the model-language copies (id + 10000) of strings 330 and 350, so they
    // carry the plain text with no " (2)" mark.
    ASSERT_GT(LoadStringW(Module(), 10330, s, 64), 0);
    EXPECT_EQ(std::u16string(s), u"Output trays");
    ASSERT_GT(LoadStringW(Module(), 10350, s, 64), 0);
    EXPECT_EQ(std::u16string(s), u"Font card");
}

// The vertical twin of the double-byte font sits at 103 + 2000 = 2103, and its family carries the
// leading "@".
TEST(ModelResources500, DeviceFontEngineMetrics) {
    struct Case {
        WORD id;
        const char16_t* family;
        BYTE charset;
    } cases[] = {{101, u"Courier SWC", 0}, {102, u"Dutch801 SWM", 0}, {201, u"Letter Gothic SWC", 0},
                 {103, u"Mincho", 128}, {2103, u"@Mincho", 128}};
    for (const Case& c : cases) {
        DWORD size = 0;
        const BYTE* b = Bytes(519, c.id, &size);
        ASSERT_NE(b, nullptr) << c.id;
        IFIMETRICS m;
        ASSERT_GE(size, sizeof m);
        std::memcpy(&m, b, sizeof m);
        // The builder pads the block to a multiple of four and then sets cjThis, so it equals the
        // resource size.
        EXPECT_EQ(m.cjThis, size);
        ASSERT_LT(ULONG(m.dpwszUniqueName), size);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(b + m.dpwszFamilyName)), c.family);
        EXPECT_EQ(m.jWinCharSet, c.charset);
        EXPECT_GT(m.fwdUnitsPerEm, 0);
        EXPECT_EQ(m.fsSelection & (FM_SEL_ITALIC | FM_SEL_BOLD), 0);
    }
    DWORD size = 0;
    // Courier SWC has charset 0, so no twin exists at 101 + 2000.
    EXPECT_EQ(Bytes(519, 2101, &size), nullptr);  // only the double-byte font has a twin
}

TEST(ModelResources500, ScreenPatternsAreEightBitBitmapFiles) {
    for (WORD id = 1; id <= 4; ++id) {
        const LONG side = id == 4 ? 256 : 128;
        DWORD size = 0;
        const BYTE* b = Bytes(1001, id, &size);
        ASSERT_NE(b, nullptr) << id;
        // 1078 is the 14-byte file header, the 40-byte info header and the 256-entry, four-byte
        // palette, followed by one byte per pixel.
        ASSERT_EQ(size, 1078u + DWORD(side * side)) << id;
        EXPECT_EQ(b[0], 'B');
        EXPECT_EQ(b[1], 'M');
        DWORD bitsAt, header;
        LONG w, h;
        WORD bpp;
        std::memcpy(&bitsAt, b + 10, 4);
        std::memcpy(&header, b + 14, 4);
        std::memcpy(&w, b + 18, 4);
        std::memcpy(&h, b + 22, 4);
        std::memcpy(&bpp, b + 28, 2);
        EXPECT_EQ(bitsAt, 1078u);
        EXPECT_EQ(header, 40u);
        EXPECT_EQ(w, side);
        EXPECT_EQ(h, side);
        EXPECT_EQ(bpp, 8);
        // a threshold screen: its values spread over the whole range
        std::set<BYTE> values(b + 1078, b + size);
        EXPECT_EQ(*values.begin(), 0) << id;
        // The smallest screen (8 cells, three levels) gives indices 0-63 shifted left by 2, so its
        // top value is 252. The larger screens reach 255.
        EXPECT_GE(*values.rbegin(), 248) << id;
        // 64 is exactly the count of distinct values of the 8-cell screen.
        EXPECT_GE(values.size(), 64u) << id;
    }
}

}  // namespace
