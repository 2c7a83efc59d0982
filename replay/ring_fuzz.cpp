// fuzz-link: replay_core
// The ring reader on whatever a writer may leave in the ring: the input
// gives the read offset, the record count and the ring's bytes from there on
// (wrapping as a writer would). Every read must stay inside the ring and the
// read offset must stay in the data area.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "commands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace replay;
    static std::vector<BYTE> ring(kRingSize);
    static bool once = [] {
        NVPIMMDSetRender(FALSE);
        return true;
    }();
    (void)once;
    if (size < 5) return 0;
    DWORD start = kDataStart + (DWORD)(data[0] | (data[1] << 8)) % kDataSize;
    // up to 511 records: larger counts only repeat the skipping of unknown codes
    DWORD count = data[2] | ((data[3] & 1) << 8);
    WORD resolution = data[4] & 1 ? 600 : 300;
    data += 5;
    size -= 5;
    std::fill(ring.begin(), ring.end(), 0xEE);
    DWORD p = start;
    for (size_t i = 0; i < size && i < kDataSize; ++i) {
        ring[p] = data[i];
        p = p == 0xFFFF ? kDataStart : p + 1;
    }
    ReplayState st;
    st.ring = ring.data();
    st.SetReadOffset(start);
    st.documentActive = 1;
    st.library = 0x5A5A;
    st.resolution = resolution;
    st.resources = ReplayResources();
    st.tempFolder = "C:\\no-such-folder-for-fuzzing\\";
    NVPIMMDReset();
    ReplayBatch(st, count, 0);
    DWORD after = st.ReadOffset();
    if (after < kDataStart) abort();
    st.FreeCache();
    return 0;
}
