/*
 * Exercises named and file-backed memory mappings on the ScratchDrive fixture, used here as
 * Mapping. A named mapping is checked across a fork: the child finds the parent's object by name,
 * each side sees the other's writes, and the name stops resolving once its creator closes it. One
 * test plants an object others may write under the name it expects a mapping to use, and checks
 * that creating and opening both refuse it. File mappings must reject an empty file, keep views
 * within the offset and length limits, write through to the file, and follow the file handle's
 * access.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstring>
#include <string>
#include "test_support.h"

namespace {

using Mapping = delvo::test::ScratchDrive;

TEST_F(Mapping, NamedMemoryIsSharedWithAChildProcess) {
    // The pid keeps parallel runs of this test from meeting on one name.
    std::string name = "Driver Page Shared Memory test " + std::to_string(getpid());
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), 2u);
    // No file is behind this 65536-byte object; error 0 afterwards shows the object is new rather
    // than an existing one of that name.
    HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536, name.c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetLastError(), 0u);
    // A length of 0 maps the whole object, so index 65535 is reachable and starts zeroed.
    auto* view = static_cast<char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view[65535], 0);
    strcpy(view, "from parent");

    // The child works only through the name, not the parent's handle or view, so the test shows
    // that the name reaches the same memory.
    pid_t child = fork();
    if (child == 0) {
        // The child opens the mapping by name, reads and answers.
        HANDLE o = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
        // Only the first 4096 bytes are mapped, which is enough for offset 100; the outcome
        // returns to the parent through the exit status.
        char* v = o ? static_cast<char*>(MapViewOfFile(o, FILE_MAP_WRITE, 0, 0, 4096)) : nullptr;
        int ok = v && strcmp(v, "from parent") == 0;
        if (v) strcpy(v + 100, "from child");
        // _exit skips the atexit handlers and static destructors the child inherited through fork.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The child's write at offset 100 shows up in the parent's view, so the memory is shared
    // rather than copied.
    EXPECT_STREQ(view + 100, "from child");

    // Creating a name that exists still returns a handle, and error 183 marks it as the existing
    // object.
    HANDLE again = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536, name.c_str());
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(GetLastError(), 183u);
    CloseHandle(again);

    EXPECT_TRUE(UnmapViewOfFile(view));
    // A second unmap of the same address fails because the view is already gone.
    EXPECT_FALSE(UnmapViewOfFile(view));
    // `again` was closed above, so this drops the last handle on the object.
    EXPECT_TRUE(CloseHandle(m));
    // The creator's last reference takes the name away.
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str()), nullptr);
}

TEST_F(Mapping, AnObjectOpenToOthersIsRefused) {
    // Someone planted an object of our name that others may write: it is
    // not ours, so neither creating nor opening the name hands it out.
    std::string name = "Planted" + std::to_string(getpid());
    // This is the shm_open name the test expects a mapping called `name` to use for this user; the
    // planted object only matters if that scheme holds.
    std::string shm = "/delvo-" + std::to_string(getuid()) + "-" + name;
    // O_EXCL makes sure the object is created here. fchmod then sets 0666 because shm_open's mode
    // passes through the umask.
    int fd = shm_open(shm.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(fchmod(fd, 0666), 0);
    ASSERT_EQ(ftruncate(fd, 4096), 0);
    // Both calls fail with error 5 instead of adopting the planted object.
    EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), 5u);
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), 5u);
    close(fd);
    shm_unlink(shm.c_str());
}

TEST_F(Mapping, NamesAreSanitisedWithoutCollisions) {
    // "N_QTMS_a/b" and "N_QTMS_a_b" must give two objects, so any rewriting of '/' has to stay
    // one-to-one.
    HANDLE a = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "N_QTMS_a/b");
    HANDLE b = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "N_QTMS_a_b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(GetLastError(), 0u);  // a different object
    CloseHandle(a);
    CloseHandle(b);
}

TEST_F(Mapping, FileViewsReadAndWriteTheFile) {
    // Share mode 0 causes no conflict, because this handle is closed before the file is reopened
    // below.
    HANDLE f = CreateFileA("C:\\page.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    // A size of 0 means the file's own size, and a zero-length file leaves nothing to map, hence
    // error 1006.
    EXPECT_EQ(CreateFileMappingA(f, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);  // empty file
    EXPECT_EQ(GetLastError(), 1006u);
    DWORD n;
    WriteFile(f, "page data", 9, &n, nullptr);
    // The file now holds 9 bytes, so the mapping covers exactly those.
    HANDLE m = CreateFileMappingA(f, nullptr, PAGE_READWRITE, 0, 0, nullptr);
    ASSERT_NE(m, nullptr);
    CloseHandle(f);  // the mapping keeps the file
    auto* v = static_cast<char*>(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(std::string(v, 9), "page data");
    EXPECT_EQ(MapViewOfFile(m, FILE_MAP_READ, 0, 100, 0), nullptr);  // not on the granularity
    EXPECT_EQ(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 10), nullptr);   // past the end
    v[0] = 'P';
    // The mapping handle is closed before the view is unmapped; the view stays usable and its
    // write still reaches the file.
    CloseHandle(m);
    EXPECT_TRUE(UnmapViewOfFile(v));
    // A fresh read-only handle reads back what the view wrote.
    HANDLE r = CreateFileA("C:\\page.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    char buf[9];
    ReadFile(r, buf, 9, &n, nullptr);
    EXPECT_EQ(std::string(buf, 9), "Page data");
    // A read-write mapping needs a writable file handle, so this fails with error 5.
    EXPECT_EQ(CreateFileMappingA(r, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), 5u);
    HANDLE ro = CreateFileMappingA(r, nullptr, PAGE_READONLY, 0, 0, nullptr);
    EXPECT_NE(ro, nullptr);
    // A read-only mapping cannot hand out a writable view.
    EXPECT_EQ(MapViewOfFile(ro, FILE_MAP_WRITE, 0, 0, 0), nullptr);
    CloseHandle(ro);
    CloseHandle(r);
}

}  // namespace
