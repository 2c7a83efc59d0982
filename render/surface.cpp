// The page surface and the page end: drawing calls on the device surface
// become commands as they arrive, so a page end only closes the page; in
// bit-image mode it first sends the page's bitmap (bitimage.cpp).
#include "attrs.h"
#include "bitimage.h"
#include "common/sysseam.h"
#include "blt.h"
#include "format.h"
#include "gfx.h"
#include "layout.h"
#include "kwl.h"
#include "overlay.h"
#include "sysseam_render.h"
#include "stamp_draw.h"
#include "templates.h"
#include "text/dlcache.h"

namespace {

HSURF _ProcStandard(DEVDATA* pdev) {
    SIZEL size = {pdev->PrinterStatus.ptPrintable.x, pdev->PrinterStatus.ptPrintable.y};
    pdev->hsurfDevice = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), size, BMF_24BPP);
    if (!pdev->hsurfDevice) return nullptr;
    pdev->psoDoc = nullptr;
    FLONG hooks = pdev->dwAccChangePathParm == 1
                      ? (HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_COPYBITS)
                      : (HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_COPYBITS | HOOK_STROKEPATH |
                         HOOK_FILLPATH | HOOK_STROKEANDFILLPATH);
    // The NT 4.0 kernel image draws lines itself (DrvLineTo) beside the paths.
    if (NVKernelImage() && pdev->dwAccChangePathParm != 1) hooks |= HOOK_LINETO;
    if (EngAssociateSurface(pdev->hsurfDevice, pdev->hdev, hooks) != 1) return nullptr;
    return pdev->hsurfDevice;
}

}  // namespace

HSURF DrvEnableSurface(DHPDEV dhpdev) {
    DEVDATA* pdev = NVDevData(dhpdev);
    if (!pdev) return nullptr;
    return (pdev->flDevice & NV_FLDEV_BITIMAGE) ? _ProcBitImage(pdev) : _ProcStandard(pdev);
}

void NVPrintPageFrame(DEVDATA* pdev) {
    NVCHNL* ch = &pdev->Chnl;
    const LONG cx = pdev->PrinterStatus.ptPrintable.x, cy = pdev->PrinterStatus.ptPrintable.y;
    NVSetClipMode(&pdev->PrinterStatus, &pdev->TavlinStatus, ch, 1);
    NVPrintChnl(ch, GS_caE, 0, 0, cx, cy);
    NVPrintChnl(ch, GS_lwG, 1, 0, 0);
    NVPrintChnl(ch, GS_lpG, 0, 0);
    NVPrintChnl(ch, GS_spE, 1, 0, 100);
    NVPrintChnl(ch, GS_ccE, 1, 0);
    NVPrintChnl(ch, GS_dmG, 0);
    // The frame (0, 0)-(cx - 1, cy - 1), packed in encoded vector mode.
    NVRectCommand(pdev, 0, 0, cx, cy, FALSE);
}

BOOL DrvSendPage(SURFOBJ* pso) {
    DEVDATA* pdev = NVDevDataOf(pso);
    if (!pdev) return FALSE;
    NVCHNL* ch = &pdev->Chnl;
    pdev->wDocState |= 0x8;
    LONG keptJob = ch->lJobId;
    const bool quiet = pdev->dwAccChangePathParm == 2;
    if (quiet) {
        // The page's drawing goes out, nothing of the driver's own.
        NVFlushChnl(ch);
        keptJob = ch->lJobId;
        ch->lJobId = -1;
    }
    pdev->psoDoc = pso;
    // A band bitmap's page goes out band by band (DrvNextBand), never here.
    if (pso->iType == STYPE_BITMAP && pdev->bBanding) {
        if (quiet) ch->lJobId = keptJob;
        NVSysSetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const BOOL result = NVSendBitImagePage(pdev, pso);
    FORMOVERLAY& fo = pdev->FormOverlay;
    if (NVOvlIsPrint(&fo, 1)) NVOvlPrintForm(pdev);
    NVStampPage(pdev, FALSE);
    if (pdev->Layout.flLayout & NV_LO_NUP_FRAME) NVPrintPageFrame(pdev);
    const bool creating = NVOvlIsCreate(&fo, 0) != 0;
    if (!creating) NVSendGSCommand(&pdev->Layout, &pdev->PrinterStatus, ch, 5);
    NVFEEDPAGES feed = NVManualFeedAtPageEnd(&pdev->Layout);
    NVOutputManualFeed(pdev, feed.atStart, feed.pageA, feed.pageB);
    NVFlushChnl(ch);
    if (NVOvlIsCreate(&fo, NV_OVL_ANY)) {
        if (fo.wCreateState == 0)
            NVSendUMDCommand(ch, 150, 156);
        else if (fo.wCreateState == 1)
            NVTermJob(pdev);
        fo.bFormCreating = 0;
        fo.bFormCreatedInJob = 1;
    }
    // The page-buffered booklet prints pages out of order: each page starts
    // with an empty printer cache and downloads its characters again.
    if (NupKind(&pdev->Layout) == 2) NVResetDLCache(pdev);
    if (quiet) ch->lJobId = keptJob;
    NVSysSplEndPage(ch);
    return result;
}
