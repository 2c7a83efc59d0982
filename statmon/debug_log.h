// The module's optional debug log: one formatted text appended per call
// while the registry switch is on (read once at load).
#pragma once
#include <cstddef>
#include <string>

namespace statmon {

// The log file, in the root folder of drive C.
inline constexpr char kDebugLogFile[] = "C:\\STATMON.LOG";
inline constexpr char kRulerLine[] =
    "                                             00        05        10        15        20        25        30"
    "        35        40        45        50\n";

// Appends printf-formatted text when the switch is on; a file that cannot be
// opened is skipped.
void WriteDebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Seconds since the system started, for the "%10.1f" time stamps.
double TickSeconds();
// Hex digits of len bytes, two per byte.
std::string HexDump(const void* data, size_t len);

}  // namespace statmon
