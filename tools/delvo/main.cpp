// The delvo program: finds the command named by the first word and runs it.
// This is the one place where an error a command did not catch becomes a
// line on standard error, so that no command can end the program by abort.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <windows.h>

#include "command.h"
#include "delvo/store.h"

namespace {

// One row of the command table: the usage text printed by help, the command's runner, and whether
// main checks the printer store before the runner is called.
struct Entry {
    std::string usage;
    DelvoCommand::Runner run;
    bool usesStore;
};
// A function-local static, so that DelvoCommand objects built at file scope in other files find
// the table constructed whatever order static initialisation takes; the map keeps help sorted by
// name, and a second registration under one name replaces the first.
std::map<std::string, Entry>& commands() {
    static std::map<std::string, Entry> table;
    return table;
}

constexpr size_t kColumns = 80;

// Prints words after lead, broken at spaces so that no line passes 80
// columns; continued lines start with indent spaces. An option in brackets
// ("[--pages N]") is one word.
void Wrapped(FILE* to, const std::string& lead, const std::string& text, size_t indent) {
    // Each space outside brackets starts a new word, so a run of spaces leaves empty words, which
    // the second loop skips; depth counts '[' and ']' so "[--pages N]" stays one word, and a stray
    // ']' never takes depth below zero.
    std::vector<std::string> words;
    int depth = 0;
    for (char c : text) {
        if (c == ' ' && depth == 0) {
            words.emplace_back();
            continue;
        }
        if (words.empty()) words.emplace_back();
        depth += c == '[' ? 1 : c == ']' && depth > 0 ? -1 : 0;
        words.back() += c;
    }
    std::string line = lead;
    for (const std::string& word : words) {
        if (word.empty()) continue;
        // A break happens only when the line holds something past the indent, so a word longer
        // than the room goes alone on its line rather than looping; e.g. a 76-character line plus
        // a 5-letter word needs 76+1+5 = 82 > 80, so the line is printed and a new one of indent
        // spaces begins.
        if (line.size() > indent && line.size() + 1 + word.size() > kColumns) {
            std::fprintf(to, "%s\n", line.c_str());
            line.assign(indent, ' ');
        }
        // No space is added right after the lead or the indent (line.size() equals indent there),
        // so "usage: delvo " is not followed by a second space.
        if (line.size() > indent && line.back() != ' ') line += ' ';
        line += word;
    }
    std::fprintf(to, "%s\n", line.c_str());
}

// A usage text: lines of a synopsis and, after a run of spaces, what it does;
// lines after the first start with next.
void Usage(FILE* to, std::string lead, const std::string& next, const std::string& usage) {
    size_t at = 0;
    while (at < usage.size()) {
        size_t end = usage.find('\n', at);
        if (end == std::string::npos) end = usage.size();
        const std::string line = usage.substr(at, end - at);
        // The first double space splits synopsis from description; the description is wrapped on
        // lines of its own at lead.size()+4 columns, and its leading spaces become empty words
        // that Wrapped drops; with no gap, substr(0, npos) is the whole line.
        const size_t gap = line.find("  ");
        Wrapped(to, lead, line.substr(0, gap), lead.size() + 4);
        if (gap != std::string::npos) Wrapped(to, std::string(lead.size() + 4, ' '), line.substr(gap), lead.size() + 4);
        at = end + 1;
        // Later synopsis lines take next, so in CommandHelp they line up under the first one's
        // "usage: delvo ".
        lead = next;
    }
}

int Help() {
    std::printf("usage: delvo COMMAND [ARGS]\n       delvo COMMAND --help   the command's usage\n\ncommands:\n");
    for (const auto& [name, entry] : commands()) Usage(stdout, "  ", "  ", entry.usage);
    return 0;
}

int CommandHelp(const Entry& entry) {
    Usage(stdout, "usage: delvo ", "       delvo ", entry.usage);
    return 0;
}

}  // namespace

// Runs during static initialisation of each command's file, before main looks anything up.
DelvoCommand::DelvoCommand(const char* name, const char* usage, Runner run, bool usesStore) {
    commands()[name] = Entry{usage, std::move(run), usesStore};
}

std::string DelvoAbsolutePath(const std::string& path) {
    // Drive and network paths (N:\out.prn, \\server\share\out.prn) are
    // the platform's own, and absolute already.
    const bool windows = (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') ||
                         path.compare(0, 2, "\\\\") == 0;
    // An empty path and one starting with '/' are returned unchanged.
    if (path.empty() || path[0] == '/' || windows) return path;
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    // On failure the path is returned as given; lexically_normal drops "." and resolves "..", so
    // "./dot.prn" in /tmp/d becomes /tmp/d/dot.prn.
    return ec ? path : full.lexically_normal().string();
}

bool DelvoReadFile(const std::string& path, std::string* bytes, std::string* error) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // The first failure wins: open's errno, then fstat's, then EISDIR for a folder, whose strerror
    // text is "Is a directory"; any nonzero err keeps the read loop from running at all.
    int err = fd < 0 ? errno : fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    bytes->clear();
    char buf[65536];
    // Reads until read returns 0 (end of file); EINTR is retried, and any other error ends the
    // loop with err set, leaving bytes partly filled.
    for (ssize_t n; !err && (n = read(fd, buf, sizeof buf)) != 0;) {
        if (n < 0 && errno != EINTR) err = errno;
        if (n > 0) bytes->append(buf, size_t(n));
    }
    if (fd >= 0) close(fd);
    // *error is written only on failure.
    if (err) *error = "cannot read " + path + ": " + std::strerror(err);
    return err == 0;
}

std::string DelvoPrintable(const std::string& bytes, bool utf8) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        const unsigned char next = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        // In UTF-8 the C1 controls are the two bytes C2 80 to C2 9F; such a pair is shown by its
        // second byte, e.g. C2 9B becomes "\x9B", and i then skips both bytes.
        const bool c1 = utf8 && c == 0xC2 && next >= 0x80 && next <= 0x9F;  // U+0080 to U+009F
        // A backslash is doubled, so a literal "\x41" in the input cannot be mistaken for an
        // escape.
        if (c == '\\') {
            out += "\\\\";
        } else if ((c >= 0x20 && c < 0x7F) || (utf8 && c >= 0x80 && !c1)) {
            out += char(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c1 ? next : c);
            out += hex;
            i += c1 ? 1 : 0;
        }
    }
    return out;
}

std::u16string DelvoToWide(unsigned codePage, const std::string& bytes, unsigned long flags) {
    // A first call without a buffer gets the length; empty input or a failed conversion gives n <=
    // 0 and so an empty result.
    const int n = MultiByteToWideChar(codePage, DWORD(flags), bytes.data(), int(bytes.size()), nullptr, 0);
    if (n <= 0) return {};
    std::u16string wide(size_t(n), u'\0');
    MultiByteToWideChar(codePage, DWORD(flags), bytes.data(), int(bytes.size()), reinterpret_cast<LPWSTR>(wide.data()), n);
    return wide;
}

std::string DelvoFromWide(unsigned codePage, const std::u16string& wide) {
    const int m = WideCharToMultiByte(codePage, 0, reinterpret_cast<LPCWSTR>(wide.data()), int(wide.size()), nullptr,
                                      0, nullptr, nullptr);
    if (m <= 0) return {};
    std::string out(size_t(m), '\0');
    WideCharToMultiByte(codePage, 0, reinterpret_cast<LPCWSTR>(wide.data()), int(wide.size()), out.data(), m, nullptr,
                        nullptr);
    return out;
}

std::string DelvoAnsiToUtf8(const std::string& ansi) {
    const std::string utf8 = DelvoFromWide(CP_UTF8, DelvoToWide(CP_ACP, ansi));
    // Falls back to the original bytes when the conversion produced nothing.
    return utf8.empty() ? ansi : utf8;
}

int main(int argc, char** argv) {
    // No command at all is a usage error: the command list, then exit code 2.
    if (argc < 2) return Help(), 2;
    const std::string name = argv[1];
    if (name == "help" || name == "--help") {
        // "help NAME" shows that command's usage; an unknown NAME falls back to the full list.
        if (argc == 3 && commands().count(argv[2])) return CommandHelp(commands()[argv[2]]);
        return Help();
    }
    auto it = commands().find(name);
    if (it == commands().end()) {
        std::fprintf(stderr, "delvo: unknown command '%s' (try 'delvo help')\n", name.c_str());
        return 2;
    }
    const std::vector<std::string> args(argv + 2, argv + argc);
    // --help anywhere among the words wins before the store check, so help works beside a damaged
    // or missing store and creates none.
    for (const std::string& a : args)
        if (a == "--help") return CommandHelp(it->second);
    try {
        if (it->second.usesStore) {
            const std::string problem = delvo::store::Problem();
            if (!problem.empty()) {
                std::fprintf(stderr, "delvo %s: the printer store %s cannot be used: %s\n", name.c_str(),
                             delvo::store::Path().c_str(), problem.c_str());
                return 1;
            }
        }
        return it->second.run(args);
    } catch (const std::exception& e) {
        // Flushing stdout first puts output already buffered before the error line when both
        // streams reach one terminal.
        std::fflush(stdout);
        std::fprintf(stderr, "delvo %s: %s\n", name.c_str(), e.what());
    } catch (...) {
        std::fflush(stdout);
        std::fprintf(stderr, "delvo %s: failed with an unexpected error\n", name.c_str());
    }
    return 1;
}
