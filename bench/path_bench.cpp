// Path output (points per second into bytes, in the plain and the packed
// encodings) and the engine's fill of a page-sized figure for the driver.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "render/paths.h"
#include "windows.h"

namespace {

int64_t g_bytes = 0;

BOOL Discard(LPVOID, LPVOID, DWORD cb, LPDWORD written) {
    g_bytes += cb;
    *written = cb;
    return TRUE;
}

PATHOBJ* Zigzag(int points) {
    PATHOBJ* p = EngCreatePath();
    PATHOBJ_bMoveTo(p, {0, 0});
    std::vector<POINTFIX> pts;
    for (int i = 1; i < points; i++) pts.push_back({(i * 3 % 4700) << 4, ((i % 2) * 40 + i / 1000) << 4});
    PATHOBJ_bPolyLineTo(p, pts.data(), static_cast<ULONG>(pts.size()));
    return p;
}

void BM_PathOutput(benchmark::State& state) {
    auto dev = std::make_unique<DEVDATA>();
    DEVDATA* pdev = dev.get();
    NVInitChnl(&pdev->Chnl, nullptr);
    pdev->Chnl.pfnWrite = Discard;
    pdev->Chnl.lJobId = 1;
    NVStartBlockChnl(&pdev->Chnl);
    pdev->flDevice = static_cast<DWORD>(state.range(0));
    pdev->PrinterStatus.wPathEncoding = static_cast<WORD>(state.range(1));
    PATHOBJ* p = Zigzag(10000);
    g_bytes = 0;
    int64_t points = 0;
    for (auto _ : state) {
        NVCommonPath(pdev, p, NV_PATH_STROKE, FP_ALTERNATEMODE);
        points += 10000;
    }
    NVFlushChnl(&pdev->Chnl);
    state.SetBytesProcessed(g_bytes);
    state.SetItemsProcessed(points);
    EngDeletePath(p);
}
// A 10000-point polyline as figure commands: absolute, relative form 2,
// and absolute in the packed encoding.
BENCHMARK(BM_PathOutput)->Args({0, 0})->Args({0, 2})->Args({0x20000, 0});

void BM_EngineFallbackFill(benchmark::State& state) {
    // A page at 600 dpi, 1 bpp, with a star polygon over most of it.
    HBITMAP hbm = EngCreateBitmap({4960, 7016}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
    SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
    PATHOBJ* p = EngCreatePath();
    const double cx = 2480, cy = 3508, r = 2400;
    PATHOBJ_bMoveTo(p, {static_cast<FIX>(cx * 16), static_cast<FIX>((cy - r) * 16)});
    std::vector<POINTFIX> pts;
    for (int i = 1; i < 5; i++) {
        const double a = i * 4 * M_PI / 5 - M_PI / 2;
        pts.push_back({static_cast<FIX>((cx + r * std::cos(a)) * 16), static_cast<FIX>((cy + r * std::sin(a)) * 16)});
    }
    PATHOBJ_bPolyLineTo(p, pts.data(), static_cast<ULONG>(pts.size()));
    PATHOBJ_bCloseFigure(p);
    BRUSHOBJ black{0, nullptr};
    for (auto _ : state)
        benchmark::DoNotOptimize(EngFillPath(so, p, nullptr, &black, nullptr, R2_XORPEN, FP_WINDINGMODE));
    state.SetItemsProcessed(state.iterations() * 4960LL * 7016LL);
    EngDeletePath(p);
    EngUnlockSurface(so);
    EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
}
BENCHMARK(BM_EngineFallbackFill)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
