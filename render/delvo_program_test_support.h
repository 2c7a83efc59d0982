// Test helpers that run the delvo program built next to the driver directory.
#pragma once
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

// The program that runs the build's own programs: DELVO_EMULATOR, set by
// ctest where the build runs through an emulator (the i386 build under
// qemu-i386 on a machine that cannot run it), else empty.
inline std::string BuiltProgramRunner() {
    const char* e = getenv("DELVO_EMULATOR");
    return e ? e : "";
}

// The arguments that start a built program: the runner first where there is one.
inline std::vector<std::string> BuiltProgramArgv(const std::string& path) {
    std::vector<std::string> argv;
    if (!BuiltProgramRunner().empty()) argv.push_back(BuiltProgramRunner());
    argv.push_back(path);
    return argv;
}

// The delvo program next to the driver directory, or empty when not built.
inline std::string DelvoProgramPath() {
    const char* driverDir = getenv("DELVO_DRIVER_DIR");
    std::string path = std::string(driverDir ? driverDir : ".") + "/../bin/delvo";
    return access(path.c_str(), X_OK) == 0 ? path : std::string();
}

// The shell command that runs the delvo program (through the runner where
// there is one), or empty when it is not built.
inline std::string DelvoProgram() {
    const std::string path = DelvoProgramPath();
    if (path.empty() || BuiltProgramRunner().empty()) return path;
    return "'" + BuiltProgramRunner() + "' '" + path + "'";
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

// Prints the sample page with delvo on a printer of its own (its store and
// port in dir) into dir/out.prn; false when a step fails.
inline bool PrintSamplePage(const std::string& delvo, const std::string& dir) {
    const std::string env = "DELVO_STORE='" + dir + "/store.db' ";
    int status = -1;
    RunCommand(env + delvo + " printer add Laser --model 'Norva Delvo-A Advanced' --port 'FILE:" + dir + "/port.prn'",
               &status);
    if (status != 0) return false;
    RunCommand(env + delvo + " print --printer Laser --sample yes --out '" + dir + "/out.prn'", &status);
    return status == 0;
}

// The sample page's byte stream (see PrintSamplePage); empty when a step fails.
inline std::string SamplePageStream(const std::string& delvo, const std::string& dir) {
    if (!PrintSamplePage(delvo, dir)) return {};
    std::string bytes;
    if (FILE* f = fopen((dir + "/out.prn").c_str(), "rb")) {
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
        fclose(f);
    }
    return bytes;
}

// The sample page (see PrintSamplePage), decoded; empty when a step fails.
inline std::vector<std::string> SamplePageLines(const std::string& delvo, const std::string& dir) {
    if (!PrintSamplePage(delvo, dir)) return {};
    const std::string env = "DELVO_STORE='" + dir + "/store.db' ";
    int status = -1;
    std::vector<std::string> lines = DecodedLines(env + delvo, dir + "/out.prn", &status);
    return status == 0 ? lines : std::vector<std::string>{};
}
