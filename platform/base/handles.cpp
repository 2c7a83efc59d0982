// The kernel handle table, CloseHandle and the wait on handles; threads and
// critical sections.
#include <sys/syscall.h>
#include <unistd.h>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include "delvo/handles.h"
#include "internal.h"

namespace delvo {

namespace {
// Guards both the handle table and g_next.
std::mutex g_mutex;
// Created with new and never deleted, so the map is never destroyed during static teardown and
// handles can still be looked up or closed then.
std::map<ULONG_PTR, std::shared_ptr<KernelObject>>& Table() {
    static auto* t = new std::map<ULONG_PTR, std::shared_ptr<KernelObject>>;
    return *t;
}
// Handles count up in fours from here and are not reused, so that a stale
// handle never reaches a newer object.
ULONG_PTR g_next = 0x1000;
}  // namespace

// This is the default for kinds that do not override wait: WaitForSingleObject on them fails with
// WAIT_FAILED and ERROR_INVALID_HANDLE.
DWORD KernelObject::wait(DWORD) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
}

// The table's shared_ptr keeps the object alive until CloseKernelHandle erases it. The first call
// returns 0x1000, the next 0x1004.
HANDLE RegisterHandle(std::shared_ptr<KernelObject> object) {
    std::lock_guard l(g_mutex);
    ULONG_PTR h = g_next;
    g_next += 4;
    // Keeps each value below 0xFFFFFFF0 so that it fits in a DWORD; the counter then starts again
    // from 0x1000.
    if (g_next >= 0xFFFFFFF0u) g_next = 0x1000;
    Table()[h] = std::move(object);
    return reinterpret_cast<HANDLE>(h);
}

// Returns a copy of the shared_ptr, so the object stays valid for the caller even if another
// thread closes the handle meanwhile; an unknown handle gives nullptr without setting an error.
std::shared_ptr<KernelObject> LookupHandle(HANDLE h) {
    std::lock_guard l(g_mutex);
    auto it = Table().find(reinterpret_cast<ULONG_PTR>(h));
    return it == Table().end() ? nullptr : it->second;
}

BOOL CloseKernelHandle(HANDLE h) {
    std::shared_ptr<KernelObject> o;
    {
        std::lock_guard l(g_mutex);
        auto it = Table().find(reinterpret_cast<ULONG_PTR>(h));
        if (it == Table().end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        o = std::move(it->second);
        Table().erase(it);
    }
    // onClose runs after the lock is released, so it may use the table itself (g_mutex is not
    // recursive); its result becomes CloseHandle's result.
    return o->onClose();
}

namespace {
// On 64-bit builds, pairs each pointer with a 32-bit number in both directions so that pointers
// can be stored in DWORD fields.
struct AddressTable {
    std::mutex mutex;
    std::map<const void*, DWORD> numbers;
    std::map<DWORD, const void*> addresses;
    DWORD next = 0x10;
};
AddressTable& Addresses() {
    static auto* t = new AddressTable;
    return *t;
}
}  // namespace

// On 64-bit builds the first pointer gets 0x10 and the next 0x20, and asking again for the first
// returns 0x10; on 32-bit builds the pointer bits are the number and nothing is stored.
DWORD AddressToDword(const void* p) {
    if (!p) return 0;
    if constexpr (sizeof(void*) == sizeof(DWORD)) {
        return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(p));
    } else {
        AddressTable& t = Addresses();
        std::lock_guard l(t.mutex);
        auto it = t.numbers.find(p);
        if (it != t.numbers.end()) return it->second;
        // Numbers are not reused while the table can still hand out new
        // ones, so a stale field never reaches a newer buffer.
        DWORD v = t.next;
        while (v == 0 || t.addresses.count(v)) ++v;
        t.next = v + 0x10;
        t.numbers[p] = v;
        t.addresses[v] = p;
        return v;
    }
}

// Null and 0 map to each other; a number that was never handed out, or was released, gives
// nullptr.
void* DwordToAddress(DWORD v) {
    if (!v) return nullptr;
    if constexpr (sizeof(void*) == sizeof(DWORD)) {
        return reinterpret_cast<void*>(static_cast<UINT_PTR>(v));
    } else {
        AddressTable& t = Addresses();
        std::lock_guard l(t.mutex);
        auto it = t.addresses.find(v);
        return it == t.addresses.end() ? nullptr : const_cast<void*>(it->second);
    }
}

// Drops both directions of the mapping, so DwordToAddress on the old number then returns nullptr
// and a later AddressToDword for p gets a new number; it does nothing on 32-bit builds or for
// pointers that are not in the table.
void ReleaseAddressDword(const void* p) {
    if constexpr (sizeof(void*) != sizeof(DWORD)) {
        AddressTable& t = Addresses();
        std::lock_guard l(t.mutex);
        auto it = t.numbers.find(p);
        if (it == t.numbers.end()) return;
        t.addresses.erase(it->second);
        t.numbers.erase(it);
    }
}

}  // namespace delvo

WINBASEAPI BOOL WINAPI CloseHandle(HANDLE hObject) { return delvo::CloseKernelHandle(hObject); }

WINBASEAPI DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    auto o = delvo::LookupHandle(hHandle);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return o->wait(dwMilliseconds);
}

// ---- threads ----------------------------------------------------------------

namespace {

// mutex guards finished and exitCode; done is signalled once, when the start routine returns.
class Thread : public delvo::KernelObject {
public:
    delvo::HandleKind kind() const override { return delvo::HandleKind::Thread; }
    // The predicate forms return at once if the thread has already finished and ignore spurious
    // wakeups; a timeout of 0 simply polls.
    DWORD wait(DWORD ms) override {
        std::unique_lock l(mutex);
        if (ms == INFINITE) {
            done.wait(l, [&] { return finished; });
            return WAIT_OBJECT_0;
        }
        return done.wait_for(l, std::chrono::milliseconds(ms), [&] { return finished; }) ? WAIT_OBJECT_0
                                                                                          : WAIT_TIMEOUT;
    }
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    // Stays STILL_ACTIVE until the start routine returns, and GetExitCodeThread reports that value
    // until then.
    DWORD exitCode = STILL_ACTIVE;
    DWORD id = 0;
};

}  // namespace

// The Linux kernel thread id, which differs between the threads of one process.
WINBASEAPI DWORD WINAPI GetCurrentThreadId(void) { return DWORD(syscall(SYS_gettid)); }
WINBASEAPI DWORD WINAPI GetCurrentProcessId(void) { return DWORD(getpid()); }

WINBASEAPI HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID param,
                                      DWORD flags, LPDWORD lpThreadId) {
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (flags & CREATE_SUSPENDED) {
        // Nothing here resumes threads: refuse rather than run it at once.
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    // The lambda captures t by value, which keeps the Thread alive while the thread runs, even if
    // its handle is closed first.
    auto t = std::make_shared<Thread>();
    std::mutex started;
    std::condition_variable idKnown;
    bool haveId = false;
    // std::thread throws system_error when no thread can be created, and that is reported as
    // ERROR_NOT_ENOUGH_MEMORY.
    try {
        std::thread([t, start, param, &started, &idKnown, &haveId] {
            {
                std::lock_guard l(started);
                t->id = GetCurrentThreadId();
                haveId = true;
            }
            idKnown.notify_one();
            DWORD code = start(param);
            std::lock_guard l(t->mutex);
            t->exitCode = code;
            t->finished = true;
            t->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Blocks until the new thread has stored its id, so lpThreadId is filled before returning; the
    // handle is registered only afterwards, so the start routine may already be running before the
    // handle exists.
    std::unique_lock l(started);
    idKnown.wait(l, [&] { return haveId; });
    if (lpThreadId) *lpThreadId = t->id;
    return delvo::RegisterHandle(t);
}

WINBASEAPI BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
    // A failed lookup and a null out-pointer both give ERROR_INVALID_HANDLE.
    auto t = delvo::LookupHandleAs<Thread>(hThread, delvo::HandleKind::Thread);
    if (!t || !lpExitCode) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard l(t->mutex);
    *lpExitCode = t->exitCode;
    return TRUE;
}

// ---- critical sections ------------------------------------------------------

namespace {
// The recursive_mutex kept in LockSemaphore; InitializeCriticalSection must run before any other
// call on the section.
std::recursive_mutex* LockOf(LPCRITICAL_SECTION cs) { return static_cast<std::recursive_mutex*>(cs->LockSemaphore); }
}  // namespace

WINBASEAPI void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs) {
    *cs = CRITICAL_SECTION{};
    // LockCount is set here and not read elsewhere in these calls.
    cs->LockCount = -1;
    cs->LockSemaphore = new std::recursive_mutex;
}

WINBASEAPI void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs) {
    LockOf(cs)->lock();
    // The count changes only after the lock is taken, so only the owner updates it; the recursive
    // mutex lets the owner enter again.
    ++cs->RecursionCount;
    cs->OwningThread = reinterpret_cast<HANDLE>(ULONG_PTR(GetCurrentThreadId()));
}

WINBASEAPI BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
    if (!LockOf(cs)->try_lock()) return FALSE;
    ++cs->RecursionCount;
    cs->OwningThread = reinterpret_cast<HANDLE>(ULONG_PTR(GetCurrentThreadId()));
    return TRUE;
}

WINBASEAPI void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs) {
    // The fields are updated before the unlock, while the section is still owned, so a thread that
    // takes over next never sees them reset after it entered.
    if (--cs->RecursionCount == 0) cs->OwningThread = nullptr;
    LockOf(cs)->unlock();
}

WINBASEAPI void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    // Frees the mutex, which must not be held at this point; the section has to be initialized
    // again before reuse.
    delete LockOf(cs);
    cs->LockSemaphore = nullptr;
}
