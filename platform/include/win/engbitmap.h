// Engine services on bitmaps: erasing, journals and banded page playback,
// and a test hook that makes large bitmap allocations fail.
#pragma once
#include "win/ddiobj.h"

// Fills the rectangle (clipped to the bitmap) with the colour index iColor.
WINBASEAPI BOOL WINAPI EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor);

// Engine-owned bitmaps of more than cjMax bytes fail to allocate from now on
// (0xFFFFFFFF: no limit), so that journal and banding paths can be run.
WINBASEAPI void WINAPI DelvoEngSetBitmapLimit(ULONG cjMax);
