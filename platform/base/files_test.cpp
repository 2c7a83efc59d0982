/*
 * Exercises the Windows-style file layer against a scratch drive from the ScratchDrive fixture,
 * where OnC turns a relative name into the Linux path behind C: and root is the scratch folder.
 * Each test sets up files directly on Linux, then calls the Windows API and checks both the
 * results and the codes GetLastError reports. The tests cover path mapping and case-insensitive
 * lookup, CreateFileA dispositions and share modes, reading, writing and seeking, delete-on-close,
 * copy, move and directory calls, wildcard searches, temp names, drive types and the private temp
 * folder.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <fstream>
#include <string>
#include "test_support.h"

namespace {

// Reads through the Linux path, outside the API under test, so results can be checked on their
// own; a missing file gives an empty string because the stream fails and the iterator starts at
// its end.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates or replaces the file through the Linux path to set up what the API is then expected to
// find.
void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

using Files = delvo::test::ScratchDrive;

// All three spellings must resolve to the one file whose on-disk case is Data/Forms/Logo.OVC.
TEST_F(Files, WindowsPathsMapThroughDrivesAndMatchCaseInsensitively) {
    std::filesystem::create_directories(OnC("Data/Forms"));
    Put(OnC("Data/Forms/Logo.OVC"), "form");
    EXPECT_EQ(delvo::config::ToLinuxPath("c:\\DATA\\forms\\logo.ovc"), OnC("Data/Forms/Logo.OVC"));
    // A new file keeps the name given, in the folder that exists.
    EXPECT_EQ(delvo::config::ToLinuxPath("C:\\data\\FORMS\\New.txt"), OnC("Data/Forms/New.txt"));
    // A drive letter with no mapping gives an empty path.
    EXPECT_EQ(delvo::config::ToLinuxPath("Q:\\x"), "");
    // ".." stops at the drive's root, as on the system: nothing outside the drive.
    EXPECT_EQ(delvo::config::ToLinuxPath("C:\\..\\..\\data\\.\\forms\\..\\Forms\\logo.ovc"),
              OnC("Data/Forms/Logo.OVC"));
    // The reverse mapping keeps the case found on disk.
    EXPECT_EQ(delvo::config::ToWindowsPath(OnC("Data")), "C:\\Data");
    // A rooted path without a drive is the Linux path.
    EXPECT_EQ(delvo::config::ToLinuxPath(delvo::config::ToWindowsPath("/usr/lib")), "/usr/lib");

    // An all-uppercase name shows that the case-insensitive lookup also applies through
    // CreateFileA.
    HANDLE h = CreateFileA("C:\\DATA\\FORMS\\LOGO.OVC", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buf[8] = {};
    DWORD n = 0;
    EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "form");
    EXPECT_TRUE(CloseHandle(h));
    // The first close erased the table entry, so closing again fails and sets 6.
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), 6u);
}

// Each row gives a disposition, whether f.bin exists beforehand, whether the open succeeds and the
// last error afterwards; a success still reports 183 when an existing file was opened or
// overwritten, and 0 shows that other successes clear the last error.
TEST_F(Files, DispositionsAndErrors) {
    struct Case {
        DWORD disposition;
        bool exists;
        bool opens;
        DWORD error;
    } cases[] = {
        {CREATE_NEW, false, true, 0},       {CREATE_NEW, true, false, 80},
        {CREATE_ALWAYS, false, true, 0},    {CREATE_ALWAYS, true, true, 183},
        {OPEN_EXISTING, false, false, 2},   {OPEN_EXISTING, true, true, 0},
        {OPEN_ALWAYS, false, true, 0},      {OPEN_ALWAYS, true, true, 183},
        {TRUNCATE_EXISTING, false, false, 2}, {TRUNCATE_EXISTING, true, true, 0},
    };
    for (const auto& c : cases) {
        // Clears the file left by the previous row so that only the exists flag decides the
        // starting state.
        std::remove(OnC("f.bin").c_str());
        if (c.exists) Put(OnC("f.bin"), "12345");
        HANDLE h = CreateFileA("C:\\f.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition, 0, nullptr);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << c.disposition << " " << c.exists;
        EXPECT_EQ(GetLastError(), c.error) << c.disposition << " " << c.exists;
        if (h == INVALID_HANDLE_VALUE) continue;
        // Only the two opening dispositions keep the 5 bytes; CREATE_ALWAYS and TRUNCATE_EXISTING
        // leave an existing file empty, and a new file is empty too.
        bool keeps = c.exists && (c.disposition == OPEN_EXISTING || c.disposition == OPEN_ALWAYS);
        EXPECT_EQ(GetFileSize(h, nullptr), keeps ? 5u : 0u) << c.disposition;
        CloseHandle(h);
    }
    // A missing folder gives 3, unlike the 2 for a missing file in an existing folder.
    EXPECT_EQ(CreateFileA("C:\\nodir\\f.bin", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), 3u);
    // A directory cannot be opened as a file and gives 5.
    EXPECT_EQ(CreateFileA("C:\\", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), 5u);
}

// The first handle shares nothing, so while it is open any other open fails with 32, even under
// another case of the name, and so does a delete.
TEST_F(Files, ShareModesAreEnforcedBetweenHandles) {
    HANDLE exclusive = CreateFileA("C:\\s.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreateFileA("C:\\S.BIN", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                          nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), 32u);
    EXPECT_FALSE(DeleteFileA("C:\\s.bin"));
    EXPECT_EQ(GetLastError(), 32u);
    CloseHandle(exclusive);

    // Two readers that both share reading can coexist, but a writer is refused because the open
    // handles grant no write sharing, whatever the writer's own share mode allows.
    HANDLE reader = CreateFileA("C:\\s.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    HANDLE second = CreateFileA("C:\\s.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(second, INVALID_HANDLE_VALUE);  // readers that share reading
    EXPECT_EQ(CreateFileA("C:\\s.bin", GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);  // the readers do not share writing
    EXPECT_EQ(GetLastError(), 32u);
    CloseHandle(reader);
    CloseHandle(second);
}

TEST_F(Files, ReadWriteSeekTruncateAndInformation) {
    HANDLE h = CreateFileA("C:\\rw.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(h, "abcdefgh", 8, &n, nullptr));
    EXPECT_EQ(n, 8u);
    // After 8 bytes, moving 3 back from the end puts the pointer at 5, so the next read returns
    // the last three bytes.
    EXPECT_EQ(SetFilePointer(h, -3, nullptr, FILE_END), 5u);
    char buf[8] = {};
    EXPECT_TRUE(ReadFile(h, buf, 8, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "fgh");
    EXPECT_TRUE(ReadFile(h, buf, 8, &n, nullptr));  // at the end: TRUE, nothing read
    EXPECT_EQ(n, 0u);
    // A move to before the start fails with INVALID_SET_FILE_POINTER and 131.
    EXPECT_EQ(SetFilePointer(h, -10, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), 131u);
    EXPECT_EQ(SetFilePointer(h, 4, nullptr, FILE_BEGIN), 4u);
    // The file is cut at the pointer, so its size drops from 8 to 4.
    EXPECT_TRUE(SetEndOfFile(h));
    // high starts at 7 to prove that GetFileSize writes the upper half rather than leaving it
    // untouched.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(h, &high), 4u);
    EXPECT_EQ(high, 0u);
    BY_HANDLE_FILE_INFORMATION info;
    ASSERT_TRUE(GetFileInformationByHandle(h, &info));
    EXPECT_EQ(info.nFileSizeLow, 4u);
    SYSTEMTIME written, now;
    FileTimeToSystemTime(&info.ftLastWriteTime, &written);
    GetSystemTime(&now);
    // Comparing only the year checks the timestamp conversion without depending on the exact
    // clock.
    EXPECT_EQ(written.wYear, now.wYear);
    CloseHandle(h);

    HANDLE ro = CreateFileA("C:\\rw.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // A handle opened only for reading refuses writes with 5.
    EXPECT_FALSE(WriteFile(ro, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), 5u);
    CloseHandle(ro);
    // After CloseHandle the same value is no longer a handle and gives 6.
    EXPECT_FALSE(ReadFile(ro, buf, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), 6u);
}

TEST_F(Files, DeleteOnCloseCopyMoveAndAttributes) {
    // With FILE_FLAG_DELETE_ON_CLOSE the file exists while the handle is open and is gone once it
    // closes, after which GetFileAttributesA reports 2.
    HANDLE h = CreateFileA("C:\\gone.tmp", GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_NE(GetFileAttributesA("C:\\gone.tmp"), INVALID_FILE_ATTRIBUTES);
    CloseHandle(h);
    EXPECT_EQ(GetFileAttributesA("C:\\gone.tmp"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), 2u);

    Put(OnC("a.txt"), "alpha");
    EXPECT_TRUE(CreateDirectoryA("C:\\Sub", nullptr));
    // A name that differs only in case matches the existing folder, so creation fails with 183.
    EXPECT_FALSE(CreateDirectoryA("C:\\sub", nullptr));
    EXPECT_EQ(GetLastError(), 183u);
    EXPECT_EQ(GetFileAttributesA("C:\\SUB") & FILE_ATTRIBUTE_DIRECTORY, DWORD(FILE_ATTRIBUTE_DIRECTORY));
    // With bFailIfExists TRUE the first copy succeeds; the second targets the same file under
    // another case and fails with 80.
    EXPECT_TRUE(CopyFileA("C:\\A.TXT", "C:\\sub\\b.txt", TRUE));
    EXPECT_EQ(Slurp(OnC("Sub/b.txt")), "alpha");
    EXPECT_FALSE(CopyFileA("C:\\a.txt", "C:\\sub\\B.TXT", TRUE));
    EXPECT_EQ(GetLastError(), 80u);
    EXPECT_FALSE(CopyFileA("C:\\none.txt", "C:\\x.txt", FALSE));
    EXPECT_EQ(GetLastError(), 2u);
    // MoveFileA does not overwrite: an existing target gives 183.
    EXPECT_FALSE(MoveFileA("C:\\a.txt", "C:\\sub\\b.txt"));
    EXPECT_EQ(GetLastError(), 183u);
    EXPECT_TRUE(MoveFileA("C:\\a.txt", "C:\\sub\\c.txt"));
    // A folder that still holds files cannot be removed (145); once it is emptied,
    // RemoveDirectoryA succeeds.
    EXPECT_FALSE(RemoveDirectoryA("C:\\sub"));
    EXPECT_EQ(GetLastError(), 145u);
    EXPECT_TRUE(DeleteFileA("C:\\sub\\B.TXT"));
    EXPECT_TRUE(DeleteFileA("C:\\sub\\c.txt"));
    EXPECT_FALSE(DeleteFileA("C:\\sub\\c.txt"));
    EXPECT_EQ(GetLastError(), 2u);
    EXPECT_TRUE(RemoveDirectoryA("C:\\sub"));
}

TEST_F(Files, FindWithWildcardsAndTimes) {
    for (const char* name : {"DSP1.tmp", "dsp22.TMP", "other.tmp", "DSP3.txt"}) Put(OnC(name), "x");
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};  // 2001-09-09
    // Backdating DSP1.tmp lets the search result prove that ftLastWriteTime comes from the file's
    // modification time.
    utimensat(AT_FDCWD, OnC("DSP1.tmp").c_str(), old, 0);
    WIN32_FIND_DATAA data;
    // Patterns match case-insensitively, so dsp*.tmp matches DSP1.tmp and dsp22.TMP but not
    // DSP3.txt or other.tmp; the test expects them in this order.
    HANDLE f = FindFirstFileA("C:\\dsp*.tmp", &data);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    std::vector<std::string> names{data.cFileName};
    SYSTEMTIME st;
    FileTimeToSystemTime(&data.ftLastWriteTime, &st);
    EXPECT_EQ(st.wYear, 2001);
    while (FindNextFileA(f, &data)) names.push_back(data.cFileName);
    // The end of a listing shows as FindNextFileA returning FALSE with 18.
    EXPECT_EQ(GetLastError(), 18u);
    EXPECT_TRUE(FindClose(f));
    EXPECT_EQ(names, (std::vector<std::string>{"DSP1.tmp", "dsp22.TMP"}));
    // The ? stands for exactly one character, so dsp22.TMP drops out, and .* accepts any
    // extension.
    f = FindFirstFileA("C:\\DSP?.*", &data);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, "DSP1.tmp");
    EXPECT_TRUE(FindNextFileA(f, &data));
    EXPECT_STREQ(data.cFileName, "DSP3.txt");
    EXPECT_FALSE(FindNextFileA(f, &data));
    FindClose(f);
    // No match in an existing folder gives 2; a missing folder gives 3.
    EXPECT_EQ(FindFirstFileA("C:\\*.none", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), 2u);
    EXPECT_EQ(FindFirstFileA("C:\\nodir\\*", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), 3u);
}

// The driver directory lies in the build tree: listing it works whatever
// inode numbers and offsets that file system hands out (a 32-bit build
// without 64-bit offsets sees an empty folder on many of them).
TEST_F(Files, FindListsAFolderOnTheBuildsOwnFileSystem) {
    // DELVO_DRIVER_DIR must be set in the environment; without it the test fails rather than
    // skipping.
    const char* dir = getenv("DELVO_DRIVER_DIR");
    ASSERT_NE(dir, nullptr);
    delvo::config::MapDrive('D', dir);
    WIN32_FIND_DATAA data;
    HANDLE f = FindFirstFileA("D:\\*.DLL", &data);
    ASSERT_NE(f, INVALID_HANDLE_VALUE) << GetLastError();
    bool sawTestModule = false;
    do {
        // The entry must come back in its on-disk case even though the pattern is upper case.
        sawTestModule = sawTestModule || std::string(data.cFileName) == "TESTMOD.dll";
    } while (FindNextFileA(f, &data));
    EXPECT_EQ(GetLastError(), 18u);
    FindClose(f);
    EXPECT_TRUE(sawTestModule);
}

TEST_F(Files, TempFilesAndFolders) {
    char path[MAX_PATH];
    DWORD len = GetTempPathA(MAX_PATH, path);
    ASSERT_GT(len, 0u);
    EXPECT_EQ(path[len - 1], '\\');
    // When the buffer is too small, the return is the size needed including the terminating NUL,
    // one more than the length returned on success.
    EXPECT_EQ(GetTempPathA(2, path), len + 1);
    GetTempPathA(MAX_PATH, path);
    char name[MAX_PATH], other[MAX_PATH];
    // With 0 as the number, a number is chosen, the file is created and the number is returned;
    // only three prefix characters are used, so NVBX and NVB both give names starting with NVB,
    // yet the two calls still give different names.
    UINT u = GetTempFileNameA(path, "NVBX", 0, name);
    ASSERT_NE(u, 0u);
    UINT v = GetTempFileNameA(path, "NVB", 0, other);
    ASSERT_NE(v, 0u);
    EXPECT_STRNE(name, other);
    std::string full = name;
    std::string base = full.substr(full.rfind('\\') + 1);
    EXPECT_EQ(base.substr(0, 3), "NVB");
    EXPECT_EQ(base.substr(base.size() - 4), ".TMP");
    char hex[8];
    snprintf(hex, sizeof hex, "%X", u);
    // The name is the prefix, the returned number in upper-case hex, then .TMP; a return of 0x1A3,
    // for example, gives NVB1A3.TMP.
    EXPECT_EQ(base, std::string("NVB") + hex + ".TMP");
    EXPECT_NE(GetFileAttributesA(name), INVALID_FILE_ATTRIBUTES);  // the file exists
    // A folder that does not exist makes the call fail with 0.
    EXPECT_EQ(GetTempFileNameA("C:\\missing", "NVB", 0, name), 0u);

    char win[MAX_PATH];
    UINT w = GetWindowsDirectoryA(win, MAX_PATH);
    EXPECT_EQ(std::string(win, w), "C:\\WINDOWS");
    EXPECT_EQ(GetFileAttributesA(win) & FILE_ATTRIBUTE_DIRECTORY, DWORD(FILE_ATTRIBUTE_DIRECTORY));
    // As with GetTempPathA, a buffer that is too small gets the length plus one for the NUL.
    EXPECT_EQ(GetWindowsDirectoryA(win, 3), w + 1);
    WCHAR sys[MAX_PATH];
    // 19 is the length of C:\WINDOWS\system32 without its NUL.
    EXPECT_EQ(GetSystemDirectoryW(sys, MAX_PATH), 19u);
    EXPECT_EQ(std::u16string(sys), u"C:\\WINDOWS\\system32");

    // Mapping N with true as the third argument makes it report as a remote drive; a UNC root also
    // reports remote, and an unmapped letter has no root.
    delvo::config::MapDrive('N', root + "/c", true);
    EXPECT_EQ(GetDriveTypeA("C:\\"), UINT(DRIVE_FIXED));
    EXPECT_EQ(GetDriveTypeA("n:\\"), UINT(DRIVE_REMOTE));
    EXPECT_EQ(GetDriveTypeA("\\\\server\\share\\"), UINT(DRIVE_REMOTE));
    EXPECT_EQ(GetDriveTypeA("Q:\\"), UINT(DRIVE_NO_ROOT_DIR));
    EXPECT_TRUE(delvo::config::IsRemotePath("\\\\srv\\forms\\a.ovc"));
    EXPECT_FALSE(delvo::config::IsRemotePath("C:\\forms\\a.ovc"));
}

}  // namespace

namespace {

// A world-writable folder is planted under the name a default temp folder would take, so
// TempFolder must choose a sibling that starts with that name plus "-" and has no group or other
// permission bits.
TEST_F(Files, DefaultTempFolderIsPrivateToTheUser) {
    const char* oldTmp = getenv("TMPDIR");
    std::string saved = oldTmp ? oldTmp : "";
    setenv("TMPDIR", root.c_str(), 1);
    unsetenv("DELVO_TEMP_DIR");
    std::string planted = root + "/delvo-" + std::to_string(getuid());
    mkdir(planted.c_str(), 0777);
    chmod(planted.c_str(), 0777);  // as if another user had made it first
    // Clears the cached configuration so that TempFolder reads TMPDIR again.
    delvo::config::ResetAll();
    std::string folder = delvo::config::TempFolder();
    EXPECT_NE(folder, planted);
    EXPECT_EQ(folder.rfind(planted + "-", 0), 0u);
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
    // Restores TMPDIR for later tests; DELVO_TEMP_DIR stays unset.
    if (oldTmp) setenv("TMPDIR", saved.c_str(), 1);
    else unsetenv("TMPDIR");
}

}  // namespace
