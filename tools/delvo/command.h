// The delvo program's sub-commands. Each lives in a cmd_*.cpp file of its
// own and registers itself with a DelvoCommand object at file scope.
#pragma once
#include <functional>
#include <string>
#include <vector>

struct DelvoCommand {
    // run(args) gets the words after the command name; its result is the
    // program's exit code.
    using Runner = std::function<int(const std::vector<std::string>&)>;
    DelvoCommand(const char* name, const char* usage, Runner run);
};
