#include "printersim.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>

namespace printersim {

namespace {

bool ToInt(const std::string& text, int lo, int hi, int* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 0);
    if (*end != '\0' || v < lo || v > hi) return false;
    *out = int(v);
    return true;
}

bool ToBool(const std::string& text, bool* out) {
    if (text == "1" || text == "yes" || text == "true" || text.empty()) *out = true;
    else if (text == "0" || text == "no" || text == "false") *out = false;
    else return false;
    return true;
}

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

}  // namespace

bool SetOption(Options& o, const std::string& name, const std::string& value, std::string* error) {
    auto bad = [&](const char* what) {
        if (error) *error = name + ": " + what + " '" + value + "'";
        return false;
    };
    if (name == "state") {
        if (!FindState(value)) return bad("unknown state");
        o.state = value;
    } else if (name == "code") {
        if (!ToInt(value, -1, 65535, &o.code)) return bad("not a status code");
    } else if (name == "toner") {
        if (!ToInt(value, 0, 255, &o.toner)) return bad("not a level");
    } else if (name == "trays") {
        if (!ToInt(value, 1, 5, &o.trays)) return bad("not a tray count 1-5");
    } else if (name == "tray1-level") {
        if (!ToInt(value, 0, 255, &o.tray1Level)) return bad("not a level");
    } else if (name == "tray2-level") {
        if (!ToInt(value, 0, 255, &o.tray2Level)) return bad("not a level");
    } else if (name == "paper") {
        if (!ToInt(value, 0, 255, &o.paper)) return bad("not a paper byte");
    } else if (name == "memory") {
        if (!ToInt(value, 0, 65535, &o.memory)) return bad("not a size in MB");
    } else if (name == "duplex") {
        if (!ToBool(value, &o.duplex)) return bad("not 0 or 1");
    } else if (name == "silent") {
        if (!ToBool(value, &o.silent)) return bad("not 0 or 1");
    } else if (name == "card-a") {
        o.cardA = value;
    } else if (name == "card-b") {
        o.cardB = value;
    } else if (name == "model") {
        o.model = value;
    } else if (name == "reply") {
        o.reply = value;
    } else if (name == "jobs") {
        o.jobsDir = value;
    } else if (name == "state-file") {
        o.stateFile = value;
    } else {
        if (error) *error = "unknown option '" + name + "'";
        return false;
    }
    return true;
}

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
        if (name == "state-file" || name == "jobs") continue;
        if (!SetOption(o, name, line.substr(eq + 1), error)) return false;
    }
    return true;
}

int StatusCode(const Options& o) {
    if (o.code >= 0) return o.code;
    const StateCode* s = FindState(o.state);
    return s ? s->code : 1000;
}

std::vector<uint8_t> StatusRecordBytes(const Options& o) {
    std::vector<uint8_t> r(51, 0);
    const StateCode* s = FindState(o.state);
    auto put16 = [&](size_t at, int v) {
        r[at] = uint8_t(v >> 8);
        r[at + 1] = uint8_t(v);
    };
    r[0] = 0x22;
    r[1] = 0x01;
    put16(2, StatusCode(o));
    put16(4, o.memory);
    r[11] = o.trays >= 5 ? 0x00 : 0xFF;
    r[14] = uint8_t(o.paper);
    r[27] = uint8_t(s ? s->printState : 0);
    r[28] = uint8_t(o.toner);
    r[29] = 0xFF;
    bool paperOut = o.state == "paper-out";
    r[30] = uint8_t(paperOut ? 0 : o.tray1Level);
    r[31] = o.trays >= 2 ? uint8_t(o.tray2Level > 0x7F ? 100 : o.tray2Level) : 0xFF;
    r[32] = o.trays >= 3 ? 0x00 : 0xFF;
    for (size_t at : {33, 35, 37, 48}) put16(at, 500);
    r[39] = r[40] = r[41] = r[50] = uint8_t(o.paper);
    r[42] = o.duplex ? 1 : 0;
    r[43] = r[44] = 0xFF;
    r[47] = o.trays >= 4 ? 0x00 : 0xFF;
    return r;
}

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

std::string DeviceId(const Options& o) { return "MFG:Norva;CMD:KWL,TAVLIN;MDL:" + o.model + ";CLS:PRINTER;"; }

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

Simulator::Simulator(Options options) : options_(std::move(options)) {}

Simulator::~Simulator() { Stop(); }

void Simulator::SetOptions(const Options& options) {
    std::lock_guard<std::mutex> guard(lock_);
    options_ = options;
}

Options Simulator::CurrentOptions() const {
    std::lock_guard<std::mutex> guard(lock_);
    return options_;
}

bool Simulator::Start(uint16_t port, std::string* error) {
    auto fail = [&](const char* what) {
        if (error) *error = std::string(what) + ": " + std::strerror(errno);
        if (listener_ >= 0) close(listener_);
        listener_ = -1;
        return false;
    };
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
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
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void Simulator::Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) close(listener_);
    listener_ = -1;
}

std::string Simulator::Answer(const std::string& request) {
    Options o = CurrentOptions();
    if (!o.stateFile.empty()) {
        std::string error;
        if (!LoadStateFile(o.stateFile, o, &error)) std::fprintf(stderr, "printer-sim: %s\n", error.c_str());
    }
    ++requests_;
    if (o.silent) return {};
    std::string reply;
    if (request == kStatusRequest)
        reply = StatusReply(o);
    else if (request == kDeviceIdRequest)
        reply = DeviceId(o);
    else
        reply = OptionCardReply(o);
    return reply + kReplyEnd;
}

namespace {

struct Connection {
    int fd;
    std::string pending;  // bytes not yet known to be job bytes or a request
    std::string job;
};

const std::string kRequests[] = {kStatusRequest, kDeviceIdRequest, kCardRequest};

// Moves requests out of the pending bytes; the rest becomes job bytes, except
// a tail that may still grow into a request.
std::vector<std::string> TakeRequests(Connection& c) {
    std::vector<std::string> found;
    size_t i = 0;
    std::string& p = c.pending;
    while (i < p.size()) {
        bool matched = false, partial = false;
        for (const auto& r : kRequests) {
            size_t n = std::min(r.size(), p.size() - i);
            if (p.compare(i, n, r, 0, n) != 0) continue;
            if (n == r.size()) {
                found.push_back(r);
                i += n;
                matched = true;
            } else {
                partial = true;
            }
            break;
        }
        if (matched) continue;
        if (partial) break;
        c.job += p[i++];
    }
    p.erase(0, i);
    return found;
}

void SendAll(int fd, const std::string& data) {
    size_t off = 0;
    while (off < data.size()) {
        ssize_t n = send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
        if (n <= 0) return;
        off += size_t(n);
    }
}

}  // namespace

void Simulator::Run() {
    std::vector<Connection> conns;
    while (!stop_) {
        std::vector<pollfd> fds;
        fds.push_back({listener_, POLLIN, 0});
        for (const auto& c : conns) fds.push_back({c.fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), 50) < 0 && errno != EINTR) break;
        if (fds[0].revents & POLLIN) {
            int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) conns.push_back({fd, {}, {}});
        }
        for (size_t k = 1; k < fds.size(); ++k) {
            if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Connection& c = conns[k - 1];
            char buf[4096];
            ssize_t n = recv(c.fd, buf, sizeof buf, 0);
            if (n > 0) {
                c.pending.append(buf, size_t(n));
                for (const auto& request : TakeRequests(c)) SendAll(c.fd, Answer(request));
                continue;
            }
            // The peer closed: what it sent besides requests was a print job.
            c.job += c.pending;
            Options o = CurrentOptions();
            if (!c.job.empty()) {
                int number = ++jobs_;
                if (!o.jobsDir.empty()) {
                    char name[32];
                    std::snprintf(name, sizeof name, "/job-%04d.prn", number);
                    std::ofstream out(o.jobsDir + name, std::ios::binary);
                    out.write(c.job.data(), std::streamsize(c.job.size()));
                }
            }
            close(c.fd);
            c.fd = -1;
        }
        std::erase_if(conns, [](const Connection& c) { return c.fd < 0; });
    }
    for (auto& c : conns) close(c.fd);
}

}  // namespace printersim
