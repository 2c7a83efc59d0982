// Brushes: realized hatch and pattern brushes, and the selection of the
// brush as the printer's pen or brush (grey, hatch pattern downloaded once
// a page, or an 8 x 8 user pattern) on both command levels.
#include "brush.h"
#include "common/sysseam.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "attrib.h"
#include "blt.h"
#include "drawing.h"
#include "format.h"
#include "gfx.h"
#include "overlay.h"
#include "templates.h"
#include "vectmpl.h"

namespace {

// The header of the block DrvRealizeBrush allocates through the engine. The pattern bits start
// right after it (rb + 1), and the colour table sits at offColors.
struct RBRUSH {
    DWORD cx, cy, iFormat, fjBitmap, cEntries, offColors, iStyle;
    // bits follow, then the colour table
};

const ULONG* Colors(const RBRUSH* rb) {
    return reinterpret_cast<const ULONG*>(reinterpret_cast<const BYTE*>(rb) + rb->offColors);
}
// An index past the table reads as 0, black; only the low 24 bits of an entry are kept.
ULONG ColorAt(const RBRUSH* rb, DWORD i) { return i < rb->cEntries ? Colors(rb)[i] & 0xFFFFFF : 0; }

// The low byte goes to rgb[0], so 0x0000FF becomes {0xFF, 0, 0}.
void Rgb(ULONG c, BYTE* rgb) {
    rgb[0] = static_cast<BYTE>(c);
    rgb[1] = static_cast<BYTE>(c >> 8);
    rgb[2] = static_cast<BYTE>(c >> 16);
}

bool BlackOrWhite(ULONG c) { return c == 0 || c == 0xFFFFFF; }

// Indexed by the engine's bitmap format value; 0 and any value above 6 count as 1 bit per pixel.
DWORD BitsPerPixel(DWORD fmt) {
    static const DWORD bpp[7] = {1, 1, 4, 8, 16, 24, 32};
    return fmt < 7 ? bpp[fmt] : 1;
}

const FORMOVERLAY* Fo(DEVDATA* pdev) { return &pdev->FormOverlay; }

// Outside TGX mode this is always 0. In TGX mode it is 1 on level 2, or on level 1 while the
// background mode is 2.
DWORD SolidSpace(DEVDATA* pdev, bool level2) {
    if (!NVIsTGX(pdev)) return 0;
    return level2 || pdev->TavlinStatus.dwBkMode == 2 ? 1 : 0;
}

void SelectSolid(DEVDATA* pdev, LONG object, ULONG color, DWORD space) {
    BYTE rgb[3];
    Rgb(color, rgb);
    NVSelectPenOrBrush(&pdev->PrinterStatus, &pdev->TavlinStatus, &pdev->Chnl, Fo(pdev), TRUE, space, object, 0, rgb,
                       0);
    NVOutputTGXAdjust(pdev);
}

// Differs from SelectSolid only in passing 1 and the pattern id where SelectSolid passes 0 and 0.
void SelectPattern(DEVDATA* pdev, LONG object, ULONG color, DWORD space, WORD id) {
    BYTE rgb[3];
    Rgb(color, rgb);
    NVSelectPenOrBrush(&pdev->PrinterStatus, &pdev->TavlinStatus, &pdev->Chnl, Fo(pdev), TRUE, space, object, 1, rgb,
                       id);
    NVOutputTGXAdjust(pdev);
}

// Level 1: the background mode, and black or white mixes selected directly.
bool SetBackMode(DEVDATA* pdev, ULONG mix, LONG object) {
    // The low byte is used when it is below 16, else the high byte. For example, mix 0x0B0D gives
    // code 13 with second 11, hence mode 1; mix 0xF0F0 gives code 240, hence mode 2.
    const ULONG code = (mix & 0xFF) < 16 ? (mix & 0xFF) : ((mix >> 8) & 0xFF);
    const ULONG second = (mix >> 8) & 0xFF;
    TAVLINSTATUS* ts = &pdev->TavlinStatus;
    // Codes 1 and 16 select solid black or white here and return true, so NVPatFill returns 1
    // without any further selection.
    if (code == 1 || code == 16) {
        SelectSolid(pdev, object, code == 1 ? 0 : 0xFFFFFF, 0);
        NVSetBkMode(ts, &pdev->Chnl, 100);
        return true;
    }
    if (code == 13)
        NVSetBkMode(ts, &pdev->Chnl, second == 11 ? 1 : 100);
    else if (code == 240)
        NVSetBkMode(ts, &pdev->Chnl, 2);
    else
        NVSetBkMode(ts, &pdev->Chnl, 1);
    return false;
}

// An 8 x 8 one-bit pattern whose two colours are black or white.
bool MonoEight(const RBRUSH* rb) {
    // Entries missing from the colour table read as 0, so they count as black.
    return rb->iFormat == BMF_1BPP && rb->cx == 8 && rb->cy == 8 && BlackOrWhite(ColorAt(rb, 0)) &&
           BlackOrWhite(ColorAt(rb, 1));
}

ULONG DownloadCell(DEVDATA* pdev, const RBRUSH* rb, DWORD scale, DWORD cell, DWORD space, bool level1) {
    // A bottom-up pattern is flipped so that the cell comes out top-down.
    const bool flip = !(rb->fjBitmap & BMF_TOPDOWN);
    const bool invert = ColorAt(rb, 0) == 0 && ColorAt(rb, 1) == 0xFFFFFF;
    BYTE* out = _PatternFill(reinterpret_cast<const BYTE*>(rb + 1), flip, 8, 8, scale, invert, cell, cell);
    if (!out) return 0;
    // One bit per dot, so a 16-dot cell takes 32 bytes and a 32-dot cell 128.
    const LONG bytes = static_cast<LONG>(cell / 8 * cell);
    // The download id is 160, or 176 while NVOvlIsCreate reports true.
    const LONG id = 160 + (NVOvlIsCreate(Fo(pdev), 0) ? 16 : 0);
    NVPrintChnl(&pdev->Chnl, GS_spbE, bytes, id, static_cast<LONG>(cell), static_cast<LONG>(cell));
    // The header is always printed, but the bits are written only while the job id is not
    // negative.
    if (pdev->Chnl.lJobId >= 0) NVWriteBYTEChnl(&pdev->Chnl, out, static_cast<DWORD>(bytes));
    NVSysFree(out);
    if (level1)
        NVSetBkMode(&pdev->TavlinStatus, &pdev->Chnl, 2);
    else
        pdev->TavlinStatus.dwPattern = -1;  // the cell is new: select it again
    NVSelectPenOrBrush(&pdev->PrinterStatus, &pdev->TavlinStatus, &pdev->Chnl, Fo(pdev), TRUE, space, 0, 1, nullptr,
                       160);
    NVOutputTGXAdjust(pdev);
    return 1;
}

// Level 2: a hatch over a grey background on a pattern fill gets its
// background painted first, then the hatch is drawn transparently.
void HatchBackground(DEVDATA* pdev, CLIPOBJ* pco, const RECTL* area, ULONG background) {
    const LONG clip = NVDoClipObj(pdev, pco, nullptr);
    SelectSolid(pdev, 0, background, NVIsTGX(pdev) ? 1 : 0);
    NVPrintChnl(&pdev->Chnl, GS_dmG, 1);
    NVNewSelectRop3(pdev);
    if (clip == NV_CLIP_ENUM) {
        NVDoClipRect(pdev, nullptr);
        NVForEachClipRect(pdev, pco, [&](const RECTL& rc) {
            NVRectCommand(pdev, rc.left, rc.top, rc.right, rc.bottom, FALSE);
        });
    } else {
        // NVRectCommand subtracts one from right and bottom, so the area (0, 0, 100, 50) goes out
        // with far corner 100, 50.
        NVRectCommand(pdev, area->left, area->top, area->right + 1, area->bottom + 1, FALSE);
    }
    pdev->flRaster |= 0x4;
}

// A 24-bit bitmap of w x h filled with the brush (complemented with invert),
// its pattern aligned to org; none when it cannot be made.
SURFOBJ* BrushBitmap(BRUSHOBJ* pbo, const RBRUSH* rb, LONG w, LONG h, POINTL org, BOOL invert, HSURF* phsurf) {
    *phsurf = nullptr;
    if (w <= 0 || h <= 0) return nullptr;
    // Rows are rounded up to whole 4-byte units: a width of 5 needs 15 bytes and gets 16. The
    // brush's own orientation flag is kept.
    HBITMAP hbm = EngCreateBitmap({w, h}, (w * 24 + 31) / 32 * 4, BMF_24BPP, rb->fjBitmap & BMF_TOPDOWN, nullptr);
    SURFOBJ* so = hbm ? EngLockSurface(reinterpret_cast<HSURF>(hbm)) : nullptr;
    *phsurf = reinterpret_cast<HSURF>(hbm);
    if (!so) return nullptr;
    RECTL all{0, 0, w, h};
    // With invert the pattern is XORed onto the bitmap (0x5A5A) instead of copied (0xF0F0).
    if (!EngBitBlt(so, nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, pbo, &org,
                   invert ? 0x5A5A : 0xF0F0)) {
        NVFreeSurface(so, *phsurf);
        *phsurf = nullptr;
        return nullptr;
    }
    return so;
}

// Level 1: the area painted as an image through the blit.
ULONG PaintPattern(DEVDATA* pdev, BRUSHOBJ* pbo, const RBRUSH* rb, POINTL* pptlBrush, RECTL* area, CLIPOBJ* pco,
                   SURFOBJ* psoMask, POINTL* pptlMask, BOOL invert) {
    // psoDoc is the target surface that DrvRealizeBrush and _OldBitBlt store; without it there is
    // nowhere to blit.
    if (!area || !pdev->psoDoc) return 0;
    const POINTL brush = pptlBrush ? *pptlBrush : POINTL{0, 0};
    HSURF hs;
    // The brush origin is made relative to the area's corner. A brush at (0, 0) with the area at
    // (100, 40) gives (-100, -40), so the pattern lines up with the page.
    SURFOBJ* so = BrushBitmap(pbo, rb, area->right - area->left, area->bottom - area->top,
                              {brush.x - area->left, brush.y - area->top}, invert, &hs);
    if (!so) {
        NVFreeSurface(nullptr, hs);
        return 0;
    }
    POINTL zero{0, 0};
    // The bitmap is exactly the area's size, so it is read from (0, 0) as a source copy; with a
    // mask the masked form 0xCCAA is used.
    const BOOL ok = DrvBitBlt(pdev->psoDoc, so, psoMask, pco, nullptr, area, &zero, psoMask ? pptlMask : nullptr, pbo,
                              pptlBrush, psoMask ? 0xCCAA : 0xCCCC);
    NVFreeSurface(so, hs);
    // NV_NOT_TAKEN tells the level-1 caller that the area is already painted.
    return ok ? NV_NOT_TAKEN : 0;
}

// Level 2: the engine halftones the pattern into the printer's cell, which
// the copy-bits entry point downloads as the user pattern.
ULONG HalftoneCell(DEVDATA* pdev, BRUSHOBJ* pbo, const RBRUSH* rb, BOOL invert, DWORD cell) {
    if (!pdev->psoDoc) return 0;
    // A non-square pattern is rendered onto a square of its longer side.
    const LONG side = static_cast<LONG>(std::max(rb->cx, rb->cy));
    HSURF hs;
    SURFOBJ* so = BrushBitmap(pbo, rb, side, side, {0, 0}, invert, &hs);
    if (!so) {
        NVFreeSurface(nullptr, hs);
        return 0;
    }
    // Bit 0x1 is set before the engine stretch so the callback it makes can see it; it is cleared
    // only when the stretch fails.
    pdev->flRaster |= 0x1;
    POINTL org{0, 0};
    RECTL dst{0, 0, static_cast<LONG>(cell), static_cast<LONG>(cell)}, src{0, 0, side, side};
    const BOOL ok = EngStretchBlt(pdev->psoDoc, so, nullptr, nullptr, nullptr, &pdev->ColorAdjustment, &org, &dst,
                                  &src, nullptr, HALFTONE);
    if (!ok) pdev->flRaster &= ~0x1u;
    NVFreeSurface(so, hs);
    return ok ? 1 : 0;
}

}  // namespace

const BYTE* NVHatchPattern(WORD res, DWORD style, DWORD* cell) {
    static std::vector<BYTE> tables[3];
    // 600 dpi uses table 1 and 1200 dpi table 2; any other resolution uses table 0. The cell is
    // 16, 32 or 64 dots, with lines n/16 dots thick.
    const int t = res == 600 ? 1 : res == 1200 ? 2 : 0;
    const DWORD n = 16u << t, w = n / 16, bytesRow = n / 8;
    *cell = n;
    if (style > 5) return nullptr;
    std::vector<BYTE>& tab = tables[t];
    // Each resolution's six patterns are built once, on first use, and kept for later calls.
    if (tab.empty()) {
        tab.assign(6 * bytesRow * n, 0);
        // The first row of the horizontal band is row 7, 14 or 28, by table.
        const DWORD first = t == 0 ? 7 : t == 1 ? 14 : 28;
        const DWORD crossCol = t == 2 ? 32 : 0;
        for (DWORD s = 0; s < 6; s++) {
            BYTE* p = tab.data() + s * bytesRow * n;
            auto set = [&](DWORD r, DWORD c) { p[r * bytesRow + c / 8] |= static_cast<BYTE>(0x80 >> (c % 8)); };
            for (DWORD r = 0; r < n; r++)
                for (DWORD i = 0; i < w; i++) {
                    const bool rowOn = r >= first && r < first + w;
                    // Styles 0 and 4 fill whole rows of the band. Style 1 draws a column at n/2,
                    // and style 4 adds one at crossCol.
                    if ((s == 0 || s == 4) && rowOn)
                        for (DWORD c = 0; c < n; c++) set(r, c);
                    if (s == 1) set(r, n / 2 + i);
                    if (s == 4) set(r, crossCol + i);
                    if (s == 2 || s == 5) {
                        // At 16 dots with one-dot lines, style 2 sets column r in row r, and style
                        // 3 sets column 15 - r.
                        const DWORD c = (r + i) % n;
                        // Style 2 at 600 dpi skips the wrapped dot in the last row: row 31 sets
                        // column 31 but not column 0.
                        if (!(s == 2 && t == 1 && r == n - 1 && c != 31)) set(r, c);
                    }
                    if (s == 3 || s == 5) set(r, (2 * n - 1 - r - i) % n);
                }
        }
    }
    return tab.data() + style * bytesRow * n;
}

void _WriteHatchPattern(DEVDATA* pdev, DWORD style, BOOL invert) {
    DWORD cell = 0;
    const BYTE* pat = NVHatchPattern(pdev->PrinterStatus.wXRes, style, &cell);
    if (!pat) return;
    const DWORD bytes = cell / 8 * cell;
    // The id is the style number, raised by 16 while NVOvlIsCreate reports true.
    const LONG id = static_cast<LONG>(style) + (NVOvlIsCreate(Fo(pdev), 0) ? 16 : 0);
    NVPrintChnl(&pdev->Chnl, GS_spbE, static_cast<LONG>(bytes), id, static_cast<LONG>(cell), static_cast<LONG>(cell));
    if (pdev->Chnl.lJobId < 0) return;
    // The complement is made on a copy so the shared table stays as built.
    std::vector<BYTE> out(pat, pat + bytes);
    if (invert)
        for (BYTE& b : out) b = static_cast<BYTE>(~b);
    NVWriteBYTEChnl(&pdev->Chnl, out.data(), bytes);
}

static void StretchByte(BYTE* dst, BYTE b, DWORD scale) {
    std::memset(dst, 0, scale);
    // Bit 0 of b fills the rightmost scale bits, so the byte keeps its bit order. With scale 2,
    // 0x01 becomes {0x00, 0x03} and 0x80 becomes {0xC0, 0x00}.
    DWORD pos = 0;  // bit position counted from the right end of dst
    for (int bit = 0; bit < 8; bit++) {
        const bool on = (b >> bit) & 1;
        for (DWORD k = 0; k < scale; k++, pos++)
            if (on) dst[scale - 1 - pos / 8] |= static_cast<BYTE>(1 << (pos % 8));
    }
}

BYTE* _PatternFill(const BYTE* bits, BOOL flip, DWORD, DWORD, DWORD scale, BOOL invert, DWORD outW, DWORD outH) {
    // A scale of 1 to 8 gives a cell of 8 to 64 dots, one byte per 8 dots of a row.
    if (scale == 0 || scale > 8 || outW == 0 || outH == 0) return nullptr;
    const DWORD cellRows = 8 * scale, cellBytes = scale;
    std::vector<BYTE> cell(cellRows * cellBytes);
    for (DWORD r = 0; r < 8; r++) {
        // Pattern rows are read 4 bytes apart, the row stride of an 8-dot 1-bit pattern.
        BYTE b = bits[r * 4];
        if (invert) b = static_cast<BYTE>(~b);
        for (DWORD k = 0; k < scale; k++) {
            const DWORD row = flip ? cellRows - 1 - (r * scale + k) : r * scale + k;
            StretchByte(&cell[row * cellBytes], b, scale);
        }
    }
    const DWORD rowBytes = (outW + 7) / 8;
    BYTE* out = static_cast<BYTE*>(NVSysAlloc(rowBytes * outH));
    if (!out) return nullptr;
    // The cell is tiled: bytes repeat across each row, and rows past the cell copy earlier rows.
    // For example, scale 1 with a 16 x 16 output repeats each byte twice and copies rows 0 to 7
    // into rows 8 to 15.
    const DWORD filled = outH < cellRows ? outH : cellRows;
    for (DWORD r = 0; r < filled; r++)
        for (DWORD x = 0; x < rowBytes; x++) out[r * rowBytes + x] = cell[r * cellBytes + x % cellBytes];
    for (DWORD r = filled; r < outH; r++) std::memcpy(out + r * rowBytes, out + (r % filled) * rowBytes, rowBytes);
    return out;
}

BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ*, XLATEOBJ* pxlo, ULONG iHatch) {
    DEVDATA* pdev = NVDevDataOf(psoTarget);
    if (!pdev) return FALSE;
    // The target is kept so that PaintPattern and HalftoneCell can later blit onto it.
    pdev->psoDoc = psoTarget;
    const bool pattern = iHatch >= HS_DDI_MAX;
    if (pattern && (!psoPattern || !psoPattern->pvBits)) return FALSE;
    DWORD bitSize = 0;
    if (pattern) {
        // Source rows are rounded to 4-byte units: an 8 x 8 one-bit pattern gives a stride of 4
        // and 32 bytes of bits.
        const DWORD stride = (psoPattern->sizlBitmap.cx * BitsPerPixel(psoPattern->iBitmapFormat) + 31) / 32 * 4;
        bitSize = stride * psoPattern->sizlBitmap.cy;
    }
    // The colour table is copied only when the translation has one; otherwise it is empty, and
    // ColorAt reads 0.
    const DWORD entries = pxlo && pxlo->pulXlate ? pxlo->cEntries : 0;
    const DWORD size = sizeof(RBRUSH) + bitSize + entries * sizeof(ULONG);
    auto* rb = static_cast<RBRUSH*>(BRUSHOBJ_pvAllocRbrush(pbo, size));
    if (!rb) return FALSE;
    rb->iStyle = iHatch;
    rb->cEntries = entries;
    rb->offColors = sizeof(RBRUSH) + bitSize;
    if (entries) std::memcpy(reinterpret_cast<BYTE*>(rb) + rb->offColors, pxlo->pulXlate, entries * sizeof(ULONG));
    if (pattern) {
        rb->cx = psoPattern->sizlBitmap.cx;
        rb->cy = psoPattern->sizlBitmap.cy;
        rb->iFormat = psoPattern->iBitmapFormat;
        rb->fjBitmap = psoPattern->fjBitmap;
        std::memcpy(rb + 1, psoPattern->pvBits, std::min<DWORD>(bitSize, psoPattern->cjBits));
    }
    pbo->pvRbrush = rb;
    return TRUE;
}

ULONG NVPatFill(DEVDATA* pdev, BRUSHOBJ* pbo, ULONG mix, BOOL invert, BOOL fromPath, LONG object) {
    return NVPatFill(pdev, 1, pbo, nullptr, mix, nullptr, invert, fromPath, nullptr, object, nullptr, nullptr);
}

// Returns 0 on failure, 1 when a pen or brush was selected, and NV_NOT_TAKEN when the drawing is
// left to the engine or was already painted as an image.
ULONG NVPatFill(DEVDATA* pdev, ULONG, BRUSHOBJ* pbo, POINTL* pptlBrush, ULONG mix, RECTL* prclArea, BOOL invert,
                BOOL fromPath, CLIPOBJ* pco, LONG object, SURFOBJ* psoMask, POINTL* pptlMask) {
    DWORD style;
    ULONG color;
    const RBRUSH* rb = nullptr;
    if (!pbo) return 0;
    // A solid brush is treated as style 6 and never reads a realized brush.
    if (pbo->iSolidColor != 0xFFFFFFFF) {
        style = 6;
        color = pbo->iSolidColor & 0xFFFFFF;
    } else {
        rb = static_cast<const RBRUSH*>(pbo->pvRbrush ? pbo->pvRbrush : BRUSHOBJ_pvGetRbrush(pbo));
        if (!rb) return 0;
        style = rb->iStyle;
        // Entry 1 is the hatch colour; entry 0 is the background.
        color = ColorAt(rb, 1);
    }
    const bool level2 = (pdev->flDevice & NV_FLDEV_TONE2) != 0;
    TAVLINSTATUS* ts = &pdev->TavlinStatus;
    // On level 1 the background mode is set first, and a black or white mix ends the selection
    // there.
    if (!level2 && SetBackMode(pdev, mix, object)) return 1;
    if (style == 6) {
        SelectSolid(pdev, object, color, SolidSpace(pdev, level2));
        return 1;
    }
    if (style < 6) {
        ULONG hatch = invert ? ColorAt(rb, 0) : color;
        if (level2) {
            const ULONG background = invert ? color : ColorAt(rb, 0);
            // On level 2, a path whose hatch background is grey goes to the engine.
            if (fromPath && !BlackOrWhite(background)) return NV_NOT_TAKEN;
            if (mix == 0xF0F0 && !BlackOrWhite(background) && prclArea) HatchBackground(pdev, pco, prclArea, background);
        } else if (((mix >> 8) & 0xFF) == 11) {
            NVSetBkMode(ts, &pdev->Chnl, 1);
        }
        // On level 1 a white hatch is drawn as solid white instead of a pattern.
        if (!level2 && hatch == 0xFFFFFF) {
            SelectSolid(pdev, object, 0xFFFFFF, SolidSpace(pdev, false));
            return 1;
        }
        // A bit per style records that its pattern is downloaded, so each style is sent once until
        // the bits are cleared.
        if (!(ts->flHatchLoaded & (1u << style))) {
            _WriteHatchPattern(pdev, style, level2 ? invert : FALSE);
            ts->flHatchLoaded |= 1u << style;
        }
        SelectPattern(pdev, object, hatch, SolidSpace(pdev, level2), static_cast<WORD>(style));
        return 1;
    }
    // User patterns from a path are drawn by the engine.
    if (fromPath) return NV_NOT_TAKEN;
    if (level2) {
        const WORD res = pdev->PrinterStatus.wXRes;
        // A 300, 600 or 1200 dpi printer gets a cell of 16, 32 or 64 dots; any other resolution
        // fails.
        const DWORD scale = res == 300 ? 2 : res == 600 ? 4 : res == 1200 ? 8 : 0;
        if (!scale) return 0;
        if (MonoEight(rb)) return DownloadCell(pdev, rb, scale, 8 * scale, NVIsTGX(pdev) ? 1 : 0, false);
        return HalftoneCell(pdev, pbo, rb, invert, 8 * scale);
    }
    // On level 1 outside TGX, an unmasked black-and-white 8 x 8 pattern becomes a 16-dot cell at
    // scale 1.
    if (!NVIsTGX(pdev) && !psoMask && MonoEight(rb)) return DownloadCell(pdev, rb, 1, 16, 0, true);
    // Any other pattern is painted as an image of the area.
    return PaintPattern(pdev, pbo, rb, pptlBrush, prclArea, pco, psoMask, pptlMask, invert);
}
