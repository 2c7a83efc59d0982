// delvo print on an NT 4.0 printer: gfx40k through the engine, the spooler
// and spl40 to the port, read back by delvo decode; with a bitmap limit that
// makes the engine band a bit-image page.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <windows.h>

#include "common/devmode.h"
#include "common/formbase.h"
#include "delvo/spooler_admin.h"
#include "delvo/store_testing.h"
#include "delvo_program_test_support.h"
#include "devmode40_test_support.h"
#include "gfx.h"

namespace {

namespace sp = delvo::spooler;

class Print40Cli : public ::testing::Test {
protected:
    void SetUp() override {
        delvo_ = DelvoProgram();
        if (delvo_.empty()) GTEST_SKIP() << "the delvo program is not built";
        dir_ = store_.dir();
        ASSERT_FALSE(dir_.empty());
        sp::PrinterSpec spec;
        spec.name = "Laser40";
        spec.model = "Norva Delvo-A Advanced";
        spec.port = "FILE:" + dir_ + "/port.prn";
        spec.files = sp::FilesOf(sp::Generation::Nt40);
        std::string error;
        ASSERT_TRUE(sp::AddPrinter(spec, &error)) << error;
        HANDLE h = nullptr;
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Laser40"), &h, nullptr));
        const std::u16string spl = u"spl40.dll";
        SetPrinterDataW(h, const_cast<LPWSTR>(u"SPLUserModePrinterDriver"), REG_SZ,
                        reinterpret_cast<LPBYTE>(const_cast<char16_t*>(spl.c_str())), DWORD((spl.size() + 1) * 2));
        ClosePrinter(h);
    }
    std::vector<std::string> PrintAndDecode(const std::string& options, const std::string& file) {
        int status = -1;
        const std::string said =
            RunCommand(delvo_ + " print --printer Laser40 " + options + " --out '" + dir_ + "/" + file + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << said;
        std::vector<std::string> lines = DecodedLines(delvo_, dir_ + "/" + file, &status);
        EXPECT_EQ(status, 0);
        return lines;
    }
    // Stores the NT 4.0 model default with bit-image printing on.
    void StoreBitImageDevmode() {
        std::vector<BYTE> dm = DefaultDevmode40("gfx40k.dll", u"Laser40");
        NVPriv(reinterpret_cast<DEVMODEW*>(dm.data()))->OptionFlags |= 0x2;
        ASSERT_TRUE(sp::SetDevmode("Laser40", std::vector<uint8_t>(dm.begin(), dm.end())));
    }
    static size_t Count(const std::vector<std::string>& lines, const std::string& tail) {
        return size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.size() >= tail.size() && l.compare(l.size() - tail.size(), tail.size(), tail) == 0;
        }));
    }
    delvo::store::ScopedTempStore store_;
    std::string delvo_, dir_;
};

TEST_F(Print40Cli, SamplePagePrintsThroughGfx40kAndSpl40) {
    const std::vector<std::string> lines = PrintAndDecode("--sample yes", "sample.prn");
    EXPECT_EQ(Count(lines, "FF"), 1u);
    EXPECT_GE(Count(lines, " sp{E"), 1u);   // the hatches, as gfx351 sends them
    for (const std::string& l : lines) EXPECT_EQ(l.find("UMD"), std::string::npos) << l;
}

TEST_F(Print40Cli, BitImagePageBandedByTheLimitPrintsTheSameRaster) {
    StoreBitImageDevmode();
    const std::vector<std::string> whole = PrintAndDecode("--sample yes", "whole.prn");
    // A third of the page's bitmap: the band is halved twice.
    const std::vector<std::string> banded = PrintAndDecode("--sample yes --bitmap-limit 1500000", "banded.prn");
    EXPECT_GT(Count(whole, " brI") + Count(whole, " bi{I"), 0u);
    EXPECT_EQ(Count(banded, "FF"), 1u);
    EXPECT_NE(whole, banded);  // the raster is cut at the bands' edges
    EXPECT_EQ(whole.back(), banded.back());
}

// A 16 x 16 picture, 24 bits, black on white: a filled square in its middle.
std::string SquareBmp() {
    const int w = 16, h = 16, stride = w * 3;
    std::string b = "BM";
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; i++) b += char(v >> (8 * i));
    };
    auto u16 = [&](uint16_t v) {
        b += char(v);
        b += char(v >> 8);
    };
    u32(54 + stride * h);
    u32(0);
    u32(54);
    u32(40);
    u32(w);
    u32(h);
    u16(1);
    u16(24);
    u32(0);
    u32(stride * h);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) b += std::string(3, (x >= 4 && x < 12 && y >= 4 && y < 12) ? '\0' : '\xff');
    return b;
}

TEST_F(Print40Cli, BitmapStampReachesThePort) {
    const std::string bmp = dir_ + "/square.bmp";
    {
        FILE* f = fopen(bmp.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::string b = SquareBmp();
        fwrite(b.data(), 1, b.size(), f);
        fclose(f);
    }
    const std::vector<std::string> plain = PrintAndDecode("", "plain.prn");
    const std::vector<std::string> stamped = PrintAndDecode("--stamp-bitmap '" + bmp + "'", "stamped.prn");
    // The spool side put the picture between the stamp's frame commands.
    EXPECT_GT(stamped.size(), plain.size());
    EXPECT_GT(Count(stamped, "rI") + Count(stamped, "{I"), Count(plain, "rI") + Count(plain, "{I"));
    for (const std::string& l : stamped) EXPECT_EQ(l.find("UMD"), std::string::npos) << l;
}

}  // namespace
