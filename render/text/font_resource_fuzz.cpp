// fuzz-link: gfx351core
// Font resources as the text code reads them: a font directory, a device
// font's metrics (PFM) and its engine metrics (IFIMETRICS) come from a
// resource module the driver loads, which may be any file. Loading the
// device fonts and answering the engine's font queries must stay inside
// each resource.
//
// Input: a 16-bit length and the directory (resource 9), a 16-bit length and
// the metrics (ids 1 and 2), the rest the engine metrics (ids 1, 2 and 2001,
// the vertical twin of 1).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#include "common/resources.h"
#include "devdata.h"
#include "drawing.h"
#include "fonts.h"
#include "text/fontinfo.h"

namespace {

std::vector<uint8_t> Take(const uint8_t*& data, size_t& size) {
    if (size < 2) {
        size = 0;
        return {};
    }
    size_t n = data[0] | size_t(data[1]) << 8;
    data += 2;
    size -= 2;
    if (n > size) n = size;
    std::vector<uint8_t> out(data, data + n);
    data += n;
    size -= n;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> dir = Take(data, size), pfm = Take(data, size), ifi(data, data + size);
    std::vector<DelvoResource> res = {
        {MAKEINTRESOURCEA(NV_RT_FONTDIR), MAKEINTRESOURCEA(9), dir.data(), DWORD(dir.size())},
    };
    for (WORD id : {1, 2})
        res.push_back({MAKEINTRESOURCEA(NV_RT_FONTMETRICS), MAKEINTRESOURCEA(id), pfm.data(), DWORD(pfm.size())});
    for (WORD id : {1, 2, 2001})
        res.push_back({MAKEINTRESOURCEA(NV_RT_IFIMETRICS), MAKEINTRESOURCEA(id), ifi.data(), DWORD(ifi.size())});
    DelvoModuleTable table{};
    table.resources = res.data();
    table.resourceCount = DWORD(res.size());
    HMODULE module = DelvoModuleFromTable("font_resource_fuzz.dll", &table);
    if (!module) return 0;

    auto* pdev = static_cast<DEVDATA*>(GlobalAlloc(GPTR, sizeof(DEVDATA)));
    pdev->dwMagic = NV_DEVDATA_MAGIC;
    pdev->hModule = module;
    pdev->PrinterStatus.wModelId = 9;
    pdev->PrinterStatus.wXRes = pdev->PrinterStatus.wYRes = 600;
    if (NVLoadIFIMetrics(pdev, 1)) {
        for (DWORD i = 0; i < pdev->cDevFonts; ++i) {
            LOGFONTW lf;
            NVIFItoLF(pdev, i, &lf);
            ULONG_PTR id = 0;
            DrvQueryFont(reinterpret_cast<DHPDEV>(pdev), 0, i + 1, &id);
        }
    }
    NVFreeIFIMetrics(pdev);
    GlobalFree(pdev);
    DelvoRegisterModule("font_resource_fuzz.dll", nullptr);
    return 0;
}
