// The KM output module: what the despooler's sink receives.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "delvo/handles.h"
#include "kmout.h"

namespace {

struct Call {
    HANDLE job;
    std::vector<BYTE> bytes;
};
std::vector<Call> g_calls;
DWORD g_shortBy = 0;

BOOL Sink(HANDLE job, LPVOID data, DWORD size, LPDWORD written) {
    g_calls.push_back({job, std::vector<BYTE>(static_cast<BYTE*>(data), static_cast<BYTE*>(data) + size)});
    *written = size - g_shortBy;
    return TRUE;
}

TEST(KmOutput, AFlushHandsEverythingToTheSinkInOneCallWithTheJobHandle) {
    g_calls.clear();
    g_shortBy = 0;
    mono::KmOpenRecord rec{};
    rec.flags = 2;
    rec.sink = delvo::AddressToDword(reinterpret_cast<void*>(&Sink));
    DWORD ctx = 0;
    ASSERT_EQ(kmout::KmOpen(&rec, &ctx) & 0xFFFF, 1u);
    static int jobObject;
    const DWORD job = delvo::AddressToDword(&jobObject);  // the despooler's job handle as the host keeps it
    std::memcpy(static_cast<BYTE*>(delvo::DwordToAddress(ctx)) + mono::kKmContextJobOffset, &job, 4);
    const BYTE a[3] = {1, 2, 3}, b[2] = {4, 5};
    EXPECT_TRUE(kmout::KmWrite(ctx, a, 3));
    EXPECT_TRUE(kmout::KmWrite(ctx, b, 2));
    EXPECT_TRUE(g_calls.empty());
    EXPECT_TRUE(kmout::KmFlush(ctx));
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].bytes, (std::vector<BYTE>{1, 2, 3, 4, 5}));
    EXPECT_EQ(g_calls[0].job, static_cast<HANDLE>(&jobObject));
    EXPECT_TRUE(kmout::KmFlush(ctx));  // nothing held: no call
    EXPECT_EQ(g_calls.size(), 1u);
    // A sink that writes short fails the flush.
    g_shortBy = 1;
    EXPECT_TRUE(kmout::KmWrite(ctx, a, 3));
    EXPECT_FALSE(kmout::KmFlush(ctx));
    // A full buffer goes out before the write that would overfill it.
    g_shortBy = 0;
    g_calls.clear();
    std::vector<BYTE> big(kmout::kBufferBytes - 1, 7);
    EXPECT_TRUE(kmout::KmWrite(ctx, big.data(), static_cast<DWORD>(big.size())));
    EXPECT_TRUE(kmout::KmWrite(ctx, a, 3));
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].bytes.size(), big.size());
    kmout::KmClose(ctx);
}

}  // namespace
