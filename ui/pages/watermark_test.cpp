// The Watermark dialog and the Custom settings dialog as a person works
// them: controls set, the record in the devmode and the store after OK and
// Cancel, the preview drawn after each change.
#include <cstring>
#include "dialog_fixture.h"
#include "delvo/platform_config.h"
#include "outside/recstore/recstore.h"
#include "win/syscolor.h"
#include "watermark.h"
#include "wm_test_support.h"

namespace {

// Fixture that writes both watermark stores into the driver directory before each test. The master
// store holds the template as record 0, a text record "Confidential" as 1 and a bitmap record
// "Logo" as 2; the user's store holds "Mine" as 3. Each test then runs the Watermark or Custom
// settings dialog through DialogFixture's run with a list of steps, each keyed by window title.
class Watermark : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        // The display setting made here is put back to 8 in TearDown.
        DelvoSetDisplay(32, TRUE);
        // Each test starts with no drawing records, so previewTexts counts only the drawing this
        // test's dialogs do.
        DelvoClearWindowDcRecords();
        // The template: red, intensity 40, angle 15, top-left, size 60, Courier, Back.
        tmpl_ = wmtest::Mark(1, "", 0x0001, 13);
        tmpl_.Color = 0x0000FF;
        tmpl_.Density = 40;
        tmpl_.Angle = 15;
        tmpl_.Position = 1;
        tmpl_.Size = 60;
        tmpl_.ShiftX = 10;
        // Kind 1 is a text record and kind 0 a bitmap; the tests below check Kind against these
        // two values.
        NVStampMark text = wmtest::Mark(1, "Confidential", 0x0001);
        NVStampMark logo = wmtest::Mark(0, "NVLOGO.BMP", 0x0003);
        NVStampMark mine = wmtest::Mark(1, "Mine", 0x0000);
        // Ids 0 to 2 go into the master store and id 3 into the user's store. A later
        // NVTAGSubInsert into the user's store therefore hands out id 4.
        const NVTagFileRecord master[] = {{0, NVTAG_KIND_WATERMARK, "Template", &tmpl_, sizeof tmpl_},
                                          {1, NVTAG_KIND_WATERMARK, "Confidential", &text, sizeof text},
                                          {2, NVTAG_KIND_WATERMARK, "Logo", &logo, sizeof logo}};
        const NVTagFileRecord user[] = {{3, NVTAG_KIND_WATERMARK, "Mine", &mine, sizeof mine}};
        ASSERT_TRUE(NVTagWriteFile(driverFile("NVWMKSYS.DAT").c_str(), master, 3));
        // The user's store is written as NVWMKU0.WMU, the name the "NVWMKU%d.WMU" pattern passed
        // to NVTAGOpenTag resolves to.
        ASSERT_TRUE(NVTagWriteFile(driverFile("NVWMKU0.WMU").c_str(), user, 1));
        // The logo's 1-bit pixels are later checked at byte 14 of the preview bitmap.
        wmtest::WriteFile(dir_ + "/NVLOGO.BMP", wmtest::Bmp(300, 200, 1));
    }
    void TearDown() override {
        DelvoSetDisplay(8, TRUE);
        // Answers a Browse test queued but never used must not carry over to the next test.
        DelvoClearOpenFileAnswers();
        // NamesAreCutBlanksRefusedAndDeletesFallBack switches to code page 932, so the code page
        // is set back here even when that test fails partway.
        delvo::config::SetACP(1252);
        DialogFixture::TearDown();
    }
    // A document record whose watermark is the store's record id, switched on.
    UiData* doc(WORD id) {
        UiData* u = record("P1");
        NVPrivate* p = NVPriv(u->pDevmode);
        // Bit 0x0100 of StampFlags is still set after OK in the first test, where the flags are
        // checked as 0x0300. The other bit, 0x0200, is the first-page-only box.
        p->StampFlags |= 0x0100;
        // The placeholder text "?" shows whether opening replaced the record: for an id the store
        // lacks, it stays.
        p->StampMark = wmtest::Mark(1, "?", 0x0001);
        p->StampMark.Id = id;
        return u;
    }
    // Returns the dialog's result; OK gives 1.
    INT_PTR stamp(UiData* u, std::vector<Step> steps) { return run(NV_DLG_STAMP, fnStampDlg, u, std::move(steps)); }
    // The store's copy of a record.
    NVStampMark stored(WORD id) {
        // Opens a fresh handle on both stores each time, so it reads what the dialog wrote rather
        // than any cached copy. If the record is missing, the EXPECTs fail and a zeroed record
        // comes back.
        HANDLE h = nullptr;
        NVStampMark m{};
        EXPECT_EQ(NVTAGOpenTag(&h, driverFile("NVWMKSYS.DAT").c_str(), driverFile("NVWMKU%d.WMU").c_str()), 1);
        EXPECT_NE(NVTAGGetSubstance(h, id, &m, sizeof m, NVTAG_KIND_WATERMARK), 0);
        NVTAGCloseTag(h);
        return m;
    }
    static int sel(HWND d, int id) { return cur(d, id); }
    static int track(HWND d, int id) { return (int)SendDlgItemMessageW(d, id, TBM_GETPOS, 0, 0); }
    // Bold and Italic are read by their pushed state, not their check state, so a face with no
    // matching variant can leave a button up.
    static bool pressed(HWND d, int id) { return (SendDlgItemMessageW(d, id, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0; }
    // Narrows each UTF-16 unit to one char. This is exact only for the ASCII names these tests
    // use; the 64-unit buffer bounds the row length read.
    static std::string row(HWND d, int id, int r) {
        WCHAR t[64] = {};
        SendDlgItemMessageW(d, id, CB_GETLBTEXT, r, (LPARAM)t);
        std::string out;
        for (int i = 0; t[i]; ++i)
            out += char(t[i]);
        return out;
    }
    // The text drawn on the preview box last, and how many were drawn.
    static int previewTexts(DelvoDcRecord* last) {
        int n = 0;
        for (DWORD i = 0; i < DelvoWindowDcCount(); ++i) {
            DelvoDcRecord r;
            if (DelvoGetWindowDcRecord(i, &r) && r.kind == DELVO_DC_TEXT && GetDlgCtrlID(r.hwnd) == IDC_STAMP_PREVIEW) {
                ++n;
                if (last)
                    *last = r;
            }
        }
        return n;
    }
    NVStampMark tmpl_{};
};

// Drives the full path: layout property page, its watermark button 10214, the Watermark dialog,
// OK, then OK on the sheet. Afterwards it checks the devmode's raw bytes and the store's record 1.
TEST_F(Watermark, OpensFromTheLayoutPageAndOkWritesDevmodeAndStore) {
    UiData* u = doc(1);
    NVPrivate* p = NVPriv(u->pDevmode);
    PROPSHEETPAGEW page = {};
    page.dwSize = sizeof page;
    page.hInstance = (HINSTANCE)NVUiModule();
    // 2001 is a 2xxx dialog id, which in the resource builder's scheme is the English set.
    page.pszTemplate = MAKEINTRESOURCEW(2001);
    page.pfnDlgProc = fnLayoutPage;
    page.lParam = (LPARAM)u;
    PROPSHEETHEADERW h = {};
    h.dwSize = sizeof h;
    h.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
    h.hInstance = (HINSTANCE)NVUiModule();
    h.pszCaption = u"Layout test";
    h.nPages = 1;
    h.ppsp = &page;
    int repaints = 0;
    // Each step runs when a window with that title becomes active. The last step presses the
    // sheet's OK so PropertySheetW returns.
    steps_ = {{"Layout test",
               [&](HWND s) {
                   HWND pg = PropSheet_GetCurrentPageHwnd(s);
                   EXPECT_TRUE(enabled(pg, 10214)) << "the watermark settings button works";
                   click(pg, 10214);
               }},
              {"Watermark",
               [&](HWND d) {
                   // Rows follow the store's ids: 0 Confidential, 1 Logo, 2 Mine.
                   ASSERT_EQ(rows(d, IDC_STAMP_NAME), 3) << "the template is never listed";
                   EXPECT_EQ(row(d, IDC_STAMP_NAME, 0), "Confidential");
                   EXPECT_EQ(sel(d, IDC_STAMP_NAME), 0);
                   EXPECT_EQ(text(d, IDC_STAMP_TEXT), "Confidential");
                   EXPECT_FALSE(enabled(d, IDC_STAMP_TEXT)) << "built-in text";
                   EXPECT_TRUE(enabled(d, IDC_STAMP_TEXTRADIO));
                   EXPECT_FALSE(enabled(d, IDC_STAMP_BITMAPRADIO));
                   EXPECT_EQ(NVStampOf(u)->Color, 0x0000FFu) << "the template's colour";
                   const int before = previewTexts(nullptr);
                   // Location 2 does not allow an angle: picking it forces the record's Angle to 0
                   // and disables the angle edit.
                   pick(d, IDC_STAMP_LOCATION, 2);
                   EXPECT_GT(previewTexts(nullptr), before) << "repainted after the change";
                   EXPECT_EQ(NVStampOf(u)->Angle, 0);
                   EXPECT_FALSE(enabled(d, IDC_STAMP_ANGLE));
                   slide(d, IDC_STAMP_OFFSETX, -30);
                   slide(d, IDC_STAMP_SIZE, 70);
                   slide(d, IDC_STAMP_DENSITY, 55);
                   click(d, IDC_STAMP_FIRSTPAGE);
                   click(d, IDC_STAMP_FRONT);
                   // Taken before OK. It must exceed 4 because the location, three sliders, First
                   // page and Front each repaint.
                   repaints = previewTexts(nullptr);
                   click(d, IDOK);
               }},
              {"Layout test", [&](HWND s) { PropSheet_PressButton(s, PSBTN_OK); }}};
    next_ = 0;
    // The idle hook runs the steps from inside PropertySheetW's modal loop. next_ counts the steps
    // done, so it must equal steps_.size() afterwards.
    DelvoSetIdleHook(&DialogFixture::Idle, this);
    PropertySheetW(&h);
    DelvoSetIdleHook(nullptr, nullptr);
    EXPECT_EQ(next_, steps_.size());
    EXPECT_GT(repaints, 4);
    // Reading raw bytes pins the devmode layout: StampFlags is a WORD at offset 612 and the
    // NVStampMark starts at 614.
    const BYTE* dm = (const BYTE*)u->pDevmode;
    NVStampMark inDevmode;
    std::memcpy(&inDevmode, dm + 614, sizeof inDevmode);
    EXPECT_EQ(inDevmode.Id, 1);
    EXPECT_STREQ(inDevmode.Text, "Confidential");
    EXPECT_EQ(inDevmode.Position, 2);
    EXPECT_EQ(inDevmode.ShiftX, -30);
    EXPECT_EQ(inDevmode.Size, 70);
    EXPECT_EQ(inDevmode.Density, 55);
    EXPECT_EQ(inDevmode.Bits & 0x0001, 0) << "Front";
    WORD flags;
    std::memcpy(&flags, dm + 612, 2);
    EXPECT_EQ(flags & 0x0300, 0x0300);
    // For a text watermark, StampBitmapFile receives the text. For a bitmap it receives the
    // resolved path (see the next test).
    EXPECT_STREQ(p->StampBitmapFile, "Confidential");
    // OK also writes the edits back into the store's record 1.
    const NVStampMark s = stored(1);
    EXPECT_EQ(s.Position, 2);
    EXPECT_EQ(s.Density, 55);
    EXPECT_EQ(s.ShiftX, -30);
}

// The record keeps the bare name "NVLOGO.BMP" while the file field and the devmode's
// StampBitmapFile carry the path resolved into the driver directory.
TEST_F(Watermark, BuiltInBitmapKeepsItsKindAndBareName) {
    UiData* u = doc(2);
    EXPECT_EQ(stamp(u, {{"Watermark",
                         [&](HWND d) {
                             // Row 1 is "Logo", the record with id 2.
                             EXPECT_EQ(sel(d, IDC_STAMP_NAME), 1);
                             EXPECT_FALSE(enabled(d, IDC_STAMP_TEXTRADIO));
                             EXPECT_TRUE(enabled(d, IDC_STAMP_BITMAPRADIO));
                             EXPECT_TRUE(checked(d, IDC_STAMP_BITMAPRADIO));
                             EXPECT_EQ(text(d, IDC_STAMP_FILE), driverFile("NVLOGO.BMP"));
                             EXPECT_FALSE(enabled(d, IDC_STAMP_FILE));
                             EXPECT_FALSE(enabled(d, IDC_STAMP_BROWSE));
                             EXPECT_TRUE(shown(d, IDC_STAMP_FILE));
                             EXPECT_FALSE(shown(d, IDC_STAMP_TEXT));
                             // Unlike a user's bitmap (EdgeCasesOfOpening), the intensity bar is
                             // live and shows 20.
                             EXPECT_TRUE(enabled(d, IDC_STAMP_DENSITY)) << "a built-in bitmap takes the intensity";
                             EXPECT_EQ(track(d, IDC_STAMP_DENSITY), 20);
                             EXPECT_STREQ(NVStampOf(u)->Text, "NVLOGO.BMP");
                             ASSERT_NE(u->pStampDib, nullptr) << "the preview read the driver directory's file";
                             // The preview bitmap starts with its info header, whose biBitCount
                             // sits at byte 14; it is 1 for the 1-bit logo.
                             EXPECT_EQ(((const BYTE*)u->pStampDib)[14], 1);
                             slide(d, IDC_STAMP_SIZE, 40);
                             click(d, IDOK);
                         }}}),
              1);
    NVPrivate* p = NVPriv(u->pDevmode);
    EXPECT_STREQ(p->StampMark.Text, "NVLOGO.BMP");
    EXPECT_EQ(std::string(p->StampBitmapFile), driverFile("NVLOGO.BMP"));
    const NVStampMark s = stored(2);
    EXPECT_STREQ(s.Text, "NVLOGO.BMP");
    EXPECT_EQ(s.Size, 40);
    // Closing the dialog releases both preview bitmaps.
    EXPECT_EQ(u->pStampDib, nullptr) << "the preview bitmaps go with the dialog";
    EXPECT_EQ(u->pStampDibOrig, nullptr);
}

// Each case sets the model's wStampSupport bits, opens the record, checks it and cancels. Bit 0x10
// governs Front/Back and bit 0x01 the text type.
TEST_F(Watermark, EdgeCasesOfOpening) {
    struct Case {
        const char* what;
        WORD id;
        WORD support;
        std::function<void(HWND, UiData*)> check;
    };
    // With support 0x13 and id 999, row 0 is selected. Both type radios stay enabled because no
    // built-in record pins the type.
    const Case cases[] = {
        {"an id the store lacks", 999, 0x13,
         [](HWND d, UiData* u) {
             EXPECT_EQ(sel(d, IDC_STAMP_NAME), 0);
             EXPECT_TRUE(enabled(d, IDC_STAMP_TEXTRADIO));
             EXPECT_TRUE(enabled(d, IDC_STAMP_BITMAPRADIO));
             EXPECT_STREQ(NVStampOf(u)->Text, "?") << "the record keeps its contents";
         }},
        {"without bit 4 no Front/Back", 3, 0x03,
         [](HWND d, UiData*) {
             EXPECT_FALSE(shown(d, IDC_STAMP_FRONT));
             EXPECT_FALSE(shown(d, IDC_STAMP_BACK));
             EXPECT_FALSE(shown(d, IDC_STAMP_POSGROUP));
         }},
        {"without bit 0 every record is a bitmap", 3, 0x12,
         [](HWND d, UiData* u) {
             EXPECT_FALSE(shown(d, IDC_STAMP_TEXTRADIO));
             EXPECT_FALSE(shown(d, IDC_STAMP_TYPELABEL));
             EXPECT_EQ(NVStampOf(u)->Kind, 0);
             EXPECT_TRUE(shown(d, IDC_STAMP_FILE));
         }},
        {"a user bitmap's intensity shows 100", 4, 0x13,
         [](HWND d, UiData* u) {
             EXPECT_EQ(NVStampOf(u)->Kind, 0);
             EXPECT_FALSE(enabled(d, IDC_STAMP_DENSITY));
             EXPECT_EQ(track(d, IDC_STAMP_DENSITY), 100);
             EXPECT_EQ(NVStampOf(u)->Density, 33) << "the record keeps its value";
         }},
    };
    // A user bitmap record for the last case.
    {
        HANDLE h = nullptr;
        ASSERT_EQ(NVTAGOpenTag(&h, driverFile("NVWMKSYS.DAT").c_str(), driverFile("NVWMKU%d.WMU").c_str()), 1);
        NVStampMark own = wmtest::Mark(0, driverFile("NVLOGO.BMP").c_str(), 0);
        own.Density = 33;
        ASSERT_EQ(NVTAGSubInsert(h, &own, "Own logo", sizeof own, NVTAG_KIND_WATERMARK), 4);
        NVTAGCloseTag(h);
    }
    // Each case ends with Cancel, and Cancel writes nothing to the store, so record 3 reaches the
    // next case unchanged. A case may still change the devmode's copy, such as the forced Kind 0
    // under support 0x12.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UiData* u = doc(c.id);
        u->pModel->wStampSupport = c.support;
        stamp(u, {{"Watermark", [&](HWND d) {
                       c.check(d, u);
                       click(d, IDCANCEL);
                   }}});
    }
    // The store's record 3 with an offset and an angle its location does not allow.
    {
        HANDLE h = nullptr;
        ASSERT_EQ(NVTAGOpenTag(&h, driverFile("NVWMKSYS.DAT").c_str(), driverFile("NVWMKU%d.WMU").c_str()), 1);
        NVStampMark r = stored(3);
        r.Position = 2;
        r.ShiftX = 30;
        r.Angle = 25;
        // NVTAGSubChange returns 1 on success; the refused-write test replaces it with a function
        // returning 0.
        ASSERT_EQ(NVTAGSubChange(h, 3, &r, sizeof r, NVTAG_KIND_WATERMARK), 1);
        NVTAGCloseTag(h);
    }
    UiData* u = doc(3);
    stamp(u, {{"Watermark", [&](HWND d) {
                   EXPECT_EQ(track(d, IDC_STAMP_OFFSETX), 0);
                   EXPECT_EQ(NVStampOf(u)->ShiftX, 0);
                   EXPECT_EQ(NVStampOf(u)->Angle, 0);
                   EXPECT_FALSE(enabled(d, IDC_STAMP_ANGLE));
                   click(d, IDCANCEL);
               }}});
}

TEST_F(Watermark, DefaultTakesTheTemplateAndKeepsIdKindAndText) {
    UiData* u = doc(3);
    // Bit 0x0200 is the first-page-only flag: it shows as the checked First page box, and Default
    // clears it.
    NVPriv(u->pDevmode)->StampFlags |= 0x0200;
    stamp(u, {{"Watermark", [&](HWND d) {
                   EXPECT_TRUE(checked(d, IDC_STAMP_FIRSTPAGE));
                   // Bold on a face that has a bold variant sets FontFlags to 1; Default then
                   // resets it to the template's 0.
                   pick(d, IDC_STAMP_FONT, 3);  // Dutch801 SWM
                   click(d, IDC_STAMP_BOLD);
                   EXPECT_EQ(NVStampOf(u)->FontFlags, 1);
                   // Default copies the template's settings but keeps the record's Id, Kind and
                   // Text, so "Mine" stays a text record named "Mine".
                   click(d, IDC_STAMP_DEFAULT);
                   const NVStampMark* m = NVStampOf(u);
                   EXPECT_EQ(m->Id, 3);
                   EXPECT_EQ(m->Kind, 1);
                   EXPECT_STREQ(m->Text, "Mine");
                   EXPECT_EQ(m->Color, 0x0000FFu);
                   EXPECT_EQ(m->Density, 40);
                   EXPECT_EQ(m->Angle, 0) << "the template's location is a corner";
                   EXPECT_EQ(m->Position, 1);
                   EXPECT_EQ(m->Size, 60);
                   EXPECT_EQ(m->ShiftX, 10);
                   EXPECT_EQ(m->FontId, 13);
                   EXPECT_EQ(m->FontFlags, 0);
                   EXPECT_EQ(row(d, IDC_STAMP_FONT, sel(d, IDC_STAMP_FONT)), "Courier SWC");
                   EXPECT_FALSE(checked(d, IDC_STAMP_FIRSTPAGE));
                   EXPECT_EQ(track(d, IDC_STAMP_SIZE), 60);
                   click(d, IDOK);
               }}});
    EXPECT_EQ(NVPriv(u->pDevmode)->StampFlags & 0x0200, 0);
    EXPECT_EQ(stored(3).Size, 60);
}

// Switching the type takes a new snapshot. Cancel returns the devmode's record to that snapshot
// (Kind 0, Size 90), not to the record as it was when the dialog opened.
TEST_F(Watermark, CancelReturnsToTheLastTypeSwitch) {
    UiData* u = doc(3);
    stamp(u, {{"Watermark", [&](HWND d) {
                   slide(d, IDC_STAMP_SIZE, 90);
                   click(d, IDC_STAMP_BITMAPRADIO);
                   EXPECT_TRUE(shown(d, IDC_STAMP_FILE));
                   EXPECT_FALSE(shown(d, IDC_STAMP_TEXT));
                   slide(d, IDC_STAMP_SIZE, 10);
                   click(d, IDCANCEL);
               }}});
    EXPECT_EQ(NVStampOf(u)->Kind, 0) << "the switched type stays";
    EXPECT_EQ(NVStampOf(u)->Size, 90);
    EXPECT_EQ(stored(3).Kind, 1) << "Cancel writes nothing";
    // 50 is the size record 3 was written with in SetUp.
    EXPECT_EQ(stored(3).Size, 50);
}

// Empty text on OK brings up a message box and leaves the dialog open. A store that refuses the
// write does the same, with a message containing "could not be saved".
TEST_F(Watermark, OkAsksForTextOrFileAndKeepsTheDialogWhenTheStoreRefuses) {
    UiData* u = doc(3);
    stamp(u, {{"Watermark",
               [&](HWND d) {
                   type(d, IDC_STAMP_TEXT, "");
                   click(d, IDOK);
                   ASSERT_EQ(boxes().size(), 1u);
                   EXPECT_EQ(boxes()[0], "Please enter text to be printed as Watermark.");
                   type(d, IDC_STAMP_TEXT, "Draft copy");
                   // A lambda with no captures converts to a plain function pointer. Swapping it
                   // into u->pfnSubChange makes the next write report failure.
                   u->pfnSubChange = [](HANDLE, WORD, const void*, DWORD, WORD) { return 0; };
                   click(d, IDOK);
                   ASSERT_EQ(boxes().size(), 2u) << "still open after a refused write";
                   EXPECT_NE(boxes()[1].find("could not be saved"), std::string::npos);
                   u->pfnSubChange = NVTAGSubChange;
                   click(d, IDOK);
               }}});
    EXPECT_STREQ(stored(3).Text, "Draft copy");
    EXPECT_STREQ(NVPriv(u->pDevmode)->StampBitmapFile, "Draft copy");
}

TEST_F(Watermark, BrowseFillsTheFileFieldAndThePreview) {
    wmtest::WriteFile(dir_ + "/pic.bmp", wmtest::Bmp(256, 128, 24));
    UiData* u = doc(3);
    DelvoClearOpenFileRecords();
    // The queued answer plays the person's choice in the open-file dialog that Browse starts.
    DelvoPushOpenFileAnswer(driverFile("pic.bmp").c_str());
    stamp(u, {{"Watermark",
               [&](HWND d) {
                   click(d, IDC_STAMP_BITMAPRADIO);
                   click(d, IDC_STAMP_BROWSE);
                   EXPECT_EQ(text(d, IDC_STAMP_FILE), driverFile("pic.bmp"));
                   ASSERT_NE(u->pStampDib, nullptr);
                   // The preview bitmap is read at half each way: 128 x 64 for the 256 x 128 file.
                   EXPECT_EQ(GetDibWidth(u->pStampDib), 128);
                   EXPECT_EQ(GetDibHeight(u->pStampDib), 64u);
                   click(d, IDOK);
               }}});
    ASSERT_EQ(DelvoOpenFileCount(), 1u);
    DelvoOpenFileRecord r;
    ASSERT_TRUE(DelvoGetOpenFileRecord(0, &r));
    EXPECT_STREQ(r.title, "File Select");
    EXPECT_STREQ(r.filter, "Bitmap File(*.bmp)|*.bmp|");
    // 260 characters is MAX_PATH.
    EXPECT_EQ(r.maxFile, 260u);
    EXPECT_EQ(r.flags, 0x00081001u);
    EXPECT_EQ(std::string(NVPriv(u->pDevmode)->StampBitmapFile), driverFile("pic.bmp"));
    // Browsing made record 3 a bitmap; OK stored kind 0 and put the chosen path into
    // StampBitmapFile.
    EXPECT_EQ(stored(3).Kind, 0);
}

// Font combo: 17 faces. Styles map to separate font ids: Letter Gothic is 75 plain and 79 italic.
// A face with only a bold variant forces FontFlags 1 and disables Bold.
TEST_F(Watermark, TextSettingsFacesStylesAndAngles) {
    UiData* u = doc(3);
    stamp(u, {{"Watermark", [&](HWND d) {
                   EXPECT_EQ(rows(d, IDC_STAMP_FONT), 17);
                   EXPECT_EQ(row(d, IDC_STAMP_FONT, sel(d, IDC_STAMP_FONT)), "Swiss721 SWM");
                   // A face with only a bold variant: bold on, the button cannot turn it off.
                   pick(d, IDC_STAMP_FONT, 7);
                   EXPECT_EQ(row(d, IDC_STAMP_FONT, 7), "Clarendon Cd SWC");
                   EXPECT_EQ(NVStampOf(u)->FontId, 49);
                   EXPECT_EQ(NVStampOf(u)->FontFlags, 1);
                   EXPECT_FALSE(enabled(d, IDC_STAMP_BOLD));
                   // Letter Gothic has no bold italic: with italic on, bold stays off.
                   pick(d, IDC_STAMP_FONT, 13);
                   click(d, IDC_STAMP_ITALIC);
                   EXPECT_EQ(NVStampOf(u)->FontId, 79);
                   EXPECT_TRUE(pressed(d, IDC_STAMP_ITALIC));
                   click(d, IDC_STAMP_BOLD);
                   // FontFlags 2 with the id still 79: italic is kept and the bold request is
                   // dropped.
                   EXPECT_EQ(NVStampOf(u)->FontFlags, 2);
                   EXPECT_EQ(NVStampOf(u)->FontId, 79);
                   EXPECT_FALSE(pressed(d, IDC_STAMP_BOLD));
                   click(d, IDC_STAMP_ITALIC);
                   EXPECT_EQ(NVStampOf(u)->FontId, 75);
                   // Angles: +-180 kept, +-181 restored.
                   const struct {
                       const char* typed;
                       SHORT kept;
                   } angles[] = {{"180", 180}, {"181", 180}, {"-180", -180}, {"-181", -180}, {"x", 0}, {"45", 45}};
                   for (const auto& a : angles) {
                       type(d, IDC_STAMP_ANGLE, a.typed);
                       EXPECT_EQ(NVStampOf(u)->Angle, a.kept) << a.typed;
                   }
                   EXPECT_EQ(text(d, IDC_STAMP_ANGLE), "45");
                   click(d, IDOK);
               }}});
    EXPECT_EQ(stored(3).Angle, 45);
    EXPECT_EQ(stored(3).FontId, 75);
}

TEST_F(Watermark, TextPreviewDrawsTheFontColourAndPlace) {
    UiData* u = doc(3);
    stamp(u, {{"Watermark", [&](HWND d) {
                   slide(d, IDC_STAMP_DENSITY, 40);
                   type(d, IDC_STAMP_ANGLE, "30");
                   DelvoDcRecord r{};
                   ASSERT_GT(previewTexts(&r), 0);
                   EXPECT_STREQ(r.text, "Mine");
                   // Red at 40: 255, 255 - 255 * 40 / 100 twice.
                   EXPECT_EQ(r.color, RGB(255, 153, 153));
                   // Escapement and orientation are in tenths of a degree: 30 degrees gives 300.
                   EXPECT_EQ(r.font.lfEscapement, 300);
                   EXPECT_EQ(r.font.lfOrientation, 300);
                   EXPECT_EQ(r.font.lfOutPrecision, OUT_TT_PRECIS);
                   EXPECT_EQ(r.font.lfQuality, PROOF_QUALITY);
                   const LONG h50 = r.font.lfHeight, w50 = r.font.lfWidth;
                   EXPECT_GT(h50, 0);
                   EXPECT_GT(w50, 0);
                   slide(d, IDC_STAMP_SIZE, 100);
                   ASSERT_GT(previewTexts(&r), 0);
                   EXPECT_NEAR(r.font.lfHeight, 2 * h50, 1) << "size 100 sets the characters at twice size 50";
                   // Rotated about the centre: a text turned by 0 stands where the centre puts it.
                   type(d, IDC_STAMP_ANGLE, "0");
                   ASSERT_GT(previewTexts(&r), 0);
                   const LONG x0 = r.rc.left, y0 = r.rc.top;
                   type(d, IDC_STAMP_ANGLE, "90");
                   ASSERT_GT(previewTexts(&r), 0);
                   // The four characters of "Mine" give a width of about 4 * lfWidth. Rotating by
                   // 90 about the centre moves the text rectangle's top-left corner. For example,
                   // tw 40 and th 20 put it at x0 + 10, y0 + 30.
                   const LONG tw = 4 * r.font.lfWidth, th = r.font.lfHeight;
                   EXPECT_NEAR(r.rc.left, x0 + tw / 2 - th / 2, 2);
                   EXPECT_NEAR(r.rc.top, y0 + th / 2 + tw / 2, 2);
                   click(d, IDCANCEL);
               }}});
}

// Reads the preview box's pixels. It finds the page as the black (0) pixels on the middle row and
// the mark as its reddish pixels, then checks the page's A4 proportion, the mark's width and
// centring, and how far an offset moves it.
TEST_F(Watermark, BitmapPreviewPlacesTheMarkOnThePage) {
    UiData* u = doc(2);
    u->pDevmode->dmOrientation = DMORIENT_PORTRAIT;
    stamp(u, {{"Watermark", [&](HWND d) {
                   HWND box = GetDlgItem(d, IDC_STAMP_PREVIEW);
                   int cx = 0, cy = 0;
                   ASSERT_TRUE(DelvoGetWindowRaster(box, &cx, &cy, nullptr, 0));
                   std::vector<COLORREF> px(size_t(cx) * size_t(cy));
                   auto grab = [&] { ASSERT_TRUE(DelvoGetWindowRaster(box, &cx, &cy, px.data(), DWORD(px.size()))); };
                   auto reddish = [&](int x, int y) {
                       const COLORREF c = px[size_t(y) * size_t(cx) + size_t(x)];
                       return GetRValue(c) > 200 && GetGValue(c) < 240 && GetBValue(c) < 240;
                   };
                   // The template's red at intensity 20 on the mark's dark half.
                   pick(d, IDC_STAMP_LOCATION, 0);
                   slide(d, IDC_STAMP_SIZE, 50);
                   grab();
                   int reds = 0, minX = cx, maxX = 0;
                   for (int y = 0; y < cy; ++y)
                       for (int x = 0; x < cx; ++x)
                           if (reddish(x, y)) {
                               ++reds;
                               minX = std::min(minX, x);
                               maxX = std::max(maxX, x);
                           }
                   ASSERT_GT(reds, 0);
                   // The page's edges on the middle row (the box's own frame left out).
                   int left = -1, right = -1;
                   // Starting at x = 1 and stopping before cx - 1 skips the box's own frame, so
                   // only the page outline counts.
                   for (int x = 1; x < cx - 1; ++x)
                       if (px[size_t(cy / 2) * size_t(cx) + size_t(x)] == 0) {
                           if (left < 0)
                               left = x;
                           right = x;
                       }
                   const int pageW = right - left + 1;
                   // For example, a box 200 high gives a page 180 high and 180 * 210 / 297 = 127
                   // wide.
                   EXPECT_NEAR(pageW, (cy * 9 / 10) * 210 / 297, 3) << "an A4 page 90 % of the box high";
                   // The mark half the page wide, centred; its dark half is the left one.
                   const int markW = pageW / 2;
                   EXPECT_NEAR(maxX - minX + 1, markW / 2, 2);
                   EXPECT_NEAR(minX, left + (pageW - markW) / 2, 2);
                   // An offset of 50 moves the mark by half the page.
                   slide(d, IDC_STAMP_OFFSETX, 50);
                   grab();
                   int minX2 = cx;
                   for (int y = 0; y < cy; ++y)
                       for (int x = 0; x < cx; ++x)
                           if (reddish(x, y))
                               minX2 = std::min(minX2, x);
                   EXPECT_NEAR(minX2, minX + pageW / 2, 2);
                   click(d, IDCANCEL);
               }}});
}

// ---- Custom settings --------------------------------------------------------------------

class CustomSettings : public Watermark {
protected:
    // The Custom settings dialog works on the record kind held in wPresetKind, so the kind is set
    // before every run.
    INT_PTR preset(UiData* u, std::vector<Step> steps) {
        u->wPresetKind = NVTAG_KIND_WATERMARK;
        return run(NV_DLG_PRESET, fnPresetDlg, u, std::move(steps));
    }
    static int listRows(HWND d) { return (int)SendDlgItemMessageW(d, IDC_PRESET_LIST, LB_GETCOUNT, 0, 0); }
    // LB_GETCURSEL gives -1 when no row is selected; the tests use this to see that a typed name
    // matched no row.
    static int listSel(HWND d) { return (int)SendDlgItemMessageW(d, IDC_PRESET_LIST, LB_GETCURSEL, 0, 0); }
    // The person's answers to the questions, in order (OK once they run out).
    static int Answer(const DelvoMessageBoxRecord*, void* self) {
        auto* f = (CustomSettings*)self;
        if (f->boxAnswers_.empty())
            return IDOK;
        const int a = f->boxAnswers_.front();
        f->boxAnswers_.erase(f->boxAnswers_.begin());
        return a;
    }
    std::vector<int> boxAnswers_;
};

// Opened from the Watermark dialog's Custom settings button. Saving a new name inserts record 4
// with the current settings and an empty Text, and the Watermark dialog then selects the new
// record.
TEST_F(CustomSettings, ANewNameIsSavedBareAndTheWatermarkDialogSwitchesToIt) {
    UiData* u = doc(3);
    stamp(u, {{"Watermark",
               [&](HWND d) {
                   slide(d, IDC_STAMP_SIZE, 77);
                   click(d, IDC_STAMP_PRESET);
               }},
              {"Custom Settings",
               [&](HWND d) {
                   // Only the user's store is listed: "Mine".
                   EXPECT_EQ(listRows(d), 1) << "built-in names are not listed";
                   EXPECT_FALSE(enabled(d, IDC_PRESET_SAVE));
                   type(d, IDC_PRESET_NAME, "Mine");
                   // Typing a name that exists selects its row and enables Delete. A new name
                   // (next step) clears the selection and enables Save instead.
                   EXPECT_EQ(listSel(d), 0);
                   EXPECT_TRUE(enabled(d, IDC_PRESET_DELETE));
                   type(d, IDC_PRESET_NAME, "Quarterly");
                   EXPECT_EQ(listSel(d), -1);
                   EXPECT_TRUE(enabled(d, IDC_PRESET_SAVE));
                   EXPECT_FALSE(enabled(d, IDC_PRESET_DELETE));
                   click(d, IDC_PRESET_SAVE);
               }},
              {"Watermark",
               [&](HWND d) {
                   EXPECT_EQ(NVStampOf(u)->Id, 4);
                   EXPECT_EQ(row(d, IDC_STAMP_NAME, sel(d, IDC_STAMP_NAME)), "Quarterly");
                   EXPECT_EQ(NVStampOf(u)->Size, 77);
                   EXPECT_EQ(NVStampOf(u)->Text[0], 0);
                   click(d, IDOK);
                   // The empty Text of the new record makes OK ask for the watermark's text.
                   ASSERT_EQ(boxes().size(), 1u) << "the new watermark asks for its text";
                   type(d, IDC_STAMP_TEXT, "Q3");
                   click(d, IDOK);
               }}});
    const NVStampMark s = stored(4);
    EXPECT_STREQ(s.Text, "Q3");
    EXPECT_EQ(s.Bits, 0);
    EXPECT_EQ(s.Size, 77);
}

// A built-in name is refused with a message. An existing user name asks whether to overwrite; the
// queued IDOK overwrites record 3 with Size 12, and the dialog returns 1.
TEST_F(CustomSettings, OverwriteBuiltInNamesAndTheTwentyFirst) {
    UiData* u = doc(3);
    NVStampOf(u)->Size = 12;
    boxAnswers_ = {IDOK};
    DelvoSetMessageBoxAnswerer(&CustomSettings::Answer, this);
    EXPECT_EQ(preset(u, {{"Custom Settings",
                          [&](HWND d) {
                              type(d, IDC_PRESET_NAME, "Logo");
                              click(d, IDC_PRESET_SAVE);
                              ASSERT_EQ(boxes().size(), 1u);
                              EXPECT_EQ(boxes()[0], "This name cannot be used. Please enter a different name.");
                              type(d, IDC_PRESET_NAME, "Mine");
                              click(d, IDC_PRESET_SAVE);
                          }}}),
              1);
    DelvoSetMessageBoxAnswerer(nullptr, nullptr);
    EXPECT_EQ(boxes().back(), "Specified name already exists. Do you want to overwrite?");
    EXPECT_EQ(stored(3).Size, 12);
    EXPECT_EQ(NVStampOf(u)->Id, 3);

    // Twenty of the user's own: a 21st is refused before the name is looked up.
    HANDLE h = nullptr;
    ASSERT_EQ(NVTAGOpenTag(&h, driverFile("NVWMKSYS.DAT").c_str(), driverFile("NVWMKU%d.WMU").c_str()), 1);
    // 19 inserted beside "Mine" make 20 user records, the listed maximum.
    for (int i = 0; i < 19; ++i) {
        NVStampMark m = wmtest::Mark(1, "x", 0);
        ASSERT_GT(NVTAGSubInsert(h, &m, ("Own " + std::to_string(i)).c_str(), sizeof m, NVTAG_KIND_WATERMARK), 0);
    }
    NVTAGCloseTag(h);
    DelvoClearMessageBoxes();
    UiData* v = doc(3);
    preset(v, {{"Custom Settings", [&](HWND d) {
                    EXPECT_EQ(listRows(d), 20);
                    // Even an existing name, which would only overwrite, is refused at 20: the
                    // count is checked before the name is looked up.
                    type(d, IDC_PRESET_NAME, "Mine");
                    click(d, IDC_PRESET_SAVE);
                    ASSERT_EQ(boxes().size(), 1u);
                    EXPECT_EQ(boxes()[0], "The maximum number is 20. Please remove one.");
                    click(d, IDCANCEL);
                }}});
}

// Names are cut to 24 characters, and a name of only blanks enables neither Save nor Delete.
TEST_F(CustomSettings, NamesAreCutBlanksRefusedAndDeletesFallBack) {
    UiData* u = doc(3);
    // The first Delete is answered Cancel and the second OK.
    boxAnswers_ = {IDCANCEL, IDOK};
    DelvoSetMessageBoxAnswerer(&CustomSettings::Answer, this);
    preset(u, {{"Custom Settings", [&](HWND d) {
                    type(d, IDC_PRESET_NAME, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
                    EXPECT_EQ(text(d, IDC_PRESET_NAME), "ABCDEFGHIJKLMNOPQRSTUVWX");
                    type(d, IDC_PRESET_NAME, " \t ");
                    EXPECT_FALSE(enabled(d, IDC_PRESET_SAVE));
                    EXPECT_FALSE(enabled(d, IDC_PRESET_DELETE));
                    EXPECT_EQ(listSel(d), -1);
                    // Cancelled: the list is read again and the name emptied all the same.
                    pickRow(d, IDC_PRESET_LIST, 0);
                    EXPECT_EQ(text(d, IDC_PRESET_NAME), "Mine");
                    click(d, IDC_PRESET_DELETE);
                    // One row is left after the second Delete: "Mine" was deleted and the row
                    // count fell from 2 to 1.
                    EXPECT_EQ(listRows(d), 1);
                    EXPECT_EQ(text(d, IDC_PRESET_NAME), "");
                    EXPECT_FALSE(enabled(d, IDC_PRESET_SAVE));
                    pickRow(d, IDC_PRESET_LIST, 0);
                    click(d, IDC_PRESET_DELETE);
                    EXPECT_EQ(listRows(d), 0);
                    click(d, IDCANCEL);
                }}});
    DelvoSetMessageBoxAnswerer(nullptr, nullptr);
    // The deleted record was the devmode's current watermark, so the record falls back to id 1,
    // the first built-in record.
    EXPECT_EQ(NVStampOf(u)->Id, 1) << "the current watermark was deleted";

    // A name cut inside a double-byte character keeps 23 bytes.
    delvo::config::SetACP(932);
    UiData* v = doc(1);
    preset(v, {{"Custom Settings", [&](HWND d) {
                    std::u16string name(23, u'A');
                    name += u"\u3042";  // a double-byte character from byte 24 on
                    SetDlgItemTextW(d, IDC_PRESET_NAME, (LPCWSTR)name.c_str());
                    EXPECT_EQ(text(d, IDC_PRESET_NAME), std::string(23, 'A'));
                    click(d, IDCANCEL);
                }}});
}

}  // namespace
