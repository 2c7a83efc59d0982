// Test helpers that run the delvo program built next to the driver directory.
#pragma once
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

// The delvo program next to the driver directory, or empty when not built.
inline std::string DelvoProgram() {
    const char* driverDir = getenv("DELVO_DRIVER_DIR");
    std::string path = std::string(driverDir ? driverDir : ".") + "/../bin/delvo";
    return access(path.c_str(), X_OK) == 0 ? path : std::string();
}

// Runs `cmd` through the shell; answers what it wrote to stdout and sets
// `*status` to its wait status.
inline std::string RunCommand(const std::string& cmd, int* status) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[512];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    *status = pclose(p);
    return out;
}

// The lines that `delvo decode FILE` writes; `*status` is its wait status.
inline std::vector<std::string> DecodedLines(const std::string& delvo, const std::string& file, int* status) {
    std::string listing = RunCommand(delvo + " decode '" + file + "'", status);
    std::vector<std::string> lines;
    for (size_t at = 0, nl; (nl = listing.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(listing.substr(at, nl - at));
    return lines;
}

// The sample page printed by delvo on a printer of its own (its store and
// port in dir), decoded; empty when a step fails.
inline std::vector<std::string> SamplePageLines(const std::string& delvo, const std::string& dir) {
    const std::string env = "DELVO_STORE='" + dir + "/store.db' ";
    int status = -1;
    RunCommand(env + delvo + " printer add Laser --model 'Norva Delvo-A Advanced' --port 'FILE:" + dir + "/port.prn'",
               &status);
    if (status != 0) return {};
    RunCommand(env + delvo + " print --printer Laser --sample yes --out '" + dir + "/out.prn'", &status);
    if (status != 0) return {};
    std::vector<std::string> lines = DecodedLines(env + delvo, dir + "/out.prn", &status);
    return status == 0 ? lines : std::vector<std::string>{};
}
