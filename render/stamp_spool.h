// The bitmap stamp on the spool side: loads the stamp's BMP file for a page,
// places and scales it, and writes it to the printer as coded grey bands.
#pragma once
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
