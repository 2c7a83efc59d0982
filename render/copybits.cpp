// DrvCopyBits: the engine reading the page back (answered with a uniform
// area, the driver keeps no page), a brush pattern the engine halftoned for
// the brush code, and bitmaps the engine writes onto the page, sent as
// images.
#include <algorithm>
#include "common/sysseam.h"
#include <cstring>
#include "win/engbitmap.h"
#include "attrib.h"
#include "blt.h"
#include "drawing.h"
#include "format.h"
#include "gfx.h"
#include "halftone.h"
#include "htout.h"
#include "overlay.h"
#include "vectmpl.h"

namespace {

// A colour or grey source resampled by the engine into a w x h grey bitmap
// (colours turned to grey first) and sent as grey bands at (x, y).
BOOL SendGreyImage(DEVDATA* pdev, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclSrc, LONG x, LONG y,
                   LONG w, LONG h, WORD coder) {
    HSURF hs;
    SURFOBJ* grey = NVNewBitmap(w, h, BMF_8BPP, &hs);
    if (!grey) return FALSE;
    NVTRANSSAVE save;
    NVTransColor(&save, psoSrc, pxlo);
    POINTL origin{0, 0};
    RECTL dst{0, 0, w, h};
    const BOOL filled =
        EngStretchBlt(grey, psoSrc, nullptr, nullptr, pxlo, nullptr, &origin, &dst, prclSrc, nullptr, BLACKONWHITE);
    NVRestoreSrc(&save, psoSrc, pxlo);
    BOOL r = FALSE;
    if (filled)
        r = NVOutputGrayscaleBits(pdev, grey, pco, x, y, w, h, FALSE, pdev->PrinterStatus.wXRes,
                                  pdev->PrinterStatus.wYRes, coder, 1);
    NVFreeSurface(grey, hs);
    return r;
}

BOOL PatternDownload(DEVDATA* pdev, SURFOBJ* psoSrc) {
    NVCHNL* ch = &pdev->Chnl;
    TAVLINSTATUS* ts = &pdev->TavlinStatus;
    const WORD w = static_cast<WORD>(psoSrc->sizlBitmap.cx), h = static_cast<WORD>(psoSrc->sizlBitmap.cy);
    const WORD id = NVOvlIsCreate(&pdev->FormOverlay, 0xFFFF) == 1 ? 0xB0 : 0xA0;
    const DWORD rowBytes = w >> 3;
    NVPrintChnl(ch, GS_spbE, static_cast<LONG>(rowBytes * h), static_cast<LONG>(id), static_cast<LONG>(w),
                static_cast<LONG>(h));
    // The printer's pattern bits are 1 for black.
    for (DWORD r = 0; r < h; r++) {
        const BYTE* row = static_cast<const BYTE*>(psoSrc->pvScan0) + static_cast<ptrdiff_t>(r) * psoSrc->lDelta;
        for (DWORD i = 0; i < rowBytes; i++) NVWriteCharChnl(ch, static_cast<BYTE>(~row[i]));
    }
    ts->dwPattern = -1;
    if (!(pdev->flDevice & NV_FLDEV_TONE2)) NVSetBkMode(ts, ch, 2);
    NVSelectPenOrBrush(&pdev->PrinterStatus, ts, ch, &pdev->FormOverlay, TRUE, ts->bTGX, 0, 1, nullptr, 0xA0);
    NVOutputTGXAdjust(pdev);
    pdev->flRaster &= ~0x1u;
    return TRUE;
}

// A 1-bit image that a halftone stretch hands back but that no output above
// takes (TGX mode under a raster operation without grey images, or a place
// partly off the page or inside the bitmap): its visible part is copied out
// and sent directly. Halftoning it again would only bring it back here.
BOOL SendVisible1Bit(DEVDATA* pdev, SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, const RECTL& d, POINTL s) {
    RECTL v = d;
    v.left = std::max({v.left, LONG{0}, d.left - s.x});
    v.top = std::max({v.top, LONG{0}, d.top - s.y});
    v.right = std::min({v.right, psoDest->sizlBitmap.cx, d.left + psoSrc->sizlBitmap.cx - s.x});
    v.bottom = std::min({v.bottom, psoDest->sizlBitmap.cy, d.top + psoSrc->sizlBitmap.cy - s.y});
    if (v.right <= v.left || v.bottom <= v.top) return TRUE;
    const LONG w = v.right - v.left, h = v.bottom - v.top;
    HSURF hs;
    SURFOBJ* so = NVNewBitmap(w, h, BMF_1BPP, &hs);
    if (!so) return FALSE;
    for (LONG y = 0; y < h; y++) {
        const BYTE* in = static_cast<const BYTE*>(psoSrc->pvScan0) + (s.y + v.top - d.top + y) * psoSrc->lDelta;
        BYTE* out = static_cast<BYTE*>(so->pvScan0) + y * so->lDelta;
        for (LONG x = 0; x < w; x++) {
            const LONG sx = s.x + v.left - d.left + x;
            if ((in[sx >> 3] >> (7 - (sx & 7))) & 1) out[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
        }
    }
    const BOOL r = NVOutputHTCompatibleBits(pdev, so, pco, v.left, v.top, FALSE);
    NVFreeSurface(so, hs);
    return r;
}

BOOL ImageCopy(DEVDATA* pdev, SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
               POINTL* pptlSrc) {
    NVHTBLT* ht = NVHTBlt(pdev);
    const LONG l = prclDest->left, t = prclDest->top;
    const LONG w = prclDest->right - l, h = prclDest->bottom - t;
    const POINTL s = pptlSrc ? *pptlSrc : POINTL{0, 0};
    if (pdev->dwRop4 != 0xCCCC && !(ht->fjFlags & NV_HT_STRETCHING)) pdev->dwRop4 = 0xCCCC;
    const bool wholeSource = w == psoSrc->sizlBitmap.cx && h == psoSrc->sizlBitmap.cy;
    const bool inPage = l >= 0 && t >= 0 && prclDest->right <= psoDest->sizlBitmap.cx &&
                        prclDest->bottom <= psoDest->sizlBitmap.cy;
    if (s.x == 0 && s.y == 0 && inPage && wholeSource && !(pdev->flDevice & NV_FLDEV_TGX) && !pdev->bTGXMode3 &&
        NVIsHTCompatibleSurfObj(pdev, psoSrc, pxlo))
        return NVOutputHTCompatibleBits(pdev, psoSrc, pco, l, t, FALSE);
    const DWORD rop = pdev->dwRop4;
    if ((pxlo || psoSrc->iBitmapFormat == BMF_24BPP) && NVIsTGX(pdev) &&
        ((pdev->flDevice & NV_FLDEV_TONE2) || rop == 0xCCCC || rop == 0xC0C0 || rop == 0x3333 || rop == 0xFBFB ||
         rop == 0) &&
        wholeSource) {
        if (psoSrc->iBitmapFormat == BMF_1BPP && pdev->bTGXMode3 && NVIsHTCompatibleSurfObj(pdev, psoSrc, pxlo))
            return NVOutputPrinterHTBits(pdev, psoSrc, pco, l, t, FALSE, pdev->PrinterStatus.wXRes,
                                         pdev->PrinterStatus.wYRes);
        RECTL src{s.x, s.y, s.x + w, s.y + h};
        return SendGreyImage(pdev, psoSrc, pco, pxlo, &src, l, t, w, h, (pdev->flDevice & NV_FLDEV_TONE2) ? 10 : 11);
    }
    if (ht->fjFlags & NV_HT_STRETCHING) {
        if (psoSrc->iBitmapFormat != BMF_1BPP) return FALSE;
        NVIsHTCompatibleSurfObj(pdev, psoSrc, pxlo);
        return SendVisible1Bit(pdev, psoDest, psoSrc, pco, *prclDest, s);
    }
    RECTL D = *prclDest, S{s.x, s.y, s.x + w, s.y + h};
    if (S.right > psoSrc->sizlBitmap.cx) {
        S.right = psoSrc->sizlBitmap.cx;
        D.right = D.left + (S.right - s.x);
    }
    if (S.bottom > psoSrc->sizlBitmap.cy) {
        S.bottom = psoSrc->sizlBitmap.cy;
        D.bottom = D.top + (S.bottom - s.y);
    }
    if (D.right <= D.left || D.bottom <= D.top) return TRUE;  // nothing of the source lies there
    return NVHalftoneBlt(pdev, psoDest, psoSrc, nullptr, pco, pxlo, nullptr, nullptr, &D, &S, nullptr, FALSE);
}

}  // namespace

BOOL DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc) {
    if (!psoDest || !psoSrc || !prclDest) {
        NVSysSetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The engine reads the page back to compose on it: the driver keeps no
    // page, so it answers with a uniform area, colour index 0 when the blit
    // in progress needs the engine to start from that.
    if (psoSrc->iType != STYPE_BITMAP) return EngEraseSurface(psoDest, prclDest, bZeroSurf ? 0 : 0xFFFFFFFF);
    if (psoDest->iType != STYPE_DEVICE) {
        NVSysSetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DEVDATA* pdev = NVDevDataOf(psoDest);
    if (!pdev) return FALSE;
    if (pdev->Chnl.lJobId == -1) {
        pdev->flRaster &= ~0x1u;  // a pattern meant for a broken job is dropped with it
        return TRUE;
    }
    if (pdev->flRaster & 0x1) return PatternDownload(pdev, psoSrc);
    return ImageCopy(pdev, psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
}
