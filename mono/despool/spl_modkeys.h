// The spool side's module-key table and the services every spool-side
// module (despooler, job control, print module) builds on it: finding a
// module file by kind under the driver's data file (whose path travels in
// the job-settings block at byte 56), loading the resource module and its
// resources, and reporting an error to the user through the message
// program. The user-interface side reads the same section of the same data
// file with its own key set (mono/ui/common/modkeys.h); both go through the
// platform's one INI reader.
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace spl {

enum : int {
    kModResource = 1,
    kModCompress = 6,
    kModOutput = 7,
    kModKwlGen = 11,
    kModDrvPage = 16,
    kModPrnPage = 17,
    kModPrnMono = 21,
    kModDrvMono = 22,
    kModForm = 24,
    kModJobCon = 28,
    kModMessage = 39,
    kModUmd = 43,
    kModStampResource = 85,
};

// Words of the job-settings block and of the page records at a byte offset,
// unaligned, in the order the driver's side wrote them.
inline uint16_t S16(const uint8_t* s, size_t at) {
    uint16_t v;
    std::memcpy(&v, s + at, 2);
    return v;
}
inline uint32_t S32(const uint8_t* s, size_t at) {
    uint32_t v;
    std::memcpy(&v, s + at, 4);
    return v;
}

// Error codes shown by the message program.
enum : int {
    kErrMemory = 503,
    kErrTempFile = 504,
    kErrModule = 505,
    kErrPageModule = 507,
    kErrForm = 508,
};

// The key of a kind on the spool side; null for a kind without one.
LPCSTR SplModuleKeyName(int kind);

// The zoom of a job's form (the despooler's form request and the print
// module's form search): the layout's zoom, or the mean of the two when the
// output paper differs, kept to 50-200.
WORD FormZoom(const uint8_t* settings);

// 1 with out260 = the data file's folder (up to its last backslash) and the
// key's value; 0 for a kind without key, a null output, or a value that is
// absent or reads "Error". The first argument is not used.
BOOL NVGetModulePath(void* unused, int kind, LPSTR out260, LPCSTR dataFile);
// The module of a kind loaded from the data file's table, or null.
HMODULE SplLoadModule(int kind, LPCSTR dataFile);
// The resource module (kind 1), or null.
HMODULE NVLoadResourceModule(LPCSTR dataFile);
// A zero-filled copy of resource (id, type), freed with SplFreeMem; null
// when missing, empty, or of type 523 and shorter than 1633 bytes.
void* NVLoadResource(HMODULE module, WORD id, WORD type);
BOOL SplFreeMem(void* block);
void SplFreeModule(HMODULE module);

// Starts the message program (kind 39) with the code: its argument list is
// the fixed marker word, the sender word, the code, "0" and the data file's
// name. The program is started by path with an argument list, never through
// a command line a shell or splitter could misread. FALSE when there is no
// data file, no program key or the start fails.
BOOL ReportError(LPCSTR dataFile, int code, LPCSTR sender);
// The despooler's sender word.
constexpr char kSenderDespooler[] = "NORVA/PrinterDriver";
// Job control's.
constexpr char kSenderJobControl[] = "NULL";

}  // namespace spl
