// fuzz-link: statmon_fuzz_targets
// libFuzzer target: status replies as the channel library or the registry
// hands them to the monitor.
#include "targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    statmon::fuzz::StatusReply(data, size);
    return 0;
}
