// Each stage on small images against a plain per-pixel implementation of its
// formulas, and the worked values of its description.
#include <algorithm>
#include <array>
#include <functional>

#include "img_analysis.h"
#include "img_test_support.h"

using namespace img;
using namespace imgtest;

namespace {

// A picture given as difference triples; rows and columns beyond the
// rectangle repeat its last ones, as the source stage does.
class FakeSource final : public Stage {
public:
    // Row-major difference triples: pixel (x, y) starts at 3 * (y * W + x).
    std::vector<int32_t> d;   // W x H triples
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0, y = 0, next = 0;
    // Nine rotating slots, so the buffers handed out for the current row and the eight before it
    // stay untouched while the stage under test still holds them.
    std::vector<int32_t> rowD[9];
    std::vector<uint8_t> rowB[9];

    bool Init(int32_t) override { return true; }
    bool FreeBuffers() override { return true; }
    int32_t BeginRect(int32_t a, int32_t b, int32_t c, int32_t e) override {
        x0 = a, y0 = b, x1 = c, y1 = e;
        return 0;
    }
    // Rows past y1 and columns past x1 repeat the last ones. The columns run up to x1 + 2 and are
    // stored from index 0 at column x0, in both difference and byte form.
    int32_t Hand(uint8_t** bytes, int32_t** diffs) {
        const int32_t slot = next++ % 9;
        rowD[slot].assign(3 * (W + 40), 0);
        rowB[slot].assign(3 * (W + 40), 0);
        const int32_t yy = std::min(y, y1);
        for (int32_t x = x0; x <= x1 + 2; ++x) {
            const int32_t* p = &d[3 * ((size_t)yy * W + std::min(x, x1))];
            int32_t* o = &rowD[slot][3 * (x - x0)];
            o[0] = p[0], o[1] = p[1], o[2] = p[2];
            DiffToBytes(p[0], p[1], p[2], &rowB[slot][3 * (x - x0)]);
        }
        if (bytes) *bytes = rowB[slot].data();
        if (diffs) *diffs = rowD[slot].data();
        return 0;
    }
    int32_t FirstRow(uint8_t** b, int32_t** dd) override {
        y = y0;
        return Hand(b, dd);
    }
    int32_t NextRow(uint8_t** b, int32_t** dd) override {
        ++y;
        return Hand(b, dd);
    }
};

// Difference triple of a byte triple.
std::array<int32_t, 3> Diff(int r, int g, int b) {
    const int32_t Y = (38 * r + 76 * g + 14 * b) >> 7;
    return {Y, r - Y, b - Y};
}

class StageTest : public EnvTest {
protected:
    ImgSession* session = nullptr;
    ImgTransform t{};
    Stage* stage = nullptr;
    FakeSource* src = nullptr;
    int32_t W = 0, H = 0;

    // Creates the session and fills the transform with an RGB, 3-byte source of the given size. It
    // must run before Make.
    void Open(int32_t w, int32_t h, ImgConvRequest req = Request(-1, -1)) {
        ASSERT_EQ(ImgCreateSession(1, 1, &req, &session, kModule), 0);
        W = w, H = h;
        t.session = session;
        t.src.d = MakeImage(w, h).Desc();
        t.src.bytes = 3;
        t.offsets = OffsetsOf(IMG_PIXEL_RGB);
        t.factor = 1;
        t.sharpness = req.sharpness;
        t.filterKind = req.filterKind;
        t.resolutionClass = 1;
    }
    // Builds the stage under test with the given ring rows and puts a FakeSource holding diffs
    // above it as its upstream.
    void Make(int32_t (*maker)(ImgTransform*, Stage**, int32_t), int32_t rows, std::vector<int32_t> diffs) {
        ASSERT_EQ(maker(&t, &stage, rows), 0);
        src = NewRecord<FakeSource>();
        src->W = W, src->H = H;
        src->d = std::move(diffs);
        stage->up = src;
    }
    // Tests that loop destroy their stage and session themselves and null the pointers, so that
    // nothing is freed twice here.
    void TearDown() override {
        if (stage) {
            EXPECT_EQ(stage->Destroy(), 0);
        }
        FreeRecord(t.curves);
        if (session) {
            EXPECT_EQ(ImgDestroySession(session), 0);
        }
        EnvTest::TearDown();
    }
    // Byte triples (or difference triples) of a rectangle, row by row.
    std::vector<int32_t> Read(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool diffs = false) {
        std::vector<int32_t> out;
        stage->BeginRect(x0, y0, x1, y1);
        for (int32_t y = y0; y <= y1; ++y) {
            uint8_t* b = nullptr;
            int32_t* d = nullptr;
            if (y == y0)
                stage->FirstRow(diffs ? nullptr : &b, diffs ? &d : nullptr);
            else
                stage->NextRow(diffs ? nullptr : &b, diffs ? &d : nullptr);
            for (int32_t i = 0; i < 3 * (x1 - x0 + 1); ++i) out.push_back(diffs ? d[i] : b[i]);
        }
        return out;
    }
    // Compares every rectangle in `rects` with the reference f(x, y) -> triple.
    void Check(const std::function<std::array<int32_t, 3>(int32_t, int32_t)>& f,
               std::vector<std::array<int32_t, 4>> rects, bool diffs = false) {
        for (auto [x0, y0, x1, y1] : rects) {
            std::vector<int32_t> got = Read(x0, y0, x1, y1, diffs);
            size_t i = 0;
            for (int32_t y = y0; y <= y1; ++y)
                for (int32_t x = x0; x <= x1; ++x, i += 3) {
                    const std::array<int32_t, 3> want = f(x, y);
                    ASSERT_EQ(got[i], want[0]) << x << "," << y << " in " << x0 << "," << y0 << "-" << x1 << "," << y1;
                    ASSERT_EQ(got[i + 1], want[1]) << x << "," << y;
                    ASSERT_EQ(got[i + 2], want[2]) << x << "," << y;
                }
        }
    }
    // With smooth set, the image becomes a checkerboard of smooth-by-smooth cells in which
    // alternate cells hold nearly constant colour (red 120..127, green 100, blue 90..97). Example,
    // smooth=3: pixel (3, 0) has (1 + 0) % 2 = 1, so it falls in a near-constant cell.
    std::vector<int32_t> RandomDiffs(unsigned seed, int smooth = 0) {
        std::mt19937 rng(seed);
        std::vector<int32_t> d(3 * (size_t)W * H);
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                int r = (int)(rng() % 256), g = (int)(rng() % 256), b = (int)(rng() % 256);
                if (smooth && ((x / smooth + y / smooth) % 2)) r = 120 + (int)(rng() % 8), g = 100, b = 90 + (int)(rng() % 8);
                auto t3 = Diff(r, g, b);
                std::copy(t3.begin(), t3.end(), &d[3 * ((size_t)y * W + x)]);
            }
        return d;
    }
    // Clamping the coordinates reproduces the edge repetition of the source, so reference windows
    // can reach past the image.
    std::array<int32_t, 3> At(const std::vector<int32_t>& d, int32_t x, int32_t y) const {
        x = ClampI(x, 0, W - 1), y = ClampI(y, 0, H - 1);
        const int32_t* p = &d[3 * ((size_t)y * W + x)];
        return {p[0], p[1], p[2]};
    }
    std::array<int32_t, 3> Bytes(const std::array<int32_t, 3>& d) const {
        uint8_t b[3];
        DiffToBytes(d[0], d[1], d[2], b);
        return {b[0], b[1], b[2]};
    }
};

}  // namespace

// ---- colour adjustment ---------------------------------------------------------

TEST_F(StageTest, AdjustmentKernelsMatchTheirFormulas) {
    std::mt19937 rng(5);
    for (int32_t kind : {0, 3}) {
        for (int32_t bits = 0; bits < 8; ++bits) {
            for (int sat = 0; sat < 2; ++sat) {
                // Kind 3 is run only with no correction bits, since its reference ignores them.
                if (kind == 3 && bits) continue;
                Open(23, 5);
                t.conv.kind = kind;
                t.conv.corrections = bits;
                t.conv.features = sat ? 7 : 3;
                t.curves = NewRecord<CurveSet>();
                CurveSet& cs = *t.curves;
                cs.saturationGain = 20 + (int32_t)(rng() % 100);
                for (auto& g : cs.c)
                    for (auto& c : g) {
                        for (auto& v : c) v = (uint8_t)(rng() % 256);
                        // Every curve keeps 0 at 0 and 255 at 255, whatever values lie in between.
                        c[0] = 0, c[255] = 255;
                    }
                std::vector<int32_t> d = RandomDiffs(bits + 10 * sat);
                Make(MakeAdjustStage, 1, d);
                auto ref = [&](int32_t x, int32_t y) -> std::array<int32_t, 3> {
                    const std::array<int32_t, 3> s = Bytes(At(d, x, y));
                    // The curves are indexed at ch + 1, so entry 0 of each group is never read by
                    // the reference.
                    auto K = [&](int g, int ch, int v) { return (int32_t)cs.c[g][ch + 1][v]; };
                    int32_t o[3];
                    if (kind == 3) {
                        const int32_t Y = (38 * s[0] + 76 * s[1] + 14 * s[2]) >> 7;
                        for (int k = 0; k < 3; ++k) o[k] = K(CURVES_BASE, k, Y);
                    } else {
                        int32_t c[3];
                        for (int k = 0; k < 3; ++k) c[k] = K(CURVES_BASE, k, s[k]);
                        std::vector<std::array<int32_t, 3>> res;
                        auto blend = [&](int group, int32_t w, int shift, int32_t total) {
                            std::array<int32_t, 3> r;
                            for (int k = 0; k < 3; ++k) r[k] = (w * K(group, k, s[k]) + (total - w) * c[k]) >> shift;
                            return r;
                        };
                        const std::array<int32_t, 3> plain = {c[0], c[1], c[2]};
                        if (bits & 1) {
                            // Green correction weight, out of 256. Example: c = (50, 200, 50)
                            // gives (400 - 100) * 128 / 200 = 192.
                            int32_t w = c[1] == 0 ? 0 : std::min(((2 * c[1] - c[2] - c[0]) * 128) / c[1], 256);
                            res.push_back(w > 0 ? blend(CURVES_GREEN, w, 8, 256) : plain);
                        }
                        if (bits & 2) {
                            int32_t w = c[2] == 0 ? 0 : std::min(((2 * c[2] - c[0] - c[1]) * 192) / c[2], 256);
                            res.push_back(w > 0 ? blend(CURVES_BLUE, w, 8, 256) : plain);
                        }
                        // Red correction weight is c[0] - 128 out of 128. Example: c[0] = 255
                        // gives 127/128, and 128 or below leaves the base curves alone.
                        if (bits & 4) res.push_back(c[0] > 128 ? blend(CURVES_RED, c[0] - 128, 7, 128) : plain);
                        for (int k = 0; k < 3; ++k) {
                            // Several corrections are averaged: two by a shift, three by integer
                            // division.
                            if (res.empty()) o[k] = c[k];
                            if (res.size() == 1) o[k] = res[0][k];
                            if (res.size() == 2) o[k] = (res[0][k] + res[1][k]) >> 1;
                            if (res.size() == 3) o[k] = (res[0][k] + res[1][k] + res[2][k]) / 3;
                        }
                    }
                    if (sat) {
                        const int32_t Y = (38 * o[0] + 76 * o[1] + 14 * o[2]) >> 7;
                        const int32_t mx = std::max({o[0], o[1], o[2]}), mn = std::min({o[0], o[1], o[2]});
                        int32_t S = mx == mn ? 0
                                    : mx + mn < 256 ? (mx - mn) * 256 / (mx + mn)
                                                    : (mx - mn) * 256 / (510 - mx - mn);
                        // g equals A at S = 128 and drops as S moves away from it. Example: S = 0
                        // and A = 128 give 128 - (16384 * 128 >> 14) = 0. Red then takes only half
                        // of g.
                        const int32_t A = cs.saturationGain, g = A - (((S - 128) * (S - 128) * A) >> 14);
                        o[0] += ((o[0] - Y) * (g / 2)) >> 8;
                        o[1] += ((o[1] - Y) * g) >> 8;
                        o[2] += ((o[2] - Y) * g) >> 8;
                    }
                    return {Clamp255(o[0]), Clamp255(o[1]), Clamp255(o[2])};
                };
                Check(ref, {{0, 0, 22, 4}, {5, 2, 9, 3}, {20, 1, 22, 1}});
                // The difference form agrees with the bytes.
                Check([&](int32_t x, int32_t y) { auto b = ref(x, y); return Diff(b[0], b[1], b[2]); }, {{3, 0, 22, 4}},
                      true);
                // Per-iteration cleanup, with each pointer nulled so that TearDown skips it.
                stage->Destroy();
                stage = nullptr;
                FreeRecord(t.curves);
                t.curves = nullptr;
                ImgDestroySession(session);
                session = nullptr;
            }
        }
    }
}

TEST_F(StageTest, AdjustmentWorkedCases) {
    Open(4, 1);
    t.conv.kind = 0;
    // The base group is the identity and every other group inverts. Grey at 90: the green weight
    // is (180 - 180) * 128 / 90 = 0, red 90 is not above 128, and both plain results average to
    // 90.
    t.conv.corrections = 5;   // green + red
    t.conv.features = 7;
    t.curves = NewRecord<CurveSet>();
    CurveSet& cs = *t.curves;
    cs.saturationGain = 128;
    for (int g = 0; g < 4; ++g)
        for (int k = 0; k < 4; ++k)
            for (int v = 0; v < 256; ++v) cs.c[g][k][v] = g == 0 ? (uint8_t)v : (uint8_t)(255 - v);
    std::vector<int32_t> d;
    for (auto px : {Diff(90, 90, 90), Diff(0, 255, 0), Diff(255, 0, 0), Diff(128, 0, 0)}) d.insert(d.end(), px.begin(), px.end());
    Make(MakeAdjustStage, 1, d);
    std::vector<int32_t> got = Read(0, 0, 3, 0);
    const std::vector<int32_t> want = {
        90, 90, 90,      // grey stays grey: no correction applies, saturation gain 0
        127, 127, 127,   // pure green: green curves in full, averaged with the base
        128, 126, 126,   // red at 255: red curves weighted 127/128, then a small lift
        128, 1, 0,       // red at 128 (green 1 after the difference form): no correction, no gain
    };
    EXPECT_EQ(got, want);
}

// ---- smoothing -------------------------------------------------------------------

namespace {

// Straightforward smoothing of pixel (x, y) of `d` with window n.
std::array<int32_t, 3> SmoothRef(const std::function<std::array<int32_t, 3>(int32_t, int32_t)>& at, int32_t W,
                                 int32_t n, int32_t x, int32_t y) {
    const std::array<int32_t, 3> c = at(x, y);
    if (x < 4 || W <= 4) return c;
    const int32_t r = n / 2;
    // Window 9 sums 81 values over 77, window 7 sums 49 over 46, and window 3 sums 9 over 8.
    // Example: a uniform 40 gives 3240 / 77 = 42.
    const int32_t divisor = n == 9 ? 77 : (n == 7 ? 46 : 8);
    auto Yv = [&](int32_t dx, int32_t dy) { return at(x + dx, y + dy)[0]; };
    int32_t G1, G2;
    if (n == 3) {
        G1 = std::abs(Yv(-1, 0) + Yv(0, -1) - Yv(1, 0) - Yv(0, 1));
        G2 = std::abs(Yv(1, 0) + Yv(0, -1) - Yv(0, 1) - Yv(-1, 0));
    } else {
        G1 = std::abs(Yv(-2, 1) + Yv(1, -2) + Yv(-1, 0) + Yv(0, -1) - Yv(-1, 2) - Yv(2, -1) - Yv(1, 0) - Yv(0, 1));
        G2 = std::abs(Yv(-1, -2) + Yv(2, 1) + Yv(1, 0) + Yv(0, -1) - Yv(1, 2) - Yv(-2, -1) - Yv(-1, 0) - Yv(0, 1));
    }
    std::array<int32_t, 3> E;
    for (int k = 0; k < 3; ++k) {
        auto v = [&](int32_t dx, int32_t dy) { return at(x + dx, y + dy)[k]; };
        if (G1 > G2 && G1 > 64)
            E[k] = (v(1, -1) + v(-1, 1) + v(0, 0)) / 3;
        else if (G2 > G1 && G2 > 64)
            E[k] = (v(-1, -1) + v(1, 1) + v(0, 0)) / 3;
        else
            E[k] = (24 * v(0, 0) + v(-1, -1) + v(0, -1) + v(1, -1) + v(-1, 0) + v(1, 0) + v(-1, 1) + v(0, 1) +
                    v(1, 1)) >> 5;
    }
    const int32_t e = E[0], g = c[0];
    std::array<int32_t, 3> out;
    // Example: e = g = 100 gives (255 - 93) * 124 + 39 * 132 = 25236, and 25236 >> 8 = 98.
    out[0] = ((255 - (((255 - e) * (255 - g)) >> 8)) * (112 + (e >> 3)) + ((g * e) >> 8) * (144 - (e >> 3))) >> 8;
    for (int k = 1; k <= 2; ++k) {
        std::vector<int32_t> s;
        // Sparse samples plus the centre: 25 for window 9, 17 for window 7 and 9 for window 3. If
        // their spread is above 32, the centre is replaced by E and the median is taken; otherwise
        // the box average is used with E in place of the centre.
        std::vector<int32_t> offs = n == 9 ? std::vector<int32_t>{-4, -2, 0, 2, 4}
                                    : n == 7 ? std::vector<int32_t>{-3, -1, 1, 3}
                                             : std::vector<int32_t>{-1, 0, 1};
        for (int32_t dy : offs)
            for (int32_t dx : offs)
                if (dx || dy) s.push_back(at(x + dx, y + dy)[k]);
        s.push_back(c[k]);
        if (*std::max_element(s.begin(), s.end()) - *std::min_element(s.begin(), s.end()) <= 32) {
            int64_t box = 0;
            for (int32_t dy = -r; dy <= r; ++dy)
                for (int32_t dx = -r; dx <= r; ++dx) box += at(x + dx, y + dy)[k];
            out[k] = (int32_t)((box - c[k] + E[k]) / divisor);
        } else {
            s.back() = E[k];
            std::sort(s.begin(), s.end());
            out[k] = s[s.size() / 2];
        }
    }
    return out;
}

}  // namespace

TEST_F(StageTest, SmoothingMatchesItsFormulasForEachWindow) {
    struct Case {
        int32_t w, h, n;
    } cases[] = {{1000, 12, 9}, {999, 14, 7}, {40, 30, 3}};
    for (const Case& c : cases) {
        Open(c.w, c.h);
        std::vector<int32_t> d = RandomDiffs((unsigned)c.w, 3);
        Make(MakeSmoothStage, 1, d);
        auto at = [&](int32_t x, int32_t y) { return At(d, x, y); };
        auto ref = [&](int32_t x, int32_t y) { return SmoothRef(at, W, c.n, x, y); };
        // The whole image, an inner block, and the bottom-right corner, where the windows reach
        // past the edges.
        Check(ref, {{0, 0, W - 1, H - 1}, {7, 3, 20, 9}, {W - 6, H - 3, W - 1, H - 1}}, true);
        Check([&](int32_t x, int32_t y) { return Bytes(ref(x, y)); }, {{0, 0, 30, 5}});
        stage->Destroy();
        stage = nullptr;
        ImgDestroySession(session);
        session = nullptr;
    }
}

// Colour differences beyond 16 bits in some windows and not in others:
// both ways of taking the median, mixed along a row.
TEST_F(StageTest, SmoothingMediansOfWideValues) {
    Open(1000, 12);
    std::vector<int32_t> d = RandomDiffs(21);
    // Three pixels in every seven get their colour differences scaled, so windows holding them
    // exceed 16 bits while neighbouring windows stay narrow.
    for (size_t k = 0; k < d.size(); k += 3)
        if ((k / 3) % 7 < 3) d[k + 1] *= 300, d[k + 2] *= -200;
    Make(MakeSmoothStage, 1, d);
    auto at = [&](int32_t x, int32_t y) { return At(d, x, y); };
    Check([&](int32_t x, int32_t y) { return SmoothRef(at, W, 9, x, y); }, {{0, 0, W - 1, H - 1}}, true);
}

// Row by row and pixel by pixel give the same differences, for each window,
// with values up to the edge of what the row-wise way takes and some rows
// beyond it (their windows go pixel by pixel).
TEST_F(StageTest, SmoothingRowWiseMatchesPixelwise) {
    struct Case {
        int32_t w, h;
    } cases[] = {{1000, 24}, {999, 20}, {60, 16}};
    for (const Case& c : cases) {
        Open(c.w, c.h);
        std::vector<int32_t> d = RandomDiffs((unsigned)c.h, 3);
        std::mt19937 rng(c.w);
        for (size_t k = 0; k < d.size(); k += 3) {
            const int32_t y = (int32_t)(k / 3 / c.w);
            // About one value in five is set at or near the 16383 / -16384 limits. Rows 5 and 13
            // sometimes get values one beyond them.
            if (rng() % 5 == 0) d[k + 1] = rng() % 2 ? 16383 : -16384, d[k + 2] = (int32_t)(rng() % 32768) - 16384;
            if ((y == 5 || y == 13) && rng() % 50 == 0) d[k + 1] = y == 5 ? 16384 : -16385;
        }
        Make(MakeSmoothStage, 1, d);
        const std::vector<int32_t> rowWise = Read(0, 0, W - 1, H - 1, true);
        g_ImgSmoothPixelwise = true;
        const std::vector<int32_t> pixelwise = Read(0, 0, W - 1, H - 1, true);
        // Reset before the assertion, so the switch is off again even when the comparison fails.
        g_ImgSmoothPixelwise = false;
        ASSERT_EQ(rowWise, pixelwise) << c.w;
        stage->Destroy();
        stage = nullptr;
        ImgDestroySession(session);
        session = nullptr;
    }
}

TEST_F(StageTest, SmoothingWorkedCases) {
    Open(1000, 10);
    std::vector<int32_t> d;
    for (int i = 0; i < 1000 * 10; ++i) d.insert(d.end(), {100, 40, -8});
    Make(MakeSmoothStage, 1, d);
    std::vector<int32_t> got = Read(0, 0, 12, 2, true);
    // Left four columns unchanged; a uniform D1 of 40 leaves as 81 x 40 / 77.
    EXPECT_EQ(got[1], 40);
    EXPECT_EQ(got[3 * 3 + 1], 40);
    EXPECT_EQ(got[3 * 4 + 1], 42);
    // -648 / 77 truncates toward zero, giving -8.
    EXPECT_EQ(got[3 * 4 + 2], (81 * -8) / 77);
    EXPECT_EQ(got[3 * 4], ((255 - ((155 * 155) >> 8)) * (112 + 12) + ((100 * 100) >> 8) * (144 - 12)) >> 8);
}

TEST_F(StageTest, SmoothingPassesNarrowImages) {
    Open(4, 6);
    std::vector<int32_t> d = RandomDiffs(9);
    Make(MakeSmoothStage, 1, d);
    // Width 4 is at the pass-through limit, so every pixel comes back unchanged.
    Check([&](int32_t x, int32_t y) { return At(d, x, y); }, {{0, 0, 3, 5}}, true);
}

// ---- lightening -------------------------------------------------------------------

TEST_F(StageTest, LighteningMatchesWeightedAverage) {
    for (int32_t sharpness : {0, 5, 10}) {
        Open(31, 17, Request(0, 1, sharpness));
        std::vector<int32_t> d = RandomDiffs((unsigned)sharpness + 3, 4);
        Make(MakeLightenStage, 1, d);
        int32_t w[9];
        uint32_t Q;
        // Separable 9-tap weights, with Q as the divisor of their product sum.
        LightenWeights(sharpness, w, &Q);
        auto ref = [&](int32_t x, int32_t y) -> std::array<int32_t, 3> {
            std::array<int32_t, 3> c = Bytes(At(d, x, y));
            std::array<uint32_t, 3> b{};
            for (int k = 0; k < 3; ++k) {
                uint32_t S = 0;
                for (int dy = -4; dy <= 4; ++dy)
                    for (int dx = -4; dx <= 4; ++dx)
                        S += (uint32_t)(w[dx + 4] * w[dy + 4] * Bytes(At(d, x + dx, y + dy))[k]);
                b[k] = S / Q;
            }
            // The blur is kept only when it is brighter overall than the centre, so darkening is
            // never applied.
            if (b[0] + b[1] + b[2] > (uint32_t)(c[0] + c[1] + c[2])) return {(int32_t)b[0], (int32_t)b[1], (int32_t)b[2]};
            return c;
        };
        Check(ref, {{0, 0, 30, 16}, {6, 5, 12, 9}, {27, 14, 30, 16}});
        stage->Destroy();
        stage = nullptr;
        ImgDestroySession(session);
        session = nullptr;
    }
}

TEST_F(StageTest, LighteningWorkedCases) {
    Open(11, 11, Request(0, 1, 0));
    std::vector<int32_t> d;
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 11; ++x) {
            auto px = (x == 5 && y == 5) ? Diff(0, 0, 0) : (x == 2 && y == 2 ? Diff(255, 255, 255) : Diff(60, 60, 60));
            d.insert(d.end(), px.begin(), px.end());
        }
    Make(MakeLightenStage, 1, d);
    std::vector<int32_t> got = Read(0, 0, 10, 10);
    auto px = [&](int x, int y) { return got[3 * (y * 11 + x)]; };
    EXPECT_GT(px(5, 5), 50);    // the black speck gives way
    // A blur around the white speck would be darker than it, so it stays 255.
    EXPECT_EQ(px(2, 2), 255);   // the white one stays
    EXPECT_EQ(px(10, 0), 60);   // uniform: unchanged
}

// ---- sharpening ---------------------------------------------------------------------

TEST_F(StageTest, SharpeningMatchesUnsharpMask) {
    Open(29, 13);
    t.curves = NewRecord<CurveSet>();
    t.curves->strength = 300;
    t.curves->threshold = 12;
    std::vector<int32_t> d = RandomDiffs(77, 3);
    Make(MakeSharpenStage, 1, d);
    // 1 + 4 + 8 + 4 + 1 = 18, and 18 * 18 = 324 is the blur divisor.
    const int32_t K[5] = {1, 4, 8, 4, 1};
    auto ref = [&](int32_t x, int32_t y) -> std::array<int32_t, 3> {
        std::array<int32_t, 3> c = At(d, x, y);
        int32_t Y = c[0];
        if (x >= 2) {
            const int32_t dx = Y - At(d, x + 1, y)[0], dy = Y - At(d, x, y + 1)[0];
            // The gradient uses the right and lower neighbours and must be strictly above the
            // threshold. Only luma changes; the colour differences pass through.
            if ((int32_t)ISqrt(dx * dx + dy * dy) > 12) {
                int32_t blur = 0;
                for (int r = -2; r <= 2; ++r)
                    for (int q = -2; q <= 2; ++q) blur += K[r + 2] * K[q + 2] * At(d, x + q, y + r)[0];
                blur /= 324;
                Y = Clamp255(Y + (((Y - blur) * 300) >> 8));
            }
        }
        return Bytes({Y, c[1], c[2]});
    };
    Check(ref, {{0, 0, 28, 12}, {3, 4, 9, 6}, {25, 10, 28, 12}});
}

TEST_F(StageTest, SharpeningThreshold) {
    Open(8, 3);
    t.curves = NewRecord<CurveSet>();
    t.curves->strength = 256;
    t.curves->threshold = 20;
    // Row: luma steps of exactly 20 then 21 to the right neighbour.
    std::vector<int32_t> d;
    for (int y = 0; y < 3; ++y)
        for (int32_t Y : {100, 100, 100, 120, 100, 100, 121, 100}) d.insert(d.end(), {Y, 0, 0});
    Make(MakeSharpenStage, 1, d);
    std::vector<int32_t> got = Read(0, 1, 7, 1);
    // Column 3 has dx = 120 - 100 = 20 and dy = 0, so sqrt 20 does not exceed 20. Column 6 has a
    // step of 21.
    EXPECT_EQ(got[3 * 3], 120);   // gradient 20: left alone
    EXPECT_NE(got[3 * 6], 121);   // gradient 21: sharpened
    EXPECT_EQ(got[3 * 0], 100);
}

// ---- screen pattern -------------------------------------------------------------------

TEST_F(StageTest, ScreenPatternTilesFromTheOrigin) {
    env.AddPattern(3, 128, [](int x, int y) { return (x * 7 + y * 13) % 256; });
    env.AddPattern(2, 128, [](int x, int y) { return 255; });
    env.AddPattern(1, 128, [](int x, int y) { return 0; });
    Open(300, 140, Request(0, 2, 10));
    std::vector<int32_t> d = RandomDiffs(4);
    Make(MakeScreenStage, 1, d);
    uint8_t T[256];
    BuildContrastTable(60, T);
    auto ref = [&](int32_t x, int32_t y) -> std::array<int32_t, 3> {
        std::array<int32_t, 3> c = Bytes(At(d, x, y));
        // The pattern is indexed by x % 128 and y % 128. The rectangle starting at (130, 129)
        // therefore checks that the tiling is anchored at the image origin, not at the rectangle.
        const int32_t off = (T[((x % 128) * 7 + (y % 128) * 13) % 256] - 220) >> 1;
        return {Clamp255(c[0] + off), Clamp255(c[1] + off), Clamp255(c[2] + off)};
    };
    Check(ref, {{0, 0, 299, 139}, {130, 129, 140, 135}});
}
