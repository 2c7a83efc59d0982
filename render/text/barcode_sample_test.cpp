// The sample page's barcode line through the application's font and text
// calls: delvo print --sample as a process, the symbols read back from the
// download characters it defines and prints.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "delvo_program_test_support.h"
#include "platform/gdi/fontobj.h"
#include "raster_decode.h"

namespace {

// Whether the characters printed hold, one after another, the bitmaps of
// the glyphs of a face at an em (upright).
bool Prints(const std::vector<NVDECODEDIMAGE>& printed, const char16_t* face, ULONG em,
            const std::vector<HGLYPH>& glyphs) {
    FONTOBJ* fo = DelvoEngCreateBarcodeFontObj(face, nullptr, em);
    if (!fo) return false;
    auto same = [&](const NVDECODEDIMAGE& img, HGLYPH hg) {
        void* pv = nullptr;
        if (FONTOBJ_cGetGlyphs(fo, FO_GLYPHBITS, 1, &hg, &pv) != 1) return false;
        const GLYPHBITS* gb = static_cast<GLYPHDATA*>(pv)->gdf.pgb;
        return gb->sizlBitmap.cx == LONG(img.width) && gb->sizlBitmap.cy == LONG(img.height) &&
               std::equal(img.pixels.begin(), img.pixels.end(), gb->aj);
    };
    bool found = false;
    for (size_t at = 0; !found && at + glyphs.size() <= printed.size(); ++at) {
        found = true;
        for (size_t i = 0; found && i < glyphs.size(); ++i) found = same(printed[at + i], glyphs[i]);
    }
    DelvoEngDeleteFontObj(fo);
    return found;
}

TEST(BarcodeSample, SymbolsOnTheSamplePage) {
    const std::string delvo = DelvoProgram();
    if (delvo.empty()) GTEST_SKIP() << "the delvo program is not built";
    char dir[] = "/tmp/delvo-barcode-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string stream = SamplePageStream(delvo, dir);
    (void)!system(("rm -rf '" + std::string(dir) + "'").c_str());
    ASSERT_FALSE(stream.empty());
    // the download characters printed, in order
    std::vector<NVDECODEDIMAGE> printed;
    for (const NVPAGEMARK& m : NVPageMarks(stream))
        if (m.kind == NVPAGEMARK::CHARACTER) printed.push_back(m.image);
    ASSERT_FALSE(printed.empty());
    // em 500 dots for the EAN-13 (60 pt at 600 dpi), 216 for the Code 128 (26 pt).
    // 490123456789 and its check digit 4: guard, ABAABB, centre, set C, guard
    // (the blank in front draws nothing); then the human-readable line with
    // the first digit in front
    EXPECT_TRUE(Prints(printed, u"Norva EAN-13", 500, {15, 27, 38, 19, 20, 41, 42, 17, 33, 34, 35, 36, 37, 32, 15}));
    EXPECT_TRUE(Prints(printed, u"Norva EAN-13", 500, {74, 79, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 74}));
    // Delvo-2026: Start B, D e l v o -, Code C, 20, 26, check, Stop
    // (check (104 + 36 + 69*2 + 76*3 + 86*4 + 79*5 + 13*6 + 99*7 + 20*8 + 26*9) % 103 = 41)
    EXPECT_TRUE(Prints(printed, u"Norva Code128", 216, {204, 136, 169, 176, 186, 179, 113, 199, 120, 126, 141, 206}));
}

}  // namespace
