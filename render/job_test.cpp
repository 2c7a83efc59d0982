// Jobs of empty pages through the graphics engine, gfx351 and the spooler
// to the printer's port, read back and decoded.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "common/devmode.h"
#include "decode.h"
#include "delvo_program_test_support.h"
#include "delvo/spooler_admin.h"
#include "delvo/store.h"
#include "gfx.h"
#include "settings_job_test_support.h"
#include "spool.h"
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include "win/winddi.h"

namespace {

namespace sp = delvo::spooler;

class Job : public SettingsJob {};

size_t Count(const std::vector<std::string>& v, const std::string& s) {
    return static_cast<size_t>(std::count(v.begin(), v.end(), s));
}

TEST_F(Job, EmptyPagesReachThePortFramed) {
    auto out = Print(2);
    std::vector<std::string> head = {
        "ESC 0x01",
        "@KWL",
        "@KWL SE LA=TAVLIN",
    };
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(out.begin(), out.begin() + 3), head);
    EXPECT_EQ(out[3].substr(0, 20), "@KWL SET RS=FN PU=1 ");
    EXPECT_NE(out[3].find(" PS=A4 ZO=OFF EC=ON"), std::string::npos);
    EXPECT_NE(out[3].find(" DX=OFF"), std::string::npos);
    std::vector<std::string> setup = {"@KWL EN LA=TAVLIN", "GS rhE", "GS 0;.12 muE", "GS 2;600;600 drE", "GS 0;600;600 drE"};
    EXPECT_EQ(std::vector<std::string>(out.begin() + 4, out.begin() + 9), setup);
    // each page: origin, clip area, page mode; then copies and a form feed
    std::vector<std::string> page = {"GS 120;120 loE", "GS 0;0;4720;6776 caE", "GS 0 pmP", "GS 1 coO", "FF"};
    auto first = std::find(out.begin(), out.end(), "GS 120;120 loE");
    ASSERT_NE(first, out.end());
    EXPECT_EQ(std::vector<std::string>(first, first + 5), page);
    EXPECT_EQ(std::vector<std::string>(first + 5, first + 10), page);
    std::vector<std::string> tail = {"GS rhE", "ESC 0x01", "@KWL", "ESC 0x01", "@KWL"};
    EXPECT_EQ(std::vector<std::string>(first + 10, out.end()), tail);
    EXPECT_EQ(Count(out, "@KWL SE LA=TAVLIN"), 1u);  // the header only on the first page
}

TEST_F(Job, StartJobLineOnceOnModelsThatTakeIt) {
    AddPrinter("C", "Norva Delvo-C Advanced");
    HDC dc = CreateDCW(nullptr, u"C", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOW di{sizeof(DOCINFOW), u"Report", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &di), 0);
    StartPage(dc);
    EndPage(dc);
    StartPage(dc);
    EndPage(dc);
    EndDoc(dc);
    DeleteDC(dc);
    auto out = NVDecodeStream(Port("C"));
    EXPECT_EQ(Count(out, "@KWL SJ ID=WindowsNT"), 1u);
    EXPECT_EQ(Count(out, "@KWL EJ"), 1u);
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[out.size() - 2], "ESC 0x01");
}

TEST_F(Job, CopiesDuplexAndLandscape) {
    AddPrinter("B", "Norva Delvo-B Advanced");  // duplex unit built in
    auto dm = DefaultDevmode(u"B");
    Pub(dm)->dmCopies = 3;
    Pub(dm)->dmOrientation = 2;
    Pub(dm)->dmDuplex = 2;  // long edge: bound at the top of a landscape page
    Print(1, Pub(dm), u"B");
    auto out = NVDecodeStream(Port("B"));
    EXPECT_EQ(Count(out, "GS 3 coO"), 1u);
    EXPECT_EQ(Count(out, "GS 0 dpsE"), 1u);
    EXPECT_EQ(Count(out, "GS 1 poE"), 1u);
    ASSERT_GE(out.size(), 4u);
    EXPECT_NE(out[3].find(" DX=ON BD=LE"), std::string::npos) << out[3];
}

TEST_F(Job, UserDefinedPaperGoesAsItsSizeInDots) {
    struct Case {
        const char* what;
        short orientation;
        short width, length;  // 0.1 mm
        const char* size;     // the page-language paper command, in portrait terms
        const char* clip;     // the page's printable area
    } cases[] = {
        // No paper of that size: its measure in dots at 600 dpi, less the
        // model's margins for the printable area.
        {"portrait", 1, 1500, 2000, "GS -1;3543;4724 psE", "GS 0;0;3303;4484 caE"},
        {"landscape", 2, 1500, 2000, "GS -1;3543;4724 psE", "GS 0;0;4484;3303 caE"},
        // A4's measure: measured as A4, with A4's printable area.
        {"A4 measure", 1, 2100, 2970, "GS -1;4960;7016 psE", "GS 0;0;4720;6776 caE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto dm = DefaultDevmode();
        Pub(dm)->dmPaperSize = NV_FORM_USER;
        Pub(dm)->dmOrientation = c.orientation;
        Pub(dm)->dmPaperWidth = c.width;
        Pub(dm)->dmPaperLength = c.length;
        Priv(dm)->CustomUnit = 1;
        Priv(dm)->CustomWidth = c.width;
        Priv(dm)->CustomLength = c.length;
        auto out = Print(1, Pub(dm));
        EXPECT_EQ(Count(out, c.size), 1u);
        EXPECT_EQ(Count(out, c.clip), 1u);
        ASSERT_GE(out.size(), 4u);
        EXPECT_EQ(out[3].find(" PS="), std::string::npos) << out[3];  // no paper to name
    }
}

TEST_F(Job, QuietPageEndsLeaveOutTheJobEnd) {
    struct Case {
        DWORD param;
        size_t escapes, feeds;  // job-language entries and form feeds
        const char* last;
    } cases[] = {
        {0, 3, 1, "@KWL"},         // header, then the job end's two lines
        {1, 3, 1, "@KWL"},         // only the surface differs
        {2, 1, 0, "GS 0 pmP"},     // the header only; the page set-up is flushed, nothing after it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        auto dm = DefaultDevmode();
        Priv(dm)->AccChangePathParm = c.param;
        auto out = Print(1, Pub(dm));
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(Count(out, "ESC 0x01"), c.escapes);
        EXPECT_EQ(Count(out, "FF"), c.feeds);
        EXPECT_EQ(Count(out, "GS 120;120 loE"), 1u);  // the page was set up either way
        EXPECT_EQ(out.back(), c.last);
    }
}

TEST_F(Job, TwoUpOfThreePagesEndsWithTheLastSheet) {
    auto dm = DefaultDevmode();
    Priv(dm)->LayoutFlags |= NVLAYOUT_NUP;
    Priv(dm)->NupKind = 1;
    Priv(dm)->NupOrder = 4;
    auto out = Print(3, Pub(dm));
    EXPECT_EQ(Count(out, "FF"), 2u);  // after page 2, and the last sheet at the job end
    auto lastFF = std::find(out.rbegin(), out.rend(), "FF");
    ASSERT_NE(lastFF, out.rend());
    EXPECT_EQ(*(lastFF + 1), "GS 1 coO");
    EXPECT_EQ(*(lastFF - 1), "GS rhE");
    EXPECT_EQ(Count(out, "GS 1 poE"), 1u);  // two portrait pages turned on the sheet
}

TEST_F(Job, PageFramesArePackedOnAnEncodedModel) {
    // The frame of each page of a two-up sheet: plain on Delvo-A, packed on
    // Delvo-C, whose devmode asks for encoded vector commands.
    AddPrinter("C", "Norva Delvo-C Advanced");
    for (const char16_t* printer : {u"Laser", u"C"}) {
        auto dm = DefaultDevmode(printer);
        Priv(dm)->LayoutFlags |= NVLAYOUT_NUP | NVLAYOUT_FRAME;
        Priv(dm)->NupKind = 1;
        auto out = Print(2, Pub(dm), printer);
        size_t plain = 0, packed = 0;
        for (const std::string& l : out) {
            plain += l.size() > 3 && l.compare(l.size() - 3, 3, " rG") == 0 && l.rfind("GS 0;0;", 0) == 0;
            packed += l.rfind("ENC rG 0 0 ", 0) == 0;
        }
        const bool encoded = printer[0] == u'C';
        EXPECT_EQ(plain, encoded ? 0u : 2u);
        EXPECT_EQ(packed, encoded ? 2u : 0u);
    }
}

TEST_F(Job, BookletPagesReachThePrinterReordered) {
    auto dm = DefaultDevmode();
    Priv(dm)->LayoutFlags |= NVLAYOUT_NUP;
    Priv(dm)->NupKind = 2;
    HDC dc = CreateDCW(nullptr, u"Laser", nullptr, Pub(dm));
    ASSERT_NE(dc, nullptr);
    DOCINFOW di{sizeof(DOCINFOW), u"Booklet", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &di), 0);
    for (int p = 1; p <= 6; p++) {
        StartPage(dc);
        char in[4] = {2, 0, '@', static_cast<char>('0' + p)};
        EXPECT_EQ(ExtEscape(dc, PASSTHROUGH, 4, in, 0, nullptr), 2);
        EndPage(dc);
    }
    EndDoc(dc);
    DeleteDC(dc);
    std::string order;
    std::string port = Port();
    for (size_t i = 0; i + 1 < port.size(); i++)
        if (port[i] == '@' && port[i + 1] >= '1' && port[i + 1] <= '9') order += port[i + 1];
    EXPECT_EQ(order, "231465");
}

TEST_F(Job, PassthroughBeforeAndAfterTheFirstPage) {
    HDC dc = CreateDCW(nullptr, u"Laser", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    char early[5] = {3, 0, 'A', 'B', 'C'};
    EXPECT_EQ(ExtEscape(dc, PASSTHROUGH, 5, early, 0, nullptr), 3);  // no job yet: reported, not sent
    DOCINFOW di{sizeof(DOCINFOW), u"Raw", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &di), 0);
    // Data that would read as a block type or a command of the spool side.
    char before[6] = {4, 0, 2, 3, 'x', 'y'};
    EXPECT_EQ(ExtEscape(dc, PASSTHROUGH, 6, before, 0, nullptr), 4);
    StartPage(dc);
    char after[5] = {3, 0, 'D', 'E', 'F'};
    EXPECT_EQ(ExtEscape(dc, PASSTHROUGH, 5, after, 0, nullptr), 3);
    char lying[4] = {9, 0, 'G', 'H'};
    EXPECT_EQ(ExtEscape(dc, PASSTHROUGH, 4, lying, 0, nullptr), 0);  // count beyond the input
    EndPage(dc);
    EndDoc(dc);
    DeleteDC(dc);
    std::string port = Port();
    EXPECT_EQ(port.find("ABC"), std::string::npos);
    EXPECT_EQ(port.substr(0, 4), std::string("\x02\x03xy"));
    size_t def = port.find("DEF");
    ASSERT_NE(def, std::string::npos);
    EXPECT_LT(port.find("@KWL SE LA=TAVLIN"), def);
    EXPECT_EQ(port.find("GH"), std::string::npos);
}

TEST_F(Job, FailedPortWriteDropsTheRestOfTheJob) {
    sp::hooks::FailWrite(2);
    HDC dc = CreateDCW(nullptr, u"Laser", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOW di{sizeof(DOCINFOW), u"Lost", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &di), 0);
    for (int p = 0; p < 3; p++) {
        EXPECT_GT(StartPage(dc), 0);  // a broken job is accepted silently
        EXPECT_GT(EndPage(dc), 0);
    }
    EndDoc(dc);
    DeleteDC(dc);
    auto out = NVDecodeStream(Port());
    // The first block reached the port; everything from the failed write on is dropped.
    EXPECT_EQ(Count(out, "FF"), 0u);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front(), "ESC 0x01");
    EXPECT_EQ(out.back(), "GS 1 pmP");
}

TEST_F(Job, EntryTableAndEngineChecks) {
    HMODULE mod = LoadLibraryA("gfx351.dll");
    ASSERT_NE(mod, nullptr);
    auto enable = reinterpret_cast<PFN_DrvEnableDriver>(reinterpret_cast<void*>(GetProcAddress(mod, "DrvEnableDriver")));
    ASSERT_NE(enable, nullptr);
    DRVENABLEDATA ded{};
    struct {
        ULONG version, cj;
        bool answer;
    } bad[] = {{0x10001, 12, true}, {0x10002, 11, true}, {0x10002, 12, false}};
    for (auto& b : bad) {
        SetLastError(0);
        EXPECT_FALSE(enable(b.version, b.cj, b.answer ? &ded : nullptr));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    ASSERT_TRUE(enable(0x20000, sizeof ded, &ded));
    EXPECT_EQ(ded.iDriverVersion, 0x10002u);
    ASSERT_EQ(ded.c, 25u);
    const ULONG want[25] = {0, 1, 2, 3, 4, 7, 12, 13, 14, 15, 16, 18, 19, 20, 23, 24, 26, 27, 28, 32, 33, 34, 35, 37, 53};
    for (ULONG i = 0; i < 25; i++) {
        EXPECT_EQ(ded.pdrvfn[i].iFunc, want[i]);
        EXPECT_NE(ded.pdrvfn[i].pfn, nullptr);
    }
    // A wrong device instance fails with the invalid-parameter error.
    auto startPage = reinterpret_cast<PFN_DrvStartPage>(reinterpret_cast<void*>(ded.pdrvfn[20].pfn));
    DWORD junk[64] = {0x1234};
    SURFOBJ so{};
    so.dhpdev = reinterpret_cast<DHPDEV>(junk);
    SetLastError(0);
    EXPECT_FALSE(startPage(&so));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    FreeLibrary(mod);
}


TEST_F(Job, ResetMidJobSendsAFullSetUpButOneStartJobLine) {
    AddPrinter("C", "Norva Delvo-C Advanced");
    auto dm = DefaultDevmode(u"C");
    HDC dc = CreateDCW(nullptr, u"C", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOW di{sizeof(DOCINFOW), u"Reset", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &di), 0);
    StartPage(dc);
    EndPage(dc);
    Pub(dm)->dmOrientation = 2;
    ASSERT_EQ(ResetDCW(dc, Pub(dm)), dc);
    EXPECT_GT(StartPage(dc), 0);
    EndPage(dc);
    EndDoc(dc);
    DeleteDC(dc);
    auto out = NVDecodeStream(Port("C"));
    EXPECT_EQ(Count(out, "@KWL SE LA=TAVLIN"), 2u);
    EXPECT_EQ(Count(out, "@KWL SJ ID=WindowsNT"), 1u);
    EXPECT_EQ(Count(out, "GS 0 poE"), 1u);
    EXPECT_EQ(Count(out, "GS 1 poE"), 1u);
    EXPECT_EQ(Count(out, "FF"), 2u);
    EXPECT_EQ(Count(out, "@KWL EJ"), 1u);
}

BOOL SpoolerWrite(HANDLE h, LPVOID buf, DWORD cb, LPDWORD written) { return WritePrinter(h, buf, cb, written); }

TEST_F(Job, JobInformationLinesFromTheSpooler) {
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Laser"), &h, nullptr));
    std::u16string name = u"Plan \"B\" 100%", raw = u"RAW";
    DOC_INFO_1W doc{name.data(), nullptr, raw.data()};
    DWORD job = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(job, 0u);
    PFN_NVWRITEPRINTER prev = NVSplGetPrinterWriter();
    NVSplSetPrinterWriter(SpoolerWrite);
    LPVOID ctx = DrvSplStartDoc(h, job);
    std::string umd = std::string("\x02") + std::string("\x2c\x01\0\0\0\0\0\0", 8);
    DWORD written = 0;
    EXPECT_TRUE(DrvSplWritePrinter(ctx, umd.data(), static_cast<DWORD>(umd.size()), &written));
    EXPECT_EQ(written, umd.size());
    DrvSplEndDoc(ctx);
    DrvSplClose(ctx);
    NVSplSetPrinterWriter(prev);
    EndDocPrinter(h);
    ClosePrinter(h);
    std::string port = Port();
    std::string id = "@KWL JI ID=\"" + std::to_string(job) + "\" DATE=\"";
    EXPECT_EQ(port.substr(0, id.size()), id);
    EXPECT_NE(port.find("\n@KWL JI PRINTER=\"Laser\""), std::string::npos) << port;
    EXPECT_NE(port.find(" OS=\"Windows NT3.51\""), std::string::npos);
    EXPECT_NE(port.find(" DOCUMENT=\"Plan %22B%22 100%25\""), std::string::npos) << port;
    EXPECT_NE(port.find(" DRIVER=\"Norva Delvo-A Advanced\""), std::string::npos) << port;
    EXPECT_EQ(port.back(), '\n');
}

TEST_F(Job, SameJobToALoopbackTcpPortArrivesWhole) {
    int srv = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(srv, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(srv, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(srv, 1), 0);
    socklen_t len = sizeof addr;
    getsockname(srv, reinterpret_cast<sockaddr*>(&addr), &len);
    std::string received;
    std::thread reader([&] {
        int c = accept(srv, nullptr, nullptr);
        char buf[4096];
        for (ssize_t n; c >= 0 && (n = recv(c, buf, sizeof buf, 0)) > 0;) received.append(buf, static_cast<size_t>(n));
        if (c >= 0) close(c);
    });
    sp::PrinterSpec spec;
    spec.name = "Net";
    spec.model = "Norva Delvo-A Advanced";
    spec.port = "tcp://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
    ASSERT_TRUE(sp::AddPrinter(spec));
    sp::hooks::LimitWrite(100);  // the port takes a block in pieces
    Print(3, nullptr, u"Net");
    reader.join();
    close(srv);
    sp::hooks::Clear();
    Print(3);
    EXPECT_EQ(received, Port());
    EXPECT_EQ(Count(NVDecodeStream(received), "FF"), 3u);
}

// Every paper a model's capability list offers, chosen through the driver's
// document properties as an application does and printed: the job-language
// paper line, the page-language size command and the clip area all name the
// paper the settings say is fed (the chosen one, or the zoom paper that a
// paper the printer cannot feed is fitted onto), and the clip area is the
// chosen paper's printable area at the settings' zoom.
TEST_F(Job, EveryOfferedPaperIsFedAsTheSettingsSay) {
    using DocProps = LONG (*)(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*, DWORD);
    using DevCaps = DWORD (*)(HANDLE, LPWSTR, WORD, void*, DEVMODEW*);
    constexpr WORD kDcPapers = 2;
    constexpr DWORD kIn = 8, kOut = 2;
    HMODULE ui = LoadLibraryA("ui351.dll");
    HMODULE gfx = LoadLibraryA("gfx351.dll");
    ASSERT_TRUE(ui && gfx);
    auto docProps = reinterpret_cast<DocProps>(reinterpret_cast<void*>(GetProcAddress(ui, "DrvDocumentProperties")));
    auto devCaps = reinterpret_cast<DevCaps>(reinterpret_cast<void*>(GetProcAddress(ui, "DrvDeviceCapabilities")));
    ASSERT_TRUE(docProps && devCaps);
    auto* table = static_cast<NVPaperTableHeader*>(NVGetResource(gfx, NV_PAPERTABLE_ID, NV_RT_PAPERTABLE));
    ASSERT_NE(table, nullptr);
    // The command a printer paper id is asked for with, or "" without one.
    auto select = [&](WORD prn, int which) {
        char cmd[8] = {};
        WORD len = 0;
        return NVGetPaperSelectCommand(prn, table, cmd, &len, which) ? std::string(cmd, len) : std::string();
    };
    auto field = [](const std::string& line, const std::string& key) {
        size_t at = line.find(key);
        return at == std::string::npos ? std::string() : line.substr(at + key.size(), line.find(' ', at + 1) - at - key.size());
    };
    size_t zoomed = 0;
    for (const char* model : {"Norva Delvo-A Advanced", "Norva Delvo-B Advanced", "Norva Delvo-C Advanced"}) {
        const std::u16string name = u"P " + std::u16string(model + 6, model + 13);  // "P Delvo-A"
        AddPrinter(std::string(name.begin(), name.end()), model);
        HANDLE h = nullptr;
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &h, nullptr));
        auto* mi = static_cast<NVModelInfo*>(NVGetResource(gfx, static_cast<WORD>(_GetPrinterID(gfx, h)), NV_RT_MODELINFO));
        NVFormBase* fb = mi ? NVGetFormBase(gfx, h, mi) : nullptr;
        ASSERT_TRUE(mi && fb);
        const DWORD n = devCaps(h, nullptr, kDcPapers, nullptr, nullptr);
        ASSERT_GT(n, 20u);
        std::vector<WORD> ids(n);
        devCaps(h, nullptr, kDcPapers, ids.data(), nullptr);
        std::vector<BYTE> current(1316), set(1316);
        ASSERT_EQ(docProps(nullptr, h, nullptr, Pub(current), nullptr, kOut), IDOK);
        for (WORD id : ids) {
            if (id == NV_FORM_USER) continue;  // its size is the user's, not the paper table's
            SCOPED_TRACE(std::string(model) + ", paper " + std::to_string(id));
            std::vector<BYTE> in = current;
            Pub(in)->dmPaperSize = static_cast<short>(id);
            Pub(in)->dmFields |= DM_PAPERSIZE;
            ASSERT_EQ(docProps(nullptr, h, nullptr, Pub(set), Pub(in), kIn | kOut), IDOK);
            Pub(set)->dmPrintQuality = Priv(set)->ResolutionCode;  // handed out as dpi, kept as the code
            ASSERT_EQ(Pub(set)->dmPaperSize, static_cast<short>(id));  // the offered paper is kept
            const bool zoom = (Priv(set)->OptionFlags & NVOPT_ZOOMPAPER) != 0;
            zoomed += zoom;
            const WORD fed = zoom ? Priv(set)->ZoomPaper : id;
            const WORD prn = NVGetPrnFormId(fed, fb);
            // A paper that is fed as it is needs no zoom; one that is not, is zoomed.
            EXPECT_EQ(!zoom, NVIsFedPaper(mi, fb, id) != 0);
            EXPECT_TRUE(NVIsFedPaper(mi, fb, fed));

            const auto out = Print(1, Pub(set), name);
            auto header = std::find_if(out.begin(), out.end(),
                                       [](const std::string& l) { return l.rfind("@KWL SET ", 0) == 0; });
            ASSERT_NE(header, out.end());
            EXPECT_EQ(field(*header, " PS="), select(prn, 1)) << *header;
            const std::string code = select(prn, 0);
            auto size = std::find_if(out.begin(), out.end(), [](const std::string& l) {
                return l.size() > 4 && l.compare(l.size() - 3, 3, "psE") == 0;
            });
            ASSERT_NE(size, out.end());
            if (!code.empty()) {
                EXPECT_EQ(*size, "GS " + code + " psE");
            }
            auto clip = std::find_if(out.begin(), out.end(), [](const std::string& l) {
                return l.size() > 4 && l.compare(l.size() - 3, 3, "caE") == 0;
            });
            ASSERT_NE(clip, out.end());
            long x0 = -1, y0 = -1, cx = -1, cy = -1;
            ASSERT_EQ(sscanf(clip->c_str(), "GS %ld;%ld;%ld;%ld caE", &x0, &y0, &cx, &cy), 4) << *clip;
            // The chosen paper's printable area in dots, at the zoom of the settings.
            DWORD w = 0, l = 0, fw = 0, fl = 0;
            const WORD dpi = static_cast<WORD>(NVGetResDPI(mi, Pub(set)->dmPrintQuality));
            const WORD own = NVGetPrnFormId(id, fb);
            if (own == NV_FORM_USER || !code.size()) continue;  // a spooler form of no paper: no table size
            ASSERT_TRUE(NVGetPaperImageSize(own, table, &w, &l, dpi));
            ASSERT_TRUE(NVGetPaperImageSize(prn, table, &fw, &fl, dpi));
            // Zoomed: fitted onto the fed sheet's printable area, at about
            // the percentage the settings show (theirs is taken from the
            // paper sizes, the page's from the printable areas in dots).
            const DWORD z = zoom ? std::min(fw * 100 / w, fl * 100 / l) : 100;
            if (zoom) {
                EXPECT_LE(std::labs(static_cast<long>(Priv(set)->ZoomPercent) - static_cast<long>(z)), 2L);
            }
            EXPECT_EQ(cx, static_cast<long>(w * z / 100));
            EXPECT_EQ(cy, static_cast<long>(l * z / 100));
            EXPECT_LE(cx, static_cast<long>(fw));  // it fits the sheet that is fed
            EXPECT_LE(cy, static_cast<long>(fl));
        }
        GlobalFree(fb);
        GlobalFree(mi);
        ClosePrinter(h);
    }
    EXPECT_GT(zoomed, 0u);  // A3 and B4 are offered through zooming on these models
    GlobalFree(table);
    FreeLibrary(ui);
    FreeLibrary(gfx);
}

TEST_F(Job, DelvoPrintThenDecodeShowsAFramedJob) {
    std::string delvo = DelvoProgram();
    if (delvo.empty()) GTEST_SKIP() << "the delvo program is not built";
    std::string file = dir_ + "/out.prn";
    int status = -1;
    std::string said = RunCommand(delvo + " print --printer Laser --pages 3 --out '" + file + "'", &status);
    ASSERT_EQ(status, 0) << said;
    std::vector<std::string> lines = DecodedLines(delvo, file, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(Count(lines, "FF"), 3u);
    EXPECT_EQ(Count(lines, "@KWL SE LA=TAVLIN"), 1u);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "ESC 0x01");
    EXPECT_EQ(lines.back(), "@KWL");
    EXPECT_EQ(Port(), "");  // the job went into the file, not to the port
    RunCommand(delvo + " print --printer Nobody 2>/dev/null", &status);
    EXPECT_NE(status, 0);
}

}  // namespace
