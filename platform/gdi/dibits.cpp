// Bitmaps read back as device-independent bitmaps (GetDIBits) and made
// from them (CreateDIBitmap), the way a program on the display sees them:
// the depth it asks for is what it gets, with the system's own colour
// tables for 1 and 8 bits (see win/dib.h).
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "dcstate.h"
#include "spans.h"

using namespace delvo_gdi;

namespace {

// Entry i of the 8-bit cube: red 32 * (i % 8), green 32 * (i / 8 % 8), blue 64 * (i / 64).
RGBQUAD CubeEntry(unsigned i) {
    RGBQUAD q{};
    q.rgbRed = BYTE(32 * (i % 8));
    q.rgbGreen = BYTE(32 * ((i / 8) % 8));
    q.rgbBlue = BYTE(64 * (i / 64));
    return q;
}

// The nearest cube entry of a colour 0x00BBGGRR.
BYTE CubeIndex(COLORREF c) {
    const unsigned r = std::min(7u, (GetRValue(c) + 16u) / 32u);
    const unsigned g = std::min(7u, (GetGValue(c) + 16u) / 32u);
    const unsigned b = std::min(3u, (GetBValue(c) + 32u) / 64u);
    return BYTE(r + 8 * g + 64 * b);
}

struct Locked {
    SURFOBJ* so = nullptr;
    explicit Locked(const Obj* b) : so(b && b->bitmap ? EngLockSurface(reinterpret_cast<HSURF>(b->bitmap)) : nullptr) {}
    ~Locked() {
        if (so) EngUnlockSurface(so);
    }
};

int Fail(DWORD error) {
    SetLastError(error);
    return 0;
}

}  // namespace

WINBASEAPI int WINAPI GetDIBits(HDC, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, BITMAPINFO* lpbmi,
                                UINT usage) {
    if (!lpbmi || usage != DIB_RGB_COLORS || lpbmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER))
        return Fail(ERROR_INVALID_PARAMETER);
    const std::vector<COLORREF> table = BitmapColors(hbm);
    std::lock_guard<std::recursive_mutex> g(S().lock);
    const Obj* b = Find(Key(hbm), Obj::kBitmap);
    Locked l(b);
    if (!l.so) return Fail(ERROR_INVALID_HANDLE);
    const SURFOBJ* so = l.so;
    const LONG w = so->sizlBitmap.cx, h = so->sizlBitmap.cy;
    BITMAPINFOHEADER& bh = lpbmi->bmiHeader;
    const WORD own = WORD(DelvoEngBpp(so->iBitmapFormat));
    const WORD bits = bh.biBitCount;
    const bool topDown = bh.biHeight < 0;
    if (bits == 0) {
        // The bitmap's own header only.
        bh.biWidth = w;
        bh.biHeight = h;
        bh.biPlanes = 1;
        bh.biBitCount = own;
        bh.biCompression = BI_RGB;
        bh.biSizeImage = DWORD((DWORD(w) * own + 31) / 32 * 4) * DWORD(h);
        bh.biClrUsed = 0;
        return 1;
    }
    const ULONG format = bits == 1 ? BMF_1BPP : bits == 8 ? BMF_8BPP : bits == 24 ? BMF_24BPP : bits == 32 ? BMF_32BPP : 0;
    if (!format) return Fail(ERROR_INVALID_PARAMETER);
    const size_t stride = (size_t(w) * bits + 31) / 32 * 4;
    bh.biWidth = w;
    bh.biHeight = topDown ? -h : h;
    bh.biPlanes = 1;
    bh.biCompression = BI_RGB;
    bh.biSizeImage = DWORD(stride * size_t(h));
    bh.biClrUsed = 0;
    bh.biClrImportant = 0;
    RGBQUAD* colors = lpbmi->bmiColors;
    if (bits == 1) {
        colors[0] = RGBQUAD{0, 0, 0, 0};
        colors[1] = RGBQUAD{255, 255, 255, 0};
    } else if (bits == 8) {
        for (unsigned i = 0; i < 256; ++i) colors[i] = CubeEntry(i);
    }
    if (!lpvBits) return 1;
    if (start >= UINT(h)) return 0;
    const UINT lines = std::min<UINT>(cLines, UINT(h) - start);
    const bool indexed = so->iBitmapFormat == BMF_1BPP || so->iBitmapFormat == BMF_4BPP || so->iBitmapFormat == BMF_8BPP;
    std::vector<COLORREF> row(size_t(w) > 0 ? size_t(w) : 1);
    BYTE* out = static_cast<BYTE*>(lpvBits);
    for (UINT i = 0; i < lines; ++i) {
        // DIB row start + i: counted from the bottom of a bottom-up DIB.
        const LONG dibRow = LONG(start + i);
        const LONG y = topDown ? dibRow : h - 1 - dibRow;
        for (LONG x = 0; x < w; ++x) {
            const ULONG v = DelvoEngGetPixel(so, x, y);
            row[size_t(x)] = indexed ? (v < table.size() ? table[v] : 0) : DelvoEngColourOf(so->iBitmapFormat, v, PAL_BGR);
        }
        // A DIB row of 1, 24 or 32 bits is laid out as the engine's bitmap
        // row of that depth, light or dark and blue, green, red as the
        // engine converts colours; 8 bits index the cube instead of greys.
        BYTE* d = out + size_t(i) * stride;
        std::memset(d, 0, stride);
        delvo_span::WithFormat(format, [&](auto f) {
            constexpr ULONG F = decltype(f)::value;
            for (LONG x = 0; x < w; ++x) {
                const COLORREF c = row[size_t(x)];
                delvo_span::Put<F>(d, x, F == BMF_8BPP ? CubeIndex(c) : delvo_span::PixelOf(F, c));
            }
        });
    }
    return int(lines);
}

WINBASEAPI HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit, const void* pjBits,
                                         const BITMAPINFO* pbmi, UINT iUsage) {
    if (!pbmih || pbmih->biWidth <= 0 || pbmih->biHeight == 0 || pbmih->biHeight == LONG(0x80000000)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const int cx = int(pbmih->biWidth), cy = std::abs(int(pbmih->biHeight));
    HBITMAP bm = CreateCompatibleBitmap(hdc, cx, cy);
    if (!bm || !(flInit & CBM_INIT)) return bm;
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = mem ? SelectObject(mem, bm) : nullptr;
    const int rows = old ? StretchDIBits(mem, 0, 0, cx, cy, 0, 0, cx, cy, pjBits, pbmi, iUsage, SRCCOPY) : 0;
    if (old) SelectObject(mem, old);
    if (mem) DeleteDC(mem);
    if (!rows) {
        DeleteObject(bm);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return bm;
}
