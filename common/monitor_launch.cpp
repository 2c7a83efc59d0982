// The status-monitor launchers' shared pieces (see monitor_launch.h).
#include "monitor_launch.h"
#include <cstring>
#include "win/registry.h"
#include "win/shell.h"

// Stops at the first quotation mark, byte below 0x20 or byte 0x7F; the unsigned cast keeps bytes
// from 0x80 upward from passing for control characters. n counts the characters before p, so the
// 260th character (n = 259) is refused, which allows at most 259.
BOOL NVLaunchNameSafe(LPCSTR name) {
    if (!name)
        return FALSE;
    size_t n = 0;
    for (LPCSTR p = name; *p; ++p, ++n)
        if (*p == '"' || (unsigned char)*p < 0x20 || *p == 0x7F || n >= MAX_PATH - 1)
            return FALSE;
    return TRUE;
}

// Returns the text after the first blank up to the next blank or the end: "Norva Delvo-A Advanced"
// gives "Delvo-A".
std::string NVModelWord(LPCSTR driverName) {
    if (!driverName)
        return {};
    const char* blank = driverName;
    while (*blank && *blank != ' ')
        ++blank;
    if (!*blank)
        return {};
    const char* start = blank + 1;
    const char* end = start;
    while (*end && *end != ' ')
        ++end;
    return std::string(start, end);
}

BOOL NVBidiGetNVW2Program(LPSTR out260) {
    if (!out260)
        return FALSE;
    // From here on, out260 holds an empty string on every failure.
    out260[0] = 0;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\NORVA\\QBPrinter\\QTMCommon", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return FALSE;
    CHAR value[MAX_PATH + 1] = {};
    DWORD type = 0, size = MAX_PATH;
    const LONG rc = RegQueryValueExA(key, "QTMDtail", nullptr, &type, (LPBYTE)value, &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_SZ)
        return FALSE;
    // A REG_SZ read need not be terminated, so the value is cut to 259 characters.
    value[MAX_PATH - 1] = 0;
    const std::string s = value;
    if (s.empty() || s.size() >= MAX_PATH)
        return FALSE;
    std::memcpy(out260, s.c_str(), s.size() + 1);
    return TRUE;
}

BOOL NVStartQuotedProgram(LPCSTR program, LPCSTR arguments, int show, HANDLE* process) {
    if (process)
        *process = nullptr;
    if (!program || !*program)
        return FALSE;
    std::string line = std::string("\"") + program + "\"";
    if (arguments && *arguments)
        line += std::string(" ") + arguments;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    if (show >= 0) {
        si.dwFlags = STARTF_USESHOWWINDOW;
        si.wShowWindow = WORD(show);
    }
    PROCESS_INFORMATION pi = {};
    // line.data() gives a writable buffer, which CreateProcessA may modify.
    if (!CreateProcessA(program, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return FALSE;
    if (process)
        *process = pi.hProcess;
    else if (pi.hProcess)
        CloseHandle(pi.hProcess);
    if (pi.hThread && pi.hThread != pi.hProcess)
        CloseHandle(pi.hThread);
    return TRUE;
}
