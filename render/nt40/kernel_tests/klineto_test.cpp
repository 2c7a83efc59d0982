// The kernel image's hooked line: one command for a solid line, nothing for
// the no-operation mix or a broken channel, and the engine's own line for a
// brush the printer cannot draw a line with.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "brush.h"
#include "drawing.h"
#include "kernel.h"
#include "platform/gdi/objects.h"
#include "test_support.h"

namespace {

TEST(KernelLineTo, CommandNothingOrTheEnginesLine) {
    HBITMAP hpat = EngCreateBitmap({8, 8}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
    SURFOBJ* pat = EngLockSurface(reinterpret_cast<HSURF>(hpat));
    // Every 4-byte row of the 8 x 8 pattern gets the same alternating bits, so the brush built
    // from it is not solid.
    for (int r = 0; r < 8; r++) static_cast<BYTE*>(pat->pvBits)[r * 4] = 0x55;
    enum Brush { kSolid, kPattern };
    struct Case {
        const char* what;
        Brush brush;
        // GDI mix codes for both passes: 0x0D0D is copy-pen, and 0x0B0B is the no-operation mix
        // that DrvLineTo returns on before it touches the device.
        ULONG mix;
        bool broken;
        int commands;  // "lG" lines sent
        bool inked;    // the engine drew into the surface
    } cases[] = {
        {"solid", kSolid, 0x0D0D, false, 1, false},
        {"no operation", kSolid, 0x0B0B, false, 0, false},
        {"broken channel", kSolid, 0x0D0D, true, 0, false},
        {"user pattern", kPattern, 0x0D0D, false, 0, true},
    };
    for (const Case& c : cases) {
        BlockRecorder rec;
        rec.StartJob();
        std::unique_ptr<DEVDATA> dev(new DEVDATA{});
        dev->dwMagic = NV_DEVDATA_MAGIC;
        dev->Chnl = rec.ch;
        dev->Chnl.pSplCtx = &rec;
        dev->PrinterStatus.ptPrintable = {4800, 6600};
        dev->PrinterStatus.wXRes = dev->PrinterStatus.wYRes = 600;
        TAVLINSTATUS& ts = dev->TavlinStatus;
        ts.dwBkMode = ts.dwObject = ts.dwObjectKind = ts.dwGray = ts.dwPattern = ts.dwRop = -1;
        ts.dwClipMode = 1;
        // DrvLineTo checks lJobId after finding the device and returns TRUE at -1, so nothing is
        // sent and nothing is drawn.
        if (c.broken) dev->Chnl.lJobId = -1;
        HBITMAP hbm = EngCreateBitmap({32, 16}, 0, BMF_8BPP, BMF_TOPDOWN, nullptr);
        SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
        // The surface starts all white, so any byte other than 0xFF afterwards means EngLineTo
        // drew the line.
        std::fill_n(static_cast<BYTE*>(so->pvBits), so->cjBits, 0xFF);
        so->dhpdev = reinterpret_cast<DHPDEV>(dev.get());
        EBrush b;
        if (c.brush == kSolid) {
            b.SetSolid(0x000000);
        } else {
            b.SetPattern(pat, 0x000000, 0xFFFFFF);
            b.target = so;
            // For this realized pattern, NVPatFill answers NV_NOT_TAKEN, which sends the line to
            // EngLineTo instead of the channel.
            DrvRealizeBrush(&b.bo, so, pat, nullptr, &b.xlo, b.iHatch);
        }
        RECTL bounds{2, 3, 31, 11};
        EXPECT_TRUE(DrvLineTo(so, nullptr, &b.bo, 2, 3, 30, 10, &bounds, c.mix)) << c.what;
        // The flush pushes the buffered command into the recorder, and the channel copy goes back
        // to rec.ch because dev->Chnl has been a separate copy since the device was set up.
        NVFlushChnl(&dev->Chnl);
        rec.ch = dev->Chnl;
        const std::vector<std::string> out = rec.Decoded();
        // The device lacks NV_FLDEV_ENCODED, so LineCommand prints the plain four-coordinate form.
        EXPECT_EQ(std::count(out.begin(), out.end(), "GS 2;3;30;10 lG"), c.commands) << c.what;
        const bool inked = std::any_of(static_cast<BYTE*>(so->pvBits), static_cast<BYTE*>(so->pvBits) + so->cjBits,
                                       [](BYTE v) { return v != 0xFF; });
        EXPECT_EQ(inked, c.inked) << c.what;
        EngUnlockSurface(so);
        EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
    }
    EngUnlockSurface(pat);
    EngDeleteSurface(reinterpret_cast<HSURF>(hpat));
}

}  // namespace
