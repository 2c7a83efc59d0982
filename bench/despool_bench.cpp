// The despooler's two threads on a 100-page job: the spooler's thread
// stores the pages as temp files and lists them while the replay thread
// hands each listed page to job control, which replays it into a page
// module that discards what it gets. Measured: the CPU time of both threads
// per page (process CPU time), the temp files' writes and reads included.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "delvo/handles.h"
#include "delvo/platform_config.h"
#include "mono/despool/despool.h"
#include "mono/jobctl/jobctl.h"
#include "mono/jobctl/page_module.h"
#include "win/module_table.h"

#include "bench/discard_page.h"

namespace {

using namespace jobctl;
using discard_page::Put;

DWORD PageStartDoc(void* ctx) {
    static uint32_t s[kStateWords];
    discard_page::FillSlots(s);
    static_cast<JcContext*>(ctx)->state[2] = delvo::AddressToDword(s);
    return 1;
}

// An output object that takes every byte and keeps none.
void OutClose(outmod::OutputObject* o) { delete o; }
BOOL OutWrite(outmod::OutputObject*, const void*, DWORD) { return TRUE; }
SHORT OutCreate(const outmod::OutputOpenRecord*, outmod::OutputObject** out) {
    auto* o = new outmod::OutputObject{};
    auto a = [](auto* f) { return delvo::AddressToDword(reinterpret_cast<const void*>(f)); };
    o->writeBytes = a(&OutWrite);
    o->close = a(&OutClose);
    *out = o;
    return 1;
}

const DelvoExport kPageExports[] = {{"DsplStartDoc", 1, DelvoProc(&PageStartDoc)}};
const DelvoModuleTable kPageTable = {kPageExports, 1, nullptr, 0, nullptr, 0, nullptr};
const DelvoExport kJcExports[] = {{"JCStartDoc", 1, DelvoProc(&JCStartDoc)},
                                  {"JCEndDoc", 2, DelvoProc(&JCEndDoc)},
                                  {"JCAbortDoc", 3, DelvoProc(&JCAbortDoc)},
                                  {"JCSendPage", 4, DelvoProc(&JCSendPage)}};
const DelvoModuleTable kJcTable = {kJcExports, 4, nullptr, 0, nullptr, 0, nullptr};
const DelvoExport kOutExports[] = {{"CreateOutputObject", 1, DelvoProc(&OutCreate)}};
const DelvoModuleTable kOutTable = {kOutExports, 1, nullptr, 0, nullptr, 0, nullptr};
uint8_t g_model[208];
const DelvoResource kRes[] = {{MAKEINTRESOURCEA(514), MAKEINTRESOURCEA(1), g_model, sizeof g_model}};
const DelvoModuleTable kResTable = {nullptr, 0, kRes, 1, nullptr, 0, nullptr};

struct Setup {
    std::string dir;
    std::vector<uint8_t> settings, page;
    Setup() {
        char tmpl[] = "/tmp/delvo-dsplbench-XXXXXX";
        dir = mkdtemp(tmpl);
        delvo::config::SetTempFolder(dir);
        DelvoRegisterModule("BENCHRES.DLL", &kResTable);
        DelvoRegisterModule("BENCHPM.DLL", &kPageTable);
        DelvoRegisterModule("BENCHJC.DLL", &kJcTable);
        DelvoRegisterModule("BENCHOUT.DLL", &kOutTable);
        FILE* f = fopen((dir + "/delvo.dat").c_str(), "w");
        fputs("[User Mode Printer Driver Information]\nSplResourceModule=BENCHRES.DLL\nPrnMonoModule=BENCHPM.DLL\n"
              "JobConModule=BENCHJC.DLL\nOutputModule=BENCHOUT.DLL\n", f);
        fclose(f);
        uint8_t s[1200] = {};
        discard_page::FillSettings(s, dir);
        const uint16_t one = 1;
        std::memcpy(s + 36, &one, 2);
        std::memcpy(s + 40, &one, 2);
        settings = {17, 0, 0, 0};
        settings.insert(settings.end(), s, s + sizeof s);
        // A page of 50 figures: pen, brush, a rectangle path and a line of text each.
        page = {19, 0, 0, 0};
        discard_page::AppendFigures(page, 50, 80, 120);
        page.insert(page.end(), {20, 0, 0, 0});
    }
};

Setup& TheSetup() {
    static Setup s;
    return s;
}

void BM_DespoolHundredPages(benchmark::State& state) {
    Setup& s = TheSetup();
    constexpr int kPages = 100;
    for (auto _ : state) {
        HANDLE job = spl::DrvSplStartDoc(nullptr, 1);
        DWORD w = 0;
        spl::DrvSplWritePrinter(job, s.settings.data(), DWORD(s.settings.size()), &w);
        for (int p = 0; p < kPages; ++p) {
            spl::DrvSplStartPage(job);
            spl::DrvSplWritePrinter(job, s.page.data(), DWORD(s.page.size()), &w);
            spl::DrvSplEndPage(job);
        }
        spl::DrvSplEndDoc(job);
        benchmark::DoNotOptimize(static_cast<spl::DsplJob*>(job)->sheetsReplayed.load());
        spl::DrvSplClose(job);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPages);
}
// Both threads' CPU time; per page = the time over items.
BENCHMARK(BM_DespoolHundredPages)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
