// Brushes as the printer's pen or brush, on both command levels.
#pragma once
#include "devdata.h"

// Inside the driver: the call is not taken, the engine draws it.
#define NV_NOT_TAKEN 0x1000

// The brush as pen (object 1) or brush (object 0): 1 selected, 0 failure,
// NV_NOT_TAKEN when the printer cannot take it for this call.
ULONG NVPatFill(DEVDATA* pdev, BRUSHOBJ* pbo, ULONG mix, BOOL invert, BOOL fromPath, LONG object);
// The same for a blit's area: brush origin, the area and its clip (for the
// hatch background and for patterns painted as images), and the blit's mask.
ULONG NVPatFill(DEVDATA* pdev, ULONG flOptions, BRUSHOBJ* pbo, POINTL* pptlBrush, ULONG mix, RECTL* prclArea,
                BOOL invert, BOOL fromPath, CLIPOBJ* pco, LONG object, SURFOBJ* psoMask, POINTL* pptlMask);
// The hatch cell of a style (0 to 5) at a resolution, and its side.
const BYTE* NVHatchPattern(WORD res, DWORD style, DWORD* cell);
void _WriteHatchPattern(DEVDATA* pdev, DWORD style, BOOL invert);
// An 8 x 8 one-bit pattern (rows 4 bytes apart) scaled and tiled into a new
// global-memory cell of outW x outH pixels; none when out of memory.
BYTE* _PatternFill(const BYTE* bits, BOOL flip, DWORD width, DWORD height, DWORD scale, BOOL invert, DWORD outW,
                   DWORD outH);
