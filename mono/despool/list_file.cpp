/*
 * Decodes one list-file record at a time without reading past the given range. It tells a record
 * still being written (kIncomplete) from bytes no record can hold (kBad).
 */
#include "list_file.h"

#include <cstring>

namespace spl {

ListRead ReadListRecord(const uint8_t* p, size_t n, ListRecord* out) {
    *out = ListRecord{};
    if (n == 0) return ListRead::kIncomplete;
    out->op = p[0];
    switch (p[0]) {
    case 0x02: case 0xFE: case 0xFF:
        out->length = 1;
        return ListRead::kOk;
    case 0x04: case 0x05: {
        const size_t need = p[0] == 0x05 ? 6 : 5;
        if (n < need) return ListRead::kIncomplete;
        std::memcpy(&out->count, p + 1, 4);
        if (p[0] == 0x05 && p[5] != 0xFF) return ListRead::kBad;
        out->length = need;
        return ListRead::kOk;
    }
    case 0x01: {
        // The NUL is searched for in at most 260 bytes. For example, 300 bytes with no NUL make a
        // name too long (kBad), while 100 bytes may still be growing (kIncomplete).
        const size_t limit = n - 1 < kListNameMax + 1 ? n - 1 : kListNameMax + 1;
        const void* nul = std::memchr(p + 1, 0, limit);
        if (!nul) return n - 1 <= kListNameMax ? ListRead::kIncomplete : ListRead::kBad;
        out->name = reinterpret_cast<const char*>(p + 1);
        out->nameLength = size_t(static_cast<const uint8_t*>(nul) - (p + 1));
        // Opcode, name and its NUL.
        out->length = out->nameLength + 2;
        return ListRead::kOk;
    }
    default:
        return ListRead::kBad;
    }
}

}  // namespace spl
