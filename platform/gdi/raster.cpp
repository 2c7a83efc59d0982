// The engine's own drawing: paths are turned into a one-bit coverage mask
// (the geometry: fill rules, widths, joins, caps and dashes, without
// antialiasing) and the brush is applied through that mask with the raster
// operation, pixel by pixel, on bitmaps of every depth. A
// driver's device surface is drawn on a bitmap of the area read back
// through the driver's DrvCopyBits and written back the same way.
#include "raster.h"
#include "spans.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>

// When set, Compose takes the pixel-by-pixel reference path instead of the row-at-a-time span
// path.
bool g_DelvoEngPixelwise = false;

namespace {

// Guards the set of registered brushes, which DelvoEngRegisterBrush changes and DelvoEngBrush
// reads.
std::mutex gBrushLock;
std::set<const BRUSHOBJ*>& Brushes() {
    // The set is heap-allocated and never destroyed, so it stays usable while other statics are
    // being destroyed.
    static auto* s = new std::set<const BRUSHOBJ*>;
    return *s;
}

ULONG Bpp(ULONG format) { return DelvoEngBpp(format); }

BYTE* Row(const SURFOBJ* so, LONG y) { return static_cast<BYTE*>(so->pvScan0) + y * so->lDelta; }

ULONG GetPixel(const SURFOBJ* so, LONG x, LONG y) { return DelvoEngGetPixel(so, x, y); }

void PutPixel(SURFOBJ* so, LONG x, LONG y, ULONG v) { DelvoEngPutPixel(so, x, y, v); }

ULONG PixelOf(ULONG format, ULONG rgb) { return DelvoEngPixelOf(format, rgb); }

ULONG ApplyRop3(BYTE rop, ULONG p, ULONG s, ULONG d, ULONG bits) { return DelvoEngApplyRop3(rop, p, s, d, bits); }

// The 8 x 8 hatch cells of the engine, 1 = the hatch line.
bool HatchBit(ULONG style, LONG x, LONG y) {
    switch (style) {
    case HS_HORIZONTAL: return y == 3;
    case HS_VERTICAL: return x == 3;
    case HS_FDIAGONAL: return x == y;
    case HS_BDIAGONAL: return x == 7 - y;
    case HS_CROSS: return x == 3 || y == 3;
    // Any other style draws both diagonals.
    default: return x == y || x == 7 - y;
    }
}

using Painter = DelvoEngPainter;

RECTL Intersect(const RECTL& a, const RECTL& b) { return DelvoEngIntersect(a, b); }

bool Empty(const RECTL& r) { return DelvoEngEmpty(r); }

std::vector<RECTL> ClipRects(CLIPOBJ* pco, const RECTL& area) { return DelvoEngClipRects(pco, area); }

// Where a drawing lands: bounds of the path in pixels, one pixel of margin
// for strokes added by the caller.
RECTL PathPixels(PATHOBJ* ppo, LONG grow) {
    RECTFX b;
    PATHOBJ_vGetBounds(ppo, &b);
    // FIX values are 28.4, so >> 4 floors to a pixel, and right and bottom get +1 to become
    // exclusive. For example, xRight = 0x55 (5.3125) gives right = 6 before grow is added.
    return {(b.xLeft >> 4) - grow, (b.yTop >> 4) - grow, (b.xRight >> 4) + 1 + grow, (b.yBottom >> 4) + 1 + grow};
}

// A fill covers the pixels whose centres lie inside the figure; a line runs
// through the centres of the pixels it names.
void AddPath(cairo_t* cr, PATHOBJ* ppo, const RECTL& origin, double centre) {
    // centre is 0 for fills and 0.5 for strokes. The half pixel puts whole-pixel coordinates at
    // pixel centres: x = 3 with origin.left = 2 maps to 1.0 for a fill and to 1.5, the middle of
    // mask column 1, for a line.
    const double ox = origin.left - centre, oy = origin.top - centre;
    auto X = [&](FIX v) { return v / 16.0 - ox; };
    auto Y = [&](FIX v) { return v / 16.0 - oy; };
    PATHOBJ_vEnumStart(ppo);
    PATHDATA pd;
    BOOL more;
    do {
        more = PATHOBJ_bEnum(ppo, &pd);
        ULONG i = 0;
        // Only a record that begins a subpath starts with its move point; a continuing record
        // draws from its first point on.
        if (pd.count && (pd.flags & PD_BEGINSUBPATH)) {
            cairo_move_to(cr, X(pd.pptfx[0].x), Y(pd.pptfx[0].y));
            i = 1;
        }
        if (pd.flags & PD_BEZIERS) {
            // Bézier points are taken three at a time, with the current point as the first control
            // point; a trailing group of fewer than three is not drawn.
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
    // Measures the vector (len, 0) through the transform's linear part. With no transform it is
    // len; with eM11 = 2 and eM12 = 0 it is 2 * len.
    const double a = m.eM11 * len, b = m.eM12 * len;
    return std::sqrt(a * a + b * b);
}

// Coverage of the figure over area: a bit a pixel, rows of stride bytes.
struct Mask {
    cairo_surface_t* s = nullptr;
    // Reads are valid only after Render has set data and stride.
    const unsigned char* data = nullptr;  // set once rendered
    int stride = 0;
    ~Mask() {
        if (s) cairo_surface_destroy(s);
    }
    bool At(LONG x, LONG y) const {  // area-relative
        const unsigned char* d = data + y * stride;
        // The word holding pixel x is word x >> 5 of the row.
        const uint32_t word = reinterpret_cast<const uint32_t*>(d)[x >> 5];
        // cairo keeps A1 bits in native 32-bit words, first pixel in the
        // low bit on little-endian machines and in the high bit elsewhere.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        return (word >> (x & 31)) & 1;
#else
        return (word >> (31 - (x & 31))) & 1;
#endif
    }
};

bool Render(Mask* m, const RECTL& area, PATHOBJ* ppo, bool fill, FLONG flOptions, LINEATTRS* pla, XFORMOBJ* pxo) {
    // The A1 surface is sized to area, and the path is drawn in area-relative coordinates.
    m->s = cairo_image_surface_create(CAIRO_FORMAT_A1, area.right - area.left, area.bottom - area.top);
    if (cairo_surface_status(m->s) != CAIRO_STATUS_SUCCESS) return false;
    cairo_t* cr = cairo_create(m->s);
    // Without antialiasing each pixel is either covered or not, which is all one bit can hold.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    AddPath(cr, ppo, area, fill ? 0.0 : 0.5);
    if (fill) {
        cairo_set_fill_rule(cr, flOptions & FP_WINDINGMODE ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cr);
    } else {
        const bool geometric = pla && (pla->fl & LA_GEOMETRIC);
        double width = 1;
        // A geometric width below one pixel is raised to one.
        if (geometric) width = std::max(1.0, TransLength(pxo, pla->elWidth.e));
        cairo_set_line_width(cr, width);
        if (geometric) {
            cairo_set_line_join(cr, pla->iJoin == JOIN_ROUND   ? CAIRO_LINE_JOIN_ROUND
                                    : pla->iJoin == JOIN_BEVEL ? CAIRO_LINE_JOIN_BEVEL
                                                               : CAIRO_LINE_JOIN_MITER);
            // A miter limit below 1 leaves cairo's default in place.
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
            // LA_ALTERNATE lights every other pixel.
            dash = {1, 1};
        } else if (pla && pla->cstyle && pla->pstyle && pla->cstyle <= 64) {
            for (ULONG i = 0; i < pla->cstyle; i++)
                dash.push_back(geometric ? TransLength(pxo, pla->pstyle[i].e) : pla->pstyle[i].l);
            // cairo's dash array alternates on and off starting with on, so a zero-length first
            // dash makes the pattern open with a gap.
            if (pla->fl & LA_STARTGAP) dash.insert(dash.begin(), 0.0);
            phase = geometric ? TransLength(pxo, pla->elStyleState.e) : pla->elStyleState.l;
        }
        bool anyOn = false;
        // cairo rejects a dash array whose entries are all zero, so such a style is drawn as a
        // solid line.
        for (double d : dash) anyOn = anyOn || d > 0;
        if (!dash.empty() && anyOn) {
            // Dashes of a cosmetic line count whole pixels from the first
            // pixel's edge, and end there without caps.
            if (!geometric) {
                double total = 0;
                for (double d : dash) total += d;
                // The extra 0.5 accounts for lines running through pixel centres, and fmod keeps
                // the phase within one period. For example, dashes {3, 1} with phase 0 give 0.5 of
                // 4.
                phase = std::fmod(phase + 0.5, total);
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
            }
            cairo_set_dash(cr, dash.data(), static_cast<int>(dash.size()), phase);
        }
        cairo_stroke(cr);
    }
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    // The surface is flushed before its bytes are read directly.
    cairo_surface_flush(m->s);
    m->data = cairo_image_surface_get_data(m->s);
    m->stride = cairo_image_surface_get_stride(m->s);
    return ok;
}

void ComposePixelwise(SURFOBJ* so, const RECTL& area, const Mask* m, const std::vector<RECTL>& clips,
                      const Painter& paint, BYTE rop3, bool bgTransparent);

// The coverage of area-relative row y as a bit string, first pixel in the
// high bit of the first byte (cairo keeps the first pixel of each 32-bit
// word in its low bit on little-endian machines).
void MaskRow(const Mask* m, LONG y, LONG width, std::vector<BYTE>* out) {
    // Reverses the bit order of a byte, e.g. 0x01 -> 0x80 and 0x03 -> 0xC0.
    static const auto kReverse = [] {
        std::array<BYTE, 256> t{};
        for (int i = 0; i < 256; i++) {
            int r = 0;
            for (int b = 0; b < 8; b++)
                if (i & (1 << b)) r |= 0x80 >> b;
            t[i] = static_cast<BYTE>(r);
        }
        return t;
    }();
    // Rounds the row up to whole bytes: 13 pixels need 2.
    const size_t n = (static_cast<size_t>(width) + 7) / 8;
    out->resize(n);
    const unsigned char* d = m->data + static_cast<ptrdiff_t>(y) * m->stride;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // On little-endian machines the first pixel is the low bit of the first byte, so reversing
    // each byte makes it the high bit. On big-endian machines the bytes already read high bit
    // first.
    for (size_t i = 0; i < n; i++) (*out)[i] = kReverse[d[i]];
#else
    std::memcpy(out->data(), d, n);
#endif
}

// Compose a row at a time for a format known at compile time: the pattern
// row, the coverage (clip, mask, and the pattern's background when that
// is transparent) widened to the format's bits, then the ROP3 over words.
template <ULONG F>
void ComposeSpans(SURFOBJ* so, const RECTL& area, const Mask* m, const std::vector<RECTL>& clips, const Painter& paint,
                  BYTE rop3, bool bgTransparent) {
    constexpr ULONG bpp = delvo_span::kBpp<F>;
    // The all-ones pixel for the format, used to mark a covered pixel in the coverage row.
    constexpr ULONG ones = bpp >= 32 ? 0xFFFFFFFF : (1u << bpp) - 1;
    // fg is the requested ROP3; keep is 0xAA, whose result is the destination. Both are passed to
    // RopBytes with the coverage row.
    const delvo_span::Rop3<uint64_t> fg(rop3), keep(0xAA);
    std::vector<BYTE> pRow, sRow, mRow, cov, pbg;
    std::vector<ULONG> pv;
    for (const RECTL& c : clips) {
        const LONG w = c.right - c.left;
        const ULONG bit0 = static_cast<ULONG>(c.left) * bpp, bitEnd = static_cast<ULONG>(c.right) * bpp;
        // The rectangle's pixels span bytes byte0 to byte0 + n, with lead bits before the first
        // pixel. At 4 bpp with left = 3 and right = 8: bit0 = 12, bitEnd = 32, byte0 = 1, n = 3,
        // lead = 4.
        const ULONG byte0 = bit0 >> 3, n = ((bitEnd + 7) >> 3) - byte0, lead = bit0 & 7;
        // leadPx is the pixel at which c.left sits within byte0, which is 1 in the example above.
        // It is 0 for formats of 8 bits or more.
        const LONG leadPx = static_cast<LONG>(lead / bpp);
        pRow.assign(n, 0);
        // The source row stays zero because a path drawing has no source.
        sRow.assign(n, 0);
        mRow.assign(n, 0);
        pv.resize(w);
        pbg.resize(w);
        auto pattern = [&](LONG y) {
            paint.Row(y, c.left, c.right, pv.data(), pbg.data());
            for (LONG i = 0; i < w; i++) delvo_span::Put<F>(pRow.data(), leadPx + i, pv[i]);
        };
        // A solid brush gives the same pattern row on every line, so it is built once.
        if (paint.Solid()) pattern(c.top);
        // Per-pixel background tests are needed only for a patterned brush whose background is
        // transparent.
        const bool perPixel = !paint.Solid() && bgTransparent;
        for (LONG y = c.top; y < c.bottom; y++) {
            if (!paint.Solid()) pattern(y);
            std::fill(mRow.begin(), mRow.end(), 0);
            // cov holds the whole area row, so it is indexed by the rectangle's offset c.left -
            // area.left.
            if (m) MaskRow(m, y - area.top, area.right - area.left, &cov);
            if constexpr (F == BMF_1BPP) {
                // At one bit per pixel the coverage bits are already pixel-sized, so they are
                // copied as they are.
                if (m)
                    delvo_span::CopyBits(mRow.data(), lead, cov.data(), static_cast<ULONG>(c.left - area.left),
                                         static_cast<ULONG>(w));
                else
                    delvo_span::FillBits(mRow.data(), lead, lead + static_cast<ULONG>(w), 0xFF);
                if (perPixel)
                    for (LONG i = 0; i < w; i++)
                        if (pbg[i]) delvo_span::Put<F>(mRow.data(), leadPx + i, 0);
            } else {
                for (LONG i = 0; i < w; i++) {
                    const LONG mx = c.left - area.left + i;
                    // Pixels the mask leaves uncovered get no coverage bits and keep their value.
                    if (m && !delvo_span::Get<BMF_1BPP>(cov.data(), mx)) continue;
                    if (perPixel && pbg[i]) continue;
                    delvo_span::Put<F>(mRow.data(), leadPx + i, ones);
                }
            }
            // byte0 moves the row pointer to the first byte the rectangle touches.
            delvo_span::RopBytes(delvo_span::RowOf(so, y) + byte0, pRow.data(), sRow.data(), mRow.data(), n, fg, keep);
        }
    }
}

// Applies a ROP3 (foreground) through the mask, with the brush, onto the
// bitmap. Where the brush's pattern is background and bgTransparent is
// set, the pixel stays.
void Compose(SURFOBJ* so, const RECTL& area, const Mask* m, const std::vector<RECTL>& clips, const Painter& paint,
             BYTE rop3, bool bgTransparent) {
    if (!g_DelvoEngPixelwise) {
        delvo_span::WithFormat(so->iBitmapFormat, [&](auto f) {
            ComposeSpans<decltype(f)::value>(so, area, m, clips, paint, rop3, bgTransparent);
        });
        return;
    }
    ComposePixelwise(so, area, m, clips, paint, rop3, bgTransparent);
}

// The reference: pixel by pixel through the engine's pixel calls.
void ComposePixelwise(SURFOBJ* so, const RECTL& area, const Mask* m, const std::vector<RECTL>& clips, const Painter& paint,
             BYTE rop3, bool bgTransparent) {
    // Bpp gives the depth, so ApplyRop3 can cut its result to that many bits.
    const ULONG bits = Bpp(so->iBitmapFormat);
    for (const RECTL& c : clips)
        for (LONG y = c.top; y < c.bottom; y++)
            for (LONG x = c.left; x < c.right; x++) {
                // A null mask covers every pixel of the clip rectangles.
                if (m && !m->At(x - area.left, y - area.top)) continue;
                bool background;
                const ULONG p = paint.At(x, y, &background);
                if (background && bgTransparent) continue;
                const ULONG d = GetPixel(so, x, y);
                // Passes 0 as the source, since a path drawing has none.
                PutPixel(so, x, y, ApplyRop3(rop3, p, 0, d, bits));
            }
}

using DeviceArea = DelvoEngDeviceArea;

RECTL SurfaceRect(const SURFOBJ* so) { return {0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy}; }

RECTL Offset(RECTL r, LONG dx, LONG dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// The common body of the path calls: the area the drawing touches, the
// clip rectangles within it, and the target bitmap (the surface itself or
// a read-back copy of a device surface's area).
BOOL DrawPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* org, LINEATTRS* pla,
              ULONG mix, bool fill, FLONG flOptions) {
    if (!pso || !ppo) return FALSE;
    // The low byte of mix is the foreground ROP2, and the next byte is the background's.
    const BYTE fg = static_cast<BYTE>(mix & 0xFF);
    // A foreground of R2_NOP changes nothing, so it succeeds without drawing.
    if (fg == R2_NOP) return TRUE;
    LONG grow = 1;
    // A geometric line widens the margin by its transformed width plus one pixel, on top of the
    // base pixel.
    if (!fill && pla && (pla->fl & LA_GEOMETRIC)) grow += static_cast<LONG>(TransLength(pxo, pla->elWidth.e)) + 1;
    // Fills use the path's exact pixel bounds; strokes add the margin.
    RECTL area = Intersect(PathPixels(ppo, fill ? 0 : grow), SurfaceRect(pso));
    if (pco && pco->iDComplexity != DC_TRIVIAL) area = Intersect(area, pco->rclBounds);
    if (Empty(area)) return TRUE;
    std::vector<RECTL> clips = ClipRects(pco, area);
    if (clips.empty()) return TRUE;
    Mask mask;
    if (!Render(&mask, area, ppo, fill, flOptions, pla, pxo)) return FALSE;
    const BYTE rop3 = DelvoRop2ToRop3(fg);
    // A background mix of R2_NOP leaves the brush pattern's background pixels untouched.
    const bool transparent = ((mix >> 8) & 0xFF) == R2_NOP;
    if (pso->iType == STYPE_BITMAP) {
        // An unknown format (Bpp 0) or a bitmap without bits fails the call.
        if (!Bpp(pso->iBitmapFormat) || !pso->pvScan0) return FALSE;
        Painter paint;
        if (!paint.Init(pbo, pso->iBitmapFormat, org)) return FALSE;
        Compose(pso, area, &mask, clips, paint, rop3, transparent);
        return TRUE;
    }
    // A device surface is drawn by reading the area into a bitmap, composing there and copying it
    // back.
    DeviceArea dev(pso, area);
    SURFOBJ* bm = dev.Open();
    if (!bm) return FALSE;
    Painter paint;
    POINTL o = org ? *org : POINTL{0, 0};
    o.x -= area.left;
    // The brush origin is shifted with the area, so pattern alignment matches device coordinates.
    // With org (0,0) and area.left = 10, o.x = -10, so bitmap column 0 samples pattern column 2,
    // the same column device x = 10 would sample.
    o.y -= area.top;
    if (!paint.Init(pbo, bm->iBitmapFormat, &o)) return FALSE;
    // The clip rectangles move to bitmap coordinates, as the area does.
    for (RECTL& c : clips) c = Offset(c, -area.left, -area.top);
    Compose(bm, {0, 0, area.right - area.left, area.bottom - area.top}, &mask, clips, paint, rop3, transparent);
    return dev.Close();
}

}  // namespace

bool DelvoEngPutPixel(SURFOBJ* so, LONG x, LONG y, ULONG v) {
    BYTE* r = Row(so, y);
    switch (so->iBitmapFormat) {
    case BMF_1BPP: {
        // One-bit rows hold the first pixel in the high bit of each byte.
        const BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
        r[x >> 3] = static_cast<BYTE>((v & 1) ? (r[x >> 3] | bit) : (r[x >> 3] & ~bit));
        return true;
    }
    case BMF_4BPP: {
        // Four-bit rows hold an even x in the high nibble and an odd x in the low nibble.
        const int shift = (x & 1) ? 0 : 4;
        r[x >> 1] = static_cast<BYTE>((r[x >> 1] & ~(0xF << shift)) | ((v & 0xF) << shift));
        return true;
    }
    case BMF_8BPP: r[x] = static_cast<BYTE>(v); return true;
    // On little-endian machines memcpy stores the low bytes of v, low byte first, the order
    // DelvoEngGetPixel reads back.
    case BMF_16BPP: std::memcpy(r + 2 * x, &v, 2); return true;
    case BMF_24BPP: std::memcpy(r + 3 * x, &v, 3); return true;
    case BMF_32BPP: std::memcpy(r + 4 * x, &v, 4); return true;
    // An unknown format writes nothing and answers false.
    default: return false;
    }
}

BYTE DelvoRop2ToRop3(ULONG rop2) {
    // ROP2 codes 1 to 16 become a 4-bit truth table t = rop2 - 1.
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
    // Only a registered BRUSHOBJ maps back to its EBrush. The reinterpret_cast returns b only
    // while bo sits at the start of EBrush.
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
    // The outline is drawn after the fill, so it lies on top.
    return DrawPath(pso, ppo, pco, pxo, pboStroke, pptlBrushOrg, plineattrs, mixFill, false, 0);
}

// ---- pixels, colours and areas ---------------------------------------------------

ULONG DelvoEngBpp(ULONG format) {
    switch (format) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    // 0 marks an unsupported format, which callers check before drawing.
    default: return 0;
    }
}

ULONG DelvoEngGetPixel(const SURFOBJ* so, LONG x, LONG y) {
    const BYTE* r = Row(so, y);
    switch (so->iBitmapFormat) {
    // Reads the bit and nibble orders that DelvoEngPutPixel writes.
    case BMF_1BPP: return (r[x >> 3] >> (7 - (x & 7))) & 1;
    case BMF_4BPP: return (x & 1) ? r[x >> 1] & 0xF : r[x >> 1] >> 4;
    case BMF_8BPP: return r[x];
    // Multi-byte pixels are assembled from low byte first, whatever the machine's byte order.
    case BMF_16BPP: return r[2 * x] | (r[2 * x + 1] << 8);
    case BMF_24BPP: return r[3 * x] | (r[3 * x + 1] << 8) | (r[3 * x + 2] << 16);
    case BMF_32BPP: return r[4 * x] | (r[4 * x + 1] << 8) | (r[4 * x + 2] << 16) | (static_cast<ULONG>(r[4 * x + 3]) << 24);
    default: return 0;
    }
}

ULONG DelvoEngPixelOf(ULONG format, ULONG rgb) { return delvo_span::PixelOf(format, rgb); }

ULONG DelvoEngColourOf(ULONG format, ULONG v, ULONG iSrcType) { return delvo_span::ColourOf(format, v, iSrcType); }

ULONG DelvoEngApplyRop3(BYTE rop, ULONG p, ULONG s, ULONG d, ULONG bits) {
    ULONG res = 0;
    for (int i = 0; i < 8; i++)
        if (rop & (1 << i)) res |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    // Bits above the pixel depth are cut off.
    return bits >= 32 ? res : res & ((1u << bits) - 1);
}

RECTL DelvoEngIntersect(const RECTL& a, const RECTL& b) {
    RECTL r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
    // An empty intersection becomes the zero rectangle, so every empty result compares the same.
    if (r.right <= r.left || r.bottom <= r.top) r = {0, 0, 0, 0};
    return r;
}

RECTL DelvoEngDrawArea(const SURFOBJ* pso, const RECTL& r, const CLIPOBJ* pco) {
    RECTL area = DelvoEngIntersect(r, {0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy});
    if (pco && pco->iDComplexity != DC_TRIVIAL) area = DelvoEngIntersect(area, pco->rclBounds);
    return area;
}

std::vector<RECTL> DelvoEngClipRects(CLIPOBJ* pco, const RECTL& area) {
    std::vector<RECTL> out;
    // With no clip or a trivial one, the whole area is the only rectangle.
    if (!pco || pco->iDComplexity == DC_TRIVIAL) {
        if (!Empty(area)) out.push_back(area);
        return out;
    }
    if (pco->iDComplexity == DC_RECT) {
        RECTL r = Intersect(pco->rclBounds, area);
        if (!Empty(r)) out.push_back(r);
        return out;
    }
    // Anything more complex than a rectangle is enumerated as a list of rectangles.
    CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, 0);
    ENUMRECTS er;
    BOOL more;
    do {
        // ENUMRECTS declares room for one rectangle, so each call returns at most one.
        more = CLIPOBJ_bEnum(pco, sizeof er, reinterpret_cast<ULONG*>(&er));
        for (ULONG i = 0; i < er.c; i++) {
            RECTL r = Intersect(er.arcl[i], area);
            if (!Empty(r)) out.push_back(r);
        }
    } while (more);
    return out;
}

// ---- brushes as pixels -----------------------------------------------------------

bool DelvoEngPainter::Init(BRUSHOBJ* pbo, ULONG fmt, const POINTL* brushOrg) {
    format_ = fmt;
    if (brushOrg) org_ = *brushOrg;
    // A null brush paints solid black.
    if (!pbo) {
        color_ = PixelOf(fmt, 0);
        return true;
    }
    // An iSolidColor of 0xFFFFFFFF marks a brush that is not solid.
    if (pbo->iSolidColor != 0xFFFFFFFF) {
        color_ = PixelOf(fmt, pbo->iSolidColor);
        return true;
    }
    brush_ = DelvoEngBrush(pbo);
    // An unregistered non-solid brush cannot be painted, so Init fails.
    if (!brush_) return false;
    // A solid colour handed to the driver to realise as its dither: the
    // engine itself paints it as the colour.
    if (brush_->iHatch & RB_DITHERCOLOR) {
        color_ = PixelOf(fmt, brush_->iHatch & 0xFFFFFF);
        return true;
    }
    solid_ = false;
    // xlate[0] is the background colour and xlate[1] the foreground, used by hatches and one-bit
    // patterns.
    bg_ = PixelOf(fmt, brush_->xlate[0]);
    fg_ = PixelOf(fmt, brush_->xlate[1]);
    // Styles from HS_DDI_MAX on draw with a pattern bitmap instead of a hatch; the pattern stays
    // locked until the painter is destroyed.
    if (brush_->iHatch >= HS_DDI_MAX) {
        pattern_ = brush_->hpattern ? EngLockSurface(reinterpret_cast<HSURF>(brush_->hpattern)) : nullptr;
        if (!pattern_ || !Bpp(pattern_->iBitmapFormat)) return false;
    }
    return true;
}

DelvoEngPainter::~DelvoEngPainter() {
    if (pattern_) EngUnlockSurface(const_cast<SURFOBJ*>(pattern_));
}

ULONG DelvoEngPainter::At(LONG x, LONG y, bool* background) const {
    *background = false;
    if (solid_) return color_;
    if (!pattern_) {
        // Adding 8 before the second % keeps the offset within 0-7 for negative values: x = 1 with
        // org 5 gives 4.
        const LONG px = ((x - org_.x) % 8 + 8) % 8, py = ((y - org_.y) % 8 + 8) % 8;
        *background = !HatchBit(brush_->iHatch, px, py);
        return *background ? bg_ : fg_;
    }
    const LONG w = pattern_->sizlBitmap.cx, h = pattern_->sizlBitmap.cy;
    const LONG px = ((x - org_.x) % w + w) % w, py = ((y - org_.y) % h + h) % h;
    const ULONG v = GetPixel(pattern_, px, py);
    if (pattern_->iBitmapFormat == BMF_1BPP) {
        *background = v == 0;
        return v ? fg_ : bg_;
    }
    // An indexed pattern uses its own colours, and an index past them is black.
    if (!brush_->colours.empty()) return PixelOf(format_, v < brush_->colours.size() ? brush_->colours[v] : 0);
    return PixelOf(format_, DelvoEngColourOf(pattern_->iBitmapFormat, v, 0));
}

void DelvoEngPainter::Row(LONG y, LONG x0, LONG x1, ULONG* v, BYTE* background) const {
    const LONG n = x1 - x0;
    if (solid_) {
        std::fill(v, v + n, color_);
        std::memset(background, 0, static_cast<size_t>(n));
        return;
    }
    if (!pattern_) {
        const LONG py = ((y - org_.y) % 8 + 8) % 8;
        LONG px = ((x0 - org_.x) % 8 + 8) % 8;
        // The hatch column wraps from 7 back to 0.
        for (LONG i = 0; i < n; i++, px = (px + 1) & 7) {
            background[i] = !HatchBit(brush_->iHatch, px, py);
            v[i] = background[i] ? bg_ : fg_;
        }
        return;
    }
    const LONG w = pattern_->sizlBitmap.cx, h = pattern_->sizlBitmap.cy;
    const LONG py = ((y - org_.y) % h + h) % h;
    LONG px = ((x0 - org_.x) % w + w) % w;
    const BYTE* row = delvo_span::RowOf(pattern_, py);
    const ULONG pf = pattern_->iBitmapFormat;
    delvo_span::WithFormat(pf, [&](auto f) {
        constexpr ULONG F = decltype(f)::value;
        for (LONG i = 0; i < n; i++) {
            const ULONG p = delvo_span::Get<F>(row, px);
            if constexpr (F == BMF_1BPP) {
                background[i] = p == 0;
                v[i] = p ? fg_ : bg_;
            } else if (!brush_->colours.empty()) {
                // An indexed pattern's own colours; a value past them is black.
                background[i] = 0;
                v[i] = delvo_span::PixelOf(format_, p < brush_->colours.size() ? brush_->colours[p] : 0);
            } else {
                background[i] = 0;
                v[i] = delvo_span::PixelOf(format_, delvo_span::ColourOf(F, p, 0));
            }
            // The pattern column wraps at the pattern's width.
            if (++px == w) px = 0;
        }
    });
}

// ---- device areas ------------------------------------------------------------------

DelvoEngDeviceArea::~DelvoEngDeviceArea() {
    // The surface is unlocked before its bitmap is deleted.
    if (so_) EngUnlockSurface(so_);
    if (hbm_) EngDeleteSurface(reinterpret_cast<HSURF>(hbm_));
}

SURFOBJ* DelvoEngDeviceArea::Open(ULONG format, bool readBack) {
    copy_ = reinterpret_cast<PFN_DrvCopyBits>(
        reinterpret_cast<void*>(DelvoEngDriverEntry(dev_->hdev, INDEX_DrvCopyBits)));
    // Without a format the device's own is used, or 24 bpp when the device's format is unknown.
    if (!format) format = Bpp(dev_->iBitmapFormat) ? dev_->iBitmapFormat : BMF_24BPP;
    // The device must provide DrvCopyBits, which is used for both the read-back and the
    // write-back.
    if (!copy_) return nullptr;
    hbm_ = EngCreateBitmap({area_.right - area_.left, area_.bottom - area_.top}, 0, format, BMF_TOPDOWN, nullptr);
    so_ = hbm_ ? EngLockSurface(reinterpret_cast<HSURF>(hbm_)) : nullptr;
    if (!so_) return nullptr;
    RECTL dst{0, 0, area_.right - area_.left, area_.bottom - area_.top};
    POINTL src{area_.left, area_.top};
    // Without readBack the device is not read, and the bitmap keeps whatever EngCreateBitmap gave
    // it.
    if (readBack && !copy_(so_, dev_, nullptr, nullptr, &dst, &src)) return nullptr;
    return so_;
}

BOOL DelvoEngDeviceArea::Close(CLIPOBJ* pco, XLATEOBJ* pxlo) {
    RECTL dst = area_;
    POINTL src{0, 0};
    // Writes the bitmap back to the device area through DrvCopyBits. This relies on Open having
    // succeeded, since it uses copy_ and so_.
    return copy_(dev_, so_, pco, pxlo, &dst, &src);
}
