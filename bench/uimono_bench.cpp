// uimono: building a request's UI context and answering DC_PAPERNAMES for a
// printer with 255 forms the model can print.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>
#include <cstdio>
#include <string>
#include <vector>
#include "common/models/model_resources500.h"
#include "delvo/platform_config.h"
#include "delvo/spooler_admin.h"
#include "delvo/store.h"
#include "monouires.h"
#include "tag500.h"
#include "uimono.h"

namespace {

// Builds an isolated environment in a fresh temporary directory. It points the store at a new
// database, registers the three modules, writes a delvo.dat naming them, then adds printer "Bench"
// and 220 extra forms.
struct Setup {
    std::string dir;
    HANDLE printer = nullptr;
    Setup()
    {
        char d[] = "/tmp/delvo-uimono-bench-XXXXXX";
        dir = mkdtemp(d) ? d : "/tmp";
        // Set before Reopen, so the reopened store uses the file in the new directory.
        setenv("DELVO_STORE", (dir + "/store.db").c_str(), 1);
        delvo::store::Reopen();
        delvo::spooler::ResetStore();
        delvo::config::SetDriverDirectory(dir);
        DelvoRegisterModule("DLVRES.DLL", NVModelResourceTable500());
        DelvoRegisterModule("DLVUIRES.DLL", NVMonoUiResourceTable());
        DelvoRegisterModule("NVTAG500.DLL", NVTag500ModuleTable());
        FILE* f = std::fopen((dir + "/delvo.dat").c_str(), "wb");
        std::fputs("[User Mode Printer Driver Information]\nResourceModule=DLVRES.DLL\n"
                   "UIResourceModule=DLVUIRES.DLL\nTagFileModule=NVTAG500.DLL\n", f);
        std::fclose(f);
        delvo::spooler::PrinterSpec spec;
        spec.name = "Bench";
        spec.model = "Norva Delvo-A Advanced";
        spec.port = "FILE:";
        spec.files = delvo::spooler::FilesOf(delvo::spooler::Generation::Win2000);
        delvo::spooler::AddPrinter(spec);
        OpenPrinterW((LPWSTR)u"Bench", &printer, nullptr);
        // Forms up to the list's 255.
        for (int i = 0; i < 220; ++i) {
            // The names run "Bench form 0" to "Bench form 219". The narrow digits from to_string
            // are widened one by one into the UTF-16 name.
            std::u16string name = u"Bench form ";
            for (char c : std::to_string(i))
                name += char16_t(c);
            FORM_INFO_1W form = {};
            form.pName = (LPWSTR)name.c_str();
            // Each form gets a distinct width, from 200000 to 221900 in steps of 100, and the same
            // height of 290000.
            form.Size = {200000 + i * 100, 290000};
            form.ImageableArea = {0, 0, form.Size.cx, form.Size.cy};
            AddFormW(printer, 1, (LPBYTE)&form);
        }
    }
    ~Setup()
    {
        ClosePrinter(printer);
        (void)!system(("rm -rf '" + dir + "'").c_str());
    }
};

// A function-local static, built on first use and shared by both benchmarks, so setup time is
// never measured.
Setup& Env()
{
    static Setup s;
    return s;
}

void BM_ContextCreation(benchmark::State& state)
{
    HANDLE p = Env().printer;
    for (auto _ : state) {
        // Each iteration both creates and destroys a context, so the timing covers both.
        NVUiContext500* c = NVCreateUiContext(p, nullptr, NV500_CREATE_NOUI, nullptr);
        benchmark::DoNotOptimize(c);
        NVDestroyUiContext(c);
    }
}
BENCHMARK(BM_ContextCreation)->Unit(benchmark::kMillisecond);

void BM_PaperNames255(benchmark::State& state)
{
    HANDLE p = Env().printer;
    // 64 WCHARs per DC_PAPERNAMES entry times 256 gives room for more names than the list can
    // hold.
    std::vector<WCHAR> names(64 * 256);
    for (auto _ : state)
        benchmark::DoNotOptimize(DrvDeviceCapabilities(p, nullptr, DC_PAPERNAMES, names.data(), nullptr));
}
BENCHMARK(BM_PaperNames255)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
