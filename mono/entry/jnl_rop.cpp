// The ROP usage table, made from the rule rather than typed in: for ROP3 code
// r the result for pattern p, source s and destination d is bit 4p + 2s + d.
#include "jnl_records.h"

#include <array>

namespace journal {

namespace {

constexpr uint8_t UsageOf(unsigned r) {
    uint8_t u = 0;
    for (unsigned i = 0; i < 8; ++i) {
        const bool bit = (r >> i) & 1;
        if (bit != (((r >> (i ^ 4)) & 1) != 0)) u |= kRopPattern;
        if (bit != (((r >> (i ^ 2)) & 1) != 0)) u |= kRopSource;
        if (bit != (((r >> (i ^ 1)) & 1) != 0)) u |= kRopDest;
    }
    return u;
}

constexpr std::array<uint8_t, 256> MakeTable() {
    std::array<uint8_t, 256> t{};
    for (unsigned r = 0; r < 256; ++r) t[r] = UsageOf(r);
    return t;
}

constexpr std::array<uint8_t, 256> kUsage = MakeTable();
static_assert(kUsage[0xCC] == kRopSource && kUsage[0xF0] == kRopPattern && kUsage[0xAA] == kRopDest);

}  // namespace

uint8_t RopUsage(uint8_t rop3) { return kUsage[rop3]; }

}  // namespace journal
