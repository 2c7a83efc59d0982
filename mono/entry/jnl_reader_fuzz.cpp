// fuzz-link: nvjournal
// Journal streams come from page and capture files: walking any bytes must
// stay inside them, and every record read must lie inside its own length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include "jnl_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t at = 0;
    while (at < size) {
        journal::Record r;
        if (journal::ReadRecord(data + at, size - at, &r) != journal::Read::kOk) break;
        if (r.length == 0 || r.length > size - at) std::abort();
        const uint8_t* end = data + at + r.length;
        // Touch what the record points at, as a reader of it would.
        unsigned sum = 0;
        for (uint32_t i = 0; r.points && r.type == journal::kPathData && r.word != 5 && r.word != 16404 &&
                             r.word != 16406 && i < r.count;
             ++i) {
            int32_t x, y;
            r.Point(i, &x, &y);
            sum += static_cast<unsigned>(x) + static_cast<unsigned>(y);
        }
        for (uint32_t i = 0; r.glyphs && i < r.glyphCount; ++i) {
            uint16_t c;
            int32_t x, y;
            r.Glyph(i, &c, &x, &y);
            sum += c;
        }
        for (uint32_t i = 0; r.extraRects && i < r.extra.count; ++i) sum += static_cast<unsigned>(r.ExtraRect(i).left);
        for (uint32_t i = 0; r.styles && i < r.styleCount; ++i) sum += r.Style(i);
        for (const journal::BitmapBlock* b : {&r.sourceBlock, &r.maskBlock, &r.pattern})
            if (b->bits && b->header.bitsBytes && b->bits + b->header.bitsBytes > end) std::abort();
        if (r.bits && r.bitsBytes && r.bits + r.bitsBytes > end) std::abort();
        if (r.data && r.data + r.dataLength > end) std::abort();
        (void)sum;
        at += r.length;
    }
    return 0;
}
