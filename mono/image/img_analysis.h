// Image analysis of the statistics pass and the correction curves built from it.
#pragma once
#include "img_internal.h"

namespace img {

// Histograms and counters of the statistics pass.
struct Stats {
    Block self;
    uint32_t all[4];          // all-pixel count and its copies (Y, ch0, ch1, ch2)
    uint32_t grey[4];         // grey count and its copies
    uint32_t luma[14];        // whole image, zones 1..13
    uint32_t green, blue, red;
    uint32_t edges;
    uint32_t saturated;
    uint32_t hAll[4][256];    // Y, ch0, ch1, ch2
    uint32_t hGrey[4][256];   // (ch0 + ch1 + ch2) / 3, ch0, ch1, ch2
    uint32_t hLuma[14][256];
    uint32_t hEdge[256];
    uint32_t hGreen[4][256];
    uint32_t hBlue[4][256];
    uint32_t hRed[4][256];
    uint32_t hSat[512];
    Block scratch;            // luma of the current row's sampled pixels
};

// Analysis result word indexes.
enum : int {
    AR_GAIN = 0, AR_BLACK_OFFSET = 4, AR_BLACK = 8, AR_WHITE = 12, AR_CONTRAST = 16, AR_MEANS = 20,
    AR_ZONE_BLACK = 24, AR_ZONE_WHITE = 38, AR_KEY = 52, AR_ZONE_MEANS = 53,
    AR_GREEN_MEANS = 80, AR_BLUE_MEANS = 84, AR_RED_MEANS = 88,
    AR_SATURATION = 92, AR_EDGE_LEVEL = 93, AR_EDGE_SHARE = 94,
};

// Zone (1..13) of a sampled position.
int32_t ZoneOf(const Geometry& g, int32_t u, int32_t v);

// Analyses one sampled row of a piece (pixel bytes at the three offsets).
int32_t AnalyseRow(int32_t variant, const Geometry& g, Stats* st, const ConvParams& conv, int32_t off0,
                   int32_t off1, int32_t off2, int32_t bytesPerPixel, const uint8_t* row, int32_t rowIndex);
// 0, or 1 when no conversion applies.
int32_t FinishAnalysis(int32_t variant, int32_t orientation, Stats* st, AnalysisResult* ar, ConvParams* conv,
                       const ToneParams& tone);
// 0, or 1 on allocation failure or a zero edge level. Stores the curve set.
int32_t BuildCurves(const Geometry& g, AnalysisResult* ar, CurveSet** out, const ConvParams& conv,
                    ToneParams* tone);
bool ReleaseCurves(CurveSet** curves);

// Histogram measures.
int32_t BlackPoint(const uint32_t* h, uint32_t n, uint32_t divisor);
int32_t WhitePoint(const uint32_t* h, int32_t bins, uint32_t n, uint32_t divisor);
int32_t MeanOf(const uint32_t* h, uint32_t n);

// Spline through 3 or 4 knots, as the curve shapes are defined.
int32_t SplineAt(const int32_t* X, const int32_t* Y, int32_t n, int32_t x);
// Gamma table for exponent a / 2048.
void BuildGamma(int32_t a, uint8_t out[256]);
// Sum of round(5000 ln p) over the prime factors of n.
int64_t LogSum(int32_t n);

}  // namespace img
