// Block transfers of the application: memory device contexts over engine
// bitmaps, DIB sections, and the blits that become the driver's hooked
// DrvBitBlt, DrvCopyBits and DrvStretchBlt on a printer's surface, or the
// engine's own blits where the driver hooks none and on memory bitmaps.
#include <windows.h>
#include "win/dib.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "blit.h"
#include "dcstate.h"
#include "dibrle.h"

namespace {

using namespace delvo_gdi;

// The colour table of a DIB section, kept beside its bitmap object.
struct DibColors {
    std::vector<COLORREF> table;
};

// Memory device contexts and the 1 x 1 bitmap each starts with.
std::map<ULONG_PTR, ULONG_PTR>& MemDcs() {
    static auto* m = new std::map<ULONG_PTR, ULONG_PTR>;
    return *m;
}

bool IsMemDc(HDC hdc) { return MemDcs().count(Key(hdc)) != 0; }

ULONG FormatOfBits(WORD bits) {
    switch (bits) {
    case 1: return BMF_1BPP;
    case 4: return BMF_4BPP;
    case 8: return BMF_8BPP;
    case 24: return BMF_24BPP;
    case 32: return BMF_32BPP;
    default: return 0;
    }
}

bool Indexed(ULONG format) { return format == BMF_1BPP || format == BMF_4BPP || format == BMF_8BPP; }

// The colours of a bitmap's pixel values: its DIB colour table, else for a
// monochrome bitmap the destination's text and background colours, else
// grey levels (8 bits) or direct colour (none).
std::vector<COLORREF> ColorsOf(const Obj* b, const SURFOBJ* so, const Dc* dest) {
    if (b && b->ext) return static_cast<const DibColors*>(b->ext.get())->table;
    std::vector<COLORREF> t;
    if (so->iBitmapFormat == BMF_1BPP) {
        t = {dest ? dest->textColor : 0, dest ? dest->bkColor : 0xFFFFFF};
    } else if (so->iBitmapFormat == BMF_8BPP) {
        for (ULONG g = 0; g < 256; g++) t.push_back(RGB(g, g, g));
    } else if (so->iBitmapFormat == BMF_4BPP) {
        for (ULONG g = 0; g < 16; g++) t.push_back(RGB(g * 17, g * 17, g * 17));
    }
    return t;
}

using TempBitmap = DelvoEngTempBitmap;

// A bitmap object's surface, locked for the call.
struct Locked {
    SURFOBJ* so = nullptr;
    explicit Locked(const Obj* b) : so(b ? EngLockSurface(reinterpret_cast<HSURF>(b->bitmap)) : nullptr) {}
    ~Locked() {
        if (so) EngUnlockSurface(so);
    }
};

BYTE Rop3(DWORD rop) { return static_cast<BYTE>((rop >> 16) & 0xFF); }
bool NeedsSource(BYTE rop) { return ((rop >> 2) & 0x33) != (rop & 0x33); }
bool NeedsPattern(BYTE rop) { return ((rop >> 4) & 0x0F) != (rop & 0x0F); }

// One transfer in device coordinates. The destination may be mirrored (its
// right or bottom before its left or top); the source never is.
struct Transfer {
    RECTL dst{};
    SURFOBJ* src = nullptr;
    std::vector<COLORREF> srcColors;
    RECTL srcRect{};
    SURFOBJ* mask = nullptr;
    POINTL maskOrg{0, 0};
    ULONG rop4 = 0xCCCC;
    bool copy = false;  // a plain copy of bits (SetDIBitsToDevice)
};

bool NeedsSource4(ULONG rop4) { return NeedsSource(rop4 & 0xFF) || NeedsSource((rop4 >> 8) & 0xFF); }
bool NeedsPattern4(ULONG rop4) { return NeedsPattern(rop4 & 0xFF) || NeedsPattern((rop4 >> 8) & 0xFF); }

// Cuts an unstretched transfer to the destination surface and the source
// bitmap, moving the source and mask points along; false when nothing is left.
bool CutToSurfaces(Transfer* t, const SURFOBJ* dst) {
    LONG l = t->dst.left, tp = t->dst.top, r = t->dst.right, b = t->dst.bottom;
    LONG sx = t->srcRect.left, sy = t->srcRect.top;
    auto cut = [&](LONG dl, LONG dt) {
        l += dl, tp += dt, sx += dl, sy += dt;
        t->maskOrg.x += dl, t->maskOrg.y += dt;
    };
    if (l < 0) cut(-l, 0);
    if (tp < 0) cut(0, -tp);
    r = std::min(r, dst->sizlBitmap.cx);
    b = std::min(b, dst->sizlBitmap.cy);
    if (t->src) {
        if (sx < 0) cut(-sx, 0);
        if (sy < 0) cut(0, -sy);
        r = std::min(r, l + (t->src->sizlBitmap.cx - sx));
        b = std::min(b, tp + (t->src->sizlBitmap.cy - sy));
    }
    if (r <= l || b <= tp) return false;
    t->dst = {l, tp, r, b};
    t->srcRect = {sx, sy, sx + (r - l), sy + (b - tp)};
    return true;
}

// Cuts a stretched transfer's source rectangle to the source bitmap, the
// destination in proportion; false when nothing is left.
bool CutSource(Transfer* t) {
    const RECTL s = t->srcRect;
    const RECTL in{std::max<LONG>(s.left, 0), std::max<LONG>(s.top, 0), std::min(s.right, t->src->sizlBitmap.cx),
                   std::min(s.bottom, t->src->sizlBitmap.cy)};
    if (in.right <= in.left || in.bottom <= in.top) return false;
    const long long sw = s.right - s.left, sh = s.bottom - s.top;
    const long long dw = t->dst.right - t->dst.left, dh = t->dst.bottom - t->dst.top;
    const RECTL d = t->dst;
    t->dst.left = static_cast<LONG>(d.left + (in.left - s.left) * dw / sw);
    t->dst.right = static_cast<LONG>(d.left + (in.right - s.left) * dw / sw);
    t->dst.top = static_cast<LONG>(d.top + (in.top - s.top) * dh / sh);
    t->dst.bottom = static_cast<LONG>(d.top + (in.bottom - s.top) * dh / sh);
    t->srcRect = in;
    return t->dst.left != t->dst.right && t->dst.top != t->dst.bottom;
}

// The colour translation of a source: its values to 0x00BBGGRR colours (a
// table for indexed sources; deep sources are blue-first), which the driver
// and the engine turn into their own. A device whose colours are blue-first
// (bgr) gets the table in that form, marked PAL_BGR.
struct Xlate {
    XLATEOBJ xo{};
    std::vector<ULONG> table;
    Xlate(const SURFOBJ* src, const std::vector<COLORREF>& colors, bool bgr = false) {
        xo.iDstType = bgr ? PAL_BGR : PAL_RGB;
        if (Indexed(src->iBitmapFormat)) {
            for (COLORREF c : colors)
                table.push_back(bgr ? ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF) : c);
            if (bgr) xo.iSrcType = PAL_BGR;
            xo.flXlate = XO_TABLE;
            xo.cEntries = static_cast<ULONG>(table.size());
            xo.pulXlate = table.data();
        } else {
            xo.iSrcType = PAL_BGR;
        }
    }
};

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Runs one transfer on the destination DC (the DC lock is held).
BOOL Run(HDC hdc, Transfer t) {
    SURFOBJ* so = nullptr;
    FLONG hooks = 0;
    Dc* dc = DcOf(hdc, &so, &hooks);
    if (!dc) return FALSE;
    // The brush for the pattern operations; a hollow brush paints nothing.
    EBrush white;
    white.SetSolid(0xFFFFFF);
    BRUSHOBJ* pbo = nullptr;
    if (NeedsPattern4(t.rop4)) {
        Obj* bo = dc->brush ? Find(dc->brush, Obj::kBrush) : nullptr;
        EBrush* b = bo ? bo->brush.get() : &white;
        if (!b) return TRUE;
        b->target = so;
        if (b->bo.iSolidColor == 0xFFFFFFFF && b->xlate[0] != (dc->bkColor & 0xFFFFFF)) {
            // A hatch realised over another background colour is realised anew.
            b->xlate[0] = dc->bkColor & 0xFFFFFF;
            b->bo.pvRbrush = nullptr;
            b->rbrush.clear();
        }
        pbo = &b->bo;
    }
    if (!t.src) t.srcRect = {0, 0, 0, 0};
    // Mirroring and stretching only when a source is drawn.
    bool stretch = false;
    if (t.src) {
        const LONG sw = t.srcRect.right - t.srcRect.left, sh = t.srcRect.bottom - t.srcRect.top;
        if (sw == 0 || sh == 0) return Fail(ERROR_INVALID_PARAMETER);  // no ratio to stretch by
        if (t.dst.left == t.dst.right || t.dst.top == t.dst.bottom) return TRUE;
        if (sw < 0) {
            std::swap(t.srcRect.left, t.srcRect.right);
            std::swap(t.dst.left, t.dst.right);
        }
        if (sh < 0) {
            std::swap(t.srcRect.top, t.srcRect.bottom);
            std::swap(t.dst.top, t.dst.bottom);
        }
        stretch = t.dst.right - t.dst.left != t.srcRect.right - t.srcRect.left ||
                  t.dst.bottom - t.dst.top != t.srcRect.bottom - t.srcRect.top;
        if (stretch && !CutSource(&t)) return TRUE;
    } else {
        if (t.dst.left > t.dst.right) std::swap(t.dst.left, t.dst.right);
        if (t.dst.top > t.dst.bottom) std::swap(t.dst.top, t.dst.bottom);
    }
    if (!stretch && !CutToSurfaces(&t, so)) return TRUE;
    CLIPOBJ* pco = DcClip(dc);
    if (!pco) return TRUE;  // an empty clip region lets nothing through
    struct ClipGuard {
        CLIPOBJ* p;
        ~ClipGuard() { EngDeleteClip(p); }
    } clipGuard{pco};
    if (stretch) {
        // A stretched destination may pass the surface: the surface clips it
        // beside the DC's region.
        std::vector<RECTL> rects;
        const RECTL all{0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy};
        for (const RECTL& r : dc->clipped ? dc->clip : std::vector<RECTL>{all}) {
            const RECTL c{std::max(r.left, all.left), std::max(r.top, all.top), std::min(r.right, all.right),
                          std::min(r.bottom, all.bottom)};
            if (c.right > c.left && c.bottom > c.top) rects.push_back(c);
        }
        if (rects.empty()) return TRUE;
        EngSetClipRects(pco, static_cast<ULONG>(rects.size()), rects.data());
    }
    POINTL org{0, 0};
    TempBitmap stretched;
    const ULONG mode = static_cast<ULONG>(dc->stretchMode);
    COLORADJUSTMENT* pca = dc->colorAdjustSet ? &dc->colorAdjust : nullptr;
    if (stretch && t.rop4 != 0xCCCC) {
        // A driver hooking DrvStretchBltROP takes the stretch with its
        // raster operation as it stands.
        if (auto drv = reinterpret_cast<PFN_DrvStretchBltROP>(
                reinterpret_cast<void*>(DcDriverEntry(so, hooks, INDEX_DrvStretchBltROP, HOOK_STRETCHBLTROP)))) {
            DriverColours colours(so);
            colours.AddFill(pbo);
            std::unique_ptr<Xlate> x;
            if (t.src) x = std::make_unique<Xlate>(t.src, t.srcColors, colours.Bgr());
            return drv(so, t.src, t.mask, pco, x ? &x->xo : nullptr, pca, &org, &t.dst, &t.srcRect,
                       t.mask ? &t.maskOrg : nullptr, mode, pbo, t.rop4);
        }
        // Where the engine draws, its own stretch with a raster operation.
        if (!DcDriverEntry(so, hooks, INDEX_DrvBitBlt, HOOK_BITBLT)) {
            std::unique_ptr<Xlate> x;
            if (t.src) x = std::make_unique<Xlate>(t.src, t.srcColors, DriverColours(so).Bgr());
            return EngStretchBltROP(so, t.src, t.mask, pco, x ? &x->xo : nullptr, pca, &org, &t.dst, &t.srcRect,
                                    t.mask ? &t.maskOrg : nullptr, mode, pbo, t.rop4);
        }
        // A driver's DrvBitBlt gets the source resized first, in the
        // source's own format.
        const LONG w = std::abs(t.dst.right - t.dst.left), h = std::abs(t.dst.bottom - t.dst.top);
        if (!stretched.Make(w, h, t.src->iBitmapFormat, true)) return FALSE;
        RECTL d{t.dst.right < t.dst.left ? w : 0, t.dst.bottom < t.dst.top ? h : 0,
                t.dst.right < t.dst.left ? 0 : w, t.dst.bottom < t.dst.top ? 0 : h};
        if (!EngStretchBlt(stretched.so, t.src, nullptr, nullptr, nullptr, nullptr, &org, &d, &t.srcRect, nullptr,
                           COLORONCOLOR))
            return FALSE;
        t.src = stretched.so;
        t.srcRect = {0, 0, w, h};
        t.dst = {std::min(t.dst.left, t.dst.right), std::min(t.dst.top, t.dst.bottom),
                 std::max(t.dst.left, t.dst.right), std::max(t.dst.top, t.dst.bottom)};
        stretch = false;
        if (!CutToSurfaces(&t, so)) return TRUE;
    }
    DriverColours colours(so);
    std::unique_ptr<Xlate> xl;
    if (t.src) xl = std::make_unique<Xlate>(t.src, t.srcColors, colours.Bgr());
    XLATEOBJ* pxlo = xl ? &xl->xo : nullptr;
    POINTL srcPt{t.srcRect.left, t.srcRect.top};
    POINTL* pSrc = t.src ? &srcPt : nullptr;
    POINTL* pMask = t.mask ? &t.maskOrg : nullptr;
    if (stretch) {
        auto drv = reinterpret_cast<PFN_DrvStretchBlt>(
            reinterpret_cast<void*>(DcDriverEntry(so, hooks, INDEX_DrvStretchBlt, HOOK_STRETCHBLT)));
        return drv ? drv(so, t.src, t.mask, pco, pxlo, pca, &org, &t.dst, &t.srcRect, pMask, mode)
                   : EngStretchBlt(so, t.src, t.mask, pco, pxlo, pca, &org, &t.dst, &t.srcRect, pMask, mode);
    }
    auto bitblt = reinterpret_cast<PFN_DrvBitBlt>(
        reinterpret_cast<void*>(DcDriverEntry(so, hooks, INDEX_DrvBitBlt, HOOK_BITBLT)));
    auto copybits = reinterpret_cast<PFN_DrvCopyBits>(
        reinterpret_cast<void*>(DcDriverEntry(so, hooks, INDEX_DrvCopyBits, HOOK_COPYBITS)));
    if (t.src && t.rop4 == 0xCCCC && !t.mask && copybits && (t.copy || !bitblt))
        return copybits(so, t.src, pco, pxlo, &t.dst, pSrc);
    if (bitblt) {
        colours.AddFill(pbo);
        return bitblt(so, t.src, t.mask, pco, pxlo, &t.dst, pSrc, pMask, pbo, &org, t.rop4);
    }
    if (t.src && t.rop4 == 0xCCCC && !t.mask) return EngCopyBits(so, t.src, pco, pxlo, &t.dst, pSrc);
    return EngBitBlt(so, t.src, t.mask, pco, pxlo, &t.dst, pSrc, pMask, pbo, &org, t.rop4);
}

// A coordinate summed from the callers' numbers, kept well inside 32 bits
// so that no later sum overflows.
LONG Far(long long v) { return static_cast<LONG>(std::clamp<long long>(v, -0x40000000, 0x40000000)); }

// The device rectangle of a logical one.
RECTL DeviceRect(const Dc* dc, LONG x, LONG y, LONG w, LONG h) {
    const POINTL a = DcToDevice(dc, Far(x), Far(y)),
                 b = DcToDevice(dc, Far(static_cast<long long>(x) + w), Far(static_cast<long long>(y) + h));
    return {a.x, a.y, b.x, b.y};
}

// The source of a DC-to-DC transfer: a memory DC's bitmap.
bool SourceOf(HDC hdcSrc, const Dc* dest, LONG x, LONG y, LONG w, LONG h, Transfer* t, std::unique_ptr<Locked>* lock) {
    Dc* sdc = IsMemDc(hdcSrc) ? DcOf(hdcSrc) : nullptr;
    if (!sdc) {
        SetLastError(hdcSrc && DelvoEngDcSurface(hdcSrc, nullptr) ? ERROR_NOT_SUPPORTED : ERROR_INVALID_HANDLE);
        return false;
    }
    const Obj* b = Find(sdc->bitmap, Obj::kBitmap);
    *lock = std::make_unique<Locked>(b);
    if (!(*lock)->so) return false;
    t->src = (*lock)->so;
    t->srcColors = ColorsOf(b, t->src, dest);
    t->srcRect = DeviceRect(sdc, x, y, w, h);
    return true;
}

// A DIB handed in by the program, copied into an engine bitmap: rows
// [first, first + count) of the DIB in memory order.
struct DibSource {
    TempBitmap bm;
    std::vector<COLORREF> colors;
    LONG width = 0, height = 0;  // of the whole DIB
    bool bottomUp = true;
    bool Load(const BITMAPINFO* bmi, UINT usage, const void* bits, LONG first, LONG count) {
        if (!bmi || !bits || usage != DIB_RGB_COLORS) return false;
        const BITMAPINFOHEADER& h = bmi->bmiHeader;
        const ULONG format = FormatOfBits(h.biBitCount);
        // Run-length pixels come bottom-up, 8 or 4 bits a pixel, as many bytes as the header says.
        const bool rle = (h.biCompression == BI_RLE8 && h.biBitCount == 8) ||
                         (h.biCompression == BI_RLE4 && h.biBitCount == 4);
        if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1 ||
            (h.biCompression != BI_RGB && !rle) || !format || h.biHeight == LONG(0x80000000) ||
            (rle && (h.biHeight < 0 || h.biSizeImage == 0)))
            return false;
        width = h.biWidth;
        height = std::abs(h.biHeight);
        bottomUp = h.biHeight > 0;
        if (first < 0 || count <= 0 || first >= height) return false;
        count = std::min(count, height - first);
        if (h.biBitCount <= 8) {
            const ULONG max = 1u << h.biBitCount;
            const ULONG n = h.biClrUsed && h.biClrUsed < max ? h.biClrUsed : max;
            const RGBQUAD* q = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(bmi) + h.biSize);
            for (ULONG i = 0; i < n; i++) colors.push_back(RGB(q[i].rgbRed, q[i].rgbGreen, q[i].rgbBlue));
        }
        if (!bm.Make(width, count, format, !bottomUp)) return false;
        const size_t stride = static_cast<size_t>((static_cast<ULONG>(width) * h.biBitCount + 31) / 32 * 4);
        if (static_cast<size_t>(std::abs(bm.so->lDelta)) != stride) return false;
        if (rle) {
            // The whole picture, bottom row first; the rows asked for are taken from it.
            std::vector<BYTE> all(stride * static_cast<size_t>(height));
            if (!ExpandRunLength(h.biBitCount == 4, width, height, static_cast<const BYTE*>(bits), h.biSizeImage,
                                 all.data(), stride))
                return false;
            std::memcpy(bm.so->pvBits, all.data() + stride * static_cast<size_t>(first),
                        stride * static_cast<size_t>(count));
            return true;
        }
        std::memcpy(bm.so->pvBits, bits, stride * static_cast<size_t>(count));
        return true;
    }
};

}  // namespace

std::vector<COLORREF> delvo_gdi::BitmapColors(HBITMAP h) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    const Obj* b = Find(Key(h), Obj::kBitmap);
    Locked l(b);
    return l.so ? ColorsOf(b, l.so, nullptr) : std::vector<COLORREF>{};
}

SURFOBJ* DelvoMemDcSurface(HDC hdc, FLONG* hooks) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    if (!IsMemDc(hdc)) return nullptr;
    const Obj* b = Find(S().dcs[Key(hdc)].bitmap, Obj::kBitmap);
    Locked l(b);
    if (hooks) *hooks = 0;
    return l.so;
}

bool DelvoMemDcDelete(HDC hdc) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    auto it = MemDcs().find(Key(hdc));
    if (it == MemDcs().end()) return false;
    const ULONG_PTR stock = it->second;
    MemDcs().erase(it);
    auto d = S().dcs.find(Key(hdc));
    if (d != S().dcs.end()) {
        if (d->second.path) EngDeletePath(d->second.path);
        S().dcs.erase(d);
    }
    DeleteObject(reinterpret_cast<HGDIOBJ>(stock));
    return true;
}

HGDIOBJ delvo_gdi::SelectBitmap(HDC hdc, HGDIOBJ h) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    if (!IsMemDc(hdc) || !Find(Key(h), Obj::kBitmap)) return nullptr;
    for (const auto& m : MemDcs())
        if (m.first != Key(hdc) && S().dcs[m.first].bitmap == Key(h)) return nullptr;  // one DC at a time
    Dc& dc = S().dcs[Key(hdc)];
    const ULONG_PTR old = dc.bitmap;
    dc.bitmap = Key(h);
    return reinterpret_cast<HGDIOBJ>(old);
}

WINBASEAPI HDC WINAPI CreateCompatibleDC(HDC hdc) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    if (hdc && !DelvoEngDcSurface(hdc, nullptr)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    HBITMAP stock = CreateBitmap(1, 1, 1, 1, nullptr);
    if (!stock) return nullptr;
    const ULONG_PTR h = S().next += 4;
    Dc dc;
    dc.bitmap = Key(stock);
    // A printer's memory DC, or one made from such a DC, is a printer's too.
    dc.printerMemDc = hdc && (!IsMemDc(hdc) || S().dcs[Key(hdc)].printerMemDc);
    S().dcs[h] = std::move(dc);
    MemDcs()[h] = Key(stock);
    return reinterpret_cast<HDC>(h);
}

WINBASEAPI HBITMAP WINAPI CreateDIBSection(HDC, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection,
                                           DWORD) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    if (ppvBits) *ppvBits = nullptr;
    const BITMAPINFOHEADER* h = pbmi ? &pbmi->bmiHeader : nullptr;
    const ULONG format = h ? FormatOfBits(h->biBitCount) : 0;
    if (!h || hSection || usage != DIB_RGB_COLORS || h->biSize < sizeof(BITMAPINFOHEADER) || h->biWidth <= 0 ||
        h->biHeight == 0 || h->biHeight == LONG(0x80000000) || h->biPlanes != 1 || h->biCompression != BI_RGB ||
        !format) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto colors = std::make_shared<DibColors>();
    if (h->biBitCount <= 8) {
        const ULONG max = 1u << h->biBitCount;
        const ULONG n = h->biClrUsed && h->biClrUsed < max ? h->biClrUsed : max;
        const RGBQUAD* q = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(pbmi) + h->biSize);
        for (ULONG i = 0; i < n; i++) colors->table.push_back(RGB(q[i].rgbRed, q[i].rgbGreen, q[i].rgbBlue));
    }
    HBITMAP bm = EngCreateBitmap({h->biWidth, std::abs(h->biHeight)}, 0, format, h->biHeight < 0 ? BMF_TOPDOWN : 0,
                                 nullptr);
    SURFOBJ* so = bm ? EngLockSurface(reinterpret_cast<HSURF>(bm)) : nullptr;
    if (!so) {
        if (bm) EngDeleteSurface(reinterpret_cast<HSURF>(bm));
        return nullptr;
    }
    if (ppvBits) *ppvBits = so->pvBits;  // rows in the DIB's own order
    EngUnlockSurface(so);
    Obj o(Obj::kBitmap);
    o.bitmap = bm;
    if (h->biBitCount <= 8) o.ext = colors;
    return reinterpret_cast<HBITMAP>(NewObj(std::move(o)));
}

WINBASEAPI int WINAPI SetStretchBltMode(HDC hdc, int mode) {
    return SetDcField(hdc, &Dc::stretchMode, mode, mode >= BLACKONWHITE && mode <= HALFTONE);
}

WINBASEAPI int WINAPI GetStretchBltMode(HDC hdc) { return GetDcField(hdc, &Dc::stretchMode); }

WINBASEAPI BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    Dc* dc = DcOf(hdc);
    if (!dc) return FALSE;
    if (NeedsSource(Rop3(rop))) return Fail(ERROR_INVALID_PARAMETER);
    Transfer t;
    t.dst = DeviceRect(dc, x, y, w, h);
    t.rop4 = Rop3(rop) * 0x101u;
    return Run(hdc, t);
}

WINBASEAPI BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                                  int ySrc, int wSrc, int hSrc, DWORD rop) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    Dc* dc = DcOf(hdcDest);
    if (!dc) return FALSE;
    Transfer t;
    t.dst = DeviceRect(dc, xDest, yDest, wDest, hDest);
    t.rop4 = Rop3(rop) * 0x101u;
    std::unique_ptr<Locked> lock;
    if (NeedsSource(Rop3(rop)) && !SourceOf(hdcSrc, dc, xSrc, ySrc, wSrc, hSrc, &t, &lock)) return FALSE;
    return Run(hdcDest, t);
}

WINBASEAPI BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
    return StretchBlt(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop);
}

WINBASEAPI BOOL WINAPI MaskBlt(HDC hdcDest, int xDest, int yDest, int width, int height, HDC hdcSrc, int xSrc,
                               int ySrc, HBITMAP hbmMask, int xMask, int yMask, DWORD rop) {
    if (!hbmMask) return BitBlt(hdcDest, xDest, yDest, width, height, hdcSrc, xSrc, ySrc, rop);
    std::lock_guard<std::recursive_mutex> g(S().lock);
    Dc* dc = DcOf(hdcDest);
    if (!dc) return FALSE;
    const Obj* mo = Find(Key(hbmMask), Obj::kBitmap);
    Locked mask(mo);
    if (!mask.so || mask.so->iBitmapFormat != BMF_1BPP) return Fail(ERROR_INVALID_PARAMETER);
    Transfer t;
    t.dst = DeviceRect(dc, xDest, yDest, width, height);
    t.rop4 = ((rop >> 16) & 0xFF) | ((rop >> 16) & 0xFF00);
    t.mask = mask.so;
    t.maskOrg = {Far(xMask), Far(yMask)};
    std::unique_ptr<Locked> lock;
    if (NeedsSource4(t.rop4) && !SourceOf(hdcSrc, dc, xSrc, ySrc, width, height, &t, &lock)) return FALSE;
    if (t.src) {
        // Only an unstretched transfer can carry a mask.
        const RECTL s = t.srcRect;
        if (s.right - s.left != t.dst.right - t.dst.left || s.bottom - s.top != t.dst.bottom - t.dst.top)
            return Fail(ERROR_INVALID_PARAMETER);
    }
    return Run(hdcDest, t);
}

WINBASEAPI int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                                    int SrcWidth, int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi,
                                    UINT iUsage, DWORD rop) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    Dc* dc = DcOf(hdc);
    if (!dc) return 0;
    Transfer t;
    t.dst = DeviceRect(dc, xDest, yDest, DestWidth, DestHeight);
    t.rop4 = Rop3(rop) * 0x101u;
    DibSource dib;
    if (NeedsSource(Rop3(rop))) {
        if (!lpbmi || !dib.Load(lpbmi, iUsage, lpBits, 0, std::abs(lpbmi->bmiHeader.biHeight)))
            return Fail(ERROR_INVALID_PARAMETER);
        // Rows count from the DIB's first row in memory: from the bottom of a
        // bottom-up DIB.
        const LONG top = Far(dib.bottomUp ? dib.height - (static_cast<long long>(ySrc) + SrcHeight) : ySrc);
        t.src = dib.bm.so;
        t.srcColors = dib.colors;
        t.srcRect = {Far(xSrc), top, Far(static_cast<long long>(xSrc) + SrcWidth),
                     Far(static_cast<long long>(top) + SrcHeight)};
    }
    if (!Run(hdc, t)) return 0;
    return std::abs(SrcHeight);
}

WINBASEAPI int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                                        UINT StartScan, UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi,
                                        UINT ColorUse) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    Dc* dc = DcOf(hdc);
    if (!dc) return 0;
    if (w > 0x7FFFFFFF || h > 0x7FFFFFFF || StartScan > 0x7FFFFFFF || cLines > 0x7FFFFFFF)
        return Fail(ERROR_INVALID_PARAMETER);
    DibSource dib;
    if (!dib.Load(lpbmi, ColorUse, lpvBits, static_cast<LONG>(StartScan), static_cast<LONG>(cLines)))
        return Fail(ERROR_INVALID_PARAMETER);
    const LONG band = dib.bm.so->sizlBitmap.cy, first = static_cast<LONG>(StartScan);
    // The source's rows in memory order, within the rows handed in.
    const long long a = std::max<long long>(ySrc, first),
                    b = std::min<long long>(static_cast<long long>(ySrc) + h, first + band);
    if (b <= a) return static_cast<int>(band);
    Transfer t;
    t.copy = true;
    t.src = dib.bm.so;
    t.srcColors = dib.colors;
    // Where the rows stand in the band bitmap (top first) and on the page.
    const LONG rows = static_cast<LONG>(b - a);
    const LONG srcTop = static_cast<LONG>(dib.bottomUp ? first + band - b : a - first);
    const LONG dstTop = Far(dib.bottomUp ? static_cast<long long>(yDest) + ySrc + h - b
                                         : static_cast<long long>(yDest) + a - ySrc);
    t.srcRect = {Far(xSrc), srcTop, Far(static_cast<long long>(xSrc) + w), srcTop + rows};
    t.dst = DeviceRect(dc, xDest, dstTop, static_cast<LONG>(w), rows);
    if (!Run(hdc, t)) return 0;
    return static_cast<int>(band);
}
