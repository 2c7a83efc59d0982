// Processes, the shell's open action, sounds, version resources and the
// administrators check.
#include "win/shell.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <strings.h>
#include <string>
#include <vector>

#include "delvo/handles.h"
#include "delvo/platform_config.h"
#include "delvo/shell_record.h"
#include "../store/text.h"
#include "win/base.h"

extern char** environ;

namespace delvo::shell {

namespace {

// Guards every global below: the start and sound records, the child list, the exit codes and the
// launch switch.
std::mutex g_lock;
// Every program start and document open, kept until ClearRecords, whether or not anything was
// launched.
std::vector<Started> g_started;
std::vector<Sound> g_sounds;
// Launched children not yet reaped.
std::vector<pid_t> g_children;
// When false, starts are recorded but not launched, and they report process id 0.
bool g_launch = true;

// Exit codes of children that have ended, by process id.
std::map<pid_t, DWORD> g_exited;

// A normal exit gives its status. A signalled child gives the signal number with the top two bits
// set. Anything else gives 1.
DWORD ExitCodeOf(int status) {
    if (WIFEXITED(status)) return DWORD(WEXITSTATUS(status));
    return WIFSIGNALED(status) ? DWORD(0xC0000000u | WTERMSIG(status)) : 1;
}

// Children are reaped at the next start (or wait) so that none stays a
// zombie; their exit codes are kept for the holders of process handles.
void ReapChildren() {
    // WNOHANG keeps this from blocking. A child that has ended gets its code stored, and a child
    // waitpid fails on leaves the list without one. Callers hold g_lock.
    for (auto it = g_children.begin(); it != g_children.end();) {
        int status = 0;
        pid_t r = waitpid(*it, &status, WNOHANG);
        if (r == *it) g_exited[*it] = ExitCodeOf(status);
        if (r != 0)
            it = g_children.erase(it);
        else
            ++it;
    }
}

// stat follows links, so a link to a regular file counts. executable reflects X_OK for the calling
// process.
bool IsRegularFile(const std::string& path, bool* executable) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (executable) *executable = access(path.c_str(), X_OK) == 0;
    return true;
}

// Starts the program (a Linux path) with the argument list; no shell.
bool Spawn(const char* via, const std::string& program, const std::vector<std::string>& args,
           const std::string& directory, int show, DWORD* pid) {
    // The record is pushed before the launch so it is kept with launching off. It is popped if
    // posix_spawn fails, so the records hold only starts that happened or were meant to be
    // recorded.
    std::lock_guard<std::mutex> guard(g_lock);
    ReapChildren();
    g_started.push_back({via, program, args, show});
    if (!g_launch) {
        if (pid) *pid = 0;
        return true;
    }
    // argv points into the strings in args, which outlive the posix_spawn call; the list needs its
    // trailing null.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child changes directory before exec; an empty directory keeps the caller's.
    if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    pid_t child = 0;
    // The environment passes through unchanged. posix_spawn, not posix_spawnp, is used, so program
    // must already be a full path and no PATH search happens.
    int rc = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        g_started.pop_back();
        return false;
    }
    g_children.push_back(child);
    if (pid) *pid = DWORD(child);
    return true;
}

// A started program as a kernel object: waitable, with an exit code. A
// program that was only recorded has ended at once with code 0.
class ProcessObject : public KernelObject {
public:
    // A pid of 0 stands for a start that was only recorded.
    explicit ProcessObject(pid_t pid) : pid_(pid) {}
    HandleKind kind() const override { return HandleKind::Other; }
    // Polls Ended every 5 milliseconds until it reports an end or ms has passed; INFINITE waits
    // without limit.
    DWORD wait(DWORD ms) override {
        auto start = std::chrono::steady_clock::now();
        for (;;) {
            if (Ended(nullptr)) return WAIT_OBJECT_0;
            auto spent = std::chrono::steady_clock::now() - start;
            if (ms != INFINITE && spent >= std::chrono::milliseconds(ms)) return WAIT_TIMEOUT;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Process ids of zero or below have ended with code 0. Otherwise this reaps under g_lock and
    // looks up the stored code, so the code stays readable even when another call did the reaping.
    bool Ended(DWORD* code) {
        if (pid_ <= 0) {
            if (code) *code = 0;
            return true;
        }
        std::lock_guard<std::mutex> guard(g_lock);
        ReapChildren();
        auto it = g_exited.find(pid_);
        if (it == g_exited.end()) return false;
        if (code) *code = it->second;
        return true;
    }

private:
    pid_t pid_;
};

}  // namespace

std::vector<Started> StartedPrograms() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_started;
}

std::vector<Sound> PlayedSounds() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_sounds;
}

void ClearRecords() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_started.clear();
    g_sounds.clear();
}

void SetLaunch(bool reallyStart) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_launch = reallyStart;
}

// Spaces and tabs separate words outside quotes, a quote toggles quoting, and inside quotes a
// doubled quote gives one literal quote. Backslashes are literal unless a quote follows: 2n
// backslashes then a quote give n backslashes and the quote toggles, while 2n+1 give n backslashes
// and a literal quote. Example: x\\"y z" gives the single word x\y z.
std::vector<std::string> SplitCommandLine(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0, n = line.size();
    while (i < n) {
        while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= n) break;
        std::string word;
        bool quoted = false;
        while (i < n && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            if (line[i] == '\\') {
                size_t slashes = 0;
                while (i < n && line[i] == '\\') ++slashes, ++i;
                if (i < n && line[i] == '"') {
                    word.append(slashes / 2, '\\');
                    if (slashes % 2) {
                        word += '"';
                        ++i;
                    }
                } else {
                    word.append(slashes, '\\');
                }
            } else if (line[i] == '"') {
                if (quoted && i + 1 < n && line[i + 1] == '"') {
                    word += '"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                word += line[i++];
            }
        }
        // A word made only of quotes, such as "", is kept as an empty word.
        words.push_back(word);
    }
    return words;
}

// ---- version blocks ----------------------------------------------------------

namespace {

// One node of a version block, which Emit lays out as a header, key, value and children.
struct Node {
    std::u16string key;
    std::vector<uint8_t> value;
    uint16_t valueLength = 0;  // in characters for text, bytes for binary
    uint16_t type = 0;         // 1 text, 0 binary
    std::vector<Node> children;
};

// Pads with zeros up to the next multiple of 4.
void Pad4(std::vector<uint8_t>& out) {
    while (out.size() % 4) out.push_back(0);
}

// Stores v little-endian into two bytes that already exist in out.
void Put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}

// Writes a 6-byte header placeholder, the key in UTF-16LE with its terminator, padding to 4, the
// value, then each child padded to 4. The length is patched last because it covers the children.
// It runs to the end of the node's content and excludes padding added before the next sibling.
void Emit(std::vector<uint8_t>& out, const Node& node) {
    Pad4(out);
    size_t start = out.size();
    out.resize(start + 6, 0);
    for (char16_t c : node.key) out.push_back(uint8_t(c)), out.push_back(uint8_t(c >> 8));
    out.push_back(0), out.push_back(0);
    Pad4(out);
    out.insert(out.end(), node.value.begin(), node.value.end());
    for (const Node& child : node.children) Emit(out, child);
    Put16(out, start, uint16_t(out.size() - start));
    Put16(out, start + 2, node.valueLength);
    Put16(out, start + 4, node.type);
}

// valueLength counts characters including the terminator, so "ab" gives 3 and 6 value bytes.
Node TextNode(const std::string& key, const std::string& text) {
    Node n;
    n.key = delvo::text::FromAnsi(key);
    n.type = 1;
    std::u16string w = delvo::text::FromAnsi(text);
    for (char16_t c : w) n.value.push_back(uint8_t(c)), n.value.push_back(uint8_t(c >> 8));
    n.value.push_back(0), n.value.push_back(0);
    n.valueLength = uint16_t(w.size() + 1);
    return n;
}

}  // namespace

// The root VS_VERSION_INFO node holds the fixed info. Its children are StringFileInfo, with one
// table of texts, and VarFileInfo, with the Translation pair.
std::vector<uint8_t> BuildVersionBlock(const VersionInfo& info) {
    VS_FIXEDFILEINFO fixed{};
    fixed.dwSignature = VS_FFI_SIGNATURE;
    fixed.dwStrucVersion = 0x00010000;
    // Each version has four 16-bit parts, two to a DWORD. Parts 1,2,3,4 give MS 0x00010002 and LS
    // 0x00030004.
    fixed.dwFileVersionMS = DWORD(info.fileVersion[0]) << 16 | info.fileVersion[1];
    fixed.dwFileVersionLS = DWORD(info.fileVersion[2]) << 16 | info.fileVersion[3];
    fixed.dwProductVersionMS = DWORD(info.productVersion[0]) << 16 | info.productVersion[1];
    fixed.dwProductVersionLS = DWORD(info.productVersion[2]) << 16 | info.productVersion[3];
    fixed.dwFileFlagsMask = 0x3F;
    fixed.dwFileOS = 0x40004;  // NT, 32-bit
    fixed.dwFileType = 2;      // a library

    Node root;
    root.key = u"VS_VERSION_INFO";
    root.value.resize(sizeof fixed);
    std::memcpy(root.value.data(), &fixed, sizeof fixed);
    root.valueLength = sizeof fixed;

    char tableKey[16];
    // The table key is the language then the code page as eight hex digits: language 0x0001 and
    // code page 0x0002 give "00010002".
    std::snprintf(tableKey, sizeof tableKey, "%04X%04X", info.language, info.codePage);
    Node table;
    table.key = delvo::text::FromAnsi(tableKey);
    table.type = 1;
    for (const auto& [k, v] : info.strings) table.children.push_back(TextNode(k, v));
    Node strings;
    strings.key = u"StringFileInfo";
    strings.type = 1;
    strings.children.push_back(table);

    Node var;
    var.key = u"Translation";
    // Language goes in the low half and code page in the high half, copied in host byte order.
    DWORD translation = DWORD(info.language) | DWORD(info.codePage) << 16;
    var.value.resize(4);
    std::memcpy(var.value.data(), &translation, 4);
    var.valueLength = 4;
    Node vars;
    vars.key = u"VarFileInfo";
    vars.type = 1;
    vars.children.push_back(var);

    root.children.push_back(strings);
    root.children.push_back(vars);
    std::vector<uint8_t> out;
    Emit(out, root);
    return out;
}

}  // namespace delvo::shell

using namespace delvo;
using namespace delvo::shell;

namespace {

// -1 means DelvoSetAdministrator has not been called, so IsUserAnAdmin falls back to the
// environment.
std::atomic<int> g_admin{-1};

// Returns WinExec-style codes: ERROR_FILE_NOT_FOUND when the converted path is not a regular file,
// 11 when it is not executable, 33 on a start and 0 when posix_spawn fails. Callers treat values
// above 31 as success. The program and directory are converted to Linux paths, but args are passed
// on as given.
UINT StartCommandLine(const char* via, const std::string& programWin, const std::vector<std::string>& args,
                      const std::string& directory, int show, DWORD* pid) {
    std::string program = delvo::config::ToLinuxPath(programWin);
    bool executable = false;
    if (!IsRegularFile(program, &executable)) return ERROR_FILE_NOT_FOUND;
    if (!executable) return 11;  // not a program
    std::string dir = directory.empty() ? std::string() : delvo::config::ToLinuxPath(directory);
    return Spawn(via, program, args, dir, show, pid) ? 33 : 0;
}

}  // namespace

// When argv is null or empty, the program path becomes the only argument. A failure code becomes
// the last error, with a spawn failure (0) reported as ERROR_NOT_ENOUGH_MEMORY.
WINBASEAPI BOOL DelvoStartProgram(LPCSTR program, const char* const* argv, LPCSTR directory, LPDWORD processId) {
    if (!program) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<std::string> args;
    for (const char* const* a = argv; a && *a; ++a) args.push_back(*a);
    if (args.empty()) args.push_back(program);
    UINT r = StartCommandLine("StartProgram", program, args, directory ? directory : "", 1, processId);
    if (r <= 31) {
        SetLastError(r == 0 ? ERROR_NOT_ENOUGH_MEMORY : r);
        return FALSE;
    }
    return TRUE;
}

// The program is lpApplicationName if set, else the first word of the command line; the split
// command line is the argument list either way. The creation flags, environment and inheritance
// arguments are ignored.
WINBASEAPI BOOL WINAPI CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES,
                                      LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID, LPCSTR lpCurrentDirectory,
                                      LPSTARTUPINFOA lpStartupInfo, LPPROCESS_INFORMATION lpProcessInformation) {
    std::vector<std::string> args = SplitCommandLine(lpCommandLine ? lpCommandLine : "");
    std::string program;
    if (lpApplicationName && *lpApplicationName)
        program = lpApplicationName;
    else if (!args.empty())
        program = args.front();
    if (program.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (args.empty()) args.push_back(program);
    // The show value comes from the startup info only when it flags wShowWindow as set; otherwise
    // it is 1.
    int show = (lpStartupInfo && (lpStartupInfo->dwFlags & STARTF_USESHOWWINDOW)) ? lpStartupInfo->wShowWindow : 1;
    DWORD pid = 0;
    UINT r = StartCommandLine("CreateProcess", program, args, lpCurrentDirectory ? lpCurrentDirectory : "", show,
                              &pid);
    if (r <= 31) {
        SetLastError(r == 0 ? ERROR_NOT_ENOUGH_MEMORY : r);
        return FALSE;
    }
    if (lpProcessInformation) {
        // Both returned handles register the same process object, and the thread id repeats the
        // process id. With launching off, the pid is 0 and the object reports an immediate exit
        // with code 0.
        auto process = std::make_shared<ProcessObject>(pid_t(pid));
        lpProcessInformation->hProcess = RegisterHandle(process);
        lpProcessInformation->hThread = RegisterHandle(process);
        lpProcessInformation->dwProcessId = pid;
        lpProcessInformation->dwThreadId = pid;
    }
    return TRUE;
}

// Only handles that hold a ProcessObject are accepted. A process that has not ended yields
// STILL_ACTIVE with success.
WINBASEAPI BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
    auto process = std::dynamic_pointer_cast<ProcessObject>(LookupHandle(hProcess));
    if (!process || !lpExitCode) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!process->Ended(lpExitCode)) *lpExitCode = STILL_ACTIVE;
    return TRUE;
}

// The first word is both the program and argv[0]; StartCommandLine's code is returned unchanged.
WINBASEAPI UINT WINAPI WinExec(LPCSTR lpCmdLine, UINT uCmdShow) {
    std::vector<std::string> args = SplitCommandLine(lpCmdLine ? lpCmdLine : "");
    if (args.empty()) return ERROR_FILE_NOT_FOUND;
    return StartCommandLine("WinExec", args.front(), args, "", int(uCmdShow), nullptr);
}

// An executable file with the verb "open" or an empty verb is started, with the file and the split
// parameters as arguments. Success answers 42 and a failure answers its own code. Otherwise, for
// "open" or "print", the file is only recorded with the verb as its argument, and any other verb
// answers 31.
WINBASEAPI HINSTANCE WINAPI ShellExecuteA(HWND, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters,
                                          LPCSTR lpDirectory, INT nShowCmd) {
    auto result = [](UINT v) { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(v)); };
    if (!lpFile || !*lpFile) return result(ERROR_FILE_NOT_FOUND);
    std::string op = lpOperation ? lpOperation : "open";
    std::string file = delvo::config::ToLinuxPath(lpFile);
    bool executable = false;
    if (!IsRegularFile(file, &executable)) return result(ERROR_FILE_NOT_FOUND);
    if (executable && (op.empty() || strcasecmp(op.c_str(), "open") == 0)) {
        std::vector<std::string> args{lpFile};
        for (auto& a : SplitCommandLine(lpParameters ? lpParameters : "")) args.push_back(a);
        UINT r = StartCommandLine("ShellExecute", lpFile, args, lpDirectory ? lpDirectory : "", nShowCmd, nullptr);
        return result(r > 31 ? 42 : r);
    }
    if (strcasecmp(op.c_str(), "open") != 0 && strcasecmp(op.c_str(), "print") != 0) return result(31);
    // A document: the desktop has no viewer here, so the open is recorded only.
    std::lock_guard<std::mutex> guard(g_lock);
    g_started.push_back({"ShellExecute", file, {op}, nShowCmd});
    return result(42);
}

// Nothing is played, and every call is recorded first, even a failing one. Empty names and purges
// succeed, SND_FILENAME succeeds only for an existing regular file, and any other kind of sound
// name answers FALSE.
WINBASEAPI BOOL WINAPI PlaySoundA(LPCSTR pszSound, HMODULE, DWORD fdwSound) {
    std::string name = pszSound ? pszSound : "";
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_sounds.push_back({name, fdwSound});
    }
    if (name.empty() || (fdwSound & SND_PURGE)) return TRUE;
    if (fdwSound & SND_FILENAME) return IsRegularFile(delvo::config::ToLinuxPath(name), nullptr) ? TRUE : FALSE;
    return FALSE;
}

// ---- version resources ----------------------------------------------------------

namespace {

// GetFileVersionInfoA writes this mark right after the aligned block. VerQueryValueA converts
// texts only when it finds the mark, which shows the buffer has the ANSI room behind it.
constexpr char kAnsiMark[4] = {'A', 'N', 'S', 'I'};

uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
size_t Align4(size_t v) { return (v + 3) & ~size_t(3); }

// On success the module stays loaded and *data points into it, so the caller must copy what it
// needs before FreeLibrary. A resource shorter than a header, or whose first length exceeds the
// resource size, is refused and its module freed.
bool ReadVersionResource(LPCSTR file, const uint8_t** data, DWORD* size, HMODULE* module) {
    *module = LoadLibraryA(file);
    if (!*module) return false;
    HRSRC res = FindResourceA(*module, MAKEINTRESOURCEA(VS_VERSION_INFO), RT_VERSION);
    HGLOBAL loaded = res ? LoadResource(*module, res) : nullptr;
    *data = loaded ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
    *size = res ? SizeofResource(*module, res) : 0;
    if (!*data || *size < 6 || Get16(*data) > *size) {
        FreeLibrary(*module);
        *module = nullptr;
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return false;
    }
    return true;
}

struct NodeView {
    size_t offset, length, valueOffset, valueBytes, childOffset;
    uint16_t valueLength, type;
};

// Reads the header at `at` and finds the key terminator, the value and the first child, all
// bounded by limit and the node's own length. Example: the root key "VS_VERSION_INFO" has 15
// characters at bytes 6 to 35 and its terminator at 36. The value then starts at Align4(38) = 40,
// and 52 bytes of fixed info put the first child at 92.
bool ParseNode(const uint8_t* block, size_t limit, size_t at, NodeView* v) {
    if (at + 6 > limit) return false;
    v->offset = at;
    v->length = Get16(block + at);
    v->valueLength = Get16(block + at + 2);
    v->type = Get16(block + at + 4);
    if (v->length < 6 || at + v->length > limit) return false;
    size_t p = at + 6;
    while (p + 1 < at + v->length && Get16(block + p) != 0) p += 2;
    if (p + 1 >= at + v->length) return false;
    v->valueOffset = Align4(p + 2);
    v->valueBytes = v->type == 1 ? size_t(v->valueLength) * 2 : v->valueLength;
    // A value that would run past the node is treated as absent rather than rejecting the node.
    if (v->valueOffset + v->valueBytes > at + v->length) v->valueBytes = 0;
    v->childOffset = Align4(v->valueOffset + v->valueBytes);
    return true;
}

// Compares a UTF-16 key to a name without case. Any key character above 0x7F never matches, and
// the key must end exactly where the name does.
bool KeyEquals(const uint8_t* block, size_t keyAt, const std::string& name) {
    for (size_t i = 0;; ++i) {
        uint16_t c = Get16(block + keyAt + 2 * i);
        if (i == name.size()) return c == 0;
        char a = name[i];
        if (c > 0x7F) return false;
        if (std::tolower(static_cast<unsigned char>(a)) != std::tolower(c)) return false;
    }
}

}  // namespace

// The size is twice the aligned block plus the mark: a 754-byte block gives 756 * 2 + 4 = 1516.
// The second half is where VerQueryValueA places ANSI texts.
WINBASEAPI DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle) {
    if (lpdwHandle) *lpdwHandle = 0;
    const uint8_t* data;
    DWORD size;
    HMODULE module;
    if (!ReadVersionResource(lptstrFilename, &data, &size, &module)) return 0;
    DWORD blockSize = Get16(data);
    FreeLibrary(module);
    // The block, a mark, and room for the ANSI forms of its texts.
    return DWORD(Align4(blockSize) * 2 + sizeof kAnsiMark);
}

// Writes the block, zero padding to 4, the mark, then the zeroed ANSI room. Of the handle and
// length arguments, only dwLen is used.
WINBASEAPI BOOL WINAPI GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD, DWORD dwLen, LPVOID lpData) {
    const uint8_t* data;
    DWORD size;
    HMODULE module;
    if (!lpData || !ReadVersionResource(lptstrFilename, &data, &size, &module)) return FALSE;
    DWORD blockSize = Get16(data);
    size_t full = Align4(blockSize) * 2 + sizeof kAnsiMark;
    // VerQueryValueA converts texts into the room behind the block, so a
    // buffer smaller than GetFileVersionInfoSizeA asked for is refused.
    if (dwLen < full) {
        FreeLibrary(module);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    auto* out = static_cast<uint8_t*>(lpData);
    std::memset(out, 0, full);
    std::memcpy(out, data, blockSize);
    std::memcpy(out + Align4(blockSize), kAnsiMark, sizeof kAnsiMark);
    FreeLibrary(module);
    return TRUE;
}

// Walks the backslash-separated path from the root, matching each part against the current node's
// children. Empty parts are skipped, so "\\" selects the root and returns the fixed info. Binary
// values are returned in place, and text values are converted into the ANSI room at their own
// offset.
WINBASEAPI BOOL WINAPI VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen) {
    if (!pBlock || !lpSubBlock || !lplpBuffer) return FALSE;
    auto* block = static_cast<uint8_t*>(const_cast<void*>(pBlock));
    // The block's own first length bounds every parse, so the mark and ANSI room after it are
    // never read as nodes.
    size_t limit = Get16(block);
    NodeView node;
    if (!ParseNode(block, limit, 0, &node)) return FALSE;
    std::string path = lpSubBlock;
    size_t pos = 0;
    while (pos < path.size()) {
        while (pos < path.size() && path[pos] == '\\') ++pos;
        if (pos >= path.size()) break;
        size_t end = path.find('\\', pos);
        std::string part = path.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? path.size() : end;
        bool found = false;
        for (size_t at = node.childOffset; at < node.offset + node.length;) {
            NodeView child;
            if (!ParseNode(block, node.offset + node.length, at, &child)) break;
            if (KeyEquals(block, at + 6, part)) {
                node = child;
                found = true;
                break;
            }
            // Siblings start on 4-byte boundaries after the previous child's length.
            at = Align4(at + child.length);
        }
        if (!found) return FALSE;
    }
    // Nodes without a value, such as StringFileInfo, cannot be queried.
    if (node.valueBytes == 0) return FALSE;
    if (node.type != 1) {
        *lplpBuffer = block + node.valueOffset;
        if (puLen) *puLen = UINT(node.valueBytes);
        return TRUE;
    }
    uint8_t* ansiArea = block + Align4(limit);
    if (std::memcmp(ansiArea, kAnsiMark, sizeof kAnsiMark) != 0) return FALSE;
    // Each text's ANSI form sits at the same offset in the second half, in at
    // most as many bytes as its UTF-16 form: the copies never overlap.
    char* out = reinterpret_cast<char*>(ansiArea + sizeof kAnsiMark + node.valueOffset);
    // valueLength includes the terminator, so n counts it too. The byte at n - 1 is forced to 0 so
    // the result ends there, and puLen is the string length plus 1.
    int n = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(block + node.valueOffset),
                                int(node.valueLength), out, int(node.valueBytes), nullptr, nullptr);
    if (n <= 0) return FALSE;
    out[n - 1] = '\0';
    *lplpBuffer = out;
    if (puLen) *puLen = UINT(std::strlen(out) + 1);
    return TRUE;
}

// ---- identity ---------------------------------------------------------------

WINBASEAPI BOOL WINAPI IsUserAnAdmin(void) {
    // A stored setting wins. Otherwise the environment is read on each call, and only the exact
    // value "0" denies administrator rights.
    int v = g_admin.load();
    if (v < 0) {
        const char* env = std::getenv("DELVO_ADMIN");
        v = (env && std::strcmp(env, "0") == 0) ? 0 : 1;
    }
    return v ? TRUE : FALSE;
}

// Overrides the environment for every later IsUserAnAdmin call.
WINBASEAPI void DelvoSetAdministrator(BOOL isAdmin) { g_admin.store(isAdmin ? 1 : 0); }
