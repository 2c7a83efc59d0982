// Jobs: raw jobs through a printer handle to the printer's port (a file or
// a TCP endpoint), the job records in the store, GetJob, and the write hooks.
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "../store/store.h"
#include "delvo/platform_config.h"
#include "../store/text.h"
#include "spooler.h"

#ifndef ERROR_INVALID_DATATYPE
// Used only when the included headers do not define it.
#define ERROR_INVALID_DATATYPE 1804
#endif


namespace delvo::spool {
namespace {

using store::Stmt;

// Applied as the send timeout on each TCP port socket in OpenPort.
constexpr int kPortTimeoutSeconds = 60;
// Bytes a job writes between two saves of its progress within a page.
constexpr uint64_t kProgressBytes = 256 * 1024;

// Guards the three hook values below, which WritePrinter reads and the hooks namespace sets.
std::mutex g_hookLock;
// Write calls left until the injected failure fires; 0 means none is pending.
unsigned g_failIn = 0;
DWORD g_failError = ERROR_WRITE_FAULT;
// Cap on bytes taken per WritePrinter call; 0 means no cap.
DWORD g_limit = 0;

// Compares ASCII letters without case, so both "FILE:" and "file:" match.
bool StartsWithNoCase(const std::string& s, const char* prefix) {
    size_t n = std::strlen(prefix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// Accepts a drive path such as "C:\" or "C:/" and any path that begins with two backslashes.
bool IsWindowsPath(const std::string& p) {
    return (p.size() >= 3 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':' &&
            (p[2] == '\\' || p[2] == '/')) ||
           (p.size() >= 2 && p[0] == '\\' && p[1] == '\\');
}

// A Linux path for an absolute Linux or Windows path; empty for anything else.
std::string HostPath(const std::string& p) {
    if (!p.empty() && p[0] == '/') return p;
    if (IsWindowsPath(p)) return config::ToLinuxPath(p);
    return {};
}

// Splits at the last colon, so "[::1]:9100" gives host "::1" and port 9100. It rejects a missing
// host or port, more than five digits, non-digits, port 0 or above 65535, and host characters
// outside letters, digits, ".", "-", ":" and "_". On failure *a is left untouched.
bool ParseEndpoint(const std::string& s, PortAddress* a) {
    size_t colon = s.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= s.size() || s.size() - colon - 1 > 5) return false;
    unsigned long port = 0;
    for (size_t i = colon + 1; i < s.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
        port = port * 10 + static_cast<unsigned long>(s[i] - '0');
    }
    if (port == 0 || port > 65535) return false;
    std::string host = s.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    for (unsigned char c : host)
        if (!(std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '_')) return false;
    a->kind = PortAddress::Tcp;
    a->host = host;
    a->port = static_cast<uint16_t>(port);
    return true;
}

// A port's open file or connected socket.
class FdWriter : public PortWriter {
public:
    // The writer owns fd and closes it in its destructor; socket selects send over write.
    FdWriter(int fd, bool socket) : fd_(fd), socket_(socket) {}
    ~FdWriter() override {
        if (socket_) ::shutdown(fd_, SHUT_WR);  // the printer sees the end of the job
        ::close(fd_);
    }
    // Partial writes continue until every byte is taken, and EINTR is retried. It returns the full
    // size, or -1 with ENOSPC mapped to ERROR_DISK_FULL and every other error, including a send
    // timeout, to ERROR_WRITE_FAULT.
    long Write(const uint8_t* data, size_t size, DWORD* error) override {
        size_t done = 0;
        while (done < size) {
            // A printer that hung up must not end the process with SIGPIPE.
            ssize_t n = socket_ ? ::send(fd_, data + done, size - done, MSG_NOSIGNAL)
                                : ::write(fd_, data + done, size - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                *error = errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
                return -1;
            }
            done += static_cast<size_t>(n);
        }
        return static_cast<long>(done);
    }

private:
    int fd_;
    bool socket_;
};

// Priority defaults to 1, the same floor StartDocImpl applies.
struct JobRow {
    DWORD id = 0;
    std::u16string printer, document, user, machine, datatype, statusText;
    DWORD status = 0, priority = 1, totalPages = 0, pagesPrinted = 0;
    uint64_t bytes = 0;
    int64_t submitted = 0;
};

// The column indexes read below must match the order of the SELECT list.
std::optional<JobRow> LoadJob(DWORD id) {
    Stmt q("SELECT id, printer, document, user, machine, datatype, status, priority, total_pages, pages_printed, "
           "bytes, submitted, status_text FROM jobs WHERE id = ?");
    q.Bind(1, id);
    if (!q.Step()) return std::nullopt;
    JobRow j;
    j.id = static_cast<DWORD>(q.Int(0));
    j.printer = text::FromUtf8(q.Text(1));
    j.document = text::FromUtf8(q.Text(2));
    j.user = text::FromUtf8(q.Text(3));
    j.machine = text::FromUtf8(q.Text(4));
    j.datatype = text::FromUtf8(q.Text(5));
    j.status = static_cast<DWORD>(q.Int(6));
    j.priority = static_cast<DWORD>(q.Int(7));
    j.totalPages = static_cast<DWORD>(q.Int(8));
    j.pagesPrinted = static_cast<DWORD>(q.Int(9));
    j.bytes = static_cast<uint64_t>(q.Int(10));
    j.submitted = q.Int(11);
    j.statusText = text::FromUtf8(q.Text(12));
    return j;
}

// `process` names the process that writes the job's bytes (empty: none does,
// the record only stands for a queued job).
DWORD InsertJob(const std::u16string& printer, const std::u16string& document, const std::u16string& user,
                const std::u16string& output, DWORD status, DWORD priority, DWORD totalPages,
                const std::string& process = {}) {
    // The job id is read inside the same transaction as the insert. The datatype is always 'RAW',
    // and the machine is the computer name with two leading backslashes. Callers take the store
    // lock first.
    store::Transaction t;
    Stmt("INSERT INTO jobs(printer, document, user, machine, datatype, output, status, priority, submitted, "
         "total_pages, process) VALUES(?, ?, ?, ?, 'RAW', ?, ?, ?, ?, ?, ?)")
        .Bind(1, text::ToUtf8(printer)).Bind(2, text::ToUtf8(document)).Bind(3, text::ToUtf8(user))
        .Bind(4, "\\\\" + text::ToUtf8(store::ComputerName())).Bind(5, text::ToUtf8(output)).Bind(6, status)
        .Bind(7, priority).Bind(8, store::NowMs()).Bind(9, totalPages).Bind(10, process).Run();
    DWORD id = static_cast<DWORD>(store::LastInsertId());
    t.Commit();
    return id;
}

// Writes the job's progress (and, when finished, its final status).
void SaveJob(const Handle& h, DWORD status, const std::string& error = {}) {
    try {
        store::Guard g = store::Lock();
        Stmt("UPDATE jobs SET status = ?, total_pages = ?, pages_printed = ?, bytes = ?, "
             "error = CASE WHEN ? = '' THEN error ELSE ? END WHERE id = ?")
            .Bind(1, status).Bind(2, h.pages).Bind(3, h.pages).Bind(4, static_cast<int64_t>(h.bytes))
            .Bind(5, error).Bind(6, error).Bind(7, h.jobId).Run();
    } catch (const std::exception&) {
        // The job's bytes went out; only its record is behind.
    }
}

// The port is released first, so the file is closed or the socket shut down before the record
// reads finished. SaveJob needs h.jobId, so it is cleared only afterwards. The counters then
// reset, and the handle can start another document.
void FinishJob(Handle& h, DWORD status) {
    h.port.reset();
    SaveJob(h, status);
    h.jobId = 0;
    h.inPage = false;
    h.pages = 0;
    h.bytes = 0;
    h.savedBytes = 0;
}

// A process that ended in the middle of a job (killed, crashed) never closed
// its record: the job would stay "printing" and counted in its printer's jobs
// for good. The next process to open the store fails it, keeping the pages
// and bytes recorded so far.
void FailJobsOfEndedProcesses() {
    // Dead ids are collected while the query steps. The updates run only after that statement is
    // finished.
    std::vector<int64_t> ended;
    {
        // Rows with an empty process are queued records that no process owns, and they are
        // skipped.
        Stmt q("SELECT id, process FROM jobs WHERE status & ? != 0 AND process != ''");
        q.Bind(1, JOB_STATUS_PRINTING);
        while (q.Step())
            if (!store::ProcessAlive(q.Text(1))) ended.push_back(q.Int(0));
    }
    // The status becomes JOB_STATUS_ERROR alone. This drops the printing bit, so a later open does
    // not pick the job again.
    for (int64_t id : ended)
        Stmt("UPDATE jobs SET status = ?, error = CASE WHEN error = '' THEN ? ELSE error END WHERE id = ?")
            .Bind(1, JOB_STATUS_ERROR).Bind(2, "the printing process ended before the job did").Bind(3, id).Run();
}

// The bool only serves to register the hook with the store during static initialisation.
const bool g_openHook = (store::AddOpenHook(&FailJobsOfEndedProcesses), true);

// Only an empty or "raw" datatype is accepted, and a handle runs one job at a time, so a second
// start fails with ERROR_INVALID_PRINTER_STATE. The handle mutex is held while the store lock is
// taken, the same order used when WithJob callers save. The record is inserted as printing before
// the port opens.
DWORD StartDocImpl(HANDLE hPrinter, DWORD Level, const std::u16string& document, const std::u16string& output,
                   const std::u16string& datatype) {
    auto h = FindHandle(hPrinter);
    if (!h) return 0;
    if (Level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return 0;
    }
    if (!datatype.empty() && text::Fold(datatype) != "raw") {
        SetLastError(ERROR_INVALID_DATATYPE);
        return 0;
    }
    std::lock_guard<std::mutex> lk(h->m);
    if (h->jobId) {
        SetLastError(ERROR_INVALID_PRINTER_STATE);
        return 0;
    }
    PortAddress address;
    DWORD id = 0;
    try {
        store::Guard g = store::Lock();
        auto p = LoadPrinter(h->printerId);
        if (!p) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        // An output file overrides the printer's port. For example, "C:\out.prn" becomes
        // "FILE:C:\out.prn", and ParsePort maps it to a host path.
        std::string target = output.empty() ? p->port : "FILE:" + text::ToUtf8(output);
        address = ParsePort(target, p->name);
        // The record names where the bytes went: the file, or the endpoint.
        std::string where = address.kind == PortAddress::File  ? address.path
                            : address.kind == PortAddress::Tcp ? address.host + ":" + std::to_string(address.port)
                                                               : target;
        // A printer priority of 0 is stored as 1.
        id = InsertJob(p->name, document, store::CurrentUser(), text::FromUtf8(where), JOB_STATUS_PRINTING,
                       p->priority ? p->priority : 1, 0, store::ProcessIdentity());
    } catch (const std::exception&) {
        SetLastError(ERROR_CANTWRITE);
        return 0;
    }
    // The id is set before the port opens so that SaveJob can mark this record as failed if
    // opening fails.
    h->jobId = id;
    DWORD error = 0;
    std::string message;
    h->port = OpenPort(address, &error, &message);
    if (!h->port) {
        SaveJob(*h, JOB_STATUS_ERROR, message);
        h->jobId = 0;
        SetLastError(error);
        return 0;
    }
    return id;
}

// The handle's job, locked; null with ERROR_SPL_NO_STARTDOC when none runs.
template <typename F>
BOOL WithJob(HANDLE hPrinter, F&& f) {
    auto h = FindHandle(hPrinter);
    if (!h) return FALSE;
    std::lock_guard<std::mutex> lk(h->m);
    if (!h->jobId) {
        SetLastError(ERROR_SPL_NO_STARTDOC);
        return FALSE;
    }
    return f(*h);
}

// The milliseconds come from ms % 1000, and the rest goes through gmtime_r. For example, 1500
// gives 00:00:01.500 on 1 January 1970 UTC.
SYSTEMTIME UtcTime(int64_t ms) {
    time_t secs = static_cast<time_t>(ms / 1000);
    struct tm tm {};
    gmtime_r(&secs, &tm);
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(tm.tm_year + 1900);
    st.wMonth = static_cast<WORD>(tm.tm_mon + 1);
    st.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    st.wDay = static_cast<WORD>(tm.tm_mday);
    st.wHour = static_cast<WORD>(tm.tm_hour);
    st.wMinute = static_cast<WORD>(tm.tm_min);
    st.wSecond = static_cast<WORD>(tm.tm_sec);
    st.wMilliseconds = static_cast<WORD>(ms % 1000);
    return st;
}

}  // namespace

PortAddress ParsePort(const std::string& port, std::u16string_view printer) {
    PortAddress a;
    if (StartsWithNoCase(port, "tcp://")) {
        ParseEndpoint(port.substr(6), &a);
        return a;
    }
    if (StartsWithNoCase(port, "FILE:")) {
        std::string rest = port.substr(5);
        if (rest.empty()) {
            a.kind = PortAddress::File;
            a.path = store::DataDir() + "/out/" + text::ToUtf8(printer) + ".prn";
            return a;
        }
        a.path = HostPath(rest);
        a.kind = a.path.empty() ? PortAddress::Invalid : PortAddress::File;
        return a;
    }
    if (!port.empty() && (port[0] == '/' || IsWindowsPath(port))) {
        a.path = HostPath(port);
        a.kind = a.path.empty() ? PortAddress::Invalid : PortAddress::File;
        return a;
    }
    ParseEndpoint(port, &a);
    return a;
}

std::unique_ptr<PortWriter> OpenPort(const PortAddress& address, DWORD* error, std::string* message) {
    if (address.kind == PortAddress::File) {
        std::error_code ec;
        std::filesystem::path parent = std::filesystem::path(address.path).parent_path();
        // Errors from creating directories are ignored; a missing directory then shows up as
        // open's ENOENT.
        if (!parent.empty()) std::filesystem::create_directories(parent, ec);
        // O_TRUNC means each job replaces the file's earlier contents.
        int fd = ::open(address.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            *error = errno == ENOENT ? ERROR_PATH_NOT_FOUND : errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_OPEN_FAILED;
            *message = "cannot open " + address.path + ": " + std::strerror(errno);
            return nullptr;
        }
        return std::make_unique<FdWriter>(fd, false);
    }
    if (address.kind == PortAddress::Tcp) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        // AI_NUMERICSERV matches the decimal port string, so no service-name lookup takes place.
        hints.ai_flags = AI_NUMERICSERV;
        addrinfo* res = nullptr;
        std::string service = std::to_string(address.port);
        if (getaddrinfo(address.host.c_str(), service.c_str(), &hints, &res) != 0 || !res) {
            *error = ERROR_OPEN_FAILED;
            *message = "cannot resolve " + address.host;
            return nullptr;
        }
        int fd = -1;
        // Each resolved address is tried in turn until one connects. A socket that fails is closed
        // before the next attempt.
        for (addrinfo* ai = res; ai; ai = ai->ai_next) {
            fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
            if (fd < 0) continue;
            // A printer that stops answering fails the job instead of
            // holding it forever (the limit also bounds the connect).
            timeval limit{kPortTimeoutSeconds, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
            if (::connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) break;
            ::close(fd);
            fd = -1;
        }
        freeaddrinfo(res);
        if (fd < 0) {
            *error = ERROR_OPEN_FAILED;
            *message = "cannot connect to " + address.host + ":" + service + ": " + std::strerror(errno);
            return nullptr;
        }
        return std::make_unique<FdWriter>(fd, true);
    }
    *error = ERROR_INVALID_PARAMETER;
    *message = "the port names no file or TCP endpoint";
    return nullptr;
}

// Closing a handle with a job still open ends that job as deleted.
BOOL Handle::onClose() {
    std::lock_guard<std::mutex> lk(m);
    if (jobId) FinishJob(*this, JOB_STATUS_DELETED);
    return TRUE;
}

// The counter counts down once per write. FailWrite(2, e), for example, lets the first write pass
// and fails the second with e. The counter then rests at 0, so the failure fires only once.
bool TakeWriteFailure(DWORD* error) {
    std::lock_guard<std::mutex> lk(g_hookLock);
    if (g_failIn == 0) return false;
    if (--g_failIn != 0) return false;
    *error = g_failError;
    return true;
}

DWORD WriteLimit() {
    std::lock_guard<std::mutex> lk(g_hookLock);
    return g_limit;
}

}  // namespace delvo::spool

namespace delvo::spooler {

using store::Stmt;

// An empty printer name lists every job. Otherwise names match without case. The list is ordered
// by id.
std::vector<JobRecord> Jobs(const std::string& printer) {
    std::vector<JobRecord> out;
    store::Guard g = store::Lock();
    Stmt q("SELECT id, printer, document, user, machine, output, status, priority, total_pages, bytes, submitted, "
           "error, status_text FROM jobs WHERE ? = '' OR printer = ? COLLATE NOCASE ORDER BY id");
    q.Bind(1, printer).Bind(2, printer);
    while (q.Step()) {
        JobRecord r;
        r.id = static_cast<uint32_t>(q.Int(0));
        r.printer = q.Text(1);
        r.document = q.Text(2);
        r.user = q.Text(3);
        r.machine = q.Text(4);
        r.output = q.Text(5);
        r.status = static_cast<uint32_t>(q.Int(6));
        r.priority = static_cast<uint32_t>(q.Int(7));
        r.totalPages = static_cast<uint32_t>(q.Int(8));
        r.bytes = static_cast<uint64_t>(q.Int(9));
        r.submittedMs = q.Int(10);
        r.error = q.Text(11);
        r.statusText = q.Text(12);
        out.push_back(std::move(r));
    }
    return out;
}

// Returns 0 when the printer is unknown or the store throws. The record is spooling, with no
// output and no owning process, so the open hook never fails it. An empty user means the current
// user.
uint32_t QueueJob(const std::string& printer, const std::string& document, const std::string& user,
                  uint32_t priority, uint32_t totalPages) {
    try {
        store::Guard g = store::Lock();
        auto p = spool::LoadPrinter(text::FromUtf8(printer));
        if (!p) return 0;
        return spool::InsertJob(p->name, text::FromUtf8(document),
                                user.empty() ? store::CurrentUser() : text::FromUtf8(user), u"",
                                JOB_STATUS_SPOOLING, priority, totalPages);
    } catch (const std::exception&) {
        return 0;
    }
}

namespace hooks {
// nth counts calls for TakeWriteFailure; 0 turns injection off.
void FailWrite(unsigned nth, uint32_t error) {
    std::lock_guard<std::mutex> lk(spool::g_hookLock);
    spool::g_failIn = nth;
    spool::g_failError = error;
}
void LimitWrite(uint32_t bytes) {
    std::lock_guard<std::mutex> lk(spool::g_hookLock);
    spool::g_limit = bytes;
}
// Clear also turns off DenyChanges, besides resetting the write hooks.
void Clear() {
    DenyChanges(false);
    std::lock_guard<std::mutex> lk(spool::g_hookLock);
    spool::g_failIn = 0;
    spool::g_failError = ERROR_WRITE_FAULT;
    spool::g_limit = 0;
}
}  // namespace hooks

}  // namespace delvo::spooler

using namespace delvo;

WINBASEAPI DWORD WINAPI StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
    auto* d = reinterpret_cast<const DOC_INFO_1W*>(pDocInfo);
    // A null document info is refused before the handle is looked up.
    if (!d) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return spool::StartDocImpl(hPrinter, Level, text::Wide(d->pDocName), text::Wide(d->pOutputFile),
                               text::Wide(d->pDatatype));
}

WINBASEAPI DWORD WINAPI StartDocPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
    auto* d = reinterpret_cast<const DOC_INFO_1A*>(pDocInfo);
    if (!d) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return spool::StartDocImpl(hPrinter, Level, text::FromAnsiZ(d->pDocName), text::FromAnsiZ(d->pOutputFile),
                               text::FromAnsiZ(d->pDatatype));
}

WINBASEAPI BOOL WINAPI StartPagePrinter(HANDLE hPrinter) {
    // Only marks the page open; pages are counted when it ends.
    return spool::WithJob(hPrinter, [](spool::Handle& h) {
        h.inPage = true;
        return TRUE;
    });
}

WINBASEAPI BOOL WINAPI EndPagePrinter(HANDLE hPrinter) {
    return spool::WithJob(hPrinter, [](spool::Handle& h) {
        // A page counts only after StartPagePrinter, so two EndPagePrinter calls in a row add one
        // page. Progress is saved at each page end.
        if (h.inPage) ++h.pages;
        h.inPage = false;
        spool::SaveJob(h, JOB_STATUS_PRINTING);
        return TRUE;
    });
}

WINBASEAPI BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
    // Parameters are checked before the handle, and *pcWritten is zeroed so every failure reports
    // 0 bytes.
    if (!pcWritten || (!pBuf && cbBuf)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *pcWritten = 0;
    return spool::WithJob(hPrinter, [&](spool::Handle& h) -> BOOL {
        DWORD error = 0;
        // An injected failure fires before any byte reaches the port.
        if (spool::TakeWriteFailure(&error)) {
            SetLastError(error);
            return FALSE;
        }
        DWORD n = cbBuf;
        // A cap makes the call take fewer bytes. For example, limit 100 and cbBuf 250 write 100,
        // and *pcWritten says 100.
        if (DWORD limit = spool::WriteLimit(); limit && n > limit) n = limit;
        if (n == 0) return TRUE;
        long done = h.port->Write(static_cast<const uint8_t*>(pBuf), n, &error);
        if (done < 0) {
            // The job stays open and its record is marked printing plus error, so the caller can
            // still end or abort it.
            spool::SaveJob(h, JOB_STATUS_PRINTING | JOB_STATUS_ERROR, "the port failed a write");
            SetLastError(error);
            return FALSE;
        }
        h.bytes += static_cast<uint64_t>(done);
        // Now and then within a page too, so that a job whose process dies
        // keeps a byte count near what the port took.
        if (h.bytes - h.savedBytes >= spool::kProgressBytes) {
            spool::SaveJob(h, JOB_STATUS_PRINTING);
            h.savedBytes = h.bytes;
        }
        *pcWritten = static_cast<DWORD>(done);
        return TRUE;
    });
}

WINBASEAPI BOOL WINAPI EndDocPrinter(HANDLE hPrinter) {
    return spool::WithJob(hPrinter, [](spool::Handle& h) {
        // An open page counts even without EndPagePrinter.
        if (h.inPage) ++h.pages;
        spool::FinishJob(h, JOB_STATUS_PRINTED);
        return TRUE;
    });
}

WINBASEAPI BOOL WINAPI AbortPrinter(HANDLE hPrinter) {
    return spool::WithJob(hPrinter, [](spool::Handle& h) {
        // No page is counted; FinishJob clears the counters after saving.
        spool::FinishJob(h, JOB_STATUS_DELETED);
        return TRUE;
    });
}

WINBASEAPI BOOL WINAPI GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                               LPDWORD pcbNeeded) {
    // Only level 2 is served. The store read ends before the handle mutex is taken, so the two
    // locks are never held together here.
    auto h = spool::FindHandle(hPrinter);
    if (!h) return FALSE;
    if (Level != 2) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    std::optional<spool::JobRow> job;
    std::string model;
    try {
        store::Guard g = store::Lock();
        job = spool::LoadJob(JobId);
        if (auto p = spool::LoadPrinter(h->printerId)) model = p->model;
    } catch (const std::exception&) {
        SetLastError(ERROR_CANTREAD);
        return FALSE;
    }
    // A handle sees the jobs of its own printer only.
    if (!job || text::Fold(job->printer) != text::Fold(h->name)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> lk(h->m);
        // Stored counts lag behind between saves, so the handle's own counts replace them.
        if (h->jobId == JobId) {  // this handle's own job in progress: its live counts
            job->totalPages = job->pagesPrinted = h->pages;
            job->bytes = h->bytes;
        }
    }
    spool::Block b(sizeof(JOB_INFO_2W));
    auto& info = b.At<JOB_INFO_2W>(0);
    info.JobId = job->id;
    info.Status = job->status;
    info.Priority = job->priority;
    // Position is 1 for a spooling or printing job and 0 otherwise.
    info.Position = (job->status & (JOB_STATUS_SPOOLING | JOB_STATUS_PRINTING)) ? 1 : 0;
    info.TotalPages = job->totalPages;
    info.Size = static_cast<DWORD>(job->bytes);
    info.Submitted = spool::UtcTime(job->submitted);
    info.PagesPrinted = job->pagesPrinted;
    b.Wide(offsetof(JOB_INFO_2W, pPrinterName), job->printer);
    b.Wide(offsetof(JOB_INFO_2W, pMachineName), job->machine);
    b.Wide(offsetof(JOB_INFO_2W, pUserName), job->user);
    b.Wide(offsetof(JOB_INFO_2W, pDocument), job->document);
    b.Wide(offsetof(JOB_INFO_2W, pNotifyName), job->user);
    b.Wide(offsetof(JOB_INFO_2W, pDatatype), job->datatype);
    b.Wide(offsetof(JOB_INFO_2W, pPrintProcessor), u"WinPrint");
    b.Wide(offsetof(JOB_INFO_2W, pParameters), u"");
    b.Wide(offsetof(JOB_INFO_2W, pDriverName), text::FromUtf8(model));
    // pStatus is written only when status text was set; otherwise it stays unset.
    if (!job->statusText.empty()) b.Wide(offsetof(JOB_INFO_2W, pStatus), job->statusText);
    return b.Deliver(pJob, cbBuf, pcbNeeded);
}

WINBASEAPI BOOL WINAPI SetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command) {
    auto h = spool::FindHandle(hPrinter);
    if (!h) return FALSE;
    // Checks run in order: handle, then Command and pJob, then level. Only Command 0 and level 2
    // are served.
    if (Command != 0 || !pJob) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (Level != 2) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    const auto* info = reinterpret_cast<const JOB_INFO_2W*>(pJob);
    // Only pStatus is taken from the structure; a null pStatus stores empty text. The text is
    // copied before the store lock is taken.
    const std::u16string statusText = info->pStatus ? std::u16string(info->pStatus) : std::u16string();
    try {
        store::Guard g = store::Lock();
        std::optional<spool::JobRow> job = spool::LoadJob(JobId);
        // A handle changes the jobs of its own printer only.
        if (!job || text::Fold(job->printer) != text::Fold(h->name)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        store::Stmt("UPDATE jobs SET status_text = ? WHERE id = ?").Bind(1, text::ToUtf8(statusText)).Bind(2, JobId).Run();
    } catch (const std::exception&) {
        SetLastError(ERROR_CANTWRITE);
        return FALSE;
    }
    return TRUE;
}
