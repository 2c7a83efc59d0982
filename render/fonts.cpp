#include "fonts.h"

void NVPlanFontMemory(DEVDATA* pdev) {
    // Without a download-cache table no TrueType characters are downloaded
    // in this job: the page set-up then announces no cache slots.
    if (!pdev->dwDLCache[0]) pdev->flText &= ~NV_FLTEXT_DLCACHE;
}

void NVFreeDLCache(DEVDATA* pdev) {
    if (pdev->dwDLCache[0]) {
        GlobalFree(reinterpret_cast<HGLOBAL>(pdev->dwDLCache[0]));
        pdev->dwDLCache[0] = 0;
    }
}
