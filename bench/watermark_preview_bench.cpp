// One refresh of the Watermark dialog's preview for a 15 MB 24-bit BMP: the
// file read, scaled to the preview copy and recoloured. Every accepted angle
// change and every file pick pays it.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <string>
#include <vector>

#include "common/devmode.h"
#include "win/syscolor.h"
#include "ui/pages/watermark.h"

namespace {

// A 24-bit 2240 x 2340 picture (15 724 800 bytes of pixels) just under the
// 15 728 640-byte limit, in a file of its own.
std::string BigBmp() {
    static const std::string path = [] {
        char dir[] = "/tmp/wm-bench-XXXXXX";
        const std::string d = mkdtemp(dir) ? dir : "/tmp";
        const std::string p = d + "/big.bmp";
        const unsigned w = 2240, h = 2340, stride = w * 3;
        std::vector<unsigned char> f(54 + size_t(stride) * h, 0);
        auto put = [&](size_t at, unsigned long v, int n) {
            for (int i = 0; i < n; ++i) f[at + size_t(i)] = (unsigned char)(v >> (8 * i));
        };
        f[0] = 'B', f[1] = 'M';
        put(2, f.size(), 4);
        put(10, 54, 4);
        put(14, 40, 4);
        put(18, w, 4);
        put(22, h, 4);
        put(26, 1, 2);
        put(28, 24, 2);
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x) {
                unsigned char* px = &f[54 + size_t(y) * stride + size_t(x) * 3];
                px[0] = (unsigned char)x, px[1] = (unsigned char)y, px[2] = (unsigned char)(x ^ y);
            }
        FILE* out = std::fopen(p.c_str(), "wb");
        if (out) {
            std::fwrite(f.data(), 1, f.size(), out);
            std::fclose(out);
        }
        return p;
    }();
    return path;
}

void BM_PreviewRefresh15MB(benchmark::State& state) {
    std::vector<BYTE> devmode(NVUiDevmodeSize(), 0);
    auto* dm = (DEVMODEW*)devmode.data();
    dm->dmSize = NVGen().dmSize;
    dm->dmDriverExtra = NV_PRIVATE_SIZE;
    UiData ui{};
    ui.pDevmode = dm;
    NVStampMark* m = NVStampOf(&ui);
    m->Kind = 0;
    m->Density = 50;
    std::snprintf(m->Text, sizeof m->Text, "%s", BigBmp().c_str());
    DelvoSetDisplay(32, TRUE);
    for (auto _ : state) {
        InitializeShowStampMark(nullptr, &ui);
        if (!ui.pStampDib)
            state.SkipWithError("the preview was not made");
        benchmark::DoNotOptimize(ui.pStampDib);
    }
    NVFreeStampDibs(&ui);
    state.SetBytesProcessed(int64_t(state.iterations()) * 15724854);
}
BENCHMARK(BM_PreviewRefresh15MB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
