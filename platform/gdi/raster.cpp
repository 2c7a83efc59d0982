// The engine's own drawing: paths are turned into a one-bit coverage mask
// (the geometry: fill rules, widths, joins, caps and dashes, without
// antialiasing) and the brush is applied through that mask with the raster
// operation, pixel by pixel, on 1, 8 and 24 bit-per-pixel bitmaps. A
// driver's device surface is drawn on a bitmap of the area read back
// through the driver's DrvCopyBits and written back the same way.
#include "raster.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>

namespace {

std::mutex gBrushLock;
std::set<const BRUSHOBJ*>& Brushes() {
    static auto* s = new std::set<const BRUSHOBJ*>;
    return *s;
}

ULONG Bpp(ULONG format) {
    switch (format) {
    case BMF_1BPP: return 1;
    case BMF_8BPP: return 8;
    case BMF_24BPP: return 24;
    default: return 0;
    }
}

BYTE* Row(const SURFOBJ* so, LONG y) { return static_cast<BYTE*>(so->pvScan0) + y * so->lDelta; }

ULONG GetPixel(const SURFOBJ* so, LONG x, LONG y) {
    const BYTE* r = Row(so, y);
    switch (so->iBitmapFormat) {
    case BMF_1BPP: return (r[x >> 3] >> (7 - (x & 7))) & 1;
    case BMF_8BPP: return r[x];
    default: return r[x * 3] | (r[x * 3 + 1] << 8) | (r[x * 3 + 2] << 16);
    }
}

void PutPixel(SURFOBJ* so, LONG x, LONG y, ULONG v) { DelvoEngPutPixel(so, x, y, v); }

// A colour 0x00BBGGRR as a pixel of the format: 24 bpp blue, green, red
// bytes; 8 bpp a grey level; 1 bpp 1 for light, 0 for dark.
ULONG PixelOf(ULONG format, ULONG rgb) {
    const ULONG r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
    if (format == BMF_24BPP) return b | (g << 8) | (r << 16);
    const ULONG grey = (30 * r + 59 * g + 11 * b) / 100;
    return format == BMF_8BPP ? grey : (grey >= 128 ? 1 : 0);
}

ULONG ApplyRop3(BYTE rop, ULONG p, ULONG s, ULONG d, ULONG bits) {
    ULONG res = 0;
    for (int i = 0; i < 8; i++)
        if (rop & (1 << i)) res |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    return bits >= 32 ? res : res & ((1u << bits) - 1);
}

bool RopNeedsPattern(BYTE rop) { return ((rop >> 4) & 0x0F) != (rop & 0x0F); }
bool RopNeedsSource(BYTE rop) { return ((rop >> 2) & 0x33) != (rop & 0x33); }

// The 8 x 8 hatch cells of the engine, 1 = the hatch line.
bool HatchBit(ULONG style, LONG x, LONG y) {
    switch (style) {
    case HS_HORIZONTAL: return y == 3;
    case HS_VERTICAL: return x == 3;
    case HS_FDIAGONAL: return x == y;
    case HS_BDIAGONAL: return x == 7 - y;
    case HS_CROSS: return x == 3 || y == 3;
    default: return x == y || x == 7 - y;
    }
}

// What a brush paints at a pixel: its colour as a pixel of the target, and
// whether the pixel is the pattern's background (which a transparent
// background mix leaves alone).
struct Painter {
    ULONG format = 0;
    bool solid = true;
    ULONG color = 0;
    const EBrush* brush = nullptr;
    const SURFOBJ* pattern = nullptr;
    POINTL org{0, 0};
    ULONG fg = 0, bg = 0;

    bool Init(BRUSHOBJ* pbo, ULONG fmt, const POINTL* brushOrg) {
        format = fmt;
        if (brushOrg) org = *brushOrg;
        if (!pbo) {
            color = PixelOf(fmt, 0);
            return true;
        }
        if (pbo->iSolidColor != 0xFFFFFFFF) {
            color = PixelOf(fmt, pbo->iSolidColor);
            return true;
        }
        brush = DelvoEngBrush(pbo);
        if (!brush) return false;
        solid = false;
        bg = PixelOf(fmt, brush->xlate[0]);
        fg = PixelOf(fmt, brush->xlate[1]);
        if (brush->iHatch >= HS_DDI_MAX) {
            pattern = brush->hpattern ? EngLockSurface(reinterpret_cast<HSURF>(brush->hpattern)) : nullptr;
            if (!pattern || !Bpp(pattern->iBitmapFormat)) return false;
        }
        return true;
    }
    ~Painter() {
        if (pattern) EngUnlockSurface(const_cast<SURFOBJ*>(pattern));
    }
    ULONG At(LONG x, LONG y, bool* background) const {
        *background = false;
        if (solid) return color;
        if (!pattern) {
            const LONG px = ((x - org.x) % 8 + 8) % 8, py = ((y - org.y) % 8 + 8) % 8;
            *background = !HatchBit(brush->iHatch, px, py);
            return *background ? bg : fg;
        }
        const LONG w = pattern->sizlBitmap.cx, h = pattern->sizlBitmap.cy;
        const LONG px = ((x - org.x) % w + w) % w, py = ((y - org.y) % h + h) % h;
        const ULONG v = GetPixel(pattern, px, py);
        if (pattern->iBitmapFormat == BMF_1BPP) {
            *background = v == 0;
            return v ? fg : bg;
        }
        if (pattern->iBitmapFormat == BMF_8BPP) return PixelOf(format, v | (v << 8) | (v << 16));
        const ULONG rgb = ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16);
        return PixelOf(format, rgb);
    }
};

RECTL Intersect(const RECTL& a, const RECTL& b) {
    RECTL r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
    if (r.right <= r.left || r.bottom <= r.top) r = {0, 0, 0, 0};
    return r;
}

bool Empty(const RECTL& r) { return r.right <= r.left || r.bottom <= r.top; }

// The rectangles the clip lets through, within area.
std::vector<RECTL> ClipRects(CLIPOBJ* pco, const RECTL& area) {
    std::vector<RECTL> out;
    if (!pco || pco->iDComplexity == DC_TRIVIAL) {
        out.push_back(area);
        return out;
    }
    if (pco->iDComplexity == DC_RECT) {
        RECTL r = Intersect(pco->rclBounds, area);
        if (!Empty(r)) out.push_back(r);
        return out;
    }
    CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, 0);
    ENUMRECTS er;
    BOOL more;
    do {
        more = CLIPOBJ_bEnum(pco, sizeof er, reinterpret_cast<ULONG*>(&er));
        for (ULONG i = 0; i < er.c; i++) {
            RECTL r = Intersect(er.arcl[i], area);
            if (!Empty(r)) out.push_back(r);
        }
    } while (more);
    return out;
}

// Where a drawing lands: bounds of the path in pixels, one pixel of margin
// for strokes added by the caller.
RECTL PathPixels(PATHOBJ* ppo, LONG grow) {
    RECTFX b;
    PATHOBJ_vGetBounds(ppo, &b);
    return {(b.xLeft >> 4) - grow, (b.yTop >> 4) - grow, (b.xRight >> 4) + 1 + grow, (b.yBottom >> 4) + 1 + grow};
}

// A fill covers the pixels whose centres lie inside the figure; a line runs
// through the centres of the pixels it names.
void AddPath(cairo_t* cr, PATHOBJ* ppo, const RECTL& origin, double centre) {
    const double ox = origin.left - centre, oy = origin.top - centre;
    auto X = [&](FIX v) { return v / 16.0 - ox; };
    auto Y = [&](FIX v) { return v / 16.0 - oy; };
    PATHOBJ_vEnumStart(ppo);
    PATHDATA pd;
    BOOL more;
    do {
        more = PATHOBJ_bEnum(ppo, &pd);
        ULONG i = 0;
        if (pd.count && (pd.flags & PD_BEGINSUBPATH)) {
            cairo_move_to(cr, X(pd.pptfx[0].x), Y(pd.pptfx[0].y));
            i = 1;
        }
        if (pd.flags & PD_BEZIERS) {
            for (; i + 2 < pd.count; i += 3)
                cairo_curve_to(cr, X(pd.pptfx[i].x), Y(pd.pptfx[i].y), X(pd.pptfx[i + 1].x), Y(pd.pptfx[i + 1].y),
                               X(pd.pptfx[i + 2].x), Y(pd.pptfx[i + 2].y));
        } else {
            for (; i < pd.count; i++) cairo_line_to(cr, X(pd.pptfx[i].x), Y(pd.pptfx[i].y));
        }
        if (pd.flags & PD_CLOSEFIGURE) cairo_close_path(cr);
    } while (more);
}

double TransLength(XFORMOBJ* pxo, double len) {
    XFORM m{1, 0, 0, 1, 0, 0};
    if (pxo) XFORMOBJ_iGetXform(pxo, &m);
    const double a = m.eM11 * len, b = m.eM12 * len;
    return std::sqrt(a * a + b * b);
}

// Coverage of the figure over area: a bit a pixel, rows of stride bytes.
struct Mask {
    cairo_surface_t* s = nullptr;
    ~Mask() {
        if (s) cairo_surface_destroy(s);
    }
    bool At(LONG x, LONG y) const {  // area-relative
        const unsigned char* d = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
        const uint32_t word = reinterpret_cast<const uint32_t*>(d)[x >> 5];
        return (word >> (x & 31)) & 1;  // cairo keeps A1 bits in native 32-bit words
    }
};

bool Render(Mask* m, const RECTL& area, PATHOBJ* ppo, bool fill, FLONG flOptions, LINEATTRS* pla, XFORMOBJ* pxo) {
    m->s = cairo_image_surface_create(CAIRO_FORMAT_A1, area.right - area.left, area.bottom - area.top);
    if (cairo_surface_status(m->s) != CAIRO_STATUS_SUCCESS) return false;
    cairo_t* cr = cairo_create(m->s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    AddPath(cr, ppo, area, fill ? 0.0 : 0.5);
    if (fill) {
        cairo_set_fill_rule(cr, flOptions & FP_WINDINGMODE ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cr);
    } else {
        const bool geometric = pla && (pla->fl & LA_GEOMETRIC);
        double width = 1;
        if (geometric) width = std::max(1.0, TransLength(pxo, pla->elWidth.e));
        cairo_set_line_width(cr, width);
        if (geometric) {
            cairo_set_line_join(cr, pla->iJoin == JOIN_ROUND   ? CAIRO_LINE_JOIN_ROUND
                                    : pla->iJoin == JOIN_BEVEL ? CAIRO_LINE_JOIN_BEVEL
                                                               : CAIRO_LINE_JOIN_MITER);
            if (pla->eMiterLimit >= 1) cairo_set_miter_limit(cr, pla->eMiterLimit);
            cairo_set_line_cap(cr, pla->iEndCap == ENDCAP_ROUND    ? CAIRO_LINE_CAP_ROUND
                                   : pla->iEndCap == ENDCAP_SQUARE ? CAIRO_LINE_CAP_SQUARE
                                                                   : CAIRO_LINE_CAP_BUTT);
        } else {
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);  // a cosmetic line covers its end pixels
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        }
        std::vector<double> dash;
        double phase = 0;
        if (pla && (pla->fl & LA_ALTERNATE)) {
            dash = {1, 1};
        } else if (pla && pla->cstyle && pla->pstyle && pla->cstyle <= 64) {
            for (ULONG i = 0; i < pla->cstyle; i++)
                dash.push_back(geometric ? TransLength(pxo, pla->pstyle[i].e) : pla->pstyle[i].l);
            if (pla->fl & LA_STARTGAP) dash.insert(dash.begin(), 0.0);
            phase = geometric ? TransLength(pxo, pla->elStyleState.e) : pla->elStyleState.l;
        }
        bool anyOn = false;
        for (double d : dash) anyOn = anyOn || d > 0;
        if (!dash.empty() && anyOn) {
            // Dashes of a cosmetic line count whole pixels from the first
            // pixel's edge, and end there without caps.
            if (!geometric) {
                double total = 0;
                for (double d : dash) total += d;
                phase = std::fmod(phase + 0.5, total);
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
            }
            cairo_set_dash(cr, dash.data(), static_cast<int>(dash.size()), phase);
        }
        cairo_stroke(cr);
    }
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(m->s);
    return ok;
}

// Applies a ROP3 (foreground) through the mask, with the brush, onto the
// bitmap. Where the brush's pattern is background and bgTransparent is
// set, the pixel stays.
void Compose(SURFOBJ* so, const RECTL& area, const Mask* m, const std::vector<RECTL>& clips, const Painter& paint,
             BYTE rop3, bool bgTransparent) {
    const ULONG bits = Bpp(so->iBitmapFormat);
    for (const RECTL& c : clips)
        for (LONG y = c.top; y < c.bottom; y++)
            for (LONG x = c.left; x < c.right; x++) {
                if (m && !m->At(x - area.left, y - area.top)) continue;
                bool background;
                const ULONG p = paint.At(x, y, &background);
                if (background && bgTransparent) continue;
                const ULONG d = GetPixel(so, x, y);
                PutPixel(so, x, y, ApplyRop3(rop3, p, 0, d, bits));
            }
}

// A drawing on a driver's device surface goes through a bitmap of the area:
// read back, composed, written back, each through the driver's DrvCopyBits.
class DeviceArea {
public:
    DeviceArea(SURFOBJ* dev, const RECTL& area) : dev_(dev), area_(area) {}
    ~DeviceArea() {
        if (so_) EngUnlockSurface(so_);
        if (hbm_) EngDeleteSurface(reinterpret_cast<HSURF>(hbm_));
    }
    SURFOBJ* Open() {
        copy_ = reinterpret_cast<PFN_DrvCopyBits>(
            reinterpret_cast<void*>(DelvoEngDriverEntry(dev_->hdev, INDEX_DrvCopyBits)));
        ULONG fmt = Bpp(dev_->iBitmapFormat) ? dev_->iBitmapFormat : BMF_24BPP;
        if (!copy_) return nullptr;
        hbm_ = EngCreateBitmap({area_.right - area_.left, area_.bottom - area_.top}, 0, fmt, BMF_TOPDOWN, nullptr);
        so_ = hbm_ ? EngLockSurface(reinterpret_cast<HSURF>(hbm_)) : nullptr;
        if (!so_) return nullptr;
        RECTL dst{0, 0, area_.right - area_.left, area_.bottom - area_.top};
        POINTL src{area_.left, area_.top};
        if (!copy_(so_, dev_, nullptr, nullptr, &dst, &src)) return nullptr;
        return so_;
    }
    BOOL Close() {
        RECTL dst = area_;
        POINTL src{0, 0};
        return copy_(dev_, so_, nullptr, nullptr, &dst, &src);
    }

private:
    SURFOBJ* dev_;
    RECTL area_;
    PFN_DrvCopyBits copy_ = nullptr;
    HBITMAP hbm_ = nullptr;
    SURFOBJ* so_ = nullptr;
};

RECTL SurfaceRect(const SURFOBJ* so) { return {0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy}; }

RECTL Offset(RECTL r, LONG dx, LONG dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// The common body of the path calls: the area the drawing touches, the
// clip rectangles within it, and the target bitmap (the surface itself or
// a read-back copy of a device surface's area).
BOOL DrawPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* org, LINEATTRS* pla,
              ULONG mix, bool fill, FLONG flOptions) {
    if (!pso || !ppo) return FALSE;
    const BYTE fg = static_cast<BYTE>(mix & 0xFF);
    if (fg == R2_NOP) return TRUE;
    LONG grow = 1;
    if (!fill && pla && (pla->fl & LA_GEOMETRIC)) grow += static_cast<LONG>(TransLength(pxo, pla->elWidth.e)) + 1;
    RECTL area = Intersect(PathPixels(ppo, fill ? 0 : grow), SurfaceRect(pso));
    if (pco && pco->iDComplexity != DC_TRIVIAL) area = Intersect(area, pco->rclBounds);
    if (Empty(area)) return TRUE;
    std::vector<RECTL> clips = ClipRects(pco, area);
    if (clips.empty()) return TRUE;
    Mask mask;
    if (!Render(&mask, area, ppo, fill, flOptions, pla, pxo)) return FALSE;
    const BYTE rop3 = DelvoRop2ToRop3(fg);
    const bool transparent = ((mix >> 8) & 0xFF) == R2_NOP;
    if (pso->iType == STYPE_BITMAP) {
        if (!Bpp(pso->iBitmapFormat) || !pso->pvScan0) return FALSE;
        Painter paint;
        if (!paint.Init(pbo, pso->iBitmapFormat, org)) return FALSE;
        Compose(pso, area, &mask, clips, paint, rop3, transparent);
        return TRUE;
    }
    DeviceArea dev(pso, area);
    SURFOBJ* bm = dev.Open();
    if (!bm) return FALSE;
    Painter paint;
    POINTL o = org ? *org : POINTL{0, 0};
    o.x -= area.left;
    o.y -= area.top;
    if (!paint.Init(pbo, bm->iBitmapFormat, &o)) return FALSE;
    for (RECTL& c : clips) c = Offset(c, -area.left, -area.top);
    Compose(bm, {0, 0, area.right - area.left, area.bottom - area.top}, &mask, clips, paint, rop3, transparent);
    return dev.Close();
}

}  // namespace

bool DelvoEngPutPixel(SURFOBJ* so, LONG x, LONG y, ULONG v) {
    BYTE* r = Row(so, y);
    switch (so->iBitmapFormat) {
    case BMF_1BPP: {
        const BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
        r[x >> 3] = static_cast<BYTE>((v & 1) ? (r[x >> 3] | bit) : (r[x >> 3] & ~bit));
        return true;
    }
    case BMF_4BPP: {
        const int shift = (x & 1) ? 0 : 4;
        r[x >> 1] = static_cast<BYTE>((r[x >> 1] & ~(0xF << shift)) | ((v & 0xF) << shift));
        return true;
    }
    case BMF_8BPP: r[x] = static_cast<BYTE>(v); return true;
    case BMF_16BPP: std::memcpy(r + 2 * x, &v, 2); return true;
    case BMF_24BPP: std::memcpy(r + 3 * x, &v, 3); return true;
    case BMF_32BPP: std::memcpy(r + 4 * x, &v, 4); return true;
    default: return false;
    }
}

BYTE DelvoRop2ToRop3(ULONG rop2) {
    const ULONG t = (rop2 - 1) & 0x0F;  // bit (P << 1 | D) of t is the result
    BYTE rop3 = 0;
    for (int i = 0; i < 8; i++)
        if (t & (1u << (((i >> 2) << 1) | (i & 1)))) rop3 |= static_cast<BYTE>(1 << i);
    return rop3;
}

void DelvoEngRegisterBrush(EBrush* b, bool live) {
    std::lock_guard<std::mutex> g(gBrushLock);
    if (live)
        Brushes().insert(&b->bo);
    else
        Brushes().erase(&b->bo);
}

EBrush* DelvoEngBrush(BRUSHOBJ* pbo) {
    std::lock_guard<std::mutex> g(gBrushLock);
    return Brushes().count(pbo) ? reinterpret_cast<EBrush*>(pbo) : nullptr;
}

WINBASEAPI BOOL WINAPI EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                                   ULONG mix, FLONG flOptions) {
    return DrawPath(pso, ppo, pco, nullptr, pbo, pptlBrushOrg, nullptr, mix, true, flOptions);
}

WINBASEAPI BOOL WINAPI EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                                     POINTL* pptlBrushOrg, LINEATTRS* plineattrs, ULONG mix) {
    return DrawPath(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix, false, 0);
}

WINBASEAPI BOOL WINAPI EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                            BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                            POINTL* pptlBrushOrg, ULONG mixFill, FLONG flOptions) {
    // The outline is drawn for cosmetic and geometric lines alike, after the fill.
    if (!DrawPath(pso, ppo, pco, nullptr, pboFill, pptlBrushOrg, nullptr, mixFill, true, flOptions)) return FALSE;
    return DrawPath(pso, ppo, pco, pxo, pboStroke, pptlBrushOrg, plineattrs, mixFill, false, 0);
}

WINBASEAPI BOOL WINAPI EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ*,
                                 RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
                                 POINTL* pptlBrush, ULONG rop4) {
    if (!psoTrg || !prclTrg) return FALSE;
    const BYTE fgRop = static_cast<BYTE>(rop4 & 0xFF), bgRop = static_cast<BYTE>((rop4 >> 8) & 0xFF);
    if (RopNeedsSource(fgRop) || RopNeedsSource(bgRop)) {
        // Source blits come with the raster output; only the same-format
        // bitmap copy is served here.
        if (!psoSrc || !pptlSrc || psoSrc->iType != STYPE_BITMAP || psoSrc->iBitmapFormat != psoTrg->iBitmapFormat ||
            psoTrg->iType != STYPE_BITMAP) {
            SetLastError(ERROR_NOT_SUPPORTED);
            return FALSE;
        }
    }
    if (fgRop != bgRop && (!psoMask || psoMask->iBitmapFormat != BMF_1BPP)) return FALSE;
    RECTL want = *prclTrg;
    if (want.left > want.right) std::swap(want.left, want.right);
    if (want.top > want.bottom) std::swap(want.top, want.bottom);
    RECTL area = Intersect(want, SurfaceRect(psoTrg));
    if (pco && pco->iDComplexity != DC_TRIVIAL) area = Intersect(area, pco->rclBounds);
    if (Empty(area)) return TRUE;
    std::vector<RECTL> clips = ClipRects(pco, area);
    const LONG sdx = pptlSrc ? pptlSrc->x - want.left : 0, sdy = pptlSrc ? pptlSrc->y - want.top : 0;
    const LONG mdx = pptlMask ? pptlMask->x - want.left : 0, mdy = pptlMask ? pptlMask->y - want.top : 0;

    auto blit = [&](SURFOBJ* so, LONG ox, LONG oy, const POINTL* org) {
        Painter paint;
        const bool needP = RopNeedsPattern(fgRop) || RopNeedsPattern(bgRop);
        if (needP && !paint.Init(pbo, so->iBitmapFormat, org)) return false;
        const ULONG bits = Bpp(so->iBitmapFormat);
        for (const RECTL& c : clips)
            for (LONG y = c.top; y < c.bottom; y++)
                for (LONG x = c.left; x < c.right; x++) {
                    BYTE rop = fgRop;
                    if (fgRop != bgRop) {
                        const LONG mx = x + mdx, my = y + mdy;
                        const bool on = mx >= 0 && my >= 0 && mx < psoMask->sizlBitmap.cx &&
                                        my < psoMask->sizlBitmap.cy && GetPixel(psoMask, mx, my);
                        rop = on ? fgRop : bgRop;
                    }
                    bool background = false;
                    const ULONG p = needP ? paint.At(x - ox, y - oy, &background) : 0;
                    ULONG s = 0;
                    if (psoSrc && RopNeedsSource(rop)) {
                        const LONG sx = x + sdx, sy = y + sdy;
                        if (sx < 0 || sy < 0 || sx >= psoSrc->sizlBitmap.cx || sy >= psoSrc->sizlBitmap.cy) continue;
                        s = GetPixel(psoSrc, sx, sy);
                    }
                    const LONG tx = x - ox, ty = y - oy;
                    PutPixel(so, tx, ty, ApplyRop3(rop, p, s, GetPixel(so, tx, ty), bits));
                }
        return true;
    };
    if (psoTrg->iType == STYPE_BITMAP) {
        if (!Bpp(psoTrg->iBitmapFormat) || !psoTrg->pvScan0) return FALSE;
        return blit(psoTrg, 0, 0, pptlBrush) ? TRUE : FALSE;
    }
    DeviceArea dev(psoTrg, area);
    SURFOBJ* bm = dev.Open();
    if (!bm) return FALSE;
    POINTL org = pptlBrush ? *pptlBrush : POINTL{0, 0};
    org.x -= area.left;
    org.y -= area.top;
    if (!blit(bm, area.left, area.top, &org)) return FALSE;
    return dev.Close();
}

WINBASEAPI BOOL WINAPI EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                                   POINTL* pptlSrc) {
    return EngBitBlt(psoDest, psoSrc, nullptr, pco, pxlo, prclDest, pptlSrc, nullptr, nullptr, nullptr, 0xCCCC);
}
