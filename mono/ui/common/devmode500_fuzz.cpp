// fuzz-link: nvmono
// Devmodes handed in by applications and the spooler are outside input:
// converting any bytes of any size into a Devmode500 and correcting the
// result must read only inside them and always end with a usable record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "common/models/model_resources500.h"
#include "mono/ui/common/monolib.h"
#include "win/module_table.h"

namespace {

struct Model {
    HMODULE res = DelvoModuleFromTable("DLVRES.DLL", NVModelResourceTable500());
    NVModelInfo500* model = (NVModelInfo500*)NVLoadResourceData(res, 1, NV500_RT_MODELINFO);
    NVPaperTable500* table = (NVPaperTable500*)NVLoadResourceData(res, NV500_PAPERTABLE_ID, NV500_RT_PAPERTABLE);
    DeviceProperty500 prop = {};
    Devmode500 def = {};
    Model()
    {
        NVLoadDefProperty(res, &prop, 1);
        NVLoadDefDevmode(res, 1, &def);
    }
};

// A paper list of the model's papers as a printer with every form would have it.
NVPaperList500* ListOf(const Model& m)
{
    const WORD n = m.model->miPaperCount;
    NVPaperList500* l = (NVPaperList500*)NVAllocMem(NVPaperListSize(n));
    for (WORD i = 0; i + 1 < n; ++i) {
        NVPaperEntry500& e = l->entries[i];
        e.paperId = NVModelWord500(m.model, m.model->miPaperList, 2u * i);
        e.formIndex = e.paperId;
        const DWORD size = DWORD(NVGetPaperTableItem(m.table, e.paperId, 0, 0));
        e.width = LONG(size >> 16), e.length = LONG(size & 0xFFFF);
        e.flags = NV500_PAPER_IN_RANGE;
    }
    l->entries[n - 1].formIndex = l->entries[n - 1].paperId = NV500_USER_PAPER;
    l->count = n;
    return l;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Model m;
    if (!m.model || !m.table)
        std::abort();
    // The caller's buffer is exactly as long as its header claims (and
    // holds the header); the sanitizer watches every byte beyond it.
    uint8_t header[72] = {};
    std::memcpy(header, data, size < 72 ? size : 72);
    WORD dmSize, extra;
    std::memcpy(&dmSize, header + 68, 2);
    std::memcpy(&extra, header + 70, 2);
    const size_t claimed = size_t(dmSize) + extra;
    const size_t length = claimed > 72 ? claimed : 72;
    uint8_t* in = (uint8_t*)std::calloc(length, 1);
    std::memcpy(in, data, size < length ? size : length);
    Devmode500 dm = m.def;
    NVConvertDevmode(&dm, (const DEVMODEW*)in, size % 2 == 0);
    NVPaperList500* list = ListOf(m);
    DeviceProperty500 prop = m.prop;
    NVCorrectDevmode(m.res, m.model, &dm, &prop, nullptr, list, m.table);
    if (dm.pub.dmSize != NV500_PUBLIC_SIZE || dm.pub.dmDriverExtra != NV500_PRIVATE_SIZE ||
        dm.pub.dmDriverVersion != NV500_DRIVER_VERSION)
        std::abort();   // the header is always this generation's
    if (dm.pub.dmCopies < 1 || dm.pub.dmCopies > m.model->miMaxCopies || dm.pub.dmOrientation < 1 ||
        dm.pub.dmOrientation > 2)
        std::abort();   // every invalid value was replaced
    NVFreeMem(list);
    std::free(in);
    return 0;
}
