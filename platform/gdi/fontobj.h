// The engine's font and string objects: how the engine (and tests standing
// in for it) realizes a device face or a TrueType font file at a transform,
// and lays out a string's glyph positions.
#pragma once
#include "win/ddifont.h"
#include "win/ddiobj.h"

// A device face (flFontType FO_TYPE_DEVICE, iFace >= 1, metrics from the
// driver) or a TrueType font file (FO_TYPE_TRUETYPE, iFace 0, glyph handles
// are the file's glyph indices, bitmaps rendered at pixel height emPixels
// under the transform's rotation). pifi is copied; null for a TrueType font
// builds the metrics from the file. Null when the file cannot be opened.
WINBASEAPI FONTOBJ* WINAPI DelvoEngCreateFontObj(ULONG flFontType, ULONG iFace, const IFIMETRICS* pifi,
                                                 const XFORM* pxf, LPCSTR ttfPath, ULONG emPixels);
WINBASEAPI void WINAPI DelvoEngDeleteFontObj(FONTOBJ* pfo);
// Glyph handle of a character of a TrueType font object, 0 when it has none;
// advance of a glyph in device pixels (x, y) under the transform.
WINBASEAPI HGLYPH WINAPI DelvoEngGlyphOfChar(FONTOBJ* pfo, WCHAR wc);
WINBASEAPI BOOL WINAPI DelvoEngGlyphAdvance(FONTOBJ* pfo, HGLYPH hg, POINTL* adv);
// A string object over count glyphs with their positions; the engine enumerates
// them in batches of at most batch glyphs (0: all at once).
WINBASEAPI STROBJ* WINAPI DelvoEngCreateStrObj(const GLYPHPOS* pgp, ULONG count, LPCWSTR text, ULONG ulCharInc,
                                               FLONG flAccel, const RECTL* prclBk, ULONG batch);
WINBASEAPI void WINAPI DelvoEngDeleteStrObj(STROBJ* pstro);

// Barcode faces installed beside the system fonts: whether a family name is
// one of them, and a font object of one at em pixels per em under the
// rotation of pxf (null: upright). Its transform maps the face's design units
// to device pixels; glyph handles, advances and bits come through the calls
// above (DelvoEngGlyphOfChar, DelvoEngGlyphAdvance, FONTOBJ_cGetGlyphs).
// Null for another name or an em of 0.
WINBASEAPI BOOL WINAPI DelvoEngIsBarcodeFace(LPCWSTR faceName);
WINBASEAPI FONTOBJ* WINAPI DelvoEngCreateBarcodeFontObj(LPCWSTR faceName, const XFORM* pxf, ULONG emPixels);
