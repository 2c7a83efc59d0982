// Glyph sets, the device-font table and the engine's font queries.
#pragma once
#include <array>
#include "devdata.h"

// ANSI code table: 224 rows for the bytes 0x20..0xFF, printer code and the
// Unicode value of code page 1252 (undefined bytes keep their C1 value).
struct NVCODE {
    WORD wCode;
    WORD wUnicode;
};
extern const std::array<NVCODE, 224> NvCode;

extern FD_GLYPHSET* pAnsiGlyphSet;
extern FD_GLYPHSET* pSJGlyphSet;

FD_GLYPHSET* NVSetFDGlyphSet(const WORD* table);
BOOL NVLocCheckFont(PRINTERSTATUS* ps, DWORD reserved, DWORD* accept, DWORD* flags);
void NVPFMtoIFI(NVDEVFONT* rec, WORD xRes, WORD yRes, const BYTE* pfm, DWORD cbPfm, DWORD face);
// The face's record when 1 <= face <= cDevFonts and the record holds it.
NVDEVFONT* NVDevFont(DEVDATA* pdev, ULONG face);
// A device font's engine metrics (resource 522) inside the driver image:
// not copied, valid while the image is loaded; none when the resource is
// missing or is not a whole IFIMETRICS.
const IFIMETRICS* NVGetIFIMetrics(HMODULE module, WORD id);
// The metrics of a device-font record. The NT 3.51 library keeps a copy in
// the record; the NT 4.0 kernel image keeps none and looks them up in its
// image at each use.
const IFIMETRICS* NVDevFontMetrics(const DEVDATA* pdev, const NVDEVFONT* rec);

// Orientation of the baseline (x, y) in device space, y down, in tenths of a
// degree (0 for none, 1..3600 otherwise).
LONG NVOrientationOf(LONG x, LONG y);
// The same for the baseline of a font transform.
struct _XFORMOBJ;
LONG NVGetOrientation(struct _XFORMOBJ* pxo);
