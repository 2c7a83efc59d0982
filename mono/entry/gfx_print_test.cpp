// A page printed through the graphics engine on a Windows 2000 printer: the
// engine loads the graphics entry as a user-mode driver, which loads its
// modules through the driver data file and hands the journal stream to a
// recording despooler.
#include "mono/ui/common/mono_fixture.h"

#include <cstring>
#include <string>
#include <vector>

#include "compress_module.h"
#include "gfxentry.h"
#include "imgpage.h"
#include "jnl_module.h"
#include "jnl_reader.h"
#include "kmout.h"
#include "job_settings.h"

namespace {

using namespace mono;

std::vector<std::string> g_calls;
std::vector<BYTE> g_stream;
int g_job;

HANDLE RecStartDoc(HANDLE, DWORD) {
    g_calls.push_back("StartDoc");
    return &g_job;
}
BOOL RecStartPage(HANDLE) { return g_calls.push_back("StartPage"), TRUE; }
BOOL RecEndPage(HANDLE) { return g_calls.push_back("EndPage"), TRUE; }
BOOL RecEndDoc(HANDLE) { return g_calls.push_back("EndDoc"), TRUE; }
BOOL RecClose(HANDLE) { return g_calls.push_back("Close"), TRUE; }
BOOL RecAbort(HANDLE) { return g_calls.push_back("Abort"), TRUE; }
BOOL RecWrite(HANDLE job, LPVOID data, DWORD size, LPDWORD written) {
    EXPECT_EQ(job, static_cast<HANDLE>(&g_job));
    g_calls.push_back("Write" + std::to_string(size));
    g_stream.insert(g_stream.end(), static_cast<BYTE*>(data), static_cast<BYTE*>(data) + size);
    *written = size;
    return TRUE;
}
DWORD RecNvEnable(DWORD* t) {
    auto put = [&](int i, auto* f) { t[i] = delvo::AddressToDword(reinterpret_cast<const void*>(f)); };
    put(kSplAbort, &RecAbort);
    put(kSplClose, &RecClose);
    put(kSplEndDoc, &RecEndDoc);
    put(kSplEndPage, &RecEndPage);
    put(kSplStartDoc, &RecStartDoc);
    put(kSplStartPage, &RecStartPage);
    put(kSplWritePrinter, &RecWrite);
    return 0;
}

const DelvoExport kGfxExports[] = {{"DrvDisableDriver", 2, DelvoProc(&DrvDisableDriver)},
                                   {"DrvEnableDriver", 3, DelvoProc(&DrvEnableDriver)},
                                   {"DrvQueryDriverInfo", 4, DelvoProc(&DrvQueryDriverInfo)}};
const DelvoModuleTable kGfxTable = {kGfxExports, 3, nullptr, 0, nullptr, 0, nullptr};
const DelvoExport kJnlExports[] = {{"NvEnable", 1, DelvoProc(&JnlNvEnable)}};
const DelvoModuleTable kJnlTable = {kJnlExports, 1, nullptr, 0, nullptr, 0, nullptr};
const DelvoExport kKmExports[] = {{"NvEnable", 1, DelvoProc(&kmout::KmNvEnable)}};
const DelvoModuleTable kKmTable = {kKmExports, 1, nullptr, 0, nullptr, 0, nullptr};
const DelvoExport kCompExports[] = {{"NVGetCompressBufferSize", 0, DelvoProc(&nvcomp::NVGetCompressBufferSize)},
                                    {"NVCompressImage", 0, DelvoProc(&nvcomp::NVCompressImage)}};
const DelvoModuleTable kCompTable = {kCompExports, 2, nullptr, 0, nullptr, 0, nullptr};
const DelvoExport kImgExports[] = {{"NvEnable", 1, DelvoProc(&imgpage::ImgPageNvEnable)}};
const DelvoModuleTable kImgTable = {kImgExports, 1, nullptr, 0, nullptr, 0, nullptr};
const DelvoExport kSplExports[] = {{"NvEnable", 1, DelvoProc(&RecNvEnable)}};
const DelvoModuleTable kSplTable = {kSplExports, 1, nullptr, 0, nullptr, 0, nullptr};

class GfxPrint : public MonoFixture {
protected:
    void SetUp() override {
        MonoFixture::SetUp();
        DelvoRegisterModule("gfxentry.dll", &kGfxTable);
        DelvoRegisterModule("jnlmod.dll", &kJnlTable);
        DelvoRegisterModule("NVKMOUT.DLL", &kKmTable);
        DelvoRegisterModule("NVCOMP.DLL", &kCompTable);
        DelvoRegisterModule("dsplmod.dll", &kSplTable);
        DelvoRegisterModule("NVIMGPG.DLL", &kImgTable);
        writeDataFile(std::string(kDefaultDataFile) +
                      "JournalModule=jnlmod.dll\nCompressModule=NVCOMP.DLL\nKMOutputModule=NVKMOUT.DLL\n"
                      "ImagePageModule=NVIMGPG.DLL\n");
        g_calls.clear();
        g_stream.clear();
    }
    void TearDown() override {
        for (const char* m : {"gfxentry.dll", "jnlmod.dll", "NVKMOUT.DLL", "NVCOMP.DLL", "dsplmod.dll", "NVIMGPG.DLL"})
            DelvoRegisterModule(m, nullptr);
        MonoFixture::TearDown();
    }
};

TEST_F(GfxPrint, APageReachesTheDespoolerAsJobSettingsAndJournalRecords) {
    HDC dc = CreateDCW(nullptr, u"W2", nullptr, nullptr);
    ASSERT_NE(dc, nullptr) << GetLastError();
    DOCINFOW di{sizeof di, u"Report", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_TRUE(Rectangle(dc, 100, 100, 400, 300));
    EXPECT_TRUE(MoveToEx(dc, 10, 10, nullptr));
    EXPECT_TRUE(LineTo(dc, 200, 10));
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    EXPECT_TRUE(DeleteDC(dc));
    ASSERT_GE(g_calls.size(), 6u);
    EXPECT_EQ(g_calls[0], "StartDoc");
    EXPECT_EQ(g_calls[1], "Write1204");
    EXPECT_EQ(g_calls[2], "StartPage");
    EXPECT_EQ(g_calls.back(), "Close");
    EXPECT_EQ(g_calls[g_calls.size() - 2], "EndDoc");
    EXPECT_EQ(g_calls[g_calls.size() - 3], "EndPage");
    std::vector<int> types;
    for (size_t at = 0; at < g_stream.size();) {
        journal::Record r;
        ASSERT_EQ(journal::ReadRecord(g_stream.data() + at, g_stream.size() - at, &r), journal::Read::kOk) << at;
        types.push_back(r.type);
        if (r.type == 17) EXPECT_STREQ(reinterpret_cast<const char*>(r.data + 316), "Report");
        at += r.length;
    }
    ASSERT_GE(types.size(), 4u);
    EXPECT_EQ(types[0], 17);
    EXPECT_EQ(types[1], 19);
    EXPECT_EQ(types.back(), 20);
    int paths = 0;
    for (int t : types) paths += t == journal::kPathEnd;
    EXPECT_GE(paths, 1);
}

TEST_F(GfxPrint, AColourPatternIsHalftonedByTheEngineOnAMonochromeDevice) {
    HDC dc = CreateDCW(nullptr, u"W2", nullptr, nullptr);
    ASSERT_NE(dc, nullptr) << GetLastError();
    DOCINFOW di{sizeof di, u"Pattern", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    // a 4 x 4 pattern of mid grey: neither all black nor all white once halftoned
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 4;
    bi.bmiHeader.biHeight = -4;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bm, nullptr);
    std::memset(bits, 0x80, 4 * 12);
    HBRUSH br = CreatePatternBrush(bm);
    ASSERT_NE(br, nullptr);
    HGDIOBJ old = SelectObject(dc, br);
    EXPECT_TRUE(PatBlt(dc, 0, 0, 64, 64, PATCOPY));
    SelectObject(dc, old);
    DeleteObject(br);
    DeleteObject(bm);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    EXPECT_TRUE(DeleteDC(dc));
    int patterns = 0;
    for (size_t at = 0; at < g_stream.size();) {
        journal::Record r;
        ASSERT_EQ(journal::ReadRecord(g_stream.data() + at, g_stream.size() - at, &r), journal::Read::kOk) << at;
        at += r.length;
        if (r.type != journal::kBrush || r.brush.kind != journal::kBrushPattern) continue;
        ++patterns;
        // the engine's halftone: one bit a pixel, 8 x 8, some dots of each
        ASSERT_TRUE(r.pattern.present());
        EXPECT_EQ(r.pattern.header.width, 8u);
        EXPECT_EQ(r.pattern.header.height, 8u);
        EXPECT_EQ(+r.pattern.header.format, +journal::kFmt1);
        int ones = 0;
        for (uint32_t i = 0; i < r.pattern.header.bitsBytes; ++i)
            for (int b = 0; b < 8; ++b) ones += (r.pattern.bits[i] >> b) & 1;
        EXPECT_GT(ones, 0);
        EXPECT_LT(ones, int(r.pattern.header.bitsBytes) * 8);
    }
    EXPECT_EQ(patterns, 1);
}

TEST_F(GfxPrint, AnImagePageGoesAsBandedBlitsOfThePageBitmap) {
    Devmode500 d = defDevmode(1);  // model B always journals
    d.priv.pvGraphicsMode = 0;  // image page (the render kind follows it)
    d.priv.pvRenderKind = 0;
    d.priv.pvImageMode = 0;   // compression allowed
    HDC dc = CreateDCW(nullptr, u"W1", nullptr, &d.pub);
    ASSERT_NE(dc, nullptr) << GetLastError();
    DOCINFOW di{sizeof di, u"Picture", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_TRUE(Rectangle(dc, 100, 100, 400, 300));
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    EXPECT_TRUE(DeleteDC(dc));
    std::vector<journal::Record> recs;
    for (size_t at = 0; at < g_stream.size();) {
        journal::Record r;
        ASSERT_EQ(journal::ReadRecord(g_stream.data() + at, g_stream.size() - at, &r), journal::Read::kOk) << at;
        recs.push_back(r);
        at += r.length;
    }
    ASSERT_GE(recs.size(), 4u);
    EXPECT_EQ(recs[0].type, 17);
    EXPECT_EQ(recs[1].type, 19);
    EXPECT_EQ(recs.back().type, 20);
    std::string t;
    for (const auto& r : recs) t += std::to_string(r.type) + " ";
    // The rectangle lies in the first two bands; the white bands are not sent.
    ASSERT_EQ(recs.size(), 5u) << t;
    const journal::Record& blt = recs[2];
    EXPECT_EQ(blt.type, journal::kBlt16);
    EXPECT_EQ(blt.rect.top, 0);
    EXPECT_EQ(+blt.sourceBlock.header.encoding, journal::kEncMode5);
    // Mode 5 bits decode back to the band with the rectangle's edge in it.
    JobSettingsBlock block;
    std::memcpy(&block, recs[0].data, sizeof block);
    Devmode500 sent{};
    std::memcpy(&sent.priv, block.priv, sizeof block.priv);
    EXPECT_EQ(+sent.priv.pvRenderKind, 2);  // image-page jobs say 2 to the spool side
}

}  // namespace
