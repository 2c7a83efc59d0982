// Windows seen from other processes. Each top-level window of a process
// listens on a Unix socket in the user's private runtime folder, beside a
// small file holding its class and title; FindWindow reads those files, and
// a message sent to a window of another process travels over its socket and
// is delivered by the owning thread's message loop, which writes the answer
// back. Only integer parameters cross: pointers mean nothing in the other
// process.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <fstream>
#include <map>
#include <sstream>
#include "ui_internal.h"

namespace delvo_ui {

namespace {

// Every request and reply starts with this value; serviceFds drops a request without it, and
// remoteSend treats a reply without it as failed.
const uint32_t kMagic = 0x534D5744;  // "DWMS"
// Bit in Request::flags: when set, the message is queued on the owning thread and answered with 1
// at once; when clear, it is sent and the reply carries SendMessageW's result.
const uint32_t kPost = 1;

#pragma pack(push, 1)
// The request as it travels over the socket, packed so both ends agree on every offset; handle is
// the window's handle in the serving process, cut to 32 bits.
struct Request {
    uint32_t magic;
    uint32_t handle;
    uint32_t msg;
    uint32_t wParam;
    int32_t lParam;
    uint32_t flags;
};
struct Reply {
    uint32_t magic;
    int32_t result;
};
#pragma pack(pop)
// Both ends may be builds of different widths: the same bytes in every build.
static_assert(sizeof(Request) == 24 && offsetof(Request, wParam) == 12 && offsetof(Request, flags) == 20);
static_assert(sizeof(Reply) == 8);

// Milliseconds; read through crossProcessTimeout and set by DelvoSetCrossProcessTimeout.
std::atomic<DWORD> g_timeout{10000};
// Off until DelvoServeOtherProcesses turns it on; while it is off, publishWindow publishes
// nothing.
std::atomic<bool> g_serve{false};
// Guards the three fd-keyed maps and g_atexitSet; the three maps gain and lose an entry for the
// same listen fd together.
std::mutex g_pubMu;
std::map<int, std::string> g_published;  // listen fd -> base path (without suffix)
std::map<int, std::thread::id> g_fdThread;
std::map<int, HWND> g_fdWindow;
bool g_atexitSet = false;

// The user's private folder for window sockets, created mode 0700; empty
// when it cannot be made safe (another owner, wider rights, a link).
std::string runtimeDir() {
    // Computed once per process; later calls return the same path, or the same empty string.
    static std::string dir = [] {
        std::string base = "/tmp";
        const char* x = getenv("XDG_RUNTIME_DIR");
        struct stat st;
        // XDG_RUNTIME_DIR is used only when it names an existing folder owned by this user;
        // otherwise /tmp is the base.
        if (x && *x && stat(x, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid()) base = x;
        std::string d = base + "/delvo-windows-" + std::to_string(getuid());
        // EEXIST is accepted because the folder may be left from an earlier run; the lstat below
        // then checks what is actually there.
        if (mkdir(d.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
        // lstat, not stat, so a symbolic link in place of the folder fails the S_ISDIR test; any
        // group or other permission bit rejects the folder too.
        if (lstat(d.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077))
            return std::string();
        // Leaves room within sun_path for the file names publishWindow appends, such as
        // "/w1234-0000002a.sock".
        if (d.size() + 40 >= sizeof(sockaddr_un{}.sun_path)) return std::string();
        return d;
    }();
    return dir;
}

// Registered with atexit by the first publishWindow; removes the socket and title files of windows
// still published at exit, so other processes stop finding them.
void cleanupAll() {
    std::lock_guard<std::mutex> lk(g_pubMu);
    for (auto& [fd, base] : g_published) {
        unlink((base + ".sock").c_str());
        unlink((base + ".title").c_str());
        close(fd);
    }
    g_published.clear();
}

// Loops because write may take only part of the buffer; EINTR retries, and a zero or failing write
// returns false.
bool writeAll(int fd, const void* p, size_t n) {
    const char* c = (const char*)p;
    while (n) {
        ssize_t k = write(fd, c, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        c += k;
        n -= (size_t)k;
    }
    return true;
}

// Reads exactly n bytes, giving up after timeoutMs in all.
bool readAll(int fd, void* p, size_t n, int timeoutMs) {
    char* c = (char*)p;
    while (n) {
        pollfd pf{fd, POLLIN, 0};
        int r = poll(&pf, 1, timeoutMs);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        ssize_t k = read(fd, c, n);
        // EINTR and EAGAIN retry; a read of zero means the peer closed before n bytes arrived,
        // which fails.
        if (k < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (k <= 0) return false;
        c += k;
        n -= (size_t)k;
    }
    return true;
}

// Connects a blocking stream socket to path; on failure it closes the socket, leaves *out
// untouched and returns false. Paths too long for sun_path are refused before connect.
bool connectTo(const std::string& path, int* out) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    if (path.size() >= sizeof a.sun_path) {
        close(fd);
        return false;
    }
    memcpy(a.sun_path, path.c_str(), path.size() + 1);
    if (connect(fd, (sockaddr*)&a, sizeof a) != 0) {
        close(fd);
        return false;
    }
    *out = fd;
    return true;
}

// The first line is the class; everything after the first newline, newlines included, is the
// title, so titles with line breaks survive. Returns false when the file is missing or empty.
bool readTitleFile(const std::string& path, std::u16string* cls, std::u16string* title) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::string c, t;
    if (!std::getline(f, c)) return false;
    std::stringstream rest;
    rest << f.rdbuf();
    t = rest.str();
    *cls = widen(c.c_str());
    *title = widen(t.c_str(), (int)t.size());
    return true;
}

}  // namespace

DWORD crossProcessTimeout() { return g_timeout.load(); }

// Publishes only while serving is on and the runtime folder is usable; any failure leaves the
// window unpublished, with listenFd unchanged, and reports nothing.
void publishWindow(const WindowPtr& w) {
    if (!g_serve) return;
    std::string dir = runtimeDir();
    if (dir.empty()) return;
    char name[64];
    // Base name from pid and handle: pid 1234 and handle 0x2a give "/w1234-0000002a". findRemoteOf
    // and findRemote rebuild and parse this same pattern.
    snprintf(name, sizeof name, "/w%d-%08x", (int)getpid(), (unsigned)(uintptr_t)w->h);
    std::string base = dir + name;
    // Nonblocking, so accept4 in serviceFds returns at once rather than waiting when no connection
    // is pending.
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::string sp = base + ".sock";
    memcpy(a.sun_path, sp.c_str(), sp.size() + 1);
    // A file left at this path would make bind fail.
    unlink(sp.c_str());
    if (bind(fd, (sockaddr*)&a, sizeof a) != 0 || listen(fd, 16) != 0) {
        close(fd);
        return;
    }
    // Only this user may connect; serviceFds also checks the peer's uid.
    chmod(sp.c_str(), 0600);
    w->listenFd = fd;
    w->pubBase = base;
    {
        std::lock_guard<std::mutex> lk(g_pubMu);
        g_published[fd] = base;
        g_fdThread[fd] = w->thread;
        g_fdWindow[fd] = w->h;
        // atexit is registered at most once, under the lock, by whichever thread publishes first.
        if (!g_atexitSet) {
            g_atexitSet = true;
            atexit(cleanupAll);
        }
    }
    // The title file is written last, so a window is found by other processes only once its socket
    // is listening.
    updatePublishedTitle(w);
}

// Writes to a temporary file and renames it over the title file, so readers see either the old or
// the new contents, never a partial write; O_NOFOLLOW refuses a symbolic link at the temporary
// path.
void updatePublishedTitle(const WindowPtr& w) {
    if (w->pubBase.empty()) return;
    std::string tmp = w->pubBase + ".tmp";
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    // Class on the first line, then the title as UTF-8, the layout readTitleFile expects.
    std::string body = w->cls + "\n" + narrow(w->text);
    bool ok = writeAll(fd, body.data(), body.size());
    close(fd);
    if (ok) rename(tmp.c_str(), (w->pubBase + ".title").c_str());
    else unlink(tmp.c_str());
}

// A listenFd of -1 marks an unpublished window, so a second call does nothing.
void unpublishWindow(const WindowPtr& w) {
    if (w->listenFd < 0) return;
    std::lock_guard<std::mutex> lk(g_pubMu);
    unlink((w->pubBase + ".sock").c_str());
    unlink((w->pubBase + ".title").c_str());
    close(w->listenFd);
    g_published.erase(w->listenFd);
    g_fdThread.erase(w->listenFd);
    g_fdWindow.erase(w->listenFd);
    w->listenFd = -1;
    w->pubBase.clear();
}

// Only the thread that owns a window serves its socket, so the SendMessageW in serviceFds runs on
// the window's own thread.
std::vector<int> listenFdsOfThisThread() {
    std::vector<int> out;
    std::lock_guard<std::mutex> lk(g_pubMu);
    auto self = std::this_thread::get_id();
    for (auto& [fd, t] : g_fdThread)
        if (t == self) out.push_back(fd);
    return out;
}

// Waits up to timeoutMs for any of fds, then handles at most one connection per ready socket and
// one request per connection; returns the number of requests answered, or 0 on timeout or poll
// error.
int serviceFds(const std::vector<int>& fds, int timeoutMs) {
    std::vector<pollfd> pfs;
    for (int fd : fds) pfs.push_back(pollfd{fd, POLLIN, 0});
    int r = poll(pfs.data(), pfs.size(), timeoutMs);
    if (r <= 0) return 0;
    int served = 0;
    for (auto& pf : pfs) {
        if (!(pf.revents & POLLIN)) continue;
        HWND target;
        {
            std::lock_guard<std::mutex> lk(g_pubMu);
            auto it = g_fdWindow.find(pf.fd);
            // The window may have been unpublished since the fd list was taken; its fd is then
            // skipped.
            if (it == g_fdWindow.end()) continue;
            target = it->second;
        }
        int c = accept4(pf.fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        // only the same user may drive our windows
        ucred cred{};
        socklen_t len = sizeof cred;
        if (getsockopt(c, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != getuid()) {
            close(c);
            continue;
        }
        // A request is answered only when it is whole, carries the magic, names this socket's
        // window, and that window still exists; otherwise the connection closes without a reply
        // and the sender sees a failure.
        Request q{};
        if (readAll(c, &q, sizeof q, 2000) && q.magic == kMagic && q.handle == (uint32_t)(uintptr_t)target &&
            get(target)) {
            Reply rep{kMagic, 0};
            if (q.flags & kPost) {
                // The queue keeps who posted it, for windows that take a
                // message only from the process they expect.
                auto w = get(target);
                postToThread(w->thread, MSG{target, q.msg, (WPARAM)q.wParam, (LPARAM)q.lParam, GetTickCount(), {0, 0}},
                             DWORD(cred.pid));
                rep.result = 1;
            } else {
                // The result is cut to 32 bits to fit the reply.
                rep.result = (int32_t)SendMessageW(target, q.msg, q.wParam, q.lParam);
            }
            // A failed write of the reply is ignored; the request still counts as served.
            writeAll(c, &rep, sizeof rep);
            ++served;
        }
        close(c);
    }
    return served;
}

// Sends or posts to a window of another process over one fresh connection, with wParam and lParam
// cut to 32 bits. *ok turns true only when a full reply with the magic arrives. Otherwise the last
// error is ERROR_INVALID_WINDOW_HANDLE when the socket would not connect, and ERROR_TIMEOUT for
// any later failure.
LRESULT remoteSend(const WindowPtr& w, UINT msg, WPARAM wp, LPARAM lp, bool post, bool* ok, DWORD timeoutMs) {
    *ok = false;
    int fd;
    if (!connectTo(w->sockPath, &fd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    Request q{kMagic, w->remoteHandle, msg, (uint32_t)wp, (int32_t)lp, post ? kPost : 0};
    Reply rep{};
    bool good = writeAll(fd, &q, sizeof q) && readAll(fd, &rep, sizeof rep, (int)timeoutMs) && rep.magic == kMagic;
    close(fd);
    if (!good) {
        SetLastError(ERROR_TIMEOUT);
        return 0;
    }
    *ok = true;
    return rep.result;
}

// A process counts as gone only when kill reports ESRCH; a process that exists but may not be
// signalled still counts, and then its socket file must still exist.
bool remoteAlive(const WindowPtr& w) {
    if (kill(w->remotePid, 0) != 0 && errno == ESRCH) return false;
    struct stat st;
    return stat(w->sockPath.c_str(), &st) == 0;
}

// A handle of this process for a window another process published.
HWND remoteProxy(int pid, unsigned handle, const std::string& base, const std::u16string& cls,
                 const std::u16string& title) {
    // Each call makes a fresh handle of this process; messages to it go through remoteSend, using
    // the remote handle and socket path.
    auto w = std::make_shared<Window>();
    w->h = allocHandle();
    w->kind = Kind::Remote;
    w->cls = narrow(cls);
    w->text = title;
    w->remotePid = pid;
    w->remoteHandle = handle;
    w->sockPath = base + ".sock";
    w->thread = std::this_thread::get_id();
    registerWindow(w);
    return w->h;
}

// A proxy for the window a process published under the given handle.
HWND findRemoteOf(int pid, unsigned handle) {
    std::string dir = runtimeDir();
    // Windows of this process and non-positive pids are never looked up here.
    if (dir.empty() || pid <= 0 || pid == (int)getpid()) return nullptr;
    char name[64];
    snprintf(name, sizeof name, "/w%d-%08x", pid, handle);
    std::string base = dir + name;
    std::u16string c, t;
    // The title file is what marks a window as published; without it no proxy is made.
    if (!readTitleFile(base + ".title", &c, &t)) return nullptr;
    return remoteProxy(pid, handle, base, c, t);
}

// Returns a proxy for the first window of another process whose class and title match, ignoring
// case, where a null pointer matches anything. Names are sorted first, so the pick does not depend
// on directory order.
HWND findRemote(const std::u16string* cls, const std::u16string* title) {
    std::string dir = runtimeDir();
    if (dir.empty()) return nullptr;
    DIR* d = opendir(dir.c_str());
    if (!d) return nullptr;
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    for (auto& n : names) {
        int pid = 0;
        unsigned handle = 0;
        char tail[16] = {0};
        // Only title files count: "w1234-0000002a.title" gives pid 1234, handle 0x2a and tail
        // "title", while the matching ".sock" entry is skipped.
        if (sscanf(n.c_str(), "w%d-%8x.%15s", &pid, &handle, tail) != 3 || strcmp(tail, "title") != 0) continue;
        if (pid == (int)getpid()) continue;
        // Strips ".title", six characters, to get the base path shared with the socket.
        std::string base = dir + "/" + n.substr(0, n.size() - 6);
        if (kill(pid, 0) != 0 && errno == ESRCH) {
            // left behind by a process that ended without cleaning up
            unlink((base + ".sock").c_str());
            unlink((base + ".title").c_str());
            continue;
        }
        std::u16string c, t;
        if (!readTitleFile(dir + "/" + n, &c, &t)) continue;
        if (cls && compareNoCase(c, *cls) != 0) continue;
        if (title && compareNoCase(t, *title) != 0) continue;
        return remoteProxy(pid, handle, base, c, t);
    }
    return nullptr;
}

}  // namespace delvo_ui

using namespace delvo_ui;

WINBASEAPI void DelvoServeOtherProcesses(BOOL serve) {
    // Turning serving on publishes every top-level window not yet published; turning it off
    // unpublishes all of them, and publishWindow ignores windows until it is on again.
    g_serve = serve != 0;
    if (serve) {
        for (auto& w : topLevelWindows())
            if (w->listenFd < 0) publishWindow(w);
    } else {
        for (auto& w : topLevelWindows()) unpublishWindow(w);
    }
}

WINBASEAPI void DelvoSetCrossProcessTimeout(DWORD ms) { g_timeout = ms; }

// Serves only the calling thread's windows; returns 0 at once, without waiting, when the thread
// owns none.
WINBASEAPI int DelvoServiceCrossProcess(DWORD timeoutMs) {
    auto fds = listenFdsOfThisThread();
    if (fds.empty()) return 0;
    return serviceFds(fds, (int)timeoutMs);
}

// handle is the one the window has in processId; the result is a proxy handle valid in this
// process, or null with ERROR_INVALID_WINDOW_HANDLE.
WINBASEAPI HWND DelvoFindWindowOfProcess(DWORD processId, DWORD handle) {
    HWND h = findRemoteOf((int)processId, (unsigned)handle);
    if (!h) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return h;
}
