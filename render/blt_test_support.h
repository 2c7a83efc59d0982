// Shared fixtures of the blit, copy-bits and engine hand-back tests: a test
// device instance, an engine bitmap filled from given rows, and one printed
// page of an application's drawing read back from the printer's port.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "delvo/spooler_admin.h"
#include "drawing.h"
#include "halftone.h"
#include "platform/store/test_store.h"
#include "test_support.h"
#include "win/engbitmap.h"

// A device instance that writes to ch, knowing nothing of the printer yet.
inline void InitTestDevice(DEVDATA* pdev, const NVCHNL& ch, DWORD flDevice, WORD res) {
    pdev->dwMagic = NV_DEVDATA_MAGIC;
    pdev->Chnl = ch;
    pdev->flDevice = flDevice;
    NVInitHTBlt(pdev);
    pdev->PrinterStatus.wXRes = pdev->PrinterStatus.wYRes = res;
    pdev->PrinterStatus.wModelWord88 = 101;
    std::memset(&pdev->TavlinStatus, 0xFF, sizeof pdev->TavlinStatus);
}

// A device instance with a device surface of its own that the engine does
// not know, the bytes it sends kept.
struct TestDevicePage {
    BlockRecorder rec;
    std::unique_ptr<DEVDATA> dev{new DEVDATA{}};
    DEVDATA* pdev = dev.get();
    SURFOBJ surf{};
    TestDevicePage(DWORD flDevice, WORD res, ULONG format) {
        rec.StartJob();
        InitTestDevice(pdev, rec.ch, flDevice, res);
        surf.dhpdev = reinterpret_cast<DHPDEV>(pdev);
        surf.iType = STYPE_DEVICE;
        surf.iBitmapFormat = format;
        surf.sizlBitmap = {4800, 6600};
    }
};

// An engine bitmap, top-down, locked for the test's lifetime.
struct TestBitmap {
    HSURF hs = nullptr;
    SURFOBJ* so = nullptr;
    TestBitmap(LONG w, LONG h, ULONG format) {
        hs = reinterpret_cast<HSURF>(EngCreateBitmap({w, h}, 0, format, BMF_TOPDOWN, nullptr));
        so = EngLockSurface(hs);
    }
    ~TestBitmap() {
        EngUnlockSurface(so);
        EngDeleteSurface(hs);
    }
    TestBitmap(const TestBitmap&) = delete;
    TestBitmap& operator=(const TestBitmap&) = delete;
    BYTE* Row(LONG y) const { return static_cast<BYTE*>(so->pvScan0) + y * so->lDelta; }
    // 1 bpp: rows of (w + 7) / 8 bytes.
    void Set1(const std::vector<BYTE>& rows) {
        const size_t rw = (so->sizlBitmap.cx + 7) / 8;
        for (LONG y = 0; y < so->sizlBitmap.cy; y++) std::memcpy(Row(y), &rows[y * rw], rw);
    }
    std::vector<BYTE> Bits() const {
        const BYTE* b = static_cast<const BYTE*>(so->pvBits);
        return std::vector<BYTE>(b, b + so->cjBits);
    }
};

// A fresh store with one printer, "Laser", printing into a file.
class OnePrinterStore : public TempStore {
protected:
    void SetUp() override {
        TempStore::SetUp();
        ASSERT_TRUE(delvo::spooler::AddPrinter(
            {"Laser", "Norva Delvo-A Advanced", "FILE:" + dir_ + "/Laser.prn", "", 0x40}));
    }
    // Runs draw on the one page of a job named doc_; the port's bytes.
    template <class F>
    std::string PrintPage(F draw) {
        HDC dc = CreateDCW(nullptr, u"Laser", nullptr, nullptr);
        EXPECT_NE(dc, nullptr);
        if (!dc) return {};
        DOCINFOW di{sizeof(DOCINFOW), doc_, nullptr, nullptr, 0};
        EXPECT_GT(StartDocW(dc, &di), 0);
        EXPECT_GT(StartPage(dc), 0);
        draw(dc);
        EXPECT_GT(EndPage(dc), 0);
        EXPECT_GT(EndDoc(dc), 0);
        DeleteDC(dc);
        std::ifstream f(dir_ + "/Laser.prn", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    const char16_t* doc_ = u"Page";
};
