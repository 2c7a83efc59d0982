// TrueType glyphs sent as downloaded characters (through the printer-side
// cache) or, when they cannot be cached, as raster images at their places.
#pragma once
#include "devdata.h"

// Each glyph is placed by its own bitmap origin; while the barcode output
// prints a run (BarDrawn), every glyph by the origin of the first glyph's
// definition, the run's positions holding each glyph's edge correction.
BOOL NVTTImageOut(DEVDATA* pdev, ULONG cGlyphs, const GLYPHPOS* pgp, FONTOBJ* pfo);
// A string with default placement and a fixed increment: the current
// position is at the first glyph; each glyph is placed by its origin offset
// from the pen, which then steps by the increment.
BOOL NVFixedTTImageOut(DEVDATA* pdev, ULONG cGlyphs, const GLYPHPOS* pgp, FONTOBJ* pfo, const STROBJ* pstro);
