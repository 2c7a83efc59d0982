// gfx40k.dll: the kernel-mode image. Its one export is the image entry the
// engine calls (DrvEnableDriver); its resources are the model resources and
// strings every device instance finds through the engine.
#include <vector>
#include "common/models/model_resources.h"
#include "kernel.h"
#include "text/barcode_out.h"

namespace {

BOOL WINAPI Entry(HINSTANCE, DWORD reason, LPVOID) {
    // The image builds NT 4.0 devmodes and settings.
    if (reason == DLL_PROCESS_ATTACH) NVSetGeneration(kNVGenNT40);
    return TRUE;
}

const DelvoModuleTable* Table() {
    static const DelvoExport exports[] = {
        {"DrvEnableDriver", 0, DelvoProc(&NVKernelEnableDriver)},
    };
    static const DelvoModuleTable table = [] {
        auto res = NVModelResources();
        static std::vector<DelvoString> str(NVModelStrings().begin(), NVModelStrings().end());
        str.insert(str.end(), NVBarcodeFaceStrings().begin(), NVBarcodeFaceStrings().end());
        return DelvoModuleTable{exports, 1, res.data(), static_cast<DWORD>(res.size()), str.data(),
                                static_cast<DWORD>(str.size()), &Entry};
    }();
    return &table;
}

}  // namespace

DELVO_MODULE_TABLE(Table())
