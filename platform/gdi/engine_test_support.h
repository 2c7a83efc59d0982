// What the engine's tests share: small bitmaps read and written pixel by
// pixel, and a graphics driver installed under a module name with one
// device surface (size, format and hooks as the test asks) and the entry
// points the test adds, behind a printer that uses it.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../store/test_store.h"
#include "delvo/printer_testing.h"
#include "delvo/spooler_admin.h"
#include "raster.h"
#include "windows.h"

namespace engine_test {

struct Bitmap {
    HBITMAP h;
    SURFOBJ* so;
    Bitmap(LONG cx, LONG cy, ULONG fmt, FLONG fl = BMF_TOPDOWN) {
        h = EngCreateBitmap({cx, cy}, 0, fmt, fl, nullptr);
        so = EngLockSurface(reinterpret_cast<HSURF>(h));
    }
    ~Bitmap() {
        EngUnlockSurface(so);
        EngDeleteSurface(reinterpret_cast<HSURF>(h));
    }
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
    void Set(LONG x, LONG y, ULONG v) { DelvoEngPutPixel(so, x, y, v); }
    ULONG At(LONG x, LONG y) const { return DelvoEngGetPixel(so, x, y); }
    void Fill(ULONG v) {
        for (LONG y = 0; y < so->sizlBitmap.cy; y++)
            for (LONG x = 0; x < so->sizlBitmap.cx; x++) Set(x, y, v);
    }
    std::vector<ULONG> Row(LONG y) const {
        std::vector<ULONG> r;
        for (LONG x = 0; x < so->sizlBitmap.cx; x++) r.push_back(At(x, y));
        return r;
    }
    // One bit a pixel as text: '#' for 0 (black), '.' for 1.
    std::string Text(LONG y) const {
        std::string r;
        for (LONG x = 0; x < so->sizlBitmap.cx; x++) r += At(x, y) ? '.' : '#';
        return r;
    }
};

template <class F>
PFN Fn(F* f) {
    return reinterpret_cast<PFN>(reinterpret_cast<void*>(f));
}

// The installed driver: what its surface looks like, the entries a test
// adds, and the device it enabled last.
struct Driver {
    SIZEL size{64, 32};
    ULONG format = BMF_24BPP;
    FLONG hooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_COPYBITS;
    // The default palette EnablePDEV makes: a mode (0 none) and its bit fields.
    ULONG paletteMode = 0;
    FLONG paletteMasks[3] = {0, 0, 0};
    // DEVINFO's capabilities and GDIINFO's bits a pixel EnablePDEV gives.
    FLONG graphicsCaps = 0;
    ULONG bitsPixel = 0;
    std::vector<DRVFN> entries;
    std::vector<DRVFN> table;
    HDEV hdev = nullptr;
    HSURF hsurf = nullptr;
};
inline Driver& TheDriver() {
    static Driver d;
    return d;
}

inline DHPDEV EnablePDEV(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG cjCaps, ULONG* caps, ULONG, DEVINFO* di, LPWSTR,
                         LPWSTR, HANDLE) {
    Driver& d = TheDriver();
    if (di) di->flGraphicsCaps = d.graphicsCaps;
    if (d.bitsPixel && caps && cjCaps >= sizeof(GDIINFO)) {
        reinterpret_cast<GDIINFO*>(caps)->cBitsPixel = d.bitsPixel;
        reinterpret_cast<GDIINFO*>(caps)->cPlanes = 1;
    }
    if (d.paletteMode && di)
        di->hpalDefault =
            EngCreatePalette(d.paletteMode, 0, nullptr, d.paletteMasks[0], d.paletteMasks[1], d.paletteMasks[2]);
    return reinterpret_cast<DHPDEV>(&d);
}
inline void CompletePDEV(DHPDEV, HDEV h) { TheDriver().hdev = h; }
inline HSURF EnableSurface(DHPDEV p) {
    Driver& d = TheDriver();
    d.hsurf = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(p), d.size, d.format);
    EngAssociateSurface(d.hsurf, d.hdev, d.hooks);
    return d.hsurf;
}
inline void DisableSurface(DHPDEV) { EngDeleteSurface(TheDriver().hsurf); }
inline void DisablePDEV(DHPDEV) {}
inline BOOL EnableDriver(ULONG, ULONG cj, DRVENABLEDATA* ded) {
    if (cj < sizeof *ded) return FALSE;
    Driver& d = TheDriver();
    d.table = {{INDEX_DrvEnablePDEV, Fn(EnablePDEV)},
               {INDEX_DrvCompletePDEV, Fn(CompletePDEV)},
               {INDEX_DrvEnableSurface, Fn(EnableSurface)},
               {INDEX_DrvDisableSurface, Fn(DisableSurface)},
               {INDEX_DrvDisablePDEV, Fn(DisablePDEV)}};
    d.table.insert(d.table.end(), d.entries.begin(), d.entries.end());
    *ded = {DDI_DRIVER_VERSION_351, static_cast<ULONG>(d.table.size()), d.table.data()};
    return TRUE;
}
inline const DelvoExport kDriverExports[] = {{"DrvEnableDriver", 0, DelvoProc(&EnableDriver)}};
inline const DelvoModuleTable kDriverTable = {kDriverExports, 1, nullptr, 0, nullptr, 0, nullptr};

// A fresh store; AddDriverPrinter() adds a printer whose graphics driver is
// a module of the test's own, taken away again when the test ends.
class DriverPrinterTest : public TempStore {
protected:
    void AddDriverPrinter(const char* module, const DelvoModuleTable* table, const std::string& printer) {
        module_ = module;
        DelvoRegisterModule(module, table);
        std::string error;
        ASSERT_TRUE(delvo::spooler::AddFilePrinter(dir_, printer, "Norva Delvo-A Advanced", &error)) << error;
        ASSERT_TRUE(delvo::spooler::SetDriverFiles(printer, {module, "ui351.dll", "ui351.dll", 1}));
    }
    void TearDown() override {
        if (!module_.empty()) DelvoRegisterModule(module_.c_str(), nullptr);
        TempStore::TearDown();
    }
    std::string module_;
};

// A printer whose driver is the test driver; Install() makes its device
// context and locks its surface.
class DriverTest : public DriverPrinterTest {
protected:
    void Install(const char* module, const std::string& printer, const Driver& spec) {
        Driver& d = TheDriver();
        d = spec;
        AddDriverPrinter(module, &kDriverTable, printer);
        if (HasFatalFailure()) return;
        dc_ = CreateDCW(nullptr, std::u16string(printer.begin(), printer.end()).c_str(), nullptr, nullptr);
        ASSERT_NE(dc_, nullptr);
        so_ = EngLockSurface(d.hsurf);
        ASSERT_NE(so_, nullptr);
    }
    // Lets go of the surface and deletes the device context before the test
    // ends (for tests of what happens once it is gone); DeleteDC's answer.
    BOOL CloseDc() {
        if (so_) EngUnlockSurface(so_);
        so_ = nullptr;
        BOOL ok = DeleteDC(dc_);
        dc_ = nullptr;
        return ok;
    }
    void TearDown() override {
        if (so_) EngUnlockSurface(so_);
        if (dc_) DeleteDC(dc_);
        DriverPrinterTest::TearDown();
    }
    HDC dc_ = nullptr;
    SURFOBJ* so_ = nullptr;
};

}  // namespace engine_test
