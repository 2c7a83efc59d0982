// `delvo printer show NAME` run as a user runs it: the printer's working
// devmode and device property as readable settings.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <string>
#include "settings_fixture.h"
#include "render/delvo_program_test_support.h"

namespace {

class PrinterShow : public SettingsFixture {
protected:
    // The delvo program beside the driver directory of this build.
    static std::string program() { return DelvoProgramPath(); }
    // The shell command that runs it.
    static std::string command() { return DelvoProgram(); }
    std::string show(const std::string& printer) { return run("printer show '" + printer + "'"); }
    std::string run(const std::string& args) {
        FILE* p = popen((command() + " " + args + " 2>&1").c_str(), "r");
        std::string out;
        char buf[512];
        while (p && fgets(buf, sizeof buf, p))
            out += buf;
        if (p)
            status_ = pclose(p);
        return out;
    }
    int status_ = -1;
};

TEST_F(PrinterShow, PrintsTheWorkingSettings) {
    struct stat st;
    if (program().empty() || stat(program().c_str(), &st) != 0)
        GTEST_SKIP() << "the delvo program is not built";

    // Delvo-B with a stored devmode (landscape, 3 copies, two pages per
    // sheet) and a stored property with more memory and an optional source.
    std::vector<BYTE> dm = defDevmode(2);
    DEVMODEW* d = (DEVMODEW*)dm.data();
    d->dmOrientation = DMORIENT_LANDSCAPE;
    d->dmCopies = 3;
    NVPriv(d)->LayoutFlags |= NVLAYOUT_NUP;
    ASSERT_TRUE(delvo::spooler::SetDevmode("P2", dm));
    NVDeviceProperty prop = {};
    NVGetDefProperty(module_, &prop, model(2), formBase(open("P2"), 2));
    prop.Memory = 20480;
    prop.OptSourceCount = 1;
    prop.OptSources[0] = 2;
    storeProperty("P2", &prop, sizeof prop);

    const std::string out = show("P2");
    EXPECT_EQ(status_, 0) << out;
    for (const char* line : {"settings (NT 3.51 driver, stored devmode of 1316 bytes):",
                             "  paper:        A4 210 x 297 mm (form 9), 210.0 x 297.0 mm",
                             "  orientation:  landscape", "  copies:       3, collate off",
                             "  resolution:   600 dpi (code -4)", "  layout:       simplex, two pages per sheet",
                             "installed options (stored device property, version 1597):",
                             "  memory:           20480 KB", "  duplex unit:      installed",
                             "  optional sources: Lower Cassette (2)", "    Paper Tray (3): A4 210 x 297 mm"})
        EXPECT_NE(out.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << out;

    // Without stored values: the model's defaults.
    const std::string def = show("P5");
    EXPECT_NE(def.find("default devmode of 1316 bytes"), std::string::npos) << def;
    EXPECT_NE(def.find("  resolution:   600 dpi (code -3)\n"), std::string::npos) << def;
    EXPECT_NE(def.find("  memory:           16384 KB\n"), std::string::npos) << def;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST_F(PrinterShow, DamagedStoredSettingsAreReplacedByDefaultsAndSaidOnce) {
    struct stat st;
    if (program().empty() || stat(program().c_str(), &st) != 0)
        GTEST_SKIP() << "the delvo program is not built";

    // A devmode cut to 72 bytes whose header still claims 188 + 1128, and a
    // halftone value short of its 132 bytes.
    std::vector<BYTE> dm = defDevmode(2);
    dm.resize(72);
    ASSERT_TRUE(delvo::spooler::SetDevmode("P2", dm));
    const BYTE ht[100] = {};
    ASSERT_EQ(SetPrinterDataW(open("P2"), (LPWSTR)u"NVCurDevHTInfo", REG_BINARY, (LPBYTE)ht, sizeof ht), 0u);

    const std::string out = show("P2");
    EXPECT_EQ(status_, 0) << out;
    EXPECT_NE(out.find("settings (NT 3.51 driver, default devmode of 1316 bytes):"), std::string::npos) << out;
    const std::string warning = "delvo printer show: warning: the stored devmode, halftone data of \"P2\" are "
                                "damaged; the model's defaults are used\n";
    EXPECT_EQ(Count(out, warning), 1u) << out;
    EXPECT_EQ(Count(out, "warning"), 1u) << out;

    // A job through the driver takes the defaults too, and says so once.
    for (const std::string stamp : {"", " --stamp DRAFT"}) {
        const std::string said = run("print --printer P2 --out '" + dir_ + "/out.prn'" + stamp);
        EXPECT_EQ(status_, 0) << said;
        EXPECT_EQ(Count(said, "delvo print: warning: the stored devmode, halftone data of \"P2\" are damaged"), 1u)
            << said;
        EXPECT_EQ(Count(said, "warning"), 1u) << said;
        EXPECT_NE(said.find("printed job"), std::string::npos) << said;
    }

    // Undamaged records raise no warning.
    EXPECT_EQ(Count(show("P5"), "warning"), 0u);
}

TEST_F(PrinterShow, ShowsTheStampThatWillPrint) {
    struct stat st;
    if (program().empty() || stat(program().c_str(), &st) != 0)
        GTEST_SKIP() << "the delvo program is not built";
    struct Case {
        WORD kind;
        const char* text;
        const char* expected;
        const char* absent;
    };
    // A bitmap stamp keeps the text of an earlier text stamp, which does not
    // print; a text stamp is kept in the ANSI code page and shown as text,
    // its control characters escaped.
    const Case cases[] = {
        {0, "Leftover", "  watermark:    bitmap /srv/stamps/logo.bmp\n", "Leftover"},
        {1, "\xDC" "ber\x1B[2J", "  watermark:    \"\xC3\x9C" "ber\\x1B[2J\"\n", "logo.bmp"},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> dm = defDevmode(2);
        NVPrivate* p = NVPriv((DEVMODEW*)dm.data());
        p->StampFlags = 0x0100;
        p->StampMark.Kind = c.kind;
        std::snprintf(p->StampMark.Text, sizeof p->StampMark.Text, "%s", c.text);
        std::snprintf(p->StampBitmapFile, sizeof p->StampBitmapFile, "/srv/stamps/logo.bmp");
        ASSERT_TRUE(delvo::spooler::SetDevmode("P2", dm));
        const std::string out = show("P2");
        EXPECT_EQ(status_, 0) << out;
        EXPECT_NE(out.find(c.expected), std::string::npos) << out;
        EXPECT_EQ(out.find(c.absent), std::string::npos) << out;
    }
}

}  // namespace
