/*
 * Appends printf-formatted text to the debug log file, but only while the application's debugLog
 * switch is on. It also provides tick-based seconds for time stamps and an upper-case hex
 * rendering of a byte range. Each log call opens, appends to and closes the file, so no handle
 * stays open between calls.
 */
#include "debug_log.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "app.h"
#include "windows.h"

namespace statmon {

void WriteDebugLog(const char* format, ...) {
    if (!App().debugLog) return;
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // This sizing pass runs on a copy because the real pass consumes args. A negative result means
    // a format error, and then nothing is written.
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) {
        va_end(args);
        return;
    }
    std::vector<char> text(size_t(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);

    HANDLE f = CreateFileA(kDebugLogFile, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    SetFilePointer(f, 0, nullptr, FILE_END);
    DWORD written = 0;
    WriteFile(f, text.data(), DWORD(n), &written, nullptr);
    CloseHandle(f);
}

double TickSeconds() { return GetTickCount() * 0.001; }

std::string HexDump(const void* data, size_t len) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(len * 2);
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < len; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

}  // namespace statmon
