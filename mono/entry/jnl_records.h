// The journal stream: the records in which the journal module writes one
// page's drawing calls, which the despooler appends to a page file behind
// its page header and job control reads back from there. Writer and readers
// are built apart, so each record head below is laid out to the byte;
// variable parts (points, style entries, bitmap blocks, glyph bits, text
// blocks) follow the heads as jnl_reader.h describes. Every multi-byte field
// is little-endian.
//
// Job control names the same records by code (17-100) and calls the pen
// record's flag word its "style" (low 4 bits 7 = style entries follow); the
// glyph record's "glyph-set number" is the slot number here.
#pragma once
#include <cstddef>
#include <cstdint>

namespace journal {

enum RecordType : uint8_t {
    kJobSettings = 17,   // job-settings record (1204 bytes, graphics entry)
    kJobSettingsReset = 18,
    kStartPage = 19,
    kEndPage = 20,
    kPassthrough = 23,   // 16-byte head + raw printer data (graphics entry)
    kText16 = 33,
    kText32 = 34,
    kGlyph16 = 35,
    kGlyph32 = 36,
    kPathBegin = 49,
    kPathData = 50,
    kPathEnd = 51,
    kBlt16 = 65,
    kBlt32 = 66,
    kClip = 81,
    kClipReset = 82,
    kPen = 97,
    kBrush = 98,
    kColour = 99,
    kMix = 100,
};

// Flag bits of the records' byte 1 (or of the pen's word at 2).
enum : uint8_t {
    kEndPageHadText = 0x01,
    kClipHasRect = 0x01, kClipWide = 0x80,
    kPathHasBounds = 0x01, kPathIsClip = 0x40, kPathWide = 0x80,
    kDataBeginSub = 0x01, kDataEndSub = 0x02, kDataPenSent = 0x04, kDataRects = 0x08, kDataClose = 0x10,
    kDataBrushSent = 0x20, kDataWide = 0x80,
    kEndStroke = 0x01, kEndFillModeMask = 0x03, kEndSolidPen = 0x04, kEndFillBrush = 0x08, kEndPatternPen = 0x20,
    kBltSource = 0x01, kBltMask = 0x02,
    kTextExtra = 0x01, kTextOpaque = 0x02, kTextGlyphs = 0x04,
};
enum : uint16_t {
    kPenStyled = 0x0007, kPenAlternate = 0x0008, kPenGeometric = 0x0010, kPenStartGap = 0x0080,
    kPenCapSquare = 0x0100, kPenCapFlat = 0x0200, kPenJoinBevel = 0x1000, kPenJoinMiter = 0x2000,
};
// Segment kinds of path data.
enum : uint16_t { kSegBezier = 1, kSegRects = 6, kSegLines = 18 };
// Brush kinds.
enum : uint8_t { kBrushSolid = 0, kBrushHatch = 2, kBrushPattern = 3 };
// Journal bitmap formats and encodings.
enum : uint16_t {
    kFmt1 = 0, kFmt4 = 1, kFmt8 = 2, kFmtGrey = 3, kFmt16 = 4, kFmt24 = 5, kFmt24Rgb = 6, kFmt32 = 7,
};
enum : uint16_t {
    kEncPlain = 0, kEncRle8 = 1, kEncRle4 = 2, kEncMasks = 3, kEncMode5 = 5, kEncGreyDiff = 10, kEncGreyTransform = 11,
};

#pragma pack(push, 1)

// Start-page (19), end-page (20), clip without rectangle (81), clip reset
// (82), path end (51), colour (99: bytes 1-3 red, green, blue), mix (100:
// u16 at 2): four bytes each.
struct Head4 {
    uint8_t type;    // 0
    uint8_t flags;   // 1
    uint16_t word;   // 2
};
static_assert(sizeof(Head4) == 4);

// Path-data head (50); n points of two s16 or two s32 follow.
struct PathDataHead {
    uint8_t type;       // 0: 50
    uint8_t flags;      // 1
    uint16_t kind;      // 2: 1 Bézier, 6 rectangle list, 18 lines
    uint32_t count;     // 4: points
};
static_assert(sizeof(PathDataHead) == 8 && offsetof(PathDataHead, count) == 4);

// Pen record (97); with the style bits 7 (and not alternate) a u32 count m
// and m u32 style entries follow at 16.
struct PenRecord {
    uint8_t type;       // 0: 97
    uint8_t zero;       // 1
    uint16_t flags;     // 2: kPen...
    uint16_t miter;     // 4: mitre limit, geometric pens
    uint16_t width;     // 6: device pixels
    uint32_t colour;    // 8: journal colour, 0 for a pattern pen
    uint32_t reserved;  // 12: 0
};
static_assert(sizeof(PenRecord) == 16 && offsetof(PenRecord, colour) == 8);

// Brush record (98): kind 0 solid (colour1), 2 hatch (byte 3 the style,
// colour1 entry 1, colour2 entry 0), 3 pattern (patternLength L at 12 and
// the pattern block of L bytes at 16).
struct BrushRecord {
    uint8_t type;       // 0: 98
    uint8_t zero;       // 1
    uint8_t kind;       // 2
    uint8_t hatch;      // 3
    uint32_t colour1;   // 4
    uint32_t colour2;   // 8
};
static_assert(sizeof(BrushRecord) == 12);

// The 24-byte header of a bitmap block (blt source and mask, brush pattern):
// colour table, bits and zero padding to a multiple of 4 follow.
struct BitmapHeader {
    uint16_t format;      // 0: kFmt...
    uint16_t encoding;    // 2: kEnc...
    uint32_t width;       // 4
    uint32_t height;      // 8
    uint32_t rowBytes;    // 12
    uint32_t tableBytes;  // 16
    uint32_t bitsBytes;   // 20
};
static_assert(sizeof(BitmapHeader) == 24 && offsetof(BitmapHeader, bitsBytes) == 20);

// Text record heads (33 and 34); the extra-rectangle, opaque and glyph
// blocks follow (jnl_reader.h).
struct TextHead16 {
    uint8_t type;        // 0: 33
    uint8_t flags;       // 1: kText...
    uint16_t fontId;     // 2
    int16_t bk[4];       // 4: background rectangle
    uint16_t charWidth;  // 12
    uint16_t emHeight;   // 14
};
struct TextHead32 {
    uint8_t type;        // 0: 34
    uint8_t flags;       // 1
    uint16_t fontId;     // 2
    int32_t bk[4];       // 4
    uint32_t charWidth;  // 20
    uint32_t emHeight;   // 24
};
static_assert(sizeof(TextHead16) == 16 && offsetof(TextHead16, charWidth) == 12);
static_assert(sizeof(TextHead32) == 28 && offsetof(TextHead32, charWidth) == 20);

// Head of the extra-rectangle block, behind its u32 length.
struct TextExtraHead {
    uint8_t style;       // 0: 1 simulated italic, 2 simulated bold, 4 vertical
    uint8_t zero;        // 1
    uint16_t zero2;      // 2
    uint16_t angle;      // 4: tenths of a degree, 0-3599
    uint16_t count;      // 6: rectangles that follow
};
static_assert(sizeof(TextExtraHead) == 8);

// Glyph record heads (35 and 36). A positive length counts the sub-header,
// bits and padding that follow; -k says the glyph stands in cache slot k.
struct GlyphHead16 {
    uint8_t type;      // 0: 35
    uint8_t zero;      // 1
    int16_t length;    // 2
    int16_t x, y;      // 4, 6
};
struct GlyphHead32 {
    uint8_t type;      // 0: 36
    uint8_t zero[3];   // 1
    int32_t length;    // 4
    int32_t x, y;      // 8, 12
};
struct GlyphSub16 {
    uint16_t slot;       // 0 when not cached
    uint16_t bitsBytes;
    int16_t width, height;
};
struct GlyphSub32 {
    uint16_t slot;
    uint16_t zero;
    uint32_t bitsBytes;
    uint32_t width, height;
};
static_assert(sizeof(GlyphHead16) == 8 && sizeof(GlyphHead32) == 16 && offsetof(GlyphHead32, length) == 4);
static_assert(sizeof(GlyphSub16) == 8 && sizeof(GlyphSub32) == 16);

// Passthrough head (23); n bytes of raw printer data follow.
struct PassthroughHead {
    uint8_t type;       // 0: 23
    uint8_t zero[3];    // 1
    uint32_t length;    // 4: n
    char word[6];       // 8: "NORVA" and a NUL
    uint8_t zero2[2];   // 14
};
static_assert(sizeof(PassthroughHead) == 16 && offsetof(PassthroughHead, word) == 8);

#pragma pack(pop)

// Length of a job-settings record (17, 18): 4-byte head and the block.
constexpr size_t kJobSettingsBlock = 1200;
constexpr size_t kJobSettingsRecord = 1204;

constexpr uint32_t Pad4(uint32_t n) { return (n + 3u) & ~3u; }

// Which inputs a ROP3 reads: bit 0 the pattern, bit 1 the source, bit 2 the
// destination. An operation reads an input when flipping that input changes
// the result for some values of the other two.
uint8_t RopUsage(uint8_t rop3);
enum : uint8_t { kRopPattern = 1, kRopSource = 2, kRopDest = 4 };

// Grey of a colour whose red is in the low byte: (38 R + 76 G + 14 B) >> 7.
inline uint32_t GreyOf(uint32_t r, uint32_t g, uint32_t b) { return (38 * r + 76 * g + 14 * b) >> 7; }

}  // namespace journal
