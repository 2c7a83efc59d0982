// TrueType-to-device-font substitution: which resident face replaces a
// TrueType font (same family first, then the printer's substitution table
// or the model's default table), scored by bold and italic.
#pragma once
#include "devdata.h"

// Face number (1-based) of the replacing device face, 0 for none.
DWORD NVGetSubstFontID(HMODULE module, HANDLE hPrinter, DEVDATA* pdev, FONTOBJ* pfo);
// Lower is better: 32/2 for a missing italic, 16/1 for a missing bold.
DWORD NVCheckFontAttribute(const IFIMETRICS* tt, const IFIMETRICS* dev, const FONTOBJ* pfo);

// The printer byte of a character of a substituted string: symbol-area
// values by their low byte, then the ANSI code table, "." for the rest.
BYTE NVSubstByte(WCHAR w);
// A substituted string written from its text (wide, one character a glyph)
// in the replacing device face rec; pifi is the TrueType font's metrics.
// The fast writer leaves the advance to the printer (default placement, a
// fixed increment, a fixed-pitch face); the other moves to each glyph.
BOOL NVSubstFastWriteStrings(DEVDATA* pdev, ULONG cGlyphs, FONTOBJ* pfo, STROBJ* pstro, NVDEVFONT* rec,
                             IFIMETRICS* pifi, XFORMOBJ* pxo, LPCWSTR wide);
BOOL NVSubstWriteStrings(DEVDATA* pdev, ULONG cGlyphs, GLYPHPOS* pgp, FONTOBJ* pfo, NVDEVFONT* rec, IFIMETRICS* pifi,
                         XFORMOBJ* pxo, LPCWSTR wide);
