// The graphics engine against a driver of the test's own: the order in which
// it drives the entry points, its checks of the driver's answer, and the
// surface and palette services.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "windows.h"
#include "win/winddi.h"

namespace {

// Each fake entry point appends its name here, so a test can compare the whole sequence of engine
// calls with an expected list.
std::vector<std::string> g_calls;
// SetUp resets this to the 3.51 version for every test; the refusal test lowers it to 0x10001 so
// that the engine turns the driver down.
ULONG g_answerVersion = DDI_DRIVER_VERSION_351;
// EnableDriver records here the version that the engine announces; the first test expects 0x10002.
ULONG g_engineVersion = 0;
// Per-device state: CompletePDEV stores the hdev that EnableSurface needs for EngAssociateSurface,
// and the surface is kept so that DisableSurface can delete it.
struct FakePdev {
    HDEV hdev = nullptr;
    HSURF hsurf = nullptr;
};

// Answers null unless the engine passes buffers the exact size of GDIINFO and DEVINFO and a
// printer handle. The resolution and pixels per inch it fills in come back through GetDeviceCaps
// in the first test.
DHPDEV FakeEnablePDEV(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG cjCaps, ULONG* caps, ULONG cjDev, DEVINFO* di, LPWSTR,
                  LPWSTR, HANDLE hPrinter) {
    g_calls.push_back("EnablePDEV");
    if (cjCaps != sizeof(GDIINFO) || cjDev != sizeof(DEVINFO) || !hPrinter) return nullptr;
    reinterpret_cast<GDIINFO*>(caps)->ulHorzRes = 4720;
    reinterpret_cast<GDIINFO*>(caps)->ulLogPixelsX = 600;
    di->flGraphicsCaps = 0x537;
    // The PDEV is allocated here and deleted by FakeDisablePDEV.
    return reinterpret_cast<DHPDEV>(new FakePdev);
}
void FakeCompletePDEV(DHPDEV p, HDEV hdev) {
    g_calls.push_back("CompletePDEV");
    reinterpret_cast<FakePdev*>(p)->hdev = hdev;
}
HSURF FakeEnableSurface(DHPDEV p) {
    g_calls.push_back("EnableSurface");
    auto* f = reinterpret_cast<FakePdev*>(p);
    f->hsurf = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(p), SIZEL{4720, 6776}, BMF_24BPP);
    // A failed association makes EnableSurface answer null, although the device surface has
    // already been created.
    if (!EngAssociateSurface(f->hsurf, f->hdev, HOOK_BITBLT | HOOK_TEXTOUT)) return nullptr;
    return f->hsurf;
}
void FakeDisableSurface(DHPDEV p) {
    g_calls.push_back("DisableSurface");
    EngDeleteSurface(reinterpret_cast<FakePdev*>(p)->hsurf);
}
void FakeDisablePDEV(DHPDEV p) {
    g_calls.push_back("DisablePDEV");
    delete reinterpret_cast<FakePdev*>(p);
}
// In the expected trace, ResetDCW enables the new PDEV first, then calls this, then tears down the
// old surface and PDEV before completing the new one.
BOOL FakeResetPDEV(DHPDEV, DHPDEV) {
    g_calls.push_back("ResetPDEV");
    return TRUE;
}
BOOL FakeStartDoc(SURFOBJ* so, LPWSTR, DWORD job) {
    // Logs "1" for a positive job id, and "dev" when the surface passed in carries an hdev.
    g_calls.push_back("StartDoc " + std::to_string(job > 0) + (so->hdev ? " dev" : ""));
    return TRUE;
}
BOOL FakeStartPage(SURFOBJ*) {
    g_calls.push_back("StartPage");
    return TRUE;
}
BOOL FakeSendPage(SURFOBJ*) {
    g_calls.push_back("SendPage");
    return TRUE;
}
BOOL FakeEndDoc(SURFOBJ*, FLONG fl) {
    // fl is 0 for an ordinary EndDoc; the test that deletes the DC during a job expects 1 here.
    g_calls.push_back("EndDoc " + std::to_string(fl));
    return TRUE;
}
// The answer encodes its inputs: PASSTHROUGH (19) with 3 bytes gives 19 * 100 + 3 = 1903.
ULONG FakeEscape(SURFOBJ*, ULONG esc, ULONG cjIn, PVOID, ULONG, PVOID) { return esc * 100 + cjIn; }

using engine_test::Fn;

DRVFN g_fns[] = {
    {INDEX_DrvEnablePDEV, Fn(FakeEnablePDEV)},       {INDEX_DrvCompletePDEV, Fn(FakeCompletePDEV)},
    {INDEX_DrvEnableSurface, Fn(FakeEnableSurface)}, {INDEX_DrvDisableSurface, Fn(FakeDisableSurface)},
    {INDEX_DrvDisablePDEV, Fn(FakeDisablePDEV)},     {INDEX_DrvResetPDEV, Fn(FakeResetPDEV)},
    {INDEX_DrvStartDoc, Fn(FakeStartDoc)},           {INDEX_DrvStartPage, Fn(FakeStartPage)},
    {INDEX_DrvSendPage, Fn(FakeSendPage)},           {INDEX_DrvEndDoc, Fn(FakeEndDoc)},
    {INDEX_DrvEscape, Fn(FakeEscape)},
};

// The version is recorded before the size check, so it is kept even when the buffer is refused.
BOOL EnableDriver(ULONG version, ULONG cj, DRVENABLEDATA* ded) {
    g_calls.push_back("EnableDriver");
    g_engineVersion = version;
    if (cj < sizeof *ded) return FALSE;
    ded->iDriverVersion = g_answerVersion;
    // The entry count comes from the array itself, so adding an entry to g_fns needs no other
    // change.
    ded->c = sizeof g_fns / sizeof g_fns[0];
    ded->pdrvfn = g_fns;
    return TRUE;
}
void DisableDriver() { g_calls.push_back("DisableDriver"); }

const DelvoExport kExports[] = {{"DrvEnableDriver", 0, DelvoProc(&EnableDriver)},
                                {"DrvDisableDriver", 0, DelvoProc(&DisableDriver)}};
// The 2 is the number of entries in kExports.
const DelvoModuleTable kTable = {kExports, 2, nullptr, 0, nullptr, 0, nullptr};

class Engine : public engine_test::DriverPrinterTest {
protected:
    // g_calls is cleared after AddDriverPrinter, so only the test's own engine calls are recorded.
    void SetUp() override {
        DriverPrinterTest::SetUp();
        AddDriverPrinter("fakegfx.dll", &kTable, "Fake");
        g_calls.clear();
        g_answerVersion = DDI_DRIVER_VERSION_351;
    }
};

TEST_F(Engine, DrivesTheEntryPointsInOrder) {
    HDC dc = CreateDCW(nullptr, u"Fake", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(g_engineVersion, 0x10002u);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 4720);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 600);
    DOCINFOW di{sizeof(DOCINFOW), u"Doc", nullptr, nullptr, 0};
    EXPECT_GT(StartDocW(dc, &di), 0);
    EXPECT_EQ(StartPage(dc), 1);
    EXPECT_EQ(EndPage(dc), 1);
    // With a null DEVMODE the same DC comes back; the driver gets a fresh PDEV and surface, as the
    // want list shows.
    EXPECT_EQ(ResetDCW(dc, nullptr), dc);
    EXPECT_EQ(ExtEscape(dc, PASSTHROUGH, 3, "abc", 0, nullptr), 1903);
    EXPECT_EQ(EndDoc(dc), 1);
    // The first EndDoc closed the document, so a second one has nothing to end.
    EXPECT_EQ(EndDoc(dc), SP_ERROR);  // no document open
    EXPECT_TRUE(DeleteDC(dc));
    // The handle is gone after the first DeleteDC.
    EXPECT_FALSE(DeleteDC(dc));
    // DisableDriver comes last, after the final PDEV is disabled, when the DC is deleted.
    std::vector<std::string> want = {"EnableDriver", "EnablePDEV",     "CompletePDEV", "EnableSurface",
                                     "StartDoc 1 dev", "StartPage",    "SendPage",     "EnablePDEV",
                                     "ResetPDEV",    "DisableSurface", "DisablePDEV",  "CompletePDEV",
                                     "EnableSurface", "EndDoc 0",      "DisableSurface", "DisablePDEV",
                                     "DisableDriver"};
    EXPECT_EQ(g_calls, want);
}

// A driver that answers a version below the engine's is unloaded at once (EnableDriver then
// DisableDriver) and no PDEV is made.
TEST_F(Engine, RefusesAnOldDriverAndUnknownPrinters) {
    g_answerVersion = 0x10001;
    SetLastError(0);
    EXPECT_EQ(CreateDCW(nullptr, u"Fake", nullptr, nullptr), nullptr);
    std::vector<std::string> want = {"EnableDriver", "DisableDriver"};
    EXPECT_EQ(g_calls, want);
    // A name with no printer behind it sets ERROR_INVALID_PRINTER_NAME.
    EXPECT_EQ(CreateDCW(nullptr, u"Nobody", nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
    EXPECT_EQ(StartPage(nullptr), SP_ERROR);
}

TEST_F(Engine, AbortedDocumentAndDeleteDuringAJob) {
    HDC dc = CreateDCW(nullptr, u"Fake", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOW di{sizeof(DOCINFOW), u"Doc", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &di), 0);
    EXPECT_EQ(StartDocW(dc, &di), SP_ERROR);  // one document at a time
    EXPECT_TRUE(DeleteDC(dc));               // ends the job as aborted
    // Deleting a DC with an open document reaches DrvEndDoc with flag 1 rather than 0.
    EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "EndDoc 1"), g_calls.end());
}

// Runs without any driver: a device surface with a null dhsurf, and palettes made directly.
TEST(EngineServices, SurfacesAndPalettes) {
    HSURF s = EngCreateDeviceSurface(nullptr, SIZEL{100, 200}, BMF_24BPP);
    ASSERT_NE(s, nullptr);
    // A zero width is refused.
    EXPECT_EQ(EngCreateDeviceSurface(nullptr, SIZEL{0, 200}, BMF_24BPP), nullptr);
    EXPECT_FALSE(EngAssociateSurface(s, reinterpret_cast<HDEV>(0x99), HOOK_BITBLT));  // no such device
    SURFOBJ* so = EngLockSurface(s);
    ASSERT_NE(so, nullptr);
    EXPECT_EQ(so->iType, STYPE_DEVICE);
    EXPECT_EQ(so->sizlBitmap.cy, 200);
    EngUnlockSurface(so);
    EXPECT_TRUE(EngDeleteSurface(s));
    EXPECT_FALSE(EngDeleteSurface(s));
    ULONG colors[2] = {0, 0xFFFFFF};
    HPALETTE indexed = EngCreatePalette(PAL_INDEXED, 2, colors, 0, 0, 0);
    HPALETTE rgb = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
    EXPECT_NE(indexed, nullptr);
    EXPECT_NE(rgb, nullptr);
    // An indexed palette with no colours is refused, and so is the mode 0x40.
    EXPECT_EQ(EngCreatePalette(PAL_INDEXED, 0, nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(EngCreatePalette(0x40, 0, nullptr, 0, 0, 0), nullptr);
    EXPECT_TRUE(EngDeletePalette(indexed));
    EXPECT_TRUE(EngDeletePalette(rgb));
    EXPECT_FALSE(EngDeletePalette(rgb));
}

}  // namespace
