// Pool blocks counted to the device instance the engine called the driver
// for, and what an instance leaves behind when it ends.
#include <gtest/gtest.h>

#include "engine_test_support.h"
#include "win/engkernel.h"
#include "windows.h"

namespace {

using engine_test::DriverTest;
using engine_test::Fn;

// Driver entry points whose static state is shared by every device instance. StartDoc takes one
// zeroed 100-byte block per document. EndDoc frees it only while freeAtEnd is set, so the test can
// end an instance that still holds its block.
struct PoolDriver {
    static inline PVOID block = nullptr;
    static inline bool freeAtEnd = true;
    static BOOL StartDoc(SURFOBJ*, LPWSTR, DWORD) {
        block = EngAllocMem(FL_ZERO_MEMORY, 100, 'tseT');
        return block != nullptr;
    }
    static BOOL EndDoc(SURFOBJ*, FLONG) {
        if (freeAtEnd) {
            EngFreeMem(block);
            block = nullptr;
        }
        return TRUE;
    }
};

class EngPool : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        if (HasFatalFailure()) return;
        engine_test::Driver d;
        // Only the two document calls are routed to PoolDriver; the test opens the driver by the
        // name "Pooled".
        d.entries = {{INDEX_DrvStartDoc, Fn(PoolDriver::StartDoc)}, {INDEX_DrvEndDoc, Fn(PoolDriver::EndDoc)}};
        Install("POOLTEST", "Pooled", d);
    }
    // Each driver block is 100 bytes, so the byte total must be 100 times the block count; this
    // checks that counts and sizes agree for the given DC.
    ULONG Blocks(HDC dc) {
        ULONG n = 0, bytes = 0;
        DelvoEngDcPoolUsage(dc, &n, &bytes);
        EXPECT_EQ(bytes, 100 * n);
        return n;
    }
};

TEST_F(EngPool, BlocksCountToTheirDeviceInstance) {
    for (bool freed : {true, false}) {
        PoolDriver::freeAtEnd = freed;
        // The baseline of blocks left by ended devices, so that the check at the end counts only
        // what this pass adds.
        const ULONG left = DelvoEngPoolLeftByDevices();
        HDC other = CreateDCW(nullptr, u"Pooled", nullptr, nullptr);
        ASSERT_NE(other, nullptr);
        DOCINFOW di{sizeof(DOCINFOW), u"pool", nullptr, nullptr, 0};
        ASSERT_GT(StartDocW(other, &di), 0);
        EXPECT_EQ(Blocks(other), 1u);
        // The fixture's own DC must not be charged for the block the other instance allocated.
        EXPECT_EQ(Blocks(dc_), 0u);
        EXPECT_GT(EndDoc(other), 0);
        EXPECT_EQ(Blocks(other), freed ? 0u : 1u);
        EXPECT_TRUE(DeleteDC(other));
        EXPECT_EQ(DelvoEngPoolLeftByDevices(), left + (freed ? 0 : 1)) << freed;
    }
    // After the loop, block still points at the one left by the pass without freeing; it is
    // released here and freeAtEnd is restored for later tests.
    EngFreeMem(PoolDriver::block);
    PoolDriver::freeAtEnd = true;
    EXPECT_EQ(Blocks(nullptr), 0u);
}

}  // namespace
