/*
 * Tests the NT 4.0 spool side through its seven exports. Each test adds a file printer to a
 * temporary store and opens it, then starts jobs with DrvSplStartDoc. Blocks go in through
 * DrvSplWritePrinter, either as UMD commands built by Umd or as raw data after a 0x01 byte, and
 * PrinterRecorder captures what reaches the port. The Spl40 fixture covers mailbox bins taken from
 * per-user registry values, job information, what abort deletes, and page-buffer files kept apart
 * per job. Spl40Stamp drives the group-250 bitmap stamp commands and decodes the raster bands they
 * emit, and a last test loads the library and resolves each export by name.
 */
#include <gtest/gtest.h>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/devmode.h"
#include "common/mailbox_user.h"
#include "delvo/printer_testing.h"
#include "jobinfo.h"
#include "platform/store/test_store.h"
#include "raster_decode.h"
#include "spl40.h"
#include "stamp_spool.h"
#include "templates.h"
#include "test_support.h"

namespace {

// Little-endian with the low byte first, so U16(0x0102) is "\x02\x01". U32 joins two halves, so
// U32(1200) gives the bytes B0 04 00 00.
std::string U16(unsigned v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; }
std::string U32(unsigned v) { return U16(v) + U16(v >> 16); }

// Judged by opening for read, so a file that exists but cannot be opened counts as absent.
bool Exists(const std::string& path) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

// A printer of the store whose per-user mailbox values the spool side reads.
class Spl40 : public TempStore {
protected:
    // Returns early on a fatal base failure so no printer is added to a store that was never made.
    // The spool variant is selected before the printer is added.
    void SetUp() override {
        TempStore::SetUp();
        if (HasFatalFailure()) return;
        NVSpl40Select();
        std::string error;
        ASSERT_TRUE(delvo::spooler::AddFilePrinter(dir_, "Laser", "Norva Delvo-A Advanced", &error)) << error;
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Laser"), &printer_, nullptr));
    }
    // Clears the variant selected in SetUp after the printer is closed.
    void TearDown() override {
        if (printer_) ClosePrinter(printer_);
        NVSplSetVariant(nullptr);
        TempStore::TearDown();
    }
    // Writes a REG_DWORD under HKEY_LOCAL_MACHINE at the path _CreateSubKey returns for this
    // printer. The path is freed with GlobalFree, and the result of RegSetValueExW is not checked.
    void SetValue(LPCWSTR name, DWORD v) {
        LPWSTR path = _CreateSubKey(printer_);
        ASSERT_NE(path, nullptr);
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, path, &key), ERROR_SUCCESS);
        RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
        RegCloseKey(key);
        GlobalFree(path);
    }
    // Gives -1 when DrvSplWritePrinter fails and otherwise the count it reports, so tests can tell
    // a refused block (-1) from one not taken (0).
    long Send(LPVOID ctx, const std::string& b) {
        DWORD written = 0;
        if (!DrvSplWritePrinter(ctx, const_cast<char*>(b.data()), static_cast<DWORD>(b.size()), &written)) return -1;
        return static_cast<long>(written);
    }
    // The mailbox command and KWL line of a job over bins first..last whose
    // default mask (UMD 200/201) and job mask (200/202) are given.
    std::pair<std::string, std::string> Lines(unsigned first, unsigned last, DWORD def, DWORD job) {
        // Each call is a fresh job, started with id 7. The recorder is cleared after the 203
        // command, so the first string holds the bytes up to and including the GS mailbox line and
        // the second holds only what 206 writes.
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

// The bins come from bits of a mask, where bit n selects bin n+1.
TEST_F(Spl40, MailboxBinsComeFromTheUsersValues) {
    // Nothing stored: the job's default mask; the job mask is not used.
    EXPECT_EQ(Lines(1, 10, 0x1, 0x6).first, "\x1d" "3;1ouE");
    // 0x0A has bits 1 and 3 set, so bins 2 and 4 are chosen, and the KWL line lists them as M2,M4.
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
    // With no bin chosen, the GS command carries no numbers and no KWL line is written at all.
    EXPECT_EQ(l.first, "\x1d" "3ouE");
    EXPECT_EQ(l.second, "");
    SetValue(u"MailBoxNumber", 33);  // bins past 32 wrap, no shift past 32 bits
    // 33 lands on bin 1, the same bin that mask bit 0 would give.
    EXPECT_EQ(Lines(1, 10, 0, 0).first, "\x1d" "3;1ouE");
}

// The document name is set in the values, yet the expected line has no DOCUMENT field, and OS
// names Windows NT4.0.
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
    // Form and page-buffer paths are read from the context itself, since the exports expose no
    // other way to reach them.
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
    // This is the copy's path when the network form was copied, or otherwise the path that was
    // sent, which is why the check below only runs when the two differ.
    std::string copy = c->szFormFile;
    // Abort deletes the page-buffer file before DrvSplClose is called, and the context stays
    // usable for the close.
    EXPECT_TRUE(DrvSplAbort(ctx));
    EXPECT_TRUE(c->flState & NVSPL_ABORTED);
    EXPECT_FALSE(Exists(pageFile));
    if (copy != form) {
        EXPECT_FALSE(Exists(copy));
    }
    EXPECT_TRUE(Exists(form));  // the user's own file stays
    DrvSplClose(ctx);
}

// Data sent before the abort has already gone to the port ("data"), so abort cannot take it back.
// It only adds NVSPL_ABORTED and keeps NVSPL_STARTED.
TEST_F(Spl40, AbortWithoutPageBufferingOnlyMarksTheJob) {
    PrinterRecorder rec;
    LPVOID ctx = DrvSplStartDoc(printer_, 5);
    NVSPLCTX* c = static_cast<NVSPLCTX*>(ctx);
    Send(ctx, std::string("\x01") + "data");
    EXPECT_TRUE(DrvSplAbort(ctx));
    EXPECT_EQ(c->flState & (NVSPL_STARTED | NVSPL_ABORTED), unsigned(NVSPL_STARTED | NVSPL_ABORTED));
    EXPECT_EQ(PrinterRecorder::bytes, "data");
    DrvSplClose(ctx);
    // A null context is refused with FALSE.
    EXPECT_FALSE(DrvSplAbort(nullptr));
}

// Two contexts are open at once on the same printer, and DrvSplClose deletes each one's
// page-buffer file.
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

// A 24-bit BMP, black where black(x, y) holds (y counted from the top).
template <class F>
std::string Bmp24(int w, int h, F black) {
    // Rows are padded to a multiple of 4 bytes, so a width of 50 gives 150 bytes and a stride of
    // 152. The 54 is the 14-byte file header plus the 40-byte info header.
    const int stride = (w * 3 + 3) / 4 * 4;
    std::string f = "BM" + U32(54 + stride * h) + U32(0) + U32(54) + U32(40) + U32(w) + U32(h) + U16(1) + U16(24) +
                    U32(0) + U32(stride * h) + U32(0) + U32(0) + U32(0) + U32(0);
    // A positive height makes the BMP bottom-up, so the last picture row (y = h-1) is written
    // first.
    for (int y = h - 1; y >= 0; y--) {
        std::string row(stride, '\0');
        // Replaces the 3 bytes of pixel x with three copies of one byte: 0 for black, 0xFF for
        // white.
        for (int x = 0; x < w; x++) row.replace(3 * x, 3, 3, black(x, y) ? '\0' : '\xff');
        f += row;
    }
    return f;
}

// The NT 4.0 spool side's bitmap stamp: the job's settings (a 1200 x 1200
// page at 600 dpi, the stamp half its size, centred) and the picture,
// then the stamp commands of one page.
class Spl40Stamp : public Spl40 {
protected:
    // extra: commands after the settings (250/257 grey raster, 250/261 mode 5).
    std::string Print(const std::string& bmp, const std::vector<DWORD>& extra, LONG* printed = nullptr) {
        // The picture goes to a real file because 250/256 passes only its path.
        const std::string file = dir_ + "/stamp.bmp";
        HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD n = 0;
        WriteFile(h, bmp.data(), DWORD(bmp.size()), &n, nullptr);
        CloseHandle(h);
        // Size 50 is the percent of the page the stamp takes, and position 0 centres it.
        NVStampMark m{};
        m.Kind = 0;
        m.Size = 50;
        m.Position = 0;
        const COLORADJUSTMENT ca{sizeof(COLORADJUSTMENT), 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0};
        PrinterRecorder rec;
        LPVOID ctx = DrvSplStartDoc(printer_, 4);
        EXPECT_NE(ctx, nullptr);
        Send(ctx, Umd(250, 251, U32(1200) + U32(1200)));
        Send(ctx, Umd(250, 252, U16(600)));
        Send(ctx, Umd(250, 253, U16(600)));
        Send(ctx, Umd(250, 262, U32(100) + U32(100)));
        Send(ctx, Umd(250, 254, std::string(reinterpret_cast<const char*>(&ca), sizeof ca)));
        Send(ctx, Umd(250, 255, std::string(reinterpret_cast<const char*>(&m), sizeof m)));
        Send(ctx, Umd(250, 256, file + '\0'));
        for (DWORD code : extra) Send(ctx, Umd(250, code));
        // Command 258 must take its block (a positive count). The recorder is then cleared so only
        // the bytes of 260, the stamp of one page, are returned.
        EXPECT_GT(Send(ctx, Umd(250, 258)), 0);
        PrinterRecorder::bytes.clear();
        const long r = Send(ctx, Umd(250, 260));
        if (printed) *printed = r;
        Send(ctx, Umd(250, 259));
        DrvSplEndDoc(ctx);
        DrvSplClose(ctx);
        return PrinterRecorder::bytes;
    }
};

// The GS commands of a stream up to their final letter (data skipped by the
// counts the raster commands give).
std::vector<std::string> Heads(const std::string& s) {
    // Each entry runs from just after GS up to a terminating I, X or Y, letter included. Data that
    // a raster command announces is skipped so it is never scanned for GS.
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        if (s[i] != '\x1D') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < s.size() && !std::isalpha(static_cast<unsigned char>(s[j]))) ++j;
        while (j < s.size() && s[j] != 'I' && s[j] != 'X' && s[j] != 'Y') ++j;
        const std::string cmd = s.substr(i + 1, j - i);
        out.push_back(cmd);
        i = j + 1;
        long a = 0, b = 0;
        if (std::sscanf(cmd.c_str(), "%ld;%ldr{I", &a, &b) == 2 && cmd.find("r{I") != std::string::npos) i += size_t(a);
        else if (std::sscanf(cmd.c_str(), "%ld;", &a) == 1 && cmd.find("bi{I") != std::string::npos) i += size_t(a);
    }
    return out;
}

// Cells 5 wide and 10 high alternate. (0,0) is white and (5,0) is black.
bool Checker(int x, int y) { return (x / 5 + y / 10) % 2 != 0; }

// The stamp is half of the 1200-dot page, so 600 tall, and the 50 x 300 picture is drawn twice its
// size, at 100 x 600. Centred, that puts it at x (1200-100)/2 = 550 and y (1200-600)/2 = 300.
TEST_F(Spl40Stamp, HalftonedBandsDecodeToThePicture) {
    // 50 x 300 drawn at 100 x 600: rows of 16 bytes in the engine, bands of
    // 512 and 88 lines, each placed at its own Y.
    for (const std::vector<DWORD>& extra : {std::vector<DWORD>{}, std::vector<DWORD>{261}}) {
        LONG printed = 0;
        const std::string out = Print(Bmp24(50, 300, Checker), extra, &printed);
        EXPECT_GT(printed, 0);
        const std::vector<NVPAGEMARK> marks = NVPageMarks(out);
        ASSERT_EQ(marks.size(), 2u) << extra.size();
        const int mode = extra.empty() ? 4 : 5;
        LONG y = 300;
        for (size_t k = 0; k < 2; k++) {
            const NVDECODEDIMAGE& img = marks[k].image;
            EXPECT_EQ(img.mode, mode);
            EXPECT_EQ(marks[k].x, 550);
            EXPECT_EQ(marks[k].y, y);
            EXPECT_EQ(img.width, 100u);
            ASSERT_EQ(img.height, k == 0 ? 512u : 88u);
            ASSERT_TRUE(img.expanded);
            int wrong = 0;
            for (DWORD r = 0; r < img.height; r++)
                for (DWORD x = 0; x < 100; x++) {
                    // Decoded rows are 13 bytes (100 bits rounded up to 104), most significant bit
                    // first.
                    const bool black = (img.pixels[r * 13 + x / 8] >> (7 - x % 8)) & 1;
                    // The picture is scaled by 2, so a band pixel maps back to half its stamp
                    // coordinates, with y-300 turning the page row into a stamp row.
                    wrong += black != Checker(int(x) / 2, int(y - 300 + LONG(r)) / 2);
                }
            EXPECT_EQ(wrong, 0) << "band " << k << " mode " << mode;
            // the spare bits of each line are paper
            for (DWORD r = 0; r < img.height; r++) EXPECT_EQ(img.pixels[r * 13 + 12] & 0x0F, 0);
            // The second band starts at 300 + 512 = 812.
            y += LONG(img.height);
        }
    }
}

// Noise does not compress, so each band goes packed as it stands: 512 lines x 13 bytes = 6656 and
// 88 x 13 = 1144.
TEST_F(Spl40Stamp, ModeByCompressionMethodAndGain) {
    std::mt19937 rng(4);
    std::vector<bool> noise(100 * 600);
    for (size_t i = 0; i < noise.size(); i++) noise[i] = rng() & 1;
    const std::string random = Bmp24(100, 600, [&](int x, int y) { return bool(noise[size_t(y) * 100 + x]); });
    const std::string checker = Bmp24(50, 300, Checker);
    struct Case {
        const char* what;
        const std::string& bmp;
        std::vector<DWORD> extra;
        bool failAlloc;
        std::vector<std::string> want;
    } cases[] = {
        {"mode 4", checker, {}, false, {"550X", "300Y", "4;100;512;0brI", "", "erI", "550X", "812Y", "4;100;88;0brI", "", "erI"}},
        {"mode 5", checker, {261}, false, {"550X", "300Y", "5;100;512;100;512;0srI", "", "erI", "550X", "812Y",
                                           "5;100;88;100;88;0srI", "", "erI"}},
        // coding that does not pay: the packed band as it stands
        {"noise", random, {}, false, {"550X", "300Y", "6656;100;512;0bi{I", "550X", "812Y", "1144;100;88;0bi{I"}},
        {"mode 5 without its buffer", checker, {261}, true,
         {"550X", "300Y", "6656;100;512;0bi{I", "550X", "812Y", "1144;100;88;0bi{I"}},
    };
    for (const Case& c : cases) {
        // The failure switch is reset right after each print so it cannot reach later cases or
        // tests.
        g_NVStampMode5FailAlloc = c.failAlloc;
        std::vector<std::string> heads = Heads(Print(c.bmp, c.extra));
        g_NVStampMode5FailAlloc = false;
        // the lengths of the coded data vary; the commands around them do not
        for (std::string& h : heads)
            if (h.find("r{I") != std::string::npos) h.clear();
        EXPECT_EQ(heads, c.want) << c.what;
    }
    // 250/257: the grey raster of the NT 3.51 spool side.
    const std::vector<std::string> grey = Heads(Print(checker, {257}));
    ASSERT_FALSE(grey.empty());
    EXPECT_NE(grey[0].find("bct{I"), std::string::npos);
}

// The stamp settings are written straight into the context instead of being sent as commands.
// Print runs first only to leave the BMP on disk.
TEST_F(Spl40Stamp, FailedPrinterWriteFailsTheBlock) {
    const std::string bmp = Bmp24(50, 300, Checker);
    const std::string file = dir_ + "/stamp.bmp";
    // The first write of the stamp (its position) fails.
    struct FailFirst {
        static BOOL Write(HANDLE, LPVOID, DWORD, LPDWORD) { return FALSE; }
    };
    Print(bmp, {});  // writes the file
    PrinterRecorder rec;
    LPVOID ctx = DrvSplStartDoc(printer_, 4);
    NVSPLCTX* c = static_cast<NVSPLCTX*>(ctx);
    NVStampMark m{};
    m.Size = 50;
    std::memcpy(c->StampMark, &m, sizeof m);
    std::strcpy(c->szStampFile, file.c_str());
    c->lStampPrintable[0] = c->lStampPrintable[1] = 1200;
    c->lStampZoom[0] = c->lStampZoom[1] = 100;
    const COLORADJUSTMENT ca{sizeof(COLORADJUSTMENT), 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0};
    std::memcpy(c->StampColorAdjust, &ca, sizeof ca);
    EXPECT_GT(Send(ctx, Umd(250, 258)), 0);
    // While every write through the context fails, the block fails and Send gives -1.
    c->pfnWritePrinter = FailFirst::Write;
    EXPECT_EQ(Send(ctx, Umd(250, 260)), -1);
    c->pfnWritePrinter = PrinterRecorder::Write;
    PrinterRecorder::bytes.clear();
    // A colour adjustment the engine refuses: no stamp, nothing sent, the
    // block is not taken.
    c->StampColorAdjust[0] = 0;
    EXPECT_EQ(Send(ctx, Umd(250, 260)), 0);
    EXPECT_EQ(PrinterRecorder::bytes, "");
    DrvSplEndDoc(ctx);
    DrvSplClose(ctx);
}

// The names match the seven entries of the module's export table.
TEST(Spl40Library, SpoolerBindsTheSevenExportsByName) {
    HMODULE m = LoadLibraryW(u"spl40.dll");
    ASSERT_NE(m, nullptr) << GetLastError();
    for (const char* name : {"DrvSplStartDoc", "DrvSplStartPage", "DrvSplWritePrinter", "DrvSplEndPage",
                             "DrvSplEndDoc", "DrvSplClose", "DrvSplAbort"})
        EXPECT_NE(GetProcAddress(m, name), nullptr) << name;
    FreeLibrary(m);
}

}  // namespace
