// Glyph designs of the barcode faces, written by tools/fontgen (fontgen
// barcode) into barcodefaces_data.cpp: bar glyphs as rectangles, human-
// readable glyphs as OCR-B outlines placed and scaled in the face. All
// coordinates are design units of the face (2048 to the em), y up from the
// baseline, x from the glyph origin.
#pragma once
#include <cstddef>
#include <cstdint>

namespace delvo_bar {

struct BarRect {
    int16_t x0, x1, bottom, top;
};

// Bar glyph `glyph` of face `face` (0..25): rects [first, first + count).
struct BarGlyphDesign {
    uint8_t face, glyph;
    uint32_t first;
    uint16_t count;
};

// An outline point of the OCR-B face in its own units (1000 to the em);
// tag as FreeType's: 1 on the curve, 0 conic control, 2 cubic control.
struct OcrPoint {
    int16_t x, y;
    uint8_t tag;
};

// The outline of one OCR-B character: its points and its contours' last
// point indices (counted from its first point).
struct OcrLetter {
    char ch;
    uint32_t firstPoint, points, firstContour, contours;
};

// Human-readable glyph `glyph` of face `face`: OCR-B letter ch scaled by
// scale / 65536 into design units, then moved by (dx, dy).
struct HumanReadableDesign {
    uint8_t face, glyph;
    char ch;
    int32_t scale;
    int16_t dx, dy;
};

extern const BarRect kBarRects[];
extern const BarGlyphDesign kBarGlyphs[];
extern const size_t kBarGlyphCount;
extern const OcrPoint kOcrPoints[];
extern const short kOcrContourEnds[];
extern const OcrLetter kOcrLetters[];
extern const size_t kOcrLetterCount;
extern const HumanReadableDesign kHumanReadable[];
extern const size_t kHumanReadableCount;

}  // namespace delvo_bar
