// The body of the spool side's command-block fuzz targets: the input is a
// sequence of blocks, each a 16-bit length and that many bytes, given to the
// filter as it receives them from the channel, in one job whose output is
// swallowed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include "spool.h"

inline BOOL NVFuzzSwallowWrite(HANDLE, LPVOID, DWORD cb, LPDWORD written) {
    *written = cb;
    return TRUE;
}

inline int NVFuzzSpoolCommandBlocks(const uint8_t* data, size_t size) {
    NVSplSetPrinterWriter(NVFuzzSwallowWrite);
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
