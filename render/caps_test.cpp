// The capability records gfx351 answers at DrvEnablePDEV, driven as the
// engine drives them: for each model and a few settings.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <memory>
#include <string>
#include <vector>
#include "common/devmode.h"
#include "delvo/printer_testing.h"
#include "delvo/spooler_admin.h"
#include "delvo/store_testing.h"
#include "geometry.h"
#include "gfx.h"
#include "win/winddi.h"

namespace {

namespace sp = delvo::spooler;

class Caps : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(store_.dir().empty());
        for (auto [name, model] : {std::pair{"A", "Norva Delvo-A Advanced"}, std::pair{"B", "Norva Delvo-B Advanced"},
                                   std::pair{"C", "Norva Delvo-C Advanced"}})
            ASSERT_TRUE(sp::AddFilePrinter(store_.dir(), name, model));
        mod_ = LoadLibraryA("gfx351.dll");
        ASSERT_NE(mod_, nullptr);
        auto enable =
            reinterpret_cast<PFN_DrvEnableDriver>(reinterpret_cast<void*>(GetProcAddress(mod_, "DrvEnableDriver")));
        ASSERT_TRUE(enable && enable(DDI_DRIVER_VERSION_351, sizeof ded_, &ded_));
    }
    void TearDown() override {
        FreeLibrary(mod_);
    }
    template <class F>
    F Entry(ULONG index) {
        for (ULONG i = 0; i < ded_.c; i++)
            if (ded_.pdrvfn[i].iFunc == index) return reinterpret_cast<F>(reinterpret_cast<void*>(ded_.pdrvfn[i].pfn));
        return nullptr;
    }
    std::vector<BYTE> DefaultDevmode(const char16_t* printer) {
        std::vector<BYTE> dm(1316);
        HANDLE h = nullptr;
        EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(printer), &h, nullptr));
        int id = _GetPrinterID(mod_, h);
        auto* model = static_cast<NVModelInfo*>(NVGetResource(mod_, static_cast<WORD>(id), NV_RT_MODELINFO));
        NVFormBase* fb = model ? NVGetFormBase(mod_, h, model) : nullptr;
        EXPECT_TRUE(fb && NVGetDefDevmode(mod_, reinterpret_cast<DEVMODEW*>(dm.data()), model, h, fb, printer));
        if (fb) GlobalFree(fb);
        if (model) GlobalFree(model);
        ClosePrinter(h);
        return dm;
    }
    // Enables a device of the printer with the devmode and returns its records.
    bool Enable(const char16_t* printer, std::vector<BYTE>* dm, GDIINFO* gi, DEVINFO* di) {
        HANDLE h = nullptr;
        if (!OpenPrinterW(const_cast<LPWSTR>(printer), &h, nullptr)) return false;
        HSURF patterns[6];
        std::u16string name = printer, data = u"", addr = u"";
        DHPDEV pdev = Entry<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV)(
            dm ? reinterpret_cast<DEVMODEW*>(dm->data()) : nullptr, addr.data(), 6, patterns, sizeof *gi,
            reinterpret_cast<ULONG*>(gi), sizeof *di, di, data.data(), name.data(), h);
        if (pdev) Entry<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(pdev);
        ClosePrinter(h);
        return pdev != nullptr;
    }
    delvo::store::ScopedTempStore store_;
    HMODULE mod_ = nullptr;
    DRVENABLEDATA ded_{};
};

TEST_F(Caps, RecordsOfEachModel) {
    for (const char16_t* printer : {u"A", u"B", u"C"}) {
        GDIINFO gi;
        DEVINFO di;
        ASSERT_TRUE(Enable(printer, nullptr, &gi, &di));
        EXPECT_EQ(gi.ulVersion, 0x63Du);
        EXPECT_EQ(gi.ulTechnology, 2u);
        EXPECT_EQ(gi.cBitsPixel, 1u);
        EXPECT_EQ(gi.ulNumColors, 2u);
        EXPECT_EQ(gi.flTextCaps, 0x1BD5u);
        EXPECT_EQ(gi.flHTFlags, 2u);
        // Default A4 portrait at the model's default resolution, scale 100.
        const ULONG dpi = gi.ulLogPixelsX;
        EXPECT_TRUE(dpi == 300 || dpi == 600 || dpi == 1200) << dpi;
        EXPECT_EQ(gi.ulLogPixelsY, dpi);
        EXPECT_EQ(gi.ulAspectX, dpi);
        EXPECT_EQ(gi.ulAspectXY, dpi * 1414 / 1000);
        EXPECT_EQ(gi.denStyleStep, static_cast<LONG>(dpi / 50));
        EXPECT_EQ(gi.ulHorzSize, ((254 * gi.ulHorzRes / (dpi * 10)) * 100 + 50) / 100);
        EXPECT_EQ(gi.szlPhysSize.cx, static_cast<LONG>(gi.ulHorzRes) + 2 * gi.ptlPhysOffset.x);
        EXPECT_EQ(gi.szlPhysSize.cy, static_cast<LONG>(gi.ulVertRes) + 2 * gi.ptlPhysOffset.y);
        EXPECT_EQ(gi.ulPanningHorzRes, gi.ulHorzRes);
        EXPECT_LE(gi.ulHTPatternSize, 15u);
        EXPECT_EQ(gi.ciDevice.Red.x, 6380);  // no stored halftone information: the defaults
        EXPECT_EQ(di.flGraphicsCaps & ~0x8u, 0x537u);
        EXPECT_EQ(di.iDitherFormat, static_cast<ULONG>(BMF_24BPP));
        EXPECT_EQ(di.cxDither, 0);
        EXPECT_NE(di.hpalDefault, nullptr);
        EXPECT_EQ(di.lfAnsiFixFont.lfPitchAndFamily, 0x31);
        EXPECT_EQ(di.lfAnsiVarFont.lfHeight, di.lfDefaultFont.lfHeight);
    }
    GDIINFO gi;
    DEVINFO di;
    ASSERT_TRUE(Enable(u"A", nullptr, &gi, &di));
    EXPECT_EQ(gi.ulHorzRes, 4720u);  // A4 at 600 dpi less the model's margins
    EXPECT_EQ(gi.ulVertRes, 6776u);
    EXPECT_EQ(gi.ptlPhysOffset.x, 120);
    EXPECT_EQ(gi.ulHorzSize, 199u);
}

TEST_F(Caps, LandscapeNupAndScale) {
    GDIINFO base;
    DEVINFO di;
    ASSERT_TRUE(Enable(u"A", nullptr, &base, &di));

    auto dm = DefaultDevmode(u"A");
    auto* pub = reinterpret_cast<DEVMODEW*>(dm.data());
    pub->dmOrientation = 2;
    GDIINFO gi;
    ASSERT_TRUE(Enable(u"A", &dm, &gi, &di));
    EXPECT_EQ(gi.ulHorzRes, base.ulVertRes);
    EXPECT_EQ(gi.ulVertRes, base.ulHorzRes);

    dm = DefaultDevmode(u"A");
    NVPrivate* pv = NVPriv(reinterpret_cast<DEVMODEW*>(dm.data()));
    pv->LayoutFlags |= NVLAYOUT_NUP;
    pv->NupKind = 1;
    pv->NupOrder = 4;
    ASSERT_TRUE(Enable(u"A", &dm, &gi, &di));
    // Two portrait pages side by side: 69 percent of each.
    EXPECT_EQ(gi.ulHorzRes, 69u * 4720 / 100);
    EXPECT_EQ(gi.ulVertRes, 69u * 6776 / 100);
    EXPECT_EQ(gi.ulLogPixelsX, (100u * (600 * 69 / 100) + 50) / 100);

    dm = DefaultDevmode(u"A");
    pub = reinterpret_cast<DEVMODEW*>(dm.data());
    pub->dmScale = 50;
    ASSERT_TRUE(Enable(u"A", &dm, &gi, &di));
    EXPECT_EQ(gi.ulHorzRes, base.ulHorzRes);
    EXPECT_EQ(gi.ulLogPixelsX, (50u * 600 + 50) / 100);
    EXPECT_EQ(gi.ulHorzSize, ((254u * 4720 / 6000) * 100 + 25) / 50);
}

TEST_F(Caps, WideA4ShrinksThePage) {
    // None of the three models lists paper 518, so its measure is taken
    // directly from a form base that holds it.
    auto* model = static_cast<NVModelInfo*>(NVGetResource(mod_, 1, NV_RT_MODELINFO));
    auto* table = static_cast<NVPaperTableHeader*>(NVGetResource(mod_, NV_PAPERTABLE_ID, NV_RT_PAPERTABLE));
    ASSERT_TRUE(model && table);
    ASSERT_EQ(model->wResY, 600);
    std::vector<BYTE> fbBuf(sizeof(NVFormBase) + 3 * sizeof(NVFormRow));
    auto* fb = reinterpret_cast<NVFormBase*>(fbBuf.data());
    fb->Count = 3;
    NVFormRows(fb)[0].FormId = NVFormRows(fb)[0].PrinterPaperId = 9;
    NVFormRows(fb)[1].FormId = NVFormRows(fb)[1].PrinterPaperId = 518;
    NVFormRows(fb)[2].FormId = NVFormRows(fb)[2].PrinterPaperId = 256;
    auto measure = [&](WORD paper, WORD orientation) {
        auto dev = std::make_unique<DEVDATA>();
        dev->PrinterStatus.wPaperSize = paper;
        dev->PrinterStatus.wOrientation = orientation;
        dev->PrinterStatus.wXRes = dev->PrinterStatus.wYRes = 600;
        EXPECT_TRUE(_GetPaperMeasure(dev.get(), model, fb, table, 1));
        return dev->PrinterStatus;
    };
    PRINTERSTATUS a4 = measure(9, 1), wide = measure(518, 1);
    EXPECT_EQ(wide.ptPrintOffset.x, a4.ptPrintOffset.x - 40);  // 20 dots at 300 dpi, 40 at 600
    EXPECT_EQ(wide.ptPhysPage.x, 2 * wide.ptPrintOffset.x + wide.ptPrintable.x);
    PRINTERSTATUS wideLand = measure(518, 2), a4Land = measure(9, 2);
    PRINTERSTATUS wideTall = measure(518, 1);
    EXPECT_EQ(wideLand.ptPrintable.y, wideTall.ptPrintable.x - 80);  // printable height loses 80 dots
    EXPECT_EQ(wideLand.ptPrintOffset.x, a4Land.ptPrintOffset.x);
    GlobalFree(table);
    GlobalFree(model);
}

TEST_F(Caps, EscapesCheckTheirBuffers) {
    HDC dc = CreateDCW(nullptr, u"A", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DWORD esc = SETCOPYCOUNT;
    EXPECT_EQ(ExtEscape(dc, QUERYESCSUPPORT, 4, reinterpret_cast<LPCSTR>(&esc), 0, nullptr), 1);
    esc = 99;
    EXPECT_EQ(ExtEscape(dc, QUERYESCSUPPORT, 4, reinterpret_cast<LPCSTR>(&esc), 0, nullptr), 0);
    EXPECT_EQ(ExtEscape(dc, QUERYESCSUPPORT, 2, reinterpret_cast<LPCSTR>(&esc), 0, nullptr), 0);
    POINTL pt{};
    EXPECT_EQ(ExtEscape(dc, GETPHYSPAGESIZE, 0, nullptr, sizeof pt, reinterpret_cast<LPSTR>(&pt)), 1);
    EXPECT_EQ(pt.x, 4960);
    EXPECT_EQ(ExtEscape(dc, GETPHYSPAGESIZE, 0, nullptr, 4, reinterpret_cast<LPSTR>(&pt)), 0);
    WORD copies = 4;
    DWORD now = 0;
    EXPECT_EQ(ExtEscape(dc, SETCOPYCOUNT, 2, reinterpret_cast<LPCSTR>(&copies), 4, reinterpret_cast<LPSTR>(&now)), 1);
    EXPECT_EQ(now, 4u);
    copies = 0;  // no copies: the count stays
    EXPECT_EQ(ExtEscape(dc, SETCOPYCOUNT, 2, reinterpret_cast<LPCSTR>(&copies), 4, reinterpret_cast<LPSTR>(&now)), 1);
    EXPECT_EQ(now, 4u);
    EXPECT_EQ(ExtEscape(dc, SETCOPYCOUNT, 2, reinterpret_cast<LPCSTR>(&copies), 2, reinterpret_cast<LPSTR>(&now)), 0);
    char tech[10] = {};
    EXPECT_EQ(ExtEscape(dc, GETTECHNOLOGY, 0, nullptr, 10, tech), 1);
    EXPECT_STREQ(tech, "Tavlin");
    EXPECT_EQ(ExtEscape(dc, GETTECHNOLOGY, 0, nullptr, 6, tech), 0);
    DeleteDC(dc);
}

}  // namespace
