// The NT 4.0 build's status-monitor link: the programs started per mode and
// generation (command lines, parameter-file bytes, refused names), the
// launches after printer and document events, and the Utility pages on a
// model that offers them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstdio>
#include <cstring>
#include <tuple>
#include "compstui.h"
#include "delvo/platform_config.h"
#include "delvo/shell_record.h"
#include "delvo/spooler_admin.h"
#include "model40_test_support.h"
#include "nt40.h"
#include "pages/services.h"
#include "pages/uires.h"
#include "sest32.h"
#include "sync40.h"
#include "ui_fixture.h"
#include "win/prsht.h"
#include "win/registry.h"

// Registered under the name N_SEST32.DLL in SetUp, so the launch code's load of the information
// library by that name reaches this table; TearDown registers nothing under the name again.
const DelvoModuleTable* NVSest32ModuleTable();

namespace {

// A bit of the model record's wModelFlags1 that useModel sets by default; the Utility-page case
// that clears it expects every control disabled, the same as a generation that starts nothing.
const WORD kHasMonitor = 0x0800;

class Monitor40 : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // The launch and page code then build and check NT 4.0 devmodes, as the library's own
        // entry does on process attach.
        NVSetGeneration(kNVGenNT40);
        // Parameter files are counted in a temp folder of this test's own.
        savedTemp_ = delvo::config::TempFolder();
        // GetTempFileNameA in the launch code makes its NVT files here, so tempFiles() counts only
        // the parameter files of this test.
        mkdir((dir_ + "/temp").c_str(), 0755);
        delvo::config::SetTempFolder(dir_ + "/temp");
        DelvoRegisterModule("N_SEST32.DLL", NVSest32ModuleTable());
        DelvoRegisterModule("compstui.dll", NVCompstuiModuleTable());
        // Each test starts with no start records; TearDown undoes SetLaunch(false) and clears the
        // records again.
        delvo::shell::ClearRecords();
        delvo::shell::SetLaunch(false);
        // A Delvo-B printer on a port of its own.
        delvo::spooler::PrinterSpec spec;
        spec.name = "P7";
        spec.model = "Norva Delvo-B Advanced";
        spec.port = "127.0.0.1:9100";
        // An ASSERT failing in SetUp ends SetUp there, and the test body still runs against a
        // fixture without the printer.
        ASSERT_TRUE(delvo::spooler::AddPrinter(spec));
    }
    void TearDown() override {
        // The sheet test installs an idle hook; clearing it here keeps it from firing in later
        // tests.
        DelvoSetIdleHook(nullptr, nullptr);
        delvo::shell::SetLaunch(true);
        delvo::shell::ClearRecords();
        DelvoRegisterModule("compstui.dll", nullptr);
        DelvoRegisterModule("N_SEST32.DLL", nullptr);
        delvo::config::SetTempFolder(savedTemp_);
        UiFixture::TearDown();
    }

    // Delvo-B (model 2) as the test needs it, as the library's module.
    void useModel(WORD detectLevel, WORD flags1Set = kHasMonitor, WORD flags1Clear = NV_MODEL_NO_UTILITY) {
        static int n = 0;
        const std::string name = "ui40mon" + std::to_string(++n) + ".dll";
        HMODULE m = NVTestUiModule(name.c_str(), 2, {flags1Set, flags1Clear, detectLevel});
        ASSERT_NE(m, nullptr);
        NVUiSetModule(m);
    }
    // The newer monitor's programs as files the system could start, and the
    // information library serving every printer.
    void serve(const std::string& monitor = "mon.exe") {
        for (const char* p : {"mon.exe", "pref.exe", "doc.exe", "setup.exe", "NVUPDATE.EXE", "qtmdtail.exe"})
            program(p);
        ASSERT_TRUE(sest32::WriteServedFile({{"*", {"info.ini", monitor, "pref.exe", "doc.exe", "setup.exe"}}}));
    }
    // An executable shell script in the driver directory, so that starting the program can
    // succeed.
    void program(const std::string& name) {
        const std::string path = dir_ + "/" + name;
        FILE* f = fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs("#!/bin/sh\n", f);
        fclose(f);
        chmod(path.c_str(), 0755);
    }
    // The registry value that the generation-2 launch reads to find its program; until it is set,
    // that launch fails.
    void setNvw2Program() {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\NORVA\\QBPrinter\\QTMCommon", 0, nullptr, 0,
                                  KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const std::string path = driverFile("qtmdtail.exe");
        RegSetValueExA(key, "QTMDtail", 0, REG_SZ, (const BYTE*)path.c_str(), DWORD(path.size() + 1));
        RegCloseKey(key);
    }
    // "<missing>" never equals any expected text, so a parameter file that was not left behind
    // shows up as a mismatch. Reads are capped at 4096 bytes, which is enough for these short
    // texts.
    static std::string fileBytes(const std::string& path) {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return "<missing>";
        std::string out(4096, '\0');
        DWORD got = 0;
        ReadFile(h, out.data(), DWORD(out.size()), &got, nullptr);
        CloseHandle(h);
        out.resize(got);
        return out;
    }
    // Counts each file of the test's temp folder whose name begins with NVT, the prefix
    // WriteParameterFile passes to GetTempFileNameA; zero means no parameter file was left.
    int tempFiles() {
        int n = 0;
        WIN32_FIND_DATAA fd;
        HANDLE f = FindFirstFileA((delvo::config::ToWindowsPath(dir_ + "/temp") + "\\NVT*").c_str(), &fd);
        if (f != INVALID_HANDLE_VALUE) {
            do
                ++n;
            while (FindNextFileA(f, &fd));
            FindClose(f);
        }
        return n;
    }
    // The programs started since the last look, by file name.
    static std::vector<delvo::shell::Started> started() {
        // The records are cleared after each read, so every call returns only the starts made
        // since the previous call.
        auto s = delvo::shell::StartedPrograms();
        delvo::shell::ClearRecords();
        return s;
    }
    // The recorded program paths use '/', so the file name is whatever follows the last slash.
    static std::string base(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

    std::string savedTemp_;
};

// The generation-3 text for modes 3 to 5: one quoted line each for printer, driver, port and
// model, each ended by CRLF. "Delvo-B" is the model word that NVModelWord takes from the driver
// name.
const char kPrinterLines[] = "/P \"P7\"\r\n/D \"Norva Delvo-B Advanced\"\r\n/O \"127.0.0.1:9100\"\r\n/M \"Delvo-B\"\r\n";

// Modes map to record fields through kProgram: 1 and 2 to setup, 3 to monitor, 4 to preferences, 5
// to start document. Only modes 1 and 2 join "/F:" to the file name; the others pass "/F" and the
// name as separate arguments.
TEST_F(Monitor40, NewerMonitorCommandLinesAndParameterFiles) {
    useModel(3);
    serve();
    HANDLE h = open("P7");
    const std::string info = driverFile("info.ini");
    struct Case {
        int mode;
        const char* program;
        std::string text;
        bool colon;   // "/F:" joined to the name, else "/F" and the name
    } cases[] = {
        {1, "setup.exe", "/I:\"" + info + "\"\r\n", true},
        {2, "setup.exe", "/I:\"" + info + "\"\r\n/NP\r\n", true},
        {3, "mon.exe", kPrinterLines, false},
        {4, "pref.exe", kPrinterLines, false},
        {5, "doc.exe", kPrinterLines, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(NVBIDIExecute(h, nullptr, c.mode)) << c.mode;
        const auto s = started();
        ASSERT_EQ(s.size(), 1u) << c.mode;
        EXPECT_EQ(s[0].via, "CreateProcess");
        EXPECT_EQ(base(s[0].program), c.program);
        // The argument list begins with the program itself, which shows it was passed as a single
        // quoted word.
        EXPECT_EQ(s[0].args[0], driverFile(c.program)) << "the program, quoted, starts the line";
        std::string file;
        if (c.colon) {
            ASSERT_EQ(s[0].args.size(), 2u);
            ASSERT_EQ(s[0].args[1].rfind("/F:", 0), 0u);
            file = s[0].args[1].substr(3);
        } else {
            ASSERT_EQ(s[0].args.size(), 3u);
            EXPECT_EQ(s[0].args[1], "/F");
            file = s[0].args[2];
        }
        EXPECT_NE(file.find("NVT"), std::string::npos) << file;
        EXPECT_EQ(fileBytes(file), c.text) << c.mode;   // no terminator written
        // The launch leaves the file for the program to remove; the test removes it itself, so
        // tempFiles() can be zero afterwards.
        DeleteFileA(file.c_str());
    }
    // Mode 6: the update program, no parameter file, the library not asked.
    ASSERT_TRUE(sest32::WriteServedFile({}));
    ASSERT_TRUE(NVBIDIExecute(h, nullptr, 6));
    const auto s = started();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(base(s[0].program), "NVUPDATE.EXE");
    // The line "/P\"P7\" /S" has its quote joined to /P, so it splits into "/PP7" and "/S".
    EXPECT_EQ(s[0].args, (std::vector<std::string>{driverFile("NVUPDATE.EXE"), "/PP7", "/S"}));
    EXPECT_EQ(tempFiles(), 0);
    // Unserved printer: success, nothing started; modes outside 1-6 start nothing.
    EXPECT_TRUE(NVBIDIExecute(h, nullptr, 3));
    // With the printer served again, modes 0 and 7 fail on the 1-6 range check alone.
    serve();
    EXPECT_FALSE(NVBIDIExecute(h, nullptr, 0));
    EXPECT_FALSE(NVBIDIExecute(h, nullptr, 7));
    EXPECT_TRUE(started().empty());
    EXPECT_EQ(tempFiles(), 0);
}

// The port rule: "LPT2:" ends in a colon and is not FILE:, so the printer's own port stays.
// "C:\\doc.prn" and "\\\\srv\\q" do not end in a colon and become FILE:. "file:" matches FILE:
// regardless of case. A null or empty output keeps the port.
TEST_F(Monitor40, PortRuleAndModelWord) {
    HANDLE h = open("P7");
    struct Case {
        const char16_t* output;
        const char* port;
    } cases[] = {
        {nullptr, "127.0.0.1:9100"}, {u"", "127.0.0.1:9100"}, {u"LPT2:", "127.0.0.1:9100"}, {u"C:\\doc.prn", "FILE:"},
        {u"file:", "FILE:"}, {u"FILE:", "FILE:"},    {u"\\\\srv\\q", "FILE:"},
    };
    for (const Case& c : cases) {
        NVLaunchNames n;
        ASSERT_TRUE(_GetDeviceName(h, (LPCWSTR)c.output, &n));
        // Only the first character of the output name is printed, which is enough to tell the
        // cases apart.
        EXPECT_EQ(n.port, c.port) << (c.output ? std::string(c.output, c.output + 1) : "null");
        EXPECT_EQ(n.printer, "P7");
        EXPECT_EQ(n.driver, "Norva Delvo-B Advanced");
        EXPECT_EQ(n.model, "Delvo-B");
    }
}

TEST_F(Monitor40, OlderMonitorAndModelsWithoutMonitor) {
    useModel(2);
    serve();
    HANDLE h = open("P7");
    // NVBidiGetNVW2Program finds no registry value yet, so generation 2 fails before it checks any
    // name.
    EXPECT_FALSE(NVBIDIExecute(h, nullptr, 3)) << "no program named in the registry";
    setNvw2Program();
    // _ExecuteNVW2 never looks at the mode, so these four modes all give the same argument list.
    for (int mode : {1, 3, 4, 6}) {
        ASSERT_TRUE(NVBIDIExecute(h, nullptr, mode)) << mode;
        const auto s = started();
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0].args, (std::vector<std::string>{driverFile("qtmdtail.exe"), "/P", "P7", "/O", "127.0.0.1:9100", "/M",
                                                       "Delvo-B"}));
    }
    // A document to a file: the monitor watches FILE:.
    ASSERT_TRUE(NVBIDIExecute(h, (LPCWSTR)u"C:\\out.prn", 5));
    // The arguments are program, /P, printer, /O, port, so the port is at index 4.
    EXPECT_EQ(started()[0].args[4], "FILE:");
    // Generation 0: nothing to start is no failure.
    useModel(0);
    // Generation 0 takes the default branch of NVBIDIExecute, which returns TRUE and starts
    // nothing.
    EXPECT_TRUE(NVBIDIExecute(h, nullptr, 3));
    EXPECT_TRUE(started().empty());
}

TEST_F(Monitor40, RefusedNamesAndFailedStartsLeaveNoFile) {
    useModel(3);
    serve();
    // 5 + 1 + 254 = 260 characters in all.
    const std::string longPort = "FILE:/" + std::string(254, 'p');
    // Ports carrying a quote, a CRLF, a tab, or the 260-character length are refused by the name
    // check before any parameter file is written, which is why no NVT file appears.
    for (const std::string port : {std::string("FILE:/a\" /X \""), std::string("FILE:/a\r\n/P \"x"),
                                   std::string("FILE:/a\tb"), longPort}) {
        // The printer is reopened after each change so that _GetDeviceName reads the new port.
        ASSERT_TRUE(delvo::spooler::SetPort("P7", port));
        HANDLE h = open("P7");
        for (int mode : {3, 4, 5})
            EXPECT_FALSE(NVBIDIExecute(h, nullptr, mode)) << port;
    }
    EXPECT_TRUE(started().empty());
    EXPECT_EQ(tempFiles(), 0);
    // The older monitor refuses them too.
    useModel(2);
    setNvw2Program();
    EXPECT_FALSE(NVBIDIExecute(open("P7"), nullptr, 3));
    EXPECT_TRUE(started().empty());
    // A program that is not there: not started, its parameter file removed.
    useModel(3);
    ASSERT_TRUE(delvo::spooler::SetPort("P7", "127.0.0.1:9100"));
    // The record names a monitor that has no file. The parameter file is written and the start
    // fails, and tempFiles() being zero shows the file was deleted.
    serve("missing.exe");
    EXPECT_FALSE(NVBIDIExecute(open("P7"), nullptr, 3));
    EXPECT_EQ(tempFiles(), 0);
    // Program names that would leave the quotes or the driver directory
    // (the second leads back to the program that is there).
    program("mon\".exe");
    mkdir((dir_ + "/sub").c_str(), 0755);
    const std::string folder = dir_.substr(dir_.find_last_of('/') + 1);
    // In "sub\\..\\..\\" each ".." has a backslash before and after it, so DriverDirPath refuses
    // the name, even though it resolves back to the real mon.exe.
    for (const std::string monitor : {std::string("mon\".exe"), "sub\\..\\..\\" + folder + "\\mon.exe"}) {
        ASSERT_TRUE(sest32::WriteServedFile({{"*", {"info.ini", monitor, "pref.exe", "doc.exe", "setup.exe"}}}));
        EXPECT_FALSE(NVBIDIExecute(open("P7"), nullptr, 3)) << monitor;
    }
    EXPECT_TRUE(started().empty());
    EXPECT_EQ(tempFiles(), 0);
}

// An information library whose record points outside itself (or at a name
// that never ends): nothing is read there and nothing starts.
int g_badRecord = 0;
// A size query (null buffer) gets five pointers plus eight bytes and a return of 0. The fill call
// then returns 1, with every field pointing outside the block (0), at eight unterminated bytes
// inside it (1), or at the block's start inside the pointer table (2).
int BadGetInfo(LPCSTR, LPCSTR, int, void* buffer, DWORD bufferSize, DWORD* size) {
    static const char outside[] = "mon.exe";
    const DWORD need = 5 * sizeof(LPCSTR) + 8;
    if (!buffer) {
        *size = need;
        return 0;
    }
    if (bufferSize < need)
        return 0;
    auto* names = (LPCSTR*)buffer;
    char* inside = (char*)buffer + 5 * sizeof(LPCSTR);
    std::memcpy(inside, "mon.exe!", 8);   // no terminator before the block ends
    for (int i = 0; i < 5; ++i)
        names[i] = g_badRecord == 0 ? outside : g_badRecord == 1 ? inside : (LPCSTR)buffer;
    return 1;
}

TEST_F(Monitor40, RecordNamesAreReadOnlyInsideTheRecord) {
    useModel(3);
    serve();
    const DelvoExport exports[] = {{"NSM_GetInfo", 1, DelvoProc(&BadGetInfo)}};
    const DelvoModuleTable bad = {exports, 1, nullptr, 0, nullptr, 0, nullptr};
    // This replaces the served library registered in SetUp; TearDown unregisters the name.
    DelvoRegisterModule("N_SEST32.DLL", &bad);
    for (g_badRecord = 0; g_badRecord < 3; ++g_badRecord)
        for (int mode : {1, 3})
            EXPECT_FALSE(NVBIDIExecute(open("P7"), nullptr, mode)) << g_badRecord << " " << mode;
    EXPECT_TRUE(started().empty());
    EXPECT_EQ(tempFiles(), 0);
}

// ---- launches after printer and document events ----------------------------------------------

TEST_F(Monitor40, PrinterEventsStartTheNewerMonitor) {
    useModel(3);
    serve();
    HANDLE h = open("P7");
    // Initializing starts setup (the mode-1 text) and then the update program, and records that
    // the newer monitor was found with manual options cleared.
    ASSERT_TRUE(DrvPrinterEvent((LPWSTR)u"P7", PRINTER_EVENT_INITIALIZE, 0, 0));
    auto s = started();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(base(s[0].program), "setup.exe");
    EXPECT_EQ(base(s[1].program), "NVUPDATE.EXE");
    NVDeviceProperty prop = {};
    ASSERT_TRUE(NVGetPrinterData(h, &prop));
    EXPECT_EQ(prop.Flags & (NVPROP_FLAG_MONITOR3_FOUND | NVPROP_FLAG_MANUAL_OPTIONS), NVPROP_FLAG_MONITOR3_FOUND);

    ASSERT_TRUE(DrvPrinterEvent((LPWSTR)u"P7", PRINTER_EVENT_ADD_CONNECTION, 0, 0));
    s = started();
    ASSERT_EQ(s.size(), 1u);
    // substr(3) removes the "/F:" prefix. The file holds the mode-2 text, with /NP after the info
    // line.
    EXPECT_EQ(fileBytes(s[0].args[1].substr(3)), "/I:\"" + driverFile("info.ini") + "\"\r\n/NP\r\n");

    // Not served: the options are entered by hand; only the update program starts.
    ASSERT_TRUE(sest32::WriteServedFile({}));
    // Unserved: the record lookup fails, so the manual-options flag is set, and mode 6, which does
    // not need the library, still starts the update program.
    ASSERT_TRUE(DrvPrinterEvent((LPWSTR)u"P7", PRINTER_EVENT_INITIALIZE, 0, 0));
    s = started();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(base(s[0].program), "NVUPDATE.EXE");
    ASSERT_TRUE(NVGetPrinterData(h, &prop));
    EXPECT_TRUE(prop.Flags & NVPROP_FLAG_MANUAL_OPTIONS);

    // The older monitor is not started by printer events.
    useModel(2);
    setNvw2Program();
    ASSERT_TRUE(DrvPrinterEvent((LPWSTR)u"P7", PRINTER_EVENT_INITIALIZE, 0, 0));
    EXPECT_TRUE(started().empty());
}

TEST_F(Monitor40, StartDocStartsTheJobMonitorWhenThePrinterAsks) {
    useModel(3);
    serve();
    HANDLE h = open("P7");
    DOCINFOW doc = {sizeof doc, u"doc", u"C:\\out.prn", nullptr, 0};
    ULONG_PTR in[1] = {(ULONG_PTR)&doc};
    std::vector<BYTE> dm = docDevmode("P7");
    for (bool watch : {false, true}) {
        // The job-watch bit of the devmode decides whether STARTDOC starts anything; the event
        // returns 1 either way.
        NVPriv(DM(dm))->OptionFlags = WORD(watch ? NVPriv(DM(dm))->OptionFlags | NVOPT_WATCH_JOB
                                                 : NVPriv(DM(dm))->OptionFlags & ~NVOPT_WATCH_JOB);
        ASSERT_TRUE(delvo::spooler::SetDevmode("P7", dm));
        EXPECT_EQ(DrvDocumentEvent(h, nullptr, DOCUMENTEVENT_STARTDOC, sizeof in, in, 0, nullptr), 1);
        const auto s = started();
        ASSERT_EQ(s.size(), watch ? 1u : 0u);
        if (watch) {
            EXPECT_EQ(base(s[0].program), "doc.exe");
            // The document goes to "C:\\out.prn", which does not end in a colon, so the parameter
            // file names the port FILE:. Mode 5 passes the file as the third argument.
            EXPECT_NE(fileBytes(s[0].args[2]).find("/O \"FILE:\""), std::string::npos);
        }
    }
    // The older monitor's models never start it.
    useModel(2);
    setNvw2Program();
    EXPECT_EQ(DrvDocumentEvent(h, nullptr, DOCUMENTEVENT_STARTDOC, sizeof in, in, 0, nullptr), 1);
    EXPECT_TRUE(started().empty());
}

// ---- the Utility pages -----------------------------------------------------------------------------

// What the host was told by a page (handle, function, result).
std::vector<std::tuple<HANDLE, UINT, LPARAM>> g_hostCalls;
// Records the page handle, function and result of every host call, and reports success.
LONG_PTR WINAPI RecordingHost(HANDLE, UINT function, LPARAM page, LPARAM result) {
    g_hostCalls.emplace_back((HANDLE)page, function, result);
    return 1;
}

class UtilityPage : public Monitor40 {
protected:
    // Pages are destroyed before their records are freed, since each page was made from its
    // record's page block.
    void TearDown() override {
        for (HWND w : pages_)
            DestroyWindow(w);
        for (UiData* u : records_)
            FreeUiData(u);
        Monitor40::TearDown();
    }
    // The page of the record made as the host would (its page block as the parameter).
    HWND page(UiData* u, int number) {
        // Each number is the Utility page's place in the record's blocks: 7 on the document sheet,
        // 6 on the printer sheet.
        PROPSHEETPAGEW* block = PrepareDataForCommonUi(u, number);
        EXPECT_NE(block, nullptr);
        if (!block)
            return nullptr;
        HWND w = CreateDialogParamW(NVUiModule(), block->pszTemplate, nullptr, block->pfnDlgProc, (LPARAM)block);
        EXPECT_NE(w, nullptr);
        ShowWindow(w, SW_SHOW);
        pages_.push_back(w);
        return w;
    }
    UiData* record(WORD kind) {
        UiData* u = FillUiData(open("P7"), nullptr, kind);
        EXPECT_NE(u, nullptr);
        records_.push_back(u);
        return u;
    }
    // Visible and enabled per control.
    static std::string states(HWND dlg, std::initializer_list<int> ids) {
        std::string out;
        for (int id : ids) {
            HWND c = GetDlgItem(dlg, id);
            // One letter per control: '?' missing, 'h' hidden, 'E' enabled, 'd' disabled.
            out += !c                                              ? '?'
                   : !IsWindowVisible(c)                          ? 'h'
                   : IsWindowEnabled(c)                           ? 'E'
                                                                  : 'd';
        }
        return out;
    }
    std::vector<HWND> pages_;
    std::vector<UiData*> records_;
};

TEST_F(UtilityPage, ControlsFollowTheMonitorGeneration) {
    struct Case {
        WORD level, flagsSet, flagsClear;
        bool served;
        const char* doc;   // 10500 10501 10502 10503 10504 10505 10506
        const char* prt;   // 11300 11301 11302 11303 11304 11305
    } cases[] = {
        {3, 0, kHasMonitor | NV_MODEL_NO_UTILITY, true, "hdhdddh", "dddddd"},
        {0, kHasMonitor, NV_MODEL_NO_UTILITY, true, "hdhdddh", "dddddd"},   // a generation that starts nothing
        {2, kHasMonitor, NV_MODEL_NO_UTILITY, true, "hEhEEEh", "EhEEEh"},
        {3, kHasMonitor, NV_MODEL_NO_UTILITY, true, "EhEEEEE", "hEEEEE"},
        {3, kHasMonitor, NV_MODEL_NO_UTILITY, false, "dhddddd", "hddddd"},
    };
    for (const Case& c : cases) {
        useModel(c.level, c.flagsSet, c.flagsClear);
        // Serving is restored in every case, so an unserved case does not carry over into the next
        // one.
        serve();
        if (!c.served)
            ASSERT_TRUE(sest32::WriteServedFile({}));
        HWND doc = page(record(NV_UI_KIND_DOCUMENT), 7);
        HWND prt = page(record(NV_UI_KIND_PRINTER), 6);
        ASSERT_TRUE(doc && prt);
        EXPECT_EQ(states(doc, {10500, 10501, 10502, 10503, 10504, 10505, 10506}), c.doc) << c.level << c.served;
        EXPECT_EQ(states(prt, {11300, 11301, 11302, 11303, 11304, 11305}), c.prt) << c.level << c.served;
        // The monitor picture, loaded once per record.
        EXPECT_NE(SendDlgItemMessageW(doc, 10505, BM_GETIMAGE, IMAGE_BITMAP, 0), 0);
        EXPECT_NE(SendDlgItemMessageW(prt, 11304, BM_GETIMAGE, IMAGE_BITMAP, 0), 0);
    }
}

TEST_F(UtilityPage, DocumentPageSwitchButtonsAndApply) {
    useModel(3);
    serve();
    UiData* u = record(NV_UI_KIND_DOCUMENT);
    u->pfnComPropSheet = RecordingHost;
    // The host gets this handle back as the page in its SET_RESULT call.
    u->hDocUtilityPage = (HANDLE)0x77;
    u->dwDocSheetState = 127;
    NVPriv(u->pDevmode)->OptionFlags |= NVOPT_WATCH_JOB;
    HWND dlg = page(u, 7);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 10500), UINT(BST_CHECKED)) << "the devmode's switch";
    // Creating the page clears bit 0x10 of the sheet state, 127 becomes 111, and Apply sets it
    // again.
    EXPECT_EQ(u->dwDocSheetState, 127u & ~0x10u);
    SendDlgItemMessageW(dlg, 10500, BM_CLICK, 0, 0);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 10500), UINT(BST_UNCHECKED));
    EXPECT_EQ(NVPriv(u->pDevmode)->OptionFlags & NVOPT_WATCH_JOB, 0);

    // The monitor button starts the monitor and springs back; preferences start theirs.
    SendDlgItemMessageW(dlg, 10505, BM_CLICK, 0, 0);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 10505), UINT(BST_UNCHECKED));
    SendDlgItemMessageW(dlg, 10506, BM_CLICK, 0, 0);
    auto s = started();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(base(s[0].program), "mon.exe");
    EXPECT_EQ(base(s[1].program), "pref.exe");

    // Activating the page resets the form-confirmed mark.
    u->bFormConfirmed = 1;
    NMHDR hdr = {dlg, 0, (UINT)PSN_SETACTIVE};
    SendMessageW(dlg, WM_NOTIFY, 0, (LPARAM)&hdr);
    EXPECT_EQ(u->bFormConfirmed, 0u);
    hdr.code = (UINT)PSN_APPLY;
    g_hostCalls.clear();
    SendMessageW(dlg, WM_NOTIFY, 0, (LPARAM)&hdr);
    // Apply on the document page reports CPSUI_OK to the host once; on the printer page it makes
    // no host call.
    EXPECT_EQ(GetWindowLongPtrW(dlg, DWLP_MSGRESULT), PSNRET_NOERROR);
    EXPECT_EQ(u->dwDocSheetState, 127u);
    ASSERT_EQ(g_hostCalls.size(), 1u);
    EXPECT_EQ(g_hostCalls[0], std::make_tuple((HANDLE)0x77, UINT(CPSFUNC_SET_RESULT), LPARAM(CPSUI_OK)));

    // The printer page's monitor button springs back too; its Apply reports nothing.
    UiData* p = record(NV_UI_KIND_PRINTER);
    p->pfnComPropSheet = RecordingHost;
    HWND prt = page(p, 6);
    SendDlgItemMessageW(prt, 11304, BM_CLICK, 0, 0);
    EXPECT_EQ(IsDlgButtonChecked(prt, 11304), UINT(BST_UNCHECKED));
    ASSERT_EQ(started().size(), 1u);
    g_hostCalls.clear();
    hdr.hwndFrom = prt;
    SendMessageW(prt, WM_NOTIFY, 0, (LPARAM)&hdr);
    EXPECT_TRUE(g_hostCalls.empty());
}

// Both sheets through the host add the Utility page last where the model offers it.
struct UtilityRun {
    int index;        // the Utility page's place in the sheet
    bool toggle;      // click the document page's switch
    bool seen = false;
    // Runs while the sheet is modal. It selects the page at index, checks that the page has the
    // expected control, clicks the switch if asked, and then presses OK. It returns FALSE until a
    // sheet exists.
    static BOOL Idle(void* p) {
        auto* r = (UtilityRun*)p;
        HWND sheet = DelvoActivePropertySheet();
        if (!sheet)
            return FALSE;
        SendMessageW(sheet, PSM_SETCURSEL, r->index, 0);
        HWND page = (HWND)SendMessageW(sheet, PSM_INDEXTOHWND, r->index, 0);
        r->seen = page && GetDlgItem(page, r->toggle ? 10500 : 11304);
        if (page && r->toggle)
            SendDlgItemMessageW(page, 10500, BM_CLICK, 0, 0);
        SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
        return TRUE;
    }
};

TEST_F(UtilityPage, SheetsThroughTheHostCarryTheUtilityPage) {
    useModel(3);
    serve();
    HANDLE h = open("P7");
    std::vector<BYTE> out(NV_DEVMODE40_SIZE, 0);
    // On the document sheet the Utility page is fifth, at index 4.
    UtilityRun doc{4, true};
    DelvoSetIdleHook(&UtilityRun::Idle, &doc);
    // With DM_PROMPT | DM_COPY a return of 1 means OK was pressed, and out receives the devmode as
    // edited.
    ASSERT_EQ(NVDocumentProperties40(nullptr, h, (LPWSTR)u"P7", DM(out), nullptr, DM_PROMPT | DM_COPY), 1);
    EXPECT_TRUE(doc.seen);
    EXPECT_TRUE(NVPriv(DM(out))->OptionFlags & NVOPT_WATCH_JOB) << "the switch leaves with the devmode";
    // Basic (shown first) and Utility reported OK.
    EXPECT_EQ(NVCompstuiPageResults().size(), 2u);

    // The printer sheet of a model with no monitor: four pages, the last the Utility page.
    useModel(0, 0, NV_MODEL_NO_UTILITY | kHasMonitor);
    UtilityRun prt{3, false};
    DelvoSetIdleHook(&UtilityRun::Idle, &prt);
    EXPECT_TRUE(PrinterProperties40(nullptr, h));
    EXPECT_TRUE(prt.seen);
    DelvoSetIdleHook(nullptr, nullptr);
}

}  // namespace
