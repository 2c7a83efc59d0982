// Engine services on bitmaps: erasing, journals and banded page playback,
// and a test hook that makes large bitmap allocations fail.
#pragma once
#include "win/ddiobj.h"

// Fills the rectangle (clipped to the bitmap) with the colour index iColor.
WINBASEAPI BOOL WINAPI EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor);

// Engine-owned bitmaps of more than cjMax bytes fail to allocate from now on
// (0xFFFFFFFF: no limit), so that journal and banding paths can be run.
WINBASEAPI void WINAPI DelvoEngSetBitmapLimit(ULONG cjMax);

// Journals: a surface of the page's size that keeps what is drawn on it
// (drawing calls with copies of their objects) instead of pixels, so that a
// page too large for one bitmap can be drawn band by band. EngStartBandPage
// empties it for a new page; EngPlayJournal draws everything kept into the
// band bitmap psoTarget, moved so that the band's top-left corner of the
// page lands on the bitmap's origin and cut to the band, through the
// driver's hooked calls of psoTarget or the engine's own drawing.
WINBASEAPI HSURF WINAPI EngCreateJournal(SIZEL sizl, ULONG iFormat);
WINBASEAPI BOOL WINAPI EngStartBandPage(SURFOBJ* pso);
WINBASEAPI BOOL WINAPI EngPlayJournal(SURFOBJ* psoTarget, SURFOBJ* psoJournal, RECTL* prclBand);
