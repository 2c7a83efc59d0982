// Barcode symbols printed from the barcode faces: the glyph map of each face
// group, the symbology encoders that turn a run of typed glyphs into a bar
// list and a human-readable list, and the geometry that sizes and places
// those glyphs. Everything works in glyph indices of the face.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <windows.h>

enum : WORD {
    BAR_JAN8 = 500, BAR_JAN8_SHORT = 501, BAR_JAN13 = 502, BAR_JAN13_SHORT = 503,
    BAR_CODE39 = 504, BAR_CODE39_NUM = 505, BAR_CODE39_CD = 506, BAR_CODE39_CD_NUM = 507,
    BAR_CODE128 = 508,
    BAR_ITF = 509, BAR_ITF_NUM = 510, BAR_ITF_CD = 511, BAR_ITF_CD_NUM = 512,
    BAR_NW7 = 513, BAR_NW7_NUM = 514, BAR_NW7_CD = 515, BAR_NW7_CD_NUM = 516,
    BAR_POSTAL = 517, BAR_UPCA = 518, BAR_UPCE = 519, BAR_EAN8 = 520, BAR_EAN13 = 521,
    BAR_CODABAR = 522, BAR_CODABAR_NUM = 523, BAR_CODABAR_CD = 524, BAR_CODABAR_CD_NUM = 525,
};

#pragma pack(push, 1)
struct BarcodeState {
    WORD wFace;            // 500..525
    LONG lBarCount;        // glyphs in the bar list
    LONG lOcrCount;        // glyphs in the human-readable list
    LONG lWork1;           // encoder work values
    LONG lWork2;
    WORD wQuietZone;       // offset of the first bar glyph
    WORD wOcrOffset;       // offset of the first human-readable glyph
    WORD wBarHeight;       // remaining bar height
    WORD wCharWidth;       // W
    WORD wEmHeight;        // E
    WORD wRowHeight;       // R
    WORD wSymbolWidth;     // S
    WORD wCheckSum;
    WORD wCheckWeighted;
    WORD wRunLength;
    LONG lStride;          // always 1
    BYTE GlyphMap[256];    // glyph index of each character code
    LONG lOrientation;     // 0, 900, 1800, 2700
};
#pragma pack(pop)
static_assert(sizeof(BarcodeState) == 302);
static_assert(offsetof(BarcodeState, lBarCount) == 2);
static_assert(offsetof(BarcodeState, wQuietZone) == 18);
static_assert(offsetof(BarcodeState, wRunLength) == 36);
static_assert(offsetof(BarcodeState, GlyphMap) == 42);
static_assert(offsetof(BarcodeState, lOrientation) == 298);

// Glyph and character helpers.
void NVBARGlyphToChar(BarcodeState* st);
// The typed character (ASCII) that a glyph index of the face stands for, or 0.
int NVBARGlyphChar(const BarcodeState* st, ULONG glyph);
// Whether a glyph is an accepted typed character of the face.
BOOL NVBARQualifies(const BarcodeState* st, ULONG glyph);
// Check-character value of a typed glyph (-1 when it has none).
int NVBARCheckChar(ULONG glyph, const BarcodeState* st);

// 0 for a recorded 0, 1 for a valid symbol, 2 for a run that prints as text.
int NVBARCheckCount(BarcodeState* st, LONG runEntry, const ULONG* glyphs);
// Builds the bar list and the human-readable list of a run (each list must
// hold at least 4 * runLength + 32 entries). Returns the bar count.
LONG NVBARChange(BarcodeState* st, const ULONG* glyphs, LONG runLength, ULONG* bars, ULONG* ocr,
                 LONG runEntry);
// Room that NVBARChange needs in each list for a run of n glyphs.
inline size_t NVBARListSize(LONG n) { return 4 * static_cast<size_t>(n) + 32; }

// Geometry.
// Edge tables: 8 blocks of 256 entries, entry g - 1 for glyph index g.
extern const WORD* const wBarFrontOffset;
extern const WORD* const wBarBackOffset;
int NVBARFaceGroup(WORD face);       // block of the edge tables, 0..7
LONG NVBARRound(LONG a, LONG b);     // a / b, halves up
LONG NVBARRoundSigned(LONG a, LONG b);  // a / b, halves away from zero
WORD NVBARBaseFontWidths(const BarcodeState* st);  // module unit U
void NVBARCharWidths(BarcodeState* st, const ULONG* bars, const ULONG* ocr, WORD charWidth,
                     WORD* barWidths, WORD* ocrWidths);
LONG NVBARCalHeight(BarcodeState* st, const WORD* barWidths);

struct BarPoint {
    LONG x, y;
};
// Positions of the bar glyphs along the text direction from the first typed glyph.
void NVBARBarPos(const BarcodeState* st, BarPoint first, BarPoint* pos, const WORD* barWidths,
                 LONG index);
// Module-wide edge correction of the first bar glyph.
extern LONG uWidthOffsetFirst;
void NVBARBarWidthOffset(BarPoint* pos, const BarcodeState* st, const WORD* barWidths,
                         const ULONG* bars);

// ---- Runs of typed glyphs and the symbol continued over text calls ----

// One typed glyph as the text output passes it: glyph index and position.
struct BarGlyph {
    ULONG hg;
    LONG x, y;
};

// Per device instance: the run saved after a batch, so that a symbol typed
// over several text calls prints as one.
constexpr LONG kBarBackUpSize = 512;
struct BarcodeSave {
    LONG BarContinue;
    WORD BarLastFace;
    BarPoint BarFirstPos;
    BarPoint BarFirstOrigin;
    BarPoint BarNextPos;
    LONG BarSavedCount;
    LONG BarDrawn;
    ULONG BarBackUp[kBarBackUpSize];
};

// Advance on the page of one typed glyph, in dots.
LONG NVBARScreenAdvance(const BarcodeState* st, ULONG glyph);
// Whether glyph i continues glyph i - 1 of the batch.
BOOL NVBARLineCheck(const BarcodeState* st, const BarGlyph* glyphs, LONG i);
// Splits a batch into runs (one slot per glyph, positive run lengths and 0
// for a glyph printed as text); returns the number of entries recorded.
LONG NVBARSplitRuns(const BarcodeState* st, const BarGlyph* glyphs, LONG n, LONG* runs);
// Sets BarContinue when the batch's first glyph continues the saved run.
void NVBARContCheck(BarcodeSave* save, const BarcodeState* st, const BarGlyph* glyphs, LONG n);
// The working list of a continuing batch: the saved glyphs spread between
// the saved first position and the batch's first glyph, then the batch; the
// saved glyphs are accounted in the runs so that every glyph prints once.
// out holds BarSavedCount + n glyphs and outRuns runCount + 1 entries;
// returns the number of entries in outRuns.
LONG NVBARMakeWorkList(const BarcodeSave* save, const BarcodeState* st, const BarGlyph* batch, LONG n,
                       const LONG* runs, LONG runCount, BarGlyph* out, LONG* outRuns);
// Saves the last run of a batch (nothing for runs longer than the store).
void NVBARSetLastPos(BarcodeSave* save, const BarcodeState* st, const BarGlyph* run, LONG n,
                     BarPoint origin);

// Bitmap origin of a glyph's definition (fetched from the font when the
// position carries none; 0,0 when the font has no bitmap for it).
BarPoint NVBARGlyphOrigin(const GLYPHPOS& gp, FONTOBJ* pfo);
// The family name of font metrics (how a barcode face is recognised), read
// within the record; empty when there are no metrics or the name lies outside.
std::u16string NVBARFamilyName(const IFIMETRICS* ifi);

struct BarRect {
    LONG left, top, right, bottom;
};
// Clip and white rectangles of a symbol whose first bar glyph is at p with
// glyph origin o; normalised so that left <= right and top <= bottom.
BarRect NVBARClipRect(const BarcodeState* st, BarPoint p, BarPoint o);
BarRect NVBAREraseRect(const BarcodeState* st, BarPoint p, BarPoint o);

// Places every bar glyph across the text for row r from the run's first
// typed glyph; the last row ends exactly at the bar height.
void NVBARHeightControl(BarcodeState* st, BarPoint first, BarPoint* pos, const ULONG* bars, LONG row);
// Distance across the text from the bar row to human-readable glyph j.
LONG NVBAROCRBOffset(const BarcodeState* st, const ULONG* ocr, LONG j);
// Position of human-readable glyph j (glyph 0 from the first typed glyph,
// the others after their neighbour); barRow is the bar glyph last placed.
void NVBAROCRBPos(const BarcodeState* st, BarPoint first, BarPoint barRow, BarPoint* ocrPos,
                  const WORD* ocrWidths, const ULONG* ocr, LONG j);
void NVBAROCRBWidthOffset(BarPoint* ocrPos, const BarcodeState* st, const WORD* ocrWidths, const ULONG* ocr);
