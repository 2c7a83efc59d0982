/*
 * Provides helpers for the raster blits and page playback: the inked box of a 1-bit image, row
 * inversion, colour and background mode for raster operations, 64 KB piece heights, grey
 * conversion of colour sources and grey band output. The halftone blit state lives in the device's
 * HTBlt bytes; NVInitHTBlt sets it, and NVIsHTCompatibleSurfObj records source colours into it and
 * consumes its XOR value. NVTransColor swaps in malloc'd grey copies, and NVRestoreSrc frees them
 * and puts the replaced pointers back, so the two must pair.
 */
#include "halftone.h"
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "compress.h"
#include "format.h"
#include "image_out.h"
#include "templates.h"

const char GS_bctI[] = NV_GS "%d;%dbct{I";
const char GS_scrI[] = NV_GS "%d;%d;%d;%d;%d;%l;%l;%l;%l;%dscrI";
const char GS_bcrI[] = NV_GS "%d;%d;%d;%d;%l;%l;%dbcrI";
const char GS_ecrI[] = NV_GS "ecrI";

bool g_NVHalftoneFailAlloc = false;

namespace {
// Every buffer from here is released with std::free in NVRestoreSrc or NVSendGreyBands.
void* Alloc(size_t n) { return g_NVHalftoneFailAlloc ? nullptr : std::malloc(n); }
}  // namespace

// Keeps the smallest leading white run and the largest inked end over all rows, plus the first
// inked row and one past the last. A wholly white image gives an empty box at the bottom. E.g.
// width 20 (3 bytes) with ink only in byte 1 gives left 8 and right 16.
void NVCalcRealBodyImage(const BYTE* bits, LONG stride, WORD width, WORD height, RECTL* rc) {
    const DWORD rw = (width + 7u) / 8u;
    // Pad bits past the width are forced white: width 10 gives 0x3F over the low six bits.
    const BYTE tailWhite = (width % 8) ? static_cast<BYTE>(0xFF >> (width % 8)) : 0;
    DWORD minLead = static_cast<DWORD>(std::abs(stride));
    DWORD maxEnd = 0;
    LONG top = -1, bottom = -1;
    for (DWORD y = 0; y < height; y++) {
        const BYTE* row = bits + static_cast<LONG>(y) * stride;
        auto white = [&](DWORD i) { return static_cast<BYTE>(i + 1 == rw ? row[i] | tailWhite : row[i]) == 0xFF; };
        // Eight white bytes a step short of the last byte (whose bits past
        // the width count as white), then byte by byte.
        auto white8 = [&](DWORD i) {
            uint64_t w;
            std::memcpy(&w, row + i, 8);
            return w == ~uint64_t{0};
        };
        DWORD lead = 0;
        while (lead + 8 < rw && white8(lead)) lead += 8;
        while (lead < rw && white(lead)) lead++;
        minLead = std::min(minLead, lead);
        if (lead == rw) continue;
        DWORD end = rw;
        if (white(end - 1)) {
            end--;
            while (end >= lead + 8 && white8(end - 8)) end -= 8;
            while (end > lead && white(end - 1)) end--;
        }
        maxEnd = std::max(maxEnd, end);
        if (top < 0) top = static_cast<LONG>(y);
        bottom = static_cast<LONG>(y) + 1;
    }
    rc->left = static_cast<LONG>(8 * minLead);
    if (top < 0) {
        rc->right = rc->left;
        rc->top = rc->bottom = height;
        return;
    }
    rc->right = static_cast<LONG>(8 * maxEnd);
    rc->top = top;
    rc->bottom = bottom;
}

void NVInvertImage(BYTE* bits, DWORD xBit, LONG stride, WORD width, WORD height) {
    const DWORD rw = (width + 7u) / 8u;
    for (DWORD y = 0; y < height; y++) _MyLineImageInvert(bits + xBit / 8 + static_cast<LONG>(y) * stride, rw);
}

// Cases match the low 16 bits, but clearsZeroSurf is set only when the whole rop4 equals 0x33AA or
// 0xEEAA. Unlisted operations keep the colour and use mode 2.
NVHTROP NVHTRopColour(DWORD rop4) {
    switch (rop4 & 0xFFFF) {
    case 0x3333: case 0xC0C0: case 0xCCCC: case 0xFBFB: return {true, 0, 2, false};
    case 0x33AA: return {true, 0, 1, rop4 == 0x33AA};
    case 0x8888: case 0x88AA: case 0xC0AA: case 0xCCAA: case 0xFBAA: return {true, 0, 1, false};
    case 0xBBBB: case 0xBBAA: case 0xEEEE: return {true, 0xFFFFFF, 100, false};
    case 0xEEAA: return {true, 0xFFFFFF, 100, rop4 == 0xEEAA};
    default: return {false, 0, 2, false};
    }
}

// E.g. 300-byte rows give 65536/300 = 218, rounded down to 216. Rows longer than 16384 bytes give
// fewer than four rows, which round to 0 and become 1.
DWORD NVPieceRows(DWORD rowBytes) {
    if (rowBytes == 0) return 4;
    const DWORD rows = (65536u / rowBytes) & ~3u;
    return rows ? rows : 1;
}

void NVInitHTBlt(DEVDATA* pdev) {
    NVHTBLT* ht = NVHTBlt(pdev);
    *ht = NVHTBLT{};
    ht->cMaxEntries = 2;
    ht->jFormat1 = BMF_1BPP;
    ht->jFormat2 = 0xFF;
    ht->aulPal[0] = 0xFFFFFF;
}

// Only a bitmap in an allowed format with a table translation of at most cMaxEntries entries gets
// its colours recorded. Each entry has its low and high bytes swapped and is XORed with ulXor,
// which is used once and cleared. With one entry, the second colour keeps its earlier value.
BOOL NVIsHTCompatibleSurfObj(DEVDATA* pdev, SURFOBJ* pso, XLATEOBJ* pxlo) {
    NVHTBLT* ht = NVHTBlt(pdev);
    if (!pxlo || !pso || pso->iType != STYPE_BITMAP) return FALSE;
    if (pso->iBitmapFormat != ht->jFormat1 && pso->iBitmapFormat != ht->jFormat2) return FALSE;
    if (!(pxlo->flXlate & 0x2) || pxlo->cEntries > ht->cMaxEntries || !pxlo->pulXlate) return FALSE;
    const ULONG x = ht->ulXor;
    ht->ulXor = 0;
    for (ULONG i = 0; i < pxlo->cEntries && i < 2; i++) {
        const ULONG e = pxlo->pulXlate[i];
        ht->aulPal[i] = ((e & 0xFF) << 16 | (e & 0xFF00) | ((e >> 16) & 0xFF)) ^ x;
    }
    auto plain = [](ULONG c) { return c == 0 || c == 0xFFFFFF; };
    return pso->iBitmapFormat == BMF_1BPP && plain(ht->aulPal[0]) && plain(ht->aulPal[1]);
}

// The plain ROP3 codes 0x00, 0xCC, 0xF0 and 0xFF do not read the destination, so when both halves
// are plain no mask is sent. When only one half is plain, the mask goes with entry 0 set to 1 for
// the foreground or 0 for the background.
NVMASKPLAN NVMaskPlan(DWORD rop4) {
    auto plain = [](DWORD op) { return op == 0x00 || op == 0xCC || op == 0xF0 || op == 0xFF; };
    const bool fore = plain(rop4 & 0xFF), back = plain((rop4 >> 8) & 0xFF);
    if (fore && back) return {false, -1};
    if (fore) return {true, 1};
    if (back) return {true, 0};
    return {true, -1};
}

namespace {

// Weights the bytes 30, 59 and 11, with 30 on the high byte for PAL_BGR and on the low byte
// otherwise; e.g. 0x0000FF as PAL_RGB gives 76.
BYTE GreyOf(ULONG rgb, ULONG iSrcType) {
    const ULONG b0 = rgb & 0xFF, b1 = (rgb >> 8) & 0xFF, b2 = (rgb >> 16) & 0xFF;
    return static_cast<BYTE>(iSrcType == PAL_BGR ? (b0 * 11 + b1 * 59 + b2 * 30) / 100
                                                 : (b2 * 11 + b1 * 59 + b0 * 30) / 100);
}

}  // namespace

// Palette formats get a grey copy of the translation table, and 16, 24 and 32 bpp get a converted
// copy of the whole bitmap. Unhandled cases return TRUE with nothing saved, so NVRestoreSrc only
// clears the record.
BOOL NVTransColor(NVTRANSSAVE* save, SURFOBJ* pso, ULONG** ppulXlate, ULONG cEntries, FLONG flXlate, ULONG iSrcType) {
    *save = NVTRANSSAVE{};
    const ULONG fmt = pso->iBitmapFormat;
    if (fmt == BMF_1BPP || fmt == BMF_4BPP || fmt == BMF_8BPP) {
        if (!(flXlate & 0x2) || !ppulXlate || !*ppulXlate || cEntries == 0) return TRUE;
        if (iSrcType != 0 && iSrcType != PAL_RGB && iSrcType != PAL_BGR) return TRUE;
        ULONG* copy = static_cast<ULONG*>(Alloc(cEntries * sizeof(ULONG)));
        if (!copy) return FALSE;  // the caller's table stays as it is
        for (ULONG i = 0; i < cEntries; i++) {
            const ULONG g = GreyOf((*ppulXlate)[i], iSrcType);
            copy[i] = g << 16 | g << 8 | g;
        }
        save->pulXlate = *ppulXlate;
        *ppulXlate = copy;
        return TRUE;
    }
    if (fmt != BMF_16BPP && fmt != BMF_24BPP && fmt != BMF_32BPP) return TRUE;
    if (fmt != BMF_24BPP && iSrcType == PAL_BITFIELDS) return TRUE;
    if (fmt == BMF_16BPP && iSrcType != 0 && iSrcType != PAL_RGB && iSrcType != PAL_BGR) return TRUE;
    BYTE* copy = static_cast<BYTE*>(Alloc(pso->cjBits));
    if (!copy) return FALSE;  // the caller's bits stay as they are
    std::memcpy(copy, pso->pvBits, pso->cjBits);
    save->pvBits = pso->pvBits;
    save->pvScan0 = pso->pvScan0;
    pso->pvBits = copy;
    pso->pvScan0 = pso->lDelta < 0 ? copy + pso->cjBits + pso->lDelta : copy;
    for (LONG y = 0; y < pso->sizlBitmap.cy; y++) {
        BYTE* row = static_cast<BYTE*>(pso->pvScan0) + y * pso->lDelta;
        for (LONG x = 0; x < pso->sizlBitmap.cx; x++) {
            if (fmt == BMF_16BPP) {
                WORD p;
                std::memcpy(&p, row + 2 * x, 2);
                // Reads 5-bit fields at bits 11, 5 and 0, and writes the grey into fields at 10, 5
                // and 0.
                const ULONG hi = (p >> 11) & 31, mid = (p >> 5) & 31, lo = p & 31;
                const ULONG g = iSrcType == PAL_BGR ? (lo * 30 + mid * 59 + hi * 11) / 100 : (hi * 30 + mid * 59 + lo * 11) / 100;
                p = static_cast<WORD>(g << 10 | g << 5 | g);
                std::memcpy(row + 2 * x, &p, 2);
            } else if (fmt == BMF_24BPP) {
                BYTE* q = row + 3 * x;
                // 24-bit pixels weight byte 0 by 11 and 32-bit pixels weight it by 30, whatever
                // iSrcType says.
                q[0] = q[1] = q[2] = static_cast<BYTE>((q[0] * 11 + q[1] * 59 + q[2] * 30) / 100);
            } else {
                BYTE* q = row + 4 * x;
                q[0] = q[1] = q[2] = static_cast<BYTE>((q[0] * 30 + q[1] * 59 + q[2] * 11) / 100);
            }
        }
    }
    return TRUE;
}

void NVRestoreSrc(NVTRANSSAVE* save, SURFOBJ* pso, ULONG** ppulXlate) {
    if (save->pulXlate) {
        std::free(*ppulXlate);
        *ppulXlate = save->pulXlate;
    }
    if (save->pvBits) {
        std::free(pso->pvBits);
        pso->pvBits = save->pvBits;
        pso->pvScan0 = save->pvScan0;
    }
    *save = NVTRANSSAVE{};
}

BOOL NVSendGreyBands(NVCHNL* ch, const BYTE* bits, DWORD stride, WORD width, WORD height, WORD coder, WORD quality,
                     BOOL invert) {
    // The buffer fits the first, largest band, with half again for the difference coder plus three
    // rows: stride 1000 and height 100 give band 64 and 99000 bytes.
    const DWORD band = NVPieceRows(stride);
    const DWORD rows0 = std::min<DWORD>(band, height);
    DWORD cb = rows0 * stride;
    if (coder == 10) cb = cb * 15 / 10;
    cb += 3 * stride;
    BYTE* buf = static_cast<BYTE*>(Alloc(cb));
    if (!buf) return FALSE;
    const int mode = coder == 10 ? NV_DST_DIFFERENCE : quality == 1 ? NV_DST_TRANSFORM : NV_DST_TRANSFORM_COARSE;
    // An lJobId of -1 ends the loop, yet the result stays TRUE, as it does after a coder failure.
    for (DWORD y = 0; y < height && ch->lJobId != -1; y += band) {
        const WORD rows = static_cast<WORD>(std::min<DWORD>(band, height - y));
        const DWORD n = DSTBand(bits + static_cast<size_t>(y) * stride, buf, cb, width, rows, stride, mode, invert);
        if (n == NV_DST_FAIL) break;  // rows narrower than the width: nothing sound to send
        if (n != 0) {
            NVPrintChnl(ch, GS_crI, static_cast<LONG>(n), static_cast<int>(rows));
            NVWriteBYTEChnl(ch, buf, n);
        } else {
            // The coder left the band's rows in the buffer (complemented when asked).
            NVPrintChnl(ch, GS_cuI, static_cast<LONG>(width) * rows, static_cast<int>(rows));
            for (DWORD r = 0; r < rows; r++) NVWriteBYTEChnl(ch, buf + r * stride, width);
        }
        NVFlushChnl(ch);
    }
    std::free(buf);
    return TRUE;
}
