// The colour-adjustment stage: tone curves per channel, the selective green,
// blue and red corrections and the saturation lift of moderate colours.
#include "img_internal.h"

namespace img {

namespace {

// Quotients of small non-negative numerators by 1..510 as a multiply and a
// shift: m = floor(2^32 / d) + 1 makes (n * m) >> 32 exact for n < 2^20.
struct Reciprocals {
    uint32_t m[511] = {};
    constexpr Reciprocals() {
        for (uint32_t d = 1; d < 511; ++d) m[d] = (uint32_t)((1ull << 32) / d + 1);
    }
};
constexpr Reciprocals kRecip;

inline int32_t Quotient(int32_t n, int32_t d) {
    if (n >= 0 && n < (1 << 20) && d > 0 && d < 511) return (int32_t)(((uint64_t)(uint32_t)n * kRecip.m[d]) >> 32);
    return n / d;
}

struct AdjustContext {
    const CurveSet* cs;
    const uint32_t* L0;
    const uint32_t* L1;
    const uint32_t* L2;
    bool saturation;
    bool linearLuma;   // L0..L2 are 38 v, 76 v and 14 v: luma by arithmetic
};

inline void Finish(const AdjustContext& cx, int32_t t0, int32_t t1, int32_t t2, uint8_t* bytes, int32_t* diffs) {
    if (cx.saturation) {
        const int32_t Y = (int32_t)((cx.L0[t0] + cx.L1[t1] + cx.L2[t2]) >> 7);
        int32_t mx = t0 > t1 ? t0 : t1, mn = t0 < t1 ? t0 : t1;
        if (t2 > mx) mx = t2;
        if (t2 < mn) mn = t2;
        int32_t S = 0;
        if (mx != mn) S = Quotient((mx - mn) * 256, mx + mn < 256 ? mx + mn : 510 - mx - mn);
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

// Small non-negative quotients through single precision: exact while the
// numerator stays below 2^24 (the rounding error stays under the distance
// to the next whole quotient), and vectorisable.
inline int32_t FloatQuotient(int32_t n, int32_t d) { return (int32_t)((float)n / (float)d); }

// One kernel per combination of corrections (bit 0 green, 1 blue, 2 red).
// A row goes in chunks: the curve look-ups first, then the blends and the
// saturation arithmetic over whole chunks, branch-free so that they run as
// vector code, then the luma look-ups and the stores.
template <int Mask>
IMG_VECTOR_CLONES void AdjustRow(const AdjustContext& cx, int32_t n, const uint8_t* src, uint8_t* bytes,
                                 int32_t* diffs) {
    const uint8_t(*K)[256] = cx.cs->c[CURVES_BASE] + 1;
    const uint8_t(*Gc)[256] = cx.cs->c[CURVES_GREEN] + 1;
    const uint8_t(*Bc)[256] = cx.cs->c[CURVES_BLUE] + 1;
    const uint8_t(*Rc)[256] = cx.cs->c[CURVES_RED] + 1;
    constexpr int32_t kChunk = 256;
    int32_t c[3][kChunk], G[3][kChunk], B[3][kChunk], R[3][kChunk], t[3][kChunk], Y[kChunk];
    const int32_t A = cx.cs->saturationGain;
    for (int32_t base = 0; base < n; base += kChunk, src += 3 * kChunk) {
        const int32_t m = n - base < kChunk ? n - base : kChunk;
        for (int32_t i = 0; i < m; ++i) {
            const uint8_t* s = src + 3 * i;
            for (int k = 0; k < 3; ++k) {
                c[k][i] = K[k][s[k]];
                if (Mask & 1) G[k][i] = Gc[k][s[k]];
                if (Mask & 2) B[k][i] = Bc[k][s[k]];
                if (Mask & 4) R[k][i] = Rc[k][s[k]];
            }
        }
        for (int32_t i = 0; i < m; ++i) {
            const int32_t c0 = c[0][i], c1 = c[1][i], c2 = c[2][i];
            int32_t sum0 = 0, sum1 = 0, sum2 = 0;
            // A blend weight of 0 gives the curve value back, as no blend does.
            if (Mask & 1) {
                const int32_t num = (2 * c1 - c2 - c0) * 128;
                int32_t w = FloatQuotient(num > 0 ? num : 0, c1 > 0 ? c1 : 1);
                w = (w > 256 ? 256 : w) & -(int32_t)(c1 != 0);   // a mask: no branch
                sum0 += (w * G[0][i] + (256 - w) * c0) >> 8;
                sum1 += (w * G[1][i] + (256 - w) * c1) >> 8;
                sum2 += (w * G[2][i] + (256 - w) * c2) >> 8;
            }
            if (Mask & 2) {
                const int32_t num = (2 * c2 - c0 - c1) * 192;
                int32_t w = FloatQuotient(num > 0 ? num : 0, c2 > 0 ? c2 : 1);
                w = (w > 256 ? 256 : w) & -(int32_t)(c2 != 0);
                sum0 += (w * B[0][i] + (256 - w) * c0) >> 8;
                sum1 += (w * B[1][i] + (256 - w) * c1) >> 8;
                sum2 += (w * B[2][i] + (256 - w) * c2) >> 8;
            }
            if (Mask & 4) {
                const int32_t h = c0 > 128 ? c0 - 128 : 0, l = 128 - h;
                sum0 += (h * R[0][i] + l * c0) >> 7;
                sum1 += (h * R[1][i] + l * c1) >> 7;
                sum2 += (h * R[2][i] + l * c2) >> 7;
            }
            constexpr int count = ((Mask & 1) != 0) + ((Mask & 2) != 0) + ((Mask & 4) != 0);
            if constexpr (count == 0) {
                t[0][i] = c0, t[1][i] = c1, t[2][i] = c2;
            } else if constexpr (count == 1) {
                t[0][i] = sum0, t[1][i] = sum1, t[2][i] = sum2;
            } else if constexpr (count == 2) {
                t[0][i] = sum0 >> 1, t[1][i] = sum1 >> 1, t[2][i] = sum2 >> 1;
            } else {
                t[0][i] = FloatQuotient(sum0, 3), t[1][i] = FloatQuotient(sum1, 3), t[2][i] = FloatQuotient(sum2, 3);
            }
        }
        if (cx.saturation) {
            if (cx.linearLuma)
                for (int32_t i = 0; i < m; ++i) Y[i] = (38 * t[0][i] + 76 * t[1][i] + 14 * t[2][i]) >> 7;
            else
                for (int32_t i = 0; i < m; ++i)
                    Y[i] = (int32_t)((cx.L0[t[0][i]] + cx.L1[t[1][i]] + cx.L2[t[2][i]]) >> 7);
            for (int32_t i = 0; i < m; ++i) {
                const int32_t t0 = t[0][i], t1 = t[1][i], t2 = t[2][i];
                int32_t mx = t0 > t1 ? t0 : t1, mn = t0 < t1 ? t0 : t1;
                mx = t2 > mx ? t2 : mx;
                mn = t2 < mn ? t2 : mn;
                // Equal extremes give a numerator of 0: no saturation.
                const int32_t d = mx + mn < 256 ? mx + mn : 510 - mx - mn;
                const int32_t S = FloatQuotient((mx - mn) * 256, d > 0 ? d : 1);
                const int32_t g = A - (((S - 128) * (S - 128) * A) >> 14);
                t[0][i] = t0 + (((t0 - Y[i]) * (g / 2)) >> 8);
                t[1][i] = t1 + (((t1 - Y[i]) * g) >> 8);
                t[2][i] = t2 + (((t2 - Y[i]) * g) >> 8);
            }
        }
        for (int32_t i = 0; i < m; ++i)
            for (int k = 0; k < 3; ++k) t[k][i] = Clamp255(t[k][i]);
        if (bytes)
            for (int32_t i = 0; i < m; ++i) {
                uint8_t* o = bytes + 3 * (base + i);
                o[0] = (uint8_t)t[0][i];
                o[1] = (uint8_t)t[1][i];
                o[2] = (uint8_t)t[2][i];
            }
        if (diffs && cx.linearLuma)
            for (int32_t i = 0; i < m; ++i) Y[i] = (38 * t[0][i] + 76 * t[1][i] + 14 * t[2][i]) >> 7;
        else if (diffs)
            for (int32_t i = 0; i < m; ++i) Y[i] = (int32_t)((cx.L0[t[0][i]] + cx.L1[t[1][i]] + cx.L2[t[2][i]]) >> 7);
        if (diffs)
            for (int32_t i = 0; i < m; ++i) {
                const int32_t t0 = t[0][i], t2 = t[2][i];
                const int32_t y = Y[i];
                int32_t* o = diffs + 3 * (base + i);
                o[0] = y;
                o[1] = t0 - y;
                o[2] = t2 - y;
            }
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
        cx.linearLuma = true;
        for (uint32_t v = 0; v < 256; ++v)
            cx.linearLuma = cx.linearLuma && cx.L0[v] == 38 * v && cx.L1[v] == 76 * v && cx.L2[v] == 14 * v;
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
