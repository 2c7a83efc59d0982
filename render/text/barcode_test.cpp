/*
 * Unit tests for the barcode encoder, its layout geometry, and the logic that keeps runs of glyphs
 * together across text calls. Encode builds a state for a face, maps the typed bytes through
 * GlyphMap and calls NVBARCheckCount. Only when that returns 1 does it call NVBARChange to get the
 * bar list and the human-readable (ocr) glyph list. The geometry tests call NVBARCharWidths,
 * NVBARCalHeight, NVBARBarPos, NVBARBarWidthOffset, NVBARHeightControl and the NVBAROCRB functions
 * in that order, because each later step reads state fields set by the earlier ones. The run tests
 * feed batches through NVBARContCheck, NVBARSplitRuns, NVBARMakeWorkList and NVBARSetLastPos in
 * turn, as consecutive text calls would.
 */
#include "barcode.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// bars and ocr are trimmed to lBarCount and lOcrCount. They stay empty unless check is 1. st keeps
// the state after conversion so the geometry tests can build on it.
struct Symbol {
    int check = 0;  // 1 valid, 2 plain text
    std::vector<ULONG> bars, ocr;
    BarcodeState st{};
};

// lStride is set to 1 and NVBARGlyphToChar fills GlyphMap for the face. Em height, widths and
// orientation stay zero until a test sets them.
BarcodeState StateFor(WORD face) {
    BarcodeState st{};
    st.wFace = face;
    st.lStride = 1;
    NVBARGlyphToChar(&st);
    return st;
}

std::vector<ULONG> Typed(const BarcodeState& st, const std::string& text) {
    std::vector<ULONG> g;
    // Reading the text as unsigned char lets bytes 128 to 255 index the top half of GlyphMap
    // rather than a negative index.
    for (unsigned char c : text) g.push_back(st.GlyphMap[c]);
    return g;
}

Symbol Encode(WORD face, const std::string& text) {
    Symbol s;
    s.st = StateFor(face);
    auto g = Typed(s.st, text);
    s.check = NVBARCheckCount(&s.st, static_cast<LONG>(g.size()), g.data());
    if (s.check != 1) return s;
    // Both lists are sized by NVBARListSize of the typed length, since a symbol has more glyphs
    // than characters typed.
    std::vector<ULONG> bars(NVBARListSize(g.size())), ocr(NVBARListSize(g.size()));
    LONG n = NVBARChange(&s.st, g.data(), static_cast<LONG>(g.size()), bars.data(), ocr.data(),
                         static_cast<LONG>(g.size()));
    // NVBARChange returns the same count it stores in lBarCount. The unary plus hands the field to
    // the macro as a plain value.
    EXPECT_EQ(n, +s.st.lBarCount);
    s.bars.assign(bars.begin(), bars.begin() + s.st.lBarCount);
    s.ocr.assign(ocr.begin(), ocr.begin() + s.st.lOcrCount);
    return s;
}

using V = std::vector<ULONG>;

// Spot entries of each face group's map, for both printable ASCII and bytes above 127. The Code
// 128 '~' entry is its code 126 less 29.
TEST(BarcodeMap, TypedCharactersAndElementsOfEachGroup) {
    auto jan = StateFor(BAR_JAN13);
    EXPECT_EQ(jan.GlyphMap['0'], 3);
    EXPECT_EQ(jan.GlyphMap[154], 15);
    EXPECT_EQ(jan.GlyphMap[249], 89);
    EXPECT_EQ(jan.GlyphMap['A'], 1);
    auto c39 = StateFor(BAR_CODE39);
    EXPECT_EQ(c39.GlyphMap['_'], 3);
    EXPECT_EQ(c39.GlyphMap['Z'], 45);
    EXPECT_EQ(c39.GlyphMap[250], 136);
    auto c128 = StateFor(BAR_CODE128);
    EXPECT_EQ(c128.GlyphMap['~'], 126 - 29);
    EXPECT_EQ(c128.GlyphMap[146], 10);
    EXPECT_EQ(c128.GlyphMap[250], 206);
    auto nw7 = StateFor(BAR_CODABAR);
    EXPECT_EQ(nw7.GlyphMap[':'], 18);
    EXPECT_EQ(nw7.GlyphMap['D'], 22);
    auto post = StateFor(BAR_POSTAL);
    EXPECT_EQ(post.GlyphMap['Z'], 39);
    EXPECT_EQ(post.GlyphMap[217], 62);
}

TEST(BarcodeJan, Jan8WithComputedCheckDigit) {
    auto s = Encode(BAR_JAN8, "4901234");
    ASSERT_EQ(s.check, 1);
    EXPECT_EQ(s.bars, (V{15, 22, 27, 18, 19, 17, 30, 31, 32, 35, 15}));
    // The bars are a guard, the left digits 4 9 0 1 as 18 + d, a centre, the right digits 2 3 4
    // and check 7 as 28 + d, and a guard. The check 7 comes from (4 + 0 + 2 + 4) × 3 + (9 + 1 + 3)
    // = 43. In ocr, digits are 70 + d.
    EXPECT_EQ(s.ocr, (V{1, 74, 79, 70, 71, 1, 72, 73, 74, 77, 1}));
}

TEST(BarcodeJan, Ean13ParityOfTheFirstDigit) {
    // 4006381333931: first digit 4 gives the parities A B A A B B.
    auto s = Encode(BAR_EAN13, "400638133393");
    ASSERT_EQ(s.check, 1);
    // The leading 4 has no bar glyph of its own. It shows only as ocr 74 and chooses the parities
    // of the left digits: set A is 18 + d and set B is 38 + d, so 0 gives 18 or 38 and 8 gives 46.
    // The right digits are 28 + d.
    EXPECT_EQ(s.bars, (V{1, 15, 18, 38, 24, 21, 46, 39, 17, 31, 31, 31, 37, 31, 29, 15}));
    EXPECT_EQ(s.ocr, (V{74, 1, 70, 70, 76, 73, 78, 71, 1, 73, 73, 73, 79, 73, 71, 1}));
    // All-A parity for a leading 0.
    auto z = Encode(BAR_JAN13, "012345678901");
    ASSERT_EQ(z.check, 1);
    EXPECT_EQ(z.bars[2], 18u + 1);
    EXPECT_EQ(z.bars[7], 18u + 6);
    // The check of 0123456789012 is 2, since (1 + 3 + 5 + 7 + 9 + 1) × 3 + (0 + 2 + 4 + 6 + 8 + 0)
    // = 98.
    EXPECT_EQ(z.bars[14], 28u + 2);  // check digit of 0123456789012
}

TEST(BarcodeJan, UpcAAndUpcE) {
    // 036000291452
    auto a = Encode(BAR_UPCA, "03600029145");
    ASSERT_EQ(a.check, 1);
    EXPECT_EQ(a.bars, (V{1, 15, 48, 21, 24, 18, 18, 18, 17, 30, 37, 29, 32, 33, 60, 15}));
    // The first and last ocr entries are 80 plus the number system digit and 80 plus the check
    // digit.
    EXPECT_EQ(a.ocr, (V{80, 1, 1, 73, 76, 70, 70, 70, 1, 72, 79, 71, 74, 75, 1, 1, 82}));
    // 0 123456 5: expands to 01234500006, check 5, parity E O O E E O.
    auto e = Encode(BAR_UPCE, "123456");
    ASSERT_EQ(e.check, 1);
    EXPECT_EQ(+e.st.lWork2, 6);
    EXPECT_EQ(e.bars, (V{1, 15, 39, 20, 21, 42, 43, 24, 16}));
    EXPECT_EQ(e.ocr, (V{80, 1, 71, 72, 73, 74, 75, 76, 1, 85}));
    // The other expansions: 425261 -> 04210000526 (check 4), 123453 ->
    // 01230000045 (check 1), 123454 -> 01234000005 (check 3).
    EXPECT_EQ(Encode(BAR_UPCE, "425261").ocr.back(), 80u + 4);
    EXPECT_EQ(Encode(BAR_UPCE, "123453").ocr.back(), 80u + 1);
    EXPECT_EQ(Encode(BAR_UPCE, "123454").ocr.back(), 80u + 3);
}

// A run of the wrong length for its face is reported as 2 rather than rejected. An empty run gives
// 0.
TEST(BarcodeJan, LengthRules) {
    EXPECT_EQ(Encode(BAR_JAN13, "123456").check, 2);
    EXPECT_EQ(Encode(BAR_JAN8, "12345678").check, 2);
    EXPECT_EQ(Encode(BAR_UPCA, "0360002914").check, 2);
    EXPECT_EQ(Encode(BAR_UPCE, "12345").check, 2);
    BarcodeState st = StateFor(BAR_JAN8);
    EXPECT_EQ(NVBARCheckCount(&st, 0, nullptr), 0);
}

TEST(BarcodeCode39, CheckCharacterByFace) {
    // C O D E 3 9 = 12+24+13+14+3+9 = 75, 75 mod 43 = 32 ("W").
    auto plain = Encode(BAR_CODE39, "CODE39");
    // The plain face gives the start/stop 51 around the six characters, with no check character
    // and no human-readable line.
    EXPECT_EQ(plain.bars, (V{51, 68, 80, 69, 70, 59, 65, 51}));
    EXPECT_TRUE(plain.ocr.empty());
    auto cd = Encode(BAR_CODE39_CD_NUM, "CODE39");
    // The CD_NUM face adds the check bar before the stop and a line that ends with the check.
    EXPECT_EQ(cd.bars, (V{51, 68, 80, 69, 70, 59, 65, 56 + 32, 51}));
    EXPECT_EQ(cd.ocr, (V{113, 125, 114, 115, 104, 110, 111 + 22}));
    auto num = Encode(BAR_CODE39_NUM, "A-_$");
    // The NUM face has a human-readable line but no check character.
    EXPECT_EQ(num.bars, (V{51, 66, 53, 48, 49, 51}));
    EXPECT_EQ(num.ocr, (V{111, 98, 94, 95}));
}

TEST(BarcodeCode128, CodeSetsAndCheck) {
    // Start B, A, B, Code C, 12: 104 + 33 + 2*34 + 3*99 + 4*12 = 550, mod 103 = 35.
    auto ab12 = Encode(BAR_CODE128, "AB12");
    // Code 128 values are stored as 100 + value, so check 35 becomes bar 135.
    EXPECT_EQ(ab12.bars, (V{204, 133, 134, 199, 112, 135, 206}));
    EXPECT_TRUE(ab12.ocr.empty());
    // A single pair between code B characters stays as two digits.
    auto a12b = Encode(BAR_CODE128, "A12B");
    // Here the check is 104 + 33 + 2 × 17 + 3 × 18 + 4 × 34 = 361, and 361 mod 103 = 52, giving
    // bar 152. Code B digits are 100 + (char - 32), so '1' is 117.
    EXPECT_EQ(a12b.bars, (V{204, 133, 117, 118, 134, 152, 206}));
    // Leading digits switch the start to code C; an odd digit at the end
    // goes back to code B.
    auto d = Encode(BAR_CODE128, "12345");
    EXPECT_EQ(d.bars, (V{205, 112, 134, 200, 121, 100 + (105 + 12 + 68 + 300 + 4 * 21) % 103, 206}));
    auto mixed = Encode(BAR_CODE128, "1234A");
    EXPECT_EQ(mixed.bars, (V{205, 112, 134, 200, 133, 100 + (105 + 12 + 68 + 300 + 4 * 33) % 103, 206}));
    // Four digits after a letter are worth a switch to code C, so bars[2] is Code C (199),
    // followed by 12 and 34.
    auto odd = Encode(BAR_CODE128, "x1234");  // B, Code C, 12, 34
    EXPECT_EQ(odd.bars[2], 199u);
    EXPECT_EQ(odd.bars[3], 112u);
    EXPECT_EQ(odd.bars[4], 134u);
}

TEST(BarcodeItf, PairsLeadingZeroAndCheckDigit) {
    // An odd digit count gets a leading 0, giving the pairs 01 and 23. Each pair is bar 15 + pair
    // value between start 115 and stop 116.
    EXPECT_EQ(Encode(BAR_ITF, "123").bars, (V{115, 16, 38, 116}));
    EXPECT_TRUE(Encode(BAR_ITF, "123").ocr.empty());
    // Human-readable ITF digits are 119 + d, and the added leading 0 is shown too.
    EXPECT_EQ(Encode(BAR_ITF_NUM, "123").ocr, (V{119, 120, 121, 122}));
    // 1234567 has the check digit 0: pairs 12 34 56 70.
    auto cd = Encode(BAR_ITF_CD_NUM, "1234567");
    // 15 + 12, 15 + 34, 15 + 56 and 15 + 70 give 27, 49, 71 and 85.
    EXPECT_EQ(cd.bars, (V{115, 27, 49, 71, 85, 116}));
    EXPECT_EQ(cd.ocr, (V{120, 121, 122, 123, 124, 125, 126, 119}));
    auto cdNoLine = Encode(BAR_ITF_CD, "12");  // 12 + check 3 -> 0123
    EXPECT_EQ(cdNoLine.bars, (V{115, 16, 38, 116}));
    EXPECT_TRUE(cdNoLine.ocr.empty());
}

TEST(BarcodeNw7, StartStopAndCheck) {
    // A 1 2 3 4 5 A: 16+15+16 = 47, check (16 - 15) = 1.
    EXPECT_EQ(Encode(BAR_NW7, "12345").bars, (V{41, 31, 32, 33, 34, 35, 41}));
    auto cd = Encode(BAR_NW7_CD_NUM, "12345");
    EXPECT_EQ(cd.bars, (V{41, 31, 32, 33, 34, 35, 31, 41}));
    // Human-readable digits are 52 + d, and the A start/stop is 63.
    EXPECT_EQ(cd.ocr, (V{63, 53, 54, 55, 56, 57, 53, 63}));
    // B123 gets stop B: 17+6+17 = 40, check 8.
    auto b = Encode(BAR_CODABAR_CD_NUM, "B123");
    EXPECT_EQ(+b.st.lWork2, 2);
    // 40 mod 16 = 8, so the check is 16 - 8 = 8, which is bar 30 + 8.
    EXPECT_EQ(b.bars, (V{42, 31, 32, 33, 38, 42}));
    auto num = Encode(BAR_NW7_NUM, "1-C");
    EXPECT_EQ(num.bars, (V{43, 31, 27, 43}));
    EXPECT_EQ(num.ocr, (V{65, 53, 49, 65}));
    // A start/stop letter inside the data makes the run plain text, while "A" on its own is
    // accepted.
    EXPECT_EQ(Encode(BAR_NW7, "1A2").check, 2);
    EXPECT_EQ(Encode(BAR_NW7, "A").check, 1);
}

TEST(BarcodePostal, RulesCutAndFill) {
    // 123-4567, then 1-2-3-4-5 and letters: the data stops at 20 characters.
    auto s = Encode(BAR_POSTAL, "123-45671-2-3-4-5ABCDEF");
    ASSERT_EQ(s.check, 1);
    ASSERT_EQ(s.bars.size(), 23u);
    // Digits are 53 + d and a hyphen is 52. A letter takes two places, 42 and then a digit value,
    // so 'A' and 'B' fill places 17 to 20 and 'C' onward is dropped.
    V expect{50, 54, 55, 56, 57, 58, 59, 60, 54, 52, 55, 52, 56, 52, 57, 52, 58, 42, 53, 42, 54};
    // 28 + 55 + 11 + 0 + 11 + 1 = 106; 106 mod 19 = 11; check 8.
    expect.push_back(53 + 8);
    expect.push_back(51);
    EXPECT_EQ(s.bars, expect);
    EXPECT_TRUE(s.ocr.empty());
    // A letter on the last data place keeps only its control code; short
    // data is filled with CC4.
    auto cut = Encode(BAR_POSTAL, "1234567123456789012C");
    ASSERT_EQ(cut.check, 1);
    // Only the 42 of 'C' fits on place 20.
    EXPECT_EQ(cut.bars[20], 42u);
    auto fill = Encode(BAR_POSTAL, "1234567");
    // Places left empty by seven digits are filled with 45 up to place 20.
    EXPECT_EQ(fill.bars[8], 45u);
    EXPECT_EQ(fill.bars[20], 45u);
    // 28 + 13 * 14 = 210; 210 mod 19 = 1; check 18 (CC8).
    EXPECT_EQ(fill.bars[21], 49u);
    struct {
        const char* text;
        int result;
    } rules[] = {{"1234567", 1},     {"123-4567", 1},   {"123-4567-1", 1}, {"1234567-1", 1},
                 {"12-34567", 2},     {"123456", 2},     {"123-4567--1", 2}, {"123-4567-1--2", 2},
                 {"123-4567-1-2", 1}, {"123-456", 2},    {"1234567A", 1}};
    // The postal pattern accepts seven digits, optionally with a hyphen after the third, and then
    // single hyphen-separated groups or trailing letters. Doubled hyphens, a hyphen in the wrong
    // place, or too few digits give plain text.
    for (auto& r : rules) EXPECT_EQ(Encode(BAR_POSTAL, r.text).check, r.result) << r.text;
}

TEST(BarcodeGeometry, EdgeTables) {
    // Each table holds 256 entries per group, indexed by group × 256 + glyph - 1, since glyph
    // numbers start at 1.
    EXPECT_EQ(wBarFrontOffset[0 * 256 + 17 - 1], 1);
    EXPECT_EQ(wBarFrontOffset[0 * 256 + 18 - 1], 3);
    EXPECT_EQ(wBarFrontOffset[0 * 256 + 27 - 1], 3);
    EXPECT_EQ(wBarBackOffset[0 * 256 + 34 - 1], 4);
    EXPECT_EQ(wBarFrontOffset[3 * 256 + 94 - 1], 102);
    EXPECT_EQ(wBarFrontOffset[5 * 256 + 128 - 1], 57);
    EXPECT_EQ(wBarFrontOffset[6 * 256 + 66 - 1], 78);
    EXPECT_EQ(wBarFrontOffset[4 * 256 + 100 - 1], 0);
    // the JAN-13 and short faces carry the same element white as JAN-8:
    // a left-hand 9 of set A opens with 3 modules, a right-hand 2 (1101100)
    // closes with 2; Start B (211214) closes with 4; an ITF pair ending in
    // a wide space keeps 2 whole modules of it
    EXPECT_EQ(wBarFrontOffset[1 * 256 + 27 - 1], 3);
    EXPECT_EQ(wBarFrontOffset[2 * 256 + 17 - 1], 1);
    EXPECT_EQ(wBarBackOffset[1 * 256 + 30 - 1], 2);
    EXPECT_EQ(wBarBackOffset[4 * 256 + 204 - 1], 4);
    EXPECT_EQ(wBarBackOffset[4 * 256 + 206 - 1], 0);
    EXPECT_EQ(wBarBackOffset[5 * 256 + 15 + 12 - 1], 2);
    EXPECT_EQ(wBarBackOffset[5 * 256 + 15 + 13 - 1], 1);
}

// NVBARRound rounds to nearest with halves up (7 / 2 gives 4, 5 / 3 gives 2) and gives 0 for a
// zero divisor. NVBARRoundSigned rounds halves away from zero in both signs.
TEST(BarcodeGeometry, RoundingRules) {
    EXPECT_EQ(NVBARRound(44 * 103, 103), 44);
    EXPECT_EQ(NVBARRound(7, 2), 4);
    EXPECT_EQ(NVBARRound(5, 3), 2);
    EXPECT_EQ(NVBARRoundSigned(-17, 2), -9);
    EXPECT_EQ(NVBARRoundSigned(17, 2), 9);
    EXPECT_EQ(NVBARRoundSigned(-16, 3), -5);
    EXPECT_EQ(NVBARRound(1, 0), 0);
}

TEST(BarcodeGeometry, Jan8WidthsHeightAndPositions) {
    auto s = Encode(BAR_JAN8, "4901234");
    s.st.wCharWidth = 103;
    s.st.wEmHeight = 200;
    std::vector<WORD> bw(s.bars.size()), ow(s.ocr.size());
    NVBARCharWidths(&s.st, s.bars.data(), s.ocr.data(), 103, bw.data(), ow.data());
    // The guards are 103 × 3 / 7 = 44.14, so 44, and the centre is 103 × 5 / 7 = 73.57, so 74. A
    // digit keeps the full character width of 103.
    EXPECT_EQ(bw[0], 44);
    EXPECT_EQ(bw[5], 74);
    EXPECT_EQ(bw[10], 44);
    EXPECT_EQ(bw[1], 103);
    EXPECT_EQ(ow[0], 44);
    EXPECT_EQ(ow[5], 74);
    // The symbol width is 88 + 74 + 824 = 986. The quiet zone is one character width, and the row
    // height is em × 1823 / 2131.
    EXPECT_EQ(+s.st.wSymbolWidth, 44 * 2 + 74 + 8 * 103);
    EXPECT_EQ(NVBARCalHeight(&s.st, bw.data()), 1);
    EXPECT_EQ(+s.st.wQuietZone, 103);
    EXPECT_EQ(+s.st.wRowHeight, NVBARRound(200 * 1823, 2131));
    EXPECT_EQ(+s.st.wBarHeight, +s.st.wRowHeight);

    // NVBARBarPos reads lOrientation, so the same bars are laid out again at 0 and at 900.
    for (LONG orient : {0L, 900L}) {
        s.st.lOrientation = orient;
        std::vector<BarPoint> pos(s.bars.size());
        for (size_t i = 0; i < pos.size(); ++i) NVBARBarPos(&s.st, {1000, 2000}, pos.data(), bw.data(), i);
        if (orient == 0) {
            // At 0 the first bar starts one quiet zone right of the origin and each bar follows
            // the previous bar's width. At 900 the same distances run up the page.
            EXPECT_EQ(pos[0].x, 1103);
            EXPECT_EQ(pos[1].x, 1147);
            EXPECT_EQ(pos[1].y, 2000);
        } else {
            EXPECT_EQ(pos[0].y, 2000 - 103);
            EXPECT_EQ(pos[1].y, 2000 - 147);
            EXPECT_EQ(pos[1].x, 1000);
        }
        auto before = pos;
        NVBARBarWidthOffset(pos.data(), &s.st, bw.data(), s.bars.data());
        const LONG U = NVBARBaseFontWidths(&s.st);  // 103 / 7 rounded = 15
        EXPECT_EQ(U, 15);
        if (orient == 0) {
            // Guard: no front edge; digit 4 of set A (glyph 22): one module.
            EXPECT_EQ(uWidthOffsetFirst, 0);
            EXPECT_EQ(pos[1].x - before[1].x, 15);
            EXPECT_EQ(pos[6].x - before[6].x, 0);  // set C 2 (glyph 30): no front value
        } else {
            // At 900 the back edge counts: glyph 30 (set C 2) has back 2.
            EXPECT_EQ(uWidthOffsetFirst, 44);
            EXPECT_EQ(pos[6].y - before[6].y, -((103 - 2 * 15) - 44));
        }
    }
}

TEST(BarcodeGeometry, StackedRowsByWidthAndItfWidths) {
    auto s = Encode(BAR_ITF, "1234");
    s.st.wCharWidth = 228;
    s.st.wEmHeight = 100;
    std::vector<WORD> bw(s.bars.size()), ow(1);
    NVBARCharWidths(&s.st, s.bars.data(), s.ocr.data(), 228, bw.data(), ow.data());
    // A pair is two character widths (456). The start is 112 and the stop 128.
    EXPECT_EQ(bw, (std::vector<WORD>{112, 456, 456, 128}));
    LONG rows = NVBARCalHeight(&s.st, bw.data());
    EXPECT_EQ(+s.st.wQuietZone, NVBARRound(456 * 5, 8));  // 285
    // The human-readable line starts after the quiet zone and the start character.
    EXPECT_EQ(+s.st.wOcrOffset, 285 + 112);
    // H = (1152 + 570) * 3 / 20 = 258.3 -> 258; R = 92; rows 258 / 92 + 1 = 3.
    EXPECT_EQ(+s.st.wRowHeight, 92);
    EXPECT_EQ(+s.st.wBarHeight, 258);
    EXPECT_EQ(rows, 3);
}

}  // namespace

namespace {

std::vector<BarGlyph> Typed(const BarcodeState& st, const std::string& text, LONG x, LONG y, LONG step) {
    std::vector<BarGlyph> g;
    for (unsigned char c : text) {
        g.push_back({st.GlyphMap[c], x, y});
        x += step;
    }
    return g;
}

BarcodeState Sized(WORD face, WORD em, LONG orient = 0) {
    BarcodeState st = StateFor(face);
    st.wEmHeight = em;
    st.lOrientation = orient;
    return st;
}

// 'x' is not a JAN character, so it writes a 0 between the runs.
TEST(BarcodeRuns, SplitByQualifyingGlyphsAndPositions) {
    auto st = Sized(BAR_JAN8, 1024);  // advance 172 dots
    ASSERT_EQ(NVBARScreenAdvance(&st, st.GlyphMap['1']), 172);
    auto g = Typed(st, "123x45", 100, 500, 172);
    std::vector<LONG> runs(g.size());
    LONG n = NVBARSplitRuns(&st, g.data(), static_cast<LONG>(g.size()), runs.data());
    EXPECT_EQ(std::vector<LONG>(runs.begin(), runs.begin() + n), (std::vector<LONG>{3, 0, 2}));
    // A glyph that does not follow its neighbour starts a new run.
    g = Typed(st, "1234", 100, 500, 172);
    // Shifting glyphs 2 and 3 together breaks the line only before glyph 2, since glyph 3 still
    // lies 172 past glyph 2.
    g[2].x += 3;
    g[3].x += 3;
    n = NVBARSplitRuns(&st, g.data(), 4, runs.data());
    EXPECT_EQ(std::vector<LONG>(runs.begin(), runs.begin() + n), (std::vector<LONG>{2, 2}));
    // Code 128 digits advance half as far; postal letters twice as far.
    auto c128 = Sized(BAR_CODE128, 1024);
    EXPECT_EQ(NVBARScreenAdvance(&c128, c128.GlyphMap['5']), 234);
    EXPECT_EQ(NVBARScreenAdvance(&c128, c128.GlyphMap['A']), 468);
    auto post = Sized(BAR_POSTAL, 1024);
    EXPECT_EQ(NVBARScreenAdvance(&post, post.GlyphMap['A']), 2640);
}

// Code 128 digits and postal letters take their own table values, rounded
// once: the face's advance halved or doubled after rounding is a dot off at
// these em heights. A glyph two dots past where the previous one sends it
// still continues the run; three dots past starts a new one.
TEST(BarcodeRuns, OwnAdvancesOfCode128DigitsAndPostalLetters) {
    struct Case {
        WORD face, em;
        char prev;
        LONG advance;  // E x value / 1024, rounded
    } cases[] = {
        {BAR_CODE128, 133, '5', 30},   // 30.39; 61 halved: 31
        {BAR_CODE128, 131, '7', 30},   // 29.94
        {BAR_CODE128, 200, '0', 46},   // 45.70
        {BAR_CODE128, 170, '9', 39},   // 38.85
        {BAR_CODE128, 137, '1', 31},   // 31.31; 63 halved: 32
        {BAR_CODE128, 133, 'A', 61},   // letters: 468
        {BAR_POSTAL, 133, 'A', 343},   // 342.89; 171 doubled: 342
        {BAR_POSTAL, 115, 'Z', 296},   // 296.48
        {BAR_POSTAL, 101, 'B', 260},   // 260.39
        {BAR_POSTAL, 133, '5', 171},   // digits: 1320
        {BAR_POSTAL, 1024, 'A', 2640},
        {BAR_CODE128, 1024, '5', 234},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.face) + " em " + std::to_string(c.em) + " '" + c.prev + "'");
        auto st = Sized(c.face, c.em);
        EXPECT_EQ(NVBARScreenAdvance(&st, st.GlyphMap[static_cast<unsigned char>(c.prev)]), c.advance);
        // Only the second glyph's position matters here, because NVBARLineCheck measures it by the
        // previous glyph's advance.
        const char next = c.face == BAR_CODE128 ? '2' : '3';
        for (LONG off : {-2L, 2L, 3L}) {
            std::vector<BarGlyph> g = {{st.GlyphMap[static_cast<unsigned char>(c.prev)], 100, 500},
                                       {st.GlyphMap[static_cast<unsigned char>(next)], 100 + c.advance + off, 500}};
            LONG runs[2] = {};
            LONG n = NVBARSplitRuns(&st, g.data(), 2, runs);
            EXPECT_EQ(std::vector<LONG>(runs, runs + n), off == 3 ? (std::vector<LONG>{1, 1}) : (std::vector<LONG>{2}))
                << "offset " << off;
        }
    }
}

// Simulates seven text calls, each typing one JAN-8 digit at the point where the previous call
// left off.
TEST(BarcodeRuns, SymbolTypedOneGlyphPerCall) {
    auto st = Sized(BAR_JAN8, 1024);
    BarcodeSave save{};
    std::string digits = "4901234";
    // Each call types one digit where the previous one ended.
    for (size_t i = 0; i < digits.size(); ++i) {
        auto batch = Typed(st, digits.substr(i, 1), 100 + 172 * static_cast<LONG>(i), 500, 172);
        // A one-glyph batch gets 5 dots of tolerance. The first call has nothing saved and so
        // never continues.
        NVBARContCheck(&save, &st, batch.data(), 1);
        EXPECT_EQ(save.BarContinue, i > 0 ? 1 : 0) << i;
        LONG runs[1];
        LONG nr = NVBARSplitRuns(&st, batch.data(), 1, runs);
        // The work list needs room for every saved glyph plus this batch.
        std::vector<BarGlyph> work(save.BarSavedCount + 1);
        LONG wr[2];
        LONG ne = NVBARMakeWorkList(&save, &st, batch.data(), 1, runs, nr, work.data(), wr);
        ASSERT_EQ(ne, 1);
        EXPECT_EQ(wr[0], static_cast<LONG>(i + 1));
        // The saved glyphs are spread back to their own places.
        for (size_t k = 0; k <= i; ++k) EXPECT_EQ(work[k].x, 100 + 172 * static_cast<LONG>(k));
        // Six digits print as text, the seventh completes the symbol.
        std::vector<ULONG> hg;
        for (LONG k = 0; k < wr[0]; ++k) hg.push_back(work[k].hg);
        EXPECT_EQ(NVBARCheckCount(&st, wr[0], hg.data()), i + 1 < digits.size() ? 2 : 1) << i;
        // NVBARContCheck compares BarLastFace, which NVBARSetLastPos does not set, so the test
        // sets it as the caller would.
        save.BarLastFace = st.wFace;
        NVBARSetLastPos(&save, &st, work.data(), wr[0], {0, -30});
    }
    EXPECT_EQ(save.BarSavedCount, 7);
    // The seventh digit alone is extrapolated from the step 1132 → 1304, giving 1304 + 172.
    EXPECT_EQ(save.BarNextPos.x, 100 + 172 * 7);
}

}  // namespace

namespace {

TEST(BarcodeRuns, SavedGlyphsBeforeATextGlyphPrintOnce) {
    auto st = Sized(BAR_CODE39, 1024);  // advance 552
    BarcodeSave save{};
    save.BarLastFace = BAR_CODE39;
    auto first = Typed(st, "AB", 0, 0, 552);
    NVBARSetLastPos(&save, &st, first.data(), 2, {0, 0});
    // The next position is 552 + (552 - 0).
    EXPECT_EQ(save.BarNextPos.x, 1104);
    // The next batch opens with a glyph that is no Code 39 character.
    auto batch = Typed(st, "a1", 1104, 0, 552);
    NVBARContCheck(&save, &st, batch.data(), 2);
    ASSERT_EQ(save.BarContinue, 1);
    LONG runs[2];
    LONG nr = NVBARSplitRuns(&st, batch.data(), 2, runs);
    ASSERT_EQ(nr, 2);
    EXPECT_EQ(runs[0], 0);
    std::vector<BarGlyph> work(4);
    LONG wr[3];
    LONG ne = NVBARMakeWorkList(&save, &st, batch.data(), 2, runs, nr, work.data(), wr);
    EXPECT_EQ(std::vector<LONG>(wr, wr + ne), (std::vector<LONG>{2, 0, 1}));
    LONG total = 0;
    // Each 0 entry stands for one text glyph, so the runs cover the 2 saved glyphs plus the 2 in
    // the batch, which is exactly the work list's length.
    for (LONG e = 0; e < ne; ++e) total += wr[e] ? wr[e] : 1;
    EXPECT_EQ(total, 4);
}

TEST(BarcodeRuns, LongRunsAreNotSavedAndNextPositions) {
    auto st = Sized(BAR_CODE39, 100);
    BarcodeSave save{};
    std::vector<BarGlyph> run(600, BarGlyph{st.GlyphMap['A'], 0, 0});
    // 600 glyphs exceed the backup size and clear the saved state. 512 fit.
    NVBARSetLastPos(&save, &st, run.data(), 600, {0, 0});
    EXPECT_EQ(save.BarSavedCount, 0);
    NVBARSetLastPos(&save, &st, run.data(), 512, {0, 0});
    EXPECT_EQ(save.BarSavedCount, 512);
    // Code 128 at 1800: a letter after a digit extrapolates half the step,
    // rounded away from zero (-17 / 2 gives -9).
    auto c = Sized(BAR_CODE128, 1024, 1800);
    BarGlyph pair[2] = {{c.GlyphMap['A'], 1000, 50}, {c.GlyphMap['1'], 983, 50}};
    NVBARSetLastPos(&save, &c, pair, 2, {0, 0});
    EXPECT_EQ(save.BarNextPos.x, 983 - 9);
    EXPECT_EQ(save.BarNextPos.y, 50);
    BarGlyph pair2[2] = {{c.GlyphMap['1'], 1000, 50}, {c.GlyphMap['A'], 990, 50}};
    NVBARSetLastPos(&save, &c, pair2, 2, {0, 0});
    // A narrow glyph followed by a wide one doubles the step: 990 + 2 × (-10) = 970.
    EXPECT_EQ(save.BarNextPos.x, 970);
}

TEST(BarcodeRuns, ClipAndWhiteRectanglesAreNormalised) {
    BarcodeState st = Sized(BAR_CODE39, 130);
    st.wQuietZone = 20;
    st.wSymbolWidth = 400;
    st.wRowHeight = 120;
    st.wBarHeight = 120;
    for (LONG o : {0L, 900L, 1800L, 2700L}) {
        st.lOrientation = o;
        BarRect c = NVBARClipRect(&st, {1000, 1000}, {0, -100});
        BarRect w = NVBAREraseRect(&st, {1000, 1000}, {0, -100});
        EXPECT_LE(c.left, c.right) << o;
        EXPECT_LE(c.top, c.bottom) << o;
        EXPECT_LE(w.left, w.right) << o;
        EXPECT_LE(w.top, w.bottom) << o;
        // Both rectangles span the symbol's width along the text.
        LONG along = (o == 0 || o == 1800) ? w.right - w.left : w.bottom - w.top;
        // The length along the text is the quiet zone 20 plus the symbol width 400 at every
        // orientation.
        EXPECT_EQ(along, 420) << o;
    }
    st.lOrientation = 0;
    BarRect w = NVBAREraseRect(&st, {1000, 1000}, {0, -100});
    EXPECT_EQ(w.left, 980);
    EXPECT_EQ(w.top, 900);
    EXPECT_EQ(w.right, 1400);
    // The bottom is Y + bar height + D, with D = 130 - 120 = 10.
    EXPECT_EQ(w.bottom, 900 + 120 + 10);
}

}  // namespace

namespace {

TEST(BarcodeGeometry, RowsEndAtTheBarHeightAtZeroAndNinety) {
    for (LONG o : {0L, 900L}) {
        auto s = Encode(BAR_ITF, "1234");
        s.st.wCharWidth = 228;
        s.st.wEmHeight = 100;
        s.st.lOrientation = o;
        std::vector<WORD> bw(s.bars.size()), ow(1);
        NVBARCharWidths(&s.st, s.bars.data(), s.ocr.data(), 228, bw.data(), ow.data());
        ASSERT_EQ(NVBARCalHeight(&s.st, bw.data()), 3);  // R 92, bar height 258
        std::vector<BarPoint> pos(s.bars.size(), BarPoint{500, 700});
        std::vector<LONG> across;
        for (LONG r = 0; r < 3; ++r) {
            // NVBARHeightControl moves every bar to row r's across position. The first and last
            // bars must agree.
            NVBARHeightControl(&s.st, {500, 700}, pos.data(), s.bars.data(), r);
            across.push_back(o == 0 ? pos[0].y : pos[0].x);
            EXPECT_EQ(o == 0 ? pos[3].y : pos[3].x, across.back());
        }
        // D = 8: rows start D / 3 across; the last row is pulled back so
        // that it ends at 258.
        LONG base = (o == 0 ? 700 : 500) + 2;
        // The rows start 2 past the origin, which is 8 / 3 rounded down. The third row starts 166
        // rather than 184 past it, so that it ends at 258.
        EXPECT_EQ(across, (std::vector<LONG>{base, base + 92, base + 166})) << o;
    }
}

TEST(BarcodeGeometry, HumanReadableLineBelowTheBars) {
    auto s = Encode(BAR_ITF_NUM, "1234");
    s.st.wCharWidth = 164;
    s.st.wEmHeight = 100;
    std::vector<WORD> bw(s.bars.size()), ow(s.ocr.size());
    NVBARCharWidths(&s.st, s.bars.data(), s.ocr.data(), 164, bw.data(), ow.data());
    NVBARCalHeight(&s.st, bw.data());
    ASSERT_EQ(+s.st.wRowHeight, 67);
    std::vector<BarPoint> bars(s.bars.size());
    for (LONG i = 0; i < s.st.lBarCount; ++i) NVBARBarPos(&s.st, {1000, 2000}, bars.data(), bw.data(), i);
    NVBARBarWidthOffset(bars.data(), &s.st, bw.data(), s.bars.data());
    NVBARHeightControl(&s.st, {1000, 2000}, bars.data(), s.bars.data(), 0);
    std::vector<BarPoint> ocr(s.ocr.size());
    for (LONG j = 0; j < s.st.lOcrCount; ++j)
        NVBAROCRBPos(&s.st, {1000, 2000}, bars[0], ocr.data(), ow.data(), s.ocr.data(), j);
    // D = 33, t = 3: the line is R + 2t below the bar row.
    EXPECT_EQ(ocr[0].y, bars[0].y + 67 + 6);
    EXPECT_EQ(ocr[0].x, 1000 + s.st.wOcrOffset);
    // Each human-readable digit follows the previous one by one character width.
    EXPECT_EQ(ocr[1].x, ocr[0].x + 164);
    NVBAROCRBWidthOffset(ocr.data(), &s.st, ow.data(), s.ocr.data());
    EXPECT_EQ(ocr[0].x, 1000 + s.st.wOcrOffset + 57);  // front 57 of 164
    // Code 39 hyphen and full stop sit lower; at 1800 the line goes up.
    auto c = Encode(BAR_CODE39_NUM, "-.A");
    c.st.wEmHeight = 130;
    c.st.wRowHeight = 87;  // D 43, t 4
    EXPECT_EQ(NVBAROCRBOffset(&c.st, c.ocr.data(), 0), 87 + 12);
    EXPECT_EQ(NVBAROCRBOffset(&c.st, c.ocr.data(), 1), 87 + 16);
    EXPECT_EQ(NVBAROCRBOffset(&c.st, c.ocr.data(), 2), 87 + 8);
    c.st.lOrientation = 1800;
    EXPECT_EQ(NVBAROCRBOffset(&c.st, c.ocr.data(), 0), 16);
}

}  // namespace

namespace {

TEST(BarcodeJan, RunsThatBreakTheRulesGiveNoSymbol) {
    struct {
        WORD face;
        const char* text;
    } cases[] = {{BAR_JAN13, "123"}, {BAR_POSTAL, "12"}, {BAR_NW7, "1A1"}, {BAR_UPCE, "1234567"}};
    for (auto& c : cases) {
        BarcodeState st = StateFor(c.face);
        auto g = Typed(st, c.text);
        std::vector<ULONG> bars(NVBARListSize(g.size())), ocr(NVBARListSize(g.size()));
        // NVBARChange rejects a run that breaks the face's rules by itself, without a prior
        // NVBARCheckCount, and leaves lBarCount at 0.
        EXPECT_EQ(NVBARChange(&st, g.data(), static_cast<LONG>(g.size()), bars.data(), ocr.data(), 0), 0)
            << c.text;
        EXPECT_EQ(+st.lBarCount, 0);
    }
}

}  // namespace
