// The delvo program's sub-commands. Each lives in a cmd_*.cpp file of its
// own and registers itself with a DelvoCommand object at file scope.
#pragma once
#include <functional>
#include <string>
#include <vector>

struct DelvoCommand {
    // run(args) gets the words after the command name; its result is the
    // program's exit code. An error it throws becomes one line on standard
    // error and exit code 1 (main). usesStore: the command works on the
    // printer store, which main checks before it runs, so that a damaged
    // store is reported the same way by every command and nothing is touched.
    using Runner = std::function<int(const std::vector<std::string>&)>;
    DelvoCommand(const char* name, const char* usage, Runner run, bool usesStore = false);
};

// A path as the user gave it, taken from the working directory when it is
// relative: the platform's file layer takes absolute paths only, and a path
// kept in the store must not depend on where the next command runs.
std::string DelvoAbsolutePath(const std::string& path);

// Reads a whole file; false with "cannot read PATH: REASON" in *error for a
// folder, a missing or unreadable file.
bool DelvoReadFile(const std::string& path, std::string* bytes, std::string* error);

// Text from a printer or a file, fit for the user's terminal: printable
// characters as they are, every other byte as \xHH, so that a device cannot
// send control sequences to the terminal. With utf8, the text is UTF-8 and
// only its control characters (C0, DEL, C1) are escaped.
std::string DelvoPrintable(const std::string& bytes, bool utf8 = false);

// Text of the system's ANSI code page (what the drivers keep) as UTF-8.
std::string DelvoAnsiToUtf8(const std::string& ansi);
// Bytes of a code page as wide text and back, through the platform's
// code-page layer; empty when nothing converts (flags as the platform takes them).
std::u16string DelvoToWide(unsigned codePage, const std::string& bytes, unsigned long flags = 0);
std::string DelvoFromWide(unsigned codePage, const std::u16string& wide);
