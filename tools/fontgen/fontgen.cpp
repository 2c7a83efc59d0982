// fontgen: writes the device-font resources of the Delvo models (types 519
// device-font directories, 520 device-font metrics, 521 code translation
// tables, 522 prebuilt engine metrics) as a C++ source, from free fonts whose
// metrics match the printer's resident faces. Run by hand when the face list
// changes; the normal build compiles the committed output only.
//
//   apt-get install fonts-urw-base35 fonts-liberation libfreetype-dev
//   g++ -std=c++20 -O2 -o /tmp/fontgen tools/fontgen/fontgen.cpp
//       tools/fontgen/fontgen_barcode.cpp $(pkg-config --cflags --libs freetype2)
//   /tmp/fontgen > common/models/model_fonts_data.cpp
//   /tmp/fontgen barcode > platform/gdi/barcodefaces_data.cpp   (fontgen_barcode.cpp)
//
// Which free face stands in for which device font (printer family names as
// the default substitution tables 1026 and 1027 name them):
//   Swiss721 SWM        Liberation Sans          (Arial metrics)
//   Courier SWC         Liberation Mono          (Courier New metrics)
//   Symbol Set SWM      Standard Symbols PS
//   Dutch801 SWM        Liberation Serif         (Times New Roman metrics)
//   MoreWingBats SWM    D050000L                 (a dingbat face)
//   Dutch801 SWC        Nimbus Roman
//   ZapHuman601 SWC     URW Gothic
//   Clarendon Cd SWC    C059 Bold
//   Ribbon 131 SWC      Z003
//   Swiss742 SWC        Nimbus Sans
//   Swiss742CondSWC     Nimbus Sans Narrow
//   Flareserif821SWC    P052 Roman/Italic
//   Flareserif821SWCXBd P052 Bold
//   Letter Gothic SWC   Nimbus Mono PS
//   Incised901 SWC      URW Gothic Demi
//   OrigGaramond SWC    P052
//   Audrey Two SWC      Z003
//   Symbol Set SWA      Standard Symbols PS
//   Dutch801 SWA        Nimbus Roman             (Times metrics)
//   Swiss721 SWA        Nimbus Sans              (Helvetica metrics)
//   Swiss721NarrowSWA   Nimbus Sans Narrow
//   Courier SWA         Nimbus Mono PS           (Courier metrics)
//   ZapfCallig801SWA    P052                     (Palatino metrics)
//   ITCAvantGardeSWA    URW Gothic Book
//   ITCAvantGardeSWABd  URW Gothic Demi
//   ITC Bookman SWA     URW Bookman Light
//   ITC Bookman SWABd   URW Bookman Demi
//   ITCZapChance SWA    Z003                     (Zapf Chancery metrics)
//   ITCZapDingbatSWA    D050000L                 (Zapf Dingbats metrics)
//   CentSchlbook SWA    C059                     (New Century Schoolbook metrics)
//
// Directories: models 1 and 2 hold the faces of table 1026 (the first 17
// rows), model 5 those of table 1027 (all 30); font card 513 holds the
// second group (rows 18-30), card 514 the third (rows 6-17).
//
// Metrics id 24, the default face of a text stamp, is Swiss721 SWM Bold
// once more under that id (the same data): the stamp reads its metrics by
// id, outside any directory, and the odd ids of the faces leave 24 free.
//
// Metrics are in design units of 1000 to the em at a master height of 240
// points at 300 dpi (1000 dots), the widths of the proportional faces follow
// code page 1252 (symbol faces: their own byte codes). Code translation
// tables: 1 direct (1252 to the printer's Latin set), 2 composed (accented
// capitals the printer lacks built from letter, backspace, accent), 3 paired
// (ligatures), 10 direct for symbol faces, 20 paired (full-width JIS codes).
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* kUrw = "/usr/share/fonts/opentype/urw-base35/";
const char* kLib = "/usr/share/fonts/truetype/liberation/";

struct Style {
    const char* dir;
    const char* file;
    bool bold, italic;
};

struct Family {
    const char* name;     // device family name
    int typeface;         // printer typeface number of the selection command
    bool fixed, symbol;
    std::vector<Style> styles;
};

std::vector<Family> Families() {
    auto four = [](const char* d, const char* r, const char* b, const char* i, const char* bi) {
        return std::vector<Style>{{d, r, false, false}, {d, b, true, false}, {d, i, false, true}, {d, bi, true, true}};
    };
    return {
        {"Swiss721 SWM", 4101, false, false, four(kLib, "LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf", "LiberationSans-BoldItalic.ttf")},
        {"Courier SWC", 4099, true, false, four(kLib, "LiberationMono-Regular.ttf", "LiberationMono-Bold.ttf", "LiberationMono-Italic.ttf", "LiberationMono-BoldItalic.ttf")},
        {"Symbol Set SWM", 5001, false, true, {{kUrw, "StandardSymbolsPS.otf", false, false}}},
        {"Dutch801 SWM", 4116, false, false, four(kLib, "LiberationSerif-Regular.ttf", "LiberationSerif-Bold.ttf", "LiberationSerif-Italic.ttf", "LiberationSerif-BoldItalic.ttf")},
        {"MoreWingBats SWM", 5003, false, true, {{kUrw, "D050000L.otf", false, false}}},
        {"Dutch801 SWC", 4101 + 100, false, false, four(kUrw, "NimbusRoman-Regular.otf", "NimbusRoman-Bold.otf", "NimbusRoman-Italic.otf", "NimbusRoman-BoldItalic.otf")},
        {"ZapHuman601 SWC", 4113, false, false, {{kUrw, "URWGothic-Book.otf", false, false}, {kUrw, "URWGothic-Demi.otf", true, false}, {kUrw, "URWGothic-BookOblique.otf", false, true}, {kUrw, "URWGothic-DemiOblique.otf", true, true}}},
        {"Clarendon Cd SWC", 4140, false, false, {{kUrw, "C059-Bold.otf", true, false}}},
        {"Ribbon 131 SWC", 4297, false, false, {{kUrw, "Z003-MediumItalic.otf", false, false}}},
        {"Swiss742 SWC", 4148, false, false, four(kUrw, "NimbusSans-Regular.otf", "NimbusSans-Bold.otf", "NimbusSans-Italic.otf", "NimbusSans-BoldItalic.otf")},
        {"Swiss742CondSWC", 4149, false, false, four(kUrw, "NimbusSansNarrow-Regular.otf", "NimbusSansNarrow-Bold.otf", "NimbusSansNarrow-Oblique.otf", "NimbusSansNarrow-BoldOblique.otf")},
        {"Flareserif821SWC", 4362, false, false, {{kUrw, "P052-Roman.otf", false, false}, {kUrw, "P052-Italic.otf", false, true}}},
        {"Flareserif821SWCXBd", 4362 + 1, false, false, {{kUrw, "P052-Bold.otf", true, false}}},
        {"Letter Gothic SWC", 4102, true, false, {{kUrw, "NimbusMonoPS-Regular.otf", false, false}, {kUrw, "NimbusMonoPS-Bold.otf", true, false}, {kUrw, "NimbusMonoPS-Italic.otf", false, true}}},
        {"Incised901 SWC", 4168, false, false, {{kUrw, "URWGothic-Demi.otf", false, false}, {kUrw, "URWGothic-DemiOblique.otf", false, true}}},
        {"OrigGaramond SWC", 4197, false, false, four(kUrw, "P052-Roman.otf", "P052-Bold.otf", "P052-Italic.otf", "P052-BoldItalic.otf")},
        {"Audrey Two SWC", 4297 + 1, false, false, {{kUrw, "Z003-MediumItalic.otf", false, false}}},
        {"Symbol Set SWA", 5002, false, true, {{kUrw, "StandardSymbolsPS.otf", false, false}}},
        {"Dutch801 SWA", 4101 + 200, false, false, four(kUrw, "NimbusRoman-Regular.otf", "NimbusRoman-Bold.otf", "NimbusRoman-Italic.otf", "NimbusRoman-BoldItalic.otf")},
        {"Swiss721 SWA", 4148 + 200, false, false, four(kUrw, "NimbusSans-Regular.otf", "NimbusSans-Bold.otf", "NimbusSans-Italic.otf", "NimbusSans-BoldItalic.otf")},
        {"Swiss721NarrowSWA", 4149 + 200, false, false, four(kUrw, "NimbusSansNarrow-Regular.otf", "NimbusSansNarrow-Bold.otf", "NimbusSansNarrow-Oblique.otf", "NimbusSansNarrow-BoldOblique.otf")},
        {"Courier SWA", 4099 + 200, true, false, four(kUrw, "NimbusMonoPS-Regular.otf", "NimbusMonoPS-Bold.otf", "NimbusMonoPS-Italic.otf", "NimbusMonoPS-BoldItalic.otf")},
        {"ZapfCallig801SWA", 4197 + 200, false, false, four(kUrw, "P052-Roman.otf", "P052-Bold.otf", "P052-Italic.otf", "P052-BoldItalic.otf")},
        {"ITCAvantGardeSWA", 4113 + 200, false, false, {{kUrw, "URWGothic-Book.otf", false, false}, {kUrw, "URWGothic-BookOblique.otf", false, true}}},
        {"ITCAvantGardeSWABd", 4113 + 201, false, false, {{kUrw, "URWGothic-Demi.otf", true, false}, {kUrw, "URWGothic-DemiOblique.otf", true, true}}},
        {"ITC Bookman SWA", 4114 + 200, false, false, {{kUrw, "URWBookman-Light.otf", false, false}, {kUrw, "URWBookman-LightItalic.otf", false, true}}},
        {"ITC Bookman SWABd", 4114 + 201, false, false, {{kUrw, "URWBookman-Demi.otf", true, false}, {kUrw, "URWBookman-DemiItalic.otf", true, true}}},
        {"ITCZapChance SWA", 4297 + 200, false, false, {{kUrw, "Z003-MediumItalic.otf", false, true}}},
        {"ITCZapDingbatSWA", 5004, false, true, {{kUrw, "D050000L.otf", false, false}}},
        {"CentSchlbook SWA", 4140 + 200, false, false, four(kUrw, "C059-Roman.otf", "C059-Bold.otf", "C059-Italic.otf", "C059-BdIta.otf")},
    };
}

// Code page 1252, 0x80..0x9F (0 = undefined there).
const uint16_t k1252High[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
uint32_t Unicode1252(int c) { return c >= 0x80 && c < 0xA0 ? k1252High[c - 0x80] : uint32_t(c); }

struct Buf {
    std::vector<uint8_t> b;
    size_t size() const { return b.size(); }
    void at(size_t off, const void* p, size_t n) {
        if (b.size() < off + n) b.resize(off + n);
        std::memcpy(b.data() + off, p, n);
    }
    void u8(size_t off, uint8_t v) { at(off, &v, 1); }
    void u16(size_t off, uint16_t v) { uint8_t x[2] = {uint8_t(v), uint8_t(v >> 8)}; at(off, x, 2); }
    void u32(size_t off, uint32_t v) { uint8_t x[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; at(off, x, 4); }
    void push(const void* p, size_t n) { at(b.size(), p, n); }
    void pad(size_t align) { while (b.size() % align) b.push_back(0); }
};

struct Font {
    int id;
    std::string family, device, style;
    bool bold, italic, fixed, symbol;
    int typeface;
    int ascent, descent, avg, maxInc, capH, xH, ulPos, ulSize, soPos, soSize, lineGap;
    int bbox[4];
    int widths[256];  // design units per byte code, -1 none
    Buf pfm, ifi;
};

FT_Library g_ft;

int Scale(long v, int upem) { return int((v * 1000 + (v >= 0 ? upem / 2 : -upem / 2)) / upem); }

bool Measure(Font& f, const Style& s) {
    std::string path = std::string(s.dir) + s.file;
    FT_Face face;
    if (FT_New_Face(g_ft, path.c_str(), 0, &face)) {
        std::fprintf(stderr, "fontgen: cannot open %s\n", path.c_str());
        return false;
    }
    const int upem = face->units_per_EM;
    TT_OS2* os2 = (TT_OS2*)FT_Get_Sfnt_Table(face, FT_SFNT_OS2);
    TT_Postscript* post = (TT_Postscript*)FT_Get_Sfnt_Table(face, FT_SFNT_POST);
    f.ascent = Scale(os2 && os2->usWinAscent ? os2->usWinAscent : face->ascender, upem);
    f.descent = Scale(os2 && os2->usWinDescent ? os2->usWinDescent : -face->descender, upem);
    f.lineGap = Scale(face->height - (face->ascender - face->descender), upem);
    if (f.lineGap < 0) f.lineGap = 0;
    f.capH = Scale(os2 && os2->sCapHeight ? os2->sCapHeight : face->ascender * 7 / 10, upem);
    f.xH = Scale(os2 && os2->sxHeight ? os2->sxHeight : face->ascender / 2, upem);
    f.ulPos = Scale(post ? post->underlinePosition : face->underline_position, upem);
    f.ulSize = Scale(post ? post->underlineThickness : face->underline_thickness, upem);
    if (f.ulSize <= 0) f.ulSize = 50;
    f.soSize = Scale(os2 && os2->yStrikeoutSize ? os2->yStrikeoutSize : f.ulSize, upem);
    f.soPos = Scale(os2 && os2->yStrikeoutPosition ? os2->yStrikeoutPosition : face->ascender / 3, upem);
    f.bbox[0] = Scale(face->bbox.xMin, upem); f.bbox[1] = Scale(face->bbox.yMax, upem);
    f.bbox[2] = Scale(face->bbox.xMax, upem); f.bbox[3] = Scale(face->bbox.yMin, upem);
    // Symbol faces map their byte codes through their own encoding.
    bool custom = false;
    if (f.symbol) {
        for (int i = 0; i < face->num_charmaps; ++i)
            if (face->charmaps[i]->encoding == FT_ENCODING_ADOBE_CUSTOM || face->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL) {
                FT_Set_Charmap(face, face->charmaps[i]);
                custom = true;
                break;
            }
    }
    if (!custom) FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    long sum = 0; int count = 0; f.maxInc = 0;
    for (int c = 0; c < 256; ++c) {
        f.widths[c] = -1;
        if (c < 0x20) continue;
        uint32_t code = custom ? uint32_t(c) : Unicode1252(c);
        FT_UInt g = code ? FT_Get_Char_Index(face, code) : 0;
        if (!g && custom) g = FT_Get_Char_Index(face, 0xF000 + c);
        if (!g) continue;
        if (FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE)) continue;
        f.widths[c] = Scale(face->glyph->metrics.horiAdvance, upem);
        if (f.widths[c] > f.maxInc) f.maxInc = f.widths[c];
        sum += f.widths[c]; ++count;
    }
    f.avg = os2 && os2->xAvgCharWidth ? Scale(os2->xAvgCharWidth, upem) : (count ? int(sum / count) : 500);
    if (f.fixed) { f.avg = f.widths[' '] > 0 ? f.widths[' '] : f.avg; f.maxInc = f.avg; }
    FT_Done_Face(face);
    return true;
}

// Selection command: symbol set, spacing, typeface, style, weight.
std::string Select(const Font& f) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "\x1D%s" "ssF\x1D%dspF\x1D%dtfF\x1D%dstF\x1D%dweF", f.symbol ? "2;0" : "0;0", f.fixed ? 0 : 1,
                  f.typeface, f.italic ? 1 : 0, f.bold ? 3 : 0);
    return buf;
}

void BuildPfm(Font& f) {
    Buf& p = f.pfm;
    const int first = 0x20, last = 0xFF;
    const int def = f.symbol ? 0x20 : 0x2E;
    p.u16(0, 0x80);
    p.u16(2, 240);
    p.u16(4, 300);
    p.u16(6, 300);
    p.u16(8, f.ascent);
    p.u16(10, f.ascent + f.descent - 1000);
    p.u16(12, f.lineGap);
    p.u8(14, f.italic); p.u8(15, 0); p.u8(16, 0); p.u8(17, 0);
    p.u16(18, f.bold ? 700 : 400);
    p.u8(20, f.symbol ? 2 : 0); p.u8(21, 0);
    p.u16(22, f.fixed ? f.avg : 0);
    p.u16(24, f.ascent + f.descent);
    p.u8(26, (f.fixed ? 0 : 1) | (f.symbol ? 0x50 : f.fixed ? 0x30 : 0x10)); p.u8(27, 0);
    p.u16(28, f.avg);
    p.u16(30, f.maxInc);
    p.u8(32, first); p.u8(33, last); p.u8(34, def - first); p.u8(35, 0x20 - first);
    p.u16(36, 0); p.u16(38, 0);
    p.u32(48, 0); p.u32(52, 0); p.u16(56, 0);
    size_t ext = 58;
    if (!f.fixed) {
        const int n = (last - first + 2) % 256;
        for (int i = 0; i < n; ++i) {
            int c = first + i;
            int w = c <= last && f.widths[c] >= 0 ? f.widths[c] : (c <= last ? f.widths[def] : f.avg);
            p.u16(58 + 2 * i, uint16_t(w));
        }
        ext = 58 + 2 * n;
    }
    const size_t etm = ext + 32, dri = etm + 52, sel = dri + 32;
    p.u16(ext, 32); p.u16(ext + 2, 0);
    p.u32(ext + 4, etm); p.u32(ext + 8, 0); p.u32(ext + 12, 0); p.u32(ext + 16, 0); p.u32(ext + 20, 0);
    p.u32(ext + 24, dri); p.u32(ext + 28, 0);
    // extended text metrics
    const int16_t e[26] = {52, 240, 0, 1000, 4, 4166, 1000, int16_t(f.capH), int16_t(f.xH), int16_t(f.ascent),
                           int16_t(f.descent), int16_t(f.italic ? -120 : 0), int16_t(f.ascent / 2), int16_t(f.descent / 2), 0, 0, int16_t(-f.ulPos),
                           int16_t(f.ulSize), 0, 0, int16_t(f.soPos), int16_t(f.soSize), int16_t(f.widths['x'] > 0 ? f.widths['x'] : f.avg), int16_t(f.avg), 0, 0};
    for (int i = 0; i < 26; ++i) p.u16(etm + 2 * i, uint16_t(e[i]));
    const int ctt = f.symbol ? 10 : 1;
    p.u16(dri, 32); p.u16(dri + 2, 0x100); p.u16(dri + 4, 0); p.u16(dri + 6, uint16_t(f.id)); p.u16(dri + 8, 0);
    p.u16(dri + 10, 0); p.u16(dri + 12, uint16_t(ctt)); p.u16(dri + 14, uint16_t(-f.ulPos)); p.u16(dri + 16, 0);
    p.u16(dri + 18, uint16_t(f.soPos)); p.u32(dri + 20, sel); p.u32(dri + 24, 0xFFFFFFFF); p.u16(dri + 28, 0);
    p.u16(dri + 30, 0);
    // selection descriptor
    std::string s = Select(f);
    p.u8(sel, 0); p.u8(sel + 1, 0); p.u16(sel + 2, 1); p.u16(sel + 4, uint16_t(s.size()));
    p.at(sel + 6, s.data(), s.size());
    // names
    const size_t dev = p.size();
    p.push(f.device.c_str(), f.device.size() + 1);
    const size_t fac = p.size();
    p.push(f.family.c_str(), f.family.size() + 1);
    p.u32(40, dev); p.u32(44, fac);
}

void PutW(Buf& b, const std::string& s) {
    for (char c : s) { uint16_t w = uint8_t(c); b.push(&w, 2); }
    uint16_t z = 0; b.push(&z, 2);
}

void BuildIfi(Font& f, bool vertical) {
    Buf& b = f.ifi;
    b.b.assign(184, 0);
    const std::string family = vertical ? "@" + f.family : f.family;
    const size_t sim = 184;
    bool hasSim = !f.bold || !f.italic;
    size_t at = sim;
    if (hasSim) {
        // bold, italic and bold-italic simulations of faces that lack them
        const uint32_t dpBold = f.bold ? 0 : 12, dpItalic = f.italic ? 0 : (f.bold ? 12 : 32), dpBI = 52 - (f.bold || f.italic ? 20 : 0);
        b.u32(at, dpBold); b.u32(at + 4, dpItalic); b.u32(at + 8, dpBI);
        at += 12;
        auto diff = [&](bool bold, bool italic) {
            b.u8(at + 3, 0); b.u16(at + 4, bold ? 700 : 400);
            b.u16(at + 6, uint16_t((bold ? 0x20 : 0) | (italic ? 1 : 0)));
            b.u16(at + 8, uint16_t(f.avg + (bold ? 10 : 0))); b.u16(at + 10, uint16_t(f.maxInc + (bold ? 10 : 0)));
            b.u32(at + 12, italic ? 1 : 0); b.u32(at + 16, italic ? 3 : 1);
            at += 20;
        };
        if (!f.bold) diff(true, f.italic);
        if (!f.italic) diff(f.bold, true);
        diff(true, true);
    }
    const size_t fam = at;
    Buf names;
    PutW(names, family);
    const size_t sty = fam + names.size();
    PutW(names, f.style);
    const size_t fac = fam + names.size();
    PutW(names, family + (f.style == "Regular" ? "" : " " + f.style));
    const size_t uni = fam + names.size();
    PutW(names, "NV:" + family + ":" + f.style);
    b.b.resize(fam);
    b.push(names.b.data(), names.size());
    b.pad(4);
    b.u32(0, b.size());
    b.u32(4, 0);
    b.u32(8, fam); b.u32(12, sty); b.u32(16, fac); b.u32(20, uni);
    b.u32(24, hasSim ? sim : 0);
    b.u32(28, 0); b.u32(32, f.italic ? 120 : 0); b.u32(36, 0); b.u32(40, 0);
    b.u8(44, f.symbol ? 2 : 0);
    b.u8(45, (f.fixed ? 0x01 : 0x02) | (f.symbol ? 0x50 : f.fixed ? 0x30 : 0x10) | 0x08);
    b.u16(46, f.bold ? 700 : 400);
    b.u32(48, 0x00000200 | 0x00000800 | 0x00001000 | (f.fixed ? 0x00002000 : 0) | 0x00400000);
    b.u16(52, uint16_t((f.italic ? 1 : 0) | (f.bold ? 0x20 : 0) | (!f.bold && !f.italic ? 0x40 : 0)));
    b.u16(54, 0);
    const int16_t m[26] = {1000, 8, int16_t(f.ascent), int16_t(f.descent), int16_t(f.ascent), int16_t(-f.descent), int16_t(f.lineGap),
                           int16_t(f.ascent), int16_t(-f.descent), int16_t(f.lineGap), int16_t(f.avg), int16_t(f.maxInc), int16_t(f.capH), int16_t(f.xH),
                           650, 600, 0, 75, 650, 600, 0, 350, int16_t(f.ulSize), int16_t(f.ulPos), int16_t(f.soSize), int16_t(f.soPos)};
    for (int i = 0; i < 26; ++i) b.u16(56 + 2 * i, uint16_t(m[i]));
    const int def = f.symbol ? 0x20 : 0x2E;
    b.u8(108, 0x20); b.u8(109, 0xFF); b.u8(110, def); b.u8(111, 0x20);
    b.u16(112, 0x20); b.u16(114, f.symbol ? 0xFF : 0x2122); b.u16(116, def); b.u16(118, 0x20);
    b.u32(120, vertical ? 0 : 1); b.u32(124, vertical ? 1 : 0);
    b.u32(128, 300); b.u32(132, 300);
    b.u32(136, f.italic ? 12 : 0); b.u32(140, 100);
    b.u32(144, f.bbox[0]); b.u32(148, f.bbox[1]); b.u32(152, f.bbox[2]); b.u32(156, f.bbox[3]);
    b.at(160, "NVRA", 4);
    b.u32(164, 0); b.u32(168, 0);
    b.u8(172, f.symbol ? 5 : 2);
}

void Emit(const char* name, const std::vector<uint8_t>& b) {
    // Aligned for the records read in place (the kernel image reads its
    // engine metrics inside the image, never copied).
    std::printf("alignas(8) const BYTE %s[] = {", name);
    for (size_t i = 0; i < b.size(); ++i) std::printf("%s%u,", i % 24 ? "" : "\n    ", b[i]);
    std::printf("\n};\n");
}

std::vector<uint8_t> Dir(const std::vector<const Font*>& fonts) {
    Buf d;
    d.u16(0, uint16_t(fonts.size()));
    for (const Font* f : fonts) {
        const size_t start = d.size();
        Buf e;
        e.at(4, f->pfm.b.data(), 58);
        // The copied character-set word stays the face's own (0 or 2): no
        // face here is offered only with the localised interface, which
        // would need 0xFFFF in the whole word (NV_FONTDIR_LOCAL_ONLY).
        // names after the copied head, their offsets counted from entry byte 4
        const size_t dev = 58;
        e.at(4 + dev, f->device.c_str(), f->device.size() + 1);
        const size_t fac = e.size() - 4;
        e.push(f->family.c_str(), f->family.size() + 1);
        e.pad(2);
        const size_t idOff = e.size() - 4;
        e.u16(e.size(), uint16_t(f->id));
        e.u32(4 + 40, dev); e.u32(4 + 44, fac);
        e.u16(0, uint16_t(e.size()));
        e.u16(2, uint16_t(idOff));
        d.at(start, e.b.data(), e.size());
    }
    return d.b;
}

std::vector<uint8_t> Ctt(int id) {
    Buf c;
    if (id == 1 || id == 10) {
        // direct: the printer's Latin set equals 1252 except where it has no
        // glyph (undefined codes print the default character)
        c.u16(0, 1); c.u8(2, 0x20); c.u8(3, 0xFF);
        for (int ch = 0x20; ch <= 0xFF; ++ch) {
            int out = ch;
            if (id == 1 && ch >= 0x80 && ch < 0xA0 && !k1252High[ch - 0x80]) out = 0x2E;
            c.u8(4 + ch - 0x20, uint8_t(out));
        }
    } else if (id == 2) {
        // composed: accented capitals as letter, backspace, accent
        const int first = 0xC0, last = 0xDD;
        c.u16(0, 0); c.u8(2, first); c.u8(3, last);
        const int n = last - first + 1;
        size_t data = 4 + 2 * (n + 1);
        static const char base[] = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUY";
        static const uint8_t acc[] = {0x60, 0xB4, 0x5E, 0x7E, 0xA8, 0xB0, 0, 0xB8, 0x60, 0xB4, 0x5E, 0xA8, 0x60, 0xB4, 0x5E, 0xA8,
                                      0, 0x7E, 0x60, 0xB4, 0x5E, 0x7E, 0xA8, 0, 0, 0x60, 0xB4, 0x5E, 0xA8, 0xB4};
        for (int i = 0; i < n; ++i) {
            c.u16(4 + 2 * i, uint16_t(data));
            if (acc[i]) { uint8_t seq[3] = {uint8_t(base[i]), 0x08, acc[i]}; c.at(data, seq, 3); data += 3; }
            else { c.u8(data, uint8_t(first + i)); data += 1; }
        }
        c.u16(4 + 2 * n, uint16_t(data));
    } else if (id == 3) {
        // paired: a second byte over-strikes the first (0 = none)
        c.u16(0, 2); c.u8(2, 0x20); c.u8(3, 0xFF);
        for (int ch = 0x20; ch <= 0xFF; ++ch) { c.u8(4 + 2 * (ch - 0x20), uint8_t(ch)); c.u8(5 + 2 * (ch - 0x20), 0); }
    } else if (id == 20) {
        // paired: JIS code of the full-width form of each character
        c.u16(0, 2); c.u8(2, 0x20); c.u8(3, 0xFF);
        static const char row1[] = " ,.,.:;?!";
        for (int ch = 0x20; ch <= 0xFF; ++ch) {
            uint8_t hi = 0x21, lo = 0x21;
            if (ch >= '0' && ch <= '9') { hi = 0x23; lo = uint8_t(0x30 + ch - '0'); }
            else if (ch >= 'A' && ch <= 'Z') { hi = 0x23; lo = uint8_t(0x41 + ch - 'A'); }
            else if (ch >= 'a' && ch <= 'z') { hi = 0x23; lo = uint8_t(0x61 + ch - 'a'); }
            else if (const char* p = ch < 0x80 ? std::strchr(row1, ch) : nullptr) lo = uint8_t(0x21 + (p - row1));
            c.u8(4 + 2 * (ch - 0x20), hi); c.u8(5 + 2 * (ch - 0x20), lo);
        }
    }
    return c.b;
}

}  // namespace

// fontgen_barcode.cpp: the glyph designs of the barcode faces.
int BarcodeFaces();

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "barcode") == 0) return BarcodeFaces();
    if (FT_Init_FreeType(&g_ft)) return 1;
    std::vector<Family> fams = Families();
    std::vector<Font> fonts;
    std::vector<std::vector<int>> famFonts(fams.size());
    int id = 5;
    for (size_t fi = 0; fi < fams.size(); ++fi)
        for (const Style& s : fams[fi].styles) {
            Font f{};
            f.id = id;
            f.family = fams[fi].name;
            f.device = "DELVO";
            f.style = s.bold && s.italic ? "Bold Italic" : s.bold ? "Bold" : s.italic ? "Italic" : "Regular";
            f.bold = s.bold; f.italic = s.italic; f.fixed = fams[fi].fixed; f.symbol = fams[fi].symbol;
            f.typeface = fams[fi].typeface;
            if (!Measure(f, s)) return 1;
            BuildPfm(f);
            BuildIfi(f, false);
            famFonts[fi].push_back(int(fonts.size()));
            fonts.push_back(std::move(f));
            id += 2;   // odd ids: metrics ids leave room between faces
        }
    auto group = [&](size_t from, size_t to) {
        std::vector<const Font*> v;
        for (size_t fi = from; fi < to; ++fi) for (int i : famFonts[fi]) v.push_back(&fonts[i]);
        return v;
    };
    std::printf("// Generated by tools/fontgen/fontgen.cpp from fonts-urw-base35 and\n"
                "// fonts-liberation; do not edit. The device-font resources of the models.\n"
                "#include \"common/models/model_fonts.h\"\n\nnamespace {\n\n");
    struct Entry { int type, id; std::string name; size_t size; };
    std::vector<Entry> entries;
    auto add = [&](int type, int rid, const std::vector<uint8_t>& b) {
        std::string n = "r" + std::to_string(type) + "_" + std::to_string(rid);
        Emit(n.c_str(), b);
        entries.push_back({type, rid, n, b.size()});
    };
    add(519, 1, Dir(group(0, 17)));
    add(519, 2, Dir(group(0, 17)));
    add(519, 5, Dir(group(0, 30)));
    add(519, 513, Dir(group(17, 30)));
    add(519, 514, Dir(group(5, 17)));
    for (const Font& f : fonts) add(520, f.id, f.pfm.b);
    for (int c : {1, 2, 3, 10, 20}) add(521, c, Ctt(c));
    for (const Font& f : fonts) add(522, f.id, f.ifi.b);
    // The text stamp's default face (see above) shares the resources of its face.
    for (const Font& f : fonts)
        if (f.family == "Swiss721 SWM" && f.bold && !f.italic) {
            entries.push_back({520, 24, "r520_" + std::to_string(f.id), f.pfm.b.size()});
            entries.push_back({522, 24, "r522_" + std::to_string(f.id), f.ifi.b.size()});
            break;
        }
    std::printf("\nconst NVFontResource kFonts[] = {\n");
    for (const Entry& e : entries) std::printf("    {%d, %d, %s, %zu},\n", e.type, e.id, e.name.c_str(), e.size);
    std::printf("};\n\n}  // namespace\n\nstd::span<const NVFontResource> NVFontResources() { return kFonts; }\n");
    FT_Done_FreeType(g_ft);
    return 0;
}
