// The engine's own text output: the glyph bitmaps of a string become one
// filled figure of pixel rectangles, drawn with the foreground brush by the
// engine's path fill (which reads a driver's device surface back through
// DrvCopyBits and writes the result the same way). The opaque and extra
// rectangles are filled likewise.
#include <windows.h>

#include <vector>

namespace {

POINTFIX Fx(LONG x, LONG y) { return {x << 4, y << 4}; }

// A rectangle figure, clockwise, so that the winding fill joins overlaps.
void AddRect(PATHOBJ* p, LONG l, LONG t, LONG r, LONG b) {
    PATHOBJ_bMoveTo(p, Fx(l, t));
    POINTFIX pts[3] = {Fx(r, t), Fx(r, b), Fx(l, b)};
    PATHOBJ_bPolyLineTo(p, pts, 3);
    PATHOBJ_bCloseFigure(p);
}

// The inked pixels of a glyph placed at (x, y), row by row as runs.
bool AddGlyph(PATHOBJ* p, FONTOBJ* pfo, const GLYPHPOS& gp, bool* any) {
    HGLYPH hg = gp.hg;
    void* pv = nullptr;
    if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, &pv) != 1 || !pv) return false;
    const GLYPHBITS* gb = static_cast<GLYPHDATA*>(pv)->gdf.pgb;
    if (!gb) return false;
    const LONG w = gb->sizlBitmap.cx, h = gb->sizlBitmap.cy, stride = (w + 7) / 8;
    const LONG x0 = gp.ptl.x + gb->ptlOrigin.x, y0 = gp.ptl.y + gb->ptlOrigin.y;
    for (LONG y = 0; y < h; ++y) {
        const BYTE* row = gb->aj + y * stride;
        for (LONG x = 0; x < w;) {
            if (!(row[x >> 3] & (0x80 >> (x & 7)))) {
                ++x;
                continue;
            }
            LONG end = x + 1;
            while (end < w && (row[end >> 3] & (0x80 >> (end & 7)))) ++end;
            AddRect(p, x0 + x, y0 + y, x0 + end, y0 + y + 1);
            *any = true;
            x = end;
        }
    }
    return true;
}

struct Path {
    PATHOBJ* p = EngCreatePath();
    ~Path() {
        if (p) EngDeletePath(p);
    }
};

BOOL FillRect(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* org, const RECTL& r, ULONG rop2) {
    Path path;
    if (!path.p) return FALSE;
    AddRect(path.p, r.left, r.top, r.right, r.bottom);
    return EngFillPath(pso, path.p, pco, pbo, org, rop2 | (rop2 << 8), FP_WINDINGMODE);
}

}  // namespace

WINBASEAPI BOOL WINAPI EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                                  RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                                  ULONG mix) {
    if (!pso || !pstro || !pfo || !pboFore) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The engine renders only the fonts it realized itself.
    if (pfo->flFontType & FO_TYPE_DEVICE) return FALSE;
    const ULONG fore = mix & 0xFF;
    if (prclOpaque && pboOpaque && !FillRect(pso, pco, pboOpaque, pptlOrg, *prclOpaque, R2_COPYPEN)) return FALSE;
    if (fore != R2_NOP) {
        Path path;
        if (!path.p) return FALSE;
        bool any = false;
        if (pstro->pgp) {
            for (ULONG i = 0; i < pstro->cGlyphs; ++i)
                if (!AddGlyph(path.p, pfo, pstro->pgp[i], &any)) return FALSE;
        } else {
            STROBJ_vEnumStart(pstro);
            ULONG c = 0;
            GLYPHPOS* gp = nullptr;
            BOOL more;
            do {
                more = STROBJ_bEnum(pstro, &c, &gp);
                for (ULONG i = 0; i < c; ++i)
                    if (!AddGlyph(path.p, pfo, gp[i], &any)) return FALSE;
            } while (more);
        }
        if (any && !EngFillPath(pso, path.p, pco, pboFore, pptlOrg, fore | (fore << 8), FP_WINDINGMODE)) return FALSE;
    }
    if (prclExtra)
        for (const RECTL* r = prclExtra; r->left || r->top || r->right || r->bottom; ++r)
            if (!FillRect(pso, pco, pboFore, pptlOrg, *r, fore)) return FALSE;
    return TRUE;
}
