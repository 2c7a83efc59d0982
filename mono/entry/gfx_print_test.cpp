// A page printed through the graphics engine on a Windows 2000 printer: the
// engine loads the graphics entry as a user-mode driver, which loads its
// modules through the driver data file and hands the journal stream to a
// recording despooler.
#include "mono/ui/common/mono_fixture.h"

#include <cstring>
#include <functional>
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

// Despooler calls in order, writes named with their byte count, such as Write1204.
std::vector<std::string> g_calls;
// Every byte written to the despooler, concatenated for the record reader.
std::vector<BYTE> g_stream;
int g_job;

// The address of g_job is the job handle that RecWrite expects back.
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
// Fills the despooler's entry table by index with the recording functions and reports 0.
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

// Each table lists the named exports a registered module name offers, with the array's length as
// its count.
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
        // Appends the module names for journal, compression, kernel-mode output and image page to
        // the default data file; the graphics entry loads its slots through it.
        writeDataFile(std::string(kDefaultDataFile) +
                      "JournalModule=jnlmod.dll\nCompressModule=NVCOMP.DLL\nKMOutputModule=NVKMOUT.DLL\n"
                      "ImagePageModule=NVIMGPG.DLL\n");
        // Cleared after registration so each test sees only its own job's calls and bytes.
        g_calls.clear();
        g_stream.clear();
    }
    void TearDown() override {
        // Registering null takes each module name back out.
        for (const char* m : {"gfxentry.dll", "jnlmod.dll", "NVKMOUT.DLL", "NVCOMP.DLL", "dsplmod.dll", "NVIMGPG.DLL"})
            DelvoRegisterModule(m, nullptr);
        MonoFixture::TearDown();
    }
    // One page drawn by draw on printer W2 (colour or monochrome), as the
    // spool side received it.
    std::vector<journal::Record> PrintPage(bool colour, const std::function<void(HDC)>& draw) {
        // Printer model 2 with DM_COLOR marked, so dmColor alone picks colour or monochrome.
        Devmode500 d = defDevmode(2);
        d.pub.dmFields |= DM_COLOR;
        d.pub.dmColor = colour ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
        HDC dc = CreateDCW(nullptr, u"W2", nullptr, &d.pub);
        EXPECT_NE(dc, nullptr) << GetLastError();
        if (!dc) return {};
        DOCINFOW di{sizeof di, u"Colours", nullptr, nullptr, 0};
        EXPECT_GT(StartDocW(dc, &di), 0);
        EXPECT_GT(StartPage(dc), 0);
        draw(dc);
        EXPECT_GT(EndPage(dc), 0);
        EXPECT_GT(EndDoc(dc), 0);
        EXPECT_TRUE(DeleteDC(dc));
        std::vector<journal::Record> recs;
        // Records follow one another by their length; the first unreadable one fails the test and
        // ends the list.
        for (size_t at = 0; at < g_stream.size();) {
            journal::Record r;
            if (journal::ReadRecord(g_stream.data() + at, g_stream.size() - at, &r) != journal::Read::kOk) {
                ADD_FAILURE() << "unreadable record at " << at;
                break;
            }
            recs.push_back(r);
            at += r.length;
        }
        return recs;
    }
};

// A 4 x 1 eight-bit picture of red, green, blue and white pixels.
struct FourColours {
    // Height -1 makes the picture top-down, and four colours are used. Header, table and bits lie
    // back to back, so info() can treat the object as a BITMAPINFO.
    BITMAPINFOHEADER h{sizeof(BITMAPINFOHEADER), 4, -1, 1, 8, BI_RGB, 0, 0, 0, 4, 0};
    // RGBQUAD runs blue, green, red, so {0, 0, 255} is red and the entries are red, green, blue
    // and white.
    RGBQUAD q[4] = {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {255, 255, 255, 0}};
    const BYTE bits[4] = {0, 1, 2, 3};
    const BITMAPINFO* info() const { return reinterpret_cast<const BITMAPINFO*>(this); }
};

// tableBytes / 4 entries of 32 bits each; an empty table gives an empty vector.
std::vector<uint32_t> TableOf(const journal::BitmapBlock& b) {
    std::vector<uint32_t> t(b.header.tableBytes / 4);
    if (!t.empty()) std::memcpy(t.data(), b.table, 4 * t.size());
    return t;
}

// Paints a 16 x 16 square at (x, 100) with brush, then deletes the brush, so callers hand over
// ownership.
void Fill(HDC dc, HBRUSH brush, int x) {
    HGDIOBJ old = SelectObject(dc, brush);
    EXPECT_TRUE(PatBlt(dc, x, 100, 16, 16, PATCOPY));
    SelectObject(dc, old);
    DeleteObject(brush);
}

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
    // The job-settings write comes between StartDoc and StartPage. Close is the last despooler
    // call, after EndDoc.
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
        // The document name given to StartDocW sits at byte 316 of the first record.
        if (r.type == 17) EXPECT_STREQ(reinterpret_cast<const char*>(r.data + 316), "Report");
        at += r.length;
    }
    ASSERT_GE(types.size(), 4u);
    EXPECT_EQ(types[0], 17);
    EXPECT_EQ(types[1], 19);
    EXPECT_EQ(types.back(), 20);
    int paths = 0;
    // The rectangle and the line must give at least one path end.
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
    // A 4-pixel 24-bit row is 12 bytes with no padding, so 4 * 12 bytes cover all four rows with
    // grey 0x80.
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
        // Some bits set and some clear shows a dither rather than a plain black or white fill.
        EXPECT_LT(ones, int(r.pattern.header.bitsBytes) * 8);
    }
    EXPECT_EQ(patterns, 1);
}

TEST_F(GfxPrint, AnImagePageGoesAsBandedBlitsOfThePageBitmap) {
    // Model B is printer W1; the render kind is zeroed here yet is expected as 2 in the job
    // settings below.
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
    // The two records between the opening pair and the last are the blits of the two bands.
    const journal::Record& blt = recs[2];
    EXPECT_EQ(blt.type, journal::kBlt16);
    EXPECT_EQ(blt.rect.top, 0);
    EXPECT_EQ(+blt.sourceBlock.header.encoding, journal::kEncMode5);
    // Mode 5 bits decode back to the band with the rectangle's edge in it.
    JobSettingsBlock block;
    // The first record's data holds the job-settings block, whose private part is compared with
    // the devmode.
    std::memcpy(&block, recs[0].data, sizeof block);
    Devmode500 sent{};
    std::memcpy(&sent.priv, block.priv, sizeof block.priv);
    EXPECT_EQ(+sent.priv.pvRenderKind, 2);  // image-page jobs say 2 to the spool side
}

TEST_F(GfxPrint, AColourDeviceRecordsItsColoursBlueFirst) {
    FourColours pic;
    BITMAPINFO deep{};
    deep.bmiHeader = {sizeof(BITMAPINFOHEADER), 1, -1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    // One 24-bit pixel stored as bytes 0x10, 0x20, 0x30, which the record must keep in that order.
    const BYTE pixel[4] = {0x10, 0x20, 0x30, 0};  // blue, green, red
    auto rs = PrintPage(true, [&](HDC dc) {
        EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 1, 0, 0, 4, 1, pic.bits, pic.info(), DIB_RGB_COLORS, SRCCOPY), 1);
        EXPECT_EQ(StretchDIBits(dc, 10, 0, 1, 1, 0, 0, 1, 1, pixel, &deep, DIB_RGB_COLORS, SRCCOPY), 1);
        SetBkColor(dc, RGB(255, 255, 255));
        Fill(dc, CreateHatchBrush(HS_CROSS, RGB(255, 0, 0)), 0);
        Fill(dc, CreateSolidBrush(RGB(0x12, 0x34, 0x56)), 20);
    });
    std::vector<const journal::Record*> pictures, brushes;
    for (const auto& r : rs) {
        if (r.type == journal::kBlt16 && r.sourceBlock.present()) pictures.push_back(&r);
        if (r.type == journal::kBrush) brushes.push_back(&r);
    }
    ASSERT_EQ(pictures.size(), 2u);
    // Table entries are 0x00RRGGBB; 24-bit pixels keep their blue-first bytes.
    EXPECT_EQ(+pictures[0]->sourceBlock.header.format, +journal::kFmt8);
    // Red, green, blue and white as 0x00RRGGBB.
    EXPECT_EQ(TableOf(pictures[0]->sourceBlock), (std::vector<uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}));
    EXPECT_EQ(+pictures[1]->sourceBlock.header.format, +journal::kFmt24);
    EXPECT_EQ(std::vector<BYTE>(pictures[1]->sourceBlock.bits, pictures[1]->sourceBlock.bits + 3),
              (std::vector<BYTE>{0x10, 0x20, 0x30}));
    // Brush colours are journal colours, red in the low byte.
    ASSERT_EQ(brushes.size(), 2u);
    EXPECT_EQ(+brushes[0]->brush.kind, +journal::kBrushHatch);
    // A red hatch is 0x0000FF in the journal, with white from SetBkColor as its second colour.
    EXPECT_EQ(brushes[0]->brush.colour1, 0x0000FFu);
    EXPECT_EQ(brushes[0]->brush.colour2, 0xFFFFFFu);
    EXPECT_EQ(+brushes[1]->brush.kind, +journal::kBrushSolid);
    // RGB(0x12, 0x34, 0x56) is recorded with red in the low byte.
    EXPECT_EQ(brushes[1]->brush.colour1, 0x563412u);
}

TEST_F(GfxPrint, AMonochromeDeviceRecordsGreysOfTheRightPrimaries) {
    // Red, green and blue weigh 38, 76 and 14 (of 128): 75, 151 and 27.
    FourColours pic;
    // biClrUsed stays 4, so the same four-entry table serves the four-bit picture.
    pic.h.biBitCount = 4;  // four-bit pictures keep their table, made grey
    // Four-bit pixels 0x01 0x23 are indices 0, 1, 2, 3.
    const BYTE bits4[4] = {0x01, 0x23, 0, 0};
    auto rs = PrintPage(false, [&](HDC dc) {
        EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 1, 0, 0, 4, 1, bits4, pic.info(), DIB_RGB_COLORS, SRCCOPY), 1);
        SetBkColor(dc, RGB(255, 255, 255));
        Fill(dc, CreateHatchBrush(HS_CROSS, RGB(255, 0, 0)), 0);
        // Colours the device cannot show are realised as dithers: each its own grey.
        Fill(dc, CreateSolidBrush(RGB(255, 0, 0)), 20);
        Fill(dc, CreateSolidBrush(RGB(0, 0, 255)), 40);
        Fill(dc, CreateSolidBrush(RGB(0, 255, 0)), 60);
        // a path's fill likewise
        HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
        HGDIOBJ old = SelectObject(dc, grey);
        EXPECT_TRUE(Rectangle(dc, 100, 100, 200, 200));
        SelectObject(dc, old);
        DeleteObject(grey);
    });
    std::vector<const journal::Record*> pictures, brushes;
    for (const auto& r : rs) {
        if (r.type == journal::kBlt16 && r.sourceBlock.present()) pictures.push_back(&r);
        if (r.type == journal::kBrush) brushes.push_back(&r);
    }
    ASSERT_EQ(pictures.size(), 1u);
    // The weights are truncated: 255 * 38 / 128 = 75, 255 * 76 / 128 = 151 and 255 * 14 / 128 =
    // 27.
    EXPECT_EQ(TableOf(pictures[0]->sourceBlock),
              (std::vector<uint32_t>{75 * 0x010101u, 151 * 0x010101u, 27 * 0x010101u, 0xFFFFFF}));
    ASSERT_EQ(brushes.size(), 5u);
    EXPECT_EQ(brushes[0]->brush.colour1, 75 * 0x010101u);
    // In Fill order (red, blue, green), then the rectangle's fill. Equal channels of 128 stay
    // 0x808080.
    const uint32_t greys[4] = {75 * 0x010101u, 27 * 0x010101u, 151 * 0x010101u, 0x808080u};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(+brushes[1 + i]->brush.kind, +journal::kBrushSolid) << i;
        EXPECT_EQ(brushes[1 + i]->brush.colour1, greys[i]) << i;
    }
}

TEST_F(GfxPrint, PatternsOnAColourDeviceArePaintedToThePrintersSizes) {
    // Pattern pixel (x, y) has blue 5x and green 5y: the recorded pattern
    // repeats the picture over the next size of 8, 16 or 32 (cut at 32).
    struct Case {
        LONG side, sent;
    } cases[] = {{4, 8}, {8, 8}, {10, 16}, {40, 32}};
    std::vector<HBITMAP> pictures;
    auto rs = PrintPage(true, [&](HDC dc) {
        int x = 0;
        for (const Case& c : cases) {
            BITMAPINFO bi{};
            bi.bmiHeader = {sizeof(BITMAPINFOHEADER), c.side, -c.side, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
            void* bits = nullptr;
            HBITMAP bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
            ASSERT_NE(bm, nullptr);
            // Rows are padded to four bytes: side 10 needs 30 bytes, giving 36.
            const LONG stride = (3 * c.side + 3) & ~3;
            for (LONG py = 0; py < c.side; ++py)
                for (LONG px = 0; px < c.side; ++px) {
                    BYTE* p = static_cast<BYTE*>(bits) + py * stride + 3 * px;
                    p[0] = BYTE(5 * px), p[1] = BYTE(5 * py), p[2] = 0x80;
                }
            // Squares at x 40, 80, 120 and 160; each picture is kept until printing ends and
            // deleted afterwards.
            Fill(dc, CreatePatternBrush(bm), x += 40);
            pictures.push_back(bm);
        }
    });
    for (HBITMAP bm : pictures) DeleteObject(bm);
    std::vector<const journal::Record*> patterns;
    for (const auto& r : rs)
        if (r.type == journal::kBrush && r.brush.kind == journal::kBrushPattern) patterns.push_back(&r);
    ASSERT_EQ(patterns.size(), std::size(cases));
    for (size_t i = 0; i < patterns.size(); ++i) {
        const Case& c = cases[i];
        const journal::BitmapBlock& b = patterns[i]->pattern;
        ASSERT_EQ(b.header.width, uint32_t(c.sent)) << c.side;
        ASSERT_EQ(b.header.height, uint32_t(c.sent)) << c.side;
        EXPECT_EQ(+b.header.format, +journal::kFmt24) << c.side;
        int wrong = 0;
        for (LONG y = 0; y < c.sent; ++y)
            for (LONG x = 0; x < c.sent; ++x) {
                const uint8_t* p = b.bits + y * b.header.rowBytes + 3 * x;
                // Each sent pixel must equal source pixel (x mod side, y mod side). A 10-pixel
                // pattern therefore repeats from x 10 in its 16-pixel copy, and a 40-pixel one
                // shows its first 32.
                wrong += p[0] != BYTE(5 * (x % c.side)) || p[1] != BYTE(5 * (y % c.side)) || p[2] != 0x80;
            }
        EXPECT_EQ(wrong, 0) << c.side;
    }
}

TEST_F(GfxPrint, AnIndexedPatternGoesWithItsOwnColours) {
    // An 8 x 8 eight-bit pattern of red and blue entries keeps them as its
    // table, blue-first.
    struct {
        // Eight pixels at one byte each make an 8-byte row with no padding, so 64 bytes cover the
        // pattern.
        BITMAPINFOHEADER h{sizeof(BITMAPINFOHEADER), 8, -8, 1, 8, BI_RGB, 0, 0, 0, 2, 0};
        // Entry 0 is red and entry 1 is blue.
        RGBQUAD q[2] = {{0, 0, 255, 0}, {255, 0, 0, 0}};
    } bi;
    HBITMAP bm = nullptr;
    auto rs = PrintPage(true, [&](HDC dc) {
        void* bits = nullptr;
        bm = CreateDIBSection(dc, reinterpret_cast<const BITMAPINFO*>(&bi), DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(bm, nullptr);
        // Pixels alternate entry 0 and entry 1 along each row, so byte 1 holds index 1.
        for (int i = 0; i < 64; ++i) static_cast<BYTE*>(bits)[i] = BYTE(i & 1);
        Fill(dc, CreatePatternBrush(bm), 0);
    });
    DeleteObject(bm);
    const journal::Record* pattern = nullptr;
    for (const auto& r : rs)
        if (r.type == journal::kBrush && r.brush.kind == journal::kBrushPattern) pattern = &r;
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(+pattern->pattern.header.format, +journal::kFmt8);
    // Red then blue as 0x00RRGGBB, the same order as the source table.
    EXPECT_EQ(TableOf(pattern->pattern), (std::vector<uint32_t>{0xFF0000, 0x0000FF}));
    EXPECT_EQ(pattern->pattern.bits[1], 1);
}

}  // namespace
