/*
 * Tests the bitmap stamp spooler from outside. Each test writes an 8-bit BMP to a temp file, opens
 * a spool document and sends stamp settings and control codes through NVKernelCommandFilter. It
 * then splits the bytes the printer recorder captured into GS commands and checks their order and
 * parameters. StampJob holds the document and the file for one test, Setup sends the area,
 * resolutions, mark, path and zoom in a fixed order, and Commands parses the recorded stream.
 * Other tests call the coder chooser and band height directly, or map a folder as drive N: to
 * check how network files are copied locally.
 */
#include "stamp_spool.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "common/devmode.h"
#include "delvo/platform_config.h"
#include "test_support.h"

namespace {

// Little-endian bytes of v, low byte first, as BMP headers and the command buffers store numbers;
// U16 does the same for two bytes.
std::string U32(DWORD v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
    return s;
}
std::string U16(WORD v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; }

// An 8-bit BMP of width x height with a grey ramp table; pixel (x, y) from
// the top has the value (x + y) % 256.
std::string Bmp8(LONG w, LONG h) {
    // BMP rows are padded to a multiple of four bytes: a width of 90 gives rows of 92, while 2000
    // stays 2000.
    DWORD row = (w + 3) & ~3;
    std::string table, bits;
    for (int c = 0; c < 256; ++c) table += std::string{char(c), char(c), char(c), 0};
    // A positive height means bottom-up rows, so the last row is written first, keeping (x + y)
    // counted from the top.
    for (LONG y = h - 1; y >= 0; --y) {
        std::string r(row, '\0');
        for (LONG x = 0; x < w; ++x) r[x] = static_cast<char>((x + y) % 256);
        bits += r;
    }
    // File header: magic, total size, a reserved zero and the pixel offset 1078 (14-byte file
    // header, 40-byte info header, 256 four-byte table entries).
    std::string f = "BM" + U32(14 + 40 + 1024 + static_cast<DWORD>(bits.size())) + U32(0) + U32(14 + 40 + 1024);
    // Info header: size 40, width, height, one plane, 8 bits per pixel, then six zero fields (no
    // compression, image size, resolutions and colour counts).
    f += U32(40) + U32(w) + U32(h) + U16(1) + U16(8) + U32(0) + U32(0) + U32(0) + U32(0) + U32(0) + U32(0);
    return f + table + bits;
}

// Owns one spool context and one temp BMP per test: the constructor opens the document and writes
// the file, and the destructor ends and closes the document before deleting the file, so every
// command runs while the file exists.
struct StampJob {
    PrinterRecorder printer;
    NVSPLCTX* ctx;
    std::string path;
    explicit StampJob(const std::string& file) {
        ctx = static_cast<NVSPLCTX*>(DrvSplStartDoc(nullptr, 3));
        char dir[MAX_PATH], name[MAX_PATH];
        GetTempPathA(MAX_PATH, dir);
        // With a zero number GetTempFileNameA creates a unique empty file; CreateFileA with
        // CREATE_ALWAYS then overwrites it with the bitmap.
        GetTempFileNameA(dir, "STB", 0, name);
        path = name;
        HANDLE h = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD done = 0;
        WriteFile(h, file.data(), static_cast<DWORD>(file.size()), &done, nullptr);
        CloseHandle(h);
    }
    ~StampJob() {
        DrvSplEndDoc(ctx);
        DrvSplClose(ctx);
        DeleteFileA(path.c_str());
    }
    LONG Cmd(DWORD code, const std::string& data = {}) {
        // Each command is one buffer: a 0x02 byte, the value 250 and the code as little-endian
        // 32-bit numbers, then the payload; the tests read a return of 1 as accepted and 0 as
        // refused.
        std::string b = "\x02" + U32(250) + U32(code) + data;
        return NVKernelCommandFilter(ctx, reinterpret_cast<const BYTE*>(b.data()), static_cast<DWORD>(b.size()));
    }
    // Settings as the rendering side sends them at job start.
    void Setup(WORD xres, SHORT size, WORD position, LONG zoomX = 100, LONG zoomY = 100) {
        NVStampMark m{};
        m.Kind = 0;
        m.Size = size;
        m.Position = position;
        // An area of 4800 x 6600 dots, the size the placements below are checked against.
        EXPECT_EQ(Cmd(251, U32(4800) + U32(6600)), 1);
        EXPECT_EQ(Cmd(252, U16(xres)), 1);
        EXPECT_EQ(Cmd(253, U16(xres)), 1);
        // The mark travels as the raw bytes of the struct.
        EXPECT_EQ(Cmd(255, std::string(reinterpret_cast<const char*>(&m), sizeof m)), 1);
        // The path goes with its terminating zero; a path without one is refused, as the network
        // test shows.
        EXPECT_EQ(Cmd(256, path + std::string(1, '\0')), 1);
        EXPECT_EQ(Cmd(262, U32(zoomX) + U32(zoomY)), 1);
    }
};

// The commands of the written stream: GS sequences up to their final
// letter, with the byte count of the data that follows band commands.
std::vector<std::string> Commands(const std::string& s) {
    // Scans for GS bytes (0x1D); a command runs from after GS up to the first I, X or Y inclusive,
    // and bytes between commands are skipped.
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '\x1D') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < s.size() && !(s[j] == 'I' || s[j] == 'X' || s[j] == 'Y')) ++j;
        std::string cmd = s.substr(i + 1, j - i);
        out.push_back(cmd);
        i = j + 1;
        int a = 0, b = 0;
        // sscanf returns 2 once both numbers parse, whatever follows, so find confirms the band
        // suffix; the first number counts the data bytes to skip so that binary band data is never
        // scanned for GS, and the two bct forms carry two and three data bytes.
        if (std::sscanf(cmd.c_str(), "%d;%dcu{I", &a, &b) == 2 && cmd.find("cu{I") != std::string::npos) i += a;
        else if (std::sscanf(cmd.c_str(), "%d;%dcr{I", &a, &b) == 2 && cmd.find("cr{I") != std::string::npos) i += a;
        else if (cmd == "2;10bct{I") i += 2;
        else if (cmd == "3;11bct{I") i += 3;
    }
    return out;
}

TEST(StampSpool, SmallBitmapIsOneBandCentred) {
    StampJob j(Bmp8(90, 90));
    j.Setup(300, 50, 0);
    ASSERT_EQ(j.Cmd(258), 1);
    // After a load both low bits of wStampFlags are set; after code 259 both are clear again.
    EXPECT_EQ(j.ctx->wStampFlags & 0x3, 0x3);
    ASSERT_EQ(j.Cmd(260), 1);
    j.Cmd(259);
    EXPECT_EQ(j.ctx->wStampFlags & 0x3, 0);
    auto c = Commands(PrinterRecorder::bytes);
    // target 50% of 4800 = 2400 dots: ratio 26666 thousandths, 90 -> 2399.
    ASSERT_GE(c.size(), 6u);
    EXPECT_EQ(c[0], "3;11bct{I");  // magnified 26x: transform coder
    // Centred in the area with integer division: (4800 - 2399) / 2 = 1200 and (6600 - 2399) / 2 =
    // 2100.
    EXPECT_EQ(c[1], std::to_string((4800 - 2399) / 2) + "X");
    EXPECT_EQ(c[2], std::to_string((6600 - 2399) / 2) + "Y");
    EXPECT_EQ(c[3], "1;1;1;0;11;90;90;2399;2399;0scrI");
    EXPECT_NE(c[4].find(";90c"), std::string::npos);  // one band of 90 rows
    EXPECT_EQ(c[5], "ecrI");
    // Exactly bct, X, Y, scrI, one band and ecrI.
    EXPECT_EQ(c.size(), 6u);
}

TEST(StampSpool, WideBitmapInBandsOfEightRows) {
    StampJob j(Bmp8(2000, 100));
    j.Setup(300, 10, 1);
    ASSERT_EQ(j.Cmd(258), 1);
    ASSERT_EQ(j.Cmd(260), 1);
    auto c = Commands(PrinterRecorder::bytes);
    // A 2000-wide bitmap goes in bands of 8 rows: 100 rows make 12 full bands and one of 4, so
    // bct, X, Y, scrI, 13 bands and ecrI give 18 commands.
    ASSERT_EQ(c.size(), 4u + 13 + 1);
    // 480 dots for 2000: shrunk, the difference coder.
    EXPECT_EQ(c[0], "2;10bct{I");
    // Position 1 starts the stamp at 0, 0.
    EXPECT_EQ(c[1], "0X");
    EXPECT_EQ(c[2], "0Y");
    for (int b = 0; b < 12; ++b) EXPECT_NE(c[4 + b].find(";8c"), std::string::npos) << b;
    EXPECT_NE(c[16].find(";4c"), std::string::npos);
    EXPECT_EQ(c.back(), "ecrI");
}

TEST(StampSpool, CoderByResolutionAndMagnification) {
    NVSPLCTX ctx{};
    NVStampJob job;
    job.bw = 100, job.bh = 100, job.sw = 300, job.sh = 150;
    WORD coder = 0, quality = 0;
    ctx.wStampXRes = 300;
    // A zeroed context: 100 x 100 shown at 300 x 150 picks coder 10 at 300 dpi, coder 11 with
    // quality 1 at 600, and 400 dpi is refused.
    ASSERT_TRUE(_GetScrIPapameter(&ctx, job, &coder, &quality));
    EXPECT_EQ(coder, 10);
    ctx.wStampXRes = 600;
    ASSERT_TRUE(_GetScrIPapameter(&ctx, job, &coder, &quality));
    EXPECT_EQ(coder, 11);
    EXPECT_EQ(quality, 1);
    ctx.wStampXRes = 400;
    EXPECT_FALSE(_GetScrIPapameter(&ctx, job, &coder, &quality));
    job.bw = 0;  // never divides by a zero size
    ctx.wStampXRes = 300;
    EXPECT_FALSE(_GetScrIPapameter(&ctx, job, &coder, &quality));
    // A 90-wide bitmap takes all 90 rows in one band, 2000 wide takes 8 rows, 500 wide 16, and a
    // zero width gives 0.
    EXPECT_EQ(NVStampBandHeight(90, 90), 90);
    EXPECT_EQ(NVStampBandHeight(2000, 100), 8);
    EXPECT_EQ(NVStampBandHeight(500, 100), 16);
    EXPECT_EQ(NVStampBandHeight(0, 100), 0);
}

TEST(StampSpool, UnusableFilesPrintNothingAndDropTheSetUp) {
    std::string bad = Bmp8(10, 10);
    // Offset 28 is the low byte of the info header's bit count (14-byte file header plus 14).
    bad[28] = 3;  // bit count 3
    StampJob j(bad);
    j.Setup(300, 50, 0);
    EXPECT_EQ(j.Cmd(258), 0);
    // Printer data of the stamp's set-up is dropped while no bitmap is ready.
    DWORD written = 0;
    std::string data = "\x01setup";
    // The write still reports success even though nothing reaches the printer.
    EXPECT_TRUE(DrvSplWritePrinter(j.ctx, data.data(), static_cast<DWORD>(data.size()), &written));
    EXPECT_EQ(j.Cmd(260), 0);
    j.Cmd(259);
    // The recorder collects every job's printer bytes, so an empty string means nothing at all was
    // written.
    EXPECT_EQ(PrinterRecorder::bytes, "");
    // A bad position and an unsupported resolution.
    StampJob p(Bmp8(10, 10));
    p.Setup(300, 50, 7);
    // Position 7 fails at load.
    EXPECT_EQ(p.Cmd(258), 0);
    StampJob r(Bmp8(10, 10));
    r.Setup(400, 50, 0);
    EXPECT_EQ(r.Cmd(258), 1);
    // At 400 dpi the load passes but printing fails, matching the refusal of 400 dpi in the coder
    // test.
    EXPECT_EQ(r.Cmd(260), 0);
    EXPECT_EQ(PrinterRecorder::bytes, "");
}

TEST(StampSpool, SizeZeroOrNoPathIsNoStamp) {
    StampJob j(Bmp8(10, 10));
    j.Setup(300, 0, 0);
    EXPECT_EQ(j.Cmd(258), 1);
    // A size of 0 loads with only the lowest flag bit, and printing then has nothing to send.
    EXPECT_EQ(j.ctx->wStampFlags & 0x3, 0x1);
    EXPECT_EQ(j.Cmd(260), 0);
}

}  // namespace

namespace {

bool Exists(const std::string& p) { return GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(StampSpool, NetworkFilesPrintFromLocalCopiesDeletedAtJobEnd) {
    // A folder of the temp folder serves as a network drive.
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    std::string share = std::string(dir) + "h13share";
    CreateDirectoryA(share.c_str(), nullptr);
    std::string bmp = Bmp8(10, 10);
    for (const char* name : {"\\s1.bmp", "\\s2.bmp"}) {
        HANDLE h = CreateFileA((share + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD done = 0;
        WriteFile(h, bmp.data(), static_cast<DWORD>(bmp.size()), &done, nullptr);
        CloseHandle(h);
    }
    // Drive N: is mapped to the folder; stamp paths on N: are then copied to local files.
    delvo::config::MapDrive('N', delvo::config::ToLinuxPath(share), true);
    std::string copies[2];
    {
        StampJob j(bmp);
        for (int i = 0; i < 2; ++i) {
            std::string path = std::string("N:\\s") + char('1' + i) + ".bmp";
            ASSERT_EQ(j.Cmd(256, path + std::string(1, '\0')), 1);
            // Each N: path sets the temp-copy flag and points szStampFile at a local copy whose
            // name holds "JPN".
            EXPECT_TRUE(j.ctx->wStampFlags & NVSPL_STAMP_TEMPCOPY);
            copies[i] = j.ctx->szStampFile;
            EXPECT_NE(copies[i].find("JPN"), std::string::npos);
            EXPECT_TRUE(Exists(copies[i]));
        }
        // The first copy went when the second path came (the new copy may
        // have been given the name the first one freed).
        if (copies[0] != copies[1]) {
            EXPECT_FALSE(Exists(copies[0]));
        }
        NVStampMark m{};
        // Only the size is set; position, kind and shifts stay zero.
        m.Size = 50;
        j.Cmd(255, std::string(reinterpret_cast<const char*>(&m), sizeof m));
        j.Cmd(251, U32(4800) + U32(6600));
        j.Cmd(262, U32(100) + U32(100));
        EXPECT_EQ(j.Cmd(258), 1);
        EXPECT_TRUE(j.ctx->wStampFlags & NVSPL_STAMP_LOADED);
        // A path that does not fit is refused.
        EXPECT_EQ(j.Cmd(256, std::string(MAX_PATH, 'a') + std::string(1, '\0')), 0);
        EXPECT_EQ(j.Cmd(256, "no terminator"), 0);
    }
    // Leaving the scope ends the job, which removes the last local copy.
    EXPECT_FALSE(Exists(copies[1]));
    DeleteFileA((share + "\\s1.bmp").c_str());
    DeleteFileA((share + "\\s2.bmp").c_str());
    RemoveDirectoryA(share.c_str());
}

}  // namespace
