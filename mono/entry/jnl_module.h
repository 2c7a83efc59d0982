// The journal module (`jnlmod`): the rendering module of print mode 3. It
// never draws; each graphics-engine call on its page surface becomes journal
// records (jnl_records.h) written through KmWrite of the KM output module,
// with the KM output context of the host PDEV. Pen, brush, colour, mix and
// clip records are sent only when they change within a page; the reader
// assumes the start values at every start-page record.
#pragma once
#include <windows.h>
#include "win/winddi.h"

#include <vector>

#include "host_pdev.h"
#include "int_hypot.h"
#include "jnl_records.h"
#include "module_abi.h"

namespace mono {

// ---- module entries (the rendering index set) ---------------------------------
BOOL JnlEnablePDEV(JournalPdev* p, DEVMODEW* pdm, GDIINFO* gi, DEVINFO* di);
void JnlDisablePDEV(JournalPdev* p);
HSURF JnlEnableSurface(JournalPdev* p);
void JnlDisableSurface(JournalPdev* p);
BOOL JnlStartDoc(SURFOBJ* pso, LPWSTR docName, DWORD jobId);
BOOL JnlEndDoc(SURFOBJ* pso, FLONG fl);
BOOL JnlStartPage(SURFOBJ* pso);
BOOL JnlSendPage(SURFOBJ* pso);
BOOL JnlTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, ULONG mix);
BOOL JnlBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ULONG rop4);
BOOL JnlStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                   ULONG iMode);
BOOL JnlStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                      ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
BOOL JnlCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc);
BOOL JnlStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                   LINEATTRS* pla, ULONG mix);
BOOL JnlFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, ULONG mix,
                 FLONG flOptions);
BOOL JnlStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* pla, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, ULONG mixFill, FLONG flOptions);
BOOL JnlLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* prclBounds,
               ULONG mix);
BOOL JnlRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                     ULONG iHatch);

// NvEnable: fills the 19 entries and answers the 176 bytes of JournalState.
extern "C" DWORD JnlNvEnable(DWORD* table);

// ---- record writers ---------------------------------------------------------------
// The host PDEV of a surface (its device-PDEV field), or null.
JournalPdev* JnlOf(SURFOBJ* pso);
// Bytes into the stream through KmWrite; FALSE when the KM output module refuses.
BOOL JnlEmit(JournalPdev* p, const void* data, size_t n);
BOOL JnlEmitZeros(JournalPdev* p, size_t n);

// Journal colour of an engine colour (the device's blue-green-red format):
// red and blue exchanged on a colour device, the grey g x 0x010101 on a
// monochrome one; text selects the black-text rule (white stays white,
// everything else is black) when that setting is on.
uint32_t JnlColour(const JournalPdev* p, ULONG engineColour, bool text);

BOOL JnlWriteStartPage(JournalPdev* p);
BOOL JnlWriteEndPage(JournalPdev* p, bool hadText);
BOOL JnlWriteClip(JournalPdev* p, CLIPOBJ* pco);
BOOL JnlWritePath(JournalPdev* p, PATHOBJ* ppo, ULONG mix, bool clip);
BOOL JnlWritePathEnd(JournalPdev* p, ULONG op, BRUSHOBJ* pen, XFORMOBJ* pxo, LINEATTRS* pla, BRUSHOBJ* fill);
// Writes the pen record when it differs from the last one; *sent says whether it did.
BOOL JnlWritePen(JournalPdev* p, LINEATTRS* pla, XFORMOBJ* pxo, BRUSHOBJ* pbo, bool* sent = nullptr);
BOOL JnlWriteBrush(JournalPdev* p, BRUSHOBJ* pbo);
BOOL JnlWriteColour(JournalPdev* p, uint32_t colour);
BOOL JnlWriteMix(JournalPdev* p, ULONG mix);
// A rectangle-list path-data record: one rectangle (single) or the list up
// to its first all-zero rectangle.
BOOL JnlWriteRectList(JournalPdev* p, BRUSHOBJ* pbo, const RECTL* rects, bool single, ULONG mix);
BOOL JnlWriteBlt(JournalPdev* p, SURFOBJ* src, SURFOBJ* mask, BRUSHOBJ* pbo, XLATEOBJ* pxlo, const RECTL* srcRect,
                 POINTL* maskPt, POINTL* brushOrg, const RECTL* target, ULONG rop4);
// Resets the page's attribute copies to the values the reader assumes at a
// start-page record; frees them (page end).
void JnlResetPageState(JournalPdev* p);
void JnlFreePageState(JournalPdev* p);

// Transformed width of a geometric pen: the smallest r >= max(|a|, |b|) with
// r^2 >= a^2 + b^2 (a = m11 w, b = m12 w truncated), at least 1.
LONG JnlTransformedWidth(XFORMOBJ* pxo, FLOAT w);

// ---- text ---------------------------------------------------------------------------
// Escapement angle (tenths of a degree, counter-clockwise on the page) of a
// font transform.
LONG JnlEscapement(XFORMOBJ* pxo);
// Glyph cache of the document (node lists in the cache block).
BOOL JnlCacheBuild(JournalPdev* p);
void JnlCacheFree(JournalPdev* p);
// Slot of a cached glyph, or 0.
uint32_t JnlCacheLookup(JournalPdev* p, HGLYPH hg, ULONG fontUniq);
// Inserts a glyph (evicting first when full): its slot, 0 on failure.
uint32_t JnlCacheInsert(JournalPdev* p, HGLYPH hg, ULONG fontUniq);
// One glyph record for a glyph at pos (its bitmap's origin is added, or the
// given origin: a barcode symbol's glyphs are drawn from one origin).
BOOL JnlWriteGlyph(JournalPdev* p, const POINTL& pos, BRUSHOBJ* fore, FONTOBJ* pfo, const GLYPHPOS& gp,
                   const POINTL* origin = nullptr);
// A glyph record's bytes: with cachedSlot the short "stands in slot k"
// form, else the bits of a w x h glyph (slot 0 when not cached). The long
// form (36) is taken when the position, the size or the padded length does
// not fit the short one's signed 16-bit fields.
std::vector<BYTE> JnlGlyphRecord(const BYTE* bits, uint32_t w, uint32_t h, LONG x, LONG y, uint32_t slot,
                                 uint32_t cachedSlot);
// Code page 1252 code of a character (0xF000-0xF0FF by its low byte), 0x2E
// when the code page has none.
uint16_t JnlCp1252(char16_t c);

}  // namespace mono
