/*
 * Turns a printer into the name of its printing marker and reports whether a mapping of that name
 * can be opened.
 */
#include "marker.h"

#include "regkey.h"
#include "windows.h"

namespace statmon {

std::string PrintingMarkerName(const char* name, const char* path) {
    PrinterRef p = ChoosePrinter(name, path);
    std::string marker = std::string("N_QTMS_") + (p.text ? p.text : "");
    for (char& c : marker)
        if (c == '\\') c = '/';
    return marker;
}

bool PrinterIsPrinting(const char* name, const char* path) {
    HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, PrintingMarkerName(name, path).c_str());
    // Only the mapping's existence matters, so the handle is closed at once.
    if (!mapping) return false;
    CloseHandle(mapping);
    return true;
}

}  // namespace statmon
