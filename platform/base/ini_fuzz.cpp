// fuzz-link: winplat
// INI files are outside data: a driver's data file holds its module-key
// table (section "User Mode Printer Driver Information", a key per module
// kind, "Error" by default), and a status-monitor profile names languages
// and their resource modules. Every read, in the buffer sizes the readers
// use and in the smallest ones, must stay inside the caller's buffer.
#include <stdlib.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>
#include <windows.h>
#include "delvo/platform_config.h"

namespace {

struct File {
    std::string local, windows;
    File() {
        char d[] = "/tmp/delvo-ini-fuzz-XXXXXX";
        if (!mkdtemp(d)) return;
        local = std::string(d) + "/NVDATA.INI";
        windows = delvo::config::ToWindowsPath(local);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static File file;
    if (file.local.empty()) return 0;
    if (FILE* f = fopen(file.local.c_str(), "wb")) {
        fwrite(data, 1, size, f);
        fclose(f);
    }
    const char* path = file.windows.c_str();
    const char* section = "User Mode Printer Driver Information";
    const char* const keys[] = {"ResourceModule", "SplResourceModule", "UIResourceModule", "DrvMonoModule", "ResDll"};
    for (DWORD n : {1u, 2u, 3u, 16u, 260u}) {
        // Heap buffers of exactly n bytes, so that a byte past one is caught.
        std::vector<char> buf(n);
        for (const char* key : keys) GetPrivateProfileStringA(section, key, "Error", buf.data(), n, path);
        GetPrivateProfileStringA(section, nullptr, "", buf.data(), n, path);
        GetPrivateProfileStringA(nullptr, nullptr, "", buf.data(), n, path);
        GetPrivateProfileSectionA(section, buf.data(), n, path);
        GetPrivateProfileSectionA("Language", buf.data(), n, path);
    }
    GetPrivateProfileIntA(section, "Count", -1, path);
    GetPrivateProfileIntA("Language", "Default", 0, path);
    return 0;
}
