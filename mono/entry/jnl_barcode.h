// Barcode faces in the journal (jnl_barcode.cpp): the document's barcode
// state and the batch entry the glyph-bitmap text path offers each batch to.
#pragma once
#include <cstddef>
#include <cstdint>

#include "jnl_module.h"

namespace mono {

#pragma pack(push, 1)
// The barcode state of a document (64 bytes at the journal state's barcode
// field, made at the document start). The glyphs of the last run, with their
// first position, origin offset, expected next position, count and the face
// they were typed in, are kept in the pending store it points to, so that a
// symbol typed over several calls is drawn as one.
struct BarcodeDoc {
    uint32_t host;        // 0: the host PDEV
    uint32_t foreground;  // 4: the text brush's solid colour
    uint32_t background;  // 8: 0xFFFFFF, the white-out over an earlier partial drawing
    uint16_t one;         // 12: 1
    uint16_t singleSpace; // 14: the batch is one Code 128 space: no clip, no white-out
    uint32_t pending;     // 16: the pending store (the text code's BarcodeSave)
    uint8_t reserved[44]; // 20
};
#pragma pack(pop)
static_assert(sizeof(BarcodeDoc) == 64 && offsetof(BarcodeDoc, pending) == 16);

// Offers a batch of glyphs with given positions: 1 when it was a barcode
// batch and is drawn, 0 when it is not (the caller writes its glyphs), -1
// when memory runs out or a record cannot be written.
int JnlBarcodeBatch(JournalPdev* p, FONTOBJ* pfo, XFORMOBJ* pxo, BRUSHOBJ* fore, CLIPOBJ* pco, const GLYPHPOS* gp,
                    ULONG n);
// Frees the pending store (document end).
void JnlBarcodeFree(JournalPdev* p);

}  // namespace mono
