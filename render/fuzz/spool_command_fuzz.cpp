// fuzz-link: gfx351core
// In-band command blocks reach the spool side from the job's data: any block
// contents must be taken or refused without reading or writing past them.
#include <cstddef>
#include <cstdint>
#include "render/fuzz/spool_blocks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return NVFuzzSpoolCommandBlocks(data, size); }
