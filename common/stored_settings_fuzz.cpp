// fuzz-link: nvcommon nvlang_gfx
// A printer's stored settings as the spooler hands them back: the devmode
// and the printer-data values (device property, halftone data, substitution
// count and table) are whatever the store holds, so every reader must check
// the bytes it got before it takes them, and what the readers make of them
// must survive merging and validation against the model.
//
// Input: one byte (bit 0 the NT 4.0 generation, bits 1-2 the model), then up
// to five records, each a 16-bit length and its bytes: devmode, property,
// halftone data, substitution count, substitution table. A record the input
// does not reach is not stored.
#include <stdlib.h>
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "common/defaults.h"
#include "common/devmode.h"
#include "common/formbase.h"
#include "common/models/model_resources.h"
#include "common/property.h"
#include "common/resources.h"
#include "common/validate.h"
#include "delvo/spooler_admin.h"
#include "delvo/store.h"
#include "win/spool.h"

namespace {

const char* const kModels[] = {"Norva Delvo-A Advanced", "Norva Delvo-B Advanced", "Norva Delvo-C Advanced",
                               "Norva Delvo-A Advanced"};

struct Setup {
    HMODULE module = nullptr;
    Setup() {
        char dir[] = "/tmp/delvo-stored-fuzz-XXXXXX";
        if (!mkdtemp(dir)) return;
        setenv("DELVO_STORE", (std::string(dir) + "/store.db").c_str(), 1);
        delvo::store::Reopen();
        delvo::spooler::ResetStore();
        module = DelvoModuleFromTable("models.dll", NVModelResourceTable());
    }
};

void Exercise(HMODULE module, HANDLE h, const char* modelName, const std::vector<uint8_t>* storedDevmode) {
    const int id = NVGetPrinterID(module, modelName);
    auto* model = id > 0 ? (NVModelInfo*)NVGetResource(module, WORD(id), NV_RT_MODELINFO) : nullptr;
    if (!model) return;
    NVFormBase* fb = NVGetFormBase(module, h, model);
    NVDamagedStoredRecords(h);

    NVDeviceProperty prop = {};
    if (NVGetPrinterData(h, &prop))
        NVValidateProperty(module, model, &prop, h, fb);
    else
        NVGetDefProperty(module, &prop, model, fb);

    const DWORD total = DWORD(NVGen().dmSize) + NVGen().dmDriverExtra;
    std::vector<uint8_t> work(total);
    auto* dm = (DEVMODEW*)work.data();
    if (NVGetRegDevmode(h, dm) || NVGetDefDevmode(module, dm, model, h, fb, nullptr)) {
        NVValidateDevMode(module, model, dm, &prop, h, fb, nullptr);
        // The stored devmode as a caller's devmode, when it is whole: a
        // caller's devmode always holds the bytes its header names.
        if (storedDevmode && storedDevmode->size() >= offsetof(DEVMODEW, dmFields) + 4) {
            const auto* in = (const DEVMODEW*)storedDevmode->data();
            if (size_t(in->dmSize) + in->dmDriverExtra <= storedDevmode->size() &&
                in->dmSize >= offsetof(DEVMODEW, dmFields) + 4) {
                std::vector<uint8_t> copy = work;
                MergeDevmode((DEVMODEW*)copy.data(), in, 0);
                NVValidateDevMode(module, model, (DEVMODEW*)copy.data(), &prop, h, fb, nullptr);
                MergeDevmode((DEVMODEW*)work.data(), in, 1);
                NVValidateDevMode(module, model, dm, &prop, h, fb, nullptr);
            }
        }
    }

    NVDevHTInfo ht;
    NVReadDevHTInfo(h, &ht);
    NVSubstEntry* table = nullptr;
    DWORD count = 0;
    if (NVReadStoredSubstTable(h, &table, &count) == NV_STORED_READ && table) {
        volatile WCHAR last = table[count - 1].DeviceFont[31];
        (void)last;
    }
    if (table) GlobalFree(table);
    WCHAR name[32];
    for (int kind = 1; kind <= 5; ++kind) NVGetPrinterPortName(h, name, kind);
    if (fb) GlobalFree(fb);
    GlobalFree(model);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    if (!setup.module || size < 1) return 0;
    NVSetGeneration(data[0] & 1 ? kNVGenNT40 : kNVGenNT351);
    const char* modelName = kModels[(data[0] >> 1) & 3];
    std::vector<std::vector<uint8_t>> records;
    size_t at = 1;
    while (records.size() < 5 && size - at >= 2) {
        const size_t n = data[at] | size_t(data[at + 1]) << 8;
        at += 2;
        const size_t take = n < size - at ? n : size - at;
        records.emplace_back(data + at, data + at + take);
        at += take;
    }

    delvo::spooler::RemovePrinter("F");
    delvo::spooler::PrinterSpec spec;
    spec.name = "F";
    spec.model = modelName;
    spec.port = "FILE:";
    if (!delvo::spooler::AddPrinter(spec)) return 0;
    if (!records.empty()) delvo::spooler::SetDevmode("F", records[0]);
    HANDLE h = nullptr;
    if (!OpenPrinterW((LPWSTR)u"F", &h, nullptr)) return 0;
    const char16_t* const names[] = {u"NVDeviceProperty", u"NVCurDevHTInfo", u"NVNumberTTSTable", u"NVTTSTable"};
    for (size_t i = 1; i < records.size(); ++i)
        SetPrinterDataW(h, (LPWSTR)names[i - 1], REG_BINARY, records[i].data(), DWORD(records[i].size()));
    Exercise(setup.module, h, modelName, records.empty() ? nullptr : &records[0]);
    ClosePrinter(h);
    NVSetGeneration(kNVGenNT351);
    return 0;
}
