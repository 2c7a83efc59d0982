// Bit-image pages: the engine draws each page into a 1-bit bitmap (or a
// journal of it, played band by band when the whole page cannot be
// allocated), and the page end sends the bitmap as raster images.
#pragma once
#include "devdata.h"

// The page bitmap, or a journal and a band bitmap; the surface the engine
// draws on, or null.
HSURF _ProcBitImage(DEVDATA* pdev);
// Page start: the journal emptied, the bitmap erased to white.
void NVStartBitImagePage(DEVDATA* pdev, SURFOBJ* pso);
// Page end: the page's raster by the surface's kind (a device surface sends
// nothing); the playback's result.
BOOL NVSendBitImagePage(DEVDATA* pdev, SURFOBJ* pso);
// The journal played into the band bitmap band by band, each band sent:
// the result of the last playback, 0 when the bitmap cannot be used.
BOOL _Journal(DEVDATA* pdev, SURFOBJ* journal);
// The black areas of a 1-bit bitmap (1 = white) sent as images at origin
// (x, y), in pieces of at most 64 KB.
void NVSendPageBitmap(DEVDATA* pdev, SURFOBJ* so, LONG x, LONG y, BOOL journal);
