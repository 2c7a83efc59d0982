// Throughput of the output channel and the command formatter: bytes per
// second through NVPrintChnl into a spool side that discards every block.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <string>
#include "render/channel.h"
#include "render/format.h"
#include "render/templates.h"

namespace {

// Running total of bytes that Discard receives. Only BM_FormatterCommands resets it and reads it,
// so the other benches just let it grow.
int64_t g_discarded = 0;

// Write callback for the channel. It adds each block's size to g_discarded and reports the whole
// block as written, so the channel never sees a short write.
BOOL Discard(LPVOID, LPVOID, DWORD cb, LPDWORD written) {
    g_discarded += cb;
    *written = cb;
    return TRUE;
}

// A channel that has no spooler context and sends every block to Discard. The write callback and
// job id are set after NVInitChnl and before NVStartBlockChnl.
struct Sink {
    NVCHNL ch{};
    Sink() {
        NVInitChnl(&ch, nullptr);
        ch.pfnWrite = Discard;
        ch.lJobId = 1;
        NVStartBlockChnl(&ch);
    }
};

void BM_FormatterCommands(benchmark::State& state) {
    Sink s;
    g_discarded = 0;
    for (auto _ : state)
        for (int i = 0; i < 64; i++) {
            NVPrintChnl(&s.ch, GS_rG, i, 2 * i, 4720 - i, 6776 - i, 0);
            NVPrintChnl(&s.ch, GS_TmuE, 0, 120);
        }
    // Flushes once, outside the timed loop, so bytes still held in the channel reach Discard and
    // count toward bytes processed.
    NVFlushChnl(&s.ch);
    state.SetBytesProcessed(g_discarded);
}
BENCHMARK(BM_FormatterCommands);

void BM_FormatterNumbers(benchmark::State& state) {
    Sink s;
    for (auto _ : state)
        for (int i = 0; i < 64; i++) NVPrintChnl(&s.ch, "%F;%w;%ud", i * 4099, i * 0.37, 4000000000u);
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_FormatterNumbers);

void BM_ChannelRawBytes(benchmark::State& state) {
    Sink s;
    std::string data(static_cast<size_t>(state.range(0)), 'x');
    for (auto _ : state) NVWriteBYTEChnl(&s.ch, data.data(), static_cast<DWORD>(data.size()));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
// One run for each write size: 16, 4096 and 65536 bytes per call.
BENCHMARK(BM_ChannelRawBytes)->Arg(16)->Arg(4096)->Arg(65536);

void BM_UmdCommands(benchmark::State& state) {
    Sink s;
    for (auto _ : state) NVSendUMDCommand(&s.ch, 10, 0);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UmdCommands);

}  // namespace

BENCHMARK_MAIN();
