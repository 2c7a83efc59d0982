// Global, local and heap memory. Every block is zero-filled, as the drivers
// expect of each allocator they use. Handles of global and local memory are
// the block addresses, for fixed and moveable blocks alike; a block never
// moves while it exists.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include "delvo/testhooks.h"
#include "internal.h"

namespace {

struct Hooks {
    DWORD failAllocIn = 0;   // countdown; the allocation reaching 1 fails
    // 0 turns the size check off. Otherwise any larger request fails: with 1000, a 1000-byte
    // request passes and a 1001-byte one fails.
    SIZE_T failAbove = 0;
    // A countdown like failAllocIn, applied to GlobalFree, LocalFree and HeapFree.
    DWORD failFreeIn = 0;
};

// Guards g_hooks; every read and write of the hooks takes this lock.
std::mutex g_hookMutex;
Hooks g_hooks;

// Decides whether this allocation fails on purpose; error 8 when it does.
bool AllocationRefused(SIZE_T bytes) {
    std::lock_guard l(g_hookMutex);
    // Each call ticks the countdown, and GlobalAlloc, GlobalReAlloc, HeapCreate, HeapAlloc and
    // HeapReAlloc all call it. With failAllocIn 2, the first call leaves 1 and passes, the second
    // reaches 0 and fails, and 0 then switches the countdown off.
    bool refused = (g_hooks.failAllocIn && --g_hooks.failAllocIn == 0) || (g_hooks.failAbove && bytes > g_hooks.failAbove);
    if (refused) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return refused;
}

bool FreeRefused() {
    std::lock_guard l(g_hookMutex);
    // A refused free leaves the block in place, so the caller can free it again later.
    return g_hooks.failFreeIn && --g_hooks.failFreeIn == 0;
}

// A set of blocks with their sizes and lock counts.
struct BlockSet {
    struct Block {
        SIZE_T size;
        DWORD locks;
    };
    std::unordered_map<void*, Block> blocks;
    // The sum of requested sizes; a 0-byte block counts 0 even though it holds one byte.
    SIZE_T inUse = 0;

    void* add(SIZE_T bytes) {
        // At least one byte, so that every block has its own address.
        void* p = calloc(1, bytes ? bytes : 1);
        if (!p) return nullptr;
        // The size stored is the one asked for, so GlobalSize and HeapSize report 0 for a 0-byte
        // block.
        blocks[p] = Block{bytes, 0};
        inUse += bytes;
        return p;
    }
    Block* find(LPCVOID p) {
        auto it = blocks.find(const_cast<void*>(p));
        return it == blocks.end() ? nullptr : &it->second;
    }
    bool remove(LPCVOID p) {
        auto it = blocks.find(const_cast<void*>(p));
        if (it == blocks.end()) return false;
        inUse -= it->second.size;
        free(it->first);
        blocks.erase(it);
        return true;
    }
    // Always moves the data to a new zero-filled block, so growth reads as zeros past the old size
    // and callers must use the returned address. If calloc fails, the old block stays as it was.
    void* resize(LPVOID p, SIZE_T bytes) {
        Block* b = find(p);
        if (!b) return nullptr;
        void* q = calloc(1, bytes ? bytes : 1);
        if (!q) return nullptr;
        memcpy(q, p, b->size < bytes ? b->size : bytes);
        // Copied out before erase, because `b` points into the map entry that erase destroys.
        Block nb{bytes, b->locks};
        inUse = inUse - b->size + bytes;
        blocks.erase(p);
        free(p);
        blocks[q] = nb;
        return q;
    }
    void clear() {
        for (auto& [p, b] : blocks) free(p);
        blocks.clear();
        inUse = 0;
    }
};

std::mutex g_globalMutex;
// Created once and never deleted, so no static destructor tears it down while other code may still
// free blocks.
BlockSet& Globals() {
    static BlockSet* s = new BlockSet;
    return *s;
}

// The global block behind a handle (with g_globalMutex held); error 6 when
// there is none.
BlockSet::Block* FindGlobal(LPCVOID h) {
    BlockSet::Block* b = Globals().find(h);
    if (!b) SetLastError(ERROR_INVALID_HANDLE);
    return b;
}

// A heap's handle is this object's address. `mutex` guards `blocks`, while membership of the heap
// itself is checked under g_heapsMutex.
struct Heap {
    std::mutex mutex;
    SIZE_T maximum;  // 0 = grows as needed
    BlockSet blocks;
};

std::mutex g_heapsMutex;
// The live heaps; a handle is accepted only while its heap is in this set.
std::unordered_set<Heap*>& Heaps() {
    static auto* s = new std::unordered_set<Heap*>;
    return *s;
}

Heap* ProcessHeap() {
    // Made on first use and registered like any other heap, so FindHeap accepts it.
    static Heap* h = [] {
        auto* heap = new Heap;
        heap->maximum = 0;
        std::lock_guard l(g_heapsMutex);
        Heaps().insert(heap);
        return heap;
    }();
    return h;
}

// The heap behind a handle; error 6 when there is none.
Heap* FindHeap(HANDLE h) {
    // This runs before the lock is taken because the process heap's first construction locks
    // g_heapsMutex itself, and one thread cannot lock a std::mutex twice.
    ProcessHeap();
    std::lock_guard l(g_heapsMutex);
    auto* heap = static_cast<Heap*>(h);
    if (Heaps().count(heap)) return heap;
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

// Whether a heap with a maximum has room for `bytes` more after `freed`
// bytes go; error 8 when not.
bool HasRoom(Heap* heap, SIZE_T freed, SIZE_T bytes) {
    SIZE_T used = heap->blocks.inUse - freed;
    // Checking bytes against the maximum first keeps maximum - bytes from wrapping. With a maximum
    // of 10000 and 6000 in use, asking for 5000 more tests 6000 <= 5000, which is false, so the
    // request is refused.
    if (!heap->maximum || (bytes <= heap->maximum && used <= heap->maximum - bytes)) return true;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
}

}  // namespace

WINBASEAPI void DelvoFailNthAllocation(DWORD n) { std::lock_guard l(g_hookMutex); g_hooks.failAllocIn = n; }
WINBASEAPI void DelvoFailAllocationsAbove(SIZE_T maxBytes) { std::lock_guard l(g_hookMutex); g_hooks.failAbove = maxBytes; }
WINBASEAPI void DelvoFailNthFree(DWORD n) { std::lock_guard l(g_hookMutex); g_hooks.failFreeIn = n; }

void DelvoResetModuleHooks();
WINBASEAPI void DelvoResetTestHooks(void) {
    {
        std::lock_guard l(g_hookMutex);
        g_hooks = Hooks{};
    }
    // Module and printer hooks are reset as well, so this one call clears every test hook.
    DelvoResetModuleHooks();
    DelvoFailNthPrinterOpen(0);
}

// ---- global and local memory ----------------------------------------------

WINBASEAPI HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
    // uFlags is ignored because every block is fixed and zero-filled. The hook runs outside
    // g_globalMutex, since it takes its own lock.
    if (AllocationRefused(dwBytes)) return nullptr;
    std::lock_guard l(g_globalMutex);
    void* p = Globals().add(dwBytes);
    if (!p) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return p;
}

WINBASEAPI HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) {
    {
        std::lock_guard l(g_globalMutex);
        // The handle is checked before the hook, so an unknown handle reports error 6 without
        // ticking the allocation countdown.
        if (!FindGlobal(hMem)) return nullptr;
    }
    // GMEM_MODIFY changes only the flags, which mean nothing here.
    if (uFlags & 0x0080) return hMem;
    if (AllocationRefused(dwBytes)) return nullptr;
    std::lock_guard l(g_globalMutex);
    // The block moves to a new address, which becomes the new handle. The old handle is unknown
    // from then on, while a refused resize leaves it valid.
    void* p = Globals().resize(hMem, dwBytes);
    if (!p) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return p;
}

WINBASEAPI LPVOID WINAPI GlobalLock(HGLOBAL hMem) {
    std::lock_guard l(g_globalMutex);
    auto* b = FindGlobal(hMem);
    if (!b) return nullptr;
    // The count only feeds GlobalUnlock's result; free and resize ignore it.
    ++b->locks;
    return hMem;
}

WINBASEAPI BOOL WINAPI GlobalUnlock(HGLOBAL hMem) {
    std::lock_guard l(g_globalMutex);
    auto* b = FindGlobal(hMem);
    if (!b) return FALSE;
    if (b->locks == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    // TRUE while the block stays locked; FALSE with no error at the last unlock.
    SetLastError(NO_ERROR);
    // With two locks, the first unlock returns TRUE and the second returns FALSE.
    return --b->locks != 0;
}

WINBASEAPI HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
    if (!hMem) return nullptr;
    // Failure returns the handle itself, as in the unknown-block case below.
    if (FreeRefused()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return hMem;
    }
    std::lock_guard l(g_globalMutex);
    if (!Globals().remove(hMem)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return hMem;
    }
    return nullptr;
}

WINBASEAPI SIZE_T WINAPI GlobalSize(HGLOBAL hMem) {
    std::lock_guard l(g_globalMutex);
    auto* b = FindGlobal(hMem);
    // An unknown handle and a 0-byte block both give 0, but only the unknown handle sets error 6.
    if (!b) return 0;
    return b->size;
}

WINBASEAPI HGLOBAL WINAPI GlobalHandle(LPCVOID pMem) {
    std::lock_guard l(g_globalMutex);
    // Only a block's start address is found; a pointer into the middle of a block is not.
    if (!FindGlobal(pMem)) return nullptr;
    return const_cast<LPVOID>(pMem);
}

// Local and global blocks share one set, so handles of either kind work with both families.
WINBASEAPI HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes) { return GlobalAlloc(uFlags, uBytes); }
WINBASEAPI LPVOID WINAPI LocalLock(HLOCAL hMem) { return GlobalLock(hMem); }
WINBASEAPI BOOL WINAPI LocalUnlock(HLOCAL hMem) { return GlobalUnlock(hMem); }
WINBASEAPI HLOCAL WINAPI LocalFree(HLOCAL hMem) { return GlobalFree(hMem); }

// ---- heaps ----------------------------------------------------------------

WINBASEAPI HANDLE WINAPI HeapCreate(DWORD flOptions, SIZE_T dwInitialSize, SIZE_T dwMaximumSize) {
    // Nothing is reserved here: the initial size is only checked against the maximum and the
    // allocation hook, and flOptions is ignored.
    if (dwMaximumSize && dwInitialSize > dwMaximumSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (AllocationRefused(dwInitialSize)) return nullptr;
    auto* heap = new Heap;
    heap->maximum = dwMaximumSize;
    std::lock_guard l(g_heapsMutex);
    Heaps().insert(heap);
    return heap;
}

WINBASEAPI BOOL WINAPI HeapDestroy(HANDLE hHeap) {
    Heap* heap = FindHeap(hHeap);
    if (!heap) return FALSE;
    // The process heap cannot be destroyed; this returns error 6.
    if (heap == ProcessHeap()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard l(g_heapsMutex);
        // The heap is unregistered first, so its handle is refused from then on. Every block still
        // in it is freed along with it.
        Heaps().erase(heap);
    }
    heap->blocks.clear();
    delete heap;
    return TRUE;
}

WINBASEAPI LPVOID WINAPI HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes) {
    Heap* heap = FindHeap(hHeap);
    if (!heap) return nullptr;
    if (AllocationRefused(dwBytes)) return nullptr;
    std::lock_guard l(heap->mutex);
    // dwFlags is ignored because blocks are zero-filled anyway.
    if (!HasRoom(heap, 0, dwBytes)) return nullptr;
    void* p = heap->blocks.add(dwBytes);
    if (!p) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return p;
}

WINBASEAPI LPVOID WINAPI HeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes) {
    Heap* heap = FindHeap(hHeap);
    if (!heap) return nullptr;
    if (AllocationRefused(dwBytes)) return nullptr;
    std::lock_guard l(heap->mutex);
    auto* b = heap->blocks.find(lpMem);
    if (!b) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Only growth is checked against the maximum, with the old size counted as freed. In a
    // 10000-byte heap holding 6000 and 4000, growing the 4000 block to 4001 tests 6000 <= 5999,
    // which is false.
    if (dwBytes > b->size && !HasRoom(heap, b->size, dwBytes)) return nullptr;
    void* p = heap->blocks.resize(lpMem, dwBytes);
    if (!p) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return p;
}

WINBASEAPI BOOL WINAPI HeapFree(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem) {
    Heap* heap = FindHeap(hHeap);
    if (!heap) return FALSE;
    // NULL frees nothing and succeeds, but only once the heap handle has checked out.
    if (!lpMem) return TRUE;
    if (FreeRefused()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard l(heap->mutex);
    if (!heap->blocks.remove(lpMem)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

WINBASEAPI SIZE_T WINAPI HeapSize(HANDLE hHeap, DWORD dwFlags, LPCVOID lpMem) {
    Heap* heap = FindHeap(hHeap);
    // SIZE_T(-1) is the failure value; an unknown block sets no error.
    if (!heap) return SIZE_T(-1);
    std::lock_guard l(heap->mutex);
    auto* b = heap->blocks.find(lpMem);
    return b ? b->size : SIZE_T(-1);
}

// Every call returns the same handle.
WINBASEAPI HANDLE WINAPI GetProcessHeap(void) { return ProcessHeap(); }
