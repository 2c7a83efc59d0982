// DrvBitBlt: the choice between the two command levels, the two passes of a
// masked transfer, and the level-2 path with its mask downloads, raster
// operation groups and hand-back to the engine.
#include <algorithm>
#include <iterator>

#include "attrib.h"
#include "blt.h"
#include "brush.h"
#include "drawing.h"
#include "format.h"
#include "gfx.h"
#include "halftone.h"
#include "htout.h"
#include "templates.h"

namespace {

// A mask pass of the level-2 path: what is downloaded, and how the engine
// finishes it.
struct MaskPassRow {
    // Matched exactly against the caller's ROP4 in _NewBitBlt; the first row with an equal key
    // handles the whole masked blit.
    WORD rop4;
    BYTE dl1, c1, dl2, c2;  // downloads (ROP3, complement); ROP3 0 for none
    WORD dwRop4;            // 0: left as it is
    // Sets the global bZeroSurf for the engine call only.
    bool zeroSurf;
    BYTE engineMask;  // 0 no engine call (TRUE), 1 the stretched mask, 2 the caller's
    WORD engineRop4;
};
enum { kNone = 0, kStretched = 1, kCallers = 2 };
// Worked row 0x0AAA: the stretched mask is downloaded with ROP3 0xEE uncomplemented and
// pdev->dwRop4 becomes 0x8888. The engine then draws 0x0FAA through that mask at 0,0.
const MaskPassRow kMaskPasses[] = {
    {0x00AA, 0x88, 1, 0, 0, 0, false, kNone, 0},
    {0xFFAA, 0x88, 1, 0xEE, 0, 0, false, kNone, 0},
    {0x0AAA, 0xEE, 0, 0, 0, 0x8888, false, kStretched, 0x0FAA},
    {0x0FAA, 0x88, 1, 0, 0, 0xEEEE, true, kStretched, 0x0FAA},
    {0x11AA, 0x66, 0, 0, 0, 0xEEEE, true, kCallers, 0x33AA},
    {0x33AA, 0x88, 1, 0, 0, 0xEEEE, true, kCallers, 0x33AA},
    {0x44AA, 0x66, 0, 0, 0, 0x8888, false, kCallers, 0xCCAA},
    {0x55AA, 0x66, 0, 0, 0, 0, false, kNone, 0},
    {0x5AAA, 0, 0, 0, 0, 0x6666, true, kStretched, 0xF0AA},
    {0x66AA, 0, 0, 0, 0, 0x6666, true, kCallers, 0x66AA},
    {0x88AA, 0, 0, 0, 0, 0x8888, false, kCallers, 0x88AA},
    {0xBBAA, 0, 0, 0, 0, 0xEEEE, true, kCallers, 0x33AA},
    {0xC0AA, 0xEE, 0, 0, 0, 0x8888, false, kStretched, 0xC0AA},
    {0xCCAA, 0x88, 1, 0, 0, 0xEEEE, true, kCallers, 0xCCAA},
    {0xEEAA, 0, 0, 0, 0, 0xEEEE, true, kCallers, 0xCCAA},
    {0xF0AA, 0xEE, 0, 0, 0, 0x8888, false, kStretched, 0xF0AA},
    {0xFBAA, 0, 0, 0, 0, 0xEEEE, true, kStretched, 0xF3AA},
};

// The caller's blit arguments plus the chosen level's path (_NewBitBlt or _OldBitBlt), carried
// through NVTwoPassMask as the context of Pass.
struct Args {
    SURFOBJ *trg, *src, *mask;
    CLIPOBJ* pco;
    XLATEOBJ* pxlo;
    RECTL* rcl;
    POINTL *ptSrc, *ptMask;
    BRUSHOBJ* pbo;
    POINTL* ptBrush;
    BOOL (*path)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*, POINTL*,
                 ULONG);
};

// Callback for each pass of NVTwoPassMask: replays the original arguments through the level's path
// with the pass's ROP4.
BOOL Pass(void* ctx, DWORD rop4) {
    // A pass that leaves both areas alone draws nothing (handing it on would
    // have the engine write back an unchanged area as an opaque image).
    if (rop4 == 0xAAAA) return TRUE;
    const Args* a = static_cast<const Args*>(ctx);
    return a->path(a->trg, a->src, a->mask, a->pco, a->pxlo, a->rcl, a->ptSrc, a->ptMask, a->pbo, a->ptBrush, rop4);
}

// Carries out one kMaskPasses row: up to two downloads of the mask stretched to the target, then
// at most one EngBitBlt through that mask or the caller's.
BOOL MaskPass(DEVDATA* pdev, const MaskPassRow& row, SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask,
              CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prcl, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
              POINTL* pptlBrush) {
    // An empty target has nothing to mask.
    if (prcl->right <= prcl->left || prcl->bottom <= prcl->top) return TRUE;
    HSURF hs = nullptr;
    SURFOBJ* stretched = nullptr;
    // The stretched copy is made for a download or for an engine call that uses it. If it cannot
    // be made, the blit fails before anything is sent.
    if (row.dl1 || row.engineMask == kStretched) {
        stretched = _StretchMask(psoMask, &hs, prcl);
        if (!stretched) return FALSE;
    }
    // Downloads run first then second, each after selecting its ROP3 with draw object 3; c1 and c2
    // tell _DownLoadMask whether to complement the mask bits.
    for (int i = 0; i < 2; i++) {
        const BYTE rop3 = i ? row.dl2 : row.dl1;
        if (!rop3) continue;
        NVSetDrawObjectAndROP(&pdev->TavlinStatus, &pdev->Chnl, rop3, 3);
        _DownLoadMask(pdev, stretched, pco, prcl->left, prcl->top, i ? row.c2 : row.c1);
    }
    // Released here when the engine will not use it, so it is not held across the engine call.
    if (row.engineMask != kStretched) {
        NVFreeSurface(stretched, hs);
        stretched = nullptr;
        hs = nullptr;
    }
    if (row.engineMask == kNone) return TRUE;
    // Replaces the ROP4 that NVNewSelectRop3 reads from pdev->dwRop4 during the engine call; 0
    // keeps the caller's value stored by _NewBitBlt.
    if (row.dwRop4) pdev->dwRop4 = row.dwRop4;
    if (row.zeroSurf) bZeroSurf = TRUE;
    // The stretched mask covers the target rectangle from its corner.
    POINTL origin{0, 0};
    const BOOL r = EngBitBlt(psoTrg, psoSrc, row.engineMask == kStretched ? stretched : psoMask, pco, pxlo, prcl,
                             pptlSrc, row.engineMask == kStretched ? &origin : pptlMask, pbo, pptlBrush,
                             row.engineRop4);
    // Reset whatever EngBitBlt returned, so the global is TRUE only during that call.
    bZeroSurf = FALSE;
    NVFreeSurface(stretched, hs);
    return r;
}

// The level-2 rectangle fill with the current brush and raster operation.
BOOL RectangleFill(DEVDATA* pdev, CLIPOBJ* pco, const RECTL* prcl) {
    // Without NV_FLDEV_PATHS, NVDoClipObj enumerates a complex clip instead of clipping by a path;
    // the saved bit is restored before returning.
    const DWORD paths = pdev->flDevice & NV_FLDEV_PATHS;
    pdev->flDevice &= ~NV_FLDEV_PATHS;  // enumerate rather than clip by a path
    NVPrintChnl(&pdev->Chnl, GS_dmG, 1);
    NVNewSelectRop3(pdev);
    // An enumerated clip gets one rectangle command per clip rectangle; otherwise only the target
    // rectangle goes out.
    if (NVDoClipObj(pdev, pco, nullptr) == NV_CLIP_ENUM) {
        NVDoClipRect(pdev, nullptr);
        NVForEachClipRect(pdev, pco, [&](const RECTL& rc) {
            NVRectCommand(pdev, rc.left, rc.top, rc.right, rc.bottom, TRUE);
        });
    } else {
        NVRectCommand(pdev, prcl->left, prcl->top, prcl->right, prcl->bottom, TRUE);
    }
    pdev->flDevice |= paths;
    return TRUE;
}

}  // namespace

// Sends a source image by one of three routes: its own bits when they fit the target one to one,
// grey bands on the TGX path, or the engine's halftoning.
BOOL NVSourceOutput(DEVDATA* pdev, SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                    RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BOOL direct, BOOL invert, POINTL* pptlHTOrg) {
    if (!psoSrc || !prclTrg) return FALSE;
    const LONG l = prclTrg->left, t = prclTrg->top;
    const LONG w = prclTrg->right - l, h = prclTrg->bottom - t;
    // The source rectangle takes the target's size from the source point, so nothing is stretched.
    // For example, target {100,200,116,204} with point 0,0 gives {0,0,16,4}.
    const POINTL sp = pptlSrc ? *pptlSrc : POINTL{0, 0};
    RECTL srcRect{sp.x, sp.y, sp.x + w, sp.y + h};
    // Direct output needs a bitmap read from its origin, exactly the target's size, wholly inside
    // the target surface and halftone-compatible.
    if (direct && psoSrc->iType == STYPE_BITMAP && sp.x == 0 && sp.y == 0 && l >= 0 && t >= 0 &&
        prclTrg->right <= psoTrg->sizlBitmap.cx && prclTrg->bottom <= psoTrg->sizlBitmap.cy &&
        w == psoSrc->sizlBitmap.cx && h == psoSrc->sizlBitmap.cy && NVIsHTCompatibleSurfObj(pdev, psoSrc, pxlo))
        return NVOutputHTCompatibleBits(pdev, psoSrc, pco, l, t, invert);
    const WORD xRes = pdev->PrinterStatus.wXRes, yRes = pdev->PrinterStatus.wYRes;
    // The TGX route takes only translated or 24-bit sources with ROP4 0xCCCC, 0xC0C0, 0x3333 or
    // 0xFBFB.
    if ((pxlo || psoSrc->iBitmapFormat == BMF_24BPP) && NVIsTGX(pdev) &&
        NVRopIn({0xCCCC, 0xC0C0, 0x3333, 0xFBFB}, pdev->dwRop4)) {
        if (psoSrc->iBitmapFormat == BMF_1BPP && pdev->bTGXMode3 == 1 && NVIsHTCompatibleSurfObj(pdev, psoSrc, pxlo))
            return NVOutputPrinterHTBits(pdev, psoSrc, pco, l, t, 0, xRes, yRes);
        HSURF hs;
        SURFOBJ* grey = NVNewBitmap(w, h, BMF_8BPP, &hs);
        if (!grey) return FALSE;
        // The source's colours are changed for the stretch into the grey copy and restored on both
        // the failure and success paths.
        NVTRANSSAVE save{};
        NVTransColor(&save, psoSrc, pxlo);
        POINTL org{0, 0};
        RECTL dst{0, 0, w, h};
        if (!EngStretchBlt(grey, psoSrc, psoMask, nullptr, pxlo, nullptr, &org, &dst, &srcRect, pptlMask,
                           BLACKONWHITE)) {
            NVFreeSurface(grey, hs);
            NVRestoreSrc(&save, psoSrc, pxlo);
            return FALSE;
        }
        NVRestoreSrc(&save, psoSrc, pxlo);
        // Coder 10 on level 2, 11 on level 1.
        const WORD coder = (pdev->flDevice & NV_FLDEV_TONE2) ? 10 : 11;
        const BOOL r = NVOutputGrayscaleBits(pdev, grey, pco, l, t, w, h, invert, xRes, yRes, coder, 1);
        NVFreeSurface(grey, hs);
        return r;
    }
    return NVHalftoneBlt(pdev, psoTrg, psoSrc, psoMask, pco, pxlo, &pdev->ColorAdjustment, pptlHTOrg, prclTrg,
                         &srcRect, pptlMask, invert);
}

// Level-2 path, trying in order: mask rows, source output, brush then source, brush then
// rectangle, plain rectangle, and finally the engine.
BOOL _NewBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ULONG rop4) {
    DEVDATA* pdev = NVDevDataOf(psoTrg);
    if (!pdev) return FALSE;
    // Stored first because MaskPass and the raster-operation selection read it from pdev.
    pdev->dwRop4 = rop4;
    if (psoMask && prclTrg)
        for (const MaskPassRow& row : kMaskPasses)
            if (row.rop4 == rop4)
                return MaskPass(pdev, row, psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo,
                                pptlBrush);
    pdev->psoDoc = psoTrg;
    const BOOL invert = NVRopIn({0x0F0F, 0x0A0A, 0xAFAF, 0xEFEF}, rop4);
    auto patFill = [&](LONG object) {
        return NVPatFill(pdev, 1, pbo, pptlBrush, rop4, prclTrg, invert, FALSE, pco, object, nullptr, nullptr);
    };
    if (NVRopIn({0x1111, 0x2222, 0x3333, 0x4444, 0x6666, 0x8888, 0xBBBB, 0xCCCC, 0xEEEE}, rop4))
        return NVSourceOutput(pdev, psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, TRUE, FALSE,
                              nullptr);
    // Brush with source: the brush fill as object 1 comes first, and its failure stops the source.
    if (NVRopIn({0xA8A8, 0xABAB, 0xB8B8, 0xC0C0, 0xE2E2, 0xECEC, 0xEFEF, 0xFBFB, 0xFCFC}, rop4)) {
        if (!patFill(1)) return FALSE;
        return NVSourceOutput(pdev, psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, TRUE, FALSE,
                              nullptr);
    }
    // Brush with destination: brush as object 0, then the rectangle; without a target rectangle
    // these fall to the engine.
    if (prclTrg && NVRopIn({0x0505, 0x0A0A, 0x0F0F, 0x5050, 0x5A5A, 0x5F5F, 0xA0A0, 0xA5A5, 0xAAF0, 0xAFAF, 0xF0F0, 0xF5F5,
                       0xFAFA},
                      rop4)) {
        if (!patFill(0)) return FALSE;
        return RectangleFill(pdev, pco, prclTrg);
    }
    if (prclTrg && NVRopIn({0x0000, 0x5555, 0xFFFF}, rop4)) return RectangleFill(pdev, pco, prclTrg);
    // Anything else, such as 0x9999, is composed by the engine.
    return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
}

BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ULONG rop4) {
    // Only the low 16 bits form the ROP4. 0xAAAA leaves the destination unchanged and succeeds
    // before the device is looked up.
    rop4 &= 0xFFFF;
    if (rop4 == 0xAAAA) return TRUE;
    DEVDATA* pdev = NVDevDataOf(psoTrg);
    if (!pdev) return FALSE;
    // A channel with job id -1 drops the drawing and reports success.
    if (pdev->Chnl.lJobId == -1) return TRUE;
    // In bit-image mode the engine draws into the page bitmap. Plain copies are halftoned by
    // EngStretchBlt with equal source and target sizes.
    if (pdev->flDevice & NV_FLDEV_BITIMAGE) {
        if ((rop4 == 0xCCAA || rop4 == 0xCCCC) && psoSrc && prclTrg) {
            const POINTL sp = pptlSrc ? *pptlSrc : POINTL{0, 0};
            RECTL src{sp.x, sp.y, sp.x + (prclTrg->right - prclTrg->left), sp.y + (prclTrg->bottom - prclTrg->top)};
            POINTL org{0, 0};
            return EngStretchBlt(psoTrg, psoSrc, psoMask, pco, pxlo, &pdev->ColorAdjustment, &org, prclTrg, &src,
                                 pptlMask, HALFTONE);
        }
        return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
    }
    pdev->dwRop4 = 0;
    const bool level2 = (pdev->flDevice & NV_FLDEV_TONE2) != 0;
    Args a{psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush,
           level2 ? _NewBitBlt : _OldBitBlt};
    // Level 2 always splits a masked blit in two passes, level 1 only where NVLevel1SplitsMask
    // agrees. For 0xAACC on level 2 only the 0xCCAA pass reaches the printer.
    if (psoMask && (level2 || NVLevel1SplitsMask(rop4))) return NVTwoPassMask(psoMask, rop4, Pass, &a);
    return a.path(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
}
