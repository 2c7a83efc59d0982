/*
 * Drives the spool side through its exported entry points with googletest and checks what reaches
 * the printer, the state left in the job context and the files the job makes. SpoolJob opens a job
 * in its constructor and ends and closes it in its destructor, so each test's scope is one job,
 * and Send passes one block through DrvSplWritePrinter and turns its result into a count or -1.
 * Printer output is read back from PrinterRecorder::bytes and compared against whole expected
 * strings. The last tests call the mailbox, job-information and stream-decoding helpers directly
 * with fixed inputs.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "channel.h"
#include "format.h"
#include "jobinfo.h"
#include "spool.h"
#include "templates.h"
#include "test_support.h"

namespace {

// Builds a channel block as one type byte ahead of the payload; Block(1, "abc") is four bytes, the
// count RoutesBlocksByType expects back.
std::string Block(char type, const std::string& payload) { return std::string(1, type) + payload; }

// Little-endian bytes of the low 16 bits: U16(600) gives 0x58, 0x02, and U32 appends the high half
// the same way, so U32(7) is 07 00 00 00. Commands check these exact widths.
std::string U16(unsigned v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; }
std::string U32(unsigned v) { return U16(v) + U16(v >> 16); }

// One spool job per scope, opened on a dummy printer handle as job 42; the destructor ends and
// closes it only when DrvSplStartDoc returned a context.
struct SpoolJob {
    PrinterRecorder printer;
    LPVOID ctx;
    SpoolJob() { ctx = DrvSplStartDoc(reinterpret_cast<HANDLE>(0x1234), 42); }
    ~SpoolJob() {
        if (ctx) {
            DrvSplEndDoc(ctx);
            DrvSplClose(ctx);
        }
    }
    // Typed view of the context so tests can read its fields; meaningful only while the job is
    // open.
    NVSPLCTX* C() { return static_cast<NVSPLCTX*>(ctx); }
    // Writes one block; returns the count the spool side reported, or -1 on failure.
    long Send(const std::string& b) {
        DWORD written = 0;
        // A refusal becomes -1, so it stays distinct from a block taken as nothing, which reports
        // 0.
        if (!DrvSplWritePrinter(ctx, const_cast<char*>(b.data()), static_cast<DWORD>(b.size()), &written)) return -1;
        return static_cast<long>(written);
    }
};

TEST(SpoolSide, RoutesBlocksByType) {
    SpoolJob j;
    ASSERT_NE(j.ctx, nullptr);
    // The context begins with the NV_SPL_TAG bytes; RefusesWrongContexts relies on that tag to
    // tell a real context from other memory.
    EXPECT_EQ(std::memcmp(j.C()->tag, "GSRD", 4), 0);
    // The reported count includes the type byte, 1 + 3 = 4, while only the three payload bytes
    // reach the printer.
    EXPECT_EQ(j.Send(Block(1, "abc")), 4);
    EXPECT_EQ(j.Send("\x1b" "S"), 2);          // untyped data goes whole to the printer
    EXPECT_EQ(j.Send(Block(1, "")), 1);         // a type byte alone passes nothing
    EXPECT_EQ(j.Send(Umd(999, 0)), 0);          // unknown command: taken as nothing
    // A command block without data reports nine bytes, as the booklet setup in BookletOrder does
    // too; code 105 must still leave flBooklet unset, as the next check shows.
    EXPECT_EQ(j.Send(Umd(100, 105)), 9);        // group 100 takes any code
    EXPECT_EQ(j.C()->flBooklet, 0u);
    // Only the typed payload and the untyped bytes reached the printer, in order; the command
    // blocks added nothing.
    EXPECT_EQ(PrinterRecorder::bytes, "abc\x1bS");
}

TEST(SpoolSide, RefusesWrongContexts) {
    DWORD written = 5;
    char b[2] = {1, 'x'};
    EXPECT_FALSE(DrvSplWritePrinter(nullptr, b, 2, &written));
    // A buffer the size of a context whose tag reads XXXX instead of GSRD; every entry point tried
    // here must refuse it rather than treat it as a job.
    char fake[sizeof(NVSPLCTX)] = "XXXX";
    EXPECT_FALSE(DrvSplWritePrinter(fake, b, 2, &written));
    EXPECT_FALSE(DrvSplStartPage(fake));
    EXPECT_FALSE(DrvSplEndPage(fake));
}

// Each command takes only data of its exact size, or a string that ends inside the data and fits
// its field; a block reporting more than zero counts as taken.
TEST(SpoolSide, ChecksCommandDataLengths) {
    SpoolJob j;
    struct {
        std::string block;
        bool taken;
    } cases[] = {
        {Umd(200, 201, U32(7)), true},
        {Umd(200, 201, U16(7)), false},
        {Umd(200, 204, U16(1)), true},
        {Umd(200, 204, U32(1)), false},
        {Umd(200, 203, "3%souE"), false},  // string without its end
        {Umd(150, 151, U32(3)), true},
        {Umd(150, 152, std::string(300, 'p') + '\0'), false},
        {Umd(150, 153, std::string(55, '\0')), false},
        {Umd(250, 255, std::string(286, '\0')), true},
        {Umd(250, 252, U16(600)), true},
        {Umd(250, 251, U32(1)), false},
        {Umd(200, 207), false},
        {Umd(150, 161), false},
    };
    // The block size is streamed on a mismatch so the failing case can be told apart.
    for (auto& c : cases) EXPECT_EQ(j.Send(c.block) > 0, c.taken) << c.block.size();
    // The accepted four-byte 201 case set the mask to 7.
    EXPECT_EQ(j.C()->dwMailboxMask, 7u);
    // The two-byte 252 case set the horizontal stamp resolution.
    EXPECT_EQ(j.C()->wStampXRes, 600);
    // Setting commands write nothing to the printer, whether taken or refused.
    EXPECT_EQ(PrinterRecorder::bytes, "");
}

// Runs a booklet job of n pages as the rendering side frames them and
// returns the page order the printer received.
std::string BookletOrder(int pages) {
    // Each page is framed as StartPage, command 10, one payload byte naming the page, command 11,
    // EndPage; command 13 after the last page sends the buffered pages, so the returned bytes give
    // the order they went out in.
    SpoolJob j;
    EXPECT_EQ(j.Send(Umd(100, 101)), 9);
    for (int p = 1; p <= pages; p++) {
        DrvSplStartPage(j.ctx);
        j.Send(Umd(10, 0));
        j.Send(Block(1, std::string(1, static_cast<char>('0' + p))));
        j.Send(Umd(11, 0));
        DrvSplEndPage(j.ctx);
    }
    j.Send(Umd(13, 0));
    return PrinterRecorder::bytes;
}

TEST(SpoolSide, BookletPageOrder) {
    EXPECT_EQ(BookletOrder(1), "1");
    // Pages go out in groups of four as second, third, first, fourth: 8 pages give 2314 then 6758,
    // and 6 pages give 2314 then only the existing pages of the second group in that pattern, 6
    // then 5; a single page goes alone.
    EXPECT_EQ(BookletOrder(4), "2314");
    EXPECT_EQ(BookletOrder(8), "23146758");
    EXPECT_EQ(BookletOrder(6), "231465");
}

// The replay at job end must report a failed printer write as a failed block, and the page-buffer
// file must still be gone once the job is closed.
TEST(SpoolSide, FailedReplayFailsTheJobAndFilesAreRemoved) {
    std::string pageFile;
    {
        SpoolJob j;
        // Copied while the context is still open, since it is read again after the job ends.
        pageFile = j.C()->szPageFile;
        ASSERT_FALSE(pageFile.empty());
        j.Send(Umd(100, 102));
        DrvSplStartPage(j.ctx);
        j.Send(Umd(10, 0));
        j.Send(Block(1, "page one"));
        j.Send(Umd(11, 0));
        DrvSplEndPage(j.ctx);
        PrinterRecorder::failAt = PrinterRecorder::calls;  // the replay's write
        EXPECT_EQ(j.Send(Umd(13, 0)), -1);
    }
    // Opening the file must fail once the job's destructor has ended and closed it.
    HANDLE h = CreateFileA(pageFile.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
}

// The page file reserved at job start is removed even when no page was buffered.
TEST(SpoolSide, UnusedPageFileIsRemovedAtJobEnd) {
    std::string pageFile;
    {
        SpoolJob j;
        pageFile = j.C()->szPageFile;
        HANDLE h = CreateFileA(pageFile.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);  // reserved at job start
        CloseHandle(h);
    }
    HANDLE h = CreateFileA(pageFile.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
}

// Bins count up from the first bin with mask bit 0 standing for it: mask 0x5 from bin 2 gives bins
// 2 and 4, and a first bin above the last gives an empty list in both templates.
TEST(Mailbox, BinListsInBothLanguages) {
    struct {
        SHORT first, last;
        DWORD mask;
        const char* gs;
        const char* kwl;
    } cases[] = {
        {1, 10, 0x5, "\x1d" "3;1;3ouE", " OU=M1,M3"},
        {1, 10, 0x1, "\x1d" "3;1ouE", " OU=M1"},
        {2, 10, 0x5, "\x1d" "3;2;4ouE", " OU=M2,M4"},
        {1, 2, 0xFF, "\x1d" "3;1;2ouE", " OU=M1,M2"},  // bits beyond the last bin are ignored
        {1, 10, 0x0, "\x1d" "3ouE", ""},
        {1, 100, 0x80000000, "\x1d" "3;32ouE", " OU=M32"},  // at most 32 bins, no shift past 32 bits
        {5, 1, 0xF, "\x1d" "3ouE", ""},
    };
    for (auto& c : cases) {
        SpoolJob j;
        j.Send(Umd(200, 204, U16(c.first)));
        j.Send(Umd(200, 205, U16(c.last)));
        j.Send(Umd(200, 202, U32(c.mask)));
        // The reported count is the whole block, not the bytes printed.
        EXPECT_EQ(j.Send(Umd(200, 203, std::string(GS_ouE_MB) + '\0')), 9 + 8);
        EXPECT_EQ(PrinterRecorder::bytes, c.gs);
        // Cleared so the second template's output is compared alone.
        PrinterRecorder::bytes.clear();
        j.Send(Umd(200, 206, std::string(KWL_SET_OU_MB) + '\0'));
        EXPECT_EQ(PrinterRecorder::bytes, c.kwl);
    }
}

TEST(Mailbox, ListTooLongForItsBufferIsNotSent) {
    // Bin numbers near -30000 make each list entry several characters long, and with all 32 mask
    // bits set the list overruns its buffer, so nothing reaches the printer.
    SpoolJob j;
    j.Send(Umd(200, 204, U16(static_cast<unsigned>(-30000))));
    j.Send(Umd(200, 205, U16(static_cast<unsigned>(-29900))));
    j.Send(Umd(200, 202, U32(0xFFFFFFFF)));
    j.Send(Umd(200, 203, std::string(GS_ouE_MB) + '\0'));
    EXPECT_EQ(PrinterRecorder::bytes, "");
}

// The document value shows the escaping: a double quote becomes %22, a percent sign %25 and the
// control byte a space.
TEST(JobInfo, LinesWithAndWithoutJobInformation) {
    NVJobInfoValues v;
    v.hasJob = v.hasPrinter = true;
    v.printer = "Delvo-A";
    v.user = "ann";
    v.machine = "\\\\desk";
    v.document = "say \"hi\" 100%\x01";
    v.driver = "Delvo-A";
    v.priority = 1;
    v.custom = "2nd floor";
    v.time = {2026, 12, 1, 14, 9, 5, 7, 0};
    auto lines = NVJobInfoLines(42, v);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "@KWL JI ID=\"42\" DATE=\"2026/12/14 9:5:7\"\n");
    EXPECT_EQ(lines[1],
              "@KWL JI PRINTER=\"Delvo-A\" USER=\"ann\" MACHINE=\"\\\\desk\" OS=\"Windows NT3.51\""
              " DOCUMENT=\"say %22hi%22 100%25 \" DRIVER=\"Delvo-A\" PRIORITY=\"1\" CUSTOM=\"2nd floor\"\n");

    // Without any job information only the ID is written on the first line, while the OS attribute
    // still fills the second.
    NVJobInfoValues none;
    lines = NVJobInfoLines(3, none);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "@KWL JI ID=\"3\"\n");
    EXPECT_EQ(lines[1], "@KWL JI OS=\"Windows NT3.51\"\n");
}

TEST(JobInfo, LongValueIsCutToTheLine) {
    NVJobInfoValues v;
    v.hasPrinter = true;
    v.printer = "P";
    v.custom = std::string(400, 'c');
    auto lines = NVJobInfoLines(1, v);
    // A value longer than the room left starts a new line and is cut so that line, quotes and
    // newline included, is exactly 256 bytes.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "@KWL JI PRINTER=\"P\" OS=\"Windows NT3.51\"\n");
    EXPECT_EQ(lines[2].size(), 256u);
    EXPECT_EQ(lines[2].substr(0, 18), "@KWL JI CUSTOM=\"cc");
    EXPECT_EQ(lines[2].substr(252), "cc\"\n");
    for (auto& l : lines) EXPECT_LE(l.size(), 256u);
}

TEST(JobInfo, EscapeThatDoesNotFitIsDropped) {
    std::vector<std::string> lines;
    std::string buf;
    // " CUSTOM=\"%s\"" leaves 256 - 8 - 10 = 238 bytes for the value.
    std::string value(237, 'a');
    value += "\"b";
    // The 237 a's leave one byte, too few for the three-byte %22 of the quote, so the quote is
    // dropped while the following b still fits; no line is flushed because the buffer never
    // filled.
    _SendJobInfoCommand(lines, buf, GSU_KWL_CUSTOM, value.c_str());
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(buf, " CUSTOM=\"" + std::string(237, 'a') + "b\"");
}

// NVDecodeStream splits a printer stream into readable entries: a run of escape and control bytes
// on one entry, each @KWL line alone, each GS command with its parameters split from its name, and
// the data a command carries as a DATA entry, either as text or as a byte count, as the expected
// list shows.
TEST(Decoder, ListsLinesCommandsAndControls) {
    std::string s = "\x1bS\x1b\x1bS\x1c\x1bz" + std::string(2, '\0') + "\x1b\x01@KWL \n@KWL SE LA=TAVLIN\n" +
                    "\x1d" "0;.12muE\x1d" "rhE\x1d" "-1;4960;7015psE\x0c" "\x1d" "4;1ec{EbGlG\x1d" "8;1ccr{E" +
                    std::string("\0\0\x14\x28\x3c\x50\x64\x64", 8) + "\x1d" "1pmP";
    std::vector<std::string> want = {"ESC S ESC ESC S 0x1C ESC z 0x00 0x00 ESC 0x01", "@KWL", "@KWL SE LA=TAVLIN",
                                     "GS 0;.12 muE", "GS rhE", "GS -1;4960;7015 psE", "FF",
                                     "GS 4;1 ec{E", "DATA 4: bGlG", "GS 8;1 ccr{E", "DATA 8 bytes", "GS 1 pmP"};
    EXPECT_EQ(NVDecodeStream(s), want);
}

}  // namespace
