// A model record for the option synchronisation's tests and fuzz target:
// a shipped record whole, with every table the writers read appended and
// pointed to, the no-Utility flag cleared and the flags of the optional
// units set. The shipped tables (papers among them) stay valid.
//
// Sources: 1 (key 206, tray 0) and 2 (200, tray 1) standard; 3 (202), 4
// (203), 5 (204), 6 (216) optional. Feeders 517 {4}, 518 {4, 5}, 512 {3}.
// Output trays 2, 3, 10. Cards 301 (string 0) and 302 (string 18), two slots.
#pragma once
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>
#include "common/resources.h"
#include "nt40.h"

namespace {

inline std::vector<BYTE> NVSyncTestModel(const BYTE* base, DWORD baseSize, WORD feederRule, WORD detectLevel) {
    std::vector<BYTE> bytes(base, base + baseSize + (baseSize & 1));
    std::vector<WORD> w;
    const WORD first = WORD((bytes.size() - NV_MODELINFO_HEADER_SIZE) / 2);
    auto add = [&](std::initializer_list<WORD> words) {
        const WORD at = WORD(first + w.size());
        w.insert(w.end(), words);
        return at;
    };
    auto sources = [&](std::initializer_list<std::pair<WORD, WORD>> rows) {
        const WORD at = WORD(first + w.size());
        for (auto [id, key] : rows)
            w.insert(w.end(), {id, 0, 0, 0, 0, 0, key, 0});
        return at;
    };
    NVModelInfo m;
    std::memcpy(&m, bytes.data(), sizeof m);
    m.stdSources = {2, sources({{1, 206}, {2, 200}})};
    m.optSources = {4, sources({{3, 202}, {4, 203}, {5, 204}, {6, 216}})};
    m.sourceUnits = {3, add({517, 0, 1, 4, 518, 0, 2, 4, 5, 512, 0, 1, 3})};
    m.optOutUnits = {3, add({2, 0, 3, 0, 10, 0})};
    m.fontCards = {2, add({301, 0, 0, 302, 0, 18})};
    m.multibinUnits = {1, add({1, 0, 0})};
    m.wFontCardSlots = 2;
    m.wModelFlags1 &= ~NV_MODEL_NO_UTILITY;
    m.wModelFlags2 |= 0x0003;
    m.wModelFlags3 |= 0x0008;
    m.wModelFlags4 |= 0x0001;
    m.wFeederRule = feederRule;
    m.wOptDetectLevel = detectLevel;
    std::memcpy(bytes.data(), &m, sizeof m);
    const size_t at = bytes.size();
    bytes.resize(at + 2 * w.size());
    std::memcpy(bytes.data() + at, w.data(), 2 * w.size());
    return bytes;
}

}  // namespace
