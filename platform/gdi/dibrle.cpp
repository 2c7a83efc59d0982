// Run-length DIB data: pairs of (count, index) runs and the escapes after a
// zero count: 0 end of line, 1 end of bitmap, 2 a delta (right, up), 3 and
// more a run of that many literal pixels padded to an even byte count.
#include "dibrle.h"

#include <cstring>

namespace delvo_gdi {

namespace {

struct Canvas {
    bool four;
    LONG width, height;
    BYTE* dst;
    size_t stride;
    LONG x = 0, y = 0;
    void put(BYTE index) {
        if (x >= width)
            return;   // past the row's end: dropped, and x stays put
        if (y < height) {
            BYTE* row = dst + static_cast<size_t>(y) * stride;
            if (four) {
                BYTE& b = row[x / 2];
                b = (x & 1) ? BYTE((b & 0xF0) | (index & 0x0F)) : BYTE((b & 0x0F) | (index << 4));
            } else {
                row[x] = index;
            }
        }
        ++x;
    }
};

}  // namespace

bool ExpandRunLength(bool four, LONG width, LONG height, const BYTE* src, size_t size, BYTE* dst, size_t stride) {
    if (width <= 0 || height <= 0 || !dst || (!src && size) ||
        stride < (static_cast<size_t>(width) * (four ? 4 : 8) + 7) / 8)
        return false;
    std::memset(dst, 0, static_cast<size_t>(height) * stride);
    Canvas c{four, width, height, dst, stride};
    size_t i = 0;
    while (i + 2 <= size && c.y < height) {
        const BYTE count = src[i], value = src[i + 1];
        i += 2;
        if (count) {
            // A run: one index, or two alternating nibbles.
            for (int k = 0; k < count && c.x < width; ++k)
                c.put(four ? BYTE((k & 1) ? value & 0x0F : value >> 4) : value);
            continue;
        }
        if (value == 0) {
            c.x = 0;
            ++c.y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (i + 2 > size)
                break;
            c.x = c.x + src[i] < width ? c.x + src[i] : width;
            c.y += src[i + 1];
            i += 2;
        } else {
            // Literal pixels, padded to a 16-bit boundary.
            const size_t bytes = four ? (value + 1u) / 2 : value;
            if (bytes > size - i)
                break;
            for (int k = 0; k < value; ++k)
                c.put(four ? BYTE((k & 1) ? src[i + k / 2] & 0x0F : src[i + k / 2] >> 4) : src[i + k]);
            i += bytes + (bytes & 1);
        }
    }
    return true;
}

}  // namespace delvo_gdi
