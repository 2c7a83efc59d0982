// Halftone settings per request and the system halftone dialog.
#include "htui.h"
#include "ui_fixture.h"

namespace {

// Each test registers the scripted htUI.dll, so the LoadLibraryA in vDoColorAdjUI finds it;
// teardown unregisters it and resets the script.
class Halftone : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        HTUIReset();
        DelvoRegisterModule("htUI.dll", HTUIModuleTable());
    }
    void TearDown() override {
        DelvoRegisterModule("htUI.dll", nullptr);
        HTUIReset();
        UiFixture::TearDown();
    }
};

TEST_F(Halftone, EachRequestKeepsItsOwnPrintersState) {
    HANDLE p1 = open("P1"), p2 = open("P2");
    UiData* a = FillUiData(p1, nullptr, NV_UI_KIND_DOCUMENT);
    ASSERT_NE(a, nullptr);
    // P1 has no stored value yet, so the default is flagged to be saved.
    EXPECT_TRUE(a->ht.dwChangeFlags & NVHT_DEVINFO_CHANGED) << "no stored value: the default, to be saved";
    a->ht.curInfo.HTPatternSize = 7;
    // A successful save clears the flag.
    ASSERT_TRUE(bSaveDeviceHTData(a, p1, FALSE));
    EXPECT_FALSE(a->ht.dwChangeFlags & NVHT_DEVINFO_CHANGED);

    // A second sheet of another printer while the first is open.
    UiData* b = FillUiData(p2, nullptr, NV_UI_KIND_DOCUMENT);
    ASSERT_NE(b, nullptr);
    // P2 still gets its default, although P1's data was changed and saved.
    EXPECT_EQ(b->ht.curInfo.HTPatternSize, b->ht.defInfo.HTPatternSize);
    EXPECT_EQ(a->ht.curInfo.HTPatternSize, 7u);
    // Reopening P1 reads back the stored 7, so nothing is flagged.
    UiData* c = FillUiData(p1, nullptr, NV_UI_KIND_DOCUMENT);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ht.curInfo.HTPatternSize, 7u);
    EXPECT_FALSE(c->ht.dwChangeFlags & NVHT_DEVINFO_CHANGED);
    // With no flag and no force, this returns TRUE without writing.
    EXPECT_TRUE(bSaveDeviceHTData(c, p1, FALSE)) << "nothing to write";
    FreeUiData(a);
    FreeUiData(b);
    FreeUiData(c);
}

TEST_F(Halftone, ColourAdjustmentDialogAnsweredByScript) {
    UiData* ui = FillUiData(open("P1"), nullptr, NV_UI_KIND_DOCUMENT);
    ASSERT_NE(ui, nullptr);
    COLORADJUSTMENT ca = NVPriv(ui->pDevmode)->ColorAdjust;
    COLORADJUSTMENT changed = ca;
    changed.caContrast = 20;
    // The scripted dialog answers 1 and hands back contrast 20.
    HTUIScriptAnswer(1, &changed);
    WCHAR title[] = u"Norva Delvo-A Advanced";
    EXPECT_EQ(vDoColorAdjUI(ui, title, &ca, FALSE, TRUE), 1);
    EXPECT_EQ(ca.caContrast, 20);
    EXPECT_TRUE(ui->ht.dwChangeFlags & NVHT_COLORADJ_CHANGED);
    ASSERT_EQ(HTUICallCount(), 1u);
    HTUICallRecord rec = {};
    ASSERT_TRUE(HTUIGetCall(0, &rec));
    EXPECT_STREQ(rec.title, "Norva Delvo-A Advanced");
    // colorFlag FALSE reaches the dialog as monochrome-only.
    EXPECT_TRUE(rec.monochromeOnly);

    // Cancelled, and a dialog without the right to update, change nothing.
    ui->ht.dwChangeFlags = 0;
    changed.caContrast = 40;
    HTUIScriptAnswer(0, &changed);
    // A cancelled dialog returns 0 and leaves the cleared flags alone.
    EXPECT_EQ(vDoColorAdjUI(ui, title, &ca, FALSE, TRUE), 0);
    HTUIScriptAnswer(1, &changed);
    // Without update permission the dialog answers 1, but the contrast stays 20.
    EXPECT_EQ(vDoColorAdjUI(ui, title, &ca, FALSE, FALSE), 1);
    EXPECT_EQ(ca.caContrast, 20);

    // Without the library the settings stay as they are.
    DelvoRegisterModule("htUI.dll", nullptr);
    HTUIScriptAnswer(1, &changed);
    ui->ht.dwChangeFlags = 0;
    EXPECT_EQ(vDoColorAdjUI(ui, title, &ca, FALSE, TRUE), 0);
    EXPECT_EQ(ui->ht.dwChangeFlags, 0u);
    FreeUiData(ui);
}

}  // namespace
