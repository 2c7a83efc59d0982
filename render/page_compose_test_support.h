// Test helper: a page bitmap composed from a printer byte stream, as the
// printer would put it on paper: raster images and download characters at
// their positions, rectangles filled black or white. Grey raster is left out.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "raster_decode.h"

struct ComposedPage {
    LONG left = 0, top = 0;      // page coordinates of pixel (0, 0)
    LONG width = 0, height = 0;
    std::vector<uint8_t> grey;   // 8 bits a pixel, 0 black, 255 white, rows of width

    uint8_t At(LONG x, LONG y) const {
        x -= left, y -= top;
        return x >= 0 && y >= 0 && x < width && y < height ? grey[size_t(y) * width + x] : 255;
    }
};

// Composes the part of the page within [left, right) x [top, bottom).
inline ComposedPage ComposePage(const std::string& stream, LONG left, LONG top, LONG right, LONG bottom) {
    ComposedPage page;
    page.left = left, page.top = top;
    page.width = std::max<LONG>(0, right - left), page.height = std::max<LONG>(0, bottom - top);
    page.grey.assign(size_t(page.width) * page.height, 255);
    auto fill = [&](LONG x0, LONG y0, LONG x1, LONG y1, uint8_t v) {
        x0 = std::max<LONG>(x0 - left, 0), x1 = std::min<LONG>(x1 - left, page.width);
        y0 = std::max<LONG>(y0 - top, 0), y1 = std::min<LONG>(y1 - top, page.height);
        for (LONG y = y0; y < y1; ++y) std::fill_n(page.grey.begin() + size_t(y) * page.width + x0, std::max<LONG>(0, x1 - x0), v);
    };
    for (const NVPAGEMARK& m : NVPageMarks(stream)) {
        if (m.kind == NVPAGEMARK::RECTANGLE) {
            fill(m.rect.left, m.rect.top, m.rect.right, m.rect.bottom, m.white ? 255 : 0);
            continue;
        }
        const NVDECODEDIMAGE& img = m.image;
        if (!img.expanded || img.bpp != 1) continue;
        const size_t stride = (img.width + 7) / 8;
        for (DWORD r = 0; r < img.height; ++r) {
            const LONG y = m.y + LONG(r) - top;
            if (y < 0 || y >= page.height) continue;
            // ink only: a 1 bit is black, a 0 bit leaves the paper as it was
            for (DWORD c = 0; c < img.width; ++c) {
                const LONG x = m.x + LONG(c) - left;
                if (x >= 0 && x < page.width && (img.pixels[r * stride + c / 8] & (0x80 >> (c % 8))))
                    page.grey[size_t(y) * page.width + x] = 0;
            }
        }
    }
    return page;
}
