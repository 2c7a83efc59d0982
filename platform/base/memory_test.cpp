/*
 * Checks the allocators and their test hooks: global blocks under fixed and moveable flags, hooks
 * that fail the nth allocation, large allocations and the nth free, and a heap's maximum, realloc
 * and destroy. The fixture resets every hook after each test, so an armed countdown cannot carry
 * into the next one.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "delvo/testhooks.h"
#include "windows.h"

namespace {

struct Memory : ::testing::Test {
    void TearDown() override { DelvoResetTestHooks(); }
};

// True when the first n bytes are all zero; used to check the zero fill.
bool AllZero(const void* p, size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i]) return false;
    return true;
}

TEST_F(Memory, GlobalBlocksAreZeroFilledLockableAndResizable) {
    for (UINT flags : {UINT(GMEM_FIXED), UINT(GHND)}) {
        HGLOBAL h = GlobalAlloc(flags, 100);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(GlobalSize(h), 100u);
        auto* p = static_cast<char*>(GlobalLock(h));
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(AllZero(p, 100));
        memset(p, 'x', 100);
        EXPECT_FALSE(GlobalUnlock(h));  // last unlock
        EXPECT_EQ(GetLastError(), 0u);
        // The grown block keeps the old 100 'x' bytes and zero-fills the new 200.
        HGLOBAL g = GlobalReAlloc(h, 300, GMEM_MOVEABLE | GMEM_ZEROINIT);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(GlobalSize(g), 300u);
        auto* q = static_cast<char*>(GlobalLock(g));
        EXPECT_EQ(q[99], 'x');
        EXPECT_TRUE(AllZero(q + 100, 200));
        GlobalUnlock(g);
        EXPECT_EQ(GlobalFree(g), nullptr);
    }
}

TEST_F(Memory, FreeingAnUnknownBlockGivesTheHandleBack) {
    int local = 0;
    // A stack address is no block, so the free fails by returning it.
    EXPECT_EQ(GlobalFree(&local), &local);
    EXPECT_EQ(GetLastError(), 6u);
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

TEST_F(Memory, HooksFailTheNthAllocationLargeOnesAndAFree) {
    // With a countdown of 2, the first allocation passes, the second fails and the third passes.
    DelvoFailNthAllocation(2);
    HGLOBAL a = GlobalAlloc(GPTR, 8);
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(GlobalAlloc(GPTR, 8), nullptr);
    EXPECT_EQ(GetLastError(), 8u);
    HGLOBAL b = GlobalAlloc(GPTR, 8);  // only the second one fails
    EXPECT_NE(b, nullptr);

    // The limit is strictly above: 1000 bytes pass and 1001 fail, on heaps as well.
    DelvoFailAllocationsAbove(1000);
    EXPECT_NE(GlobalAlloc(GPTR, 1000), nullptr);
    EXPECT_EQ(GlobalAlloc(GPTR, 1001), nullptr);
    EXPECT_EQ(HeapAlloc(GetProcessHeap(), 0, 1001), nullptr);
    DelvoFailAllocationsAbove(0);

    DelvoFailNthFree(1);
    // The armed free fails once and leaves the block alone, so the next free of it succeeds.
    EXPECT_EQ(GlobalFree(a), a);
    EXPECT_EQ(GlobalFree(a), nullptr);  // the block survived the failed free
    EXPECT_EQ(LocalFree(b), nullptr);
}

TEST_F(Memory, HeapEnforcesItsMaximumAndDestroyFreesAll) {
    // The maximum is 10000; the initial 8192 reserves nothing.
    HANDLE heap = HeapCreate(HEAP_NO_SERIALIZE, 8192, 10000);
    ASSERT_NE(heap, nullptr);
    void* a = HeapAlloc(heap, 0, 6000);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(AllZero(a, 6000));
    EXPECT_EQ(HeapSize(heap, 0, a), 6000u);
    EXPECT_EQ(HeapAlloc(heap, 0, 5000), nullptr);  // 11000 > 10000
    void* b = HeapAlloc(heap, HEAP_ZERO_MEMORY, 4000);
    EXPECT_NE(b, nullptr);
    // Growing to 4001 would bring use to 10001.
    EXPECT_EQ(HeapReAlloc(heap, 0, b, 4001), nullptr);
    EXPECT_TRUE(HeapFree(heap, 0, a));
    EXPECT_FALSE(HeapFree(heap, 0, a));
    // Freeing the 6000-byte block makes room for another 6000.
    EXPECT_NE(HeapAlloc(heap, 0, 6000), nullptr);
    EXPECT_TRUE(HeapDestroy(heap));
    // A destroyed heap is an unknown handle from then on.
    EXPECT_FALSE(HeapDestroy(heap));
    EXPECT_EQ(HeapAlloc(heap, 0, 1), nullptr);

    HANDLE growable = HeapCreate(0, 0, 0);
    EXPECT_NE(HeapAlloc(growable, 0, 1 << 20), nullptr);
    // This heap's free is armed and fails, and HeapDestroy still frees the block.
    DelvoFailNthFree(1);
    void* c = HeapAlloc(growable, 0, 10);
    EXPECT_FALSE(HeapFree(growable, 0, c));
    EXPECT_TRUE(HeapDestroy(growable));
}

}  // namespace
