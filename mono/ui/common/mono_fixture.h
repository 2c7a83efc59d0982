// Test fixture of the Windows 2000 generation: a fresh spooler store, a
// driver directory of the test's own with its data file, the resource
// module registered in-process and one printer per model ("W1", "W2", "W5",
// "W6") with the Windows 2000 driver set.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <cstdio>
#include <string>
#include <vector>
#include "common/models/model_resources500.h"
#include "delvo/platform_config.h"
#include "delvo/spooler_admin.h"
#include "delvo/store.h"
#include "mono/ui/common/modkeys.h"
#include "mono/ui/common/monolib.h"
#include "win/module_table.h"
#include "win/spool.h"

namespace {

// Indexed by model id; ids 0, 3 and 4 have no model and hold null.
const char* const kMonoModelNames[] = {nullptr, "Norva Delvo-A Advanced", "Norva Delvo-B Advanced", nullptr,
                                       nullptr, "Norva Delvo-C Advanced", "Norva Delvo-D Advanced"};
// The models of the Windows 2000 driver set; 6 is the high-end one.
const int kMonoModels[] = {1, 2, 5, 6};

// Written as delvo.dat in the test's driver directory at every SetUp. Tests overwrite it to change
// keys, since the module-key reader rereads it on each call.
const char kDefaultDataFile[] =
    "[User Mode Printer Driver Information]\n"
    "ResourceModule=DLVRES.DLL\n"
    "UserIFModule=uimono.dll\n"
    "UserIFModuleHighEnd=uimonoh.dll\n"
    "UIResourceModule=DLVUIRES.DLL\n"
    "UIResourceModuleHighend=DLVUIRESH.DLL\n"
    "TagFileModule=NVTAG500.DLL\n"
    "Form3Module=NVOVLAY.DLL\n"
    "HelpFile=delvo.hlp\n"
    "HelpFileS=delvo2.hlp\n"
    "DispMsgModule=nvdispmsg\n"
    "UMDModule=dsplmod.dll\n"
    "UMDModuleNT4=dsplmod.dll\n";

// Widens byte by byte, which is right only for ASCII text such as the printer and model names
// here.
inline std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class MonoFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so dir holds the created directory's name.
        char dir[] = "/tmp/delvo-mono-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        // The store path is set before Reopen, so the reopened store lives in the temporary
        // directory.
        setenv("DELVO_STORE", (dir_ + "/store.db").c_str(), 1);
        delvo::store::Reopen();
        delvo::spooler::ResetStore();
        // Kept so TearDown can restore the driver directory for later tests.
        oldDriverDir_ = delvo::config::DriverDirectory();
        delvo::config::SetDriverDirectory(dir_);
        delvo::config::SetUserLangID(0x0409);
        // Registered before LoadLibraryA so that the name resolves to the in-process resource
        // table.
        DelvoRegisterModule("DLVRES.DLL", NVModelResourceTable500());
        writeDataFile(kDefaultDataFile);
        res_ = LoadLibraryA("DLVRES.DLL");
        ASSERT_NE(res_, nullptr);
        // Creates printers W1, W2, W5 and W6, one per model id in kMonoModels.
        for (int id : kMonoModels)
            addPrinter("W" + std::to_string(id), kMonoModelNames[id]);
    }
    void TearDown() override {
        // Closes every handle open() handed out, then frees every kept block, before the module
        // and settings are restored.
        for (HANDLE h : handles_)
            ClosePrinter(h);
        for (void* p : blocks_)
            GlobalFree(p);
        FreeLibrary(res_);
        DelvoRegisterModule("DLVRES.DLL", nullptr);
        delvo::config::SetDriverDirectory(oldDriverDir_);
        delvo::config::SetUserLangID(0x0409);
        delvo::store::Reopen();
        unsetenv("DELVO_STORE");
        (void)!system(("rm -rf '" + dir_ + "'").c_str());
    }

    // Port defaults to FILE:. Every printer gets the Windows 2000 driver set, whose data file is
    // the one writeDataFile writes.
    void addPrinter(const std::string& name, const char* model, const std::string& port = "FILE:") {
        delvo::spooler::PrinterSpec spec;
        spec.name = name;
        spec.model = model;
        spec.port = port;
        spec.files = delvo::spooler::FilesOf(delvo::spooler::Generation::Win2000);
        ASSERT_TRUE(delvo::spooler::AddPrinter(spec));
    }
    void writeDataFile(const std::string& text) {
        FILE* f = fopen((dir_ + "/delvo.dat").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fputs(text.c_str(), f);
        fclose(f);
    }
    // The Windows form of the temporary directory, which prefixes every expected module path.
    std::string winDir() { return delvo::config::ToWindowsPath(dir_); }

    // Each call opens a new handle even for the same printer, and records it for TearDown.
    HANDLE open(const std::string& name) {
        std::u16string n = Wide(name);
        HANDLE h = nullptr;
        EXPECT_TRUE(OpenPrinterW((LPWSTR)n.c_str(), &h, nullptr)) << name;
        handles_.push_back(h);
        return h;
    }
    template <typename T>
    T* keep(T* block) {
        if (block)
            blocks_.push_back(block);
        return block;
    }
    const NVModelInfo500* model(int id) {
        // Each call loads and keeps a fresh copy of the model record.
        return keep((NVModelInfo500*)NVLoadResourceData(res_, WORD(id), NV500_RT_MODELINFO));
    }
    const NVPaperTable500* paperTable() {
        return keep((NVPaperTable500*)NVLoadResourceData(res_, NV500_PAPERTABLE_ID, NV500_RT_PAPERTABLE));
    }
    NVPaperList500* paperList(int id) { return keep(NVBuildPaperList(res_, open("W" + std::to_string(id)), model(id))); }
    Devmode500 defDevmode(int id) {
        Devmode500 dm = {};
        EXPECT_TRUE(NVLoadDefDevmode(res_, WORD(id), &dm));
        return dm;
    }
    DeviceProperty500 defProperty(int id) {
        DeviceProperty500 p = {};
        EXPECT_TRUE(NVLoadDefProperty(res_, &p, WORD(id)));
        return p;
    }
    // Corrects dm as a request of printer W<id> would.
    void correct(int id, Devmode500& dm, const DeviceProperty500* prop = nullptr) {
        DeviceProperty500 p = prop ? *prop : defProperty(id);
        // Uses the model's default property unless one is passed, and opens a new handle and paper
        // list for every correction.
        NVCorrectDevmode(res_, model(id), &dm, &p, open("W" + std::to_string(id)), paperList(id), paperTable());
    }

    std::string dir_, oldDriverDir_;
    HMODULE res_ = nullptr;
    std::vector<HANDLE> handles_;
    std::vector<void*> blocks_;
};

// Reads a NUL-terminated UTF-16 string so it can be compared with u"" literals.
inline std::u16string WStr(const WCHAR* s) { return std::u16string((const char16_t*)s); }

}  // namespace
