/*
 * Simulates a printer on a loopback TCP port. Named options decide the status record, the device
 * ID and the option-card reply; a state file, when one is set, is reread on every request. Start
 * runs Run on its own thread. Run polls the clients and splits each one's bytes into requests,
 * which Answer replies to, and print-job bytes, which go to a part file. When the client closes,
 * that file is renamed job-NNNN.prn, or job-NNNN-incomplete.prn if the job was cut at the size
 * limit or lacks an end-of-job line. The options and the job list are shared with the caller under
 * lock_, and Stop joins the thread.
 */
#include "printersim.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <algorithm>
#include <map>
#include <utility>

namespace printersim {

namespace {

// Base 0 takes decimal, 0x hex and leading-0 octal: "0x41" gives 65 and "010" gives 8. The whole
// text must be consumed, and *out changes only on success.
bool ToInt(const std::string& text, int lo, int hi, int* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 0);
    if (*end != '\0' || v < lo || v > hi) return false;
    *out = int(v);
    return true;
}

// An empty value counts as yes. On a refused value *out is left as it was.
bool ToBool(const std::string& text, bool* out) {
    if (text == "1" || text == "yes" || text == "true" || text.empty()) *out = true;
    else if (text == "0" || text == "no" || text == "false") *out = false;
    else return false;
    return true;
}

// printState goes into byte 27 of the status record.
struct StateCode {
    const char* name;
    int code;
    int printState;
};
// The simulator's own choice of status codes for the states it can show.
const StateCode kStates[] = {
    {"ready", 1000, 0},      {"printing", 1003, 1},    {"warming-up", 1001, 0}, {"sleeping", 1002, 0},
    {"offline", 1013, 0},    {"toner-low", 2001, 0},   {"toner-empty", 4001, 0}, {"paper-out", 4002, 0},
    {"paper-jam", 4008, 0},  {"cover-open", 4010, 0},
};

const StateCode* FindState(const std::string& name) {
    for (const auto& s : kStates)
        if (name == s.name) return &s;
    return nullptr;
}

// The options that are one number in a range, a yes or no, or a text kept
// as it stands.
struct IntOption {
    const char* name;
    // A pointer to member lets one table row set any int field, so SetOption handles all of these
    // with one loop.
    int Options::*field;
    int lo, hi;
    const char* fault;
};
const IntOption kIntOptions[] = {
    {"code", &Options::code, -1, 65535, "not a status code"},
    {"trays", &Options::trays, 1, 5, "not a tray count 1-5"},
    {"paper", &Options::paper, 0, 255, "not a paper byte"},
    {"memory", &Options::memory, 0, 65535, "not a size in MB"},
    {"output-tray", &Options::outputTray, 0, 255, "not a byte"},
    {"output-type", &Options::outputType, 0, 255, "not a byte"},
    {"output-variant", &Options::outputVariant, 0, 255, "not a byte"},
};
const std::pair<const char*, bool Options::*> kBoolOptions[] = {
    {"duplex", &Options::duplex}, {"silent", &Options::silent}, {"hard-disk", &Options::hardDisk}};
const std::pair<const char*, std::string Options::*> kTextOptions[] = {
    {"card-a", &Options::cardA}, {"card-b", &Options::cardB}, {"model", &Options::model},
    {"reply", &Options::reply},  {"state-file", &Options::stateFile}, {"device-id", &Options::deviceId}};

}  // namespace

// Tries the three tables first, then the names that need their own checks. On failure it returns
// false and writes a message to *error when one is given.
bool SetOption(Options& o, const std::string& name, const std::string& value, std::string* error) {
    auto bad = [&](const char* what) {
        if (error) *error = name + ": " + what + " '" + value + "'";
        return false;
    };
    for (const auto& opt : kIntOptions)
        if (name == opt.name) return ToInt(value, opt.lo, opt.hi, &(o.*opt.field)) || bad(opt.fault);
    for (const auto& [optName, field] : kBoolOptions)
        if (name == optName) return ToBool(value, &(o.*field)) || bad("not 0 or 1");
    for (const auto& [optName, field] : kTextOptions)
        if (name == optName) {
            o.*field = value;
            return true;
        }
    if (name == "state") {
        if (!FindState(value)) return bad("unknown state");
        o.state = value;
    } else if (name == "toner" || name == "tray1-level" || name == "tray2-level") {
        // A level is a percentage; 255 is the record's "not shown".
        int level = 0;
        // Values above 100 are allowed only as 255: "150" is refused and "255" is accepted.
        if (!ToInt(value, 0, 255, &level) || (level > 100 && level != 255)) {
            if (error) *error = name + ": '" + value + "' is no level; give 0 to 100 (percent) or 255 (not shown)";
            return false;
        }
        (name == "toner" ? o.toner : name == "tray1-level" ? o.tray1Level : o.tray2Level) = level;
    } else if (name == "kind") {
        if (!ToInt(value, 0, 255, &o.kind) ||
            (o.kind != 0x01 && o.kind != 0x02 && o.kind != 0x21 && o.kind != 0x22 && o.kind != 0x41))
            return bad("not a record kind 0x01, 0x02, 0x21, 0x22 or 0x41");
    } else if (name == "tray-codes" || name == "capacities") {
        // Up to six comma-separated values for trays 0-5; "-" keeps a tray's default.
        int* out = name == "tray-codes" ? o.trayCode : o.capacity;
        // Positions not given stay -1 (default), so "1,-,3" gives {1,-1,3,-1,-1,-1}. All six trays
        // are replaced, never merged. An empty item, as from a trailing comma or an empty value,
        // is refused.
        int values[6] = {-1, -1, -1, -1, -1, -1};
        size_t start = 0, n = 0;
        for (;;) {
            size_t comma = value.find(',', start);
            std::string item = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            // Checked before parsing, so a seventh item is refused instead of being written past
            // the array.
            if (n == 6) return bad("more than six trays in");
            if (item != "-" && !ToInt(item, 0, name == "tray-codes" ? 255 : 65535, &values[n]))
                return bad("not a list of tray values");
            ++n;
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        // Copied only after every item parsed, so a refused list leaves the old values.
        for (int i = 0; i < 6; ++i) out[i] = values[i];
    } else if (name == "card-codes") {
        // "A,B": font-card codes of slots A and B, 255 (0xFF) = none.
        size_t comma = value.find(',');
        // A single code sets slot A only: "3" gives A=3 and B=255.
        int a = 0xFF, b = 0xFF;
        if (!ToInt(value.substr(0, comma), 0, 255, &a) ||
            (comma != std::string::npos && !ToInt(value.substr(comma + 1), 0, 255, &b)))
            return bad("not two card codes");
        o.cardCodeA = a;
        o.cardCodeB = b;
    } else if (name == "jobs") {
        // Refused at once: a job sent later would otherwise be lost silently.
        // A file is made and removed again: the folder's mode bits do not
        // tell (root, read-only mounts, special file systems).
        struct stat st {};
        std::string probe = value + "/.printer-sim-XXXXXX";
        int fd = -1;
        // Each test runs only if the ones before it passed, and errno is read right after the call
        // that failed. The mkstemp probe proves the folder can actually be written to.
        const int err = value.empty() ? ENOENT
                        : stat(value.c_str(), &st) != 0 ? errno
                        : !S_ISDIR(st.st_mode)          ? ENOTDIR
                        : (fd = mkstemp(probe.data())) < 0 ? errno : 0;
        if (fd >= 0) {
            close(fd);
            unlink(probe.c_str());
        }
        if (err) {
            if (error) *error = "jobs: cannot keep jobs in '" + value + "': " + std::strerror(err);
            return false;
        }
        o.jobsDir = value;
    } else {
        if (error) *error = "unknown option '" + name + "'";
        return false;
    }
    return true;
}

// Reads name=value lines. A trailing CR is dropped so CRLF files work, and blank or # lines are
// skipped. Only the name is trimmed; the value is kept as it stands. Reading stops at the first
// bad line, and the lines before it stay applied to o.
bool LoadStateFile(const std::string& path, Options& o, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            if (error) *error = "no '=' in line '" + line + "'";
            return false;
        }
        std::string name = line.substr(start, eq - start);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
        // A state file can change neither the file it is read from nor the jobs folder.
        if (name == "state-file" || name == "jobs") continue;
        if (!SetOption(o, name, line.substr(eq + 1), error)) return false;
    }
    return true;
}

// A fixed code wins; otherwise the state's code, with an unknown state giving 1000 like ready.
int StatusCode(const Options& o) {
    if (o.code >= 0) return o.code;
    const StateCode* s = FindState(o.state);
    return s ? s->code : 1000;
}

// Builds a 51-byte record with 16-bit values big-endian: memory 512 puts 0x02 and 0x00 into bytes
// 4 and 5. Bytes not set stay zero.
std::vector<uint8_t> StatusRecordBytes(const Options& o) {
    std::vector<uint8_t> r(51, 0);
    const StateCode* s = FindState(o.state);
    auto put16 = [&](size_t at, int v) {
        r[at] = uint8_t(v >> 8);
        r[at + 1] = uint8_t(v);
    };
    r[0] = uint8_t(o.kind);
    r[1] = 0x01;
    put16(2, StatusCode(o));
    put16(4, o.memory);
    // Tray presence bytes are 0x00 when present and 0xFF when absent: byte 11 for the fifth tray,
    // 32 for the third, 47 for the fourth.
    r[11] = o.trays >= 5 ? 0x00 : 0xFF;
    r[14] = uint8_t(o.paper);
    r[27] = uint8_t(s ? s->printState : 0);
    r[28] = uint8_t(o.toner);
    r[29] = 0xFF;
    bool paperOut = o.state == "paper-out";
    r[30] = uint8_t(paperOut ? 0 : o.tray1Level);
    // Any tray-2 level above 0x7F, including 255 "not shown", becomes 100.
    r[31] = o.trays >= 2 ? uint8_t(o.tray2Level > 0x7F ? 100 : o.tray2Level) : 0xFF;
    r[32] = o.trays >= 3 ? 0x00 : 0xFF;
    // Trays 0-5 of option detection: capacity words and paper-size codes.
    static const size_t kCapacityAt[6] = {33, 35, 37, 48, 12, 16};
    static const size_t kCodeAt[6] = {39, 40, 41, 50, 14, 18};
    for (int j = 0; j < 6; ++j) {
        // By default the first `trays` trays hold 500 sheets and the rest are 0xFFFF (absent).
        // With trays=2, trays 0-1 get 500 and trays 2-5 get 0xFFFF. Present trays default to the
        // paper byte, absent ones to 0.
        const int cap = o.capacity[j] >= 0 ? o.capacity[j] : j < o.trays ? 500 : 0xFFFF;
        put16(kCapacityAt[j], cap);
        const int code = o.trayCode[j] >= 0 ? o.trayCode[j] : cap != 0xFFFF ? o.paper : 0;
        r[kCodeAt[j]] = uint8_t(code);
    }
    // The status monitor's own view of trays 0-3 (its paper bytes) keeps
    // the paper byte whatever the detection codes say.
    if (o.trayCode[4] < 0) r[14] = uint8_t(o.paper);
    r[24] = uint8_t(o.outputTray);
    r[25] = uint8_t(o.outputType);
    r[26] = uint8_t(o.outputVariant);
    r[42] = o.duplex ? 1 : 0;
    r[43] = uint8_t(o.cardCodeA);
    r[44] = uint8_t(o.cardCodeB);
    // Byte 46: memory in MB in the short kinds, the hard disk in the others.
    r[46] = (o.kind == 0x01 || o.kind == 0x02) ? uint8_t(std::min(o.memory, 255)) : o.hardDisk ? 1 : 0;
    r[47] = o.trays >= 4 ? 0x00 : 0xFF;
    return r;
}

// A set reply is sent verbatim; otherwise the 51 bytes become 102 uppercase hex digits followed by
// CRLF.
std::string StatusReply(const Options& o) {
    if (!o.reply.empty()) return o.reply;
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "@KWL STATUS CODE=";
    for (uint8_t b : StatusRecordBytes(o)) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text + "\r\n";
}

std::string DeviceId(const Options& o) {
    return o.deviceId.empty() ? "MFG:Norva;CMD:KWL,TAVLIN;MDL:" + o.model + ";CLS:PRINTER;" : o.deviceId;
}

// Each card name is sent as hex with its byte length: "AB" gives CARD_NAME|2=4142. An empty slot
// is left out.
std::string OptionCardReply(const Options& o) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "TAVLIN mlS OPTIONCARD\r\n";
    auto entry = [&](const char* slot, const std::string& name) {
        if (name.empty()) return;
        text += "LOCATION=";
        text += slot;
        text += " CARD_NAME|" + std::to_string(name.size()) + "=";
        for (unsigned char c : name) {
            text += digits[c >> 4];
            text += digits[c & 15];
        }
        text += "\r\n";
    };
    entry("SLOTA", o.cardA);
    entry("SLOTB", o.cardB);
    return text;
}

// True when the last line of the tail is "@KWL" alone or "@KWL EJ", the latter ended by the line
// end or a space. For example, "...@KWL EJ\r\n" gives true, "@KWL EJECT" gives false and "@KWLX"
// gives false.
bool EndsWithJobEnd(const std::string& tail) {
    if (tail.empty() || tail.back() != '\n') return false;
    size_t end = tail.size() - 1;
    // For a tail of just "\n", end is 0 and the newline found is at 0, so start becomes 0 and the
    // line is empty.
    size_t start = tail.rfind('\n', end == 0 ? 0 : end - 1);
    start = (start == std::string::npos || start >= end) ? 0 : start + 1;
    std::string line = tail.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    // The job-language entry (ESC 0x01) follows page-language bytes with no
    // line end between them: the line starts after it.
    if (size_t entry = line.rfind("\x1b\x01"); entry != std::string::npos) line.erase(0, entry + 2);
    if (line.rfind("@KWL", 0) != 0) return false;
    size_t action = line.find_first_not_of(' ', 4);
    // Trailing spaces were already stripped, so "@KWL   " arrives here as "@KWL".
    if (action == std::string::npos) return true;  // the return to the job language that closes a job
    if (action == 4) return false;                 // "@KWLX...": no job-language line
    return line.compare(action, 2, "EJ") == 0 && (line.size() == action + 2 || line[action + 2] == ' ');
}

Simulator::Simulator(Options options, Limits limits) : options_(std::move(options)), limits_(limits) {}

Simulator::~Simulator() { Stop(); }

void Simulator::SetOptions(const Options& options) {
    std::lock_guard<std::mutex> guard(lock_);
    options_ = options;
}

Options Simulator::CurrentOptions() const {
    std::lock_guard<std::mutex> guard(lock_);
    return options_;
}

// Returns a copy, so the caller reads it without holding lock_.
std::vector<ReceivedJob> Simulator::Jobs() const {
    std::lock_guard<std::mutex> guard(lock_);
    return received_;
}

// Binds to loopback only. Port 0 lets the system choose a port, which getsockname reads back into
// port_. The listener is non-blocking so Run's accept loop ends with EAGAIN, and fail closes it
// and resets it to -1.
bool Simulator::Start(uint16_t port, std::string* error) {
    auto fail = [&](const char* what) {
        if (error) *error = std::string(what) + ": " + std::strerror(errno);
        if (listener_ >= 0) close(listener_);
        listener_ = -1;
        return false;
    };
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener_ < 0) return fail("socket");
    int one = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return fail("bind");
    if (listen(listener_, 16) != 0) return fail("listen");
    socklen_t len = sizeof addr;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Cleared before the thread starts so that Run's loop runs.
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

// Run sees stop_ within one 50 ms poll, closes its connections and finishes their jobs. The
// listener is closed only after the join because Run uses it. A second call, or a call without
// Start, finds nothing to join and no listener.
void Simulator::Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) close(listener_);
    listener_ = -1;
}

// Runs on Run's thread and works on a copy: state-file values shape this answer only and never
// reach options_. After a bad line, the lines before it still apply.
std::string Simulator::Answer(const std::string& request) {
    Options o = CurrentOptions();
    if (!o.stateFile.empty()) {
        std::string error;
        if (!LoadStateFile(o.stateFile, o, &error)) std::fprintf(stderr, "printer-sim: %s\n", error.c_str());
    }
    // Counted even when silent, so a test can see a request it got no answer to.
    ++requests_;
    if (o.silent) return {};
    std::string reply;
    // The three matched requests are the only ones, so anything that is neither status nor device
    // ID is the card request.
    if (request == kStatusRequest)
        reply = StatusReply(o);
    else if (request == kDeviceIdRequest)
        reply = DeviceId(o);
    else
        reply = OptionCardReply(o);
    return reply + kReplyEnd;
}

namespace {

const std::string kRequests[] = {kStatusRequest, kDeviceIdRequest, kCardRequest};
// Every request starts with one of these (ESC, GS); job bytes up to the next
// of them are taken whole.
constexpr char kRequestLeads[2] = {'\x1b', '\x1d'};
// The last bytes of a job kept to find its end-of-job line: far longer than
// that line.
constexpr size_t kTailSize = 512;
// Bytes taken from a client per read, and answers sent per write.
constexpr size_t kChunk = 64 * 1024;

enum class Match { None, Partial, Full };

// Whether a request starts at `at` of the bytes; which one in *request.
Match MatchRequest(const char* data, size_t size, size_t at, const std::string** request) {
    // Compares only the bytes present: a request cut off by the end of the read gives Partial. The
    // first request in kRequests that fits wins.
    for (const auto& r : kRequests) {
        size_t n = std::min(r.size(), size - at);
        if (std::memcmp(data + at, r.data(), n) != 0) continue;
        *request = &r;
        return n == r.size() ? Match::Full : Match::Partial;
    }
    return Match::None;
}

}  // namespace

struct Simulator::Connection {
    int fd = -1;
    // A tail that may become a request is joined to the next read in Receive.
    std::string pending;  // a tail of the last read that may still grow into a request
    std::string out;      // answers the client has not taken yet
    // drop closes the connection at the end of the current poll pass.
    bool drop = false;
    // The job on this connection, written to its file as it arrives.
    bool inJob = false;
    bool cut = false;     // passed the job size limit
    uint64_t jobBytes = 0;
    // Up to kTailSize of the job's last bytes, for EndsWithJobEnd.
    std::string tail;
    std::FILE* file = nullptr;
    // Temporary name; FinishJob renames the file or removes it.
    std::string partPath;
};

// The first bytes after a close start a job. With no jobs folder the bytes are only counted; when
// the part file cannot be opened, the job is still counted and listed.
void Simulator::AddJobBytes(Connection& c, const char* data, size_t size) {
    if (size == 0 || c.cut) return;
    if (!c.inJob) {
        c.inJob = true;
        std::string dir = CurrentOptions().jobsDir;
        if (!dir.empty()) {
            char name[48];
            {
                std::lock_guard<std::mutex> guard(lock_);
                std::snprintf(name, sizeof name, "/.receiving-%llu.prn", static_cast<unsigned long long>(++nextPart_));
            }
            c.partPath = dir + name;
            c.file = std::fopen(c.partPath.c_str(), "wb");
            if (!c.file) std::fprintf(stderr, "printer-sim: cannot write %s\n", c.partPath.c_str());
        }
    }
    // Keeps only what fits. With a limit of 1000, 900 bytes taken and 300 arriving, 100 are
    // written. cut then ignores all later bytes, and drop closes the client.
    if (c.jobBytes + size > limits_.jobBytes) {
        size = size_t(limits_.jobBytes - c.jobBytes);
        c.cut = true;
        c.drop = true;
    }
    if (c.file && size) std::fwrite(data, 1, size, c.file);
    c.jobBytes += size;
    // A large run replaces the tail with its own last 512 bytes; a small one is appended and the
    // tail trimmed back to 512.
    if (size >= kTailSize) {
        c.tail.assign(data + size - kTailSize, kTailSize);
    } else {
        c.tail.append(data, size);
        if (c.tail.size() > kTailSize) c.tail.erase(0, c.tail.size() - kTailSize);
    }
}

// Lists the connection's job, if any, and resets its fields. The job is complete only if it was
// not cut and its tail ends with an end-of-job line. If writing or renaming fails, the part file
// is removed and the job is listed without a file.
void Simulator::FinishJob(Connection& c) {
    if (!c.inJob) return;
    bool complete = !c.cut && EndsWithJobEnd(c.tail);
    ReceivedJob job;
    // Counted only once it is listed, so a caller that sees the count sees the job.
    job.number = jobs_.load() + 1;
    job.bytes = c.jobBytes;
    job.complete = complete;
    if (c.file) {
        bool written = !std::ferror(c.file);
        written = std::fclose(c.file) == 0 && written;
        c.file = nullptr;
        char name[48];
        std::snprintf(name, sizeof name, complete ? "/job-%04d.prn" : "/job-%04d-incomplete.prn", job.number);
        std::string path = c.partPath.substr(0, c.partPath.rfind('/')) + name;
        // Renamed within the same folder, from the part name to the numbered one.
        if (written && std::rename(c.partPath.c_str(), path.c_str()) == 0) {
            job.file = path;
        } else {
            std::fprintf(stderr, "printer-sim: cannot keep job %d as %s\n", job.number, path.c_str());
            std::remove(c.partPath.c_str());
        }
    }
    if (!complete) {
        ++incomplete_;
        if (c.cut)
            std::fprintf(stderr, "printer-sim: job %d incomplete: cut off at the limit of %llu bytes\n", job.number,
                         static_cast<unsigned long long>(limits_.jobBytes));
        else
            std::fprintf(stderr,
                         "printer-sim: job %d incomplete: the connection closed after %llu bytes, before the "
                         "end-of-job line\n",
                         job.number, static_cast<unsigned long long>(c.jobBytes));
    }
    {
        std::lock_guard<std::mutex> guard(lock_);
        received_.push_back(job);
        // Set after push_back, under the same lock, so the count never runs ahead of the list.
        jobs_ = job.number;
    }
    c.inJob = false;
    c.cut = false;
    c.jobBytes = 0;
    // Swapping with an empty string frees the tail's memory as well.
    std::string().swap(c.tail);
}

// Splits what arrived into requests, answered in turn, and job bytes, taken
// in runs up to the next byte that can start a request.
void Simulator::Receive(Connection& c, const char* data, size_t size) {
    // Bytes held back from the last read are put in front, so a request split across two reads is
    // still recognised.
    std::string joined;
    if (!c.pending.empty()) {
        joined = c.pending + std::string(data, size);
        data = joined.data();
        size = joined.size();
        c.pending.clear();
    }
    size_t from = 0;  // first byte not yet taken
    size_t at = 0;
    // The next place of each lead byte, looked for again only once passed,
    // so that a run of one lead never rescans the bytes before the other.
    size_t next[2] = {0, 0};
    bool stale[2] = {true, true};
    while (at < size) {
        for (int l = 0; l < 2; ++l) {
            // A position still ahead of at is valid; only a passed one is searched for again.
            if (!stale[l] && next[l] >= at) continue;
            const void* p = std::memchr(data + at, kRequestLeads[l], size - at);
            next[l] = p ? size_t(static_cast<const char*>(p) - data) : size;
            stale[l] = false;
        }
        at = std::min(next[0], next[1]);
        if (at >= size) break;
        const std::string* request = nullptr;
        Match m = MatchRequest(data, size, at, &request);
        // A lead byte that starts no request is job data: skip it and leave it in the run that
        // began at from.
        if (m == Match::None) {
            ++at;
            continue;
        }
        AddJobBytes(c, data + from, at - from);
        // The bytes before it were already added. The rest is kept for the next read, and the
        // final add below is skipped.
        if (m == Match::Partial) {
            c.pending.assign(data + at, size - at);
            return;
        }
        c.out += Answer(*request);
        at += request->size();
        from = at;
    }
    AddJobBytes(c, data + from, size - from);
}

void Simulator::Run() {
    std::vector<std::unique_ptr<Connection>> conns;
    std::vector<char> chunk(kChunk);
    // Sends without blocking. EAGAIN leaves the rest in out for the next POLLOUT, while any other
    // error, or sending nothing, drops the client. A client that lets more than unreadReplies
    // bytes of answers pile up is dropped.
    auto send = [&](Connection& c) {
        size_t sent = 0;
        while (sent < c.out.size()) {
            size_t n = std::min(c.out.size() - sent, kChunk);
            ssize_t k = ::send(c.fd, c.out.data() + sent, n, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (k > 0) {
                sent += size_t(k);
                continue;
            }
            if (k < 0 && errno == EINTR) continue;
            if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            c.drop = true;  // the client is gone
            break;
        }
        c.out.erase(0, sent);
        // Once emptied, a buffer grown past one chunk is given back.
        if (c.out.empty() && c.out.capacity() > kChunk) std::string().swap(c.out);
        if (c.out.size() > limits_.unreadReplies) {
            ++dropped_;
            std::fprintf(stderr, "printer-sim: dropped a client that left %zu bytes of answers unread\n",
                         c.out.size());
            c.drop = true;
        }
    };
    // Finishes the job before closing. fd -1 marks the connection for removal after the pass.
    auto close = [&](Connection& c) {
        FinishJob(c);
        ::close(c.fd);
        c.fd = -1;
    };
    while (!stop_) {
        std::vector<pollfd> fds;
        fds.push_back({listener_, POLLIN, 0});
        // POLLOUT is asked for only while answers wait.
        for (const auto& c : conns) fds.push_back({c->fd, short(POLLIN | (c->out.empty() ? 0 : POLLOUT)), 0});
        // A poll error other than EINTR ends the loop, and the connections are then closed below
        // it.
        if (poll(fds.data(), fds.size(), 50) < 0 && errno != EINTR) break;
        for (size_t k = 1; k < fds.size(); ++k) {
            Connection& c = *conns[k - 1];
            short ev = fds[k].revents;
            if (ev & POLLOUT) send(c);
            // POLLHUP and POLLERR also go to recv, so a close is seen as a return of 0 or an
            // error.
            if (!c.drop && (ev & (POLLIN | POLLHUP | POLLERR))) {
                ssize_t n = recv(c.fd, chunk.data(), chunk.size(), 0);
                if (n > 0) {
                    Receive(c, chunk.data(), size_t(n));
                    if (!c.out.empty()) send(c);
                } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                    // The peer closed: what it sent besides requests was a
                    // print job. A tail that never became a request is
                    // job bytes too.
                    std::string rest = std::move(c.pending);
                    // Bytes held back as a possible request never completed, so they count as job
                    // data.
                    AddJobBytes(c, rest.data(), rest.size());
                    if (!c.out.empty()) send(c);
                    c.drop = true;
                }
            }
            if (c.drop) close(c);
        }
        // Removed only after the pass, so conns[k-1] matches fds[k] throughout it.
        std::erase_if(conns, [](const auto& c) { return c->fd < 0; });
        if (fds[0].revents & POLLIN) {
            for (;;) {
                int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (fd < 0) break;
                // Clients over the limit are accepted and closed at once, so they do not stay
                // queued.
                if (int(conns.size()) >= limits_.connections) {
                    ::close(fd);
                    continue;
                }
                auto c = std::make_unique<Connection>();
                c->fd = fd;
                conns.push_back(std::move(c));
            }
        }
    }
    // Jobs still arriving when the printer stops are kept as cut off.
    for (auto& c : conns) close(*c);
}

}  // namespace printersim
