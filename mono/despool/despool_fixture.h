// Test fixture of the despooler: the Windows 2000 fixture with recording
// stand-ins for job control, the output module and the job-line generator
// registered in-process, a temp folder of the test's own named in the
// registry, and helpers that drive a job as the graphics entry does.
#pragma once
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "delvo/platform_config.h"
#include "delvo/shell_record.h"
#include "despool.h"
#include "mono/ui/common/mono_fixture.h"
#include "spl_modkeys.h"
#include "win/module_table.h"
#include "win/registry.h"
#include "win/spool.h"

namespace {

namespace rec {

// What the recording modules saw, in order.
struct Seen {
    std::mutex lock;
    std::vector<std::string> calls;  // S<copies>, P<n> / "-", E, JS, JE<count>, Out..., Fin, Close
    // JCSendPage pushes one entry to each of these per call, so index i of deleteFlags and masks
    // belongs to the i-th page call ("P<n>" or "-") in calls.
    std::vector<uint32_t> deleteFlags, masks;
    std::string output;              // bytes written through the output object
    std::string kwlDocument;
    uint32_t kwlJobId = 0;
    // Starts true and is ANDed in KwlStart, so it stays true only if every start-job call saw a
    // nonzero model and output.
    bool kwlHadModel = true;
    // Set by tests to make each page call sleep first, so the replay can be made to lag behind the
    // listing.
    std::atomic<int> sendDelayMs{0};
    std::atomic<bool> outputFails{false};
    std::atomic<bool> refusePages{false};
    void add(const std::string& s) {
        std::lock_guard<std::mutex> g(lock);
        calls.push_back(s);
    }
    std::vector<std::string> snapshot() {
        std::lock_guard<std::mutex> g(lock);
        return calls;
    }
    // Resets everything to its starting value. kwlHadModel goes back to true because it
    // accumulates by AND.
    void clear() {
        std::lock_guard<std::mutex> g(lock);
        calls.clear();
        deleteFlags.clear();
        masks.clear();
        output.clear();
        kwlDocument.clear();
        kwlJobId = 0;
        kwlHadModel = true;
        sendDelayMs = 0;
        outputFails = false;
        refusePages = false;
    }
};
// An inline variable, so the fixture and every test file share the one recorder.
inline Seen g_seen;

// The page number a test page carries: its colour record's red byte.
inline int PageNumberOf(const std::vector<uint8_t>& file) {
    // Skips the page header and then scans 4-byte records. The first record whose first byte is 99
    // is the colour record that page() writes as {99, n, 0, 0}, so page(3) yields 3. A page
    // without one yields -1, which shows up as "P-1".
    for (size_t at = sizeof(spl::PageHeader); at + 4 <= file.size(); at += 4)
        if (file[at] == 99) return file[at + 1];
    return -1;
}

// Reads the whole file through its Linux path. An unopenable file gives an empty vector, which
// JCSendPage records as "P?".
inline std::vector<uint8_t> ReadWinFile(const std::string& winPath) {
    std::vector<uint8_t> out;
    FILE* f = fopen(delvo::config::ToLinuxPath(winPath).c_str(), "rb");
    if (!f) return out;
    uint8_t buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    fclose(f);
    return out;
}

struct Doc {
    int copies;
};
inline void* JCStartDoc(const void* settings, void*, void* output, DWORD) {
    uint16_t copies;
    std::memcpy(&copies, static_cast<const uint8_t*>(settings) + 40, 2);
    g_seen.add("S" + std::to_string(copies));
    return new Doc{copies};
}
// Also registered as JCAbortDoc, so an aborted document is recorded as "E" as well.
inline DWORD JCEndDoc(void* doc) {
    g_seen.add("E");
    delete static_cast<Doc*>(doc);
    return 1;
}
// A null page is a blank entry and is recorded as "-". Otherwise the page file is read at call
// time, so it must still exist when job control is handed it.
inline DWORD JCSendPage(void*, LPCSTR page, DWORD del, DWORD mask) {
    if (g_seen.sendDelayMs) Sleep(DWORD(g_seen.sendDelayMs.load()));
    std::string what = "-";
    if (page) {
        const std::vector<uint8_t> file = ReadWinFile(page);
        what = file.empty() ? "P?" : "P" + std::to_string(PageNumberOf(file));
    }
    {
        // The three pushes happen under one lock so that calls, deleteFlags and masks stay aligned
        // even with concurrent add() calls.
        std::lock_guard<std::mutex> g(g_seen.lock);
        g_seen.calls.push_back(what);
        g_seen.deleteFlags.push_back(del);
        g_seen.masks.push_back(mask);
    }
    // Returning 0 when refusePages is set lets tests see how the replay handles a refused page.
    return g_seen.refusePages ? 0 : 1;
}

// Collects every byte written through the output object into g_seen.output, in call order.
inline BOOL OutWrite(outmod::OutputObject*, const void* data, DWORD n) {
    std::lock_guard<std::mutex> g(g_seen.lock);
    g_seen.output.append(static_cast<const char*>(data), n);
    return TRUE;
}
inline WORD OutFinish(outmod::OutputObject*, DWORD) {
    g_seen.add("Fin");
    return 1;
}
// Records "Close", releases o's DWORD address entry, then frees the object created by OutCreate.
inline void OutClose(outmod::OutputObject* o) {
    g_seen.add("Close");
    delvo::ReleaseAddressDword(o);
    delete o;
}
inline SHORT OutCreate(const outmod::OutputOpenRecord* r, outmod::OutputObject** out) {
    if (g_seen.outputFails || !r || r->flags != 2 || !delvo::DwordToAddress(r->criticalSection)) return -1;
    auto* o = new outmod::OutputObject{};
    // The object's slots are 32-bit fields, so the function addresses are stored as delvo address
    // DWORDs.
    auto a = [](auto* f) { return delvo::AddressToDword(reinterpret_cast<const void*>(f)); };
    o->writeBytes = a(&OutWrite);
    o->finishJob = a(&OutFinish);
    o->close = a(&OutClose);
    *out = o;
    return 1;
}

// Captures the document name and job id before recording "JS", so a test that sees "JS" can
// already read them.
inline DWORD KwlStart(spl::KwlParamBlock* b) {
    {
        std::lock_guard<std::mutex> g(g_seen.lock);
        g_seen.kwlDocument = b->document;
        g_seen.kwlJobId = b->jobId;
        g_seen.kwlHadModel = g_seen.kwlHadModel && b->model != 0 && b->output != 0;
    }
    g_seen.add("JS");
    return 1;
}
// Records the page count the end-job block reports, e.g. "JE5" after five pages.
inline DWORD KwlEnd(spl::KwlParamBlock* b) {
    g_seen.add("JE" + std::to_string(b->pageCount));
    return 1;
}

inline const DelvoExport kJcExports[] = {{"JCStartDoc", 1, DelvoProc(&JCStartDoc)},
                                         {"JCEndDoc", 2, DelvoProc(&JCEndDoc)},
                                         {"JCAbortDoc", 3, DelvoProc(&JCEndDoc)},
                                         {"JCSendPage", 4, DelvoProc(&JCSendPage)}};
inline const DelvoModuleTable kJcTable = {kJcExports, 4, nullptr, 0, nullptr, 0, nullptr};
inline const DelvoExport kOutExports[] = {{"CreateOutputObject", 1, DelvoProc(&OutCreate)}};
inline const DelvoModuleTable kOutTable = {kOutExports, 1, nullptr, 0, nullptr, 0, nullptr};
inline const DelvoExport kKwlExports[] = {{"SendKWLStartJobCommand", 11, DelvoProc(&KwlStart)},
                                          {"SendKWLEndJobCommand", 12, DelvoProc(&KwlEnd)}};
inline const DelvoModuleTable kKwlTable = {kKwlExports, 2, nullptr, 0, nullptr, 0, nullptr};

}  // namespace rec

// A job-settings block with the fields the despooler reads.
struct Settings {
    // record() prefixes 4 bytes to this block, which gives the 1204 bytes that sendSettings
    // expects to be consumed.
    uint8_t b[1200] = {};
    // Fills the fields the despooler reads with fixed values; copies at 40 start at 1. The
    // data-file path goes into a 260-byte field at 56, which snprintf truncates to 259 characters
    // plus the terminator.
    explicit Settings(const std::string& dataFile) {
        u16(0, 1);
        u32(12, 4800);
        u32(16, 6800);
        u16(36, 1);
        u16(38, 9);
        u16(40, 1);
        u16(44, 1);
        std::snprintf(reinterpret_cast<char*>(b + 56), 260, "%s", dataFile.c_str());
        u16(640, 560);
        u16(652, 600);
        u16(654, 600);
    }
    // The comma expression copies the value and then returns *this, so setters chain as in
    // settings().u16(…).u32(…).
    Settings& u16(size_t at, uint16_t v) { return std::memcpy(b + at, &v, 2), *this; }
    Settings& u32(size_t at, uint32_t v) { return std::memcpy(b + at, &v, 4), *this; }
    // ORs into the word already at 658, so repeated calls accumulate bits: layout(0x08) on the
    // zeroed block gives 8.
    Settings& layout(uint16_t bits) {  // S+658
        uint16_t v;
        std::memcpy(&v, b + 658, 2);
        return u16(658, uint16_t(v | bits));
    }
    // Copies go at 40 and the collate flag at 46 (1 or 0).
    Settings& copies(uint16_t n, bool collate) { return u16(40, n).u16(46, collate ? 1 : 0); }
    // The record is the type byte, three zero bytes, then the 1200-byte block.
    std::vector<uint8_t> record(uint8_t type) const {
        std::vector<uint8_t> r = {type, 0, 0, 0};
        r.insert(r.end(), b, b + sizeof b);
        return r;
    }
};

class DespoolTest : public MonoFixture {
protected:
    void SetUp() override {
        MonoFixture::SetUp();
        DelvoRegisterModule("NVJOBCTL.DLL", &rec::kJcTable);
        DelvoRegisterModule("NVOUTREC.DLL", &rec::kOutTable);
        DelvoRegisterModule("NVKWL.DLL", &rec::kKwlTable);
        writeDataFile(dataFileText());
        // The message program: recorded, never run.
        const std::string prog = dir_ + "/nvdispmsg";
        FILE* f = fopen(prog.c_str(), "w");
        fputs("#!/bin/sh\n", f);
        fclose(f);
        chmod(prog.c_str(), 0755);
        // With launching off, program starts are only recorded, and reportedCodes() reads them
        // back.
        delvo::shell::SetLaunch(false);
        delvo::shell::ClearRecords();
        // The test's own spool folder becomes the driver's TempFilePath, so tempFiles() sees
        // exactly the despooler's files.
        temp_ = dir_ + "/spool";
        mkdir(temp_.c_str(), 0700);
        setTempPath(delvo::config::ToWindowsPath(temp_));
        setClue(0);
        rec::g_seen.clear();
    }
    // Unregisters the three modules and re-enables launching before the base fixture tears down.
    void TearDown() override {
        for (const char* m : {"NVJOBCTL.DLL", "NVOUTREC.DLL", "NVKWL.DLL"}) DelvoRegisterModule(m, nullptr);
        delvo::shell::SetLaunch(true);
        delvo::shell::ClearRecords();
        MonoFixture::TearDown();
    }
    // Virtual so that a derived fixture can name different modules, as DespoolJobCtl does.
    virtual std::string dataFileText() {
        return std::string(kDefaultDataFile) +
               "SplResourceModule=DLVRES.DLL\nJobConModule=NVJOBCTL.DLL\nOutputModule=NVOUTREC.DLL\n"
               "KwlGenModule=NVKWL.DLL\n";
    }
    std::string dataFile() { return winDir() + "\\delvo.dat"; }
    Settings settings() { return Settings(dataFile()); }

    // Creates or opens the key under HKEY_LOCAL_MACHINE. A failure is flagged by EXPECT but the
    // (possibly null) handle is still returned.
    HKEY driverKey(const char* sub) {
        HKEY k = nullptr;
        EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, sub, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        return k;
    }
    void setTempPath(const std::string& winPath) {
        // The key path is built from the driver name of printer W1.
        HKEY k = driverKey((std::string("SOFTWARE\\NORVA\\PRINTER\\") + driverName()).c_str());
        RegSetValueExA(k, "TempFilePath", 0, REG_SZ, reinterpret_cast<const BYTE*>(winPath.c_str()),
                       DWORD(winPath.size() + 1));
        RegCloseKey(k);
    }
    std::string driverName() {
        // Uses the usual two GetPrinterA calls: the first only learns the size, the second fills
        // the buffer.
        HANDLE p = open("W1");
        DWORD need = 0;
        GetPrinterA(p, 2, nullptr, 0, &need);
        std::vector<uint8_t> buf(need);
        EXPECT_TRUE(GetPrinterA(p, 2, buf.data(), need, &need));
        return reinterpret_cast<PRINTER_INFO_2A*>(buf.data())->pDriverName;
    }
    // NVCLUEFILE is written only when a file is given, so an earlier value stays otherwise.
    void setClue(DWORD v, const char* file = nullptr) {
        HKEY k = driverKey("SOFTWARE\\NORVA\\PRINTER\\NVCLUE");
        RegSetValueExA(k, "NVCLUE", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
        if (file) RegSetValueExA(k, "NVCLUEFILE", 0, REG_SZ, reinterpret_cast<const BYTE*>(file), DWORD(strlen(file) + 1));
        RegCloseKey(k);
    }
    DWORD clue() {
        HKEY k = driverKey("SOFTWARE\\NORVA\\PRINTER\\NVCLUE");
        // v starts at 99 so an unreadable NVCLUE shows as 99 rather than 0.
        DWORD v = 99, size = sizeof v, type = 0;
        RegQueryValueExA(k, "NVCLUE", nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
        RegCloseKey(k);
        return v;
    }

    // ---- driving a job ----
    void start(const char16_t* document = u"Report") {
        // A real spool job is started first, because DrvSplStartDoc needs its job id. names_ is
        // reset since listTokens numbers pages by their position in it.
        printer_ = open("W1");
        DOC_INFO_1W di{const_cast<LPWSTR>(reinterpret_cast<const WCHAR*>(document)), nullptr, nullptr};
        jobId_ = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&di));
        job_ = spl::DrvSplStartDoc(printer_, jobId_);
        ASSERT_NE(job_, nullptr);
        names_.clear();
    }
    spl::DsplJob* J() { return static_cast<spl::DsplJob*>(job_); }
    BOOL write(const std::vector<uint8_t>& bytes, DWORD* written = nullptr) {
        DWORD w = 0;
        // The bytes go through the despooler's WritePrinter entry unchanged; written is reported
        // only if the caller asks for it.
        const BOOL ok = spl::DrvSplWritePrinter(job_, const_cast<uint8_t*>(bytes.data()), DWORD(bytes.size()), &w);
        if (written) *written = w;
        return ok;
    }
    void sendSettings(uint8_t type, const Settings& s) {
        DWORD w = 0;
        ASSERT_TRUE(write(s.record(type), &w));
        // The whole settings record, 4 + 1200 bytes, must be taken in one call.
        EXPECT_EQ(w, 1204u);
    }
    void page(int n) {
        ASSERT_TRUE(spl::DrvSplStartPage(job_));
        // The page path is recorded in creation order, so listTokens can map a list entry back to
        // page k.
        if (J()->pagePath[0]) names_.push_back(J()->pagePath);
        // Each page holds two 4-byte records: type 19, then the colour record that carries n.
        ASSERT_TRUE(write({19, 0, 0, 0}));
        ASSERT_TRUE(write({99, uint8_t(n), 0, 0}));
        ASSERT_TRUE(spl::DrvSplEndPage(job_));
    }
    void endDoc() { spl::DrvSplEndDoc(job_); }
    void close() {
        // Closes the despooler's job before ending the spool job that was started in start().
        spl::DrvSplClose(job_);
        job_ = nullptr;
        EndDocPrinter(printer_);
    }
    // The list file as tokens: p<k> page k of names_ (in creation order), _
    // blank, | sheet end, x<n> copy record, $ end.
    std::string listTokens(const std::vector<uint8_t>& data) {
        std::string out;
        // Starts after the list file's 16 leading bytes. A record that cannot be parsed ends the
        // walk with "!".
        for (size_t at = 16; at < data.size();) {
            spl::ListRecord r;
            if (spl::ReadListRecord(data.data() + at, data.size() - at, &r) != spl::ListRead::kOk) return out + "!";
            at += r.length;
            std::string t;
            if (r.op == 1 && r.nameLength == 0) t = "_";
            else if (r.op == 1) {
                t = "p?";
                // Matches a list entry's name as the tail of a recorded page path. The loop runs
                // over all names, so a later match replaces an earlier one.
                for (size_t i = 0; i < names_.size(); ++i)
                    if (names_[i].size() > r.nameLength &&
                        names_[i].compare(names_[i].size() - r.nameLength, r.nameLength, r.name, r.nameLength) == 0)
                        t = "p" + std::to_string(i + 1);
            } else if (r.op == 0xFF) t = "|";
            else if (r.op == 0x05) t = "x" + std::to_string(r.count);
            else if (r.op == 0xFE) t = "$";
            out += (out.empty() ? "" : " ") + t;
        }
        return out;
    }
    std::vector<uint8_t> listBytes() { return rec::ReadWinFile(J()->list.path); }
    // Lists only the plain files in the temp folder; tests expect it to be empty after close.
    std::vector<std::string> tempFiles() {
        std::vector<std::string> out;
        WIN32_FIND_DATAA fd;
        HANDLE f = FindFirstFileA((delvo::config::ToWindowsPath(temp_) + "\\*").c_str(), &fd);
        if (f == INVALID_HANDLE_VALUE) return out;
        do
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) out.push_back(fd.cFileName);
        while (FindNextFileA(f, &fd));
        FindClose(f);
        return out;
    }
    std::vector<std::string> reportedCodes() {
        std::vector<std::string> out;
        for (const auto& s : delvo::shell::StartedPrograms())
            if (s.args.size() >= 4) out.push_back(s.args[3]);
        return out;
    }
    // The replay's page calls only (P<n> and -).
    std::vector<std::string> pagesSeen() {
        std::vector<std::string> out;
        for (const auto& c : rec::g_seen.snapshot())
            if (c[0] == 'P' || c == "-") out.push_back(c);
        return out;
    }

    std::string temp_;
    HANDLE printer_ = nullptr;
    DWORD jobId_ = 0;
    HANDLE job_ = nullptr;
    std::vector<std::string> names_;
};

}  // namespace
