// The job-line generator's parameter block: everything the generator needs
// for one call, filled by its caller (the despooler's replay thread for the
// job lines, the print module for the document lines). The generator is
// built apart and loaded for each call, so the offsets are its interface.
// Addresses travel as 32-bit address numbers (delvo::AddressToDword).
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>

namespace spl {

#pragma pack(push, 1)
struct KwlParamBlock {
    uint32_t output;          // 0: the output object, first argument of both writes
    uint32_t settings;        // 4: the job-settings block
    uint32_t writeFormatted;  // 8: the output object's formatted write
    uint32_t writeString;     // 12: its string write
    uint32_t model;           // 16: the model-information record (resource type 514)
    uint32_t paperTable;      // 20: the paper table (document lines only)
    uint16_t formNumber;      // 24: 0xFFFF none
    uint16_t reserved26;
    uint32_t jobId;           // 28
    char printer[260];        // 32
    char machine[260];        // 292
    char user[260];           // 552
    char document[260];       // 812
    char driver[260];         // 1072
    char reserved1332[260];   // 1332
    char os[128];             // 1592
    char custom[260];         // 1720: the printer's comment
    uint32_t priority;        // 1980
    SYSTEMTIME submitted;     // 1984: local time of submission
    uint32_t pageCount;       // 2000: sheets replayed (job end)
};
#pragma pack(pop)
static_assert(sizeof(KwlParamBlock) == 2004 && offsetof(KwlParamBlock, jobId) == 28 &&
              offsetof(KwlParamBlock, printer) == 32 && offsetof(KwlParamBlock, document) == 812 &&
              offsetof(KwlParamBlock, os) == 1592 && offsetof(KwlParamBlock, custom) == 1720 &&
              offsetof(KwlParamBlock, priority) == 1980 && offsetof(KwlParamBlock, submitted) == 1984 &&
              offsetof(KwlParamBlock, pageCount) == 2000);

// Ordinals 11 (job start) and 12 (job end); each answers 1.
typedef DWORD (*PFN_SendKWLJobCommand)(KwlParamBlock* block);

}  // namespace spl
