// TrueType glyphs sent as downloaded characters (through the printer-side
// cache) or, when they cannot be cached, as raster images at their places.
#pragma once
#include "devdata.h"

BOOL NVTTImageOut(DEVDATA* pdev, ULONG cGlyphs, const GLYPHPOS* pgp, FONTOBJ* pfo);
