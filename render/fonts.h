// Device fonts and glyph sets as the device instance needs them at enable.
// The text output fills in the fonts; until a model's font resources are
// loaded the device has none.
#pragma once
#include "devdata.h"

BOOL NVCreateGlyphSet();
void NVFreeFontTree();
// Loads the device fonts of the model and its font cards: 1, or 0 on failure.
BOOL NVLoadIFIMetrics(DEVDATA* pdev, int mode);
// The logical-font description of device font i; FALSE when there is none.
BOOL NVIFItoLF(const DEVDATA* pdev, DWORD i, LOGFONTW* lf);
// Frees the engine metrics copies of the device fonts.
void NVFreeIFIMetrics(DEVDATA* pdev);
// The font-download memory plan of the job (memory models 1 to 6).
void NVPlanFontMemory(DEVDATA* pdev);
// Frees the download-cache table once and clears its pointer.
void NVFreeDLCache(DEVDATA* pdev);

// Entries of the width table that proportional device-font metrics carry
// from byte 58: last - first + 2 taken modulo 256, so a last character code
// below the first wraps round instead of going negative.
inline DWORD NVMetricsWidthCount(const BYTE* pfm) { return BYTE(pfm[33] - pfm[32] + 2); }
