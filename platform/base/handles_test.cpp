/*
 * Tests that the platform's thread, critical-section, clock, user- and computer-name calls, and
 * its handle registry behave as callers of the Windows API expect. The thread tests use Worker,
 * which is held back by an atomic gate. The Time fixture undoes clock and name settings after each
 * test. The handle tests check that objects from other areas can be registered, and that handles
 * and numbered addresses round-trip through 32-bit fields.
 */
#include <atomic>
#include <string>
#include "delvo/handles.h"
#include "test_support.h"

namespace {

// Polls the gate every millisecond and exits with 42 once it is nonzero. A test can therefore see
// the thread both running and finished, and with a gate already at 1 the thread ends at once.
DWORD WINAPI Worker(LPVOID p) {
    auto* gate = static_cast<std::atomic<int>*>(p);
    while (gate->load() == 0) Sleep(1);
    return 42;
}

TEST(Threads, WaitWithTimeoutAndExitCode) {
    std::atomic<int> gate{0};
    DWORD id = 0;
    HANDLE t = CreateThread(nullptr, 0, &Worker, &gate, 0, &id);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    // A zero timeout only polls, and the thread is still blocked on the gate, so the result must
    // be a timeout.
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_TIMEOUT);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    // The gate opens only after the still-running checks, so those checks cannot race the thread's
    // exit.
    gate = 1;
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_TRUE(CloseHandle(t));
    // Once closed, the value names no object, so the wait fails and the last error is 6.
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), 6u);
}

TEST(Threads, CriticalSectionsAreRecursiveLocks) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);  // the owner may enter again
    EXPECT_EQ(cs.RecursionCount, 2);
    std::atomic<int> got{-1};
    std::pair<CRITICAL_SECTION*, std::atomic<int>*> args(&cs, &got);
    // A captureless lambda converts to the thread-function pointer. From a second thread, TryEnter
    // must fail without blocking while the main thread owns the section.
    HANDLE t = CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
        auto* c = static_cast<std::pair<CRITICAL_SECTION*, std::atomic<int>*>*>(p);
        c->second->store(TryEnterCriticalSection(c->first));
        return 0;
    }, &args, 0, nullptr);
    // Joining before reading got ensures the other thread has stored its result.
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    EXPECT_EQ(got.load(), FALSE);
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    // Two leaves balance the two enters, so the section is free again.
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    LeaveCriticalSection(&cs);
    DeleteCriticalSection(&cs);
}

struct Time : ::testing::Test {
    // Undoes every configured value, such as the fixed clock and the names, so one test's settings
    // never reach the next.
    void TearDown() override { delvo::config::ResetAll(); }
};

TEST_F(Time, FixedClockAndConversions) {
    // Fields in order: year, month, day of week, day, hour, minute, second, milliseconds. The day
    // of week is given as 0 and GetLocalTime must compute it.
    SYSTEMTIME local{2024, 2, 0, 29, 23, 30, 15, 250};
    // Local 23:30 minus the 90-minute offset gives UTC 22:00, which is checked below. The tick
    // count starts at 5000.
    delvo::config::SetFixedClock(local, 90, 5000);  // UTC+1:30
    SYSTEMTIME st;
    GetLocalTime(&st);
    EXPECT_EQ(st.wYear, 2024);
    EXPECT_EQ(st.wMonth, 2);
    EXPECT_EQ(st.wDay, 29);
    EXPECT_EQ(st.wDayOfWeek, 4);  // a Thursday
    EXPECT_EQ(st.wHour, 23);
    EXPECT_EQ(st.wMilliseconds, 250);
    GetSystemTime(&st);
    EXPECT_EQ(st.wHour, 22);
    EXPECT_EQ(st.wMinute, 0);
    EXPECT_EQ(GetTickCount(), 5000u);
    delvo::config::AdvanceClock(3000000);
    // 3,000,000 ms plus 600,000 ms is one hour. The tick count becomes 5000 + 3,600,000 =
    // 3,605,000, and local 23:30 on Feb 29 of a leap year becomes 00:30 on Mar 1.
    Sleep(600000);  // passes on the fixed clock without the wait
    EXPECT_EQ(GetTickCount(), 3605000u);
    GetLocalTime(&st);
    EXPECT_EQ(st.wMonth, 3);
    EXPECT_EQ(st.wDay, 1);
    EXPECT_EQ(st.wHour, 0);

    FILETIME ft, lft;
    GetSystemTimeAsFileTime(&ft);
    FileTimeToLocalFileTime(&ft, &lft);
    ULONGLONG diff = ((ULONGLONG(lft.dwHighDateTime) << 32) | lft.dwLowDateTime) -
                     ((ULONGLONG(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    // 90 minutes in 100-ns FILETIME units: 90 × 60 × 10,000,000.
    EXPECT_EQ(diff, 90ULL * 60 * 10000000);

    SYSTEMTIME epoch{1970, 1, 0, 1, 0, 0, 0, 0};
    ASSERT_TRUE(SystemTimeToFileTime(&epoch, &ft));
    EXPECT_EQ((ULONGLONG(ft.dwHighDateTime) << 32) | ft.dwLowDateTime, 116444736000000000ULL);
    // 2023 is not a leap year, so Feb 29 must be rejected.
    SYSTEMTIME bad{2023, 2, 0, 29, 0, 0, 0, 0};
    EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft));
    delvo::config::ResetClock();
    GetLocalTime(&st);
    EXPECT_GE(st.wYear, 2025);
}

// The two calls differ: GetUserName reports lengths with the terminator both on failure and on
// success. GetComputerName fails with 111 and the size with the terminator (10), but on success
// reports the length without it (9).
TEST_F(Time, UserAndComputerNamesFollowTheSizeProtocols) {
    delvo::config::SetUserName("tester");
    delvo::config::SetComputerName("PRINTHOST");
    char buf[32];
    DWORD size = 3;
    EXPECT_FALSE(GetUserNameA(buf, &size));
    EXPECT_EQ(GetLastError(), 122u);
    EXPECT_EQ(size, 7u);
    // Reuses the 7 reported by the failed call, which is exactly enough.
    EXPECT_TRUE(GetUserNameA(buf, &size));
    EXPECT_STREQ(buf, "tester");
    EXPECT_EQ(size, 7u);  // with the terminator
    WCHAR w[32];
    size = 32;
    EXPECT_TRUE(GetUserNameW(w, &size));
    EXPECT_EQ(std::u16string(w), u"tester");

    size = 4;
    EXPECT_FALSE(GetComputerNameW(w, &size));
    EXPECT_EQ(GetLastError(), 111u);
    EXPECT_EQ(size, 10u);
    EXPECT_TRUE(GetComputerNameA(buf, &size));
    EXPECT_STREQ(buf, "PRINTHOST");
    EXPECT_EQ(size, 9u);  // without the terminator
}

TEST(Handles, OtherAreasRegisterTheirObjects) {
    // Counts onClose calls through a pointer to an outside counter, so the test can see the count
    // after the registry drops the object.
    struct Event : delvo::KernelObject {
        delvo::HandleKind kind() const override { return delvo::HandleKind::Event; }
        BOOL onClose() override {
            ++*closed;
            return TRUE;
        }
        DWORD wait(DWORD) override { return WAIT_OBJECT_0; }
        int* closed = nullptr;
    };
    int closed = 0;
    auto e = std::make_shared<Event>();
    e->closed = &closed;
    HANDLE h = delvo::RegisterHandle(e);
    EXPECT_NE(h, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    // A lookup asking for the wrong kind yields null, even for a live handle.
    EXPECT_EQ(delvo::LookupHandleAs<Event>(h, delvo::HandleKind::File), nullptr);
    EXPECT_EQ(delvo::LookupHandleAs<Event>(h, delvo::HandleKind::Event), e);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(delvo::LookupHandle(h), nullptr);
}

// Records keep handles in 32-bit fields, so every kind of handle the
// platform hands out must round-trip through one in every build.
TEST(Handles, EveryKindFitsInThirtyTwoBits) {
    // True when the value survives truncation to a DWORD.
    auto fits = [](const void* h) { return reinterpret_cast<ULONG_PTR>(h) <= 0xFFFFFFFFu; };
    HMODULE mod = LoadLibraryA("testmod");
    ASSERT_NE(mod, nullptr);
    // The gate starts open, so this Worker returns at once.
    std::atomic<int> gate{1};
    HANDLE thread = CreateThread(nullptr, 0, &Worker, &gate, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    HWND wnd = CreateWindowExA(0, "static", "x", 0, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(wnd, nullptr);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    HBITMAP bitmap = EngCreateBitmap(SIZEL{8, 8}, 4, BMF_1BPP, 0, nullptr);
    for (const void* h : {(const void*)mod, (const void*)GetModuleHandleA(nullptr), (const void*)thread,
                          (const void*)wnd, (const void*)brush, (const void*)bitmap}) {
        EXPECT_NE(h, nullptr);
        EXPECT_TRUE(fits(h)) << h;
    }
    // Truncates the module handle through a DWORD and widens it back. GetProcAddress succeeding on
    // the result shows the round trip gives a usable handle.
    HMODULE back = reinterpret_cast<HMODULE>(static_cast<ULONG_PTR>(static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(mod))));
    EXPECT_NE(GetProcAddress(back, "TestAdd"), nullptr);
    EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
    DeleteObject(brush);
    DestroyWindow(wnd);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    FreeLibrary(mod);
}

TEST(Handles, AddressesInThirtyTwoBitFields) {
    char a[4] = {}, b[4] = {};
    const DWORD na = delvo::AddressToDword(a);
    EXPECT_NE(na, 0u);
    // Numbering is stable: asking again for a live address returns the same number.
    EXPECT_EQ(delvo::AddressToDword(a), na);  // the same number while it lives
    EXPECT_NE(delvo::AddressToDword(b), na);
    EXPECT_EQ(delvo::DwordToAddress(na), a);
    EXPECT_EQ(delvo::AddressToDword(nullptr), 0u);
    EXPECT_EQ(delvo::DwordToAddress(0), nullptr);
    delvo::ReleaseAddressDword(b);
    // The check that a released number names nothing runs only where pointers are wider than a
    // DWORD.
    if (sizeof(void*) > sizeof(DWORD)) {
        const DWORD nb = delvo::AddressToDword(b);
        delvo::ReleaseAddressDword(b);
        EXPECT_EQ(delvo::DwordToAddress(nb), nullptr);  // a released number names nothing
    }
    delvo::ReleaseAddressDword(a);
}

}  // namespace
