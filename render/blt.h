// Pieces of the bit-block transfer shared by both command levels: the two
// passes of a masked transfer, which masked raster operations a level-1
// printer splits, and the mask rows a clip rectangle covers.
#pragma once
#include <windows.h>

// Runs path twice, once per half of the raster operation as a mask pass:
// the background operation on the mask as given, then the foreground
// operation on the complemented mask. The caller's mask comes back as it
// was. TRUE only when both passes drew; FALSE also when the mask could not
// be saved.
typedef BOOL (*PFN_NVMASKPASS)(void* ctx, DWORD rop4);
BOOL NVTwoPassMask(SURFOBJ* mask, DWORD rop4, PFN_NVMASKPASS path, void* ctx);

// Whether a level-1 printer splits a masked raster operation into two passes.
BOOL NVLevel1SplitsMask(DWORD rop4);

// The rows of a mask image placed at row y (height rows) that the clip
// rectangle rows [top, bottom) cover: first image row and count. FALSE when
// the rectangle misses the mask or the mask is empty.
BOOL NVMaskRows(LONG top, LONG bottom, LONG y, LONG height, LONG* first, LONG* count);

// A mask can be downloaded only when it has pixels.
inline BOOL NVMaskSendable(const SURFOBJ* mask) {
    return mask && mask->sizlBitmap.cx > 0 && mask->sizlBitmap.cy > 0 && mask->pvScan0;
}

// Test hook: the two-pass copy cannot be allocated while set.
extern bool g_NVBltFailAlloc;

// ---- the bit-block transfer proper --------------------------------------
#include <algorithm>
#include <initializer_list>
#include "devdata.h"
#include "win/ddiobj.h"

// Whether a raster operation is one of a set.
inline bool NVRopIn(std::initializer_list<ULONG> set, ULONG rop) {
    return std::find(set.begin(), set.end(), rop) != set.end();
}

// The level-2 and level-1 paths of DrvBitBlt, with its eleven arguments.
BOOL _NewBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ULONG rop4);
BOOL _OldBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ULONG rop4);

// The source of a blit sent as an image: directly as 1-bit rows when it
// fits the target as it stands (direct), as coded grey in TGX mode, or
// halftoned by the engine. invert sends the source complemented; pptlHTOrg
// null means the origin (0, 0).
BOOL NVSourceOutput(DEVDATA* pdev, SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                    RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BOOL direct, BOOL invert, POINTL* pptlHTOrg);

// One filled rectangle (right and bottom exclusive). With oneDot a 1 x 1
// rectangle keeps its right and bottom, so that it is not empty.
void NVRectCommand(DEVDATA* pdev, LONG left, LONG top, LONG right, LONG bottom, BOOL oneDot);
// Each clip rectangle of the engine's enumeration in turn, until there are
// no more or the channel breaks.
template <class F>
void NVForEachClipRect(DEVDATA* pdev, CLIPOBJ* pco, F f) {
    CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, 0);
    BOOL more = TRUE;
    while (more && pdev->Chnl.lJobId != -1) {
        ENUMRECTS er{};
        more = CLIPOBJ_bEnum(pco, sizeof er, reinterpret_cast<ULONG*>(&er));
        if (er.c == 0) break;
        f(er.arcl[0]);
    }
}

// The whole mask stretched to the target rectangle's size, in a locked
// 1-bit bitmap (its handle in *phsurf), or none.
SURFOBJ* _StretchMask(SURFOBJ* psoMask, HSURF* phsurf, RECTL* prclTrg);
// A new locked top-down engine bitmap of w x h, or none; NVFreeSurface
// unlocks and deletes what it is given.
SURFOBJ* NVNewBitmap(LONG w, LONG h, ULONG format, HSURF* phsurf);
void NVFreeSurface(SURFOBJ* pso, HSURF hsurf);
// Sends 1-bit rows as raster images with their top-left corner at (x, y):
// per enumerated clip rectangle (only the rows inside the image) when
// enumerate is set, else in pieces of at most 64 KB, each flushed; both stop
// when the channel breaks.
void NVSendImageRows(DEVDATA* pdev, CLIPOBJ* pco, BOOL enumerate, const BYTE* scan, LONG stride, WORD width,
                     WORD height, LONG x, LONG y);
// Sends a 1-bit surface as raster images with its top-left corner at
// (x, y), complemented when c is 1. 0 when the complemented copy cannot be
// had or the surface has no pixels (nothing sent).
BOOL _DownLoadMask(DEVDATA* pdev, SURFOBJ* pso, CLIPOBJ* pco, LONG x, LONG y, BOOL c);

// The engine halftones the source onto the target, calling the driver back
// with the 1-bit result; invert complements what it sends.
BOOL NVHalftoneBlt(DEVDATA* pdev, SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                   BOOL invert);
// A blit's mask sent before the blit (stretched to the destination first
// when stretch is set): 1 when sent or not needed, 0 on failure.
// NVPostMask ends the masked blit.
BOOL NVPreMask(SURFOBJ* psoDest, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ*, COLORADJUSTMENT*, POINTL*,
               RECTL* prclDest, POINTL*, BOOL stretch);
void NVPostMask(SURFOBJ* psoDest);
