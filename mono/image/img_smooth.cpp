// The edge-preserving smoothing stage: colour differences averaged where flat
// and taken as medians across edges, luma blended with an edge-directed local
// estimate. Window 9 x 9, 7 x 7 or 3 x 3 by the size of the image.
#include <algorithm>
#include <cstdint>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstdlib>
#include <cstring>

#include "img_internal.h"

namespace img {

bool g_ImgSmoothPixelwise = false;

namespace {

// The median of up to 25 values through a sorting network: Batcher's
// odd-even merge sort over 32 wires, the unused wires holding the largest
// value, cut to the comparators the middle wire depends on. The same
// answer as selecting the middle element, for any values.
constexpr int kWires = 32;
struct MedianNet {
    int count = 0;
    uint8_t a[256] = {}, b[256] = {};
};

constexpr MedianNet BuildMedianNet(int n) {
    uint8_t pa[256] = {}, pb[256] = {};
    int m = 0;
    for (int p = 1; p < kWires; p <<= 1)
        for (int k = p; k >= 1; k >>= 1)
            for (int j = k % p; j + k < kWires; j += 2 * k)
                for (int i = 0; i < k && i + j + k < kWires; ++i)
                    if ((i + j) / (2 * p) == (i + j + k) / (2 * p)) {
                        pa[m] = (uint8_t)(i + j);
                        pb[m] = (uint8_t)(i + j + k);
                        ++m;
                    }
    // Forward: a comparator whose upper wire still holds the padding
    // changes nothing; one whose lower wire does moves the padding up.
    bool pad[kWires] = {}, keep[256] = {};
    for (int w = 0; w < kWires; ++w) pad[w] = w >= n;
    for (int c = 0; c < m; ++c) {
        if (pad[pb[c]]) continue;
        keep[c] = true;
        if (pad[pa[c]]) pad[pa[c]] = false, pad[pb[c]] = true;
    }
    // Backward: only what reaches the middle wire.
    bool need[kWires] = {};
    need[n / 2] = true;
    for (int c = m - 1; c >= 0; --c) {
        if (!keep[c]) continue;
        if (need[pa[c]] || need[pb[c]])
            need[pa[c]] = need[pb[c]] = true;
        else
            keep[c] = false;
    }
    MedianNet net;
    for (int c = 0; c < m; ++c)
        if (keep[c]) {
            net.a[net.count] = pa[c];
            net.b[net.count] = pb[c];
            ++net.count;
        }
    return net;
}

constexpr MedianNet kMedian25 = BuildMedianNet(25), kMedian17 = BuildMedianNet(17), kMedian9 = BuildMedianNet(9);

// Sets of values waiting for their medians, eight at a time side by side
// as 16-bit lanes (the network's minima and maxima then run on whole
// vectors); a set with a value beyond 16 bits takes the plain selection.
class MedianBatch {
public:
    static constexpr int kLanes = 8;
    void Reset(int n) {
        n_ = n;
        net_ = n == 25 ? &kMedian25 : n == 17 ? &kMedian17 : &kMedian9;
        lanes_ = 0;
    }
    // The median of set[0..n) lands in *out, now or at the latest by Flush.
    // fits: every value of the set lies within 16 bits.
    void Add(int32_t* set, int32_t* out, bool fits) {
        if (!fits) {
            std::nth_element(set, set + n_ / 2, set + n_);
            *out = set[n_ / 2];
            return;
        }
        for (int k = 0; k < n_; ++k) v_[k][lanes_] = (int16_t)set[k];
        out_[lanes_++] = out;
        if (lanes_ == kLanes) Flush();
    }
    void Flush() {
        if (!lanes_) return;
        for (int k = n_; k < kWires; ++k)
            for (int l = 0; l < kLanes; ++l) v_[k][l] = INT16_MAX;
        for (int l = lanes_; l < kLanes; ++l)
            for (int k = 0; k < n_; ++k) v_[k][l] = 0;
        const MedianNet& net = *net_;
        for (int c = 0; c < net.count; ++c) {
            int16_t* x = v_[net.a[c]];
            int16_t* y = v_[net.b[c]];
#if defined(__SSE2__)
            const __m128i vx = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x));
            const __m128i vy = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(x), _mm_min_epi16(vx, vy));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(y), _mm_max_epi16(vx, vy));
#else
            for (int l = 0; l < kLanes; ++l) {
                const int16_t lo = x[l] < y[l] ? x[l] : y[l], hi = x[l] < y[l] ? y[l] : x[l];
                x[l] = lo;
                y[l] = hi;
            }
#endif
        }
        for (int l = 0; l < lanes_; ++l) *out_[l] = v_[n_ / 2][l];
        lanes_ = 0;
    }

private:
    int n_ = 25, lanes_ = 0;
    const MedianNet* net_ = &kMedian25;
    int16_t v_[kWires][kLanes] = {};
    int32_t* out_[kLanes] = {};
};

// Sixteen 16-bit lanes: the minima, maxima and differences the row-wise
// medians and flat tests need, as compiler vectors (two 128-bit halves, or
// one 256-bit vector in the builds for processors that have them). The
// values stay within 15 bits, so differences do not overflow.
struct Lanes {
    typedef int16_t V __attribute__((vector_size(32)));
    static constexpr int kCount = 16;
    V v;
    [[gnu::always_inline]] static Lanes Load(const int16_t* p) {
        Lanes r;
        std::memcpy(&r.v, p, sizeof r.v);
        return r;
    }
    [[gnu::always_inline]] static Lanes Fill(int16_t x) { return {V{} + x}; }
    [[gnu::always_inline]] void Store(int16_t* p) const { std::memcpy(p, &v, sizeof v); }
    [[gnu::always_inline]] friend Lanes Min(Lanes a, Lanes b) { return {a.v < b.v ? a.v : b.v}; }
    [[gnu::always_inline]] friend Lanes Max(Lanes a, Lanes b) { return {a.v < b.v ? b.v : a.v}; }
    // Per lane: all ones where b - a passes 32, else 0.
    [[gnu::always_inline]] friend Lanes Spread(Lanes a, Lanes b) { return {(V)(b.v - a.v > 32)}; }
    [[gnu::always_inline]] bool Any() const {
        for (int l = 0; l < kCount; ++l)
            if (v[l]) return true;
        return false;
    }
};

// A median network laid out in full, so that every comparator names its
// wires as constants.
template <const MedianNet& Net, int C = 0>
[[gnu::always_inline]] inline void RunNet(Lanes* v) {
    if constexpr (C < Net.count) {
        constexpr int a = Net.a[C], b = Net.b[C];
        const Lanes x = v[a], y = v[b];
        v[a] = Min(x, y);
        v[b] = Max(x, y);
        RunNet<Net, C + 1>(v);
    }
}

class SmoothStage final : public WindowStage {
public:
    RowRing ring;
    int32_t n = 9;        // window size
    int32_t radius = 4;
    int32_t divisor = 77;
    int32_t P = 0;
    int32_t* win[9] = {};

    bool Init(int32_t rows) override {
        W = (int32_t)t->src.d.width;
        H = (int32_t)t->src.d.height;
        ml = mt = mr = mb = 4;
        const int32_t S = W > H ? W : H;
        if (S >= 1000) {
            n = 9, radius = 4, divisor = 77;
        } else if (S >= 500) {
            n = 7, radius = 3, divisor = 46;
        } else {
            n = 3, radius = 1, divisor = 8;
        }
        Samples();
        return ring.Alloc(rows, 3 * ((uint64_t)W + 4) + 10, 4 * 3 * ((uint64_t)W + 4) + 40);
    }
    bool FreeBuffers() override { return ring.Free(); }

    int32_t BeginRect(int32_t ax0, int32_t ay0, int32_t ax1, int32_t ay1) override {
        const int32_t r = BeginWindow(ax0, ay0, ax1, ay1, 4);
        P = h - e + 1 + (h == W - 1 ? 4 : 0);
        return r;
    }

    // Four copies of the last image pixel beyond the right edge.
    void Pad(int32_t* row) {
        if (h != W - 1) return;
        const int32_t last = h - e;
        for (int32_t i = 1; i <= 4; ++i) std::memcpy(row + 3 * (last + i), row + 3 * last, 3 * sizeof(int32_t));
    }

    int32_t* Fetch(bool first) {
        int32_t* d = nullptr;
        if (first)
            up->FirstRow(nullptr, &d);
        else
            up->NextRow(nullptr, &d);
        Pad(d);
        return d;
    }

    // The sample set of the flat test and the median, centre excluded:
    // window row and column offset of each point.
    int32_t sampleRow[24] = {}, sampleCol[24] = {};
    int32_t samples = 0;

    void Samples() {
        samples = 0;
        auto add = [&](int32_t dx, int32_t dy) {
            sampleRow[samples] = 4 + dy;
            sampleCol[samples] = dx;
            ++samples;
        };
        if (n == 9) {
            for (int32_t dy = -4; dy <= 4; dy += 2)
                for (int32_t dx = -4; dx <= 4; dx += 2)
                    if (dx || dy) add(dx, dy);
        } else if (n == 7) {
            for (int32_t dy = -3; dy <= 3; dy += 2)
                for (int32_t dx = -3; dx <= 3; dx += 2) add(dx, dy);
        } else {
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx)
                    if (dx || dy) add(dx, dy);
        }
    }

    // The row's results, written out once its medians are in.
    std::vector<int32_t> outRow;
    MedianBatch medians;

    // Each pixel on its own: the way for windows whose values do not all
    // fit 15 bits, and the reference the row-wise way is tested
    // against.
    void FilterPixelwise(uint8_t* bytes, int32_t* diffs) {
        outRow.resize(3 * (size_t)(P > 0 ? P : 0));
        medians.Reset(samples + 1);
        auto emit = [&](int32_t i, int32_t Y, int32_t d1, int32_t d2) {
            outRow[3 * i] = Y;
            outRow[3 * i + 1] = d1;
            outRow[3 * i + 2] = d2;
        };
        const int32_t r = radius;
        const int32_t* const* w = win;
        int64_t box[3] = {0, 0, 0};
        auto addColumn = [&](int32_t col, int32_t sign) {
            box[1] += sign * colSum[2 * col];
            box[2] += sign * colSum[2 * col + 1];
        };
        const bool filter = P > 8;
        if (filter)
            for (int32_t c = 4 - r; c < 4 + r; ++c) addColumn(c, 1);
        const int32_t* mid = w[4];
        // Where each sample of pixel 0 lies; pixel i's is 3 i further on.
        const int32_t* sp[24];
        for (int32_t k = 0; k < samples; ++k) sp[k] = w[sampleRow[k]] + 3 * sampleCol[k];
        for (int32_t i = 0; i < P; ++i) {
            const int32_t* c = mid + 3 * i;
            if (!filter || i < 4 || i >= P - 4) {
                emit(i, c[0], c[1], c[2]);
                continue;
            }
            addColumn(i + r, 1);
            auto v = [&](int32_t dx, int32_t dy, int comp) { return w[4 + dy][3 * (i + dx) + comp]; };
            int32_t G1, G2;
            if (n == 3) {
                G1 = std::abs(v(-1, 0, 0) + v(0, -1, 0) - v(1, 0, 0) - v(0, 1, 0));
                G2 = std::abs(v(1, 0, 0) + v(0, -1, 0) - v(0, 1, 0) - v(-1, 0, 0));
            } else {
                G1 = std::abs(v(-2, 1, 0) + v(1, -2, 0) + v(-1, 0, 0) + v(0, -1, 0) - v(-1, 2, 0) - v(2, -1, 0) -
                              v(1, 0, 0) - v(0, 1, 0));
                G2 = std::abs(v(-1, -2, 0) + v(2, 1, 0) + v(1, 0, 0) + v(0, -1, 0) - v(1, 2, 0) - v(-2, -1, 0) -
                              v(-1, 0, 0) - v(0, 1, 0));
            }
            const int dir = (G1 > G2 && G1 > 64) ? 1 : ((G2 > G1 && G2 > 64) ? 2 : 0);
            int32_t est[3];
            for (int comp = 0; comp < 3; ++comp) {
                if (dir == 1)
                    est[comp] = (v(1, -1, comp) + v(-1, 1, comp) + c[comp]) / 3;
                else if (dir == 2)
                    est[comp] = (v(-1, -1, comp) + v(1, 1, comp) + c[comp]) / 3;
                else
                    est[comp] = (24 * c[comp] + v(-1, -1, comp) + v(0, -1, comp) + v(1, -1, comp) + v(-1, 0, comp) +
                                 v(1, 0, comp) + v(-1, 1, comp) + v(0, 1, comp) + v(1, 1, comp)) >> 5;
            }
            const int32_t eY = est[0], g = c[0];
            const int32_t Y = ((255 - (((255 - eY) * (255 - g)) >> 8)) * (112 + (eY >> 3)) +
                               ((g * eY) >> 8) * (144 - (eY >> 3))) >> 8;
            int32_t* out = &outRow[3 * i + 1];
            for (int comp = 1; comp <= 2; ++comp) {
                // Flat when the samples and the centre lie within 32.
                const int32_t centre = c[comp];
                int32_t set[25];
                int32_t mn = centre, mx = centre;
                for (int32_t k = 0; k < samples; ++k) {
                    const int32_t s = sp[k][3 * i + comp];
                    set[k] = s;
                    mn = s < mn ? s : mn;
                    mx = s > mx ? s : mx;
                }
                if (mx - mn <= 32) {
                    out[comp - 1] = (int32_t)((box[comp] - centre + est[comp]) / divisor);
                } else {
                    // The median of the set with the estimate in the centre's place.
                    set[samples] = est[comp];
                    mn = est[comp] < mn ? est[comp] : mn;
                    mx = est[comp] > mx ? est[comp] : mx;
                    medians.Add(set, &out[comp - 1], mn >= INT16_MIN && mx <= INT16_MAX);
                }
            }
            outRow[3 * i] = Y;
            addColumn(i - r, -1);
        }
        medians.Flush();
        Emit(bytes, diffs);
    }

    void Emit(uint8_t* bytes, int32_t* diffs) {
        for (int32_t i = 0; i < P; ++i) {
            const int32_t* o = &outRow[3 * i];
            if (diffs) {
                diffs[3 * i] = o[0];
                diffs[3 * i + 1] = o[1];
                diffs[3 * i + 2] = o[2];
            }
            if (bytes) DiffToBytes(o[0], o[1], o[2], bytes + 3 * i);
        }
    }

    // The window's rows as planes, kept as the window moves down: luma and
    // both colour differences in 16 bits, luma again in 32 for the
    // arithmetic. A row with a value beyond 15 bits (signed) is marked; its
    // windows go pixel by pixel.
    std::vector<int16_t> planeStore;
    std::vector<int32_t> lumaStore;
    int16_t* plane[9] = {};    // difference 1, then difference 2
    int32_t* luma[9] = {};
    bool fits[9] = {};
    int32_t planeStride = 0;
    // Per pixel of the row: luma out, the estimates of both differences,
    // whether each is spread beyond the flat limit, and their medians.
    std::vector<int32_t> lumaOut, est32;
    std::vector<int16_t> est16, spread16, median16;

    void Planes(int32_t slot) {
        fits[slot] = Split(win[slot], P, planeStride, luma[slot], plane[slot]);
    }

    // A row of triples into its planes; true when every value fits 15 bits.
    IMG_VECTOR_CLONES static bool Split(const int32_t* __restrict row, int32_t n, int32_t stride,
                                        int32_t* __restrict l, int16_t* __restrict p) {
        int32_t mn = 0, mx = 0;
        for (int32_t i = 0; i < 3 * n; ++i) {
            mn = std::min(mn, row[i]);
            mx = std::max(mx, row[i]);
        }
        for (int32_t i = 0; i < n; ++i) {
            l[i] = row[3 * i];
            p[i] = (int16_t)row[3 * i + 1];
            p[stride + i] = (int16_t)row[3 * i + 2];
        }
        return mn >= -16384 && mx <= 16383;
    }

    void ResetPlanes() {
        planeStride = (P > 0 ? P : 0) + 2 * Lanes::kCount;
        planeStore.assign(9 * 2 * (size_t)planeStride, 0);
        lumaStore.assign(9 * (size_t)planeStride, 0);
        for (int32_t k = 0; k < 9; ++k) {
            plane[k] = planeStore.data() + 2 * (size_t)planeStride * k;
            luma[k] = lumaStore.data() + (size_t)planeStride * k;
        }
        for (int32_t k = 0; k < 9; ++k) Planes(k);
        const size_t lanes = (size_t)planeStride;
        lumaOut.assign(lanes, 0);
        est32.assign(2 * lanes, 0);
        est16.assign(2 * lanes, 0);
        spread16.assign(2 * lanes, 0);
        median16.assign(2 * lanes, 0);
    }

    void ShiftPlanes() {
        int16_t* oldest = plane[0];
        int32_t* oldestLuma = luma[0];
        for (int32_t k = 0; k < 8; ++k) {
            plane[k] = plane[k + 1];
            luma[k] = luma[k + 1];
            fits[k] = fits[k + 1];
        }
        plane[8] = oldest;
        luma[8] = oldestLuma;
        Planes(8);
    }

    void Filter(uint8_t* bytes, int32_t* diffs) {
        bool allFit = P > 8;
        for (int32_t k = 0; k < 9; ++k) allFit = allFit && fits[k];
        if (g_ImgSmoothPixelwise || !allFit)
            FilterPixelwise(bytes, diffs);
        else if (n == 9)
            FilterRow<9>(bytes, diffs);
        else if (n == 7)
            FilterRow<7>(bytes, diffs);
        else
            FilterRow<3>(bytes, diffs);
    }

    // Sums of at most three values within 15 bits divided by 3 towards
    // zero: exact in single precision, and vectorisable.
    static int32_t Third(int32_t s) { return (int32_t)((float)s / 3.0f); }

    // The estimate of one plane (rows above, at and below the centre).
    template <class T>
    IMG_VECTOR_CLONES static void Estimates(int32_t from, int32_t to, const int32_t* __restrict dir,
                                            const T* __restrict A, const T* __restrict B, const T* __restrict C,
                                            int32_t* __restrict out) {
        for (int32_t i = from; i < to; ++i) {
            const int32_t e1 = Third((int32_t)A[i + 1] + C[i - 1] + B[i]);
            const int32_t e2 = Third((int32_t)A[i - 1] + C[i + 1] + B[i]);
            const int32_t e0 = (24 * (int32_t)B[i] + A[i - 1] + A[i] + A[i + 1] + B[i - 1] + B[i + 1] + C[i - 1] +
                                C[i] + C[i + 1]) >> 5;
            // dir 1, 2 or 0 as masks, so that the loop has no branches.
            const int32_t m1 = -(int32_t)(dir[i] == 1), m2 = -(int32_t)(dir[i] == 2);
            out[i] = (e1 & m1) | (e2 & m2) | (e0 & ~(m1 | m2));
        }
    }
    std::vector<int32_t> dirs;

    // The row with every window's values within 15 bits, a stage at a time
    // over the whole row.
    template <int N>
    IMG_VECTOR_CLONES void FilterRow(uint8_t* bytes, int32_t* diffs) {
        constexpr int32_t kSamples = N == 9 ? 24 : (N == 7 ? 16 : 8);
        constexpr int32_t kSet = kSamples + 1, kRadius = N / 2;
        constexpr int32_t kDivisor = N == 9 ? 77 : (N == 7 ? 46 : 8);
        const size_t lanes = (size_t)planeStride;
        const int32_t from = 4, to = P - 4;
        // Edge directions from the luma.
        dirs.resize(lanes);
        {
            const int32_t *Ym2 = luma[2], *Ym1 = luma[3], *Y0 = luma[4], *Yp1 = luma[5], *Yp2 = luma[6];
            int32_t* __restrict dir = dirs.data();
            for (int32_t i = from; i < to; ++i) {
                int32_t G1, G2;
                if (N == 3) {
                    G1 = std::abs(Y0[i - 1] + Ym1[i] - Y0[i + 1] - Yp1[i]);
                    G2 = std::abs(Y0[i + 1] + Ym1[i] - Yp1[i] - Y0[i - 1]);
                } else {
                    G1 = std::abs(Yp1[i - 2] + Ym2[i + 1] + Y0[i - 1] + Ym1[i] - Yp2[i - 1] - Ym1[i + 2] - Y0[i + 1] -
                                  Yp1[i]);
                    G2 = std::abs(Ym2[i - 1] + Yp1[i + 2] + Y0[i + 1] + Ym1[i] - Yp2[i + 1] - Ym1[i - 2] - Y0[i - 1] -
                                  Yp1[i]);
                }
                dir[i] = (G1 > G2 && G1 > 64) ? 1 : ((G2 > G1 && G2 > 64) ? 2 : 0);
            }
        }
        // The estimates, and the luma blended with its own.
        int32_t* eY = lumaOut.data();
        Estimates(from, to, dirs.data(), luma[3], luma[4], luma[5], eY);
        for (int comp = 0; comp < 2; ++comp)
            Estimates(from, to, dirs.data(), plane[3] + comp * lanes, plane[4] + comp * lanes, plane[5] + comp * lanes,
                      est32.data() + comp * lanes);
        {
            const int32_t* __restrict Y0 = luma[4];
            int32_t* __restrict out = lumaOut.data();
            int16_t* __restrict e16 = est16.data();
            const int32_t* __restrict e32 = est32.data();
            for (int32_t i = from; i < to; ++i) {
                const int32_t e = out[i], g = Y0[i];
                out[i] = ((255 - (((255 - e) * (255 - g)) >> 8)) * (112 + (e >> 3)) +
                          ((g * e) >> 8) * (144 - (e >> 3))) >> 8;
            }
            // Averages of values within 15 bits stay within 15 bits.
            for (size_t k = 0; k < 2 * lanes; ++k) e16[k] = (int16_t)e32[k];
        }
        // The flat tests and the medians, sixteen pixels at a time.
        static constexpr struct Offsets {
            int32_t row[24] = {}, col[24] = {};
            constexpr Offsets() {
                int32_t k = 0;
                for (int32_t dy = -kRadius; dy <= kRadius; dy += (N == 3 ? 1 : 2))
                    for (int32_t dx = -kRadius; dx <= kRadius; dx += (N == 3 ? 1 : 2))
                        if (dx || dy) row[k] = 4 + dy, col[k] = dx, ++k;
            }
        } kAt{};
        for (int32_t i = from; i < to; i += Lanes::kCount) {
            for (int comp = 0; comp < 2; ++comp) {
                const size_t at = comp * lanes + (size_t)i;
                Lanes v[32];
                const Lanes centre = Lanes::Load(plane[4] + at);
                Lanes mn = centre, mx = centre;
#pragma GCC unroll 24
                for (int32_t k = 0; k < kSamples; ++k) {
                    v[k] = Lanes::Load(plane[kAt.row[k]] + at + kAt.col[k]);
                    mn = Min(mn, v[k]);
                    mx = Max(mx, v[k]);
                }
                const Lanes spread = Spread(mn, mx);
                spread.Store(spread16.data() + at);
                if (!spread.Any()) continue;
                v[kSamples] = Lanes::Load(est16.data() + at);
                for (int32_t k = kSet; k < 32; ++k) v[k] = Lanes::Fill(INT16_MAX);
                if constexpr (kSet == 25)
                    RunNet<kMedian25>(v);
                else if constexpr (kSet == 17)
                    RunNet<kMedian17>(v);
                else
                    RunNet<kMedian9>(v);
                v[kSet / 2].Store(median16.data() + at);
            }
        }
        // Box averages where flat, from the window's column sums, and the
        // row out. The box sums stay within 23 bits here, so single
        // precision divides them exactly.
        const int32_t* mid = win[4];
        boxes.resize(2 * lanes);
        {
            int32_t box1 = 0, box2 = 0;
            for (int32_t c = from - kRadius; c < from + kRadius; ++c)
                box1 += (int32_t)colSum[2 * c], box2 += (int32_t)colSum[2 * c + 1];
            for (int32_t i = from; i < to; ++i) {
                box1 += (int32_t)colSum[2 * (i + kRadius)];
                box2 += (int32_t)colSum[2 * (i + kRadius) + 1];
                boxes[i] = box1;
                boxes[lanes + i] = box2;
                box1 -= (int32_t)colSum[2 * (i - kRadius)];
                box2 -= (int32_t)colSum[2 * (i - kRadius) + 1];
            }
        }
        for (int comp = 0; comp < 2; ++comp) {
            const int16_t* __restrict sp = spread16.data() + comp * lanes;
            const int16_t* __restrict md = median16.data() + comp * lanes;
            const int16_t* __restrict centre = plane[4] + comp * lanes;
            const int32_t* __restrict est = est32.data() + comp * lanes;
            int32_t* __restrict box = boxes.data() + comp * lanes;
            for (int32_t i = from; i < to; ++i) {
                const int32_t avg = (int32_t)((float)(box[i] - centre[i] + est[i]) / (float)kDivisor);
                const int32_t spread = -(int32_t)(sp[i] != 0);   // a mask: no branch in the loop
                box[i] = (md[i] & spread) | (avg & ~spread);
            }
        }
        const int32_t* d1 = boxes.data();
        const int32_t* d2 = boxes.data() + lanes;
        for (int32_t i = 0; i < from && i < P; ++i) Put(bytes, diffs, i, mid[3 * i], mid[3 * i + 1], mid[3 * i + 2]);
        if (diffs)
            for (int32_t i = from; i < to; ++i) {
                diffs[3 * i] = lumaOut[i];
                diffs[3 * i + 1] = d1[i];
                diffs[3 * i + 2] = d2[i];
            }
        if (bytes) {
            channels.resize(3 * lanes);
            DiffRowToBytes(lumaOut.data() + from, d1 + from, d2 + from, to - from, bytes + 3 * from, channels.data());
        }
        for (int32_t i = to > from ? to : from; i < P; ++i)
            Put(bytes, diffs, i, mid[3 * i], mid[3 * i + 1], mid[3 * i + 2]);
    }
    std::vector<int32_t> boxes;
    std::vector<uint8_t> channels;

    static void Put(uint8_t* bytes, int32_t* diffs, int32_t i, int32_t Y, int32_t d1, int32_t d2) {
        if (diffs) diffs[3 * i] = Y, diffs[3 * i + 1] = d1, diffs[3 * i + 2] = d2;
        if (bytes) DiffToBytes(Y, d1, d2, bytes + 3 * i);
    }

    int32_t Run(uint8_t** bytes, int32_t** diffs) {
        const int32_t i = ring.Take();
        uint8_t* b = bytes ? ring.B(i) : nullptr;
        int32_t* d = diffs ? ring.D(i) : nullptr;
        Filter(b, d);
        if (bytes) *bytes = b + 3 * (x0 - e);
        if (diffs) *diffs = d + 3 * (x0 - e);
        return IMG_OK;
    }

    // Per column the sums of both colour differences over the window's
    // rows, kept as the window moves down: a row in, a row out.
    std::vector<int64_t> colSum;

    // The same from a row's planes, when it has them.
    void AddRowAt(int32_t slot, int64_t sign) {
        if (!fits[slot])
            AddRow(win[slot], sign);
        else
            AddPlanes(plane[slot], plane[slot] + planeStride, P, sign, colSum.data());
    }
    IMG_VECTOR_CLONES static void AddPlanes(const int16_t* __restrict a, const int16_t* __restrict b, int32_t n,
                                            int64_t sign, int64_t* __restrict sum) {
        for (int32_t col = 0; col < n; ++col) {
            sum[2 * col] += sign * a[col];
            sum[2 * col + 1] += sign * b[col];
        }
    }

    void AddRow(const int32_t* row, int64_t sign) {
        for (int32_t col = 0; col < P; ++col) {
            colSum[2 * col] += sign * row[3 * col + 1];
            colSum[2 * col + 1] += sign * row[3 * col + 2];
        }
    }

    int32_t FirstRow(uint8_t** bytes, int32_t** diffs) override {
        ring.next = 0;
        win[0] = Fetch(true);
        const int32_t repeats = 4 - (y0 - f);
        int32_t slot = 1;
        for (; slot <= repeats; ++slot) win[slot] = win[0];
        for (; slot < 9; ++slot) win[slot] = Fetch(false);
        if (P > 8) {
            colSum.assign(2 * (size_t)P, 0);
            for (int32_t dy = -radius; dy <= radius; ++dy) AddRow(win[4 + dy], 1);
        }
        ResetPlanes();
        return Run(bytes, diffs);
    }

    int32_t NextRow(uint8_t** bytes, int32_t** diffs) override {
        // The row leaving is taken out before the next fetch can reuse its buffer.
        if (P > 8) AddRowAt(4 - radius, -1);
        for (int32_t s = 0; s < 8; ++s) win[s] = win[s + 1];
        win[8] = Fetch(false);
        ShiftPlanes();
        if (P > 8) AddRowAt(4 + radius, 1);
        return Run(bytes, diffs);
    }
};

}  // namespace

int32_t MakeSmoothStage(ImgTransform* t, Stage** slot, int32_t rows) { return MakeStage<SmoothStage>(t, slot, rows); }

}  // namespace img
