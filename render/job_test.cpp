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
