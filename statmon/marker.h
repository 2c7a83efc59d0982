// The printing marker: a named file mapping that the driver side holds
// while it prints to a printer, so that the monitor reads the stored status
// instead of asking the printer.
#pragma once
#include <string>

namespace statmon {

// "N_QTMS_" + the printer name (the path when the name is empty), each "\"
// replaced by "/".
std::string PrintingMarkerName(const char* name, const char* path);
// True while the marker exists.
bool PrinterIsPrinting(const char* name, const char* path);

}  // namespace statmon
