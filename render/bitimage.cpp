// Bit-image pages. The engine draws the whole page, text included, into a
// 1-bit bitmap whose 1 bits are white; at the page end the black areas go
// to the printer as raster images. When no bitmap of the whole page can be
// had, the engine journals the page and each band is played and sent in
// turn, top to bottom.
#include "bitimage.h"

#include <algorithm>

#include "attrib.h"
#include "attrs.h"
#include "gfx.h"
#include "halftone.h"
#include "image_out.h"
#include "sysseam_render.h"
#include "win/engbitmap.h"
#include "win/engkernel.h"

namespace {

void Release(HSURF* h) {
    if (*h) EngDeleteSurface(*h);
    *h = nullptr;
}

}  // namespace

HSURF _ProcBitImage(DEVDATA* pdev) {
    LONG cx = pdev->PrinterStatus.ptPrintable.x, cy = pdev->PrinterStatus.ptPrintable.y;
    if (cx <= 0 || cy <= 0) return nullptr;
    const LONG width = (cx + 31) / 8;
    HBITMAP bm = EngCreateBitmap({cx, cy}, width, BMF_1BPP, BMF_TOPDOWN, nullptr);
    pdev->bBanding = 0;
    if (!bm && NVKernelImage()) {
        // The NT 4.0 kernel image has no journal: the largest bitmap of the
        // page's width whose height is the page's halved as often as needed
        // holds one band, and the engine draws the page into it band by band.
        while (!bm && (cy /= 2) > 0) bm = EngCreateBitmap({cx, cy}, width, BMF_1BPP, BMF_TOPDOWN, nullptr);
        if (!bm) return nullptr;
        pdev->bBanding = 1;
    } else if (!bm) {
        pdev->hsurfJournal = EngCreateJournal({cx, cy}, BMF_1BPP);
        if (!pdev->hsurfJournal) return nullptr;
        while (!bm && (cy /= 2) > 0) bm = EngCreateBitmap({cx, cy}, width, BMF_1BPP, BMF_TOPDOWN, nullptr);
        if (!bm) {
            Release(&pdev->hsurfJournal);  // not even a one-line band
            return nullptr;
        }
    }
    pdev->cxBitmap = cx;
    pdev->cyBitmap = cy;
    pdev->hsurfBitmap = reinterpret_cast<HSURF>(bm);
    HSURF drawn = pdev->hsurfJournal ? pdev->hsurfJournal : pdev->hsurfBitmap;
    const FLONG hooks = (pdev->hsurfJournal || pdev->bBanding) ? HOOK_TEXTOUT
                                                                : (HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT);
    if ((pdev->bBanding && !EngMarkBandingSurface(drawn)) || EngAssociateSurface(drawn, pdev->hdev, hooks) != 1) {
        // No surface is handed out, so none will be disabled: freed here.
        Release(&pdev->hsurfBitmap);
        Release(&pdev->hsurfJournal);
        return nullptr;
    }
    return drawn;
}

void NVStartBitImagePage(DEVDATA* pdev, SURFOBJ* pso) {
    if (pdev->hsurfJournal) EngStartBandPage(pso);
    if (!pdev->hsurfBitmap) return;
    // The bitmap itself, also when the engine draws into a journal: its
    // first band would start black otherwise.
    SURFOBJ* bm = EngLockSurface(pdev->hsurfBitmap);
    if (!bm) return;
    RECTL all{0, 0, pdev->cxBitmap, pdev->cyBitmap};
    EngEraseSurface(bm, &all, 1);
    EngUnlockSurface(bm);
}

void NVSendPageBitmap(DEVDATA* pdev, SURFOBJ* so, LONG x, LONG y, BOOL journal) {
    // An empty surface has nothing to send (and no row length to divide by).
    if (so->sizlBitmap.cx <= 0 || so->sizlBitmap.cy <= 0 || !so->pvScan0) return;
    PRINTERSTATUS* ps = &pdev->PrinterStatus;
    TAVLINSTATUS* ts = &pdev->TavlinStatus;
    NVCHNL* ch = &pdev->Chnl;
    static const BYTE black[3] = {0, 0, 0};
    NVSelectPenOrBrush(ps, ts, ch, &pdev->FormOverlay, TRUE, 0, 0, 0, black, 0);
    NVOutputTGXAdjust(pdev);
    if (journal && (pdev->flDevice & NV_FLDEV_TONE2))
        NVSetDrawObjectAndROP(ts, ch, 0xCC, 3);
    else
        NVSetBkMode(ts, ch, 2);
    const LONG cx = so->sizlBitmap.cx, cy = so->sizlBitmap.cy;
    const LONG stride = so->lDelta;
    const LONG b = (cx + 7) / 8;
    LONG n = static_cast<LONG>(std::min<long long>(static_cast<long long>(b) * cy, 65535) / b);
    if (cy <= n)
        n = cy;
    else if (n >= 16)
        n &= ~15L;
    n = std::max<LONG>(n, 1);
    const BOOL compress = (pdev->flDevice & NV_FLDEV_TEXTIMAGE) ? 1 : 0;
    for (LONG top = 0; top < cy; top += n, y += n) {
        const LONG rows = std::min(n, cy - top);
        BYTE* piece = static_cast<BYTE*>(so->pvScan0) + static_cast<ptrdiff_t>(top) * stride;
        RECTL rc;
        NVCalcRealBodyImage(piece, stride, static_cast<WORD>(cx), static_cast<WORD>(rows), &rc);
        // The body ends on a byte boundary; the bits past the bitmap's
        // width are no part of the page.
        rc.right = std::min(rc.right, cx);
        if (rc.right <= rc.left || rc.bottom <= rc.top) continue;
        const WORD w = static_cast<WORD>(rc.right - rc.left), h = static_cast<WORD>(rc.bottom - rc.top);
        BYTE* first = piece + static_cast<ptrdiff_t>(rc.top) * stride;
        NVInvertImage(first, static_cast<DWORD>(rc.left), stride, w, h);  // the printer's 1 is black
        NVSetCP(ts, ch, rc.left + x, rc.top + y);
        NVOutputImage(ps, ch, first, static_cast<DWORD>(rc.left), stride, w, h, compress, 1);
    }
}

BOOL _Journal(DEVDATA* pdev, SURFOBJ* journal) {
    const LONG cy = pdev->PrinterStatus.ptPrintable.y;
    pdev->rclPage = {0, 0, pdev->cxBitmap, pdev->cyBitmap};
    RECTL erase = pdev->rclPage;
    if (EngAssociateSurface(pdev->hsurfBitmap, pdev->hdev, HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT) != 1)
        return 0;
    SURFOBJ* bm = EngLockSurface(pdev->hsurfBitmap);
    if (!bm) return 0;
    BOOL result = 1;
    while (pdev->rclPage.top < cy) {
        result = EngPlayJournal(bm, journal, &pdev->rclPage);
        if (result != 1) break;
        NVSendPageBitmap(pdev, bm, pdev->rclPage.left, pdev->rclPage.top, TRUE);
        EngEraseSurface(bm, &erase, 1);
        pdev->rclPage.top += pdev->cyBitmap;
        pdev->rclPage.bottom = std::min(pdev->rclPage.bottom + pdev->cyBitmap, cy);
    }
    EngUnlockSurface(bm);
    return result;
}

BOOL NVSendBitImagePage(DEVDATA* pdev, SURFOBJ* pso) {
    if (pso->iType == STYPE_BITMAP) {
        NVSendPageBitmap(pdev, pso, pdev->rclPage.left, pdev->rclPage.top, FALSE);
        return TRUE;
    }
    if (pso->iType == STYPE_JOURNAL) return _Journal(pdev, pso);
    return TRUE;
}
