// Bitmap stamps printed by the spool side as coded grey raster bands.
#include "stamp_spool.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "common/defaults.h"
#include "common/devmode.h"
#include "common/resources.h"
#include "compress.h"

// Raster templates of the spool side (GS is 0x1D).
const char GSU_bctI[] = "\x1D%d;%dbct{I";
// These two position templates are also used by the halftone path, which sends each band's
// position with them before the band's raster.
const char GSU_X[] = "\x1D%dX";
const char GSU_Y[] = "\x1D%dY";
// _PrintTGX fills the ten numbers as 1, 1, 1, 0, the coder, the bitmap's width and height, the
// scaled width and height, then 0.
const char GSU_scrI[] = "\x1D%d;%d;%d;%d;%d;%d;%d;%d;%d;%dscrI";
const char GSU_cuI[] = "\x1D%d;%dcu{I";
const char GSU_crI[] = "\x1D%d;%dcr{I";
const char GSU_ecrI[] = "\x1D" "ecrI";

namespace {

// This reads the context's StampMark bytes in place as an NVStampMark, so every caller sees the
// current mark settings.
const NVStampMark& Mark(const NVSPLCTX* ctx) {
    return *reinterpret_cast<const NVStampMark*>(ctx->StampMark);
}

}  // namespace

// The mapped file is freed whether decoding succeeds or not, and the decoder's result is returned
// as is.
BOOL _GetDIBitmap(NVSPLCTX* ctx, NVStampDib* dib) {
    NVBitmapMap map{};
    if (!NVBitmapLoad(ctx->szStampFile, &map)) return FALSE;
    BOOL ok = NVStampDecodeBmp(static_cast<const BYTE*>(map.pView), map.dwSize, dib);
    NVBitmapFree(&map);
    return ok;
}

void _WarnStampRefused(NVSPLCTX* ctx) {
    // Once a job: every page asks for the stamp again.
    if (ctx->wStampFlags & NVSPL_STAMP_WARNED) return;
    ctx->wStampFlags |= NVSPL_STAMP_WARNED;
    // NVStampCheckBmpFile supplies the reason the file was refused, which goes into both the
    // message and the job status.
    const std::string text = std::string("the stamp file ") + ctx->szStampFile +
                             " is left out: " + NVStampCheckBmpFile(ctx->szStampFile);
    std::fprintf(stderr, "warning: %s\n", text.c_str());
    // The job's record keeps it for whoever looks at the job afterwards.
    std::u16string wide;
    // Each byte of the text becomes one UTF-16 unit of the same value.
    for (unsigned char c : text) wide.push_back(c);
    JOB_INFO_2W info{};
    // The status pointer refers to wide, which outlives the SetJobW call that reads it.
    info.pStatus = wide.data();
    SetJobW(ctx->hPrinter, ctx->dwJobId, 2, reinterpret_cast<LPBYTE>(&info), 0);
}

BOOL _GetDrawInfo(NVSPLCTX* ctx, const NVStampDib& dib, NVStampJob* job) {
    const NVStampMark& m = Mark(ctx);
    // The zoom is a percentage of the printable area, computed in 64 bits before the product is
    // cut back to LONG; a zoom of 50 on 4800 dots gives 2400.
    LONG W = static_cast<LONG>(static_cast<int64_t>(ctx->lStampZoom[0]) * ctx->lStampPrintable[0] / 100);
    LONG H = static_cast<LONG>(static_cast<int64_t>(ctx->lStampZoom[1]) * ctx->lStampPrintable[1] / 100);
    LONG bw = NVDibWidth(dib), bh = NVDibHeight(dib);
    if (bh < 0) bh = -bh;
    // The target is m.Size percent of the shorter side. A negative target is passed as 0, and the
    // returned ratio is in thousandths, so bw 400 with r 1500 gives sw 600.
    LONG target = static_cast<LONG>(static_cast<int64_t>(m.Size) * std::min(W, H) / 100);
    DWORD r = NVGetAdjustRatio(static_cast<DWORD>(std::max(bw, bh)), target > 0 ? target : 0);
    LONG sw = static_cast<LONG>(static_cast<int64_t>(bw) * r / 1000);
    LONG sh = static_cast<LONG>(static_cast<int64_t>(bh) * r / 1000);
    LONG x, y;
    // Position 0 centres the stamp; positions 1 to 4 place its corner at (0,0), (W-sw,0), (0,H-sh)
    // and (W-sw,H-sh).
    switch (m.Position) {
    case 0: x = (W - sw) / 2, y = (H - sh) / 2; break;
    case 1: x = 0, y = 0; break;
    case 2: x = W - sw, y = 0; break;
    case 3: x = 0, y = H - sh; break;
    case 4: x = W - sw, y = H - sh; break;
    default: return FALSE;
    }
    // A shift of 50 moves the stamp by half the area; ShiftX 50 with W 2400 gives 50*1200/50 =
    // 1200 dots.
    x += m.ShiftX * (W / 2) / 50;
    y += m.ShiftY * (H / 2) / 50;
    *job = NVStampJob{};
    job->x = x, job->y = y, job->bw = bw, job->bh = bh, job->sw = sw, job->sh = sh;
    return TRUE;
}

// The quality returned is always 1.
BOOL _GetScrIPapameter(const NVSPLCTX* ctx, const NVStampJob& job, WORD* coder, WORD* quality) {
    if (job.bw <= 0 || job.bh <= 0) return FALSE;
    LONG threshold;
    switch (ctx->wStampXRes) {
    case 300: threshold = 20; break;
    case 600:
    case 1200: threshold = 10; break;
    default: return FALSE;
    }
    // The scale factors are integer tenths, so 2.05 times becomes 20, which does not pass the 300
    // dpi threshold of 20.
    LONG mx = 10 * job.sw / job.bw, my = 10 * job.sh / job.bh;
    *coder = (mx > threshold && my > threshold) ? 11 : 10;
    *quality = 1;
    return TRUE;
}

// A grey band uses one byte per pixel. bw 300 gives 27, rounded down to 24 rows; bw 9000 gives 0
// and falls back to the floor of 8.
LONG NVStampBandHeight(LONG bw, LONG bh) {
    if (bw <= 0 || bh <= 0) return 0;
    if (static_cast<int64_t>(bw) * bh <= 8192) return bh;
    LONG band = (8192 / bw) & ~7;
    return std::max<LONG>(band, 8);
}

BOOL _PrintTGX(NVSPLCTX* ctx) {
    NVStampJob* job = ctx->pStampJob;
    if (!job) return FALSE;
    WORD coder, quality;
    if (!_GetScrIPapameter(ctx, *job, &coder, &quality)) return FALSE;
    const LONG bw = job->bw, bh = job->bh;
    const LONG band = NVStampBandHeight(bw, bh);
    const size_t greyBytes = static_cast<size_t>(band) * bw;
    std::vector<BYTE> grey, coded;
    try {
        grey.resize(greyBytes);
        // The coded buffer is 1.2 times the grey band, and DSTBand is told its size.
        coded.resize(greyBytes * 12 / 10);
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    // The table header has two bytes for coder 10 and three for coder 11, where the quality
    // selects the last byte.
    bool ok = coder == 10 ? NVSplSendF(ctx, GSU_bctI, 2, 10) && NVSplWriteRaw(ctx, "\x01\x01", 2)
                          : NVSplSendF(ctx, GSU_bctI, 3, 11) && NVSplWriteRaw(ctx, quality == 1 ? "\x01\x01\x01" : "\x01\x01\x02", 3);
    ok = ok && NVSplSendF(ctx, GSU_X, static_cast<int>(job->x)) && NVSplSendF(ctx, GSU_Y, static_cast<int>(job->y));
    ok = ok && NVSplSendF(ctx, GSU_scrI, 1, 1, 1, 0, coder, static_cast<int>(bw), static_cast<int>(bh),
                    static_cast<int>(job->sw), static_cast<int>(job->sh), 0);
    _TransPalette(&job->dib);
    const int mode = coder == 10 ? NV_DST_DIFFERENCE : (quality == 1 ? NV_DST_TRANSFORM : NV_DST_TRANSFORM_COARSE);
    for (LONG first = 0; ok && first < bh; first += band) {
        LONG rows = std::min(band, bh - first);
        DWORD size = static_cast<DWORD>(rows) * bw;
        _GetGlayImage(job->dib, first, rows, grey.data());
        DWORD r = DSTBand(grey.data(), coded.data(), static_cast<DWORD>(coded.size()), static_cast<WORD>(bw),
                          static_cast<WORD>(rows), static_cast<DWORD>(bw), mode, 0);
        // When the coder returns nothing or more than the raw band, the grey bytes go out
        // uncompressed.
        if (r == 0 || r > size) {
            ok = NVSplSendF(ctx, GSU_cuI, static_cast<int>(size), static_cast<int>(rows)) &&
                 NVSplWriteRaw(ctx, grey.data(), size);
        } else {
            ok = NVSplSendF(ctx, GSU_crI, static_cast<int>(r), static_cast<int>(rows)) &&
                 NVSplWriteRaw(ctx, coded.data(), r);
        }
    }
    // The end marker is written only if every band was sent.
    ok = ok && NVSplWriteRaw(ctx, GSU_ecrI, sizeof GSU_ecrI - 1);
    if (!ok) ctx->bFailed = TRUE;
    // A failed write after setup is reported only through bFailed; the function still returns
    // TRUE.
    return TRUE;
}

// Returns 1 when no stamp file or size is set, as that is not an error; returns 0 when loading or
// placement fails.
LONG NVStampStartBitmap(NVSPLCTX* ctx) {
    NVStampEndBitmap(ctx);
    ctx->wStampFlags |= NVSPL_STAMP_CAPTURE;
    ctx->wStampFlags &= static_cast<WORD>(~NVSPL_STAMP_LOADED);
    const NVStampMark& m = Mark(ctx);
    if (!ctx->szStampFile[0] || m.Size == 0) return 1;
    auto* job = new (std::nothrow) NVStampJob;
    if (!job) return 0;
    if (!_GetDIBitmap(ctx, &job->dib)) {
        delete job;
        _WarnStampRefused(ctx);
        return 0;
    }
    if (m.Bits & 0x2) _AdjustDensity(&job->dib, m.Density);
    // The dib is moved out because _GetDrawInfo resets the whole job, dib included; it is moved
    // back once placement succeeds.
    NVStampDib dib = std::move(job->dib);
    if (!_GetDrawInfo(ctx, dib, job)) {
        delete job;
        return 0;
    }
    job->dib = std::move(dib);
    ctx->pStampJob = job;
    ctx->wStampFlags |= NVSPL_STAMP_LOADED;
    return 1;
}

void NVStampEndBitmap(NVSPLCTX* ctx) {
    delete ctx->pStampJob;
    ctx->pStampJob = nullptr;
    ctx->wStampFlags &= static_cast<WORD>(~(NVSPL_STAMP_CAPTURE | NVSPL_STAMP_LOADED));
}

// If the variant has no halftone support, TGX is used whatever the stamp method is.
LONG NVStampPrintBitmap(NVSPLCTX* ctx) {
    if (!(ctx->wStampFlags & NVSPL_STAMP_LOADED) || !ctx->pStampJob) return 0;
    if (!NVSplVariant().bStampHalftone) return _PrintTGX(ctx);
    switch (ctx->wStampMethod) {
    case 1: return _PrintHalftone(ctx);
    case 2: return _PrintTGX(ctx);
    default: return 0;
    }
}
