#include "ttimage.h"
#include "devtext.h"
#include "dlcache.h"
#include "format.h"
#include "image_out.h"
#include "templates.h"

namespace {

const char GS_H[] = NV_GS "%dH";
const char GS_V[] = NV_GS "%dV";

// Moves to (x, y): absolutely for the first placement of a batch, else by
// the nonzero differences from the current position.
void MoveTo(DEVDATA* pdev, LONG x, LONG y, bool absolute) {
    TAVLINSTATUS& ts = pdev->TavlinStatus;
    if (absolute) {
        NVTextSetCP(&ts, &pdev->Chnl, x, y);
        return;
    }
    if (x != ts.ptCP.x) NVPrintChnl(&pdev->Chnl, GS_H, x - ts.ptCP.x);
    if (y != ts.ptCP.y) NVPrintChnl(&pdev->Chnl, GS_V, y - ts.ptCP.y);
    ts.ptCP = {x, y};
}

}  // namespace

BOOL NVTTImageOut(DEVDATA* pdev, ULONG cGlyphs, const GLYPHPOS* pgp, FONTOBJ* pfo) {
    const bool cache = (pdev->flText & NV_FLTEXT_DLCACHE) && NVCache(pdev)->pCacheTable && pfo->iUniq;
    bool first = true;
    for (ULONG i = 0; i < cGlyphs; ++i) {
        HGLYPH hg = pgp[i].hg;
        void* pv = nullptr;
        if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, &pv) != 1 || !pv) return FALSE;
        const GLYPHBITS* gb = static_cast<GLYPHDATA*>(pv)->gdf.pgb;
        if (!gb) return FALSE;
        const LONG x = pgp[i].ptl.x, y = pgp[i].ptl.y;
        const LONG w = gb->sizlBitmap.cx, h = gb->sizlBitmap.cy;
        if (x <= 0 && x + w <= 0) continue;
        const LONG ox = gb->ptlOrigin.x, oy = gb->ptlOrigin.y;
        const DWORD b = DWORD(w + 7) / 8, size = b * DWORD(h);
        if (cache) {
            MoveTo(pdev, x + ox, y + oy, first);
            first = false;
            if (_TTCOutputCachedChar(&pdev->Chnl, NVCache(pdev), hg, pfo)) continue;
            if (size > 0 && size < 65535 &&
                _TTCCacheDrawCharactor(pdev, pfo, hg, gb->aj, b, DWORD(w), DWORD(h), size))
                continue;
        }
        if (size == 0) continue;
        DWORD rows = (size < 65535 ? size : 65535) / b;
        if (rows >= DWORD(h)) rows = DWORD(h);
        else if (rows >= 16) rows &= ~15u;
        const BOOL compress = !(pdev->PrinterStatus.flTavlinCaps & NV_TAVLIN_NOCOMPRESS) && h > 35;
        for (DWORD row = 0; row < DWORD(h); row += rows) {
            const DWORD n = DWORD(h) - row < rows ? DWORD(h) - row : rows;
            MoveTo(pdev, x + ox, y + oy + LONG(row), first);
            first = false;
            NVOutputImage(&pdev->PrinterStatus, &pdev->Chnl, gb->aj + row * b, 0, b, WORD(w), WORD(n), compress, FALSE);
        }
    }
    return TRUE;
}
