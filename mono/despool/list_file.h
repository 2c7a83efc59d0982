// The list file's records, as the despooler writes them and its replay
// thread and clean-up read them back: 0x01 and a NUL-terminated page-file
// name (empty for a blank entry), 0xFF the end of a sheet group, 0x05 and a
// u32 count and 0xFF (replay the list that many more times), 0xFE the end of
// the job; 0x02 (one byte) and 0x04 (five bytes) are stepped over. Every
// reader walks the records in order from the start, so a count holding 0xFE
// or 0xFF is never taken for a mark.
#pragma once
#include <cstddef>
#include <cstdint>

namespace spl {

// List-file opcodes.
enum : uint8_t { kListPage = 0x01, kListSkip1 = 0x02, kListSkip5 = 0x04, kListCopies = 0x05,
                 kListEnd = 0xFE, kListSheetEnd = 0xFF };

struct ListRecord {
    uint8_t op = 0;
    const char* name = nullptr;  // 0x01: the page file's name ("" blank)
    size_t nameLength = 0;
    uint32_t count = 0;          // 0x04, 0x05
    size_t length = 0;           // bytes the record takes
};

enum class ListRead { kOk, kIncomplete, kBad };

// Reads the record at p (n bytes left). kIncomplete when it runs past n,
// kBad for an opcode no record has, a copy record not closed by 0xFF, or a
// name longer than a file name can be.
ListRead ReadListRecord(const uint8_t* p, size_t n, ListRecord* out);

// The longest page-file name a list entry may hold.
constexpr size_t kListNameMax = 259;

}  // namespace spl
