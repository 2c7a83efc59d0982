// The engine's metric queries on device faces (advance widths, glyph
// metrics, maximum extents) and the text orientation every text path uses.
#include <cmath>
#include "common/sysseam.h"
#include <cstring>
#include "common/helpers.h"
#include "common/resources.h"
#include "drawing.h"
#include "fontinfo.h"
#include "win/ddiobj.h"

namespace {

WORD U16(const BYTE* p) { return WORD(p[0] | p[1] << 8); }

// Length in 28.4 of a design-unit vector through the font's transform.
LONG Length(XFORMOBJ* pxo, LONG x, LONG y) {
    POINTL v{x, y}, out{};
    // A failed transform gives a length of 0, which the rounding helpers below carry through as 0.
    if (!XFORMOBJ_bApplyXform(pxo, XF_LTOFX, 1, &v, &out)) return 0;
    return NVHypot(out.x, out.y);
}
// Rounds a 28.4 value up to a whole dot and stays in 28.4: 17 (1.0625 dots) becomes 32.
LONG Up(LONG fx) { return (fx + 15) & ~15; }
// Rounds up like Up but returns whole dots: 17 becomes 2, and 32 stays 2.
LONG UpDots(LONG fx) { return (fx + 15) >> 4; }
// Rounds to the nearest whole dot in 28.4, with halves going up: 23 becomes 16, 24 becomes 32.
LONG Round(LONG fx) { return (fx + 8) & ~15; }

// Bit 0x02 of the pitch byte marks a proportional face here; ProcMaxExtents separately reads bit
// 0x01 as fixed pitch.
bool Proportional(const IFIMETRICS* m) { return (m->jWinPitchAndFamily & 0x02) != 0; }

// The face's width table from its metrics resource.
struct Widths {
    BYTE* pfm = nullptr;
    DWORD size = 0;
    // The 16-bit widths, stored low byte first, start at byte 58, so a resource shorter than that
    // is freed and left null; callers test pfm.
    explicit Widths(DEVDATA* pdev, const NVDEVFONT* rec) {
        pfm = static_cast<BYTE*>(NVGetResource(pdev->hModule, rec->wPfmId, NV_RT_FONTMETRICS));
        if (pfm) size = DWORD(NVSysSize(pfm));
        if (size < 58) release();
    }
    ~Widths() { release(); }
    void release() {
        if (pfm) NVSysFree(pfm);
        pfm = nullptr;
    }
    // Width of entry i of the table, 0 outside the resource.
    LONG at(LONG i) const { return i >= 0 && 58 + 2 * DWORD(i) + 2 <= size ? U16(pfm + 58 + 2 * i) : 0; }
    // Characters from chFirstChar to chLastChar index the table from its start. Any other
    // character takes the default character's entry, and a default outside the range yields 0 from
    // at.
    LONG of(const IFIMETRICS* m, ULONG h) const {
        if (h >= m->chFirstChar && h <= m->chLastChar) return at(LONG(h) - m->chFirstChar);
        return at(LONG(m->chDefaultChar) - m->chFirstChar);
    }
};

struct Query {
    DEVDATA* pdev;
    NVDEVFONT* rec;
    IFIMETRICS* m;
    XFORMOBJ* pxo;
};

// Fixed faces use the average width, while proportional ones reload the width table on every call
// and fail with -1 if it is missing. Handles from 256 up get the default character's width, and a
// null gd returns 0 with nothing done.
LONG ProcGlyphAndBitmap(const Query& q, HGLYPH hg, GLYPHDATA* gd) {
    if (!gd) return 0;
    const IFIMETRICS* m = q.m;
    LONG w = m->fwdAveCharWidth;
    if (Proportional(m)) {
        Widths t(q.pdev, q.rec);
        if (!t.pfm) {
            NVSysSetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return -1;
        }
        w = hg < 256 ? t.of(m, hg) : t.of(m, m->chDefaultChar);
    }
    // Zeroing first leaves every field not set below at 0, the bitmap pointer included.
    std::memset(gd, 0, sizeof *gd);
    gd->hg = hg;
    POINTL adv{w, 0}, fx{};
    XFORMOBJ_bApplyXform(q.pxo, XF_LTOFX, 1, &adv, &fx);
    // whole dots in the integer words of the 32.32 advance
    gd->ptqD.xHigh = Round(fx.x) >> 4;
    gd->ptqD.yHigh = Round(fx.y) >> 4;
    gd->fxD = Up(NVHypot(fx.x, fx.y));
    gd->fxA = 0;
    gd->fxAB = gd->fxD;
    gd->fxInkTop = Up(Length(q.pxo, 0, m->fwdWinAscender));
    // fxInkBottom takes the negated length of the descender vector, so it lies below the baseline.
    gd->fxInkBottom = -Up(Length(q.pxo, 0, -m->fwdWinDescender));
    // Cell corners run from the ascender above the baseline (negative y) to the descender below
    // it, across the advance, and are mapped with XF_LTOL to give the ink box.
    POINTL box[4] = {{0, -m->fwdWinAscender}, {0, m->fwdWinDescender}, {w, -m->fwdWinAscender}, {w, m->fwdWinDescender}};
    XFORMOBJ_bApplyXform(q.pxo, XF_LTOL, 4, box, box);
    RECTL r{box[0].x, box[0].y, box[0].x, box[0].y};
    for (const POINTL& p : box) {
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
    }
    // Only for an unrotated transform, the box is narrowed by one when its width differs from the
    // advance in whole dots.
    if (NVGetOrientation(q.pxo) == 0 && r.right - r.left != (gd->fxD >> 4)) --r.right;
    gd->rclInk = r;
    return 0;
}

// A null pv asks only for the size of FD_DEVICEMETRICS, which is returned with nothing written; a
// buffer smaller than that fails with -1.
LONG ProcMaxExtents(const Query& q, GLYPHDATA* gd, PVOID pv, ULONG cj) {
    const IFIMETRICS* m = q.m;
    const bool fixed = (m->jWinPitchAndFamily & 0x01) != 0;
    // When gd is given, ptqD.yLow gets the transformed line gap, or 0 for a negative gap or a
    // fixed-pitch face (bit 0x01); a fixed face also gets yHigh 0.
    if (gd) {
        POINTL v{0, m->fwdMacLineGap}, fx{};
        XFORMOBJ_bApplyXform(q.pxo, XF_LTOFX, 1, &v, &fx);
        const LONG gap = NVHypot(fx.x, fx.y);
        gd->ptqD.yLow = (m->fwdMacLineGap < 0 || fixed) ? 0 : gap;
        if (fixed) gd->ptqD.yHigh = 0;
    }
    if (!pv) return sizeof(FD_DEVICEMETRICS);
    if (cj < sizeof(FD_DEVICEMETRICS)) {
        NVSysSetLastError(ERROR_INSUFFICIENT_BUFFER);
        return -1;
    }
    FD_DEVICEMETRICS dm{};
    // Each component is divided by the length rounded up to a whole dot, so it can fall slightly
    // under 1; a zero length gives (0,0).
    auto unit = [&](LONG x, LONG y) {
        POINTL v{x, y}, fx{};
        XFORMOBJ_bApplyXform(q.pxo, XF_LTOFX, 1, &v, &fx);
        const LONG len = Up(NVHypot(fx.x, fx.y));
        return len ? POINTE{FLOAT(fx.x) / FLOAT(len), FLOAT(fx.y) / FLOAT(len)} : POINTE{0, 0};
    };
    dm.pteBase = unit(1000, 0);
    dm.pteSide = unit(0, -1000);
    dm.cxMax = ULONG(UpDots(Length(q.pxo, m->fwdMaxCharInc, 0)));
    // lD carries the fixed pitch's increment and is 0 for a proportional face.
    dm.lD = Proportional(m) ? 0 : LONG(dm.cxMax);
    dm.fxMaxAscender = Round(Length(q.pxo, 0, m->fwdWinAscender));
    dm.fxMaxDescender = Round(Length(q.pxo, 0, m->fwdWinDescender));
    // Positions and thicknesses are taken as vertical design vectors. Positions are negated as the
    // ascender is in the glyph box, and all four are then mapped with XF_LTOL.
    POINTL pts[4] = {{0, -m->fwdUnderscorePosition - m->fwdUnderscoreSize},
                     {0, -m->fwdStrikeoutPosition - m->fwdStrikeoutSize},
                     {0, m->fwdUnderscoreSize},
                     {0, m->fwdStrikeoutSize}};
    XFORMOBJ_bApplyXform(q.pxo, XF_LTOL, 4, pts, pts);
    dm.ptlUnderline1 = pts[0];
    dm.ptlStrikeOut = pts[1];
    dm.ptlULThickness = pts[2];
    dm.ptlSOThickness = pts[3];
    std::memcpy(pv, &dm, sizeof dm);
    return sizeof(FD_DEVICEMETRICS);
}

}  // namespace

// Angle of a device vector in tenths of a degree, counterclockwise with y pointing down:
// (0,-10000) is 900 and (0,10000) is 2700.
LONG NVOrientationOf(LONG x, LONG y) {
    // Vectors on the axes return at once, which also keeps x = 0 out of the division below.
    if (y == 0) return x >= 0 ? 0 : 1800;
    if (x == 0) return y > 0 ? 2700 : 900;
    // In double precision throughout, and with a hair of slack before the
    // truncation, so that exact angles (45 degrees) give exact tenths.
    const double pi = 3.14159265358979323846;
    const double t = double(y) / double(x);
    // Slopes of magnitude at most 1 take atan directly; steeper ones go through the reciprocal and
    // are offset by a right angle.
    const bool inner = t >= -1 && t <= 1;
    const double u = inner ? t : 1 / t;
    double v = inner ? -std::atan(t) : (t < -1 ? pi / 2 - std::atan(u) : -pi / 2 - std::atan(u));
    v = v * 1800 / pi;
    const LONG tv = LONG(v + (v >= 0 ? 1e-7 : -1e-7));
    // For (1,-2), t is -2, v is about 1165.6, tv is 1165, and the result is 1800-1165 = 635.
    // (10000,1) truncates to 0 and returns 3600, not 0.
    if (x > 0 && y < 0) return t < -1 ? 1800 - tv : tv;
    if (x < 0 && y < 0) return t > 1 ? -tv : tv + 1800;
    if (x < 0 && y > 0) return t < -1 ? 3600 - tv : tv + 1800;
    return t > 1 ? 1800 - tv : tv + 3600;
}

// Takes the angle of the design-unit x axis through the transform; a null transform or a failed
// mapping reads as 0.
LONG NVGetOrientation(XFORMOBJ* pxo) {
    POINTL v{10000, 0}, out{};
    if (!pxo || !XFORMOBJ_bApplyXform(pxo, XF_LTOFX, 1, &v, &out)) return 0;
    return NVOrientationOf(out.x, out.y);
}

// Checks the face record, then its metrics and transform, and hands the two supported modes to
// their workers; any other mode fails with ERROR_NOT_SUPPORTED.
LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, ULONG hg, void* pgd, PVOID pv, ULONG cjSize) {
    auto* pdev = reinterpret_cast<DEVDATA*>(dhpdev);
    NVDEVFONT* rec = pfo ? NVDevFont(pdev, pfo->iFace) : nullptr;
    if (!rec) {
        NVSysSetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    Query q{pdev, rec, FONTOBJ_pifi(pfo), FONTOBJ_pxoGetXform(pfo)};
    if (!q.m || !q.pxo) {
        NVSysSetLastError(ERROR_INVALID_FUNCTION);
        return -1;
    }
    auto* gd = static_cast<GLYPHDATA*>(pgd);
    if (iMode == QFD_GLYPHANDBITMAP) return ProcGlyphAndBitmap(q, hg, gd);
    if (iMode == QFD_MAXEXTENTS) return ProcMaxExtents(q, gd, pv, cjSize);
    NVSysSetLastError(ERROR_NOT_SUPPORTED);
    return -1;
}

BOOL DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, void* phg, PVOID pvWidths, ULONG cGlyphs) {
    if (iMode > 1) {
        NVSysSetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The failure value depends on the mode: FALSE for mode 0, all bits set for mode 1.
    const BOOL fail = iMode == 0 ? FALSE : BOOL(0xFFFFFFFF);
    auto* pdev = reinterpret_cast<DEVDATA*>(dhpdev);
    if (!pdev || pdev->dwMagic != NV_DEVDATA_MAGIC) {
        NVSysSetLastError(ERROR_INVALID_PARAMETER);
        return fail;
    }
    if (cGlyphs == 0) return TRUE;
    NVDEVFONT* rec = pfo ? NVDevFont(pdev, pfo->iFace) : nullptr;
    IFIMETRICS* m = rec ? FONTOBJ_pifi(pfo) : nullptr;
    if (!rec || !m || !phg || !pvWidths) {
        NVSysSetLastError(ERROR_INVALID_PARAMETER);
        return fail;
    }
    XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
    // Returns the failure value without setting an error code, and keeps the aspect's y out of the
    // divisions below.
    if (!pxo || m->ptlAspect.y == 0) return fail;
    const LONG yRes = pdev->PrinterStatus.wYRes;
    // Limits are rescaled from the aspect's y to the device's y resolution: 8 pixels to the em at
    // aspect 300 and yRes 600 give a minH of 16.
    const LONG minH = LONG(m->fwdLowestPPEm) * yRes / m->ptlAspect.y;
    const ULONG maxH = rec->ulMaxHeight * ULONG(yRes) / ULONG(m->ptlAspect.y);
    // Raises a height to minH and cuts a positive one to maxH. With ulMaxHeight 8332 and yRes
    // equal to the aspect's y, a 9000-dot em becomes 8332.
    auto clamp = [&](LONG h) {
        if (h < minH) h = minH;
        if (h > 0 && ULONG(h) > maxH) h = LONG(maxH);
        return h;
    };
    const auto* hgs = static_cast<const HGLYPH*>(phg);
    auto* out = static_cast<USHORT*>(pvWidths);
    if (Proportional(m)) {
        Widths t(pdev, rec);
        if (!t.pfm || m->fwdUnitsPerEm <= 0) return fail;
        const LONG height = clamp(UpDots(Length(pxo, 0, m->fwdUnitsPerEm)));
        // Widths are truncated to whole dots before being scaled to 28.4: 'i' at 222 of 1000 units
        // and height 8332 gives 1849 dots, stored as 29584. A USHORT holds such widths only below
        // 4096 dots.
        for (ULONG i = 0; i < cGlyphs; ++i) out[i] = USHORT(t.of(m, hgs[i]) * height / m->fwdUnitsPerEm * 16);
    } else {
        // A fixed face gives every glyph half its maximum increment without reading the handles:
        // 600 units at 0.1 is 30 dots, stored as 480.
        const LONG half = clamp(UpDots(Length(pxo, m->fwdMaxCharInc / 2, 0)));
        for (ULONG i = 0; i < cGlyphs; ++i) out[i] = USHORT(half * 16);
    }
    return TRUE;
}
