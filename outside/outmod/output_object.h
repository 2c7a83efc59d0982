// The output object of the Windows 2000 driver's spool side: made by the
// output module (module kind 7, ordinal 1) on the despooler's replay thread;
// job control keeps it, and the print module and the job-line generator
// write the printer's bytes through it. Its entries stand at fixed byte
// offsets, as 32-bit address numbers (delvo::DwordToAddress), each called
// with the object first; bytes written through one object reach the printer
// (or the form file) in call order, unchanged.
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>

#include "delvo/handles.h"

namespace outmod {

#pragma pack(push, 1)
// The create call's 32-byte open record.
struct OutputOpenRecord {
    uint32_t flags;          // 0: 2 print job (WritePrinter), 1 form-creation job (the form file)
    uint32_t reserved1[2];
    uint32_t handle;         // 12: printer handle, or the form file positioned at the form data
    uint32_t reserved2[3];
    uint32_t criticalSection;  // 28: the despooler's lock around every write
};

struct OutputObject {
    uint8_t reserved0[28];
    uint32_t close;          // 28: Close(object)
    uint32_t reserved32;
    uint32_t writeBytes;     // 36: WriteBytes(object, data, length) -> nonzero
    uint32_t writeString;    // 40: WriteString(object, text)
    uint32_t reserved44;
    uint32_t writeFormatted; // 48: WriteFormatted(object, template, values ...)
    uint32_t flush;          // 52: Flush(object) -> nonzero
    uint8_t state[1424 - 56];  // the module's own
    uint32_t finishJob;      // 1424: FinishJob(object, 0) -> 16-bit, 0 failure
};
#pragma pack(pop)
static_assert(sizeof(OutputOpenRecord) == 32 && offsetof(OutputOpenRecord, handle) == 12 &&
              offsetof(OutputOpenRecord, criticalSection) == 28);
static_assert(offsetof(OutputObject, close) == 28 && offsetof(OutputObject, writeBytes) == 36 &&
              offsetof(OutputObject, writeString) == 40 && offsetof(OutputObject, writeFormatted) == 48 &&
              offsetof(OutputObject, flush) == 52 && offsetof(OutputObject, finishJob) == 1424 &&
              sizeof(OutputObject) == 1428);

typedef void (*PFN_OutClose)(OutputObject*);
typedef BOOL (*PFN_OutWriteBytes)(OutputObject*, const void*, DWORD);
typedef BOOL (*PFN_OutWriteString)(OutputObject*, LPCSTR);
typedef BOOL (*PFN_OutWriteFormatted)(OutputObject*, LPCSTR, ...);
typedef BOOL (*PFN_OutFlush)(OutputObject*);
typedef WORD (*PFN_OutFinishJob)(OutputObject*, DWORD);
// Ordinal 1.
typedef SHORT (*PFN_OutCreate)(const OutputOpenRecord*, OutputObject** object);

template <class F>
F OutEntry(const OutputObject* o, uint32_t field) {
    return reinterpret_cast<F>(delvo::DwordToAddress(field));
}

SHORT CreateOutputObject(const OutputOpenRecord* rec, OutputObject** object);

}  // namespace outmod
