// Engine services on bitmaps: erasing and the allocation limit tests set.
#include <windows.h>
#include "win/engbitmap.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine_internal.h"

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
    for (LONG y = top; y < bottom; y++) {
        BYTE* row = static_cast<BYTE*>(pso->pvScan0) + y * pso->lDelta;
        for (LONG x = left; x < right; x++) {
            switch (pso->iBitmapFormat) {
            case BMF_1BPP: {
                const BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
                row[x / 8] = static_cast<BYTE>((iColor & 1) ? row[x / 8] | bit : row[x / 8] & ~bit);
                break;
            }
            case BMF_4BPP: {
                const int shift = (x & 1) ? 0 : 4;
                row[x / 2] = static_cast<BYTE>((row[x / 2] & ~(0xF << shift)) | ((iColor & 0xF) << shift));
                break;
            }
            case BMF_8BPP: row[x] = static_cast<BYTE>(iColor); break;
            case BMF_16BPP: std::memcpy(row + 2 * x, &iColor, 2); break;
            case BMF_24BPP: std::memcpy(row + 3 * x, &iColor, 3); break;
            case BMF_32BPP: std::memcpy(row + 4 * x, &iColor, 4); break;
            default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
            }
        }
    }
    return TRUE;
}
