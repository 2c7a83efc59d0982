// Engine services on bitmaps: erasing and the allocation limit tests set.
#include <windows.h>
#include "win/engbitmap.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include "engine_internal.h"
#include "raster.h"
#include "spans.h"

namespace {
// The allocation ceiling in bytes that DelvoEngBitmapLimit reads back. It starts at the largest
// ULONG value and is atomic, so a test can set it while other code reads it.
std::atomic<ULONG> g_limit{0xFFFFFFFFu};
}  // namespace

ULONG DelvoEngBitmapLimit() { return g_limit.load(); }

WINBASEAPI void WINAPI DelvoEngSetBitmapLimit(ULONG cjMax) { g_limit.store(cjMax); }

WINBASEAPI BOOL WINAPI EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor) {
    if (!pso || !prcl || pso->iType != STYPE_BITMAP || !pso->pvScan0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Clips the rectangle to the bitmap. For example, {-5, -5, 100, 1} on a 13 x 5 bitmap becomes
    // {0, 0, 13, 1}.
    const LONG left = std::max<LONG>(prcl->left, 0), top = std::max<LONG>(prcl->top, 0);
    const LONG right = std::min<LONG>(prcl->right, pso->sizlBitmap.cx);
    const LONG bottom = std::min<LONG>(prcl->bottom, pso->sizlBitmap.cy);
    // An empty rectangle after clipping succeeds with nothing written, and it does so before the
    // format check.
    if (left >= right || top >= bottom) return TRUE;
    if (!DelvoEngBpp(pso->iBitmapFormat)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Writes one pixel at a time through DelvoEngPutPixel instead of the per-format row fill
    // below.
    if (g_DelvoEngPixelwise) {
        for (LONG y = top; y < bottom; y++)
            for (LONG x = left; x < right; x++) DelvoEngPutPixel(pso, x, y, iColor);
        return TRUE;
    }
    // A run per row: pages and bands are erased for every page.
    delvo_span::WithFormat(pso->iBitmapFormat, [&](auto f) {
        // WithFormat hands in a type that carries the format as a constant, so FillRun is compiled
        // once for each format.
        constexpr ULONG F = decltype(f)::value;
        // Right is exclusive: FillRun writes columns [left, right) of row y.
        for (LONG y = top; y < bottom; y++) delvo_span::FillRun<F>(delvo_span::RowOf(pso, y), left, right, iColor);
    });
    return TRUE;
}
