/*
 * Unit tests pinning down the helpers' result forms: byte and character counts, copies that
 * include or omit the terminator, comparisons that only say equal or different, half-up rounding,
 * the ceiling hypotenuse, the sine table and the ANSI conversions. The code-page tests run in a
 * fixture that sets the process code page through the platform configuration. After each test the
 * fixture resets both the configuration and the test hooks, so one test's code page or forced
 * allocation failure never reaches the next.
 */
#include "common/helpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "delvo/platform_config.h"
#include "delvo/testhooks.h"

namespace {

TEST(NVStringHelpers, LengthsCountBytesForWideAndCharsForNarrow)
{
    // u"AB" has 2 characters, so the wide length reports 4 bytes, while the narrow length reports
    // 3 characters for "abc".
    EXPECT_EQ(NVWStrlen(u""), 0u);
    EXPECT_EQ(NVWStrlen(u"AB"), 4u);
    EXPECT_EQ(NVStrlen(""), 0);
    EXPECT_EQ(NVStrlen("abc"), 3);
}

TEST(NVStringHelpers, CopiesReturnCountWithTerminator)
{
    WCHAR w[8];
    // Filling with '#' first shows where the copy stopped: w[4], just past the terminator, keeps
    // its fill.
    std::fill(std::begin(w), std::end(w), u'#');
    EXPECT_EQ(NVWStrcpy(w, u"abc"), 4);
    EXPECT_EQ(std::u16string(w), u"abc");
    EXPECT_EQ(w[4], u'#');
    char a[8];
    std::memset(a, '#', sizeof a);
    EXPECT_EQ(NVStrcpy(a, ""), 1);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[1], '#');
}

TEST(NVStringHelpers, BoundedCopyStopsAfterTerminatorOrLeavesItOut)
{
    // A short source: copied with its terminator, nothing beyond it.
    WCHAR w[40];
    std::fill(std::begin(w), std::end(w), u'#');
    // a, b and the terminator are copied within n = 31, so the count is 3.
    EXPECT_EQ(NVWStrncpy(w, u"ab", 31), 3);
    EXPECT_EQ(w[2], 0);
    EXPECT_EQ(w[3], u'#');
    // A 40-character source with n = 31: 31 characters, no terminator.
    const std::u16string forty(40, u'x');
    std::fill(std::begin(w), std::end(w), u'#');
    EXPECT_EQ(NVWStrncpy(w, forty.c_str(), 31), 31);
    EXPECT_EQ(w[30], u'x');
    EXPECT_EQ(w[31], u'#');
    // Exactly n characters: still no terminator.
    char a[8];
    std::memset(a, '#', sizeof a);
    EXPECT_EQ(NVStrncpy(a, "abc", 3), 3);
    EXPECT_EQ(a[3], '#');
    // n = 0 copies nothing and returns 0.
    EXPECT_EQ(NVStrncpy(a, "abc", 0), 0);
}

TEST(NVStringHelpers, ComparisonsAnswerOnlyEqualOrDifferent)
{
    struct Case {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"", "", 0}, {"abc", "abc", 0}, {"abc", "abd", 1}, {"abd", "abc", 1},
        {"ab", "abc", 1}, {"abc", "ab", 1}, {"Abc", "abc", 1},
    };
    // Each case runs through both the narrow and the wide comparison. A difference only in case
    // and a shorter prefix both give 1, with no sign telling which string is smaller.
    for (const Case& c : cases) {
        EXPECT_EQ(NVStrcmp(c.a, c.b), c.expected) << c.a << " / " << c.b;
        std::u16string wa(c.a, c.a + std::strlen(c.a)), wb(c.b, c.b + std::strlen(c.b));
        EXPECT_EQ(NVWStrcmp(wa.c_str(), wb.c_str()), c.expected) << c.a << " / " << c.b;
    }
    EXPECT_EQ(NVWStrncmp(u"abc", u"xyz", 0), 0);
    // With n = 2 the differing third character is never reached.
    EXPECT_EQ(NVWStrncmp(u"abX", u"abY", 2), 0);
    EXPECT_EQ(NVWStrncmp(u"abX", u"abY", 3), 1);
    EXPECT_EQ(NVWStrncmp(u"a", u"a", 5), 0);   // both end equal within n
    // Within n = 5, the first string's terminator meets 'b', which counts as a difference.
    EXPECT_EQ(NVWStrncmp(u"a", u"ab", 5), 1);
}

TEST(NVMemoryHelpers, CopyAndFillTouchOnlyTheCount)
{
    BYTE buf[6] = {1, 2, 3, 4, 5, 6};
    // Only bytes 1-3 change; bytes 0 and 4 keep their values.
    NVMemset(buf + 1, 0xEE, 3);
    EXPECT_EQ(buf[0], 1);
    EXPECT_EQ(buf[3], 0xEE);
    EXPECT_EQ(buf[4], 5);
    const BYTE src[2] = {9, 8};
    NVMemcpy(buf + 4, src, 2);
    EXPECT_EQ(buf[4], 9);
    EXPECT_EQ(buf[5], 8);
    // A zero count leaves the destination untouched.
    NVMemcpy(buf, src, 0);
    EXPECT_EQ(buf[0], 1);
}

TEST(NVArithmetic, RdivRoundsHalfUp)
{
    struct Case {
        DWORD a, b, q;
    } cases[] = {
        {7, 2, 4}, {5, 3, 2}, {4, 3, 1}, {0, 5, 0}, {6, 3, 2},
        {0xFFFFFFFFu, 2, 0x80000000u}, {0xFFFFFFFFu, 0xFFFFFFFFu, 1}, {0x80000000u, 0xFFFFFFFFu, 1},
        {9, 0, 0},   // no quotient: 0 rather than a fault
    };
    // The large cases exercise the 64-bit remainder: 0xFFFFFFFF / 2 leaves remainder 1, twice that
    // equals 2, so the quotient rounds up to 0x80000000.
    for (const Case& c : cases)
        EXPECT_EQ(NVrdiv(c.a, c.b), c.q) << c.a << " / " << c.b;
}

TEST(NVArithmetic, ConvertmminchRoundsBothWays)
{
    EXPECT_EQ(Convertmminch(2100, 1), 827);   // 210.0 mm -> 8.27 in
    EXPECT_EQ(Convertmminch(850, 0), 2159);   // 8.50 in -> 215.9 mm
    // 0.1 mm is less than half of 0.01 inch, so it rounds down to 0; 0.2 mm rounds up to 1.
    EXPECT_EQ(Convertmminch(1, 1), 0);        // 0.1 mm: (100 + 127) / 254
    EXPECT_EQ(Convertmminch(2, 1), 1);        // 0.2 mm: (200 + 127) / 254
    EXPECT_EQ(Convertmminch(1, 0), 3);        // 0.01 in: (254 + 50) / 100
    EXPECT_EQ(Convertmminch(0, 1), 0);
    // For the largest WORD, (6553500 + 127) / 254 = 25801.
    EXPECT_EQ(Convertmminch(65535, 1), 25801);
}

TEST(NVArithmetic, AbsAndOrderAreSigned)
{
    EXPECT_EQ(NVlabs(-7), 7);
    EXPECT_EQ(NVlabs(7), 7);
    LONG a = 5, b = -3;
    // The second call finds the pair already ordered and leaves it alone.
    NVOrderXcg(&a, &b);
    EXPECT_EQ(a, -3);
    EXPECT_EQ(b, 5);
    NVOrderXcg(&a, &b);
    EXPECT_EQ(a, -3);
    EXPECT_EQ(b, 5);
}

// The running-sum definition of the hypotenuse, in 64 bits.
LONG HypotBySum(LONG a, LONG b)
{
    int64_t m = std::max(std::llabs(a), std::llabs(b)), s = std::min(std::llabs(a), std::llabs(b));
    if (s == 0)
        return static_cast<LONG>(m);
    int64_t n = m, sum = 0;
    // Grows n from the longer side m, adding 2n + 1 each step because (n + 1)^2 - n^2 = 2n + 1. It
    // stops once the added amount n^2 - m^2 reaches s^2, which yields the ceiling of the length.
    while (sum < s * s)
        sum += 2 * n++ + 1;
    return static_cast<LONG>(n);
}

TEST(NVHypot, RoundsUpAndMatchesTheRunningSum)
{
    EXPECT_EQ(NVHypot(0, -5), 5);
    EXPECT_EQ(NVHypot(-7, 0), 7);
    EXPECT_EQ(NVHypot(3, 4), 5);
    // The length 1.414 rounds up to 2.
    EXPECT_EQ(NVHypot(1, 1), 2);
    EXPECT_EQ(NVHypot(-3, -4), 5);
    // Small pairs, on and off exact squares and powers of two, are compared with the reference.
    for (LONG a : {1, 2, 15, 16, 100, 999, 4096})
        for (LONG b : {1, 3, 16, 17, 250, 1000})
            EXPECT_EQ(NVHypot(a, b), HypotBySum(a, b)) << a << ", " << b;
}

TEST(NVHypot, LargeValuesDoNotOverflow)
{
    // 46341^2 alone passes 2^31: a 32-bit running sum goes wrong here.
    EXPECT_EQ(NVHypot(46341, 46341), HypotBySum(46341, 46341));
    // 2 x 10^10 has root 141421.36, rounded up to 141422.
    EXPECT_EQ(NVHypot(100000, 100000), 141422);
    // 10^12 + 1 lies just above 1000000^2, so the ceiling is 1000001.
    EXPECT_EQ(NVHypot(1000000, 1), 1000001);
    for (LONG a : {65536, 1000000, 123456789, 1500000000}) {
        for (LONG b : {1, 77777, 1000000, 1400000000}) {
            // For each large pair, n must be the smallest integer whose square reaches the sum,
            // unless the result saturated.
            uint64_t n = static_cast<uint64_t>(NVHypot(a, b));
            uint64_t sum = (uint64_t)a * (uint64_t)a + (uint64_t)b * (uint64_t)b;
            if (n == 0x7FFFFFFFu) {
                EXPECT_LT((uint64_t)n * n, sum);   // saturated: the true length is longer
                continue;
            }
            EXPECT_GE((uint64_t)n * n, sum) << a << ", " << b;
            EXPECT_LT((uint64_t)(n - 1) * (n - 1), sum) << a << ", " << b;
        }
    }
    // The magnitude of INT32_MIN is 2^31, one past the largest LONG, so the result saturates.
    EXPECT_EQ(NVHypot(INT32_MIN, 0), INT32_MAX);
    EXPECT_EQ(NVHypot(INT32_MIN, INT32_MIN), INT32_MAX);
}

TEST(NVTrig, TableHoldsRoundedSinesThrough449)
{
    for (int k = 0; k < 450; ++k)
        EXPECT_EQ(TrigonometricTable[k], std::lround(std::sin(k * M_PI / 180.0) * 10000.0)) << k;
    EXPECT_EQ(TrigonometricTable[90], 10000);
    EXPECT_EQ(TrigonometricTable[270], -10000);
    EXPECT_EQ(TrigonometricTable[449], 9998);
}

TEST(NVTrig, SinAndCosFoldTheAngle)
{
    EXPECT_EQ(NVSin(-30), -5000);
    EXPECT_EQ(NVSin(390), 5000);
    EXPECT_EQ(NVSin(0), 0);
    EXPECT_EQ(NVSin(-360), 0);
    EXPECT_EQ(NVCos(0), 10000);
    EXPECT_EQ(NVCos(-90), 0);
    EXPECT_EQ(NVCos(359), 9998);
    EXPECT_EQ(NVCos(180), -10000);
    EXPECT_EQ(NVCos(-60), 5000);
    // The most negative angle has no positive twin in 32 bits.
    EXPECT_EQ(NVSin(INT32_MIN), -TrigonometricTable[2147483648ll % 360]);
    EXPECT_EQ(NVCos(INT32_MIN), TrigonometricTable[90 + 2147483648ll % 360]);
}

TEST(NVLocMBIsFirstChar, NeverALeadByte)
{
    for (int c : {0, 0x41, 0x81, 0x9F, 0xE0, 0xFC, 0xFF})
        EXPECT_EQ(NVLocMBIsFirstChar(static_cast<BYTE>(c)), 0);
}

class NVCodePage : public ::testing::Test {
protected:
    void TearDown() override
    {
        DelvoResetTestHooks();
        delvo::config::ResetAll();
    }
};

TEST_F(NVCodePage, UnicodeToMultibyteNHoldsExactlyNCharacters)
{
    delvo::config::SetACP(1252);
    int len = -1;
    LPSTR s = NVUnicodeToMultibyteN(u"h\u00e9llo world", 5, &len);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(len, 5);
    EXPECT_STREQ(s, "h\xe9llo");
    // Converting 5 characters gives 5 bytes, fewer than 2n = 10, so the block is 11 bytes.
    EXPECT_EQ(GlobalSize(s), 11u);   // 2n + 1
    GlobalFree(s);
}

TEST_F(NVCodePage, DoubleByteFormsFitTheirBlocks)
{
    delvo::config::SetACP(932);
    int len = -1;
    // Two characters become 4 bytes in code page 932, which equals 2n, so the block is 5 bytes.
    LPSTR s = NVUnicodeToMultibyteN(u"\u65e5\u672c", 2, &len);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(len, 4);
    EXPECT_EQ(std::strlen(s), 4u);
    EXPECT_EQ(GlobalSize(s), 5u);
    GlobalFree(s);
    LPWSTR w = NVMultibyteToUnicode("\x93\xfa\x96\x7b");   // the same two characters
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(std::u16string(w), u"\u65e5\u672c");
    EXPECT_EQ(GlobalSize(w), 3u * 2 + 2);   // converted size with its terminator, + 2
    GlobalFree(w);
}

TEST_F(NVCodePage, WholeStringConversionsAreTerminated)
{
    delvo::config::SetACP(1252);
    LPSTR s = NVUnicodeToMultibyte(u"Norva");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "Norva");
    EXPECT_EQ(GlobalSize(s), 7u);    // 5 characters and the terminator, + 1
    GlobalFree(s);
    // An empty source still yields a block holding a terminator.
    LPWSTR w = NVMultibyteToUnicode("");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w[0], 0);
    GlobalFree(w);
}

TEST_F(NVCodePage, FailuresYieldNone)
{
    EXPECT_EQ(NVUnicodeToMultibyteN(u"abc", 0, nullptr), nullptr);
    EXPECT_EQ(NVUnicodeToMultibyte(nullptr), nullptr);
    EXPECT_EQ(NVMultibyteToUnicode(nullptr), nullptr);
    // Before each call the test hook is set so that the conversion's allocation fails; each call
    // must return none.
    DelvoFailNthAllocation(1);
    EXPECT_EQ(NVUnicodeToMultibyte(u"abc"), nullptr);
    DelvoFailNthAllocation(1);
    EXPECT_EQ(NVMultibyteToUnicode("abc"), nullptr);
    DelvoFailNthAllocation(1);
    int len = -1;
    EXPECT_EQ(NVUnicodeToMultibyteN(u"abc", 3, &len), nullptr);
    // A failed call leaves outLength unwritten.
    EXPECT_EQ(len, -1);
}

} // namespace
