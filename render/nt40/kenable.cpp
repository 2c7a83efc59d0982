// The image entry of gfx40k: the engine version it needs, the 28 entries
// it answers and the glyph sets it builds once for the image's life.
#include "kernel.h"
#include "common/sysseam.h"
#include "drawing.h"
#include "fonts.h"

namespace {

template <class F>
PFN Fn(F* f) {
    return reinterpret_cast<PFN>(reinterpret_cast<void*>(f));
}

}  // namespace

// The NT 3.51 library's 25 entries in its order, then banding and lines.
const DRVFN gadrvfn40[NV_GADRVFN40_COUNT] = {
    {INDEX_DrvEnablePDEV, Fn(DrvEnablePDEV)},
    {INDEX_DrvCompletePDEV, Fn(DrvCompletePDEV)},
    {INDEX_DrvDisablePDEV, Fn(DrvDisablePDEV)},
    {INDEX_DrvEnableSurface, Fn(DrvEnableSurface)},
    {INDEX_DrvDisableSurface, Fn(DrvDisableSurface)},
    {INDEX_DrvResetPDEV, Fn(DrvResetPDEV)},
    {INDEX_DrvRealizeBrush, Fn(DrvRealizeBrush)},
    {INDEX_DrvDitherColor, Fn(DrvDitherColor)},
    {INDEX_DrvStrokePath, Fn(DrvStrokePath)},
    {INDEX_DrvFillPath, Fn(DrvFillPath)},
    {INDEX_DrvStrokeAndFillPath, Fn(DrvStrokeAndFillPath)},
    {INDEX_DrvBitBlt, Fn(DrvBitBlt)},
    {INDEX_DrvCopyBits, Fn(DrvCopyBits)},
    {INDEX_DrvStretchBlt, Fn(DrvStretchBlt)},
    {INDEX_DrvTextOut, Fn(DrvTextOut)},
    {INDEX_DrvEscape, Fn(DrvEscape)},
    {INDEX_DrvQueryFont, Fn(DrvQueryFont)},
    {INDEX_DrvQueryFontTree, Fn(DrvQueryFontTree)},
    {INDEX_DrvQueryFontData, Fn(DrvQueryFontData)},
    {INDEX_DrvSendPage, Fn(DrvSendPage)},
    {INDEX_DrvStartPage, Fn(DrvStartPage)},
    {INDEX_DrvEndDoc, Fn(DrvEndDoc)},
    {INDEX_DrvStartDoc, Fn(DrvStartDoc)},
    {INDEX_DrvGetGlyphMode, Fn(DrvGetGlyphMode)},
    {INDEX_DrvQueryAdvanceWidths, Fn(DrvQueryAdvanceWidths)},
    {INDEX_DrvStartBanding, Fn(DrvStartBanding)},
    {INDEX_DrvNextBand, Fn(DrvNextBand)},
    {INDEX_DrvLineTo, Fn(DrvLineTo)},
};

// Never deleted: there is no disable entry, the glyph sets and their
// semaphore live as long as the image.
HSEMAPHORE hGlyphSetSemaphore = nullptr;

BOOL NVKernelEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
    if (iEngineVersion < DDI_DRIVER_VERSION_NT40 || cj < sizeof(DRVENABLEDATA) || !pded) {
        NVSysSetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    pded->iDriverVersion = DDI_DRIVER_VERSION_NT40;
    pded->c = NV_GADRVFN40_COUNT;
    pded->pdrvfn = const_cast<DRVFN*>(gadrvfn40);
    if (!hGlyphSetSemaphore) hGlyphSetSemaphore = EngCreateSemaphore();
    EngAcquireSemaphore(hGlyphSetSemaphore);
    const BOOL built = NVCreateGlyphSet();
    EngReleaseSemaphore(hGlyphSetSemaphore);
    return built;
}
