// The image entry of gfx40k: the engine version it needs, the 28 entries
// it answers and the glyph sets it builds once for the image's life.
#include "kernel.h"
#include "common/sysseam.h"
#include "drawing.h"
#include "fonts.h"

// The NT 3.51 library's 25 entries in its order, then banding and lines.
const DRVFN gadrvfn40[NV_GADRVFN40_COUNT] = {
    NV_GADRVFN_ENTRIES(NV_DRVFN_ENTRY)
    NV_DRVFN_ENTRY(DrvStartBanding)
    NV_DRVFN_ENTRY(DrvNextBand)
    NV_DRVFN_ENTRY(DrvLineTo)
};

// Never deleted: there is no disable entry, the glyph sets and their
// semaphore live as long as the image.
HSEMAPHORE hGlyphSetSemaphore = nullptr;

BOOL NVKernelEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
    if (!NVFillDrvEnableData(iEngineVersion, DDI_DRIVER_VERSION_NT40, cj, pded, gadrvfn40, NV_GADRVFN40_COUNT)) {
        return FALSE;
    }
    if (!hGlyphSetSemaphore) hGlyphSetSemaphore = EngCreateSemaphore();
    EngAcquireSemaphore(hGlyphSetSemaphore);
    const BOOL built = NVCreateGlyphSet();
    EngReleaseSemaphore(hGlyphSetSemaphore);
    return built;
}
