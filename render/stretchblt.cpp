// DrvStretchBlt: a source copied onto the page at another size. The engine
// halftones it onto the page (the 1-bit result comes back through
// DrvCopyBits), or, for colour sources on printers that take grey images,
// resamples it into a grey bitmap sized for the printer, which goes out as
// grey bands.
#include "attrs.h"
#include "common/sysseam.h"
#include "blt.h"
#include "drawing.h"
#include "gfx.h"
#include "halftone.h"
#include "htout.h"
#include "stretch.h"

BOOL DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                   ULONG) {
    DEVDATA* pdev = NVDevDataOf(psoDest);
    if (!pdev) return FALSE;
    if (pdev->Chnl.lJobId == -1) return TRUE;
    if (pdev->flDevice & NV_FLDEV_BITIMAGE)
        return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca ? pca : &pdev->ColorAdjustment, pptlHTOrg,
                             prclDest, prclSrc, pptlMask, HALFTONE);
    pdev->dwRop4 = 0xCCCC;
    if (!psoSrc || !prclDest || !prclSrc) {
        NVSysSetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Nothing can be scaled from a source without extent; an empty
    // destination has nothing to show.
    if (prclSrc->right == prclSrc->left || prclSrc->bottom == prclSrc->top) {
        NVSysSetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (prclDest->right == prclDest->left || prclDest->bottom == prclDest->top) return TRUE;
    if (psoMask && !NVPreMask(psoDest, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, pptlMask, TRUE)) return FALSE;
    struct PostMask {
        SURFOBJ* so;
        ~PostMask() { NVPostMask(so); }
    } post{psoDest};

    if (!((pxlo || psoSrc->iBitmapFormat == BMF_24BPP) && NVIsTGX(pdev)))
        return NVHalftoneBlt(pdev, psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask,
                             FALSE);

    NVSTRETCHPLAN plan;
    if (!NVStretchPlan((pdev->flDevice & NV_FLDEV_TONE2) != 0, pdev->PrinterStatus.wXRes, prclDest, prclSrc, &plan))
        return FALSE;
    // A whole 1-bit source at its own size goes to the printer's halftoning as it stands.
    const RECTL& d = *prclDest;
    const RECTL& s = *prclSrc;
    if (psoSrc->iBitmapFormat == BMF_1BPP && pdev->bTGXMode3 && d.right - d.left == psoSrc->sizlBitmap.cx &&
        d.bottom - d.top == psoSrc->sizlBitmap.cy && s.left == 0 && s.top == 0 && s.right == psoSrc->sizlBitmap.cx &&
        s.bottom == psoSrc->sizlBitmap.cy && NVIsHTCompatibleSurfObj(pdev, psoSrc, pxlo))
        return NVOutputPrinterHTBits(pdev, psoSrc, pco, d.left, d.top, FALSE, pdev->PrinterStatus.wXRes,
                                     pdev->PrinterStatus.wYRes);

    const LONG w = plan.x.extent, h = plan.y.extent;
    HSURF hs;
    SURFOBJ* grey = NVNewBitmap(w, h, BMF_8BPP, &hs);
    if (!grey) return FALSE;
    // The engine mirrors while it resamples.
    RECTL into{plan.mirrorX ? w : 0, plan.mirrorY ? h : 0, plan.mirrorX ? 0 : w, plan.mirrorY ? 0 : h};
    NVTRANSSAVE save;
    NVTransColor(&save, psoSrc, pxlo);
    const BOOL filled = EngStretchBlt(grey, psoSrc, psoMask, nullptr, pxlo, pca ? pca : &pdev->ColorAdjustment,
                                      pptlHTOrg, &into, prclSrc, pptlMask, COLORONCOLOR);
    NVRestoreSrc(&save, psoSrc, pxlo);
    BOOL r = FALSE;
    if (filled)
        r = NVOutputGrayscaleBits(pdev, grey, pco, plan.rclDest.left, plan.rclDest.top, plan.dW, plan.dH, FALSE,
                                  plan.x.wRes, plan.y.wRes, plan.coder, plan.quality);
    NVFreeSurface(grey, hs);
    return r;
}
