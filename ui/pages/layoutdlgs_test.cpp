// The duplex and page layout dialogs, opened as the layout page opens them.
#include "dialog_fixture.h"

namespace {

using LayoutDialogs = DialogFixture;

HICON Icon(WORD id) { return LoadIconW(NVUiModule(), MAKEINTRESOURCEW(id)); }
// Compares by handle: LoadIconW returns the same shared handle for the same resource, so equality
// means the expected icon is shown.
HICON Shown(HWND d, int id) { return (HICON)SendDlgItemMessageW(d, id, STM_GETICON, 0, 0); }

TEST_F(LayoutDialogs, DuplexMarginsInMillimetresAndTheStartSide) {
    for (LANGID lang : {LANGID(0x0409), LANGID(0x0816)}) {
        // The language is set before the record is made, and the caption the step waits for
        // changes with it.
        delvo::config::SetUserLangID(lang);
        UiData* u = record("P1");
        NVPrivate* p = NVPriv(u->pDevmode);
        p->DuplexBinding = 1;
        const std::string caption = lang == 0x0409 ? "Duplex Settings" : "Definição Dúplex";
        INT_PTR r = run(NV_DLG_DUPLEX, fnDuplexDialog, u,
                        {{caption, [&](HWND d) {
                              EXPECT_EQ(Shown(d, 15301), Icon(31002));
                              EXPECT_EQ(Shown(d, 15306), Icon(31008));
                              // Typing 15 stores 150 in BindingMarginX in both languages, so the
                              // field reads millimetres and the devmode keeps tenths.
                              type(d, 15303, "15");
                              click(d, 15313);
                              click(d, IDOK);
                          }}});
        EXPECT_EQ(r, IDOK);
        EXPECT_EQ(p->BindingMarginX, 150) << lang;
        EXPECT_EQ(p->BindingMarginY, 0);
        EXPECT_EQ(p->DuplexBook, 1u);
    }
}

// Landscape with edge 2 is expected to show icons 31006 and 31012, where portrait with edge 1
// showed 31002 and 31008.
TEST_F(LayoutDialogs, DuplexDefaultThenCancelKeepsTheDevmode) {
    UiData* u = record("P5");
    NVPrivate* p = NVPriv(u->pDevmode);
    u->pDevmode->dmOrientation = DMORIENT_LANDSCAPE;
    p->DuplexBinding = 2;
    p->BindingMarginX = 120;
    p->BindingMarginY = 40;
    p->DuplexBook = 1;
    INT_PTR r = run(NV_DLG_DUPLEX, fnDuplexDialog, u,
                    {{"Duplex Settings", [&](HWND d) {
                          EXPECT_EQ(Shown(d, 15301), Icon(31006));
                          EXPECT_EQ(Shown(d, 15306), Icon(31012));
                          // The stored 120 shows as 12, the same tenths-to-millimetres step as
                          // above.
                          EXPECT_EQ(text(d, 15303), "12");
                          EXPECT_TRUE(checked(d, 15313));
                          // Control 10004 resets the margin to 0 and the start side to 15312
                          // inside the dialog only; Cancel then leaves all three fields as set.
                          click(d, 10004);
                          EXPECT_EQ(text(d, 15303), "0");
                          EXPECT_TRUE(checked(d, 15312));
                          click(d, IDCANCEL);
                      }}});
    EXPECT_EQ(r, IDCANCEL);
    EXPECT_EQ(p->BindingMarginX, 120);
    EXPECT_EQ(p->BindingMarginY, 40);
    EXPECT_EQ(p->DuplexBook, 1u);
}

TEST_F(LayoutDialogs, PageOrdersFollowTheOrientation) {
    for (short orientation : {DMORIENT_PORTRAIT, DMORIENT_LANDSCAPE}) {
        UiData* u = record("P1");
        u->pDevmode->dmOrientation = orientation;
        NVPrivate* p = NVPriv(u->pDevmode);
        // Kind 3 with order 2 opens with 15102 and 15109 checked and the two-page order buttons
        // hidden.
        p->NupKind = 3;
        p->NupOrder = 2;
        const bool portrait = orientation == DMORIENT_PORTRAIT;
        run(NV_DLG_PAGEMERGE, fnPageMergeDialog, u,
            {{"Print Layout Settings", [&](HWND d) {
                  EXPECT_TRUE(checked(d, 15102));
                  EXPECT_TRUE(checked(d, 15109));
                  EXPECT_FALSE(shown(d, 15104));
                  click(d, 15101);   // 2 pages
                  EXPECT_TRUE(shown(d, 15104));
                  EXPECT_FALSE(shown(d, 15107));
                  // The preselected order follows the orientation, 15104 for portrait and 15106
                  // for landscape, and only the matching buttons are enabled.
                  EXPECT_TRUE(checked(d, portrait ? 15104 : 15106));
                  EXPECT_EQ(enabled(d, 15106), !portrait);
                  EXPECT_EQ(enabled(d, 15104), portrait);
                  EXPECT_EQ(enabled(d, 15105), portrait);
                  click(d, 15111);
                  click(d, IDOK);
              }}});
        // Saved after OK: portrait gives order 4 with binding 0, landscape order 6 with binding 2;
        // clicking 15111 sets layout bit 0x0020.
        EXPECT_EQ(p->NupKind, 1);
        EXPECT_EQ(p->NupOrder, portrait ? 4 : 6);
        EXPECT_EQ(p->NupBinding, portrait ? 0 : 2);
        EXPECT_TRUE(p->LayoutFlags & 0x0020);
    }
}

TEST_F(LayoutDialogs, BookletAnswersAndWhatStaysAfterCancel) {
    UiData* u = record("P1");
    u->pModel->wModelFlags1 |= 0x0020;   // a model that binds booklets
    NVPrivate* p = NVPriv(u->pDevmode);
    p->NupKind = 1;
    p->NupOrder = 4;
    p->LayoutFlags = 0x0004 | 0x0008 | 0x0040;   // duplex, n-up, staple
    p->BindingMarginX = 50;
    // Staple warning refused: nothing changes.
    DelvoScriptMessageBox(IDNO);
    run(NV_DLG_PAGEMERGE, fnPageMergeDialog, u,
        {{"Print Layout Settings", [&](HWND d) {
              EXPECT_TRUE(enabled(d, 15119));
              click(d, 15119);
              EXPECT_FALSE(checked(d, 15119));
              EXPECT_TRUE(enabled(d, 15102));
              click(d, IDOK);
          }}});
    // The refusal leaves both the layout kind and the 5 mm margin as they were.
    EXPECT_EQ(p->NupKind, 1);
    EXPECT_EQ(p->BindingMarginX, 50);
    // Both warnings answered Yes, then Cancel: the margins stay reset.
    DelvoScriptMessageBox(IDYES);
    DelvoScriptMessageBox(IDYES);
    run(NV_DLG_PAGEMERGE, fnPageMergeDialog, u,
        {{"Print Layout Settings", [&](HWND d) {
              click(d, 15119);
              EXPECT_TRUE(checked(d, 15119));
              EXPECT_FALSE(enabled(d, 15102)) << "4 pages is not offered for a booklet";
              EXPECT_TRUE(enabled(d, 15121));
              click(d, IDCANCEL);
          }}});
    EXPECT_EQ(p->NupKind, 1);
    // Cancel does not roll these back: answering the warnings cleared the margin and the book flag
    // in the devmode itself.
    EXPECT_EQ(p->BindingMarginX, 0);
    EXPECT_EQ(p->DuplexBook, 0u);
    EXPECT_TRUE(p->LayoutFlags & 0x0040) << "the staple bit was the dialog's own";
    // boxes() holds the text of every message box from both runs: one from the first, two from the
    // second.
    const std::vector<std::string> texts = boxes();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_NE(texts[0].find("Staple feature will be disabled"), std::string::npos);
    EXPECT_NE(texts[2].find("Binding Margins will be reset"), std::string::npos);
}

TEST_F(LayoutDialogs, ModelWithoutBookletShowsNoBindingControls) {
    UiData* u = record("P1");
    u->pModel->wModelFlags1 &= ~0x0020;
    u->pModel->wModelFlags4 &= ~0x0001;
    run(NV_DLG_PAGEMERGE, fnPageMergeDialog, u,
        {{"Print Layout Settings", [&](HWND d) {
              // Without either model bit the booklet controls are not created at all, not merely
              // hidden.
              for (int id = 15119; id <= 15124; ++id)
                  EXPECT_EQ(GetDlgItem(d, id), nullptr) << id;
              click(d, IDOK);
          }}});
}

}  // namespace
