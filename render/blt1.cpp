// The bit-block transfer on printers with the level-1 command set: raster
// operations become background modes and pen or brush selections, some
// sources go out complemented, and what the commands cannot express goes
// to the engine.
#include <algorithm>
#include <cstring>

#include "attrib.h"
#include "blt.h"
#include "brush.h"
#include "format.h"
#include "gfx.h"
#include "halftone.h"
#include "htout.h"
#include "templates.h"

namespace {

// Sends the mask as a 1-bit image with the raster operation rop4 in force
// and palette entry 0 as pal0, then puts both back.
void SendMaskAs(DEVDATA* pdev, SURFOBJ* mask, CLIPOBJ* pco, LONG x, LONG y, DWORD rop4, ULONG pal0) {
    const DWORD saved = pdev->dwRop4;
    NVHTBLT* ht = NVHTBlt(pdev);
    const ULONG oldPal = ht->aulPal[0];
    pdev->dwRop4 = rop4;
    ht->aulPal[0] = pal0;
    NVOutputHTCompatibleBits(pdev, mask, pco, x, y, FALSE);
    ht->aulPal[0] = oldPal;
    pdev->dwRop4 = saved;
}

void Complement(SURFOBJ* mask) {
    BYTE* b = static_cast<BYTE*>(mask->pvBits);
    for (ULONG i = 0; b && i < mask->cjBits; i++) b[i] = static_cast<BYTE>(~b[i]);
}

// The filled target rectangle, or each enumerated clip rectangle (those
// without the one-dot rule).
void FillRectangles(DEVDATA* pdev, CLIPOBJ* pco, const RECTL* prcl, bool clearClipFirst) {
    if (NVDoClipObj(pdev, pco, nullptr) == NV_CLIP_ENUM) {
        if (clearClipFirst) NVDoClipRect(pdev, nullptr);
        NVForEachClipRect(pdev, pco, [&](const RECTL& rc) {
            NVRectCommand(pdev, rc.left, rc.top, rc.right, rc.bottom, FALSE);
        });
    } else {
        NVRectCommand(pdev, prcl->left, prcl->top, prcl->right, prcl->bottom, TRUE);
    }
}

BOOL SourceOperation(DEVDATA* pdev, SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                     XLATEOBJ* pxlo, RECTL* prcl, POINTL* pptlSrc, POINTL* pptlMask, ULONG rop4, BOOL invert) {
    if (!psoSrc || !prcl) return FALSE;
    const LONG l = prcl->left, t = prcl->top;
    const bool maskPass = (rop4 & 0xFF) == 0xAA;
    if (!maskPass) {
        const POINTL sp = pptlSrc ? *pptlSrc : POINTL{0, 0};
        if (psoSrc->iType == STYPE_BITMAP && sp.x == 0 && sp.y == 0 && l >= 0 && t >= 0 &&
            prcl->right <= psoTrg->sizlBitmap.cx && prcl->bottom <= psoTrg->sizlBitmap.cy &&
            prcl->right - l == psoSrc->sizlBitmap.cx && prcl->bottom - t == psoSrc->sizlBitmap.cy &&
            NVIsHTCompatibleSurfObj(pdev, psoSrc, pxlo))
            return NVOutputHTCompatibleBits(pdev, psoSrc, pco, l, t, invert);
        psoMask = nullptr;
        pptlMask = nullptr;
    }
    bool complemented = false;
    if (psoMask) {
        const ULONG b = (rop4 >> 8) & 0xFF;
        if (b == 0x33 || b == 0xCC) SendMaskAs(pdev, psoMask, pco, l, t, 0xBBBB, 0);
        if (b == 0x33 || b == 0xEE) bZeroSurf = TRUE;
        if (NVRopIn({0x33, 0x88, 0xBB, 0xCC, 0xEE}, b)) {
            Complement(psoMask);
            complemented = true;
        }
    }
    POINTL org{l, t};
    const BOOL r =
        NVSourceOutput(pdev, psoTrg, psoSrc, psoMask, pco, pxlo, prcl, pptlSrc, pptlMask, FALSE, invert, &org);
    // The caller's mask comes back as it was, whether or not this is a pass
    // of a split transfer.
    if (complemented) Complement(psoMask);
    return r;
}

BOOL SolidFill(DEVDATA* pdev, SURFOBJ* psoMask, CLIPOBJ* pco, RECTL* prcl, ULONG rop4) {
    const bool white = rop4 == 0xFFFF || rop4 == 0xFFAA;
    if (psoMask && (rop4 & 0xFF) == 0xAA) {
        // A mask pass paints only where the mask bit is 0: the complemented
        // mask goes out as an image whose dots are drawn black (AND) or
        // white (OR), the rest of the page left as it is.
        if (!NVMaskSendable(psoMask)) return TRUE;
        SendMaskAs(pdev, psoMask, pco, prcl->left, prcl->top, white ? 0xEEEE : 0x88AA, 0);
        return TRUE;
    }
    const BYTE rgb[3] = {static_cast<BYTE>(white ? 255 : 0), static_cast<BYTE>(white ? 255 : 0),
                         static_cast<BYTE>(white ? 255 : 0)};
    NVSetBkMode(&pdev->TavlinStatus, &pdev->Chnl, 100);
    NVSelectPenOrBrush(&pdev->PrinterStatus, &pdev->TavlinStatus, &pdev->Chnl, &pdev->FormOverlay, TRUE, 0, 0, 0, rgb,
                       0);
    NVOutputTGXAdjust(pdev);
    NVPrintChnl(&pdev->Chnl, GS_dmG, 1);
    NVDoClipRect(pdev, nullptr);
    FillRectangles(pdev, pco, prcl, false);
    return TRUE;
}

BOOL PatternFill(DEVDATA* pdev, SURFOBJ* psoMask, CLIPOBJ* pco, RECTL* prcl, POINTL* pptlMask, BRUSHOBJ* pbo,
                 POINTL* pptlBrush, ULONG rop4) {
    ULONG r;
    if (psoMask) {
        HSURF hs = nullptr;
        SURFOBJ* stretched = nullptr;
        const LONG w = prcl->right - prcl->left, h = prcl->bottom - prcl->top;
        if (NVMaskSendable(psoMask)) stretched = NVNewBitmap(w, h, BMF_1BPP, &hs);
        if (!stretched) return FALSE;
        POINTL org{0, 0};
        RECTL dst{0, 0, w, h}, src{0, 0, psoMask->sizlBitmap.cx, psoMask->sizlBitmap.cy};
        if (!EngStretchBlt(stretched, psoMask, nullptr, nullptr, nullptr, nullptr, &org, &dst, &src, nullptr,
                           HALFTONE)) {
            NVFreeSurface(stretched, hs);
            return FALSE;
        }
        r = NVPatFill(pdev, 1, pbo, pptlBrush, rop4, prcl, FALSE, FALSE, pco, 0, stretched, pptlMask);
        NVFreeSurface(stretched, hs);
    } else {
        r = NVPatFill(pdev, 1, pbo, pptlBrush, rop4, prcl, FALSE, FALSE, pco, 0, nullptr, nullptr);
    }
    if (r == 0) return FALSE;
    if (r == NV_NOT_TAKEN) return TRUE;  // painted as an image already
    NVPrintChnl(&pdev->Chnl, GS_dmG, 1);
    FillRectangles(pdev, pco, prcl, true);
    return TRUE;
}

}  // namespace

BOOL _OldBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ULONG rop4) {
    DEVDATA* pdev = NVDevDataOf(psoTrg);
    if (!pdev) return FALSE;
    pdev->dwRop4 = rop4;
    NVSetScreenMode(&pdev->TavlinStatus, &pdev->Chnl, 1);
    if (NVRopIn({0x1111, 0x11AA, 0x3333, 0x33AA, 0x7777, 0x77AA, 0x9999, 0x99AA, 0xEEEE, 0xEEAA}, rop4))
        return SourceOperation(pdev, psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, rop4, TRUE);
    if (NVRopIn({0x4444, 0x44AA, 0x6666, 0x66AA, 0x8888, 0x88AA, 0xBBBB, 0xBBAA, 0xCCCC, 0xCCAA, 0xDDDD, 0xDDAA}, rop4))
        return SourceOperation(pdev, psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, rop4, FALSE);
    pdev->psoDoc = psoTrg;
    if (rop4 == 0x5A5A || rop4 == 0x5AAA) return TRUE;
    if (prclTrg && NVRopIn({0x0000, 0x00AA, 0xFFFF, 0xFFAA}, rop4)) return SolidFill(pdev, psoMask, pco, prclTrg, rop4);
    if (prclTrg && NVRopIn({0xC0C0, 0xC0AA, 0xFBFB, 0xFBAA}, rop4)) {
        // The mask is sent first; without one there is nothing to send.
        if ((rop4 == 0xC0AA || rop4 == 0xFBAA) && psoMask)
            SendMaskAs(pdev, psoMask, pco, prclTrg->left, prclTrg->top, 0xBBBB, 0);
        const ULONG engRop = rop4 == 0xFBFB ? 0xF3F3 : rop4 == 0xFBAA ? 0xF3AA : rop4;
        return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, engRop);
    }
    if (prclTrg && NVRopIn({0xF0F0, 0xF0AA, 0xFAFA, 0xAAF0}, rop4))
        return PatternFill(pdev, psoMask, pco, prclTrg, pptlMask, pbo, pptlBrush, rop4);
    BOOL masked = FALSE;
    if (psoMask) masked = NVPreMask(psoTrg, psoMask, pco, pxlo, nullptr, nullptr, prclTrg, pptlMask, FALSE);
    const BOOL r = EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
    if (masked) NVPostMask(psoTrg);
    return r;
}
