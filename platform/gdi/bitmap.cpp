// Engine services on bitmaps: erasing and the allocation limit tests set.
#include <windows.h>
#include "win/engbitmap.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include "engine_internal.h"
#include "raster.h"

namespace {
std::atomic<ULONG> g_limit{0xFFFFFFFFu};
}  // namespace

ULONG DelvoEngBitmapLimit() { return g_limit.load(); }

WINBASEAPI void WINAPI DelvoEngSetBitmapLimit(ULONG cjMax) { g_limit.store(cjMax); }

WINBASEAPI BOOL WINAPI EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor) {
    if (!pso || !prcl || pso->iType != STYPE_BITMAP || !pso->pvScan0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const LONG left = std::max<LONG>(prcl->left, 0), top = std::max<LONG>(prcl->top, 0);
    const LONG right = std::min<LONG>(prcl->right, pso->sizlBitmap.cx);
    const LONG bottom = std::min<LONG>(prcl->bottom, pso->sizlBitmap.cy);
    // Whole bytes of a 1-bit row at once: pages and bands are erased for
    // every page.
    const bool bytes = pso->iBitmapFormat == BMF_1BPP;
    const BYTE fill = (iColor & 1) ? 0xFF : 0x00;
    for (LONG y = top; y < bottom; y++)
        for (LONG x = left; x < right; x++) {
            if (bytes && (x & 7) == 0 && x + 8 <= right) {
                const LONG n = (right - x) / 8;
                std::memset(static_cast<BYTE*>(pso->pvScan0) + static_cast<ptrdiff_t>(y) * pso->lDelta + x / 8, fill,
                            static_cast<size_t>(n));
                x += 8 * n - 1;
                continue;
            }
            if (!DelvoEngPutPixel(pso, x, y, iColor)) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
        }
    return TRUE;
}
