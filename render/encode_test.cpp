// Encoded vector mode: number tokens, packing across numbers and commands,
// and the mode switches around packed output.
#include <gtest/gtest.h>

#include "decode.h"
#include "encode.h"
#include "format.h"
#include "templates.h"
#include "test_support.h"

namespace {

std::string Hex(const std::string& s) {
    std::string out;
    char b[4];
    for (unsigned char c : s) {
        snprintf(b, sizeof b, "%02X ", c);
        out += b;
    }
    if (!out.empty()) out.pop_back();
    return out;
}

TEST(Encoded, NumberTokens) {
    struct Case {
        LONG v;
        DWORD token, bits;
    } cases[] = {{0, 0x5, 4},          {1, 0x01, 8},        {15, 0x0F, 8},     {16, 0x110, 12},
                 {255, 0x1FF, 12},     {256, 0x2100, 16},   {4096, 0x31000, 20}, {65534, 0x3FFFE, 20},
                 {-1, 0x81, 8},        {-16, 0x910, 12},    {-4095, 0xAFFF, 16}, {-65534, 0xBFFFE, 20}};
    for (const Case& c : cases) {
        NVENCODE st{};
        EXPECT_TRUE(NVEncodeData(&st, c.v));
        EXPECT_EQ(st.dwToken, c.token) << c.v;
        EXPECT_EQ(st.cBits, c.bits) << c.v;
    }
    NVENCODE st{};
    EXPECT_FALSE(NVEncodeData(&st, 65535));  // too large for the packed form
    EXPECT_FALSE(NVEncodeData(&st, -70000));
}

TEST(Encoded, MoveExampleByteForByte) {
    BlockRecorder r;
    r.StartJob();
    r.ch.wEncodeSent = 1;  // already in the mode: only the packed bytes
    NVENCODE st{};
    EXPECT_TRUE(NVEncode(&r.ch, &st, 3, 0L, 100L, 200L));
    NVEncodeCommand(&r.ch, &st, NV_EC_mvpG);
    EXPECT_EQ(Hex(r.Text()), "51 64 1C 8F 80");
}

TEST(Encoded, SwitchesAtTheFirstWrittenByteAndBack) {
    BlockRecorder r;
    r.StartJob();
    NVENCODE st{};
    NVEncode(&r.ch, &st, 1, 0L);  // one pending digit: nothing written yet
    EXPECT_EQ(r.ch.wEncodeSent, 0);
    NVEncodeCommand(&r.ch, &st, NV_EC_enpG);  // 0x5F then (code, 0)
    NVENCODE st2{};
    NVEncodeCommand(&r.ch, &st2, NV_EC_drpG);  // another writer: no switch between
    NVPrintChnl(&r.ch, GS_0cmE);
    EXPECT_EQ(Hex(r.Text()), "1D 31 3B 31 65 63 45 5F 70 FD F0 1D 30 63 6D 45");
    BlockRecorder d;
    d.StartJob();
    NVENCODE s3{};
    NVEncode(&d.ch, &s3, 3, -1L, 15L, 16L);
    NVEncodeCommand(&d.ch, &s3, NV_EC_lnpG);
    NVPrintChnl(&d.ch, GS_0cmE);
    std::vector<std::string> want = {"GS 1;1 ecE", "ENC lnpG -1 15 16", "GS 0 cmE"};
    EXPECT_EQ(d.Decoded(), want);
}

TEST(Encoded, RefusedNumbersWriteNothing) {
    BlockRecorder r;
    r.StartJob();
    NVENCODE st{};
    EXPECT_FALSE(NVEncode(&r.ch, &st, 2, 5L, 70000L));
    EXPECT_EQ(r.Text(), "");
}

}  // namespace

// The stream reader says where packed figure data run out before the code
// that leaves the mode; data that end with it are whole.
TEST(Encoded, DataCutBeforeTheLeavingCodeIsAnIncompleteStream) {
    const std::string enter = "\x1D" "1;1ecE";
    std::string problem;
    NVDecodeStream(enter + "\x05\xF0", &problem);
    EXPECT_EQ(problem, "");
    NVDecodeStream(enter + "\x05", &problem);
    EXPECT_EQ(problem, "ends inside packed figure data at byte 0");
}
