// The capability records gfx351 answers at DrvEnablePDEV, driven as the
// engine drives them: for each model and a few settings.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "common/defaults.h"
#include "common/devmode.h"
#include "common/formbase.h"
#include "common/property.h"
#include "delvo/printer_testing.h"
#include "delvo/spooler_admin.h"
#include "delvo/store_testing.h"
#include "geometry.h"
#include "gfx.h"
#include "win/winddi.h"

namespace {

namespace sp = delvo::spooler;

// Each test runs against a temporary spooler store holding printers A, B and C, one per model,
// with gfx351.dll loaded and its DrvEnableDriver table in ded_. The helpers call the driver's
// entry points from that table, and the tests also call exported driver routines directly with the
// loaded module.
class Caps : public ::testing::Test {
protected:
    // A failed ASSERT here returns from SetUp, and gtest then skips the test body. The store must
    // exist before the printers are added to it.
    void SetUp() override {
        ASSERT_FALSE(store_.dir().empty());
        // The short names are the printer names the tests open as u"A", u"B" and u"C"; the second
        // member is the model each is installed with.
        for (auto [name, model] : {std::pair{"A", "Norva Delvo-A Advanced"}, std::pair{"B", "Norva Delvo-B Advanced"},
                                   std::pair{"C", "Norva Delvo-C Advanced"}})
            ASSERT_TRUE(sp::AddFilePrinter(store_.dir(), name, model));
        mod_ = LoadLibraryA("gfx351.dll");
        ASSERT_NE(mod_, nullptr);
        // The && stops before the call when the export is missing. A zero return from
        // DrvEnableDriver also fails the fixture.
        auto enable =
            reinterpret_cast<PFN_DrvEnableDriver>(reinterpret_cast<void*>(GetProcAddress(mod_, "DrvEnableDriver")));
        ASSERT_TRUE(enable && enable(DDI_DRIVER_VERSION_351, sizeof ded_, &ded_));
    }
    void TearDown() override {
        FreeLibrary(mod_);
    }
    template <class F>
    F Entry(ULONG index) {
        // Linear scan of the driver's function table; the first entry with the asked index wins,
        // and nullptr comes back when the driver lists none.
        for (ULONG i = 0; i < ded_.c; i++)
            if (ded_.pdrvfn[i].iFunc == index) return reinterpret_cast<F>(reinterpret_cast<void*>(ded_.pdrvfn[i].pfn));
        return nullptr;
    }
    // 1316 bytes is the 188-byte public devmode plus the 1128 bytes of driver extra used in the
    // custom-paper test. The routine resolves the printer's id, then its model record and form
    // base, and lets the driver fill its default devmode from them.
    std::vector<BYTE> DefaultDevmode(const char16_t* printer) {
        std::vector<BYTE> dm(1316);
        HANDLE h = nullptr;
        EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(printer), &h, nullptr));
        int id = _GetPrinterID(mod_, h);
        auto* model = static_cast<NVModelInfo*>(NVGetResource(mod_, static_cast<WORD>(id), NV_RT_MODELINFO));
        NVFormBase* fb = model ? NVGetFormBase(mod_, h, model) : nullptr;
        // EXPECT rather than ASSERT so the frees and ClosePrinter below still run and the buffer
        // is returned even on failure.
        EXPECT_TRUE(fb && NVGetDefDevmode(mod_, reinterpret_cast<DEVMODEW*>(dm.data()), model, h, fb, printer));
        // The model record and the form base are global-memory blocks the caller owns.
        if (fb) GlobalFree(fb);
        if (model) GlobalFree(model);
        ClosePrinter(h);
        return dm;
    }
    // Enables a device of the printer with the devmode and returns its records.
    bool Enable(const char16_t* printer, std::vector<BYTE>* dm, GDIINFO* gi, DEVINFO* di) {
        // A null dm lets the driver choose its own defaults; otherwise the caller's devmode buffer
        // is passed as is.
        HANDLE h = nullptr;
        if (!OpenPrinterW(const_cast<LPWSTR>(printer), &h, nullptr)) return false;
        HSURF patterns[6];
        // Mutable copies, since DrvEnablePDEV takes non-const string pointers; data and addr are
        // empty.
        std::u16string name = printer, data = u"", addr = u"";
        DHPDEV pdev = Entry<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV)(
            dm ? reinterpret_cast<DEVMODEW*>(dm->data()) : nullptr, addr.data(), 6, patterns, sizeof *gi,
            reinterpret_cast<ULONG*>(gi), sizeof *di, di, data.data(), name.data(), h);
        // The PDEV is disabled at once: only the GDIINFO and DEVINFO it filled are kept.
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
        // For equal X and Y resolution the diagonal aspect is about 1.414 times it: 600 * 1414 /
        // 1000 = 848.
        EXPECT_EQ(gi.ulAspectXY, dpi * 1414 / 1000);
        // At 600 dpi the style step is 600 / 50 = 12.
        EXPECT_EQ(gi.denStyleStep, static_cast<LONG>(dpi / 50));
        // Printable width in millimetres. For A: 254 * 4720 / 6000 truncates to 199, and (19900 +
        // 50) / 100 is still 199, because the division already dropped the fraction.
        EXPECT_EQ(gi.ulHorzSize, ((254 * gi.ulHorzRes / (dpi * 10)) * 100 + 50) / 100);
        // Margins are equal on both sides: 4720 + 2 * 120 = 4960 for A, the same physical width
        // GETPHYSPAGESIZE returns.
        EXPECT_EQ(gi.szlPhysSize.cx, static_cast<LONG>(gi.ulHorzRes) + 2 * gi.ptlPhysOffset.x);
        EXPECT_EQ(gi.szlPhysSize.cy, static_cast<LONG>(gi.ulVertRes) + 2 * gi.ptlPhysOffset.y);
        EXPECT_EQ(gi.ulPanningHorzRes, gi.ulHorzRes);
        EXPECT_LE(gi.ulHTPatternSize, 15u);
        EXPECT_EQ(gi.ciDevice.Red.x, 6380);  // no stored halftone information: the defaults
        // Bit 0x8 is masked off, so either value of it passes.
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
    // 4960 physical dots less two 120-dot offsets.
    EXPECT_EQ(gi.ulHorzRes, 4720u);  // A4 at 600 dpi less the model's margins
    EXPECT_EQ(gi.ulVertRes, 6776u);
    EXPECT_EQ(gi.ptlPhysOffset.x, 120);
    EXPECT_EQ(gi.ulHorzSize, 199u);
}

TEST_F(Caps, LandscapeNupAndScale) {
    GDIINFO base;
    DEVINFO di;
    ASSERT_TRUE(Enable(u"A", nullptr, &base, &di));

    // Each variant starts from a fresh default devmode, so an earlier edit does not carry over.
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
    // N-up shrinks the resolution too: 600 * 69 / 100 = 414, and (100 * 414 + 50) / 100 leaves
    // 414.
    ASSERT_TRUE(Enable(u"A", &dm, &gi, &di));
    // Two portrait pages side by side: 69 percent of each.
    EXPECT_EQ(gi.ulHorzRes, 69u * 4720 / 100);
    EXPECT_EQ(gi.ulVertRes, 69u * 6776 / 100);
    EXPECT_EQ(gi.ulLogPixelsX, (100u * (600 * 69 / 100) + 50) / 100);

    dm = DefaultDevmode(u"A");
    pub = reinterpret_cast<DEVMODEW*>(dm.data());
    // Scale changes only the logical resolution and the size in millimetres, not the device width.
    pub->dmScale = 50;
    ASSERT_TRUE(Enable(u"A", &dm, &gi, &di));
    EXPECT_EQ(gi.ulHorzRes, base.ulHorzRes);
    EXPECT_EQ(gi.ulLogPixelsX, (50u * 600 + 50) / 100);
    // Half scale doubles the reported width: 199 * 100 / 50 gives 398, the +25 being half of the
    // divisor.
    EXPECT_EQ(gi.ulHorzSize, ((254u * 4720 / 6000) * 100 + 25) / 50);
}

TEST_F(Caps, ForeignDevmodesAreMergedIntoThePrintersOwn) {
    GDIINFO base;
    DEVINFO di;
    ASSERT_TRUE(Enable(u"A", nullptr, &base, &di));
    enum Kind { Own, NoMark, OtherVersion, PublicOnly, OlderWhole, OlderUnknown };
    struct Case {
        const char* what;
        Kind kind;
        bool scaled;     // the caller's scale was taken (used unchanged or copied whole)
        bool landscape;  // the caller's orientation was taken
    } cases[] = {
        {"own generation with the mark", Own, true, true},
        {"own size without the mark", NoMark, false, true},
        {"another devmode version", OtherVersion, false, true},
        {"public part only", PublicOnly, false, true},
        {"older driver of the same layout", OlderWhole, true, true},
        {"older driver of no known layout", OlderUnknown, false, false},  // nothing of it is trusted
    };
    // Every case asks for landscape at scale 50 and then breaks one property; scaled and landscape
    // record which of the two the driver kept.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto dm = DefaultDevmode(u"A");
        auto* pub = reinterpret_cast<DEVMODEW*>(dm.data());
        pub->dmOrientation = 2;
        pub->dmFields |= DM_ORIENTATION;  // honoured by a merge
        pub->dmScale = 50;                // a merge takes no scale
        // Clears the four bytes at NV_OWN_MARK_OFFSET in the private part that follows the public
        // devmode.
        if (c.kind == NoMark) std::memset(dm.data() + pub->dmSize + NV_OWN_MARK_OFFSET, 0, 4);
        if (c.kind == OtherVersion) pub->dmSpecVersion = 0x400;
        // With no driver extra only the public fields remain.
        if (c.kind == PublicOnly) pub->dmDriverExtra = 0;
        if (c.kind == OlderWhole) pub->dmDriverVersion = 1596;
        if (c.kind == OlderUnknown) pub->dmDriverVersion = 1570;
        GDIINFO gi;
        ASSERT_TRUE(Enable(u"A", &dm, &gi, &di));
        EXPECT_EQ(gi.ulHorzRes, c.landscape ? base.ulVertRes : base.ulHorzRes);
        EXPECT_EQ(gi.ulLogPixelsX, c.scaled ? (50u * 600 + 50) / 100 : base.ulLogPixelsX);
    }
}

TEST_F(Caps, WideA4ShrinksThePage) {
    // None of the three models lists paper 518, so its measure is taken
    // directly from a form base that holds it.
    auto* model = static_cast<NVModelInfo*>(NVGetResource(mod_, 1, NV_RT_MODELINFO));
    auto* table = static_cast<NVPaperTableHeader*>(NVGetResource(mod_, NV_PAPERTABLE_ID, NV_RT_PAPERTABLE));
    ASSERT_TRUE(model && table);
    ASSERT_EQ(model->wResY, 600);
    // The vector zero-fills the rows, so every field besides the two ids stays zero.
    std::vector<BYTE> fbBuf(sizeof(NVFormBase) + 3 * sizeof(NVFormRow));
    auto* fb = reinterpret_cast<NVFormBase*>(fbBuf.data());
    fb->Count = 3;
    NVFormRows(fb)[0].FormId = NVFormRows(fb)[0].PrinterPaperId = 9;
    NVFormRows(fb)[1].FormId = NVFormRows(fb)[1].PrinterPaperId = 518;
    NVFormRows(fb)[2].FormId = NVFormRows(fb)[2].PrinterPaperId = 256;
    // Each call builds a new DEVDATA with only paper, orientation and a 600-dpi resolution set,
    // runs _GetPaperMeasure against model 1 and the three-row form base, and returns a copy of the
    // resulting status.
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
    // Compares the wide paper's landscape printable height with its portrait printable width.
    EXPECT_EQ(wideLand.ptPrintable.y, wideTall.ptPrintable.x - 80);  // printable height loses 80 dots
    EXPECT_EQ(wideLand.ptPrintOffset.x, a4Land.ptPrintOffset.x);
    // Both resources are global-memory blocks; fbBuf frees itself.
    GlobalFree(table);
    GlobalFree(model);
}

TEST_F(Caps, StoredHalftoneInformation) {
    GDIINFO base;
    DEVINFO di;
    ASSERT_TRUE(Enable(u"A", nullptr, &base, &di));  // nothing stored: the defaults
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"A"), &h, nullptr));
    struct Case {
        const char* what;
        DWORD size;        // bytes stored
        DWORD pattern;     // stored pattern size index
        bool stored;       // the stored colour information is used
        ULONG wantPattern;  // 0: the default one
    } cases[] = {
        {"exact record", 132, 3, true, 3},
        {"largest pattern size", 132, 15, true, 15},
        {"pattern size 16", 132, 16, true, 5},
        {"pattern size far out of range", 132, 0xFFFFFFFF, true, 5},
        {"one byte short", 131, 3, false, 0},
        {"one byte long", 133, 3, false, 0},
        {"empty value", 0, 3, false, 0},
    };
    // Each case overwrites the stored value, so no earlier case leaks into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Four spare bytes keep the buffer non-empty for the zero-size case, while only c.size
        // bytes are stored.
        std::vector<BYTE> value(c.size + 4);
        NVDevHTInfo ht = NVDefDevHTInfo;
        ht.HTPatternSize = c.pattern;
        ht.ColorInfo.Red.x = 7000;
        std::memcpy(value.data(), &ht, std::min<size_t>(sizeof ht, value.size()));
        ASSERT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(u"NVCurDevHTInfo"), REG_BINARY, value.data(), c.size),
                  DWORD(ERROR_SUCCESS));
        GDIINFO gi;
        ASSERT_TRUE(Enable(u"A", nullptr, &gi, &di));
        // Only a value of exactly 132 bytes is taken; one byte more or less, or none, gives the
        // defaults.
        EXPECT_EQ(gi.ciDevice.Red.x, c.stored ? 7000 : 6380);
        // Any stored pattern index above 15, as 16 or 0xFFFFFFFF, yields pattern size 5.
        EXPECT_EQ(gi.ulHTPatternSize, c.wantPattern ? c.wantPattern : base.ulHTPatternSize);
    }
    ClosePrinter(h);
}

TEST_F(Caps, CustomPapersFormBaseAndSources) {
    auto* model = static_cast<NVModelInfo*>(NVGetResource(mod_, 1, NV_RT_MODELINFO));
    ASSERT_NE(model, nullptr);
    // Letter, A4, a stored custom size of A4's measure, another custom size
    // and the user-defined row, which is always last.
    std::vector<BYTE> fbBuf(sizeof(NVFormBase) + 5 * sizeof(NVFormRow));
    auto* fb = reinterpret_cast<NVFormBase*>(fbBuf.data());
    fb->Count = 5;
    const struct {
        WORD id;
        DWORD w, l;
    } rows[] = {{1, 2159, 2794}, {9, 2100, 2970}, {1001, 2100, 2970}, {1002, 1500, 2000}, {256, 2100, 2970}};
    // Ids from 256 up are given printer paper id 256, the user-defined one.
    for (int i = 0; i < 5; i++) {
        NVFormRow& r = NVFormRows(fb)[i];
        r.FormId = rows[i].id;
        r.PrinterPaperId = rows[i].id < 256 ? rows[i].id : 256;
        r.Width = rows[i].w;
        r.Length = rows[i].l;
    }
    // A custom size of a predefined paper's measure takes that paper's id;
    // predefined papers and sizes no paper has keep theirs.
    struct SameCase {
        WORD id, want;
        BOOL replaced;
    } same[] = {
        {1001, 9, TRUE}, {256, 9, TRUE}, {1002, 1002, FALSE}, {9, 9, FALSE}, {1, 1, FALSE}, {1500, 1500, FALSE},
    };
    // Traces: 1001 and 256 both measure 2100 x 2970 like row 9, so they become 9; 1002 at 1500 x
    // 2000 matches no predefined row; 1500 is in no row and is left unchanged.
    for (const SameCase& c : same) {
        WORD id = c.id;
        EXPECT_EQ(_CheckSizeSameAsPredefine(&id, fb), c.replaced) << c.id;
        EXPECT_EQ(id, c.want) << c.id;
    }

    // The form base grows only by the custom sizes of the devmode.
    struct AddCase {
        short paper;
        WORD zoomPaper;
        WORD added;
    } adds[] = {{9, 1, 0}, {1, 9, 0}, {256, 9, 1}, {9, 1002, 1}, {256, 1001, 2}};
    // Each custom size adds one row: a paper of 256 adds the devmode's own size and a zoom paper
    // of 1000 or more adds the zoom size, so 256 with 1001 adds two and 9 with 1 adds none, giving
    // nullptr.
    for (const AddCase& c : adds) {
        SCOPED_TRACE(std::to_string(c.paper) + "/" + std::to_string(c.zoomPaper));
        std::vector<BYTE> dmBuf(1316);
        auto* dm = reinterpret_cast<DEVMODEW*>(dmBuf.data());
        // 188 + 1128 = 1316, the whole buffer.
        dm->dmSize = 188;
        dm->dmDriverExtra = 1128;
        dm->dmPaperSize = c.paper;
        dm->dmPaperWidth = 1500;
        dm->dmPaperLength = 2000;
        NVPriv(dm)->ZoomPaper = c.zoomPaper;
        NVPriv(dm)->ZoomCustomUnit = 1;
        NVPriv(dm)->ZoomCustomWidth = 1200;
        NVPriv(dm)->ZoomCustomLength = 1800;
        NVFormBase* more = _AddedFormBase(fb, model, dm);
        if (!c.added) {
            EXPECT_EQ(more, nullptr);
            continue;
        }
        ASSERT_NE(more, nullptr);
        ASSERT_EQ(+more->Count, fb->Count + c.added);
        const NVFormRow* r = NVFormRows(more);
        EXPECT_EQ(+r[more->Count - 1].FormId, NV_FORM_USER);  // the user-defined row stays last
        // New rows start where the old user-defined row stood, at the old count less one, and
        // carry printer paper id 256 and flag 0x10.
        const NVFormRow& first = r[fb->Count - 1];
        EXPECT_EQ(+first.PrinterPaperId, NV_FORM_USER);
        EXPECT_TRUE(first.Flags & 0x10);
        if (c.paper == NV_FORM_USER) {
            EXPECT_EQ(+first.FormId, NV_FORM_USER);
            EXPECT_EQ(+first.Width, 1500u);
            EXPECT_EQ(+first.Length, 2000u);
        }
        if (c.zoomPaper >= 1000) {
            // The zoom row sits just before the user-defined row, holding the zoom width and
            // length in unit 1.
            const NVFormRow& zoom = r[more->Count - 2];
            EXPECT_EQ(+zoom.FormId, c.zoomPaper);
            EXPECT_EQ(+zoom.Width, 1200u);
            EXPECT_EQ(+zoom.Length, 1800u);
            EXPECT_EQ(+zoom.Name[0], 1);
        }
        GlobalFree(more);
    }
    GlobalFree(model);

    // The paper source for a paper: the chosen source when it holds the
    // paper, else the first that does, else the first with any paper.
    std::vector<BYTE> propBuf(NV_PROPERTY_SIZE);
    auto* prop = reinterpret_cast<NVDeviceProperty*>(propBuf.data());
    prop->SourceCount = 4;
    // Source 1 holds no paper, 2 and 4 hold paper 9, and 3 holds paper 1.
    const WORD src[4][2] = {{1, 0}, {2, 9}, {3, 1}, {4, 9}};
    for (int i = 0; i < 4; i++) {
        prop->SourceRows[i].SourceId = src[i][0];
        prop->SourceRows[i].FormId = src[i][1];
    }
    std::vector<BYTE> dmBuf(1316);
    auto* dm = reinterpret_cast<DEVMODEW*>(dmBuf.data());
    struct SourceCase {
        short chosen;
        WORD paper, want;
        WORD count;
    } sources[] = {
        {4, 9, 4, 4},     // the chosen source holds it
        {3, 9, 2, 4},     // the first that holds it
        {1, 9, 2, 4},     // a source without paper is never the answer for a paper
        {2, 11, 2, 4},    // none holds it: the first with a paper
        {1, 11, 1, 1},    // no source has a paper: the chosen one
        {5, 1, 3, 4},
    };
    // Traces: chosen 3 holds paper 1, so paper 9 goes to source 2, the first holding it; with the
    // count cut to 1 only paperless source 1 remains, so it is the answer; chosen 5 is in no row,
    // so paper 1 goes to source 3.
    for (const SourceCase& c : sources) {
        dm->dmDefaultSource = c.chosen;
        prop->SourceCount = c.count;
        EXPECT_EQ(_ChangeSource(prop, dm, c.paper, nullptr), c.want) << c.chosen << "/" << c.paper;
    }
}

TEST_F(Caps, EscapesCheckTheirBuffers) {
    // A is one of the file printers added in SetUp.
    HDC dc = CreateDCW(nullptr, u"A", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DWORD esc = SETCOPYCOUNT;
    EXPECT_EQ(ExtEscape(dc, QUERYESCSUPPORT, 4, reinterpret_cast<LPCSTR>(&esc), 0, nullptr), 1);
    esc = 99;
    EXPECT_EQ(ExtEscape(dc, QUERYESCSUPPORT, 4, reinterpret_cast<LPCSTR>(&esc), 0, nullptr), 0);
    // The query needs a four-byte escape number; two bytes are refused.
    EXPECT_EQ(ExtEscape(dc, QUERYESCSUPPORT, 2, reinterpret_cast<LPCSTR>(&esc), 0, nullptr), 0);
    POINTL pt{};
    EXPECT_EQ(ExtEscape(dc, GETPHYSPAGESIZE, 0, nullptr, sizeof pt, reinterpret_cast<LPSTR>(&pt)), 1);
    EXPECT_EQ(pt.x, 4960);
    // The result needs a whole POINTL; a four-byte output is refused.
    EXPECT_EQ(ExtEscape(dc, GETPHYSPAGESIZE, 0, nullptr, 4, reinterpret_cast<LPSTR>(&pt)), 0);
    WORD copies = 4;
    DWORD now = 0;
    // Input is a two-byte WORD count, output the four-byte count now in force.
    EXPECT_EQ(ExtEscape(dc, SETCOPYCOUNT, 2, reinterpret_cast<LPCSTR>(&copies), 4, reinterpret_cast<LPSTR>(&now)), 1);
    EXPECT_EQ(now, 4u);
    copies = 0;  // no copies: the count stays
    EXPECT_EQ(ExtEscape(dc, SETCOPYCOUNT, 2, reinterpret_cast<LPCSTR>(&copies), 4, reinterpret_cast<LPSTR>(&now)), 1);
    EXPECT_EQ(now, 4u);
    // A two-byte output is refused even though the input is valid.
    EXPECT_EQ(ExtEscape(dc, SETCOPYCOUNT, 2, reinterpret_cast<LPCSTR>(&copies), 2, reinterpret_cast<LPSTR>(&now)), 0);
    char tech[10] = {};
    EXPECT_EQ(ExtEscape(dc, GETTECHNOLOGY, 0, nullptr, 10, tech), 1);
    EXPECT_STREQ(tech, "Tavlin");
    // The six-character name and its terminator need seven bytes, so a six-byte buffer is refused.
    EXPECT_EQ(ExtEscape(dc, GETTECHNOLOGY, 0, nullptr, 6, tech), 0);
    DeleteDC(dc);
}

}  // namespace
