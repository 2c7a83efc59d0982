// The engine's stretch with a raster operation: the source (and the mask,
// when the two ROP3 bytes differ) resized onto the visible part of the
// target first, in the target's format and through the stretch mode and the
// colour translation, then combined with the brush and the target by the
// engine's bit-block transfer. Drivers hooking DrvStretchBltROP hand back
// what they do not draw themselves; the application's stretches with a
// raster operation end here where no driver takes them.
#include <windows.h>
#include "win/winddi.h"

#include <algorithm>
#include "blit.h"

namespace {

BOOL Fail(DWORD err) {
    SetLastError(err);
    return FALSE;
}

}  // namespace

WINBASEAPI BOOL WINAPI EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                        XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                        RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
    if (!psoDest || !prclDest || iMode < BLACKONWHITE || iMode > HALFTONE) return Fail(ERROR_INVALID_PARAMETER);
    rop4 &= 0xFFFF;
    if (rop4 == 0xCCCC) {
        if (!psoSrc || !prclSrc) return Fail(ERROR_INVALID_PARAMETER);
        return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
    }
    const BYTE fg = static_cast<BYTE>(rop4), bg = static_cast<BYTE>(rop4 >> 8);
    const bool needS = DelvoEngRopNeedsSource(fg) || DelvoEngRopNeedsSource(bg);
    const bool masked = fg != bg;
    if ((needS || masked) && (!prclSrc || prclSrc->right == prclSrc->left || prclSrc->bottom == prclSrc->top))
        return Fail(ERROR_INVALID_PARAMETER);
    if (needS && !psoSrc) return Fail(ERROR_INVALID_PARAMETER);
    if (masked && (!psoMask || psoMask->iBitmapFormat != BMF_1BPP)) return Fail(ERROR_INVALID_PARAMETER);
    const ULONG format = psoDest->iBitmapFormat;
    if (!DelvoEngBpp(format)) return Fail(ERROR_INVALID_PARAMETER);

    // Only the part of the target that can change is resized into.
    RECTL d = *prclDest;
    if (d.left > d.right) std::swap(d.left, d.right);
    if (d.top > d.bottom) std::swap(d.top, d.bottom);
    RECTL area = DelvoEngDrawArea(psoDest, d, pco);
    if (DelvoEngEmpty(area)) return TRUE;
    const LONG w = area.right - area.left, h = area.bottom - area.top;
    // The target rectangle as it stands (mirrored where it is), moved so
    // that the area starts at the scratch bitmaps' origin.
    RECTL into{prclDest->left - area.left, prclDest->top - area.top, prclDest->right - area.left,
               prclDest->bottom - area.top};
    POINTL org = pptlHTOrg ? *pptlHTOrg : POINTL{0, 0};
    POINTL htOrg{org.x - area.left, org.y - area.top};
    DelvoEngTempBitmap src, mask;
    if (needS) {
        RECTL sr = *prclSrc;
        if (!src.Make(w, h, format, true) ||
            !EngStretchBlt(src.so, psoSrc, nullptr, nullptr, pxlo, pca, &htOrg, &into, &sr, nullptr, iMode))
            return FALSE;
    }
    if (masked) {
        // The mask lies in source coordinates from its point.
        const POINTL m = pptlMask ? *pptlMask : POINTL{0, 0};
        RECTL mr{m.x, m.y, m.x + (prclSrc->right - prclSrc->left), m.y + (prclSrc->bottom - prclSrc->top)};
        if (!mask.Make(w, h, BMF_1BPP, true) ||
            !EngStretchBlt(mask.so, psoMask, nullptr, nullptr, nullptr, nullptr, nullptr, &into, &mr, nullptr,
                           COLORONCOLOR))
            return FALSE;
    }
    POINTL zero{0, 0};
    return EngBitBlt(psoDest, needS ? src.so : nullptr, masked ? mask.so : nullptr, pco, nullptr, &area,
                     needS ? &zero : nullptr, masked ? &zero : nullptr, pbo, &org, rop4);
}
