// The engine's bit-block transfer: a ROP4 over pattern, source and target,
// the low byte where the mask bit is 1 and the high byte where it is 0.
// The source is translated to the target's format, the pattern comes from
// the brush, and a driver's device surface is read back, composed and
// written back through the driver's DrvCopyBits.
#include <windows.h>
#include "win/winddi.h"

#include <algorithm>
#include <cstring>
#include "blit.h"

DelvoEngXlate::DelvoEngXlate(XLATEOBJ* pxlo, ULONG srcFormat, ULONG dstFormat)
    : xlo_(pxlo), src_(srcFormat), dst_(dstFormat), srcType_(pxlo ? pxlo->iSrcType : 0) {
    table_ = pxlo && !(pxlo->flXlate & XO_TRIVIAL) && pxlo->pulXlate && pxlo->cEntries &&
             DelvoEngBpp(srcFormat) <= 8;
    same_ = !table_ && srcFormat == dstFormat;
    const ULONG bits = DelvoEngBpp(srcFormat);
    if (bits && bits <= 8 && !same_) {
        lut_.resize(1u << bits);
        for (ULONG i = 0; i < lut_.size(); i++) lut_[i] = DelvoEngPixelOf(dst_, Colour(i));
    }
}

ULONG DelvoEngXlate::Colour(ULONG s) const {
    if (!table_) return DelvoEngColourOf(src_, s, srcType_);
    // A pixel beyond the table is read as black rather than past its end.
    const ULONG e = s < xlo_->cEntries ? xlo_->pulXlate[s] & 0xFFFFFF : 0;
    return srcType_ == PAL_BGR ? ((e & 0xFF) << 16) | (e & 0xFF00) | (e >> 16) : e;
}

bool DelvoEngSource::Open(SURFOBJ* src, const SURFOBJ* target, const RECTL& want) {
    if (!src || !DelvoEngBpp(src->iBitmapFormat)) return false;
    bounds_ = {0, 0, src->sizlBitmap.cx, src->sizlBitmap.cy};
    if (src->iType == STYPE_BITMAP) {
        if (!src->pvScan0) return false;
        so_ = src;
        if (target && target->iType == STYPE_BITMAP && src->pvBits && src->pvBits == target->pvBits) {
            bits_.assign(static_cast<const BYTE*>(src->pvBits), static_cast<const BYTE*>(src->pvBits) + src->cjBits);
            copy_ = *src;
            copy_.pvBits = bits_.data();
            copy_.pvScan0 = bits_.data() + (static_cast<const BYTE*>(src->pvScan0) - static_cast<const BYTE*>(src->pvBits));
            so_ = &copy_;
        }
        return true;
    }
    // Only the part of a device surface that is asked for is read back.
    bounds_ = DelvoEngIntersect(bounds_, want);
    if (DelvoEngEmpty(bounds_)) return true;
    dev_ = std::make_unique<DelvoEngDeviceArea>(src, bounds_);
    so_ = dev_->Open();
    ox_ = bounds_.left;
    oy_ = bounds_.top;
    return so_ != nullptr;
}

namespace {

BOOL Fail(DWORD err) {
    SetLastError(err);
    return FALSE;
}

}  // namespace

WINBASEAPI BOOL WINAPI EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                 RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
                                 POINTL* pptlBrush, ULONG rop4) {
    if (!psoTrg || !prclTrg) return Fail(ERROR_INVALID_PARAMETER);
    const BYTE fgRop = static_cast<BYTE>(rop4 & 0xFF), bgRop = static_cast<BYTE>((rop4 >> 8) & 0xFF);
    if (fgRop == 0xAA && bgRop == 0xAA) return TRUE;  // the target stays as it is
    const bool needS = DelvoEngRopNeedsSource(fgRop) || DelvoEngRopNeedsSource(bgRop);
    const bool needP = DelvoEngRopNeedsPattern(fgRop) || DelvoEngRopNeedsPattern(bgRop);
    const bool masked = fgRop != bgRop;
    if (needS && (!psoSrc || !pptlSrc)) return Fail(ERROR_INVALID_PARAMETER);
    if (masked && (!psoMask || psoMask->iType != STYPE_BITMAP || psoMask->iBitmapFormat != BMF_1BPP ||
                   !psoMask->pvScan0))
        return Fail(ERROR_INVALID_PARAMETER);
    if (psoTrg->iType == STYPE_BITMAP && (!DelvoEngBpp(psoTrg->iBitmapFormat) || !psoTrg->pvScan0))
        return Fail(ERROR_INVALID_PARAMETER);
    RECTL want = *prclTrg;
    if (want.left > want.right) std::swap(want.left, want.right);
    if (want.top > want.bottom) std::swap(want.top, want.bottom);
    RECTL area = DelvoEngIntersect(want, {0, 0, psoTrg->sizlBitmap.cx, psoTrg->sizlBitmap.cy});
    if (pco && pco->iDComplexity != DC_TRIVIAL) area = DelvoEngIntersect(area, pco->rclBounds);
    if (DelvoEngEmpty(area)) return TRUE;
    const std::vector<RECTL> clips = DelvoEngClipRects(pco, area);
    if (clips.empty()) return TRUE;
    const LONG sdx = pptlSrc ? pptlSrc->x - want.left : 0, sdy = pptlSrc ? pptlSrc->y - want.top : 0;
    const LONG mdx = pptlMask ? pptlMask->x - want.left : 0, mdy = pptlMask ? pptlMask->y - want.top : 0;

    DelvoEngSource src;
    if (needS && !src.Open(psoSrc, psoTrg, {area.left + sdx, area.top + sdy, area.right + sdx, area.bottom + sdy}))
        return Fail(ERROR_INVALID_PARAMETER);

    // so: the bitmap drawn on; (ox, oy): where the area's target
    // coordinates lie in it.
    auto blit = [&](SURFOBJ* so, LONG ox, LONG oy, const POINTL* org) {
        DelvoEngPainter paint;
        if (needP && !paint.Init(pbo, so->iBitmapFormat, org)) return false;
        const DelvoEngXlate xl(pxlo, needS ? src.Format() : so->iBitmapFormat, so->iBitmapFormat);
        const ULONG bits = DelvoEngBpp(so->iBitmapFormat);
        for (const RECTL& c : clips)
            for (LONG y = c.top; y < c.bottom; y++)
                for (LONG x = c.left; x < c.right; x++) {
                    BYTE rop = fgRop;
                    if (masked) {
                        const LONG mx = x + mdx, my = y + mdy;
                        const bool on = mx >= 0 && my >= 0 && mx < psoMask->sizlBitmap.cx &&
                                        my < psoMask->sizlBitmap.cy && DelvoEngGetPixel(psoMask, mx, my);
                        rop = on ? fgRop : bgRop;
                        if (rop == 0xAA) continue;
                    }
                    bool background;
                    const ULONG p = DelvoEngRopNeedsPattern(rop) ? paint.At(x - ox, y - oy, &background) : 0;
                    ULONG s = 0;
                    if (DelvoEngRopNeedsSource(rop)) {
                        if (!src.Get(x + sdx, y + sdy, &s)) continue;  // nothing there to copy
                        s = xl.Pixel(s);
                    }
                    const LONG tx = x - ox, ty = y - oy;
                    DelvoEngPutPixel(so, tx, ty, DelvoEngApplyRop3(rop, p, s, DelvoEngGetPixel(so, tx, ty), bits));
                }
        return true;
    };
    if (psoTrg->iType == STYPE_BITMAP) return blit(psoTrg, 0, 0, pptlBrush) ? TRUE : FALSE;
    DelvoEngDeviceArea dev(psoTrg, area);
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
