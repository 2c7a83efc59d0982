// The custom paper size dialog: limits, units, named sizes in the store.
#include "dialog_fixture.h"

namespace {

// Caption by which run finds the dialog to drive with each callback.
const char kCaption[] = "User Defined Paper Size";

class FreeSize : public DialogFixture {
protected:
    // Saves a named size through the dialog's controls.
    static void save(HWND d, const char* name, const char* w, const char* l) {
        type(d, 15718, name);
        type(d, 15708, w);
        type(d, 15711, l);
        click(d, 15715);
    }
    static int listRows(HWND d) { return (int)SendDlgItemMessageW(d, 15714, LB_GETCOUNT, 0, 0); }
    static int listSel(HWND d) { return (int)SendDlgItemMessageW(d, 15714, LB_GETCURSEL, 0, 0); }
    static std::vector<std::string> boxTexts() { return boxes(); }
};

TEST_F(FreeSize, LimitsAtTheirEndsAndOneBeyond) {
    UiData* u = record("P1");
    NVPrivate* p = NVPriv(u->pDevmode);
    p->CustomUnit = 1;
    p->CustomWidth = 1000;
    p->CustomLength = 2000;
    INT_PTR r = run(NV_DLG_FREESIZE, fnFreeDialog, u,
                    {{kCaption, [&](HWND d) {
                          // The mm ranges, each bound padded by %5d.
                          EXPECT_EQ(text(d, 15704), "  762 ...  2159");
                          EXPECT_EQ(text(d, 15706), " 1270 ...  3556");
                          EXPECT_TRUE(checked(d, 15701));
                          type(d, 15708, "761");
                          // Each refused OK leaves the dialog open with focus on the bad box; the
                          // two refusals produce the two message boxes checked below.
                          click(d, IDOK);   // refused, the dialog stays
                          EXPECT_EQ(GetFocus(), GetDlgItem(d, 15708));
                          type(d, 15708, "762");
                          type(d, 15711, "3557");
                          click(d, IDOK);
                          EXPECT_EQ(GetFocus(), GetDlgItem(d, 15711));
                          type(d, 15711, "3556");
                          click(d, IDOK);
                      }}});
    EXPECT_EQ(r, 1);
    EXPECT_EQ(p->CustomWidth, 762);
    EXPECT_EQ(p->CustomLength, 3556);
    EXPECT_EQ(u->pDevmode->dmPaperSize, DMPAPER_USER);
    const std::vector<std::string> texts = boxTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find("Paper Size Setting Error"), std::string::npos);
}

TEST_F(FreeSize, UnitSwitchConvertsOrKeepsTheUnit) {
    UiData* u = record("P1");
    NVPrivate* p = NVPriv(u->pDevmode);
    p->CustomUnit = 1;
    p->CustomWidth = 2100;
    p->CustomLength = 2970;
    run(NV_DLG_FREESIZE, fnFreeDialog, u,
        {{kCaption, [&](HWND d) {
              type(d, 15708, "100");
              // 100 is below the width minimum, so the switch is refused and mm stays checked.
              click(d, 15702);   // invalid width: stays in mm
              EXPECT_TRUE(checked(d, 15701));
              EXPECT_FALSE(checked(d, 15702));
              type(d, 15708, "2100");
              click(d, 15702);
              EXPECT_TRUE(checked(d, 15702));
              EXPECT_EQ(text(d, 15708), "827");
              EXPECT_EQ(text(d, 15711), "1169");
              // The inch range is the mm range 762..2159 times 100 / 254.
              EXPECT_EQ(text(d, 15704), "  300 ...   850");
              click(d, IDOK);
          }}});
    EXPECT_EQ(p->CustomUnit, 0u);
    EXPECT_EQ(p->CustomWidth, 827);
    EXPECT_EQ(p->CustomLength, 1169);
}

TEST_F(FreeSize, NamedSizesTheTwentyFirstAndStandardNames) {
    UiData* u = record("P1");
    const NVFormBase* before = u->pFormBase;
    std::string standard;
    // Name of the first store row, which the save refuses as a standard form's name.
    for (WCHAR c : NVFormRows(before)[0].Name)
        if (c)
            standard += char(c);
    INT_PTR r = run(NV_DLG_FREESIZE, fnFreeDialog, u,
                    {{kCaption, [&](HWND d) {
                          save(d, standard.c_str(), "1000", "2000");
                          EXPECT_EQ(listRows(d), 1) << "a standard form's name is refused";
                          // Twenty saves fill the list to 21 rows, counting the user-defined row.
                          for (int i = 1; i <= 20; ++i)
                              save(d, ("Size " + std::to_string(i)).c_str(), std::to_string(1000 + i).c_str(),
                                   "2000");
                          EXPECT_EQ(listRows(d), 21);
                          EXPECT_EQ(listSel(d), 20) << "the saved size is selected by its name";
                          // The 21st named size is refused and the count stays at 21.
                          save(d, "Size 21", "1100", "2000");
                          EXPECT_EQ(listRows(d), 21);
                          pickRow(d, 15714, 3);
                          EXPECT_EQ(text(d, 15718), "Size 3");
                          EXPECT_EQ(text(d, 15708), "1003");
                          EXPECT_TRUE(enabled(d, 15716));
                          click(d, IDOK);
                      }}});
    EXPECT_EQ(r, 1);
    const std::vector<std::string> texts = boxTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find("Please enter file name"), std::string::npos);
    EXPECT_NE(texts[1].find("The maximum number is 20"), std::string::npos);
    // OK with a named row selected stores that form's id as the paper size.
    const WORD id = WORD(u->pDevmode->dmPaperSize);
    EXPECT_GE(id, 1000);
    const NVFormRow* row = NVFindForm(u->pFormBase, id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(DWORD(row->Width), 1003u);
}

TEST_F(FreeSize, DeletingTheZoomPaperAsksToSetZoomOff) {
    UiData* u = record("P1");
    NVPrivate* p = NVPriv(u->pDevmode);
    WORD saved = 0;
    run(NV_DLG_FREESIZE, fnFreeDialog, u,
        {{kCaption, [&](HWND d) {
              save(d, "Mine", "1500", "2500");
              saved = WORD(SendDlgItemMessageW(d, 15714, LB_GETITEMDATA, listSel(d), 0));
              // Cancel still keeps the form the store has already saved.
              click(d, IDCANCEL);
          }}});
    ASSERT_GE(saved, 1000);
    EXPECT_EQ(u->pDevmode->dmPaperSize, DMPAPER_USER) << "Cancel leaves the user-defined size";
    ASSERT_NE(NVFindForm(u->pFormBase, saved), nullptr) << "the store keeps what was saved";
    // Makes the saved form the zoom paper, so its deletion takes the zoom question path.
    p->OptionFlags |= 0x0100;
    p->ZoomPaper = saved;
    DelvoClearMessageBoxes();
    // Answers the zoom question with OK; that path shows no second confirmation, so only one box
    // is recorded.
    DelvoScriptMessageBox(IDOK);
    run(NV_DLG_FREESIZE, fnFreeDialog, u,
        {{kCaption, [&](HWND d) {
              // Typing the name selects its row, which enables delete.
              type(d, 15718, "Mine");
              EXPECT_TRUE(enabled(d, 15716));
              click(d, 15716);
              EXPECT_EQ(listRows(d), 1);
              EXPECT_EQ(listSel(d), 0);
              click(d, IDOK);
          }}});
    EXPECT_EQ(p->OptionFlags & 0x0100, 0);
    EXPECT_TRUE(u->wDocChangeFlags & 0x2);
    EXPECT_EQ(NVFindForm(u->pFormBase, saved), nullptr);
    const std::vector<std::string> texts = boxTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("used with Zoom Options"), std::string::npos);
}

}  // namespace
