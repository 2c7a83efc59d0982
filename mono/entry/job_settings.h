// The job-settings block: everything the spool side needs to know about a
// job, in one 1200-byte block that the graphics entry builds from the host
// PDEV at DrvStartDoc and sends as spool record 17 (the job's first
// settings) or 18 (a job carried over by DrvResetPDEV). The despooler keeps
// it in a settings file; job control, the print module and the job-line
// generator read it there. Bytes 640-1199 are the private part of the job's
// Devmode500, so S+n there is private byte n - 640 (devmode byte n - 420).
#pragma once
#include <cstddef>
#include <cstdint>

#include "host_pdev.h"

namespace mono {

#pragma pack(push, 1)
struct JobSettingsHeader {
    uint16_t modelId;             // 0
    uint16_t outputPaperCode;     // 2: 0 for a user size
    uint32_t printableWidth;      // 4: dots, zoom applied
    uint32_t printableLength;     // 8
    uint32_t outPrintableWidth;   // 12
    uint32_t outPrintableLength;  // 16
    uint32_t renderWord1;         // 20
    uint32_t renderWord2;         // 24
    uint32_t glyphCacheSize;      // 28
    uint32_t renderWord3;         // 32
    uint16_t orientation;         // 36: dmOrientation
    uint16_t paperKind;           // 38: model paper id, 256 user size
    uint16_t copies;              // 40
    uint16_t paperSource;         // 42
    uint16_t colour;              // 44: dmColor
    uint16_t collate;             // 46
    uint32_t reserved;            // 48
    uint32_t memory;              // 52
    char dataFile[260];           // 56: every spool-side module finds its module files through it
    char docName[64];             // 316: empty in record 18
    char printerName[260];        // 380
};
static_assert(sizeof(JobSettingsHeader) == 640 && offsetof(JobSettingsHeader, collate) == 46 &&
              offsetof(JobSettingsHeader, dataFile) == 56 && offsetof(JobSettingsHeader, docName) == 316 &&
              offsetof(JobSettingsHeader, printerName) == 380);

struct JobSettingsBlock {
    JobSettingsHeader header;     // 0
    uint8_t priv[560];            // 640: the devmode's private part (its size word at 640)
};
static_assert(sizeof(JobSettingsBlock) == 1200);
#pragma pack(pop)

// Builds the block of a host PDEV (first: record 17, with the document
// name; else record 18 with an empty one).
void BuildJobSettings(const HostPdev& host, bool first, JobSettingsBlock* out);

// Writes the record through the KM output module (type byte, zero byte, two
// zero length bytes, the block) and flushes it, so the despooler receives it
// in one call of 1204 bytes. Answers KmFlush's result; 0 when the block
// cannot be allocated or the KM output module is not bound.
BOOL WriteJobSettings(HostPdev* host, bool first);

}  // namespace mono
