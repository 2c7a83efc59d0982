// The extended settings dialog, its substitution view and the output
// paper dialog.
#include "dialog_fixture.h"

namespace {

using ExtDialogs = DialogFixture;

// Each case goes through both conversions and the text. The first three have step 5, so a decimal
// is shown; the last two are all multiples of 10, so whole numbers are shown.
TEST_F(ExtDialogs, OffsetArithmetic) {
    struct Case {
        int min, max, step, value, position;
        const char16_t* text;
    } cases[] = {
        {-990, 990, 5, -990, 0, u"-99.0"}, {-990, 990, 5, 990, 396, u"99.0"}, {-990, 990, 5, -15, 195, u"-1.5"},
        {-100, 100, 10, -50, 5, u"-5"},    {-100, 100, 10, 0, 10, u"0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(_GetTrackRealPosition(c.min, c.step, c.value), c.position) << c.value;
        EXPECT_EQ(_GetTrackRealOffset(c.min, c.step, c.position), c.value) << c.value;
        WCHAR text[32];
        _MakeOffsetString(c.min, c.max, c.step, c.value, text);
        EXPECT_EQ(std::u16string((const char16_t*)text), c.text) << c.value;
    }
}

TEST_F(ExtDialogs, OffsetTrackbarsAndModelControls) {
    UiData* u = record("P1");
    // Top range -990..990 with step 5 gives 396 steps, and the starting offset -990 puts the thumb
    // at 0. Sliding to the end must update the text at once. After OK the real devmode must hold
    // 990, and density row 4 must become 5.
    u->pModel->sOffsetTopMin = -990;
    u->pModel->sOffsetTopMax = 990;
    u->pModel->wOffsetStepX = 5;
    NVPrivate* p = NVPriv(u->pDevmode);
    p->OffsetTop = -990;
    INT_PTR r = run(NV_DLG_EXTOPTION, fnExtOptionDialog, u,
                    {{"Extended Settings", [&](HWND d) {
                          EXPECT_EQ(SendDlgItemMessageW(d, 15510, TBM_GETPOS, 0, 0), 0);
                          EXPECT_EQ(SendDlgItemMessageW(d, 15510, TBM_GETRANGEMAX, 0, 0), 396);
                          EXPECT_EQ(text(d, 15508), "-99.0");
                          slide(d, 15510, 396);
                          EXPECT_EQ(text(d, 15508), "99.0");
                          EXPECT_NE(GetDlgItem(d, 15516), nullptr) << "model 1 has the paper list";
                          pick(d, 15518, 4);
                          click(d, IDOK);
                      }}});
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(p->OffsetTop, 990);
    EXPECT_EQ(p->PrintDensity, 5);

    // P2's model lacks the paper-kind bit, so both the combo and its label are destroyed.
    UiData* b = record("P2");
    run(NV_DLG_EXTOPTION, fnExtOptionDialog, b,
        {{"Extended Settings", [&](HWND d) {
              EXPECT_EQ(GetDlgItem(d, 15516), nullptr) << "model 2 has no paper combo";
              EXPECT_EQ(GetDlgItem(d, 15515), nullptr) << "nor its label";
              click(d, IDCANCEL);
          }}});
}

TEST_F(ExtDialogs, RasterWarningsClearTheCopyOnlyUntilOk) {
    UiData* u = record("P1");
    NVPrivate* p = NVPriv(u->pDevmode);
    // With the stamp bit, the overlay and layout bit 1 all on, choosing raster must raise both
    // warnings and disable the font controls. Cancel must then leave the devmode byte-identical.
    // The change flags stay raised, since they live on UiData.
    p->StampFlags = 0x0100;
    p->OverlayOn = 1;
    p->LayoutFlags |= 0x0002;
    // Snapshots all NVUiDevmodeSize bytes of the devmode for the byte compare after Cancel.
    const std::vector<BYTE> before((BYTE*)u->pDevmode, (BYTE*)u->pDevmode + NVUiDevmodeSize());
    INT_PTR r = run(NV_DLG_EXTOPTION, fnExtOptionDialog, u,
                    {{"Extended Settings", [&](HWND d) {
                          pick(d, 15501, 1);   // Raster
                          EXPECT_FALSE(enabled(d, 15503));
                          EXPECT_FALSE(enabled(d, 15505));
                          click(d, IDCANCEL);
                      }}});
    EXPECT_EQ(r, IDCANCEL);
    EXPECT_EQ(0, std::memcmp(before.data(), u->pDevmode, before.size()));
    // Message box texts are in the order shown: the stamp warning comes before the overlay one,
    // the order the handler checks them.
    std::vector<std::string> texts = boxes();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_NE(texts[0].find("Watermark cannot be printed"), std::string::npos);
    EXPECT_NE(texts[1].find("cannot create form data"), std::string::npos);
    EXPECT_TRUE(u->wDocChangeFlags & 0x7);

    // The same choice confirmed with OK carries the raster bit and the three cleared settings into
    // the devmode.
    r = run(NV_DLG_EXTOPTION, fnExtOptionDialog, u,
            {{"Extended Settings", [&](HWND d) {
                  pick(d, 15501, 1);
                  click(d, IDOK);
              }}});
    EXPECT_TRUE(p->OptionFlags & 0x0002);
    EXPECT_EQ(p->StampFlags & 0x0100, 0);
    EXPECT_EQ(p->OverlayOn, 0u);
    EXPECT_EQ(p->LayoutFlags & 0x0002, 0);
}

TEST_F(ExtDialogs, DefaultTakesOnlyPrintFlagsFromTheModel) {
    UiData* u = record("P1");
    NVPrivate* p = NVPriv(u->pDevmode);
    // Starts from a non-default density, font handling and left offset. Default must reset all
    // three in the controls and, after OK, in the devmode.
    p->PrintDensity = 1;
    p->FontSubs = 0;
    p->OffsetLeft = 30;
    run(NV_DLG_EXTOPTION, fnExtOptionDialog, u,
        {{"Extended Settings", [&](HWND d) {
              click(d, 10004);
              EXPECT_TRUE(checked(d, 15504));
              EXPECT_EQ(cur(d, 15518), 2);
              click(d, IDOK);
          }}});
    EXPECT_EQ(p->PrintDensity, 3);
    EXPECT_EQ(p->FontSubs, 2);
    EXPECT_EQ(p->OffsetLeft, 0);
}

// A page of the sheet stands in for the page that opens the dialog: three
// modal levels, each ended by the person.
INT_PTR HostProc(HWND d, UINT msg, WPARAM wp, LPARAM lp) {
    // Keeps the UiData in DWLP_USER and opens the extended dialog from button 100. The dialog's
    // result is shown in static 101 as a number, and the host then ends itself with OK or Cancel.
    if (msg == WM_INITDIALOG) {
        SetWindowLongPtrW(d, DWLP_USER, lp);
        return TRUE;
    }
    if (msg == WM_COMMAND && LOWORD(wp) == 100) {
        const INT_PTR r = NVDialogBoxParam(NVUiModule(), NV_DLG_EXTOPTION, d, fnExtOptionDialog,
                                           GetWindowLongPtrW(d, DWLP_USER));
        SetDlgItemInt(d, 101, UINT(r), FALSE);
        return TRUE;
    }
    if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
        EndDialog(d, LOWORD(wp));
        return TRUE;
    }
    return FALSE;
}

// Runs three nested modal dialogs through the idle hook, each step acting on the window with the
// given title. The run is repeated to end every level once with OK and once with Cancel. The view
// must hide 16302 and list rows, the host must show the result, every step must run, and the
// devmode must end unchanged.
TEST_F(ExtDialogs, ThreeModalLevelsEachEndedByThePerson) {
    UiData* u = record("P1");
    NVPriv(u->pDevmode)->FontSubs = 2;
    static const DLGITEMTEMPLATE items[] = {
        {"button", "Extended...", 100, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 4, 4, 60, 14},
        {"static", "", 101, SS_LEFT | WS_VISIBLE, 4, 20, 60, 10},
        {"button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 4, 34, 60, 14},
    };
    static const DLGTEMPLATE page = {DELVO_DLG_MAGIC, WS_POPUP | WS_CAPTION, 0, 0, 0, 200, 100, "Optional Page",
                                     "MS Shell Dlg", 9, items, 3};
    for (int outer : {IDOK, IDCANCEL}) {
        steps_ = {
            {"Optional Page", [](HWND d) { click(d, 100); }},
            {"Extended Settings", [](HWND d) { click(d, 15505); }},
            {"Font Substitution",
             [&](HWND d) {
                 EXPECT_FALSE(shown(d, 16302));
                 EXPECT_GT(SendDlgItemMessageW(d, 16301, LB_GETCOUNT, 0, 0), 0);
                 SendMessageW(d, WM_COMMAND, outer, 0);   // OK, or Escape: the view has no Cancel button
             }},
            {"Extended Settings", [&](HWND d) { click(d, outer); }},
            {"Optional Page",
             [&](HWND d) {
                 EXPECT_EQ(text(d, 101), std::to_string(outer));
                 SendMessageW(d, WM_COMMAND, outer, 0);
             }},
        };
        next_ = 0;
        const std::vector<BYTE> before((BYTE*)u->pDevmode, (BYTE*)u->pDevmode + NVUiDevmodeSize());
        // The idle hook is set only around the modal run and cleared right after it returns.
        DelvoSetIdleHook(&DialogFixture::Idle, this);
        EXPECT_EQ(DialogBoxIndirectParamW(nullptr, &page, nullptr, HostProc, (LPARAM)u), outer);
        DelvoSetIdleHook(nullptr, nullptr);
        EXPECT_EQ(next_, steps_.size());
        EXPECT_EQ(0, std::memcmp(before.data(), u->pDevmode, before.size())) << "the view writes nothing";
    }
}

// listed counts form rows without flag bit 0, the rows the combo must show. No row matches the
// paper, so nothing is selected. With check mode 1, Cancel is disabled and Escape leaves the
// dialog open. OK must return 1, set ZoomAccepted, keep the paper and reset the mode to 0.
TEST_F(ExtDialogs, OutputPaperListAndRefusals) {
    UiData* u = record("P1");
    NVPrivate* p = NVPriv(u->pDevmode);
    const NVFormBase* fb = u->pFormBase;
    int listed = 0;
    for (WORD i = 0; i < fb->Count; ++i)
        listed += !(NVFormRows(fb)[i].Flags & 1);
    p->ZoomPaper = 0xFFF0;   // not a listed paper
    u->dwPaperCheckMode = 1;
    INT_PTR r = run(NV_DLG_ZOOM, fnZoomDialog, u,
                    {{"Output Paper Setting", [&](HWND d) {
                          EXPECT_EQ(rows(d, 15602), listed);
                          EXPECT_EQ(cur(d, 15602), -1);
                          EXPECT_FALSE(enabled(d, IDCANCEL)) << "no Cancel while the page opens";
                          SendMessageW(d, WM_COMMAND, IDCANCEL, 0);   // Escape
                          EXPECT_TRUE(IsWindow(d));
                          click(d, IDOK);
                      }}});
    EXPECT_EQ(r, 1);
    EXPECT_EQ(p->ZoomAccepted, 1);
    EXPECT_EQ(p->ZoomPaper, 0xFFF0) << "OK without a choice keeps the paper";
    EXPECT_EQ(u->dwPaperCheckMode, 0u);

    // A choice made before Cancel stays.
    WORD chosen = 0;
    // With the mode now 0, Cancel is enabled. The item data of row 1 is read so the kept paper can
    // be compared, and Cancel must drop ZoomAccepted to 0 and leave OptionFlags bit 8 clear.
    r = run(NV_DLG_ZOOM, fnZoomDialog, u,
            {{"Output Paper Setting", [&](HWND d) {
                  EXPECT_TRUE(enabled(d, IDCANCEL));
                  pick(d, 15602, 1);
                  chosen = WORD(SendDlgItemMessageW(d, 15602, CB_GETITEMDATA, 1, 0));
                  EXPECT_EQ(cur(d, 15602), 1);
                  click(d, IDCANCEL);
              }}});
    EXPECT_EQ(p->ZoomAccepted, 0);
    EXPECT_EQ(p->ZoomPaper, chosen) << "a choice stays after Cancel";
    EXPECT_EQ(p->OptionFlags & 0x0100, 0) << "zoom is the caller's decision";
}

}  // namespace
