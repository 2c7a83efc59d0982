/*
 * Tests the module loader behind LoadLibrary, GetProcAddress, FreeLibrary, GetModuleFileName and
 * the resource and string lookups. Most tests use testmod, whose entry bumps TESTMOD_ATTACHED or
 * TESTMOD_DETACHED in the environment; Env reads those counters back. Other tests use tables
 * registered in the process. The fixture clears the counters before each test, and resets the test
 * hooks and platform settings after it, so forced failures, removed exports and registered tables
 * stay within one test. Many checks read GetLastError straight after the failing call, so the
 * order of statements matters.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include "delvo/platform_config.h"
#include "delvo/testhooks.h"
#include "windows.h"

namespace {

template <class F>
F As(FARPROC p) {
    // Going through void* lets this one template turn a FARPROC into whatever function-pointer
    // type the test calls through.
    return reinterpret_cast<F>(reinterpret_cast<void*>(p));
}

int Env(const char* name) {
    // An unset variable reads as 0, so a cleared counter means the entry never ran for that
    // reason.
    const char* v = getenv(name);
    return v ? atoi(v) : 0;
}

struct Modules : ::testing::Test {
    void SetUp() override {
        // The environment outlives loaded modules, so counts left by an earlier test would
        // otherwise shift every expected number.
        unsetenv("TESTMOD_ATTACHED");
        unsetenv("TESTMOD_DETACHED");
        unsetenv("TESTMOD_REFUSE");
    }
    void TearDown() override {
        // Undoes DelvoFailModuleLoad, DelvoRemoveExport and DelvoRegisterModule, and any path or
        // clock settings, so that the next test sees the plain loader.
        DelvoResetTestHooks();
        delvo::config::ResetAll();
    }
};

TEST_F(Modules, LoadsByBareNameInAnyCaseWithLoadCounts) {
    // The upper-case extension is accepted, and this first load runs the entry once with attach.
    HMODULE a = LoadLibraryA("testmod.DLL");
    ASSERT_NE(a, nullptr) << GetLastError();
    EXPECT_EQ(Env("TESTMOD_ATTACHED"), 1);
    HMODULE b = LoadLibraryW(u"TestMod");  // no extension: ".dll" is meant
    // A second load of a module already loaded gives the same handle and does not run the entry
    // again, so the count stays at 1.
    EXPECT_EQ(a, b);
    EXPECT_EQ(Env("TESTMOD_ATTACHED"), 1);
    // GetModuleHandle adds no count: two FreeLibrary calls below are enough to detach.
    EXPECT_EQ(GetModuleHandleA("TESTMOD.DLL"), a);

    auto add = As<int (*)(int, int)>(GetProcAddress(a, "TestAdd"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 3), 5);
    // Ordinal 1 is TestAdd's entry in the export table, so lookup by ordinal and lookup by name
    // give the same address.
    EXPECT_EQ(DelvoProc(add), GetProcAddress(a, MAKEINTRESOURCEA(1)));
    // Ordinal 7 has no name in the table and can only be reached by its number.
    auto twice = As<int (*)(int)>(GetProcAddress(a, MAKEINTRESOURCEA(7)));
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice(21), 42);
    // Not in the table: a real file still answers by name.
    EXPECT_NE(GetProcAddress(a, "TestOnlyByDlsym"), nullptr);
    // Lookup by name is case-sensitive, and both a wrong name and an absent ordinal fail with 127.
    EXPECT_EQ(GetProcAddress(a, "testadd"), nullptr);
    EXPECT_EQ(GetLastError(), 127u);
    EXPECT_EQ(GetProcAddress(a, MAKEINTRESOURCEA(2)), nullptr);
    EXPECT_EQ(GetLastError(), 127u);

    // This drops one of the two counts, so detach has not run yet.
    EXPECT_TRUE(FreeLibrary(b));
    EXPECT_EQ(Env("TESTMOD_DETACHED"), 0);
    // The last count goes, so the entry runs once with detach.
    EXPECT_TRUE(FreeLibrary(a));
    EXPECT_EQ(Env("TESTMOD_DETACHED"), 1);
    EXPECT_EQ(GetModuleHandleA("testmod"), nullptr);
    // An unloaded module is looked up in vain with the same 126 that a failed load sets.
    EXPECT_EQ(GetLastError(), 126u);
    EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST_F(Modules, LoadsByPathAndReportsItsFileName) {
    std::string dir = delvo::config::DriverDirectory();
    // Builds the Windows spelling of the driver directory, so the load goes by full path rather
    // than by search.
    std::string path = delvo::config::ToWindowsPath(dir) + "\\testmod.dll";
    HMODULE h = LoadLibraryA(path.c_str());
    ASSERT_NE(h, nullptr) << path;
    // Loading by bare name after loading by path reaches the same module; the two FreeLibrary
    // calls at the end balance these two loads.
    EXPECT_EQ(LoadLibraryA("TESTMOD"), h);  // the same module by its name
    char name[MAX_PATH];
    DWORD n = GetModuleFileNameA(h, name, MAX_PATH);
    ASSERT_GT(n, 0u);
    // Both sides are turned into Linux paths, since drive letter and separator spelling may differ
    // between them.
    EXPECT_EQ(delvo::config::ToLinuxPath(name), delvo::config::ToLinuxPath(path));
    char small[5];
    // With room for 5, it returns 5, sets 122 and keeps 4 characters plus the terminator.
    EXPECT_EQ(GetModuleFileNameA(h, small, 5), 5u);
    EXPECT_EQ(GetLastError(), 122u);
    EXPECT_EQ(strlen(small), 4u);
    // A null handle names the test executable itself.
    EXPECT_GT(GetModuleFileNameA(nullptr, name, MAX_PATH), 0u);
    EXPECT_NE(strstr(name, "winplat_tests"), nullptr);
    FreeLibrary(h);
    FreeLibrary(h);
    EXPECT_EQ(Env("TESTMOD_DETACHED"), 1);
}

TEST_F(Modules, FailuresSetTheSystemsCodes) {
    // An unknown module name fails with 126.
    EXPECT_EQ(LoadLibraryA("nosuchmodule.dll"), nullptr);
    EXPECT_EQ(GetLastError(), 126u);
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    // The file sits next to the test executable; it exists but is not a library, so the load fails
    // with 193 rather than 126.
    std::string notALibrary = std::string(self) + ".txt";
    HANDLE f = CreateFileA(notALibrary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    CloseHandle(f);
    EXPECT_EQ(LoadLibraryA(notALibrary.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), 193u);
    DeleteFileA(notALibrary.c_str());
    // With TESTMOD_REFUSE set, the entry returns FALSE on attach; the load fails and leaves no
    // module loaded.
    setenv("TESTMOD_REFUSE", "1", 1);
    EXPECT_EQ(LoadLibraryA("testmod.dll"), nullptr);  // the entry said FALSE
    EXPECT_EQ(GetModuleHandleA("testmod.dll"), nullptr);
    unsetenv("TESTMOD_REFUSE");

    // The forced failure matches names in any case and with or without ".dll"; it is cleared below
    // through a differently cased name.
    DelvoFailModuleLoad("TESTMOD.DLL", TRUE);
    EXPECT_EQ(LoadLibraryA("testmod"), nullptr);
    EXPECT_EQ(GetLastError(), 126u);
    DelvoFailModuleLoad("testmod.dll", FALSE);
    HMODULE h = LoadLibraryA("testmod");
    ASSERT_NE(h, nullptr);
    // Removing TestAdd by name hides its name but not its ordinal: ordinal 1 still resolves below.
    DelvoRemoveExport("testmod.dll", "TestAdd");
    DelvoRemoveExport("testmod.dll", MAKEINTRESOURCEA(7));
    EXPECT_EQ(GetProcAddress(h, "TestAdd"), nullptr);
    EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCEA(7)), nullptr);
    EXPECT_EQ(GetLastError(), 127u);
    EXPECT_NE(GetProcAddress(h, MAKEINTRESOURCEA(1)), nullptr);
    FreeLibrary(h);
}

int StandIn() { return 7; }
int attaches = 0, detaches = 0;
// Any reason other than attach counts as a detach.
BOOL StandInEntry(HINSTANCE, DWORD reason, LPVOID) {
    (reason == DLL_PROCESS_ATTACH ? attaches : detaches)++;
    return TRUE;
}

TEST_F(Modules, RegisteredTablesComeBeforeFiles) {
    // Static, so the export and the table outlive this call while they are registered and looked
    // up.
    static const DelvoExport exports[] = {{"StandIn", 3, DelvoProc(&StandIn)}};
    // Same order as testmod's table: the exports and their count, the resources and their count,
    // the strings and their count, then the entry.
    static const DelvoModuleTable table = {exports, 1, nullptr, 0, nullptr, 0, &StandInEntry};
    DelvoRegisterModule("TestMod.dll", &table);
    // The directory is ignored: the file name matches the registered name in any case, and the
    // table wins over testmod's file, so TestAdd is absent.
    HMODULE h = LoadLibraryA("C:\\anywhere\\TESTMOD.DLL");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(attaches, 1);
    EXPECT_EQ(GetProcAddress(h, "TestAdd"), nullptr);
    EXPECT_EQ(As<int (*)()>(GetProcAddress(h, MAKEINTRESOURCEA(3)))(), 7);
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_EQ(detaches, 1);
    DelvoRegisterModule("testmod.dll", nullptr);
    // testmod's own entry never ran while the table stood in for it.
    EXPECT_EQ(Env("TESTMOD_ATTACHED"), 0);

    // Making a module from the same table under the same name in any case returns the one handle,
    // and GetModuleHandle finds it without the extension.
    HMODULE own = DelvoModuleFromTable("linked.dll", &table);
    EXPECT_EQ(DelvoModuleFromTable("LINKED.DLL", &table), own);
    EXPECT_EQ(GetModuleHandleA("linked"), own);
    EXPECT_NE(GetProcAddress(own, "StandIn"), nullptr);
}

TEST_F(Modules, FindsResourcesByNumberAndName) {
    HMODULE h = LoadLibraryA("testmod.dll");
    ASSERT_NE(h, nullptr);
    // Name comes before type here: name 1 of type 513 is testmod's five-byte block, whose last
    // byte is 5.
    HRSRC r = FindResourceA(h, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(513));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(SizeofResource(h, r), 5u);
    auto* bytes = static_cast<const unsigned char*>(LockResource(LoadResource(h, r)));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[4], 5);
    // "#n" strings name the same numeric ids.
    EXPECT_EQ(FindResourceA(h, "#1", "#513"), r);

    // String names match in any case ("GREETING" finds "Greeting"), and the size leaves out the
    // terminator.
    HRSRC t = FindResourceW(h, u"GREETING", u"text");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(LockResource(LoadResource(h, t))), SizeofResource(h, t)),
              "text resource");
    // An entry with no data is still found, with size 0.
    HRSRC empty = FindResourceA(h, MAKEINTRESOURCEA(2), MAKEINTRESOURCEA(514));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SizeofResource(h, empty), 0u);

    // Type 513 exists but name 2 does not, which gives 1814; type 600 does not exist at all, which
    // gives 1813.
    EXPECT_EQ(FindResourceA(h, MAKEINTRESOURCEA(2), MAKEINTRESOURCEA(513)), nullptr);
    EXPECT_EQ(GetLastError(), 1814u);
    EXPECT_EQ(FindResourceA(h, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(600)), nullptr);
    EXPECT_EQ(GetLastError(), 1813u);
    FreeLibrary(h);
}

TEST_F(Modules, StringBlocksAndLoadString) {
    HMODULE h = LoadLibraryA("testmod.dll");
    ASSERT_NE(h, nullptr);
    // Block 1 holds ids 0..15: "First" at 1, "Fifteen" at 15.
    HRSRC r = FindResourceA(h, MAKEINTRESOURCEA(1), RT_STRING);
    ASSERT_NE(r, nullptr);
    // Each of the 16 slots holds a length word and then that many characters, so 16 + 5 + 7 = 28
    // words, or 56 bytes.
    EXPECT_EQ(SizeofResource(h, r), (16 + 5 + 7) * 2u);
    auto* block = static_cast<const WCHAR*>(LockResource(LoadResource(h, r)));
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[1], 5);
    EXPECT_EQ(std::u16string(block + 2, 5), u"First");
    // Block 2 holds ids 16..31, which include "Sixteen"; no id falls in block 3.
    EXPECT_NE(FindResourceA(h, MAKEINTRESOURCEA(2), RT_STRING), nullptr);
    EXPECT_EQ(FindResourceA(h, MAKEINTRESOURCEA(3), RT_STRING), nullptr);

    WCHAR w[32];
    // The result counts characters without the terminator; a 4-character buffer keeps 3 of them
    // plus the terminator.
    EXPECT_EQ(LoadStringW(h, 15, w, 32), 7);
    EXPECT_EQ(std::u16string(w), u"Fifteen");
    EXPECT_EQ(LoadStringW(h, 15, w, 4), 3);
    EXPECT_EQ(std::u16string(w), u"Fif");
    // Id 2 lies in a present block but is empty, and id 99 lies in an absent block; both give 0.
    EXPECT_EQ(LoadStringW(h, 2, w, 32), 0);
    EXPECT_EQ(LoadStringW(h, 99, w, 32), 0);
    const WCHAR* direct = nullptr;
    // A zero size makes the buffer receive a pointer into the block itself, whose text has no
    // terminator, so it is read with the returned length.
    EXPECT_EQ(LoadStringW(h, 16, reinterpret_cast<LPWSTR>(&direct), 0), 7);
    EXPECT_EQ(std::u16string(direct, 7), u"Sixteen");

    char a[32];
    // The A form converts to the ANSI code page: é becomes the single byte \xe9, giving 12
    // characters; with 5 bytes, 4 are kept.
    EXPECT_EQ(LoadStringA(h, 10300, a, 32), 12);
    EXPECT_STREQ(a, "Caf\xe9 au lait");
    EXPECT_EQ(LoadStringA(h, 10300, a, 5), 4);
    EXPECT_STREQ(a, "Caf\xe9");
    FreeLibrary(h);
}

}  // namespace
