/*
 * Reads one integer key from an INI-style model profile by scanning the file from its start. The
 * scan looks for the section header, then takes the first key= line before the next header. The
 * value is cut at the first blank, control or non-ASCII byte and converted with clamping to the
 * int range. The file is opened and closed on every call.
 */
#include "profile_ini.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "delvo/platform_config.h"

namespace statmon {

namespace {

// Lines come in pieces of at most 309 characters; the rest of a longer line
// is read as a line of its own.
constexpr int kLinePiece = 309;

bool ReadLine(FILE* f, char* buf) {
    // The buffer holds 310 bytes, so fgets takes at most 309 characters. Trailing CR and LF are
    // stripped so that CRLF files compare the same.
    if (!std::fgets(buf, kLinePiece + 1, f)) return false;
    size_t n = std::strlen(buf);
    while (n > 0 && (buf[n - 1] == '\n' || buf[n - 1] == '\r')) buf[--n] = '\0';
    return true;
}

bool IsSectionHeader(const char* line, const char* section) {
    size_t n = std::strlen(section);
    // Only the byte after the name must be ']', so "[Model]x" matches section "Model", while a
    // header with leading blanks does not.
    return line[0] == '[' && strncasecmp(line + 1, section, n) == 0 && line[1 + n] == ']';
}

// Values beyond the int range clamp to its ends. Text without digits, such as "abc", gives 0.
int ValueToInt(const char* value) {
    long v = std::strtol(value, nullptr, 10);
    if (v > 0x7FFFFFFFL) return 0x7FFFFFFF;
    if (v < -0x7FFFFFFFL - 1) return int(-0x7FFFFFFFL - 1);
    return int(v);
}

}  // namespace

int ReadProfileInt(const char* path, const char* section, const char* key, int* out) {
    if (!path || !section || !key) return 1;
    FILE* f = std::fopen(delvo::config::ToLinuxPath(path).c_str(), "r");
    if (!f) return 1;
    char line[kLinePiece + 1];
    bool found = false;
    while (ReadLine(f, line)) {
        if (IsSectionHeader(line, section)) {
            found = true;
            break;
        }
    }
    if (!found || std::ftell(f) < 0) {
        std::fclose(f);
        return 1;
    }
    size_t keyLen = std::strlen(key);
    char value[260];
    bool yielded = false;
    while (ReadLine(f, line)) {
        if (line[0] == '[') break;
        // The key must start the line with '=' right after it: "Max=3" matches key "Max", but "Max
        // = 3" does not. An empty key never matches, and the first match wins.
        if (keyLen > 0 && strncasecmp(line, key, keyLen) == 0 && line[keyLen] == '=') {
            size_t n = 0;
            // The copy stops at the NUL or at the first byte below 0x21 or above 0x7F, with at
            // most 259 bytes kept: "12 ;note" yields "12".
            for (const char* p = line + keyLen + 1; n < sizeof value - 1; ++p) {
                unsigned char c = static_cast<unsigned char>(*p);
                if (c < 0x21 || c > 0x7F) break;
                value[n++] = char(c);
            }
            value[n] = '\0';
            yielded = true;
            break;
        }
    }
    std::fclose(f);
    // The section was found, but no line before the next '[' or the end of the file carried the
    // key.
    if (!yielded) return -1;
    *out = ValueToInt(value);
    return 0;
}

}  // namespace statmon
