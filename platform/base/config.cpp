// Settings of the platform layer and the mapping of Windows paths.
#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>
#include <mutex>
#include "delvo/platform_config.h"
#include "internal.h"

namespace delvo::base {

// Only ASCII 'A' to 'Z' are folded, so bytes of other letters and multibyte ANSI text pass through
// unchanged.
std::string Lower(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return r;
}

// The size check comes first, so strings of different lengths are rejected without building two
// lowered copies.
bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && Lower(a) == Lower(b);
}

// Cuts after the last '\\', '/' or ':'. For example, "C:\\dir\\a.txt" gives "a.txt", "C:a.txt"
// gives "a.txt", and "dir\\" gives an empty string.
std::string BaseName(std::string_view path) {
    auto p = path.find_last_of("\\/:");
    return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}

// Copies text plus a terminator into buf, in the Windows style where *size is in and out. The
// count includes the terminator in both outcomes. For "abc" with *size 3, need is 4: the call
// fails with tooSmallError and sets *size to 4. With *size 4 the text is copied, *size stays 4 and
// TRUE is returned. A null size fails with ERROR_INVALID_PARAMETER before anything else is
// checked.
template <class S, class C>
static BOOL CopyOutT(const S& text, C* buf, LPDWORD size, DWORD tooSmallError) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD need = DWORD(text.size() + 1);
    if (!buf || *size < need) {
        *size = need;
        SetLastError(tooSmallError);
        return FALSE;
    }
    std::copy(text.begin(), text.end(), buf);
    buf[text.size()] = 0;
    *size = need;
    return TRUE;
}

BOOL CopyOut(const std::string& t, LPSTR b, LPDWORD s, DWORD e) { return CopyOutT(t, b, s, e); }
BOOL CopyOut(const std::u16string& t, LPWSTR b, LPDWORD s, DWORD e) { return CopyOutT(t, b, s, e); }

// Follows the GetWindowsDirectory convention and sets no error code. When buf is null or too small
// it returns the length plus the terminator. Otherwise it copies and returns the length without
// the terminator. For "C:\\WINDOWS" (10 characters), size 10 returns 11 and size 11 copies and
// returns 10.
template <class S, class C>
static UINT CopyPathT(const S& text, C* buf, UINT size) {
    if (!buf || size < text.size() + 1) return UINT(text.size() + 1);
    std::copy(text.begin(), text.end(), buf);
    buf[text.size()] = 0;
    return UINT(text.size());
}

UINT CopyPath(const std::string& t, LPSTR b, UINT s) { return CopyPathT(t, b, s); }
UINT CopyPath(const std::u16string& t, LPWSTR b, UINT s) { return CopyPathT(t, b, s); }

// Maps the errno values that file calls commonly produce to Windows codes. Any errno not listed
// becomes ERROR_INVALID_FUNCTION.
void SetErrorFromErrno(int err) {
    switch (err) {
    case ENOENT: SetLastError(ERROR_FILE_NOT_FOUND); break;
    case ENOTDIR: SetLastError(ERROR_PATH_NOT_FOUND); break;
    case EACCES: case EPERM: case EROFS: case EISDIR: SetLastError(ERROR_ACCESS_DENIED); break;
    case EEXIST: SetLastError(ERROR_ALREADY_EXISTS); break;
    case ENOSPC: SetLastError(ERROR_DISK_FULL); break;
    case ENOTEMPTY: SetLastError(ERROR_DIR_NOT_EMPTY); break;
    case ENAMETOOLONG: SetLastError(ERROR_INVALID_NAME); break;
    case EMFILE: case ENFILE: SetLastError(ERROR_TOO_MANY_OPEN_FILES); break;
    case ENOMEM: SetLastError(ERROR_NOT_ENOUGH_MEMORY); break;
    default: SetLastError(ERROR_INVALID_FUNCTION); break;
    }
}

}  // namespace delvo::base

namespace delvo::config {
using namespace delvo::base;

namespace {

// One mapped drive letter: the Linux folder that is its root, and whether IsRemotePath and
// DriveType report it as remote.
struct Drive {
    std::string folder;
    bool remote = false;
};

// All settings of the platform layer. Every access goes through S() while g_mutex is held, except
// for the first construction inside S().
struct State {
    // Returned by CurrentACP, CurrentOEMCP and CurrentLangID. Defaults can override acp and lang
    // from DELVO_ACP and DELVO_LANGID.
    UINT acp = 1252, oemcp = 437;
    LANGID lang = 0x0409;
    std::string user, computer;
    // While true, ReadClock returns fixedUtc, offsetMinutes and tick instead of the real clocks.
    bool fixedClock = false;
    ULONGLONG fixedUtc = 0;  // 100 ns units since 1601
    LONG offsetMinutes = 0;
    DWORD tick = 0;
    // Keyed by upper-case letter, because MapDrive, UnmapDrive and the lookups all upper-case the
    // letter.
    std::map<char, Drive> drives;
    // uncRoot is the Linux folder under which "\\\\server\\share" paths are placed. windowsDir and
    // systemDir are Windows paths that are resolved only when used.
    std::string uncRoot, windowsDir, systemDir, driverDir, tempFolder;
    bool tempInShared = false;  // the default folder inside the shared /tmp
};

// Guards every field of State. Each public function in this namespace takes it around its use of
// S().
std::mutex g_mutex;

// An environment variable that is set but empty counts the same as one that is unset.
std::string Env(const char* name) {
    const char* v = getenv(name);
    return v && *v ? v : "";
}

// Returns $XDG_DATA_HOME/delvo, or $HOME/.local/share/delvo when the first is unset. Without HOME
// it returns $TMPDIR as it stands, or /tmp/delvo-<uid>, and neither of these gets the "/delvo"
// suffix.
std::string DataHome() {
    std::string d = Env("XDG_DATA_HOME");
    if (d.empty()) {
        std::string home = Env("HOME");
        if (home.empty()) return Env("TMPDIR").empty() ? "/tmp/delvo-" + std::to_string(getuid()) : Env("TMPDIR");
        d = home + "/.local/share";
    }
    return d + "/delvo";
}

// Reads the running executable's path from /proc and drops the last component. For
// "/opt/app/bin/run" it gives "/opt/app/bin". It falls back to "." when the link cannot be read,
// and gives "/" for an executable at the root.
std::string ProgramFolder() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string p(buf, size_t(n));
    auto slash = p.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
}

bool IsDir(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Replaces the whole State, so mapped drives, a fixed clock and any values set earlier are all
// dropped. After this call only drive C is mapped.
void Defaults(State& s) {
    s = State{};
    if (auto v = Env("DELVO_ACP"); !v.empty()) s.acp = UINT(strtoul(v.c_str(), nullptr, 10));
    // Base 0 accepts hexadecimal with a 0x prefix as well as decimal, while DELVO_ACP is read as
    // decimal only.
    if (auto v = Env("DELVO_LANGID"); !v.empty()) s.lang = LANGID(strtoul(v.c_str(), nullptr, 0));
    s.user = Env("DELVO_USER");
    if (s.user.empty()) {
        if (struct passwd* pw = getpwuid(getuid())) s.user = pw->pw_name;
        if (s.user.empty()) s.user = Env("USER");
        if (s.user.empty()) s.user = "user";
    }
    s.computer = Env("DELVO_COMPUTER");
    if (s.computer.empty()) {
        char host[256] = {};
        gethostname(host, sizeof host - 1);
        s.computer = host[0] ? host : "DELVO";
        // The system's names are upper case, at most 15 characters, no dots.
        s.computer = s.computer.substr(0, s.computer.find('.'));
        // For example, the host name "build-07.lan" becomes "BUILD-07": the text is cut at the
        // first dot, shortened to MAX_COMPUTERNAME_LENGTH and then upper-cased.
        if (s.computer.size() > MAX_COMPUTERNAME_LENGTH) s.computer.resize(MAX_COMPUTERNAME_LENGTH);
        for (char& c : s.computer) c = char(toupper((unsigned char)c));
    }
    std::string c = Env("DELVO_C_DRIVE");
    // DELVO_C_DRIVE is taken as given. Otherwise drive C is <data home>/c, and ToLinuxPath creates
    // it on first use.
    s.drives['C'] = Drive{c.empty() ? DataHome() + "/c" : c, false};
    s.uncRoot = DataHome() + "/unc";
    s.windowsDir = "C:\\WINDOWS";
    s.systemDir = "C:\\WINDOWS\\system32";
    s.driverDir = Env("DELVO_DRIVER_DIR");
    if (s.driverDir.empty()) {
        std::string prog = ProgramFolder();
        // A "driver" folder beside the executable's folder is preferred; the executable's own
        // folder is the fallback.
        s.driverDir = IsDir(prog + "/../driver") ? prog + "/../driver" : prog;
    }
    char real[PATH_MAX];
    // realpath leaves driverDir unchanged when the path cannot be resolved.
    if (realpath(s.driverDir.c_str(), real)) s.driverDir = real;
    std::string tmp = Env("DELVO_TEMP_DIR");
    if (tmp.empty()) {
        // Only this default, built under the shared temporary folder, is marked for the ownership
        // check in TempFolder. A folder named by DELVO_TEMP_DIR is used unchecked.
        tmp = (Env("TMPDIR").empty() ? std::string("/tmp") : Env("TMPDIR")) + "/delvo-" + std::to_string(getuid());
        s.tempInShared = true;
    }
    s.tempFolder = tmp;
}

// Built on first use and never deleted. The function-local static makes that first construction
// happen once, even if several threads call at the same moment.
State& S() {
    static State* s = [] {
        auto* st = new State;
        Defaults(*st);
        return st;
    }();
    return *s;
}

// FILETIME units from the Unix epoch.
constexpr ULONGLONG kEpochDiff = 116444736000000000ULL;

}  // namespace

void SetACP(UINT cp) { std::lock_guard l(g_mutex); S().acp = cp; }
void SetOEMCP(UINT cp) { std::lock_guard l(g_mutex); S().oemcp = cp; }
void SetUserLangID(LANGID lang) { std::lock_guard l(g_mutex); S().lang = lang; }
void SetUserName(const std::string& n) { std::lock_guard l(g_mutex); S().user = n; }
void SetComputerName(const std::string& n) { std::lock_guard l(g_mutex); S().computer = n; }
std::string UserName() { std::lock_guard l(g_mutex); return S().user; }
std::string ComputerName() { std::lock_guard l(g_mutex); return S().computer; }

UINT CurrentACP() { std::lock_guard l(g_mutex); return S().acp; }
UINT CurrentOEMCP() { std::lock_guard l(g_mutex); return S().oemcp; }
LANGID CurrentLangID() { std::lock_guard l(g_mutex); return S().lang; }

// Converts the given local time to FILETIME, then subtracts the offset to get UTC. One minute is
// 600,000,000 units of 100 ns. For an offset of +60, local 12:00 is stored as 11:00 UTC, that is
// 36,000,000,000 units earlier. The conversion happens before the lock is taken, because it
// touches no State.
void SetFixedClock(const SYSTEMTIME& local, LONG utcOffsetMinutes, DWORD tickCount) {
    FILETIME ft;
    SystemTimeToFileTime(&local, &ft);
    ULONGLONG v = (ULONGLONG(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    std::lock_guard l(g_mutex);
    S().fixedClock = true;
    S().fixedUtc = v - ULONGLONG(LONGLONG(utcOffsetMinutes) * 600000000LL);
    S().offsetMinutes = utcOffsetMinutes;
    S().tick = tickCount;
}

void AdvanceClock(DWORD ms) { AdvanceFixedClock(ms); }

// A millisecond is 10,000 units of 100 ns. The tick count wraps as a DWORD, the same way a real
// tick count does. Returns false, and changes nothing, while the real clock is in use.
bool AdvanceFixedClock(DWORD ms) {
    std::lock_guard l(g_mutex);
    if (!S().fixedClock) return false;
    S().fixedUtc += ULONGLONG(ms) * 10000;
    S().tick += ms;
    return true;
}

// Only the flag is cleared. The stored fixed values stay behind but are ignored until
// SetFixedClock runs again.
void ResetClock() { std::lock_guard l(g_mutex); S().fixedClock = false; }

// The clock every time call reads: UTC in FILETIME units, the local offset
// in minutes and the tick count.
void ReadClock(ULONGLONG* utc, LONG* offsetMinutes, DWORD* tick) {
    {
        std::lock_guard l(g_mutex);
        // A fixed clock answers from State alone and returns while the lock is still held. The
        // real clock is read after the lock is released.
        if (S().fixedClock) {
            if (utc) *utc = S().fixedUtc;
            if (offsetMinutes) *offsetMinutes = S().offsetMinutes;
            if (tick) *tick = S().tick;
            return;
        }
    }
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    // Seconds and nanoseconds become 100 ns units since 1970, and kEpochDiff moves them to the
    // 1601 base.
    if (utc) *utc = ULONGLONG(ts.tv_sec) * 10000000ULL + ULONGLONG(ts.tv_nsec / 100) + kEpochDiff;
    if (offsetMinutes) {
        // tm_gmtoff is given in seconds east of UTC, so dividing by 60 gives the offset in
        // minutes, positive east of UTC.
        time_t t = ts.tv_sec;
        struct tm lt;
        localtime_r(&t, &lt);
        *offsetMinutes = LONG(lt.tm_gmtoff / 60);
    }
    if (tick) {
        struct timespec m;
        // Milliseconds since an arbitrary start, from the monotonic clock. The value is cut to 32
        // bits, so it wraps after about 49.7 days.
        clock_gettime(CLOCK_MONOTONIC, &m);
        *tick = DWORD(ULONGLONG(m.tv_sec) * 1000 + ULONGLONG(m.tv_nsec / 1000000));
    }
}

// Replaces any existing mapping for the letter. The folder is stored as given, and ToLinuxPath
// creates it when the drive is first used.
void MapDrive(char letter, const std::string& folder, bool remote) {
    std::lock_guard l(g_mutex);
    S().drives[char(toupper((unsigned char)letter))] = Drive{folder, remote};
}
void UnmapDrive(char letter) { std::lock_guard l(g_mutex); S().drives.erase(char(toupper((unsigned char)letter))); }
void SetUncRoot(const std::string& f) { std::lock_guard l(g_mutex); S().uncRoot = f; }
void SetWindowsDirectory(const std::string& p) { std::lock_guard l(g_mutex); S().windowsDir = p; }
void SetSystemDirectory(const std::string& p) { std::lock_guard l(g_mutex); S().systemDir = p; }
std::string WindowsDirectory() { std::lock_guard l(g_mutex); return S().windowsDir; }
std::string SystemDirectory() { std::lock_guard l(g_mutex); return S().systemDir; }
void SetDriverDirectory(const std::string& f) { std::lock_guard l(g_mutex); S().driverDir = f; }
std::string DriverDirectory() { std::lock_guard l(g_mutex); return S().driverDir; }
// A folder set explicitly is never checked for ownership, and a later mkdtemp replacement can no
// longer happen.
void SetTempFolder(const std::string& f) {
    std::lock_guard l(g_mutex);
    S().tempFolder = f;
    S().tempInShared = false;
}

// Calls mkdir on each prefix that ends before a '/', and on the whole path, ignoring failures such
// as EEXIST. For "/a/b" it creates "/a" and then "/a/b". The scan starts at 1, so "/" itself is
// never tried.
void MakeDirs(const std::string& path) {
    for (size_t p = 1; p <= path.size(); ++p)
        if (p == path.size() || path[p] == '/') mkdir(path.substr(0, p).c_str(), 0700);
}

// A folder in a shared temp folder is ours only when we own it and nobody
// else may write there; otherwise someone could have put it there first.
static bool Private(const std::string& folder) {
    struct stat st;
    // 022 is the group and other write bits. lstat makes a symlink fail the directory test instead
    // of being followed.
    return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
           (st.st_mode & 022) == 0;
}

// Creates the folder if it is missing. If it is the shared default and is not private, mkdtemp
// makes a fresh folder named "<folder>-XXXXXX" with random characters, and that folder is stored
// as the temp folder from then on. The flag is cleared either way, so the check runs at most once
// per setting.
std::string TempFolder() {
    std::lock_guard l(g_mutex);
    std::string& f = S().tempFolder;
    if (!IsDir(f)) MakeDirs(f);
    if (S().tempInShared && !Private(f)) {
        std::string tmpl = f + "-XXXXXX";
        if (mkdtemp(tmpl.data())) f = tmpl;
        S().tempInShared = false;
    }
    return f;
}

// Restores the settings Defaults builds from the environment, dropping drive mappings, the fixed
// clock and any values set earlier.
void ResetAll() {
    std::lock_guard l(g_mutex);
    Defaults(S());
}

// Resolves each component of a Linux path: an existing entry whose name
// differs only in case stands for the component given.
static std::string ResolveCase(const std::string& path) {
    // For example, if the disk holds "/d/c/windows" and the input is "/d/c/Windows/x", the result
    // is "/d/c/windows/x". A relative path is looked up from the current folder.
    std::string out;
    size_t i = 0;
    if (!path.empty() && path[0] == '/') {
        out = "/";
        i = 1;
    }
    bool missing = false;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string comp = path.substr(i, j - i);
        i = j + 1;
        // Empty components, which come from doubled or trailing slashes, are dropped.
        if (comp.empty()) continue;
        std::string dir = out.empty() ? "." : out;
        std::string cand = (out.empty() || out.back() == '/') ? out + comp : out + "/" + comp;
        // Once a component has no match even ignoring case, it and every component after it are
        // kept exactly as given, with no further lookups. "." and ".." are never looked up.
        if (!missing && comp != "." && comp != "..") {
            struct stat st;
            if (lstat(cand.c_str(), &st) != 0) {
                missing = true;
                if (DIR* d = opendir(dir.c_str())) {
                    while (struct dirent* e = readdir(d)) {
                        if (EqualNoCase(e->d_name, comp)) {
                            cand = (out.empty() || out.back() == '/') ? out + e->d_name : out + "/" + e->d_name;
                            missing = false;
                            break;
                        }
                    }
                    closedir(d);
                }
            }
        }
        out = cand;
    }
    return out;
}

// "." and ".." of a path below a root, resolved as the system does: ".."
// never climbs above the root (the first `rootDepth` components).
static std::string Collapse(const std::string& rest, size_t rootDepth) {
    // For example, rest "srv\\share\\..\\..\\x" with depth 2 keeps [srv, share], because ".." pops
    // only past the first two parts, and gives "srv/share/x". Empty parts and "." are dropped, and
    // the result has no leading slash.
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= rest.size()) {
        size_t j = rest.find_first_of("\\/", i);
        if (j == std::string::npos) j = rest.size();
        std::string c = rest.substr(i, j - i);
        i = j + 1;
        if (c.empty() || c == ".") continue;
        if (c == "..") {
            if (parts.size() > rootDepth) parts.pop_back();
            continue;
        }
        parts.push_back(c);
    }
    std::string out;
    for (const auto& c : parts) out += (out.empty() ? "" : "/") + c;
    return out;
}

// Maps a Windows path to its Linux path. "\\\\srv\\share\\a" becomes <uncRoot>/srv/share/a, and
// "C:\\x\\..\\y" becomes <C folder>/y. A path without a drive or UNC prefix only has its
// backslashes turned to slashes, so it stays relative. An unmapped drive letter gives an empty
// string, which callers treat as a missing path. The result is adjusted to match the case of
// existing entries.
std::string ToLinuxPath(const std::string& win) {
    std::string p = win;
    std::string prefix;
    if (p.size() >= 2 && (p[0] == '\\' || p[0] == '/') && (p[1] == '\\' || p[1] == '/')) {
        std::lock_guard l(g_mutex);
        prefix = S().uncRoot + "/";
        // A depth of 2 keeps ".." from climbing above the server and share parts.
        p = Collapse(p.substr(2), 2);
    } else if (p.size() >= 2 && p[1] == ':' && isalpha((unsigned char)p[0])) {
        char letter = char(toupper((unsigned char)p[0]));
        std::lock_guard l(g_mutex);
        auto it = S().drives.find(letter);
        if (it == S().drives.end()) return "";
        prefix = it->second.folder + "/";
        p = Collapse(p.substr(2), 0);
        // A drive's folder exists as a drive's root does.
        if (!IsDir(it->second.folder)) MakeDirs(it->second.folder);
    }
    std::replace(p.begin(), p.end(), '\\', '/');
    std::string full = prefix + p;
    // No trailing slash, except for the root itself.
    while (full.size() > 1 && full.back() == '/') full.pop_back();
    // "C:\\" reaches this point as "<folder>/", and the loop above trims it to the drive's folder
    // itself.
    return ResolveCase(full);
}

// Drives are tried in letter order, and the first folder that is a prefix ending at a component
// boundary wins. With C at "/d/c", "/d/c" gives "C:\\", "/d/c/a/b" gives "C:\\a\\b", and "/d/cx"
// matches no drive. A path outside every drive only has its slashes flipped, for example
// "\\tmp\\a".
std::string ToWindowsPath(const std::string& linuxPath) {
    std::lock_guard l(g_mutex);
    for (auto& [letter, d] : S().drives) {
        const std::string& f = d.folder;
        if (!f.empty() && linuxPath.compare(0, f.size(), f) == 0 &&
            (linuxPath.size() == f.size() || linuxPath[f.size()] == '/')) {
            std::string rest = linuxPath.substr(f.size());
            std::replace(rest.begin(), rest.end(), '/', '\\');
            return std::string(1, letter) + ":" + (rest.empty() ? "\\" : rest);
        }
    }
    std::string r = linuxPath;
    std::replace(r.begin(), r.end(), '/', '\\');
    return r;
}

// UNC paths are always remote. A drive path is remote only when its letter is mapped with the
// remote flag, and any other path is local.
bool IsRemotePath(const std::string& win) {
    if (win.size() >= 2 && (win[0] == '\\' || win[0] == '/') && (win[1] == '\\' || win[1] == '/')) return true;
    if (win.size() >= 2 && win[1] == ':') {
        std::lock_guard l(g_mutex);
        auto it = S().drives.find(char(toupper((unsigned char)win[0])));
        return it != S().drives.end() && it->second.remote;
    }
    return false;
}

// Drive type of a root: remote, fixed or no such root.
UINT DriveType(const std::string& root) {
    if (root.size() >= 2 && (root[0] == '\\' || root[0] == '/') && (root[1] == '\\' || root[1] == '/'))
        return DRIVE_REMOTE;
    if (root.size() >= 2 && root[1] == ':') {
        std::lock_guard l(g_mutex);
        auto it = S().drives.find(char(toupper((unsigned char)root[0])));
        if (it == S().drives.end()) return DRIVE_NO_ROOT_DIR;
        return it->second.remote ? DRIVE_REMOTE : DRIVE_FIXED;
    }
    // A path that is neither UNC nor drive-lettered, such as a relative one, is reported as fixed.
    return DRIVE_FIXED;
}

}  // namespace delvo::config
