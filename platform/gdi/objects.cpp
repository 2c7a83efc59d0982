// The engine's drawing objects: paths built and enumerated in batches,
// clip objects over rectangle lists, transforms, realized brushes and
// colour translations.
#include "objects.h"
#include "raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A path record longer than this is handed out in several batches, as the
// engine does with long figures; Bezier batches keep whole curves.
constexpr ULONG kBatch = 4095;

// The cast works only because the PATHOBJ is the first member of EPath, so a driver's path pointer
// is the address of the whole engine object.
EPath* PathOf(PATHOBJ* ppo) { return reinterpret_cast<EPath*>(ppo); }
EClip* ClipOf(CLIPOBJ* pco) { return reinterpret_cast<EClip*>(pco); }

// Rebuilds the flags and curve count from every record after each change. A record's start point
// is not a curve; a line record adds one curve per remaining point and a Bezier record one per
// three. A move followed by three line points gives 4 points, so 3 curves. Only PO_BEZIERS is ever
// set here, and it replaces whatever po.fl held.
void Recount(EPath* p) {
    ULONG curves = 0;
    FLONG fl = 0;
    for (const auto& r : p->recs) {
        const ULONG n = static_cast<ULONG>(r.pts.size()) - ((r.flags & PD_BEGINSUBPATH) ? 1 : 0);
        if (r.flags & PD_BEZIERS) {
            fl |= PO_BEZIERS;
            curves += n / 3;
        } else {
            curves += n;
        }
    }
    p->po.fl = fl;
    p->po.cCurves = curves;
}

// Returns the record that new segments are appended to, or null when no figure is open, either
// before any move or after a close.
EPath::Rec* OpenRecord(EPath* p, bool bezier) {
    if (!p->open || p->recs.empty()) return nullptr;
    EPath::Rec* last = &p->recs.back();
    // The start point stays in the sub-path's first record, whatever kind
    // of segments follows it.
    if (last->pts.size() == 1 && (last->flags & PD_BEGINSUBPATH)) {
        last->flags = (last->flags & ~static_cast<FLONG>(PD_BEZIERS)) | (bezier ? PD_BEZIERS : 0);
        return last;
    }
    // A record of the same kind whose sub-path has not ended keeps growing; a change between lines
    // and Beziers starts a new record without PD_BEGINSUBPATH.
    if (static_cast<bool>(last->flags & PD_BEZIERS) == bezier && !(last->flags & PD_ENDSUBPATH)) return last;
    p->recs.push_back({bezier ? static_cast<FLONG>(PD_BEZIERS) : 0u, {}});
    return &p->recs.back();
}

// Records that hold only a start point (a move with nothing after it) are
// no figures and are not handed out.
void SkipLoneMoves(EPath* p) {
    // Only runs at the start of a record (at == 0), so a batch already under way is never skipped.
    while (p->rec < p->recs.size() && p->at == 0 && p->recs[p->rec].pts.size() <= 1 &&
           (p->recs[p->rec].flags & PD_BEGINSUBPATH))
        p->rec++;
}

}  // namespace

// ---- paths ---------------------------------------------------------------------

WINBASEAPI PATHOBJ* WINAPI EngCreatePath(void) { return &(new EPath)->po; }

WINBASEAPI void WINAPI EngDeletePath(PATHOBJ* ppo) { delete PathOf(ppo); }

WINBASEAPI BOOL WINAPI PATHOBJ_bMoveTo(PATHOBJ* ppo, POINTFIX ptfx) {
    if (!ppo) return FALSE;
    EPath* p = PathOf(ppo);
    // Ends the previous figure even when it was left open, so enumeration reports its end.
    if (!p->recs.empty()) p->recs.back().flags |= PD_ENDSUBPATH;
    // A move alone is no figure: a second move replaces the first.
    if (!p->recs.empty() && p->recs.back().pts.size() == 1 && (p->recs.back().flags & PD_BEGINSUBPATH))
        p->recs.pop_back();
    // Opens the new sub-path with a record that holds just its start point; the segments that
    // follow are added to it by OpenRecord.
    p->recs.push_back({PD_BEGINSUBPATH, {ptfx}});
    p->open = true;
    Recount(p);
    return TRUE;
}

WINBASEAPI BOOL WINAPI PATHOBJ_bPolyLineTo(PATHOBJ* ppo, POINTFIX* pptfx, ULONG cptfx) {
    if (!ppo || (!pptfx && cptfx)) return FALSE;
    EPath* p = PathOf(ppo);
    EPath::Rec* r = OpenRecord(p, false);
    if (!r) return FALSE;
    r->pts.insert(r->pts.end(), pptfx, pptfx + cptfx);
    Recount(p);
    return TRUE;
}

WINBASEAPI BOOL WINAPI PATHOBJ_bPolyBezierTo(PATHOBJ* ppo, POINTFIX* pptfx, ULONG cptfx) {
    // Each cubic curve takes exactly three points (two control points and an end point), so a
    // count that is not a multiple of 3 is refused.
    if (!ppo || (!pptfx && cptfx) || cptfx % 3) return FALSE;
    EPath* p = PathOf(ppo);
    EPath::Rec* r = OpenRecord(p, true);
    if (!r) return FALSE;
    r->pts.insert(r->pts.end(), pptfx, pptfx + cptfx);
    Recount(p);
    return TRUE;
}

WINBASEAPI BOOL WINAPI PATHOBJ_bCloseFigure(PATHOBJ* ppo) {
    if (!ppo) return FALSE;
    EPath* p = PathOf(ppo);
    if (!p->open || p->recs.empty()) return FALSE;
    // After this, OpenRecord refuses further segments until the next PATHOBJ_bMoveTo.
    p->recs.back().flags |= PD_CLOSEFIGURE | PD_ENDSUBPATH;
    p->open = false;
    return TRUE;
}

bool EPath::Append(EPath* p, FLONG flags, const POINTFIX* pts, ULONG n) {
    if (!p || n == 0) return false;
    p->recs.push_back({flags, std::vector<POINTFIX>(pts, pts + n)});
    // A record without PD_ENDSUBPATH leaves the figure open, so later line or Bezier calls extend
    // it.
    p->open = !(flags & PD_ENDSUBPATH);
    Recount(p);
    return true;
}

WINBASEAPI void WINAPI PATHOBJ_vEnumStart(PATHOBJ* ppo) {
    if (!ppo) return;
    EPath* p = PathOf(ppo);
    // Resets the cursor that PATHOBJ_bEnum advances; enumeration without this call continues from
    // wherever the last one stopped.
    p->rec = 0;
    p->at = 0;
}

WINBASEAPI BOOL WINAPI PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
    if (!ppo || !ppd) return FALSE;
    EPath* p = PathOf(ppo);
    SkipLoneMoves(p);
    if (p->rec >= p->recs.size()) {
        *ppd = {0, 0, nullptr};
        return FALSE;
    }
    EPath::Rec& r = p->recs[p->rec];
    const ULONG total = static_cast<ULONG>(r.pts.size());
    const ULONG startPt = (r.flags & PD_BEGINSUBPATH) && p->at == 0 ? 1 : 0;
    // The start point rides on top of a full batch. A 10000-point line record gives batches of
    // 4096 (start point included), then 4095, then 1809.
    ULONG n = std::min<ULONG>(total - p->at, kBatch + startPt);
    // Rounds a partial Bezier batch down to whole curves. With 1 start point and 6000 control
    // points, min(6001, 4096) = 4096, and (4096-1)/3*3+1 = 4096, so the first batch holds 1365
    // curves and the rest come in a second batch.
    if ((r.flags & PD_BEZIERS) && n < total - p->at) n = (n - startPt) / 3 * 3 + startPt;
    FLONG flags = r.flags & PD_BEZIERS;
    // Begin and reset-style flags only go with the first batch of a record.
    if (p->at == 0) flags |= r.flags & (PD_BEGINSUBPATH | PD_RESETSTYLE);
    if (p->at + n == total) {
        // The last record of a sub-path ends it, also when the figure was
        // left open.
        const bool last = p->rec + 1 >= p->recs.size() || (p->recs[p->rec + 1].flags & PD_BEGINSUBPATH);
        flags |= (r.flags & (PD_ENDSUBPATH | PD_CLOSEFIGURE)) | (last ? PD_ENDSUBPATH : 0);
    }
    ppd->flags = flags;
    ppd->count = n;
    // The pointer aims into the record's own storage; it stays valid only while the path is not
    // changed.
    ppd->pptfx = r.pts.data() + p->at;
    p->at += n;
    if (p->at >= total) {
        p->rec++;
        p->at = 0;
        SkipLoneMoves(p);
    }
    // FALSE means this batch was the last one, not that no data came back; the caller must still
    // use ppd. Only the call after the end returns a count of 0.
    return p->rec < p->recs.size() ? TRUE : FALSE;
}

WINBASEAPI void WINAPI PATHOBJ_vGetBounds(PATHOBJ* ppo, RECTFX* prectfx) {
    if (!prectfx) return;
    *prectfx = {0, 0, 0, 0};
    if (!ppo) return;
    bool any = false;
    for (const auto& r : PathOf(ppo)->recs)
        for (const POINTFIX& pt : r.pts) {
            if (!any) {
                *prectfx = {pt.x, pt.y, pt.x, pt.y};
                any = true;
            }
            prectfx->xLeft = std::min(prectfx->xLeft, pt.x);
            prectfx->yTop = std::min(prectfx->yTop, pt.y);
            prectfx->xRight = std::max(prectfx->xRight, pt.x);
            prectfx->yBottom = std::max(prectfx->yBottom, pt.y);
        }
}

// ---- clip objects --------------------------------------------------------------

WINBASEAPI CLIPOBJ* WINAPI EngCreateClip(void) { return &(new EClip)->co; }

WINBASEAPI void WINAPI EngDeleteClip(CLIPOBJ* pco) { delete ClipOf(pco); }

WINBASEAPI BOOL WINAPI EngSetClipRects(CLIPOBJ* pco, ULONG c, const RECTL* prcl) {
    if (!pco || (c && !prcl)) return FALSE;
    EClip* e = ClipOf(pco);
    e->rects.clear();
    for (ULONG i = 0; i < c; i++)
        if (prcl[i].right > prcl[i].left && prcl[i].bottom > prcl[i].top) e->rects.push_back(prcl[i]);
    RECTL b{0, 0, 0, 0};
    for (size_t i = 0; i < e->rects.size(); i++) {
        const RECTL& r = e->rects[i];
        // Seeds the union with the first rectangle. For {0,0,10,10} and {5,5,20,8} the bounds come
        // out {0,0,20,10}.
        if (i == 0) b = r;
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    pco->rclBounds = b;
    pco->iMode = TC_RECTANGLES;
    // The test is on the count passed in, not the count kept, so a list of only empty rectangles
    // does not become trivial.
    if (c == 0) {
        pco->iDComplexity = DC_TRIVIAL;
        pco->iFComplexity = 0;
    } else if (e->rects.size() == 1) {
        pco->iDComplexity = DC_RECT;
        pco->iFComplexity = FC_RECT;
    } else {
        // No rectangle left is an empty clip: it draws nothing.
        pco->iDComplexity = DC_COMPLEX;
        pco->iFComplexity = e->rects.size() <= 4 ? FC_RECT4 : FC_COMPLEX;
    }
    e->pos = 0;
    return TRUE;
}

WINBASEAPI ULONG WINAPI CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG, ULONG, ULONG) {
    if (!pco) return 0;
    EClip* e = ClipOf(pco);
    e->pos = 0;
    e->all = bAll != FALSE;
    // A trivial clip does not count its rectangles: it reports 0xFFFFFFFF when bAll is set and 1
    // otherwise, and CLIPOBJ_bEnum hands out the bounds once.
    if (pco->iDComplexity == DC_TRIVIAL) return bAll ? 0xFFFFFFFF : 1;
    return static_cast<ULONG>(e->rects.size());
}

WINBASEAPI BOOL WINAPI CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pv) {
    if (!pco || !pv || cj < sizeof(ENUMRECTS)) return FALSE;
    EClip* e = ClipOf(pco);
    ENUMRECTS* er = reinterpret_cast<ENUMRECTS*>(pv);
    // The count field comes off the front of the buffer. With cj = sizeof(ENUMRECTS) there is room
    // for a single rectangle, so the caller loops until this returns FALSE.
    const ULONG room = static_cast<ULONG>((cj - sizeof(ULONG)) / sizeof(RECTL));
    er->c = 0;
    if (pco->iDComplexity == DC_TRIVIAL) {
        // The bounds go out only on the first call; later calls return an empty batch.
        if (e->pos == 0) er->arcl[er->c++] = pco->rclBounds;
        e->pos = 1;
        return FALSE;
    }
    while (er->c < room && e->pos < e->rects.size()) er->arcl[er->c++] = e->rects[e->pos++];
    return e->pos < e->rects.size() ? TRUE : FALSE;
}

WINBASEAPI PATHOBJ* WINAPI CLIPOBJ_ppoGetPath(CLIPOBJ* pco) {
    if (!pco) return nullptr;
    EClip* e = ClipOf(pco);
    PATHOBJ* ppo = EngCreatePath();
    std::vector<RECTL> rects = e->rects;
    if (pco->iDComplexity == DC_TRIVIAL || rects.empty()) rects.assign(1, pco->rclBounds);
    for (const RECTL& r : rects) {
        // Shifting by 4 multiplies by 16 into the 28.4 fixed point of POINTFIX, so the corner
        // (1,2) becomes (16,32). Each rectangle becomes its own closed four-corner figure, and the
        // caller frees the path with EngDeletePath.
        POINTFIX corner[4] = {{r.left << 4, r.top << 4},
                              {r.right << 4, r.top << 4},
                              {r.right << 4, r.bottom << 4},
                              {r.left << 4, r.bottom << 4}};
        PATHOBJ_bMoveTo(ppo, corner[0]);
        PATHOBJ_bPolyLineTo(ppo, corner + 1, 3);
        PATHOBJ_bCloseFigure(ppo);
    }
    return ppo;
}

// ---- transforms -------------------------------------------------------------------

WINBASEAPI XFORMOBJ* WINAPI EngCreateXform(const XFORM* pxf) {
    auto* x = new EXform;
    // With no matrix given, the identity set in EXform stays.
    if (pxf) x->xf = *pxf;
    return &x->xo;
}

WINBASEAPI void WINAPI EngDeleteXform(XFORMOBJ* pxo) { delete reinterpret_cast<EXform*>(pxo); }

WINBASEAPI ULONG WINAPI XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORM* pxform) {
    if (!pxo) return 0xFFFFFFFF;
    const XFORM& m = reinterpret_cast<EXform*>(pxo)->xf;
    if (pxform) *pxform = m;
    const bool unit = m.eM11 == 1.0f && m.eM22 == 1.0f && m.eM12 == 0.0f && m.eM21 == 0.0f;
    // Only the four matrix entries decide between offset or identity and scale or general; the
    // translation matters only when the matrix is the unit one.
    if (unit) return m.eDx == 0.0f && m.eDy == 0.0f ? GX_IDENTITY : GX_OFFSET;
    return m.eM12 == 0.0f && m.eM21 == 0.0f ? GX_SCALE : GX_GENERAL;
}

WINBASEAPI BOOL WINAPI XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut) {
    if (!pxo || (cPoints && (!pvIn || !pvOut)) || (iMode != XF_LTOL && iMode != XF_LTOFX)) return FALSE;
    const XFORM& m = reinterpret_cast<EXform*>(pxo)->xf;
    const POINTL* in = static_cast<const POINTL*>(pvIn);
    POINTL* out = static_cast<POINTL*>(pvOut);
    // XF_LTOFX yields 28.4 fixed point. With eM11 = 2, eDx = 0.5 and x = 3, the result is 6.5,
    // giving 104 in fixed point, or 7 under XF_LTOL, since lround rounds halves away from zero.
    const double scale = iMode == XF_LTOFX ? 16.0 : 1.0;
    for (ULONG i = 0; i < cPoints; i++) {
        const double x = in[i].x, y = in[i].y;
        const double dx = (m.eM11 * x + m.eM21 * y + m.eDx) * scale;
        const double dy = (m.eM12 * x + m.eM22 * y + m.eDy) * scale;
        out[i] = {static_cast<LONG>(std::lround(dx)), static_cast<LONG>(std::lround(dy))};
    }
    return TRUE;
}

// ---- brushes and colour translation ---------------------------------------------------

WINBASEAPI PVOID WINAPI BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
    // Refuses zero and sizes above 0x1000000 bytes. Each call replaces the earlier buffer with a
    // zero-filled one, so pointers into the old one must not be kept.
    if (!pbo || cj == 0 || cj > 0x1000000) return nullptr;
    EBrush* b = reinterpret_cast<EBrush*>(pbo);
    b->rbrush.assign(cj, 0);
    return b->rbrush.data();
}

WINBASEAPI PVOID WINAPI BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
    if (!pbo) return nullptr;
    // Once realized, the brush is handed back as it is until a Set call clears pvRbrush.
    if (pbo->pvRbrush) return pbo->pvRbrush;
    EBrush* b = reinterpret_cast<EBrush*>(pbo);
    // Solid brushes have nothing to realize. The realizing flag turns a call made from inside
    // DrvRealizeBrush into null instead of a nested realization.
    if (pbo->iSolidColor != 0xFFFFFFFF || !b->target || b->realizing) return nullptr;
    auto realize = reinterpret_cast<PFN_DrvRealizeBrush>(
        reinterpret_cast<void*>(DelvoEngDriverEntry(b->target->hdev, INDEX_DrvRealizeBrush)));
    if (!realize) return nullptr;
    // The pattern surface stays locked only for the driver's call.
    SURFOBJ* pattern = b->hpattern ? EngLockSurface(reinterpret_cast<HSURF>(b->hpattern)) : nullptr;
    b->realizing = true;
    const BOOL ok = realize(pbo, b->target, pattern, nullptr, &b->xlo, b->iHatch);
    b->realizing = false;
    if (pattern) EngUnlockSurface(pattern);
    if (!ok) return nullptr;
    // A driver that allocated without storing the pointer still gets its record.
    if (!pbo->pvRbrush && !b->rbrush.empty()) pbo->pvRbrush = b->rbrush.data();
    return pbo->pvRbrush;
}

WINBASEAPI ULONG WINAPI XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
    if (!pxlo || (pxlo->flXlate & XO_TRIVIAL) || !pxlo->pulXlate) return iColor;
    // An index past the table yields 0xFFFFFFFF; with the two-entry hatch table, index 2 does.
    return iColor < pxlo->cEntries ? pxlo->pulXlate[iColor] : 0xFFFFFFFF;
}

// A new brush is solid black, and its table maps 0 to white and 1 to black from the xlate
// defaults. The engine is told of it until the destructor runs.
EBrush::EBrush() {
    bo.iSolidColor = 0;
    bo.pvRbrush = nullptr;
    xlo.flXlate = XO_TABLE;
    xlo.cEntries = 2;
    xlo.pulXlate = xlate;
    DelvoEngRegisterBrush(this, true);
}

EBrush::~EBrush() {
    DelvoEngRegisterBrush(this, false);
    // The copied pattern belongs to the brush and goes with it.
    if (hpattern) EngDeleteSurface(reinterpret_cast<HSURF>(hpattern));
}

void EBrush::SetSolid(ULONG rgb) {
    bo.iSolidColor = rgb & 0xFFFFFF;
    bo.pvRbrush = nullptr;
    rbrush.clear();
}

void EBrush::SetHatch(ULONG style, ULONG background, ULONG hatch) {
    // This value marks the brush as not solid, which is what lets BRUSHOBJ_pvGetRbrush call the
    // driver.
    bo.iSolidColor = 0xFFFFFFFF;
    bo.pvRbrush = nullptr;
    rbrush.clear();
    iHatch = style;
    xlate[0] = background & 0xFFFFFF;
    xlate[1] = hatch & 0xFFFFFF;
    colours.clear();
    // Points the translation back at the two-entry table, since a prior pattern may have pointed
    // it at colours, which was just cleared.
    xlo.pulXlate = xlate;
    xlo.cEntries = 2;
}

bool EBrush::SetPattern(const SURFOBJ* src, ULONG background, ULONG foreground, const std::vector<ULONG>& table) {
    if (!src || !src->pvScan0) return false;
    bo.iSolidColor = 0xFFFFFFFF;
    bo.pvRbrush = nullptr;
    rbrush.clear();
    // Above every hatch style, and above 6 too, which drivers read as a
    // solid colour in a realized brush.
    iHatch = HS_DDI_MAX + 1;
    xlate[0] = background & 0xFFFFFF;
    xlate[1] = foreground & 0xFFFFFF;
    colours.clear();
    xlo.pulXlate = xlate;
    xlo.cEntries = 2;
    // A 1-bit pattern, or one given no table, keeps the background and foreground pair.
    if ((src->iBitmapFormat == BMF_4BPP || src->iBitmapFormat == BMF_8BPP) && !table.empty()) {
        // The driver reads the pixel values through the pattern's own colours.
        for (ULONG c : table) colours.push_back(c & 0xFFFFFF);
        xlo.pulXlate = colours.data();
        xlo.cEntries = static_cast<ULONG>(colours.size());
    }
    if (hpattern) EngDeleteSurface(reinterpret_cast<HSURF>(hpattern));
    // The brush takes its own copy of the bits, keeping the source's size, format and orientation,
    // so the caller may delete the source right after.
    hpattern = EngCreateBitmap(src->sizlBitmap, 0, src->iBitmapFormat, src->fjBitmap & BMF_TOPDOWN, nullptr);
    SURFOBJ* dst = hpattern ? EngLockSurface(reinterpret_cast<HSURF>(hpattern)) : nullptr;
    if (!dst) return false;
    // Copies the smaller of the two buffers, so a mismatch in size cannot run past either one.
    std::memcpy(dst->pvBits, src->pvBits, std::min(dst->cjBits, src->cjBits));
    EngUnlockSurface(dst);
    return true;
}
