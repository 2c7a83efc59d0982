// The modes and colours a printer device context keeps: each setter gives
// the value before, refuses what is not one of its values (0, the last
// error saying the parameter was bad) and keeps the old value then.
#include <gtest/gtest.h>

#include "engine_test_support.h"
#include "windows.h"
#include "win/dib.h"

namespace {

class DcSetters : public engine_test::DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        Install("settergfx.dll", "Setters", engine_test::Driver{});
    }
};

TEST_F(DcSetters, ModesGiveTheOldValueAndRefuseStrangers) {
    struct Case {
        const char* name;
        int (*set)(HDC, int);
        int initial, other, refused;
    } cases[] = {
        {"rop2", SetROP2, R2_COPYPEN, R2_NOT, R2_WHITE + 1},
        {"background", SetBkMode, OPAQUE, TRANSPARENT, 3},
        {"fill", SetPolyFillMode, ALTERNATE, WINDING, 0},
        {"stretch", SetStretchBltMode, BLACKONWHITE, HALFTONE, HALFTONE + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.set(dc_, c.other), c.initial);
        SetLastError(0);
        EXPECT_EQ(c.set(dc_, c.refused), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(c.set(dc_, c.initial), c.other);  // the refused value changed nothing
        EXPECT_EQ(c.set(nullptr, c.other), 0);
    }
    EXPECT_EQ(SetStretchBltMode(dc_, HALFTONE), BLACKONWHITE);
    EXPECT_EQ(GetStretchBltMode(dc_), HALFTONE);
    EXPECT_EQ(GetStretchBltMode(nullptr), 0);
}

TEST_F(DcSetters, ColoursAndAlignment) {
    EXPECT_EQ(SetBkColor(dc_, RGB(1, 2, 3)), RGB(255, 255, 255));
    EXPECT_EQ(SetBkColor(dc_, 0), RGB(1, 2, 3));
    EXPECT_EQ(SetTextColor(dc_, RGB(9, 8, 7)), RGB(0, 0, 0));
    EXPECT_EQ(SetTextColor(dc_, 0), RGB(9, 8, 7));
    // Only the update, horizontal and vertical bits are kept.
    EXPECT_EQ(SetTextAlign(dc_, TA_BASELINE | TA_RIGHT | 0x100), 0u);
    EXPECT_EQ(SetTextAlign(dc_, 0), static_cast<UINT>(TA_BASELINE | TA_RIGHT));
    // No device context: each call's own failure value.
    EXPECT_EQ(SetBkColor(nullptr, 0), 0u);
    EXPECT_EQ(SetTextColor(nullptr, 0), static_cast<COLORREF>(CLR_INVALID));
    EXPECT_EQ(SetTextAlign(nullptr, 0), static_cast<UINT>(GDI_ERROR));
}

}  // namespace
