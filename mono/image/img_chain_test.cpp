// Whole chains: enlargement against its formulas, the same output whether an
// image comes in one band or many, failures of memory, and the platform's
// memory and resources.
#include <algorithm>
#include <array>

#include "img_test_support.h"
#include "win/module_table.h"

using namespace img;
using namespace imgtest;

namespace {

// Enlarged image of `src` by the stage's formulas, with weights of `column`.
Image RefEnlarge(const Image& src, int32_t k, int32_t column) {
    // EW = (W - 1) * k + 1, so 70 columns at k = 2 give 139.
    const int32_t W = src.w, H = src.h, EW = (W - 1) * k + 1, EH = (H - 1) * k + 1;
    Image out = MakeImage(EW, EH, src.type);
    auto diff = [&](int32_t x, int32_t y) {
        uint8_t p[3];
        src.Rgb(ClampI(x, 0, W - 1), ClampI(y, 0, H - 1), p);
        // The luma weights sum to 128, so >> 7 keeps Y within a byte. Red and blue are carried as
        // differences from Y.
        const int32_t Y = (38 * p[0] + 76 * p[1] + 14 * p[2]) >> 7;
        return std::array<int32_t, 3>{Y, p[0] - Y, p[2] - Y};
    };
    for (int32_t Yo = 0; Yo < EH; ++Yo)
        for (int32_t Xo = 0; Xo < EW; ++Xo) {
            // x and y pick the source sample; j and i are the phases. Phase 0 falls exactly on a
            // sample.
            const int32_t x = Xo / k, j = Xo % k, y = Yo / k, i = Yo % k;
            // Identity taps in units of 1/1024, used where a phase is 0.
            int32_t v[4] = {0, 1024, 0, 0}, h[4] = {0, 1024, 0, 0};
            if (i) TapWeights(k, i, column, v);
            if (j) TapWeights(k, j, column, h);
            int32_t L;
            if (!i && !j) {
                L = diff(x, y)[0];
            } else if (!i) {
                int32_t s = 0;
                // One-direction sums round with + 512 >> 10, and the taps start one sample before
                // x.
                for (int c = 0; c < 4; ++c) s += h[c] * diff(x + c - 1, y)[0];
                L = (s + 512) >> 10;
            } else if (!j) {
                int32_t s = 0;
                for (int r = 0; r < 4; ++r) s += v[r] * diff(x, y + r - 1)[0];
                L = (s + 512) >> 10;
            } else {
                // Both phases multiply two 1024 scales, so the sum is in 2^20 units, rounded with
                // 524288. int64 keeps the nested products in range.
                int64_t s = 0;
                for (int c = 0; c < 4; ++c) {
                    int64_t V = 0;
                    for (int r = 0; r < 4; ++r) V += v[r] * diff(x + c - 1, y + r - 1)[0];
                    s += h[c] * V;
                }
                L = (int32_t)((s + 524288) >> 20);
            }
            // The colour differences come from the nearest sample. It is the next sample once the
            // phase passes half, for example k = 3, j = 2 gives 4 > 3.
            const std::array<int32_t, 3> d = diff(x + (2 * j > k), y + (2 * i > k));
            uint8_t b[3];
            DiffToBytes(L, d[1], d[2], b);
            out.Set(Xo, Yo, b[0], b[1], b[2]);
        }
    return out;
}

// Opens an enlarging transform of factor k on an image of w x h.
ImgTransform* OpenEnlarging(ImgSession* s, int w, int h, int32_t wantK) {
    int32_t k = 0, code = 0;
    // 600 dpi: source rows drawn 4, 6 or 20 times higher give factors 2, 3, 4.
    const uint32_t dh = (uint32_t)h * (wantK == 2 ? 4 : wantK == 3 ? 6 : 20);
    ImgTransform* t = OpenChain(s, Picture(w, h), 1, &k, 600, dh, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(k, wantK);
    return t;
}

}  // namespace

class ImgChain : public EnvTest {};

TEST_F(ImgChain, EnlargementWorkedValues) {
    // Linear, factor 2: between grey 100 and grey 201 lies 151.
    ImgSession* s = nullptr;
    // Conversion is off, so only the enlargement stage runs.
    ASSERT_EQ(ImgCreateSession(0, 1, nullptr, &s, kModule), 0);
    ImgTransform* t = OpenEnlarging(s, 70, 64, 2);
    ASSERT_NE(t, nullptr);
    Image band = MakeImage(70, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 70; ++x) band.Set(x, y, x ? 201 : 100, x ? 201 : 100, x ? 201 : 100);
    ImgDescription bd = band.Desc();
    ASSERT_EQ(ImgAddOutputBand(t, 0, 0, &bd, band.px.data()), 0);
    Image out = ReadRect(t, 0, 0, 3, 3);
    uint8_t p[3];
    out.Rgb(1, 0, p);
    // Phase 1 between 100 and 201 gives 150.5, rounded to 151.
    EXPECT_EQ(p[0], 151);
    out.Rgb(1, 1, p);
    EXPECT_EQ(p[1], 151);
    out.Rgb(0, 1, p);
    // Column 0 lies on a sample and the rows are identical, so the value stays 100.
    EXPECT_EQ(p[2], 100);
    ImgCloseTransform(t);
    ImgDestroySession(s);

    // Cubic, sharpness 0: a grey step overshoots and is clamped.
    ImgConvRequest req = Request(-1, 0, 0);
    ASSERT_EQ(ImgCreateSession(1, 1, &req, &s, kModule), 0);
    t = OpenEnlarging(s, 70, 64, 2);
    ASSERT_NE(t, nullptr);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 70; ++x) band.Set(x, y, x < 2 ? 0 : 255, x < 2 ? 0 : 255, x < 2 ? 0 : 255);
    ASSERT_EQ(ImgAddOutputBand(t, 0, 0, &bd, band.px.data()), 0);
    out = ReadRect(t, 0, 0, 8, 2);
    for (int y = 0; y < 2; ++y) {
        out.Rgb(3, y, p);
        EXPECT_EQ(p[0], 128);   // (704 x 255 - 192 x 255 + 512) >> 10
        out.Rgb(5, y, p);
        EXPECT_EQ(p[0], 255);   // 303
        out.Rgb(1, y, p);
        EXPECT_EQ(p[0], 0);     // -48
    }
    ImgCloseTransform(t);
    ImgDestroySession(s);
}

TEST_F(ImgChain, EnlargementMatchesItsFormulas) {
    struct Case {
        int32_t k, filter, sharpness, column;
    } cases[] = {{2, -1, 5, 0}, {3, -1, 5, 0}, {4, -1, 5, 0}, {2, 0, 0, 1}, {3, 0, 5, 2}, {4, 0, 10, 3}, {3, 0, 10, 3}};
    for (const Case& c : cases) {
        ImgConvRequest req = Request(-1, c.filter, c.sharpness);
        ImgSession* s = nullptr;
        ASSERT_EQ(ImgCreateSession(1, 1, &req, &s, kModule), 0);
        const int W = 70, H = 64;
        ImgTransform* t = OpenEnlarging(s, W, H, c.k);
        ASSERT_NE(t, nullptr);
        // A different picture seed for each k.
        Image band = Picture(W, H, IMG_PIXEL_RGB, 7 + c.k);
        ImgDescription bd = band.Desc();
        ASSERT_EQ(ImgAddOutputBand(t, 0, 0, &bd, band.px.data()), 0);
        const Image want = RefEnlarge(band, c.k, c.column);
        const int EW = want.w, EH = want.h;
        ASSERT_EQ((uint32_t)EW, t->enl.d.width);
        // The whole image, and rectangles starting at every row and column phase.
        for (auto [x, y, w, h] : std::vector<std::array<int, 4>>{
                 {0, 0, EW, EH}, {1, 1, 9, 7}, {EW - 5, EH - 6, 5, 6}, {c.k + 1, 3, 20, 11}}) {
            Image got = ReadRect(t, x, y, w, h);
            for (int yy = 0; yy < h; ++yy)
                for (int xx = 0; xx < w; ++xx) {
                    uint8_t a[3], b[3];
                    got.Rgb(xx, yy, a);
                    want.Rgb(x + xx, y + yy, b);
                    ASSERT_EQ(std::memcmp(a, b, 3), 0) << "k " << c.k << " col " << c.column << " at " << x + xx
                                                       << "," << y + yy << " in " << x << "," << y;
                }
        }
        ImgCloseTransform(t);
        ImgDestroySession(s);
    }
}

namespace {

// The assembled output and the first nonzero code met.
struct Converted {
    Image out;
    int32_t code = 0;
};

// Converts `pic` through a transform of `s`: statistics in strips of
// `statRows` rows, bands of the heights in `bandRows` (cycled), rectangles of
// `readRows` rows split at column `split`; bands wholly above what the next
// rectangle needs are released as the reading goes down.
Converted Convert(ImgSession* s, const Image& pic, uint32_t mode, uint32_t dh, int statRows,
                  std::vector<int> bandRows, int readRows, int split) {
    Converted r;
    ImgTransform* t = nullptr;
    if ((r.code = ImgOpenTransform(s, nullptr, &t)) != 0) return r;
    ImgDescription src = pic.Desc(), dst = src;
    dst.height = dh;
    uint32_t res = 600u << 16;
    int32_t m[4], k = 0;
    if ((r.code = ImgSetupTransform(t, mode, &src, &dst, &res, 1, &m[0], &m[1], &m[2], &m[3], &k, 1, 0)) != 0) {
        ImgCloseTransform(t);
        return r;
    }
    // Statistics go in strips while no earlier call has failed.
    for (int y = 0; y < pic.h && r.code == 0; y += statRows) {
        ImgDescription piece = src;
        piece.height = (uint32_t)std::min(statRows, pic.h - y);
        r.code = ImgWriteSource(t, 0, y, &piece, pic.Row(y), 0);
    }
    if (r.code == 0) r.code = ImgWriteSource(t, 0, 0, nullptr, nullptr, 1);
    // Band heights cycle through bandRows; i advances in the step, so the height and the step use
    // the same entry.
    for (int y = 0, i = 0; y < pic.h && r.code == 0; y += bandRows[i++ % bandRows.size()]) {
        ImgDescription band = src;
        band.height = (uint32_t)std::min(bandRows[i % bandRows.size()], pic.h - y);
        r.code = ImgAddOutputBand(t, 0, y, &band, pic.Row(y));
    }
    // The output size comes from the transform's destination after set-up.
    const int OW = (int)t->dst.d.width, OH = (int)t->dst.d.height;
    r.out = MakeImage(OW, OH, pic.type);
    for (int y = 0; y < OH && r.code == 0; y += readRows) {
        const int h = std::min(readRows, OH - y);
        for (int part = 0; part < 2 && r.code == 0; ++part) {
            // The left part spans 0 to split and the right part split to OW. A part with no
            // columns is skipped.
            const int x0 = part ? std::min(split, OW) : 0, x1 = part ? OW : std::min(split, OW);
            if (x1 <= x0) continue;
            Image piece = MakeImage(x1 - x0, h, pic.type);
            ImgDescription d = piece.Desc();
            r.code = ImgReadOutputRect(t, &d, piece.px.data(), x0, y);
            for (int yy = 0; yy < h; ++yy)
                std::memcpy(r.out.Row(y + yy) + x0 * pic.bpp, piece.Row(yy), (size_t)(x1 - x0) * pic.bpp);
        }
        // Source rows still needed: from the next rectangle's top less the margin.
        const int nextTop = (y + readRows) / (k > 1 ? k : 1) - m[1] - 1;
        if (r.code == 0 && nextTop > 0) r.code = ImgReleaseOutputBands(t, 0, 0, pic.w, nextTop - 1);
    }
    // The close code counts only when nothing failed earlier.
    const int32_t closed = ImgCloseTransform(t);
    if (r.code == 0) r.code = closed;
    return r;
}

}  // namespace

// One conversion case: the request, pixel type, grey picture, size, set-up mode and destination
// height as a multiple of the source height.
struct BandCase {
    const char* name;
    ImgConvRequest req;
    uint32_t type;
    bool grey;
    int w, h;
    uint32_t mode, dhTimes;
};

// Lets gtest print a case by its name.
void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }

class OneBandOrMany : public EnvTest, public ::testing::WithParamInterface<BandCase> {};

TEST_P(OneBandOrMany, GiveTheSameImage) {
    const BandCase& c = GetParam();
    // Patterns 1, 2 and 3 serve the screen-pattern case, filter kind 2.
    env.AddPattern(3, 128, [](int x, int y) { return (x * 37 + y * 11) & 255; });
    env.AddPattern(2, 128, [](int x, int y) { return (x * 5 + y * 3) & 255; });
    env.AddPattern(1, 128, [](int x, int y) { return (x ^ y) & 255; });
    ImgConvRequest req = c.req;
    ImgSession* s = nullptr;
    ASSERT_EQ(ImgCreateSession(1, 1, &req, &s, kModule), 0);
    const Image pic = Picture(c.w, c.h, c.type, 11, c.grey);
    const uint32_t dh = (uint32_t)c.h * c.dhTimes;
    // Same step formula as SamplingStep; the statistics strips are 64 * step rows.
    const int step = std::min(c.w, c.h) / 1000 + 1;
    // One strip, one band and one rectangle taller than any output, split past the width so the
    // right part is skipped.
    Converted whole = Convert(s, pic, c.mode, dh, c.h, {c.h}, 1 << 20, c.w * 8);
    ASSERT_EQ(whole.code, 0);
    // Many strips, mixed band heights including a single row, and 53-row rectangles split at a
    // third, with releases as reading goes down.
    Converted banded = Convert(s, pic, c.mode, dh, 64 * step, {37, 101, 1, 250}, 53, whole.out.w / 3);
    ASSERT_EQ(banded.code, 0);
    ASSERT_EQ(whole.out.px.size(), banded.out.px.size());
    size_t diff = 0;
    while (diff < whole.out.px.size() && whole.out.px[diff] == banded.out.px[diff]) ++diff;
    EXPECT_EQ(diff, whole.out.px.size()) << "first difference at row " << diff / whole.out.stride();
    // The conversion changed the picture.
    if (c.mode == 0) {
        EXPECT_NE(whole.out.px, pic.px);
    }
    EXPECT_EQ(ImgDestroySession(s), 0);
}

// Page-sized pictures through the quicker chains; the smoothing window (the
// costly stage) on smaller ones, 9 x 9 from 1000 columns on.
INSTANTIATE_TEST_SUITE_P(
    Chains, OneBandOrMany,
    ::testing::Values(
        BandCase{"Page24BitCorrectionsSharpening", Request(0, 0, 5, 0, 7), IMG_PIXEL_RGB, false, 1100, 1400, 0, 1},
        BandCase{"Page8BitGreyEnlargedTwiceCubic", Request(2, 0, 10, 0, 0), IMG_PIXEL_BGR, true, 620, 877, 1, 4},
        BandCase{"Smoothing9x9CorrectionsSharpening", Request(0, 0, 5, 1, 7), IMG_PIXEL_RGB, false, 1000, 96, 0, 1},
        BandCase{"GreySmoothingEnlargedTwice", Request(2, 0, 10, 1, 0), IMG_PIXEL_BGR, true, 300, 220, 1, 4},
        BandCase{"Lightening32Bit", Request(1, 1, 0, 0, 3), IMG_PIXEL_BGRX, false, 300, 420, 0, 1},
        BandCase{"ScreenPattern32Bit", Request(4, 2, 5), IMG_PIXEL_XRGB, false, 300, 420, 0, 1},
        BandCase{"GreyCurvesEnlargedFourTimes", Request(3, -1, 5), IMG_PIXEL_RGB, false, 120, 90, 1, 20}),
    [](const ::testing::TestParamInfo<BandCase>& info) { return std::string(info.param.name); });

namespace {

// One whole conversion; every code it met goes to `codes`.
void Flow(const ImgConvRequest& request, bool enlarge, std::vector<int32_t>* codes) {
    // Copied because ImgCreateSession takes a non-const request.
    ImgConvRequest req = request;
    ImgSession* s = nullptr;
    int32_t r = ImgCreateSession(1, 1, &req, &s, kModule);
    codes->push_back(r);
    // Without a session there is nothing else to run.
    if (r != 0) return;
    const Image pic = Picture(48, 40, IMG_PIXEL_BGRX, 2);
    ImgTransform* t = nullptr;
    r = ImgOpenTransform(s, nullptr, &t);
    codes->push_back(r);
    if (r == 0) {
        ImgDescription src = pic.Desc(), dst = src;
        // 160 is 4 x 40, giving factor 2; 40 gives no enlargement.
        dst.height = enlarge ? 160 : 40;
        uint32_t res = 600u << 16;
        int32_t m[4], k;
        codes->push_back(ImgSetupTransform(t, 1, &src, &dst, &res, 1, &m[0], &m[1], &m[2], &m[3], &k, 1, 0));
        codes->push_back(ImgWriteSource(t, 0, 0, &src, pic.px.data(), 0));
        codes->push_back(ImgWriteSource(t, 0, 0, nullptr, nullptr, 1));
        codes->push_back(ImgAddOutputBand(t, 0, 0, &src, pic.px.data()));
        Image out = MakeImage((int)dst.width, (int)dst.height, IMG_PIXEL_BGRX);
        ImgDescription od = out.Desc();
        codes->push_back(ImgReadOutputRect(t, &od, out.px.data(), 0, 0));
        codes->push_back(ImgCloseTransform(t));
    }
    codes->push_back(ImgDestroySession(s));
}

}  // namespace

TEST_F(ImgChain, EveryFailedAllocationIsReportedAndReleased) {
    env.AddPattern(3, 128, [](int x, int) { return x; });
    env.AddPattern(2, 128, [](int x, int) { return x; });
    env.AddPattern(1, 128, [](int x, int) { return x; });
    struct Case {
        ImgConvRequest req;
        bool enlarge;
    } cases[] = {
        {Request(0, 0, 5, 1, 7), true},    // source, smoothing, adjustment, enlargement
        {Request(0, 0, 10, 1, 7), false},  // ... sharpening
        {Request(2, 1, 0), false},         // lightening
        {Request(1, 2, 5), false},         // screen pattern
    };
    for (const Case& c : cases) {
        std::vector<int32_t> codes;
        // failAt -1 lets every allocation succeed, so the first run counts them.
        env.failAt = -1;
        env.allocs = 0;
        Flow(c.req, c.enlarge, &codes);
        for (int32_t code : codes) ASSERT_EQ(code, 0);
        const int total = env.allocs;
        // At least 9 allocations have to be covered.
        ASSERT_GT(total, 8);
        // Fails each allocation in turn across a whole flow.
        for (int f = 0; f < total; ++f) {
            codes.clear();
            env.failAt = f;
            env.allocs = 0;
            Flow(c.req, c.enlarge, &codes);
            int failures = 0;
            for (int32_t code : codes) {
                // A piece that could not be sampled leaves the statistics empty: 20.
                EXPECT_TRUE(code == 0 || code == IMG_NO_MEMORY || code == IMG_NO_CHAIN || code == IMG_NO_CONVERSION)
                    << "allocation " << f << ": " << code;
                failures += code == IMG_NO_MEMORY;
            }
            // Exactly one IMG_NO_MEMORY; every other code is 0, IMG_NO_CHAIN or IMG_NO_CONVERSION.
            EXPECT_EQ(failures, 1) << "allocation " << f;
            // Nothing is left allocated after any failure.
            ASSERT_EQ(env.live, 0) << "allocation " << f;
        }
    }
}

TEST_F(ImgChain, RefusedReleasesAreReported) {
    ImgConvRequest req = Request(0, 0, 5, 1, 7);
    ImgSession* s = nullptr;
    ASSERT_EQ(ImgCreateSession(1, 1, &req, &s, kModule), 0);
    ImgTransform* t = OpenChain(s, Picture(40, 30));
    ASSERT_NE(t, nullptr);
    // Every later free is refused, and both close and destroy report it.
    env.refuseFree = true;
    EXPECT_EQ(ImgCloseTransform(t), IMG_RELEASE_FAILED);
    EXPECT_EQ(ImgDestroySession(s), IMG_RELEASE_FAILED);
    // A refused release of the statistics at the end of the pass.
    env.refuseFree = false;
    ASSERT_EQ(ImgCreateSession(1, 1, &req, &s, kModule), 0);
    ImgTransform* u = nullptr;
    ASSERT_EQ(ImgOpenTransform(s, nullptr, &u), 0);
    // The pass is opened before set-up, so the statistics are held when it ends.
    ASSERT_EQ(ImgWriteSource(u, 0, 0, nullptr, nullptr, 0), 0);
    env.refuseFree = true;
    EXPECT_EQ(ImgWriteSource(u, 0, 0, nullptr, nullptr, 1), IMG_NO_CONVERSION);   // 20 outranks the release
    env.refuseFree = false;
    EXPECT_EQ(ImgCloseTransform(u), 0);
    EXPECT_EQ(ImgDestroySession(s), 0);
}

// The platform's global memory and resource module serve the pipeline.
TEST(ImgPlatform, GlobalMemoryAndPatternResources) {
    // One buffer serves all three resources.
    static std::vector<uint8_t> bits(1078 + 128 * 128, 187);   // every value subtracts 17
    static const DelvoResource resources[] = {
        {MAKEINTRESOURCEA(IMG_PATTERN_RESOURCE_TYPE), MAKEINTRESOURCEA(1), bits.data(), (DWORD)bits.size()},
        {MAKEINTRESOURCEA(IMG_PATTERN_RESOURCE_TYPE), MAKEINTRESOURCEA(2), bits.data(), (DWORD)bits.size()},
        {MAKEINTRESOURCEA(IMG_PATTERN_RESOURCE_TYPE), MAKEINTRESOURCEA(3), bits.data(), (DWORD)bits.size()},
    };
    static DelvoModuleTable table{};
    table.resources = resources;
    table.resourceCount = 3;
    // Resource type and ids 1 to 3 are what filter kind 2 loads.
    HMODULE module = DelvoModuleFromTable("imgpatterns.dll", &table);
    ASSERT_NE(module, nullptr);
    ImgConvRequest req = Request(-1, 2, 5);
    ImgSession* s = nullptr;
    ASSERT_EQ(ImgCreateSession(1, 1, &req, &s, module), 0);
    const Image pic = Picture(64, 48);
    ImgTransform* t = OpenChain(s, pic);
    ASSERT_NE(t, nullptr);
    ImgDescription d = pic.Desc();
    ASSERT_EQ(ImgAddOutputBand(t, 0, 0, &d, pic.px.data()), 0);
    Image out = ReadRect(t, 0, 0, 64, 48);
    for (int y = 0; y < 48; y += 7)
        for (int x = 0; x < 64; x += 5) {
            uint8_t a[3], b[3];
            pic.Rgb(x, y, a);
            out.Rgb(x, y, b);
            // Each channel is lowered by 17 and clamped at 0.
            for (int c = 0; c < 3; ++c) ASSERT_EQ(b[c], std::max(0, a[c] - 17)) << x << "," << y;
        }
    EXPECT_EQ(ImgCloseTransform(t), 0);
    EXPECT_EQ(ImgDestroySession(s), 0);
    // No pattern resources in a module without them.
    static DelvoModuleTable empty{};
    req = Request(-1, 3, 5);
    // Filter kind 3 needs resource 4, and this empty table has no resources.
    EXPECT_EQ(ImgCreateSession(1, 1, &req, &s, DelvoModuleFromTable("imgempty.dll", &empty)), IMG_NO_PATTERN);
}
