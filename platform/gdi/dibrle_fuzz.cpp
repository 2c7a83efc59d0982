// fuzz-link: winplat
// Run-length DIB data comes from the application (and from the user's
// bitmap files through the watermark previews): expanding any bytes must
// stay inside them and inside the picture. First byte: width, second:
// height, third: bit 0 set for 4 bits a pixel; the rest is the data.
#include <cstddef>
#include <cstdint>
#include <vector>
#include "dibrle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    const LONG w = data[0] % 64 + 1, h = data[1] % 64 + 1;
    const bool four = data[2] & 1;
    const size_t stride = (static_cast<size_t>(w) * (four ? 4 : 8) + 31) / 32 * 4;
    // Exactly the picture and exactly the data: a step outside either is caught.
    std::vector<BYTE> picture(stride * static_cast<size_t>(h));
    std::vector<BYTE> rle(data + 3, data + size);
    delvo_gdi::ExpandRunLength(four, w, h, rle.data(), rle.size(), picture.data(), stride);
    return 0;
}
