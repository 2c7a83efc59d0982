// fuzz-link: gfx351core
// Stamp BMP files are user files: decoding any bytes must stay inside them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>
#include "stamp_bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NVStampDib dib;
    // The reason given for a refused file reads the same bytes again.
    const bool refused = !NVStampBmpProblem(data, size).empty();
    if (!NVStampDecodeBmp(data, size, &dib)) {
        if (!refused) std::abort();  // the two must agree
        return 0;
    }
    if (refused) std::abort();
    _AdjustDensity(&dib, static_cast<WORD>(size % 101));
    _TransPalette(&dib);
    LONG w = NVDibWidth(dib), h = std::abs(NVDibHeight(dib));
    // A few grey rows from the top and the bottom.
    LONG n = h < 4 ? h : 4;
    std::vector<BYTE> rows(static_cast<size_t>(w) * n);
    _GetGlayImage(dib, 0, n, rows.data());
    _GetGlayImage(dib, h - n, n, rows.data());
    return 0;
}
