// The pattern generator stand-in.
#include "ptngen.h"

#include <cstring>

#include "delvo/handles.h"
#include "render/brush.h"

namespace ptngen {

// A null request yields 0; a buffer number of 0 becomes a null address, so each branch then only
// reports its size and writes nothing.
DWORD GeneratePattern(const PatternRequest* r) {
    if (!r) return 0;
    void* out = delvo::DwordToAddress(r->buffer);
    if (r->kind == kKindHatch) {
        if (r->style > 5 || r->resX == 0) return 0;
        DWORD cell = 0;
        // Resolutions above 0xFFFF are clamped to fit the WORD parameter.
        const BYTE* bits = NVHatchPattern(static_cast<WORD>(r->resX > 0xFFFF ? 0xFFFF : r->resX), r->style, &cell);
        if (!bits || cell == 0) return 0;
        // A cell of 32 dots copies 32 / 8 × 32 = 128 bytes and answers 0x00200020.
        if (out) std::memcpy(out, bits, cell / 8 * cell);
        return (cell << 16) | cell;
    }
    if (r->kind == kKindDash) {
        static const uint32_t kStyles[4][6] = {{12, 6}, {2, 4}, {12, 4, 2, 4}, {12, 4, 2, 4, 2, 4}};
        static const DWORD kCounts[4] = {2, 2, 4, 6};
        if (r->style < 1 || r->style > 4) return 0;
        // Pen 3 at 600 dpi gives 3 × 600 / 300 = 6; the unit cap keeps the longest length, 12 ×
        // unit, within 32 bits.
        uint64_t unit = static_cast<uint64_t>(r->penWidth ? r->penWidth : 1) * r->resX / 300;
        if (unit == 0) unit = 1;
        if (unit > 0x1000000) return 0;
        const DWORD n = kCounts[r->style - 1];
        if (out) {
            auto* lengths = static_cast<uint32_t*>(out);
            for (DWORD i = 0; i < n; ++i) lengths[i] = static_cast<uint32_t>(kStyles[r->style - 1][i] * unit);
        }
        return n;
    }
    return 0;
}

}  // namespace ptngen
