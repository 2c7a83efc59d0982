// INI files: sections and keys compared without regard to case; writes
// replace the whole file through a temporary file, so that a reader never
// sees half a file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>
#include "delvo/platform_config.h"
#include "internal.h"

namespace {
using namespace delvo::base;

// Serializes read-modify-write in WritePrivateProfileStringA within this process. Readers never
// take it and see either the old file or the new one, because the new file arrives by rename.
std::mutex g_writeMutex;

// Strips spaces, tabs, CR and LF at both ends; an all-blank string gives an empty one.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// One line of the file as it was read.
struct Line {
    std::string text;     // without line end
    bool isSection = false;
    bool isKey = false;
    std::string name;     // section or key name, trimmed
    std::string value;    // trimmed, quotes kept
};

// Blank lines and ';' comments are neither section nor key, but they keep their text so a rewrite
// preserves them. A '[' with no ']' takes the rest of the line as the name. Any other line is a
// key; without '=' its whole trimmed text is the name and the value stays empty. Example:
// "Resource = nvres.dll" gives name "Resource" and value "nvres.dll".
Line Parse(const std::string& raw) {
    Line l;
    l.text = raw;
    std::string t = Trim(raw);
    if (t.empty() || t[0] == ';') return l;
    if (t[0] == '[') {
        size_t close = t.find(']');
        l.isSection = true;
        l.name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        return l;
    }
    size_t eq = t.find('=');
    l.isKey = true;
    l.name = Trim(t.substr(0, eq));
    if (eq != std::string::npos) l.value = Trim(t.substr(eq + 1));
    return l;
}

// The Linux file of an INI name: a bare name lies in the Windows directory.
std::string IniPath(LPCSTR fileName) {
    // A null file name means "win.ini".
    std::string name = fileName ? fileName : "win.ini";
    // A name containing \, / or : is taken as a path and left where it is. For a bare name, the
    // Windows directory's Linux folder is created first, so writing a new file there has a folder
    // to go into.
    if (name.find_first_of("\\/:") == std::string::npos) {
        std::string dir = delvo::config::ToLinuxPath(delvo::config::WindowsDirectory());
        if (!dir.empty()) delvo::config::MakeDirs(dir);
        name = delvo::config::WindowsDirectory() + "\\" + name;
    }
    return delvo::config::ToLinuxPath(name);
}

std::vector<Line> ReadIni(const std::string& path) {
    std::vector<Line> lines;
    // A missing or unreadable file yields no lines, so reads fall back to the default and writes
    // start from an empty file.
    std::ifstream in(path, std::ios::binary);
    std::string raw;
    while (std::getline(in, raw)) {
        // Dropping the CR lets CRLF and LF-only files parse alike.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        lines.push_back(Parse(raw));
    }
    return lines;
}

// [begin, end) of a section's lines after its header; begin = npos if absent.
std::pair<size_t, size_t> FindSection(const std::vector<Line>& lines, const std::string& section) {
    // The first matching header wins; later sections with the same name are never searched. A
    // section runs to the next header or to the end of file, so trailing comments and blank lines
    // belong to it.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].isSection || !EqualNoCase(lines[i].name, section)) continue;
        size_t j = i + 1;
        while (j < lines.size() && !lines[j].isSection) ++j;
        return {i + 1, j};
    }
    return {std::string::npos, std::string::npos};
}

// A value's surrounding quotes go, as the system strips them.
std::string Unquote(const std::string& v) {
    // Only a matching pair is removed: "'x'" gives x, while "\"x'" stays as it is.
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) return v.substr(1, v.size() - 2);
    return v;
}

// A list of NUL-terminated strings with a final NUL; cut to nSize - 2
// characters and two NULs when it does not fit.
DWORD CopyList(const std::vector<std::string>& items, LPSTR buf, DWORD nSize) {
    // Example: sections "User Mode Printer Driver Information" (36) and "Second" (6) give all =
    // 36+1+6+1 = 44 bytes. With the final NUL that needs 45, which fits in 256, and the return is
    // 44.
    std::string all;
    for (const auto& s : items) {
        all += s;
        all += '\0';
    }
    // A single byte holds only one NUL, so no double terminator is possible.
    if (nSize == 1) {
        buf[0] = 0;
        return 0;
    }
    // Example with nSize 10 and keys "Resource", "Output", …: 8 bytes "Resource" are copied,
    // buf[8] and buf[9] are NUL, and the return is 8. The last string may be cut mid-name.
    if (all.size() + 1 > nSize) {
        memcpy(buf, all.data(), nSize - 2);
        buf[nSize - 2] = 0;
        buf[nSize - 1] = 0;
        return nSize - 2;
    }
    memcpy(buf, all.data(), all.size());
    buf[all.size()] = 0;
    // An empty list still ends in two NULs.
    if (all.empty() && nSize > 1) buf[1] = 0;
    return DWORD(all.size());
}

DWORD CopyValue(const std::string& v, LPSTR buf, DWORD nSize) {
    // Needs nSize ≥ 1, which the callers guarantee. It cuts to nSize-1 characters: "nvres.dll"
    // with nSize 4 gives "nvr" and returns 3.
    size_t n = std::min<size_t>(v.size(), nSize - 1);
    memcpy(buf, v.data(), n);
    buf[n] = 0;
    return DWORD(n);
}

}  // namespace

WINBASEAPI DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                                 LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
    if (!lpReturnedString || nSize == 0) return 0;
    std::vector<Line> lines = ReadIni(IniPath(lpFileName));
    // A null section lists every section name in file order.
    if (!lpAppName) {
        std::vector<std::string> names;
        for (const auto& l : lines)
            if (l.isSection) names.push_back(l.name);
        return CopyList(names, lpReturnedString, nSize);
    }
    auto [begin, end] = FindSection(lines, lpAppName);
    // A null key lists the section's keys; an absent section gives an empty list.
    if (!lpKeyName) {
        std::vector<std::string> keys;
        if (begin != std::string::npos)
            for (size_t i = begin; i < end; ++i)
                if (lines[i].isKey) keys.push_back(lines[i].name);
        return CopyList(keys, lpReturnedString, nSize);
    }
    if (begin != std::string::npos) {
        for (size_t i = begin; i < end; ++i)
            if (lines[i].isKey && EqualNoCase(lines[i].name, lpKeyName))
                return CopyValue(Unquote(lines[i].value), lpReturnedString, nSize);
    }
    // The error is set only when the default is used; a found value leaves the last error as it
    // was.
    SetLastError(ERROR_FILE_NOT_FOUND);
    // The default loses its trailing blanks, as the system's does.
    std::string def = lpDefault ? lpDefault : "";
    while (!def.empty() && def.back() == ' ') def.pop_back();
    return CopyValue(def, lpReturnedString, nSize);
}

WINBASEAPI UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName) {
    if (!lpAppName || !lpKeyName) return UINT(nDefault);
    char buf[256];
    // The 256-byte buffer limits the value to 255 characters. A missing key and an empty value
    // both give n == 0 and so the default.
    DWORD n = GetPrivateProfileStringA(lpAppName, lpKeyName, "", buf, sizeof buf, lpFileName);
    if (n == 0) return UINT(nDefault);
    // Leading decimal digits only: "12abc" gives 12, "abc" gives 0.
    const char* p = buf;
    while (*p == ' ' || *p == '\t') ++p;
    bool neg = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    UINT v = 0;
    while (*p >= '0' && *p <= '9') v = v * 10 + UINT(*p++ - '0');
    // A negative number wraps: "-5" gives 4294967291, the same bits as INT -5. Larger numbers wrap
    // modulo 2^32.
    return neg ? UINT(0) - v : v;
}

WINBASEAPI DWORD WINAPI GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize,
                                                  LPCSTR lpFileName) {
    if (!lpReturnedString || nSize == 0) return 0;
    if (!lpAppName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::vector<Line> lines = ReadIni(IniPath(lpFileName));
    auto [begin, end] = FindSection(lines, lpAppName);
    std::vector<std::string> entries;
    if (begin != std::string::npos)
        for (size_t i = begin; i < end; ++i)
            if (lines[i].isKey) entries.push_back(Trim(lines[i].text));
    return CopyList(entries, lpReturnedString, nSize);
}

WINBASEAPI BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                                  LPCSTR lpFileName) {
    if (!lpAppName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string path = IniPath(lpFileName);
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    // Held from the read through the rename, so two writers in this process cannot lose each
    // other's change.
    std::lock_guard guard(g_writeMutex);
    std::vector<Line> lines = ReadIni(path);
    auto [begin, end] = FindSection(lines, lpAppName);
    if (!lpKeyName) {
        // Deleting an absent section, or an absent key (below), returns TRUE without touching the
        // file.
        if (begin == std::string::npos) return TRUE;
        // begin-1 is the header itself, so the header and every line up to the next header,
        // comments included, are removed.
        lines.erase(lines.begin() + long(begin - 1), lines.begin() + long(end));
    } else {
        size_t found = std::string::npos;
        if (begin != std::string::npos)
            for (size_t i = begin; i < end; ++i)
                if (lines[i].isKey && EqualNoCase(lines[i].name, lpKeyName)) {
                    found = i;
                    break;
                }
        if (!lpString) {
            if (found == std::string::npos) return TRUE;
            lines.erase(lines.begin() + long(found));
        } else {
            // The whole line is rewritten with the caller's spelling of the key, so "k=v" becomes
            // "K=new".
            std::string text = std::string(lpKeyName) + "=" + lpString;
            if (found != std::string::npos) {
                lines[found] = Parse(text);
            } else if (begin != std::string::npos) {
                // After the section's last entry, before its trailing blank lines.
                size_t at = end;
                while (at > begin && Trim(lines[at - 1].text).empty()) --at;
                lines.insert(lines.begin() + long(at), Parse(text));
            } else {
                // A new section goes at the end of the file, with no blank line before it.
                lines.push_back(Parse("[" + std::string(lpAppName) + "]"));
                lines.push_back(Parse(text));
            }
        }
    }
    std::string content;
    // Every line is written with CRLF, so an LF-only file comes back as CRLF.
    for (const auto& l : lines) content += l.text + "\r\n";

    auto slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    // The temporary file lies in the same folder, so the rename replaces the file within one file
    // system in a single step.
    std::string tmp = dir + "/.ini-XXXXXX";
    std::vector<char> tmpl(tmp.begin(), tmp.end());
    tmpl.push_back(0);
    int fd = mkstemp(tmpl.data());
    if (fd < 0) {
        // ENOENT means the folder is missing, as with "C:\nodir\x.ini".
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    struct stat st;
    // mkstemp creates the file with mode 0600. The existing file's mode, or 0644 for a new file,
    // is copied so the replacement keeps its permissions.
    mode_t mode = 0644;
    if (stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
    fchmod(fd, mode);
    size_t done = 0;
    while (done < content.size()) {
        ssize_t w = write(fd, content.data() + done, content.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        done += size_t(w);
    }
    // The data reaches the disk before the name points to it.
    bool ok = done == content.size() && fsync(fd) == 0;
    close(fd);
    if (!ok || rename(tmpl.data(), path.c_str()) != 0) {
        int err = errno;
        unlink(tmpl.data());
        // A short write is reported as ENOSPC, since a write returning 0 leaves errno unset.
        SetErrorFromErrno(ok ? err : ENOSPC);
        return FALSE;
    }
    return TRUE;
}
