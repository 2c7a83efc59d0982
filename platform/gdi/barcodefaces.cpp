// The barcode faces: TrueType families installed beside the system fonts.
// What binds a face is its family name, the glyph index of each character,
// its advances, and glyphs drawn in the proportions and with the edges the
// driver expects of them. The glyph designs (bar rectangles and OCR-B
// outlines in design units) come from tools/fontgen in barcodefaces_data.cpp;
// here they are rendered at the em and quarter turn asked, by FreeType's
// monochrome rasteriser, as the engine renders any TrueType glyph.
#include "barcodefaces.h"
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include "barcodefaces_data.h"
#include "fontobj.h"

namespace delvo_bar {

namespace {

enum Group { kJan, kCode39, kCode128, kItf, kNw7, kPostal };

struct Face {
    const char16_t* name;
    Group group;
    LONG advance;  // one typed glyph, in 1/1024 of the em
};

const Face kFaces[26] = {
    {u"Norva JAN-8", kJan, 172},           {u"Norva JAN-8 Short", kJan, 248},
    {u"Norva JAN-13", kJan, 120},          {u"Norva JAN-13 Short", kJan, 200},
    {u"Norva Code39", kCode39, 552},       {u"Norva Code39 Num", kCode39, 404},
    {u"Norva Code39 CD", kCode39, 592},    {u"Norva Code39 CD Num", kCode39, 432},
    {u"Norva Code128", kCode128, 468},     {u"Norva ITF", kItf, 296},
    {u"Norva ITF Num", kItf, 212},         {u"Norva ITF CD", kItf, 336},
    {u"Norva ITF CD Num", kItf, 240},      {u"Norva NW-7", kNw7, 440},
    {u"Norva NW-7 Num", kNw7, 320},        {u"Norva NW-7 CD", kNw7, 476},
    {u"Norva NW-7 CD Num", kNw7, 348},     {u"Norva J-Postal Code", kPostal, 1320},
    {u"Norva UPC-A", kJan, 132},           {u"Norva UPC-E", kJan, 144},
    {u"Norva EAN-8", kJan, 172},           {u"Norva EAN-13", kJan, 120},
    {u"Norva Codabar", kNw7, 440},         {u"Norva Codabar Num", kNw7, 320},
    {u"Norva Codabar CD", kNw7, 476},      {u"Norva Codabar CD Num", kNw7, 348},
};

// Character ranges of each group's map: characters from..to take glyphs
// glyph, glyph + 1, ...
struct Span {
    BYTE from, to, glyph;
};

const std::vector<Span>& Spans(Group g) {
    static const std::vector<Span> kMaps[6] = {
        {{'0', '9', 3}, {130, 139, 18}, {154, 156, 15}, {166, 175, 28}, {176, 182, 38}, {184, 186, 45},
         {192, 201, 48}, {208, 217, 58}, {224, 233, 70}, {240, 249, 80}},
        {{'_', '_', 3}, {'$', '$', 4}, {'%', '%', 5}, {'+', '+', 6}, {'-', '-', 7}, {'.', '.', 8}, {'/', '/', 9},
         {'0', '9', 10}, {'A', 'Z', 20}, {130, 130, 48}, {132, 132, 49}, {133, 133, 50}, {140, 140, 51},
         {139, 139, 52}, {189, 191, 53}, {134, 138, 56}, {149, 153, 61}, {161, 164, 66}, {166, 182, 70},
         {184, 188, 87}, {192, 192, 94}, {196, 196, 95}, {197, 197, 96}, {203, 203, 97}, {205, 205, 98},
         {206, 206, 99}, {207, 207, 100}, {208, 217, 101}, {225, 250, 111}},
        {{32, 126, 3}, {130, 134, 100}, {135, 139, 113}, {140, 140, 139}, {145, 146, 10}, {147, 148, 5},
         {149, 156, 105}, {161, 164, 118}, {165, 165, 63}, {166, 182, 122}, {184, 250, 140}},
        {{'0', '9', 3}, {130, 140, 15}, {149, 156, 26}, {159, 159, 34}, {161, 164, 35}, {166, 182, 39},
         {184, 239, 56}, {240, 249, 119}, {250, 254, 112}},
        {{'$', '$', 3}, {'+', '+', 4}, {'-', '-', 5}, {'.', '.', 6}, {'/', '/', 7}, {'0', ':', 8}, {'A', 'D', 19},
         {164, 164, 25}, {171, 171, 26}, {173, 173, 27}, {174, 174, 28}, {175, 175, 29}, {176, 182, 30},
         {184, 187, 37}, {193, 196, 41}, {212, 212, 47}, {219, 219, 48}, {221, 221, 49}, {222, 222, 50},
         {223, 223, 51}, {224, 234, 52}, {241, 244, 63}},
        {{'-', '-', 3}, {'0', '9', 4}, {'A', 'Z', 14}, {192, 201, 42}, {205, 205, 52}, {208, 217, 53}},
    };
    return kMaps[g];
}

// The character a glyph of the face's typed range stands for (0: none).
int TypedChar(int face, HGLYPH hg) {
    for (int c = 32; c < 127; ++c)
        if (GlyphOf(face, WCHAR(c)) == hg) return c;
    return 0;
}

}  // namespace

int FaceOf(LPCWSTR name) {
    if (!name) return -1;
    const std::u16string n(name);
    for (int i = 0; i < 26; ++i)
        if (n == kFaces[i].name) return i;
    return -1;
}

LPCWSTR FaceName(int face) { return face >= 0 && face < 26 ? kFaces[face].name : nullptr; }

std::vector<BYTE> Metrics(int face) {
    IFIMETRICS m{};
    m.jWinPitchAndFamily = 0x02;  // variable pitch: Code 128 digits are narrower
    m.usWinWeight = 400;
    m.fsSelection = FM_SEL_REGULAR;
    m.fwdUnitsPerEm = FWORD(kUnitsPerEm);
    m.fwdLowestPPEm = 1;
    m.fwdWinAscender = FWORD(kUnitsPerEm * 4 / 5);
    m.fwdWinDescender = FWORD(kUnitsPerEm / 5);
    m.fwdMacAscender = m.fwdWinAscender;
    m.fwdMacDescender = FWORD(-m.fwdWinDescender);
    m.fwdAveCharWidth = FWORD(kFaces[face].advance * 2);
    m.fwdMaxCharInc = FWORD(kFaces[face].advance * 4);
    m.fwdUnderscoreSize = FWORD(kUnitsPerEm / 20);
    m.fwdUnderscorePosition = FWORD(-kUnitsPerEm / 10);
    m.fwdStrikeoutSize = m.fwdUnderscoreSize;
    m.fwdStrikeoutPosition = FWORD(kUnitsPerEm / 4);
    return delvo_font::IfiRecord(m, kFaces[face].name, u"Regular");
}

HGLYPH GlyphOf(int face, WCHAR wc) {
    if (face < 0 || face >= 26 || wc > 0xFF) return 0;
    for (const Span& s : Spans(kFaces[face].group))
        if (wc >= s.from && wc <= s.to) return HGLYPH(s.glyph + (wc - s.from));
    return 0;
}

LONG Advance(int face, ULONG em, HGLYPH hg) {
    if (face < 0 || face >= 26) return 0;
    const LONG a = (LONG(em) * kFaces[face].advance + 512) / 1024;
    const int c = TypedChar(face, hg);
    if (kFaces[face].group == kCode128 && c >= '0' && c <= '9') return (a + 1) / 2;
    if (kFaces[face].group == kPostal && c >= 'A' && c <= 'Z') return 2 * a;
    return a;
}

namespace {

// The points of a glyph's outline in 26.6 device pixels, turned to the quadrant.
struct Shape {
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> ends;
};

// One design unit at an em of em dots, in 26.6.
FT_Pos Scaled(double units, ULONG em) { return FT_Pos(std::lround(units * 64.0 * em / kUnitsPerEm)); }

bool BarShape(int face, ULONG em, HGLYPH hg, Shape* s) {
    const BarGlyphDesign* end = kBarGlyphs + kBarGlyphCount;
    const BarGlyphDesign* g = std::find_if(kBarGlyphs, end, [&](const BarGlyphDesign& d) {
        return d.face == face && d.glyph == hg;
    });
    if (g == end) return false;
    for (uint32_t i = g->first; i < g->first + g->count; ++i) {
        const BarRect& r = kBarRects[i];
        // clockwise in y-up space, as TrueType draws filled contours
        const FT_Pos x0 = Scaled(r.x0, em), x1 = Scaled(r.x1, em), y0 = Scaled(r.bottom, em), y1 = Scaled(r.top, em);
        for (const FT_Vector& v : {FT_Vector{x0, y0}, FT_Vector{x0, y1}, FT_Vector{x1, y1}, FT_Vector{x1, y0}}) {
            s->points.push_back(v);
            s->tags.push_back(FT_CURVE_TAG_ON);
        }
        s->ends.push_back(short(s->points.size() - 1));
    }
    return true;
}

bool LetterShape(int face, ULONG em, HGLYPH hg, Shape* s) {
    const HumanReadableDesign* end = kHumanReadable + kHumanReadableCount;
    const HumanReadableDesign* h = std::find_if(kHumanReadable, end, [&](const HumanReadableDesign& d) {
        return d.face == face && d.glyph == hg;
    });
    if (h == end) return false;
    const OcrLetter* lend = kOcrLetters + kOcrLetterCount;
    const OcrLetter* l = std::find_if(kOcrLetters, lend, [&](const OcrLetter& o) { return o.ch == h->ch; });
    if (l == lend) return false;
    const double k = h->scale / 65536.0;
    for (uint32_t i = 0; i < l->points; ++i) {
        const OcrPoint& p = kOcrPoints[l->firstPoint + i];
        s->points.push_back({Scaled(h->dx + p.x * k, em), Scaled(h->dy + p.y * k, em)});
        s->tags.push_back(char(p.tag));
    }
    for (uint32_t c = 0; c < l->contours; ++c) s->ends.push_back(kOcrContourEnds[l->firstContour + c]);
    return true;
}

// The quarter turn of the text, counter-clockwise in y-up space.
void Turn(Shape* s, LONG quadrant) {
    for (FT_Vector& v : s->points) {
        const FT_Pos x = v.x, y = v.y;
        if (quadrant == 900) v = {-y, x};
        else if (quadrant == 1800) v = {-x, -y};
        else if (quadrant == 2700) v = {y, -x};
    }
}

std::vector<BYTE> EmptyBlock() {
    std::vector<BYTE> block(offsetof(GLYPHBITS, aj) + 4, 0);
    return block;
}

// Rasterises the shape into a GLYPHBITS block whose bitmap covers the
// outline's box on whole pixels; pixels whose centres lie inside are ink.
std::vector<BYTE> Render(Shape& s) {
    static std::mutex lock;
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        return FT_Init_FreeType(&l) ? nullptr : l;
    }();
    if (!lib || s.points.empty()) return EmptyBlock();
    FT_Outline o{};
    o.n_points = short(s.points.size());
    o.n_contours = short(s.ends.size());
    o.points = s.points.data();
    o.tags = s.tags.data();
    o.contours = s.ends.data();
    o.flags = FT_OUTLINE_NONE;
    FT_BBox box;
    FT_Outline_Get_CBox(&o, &box);
    const FT_Pos left = box.xMin >> 6, bottom = box.yMin >> 6, right = (box.xMax + 63) >> 6, top = (box.yMax + 63) >> 6;
    const LONG w = LONG(right - left), h = LONG(top - bottom);
    if (w <= 0 || h <= 0) return EmptyBlock();
    FT_Outline_Translate(&o, -left * 64, -bottom * 64);
    const ULONG rowBytes = ULONG(w + 7) / 8;
    std::vector<BYTE> block(offsetof(GLYPHBITS, aj) + std::max<size_t>(4, size_t(rowBytes) * h), 0);
    auto* gb = reinterpret_cast<GLYPHBITS*>(block.data());
    FT_Bitmap bm{};
    bm.rows = unsigned(h);
    bm.width = unsigned(w);
    bm.pitch = int(rowBytes);
    bm.buffer = gb->aj;
    bm.num_grays = 2;
    bm.pixel_mode = FT_PIXEL_MODE_MONO;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (FT_Outline_Get_Bitmap(lib, &o, &bm)) return EmptyBlock();
    }
    // the device's y points down: row 0 is the box's top
    gb->ptlOrigin = {LONG(left), -LONG(top)};
    gb->sizlBitmap = {w, h};
    return block;
}

}  // namespace

std::vector<BYTE> Bits(int face, ULONG em, LONG quadrant, HGLYPH hg) {
    Shape s;
    if (face < 0 || face >= 26 || em == 0) return EmptyBlock();
    if (!BarShape(face, em, hg, &s) && !LetterShape(face, em, hg, &s)) return EmptyBlock();
    Turn(&s, quadrant);
    return Render(s);
}

}  // namespace delvo_bar

WINBASEAPI BOOL WINAPI DelvoEngIsBarcodeFace(LPCWSTR faceName) { return delvo_bar::FaceOf(faceName) >= 0; }
