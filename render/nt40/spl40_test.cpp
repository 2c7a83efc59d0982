#include <gtest/gtest.h>
#include <cstring>
#include <string>

#include "common/mailbox_user.h"
#include "delvo/printer_testing.h"
#include "jobinfo.h"
#include "platform/store/test_store.h"
#include "spl40.h"
#include "templates.h"
#include "test_support.h"

namespace {

std::string U16(unsigned v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; }
std::string U32(unsigned v) { return U16(v) + U16(v >> 16); }

bool Exists(const std::string& path) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

// A printer of the store whose per-user mailbox values the spool side reads.
class Spl40 : public TempStore {
protected:
    void SetUp() override {
        TempStore::SetUp();
        if (HasFatalFailure()) return;
        NVSpl40Select();
        std::string error;
        ASSERT_TRUE(delvo::spooler::AddFilePrinter(dir_, "Laser", "Norva Delvo-A Advanced", &error)) << error;
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Laser"), &printer_, nullptr));
    }
    void TearDown() override {
        if (printer_) ClosePrinter(printer_);
        NVSplSetVariant(nullptr);
        TempStore::TearDown();
    }
    void SetValue(LPCWSTR name, DWORD v) {
        LPWSTR path = _CreateSubKey(printer_);
        ASSERT_NE(path, nullptr);
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, path, &key), ERROR_SUCCESS);
        RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
        RegCloseKey(key);
        GlobalFree(path);
    }
    long Send(LPVOID ctx, const std::string& b) {
        DWORD written = 0;
        if (!DrvSplWritePrinter(ctx, const_cast<char*>(b.data()), static_cast<DWORD>(b.size()), &written)) return -1;
        return static_cast<long>(written);
    }
    // The mailbox command and KWL line of a job over bins first..last whose
    // default mask (UMD 200/201) and job mask (200/202) are given.
    std::pair<std::string, std::string> Lines(unsigned first, unsigned last, DWORD def, DWORD job) {
        PrinterRecorder rec;
        LPVOID ctx = DrvSplStartDoc(printer_, 7);
        Send(ctx, Umd(200, 204, U16(first)));
        Send(ctx, Umd(200, 205, U16(last)));
        Send(ctx, Umd(200, 201, U32(def)));
        Send(ctx, Umd(200, 202, U32(job)));
        Send(ctx, Umd(200, 203, std::string(GS_ouE_MB) + '\0'));
        std::string gs = PrinterRecorder::bytes;
        PrinterRecorder::bytes.clear();
        Send(ctx, Umd(200, 206, std::string(KWL_SET_OU_MB) + '\0'));
        std::string kwl = PrinterRecorder::bytes;
        DrvSplEndDoc(ctx);
        DrvSplClose(ctx);
        return {gs, kwl};
    }
    HANDLE printer_ = nullptr;
};

TEST_F(Spl40, MailboxBinsComeFromTheUsersValues) {
    // Nothing stored: the job's default mask; the job mask is not used.
    EXPECT_EQ(Lines(1, 10, 0x1, 0x6).first, "\x1d" "3;1ouE");
    SetValue(u"MailBoxNoFlag", 0x0A);
    auto l = Lines(1, 10, 0x1, 0x1);
    EXPECT_EQ(l.first, "\x1d" "3;2;4ouE");
    EXPECT_EQ(l.second, " OU=M2,M4");
    // The older single-bin value wins over the mask.
    SetValue(u"MailBoxNumber", 3);
    EXPECT_EQ(Lines(1, 10, 0x1, 0x1).first, "\x1d" "3;3ouE");
    SetValue(u"MailBoxNumber", 65535);  // the job's default mask, whatever the mask says
    EXPECT_EQ(Lines(1, 10, 0x5, 0x1).first, "\x1d" "3;1;3ouE");
    SetValue(u"MailBoxNumber", 0);
    l = Lines(1, 10, 0x5, 0x1);
    EXPECT_EQ(l.first, "\x1d" "3ouE");
    EXPECT_EQ(l.second, "");
    SetValue(u"MailBoxNumber", 33);  // bins past 32 wrap, no shift past 32 bits
    EXPECT_EQ(Lines(1, 10, 0, 0).first, "\x1d" "3;1ouE");
}

TEST_F(Spl40, JobInformationSaysNt40WithoutDocument) {
    NVJobInfoValues v;
    v.hasJob = v.hasPrinter = true;
    v.printer = "Laser";
    v.document = "letter";
    v.driver = "Delvo-A";
    auto lines = NVJobInfoLines(9, v);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "@KWL JI PRINTER=\"Laser\" OS=\"Windows NT4.0\" DRIVER=\"Delvo-A\"\n");
}

TEST_F(Spl40, AbortDeletesEveryTemporaryFile) {
    PrinterRecorder rec;
    // An overlay file on a network drive is printed from copies; the job is
    // page-buffered (booklet), so its page-buffer file is in use.
    std::string form = dir_ + "/form.ovl";
    {
        HANDLE h = CreateFileA(form.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD n = 0;
        WriteFile(h, "form", 4, &n, nullptr);
        CloseHandle(h);
    }
    LPVOID ctx = DrvSplStartDoc(printer_, 5);
    ASSERT_NE(ctx, nullptr);
    NVSPLCTX* c = static_cast<NVSPLCTX*>(ctx);
    std::string pageFile = c->szPageFile;
    ASSERT_TRUE(Exists(pageFile));
    Send(ctx, Umd(100, 102));
    DrvSplStartPage(ctx);
    Send(ctx, Umd(10, 0));
    Send(ctx, std::string("\x01") + "page");
    Send(ctx, Umd(150, 152, form + '\0'));
    std::string copy = c->szFormFile;
    EXPECT_TRUE(DrvSplAbort(ctx));
    EXPECT_TRUE(c->flState & NVSPL_ABORTED);
    EXPECT_FALSE(Exists(pageFile));
    if (copy != form) {
        EXPECT_FALSE(Exists(copy));
    }
    EXPECT_TRUE(Exists(form));  // the user's own file stays
    DrvSplClose(ctx);
}

TEST_F(Spl40, AbortWithoutPageBufferingOnlyMarksTheJob) {
    PrinterRecorder rec;
    LPVOID ctx = DrvSplStartDoc(printer_, 5);
    NVSPLCTX* c = static_cast<NVSPLCTX*>(ctx);
    Send(ctx, std::string("\x01") + "data");
    EXPECT_TRUE(DrvSplAbort(ctx));
    EXPECT_EQ(c->flState & (NVSPL_STARTED | NVSPL_ABORTED), unsigned(NVSPL_STARTED | NVSPL_ABORTED));
    EXPECT_EQ(PrinterRecorder::bytes, "data");
    DrvSplClose(ctx);
    EXPECT_FALSE(DrvSplAbort(nullptr));
}

TEST_F(Spl40, TwoJobsNeverSharePageBufferFiles) {
    PrinterRecorder rec;
    LPVOID a = DrvSplStartDoc(printer_, 1);
    LPVOID b = DrvSplStartDoc(printer_, 2);
    std::string fa = static_cast<NVSPLCTX*>(a)->szPageFile, fb = static_cast<NVSPLCTX*>(b)->szPageFile;
    EXPECT_NE(fa, fb);
    EXPECT_TRUE(Exists(fa));
    EXPECT_TRUE(Exists(fb));
    DrvSplClose(a);
    DrvSplClose(b);
    EXPECT_FALSE(Exists(fa));
    EXPECT_FALSE(Exists(fb));
}

TEST(Spl40Library, SpoolerBindsTheSevenExportsByName) {
    HMODULE m = LoadLibraryW(u"spl40.dll");
    ASSERT_NE(m, nullptr) << GetLastError();
    for (const char* name : {"DrvSplStartDoc", "DrvSplStartPage", "DrvSplWritePrinter", "DrvSplEndPage",
                             "DrvSplEndDoc", "DrvSplClose", "DrvSplAbort"})
        EXPECT_NE(GetProcAddress(m, name), nullptr) << name;
    FreeLibrary(m);
}

}  // namespace
