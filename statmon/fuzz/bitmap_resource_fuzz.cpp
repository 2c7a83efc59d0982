// fuzz-link: statmon_fuzz_targets
// libFuzzer target: status pictures and the gauge background as the
// caller's resource library holds them.
#include "targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    statmon::fuzz::BitmapResource(data, size);
    return 0;
}
