// fuzz-link: spl40core
// The NT 4.0 spool side (spl40, its mailbox and stamp handlers) takes the
// in-band command blocks of the job's data: any block
// contents must be taken or refused without reading or writing past them.
#include <cstddef>
#include <cstdint>
#include "render/fuzz/spool_blocks.h"
#include "spl40.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NVSpl40Select();
    return NVFuzzSpoolCommandBlocks(data, size);
}
