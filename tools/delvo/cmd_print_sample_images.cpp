// The images of the sample page (7.4 in to 8.8 in down): a grey photo-like
// gradient stretched from a small 8-bit DIB, a 1-bit logo set at its own
// size twice (from DIB bits and from a memory DC), and a small picture
// stretched from a memory DC in the halftone mode.
#include <cmath>
#include <cstring>
#include <vector>

#include "sample.h"
#include "win/dib.h"

namespace {

// A DIB's header and colour table, and its bits, bottom-up.
struct SampleDib {
    std::vector<BYTE> info;
    std::vector<BYTE> bits;
    LONG width, height, stride;
    SampleDib(LONG w, LONG h, WORD bpp) : width(w), height(h), stride((w * bpp + 31) / 32 * 4) {
        const int colors = 1 << bpp;
        info.assign(sizeof(BITMAPINFOHEADER) + 4 * static_cast<size_t>(colors), 0);
        auto* bh = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
        bh->biSize = sizeof(BITMAPINFOHEADER);
        bh->biWidth = w;
        bh->biHeight = h;
        bh->biPlanes = 1;
        bh->biBitCount = bpp;
        auto* q = reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER));
        for (int i = 0; i < colors; i++) {
            const BYTE g = static_cast<BYTE>(i * 255 / (colors - 1));
            q[i] = {g, g, g, 0};
        }
        bits.assign(static_cast<size_t>(stride) * static_cast<size_t>(h), 0);
    }
    const BITMAPINFO* bmi() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
    // Row y counted from the top of the picture.
    BYTE* Row(LONG y) { return bits.data() + static_cast<size_t>(stride) * static_cast<size_t>(height - 1 - y); }
    void Set1(LONG x, LONG y, bool white) {
        if (white) Row(y)[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
    }
};

// Soft light from the upper left over a ground that darkens to the right.
SampleDib Gradient() {
    SampleDib d(128, 80, 8);
    for (LONG y = 0; y < d.height; y++)
        for (LONG x = 0; x < d.width; x++) {
            const double dx = (x - 36.0) / d.width, dy = (y - 24.0) / d.height;
            const double light = std::exp(-(dx * dx + dy * dy) * 6.0);
            const double ground = 0.85 - 0.6 * x / d.width;
            d.Row(y)[x] = static_cast<BYTE>(std::lround(255 * std::fmin(1.0, 0.1 + 0.55 * ground + 0.45 * light)));
        }
    return d;
}

// A ring around a bold N, white on black, size x size pixels.
SampleDib Logo(LONG size) {
    SampleDib d(size, size, 1);
    const double c = (size - 1) / 2.0;
    for (LONG y = 0; y < size; y++)
        for (LONG x = 0; x < size; x++) {
            const double u = (x - c) / size, v = (y - c) / size, r = std::sqrt(u * u + v * v);
            const bool ring = r > 0.38 && r < 0.48;
            const bool stem = std::fabs(v) < 0.24 && (std::fabs(u + 0.16) < 0.05 || std::fabs(u - 0.16) < 0.05);
            const bool bar = std::fabs(v) < 0.24 && std::fabs(u - v * 0.16 / 0.24) < 0.06;
            d.Set1(x, y, !(ring || stem || bar));  // palette entry 0 is black
        }
    return d;
}

// A landscape: sky lightening to the horizon, a sun, dark hills.
SampleDib Picture() {
    SampleDib d(48, 32, 8);
    for (LONG y = 0; y < d.height; y++)
        for (LONG x = 0; x < d.width; x++) {
            double g = 120 + 110.0 * y / d.height;
            const double sx = x - 34.0, sy = y - 9.0;
            if (sx * sx + sy * sy < 36) g = 250;
            const double hill = 20 + 5 * std::sin(x / 6.0) + 3 * std::sin(x / 2.5 + 1);
            if (y > hill) g = 40 + 2.0 * (y - hill);
            d.Row(y)[x] = static_cast<BYTE>(std::lround(std::fmin(g, 255.0)));
        }
    return d;
}

void DrawImages(HDC dc, int dpi) {
    auto in = [dpi](double inches) { return static_cast<int>(inches * dpi); };
    // The gradient, 2 in by 1.2 in.
    SampleDib grad = Gradient();
    StretchDIBits(dc, in(0.5), in(7.5), in(2.0), in(1.2), 0, 0, grad.width, grad.height, grad.bits.data(), grad.bmi(),
                  DIB_RGB_COLORS, SRCCOPY);
    // The logo, 0.8 in at the printer's resolution, from DIB bits and from
    // a memory DC.
    SampleDib logo = Logo(in(0.8));
    SetDIBitsToDevice(dc, in(2.8), in(7.6), static_cast<DWORD>(logo.width), static_cast<DWORD>(logo.height), 0, 0, 0,
                      static_cast<UINT>(logo.height), logo.bits.data(), logo.bmi(), DIB_RGB_COLORS);
    HDC mem = CreateCompatibleDC(dc);
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(dc, logo.bmi(), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (mem && bm && bits) {
        std::memcpy(bits, logo.bits.data(), logo.bits.size());
        HGDIOBJ old = SelectObject(mem, bm);
        BitBlt(dc, in(3.8), in(7.6), logo.width, logo.height, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
    }
    if (bm) DeleteObject(bm);
    // The picture, 1.8 in by 1.2 in, halftoned.
    SampleDib pic = Picture();
    bm = CreateDIBSection(dc, pic.bmi(), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (mem && bm && bits) {
        std::memcpy(bits, pic.bits.data(), pic.bits.size());
        HGDIOBJ old = SelectObject(mem, bm);
        const int mode = SetStretchBltMode(dc, HALFTONE);
        StretchBlt(dc, in(5.0), in(7.5), in(1.8), in(1.2), mem, 0, 0, pic.width, pic.height, SRCCOPY);
        SetStretchBltMode(dc, mode);
        SelectObject(mem, old);
    }
    if (bm) DeleteObject(bm);
    if (mem) DeleteDC(mem);
}

DelvoSampleSection images(20, DrawImages);

}  // namespace
