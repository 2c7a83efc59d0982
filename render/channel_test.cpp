/*
 * Checks the channel's blocking through a BlockRecorder whose blocks vector holds each block the
 * channel passes to the spool side. The tests cover when a full block goes out, the type byte that
 * starts every block, and how in-band commands split the stream. They also cover where a pending
 * encoding switch lands and what failed, partial and zero-length writes do to the job.
 */
#include <gtest/gtest.h>
#include "channel.h"
#include "format.h"
#include "test_support.h"

namespace {

TEST(Channel, FullBlockIsSentBeforeTheNextByte) {
    BlockRecorder r;
    r.StartJob();
    std::string payload(1023, 'x');
    NVWriteBYTEChnl(&r.ch, payload.data(), 1023);
    EXPECT_TRUE(r.blocks.empty());
    // 1023 payload bytes plus the type byte fill the block exactly; it is sent only when one more
    // byte needs room.
    EXPECT_EQ(r.ch.cb, 1024u);
    NVWriteCharChnl(&r.ch, 'y');
    ASSERT_EQ(r.blocks.size(), 1u);
    EXPECT_EQ(r.blocks[0], "\x01" + payload);
    NVFlushChnl(&r.ch);
    EXPECT_EQ(r.blocks.back(), "\x01y");
}

TEST(Channel, EveryBlockIsTypedTheFirstToo) {
    BlockRecorder r;
    r.StartJob();
    NVWriteStrChnl(&r.ch, "\x02\x03 passthrough");
    NVFlushChnl(&r.ch);
    ASSERT_EQ(r.blocks.size(), 1u);
    EXPECT_EQ(r.blocks[0], std::string("\x01\x02\x03 passthrough"));
}

TEST(Channel, TwoUmdCommandsInARow) {
    BlockRecorder r;
    r.StartJob();
    NVWriteStrChnl(&r.ch, "data");
    EXPECT_TRUE(NVSendUMDCommand(&r.ch, 10, 0));
    EXPECT_TRUE(NVSendUMDData(&r.ch, 200, 201, "\x05\x00\x00\x00", 4));
    // The third block holds only the type byte: the UMD command set the type back to printer data
    // and opened an empty block, and the next UMD call flushes that block as it is.
    std::vector<std::string> want = {"\x01" "data", Umd(10, 0), "\x01", Umd(200, 201, std::string("\x05\0\0\0", 4))};
    EXPECT_EQ(r.blocks, want);
    EXPECT_EQ(r.ch.wType, NV_BLOCK_PRINTER);
    EXPECT_EQ(r.ch.cb, 1u);
}

TEST(Channel, UmdDataMustFitOneBlock) {
    BlockRecorder r;
    r.StartJob();
    std::string big(NV_UMD_MAX_DATA + 1, 'z');
    EXPECT_FALSE(NVSendUMDData(&r.ch, 150, 152, big.data(), static_cast<DWORD>(big.size())));
    EXPECT_TRUE(r.blocks.empty());
    // A rejected call sends nothing. NV_UMD_MAX_DATA bytes fill a block exactly: type byte, 8
    // bytes of group and code, and 1015 data bytes. The first block is the empty printer block
    // flushed before it.
    EXPECT_TRUE(NVSendUMDData(&r.ch, 150, 152, big.data(), NV_UMD_MAX_DATA));
    ASSERT_EQ(r.blocks.size(), 2u);
    EXPECT_EQ(r.blocks[1].size(), 1024u);
}

TEST(Channel, PendingEncodedSwitchGoesOutAsPrinterData) {
    BlockRecorder r;
    r.StartJob();
    // Wanted mode 0 against sent mode 1: the 0xF0 switch is written as printer data before the
    // type changes to UMD, so it does not land inside the command block.
    r.ch.wEncodeSent = 1;  // the printer is still in encoded mode
    NVSendUMDCommand(&r.ch, 11, 0);
    ASSERT_EQ(r.blocks.size(), 2u);
    EXPECT_EQ(r.blocks[0], "\x01\xF0");
    EXPECT_EQ(r.blocks[1], Umd(11, 0));

    BlockRecorder e;
    e.StartJob();
    e.ch.wEncodeWanted = 1;
    // A write of zero bytes still aligns the encoding, so the switch command is all the text that
    // goes out.
    NVWriteBYTEChnl(&e.ch, nullptr, 0);  // even a write of nothing switches
    EXPECT_EQ(e.Text(), "\x1d" "1;1ecE");
}

TEST(Channel, FailedWriteBreaksTheChannel) {
    BlockRecorder r;
    r.StartJob();
    r.failAfter = 1;
    NVWriteStrChnl(&r.ch, "one");
    NVFlushChnl(&r.ch);
    NVWriteStrChnl(&r.ch, "two");
    NVFlushChnl(&r.ch);  // fails
    EXPECT_EQ(r.ch.lJobId, -1);
    NVWriteStrChnl(&r.ch, "three");
    EXPECT_FALSE(NVSendUMDCommand(&r.ch, 10, 0));
    NVPrintChnl(&r.ch, "%d", 4);
    NVFlushChnl(&r.ch);
    // After the failed write the job id stays -1, so every later flush only restarts the block and
    // UMD calls return FALSE.
    EXPECT_EQ(r.blocks.size(), 1u);  // no spool-side call after the failure
}

TEST(Channel, PartialWriteResendsOnlyTheRest) {
    BlockRecorder r;
    r.StartJob();
    // Three of the seven bytes are taken, so the four left go out again behind a fresh type byte.
    r.partial = 3;  // type byte and "ab"
    NVWriteStrChnl(&r.ch, "abcdef");
    NVFlushChnl(&r.ch);
    ASSERT_EQ(r.blocks.size(), 2u);
    EXPECT_EQ(r.blocks[1], "\x01" "cdef");
}

TEST(Channel, ZeroBytesWrittenDropsTheBlockInsteadOfLooping) {
    BlockRecorder r;
    r.StartJob();
    r.zeroOnce = true;
    NVWriteStrChnl(&r.ch, "lost");
    NVFlushChnl(&r.ch);
    NVWriteStrChnl(&r.ch, "next");
    NVFlushChnl(&r.ch);
    ASSERT_EQ(r.blocks.size(), 2u);
    EXPECT_EQ(r.blocks[1], "\x01" "next");
    // The write that took nothing does not break the job: its block is dropped and the job id is
    // left as StartJob set it.
    EXPECT_EQ(r.ch.lJobId, 7);
}

}  // namespace
