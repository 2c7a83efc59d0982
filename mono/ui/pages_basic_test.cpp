// The document sheet's Basic Settings and Layout pages: built from the
// model, the devmode and the installed options, and driven a control at a
// time as a person would (message boxes answered from a script, the
// dialogs they open worked by caption).
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>
#include "dialogs500_fixture.h"
#include "pages500.h"
#include "pages500_fixture.h"

namespace {

// Pages left by the last makePage are destroyed before the base teardown, so no page window
// outlives the test; IsWindow skips any a test already destroyed or that makePage replaced.
class BasicLayout500 : public DialogFixture500 {
protected:
    void TearDown() override
    {
        for (HWND p : pages_)
            if (IsWindow(p))
                DestroyWindow(p);
        DialogFixture500::TearDown();
    }
    // The context of printer W<model>, its device property changed by `prop` first.
    NVUiContext500* ctx(int model, const std::function<void(DeviceProperty500&)>& prop = {})
    {
        // With `prop`, the model's default property is edited and written to printer W<model>
        // before the context is made, so the context is built from the changed options; without it
        // the stored property is used as it stands. For example, ctx(5, FullyEquipped) writes two
        // output units and five trays, then opens W5.
        if (prop) {
            DeviceProperty500 p = defProperty(model);
            prop(p);
            EXPECT_EQ(NVWritePrinterData(open("W" + std::to_string(model)), NV500_PROPERTY_VALUE, &p, sizeof p), 0);
        }
        NVUiContext500* c = context("W" + std::to_string(model), NV500_CREATE_DOCUMENT);
        // EXPECT_NE does not stop the test, so a failed creation still returns null to the caller.
        EXPECT_NE(c, nullptr);
        return c;
    }
    // One page at a time, as in a sheet: a page holds the thread's tool-tip slot of its kind.
    HWND makePage(NVUiContext500* c, WORD templ, DLGPROC proc)
    {
        // The old page goes first because only one page may hold the thread's tool-tip slot of its
        // kind.
        for (HWND p : pages_)
            if (IsWindow(p))
                DestroyWindow(p);
        pages_.clear();
        // psp_ is reset and carries the context in lParam; the page gets the address of psp_ as
        // its init parameter, and psp_ being a member keeps that address valid while the page
        // lives.
        psp_ = {};
        psp_.lParam = (LPARAM)c;
        // The template id moves up by 1000 when the context's langMatch is false, so the Basic
        // page uses template 1000 or 2000.
        HWND page = CreateDialogParamW((HINSTANCE)c->uiResourceModule,
                                       MAKEINTRESOURCEW(templ + (c->langMatch ? 0 : 1000)), nullptr, proc,
                                       (LPARAM)&psp_);
        EXPECT_NE(page, nullptr);
        ShowWindow(page, SW_SHOW);   // a control counts as shown only on a shown page
        pages_.push_back(page);
        return page;
    }
    HWND basic(NVUiContext500* c) { return makePage(c, 1000, fnBasicPage); }
    HWND layout(NVUiContext500* c) { return makePage(c, 1001, fnLayoutSettingsPage); }

    // The UI text of a string id (the message boxes show these).
    static std::string ui(NVUiContext500* c, UINT id)
    {
        WCHAR w[MAX_PATH] = {};
        NVUiString500(c, id, w, MAX_PATH);
        std::string s;
        for (const WCHAR* p = w; *p; ++p)
            s += char(*p);
        return s;
    }
    std::vector<std::string> texts(NVUiContext500* c, std::initializer_list<UINT> ids)
    {
        std::vector<std::string> out;
        for (UINT id : ids)
            out.push_back(ui(c, id));
        return out;
    }
    static std::vector<LPARAM> items(HWND page, int id)
    {
        std::vector<LPARAM> out;
        for (int r = 0; r < rows(page, id); ++r)
            out.push_back(SendDlgItemMessageW(page, id, CB_GETITEMDATA, r, 0));
        return out;
    }
    static std::string itemText(HWND page, int id, int row)
    {
        WCHAR w[100] = {};
        SendDlgItemMessageW(page, id, CB_GETLBTEXT, row, (LPARAM)w);
        std::string s;
        for (const WCHAR* p = w; *p; ++p)
            s += char(*p);
        return s;
    }
    static LPARAM curData(HWND page, int id) { return SendDlgItemMessageW(page, id, CB_GETITEMDATA, cur(page, id), 0); }
    // The form index of the first entry of the paper list whose model paper id is one of `ids`.
    static WORD formOf(NVUiContext500* c, std::initializer_list<WORD> ids)
    {
        for (WORD i = 0; i < c->paperList->count; ++i)
            for (WORD id : ids)
                if (c->paperList->entries[i].paperId == id)
                    return c->paperList->entries[i].formIndex;
        return 0;
    }
    static int rowOf(HWND page, int id, LPARAM data)
    {
        for (int r = 0; r < rows(page, id); ++r)
            if (SendDlgItemMessageW(page, id, CB_GETITEMDATA, r, 0) == data)
                return r;
        return -1;
    }
    // Copies typed into the edit, then the edit left.
    static void typeCopies(HWND page, const char* text, bool leave)
    {
        // Setting the text alone already runs the page's change handling (CopiesEdit shows "7"
        // stored at once); `leave` then sends EN_KILLFOCUS by hand, since no real focus moves
        // between controls.
        SetDlgItemTextA(page, 10121, text);
        if (leave)
            SendMessageW(page, WM_COMMAND, MAKELONG(10121, EN_KILLFOCUS), (LPARAM)GetDlgItem(page, 10121));
    }
    static void scroll(HWND page, int id, int pos)
    {
        // The position is set before WM_HSCROLL is sent, so a handler that reads the trackbar sees
        // `pos`, as after a drag.
        SendDlgItemMessageW(page, id, TBM_SETPOS, TRUE, pos);
        SendMessageW(page, WM_HSCROLL, MAKELONG(TB_THUMBTRACK, pos), (LPARAM)GetDlgItem(page, id));
    }

    // The page keeps a pointer to this, so it must stay put for as long as the page exists.
    PROPSHEETPAGEW psp_ = {};
    // Pages made by makePage; there is at most one at a time.
    std::vector<HWND> pages_;
};

// Delvo-C's mailbox unit 372 (bins 1-10) with its trays, the stapler unit
// 374, the duplex unit and memory enough for collate.
void FullyEquipped(DeviceProperty500& p)
{
    // Two units give the ids 372 and 374; the five trays take the ids 303 to 307.
    p.dpOutUnitCount = 2;
    p.dpOutUnitIds[0] = 372;
    p.dpOutUnitIds[1] = 374;
    p.dpOutTrayCount = 5;
    for (WORD i = 0; i < 5; ++i)
        p.dpOutTrayIds[i] = WORD(303 + i);
    // The duplex and hard-disk flags are added to whatever option flags the property already had.
    p.dpOptionFlags |= NV500_PROP_DUPLEX | NV500_PROP_HARDDISK;
}

TEST_F(BasicLayout500, BasicControlsFollowTheModel)
{
    struct Case {
        int model;
        // f84Set and f84Clear are set in and cleared from miFlags84, f79Clear is cleared from
        // miFlags79; the bools say which Basic controls must exist.
        BYTE f84Set, f84Clear, f79Clear;
        bool type, feed, track, combo, tray;
    };
    const Case cases[] = {
        // Delvo-A: no paper types, manual feed, a two-position trackbar, two trays.
        {1, 0, 0, 0, false, true, true, false, true},
        // Delvo-B: paper types.
        {2, 0, 0, 0, true, true, true, false, true},
        // Delvo-B with the resolution combo instead of the trackbar, no manual feed.
        {2, NV500_F84_RES_ENHANCED, 0, NV500_F79_MANUAL_FEED, true, false, false, true, true},
        {5, 0, NV500_F84_PAPER_TYPE, 0, false, true, true, false, true},
    };
    for (const Case& k : cases) {
        NVUiContext500* c = ctx(k.model);
        // The model record is edited after the context is made but before the page is built, so
        // only the page sees the changed flags.
        c->modelRecord->miFlags84 = BYTE((c->modelRecord->miFlags84 | k.f84Set) & ~k.f84Clear);
        c->modelRecord->miFlags79 &= BYTE(~k.f79Clear);
        HWND p = basic(c);
        const std::string at = "model " + std::to_string(k.model);
        EXPECT_EQ(exists(p, 10108), k.type) << at;
        EXPECT_EQ(exists(p, 10107), k.type) << at;
        EXPECT_EQ(exists(p, 10109), k.feed) << at;
        EXPECT_EQ(exists(p, 10112), k.track) << at;
        EXPECT_EQ(exists(p, 10115), k.track) << at;
        EXPECT_EQ(exists(p, 10113), k.combo) << at;
        EXPECT_EQ(exists(p, 10118), k.tray) << at;
        // Every paper of the list, the user-defined size last with "...".
        ASSERT_EQ(rows(p, 10101), c->paperList->count) << at;
        // The last row must end in "...", the user-defined size.
        EXPECT_EQ(itemText(p, 10101, rows(p, 10101) - 1).substr(itemText(p, 10101, rows(p, 10101) - 1).size() - 3),
                  "...");
        EXPECT_EQ(curData(p, 10101), c->devmode->pub.dmPaperSize) << at;
        EXPECT_EQ(curData(p, 10106), c->devmode->pub.dmDefaultSource) << at;
        EXPECT_EQ(checked(p, 10103), c->devmode->pub.dmOrientation == DMORIENT_PORTRAIT) << at;
        if (k.type) {
            // The paper type control is enabled only when the default source is 263.
            EXPECT_EQ(enabled(p, 10108), c->devmode->pub.dmDefaultSource == 263) << at;
        }
    }
    // One resolution: neither trackbar nor combo; fewer than two trays: no tray combo nor offset box.
    NVUiContext500* c = ctx(5);
    // One resolution and no output groups, with a single output unit: the tray combo must still
    // exist.
    c->modelRecord->miResCount = 1;
    c->modelRecord->miOutGroupCount = 0;
    c->modelRecord->miOutUnitCount = 1;
    HWND p = basic(c);
    EXPECT_TRUE(exists(p, 10118)) << "two trays: the unit's";
    // With no output unit either, every control in the list below must be missing.
    c->modelRecord->miOutUnitCount = 0;
    p = basic(c);
    for (int id : {10112, 10113, 10115, 10116, 10117, 10118, 10119})
        EXPECT_FALSE(exists(p, id)) << id;
}

TEST_F(BasicLayout500, ManualFeedAndContinuous)
{
    NVUiContext500* c = ctx(1);
    // Continuous is set without manual feed, a state the page must not keep.
    c->devmode->priv.pvOutputFlags |= NV500_OUT_CONTINUOUS;   // continuous without manual feed
    HWND p = basic(c);
    // Building the page clears continuous, and its box starts greyed.
    EXPECT_FALSE(c->devmode->priv.pvOutputFlags & NV500_OUT_CONTINUOUS);
    EXPECT_FALSE(enabled(p, 10110));
    // Turning manual feed on is what enables the continuous box.
    click(p, 10109);
    EXPECT_TRUE(enabled(p, 10110));
    click(p, 10110);
    EXPECT_EQ(c->devmode->priv.pvOutputFlags & (NV500_OUT_MANUAL | NV500_OUT_CONTINUOUS),
              NV500_OUT_MANUAL | NV500_OUT_CONTINUOUS);
    click(p, 10109);   // manual feed off takes continuous with it
    EXPECT_EQ(c->devmode->priv.pvOutputFlags & (NV500_OUT_MANUAL | NV500_OUT_CONTINUOUS), 0);
    EXPECT_FALSE(checked(p, 10110));
}

TEST_F(BasicLayout500, ResolutionTrackbarPositionsGiveTheListsResolutions)
{
    // Delvo-A: two positions, 1 = 300 and 2 = 600 dpi; Delvo-C: 0 = 600, 1 = 1200.
    for (auto [model, pos, dpi] : {std::tuple{1, 1, 300}, std::tuple{1, 2, 600}, std::tuple{5, 0, 600},
                                   std::tuple{5, 1, 1200}}) {
        NVUiContext500* c = ctx(model);
        HWND p = basic(c);
        scroll(p, 10112, pos);
        const NVPrivate500& v = c->devmode->priv;
        EXPECT_EQ(v.pvHtResolutionX, dpi) << model << " " << pos;
        EXPECT_EQ(v.pvResolutionY, dpi);
        EXPECT_EQ(c->devmode->pub.dmPrintQuality, dpi);
        // Built again, the trackbar shows where it was left.
        HWND again = basic(c);
        EXPECT_EQ(trackPos(again, 10112), pos) << model;
    }
    // At 1200 dpi the two-position trackbar is greyed.
    NVUiContext500* c = ctx(1);
    // 1200 dpi is not on model 1's two positions, so the trackbar and 10115 are greyed.
    c->devmode->priv.pvHtResolutionX = 1200;
    HWND p = basic(c);
    EXPECT_FALSE(enabled(p, 10112));
    EXPECT_FALSE(enabled(p, 10115));
}

TEST_F(BasicLayout500, ResolutionComboEnhancedEntriesAndHalftone)
{
    // Delvo-C with the combo: 1200 (plain only), 600 enhanced, 600.
    NVUiContext500* c = ctx(5);
    c->modelRecord->miFlags84 |= NV500_F84_RES_ENHANCED;
    NVPrivate500& v = c->devmode->priv;
    v.pvHtResolutionX = v.pvHtResolutionY = 600;
    v.pvImageFlags = NV500_IMG_ZENTRIM;
    HWND p = basic(c);
    // Item data 0 is 1200, 0x10001 the enhanced 600 and 1 the plain 600.
    EXPECT_EQ(items(p, 10113), (std::vector<LPARAM>{0, 0x10001, 1}));
    EXPECT_EQ(curData(p, 10113), 0x10001) << "Zentrim with halftoning selects the enhanced entry";
    struct Step {
        LPARAM pick;
        WORD dpi, halftone, imageFlags;
    };
    // Halftone 3 is set after the page is built so each step shows what the pick itself writes.
    v.pvHalftone = 3;
    // The steps share one page and run in order, each starting where the last left off; 0x10001
    // after 600 changes nothing.
    const Step steps[] = {
        {0, 1200, 1, NV500_IMG_ZENTRIM | NV500_IMG_NO_TGX},   // 600 -> 1200: halftone 1
        {1, 600, 2, NV500_IMG_ZENTRIM | NV500_IMG_NO_TGX},    // 1200 -> 600: halftone 2
        {0x10001, 600, 2, NV500_IMG_ZENTRIM},                 // 600 -> 600: left alone
    };
    for (const Step& s : steps) {
        pick(p, 10113, rowOf(p, 10113, s.pick));
        EXPECT_EQ(v.pvHtResolutionX, s.dpi);
        EXPECT_EQ(v.pvResolutionX, s.dpi);
        // Going to 1200 gives halftone 1 and adds NO_TGX; back to 600 gives halftone 2 and keeps
        // NO_TGX.
        EXPECT_EQ(v.pvHalftone, s.halftone) << s.pick;
        EXPECT_EQ(v.pvImageFlags, s.imageFlags) << s.pick;
    }
}

TEST_F(BasicLayout500, OutputTraysAndTheUsersMailboxBin)
{
    // Fully equipped but without the hard disk and with no memory.
    NVUiContext500* c = ctx(5, [](DeviceProperty500& p) {
        FullyEquipped(p);
        p.dpOptionFlags &= ~NV500_PROP_HARDDISK;
        p.dpMemory = 0;   // too little for tray 304 and collate
    });
    c->mailboxFlag = 0x4;   // bin 3
    // The face-down tray takes the mailbox unit's name on a model that asks for it.
    NVUnitRow500* g = (NVUnitRow500*)((BYTE*)c->modelRecord + c->modelRecord->miOutGroups);
    ((WORD*)(g + 1))[0] = 300;
    c->devmode->priv.pvOutputBin = 300;
    c->devmode->priv.pvPosterFlags |= NV500_POSTER_COLLATE;
    HWND p = basic(c);
    // 304 and 301 are absent; 300 heads the list with text 258, and 302 is named from the tray
    // name base plus the mailbox bin.
    EXPECT_EQ(items(p, 10118), (std::vector<LPARAM>{300, 302, 303, 305, 306, 307}));
    EXPECT_EQ(itemText(p, 10118, 0), ui(c, 258));
    EXPECT_EQ(itemText(p, 10118, 1), ui(c, NV500_TRAY_NAME_BASE + 2) + " 3");
    // Without memory the collate box is hidden and the collate bit set above is cleared when the
    // page is built.
    EXPECT_FALSE(shown(p, 10123)) << "no memory for collate";
    EXPECT_FALSE(c->devmode->priv.pvPosterFlags & NV500_POSTER_COLLATE);
    // Offset stacking on Delvo-C needs the unit 372 and the face-down or staple tray.
    EXPECT_TRUE(shown(p, 10119));
    // Picking 307 takes away offset stacking, hidden as 10119.
    pick(p, 10118, rowOf(p, 10118, 307));
    EXPECT_FALSE(shown(p, 10119));
}

TEST_F(BasicLayout500, SorterCopyLimit)
{
    // The sorter (303) of a 10-bin unit with 12 copies asks 9024.
    for (int answer : {IDYES, IDNO}) {
        // Boxes are cleared at the start of each round so boxes() holds only this round's.
        DelvoClearMessageBoxes();
        NVUiContext500* c = ctx(5, FullyEquipped);
        c->devmode->pub.dmCopies = 12;
        HWND p = basic(c);
        // The answer is scripted before the pick so the box raised by the pick is answered from
        // it.
        DelvoScriptMessageBox(answer);
        pick(p, 10118, rowOf(p, 10118, 303));
        EXPECT_EQ(boxes(), texts(c, {9024}));
        // Yes cuts the copies to 10, the unit's bin count, and keeps 303; no keeps 12 copies and
        // moves the tray to 301.
        EXPECT_EQ(c->devmode->pub.dmCopies, answer == IDYES ? 10 : 12);
        EXPECT_EQ(c->devmode->priv.pvOutputBin, answer == IDYES ? 303 : 301);
        EXPECT_EQ(curData(p, 10118), c->devmode->priv.pvOutputBin);
        if (answer == IDYES) {
            EXPECT_EQ(text(p, 10121), "10");
        }
        // The collate box is hidden exactly when the sorter stays.
        EXPECT_EQ(shown(p, 10123), answer != IDYES) << "no collate box with the sorter";
    }
    // Typing 11 copies with the sorter asks 9023; yes moves the job to the face-down tray with 11 copies.
    DelvoClearMessageBoxes();
    NVUiContext500* c = ctx(5, FullyEquipped);
    c->devmode->priv.pvOutputBin = 303;
    HWND p = basic(c);
    DelvoScriptMessageBox(IDYES);
    // Eleven copies without leaving the edit are enough to raise 9023.
    typeCopies(p, "11", false);
    EXPECT_EQ(boxes(), texts(c, {9023}));
    EXPECT_EQ(c->devmode->priv.pvOutputBin, 301);
    EXPECT_EQ(c->devmode->pub.dmCopies, 11);
}

TEST_F(BasicLayout500, CopiesEdit)
{
    NVUiContext500* c = ctx(1);
    HWND p = basic(c);
    // over below is miMaxCopies + 1, one past what the edit accepts.
    const SHORT max = c->modelRecord->miMaxCopies;
    struct Case {
        const char* typed;
        bool leave;
        SHORT copies;
        const char* shown;
    };
    const std::string over = std::to_string(max + 1);
    // All cases share one page and run in order; "0" stays shown while dmCopies keeps 7, and both
    // "x" and over become 1 on leaving, not the maximum.
    const Case cases[] = {
        {"7", false, 7, "7"},
        {"0", false, 7, "0"},          // never reaches the devmode
        {"x", true, 1, "1"},           // left as no number: 1
        {over.c_str(), true, 1, "1"},  // above the maximum
        {"3", true, 3, "3"},
    };
    for (const Case& k : cases) {
        typeCopies(p, k.typed, k.leave);
        EXPECT_EQ(c->devmode->pub.dmCopies, k.copies) << k.typed;
        EXPECT_EQ(text(p, 10121), k.shown) << k.typed;
    }
}

TEST_F(BasicLayout500, CollateGoesWhereTheModelReadsIt)
{
    // Delvo-A reads the poster word's bit, Delvo-B (its collate follows the
    // public field) dmCollate: the box shows the one the model reads and
    // sets both, with the layout bit of printer collation.
    for (int model : {1, 2}) {
        // The hard disk is installed so the collate box is shown.
        NVUiContext500* c = ctx(model, [](DeviceProperty500& p) { p.dpOptionFlags |= NV500_PROP_HARDDISK; });
        Devmode500& d = *c->devmode;
        d.pub.dmCollate = DMCOLLATE_FALSE;
        d.priv.pvPosterFlags |= NV500_POSTER_COLLATE;   // disagreeing: the model's own field decides
        HWND p = basic(c);
        ASSERT_TRUE(shown(p, 10123)) << model;
        // The F85 bit picks which field the box reads: model 1 reads the poster bit (checked),
        // model 2 reads dmCollate (unchecked).
        const bool followsPublic = c->modelRecord->miFlags85 & NV500_F85_COLLATE_DM;
        EXPECT_EQ(followsPublic, model == 2);
        EXPECT_EQ(checked(p, 10123), !followsPublic) << model;
        // The wanted states are taken once before the loop from the box as built, so the first
        // click toggles it and the second toggles it back; each click must set all three fields
        // alike.
        for (bool want : {!checked(p, 10123), checked(p, 10123)}) {
            click(p, 10123);
            EXPECT_EQ(checked(p, 10123), want) << model;
            EXPECT_EQ(d.pub.dmCollate, want ? DMCOLLATE_TRUE : DMCOLLATE_FALSE) << model;
            EXPECT_EQ(bool(d.priv.pvPosterFlags & NV500_POSTER_COLLATE), want) << model;
            EXPECT_EQ(bool(d.priv.pvLayoutFlags & NV500_LAYOUT_COLLATE), want) << model;
        }
    }
}

TEST_F(BasicLayout500, UserDefinedSizeCancelledOrConfirmed)
{
    for (bool confirm : {false, true}) {
        NVUiContext500* c = ctx(1);
        // The writable-directory flag is set before the page is built.
        c->flags |= NV500_CTX_DIR_WRITABLE;
        NVPrivate500& v = c->devmode->priv;
        // The previous custom size is 1500 by 2000 in unit 1.
        v.pvCustomUnit = 1, v.pvCustomWidth = 1500, v.pvCustomLength = 2000;
        HWND p = basic(c);
        // The last entry is copied to check the cancel path byte for byte.
        const NVPaperEntry500 before = c->paperList->entries[c->paperList->count - 1];
        // The action picks the last row; the handler works the dialog found by its "User Defined
        // Size" caption.
        run(
            [&] {
                pick(p, 10101, rows(p, 10101) - 1);
                return 0;
            },
            {{"User Defined Size", [&](HWND d) {
                  if (confirm) {
                      type(d, 15708, "1800");
                      type(d, 15711, "2500");
                      click(d, IDOK);
                  } else {
                      click(d, IDCANCEL);
                  }
              }}});
        EXPECT_EQ(c->devmode->pub.dmPaperSize, NV500_USER_PAPER) << confirm;
        const NVPaperEntry500& e = c->paperList->entries[c->paperList->count - 1];
        if (confirm) {
            EXPECT_EQ(v.pvCustomWidth, 1800);
            EXPECT_EQ(+e.width, 1800);
            EXPECT_EQ(+e.length, 2500);
            // 1800 by 2500 gives a 50 margin: right is 1800 - 50 = 1750, bottom 2500 - 50 = 2450,
            // left 50.
            EXPECT_EQ(+e.right, 1750);
            EXPECT_EQ(+e.bottom, 2450);
            EXPECT_EQ(+e.left, 50);
            EXPECT_EQ(e.flags & (NV500_PAPER_UNIT_MM | NV500_PAPER_UNIT_INCH), NV500_PAPER_UNIT_MM);
            EXPECT_EQ(c->devmode->pub.dmPaperWidth, 1800);
        } else {
            // On cancel the custom size is back at 1500 and the last entry is unchanged byte for
            // byte.
            EXPECT_EQ(v.pvCustomWidth, 1500) << "the previous custom size";
            EXPECT_EQ(std::memcmp(&e, &before, sizeof e), 0);
        }
        EXPECT_EQ(curData(p, 10101), NV500_USER_PAPER);
        // Either way the paper combo shows the user paper and no saved devmode is left in the
        // context.
        EXPECT_EQ(c->savedDevmode, nullptr) << "the transaction ended";
    }
}

TEST_F(BasicLayout500, PaperTheSorterCannotTakeAsks9032)
{
    for (int answer : {IDNO, IDYES}) {
        DelvoClearMessageBoxes();
        NVUiContext500* c = ctx(5, FullyEquipped);
        c->devmode->priv.pvOutputBin = 303;
        HWND p = basic(c);
        // The envelope is the first list entry with paper id 20, 27, 28 or 37.
        const WORD envelope = formOf(c, {20, 27, 28, 37});
        ASSERT_NE(envelope, 0);
        // The devmode and the whole paper list, NVPaperListSize bytes, are kept to show that a no
        // changes neither.
        const Devmode500 before = *c->devmode;
        const std::vector<BYTE> list((const BYTE*)c->paperList,
                                     (const BYTE*)c->paperList + NVPaperListSize(c->paperList->count));
        DelvoScriptMessageBox(answer);
        pick(p, 10101, rowOf(p, 10101, envelope));
        ASSERT_GE(boxes().size(), 1u);
        EXPECT_EQ(boxes()[0], ui(c, 9032));
        if (answer == IDNO) {
            EXPECT_EQ(std::memcmp(c->devmode, &before, sizeof before), 0) << "paper and tray unchanged";
            ASSERT_EQ(NVPaperListSize(c->paperList->count), list.size());
            EXPECT_EQ(std::memcmp(c->paperList, list.data(), list.size()), 0);
            EXPECT_EQ(curData(p, 10101), before.pub.dmPaperSize);
        } else {
            // Yes takes the envelope and moves the job from the sorter to tray 301, which the tray
            // combo then shows.
            EXPECT_EQ(c->devmode->pub.dmPaperSize, envelope);
            EXPECT_EQ(c->devmode->priv.pvOutputBin, 301);
            EXPECT_EQ(curData(p, 10118), 301);
        }
    }
}

TEST_F(BasicLayout500, OrientationTurnsThePageOrder)
{
    NVUiContext500* c = ctx(1);
    // Page order 5 becomes 6 on landscape and 4 back on portrait.
    c->devmode->priv.pvNupOrder = 5;
    HWND p = basic(c);
    click(p, 10104);
    EXPECT_EQ(c->devmode->pub.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(c->devmode->priv.pvNupOrder, 6);
    EXPECT_TRUE(checked(p, 10104));
    EXPECT_FALSE(checked(p, 10103));
    // Bit 0x0002 of pageStaleFlags marks the Layout page for a refresh.
    EXPECT_TRUE(c->pageStaleFlags & 0x0002) << "the Layout page shows the orientation";
    click(p, 10103);
    EXPECT_EQ(c->devmode->priv.pvNupOrder, 4);
}

TEST_F(BasicLayout500, ApplyWritesTheMailboxFlag)
{
    NVUiContext500* c = ctx(5, FullyEquipped);
    c->mailboxFlag = 0x12;
    HWND p = basic(c);
    // PSN_APPLY is sent as the sheet would send it; the page's result is read back from
    // DWLP_MSGRESULT.
    PSHNOTIFY n = {};
    n.hdr.hwndFrom = p;
    n.hdr.code = PSN_APPLY;
    SendMessageW(p, WM_NOTIFY, 0, (LPARAM)&n);
    EXPECT_EQ(GetWindowLongPtrW(p, DWLP_MSGRESULT), PSNRET_NOERROR);
    // Apply writes the mailbox flag into the devmode and to the printer, and sets bit 0x01 of
    // documentSheetKind.
    EXPECT_EQ(c->devmode->priv.pvMailboxBits, 0x12u);
    EXPECT_EQ(NVGetMailboxFlag(c->printer), 0x12);
    EXPECT_TRUE(c->documentSheetKind & 0x01);
}

TEST_F(BasicLayout500, SizeSavedInTheUserPaperDialogSurvivesTheTransaction)
{
    // The dialog puts a new paper list in the context while the paper
    // handler's transaction holds the copies: the new list is the one kept.
    NVUiContext500* c = ctx(1);
    c->flags |= NV500_CTX_DIR_WRITABLE;
    HWND p = basic(c);
    const WORD before = c->paperList->count;
    run(
        [&] {
            pick(p, 10101, rows(p, 10101) - 1);
            return 0;
        },
        {{"User Defined Size", [&](HWND d) {
              // The size is named and saved with 15715, then the dialog is cancelled; the new list
              // must still be kept.
              type(d, 15718, "Card 1");
              type(d, 15708, "1500");
              type(d, 15711, "2000");
              click(d, 15715);
              click(d, IDCANCEL);
          }}});
    // One entry more in the context, none left saved, and one more row in the combo.
    ASSERT_EQ(c->paperList->count, before + 1);
    EXPECT_EQ(c->savedPaperList, nullptr);
    EXPECT_EQ(rows(p, 10101), before + 1);
    bool found = false;
    // The saved size is found as a user paper at or above NV500_USER_PAPER_BASE with width 1500.
    for (WORD i = 0; i < c->paperList->count; ++i)
        found = found || (c->paperList->entries[i].formIndex >= NV500_USER_PAPER_BASE &&
                          c->paperList->entries[i].width == 1500);
    EXPECT_TRUE(found);
}

// ---- Layout ----------------------------------------------------------------------------------

TEST_F(BasicLayout500, OutputPapersLeaveOutPapersThatMustBeFitted)
{
    NVUiContext500* c = ctx(1);
    NVPaperEntry500& first = c->paperList->entries[0];
    // The first paper is marked out of range and selected with fit to paper on.
    first.flags |= NV500_PAPER_OUT_OF_RANGE;
    c->devmode->pub.dmPaperSize = SHORT(first.formIndex);
    c->devmode->priv.pvLayoutFlags |= NV500_LAYOUT_FIT;
    HWND p = layout(c);
    // Papers out of range are left out of the output paper combo 10203, so its row count is that
    // of the others.
    for (LPARAM form : items(p, 10203))
        EXPECT_NE(form, first.formIndex);
    int outputPapers = 0;
    for (WORD i = 0; i < c->paperList->count; ++i)
        outputPapers += !(c->paperList->entries[i].flags & NV500_PAPER_OUT_OF_RANGE);
    EXPECT_EQ(rows(p, 10203), outputPapers);
    // That paper cannot leave fit to paper: 9506, nothing changes.
    const Devmode500 before = *c->devmode;
    // Clicking the fit box with that paper raises 9506; the devmode stays byte for byte and the
    // box stays checked.
    click(p, 10201);
    EXPECT_EQ(boxes(), texts(c, {9506}));
    EXPECT_EQ(std::memcmp(c->devmode, &before, sizeof before), 0);
    EXPECT_TRUE(checked(p, 10201));
}

TEST_F(BasicLayout500, ZoomEditHeldTo50To200)
{
    NVUiContext500* c = ctx(1);
    // Fit and zoom are both on so the zoom edit is enabled.
    c->devmode->priv.pvLayoutFlags |= NV500_LAYOUT_FIT | NV500_LAYOUT_ZOOM;
    HWND p = layout(c);
    ASSERT_TRUE(enabled(p, 10205));
    // Values above 200 become 200, below 50 become 50, and both zoom fields take the same value.
    for (auto [typed, stored, shownText] : {std::tuple{"250", 200, "200"}, std::tuple{"30", 50, "50"},
                                            std::tuple{"120", 120, "120"}}) {
        SetDlgItemTextA(p, 10205, typed);
        SendMessageW(p, WM_COMMAND, MAKELONG(10205, EN_KILLFOCUS), (LPARAM)GetDlgItem(p, 10205));
        EXPECT_EQ(c->devmode->priv.pvZoomX, stored) << typed;
        EXPECT_EQ(c->devmode->priv.pvZoomY, stored) << typed;
        EXPECT_EQ(text(p, 10205), shownText);
    }
    // A negative number is taken back and not stored; a number with more
    // after it is written back as the number and stored.
    SendDlgItemMessageW(p, 10205, EM_SETSEL, 0, -1);   // typed over the whole text
    // Replacing the whole text with "-5" raises the change handler alone, which puts back 120 and
    // stores nothing.
    SendDlgItemMessageA(p, 10205, EM_REPLACESEL, TRUE, (LPARAM)"-5");
    EXPECT_EQ(c->devmode->priv.pvZoomX, 120);
    EXPECT_EQ(text(p, 10205), "120");
    // "90x" is written back as "90" and stored without the edit being left.
    SetDlgItemTextA(p, 10205, "90x");
    EXPECT_EQ(text(p, 10205), "90");
    EXPECT_EQ(c->devmode->priv.pvZoomY, 90);
}

TEST_F(BasicLayout500, DuplexControlsByModelAndUnit)
{
    struct Case {
        int model;
        BYTE f78Clear;
        bool unit, exists, enabled;
    };
    // Each case is model, a miFlags78 bit to clear, whether the duplex unit is installed, and the
    // expected state of the duplex box.
    const Case cases[] = {
        {1, 0, false, true, true},                  // built-in duplex
        {2, 0, false, true, false},                 // needs the unit, not installed
        {2, 0, true, true, true},                   // unit installed
        {1, NV500_F78_DUPLEX, false, false, false}, // no duplex at all
    };
    for (const Case& k : cases) {
        NVUiContext500* c = ctx(k.model, [&](DeviceProperty500& p) {
            if (k.unit)
                p.dpOptionFlags |= NV500_PROP_DUPLEX;
        });
        c->modelRecord->miFlags78 &= BYTE(~k.f78Clear);
        HWND p = layout(c);
        EXPECT_EQ(exists(p, 10216), k.exists) << k.model << k.unit;
        EXPECT_EQ(exists(p, 10220), k.exists);
        if (k.exists) {
            EXPECT_EQ(enabled(p, 10216), k.enabled) << k.model << k.unit;
        }
        // 10229 never exists in any of these cases.
        EXPECT_FALSE(exists(p, 10229));
    }
}

TEST_F(BasicLayout500, DuplexRefusedForAPaperLeavesTheJobAsItWas)
{
    NVUiContext500* c = ctx(1);
    const WORD envelope = formOf(c, {20, 27, 28, 37});
    ASSERT_NE(envelope, 0);
    // Both the paper and the output paper are the envelope.
    c->devmode->pub.dmPaperSize = c->devmode->priv.pvOutputPaper = SHORT(envelope);
    HWND p = layout(c);
    const Devmode500 before = *c->devmode;
    // Duplex on an envelope raises 9505 and leaves the devmode and the box as they were.
    click(p, 10216);
    EXPECT_EQ(boxes(), texts(c, {9505}));
    EXPECT_EQ(std::memcmp(c->devmode, &before, sizeof before), 0);
    EXPECT_FALSE(checked(p, 10216));
    // A paper that can: duplex on, binding radios enabled, the duplex mode from orientation and side.
    c->devmode->pub.dmPaperSize = c->devmode->priv.pvOutputPaper = SHORT(formOf(c, {9, 1}));
    HWND q = layout(c);
    click(q, 10216);
    EXPECT_TRUE(c->devmode->priv.pvLayoutFlags & NV500_LAYOUT_DUPLEX);
    EXPECT_TRUE(enabled(q, 10220));
    // Binding at the top sets side 1 and DMDUP_HORIZONTAL; 10219 gives DMDUP_VERTICAL.
    click(q, 10220);   // portrait bound at the top turns over the short edge
    EXPECT_EQ(c->devmode->priv.pvBindingSide, 1);
    EXPECT_EQ(c->devmode->pub.dmDuplex, DMDUP_HORIZONTAL);
    click(q, 10219);
    EXPECT_EQ(c->devmode->pub.dmDuplex, DMDUP_VERTICAL);
}

TEST_F(BasicLayout500, StapleMovesTheTrayAndSetsTheBinding)
{
    NVUiContext500* c = ctx(5, FullyEquipped);
    NVPrivate500& v = c->devmode->priv;
    // The first entry with paper id 8 or 3, in portrait with duplex on and fit off.
    const WORD a3 = formOf(c, {8, 3});
    ASSERT_NE(a3, 0);
    c->devmode->pub.dmPaperSize = v.pvOutputPaper = SHORT(a3);
    c->devmode->pub.dmOrientation = DMORIENT_PORTRAIT;
    v.pvLayoutFlags = WORD((v.pvLayoutFlags | NV500_LAYOUT_DUPLEX) & ~NV500_LAYOUT_FIT);
    v.pvBindingSide = 0;
    v.pvOutputBin = 303;
    // Stale flags are cleared so the bit seen after the staple comes from the staple.
    c->pageStaleFlags = 0;
    HWND p = layout(c);
    ASSERT_TRUE(enabled(p, 10222));
    click(p, 10222);
    // Staple raises 9509 and moves the tray from 303 to 306, marking the Basic page with bit
    // 0x0001.
    EXPECT_EQ(boxes(), texts(c, {9509}));
    EXPECT_EQ(v.pvOutputBin, 306);
    EXPECT_TRUE(c->pageStaleFlags & 0x0001) << "the Basic page shows the tray";
    EXPECT_TRUE(checked(p, 10222));
    EXPECT_TRUE(checked(p, 10224)) << "top-left";
    // A large paper in portrait: the top position, not left or right.
    EXPECT_TRUE(enabled(p, 10225));
    EXPECT_FALSE(enabled(p, 10227));
    click(p, 10225);
    // The top staple gives finisher mode 1 and binding side 1, greys 10219 and checks 10220.
    EXPECT_EQ(v.pvFinisherMode, 1);
    EXPECT_EQ(v.pvBindingSide, 1) << "the top staple binds at the top";
    EXPECT_FALSE(enabled(p, 10219));
    EXPECT_TRUE(checked(p, 10220));
    click(p, 10226);   // top-right keeps the side and gives the radios back
    EXPECT_TRUE(enabled(p, 10219));
}

TEST_F(BasicLayout500, StapleWithTwoPagesPerSheetBoundAsks9050)
{
    NVUiContext500* c = ctx(5, FullyEquipped);
    NVPrivate500& v = c->devmode->priv;
    c->devmode->pub.dmPaperSize = v.pvOutputPaper = SHORT(formOf(c, {9}));
    // Graphics mode 2 with duplex, two pages per sheet (code 2) and tray 306.
    v.pvGraphicsMode = 2;
    v.pvLayoutFlags = WORD((v.pvLayoutFlags | NV500_LAYOUT_DUPLEX | NV500_LAYOUT_NUP) & ~NV500_LAYOUT_FIT);
    v.pvNupCode = 2;
    v.pvOutputBin = 306;
    HWND p = layout(c);
    DelvoScriptMessageBox(IDYES);
    // The box answered yes turns page code 2 into 1 and sets the staple flag.
    click(p, 10222);
    ASSERT_GE(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0], ui(c, 9050));
    EXPECT_EQ(v.pvNupCode, 1);
    EXPECT_TRUE(v.pvOutputFlags & NV500_OUT_STAPLE);
}

TEST_F(BasicLayout500, OutputPaperOfAUserSizeKeepsItsUnit)
{
    NVUiContext500* c = ctx(1);
    NVPaperEntry500& user = c->paperList->entries[c->paperList->count - 1];
    ASSERT_EQ(user.formIndex, NV500_USER_PAPER);
    // 2159 by 2794 in tenths of a millimetre is 8.5 by 11 inches, so the inch case stores 850 by
    // 1100.
    user.width = 2159, user.length = 2794;
    for (auto [unit, storedUnit, width, length] :
         {std::tuple{NV500_PAPER_UNIT_INCH, 0, 850, 1100}, std::tuple{NV500_PAPER_UNIT_MM, 1, 2159, 2794}}) {
        user.flags = WORD((user.flags & ~(NV500_PAPER_UNIT_MM | NV500_PAPER_UNIT_INCH)) | unit);
        // Fit is turned on and the output paper set to the current paper before each page is
        // built.
        c->devmode->priv.pvLayoutFlags |= NV500_LAYOUT_FIT;
        c->devmode->priv.pvOutputPaper = c->devmode->pub.dmPaperSize;
        HWND p = layout(c);
        pick(p, 10203, rowOf(p, 10203, NV500_USER_PAPER));
        const NVPrivate500& v = c->devmode->priv;
        EXPECT_EQ(v.pvOutputPaper, NV500_USER_PAPER);
        EXPECT_EQ(v.pvOutCustomUnit, storedUnit);
        EXPECT_EQ(v.pvOutCustomWidth, width) << "0.01 inch when the unit says so";
        EXPECT_EQ(v.pvOutCustomLength, length);
    }
}

TEST_F(BasicLayout500, ZoomOfAPaperOfNoSizeStays100)
{
    NVUiContext500* c = ctx(1);
    NVPrivate500& v = c->devmode->priv;
    const WORD a4 = formOf(c, {9}), letter = formOf(c, {1});
    c->devmode->pub.dmPaperSize = SHORT(a4);
    v.pvOutputPaper = SHORT(letter);
    NVRecalcZoom500(c);
    // Letter over A4: 2159 * 100 / 2100 = 102 and 2794 * 100 / 2970 = 94, as integer division.
    EXPECT_EQ(v.pvZoomX, 2159 * 100 / 2100);
    EXPECT_EQ(v.pvZoomY, 2794 * 100 / 2970);
    for (WORD i = 0; i < c->paperList->count; ++i)
        if (c->paperList->entries[i].formIndex == a4)
            c->paperList->entries[i].width = 0;
    NVRecalcZoom500(c);
    EXPECT_EQ(v.pvZoomX, 100);
    c->devmode->pub.dmPaperSize = 999;   // not in the list
    NVRecalcZoom500(c);
    EXPECT_EQ(v.pvZoomY, 100);
}

// ---- both pages in the document sheet, through the property-sheet host --------------------

class BasicLayoutSheet : public SheetFixture500 {};

TEST_F(BasicLayoutSheet, StapleOnLayoutMovesTheBasicPagesTray)
{
    // The property is written before the sheet opens, so both pages are built with unit 372 and
    // the stapler.
    DeviceProperty500 prop = defProperty(5);
    FullyEquipped(prop);
    ASSERT_EQ(NVWritePrinterData(open("W5"), NV500_PROPERTY_VALUE, &prop, sizeof prop), 0);
    Devmode500 in = defDevmode(5);
    correct(5, in, &prop);
    // Staple is cleared in the input devmode so the staple flag in the output comes from the
    // click.
    in.priv.pvOutputFlags &= BYTE(~NV500_OUT_STAPLE);
    DelvoClearMessageBoxes();
    std::vector<BYTE> out(NV500_DEVMODE_SIZE, 0);
    // The step runs inside the open sheet; OK is then pressed to close it.
    startSteps({[&](HWND sheet) {
                    HWND b = page(sheet, 0);
                    // The tray combo must exist before tray 303 is picked on the Basic page.
                    ASSERT_NE(GetDlgItem(b, 10118), nullptr);
                    const int rows = (int)SendDlgItemMessageW(b, 10118, CB_GETCOUNT, 0, 0);
                    for (int r = 0; r < rows; ++r)
                        if (SendDlgItemMessageW(b, 10118, CB_GETITEMDATA, r, 0) == 303)
                            pick(b, 10118, r);
                    HWND l = page(sheet, 1);
                    click(l, 10222);   // staple: the job goes to the staple tray (9509)
                    EXPECT_EQ(IsDlgButtonChecked(l, 10222), BST_CHECKED);
                    // The Basic page is fetched again and must now show tray 306.
                    b = page(sheet, 0);   // the Basic page shows the tray again
                    const int row = (int)SendDlgItemMessageW(b, 10118, CB_GETCURSEL, 0, 0);
                    EXPECT_EQ(SendDlgItemMessageW(b, 10118, CB_GETITEMDATA, row, 0), 306);
                }},
               PSBTN_OK);
    // The devmode from `in` goes through the sheet and is copied into `out`, NV500_DEVMODE_SIZE
    // bytes.
    const LONG r = DrvDocumentProperties(nullptr, open("W5"), nullptr, (DEVMODEW*)out.data(), (DEVMODEW*)&in,
                                         DM_PROMPT | DM_IN_BUFFER | DM_COPY);
    endSteps();
    EXPECT_EQ(r, IDOK);
    Devmode500 d;
    std::memcpy(&d, out.data(), sizeof d);
    // The output keeps tray 306 and the staple flag, after exactly one message box.
    EXPECT_EQ(d.priv.pvOutputBin, 306);
    EXPECT_TRUE(d.priv.pvOutputFlags & NV500_OUT_STAPLE);
    ASSERT_EQ(DelvoMessageBoxCount(), 1u);
}

}  // namespace
