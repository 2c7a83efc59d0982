// Stand-in of the outside information library of the newer status-monitor
// product (N_SEST32.DLL, entry NSM_GetInfo). It says whether the product
// serves a printer and hands the five names of its programs. What it
// serves comes from a small text file in the printer-driver directory,
// read at every question:
//     # comment
//     <printer name>=<information file>,<monitor>,<preferences>,<start-of-document>,<set-up>
// A printer name of "*" serves every printer; names are compared without
// regard to ASCII case; the first matching line wins.
#pragma once
#include <string>
#include <vector>

#include "windows.h"

namespace sest32 {

inline constexpr char kLibraryName[] = "N_SEST32.DLL";
inline constexpr char kServedFile[] = "N_SEST32.TXT";

// The record NSM_GetInfo fills: five pointers to ANSI names (relative to the
// driver directory), the names themselves behind them in the same block.
// Field order: information file, monitor, preferences, start-of-document,
// set-up program.
struct NSMInfo {
    LPCSTR infoFile;
    LPCSTR monitor;
    LPCSTR preferences;
    LPCSTR startDocument;
    LPCSTR setup;
};
WIN32_LAYOUT_ASSERT(sizeof(NSMInfo) == 20);

struct Served {
    std::string printer;  // "*" for every printer
    std::string names[5];
};

// Writes the served-printers file into the driver directory; false when it
// cannot be written.
bool WriteServedFile(const std::vector<Served>& served);

}  // namespace sest32

extern "C" {
// (printer, driver name or none (not read), 1, buffer or none, buffer size,
// size out): with no buffer stores the size the record needs (0: the
// printer is not served) and answers 0; with a buffer of at least that size
// fills the record and answers 1; else 0.
int NSM_GetInfo(LPCSTR printer, LPCSTR driver, int level, void* buffer, DWORD bufferSize, DWORD* size);
}
