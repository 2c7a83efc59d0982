// fontgen barcode: writes the glyph designs of the 26 barcode faces that the
// graphics engine stand-in installs beside the system fonts
// (platform/gdi/barcodefaces_data.cpp), from the symbologies' published bar
// patterns and the free OCR-B face:
//
//   apt-get install fonts-ocr-b libfreetype-dev
//   /tmp/fontgen barcode > platform/gdi/barcodefaces_data.cpp
//
// What the driver relies on (its glyph map, widths, row heights and edge
// tables) fixes the design:
// - 2048 units to the em, the ascent line at 1638. Every glyph hangs from the
//   ascent line: the driver sets its rows D / 3 below the typed glyph's top
//   and its human-readable line a fixed distance below the last row, both
//   counted from the top of the glyphs.
// - A bar glyph draws the bars of its symbol character, one module being the
//   face's character width divided as the driver divides it (7, 14.5, 11, 8
//   or 6), the row height R tall. JAN, EAN and UPC data digits stop short of
//   the guards by the amount the driver lets the guards reach down.
// - Bars stand where the symbology puts them in the character's cell, so the
//   bitmap's origin carries the white in front of the first bar. A symbol's
//   bar glyphs are placed from its first glyph's origin, and the driver's
//   front and back tables put each bar in place; the origins of the others
//   serve only where a glyph is printed as plain text.
// - Typed glyphs (what a document shows) draw their character's bars from
//   the origin: the driver clips the symbol to the typed glyph's top-left.
// - Human-readable glyphs are OCR-B outlines, scaled to 0.6 of the space
//   below the rows (E - R) and, for the faces whose front table centres them,
//   to the width that table leaves; centred in their cell otherwise.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kUpem = 2048, kAscent = kUpem * 4 / 5;
const char* kOcrB = "/usr/share/fonts/opentype/ocr-b/OCRB.otf";

enum Group { kJan, kCode39, kCode128, kItf, kNw7, kPostal };

struct Face {
    Group group;
    int charWidth;       // 1/1024 em
    double modules;      // modules per character width
    int rowNum, rowDen;  // row height R / E
    int dropNum, dropDen;  // JAN/EAN/UPC: how much shorter data digits are than guards
    int hrFront, hrD;    // front table value of the human-readable glyphs and its divisor (0: centred here)
    bool jan8, humanReadable;
};

const Face kFaces[26] = {
    {kJan, 103, 7, 1823, 2131, 43, 600, 0, 0, true, true},        // JAN-8
    {kJan, 149, 7, 1166, 1474, 163, 1474, 0, 0, false, true},     // JAN-8 Short
    {kJan, 89, 7, 2286, 2591, 37, 600, 0, 0, false, true},        // JAN-13
    {kJan, 149, 7, 1166, 1474, 163, 1474, 0, 0, false, true},     // JAN-13 Short
    {kCode39, 412, 14.5, 12, 13, 0, 1, 0, 0, false, false},       // Code39
    {kCode39, 300, 14.5, 2, 3, 0, 1, 102, 300, false, true},      // Code39 Num
    {kCode39, 412, 14.5, 12, 13, 0, 1, 0, 0, false, false},       // Code39 CD
    {kCode39, 300, 14.5, 2, 3, 0, 1, 102, 300, false, true},      // Code39 CD Num
    {kCode128, 312, 11, 12, 13, 0, 1, 0, 0, false, false},        // Code128
    {kItf, 228, 8, 12, 13, 0, 1, 0, 0, false, false},             // ITF
    {kItf, 164, 8, 2, 3, 0, 1, 57, 164, false, true},             // ITF Num
    {kItf, 228, 8, 12, 13, 0, 1, 0, 0, false, false},             // ITF CD
    {kItf, 164, 8, 2, 3, 0, 1, 57, 164, false, true},             // ITF CD Num
    {kNw7, 312, 11, 12, 13, 0, 1, 0, 0, false, false},            // NW-7
    {kNw7, 228, 11, 2, 3, 0, 1, 78, 228, false, true},            // NW-7 Num
    {kNw7, 312, 11, 12, 13, 0, 1, 0, 0, false, false},            // NW-7 CD
    {kNw7, 228, 11, 2, 3, 0, 1, 78, 228, false, true},            // NW-7 CD Num
    {kPostal, 1024, 6, 1, 1, 0, 1, 0, 0, false, false},           // J-Postal Code
    {kJan, 89, 7, 2286, 2591, 37, 600, 0, 0, false, true},        // UPC-A
    {kJan, 89, 7, 2286, 2591, 37, 600, 0, 0, false, true},        // UPC-E
    {kJan, 103, 7, 1823, 2131, 43, 600, 0, 0, true, true},        // EAN-8
    {kJan, 89, 7, 2286, 2591, 37, 600, 0, 0, false, true},        // EAN-13
    {kNw7, 312, 11, 12, 13, 0, 1, 0, 0, false, false},            // Codabar
    {kNw7, 228, 11, 2, 3, 0, 1, 78, 228, false, true},            // Codabar Num
    {kNw7, 312, 11, 12, 13, 0, 1, 0, 0, false, false},            // Codabar CD
    {kNw7, 228, 11, 2, 3, 0, 1, 78, 228, false, true},            // Codabar CD Num
};

// ---- Bar patterns: element widths in modules, bar first ----

using Elements = std::vector<double>;

// "1" bar module, "0" space module, in a fixed-module code (EAN/UPC).
Elements FromModules(const char* m, bool* leadingWhite = nullptr) {
    Elements e;
    if (*m == '0') e.push_back(0);  // a pattern that starts white: zero-width first bar
    char last = '1';
    for (const char* p = m; *p; ++p) {
        if (*p == last && !e.empty()) e.back() += 1;
        else e.push_back(1), last = *p;
    }
    if (leadingWhite) *leadingWhite = *m == '0';
    return e;
}

const char* kEanL[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                         "0110001", "0101111", "0111011", "0110111", "0001011"};
std::string EanR(int d) {
    std::string s = kEanL[d];
    for (char& c : s) c = c == '0' ? '1' : '0';
    return s;
}
std::string EanG(int d) {
    const std::string r = EanR(d);
    return std::string(r.rbegin(), r.rend());
}

// Two-width codes: "0" narrow, "1" wide (ratio 2.5), bar first.
Elements FromWidths(const char* w, double wide = 2.5) {
    Elements e;
    for (const char* p = w; *p; ++p) e.push_back(*p == '1' ? wide : 1);
    return e;
}

const char* Code39Pattern(char c) {
    static const char* kChars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%*";
    static const char* kPat[] = {
        "000110100", "100100001", "001100001", "101100000", "000110001", "100110000", "001110000", "000100101",
        "100100100", "001100100", "100001001", "001001001", "101001000", "000011001", "100011000", "001011000",
        "000001101", "100001100", "001001100", "000011100", "100000011", "001000011", "101000010", "000010011",
        "100010010", "001010010", "000000111", "100000110", "001000110", "000010110", "110000001", "011000001",
        "111000000", "010010001", "110010000", "011010000", "010000101", "110000100", "011000100", "010101000",
        "010100010", "010001010", "000101010", "010010100"};
    const char* at = std::strchr(kChars, c);
    return at ? kPat[at - kChars] : nullptr;
}

// Code 128 symbol values 0..106 (106: Stop with its final bar).
const char* kCode128Bars[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213", "221312",
    "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132", "221231", "213212",
    "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211", "212123", "212321", "232121",
    "111323", "131123", "131321", "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331",
    "132131", "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131", "311123",
    "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111", "111224", "111422", "121124",
    "121421", "141122", "141221", "112214", "112412", "122114", "122411", "142112", "142211", "241211", "221114",
    "413111", "241112", "134111", "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112",
    "421211", "212141", "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};
Elements Code128(int v) {
    Elements e;
    for (const char* p = kCode128Bars[v]; *p; ++p) e.push_back(*p - '0');
    return e;
}

const char* kItfBars[10] = {"00110", "10001", "01001", "11000", "00101", "10100", "01100", "00011", "10010", "01010"};
// A digit pair: the first digit's bars interleaved with the second's spaces.
Elements ItfPair(int p) {
    Elements e;
    const char* a = kItfBars[p / 10];
    const char* b = kItfBars[p % 10];
    for (int i = 0; i < 5; ++i) e.push_back(a[i] == '1' ? 2.5 : 1), e.push_back(b[i] == '1' ? 2.5 : 1);
    return e;
}
// A typed ITF digit: its five bars with narrow spaces between.
Elements ItfDigit(int d) {
    Elements e;
    for (int i = 0; i < 5; ++i) {
        if (i) e.push_back(1);
        e.push_back(kItfBars[d][i] == '1' ? 2.5 : 1);
    }
    return e;
}

const char* CodabarPattern(char c) {
    static const char* kChars = "0123456789-$:/.+ABCD";
    static const char* kPat[] = {"0000011", "0000110", "0001001", "1100000", "0010010", "1000010", "0100001",
                                 "0100100", "0110000", "1001000", "0001100", "0011000", "1000101", "1010001",
                                 "1010100", "0010101", "0011010", "0101001", "0001011", "0001110"};
    const char* at = std::strchr(kChars, c);
    return at ? kPat[at - kChars] : nullptr;
}

// Japan Post customer barcode: three bars per character, 1 long, 2 upper,
// 3 lower, 4 timing; digits, "-", CC1..CC8, start, stop.
const char* PostalBars(int code) {
    static const char* kBars[] = {"144", "114", "132", "312", "123", "141", "321", "213", "241", "411",  // 0-9
                                  "414",                                                           // -
                                  "324", "342", "234", "432", "243", "423", "441", "111",          // CC1-CC8
                                  "13", "31"};                                                     // start, stop
    return kBars[code];
}

// ---- Glyph designs ----

struct Rect {
    int x0, x1, bottom, top;
};

struct BarGlyph {
    int face, glyph;
    std::vector<Rect> rects;
};

struct Letter {
    int face, glyph;
    char ch;
    double scale;
    int dx, dy;
};

std::vector<BarGlyph> g_bars;
std::vector<Letter> g_letters;

int Round(double v) { return int(std::floor(v + 0.5)); }

// Bars of a run of elements from x (in modules), all from top to bottom.
void AddBars(int face, int glyph, const Elements& e, double startModules, int top, int bottom) {
    const double u = 2.0 * kFaces[face].charWidth / kFaces[face].modules;
    BarGlyph g{face, glyph, {}};
    double x = startModules;
    for (size_t i = 0; i < e.size(); ++i) {
        if (i % 2 == 0 && e[i] > 0) g.rects.push_back({Round(x * u), Round((x + e[i]) * u), bottom, top});
        x += e[i];
    }
    g_bars.push_back(std::move(g));
}

// A pattern whose leading white is dropped (typed glyphs, JAN-8 left half).
Elements Flush(Elements e) {
    if (!e.empty() && e[0] == 0 && e.size() > 2) e.erase(e.begin(), e.begin() + 2);
    return e;
}

int RowBottom(int face) { return kAscent - Round(double(kUpem) * kFaces[face].rowNum / kFaces[face].rowDen); }

void JanFace(int f) {
    const Face& face = kFaces[f];
    const int full = RowBottom(f);
    const int data = full + Round(double(kUpem) * face.dropNum / face.dropDen);
    // A module pattern at its place in the cell, or from its first bar.
    auto put = [&](int glyph, const std::string& m, int bottom, bool flush) {
        const Elements e = FromModules(m.c_str());
        if (flush) AddBars(f, glyph, Flush(e), 0, kAscent, bottom);
        else AddBars(f, glyph, e, 0, kAscent, bottom);
    };
    put(15, "101", full, false);
    put(16, "010101", full, false);
    put(17, "01010", full, face.jan8);
    for (int d = 0; d < 10; ++d) {
        put(3 + d, kEanL[d], full, true);  // typed
        put(18 + d, kEanL[d], data, face.jan8);
        put(28 + d, EanR(d), data, false);
        put(38 + d, EanG(d), data, false);
        put(48 + d, kEanL[d], full, false);
        put(58 + d, EanR(d), full, false);
    }
}

void Code39Face(int f) {
    const int bottom = RowBottom(f);
    const char* typed = "_$%+-./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (int i = 0; typed[i]; ++i) AddBars(f, 3 + i, FromWidths(Code39Pattern(typed[i] == '_' ? ' ' : typed[i])), 0, kAscent, bottom);
    const char* values = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (int v = 0; values[v]; ++v) AddBars(f, 56 + v, FromWidths(Code39Pattern(values[v])), 0, kAscent, bottom);
    const struct {
        int glyph;
        char c;
    } others[] = {{53, '-'}, {54, '.'}, {48, ' '}, {49, '$'}, {55, '/'}, {52, '+'}, {50, '%'}, {51, '*'}};
    for (const auto& o : others) AddBars(f, o.glyph, FromWidths(Code39Pattern(o.c)), 0, kAscent, bottom);
}

void Code128Face(int f) {
    const int bottom = RowBottom(f);
    for (int c = 32; c <= 126; ++c) AddBars(f, c - 29, Code128(c - 32), 0, kAscent, bottom);
    for (int v = 0; v <= 102; ++v) AddBars(f, 100 + v, Code128(v), 0, kAscent, bottom);
    for (int v = 103; v <= 106; ++v) AddBars(f, 100 + v, Code128(v), 0, kAscent, bottom);
}

void ItfFace(int f) {
    const int bottom = RowBottom(f);
    for (int d = 0; d < 10; ++d) AddBars(f, 3 + d, ItfDigit(d), 0, kAscent, bottom);
    for (int p = 0; p < 100; ++p) AddBars(f, 15 + p, ItfPair(p), 0, kAscent, bottom);
    AddBars(f, 115, {1, 1, 1, 1}, 0, kAscent, bottom);
    AddBars(f, 116, {2.5, 1, 1}, 0, kAscent, bottom);
}

void Nw7Face(int f) {
    const int bottom = RowBottom(f);
    const char* typed = "$+-./0123456789:ABCD";
    for (int i = 0; typed[i]; ++i) AddBars(f, 3 + i, FromWidths(CodabarPattern(typed[i])), 0, kAscent, bottom);
    const struct {
        int glyph;
        char c;
    } bars[] = {{25, '$'}, {26, '+'}, {27, '-'}, {28, '.'}, {29, '/'}, {40, ':'}, {41, 'A'}, {42, 'B'}, {43, 'C'}, {44, 'D'}};
    for (int d = 0; d < 10; ++d) AddBars(f, d < 7 ? 30 + d : 37 + d - 7, FromWidths(CodabarPattern(char('0' + d))), 0, kAscent, bottom);
    for (const auto& b : bars) AddBars(f, b.glyph, FromWidths(CodabarPattern(b.c)), 0, kAscent, bottom);
}

void PostalFace(int f) {
    const double u = 2.0 * kFaces[f].charWidth / kFaces[f].modules;
    const int top = kAscent, bottom = kAscent - kUpem, third = kUpem / 3;
    // Each bar one module wide, a module of white after it.
    auto put = [&](int glyph, const std::string& bars) {
        BarGlyph g{f, glyph, {}};
        for (size_t i = 0; i < bars.size(); ++i) {
            const int x0 = Round(2 * i * u), x1 = Round((2 * i + 1) * u);
            switch (bars[i]) {
            case '1': g.rects.push_back({x0, x1, bottom, top}); break;
            case '2': g.rects.push_back({x0, x1, bottom + third, top}); break;
            case '3': g.rects.push_back({x0, x1, bottom, top - third}); break;
            default: g.rects.push_back({x0, x1, bottom + third, top - third}); break;
            }
        }
        g_bars.push_back(std::move(g));
    };
    put(3, PostalBars(10));
    for (int d = 0; d < 10; ++d) put(4 + d, PostalBars(d)), put(53 + d, PostalBars(d));
    // a typed letter: its control code and its digit
    for (int l = 0; l < 26; ++l) put(14 + l, std::string(PostalBars(11 + l / 10)) + PostalBars(l % 10));
    put(52, PostalBars(10));
    for (int c = 0; c < 8; ++c) put(42 + c, PostalBars(11 + c));
    put(50, PostalBars(19));
    put(51, PostalBars(20));
}

// OCR-B measures: the digit top and the monospaced cell (font units).
constexpr double kOcrDigitTop = 773, kOcrAdvance = 723, kOcrInkWidth = 500;

void HumanReadable(int f) {
    const Face& face = kFaces[f];
    if (!face.humanReadable) return;
    const double w = 2.0 * face.charWidth;  // the cell, in design units
    const double d = kUpem - (kAscent - RowBottom(f));  // E - R
    double centre = w / 2, width = w * 0.85;
    if (face.hrFront) {
        // the driver moves the glyph by front * w / d: centred in what is left
        width = w * (face.hrD - 2.0 * face.hrFront) / face.hrD;
        centre = width / 2;
    }
    const double scale = std::min(0.6 * d / kOcrDigitTop, width / kOcrInkWidth);
    auto put = [&](int glyph, char c, double s, double cx) {
        // the digit top on the ascent line, the OCR-B cell centred on cx
        g_letters.push_back({f, glyph, c, s, Round(cx - kOcrAdvance / 2 * s), Round(kAscent - kOcrDigitTop * s)});
    };
    switch (face.group) {
    case kJan:
        for (int dgt = 0; dgt < 10; ++dgt) {
            put(70 + dgt, char('0' + dgt), scale, centre);
            put(80 + dgt, char('0' + dgt), scale * 0.75, w * 2 / 7);  // UPC's small first and last digits
        }
        break;
    case kCode39: {
        const char* chars = " $%+-./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        for (int i = 0; chars[i]; ++i)
            if (chars[i] != ' ') put(94 + i, chars[i], scale, centre);
        break;
    }
    case kItf:
        for (int dgt = 0; dgt < 10; ++dgt) put(119 + dgt, char('0' + dgt), scale, centre);
        break;
    case kNw7: {
        for (int dgt = 0; dgt < 10; ++dgt) put(52 + dgt, char('0' + dgt), scale, centre);
        const char* chars = "$+-./";
        for (int i = 0; chars[i]; ++i) put(47 + i, chars[i], scale, centre);
        put(62, ':', scale, centre);
        for (int l = 0; l < 4; ++l) put(63 + l, char('A' + l), scale, centre);
        break;
    }
    default: break;
    }
}

struct Outline {
    char ch;
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> ends;
};

bool LoadOcrB(std::vector<Outline>* out) {
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib) || FT_New_Face(lib, kOcrB, 0, &face)) {
        std::fprintf(stderr, "fontgen: cannot open %s\n", kOcrB);
        return false;
    }
    for (const char* c = "$%+-./0123456789:ABCDEFGHIJKLMNOPQRSTUVWXYZ"; *c; ++c) {
        if (FT_Load_Glyph(face, FT_Get_Char_Index(face, FT_ULong(*c)), FT_LOAD_NO_SCALE)) return false;
        const FT_Outline& o = face->glyph->outline;
        Outline g{*c, {o.points, o.points + o.n_points}, {o.tags, o.tags + o.n_points}, {o.contours, o.contours + o.n_contours}};
        out->push_back(std::move(g));
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return true;
}

}  // namespace

int BarcodeFaces() {
    std::vector<Outline> ocr;
    if (!LoadOcrB(&ocr)) return 1;
    for (int f = 0; f < 26; ++f) {
        switch (kFaces[f].group) {
        case kJan: JanFace(f); break;
        case kCode39: Code39Face(f); break;
        case kCode128: Code128Face(f); break;
        case kItf: ItfFace(f); break;
        case kNw7: Nw7Face(f); break;
        case kPostal: PostalFace(f); break;
        }
        HumanReadable(f);
    }
    std::printf("// Generated by tools/fontgen (fontgen barcode) from the symbologies' bar\n"
                "// patterns and fonts-ocr-b; do not edit. The glyph designs of the barcode faces.\n"
                "#include \"barcodefaces_data.h\"\n\nnamespace delvo_bar {\n\n");
    std::printf("const BarRect kBarRects[] = {");
    size_t n = 0;
    for (const BarGlyph& g : g_bars)
        for (const Rect& r : g.rects)
            std::printf("%s{%d,%d,%d,%d},", n++ % 8 ? "" : "\n    ", r.x0, r.x1, r.bottom, r.top);
    std::printf("\n};\n\nconst BarGlyphDesign kBarGlyphs[] = {");
    n = 0;
    size_t first = 0;
    for (const BarGlyph& g : g_bars) {
        std::printf("%s{%d,%d,%zu,%zu},", n++ % 6 ? "" : "\n    ", g.face, g.glyph, first, g.rects.size());
        first += g.rects.size();
    }
    std::printf("\n};\nconst size_t kBarGlyphCount = %zu;\n\n", g_bars.size());
    std::printf("const OcrPoint kOcrPoints[] = {");
    n = 0;
    for (const Outline& o : ocr)
        for (size_t i = 0; i < o.points.size(); ++i)
            std::printf("%s{%ld,%ld,%d},", n++ % 8 ? "" : "\n    ", long(o.points[i].x), long(o.points[i].y),
                        int(o.tags[i] & 3));
    std::printf("\n};\n\nconst short kOcrContourEnds[] = {");
    n = 0;
    for (const Outline& o : ocr)
        for (short e : o.ends) std::printf("%s%d,", n++ % 16 ? "" : "\n    ", e);
    std::printf("\n};\n\nconst OcrLetter kOcrLetters[] = {\n");
    size_t point = 0, contour = 0;
    for (const Outline& o : ocr) {
        std::printf("    {'%c', %zu, %zu, %zu, %zu},\n", o.ch, point, o.points.size(), contour, o.ends.size());
        point += o.points.size();
        contour += o.ends.size();
    }
    std::printf("};\nconst size_t kOcrLetterCount = %zu;\n\n", ocr.size());
    std::printf("const HumanReadableDesign kHumanReadable[] = {");
    n = 0;
    for (const Letter& l : g_letters)
        std::printf("%s{%d,%d,'%c',%ld,%d,%d},", n++ % 4 ? "" : "\n    ", l.face, l.glyph, l.ch,
                    std::lround(l.scale * 65536), l.dx, l.dy);
    std::printf("\n};\nconst size_t kHumanReadableCount = %zu;\n\n}  // namespace delvo_bar\n", g_letters.size());
    return 0;
}
