// Barcode symbols read by a scanner: the driver's byte stream composed into
// a page at 600 dpi and every symbol decoded with zbar. What scans is
// decided by the driver's placement and edge corrections of the faces'
// glyphs, as on a printer: each symbology typed on its own, and the sample
// page of delvo print --sample as a process.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "delvo_program_test_support.h"
#include "drawing.h"
#include "page_compose_test_support.h"
#include "platform/gdi/fontobj.h"
#include "render/text/barcode_scan.h"
#include "test_support.h"
#include "text/barcode_out.h"
#include "text/text_test_support.h"

namespace {

using barscan::Scan;
using barscan::Symbol;

// One symbol typed at (3000, 3000) in a face turned by angle, as the
// stream of DrvTextOut.
std::string Typed(const char16_t* face, ULONG em, LONG angle, const std::u16string& text) {
    static const DelvoModuleTable own = {nullptr, 0, nullptr, 0, NVBarcodeFaceStrings().data(),
                                         DWORD(NVBarcodeFaceStrings().size()), nullptr};
    FontDev d(DelvoModuleFromTable("barcode_scan_test.dll", NVModuleTableWithModels(&own)), 1);
    BlockRecorder r;
    d.pdev->Chnl = r.ch;
    d.pdev->Chnl.lJobId = 7;
    d.pdev->PrinterStatus.ptPrintable = {6000, 6000};
    NVStartBlockChnl(&d.pdev->Chnl);
    SURFOBJ so{};
    so.dhpdev = d.dh();
    CLIPOBJ clip{};
    clip.iDComplexity = DC_RECT;
    clip.rclBounds = {0, 0, 6000, 6000};
    BRUSHOBJ black{0, nullptr};
    const double a = angle * 3.14159265358979323846 / 1800;
    const XFORM xf{FLOAT(std::cos(a)), FLOAT(-std::sin(a)), FLOAT(std::sin(a)), FLOAT(std::cos(a)), 0, 0};
    FONTOBJ* f = DelvoEngCreateBarcodeFontObj(face, &xf, em);
    if (!f) return {};
    // laid out by the face's advances
    std::vector<GLYPHPOS> gp;
    POINTL at{3000, 3000};
    for (char16_t c : text) {
        const HGLYPH hg = DelvoEngGlyphOfChar(f, c);
        gp.push_back({hg, nullptr, at});
        POINTL adv{};
        DelvoEngGlyphAdvance(f, hg, &adv);
        at.x += adv.x, at.y += adv.y;
    }
    RECTL bk{0, 0, 6000, 6000};
    STROBJ* str = DelvoEngCreateStrObj(gp.data(), ULONG(gp.size()), text.c_str(), 0, 0, &bk, 0);
    const BOOL ok = DrvTextOut(&so, str, f, &clip, nullptr, nullptr, &black, &black, nullptr, 0x0D0D);
    DelvoEngDeleteStrObj(str);
    DelvoEngDeleteFontObj(f);
    r.ch = d.pdev->Chnl;
    NVFlushChnl(&r.ch);
    return ok ? r.Stream() : std::string();
}

TEST(BarcodeScan, EachSymbologyAtEachQuarterTurn) {
    const struct {
        const char16_t* face;
        ULONG em;
        const char16_t* text;
        Symbol symbol;
    } cases[] = {
        {u"Norva EAN-13", 500, u"490123456789", {"EAN-13", "4901234567894"}},
        {u"Norva JAN-13", 500, u"400638133393", {"EAN-13", "4006381333931"}},
        {u"Norva UPC-A", 500, u"03600029145", {"UPC-A", "036000291452"}},
        {u"Norva JAN-8", 433, u"4901234", {"EAN-8", "49012347"}},
        {u"Norva EAN-8", 433, u"9638507", {"EAN-8", "96385074"}},
        {u"Norva UPC-E", 500, u"425261", {"UPC-E", "04252614"}},
        {u"Norva JAN-13 Short", 300, u"490123456789", {"EAN-13", "4901234567894"}},
        {u"Norva JAN-8 Short", 300, u"4901234", {"EAN-8", "49012347"}},
        {u"Norva Code128", 216, u"Delvo-2026", {"CODE-128", "Delvo-2026"}},
        {u"Norva Code128", 300, u"AB12", {"CODE-128", "AB12"}},
        {u"Norva ITF CD", 216, u"1234567", {"I2/5", "12345670"}},
        {u"Norva ITF Num", 300, u"123456", {"I2/5", "123456"}},
        {u"Norva Code39 CD", 216, u"DELVO-26", {"CODE-39", "DELVO-26I"}},
        {u"Norva Code39 Num", 300, u"CODE39", {"CODE-39", "CODE39"}},
        {u"Norva NW-7 CD", 216, u"A12345B", {"Codabar", "A123450B"}},
        {u"Norva Codabar Num", 300, u"12345", {"Codabar", "A12345A"}},
        // every character of each code, so that every bar pattern of the faces is read once
        {u"Norva Code128", 216, u" !\"#$%&'()*+,-./:;<=>?@ABCDEFGHIJK",
         {"CODE-128", " !\"#$%&'()*+,-./:;<=>?@ABCDEFGHIJK"}},
        {u"Norva Code128", 216, u"LMNOPQRSTUVWXYZ[\\]^_`abcdefghijklm",
         {"CODE-128", "LMNOPQRSTUVWXYZ[\\]^_`abcdefghijklm"}},
        {u"Norva Code128", 216, u"nopqrstuvwxyz{|}~0123456789", {"CODE-128", "nopqrstuvwxyz{|}~0123456789"}},
        {u"Norva Code39", 216, u"0123456789ABCDEFGHIJK", {"CODE-39", "0123456789ABCDEFGHIJK"}},
        {u"Norva Code39", 216, u"LMNOPQRSTUVWXYZ-._$/+%", {"CODE-39", "LMNOPQRSTUVWXYZ-. $/+%"}},
        {u"Norva NW-7", 216, u"A0123456789-$:/.+B", {"Codabar", "A0123456789-$:/.+B"}},
        {u"Norva NW-7", 216, u"C01234D", {"Codabar", "C01234D"}},
        {u"Norva ITF", 216, u"0123456789", {"I2/5", "0123456789"}},
    };
    for (LONG angle : {0, 900, 1800, 2700})
        for (const auto& c : cases) {
            const std::string stream = Typed(c.face, c.em, angle, c.text);
            ASSERT_FALSE(stream.empty()) << c.symbol.second << " " << angle;
            // the symbol runs from (3000, 3000) along the text (right, up,
            // left or down the page), its rows and human-readable line
            // within 600 dots across it
            const ComposedPage page = angle == 0      ? ComposePage(stream, 2800, 2400, 6000, 3600)
                                      : angle == 900  ? ComposePage(stream, 2400, 0, 3600, 3200)
                                      : angle == 1800 ? ComposePage(stream, 0, 2400, 3200, 3600)
                                                      : ComposePage(stream, 2400, 2800, 3600, 6000);
            const std::set<Symbol> found = Scan(page);
            EXPECT_EQ(found, std::set<Symbol>{c.symbol}) << c.symbol.second << " " << angle;
        }
}

TEST(BarcodeScan, EverySymbolOfTheSamplePageScans) {
    const std::string delvo = DelvoProgram();
    if (delvo.empty()) GTEST_SKIP() << "the delvo program is not built";
    char dir[] = "/tmp/delvo-scan-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string stream = SamplePageStream(delvo, dir);
    (void)!system(("rm -rf '" + std::string(dir) + "'").c_str());
    ASSERT_FALSE(stream.empty());
    // the barcode line, 9.9 in down to the foot of the page, at 600 dpi
    const ComposedPage page = ComposePage(stream, 0, 5940, 5100, 6600);
    const std::set<Symbol> found = Scan(page);
    // each with its data and the check character the driver computed
    const Symbol expected[] = {
        {"EAN-13", "4901234567894"},     // 490123456789, check 4
        {"UPC-A", "036000291452"},       // 03600029145, check 2
        {"EAN-8", "49012347"},           // 4901234, check 7
        {"CODE-128", "Delvo-2026"},      // the scanner checks and drops the modulo-103 character
        {"I2/5", "12345670"},            // 1234567, check 0
        {"CODE-39", "DELVO-26I"},        // DELVO-26, modulo-43 check I
        {"Codabar", "A123450B"},         // start A, 12345, check 0, stop B
    };
    for (const Symbol& s : expected) EXPECT_EQ(found.count(s), 1u) << s.first << " " << s.second;
    for (const Symbol& s : found) EXPECT_NE(std::find(std::begin(expected), std::end(expected), s), std::end(expected))
        << "unexpected " << s.first << " " << s.second;
}

}  // namespace
