/*
 * Shared pieces of the bit-block transfer. It runs a masked raster operation as two mask passes
 * and restores the caller's mask afterwards, decides which level-1 masked operations split, and
 * cuts image rows to clip rectangles. It also emits rectangle commands, makes and frees locked
 * engine bitmaps (plain, or a stretched mask), sends 1-bit rows as raster images, and brackets
 * engine halftone and masked blits with flags on the device's halftone state. Bitmaps made here
 * are released with NVFreeSurface. NVPreMask sets the mask-sent flag and NVPostMask clears it, so
 * the two are called around a masked blit.
 */
#include "blt.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "attrib.h"
#include "compress.h"
#include "encode.h"
#include "format.h"
#include "gfx.h"
#include "halftone.h"
#include "htout.h"
#include "image_out.h"
#include "templates.h"

// Checked by NVTwoPassMask and _DownLoadMask; while set, both fail before any pass runs or any row
// is sent.
bool g_NVBltFailAlloc = false;

BOOL NVTwoPassMask(SURFOBJ* mask, DWORD rop4, PFN_NVMASKPASS path, void* ctx) {
    BYTE* buf = static_cast<BYTE*>(mask->pvBits);
    // A mask with no bits pointer counts as zero bytes: nothing is saved and both passes run on
    // the mask untouched.
    const ULONG cb = buf ? mask->cjBits : 0;
    BYTE* saved = nullptr;
    if (cb) {
        saved = g_NVBltFailAlloc ? nullptr : static_cast<BYTE*>(std::calloc(cb, 1));
        if (!saved) return FALSE;
        std::memcpy(saved, buf, cb);
    }
    // Both passes run even when the first fails, so the page gets what can
    // be drawn; the call fails when either did.
    const BOOL first = path(ctx, (rop4 & 0xFF00) | 0xAA);
    // The saved copy is put back before complementing because the first pass may have written over
    // the bits; the test's path fills them with 0x5A.
    if (cb) {
        std::memcpy(buf, saved, cb);
        _MyLineImageInvert(buf, cb);
    }
    // The foreground byte moves to the high byte and the low byte becomes 0xAA. For example, rop4
    // 0x00CC gives 0x00AA for the first pass and 0xCCAA for this one.
    const BOOL second = path(ctx, ((rop4 & 0xFF) << 8) | 0xAA);
    // Restoring again after the second pass is what returns the caller's mask unchanged; free of a
    // null copy does nothing.
    if (cb) std::memcpy(buf, saved, cb);
    std::free(saved);
    return first && second;
}

// The low byte is taken as the foreground and the high byte as the background. 0xFFCC splits,
// 0x00CC does not (background 0x00), and 0xCC00 splits (foreground 0x00 is allowed).
BOOL NVLevel1SplitsMask(DWORD rop4) {
    static const BYTE fore[] = {0x00, 0x88, 0xBB, 0xCC, 0xC0, 0xEE, 0xF0, 0xFB, 0xFF, 0x33};
    const BYTE f = static_cast<BYTE>(rop4), b = static_cast<BYTE>(rop4 >> 8);
    auto in = [](const BYTE* first, const BYTE* last, BYTE v) { return std::find(first, last, v) != last; };
    // The background list is the foreground list without 0x00.
    return in(std::begin(fore), std::end(fore), f) && in(std::begin(fore) + 1, std::end(fore), b);
}

BOOL NVMaskRows(LONG top, LONG bottom, LONG y, LONG height, LONG* first, LONG* count) {
    if (height <= 0) return FALSE;
    // The bound y + height is computed in 64 bits, so a y near the LONG limit cannot wrap.
    // Example: rows [205, 300) against y 200, height 10 give lo 205 and hi 210.
    const long long lo = std::max<long long>(top, y), hi = std::min<long long>(bottom, static_cast<long long>(y) + height);
    // Bottom is exclusive, so a rectangle ending exactly at y, or one with top above bottom,
    // yields no rows.
    if (hi <= lo) return FALSE;
    *first = static_cast<LONG>(lo - y);
    *count = static_cast<LONG>(hi - lo);
    return TRUE;
}

void NVRectCommand(DEVDATA* pdev, LONG left, LONG top, LONG right, LONG bottom, BOOL oneDot) {
    // The command takes inclusive corners, so right and bottom drop by one, followed by a trailing
    // zero.
    LONG v[5] = {left, top, right - 1, bottom - 1, 0};
    // A 1 x 1 rectangle (10, 20, 11, 21) would go out as 10, 20, 10, 20; with oneDot it goes out
    // as 10, 20, 11, 21 instead.
    if (oneDot && right - 1 == left && bottom - 1 == top) {
        v[2] = right;
        v[3] = bottom;
    }
    if (pdev->flDevice & NV_FLDEV_ENCODED) {
        // Figures too large for the packed form go out plain.
        NVENCODE st{};
        // When the array cannot be encoded, control falls through to the plain command with the
        // same five values.
        if (NVEncodeArray(&pdev->Chnl, &st, v, 5)) {
            NVEncodeCommand(&pdev->Chnl, &st, NV_EC_rG);
            return;
        }
    }
    NVPrintChnl(&pdev->Chnl, GS_rG, v[0], v[1], v[2], v[3], v[4]);
}

// Each handle is released only when present, so a caller can pass whatever part it obtained.
void NVFreeSurface(SURFOBJ* pso, HSURF hsurf) {
    if (pso) EngUnlockSurface(pso);
    if (hsurf) EngDeleteSurface(hsurf);
}

namespace {

// A locked top-down bitmap of w x h in the format, or none (nothing kept).
SURFOBJ* NewBitmap(LONG w, LONG h, ULONG format, HSURF* phsurf) {
    *phsurf = nullptr;
    if (w <= 0 || h <= 0) return nullptr;
    HBITMAP hbm = EngCreateBitmap({w, h}, w, format, BMF_TOPDOWN, nullptr);
    if (!hbm) return nullptr;
    SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
    // When the lock fails, the new bitmap is deleted here and *phsurf stays null, so the caller
    // has nothing to free.
    if (!so) {
        EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
        return nullptr;
    }
    *phsurf = reinterpret_cast<HSURF>(hbm);
    return so;
}

// The whole mask stretched onto a new 1-bit bitmap of the rectangle's size.
SURFOBJ* StretchedMask(SURFOBJ* psoMask, HSURF* phsurf, const RECTL* prcl, ULONG mode) {
    *phsurf = nullptr;
    if (!NVMaskSendable(psoMask) || !prcl) return nullptr;
    // The rectangle is taken as given; a reversed one gives a non-positive size and no bitmap,
    // which is why NVPreMask orders the corners first.
    const LONG w = prcl->right - prcl->left, h = prcl->bottom - prcl->top;
    HSURF hs;
    SURFOBJ* so = NewBitmap(w, h, BMF_1BPP, &hs);
    if (!so) return nullptr;
    POINTL org{0, 0};
    // The source is the whole mask and the target the whole new bitmap, so the mask is scaled to
    // the rectangle's size whatever its own size.
    RECTL dst{0, 0, w, h}, src{0, 0, psoMask->sizlBitmap.cx, psoMask->sizlBitmap.cy};
    if (!EngStretchBlt(so, psoMask, nullptr, nullptr, nullptr, nullptr, &org, &dst, &src, nullptr, mode)) {
        NVFreeSurface(so, hs);
        return nullptr;
    }
    *phsurf = hs;
    return so;
}

}  // namespace

SURFOBJ* NVNewBitmap(LONG w, LONG h, ULONG format, HSURF* phsurf) { return NewBitmap(w, h, format, phsurf); }

// Stretches in BLACKONWHITE mode, whereas NVPreMask stretches in HALFTONE mode.
SURFOBJ* _StretchMask(SURFOBJ* psoMask, HSURF* phsurf, RECTL* prclTrg) {
    return StretchedMask(psoMask, phsurf, prclTrg, BLACKONWHITE);
}

void NVSendImageRows(DEVDATA* pdev, CLIPOBJ* pco, BOOL enumerate, const BYTE* scan, LONG stride, WORD width,
                     WORD height, LONG x, LONG y) {
    PRINTERSTATUS* ps = &pdev->PrinterStatus;
    TAVLINSTATUS* ts = &pdev->TavlinStatus;
    NVCHNL* ch = &pdev->Chnl;
    const BOOL compress = (pdev->flDevice & 0x2) ? 1 : 0;  // compression wanted
    if (!enumerate) {
        // NVPieceRows is given the bytes per row, (width + 7) / 8; a width of 100 gives 13.
        const DWORD piece = NVPieceRows((width + 7u) >> 3);
        // The loop also ends as soon as the channel's job id becomes -1.
        for (DWORD done = 0; done < height && ch->lJobId != -1;) {
            const DWORD k = std::min<DWORD>(piece, height - done);
            // Each piece gets its own current position, y plus the rows already sent, so pieces
            // stack without gaps.
            NVSetCP(ts, ch, x, y + static_cast<LONG>(done));
            // The signed stride times the row offset locates each piece, so a negative lDelta with
            // pvScan0 on the first row also works.
            NVOutputImage(ps, ch, scan + static_cast<ptrdiff_t>(done) * stride, 0, stride, width, static_cast<WORD>(k),
                          compress, 1);
            NVFlushChnl(ch);
            done += k;
        }
        return;
    }
    NVForEachClipRect(pdev, pco, [&](const RECTL& rc) {
        LONG first, count;
        // Rows of the rectangle outside the image have nothing to send.
        if (!NVMaskRows(rc.top, rc.bottom, y, height, &first, &count)) return;
        // The printer is clipped to the rectangle, and every covered row goes out at full width.
        NVDoClipRect(pdev, &rc);
        NVSetCP(ts, ch, x, y + first);
        NVOutputImage(ps, ch, scan + static_cast<ptrdiff_t>(first) * stride, 0, stride, width,
                      static_cast<WORD>(count), compress, 1);
    });
}

BOOL _DownLoadMask(DEVDATA* pdev, SURFOBJ* pso, CLIPOBJ* pco, LONG x, LONG y, BOOL c) {
    // A mask without pixels has nothing to send (and no row width to cut
    // pieces by).
    if (!NVMaskSendable(pso) || pso->sizlBitmap.cx > 0xFFFF || pso->sizlBitmap.cy > 0xFFFF) return 0;
    // The checks above keep both sizes within 16 bits, so these casts cannot truncate.
    const WORD width = static_cast<WORD>(pso->sizlBitmap.cx), height = static_cast<WORD>(pso->sizlBitmap.cy);
    const LONG stride = pso->lDelta;
    const BYTE* scan = static_cast<const BYTE*>(pso->pvScan0);
    BYTE* copy = nullptr;
    if (c) {
        const BYTE* bits = static_cast<const BYTE*>(pso->pvBits);
        // The complement is made on a copy of all the bits, so the caller's surface is never
        // changed.
        copy = g_NVBltFailAlloc || !bits || !pso->cjBits ? nullptr : static_cast<BYTE*>(std::calloc(pso->cjBits, 1));
        if (!copy) return 0;
        std::memcpy(copy, bits, pso->cjBits);
        // Keeping pvScan0's offset from pvBits lets a bottom-up surface, whose first row is not at
        // pvBits, be read the same way.
        BYTE* s = copy + (scan - bits);  // the first row lies where it lay in the bits
        NVInvertImage(s, 0, stride, width, height);
        scan = s;
    }
    RECTL bounds{};
    // Rows go per clip rectangle only when the clip object must be enumerated; otherwise they go
    // in flushed pieces.
    const BOOL enumerate = NVDoClipObj(pdev, pco, &bounds) == NV_CLIP_ENUM;
    NVSendImageRows(pdev, pco, enumerate, scan, stride, width, height, x, y);
    std::free(copy);
    // The result is 1 once sending starts, whether or not the channel broke during it.
    return 1;
}

BOOL NVHalftoneBlt(DEVDATA* pdev, SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                   BOOL invert) {
    NVHTBLT* ht = NVHTBlt(pdev);
    POINTL org{0, 0};
    // The stretching flag and the XOR value are set only for the engine call, so the callbacks it
    // makes see them; both are cleared right after.
    ht->fjFlags |= NV_HT_STRETCHING;
    // An XOR of 0xFFFFFF flips all 24 colour bits.
    ht->ulXor = invert ? 0xFFFFFF : 0;
    const BOOL r = EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca ? pca : &pdev->ColorAdjustment,
                                 pptlHTOrg ? pptlHTOrg : &org, prclDest, prclSrc, pptlMask, HALFTONE);
    ht->ulXor = 0;
    ht->fjFlags &= static_cast<BYTE>(~NV_HT_STRETCHING);
    return r;
}

BOOL NVPreMask(SURFOBJ* psoDest, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ*, COLORADJUSTMENT*, POINTL*,
               RECTL* prclDest, POINTL*, BOOL stretch) {
    DEVDATA* pdev = NVDevDataOf(psoDest);
    if (!pdev || !prclDest) return 0;
    NVHTBLT* ht = NVHTBlt(pdev);
    // Palette entry 0 is changed on both paths below and restored after the send.
    const ULONG oldPal = ht->aulPal[0];
    SURFOBJ* mask = psoMask;
    HSURF hs = nullptr;
    if (stretch) {
        RECTL r = *prclDest;
        // The corners are ordered so the stretched mask gets a positive width and height even for
        // a mirrored destination.
        if (r.left > r.right) std::swap(r.left, r.right);
        if (r.top > r.bottom) std::swap(r.top, r.bottom);
        mask = StretchedMask(psoMask, &hs, &r, HALFTONE);
        if (!mask) return 0;
        ht->aulPal[0] = 1;
    } else {
        const NVMASKPLAN plan = NVMaskPlan(pdev->dwRop4);
        // When the plan sends nothing, the call succeeds without touching the palette or the
        // mask-sent flag.
        if (!plan.send) return 1;
        // A negative pal0 leaves palette entry 0 as it was.
        if (plan.pal0 >= 0) ht->aulPal[0] = static_cast<ULONG>(plan.pal0);
    }
    ht->fjFlags |= NV_HT_MASKING;
    const BOOL r = NVOutputHTCompatibleBits(pdev, mask, pco, std::min(prclDest->left, prclDest->right),
                                            std::min(prclDest->top, prclDest->bottom), 0);
    ht->aulPal[0] = oldPal;
    ht->fjFlags &= static_cast<BYTE>(~NV_HT_MASKING);
    // Only a mask this call stretched, and so has a handle for, is freed; the caller's mask is
    // left alone.
    NVFreeSurface(hs ? mask : nullptr, hs);
    // The mask-sent flag is set once a send was attempted, even when it returned 0.
    ht->fjFlags |= NV_HT_MASKSENT;
    return r;
}

void NVPostMask(SURFOBJ* psoDest) {
    if (DEVDATA* pdev = NVDevDataOf(psoDest)) NVHTBlt(pdev)->fjFlags &= static_cast<BYTE>(~NV_HT_MASKSENT);
}
