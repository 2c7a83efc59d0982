// The delvo program's printer-sim and status commands, run as separate
// processes as later tests and users run them.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "monitor_fixture.h"
#include "qtmres.h"
#include "render/delvo_program_test_support.h"
#include "win/spool.h"

// Passed to posix_spawn so the simulator inherits the test's environment.
extern char** environ;

using namespace statmon_test;

namespace {

// Fixture that can keep one simulator process running and runs the delvo program through a shell
// for each command.
class DelvoCommands : public MonitorTest {
protected:
    void TearDown() override {
        // A simulator still running after a failed assertion is killed and reaped here. A test
        // that stopped it itself sets simPid_ to 0 to skip this.
        if (simPid_ > 0) {
            kill(simPid_, SIGKILL);
            waitpid(simPid_, nullptr, 0);
        }
        if (simOut_) fclose(simOut_);
        MonitorTest::TearDown();
    }

    // Starts `delvo printer-sim` with the arguments; the port it reports.
    int StartSim(const std::vector<std::string>& extra) {
        int fds[2];
        if (pipe(fds) != 0) return 0;
        std::vector<std::string> args = BuiltProgramArgv(DELVO_PROGRAM);
        args.push_back("printer-sim");
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        // The pointers point into args, which must stay alive until posix_spawn returns.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output becomes the pipe's write end, so its first line can be read
        // here.
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        int rc = posix_spawn(&simPid_, args[0].c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent closes its copy of the write end so that reads reach end of file once the
        // child exits.
        close(fds[1]);
        if (rc != 0) return 0;
        simOut_ = fdopen(fds[0], "r");
        char line[256] = "";
        if (!fgets(line, sizeof line, simOut_)) return 0;
        unsigned port = 0;
        // Every failure path returns 0, which the tests reject with ASSERT_GT.
        return std::sscanf(line, "printer-sim listening on 127.0.0.1:%u", &port) == 1 ? int(port) : 0;
    }

    std::string RunDelvo(const std::string& args, int* status) {
        // Standard error is merged into the output, so messages such as "no printer" can be found.
        std::string cmd = DelvoProgram() + " " + args + " 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        std::string out;
        char buf[512];
        while (p && fgets(buf, sizeof buf, p)) out += buf;
        int rc = p ? pclose(p) : -1;
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
        return out;
    }

    pid_t simPid_ = 0;
    FILE* simOut_ = nullptr;
};

TEST_F(DelvoCommands, SimulatorKeepsJobsAndStatusShowsItsState) {
    std::string jobs = dir_ + "/jobs";
    ASSERT_EQ(mkdir(jobs.c_str(), 0755), 0);
    // Card A's name carries a terminal's control sequence, which is shown,
    // not sent to the terminal.
    int port = StartSim({"--state", "cover-open", "--card-a", "\x1b]0;owned\x07", "--card-b", "NET", "--jobs", jobs});
    ASSERT_GT(port, 0);
    std::string error;
    // Points the spooler's test printer at the simulator's address, so both the job and the status
    // query reach it.
    ASSERT_TRUE(delvo::spooler::SetPort(kPrinter, "127.0.0.1:" + std::to_string(port), &error)) << error;

    // A raw job through the spooler reaches the simulator's folder.
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterA(const_cast<char*>(kPrinter), &h, nullptr));
    char doc[] = "test";
    DOC_INFO_1A info{doc, nullptr, nullptr};
    ASSERT_NE(StartDocPrinterA(h, 1, reinterpret_cast<LPBYTE>(&info)), 0u);
    const char job[] = "\x1b\x01@KWL \n@KWL EJ \n";
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(h, const_cast<char*>(job), sizeof job - 1, &written));
    ASSERT_TRUE(EndDocPrinter(h));
    ClosePrinter(h);

    int status = -1;
    std::string out = RunDelvo("status --printer Delvo-A", &status);
    EXPECT_EQ(status, 0) << out;
    // 4010 maps to class 3 with notification class 12, the same pair StatusCodeToClass gives for
    // that code.
    EXPECT_NE(out.find("status    4010\n"), std::string::npos) << out;
    EXPECT_NE(out.find("class     3 (notification class 12)"), std::string::npos) << out;
    EXPECT_NE(out.find("message   Cover open (message 6010)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("picture   cover open (picture 2)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("card A    \\x1B]0;owned\\x07\n"), std::string::npos) << out;
    // No raw escape byte may appear anywhere in the output.
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
    EXPECT_NE(out.find("card B    NET"), std::string::npos) << out;

    // SIGTERM rather than SIGKILL, because the test expects a clean exit and a closing summary
    // line.
    ASSERT_EQ(kill(simPid_, SIGTERM), 0);
    int waited = 0;
    ASSERT_EQ(waitpid(simPid_, &waited, 0), simPid_);
    // Cleared so TearDown does not signal a process that has already been reaped.
    simPid_ = 0;
    EXPECT_TRUE(WIFEXITED(waited) && WEXITSTATUS(waited) == 0);
    char line[256] = "";
    ASSERT_TRUE(fgets(line, sizeof line, simOut_));
    // One spooled job and two requests, counted by the simulator.
    EXPECT_STREQ(line, "printer-sim stopped after 1 jobs and 2 requests\n");
    std::ifstream stored(jobs + "/job-0001.prn", std::ios::binary);
    std::stringstream bytes;
    bytes << stored.rdbuf();
    // The stored job must equal the bytes written, without the string's terminating NUL.
    EXPECT_EQ(bytes.str(), std::string(job, sizeof job - 1));
}

TEST_F(DelvoCommands, StatusOfAPrinterThatDoesNotAnswerAndBadOptions) {
    int status = -1;
    // An unknown printer name exits with 1.
    std::string out = RunDelvo("status --printer Nobody", &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("no printer"), std::string::npos);
    // A printer whose port is a file has no channel.
    std::string error;
    ASSERT_TRUE(delvo::spooler::SetPort(kPrinter, "FILE:", &error)) << error;
    // Without --printer, the command uses the fixture's test printer, whose port now has no
    // channel.
    out = RunDelvo("status", &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("channel   none"), std::string::npos) << out;
    out = RunDelvo("printer-sim --state molten", &status);
    // Bad options exit with 2, unlike the runtime failures above, which exit with 1.
    EXPECT_EQ(status, 2);
    EXPECT_NE(out.find("unknown state"), std::string::npos) << out;
    // A port number above 65535 is rejected as a bad option.
    out = RunDelvo("printer-sim --seconds 0 --port 99999", &status);
    EXPECT_EQ(status, 2);
}

TEST_F(DelvoCommands, MonitorPrintsWhatTheWindowShows) {
    int port = StartSim({"--state", "toner-low"});
    ASSERT_GT(port, 0);
    std::string error;
    ASSERT_TRUE(delvo::spooler::SetPort(kPrinter, "127.0.0.1:" + std::to_string(port), &error)) << error;
    int status = -1;
    std::string out = RunDelvo("monitor Delvo-A --seconds 1", &status);
    EXPECT_EQ(status, 0) << out;
    for (const char* line : {"message      Toner low. Have a new cartridge ready.\n", "picture      6 (animated)\n",
                             "tray 1       A4 /Plain paper, 100%\n", "consumable   80%\n", "mark         blinking\n",
                             "help         offered\n", "closed\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
    // the window's last look as a picture: the status picture's edge colour,
    // stretched five times, shows on it
    std::string picture = ::testing::TempDir() + "monitor_snapshot_" + std::to_string(getpid()) + ".ppm";
    out = RunDelvo("monitor Delvo-A --seconds 1 --snapshot " + picture, &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("snapshot     "), std::string::npos) << out;
    std::ifstream in(picture, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, depth = 0;
    in >> magic >> width >> height >> depth;
    in.get();
    EXPECT_EQ(magic, "P6");
    ASSERT_GT(width, 100);
    ASSERT_GT(height, 85);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // P6 stores three bytes per pixel, so the data size must be exactly width times height times
    // 3.
    ASSERT_EQ(bytes.size(), size_t(width) * size_t(height) * 3);
    size_t edge = 0;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        COLORREF c = RGB((unsigned char)bytes[i], (unsigned char)bytes[i + 1], (unsigned char)bytes[i + 2]);
        // A pixel counts when its colour equals any of the picture colours with ids 510 to 527.
        for (int id = 510; id <= 527; ++id)
            if (c == qtmres::PictureColour(id)) ++edge;
    }
    EXPECT_GT(edge, 300u);
    std::remove(picture.c_str());
    // A snapshot path that cannot be written exits with 1.
    out = RunDelvo("monitor Delvo-A --seconds 1 --snapshot /nonexistent-dir/x.ppm", &status);
    EXPECT_EQ(status, 1) << out;
    // A missing printer argument is a usage error and exits with 2.
    out = RunDelvo("monitor", &status);
    EXPECT_EQ(status, 2);
    out = RunDelvo("monitor Nobody --seconds 1", &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("no printer"), std::string::npos) << out;
}

}  // namespace
