/*
 * Checks that the store path follows the environment and that opening creates its folders, then
 * that two forked processes writing to one printer both get every write through. The second test
 * leans on the busy timeout and immediate transactions of the store.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "delvo/spooler_admin.h"
#include "test_store.h"
#include "windows.h"

namespace {

namespace sp = delvo::spooler;

class Store : public TempStore {};

// Path reports an open connection's path, so each environment change is checked only after Reopen.
TEST_F(Store, PathComesFromTheEnvironment) {
    EXPECT_EQ(delvo::store::Path(), dir_ + "/store.db");
    EXPECT_EQ(delvo::store::DataDir(), dir_);
    delvo::store::Reopen();
    unsetenv("DELVO_STORE");
    std::string home = getenv("HOME") ? getenv("HOME") : "";
    setenv("XDG_DATA_HOME", dir_.c_str(), 1);
    EXPECT_EQ(delvo::store::Path(), dir_ + "/delvo/store.db");
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", dir_.c_str(), 1);
    EXPECT_EQ(delvo::store::Path(), dir_ + "/.local/share/delvo/store.db");
    // Opening creates the folders.
    EXPECT_EQ(sp::ListPrinters().size(), 1u);
    // The seeded store holds one printer, so listing opens it and creates the file.
    EXPECT_EQ(access((dir_ + "/.local/share/delvo/store.db").c_str(), F_OK), 0);
    // Closes before HOME is restored, so nothing later keeps the store under the temporary HOME.
    delvo::store::Reopen();
    setenv("HOME", home.c_str(), 1);
}

// Two processes write printer data into one store at the same time; every
// write lands, none is refused for the other's lock.
TEST_F(Store, ProcessesShareTheStore) {
    ASSERT_TRUE(sp::AddPrinter({"Shared", "Norva Delvo-A Advanced", "FILE:", "", 0x40}));
    delvo::store::Reopen();  // neither process may use a connection made before the fork
    auto writer = [](const char16_t* value) {
        HANDLE h = nullptr;
        if (!OpenPrinterW((LPWSTR)u"Shared", &h, nullptr)) return 1;
        // Each process writes its own value 100 times; the last write holds 99, which the check
        // reads as the first byte of a little-endian DWORD.
        for (DWORD i = 0; i < 100; ++i)
            if (SetPrinterDataW(h, (LPWSTR)value, REG_DWORD, (BYTE*)&i, 4) != 0) return 2;
        ClosePrinter(h);
        return 0;
    };
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // _exit skips the exit handlers and test teardown the child copied from the parent.
    if (child == 0) _exit(writer(u"Child"));
    EXPECT_EQ(writer(u"Parent"), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // A fresh connection, so the parent reads what both processes committed.
    Reopen();
    auto values = sp::PrinterData("Shared");
    ASSERT_EQ(values.size(), 2u);
    for (const auto& v : values) {
        ASSERT_EQ(v.data.size(), 4u);
        EXPECT_EQ(v.data[0], 99);
    }
}

}  // namespace
