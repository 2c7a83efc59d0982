// The NT 4.0 kernel image through the engine: a page's channel blocks
// flushed with the engine's printer write into a spool side that discards
// them, and a bit-image page played whole against the same page banded.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

#include "common/devmode.h"
#include "common/formbase.h"
#include "delvo/spooler_admin.h"
#include "delvo/store_testing.h"
#include "render/gfx.h"
#include "win/engbitmap.h"
#include "win/module_table.h"

namespace {

namespace sp = delvo::spooler;

int64_t g_discarded = 0;

// A spool side that takes every block and sends nothing on.
LPVOID NulStartDoc(HANDLE, DWORD) { return &g_discarded; }
BOOL NulHandle(LPVOID) { return TRUE; }
void NulVoid(LPVOID) {}
BOOL NulWrite(LPVOID, LPVOID, DWORD cb, LPDWORD written) {
    g_discarded += cb;
    *written = cb;
    return TRUE;
}

struct Printer {
    delvo::store::ScopedTempStore store;
    bool ok = false;
    Printer() {
        static const DelvoExport exports[] = {
            {"DrvSplStartDoc", 0, DelvoProc(&NulStartDoc)}, {"DrvSplStartPage", 0, DelvoProc(&NulHandle)},
            {"DrvSplWritePrinter", 0, DelvoProc(&NulWrite)}, {"DrvSplEndPage", 0, DelvoProc(&NulHandle)},
            {"DrvSplEndDoc", 0, DelvoProc(&NulVoid)},       {"DrvSplClose", 0, DelvoProc(&NulVoid)},
            {"DrvSplAbort", 0, DelvoProc(&NulHandle)},
        };
        static const DelvoModuleTable table{exports, 7, nullptr, 0, nullptr, 0, nullptr};
        DelvoRegisterModule("nulspl.dll", &table);
        sp::PrinterSpec spec;
        spec.name = "K";
        spec.model = "Norva Delvo-A Advanced";
        spec.port = "FILE:" + store.dir() + "/k.prn";
        spec.files = sp::FilesOf(sp::Generation::Nt40);
        HANDLE h = nullptr;
        if (!sp::AddPrinter(spec) || !OpenPrinterW(const_cast<LPWSTR>(u"K"), &h, nullptr)) return;
        const std::u16string spl = u"nulspl.dll";
        ok = SetPrinterDataW(h, const_cast<LPWSTR>(u"SPLUserModePrinterDriver"), REG_SZ,
                             reinterpret_cast<LPBYTE>(const_cast<char16_t*>(spl.c_str())),
                             DWORD((spl.size() + 1) * 2)) == ERROR_SUCCESS;
        ClosePrinter(h);
    }
    // The model's NT 4.0 default devmode with bit-image printing on.
    std::vector<BYTE> BitImage() {
        NVSetGeneration(kNVGenNT40);
        std::vector<BYTE> dm(1348);
        HMODULE mod = LoadLibraryA("gfx40k.dll");
        HANDLE h = nullptr;
        OpenPrinterW(const_cast<LPWSTR>(u"K"), &h, nullptr);
        const int id = _GetPrinterID(mod, h);
        auto* model = static_cast<NVModelInfo*>(NVGetResource(mod, static_cast<WORD>(id), NV_RT_MODELINFO));
        NVFormBase* fb = model ? NVGetFormBase(mod, h, model) : nullptr;
        if (fb) NVGetDefDevmode(mod, reinterpret_cast<DEVMODEW*>(dm.data()), model, h, fb, u"K");
        if (fb) GlobalFree(fb);
        if (model) GlobalFree(model);
        ClosePrinter(h);
        FreeLibrary(mod);
        NVSetGeneration(kNVGenNT351);
        NVPriv(reinterpret_cast<DEVMODEW*>(dm.data()))->OptionFlags |= 0x2;
        return dm;
    }
};

void Figures(HDC dc) {
    for (int i = 0; i < 200; i++) {
        Rectangle(dc, 100 + 20 * i, 100 + 10 * i, 300 + 20 * i, 400 + 10 * i);
        MoveToEx(dc, 50, 50 + 30 * i, nullptr);
        LineTo(dc, 4500, 60 + 30 * i);
    }
}

void BM_KernelFlushIntoDiscardingSpoolSide(benchmark::State& state) {
    Printer p;
    HDC dc = p.ok ? CreateDCW(nullptr, u"K", nullptr, nullptr) : nullptr;
    DOCINFOW di{sizeof(DOCINFOW), u"bench", nullptr, nullptr, 0};
    if (!dc || StartDocW(dc, &di) <= 0) {
        state.SkipWithError("no NT 4.0 printer");
        return;
    }
    g_discarded = 0;
    for (auto _ : state) {
        StartPage(dc);
        Figures(dc);
        EndPage(dc);
    }
    EndDoc(dc);
    DeleteDC(dc);
    state.SetBytesProcessed(g_discarded);
}
BENCHMARK(BM_KernelFlushIntoDiscardingSpoolSide)->Unit(benchmark::kMillisecond);

// Arg 0: the whole page in one bitmap; 1: a quarter of it, the page banded.
void BM_BitImagePage(benchmark::State& state) {
    Printer p;
    std::vector<BYTE> dm = p.BitImage();
    const ULONG quarter = (4720 + 31) / 32 * 4 * (6776 / 4);
    DelvoEngSetBitmapLimit(state.range(0) ? quarter : 0xFFFFFFFFu);
    HDC dc = p.ok ? CreateDCW(nullptr, u"K", nullptr, reinterpret_cast<DEVMODEW*>(dm.data())) : nullptr;
    DOCINFOW di{sizeof(DOCINFOW), u"bench", nullptr, nullptr, 0};
    if (!dc || StartDocW(dc, &di) <= 0) {
        DelvoEngSetBitmapLimit(0xFFFFFFFFu);
        state.SkipWithError("no NT 4.0 printer");
        return;
    }
    for (auto _ : state) {
        StartPage(dc);
        Figures(dc);
        EndPage(dc);
    }
    EndDoc(dc);
    DeleteDC(dc);
    DelvoEngSetBitmapLimit(0xFFFFFFFFu);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BitImagePage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
