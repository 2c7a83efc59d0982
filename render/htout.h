// Sending a 1-bit surface as raster images under the blit's raster
// operation, with the printer's default screen.
#pragma once
#include "devdata.h"
#include "win/ddiobj.h"

// Set by the blits around engine calls that must start from a white surface;
// some raster operations clear it.
extern BOOL bZeroSurf;

// 1, or 0 when the inverted work copy cannot be allocated (nothing sent).
BOOL NVOutputHTCompatibleBits(DEVDATA* pdev, SURFOBJ* pso, CLIPOBJ* pco, LONG x, LONG y, BOOL inverted);
