// Framing pieces on a device instance of their own: the job start and end
// without the job language, and the mailbox and job-information lines that
// the spool side writes where the rendering side asked for them.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <memory>
#include "decode.h"
#include "format.h"
#include "gfx.h"
#include "kwl.h"
#include "spool.h"
#include "test_support.h"

namespace {

// Joins the payloads of blocks whose first byte is 1, without that byte, and decodes the joined
// stream into readable commands; empty blocks and blocks of other types are skipped.
std::vector<std::string> DecodeBlocks(const std::vector<std::string>& blocks) {
    std::string data;
    for (const std::string& b : blocks)
        if (!b.empty() && b[0] == 1) data += b.substr(1);
    return NVDecodeStream(data);
}

// Without KWL the job start writes the language switch and NVTermJob writes the return; with KWL
// both are left to the job-language lines, so only GS rhE and the @KWL groups remain.
TEST(Framing, JobStartAndEndWithoutJobLanguage) {
    BlockRecorder r;
    auto devp = std::make_unique<DEVDATA>();  // a device instance is too big for a test's stack under ASan
    DEVDATA& dev = *devp;
    dev.Chnl = r.ch;
    dev.Chnl.lJobId = 3;
    NVStartBlockChnl(&dev.Chnl);
    NVStartJob(&dev.Chnl, 0);
    NVTermJob(&dev);
    std::vector<std::string> want = {"ESC S ESC ESC S 0x1C ESC z 0x00 0x00", "GS rhE", "GS 1 pmE", "ESC S ESC ESC S K"};
    EXPECT_EQ(DecodeBlocks(r.blocks), want);

    BlockRecorder k;
    auto kdevp = std::make_unique<DEVDATA>();
    DEVDATA& kdev = *kdevp;
    kdev.Chnl = k.ch;
    kdev.Chnl.lJobId = 3;
    kdev.flDevice = NV_FLDEV_KWL;
    NVStartBlockChnl(&kdev.Chnl);
    NVStartJob(&kdev.Chnl, 1);  // the KWL header switches the language itself
    NVTermJob(&kdev);
    want = {"GS rhE", "ESC 0x01", "@KWL", "ESC 0x01", "@KWL"};
    EXPECT_EQ(DecodeBlocks(k.blocks), want);
}

TEST(Framing, DownloadCacheIsFreedOnce) {
    BlockRecorder r;
    auto devp = std::make_unique<DEVDATA>();
    DEVDATA& dev = *devp;
    dev.Chnl = r.ch;
    dev.Chnl.lJobId = 3;
    dev.flText = NV_FLTEXT_DLCACHE;
    dev.dwDLCache[0] = reinterpret_cast<ULONG_PTR>(GlobalAlloc(GPTR, 64));
    // wDocState 0x4 marks a page as started, so DrvEndDoc takes the NVTermJob path, which frees
    // the cache itself before DrvEndDoc's own call.
    dev.wDocState = 0x4;
    SURFOBJ so{};
    so.dhpdev = reinterpret_cast<DHPDEV>(&dev);
    dev.dwMagic = NV_DEVDATA_MAGIC;
    EXPECT_TRUE(DrvEndDoc(&so, 0));  // job end frees the table, and only once
    // A zero cache entry shows the table was freed, and a job id of -1 shows the job was closed.
    EXPECT_EQ(dev.dwDLCache[0], 0u);
    EXPECT_EQ(dev.Chnl.lJobId, -1);
}

// The rendering side's channel feeding the spool side, whose printer
// writes are kept.
struct Pipe {
    PrinterRecorder printer;
    std::unique_ptr<DEVDATA> devp = std::make_unique<DEVDATA>();
    DEVDATA& dev = *devp;
    // The module whose model resources _SetOutputUnit loads; it is freed in the destructor only
    // after the spool job is ended.
    HMODULE module;
    Pipe() {
        module = LoadLibraryA("gfx351.dll");
        NVInitChnl(&dev.Chnl, reinterpret_cast<HANDLE>(0x55));
        // The channel writes into a spool context from DrvSplStartDoc, so what it sends passes
        // through the spool side before it reaches the printer recorder.
        dev.Chnl.pSplCtx = DrvSplStartDoc(dev.Chnl.hPrinter, 9);
        dev.Chnl.lJobId = 9;
        NVStartBlockChnl(&dev.Chnl);
        PRINTERSTATUS& ps = dev.PrinterStatus;
        ps.wModelId = 2;
        ps.bOutputUnits = 1;
        ps.wOutputUnit = NV_OU_MAILBOX;
        ps.wMultibin1 = 1;
        ps.wMultibin0 = 10;
        ps.dwMailboxMask = 0x3FF;
        // Mailbox 0x5 has bits 0 and 2 set, which the spool side writes as M1,M3 in the
        // job-language line.
        ps.dwMailbox = 0x5;
    }
    ~Pipe() {
        DrvSplEndDoc(dev.Chnl.pSplCtx);
        DrvSplClose(dev.Chnl.pSplCtx);
        FreeLibrary(module);
    }
};

// Both languages share one channel: the spool side appends OU=M1,M3 to the KWL line and turns the
// UMD records of the page-language call into a GS ouE command, so the printer bytes show each
// filled in where it was asked for.
TEST(Framing, MailboxBinsInBothLanguages) {
    Pipe p;
    NVCHNL* ch = &p.dev.Chnl;
    NVPrintChnl(ch, "@KWL SET");
    EXPECT_TRUE(_SetOutputUnit(p.module, &p.dev.PrinterStatus, ch, 1));
    NVPrintChnl(ch, "\n");
    EXPECT_TRUE(_SetOutputUnit(p.module, &p.dev.PrinterStatus, ch, 0));
    NVPrintChnl(ch, "0pmP");
    NVFlushChnl(ch);
    EXPECT_EQ(PrinterRecorder::bytes, "@KWL SET OU=M1,M3\n\x1d" "3;1;3ouE0pmP");
}

TEST(Framing, OutputUnitsOfThePageLanguage) {
    struct {
        WORD unit, flags2;
        const char* gs;
        const char* kwl;
    } rows[] = {{1, 0, "\x1d" "1ouE", " OU=FD"}, {2, 0, "\x1d" "2ouE", " OU=FU"}, {4, 0, "\x1d" "5ouE", ""},
                {5, 0, "\x1d" "5ouE", ""},      {6, 0, "\x1d" "4ouE", " OU=ST"}, {10, 0x20, "\x1d" "6ouE", " OU=ST"}};
    // Each row uses a fresh pipe and writes the page-language form before the job-language form,
    // so the expected bytes are the GS command followed by any KWL text; the rows for units 4 and
    // 5 have no KWL text.
    for (auto& row : rows) {
        Pipe p;
        p.dev.PrinterStatus.wOutputUnit = row.unit;
        p.dev.PrinterStatus.wModelFlags2 = row.flags2;
        _SetOutputUnit(p.module, &p.dev.PrinterStatus, &p.dev.Chnl, 0);
        _SetOutputUnit(p.module, &p.dev.PrinterStatus, &p.dev.Chnl, 1);
        // A kwl of 2 is refused before any output, so it adds nothing to the expected bytes.
        EXPECT_FALSE(_SetOutputUnit(p.module, &p.dev.PrinterStatus, &p.dev.Chnl, 2));
        NVFlushChnl(&p.dev.Chnl);
        EXPECT_EQ(PrinterRecorder::bytes, std::string(row.gs) + row.kwl) << row.unit;
    }
}

// A device instance of the module writing into the recorder, its job started.
std::unique_ptr<DEVDATA> FramingDevice(HMODULE module, BlockRecorder& r, DWORD flDevice) {
    // The device is allocated on the heap like the others here and given job id 5 and an open
    // block, so that everything it writes is recorded.
    auto dev = std::make_unique<DEVDATA>();
    dev->hModule = module;
    dev->Chnl = r.ch;
    dev->Chnl.lJobId = 5;
    NVStartBlockChnl(&dev->Chnl);
    dev->flDevice = flDevice;
    return dev;
}

TEST(Framing, FirstPageHeaderAsksForJobInformation) {
    HMODULE module = LoadLibraryA("gfx351.dll");
    BlockRecorder r;
    auto devp = FramingDevice(module, r, NV_FLDEV_KWL | NV_FLDEV_STARTJOB);
    DEVDATA& dev = *devp;
    PRINTERSTATUS& ps = dev.PrinterStatus;
    ps.wModelId = 1;
    ps.wXRes = ps.wYRes = 300;
    ps.wOutPaperSize = 9;
    ps.wPaperSource = 1;
    ps.wModelFlags2 = 0x800;
    ps.wCopies = 1;
    ps.ptPrintable = {2360, 3388};
    // With the KWL and job-start flags, a 300-dpi first page writes the job-language header before
    // anything else, marks the job start as sent in wKwlState and ends with GS 0 pmP.
    EXPECT_TRUE(_PageSetUp(&dev, TRUE));
    NVFlushChnl(&dev.Chnl);
    auto out = r.Decoded();
    ASSERT_GE(out.size(), 6u);
    std::vector<std::string> head(out.begin(), out.begin() + 6);
    std::vector<std::string> want = {"ESC 0x01", "@KWL", "@KWL SJ ID=WindowsNT", "UMD 300/0", "@KWL SE LA=TAVLIN",
                                     "@KWL SET RS=QK PU=1 PS=A4 ZO=OFF EC=ON DX=OFF TO=0 LO=0"};
    EXPECT_EQ(head, want);
    EXPECT_EQ(ps.wKwlState & 0x2, 0x2);
    EXPECT_EQ(out.back(), "GS 0 pmP");
    // 300 dpi gives 72000 / 300 = 240 thousandths, printed as .24.
    EXPECT_NE(std::find(out.begin(), out.end(), "GS 0;.24 muE"), out.end());
    EXPECT_NE(std::find(out.begin(), out.end(), "UMD 10/0"), out.end());

    // The next page: the short set-up, no header.
    r.blocks.clear();
    // The later page takes the short branch: no header, language switch or paper commands, only
    // the lines listed.
    EXPECT_TRUE(_PageSetUp(&dev, FALSE));
    NVFlushChnl(&dev.Chnl);
    want = {"UMD 10/0", "GS 0;0 loE", "GS 0;0;2360;3388 caE", "GS 0 pmP"};
    EXPECT_EQ(r.Decoded(), want);
    FreeLibrary(module);
}

TEST(Framing, EncodedModelsGetTheCommandListOnTheFirstPageOnly) {
    HMODULE module = LoadLibraryA("gfx351.dll");
    // Run once without and once with NV_FLDEV_ENCODED: the command list, with its length prefix
    // and followed by GS 1pmP, must appear on the first page only when encoded, and on no later
    // page in either run.
    for (DWORD fl : {0u, static_cast<DWORD>(NV_FLDEV_ENCODED)}) {
        BlockRecorder r;
        auto devp = FramingDevice(module, r, fl);
        DEVDATA& dev = *devp;
        dev.PrinterStatus.wXRes = dev.PrinterStatus.wYRes = 600;
        dev.PrinterStatus.wOutPaperSize = 9;
        dev.PrinterStatus.ptPrintable = {4720, 6776};
        _PageSetUp(&dev, TRUE);
        NVFlushChnl(&dev.Chnl);
        const std::string first = r.Stream();
        const std::string list = "\x1d" "42;1ec{EbGlGpGeGrGbgpGenpGmvpGlnpGbzpGclpGcapGdrpG\x1d" "1pmP";
        EXPECT_EQ(first.find(list) != std::string::npos, fl != 0) << fl;
        r.blocks.clear();
        _PageSetUp(&dev, FALSE);
        NVFlushChnl(&dev.Chnl);
        EXPECT_EQ(r.Stream().find("ec{E"), std::string::npos);
    }
    FreeLibrary(module);
}

}  // namespace
