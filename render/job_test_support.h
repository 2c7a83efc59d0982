// A job through the graphics engine, gfx351 and the spooler to a file port,
// for tests that draw with the application's calls and read what reached
// the printer.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <windows.h>

#include "decode.h"
#include "delvo/printer_testing.h"
#include "delvo/spooler_admin.h"
#include "platform/store/test_store.h"
#include "win/winddi.h"

class PrintedJob : public TempStore {
protected:
    void SetUp() override {
        TempStore::SetUp();
        if (HasFatalFailure()) return;
        AddPrinter("Laser", "Norva Delvo-A Advanced");
    }
    void TearDown() override {
        if (dc_) DeleteDC(dc_);
        delvo::spooler::hooks::Clear();
        TempStore::TearDown();
    }
    void AddPrinter(const std::string& name, const std::string& model) {
        std::string error;
        ASSERT_TRUE(delvo::spooler::AddFilePrinter(dir_, name, model, &error)) << error;
    }
    // Opens the printer, starts a document and its first page.
    HDC Start(const std::u16string& printer = u"Laser", const DEVMODEW* dm = nullptr) {
        printer_ = std::string(printer.begin(), printer.end());
        dc_ = CreateDCW(nullptr, printer.c_str(), nullptr, dm);
        EXPECT_NE(dc_, nullptr) << GetLastError();
        if (!dc_) return nullptr;
        DOCINFOW di{sizeof(DOCINFOW), u"Test", nullptr, nullptr, 0};
        EXPECT_GT(StartDocW(dc_, &di), 0);
        EXPECT_GT(StartPage(dc_), 0);
        return dc_;
    }
    // Ends the page and the document; the port's bytes.
    std::string FinishRaw() {
        if (!dc_) return {};
        EXPECT_GT(EndPage(dc_), 0);
        EXPECT_GT(EndDoc(dc_), 0);
        EXPECT_TRUE(DeleteDC(dc_));
        dc_ = nullptr;
        std::ifstream f(delvo::spooler::FilePortOf(dir_, printer_), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    std::vector<std::string> Finish() { return NVDecodeStream(FinishRaw()); }
    std::string printer_;
    HDC dc_ = nullptr;
};
