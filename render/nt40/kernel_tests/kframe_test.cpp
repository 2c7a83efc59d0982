// The kernel image's page end on a device surface: the manual-feed command
// that ends a run of manually fed pages, by page layout and page count.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gfx.h"
#include "test_support.h"

namespace {

TEST(KernelPageEnd, ManualFeedEndsAfterTheLayoutsFirstSheet) {
    struct Case {
        const char* what;
        WORD feed;         // the devmode's feed flags
        bool modelFeeds;   // the model has manual feed
        WORD nupKind;      // 0 no page layout
        DWORD layoutPages; // pages counted on the sheet
        DWORD page;        // the job's page
        bool ends;         // "GS 0 mfO" sent
    } cases[] = {
        {"first page", 0x3, true, 0, 0, 1, true},
        {"second page", 0x3, true, 0, 0, 2, false},
        {"not continuous", 0x1, true, 0, 0, 1, false},
        {"model without manual feed", 0x3, false, 0, 0, 1, false},
        // N-up: after the second sheet's worth of pages
        {"2 up, page 4", 0x3, true, 1, 2, 4, true},
        {"2 up, page 2", 0x3, true, 1, 2, 2, false},
        {"4 up, page 8", 0x3, true, 3, 4, 8, true},
        {"4 up, page 4", 0x3, true, 3, 4, 4, false},
        {"booklet, 4 on the sheet", 0x3, true, 2, 4, 4, true},
        {"booklet, 3 on the sheet", 0x3, true, 2, 3, 4, false},
    };
    for (const Case& c : cases) {
        BlockRecorder rec;
        rec.StartJob();
        std::unique_ptr<DEVDATA> dev(new DEVDATA{});
        dev->dwMagic = NV_DEVDATA_MAGIC;
        dev->Chnl = rec.ch;
        dev->Chnl.pSplCtx = &rec;
        dev->Chnl.cPages = c.page;
        if (c.modelFeeds) dev->flDevice |= NV_FLDEV_MANUALFEED;
        dev->PrinterStatus.wManualFeed = c.feed;
        if (c.nupKind) {
            dev->Layout.flLayout |= NV_LO_NUP;
            dev->Layout.wLayout[NV_WL_NUPKIND] = c.nupKind;
            dev->Layout.cLayoutPages = c.layoutPages;
        }
        SURFOBJ so{};
        so.iType = STYPE_DEVICE;
        so.dhpdev = reinterpret_cast<DHPDEV>(dev.get());
        ASSERT_TRUE(DrvSendPage(&so)) << c.what;
        rec.ch = dev->Chnl;
        const std::vector<std::string> out = rec.Decoded();
        EXPECT_EQ(std::count(out.begin(), out.end(), "GS 0 mfO"), c.ends ? 1 : 0) << c.what;
        EXPECT_EQ(std::count(out.begin(), out.end(), "GS 1 mfO"), 0) << c.what;  // asked only at a page start
    }
}

}  // namespace
