/*
 * Sends 1-bit and 8-bit grey surfaces to the printer channel as raster images. The 1-bit path
 * inverts a private copy of the bits when palette entry 0 and the inverted flag call for it.
 * Unless device flag 0x80 is set, it picks the pen colour and background mode from the raster
 * operation; it may then send an image resolution and hands the rows to NVSendImageRows under the
 * clip. The grey path writes its own coder table and header and streams the pixels through
 * NVSendGreyBands, copying bottom-up surfaces top row first. Both paths set flag 0x20 only while
 * the image goes out and may clear bZeroSurf.
 */
#include "htout.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "attrib.h"
#include "blt.h"
#include "halftone.h"
#include "format.h"
#include "image_out.h"
#include "templates.h"

BOOL bZeroSurf = FALSE;

namespace {

// The body of both 1-bit outputs. With res, the printer halftones the image
// at that resolution: grey colour space for the colour, the resolution
// sent, path commands on while the image goes out.
BOOL OutputBits(DEVDATA* pdev, SURFOBJ* pso, CLIPOBJ* pco, LONG x, LONG y, BOOL inverted, const WORD* res) {
    NVHTBLT* ht = NVHTBlt(pdev);
    PRINTERSTATUS* ps = &pdev->PrinterStatus;
    TAVLINSTATUS* ts = &pdev->TavlinStatus;
    NVCHNL* ch = &pdev->Chnl;
    RECTL bounds{};
    // Surfaces that are not 1 bit per pixel only have their clip processed; nothing is drawn and
    // TRUE is returned.
    if (pso->iBitmapFormat != BMF_1BPP) {
        NVDoClipObj(pdev, pco, &bounds);
        return TRUE;
    }
    const WORD width = static_cast<WORD>(pso->sizlBitmap.cx), height = static_cast<WORD>(pso->sizlBitmap.cy);
    const LONG stride = pso->lDelta;
    const BYTE* scan = static_cast<const BYTE*>(pso->pvScan0);
    BYTE* copy = nullptr;
    // The printer's 1 bits are black.
    const bool asIs = (ht->aulPal[0] == 0xFFFFFF && !inverted) || (ht->aulPal[0] == 0 && inverted);
    // The whole buffer is copied so scan keeps its offset from pvBits, which for a bottom-up
    // surface lies near the end. The caller's bits stay unchanged. With cjBits 0, no copy is made.
    if (!asIs && pso->cjBits) {
        copy = static_cast<BYTE*>(std::malloc(pso->cjBits));
        if (!copy) return FALSE;
        std::memcpy(copy, pso->pvBits, pso->cjBits);
        BYTE* s = copy + (scan - static_cast<const BYTE*>(pso->pvBits));
        // Inverts from bit 0 using the surface's own stride, which is negative for bottom-up
        // surfaces.
        NVInvertImage(s, 0, stride, width, height);
        scan = s;
    }
    const LONG clip = NVDoClipObj(pdev, pco, &bounds);
    if (pdev->flDevice & 0x80) {
        NVNewSelectRop3(pdev);
    } else {
        // The colour is black by default and white while masking; an operation that sets its own
        // colour overrides either.
        ULONG colour = (ht->fjFlags & NV_HT_MASKING) ? 0xFFFFFF : 0;
        const NVHTROP r = NVHTRopColour(pdev->dwRop4);
        if (r.setsColour) colour = r.colour;
        if (r.clearsZeroSurf) bZeroSurf = FALSE;
        const BYTE rgb[3] = {static_cast<BYTE>(colour >> 16), static_cast<BYTE>(colour >> 8), static_cast<BYTE>(colour)};
        NVSelectPenOrBrush(ps, ts, ch, &pdev->FormOverlay, TRUE, res ? 1 : 0, 1, 0, rgb, 0);
        NVOutputTGXAdjust(pdev);
        NVSetBkMode(ts, ch, r.bkMode);
        // The masking flags override the operation's background mode: 100 while masking, 1 once
        // the mask has been sent.
        if (ht->fjFlags & NV_HT_MASKING) NVSetBkMode(ts, ch, 100);
        else if (ht->fjFlags & NV_HT_MASKSENT) NVSetBkMode(ts, ch, 1);
    }
    const DWORD oldFlags = pdev->flDevice;
    // For printer halftoning, the resolution command and current position go out before the rows,
    // and flag 0x20 is on while they are sent.
    if (res) {
        NVOutputTGXAdjust(pdev);
        NVPrintChnl(ch, GS_drE, 9, static_cast<int>(res[0]), static_cast<int>(res[1]));
        NVSetCP(ts, ch, x, y);
        pdev->flDevice |= 0x20;
    }
    // With NV_CLIP_ENUM the rows are sent per clip rectangle; the clip test shows rows outside
    // every rectangle are not sent.
    NVSendImageRows(pdev, pco, clip == NV_CLIP_ENUM, scan, stride, width, height, x, y);
    std::free(copy);
    if (res) {
        // Only bit 0x20 is restored from before; other flag changes made while the rows went out
        // are kept.
        pdev->flDevice = (pdev->flDevice & ~0x20u) | (oldFlags & 0x20u);
        if (!(pdev->flDevice & 0x80)) {
            NVChangeColorSpace(ts, ch, 0, TRUE);
            NVOutputTGXAdjust(pdev);
        }
    }
    return TRUE;
}

}  // namespace

BOOL NVOutputHTCompatibleBits(DEVDATA* pdev, SURFOBJ* pso, CLIPOBJ* pco, LONG x, LONG y, BOOL inverted) {
    return OutputBits(pdev, pso, pco, x, y, inverted, nullptr);
}

BOOL NVOutputPrinterHTBits(DEVDATA* pdev, SURFOBJ* pso, CLIPOBJ* pco, LONG x, LONG y, BOOL inverted, WORD xRes,
                           WORD yRes) {
    const WORD res[2] = {xRes, yRes};
    return OutputBits(pdev, pso, pco, x, y, inverted, res);
}

BOOL NVOutputGrayscaleBits(DEVDATA* pdev, SURFOBJ* pso, CLIPOBJ* pco, LONG x, LONG y, LONG cxDest, LONG cyDest,
                           BOOL invert, WORD xRes, WORD yRes, WORD coder, WORD quality) {
    PRINTERSTATUS* ps = &pdev->PrinterStatus;
    TAVLINSTATUS* ts = &pdev->TavlinStatus;
    NVCHNL* ch = &pdev->Chnl;
    const bool level2 = pdev->flDevice & 0x80;
    // Colour space 1 holds for the whole image; level 1 sets it back to 0 at the end.
    NVChangeColorSpace(ts, ch, 1, TRUE);
    if (level2) {
        NVNewSelectRop3(pdev);
    } else {
        const NVHTROP r = NVHTRopColour(pdev->dwRop4);
        const ULONG colour = r.setsColour ? r.colour : 0;
        if (r.clearsZeroSurf) bZeroSurf = FALSE;
        const BYTE rgb[3] = {static_cast<BYTE>(colour >> 16), static_cast<BYTE>(colour >> 8), static_cast<BYTE>(colour)};
        NVSelectPenOrBrush(ps, ts, ch, &pdev->FormOverlay, TRUE, 1, 1, 0, rgb, 0);
        NVSetBkMode(ts, ch, r.bkMode);
    }
    NVOutputTGXAdjust(pdev);
    NVPrintChnl(ch, GS_drE, 9, static_cast<int>(xRes), static_cast<int>(yRes));
    // Coder 10 gets a two-byte table; any other coder gets three bytes, the last chosen by whether
    // quality is 1.
    if (coder == 10) {
        NVPrintChnl(ch, GS_bctI, 2, 10);
        NVWriteBYTEChnl(ch, "\x01\x01", 2);
    } else {
        NVPrintChnl(ch, GS_bctI, 3, 11);
        NVWriteBYTEChnl(ch, quality == 1 ? "\x01\x01\x01" : "\x01\x01\x02", 3);
    }
    NVSetCP(ts, ch, x, y);
    const DWORD oldFlags = pdev->flDevice;
    pdev->flDevice |= 0x20;
    RECTL bounds{};
    NVDoClipObj(pdev, pco, &bounds);
    const LONG w = pso->sizlBitmap.cx, h = pso->sizlBitmap.cy;
    // Level 2 also sends the destination size cxDest × cyDest; level 1 sends only the source size.
    if (level2)
        NVPrintChnl(ch, GS_scrI, 1, 1, 1, 0, static_cast<int>(coder), w, h, cxDest, cyDest, 0);
    else
        NVPrintChnl(ch, GS_bcrI, 1, 8, 1, static_cast<int>(coder), w, h, 0);
    // Grey bands are read top row first; a bottom-up surface is walked from
    // its first row with its negative stride by rows of their own.
    BOOL ok;
    if (pso->lDelta > 0) {
        ok = NVSendGreyBands(ch, static_cast<const BYTE*>(pso->pvScan0), static_cast<DWORD>(pso->lDelta),
                             static_cast<WORD>(w), static_cast<WORD>(h), coder, quality, invert);
    } else {
        // Row r is copied from pvScan0 + r × lDelta, walking up through memory, to top + r ×
        // stride, so the bands see row 0 first. The buffer has at least 1 byte, so a zero cjBits
        // is not taken for a failed allocation.
        const DWORD stride = static_cast<DWORD>(-pso->lDelta);
        BYTE* top = static_cast<BYTE*>(std::malloc(pso->cjBits ? pso->cjBits : 1));
        ok = top != nullptr;
        if (ok) {
            for (LONG r = 0; r < h; r++)
                std::memcpy(top + r * stride, static_cast<const BYTE*>(pso->pvScan0) + r * pso->lDelta, stride);
            ok = NVSendGreyBands(ch, top, stride, static_cast<WORD>(w), static_cast<WORD>(h), coder, quality, invert);
            std::free(top);
        }
    }
    // On failure the header has already gone out, but the closing command and the colour-space
    // reset are skipped; only the device flags are restored.
    if (!ok) {
        pdev->flDevice = oldFlags;
        return FALSE;
    }
    NVPrintChnl(ch, GS_ecrI);
    pdev->flDevice = oldFlags;
    if (!level2) {
        NVChangeColorSpace(ts, ch, 0, TRUE);
        NVOutputTGXAdjust(pdev);
    }
    return TRUE;
}
