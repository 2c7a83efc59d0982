// The page bitmap's raster send on its own: a surface with nothing in it
// sends nothing, whatever its record says of its size.
#include <gtest/gtest.h>

#include <memory>

#include "bitimage.h"
#include "test_support.h"

namespace {

TEST(BitImageSend, EmptySurfacesSendNothing) {
    BlockRecorder rec;
    rec.StartJob();
    std::unique_ptr<DEVDATA> dev(new DEVDATA{});
    dev->dwMagic = NV_DEVDATA_MAGIC;
    dev->Chnl = rec.ch;
    BYTE row[4] = {0, 0, 0, 0};
    const SIZEL sizes[] = {{0, 0}, {0, 8}, {8, 0}, {-8, 8}};
    for (const SIZEL& size : sizes) {
        SURFOBJ so{};
        so.sizlBitmap = size;
        so.pvScan0 = so.pvBits = row;
        so.lDelta = 4;
        NVSendPageBitmap(dev.get(), &so, 0, 0, FALSE);
    }
    NVFlushChnl(&dev->Chnl);
    EXPECT_TRUE(rec.Decoded().empty());
}

}  // namespace
