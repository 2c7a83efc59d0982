// `delvo printer show NAME` run as a user runs it: the printer's working
// devmode and device property as readable settings.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <string>
#include "settings_fixture.h"

namespace {

class PrinterShow : public SettingsFixture {
protected:
    // The delvo program beside the driver directory of this build.
    static std::string program() {
        const char* driverDir = getenv("DELVO_DRIVER_DIR");
        return driverDir ? std::string(driverDir) + "/../bin/delvo" : "";
    }
    std::string show(const std::string& printer) {
        FILE* p = popen((program() + " printer show '" + printer + "' 2>&1").c_str(), "r");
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

}  // namespace
