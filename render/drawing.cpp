#include "drawing.h"
#include "gfx.h"

namespace {
// TRUE for a broken or closed job (its output is dropped), FALSE otherwise.
BOOL NotDrawn(SURFOBJ* pso) {
    DEVDATA* pdev = NVDevDataOf(pso);
    return pdev && pdev->Chnl.lJobId == -1 ? TRUE : FALSE;
}
}  // namespace

// Brushes and the path entry points live with the drawing attributes.
BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*, POINTL*,
               ULONG) {
    return NotDrawn(psoTrg);
}
ULONG DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ*) {
    NVDevData(dhpdev);
    return 1;
}
