// The watermark preview's bitmap: BMP files read, scaled and recoloured, and
// the text fitting on a font's metrics.
#include <cstdio>
#include <cstring>
#include <vector>
#include "dialog_fixture.h"
#include "outside/recstore/recstore.h"
#include "win/syscolor.h"
#include "watermark.h"
#include "wm_test_support.h"

namespace {

// Each test runs on a 32-bit display, and TearDown returns it to 8 bits. The base fixture is set
// up before the display is changed and torn down after it is restored.
class WatermarkBitmap : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        DelvoSetDisplay(32, TRUE);
    }
    void TearDown() override {
        DelvoSetDisplay(8, TRUE);
        DialogFixture::TearDown();
    }
    // A record whose watermark is the bitmap file name (in the driver directory).
    UiData* withFile(const std::string& name, const std::vector<BYTE>& bytes, WORD id = 7) {
        // Every call writes the same name over the previous file, so each case reads only its own
        // bytes. Kind 0 with the file's path as the text makes the record's watermark a bitmap.
        wmtest::WriteFile(dir_ + "/" + name, bytes);
        UiData* u = record("P1");
        NVStampMark* m = NVStampOf(u);
        m->Id = id;
        m->Kind = 0;
        std::snprintf(m->Text, sizeof m->Text, "%s", driverFile(name).c_str());
        return u;
    }
};

// Every accepted case is read as a user bitmap, so the kept copy is the 8-bit preview with a
// 256-entry table. The 40 x 20 size survives because 40 is not a multiple of 16 and is under 200.
TEST_F(WatermarkBitmap, ReadDibTakesTheHeadersItShouldAndRefusesTheRest) {
    struct Case {
        const char* what;
        std::vector<BYTE> file;
        int result;
        int width, height, colors;
    };
    // One byte short of the pixel rows: the image no longer fits in what follows the colour table.
    std::vector<BYTE> cut = wmtest::Bmp(40, 20, 24);
    cut.resize(cut.size() - 1);
    std::vector<BYTE> notBm = wmtest::Bmp(8, 8, 8);
    notBm[0] = 'X';
    // Byte 14 is the info header's size field.
    std::vector<BYTE> header64 = wmtest::Bmp(8, 8, 8);
    header64[14] = 64;
    std::vector<BYTE> used = wmtest::Bmp(8, 8, 1);
    used[14 + 32] = 3;  // three colours for a 1-bit image
    // File offset 20 is the third byte of the width field at 18. Setting it to 1 adds 65536, which
    // is beyond the 0xFFFF the preview rules allow.
    std::vector<BYTE> wide = wmtest::Bmp(8, 8, 8);
    wide[14 + 6] = 1;  // a width of 65544: more than GetDibWidth reads
    const Case cases[] = {
        {"1 bit", wmtest::Bmp(40, 20, 1), NV_READDIB_OK, 40, 20, 256},
        {"4 bits", wmtest::Bmp(40, 20, 4), NV_READDIB_OK, 40, 20, 256},
        {"8 bits", wmtest::Bmp(40, 20, 8), NV_READDIB_OK, 40, 20, 256},
        {"24 bits", wmtest::Bmp(40, 20, 24), NV_READDIB_OK, 40, 20, 256},
        {"core header, 3-byte entries", wmtest::Bmp(40, 20, 8, 12), NV_READDIB_OK, 40, 20, 256},
        {"108-byte header", wmtest::Bmp(40, 20, 4, 108), NV_READDIB_OK, 40, 20, 256},
        {"top-down", wmtest::Bmp(40, 20, 8, 40, true), NV_READDIB_OK, 40, 20, 256},
        {"pixel data cut short", cut, NV_READDIB_NOT_BITMAP, 0, 0, 0},
        {"not BM", notBm, NV_READDIB_NOT_BITMAP, 0, 0, 0},
        {"64-byte header", header64, NV_READDIB_NOT_BITMAP, 0, 0, 0},
        {"more colours than bits", used, NV_READDIB_NOT_BITMAP, 0, 0, 0},
        {"too wide", wide, NV_READDIB_NOT_BITMAP, 0, 0, 0},
        {"file header cut", std::vector<BYTE>{'B', 'M', 0}, NV_READDIB_NO_FILE, 0, 0, 0},
    };
    // Each case frees its bitmaps at the end, so the null checks on failure see only what that
    // case's ReadDib left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UiData* u = withFile("case.bmp", c.file);
        // 0 selects the 8-bit preview in ReadDib.
        u->bStampBuiltIn = 0;
        EXPECT_EQ(ReadDib(nullptr, u), c.result);
        if (c.result == NV_READDIB_OK) {
            ASSERT_NE(u->pStampDibOrig, nullptr);
            EXPECT_EQ(GetDibWidth(u->pStampDibOrig), c.width);
            EXPECT_EQ(GetDibHeight(u->pStampDibOrig), DWORD(c.height));
            EXPECT_EQ(DibNumColors(u->pStampDibOrig), DWORD(c.colors));
            // A user's bitmap is previewed at 8 bits; its left half dark, right half light.
            const BYTE* bits = GetDibBitsAddr(u->pStampDibOrig);
            const BYTE* table = (const BYTE*)u->pStampDibOrig + 40;
            // Blue plus red of the table entry a pixel points at. Pixel 0 is in the black left
            // half and pixel 39 in the white right half, and every row is the same, so the row
            // order of the copy does not matter.
            EXPECT_LT(table[4 * bits[0]] + table[4 * bits[0] + 2], 100);
            EXPECT_GT(table[4 * bits[39]] + table[4 * bits[39] + 2], 400);
        } else {
            EXPECT_EQ(u->pStampDibOrig, nullptr);
            EXPECT_EQ(u->pStampDib, nullptr);
        }
        NVFreeStampDibs(u);
    }
    // A name that opens nothing fails at CreateFileA, before any header is read.
    UiData* u = record("P1");
    std::strcpy(NVStampOf(u)->Text, driverFile("missing.bmp").c_str());
    EXPECT_EQ(ReadDib(nullptr, u), NV_READDIB_NO_FILE);
}

// A file of exactly the limit passes, because ReadDib refuses only sizes above it. The padding
// after the pixels is never read as image data.
TEST_F(WatermarkBitmap, FilesUpTo15MegabytesAreRead) {
    std::vector<BYTE> big = wmtest::Bmp(2048, 2048, 24);
    big.resize(NV_READDIB_MAX_FILE, 0);
    // The size field at offset 2 is patched to the padded length, low three bytes only.
    big[2] = BYTE(NV_READDIB_MAX_FILE), big[3] = BYTE(NV_READDIB_MAX_FILE >> 8), big[4] = BYTE(NV_READDIB_MAX_FILE >> 16);
    UiData* u = withFile("big.bmp", big);
    EXPECT_EQ(ReadDib(nullptr, u), NV_READDIB_OK);
    EXPECT_EQ(GetDibWidth(u->pStampDibOrig), 128);  // 2048 is a multiple of 16
    NVFreeStampDibs(u);
    // One byte more is refused before anything is allocated.
    big.push_back(0);
    u = withFile("bigger.bmp", big);
    EXPECT_EQ(ReadDib(nullptr, u), NV_READDIB_TOO_LARGE);
    EXPECT_EQ(u->pStampDib, nullptr);
}

// A long side that is a multiple of 16 becomes 128 and scales the short side; otherwise both halve
// until the long side is at most 200. For 1000 x 3, this goes 500 x 1, 250 x 0, 125 x 0, and the
// height is then raised to 1.
TEST_F(WatermarkBitmap, PreviewSizesHalveOrBecome128) {
    const struct {
        int w, h, sw, sh;
    } cases[] = {{300, 200, 150, 100}, {256, 128, 128, 64}, {128, 256, 64, 128}, {90, 60, 90, 60}, {1000, 3, 125, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        UiData* u = withFile("size.bmp", wmtest::Bmp(c.w, c.h, 24));
        ASSERT_EQ(ReadDib(nullptr, u), NV_READDIB_OK);
        EXPECT_EQ(GetDibWidth(u->pStampDibOrig), c.sw);
        EXPECT_EQ(GetDibHeight(u->pStampDibOrig), DWORD(c.sh));
        // The 8-bit copy: 40-byte header, 256 four-byte entries, then rows padded to 4 bytes.
        EXPECT_EQ(u->dwStampDibSize, 40 + 256 * 4 + DWORD((c.sw + 3) / 4 * 4 * c.sh));
        NVFreeStampDibs(u);
    }
}

// The system file holds ids 0 and 7 and the user file holds id 9. Each case's expectations rest on
// 7 being previewed as a built-in bitmap and 9 as a user one.
TEST_F(WatermarkBitmap, BuiltInBitmapsTakeColourAndIntensityUserBitmapsFullStrength) {
    NVStampMark builtIn = wmtest::Mark(0, "logo.bmp", 0x0003);
    NVStampMark own = wmtest::Mark(0, "own.bmp", 0x0000);
    const NVTagFileRecord master[] = {{0, NVTAG_KIND_WATERMARK, "Template", &builtIn, sizeof builtIn},
                                      {7, NVTAG_KIND_WATERMARK, "Logo", &builtIn, sizeof builtIn}};
    const NVTagFileRecord user[] = {{9, NVTAG_KIND_WATERMARK, "Own", &own, sizeof own}};
    ASSERT_TRUE(NVTagWriteFile(driverFile("NVWMKSYS.DAT").c_str(), master, 2));
    ASSERT_TRUE(NVTagWriteFile(driverFile("NVWMKU0.WMU").c_str(), user, 1));
    struct Case {
        const char* what;
        WORD id;
        DWORD color;
        WORD density;
        int bpp;
        BYTE dark[3];  // blue, green, red
    };
    // Red at 50 lightens blue and green to 128. A 4-bit display forces full strength, so the same
    // red stays pure.
    const Case cases[] = {
        {"built-in red at 50", 7, 0x0000FF, 50, 32, {128, 128, 255}},
        {"built-in blue at 100", 7, 0xFF0000, 100, 32, {255, 0, 0}},
        {"built-in mixed colour shows black", 7, 0x123456, 100, 32, {0, 0, 0}},
        {"user bitmap ignores the intensity", 9, 0x0000FF, 50, 32, {0, 0, 0}},
        {"a 4-bit display ignores the intensity", 7, 0x0000FF, 50, 4, {0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DelvoSetDisplay(c.bpp, TRUE);
        // 300 x 200 halves to a 150 x 100 preview.
        UiData* u = withFile("logo.bmp", wmtest::Bmp(300, 200, 1), c.id);
        NVStampMark* m = NVStampOf(u);
        m->Color = c.color;
        m->Density = c.density;
        InitializeShowStampMark(nullptr, u);
        ASSERT_NE(u->pStampDib, nullptr);
        const BYTE* dib = (const BYTE*)u->pStampDib;
        EXPECT_EQ(dib[14], c.id == 7 ? 1 : 8) << "built-in bitmaps are previewed at 1 bit";
        const BYTE* bits = GetDibBitsAddr(u->pStampDib);
        const BYTE* table = dib + 40;
        // In the 1-bit copy the top bit of byte 0 is pixel 0. Byte 18's top bit is pixel 144, in
        // the right half of 150. In the 8-bit copy, byte 149 is the last pixel of the first row.
        const unsigned darkIndex = c.id == 7 ? (bits[0] >> 7) : bits[0];
        const unsigned lightIndex = c.id == 7 ? (bits[18] >> 7) & 1 : bits[149];
        EXPECT_EQ(table[4 * darkIndex], c.dark[0]);
        EXPECT_EQ(table[4 * darkIndex + 1], c.dark[1]);
        EXPECT_EQ(table[4 * darkIndex + 2], c.dark[2]);
        // White: the paper entry of a 1-bit copy, the cube's lightest colour (224, 224, 192) of an 8-bit one.
        EXPECT_EQ(table[4 * lightIndex] + table[4 * lightIndex + 1] + table[4 * lightIndex + 2],
                  c.id == 7 ? 3 * 255 : 224 + 224 + 192);
        // Repeated intensity changes start from the pristine copy.
        m->Density = 100;
        // Each call first copies the original over the preview, so two calls give what one gives.
        // After red at 50, green returns to 0 instead of staying at 128.
        DensityControl(nullptr, u);
        DensityControl(nullptr, u);
        if (c.id == 7 && c.bpp == 32 && c.color == 0x0000FF) {
            EXPECT_EQ(table[4 * darkIndex + 1], 0);
        }
        NVFreeStampDibs(u);
    }
}

// The ratio is width * 100 / height: 300 x 200 gives 150, and a top-down height of 400 counts as
// 400. 60000 x 1 gives 6000000, which is held at 0x7FFF.
TEST_F(WatermarkBitmap, AspectOfTheFileAndItsBox) {
    const struct {
        const char* what;
        std::vector<BYTE> file;
        SHORT ratio;
    } cases[] = {
        {"300 x 200", wmtest::Bmp(300, 200, 8), 150},
        {"top-down 100 x 400", wmtest::Bmp(100, 400, 8, 40, true), 25},
        {"core 64 x 32", wmtest::Bmp(64, 32, 1, 12), 200},
        {"ratio beyond 16 bits is kept within them", wmtest::Bmp(60000, 1, 1), 0x7FFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UiData* u = withFile("aspect.bmp", c.file);
        u->sMarkRatio = 0;
        CalcMarkRatio(u, NVStampOf(u));
        EXPECT_EQ(u->sMarkRatio, c.ratio);
    }
    // A path that opens nothing leaves the ratio as it was.
    UiData* u = withFile("gone.bmp", wmtest::Bmp(8, 8, 8));
    std::strcpy(NVStampOf(u)->Text, driverFile("nothing.bmp").c_str());
    u->sMarkRatio = 0;
    CalcMarkRatio(u, NVStampOf(u));
    EXPECT_EQ(u->sMarkRatio, 0);
    RECT box{1, 1, 1, 1};
    ModifyWaterMarkPos(&box, u, NVStampOf(u));
    EXPECT_EQ(box.right - box.left, 0) << "an unmeasured bitmap has no box";

    // Twice as wide as high at size 50 on portrait A4: half the page wide.
    u = withFile("wide.bmp", wmtest::Bmp(200, 100, 8));
    // 200 x 100 is twice as wide as high. At size 50 on a 2100 page width it is 1050 wide and 525
    // high, and 525 is about 17 hundredths of 2970, which the expected boxes' heights match.
    NVStampMark* m = NVStampOf(u);
    u->pDevmode->dmPaperWidth = 2100;
    u->pDevmode->dmPaperLength = 2970;
    u->pDevmode->dmOrientation = DMORIENT_PORTRAIT;
    m->Size = 50;
    u->sMarkRatio = 0;
    // Position 0 centres the box; positions 1 to 4 put it in the top-left, top-right, bottom-left
    // and bottom-right corners.
    const struct {
        WORD position;
        RECT want;
    } places[] = {{0, {25, 41, 75, 59}}, {1, {0, 0, 50, 17}}, {2, {50, 0, 100, 17}}, {3, {0, 83, 50, 100}},
                  {4, {50, 83, 100, 100}}};
    for (const auto& p : places) {
        m->Position = p.position;
        ModifyWaterMarkPos(&box, u, m);
        EXPECT_EQ(box.left, p.want.left) << p.position;
        EXPECT_EQ(box.top, p.want.top) << p.position;
        EXPECT_EQ(box.right, p.want.right) << p.position;
        EXPECT_EQ(box.bottom, p.want.bottom) << p.position;
    }
    u->pDevmode->dmPaperWidth = 0;
    ModifyWaterMarkPos(&box, u, m);
    EXPECT_EQ(box.right, 0) << "a paper without width has no box";
}

TEST_F(WatermarkBitmap, TextFitsTheExtentOnFixedAndDoubleByteMetrics) {
    // A fixed-pitch metrics record (single 10, double 20, cell 40) and a
    // proportional one (widths 5 + index).
    std::vector<BYTE> fixed(58, 0), prop(58 + 2 * 96, 0);
    auto put16 = [](std::vector<BYTE>& v, size_t at, WORD x) {
        v[at] = BYTE(x);
        v[at + 1] = BYTE(x >> 8);
    };
    // Offset 24 is the cell height, 28 the single-byte width and 30 the double-byte width.
    put16(fixed, 24, 40), put16(fixed, 28, 10), put16(fixed, 30, 20);
    fixed[20] = 128;  // Shift-JIS
    put16(prop, 24, 40), put16(prop, 28, 10);
    prop[26] = 1;  // variable pitch
    // The widths cover 0x20 to 0x7F, and default index 0 is the width 5.
    prop[32] = 0x20, prop[33] = 0x7F, prop[34] = 0;
    for (int i = 0; i < 96; ++i)
        put16(prop, 58 + 2 * size_t(i), WORD(5 + i));
    // The metrics are found by resource id 1 or 2; font 3 has no record, which gives 0.
    const DelvoResource res[] = {{MAKEINTRESOURCEA(NV_RT_FONTMETRICS), MAKEINTRESOURCEA(1), fixed.data(), DWORD(fixed.size())},
                                 {MAKEINTRESOURCEA(NV_RT_FONTMETRICS), MAKEINTRESOURCEA(2), prop.data(), DWORD(prop.size())}};
    const DelvoModuleTable table = {nullptr, 0, res, 2, nullptr, 0, nullptr};
    HMODULE mod = DelvoModuleFromTable("wmfonts.dll", &table);
    const struct {
        const char* what;
        WORD font;
        DWORD extent;
        const char* text;
        DWORD width, height;
    } cases[] = {
        // "AB" + one double-byte character: 10 + 10 + 20 = 40; 400 fits at 10000/1000.
        {"double-byte character", 1, 400, "AB\x82\xA0", 400, 400},
        // A lone lead byte at the end counts as a single byte.
        {"lead byte at the end", 1, 300, "AB\x82", 300, 400},
        // 'A' = 0x41 -> 5 + 33 = 38, 'B' 39: 77; 100 * 1000 / 77 = 1298 -> 99.
        {"proportional", 2, 100, "AB", 99, 51},
        // Outside first..last: the default character's width (5).
        {"outside the table", 2, 50, "\x90\x90", 50, 200},
        {"no width at all", 2, 100, "", 0, 0},
        {"no metrics", 3, 100, "AB", 0, 0},
    };
    // The height follows the same scale as the width. For "AB" in font 2, the 40-unit cell at
    // 1298/1000 gives 51. The double-byte case gives 40 * 10000 / 1000 = 400.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DWORD r = NVGetStampStringSize(mod, c.font, c.extent, c.text);
        // The result packs the width in the low 16 bits and the height in the high 16.
        EXPECT_EQ(r & 0xFFFF, c.width);
        EXPECT_EQ(r >> 16, c.height);
    }
}

}  // namespace
