// Barcode symbols of the journal read by a scanner: each symbology typed in
// its face at each quarter turn, the recorded page composed from its glyph
// records and decoded with zbar.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "jnl_barcode_test_support.h"
#include "render/text/barcode_scan.h"

namespace {

using barscan::Scan;
using barscan::Symbol;

// The picture around a symbol typed from (3000, 3000) at angle.
jnlbar::Picture Around(const std::vector<BYTE>& s, LONG angle) {
    return angle == 0      ? jnlbar::Compose(s, 2800, 2400, 6000, 3600)
           : angle == 900  ? jnlbar::Compose(s, 2400, 0, 3600, 3200)
           : angle == 1800 ? jnlbar::Compose(s, 0, 2400, 3200, 3600)
                           : jnlbar::Compose(s, 2400, 2800, 3600, 6000);
}

TEST(JournalBarcodeScan, EachSymbologyAtEachQuarterTurn) {
    const struct {
        const char16_t* face;
        ULONG em;
        const char16_t* text;
        Symbol symbol;
    } cases[] = {
        {u"Norva EAN-13", 500, u"490123456789", {"EAN-13", "4901234567894"}},
        {u"Norva UPC-A", 500, u"03600029145", {"UPC-A", "036000291452"}},
        {u"Norva JAN-8", 433, u"4901234", {"EAN-8", "49012347"}},
        {u"Norva UPC-E", 500, u"425261", {"UPC-E", "04252614"}},
        {u"Norva JAN-13 Short", 300, u"490123456789", {"EAN-13", "4901234567894"}},
        {u"Norva Code128", 216, u"Delvo-2026", {"CODE-128", "Delvo-2026"}},
        {u"Norva ITF CD", 216, u"1234567", {"I2/5", "12345670"}},
        {u"Norva Code39 CD", 216, u"DELVO-26", {"CODE-39", "DELVO-26I"}},
        {u"Norva NW-7 CD", 216, u"A12345B", {"Codabar", "A123450B"}},
        {u"Norva Codabar Num", 300, u"12345", {"Codabar", "A12345A"}},
    };
    for (LONG angle : {0, 900, 1800, 2700})
        for (const auto& c : cases) {
            jnlbar::Typist t(c.face, c.em, angle);
            ASSERT_NE(t.font, nullptr);
            POINTL at{3000, 3000};
            ASSERT_TRUE(t.Type(c.text, at)) << c.symbol.second << " " << angle;
            EXPECT_EQ(Scan(Around(jnltest::Stream(), angle)), std::set<Symbol>{c.symbol})
                << c.symbol.second << " " << angle;
        }
}

TEST(JournalBarcodeScan, SymbolTypedOneCharacterPerCallScansOnce) {
    // Applications that type a character per call: the symbol grows over the
    // calls, each call drawing the whole of it over white.
    jnlbar::Typist t(u"Norva EAN-13", 500);
    POINTL at{3000, 3000};
    for (char16_t c : std::u16string(u"490123456789")) ASSERT_TRUE(t.Type(std::u16string(1, c), at));
    EXPECT_EQ(Scan(Around(jnltest::Stream(), 0)), (std::set<Symbol>{{"EAN-13", "4901234567894"}}));
}

}  // namespace
