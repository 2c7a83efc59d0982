// Journals: a page-sized surface that keeps what is drawn on it instead of
// pixels, so that a page too large for one bitmap can be drawn band by band.
// Drawing on a device context whose surface is a journal reaches the
// journal's own recorder (it stands in for the driver, with a device handle
// of its own); each call is copied with everything it points to. Playing
// the journal into a band bitmap repeats every call moved by the band's
// offset and cut to the band, through the driver's hooked calls of the band
// bitmap or the engine's own drawing.
#include <windows.h>
#include "win/ddifont.h"
#include "win/engbitmap.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "engine_internal.h"
#include "objects.h"
#include "raster.h"

namespace {

using BitBltFn = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*,
                          POINTL*, ULONG);
using StretchBltFn = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*,
                              RECTL*, POINTL*, ULONG);
using TextOutFn = BOOL (*)(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*,
                           ULONG);
using StrokePathFn = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, ULONG);
using FillPathFn = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, ULONG, FLONG);
using StrokeAndFillPathFn = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*,
                                     POINTL*, ULONG, FLONG);

ULONG Bpp(ULONG format) {
    static const ULONG bpp[7] = {0, 1, 4, 8, 16, 24, 32};
    return format < 7 ? bpp[format] : 0;
}
bool Empty(const RECTL& r) { return r.right <= r.left || r.bottom <= r.top; }
RECTL Intersect(const RECTL& a, const RECTL& b) {
    RECTL r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    return Empty(r) ? RECTL{0, 0, 0, 0} : r;
}

// The calls a journal takes while it records.
constexpr FLONG kRecorded = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_FILLPATH |
                            HOOK_STROKEANDFILLPATH | HOOK_COPYBITS;

// A copy of a source or mask bitmap, top-down, kept by the journal; handed
// to the drawing calls as an engine bitmap over these bytes (such bitmaps
// take no engine memory of their own).
struct Bits {
    SIZEL size{0, 0};
    ULONG format = 0;
    LONG stride = 0;
    std::vector<BYTE> data;

    bool Take(const SURFOBJ* so) {
        const ULONG bpp = Bpp(so->iBitmapFormat);
        if (so->iType != STYPE_BITMAP || !so->pvScan0 || !bpp || so->sizlBitmap.cx <= 0 || so->sizlBitmap.cy <= 0)
            return false;
        size = so->sizlBitmap;
        format = so->iBitmapFormat;
        stride = static_cast<LONG>((static_cast<ULONG>(size.cx) * bpp + 31) / 32 * 4);
        const LONG have = std::abs(so->lDelta);
        data.assign(static_cast<size_t>(stride) * static_cast<size_t>(size.cy), 0);
        for (LONG y = 0; y < size.cy; y++)
            std::memcpy(data.data() + static_cast<size_t>(y) * stride,
                        static_cast<const BYTE*>(so->pvScan0) + static_cast<ptrdiff_t>(y) * so->lDelta,
                        static_cast<size_t>(std::min(have, stride)));
        return true;
    }
};

// An engine bitmap over a Bits copy for the length of one replayed call.
class BitsSurface {
public:
    explicit BitsSurface(Bits& b) {
        if (b.data.empty()) return;
        hbm_ = EngCreateBitmap(b.size, b.stride, b.format, BMF_TOPDOWN, b.data.data());
        so_ = hbm_ ? EngLockSurface(reinterpret_cast<HSURF>(hbm_)) : nullptr;
    }
    ~BitsSurface() {
        if (so_) EngUnlockSurface(so_);
        if (hbm_) EngDeleteSurface(reinterpret_cast<HSURF>(hbm_));
    }
    BitsSurface(const BitsSurface&) = delete;
    BitsSurface& operator=(const BitsSurface&) = delete;
    SURFOBJ* so() const { return so_; }

private:
    HBITMAP hbm_ = nullptr;
    SURFOBJ* so_ = nullptr;
};

struct Xlate {
    XLATEOBJ xo{};
    std::vector<ULONG> table;
};

struct PathRec {
    FLONG flags;
    std::vector<POINTFIX> pts;
};

// One recorded call, its objects copied.
struct Rec {
    enum Kind { kStroke, kFill, kStrokeAndFill, kBitBlt, kCopyBits, kStretchBlt } kind;
    std::vector<PathRec> path;
    bool clipped = false;
    std::vector<RECTL> clip;  // device coordinates; only used when clipped
    std::unique_ptr<EBrush> brush, brush2;
    bool hasOrg = false;
    POINTL org{0, 0};
    bool hasLine = false;
    LINEATTRS line{};
    std::vector<FLOAT_LONG> style;
    bool hasXform = false;
    XFORM xform{1, 0, 0, 1, 0, 0};
    ULONG mix = 0;
    FLONG options = 0;
    bool hasSrc = false, hasMask = false;
    Bits src, mask;
    std::unique_ptr<Xlate> xlate;
    RECTL trg{0, 0, 0, 0}, srcRect{0, 0, 0, 0};
    bool hasPtSrc = false, hasPtMask = false;
    POINTL ptSrc{0, 0}, ptMask{0, 0};
    ULONG rop4 = 0;
    bool hasCa = false;
    COLORADJUSTMENT ca{};
    bool hasHtOrg = false;
    POINTL htOrg{0, 0};
    ULONG mode = 0;
};

struct Journal {
    SURFOBJ recorder{};  // first: the recorder's surface leads to its journal
    HSURF hsurf = nullptr;
    std::vector<std::unique_ptr<Rec>> recs;
};

struct Journals {
    std::mutex lock;
    std::map<ULONG_PTR, std::unique_ptr<Journal>> bySurface;
    std::map<ULONG_PTR, Journal*> byDevice;  // the recorder's device handle
};

Journals& J() {
    static Journals* j = new Journals;  // lives for the process, as the engine's table does
    return *j;
}

ULONG_PTR Key(const void* h) { return reinterpret_cast<ULONG_PTR>(h); }
HDEV DeviceOf(const Journal* j) { return reinterpret_cast<HDEV>(const_cast<Journal*>(j)); }

Journal* BySurface(HSURF h) {
    std::lock_guard<std::mutex> g(J().lock);
    auto it = J().bySurface.find(Key(h));
    return it == J().bySurface.end() ? nullptr : it->second.get();
}

// The journal whose recorder surface this is, or null.
Journal* ByRecorder(SURFOBJ* pso) {
    if (!pso) return nullptr;
    std::lock_guard<std::mutex> g(J().lock);
    auto it = J().byDevice.find(Key(pso->hdev));
    return it != J().byDevice.end() && &it->second->recorder == pso ? it->second : nullptr;
}

// ---- copying a call's objects ------------------------------------------------

bool CopyPath(PATHOBJ* ppo, std::vector<PathRec>* out) {
    if (!ppo) return false;
    PATHOBJ_vEnumStart(ppo);
    PATHDATA pd;
    BOOL more;
    do {
        more = PATHOBJ_bEnum(ppo, &pd);
        if (pd.count && pd.pptfx) out->push_back({pd.flags, std::vector<POINTFIX>(pd.pptfx, pd.pptfx + pd.count)});
    } while (more);
    PATHOBJ_vEnumStart(ppo);
    return true;
}

// False when the clip lets nothing through.
bool CopyClip(CLIPOBJ* pco, Rec* r) {
    if (!pco || pco->iDComplexity == DC_TRIVIAL) return true;
    r->clipped = true;
    if (pco->iDComplexity == DC_RECT) {
        if (!Empty(pco->rclBounds)) r->clip.push_back(pco->rclBounds);
    } else {
        struct {
            ULONG c;
            RECTL arcl[16];
        } er;
        CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, 0);
        BOOL more;
        do {
            more = CLIPOBJ_bEnum(pco, sizeof er, reinterpret_cast<ULONG*>(&er));
            for (ULONG i = 0; i < er.c && i < 16; i++)
                if (!Empty(er.arcl[i])) r->clip.push_back(er.arcl[i]);
        } while (more);
    }
    return !r->clip.empty();
}

// Solid colours, the engine's hatches and patterns; a brush only a driver
// can read cannot be kept.
bool CopyBrush(BRUSHOBJ* pbo, std::unique_ptr<EBrush>* out) {
    if (!pbo) return true;
    auto b = std::make_unique<EBrush>();
    if (pbo->iSolidColor != 0xFFFFFFFF) {
        b->SetSolid(0);
        b->bo.iSolidColor = pbo->iSolidColor;
    } else {
        EBrush* e = DelvoEngBrush(pbo);
        if (!e) return false;
        if (e->iHatch & RB_DITHERCOLOR) {
            // A colour handed to a driver as a dither is kept as the colour.
            b->SetSolid(e->iHatch & 0xFFFFFF);
        } else if (e->iHatch < HS_DDI_MAX) {
            b->SetHatch(e->iHatch, e->xlate[0], e->xlate[1]);
        } else {
            SURFOBJ* pat = e->hpattern ? EngLockSurface(reinterpret_cast<HSURF>(e->hpattern)) : nullptr;
            const bool ok = pat && b->SetPattern(pat, e->xlate[0], e->xlate[1], e->colours);
            if (pat) EngUnlockSurface(pat);
            if (!ok) return false;
        }
    }
    *out = std::move(b);
    return true;
}

void CopyLine(LINEATTRS* pla, Rec* r) {
    if (!pla) return;
    r->hasLine = true;
    r->line = *pla;
    if (pla->pstyle && pla->cstyle) r->style.assign(pla->pstyle, pla->pstyle + pla->cstyle);
    r->line.pstyle = nullptr;
}

void CopyXform(XFORMOBJ* pxo, Rec* r) {
    if (!pxo) return;
    r->hasXform = true;
    XFORMOBJ_iGetXform(pxo, &r->xform);
}

void CopyXlate(XLATEOBJ* pxlo, Rec* r) {
    if (!pxlo) return;
    r->xlate = std::make_unique<Xlate>();
    r->xlate->xo = *pxlo;
    if (pxlo->pulXlate && pxlo->cEntries) r->xlate->table.assign(pxlo->pulXlate, pxlo->pulXlate + pxlo->cEntries);
    r->xlate->xo.pulXlate = r->xlate->table.empty() ? nullptr : r->xlate->table.data();
}

void CopyPoint(const POINTL* p, bool* has, POINTL* out) {
    *has = p != nullptr;
    if (p) *out = *p;
}

// A source or mask: an engine bitmap of another surface than the journal.
bool CopySurface(SURFOBJ* so, bool* has, Bits* out) {
    *has = so != nullptr;
    return !so || out->Take(so);
}

void Keep(Journal* j, std::unique_ptr<Rec> r) {
    std::lock_guard<std::mutex> g(J().lock);
    j->recs.push_back(std::move(r));
}

// ---- the recorder: the journal's device, with the driver's call shapes ----

// A record of the kind with the call's clip; null when the clip lets
// nothing through (the call then has nothing to record and succeeds).
std::unique_ptr<Rec> NewRec(Rec::Kind kind, CLIPOBJ* pco) {
    auto r = std::make_unique<Rec>();
    r->kind = kind;
    if (!CopyClip(pco, r.get())) return nullptr;
    return r;
}

BOOL RecStroke(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* org, LINEATTRS* pla,
               ULONG mix) {
    Journal* j = ByRecorder(pso);
    if (!j) return FALSE;
    auto r = NewRec(Rec::kStroke, pco);
    if (!r) return TRUE;
    if (!CopyPath(ppo, &r->path) || !CopyBrush(pbo, &r->brush)) return FALSE;
    CopyXform(pxo, r.get());
    CopyLine(pla, r.get());
    CopyPoint(org, &r->hasOrg, &r->org);
    r->mix = mix;
    Keep(j, std::move(r));
    return TRUE;
}

BOOL RecFill(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* org, ULONG mix, FLONG options) {
    Journal* j = ByRecorder(pso);
    if (!j) return FALSE;
    auto r = NewRec(Rec::kFill, pco);
    if (!r) return TRUE;
    if (!CopyPath(ppo, &r->path) || !CopyBrush(pbo, &r->brush)) return FALSE;
    CopyPoint(org, &r->hasOrg, &r->org);
    r->mix = mix;
    r->options = options;
    Keep(j, std::move(r));
    return TRUE;
}

BOOL RecStrokeAndFill(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke, LINEATTRS* pla,
                      BRUSHOBJ* pboFill, POINTL* org, ULONG mix, FLONG options) {
    Journal* j = ByRecorder(pso);
    if (!j) return FALSE;
    auto r = NewRec(Rec::kStrokeAndFill, pco);
    if (!r) return TRUE;
    if (!CopyPath(ppo, &r->path) || !CopyBrush(pboStroke, &r->brush) || !CopyBrush(pboFill, &r->brush2))
        return FALSE;
    CopyXform(pxo, r.get());
    CopyLine(pla, r.get());
    CopyPoint(org, &r->hasOrg, &r->org);
    r->mix = mix;
    r->options = options;
    Keep(j, std::move(r));
    return TRUE;
}

// A blit whose source is the journal itself has no pixels to copy.
bool ReadsJournal(const Journal* j, const SURFOBJ* src) {
    return src && (src == &j->recorder || src->iType == STYPE_JOURNAL);
}

BOOL RecBitBlt(SURFOBJ* pso, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* trg, POINTL* ptSrc,
               POINTL* ptMask, BRUSHOBJ* pbo, POINTL* org, ULONG rop4) {
    Journal* j = ByRecorder(pso);
    if (!j || !trg || ReadsJournal(j, src)) return FALSE;
    auto r = NewRec(Rec::kBitBlt, pco);
    if (!r) return TRUE;
    if (!CopySurface(src, &r->hasSrc, &r->src) || !CopySurface(mask, &r->hasMask, &r->mask) ||
        !CopyBrush(pbo, &r->brush))
        return FALSE;
    CopyXlate(pxlo, r.get());
    r->trg = *trg;
    CopyPoint(ptSrc, &r->hasPtSrc, &r->ptSrc);
    CopyPoint(ptMask, &r->hasPtMask, &r->ptMask);
    CopyPoint(org, &r->hasOrg, &r->org);
    r->rop4 = rop4;
    Keep(j, std::move(r));
    return TRUE;
}

BOOL RecCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* trg, POINTL* ptSrc) {
    Journal* j = ByRecorder(dst);
    if (!j || !trg || !src || ReadsJournal(j, src)) return FALSE;  // reading a journal back: nothing to read
    auto r = NewRec(Rec::kCopyBits, pco);
    if (!r) return TRUE;
    if (!CopySurface(src, &r->hasSrc, &r->src)) return FALSE;
    CopyXlate(pxlo, r.get());
    r->trg = *trg;
    CopyPoint(ptSrc, &r->hasPtSrc, &r->ptSrc);
    Keep(j, std::move(r));
    return TRUE;
}

BOOL RecStretchBlt(SURFOBJ* pso, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                   POINTL* htOrg, RECTL* trg, RECTL* srcRect, POINTL* ptMask, ULONG mode) {
    Journal* j = ByRecorder(pso);
    if (!j || !trg || !srcRect || !src || ReadsJournal(j, src)) return FALSE;
    auto r = NewRec(Rec::kStretchBlt, pco);
    if (!r) return TRUE;
    if (!CopySurface(src, &r->hasSrc, &r->src) || !CopySurface(mask, &r->hasMask, &r->mask)) return FALSE;
    CopyXlate(pxlo, r.get());
    r->hasCa = pca != nullptr;
    if (pca) r->ca = *pca;
    CopyPoint(htOrg, &r->hasHtOrg, &r->htOrg);
    r->trg = *trg;
    r->srcRect = *srcRect;
    CopyPoint(ptMask, &r->hasPtMask, &r->ptMask);
    r->mode = mode;
    Keep(j, std::move(r));
    return TRUE;
}

// Text is kept as what it paints: the opaque box, the glyphs as a mask
// painted with the text brush, and the extra rectangles (underline and
// strike-out), each a blit; the font and string objects do not outlive
// the call.
BOOL RecTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* org, ULONG mix) {
    Journal* j = ByRecorder(pso);
    if (!j || !pstro) return FALSE;
    const BYTE fg = DelvoRop2ToRop3((mix & 0xFF) ? (mix & 0xFF) : R2_COPYPEN);
    const ULONG fill = fg | (static_cast<ULONG>(fg) << 8);
    if (prclOpaque && pboOpaque && !RecBitBlt(pso, nullptr, nullptr, pco, nullptr, prclOpaque, nullptr, nullptr,
                                              pboOpaque, org, 0xF0F0))
        return FALSE;
    struct Glyph {
        POINTL at;
        const GLYPHBITS* gb;
    };
    std::vector<Glyph> glyphs;
    RECTL box{0, 0, 0, 0};
    STROBJ_vEnumStart(pstro);
    BOOL more;
    do {
        ULONG c = 0;
        GLYPHPOS* pgp = nullptr;
        more = STROBJ_bEnum(pstro, &c, &pgp);
        for (ULONG i = 0; pgp && i < c; i++) {
            const GLYPHBITS* gb = pgp[i].pgdf ? pgp[i].pgdf->pgb : nullptr;
            if (!gb && pfo) {
                GLYPHDATA* gd = nullptr;
                HGLYPH hg = pgp[i].hg;
                if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&gd)) && gd)
                    gb = gd->gdf.pgb;
            }
            if (!gb || gb->sizlBitmap.cx <= 0 || gb->sizlBitmap.cy <= 0) continue;
            const POINTL at{pgp[i].ptl.x + gb->ptlOrigin.x, pgp[i].ptl.y + gb->ptlOrigin.y};
            const RECTL r{at.x, at.y, at.x + gb->sizlBitmap.cx, at.y + gb->sizlBitmap.cy};
            box = glyphs.empty() ? r
                                 : RECTL{std::min(box.left, r.left), std::min(box.top, r.top),
                                         std::max(box.right, r.right), std::max(box.bottom, r.bottom)};
            glyphs.push_back({at, gb});
        }
    } while (more);
    if (!glyphs.empty()) {
        // Glyph bits change with the next glyph asked for: copied into the
        // mask at once.
        Bits m;
        m.size = {box.right - box.left, box.bottom - box.top};
        m.format = BMF_1BPP;
        m.stride = (m.size.cx + 31) / 32 * 4;
        m.data.assign(static_cast<size_t>(m.stride) * static_cast<size_t>(m.size.cy), 0);
        for (const Glyph& g : glyphs) {
            const LONG rowBytes = (g.gb->sizlBitmap.cx + 7) / 8;
            for (LONG y = 0; y < g.gb->sizlBitmap.cy; y++)
                for (LONG x = 0; x < g.gb->sizlBitmap.cx; x++)
                    if (g.gb->aj[y * rowBytes + x / 8] & (0x80 >> (x & 7))) {
                        const LONG mx = g.at.x - box.left + x, my = g.at.y - box.top + y;
                        m.data[static_cast<size_t>(my) * m.stride + mx / 8] |= static_cast<BYTE>(0x80 >> (mx & 7));
                    }
        }
        BitsSurface ms(m);
        POINTL zero{0, 0};
        if (!ms.so() || !RecBitBlt(pso, nullptr, ms.so(), pco, nullptr, &box, nullptr, &zero, pboFore, org,
                                   fg | (0xAAu << 8)))
            return FALSE;
    }
    for (RECTL* e = prclExtra; e && !(e->left == 0 && e->top == 0 && e->right == 0 && e->bottom == 0); e++)
        if (!RecBitBlt(pso, nullptr, nullptr, pco, nullptr, e, nullptr, nullptr, pboFore, org, fill)) return FALSE;
    return TRUE;
}

// ---- playback ----------------------------------------------------------------

POINTL Moved(POINTL p, LONG dx, LONG dy) { return {p.x + dx, p.y + dy}; }
RECTL Moved(RECTL r, LONG dx, LONG dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// Replays one call into the band bitmap (dx, dy: the band's offset taken
// off). The drawing's own result is not the playback's: a call that draws
// nothing does not stop the rest of the page.
void Replay(Rec& r, SURFOBJ* target, FLONG hooks, const RECTL& band, LONG dx, LONG dy) {
    // Blits are cut to their target too, so that the driver sees only those
    // that reach into the band.
    RECTL reach = band;
    if (r.kind != Rec::kStroke && r.kind != Rec::kFill && r.kind != Rec::kStrokeAndFill) {
        const RECTL t{std::min(r.trg.left, r.trg.right), std::min(r.trg.top, r.trg.bottom),
                      std::max(r.trg.left, r.trg.right), std::max(r.trg.top, r.trg.bottom)};
        reach = Intersect(band, t);
    }
    std::vector<RECTL> rects;
    for (const RECTL& c : r.clipped ? r.clip : std::vector<RECTL>{reach}) {
        const RECTL cut = Intersect(c, reach);
        if (!Empty(cut)) rects.push_back(Moved(cut, dx, dy));
    }
    if (rects.empty()) return;  // nothing of it lies in this band
    auto entry = [&](ULONG index, FLONG hook) {
        return (hooks & hook) ? DelvoEngDriverEntry(target->hdev, index) : nullptr;
    };
    CLIPOBJ* pco = EngCreateClip();
    EngSetClipRects(pco, static_cast<ULONG>(rects.size()), rects.data());
    // Patterns and dithers keep their place on the page: a missing origin is
    // the page's, moved like the rest.
    POINTL org = Moved(r.hasOrg ? r.org : POINTL{0, 0}, dx, dy);
    POINTL* porg = &org;
    for (EBrush* b : {r.brush.get(), r.brush2.get()})
        if (b) b->target = target;
    BRUSHOBJ* pbo = r.brush ? &r.brush->bo : nullptr;
    BRUSHOBJ* pbo2 = r.brush2 ? &r.brush2->bo : nullptr;
    XLATEOBJ* pxlo = r.xlate ? &r.xlate->xo : nullptr;

    if (r.kind == Rec::kStroke || r.kind == Rec::kFill || r.kind == Rec::kStrokeAndFill) {
        PATHOBJ* ppo = EngCreatePath();
        for (const PathRec& pr : r.path) {
            std::vector<POINTFIX> pts = pr.pts;
            for (POINTFIX& p : pts) {
                p.x += dx * 16;
                p.y += dy * 16;
            }
            EPath::Append(reinterpret_cast<EPath*>(ppo), pr.flags, pts.data(), static_cast<ULONG>(pts.size()));
        }
        XFORMOBJ* pxo = r.hasXform ? EngCreateXform(&r.xform) : nullptr;
        LINEATTRS la = r.line;
        la.pstyle = r.style.empty() ? nullptr : r.style.data();
        LINEATTRS* pla = r.hasLine ? &la : nullptr;
        if (r.kind == Rec::kStroke) {
            auto f = reinterpret_cast<StrokePathFn>(reinterpret_cast<void*>(entry(INDEX_DrvStrokePath, HOOK_STROKEPATH)));
            f ? f(target, ppo, pco, pxo, pbo, porg, pla, r.mix)
              : EngStrokePath(target, ppo, pco, pxo, pbo, porg, pla, r.mix);
        } else if (r.kind == Rec::kFill) {
            auto f = reinterpret_cast<FillPathFn>(reinterpret_cast<void*>(entry(INDEX_DrvFillPath, HOOK_FILLPATH)));
            f ? f(target, ppo, pco, pbo, porg, r.mix, r.options)
              : EngFillPath(target, ppo, pco, pbo, porg, r.mix, r.options);
        } else {
            auto f = reinterpret_cast<StrokeAndFillPathFn>(
                reinterpret_cast<void*>(entry(INDEX_DrvStrokeAndFillPath, HOOK_STROKEANDFILLPATH)));
            f ? f(target, ppo, pco, pxo, pbo, pla, pbo2, porg, r.mix, r.options)
              : EngStrokeAndFillPath(target, ppo, pco, pxo, pbo, pla, pbo2, porg, r.mix, r.options);
        }
        if (pxo) EngDeleteXform(pxo);
        EngDeletePath(ppo);
    } else {
        BitsSurface src(r.src), mask(r.mask);
        SURFOBJ* psrc = r.hasSrc ? src.so() : nullptr;
        SURFOBJ* pmask = r.hasMask ? mask.so() : nullptr;
        RECTL trg = Moved(r.trg, dx, dy);
        POINTL* ptSrc = r.hasPtSrc ? &r.ptSrc : nullptr;
        POINTL* ptMask = r.hasPtMask ? &r.ptMask : nullptr;
        if ((r.hasSrc && !psrc) || (r.hasMask && !pmask)) {
            // the copy could not be put back into a bitmap: nothing drawn
        } else if (r.kind == Rec::kBitBlt) {
            auto f = reinterpret_cast<BitBltFn>(reinterpret_cast<void*>(entry(INDEX_DrvBitBlt, HOOK_BITBLT)));
            f ? f(target, psrc, pmask, pco, pxlo, &trg, ptSrc, ptMask, pbo, porg, r.rop4)
              : EngBitBlt(target, psrc, pmask, pco, pxlo, &trg, ptSrc, ptMask, pbo, porg, r.rop4);
        } else if (r.kind == Rec::kCopyBits) {
            auto f = reinterpret_cast<PFN_DrvCopyBits>(reinterpret_cast<void*>(entry(INDEX_DrvCopyBits, HOOK_COPYBITS)));
            f ? f(target, psrc, pco, pxlo, &trg, ptSrc) : EngCopyBits(target, psrc, pco, pxlo, &trg, ptSrc);
        } else {
            auto f = reinterpret_cast<StretchBltFn>(reinterpret_cast<void*>(entry(INDEX_DrvStretchBlt, HOOK_STRETCHBLT)));
            POINTL htOrg = Moved(r.hasHtOrg ? r.htOrg : POINTL{0, 0}, dx, dy);
            COLORADJUSTMENT* pca = r.hasCa ? &r.ca : nullptr;
            POINTL* pht = &htOrg;
            f ? f(target, psrc, pmask, pco, pxlo, pca, pht, &trg, &r.srcRect, ptMask, r.mode)
              : EngStretchBlt(target, psrc, pmask, pco, pxlo, pca, pht, &trg, &r.srcRect, ptMask, r.mode);
        }
    }
    EngDeleteClip(pco);
}

}  // namespace

// ---- what the engine's other parts call ------------------------------------

SURFOBJ* DelvoJournalRecorder(SURFOBJ* journal, FLONG* hooks) {
    Journal* j = journal ? BySurface(journal->hsurf) : nullptr;
    if (!j) return nullptr;
    std::lock_guard<std::mutex> g(J().lock);
    j->recorder = *journal;
    j->recorder.hdev = DeviceOf(j);
    if (hooks) *hooks = kRecorded;
    return &j->recorder;
}

PFN DelvoJournalEntry(HDEV hdev, ULONG index) {
    {
        std::lock_guard<std::mutex> g(J().lock);
        if (!J().byDevice.count(Key(hdev))) return nullptr;
    }
    switch (index) {
    case INDEX_DrvStrokePath: return reinterpret_cast<PFN>(reinterpret_cast<void*>(&RecStroke));
    case INDEX_DrvFillPath: return reinterpret_cast<PFN>(reinterpret_cast<void*>(&RecFill));
    case INDEX_DrvStrokeAndFillPath: return reinterpret_cast<PFN>(reinterpret_cast<void*>(&RecStrokeAndFill));
    case INDEX_DrvBitBlt: return reinterpret_cast<PFN>(reinterpret_cast<void*>(&RecBitBlt));
    case INDEX_DrvCopyBits: return reinterpret_cast<PFN>(reinterpret_cast<void*>(&RecCopyBits));
    case INDEX_DrvStretchBlt: return reinterpret_cast<PFN>(reinterpret_cast<void*>(&RecStretchBlt));
    case INDEX_DrvTextOut: return reinterpret_cast<PFN>(reinterpret_cast<void*>(&RecTextOut));
    default: return nullptr;
    }
}

void DelvoJournalForget(HSURF hsurf) {
    std::unique_ptr<Journal> gone;
    {
        std::lock_guard<std::mutex> g(J().lock);
        auto it = J().bySurface.find(Key(hsurf));
        if (it == J().bySurface.end()) return;
        J().byDevice.erase(Key(DeviceOf(it->second.get())));
        gone = std::move(it->second);
        J().bySurface.erase(it);
    }
}

// ---- engine services -----------------------------------------------------------

WINBASEAPI HSURF WINAPI EngCreateJournal(SIZEL sizl, ULONG iFormat) {
    if (sizl.cx <= 0 || sizl.cy <= 0 || !Bpp(iFormat)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    SURFOBJ so{};
    so.sizlBitmap = sizl;
    so.iBitmapFormat = iFormat;
    so.iType = STYPE_JOURNAL;
    HSURF h = DelvoEngAddSurface(so);
    auto j = std::make_unique<Journal>();
    j->hsurf = h;
    std::lock_guard<std::mutex> g(J().lock);
    J().byDevice[Key(DeviceOf(j.get()))] = j.get();
    J().bySurface[Key(h)] = std::move(j);
    return h;
}

WINBASEAPI BOOL WINAPI EngStartBandPage(SURFOBJ* pso) {
    Journal* j = pso ? BySurface(pso->hsurf) : nullptr;
    if (!j) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<std::unique_ptr<Rec>> old;
    {
        std::lock_guard<std::mutex> g(J().lock);
        old.swap(j->recs);
    }
    return TRUE;
}

WINBASEAPI BOOL WINAPI EngPlayJournal(SURFOBJ* psoTarget, SURFOBJ* psoJournal, RECTL* prclBand) {
    Journal* j = psoJournal ? BySurface(psoJournal->hsurf) : nullptr;
    if (!j || !psoTarget || !prclBand || psoTarget->iType != STYPE_BITMAP || !psoTarget->pvScan0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The band: the part of the page the bitmap holds, no larger than it.
    RECTL band = *prclBand;
    band.right = std::min(band.right, band.left + psoTarget->sizlBitmap.cx);
    band.bottom = std::min(band.bottom, band.top + psoTarget->sizlBitmap.cy);
    band = Intersect(band, {0, 0, psoJournal->sizlBitmap.cx, psoJournal->sizlBitmap.cy});
    if (Empty(band)) return TRUE;
    const FLONG hooks = DelvoEngSurfaceHooks(psoTarget);
    for (auto& r : j->recs) Replay(*r, psoTarget, hooks, band, -prclBand->left, -prclBand->top);
    return TRUE;
}
