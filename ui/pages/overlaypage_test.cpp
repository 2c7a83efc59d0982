// The Overlay page with the engine present, missing, without its form
// service, and in raster mode.
#include <fstream>
#include "delvo/testhooks.h"
#include "dialog_fixture.h"

namespace {

// Each test gets a directory holding the built engine and UI libraries and an NVFORMS folder with
// two empty form files, FORM0003 and FORM0007; the tests expect these as a two-row list with form
// 7 at row 1.
class OverlayPage : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        const char* built = getenv("DELVO_DRIVER_DIR");
        // Without the built driver directory the tests are skipped rather than failed.
        if (!built)
            GTEST_SKIP() << "needs the built driver directory (run through ctest)";
        const std::string b = built;
        // One shell command chained with && so any failing copy or create makes the assertion
        // fail.
        ASSERT_EQ(system(("cp '" + b + "/NVOVLAY.dll' '" + dir_ + "/NVOVLAY.DLL' && cp '" + b + "/ui351.dll' '" +
                          dir_ + "/ui351.dll' && mkdir '" + dir_ + "/NVFORMS' && : > '" + dir_ +
                          "/NVFORMS/FORM0003.OVC' && : > '" + dir_ + "/NVFORMS/FORM0007.OVC'")
                             .c_str()),
                  0);
    }
    // Runs a sheet of the Overlay page; the last act ends it.
    INT_PTR sheet(UiData* u, std::vector<std::function<void(HWND, HWND)>> acts) {
        PROPSHEETPAGEW page = {};
        page.dwSize = sizeof page;
        page.hInstance = (HINSTANCE)NVUiModule();
        page.pszTemplate = MAKEINTRESOURCEW(2002);
        page.pfnDlgProc = fnOverlayPage;
        // The page runs fnOverlayPage with the record passed in lParam, where NVPageUi finds it.
        page.lParam = (LPARAM)u;
        PROPSHEETHEADERW h = {};
        h.dwSize = sizeof h;
        h.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
        h.hInstance = (HINSTANCE)NVUiModule();
        h.pszCaption = u"Overlay test";
        h.nPages = 1;
        h.ppsp = &page;
        acts_ = std::move(acts);
        done_ = 0;
        // The idle hook runs one act each time the sheet is idle; PropertySheetW returns only once
        // an act closes the sheet.
        DelvoSetIdleHook(&OverlayPage::Act, this);
        const INT_PTR r = PropertySheetW(&h);
        DelvoSetIdleHook(nullptr, nullptr);
        // Fails when the sheet closed before all acts had run.
        EXPECT_EQ(done_, acts_.size());
        return r;
    }
    // Returns FALSE when no sheet is active or all acts have run; otherwise runs the next act with
    // the sheet and its current page.
    static BOOL Act(void* self) {
        auto* f = (OverlayPage*)self;
        HWND s = DelvoActivePropertySheet();
        if (!s || f->done_ >= f->acts_.size())
            return FALSE;
        f->acts_[f->done_++](s, PropSheet_GetCurrentPageHwnd(s));
        return TRUE;
    }
    // Writes the lines to NVFORMS/SCRIPT.TXT, replacing it; the tests use it to set what the
    // engine answers.
    void script(const std::string& lines) { std::ofstream(dir_ + "/NVFORMS/SCRIPT.TXT") << lines; }
    // A record whose model overlays forms and whose engine flag is as found.
    UiData* overlayRecord() {
        UiData* u = record("P1");
        // Bit 0x0040 is within the 0x00D0 mask _InitFormOverlay checks, so the page's controls are
        // shown rather than hidden.
        u->pModel->wModelFlags1 |= 0x0040;
        return u;
    }
    std::vector<std::function<void(HWND, HWND)>> acts_;
    size_t done_ = 0;
};

// Ends a sheet: on OK the page gets PSN_KILLACTIVE and, if that is accepted, PSN_APPLY.
void Ok(HWND s, HWND) { PropSheet_PressButton(s, PSBTN_OK); }

TEST_F(OverlayPage, FormListSwitchAndRotation) {
    UiData* u = overlayRecord();
    ASSERT_TRUE(u->dwUiFlags & NVUI_OVERLAY_ENGINE);
    NVPrivate* p = NVPriv(u->pDevmode);
    p->OverlayOn = 0;
    p->OverlayForm = 42;   // no longer listed: the first form is selected
    p->UpsideDown = 1;
    p->OverlayKind = 1;
    // The act walks the page: the combo is greyed while the overlay is off, checking the box
    // enables it with the print radio and kDetail, row 1 picks form 7, and the create radio
    // enables kSetting.
    EXPECT_EQ(sheet(u, {[&](HWND, HWND d) {
                            EXPECT_EQ(rows(d, 10303), 2);
                            EXPECT_EQ(cur(d, 10303), 0);
                            EXPECT_FALSE(enabled(d, 10303)) << "overlay off";
                            click(d, 10300);
                            EXPECT_TRUE(enabled(d, 10303));
                            EXPECT_TRUE(checked(d, 10304));
                            EXPECT_TRUE(enabled(d, 10305));
                            EXPECT_FALSE(enabled(d, 10307));
                            pick(d, 10303, 1);
                            click(d, 10306);
                            EXPECT_TRUE(enabled(d, 10307));
                        },
                        Ok}),
              1);
    EXPECT_EQ(p->OverlayOn, 1u);
    EXPECT_TRUE(p->LayoutFlags & 0x0002);
    EXPECT_EQ(p->OverlayForm, 7);
    EXPECT_EQ(p->OverlayKind, 2);
    EXPECT_EQ(p->UpsideDown, 0u) << "rotation gives way to the overlay";
    EXPECT_TRUE(u->wDocChangeFlags & 0x2);
    // The only message box is the rotation warning shown when the click cleared UpsideDown.
    const std::vector<std::string> texts = boxes();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("Rotate by 180"), std::string::npos);
}

TEST_F(OverlayPage, UnconfirmedFormKeepsThePage) {
    UiData* u = overlayRecord();
    NVPrivate* p = NVPriv(u->pDevmode);
    p->OverlayOn = 1;
    p->OverlayForm = 3;
    // The script makes the engine refuse confirmation, so the first OK is turned back by
    // _OnOvlKillActive and the page stays.
    script("NVSetFormConfirm 0\n");
    HWND before = nullptr;
    sheet(u, {[&](HWND s, HWND d) {
                  before = d;
                  PropSheet_PressButton(s, PSBTN_OK);   // refused: the sheet stays
              },
              [&](HWND s, HWND d) {
                  // The same page window means the sheet did not close.
                  EXPECT_EQ(d, before);
                  EXPECT_EQ(u->bFormConfirmed, 0u);
                  PropSheet_PressButton(s, PSBTN_OK);   // confirmed now
              }});
    EXPECT_EQ(u->bFormConfirmed, 1u);
}

TEST_F(OverlayPage, CreateDialogTakesTheNewForm) {
    UiData* u = overlayRecord();
    NVPrivate* p = NVPriv(u->pDevmode);
    p->OverlayOn = 1;
    p->OverlayKind = 2;
    p->OverlayForm = 3;
    // The test expects the created form 12, OverlayCreate 0 and FuncLevel 3 that this script
    // lists.
    script("NVCreateFormDlg 1 12 0 3\n");
    sheet(u, {[&](HWND, HWND d) {
                  click(d, 10307);
                  EXPECT_EQ(rows(d, 10303), 3) << "the new form is listed";
                  EXPECT_EQ(SendDlgItemMessageW(d, 10303, CB_GETITEMDATA, cur(d, 10303), 0), 12);
              },
              Ok});
    EXPECT_EQ(p->OverlayForm, 12);
    EXPECT_EQ(p->OverlayCreate, 0);
    EXPECT_EQ(p->FuncLevel, 3);
}

TEST_F(OverlayPage, EngineWithoutFormServicePrintsOnly) {
    // Without NVFORMS the create side is hidden and the stored kind 2 comes back as 1, while the
    // check box stays usable.
    ASSERT_EQ(system(("rm -rf '" + dir_ + "/NVFORMS'").c_str()), 0);
    UiData* u = overlayRecord();
    NVPrivate* p = NVPriv(u->pDevmode);
    p->OverlayKind = 2;
    sheet(u, {[&](HWND, HWND d) {
                  for (int id : {10304, 10306, 10307, 10308})
                      EXPECT_FALSE(shown(d, id)) << id;
                  EXPECT_TRUE(enabled(d, 10300));
              },
              Ok});
    EXPECT_EQ(p->OverlayKind, 1);
}

TEST_F(OverlayPage, MissingEngineOrRasterDisablesEverything) {
    // Case 0 removes the engine library, case 1 keeps it and sets the bit-image option; either way
    // all nine controls must be greyed.
    for (int kind : {0, 1}) {
        if (kind == 0)
            ASSERT_EQ(system(("rm '" + dir_ + "/NVOVLAY.DLL'").c_str()), 0);
        UiData* u = overlayRecord();
        if (kind == 1)
            NVPriv(u->pDevmode)->OptionFlags |= NVOPT_BITIMAGE;
        sheet(u, {[&](HWND, HWND d) {
                      for (int id = 10300; id <= 10308; ++id)
                          EXPECT_FALSE(enabled(d, id)) << kind << " " << id;
                  },
                  Ok});
    }
}

}  // namespace
