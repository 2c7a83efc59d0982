// fuzz-link: nvrecstore_core
// Tag-store files are user files: the first input byte picks which file the
// rest becomes (master or user), and every reader call on both record kinds
// (watermarks and custom paper sizes) must stay inside the file and the
// caller's buffers.
#include <stdlib.h>
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>
#include "delvo/platform_config.h"
#include "recstore.h"

namespace {

struct Dir {
    std::string local, windows;
    Dir() {
        char d[] = "/tmp/delvo-recstore-fuzz-XXXXXX";
        if (mkdtemp(d)) local = d;
        windows = delvo::config::ToWindowsPath(local);
    }
};

void Write(const std::string& path, const uint8_t* data, size_t size) {
    if (FILE* f = fopen(path.c_str(), "wb")) {
        fwrite(data, 1, size, f);
        fclose(f);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Dir dir;
    if (size < 1 || dir.local.empty()) return 0;
    const bool user = data[0] & 1;
    const std::string master = dir.local + "/NVWMKSYS.DAT", userFile = dir.local + "/NVWMKU0.WMU";
    std::remove(master.c_str());
    std::remove(userFile.c_str());
    Write(user ? userFile : master, data + 1, size - 1);

    HANDLE h = nullptr;
    if (!NVTAGOpenTag(&h, (dir.windows + "\\NVWMKSYS.DAT").c_str(), (dir.windows + "\\NVWMKU%d.WMU").c_str()))
        return 0;
    for (WORD kind : {WORD(1), WORD(3)}) {
        const int n = NVTAGGetSubID(h, nullptr, 0, kind);
        // Buffers of exactly the sizes the drivers use, on the heap so that
        // any byte past them is caught.
        std::vector<WORD> ids(n > 1 ? size_t(n) - 1 : 1);
        NVTAGGetSubID(h, ids.data(), DWORD(ids.size()), kind);
        for (WORD id : ids) {
            std::vector<char> name(32);
            NVTAGGetSubName(h, id, name.data(), DWORD(name.size()), kind);
            std::vector<char> one(1);
            NVTAGGetSubName(h, id, one.data(), 1, kind);
            std::vector<uint8_t> record(kind == 1 ? 288 : 12);
            NVTAGGetSubstance(h, id, record.data(), DWORD(record.size()), kind);
            NVTAGGetIDFromName(h, name.data(), kind);
        }
    }
    NVTAGCloseTag(h);
    return 0;
}
