// A job printed on a Windows 2000 printer from the application's drawing
// calls to the printer's port, through every module of the driver: the
// engine drives the graphics entry, the journal module records the page,
// the KM output module hands it to the despooler, whose replay thread makes
// the output object and hands the page to job control, which drives the
// page module of the sheet's row; job lines and page bytes reach the port
// through the output object. The print module and the job-line generator
// are recording stand-ins that write marks through the output object.
#include "despool_fixture.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "compress_module.h"
#include "delvo/shell_record.h"
#include "despool.h"
#include "gfxentry.h"
#include "jnl_module.h"
#include "kmout.h"
#include "mono/jobctl/jobctl.h"
#include "mono/jobctl/page_module.h"
#include "outside/outmod/output_object.h"
#include "common/overlay.h"
#include "delvo/platform_config.h"

namespace {

using outmod::OutEntry;
using outmod::OutputObject;

// Job control's context holds the output object as a DWORD handle in `output`; DwordToAddress
// turns it back into the pointer. The caller must pass a JcContext.
OutputObject* OutputOf(void* ctx) {
    return static_cast<OutputObject*>(delvo::DwordToAddress(static_cast<jobctl::JcContext*>(ctx)->output));
}
// Resolves the output object's writeBytes entry through OutEntry and writes the string's bytes. It
// returns 1 only when there is an output object and the write succeeds, so a missing output makes
// the page-module call fail.
DWORD Write(void* ctx, const std::string& s) {
    OutputObject* o = OutputOf(ctx);
    return o && OutEntry<outmod::PFN_OutWriteBytes>(o, o->writeBytes)(o, s.data(), DWORD(s.size())) ? 1 : 0;
}

// Counts StartPage calls over a job and is reset in SetUp, so each test's port text numbers its
// pages from 1.
int g_pages = 0;
DWORD PmEndDoc(void* ctx) { return Write(ctx, "end of document\n"); }
// Pre-increment, so the first page of a job writes "page 1".
DWORD PmStartPage(void* ctx, void*) { return Write(ctx, "page " + std::to_string(++g_pages) + "\n"); }
DWORD PmEndPage(void* ctx) { return Write(ctx, "form feed\n"); }
// Settings and origin calls are accepted without writing, so only the marks below and path data
// reach the port.
DWORD PmRecord(void*, const void*) { return 1; }
DWORD PmPath(void* ctx, const void*, const void*) { return Write(ctx, "path\n"); }
DWORD PmOrigin(void*, LONG, LONG) { return 1; }

// The print module's document start. It fills a table of entry addresses indexed by job-control
// slot and stores that table's address in state[2] of the context for job control to call. It then
// writes the document mark. The table is static so it outlives this call; each job refills it with
// the same addresses.
DWORD PmStartDoc(void* ctx) {
    static uint32_t state[jobctl::kStateWords];
    auto a = [](auto* f) { return delvo::AddressToDword(reinterpret_cast<const void*>(f)); };
    // End and abort share one entry, so an aborted document also writes "end of document".
    state[jobctl::kSlotEndDoc] = state[jobctl::kSlotAbortDoc] = a(&PmEndDoc);
    state[jobctl::kSlotStartPage] = a(&PmStartPage);
    state[jobctl::kSlotEndPage] = a(&PmEndPage);
    // The clip, mix, colour, pen, brush and path begin/end slots all accept silently. Only path
    // data writes "path\n", which shows that the drawn line reached the page module.
    for (int s : {jobctl::kSlotSetClip, jobctl::kSlotSetMix, jobctl::kSlotSetColor, jobctl::kSlotSetPen,
                  jobctl::kSlotSetBrush, jobctl::kSlotBeginPath, jobctl::kSlotEndPath})
        state[s] = a(&PmRecord);
    state[jobctl::kSlotPathData] = a(&PmPath);
    state[jobctl::kSlotSetOrigin] = a(&PmOrigin);
    static_cast<jobctl::JcContext*>(ctx)->state[2] = delvo::AddressToDword(state);
    return Write(ctx, "start of document\n");
}

// The job-line generator's writer: the output object comes from the parameter block's `output`
// DWORD, and its writeString entry from the block's own `writeString` field.
DWORD KwlLine(spl::KwlParamBlock* b, const char* text) {
    auto* o = static_cast<OutputObject*>(delvo::DwordToAddress(b->output));
    return o && OutEntry<outmod::PFN_OutWriteString>(o, b->writeString)(o, text) ? 1 : 0;
}
DWORD KwlStart(spl::KwlParamBlock* b) { return KwlLine(b, "@KWL START\n"); }
DWORD KwlEnd(spl::KwlParamBlock* b) { return KwlLine(b, "@KWL END\n"); }

// The form module: makes FORMnnnn.OVP in the test's folder (a 4-byte
// offset, then its own 8 bytes) and deletes it again.
std::string g_formDir;
// Each create and delete call is appended in order; the tests compare the whole list.
std::vector<std::string> g_formCalls;
// A copy of the last create request, kept so the tests can check its paper and device fields.
NVOverlayPageInfo g_formRequest;
// When set, FormCreate records the call and fails before touching the disk, so the tests can reach
// the despooler's report path.
bool g_formRefuses = false;
int FormCreate(const NVOverlayPageInfo* r, LPCSTR doc, DWORD number, LPSTR path) {
    g_formRequest = *r;
    g_formCalls.push_back("create " + std::string(doc) + " " + std::to_string(number));
    if (g_formRefuses) return 0;
    char name[32];
    std::snprintf(name, sizeof name, "FORM%04u.OVP", unsigned(number));
    const std::string linux = g_formDir + "/" + name;
    FILE* f = fopen(linux.c_str(), "wb");
    if (!f) return 0;
    // 12 is this 4-byte field plus the 8 header bytes written next, so the despooler's page bytes
    // begin at byte 12; the form test reads them with substr(12).
    const uint32_t offset = 12;
    fwrite(&offset, 4, 1, f);
    fwrite("formhead", 8, 1, f);
    fclose(f);
    std::snprintf(path, MAX_PATH, "%s", delvo::config::ToWindowsPath(linux).c_str());
    return 1;
}
// Records "delete" and removes the file at the Windows path it was handed.
int FormDelete(LPCSTR path, DWORD) {
    g_formCalls.push_back("delete");
    return DeleteFileA(path) ? 1 : 0;
}

// Each table pairs an exported name and its number with the function the module loader resolves
// for that name.
const DelvoExport kGfxExports[] = {{"DrvDisableDriver", 2, DelvoProc(&mono::DrvDisableDriver)},
                                   {"DrvEnableDriver", 3, DelvoProc(&mono::DrvEnableDriver)},
                                   {"DrvQueryDriverInfo", 4, DelvoProc(&mono::DrvQueryDriverInfo)}};
const DelvoExport kJnlExports[] = {{"NvEnable", 1, DelvoProc(&mono::JnlNvEnable)}};
const DelvoExport kKmExports[] = {{"NvEnable", 1, DelvoProc(&kmout::KmNvEnable)}};
const DelvoExport kCompExports[] = {{"NVGetCompressBufferSize", 0, DelvoProc(&nvcomp::NVGetCompressBufferSize)},
                                    {"NVCompressImage", 0, DelvoProc(&nvcomp::NVCompressImage)}};
const DelvoExport kSplExports[] = {{"NvEnable", 8, DelvoProc(&spl::DsplNvEnable)}};
const DelvoExport kJcExports[] = {{"JCStartDoc", 1, DelvoProc(&jobctl::JCStartDoc)},
                                  {"JCEndDoc", 2, DelvoProc(&jobctl::JCEndDoc)},
                                  {"JCAbortDoc", 3, DelvoProc(&jobctl::JCAbortDoc)},
                                  {"JCSendPage", 4, DelvoProc(&jobctl::JCSendPage)}};
const DelvoExport kOutExports[] = {{"CreateOutputObject", 1, DelvoProc(&outmod::CreateOutputObject)}};
// The print module exports only DsplStartDoc; its other entries reach job control through the
// table that PmStartDoc fills.
const DelvoExport kPmExports[] = {{"DsplStartDoc", 1, DelvoProc(&PmStartDoc)}};
const DelvoExport kFormExports[] = {{"NVDeleteFormFile", 9, DelvoProc(&FormDelete)},
                                    {"NVCreateFormFile", 10, DelvoProc(&FormCreate)}};
const DelvoExport kKwlExports[] = {{"SendKWLStartJobCommand", 11, DelvoProc(&KwlStart)},
                                   {"SendKWLEndJobCommand", 12, DelvoProc(&KwlEnd)}};

// Builds a module table from an export array, with the count taken from sizeof; the remaining
// fields are left empty.
#define TABLE(name, exports) \
    const DelvoModuleTable name = {exports, sizeof exports / sizeof exports[0], nullptr, 0, nullptr, 0, nullptr}
TABLE(kGfxTable, kGfxExports);
TABLE(kJnlTable, kJnlExports);
TABLE(kKmTable, kKmExports);
TABLE(kCompTable, kCompExports);
TABLE(kSplTable, kSplExports);
TABLE(kJcTable, kJcExports);
TABLE(kOutTable, kOutExports);
TABLE(kPmTable, kPmExports);
TABLE(kKwlTable, kKwlExports);
TABLE(kFormTable, kFormExports);
#undef TABLE

// Maps each module file name, as the data-file lines name it, to its table. SetUp registers every
// entry and TearDown unregisters them, so other fixtures never find them.
const std::pair<const char*, const DelvoModuleTable*> kModules[] = {
    {"gfxentry.dll", &kGfxTable}, {"jnlmod.dll", &kJnlTable}, {"NVKMOUT.DLL", &kKmTable},
    {"NVCOMP.DLL", &kCompTable},  {"dsplmod.dll", &kSplTable}, {"jobctl.dll", &kJcTable},
    {"NVOUT.DLL", &kOutTable},    {"PMMONO.DLL", &kPmTable},  {"KWLGEN.DLL", &kKwlTable},
    {"NVOVLAY.DLL", &kFormTable}};

class DespoolPrint : public MonoFixture {
protected:
    void SetUp() override {
        MonoFixture::SetUp();
        for (const auto& m : kModules) DelvoRegisterModule(m.first, m.second);
        port_ = dir_ + "/port.prn";
        // The printer's port is a file in the test folder, which port() reads back after each job.
        addPrinter("WP", kMonoModelNames[2], "FILE:" + port_);
        // Reports are recorded, not shown; the message program must exist.
        const std::string prog = dir_ + "/nvdispmsg";
        FILE* f = fopen(prog.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs("#!/bin/sh\n", f);
        fclose(f);
        // The program only has to exist and be executable; with launching switched off below it is
        // never run.
        chmod(prog.c_str(), 0755);
        // Reports are recorded instead of launched; reports() reads them back from the records.
        delvo::shell::SetLaunch(false);
        delvo::shell::ClearRecords();
        g_pages = 0;
        g_formDir = dir_;
        g_formCalls.clear();
        g_formRefuses = false;
    }
    void TearDown() override {
        for (const auto& m : kModules) DelvoRegisterModule(m.first, nullptr);
        delvo::shell::SetLaunch(true);
        delvo::shell::ClearRecords();
        MonoFixture::TearDown();
    }
    // Appends lines naming the journal, compress, KM output, resource, job-control and output
    // modules to the default data file. `more` adds the print module, job-line generator or form
    // module, so a test drops one simply by not passing it.
    void dataFile(const std::string& more) {
        writeDataFile(std::string(kDefaultDataFile) +
                      "JournalModule=jnlmod.dll\nCompressModule=NVCOMP.DLL\nKMOutputModule=NVKMOUT.DLL\n"
                      "SplResourceModule=DLVRES.DLL\nJobConModule=jobctl.dll\nOutputModule=NVOUT.DLL\n" + more);
    }
    // Prints `pages` pages with a line on each (and aborts the job after
    // them with abort set); true when the application saw no failure.
    bool print(int pages, const Devmode500* dm = nullptr, bool abort = false) {
        // The devmode's public part is passed only when one is given; otherwise the printer's
        // defaults apply.
        HDC dc = CreateDCW(nullptr, u"WP", nullptr, dm ? &dm->pub : nullptr);
        if (!dc) return false;
        DOCINFOW di{sizeof di, u"Report", nullptr, nullptr, 0};
        // The page loop stops at the first failing call.
        bool ok = StartDocW(dc, &di) > 0;
        for (int i = 0; ok && i < pages; ++i) {
            ok = StartPage(dc) > 0;
            // Each page's line sits 50 units lower (y = 100 + 50·i), so no two pages draw the same
            // line.
            ok = ok && MoveToEx(dc, 100, 100 + 50 * i, nullptr) && LineTo(dc, 900, 100 + 50 * i);
            ok = ok && EndPage(dc) > 0;
        }
        // The document is always ended or aborted, even after a failed page, and the result is
        // ANDed in afterwards so that call still runs.
        ok = (abort ? AbortDoc(dc) : EndDoc(dc)) > 0 && ok;
        DeleteDC(dc);
        return ok;
    }
    // A devmode of model 2 with job mode 2, the mode the form tests use, and the form number in
    // pvFormId.
    Devmode500 formJob(uint32_t number) {
        Devmode500 d = defDevmode(2);
        d.priv.pvJobMode = 2;
        d.priv.pvFormId = number;
        return d;
    }
    // Returns the whole file from the test folder, or an empty string when it does not exist.
    std::string file(const std::string& name) {
        std::ifstream f(dir_ + "/" + name, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    std::string port() {
        std::ifstream f(port_, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // Keeps the fourth argument of each recorded program start, the report code such as "507";
    // records with fewer than four arguments are skipped.
    std::vector<std::string> reports() {
        std::vector<std::string> out;
        for (const auto& s : delvo::shell::StartedPrograms())
            if (s.args.size() >= 4) out.push_back(s.args[3]);
        return out;
    }
    std::string port_;
};

TEST_F(DespoolPrint, PagesReachThePortThroughThePageModuleOfTheRow) {
    dataFile("PrnMonoModule=PMMONO.DLL\nKwlGenModule=KWLGEN.DLL\n");
    ASSERT_TRUE(print(2));
    const std::string bytes = port();
    // rfind at position 0 tests for a prefix: the job line comes before the document and the first
    // page.
    EXPECT_EQ(bytes.rfind("@KWL START\nstart of document\npage 1\n", 0), 0u) << bytes;
    EXPECT_NE(bytes.find("path\n"), std::string::npos) << bytes;
    // The form feed that ends page 1 is followed directly by page 2's mark.
    EXPECT_NE(bytes.find("form feed\npage 2\n"), std::string::npos) << bytes;
    const std::string tail = "form feed\nend of document\n@KWL END\n";
    // Checked first, so substr below never starts before the beginning.
    ASSERT_GE(bytes.size(), tail.size());
    EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail) << bytes;
    EXPECT_TRUE(reports().empty());
}

TEST_F(DespoolPrint, WithoutItsPageModuleTheJobFailsWithOneReport) {
    // PrnMonoModule is left out of the data file, so job control has no page module to load.
    dataFile("KwlGenModule=KWLGEN.DLL\n");
    print(3);
    // Job control could not load the print module: one report for the job,
    // and the job lines still frame what reached the port.
    EXPECT_EQ(reports(), std::vector<std::string>{"507"});
    EXPECT_EQ(port(), "@KWL START\n@KWL END\n");
}

TEST_F(DespoolPrint, AFormJobWritesItsFirstPageIntoTheFormFile) {
    dataFile("PrnMonoModule=PMMONO.DLL\nKwlGenModule=KWLGEN.DLL\nForm3Module=NVOVLAY.DLL\n");
    const Devmode500 d = formJob(7);
    // Two pages are printed, but only the first one is expected in the form file.
    EXPECT_TRUE(print(2, &d));
    EXPECT_EQ(g_formCalls, std::vector<std::string>{"create Report 7"});
    // The request describes the job's paper and device.
    EXPECT_EQ(g_formRequest.Orientation, 1);
    EXPECT_EQ(g_formRequest.ModelId, 2);
    EXPECT_EQ(g_formRequest.Const46, 2);
    EXPECT_EQ(g_formRequest.Resolution, d.priv.pvResolutionX);
    // The paper's full width is larger than its printable width, and the printable width is
    // positive.
    EXPECT_GT(g_formRequest.DocPaper.Width, g_formRequest.DocPaper.PrintWidth);
    EXPECT_GT(g_formRequest.DocPaper.PrintWidth, 0);
    // Only the first page, at the offset the file names; nothing to the printer.
    const std::string form = file("FORM0007.OVP");
    ASSERT_GE(form.size(), 12u);
    EXPECT_EQ(form.substr(4, 8), "formhead");
    // A single "page 1": after a form job's first page, DrvSplEndPage sets kIgnore and later pages
    // are dropped.
    EXPECT_EQ(form.substr(12), "@KWL START\nstart of document\npage 1\npath\nform feed\nend of document\n@KWL END\n");
    EXPECT_EQ(port(), "");
    EXPECT_TRUE(reports().empty());
}

TEST_F(DespoolPrint, AFormJobThatCannotMakeItsFormIsReportedOnceAndPrintsNothing) {
    dataFile("PrnMonoModule=PMMONO.DLL\nKwlGenModule=KWLGEN.DLL\nForm3Module=NVOVLAY.DLL\n");
    const Devmode500 d = formJob(8);
    // FormCreate fails, so the job expects the form-creation report and no output.
    g_formRefuses = true;
    print(1, &d);
    EXPECT_EQ(reports(), std::vector<std::string>{"508"});
    EXPECT_EQ(port(), "");
    // Without the form module the job cannot make its form.
    DelvoRegisterModule("NVOVLAY.DLL", nullptr);
    // Clears the first job's report so the second job's code stands alone.
    delvo::shell::ClearRecords();
    print(1, &d);
    EXPECT_EQ(reports(), std::vector<std::string>{"505"});
}

// The despooler fixture with the form module registered and a Form3Module line added to its data
// file.
class DespoolForm : public DespoolTest {
protected:
    void SetUp() override {
        DespoolTest::SetUp();
        DelvoRegisterModule("NVOVLAY.DLL", &kFormTable);
        g_formDir = dir_;
        g_formCalls.clear();
        g_formRefuses = false;
    }
    void TearDown() override {
        DelvoRegisterModule("NVOVLAY.DLL", nullptr);
        DespoolTest::TearDown();
    }
    std::string dataFileText() override { return DespoolTest::dataFileText() + "Form3Module=NVOVLAY.DLL\n"; }
};

TEST_F(DespoolForm, AnAbortedFormJobHasItsFormFileRemoved) {
    start();
    // The settings at offsets 702 and 704 ask for form 9, which creates FORM0009.OVP; a form job
    // makes no copies of its own.
    sendSettings(17, settings().u16(702, 2).u32(704, 9).copies(3, true));
    EXPECT_TRUE(J()->state & spl::kFormJob);
    EXPECT_FALSE(J()->state & spl::kMakesCopies);
    // A form job's output goes to the form file, whose handle replaces the printer handle.
    EXPECT_EQ(J()->printer, J()->formFile);
    struct stat st;
    EXPECT_EQ(stat((dir_ + "/FORM0009.OVP").c_str(), &st), 0);
    // Aborting cancels the form: the module's delete follows the create and the file is gone.
    spl::DrvSplAbort(job_);
    EXPECT_EQ(g_formCalls, (std::vector<std::string>{"create Report 9", "delete"}));
    EXPECT_NE(stat((dir_ + "/FORM0009.OVP").c_str(), &st), 0);
    close();
}

TEST(FormRequest, TheZoomIsTheMeanOfTwoZoomsOnTheSameSideOfFullSize) {
    struct Case {
        uint16_t a, b;
        bool differs;
        uint16_t zoom;
    } cases[] = {{150, 80, true, 80}, {150, 120, true, 134}, {60, 70, true, 64}, {300, 250, true, 200},
                 {150, 80, false, 150}, {30, 40, true, 50}};
    // In each case s[658] is the flag and a and b are 16-bit values at 676 and 678. With the flag
    // clear the expected zoom is a itself, as in {150, 80, false, 150}.
    for (const Case& c : cases) {
        // Zeroed, and large enough for every offset that is set.
        uint8_t s[1200] = {};
        s[658] = c.differs ? 1 : 0;
        std::memcpy(s + 676, &c.a, 2);
        std::memcpy(s + 678, &c.b, 2);
        EXPECT_EQ(spl::FormZoom(s), c.zoom) << c.a << " " << c.b;
    }
}

}  // namespace
