// Records replayed per second through the ring: batches of path and paint
// records, in place and across the ring's end, against the stand-in library
// with drawing off (the ring reader's own cost).
#include <benchmark/benchmark.h>
#include <vector>
#include "writer.h"

namespace {

using namespace replay;

void ReplayRecords(benchmark::State& state) {
    NVPIMMDSetRender(FALSE);
    std::vector<BYTE> ring(kRingSize);
    ReplayState st;
    st.ring = ring.data();
    st.SetReadOffset(kDataStart);
    st.documentActive = 1;
    st.library = 1;
    RingWriter w;
    w.Attach(ring.data());
    const std::vector<Record> batch = {
        Record(IMMD_NEW_PATH), Record(IMMD_MOVE_TO).i32(10).i32(20),
        Record(IMMD_LINES_TO).u16(4).i32(1).i32(2).i32(3).i32(4).i32(5).i32(6).i32(7).i32(8),
        Record(IMMD_CLOSE_PATH), Record(IMMD_SET_COLOR).i32(0), Record(IMMD_FILL).u16(0),
        Record(IMMD_SCAN_LINES).i32(5).u16(2).i32(1).i32(9).i32(20).i32(30), Record(IMMD_STROKE),
    };
    int64_t records = 0;
    for (auto _ : state) {
        NVPIMMDReset();  // keeps the stand-in's call log small
        for (int round = 0; round < 64; ++round) {
            for (auto& r : batch) w.Write(r);
            benchmark::DoNotOptimize(ReplayBatch(st, (DWORD)batch.size(), 0));
            records += (int64_t)batch.size();
        }
    }
    state.counters["records/s"] = benchmark::Counter((double)records, benchmark::Counter::kIsRate);
}
BENCHMARK(ReplayRecords);

}  // namespace

BENCHMARK_MAIN();
