// gfx40k driven as the engine drives it: its image entry, and whole jobs
// through the engine, the spooler and spl40 to a file port, read back and
// compared with the same job through gfx351.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "devmode40_test_support.h"
#include "raster_decode.h"
#include "settings_job_test_support.h"
#include "spl40.h"
#include "win/engbitmap.h"
#include "win/engkernel.h"

namespace {

namespace sp = delvo::spooler;

struct Image {
    HMODULE module = LoadLibraryW(u"gfx40k.dll");
    ~Image() {
        if (module) FreeLibrary(module);
    }
    PFN_DrvEnableDriver Enable() const {
        return reinterpret_cast<PFN_DrvEnableDriver>(reinterpret_cast<void*>(GetProcAddress(module, "DrvEnableDriver")));
    }
    void Pool(ULONG* blocks, ULONG* bytes) const {
        DelvoEngPoolUsage(reinterpret_cast<const void*>(GetProcAddress(module, "DrvEnableDriver")), blocks, bytes);
    }
};

TEST(Gfx40kImage, EnableDriverTakesTheNt40EngineOnly) {
    Image img;
    ASSERT_NE(img.module, nullptr);
    auto enable = img.Enable();
    ASSERT_NE(enable, nullptr);
    DRVENABLEDATA ded{};
    SetLastError(0);
    EXPECT_FALSE(enable(0x1FFFF, sizeof ded, &ded));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(enable(0x20000, sizeof ded - 1, &ded));
    EXPECT_FALSE(enable(0x20000, sizeof ded, nullptr));
    ASSERT_TRUE(enable(0x20000, sizeof ded, &ded));
    EXPECT_EQ(ded.iDriverVersion, 0x20000u);
    ASSERT_EQ(ded.c, 28u);
    const ULONG order[28] = {0, 1, 2, 3, 4, 7, 12, 13, 14, 15, 16, 18, 19, 20, 23, 24, 26, 27, 28, 32, 33, 34, 35, 37,
                             53, 57, 58, 31};
    for (ULONG i = 0; i < 28; i++) {
        EXPECT_EQ(ded.pdrvfn[i].iFunc, order[i]) << i;
        EXPECT_NE(ded.pdrvfn[i].pfn, nullptr) << i;
    }
}

// Writes of the engine's printer write, decided by a test: the n-th write
// fails, or the n-th data block (type 1) of more than 20 bytes is taken
// short or not at all.
struct WriteFaults {
    static inline int failAt = -1, shortAt = -1, zeroAt = -1, calls = 0, dataBlocks = 0;
    static inline DWORD shortBy = 0, dropped = 0;
    static int Decide(const void* buf, DWORD cb, DWORD* take) {
        const int n = calls++;
        if (n == failAt) return 1;
        if (cb <= 20 || static_cast<const BYTE*>(buf)[0] != 1) return 0;
        const int d = dataBlocks++;
        if (d == zeroAt) {
            dropped = cb - 1;
            *take = 0;
            return 2;
        }
        if (d == shortAt) {
            *take = cb - shortBy;
            return 2;
        }
        return 0;
    }
    WriteFaults() {
        failAt = shortAt = zeroAt = -1;
        calls = dataBlocks = 0;
        dropped = 0;
        DelvoEngSetWriteFault(Decide);
    }
    ~WriteFaults() { DelvoEngSetWriteFault(nullptr); }
};

class Nt40Job : public SettingsJob {
protected:
    void SetUp() override {
        SettingsJob::SetUp();
        if (HasFatalFailure()) return;
        sp::PrinterSpec spec;
        spec.name = "Laser40";
        spec.model = "Norva Delvo-A Advanced";
        spec.port = "FILE:" + sp::FilePortOf(dir_, spec.name);
        spec.files = sp::FilesOf(sp::Generation::Nt40);
        std::string error;
        ASSERT_TRUE(sp::AddPrinter(spec, &error)) << error;
        // What ui40 writes when the printer is added.
        HANDLE h = nullptr;
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Laser40"), &h, nullptr));
        const std::u16string spl = u"spl40.dll";
        ASSERT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(u"SPLUserModePrinterDriver"), REG_SZ,
                                  reinterpret_cast<LPBYTE>(const_cast<char16_t*>(spl.c_str())),
                                  DWORD((spl.size() + 1) * 2)),
                  static_cast<DWORD>(ERROR_SUCCESS));
        ClosePrinter(h);
    }
    void TearDown() override {
        DelvoEngSetBitmapLimit(0xFFFFFFFFu);
        SettingsJob::TearDown();
    }
    std::string Raw(const std::u16string& printer, int pages, const DEVMODEW* dm, const std::function<void(HDC)>& draw) {
        std::remove(sp::FilePortOf(dir_, std::string(printer.begin(), printer.end())).c_str());
        Print(pages, dm, printer, draw);
        return Port(std::string(printer.begin(), printer.end()));
    }
    // The NT 4.0 devmode of the model's defaults (1348 bytes), changed by edit.
    std::vector<BYTE> Devmode40(const std::function<void(NVPrivate*)>& edit) {
        std::vector<BYTE> dm = DefaultDevmode40("gfx351.dll", u"Laser40");
        EXPECT_EQ(reinterpret_cast<DEVMODEW*>(dm.data())->dmSize, 220);
        if (edit) edit(NVPriv(reinterpret_cast<DEVMODEW*>(dm.data())));
        return dm;
    }
};

void Figures(HDC dc) {
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc, black);
    EXPECT_TRUE(Rectangle(dc, 300, 300, 1200, 900));
    EXPECT_TRUE(Ellipse(dc, 1500, 1500, 2500, 2200));
    MoveToEx(dc, 100, 4000, nullptr);
    EXPECT_TRUE(LineTo(dc, 4000, 200));
    TextOutW(dc, 600, 3000, u"Kernel", 6);
    // Device fonts, their metrics looked up in the image at each use: a
    // face, a bold italic one, a rotated one and a TrueType face the
    // printer substitutes.
    struct {
        const char16_t* face;
        LONG height, weight;
        BYTE italic;
        LONG escapement;
    } fonts[] = {{u"Swiss721 SWM", -50, FW_NORMAL, 0, 0},
                 {u"Swiss721 SWM", -80, FW_BOLD, 1, 0},
                 {u"Swiss721 SWM", -50, FW_NORMAL, 0, 900},
                 {u"Arial", -60, FW_NORMAL, 0, 0}};
    int y = 3300;
    for (auto& f : fonts) {
        LOGFONTW lf{};
        lf.lfHeight = f.height;
        lf.lfWeight = f.weight;
        lf.lfItalic = f.italic;
        lf.lfEscapement = lf.lfOrientation = f.escapement;
        for (int i = 0; f.face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = f.face[i];
        HFONT font = CreateFontIndirectW(&lf);
        HGDIOBJ was = SelectObject(dc, font);
        EXPECT_TRUE(TextOutW(dc, 600, y, u"Device", 6));
        SelectObject(dc, was);
        DeleteObject(font);
        y += 200;
    }
    SelectObject(dc, old);
    DeleteObject(black);
}

TEST_F(Nt40Job, PrintsThroughTheSpoolerAndSpl40LikeGfx351) {
    const std::string nt40 = Raw(u"Laser40", 2, nullptr, Figures);
    const std::string nt351 = Raw(u"Laser", 2, nullptr, Figures);
    ASSERT_FALSE(nt40.empty());
    std::vector<std::string> a = NVDecodeStream(nt40), b = NVDecodeStream(nt351);
    // The job runs whole: the same job end.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a.back(), b.back());
    // The spool side took every block: no type byte and no in-band command
    // reached the port.
    for (const std::string& l : a) EXPECT_EQ(l.find("UMD"), std::string::npos) << l;
    // Lines are the kernel image's own one-command lines where gfx351
    // strokes a path; everything else is the same stream.
    auto ends = [](const std::string& l, const char* tail) {
        const size_t n = std::strlen(tail);
        return l.size() >= n && l.compare(l.size() - n, n, tail) == 0;
    };
    size_t lines = 0;
    for (const std::string& l : a) lines += ends(l, " lG");
    EXPECT_EQ(lines, 2u);  // one a page
    EXPECT_TRUE(std::find(a.begin(), a.end(), "GS 100;4000;4000;200 lG") != a.end());
    auto strip = [&](const std::vector<std::string>& v) {
        std::vector<std::string> out;
        for (const std::string& l : v) {
            bool line = false;
            for (const char* t : {" lG", " lwG", " lpG", " bgpG", " mvpG", " lnpG", " clpG", " enpG", " capG", " drpG"})
                line = line || ends(l, t);
            if (!line) out.push_back(l);
        }
        return out;
    };
    EXPECT_EQ(strip(a), strip(b));
    // The device fonts were selected by their commands, not drawn as images.
    size_t selects = 0;
    for (const std::string& l : a) selects += ends(l, " hmF");
    EXPECT_GE(selects, 3u);
}

TEST_F(Nt40Job, FlushSendsOnlyTheRestAndDropsWhatIsNotTaken) {
    const std::string good = Raw(u"Laser40", 1, nullptr, Figures);
    {
        WriteFaults f;
        f.shortAt = 1;
        f.shortBy = 9;
        // A block taken in part: the rest follows behind its type byte, the
        // receiver sees no byte twice.
        EXPECT_EQ(Raw(u"Laser40", 1, nullptr, Figures), good);
        EXPECT_GT(f.dataBlocks, 2);
    }
    {
        WriteFaults f;
        f.zeroAt = 1;
        // A block of which nothing is taken is dropped, and the job goes on.
        const std::string out = Raw(u"Laser40", 1, nullptr, Figures);
        EXPECT_EQ(out.size() + f.dropped, good.size());
        EXPECT_EQ(NVDecodeStream(out).back(), NVDecodeStream(good).back());
    }
    {
        WriteFaults f;
        f.failAt = 3;
        // A failed write breaks the channel: nothing more of the job goes
        // out, and the drawing calls still succeed (Print checks them).
        const std::string out = Raw(u"Laser40", 1, nullptr, Figures);
        EXPECT_LT(out.size(), good.size());
        EXPECT_EQ(good.compare(0, out.size(), out), 0);
        EXPECT_EQ(f.calls, 4);
    }
}

// The page as the printer would print it: every 1-bit image put at the
// position set before it (rows of packed bits, 1 = black), and the images' rows.
struct Printed {
    LONG cx, cy;
    std::vector<BYTE> bits;
    std::vector<POINTL> at;
    Printed(const std::string& stream, LONG w, LONG h) : cx(w), cy(h), bits(size_t((w + 7) / 8) * h) {
        LONG x = 0, y = 0;
        auto ends = [](const std::string& l, const char* t) {
            const size_t n = std::strlen(t);
            return l.size() >= n && l.compare(l.size() - n, n, t) == 0;
        };
        for (const std::string& l : NVDecodeStream(stream)) {
            if (ends(l, " X")) x = std::stol(l.substr(3));
            if (ends(l, " Y")) y = std::stol(l.substr(3));
            if (ends(l, " brI") || ends(l, " bi{I")) at.push_back({x, y});
        }
        const std::vector<NVDECODEDIMAGE> images = NVExpandImages(stream);
        EXPECT_EQ(images.size(), at.size());
        for (size_t i = 0; i < images.size() && i < at.size(); i++) {
            const NVDECODEDIMAGE& img = images[i];
            const DWORD rb = (img.width + 7) / 8;
            for (DWORD r = 0; r < img.height; r++)
                for (DWORD c = 0; c < img.width; c++) {
                    if (!(img.pixels[r * rb + c / 8] & (0x80 >> (c & 7)))) continue;
                    const LONG px = at[i].x + LONG(c), py = at[i].y + LONG(r);
                    EXPECT_TRUE(px < cx && py < cy);
                    if (px < cx && py < cy) bits[size_t(py) * ((cx + 7) / 8) + px / 8] |= BYTE(0x80 >> (px & 7));
                }
        }
    }
};

// Printable area of the model's default A4 page at 600 dpi.
constexpr LONG kCx = 4720, kCy = 6776;

TEST_F(Nt40Job, BandedPagePrintsAsTheWholePage) {
    std::vector<BYTE> dm = Devmode40([](NVPrivate* p) { p->OptionFlags |= 0x2; });
    auto draw = [](HDC dc) {
        Figures(dc);
        HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 0));
        HGDIOBJ old = SelectObject(dc, hatch);
        EXPECT_TRUE(Rectangle(dc, 1000, 3200, 3000, 3600));  // across the half-page band edge
        SelectObject(dc, old);
        DeleteObject(hatch);
    };
    const DEVMODEW* pdm = reinterpret_cast<const DEVMODEW*>(dm.data());
    const std::string whole = Raw(u"Laser40", 1, pdm, draw);
    const Printed a(whole, kCx, kCy);
    EXPECT_GT(a.at.size(), 1u);
    // Half the page is all the engine hands out: two bands, the second at 3388.
    DelvoEngSetBitmapLimit(ULONG((kCx + 31) / 32 * 4 * (kCy / 2)));
    const std::string banded = Raw(u"Laser40", 1, pdm, draw);
    const Printed b(banded, kCx, kCy);
    EXPECT_NE(banded, whole);  // the raster is cut at the band's edge
    EXPECT_TRUE(b.bits == a.bits);
    EXPECT_TRUE(std::any_of(b.at.begin(), b.at.end(), [](const POINTL& p) { return p.y >= kCy / 2; }));
    EXPECT_EQ(NVDecodeStream(banded).back(), NVDecodeStream(whole).back());
    // Not even one line: no surface, no device context.
    DelvoEngSetBitmapLimit(100);
    EXPECT_EQ(CreateDCW(nullptr, u"Laser40", nullptr, pdm), nullptr);
}

// A user interface of the NT 4.0 generation that hands out devmode copies
// asking for compatibility mode 1 (paths and lines left to the engine).
struct FakeUi {
    static inline std::vector<int> events;
    static inline int live = 0;
    static inline int answer = 1;
    static int WINAPI DocEvent(HANDLE, HDC, int event, ULONG, void* in, ULONG, void* out) {
        events.push_back(event);
        void** words = static_cast<void**>(in);
        if (event == 1 || event == 3) {
            if (answer != 1) return answer;
            const DEVMODEW* from = static_cast<const DEVMODEW*>(words[event == 1 ? 2 : 0]);
            auto* copy = static_cast<BYTE*>(calloc(1, 1348));
            if (from) std::memcpy(copy, from, 1348);
            NVPriv(reinterpret_cast<DEVMODEW*>(copy))->AccChangePathParm = 1;
            *static_cast<void**>(out) = copy;
            live++;
            return 1;
        }
        if (event == 2 || event == 4) {
            if (words[0]) {
                free(words[0]);
                live--;
            }
            return 1;
        }
        return event == 5 ? 1 : 0;
    }
    FakeUi() {
        events.clear();
        live = 0;
        answer = 1;
        static const DelvoExport exports[] = {{"DrvDocumentEvent", 0, DelvoProc(&DocEvent)}};
        static const DelvoModuleTable table{exports, 1, nullptr, 0, nullptr, 0, nullptr};
        DelvoRegisterModule("fakeui40.dll", &table);
    }
    ~FakeUi() { DelvoRegisterModule("fakeui40.dll", nullptr); }
};

TEST_F(Nt40Job, DocumentEventsHandTheDriverTheInterfacesCopy) {
    FakeUi ui;
    sp::DriverFiles files = sp::FilesOf(sp::Generation::Nt40);
    files.configFile = files.dataFile = "fakeui40.dll";
    ASSERT_TRUE(sp::SetDriverFiles("Laser40", files));
    std::vector<BYTE> dm = Devmode40(nullptr);
    auto lines = [](const std::string& raw) {
        size_t n = 0;
        for (const std::string& l : NVDecodeStream(raw)) n += l.size() > 3 && l.compare(l.size() - 3, 3, " lG") == 0;
        return n;
    };
    // The copy asks for compatibility mode 1: no line reaches the driver.
    EXPECT_EQ(lines(Raw(u"Laser40", 1, reinterpret_cast<DEVMODEW*>(dm.data()), Figures)), 0u);
    EXPECT_EQ(FakeUi::events, (std::vector<int>{1, 2, 5}));
    EXPECT_EQ(FakeUi::live, 0);
    // An interface that fails the pre event leaves the caller's devmode.
    FakeUi::events.clear();
    FakeUi::answer = -1;
    EXPECT_EQ(lines(Raw(u"Laser40", 1, reinterpret_cast<DEVMODEW*>(dm.data()), Figures)), 1u);
    EXPECT_EQ(FakeUi::events, (std::vector<int>{1, 2, 5}));
    // A reset asks again.
    FakeUi::events.clear();
    FakeUi::answer = 1;
    HDC dc = CreateDCW(nullptr, u"Laser40", nullptr, reinterpret_cast<DEVMODEW*>(dm.data()));
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(ResetDCW(dc, reinterpret_cast<DEVMODEW*>(dm.data())), dc);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(FakeUi::events, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(FakeUi::live, 0);
}

TEST_F(Nt40Job, LinesAndQuietPageEnds) {
    auto count = [](const std::vector<std::string>& v, const char* tail) {
        const size_t n = std::strlen(tail);
        return size_t(std::count_if(v.begin(), v.end(), [&](const std::string& l) {
            return l.size() >= n && l.compare(l.size() - n, n, tail) == 0;
        }));
    };
    auto line = [](HDC dc) {
        MoveToEx(dc, 100, 100, nullptr);
        EXPECT_TRUE(LineTo(dc, 900, 700));
    };
    // A line with the no-operation mix sends nothing and succeeds.
    const std::vector<std::string> drawn = NVDecodeStream(Raw(u"Laser40", 1, nullptr, line));
    EXPECT_EQ(count(drawn, " lG"), 1u);
    const std::vector<std::string> nop = NVDecodeStream(Raw(u"Laser40", 1, nullptr, [&](HDC dc) {
        SetROP2(dc, R2_NOP);
        line(dc);
    }));
    EXPECT_EQ(count(nop, " lG"), 0u);
    // Compatibility mode 2: the page's drawing reaches the printer, nothing
    // the page end writes itself does, and the job ends without its end
    // sequence; mode 2 is written by nothing but is kept working. (An
    // interface that leaves the caller's devmode, so that the value stays.)
    FakeUi ui;
    FakeUi::answer = 0;
    sp::DriverFiles files = sp::FilesOf(sp::Generation::Nt40);
    files.configFile = files.dataFile = "fakeui40.dll";
    ASSERT_TRUE(sp::SetDriverFiles("Laser40", files));
    std::vector<BYTE> quiet = Devmode40([](NVPrivate* p) { p->AccChangePathParm = 2; });
    const std::vector<std::string> q =
        NVDecodeStream(Raw(u"Laser40", 2, reinterpret_cast<DEVMODEW*>(quiet.data()), line));
    EXPECT_EQ(count(q, " lG"), 2u);
    EXPECT_EQ(count(q, "FF"), 0u);
    EXPECT_EQ(count(drawn, "FF"), 1u);
    EXPECT_LT(q.size(), drawn.size() * 2);
}

// A 16 x 16 picture, 24 bits, black on white: a filled square in its middle.
std::string SquareBmp() {
    const int w = 16, h = 16, stride = w * 3;
    std::string b = "BM";
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; i++) b += char(v >> (8 * i));
    };
    for (uint32_t v : {uint32_t(54 + stride * h), 0u, 54u, 40u, uint32_t(w), uint32_t(h)}) u32(v);
    b += std::string("\x01\x00\x18\x00", 4);
    for (uint32_t v : {0u, uint32_t(stride * h), 2835u, 2835u, 0u, 0u}) u32(v);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) b += std::string(3, (x >= 4 && x < 12 && y >= 4 && y < 12) ? '\0' : '\xff');
    return b;
}

TEST_F(Nt40Job, BitmapStampFramedShortAndHalftonedBySpl40OnTheFirstPage) {
    const std::string bmp = dir_ + "/square.bmp";
    {
        const std::string b = SquareBmp();
        FILE* f = fopen(bmp.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(b.data(), 1, b.size(), f);
        fclose(f);
    }
    std::vector<BYTE> dm = Devmode40([&](NVPrivate* p) {
        p->StampFlags = 0x0300;  // on, first page only
        p->StampMark.Kind = 0;
        p->StampMark.Size = 10;
        std::strcpy(p->StampBitmapFile, bmp.c_str());
    });
    const std::string raw = Raw(u"Laser40", 2, reinterpret_cast<DEVMODEW*>(dm.data()), Figures);
    const std::vector<std::string> lines = NVDecodeStream(raw);
    auto ends = [](const std::string& l, const char* t) {
        const size_t n = std::strlen(t);
        return l.size() >= n && l.compare(l.size() - n, n, t) == 0;
    };
    const auto first = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return ends(l, " brI"); });
    ASSERT_NE(first, lines.end());
    // The frame: clip area and fill mode, then the spool side's bands; no
    // grey colour space, TGX adjustment or resolution command around them.
    ASSERT_GE(first - lines.begin(), 4);
    EXPECT_EQ(*(first - 4), "GS 0;0;4720;6776 caE");
    EXPECT_EQ(*(first - 3), "GS 3;136 wfE");
    for (const std::string& l : lines) EXPECT_FALSE(ends(l, "600;600 drE") && l.rfind("GS 9;", 0) == 0) << l;
    // Every band on the first page: 10% of the page's short side, 472 lines.
    size_t page = 0, bands = 0, rows = 0;
    for (const std::string& l : lines) {
        if (l == "FF") page++;
        if (ends(l, " brI")) {
            EXPECT_EQ(page, 0u) << l;
            bands++;
            rows += std::stoul(l.substr(l.find(';', 5) + 1));
        }
    }
    EXPECT_EQ(page, 2u);
    EXPECT_EQ(bands, 4u);  // 60-byte rows: bands of 128 lines
    EXPECT_EQ(rows, 472u);
    // The square, black all through, in the middle of the picture.
    LONG left = 0x7FFFFFFF, top = 0x7FFFFFFF, right = -1, bottom = -1, black = 0;
    for (const NVPAGEMARK& m : NVPageMarks(raw)) {
        if (m.kind != NVPAGEMARK::IMAGE || m.image.width != 472) continue;
        const DWORD rb = (m.image.width + 7) / 8;
        for (DWORD r = 0; r < m.image.height; r++)
            for (DWORD c = 0; c < m.image.width; c++)
                if (m.image.pixels[r * rb + c / 8] & (0x80 >> (c & 7))) {
                    black++;
                    left = std::min(left, m.x + LONG(c));
                    right = std::max(right, m.x + LONG(c) + 1);
                    top = std::min(top, m.y + LONG(r));
                    bottom = std::max(bottom, m.y + LONG(r) + 1);
                }
    }
    const LONG x0 = (kCx - 472) / 2, y0 = (kCy - 472) / 2;
    EXPECT_NEAR(left, x0 + 118, 1);
    EXPECT_NEAR(right, x0 + 354, 1);
    EXPECT_NEAR(top, y0 + 118, 1);
    EXPECT_NEAR(bottom, y0 + 354, 1);
    EXPECT_EQ(black, (right - left) * (bottom - top));
}

// An NT 4.0 job creates a form through spl40 and its own overlay engine
// (NVOVLSPL), in the forms folder every driver prints from; the next job
// prints over it.
TEST_F(Nt40Job, FormCreatedBySpl40PrintsUnderTheNextJob) {
    const char* driverDir = getenv("DELVO_DRIVER_DIR");
    ASSERT_NE(driverDir, nullptr);
    (void)!system(("mkdir -p '" + std::string(driverDir) + "/NVFORMS'").c_str());
    const LONG number = 6000 + getpid() % 1000;
    char name[32];
    std::snprintf(name, sizeof name, "/NVFORMS/FORM%04ld.OVC", static_cast<long>(number));
    const std::string file = std::string(driverDir) + name;
    std::remove(file.c_str());
    auto line = [](HDC dc) {
        MoveToEx(dc, 10, 10, nullptr);
        LineTo(dc, 100, 100);
    };
    std::vector<BYTE> create = Devmode40([&](NVPrivate* p) {
        p->OverlayOn = 1;
        p->OverlayKind = 2;
        p->OverlayCreate = 0;
        p->OverlayForm = number;
    });
    const std::string sent = Raw(u"Laser40", 1, reinterpret_cast<DEVMODEW*>(create.data()), line);
    std::string form;
    {
        std::ifstream f(file, std::ios::binary);
        form.assign(std::istreambuf_iterator<char>(f), {});
    }
    // The page became the form: its line in the file, nothing at the printer.
    EXPECT_TRUE(sent.empty());
    const std::vector<std::string> formLines = NVDecodeStream(form);
    EXPECT_EQ(std::count(formLines.begin(), formLines.end(), "GS 10;10;100;100 lG"), 1) << form.size();
    EXPECT_EQ(std::count(formLines.begin(), formLines.end(), "FF"), 0);

    std::string win = file;
    std::replace(win.begin(), win.end(), '/', '\\');
    std::vector<BYTE> over = Devmode40([&](NVPrivate* p) {
        p->OverlayOn = 1;
        p->OverlayKind = 1;
        p->OverlayNumber = 0xFFFF;
        p->FormLayer = 2;
        p->FormResolution = 600;
        std::memset(p->OverlayFile, 0, sizeof p->OverlayFile);
        std::strcpy(p->OverlayFile, win.c_str());
    });
    const std::string printed = Raw(u"Laser40", 2, reinterpret_cast<DEVMODEW*>(over.data()), Figures);
    std::remove(file.c_str());
    // Registered once with the form's own bytes, shown on both pages.
    EXPECT_NE(printed.find("\x1d" "0bmM" + form + "\x1d" "emM"), std::string::npos);
    const std::vector<std::string> lines = NVDecodeStream(printed);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "GS 0;0 smM"), 2);
}

// Whichever pool allocation fails, from the device's enabling to the job's
// end, the device instance leaves nothing behind when it ends.
TEST_F(Nt40Job, FailedAllocationsLeaveNothingBehind) {
    auto draw = [](HDC dc) {
        Rectangle(dc, 300, 300, 1200, 900);
        MoveToEx(dc, 100, 4000, nullptr);
        LineTo(dc, 4000, 200);
        TextOutW(dc, 600, 3000, u"Kernel", 6);
    };
    int refused = 0;
    for (LONG n = 0; n < 400; n += 5) {
        const ULONG before = DelvoEngPoolLeftByDevices();
        DelvoEngFailAllocAfter(n);
        HDC job = CreateDCW(nullptr, u"Laser40", nullptr, nullptr);
        refused += job == nullptr;
        if (job) {
            DOCINFOW di{sizeof(DOCINFOW), u"pool", nullptr, nullptr, 0};
            if (StartDocW(job, &di) > 0) {
                StartPage(job);
                draw(job);
                EndPage(job);
                EndDoc(job);
            }
            EXPECT_TRUE(DeleteDC(job));
        }
        DelvoEngFailAllocAfter(-1);
        EXPECT_EQ(DelvoEngPoolLeftByDevices(), before) << "allocation " << n << " failed";
    }
    EXPECT_GT(refused, 0);  // some failures came while the device was enabled
}

TEST_F(Nt40Job, NoPoolLeftAfterTheDeviceInstance) {
    Image img;
    // One device keeps the image loaded; the other prints a job and goes.
    HDC keep = CreateDCW(nullptr, u"Laser40", nullptr, nullptr);
    ASSERT_NE(keep, nullptr);
    ULONG blocks = 0, bytes = 0;
    img.Pool(&blocks, &bytes);
    EXPECT_GT(blocks, 0u);  // the glyph sets and the kept device
    Raw(u"Laser40", 2, nullptr, Figures);
    ULONG after = 0, afterBytes = 0;
    img.Pool(&after, &afterBytes);
    EXPECT_EQ(after, blocks);
    EXPECT_EQ(afterBytes, bytes);
    // Counted per device instance too: a job's device holds its own blocks
    // while it prints, the kept one's stay as they were, and the job's
    // instance leaves none behind when it ends.
    ULONG keptBlocks = 0, keptBytes = 0;
    DelvoEngDcPoolUsage(keep, &keptBlocks, &keptBytes);
    EXPECT_GT(keptBlocks, 0u);
    const ULONG leftBefore = DelvoEngPoolLeftByDevices();
    HDC job = CreateDCW(nullptr, u"Laser40", nullptr, nullptr);
    ASSERT_NE(job, nullptr);
    DOCINFOW di{sizeof(DOCINFOW), u"pool", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(job, &di), 0);
    ASSERT_GT(StartPage(job), 0);
    Figures(job);
    ULONG jobBlocks = 0;
    DelvoEngDcPoolUsage(job, &jobBlocks, nullptr);
    EXPECT_GT(jobBlocks, 0u);
    ULONG nowBlocks = 0, nowBytes = 0;
    DelvoEngDcPoolUsage(keep, &nowBlocks, &nowBytes);
    EXPECT_EQ(nowBlocks, keptBlocks);
    EXPECT_EQ(nowBytes, keptBytes);
    EXPECT_GT(EndPage(job), 0);
    EXPECT_GT(EndDoc(job), 0);
    EXPECT_TRUE(DeleteDC(job));
    EXPECT_EQ(DelvoEngPoolLeftByDevices(), leftBefore);
    img.Pool(&after, &afterBytes);
    EXPECT_EQ(after, blocks);
    EXPECT_TRUE(DeleteDC(keep));
    EXPECT_EQ(DelvoEngPoolLeftByDevices(), leftBefore);
    // The image unloaded by the engine: what it left in the pool is freed.
    ULONG left = 1;
    img.Pool(&left, nullptr);
    EXPECT_EQ(left, 0u);
}

}  // namespace
