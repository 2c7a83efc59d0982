// The sharpening stage: unsharp masking of luma where the local gradient
// passes the threshold; colour differences pass unchanged.
#include <algorithm>
#include <cstring>
#include <vector>

#include "img_internal.h"

namespace img {

namespace {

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

    // Per pixel of the row: the blur's column sums of the window's luma,
    // the luma of the centre row and of the row below, the sharpened luma
    // and the bytes out as three planes.
    std::vector<int32_t> colBlur, lumaAt, lumaBelow, lumaOut, diff1, diff2;
    std::vector<uint8_t> channels;

    IMG_VECTOR_CLONES void Filter() {
        const int32_t a = t->curves->strength, threshold = t->curves->threshold;
        uint8_t* out = (uint8_t*)outRow.ptr;
        // The gradient passes when its integer square root exceeds the
        // threshold, that is when its square reaches (threshold + 1)^2.
        const int64_t least = threshold < 0 ? 0 : ((int64_t)threshold + 1) * ((int64_t)threshold + 1);
        // A local count: stores through the row pointers could otherwise be
        // taken to change it, and the loops would not vectorise.
        const int32_t np = P;
        const size_t n = (size_t)(np > 0 ? np : 0);
        colBlur.resize(n);
        lumaAt.resize(n);
        lumaBelow.resize(n);
        lumaOut.resize(n);
        diff1.resize(n);
        diff2.resize(n);
        int32_t* __restrict D1 = diff1.data();
        int32_t* __restrict D2 = diff2.data();
        channels.resize(3 * n);
        int32_t* __restrict V = colBlur.data();
        int32_t* __restrict Y = lumaAt.data();
        int32_t* __restrict Yb = lumaBelow.data();
        int32_t* __restrict Yo = lumaOut.data();
        const int32_t *r0 = win[0], *r1 = win[1], *r2 = win[2], *r3 = win[3], *r4 = win[4];
        // Luma within 15 bits keeps every square, blur sum and product
        // below in 32 bits, the blur sum exact in single precision.
        int32_t mn = 0, mx = 0;
        for (int32_t i = 0; i < np; ++i) {
            mn = std::min({mn, r0[3 * i], r1[3 * i], r2[3 * i], r3[3 * i], r4[3 * i]});
            mx = std::max({mx, r0[3 * i], r1[3 * i], r2[3 * i], r3[3 * i], r4[3 * i]});
            V[i] = r0[3 * i] + 4 * r1[3 * i] + 8 * r2[3 * i] + 4 * r3[3 * i] + r4[3 * i];
            Y[i] = r2[3 * i];
            Yb[i] = r3[3 * i];
            D1[i] = r2[3 * i + 1];
            D2[i] = r2[3 * i + 2];
        }
        const bool narrow = mn >= -16384 && mx <= 16383 && a >= -32768 && a <= 32767 && least <= INT32_MAX;
        for (int32_t i = 0; i < np; ++i) Yo[i] = Y[i];
        if (narrow) {
            const int32_t least32 = (int32_t)least;
            for (int32_t i = 2; i <= np - 3; ++i) {
                const int32_t dx = Y[i] - Y[i + 1], dy = Y[i] - Yb[i];
                const int32_t blur =
                    (int32_t)((float)(V[i - 2] + 4 * V[i - 1] + 8 * V[i] + 4 * V[i + 1] + V[i + 2]) / 324.0f);
                const int32_t sharp = std::min(std::max(Y[i] + (((Y[i] - blur) * a) >> 8), 0), 255);
                const int32_t pass = -(int32_t)(dx * dx + dy * dy >= least32);   // a mask: no branch
                Yo[i] = (sharp & pass) | (Y[i] & ~pass);
            }
        } else {
            for (int32_t i = 2; i <= np - 3; ++i) {
                const int64_t dx = Y[i] - Y[i + 1], dy = Y[i] - Yb[i];
                if (dx * dx + dy * dy >= least) {
                    const int32_t blur = (V[i - 2] + 4 * V[i - 1] + 8 * V[i] + 4 * V[i + 1] + V[i + 2]) / 324;
                    Yo[i] = Clamp255(Y[i] + (((Y[i] - blur) * a) >> 8));
                }
            }
        }
        DiffRowToBytes(Yo, D1, D2, np, out, channels.data());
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
