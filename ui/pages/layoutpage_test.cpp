// The Layout page as the document sheet shows it: zoom, rotation, the
// watermark switch, duplex, print layout and staple.
#include "dialog_fixture.h"

namespace {

// Fixture that opens the real Layout page inside a modal property sheet and drives it from an idle
// hook. sheet() loads the steps into acts_, end_ and done_, which Act() then reads and advances
// one step per idle call.
class LayoutPage : public DialogFixture {
protected:
    // Runs a sheet holding the Layout page; each step acts on the page.
    INT_PTR sheet(UiData* u, std::vector<std::function<void(HWND)>> acts, int end = PSBTN_OK) {
        // The page template is 1001 when bLocalLang is set and 2001 otherwise. lParam hands u to
        // fnLayoutPage, so whatever the page writes lands in the record that the test checks
        // afterwards.
        PROPSHEETPAGEW page = {};
        page.dwSize = sizeof page;
        page.hInstance = (HINSTANCE)NVUiModule();
        page.pszTemplate = MAKEINTRESOURCEW(u->bLocalLang ? 1001 : 2001);
        page.pfnDlgProc = fnLayoutPage;
        page.lParam = (LPARAM)u;
        PROPSHEETHEADERW h = {};
        h.dwSize = sizeof h;
        // With Apply hidden, the sheet can close only when Act() presses end_.
        h.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
        h.hInstance = (HINSTANCE)NVUiModule();
        h.pszCaption = u"Layout test";
        h.nPages = 1;
        h.ppsp = &page;
        // These must be set before the hook is installed, because Act() reads them on its first
        // idle call.
        acts_ = std::move(acts);
        end_ = end;
        done_ = 0;
        DelvoSetIdleHook(&LayoutPage::Act, this);
        // PropertySheetW blocks until the sheet closes, and Act() runs inside its message loop.
        // Clearing the hook afterwards stops later idle calls from reaching this fixture.
        const INT_PTR r = PropertySheetW(&h);
        DelvoSetIdleHook(nullptr, nullptr);
        // Every step plus the closing press counts once, so one step must leave done_ at 2. A
        // smaller count means the sheet closed early or never went idle.
        EXPECT_EQ(done_, acts_.size() + 1);
        return r;
    }
    // Each idle call does one unit of work: the next step on the current page, or, once all steps
    // are done, the end_ button. Returning FALSE tells the hook that nothing was done, either
    // because no sheet is active or because done_ has passed the last step.
    static BOOL Act(void* self) {
        auto* f = (LayoutPage*)self;
        HWND s = DelvoActivePropertySheet();
        if (!s || f->done_ > f->acts_.size())
            return FALSE;
        HWND page = PropSheet_GetCurrentPageHwnd(s);
        if (f->done_ < f->acts_.size())
            f->acts_[f->done_](page);
        else
            PropSheet_PressButton(s, f->end_);
        ++f->done_;
        return TRUE;
    }
    // A printer whose model has duplex, a stapler and the rotation.
    UiData* equipped(const std::string& printer = "P1") {
        UiData* u = record(printer);
        u->pModel->wModelFlags1 |= 0x0020 | 0x0100;
        u->pModel->wModelFlags3 |= 0x0004;
        u->pDevProp->OptionBits |= NVPROP_DUPLEX_UNIT;
        u->pDevProp->OutputTrays[0] = 9;
        u->pDevProp->OutputTrayCount = 1;
        return u;
    }
    std::vector<std::function<void(HWND)>> acts_;
    int end_ = PSBTN_OK;
    size_t done_ = 0;
};

// Turning zoom on enables the paper combo, and the typed-ratio radio enables the edit box. The
// spin control reports a range of 50 to 200, yet the typed 250 is stored unchanged in both axes
// and in the sheet state bit.
TEST_F(LayoutPage, TypedZoomRatioIsKeptUnclamped) {
    UiData* u = record("P1");
    NVPrivate* p = NVPriv(u->pDevmode);
    // OK is the default end button, and the sheet is expected to return 1.
    EXPECT_EQ(sheet(u, {[&](HWND d) {
                  EXPECT_FALSE(enabled(d, 10203));
                  click(d, 10201);   // zoom on
                  EXPECT_TRUE(enabled(d, 10203));
                  EXPECT_FALSE(enabled(d, 10205));
                  click(d, 10204);   // typed ratio
                  EXPECT_TRUE(enabled(d, 10205));
                  EXPECT_FALSE(enabled(d, 10209));
                  type(d, 10205, "250");
                  EXPECT_EQ(SendDlgItemMessageW(d, 10206, UDM_GETRANGE, 0, 0), MAKELONG(200, 50));
              }}),
              1);
    EXPECT_TRUE(p->OptionFlags & 0x0100);
    EXPECT_TRUE(p->ZoomFlags & 0x0008);
    EXPECT_EQ(p->ZoomPercent, 250u);
    EXPECT_EQ(p->ZoomPercentY, 250u);
    EXPECT_TRUE(u->dwDocSheetState & 0x2);
}

// Zoom starts on in paper mode, so picking a row in the 10203 combo stores that row's form id. The
// same choice also fixes the stored paper name and the ratio.
TEST_F(LayoutPage, OutputPaperTakesNameAndRatio) {
    UiData* u = record("P1");
    NVPrivate* p = NVPriv(u->pDevmode);
    p->OptionFlags |= 0x0100;
    p->ZoomFlags &= ~0x0008;
    WORD chosen = 0;
    sheet(u, {[&](HWND d) {
        const int n = rows(d, 10203);
        ASSERT_GT(n, 1);
        // The smallest listed paper gives a ratio below 100.
        int best = 0;
        DWORD area = 0xFFFFFFFF;
        // Rows whose form is unknown or has zero width are skipped. Because the comparison is a
        // strict less-than, the first row wins a tie.
        for (int r = 0; r < n; ++r) {
            const NVFormRow* f = NVFindForm(u->pFormBase, WORD(SendDlgItemMessageW(d, 10203, CB_GETITEMDATA, r, 0)));
            if (f && f->Width * f->Length < area && f->Width > 0)
                area = f->Width * f->Length, best = r;
        }
        pick(d, 10203, best);
        chosen = WORD(SendDlgItemMessageW(d, 10203, CB_GETITEMDATA, best, 0));
    }});
    EXPECT_EQ(p->ZoomPaper, chosen);
    WCHAR name[32] = {};
    NVGetFormName(chosen, u->pFormBase, name);
    EXPECT_EQ(std::u16string((const char16_t*)p->ZoomPaperName), std::u16string((const char16_t*)name));
    DWORD ratios[2] = {};
    NVGetZoomRatio(u->pFormBase, chosen, WORD(u->pDevmode->dmPaperSize), ratios);
    // NVGetZoomRatio gives one ratio per axis, and the smaller one is kept, so {70, 82} yields 70.
    EXPECT_EQ(p->ZoomPercent, std::min(ratios[0], ratios[1]));
}

// Each case pairs an orientation and an edge radio with the expected dmDuplex. In landscape, the
// same radio gives the opposite direction from portrait.
TEST_F(LayoutPage, DuplexModePerOrientationAndEdge) {
    struct Case {
        short orientation;
        int edgeRadio;
        short dmDuplex;
    } cases[] = {{DMORIENT_PORTRAIT, 10219, DMDUP_VERTICAL},
                 {DMORIENT_PORTRAIT, 10220, DMDUP_HORIZONTAL},
                 {DMORIENT_PORTRAIT, 10221, DMDUP_VERTICAL},
                 {DMORIENT_LANDSCAPE, 10219, DMDUP_HORIZONTAL},
                 {DMORIENT_LANDSCAPE, 10220, DMDUP_VERTICAL}};
    for (const Case& c : cases) {
        UiData* u = equipped();
        u->pDevmode->dmOrientation = c.orientation;
        NVPrivate* p = NVPriv(u->pDevmode);
        // Clearing these flags starts the duplex box unchecked, which keeps the edge radios
        // disabled until 10216 is clicked.
        p->LayoutFlags &= ~(NVLAYOUT_DUPLEX | NVLAYOUT_STAPLE | NVLAYOUT_NUP);
        sheet(u, {[&](HWND d) {
            EXPECT_FALSE(enabled(d, 10219));
            click(d, 10216);
            EXPECT_TRUE(enabled(d, 10219));
            click(d, c.edgeRadio);
        }});
        EXPECT_TRUE(p->LayoutFlags & NVLAYOUT_DUPLEX);
        // DuplexBinding is the radio's offset from 10219, so 10219 gives 0, 10220 gives 1 and
        // 10221 gives 2.
        EXPECT_EQ(p->DuplexBinding, c.edgeRadio - 10219);
        EXPECT_EQ(u->pDevmode->dmDuplex, c.dmDuplex) << c.orientation << " " << c.edgeRadio;
    }
    // Without a duplex unit the controls are there but disabled; without
    // duplex capability they are gone.
    UiData* u = equipped();
    u->pDevProp->OptionBits &= ~NVPROP_DUPLEX_UNIT;
    sheet(u, {[&](HWND d) {
        EXPECT_NE(GetDlgItem(d, 10216), nullptr);
        EXPECT_FALSE(enabled(d, 10216));
    }});
    // A fresh record with these model flags cleared has no duplex box at all.
    UiData* b = record("P1");
    b->pModel->wModelFlags1 &= ~0x0020;
    b->pModel->wModelFlags4 &= ~0x0001;
    sheet(b, {[&](HWND d) { EXPECT_EQ(GetDlgItem(d, 10216), nullptr); }});
}

// Turning staple on moves the output from tray 1 to 10 and raises a message box. Choosing the top
// position forces binding 1 and disables the edge radios, which gives a vertical duplex in
// landscape.
TEST_F(LayoutPage, TopStapleBindsAtTheTopAndMovesToTheStacker) {
    UiData* u = equipped();
    u->pDevmode->dmOrientation = DMORIENT_LANDSCAPE;   // a single landscape page staples at the top
    NVPrivate* p = NVPriv(u->pDevmode);
    p->LayoutFlags = NVLAYOUT_DUPLEX;
    p->DuplexBinding = 0;
    p->OutputTray = 1;
    sheet(u, {[&](HWND d) {
        click(d, 10222);   // staple on: the stacker takes the output
        EXPECT_TRUE(checked(d, 10222));
        EXPECT_TRUE(enabled(d, 10225));
        click(d, 10225);   // top
        EXPECT_TRUE(checked(d, 10220));
        EXPECT_FALSE(enabled(d, 10219)) << "the edge follows the staple";
    }});
    EXPECT_TRUE(p->LayoutFlags & NVLAYOUT_STAPLE);
    EXPECT_EQ(p->StaplePosition, 1);
    EXPECT_EQ(p->DuplexBinding, 1);
    EXPECT_EQ(u->pDevmode->dmDuplex, DMDUP_VERTICAL);
    EXPECT_EQ(p->OutputTray, 10);
    // boxes() returns the message box texts shown so far, and the last one must be the stacker
    // notice.
    const std::vector<std::string> texts = boxes();
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(texts.back().find("Stacker will be set"), std::string::npos);
}

// A booklet (NupKind 2) depends on duplex, so unchecking duplex asks once. Yes drops duplex,
// resets NupKind to 1 and sets bit 0x0080, while No leaves both unchanged.
TEST_F(LayoutPage, DuplexOffUnderABookletAsks) {
    for (int answer : {IDNO, IDYES}) {
        UiData* u = equipped();
        NVPrivate* p = NVPriv(u->pDevmode);
        p->LayoutFlags = NVLAYOUT_DUPLEX | NVLAYOUT_NUP;
        p->NupKind = 2;
        // Clearing the earlier boxes lets the size check count only this pass. The scripted answer
        // is queued before the sheet opens.
        DelvoClearMessageBoxes();
        DelvoScriptMessageBox(answer);
        sheet(u, {[&](HWND d) { click(d, 10216); }});
        const std::vector<std::string> texts = boxes();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NE(texts[0].find("Print Layout Setting is not available"), std::string::npos);
        if (answer == IDYES) {
            EXPECT_FALSE(p->LayoutFlags & NVLAYOUT_DUPLEX);
            EXPECT_EQ(p->NupKind, 1);
            EXPECT_TRUE(p->OptionFlags & 0x0080);
        } else {
            EXPECT_TRUE(p->LayoutFlags & NVLAYOUT_DUPLEX) << "No keeps duplex on";
            EXPECT_EQ(p->NupKind, 2);
        }
    }
}

// With overlay on and upside-down set, rotation box 10215 shows checked but cannot be changed. The
// stamp id that is not found is replaced by id 1, which has non-empty text.
TEST_F(LayoutPage, RotationUnderOverlayAndTheWatermarkFallback) {
    UiData* u = equipped();
    NVPrivate* p = NVPriv(u->pDevmode);
    p->OverlayOn = 1;
    p->UpsideDown = 1;
    p->StampMark.Id = 999;   // no longer in the store
    sheet(u, {[&](HWND d) {
        EXPECT_TRUE(checked(d, 10215));
        EXPECT_FALSE(enabled(d, 10215));
    }});
    EXPECT_EQ(p->StampMark.Id, 1);
    EXPECT_NE(p->StampMark.Text[0], 0);
}

}  // namespace

namespace {

// A refused switch leaves both the checkbox and the stored flag unchanged and shows exactly one
// explaining box.
TEST_F(LayoutPage, ZoomRefusals) {
    // Offset stacking with a paper of sorter rule 1: zoom stays off (9036).
    UiData* u = record("P1");
    u->pModel->wModelClass = 1;
    NVPrivate* p = NVPriv(u->pDevmode);
    u->pDevmode->dmPaperSize = DMPAPER_USER;
    p->ZoomPaper = DMPAPER_USER;   // the rules judge the output paper once zoom is on
    p->OutputTray = 1;
    p->ShiftPrint = 1;
    p->OptionFlags &= ~0x0100;
    // Clicking zoom on is refused, so the box stays unchecked and the paper combo stays disabled.
    sheet(u, {[&](HWND d) {
        click(d, 10201);
        EXPECT_FALSE(checked(d, 10201));
        EXPECT_FALSE(enabled(d, 10203));
    }});
    EXPECT_EQ(p->OptionFlags & 0x0100, 0);
    std::vector<std::string> texts = boxes();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("Offset Stacking"), std::string::npos);

    // A paper the printer cannot print directly keeps zoom on (9506).
    UiData* b = record("P2");
    const NVFormBase* fb = b->pFormBase;
    WORD big = 0;
    // The loop keeps the first form row with flag 0x0001 and stops there. If no row has it, the
    // test is skipped.
    for (WORD i = 0; i < fb->Count && !big; ++i)
        if (NVFormRows(fb)[i].Flags & 0x0001)
            big = NVFormRows(fb)[i].FormId;
    if (!big)
        GTEST_SKIP() << "no paper beyond the printer's size";
    b->pDevmode->dmPaperSize = SHORT(big);
    NVPriv(b->pDevmode)->OptionFlags |= 0x0100;
    // Clearing the boxes left by the first sheet lets the single-box check count only this one.
    DelvoClearMessageBoxes();
    // Zoom starts on, so this click tries to turn it off and is refused.
    sheet(b, {[&](HWND d) {
        click(d, 10201);
        EXPECT_TRUE(checked(d, 10201));
    }});
    EXPECT_TRUE(NVPriv(b->pDevmode)->OptionFlags & 0x0100);
    texts = boxes();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("Cannot set zoom OFF"), std::string::npos);
}

}  // namespace
