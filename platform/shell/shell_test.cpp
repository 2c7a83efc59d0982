/*
 * Checks the shell layer's Windows-style calls for starting programs, opening documents, playing
 * sounds, reading version resources and asking for administrator rights. SetUp clears the start
 * records so each test counts only its own entries. TearDown turns launching back on, clears the
 * records again and restores the administrator setting, so a test that changes either leaves
 * nothing behind for the next. With launching off, the process tests check what is recorded and
 * how arguments are split. With launching on, they check that a child really runs and that its
 * exit code comes back through a process handle. The version test builds a resource block,
 * registers it under a module name and reads it back.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "delvo/shell_record.h"
#include "win/base.h"
#include "win/module_table.h"
#include "win/shell.h"

namespace {

using delvo::shell::StartedPrograms;

class Shell : public ::testing::Test {
protected:
    void SetUp() override { delvo::shell::ClearRecords(); }
    // Launching and the administrator flag are reset here, not per test, so the values stay
    // correct even when an assertion ends a test early.
    void TearDown() override {
        delvo::shell::SetLaunch(true);
        delvo::shell::ClearRecords();
        DelvoSetAdministrator(TRUE);
    }
};

// Each case is traced through the splitting rules. In a\\b, backslashes that are not followed by a
// quote stay literal. The four backslashes before "q" in the second word collapse to two, and the
// quote toggles quoting without being kept. A lone pair of quotes gives one empty word, and a line
// of only spaces gives no words.
TEST_F(Shell, CommandLinesSplitByTheSystemRules) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    } cases[] = {
        {"a b  c", {"a", "b", "c"}},
        {"\"C:\\Program Files\\tool.exe\" /x", {"C:\\Program Files\\tool.exe", "/x"}},
        {"/AN=\"Delvo \\\"A\\\" Advanced\" /Ret", {"/AN=Delvo \"A\" Advanced", "/Ret"}},
        {"a\\\\b \\\\\\\\\"q\"", {"a\\\\b", "\\\\q"}},
        {"\"\"", {""}},
        {"  ", {}},
    };
    // Streaming c.line into the expectation prints the failing input line with any mismatch.
    for (const auto& c : cases) EXPECT_EQ(delvo::shell::SplitCommandLine(c.line), c.words) << c.line;
}

TEST_F(Shell, ProgramsStartWithoutAShellAndAreRecorded) {
    // With launching off, calls are only recorded. Even so, an unknown program still fails, as the
    // code 2 below shows.
    delvo::shell::SetLaunch(false);
    // The semicolon text is passed to the program as one argument, not run, so no shell interprets
    // the line. Any value above 31 counts as success.
    EXPECT_GT(WinExec("/bin/true \"a; rm -rf x\" c", 1), 31u);
    // A missing program and an empty line both return 2, and neither is recorded: only three
    // entries appear below.
    EXPECT_EQ(WinExec("/no/such/program arg", 1), 2u);
    EXPECT_EQ(WinExec("", 1), 2u);
    const char* argv[] = {"tool", "/AN=\"quoted\" name", nullptr};
    DWORD pid = 1;
    // The direct start call takes a ready argv array, so record 1 keeps the embedded quotes
    // exactly as given.
    EXPECT_TRUE(DelvoStartProgram("/bin/true", argv, nullptr, &pid));
    char line[] = "true --flag";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    EXPECT_TRUE(CreateProcessA("/bin/true", line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    // With neither an application name nor a command line, the call fails and adds no record.
    EXPECT_FALSE(CreateProcessA(nullptr, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));

    // Records come back in call order. WinExec's program is the first split word. CreateProcess's
    // arguments come from the command line ("true"), not from the application path.
    auto started = StartedPrograms();
    ASSERT_EQ(started.size(), 3u);
    EXPECT_EQ(started[0].via, "WinExec");
    EXPECT_EQ(started[0].program, "/bin/true");
    EXPECT_EQ(started[0].args, (std::vector<std::string>{"/bin/true", "a; rm -rf x", "c"}));
    EXPECT_EQ(started[1].args, (std::vector<std::string>{"tool", "/AN=\"quoted\" name"}));
    EXPECT_EQ(started[2].via, "CreateProcess");
    EXPECT_EQ(started[2].args, (std::vector<std::string>{"true", "--flag"}));
}

// The child touches a marker file in a fresh temporary directory, so its effect can be observed
// from outside.
TEST_F(Shell, AStartedProgramReallyRuns) {
    char dir[] = "/tmp/delvo-shell-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string marker = std::string(dir) + "/made";
    const char* argv[] = {"touch", marker.c_str(), nullptr};
    DWORD pid = 0;
    ASSERT_TRUE(DelvoStartProgram("/usr/bin/touch", argv, nullptr, &pid));
    EXPECT_GT(pid, 0u);
    bool made = false;
    // The loop polls up to 200 times at 10 ms each, waiting about two seconds at most for the
    // child to create the file.
    for (int i = 0; i < 200 && !made; ++i) {
        made = access(marker.c_str(), F_OK) == 0;
        if (!made) usleep(10000);
    }
    EXPECT_TRUE(made);
    std::remove(marker.c_str());
    rmdir(dir);

    // A process handle waits for the end and gives the exit code.
    char line[] = "false";
    STARTUPINFOA si{};
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessA("/bin/false", line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    ASSERT_NE(pi.hProcess, nullptr);
    // Waits up to 10000 ms. /bin/false then reports exit code 1.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 1u);
    EXPECT_TRUE(CloseHandle(pi.hThread));
    EXPECT_TRUE(CloseHandle(pi.hProcess));
    // Once the process handle is closed, querying it fails, which shows that closing really
    // releases it.
    EXPECT_FALSE(GetExitCodeProcess(pi.hProcess, &code));
}

TEST_F(Shell, DocumentsOpenAndSoundsAreRecorded) {
    char name[] = "/tmp/delvo-help-XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    // An existing document opens with result 42, which is above the 32 failure range. A missing
    // one returns 2, and only the opened document is recorded, with the path as its program.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ShellExecuteA(nullptr, "open", name, nullptr, nullptr, 1)), 42u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ShellExecuteA(nullptr, "open", "/no/such.htm", nullptr, nullptr, 1)), 2u);
    auto started = StartedPrograms();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, name);

    EXPECT_TRUE(PlaySoundA(name, nullptr, SND_FILENAME | SND_ASYNC));
    // The failing play is still recorded: all three calls appear in the sound list, so sounds[1]
    // is this one.
    EXPECT_FALSE(PlaySoundA("/no/such.wav", nullptr, SND_FILENAME | SND_NODEFAULT));
    EXPECT_TRUE(PlaySoundA(nullptr, nullptr, SND_PURGE));
    auto sounds = delvo::shell::PlayedSounds();
    ASSERT_EQ(sounds.size(), 3u);
    EXPECT_EQ(sounds[0].name, name);
    EXPECT_EQ(sounds[0].flags, DWORD(SND_FILENAME | SND_ASYNC));
    EXPECT_EQ(sounds[2].flags, DWORD(SND_PURGE));
    std::remove(name);
}

// The product version words 2 and 10 pack as (2 << 16) | 10 = 0x2000A in dwProductVersionMS.
TEST_F(Shell, VersionResourcesAreRead) {
    delvo::shell::VersionInfo info;
    info.productVersion[0] = 2;
    info.productVersion[1] = 10;
    info.strings = {{"CompanyName", "Norva"}, {"ProductVersion", "2.10"}};
    // The block, resource array and table are static so the pointers handed to module registration
    // stay valid while the module is registered.
    static std::vector<uint8_t> block;
    block = delvo::shell::BuildVersionBlock(info);
    static DelvoResource res[1];
    res[0] = {RT_VERSION, MAKEINTRESOURCEA(1), block.data(), DWORD(block.size())};
    static const DelvoModuleTable table = {nullptr, 0, res, 1, nullptr, 0, nullptr};
    DelvoRegisterModule("VERTEST.DLL", &table);

    DWORD handle = 7;
    // The size call sets the handle to 0 and asks for more bytes than the raw block holds.
    DWORD size = GetFileVersionInfoSizeA("VERTEST.DLL", &handle);
    ASSERT_GT(size, block.size());
    EXPECT_EQ(handle, 0u);
    std::vector<uint8_t> data(size);
    ASSERT_TRUE(GetFileVersionInfoA("VERTEST.DLL", 0, size, data.data()));

    void* p = nullptr;
    UINT len = 0;
    // The root path "\\" yields the fixed-file-info structure.
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\", &p, &len));
    ASSERT_EQ(len, sizeof(VS_FIXEDFILEINFO));
    auto* fixed = static_cast<VS_FIXEDFILEINFO*>(p);
    EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x2000Au);
    // The translation value holds the language in its low word and the code page in its high word;
    // the snprintf formats them as eight hex digits to build the string-table path.
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", &p, &len));
    ASSERT_EQ(len, 4u);
    DWORD translation;
    std::memcpy(&translation, p, 4);
    char sub[64];
    std::snprintf(sub, sizeof sub, "\\StringFileInfo\\%04X%04X\\ProductVersion", translation & 0xFFFF,
                  translation >> 16);
    ASSERT_TRUE(VerQueryValueA(data.data(), sub, &p, &len));
    EXPECT_STREQ(static_cast<char*>(p), "2.10");
    // The length 5 counts the four characters of "2.10" plus the terminator.
    EXPECT_EQ(len, 5u);
    // The lowercase table id and key still match, so lookups ignore case in both.
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\StringFileInfo\\040904e4\\companyname", &p, &len));
    EXPECT_STREQ(static_cast<char*>(p), "Norva");
    // A string the block never defined is refused.
    EXPECT_FALSE(VerQueryValueA(data.data(), "\\StringFileInfo\\040904E4\\FileVersion", &p, &len));

    // A buffer smaller than the size asked for is refused.
    std::vector<uint8_t> small(size - 1);
    // A buffer one byte smaller than the reported size fails with ERROR_INSUFFICIENT_BUFFER.
    EXPECT_FALSE(GetFileVersionInfoA("VERTEST.DLL", 0, DWORD(small.size()), small.data()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));

    EXPECT_EQ(GetFileVersionInfoSizeA("NOSUCH.DLL", &handle), 0u);
    // Registering a null table removes the module again.
    DelvoRegisterModule("VERTEST.DLL", nullptr);
}

TEST_F(Shell, AdministratorsCheckIsASetting) {
    DelvoSetAdministrator(FALSE);
    EXPECT_FALSE(IsUserAnAdmin());
    DelvoSetAdministrator(TRUE);
    EXPECT_TRUE(IsUserAnAdmin());
}

}  // namespace
