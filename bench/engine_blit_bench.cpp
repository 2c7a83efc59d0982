// The engine's blits on a 600 dpi A4 page: a one-bit copy at an odd
// offset, a grey image translated to one bit, a grey picture halftoned
// while enlarged twice, and a page reduced to half in BLACKONWHITE mode;
// pixels of the destination per second.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "windows.h"

namespace {

constexpr LONG kW = 4960, kH = 7016;

struct Surface {
    HBITMAP h;
    SURFOBJ* so;
    Surface(LONG cx, LONG cy, ULONG fmt) {
        h = EngCreateBitmap({cx, cy}, 0, fmt, BMF_TOPDOWN, nullptr);
        so = EngLockSurface(reinterpret_cast<HSURF>(h));
        BYTE* bits = static_cast<BYTE*>(so->pvBits);
        for (ULONG i = 0; i < so->cjBits; i++) bits[i] = static_cast<BYTE>(i * 37 + (i >> 11));
    }
    ~Surface() {
        EngUnlockSurface(so);
        EngDeleteSurface(reinterpret_cast<HSURF>(h));
    }
};

void BM_CopyOneBitOddOffset(benchmark::State& state) {
    Surface src(kW, kH, BMF_1BPP), dst(kW, kH, BMF_1BPP);
    RECTL r{3, 0, kW, kH};
    POINTL from{0, 0};
    for (auto _ : state) benchmark::DoNotOptimize(EngCopyBits(dst.so, src.so, nullptr, nullptr, &r, &from));
    state.SetItemsProcessed(state.iterations() * int64_t{kW - 3} * kH);
}

void BM_GreyToOneBit(benchmark::State& state) {
    Surface src(kW, kH, BMF_8BPP), dst(kW, kH, BMF_1BPP);
    RECTL r{0, 0, kW, kH};
    POINTL from{0, 0};
    for (auto _ : state) benchmark::DoNotOptimize(EngCopyBits(dst.so, src.so, nullptr, nullptr, &r, &from));
    state.SetItemsProcessed(state.iterations() * int64_t{kW} * kH);
}

void BM_HalftoneEnlarged(benchmark::State& state) {
    Surface src(kW / 2, kH / 2, BMF_8BPP), dst(kW, kH, BMF_1BPP);
    RECTL d{0, 0, kW, kH}, s{0, 0, kW / 2, kH / 2};
    for (auto _ : state)
        benchmark::DoNotOptimize(
            EngStretchBlt(dst.so, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr, HALFTONE));
    state.SetItemsProcessed(state.iterations() * int64_t{kW} * kH);
}

void BM_BlackOnWhiteHalved(benchmark::State& state) {
    Surface src(kW, kH, BMF_1BPP), dst(kW / 2, kH / 2, BMF_1BPP);
    RECTL d{0, 0, kW / 2, kH / 2}, s{0, 0, kW, kH};
    for (auto _ : state)
        benchmark::DoNotOptimize(
            EngStretchBlt(dst.so, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr, BLACKONWHITE));
    state.SetItemsProcessed(state.iterations() * int64_t{kW / 2} * (kH / 2));
}

BENCHMARK(BM_CopyOneBitOddOffset)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GreyToOneBit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HalftoneEnlarged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlackOnWhiteHalved)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
