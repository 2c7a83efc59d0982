// ui351.dll: the entry points the spooler and applications look up by name,
// and the model resources every request reads through the module handle.
#include "common/models/model_resources.h"
#include "devdata.h"
#include "uidata.h"

namespace {

BOOL Entry(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        NVUiSetModule((HMODULE)self);
    return TRUE;
}

const DelvoModuleTable* Table() {
    static const DelvoExport exports[] = {
        {"DrvDocumentProperties", 0, DelvoProc(&DrvDocumentProperties)},
        {"DrvAdvancedDocumentProperties", 0, DelvoProc(&DrvAdvancedDocumentProperties)},
        {"DrvDeviceCapabilities", 0, DelvoProc(&DrvDeviceCapabilities)},
        {"NVDD_GetOrgDevMode", 0, DelvoProc(&NVDD_GetOrgDevMode)},
        {"NVDD_GetDrivInfo", 0, DelvoProc(&NVDD_GetDrivInfo)},
        {"NVDD_GetCmdLevel", 0, DelvoProc(&NVDD_GetCmdLevel)},
        {"NVDD_GetRange", 0, DelvoProc(&NVDD_GetRange)},
        {"NVDD_GetData", 0, DelvoProc(&NVDD_GetData)},
        {"NVDD_SetData", 0, DelvoProc(&NVDD_SetData)},
    };
    static const DelvoModuleTable table = [] {
        auto res = NVModelResources();
        auto str = NVModelStrings();
        return DelvoModuleTable{exports, DWORD(sizeof exports / sizeof exports[0]), res.data(),
                                DWORD(res.size()), str.data(), DWORD(str.size()), &Entry};
    }();
    return &table;
}

}  // namespace

DELVO_MODULE_TABLE(Table())
