#include <gtest/gtest.h>
#include <climits>
#include <limits>
#include "format.h"
#include "templates.h"
#include "test_support.h"

namespace {

template <typename... A>
std::string Fmt(const char* tmpl, A... args) {
    BlockRecorder r;
    r.StartJob();
    NVPrintChnl(&r.ch, tmpl, args...);
    return r.Text();
}

TEST(Formatter, IntegerConversions) {
    EXPECT_EQ(Fmt("%d;%l", 0, -5), "0;-5");
    EXPECT_EQ(Fmt("%d", INT_MIN), "-2147483648");
    EXPECT_EQ(Fmt("%d", INT_MAX), "2147483647");
    EXPECT_EQ(Fmt(GS_psE, 4960u, 7015u), "\x1d-1;4960;7015psE");
    EXPECT_EQ(Fmt("%ud", 4294967295u), "4294967295");
    EXPECT_EQ(Fmt("%ux|", 12u), "12|");  // the letter after u belongs to it
    EXPECT_EQ(Fmt("a%u", 9u), "a9");     // %u at the end stops there
    // %c writes only the low byte, so 0x142 becomes 0x42, the letter B.
    EXPECT_EQ(Fmt("%c%c", 'A', 0x142), "AB");
    EXPECT_EQ(Fmt("100%%"), "100%");
}

TEST(Formatter, StringsAndUnknownConversions) {
    EXPECT_EQ(Fmt("3%souE", ";1;3"), "3;1;3ouE");
    EXPECT_EQ(Fmt("[%s]%d", static_cast<const char*>(nullptr), 4), "[]4");
    EXPECT_EQ(Fmt("%q%d", 5), "5");  // unknown: nothing written or consumed
    EXPECT_EQ(Fmt("ab%"), "ab");
}

TEST(Formatter, ThousandthsRoundToHundredths) {
    struct {
        int v;
        const char* out;
    } cases[] = {{120, ".12"}, {60, ".06"}, {500, ".5"}, {1500, "1.5"}, {2000, "2"}, {0, "0"}, {999, "1"},
                 {240, ".24"}, {-500, "-.5"}, {-4, "0"}, {1994, "1.99"}, {1995, "2"}, {5, ".01"}};
    // Traced: 1994 rounds to 1.99 and 1995 to 2.00, which prints as 2 once the zeros and the point
    // are dropped; values under one have no leading zero, -500 keeps its sign as -.5, and -4
    // rounds to zero and shows no sign.
    for (auto& c : cases) EXPECT_EQ(Fmt("%T", c.v), c.out) << c.v;
    // 72000 / 600 is 120 thousandths, the pitch NVSendResolution sends at 600 dpi, printed as .12.
    EXPECT_EQ(Fmt(GS_TmuE, 0, 72000 / 600), "\x1d" "0;.12muE");
    EXPECT_EQ(Fmt(GS_TmuE, 0, 72000 / 300), "\x1d" "0;.24muE");
    EXPECT_EQ(Fmt(GS_TmuE, 0, 72000 / 1200), "\x1d" "0;.06muE");
}

TEST(Formatter, FixedPoint) {
    struct {
        int v;
        const char* out;
    } cases[] = {{0x18000, "1.50"}, {0x4000, "0.25"}, {0x10000, "1"},   {0x0CCC, "0.05"},
                 {-0x18000, "-1.50"}, {-1, "-0"},     {INT_MIN, "-32768"}, {0xFFFF, "1"}};
    // 0x0CCC is about 0.04998 and rounds to 0.05; 0xFFFF rounds up to 1; a whole 0x10000 drops the
    // decimals that 1.50 keeps.
    for (auto& c : cases) EXPECT_EQ(Fmt("%F", c.v), c.out) << c.v;
}

TEST(Formatter, Double) {
    struct {
        double v;
        const char* out;
    } cases[] = {{0.5, "0.5"}, {2.25, "2.25"}, {0.0, "0"}, {-1.5, "-1.5"}, {-0.001, "-0"},
                 {0.999, "1"}, {12.0, "12"},   {0.05, "0.05"}};
    for (auto& c : cases) EXPECT_EQ(Fmt("%w", c.v), c.out) << c.v;
    EXPECT_EQ(Fmt("%w;%d", std::numeric_limits<double>::infinity(), 3), "0;3");
    EXPECT_EQ(Fmt("%w;%d", std::numeric_limits<double>::quiet_NaN(), 4), "0;4");
    EXPECT_EQ(Fmt("%d;%w;%d", 1, 0.25, 2), "1;0.25;2");  // the double takes one 64-bit slot
}

TEST(Formatter, BrokenChannelWritesNothingButSwitchesMode) {
    BlockRecorder r;
    r.StartJob();
    // With a negative job id the channel drops every write, yet the formatter still copies
    // wEncodeWanted into wEncodeSent.
    r.ch.lJobId = -1;
    r.ch.wEncodeWanted = 1;
    NVPrintChnl(&r.ch, "%d", 5);
    EXPECT_EQ(r.ch.wEncodeSent, 1);
    EXPECT_TRUE(r.blocks.empty());
}

}  // namespace
