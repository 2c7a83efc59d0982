// Test helpers of the image pipeline: an environment that counts, fails and
// serves pattern bitmaps from memory, image makers and a chain opener.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "img_internal.h"

namespace imgtest {

class TestEnv final : public img::Env {
public:
    int live = 0;          // blocks not yet freed
    int allocs = 0;        // allocations asked for
    int failAt = -1;       // the allocation (0-based) that fails
    bool refuseFree = false;
    std::map<uint32_t, std::vector<uint8_t>> patterns;
    int patternsLocked = 0;

    bool Alloc(size_t bytes, bool zeroFill, img::Block* out) override {
        if (allocs++ == failAt) return false;
        void* p = zeroFill ? std::calloc(1, bytes) : std::malloc(bytes);
        if (!p) return false;
        if (!zeroFill) std::memset(p, 0xA5, bytes);   // no hidden zero fill
        out->handle = (HGLOBAL)p;
        out->ptr = p;
        ++live;
        return true;
    }
    bool Free(const img::Block& b) override {
        std::free(b.ptr);
        --live;
        return !refuseFree;
    }
    bool LoadPattern(HMODULE, uint32_t id, img::Block* out, uint32_t* size) override {
        auto it = patterns.find(id);
        if (it == patterns.end()) return false;
        out->handle = (HGLOBAL)it->second.data();
        out->ptr = it->second.data();
        *size = (uint32_t)it->second.size();
        ++patternsLocked;
        return true;
    }
    bool ReleasePattern(const img::Block&) override {
        --patternsLocked;
        return true;
    }
    // An 8-bit pattern bitmap file of side n whose value at (x, y) is f(x, y).
    template <class F>
    void AddPattern(uint32_t id, int n, F f) {
        std::vector<uint8_t> file(1078 + n * n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) file[1078 + y * n + x] = (uint8_t)f(x, y);
        patterns[id] = file;
    }
};

// Installs a TestEnv for the life of a test.
class EnvTest : public ::testing::Test {
protected:
    TestEnv env;
    img::Env* before = nullptr;
    void SetUp() override { before = img::SetEnv(&env); }
    void TearDown() override {
        img::SetEnv(before);
        EXPECT_EQ(env.live, 0) << "blocks left allocated";
    }
};

inline const HMODULE kModule = (HMODULE)0x1234;

struct Image {
    int w = 0, h = 0, bpp = 3;
    uint32_t type = IMG_PIXEL_RGB;
    bool bottomUp = false;
    std::vector<uint8_t> px;
    uint32_t stride() const { return (uint32_t)(w * bpp + 3) / 4 * 4; }
    // Stored row of image row y.
    uint8_t* Row(int y) { return px.data() + (size_t)(bottomUp ? h - 1 - y : y) * stride(); }
    const uint8_t* Row(int y) const { return px.data() + (size_t)(bottomUp ? h - 1 - y : y) * stride(); }
    ImgDescription Desc() const {
        ImgDescription d{};
        d.width = (uint32_t)w;
        d.height = (uint32_t)h;
        d.bitsPerPixel = (uint32_t)bpp * 8;
        d.format = type | (bottomUp ? (uint32_t)IMG_BOTTOM_UP : 0u);
        d.rowStride = stride();
        return d;
    }
    // Red, green, blue of pixel (x, y).
    void Rgb(int x, int y, uint8_t out[3]) const {
        img::ChannelOffsets o = img::OffsetsOf(type);
        const uint8_t* p = Row(y) + x * bpp;
        out[0] = p[o.red];
        out[1] = p[o.green];
        out[2] = p[o.blue];
    }
    void Set(int x, int y, int r, int g, int b) {
        img::ChannelOffsets o = img::OffsetsOf(type);
        uint8_t* p = Row(y) + x * bpp;
        p[o.red] = (uint8_t)r;
        p[o.green] = (uint8_t)g;
        p[o.blue] = (uint8_t)b;
    }
};

inline Image MakeImage(int w, int h, uint32_t type = IMG_PIXEL_RGB, bool bottomUp = false) {
    Image im;
    im.w = w;
    im.h = h;
    im.type = type;
    im.bpp = img::OffsetsOf(type).bytes;
    im.bottomUp = bottomUp;
    im.px.assign((size_t)im.stride() * h, 0);
    return im;
}

// A photograph-like picture: smooth colour fields, edges and noise, so that
// the statistics pass finds many levels and edge steps.
inline Image Picture(int w, int h, uint32_t type = IMG_PIXEL_RGB, unsigned seed = 1, bool grey = false) {
    Image im = MakeImage(w, h, type);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int r = (x * 255) / (w > 1 ? w - 1 : 1);
            int g = (y * 255) / (h > 1 ? h - 1 : 1);
            int b = ((x / 7 + y / 5) % 2) ? 200 : 40;
            if ((x / 16 + y / 16) % 3 == 0) r = 255 - r;
            int n = (int)(rng() % 31) - 15;
            r = img::Clamp255(r + n), g = img::Clamp255(g - n), b = img::Clamp255(b + n);
            if (grey) r = g = b = (38 * r + 76 * g + 14 * b) >> 7;
            im.Set(x, y, r, g, b);
        }
    return im;
}

// Opens a transform on `session`, sets it up and runs the statistics pass over
// `stats`; answers the transform or null (with the failing code in *code).
inline ImgTransform* OpenChain(ImgSession* session, const Image& stats, uint32_t mode = 0, int32_t* factor = nullptr,
                               uint32_t dpi = 600, uint32_t destHeight = 0, int32_t* code = nullptr,
                               const ImgConvRequest* own = nullptr) {
    ImgTransform* t = nullptr;
    int32_t r = ImgOpenTransform(session, own, &t);
    if (r != 0) {
        if (code) *code = r;
        return nullptr;
    }
    ImgDescription src = stats.Desc(), dst = stats.Desc();
    if (destHeight) dst.height = destHeight;
    uint32_t res = dpi << 16;
    int32_t m[4], k = 0;
    r = ImgSetupTransform(t, mode, &src, &dst, &res, 1, &m[0], &m[1], &m[2], &m[3], &k, 1, 0);
    if (r == 0) r = ImgWriteSource(t, 0, 0, &src, stats.px.data(), 0);
    if (r == 0) r = ImgWriteSource(t, 0, 0, nullptr, nullptr, 1);
    if (code) *code = r;
    if (factor) *factor = k;
    if (r != 0) {
        ImgCloseTransform(t);
        return nullptr;
    }
    return t;
}

inline ImgConvRequest Request(int32_t kind, int32_t filter, int32_t sharpness = 5, uint32_t smoothing = 0,
                              uint32_t corrections = 0) {
    ImgConvRequest r{};
    r.size = 52;
    r.mode = 1;
    r.adjustmentKind = kind;
    r.filterKind = filter;
    r.sharpness = sharpness;
    r.smoothing = smoothing;
    r.correctionBits = corrections;
    return r;
}

// Reads rectangle (x, y, w, h) of the output into a fresh image of `type`.
inline Image ReadRect(ImgTransform* t, int x, int y, int w, int h, uint32_t type = IMG_PIXEL_RGB,
                      bool bottomUp = false, int32_t* code = nullptr) {
    Image out = MakeImage(w, h, type, bottomUp);
    ImgDescription d = out.Desc();
    int32_t r = ImgReadOutputRect(t, &d, out.px.data(), x, y);
    if (code) *code = r;
    return out;
}

}  // namespace imgtest
