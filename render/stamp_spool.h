// The bitmap stamp on the spool side: loads the stamp's BMP file for a page,
// places and scales it, and writes it to the printer as coded grey bands.
#pragma once
#include <cstdio>
#include <windows.h>
#include "spool.h"
#include "stamp_bmp.h"

// Per-job stamp bitmap state, kept by the spool context while a page's stamp
// is being printed (from the start command to the end command).
struct NVStampJob {
    NVStampDib dib;
    LONG x = 0, y = 0;    // top-left corner in dots
    LONG bw = 0, bh = 0;  // bitmap size
    LONG sw = 0, sh = 0;  // scaled size
};

LONG NVStampStartBitmap(NVSPLCTX* ctx);
void NVStampEndBitmap(NVSPLCTX* ctx);
LONG NVStampPrintBitmap(NVSPLCTX* ctx);

// Loads and decodes the stamp file of the context.
BOOL _GetDIBitmap(NVSPLCTX* ctx, NVStampDib* dib);
// A stamp file the job cannot read: the page prints without it, and the
// reason goes to standard error and into the job's status text, once a job.
void _WarnStampRefused(NVSPLCTX* ctx);
// Placement of a decoded bitmap; 0 for a position outside 0-4.
BOOL _GetDrawInfo(NVSPLCTX* ctx, const NVStampDib& dib, NVStampJob* job);
// Coder (10 difference, 11 transform) and quality; 0 for an unsupported resolution.
BOOL _GetScrIPapameter(const NVSPLCTX* ctx, const NVStampJob& job, WORD* coder, WORD* quality);
// Rows per band for a bitmap width and height.
LONG NVStampBandHeight(LONG bw, LONG bh);
BOOL _PrintTGX(NVSPLCTX* ctx);

// Absolute position templates of the spool side's raster output.
extern const char GSU_X[];

// One command of a template with its numbers, written to the spool side's
// output; false when it does not fit or cannot be written.
template <typename... A>
bool NVSplSendF(NVSPLCTX* ctx, const char* tmpl, A... args) {
    char buf[160];
    const int n = std::snprintf(buf, sizeof buf, tmpl, args...);
    return n > 0 && n < static_cast<int>(sizeof buf) && NVSplWriteRaw(ctx, buf, static_cast<DWORD>(n));
}
extern const char GSU_Y[];

// Stamp method 1 (the NT 4.0 spool side's default): the picture halftoned by
// the engine through a device context of the job's printer, sent in bands in
// compression mode 4 (stamp compression 1) or 5 (2), a band uncompressed when
// coding does not make it smaller. TRUE when every band was sent.
BOOL _PrintHalftone(NVSPLCTX* ctx);
// Lines per band of a w x h halftoned stamp: the whole stamp while its
// engine bitmap (rows padded to 4 bytes) stays within 8192 bytes, else as
// many as fit, a multiple of 16 and at least 16.
LONG NVHalftoneBandLines(LONG w, LONG h);
// Mode 4 of lines packed rows (bytesPerLine apart) of width pixels: without
// out, the coded length; with out, the coding written there (at most cbOut
// bytes) and 0. Each call starts without a line above.
DWORD _RasterCompImage(BYTE* out, DWORD cbOut, const BYTE* bits, DWORD bytesPerLine, DWORD width, DWORD lines);
// Test hook: the mode-5 band buffer cannot be allocated while set.
extern bool g_NVStampMode5FailAlloc;
