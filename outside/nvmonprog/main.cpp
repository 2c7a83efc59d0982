// A status-monitor program as the driver user interface starts it. It does
// what has a meaning here: it records how it was started -- its name, its
// arguments and, when one is named with /F or /F:, the parameter file's
// bytes, which it then removes as the program that owns it -- one line per
// start in nvmonprog.log beside itself (DELVO_MONITOR_LOG names another
// file). Started as the older monitor of a printer (/P printer /O port
// /M model), it also asks that printer once for its status, as that monitor
// does when it comes up, and leaves what it learnt for the driver's option
// synchronisation: NVPrinterInfo under the user's key of the printer; its
// line then ends in "info=written". A printer that cannot be reached leaves
// nothing ("info=none"). The windows of the real programs have no stand-in
// here.
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>
#include <windows.h>
#include "delvo/platform_config.h"
#include "printer_info.h"
#include "qbapi.h"
#include "status_record.h"
#include "win/registry.h"

namespace {

// Bytes as text a line can hold: printable ASCII as it is, everything else
// (and the backslash) as \xNN.
std::string Escaped(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += char(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

std::string ReadAndRemove(const std::string& windowsPath) {
    const std::string path = delvo::config::ToLinuxPath(windowsPath);
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            bytes.append(buf, n);
        std::fclose(f);
        std::remove(path.c_str());
    }
    return bytes;
}

// The printer's status record, asked for once over the channel library the
// status monitor uses; false when no channel opens or no status comes back.
bool AskStatus(const std::string& printer, statmon::StatusRecord* rec) {
    statmon::CQBApi api;
    if (!api.IsReady())
        return false;
    int kind = 0;
    {
        statmon::CChannelList channels(printer.c_str(), 1, statmon::kKindDefault);
        if (channels.ChooseStatusChannel(&kind, nullptr) != 0)
            return false;
    }
    const int channel = api.QBOpenChannel(1, printer.c_str(), kind);
    if (channel == 0)
        return false;
    bool ok = false;
    int size = 0;
    if (api.QBGetStatus(channel, nullptr, &size) == statmon::kQBMoreData && size > 0) {
        std::vector<char> reply(size_t(size) + 1, '\0');
        int got = size;
        const int r = api.QBGetStatus(channel, reply.data(), &got);
        if (r > 0) {
            const size_t len = size_t(r < size ? r : size);
            *rec = statmon::StatusRecord{};
            ok = statmon::ParseFullStatusReply(reply.data(), len, rec) == 0;
        }
    }
    api.QBCloseChannel(channel);
    return ok;
}

// The record under the user's key of the printer, where the driver's option
// synchronisation looks for it ("\" of a server's printer name as ",").
// Cards are not named by this monitor: the record carries no card entries.
bool StorePrinterInfo(const std::string& printer, const statmon::StatusRecord& rec) {
    std::string key = "Software\\NORVA\\Printers\\";
    for (char c : printer)
        key += c == '\\' ? ',' : c;
    key += "\\PrinterDriverData";
    const std::vector<uint8_t> record = statmon::BuildPrinterInfo(rec, 0, uint32_t(std::time(nullptr)));
    HKEY h = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const bool ok = RegSetValueExA(h, "NVPrinterInfo", 0, REG_BINARY, record.data(), DWORD(record.size())) ==
                    ERROR_SUCCESS;
    RegCloseKey(h);
    return ok;
}

// The printer of the older monitor's command line (/P printer /O port
// /M model, each value its own argument), or "" for any other start.
std::string OlderMonitorPrinter(int argc, char** argv) {
    if (argc != 7 || std::string(argv[1]) != "/P" || std::string(argv[3]) != "/O" || std::string(argv[5]) != "/M")
        return {};
    return argv[2];
}

}  // namespace

int main(int argc, char** argv) {
    std::string self = argc > 0 ? delvo::config::ToLinuxPath(argv[0]) : std::string();
    const size_t slash = self.find_last_of('/');
    const std::string name = slash == std::string::npos ? self : self.substr(slash + 1);
    const char* env = std::getenv("DELVO_MONITOR_LOG");
    const std::string log = env && *env ? env : (slash == std::string::npos ? "" : self.substr(0, slash + 1)) +
                                                   "nvmonprog.log";
    std::string line = "program=" + Escaped(name);
    std::string file;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        line += " arg=" + Escaped(a);
        if (a == "/F" && i + 1 < argc)
            file = argv[i + 1];
        else if (a.rfind("/F:", 0) == 0)
            file = a.substr(3);
    }
    if (!file.empty())
        line += " file=" + Escaped(ReadAndRemove(file));
    // The printer is asked before the start is recorded, so that the line
    // tells a watcher the value is in place (or will not come).
    const std::string printer = OlderMonitorPrinter(argc, argv);
    statmon::StatusRecord rec{};
    if (!printer.empty())
        line += AskStatus(printer, &rec) && StorePrinterInfo(printer, rec) ? " info=written" : " info=none";
    FILE* f = std::fopen(log.c_str(), "a");
    if (!f)
        return 1;
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
    return 0;
}
