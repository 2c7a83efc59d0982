// Job control's replay of a page file into a page module that discards
// what it gets: the CPU time per page of a page of 100 figures (pen, brush,
// path and text records), of a poster page printed as four tiles, and of a
// page of image strips converted through the image pipeline.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>

#include "delvo/handles.h"
#include "delvo/platform_config.h"
#include "mono/despool/page_file.h"
#include "mono/jobctl/jobctl.h"
#include "mono/jobctl/page_module.h"
#include "win/module_table.h"

#include "bench/discard_page.h"

namespace {

using namespace jobctl;
using discard_page::Put;

DWORD OneBlt(void*, const void*, const void*, const void*, const void*, const void*) { return 1; }
DWORD OneOverlay(void*, LONG, LONG, DWORD) { return 1; }

DWORD StartDoc(void* ctx) {
    static uint32_t s[kStateWords];
    discard_page::FillSlots(s);
    auto a = [](auto* f) { return delvo::AddressToDword(reinterpret_cast<const void*>(f)); };
    s[kSlotBitBlt16] = s[kSlotBitBlt32] = a(&OneBlt);
    s[kSlotFormOverlay] = a(&OneOverlay);
    static_cast<JcContext*>(ctx)->state[2] = delvo::AddressToDword(s);
    return 1;
}

const DelvoExport kPageExports[] = {{"DsplStartDoc", 1, DelvoProc(&StartDoc)}};
const DelvoModuleTable kPageTable = {kPageExports, 1, nullptr, 0, nullptr, 0, nullptr};
uint8_t g_model[208];
const DelvoResource kRes[] = {{MAKEINTRESOURCEA(514), MAKEINTRESOURCEA(1), g_model, sizeof g_model}};
const DelvoModuleTable kResTable = {nullptr, 0, kRes, 1, nullptr, 0, nullptr};

struct Setup {
    std::string dir, page;
    uint8_t settings[1200] = {};
    Setup() {
        char tmpl[] = "/tmp/delvo-jcbench-XXXXXX";
        dir = mkdtemp(tmpl);
        DelvoRegisterModule("BENCHRES.DLL", &kResTable);
        DelvoRegisterModule("BENCHPM.DLL", &kPageTable);
        FILE* f = fopen((dir + "/delvo.dat").c_str(), "w");
        fputs("[User Mode Printer Driver Information]\nSplResourceModule=BENCHRES.DLL\nPrnMonoModule=BENCHPM.DLL\n", f);
        fclose(f);
        discard_page::FillSettings(settings, dir);
        // A page of 100 figures: pen, brush, a filled rectangle path and a line of text each.
        spl::PageHeader h{};
        std::memcpy(h.marker, spl::kMarker, 16);
        std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(&h), reinterpret_cast<uint8_t*>(&h) + sizeof h);
        bytes.insert(bytes.end(), {19, 0, 0, 0});
        discard_page::AppendFigures(bytes, 100, 40, 60);
        page = dir + "/page.tmp";
        f = fopen(page.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        page = delvo::config::ToWindowsPath(page);
    }
    ~Setup() {
        unlink((dir + "/page.tmp").c_str());
        unlink((dir + "/delvo.dat").c_str());
        rmdir(dir.c_str());
    }
};

Setup& TheSetup() {
    static Setup s;
    return s;
}

void BM_ReplayPage(benchmark::State& state) {
    Setup& s = TheSetup();
    void* doc = JCStartDoc(s.settings, nullptr, nullptr, 0);
    for (auto _ : state) benchmark::DoNotOptimize(JCSendPage(doc, s.page.c_str(), 0, 0));
    JCEndDoc(doc);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_ReplayPage)->Unit(benchmark::kMicrosecond);

void BM_ReplayPosterPage(benchmark::State& state) {
    Setup& s = TheSetup();
    uint8_t poster[1200];
    std::memcpy(poster, s.settings, sizeof poster);
    const uint32_t on = 1;
    const int16_t four = -1;
    std::memcpy(poster + 1120, &on, 4);
    std::memcpy(poster + 1124, &four, 2);
    void* doc = JCStartDoc(poster, nullptr, nullptr, 0);
    for (auto _ : state) benchmark::DoNotOptimize(JCSendPage(doc, s.page.c_str(), 0, 0xF));
    JCEndDoc(doc);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_ReplayPosterPage)->Unit(benchmark::kMicrosecond);

// A page of one photograph of 256 x 256 pixels drawn as 8 strips of 32 rows,
// its images converted: the converter groups the strips and converts them
// as one picture through the image pipeline.
void BM_ConvertImageStrips(benchmark::State& state) {
    Setup& s = TheSetup();
    constexpr uint32_t W = 256, H = 256, kStrip = 32, row = W * 3;
    spl::PageHeader h{};
    std::memcpy(h.marker, spl::kMarker, 16);
    h.words[0] = 2;  // colour word: the images are converted
    std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(&h), reinterpret_cast<uint8_t*>(&h) + sizeof h);
    bytes.insert(bytes.end(), {19, 0, 0, 0});
    for (uint32_t top = 0; top < H; top += kStrip) {
        bytes.insert(bytes.end(), {66, 0x01});
        Put(bytes, uint16_t(0xCCCC));
        for (int32_t v : {100, int32_t(100 + top), int32_t(100 + W), int32_t(100 + top + kStrip)}) Put(bytes, v);
        for (int32_t v : {0, 0, int32_t(W), int32_t(kStrip)}) Put(bytes, v);
        Put(bytes, uint32_t(24 + row * kStrip));
        Put(bytes, uint16_t(5));
        Put(bytes, uint16_t(0));
        Put(bytes, W);
        Put(bytes, kStrip);
        Put(bytes, row);
        Put(bytes, uint32_t(0));
        Put(bytes, uint32_t(row * kStrip));
        for (uint32_t y = top; y < top + kStrip; ++y)
            for (uint32_t x = 0; x < W; ++x) {
                const int noise = int((x * 7919u + y * 104729u) % 31) - 15;
                auto c = [](int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
                bytes.push_back(c((((x / 16 + y / 16) & 1) ? 200 : 40) + noise));
                bytes.push_back(c(int(y) - noise));
                bytes.push_back(c(int(x) + noise));
            }
    }
    const std::string path = s.dir + "/strips.tmp";
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    const std::string page = delvo::config::ToWindowsPath(path);
    uint8_t settings[1200];
    std::memcpy(settings, s.settings, sizeof settings);
    const uint16_t two = 2, one = 1, adjust = 1;
    const uint32_t sharp = 3;
    std::memcpy(settings + 776, &two, 2);     // colour matching mode 2
    std::memcpy(settings + 782, &adjust, 2);  // adjustment preset 1
    std::memcpy(settings + 788, &one, 2);     // the full set of stages
    std::memcpy(settings + 796, &sharp, 4);   // sharpen strongly
    void* doc = JCStartDoc(settings, nullptr, nullptr, 0);
    for (auto _ : state) benchmark::DoNotOptimize(JCSendPage(doc, page.c_str(), 0, 0));
    JCEndDoc(doc);
    unlink(path.c_str());
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_ConvertImageStrips)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
