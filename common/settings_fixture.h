// Test fixture of the settings model: a fresh spooler store per test, the
// model resources as a module and a printer per model ("P1", "P2", "P5").
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <string>
#include <vector>
#include "delvo/spooler_admin.h"
#include "delvo/store.h"
#include "devmode.h"
#include "formbase.h"
#include "models/model_resources.h"
#include "property.h"
#include "resources.h"
#include "win/spool.h"

namespace {

// Indexed by model id. Ids 3 and 4 have no model, so their slots are null and no printer is made
// for them.
const char* const kModelNames[] = {nullptr, "Norva Delvo-A Advanced", "Norva Delvo-B Advanced", nullptr, nullptr,
                                   "Norva Delvo-C Advanced"};

// Widens byte by byte, so only ASCII text comes through unchanged.
std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A fresh spooler store per test, the model resources as a module, and a
// printer per model ("P1", "P2", "P5").
class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the template must be a writable array.
        char dir[] = "/tmp/delvo-settings-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        // The path is set before Reopen so that the store opens the fresh file in this test's
        // directory.
        setenv("DELVO_STORE", (dir_ + "/store.db").c_str(), 1);
        delvo::store::Reopen();
        delvo::spooler::ResetStore();
        module_ = DelvoModuleFromTable("models.dll", NVModelResourceTable());
        ASSERT_NE(module_, nullptr);
        // Printers are named P plus the model id.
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
        for (void* p : blocks_)
            GlobalFree(p);
        // Puts the generation back to kNVGenNT351, so a test that switched to NT 4.0 does not
        // affect the next test.
        NVSetGeneration(kNVGenNT351);
        delvo::store::Reopen();
        unsetenv("DELVO_STORE");
        (void)!system(("rm -rf '" + dir_ + "'").c_str());
    }

    HANDLE open(const std::string& name) {
        std::u16string n = wide(name);
        HANDLE h = nullptr;
        // EXPECT rather than ASSERT, so the handle is still recorded for TearDown even when it is
        // null.
        EXPECT_TRUE(OpenPrinterW((LPWSTR)n.c_str(), &h, nullptr)) << name;
        handles_.push_back(h);
        return h;
    }
    // Records non-null blocks for GlobalFree in TearDown and passes the pointer through.
    template <typename T>
    T* keep(T* block) {
        if (block)
            blocks_.push_back(block);
        return block;
    }
    // Each call makes a new copy of the model record, freed at TearDown.
    const NVModelInfo* model(int id) { return keep((NVModelInfo*)NVGetResource(module_, id, NV_RT_MODELINFO)); }
    NVFormBase* formBase(HANDLE printer, int id) { return keep(NVGetFormBase(module_, printer, model(id))); }

    // The default devmode of the model's printer, in the current generation.
    std::vector<BYTE> defDevmode(int id, LPCWSTR name = nullptr) {
        HANDLE h = open("P" + std::to_string(id));
        // Sized for the current generation's public part plus the private part; the 0xCC fill
        // shows any byte the builder leaves unwritten.
        std::vector<BYTE> dm(NVGen().dmSize + NV_PRIVATE_SIZE, 0xCC);
        EXPECT_TRUE(NVGetDefDevmode(module_, (DEVMODEW*)dm.data(), model(id), h, formBase(h, id), name));
        return dm;
    }

    void storeProperty(const std::string& printer, const void* data, DWORD size) {
        HANDLE h = open(printer);
        // ASSERT here returns only from this helper; the calling test goes on.
        ASSERT_EQ(SetPrinterDataW(h, (LPWSTR)NV_PROPERTY_VALUE, REG_BINARY, (LPBYTE)data, size), 0u);
    }

    std::string dir_;
    HMODULE module_ = nullptr;
    std::vector<HANDLE> handles_;
    std::vector<void*> blocks_;
};

inline std::u16string wstr(const WCHAR* s) { return std::u16string((const char16_t*)s); }

}  // namespace
