// Jobs through the graphics engine, gfx351 and the spooler to a file port,
// printed with the printer's settings or with a test's changes to the
// model's default devmode; the port's bytes read back and decoded.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <windows.h>

#include "common/devmode.h"
#include "common/formbase.h"
#include "decode.h"
#include "gfx.h"
#include "job_test_support.h"

// How often a line occurs in a decoded stream.
inline size_t CountLines(const std::vector<std::string>& v, const std::string& s) {
    size_t n = 0;
    for (const std::string& line : v) n += line == s;
    return n;
}

class SettingsJob : public PrintedJob {
protected:
    std::string Port(const std::string& name = "Laser") {
        std::ifstream f(delvo::spooler::FilePortOf(dir_, name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // The model's default devmode of a printer, for a test to change.
    std::vector<BYTE> DefaultDevmode(const std::u16string& printer = u"Laser") {
        std::vector<BYTE> dm(1316);
        HMODULE mod = LoadLibraryA("gfx351.dll");
        HANDLE h = nullptr;
        EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &h, nullptr));
        int id = _GetPrinterID(mod, h);
        auto* model = static_cast<NVModelInfo*>(NVGetResource(mod, static_cast<WORD>(id), NV_RT_MODELINFO));
        NVFormBase* fb = model ? NVGetFormBase(mod, h, model) : nullptr;
        EXPECT_TRUE(fb && NVGetDefDevmode(mod, reinterpret_cast<DEVMODEW*>(dm.data()), model, h, fb, printer.c_str()));
        if (fb) GlobalFree(fb);
        if (model) GlobalFree(model);
        ClosePrinter(h);
        FreeLibrary(mod);
        return dm;
    }
    static NVPrivate* Priv(std::vector<BYTE>& dm) { return NVPriv(reinterpret_cast<DEVMODEW*>(dm.data())); }
    static DEVMODEW* Pub(std::vector<BYTE>& dm) { return reinterpret_cast<DEVMODEW*>(dm.data()); }
    // Prints n pages, each drawn by draw (empty without it), with the
    // devmode (the printer's own when none is given); the decoded output of
    // the printer's file port.
    std::vector<std::string> Print(int pages, const DEVMODEW* dm = nullptr, const std::u16string& printer = u"Laser",
                                   const std::function<void(HDC)>& draw = {}) {
        HDC dc = CreateDCW(nullptr, printer.c_str(), nullptr, dm);
        EXPECT_NE(dc, nullptr) << GetLastError();
        if (!dc) return {};
        DOCINFOW di{sizeof(DOCINFOW), u"Report", nullptr, nullptr, 0};
        EXPECT_GT(StartDocW(dc, &di), 0);
        for (int i = 0; i < pages; i++) {
            EXPECT_GT(StartPage(dc), 0);
            if (draw) draw(dc);
            EXPECT_GT(EndPage(dc), 0);
        }
        EXPECT_GT(EndDoc(dc), 0);
        EXPECT_TRUE(DeleteDC(dc));
        return NVDecodeStream(Port(std::string(printer.begin(), printer.end())));
    }
    std::vector<std::string> Print(int pages, std::vector<BYTE>& dm, const std::function<void(HDC)>& draw = {}) {
        return Print(pages, Pub(dm), u"Laser", draw);
    }
};
