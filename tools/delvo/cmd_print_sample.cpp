// The sample page of delvo print --sample. Its sections share the page:
//   vector figures (this file)   0.5 in to 7.2 in down
//   images                       7.4 in to 8.8 in
//   text                         8.9 in to 9.9 in, rotated heading at the right edge
//   barcodes                     10.0 in to 10.8 in
#include "sample.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "win/winddi.h"

namespace {

std::vector<std::pair<int, void (*)(HDC, int)>>& Sections() {
    static std::vector<std::pair<int, void (*)(HDC, int)>> s;
    return s;
}

// Lines of every pen style, filled shapes, hatches, a pattern brush and a
// clipped figure, in printer dots.
void DrawVectors(HDC dc, int dpi) {
    auto in = [dpi](double inches) { return static_cast<int>(inches * dpi); };
    // Lines of every style, cosmetic and wide.
    const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
    int y = in(0.5);
    for (int s : styles) {
        HPEN pen = CreatePen(s, 0, RGB(0, 0, 0));
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, in(0.5), y, nullptr);
        LineTo(dc, in(4), y);
        SelectObject(dc, old);
        DeleteObject(pen);
        y += in(0.2);
    }
    HPEN wide = CreatePen(PS_SOLID, in(0.05), RGB(96, 96, 96));
    SelectObject(dc, wide);
    const POINT zig[] = {{in(0.5), y}, {in(1.5), y + in(0.3)}, {in(2.5), y}, {in(3.5), y + in(0.3)}};
    Polyline(dc, zig, 4);
    // Filled shapes: grey rectangle, black ellipse, a star in both fill rules.
    HPEN thin = CreatePen(PS_SOLID, 0, RGB(0, 0, 0));
    SelectObject(dc, thin);
    HBRUSH grey = CreateSolidBrush(RGB(160, 160, 160));
    SelectObject(dc, grey);
    Rectangle(dc, in(0.5), in(2.5), in(2), in(3.5));
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    SelectObject(dc, black);
    Ellipse(dc, in(2.5), in(2.5), in(4), in(3.5));
    const POINT star[] = {{in(5), in(2.5)}, {in(5.6), in(3.9)}, {in(4.3), in(3.0)}, {in(5.7), in(3.0)}, {in(4.4), in(3.9)}};
    SetPolyFillMode(dc, ALTERNATE);
    Polygon(dc, star, 5);
    // Hatches of the six styles, and an 8 x 8 pattern.
    for (int h = HS_HORIZONTAL; h <= HS_DIAGCROSS; h++) {
        HBRUSH hatch = CreateHatchBrush(h, RGB(0, 0, 0));
        SelectObject(dc, hatch);
        const int x = in(0.5 + h * 1.0);
        Rectangle(dc, x, in(4.5), x + in(0.8), in(5.3));
        SelectObject(dc, grey);
        DeleteObject(hatch);
    }
    static const WORD checker[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};  // each row a byte, padded to a word
    HBITMAP bits = CreateBitmap(8, 8, 1, 1, checker);
    HBRUSH pattern = CreatePatternBrush(bits);
    SelectObject(dc, pattern);
    Rectangle(dc, in(0.5), in(5.8), in(2), in(6.6));
    const POINT wave[] = {{in(4.5), in(0.5)}, {in(5.5), in(-0.2) + in(0.5)}, {in(6), in(1.5)}, {in(7), in(0.8)}};
    PolyBezier(dc, wave, 4);
    // A figure clipped by two rectangles: an ellipse and a triangle in one path.
    HRGN a = CreateRectRgn(in(3), in(5.8), in(4), in(7));
    HRGN b = CreateRectRgn(in(4.5), in(5.8), in(5.5), in(7));
    CombineRgn(a, a, b, RGN_OR);
    SelectClipRgn(dc, a);
    SelectObject(dc, grey);
    BeginPath(dc);
    Ellipse(dc, in(2.8), in(5.6), in(5.8), in(7.2));
    MoveToEx(dc, in(2.8), in(6.4), nullptr);
    LineTo(dc, in(5.8), in(6.4));
    LineTo(dc, in(4.3), in(7.2));
    CloseFigure(dc);
    EndPath(dc);
    StrokeAndFillPath(dc);
    SelectClipRgn(dc, nullptr);
    SelectObject(dc, black);
    SelectObject(dc, thin);
    DeleteObject(a);
    DeleteObject(b);
    DeleteObject(pattern);
    DeleteObject(bits);
    DeleteObject(grey);
    DeleteObject(wide);
}

DelvoSampleSection vectors(10, DrawVectors);

}  // namespace

DelvoSampleSection::DelvoSampleSection(int order, void (*draw)(HDC, int)) {
    Sections().emplace_back(order, draw);
}

void DelvoDrawSamplePage(HDC dc) {
    const int dpi = GetDeviceCaps(dc, LOGPIXELSX) > 0 ? GetDeviceCaps(dc, LOGPIXELSX) : 300;
    auto list = Sections();
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& s : list) s.second(dc, dpi);
}
