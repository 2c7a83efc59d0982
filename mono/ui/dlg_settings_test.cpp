// The duplex, print layout, extended and more settings dialogs driven as a
// person would.
#include "dialogs500_fixture.h"

namespace {

// Fixture for these tests, adding doc(), which returns a document-settings context for a printer,
// "W1" unless another is named.
class SettingsDialogs : public DialogFixture500 {
protected:
    NVUiContext500* doc(const char* printer = "W1") {
        // EXPECT_NE rather than ASSERT_NE, because gtest's ASSERT macros can only be used in
        // functions that return void.
        NVUiContext500* c = context(printer, NV500_CREATE_DOCUMENT);
        EXPECT_NE(c, nullptr);
        return c;
    }
};

TEST_F(SettingsDialogs, DuplexMarginsInWholeMillimetresAndDefault)
{
    NVUiContext500* c = doc();
    // The model's maximum binding margin is raised to 300 and installed before the dialog opens,
    // so the up-down range read below is derived from it.
    ModelGrower g = grow(c);
    g.head()->miMaxBindMargin = 300;
    install(c, g);
    c->devmode->priv.pvBindMarginFront = 155;
    c->devmode->priv.pvBindMarginBack = 20;
    // Both start at -1, so a UDM_GETRANGE32 that fills nothing fails the range checks.
    int lo = -1, hi = -1;
    // run opens the dialog and, when a window with the given caption appears, drives it with the
    // paired actions; its result is the dialog's return value.
    EXPECT_EQ(run([&] { return NVOpenDuplexDialog(nullptr, c); },
                  {{"Duplex Settings",
                    [&](HWND d) {
                        // UDM_GETRANGE32 writes the low and high ends through the two pointers.
                        SendDlgItemMessageW(d, 15304, UDM_GETRANGE32, (WPARAM)&lo, (LPARAM)&hi);
                        // The devmode holds 155 and the edit shows "15": the value is shown in
                        // whole units of ten, with the 5 dropped.
                        EXPECT_EQ(text(d, 15303), "15");
                        click(d, 15313);
                        click(d, IDOK);
                    }}}),
              IDOK);
    // The range is miMaxBindMargin divided by ten: 300 / 10 = 30, starting from 0.
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 30);
    // OK writes the shown 15 back as 150, so the dropped 5 is lost from the front margin.
    EXPECT_EQ(c->devmode->priv.pvBindMarginFront, 150);
    // The back margin is written back unchanged at 20.
    EXPECT_EQ(c->devmode->priv.pvBindMarginBack, 20);
    EXPECT_TRUE(c->devmode->priv.pvPosterFlags & 0x10);

    run([&] { return NVOpenDuplexDialog(nullptr, c); }, {{"Duplex Settings", [&](HWND d) {
                                                              // 10004 is Default: it zeroes both margins, checks
                                                              // 15312 and clears bit 0x10, all confirmed by OK.
                                                              click(d, 10004);
                                                              EXPECT_TRUE(checked(d, 15312));
                                                              click(d, IDOK);
                                                          }}});
    EXPECT_EQ(c->devmode->priv.pvBindMarginFront, 0);
    EXPECT_EQ(c->devmode->priv.pvBindMarginBack, 0);
    EXPECT_FALSE(c->devmode->priv.pvPosterFlags & 0x10);

    // Cancel writes nothing.
    run([&] { return NVOpenDuplexDialog(nullptr, c); }, {{"Duplex Settings", [&](HWND d) {
                                                              // The same checkbox as before, but the dialog then
                                                              // ends with Cancel.
                                                              click(d, 15313);
                                                              click(d, IDCANCEL);
                                                          }}});
    // Cancel leaves bit 0x10 as the Default run left it, clear.
    EXPECT_FALSE(c->devmode->priv.pvPosterFlags & 0x10);
}

TEST_F(SettingsDialogs, PrintLayoutPagesOrderAndBindingMethod)
{
    NVUiContext500* c = doc();
    NVPrivate500& p = c->devmode->priv;
    // Landscape matters: the expected nup code and order after the click below hold for landscape.
    c->devmode->pub.dmOrientation = DMORIENT_LANDSCAPE;
    p.pvNupCode = 3;
    p.pvNupOrder = 1;
    p.pvLayoutFlags |= NV500_LAYOUT_DUPLEX;
    EXPECT_EQ(run([&] { return NVOpenPrintLayoutDialog(nullptr, c); },
                  {{"Print Layout",
                    [&](HWND d) {
                        // Nup code 3 shows as 15102 checked when the dialog opens.
                        EXPECT_TRUE(checked(d, 15102));
                        click(d, 15101);   // four to two pages in landscape
                        // After the click, 15106 becomes checked and 15104 is disabled.
                        EXPECT_TRUE(checked(d, 15106));
                        EXPECT_FALSE(enabled(d, 15104));
                        // 15111 sets NV500_LAYOUT_FRAME, checked after OK.
                        click(d, 15111);
                        click(d, IDOK);
                    }}}),
              IDOK);
    // The click on 15101 moved the nup code from 3 to 1 and the order from 1 to 6, and the binding
    // came out as 2.
    EXPECT_EQ(p.pvNupCode, 1);
    EXPECT_EQ(p.pvNupOrder, 6);
    EXPECT_EQ(p.pvNupBinding, 2);
    EXPECT_TRUE(p.pvLayoutFlags & NV500_LAYOUT_FRAME);

    // The binding method with stapling on: No keeps stapling and two pages without it.
    p.pvOutputFlags |= NV500_OUT_STAPLE;
    // The scripted reply IDNO answers the stapling question that a click on 15119 raises while
    // stapling is on.
    DelvoScriptMessageBox(IDNO);
    run([&] { return NVOpenPrintLayoutDialog(nullptr, c); }, {{"Print Layout", [&](HWND d) {
                                                                   click(d, 15119);
                                                                   // After No, the binding method stays off and
                                                                   // stapling is kept.
                                                                   EXPECT_FALSE(checked(d, 15119));
                                                                   click(d, IDOK);
                                                               }}});
    EXPECT_TRUE(p.pvOutputFlags & NV500_OUT_STAPLE);
    EXPECT_EQ(p.pvNupCode, 1);
    // Yes to both questions: stapling and the margins go, the binding method is on.
    p.pvBindMarginFront = 50;
    DelvoScriptMessageBox(IDYES);
    DelvoScriptMessageBox(IDYES);
    run([&] { return NVOpenPrintLayoutDialog(nullptr, c); }, {{"Print Layout", [&](HWND d) {
                                                                   click(d, 15119);
                                                                   EXPECT_TRUE(checked(d, 15119));
                                                                   // With the binding method on, 15102 can no longer be
                                                                   // chosen.
                                                                   EXPECT_FALSE(enabled(d, 15102));
                                                                   click(d, IDCANCEL);
                                                               }}});
    // Those writes are immediate: Cancel keeps them.
    EXPECT_FALSE(p.pvOutputFlags & NV500_OUT_STAPLE);
    // The margin and stapling were written while the dialog was open, so Cancel cannot take them
    // back.
    EXPECT_EQ(p.pvBindMarginFront, 0);
    EXPECT_FALSE(p.pvFormFlags & 0x0004);
    EXPECT_EQ(p.pvNupCode, 1);

    // A model without a duplex unit option has no binding controls.
    ModelGrower g = grow(c);
    // Clearing NV500_F78_DUPLEX in the model makes the dialog create none of controls 15119 to
    // 15124.
    g.head()->miFlags78 &= ~NV500_F78_DUPLEX;
    install(c, g);
    run([&] { return NVOpenPrintLayoutDialog(nullptr, c); }, {{"Print Layout", [&](HWND d) {
                                                                   // Streaming id into the failure message names the
                                                                   // control that unexpectedly exists.
                                                                   for (int id = 15119; id <= 15124; ++id)
                                                                       EXPECT_FALSE(exists(d, id)) << id;
                                                                   click(d, IDOK);
                                                               }}});
}

TEST_F(SettingsDialogs, OffsetArithmetic)
{
    // Sixteen wide characters hold the longest expected text, "-0.5", with room to spare.
    WCHAR t[16];
    struct Case {
        int min, max, step, value;
        const char16_t* text;
    } cases[] = {{-50, 50, 5, -15, u"-1.5"}, {-100, 100, 10, -30, u"-3"}, {-50, 50, 5, 15, u"1.5"},
                 {-100, 100, 10, 0, u"0"},   {-100, 100, 5, -5, u"-0.5"}};
    for (const Case& k : cases) {
        MakeOffsetString(k.min, k.max, k.step, k.value, t);
        // The WCHAR buffer is read as char16_t; both are 16-bit on Windows, and std::u16string
        // stops at the NUL.
        EXPECT_EQ(std::u16string((const char16_t*)t), k.text) << k.value;
    }
    // A position is an offset divided by the step, -15 / 5 = -3, and the next call multiplies it
    // back, -3 * 5 = -15.
    EXPECT_EQ(GetTrackRealPosition(5, -15), -3);
    EXPECT_EQ(GetTrackRealOffset(5, -3), -15);
}

TEST_F(SettingsDialogs, ExtendedOffsetsRasterModeAndDefault)
{
    NVUiContext500* c = doc();
    ModelGrower g = grow(c);
    // words appends the values to the grown model and returns where they start: top and left
    // ranges of -50 to 50, each with step 5.
    const WORD range = g.words({WORD(-50), 50, WORD(-50), 50, 5, 5});
    g.head()->miOffsetRange = range;
    g.head()->miFlags84 |= NV500_F84_OFFSETS;
    install(c, g);
    NVPrivate500& p = c->devmode->priv;
    p.pvLayoutFlags |= NV500_LAYOUT_STAMP;
    // Bit 0 of pvFormFlags is cleared so that Default can be seen setting it again.
    p.pvFormFlags &= WORD(~1);
    int lo = 0, hi = 0;
    EXPECT_EQ(run([&] { return NVOpenExtSettingsDialog(nullptr, c); },
                  {{"Extended Settings",
                    [&](HWND d) {
                        // The trackbar's ends are the offset range divided by the step: -50 / 5 =
                        // -10 and 50 / 5 = 10.
                        lo = (int)SendDlgItemMessageW(d, 15510, TBM_GETRANGEMIN, 0, 0);
                        hi = (int)SendDlgItemMessageW(d, 15510, TBM_GETRANGEMAX, 0, 0);
                        // Position -3 times step 5 gives offset -15, which the label shows as
                        // "-1.5".
                        slide(d, 15510, -3);
                        EXPECT_EQ(text(d, 15508), "-1.5");
                        // Choosing raster (row 1) disables 15503, sets pvGraphicsMode to 0, clears
                        // the stamp layout flag and raises a message box whose text mentions
                        // raster.
                        pick(d, 15501, 1);   // raster
                        EXPECT_FALSE(enabled(d, 15503));
                        click(d, IDOK);
                    }}}),
              1);
    EXPECT_EQ(lo, -10);
    EXPECT_EQ(hi, 10);
    EXPECT_EQ(p.pvTopOffset, -15);
    EXPECT_EQ(p.pvGraphicsMode, 0);
    EXPECT_FALSE(p.pvLayoutFlags & NV500_LAYOUT_STAMP);
    ASSERT_GE(boxes().size(), 1u);
    EXPECT_NE(boxes()[0].find("raster"), std::string::npos);

    // Default on a copy in raster mode: standard mode, substitution on, offsets 0.
    run([&] { return NVOpenExtSettingsDialog(nullptr, c); }, {{"Extended Settings", [&](HWND d) {
                                                                  // Default returns the mode combo to row 0, checks
                                                                  // 15504 and centres the offset trackbar; OK then
                                                                  // stores graphics mode 2 and marks the page stale
                                                                  // through bit 0 of pageStaleFlags.
                                                                  click(d, 10004);
                                                                  EXPECT_EQ(cur(d, 15501), 0);
                                                                  EXPECT_TRUE(checked(d, 15504));
                                                                  EXPECT_EQ(trackPos(d, 15510), 0);
                                                                  click(d, IDOK);
                                                              }}});
    EXPECT_EQ(p.pvGraphicsMode, 2);
    EXPECT_TRUE(p.pvFormFlags & 1);
    EXPECT_EQ(p.pvTopOffset, 0);
    EXPECT_TRUE(c->pageStaleFlags & 1);

    // Cancel keeps the devmode as it was.
    const Devmode500 before = *c->devmode;
    EXPECT_EQ(run([&] { return NVOpenExtSettingsDialog(nullptr, c); }, {{"Extended Settings", [&](HWND d) {
                                                                            pick(d, 15501, 1);
                                                                            slide(d, 15514, 4);
                                                                            click(d, IDCANCEL);
                                                                        }}}),
              2);
    EXPECT_EQ(std::memcmp(&before, c->devmode, sizeof before), 0);
}

TEST_F(SettingsDialogs, MoreSettingsOnA1200DpiModel)
{
    NVUiContext500* c = doc();
    ModelGrower g = grow(c);
    // Three resolution-list words and three enhance words, matching miResCount = 3.
    const WORD res = g.words({2, 1, 0});
    const WORD enhance = g.words({1, 1, 1});
    NVModelInfo500* m = g.head();
    // Both base resolutions at 1200, with the 1200 dpi model flag set.
    m->miBaseResX = m->miBaseResY = 1200;
    m->miResCount = 3, m->miResList = res, m->miResEnhanceList = enhance;
    m->miFlags80 |= NV500_F80_1200DPI;
    m->miImageLevel = 6;
    install(c, g);
    NVPrivate500& p = c->devmode->priv;
    p.pvGraphicsMode = 2;
    p.pvHtResolutionX = p.pvHtResolutionY = 1200;
    p.pvResolutionX = p.pvResolutionY = 1200;
    p.pvHalftone = 1;
    // Halftone resolution and print resolution both start at 1200, with halftone 1 in graphics
    // mode 2.
    run([&] { return NVOpenMoreSettingsDialog(nullptr, c); },
        {{"More Settings", [&](HWND d) {
              EXPECT_FALSE(enabled(d, 15024));
              EXPECT_FALSE(enabled(d, 15003));
              EXPECT_FALSE(enabled(d, 15016));
              // The halftone trackbar has three positions, 0 to 2.
              EXPECT_EQ(SendDlgItemMessageW(d, 15004, TBM_GETRANGEMAX, 0, 0), 2);
              slide(d, 15004, 1);   // position 1 at 1200 dpi: halftone 2
              // The halftone is written into the devmode while the dialog is still open.
              EXPECT_EQ(p.pvHalftone, 2);
              click(d, 15026);      // 1200 dpi off: the entry before it, 600
              // Turning 1200 dpi off steps back one entry in the resolution list, to 600, and
              // enables 15024.
              EXPECT_EQ(p.pvHtResolutionX, 600);
              EXPECT_TRUE(enabled(d, 15024));
              click(d, 15001);      // no halftoning: both graphics trackbars off
              EXPECT_FALSE(enabled(d, 15004));
              // With halftoning off, both graphics trackbars, 15004 and 15009, are disabled.
              EXPECT_FALSE(enabled(d, 15009));
              click(d, IDCANCEL);
          }}});
    // Cancel takes the graphics block back; the resolution fields outside it stay.
    EXPECT_EQ(p.pvHtResolutionX, 1200);
    // The print resolution and dmPrintQuality keep the 600 set inside the dialog, while the
    // halftone fields are restored.
    EXPECT_EQ(p.pvResolutionX, 600);
    EXPECT_EQ(c->devmode->pub.dmPrintQuality, 600);
    EXPECT_EQ(p.pvHalftone, 1);

    // Graphics mode 0 disables the whole group; a single resolution shows no resolution controls.
    p.pvGraphicsMode = 0;
    ModelGrower g2 = grow(c);
    // A single resolution makes the dialog create no 15024 control.
    g2.head()->miResCount = 1;
    install(c, g2);
    EXPECT_EQ(run([&] { return NVOpenMoreSettingsDialog(nullptr, c); }, {{"More Settings", [&](HWND d) {
                                                                             EXPECT_FALSE(exists(d, 15024));
                                                                             EXPECT_FALSE(enabled(d, 15000));
                                                                             EXPECT_FALSE(enabled(d, 15001));
                                                                             // 15015 is the toner-save toggle, checked after OK
                                                                             // through NV500_IMG_TONER_SAVE.
                                                                             click(d, 15015);
                                                                             click(d, IDOK);
                                                                         }}}),
              1);
    EXPECT_TRUE(p.pvImageFlags & NV500_IMG_TONER_SAVE);
}

}  // namespace
