// Drawing on a printer device context: pens, brushes, regions, the current
// position and paths of the application turned into the driver's hooked
// path calls (or the engine's own drawing when the driver hooks none).
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "dcstate.h"

namespace delvo_gdi {

// The state object is created on first use and never deleted, so it stays valid even while other
// static objects are being destroyed.
State& S() {
    static State* s = new State;
    return *s;
}

// Returns null both for an unknown handle and for a handle of another kind, so a brush handle
// looked up as a pen is treated as absent. The pointer stays valid until that map entry is erased.
Obj* Find(ULONG_PTR h, Obj::Kind k) {
    auto it = S().objs.find(h);
    return it == S().objs.end() || it->second.kind != k ? nullptr : &it->second;
}

ULONG_PTR NewObj(Obj&& o) {
    // Handles step by 4 from the running counter and are never reused. Every caller in this file
    // takes S().lock before calling this, because the function does not lock.
    ULONG_PTR h = S().next += 4;
    S().objs.emplace(h, std::move(o));
    return h;
}

// The engine decides whether the HDC is valid. The per-DC record is created with default values on
// first use through operator[]. When hooks is given, it receives the driver's hook flags.
Dc* DcOf(HDC hdc, SURFOBJ** so, FLONG* hooks) {
    SURFOBJ* s = DelvoEngDcSurface(hdc, hooks);
    if (!s) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (so) *so = s;
    return &S().dcs[Key(hdc)];
}

// Returns null when the clip region is empty, since nothing can be drawn. Otherwise it returns a
// clip object that the caller must free with EngDeleteClip; it carries rectangles only when the DC
// is clipped.
CLIPOBJ* DcClip(Dc* dc) {
    if (dc->clipped && dc->clip.empty()) return nullptr;
    CLIPOBJ* pco = EngCreateClip();
    if (dc->clipped) EngSetClipRects(pco, static_cast<ULONG>(dc->clip.size()), dc->clip.data());
    return pco;
}

// Uses row vectors (x' = x*eM11 + y*eM21 + eDx) and rounds to whole pixels. Example: with eM11 =
// eM22 = 2 and eDx = 10, the point (3,4) maps to (16,8).
POINTL DcToDevice(const Dc* dc, LONG x, LONG y) {
    const XFORM& m = dc->world;
    return {static_cast<LONG>(std::lround(x * m.eM11 + y * m.eM21 + m.eDx)),
            static_cast<LONG>(std::lround(x * m.eM12 + y * m.eM22 + m.eDy))};
}

// Null unless the driver hooked the call, so callers fall back to the engine.
PFN DcDriverEntry(SURFOBJ* so, FLONG hooks, ULONG index, FLONG hook) {
    return (hooks & hook) ? DelvoEngDriverEntry(so->hdev, index) : nullptr;
}

}  // namespace delvo_gdi

namespace {

using namespace delvo_gdi;


// Signatures used to cast the untyped driver entry points before calling them.
typedef BOOL (*PFN_DrvStrokePath)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, ULONG);
typedef BOOL (*PFN_DrvFillPath)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, ULONG, FLONG);
typedef BOOL (*PFN_DrvStrokeAndFillPath)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*,
                                         POINTL*, ULONG, FLONG);

// A logical point in device 28.4 through the world transform.
POINTFIX Map(const XFORM& m, double x, double y) {
    // Same mapping as DcToDevice, scaled by 16 into 28.4 fixed point. Example: with the identity
    // transform, (1.5, 2) becomes (24, 32).
    return {static_cast<FIX>(std::lround((x * m.eM11 + y * m.eM21 + m.eDx) * 16)),
            static_cast<FIX>(std::lround((x * m.eM12 + y * m.eM22 + m.eDy) * 16))};
}

// Uses find rather than operator[], so it never creates a DC record; an unknown DC gets the
// identity transform.
XFORM WorldOf(HDC hdc) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    auto it = S().dcs.find(Key(hdc));
    return it == S().dcs.end() ? XFORM{1, 0, 0, 1, 0, 0} : it->second.world;
}

// The figure of one call, in device coordinates: appended to the DC's path,
// or drawn at once.
struct Figure {
    // The Figure owns this path and deletes it in its destructor, after the figure has been drawn
    // or copied.
    PATHOBJ* p = EngCreatePath();
    XFORM m;
    // The transform is read once, at construction. Every point added later uses that snapshot,
    // even if the DC's transform changes in the meantime.
    explicit Figure(HDC hdc) : m(WorldOf(hdc)) {}
    ~Figure() {
        if (p) EngDeletePath(p);
    }
    POINTFIX At(double x, double y) const { return Map(m, x, y); }
    void Move(LONG x, LONG y) { PATHOBJ_bMoveTo(p, At(x, y)); }
    // All points are mapped into a temporary array first, so the path gets a single polyline
    // record.
    void Lines(const POINT* pt, int n) {
        std::vector<POINTFIX> v;
        for (int i = 0; i < n; i++) v.push_back(At(pt[i].x, pt[i].y));
        PATHOBJ_bPolyLineTo(p, v.data(), static_cast<ULONG>(v.size()));
    }
    void Close() { PATHOBJ_bCloseFigure(p); }
};

// Copies the records of a figure into the DC's path.
void AppendTo(PATHOBJ* dst, PATHOBJ* src) {
    // The do/while loop copies the last batch too, because PATHOBJ_bEnum returns FALSE together
    // with its final records. Batches with no points are skipped. The cast assumes dst is an
    // engine path of type EPath.
    PATHOBJ_vEnumStart(src);
    PATHDATA pd;
    BOOL more;
    do {
        more = PATHOBJ_bEnum(src, &pd);
        if (pd.count) EPath::Append(reinterpret_cast<EPath*>(dst), pd.flags, pd.pptfx, pd.count);
    } while (more);
}

// Fills LINEATTRS from the selected pen; with no pen, or a stale handle, it uses a default Pen.
// The caller's style vector must outlive la, because pstyle points into it.
void Attrs(Dc* dc, LINEATTRS* la, std::vector<FLOAT_LONG>* style, bool* none) {
    const Obj* o = dc->pen ? Find(dc->pen, Obj::kPen) : nullptr;
    Pen pen = o ? o->pen : Pen{};
    *la = {};
    *none = (pen.style & PS_STYLE_MASK) == PS_NULL;
    // A width above 1 makes the pen geometric even without PS_GEOMETRIC. Example: width 3 is
    // geometric, width 1 is cosmetic.
    const bool geometric = (pen.style & PS_GEOMETRIC) || pen.width > 1;
    static const std::vector<DWORD> dash = {18, 6}, dot = {3, 3}, dashdot = {9, 6, 3, 6},
                                    dashdotdot = {9, 3, 3, 3, 3, 3};
    const std::vector<DWORD>* s = nullptr;
    switch (pen.style & PS_STYLE_MASK) {
    case PS_DASH: s = &dash; break;
    case PS_DOT: s = &dot; break;
    case PS_DASHDOT: s = &dashdot; break;
    case PS_DASHDOTDOT: s = &dashdotdot; break;
    // Points at the local pen copy's own entries, which are copied into style below before that
    // copy goes out of scope.
    case PS_USERSTYLE: s = &pen.user; break;
    // Alternate pens are marked by a flag alone and carry no style array.
    case PS_ALTERNATE: la->fl |= LA_ALTERNATE; break;
    default: break;
    }
    style->clear();
    // LINEATTRS reads style entries as FLOATs for geometric pens and as LONGs for cosmetic ones,
    // so each entry is written into the matching member of the union.
    if (s)
        for (DWORD v : *s) {
            FLOAT_LONG e;
            if (geometric)
                e.e = static_cast<FLOAT>(v);
            else
                e.l = static_cast<LONG>(v);
            style->push_back(e);
        }
    if (geometric) {
        la->fl |= LA_GEOMETRIC;
        // A geometric pen of width 0 is drawn 1 unit wide.
        la->elWidth.e = static_cast<FLOAT>(pen.width ? pen.width : 1);
        // These are the join and end-cap mask bits of the pen style. Any other value falls to
        // round, which is the zero value of both fields.
        const DWORD join = pen.style & 0xF000, cap = pen.style & 0xF00;
        la->iJoin = join == PS_JOIN_BEVEL ? JOIN_BEVEL : join == PS_JOIN_MITER ? JOIN_MITER : JOIN_ROUND;
        la->iEndCap = cap == PS_ENDCAP_SQUARE ? ENDCAP_SQUARE : cap == PS_ENDCAP_FLAT ? ENDCAP_BUTT : ENDCAP_ROUND;
        la->eMiterLimit = 10;
    } else {
        la->elWidth.l = 1;
    }
    la->cstyle = static_cast<ULONG>(style->size());
    // A null pstyle tells the driver the line is solid.
    la->pstyle = style->empty() ? nullptr : style->data();
}

// Black when no pen, or a stale pen handle, is selected.
COLORREF PenColor(Dc* dc) {
    const Obj* o = dc->pen ? Find(dc->pen, Obj::kPen) : nullptr;
    return o ? o->pen.color : 0;
}

// kind 0 stroke, 1 fill, 2 both. line: the two device points (28.4) of a
// single line, which a driver hooking DrvLineTo may draw itself.
BOOL Draw(HDC hdc, PATHOBJ* ppo, int kind, const POINTFIX* line = nullptr) {
    // The mutex is recursive because Out, LineTo and UsePath already hold it when they call here.
    std::lock_guard<std::recursive_mutex> g(S().lock);
    SURFOBJ* so = nullptr;
    FLONG hooks = 0;
    Dc* dc = DcOf(hdc, &so, &hooks);
    if (!dc) return FALSE;
    LINEATTRS la;
    std::vector<FLOAT_LONG> style;
    bool noPen;
    Attrs(dc, &la, &style, &noPen);
    Obj* bo = dc->brush ? Find(dc->brush, Obj::kBrush) : nullptr;
    // With no brush selected, or a stale handle, fills use this local solid white brush.
    EBrush white;
    white.SetSolid(0xFFFFFF);
    EBrush* fill = bo ? bo->brush.get() : &white;
    if (fill) {
        // Set on every draw, so the brush is realised for this DC's surface.
        fill->target = so;
        // A hatch's gaps take the background colour; a one-bit pattern's
        // 0 bits take the text colour and its 1 bits the background.
        const ULONG was[2] = {fill->xlate[0], fill->xlate[1]};
        // An iSolidColor of 0xFFFFFFFF marks a brush that is not solid. A hatch index up to
        // HS_DDI_MAX tells a hatch apart from a pattern.
        if (fill->bo.iSolidColor == 0xFFFFFFFF && fill->iHatch <= HS_DDI_MAX) {
            fill->xlate[0] = dc->bkColor & 0xFFFFFF;
        } else if (fill->bo.iSolidColor == 0xFFFFFFFF) {
            fill->xlate[0] = dc->textColor & 0xFFFFFF;
            fill->xlate[1] = dc->bkColor & 0xFFFFFF;
        }
        // Example: a hatch was drawn with a white background, then SetBkColor chose red. xlate[0]
        // now differs, so the cached realisation is dropped and realised again in red.
        if (fill->xlate[0] != was[0] || fill->xlate[1] != was[1]) {
            // A realisation made with the colours before is made anew.
            fill->bo.pvRbrush = nullptr;
            fill->rbrush.clear();
        }
    }
    EBrush pen;
    pen.SetSolid(PenColor(dc));
    pen.target = so;
    // The pen is checked before the brush. With neither, a stroke-and-fill first becomes a fill
    // and then returns TRUE without drawing, because drawing nothing is not a failure.
    if (noPen && kind == 2) kind = 1;
    if (noPen && kind == 0) return TRUE;
    if (!fill && kind == 2) kind = 0;
    if (!fill && kind == 1) return TRUE;
    // The clip object is created before the empty test, which is why the early return must delete
    // it.
    CLIPOBJ* pco = EngCreateClip();
    if (dc->clipped) EngSetClipRects(pco, static_cast<ULONG>(dc->clip.size()), dc->clip.data());
    if (dc->clipped && dc->clip.empty()) {
        EngDeleteClip(pco);
        return TRUE;  // an empty clip region lets nothing through
    }
    // Points are in device space already; the transform tells the driver how
    // wide a geometric pen's logical width is.
    XFORM world = dc->world;
    // Only the linear part is passed on. Keeping the translation would apply it twice, since the
    // points already contain it.
    world.eDx = world.eDy = 0;
    XFORMOBJ* xo = EngCreateXform(&world);
    // The low byte is the foreground mix and the high byte the background mix. Example: R2_COPYPEN
    // (13) in opaque mode gives 0x0D0D; in transparent mode the background becomes R2_NOP (11),
    // giving 0x0B0D, so gaps are left untouched.
    const ULONG mix = static_cast<ULONG>(dc->rop2) | (static_cast<ULONG>(dc->bkMode == TRANSPARENT ? R2_NOP : dc->rop2) << 8);
    const FLONG opts = dc->fillMode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE;
    POINTL org{0, 0};
    BOOL ok;
    auto entry = [&](ULONG index, FLONG hook) {
        return (hooks & hook) ? DelvoEngDriverEntry(so->hdev, index) : nullptr;
    };
    // A solid cosmetic line goes to DrvLineTo first; the driver may refuse
    // it (FALSE) and take it as a path below.
    auto lineTo = reinterpret_cast<PFN_DrvLineTo>(reinterpret_cast<void*>(entry(INDEX_DrvLineTo, HOOK_LINETO)));
    // Each brush handed to a driver call below is first added to this object built for the
    // surface.
    DriverColours colours(so);
    // Only a single, solid, cosmetic, non-alternate stroke qualifies for DrvLineTo; everything
    // else goes through the path calls.
    if (kind == 0 && line && lineTo && !(la.fl & (LA_GEOMETRIC | LA_ALTERNATE)) && !la.pstyle) {
        colours.Add(&pen.bo);
        // Rounds 28.4 coordinates to the nearest pixel. Example: 56 (3.5) gives (56+8)>>4 = 4, and
        // -24 (-1.5) gives -16>>4 = -1.
        const LONG x1 = (line[0].x + 8) >> 4, y1 = (line[0].y + 8) >> 4, x2 = (line[1].x + 8) >> 4,
                   y2 = (line[1].y + 8) >> 4;
        // Right and bottom are exclusive, hence the +1 so the end pixel is included. Example:
        // (5,2)-(1,7) gives the bounds {1,2,6,8}.
        RECTL bounds{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1};
        // If the driver returns FALSE, the same path is stroked below.
        if (lineTo(so, pco, &pen.bo, x1, y1, x2, y2, &bounds, mix)) {
            EngDeleteXform(xo);
            EngDeleteClip(pco);
            return TRUE;
        }
    }
    if (kind == 0) {
        auto f = reinterpret_cast<PFN_DrvStrokePath>(reinterpret_cast<void*>(entry(INDEX_DrvStrokePath, HOOK_STROKEPATH)));
        if (f) colours.Add(&pen.bo);
        ok = f ? f(so, ppo, pco, xo, &pen.bo, &org, &la, mix) : EngStrokePath(so, ppo, pco, xo, &pen.bo, &org, &la, mix);
    } else if (kind == 1) {
        auto f = reinterpret_cast<PFN_DrvFillPath>(reinterpret_cast<void*>(entry(INDEX_DrvFillPath, HOOK_FILLPATH)));
        if (f) colours.AddFill(&fill->bo);
        ok = f ? f(so, ppo, pco, &fill->bo, &org, mix, opts) : EngFillPath(so, ppo, pco, &fill->bo, &org, mix, opts);
    } else {
        auto f = reinterpret_cast<PFN_DrvStrokeAndFillPath>(
            reinterpret_cast<void*>(entry(INDEX_DrvStrokeAndFillPath, HOOK_STROKEANDFILLPATH)));
        if (f) colours.Add(&pen.bo), colours.AddFill(&fill->bo);
        ok = f ? f(so, ppo, pco, xo, &pen.bo, &la, &fill->bo, &org, mix, opts)
               : EngStrokeAndFillPath(so, ppo, pco, xo, &pen.bo, &la, &fill->bo, &org, mix, opts);
    }
    // The clip and transform objects are freed on every path out of the function. ppo belongs to
    // the caller.
    EngDeleteXform(xo);
    EngDeleteClip(pco);
    return ok;
}

// Draws the figure, or adds it to the path being built.
BOOL Out(HDC hdc, Figure& f, int kind) {
    // Inside a path bracket the figure is only copied, not drawn. Either way the Figure's own path
    // is freed by its destructor. The current position is not changed.
    std::lock_guard<std::recursive_mutex> g(S().lock);
    Dc* dc = DcOf(hdc);
    if (!dc) return FALSE;
    if (dc->inPath) {
        AppendTo(dc->path, f.p);
        return TRUE;
    }
    return Draw(hdc, f.p, kind);
}

// The parts of the rectangles outside every cutter.
std::vector<RECTL> Subtract(std::vector<RECTL> rects, const std::vector<RECTL>& cutters) {
    for (const RECTL& x : cutters) {
        std::vector<RECTL> next;
        for (const RECTL& y : rects) {
            // Right and bottom are exclusive, so rectangles that only share an edge count as not
            // overlapping.
            if (y.right <= x.left || y.left >= x.right || y.bottom <= x.top || y.top >= x.bottom) {
                next.push_back(y);
                continue;
            }
            if (y.top < x.top) next.push_back({y.left, y.top, y.right, x.top});
            if (y.bottom > x.bottom) next.push_back({y.left, x.bottom, y.right, y.bottom});
            const LONG t = std::max(y.top, x.top), bt = std::min(y.bottom, x.bottom);
            if (y.left < x.left) next.push_back({y.left, t, x.left, bt});
            if (y.right > x.right) next.push_back({x.right, t, y.right, bt});
        }
        rects = std::move(next);
    }
    return rects;
}

void EllipseFigure(Figure& f, LONG l, LONG t, LONG r, LONG b) {
    // Four cubic Béziers with the usual quarter-circle constant k. The curve starts at the right
    // middle point, runs through bottom, left and top, then closes. Because the points are mapped
    // through the world transform, a rotated or sheared transform gives a rotated or sheared
    // ellipse.
    const double k = 0.5522847498, cx = (l + r) / 2.0, cy = (t + b) / 2.0, rx = (r - l) / 2.0, ry = (b - t) / 2.0;
    auto P = [&f](double x, double y) { return f.At(x, y); };
    PATHOBJ_bMoveTo(f.p, P(cx + rx, cy));
    POINTFIX c[12] = {P(cx + rx, cy + k * ry), P(cx + k * rx, cy + ry), P(cx, cy + ry),
                      P(cx - k * rx, cy + ry), P(cx - rx, cy + k * ry), P(cx - rx, cy),
                      P(cx - rx, cy - k * ry), P(cx - k * rx, cy - ry), P(cx, cy - ry),
                      P(cx + k * rx, cy - ry), P(cx + rx, cy - k * ry), P(cx + rx, cy)};
    PATHOBJ_bPolyBezierTo(f.p, c, 12);
    f.Close();
}

}  // namespace

// User styles need 1 to 16 entries. Only lbColor is read from the LOGBRUSH, with its top byte
// masked off; a null plb gives black. The width is stored unchanged.
WINBASEAPI HPEN WINAPI ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plb, DWORD cStyle,
                                    const DWORD* pstyle) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    if ((iPenStyle & PS_STYLE_MASK) == PS_USERSTYLE && (cStyle == 0 || cStyle > 16 || !pstyle)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Obj o(Obj::kPen);
    o.pen.style = iPenStyle;
    o.pen.width = cWidth;
    o.pen.color = plb ? plb->lbColor & 0xFFFFFF : 0;
    if ((iPenStyle & PS_STYLE_MASK) == PS_USERSTYLE) o.pen.user.assign(pstyle, pstyle + cStyle);
    return reinterpret_cast<HPEN>(NewObj(std::move(o)));
}

// Only the line style bits are kept, so join and cap default to round in Attrs. Widths above 1
// become geometric and negative widths become 0. Example: CreatePen(PS_DASH, 3, c) becomes
// PS_DASH|PS_GEOMETRIC with width 3.
WINBASEAPI HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) {
    LOGBRUSH lb{BS_SOLID, color, 0};
    const DWORD style = static_cast<DWORD>(iStyle) & PS_STYLE_MASK;
    return ExtCreatePen(cWidth > 1 ? (style | PS_GEOMETRIC) : style, cWidth < 0 ? 0 : static_cast<DWORD>(cWidth), &lb,
                        0, nullptr);
}

WINBASEAPI HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    Obj o(Obj::kBrush);
    // The EBrush is owned by the Obj and freed when the map entry is erased.
    o.brush = std::make_unique<EBrush>();
    o.brush->SetSolid(color);
    return reinterpret_cast<HBRUSH>(NewObj(std::move(o)));
}

WINBASEAPI HBRUSH WINAPI CreateHatchBrush(int iHatch, COLORREF color) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    if (iHatch < HS_HORIZONTAL || iHatch > HS_DIAGCROSS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Obj o(Obj::kBrush);
    o.brush = std::make_unique<EBrush>();
    // The white background given here is replaced with the DC's background colour at each draw, in
    // Draw.
    o.brush->SetHatch(static_cast<ULONG>(iHatch), 0xFFFFFF, color);
    return reinterpret_cast<HBRUSH>(NewObj(std::move(o)));
}

WINBASEAPI HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    // Only one-plane, one-bit bitmaps from 1 to 4096 pixels on each side are accepted.
    if (nWidth <= 0 || nHeight <= 0 || nWidth > 4096 || nHeight > 4096 || nPlanes != 1 || nBitCount != 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Top-down rows, so source row y is copied to engine row y.
    HBITMAP h = EngCreateBitmap({nWidth, nHeight}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
    SURFOBJ* so = h ? EngLockSurface(reinterpret_cast<HSURF>(h)) : nullptr;
    // No handle is returned when creation or locking fails.
    if (!so) return nullptr;
    if (lpBits) {
        // Application rows are padded to 16 bits; the engine's to 32.
        const LONG src = (nWidth + 15) / 16 * 2;
        for (LONG y = 0; y < nHeight; y++)
            memcpy(static_cast<BYTE*>(so->pvScan0) + y * so->lDelta, static_cast<const BYTE*>(lpBits) + y * src,
                   static_cast<size_t>(src));
    }
    EngUnlockSurface(so);
    Obj o(Obj::kBitmap);
    o.bitmap = h;
    return reinterpret_cast<HBITMAP>(NewObj(std::move(o)));
}

WINBASEAPI HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    Obj* b = Find(Key(hbm), Obj::kBitmap);
    SURFOBJ* so = b ? EngLockSurface(reinterpret_cast<HSURF>(b->bitmap)) : nullptr;
    if (!so) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    Obj o(Obj::kBrush);
    o.brush = std::make_unique<EBrush>();
    // A 4 or 8-bit pattern keeps its bitmap's colours.
    std::vector<ULONG> table;
    // The bitmap's colour table, entry by entry, as ULONGs for SetPattern.
    for (COLORREF c : BitmapColors(hbm)) table.push_back(c);
    const bool ok = o.brush->SetPattern(so, 0xFFFFFF, 0x000000, table);
    EngUnlockSurface(so);
    // On failure the local Obj, and the brush it owns, are destroyed on return.
    if (!ok) return nullptr;
    // Pixel 1 is the background (white), 0 the foreground (black).
    o.brush->xlate[0] = 0x000000;
    o.brush->xlate[1] = 0xFFFFFF;
    return reinterpret_cast<HBRUSH>(NewObj(std::move(o)));
}

WINBASEAPI HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    Obj o(Obj::kRegion);
    // The corners are normalised. A zero-width or zero-height rectangle gives a region with no
    // rectangles, which CombineRgn and SelectClipRgn report as NULLREGION.
    RECTL r{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    if (r.right > r.left && r.bottom > r.top) o.rects.push_back(r);
    return reinterpret_cast<HRGN>(NewObj(std::move(o)));
}

WINBASEAPI int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    Obj* d = Find(Key(hrgnDst), Obj::kRegion);
    Obj* a = Find(Key(hrgnSrc1), Obj::kRegion);
    // A second source is needed only for modes other than RGN_COPY.
    Obj* b = hrgnSrc2 ? Find(Key(hrgnSrc2), Obj::kRegion) : nullptr;
    if (!d || !a || (iMode != RGN_COPY && !b)) return ERROR;
    // The result is built in a separate vector and only then stored, so the destination may be one
    // of the sources; SelectClipPath relies on this.
    std::vector<RECTL> out;
    switch (iMode) {
    case RGN_COPY: out = a->rects; break;
    case RGN_AND:
        // Pairwise intersections; these do not overlap as long as each source's rectangles do not.
        for (const RECTL& x : a->rects)
            for (const RECTL& y : b->rects) {
                RECTL r{std::max(x.left, y.left), std::max(x.top, y.top), std::min(x.right, y.right),
                        std::min(x.bottom, y.bottom)};
                if (r.right > r.left && r.bottom > r.top) out.push_back(r);
            }
        break;
    case RGN_OR:
        // The second region's parts outside the first, so that no pixel is drawn twice.
        out = a->rects;
        for (const RECTL& r : Subtract(b->rects, a->rects)) out.push_back(r);
        break;
    case RGN_DIFF: out = Subtract(a->rects, b->rects); break;
    case RGN_XOR:
        out = Subtract(a->rects, b->rects);
        for (const RECTL& r : Subtract(b->rects, a->rects)) out.push_back(r);
        break;
    default: return ERROR;
    }
    d->rects = out;
    // Classified by rectangle count alone, with no merging, so two adjacent pieces report
    // COMPLEXREGION.
    return out.empty() ? NULLREGION : out.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Pens and brushes only swap the handle stored in the DC record. A region returns its region type
// cast to a handle, because SelectClipRgn copies it rather than keeping it selected.
WINBASEAPI HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    Dc* dc = DcOf(hdc);
    auto it = S().objs.find(Key(h));
    if (!dc || it == S().objs.end()) return nullptr;
    ULONG_PTR old;
    switch (it->second.kind) {
    case Obj::kPen: old = dc->pen; dc->pen = Key(h); break;
    case Obj::kBrush: old = dc->brush; dc->brush = Key(h); break;
    case Obj::kRegion: return reinterpret_cast<HGDIOBJ>(static_cast<ULONG_PTR>(SelectClipRgn(hdc, static_cast<HRGN>(h))));
    case Obj::kFont: return SelectFont(hdc, h);
    case Obj::kBitmap: return SelectBitmap(hdc, h);  // memory DCs only
    default: return nullptr;
    }
    // The defaults have no handle of their own: the handle just selected stands for the old one's kind.
    return reinterpret_cast<HGDIOBJ>(old ? old : Key(h));
}

// Also sweeps records of DCs the engine no longer knows, freeing their paths. The loop stops at
// the first live DC that still selects h, so later stale records wait for a later call.
WINBASEAPI BOOL WINAPI DeleteObject(HGDIOBJ h) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    auto it = S().objs.find(Key(h));
    if (it == S().objs.end()) return FALSE;
    for (auto d = S().dcs.begin(); d != S().dcs.end();) {
        // The state of device contexts deleted since goes now.
        if (!DelvoEngDcSurface(reinterpret_cast<HDC>(d->first), nullptr)) {
            if (d->second.path) EngDeletePath(d->second.path);
            d = S().dcs.erase(d);
            continue;
        }
        if (d->second.pen == Key(h) || d->second.brush == Key(h) || d->second.bitmap == Key(h) ||
            d->second.palette == Key(h))
            return FALSE;  // still selected
        ++d;
    }
    // Bitmap objects also own an engine surface, which is freed here.
    if (it->second.bitmap) EngDeleteSurface(reinterpret_cast<HSURF>(it->second.bitmap));
    S().objs.erase(it);
    return TRUE;
}

// The rectangles are copied, so later changes to the region, or its deletion, leave the DC's clip
// alone. A null region removes clipping. An empty region keeps the DC clipped with nothing, which
// Draw treats as drawing nothing.
WINBASEAPI int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    Dc* dc = DcOf(hdc);
    if (!dc) return ERROR;
    if (!hrgn) {
        dc->clipped = false;
        dc->clip.clear();
        return SIMPLEREGION;
    }
    Obj* r = Find(Key(hrgn), Obj::kRegion);
    if (!r) return ERROR;
    dc->clipped = true;
    dc->clip = r->rects;
    return r->rects.empty() ? NULLREGION : r->rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// The last argument is each setter's range check, for example R2_BLACK to R2_WHITE for the mix.
WINBASEAPI int WINAPI SetROP2(HDC hdc, int v) { return SetDcField(hdc, &Dc::rop2, v, v >= R2_BLACK && v <= R2_WHITE); }
WINBASEAPI int WINAPI SetBkMode(HDC hdc, int v) {
    return SetDcField(hdc, &Dc::bkMode, v, v == TRANSPARENT || v == OPAQUE);
}
WINBASEAPI COLORREF WINAPI SetBkColor(HDC hdc, COLORREF v) { return SetDcField(hdc, &Dc::bkColor, v, true); }
WINBASEAPI int WINAPI SetPolyFillMode(HDC hdc, int v) {
    return SetDcField(hdc, &Dc::fillMode, v, v == ALTERNATE || v == WINDING);
}

// Clearing figureOpen makes the next LineTo inside a path start a new figure at this point.
WINBASEAPI BOOL WINAPI MoveToEx(HDC hdc, int x, int y, POINT* ppt) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    Dc* dc = DcOf(hdc);
    if (!dc) return FALSE;
    if (ppt) *ppt = dc->cp;
    dc->cp = {x, y};
    dc->figureOpen = false;
    return TRUE;
}

// Inside a path, the first segment after a move first records a move to the current position. Each
// point is mapped with the transform in effect at that call.
WINBASEAPI BOOL WINAPI LineTo(HDC hdc, int x, int y) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    Dc* dc = DcOf(hdc);
    if (!dc) return FALSE;
    if (dc->inPath) {
        if (!dc->figureOpen) PATHOBJ_bMoveTo(dc->path, Map(dc->world, dc->cp.x, dc->cp.y));
        POINTFIX p = Map(dc->world, x, y);
        PATHOBJ_bPolyLineTo(dc->path, &p, 1);
        dc->figureOpen = true;
        dc->cp = {x, y};
        return TRUE;
    }
    Figure f(hdc);
    f.Move(dc->cp.x, dc->cp.y);
    POINT to{x, y};
    f.Lines(&to, 1);
    // The end points are taken before cp moves. The current position advances even if the drawing
    // then fails.
    const POINTFIX line[2] = {f.At(dc->cp.x, dc->cp.y), f.At(x, y)};
    dc->cp = to;
    return Draw(hdc, f.p, 0, line);
}

// Needs at least two points. Neither reads nor moves the current position.
WINBASEAPI BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt) {
    if (!apt || cpt < 2) return FALSE;
    Figure f(hdc);
    f.Move(apt[0].x, apt[0].y);
    f.Lines(apt + 1, cpt - 1);
    return Out(hdc, f, 0);
}

WINBASEAPI BOOL WINAPI PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz) {
    if (!apt || !asz || csz <= 0) return FALSE;
    Figure f(hdc);
    // at is the first point of polygon i. Example: asz {3,4} uses apt[0..2] for the first polygon
    // and apt[3..6] for the second. Any count below 2 fails the whole call before anything is
    // drawn.
    for (int i = 0, at = 0; i < csz; at += asz[i], i++) {
        if (asz[i] < 2) return FALSE;
        f.Move(apt[at].x, apt[at].y);
        f.Lines(apt + at + 1, asz[i] - 1);
        f.Close();
    }
    return Out(hdc, f, 2);
}

WINBASEAPI BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt) {
    INT n = cpt;
    // A one-polygon PolyPolygon, so it is closed, stroked and filled in the same way.
    return PolyPolygon(hdc, apt, &n, 1);
}

WINBASEAPI BOOL WINAPI PolyBezier(HDC hdc, const POINT* apt, DWORD cpt) {
    // Needs 1 + 3n points. Example: 7 points make two curves, while 5 is rejected because (5-1)%3
    // is 1.
    if (!apt || cpt < 4 || (cpt - 1) % 3) return FALSE;
    Figure f(hdc);
    f.Move(apt[0].x, apt[0].y);
    std::vector<POINTFIX> v;
    for (DWORD i = 1; i < cpt; i++) v.push_back(f.At(apt[i].x, apt[i].y));
    PATHOBJ_bPolyBezierTo(f.p, v.data(), static_cast<ULONG>(v.size()));
    return Out(hdc, f, 0);
}

// The corners are not normalised, and the edges fall exactly on the given coordinates.
WINBASEAPI BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    Figure f(hdc);
    f.Move(left, top);
    const POINT pts[4] = {{right, top}, {right, bottom}, {left, bottom}, {left, top}};
    f.Lines(pts, 4);
    f.Close();
    return Out(hdc, f, 2);
}

WINBASEAPI BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    Figure f(hdc);
    // Stroked and filled like Rectangle, from the same bounding box.
    EllipseFigure(f, left, top, right, bottom);
    return Out(hdc, f, 2);
}

WINBASEAPI BOOL WINAPI BeginPath(HDC hdc) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    Dc* dc = DcOf(hdc);
    if (!dc) return FALSE;
    // Any earlier path, used or not, is discarded.
    if (dc->path) EngDeletePath(dc->path);
    dc->path = EngCreatePath();
    dc->inPath = true;
    dc->figureOpen = false;
    return TRUE;
}

WINBASEAPI BOOL WINAPI CloseFigure(HDC hdc) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    Dc* dc = DcOf(hdc);
    // Fails unless a figure was opened by LineTo within the current path bracket.
    if (!dc || !dc->inPath || !dc->figureOpen) return FALSE;
    dc->figureOpen = false;
    return PATHOBJ_bCloseFigure(dc->path);
}

WINBASEAPI BOOL WINAPI EndPath(HDC hdc) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    Dc* dc = DcOf(hdc);
    if (!dc || !dc->inPath) return FALSE;
    // The path is kept for StrokePath, FillPath, StrokeAndFillPath or SelectClipPath; it is
    // consumed only by one of those.
    dc->inPath = false;
    return TRUE;
}

static BOOL UsePath(HDC hdc, int kind) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    Dc* dc = DcOf(hdc);
    // Fails while the path is still open or after it has been used.
    if (!dc || dc->inPath || !dc->path) return FALSE;
    PATHOBJ* p = dc->path;
    // The path is detached before drawing and deleted afterwards, so it is consumed whether or not
    // Draw succeeds.
    dc->path = nullptr;
    const BOOL ok = Draw(hdc, p, kind);
    EngDeletePath(p);
    return ok;
}

WINBASEAPI BOOL WINAPI StrokePath(HDC hdc) { return UsePath(hdc, 0); }
WINBASEAPI BOOL WINAPI FillPath(HDC hdc) { return UsePath(hdc, 1); }
WINBASEAPI BOOL WINAPI StrokeAndFillPath(HDC hdc) { return UsePath(hdc, 2); }

// ---- world transforms ------------------------------------------------------

namespace {

// A determinant near zero means the matrix has no inverse.
bool Invertible(const XFORM& m) { return std::fabs(static_cast<double>(m.eM11) * m.eM22 - static_cast<double>(m.eM12) * m.eM21) > 1e-9; }

// a then b.
XFORM Combine(const XFORM& a, const XFORM& b) {
    // Applies a, then b, with row vectors. Example: a translates by eDx 5 and b scales by 2; the
    // result has eM11 2 and eDx 10, so x = 1 maps to 12.
    return {a.eM11 * b.eM11 + a.eM12 * b.eM21, a.eM11 * b.eM12 + a.eM12 * b.eM22,
            a.eM21 * b.eM11 + a.eM22 * b.eM21, a.eM21 * b.eM12 + a.eM22 * b.eM22,
            a.eDx * b.eM11 + a.eDy * b.eM21 + b.eDx, a.eDx * b.eM12 + a.eDy * b.eM22 + b.eDy};
}

}  // namespace

WINBASEAPI int WINAPI SetGraphicsMode(HDC hdc, int iMode) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    Dc* dc = DcOf(hdc);
    // A bad handle sets no error here, because DcOf already set one.
    if (!dc || (iMode != GM_COMPATIBLE && iMode != GM_ADVANCED)) {
        if (dc) SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Back in the compatible mode only from the identity transform.
    if (iMode == GM_COMPATIBLE && dc->graphicsMode == GM_ADVANCED) {
        const XFORM& m = dc->world;
        // A non-identity transform refuses the switch and returns 0 without setting an error.
        if (m.eM11 != 1 || m.eM12 != 0 || m.eM21 != 0 || m.eM22 != 1 || m.eDx != 0 || m.eDy != 0) return 0;
    }
    const int old = dc->graphicsMode;
    dc->graphicsMode = iMode;
    return old;
}

WINBASEAPI int WINAPI GetGraphicsMode(HDC hdc) { return GetDcField(hdc, &Dc::graphicsMode); }

WINBASEAPI BOOL WINAPI SetWorldTransform(HDC hdc, const XFORM* lpxf) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    Dc* dc = DcOf(hdc);
    if (!dc) return FALSE;
    // Requires advanced mode and an invertible matrix; in every other case the old transform is
    // kept.
    if (!lpxf || dc->graphicsMode != GM_ADVANCED || !Invertible(*lpxf)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    dc->world = *lpxf;
    return TRUE;
}

WINBASEAPI BOOL WINAPI GetWorldTransform(HDC hdc, XFORM* lpxf) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    Dc* dc = DcOf(hdc);
    if (!dc || !lpxf) return FALSE;
    *lpxf = dc->world;
    return TRUE;
}

WINBASEAPI BOOL WINAPI ModifyWorldTransform(HDC hdc, const XFORM* lpxf, DWORD mode) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    Dc* dc = DcOf(hdc);
    if (!dc) return FALSE;
    if (dc->graphicsMode != GM_ADVANCED || (mode != MWT_IDENTITY && !lpxf)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    XFORM m;
    switch (mode) {
    case MWT_IDENTITY: m = {1, 0, 0, 1, 0, 0}; break;
    // Left multiply applies the new matrix before the current one, right multiply after it. lpxf
    // may be null only for MWT_IDENTITY.
    case MWT_LEFTMULTIPLY: m = Combine(*lpxf, dc->world); break;
    case MWT_RIGHTMULTIPLY: m = Combine(dc->world, *lpxf); break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
    }
    // A product that cannot be inverted is refused, leaving the old transform in place.
    if (!Invertible(m)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    dc->world = m;
    return TRUE;
}

// ---- clip paths --------------------------------------------------------------

WINBASEAPI int WINAPI SelectClipPath(HDC hdc, int iMode) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    Dc* dc = DcOf(hdc);
    // iMode must lie between RGN_AND and RGN_COPY. The path must be closed with EndPath and not
    // yet used.
    if (!dc || dc->inPath || !dc->path || iMode < RGN_AND || iMode > RGN_COPY) {
        if (dc) SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::vector<RECTL> area;
    // The path is turned into rectangles using the current fill mode. If this fails, the path is
    // kept.
    if (!DelvoEngPathRegion(dc->path, dc->fillMode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE, &area)) return 0;
    EngDeletePath(dc->path);
    dc->path = nullptr;
    // The path's region combined with the clip region as CombineRgn would.
    HRGN mine = CreateRectRgn(0, 0, 0, 0);
    // A freshly created handle, so Find cannot miss.
    Find(Key(mine), Obj::kRegion)->rects = area;
    HRGN cur = nullptr;
    if (dc->clipped) {
        cur = CreateRectRgn(0, 0, 0, 0);
        Find(Key(cur), Obj::kRegion)->rects = dc->clip;
    } else if (iMode != RGN_COPY) {
        // No clip region is the whole surface.
        SURFOBJ* so = nullptr;
        DcOf(hdc, &so);
        // Example: RGN_AND on an unclipped DC gives the path's area intersected with the whole
        // surface.
        cur = CreateRectRgn(0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy);
    }
    // For RGN_COPY, mine is combined with itself only to obtain its region type. Otherwise the
    // result is written into cur, which CombineRgn allows because it builds the result before
    // storing it.
    const int r = iMode == RGN_COPY ? CombineRgn(mine, mine, nullptr, RGN_COPY) : CombineRgn(cur, cur, mine, iMode);
    // SelectClipRgn copies the rectangles, so both temporary regions can be deleted straight
    // after. ERROR from CombineRgn becomes 0, which the final test also reads as failure.
    const int out = r == ERROR ? 0 : SelectClipRgn(hdc, iMode == RGN_COPY ? mine : cur);
    DeleteObject(mine);
    if (cur) DeleteObject(cur);
    return out != ERROR ? 1 : 0;
}
