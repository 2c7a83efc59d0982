// Test fixture of the user interface: a fresh spooler store and driver
// directory per test, the model resources as this library's module, the
// tag-file store registered in-process, and a printer per model ("P1",
// "P2", "P5").
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <string>
#include <vector>
#include "delvo/platform_config.h"
#include "delvo/spooler_admin.h"
#include "delvo/store.h"
#include "common/models/model_resources.h"
#include "recstore.h"
#include "uidata.h"

namespace {

const char* const kModelNames[] = {nullptr, "Norva Delvo-A Advanced", "Norva Delvo-B Advanced", nullptr, nullptr,
                                   "Norva Delvo-C Advanced"};

inline std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        char dir[] = "/tmp/delvo-ui-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        setenv("DELVO_STORE", (dir_ + "/store.db").c_str(), 1);
        delvo::store::Reopen();
        delvo::spooler::ResetStore();
        oldDriverDir_ = delvo::config::DriverDirectory();
        delvo::config::SetDriverDirectory(dir_);
        delvo::config::SetUserLangID(0x0409);
        NVUiSetModule(DelvoModuleFromTable("ui351.dll", NVModelResourceTable()));
        ASSERT_NE(NVUiModule(), nullptr);
        DelvoRegisterModule("NVRECSTORE.DLL", NVRecStoreModuleTable());
        for (int id : {1, 2, 5}) {
            delvo::spooler::PrinterSpec spec;
            spec.name = "P" + std::to_string(id);
            spec.model = kModelNames[id];
            spec.port = "FILE:";
            ASSERT_TRUE(delvo::spooler::AddPrinter(spec));
        }
    }
    void TearDown() override {
        for (HANDLE h : handles_)
            ClosePrinter(h);
        DelvoRegisterModule("NVRECSTORE.DLL", nullptr);
        delvo::config::SetDriverDirectory(oldDriverDir_);
        delvo::config::SetUserLangID(0x0409);
        delvo::store::Reopen();
        unsetenv("DELVO_STORE");
        (void)!system(("rm -rf '" + dir_ + "'").c_str());
    }

    HANDLE open(const std::string& name) {
        std::u16string n = wide(name);
        HANDLE h = nullptr;
        EXPECT_TRUE(OpenPrinterW((LPWSTR)n.c_str(), &h, nullptr)) << name;
        handles_.push_back(h);
        return h;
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
    NVDeviceProperty storeDefaultProperty(const std::string& printer, int model) {
        HANDLE h = open(printer);
        auto* m = (NVModelInfo*)NVGetResource(NVUiModule(), WORD(model), NV_RT_MODELINFO);
        NVFormBase* fb = NVGetFormBase(NVUiModule(), h, m);
        NVDeviceProperty prop = {};
        NVGetDefProperty(NVUiModule(), &prop, m, fb);
        EXPECT_TRUE(NVSetPrinterData(h, &prop));
        GlobalFree(fb);
        GlobalFree(m);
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

    std::string dir_;
    std::string oldDriverDir_;
    std::vector<HANDLE> handles_;
};

inline DEVMODEW* DM(std::vector<BYTE>& v) { return (DEVMODEW*)v.data(); }

}  // namespace
