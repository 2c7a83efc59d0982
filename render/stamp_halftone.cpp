// Bitmap stamps halftoned by the graphics engine through a device context of
// the job's own printer, and sent as 1-bit raster bands in compression mode
// 4 or 5 (or uncompressed when coding does not pay).
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>
#include "common/devmode.h"
#include "common/sysseam.h"
#include "compress.h"
#include "stamp_spool.h"

// The spool side's 1-bit raster templates: the same bytes as the rendering
// side's (GS "4;%d;%d;%dbrI" and the rest), so the two read back alike.
const char GSU_4brI[] = "\x1D" "4;%d;%d;%dbrI";
const char GSU_5srI[] = "\x1D" "5;%d;%d;%d;%d;%dsrI";
const char GSU_rI[] = "\x1D" "%d;%dr{I";
const char GSU_erI[] = "\x1D" "erI";
const char GSU_bibI[] = "\x1D" "%d;%d;%d;%dbi{I";

bool g_NVStampMode5FailAlloc = false;

namespace {

// What the stamp holds while it is sent; released on every path.
struct Halftone {
    HDC printer = nullptr;
    HDC mem = nullptr;
    HGDIOBJ memOld = nullptr;
    HBITMAP bitmap = nullptr;
    ~Halftone() {
        if (mem) {
            if (memOld) SelectObject(mem, memOld);
            DeleteDC(mem);
        }
        if (bitmap) DeleteObject(bitmap);
        if (printer) DeleteDC(printer);
    }
};

// The picture halftoned to 1 bit, w x h, in a bitmap compatible with the
// printer's memory context.
bool Draw(NVSPLCTX* ctx, const NVStampJob& job, LONG w, LONG h, Halftone* ht) {
    PRINTER_INFO_2W* info = NVGetPrinterInfo2(ctx->hPrinter);
    if (!info) return false;
    // The printer's full name: a cut one would name another printer or none.
    ht->printer = info->pPrinterName ? CreateDCW(u"WINSPOOL", info->pPrinterName, nullptr, nullptr) : nullptr;
    NVSysFree(info);
    if (!ht->printer) return false;
    ht->mem = CreateCompatibleDC(ht->printer);
    if (!ht->mem) return false;
    ht->bitmap = CreateCompatibleBitmap(ht->mem, w, h);
    if (!ht->bitmap) return false;
    ht->memOld = SelectObject(ht->mem, ht->bitmap);
    if (!ht->memOld) return false;
    COLORADJUSTMENT ca;
    std::memcpy(&ca, ctx->StampColorAdjust, sizeof ca);
    const LONG bw = NVDibWidth(job.dib), bh = std::abs(NVDibHeight(job.dib));
    if (!SetStretchBltMode(ht->mem, HALFTONE) || !SetColorAdjustment(ht->mem, &ca) ||
        StretchDIBits(ht->mem, 0, 0, w, h, 0, 0, bw, bh, job.dib.bits.data(),
                      reinterpret_cast<const BITMAPINFO*>(job.dib.header.data()), DIB_RGB_COLORS, SRCCOPY) <= 0)
        return false;
    SelectObject(ht->mem, ht->memOld);
    ht->memOld = nullptr;
    DeleteDC(ht->mem);
    ht->mem = nullptr;
    return true;
}

}  // namespace

LONG NVHalftoneBandLines(LONG w, LONG h) {
    if (w <= 0 || h <= 0) return 0;
    const LONG stride = (w + 31) / 32 * 4;
    if (static_cast<int64_t>(h) * stride <= 8192) return h;
    return std::max<LONG>((8192 / stride) & ~15, 16);
}

DWORD _RasterCompImage(BYTE* out, DWORD cbOut, const BYTE* bits, DWORD bytesPerLine, DWORD width, DWORD lines) {
    if (!bits || bytesPerLine < (width + 7) / 8) return 0;
    const NVBITIMAGE img{bits, static_cast<LONG>(bytesPerLine), width, lines};
    if (!out) return NVEncodeMode4(img, nullptr);
    NVBYTESINK sink;
    sink.buf = out;
    sink.cbBuf = cbOut;
    NVEncodeMode4(img, &sink);
    return 0;
}

BOOL _PrintHalftone(NVSPLCTX* ctx) {
    const NVStampJob* job = ctx->pStampJob;
    if (!job || ctx->wStampCompression < 1 || ctx->wStampCompression > 2) return FALSE;
    const LONG w = job->sw, h = job->sh;
    if (w <= 0 || h <= 0) return FALSE;
    Halftone ht;
    if (!Draw(ctx, *job, w, h, &ht)) return FALSE;

    const DWORD stride = static_cast<DWORD>(w + 31) / 32 * 4, b = static_cast<DWORD>(w + 7) / 8;
    const LONG band = NVHalftoneBandLines(w, h);
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[2];
    } bi{};
    bi.h.biSize = sizeof(BITMAPINFOHEADER);
    bi.h.biWidth = w;
    bi.h.biHeight = h;
    bi.h.biPlanes = 1;
    bi.h.biBitCount = 1;
    bi.h.biCompression = BI_RGB;
    bi.h.biSizeImage = static_cast<DWORD>(h) * stride;
    bi.h.biClrUsed = 2;
    bi.colors[1] = RGBQUAD{255, 255, 255, 0};
    std::vector<BYTE> raw, packed;
    try {
        raw.assign(static_cast<size_t>(band) * stride, 0);
        packed.assign(static_cast<size_t>(band) * b, 0);
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    // The bits past the width of a line are paper, whatever the read gave.
    const BYTE lastMask = static_cast<BYTE>(w % 8 ? 0xFF << (8 - w % 8) : 0xFF);
    for (LONG y = 0; y < h; y += band) {
        const LONG lines = std::min(band, h - y);
        if (!NVSplSendF(ctx, GSU_X, static_cast<int>(job->x)) || !NVSplSendF(ctx, GSU_Y, static_cast<int>(job->y + y))) {
            ctx->bFailed = TRUE;
            return FALSE;
        }
        if (GetDIBits(ht.printer, ht.bitmap, static_cast<UINT>(h - lines - y), static_cast<UINT>(lines), raw.data(),
                      reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS) != lines)
            return FALSE;
        // Top-down, 1 = black.
        for (LONG i = 0; i < lines; ++i) {
            const BYTE* src = raw.data() + static_cast<size_t>(lines - 1 - i) * stride;
            BYTE* dst = packed.data() + static_cast<size_t>(i) * b;
            for (DWORD k = 0; k < b; ++k) dst[k] = static_cast<BYTE>(~src[k]);
            dst[b - 1] &= lastMask;
        }
        const DWORD plain = b * static_cast<DWORD>(lines);
        const NVBITIMAGE img{packed.data(), static_cast<LONG>(b), static_cast<DWORD>(w), static_cast<DWORD>(lines)};
        const bool mode4 = ctx->wStampCompression == 1;
        const DWORD n = mode4 ? _RasterCompImage(nullptr, 0, packed.data(), b, static_cast<DWORD>(w),
                                                 static_cast<DWORD>(lines))
                              : NVEncodeMode5(img, nullptr);
        bool ok = false;
        bool sent = false;
        if (n > 0 && n <= plain) {
            if (mode4) {
                // The band's read-back buffer is free again and big enough.
                _RasterCompImage(raw.data(), static_cast<DWORD>(raw.size()), packed.data(), b, static_cast<DWORD>(w),
                                 static_cast<DWORD>(lines));
                ok = NVSplSendF(ctx, GSU_4brI, static_cast<int>(w), static_cast<int>(lines), 0) &&
                     NVSplSendF(ctx, GSU_rI, static_cast<int>(n), static_cast<int>(lines)) &&
                     NVSplWriteRaw(ctx, raw.data(), n) && NVSplWriteRaw(ctx, GSU_erI, sizeof GSU_erI - 1);
                sent = true;
            } else {
                std::unique_ptr<BYTE[]> coded(g_NVStampMode5FailAlloc ? nullptr : new (std::nothrow) BYTE[n]);
                if (coded) {
                    NVBYTESINK sink;
                    sink.buf = coded.get();
                    sink.cbBuf = n;
                    NVEncodeMode5(img, &sink);
                    ok = NVSplSendF(ctx, GSU_5srI, static_cast<int>(w), static_cast<int>(lines), static_cast<int>(w),
                               static_cast<int>(lines), 0) &&
                         NVSplSendF(ctx, GSU_rI, static_cast<int>(n), static_cast<int>(lines)) &&
                         NVSplWriteRaw(ctx, coded.get(), n) && NVSplWriteRaw(ctx, GSU_erI, sizeof GSU_erI - 1);
                    sent = true;
                }
                // Without the coding buffer the band goes uncompressed: its
                // position is already out, a band left out would shift none
                // of the others but leave a hole in the picture.
            }
        }
        if (!sent) {
            ok = NVSplSendF(ctx, GSU_bibI, static_cast<int>(plain), static_cast<int>(w), static_cast<int>(lines), 0) &&
                 NVSplWriteRaw(ctx, packed.data(), plain);
        }
        if (!ok) {
            ctx->bFailed = TRUE;
            return FALSE;
        }
    }
    return TRUE;
}
