// Test fixture of the user interface: the settings model's fixture with
// this library's module, a driver directory of the test's own and the
// tag-file store registered in-process.
#pragma once
#include <cstdio>
#include <string>
#include <vector>
#include "common/settings_fixture.h"
#include "delvo/platform_config.h"
#include "recstore.h"
#include "uidata.h"

namespace {

// The settings model's fixture (spooler store, models module, printers
// "P1", "P2", "P5") with this library's own module and a driver directory
// of the test's own.
class UiFixture : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        oldDriverDir_ = delvo::config::DriverDirectory();
        delvo::config::SetDriverDirectory(dir_);
        delvo::config::SetUserLangID(0x0409);
        NVUiSetModule(module_);
        DelvoRegisterModule("NVRECSTORE.DLL", NVRecStoreModuleTable());
    }
    void TearDown() override {
        DelvoRegisterModule("NVRECSTORE.DLL", nullptr);
        delvo::config::SetDriverDirectory(oldDriverDir_);
        delvo::config::SetUserLangID(0x0409);
        SettingsFixture::TearDown();
    }

    // A file in the driver directory, as a Windows path.
    std::string driverFile(const std::string& name) {
        return delvo::config::ToWindowsPath(dir_) + "\\" + name;
    }
    void touchDriverFile(const std::string& name) {
        FILE* f = fopen((dir_ + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fclose(f);
    }
    // The model's default property stored as the printer's.
    NVDeviceProperty storeDefaultProperty(const std::string& printer, int id) {
        HANDLE h = open(printer);
        NVDeviceProperty prop = {};
        NVGetDefProperty(NVUiModule(), &prop, model(id), formBase(h, id));
        EXPECT_TRUE(NVSetPrinterData(h, &prop));
        return prop;
    }
    // A devmode as DrvDocumentProperties hands it out.
    std::vector<BYTE> docDevmode(const std::string& printer, const DEVMODEW* in = nullptr) {
        std::vector<BYTE> out(NVUiDevmodeSize(), 0xEE);
        EXPECT_EQ(DrvDocumentProperties(nullptr, open(printer), nullptr, (DEVMODEW*)out.data(), (DEVMODEW*)in,
                                        in ? DM_IN_BUFFER | DM_OUT_BUFFER : DM_OUT_BUFFER),
                  IDOK);
        return out;
    }

    std::string oldDriverDir_;
};

inline DEVMODEW* DM(std::vector<BYTE>& v) { return (DEVMODEW*)v.data(); }

}  // namespace
