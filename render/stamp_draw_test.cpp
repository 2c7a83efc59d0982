// Stamps on printed pages: text stamps drawn in a device font over or under
// the page, the frame of a bitmap stamp around the spool side's raster, and
// `delvo print --stamp`.
#include "stamp_draw.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>
#include "common/resources.h"
#include "delvo_program_test_support.h"
#include "settings_job_test_support.h"
#include "test_support.h"

namespace {

// One character of a stamp as the stream shows it.
struct Char {
    long x, y;
    std::string c;
};

// The characters positioned by "GS n X", "GS n Y" and the character.
std::vector<Char> StampChars(const std::vector<std::string>& out) {
    // A character is three lines in a row: one ending " X", one ending " Y", then a one-character
    // line. The numbers are read after the 3-character prefix, so "GS 120 X" gives 120.
    std::vector<Char> chars;
    for (size_t i = 0; i + 2 < out.size(); ++i) {
        const std::string& a = out[i];
        const std::string& b = out[i + 1];
        if (a.size() > 5 && a.compare(a.size() - 2, 2, " X") == 0 && b.size() > 5 &&
            b.compare(b.size() - 2, 2, " Y") == 0 && out[i + 2].size() == 1)
            chars.push_back({std::atol(a.c_str() + 3), std::atol(b.c_str() + 3), out[i + 2]});
    }
    return chars;
}

// Returns out.size() when the line is absent, which is why callers assert that the index is below
// the size.
size_t Find(const std::vector<std::string>& out, const std::string& line) {
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i] == line) return i;
    return out.size();
}

class StampJob : public SettingsJob {
protected:
    // The default devmode with a text stamp in a face the driver holds.
    std::vector<BYTE> TextStamp(const char* text, WORD position, SHORT angle, WORD density) {
        // Kind 1 is a text stamp, Bits 0 draws it over the page, and FontId 17 is a face in the
        // driver's resources.
        auto dm = DefaultDevmode();
        NVPrivate* p = Priv(dm);
        p->StampFlags = NV_STAMP_ON;
        p->StampMark.Kind = 1;
        p->StampMark.Bits = 0;
        std::strcpy(p->StampMark.Text, text);
        p->StampMark.FontId = 17;
        p->StampMark.Size = 40;
        p->StampMark.Position = position;
        p->StampMark.Angle = angle;
        p->StampMark.Density = density;
        p->StampMark.ShiftX = p->StampMark.ShiftY = 0;
        return dm;
    }
};

// The printable area of the default printer's A4 page at 600 dpi.
constexpr long kW = 4720, kH = 6776;

TEST_F(StampJob, TextStampAtEachPositionAndAngle) {
    struct Case {
        WORD position;
        SHORT angle;
        WORD density;
        const char* rotation;
        const char* tone;
        const char* grey;
    } cases[] = {
        {1, 0, 20, "GS 0 roF", "GS 1;0;20 spE", "GS 1;1;204 ccE"},
        {2, 0, 100, "GS 0 roF", "GS 1;0;100 spE", "GS 1;1;0 ccE"},
        {3, 0, 0, "GS 0 roF", "GS 1;0;0 spE", "GS 1;1;255 ccE"},
        {4, 0, 50, "GS 0 roF", "GS 1;0;50 spE", "GS 1;1;128 ccE"},
        {0, 90, 50, "GS 90 roF", "GS 1;0;50 spE", "GS 1;1;128 ccE"},
        {0, -30, 50, "GS 330 roF", "GS 1;0;50 spE", "GS 1;1;128 ccE"},
    };
    for (const Case& c : cases) {
        // The trace key combines position and angle; for example, position 2 at angle 0 shows as
        // 2000.
        SCOPED_TRACE(c.position * 1000 + c.angle);
        auto dm = TextStamp("WXYZ", c.position, c.angle, c.density);
        auto out = Print(1, dm);
        const size_t rot = Find(out, c.rotation);
        ASSERT_LT(rot, out.size());
        // Rotation, then the outline of the characters, tone and grey.
        ASSERT_LT(rot + 4, out.size());
        EXPECT_EQ(out[rot + 1], "GS 2 tsE");
        EXPECT_EQ(out[rot + 2], "GS 4;168 wfE");
        EXPECT_EQ(out[rot + 3], c.tone);
        EXPECT_EQ(out[rot + 4], c.grey);
        auto chars = StampChars(out);
        ASSERT_EQ(chars.size(), 4u);
        EXPECT_EQ(chars[0].c + chars[1].c + chars[2].c + chars[3].c, "WXYZ");
        const Char& first = chars.front();
        const Char& last = chars.back();
        // The end of the last character is estimated by adding the gap between the last two
        // characters' x positions.
        const long rightEnd = last.x + (last.x - chars[2].x);  // about one advance on
        switch (c.position) {
        case 1: EXPECT_EQ(first.x, 0); EXPECT_LT(first.y, kH / 4); break;
        // Right-aligned text must end within kW/15 (about 314 dots) of the area's right edge.
        case 2: EXPECT_NEAR(rightEnd, kW, kW / 15); EXPECT_LT(first.y, kH / 4); break;
        case 3: EXPECT_EQ(first.x, 0); EXPECT_GT(first.y, kH * 3 / 4); break;
        case 4: EXPECT_NEAR(rightEnd, kW, kW / 15); EXPECT_GT(first.y, kH * 3 / 4); break;
        default:
            // Centred: the text's middle near the area's middle.
            EXPECT_NEAR((first.x + last.x) / 2, kW / 2, kW / 10);
            EXPECT_NEAR((first.y + last.y) / 2, kH / 2, kH / 10);
        }
        if (c.angle == 0) {
            EXPECT_EQ(first.y, last.y);
            EXPECT_GT(last.x, first.x);
            EXPECT_LE(last.x, kW);
        } else if (c.angle == 90) {
            EXPECT_EQ(first.x, last.x);  // up the page
            EXPECT_LT(last.y, first.y);
        } else {
            // At -30 the characters step right and down the page, since y grows downward.
            EXPECT_GT(last.x, first.x);  // down to the right
            EXPECT_GT(last.y, first.y);
        }
    }
}

TEST_F(StampJob, UnderOrOverThePageAndFirstPageOnly) {
    auto line = [](HDC dc) {
        MoveToEx(dc, 10, 10, nullptr);
        LineTo(dc, 100, 100);
    };
    for (WORD bits : {0, 1}) {
        auto dm = TextStamp("AB", 1, 0, 50);
        Priv(dm)->StampMark.Bits = bits;
        auto out = Print(1, dm, line);
        // The line drawn from (10,10) to (100,100) appears as the lnpG command with its 90-dot
        // extent.
        const size_t stamp = Find(out, "GS 0 roF"), drawn = Find(out, "GS 1;1;90;90 lnpG");
        ASSERT_LT(stamp, out.size());
        ASSERT_LT(drawn, out.size());
        if (bits & 1)
            EXPECT_LT(stamp, drawn) << "under the drawing";
        else
            EXPECT_GT(stamp, drawn) << "over the drawing";
        // In both cases the stamp comes before the "GS 1 coO" line.
        EXPECT_LT(stamp, Find(out, "GS 1 coO"));
    }
    auto every = TextStamp("AB", 1, 0, 50);
    // Without the first-page flag, each of the three pages gets its own stamp.
    EXPECT_EQ(CountLines(Print(3, every), "GS 0 roF"), 3u);
    auto first = TextStamp("AB", 1, 0, 50);
    Priv(first)->StampFlags = NV_STAMP_ON | NV_STAMP_FIRSTPAGE;
    auto out = Print(3, first);
    EXPECT_EQ(CountLines(out, "GS 0 roF"), 1u);
    // With the flag, only the first page is stamped, but all three pages still end with a form
    // feed.
    EXPECT_EQ(CountLines(out, "FF"), 3u);
}

TEST_F(StampJob, NoStampForSizeZeroAnUnknownFaceOrAStampSwitchedOff) {
    auto zero = TextStamp("AB", 1, 0, 50);
    Priv(zero)->StampMark.Size = 0;
    auto noFace = TextStamp("AB", 1, 0, 50);
    // No metrics resource has id 4000, so the text output gives up and the page prints without the
    // stamp.
    Priv(noFace)->StampMark.FontId = 4000;
    auto off = TextStamp("AB", 1, 0, 50);
    Priv(off)->StampFlags = 0;
    for (auto* dm : {&zero, &noFace, &off}) {
        auto out = Print(2, *dm);
        EXPECT_EQ(CountLines(out, "GS 0 roF"), 0u);
        EXPECT_TRUE(StampChars(out).empty());
        EXPECT_EQ(CountLines(out, "FF"), 2u);
    }
}

TEST(StampFont, SelectCommandOfTheMetricsStaysInsideThem) {
    // Uses the driver module's own font 17 so the metrics parser is tested on a real resource.
    HMODULE module = LoadLibraryA("gfx351.dll");
    ASSERT_NE(module, nullptr);
    auto* pfm = static_cast<BYTE*>(NVGetResource(module, 17, NV_RT_FONTMETRICS));
    ASSERT_NE(pfm, nullptr);
    const DWORD size = static_cast<DWORD>(GlobalSize(pfm));
    WORD len = 0, ctt = 0;
    const BYTE* cmd = _GetPFMInfo(pfm, size, &len, &ctt);
    ASSERT_NE(cmd, nullptr);
    const std::string select(reinterpret_cast<const char*>(cmd), len);
    // A select command begins with the GS byte 0x1D.
    EXPECT_EQ(select.substr(0, 1), "\x1d");
    EXPECT_NE(select.find("ssF"), std::string::npos) << select;
    // Metrics cut short anywhere never give a command reaching past them.
    for (DWORD cut = 0; cut < size; ++cut) {
        std::vector<BYTE> part(pfm, pfm + cut);
        const BYTE* p = _GetPFMInfo(part.data(), cut, &len, &ctt);
        if (p) {
            EXPECT_LE(p + len, part.data() + cut) << cut;
        }
    }
    GlobalFree(pfm);
    FreeLibrary(module);
}

// A width table whose last character code lies below the first wraps
// round (modulo 256): the selection command is found after it.
TEST(StampFont, WidthTableOfWrappedCodesIsSkippedModulo256) {
    // In each tuple n equals ((last - first) mod 256) + 2; for example, 0xF0 to 0x10 gives 32 + 2
    // = 34. The extension table is placed right after those 2n bytes.
    for (auto [first, last, n] : {std::tuple{0x20, 0xFF, 225}, {0xF0, 0x10, 34}, {0x32, 0x04, 212}}) {
        std::vector<BYTE> r(58 + 2 * n + 100, 0);
        auto put32 = [&](size_t at, DWORD v) { std::memcpy(&r[at], &v, 4); };
        r[26] = 1;
        r[32] = BYTE(first);
        r[33] = BYTE(last);
        // The driver information sits just after the extension table, and the select string 32
        // bytes after that.
        const DWORD ext = 58 + 2 * n, dri = ext + 32, sel = dri + 32;
        put32(ext + 24, dri);
        r[dri + 12] = 2;
        put32(dri + 20, sel);
        r[sel + 4] = 5;
        std::memcpy(&r[sel + 6], "\x1D" "1ssF", 5);
        WORD len = 0, ctt = 0;
        const BYTE* cmd = _GetPFMInfo(r.data(), DWORD(r.size()), &len, &ctt);
        ASSERT_NE(cmd, nullptr) << first << "-" << last;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(cmd), len), "\x1D" "1ssF");
        EXPECT_EQ(ctt, 2);
    }
}

// A DWORD as four little-endian characters, for building BMP bytes and expected payloads.
std::string U32(DWORD v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
    return s;
}

// The spool side learns a bitmap stamp's settings once, in a fixed order,
// and then the grey mode its raster is to be written in.
TEST(StampBitmap, SettingsReachTheSpoolSideInOrder) {
    struct Case {
        const char* what;
        DWORD flDevice;
        DWORD tgx3;
        WORD modelFlags;
        const char* mode;  // the closing command, nullptr for none
    } cases[] = {
        {"TGX graphics mode", NV_FLDEV_TGX, 0, 0, "<UMD 250/257>"},
        {"printer halftoning in TGX", 0, 1, 0x800, "<UMD 250/257>"},
        {"grey model without TGX", 0, 0, 0x800, "<UMD 250/261>"},
        {"neither", 0, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BlockRecorder r;
        auto devp = std::make_unique<DEVDATA>();
        DEVDATA& dev = *devp;
        r.StartJob();
        dev.Chnl = r.ch;
        dev.flDevice = c.flDevice;
        dev.bTGXMode3 = c.tgx3;
        dev.PrinterStatus.wModelFlags = c.modelFlags;
        dev.PrinterStatus.ptPrintable = {4720, 6776};
        dev.PrinterStatus.wXRes = dev.PrinterStatus.wYRes = 600;
        dev.PrinterStatus.lZoom[4] = 80;
        dev.PrinterStatus.lZoom[5] = 90;
        std::strcpy(dev.PrinterStatus.szStampPath, "C:\\stamp.bmp");
        ASSERT_EQ(NVStampSetBitmap(&dev), 1);
        NVFlushChnl(&dev.Chnl);
        std::vector<std::string> umd, data;
        for (const std::string& b : r.blocks) {
            // Only blocks whose first byte is 2 are command blocks, and their payload starts at
            // byte 9.
            if (b.empty() || b[0] != 2) continue;
            umd.push_back(BlockRecorder::Stream1(b));
            data.push_back(b.substr(9));
        }
        std::vector<std::string> want = {"<UMD 250/251>", "<UMD 250/252>", "<UMD 250/253>", "<UMD 250/262>",
                                         "<UMD 250/254>", "<UMD 250/255>", "<UMD 250/256>"};
        if (c.mode) want.push_back(c.mode);
        ASSERT_EQ(umd, want);
        EXPECT_EQ(data[0], U32(4720) + U32(6776));
        // 600 dots per inch, little-endian, is 0x0258.
        EXPECT_EQ(data[1], std::string("\x58\x02", 2));
        EXPECT_EQ(data[3], U32(80) + U32(90));
        EXPECT_EQ(data[4].size(), 24u);
        // The whole StampMark array is sent, 286 bytes, whatever the stamp's text length.
        EXPECT_EQ(data[5].size(), 286u);
        EXPECT_EQ(data[6], std::string("C:\\stamp.bmp", 13));  // with its NUL
        if (c.mode) {
            // The closing mode command carries no payload.
            EXPECT_TRUE(data[7].empty());
        }
    }
}

TEST_F(StampJob, BitmapStampFramedAroundTheSpoolSidesRaster) {
    // A 16 x 16 1-bit BMP, black on white.
    std::string bits;
    // Each 16-pixel 1-bit row is two bytes padded to four, so the pixel data is 64 bytes.
    for (int y = 0; y < 16; ++y) bits += std::string{char(0xF0), char(0x0F), 0, 0};
    std::string bmp = "BM" + U32(14 + 40 + 8 + 64) + U32(0) + U32(14 + 40 + 8);
    // Planes 1, bit count 1, no compression, image size 64, and 2 used colours (white then black).
    bmp += U32(40) + U32(16) + U32(16) + std::string{1, 0, 1, 0} + U32(0) + U32(64) + U32(0) + U32(0) + U32(2) + U32(0);
    bmp += std::string{char(255), char(255), char(255), 0, 0, 0, 0, 0} + bits;
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    // The process id keeps parallel test runs from sharing the file.
    const std::string path = std::string(dir) + "stampdraw" + std::to_string(getpid()) + ".bmp";
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD done = 0;
    WriteFile(h, bmp.data(), static_cast<DWORD>(bmp.size()), &done, nullptr);
    CloseHandle(h);
    auto Bitmap = [&](const std::string& file) {
        auto dm = DefaultDevmode();
        NVPrivate* p = Priv(dm);
        p->StampFlags = NV_STAMP_ON;
        p->StampMark.Kind = 0;
        p->StampMark.Bits = 0;
        p->StampMark.Size = 30;
        std::strcpy(p->StampBitmapFile, file.c_str());
        return dm;
    };
    auto dm = Bitmap(path);
    auto out = Print(2, dm);
    // Each page: the set-up commands, the raster between them, tone back.
    EXPECT_EQ(CountLines(out, "GS 9;600;600 drE"), 2u);
    EXPECT_EQ(CountLines(out, "GS 3;136 wfE"), 2u);
    const size_t setup = Find(out, "GS 9;600;600 drE");
    ASSERT_LT(setup + 2, out.size());
    // The line after the resolution command is the spool side's raster.
    EXPECT_NE(out[setup + 1].find("bct{I"), std::string::npos) << out[setup + 1];
    EXPECT_EQ(CountLines(out, "GS ecrI"), 2u);
    // A file that cannot be loaded prints nothing of the stamp.
    auto missing = Bitmap(std::string(dir) + "no-such-stamp.bmp");
    out = Print(1, missing);
    // A missing file prints no stamp set-up at all, yet the page still feeds.
    EXPECT_EQ(CountLines(out, "GS 9;600;600 drE"), 0u);
    EXPECT_EQ(CountLines(out, "GS 3;136 wfE"), 0u);
    EXPECT_EQ(CountLines(out, "FF"), 1u);
    DeleteFileA(path.c_str());
}

// A stamp file the job cannot read leaves the pages unstamped but printed,
// and says why once a job: on standard error and in the job's record.
TEST_F(StampJob, RefusedStampFileIsReportedOnceAndThePagesPrint) {
    // A 4 x 4 bitmap of 3 bits a pixel, which no BMP reader takes.
    std::string bmp = "BM" + U32(14 + 40 + 16) + U32(0) + U32(14 + 40);
    // Bit count 3 (the bytes 1, 0, 3, 0 are planes 1 and bit count 3) is a kind the decoder
    // refuses.
    bmp += U32(40) + U32(4) + U32(4) + std::string{1, 0, 3, 0} + U32(0) + U32(16) + U32(0) + U32(0) + U32(0) + U32(0);
    bmp += std::string(16, '\0');
    const std::string path = dir_ + "/odd.bmp";
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD done = 0;
    WriteFile(h, bmp.data(), static_cast<DWORD>(bmp.size()), &done, nullptr);
    CloseHandle(h);
    auto dm = DefaultDevmode();
    NVPrivate* p = Priv(dm);
    p->StampFlags = NV_STAMP_ON;
    p->StampMark.Kind = 0;
    p->StampMark.Size = 30;
    std::strcpy(p->StampBitmapFile, path.c_str());
    testing::internal::CaptureStderr();
    auto out = Print(3, dm);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(CountLines(out, "FF"), 3u);
    EXPECT_EQ(CountLines(out, "GS 9;600;600 drE"), 0u);  // no stamp set-up
    const std::string why = "the stamp file " + path +
                            " is left out: 3 bits a pixel with compression 0 is not a kind of bitmap it takes";
    // The warning appears once on standard error even though the job has three pages.
    EXPECT_EQ(said, "warning: " + why + "\n");
    auto jobs = delvo::spooler::Jobs("Laser");
    ASSERT_FALSE(jobs.empty());
    // The job still counts as printed: the reason goes into its status text, not its error.
    EXPECT_EQ(jobs.back().status, static_cast<uint32_t>(JOB_STATUS_PRINTED));
    EXPECT_EQ(jobs.back().statusText, why);
    EXPECT_EQ(jobs.back().error, "");
}

TEST_F(StampJob, DelvoPrintWithATextStamp) {
    std::string delvo = DelvoProgram();
    if (delvo.empty()) GTEST_SKIP() << "the delvo program is not built";
    std::string file = dir_ + "/stamped.prn";
    int status = -1;
    std::string said =
        RunCommand(delvo + " print --printer Laser --pages 2 --stamp 'TOP SECRET' --out '" + file + "'", &status);
    ASSERT_EQ(status, 0) << said;
    std::vector<std::string> lines = DecodedLines(delvo, file, &status);
    ASSERT_EQ(status, 0);
    auto chars = StampChars(lines);
    std::string text;
    for (const Char& c : chars) text += c.c;
    // The space in "TOP SECRET" gets no character line, so two pages give the letters twice.
    EXPECT_EQ(text, "TOPSECRETTOPSECRET");  // the space advances without a character
    EXPECT_EQ(CountLines(lines, "FF"), 2u);
    // An empty stamp text makes the command fail with a non-zero status.
    RunCommand(delvo + " print --printer Laser --stamp '' 2>/dev/null", &status);
    EXPECT_NE(status, 0);
}

}  // namespace
