// Banding of the kernel image's page bitmap: the engine draws the page into
// the band bitmap once per band, and each band goes to the printer here.
#include <algorithm>

#include "bitimage.h"
#include "common/sysseam.h"
#include "kernel.h"
#include "kwl.h"
#include "layout.h"
#include "win/engbitmap.h"
#include "overlay.h"

namespace {

DEVDATA* Banding(SURFOBJ* pso) {
    DEVDATA* pdev = NVDevDataOf(pso);
    if (!pdev || pdev->bBanding != 1) {
        NVSysSetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return pdev;
}

}  // namespace

BOOL DrvStartBanding(SURFOBJ* pso, POINTL* pptl) {
    DEVDATA* pdev = Banding(pso);
    if (!pdev || !pptl) return FALSE;
    pdev->rclPage = {0, 0, pdev->cxBitmap, pdev->cyBitmap};
    *pptl = {0, 0};
    return TRUE;
}

BOOL DrvNextBand(SURFOBJ* pso, POINTL* pptl) {
    DEVDATA* pdev = Banding(pso);
    if (!pdev || !pptl) return FALSE;
    const LONG cy = pdev->PrinterStatus.ptPrintable.y;
    SURFOBJ* bm = EngLockSurface(pdev->hsurfBitmap);
    if (!bm) {
        NVSysSetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Only the band's lines on the page: the last band may end inside the bitmap.
    SURFOBJ band = *bm;
    band.sizlBitmap.cy = std::min<LONG>(pdev->rclPage.bottom - pdev->rclPage.top, bm->sizlBitmap.cy);
    if (band.sizlBitmap.cy > 0) NVSendPageBitmap(pdev, &band, pdev->rclPage.left, pdev->rclPage.top, TRUE);
    pdev->rclPage.top += pdev->cyBitmap;
    pdev->rclPage.bottom = std::min(pdev->rclPage.bottom + pdev->cyBitmap, cy);
    if (pdev->rclPage.top < cy) {
        *pptl = {0, pdev->rclPage.top};
        RECTL all{0, 0, pdev->cxBitmap, pdev->cyBitmap};
        EngEraseSurface(bm, &all, 1);
    } else {
        *pptl = {-1, -1};
        // A banded page ends here, with its form feed only: the engine calls
        // no DrvSendPage for it, and its overlay, stamp, frame and manual
        // feed are not made.
        if (!NVOvlIsCreate(&pdev->FormOverlay, 0))
            NVSendGSCommand(&pdev->Layout, &pdev->PrinterStatus, &pdev->Chnl, 5);
        NVFlushChnl(&pdev->Chnl);
    }
    EngUnlockSurface(bm);
    return TRUE;
}
