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

// Sends an 8-bit grey surface as coded grey bands (coder 10 difference, 11
// transform; quality 1 normal, else coarse) at the image resolution given.
// 0 when the band buffer cannot be allocated (the header is sent by then).
BOOL NVOutputGrayscaleBits(DEVDATA* pdev, SURFOBJ* pso, CLIPOBJ* pco, LONG x, LONG y, LONG cxDest, LONG cyDest,
                           BOOL invert, WORD xRes, WORD yRes, WORD coder, WORD quality);

// As NVOutputHTCompatibleBits, with the printer halftoning the image at the
// resolution given (grey colour space, path commands on while it goes out).
BOOL NVOutputPrinterHTBits(DEVDATA* pdev, SURFOBJ* pso, CLIPOBJ* pco, LONG x, LONG y, BOOL inverted, WORD xRes,
                           WORD yRes);

