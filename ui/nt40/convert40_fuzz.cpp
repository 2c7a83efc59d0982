// fuzz-link: ui351core
// Devmodes and device properties reach the NT 4.0 build from applications,
// other drivers and older releases: converting, migrating and copying any
// bytes must stay inside what their header promises, and the version-block
// searches inside the block.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#include "common/migrate.h"
#include "nt40/nt40.h"

namespace {

// The caller's buffer holds what its header promises: the bytes given,
// zeros behind them.
std::vector<BYTE> Devmode(const uint8_t* data, size_t size) {
    std::vector<BYTE> v(std::max<size_t>(size, sizeof(DEVMODEW)), 0);
    std::memcpy(v.data(), data, size);
    const auto* dm = (const DEVMODEW*)v.data();
    v.resize(std::max<size_t>(v.size(), size_t(dm->dmSize) + dm->dmDriverExtra), 0);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    NVSetGeneration(kNVGenNT40);
    const uint8_t what = data[0] % 5;
    ++data;
    --size;
    switch (what) {
    case 0: {
        std::vector<BYTE> in = Devmode(data, size);
        std::vector<BYTE> out(1348, 0xEE);
        LONG n = 1348;
        DrvConvertDevMode(nullptr, (DEVMODEW*)in.data(), (DEVMODEW*)out.data(), &n, CDM_CONVERT);
        break;
    }
    case 1: {
        std::vector<BYTE> in = Devmode(data, size);
        std::vector<BYTE> out(1316, 0xEE);
        LONG n = 1316;
        DrvConvertDevMode(nullptr, (DEVMODEW*)in.data(), (DEVMODEW*)out.data(), &n, CDM_CONVERT351);
        break;
    }
    case 2: {
        std::vector<BYTE> stored(data, data + size);
        NVDeviceProperty out;
        std::memset(&out, 0xEE, sizeof out);
        NVMergeOldProperty(&out, stored.data(), DWORD(stored.size()));
        break;
    }
    case 3: {
        std::vector<BYTE> in = Devmode(data, size);
        std::vector<BYTE> model(sizeof(NVModelInfo), 0);
        ((NVModelInfo*)model.data())->wModelFlags3 = NV_MODEL_ACC_PATH;
        DEVMODEW* copy = NVMakeEventDevmode((const DEVMODEW*)in.data(), (const NVModelInfo*)model.data());
        if (copy)
            GlobalFree(copy);
        break;
    }
    default: {
        std::vector<BYTE> block(data, data + size);
        char name[260], version[100];
        _GetOriginalFilename(block.data(), name, DWORD(block.size()), sizeof name);
        _GetProductVersion(block.data(), version, DWORD(block.size()), sizeof version);
        break;
    }
    }
    NVSetGeneration(kNVGenNT351);
    return 0;
}
