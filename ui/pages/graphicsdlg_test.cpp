// The graphics settings dialog: controls by model word, bit-image mode and
// the 1200-dpi class.
#include "dialog_fixture.h"

namespace {

// All five tests open the dialog with a single step that waits for a window with this caption.
const char kCaption[] = "More Settings";
using Graphics = DialogFixture;

TEST_F(Graphics, ControlsFollowTheModelWords) {
    UiData* u = record("P1");
    // The level is raised to 5, yet the step still expects these controls hidden for P1, so this
    // field alone does not bring them out.
    u->pModel->wGraphicsLevel = 5;
    run(NV_DLG_GRAPHICS, fnGraphicsDialog, u,
        {{kCaption, [&](HWND d) {
              for (int id : {15003, 15004, 15009, 15027, 15018})
                  EXPECT_FALSE(shown(d, id)) << id;
              EXPECT_FALSE(shown(d, 15024)) << "model 1 has no resolution slider";
              EXPECT_FALSE(shown(d, 15014)) << "nor printer halftone";
              click(d, IDOK);
          }}});

    // P5 is opened with its record as loaded, and the same controls now show.
    UiData* c = record("P5");
    run(NV_DLG_GRAPHICS, fnGraphicsDialog, c,
        {{kCaption, [&](HWND d) {
              EXPECT_TRUE(shown(d, 15003));
              EXPECT_TRUE(shown(d, 15014)) << "model 5 halftones in the printer";
              EXPECT_TRUE(shown(d, 15027));
              click(d, IDCANCEL);
          }}});
}

TEST_F(Graphics, BitImageModeDisablesTheGraphicsControls) {
    UiData* u = record("P5");
    // The private option bit is set before the dialog opens, so the dialog starts in the mode the
    // test name calls bit-image.
    NVPriv(u->pDevmode)->OptionFlags |= 0x0002;
    run(NV_DLG_GRAPHICS, fnGraphicsDialog, u,
        {{kCaption, [&](HWND d) {
              for (int id : {15000, 15001, 15002, 15003, 15004, 15009, 15017, 15014, 10004, 15027})
                  EXPECT_FALSE(enabled(d, id)) << id;
              click(d, IDOK);
          }}});
}

TEST_F(Graphics, ModesSlidersAndCancel) {
    UiData* u = record("P5");
    NVPrivate* p = NVPriv(u->pDevmode);
    // Clearing these three bits and setting screen 2 and density 3 gives the starting state the
    // step checks: 15002 checked and slider 15004 disabled.
    p->OptionFlags &= ~(0x0020 | 0x0800 | 0x0200);
    p->HalftoneScreen = 2;
    p->HalftoneDensity = 3;
    // Byte copy of the whole devmode, public and private parts over NVUiDevmodeSize bytes, so the
    // Cancel run can be compared byte for byte.
    const std::vector<BYTE> before((BYTE*)u->pDevmode, (BYTE*)u->pDevmode + NVUiDevmodeSize());
    auto steps = [&](int end) {
        // end is captured by value because the step runs later inside run, after the call to steps
        // that owned the parameter has returned.
        return std::vector<Step>{{kCaption, [&, end](HWND d) {
                                      EXPECT_TRUE(checked(d, 15002));
                                      EXPECT_FALSE(enabled(d, 15004)) << "system halftoning has no sliders";
                                      EXPECT_TRUE(enabled(d, 15017));
                                      // Clicking 15003 swaps the enabled sets: the sliders come
                                      // on, 15017 and 15014 go off.
                                      click(d, 15003);
                                      EXPECT_TRUE(enabled(d, 15004));
                                      EXPECT_FALSE(enabled(d, 15017));
                                      EXPECT_FALSE(enabled(d, 15014));
                                      slide(d, 15004, 4);
                                      slide(d, 15009, 5);
                                      click(d, end);
                                  }}};
    };
    // The same step runs twice: Cancel first, which must leave every byte as snapshotted, then OK,
    // which writes.
    EXPECT_EQ(run(NV_DLG_GRAPHICS, fnGraphicsDialog, u, steps(IDCANCEL)), IDCANCEL);
    EXPECT_EQ(0, std::memcmp(before.data(), u->pDevmode, before.size()));
    EXPECT_EQ(run(NV_DLG_GRAPHICS, fnGraphicsDialog, u, steps(IDOK)), IDOK);
    // The mask tests two bits at once: 0x0020 must be set and 0x0800 clear, the combination the
    // 1200-dpi test writes as TGX.
    EXPECT_EQ(p->OptionFlags & 0x0820, 0x0020);
    EXPECT_EQ(p->HalftoneScreen, 1);
    EXPECT_EQ(p->HalftoneDensity, 5);
}

TEST_F(Graphics, TheTwelveHundredDpiClass) {
    UiData* u = record("P5");
    u->pModel->wModelFlags3 |= 0x0200;   // the resolution slider and the 1200-dpi box
    NVPrivate* p = NVPriv(u->pDevmode);
    // The code -3 goes into both the public print quality and the private copy, which the dialog
    // keeps in step.
    u->pDevmode->dmPrintQuality = -3;
    p->ResolutionCode = -3;
    p->OptionFlags = WORD((p->OptionFlags & ~0x0800) | 0x0020);   // TGX
    p->HalftoneScreen = 3;
    run(NV_DLG_GRAPHICS, fnGraphicsDialog, u,
        {{kCaption, [&](HWND d) {
              EXPECT_TRUE(shown(d, 15024));
              EXPECT_FALSE(checked(d, 15026));
              EXPECT_EQ(SendDlgItemMessageW(d, 15004, TBM_GETRANGEMAX, 0, 0), 4);
              click(d, 15026);
              EXPECT_TRUE(checked(d, 15002)) << "TGX gives way to halftoning at 1200 dpi";
              EXPECT_FALSE(enabled(d, 15003));
              EXPECT_FALSE(enabled(d, 15024));
              EXPECT_EQ(SendDlgItemMessageW(d, 15004, TBM_GETRANGEMAX, 0, 0), 2) << "two-step screen";
              click(d, IDOK);
          }}});
    // OK writes -4 to both resolution fields, clears both TGX bits and leaves screen 1, within the
    // new maximum of 2 although the start value was 3.
    EXPECT_EQ(u->pDevmode->dmPrintQuality, -4);
    EXPECT_EQ(p->ResolutionCode, -4);
    EXPECT_EQ(p->OptionFlags & 0x0820, 0);
    EXPECT_EQ(p->HalftoneScreen, 1);

    // Reopening shows the stored -4 as a checked 1200-dpi box; unchecking it brings back the
    // slider and its four-step range.
    run(NV_DLG_GRAPHICS, fnGraphicsDialog, u,
        {{kCaption, [&](HWND d) {
              EXPECT_TRUE(checked(d, 15026));
              click(d, 15026);   // back to the slider's resolution
              EXPECT_TRUE(enabled(d, 15024));
              EXPECT_EQ(SendDlgItemMessageW(d, 15004, TBM_GETRANGEMAX, 0, 0), 4);
              click(d, IDOK);
          }}});
    // Any code other than -4 passes, so which resolution is taken on leaving 1200 dpi is left
    // open.
    EXPECT_NE(u->pDevmode->dmPrintQuality, -4);
    EXPECT_EQ(p->HalftoneScreen, 2);
}

TEST_F(Graphics, SliderPositionsOutsideTheRangeStayInTheList) {
    UiData* u = record("P5");
    u->pModel->wModelFlags3 |= 0x0200;
    u->pDevmode->dmPrintQuality = -3;
    run(NV_DLG_GRAPHICS, fnGraphicsDialog, u,
        {{kCaption, [&](HWND d) {
              // A thumb message at position 0 comes first, then the trackbar is pushed to 99, far
              // past its range, and the thumb message repeats with 99.
              SendMessageW(d, WM_HSCROLL, MAKELONG(TB_THUMBPOSITION, 0), (LPARAM)GetDlgItem(d, 15024));
              SendDlgItemMessageW(d, 15024, TBM_SETPOS, TRUE, 99);
              SendMessageW(d, WM_HSCROLL, MAKELONG(TB_THUMBPOSITION, 99), (LPARAM)GetDlgItem(d, 15024));
              click(d, IDOK);
          }}});
    const SHORT q = u->pDevmode->dmPrintQuality;
    // However far the position was pushed, the stored quality must end as -4 or -3, never a value
    // outside that list.
    EXPECT_TRUE(q == -4 || q == -3) << q;
}

}  // namespace
