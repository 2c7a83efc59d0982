// fuzz-link: uimonocore
// The printer's status reply and the older monitor's NVPrinterInfo value are
// outside input: reading any bytes of any size into a device property must
// stay inside them and inside the property's lists. The first byte picks
// the reader (even: the reply text after its header; odd: the value).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "common/models/model_resources500.h"
#include "mono/ui/dialogs500.h"

namespace {

// A context of model 2 with just what the readers use.
NVUiContext500* Context()
{
    static NVUiContext500 c = {};
    static bool made = false;
    if (!made) {
        made = true;
        DelvoRegisterModule("DLVRES.DLL", NVModelResourceTable500());
        c.resourceModule = LoadLibraryA("DLVRES.DLL");
        c.modelRecord = (NVModelInfo500*)NVLoadResourceData(c.resourceModule, 2, NV500_RT_MODELINFO);
        c.paperTable = (NVPaperTable500*)NVLoadResourceData(c.resourceModule, NV500_PAPERTABLE_ID, NV500_RT_PAPERTABLE);
        c.modelId = 2;
    }
    return c.modelRecord && c.paperTable ? &c : nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NVUiContext500* c = Context();
    if (!c || size < 1)
        return 0;
    // A property whose lists are in range before the reading: a count out
    // of range afterwards is the reader's doing.
    DeviceProperty500 p;
    std::memset(&p, 0, sizeof p);
    const bool reply = (data[0] & 1) == 0;
    const int r = reply ? NVReadStatusReply500((const char*)data + 1, size - 1, &p, c)
                        : NVReadPrinterInfoValue500(data + 1, size - 1, &p, c);
    if (r == 1) {
        // Every count the readers write stays within its array.
        if (p.dpCardCountA > 5 || p.dpFeederCount > 3 || p.dpOptSourceCount > 6 || p.dpSourceSlotCount > 10 ||
            p.dpOutTrayCount > 10 || p.dpOutUnitCount > 10)
            std::abort();
    }
    return 0;
}
