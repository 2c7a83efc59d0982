// The one table of kernel handles of the platform layer. Every area that
// hands out a kernel handle (files, mappings, find handles, threads, events,
// printers ...) registers its object here, so that CloseHandle and the wait
// functions work on all of them.
#pragma once
#include <memory>
#include "win/types.h"

namespace delvo {

enum class HandleKind { File, Mapping, Find, Thread, Event, Mutex, Semaphore, Printer, Other };

class KernelObject {
public:
    virtual ~KernelObject() = default;
    virtual HandleKind kind() const = 0;
    // Called when the handle is closed; the object itself lives on while
    // other holders keep a reference. FALSE makes CloseHandle fail.
    virtual BOOL onClose() { return TRUE; }
    // WaitForSingleObject: WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED.
    virtual DWORD wait(DWORD milliseconds);
};

// Registers an object and gives its new handle (never NULL nor
// INVALID_HANDLE_VALUE).
HANDLE RegisterHandle(std::shared_ptr<KernelObject> object);
// The object behind a handle, or null when the handle is not open.
std::shared_ptr<KernelObject> LookupHandle(HANDLE h);
template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE h, HandleKind kind) {
    auto o = LookupHandle(h);
    if (!o || o->kind() != kind) return nullptr;
    return std::static_pointer_cast<T>(o);
}
// Removes the handle and calls onClose; FALSE (error 6) for an unknown one.
BOOL CloseKernelHandle(HANDLE h);

// A 32-bit field that a record lays out for an address (records sent to
// another module or stored keep their 32-bit layout in every build). In a
// 32-bit build it is the address itself; in a wider one a number from a
// table, the same for the same address until it is released, never 0.
DWORD AddressToDword(const void* p);
// The address a field holds; null for 0 or a number no address has.
void* DwordToAddress(DWORD v);
// Forgets an address before its memory is freed.
void ReleaseAddressDword(const void* p);

}  // namespace delvo
