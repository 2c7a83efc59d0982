// The Watermark dialog's preview: the page outline scaled into the preview
// box and on it the text watermark in its device font's metrics, size,
// angle, location, offset, colour and intensity, or the scaled bitmap.
// Nothing here is printed; it only shows what the record says.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "win/palette.h"
#include "win/syscolor.h"
#include "watermark.h"

namespace {

WORD U16(const BYTE* p) { return WORD(p[0] | p[1] << 8); }

void Fill(HDC hdc, LONG l, LONG t, LONG r, LONG b, int stock) {
    RECT rc{l, t, r, b};
    FillRect(hdc, &rc, (HBRUSH)GetStockObject(stock));
}

// The four edges of a rectangle, one pixel wide, in the order top, left, bottom, right.
void Edges(HDC hdc, const RECT& r) {
    Fill(hdc, r.left, r.top, r.right, r.top + 1, BLACK_BRUSH);
    Fill(hdc, r.left, r.top, r.left + 1, r.bottom, BLACK_BRUSH);
    Fill(hdc, r.left, r.bottom - 1, r.right, r.bottom, BLACK_BRUSH);
    Fill(hdc, r.right - 1, r.top, r.right, r.bottom, BLACK_BRUSH);
}

bool PaletteDisplay() { return DelvoDisplayHasPalette() && DelvoDisplayBitsPerPixel() <= 8; }

// The characters of an ANSI text (a lead byte and its trail byte are one).
int Characters(LPCSTR text) {
    const int n = int(strnlen(text, 260));
    return n ? MultiByteToWideChar(CP_ACP, 0, text, n, nullptr, 0) : 0;
}

// The bitmap preview inside the box rc.
BOOL PaintBitmap(HDC hdc, const RECT& box, UiData* ui) {
    const DEVMODEW* dm = ui->pDevmode;
    const NVStampMark* m = NVStampOf(ui);
    Fill(hdc, box.left + 1, box.top + 1, box.right - 1, box.bottom - 1, WHITE_BRUSH);
    const bool landscape = dm->dmOrientation == DMORIENT_LANDSCAPE;
    const LONG boxW = box.right - box.left, boxH = box.bottom - box.top;
    const LONG a = landscape ? boxH : boxW, b = landscape ? boxW : boxH;
    // The cast through WORD reads the DEVMODE shorts as unsigned, so a negative value becomes
    // large and only zero fails the test below.
    const LONG pw = WORD(dm->dmPaperWidth), pl = WORD(dm->dmPaperLength);
    // A paper without an extent has no page to show.
    if (pw <= 0 || pl <= 0 || a <= 0 || b <= 0)
        return FALSE;
    LONG s, t;
    // Compares the paper's length-to-width ratio with the box's, both in percent, and fills 90% of
    // the tighter side. Example: box 150x110 portrait with paper 2100x2970 gives 141 > 73, so t =
    // (90*110+50)/100 = 99 and s = 99*2100/2970 = 70.
    if (int64_t(pl) * 100 / pw <= int64_t(b) * 100 / a) {
        // Adding 50 before dividing by 100 rounds 90% of the side to the nearest pixel instead of
        // down.
        s = (90 * a + 50) / 100;
        t = LONG(int64_t(s) * pl / pw);
    } else {
        t = (90 * b + 50) / 100;
        s = LONG(int64_t(t) * pw / pl);
    }
    const LONG pageW = landscape ? t : s, pageH = landscape ? s : t;
    // Centres the page in the box; the remaining two corners follow from the page size.
    RECT page{box.left + (boxW - pageW) / 2, box.top + (boxH - pageH) / 2, 0, 0};
    page.right = page.left + pageW;
    page.bottom = page.top + pageH;
    Edges(hdc, page);
    // Clipping inside the one-pixel outline keeps a large or shifted mark from painting over the
    // page edges.
    IntersectClipRect(hdc, page.left + 1, page.top + 1, page.right - 1, page.bottom - 1);
    BYTE* dib = (BYTE*)ui->pStampDib;
    if (!dib)
        return FALSE;
    RECT pct{};
    // The mark box comes back in percent of the page, 0 to 100 on each axis. For example, 25..75
    // on a 70-pixel-wide page gives markW = 70*50/100 = 35.
    ModifyWaterMarkPos(&pct, ui, m);
    const LONG w = page.right - page.left, h = page.bottom - page.top;
    const LONG markW = w * (pct.right - pct.left) / 100, markH = h * (pct.bottom - pct.top) / 100;
    // A zero-sized box, such as one left empty by ModifyWaterMarkPos, draws nothing.
    if (markW <= 0 || markH <= 0)
        return FALSE;
    // Half the page at 50 for every location (the text preview moves a
    // centred text by a quarter).
    const LONG offX = (w / 2) * m->ShiftX / 50, offY = (h / 2) * m->ShiftY / 50;
    LONG x, y;
    // Position 1 to 4 pins the mark to the top-left, top-right, bottom-left or bottom-right
    // corner; any other value centres it. The shift is added in every case.
    switch (m->Position) {
    case 1: x = page.left + offX, y = page.top + offY; break;
    case 2: x = page.right - markW + offX, y = page.top + offY; break;
    case 3: x = page.left + offX, y = page.bottom - markH + offY; break;
    case 4: x = page.right - markW + offX, y = page.bottom - markH + offY; break;
    default: x = page.left + (w - markW) / 2 + offX, y = page.top + (h - markH) / 2 + offY; break;
    }
    // COLORONCOLOR drops rows and columns when shrinking rather than blending them.
    SetStretchBltMode(hdc, COLORONCOLOR);
    // Only on a palette display of 8 bits or fewer is a palette built from the DIB and realised,
    // so that its colours map to the system palette.
    HPALETTE pal = PaletteDisplay() ? CreateBIPalette(dib) : nullptr, oldPal = nullptr;
    if (pal) {
        oldPal = SelectPalette(hdc, pal, FALSE);
        RealizePalette(hdc);
    }
    // Stretches the whole DIB into the mark box; the DIB block begins with its BITMAPINFO header.
    StretchDIBits(hdc, x, y, markW, markH, 0, 0, GetDibWidth(dib), int(GetDibHeight(dib)), GetDibBitsAddr(dib),
                  (const BITMAPINFO*)dib, DIB_RGB_COLORS, SRCCOPY);
    // The old palette is selected back before the new one is deleted, because a palette still
    // selected into a DC must not be deleted.
    if (pal) {
        SelectPalette(hdc, oldPal, FALSE);
        DeleteObject(pal);
    }
    return TRUE;
}

// The text preview on the page rectangle (inset), offsets in pixels.
BOOL PaintText(HDC hdc, const RECT& page, LONG offX, LONG offY, UiData* ui) {
    const NVStampMark* m = NVStampOf(ui);
    const LONG w = page.right - page.left, h = page.bottom - page.top;
    // The longer page side, floored at 0, is the extent the text is fitted to.
    const DWORD extent = DWORD(std::max<LONG>(std::max(w, h), 0));
    // The result packs the fitted height in the high word and the width in the low word, as
    // NVGetStampStringSize builds it.
    const DWORD fitted = NVGetStampStringSize(NVUiModule(), m->FontId, extent, m->Text);
    BYTE* metrics = (BYTE*)NVGetResource(NVUiModule(), m->FontId, NV_RT_FONTMETRICS);
    if (!metrics)
        return FALSE;
    // Uses the same 58-byte minimum as NVGetStampStringSize; the reads below go no further than
    // offset 26.
    const bool fixedPart = GlobalSize(metrics) >= 58;
    const int chars = Characters(m->Text);
    const LONG fitW = LONG(fitted & 0xFFFF), fitH = LONG(fitted >> 16);
    LOGFONTA lf{};
    // Size is a percentage of the fitted size, and the width is the average per character.
    // Example: fitW 300, fitH 40, 10 characters and Size 50 give lfWidth 15 and lfHeight 20.
    lf.lfHeight = fitH * m->Size / 100;
    lf.lfWidth = chars ? (fitW / chars) * m->Size / 100 : 0;
    // A zero height or width in LOGFONT would let GDI choose a default size, so the preview gives
    // up instead.
    if (!fixedPart || lf.lfHeight == 0 || lf.lfWidth == 0) {
        GlobalFree(metrics);
        return FALSE;
    }
    // Escapement is in tenths of a degree, so an Angle of 45 becomes 450.
    lf.lfEscapement = lf.lfOrientation = m->Angle * 10;
    lf.lfWeight = U16(metrics + 18);
    lf.lfItalic = metrics[14];
    lf.lfUnderline = metrics[15];
    lf.lfStrikeOut = metrics[16];
    lf.lfCharSet = metrics[20];
    const BYTE pitch = metrics[26];
    // The family bits pass through, and bit 0 of the stored byte selects VARIABLE_PITCH (2);
    // otherwise FIXED_PITCH (1) is used.
    lf.lfPitchAndFamily = BYTE((pitch & ~3) | ((pitch & 1) ? 2 : 1));
    lf.lfOutPrecision = OUT_TT_PRECIS;
    lf.lfClipPrecision = 0;
    lf.lfQuality = PROOF_QUALITY;
    // The metrics block is freed once every field has been read, before the font is made.
    GlobalFree(metrics);
    HFONT font = CreateFontIndirectA(&lf);
    // If the font cannot be created, the text is measured and drawn in the DC's current font.
    HGDIOBJ oldFont = font ? SelectObject(hdc, font) : nullptr;
    TEXTMETRICW tm{};
    GetTextMetricsW(hdc, &tm);
    // The width is estimated from the average character width, not measured from the glyphs.
    const LONG tw = chars * tm.tmAveCharWidth, th = tm.tmHeight;
    LONG x, y;
    switch (m->Position) {
    case 1: x = page.left, y = page.top; break;
    case 2: x = page.right - tw, y = page.top; break;
    case 3: x = page.left, y = page.bottom - th; break;
    case 4: x = page.right - tw, y = page.bottom - th; break;
    default: x = page.left + (w - tw) / 2, y = page.top + (h - th) / 2; break;
    }
    // Rotated text turns about its starting point, so the start is moved to keep the centre fixed.
    // Example: tw 100, th 20 and Angle 90 give r ≈ 50.99 and ang ≈ 1.373, so x += 40 and y += 60;
    // the upward text then spans a box centred at (x+50, y+10), as before.
    if (m->Position == 0 && m->Angle != 0) {
        // The turned text keeps its centre where the unturned text has it.
        const double hw = tw / 2.0, hh = th / 2.0, r = std::sqrt(hw * hw + hh * hh);
        const double ang = m->Angle * 3.14159265358979323846 / 180.0 - std::atan2(hh, hw);
        x += LONG(std::trunc(hw - r * std::cos(ang)));
        y += LONG(std::trunc(hh + r * std::sin(ang)));
    }
    // Density moves each channel from white toward the colour and is capped at 100. Example:
    // channel 0 at density 40 gives 255 - 255*40/100 = 153.
    auto fade = [&](BYTE c) { return BYTE(255 - (255 - c) * std::min<int>(m->Density, 100) / 100); };
    const COLORREF colour = RGB(fade(GetRValue(m->Color)), fade(GetGValue(m->Color)), fade(GetBValue(m->Color)));
    HPALETTE pal = nullptr, oldPal = nullptr;
    if (PaletteDisplay()) {
        // A one-entry palette holding the faded colour, so a palette display can show it exactly
        // rather than dithered.
        LOGPALETTE lp{0x300, 1, {{GetRValue(colour), GetGValue(colour), GetBValue(colour), PC_RESERVED}}};
        if ((pal = CreatePalette(&lp))) {
            oldPal = SelectPalette(hdc, pal, FALSE);
            RealizePalette(hdc);
        }
    }
    SetTextColor(hdc, colour);
    // The pixel offsets are added after the location is chosen, and the text length is bounded by
    // the size of the field.
    TextOutA(hdc, x + offX, y + offY, m->Text, int(strnlen(m->Text, sizeof m->Text)));
    if (pal) {
        SelectPalette(hdc, oldPal, FALSE);
        DeleteObject(pal);
    }
    if (oldFont)
        SelectObject(hdc, oldFont);
    if (font)
        DeleteObject(font);
    return TRUE;
}

}  // namespace

// Sizes the page outline to 90% of the box along the side the orientation picks. Example: box
// 150x110 with portrait paper 2100x2970 gives ratio 70, w = 70*99/100 = 69 and h = 99.
void GetPaperEdge(const RECT* box, const DEVMODEW* dm, const NVFormBase*, RECT* out) {
    const LONG bw = box->right - box->left, bh = box->bottom - box->top;
    const LONG maxW = bw * 90 / 100, maxH = bh * 90 / 100;
    const LONG pw = WORD(dm->dmPaperWidth), pl = WORD(dm->dmPaperLength);
    LONG w = 0, h = 0;
    // A paper without an extent leaves an empty page (the outline only).
    if (pw > 0 && pl > 0) {
        const bool portrait = dm->dmOrientation == DMORIENT_PORTRAIT;
        if (pl > pw) {
            const LONG ratio = pw * 100 / pl;
            if (portrait)
                w = ratio * maxH / 100, h = maxH;
            else
                w = maxW, h = ratio * maxW / 100;
        } else {
            const LONG ratio = pl * 100 / pw;
            if (portrait)
                w = maxH, h = ratio * maxH / 100;
            else
                w = ratio * maxW / 100, h = maxW;
        }
    }
    // A paper with no extent leaves w = h = 0, a zero-sized rectangle at the box centre that
    // NVPaintStampPreview rejects.
    out->left = box->left + (bw - w) / 2;
    out->top = box->top + (bh - h) / 2;
    out->right = out->left + w;
    out->bottom = out->top + h;
}

DWORD NVGetStampStringSize(HMODULE module, WORD fontId, DWORD extent, LPCSTR text) {
    BYTE* mt = (BYTE*)NVGetResource(module, fontId, NV_RT_FONTMETRICS);
    if (!mt)
        return 0;
    const DWORD size = DWORD(GlobalSize(mt));
    if (size < 58) {
        GlobalFree(mt);
        return 0;
    }
    // This 16-bit metrics value, scaled like the width, gives the height.
    const DWORD cell = U16(mt + 24);
    const uint64_t sum = NVFontMetricsTextWidth(mt, size, (const BYTE*)text, strnlen(text, 260));
    GlobalFree(mt);
    // No width to fit: nothing to set.
    if (sum == 0)
        return 0;
    // fit is the scale in thousandths that makes the summed width reach extent. Example: extent
    // 100 and sum 300 give fit 333, width 99 and, with a value of 40 at offset 24, height 13.
    DWORD fit = DWORD(uint64_t(extent) * 1000 / sum) & 0xFFFF;
    uint64_t width = uint64_t(fit) * sum / 1000;
    // Steps the scale down while the width is over extent, never going below 1.
    while (width > extent && fit > 1) {
        --fit;
        width = uint64_t(fit) * sum / 1000;
    }
    const DWORD height = cell * fit / 1000;
    // Only the low 16 bits of the width are kept in the packed result.
    return (height << 16) | DWORD(width & 0xFFFF);
}

void ModifyWaterMarkPos(RECT* out, UiData* ui, const NVStampMark* m) {
    *out = RECT{0, 0, 0, 0};
    const DEVMODEW* dm = ui->pDevmode;
    const bool landscape = dm->dmOrientation == DMORIENT_LANDSCAPE;
    const LONG hExt = WORD(landscape ? dm->dmPaperLength : dm->dmPaperWidth);
    const LONG vExt = WORD(landscape ? dm->dmPaperWidth : dm->dmPaperLength);
    // The bitmap's ratio is measured once through CalcMarkRatio and then kept in ui until it
    // becomes zero again.
    if (ui->sMarkRatio == 0)
        CalcMarkRatio(ui, m);
    // Without a paper extent or a measured bitmap there is no box.
    if (hExt <= 0 || vExt <= 0 || ui->sMarkRatio <= 0)
        return;
    const LONG size = std::clamp<LONG>(m->Size, 0, 100), ratio = ui->sMarkRatio;
    // p is the page's width as a percentage of its height, in the same percent units as
    // sMarkRatio.
    const LONG p = WORD(hExt * 100 / vExt);
    LONG w, h;
    // Example: page 2100x2970 gives p = 70. With ratio 100 and Size 50, w = 50 and h =
    // (50*2100/2970)*100/100 = 35, a box about 1050 by 1040 on the paper.
    if (p <= ratio) {
        w = size;
        h = (size * hExt / vExt) * 100 / ratio;
    } else {
        h = size;
        w = (size * vExt / hExt) * ratio / 100;
    }
    // Capping at 100 keeps every case below inside the page.
    w = std::min<LONG>(w, 100);
    h = std::min<LONG>(h, 100);
    switch (m->Position) {
    case 1: *out = RECT{0, 0, w, h}; break;
    case 2: *out = RECT{100 - w, 0, 100, h}; break;
    case 3: *out = RECT{0, 100 - h, w, 100}; break;
    case 4: *out = RECT{100 - w, 100 - h, 100, 100}; break;
    // The centred box is symmetric, so an odd margin such as 100 - 35 = 65 gives 32..68.
    default: *out = RECT{(100 - w) / 2, (100 - h) / 2, 100 - (100 - w) / 2, 100 - (100 - h) / 2}; break;
    }
}

BOOL NVPaintStampPreview(HDC hdc, const RECT* rc, UiData* ui) {
    const RECT box = *rc;
    // All drawing stays inside the control's rectangle.
    IntersectClipRect(hdc, box.left, box.top, box.right, box.bottom);
    Fill(hdc, box.left, box.top, box.right, box.bottom, WHITE_BRUSH);
    Edges(hdc, box);
    RECT page;
    GetPaperEdge(&box, ui->pDevmode, ui->pFormBase, &page);
    if (page.right <= page.left || page.bottom <= page.top)
        return FALSE;
    Edges(hdc, page);
    // Insetting by one pixel keeps the clip, and so the watermark, off the outline just drawn.
    page.left += 1, page.top += 1, page.right -= 1, page.bottom -= 1;
    IntersectClipRect(hdc, page.left, page.top, page.right, page.bottom);
    const NVStampMark* m = NVStampOf(ui);
    // With empty text, only the box and page outline are shown.
    if (!m->Text[0])
        return FALSE;
    // A centred mark moves by a quarter of the page at shift 50, and a corner mark by half.
    // Example: on a page 68 pixels wide, shift 50 gives 17 pixels for the centre and 34 for a
    // corner.
    const LONG divisor = m->Position == 0 ? 100 : 50;
    const LONG offX = ((page.right - page.left) / 2) * m->ShiftX / divisor;
    const LONG offY = ((page.bottom - page.top) / 2) * m->ShiftY / divisor;
    if (m->Kind == 0) {
        // The bitmap preview lays out its own page.
        SelectClipRgn(hdc, nullptr);
        PaintBitmap(hdc, box, ui);
        return TRUE;
    }
    return PaintText(hdc, page, offX, offY, ui);
}

BOOL SetWaterBitmap(HWND hDlg, UiData* ui) {
    HWND box = GetDlgItem(hDlg, IDC_STAMP_PREVIEW);
    RECT rc{};
    GetClientRect(box, &rc);
    HDC hdc = GetDC(box);
    if (!hdc)
        return FALSE;
    // Paints only the bitmap preview, over the control's client rectangle, whose origin is 0,0.
    const BOOL ok = PaintBitmap(hdc, rc, ui);
    ReleaseDC(box, hdc);
    return ok;
}

BOOL ShowStampMark(HWND hDlg, UiData* ui) {
    HWND box = GetDlgItem(hDlg, IDC_STAMP_PREVIEW);
    RECT rc{};
    if (!box || !GetClientRect(box, &rc))
        return FALSE;
    HDC hdc = GetDC(box);
    if (!hdc)
        return FALSE;
    // Paints the full preview through a DC taken from the control and released as soon as painting
    // ends.
    const BOOL ok = NVPaintStampPreview(hdc, &rc, ui);
    ReleaseDC(box, hdc);
    return ok;
}
