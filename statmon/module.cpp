// The statmon library as outside monitor programs load it: its nine exports,
// its version resource and its load-time set-up.
#include <vector>

#include "app.h"
#include "delvo/shell_record.h"
#include "exports.h"
#include "windows.h"

namespace {

// Exports are handed out as untyped procedures; callers cast them back.
template <class F>
FARPROC Proc(F* f) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(f));
}

const DelvoExport kExports[] = {
    {"PrEnumItem", 1, Proc(&PrEnumItem)},
    {"PrGetPrnData", 2, Proc(&PrGetPrnData)},
    {"PrGetStatusB", 3, Proc(&PrGetStatusB)},
    {"PrReleaseReg", 4, Proc(&PrReleaseReg)},
    {"PrSelectChan", 5, Proc(&PrSelectChan)},
    {"PrSendPrnData", 6, Proc(&PrSendPrnData)},
    {"PrStartQTM_D", 7, Proc(&PrStartQTM_D)},
    {"PrStartQTM_S", 8, Proc(&PrStartQTM_S)},
    {"SetRegDefaultValue", 9, Proc(&SetRegDefaultValue)},
};

const std::vector<uint8_t>& VersionBlock() {
    static const std::vector<uint8_t> block = [] {
        delvo::shell::VersionInfo info;
        info.fileVersion[0] = info.productVersion[0] = 3;
        info.fileVersion[1] = info.productVersion[1] = 10;
        info.strings = {{"CompanyName", "Norva"},
                        {"FileDescription", "Delvo status monitor"},
                        {"FileVersion", "3.10"},
                        {"ProductVersion", "3.10"}};
        return delvo::shell::BuildVersionBlock(info);
    }();
    return block;
}

BOOL Entry(HINSTANCE, DWORD reason, LPVOID) {
    // The debug-log switch holds for the module's lifetime.
    if (reason == DLL_PROCESS_ATTACH) statmon::InitApp();
    return TRUE;
}

const DelvoModuleTable* Table() {
    static DelvoResource resources[1];
    static DelvoModuleTable table;
    static bool built = false;
    if (!built) {
        const auto& block = VersionBlock();
        resources[0] = {RT_VERSION, MAKEINTRESOURCEA(VS_VERSION_INFO), block.data(), DWORD(block.size())};
        table = {kExports, sizeof kExports / sizeof kExports[0], resources, 1, nullptr, 0, &Entry};
        built = true;
    }
    return &table;
}

}  // namespace

DELVO_MODULE_TABLE(Table())
