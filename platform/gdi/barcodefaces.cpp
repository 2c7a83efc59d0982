// The barcode faces: TrueType families installed beside the system fonts.
// What binds a face is its family name, the glyph index of each character,
// and its advances; the glyph shapes are not part of the printing system, so
// every glyph here is a plain box (a thin bar whose length tells the glyph
// apart, so that a page shows which element glyph went where).
#include "barcodefaces.h"
#include <string>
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

std::vector<BYTE> Bits(ULONG em, LONG quadrant, HGLYPH hg) {
    // Upright: a bar em / 40 thick from the top of the em cell, em / 2 + hg
    // long; glyph 1 and below (the blank and the missing glyph) carry no ink.
    const LONG t = LONG(em) / 40 > 0 ? LONG(em) / 40 : 1;
    const LONG len = hg > 1 ? LONG(em) / 2 + LONG(hg) : 0;
    const LONG asc = LONG(em) * 4 / 5;
    POINTL origin{0, -asc};
    SIZEL size{t, len};
    if (quadrant == 900) origin = {-asc, -t}, size = {len, t};
    else if (quadrant == 1800) origin = {-t, asc - len}, size = {t, len};
    else if (quadrant == 2700) origin = {asc - len, 0}, size = {len, t};
    if (len == 0) size = {0, 0};
    const ULONG rowBytes = ULONG(size.cx + 7) / 8;
    std::vector<BYTE> block(offsetof(GLYPHBITS, aj) + std::max<size_t>(4, size_t(rowBytes) * size.cy), 0);
    auto* gb = reinterpret_cast<GLYPHBITS*>(block.data());
    gb->ptlOrigin = origin;
    gb->sizlBitmap = size;
    for (LONG r = 0; r < size.cy; ++r)
        for (LONG c = 0; c < size.cx; ++c) gb->aj[r * rowBytes + c / 8] |= BYTE(0x80 >> (c % 8));
    return block;
}

}  // namespace delvo_bar

WINBASEAPI BOOL WINAPI DelvoEngIsBarcodeFace(LPCWSTR faceName) { return delvo_bar::FaceOf(faceName) >= 0; }
