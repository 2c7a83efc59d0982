// fuzz-link: ui351core
// The printer's status reply and the printer-information value an older
// monitor leaves in the user's registry are outside input: reading any bytes
// of any size into a device property must stay inside them and inside the
// property's lists. The first byte picks the reader (bit 0: the reply, else
// the value) and the model's feeder rule (bits 1-2).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "common/formbase.h"
#include "nt40/sync40.h"
#include "nt40/sync40_test_model.h"
#include "pages/uires.h"

namespace {

// A printer sheet's record of model 2 with the test model's tables, made once.
UiData* Ui(WORD feederRule) {
    static HMODULE module = DelvoModuleFromTable("ui40syncfuzz.dll", NVUiResourceTable());
    static std::vector<BYTE> models[4];
    static UiData ui = {};
    if (!module)
        return nullptr;
    NVUiSetModule(module);
    if (!ui.pPaperTable) {
        DWORD size = 0;
        const BYTE* base = NVResourceBytes(module, 2, NV_RT_MODELINFO, &size);
        if (!base)
            return nullptr;
        for (WORD rule = 0; rule < 4; ++rule)
            models[rule] = NVSyncTestModel(base, size, rule, 3);
        ui.pModel = (NVModelInfo*)models[0].data();
        ui.pFormBase = NVBuildFormBase(module, ui.pModel, nullptr, 0);
        ui.pPaperTable = (NVPaperTableHeader*)NVGetResource(module, NV_PAPERTABLE_ID, NV_RT_PAPERTABLE);
    }
    ui.pModel = (NVModelInfo*)models[feederRule & 3].data();
    return ui.pFormBase && ui.pPaperTable ? &ui : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    UiData* ui = Ui(WORD(data[0] >> 1));
    if (!ui)
        return 0;
    // A property whose lists are in range before the reading: a count out of
    // range afterwards is the reader's doing.
    NVDeviceProperty p;
    std::memset(&p, 0, sizeof p);
    const bool reply = (data[0] & 1) != 0;
    // The reader gets exactly the bytes: a read past them is caught by the sanitizer.
    std::vector<uint8_t> bytes(data + 1, data + size);
    const int r = reply ? NVReadStatusReplyText(ui, (const char*)bytes.data(), bytes.size(), &p)
                        : NVReadPrinterInfoValue(ui, bytes.data(), bytes.size(), &p);
    if (r != 1)
        return 0;
    if (p.FontCardCount > 5 || p.OptSourceCount > 5 || *NVPropFeederCount(&p) > 5 || p.SourceRowCount > 10 ||
        p.OutputOptionCount > 10 || p.OutputTrayCount > 10)
        std::abort();
    for (const NVSourceRow& row : p.SourceRows)
        if (row.FormName[31] != 0)
            std::abort();
    return 0;
}
