// Tests of the NT 4.0 build: a UI module of the library's own resources in
// which one model record is changed, since every shipped model hides the
// Utility pages (no-Utility flag) and so never reaches the status-monitor
// link. The changed record is a copy; the shipped tables stay as they are.
#pragma once
#include <cstring>
#include <deque>
#include <string>
#include <vector>
#include "common/resources.h"
#include "pages/uires.h"

namespace {

struct NVTestModelChange {
    WORD flags1Set = 0;
    WORD flags1Clear = 0;
    WORD detectLevel = 0;
};

// Registers `name` as the library's resources with model `id` changed; the
// module handle, or none. Kept for the test program's life.
inline HMODULE NVTestUiModule(const char* name, WORD id, const NVTestModelChange& change) {
    static std::deque<std::vector<BYTE>> records;
    static std::deque<std::vector<DelvoResource>> lists;
    static std::deque<DelvoModuleTable> tables;
    const DelvoModuleTable* base = NVUiResourceTable();
    std::vector<DelvoResource>& list = lists.emplace_back(base->resources, base->resources + base->resourceCount);
    for (DelvoResource& r : list) {
        if (r.type != MAKEINTRESOURCEA(NV_RT_MODELINFO) || r.name != MAKEINTRESOURCEA(id))
            continue;
        std::vector<BYTE>& copy = records.emplace_back((const BYTE*)r.data, (const BYTE*)r.data + r.size);
        auto* m = (NVModelInfo*)copy.data();
        m->wModelFlags1 = WORD((m->wModelFlags1 | change.flags1Set) & ~change.flags1Clear);
        m->wOptDetectLevel = change.detectLevel;
        r.data = copy.data();
    }
    tables.push_back({nullptr, 0, list.data(), DWORD(list.size()), base->strings, base->stringCount, nullptr});
    return DelvoModuleFromTable(name, &tables.back());
}

}  // namespace
