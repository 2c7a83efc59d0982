// The barcode faces installed beside the system fonts: their names, character
// maps, advances and glyphs, as the font objects of fontobj.cpp use them.
#pragma once
#include <string>
#include <vector>
#include <windows.h>
#include "win/ddifont.h"

namespace delvo_font {

// An engine metrics record laid out as every face of the engine has it: m,
// then the family, style and full names (their offsets set), with the
// character range, baseline, aspect and caret the faces share. Defined in
// fontobj.cpp.
std::vector<BYTE> IfiRecord(IFIMETRICS m, const std::u16string& family, const std::u16string& style);

}  // namespace delvo_font

namespace delvo_bar {

// Design units per em of every barcode face.
constexpr LONG kUnitsPerEm = 2048;

// Index 0..25 of a face by its family name, -1 for any other name.
int FaceOf(LPCWSTR name);
// Family name of face i (0..25), null for any other index.
LPCWSTR FaceName(int face);
// Engine metrics of face i (family name, units per em, ascent).
std::vector<BYTE> Metrics(int face);
// Glyph index of a character of the face, 0 when the face has none.
HGLYPH GlyphOf(int face, WCHAR wc);
// Advance of a glyph along the text, in dots at an em of em dots.
LONG Advance(int face, ULONG em, HGLYPH hg);
// GLYPHBITS block of glyph hg of face i at an em of em dots, turned to
// quadrant 0, 900, 1800 or 2700: the bitmap of its ink and the offset of the
// bitmap's top-left from the glyph origin. A glyph without ink (the blank,
// a glyph the face lacks) has an empty bitmap.
std::vector<BYTE> Bits(int face, ULONG em, LONG quadrant, HGLYPH hg);

}  // namespace delvo_bar
