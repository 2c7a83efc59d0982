// fuzz-link: statmon_fuzz_targets
// libFuzzer target: option-card replies as the printer sends them.
#include "targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    statmon::fuzz::OptionCardReply(data, size);
    return 0;
}
