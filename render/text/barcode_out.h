// Text typed in a barcode face printed as barcode symbols.
#pragma once
#include <span>
#include "devdata.h"
#include "text/barcode.h"

// 1 when the batch is in a barcode face at a size and angle that make
// symbols and holds at least one qualifying run; fills st and the run array
// (one slot per glyph, zero-filled by the caller).
BOOL NVBARCheck(DEVDATA* pdev, ULONG cGlyphs, const GLYPHPOS* pgp, FONTOBJ* pfo, XFORMOBJ* pxo, BarcodeState* st,
                LONG* runs);
// Prints the batch: each valid run as a symbol, the rest as ordinary
// glyphs of the face. rops: the model takes the draw-object and raster
// operation command. 0 when memory runs out or glyph output fails.
BOOL NVBARImageOut(DEVDATA* pdev, ULONG cGlyphs, const GLYPHPOS* pgp, FONTOBJ* pfo, XFORMOBJ* pxo,
                   BarcodeState* st, LONG* runs, BOOL rops);
// A TrueType batch on its way to download: printed here when it is barcode
// text (answers 1 or 0 as NVBARImageOut), else -1 and the caller downloads it.
int NVBARTextOut(DEVDATA* pdev, ULONG cGlyphs, const GLYPHPOS* pgp, FONTOBJ* pfo, XFORMOBJ* pxo, BOOL rops);

// The barcode face names the graphics library's string table holds (ids
// 500 to 525).
std::span<const DelvoString> NVBarcodeFaceStrings();
