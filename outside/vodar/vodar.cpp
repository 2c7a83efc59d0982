// Stand-in of the outside bidirectional-communication library VODAR.DLL.
// Its channels are TCP connections to the printer's network endpoint: the
// host and port of the printer's port in the spooler ("host:port" or
// "tcp://host:port"). Requests go out as the printer simulator's wire form
// (outside/printersim/printersim.h); every reply ends with a form feed and
// answers the oldest request still waiting on that channel.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <deque>
#include <memory>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "printersim.h"
#include "windows.h"
#include "win/spool.h"

namespace {

constexpr int kMoreData = -4;
constexpr int kNoChannels = -3;
constexpr int kFailed = -16;
// The channel kinds this library can offer for a printer, each a status
// channel to the same endpoint. Attribute 0x0004: the channel answers status
// requests. By default only the monitor's kind is listed; a test (or the
// environment's DELVO_VODAR_CHANNELS, kinds separated by commas, e.g.
// "0x10000003,4") lists others, in its order.
constexpr int kChannelKind = 0x10010002;
constexpr int kChannelKindPlain = 0x10000003;
constexpr int kChannelKindPort = 4;
constexpr uint16_t kAttrStatus = 0x0004;
constexpr int kOptionNotifyWindow = 4;
// This library's own option: how long a request waits for its reply, in
// milliseconds (value: pointer to int).
constexpr int kOptionReplyTimeout = 0x100;
constexpr int kDefaultTimeoutMs = 3000;

#pragma pack(push, 1)
struct ChannelEntry {
    int32_t kind;
    uint16_t attributes;
    int16_t number;
};
#pragma pack(pop)
static_assert(sizeof(ChannelEntry) == 8 && offsetof(ChannelEntry, attributes) == 4 &&
              offsetof(ChannelEntry, number) == 6);

enum class Waiting { Status, Card, Dropped };

constexpr UINT kStatusArrived = 0x0402;  // WM_USER + 2, lParam = the channel
constexpr int kWatchMs = 100;

// Watches the printer for a status other than the one a channel handed
// over last, and tells the channel's window when one appears.
struct Watcher {
    std::atomic<bool> stop{false};
    std::thread thread;
    ~Watcher() {
        stop = true;
        if (thread.joinable()) thread.join();
    }
};

struct Channel {
    int fd = -1;
    std::string received;
    std::deque<Waiting> waiting;
    std::deque<std::string> statusReplies;
    std::deque<std::string> cardReplies;
    int timeoutMs = kDefaultTimeoutMs;
    HWND notifyWindow = nullptr;
    std::string host;
    int port = 0;
    std::string lastHanded;  // the status this channel handed over last
    std::unique_ptr<Watcher> watcher;
};

std::recursive_mutex g_lock;
int g_initCount = 0;
int g_nextHandle = 1;
std::map<int, Channel> g_channels;
std::map<std::string, std::string> g_deviceIds;

std::vector<ChannelEntry> DefaultChannels() {
    std::vector<ChannelEntry> list;
    if (const char* env = std::getenv("DELVO_VODAR_CHANNELS")) {
        std::string text = env;
        size_t start = 0;
        while (start <= text.size()) {
            size_t comma = text.find(',', start);
            std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            char* end = nullptr;
            long kind = std::strtol(item.c_str(), &end, 0);
            if (!item.empty() && end && !*end &&
                (kind == kChannelKind || kind == kChannelKindPlain || kind == kChannelKindPort))
                list.push_back({int32_t(kind), kAttrStatus, int16_t(list.size() + 1)});
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    if (list.empty()) list.push_back({kChannelKind, kAttrStatus, 1});
    return list;
}
// The list handed out; a test may replace it (DelvoVodarSetChannels).
std::vector<ChannelEntry> g_channelList = DefaultChannels();

bool Offered(int kind) {
    for (const ChannelEntry& e : g_channelList)
        if (e.kind == kind) return true;
    return false;
}

// The printer's port from the spooler; a network path names the printer by
// its last part when the spooler does not know the whole path.
bool PrinterEndpoint(int byName, const char* printer, std::string* host, int* port) {
    if (!printer || !*printer) return false;
    std::string name = printer;
    HANDLE h = nullptr;
    if (!OpenPrinterA(name.data(), &h, nullptr)) {
        size_t slash = name.find_last_of('\\');
        if (byName || slash == std::string::npos) return false;
        name = name.substr(slash + 1);
        if (!OpenPrinterA(name.data(), &h, nullptr)) return false;
    }
    DWORD needed = 0;
    GetPrinterA(h, 2, nullptr, 0, &needed);
    std::string buf(needed ? needed : 1, '\0');
    bool ok = needed && GetPrinterA(h, 2, reinterpret_cast<LPBYTE>(buf.data()), needed, &needed);
    ClosePrinter(h);
    if (!ok) return false;
    const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(buf.data());
    std::string portName = info->pPortName ? info->pPortName : "";
    if (portName.rfind("tcp://", 0) == 0) portName = portName.substr(6);
    size_t colon = portName.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == portName.size()) return false;
    std::string digits = portName.substr(colon + 1);
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 5) return false;
    int p = std::stoi(digits);
    if (p <= 0 || p > 65535) return false;
    *host = portName.substr(0, colon);
    *port = p;
    return true;
}

int Connect(const std::string& host, int port, int timeoutMs) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) return -1;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        freeaddrinfo(found);
        return -1;
    }
    int rc = connect(fd, found->ai_addr, found->ai_addrlen);
    freeaddrinfo(found);
    if (rc != 0 && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int err = 0;
        socklen_t len = sizeof err;
        if (poll(&p, 1, timeoutMs) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0)
            rc = 0;
    }
    if (rc != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, const void* data, size_t len) {
    const char* p = static_cast<const char*>(data);
    while (len > 0) {
        ssize_t n = send(fd, p, len, MSG_NOSIGNAL);
        if (n < 0 && errno == EAGAIN) {
            pollfd w{fd, POLLOUT, 0};
            if (poll(&w, 1, 1000) != 1) return false;
            continue;
        }
        if (n <= 0) return false;
        p += n;
        len -= size_t(n);
    }
    return true;
}

// Reads what has arrived (waiting up to timeoutMs for something) and sorts
// complete replies by the requests they answer. False when the connection
// is gone.
bool Pump(Channel& c, int timeoutMs) {
    pollfd p{c.fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return true;
    char buf[4096];
    ssize_t n = recv(c.fd, buf, sizeof buf, 0);
    if (n == 0) return false;
    if (n < 0) return errno == EAGAIN || errno == EINTR;
    c.received.append(buf, size_t(n));
    size_t end;
    while ((end = c.received.find(printersim::kReplyEnd)) != std::string::npos) {
        std::string reply = c.received.substr(0, end);
        c.received.erase(0, end + 1);
        if (c.waiting.empty()) continue;
        Waiting w = c.waiting.front();
        c.waiting.pop_front();
        if (w == Waiting::Status) c.statusReplies.push_back(reply);
        if (w == Waiting::Card) c.cardReplies.push_back(reply);
    }
    return true;
}

bool Has(const std::deque<Waiting>& q, Waiting w) {
    for (Waiting x : q)
        if (x == w) return true;
    return false;
}

void Drop(std::deque<Waiting>& q, Waiting w) {
    for (Waiting& x : q)
        if (x == w) x = Waiting::Dropped;
}

// Waits until a reply of the kind is queued or the channel's time is up.
bool WaitFor(Channel& c, std::deque<std::string>& replies, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (replies.empty()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        if (!Pump(c, int(std::min<long long>(left.count(), 100)))) return false;
    }
    return true;
}

// The two-call hand-over of a queued reply.
int HandOver(std::deque<std::string>& replies, void* buffer, int* size) {
    const std::string& r = replies.front();
    int len = int(r.size());
    if (!buffer || !size || *size < len) {
        if (size) *size = len;
        return kMoreData;
    }
    std::memcpy(buffer, r.data(), r.size());
    *size = len;
    replies.pop_front();
    return len > 0 ? len : 1;
}

Channel* Find(int handle) {
    auto it = g_channels.find(handle);
    return it == g_channels.end() ? nullptr : &it->second;
}

void StopWatching(Channel& c) {
    if (!c.watcher) return;
    c.watcher->stop = true;
    if (c.watcher->thread.joinable()) c.watcher->thread.join();
    c.watcher.reset();
}

void CloseChannel(int handle) {
    auto it = g_channels.find(handle);
    if (it == g_channels.end()) return;
    StopWatching(it->second);
    close(it->second.fd);
    g_channels.erase(it);
}

// One status from the printer over a connection of its own; empty when it
// does not answer.
std::string AskStatus(const std::string& host, int port, int timeoutMs) {
    Channel c;
    c.fd = Connect(host, port, timeoutMs);
    if (c.fd < 0) return "";
    c.waiting.push_back(Waiting::Status);
    bool ok = SendAll(c.fd, printersim::kStatusRequest, sizeof printersim::kStatusRequest - 1) &&
              WaitFor(c, c.statusReplies, timeoutMs);
    close(c.fd);
    return ok ? c.statusReplies.front() : "";
}

void StartWatching(int handle, Channel& c) {
    if (c.watcher) return;
    c.watcher = std::make_unique<Watcher>();
    Watcher* w = c.watcher.get();
    w->thread = std::thread([w, handle, host = c.host, port = c.port, last = c.lastHanded, window = c.notifyWindow] {
        while (!w->stop) {
            std::string now = AskStatus(host, port, 1000);
            if (!now.empty() && now != last) {
                PostMessageA(window, kStatusArrived, 0, LPARAM(handle));
                return;
            }
            for (int i = 0; i < kWatchMs / 10 && !w->stop; ++i) usleep(10000);
        }
    });
}

}  // namespace

extern "C" {

int QBInitialize() {
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    ++g_initCount;
    return 0;
}

int QBRelease() {
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (g_initCount > 0 && --g_initCount == 0) {
        while (!g_channels.empty()) CloseChannel(g_channels.begin()->first);
        g_deviceIds.clear();
    }
    return 0;
}

int QBGetDeviceID(int byName, const char* printer, char* buffer, int* size) {
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (!size) return kFailed;
    std::string key = std::to_string(byName) + "|" + (printer ? printer : "");
    auto cached = g_deviceIds.find(key);
    if (cached == g_deviceIds.end()) {
        std::string host;
        int port = 0;
        if (!PrinterEndpoint(byName, printer, &host, &port)) return kNoChannels;
        Channel c;
        c.fd = Connect(host, port, kDefaultTimeoutMs);
        if (c.fd < 0) return kFailed;
        c.waiting.push_back(Waiting::Status);  // the device ID travels like a status
        bool ok = SendAll(c.fd, printersim::kDeviceIdRequest, sizeof printersim::kDeviceIdRequest - 1) &&
                  WaitFor(c, c.statusReplies, c.timeoutMs);
        close(c.fd);
        if (!ok) return kFailed;
        cached = g_deviceIds.emplace(key, c.statusReplies.front()).first;
    }
    int len = int(cached->second.size());
    if (!buffer || *size < len) {
        *size = len;
        return kMoreData;
    }
    std::memcpy(buffer, cached->second.data(), size_t(len));
    *size = len;
    g_deviceIds.erase(cached);
    return len;
}

int QBGetAvailableChannel(int byName, const char* printer, void* buffer, int* size) {
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    std::string host;
    int port = 0;
    if (!size || !PrinterEndpoint(byName, printer, &host, &port)) return kNoChannels;
    int need = int(g_channelList.size() * sizeof(ChannelEntry));
    if (!buffer || *size < need) {
        *size = need;
        return kMoreData;
    }
    if (need) std::memcpy(buffer, g_channelList.data(), size_t(need));
    *size = need;
    return int(g_channelList.size());
}

int QBOpenChannel(int byName, const char* printer, int kind) {
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    std::string host;
    int port = 0;
    if (!Offered(kind) || !PrinterEndpoint(byName, printer, &host, &port)) return 0;
    int fd = Connect(host, port, kDefaultTimeoutMs);
    if (fd < 0) return 0;
    int handle = g_nextHandle++;
    Channel& c = g_channels[handle];
    c.fd = fd;
    c.host = host;
    c.port = port;
    return handle;
}

int QBCloseChannel(int channel) {
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (!Find(channel)) return kFailed;
    CloseChannel(channel);
    return 0;
}

int QBSetOption(int channel, int option, void* value) {
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    Channel* c = Find(channel);
    if (!c) return kFailed;
    if (option == kOptionNotifyWindow && value) c->notifyWindow = *static_cast<HWND*>(value);
    if (option == kOptionReplyTimeout && value) c->timeoutMs = std::max(0, *static_cast<int*>(value));
    return 0;
}

int QBReceiveCancel(int channel) {
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    Channel* c = Find(channel);
    if (!c) return kFailed;
    Drop(c->waiting, Waiting::Card);
    c->cardReplies.clear();
    return 0;
}

int QBGetStatus(int channel, char* buffer, int* size) {
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    Channel* c = Find(channel);
    if (!c || !size) return kFailed;
    if (c->statusReplies.empty()) {
        if (!Has(c->waiting, Waiting::Status)) {
            if (!SendAll(c->fd, printersim::kStatusRequest, sizeof printersim::kStatusRequest - 1))
                return kFailed;
            c->waiting.push_back(Waiting::Status);
        }
        if (!WaitFor(*c, c->statusReplies, c->timeoutMs)) {
            // A printer that does not answer in time: the request is given up
            // and a late reply is dropped.
            Drop(c->waiting, Waiting::Status);
            return kFailed;
        }
    }
    // A channel that tells its window when a status arrives answers
    // "nothing new" for the status it handed over last, and watches for
    // the next one.
    if (c->notifyWindow && c->statusReplies.front() == c->lastHanded) {
        c->statusReplies.pop_front();
        StartWatching(channel, *c);
        return 0;
    }
    int r = HandOver(c->statusReplies, buffer, size);
    if (r > 0 && c->notifyWindow) {
        c->lastHanded.assign(static_cast<const char*>(buffer), size_t(*size));
        StopWatching(*c);
    }
    return r;
}

int QBReceive(int channel, void* buffer, int* size, int) {
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    Channel* c = Find(channel);
    if (!c || !size) return kFailed;
    if (c->cardReplies.empty()) {
        if (!Has(c->waiting, Waiting::Card)) return 0;
        if (!WaitFor(*c, c->cardReplies, c->timeoutMs)) return 0;
    }
    return HandOver(c->cardReplies, buffer, size);
}

int QBSend(int channel, const void* data, int length) {
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    Channel* c = Find(channel);
    if (!c || !data || length <= 0) return kFailed;
    if (!SendAll(c->fd, data, size_t(length))) return kFailed;
    std::string bytes(static_cast<const char*>(data), size_t(length));
    if (bytes == printersim::kCardRequest) c->waiting.push_back(Waiting::Card);
    return length;
}

// For tests: the channel list handed out from now on (count 8-byte entries
// {i32 kind, u16 attributes, i16 channel}); a negative count restores the
// library's own list.
void DelvoVodarSetChannels(const void* entries, int count) {
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (count < 0 || (!entries && count > 0)) {
        g_channelList = DefaultChannels();
        return;
    }
    g_channelList.resize(size_t(count));
    if (count) std::memcpy(g_channelList.data(), entries, size_t(count) * sizeof(ChannelEntry));
}

}  // extern "C"

namespace {

template <class F>
FARPROC Proc(F* f) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(f));
}

const DelvoExport kExports[] = {
    {"QBInitialize", 0, Proc(&QBInitialize)},
    {"QBRelease", 0, Proc(&QBRelease)},
    {"QBGetDeviceID", 0, Proc(&QBGetDeviceID)},
    {"QBGetAvailableChannel", 0, Proc(&QBGetAvailableChannel)},
    {"QBOpenChannel", 0, Proc(&QBOpenChannel)},
    {"QBCloseChannel", 0, Proc(&QBCloseChannel)},
    {"QBSetOption", 0, Proc(&QBSetOption)},
    {"QBReceiveCancel", 0, Proc(&QBReceiveCancel)},
    {"QBGetStatus", 0, Proc(&QBGetStatus)},
    {"QBReceive", 0, Proc(&QBReceive)},
    {"QBSend", 0, Proc(&QBSend)},
    {"DelvoVodarSetChannels", 0, Proc(&DelvoVodarSetChannels)},
};

const DelvoModuleTable kTable = {kExports, sizeof kExports / sizeof kExports[0], nullptr, 0, nullptr, 0, nullptr};

}  // namespace

DELVO_MODULE_TABLE(&kTable)
