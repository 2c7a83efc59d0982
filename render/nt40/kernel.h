// gfx40k: the NT 4.0 kernel-mode image of the rendering core. Its one
// export is its image entry point (DrvEnableDriver, here
// NVKernelEnableDriver); the engine reaches everything else through the 28
// entries it answers.
#pragma once
#include "gfx.h"
#include "win/engkernel.h"

#define NV_GADRVFN40_COUNT 28
extern const DRVFN gadrvfn40[NV_GADRVFN40_COUNT];
extern HSEMAPHORE hGlyphSetSemaphore;

// Engine version 0x20000 or later, a record of at least 12 bytes: the table
// and the glyph sets (built under the engine semaphore); else last error 87.
BOOL NVKernelEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);

BOOL DrvStartBanding(SURFOBJ* pso, POINTL* pptl);
BOOL DrvNextBand(SURFOBJ* pso, POINTL* pptl);
BOOL DrvLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* prclBounds,
               MIX mix);
