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
