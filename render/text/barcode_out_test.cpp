// Barcode text as the printer sees it: DrvTextOut with a barcode face, the
// stream decoded back into the glyphs it draws and where their pens stood.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <map>
#include "drawing.h"
#include "platform/gdi/fontobj.h"
#include "raster_decode.h"
#include "test_support.h"
#include "text/barcode_out.h"
#include "text/devtext.h"
#include "text/text_test_support.h"

namespace {

HMODULE BarcodeModule() {
    static const DelvoModuleTable own = {nullptr, 0, nullptr, 0, NVBarcodeFaceStrings().data(),
                                         DWORD(NVBarcodeFaceStrings().size()), nullptr};
    return DelvoModuleFromTable("barcode_out_test.dll", NVModuleTableWithModels(&own));
}

struct Bar {
    FontDev d{BarcodeModule(), 1};
    BlockRecorder r;
    SURFOBJ so{};
    CLIPOBJ clip{};
    BRUSHOBJ black{0, nullptr};
    std::vector<FONTOBJ*> fonts;
    FONTOBJ* drawn = nullptr;  // the face of the last text drawn
    Bar() {
        d.pdev->Chnl = r.ch;
        d.pdev->Chnl.lJobId = 7;
        d.pdev->PrinterStatus.ptPrintable = {4800, 6600};
        NVStartBlockChnl(&d.pdev->Chnl);
        so.dhpdev = d.dh();
        // the application's clip holds no symbol, so each symbol sets its own
        clip.iDComplexity = DC_RECT;
        clip.rclBounds = {0, 0, 1100, 6600};
    }
    ~Bar() {
        for (FONTOBJ* f : fonts) DelvoEngDeleteFontObj(f);
    }
    FONTOBJ* Face(const char16_t* name, ULONG em, LONG angle = 0) {
        const double a = angle * 3.14159265358979323846 / 1800;
        const XFORM xf{FLOAT(std::cos(a)), FLOAT(-std::sin(a)), FLOAT(std::sin(a)), FLOAT(std::cos(a)), 0, 0};
        fonts.push_back(DelvoEngCreateBarcodeFontObj(name, &xf, em));
        return fonts.back();
    }
    // Lays the text out from (x, y) by the face's advances and draws it.
    BOOL Draw(FONTOBJ* f, const std::u16string& text, POINTL at) {
        std::vector<GLYPHPOS> gp;
        for (char16_t c : text) {
            const HGLYPH hg = DelvoEngGlyphOfChar(f, c);
            gp.push_back({hg, nullptr, at});
            POINTL adv{};
            DelvoEngGlyphAdvance(f, hg, &adv);
            at.x += adv.x;
            at.y += adv.y;
        }
        RECTL bk{0, 0, 4800, 6600};
        STROBJ* s = DelvoEngCreateStrObj(gp.data(), ULONG(gp.size()), text.c_str(), 0, 0, &bk, 0);
        const BOOL ok = DrvTextOut(&so, s, f, &clip, nullptr, nullptr, &black, &black, nullptr, 0x0D0D);
        DelvoEngDeleteStrObj(s);
        drawn = f;
        return ok;
    }
    // The stream since the last take: its listing, its bytes and the face drawn.
    struct Taken {
        std::vector<std::string> lines;
        std::string stream;
        FONTOBJ* face;
    };
    Taken Take() {
        r.ch = d.pdev->Chnl;
        Taken t{r.Decoded(), r.Stream(), drawn};
        d.pdev->Chnl = r.ch;
        r.blocks.clear();
        return t;
    }
};

// One glyph drawn on the page: its glyph index, the pen position it was
// drawn at (its bitmap's place less the glyph's origin offset), the
// bitmap's size and the glyph's origin offset.
struct Box {
    LONG g, x, y, w, h;
    LONG ox = 0, oy = 0;
};

// The bitmap origin of the glyph that stands for character c.
POINTL OriginOfChar(FONTOBJ* f, char16_t c) {
    HGLYPH hg = DelvoEngGlyphOfChar(f, c);
    void* pv = nullptr;
    if (FONTOBJ_cGetGlyphs(f, FO_GLYPHBITS, 1, &hg, &pv) != 1 || !pv) return {};
    return static_cast<GLYPHDATA*>(pv)->gdf.pgb->ptlOrigin;
}

// Where the driver placed a glyph of a symbol: its bitmap's place less the
// origin offset of the symbol's first typed glyph, which every glyph of the
// symbol is drawn with (the positions hold each glyph's leading white).
POINTL Placed(const Box& b, POINTL typed) { return {b.x + b.ox - typed.x, b.y + b.oy - typed.y}; }

// The glyphs a stream draws, in order, and the other commands it sends.
struct Page {
    std::vector<Box> boxes;
    std::vector<std::string> other;
};

// The origin offset of glyph hg when its bitmap is the one drawn.
bool Draws(FONTOBJ* f, HGLYPH hg, const NVDECODEDIMAGE& img, POINTL* origin) {
    void* pv = nullptr;
    if (!f || hg < 1 || FONTOBJ_cGetGlyphs(f, FO_GLYPHBITS, 1, &hg, &pv) != 1) return false;
    const GLYPHBITS* gb = static_cast<GLYPHDATA*>(pv)->gdf.pgb;
    const size_t bytes = size_t(gb->sizlBitmap.cx + 7) / 8 * size_t(gb->sizlBitmap.cy);
    if (gb->sizlBitmap.cx != LONG(img.width) || gb->sizlBitmap.cy != LONG(img.height) || bytes != img.pixels.size() ||
        !std::equal(img.pixels.begin(), img.pixels.end(), gb->aj))
        return false;
    *origin = gb->ptlOrigin;
    return true;
}

// The glyph a drawn bitmap is of: the one expected there when it draws that
// bitmap (a guard and a right-hand 6, or a typed character and its element
// glyph, draw the same bars), else the highest glyph index of the face that
// does; -1 for a bitmap the face does not have.
Box Identify(FONTOBJ* f, const NVPAGEMARK& m, LONG expected) {
    const NVDECODEDIMAGE& img = m.image;
    POINTL o{};
    auto box = [&](LONG g) { return Box{g, m.x - o.x, m.y - o.y, LONG(img.width), LONG(img.height), o.x, o.y}; };
    if (expected > 0 && Draws(f, HGLYPH(expected), img, &o)) return box(expected);
    for (HGLYPH hg = 255; hg >= 1; --hg)
        if (Draws(f, hg, img, &o)) return box(LONG(hg));
    o = {};
    return box(-1);
}

// expected: the glyphs the test expects, in order, to tell apart glyphs
// that draw the same bitmap.
Page Read(const Bar::Taken& t, const std::vector<LONG>& expected = {}) {
    Page p;
    for (const NVPAGEMARK& m : NVPageMarks(t.stream))
        if (m.kind != NVPAGEMARK::RECTANGLE) {
            const size_t i = p.boxes.size();
            p.boxes.push_back(Identify(t.face, m, i < expected.size() ? expected[i] : 0));
        }
    for (const std::string& l : t.lines) {
        const bool image = l.size() > 5 && l.compare(l.size() - 5, 5, " bi{I") == 0;
        if (!image && l.rfind("DATA", 0) != 0) p.other.push_back(l);
    }
    return p;
}

std::vector<LONG> Glyphs(const std::vector<Box>& boxes) {
    std::vector<LONG> g;
    for (const Box& b : boxes) g.push_back(b.g);
    return g;
}

std::vector<LONG> Slice(const std::vector<LONG>& v, size_t from, size_t n) {
    from = std::min(from, v.size());
    return std::vector<LONG>(v.begin() + LONG(from), v.begin() + LONG(std::min(v.size(), from + n)));
}

bool Has(const Page& p, const std::string& what) {
    for (const std::string& l : p.other)
        if (l.find(what) != std::string::npos) return true;
    return false;
}

// Each symbology on its standard example: the bar glyphs (blanks draw
// nothing) with the computed check character, and the human-readable line.
struct Case {
    const char16_t* face;
    ULONG em;
    const char16_t* text;
    std::vector<LONG> bars, hr;
};

const Case kCases[] = {
    // 13 digits, check digit 4; digits 2-7 in sets A/B by the first digit's parity ABAABB
    {u"Norva JAN-13", 500, u"490123456789",
     {15, 27, 38, 19, 20, 41, 42, 17, 33, 34, 35, 36, 37, 32, 15},
     {74, 79, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 74}},
    // check digit 1; parity ABAABB
    {u"Norva EAN-13", 500, u"400638133393",
     {15, 18, 38, 24, 21, 46, 39, 17, 31, 31, 31, 37, 31, 29, 15},
     {74, 70, 70, 76, 73, 78, 71, 73, 73, 73, 79, 73, 71}},
    // 8 digits, check digit 7
    {u"Norva JAN-8", 500, u"4901234", {15, 22, 27, 18, 19, 17, 30, 31, 32, 35, 15}, {74, 79, 70, 71, 72, 73, 74, 77}},
    // UPC-A 03600029145, check digit 2; the first and last digits with long bars
    {u"Norva UPC-A", 500, u"03600029145",
     {15, 48, 21, 24, 18, 18, 18, 17, 30, 37, 29, 32, 33, 60, 15},
     {80, 73, 76, 70, 70, 70, 72, 79, 71, 74, 75, 82}},
    // UPC-E 425261 expands to 04210000526, check digit 4: parity EOEEOO
    {u"Norva UPC-E", 500, u"425261", {15, 42, 20, 43, 40, 24, 19, 16}, {80, 74, 72, 75, 72, 76, 71, 84}},
    // Code 39 with its modulo-43 check character W in bars and below
    {u"Norva Code39 CD Num", 400, u"CODE39", {51, 68, 80, 69, 70, 59, 65, 88, 51}, {113, 125, 114, 115, 104, 110, 133}},
    // the same face without a check character
    {u"Norva Code39 Num", 400, u"CODE39", {51, 68, 80, 69, 70, 59, 65, 51}, {113, 125, 114, 115, 104, 110}},
    // Start B, A, B, Code C, 12, check 35, Stop
    {u"Norva Code128", 400, u"AB12", {204, 133, 134, 199, 112, 135, 206}, {}},
    // a single pair between code B characters stays two code B digits: check (104+33+17*2+18*3+34*4) % 103 = 52
    {u"Norva Code128", 400, u"A12B", {204, 133, 117, 118, 134, 152, 206}, {}},
    // ITF: 123 becomes 0123, the pairs 01 and 23
    {u"Norva ITF Num", 400, u"123", {115, 16, 38, 116}, {119, 120, 121, 122}},
    // with the check digit (1*3+2+3*3 = 14, check 6): 1236, pairs 12 and 36
    {u"Norva ITF CD Num", 400, u"123", {115, 27, 51, 116}, {120, 121, 122, 125}},
    // NW-7: start and stop A; the check character is not printed by this face
    {u"Norva NW-7 Num", 400, u"12345", {41, 31, 32, 33, 34, 35, 41}, {63, 53, 54, 55, 56, 57, 63}},
    // B...B with its modulo-16 check character 8
    {u"Norva Codabar CD Num", 400, u"B123", {42, 31, 32, 33, 38, 42}, {64, 53, 54, 55, 60, 64}},
    // postal: start, 7 digits, 13 fills CC4, check CC8 (sum 210), stop
    {u"Norva J-Postal Code", 80, u"1234567",
     {50, 54, 55, 56, 57, 58, 59, 60, 45, 45, 45, 45, 45, 45, 45, 45, 45, 45, 45, 45, 45, 49, 51},
     {}},
};

TEST(BarcodeOut, EachSymbologyAtEachQuarterTurn) {
    for (LONG angle : {0, 900, 1800, 2700}) {
        const bool turned = angle == 900 || angle == 2700;
        // where a glyph's pen lies along the text, and across it (the bars' common line)
        auto along = [&](const Box& x) { return turned ? x.y : x.x; };
        auto edge = [&](const Box& x) { return turned ? x.x : x.y; };
        const LONG forward = angle == 0 || angle == 2700 ? 1 : -1, down = angle == 0 || angle == 900 ? 1 : -1;
        for (const Case& c : kCases) {
            Bar b;
            FONTOBJ* f = b.Face(c.face, c.em, angle);
            ASSERT_TRUE(f);
            ASSERT_TRUE(b.Draw(f, c.text, {3000, 3000}));  // room for the symbol each way
            std::vector<LONG> all = c.bars;
            all.insert(all.end(), c.hr.begin(), c.hr.end());
            const Page p = Read(b.Take(), all);
            const std::vector<LONG> g = Glyphs(p.boxes);
            const std::string what = std::string(c.face, c.face + std::char_traits<char16_t>::length(c.face)) + " " +
                                     std::to_string(angle);
            // one row of bars here, then the human-readable line
            EXPECT_EQ(Slice(g, 0, c.bars.size()), c.bars) << what;
            EXPECT_EQ(Slice(g, c.bars.size(), 99), c.hr) << what;
            // the bars run along the text, the line sits below them
            ASSERT_GE(p.boxes.size(), c.bars.size()) << what;
            const Box& first = p.boxes[0];
            const Box& last = p.boxes[c.bars.size() - 1];
            EXPECT_GT((along(last) - along(first)) * forward, 0) << what;
            EXPECT_EQ(edge(last), edge(first)) << what;
            if (!c.hr.empty()) {
                EXPECT_GT((edge(p.boxes[c.bars.size()]) - edge(first)) * down, 0) << what;
            }
        }
    }
}

TEST(BarcodeOut, Jan13GeometryAndClipAtZeroAndNinety) {
    // em 500 dots at 600 dpi (60 pt): W 43, R 441, D 59; bar widths 68, 18,
    // six times 43, 31, six times 43, 18; symbol width 651; one row
    Bar b;
    FONTOBJ* f = b.Face(u"Norva JAN-13", 500);
    ASSERT_TRUE(b.Draw(f, u"490123456789", {1000, 3000}));
    std::vector<LONG> glyphs = kCases[0].bars;
    glyphs.insert(glyphs.end(), kCases[0].hr.begin(), kCases[0].hr.end());
    const Page p = Read(b.Take(), glyphs);
    ASSERT_EQ(p.boxes.size(), 15u + 13u);
    const POINTL typed = OriginOfChar(f, u'4');
    std::vector<LONG> xs;
    for (size_t i = 0; i < 15; ++i) xs.push_back(Placed(p.boxes[i], typed).x);
    // each glyph 68, 18, 43... from the last, the left-hand digits and the
    // centre guard moved on by the white before their first bar (U = 6):
    // 9 of set A 3 modules, 0 of set B 1, 1 and 2 of set A 2, 3 and 4 of
    // set B 1 and 2, the centre guard 1
    EXPECT_EQ(xs, (std::vector<LONG>{1068, 1086 + 18, 1129 + 6, 1172 + 12, 1215 + 12, 1258 + 6, 1301 + 12, 1344 + 6,
                                     1375, 1418, 1461, 1504, 1547, 1590, 1633}));
    // the bars D / 3 below the typed glyph
    EXPECT_EQ(Placed(p.boxes[0], typed).y, 3000 + 19);
    // the human-readable line R + D / 50 below the bar row; the first digit
    // at the start, the second after the blank of the guard
    EXPECT_EQ(Placed(p.boxes[15], typed).y, Placed(p.boxes[0], typed).y + 442);
    EXPECT_EQ(Placed(p.boxes[15], typed).x, 1000);
    EXPECT_EQ(Placed(p.boxes[16], typed).x, 1000 + 68 + 18);
    // clip: from the quiet zone to the symbol's end, down to H' + D * 4 / 3
    EXPECT_TRUE(Has(p, "GS 1000;2600;1652;3120 caE"));

    // at 90 degrees the clip rectangle's corners come normalised; it ends
    // where the typed glyph's bitmap does (the 6 modules of a typed "4", 38
    // dots from the pen) less the symbol width
    Bar u;
    FONTOBJ* t = u.Face(u"Norva JAN-13", 500, 900);
    ASSERT_TRUE(u.Draw(t, u"490123456789", {1000, 3000}));
    const Page q = Read(u.Take(), glyphs);
    ASSERT_EQ(q.boxes.size(), 28u);
    EXPECT_TRUE(Has(q, "GS 600;2311;1120;3001 caE"));
    const POINTL turned = OriginOfChar(t, u'4');
    EXPECT_EQ(Placed(q.boxes[0], turned).x, 1000 + 19);
    EXPECT_EQ(Placed(q.boxes[15], turned).x, Placed(q.boxes[0], turned).x + 442);
}

// Every glyph of a symbol is drawn with the first typed glyph's origin
// offset: the white in front of a glyph's first bar comes from the edge
// corrections alone (front x U for bars, front x width / d for the
// human-readable glyphs), never again from the glyph's own bitmap origin.
TEST(BarcodeOut, GlyphsWithLeadingWhiteMoveOnce) {
    const struct {
        const char16_t* face;
        ULONG em;
        const char16_t* text;
        size_t bars;
        std::vector<LONG> glyphs;  // the bars, then any of the human-readable line
        std::vector<LONG> xs;      // where each was placed
    } cases[] = {
        // JAN-8, em 500: W 50, U 7, quiet zone 50; widths 21, four times 50,
        // 36, four times 50, 21; the left-hand 4 9 0 1 and the centre guard
        // open with 1, 3, 3, 2 and 1 modules of white
        {u"Norva JAN-8", 500, u"4901234", 11, {15, 22, 27, 18, 19, 17, 30, 31, 32, 35, 15},
         {1050, 1071 + 7, 1121 + 21, 1171 + 21, 1221 + 14, 1271 + 7, 1307, 1357, 1407, 1457, 1507}},
        // Code 39 Num, em 400: W 117, quiet zone 81; the bars open with a bar,
        // the human-readable letters with 102 / 300 of their width (40)
        // behind the offset 81 + 117
        {u"Norva Code39 Num", 400, u"CODE39", 8, {51, 68, 80, 69, 70, 59, 65, 51, 113, 125, 114, 115, 104, 110},
         {1081, 1198, 1315, 1432, 1549, 1666, 1783, 1900, 1238, 1355, 1472, 1589, 1706, 1823}},
    };
    for (const auto& c : cases) {
        Bar b;
        FONTOBJ* f = b.Face(c.face, c.em);
        ASSERT_TRUE(b.Draw(f, c.text, {1000, 3000}));
        const Page p = Read(b.Take(), c.glyphs);
        ASSERT_EQ(Slice(Glyphs(p.boxes), 0, c.glyphs.size()), c.glyphs);
        const POINTL typed = OriginOfChar(f, c.text[0]);
        std::vector<LONG> xs;
        for (size_t i = 0; i < c.xs.size(); ++i) xs.push_back(Placed(p.boxes[i], typed).x);
        EXPECT_EQ(xs, c.xs);
        // the bars' tops stand on one line, whatever their own origins
        for (size_t i = 1; i < c.bars; ++i)
            EXPECT_EQ(p.boxes[i].y + p.boxes[i].oy, p.boxes[0].y + p.boxes[0].oy) << i;
    }
}

TEST(BarcodeOut, WideSymbolStacksRowsToItsHeight) {
    // Code 39 at em 300: 22 bar glyphs of W = 121, quiet zone 83; the height
    // by width (2662 + 2 * 83) * 3 / 20 = 424 exceeds the row height 277, so
    // a second row follows, moved up to end at the bar height: 147 lower
    Bar b;
    ASSERT_TRUE(b.Draw(b.Face(u"Norva Code39", 300), u"ABCDEFGHIJ0123456789", {1000, 3000}));
    const Page p = Read(b.Take());
    ASSERT_EQ(p.boxes.size(), 44u);
    const std::vector<LONG> g = Glyphs(p.boxes);
    EXPECT_EQ(Slice(g, 0, 22), Slice(g, 22, 22));
    for (size_t i = 0; i < 22; ++i) {
        EXPECT_EQ(p.boxes[22 + i].x, p.boxes[i].x) << i;
        EXPECT_EQ(p.boxes[22 + i].y, p.boxes[i].y + 147) << i;
    }
    EXPECT_EQ(p.boxes[0].x, 1000 + 83);
}

TEST(BarcodeOut, TooSmallOrSlantedPrintsTheTypedGlyphs) {
    // 59 pt is below the face's smallest size, 45 degrees is no quarter turn
    for (auto [em, angle] : {std::pair{491, 0}, std::pair{500, 450}}) {
        Bar b;
        ASSERT_TRUE(b.Draw(b.Face(u"Norva JAN-13", ULONG(em), angle), u"490123456789", {1000, 3000}));
        const std::vector<LONG> typed{7, 12, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        const Page p = Read(b.Take(), typed);
        EXPECT_FALSE(Has(p, " rG")) << em;
        ASSERT_EQ(p.boxes.size(), 12u) << em;
        if (angle == 0) {
            EXPECT_EQ(Glyphs(p.boxes), typed);
        }
        EXPECT_FALSE(Has(p, "2600;")) << em;  // no symbol's clip
    }
}

TEST(BarcodeOut, SymbolTypedOneDigitPerCall) {
    Bar b;
    FONTOBJ* f = b.Face(u"Norva JAN-8", 500);
    POINTL at{1000, 3000};
    const std::u16string digits = u"4901234";
    for (size_t k = 0; k < digits.size(); ++k) {
        ASSERT_TRUE(b.Draw(f, digits.substr(k, 1), at));
        const HGLYPH hg = DelvoEngGlyphOfChar(f, digits[k]);
        POINTL adv{};
        DelvoEngGlyphAdvance(f, hg, &adv);
        at.x += adv.x;
        std::vector<LONG> typed;
        for (size_t i = 0; i <= k; ++i) typed.push_back(DelvoEngGlyphOfChar(f, digits[i]));
        const std::vector<LONG> bars{15, 22, 27, 18, 19, 17, 30, 31, 32, 35, 15};
        const Page p = Read(b.Take(), k + 1 < digits.size() ? typed : bars);
        if (k + 1 < digits.size()) {
            // too short for a symbol: the digits so far, again, as typed glyphs
            EXPECT_EQ(Glyphs(p.boxes), typed) << k;
            EXPECT_FALSE(Has(p, "rG")) << k;
            continue;
        }
        // the seventh covers them with white and prints the whole symbol
        EXPECT_TRUE(Has(p, "GS 0;0;0 spE"));
        EXPECT_TRUE(Has(p, "GS 1 dmG"));
        EXPECT_TRUE(Has(p, " rG"));
        EXPECT_EQ(Slice(Glyphs(p.boxes), 0, 11), bars);
        // the bars start at the first digit's place, moved by the quiet zone
        // (the width of bar glyph 1: W = 50)
        EXPECT_EQ(p.boxes[0].x, 1000 + 50);
    }
}

TEST(BarcodeOut, Code128SpaceAloneDrawsNothingAndIsContinued) {
    Bar b;
    FONTOBJ* f = b.Face(u"Norva Code128", 400);
    ASSERT_TRUE(b.Draw(f, u" ", {1000, 3000}));
    const Page first = Read(b.Take());
    EXPECT_TRUE(first.boxes.empty());
    // only the text call's own clip, none of a symbol
    EXPECT_EQ(std::count_if(first.other.begin(), first.other.end(),
                            [](const std::string& l) { return l.find("caE") != std::string::npos; }),
              1);
    POINTL adv{};
    DelvoEngGlyphAdvance(f, DelvoEngGlyphOfChar(f, u' '), &adv);
    ASSERT_TRUE(b.Draw(f, u"AB", {1000 + adv.x, 3000}));
    const Page p = Read(b.Take());
    // Start B, space, A, B, check (104 + 0 + 33 * 2 + 34 * 3) % 103 = 66, Stop
    EXPECT_EQ(Glyphs(p.boxes), (std::vector<LONG>{204, 100, 133, 134, 166, 206}));
    EXPECT_TRUE(Has(p, " rG"));
}

TEST(BarcodeOut, GlyphThatIsNoCharacterSplitsTheBatch) {
    Bar b;
    // the element character 0x82 is in the face but cannot be typed in a symbol
    ASSERT_TRUE(b.Draw(b.Face(u"Norva Code39", 400), u"AB\u0082CD", {1000, 3000}));
    const Page p = Read(b.Take());
    // A B (check removed), the glyph as itself, C D
    EXPECT_EQ(Glyphs(p.boxes), (std::vector<LONG>{51, 66, 67, 51, 48, 51, 68, 69, 51}));
}

TEST(BarcodeOut, OnlyTheContinuedSymbolIsCoveredWithWhite) {
    Bar b;
    FONTOBJ* f = b.Face(u"Norva Code39", 400);
    ASSERT_TRUE(b.Draw(f, u"AB", {1000, 3000}));
    b.Take();
    // the batch goes on where AB ended, then holds a glyph that splits it
    POINTL adv{};
    DelvoEngGlyphAdvance(f, DelvoEngGlyphOfChar(f, u'A'), &adv);
    ASSERT_TRUE(b.Draw(f, u"CD\u0082EF", {1000 + 2 * adv.x, 3000}));
    const Page p = Read(b.Take());
    // ABCD as one symbol over the first one, the glyph, EF as a new symbol
    EXPECT_EQ(Glyphs(p.boxes), (std::vector<LONG>{51, 66, 67, 68, 69, 51, 48, 51, 70, 71, 51}));
    EXPECT_EQ(std::count_if(p.other.begin(), p.other.end(),
                            [](const std::string& l) { return l.find(" rG") != std::string::npos; }),
              1);
}

TEST(BarcodeOut, OtherFontsAreNotBarcodes) {
    Bar b;
    FONTOBJ* f = b.Face(u"Norva JAN-13", 500);
    std::vector<BYTE> ifi(FONTOBJ_pifi(f)->cjThis);
    std::memcpy(ifi.data(), FONTOBJ_pifi(f), ifi.size());
    // a family that begins like the faces but is none of them
    auto* name = reinterpret_cast<char16_t*>(ifi.data() + reinterpret_cast<IFIMETRICS*>(ifi.data())->dpwszFamilyName);
    name[6] = u'X';
    const XFORM xf{500.f / 2048, 0, 0, 500.f / 2048, 0, 0};
    FONTOBJ* other = DelvoEngCreateFontObj(FO_TYPE_TRUETYPE, 0, reinterpret_cast<IFIMETRICS*>(ifi.data()), &xf,
                                           nullptr, 500);
    b.fonts.push_back(other);
    std::vector<GLYPHPOS> gp;
    for (int i = 0; i < 12; ++i) gp.push_back({HGLYPH(3 + i % 10), nullptr, {1000 + 60 * i, 3000}});
    std::vector<LONG> runs(gp.size());
    BarcodeState st{};
    EXPECT_FALSE(NVBARCheck(b.d.pdev, ULONG(gp.size()), gp.data(), other, FONTOBJ_pxoGetXform(other), &st,
                            runs.data()));
    EXPECT_TRUE(NVBARCheck(b.d.pdev, ULONG(gp.size()), gp.data(), f, FONTOBJ_pxoGetXform(f), &st, runs.data()));
    EXPECT_EQ(st.wFace, 502);
    EXPECT_EQ(st.wEmHeight, 500);
    EXPECT_EQ(st.wCharWidth, 43);
    // without the face names in the string table nothing is a barcode
    FontDev bare(FontModels(), 1);
    EXPECT_FALSE(NVBARCheck(bare.pdev, ULONG(gp.size()), gp.data(), f, FONTOBJ_pxoGetXform(f), &st, runs.data()));
}

TEST(BarcodeOut, EveryFaceNameOfTheDriverIsAnInstalledFace) {
    UINT id = 500;
    for (const DelvoString& s : NVBarcodeFaceStrings()) {
        EXPECT_EQ(s.id, id++);
        EXPECT_TRUE(DelvoEngIsBarcodeFace(s.text)) << s.id;
    }
    EXPECT_EQ(id, 526u);
}

}  // namespace

namespace {

// A string laid out by a fixed increment is written glyph by glyph from the
// pen and is never taken for a symbol.
TEST(BarcodeOut, FixedIncrementStringPrintsTheTypedGlyphs) {
    Bar b;
    FONTOBJ* f = b.Face(u"Norva JAN-13", 500);
    const std::u16string text = u"490123456789";
    std::vector<GLYPHPOS> gp;
    POINTL adv{};
    DelvoEngGlyphAdvance(f, DelvoEngGlyphOfChar(f, u'4'), &adv);
    ASSERT_GT(adv.x, 0);
    for (size_t i = 0; i < text.size(); ++i)
        gp.push_back({DelvoEngGlyphOfChar(f, text[i]), nullptr, {LONG(1000 + adv.x * LONG(i)), 3000}});
    RECTL bk{0, 0, 4800, 6600};
    STROBJ* s = DelvoEngCreateStrObj(gp.data(), ULONG(gp.size()), text.c_str(), ULONG(adv.x),
                                     SO_FLAG_DEFAULT_PLACEMENT | SO_HORIZONTAL, &bk, 0);
    ASSERT_TRUE(DrvTextOut(&b.so, s, f, &b.clip, nullptr, nullptr, &b.black, &b.black, nullptr, 0x0D0D));
    DelvoEngDeleteStrObj(s);
    const Page p = Read(b.Take());
    EXPECT_FALSE(Has(p, " rG"));
    EXPECT_EQ(p.boxes.size(), text.size());
    EXPECT_FALSE(Has(p, "2600;"));  // no symbol's clip
}

}  // namespace
