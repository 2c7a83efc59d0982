// The NT 4.0 kernel image through the engine: a page's channel blocks
// flushed with the engine's printer write into a spool side that discards
// them, and a bit-image page played whole against the same page banded; the
// spool side's stamp bands coded in mode 4 in memory beside the rendering
// side's coding into a channel.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

#include "common/devmode.h"
#include "common/formbase.h"
#include "delvo/spooler_admin.h"
#include "delvo/store_testing.h"
#include "render/gfx.h"
#include "render/image_out.h"
#include "render/stamp_spool.h"
#include "win/engbitmap.h"
#include "win/module_table.h"

namespace {

namespace sp = delvo::spooler;

// Bytes the null spool side has taken since it was last reset. NulWrite adds to this global
// directly; the context that NulStartDoc returns is not used by it.
int64_t g_discarded = 0;

// A spool side that takes every block and sends nothing on.
LPVOID NulStartDoc(HANDLE, DWORD) { return &g_discarded; }
BOOL NulHandle(LPVOID) { return TRUE; }
void NulVoid(LPVOID) {}
// Reports all cb bytes written, so the engine never retries or fails a block.
BOOL NulWrite(LPVOID, LPVOID, DWORD cb, LPDWORD written) {
    g_discarded += cb;
    *written = cb;
    return TRUE;
}

// Registers nulspl.dll with its seven spool entries, adds printer K with the NT 4.0 driver files,
// and points the printer's user-mode spool driver at that module. ok stays false if adding,
// opening or setting the data fails.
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
        // Switches the generation to NT 4.0 for the whole load and sets it to NT 3.51 on return.
        // If the model or form base is missing, dm stays all zeros apart from the flag set below.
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

// 200 rectangles, each 200 wide and 300 tall, stepping 20 right and 10 down, plus 200 lines across
// the page, each rising 10 units over x 50 to 4500.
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
    // Reset after StartDocW, so bytes from document start are left out. Bytes from EndDoc still
    // count.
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
    // One 1 bpp row of 4720 pixels, padded to 32 bits, is (4751 / 32) * 4 = 592 bytes. A quarter
    // of 6776 rows is 1694 rows, so the limit is 592 * 1694 = 1,002,848 bytes.
    const ULONG quarter = (4720 + 31) / 32 * 4 * (6776 / 4);
    DelvoEngSetBitmapLimit(state.range(0) ? quarter : 0xFFFFFFFFu);
    HDC dc = p.ok ? CreateDCW(nullptr, u"K", nullptr, reinterpret_cast<DEVMODEW*>(dm.data())) : nullptr;
    DOCINFOW di{sizeof(DOCINFOW), u"bench", nullptr, nullptr, 0};
    if (!dc || StartDocW(dc, &di) <= 0) {
        // The limit is set back to unlimited on every exit, so later benchmarks are not banded.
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

// A halftoned stamp as the spool side reads it back: 2400 x 2400 pixels of
// a radial tone under a 4 x 4 ordered dither, packed top-down, 1 = black.
constexpr DWORD kStamp = 2400, kStampRow = kStamp / 8;
// Built on the first call and cached in the static vector. Tone is the squared distance from the
// centre over 90000, mod 17, so 0 to 16. A pixel is black when its tone beats its 0 to 15 Bayer
// threshold. For example, at distance 300 the tone is 1, so only threshold-0 cells turn black; at
// the centre the tone is 0 and the pixel stays white.
const std::vector<BYTE>& Stamp() {
    static std::vector<BYTE> bits;
    if (!bits.empty()) return bits;
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    bits.assign(size_t(kStampRow) * kStamp, 0);
    for (DWORD y = 0; y < kStamp; y++)
        for (DWORD x = 0; x < kStamp; x++) {
            const long dx = long(x) - 1200, dy = long(y) - 1200;
            const int tone = int(((dx * dx + dy * dy) / 90000) % 17);
            // Pixels pack most significant bit first: x = 0 sets 0x80 in its row's first byte, and
            // a row is 300 bytes.
            if (tone > bayer[y % 4][x % 4]) bits[size_t(y) * kStampRow + x / 8] |= BYTE(0x80 >> (x % 8));
        }
    return bits;
}

// ctx is the int64_t counter set as the channel's pSplCtx.
BOOL DropBlock(LPVOID ctx, LPVOID, DWORD cb, LPDWORD written) {
    *static_cast<int64_t*>(ctx) += cb;
    *written = cb;
    return TRUE;
}

// Arg 0: each band counted, then coded into memory (the spool side);
// 1: counted, then coded into a channel that drops its blocks.
void BM_StampMode4(benchmark::State& state) {
    const std::vector<BYTE>& bits = Stamp();
    const LONG band = NVHalftoneBandLines(LONG(kStamp), LONG(kStamp));
    // Room for twice one band's raw bytes.
    std::vector<BYTE> out(size_t(band) * kStampRow * 2);
    int64_t coded = 0;
    for (auto _ : state) {
        NVCHNL ch;
        NVInitChnl(&ch, nullptr);
        ch.pfnWrite = DropBlock;
        ch.pSplCtx = &coded;
        ch.lJobId = 1;
        NVStartBlockChnl(&ch);
        for (DWORD y = 0; y < kStamp; y += DWORD(band)) {
            // The last band may be shorter than band.
            const DWORD lines = std::min<DWORD>(DWORD(band), kStamp - y);
            const BYTE* b = bits.data() + size_t(y) * kStampRow;
            if (state.range(0) == 0) {
                // With no buffer the call returns only the coded size; the second call codes into
                // out.
                const DWORD n = _RasterCompImage(nullptr, 0, b, kStampRow, kStamp, lines);
                _RasterCompImage(out.data(), DWORD(out.size()), b, kStampRow, kStamp, lines);
                coded += n;
            } else {
                _CompImage4(&ch, b, 0, LONG(kStampRow), WORD(kStamp), WORD(lines), FALSE);
                _CompImage4(&ch, b, 0, LONG(kStampRow), WORD(kStamp), WORD(lines), TRUE);
            }
            benchmark::DoNotOptimize(out.data());
        }
        // Flushing hands the blocks still buffered to DropBlock, so they count in coded.
        NVFlushChnl(&ch);
    }
    // Raw stamp bytes per iteration: 300 * 2400 = 720,000.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bits.size()));
    state.counters["coded_per_stamp"] = double(coded) / double(state.iterations());
    state.SetLabel(state.range(0) ? "channel" : "memory");
}
BENCHMARK(BM_StampMode4)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
