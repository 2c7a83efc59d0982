// fuzz-link: nvsplkeys
// List files are read back from disk: walking any bytes must stay inside
// them, and every record read must fit what was left.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include "list_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (size_t at = 0; at < size;) {
        spl::ListRecord r;
        if (spl::ReadListRecord(data + at, size - at, &r) != spl::ListRead::kOk) break;
        if (r.length == 0 || r.length > size - at) std::abort();
        if (r.op == 0x01 && (r.name + r.nameLength >= reinterpret_cast<const char*>(data + size) ||
                             r.name[r.nameLength] != 0))
            std::abort();
        at += r.length;
    }
    return 0;
}
