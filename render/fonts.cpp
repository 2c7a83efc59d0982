#include "fonts.h"

namespace {
bool g_glyphSets = false;
}

BOOL NVCreateGlyphSet() {
    g_glyphSets = true;
    return TRUE;
}

void NVFreeFontTree() { g_glyphSets = false; }

BOOL NVLoadIFIMetrics(DEVDATA* pdev, int) {
    pdev->cDevFonts = 0;
    return TRUE;
}

BOOL NVIFItoLF(const DEVDATA*, DWORD, LOGFONTW*) { return FALSE; }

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
