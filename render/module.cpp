// gfx351.dll: the exports the graphics engine looks up by name and the
// model resources every device instance reads through the module handle.
#include <vector>
#include "common/models/model_resources.h"
#include "gfx.h"
#include "spool.h"
#include "text/barcode_out.h"
#include "win/spool.h"

namespace {

// Raw printer writes of the spool side go to the spooler.
BOOL SpoolerWrite(HANDLE hPrinter, LPVOID buf, DWORD cb, LPDWORD written) {
    return WritePrinter(hPrinter, buf, cb, written);
}

const DelvoModuleTable* Table() {
    static const DelvoExport exports[] = {
        {"DrvEnableDriver", 0, DelvoProc(&DrvEnableDriver)},
        {"DrvDisableDriver", 0, DelvoProc(&DrvDisableDriver)},
    };
    static const DelvoModuleTable table = [] {
        NVSplSetPrinterWriter(SpoolerWrite);
        auto res = NVModelResources();
        // the model strings, then the barcode face names
        static std::vector<DelvoString> str(NVModelStrings().begin(), NVModelStrings().end());
        str.insert(str.end(), NVBarcodeFaceStrings().begin(), NVBarcodeFaceStrings().end());
        return DelvoModuleTable{exports, 2, res.data(), static_cast<DWORD>(res.size()), str.data(),
                                static_cast<DWORD>(str.size()), nullptr};
    }();
    return &table;
}

}  // namespace

DELVO_MODULE_TABLE(Table())
