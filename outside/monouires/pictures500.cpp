// The pictures of the settings preview: bitmaps 30100-30169 (88 x 88, the
// sheet with the pages on it and the markers drawn over it) and 30200-30203
// (85 x 26, how the copies leave the printer). The preview adds each to an
// image list with a mask made from its white pixels, so white is
// transparent: a marker drawn over the sheet leaves the sheet showing.
//
// Image numbers are what the preview asks for:
//   0, 1     further sheets behind a portrait / landscape sheet (copies)
//   2-15     portrait pages: 2 one page, 4 + 2k four pages in order k
//            (0 Z, 1 reverse Z, 2 reverse N, 3 N), 12 two pages left to
//            right, 14 two pages right to left (on a landscape sheet)
//   16-29    the same, fitted to the output paper
//   30-41    landscape pages: 30 one page, 32 + 2k four pages in order k,
//            40 two pages top to bottom (on a portrait sheet)
//   42-53    the same, fitted to the output paper
//   every odd image of 3-53 is the one before it turned by 180 degrees
//   54-56    binding edge left, top, right of a portrait sheet; 57-59 of a
//            landscape sheet
//   60-64    staples top left, top, top right, left, right of a portrait
//            sheet; 65-69 of a landscape sheet
// and small images 0 one set of pages, 1 copies uncollated, 2 collated,
// 3 collated with each set offset.
#include "monouires.h"
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

namespace {

// Colours of the pictures (4-bit, a 16-entry table): only white is light,
// so only white drops out of the mask.
enum Ink : BYTE { kWhite = 0, kBlack = 1, kShadow = 2, kText = 3, kMark = 4, kFit = 5 };
const RGBQUAD kColours[16] = {{255, 255, 255, 0}, {0, 0, 0, 0}, {80, 80, 80, 0},
                              {128, 0, 0, 0},     {0, 0, 176, 0}, {0, 112, 0, 0}};

// 3 x 5 digits 1-6, one row of three bits per line.
const BYTE kDigits[7][5] = {{}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 3, 1, 7},
                            {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}};

struct Box {
    int l, t, r, b;   // inclusive
    int w() const { return r - l + 1; }
    int h() const { return b - t + 1; }
};

class Canvas {
public:
    Canvas(int w, int h) : w_(w), h_(h), px_(size_t(w) * size_t(h), kWhite) {}

    void Dot(int x, int y, BYTE c)
    {
        if (x >= 0 && y >= 0 && x < w_ && y < h_)
            px_[size_t(y) * size_t(w_) + size_t(x)] = c;
    }
    void Fill(const Box& b, BYTE c)
    {
        for (int y = b.t; y <= b.b; ++y)
            for (int x = b.l; x <= b.r; ++x)
                Dot(x, y, c);
    }
    void Frame(const Box& b, BYTE c)
    {
        Fill({b.l, b.t, b.r, b.t}, c);
        Fill({b.l, b.b, b.r, b.b}, c);
        Fill({b.l, b.t, b.l, b.b}, c);
        Fill({b.r, b.t, b.r, b.b}, c);
    }
    void Digit(int x, int y, int d, int scale, BYTE c)
    {
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col)
                if (kDigits[d][row] & (4 >> col))
                    Fill({x + col * scale, y + row * scale, x + col * scale + scale - 1, y + row * scale + scale - 1},
                         c);
    }
    void Turn()
    {
        std::vector<BYTE> turned(px_.rbegin(), px_.rend());
        px_ = std::move(turned);
    }

    // A bitmap resource: header, colour table and the 4-bit rows, top row first.
    std::vector<BYTE> Bytes() const
    {
        const size_t stride = size_t((w_ * 4 + 31) / 32) * 4;
        std::vector<BYTE> out(sizeof(BITMAPINFOHEADER) + sizeof kColours + stride * size_t(h_), 0);
        BITMAPINFOHEADER h = {};
        h.biSize = sizeof h;
        h.biWidth = w_;
        h.biHeight = -h_;
        h.biPlanes = 1;
        h.biBitCount = 4;
        h.biCompression = BI_RGB;
        h.biClrUsed = 16;
        std::memcpy(out.data(), &h, sizeof h);
        std::memcpy(out.data() + sizeof h, kColours, sizeof kColours);
        BYTE* bits = out.data() + sizeof h + sizeof kColours;
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x)
                bits[size_t(y) * stride + size_t(x / 2)] |= BYTE(px_[size_t(y) * size_t(w_) + size_t(x)] << (x & 1 ? 0 : 4));
        return out;
    }

private:
    int w_, h_;
    std::vector<BYTE> px_;
};

// The sheets, centred so that a half turn keeps them in place.
const Box kPortraitSheet = {22, 13, 65, 74};
const Box kLandscapeSheet = {13, 22, 74, 65};

// One page: a heading bar and lines of text, its number when it shares the sheet.
void Page(Canvas& c, const Box& b, int number)
{
    const Box inner = {b.l + 2, b.t + 2, b.r - 2, b.b - 2};
    c.Fill({inner.l, inner.t, inner.r, inner.t + 1}, kText);
    for (int y = inner.t + 5, n = 0; y <= inner.b; y += 3, ++n)
        c.Fill({inner.l, y, n % 3 == 2 ? inner.l + inner.w() * 2 / 3 : inner.r, y}, kText);
    if (number) {
        const int scale = b.w() >= 20 && b.h() >= 20 ? 2 : 1;
        const int x = b.l + (b.w() - 3 * scale) / 2, y = b.t + (b.h() - 5 * scale) / 2;
        c.Fill({x - 2, y - 2, x + 3 * scale + 1, y + 5 * scale + 1}, kWhite);
        c.Digit(x, y, number, scale, kBlack);
    }
}

// Pages on a sheet: pages[i] is the number at cell i (cells row by row).
void Sheet(Canvas& c, const Box& sheet, int across, int down, const std::vector<int>& pages, bool fit)
{
    c.Frame(sheet, kBlack);
    Box area = {sheet.l + 1, sheet.t + 1, sheet.r - 1, sheet.b - 1};
    if (fit) {
        // The document's page brought to the size of the sheet: its own
        // edge inside, arrows from its corners out to the sheet's.
        area = {sheet.l + 7, sheet.t + 7, sheet.r - 7, sheet.b - 7};
        c.Frame(area, kShadow);
        for (int i = 1; i <= 5; ++i) {
            c.Dot(area.l - i, area.t - i, kFit), c.Dot(area.r + i, area.t - i, kFit);
            c.Dot(area.l - i, area.b + i, kFit), c.Dot(area.r + i, area.b + i, kFit);
        }
        for (int i = 0; i < 3; ++i) {   // arrow heads at the sheet's corners
            c.Dot(sheet.l + 2 + i, sheet.t + 2, kFit), c.Dot(sheet.l + 2, sheet.t + 2 + i, kFit);
            c.Dot(sheet.r - 2 - i, sheet.t + 2, kFit), c.Dot(sheet.r - 2, sheet.t + 2 + i, kFit);
            c.Dot(sheet.l + 2 + i, sheet.b - 2, kFit), c.Dot(sheet.l + 2, sheet.b - 2 - i, kFit);
            c.Dot(sheet.r - 2 - i, sheet.b - 2, kFit), c.Dot(sheet.r - 2, sheet.b - 2 - i, kFit);
        }
        area = {area.l + 1, area.t + 1, area.r - 1, area.b - 1};
    }
    const int cw = area.w() / across, ch = area.h() / down;
    for (int row = 0; row < down; ++row)
        for (int col = 0; col < across; ++col) {
            const Box cell = {area.l + col * cw, area.t + row * ch, area.l + (col + 1) * cw - 1,
                              area.t + (row + 1) * ch - 1};
            if (across * down > 1)
                c.Frame(cell, kShadow);
            Page(c, cell, across * down > 1 ? pages[size_t(row * across + col)] : 0);
        }
}

// The numbers of four pages in their cells for orders 0-3.
const std::vector<int> kFourUp[4] = {{1, 2, 3, 4}, {2, 1, 4, 3}, {3, 1, 4, 2}, {1, 3, 2, 4}};

// Images 2-53: the layout of picture n (even), before any half turn.
void Layout(Canvas& c, int n)
{
    const bool landscape = n >= 30;
    const int first = landscape ? 30 : 2;
    const bool fit = n >= (landscape ? 42 : 16);
    const int k = n - first - (fit ? (landscape ? 12 : 14) : 0);
    const Box& own = landscape ? kLandscapeSheet : kPortraitSheet;
    const Box& turned = landscape ? kPortraitSheet : kLandscapeSheet;
    if (k == 0)
        Sheet(c, own, 1, 1, {1}, fit);
    else if (k <= 8)
        Sheet(c, own, 2, 2, kFourUp[k / 2 - 1], fit);
    else if (landscape)
        Sheet(c, turned, 1, 2, {1, 2}, fit);          // 40: top to bottom
    else
        Sheet(c, turned, 2, 1, k == 10 ? std::vector<int>{1, 2} : std::vector<int>{2, 1}, fit);
}

// Images 0 and 1: the edges of two further sheets behind the front one.
void Copies(Canvas& c, const Box& sheet)
{
    for (int d : {3, 6}) {
        c.Fill({sheet.l + d, sheet.t - d, sheet.r + d, sheet.t - d}, kShadow);
        c.Fill({sheet.r + d, sheet.t - d, sheet.r + d, sheet.b - d}, kShadow);
        c.Fill({sheet.l + d, sheet.t - d, sheet.l + d, sheet.t - 1}, kShadow);
        c.Fill({sheet.r + 1, sheet.b - d, sheet.r + d, sheet.b - d}, kShadow);
    }
}

// Images 54-59: rings along the binding edge (0 left, 1 top, 2 right).
void Binding(Canvas& c, const Box& s, int side)
{
    if (side == 1) {
        for (int x = s.l + 4; x + 2 <= s.r - 2; x += 6)
            c.Fill({x, s.t - 3, x + 2, s.t + 3}, kMark);
    } else {
        const int x = side == 0 ? s.l : s.r;
        for (int y = s.t + 4; y + 2 <= s.b - 2; y += 6)
            c.Fill({x - 3, y, x + 3, y + 2}, kMark);
    }
}

// Images 60-69: staples (0 top left, 1 top, 2 top right, 3 left, 4 right).
void Staples(Canvas& c, const Box& s, int position)
{
    switch (position) {
    case 0:
    case 2:
        for (int i = 0; i < 8; ++i) {
            const int x = position == 0 ? s.l + 2 + i : s.r - 2 - i;
            c.Fill({x, s.t + 9 - i, x, s.t + 10 - i}, kMark);
        }
        break;
    case 1:
        for (int x : {s.l + s.w() / 4 - 4, s.l + s.w() * 3 / 4 - 4})
            c.Fill({x, s.t + 2, x + 8, s.t + 3}, kMark);
        break;
    default: {
        const int x = position == 3 ? s.l + 2 : s.r - 3;
        for (int y : {s.t + s.h() / 4 - 4, s.t + s.h() * 3 / 4 - 4})
            c.Fill({x, y, x + 1, y + 8}, kMark);
        break;
    }
    }
}

std::vector<BYTE> Large(int n)
{
    Canvas c(88, 88);
    if (n < 2) {
        Copies(c, n == 0 ? kPortraitSheet : kLandscapeSheet);
    } else if (n < 54) {
        Layout(c, n & ~1);
        if (n & 1)
            c.Turn();
    } else if (n < 60) {
        Binding(c, n < 57 ? kPortraitSheet : kLandscapeSheet, (n - 54) % 3);
    } else {
        Staples(c, n < 65 ? kPortraitSheet : kLandscapeSheet, (n - 60) % 5);
    }
    return c.Bytes();
}

// Small images: the sheets in the output tray, left to right as they come.
std::vector<BYTE> Small(int n)
{
    Canvas c(85, 26);
    const std::vector<int> order = n == 0 ? std::vector<int>{1, 2, 3}
                                 : n == 1 ? std::vector<int>{1, 1, 2, 2, 3, 3}
                                          : std::vector<int>{1, 2, 3, 1, 2, 3};
    for (size_t i = 0; i < order.size(); ++i) {
        // With offset stacking the second set lies lower.
        const int drop = n == 3 && i >= 3 ? 4 : 0;
        const int x = 2 + int(i) * 14;
        const Box sheet = {x, 1 + drop, x + 11, 21 + drop};
        c.Frame(sheet, kBlack);
        c.Digit(x + 3, 6 + drop, order[i], 2, kText);
    }
    return c.Bytes();
}

struct Pictures {
    std::deque<std::vector<BYTE>> blobs;
    Pictures()
    {
        for (int n = 0; n < 70; ++n)
            blobs.push_back(Large(n));
        for (int n = 0; n < 4; ++n)
            blobs.push_back(Small(n));
    }
};

} // namespace

void NVAddMonoPreviewBitmaps(std::vector<DelvoResource>& resources)
{
    static const Pictures pictures;
    for (size_t i = 0; i < pictures.blobs.size(); ++i) {
        const WORD id = WORD(i < 70 ? 30100 + i : 30200 + (i - 70));
        const std::vector<BYTE>& b = pictures.blobs[i];
        resources.push_back({RT_BITMAP, MAKEINTRESOURCEA(id), b.data(), DWORD(b.size())});
    }
}
