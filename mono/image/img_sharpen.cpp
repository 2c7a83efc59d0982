// The sharpening stage: unsharp masking of luma where the local gradient
// passes the threshold; colour differences pass unchanged.
#include <cstring>

#include "img_internal.h"

namespace img {

namespace {

constexpr int32_t kBlur[5] = {1, 4, 8, 4, 1};

class SharpenStage final : public WindowStage {
public:
    Block outRow;
    int32_t P = 0;
    const int32_t* win[5] = {};

    bool Init(int32_t) override {
        W = (int32_t)t->src.d.width;
        H = (int32_t)t->src.d.height;
        ml = mt = mr = mb = 2;
        return AllocBlock(3 * (uint64_t)W + 22, true, &outRow);
    }
    bool FreeBuffers() override { return FreeBlock(&outRow); }

    int32_t BeginRect(int32_t ax0, int32_t ay0, int32_t ax1, int32_t ay1) override {
        const int32_t r = BeginWindow(ax0, ay0, ax1, ay1, 2);
        P = h - e + 1 + (h == W - 1 ? 2 : 0);
        return r;
    }

    void Filter() {
        const int32_t a = t->curves->strength, threshold = t->curves->threshold;
        uint8_t* out = (uint8_t*)outRow.ptr;
        for (int32_t i = 0; i < P; ++i) {
            const int32_t* c = win[2] + 3 * i;
            int32_t Y = c[0];
            if (i >= 2 && i <= P - 3) {
                const int32_t dx = Y - win[2][3 * (i + 1)], dy = Y - win[3][3 * i];
                const int32_t g = (int32_t)ISqrt((int64_t)dx * dx + (int64_t)dy * dy);
                if (g > threshold) {
                    int32_t blur = 0;
                    for (int32_t r = 0; r < 5; ++r)
                        for (int32_t q = 0; q < 5; ++q) blur += kBlur[r] * kBlur[q] * win[r][3 * (i + q - 2)];
                    blur /= 324;
                    Y = Clamp255(Y + (((Y - blur) * a) >> 8));
                }
            }
            DiffToBytes(Y, c[1], c[2], out + 3 * i);
        }
    }

    int32_t Hand(uint8_t** bytes) {
        Filter();
        if (bytes) *bytes = (uint8_t*)outRow.ptr + 3 * (x0 - e);
        return IMG_OK;
    }

    const int32_t* Fetch(bool first) {
        int32_t* d = nullptr;
        if (first)
            up->FirstRow(nullptr, &d);
        else
            up->NextRow(nullptr, &d);
        return d;
    }

    int32_t FirstRow(uint8_t** bytes, int32_t**) override {
        win[0] = Fetch(true);
        const int32_t repeats = 2 - (y0 - f);
        int32_t slot = 1;
        for (; slot <= repeats; ++slot) win[slot] = win[0];
        for (; slot < 5; ++slot) win[slot] = Fetch(false);
        return Hand(bytes);
    }

    int32_t NextRow(uint8_t** bytes, int32_t**) override {
        for (int32_t s = 0; s < 4; ++s) win[s] = win[s + 1];
        win[4] = Fetch(false);
        return Hand(bytes);
    }
};

}  // namespace

int32_t MakeSharpenStage(ImgTransform* t, Stage** slot, int32_t rows) { return MakeStage<SharpenStage>(t, slot, rows); }

}  // namespace img
