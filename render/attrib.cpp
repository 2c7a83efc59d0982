// Drawing attributes with change suppression: pen and brush, colour space,
// tone scale, background mode, raster operation, line width and style,
// fill rule, current position and clip area.
#include "attrib.h"
#include "common/sysseam.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/helpers.h"
#include "format.h"
#include "overlay.h"
#include "paths.h"
#include "templates.h"
#include "vectmpl.h"

LONG NVGetGrayScale(const BYTE* rgb, WORD levels, BYTE* darkness) {
    const LONG r = rgb[0], g = rgb[1], b = rgb[2];
    LONG dark, bright;
    if (r == 0 && g == 0 && b == 0) {
        *darkness = 255;
        return 100;
    }
    if (r == 255 && g == 255 && b == 255) {
        *darkness = 0;
        return 0;
    }
    // An equal-channel grey scales directly. For example, 128 gives bright 12800/255 = 50 and dark
    // 127. Other colours use a weighted sum of up to 25500, which l/100 and l/255 bring back to
    // byte and percentage scale.
    if (r == g && g == b) {
        dark = 255 - r;
        bright = r * 100 / 255;
    } else {
        const LONG l = 30 * r + 59 * g + 11 * b;
        dark = 255 - l / 100;
        bright = l / 255;
    }
    *darkness = static_cast<BYTE>(dark);
    // A model record outside 2 to 101 levels has no step: full percentages.
    if (levels < 2 || levels > 101) levels = 101;
    // The step divides 100 into levels-1 parts. With 4 levels, step 33 turns a diff of 50 into
    // 50+16 = 66. With 5 levels, step 25 leaves 50 as it is. With 101 levels the step is 1 and
    // nothing rounds.
    const LONG step = 100 / (levels - 1);
    LONG diff = 100 - bright;
    if (diff % step) diff += step - diff % step;
    // Rounding up can pass 100, for example 99 with step 33 becomes 132, so the result is capped.
    return diff > 100 ? 100 : diff;
}

void NVSetBkMode(TAVLINSTATUS* ts, NVCHNL* ch, LONG mode) {
    // Mode 2 is sent as 2 and mode 100 as 1; every other value collapses to 0. The code is sent
    // only when it differs from the cached one.
    const LONG m = mode == 2 ? 2 : mode == 100 ? 1 : 0;
    if (ts->dwBkMode == m) return;
    NVPrintChnl(ch, GS_owE, m);
    ts->dwBkMode = m;
}

// Both coordinates are always sent, without change suppression, and ptCP records the new position.
void NVSetCP(TAVLINSTATUS* ts, NVCHNL* ch, LONG x, LONG y) {
    NVPrintChnl(ch, GS_X, x);
    NVPrintChnl(ch, GS_Y, y);
    ts->ptCP = {x, y};
}

void NVSetDrawObjectAndROP(TAVLINSTATUS* ts, NVCHNL* ch, LONG rop3, LONG drawObject) {
    // ROP and draw object travel in one command, so a change to either one resends both.
    if (ts->dwRop == rop3 && ts->dwDrawObjectSent == drawObject) return;
    NVPrintChnl(ch, GS_wfE, drawObject, rop3);
    ts->dwRop = rop3;
    ts->dwDrawObjectSent = drawObject;
}

void NVSetScreenMode(TAVLINSTATUS* ts, NVCHNL* ch, LONG toneScale) {
    if (ts->dwToneScale == toneScale) return;
    NVPrintChnl(ch, GS_tsE, toneScale);
    ts->dwToneScale = toneScale;
}

void NVChangeColorSpace(TAVLINSTATUS* ts, NVCHNL* ch, DWORD space, BOOL resend) {
    // The request is compared against bTGX, the cached space, and nothing is sent when they match.
    if (space == ts->bTGX) return;
    if (space == 1) {
        NVPrintChnl(ch, GS_csEg);
        ts->bTGX = 1;
        // Entering space 1 zeroes the cached lightness.
        ts->dwLightness = 0;
    } else {
        NVPrintChnl(ch, GS_csE2);
        ts->bTGX = 0;
    }
    // Switching space can lose the printer's tone scale. Clearing the cache forces NVSetScreenMode
    // to send it again, but a zero tone scale is not resent.
    if (resend) {
        const LONG tone = ts->dwToneScale;
        ts->dwToneScale = 0;
        if (tone) NVSetScreenMode(ts, ch, tone);
    }
    // Leaving space 1 marks the cached pen or brush object, kind and pattern as unknown, so
    // NVSelectPenOrBrush does not skip its next selection as unchanged.
    if (space != 1) {
        ts->dwObject = ts->dwObjectKind = -1;
        ts->dwGray = 50;
        ts->dwPattern = -1;
    }
}

void NVSetFillMode(TAVLINSTATUS* ts, NVCHNL* ch, LONG rule) {
    if (ts->dwFillMode == rule) return;
    NVPrintChnl(ch, GS_irG, rule);
    ts->dwFillMode = rule;
}

void NVNewSelectRop2(LINEROP* lr, TAVLINSTATUS* ts, NVCHNL* ch) {
    static const BYTE rop3[17] = {0,    0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                  0xA0, 0xA0, 0,    0xAF, 0,    0xF5, 0xFA, 0xFF};
    // The low byte of dwMix is the foreground mix and the next byte is the background mix.
    const DWORD fg = lr->dwMix & 0xFF, bg = (lr->dwMix >> 8) & 0xFF;
    LONG r;
    // Only indices 1..16 are used, skipping 11 and 13, so the zero entries at 0, 11 and 13 are
    // never read. For example, fg 4 yields 0x0F. Any other fg falls back to 0xA0 when bg is 11,
    // and to 0xF0 otherwise.
    if (fg >= 1 && fg <= 16 && fg != 11 && fg != 13)
        r = rop3[fg];
    else
        r = bg == 11 ? 0xA0 : 0xF0;
    NVSetDrawObjectAndROP(ts, ch, r, static_cast<LONG>(lr->dwDrawObject));
}

void NVNewSelectRop3(DEVDATA* pdev) {
    struct Entry {
        WORD rop4;
        BYTE object, rop3;
    };
    static const Entry table[] = {
        {0x0000, 1, 0x00}, {0x0505, 1, 0x05}, {0x0A0A, 1, 0x0A}, {0x0F0F, 1, 0x0F}, {0x1111, 3, 0x11},
        {0x2222, 3, 0x22}, {0x3333, 3, 0x33}, {0x4444, 3, 0x44}, {0x5050, 1, 0x50}, {0x5555, 1, 0x55},
        {0x5A5A, 1, 0x5A}, {0x5F5F, 1, 0x5F}, {0x6666, 3, 0x66}, {0x8888, 3, 0x88}, {0xA0A0, 1, 0xA0},
        {0xA5A5, 1, 0xA5}, {0xA8A8, 3, 0xA8}, {0xAAF0, 1, 0xA0}, {0xABAB, 3, 0xAB}, {0xAFAF, 1, 0xAF},
        {0xB8B8, 3, 0xB8}, {0xBBBB, 3, 0xBB}, {0xC0C0, 3, 0xC0}, {0xCCCC, 3, 0xCC}, {0xE2E2, 3, 0xE2},
        {0xECEC, 3, 0xEC}, {0xEEEE, 3, 0xEE}, {0xEFEF, 3, 0xEF}, {0xF0F0, 1, 0xF0}, {0xF5F5, 1, 0xF5},
        {0xFAFA, 1, 0xFA}, {0xFBFB, 3, 0xFB}, {0xFCFC, 3, 0xFC}, {0xFFFF, 1, 0xFF},
    };
    // An unlisted dwRop4 falls back to object 3 with ROP 0xCC. The search takes the first matching
    // entry.
    LONG object = 3, rop3 = 0xCC;
    for (const Entry& e : table)
        if (e.rop4 == pdev->dwRop4) {
            object = e.object;
            rop3 = e.rop3;
            break;
        }
    if (pdev->dwRop4 == 0xF0F0 && (pdev->flRaster & 0x4)) {
        rop3 = 0xA0;  // the hatch over a painted background, once
        // Clearing the flag limits the substitution to the first draw after the flag is set.
        pdev->flRaster &= ~0x4u;
    }
    NVSetDrawObjectAndROP(&pdev->TavlinStatus, &pdev->Chnl, rop3, object);
}

void NVSelectPenOrBrush(PRINTERSTATUS* ps, TAVLINSTATUS* ts, NVCHNL* ch, const FORMOVERLAY* fo, BOOL resend,
                        DWORD space, LONG object, LONG kind, const BYTE* rgb, WORD patternId) {
    // A kind 1 selection in space 1 under tone scale 1 is carried out in space 0 instead.
    if (space == 1 && kind == 1 && ts->dwToneScale == 1) space = 0;
    NVChangeColorSpace(ts, ch, space, resend);
    if (kind == 1) {
        // Kind 1 selects pattern patternId, skipped when object, kind and pattern all match the
        // cache. Setting dwGray to -1 keeps a later grey selection from matching a stale value.
        if (ts->dwObject == object && ts->dwObjectKind == 1 && ts->dwPattern == patternId) return;
        ts->dwObject = object;
        ts->dwObjectKind = 1;
        ts->dwGray = -1;
        ts->dwPattern = patternId;
        if (space == 1) NVPrintChnl(ch, GS_ccE, 0, 0);
        // While the overlay is being created, pattern ids are shifted up by 16.
        const LONG id = patternId + (fo && NVOvlIsCreate(fo, 0) ? 16 : 0);
        NVPrintChnl(ch, GS_spE, object, 1, id);
        return;
    }
    static const BYTE black[3] = {0, 0, 0};
    BYTE dark = 0;
    // A null colour is treated as black, and wModelWord88 supplies the number of grey levels for
    // rounding.
    const LONG grey = NVGetGrayScale(rgb ? rgb : black, ps->wModelWord88, &dark);
    // In space 1 the object is reduced to 1 or 0 and sent as a lightness, 255 minus the darkness,
    // on every call with no cache check.
    if (space == 1) {
        const LONG obj = object == 1 ? 1 : 0;
        NVPrintChnl(ch, GS_spE, obj, 0, 100);
        NVPrintChnl(ch, GS_ccE, obj, 255 - dark);
        ts->dwLightnessObject = obj;
        ts->dwPattern = -1;
        ts->dwLightness = 255 - dark;
        return;
    }
    if (ts->dwObject == object && ts->dwObjectKind == 0 && ts->dwGray == grey) return;
    ts->dwObject = object;
    ts->dwObjectKind = 0;
    ts->dwGray = grey;
    ts->dwPattern = -1;
    // Lines and text print solid black while halftoning is off.
    const LONG sent = ps->bHalftoneOff == 1 && ps->bVectorMono == 1 && grey != 0 ? 100 : grey;
    NVPrintChnl(ch, GS_spE, object, 0, sent);
}

LONG NVTransLength(const FLOAT* m, FLOAT length) {
    // The length is mapped through the first matrix row, and each component is truncated to LONG
    // before NVHypot. A zero result becomes 1, so a nonzero style or width entry is never sent as
    // 0.
    const LONG a = static_cast<LONG>(m[0] * length), b = static_cast<LONG>(m[1] * length);
    const LONG h = NVHypot(a, b);
    return h ? h : 1;
}

namespace {

void GetXform(XFORMOBJ* xo, FLOAT* m) {
    // With no transform object the identity is used. The six coefficients are flattened in the
    // order eM11, eM12, eM21, eM22, eDx, eDy.
    XFORM x{1, 0, 0, 1, 0, 0};
    if (xo) XFORMOBJ_iGetXform(xo, &x);
    const FLOAT v[6] = {x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy};
    std::memcpy(m, v, sizeof v);
}

void FreeStyle(LINEROP* lr) {
    if (lr->pStyle) NVSysFree(lr->pStyle);
    // Nulling the pointer makes a second call harmless.
    lr->pStyle = nullptr;
}

// Sends a dash definition: the entries rotated to start at the phase.
void SendStyle(NVCHNL* ch, LONG id, const std::vector<LONG>& units, const std::vector<double>& raw, double phase,
               bool geometric, const FLOAT* m, LONG u, bool startGap) {
    NVPrintChnl(ch, GS_HEADER1, id);
    if (startGap) NVPrintChnl(ch, GS_PARAM1, 0);
    const size_t n = units.size();
    // A positive phase consumes whole entries until one is longer than what remains. In geometric
    // styles a zero entry counts as length 1 here.
    if (phase <= 0) {
        for (LONG v : units) NVPrintChnl(ch, GS_PARAM1, v);
    } else {
        double p = phase;
        size_t k = 0;
        for (; k < n; k++) {
            const double len = geometric && raw[k] == 0 ? 1 : raw[k];
            if (len > p) break;
            p -= len;
        }
        // A phase that consumes every entry leaves the pattern unrotated.
        if (k == n) {
            for (LONG v : units) NVPrintChnl(ch, GS_PARAM1, v);
        } else {
            // When the phase ends inside a gap, which is an odd index, a zero-length dash keeps
            // dash/gap parity. For example, raw {4,2} with phase 5 stops at k=1 with p=1 and sends
            // 0, 1, u*4, u*1, a cycle of 6 like the original.
            if (k % 2) NVPrintChnl(ch, GS_PARAM1, 0);
            const double rest = raw[k] - p;
            NVPrintChnl(ch, GS_PARAM1,
                        geometric ? NVTransLength(m, static_cast<FLOAT>(rest)) : static_cast<LONG>(u * rest));
            for (size_t i = k + 1; i < n; i++) NVPrintChnl(ch, GS_PARAM1, units[i]);
            for (size_t i = 0; i < k; i++) NVPrintChnl(ch, GS_PARAM1, units[i]);
            // The consumed part of entry k goes last, so the rotated cycle keeps the full length.
            if (p != 0)
                NVPrintChnl(ch, GS_PARAM1,
                            geometric ? NVTransLength(m, static_cast<FLOAT>(p)) : static_cast<LONG>(u * p));
        }
    }
    NVPrintChnl(ch, GS_dlG);
    NVPrintChnl(ch, GS_lpG, 1, id);
}

}  // namespace

BOOL NVSetLineStyle(LINEROP* lr, NVCHNL* ch, const FORMOVERLAY* fo, const LINEATTRS* la, XFORMOBJ* xo, WORD res) {
    // Style id 16 is reserved for the overlay being created, and id 0 is used otherwise.
    const LONG id = fo && NVOvlIsCreate(fo, 0) ? 16 : 0;
    const bool geometric = (la->fl & LA_GEOMETRIC) != 0;
    FLOAT m[6];
    GetXform(xo, m);
    // Cosmetic alternate style always sends a fixed 1,1 definition and caches {1,1} with count 2.
    if (!geometric && (la->fl & LA_ALTERNATE)) {
        NVPrintChnl(ch, GS_COMMAND3, id, 1, 1, GS_dlG);
        NVPrintChnl(ch, GS_lpG, 1, id);
        FreeStyle(lr);
        lr->pStyle = static_cast<LONG*>(NVSysAlloc(2 * sizeof(LONG)));
        if (!lr->pStyle) return FALSE;
        lr->pStyle[0] = lr->pStyle[1] = 1;
        lr->cStyle = 2;
        lr->flStyle = static_cast<LONG>(la->fl);
        return TRUE;
    }
    const ULONG c = la->cstyle;
    // The cache hit requires the same count and entries. Geometric entries and state are compared
    // as raw 4-byte float bits, and the cached flags must lack LA_STARTGAP. Cosmetic entries
    // compare flags and state as longs.
    if (c && la->pstyle && lr->pStyle && lr->cStyle == c) {
        bool same = geometric ? !(static_cast<ULONG>(lr->flStyle) & LA_STARTGAP) &&
                                    std::memcmp(&lr->eStyleState, &la->elStyleState, 4) == 0
                              : static_cast<ULONG>(lr->flStyle) == la->fl && lr->eStyleState == la->elStyleState.l;
        for (ULONG i = 0; same && i < c; i++)
            same = geometric ? std::memcmp(&lr->pStyle[i], &la->pstyle[i], 4) == 0 : lr->pStyle[i] == la->pstyle[i].l;
        if (same) return TRUE;
    }
    // With no entries, style 0 (solid) is selected and the cache is emptied.
    if (!la->pstyle || c == 0) {
        NVPrintChnl(ch, GS_lpG, 0, 0);
        FreeStyle(lr);
        lr->cStyle = 0;
        return TRUE;
    }
    FreeStyle(lr);
    lr->pStyle = static_cast<LONG*>(NVSysAlloc(c * sizeof(LONG)));
    // On allocation failure pStyle stays null, and NVSetLineAttrs then resets the rest of the
    // cache.
    if (!lr->pStyle) return FALSE;
    // Integer division: 600 dpi gives u = 8.
    const LONG u = res / 72;
    // An odd count is doubled so each entry serves once as dash and once as gap. For example,
    // {a,b,c} becomes a,b,c,a,b,c.
    const ULONG n = c % 2 ? 2 * c : c;
    std::vector<LONG> units(n);
    std::vector<double> raw(n);
    for (ULONG i = 0; i < n; i++) {
        const FLOAT_LONG e = la->pstyle[i % c];
        raw[i] = geometric ? e.e : e.l;
        units[i] = geometric ? NVTransLength(m, e.e) : u * e.l;
    }
    const double phase = geometric ? la->elStyleState.e : la->elStyleState.l;
    SendStyle(ch, id, units, raw, phase, geometric, m, u, !geometric && (la->fl & LA_STARTGAP));
    // Only the c application entries are cached, bit for bit, not the doubled and converted ones.
    for (ULONG i = 0; i < c; i++) std::memcpy(&lr->pStyle[i], &la->pstyle[i], 4);
    lr->cStyle = c;
    std::memcpy(&lr->eStyleState, &la->elStyleState, 4);
    lr->flStyle = static_cast<LONG>(la->fl);
    return TRUE;
}

BOOL NVSetLineAttrs(TAVLINSTATUS* ts, LINEROP* lr, NVCHNL* ch, const FORMOVERLAY* fo, const LINEATTRS* la,
                    XFORMOBJ* xo, WORD res) {
    LONG width, cap, join;
    if (la->fl & LA_GEOMETRIC) {
        FLOAT m[6];
        GetXform(xo, m);
        width = NVTransLength(m, la->elWidth.e);
        // Geometric joins map round to 1 and bevel to 2; every other join, and the cosmetic case,
        // takes 3 or 1 respectively. Caps map round to 1, square to 2 and anything else to 0.
        join = la->iJoin == JOIN_ROUND ? 1 : la->iJoin == JOIN_BEVEL ? 2 : 3;
        cap = la->iEndCap == ENDCAP_ROUND ? 1 : la->iEndCap == ENDCAP_SQUARE ? 2 : 0;
    } else {
        width = la->elWidth.l;
        cap = join = 1;
    }
    if (width != ts->dwLineWidth || cap != ts->dwLineCap || join != ts->dwLineJoin) {
        ts->dwLineWidth = width;
        ts->dwLineCap = cap;
        ts->dwLineJoin = join;
        NVPrintChnl(ch, GS_lwG, width, cap, join);
        // The miter limit goes out, truncated to LONG, only with a width/cap/join change whose
        // join is 3, and only when bMiterLimit is 1.
        if (join == 3 && ts->bMiterLimit == 1) NVPrintChnl(ch, GS_mlG, 1, static_cast<LONG>(la->eMiterLimit));
    }
    // A failed style clears the cache so the next call sends the style again instead of matching
    // stale entries.
    if (!NVSetLineStyle(lr, ch, fo, la, xo, res)) {
        FreeStyle(lr);
        lr->cStyle = 0;
        lr->eStyleState = 0;
        return FALSE;
    }
    return TRUE;
}

BOOL _IntersectRect(RECTL* out, const RECTL* a, const RECTL* b) {
    // For example, {0,0,10,10} and {10,0,20,10} give left = right = 10, so rectangles that only
    // touch intersect as empty.
    RECTL r{a->left > b->left ? a->left : b->left, a->top > b->top ? a->top : b->top,
            a->right < b->right ? a->right : b->right, a->bottom < b->bottom ? a->bottom : b->bottom};
    // A crossed intersection is empty too: both extents must be positive.
    if (r.right <= r.left || r.bottom <= r.top) {
        *out = {0, 0, 0, 0};
        return FALSE;
    }
    *out = r;
    return TRUE;
}

void NVDoClipRect(DEVDATA* pdev, const RECTL* rcl) {
    PRINTERSTATUS& ps = pdev->PrinterStatus;
    TAVLINSTATUS& ts = pdev->TavlinStatus;
    const RECTL page{0, 0, ps.ptPrintable.x, ps.ptPrintable.y};
    RECTL r = page;
    // A null rectangle, or one outside the page, clips to the whole printable page.
    if (rcl && !_IntersectRect(&r, rcl, &page)) r = page;
    // While clip path bit 0x1 is set, the rectangle goes through NVPathClipRect and bit 0x2 is
    // set. The printer's rectangle clip cache is neither checked nor updated.
    if (ts.flClipPath & 0x1) {
        ts.flClipPath |= 0x2;
        NVPathClipRect(pdev, &r, ps.wPathEncoding == 0);
    } else {
        // The rectangle is sent only when the mode is not 1 or the rectangle changed. Right and
        // bottom are sent one unit larger, capped at the page size.
        if (ts.dwClipMode != 1 || std::memcmp(&r, &ts.rclClip, sizeof r) != 0) {
            NVSetClipMode(&ps, &ts, &pdev->Chnl, 1);
            NVPrintChnl(&pdev->Chnl, GS_caE, r.left, r.top, std::min(r.right + 1, page.right),
                        std::min(r.bottom + 1, page.bottom));
            ts.bClipPathSaved = 0;
        }
        ts.flClipPath &= ~0x2u;
    }
    // rclClip is recorded on both branches.
    ts.rclClip = r;
}

LONG NVDoClipObj(DEVDATA* pdev, CLIPOBJ* pco, RECTL* out) {
    // A null clip object is handled as trivial.
    const BYTE cx = pco ? pco->iDComplexity : DC_TRIVIAL;
    if (cx == DC_RECT) {
        NVDoClipRect(pdev, &pco->rclBounds);
        if (out) *out = pco->rclBounds;
        return NV_CLIP_RECT;
    }
    if (cx == DC_COMPLEX) {
        if (pdev->flDevice & NV_FLDEV_PATHS) {
            PATHOBJ* ppo = CLIPOBJ_ppoGetPath(pco);
            if (ppo) {
                NVCommonPath(pdev, ppo, NV_PATH_CLIP, FP_ALTERNATEMODE);
                RECTFX b;
                PATHOBJ_vGetBounds(ppo, &b);
                // Path bounds are in 28.4 fixed point, so >>4 gives whole units, and right and
                // bottom are widened by one. The clip path is deleted here after use.
                if (out) *out = {b.xLeft >> 4, b.yTop >> 4, (b.xRight >> 4) + 1, (b.yBottom >> 4) + 1};
                EngDeletePath(ppo);
            }
            // A null path still returns NV_CLIP_PATH and leaves *out unchanged.
            return NV_CLIP_PATH;
        }
        if (out) *out = pco->rclBounds;
        return NV_CLIP_ENUM;
    }
    // Trivial and any other complexity reset the clip to the full page.
    NVDoClipRect(pdev, nullptr);
    if (out && pco) *out = pco->rclBounds;
    return NV_CLIP_NONE;
}
