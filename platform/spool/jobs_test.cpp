/*
 * Tests raw print jobs run through the printer calls. Each test gets a temporary store holding a
 * printer named Laser whose port is a file in the store's folder. The test opens it, runs the
 * StartDoc, Write, EndDoc sequence, and checks both the bytes that reached the port and the job
 * records read back through sp::Jobs. A Listener thread takes one loopback connection to act as a
 * TCP port. Hooks make writes partial or failing. A forked child and a direct SQLite edit cover
 * what happens when the store is opened again. TearDown clears the hooks so one test's fault
 * settings never reach the next.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "../store/test_store.h"
#include "delvo/spooler_admin.h"
#include "windows.h"

namespace {

namespace sp = delvo::spooler;

// A loopback listener that takes one connection and keeps what arrives
// until the sender closes.
class Listener {
public:
    // Binds to loopback with a zero port, so the system picks a free one, and reads the chosen
    // port back with getsockname. The thread then accepts a single connection and appends every
    // read until the sender closes, so received_ holds the whole stream in order.
    Listener() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd_, 1);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // received_ is written only by this thread and read by Wait only after join, so no lock is
        // needed.
        thread_ = std::thread([this] {
            int c = accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            char buf[4096];
            for (ssize_t n; (n = read(c, buf, sizeof buf)) > 0;) received_.append(buf, static_cast<size_t>(n));
            close(c);
        });
    }
    // Shutting down the listening socket makes a still-blocked accept return an error. The thread
    // then exits and the join cannot hang when no client ever connected.
    ~Listener() {
        shutdown(fd_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        close(fd_);
    }
    std::string Endpoint() const { return "127.0.0.1:" + std::to_string(port_); }
    // Joins the thread, so it may be called once; afterwards the destructor finds the thread not
    // joinable and skips its join.
    std::string Wait() {
        thread_.join();
        return received_;
    }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
    std::string received_;
};

class RawJobs : public TempStore {
protected:
    void SetUp() override {
        TempStore::SetUp();
        std::string error;
        // Every test starts from this one printer: the first model name, and a FILE: port naming
        // laser.prn in the test's folder, so output can be read back with Read.
        ASSERT_TRUE(sp::AddPrinter({"Laser", "Norva Delvo-A Advanced", "FILE:" + out(), "", 0x40}, &error)) << error;
    }
    void TearDown() override {
        // Clears the hooks before the store goes, so a LimitWrite or FailWrite left set by a test
        // cannot affect the next one.
        sp::hooks::Clear();
        TempStore::TearDown();
    }
    std::string out() const { return dir_ + "/laser.prn"; }
    static std::string Read(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    static HANDLE Open(const char* name) {
        HANDLE h = nullptr;
        // EXPECT rather than ASSERT because gtest's ASSERT cannot return a value; on failure the
        // handle stays null and later calls on it fail.
        EXPECT_TRUE(OpenPrinterA((LPSTR)name, &h, nullptr));
        return h;
    }
    static DWORD Start(HANDLE h, const char16_t* doc) {
        DOC_INFO_1W info{(LPWSTR)doc, nullptr, nullptr};
        return StartDocPrinterW(h, 1, (BYTE*)&info);
    }
    static DWORD Write(HANDLE h, const std::string& s) {
        // Preset to a value no write here returns, so a WritePrinter that never sets the count is
        // caught by the comparison.
        DWORD written = 0xFFFF;
        EXPECT_TRUE(WritePrinter(h, (void*)s.data(), (DWORD)s.size(), &written)) << GetLastError();
        return written;
    }
};

TEST_F(RawJobs, FilePortGetsTheBytesAndTheJobIsRecorded) {
    HANDLE h = Open("Laser");
    DWORD id = Start(h, u"Norva Panel");
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(StartPagePrinter(h));
    // The first block is 14 bytes, the empty one 0 and the last 10, which gives the job Size of 24
    // checked below.
    EXPECT_EQ(Write(h, "\x1b%-12345X@KWL\n"), 14u);
    EXPECT_EQ(Write(h, ""), 0u);
    EXPECT_EQ(Write(h, "@KWL EXEC\n"), 10u);
    EXPECT_TRUE(EndPagePrinter(h));

    // The job as the spool side reads it while it runs.
    DWORD needed = 0;
    // A query with no buffer fails with ERROR_INSUFFICIENT_BUFFER but reports the needed size,
    // which sizes the real call.
    EXPECT_FALSE(GetJobW(h, id, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    std::vector<BYTE> buf(needed);
    ASSERT_TRUE(GetJobW(h, id, 2, buf.data(), needed, &needed));
    auto* job = reinterpret_cast<JOB_INFO_2W*>(buf.data());
    EXPECT_EQ(job->JobId, id);
    EXPECT_EQ(std::u16string(job->pDocument), u"Norva Panel");
    EXPECT_EQ(std::u16string(job->pPrinterName), u"Laser");
    EXPECT_EQ(std::u16string(job->pDriverName), u"Norva Delvo-A Advanced");
    EXPECT_EQ(job->TotalPages, 1u);
    EXPECT_EQ(job->Size, 24u);
    EXPECT_TRUE(job->Status & JOB_STATUS_PRINTING);
    ASSERT_TRUE(EndDocPrinter(h));
    // The job is already ended, so a second EndDocPrinter has no document to end.
    EXPECT_FALSE(EndDocPrinter(h));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SPL_NO_STARTDOC);
    ClosePrinter(h);

    // The file holds the two non-empty writes back to back; the empty write added nothing.
    EXPECT_EQ(Read(out()), "\x1b%-12345X@KWL\n@KWL EXEC\n");
    auto jobs = sp::Jobs("Laser");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].document, "Norva Panel");
    EXPECT_EQ(jobs[0].status, (uint32_t)JOB_STATUS_PRINTED);
    EXPECT_EQ(jobs[0].bytes, 24u);
    EXPECT_EQ(jobs[0].totalPages, 1u);
    EXPECT_EQ(jobs[0].output, out());

    // A second job replaces the file; a write outside a job is refused.
    h = Open("Laser");
    DWORD written = 0;
    // A fresh handle has no job yet, so WritePrinter is refused before any StartDoc.
    EXPECT_FALSE(WritePrinter(h, (void*)"x", 1, &written));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SPL_NO_STARTDOC);
    ASSERT_NE(Start(h, u"second"), 0u);
    Write(h, "2");
    ASSERT_TRUE(EndDocPrinter(h));
    ClosePrinter(h);
    // The second job's single byte replaced the first job's 24 bytes rather than being appended to
    // them.
    EXPECT_EQ(Read(out()), "2");
}

// Fifty blocks of 100 to 149 bytes, with letters cycling A to Z, give 5000 + 1225 = 6225 bytes.
// Their arrival as one string proves both order and completeness. The port is the bare host:port
// form.
TEST_F(RawJobs, TcpPortDeliversBlocksInOrder) {
    Listener printer;
    ASSERT_TRUE(sp::SetPort("Laser", printer.Endpoint()));
    // Opening "laser" in lower case finds "Laser": printer names are matched case-insensitively.
    HANDLE h = Open("laser");
    ASSERT_NE(Start(h, u"net"), 0u);
    std::string expected;
    for (int i = 0; i < 50; ++i) {
        std::string block(100 + i, static_cast<char>('A' + i % 26));
        expected += block;
        EXPECT_EQ(Write(h, block), block.size());
    }
    ASSERT_TRUE(EndDocPrinter(h));
    ClosePrinter(h);
    // Wait returns only after the spooler closed the connection, which EndDocPrinter must have
    // done.
    EXPECT_EQ(printer.Wait(), expected);
    EXPECT_EQ(sp::Jobs("Laser").back().bytes, expected.size());
}

// Binding to port zero and closing at once yields a loopback port that is very likely not listened
// on. StartDoc must then fail and still leave an error record that says it could not connect.
TEST_F(RawJobs, UnreachableTcpPortFailsStartDoc) {
    // A port nothing listens on: take one from the system, then close it.
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    ASSERT_TRUE(sp::SetPort("Laser", "tcp://127.0.0.1:" + std::to_string(ntohs(a.sin_port))));
    HANDLE h = Open("Laser");
    EXPECT_EQ(Start(h, u"lost"), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_OPEN_FAILED);
    ClosePrinter(h);
    auto jobs = sp::Jobs("Laser");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].status, (uint32_t)JOB_STATUS_ERROR);
    EXPECT_NE(jobs[0].error.find("cannot connect"), std::string::npos);
}

TEST_F(RawJobs, HooksMakeWritesPartialOrFail) {
    HANDLE h = Open("Laser");
    ASSERT_NE(Start(h, u"faults"), 0u);
    // The port takes only 3 of 6 bytes, and WritePrinter reports 3; the other 3 are not kept for
    // later.
    sp::hooks::LimitWrite(3);
    EXPECT_EQ(Write(h, "abcdef"), 3u);  // the caller sees what the port took
    sp::hooks::LimitWrite(0);
    // After the limit is lifted, the second write from here on fails. "gh" goes through, "ij"
    // fails with a count of 0, and "kl" goes through, so the file ends as abc + gh + kl, 7 bytes.
    sp::hooks::FailWrite(2);
    EXPECT_EQ(Write(h, "gh"), 2u);
    DWORD written = 77;
    EXPECT_FALSE(WritePrinter(h, (void*)"ij", 2, &written));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_WRITE_FAULT);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(Write(h, "kl"), 2u);
    ASSERT_TRUE(EndDocPrinter(h));
    ClosePrinter(h);
    EXPECT_EQ(Read(out()), "abcghkl");
    EXPECT_EQ(sp::Jobs("Laser").back().bytes, 7u);
}

TEST_F(RawJobs, AbortAndCloseEndTheJobAsDeleted) {
    HANDLE h = Open("Laser");
    ASSERT_NE(Start(h, u"aborted"), 0u);
    Write(h, "x");
    // AbortPrinter ends the job as deleted but leaves the handle usable for a new job.
    EXPECT_TRUE(AbortPrinter(h));
    ASSERT_NE(Start(h, u"left open"), 0u);
    // A second StartDoc while a job runs is refused and creates no record, which is why only two
    // jobs are listed.
    EXPECT_FALSE(Start(h, u"twice"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PRINTER_STATE);
    // Closing a handle whose job is still open ends that job as deleted too.
    ClosePrinter(h);
    auto jobs = sp::Jobs("Laser");
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].status, (uint32_t)JOB_STATUS_DELETED);
    EXPECT_EQ(jobs[1].status, (uint32_t)JOB_STATUS_DELETED);
}

// The seeded default printer has a bare FILE: port, so its output goes to the data folder's out
// directory under the printer's name.
TEST_F(RawJobs, DefaultPrinterWritesIntoTheDataFolder) {
    HANDLE h = Open(sp::kDefaultPrinter);
    ASSERT_NE(Start(h, u"default"), 0u);
    Write(h, "page");
    ASSERT_TRUE(EndDocPrinter(h));
    ClosePrinter(h);
    EXPECT_EQ(Read(dir_ + "/out/Delvo-A.prn"), "page");
}

TEST_F(RawJobs, QueuedJobInformationForTheSpoolSide) {
    time_t before = time(nullptr);
    // Queues a job directly in the store without a handle or port. The record keeps the title with
    // its quotes, the user, a priority of 7 and 12 pages, and stays in the spooling state.
    DWORD id = sp::QueueJob("Laser", "Report \"Q3\"", "alice", 7, 12);
    ASSERT_NE(id, 0u);
    HANDLE h = Open("Laser");
    DWORD needed = 0;
    ASSERT_FALSE(GetJobW(h, id, 2, nullptr, 0, &needed));
    std::vector<BYTE> buf(needed);
    ASSERT_TRUE(GetJobW(h, id, 2, buf.data(), needed, &needed));
    auto* job = reinterpret_cast<JOB_INFO_2W*>(buf.data());
    EXPECT_EQ(std::u16string(job->pDocument), u"Report \"Q3\"");
    EXPECT_EQ(std::u16string(job->pUserName), u"alice");
    EXPECT_EQ(std::u16string(job->pMachineName).substr(0, 2), u"\\\\");
    EXPECT_EQ(job->Priority, 7u);
    EXPECT_EQ(job->TotalPages, 12u);
    EXPECT_EQ(job->Status, (DWORD)JOB_STATUS_SPOOLING);
    // Submitted is UTC.
    struct tm utc {};
    gmtime_r(&before, &utc);
    EXPECT_EQ(job->Submitted.wYear, utc.tm_year + 1900);
    EXPECT_EQ(job->Submitted.wMonth, utc.tm_mon + 1);
    // Compares hours and minutes within one minute, so a minute boundary crossed between time()
    // and QueueJob does not fail the test.
    EXPECT_LE(std::abs(job->Submitted.wHour * 60 + job->Submitted.wMinute - (utc.tm_hour * 60 + utc.tm_min)), 1);
    // Another printer's handle does not see the job.
    HANDLE other = Open(sp::kDefaultPrinter);
    // Job ids are looked up within the handle's printer, so another printer's handle gets
    // ERROR_INVALID_PARAMETER even with a valid id.
    EXPECT_FALSE(GetJobW(other, id, 2, buf.data(), needed, &needed));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    ClosePrinter(other);
    ClosePrinter(h);
}

// A process that ends in the middle of its job leaves the record "printing";
// the next open of the store fails it, keeping its bytes, while a job whose
// process still runs is left alone.
TEST_F(RawJobs, JobOfAnEndedProcessFailsOnTheNextOpen) {
    Reopen();  // neither process may use a connection made before the fork
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        HANDLE h = nullptr;
        DOC_INFO_1W info{(LPWSTR)u"Cut off", nullptr, nullptr};
        DWORD written = 0;
        bool ok = OpenPrinterA((LPSTR)"Laser", &h, nullptr) && StartDocPrinterW(h, 1, (BYTE*)&info) &&
                  StartPagePrinter(h) && WritePrinter(h, (void*)"page one", 8, &written) && EndPagePrinter(h);
        _exit(ok ? 0 : 1);  // ends without closing the job
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child must have got through every call; otherwise there is no half-done job to find.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    HANDLE h = Open("Laser");
    DWORD mine = Start(h, u"Still running");
    ASSERT_NE(mine, 0u);
    // Opening the store again is what checks running jobs against their processes. The child's job
    // becomes an error with its 8 bytes and one page kept, while this process's own job stays
    // printing.
    Reopen();
    auto jobs = sp::Jobs("Laser");
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].status, (uint32_t)JOB_STATUS_ERROR);
    EXPECT_EQ(jobs[0].bytes, 8u);
    EXPECT_EQ(jobs[0].totalPages, 1u);
    EXPECT_NE(jobs[0].error.find("process ended"), std::string::npos) << jobs[0].error;
    EXPECT_EQ(jobs[1].id, mine);
    EXPECT_EQ(jobs[1].status, (uint32_t)JOB_STATUS_PRINTING);

    // The printer counts the running job only.
    DWORD needed = 0;
    // A size query with no buffer; only the needed size is used, so its FALSE result is not
    // checked.
    GetPrinterW(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    ASSERT_TRUE(GetPrinterW(h, 2, buf.data(), needed, &needed));
    // cJobs counts spooling and printing jobs only, so the failed job is not included.
    EXPECT_EQ(reinterpret_cast<PRINTER_INFO_2W*>(buf.data())->cJobs, 1u);
    EXPECT_TRUE(EndDocPrinter(h));
    ClosePrinter(h);
}

// A store made before jobs named their process gets the column when opened.
TEST_F(RawJobs, StoreOfAnEarlierVersionTakesJobs) {
    // Closes the store's connection first, so the direct SQLite edit below is the only writer on
    // the file.
    Reopen();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir_ + "/store.db").c_str(), &db), SQLITE_OK);
    // Removing the column makes the file look like a store from before jobs named their process;
    // the next open must add it back before a job can be recorded.
    EXPECT_EQ(sqlite3_exec(db, "ALTER TABLE jobs DROP COLUMN process", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    HANDLE h = Open("Laser");
    ASSERT_NE(Start(h, u"After upgrade"), 0u);
    EXPECT_TRUE(EndDocPrinter(h));
    ClosePrinter(h);
    auto jobs = sp::Jobs("Laser");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].status, (uint32_t)JOB_STATUS_PRINTED);
}

}  // namespace
