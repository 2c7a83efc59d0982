// Megapixels per second of each stage of the image pipeline and of the full
// chain, on a 600 dpi A4 page (4960 x 7016), single-threaded. Each run
// converts the whole page: statistics pass, one source band, the output read
// in strips of 64 rows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "nvimage/img_pipeline.h"
#include "win/module_table.h"
#include "windows.h"

namespace {

constexpr int kPageW = 4960, kPageH = 7016;

// Interleaved RGB, 3 bytes per pixel with no row padding. desc describes the same layout to the
// pipeline.
struct Picture {
    int w, h;
    std::vector<uint8_t> px;
    ImgDescription desc;
};

// Deterministic (seed 3). Red ramps from left to right and green from top to bottom. Blue is a
// checkerboard of 40-pixel squares at 210 or 50. Noise n in -11..11 is added to red, subtracted
// from green and doubled for blue, then clamped. At x = w/2, red is about 127 + n.
Picture MakePicture(int w, int h) {
    Picture p{w, h, std::vector<uint8_t>((size_t)w * h * 3), {}};
    std::mt19937 rng(3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* q = &p.px[((size_t)y * w + x) * 3];
            const int n = (int)(rng() % 23) - 11;
            q[0] = (uint8_t)std::clamp((x * 255) / w + n, 0, 255);
            q[1] = (uint8_t)std::clamp((y * 255) / h - n, 0, 255);
            q[2] = (uint8_t)std::clamp((((x / 40 + y / 40) % 2) ? 210 : 50) + 2 * n, 0, 255);
        }
    // Width, height, 24 bits per pixel, RGB, and a stride of w*3 bytes.
    p.desc = ImgDescription{(uint32_t)w, (uint32_t)h, 24, IMG_PIXEL_RGB, (uint32_t)w * 3, {}};
    return p;
}

const Picture& Page() {
    // Built on the first call and kept. Run calls it before the timed loop, so building it is
    // never timed.
    static const Picture page = MakePicture(kPageW, kPageH);
    return page;
}

// Half the page in each direction: enlarged twice it covers the page.
const Picture& HalfPage() {
    static const Picture half = MakePicture(kPageW / 2, kPageH / 2);
    return half;
}

// A resource module holding the screen patterns.
HMODULE Patterns() {
    // Bytes before offset 1078 stay zero. The pattern bytes follow: 128x128 for the small buffer
    // and 256x256 for the large one.
    static std::vector<uint8_t> small(1078 + 128 * 128), large(1078 + 256 * 256);
    static DelvoResource resources[4];
    static DelvoModuleTable table{};
    // The lambda runs once, when module is first initialised. Resource ids 1 to 3 share the small
    // buffer, and id 4 gets the large one.
    static HMODULE module = [] {
        for (size_t i = 1078; i < small.size(); ++i) small[i] = (uint8_t)(i * 37);
        for (size_t i = 1078; i < large.size(); ++i) large[i] = (uint8_t)(i * 11);
        for (int id = 1; id <= 4; ++id) {
            std::vector<uint8_t>& bits = id == 4 ? large : small;
            resources[id - 1] = {MAKEINTRESOURCEA(IMG_PATTERN_RESOURCE_TYPE), MAKEINTRESOURCEA(id), bits.data(),
                                 (DWORD)bits.size()};
        }
        table.resources = resources;
        table.resourceCount = 4;
        return DelvoModuleFromTable("imgbench.dll", &table);
    }();
    return module;
}

ImgConvRequest Request(int32_t kind, int32_t filter, int32_t sharpness = 5, uint32_t smoothing = 0,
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

// Converts `pic` once; answers the output pixels.
int64_t Convert(benchmark::State& state, ImgSession* s, const Picture& pic, uint32_t mode, uint32_t destHeight) {
    ImgTransform* t = nullptr;
    ImgOpenTransform(s, nullptr, &t);
    ImgDescription src = pic.desc, dst = pic.desc;
    dst.height = destHeight;
    uint32_t res = 600u << 16;
    int32_t m[4], k = 0;
    // Each step runs only if the previous one returned 0, so the first non-zero result skips the
    // rest and is reported below.
    int32_t r = ImgSetupTransform(t, mode, &src, &dst, &res, 1, &m[0], &m[1], &m[2], &m[3], &k, 1, 0);
    if (r == 0) r = ImgWriteSource(t, 0, 0, &src, pic.px.data(), 0);
    if (r == 0) r = ImgWriteSource(t, 0, 0, nullptr, nullptr, 1);
    if (r == 0) r = ImgAddOutputBand(t, 0, 0, &src, pic.px.data());
    if (r != 0) {
        // Static, so the text still exists after Convert returns.
        static char message[64];
        snprintf(message, sizeof message, "conversion refused: %d", (int)r);
        state.SkipWithError(message);
        ImgCloseTransform(t);
        return 0;
    }
    // Read after ImgSetupTransform, which takes dst by pointer, so the output size is whatever the
    // setup left there.
    const int ow = (int)dst.width, oh = (int)dst.height;
    // Room for 64 output rows. The last strip is shorter: with oh = 7016 it has 7016 - 109*64 = 40
    // rows.
    std::vector<uint8_t> strip((size_t)ow * 3 * 64);
    for (int y = 0; y < oh; y += 64) {
        ImgDescription od{(uint32_t)ow, (uint32_t)std::min(64, oh - y), 24, IMG_PIXEL_RGB, (uint32_t)ow * 3, {}};
        ImgReadOutputRect(t, &od, strip.data(), 0, y);
        benchmark::DoNotOptimize(strip.data());
    }
    ImgCloseTransform(t);
    // The output pixel count of this pass. A refused conversion returns 0, so it adds nothing to
    // MP/s.
    return (int64_t)ow * oh;
}

// One session per benchmark, reused by every iteration. With enlarge set, the half page is used
// with mode 1 and a destination height of h*4, e.g. 3508*4 = 14032.
void Run(benchmark::State& state, uint32_t conversion, ImgConvRequest req, bool enlarge) {
    ImgSession* s = nullptr;
    if (ImgCreateSession(conversion, 1, &req, &s, Patterns()) != 0) {
        state.SkipWithError("no session");
        return;
    }
    const Picture& pic = enlarge ? HalfPage() : Page();
    int64_t pixels = 0;
    for (auto _ : state)
        pixels += Convert(state, s, pic, enlarge ? 1 : 0, enlarge ? (uint32_t)pic.h * 4 : (uint32_t)pic.h);
    // kIsRate divides the total megapixels by the measured time, which UseRealTime makes
    // wall-clock time.
    state.counters["MP/s"] = benchmark::Counter((double)pixels / 1e6, benchmark::Counter::kIsRate);
    // Only reached when the session was created; a failed creation returns before the loop.
    ImgDestroySession(s);
}

// The source stage alone: conversion on, nothing asked.
void BM_Source(benchmark::State& st) { Run(st, 1, Request(-1, -1), false); }
void BM_ColourAdjustment(benchmark::State& st) { Run(st, 1, Request(0, -1, 5, 0, 7), false); }
void BM_Smoothing(benchmark::State& st) { Run(st, 1, Request(-1, -1, 5, 1), false); }
void BM_Sharpening(benchmark::State& st) { Run(st, 1, Request(-1, 0, 5), false); }
void BM_Lightening(benchmark::State& st) { Run(st, 1, Request(-1, 1, 0), false); }
void BM_ScreenPattern(benchmark::State& st) { Run(st, 1, Request(-1, 2, 5), false); }
void BM_EnlargementLinear(benchmark::State& st) { Run(st, 0, Request(-1, -1), true); }
void BM_EnlargementCubic(benchmark::State& st) { Run(st, 1, Request(-1, 0, 10), true); }
// The same request as BM_FullChainEnlarged. Only the picture and the destination height differ.
void BM_FullChain(benchmark::State& st) { Run(st, 1, Request(0, 0, 5, 1, 7), false); }
void BM_FullChainEnlarged(benchmark::State& st) { Run(st, 1, Request(0, 0, 5, 1, 7), true); }

}  // namespace

// Wall-clock timing, reported in milliseconds per whole-page conversion.
BENCHMARK(BM_Source)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColourAdjustment)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Smoothing)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sharpening)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Lightening)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScreenPattern)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EnlargementLinear)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EnlargementCubic)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullChain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullChainEnlarged)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
