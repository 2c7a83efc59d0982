// Statistics of the source image, their reduction to black and white points,
// gain, key luma and colour-class means, and the tone and correction curves.
#include "img_analysis.h"

#include <cstdlib>
#include <cstring>

namespace img {

namespace {

// round(5000 ln p) for the primes up to 509.
constexpr int32_t kPrimes[97] = {
    2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53, 59, 61, 67, 71, 73, 79, 83, 89, 97,
    101, 103, 107, 109, 113, 127, 131, 137, 139, 149, 151, 157, 163, 167, 173, 179, 181, 191, 193,
    197, 199, 211, 223, 227, 229, 233, 239, 241, 251, 257, 263, 269, 271, 277, 281, 283, 293, 307,
    311, 313, 317, 331, 337, 347, 349, 353, 359, 367, 373, 379, 383, 389, 397, 401, 409, 419, 421,
    431, 433, 439, 443, 449, 457, 461, 463, 467, 479, 487, 491, 499, 503, 509};
constexpr int32_t kPrimeLogs[97] = {
    3466, 5493, 8047, 9730, 11989, 12825, 14166, 14722, 15677, 16836, 17170, 18055, 18568, 18806,
    19251, 19851, 20388, 20554, 21023, 21313, 21452, 21847, 22094, 22443, 22874, 23076, 23174, 23364,
    23457, 23637, 24221, 24376, 24600, 24672, 25020, 25086, 25281, 25469, 25590, 25766, 25937, 25992,
    26261, 26313, 26416, 26467, 26759, 27036, 27125, 27169, 27255, 27382, 27424, 27627, 27745, 27861,
    27974, 28011, 28120, 28192, 28227, 28401, 28634, 28699, 28731, 28795, 29011, 29100, 29247, 29275,
    29332, 29417, 29527, 29608, 29688, 29740, 29818, 29920, 29970, 30069, 30189, 30213, 30331, 30354,
    30422, 30468, 30535, 30623, 30667, 30689, 30732, 30859, 30941, 30982, 31063, 31103, 31162};

void Despike(uint32_t* h, int bins, uint32_t* count) {
    uint32_t limit = *count / 20;
    for (int b = 0; b < bins; ++b) {
        if (h[b] <= limit) continue;
        uint32_t nv = b == 0 ? h[1] : (b == bins - 1 ? h[bins - 2] : (uint32_t)(((uint64_t)h[b - 1] + h[b + 1]) >> 1));
        *count += nv - h[b];
        h[b] = nv;
    }
}

// A zone's adjusted mean, or a neighbour's when it has no samples.
bool ZoneMean(const Stats* st, const AnalysisResult* ar, int z, int32_t* m) {
    if (st->luma[z] == 0) return false;
    *m = ar->w[AR_ZONE_MEANS + z - 1];
    return true;
}

int32_t ReferenceOf(const Stats* st, const AnalysisResult* ar, int a, int centre, int b) {
    // The reference row or column: a missing zone takes its neighbour's value
    // (the centre first), the mid value when none of the three has samples.
    int32_t ma = 0, mc = 0, mb = 0;
    bool ha = ZoneMean(st, ar, a, &ma), hc = ZoneMean(st, ar, centre, &mc), hb = ZoneMean(st, ar, b, &mb);
    if (!ha && !hc && !hb) return 128;
    if (!hc) mc = ha ? ma : mb;
    if (!ha) ma = mc;
    if (!hb) mb = mc;
    int32_t r = ma < mc ? ma : mc;
    return r < mb ? r : mb;
}

}  // namespace

uint32_t ISqrt(int64_t n) {
    if (n <= 0) return 0;
    uint64_t x = (uint64_t)n, r = 0, bit = 1ull << 62;
    while (bit > x) bit >>= 2;
    while (bit) {
        if (x >= r + bit) {
            x -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
        bit >>= 2;
    }
    return (uint32_t)r;
}

int64_t LogSum(int32_t n) {
    int64_t sum = 0;
    for (int i = 0; i < 97 && n > 1; ++i) {
        while (n % kPrimes[i] == 0) {
            sum += kPrimeLogs[i];
            n /= kPrimes[i];
        }
    }
    return sum;
}

void BuildGamma(int32_t a, uint8_t out[256]) {
    const int64_t b = 27706LL * a - 63855256LL;
    int64_t c = 1, d = b;
    out[0] = 0;
    out[255] = 255;
    for (int32_t i = 1; i <= 254; ++i) {
        const int64_t limit = (int64_t)a * LogSum(i);
        // The odd candidates never need to pass 511 (255 at most); the bound
        // only keeps an unusual exponent from running away.
        while (d <= limit && c < 511) {
            c += 2;
            d = 2048 * LogSum((int32_t)c) + b;
        }
        out[i] = (uint8_t)((c - 1) / 2);
    }
}

int32_t SplineAt(const int32_t* X, const int32_t* Yin, int32_t n, int32_t x) {
    int64_t Y[4], H[4] = {}, S[4] = {}, R[4] = {}, D[4] = {}, m[4] = {};
    for (int i = 0; i < n; ++i) Y[i] = (int64_t)Yin[i] * 1000000;
    for (int i = 0; i + 1 < n; ++i) {
        H[i] = X[i + 1] - X[i];
        S[i] = (Y[i + 1] - Y[i]) / H[i];
    }
    for (int i = 1; i <= n - 2; ++i) {
        R[i] = S[i] - S[i - 1];
        D[i] = 2 * (int64_t)(X[i + 1] - X[i - 1]);
    }
    for (int i = n - 2; i >= 1; --i) m[i] = (R[i] - H[i] * m[i + 1]) / D[i];
    int32_t lo = 0, hi = n - 1;
    while (lo < hi) {
        int32_t mid = (lo + hi) / 2;
        if (X[mid] < x)
            lo = mid + 1;
        else
            hi = mid;
    }
    int32_t i = lo - 1 < 0 ? 0 : lo - 1;
    if (i > n - 2) i = n - 2;
    const int64_t t = x - X[i], h = H[i];
    const int64_t v =
        (t * (t * (((m[i + 1] - m[i]) * t) / h + 3 * m[i]) + (Y[i + 1] - Y[i]) / h - (m[i + 1] + 2 * m[i]) * h) + Y[i]) /
        1000000;
    return (int32_t)v;
}

int32_t BlackPoint(const uint32_t* h, uint32_t n, uint32_t divisor) {
    const uint64_t limit = divisor ? n / divisor : n;
    uint64_t sum = 0;
    for (int32_t b = 0; b < 256; ++b) {
        sum += h[b];
        if (sum > limit) return b;
    }
    return 0;
}

int32_t WhitePoint(const uint32_t* h, int32_t bins, uint32_t n, uint32_t divisor) {
    const uint64_t limit = divisor ? n / divisor : n;
    uint64_t sum = 0;
    for (int32_t b = bins - 1; b >= 0; --b) {
        sum += h[b];
        if (sum > limit) return b;
    }
    return 255;
}

int32_t MeanOf(const uint32_t* h, uint32_t n) {
    if (n == 0) return 0;
    uint64_t sum = 0;
    for (uint32_t j = 0; j < 256; ++j) sum += (uint64_t)j * h[j];
    return (int32_t)(sum / n);
}

int32_t ZoneOf(const Geometry& g, int32_t u, int32_t v) {
    if (g.X[1] < u && u < g.X[4]) {
        const int32_t col = u < g.X[2] ? 0 : (u < g.X[3] ? 1 : 2);
        if (g.Y[3] <= v && v < g.Y[4]) return 1 + col;
        if (g.Y[2] <= v && v < g.Y[3]) return 4 + col;
        if (g.Y[1] < v && v < g.Y[2]) return col == 0 ? 8 : (col == 1 ? 7 : 9);
    }
    if (v >= g.cy) return u < g.cx ? 10 : 11;
    return u < g.cx ? 12 : 13;
}

int32_t AnalyseRow(int32_t variant, const Geometry& g, Stats* st, const ConvParams& conv, int32_t off0,
                   int32_t off1, int32_t off2, int32_t bytesPerPixel, const uint8_t* row, int32_t rowIndex) {
    uint8_t* scratch = (uint8_t*)st->scratch.ptr;
    int32_t prev = 0;
    const size_t advance = (size_t)g.step * (size_t)bytesPerPixel;
    const int32_t v = g.py / g.step + rowIndex;
    for (int32_t i = 0; i < g.cols; ++i) {
        const uint8_t* p = row + (size_t)i * advance;
        const int32_t c0 = p[off0], c1 = p[off1], c2 = p[off2];
        const int32_t Y = (int32_t)((g.L0[c0] + g.L1[c1] + g.L2[c2]) >> 7);
        if (scratch) scratch[i] = (uint8_t)Y;
        const int32_t d = i == 0 ? 15 : std::abs(Y - prev);
        prev = Y;
        if (Y == 0 || Y == 255) continue;

        int32_t mx = c0 > c1 ? c0 : c1, mn = c0 < c1 ? c0 : c1;
        if (c2 > mx) mx = c2;
        if (c2 < mn) mn = c2;
        int32_t sat = 0;
        if (mx != mn) sat = mx + mn < 256 ? ((mx - mn) * 256) / (mx + mn) : ((mx - mn) * 256) / (510 - mx - mn);
        if (sat > 64 && Y > 32) {
            st->hSat[sat]++;
            st->saturated++;
        }
        if (conv.corrections & 7) {
            int32_t h = -1;
            if (mx != mn) {
                int32_t q;
                if (c0 == mx)
                    q = ((c1 - c2) * 256) / (mx - mn);
                else if (c1 == mx)
                    q = ((c2 - c0) * 256) / (mx - mn) + 512;
                else
                    q = ((c0 - c1) * 256) / (mx - mn) + 1024;
                h = q < 0 ? ((q + 1536) * 60) >> 8 : ((q > 1536 ? q - 1536 : q) * 60) >> 8;
            }
            auto count = [&](uint32_t (*hist)[256], uint32_t* n) {
                hist[0][Y]++;
                hist[1][c0]++;
                hist[2][c1]++;
                hist[3][c2]++;
                (*n)++;
            };
            if ((conv.corrections & 4) && sat > 16 && sat < 128 && Y > 160 && (h >= 345 || h <= 45))
                count(st->hRed, &st->red);
            if ((conv.corrections & 2) && sat > 32 && Y > 128 && h >= 180 && h <= 240) count(st->hBlue, &st->blue);
            if ((conv.corrections & 1) && sat > 32 && Y > 32 && h >= 60 && h <= 120) count(st->hGreen, &st->green);
        }
        st->hAll[0][Y]++;
        st->hAll[1][c0]++;
        st->hAll[2][c1]++;
        st->hAll[3][c2]++;
        st->all[0]++;
        if (variant == 1 || d > 2) {
            st->hLuma[0][Y]++;
            st->luma[0]++;
        }
        if (variant == 1) {
            const int32_t z = ZoneOf(g, g.px / g.step + i, v);
            st->hLuma[z][Y]++;
            st->luma[z]++;
        }
        if (Y > 128 && sat < 32) {
            st->hGrey[0][(c0 + c1 + c2) / 3]++;
            st->hGrey[1][c0]++;
            st->hGrey[2][c1]++;
            st->hGrey[3][c2]++;
            st->grey[0]++;
        }
        if (d > 4) {
            st->hEdge[d]++;
            st->edges++;
        }
    }
    return 0;
}

int32_t FinishAnalysis(int32_t variant, int32_t orientation, Stats* st, AnalysisResult* ar, ConvParams* conv,
                       const ToneParams& tone) {
    const int32_t* tw = tone.w;
    for (int k = 1; k < 4; ++k) {
        st->all[k] = st->all[0];
        st->grey[k] = st->grey[0];
    }
    st->saturated -= st->hSat[0];
    for (int k = 0; k < 4; ++k) Despike(st->hAll[k], 256, &st->all[k]);
    for (int k = 0; k < 4; ++k) Despike(st->hGrey[k], 256, &st->grey[k]);
    Despike(st->hSat, 512, &st->saturated);

    for (int k = 0; k < 4; ++k)
        if (st->all[k] == 0) return 1;
    int32_t levels = 0;
    for (int b = 0; b < 255; ++b) levels += st->hAll[0][b] != 0;
    if (levels < 64) return 1;

    if (st->saturated == 0) conv->features &= ~FEATURE_SATURATION;

    int32_t black[4], white[4], mean[4];
    for (int k = 0; k < 4; ++k) {
        black[k] = BlackPoint(st->hAll[k], st->all[k], (uint32_t)tw[2]);
        white[k] = WhitePoint(st->hAll[k], 256, st->all[k], (uint32_t)tw[3]);
        mean[k] = st->grey[0] != 0 ? MeanOf(st->hGrey[k], st->grey[k]) : MeanOf(st->hAll[k], st->all[k]);
    }
    if (black[0] > 25) black[0] = 25;
    if (white[0] < 225) white[0] = 225;

    const int32_t key0 = MeanOf(st->hLuma[0], st->luma[0]);
    uint64_t V = 0;
    for (int32_t j = 0; j < 256; ++j) V += (uint64_t)(((j - key0) * (j - key0)) / 10) * st->hAll[0][j];
    const int32_t sigma = (int32_t)ISqrt((int64_t)(V / st->all[0]) * 10);

    int32_t G = ((tw[1] - tw[0]) * 256) / (white[0] - black[0]);
    if (G > 320) G = 320;
    const int32_t C = (G * black[0]) >> 8;
    for (int k = 0; k < 4; ++k) {
        ar->w[AR_GAIN + k] = G;
        ar->w[AR_BLACK_OFFSET + k] = C;
        ar->w[AR_BLACK + k] = black[k];
        ar->w[AR_WHITE + k] = white[k];
        ar->w[AR_MEANS + k] = ((G * mean[k]) >> 8) + tw[0] - C;
    }
    ar->w[AR_CONTRAST] = (G * sigma) >> 8;

    if (variant != 1) {
        ar->w[AR_KEY] = (key0 * G) / 256 + tw[0] - C;
    } else {
        for (int z = 0; z < 14; ++z) {
            if (st->luma[z] == 0) continue;
            ar->w[AR_ZONE_BLACK + z] = BlackPoint(st->hLuma[z], st->luma[z], (uint32_t)tw[2]);
            ar->w[AR_ZONE_WHITE + z] = WhitePoint(st->hLuma[z], 256, st->luma[z], (uint32_t)tw[3]);
            if (z > 0) ar->w[AR_ZONE_MEANS + z - 1] = (MeanOf(st->hLuma[z], st->luma[z]) * G) / 256 + tw[0] - C;
        }
        const int32_t a = orientation == 0 ? ReferenceOf(st, ar, 4, 5, 6) : ReferenceOf(st, ar, 2, 5, 7);
        int64_t sum = 0, weights = 0;
        for (int z = 1; z <= 13; ++z) {
            if (st->luma[z] == 0) continue;
            const int32_t m = ar->w[AR_ZONE_MEANS + z - 1];
            if (m <= a) continue;
            int32_t w = 0;
            if (z <= 9 && m - a < 100) w = 2;
            if (z >= 10 && m - a < 50) w = 1;
            sum += (int64_t)w * m;
            weights += w;
        }
        ar->w[AR_KEY] = weights ? (int32_t)(sum / weights) : tw[5];
    }

    auto classMeans = [&](uint32_t (*hist)[256], uint32_t n, int at) {
        for (int k = 0; k < 4; ++k) ar->w[at + k] = MeanOf(hist[k], n);
    };
    const uint64_t all = st->all[0];
    if (conv->corrections & 4) {
        if ((uint64_t)st->red * 100 / all < 1)
            conv->corrections &= ~4;
        else
            classMeans(st->hRed, st->red, AR_RED_MEANS);
    }
    if (conv->corrections & 2) {
        if ((uint64_t)st->blue * 100 / all < 10)
            conv->corrections &= ~2;
        else
            classMeans(st->hBlue, st->blue, AR_BLUE_MEANS);
    }
    if (conv->corrections & 1) {
        if ((uint64_t)st->green * 100 / all < 1)
            conv->corrections &= ~1;
        else
            classMeans(st->hGreen, st->green, AR_GREEN_MEANS);
    }

    uint64_t satSum = 0;
    for (uint32_t j = 0; j < 256; ++j) satSum += (uint64_t)j * st->hSat[j];
    ar->w[AR_SATURATION] = st->saturated ? (int32_t)(satSum / st->saturated) : 0;

    ar->w[AR_EDGE_SHARE] = (int32_t)((uint64_t)st->edges * 100 / all);
    if (st->edges == 0) return 1;
    ar->w[AR_EDGE_LEVEL] = WhitePoint(st->hEdge, 256, st->edges, 1000);

    if (st->grey[1] == 0 || st->grey[2] == 0 || st->grey[3] == 0 || conv->kind == 3 || conv->kind == 4) {
        for (int k = 1; k < 4; ++k) ar->w[AR_MEANS + k] = ar->w[AR_MEANS];
    }
    return 0;
}

bool ReleaseCurves(CurveSet** curves) {
    bool ok = FreeRecord(*curves);
    *curves = nullptr;
    return ok;
}

int32_t BuildCurves(const Geometry& g, AnalysisResult* ar, CurveSet** out, const ConvParams& conv,
                    ToneParams* tone) {
    int32_t* tw = tone->w;
    const int32_t G = ar->w[AR_GAIN], C = ar->w[AR_BLACK_OFFSET];
    const int32_t key = ar->w[AR_KEY];
    if (key < tw[5] && tw[5] > 0)
        tw[4] = (int32_t)(((int64_t)ISqrt(((int64_t)key * 10000) / tw[5]) * tw[4]) / 100);
    tw[4] = ClampI(tw[4], 50, 150);

    CurveSet* cs = NewRecord<CurveSet>();
    if (!cs) return 1;
    uint8_t(*base)[256] = cs->c[CURVES_BASE];

    uint8_t gamma[256];
    BuildGamma((tw[4] * 2048) / 100, gamma);
    for (int k = 0; k < 4; ++k) {
        base[k][0] = 0;
        base[k][255] = 255;
        for (int32_t j = 1; j <= 254; ++j) base[k][j] = gamma[Clamp255(tw[0] + ((j * G) >> 8) - C)];
    }

    auto reshape = [](uint8_t* curve, const int32_t* X, const int32_t* Y, int32_t n) {
        for (int32_t j = 1; j <= 254; ++j) curve[j] = (uint8_t)Clamp255(SplineAt(X, Y, n, curve[j]));
    };
    if ((conv.features & FEATURE_BALANCE) || conv.kind == 3) {
        int32_t s[3];
        for (int k = 0; k < 3; ++k) {
            if (conv.kind == 3) {
                s[k] = k == 0 ? 25 : (k == 1 ? 0 : -25);
            } else if (conv.kind == 4) {
                s[k] = 0;
            } else {
                int32_t diff = (ar->w[AR_MEANS] - ar->w[AR_MEANS + 1 + k]) >> 1;
                s[k] = (tw[8] * (diff < 32 ? diff : 32)) / 5;
            }
            const int32_t X[3] = {0, 192, 255}, Y[3] = {0, 192 + s[k], 255};
            reshape(base[1 + k], X, Y, 3);
        }
        if (ar->w[AR_CONTRAST] < 80) {
            const int32_t c = (tw[6] * (int32_t)ISqrt(80 - ar->w[AR_CONTRAST])) / 5;
            const int32_t X[4] = {0, 64, 192, 255}, Y[4] = {0, 64 - c, 192 + c, 255};
            for (int k = 0; k < 4; ++k) reshape(base[k], X, Y, 4);
        }
    }

    struct Correction {
        int bit, group, at;
        int32_t target[3], divisor, limit, knot;
    };
    const Correction corrections[3] = {
        {4, CURVES_RED, AR_RED_MEANS, {230, 191, 184}, 2, 32, 192},
        {2, CURVES_BLUE, AR_BLUE_MEANS, {12, 32, 128}, 5, 64, 192},
        {1, CURVES_GREEN, AR_GREEN_MEANS, {0, 192, 20}, 5, 64, 64},
    };
    for (const Correction& cr : corrections) {
        uint8_t(*curves)[256] = cs->c[cr.group];
        std::memcpy(curves, base, sizeof(cs->c[0]));
        if (!(conv.corrections & cr.bit)) continue;
        for (int k = 0; k < 3; ++k) {
            const int32_t m = base[1 + k][Clamp255(ar->w[cr.at + 1 + k])];
            const int32_t d = ClampI((cr.target[k] - m) / cr.divisor, -cr.limit, cr.limit);
            const int32_t X[3] = {0, cr.knot, 255}, Y[3] = {0, cr.knot + d, 255};
            uint8_t* curve = curves[1 + k];
            for (int32_t j = 1; j <= 254; ++j) curve[j] = (uint8_t)Clamp255(SplineAt(X, Y, 3, base[1 + k][j]));
        }
    }

    const int32_t S = (G * ar->w[AR_SATURATION]) >> 8;
    ar->w[AR_SATURATION] = S;
    cs->saturationGain = 0;
    if (S >= 64) {
        int32_t v = (tw[7] - S) / 3;
        if (v > 50) v = 50;
        if (v >= 1) cs->saturationGain = (v * 256) / 100;
    }

    const int32_t e = (G * ar->w[AR_EDGE_LEVEL]) >> 8;
    const int32_t p = (G * ar->w[AR_EDGE_SHARE]) >> 8;
    ar->w[AR_EDGE_LEVEL] = e;
    ar->w[AR_EDGE_SHARE] = p;
    if (e <= 0) {
        ReleaseCurves(&cs);
        return 1;
    }
    int64_t strength = 1280 / e;
    int32_t threshold;
    if (p > 0) {
        threshold = 100 / p;
    } else {
        threshold = 255;
        strength = 0;
    }
    const int32_t shorter = g.imageW < g.imageH ? g.imageW : g.imageH;
    strength = (strength * shorter) >> 10;
    threshold = (tw[9] * threshold) / 5;
    if (threshold > 20) threshold = 20;
    strength = (tw[10] * strength) / 5;
    if (strength < 5) strength = 5;
    if (strength > 20) strength = 20;
    cs->strength = (int32_t)((strength * 256) / 10);
    cs->threshold = threshold;
    *out = cs;
    return 0;
}

}  // namespace img
