#include <unistd.h>

#include <fstream>
#include <sstream>

#include "delvo/platform_config.h"
#include "store.h"
#include "text.h"

namespace delvo::store {

std::u16string CurrentUser() { return text::FromUtf8(config::UserName()); }

std::u16string ComputerName() { return text::FromUtf8(config::ComputerName()); }

namespace {

std::string ReadSmallFile(const std::string& path) {
    std::ifstream in(path);
    std::string text;
    std::getline(in, text, '\0');
    return text;
}

std::string BootId() {
    std::string id = ReadSmallFile("/proc/sys/kernel/random/boot_id");
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    return id;
}

// The start time of a running process (field 22 of its stat line, in clock
// ticks since boot); empty when there is no such process or it has ended and
// only waits for its parent (state Z or X, field 3).
std::string StartTime(long pid) {
    std::string stat = ReadSmallFile("/proc/" + std::to_string(pid) + "/stat");
    // The command name (field 2) is in parentheses and may hold blanks.
    size_t close = stat.rfind(')');
    if (close == std::string::npos) return {};
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    for (int i = 3; i <= 22; ++i) {
        if (!(fields >> field)) return {};
        if (i == 3 && (field == "Z" || field == "X")) return {};
    }
    return field;
}

}  // namespace

std::string ProcessIdentity() {
    std::string boot = BootId();
    long pid = static_cast<long>(getpid());
    std::string start = StartTime(pid);
    if (boot.empty() || start.empty()) return {};
    return boot + " " + std::to_string(pid) + " " + start;
}

bool ProcessAlive(const std::string& identity) {
    std::istringstream parts(identity);
    std::string boot, start;
    long pid = 0;
    if (!(parts >> boot >> pid >> start) || pid <= 0) return true;
    std::string nowBoot = BootId();
    if (nowBoot.empty()) return true;
    if (nowBoot != boot) return false;  // the machine started again since
    return StartTime(pid) == start;
}

}  // namespace delvo::store
