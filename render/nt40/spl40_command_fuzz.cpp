// fuzz-link: spl40core
// The NT 4.0 spool side (spl40, its mailbox and stamp handlers) takes the
// in-band command blocks of the job's data: any block
// contents must be taken or refused without reading or writing past them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#include "spl40.h"

namespace {
BOOL Swallow(HANDLE, LPVOID, DWORD cb, LPDWORD written) {
    *written = cb;
    return TRUE;
}
}  // namespace

// The input is a sequence of blocks, each a 16-bit length and that many
// bytes, given to the filter as it receives them from the channel.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NVSpl40Select();
    NVSplSetPrinterWriter(Swallow);
    auto* ctx = static_cast<NVSPLCTX*>(DrvSplStartDoc(nullptr, 1));
    if (!ctx) return 0;
    size_t i = 0;
    while (i + 2 <= size) {
        size_t len = data[i] | data[i + 1] << 8;
        i += 2;
        if (len > size - i) len = size - i;
        // An exact-size copy, so that reads past the block are caught.
        std::vector<BYTE> block(data + i, data + i + len);
        NVKernelCommandFilter(ctx, block.empty() ? nullptr : block.data(), static_cast<DWORD>(len));
        i += len;
    }
    DrvSplEndDoc(ctx);
    DrvSplClose(ctx);
    return 0;
}
