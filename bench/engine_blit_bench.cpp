// The engine's blits on a 600 dpi A4 page: a one-bit copy at an odd
// offset, a grey image translated to one bit, a grey picture halftoned
// while enlarged twice, and a page reduced to half in BLACKONWHITE mode;
// then per surface format on a 300 dpi A4 page: erasing, a copy, a ROP
// over pattern, source and target, and a stretch by one and a half;
// pixels of the destination per second.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "windows.h"
#include "win/engbitmap.h"

namespace {

// An A4 page at 600 dpi, in pixels.
constexpr LONG kW = 4960, kH = 7016;

// Owns a top-down bitmap in the given format. The bitmap stays locked for the object's whole life,
// and the destructor unlocks it before deleting it.
struct Surface {
    HBITMAP h;
    SURFOBJ* so;
    Surface(LONG cx, LONG cy, ULONG fmt) {
        h = EngCreateBitmap({cx, cy}, 0, fmt, BMF_TOPDOWN, nullptr);
        so = EngLockSurface(reinterpret_cast<HSURF>(h));
        BYTE* bits = static_cast<BYTE*>(so->pvBits);
        // Fills every byte with the low 8 bits of i*37 + i/2048, so the surface is not uniform.
        // For example, byte 1 is 37 and byte 2048 is 1, because 2048*37 = 75776 is a multiple of
        // 256.
        for (ULONG i = 0; i < so->cjBits; i++) bits[i] = static_cast<BYTE>(i * 37 + (i >> 11));
    }
    ~Surface() {
        EngUnlockSurface(so);
        EngDeleteSurface(reinterpret_cast<HSURF>(h));
    }
};

void BM_CopyOneBitOddOffset(benchmark::State& state) {
    Surface src(kW, kH, BMF_1BPP), dst(kW, kH, BMF_1BPP);
    // The rectangle starts at x = 3, so on a 1bpp surface the copy does not begin on a byte
    // boundary. Only kW - 3 pixels per row are counted.
    RECTL r{3, 0, kW, kH};
    POINTL from{0, 0};
    for (auto _ : state) benchmark::DoNotOptimize(EngCopyBits(dst.so, src.so, nullptr, nullptr, &r, &from));
    state.SetItemsProcessed(state.iterations() * int64_t{kW - 3} * kH);
}

void BM_GreyToOneBit(benchmark::State& state) {
    // The source is 8bpp and the target is 1bpp, so the copy has to translate every pixel's
    // format.
    Surface src(kW, kH, BMF_8BPP), dst(kW, kH, BMF_1BPP);
    RECTL r{0, 0, kW, kH};
    POINTL from{0, 0};
    for (auto _ : state) benchmark::DoNotOptimize(EngCopyBits(dst.so, src.so, nullptr, nullptr, &r, &from));
    state.SetItemsProcessed(state.iterations() * int64_t{kW} * kH);
}

void BM_HalftoneEnlarged(benchmark::State& state) {
    // The source is half the page in each direction, so the HALFTONE stretch doubles both axes to
    // fill the page.
    Surface src(kW / 2, kH / 2, BMF_8BPP), dst(kW, kH, BMF_1BPP);
    RECTL d{0, 0, kW, kH}, s{0, 0, kW / 2, kH / 2};
    for (auto _ : state)
        benchmark::DoNotOptimize(
            EngStretchBlt(dst.so, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr, HALFTONE));
    state.SetItemsProcessed(state.iterations() * int64_t{kW} * kH);
}

void BM_BlackOnWhiteHalved(benchmark::State& state) {
    // Reduces the full page to half. Items are counted on the destination, kW/2 * kH/2 pixels.
    Surface src(kW, kH, BMF_1BPP), dst(kW / 2, kH / 2, BMF_1BPP);
    RECTL d{0, 0, kW / 2, kH / 2}, s{0, 0, kW, kH};
    for (auto _ : state)
        benchmark::DoNotOptimize(
            EngStretchBlt(dst.so, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr, BLACKONWHITE));
    state.SetItemsProcessed(state.iterations() * int64_t{kW / 2} * (kH / 2));
}

// ---- per surface format ----

constexpr LONG kFw = 2480, kFh = 3508;
// Parallel to kFormatName. Both are indexed by state.range(0), which Formats sets to 0..5.
const ULONG kFormats[] = {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP};
const char* const kFormatName[] = {"1bpp", "4bpp", "8bpp", "16bpp", "24bpp", "32bpp"};

// Runs after the timed loop, so iterations() is final. Items are pixels of the destination
// rectangle.
void PerFormat(benchmark::State& state, LONG w, LONG h) {
    state.SetItemsProcessed(state.iterations() * int64_t{w} * h);
    state.SetLabel(kFormatName[state.range(0)]);
}

void BM_Erase(benchmark::State& state) {
    Surface dst(kFw, kFh, kFormats[state.range(0)]);
    RECTL r{1, 0, kFw - 1, kFh};  // not whole bytes at the ends
    for (auto _ : state) benchmark::DoNotOptimize(EngEraseSurface(dst.so, &r, 1));
    // The erase rectangle spans x = 1 up to kFw - 1, which is kFw - 2 pixels wide.
    PerFormat(state, kFw - 2, kFh);
}

void BM_BitBltCopy(benchmark::State& state) {
    Surface src(kFw, kFh, kFormats[state.range(0)]), dst(kFw, kFh, kFormats[state.range(0)]);
    RECTL r{3, 0, kFw, kFh};
    POINTL from{0, 0};
    for (auto _ : state) benchmark::DoNotOptimize(EngCopyBits(dst.so, src.so, nullptr, nullptr, &r, &from));
    PerFormat(state, kFw - 3, kFh);
}

void BM_BitBltRop3(benchmark::State& state) {
    Surface src(kFw, kFh, kFormats[state.range(0)]), dst(kFw, kFh, kFormats[state.range(0)]);
    RECTL r{3, 0, kFw, kFh};
    POINTL from{0, 0};
    BRUSHOBJ grey{0x808080, nullptr};
    for (auto _ : state)
        benchmark::DoNotOptimize(
            EngBitBlt(dst.so, src.so, nullptr, nullptr, nullptr, &r, &from, nullptr, &grey, nullptr, 0xB8B8));
    PerFormat(state, kFw - 3, kFh);
}

void BM_StretchColorOnColor(benchmark::State& state) {
    // The source is two thirds of the target size in each direction, e.g. 2480*2/3 = 1653 wide, so
    // the stretch enlarges it by about one and a half.
    Surface src(kFw * 2 / 3, kFh * 2 / 3, kFormats[state.range(0)]), dst(kFw, kFh, kFormats[state.range(0)]);
    RECTL d{0, 0, kFw, kFh}, s{0, 0, kFw * 2 / 3, kFh * 2 / 3};
    for (auto _ : state)
        benchmark::DoNotOptimize(
            EngStretchBlt(dst.so, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr, COLORONCOLOR));
    PerFormat(state, kFw, kFh);
}

// Registers one run for each entry of kFormats, with results in milliseconds.
void Formats(benchmark::internal::Benchmark* b) {
    for (int f = 0; f < 6; f++) b->Arg(f);
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Erase)->Apply(Formats);
BENCHMARK(BM_BitBltCopy)->Apply(Formats);
BENCHMARK(BM_BitBltRop3)->Apply(Formats);
BENCHMARK(BM_StretchColorOnColor)->Apply(Formats);
BENCHMARK(BM_CopyOneBitOddOffset)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GreyToOneBit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HalftoneEnlarged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlackOnWhiteHalved)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
