// Worked values of the pipeline's tables and formulas.
#include <cmath>

#include "img_analysis.h"
#include "img_test_support.h"

using namespace img;
using namespace imgtest;

// In every case Q is the square of the weight sum: 24 squared gives 576, 11 squared gives 121, and
// 8 squared gives 64. Sharpness 7 gets the same weights as 10.
TEST(ImgTables, LighteningWeights) {
    struct Case {
        int32_t sharpness;
        int32_t w[9];
        uint32_t Q;
    } cases[] = {
        {0, {1, 2, 3, 4, 4, 4, 3, 2, 1}, 576},
        {5, {1, 1, 1, 2, 1, 2, 1, 1, 1}, 121},
        {10, {1, 1, 1, 1, 0, 1, 1, 1, 1}, 64},
        {7, {1, 1, 1, 1, 0, 1, 1, 1, 1}, 64},
    };
    for (const Case& c : cases) {
        int32_t w[9];
        uint32_t Q;
        LightenWeights(c.sharpness, w, &Q);
        EXPECT_EQ(Q, c.Q) << c.sharpness;
        for (int i = 0; i < 9; ++i) EXPECT_EQ(w[i], c.w[i]) << c.sharpness << " " << i;
    }
}

TEST(ImgTables, ScreenContrastTable) {
    struct Case {
        int32_t c, zeroUpTo, fullFrom, at187;
    } cases[] = {{20, 38, 242, 186}, {40, 75, 228, 187}, {60, 112, 215, 186}};
    for (const Case& c : cases) {
        uint8_t T[256];
        BuildContrastTable(c.c, T);
        // zeroUpTo is the last input that maps to 0 and fullFrom is the first that maps to 255, so
        // the table is checked to be flat on both sides of the ramp.
        EXPECT_EQ(T[c.zeroUpTo], 0) << c.c;
        EXPECT_GT(T[c.zeroUpTo + 1], 0) << c.c;
        EXPECT_EQ(T[c.fullFrom], 255) << c.c;
        EXPECT_LT(T[c.fullFrom - 1], 255) << c.c;
        EXPECT_EQ(T[187], c.at187) << c.c;
        // The pattern offsets: 255 adds 17, 187 subtracts 17, 0 subtracts 110.
        EXPECT_EQ((T[255] - 220) >> 1, 17);
        // T[187] is 186 or 187 depending on the case, and both give -17 here. (186 - 220) >> 1 is
        // -17, and (187 - 220) >> 1 is also -17, because the arithmetic shift rounds -16.5 down.
        EXPECT_EQ((T[187] - 220) >> 1, -17);
        EXPECT_EQ((T[0] - 220) >> 1, -110);
    }
}

TEST(ImgTables, GammaIsIdentityAtToneHundredAndFollowsThePower) {
    uint8_t g[256];
    // 2048 stands for exponent 1.0, so g must be the identity table. Tone 50 gives a = 1024, which
    // is exponent 0.5.
    BuildGamma(2048, g);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(g[i], i);
    for (int32_t tone : {50, 85, 120, 150}) {
        const int32_t a = tone * 2048 / 100;
        BuildGamma(a, g);
        EXPECT_EQ(g[0], 0);
        EXPECT_EQ(g[255], 255);
        for (int i = 1; i < 255; ++i) {
            const double want = 255.0 * std::pow(i / 255.0, a / 2048.0);
            EXPECT_NEAR(g[i], want, 1.01) << tone << " " << i;
            EXPECT_GE(g[i], g[i - 1]);
        }
    }
}

TEST(ImgTables, LogSumAddsPrimeFactors) {
    EXPECT_EQ(LogSum(1), 0);
    EXPECT_EQ(LogSum(2), 3466);
    EXPECT_EQ(LogSum(509), 31162);
    // 12 is 2 * 2 * 3, so its sum is twice the entry for 2 plus the entry for 3.
    EXPECT_EQ(LogSum(12), 3466 * 2 + 5493);
    EXPECT_EQ(LogSum(511), 9730 + 21452);   // 7 * 73
}

// Keys' cubic-convolution kernel, independently of the pipeline's table.
static int32_t Keys(double a, double x) {
    x = std::fabs(x);
    // The first branch covers |x| <= 1 and the second covers the outer lobe. The result is scaled
    // so that weight 1.0 is 1024.
    double w = x <= 1 ? (a + 2) * x * x * x - (a + 3) * x * x + 1 : a * x * x * x - 5 * a * x * x + 8 * a * x - 4 * a;
    return (int32_t)std::lround(w * 1024);
}

TEST(ImgTables, CubicWeightsAreKeysKernel) {
    // The rows are indexed by factor k - 2 and the columns by weight column - 1.
    const double params[3][3] = {{-1.5, -2, -3}, {-1, -1.5, -2}, {-0.5, -1, -1.5}};   // factors 2, 3, 4
    for (int32_t k = 2; k <= 4; ++k)
        for (int32_t column = 1; column <= 3; ++column)
            for (int32_t j = 1; j < k; ++j) {
                int32_t w[4];
                TapWeights(k, j, column, w);
                // t is the fractional position j / k between source pixels. Tap c sits at offset c
                // - 1, so each tap's distance is t - (c - 1).
                const double a = params[k - 2][column - 1], t = (double)j / k;
                for (int c = 0; c < 4; ++c)
                    EXPECT_NEAR(w[c], Keys(a, t - (c - 1)), 1) << k << " " << column << " " << j << " " << c;
            }
}

TEST(ImgTables, LinearWeights) {
    int32_t w[4];
    // Column 0 splits 1024 between the two middle taps by truncation. For k = 3, j = 2 this gives
    // 341 and 682, so the weights sum to 1023, not 1024.
    TapWeights(2, 1, 0, w);
    EXPECT_EQ(std::vector<int32_t>(w, w + 4), (std::vector<int32_t>{0, 512, 512, 0}));
    TapWeights(3, 2, 0, w);
    EXPECT_EQ(std::vector<int32_t>(w, w + 4), (std::vector<int32_t>{0, 341, 682, 0}));
    TapWeights(4, 3, 0, w);
    EXPECT_EQ(std::vector<int32_t>(w, w + 4), (std::vector<int32_t>{0, 256, 768, 0}));
    TapWeights(4, 1, 2, w);
    // This is the Keys kernel with a = -1 at t = 0.25. For example, the middle tap is 0.890625 *
    // 1024 = 912, and these four weights sum to 1024.
    EXPECT_EQ(std::vector<int32_t>(w, w + 4), (std::vector<int32_t>{-144, 912, 304, -48}));
    // The weight column by switch and sharpness: any other sharpness is linear.
    EXPECT_EQ(WeightColumn(0, 5), 0);
    EXPECT_EQ(WeightColumn(1, 0), 1);
    EXPECT_EQ(WeightColumn(1, 10), 3);
    EXPECT_EQ(WeightColumn(1, 7), 0);
}

TEST(ImgTables, SplineThroughDiagonalIsIdentity) {
    const int32_t X3[3] = {0, 192, 255}, Y3[3] = {0, 192, 255};
    const int32_t X4[4] = {0, 64, 192, 255}, Y4[4] = {0, 64, 192, 255};
    for (int32_t v = 0; v <= 255; ++v) {
        EXPECT_EQ(SplineAt(X3, Y3, 3, v), v);
        EXPECT_EQ(SplineAt(X4, Y4, 4, v), v);
    }
    // A knot lifted by 25 lifts its neighbourhood, truncating on the way.
    const int32_t Yup[3] = {0, 217, 255};
    // The knot at 192 is lifted to 217 but reads back as 216, because evaluation truncates.
    EXPECT_EQ(SplineAt(X3, Yup, 3, 192), 216);
    EXPECT_EQ(SplineAt(X3, Yup, 3, 0), 0);
    EXPECT_GT(SplineAt(X3, Yup, 3, 128), 128);
}

TEST(ImgTables, HistogramMeasuresAndSquareRoot) {
    uint32_t h[256] = {};
    h[10] = 5;
    h[100] = 90;
    h[250] = 5;
    EXPECT_EQ(BlackPoint(h, 100, 200), 10);   // running sum passes 100 / 200 = 0 at bin 10
    EXPECT_EQ(WhitePoint(h, 256, 100, 200), 250);
    // The threshold is 100 / 10 = 10. The running sum is only 5 at bin 10 and reaches 95 at bin
    // 100.
    EXPECT_EQ(BlackPoint(h, 100, 10), 100);   // must pass 10
    // (50 + 9000 + 1250) / 100 = 103.
    EXPECT_EQ(MeanOf(h, 100), (10 * 5 + 100 * 90 + 250 * 5) / 100);
    EXPECT_EQ(MeanOf(h, 0), 0);
    uint32_t empty[256] = {};
    // An empty histogram gives the defaults 0 and 255.
    EXPECT_EQ(BlackPoint(empty, 0, 200), 0);
    EXPECT_EQ(WhitePoint(empty, 256, 0, 200), 255);
    EXPECT_EQ(ISqrt(0), 0u);
    EXPECT_EQ(ISqrt(-5), 0u);
    // ISqrt rounds down, and its largest input still fits in 16 bits.
    EXPECT_EQ(ISqrt(399), 19u);
    EXPECT_EQ(ISqrt(400), 20u);
    EXPECT_EQ(ISqrt(0xFFFFFFFFll), 65535u);
}

TEST(ImgTables, Zones) {
    Geometry g{};
    g.step = 1;
    // The bounds are 0, 20, …, 100 with the centre at 50. The rows v = 70, 50 and 30 give zones
    // 1–3, 4–6 and 8, 7, 9, and points at or beyond X1 or Y1 fall in zones 10–13.
    for (int i = 0; i < 6; ++i) g.X[i] = g.Y[i] = i * 20;
    g.cx = g.cy = 50;
    struct Case {
        int32_t u, v, zone;
    } cases[] = {
        {30, 70, 1}, {50, 70, 2}, {70, 70, 3}, {30, 50, 4}, {50, 50, 5}, {70, 50, 6},
        {30, 30, 8}, {50, 30, 7}, {70, 30, 9}, {10, 90, 10}, {90, 90, 11}, {10, 10, 12},
        {90, 10, 13}, {20, 50, 10}, {30, 20, 12},   // on the bounds X1 and Y1: border zones
    };
    for (const Case& c : cases) EXPECT_EQ(ZoneOf(g, c.u, c.v), c.zone) << c.u << "," << c.v;
}
