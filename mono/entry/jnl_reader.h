// The one reader of the journal stream (jnl_records.h): it finds where each
// record ends and decodes its fields, bounded by the bytes it is given. Tests,
// `delvo decode --journal` and job control read records through it. The
// bytes come from page files and capture files, so every count and length is
// checked against what is left before it is used; a record that does not
// hold together is refused with a result, never read past.
//
// Record lengths, as job control walks them:
// - 17, 18: 644 + the u16 at byte 2 + the block's size word (byte 644),
//   rounded up to 4 (1204 for the 560-byte private part); 23: 16 + the u32
//   at byte 4; 19, 20, 51, 82, 99, 100: 4.
// - 49, 81: 4, or 12 / 20 with a rectangle (flag 0x01; 0x80 32-bit).
// - 50: 8 + the points (4 or 8 bytes each); segment kind 5 holds n entries
//   of an s16 k and k + 3 more words, kinds 16404 and 16406 n u32 counts and
//   then as many points as they add up to.
// - 97: 16, or 20 + 4 m when the low 4 bits of the flag word are 7.
// - 98: 12, or 16 + L for a pattern (kind 3).
// - 35 / 36: 8 / 16, plus the length field when it is positive.
// - 33 / 34: the 16 / 28-byte head, then the extra-rectangle block (4 + its
//   length), the opaque block (12 / 20) and the glyph block (c <= 0: 8 + 8|c|
//   / 12 + 12|c|; c > 0: c + 12 / c + 20, rounded up to 4).
// - 65 / 66: the 12 / 20-byte head; a source rectangle, u32 L and block; a
//   mask point, u32 L and block. A block of L > 1 takes L bytes; L = 1 is
//   the NUL-terminated path of a file that holds the block and takes the
//   path and its NUL rounded up to 4; L = 0 is absent.
#pragma once
#include <cstddef>
#include <cstdint>
#include "jnl_records.h"

namespace journal {

enum class Read {
    kOk,
    kEnd,      // no bytes left
    kShort,    // the record runs past the bytes given
    kUnknown,  // a type byte no record has
    kBad,      // a field contradicts the record (a bitmap larger than its block ...)
};

// A bitmap block of a blt or pattern brush record.
struct BitmapBlock {
    uint32_t length = 0;               // L as recorded (0 absent, 1 file path)
    const char* path = nullptr;        // L = 1: the file's path (NUL-terminated in the record)
    BitmapHeader header{};             // L > 1
    const uint8_t* table = nullptr;    // header.tableBytes bytes
    const uint8_t* bits = nullptr;     // header.bitsBytes bytes
    bool present() const { return length != 0; }
};

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct Record {
    uint8_t type = 0;
    uint8_t flags = 0;        // byte 1
    uint32_t length = 0;      // bytes from the type byte to the next record
    const uint8_t* at = nullptr;
    bool wide = false;        // 32-bit coordinates

    // Clip, path begin: the rectangle when hasRect. Blt: target. Text: background.
    bool hasRect = false;
    Rect rect;
    // Mix (100), segment kind (50), ROP4 (65/66), font id (33/34), pen flags (97).
    uint16_t word = 0;
    // Colour (99) in journal form 0x00BBGGRR.
    uint32_t colour = 0;

    // Path data: count points of 2 x s16 or 2 x s32 from points (kinds 5,
    // 16404, 16406: their raw data).
    uint32_t count = 0;
    const uint8_t* points = nullptr;

    // Pen: the head and its style entries (u32 each).
    PenRecord pen{};
    uint32_t styleCount = 0;
    const uint8_t* styles = nullptr;

    // Brush: the head, and the pattern of kind 3.
    BrushRecord brush{};
    BitmapBlock pattern;

    // Blt.
    bool hasSource = false, hasMask = false;
    Rect source;
    int32_t maskX = 0, maskY = 0;
    BitmapBlock sourceBlock, maskBlock;

    // Text.
    uint32_t charWidth = 0, emHeight = 0;
    TextExtraHead extra{};
    const uint8_t* extraRects = nullptr;  // extra.count rectangles
    bool hasOpaque = false;
    Rect opaque;
    uint32_t opaqueColour = 0;
    int32_t glyphCountField = 0;          // as recorded (minus the count)
    uint32_t glyphCount = 0;              // glyphs listed (glyphCountField <= 0)
    int32_t refX = 0, refY = 0;
    const uint8_t* glyphs = nullptr;      // glyphCount entries: u16 code, u16 0, x, y

    // Glyph: position, the cache slot it names (cached: length -slot) or
    // carries, and its bits.
    int32_t x = 0, y = 0;
    bool cached = false;
    uint32_t slot = 0;
    uint32_t glyphWidth = 0, glyphHeight = 0;
    uint32_t bitsBytes = 0;
    const uint8_t* bits = nullptr;

    // Job settings (17, 18): the block; passthrough (23): the data.
    const uint8_t* data = nullptr;
    uint32_t dataLength = 0;

    // Point i of a path-data record of kinds 1, 6 and 18 (count points).
    void Point(uint32_t i, int32_t* px, int32_t* py) const;
    // Rectangle i of the extra-rectangle block; glyph i of the text record.
    Rect ExtraRect(uint32_t i) const;
    void Glyph(uint32_t i, uint16_t* code, int32_t* gx, int32_t* gy) const;
    // Style entry i of the pen.
    uint32_t Style(uint32_t i) const;
};

// Reads the record at p (left bytes available). kOk fills r; anything else
// leaves r's length 0 and says why.
Read ReadRecord(const uint8_t* p, size_t left, Record* r);

// Why a stream cannot be walked, for a person ("" when every record reads):
// the offset and the trouble.
const char* ReadName(Read r);

}  // namespace journal
