#include "blt.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "compress.h"

bool g_NVBltFailAlloc = false;

BOOL NVTwoPassMask(SURFOBJ* mask, DWORD rop4, PFN_NVMASKPASS path, void* ctx) {
    BYTE* buf = static_cast<BYTE*>(mask->pvBits);
    const ULONG cb = buf ? mask->cjBits : 0;
    BYTE* saved = nullptr;
    if (cb) {
        saved = g_NVBltFailAlloc ? nullptr : static_cast<BYTE*>(std::calloc(cb, 1));
        if (!saved) return FALSE;
        std::memcpy(saved, buf, cb);
    }
    // Both passes run even when the first fails, so the page gets what can
    // be drawn; the call fails when either did.
    const BOOL first = path(ctx, (rop4 & 0xFF00) | 0xAA);
    if (cb) {
        std::memcpy(buf, saved, cb);
        _MyLineImageInvert(buf, cb);
    }
    const BOOL second = path(ctx, ((rop4 & 0xFF) << 8) | 0xAA);
    if (cb) std::memcpy(buf, saved, cb);
    std::free(saved);
    return first && second;
}

BOOL NVLevel1SplitsMask(DWORD rop4) {
    static const BYTE fore[] = {0x00, 0x88, 0xBB, 0xCC, 0xC0, 0xEE, 0xF0, 0xFB, 0xFF, 0x33};
    const BYTE f = static_cast<BYTE>(rop4), b = static_cast<BYTE>(rop4 >> 8);
    auto in = [](const BYTE* first, const BYTE* last, BYTE v) { return std::find(first, last, v) != last; };
    // The background list is the foreground list without 0x00.
    return in(std::begin(fore), std::end(fore), f) && in(std::begin(fore) + 1, std::end(fore), b);
}

BOOL NVMaskRows(LONG top, LONG bottom, LONG y, LONG height, LONG* first, LONG* count) {
    if (height <= 0) return FALSE;
    const long long lo = std::max<long long>(top, y), hi = std::min<long long>(bottom, static_cast<long long>(y) + height);
    if (hi <= lo) return FALSE;
    *first = static_cast<LONG>(lo - y);
    *count = static_cast<LONG>(hi - lo);
    return TRUE;
}
