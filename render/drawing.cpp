#include "drawing.h"
#include "gfx.h"

namespace {
// TRUE for a broken or closed job (its output is dropped), FALSE otherwise.
BOOL NotDrawn(SURFOBJ* pso) {
    DEVDATA* pdev = NVDevDataOf(pso);
    return pdev && pdev->Chnl.lJobId == -1 ? TRUE : FALSE;
}
}  // namespace

BOOL DrvRealizeBrush(BRUSHOBJ*, SURFOBJ* psoTarget, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) {
    NVDevDataOf(psoTarget);
    return FALSE;
}
BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, void*, ULONG) {
    return NotDrawn(pso);
}
BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, ULONG, FLONG) { return NotDrawn(pso); }
BOOL DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, void*, BRUSHOBJ*, POINTL*, ULONG,
                          FLONG) {
    return NotDrawn(pso);
}
BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*, POINTL*,
               ULONG) {
    return NotDrawn(psoTrg);
}
BOOL DrvCopyBits(SURFOBJ* psoDest, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*) { return NotDrawn(psoDest); }
BOOL DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*,
                   RECTL*, POINTL*, ULONG) {
    return NotDrawn(psoDest);
}
BOOL DrvTextOut(SURFOBJ* pso, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, ULONG) {
    return NotDrawn(pso);
}
ULONG DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ*) {
    NVDevData(dhpdev);
    return 1;
}
