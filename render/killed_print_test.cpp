// A `delvo print` killed in the middle of its job: the next process to open
// the store finds the job failed and no longer counted in the printer's
// jobs, `delvo printer show` lists it, and the printer kept the cut-off
// stream as an incomplete job.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>
#include "delvo/spooler_admin.h"
#include "delvo/store_testing.h"
#include "delvo_program_test_support.h"
#include "printersim.h"
#include "win/spool.h"

extern char** environ;

namespace {

namespace sp = delvo::spooler;
using Clock = std::chrono::steady_clock;

// Polls `done` every 10 ms for at most 30 seconds.
template <typename F>
bool WaitFor(F&& done) {
    auto until = Clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST(KilledPrint, JobFailsOnNextOpenAndThePrinterKeepsItAsIncomplete) {
    const std::string delvo = DelvoProgramPath();
    if (delvo.empty()) GTEST_SKIP() << "the delvo program is not built";
    delvo::store::ScopedTempStore store;
    const std::string d = store.dir();
    ASSERT_FALSE(d.empty());
    printersim::Options options;
    options.jobsDir = d + "/jobs";
    ASSERT_EQ(mkdir(options.jobsDir.c_str(), 0755), 0);
    printersim::Simulator sim(options);
    ASSERT_TRUE(sim.Start());
    sp::PrinterSpec spec;
    spec.name = "Laser";
    spec.model = "Norva Delvo-A Advanced";
    spec.port = "127.0.0.1:" + std::to_string(sim.Port());
    std::string error;
    ASSERT_TRUE(sp::AddPrinter(spec, &error)) << error;

    // Far more pages than it prints before it is killed.
    std::vector<std::string> args = BuiltProgramArgv(delvo);
    args.insert(args.end(), {"print", "--printer", "Laser", "--sample", "yes", "--pages", "9999"});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, args[0].c_str(), &quiet, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&quiet);

    // Killed once its record shows it printing with bytes sent.
    bool printing = WaitFor([] {
        auto jobs = sp::Jobs("Laser");
        return jobs.size() == 1 && (jobs[0].status & JOB_STATUS_PRINTING) && jobs[0].bytes > 0;
    });
    kill(child, SIGKILL);
    int waited = 0;
    ASSERT_EQ(waitpid(child, &waited, 0), child);
    ASSERT_TRUE(printing);
    ASSERT_TRUE(WIFSIGNALED(waited));

    store.Reopen();
    auto jobs = sp::Jobs("Laser");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].status, static_cast<uint32_t>(JOB_STATUS_ERROR));
    EXPECT_GT(jobs[0].bytes, 0u);
    EXPECT_FALSE(jobs[0].error.empty());

    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterA(const_cast<char*>("Laser"), &h, nullptr));
    DWORD needed = 0;
    GetPrinterA(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    ASSERT_TRUE(GetPrinterA(h, 2, info.data(), needed, &needed));
    EXPECT_EQ(reinterpret_cast<PRINTER_INFO_2A*>(info.data())->cJobs, 0u);
    ClosePrinter(h);

    int status = -1;
    std::string shown = RunCommand(delvo + " printer show Laser", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(shown.find("failed jobs:\n  job " + std::to_string(jobs[0].id) + " "), std::string::npos) << shown;

    ASSERT_TRUE(WaitFor([&] { return sim.JobCount() == 1; }));
    auto kept = sim.Jobs();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_FALSE(kept[0].complete);
    EXPECT_EQ(kept[0].file, options.jobsDir + "/job-0001-incomplete.prn");
    EXPECT_GE(kept[0].bytes, jobs[0].bytes);
}

}  // namespace
