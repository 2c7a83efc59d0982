// The generation-neutral reading of a printer's installed options (see
// option_reading.h). Every byte taken lies inside the record or value.
#include "common/option_reading.h"
#include <cstdint>
#include <cstring>
#include "statmon/printer_info.h"

namespace optread {

// kKind01 records are read up to byte 46 and the others up to byte 50, the sixth tray's code,
// hence 47 and 51.
size_t NeededBytes(int kind) { return kind == kKind01 ? 47 : 51; }

// Readings that name papers test the code; the others compare the capacity with kAbsent.
bool TrayPresent(const Reading& r, int j) { return r.paperIsId ? r.code[j] != 0 : r.capacity[j] != kAbsent; }

// Keys are offsets from firstKey, tried in order; tray 0 tries +6, +7 and +15. Trays from 5 upward
// share +5, and +16 is added when withLast is set.
Keys TrayKeys(int tray, bool withLast, WORD firstKey) {
    const auto k = [firstKey](int step) { return WORD(firstKey + step); };
    switch (tray) {
    case 0: return {{k(6), k(7), k(15)}, 3};
    case 1: return {{k(0), k(1), k(10), k(11)}, 4};
    case 2: return {{k(2), k(12)}, 2};
    case 3: return {{k(3)}, 1};
    case 4: return {{k(4)}, 1};
    default: return withLast ? Keys{{k(5), k(16)}, 2} : Keys{{k(5)}, 1};
    }
}

// For each present tray, the first key with a non-zero source wins and ends that tray, even when
// out is full; entries past max are dropped, so the count never exceeds max.
WORD OptionSources(const Reading& r, WORD firstKey, const std::function<WORD(WORD key)>& sourceOfKey, WORD* out,
                   WORD max) {
    WORD n = 0;
    for (int j = 0; j < r.trays; ++j) {
        if (!TrayPresent(r, j))
            continue;
        const Keys keys = TrayKeys(j, true, firstKey);
        for (int k = 0; k < keys.n; ++k)
            if (const WORD id = sourceOfKey(keys.key[k])) {
                if (n < max)
                    out[n++] = id;
                break;
            }
    }
    return n;
}

// Cards 0 and 0xFFFF are skipped, and each slot searches after the card last taken, so order is
// kept. For example, cards {0, 7} with two slots give {7} and return 1, because the second search
// starts at index 2.
int SlottedCards(const Reading& r, int slots, int* out) {
    int n = 0, next = 0;
    for (int i = 0; i < slots; ++i) {
        int at = -1;
        for (int k = next > i ? next : i; k < r.cardCount && at < 0; ++k)
            if (r.card[k] != 0 && r.card[k] != 0xFFFF)
                at = k;
        if (at < 0)
            break;
        out[n++] = r.card[at];
        next = at + 1;
    }
    return n;
}

// With replace518 set, 518 overwrites every listed 517 and is appended only when none was found;
// any append past max is dropped.
void AddFeeder(WORD id, bool replace518, WORD* feeders, WORD* count, WORD max) {
    if (replace518 && id == 518) {
        bool replaced = false;
        for (WORD k = 0; k < *count; ++k)
            if (feeders[k] == 517) {
                feeders[k] = 518;
                replaced = true;
            }
        if (replaced)
            return;
    }
    if (*count < max)
        feeders[(*count)++] = id;
}

WORD StackedFeeder(const Reading& r) {
    // The checks run in order and the last match wins: capacities 500, kAbsent and 200 first give
    // 515, then 513.
    const unsigned c2 = r.capacity[2], c3 = r.capacity[3], c4 = r.capacity[4];
    WORD id = 0;
    if (c4 != 0 && c4 != kAbsent)
        id = 515;
    if (c3 == 500 && c4 == kAbsent)
        id = 514;
    if (c3 == 2500 && c4 == kAbsent)
        id = 516;
    if (c2 == 2500 && c3 == kAbsent)
        id = 512;
    if (c2 == 500 && c3 == kAbsent)
        id = 513;
    return id;
}

WORD MultiBinMode(int outType) {
    static const WORD kModes[5] = {1, 1, 4, 2, 3};
    // outType 1 to 4 maps to 1, 4, 2 and 3; any other value gives 1.
    return outType >= 1 && outType <= 4 ? kModes[outType] : 1;
}

bool FromRecord(const BYTE* b, size_t n, int kind, RecordForm form, Reading* r) {
    if (kind != kKind01 && kind != kKind02 && kind != kKind21 && kind != kKind22 && kind != kKind41 &&
        kind != kFormat2)
        return false;
    // kFormat2 records use the kKind21 layout, but r->kind keeps kFormat2.
    const int recordKind = kind == kFormat2 ? kKind21 : kind;
    if (n < NeededBytes(recordKind))
        return false;
    auto u16 = [b](size_t at, bool big) {
        // Bytes 0x01 0xF4 read as 500 big-endian and as 62465 little-endian.
        return big ? unsigned(b[at] << 8 | b[at + 1]) : unsigned(b[at + 1] << 8 | b[at]);
    };
    r->kind = kind;
    const bool six = recordKind != kKind01 && recordKind != kKind02;
    // The offset tables hold six trays, and only the first r->trays entries are read.
    r->trays = recordKind == kKind01 ? 3 : recordKind == kKind02 ? 4 : 6;
    static const size_t kCodeAt[6] = {39, 40, 41, 50, 14, 18};
    static const size_t kCapacityAt[6] = {33, 35, 37, 48, 12, 16};
    for (int j = 0; j < r->trays; ++j) {
        r->code[j] = b[kCodeAt[j]];
        r->capacity[j] = u16(kCapacityAt[j], form.bigEndianCapacity);
    }
    // The value counts units of 1024 KB, so a byte 46 of 8 gives 8192 KB; six-tray layouts keep it
    // in the 16-bit field at byte 4 instead.
    r->memoryKB = DWORD(six ? u16(4, form.bigEndianMemory) : b[46]) * 1024;
    r->cardsKnown = true;
    r->cardCount = 2;
    // Kinds 0x22 and 0x41 report an empty slot as 0xFF; the others report codes as they are.
    const bool ffNone = recordKind == kKind22 || recordKind == kKind41 || (kind == kFormat2 && form.format2EmptySlotFF);
    for (int k = 0; k < 2; ++k) {
        r->card[k] = b[43 + k];
        if (ffNone && r->card[k] == 0xFF)
            r->card[k] = 0;
    }
    r->duplex = b[42];
    r->output = six;
    if (six) {
        r->outTray = b[24];
        r->outType = b[25];
        r->outVariant = b[26];
    }
    r->hdd = recordKind == kKind22 || recordKind == kKind41;
    // For kinds with hdd set, byte 46 becomes hddByte, since their memory comes from byte 4.
    r->hddByte = r->hdd ? b[46] : 0;
    return true;
}

int Hex(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Hex digits come in pairs from text[at]. Comparing n with (length - at) / 2 avoids computing at +
// 2n: length 10 and at 4 allow n up to 3. A bad digit returns false with out partly written.
bool HexBytes(const char* text, size_t length, size_t at, size_t n, BYTE* out) {
    if (at > length || n > (length - at) / 2)
        return false;
    for (size_t k = 0; k < n; ++k) {
        const int hi = Hex(text[at + 2 * k]), lo = Hex(text[at + 2 * k + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out[k] = BYTE(hi << 4 | lo);
    }
    return true;
}

// Little-endian; the caller keeps at + 4 within the value.
DWORD U32(const BYTE* v, size_t at) {
    return DWORD(v[at]) | DWORD(v[at + 1]) << 8 | DWORD(v[at + 2]) << 16 | DWORD(v[at + 3]) << 24;
}

bool Inside(size_t size, DWORD offset, DWORD count, DWORD entry) {
    // Testing offset first keeps size - offset from wrapping, and the product is taken in 64 bits
    // so a huge count cannot wrap.
    return offset <= size && uint64_t(count) * entry <= size - offset;
}

std::string OlderMonitorCardName(const char* ansi) {
    const std::string s = ansi ? ansi : "";
    // Keeps the text before the first byte 0xA5, or all of it when there is none; null gives an
    // empty string.
    const size_t cut = s.find('\xA5');
    return cut == std::string::npos ? s : s.substr(0, cut);
}

bool FromFormat1(const BYTE* v, size_t size, const CardNaming& cards, Reading* r) {
    statmon::PrinterInfoHeader h;
    if (size < sizeof h)
        return false;
    std::memcpy(&h, v, sizeof h);
    // Both tables must lie inside the value before any entry is read.
    if (!Inside(size, h.trayOffset, h.trayCount, 4) || !Inside(size, h.cardOffset, h.cardCount, statmon::kCardEntrySize))
        return false;
    r->kind = kFormat1;
    // The entries name model papers; the first five trays are read.
    r->paperIsId = true;
    r->trays = h.trayCount < 5 ? int(h.trayCount) : 5;
    for (int j = 0; j < r->trays; ++j)
        r->code[j] = int(U32(v, h.trayOffset + 4u * j) & 0xFFFF);
    r->memoryKB = h.memory;
    r->duplex = int(h.duplex);
    r->cardsByName = true;
    // An all-zero card table says nothing about cards.
    bool any = false;
    for (DWORD i = 0; i < h.cardCount * statmon::kCardEntrySize && !any; ++i)
        any = v[h.cardOffset + i] != 0;
    r->cardsKnown = any;
    const int most = cards.maxCards < kMaxCardEntries ? cards.maxCards : kMaxCardEntries;
    for (DWORD i = 0; i < h.cardCount; ++i) {
        const BYTE* e = v + h.cardOffset + statmon::kCardEntrySize * i;
        const DWORD flags = U32(e, 0);
        // Only entries with bits 31 and 16 set and a zero low half are taken.
        if (!(flags & 0x80000000u) || !(flags & 0x00010000u) || (flags & 0xFFFF))
            continue;
        // The 33-byte buffer keeps the 32-byte name terminated even when the name fills its field.
        char name[33] = {};
        std::memcpy(name, e + 4, 32);
        WORD id = 0;
        const bool named = cards.cardOfName && cards.cardOfName(name, &id);
        // Unnamed cards are kept, as 0, only with keepUnnamed, and at most min(maxCards,
        // kMaxCardEntries) cards are kept.
        if ((named || cards.keepUnnamed) && r->cardCount < most)
            r->card[r->cardCount++] = named ? id : 0;
    }
    return true;
}

// A field accepts when its value up to ';' is a prefix of model, so "MDL:Delvo;" accepts
// "Delvo-A". With everyField set, later MDL: fields are tried too. An unterminated field runs to
// the end with openFieldToEnd; otherwise it is treated as empty, and an empty value is a prefix of
// any model.
bool ModelFieldAccepts(const std::string& id, const std::string& model, ModelMatch how) {
    size_t at = id.find("MDL:");
    if (at == std::string::npos)
        return how.noFieldAccepts;
    for (; at != std::string::npos; at = how.everyField ? id.find("MDL:", at + 1) : std::string::npos) {
        const size_t start = at + 4, end = id.find(';', start);
        const std::string value = end != std::string::npos ? id.substr(start, end - start)
                                  : how.openFieldToEnd     ? id.substr(start)
                                                           : std::string();
        if (value.size() <= model.size() && model.compare(0, value.size(), value) == 0)
            return true;
    }
    return false;
}

bool PickStatusChannel(const std::string& list, int* kind) {
    // Entries are 8 bytes each: a 4-byte kind and a 2-byte attribute word. The first listed kind
    // with attribute bit 0x0004 wins, and a tail shorter than 8 bytes is ignored.
    for (size_t at = 0; at + 8 <= list.size(); at += 8) {
        int32_t k = 0;
        uint16_t attributes = 0;
        std::memcpy(&k, list.data() + at, 4);
        std::memcpy(&attributes, list.data() + at + 4, 2);
        if ((k == 0x10010002 || k == 0x10000003 || k == 4) && (attributes & 0x0004)) {
            *kind = k;
            return true;
        }
    }
    return false;
}

}  // namespace optread
