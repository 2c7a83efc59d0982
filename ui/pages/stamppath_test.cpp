// The watermark bitmap's path for printing.
#include "dialog_fixture.h"

namespace {

using StampPath = DialogFixture;

TEST_F(StampPath, MasterRecordsNameAFileOfTheDriverDirectory) {
    UiData* u = record("P1");
    NVPrivate* p = NVPriv(u->pDevmode);
    std::strcpy(p->StampMark.Text, "logo.bmp");
    p->StampMark.Bits = 0x0002;
    EXPECT_TRUE(StampBitMapMoving(nullptr, u));
    EXPECT_EQ(std::string(p->StampBitmapFile), driverFile("logo.bmp"));

    std::strcpy(p->StampMark.Text, "C:\\pictures\\mine.bmp");
    p->StampMark.Bits = 0x0001;
    EXPECT_TRUE(StampBitMapMoving(nullptr, u));
    EXPECT_STREQ(p->StampBitmapFile, "C:\\pictures\\mine.bmp");

    // A name that would not fit after the directory leaves the path as it was.
    std::memset(p->StampMark.Text, 'a', 250);
    p->StampMark.Text[250] = 0;
    p->StampMark.Bits = 0x0002;
    EXPECT_FALSE(StampBitMapMoving(nullptr, u));
    EXPECT_STREQ(p->StampBitmapFile, "C:\\pictures\\mine.bmp");
}

}  // namespace
