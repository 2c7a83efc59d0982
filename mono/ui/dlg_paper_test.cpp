// The user-defined paper size, output paper and custom settings dialogs
// driven as a person would.
#include "dialogs500_fixture.h"

namespace {

// Fixture for the paper dialogs. doc makes a document context, by default on printer W1.
class PaperDialogs : public DialogFixture500 {
protected:
    NVUiContext500* doc(const char* printer = "W1") {
        NVUiContext500* c = context(printer, NV500_CREATE_DOCUMENT);
        EXPECT_NE(c, nullptr);
        return c;
    }
    INT_PTR userPaper(NVUiContext500* c, std::vector<Step> steps) {
        return run([&] { return NVOpenUserPaperDialog(nullptr, c); }, std::move(steps));
    }
    // Counts the entries whose form index is at or above NV500_USER_PAPER_BASE, the sizes that
    // were saved under a name.
    int userPapers(NVUiContext500* c) {
        int n = 0;
        for (WORD i = 0; i < c->paperList->count; ++i)
            n += c->paperList->entries[i].formIndex >= NV500_USER_PAPER_BASE;
        return n;
    }
};

const char kUser[] = "User Defined Size";

TEST_F(PaperDialogs, UserSizeUnitsRoundTripAndOk)
{
    NVUiContext500* c = doc();
    c->flags |= NV500_CTX_DIR_WRITABLE;
    NVPrivate500& p = c->devmode->priv;
    // Width 2100 shows as "827" in the unit of 15702 and comes back as "2101", so a round trip
    // through the units may move the value by one.
    p.pvCustomUnit = 1, p.pvCustomWidth = 2100, p.pvCustomLength = 2970;
    EXPECT_EQ(userPaper(c, {{kUser,
                             [&](HWND d) {
                                 click(d, 15702);
                                 EXPECT_EQ(text(d, 15708), "827");
                                 click(d, 15701);
                                 EXPECT_EQ(text(d, 15708), "2101");
                                 type(d, 15711, "2000");
                                 click(d, IDOK);
                             }}}),
              1);
    EXPECT_EQ(p.pvCustomUnit, 1);
    EXPECT_EQ(p.pvCustomWidth, 2101);
    // The typed length and the converted width are both stored, and the paper becomes the
    // user-defined size.
    EXPECT_EQ(p.pvCustomLength, 2000);
    EXPECT_EQ(c->devmode->pub.dmPaperSize, NV500_USER_PAPER);

    // Out of the limits: the message, and the dialog stays until a valid size.
    userPaper(c, {{kUser, [&](HWND d) {
                       type(d, 15708, "1");
                       click(d, IDOK);
                       type(d, 15708, "2000");
                       click(d, IDOK);
                   }}});
    // A width of 1 gives one message, and the later valid width 2000 closes the dialog.
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(p.pvCustomWidth, 2000);

    // Cancel chooses the user-defined size and writes no size.
    c->devmode->pub.dmPaperSize = 9;
    userPaper(c, {{kUser, [&](HWND d) {
                       type(d, 15708, "1500");
                       click(d, IDCANCEL);
                   }}});
    EXPECT_EQ(c->devmode->pub.dmPaperSize, NV500_USER_PAPER);
    // The 1500 typed before Cancel is not stored.
    EXPECT_EQ(p.pvCustomWidth, 2000);
}

TEST_F(PaperDialogs, NamedSizesAreSavedChangedAndDeleted)
{
    NVUiContext500* c = doc();
    c->flags |= NV500_CTX_DIR_WRITABLE;
    const int before = userPapers(c);
    userPaper(c, {{kUser, [&](HWND d) {
                       type(d, 15718, "Card 1");
                       type(d, 15708, "1500");
                       type(d, 15711, "2000");
                       // Button 15715 saves the typed name and size at once, before Cancel.
                       click(d, 15715);
                       // The list holds two rows more than the user sizes counted before.
                       EXPECT_EQ(listRows(d, 15714), 2 + before);
                       click(d, IDCANCEL);
                   }}});
    // Cancel does not undo a size that was already saved.
    ASSERT_EQ(userPapers(c), before + 1);
    // Takes the last user entry in the list, which is the only one added by this test.
    WORD form = 0;
    for (WORD i = 0; i < c->paperList->count; ++i)
        if (c->paperList->entries[i].formIndex >= NV500_USER_PAPER_BASE)
            form = c->paperList->entries[i].formIndex;
    const NVPaperEntry500* e = NVFindPaperEntry(c->paperList, form);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(+e->width, 1500);
    EXPECT_EQ(+e->length, 2000);

    // A standard form's name is refused; deleting asks and then removes it.
    DelvoScriptMessageBox(IDOK);
    userPaper(c, {{kUser, [&](HWND d) {
                       type(d, 15718, "Nonexistent");
                       // The delete button stays disabled while the typed name matches no listed
                       // size.
                       EXPECT_FALSE(enabled(d, 15716));   // not in the list
                       type(d, 15718, "Card 1");
                       EXPECT_TRUE(enabled(d, 15716));
                       click(d, 15716);
                       EXPECT_EQ(listRows(d, 15714), 1 + before);
                       click(d, IDCANCEL);
                   }}});
    EXPECT_EQ(userPapers(c), before);
    // The delete question is the only message shown.
    ASSERT_EQ(boxes().size(), 1u);
}

TEST_F(PaperDialogs, OutputPaperZoomAndCancel)
{
    NVUiContext500* c = doc();
    NVPrivate500& p = c->devmode->priv;
    // Both the document and the output paper are set to the entry with paper id 9. Equal sizes
    // give 100 * 100 / 100 = 100 percent zoom on both axes.
    const NVPaperEntry500* a4 = nullptr;
    for (WORD i = 0; i < c->paperList->count; ++i)
        if (c->paperList->entries[i].paperId == 9)
            a4 = &c->paperList->entries[i];
    ASSERT_NE(a4, nullptr);
    c->devmode->pub.dmPaperSize = SHORT(a4->formIndex);
    p.pvOutputPaper = SHORT(a4->formIndex);
    int offered = 0;
    std::vector<int> forms;
    EXPECT_TRUE(run([&] { return (INT_PTR)NVOpenOutputPaperDialog(nullptr, c, TRUE); },
                    {{"Output Paper", [&](HWND d) {
                          offered = rows(d, 15602);
                          // The item data of each row is read back so that every offered form can
                          // be checked against the paper list.
                          for (int r = 0; r < offered; ++r)
                              forms.push_back(int(SendDlgItemMessageW(d, 15602, CB_GETITEMDATA, r, 0)));
                          click(d, IDOK);
                      }}}));
    EXPECT_EQ(p.pvZoomX, 100);
    EXPECT_EQ(p.pvZoomY, 100);
    EXPECT_TRUE(p.pvLayoutFlags & NV500_LAYOUT_FIT);
    for (int f : forms) {
        const NVPaperEntry500* e = NVFindPaperEntry(c->paperList, WORD(f));
        ASSERT_NE(e, nullptr);
        // No offered form may carry the out-of-range flag.
        EXPECT_FALSE(e->flags & NV500_PAPER_OUT_OF_RANGE) << f;
    }

    // Without leave to go back, Cancel shows 9506 and the dialog stays.
    EXPECT_TRUE(run([&] { return (INT_PTR)NVOpenOutputPaperDialog(nullptr, c, FALSE); },
                    {{"Output Paper", [&](HWND d) {
                          click(d, IDCANCEL);
                          EXPECT_NE(FindWindowA(nullptr, "Output Paper"), nullptr);
                          click(d, IDOK);
                      }}}));
    ASSERT_GE(boxes().size(), 1u);
    // The last message is the one Cancel showed when going back was not allowed.
    EXPECT_NE(boxes().back().find("Zoom cannot"), std::string::npos);
    // With leave, Cancel restores the devmode as it was.
    EXPECT_FALSE(run([&] { return (INT_PTR)NVOpenOutputPaperDialog(nullptr, c, TRUE); },
                     {{"Output Paper", [&](HWND d) {
                           pick(d, 15602, 0);
                           click(d, IDCANCEL);
                       }}}));
    EXPECT_EQ(p.pvOutputPaper, SHORT(a4->formIndex));
    // The opener puts the created bit back as the caller had it.
    EXPECT_TRUE(c->flags & NV500_CTX_CREATED);
}

TEST_F(PaperDialogs, CustomSettingsSaveOverwriteDeleteAndLimits)
{
    NVUiContext500* c = doc();
    NVStampMark500& s = c->devmode->priv.pvStamp;
    const char kPreset[] = "Custom Settings";
    auto preset = [&](std::vector<Step> steps) {
        return run([&] { return NVOpenPresetDialog(nullptr, c); }, std::move(steps));
    };
    // A user watermark kind with its own text, which must not be cleared on save.
    s.wStampKind = 1;
    std::strcpy(s.szStampString, "DRAFT");
    // A long name is cut to 24 bytes as it is typed.
    std::string shown;
    EXPECT_EQ(preset({{kPreset,
                       [&](HWND d) {
                           // 29 bytes typed, of which 24 are kept.
                           type(d, 15901, "A name of thirty bytes long!!");
                           shown = text(d, 15901);
                           click(d, 15902);
                       }}}),
              15902);
    EXPECT_EQ(shown, "A name of thirty bytes l");
    EXPECT_EQ(CountUserRecords(c, NV500_TAG_KIND_STAMP), 1);
    // The user's text goes with the new record.
    EXPECT_STREQ(s.szStampString, "DRAFT");

    // Overwriting asks; the record takes the devmode's watermark.
    s.wDensity = 42;
    DelvoScriptMessageBox(IDOK);
    EXPECT_EQ(preset({{kPreset, [&](HWND d) {
                           // Row 0 is the only user record, the one saved above, so Save
                           // overwrites it after asking.
                           pickRow(d, 15900, 0);
                           click(d, 15902);
                       }}}),
              1);
    // Deleting the watermark the document uses makes it use record 1;
    // Cancel to the question still ends with 15903.
    DelvoScriptMessageBox(IDCANCEL);
    EXPECT_EQ(preset({{kPreset, [&](HWND d) {
                           pickRow(d, 15900, 0);
                           click(d, 15903);
                       }}}),
              15903);
    EXPECT_EQ(CountUserRecords(c, NV500_TAG_KIND_STAMP), 1);
    HANDLE store = c->tagHandle;
    std::vector<WORD> ids(64);
    const int n = c->tag.GetSubID(store, ids.data(), 1);
    WORD userId = 0;
    for (int i = 0; i < n; ++i) {
        char name[MAX_PATH];
        // GetSubName returns 0 for a user record, which picks it out from the built-in ones.
        if (c->tag.GetSubName(store, ids[i], name, 1) == 0)
            userId = ids[i];
    }
    ASSERT_NE(userId, 0);
    NVStampMark500 stored = {};
    ASSERT_TRUE(c->tag.GetSubstance(store, userId, &stored, sizeof stored, 1));
    EXPECT_EQ(stored.wDensity, 42);
    // The document now uses the user record, so deleting it moves the document's watermark id to
    // 1.
    s.wStampID = userId;
    DelvoScriptMessageBox(IDOK);
    EXPECT_EQ(preset({{kPreset, [&](HWND d) {
                           pickRow(d, 15900, 0);
                           click(d, 15903);
                       }}}),
              15903);
    EXPECT_EQ(CountUserRecords(c, NV500_TAG_KIND_STAMP), 0);
    EXPECT_EQ(s.wStampID, 1);

    // Twenty user records: a twenty-first is refused with 9011.
    for (int i = 0; i < 20; ++i)
        c->tag.SubInsert(store, &s, ("mark " + std::to_string(i)).c_str(), sizeof s, 1);
    DelvoClearMessageBoxes();
    EXPECT_EQ(preset({{kPreset, [&](HWND d) {
                           type(d, 15901, "one more");
                           click(d, 15902);
                           click(d, IDCANCEL);
                       }}}),
              2);
    ASSERT_EQ(boxes().size(), 1u);
    // The one message names the limit.
    EXPECT_NE(boxes()[0].find("20"), std::string::npos);
}

}  // namespace
