// The path entry points: each decides whether the printer can draw the
// call, prepares brush, raster operation, line attributes and clip, and
// sends the path; what the printer cannot take goes back to the engine.
#include <windows.h>
#include "common/sysseam.h"

#include "attrib.h"
#include "brush.h"
#include "drawing.h"
#include "format.h"
#include "gfx.h"
#include "paths.h"
#include "templates.h"
#include "vectmpl.h"

namespace {

// The common opening: NOP mixes, the device tag, a broken channel.
// Returns the device, or sets *result and returns none.
DEVDATA* Open(SURFOBJ* pso, ULONG mix, BOOL* result) {
    // A mix of R2_NOP (11) in both the foreground and background byte draws nothing, so the call
    // reports success without touching any device.
    if ((mix & 0xFFFF) == 0x0B0B) {
        *result = TRUE;
        return nullptr;
    }
    DEVDATA* pdev = pso ? NVDevDataOf(pso) : nullptr;
    // A surface with no device, or a null surface, fails the call with ERROR_INVALID_PARAMETER, as
    // a zeroed SURFOBJ in the tests shows.
    if (!pdev) {
        NVSysSetLastError(ERROR_INVALID_PARAMETER);
        *result = FALSE;
        return nullptr;
    }
    // The surface is recorded before the channel check, so it is updated even when nothing can be
    // sent.
    pdev->psoDoc = pso;
    // A job id of -1 means output can no longer be sent; the call still reports success and draws
    // nothing.
    if (pdev->Chnl.lJobId == -1) {
        *result = TRUE;
        return nullptr;
    }
    return pdev;
}

bool Rectangular(const CLIPOBJ* pco) {
    // A null clip counts as not rectangular; a complex clip counts as rectangular only when it is
    // kept as a rectangle list.
    return pco && (pco->iDComplexity == DC_RECT || (pco->iDComplexity == DC_COMPLEX && pco->iMode == TC_RECTANGLES));
}

// 0: the path cannot be sent; 1: the driver draws; 2: the engine draws.
int SizeCheck(DEVDATA* pdev, PATHOBJ* ppo, CLIPOBJ* pco) {
    // A path-capable device under a non-rectangular clip is drawn by the driver without measuring
    // the path. Otherwise a size of 32000 still gives 1, 32001 gives 2, and 0 gives 0.
    if ((pdev->flDevice & NV_FLDEV_PATHS) && !Rectangular(pco)) return 1;
    const DWORD size = NVGetPathInfo(ppo);
    if (size == 0) return 0;
    return size > 32000 ? 2 : 1;
}

BOOL ClipAndDraw(DEVDATA* pdev, PATHOBJ* ppo, CLIPOBJ* pco, LONG kind, FLONG flOptions) {
    TAVLINSTATUS& ts = pdev->TavlinStatus;
    if (pdev->flDevice & NV_FLDEV_PATHS) ts.flClipPath |= 0x1;
    const LONG r = NVDoClipObj(pdev, pco, nullptr);
    if (r == NV_CLIP_ENUM) {
        CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, 0);
        ENUMRECTS er;
        BOOL more;
        do {
            // sizeof er leaves room for one rectangle, so each pass sets one clip rectangle and
            // resends the whole path. It stops on an empty batch, a failed send or a broken
            // channel.
            more = CLIPOBJ_bEnum(pco, sizeof er, reinterpret_cast<ULONG*>(&er));
            if (er.c == 0) break;
            NVDoClipRect(pdev, &er.arcl[0]);
            if (!NVCommonPath(pdev, ppo, kind, flOptions)) return FALSE;
        } while (more && pdev->Chnl.lJobId != -1);
        return TRUE;
    }
    ts.flClipPath &= ~0x1u;
    // The path capability is cleared only around this one NVCommonPath call and then restored, so
    // flDevice is unchanged afterwards. Under a rectangular clip the tests see one plain figure
    // instead of a path register.
    const bool noRegisters =
        Rectangular(pco) && (pdev->flDevice & NV_FLDEV_PATHS) && (pdev->PrinterStatus.flTavlinCaps & 0x4);
    if (noRegisters) pdev->flDevice &= ~static_cast<DWORD>(NV_FLDEV_PATHS);
    const BOOL ok = NVCommonPath(pdev, ppo, kind, flOptions);
    if (noRegisters) pdev->flDevice |= NV_FLDEV_PATHS;
    return ok;
}

// Clears bVectorMono on every way out once it was set.
struct VectorMono {
    // bVectorMono is raised only while bHalftoneOff is 1, and the destructor lowers it on every
    // return from the scope that holds this object.
    DEVDATA* pdev;
    bool set;
    explicit VectorMono(DEVDATA* p) : pdev(p), set(p->PrinterStatus.bHalftoneOff == 1) {
        if (set) pdev->PrinterStatus.bVectorMono = 1;
    }
    ~VectorMono() {
        if (set) pdev->PrinterStatus.bVectorMono = 0;
    }
};

bool Level2(const DEVDATA* pdev) { return (pdev->flDevice & NV_FLDEV_TONE2) != 0; }

}  // namespace

BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                   void* plineattrs, ULONG mix) {
    BOOL result;
    DEVDATA* pdev = Open(pso, mix, &result);
    if (!pdev) return result;
    LINEATTRS* la = static_cast<LINEATTRS*>(plineattrs);
    if (!ppo || !la) return FALSE;
    VectorMono mono(pdev);
    // Strokes use draw object 2 and fills use 1. Line attributes go out before the brush, and the
    // brush before the drawing mode.
    pdev->LineRop.dwMix = mix;
    pdev->LineRop.dwDrawObject = 2;
    if (!NVSetLineAttrs(&pdev->TavlinStatus, &pdev->LineRop, &pdev->Chnl, &pdev->FormOverlay, la, pxo,
                        pdev->PrinterStatus.wXRes))
        return FALSE;
    const ULONG r = NVPatFill(pdev, pbo, mix, FALSE, TRUE, 1);
    if (r == 0) return FALSE;
    // NVPatFill gives 0 for failure and NV_NOT_TAKEN when the printer cannot use the brush; in
    // that case the engine strokes on the surface instead.
    if (r == NV_NOT_TAKEN) return EngStrokePath(pso, ppo, pco, pxo, pbo, pptlBrushOrg, la, mix);
    if (Level2(pdev)) NVNewSelectRop2(&pdev->LineRop, &pdev->TavlinStatus, &pdev->Chnl);
    NVPrintChnl(&pdev->Chnl, GS_dmG, 0);
    return ClipAndDraw(pdev, ppo, pco, NV_PATH_STROKE, 0);
}

BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, ULONG mix,
                 FLONG flOptions) {
    BOOL result;
    DEVDATA* pdev = Open(pso, mix, &result);
    if (!pdev) return result;
    if (!ppo) return FALSE;
    pdev->LineRop.dwMix = mix;
    pdev->LineRop.dwDrawObject = 1;
    // The size is checked before any brush or mode is sent, so an oversized path reaches the
    // engine with nothing written to the channel.
    const int size = SizeCheck(pdev, ppo, pco);
    if (size == 0) return FALSE;
    if (size == 2) return EngFillPath(pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
    // On a level-1 model, winding fills, devices without path capability and rectangular clips all
    // go to the engine.
    if (!Level2(pdev) &&
        (flOptions == FP_WINDINGMODE || !(pdev->flDevice & NV_FLDEV_PATHS) || Rectangular(pco)))
        return EngFillPath(pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
    const ULONG r = NVPatFill(pdev, pbo, mix, FALSE, TRUE, 0);
    if (r == 0) return FALSE;
    if (r == NV_NOT_TAKEN) return EngFillPath(pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
    if (Level2(pdev)) NVNewSelectRop2(&pdev->LineRop, &pdev->TavlinStatus, &pdev->Chnl);
    NVPrintChnl(&pdev->Chnl, GS_dmG, 1);
    return ClipAndDraw(pdev, ppo, pco, NV_PATH_FILL, flOptions);
}

BOOL DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          void* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, ULONG mixFill, FLONG flOptions) {
    BOOL result;
    DEVDATA* pdev = Open(pso, mixFill, &result);
    if (!pdev) return result;
    LINEATTRS* la = static_cast<LINEATTRS*>(plineattrs);
    if (!ppo || !la) return FALSE;
    pdev->LineRop.dwMix = mixFill;
    LONG kind = NV_PATH_BOTH;
    const int size = SizeCheck(pdev, ppo, pco);
    if (size == 0) return FALSE;
    // The engine draws outline and fill together, cosmetic outlines too.
    if (size == 2)
        return EngStrokeAndFillPath(pso, ppo, pco, pxo, pboStroke, la, pboFill, pptlBrushOrg, mixFill, flOptions);
    if (!Level2(pdev) &&
        (flOptions == FP_WINDINGMODE || !(pdev->flDevice & NV_FLDEV_PATHS) || Rectangular(pco))) {
        // The engine fills here, and the printer is left to draw only the outline.
        if (!EngFillPath(pso, ppo, pco, pboFill, pptlBrushOrg, mixFill, flOptions)) return FALSE;
        kind = NV_PATH_STROKE;
    } else {
        pdev->LineRop.dwDrawObject = 1;
        const ULONG r = NVPatFill(pdev, pboFill, mixFill, FALSE, TRUE, 0);
        if (r == 0) return FALSE;
        if (r == NV_NOT_TAKEN) {
            if (!EngFillPath(pso, ppo, pco, pboFill, pptlBrushOrg, mixFill, flOptions)) return FALSE;
            kind = NV_PATH_STROKE;
        } else if (Level2(pdev)) {
            NVNewSelectRop2(&pdev->LineRop, &pdev->TavlinStatus, &pdev->Chnl);
        }
    }
    pdev->LineRop.dwDrawObject = 2;
    // If the stroke brush is not taken, the engine strokes. When the engine also filled, nothing
    // is left to send; otherwise the printer draws the fill alone.
    const ULONG r = NVPatFill(pdev, pboStroke, mixFill, FALSE, TRUE, 1);
    if (r == 0) return FALSE;
    if (r == NV_NOT_TAKEN) {
        if (!EngStrokePath(pso, ppo, pco, pxo, pboStroke, pptlBrushOrg, la, mixFill)) return FALSE;
        if (kind == NV_PATH_STROKE) return TRUE;
        kind = NV_PATH_FILL;
    }
    if (Level2(pdev)) NVNewSelectRop2(&pdev->LineRop, &pdev->TavlinStatus, &pdev->Chnl);
    // The drawing mode carries the kind as decided, 0 stroke, 1 fill or 2 both, as "GS kind dmG"
    // in the tests. Line attributes follow it here and come under VectorMono.
    NVPrintChnl(&pdev->Chnl, GS_dmG, kind);
    VectorMono mono(pdev);
    if (!NVSetLineAttrs(&pdev->TavlinStatus, &pdev->LineRop, &pdev->Chnl, &pdev->FormOverlay, la, pxo,
                        pdev->PrinterStatus.wXRes))
        return FALSE;
    return ClipAndDraw(pdev, ppo, pco, kind, flOptions);
}
