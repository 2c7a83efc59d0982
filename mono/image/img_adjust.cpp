// The colour-adjustment stage: tone curves per channel, the selective green,
// blue and red corrections and the saturation lift of moderate colours.
#include "img_internal.h"

namespace img {

namespace {

struct AdjustContext {
    const CurveSet* cs;
    const uint32_t* L0;
    const uint32_t* L1;
    const uint32_t* L2;
    bool saturation;
};

inline void Finish(const AdjustContext& cx, int32_t t0, int32_t t1, int32_t t2, uint8_t* bytes, int32_t* diffs) {
    if (cx.saturation) {
        const int32_t Y = (int32_t)((cx.L0[t0] + cx.L1[t1] + cx.L2[t2]) >> 7);
        int32_t mx = t0 > t1 ? t0 : t1, mn = t0 < t1 ? t0 : t1;
        if (t2 > mx) mx = t2;
        if (t2 < mn) mn = t2;
        int32_t S = 0;
        if (mx != mn) S = mx + mn < 256 ? ((mx - mn) * 256) / (mx + mn) : ((mx - mn) * 256) / (510 - mx - mn);
        const int32_t A = cx.cs->saturationGain;
        const int32_t g = A - (((S - 128) * (S - 128) * A) >> 14);
        t0 = t0 + (((t0 - Y) * (g / 2)) >> 8);
        t1 = t1 + (((t1 - Y) * g) >> 8);
        t2 = t2 + (((t2 - Y) * g) >> 8);
    }
    t0 = Clamp255(t0);
    t1 = Clamp255(t1);
    t2 = Clamp255(t2);
    if (bytes) {
        bytes[0] = (uint8_t)t0;
        bytes[1] = (uint8_t)t1;
        bytes[2] = (uint8_t)t2;
    }
    if (diffs) {
        const int32_t Y = (int32_t)((cx.L0[t0] + cx.L1[t1] + cx.L2[t2]) >> 7);
        diffs[0] = Y;
        diffs[1] = t0 - Y;
        diffs[2] = t2 - Y;
    }
}

// One kernel per combination of corrections (bit 0 green, 1 blue, 2 red).
template <int Mask>
void AdjustRow(const AdjustContext& cx, int32_t n, const uint8_t* src, uint8_t* bytes, int32_t* diffs) {
    const uint8_t(*K)[256] = cx.cs->c[CURVES_BASE] + 1;
    const uint8_t(*Gc)[256] = cx.cs->c[CURVES_GREEN] + 1;
    const uint8_t(*Bc)[256] = cx.cs->c[CURVES_BLUE] + 1;
    const uint8_t(*Rc)[256] = cx.cs->c[CURVES_RED] + 1;
    for (int32_t i = 0; i < n; ++i, src += 3) {
        const int32_t s0 = src[0], s1 = src[1], s2 = src[2];
        const int32_t c0 = K[0][s0], c1 = K[1][s1], c2 = K[2][s2];
        int32_t sum0 = 0, sum1 = 0, sum2 = 0;
        if (Mask & 1) {
            int32_t w = c1 == 0 ? 0 : ((2 * c1 - c2 - c0) * 128) / c1;
            if (w > 256) w = 256;
            if (w > 0) {
                sum0 += (w * Gc[0][s0] + (256 - w) * c0) >> 8;
                sum1 += (w * Gc[1][s1] + (256 - w) * c1) >> 8;
                sum2 += (w * Gc[2][s2] + (256 - w) * c2) >> 8;
            } else {
                sum0 += c0, sum1 += c1, sum2 += c2;
            }
        }
        if (Mask & 2) {
            int32_t w = c2 == 0 ? 0 : ((2 * c2 - c0 - c1) * 192) / c2;
            if (w > 256) w = 256;
            if (w > 0) {
                sum0 += (w * Bc[0][s0] + (256 - w) * c0) >> 8;
                sum1 += (w * Bc[1][s1] + (256 - w) * c1) >> 8;
                sum2 += (w * Bc[2][s2] + (256 - w) * c2) >> 8;
            } else {
                sum0 += c0, sum1 += c1, sum2 += c2;
            }
        }
        if (Mask & 4) {
            if (c0 > 128) {
                const int32_t h = c0 - 128, l = 128 - h;
                sum0 += (h * Rc[0][s0] + l * c0) >> 7;
                sum1 += (h * Rc[1][s1] + l * c1) >> 7;
                sum2 += (h * Rc[2][s2] + l * c2) >> 7;
            } else {
                sum0 += c0, sum1 += c1, sum2 += c2;
            }
        }
        constexpr int count = ((Mask & 1) != 0) + ((Mask & 2) != 0) + ((Mask & 4) != 0);
        int32_t t0, t1, t2;
        if constexpr (count == 0) {
            t0 = c0, t1 = c1, t2 = c2;
        } else if constexpr (count == 1) {
            t0 = sum0, t1 = sum1, t2 = sum2;
        } else if constexpr (count == 2) {
            t0 = sum0 >> 1, t1 = sum1 >> 1, t2 = sum2 >> 1;
        } else {
            t0 = sum0 / 3, t1 = sum1 / 3, t2 = sum2 / 3;
        }
        Finish(cx, t0, t1, t2, bytes ? bytes + 3 * i : nullptr, diffs ? diffs + 3 * i : nullptr);
    }
}

void GreyRow(const AdjustContext& cx, int32_t n, const uint8_t* src, uint8_t* bytes, int32_t* diffs) {
    const uint8_t(*K)[256] = cx.cs->c[CURVES_BASE] + 1;
    for (int32_t i = 0; i < n; ++i, src += 3) {
        const int32_t Y = (int32_t)((cx.L0[src[0]] + cx.L1[src[1]] + cx.L2[src[2]]) >> 7);
        Finish(cx, K[0][Y], K[1][Y], K[2][Y], bytes ? bytes + 3 * i : nullptr, diffs ? diffs + 3 * i : nullptr);
    }
}

using Kernel = void (*)(const AdjustContext&, int32_t, const uint8_t*, uint8_t*, int32_t*);
constexpr Kernel kKernels[8] = {AdjustRow<0>, AdjustRow<1>, AdjustRow<2>, AdjustRow<3>,
                                AdjustRow<4>, AdjustRow<5>, AdjustRow<6>, AdjustRow<7>};

class AdjustStage final : public Stage {
public:
    RowRing ring;
    Kernel kernel = nullptr;
    AdjustContext cx{};
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0, n = 0;

    bool Init(int32_t rows) override {
        W = (int32_t)t->src.d.width;
        H = (int32_t)t->src.d.height;
        const ConvParams& conv = t->conv;
        kernel = (conv.kind == 3 || conv.kind == 4) ? GreyRow : kKernels[conv.corrections & 7];
        cx.cs = t->curves;
        cx.L0 = t->session->L[0];
        cx.L1 = t->session->L[1];
        cx.L2 = t->session->L[2];
        cx.saturation = (conv.features & FEATURE_SATURATION) != 0;
        return ring.Alloc(rows, 3 * (uint64_t)W + 32, 4 * (3 * (uint64_t)W + 12) + 80);
    }
    bool FreeBuffers() override { return ring.Free(); }

    int32_t BeginRect(int32_t ax0, int32_t ay0, int32_t ax1, int32_t ay1) override {
        x0 = ClampI(ax0, 0, W - 1);
        y0 = ClampI(ay0, 0, H - 1);
        x1 = ClampI(ax1, x0, W - 1);
        y1 = ClampI(ay1, y0, H - 1);
        // At the right edge the two repeated pixels beyond it are adjusted too.
        n = x1 - x0 + 1 + (x1 == W - 1 ? 2 : 0);
        return up->BeginRect(x0, y0, x1, y1);
    }

    int32_t Run(const uint8_t* src, uint8_t** bytes, int32_t** diffs) {
        const int32_t i = ring.Take();
        uint8_t* b = bytes ? ring.B(i) : nullptr;
        int32_t* d = diffs ? ring.D(i) : nullptr;
        kernel(cx, n, src, b, d);
        if (bytes) *bytes = b;
        if (diffs) *diffs = d;
        return IMG_OK;
    }

    int32_t FirstRow(uint8_t** bytes, int32_t** diffs) override {
        ring.next = 0;
        uint8_t* src = nullptr;
        up->FirstRow(&src, nullptr);
        return Run(src, bytes, diffs);
    }
    int32_t NextRow(uint8_t** bytes, int32_t** diffs) override {
        uint8_t* src = nullptr;
        up->NextRow(&src, nullptr);
        return Run(src, bytes, diffs);
    }
};

}  // namespace

int32_t MakeAdjustStage(ImgTransform* t, Stage** slot, int32_t rows) { return MakeStage<AdjustStage>(t, slot, rows); }

}  // namespace img
