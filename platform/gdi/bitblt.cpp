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

// Sets up the pixel translation and the source reading that the engine's block transfer needs,
// then runs that transfer. EngBitBlt checks its arguments, puts the target rectangle in order,
// clips it, and opens the source shifted by the source point. It then draws either a word at a
// time along each row or, when g_DelvoEngPixelwise is set, pixel by pixel through the engine's
// pixel calls. A bitmap target is drawn in place. A device target is read back over the drawn area
// through DelvoEngDeviceArea, drawn on, and closed to write it back. EngCopyBits is EngBitBlt with
// source copy in both ROP halves.
DelvoEngXlate::DelvoEngXlate(XLATEOBJ* pxlo, ULONG srcFormat, ULONG dstFormat)
    : xlo_(pxlo), src_(srcFormat), dst_(dstFormat), srcType_(pxlo ? pxlo->iSrcType : 0) {
    // A lookup through the XLATEOBJ's table is used only when the table is non-trivial, has
    // entries, and the source is 8 bits a pixel or fewer.
    table_ = pxlo && !(pxlo->flXlate & XO_TRIVIAL) && pxlo->pulXlate && pxlo->cEntries &&
             DelvoEngBpp(srcFormat) <= 8;
    // With no table and matching formats, pixels pass unconverted.
    same_ = !table_ && srcFormat == dstFormat;
    const ULONG bits = DelvoEngBpp(srcFormat);
    // For an indexed source that needs converting, each index's colour is turned into a target
    // pixel ahead of time; a 4 bpp source gives 16 entries.
    if (bits && bits <= 8 && !same_) {
        lut_.resize(1u << bits);
        for (ULONG i = 0; i < lut_.size(); i++) lut_[i] = DelvoEngPixelOf(dst_, Colour(i));
    }
}

// Returns false for a null source or a format with no known depth; a bitmap source is read in
// place, a device source through a read-back copy.
bool DelvoEngSource::Open(SURFOBJ* src, const SURFOBJ* target, const RECTL& want) {
    if (!src || !DelvoEngBpp(src->iBitmapFormat)) return false;
    format_ = src->iBitmapFormat;
    bounds_ = {0, 0, src->sizlBitmap.cx, src->sizlBitmap.cy};
    if (src->iType == STYPE_BITMAP) {
        if (!src->pvScan0) return false;
        so_ = src;
        // When source and target are one bitmap, the source is read from a snapshot of its bits,
        // so rows already written are never read back as source in an overlapping copy; pvScan0
        // keeps its offset from pvBits in the snapshot.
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
    // An empty request succeeds with nothing opened; the empty bounds then make every clip
    // rectangle skip the source.
    if (DelvoEngEmpty(bounds_)) return true;
    dev_ = std::make_unique<DelvoEngDeviceArea>(src, bounds_);
    so_ = dev_->Open();
    // Records where the read-back bitmap's top-left lies in source coordinates.
    ox_ = bounds_.left;
    oy_ = bounds_.top;
    return so_ != nullptr;
}

namespace {

// Sets the thread's last error and gives FALSE, so each failing check is one return.
BOOL Fail(DWORD err) {
    SetLastError(err);
    return FALSE;
}

}  // namespace

WINBASEAPI BOOL WINAPI EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                 RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
                                 POINTL* pptlBrush, ULONG rop4) {
    if (!psoTrg || !prclTrg) return Fail(ERROR_INVALID_PARAMETER);
    // The low byte is the ROP3 where the mask bit is 1 and the next byte where it is 0; 0xCCCC
    // copies the source in both.
    const BYTE fgRop = static_cast<BYTE>(rop4 & 0xFF), bgRop = static_cast<BYTE>((rop4 >> 8) & 0xFF);
    // ROP3 0xAA is the target itself, so nothing is drawn.
    if (fgRop == 0xAA && bgRop == 0xAA) return TRUE;  // the target stays as it is
    const bool needS = DelvoEngRopNeedsSource(fgRop) || DelvoEngRopNeedsSource(bgRop);
    const bool needP = DelvoEngRopNeedsPattern(fgRop) || DelvoEngRopNeedsPattern(bgRop);
    // The mask is read only when the two ROPs differ; with equal ROPs a passed mask is ignored.
    const bool masked = fgRop != bgRop;
    if (needS && (!psoSrc || !pptlSrc)) return Fail(ERROR_INVALID_PARAMETER);
    if (masked && (!psoMask || psoMask->iType != STYPE_BITMAP || psoMask->iBitmapFormat != BMF_1BPP ||
                   !psoMask->pvScan0))
        return Fail(ERROR_INVALID_PARAMETER);
    if (psoTrg->iType == STYPE_BITMAP && (!DelvoEngBpp(psoTrg->iBitmapFormat) || !psoTrg->pvScan0))
        return Fail(ERROR_INVALID_PARAMETER);
    RECTL want = *prclTrg;
    // A rectangle given right-to-left or bottom-to-top is swapped into order before clipping.
    if (want.left > want.right) std::swap(want.left, want.right);
    if (want.top > want.bottom) std::swap(want.top, want.bottom);
    const RECTL area = DelvoEngDrawArea(psoTrg, want, pco);
    if (DelvoEngEmpty(area)) return TRUE;
    const std::vector<RECTL> clips = DelvoEngClipRects(pco, area);
    if (clips.empty()) return TRUE;
    // Offsets from target to source; with prclTrg->left 10 and pptlSrc->x 4, sdx is -6, so target
    // column 12 reads source column 6.
    const LONG sdx = pptlSrc ? pptlSrc->x - want.left : 0, sdy = pptlSrc ? pptlSrc->y - want.top : 0;
    const LONG mdx = pptlMask ? pptlMask->x - want.left : 0, mdy = pptlMask ? pptlMask->y - want.top : 0;

    DelvoEngSource src;
    // The source rectangle asked for is the drawn area shifted by the source offset, so a device
    // source reads back only that.
    if (needS && !src.Open(psoSrc, psoTrg, {area.left + sdx, area.top + sdy, area.right + sdx, area.bottom + sdy}))
        return Fail(ERROR_INVALID_PARAMETER);

    // so: the bitmap drawn on; (ox, oy): where the area's target
    // coordinates lie in it. Rows are bit strings, the first pixel in the
    // high bits of the first byte at every depth; a ROP3 does the same to
    // every bit, so it runs over the row a word at a time, and the pixels
    // it must not touch are kept by a mask of the clip (and the mask
    // bitmap, whose 0 bits take the background ROP instead).
    auto blit = [&](SURFOBJ* so, LONG ox, LONG oy, const POINTL* org) {
        DelvoEngPainter paint;
        if (needP && !paint.Init(pbo, so->iBitmapFormat, org)) return false;
        const ULONG bpp = DelvoEngBpp(so->iBitmapFormat);
        const DelvoEngXlate xl(pxlo, needS ? src.Format() : so->iBitmapFormat, so->iBitmapFormat);
        // All bits of one pixel set, used to spread a mask bit over a pixel; at 8 bpp this is
        // 0xFF.
        const ULONG ones = bpp >= 32 ? 0xFFFFFFFF : (1u << bpp) - 1;
        // Unmasked, the background ROP is 0xAA and no mask row is passed, so it never takes
        // effect.
        const delvo_span::Rop3<uint64_t> fg(fgRop), bg(masked ? bgRop : 0xAA);
        // A plain source copy with no translation and no mask skips the ROP and writes into the
        // target row.
        const bool copyOnly = needS && xl.Identity() && fgRop == 0xCC && !masked;
        std::vector<BYTE> sRow, pRow, mRow, bytes;
        std::vector<ULONG> pv;
        std::vector<BYTE> pbg;
        return delvo_span::WithFormat(so->iBitmapFormat, [&](auto f) {
            constexpr ULONG F = decltype(f)::value;
            for (RECTL c : clips) {
                if (needS) {  // only where there is source to read
                    const RECTL& b = src.Bounds();
                    // The clip rectangle is cut to where the source has pixels, with the source
                    // bounds moved back into target coordinates.
                    c = DelvoEngIntersect(c, {b.left - sdx, b.top - sdy, b.right - sdx, b.bottom - sdy});
                    if (DelvoEngEmpty(c)) continue;
                }
                const LONG w = c.right - c.left;
                // Bit positions are taken from the drawn bitmap's origin; at 4 bpp with c.left -
                // ox = 5, bit0 is 20, byte0 2, lead 4 and leadPx 1.
                const ULONG bit0 = static_cast<ULONG>(c.left - ox) * bpp, bitEnd = static_cast<ULONG>(c.right - ox) * bpp;
                const ULONG byte0 = bit0 >> 3, n = ((bitEnd + 7) >> 3) - byte0, lead = bit0 & 7;
                const LONG leadPx = static_cast<LONG>(lead / bpp);
                sRow.assign(n, 0);
                pRow.assign(n, 0);
                mRow.assign(n, 0);
                // At 1 bpp, translated pixels are first set down a byte each, n * 8 bytes covering
                // the row's whole bytes.
                if (F == BMF_1BPP) bytes.assign(static_cast<size_t>(n) * 8, 0);
                // The span's own bits in its first and last bytes.
                const BYTE head = static_cast<BYTE>(0xFF >> lead);
                // When the span ends inside a byte, only its leading bits are its own; bitEnd 44
                // gives 4 bits and a tail of 0xF0.
                const BYTE tail = (bitEnd & 7) ? static_cast<BYTE>(0xFF << (8 - (bitEnd & 7))) : 0xFF;
                pv.resize(w);
                pbg.resize(w);
                auto pattern = [&](LONG y) {
                    paint.Row(y - oy, c.left - ox, c.right - ox, pv.data(), pbg.data());
                    for (LONG i = 0; i < w; i++) delvo_span::Put<F>(pRow.data(), leadPx + i, pv[i]);
                };
                // A solid brush gives the same pattern row for every line, so it is built once per
                // clip rectangle.
                if (needP && paint.Solid()) pattern(c.top);
                for (LONG y = c.top; y < c.bottom; y++) {
                    // The target row starts at byte0, so byte 0 of the pattern, source and mask
                    // rows lines up with it, with lead bits in front of the span.
                    BYTE* row = delvo_span::RowOf(so, y - oy) + byte0;
                    if (needP && !paint.Solid()) pattern(y);
                    if (copyOnly) {  // straight into the target
                        delvo_span::CopyBits(row, lead, src.RowBits(y + sdy), src.BitOf(c.left + sdx),
                                             static_cast<ULONG>(w) * bpp);
                        continue;
                    }
                    if (needS && xl.Identity()) {
                        delvo_span::CopyBits(sRow.data(), lead, src.RowBits(y + sdy), src.BitOf(c.left + sdx),
                                             static_cast<ULONG>(w) * bpp);
                    } else if (needS) {
                        const BYTE* sr = src.RowBits(y + sdy);
                        const LONG sx0 = src.Col(c.left + sdx);
                        delvo_span::WithFormat(src.Format(), [&](auto g) {
                            constexpr ULONG G = decltype(g)::value;
                            if constexpr (F == BMF_1BPP) {
                                // A byte a pixel, then eight packed to one.
                                BYTE* tb = bytes.data() + lead;
                                for (LONG i = 0; i < w; i++)
                                    tb[i] = static_cast<BYTE>(xl.Pixel(delvo_span::Get<G>(sr, sx0 + i)) & 1);
                                for (ULONG j = 0; j < n; j++) sRow[j] = delvo_span::Pack8(bytes.data() + 8 * j);
                            } else {
                                for (LONG i = 0; i < w; i++)
                                    delvo_span::Put<F>(sRow.data(), leadPx + i,
                                                       xl.Pixel(delvo_span::Get<G>(sr, sx0 + i)));
                            }
                        });
                    }
                    const BYTE* m = nullptr;
                    if (masked) {
                        // The mask's bits over the span, 0 beyond the mask.
                        std::fill(mRow.begin(), mRow.end(), 0);
                        const LONG my = y + mdy;
                        // Columns of the span that fall inside the mask bitmap; with mdx -3 and
                        // c.left 0, x0 is 3.
                        const LONG x0 = std::max(c.left, -mdx), x1 = std::min(c.right, psoMask->sizlBitmap.cx - mdx);
                        if (my >= 0 && my < psoMask->sizlBitmap.cy && x0 < x1) {
                            const BYTE* mr = delvo_span::RowOf(psoMask, my);
                            if constexpr (F == BMF_1BPP) {
                                // At 1 bpp a mask bit is a target pixel, so the mask's bits are
                                // copied across as they stand.
                                delvo_span::CopyBits(mRow.data(), lead + static_cast<ULONG>(x0 - c.left), mr,
                                                     static_cast<ULONG>(x0 + mdx), static_cast<ULONG>(x1 - x0));
                            } else {
                                // At greater depths each set mask bit fills all the bits of its
                                // pixel, so the bitwise ROP takes the foreground ROP for every bit
                                // of that pixel.
                                for (LONG x = x0; x < x1; x++)
                                    if (delvo_span::Get<BMF_1BPP>(mr, x + mdx))
                                        delvo_span::Put<F>(mRow.data(), leadPx + (x - c.left), ones);
                            }
                        }
                        m = mRow.data();
                    }
                    // head and tail keep the target's bits outside the span in its first and last
                    // bytes.
                    delvo_span::RopSpan(row, pRow.data(), sRow.data(), masked ? m : nullptr, n, head, tail, fg, bg);
                }
            }
        });
    };
    // The reference: pixel by pixel through the engine's pixel calls.
    auto blitPixelwise = [&](SURFOBJ* so, LONG ox, LONG oy, const POINTL* org) {
        DelvoEngPainter paint;
        if (needP && !paint.Init(pbo, so->iBitmapFormat, org)) return false;
        const ULONG bpp = DelvoEngBpp(so->iBitmapFormat);
        const DelvoEngXlate xl(pxlo, needS ? src.Format() : so->iBitmapFormat, so->iBitmapFormat);
        for (const RECTL& c : clips)
            for (LONG y = c.top; y < c.bottom; y++)
                for (LONG x = c.left; x < c.right; x++) {
                    ULONG s = 0, p = 0;
                    // Pixels with no source under them are left untouched.
                    if (needS && !src.Get(x + sdx, y + sdy, &s)) continue;
                    if (needS) s = xl.Pixel(s);
                    bool background;
                    if (needP) p = paint.At(x - ox, y - oy, &background);
                    const ULONG d = DelvoEngGetPixel(so, x - ox, y - oy);
                    bool on = true;
                    if (masked) {
                        const LONG mx = x + mdx, my = y + mdy;
                        on = mx >= 0 && my >= 0 && mx < psoMask->sizlBitmap.cx && my < psoMask->sizlBitmap.cy &&
                             DelvoEngGetPixel(psoMask, mx, my);
                    }
                    DelvoEngPutPixel(so, x - ox, y - oy, DelvoEngApplyRop3(on ? fgRop : bgRop, p, s, d, bpp));
                }
        return true;
    };
    auto draw = [&](SURFOBJ* so, LONG ox, LONG oy, const POINTL* org) {
        return g_DelvoEngPixelwise ? blitPixelwise(so, ox, oy, org) : blit(so, ox, oy, org);
    };
    // A bitmap target is drawn in place with the brush origin as given.
    if (psoTrg->iType == STYPE_BITMAP) return draw(psoTrg, 0, 0, pptlBrush) ? TRUE : FALSE;
    DelvoEngDeviceArea dev(psoTrg, area);
    SURFOBJ* bm = dev.Open();
    if (!bm) return FALSE;
    // The brush origin is moved into the read-back bitmap's coordinates; with pptlBrush (0,0) and
    // area.left 100, org.x becomes -100.
    POINTL org = pptlBrush ? *pptlBrush : POINTL{0, 0};
    org.x -= area.left;
    org.y -= area.top;
    if (!draw(bm, area.left, area.top, &org)) return FALSE;
    // The result of writing the drawn area back is the call's result.
    return dev.Close();
}

WINBASEAPI BOOL WINAPI EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                                   POINTL* pptlSrc) {
    // Source copy in both ROP halves, so no mask, brush or brush origin is needed.
    return EngBitBlt(psoDest, psoSrc, nullptr, pco, pxlo, prclDest, pptlSrc, nullptr, nullptr, nullptr, 0xCCCC);
}
