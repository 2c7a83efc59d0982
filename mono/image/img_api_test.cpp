// The nine calls: argument checks, result codes, the transform's states, the
// source bands and the output head.
#include "img_test_support.h"

using namespace imgtest;
using img::ClampI;

namespace {

class ImgApi : public EnvTest {
protected:
    // Creates a session with the given conversion and enlargement switches and a request that
    // defaults to Request(-1, -1). A failure is recorded through EXPECT_EQ rather than aborting
    // the test, and the returned handle stays nullptr when creation failed.
    ImgSession* Session(uint32_t conv = 1, uint32_t enlarge = 1, ImgConvRequest req = Request(-1, -1)) {
        ImgSession* s = nullptr;
        EXPECT_EQ(ImgCreateSession(conv, enlarge, &req, &s, kModule), 0);
        return s;
    }
};

// Holds the arguments of ImgSetupTransform in one place, so each case changes a single field from
// a common base: mode 0, level 1, variant 1, plain 0, and a destination equal to the source.
struct SetupArgs {
    uint32_t mode = 0, level = 1, variant = 1, plain = 0;
    ImgDescription src{}, dst{};
    // Resolution in 16.16 fixed point, so 600 << 16 is 600 dpi. Set-up writes a new value back
    // through this field.
    uint32_t res = 600u << 16;
    // Four margins and the factor k, all written back by set-up through pointers.
    int32_t m[4] = {}, k = 0;
    // Describes a w x h picture made by MakeImage. The destination starts as a copy, so a case
    // alters only what it names.
    SetupArgs(int w = 40, int h = 30) {
        src = Image(MakeImage(w, h)).Desc();
        dst = src;
    }
    // Passes every field by address in the order the call takes them, so tests read the outputs
    // back from the same object.
    int32_t Run(ImgTransform* t) {
        return ImgSetupTransform(t, mode, &src, &dst, &res, level, &m[0], &m[1], &m[2], &m[3], &k, variant, plain);
    }
};

}  // namespace

TEST_F(ImgApi, CreateSessionChecks) {
    ImgConvRequest req = Request(-1, -1);
    // s starts non-null so the test can see that a refused call clears it.
    ImgSession* s = (ImgSession*)1;
    EXPECT_EQ(ImgCreateSession(1, 1, &req, nullptr, kModule), IMG_NULL_POINTER);
    // Enlargement 0 is refused here, while conversion 0 with enlargement 1 is accepted below.
    // Conversion only takes 0 or 1, and enlargement 7 is refused too.
    EXPECT_EQ(ImgCreateSession(0, 0, &req, &s, kModule), IMG_BAD_ARGUMENT);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(ImgCreateSession(2, 1, &req, &s, kModule), IMG_BAD_ARGUMENT);
    EXPECT_EQ(ImgCreateSession(1, 7, &req, &s, kModule), IMG_BAD_ARGUMENT);
    EXPECT_EQ(ImgCreateSession(1, 1, nullptr, &s, kModule), IMG_NULL_POINTER);
    // A null module is reported as IMG_NO_HANDLE, not as IMG_NULL_POINTER.
    EXPECT_EQ(ImgCreateSession(1, 1, &req, &s, nullptr), IMG_NO_HANDLE);
    // Without conversion the request is not read: the default one is used.
    ASSERT_EQ(ImgCreateSession(0, 1, nullptr, &s, kModule), 0);
    // The default request has mode 1 and -1 for both kinds.
    EXPECT_EQ(s->request.mode, 1u);
    EXPECT_EQ(s->request.adjustmentKind, -1);
    EXPECT_EQ(s->request.filterKind, -1);
    EXPECT_EQ(ImgDestroySession(s), 0);
    // Destroying a null session is refused with IMG_NO_HANDLE.
    EXPECT_EQ(ImgDestroySession(nullptr), IMG_NO_HANDLE);
}

// Each row gives a request, the code ImgCreateSession must return (0 or 11), and, for accepted
// requests, the sharpness the session keeps afterwards.
TEST_F(ImgApi, RequestValidation) {
    struct Case {
        uint32_t mode;
        int32_t kind, filter, sharpness;
        uint32_t smoothing, bits;
        int32_t want, sharpnessAfter;
    } cases[] = {
        {0, 0, 0, 10, 0, 7, 0, 5},      // mode 0 overwrites the sharpness with 5
        {0, 3, -1, 0, 1, 99, 0, 5},     // kind 3: correction bits not checked
        {0, 2, -1, 5, 0, 0, 11, 0},     // kind 2 is not in the restricted set
        {0, 0, 1, 5, 0, 0, 11, 0},      // nor filter kind 1
        {0, 1, 0, 5, 0, 8, 11, 0},      // bits above 7
        {0, 1, 0, 5, 2, 0, 11, 0},      // smoothing switch 2
        {1, -1, -1, 7, 0, 0, 0, 7},     // sharpness not checked without a filter
        {1, 4, 3, 10, 1, 0, 0, 10},
        {1, 2, 0, 7, 0, 0, 11, 0},      // sharpness 7 with a filter
        {1, 2, 0, 0, 0, 8, 11, 0},
        {1, 5, -1, 0, 0, 0, 11, 0},
        {1, 0, 4, 0, 0, 0, 11, 0},
        {2, 0, 0, 5, 0, 0, 11, 0},      // no such mode
    };
    // Pattern 4 at 256 lets the row with filter kind 3 pass pattern loading, so that row tests
    // only the validation.
    env.AddPattern(4, 256, [](int x, int y) { return x ^ y; });
    for (const Case& c : cases) {
        ImgConvRequest req = Request(c.kind, c.filter, c.sharpness, c.smoothing, c.bits);
        // Request() takes no mode, so the mode is set afterwards.
        req.mode = c.mode;
        ImgSession* s = nullptr;
        EXPECT_EQ(ImgCreateSession(1, 1, &req, &s, kModule), c.want) << c.mode << " " << c.kind << " " << c.filter;
        if (s) {
            EXPECT_EQ(s->request.sharpness, c.sharpnessAfter);
            // Seeded non-null so that the call must overwrite it; an accepted request must also
            // open a transform.
            ImgTransform* t = (ImgTransform*)1;
            // The same rules hold for a transform's own request.
            EXPECT_EQ(ImgOpenTransform(s, &req, &t), 0);
            EXPECT_EQ(ImgCloseTransform(t), 0);
            EXPECT_EQ(ImgDestroySession(s), 0);
        } else {
            // No session exists after a refusal. A fresh valid session therefore checks that
            // ImgOpenTransform refuses the same request with the same code and nulls t.
            ImgSession* other = Session();
            ImgTransform* t = (ImgTransform*)1;
            EXPECT_EQ(ImgOpenTransform(other, &req, &t), c.want);
            EXPECT_EQ(t, nullptr);
            ImgDestroySession(other);
        }
    }
}

// Filter kind 2 needs pattern resources 1, 2 and 3, and filter kind 3 needs resource 4 at 256. env
// counts how many patterns are locked at a time.
TEST_F(ImgApi, PatternBitmapsComeFromTheResourceModule) {
    ImgConvRequest req = Request(-1, 2);
    ImgSession* s = nullptr;
    env.AddPattern(3, 128, [](int, int) { return 0; });
    env.AddPattern(2, 128, [](int, int) { return 0; });
    // Resource 1 is missing, so creation fails; the two patterns it did find are not left locked.
    EXPECT_EQ(ImgCreateSession(1, 1, &req, &s, kModule), IMG_NO_PATTERN);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(env.patternsLocked, 0);
    env.AddPattern(1, 128, [](int, int) { return 0; });
    ASSERT_EQ(ImgCreateSession(1, 1, &req, &s, kModule), 0);
    // All three stay locked while the session lives, and ImgDestroySession unlocks them.
    EXPECT_EQ(env.patternsLocked, 3);
    EXPECT_EQ(ImgDestroySession(s), 0);
    EXPECT_EQ(env.patternsLocked, 0);
    req = Request(-1, 3);
    // Kind 3 with no resource 4 at all.
    EXPECT_EQ(ImgCreateSession(1, 1, &req, &s, kModule), IMG_NO_PATTERN);
    env.AddPattern(4, 128, [](int, int) { return 0; });   // too small for its 256 x 256 bits
    EXPECT_EQ(ImgCreateSession(1, 1, &req, &s, kModule), IMG_NO_PATTERN);
    // The refused small bitmap is not left locked either.
    EXPECT_EQ(env.patternsLocked, 0);
    // A bitmap at 256 now exists for resource 4, and creation succeeds with one pattern locked.
    env.AddPattern(4, 256, [](int, int) { return 0; });
    ASSERT_EQ(ImgCreateSession(1, 1, &req, &s, kModule), 0);
    EXPECT_EQ(env.patternsLocked, 1);
    EXPECT_EQ(ImgDestroySession(s), 0);
}

// Conversion is off and the destination equals the source, so the unchanged base ends at
// IMG_NOTHING_TO_DO. Each other code below therefore comes from a check that runs before that one.
TEST_F(ImgApi, SetupChecksInOrder) {
    ImgSession* s = Session(0, 1);   // conversion off
    ImgTransform* t = nullptr;
    // A null request opens the transform with the session's own request.
    ASSERT_EQ(ImgOpenTransform(s, nullptr, &t), 0);
    struct Case {
        const char* what;
        void (*change)(SetupArgs&);
        int32_t want;
    } cases[] = {
        {"mode 3", [](SetupArgs& a) { a.mode = 3; }, IMG_BAD_ARGUMENT},
        {"variant 2", [](SetupArgs& a) { a.variant = 2; }, IMG_BAD_ARGUMENT},
        {"plain 2", [](SetupArgs& a) { a.plain = 2; }, IMG_BAD_ARGUMENT},
        {"250 dpi", [](SetupArgs& a) { a.res = 250u << 16; }, IMG_BAD_RESOLUTION},
        {"600.5 dpi", [](SetupArgs& a) { a.res = (600u << 16) | 0x8000; }, IMG_BAD_RESOLUTION},
        {"level 2", [](SetupArgs& a) { a.level = 2; }, IMG_BAD_LEVEL},
        {"source type 3", [](SetupArgs& a) { a.src.format = 3; }, IMG_BAD_SOURCE_TYPE},
        {"source 16 bits", [](SetupArgs& a) { a.src.bitsPerPixel = 16; }, IMG_BAD_SOURCE_TYPE},
        {"4-byte type in 3 bytes", [](SetupArgs& a) { a.src.format = a.dst.format = 8; }, IMG_BAD_SOURCE_TYPE},
        {"destination type 0", [](SetupArgs& a) { a.dst.format = 0; }, IMG_BAD_DEST_TYPE},
        {"types differ", [](SetupArgs& a) { a.dst.format = 2; }, IMG_TYPES_DIFFER},
        {"zero width", [](SetupArgs& a) { a.src.width = 0; }, IMG_BAD_ARGUMENT},
        {"zero destination height", [](SetupArgs& a) { a.dst.height = 0; }, IMG_BAD_ARGUMENT},
        {"huge height", [](SetupArgs& a) { a.src.height = 0x40000000; }, IMG_BAD_ARGUMENT},
        {"nothing to do", [](SetupArgs& a) { a.mode = 0; }, IMG_NOTHING_TO_DO},
        {"factor 1 in mode 1", [](SetupArgs& a) { a.mode = 1; }, IMG_NOTHING_TO_DO},
    };
    // Each case starts from a fresh SetupArgs, so one change never leaks into the next.
    for (const Case& c : cases) {
        SetupArgs a;
        c.change(a);
        EXPECT_EQ(a.Run(t), c.want) << c.what;
    }
    SetupArgs a;
    // A null transform gives IMG_NO_HANDLE; a null destination or a null margin pointer gives
    // IMG_NULL_POINTER.
    EXPECT_EQ(ImgSetupTransform(nullptr, 0, &a.src, &a.dst, &a.res, 1, &a.m[0], &a.m[1], &a.m[2], &a.m[3], &a.k, 1, 0),
              IMG_NO_HANDLE);
    EXPECT_EQ(ImgSetupTransform(t, 0, &a.src, nullptr, &a.res, 1, &a.m[0], &a.m[1], &a.m[2], &a.m[3], &a.k, 1, 0),
              IMG_NULL_POINTER);
    EXPECT_EQ(ImgSetupTransform(t, 0, &a.src, &a.dst, &a.res, 1, &a.m[0], &a.m[1], &a.m[2], nullptr, &a.k, 1, 0),
              IMG_NULL_POINTER);
    // Enlargement: 30 rows drawn 120 high at 600 dpi gives factor 2.
    a.mode = 1;
    // The written-back size is (40 - 1) * 2 + 1 = 79 wide and (30 - 1) * 2 + 1 = 59 high.
    a.dst.height = 120;
    EXPECT_EQ(a.Run(t), 0);
    EXPECT_EQ(a.k, 2);
    EXPECT_EQ(a.dst.width, 79u);
    EXPECT_EQ(a.dst.height, 59u);
    // A transform that is already set up refuses a second set-up.
    EXPECT_EQ(a.Run(t), IMG_ALREADY_DONE);
    EXPECT_EQ(ImgCloseTransform(t), 0);
    EXPECT_EQ(ImgDestroySession(s), 0);
}

// Each row gives source height, destination height, dpi and mode, and expects the factor, the
// enlarged height (sh - 1) * k + 1 and the resolution written back.
TEST_F(ImgApi, EnlargementFactor) {
    ImgSession* s = Session(0, 1);
    struct Case {
        uint32_t sh, dh, dpi, mode;
        int32_t k;
        uint32_t enlargedH, res;
    } cases[] = {
        {100, 400, 600, 1, 2, 199, (600u << 16) / 400 * 199},   // 150 dpi effective: doubled
        {100, 300, 600, 1, 2, 199, (600u << 16) / 300 * 199},   // just under 200 dpi
        {100, 600, 600, 1, 3, 298, (600u << 16) / 600 * 298},   // 2 x 100 dpi falls short by truncation
        {100, 2000, 600, 1, 4, 397, (600u << 16) / 2000 * 397},   // 30 dpi: k stops at 4
        {100, 800, 720, 2, 3, 298, (720u << 16) / 800 * 298},   // 90 dpi: 3 x 90 passes 240
        {100, 150, 300, 1, 1, 100, ((100u * 65536) / 150) * 300},   // just under 200 dpi: factor 1
        {100, 400, 180, 1, 1, 100, ((100u * 65536) / 400) * 180},
        {100, 1000, 120, 1, 1, 100, ((100u * 65536) / 1000) * 120},
    };
    for (const Case& c : cases) {
        ImgTransform* t = nullptr;
        // Each row needs a new transform, since a set-up transform refuses another set-up.
        ASSERT_EQ(ImgOpenTransform(s, nullptr, &t), 0);
        SetupArgs a(50, (int)c.sh);
        a.mode = c.mode;
        a.dst.height = c.dh;
        a.res = c.dpi << 16;
        const int32_t r = a.Run(t);
        // Conversion is off, so factor 1 leaves nothing to do.
        EXPECT_EQ(r, c.k == 1 ? IMG_NOTHING_TO_DO : 0) << c.sh << "/" << c.dh;
        // For k > 1 the resolution becomes (dpi << 16) / dh * enlargedH. For example, 39321600 /
        // 400 = 98304, times 199 gives 19562496. For k = 1 it is (sh * 65536 / dh) * dpi, dividing
        // first.
        EXPECT_EQ(a.res, c.res) << c.sh << "/" << c.dh;
        if (r == 0) {
            EXPECT_EQ(a.k, c.k) << c.sh << "/" << c.dh;
            EXPECT_EQ(t->enl.d.height, c.enlargedH);
            // Width 50 becomes 49 * k + 1, for example 99 at k = 2.
            EXPECT_EQ(t->enl.d.width, (50u - 1) * c.k + 1);
            // Mode 2 keeps the caller's destination description.
            EXPECT_EQ(a.dst.height, c.mode == 1 ? c.enlargedH : c.dh);
            // These rows expect margins 1 and 2 whatever k is.
            EXPECT_EQ(a.m[0], 1);
            EXPECT_EQ(a.m[3], 2);
        }
        ImgCloseTransform(t);
    }
    EXPECT_EQ(ImgDestroySession(s), 0);
}

// Each row expects all four margins written back to equal its value. Pattern 4 at 256 lets the
// filter kind 3 row build.
TEST_F(ImgApi, MarginsByChain) {
    env.AddPattern(4, 256, [](int, int) { return 0; });
    struct Case {
        ImgConvRequest req;
        uint32_t plain;
        int32_t margin;
    } cases[] = {
        {Request(-1, -1), 0, 0},
        {Request(0, 0), 0, 2},
        {Request(0, 0, 5, 1), 0, 6},
        {Request(0, 0, 5, 1), 1, 0},   // plain: no sharpening, no smoothing
        {Request(0, 1, 5, 1), 0, 4},   // the lightening filter drops smoothing
        {Request(3, -1, 5, 1), 0, 0},  // kind 3 drops smoothing
        {Request(0, 3), 0, 0},
    };
    for (const Case& c : cases) {
        ImgSession* s = nullptr;
        ImgConvRequest req = c.req;
        // Each row gets its own session, since the session's request shapes the chain.
        ASSERT_EQ(ImgCreateSession(1, 1, &req, &s, kModule), 0);
        ImgTransform* t = nullptr;
        ASSERT_EQ(ImgOpenTransform(s, nullptr, &t), 0);
        SetupArgs a;
        a.plain = c.plain;
        EXPECT_EQ(a.Run(t), 0);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(a.m[i], c.margin) << c.req.filterKind << " " << c.plain;
        ImgCloseTransform(t);
        ImgDestroySession(s);
    }
}

// The step is min(w, h) / 1000 + 1: 800 gives 1, 1500 gives 2, 999 gives 1 and 3000 gives 4.
TEST_F(ImgApi, SamplingStep) {
    ImgSession* s = Session();
    struct Case {
        uint32_t w, h;
        int32_t step;
    } cases[] = {{1000, 800, 1}, {2000, 1500, 2}, {3000, 999, 1}, {4000, 3000, 4}};
    for (const Case& c : cases) {
        ImgTransform* t = nullptr;
        ASSERT_EQ(ImgOpenTransform(s, nullptr, &t), 0);
        SetupArgs a;
        a.src.width = a.dst.width = c.w;
        a.src.height = a.dst.height = c.h;
        ASSERT_EQ(a.Run(t), 0);
        EXPECT_EQ(t->geom.step, c.step);
        // X[5] is w / step rounded down to a multiple of 5, for example 2000 / 2 = 1000.
        EXPECT_EQ(t->geom.X[5], 5 * (((int32_t)c.w / c.step) / 5));
        // Every row here is wider than tall, so all of them expect 0.
        EXPECT_EQ(t->orientation, c.h >= c.w ? 1 : 0);
        // The source row stride is 3 bytes per pixel for these descriptions.
        EXPECT_EQ(t->src.d.rowStride, 3 * c.w);
        ImgCloseTransform(t);
    }
    ImgDestroySession(s);
}

// Walks one transform through its states and checks which calls each state accepts.
TEST_F(ImgApi, TransformStates) {
    ImgSession* s = Session();
    const Image pic = Picture(64, 48);
    ImgDescription d = pic.Desc();
    Image out = MakeImage(8, 8);
    ImgDescription od = out.Desc();
    ImgTransform* t = nullptr;
    ASSERT_EQ(ImgOpenTransform(s, nullptr, &t), 0);
    // Never set up: 10; set up but no statistics: 19.
    EXPECT_EQ(ImgReadOutputRect(t, &od, out.px.data(), 0, 0), IMG_NOT_SET_UP);
    EXPECT_EQ(ImgAddOutputBand(t, 0, 0, &d, pic.px.data()), IMG_NOT_SET_UP);
    EXPECT_EQ(ImgReleaseOutputBands(t, 0, 0, 10, 10), IMG_NOT_SET_UP);
    EXPECT_EQ(ImgWriteSource(t, 0, 0, &d, pic.px.data(), 0), IMG_NOT_SET_UP);
    // An empty pass before set-up is allowed and moves the state to 1.
    EXPECT_EQ(ImgWriteSource(t, 0, 0, nullptr, nullptr, 0), 0);   // opens the pass
    EXPECT_EQ(t->state, 1);
    SetupArgs a(64, 48);
    ASSERT_EQ(a.Run(t), 0);
    EXPECT_EQ(ImgReadOutputRect(t, &od, out.px.data(), 0, 0), IMG_NO_CHAIN);
    EXPECT_EQ(ImgAddOutputBand(t, 0, 0, &d, pic.px.data()), IMG_NO_CHAIN);
    EXPECT_EQ(ImgReleaseOutputBands(t, 0, 0, 10, 10), IMG_NO_CHAIN);
    // The final flag must be 0 or 1. Here 0 adds a piece, and 1 ends the pass and moves the state
    // to 3.
    EXPECT_EQ(ImgWriteSource(t, 0, 0, &d, pic.px.data(), 2), IMG_BAD_ARGUMENT);
    EXPECT_EQ(ImgWriteSource(t, 0, 0, &d, pic.px.data(), 0), 0);
    EXPECT_EQ(ImgWriteSource(t, 0, 0, nullptr, nullptr, 1), 0);
    EXPECT_EQ(t->state, 3);
    // Ending the pass twice is refused.
    EXPECT_EQ(ImgWriteSource(t, 0, 0, nullptr, nullptr, 1), IMG_ALREADY_DONE);
    // Once the chain exists, the null checks on descriptions, buffers and handles take over.
    EXPECT_EQ(ImgAddOutputBand(t, 0, 0, nullptr, pic.px.data()), IMG_NULL_POINTER);
    EXPECT_EQ(ImgReadOutputRect(t, &od, nullptr, 0, 0), IMG_NULL_POINTER);
    EXPECT_EQ(ImgAddOutputBand(nullptr, 0, 0, &d, pic.px.data()), IMG_NO_HANDLE);
    EXPECT_EQ(ImgReadOutputRect(nullptr, &od, out.px.data(), 0, 0), IMG_NO_HANDLE);
    EXPECT_EQ(ImgReleaseOutputBands(nullptr, 0, 0, 1, 1), IMG_NO_HANDLE);
    EXPECT_EQ(ImgWriteSource(nullptr, 0, 0, nullptr, nullptr, 1), IMG_NO_HANDLE);
    EXPECT_EQ(ImgCloseTransform(t), 0);
    EXPECT_EQ(ImgCloseTransform(nullptr), IMG_NO_HANDLE);
    EXPECT_EQ(ImgOpenTransform(nullptr, nullptr, &t), IMG_NO_HANDLE);
    EXPECT_EQ(ImgOpenTransform(s, nullptr, nullptr), IMG_NULL_POINTER);

    // Set-up after the pass builds the chain there; closing in state 1 frees
    // the statistics.
    ASSERT_EQ(ImgOpenTransform(s, nullptr, &t), 0);
    EXPECT_EQ(ImgWriteSource(t, 0, 0, nullptr, nullptr, 0), 0);
    EXPECT_EQ(ImgCloseTransform(t), 0);
    ImgDestroySession(s);
}

TEST_F(ImgApi, FlatPictureNeedsNoConversion) {
    ImgSession* s = Session();
    // Only blue varies across columns, by 0 to 2, so the statistics find nothing to convert.
    Image flat = MakeImage(50, 50);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x) flat.Set(x, y, 90, 120, 30 + (x % 3));
    int32_t code = 0;
    ImgTransform* t = nullptr;
    ASSERT_EQ(ImgOpenTransform(s, nullptr, &t), 0);
    SetupArgs a(50, 50);
    ASSERT_EQ(a.Run(t), 0);
    ImgDescription d = flat.Desc();
    EXPECT_EQ(ImgWriteSource(t, 0, 0, &d, flat.px.data(), 0), 0);
    // Ending this pass reports IMG_NO_CONVERSION and clears conversionOn.
    EXPECT_EQ(ImgWriteSource(t, 0, 0, nullptr, nullptr, 1), IMG_NO_CONVERSION);
    EXPECT_EQ(t->conversionOn, 0);
    // The read's code shows that no chain was built.
    ReadRect(t, 0, 0, 4, 4, IMG_PIXEL_RGB, false, &code);
    EXPECT_EQ(code, IMG_NO_CHAIN);
    EXPECT_EQ(ImgCloseTransform(t), 0);
    // An empty pass, before set-up, likewise; a later set-up builds nothing.
    ASSERT_EQ(ImgOpenTransform(s, nullptr, &t), 0);
    // Ending a pass with no source at all behaves the same way.
    EXPECT_EQ(ImgWriteSource(t, 0, 0, nullptr, nullptr, 1), IMG_NO_CONVERSION);
    a.mode = 0;
    // Mode 0 at the same size now has nothing to do.
    EXPECT_EQ(a.Run(t), IMG_NOTHING_TO_DO);
    EXPECT_EQ(ImgCloseTransform(t), 0);
    ImgDestroySession(s);
}

// Conversion on but nothing asked: the head returns the source bytes.
TEST_F(ImgApi, PlainChainCopiesSourceBands) {
    ImgSession* s = Session();
    // Covers both 3-byte and 4-byte pixel types.
    for (uint32_t type : {IMG_PIXEL_RGB, IMG_PIXEL_BGR, IMG_PIXEL_XRGB, IMG_PIXEL_BGRX}) {
        Image pic = Picture(37, 23, type, 3);
        ImgTransform* t = OpenChain(s, pic);
        ASSERT_NE(t, nullptr);
        // No stage sits between source and head.
        EXPECT_EQ(t->head->up, t->source);   // source -> head
        ImgDescription d = pic.Desc();
        ASSERT_EQ(ImgAddOutputBand(t, 0, 0, &d, pic.px.data()), 0);
        Image out = MakeImage(37, 23, type, true);
        // Filling the buffer with 0x5A shows which bytes the head leaves untouched.
        std::fill(out.px.begin(), out.px.end(), 0x5A);
        ImgDescription od = out.Desc();
        od.format = type;   // the head orders rows by the transform's destination
        ASSERT_EQ(ImgReadOutputRect(t, &od, out.px.data(), 0, 0), 0);
        // od carries the bare type, so the rows are compared top-down.
        out.bottomUp = false;
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x) {
                uint8_t a[3], b[3];
                pic.Rgb(x, y, a);
                out.Rgb(x, y, b);
                ASSERT_EQ(std::memcmp(a, b, 3), 0) << type << " " << x << "," << y;
                if (out.bpp == 4) {
                    // The fourth byte keeps what the buffer held.
                    const int spare = type == IMG_PIXEL_XRGB ? 0 : 3;
                    ASSERT_EQ(out.Row(y)[x * 4 + spare], 0x5A);
                }
            }
        ImgCloseTransform(t);
    }
    ImgDestroySession(s);
}

TEST_F(ImgApi, BottomUpDestinationAndRepeatedReads) {
    ImgSession* s = Session();
    Image pic = Picture(30, 20);
    ImgTransform* t = nullptr;
    ASSERT_EQ(ImgOpenTransform(s, nullptr, &t), 0);
    ImgDescription src = pic.Desc(), dst = src;
    // Only the destination is bottom-up; the source stays top-down.
    dst.format |= IMG_BOTTOM_UP;
    uint32_t res = 300u << 16;
    int32_t m[4], k;
    ASSERT_EQ(ImgSetupTransform(t, 0, &src, &dst, &res, 1, &m[0], &m[1], &m[2], &m[3], &k, 1, 0), 0);
    ASSERT_EQ(ImgWriteSource(t, 0, 0, &src, pic.px.data(), 0), 0);
    ASSERT_EQ(ImgWriteSource(t, 0, 0, nullptr, nullptr, 1), 0);
    ASSERT_EQ(ImgAddOutputBand(t, 0, 0, &src, pic.px.data()), 0);
    Image first = ReadRect(t, 5, 4, 10, 6);
    // Reading twice gives the same bytes, so a read does not use up the bands.
    Image again = ReadRect(t, 5, 4, 10, 6);
    EXPECT_EQ(first.px, again.px);
    // The rectangle's first row is the buffer's last.
    uint8_t a[3], b[3];
    // The rectangle covers image rows 4 to 9, so image row 4 sits at buffer row 5, the last of 6.
    pic.Rgb(5, 4, a);
    std::memcpy(b, first.px.data() + 5 * first.stride(), 3);
    EXPECT_EQ(std::memcmp(a, b, 3), 0);
    ImgCloseTransform(t);
    ImgDestroySession(s);
}

TEST_F(ImgApi, SourceBands) {
    ImgSession* s = Session();
    Image stats = Picture(20, 20);
    ImgTransform* t = OpenChain(s, stats);
    ASSERT_NE(t, nullptr);
    // Nothing registered: white.
    Image out = ReadRect(t, 0, 0, 20, 20);
    for (uint8_t v : out.px) ASSERT_EQ(v, 255);

    // red uses MakeImage's default type, blue names IMG_PIXEL_RGB.
    Image red = MakeImage(10, 10), blue = MakeImage(10, 10, IMG_PIXEL_RGB);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            red.Set(x, y, 200, x, y);
            blue.Set(x, y, x, y, 200);
        }
    ImgDescription rd = red.Desc(), bd = blue.Desc();
    // Red's pixel (3, 2) lands at (0, 0), giving (200, 3, 2); (4, 7) shows red's (7, 9).
    ASSERT_EQ(ImgAddOutputBand(t, -3, -2, &rd, red.px.data()), 0);   // clipped at the top-left
    // Blue covers columns and rows 5 to 14; (6, 7) shows blue's (1, 2), which is (1, 2, 200).
    ASSERT_EQ(ImgAddOutputBand(t, 5, 5, &bd, blue.px.data()), 0);    // later band wins the overlap
    ASSERT_EQ(ImgAddOutputBand(t, 25, 0, &bd, blue.px.data()), 0);   // wholly outside: ignored
    out = ReadRect(t, 0, 0, 20, 20);
    uint8_t p[3];
    out.Rgb(0, 0, p);
    EXPECT_EQ(p[0], 200);
    EXPECT_EQ(p[1], 3);
    EXPECT_EQ(p[2], 2);
    out.Rgb(4, 7, p);
    EXPECT_EQ(p[0], 200);
    EXPECT_EQ(p[1], 7);
    EXPECT_EQ(p[2], 9);
    out.Rgb(6, 7, p);
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(p[2], 200);
    out.Rgb(5, 5, p);
    EXPECT_EQ(p[2], 200);
    // (14, 14) is blue's last pixel (9, 9), and (15, 15) lies past every band, so it is white.
    out.Rgb(14, 14, p);
    EXPECT_EQ(p[0], 9);
    out.Rgb(15, 15, p);
    EXPECT_EQ(p[0], 255);
    // Releasing drops the bands wholly inside and keeps those that overlap.
    EXPECT_EQ(ImgReleaseOutputBands(t, 0, 0, 10, 10), 0);
    out = ReadRect(t, 0, 0, 20, 20);
    out.Rgb(0, 0, p);
    EXPECT_EQ(p[0], 255);
    out.Rgb(5, 5, p);
    EXPECT_EQ(p[2], 200);
    // The wider release reaches 19 and drops blue as well, leaving all white.
    EXPECT_EQ(ImgReleaseOutputBands(t, 0, 0, 19, 19), 0);
    out = ReadRect(t, 0, 0, 20, 20);
    for (uint8_t v : out.px) ASSERT_EQ(v, 255);
    ImgCloseTransform(t);
    ImgDestroySession(s);
}

TEST_F(ImgApi, BottomUpBandsAndManyBands) {
    ImgSession* s = Session();
    Image stats = Picture(300, 40);
    ImgTransform* t = nullptr;
    ASSERT_EQ(ImgOpenTransform(s, nullptr, &t), 0);
    ImgDescription src = stats.Desc(), dst = src;
    // Source bottom-up, destination top-down.
    src.format |= IMG_BOTTOM_UP;
    uint32_t res = 600u << 16;
    int32_t m[4], k;
    ASSERT_EQ(ImgSetupTransform(t, 0, &src, &dst, &res, 1, &m[0], &m[1], &m[2], &m[3], &k, 1, 0), 0);
    Image up = stats;
    up.bottomUp = true;
    for (int y = 0; y < 40; ++y) std::memcpy(up.Row(y), stats.Row(y), stats.stride());
    ImgDescription ud = up.Desc();
    ASSERT_EQ(ImgWriteSource(t, 0, 0, &ud, up.px.data(), 0), 0);
    ASSERT_EQ(ImgWriteSource(t, 0, 0, nullptr, nullptr, 1), 0);
    // 300 one-pixel-wide bands (more than one pool block), the lower 10 rows
    // of each below the image.
    std::vector<std::vector<uint8_t>> keep(300, std::vector<uint8_t>(50 * 4));
    for (int x = 0; x < 300; ++x) {
        ImgDescription bd = ud;
        bd.width = 1;
        bd.height = 50;
        // Four bytes per one-pixel row.
        bd.rowStride = 4;
        for (int yy = 0; yy < 50; ++yy) {
            uint8_t* p = keep[x].data() + yy * 4;
            // With 50 rows stored bottom-up, stored row yy is image row 49 - yy. Stored rows 0 to
            // 9 are image rows 40 to 49, below the 40-row image.
            p[0] = (uint8_t)(49 - yy);   // red: the image row (stored bottom-up)
            p[1] = 7;
            p[2] = (uint8_t)(x % 256);   // blue: the column
        }
        ASSERT_EQ(ImgAddOutputBand(t, x, 0, &bd, keep[x].data()), 0);
    }
    Image out = ReadRect(t, 0, 0, 300, 40);
    uint8_t p[3];
    for (int x : {0, 255, 256, 299})
        for (int y : {0, 39}) {
            out.Rgb(x, y, p);
            // Columns 256 and 299 expect blue 0 and 43, showing that bands past the 255th are
            // read.
            EXPECT_EQ(p[0], y) << x;   // bottom-up rows below the image skipped
            EXPECT_EQ(p[2], x % 256) << x;
        }
    ImgCloseTransform(t);
    ImgDestroySession(s);
}

TEST_F(ImgApi, RectanglesBeyondTheImageRepeatItsEdges) {
    ImgSession* s = Session();
    Image pic = Picture(16, 12);
    ImgTransform* t = OpenChain(s, pic);
    ASSERT_NE(t, nullptr);
    ImgDescription d = pic.Desc();
    ASSERT_EQ(ImgAddOutputBand(t, 0, 0, &d, pic.px.data()), 0);
    int32_t code = -5;
    // The 22 x 20 rectangle from (-2, -3) overhangs the 16 x 12 image by 2 and 3 on the left and
    // top, and by 4 and 5 on the right and bottom.
    Image out = ReadRect(t, -2, -3, 22, 20, IMG_PIXEL_RGB, false, &code);
    EXPECT_EQ(code, 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 22; ++x) {
            uint8_t a[3], b[3];
            pic.Rgb(ClampI(x - 2, 0, 15), ClampI(y - 3, 0, 11), a);
            out.Rgb(x, y, b);
            ASSERT_EQ(std::memcmp(a, b, 3), 0) << x << "," << y;
        }
    // A rectangle wholly outside the image still succeeds.
    out = ReadRect(t, 100, 100, 3, 3, IMG_PIXEL_RGB, false, &code);
    EXPECT_EQ(code, 0);
    ImgDescription empty = pic.Desc();
    empty.width = 0;
    // A zero-width read is accepted.
    EXPECT_EQ(ImgReadOutputRect(t, &empty, out.px.data(), 0, 0), 0);
    ImgCloseTransform(t);
    ImgDestroySession(s);
}

TEST_F(ImgApi, BandsInAnyOrder) {
    ImgSession* s = Session();
    Image pic = Picture(40, 30);
    ImgTransform* t = OpenChain(s, pic);
    ASSERT_NE(t, nullptr);
    // Strips of 7 rows registered bottom first, then one read of everything.
    for (int y = 28; y >= 0; y -= 7) {
        ImgDescription d = pic.Desc();
        d.height = (uint32_t)std::min(7, 30 - y);
        ASSERT_EQ(ImgAddOutputBand(t, 0, y, &d, pic.Row(y)), 0);
    }
    Image out = ReadRect(t, 0, 0, 40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            uint8_t a[3], b[3];
            pic.Rgb(x, y, a);
            out.Rgb(x, y, b);
            ASSERT_EQ(std::memcmp(a, b, 3), 0) << x << "," << y;
        }
    // A band whose rows are shorter than its pixels is refused.
    ImgDescription bad = pic.Desc();
    // 10 bytes is less than 40 * 3 = 120.
    bad.rowStride = 10;
    EXPECT_EQ(ImgAddOutputBand(t, 0, 0, &bad, pic.px.data()), IMG_BAD_ARGUMENT);
    ImgDescription od = out.Desc();
    // An output description of 16 bits per pixel is refused.
    od.bitsPerPixel = 16;
    EXPECT_EQ(ImgReadOutputRect(t, &od, out.px.data(), 0, 0), IMG_BAD_ARGUMENT);
    ImgCloseTransform(t);
    ImgDestroySession(s);
}
