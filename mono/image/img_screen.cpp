// The screen-pattern stage: adds an offset read from a tiled 8-bit pattern,
// through a contrast curve, to the three channels of every pixel.
#include <cstring>

#include "img_internal.h"

namespace img {

namespace {

// Pattern bits lie past the bitmap file header, information header and palette.
constexpr uint32_t kPatternBits = 14 + 40 + 256 * 4;

class ScreenStage final : public Stage {
public:
    Block outRow;
    uint8_t table[256] = {};
    const uint8_t* pattern = nullptr;
    int32_t pw = 128, ph = 128;
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0, row = 0;

    bool Init(int32_t) override {
        W = (int32_t)t->src.d.width;
        H = (int32_t)t->src.d.height;
        const bool small = t->filterKind == 2;
        pw = ph = small ? 128 : 256;
        const int32_t contrast = t->sharpness == 0 ? 20 : (t->sharpness == 5 ? 40 : 60);
        BuildContrastTable(contrast, table);
        // Places 0..2 hold ids 3, 2 and 1; filter kind 3 keeps id 4 in place 1.
        int32_t place = 1;
        if (small) place = t->resolutionClass == 1 ? 0 : (t->resolutionClass == 2 ? 1 : 2);
        const ImgSession* s = t->session;
        if (!s->pattern[place].ptr || s->patternSize[place] < kPatternBits + (uint32_t)(pw * ph)) return false;
        pattern = (const uint8_t*)s->pattern[place].ptr + kPatternBits;
        return AllocBlock(3 * (uint64_t)W + 22, true, &outRow);
    }
    bool FreeBuffers() override { return FreeBlock(&outRow); }

    int32_t BeginRect(int32_t ax0, int32_t ay0, int32_t ax1, int32_t ay1) override {
        x0 = ClampI(ax0, 0, W - 1);
        y0 = ClampI(ay0, 0, H - 1);
        x1 = ClampI(ax1, x0, W - 1);
        y1 = ClampI(ay1, y0, H - 1);
        row = 0;
        return up->BeginRect(x0, y0, x1, y1);
    }

    int32_t Apply(const uint8_t* src, uint8_t** bytes) {
        uint8_t* out = (uint8_t*)outRow.ptr;
        const int32_t y = y0 + row < y1 ? y0 + row : y1;
        ++row;
        const uint8_t* prow = pattern + (size_t)(y % ph) * pw;
        const int32_t n = x1 - x0 + 1;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t offset = (table[prow[(x0 + i) % pw]] - 220) >> 1;
            for (int c = 0; c < 3; ++c) out[3 * i + c] = (uint8_t)Clamp255(src[3 * i + c] + offset);
        }
        // The two pixels beyond the right edge repeat the last one.
        if (x1 == W - 1) {
            std::memcpy(out + 3 * n, out + 3 * (n - 1), 3);
            std::memcpy(out + 3 * (n + 1), out + 3 * (n - 1), 3);
        }
        if (bytes) *bytes = out;
        return IMG_OK;
    }

    int32_t FirstRow(uint8_t** bytes, int32_t**) override {
        uint8_t* src = nullptr;
        up->FirstRow(&src, nullptr);
        return Apply(src, bytes);
    }
    int32_t NextRow(uint8_t** bytes, int32_t**) override {
        uint8_t* src = nullptr;
        up->NextRow(&src, nullptr);
        return Apply(src, bytes);
    }
};

}  // namespace

int32_t MakeScreenStage(ImgTransform* t, Stage** slot, int32_t rows) { return MakeStage<ScreenStage>(t, slot, rows); }

}  // namespace img
