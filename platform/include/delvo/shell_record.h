// What the shell calls did, for tests: the programs started (path and
// argument list), documents opened and sounds played; and a switch that
// keeps programs from really starting. Also the builder of version blocks
// for a module's RT_VERSION resource.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "delvo/store.h"

namespace delvo::shell {

struct Started {
    std::string via;                // "CreateProcess", "WinExec", "ShellExecute", "StartProgram"
    std::string program;            // Linux path of the program or document
    std::vector<std::string> args;  // argv, argv[0] included
    int show = 0;
};
struct Sound {
    std::string name;  // as given (empty for a stop)
    uint32_t flags = 0;
};

DELVO_PLATFORM_API std::vector<Started> StartedPrograms();
DELVO_PLATFORM_API std::vector<Sound> PlayedSounds();
DELVO_PLATFORM_API void ClearRecords();
// false: programs are recorded and reported as started without running.
DELVO_PLATFORM_API void SetLaunch(bool reallyStart);

// Splits a command line into its words by the system's rules (blanks
// separate, double quotes group, backslashes escape only before a quote).
DELVO_PLATFORM_API std::vector<std::string> SplitCommandLine(const std::string& commandLine);

struct VersionInfo {
    uint16_t fileVersion[4] = {1, 0, 0, 0};
    uint16_t productVersion[4] = {1, 0, 0, 0};
    uint16_t language = 0x0409;
    uint16_t codePage = 1252;
    std::vector<std::pair<std::string, std::string>> strings;  // e.g. {"ProductVersion", "1.00"}
};
// The binary version block (UTF-16 keys and strings) for RT_VERSION id 1.
DELVO_PLATFORM_API std::vector<uint8_t> BuildVersionBlock(const VersionInfo& info);

}  // namespace delvo::shell
