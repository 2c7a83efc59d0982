#include <cstdio>
#include <map>
#include <string>
#include <vector>
#include "command.h"

namespace {
struct Entry {
    std::string usage;
    DelvoCommand::Runner run;
};
std::map<std::string, Entry>& commands() {
    static std::map<std::string, Entry> table;
    return table;
}

int help() {
    std::printf("usage: delvo COMMAND [ARGS]\n\ncommands:\n");
    for (const auto& [name, entry] : commands())
        std::printf("  %s\n", entry.usage.c_str());
    return 0;
}
}  // namespace

DelvoCommand::DelvoCommand(const char* name, const char* usage, Runner run) {
    commands()[name] = Entry{usage, std::move(run)};
}

int main(int argc, char** argv) {
    if (argc < 2 || std::string(argv[1]) == "help" || std::string(argv[1]) == "--help")
        return argc < 2 ? (help(), 2) : help();
    auto it = commands().find(argv[1]);
    if (it == commands().end()) {
        std::fprintf(stderr, "delvo: unknown command '%s' (try 'delvo help')\n", argv[1]);
        return 2;
    }
    return it->second.run(std::vector<std::string>(argv + 2, argv + argc));
}
