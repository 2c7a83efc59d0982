// The analysis finisher and the curve builder on hand-made statistics.
#include "img_analysis.h"
#include "img_test_support.h"

using namespace img;
using namespace imgtest;

namespace {

ToneParams Tone(int32_t kind) {
    // The tone words of adjustment kinds 1 and -1 (gamma 100, saturation 160).
    ToneParams t{{0, 255, 200, 200, 100, 128, 5, 160, 5, 5, 5}};
    if (kind == 3) t.w[7] = t.w[8] = 0;
    return t;
}

class Analysis : public EnvTest {
protected:
    Stats* st = nullptr;
    void SetUp() override {
        EnvTest::SetUp();
        st = NewRecord<Stats>();
    }
    void TearDown() override {
        FreeRecord(st);
        EnvTest::TearDown();
    }
    // n pixels of every luma and channel value lo..hi; grey above 128.
    void Fill(int lo, int hi, uint32_t n) {
        for (int v = lo; v <= hi; ++v) {
            for (int k = 0; k < 4; ++k) st->hAll[k][v] += n;
            st->hLuma[0][v] += n;
            st->all[0] += n;
            st->luma[0] += n;
            if (v > 128) {
                for (int k = 0; k < 4; ++k) st->hGrey[k][v] += n;
                st->grey[0] += n;
            }
        }
        st->hEdge[40] += 10;
        st->edges += 10;
    }
};

}  // namespace

TEST_F(Analysis, FinisherOnAnEvenHistogram) {
    Fill(20, 219, 10);   // 200 levels, 2000 pixels
    ConvParams conv{1, 0, 0, 0, 0, {0, 0}, 7};
    AnalysisResult ar{};
    ASSERT_EQ(FinishAnalysis(2, 0, st, &ar, &conv, Tone(1)), 0);
    // Black: the running sum passes 2000 / 200 = 10 at the second level.
    EXPECT_EQ(ar.w[AR_BLACK], 21);
    EXPECT_EQ(ar.w[AR_WHITE], 225);   // 218, raised to 225
    EXPECT_EQ(ar.w[AR_WHITE + 1], 218);
    const int32_t G = (255 * 256) / (225 - 21);
    EXPECT_EQ(ar.w[AR_GAIN], G);
    EXPECT_EQ(ar.w[AR_BLACK_OFFSET], (G * 21) >> 8);
    // Key (variant 2): the luma mean 119 scaled.
    EXPECT_EQ(ar.w[AR_KEY], (119 * G) / 256 - ((G * 21) >> 8));
    // Means from the grey histograms (levels 129..219).
    EXPECT_EQ(ar.w[AR_MEANS + 1], ((G * 174) >> 8) - ((G * 21) >> 8));
    EXPECT_EQ(conv.features & FEATURE_SATURATION, 0);   // nothing saturated
    EXPECT_EQ(ar.w[AR_EDGE_LEVEL], 40);
    EXPECT_EQ(ar.w[AR_EDGE_SHARE], 0);   // 10 x 100 / 2000
}

TEST_F(Analysis, FinisherRefusals) {
    ConvParams conv{1, 0, 0, 0, 0, {0, 0}, 7};
    AnalysisResult ar{};
    EXPECT_EQ(FinishAnalysis(1, 0, st, &ar, &conv, Tone(1)), 1);   // no pixels
    Fill(100, 160, 10);                                              // 61 levels only
    EXPECT_EQ(FinishAnalysis(1, 0, st, &ar, &conv, Tone(1)), 1);
}

TEST_F(Analysis, SpikesAreFlattened) {
    Fill(0, 255, 10);
    for (int k = 0; k < 4; ++k) st->hAll[k][100] += 5000;   // 5000 pixels of one colour
    st->all[0] += 5000;
    ConvParams conv{1, 0, 0, 0, 0, {0, 0}, 7};
    AnalysisResult ar{};
    ASSERT_EQ(FinishAnalysis(2, 0, st, &ar, &conv, Tone(1)), 0);
    // Above 7560 / 20: the bin takes its neighbours' mean, the count follows.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(st->hAll[k][100], 10u);
        EXPECT_EQ(st->all[k], 2560u);
    }
}

TEST_F(Analysis, CurvesForKindThreeAndTheSharpeningWords) {
    Geometry g{};
    g.imageW = g.imageH = 1000;
    AnalysisResult ar{};
    ar.w[AR_GAIN] = 256;
    ar.w[AR_BLACK_OFFSET] = 0;
    ar.w[AR_KEY] = 128;
    ar.w[AR_CONTRAST] = 100;
    ar.w[AR_SATURATION] = 100;
    ar.w[AR_EDGE_LEVEL] = 50;
    ar.w[AR_EDGE_SHARE] = 20;
    ConvParams conv{3, 0, 1, 5, 0, {0, 0}, 3};
    ToneParams tone = Tone(1);
    CurveSet* cs = nullptr;
    ASSERT_EQ(BuildCurves(g, &ar, &cs, conv, &tone), 0);
    const uint8_t(*base)[256] = cs->c[CURVES_BASE];
    EXPECT_EQ(tone.w[4], 100);   // key at the reference: gamma stays
    EXPECT_EQ(base[2][192], 192);
    EXPECT_EQ(base[1][192], 216);   // pulled up by 25 (truncated on the way)
    EXPECT_LT(base[3][192], 192 - 20);
    for (int k = 1; k < 4; ++k) {
        EXPECT_EQ(base[k][0], 0);
        EXPECT_EQ(base[k][255], 255);
    }
    for (int v = 0; v < 256; ++v) EXPECT_EQ(base[2][v], v);
    // Saturation: S = 100, (160 - 100) / 3 = 20, 20 x 256 / 100.
    EXPECT_EQ(cs->saturationGain, 51);
    // Sharpening: 1280 / 50 = 25, x 1000 >> 10 = 24, limited to 20: 512;
    // threshold 100 / 20 = 5.
    EXPECT_EQ(cs->strength, 512);
    EXPECT_EQ(cs->threshold, 5);
    ReleaseCurves(&cs);

    // A dark key lowers the gamma word: sqrt(32 x 10000 / 128) = 50 percent.
    ar.w[AR_KEY] = 32;
    ar.w[AR_EDGE_LEVEL] = 50;
    ar.w[AR_EDGE_SHARE] = 20;
    ar.w[AR_SATURATION] = 100;
    tone = Tone(1);
    conv.kind = 1;
    ASSERT_EQ(BuildCurves(g, &ar, &cs, conv, &tone), 0);
    EXPECT_EQ(tone.w[4], 50);
    uint8_t gamma[256];
    BuildGamma(1024, gamma);
    EXPECT_EQ(cs->c[CURVES_BASE][2][100], gamma[100]);   // no channel offset: means equal
    ReleaseCurves(&cs);

    // No edge level: no curves.
    ar.w[AR_EDGE_LEVEL] = 0;
    EXPECT_EQ(BuildCurves(g, &ar, &cs, conv, &tone), 1);
    EXPECT_EQ(cs, nullptr);
}
