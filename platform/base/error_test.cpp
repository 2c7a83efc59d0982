/*
 * Checks that a new thread sees its own last error of 0 and that its writes leave the starting
 * thread's value unchanged.
 */
#include <gtest/gtest.h>
#include <thread>
#include "windows.h"

TEST(LastError, IsKeptPerThread) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    DWORD other = 1;
    std::thread([&] { other = GetLastError(); SetLastError(5); }).join();
    EXPECT_EQ(other, 0u);
    EXPECT_EQ(GetLastError(), 122u);
}
