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
    format_ = src->iBitmapFormat;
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

// Copies n bits from src at bit sbit to dst at bit dbit (bits counted
// from the high end of each byte).
void CopyBitRun(BYTE* dst, ULONG dbit, const BYTE* src, ULONG sbit, ULONG n) {
    if (((dbit | sbit | n) & 7) == 0) {
        std::memcpy(dst + dbit / 8, src + sbit / 8, n / 8);
        return;
    }
    while (n) {
        const ULONG dOff = dbit & 7, sOff = sbit & 7, take = std::min<ULONG>(8 - dOff, n);
        const BYTE* sp = src + (sbit >> 3);
        ULONG w = static_cast<ULONG>(sp[0]) << 8;
        if (sOff + take > 8) w |= sp[1];
        const ULONG shift = 8 - dOff - take;
        const ULONG v = (w >> (16 - sOff - take)) & ((1u << take) - 1);
        const BYTE m = static_cast<BYTE>(((1u << take) - 1) << shift);
        BYTE& d = dst[dbit >> 3];
        d = static_cast<BYTE>((d & ~m) | ((v << shift) & m));
        dbit += take;
        sbit += take;
        n -= take;
    }
}

// Writes a pixel value of bpp bits at bit of a row (low bytes first for
// the deep formats, as the bitmaps keep them).
void PutBits(BYTE* row, ULONG bit, ULONG bpp, ULONG v) {
    if (bpp >= 8) {
        std::memcpy(row + bit / 8, &v, bpp / 8);
        return;
    }
    const ULONG shift = 8 - (bit & 7) - bpp;
    const BYTE m = static_cast<BYTE>(((1u << bpp) - 1) << shift);
    row[bit >> 3] = static_cast<BYTE>((row[bit >> 3] & ~m) | ((v << shift) & m));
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
    // coordinates lie in it. Rows are bit strings, the first pixel in the
    // high bits of the first byte at every depth; a ROP3 does the same to
    // every bit, so it runs over the row a word at a time, and the pixels
    // it must not touch are kept by masks at the two ends.
    auto blit = [&](SURFOBJ* so, LONG ox, LONG oy, const POINTL* org) {
        DelvoEngPainter paint;
        if (needP && !paint.Init(pbo, so->iBitmapFormat, org)) return false;
        const ULONG bpp = DelvoEngBpp(so->iBitmapFormat);
        const DelvoEngXlate xl(pxlo, needS ? src.Format() : so->iBitmapFormat, so->iBitmapFormat);
        const ULONG ones = bpp >= 32 ? 0xFFFFFFFF : (1u << bpp) - 1;
        std::vector<BYTE> sRow, pRow, mRow, out;
        for (RECTL c : clips) {
            if (needS) {  // only where there is source to read
                const RECTL& b = src.Bounds();
                c = DelvoEngIntersect(c, {b.left - sdx, b.top - sdy, b.right - sdx, b.bottom - sdy});
                if (DelvoEngEmpty(c)) continue;
            }
            const ULONG bit0 = static_cast<ULONG>(c.left - ox) * bpp, bitEnd = static_cast<ULONG>(c.right - ox) * bpp;
            const ULONG byte0 = bit0 >> 3, n = ((bitEnd + 7) >> 3) - byte0, lead = bit0 & 7;
            const size_t padded = (n + 3) & ~size_t{3};
            sRow.assign(padded, 0);
            pRow.assign(padded, 0);
            mRow.assign(padded, 0);
            out.assign(padded, 0);
            auto at = [&](LONG x) { return lead + static_cast<ULONG>(x - c.left) * bpp; };
            auto pattern = [&](LONG y) {
                bool background;
                for (LONG x = c.left; x < c.right; x++) PutBits(pRow.data(), at(x), bpp, paint.At(x - ox, y - oy, &background));
            };
            if (needP && paint.Solid()) pattern(c.top);
            for (LONG y = c.top; y < c.bottom; y++) {
                BYTE* row = static_cast<BYTE*>(so->pvScan0) + (y - oy) * so->lDelta + byte0;
                if (needP && !paint.Solid()) pattern(y);
                if (needS && xl.Identity()) {
                    CopyBitRun(sRow.data(), lead, src.RowBits(y + sdy), src.BitOf(c.left + sdx),
                               static_cast<ULONG>(c.right - c.left) * bpp);
                } else if (needS) {
                    for (LONG x = c.left; x < c.right; x++) {
                        ULONG v = 0;
                        src.Get(x + sdx, y + sdy, &v);
                        PutBits(sRow.data(), at(x), bpp, xl.Pixel(v));
                    }
                }
                if (masked)
                    for (LONG x = c.left; x < c.right; x++) {
                        const LONG mx = x + mdx, my = y + mdy;
                        const bool on = mx >= 0 && my >= 0 && mx < psoMask->sizlBitmap.cx &&
                                        my < psoMask->sizlBitmap.cy && DelvoEngGetPixel(psoMask, mx, my);
                        PutBits(mRow.data(), at(x), bpp, on ? ones : 0);
                    }
                std::memcpy(out.data(), row, n);
                for (size_t i = 0; i < padded; i += 4) {
                    ULONG p, s, d, m;
                    std::memcpy(&p, &pRow[i], 4);
                    std::memcpy(&s, &sRow[i], 4);
                    std::memcpy(&d, &out[i], 4);
                    ULONG r = DelvoEngApplyRop3(fgRop, p, s, d, 32);
                    if (masked) {
                        std::memcpy(&m, &mRow[i], 4);
                        r = (r & m) | (DelvoEngApplyRop3(bgRop, p, s, d, 32) & ~m);
                    }
                    std::memcpy(&out[i], &r, 4);
                }
                const BYTE head = static_cast<BYTE>(0xFF >> lead);
                const BYTE tail = (bitEnd & 7) ? static_cast<BYTE>(0xFF << (8 - (bitEnd & 7))) : 0xFF;
                if (n == 1) {
                    const BYTE k = head & tail;
                    row[0] = static_cast<BYTE>((row[0] & ~k) | (out[0] & k));
                    continue;
                }
                row[0] = static_cast<BYTE>((row[0] & ~head) | (out[0] & head));
                if (n > 2) std::memcpy(row + 1, out.data() + 1, n - 2);
                row[n - 1] = static_cast<BYTE>((row[n - 1] & ~tail) | (out[n - 1] & tail));
            }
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
