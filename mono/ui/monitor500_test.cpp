// The status-monitor launcher: parameter-file bytes and command lines per
// mode and generation, hostile names refused, the file deleted only when
// the start failed.
#include <sys/stat.h>
#include <cstdio>
#include "delvo/shell_record.h"
#include "sest32.h"
#include "uimono_fixture.h"
#include "dialogs500.h"
#include "win/registry.h"

// Registered as N_SEST32.DLL in each SetUp and unregistered in TearDown.
const DelvoModuleTable* NVSest32ModuleTable();

namespace {

// Each test gets its own temp folder and the module registered. Shell records are cleared and
// launching is turned off, so a test reads back what the launcher asked to start through
// StartedPrograms.
class Launch500 : public UiMonoFixture {
protected:
    void SetUp() override {
        UiMonoFixture::SetUp();
        // Parameter files are counted in the temp folder: one of this test's
        // own, so other tests running at the same time do not change the count.
        savedTemp_ = delvo::config::TempFolder();
        delvo::config::SetTempFolder(dir_ + "/temp");
        DelvoRegisterModule("N_SEST32.DLL", NVSest32ModuleTable());
        delvo::shell::ClearRecords();
        delvo::shell::SetLaunch(false);
    }
    void TearDown() override {
        delvo::shell::SetLaunch(true);
        delvo::shell::ClearRecords();
        DelvoRegisterModule("N_SEST32.DLL", nullptr);
        delvo::config::SetTempFolder(savedTemp_);
        UiMonoFixture::TearDown();
    }
    std::string savedTemp_;
    // The monitor product's programs as files the system could start.
    void serve(const std::string& monitor = "mon.exe") {
        for (const char* p : {"mon.exe", "pref.exe", "doc.exe", "setup.exe", "nvupdate.exe", "qtmdtail.exe"})
            program(p);
        ASSERT_TRUE(sest32::WriteServedFile({{"*", {"info.ini", monitor, "pref.exe", "doc.exe", "setup.exe"}}}));
    }
    // Writes a shell header and marks the file 0755, so the path names a file that could be
    // started. A failed fopen is not reported; chmod then acts on a missing path.
    std::string program(const std::string& name) {
        const std::string path = dir_ + "/" + name;
        FILE* f = fopen(path.c_str(), "w");
        if (f) {
            fputs("#!/bin/sh\n", f);
            fclose(f);
        }
        chmod(path.c_str(), 0755);
        return path;
    }
    // Returns at most 4096 bytes, including the NUL the launcher writes after the text. Returns
    // "<missing>" when the file cannot be opened.
    static std::string fileBytes(const std::string& path) {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return "<missing>";
        std::string out(4096, '\0');
        DWORD got = 0;
        ReadFile(h, out.data(), DWORD(out.size()), &got, nullptr);
        CloseHandle(h);
        out.resize(got);
        return out;
    }
    // Counts NVA* files in the temp path, which is the prefix WriteParameterFile gives its files.
    // SetUp points the temp folder at this test's own directory.
    static int tempFiles() {
        CHAR dir[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, dir);
        WIN32_FIND_DATAA fd;
        HANDLE f = FindFirstFileA((std::string(dir) + "NVA*").c_str(), &fd);
        int n = 0;
        if (f != INVALID_HANDLE_VALUE) {
            do
                ++n;
            while (FindNextFileA(f, &fd));
            FindClose(f);
        }
        return n;
    }
};

TEST_F(Launch500, ModelWordIsTheDriverNamesSecondWord)
{
    EXPECT_EQ(NVModelWord("Norva Delvo-B Advanced"), "Delvo-B");
    EXPECT_EQ(NVModelWord("Norva Delvo-B"), "Delvo-B");
    EXPECT_EQ(NVModelWord("Norva"), "");
    // A single word and a null name both give an empty model word.
    EXPECT_EQ(NVModelWord(nullptr), "");
}

TEST_F(Launch500, NewerMonitorParameterFilesAndCommandLines)
{
    serve();
    HANDLE h = open("W2");
    // fileSwitch set means the command line was "/F \"file\"", which splits into "/F" and the
    // file. Null means the joined "/F:\"file\"" that modes 4 and above use.
    struct Case {
        int mode;
        const char* program;
        const char* fileText;   // without the NUL that ends it
        const char* fileSwitch;
    } cases[] = {
        {1, "mon.exe", "/P \"W2\"\n/D \"Norva Delvo-B Advanced\"\n/O \"LPT1:\"\n/M \"Delvo-B\"\n", "/F"},
        {2, "pref.exe", "/P \"W2\"\n/D \"Norva Delvo-B Advanced\"\n/O \"LPT1:\"\n/M \"Delvo-B\"\n", "/F"},
        {3, "doc.exe", "/P \"W2\"\n/D \"Norva Delvo-B Advanced\"\n/O \"LPT1:\"\n/M \"Delvo-B\"\n", "/F"},
        {4, "setup.exe", "/I:\"info.ini\"\n", nullptr},
        {5, "setup.exe", "/I:\"info.ini\"\n/NP", nullptr},
    };
    for (const Case& k : cases) {
        delvo::shell::ClearRecords();
        // Modes 4 and 5 never read the three names, so null is passed for them.
        const BOOL all = k.mode <= 3;
        ASSERT_EQ(NVBidiLaunchMonitor(h, k.mode, all ? "W2" : nullptr, all ? "Norva Delvo-B Advanced" : nullptr,
                                      all ? "LPT1:" : nullptr),
                  1)
            << k.mode;
        const auto started = delvo::shell::StartedPrograms();
        ASSERT_EQ(started.size(), 1u) << k.mode;
        const delvo::shell::Started& s = started[0];
        EXPECT_NE(s.program.find(k.program), std::string::npos) << s.program;
        EXPECT_EQ(s.show, SW_SHOW);
        std::string file;
        if (k.fileSwitch) {
            ASSERT_EQ(s.args.size(), 3u);
            EXPECT_EQ(s.args[1], "/F");
            file = s.args[2];
        } else {
            ASSERT_EQ(s.args.size(), 2u);
            ASSERT_EQ(s.args[1].rfind("/F:", 0), 0u) << s.args[1];
            // Drops the three characters of "/F:" to leave the path.
            file = s.args[1].substr(3);
        }
        // Mode 1 example: the driver "Norva Delvo-B Advanced" gives the /M word "Delvo-B". The
        // file ends with one NUL after the last newline.
        EXPECT_EQ(fileBytes(file), std::string(k.fileText) + '\0') << k.mode;
        // Removed at once, so the count taken for mode 6 sees only files that mode 6 writes.
        DeleteFileA(file.c_str());
    }
    // Mode 6: the update program of the driver directory, no file, no information library.
    delvo::shell::ClearRecords();
    const int files = tempFiles();
    // Mode 6 takes the printer name from the handle, not from the null arguments, and starts
    // nvupdate.exe directly.
    ASSERT_EQ(NVBidiLaunchMonitor(h, 6, nullptr, nullptr, nullptr), 1);
    const auto started = delvo::shell::StartedPrograms();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_NE(started[0].program.find("nvupdate.exe"), std::string::npos);
    EXPECT_EQ(started[0].args.size(), 3u);
    EXPECT_EQ(started[0].args.back(), "/S");
    EXPECT_EQ(tempFiles(), files);
    // Modes 0 and 7 start nothing.
    EXPECT_EQ(NVBidiLaunchMonitor(h, 0, "W2", "Norva Delvo-B Advanced", "LPT1:"), 0);
    EXPECT_EQ(NVBidiLaunchMonitor(h, 7, "W2", "Norva Delvo-B Advanced", "LPT1:"), 0);
}

TEST_F(Launch500, HostileNamesAndUnservedPrintersStartNothing)
{
    HANDLE h = open("W2");
    // Nothing is served yet, so NVBidiGetMonitorPath finds no record.
    EXPECT_EQ(NVBidiLaunchMonitor(h, 1, "W2", "Norva Delvo-B Advanced", "LPT1:"), 0);   // not served
    serve();
    // With a terminator this name would need 261 bytes; the tests show 260 characters refused and
    // 259 accepted.
    const std::string longName(260, 'x');
    // These ports are a quote that would end the quoted port early, a newline and a carriage
    // return that would split a parameter-file line, and an over-long name.
    for (const char* port : {"LPT1:\" /X \"", "FILE:\nrun", "a\rb", longName.c_str()})
        EXPECT_EQ(NVBidiLaunchMonitor(h, 1, "W2", "Norva Delvo-B Advanced", port), 0) << port;
    EXPECT_EQ(NVBidiLaunchMonitor(h, 1, "W\"2", "Norva Delvo-B Advanced", "LPT1:"), 0);
    EXPECT_EQ(NVBidiLaunchMonitor(h, 1, "W2", nullptr, "LPT1:"), 0);
    EXPECT_TRUE(delvo::shell::StartedPrograms().empty());
    // A name of 259 characters is still a name.
    EXPECT_EQ(NVBidiLaunchMonitor(h, 1, "W2", "Norva Delvo-B Advanced", std::string(259, 'p').c_str()), 1);
}

TEST_F(Launch500, FailedStartDeletesTheParameterFile)
{
    serve();
    HANDLE h = open("W2");
    // The second serve leaves mode 1 naming a file that was never written, so the start fails. The
    // launcher then deletes the parameter file it had just written.
    serve("missing.exe");   // the monitor program is not there: the start fails
    const int files = tempFiles();
    EXPECT_EQ(NVBidiLaunchMonitor(h, 1, "W2", "Norva Delvo-B Advanced", "LPT1:"), 0);
    EXPECT_EQ(tempFiles(), files);
}

// W1 takes the older monitor path. Until the QTMDtail registry value exists, NVBidiGetNVW2Program
// fails and the launch returns 0.
TEST_F(Launch500, OlderMonitorTakesTheRegistryProgramForEveryMode)
{
    HANDLE h = open("W1");
    EXPECT_EQ(NVBidiLaunchMonitor(h, 1, "W1", "Norva Delvo-A Advanced", "LPT1:"), 0);   // no QTMDtail
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\NORVA\\QBPrinter\\QTMCommon", 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    serve();
    const std::string path = delvo::config::ToWindowsPath(dir_ + "/qtmdtail.exe");
    RegSetValueExA(key, "QTMDtail", 0, REG_SZ, (const BYTE*)path.c_str(), DWORD(path.size() + 1));
    RegCloseKey(key);
    // Every mode gets the same command line from NVBidiLaunchNVW2: no /D switch and no parameter
    // file.
    for (int mode : {1, 2, 4, 6}) {
        delvo::shell::ClearRecords();
        ASSERT_EQ(NVBidiLaunchMonitor(h, mode, "W1", "Norva Delvo-A Advanced", "LPT1:"), 1) << mode;
        const auto started = delvo::shell::StartedPrograms();
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started[0].args,
                  (std::vector<std::string>{started[0].args[0], "/P", "W1", "/O", "LPT1:", "/M", "Delvo-A"}));
        EXPECT_NE(started[0].program.find("qtmdtail.exe"), std::string::npos);
    }
    // The quote check applies on the older path too.
    EXPECT_EQ(NVBidiLaunchMonitor(h, 1, "W1", "Norva Delvo-A Advanced", "LPT\"1:"), 0);
}

}  // namespace
