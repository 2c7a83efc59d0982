// The UI-side helpers and the dialog helpers.
#include <climits>
#include <cstring>
#include "ui_fixture.h"

namespace {

using Helpers = UiFixture;

// 83*84 is 6972, whose root 83.49 is floored to 83. "static1" differs from "static" at the '1'
// versus the terminator, so the result is 1. The up-ratio values follow the margin arithmetic: 47
// for 4 pages, 69 for 2, and 100 for 3.
TEST_F(Helpers, Arithmetic) {
    EXPECT_EQ(GetSQRT(50, 200), 100);
    EXPECT_EQ(GetSQRT(83, 84), 83);
    EXPECT_EQ(NVPathCmp("Static", "STATIC"), 0);
    EXPECT_EQ(NVPathCmp("static1", "static"), 1);
    EXPECT_EQ(NVPathCmp("a_b", "A_B"), 0);
    const int margins[4] = {50, 50, 50, 50};
    EXPECT_EQ(NVGetUpRatio(1, 2100, 2970, margins, 4), 47);
    EXPECT_EQ(NVGetUpRatio(2, 2100, 2970, margins, 2), 69);
    EXPECT_EQ(NVGetUpRatio(1, 2100, 2970, margins, 3), 100);
    for (WORD p : {256, 37, 20, 27, 28, 517, 43})
        EXPECT_FALSE(NVIsDuplexPaper(p)) << p;
    EXPECT_TRUE(NVIsDuplexPaper(9));
}

// The store shows built-in names in the driver's language, which it reads
// from its own object: each store the UI opens must carry the flag.
TEST_F(Helpers, EveryTagStoreOpenCarriesTheLanguageFlag) {
    // Reads the DWORD stored at NVTAG_LANG_OFFSET inside the store's own object.
    auto flagOf = [](HANDLE h) {
        DWORD v = 0xEEEEEEEE;
        std::memcpy(&v, (const BYTE*)h + NVTAG_LANG_OFFSET, sizeof v);
        return v;
    };
    const std::pair<LANGID, DWORD> langs[] = {{0x0409, 0}, {0x0416, 1}};   // English; Portuguese, localised
    // The two-argument Open derives the flag from the user language, so each language must give
    // its listed flag.
    for (auto [lang, flag] : langs) {
        SCOPED_TRACE(lang);
        delvo::config::SetUserLangID(lang);
        // The watermark store of the device-data items and the custom-paper store.
        const std::pair<const char*, const char*> files[] = {{"NVWMKSYS.DAT", "NVWMKU%d.WMU"},
                                                             {"NVCPSSYS.DAT", "NVCPSU%d.CPU"}};
        for (auto [master, user] : files) {
            // Each store is a fresh object, closed and unloaded by its destructor at the end of
            // the iteration.
            NVTagStore store;
            ASSERT_TRUE(store.Bind());
            ASSERT_EQ(store.Open(master, user), 1) << master;
            EXPECT_EQ(flagOf(store.h), flag) << master;
        }
        // The UI data record's watermark store.
        UiData* ui = FillUiData(open("P1"), nullptr, NV_UI_KIND_DOCUMENT);
        ASSERT_NE(ui, nullptr);
        // hStampTag is read only after the flag confirms the store was opened.
        ASSERT_TRUE(ui->dwUiFlags & NVUI_STAMP_STORE_OPEN);
        EXPECT_EQ(flagOf(ui->hStampTag), flag);
        FreeUiData(ui);
    }
    // A store that does not open has no object to write into.
    HANDLE h = (HANDLE)1;
    EXPECT_EQ(NVOpenTagFiles([](HANDLE* out, LPCSTR, LPCSTR) { *out = nullptr; return 0; }, "A.DAT", "A%d.U", 1, &h), 0);
    EXPECT_EQ(h, nullptr);
}

TEST(HelpersArithmetic, SquareRootOfProductsBeyond32Bits) {
    struct Case {
        int a, b, root;
    };
    // 65536 squared is 2^32, and 0x7FFFFFFF squared has an exact root. (-200)*(-50) is the
    // positive 10000, whose root is 100. INT_MIN squared is 2^62, whose root exceeds an int and is
    // clamped.
    const Case cases[] = {
        {50, 200, 100},
        {83, 84, 83},
        {65536, 65536, 65536},               // 2^32 wraps to 0 in 32 bits
        {100000, 100000, 100000},            // 10^10 wraps negative in 32 bits
        {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},
        {-200, -50, 100},
        {INT_MIN, INT_MIN, 0x7FFFFFFF},      // 2^31 does not fit: the largest int
        {-50, 200, 0},                       // no root of a negative product
        {0, 5000, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetSQRT(c.a, c.b), c.root) << c.a << " x " << c.b;
}

TEST(HelpersArithmetic, UpRatioOfAPageWithoutPrintableArea) {
    struct Case {
        int width, height, margin, pages, ratio;
    };
    // A width of 100 with margins of 50 leaves width minus margins at 0, so the guard returns 100;
    // a height of 100 does the same for 2 pages.
    const Case cases[] = {
        {100, 2970, 50, 4, 100},   // margins take the whole width
        {2100, 100, 50, 2, 100},   // and the whole height
        {2100, 2970, 50, 4, 47},
    };
    for (const Case& c : cases) {
        const int margins[4] = {c.margin, c.margin, c.margin, c.margin};
        EXPECT_EQ(NVGetUpRatio(1, c.width, c.height, margins, c.pages), c.ratio) << c.width << " x " << c.height;
    }
}

TEST_F(Helpers, ModelLookups) {
    auto* m = (NVModelInfo*)NVGetResource(NVUiModule(), 1, NV_RT_MODELINFO);
    ASSERT_NE(m, nullptr);
    // No entry for 1200 dpi qualifies, so 0 is returned.
    EXPECT_EQ(NVGetResQuality(m, 600), -4);
    EXPECT_EQ(NVGetResQuality(m, 300), -3);
    EXPECT_EQ(NVGetResQuality(m, 1200), 0);
    // Largest user size 5100 x 8400 dots at 600 dpi: 2159 x 3556 (0.1 mm).
    EXPECT_FALSE(NVIsOverSizePaper(2159, 3556, m));
    EXPECT_TRUE(NVIsOverSizePaper(2160, 3556, m));
    EXPECT_TRUE(NVIsOverSizePaper(2159, 3557, m));
    GlobalFree(m);
}

TEST_F(Helpers, PrinterQueries) {
    HANDLE h = open("P1");
    WCHAR name[32] = {};
    ASSERT_TRUE(NVGetDriverInfo(h, name));
    EXPECT_EQ(std::u16string((const char16_t*)name), wide(kModelNames[1]));
    NVModelInfo* m = GetLogPrinter(h, name);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->wModelID, 1);
    GlobalFree(m);

    // The configuration file's path only into a buffer that holds it.
    WCHAR path[260] = {};
    ASSERT_TRUE(NVGetDriverConfig(h, path, 260));
    const size_t n = std::u16string((const char16_t*)path).size();
    EXPECT_GT(n, 4u);
    WCHAR small[260];
    std::memset(small, 0x41, sizeof small);
    // With chars equal to the length there is no room for the terminator, so nothing is written
    // and the 0x4141 fill survives. One more character succeeds.
    EXPECT_FALSE(NVGetDriverConfig(h, small, DWORD(n)));
    EXPECT_EQ(small[0], 0x4141);
    EXPECT_TRUE(NVGetDriverConfig(h, small, DWORD(n + 1)));

    EXPECT_TRUE(NVCheckPermission(h));
    LPSTR full = NVMakePrinterDirFullPath("NVWMKSYS.DAT");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(std::string(full), driverFile("NVWMKSYS.DAT"));
    GlobalFree(full);
}

// ---- dialogs --------------------------------------------------------------------

const DLGITEMTEMPLATE kItems[] = {
    {"button", "OK", IDOK, BS_DEFPUSHBUTTON, 10, 60, 40, 14},
    {"static", "text", 100, 0, 10, 10, 80, 10},
};
const DLGTEMPLATE kServed = {DELVO_DLG_MAGIC, WS_POPUP | WS_CAPTION, 0, 0, 0, 200, 100, "Localised", nullptr, 8,
                             kItems, 2};
const DLGTEMPLATE kEnglish = {DELVO_DLG_MAGIC, WS_POPUP | WS_CAPTION, 0, 0, 0, 200, 100, "English", nullptr, 8,
                              kItems, 2};
// Dialog 1210 is the localised form and 2210 is its shifted English form, which NVLocalTemplate
// picks without language support.
const DelvoResource kDialogs[] = {
    {MAKEINTRESOURCEA(5), MAKEINTRESOURCEA(1210), &kServed, sizeof kServed},
    {MAKEINTRESOURCEA(5), MAKEINTRESOURCEA(2210), &kEnglish, sizeof kEnglish},
};
const DelvoModuleTable kDialogModule = {nullptr, 0, kDialogs, 2, nullptr, 0, nullptr};

char g_caption[64];

// Records the caption and ends at once, returning lParam, so NVDialogBoxParam yields the 42 it was
// given.
INT_PTR CaptionProc(HWND hDlg, UINT msg, WPARAM, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        GetWindowTextA(hDlg, g_caption, sizeof g_caption);
        EndDialog(hDlg, lParam);
        return TRUE;
    }
    return FALSE;
}

TEST_F(Helpers, DialogsOpenInTheUsersLanguageSet) {
    HMODULE module = DelvoModuleFromTable("dlgtest.dll", &kDialogModule);
    const std::pair<LANGID, const char*> cases[] = {
        {0x0416, "Localised"},   // Portuguese (Brazil)
        {0x0816, "Localised"},   // Portuguese (Portugal)
        {0x0409, "English"},
        {0x0411, "English"},
    };
    for (auto [lang, caption] : cases) {
        delvo::config::SetUserLangID(lang);
        g_caption[0] = 0;
        EXPECT_EQ(NVDialogBoxParam(module, 1210, nullptr, CaptionProc, 42), 42) << lang;
        EXPECT_STREQ(g_caption, caption) << lang;
    }
    // Neither 1299 nor its shifted id 2299 has a template, so the dialog call returns -1.
    EXPECT_EQ(NVDialogBoxParam(module, 1299, nullptr, CaptionProc, 42), -1);
}

INT_PTR CentreProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

TEST_F(Helpers, CentreAndShowControls) {
    // For a 300 x 200 dialog over a 100 x 80 parent at 0,0, the left edge is (100-300)/2 = -100,
    // which is clamped to 0. Over a 400 x 400 parent at 100,100, it lands at 100+50 = 150 and
    // 100+100 = 200.
    HWND parent = CreateDialogIndirectParamA(nullptr, &kEnglish, nullptr, CentreProc, 0);
    ASSERT_NE(parent, nullptr);
    SetWindowPos(parent, HWND_TOP, 0, 0, 100, 80, SWP_NOZORDER);
    HWND dlg = CreateDialogIndirectParamA(nullptr, &kServed, parent, CentreProc, 0);
    ASSERT_NE(dlg, nullptr);
    SetWindowPos(dlg, HWND_TOP, 500, 500, 300, 200, SWP_NOZORDER);
    EXPECT_TRUE(NVDlgSetCenter(dlg));
    RECT rc = {};
    GetWindowRect(dlg, &rc);
    EXPECT_EQ(rc.left, 0) << "clamped, not off screen";
    EXPECT_EQ(rc.top, 0);
    EXPECT_EQ(rc.right - rc.left, 300);
    EXPECT_TRUE(IsWindowVisible(dlg));

    SetWindowPos(parent, HWND_TOP, 100, 100, 400, 400, SWP_NOZORDER);
    NVDlgSetCenter(dlg);
    GetWindowRect(dlg, &rc);
    EXPECT_EQ(rc.left, 150);
    EXPECT_EQ(rc.top, 200);

    NVDlgDispWindow(dlg, 100, FALSE);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, 100)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, 100)));
    NVDlgDispWindow(dlg, 100, TRUE);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, 100)));
    DestroyWindow(dlg);
    DestroyWindow(parent);
}

}  // namespace

namespace {

TEST_F(Helpers, PoorDevmodeConflicts) {
    UiData* ui = FillUiData(open("P2"), nullptr, NV_UI_KIND_DOCUMENT);
    ASSERT_NE(ui, nullptr);
    // Works on a copy of the devmode, so the record's own settings stay unchanged. bits starts at
    // 0xFFFF to show that a clean devmode clears it to 0.
    std::vector<BYTE> copy((BYTE*)ui->pDevmode, (BYTE*)ui->pDevmode + NVUiDevmodeSize());
    DEVMODEW* dm = DM(copy);
    NVPrivate* p = NVPriv(dm);
    WORD bits = 0xFFFF;
    EXPECT_FALSE(IsPoorDevmode(ui, dm, &bits));
    EXPECT_EQ(bits, 0);

    // Duplex on an envelope, or on a special paper kind.
    p->LayoutFlags |= NVLAYOUT_DUPLEX;
    EXPECT_FALSE(IsPoorDevmode(ui, dm, &bits));
    // Duplex on paper 20 is reported with bit 0x0002, while paper 9 passes. Media type 1 with
    // duplex also conflicts, and a null bits pointer is accepted.
    dm->dmPaperSize = 20;
    EXPECT_TRUE(IsPoorDevmode(ui, dm, &bits));
    EXPECT_EQ(bits, 0x0002);
    dm->dmPaperSize = 9;
    p->MediaType = 1;
    EXPECT_TRUE(IsPoorDevmode(ui, dm, nullptr));
    p->MediaType = 0;

    // The two-page booklet without duplex.
    p->LayoutFlags = WORD((p->LayoutFlags & ~NVLAYOUT_DUPLEX) | NVLAYOUT_NUP);
    p->NupKind = 2;
    EXPECT_TRUE(IsPoorDevmode(ui, dm, &bits));
    EXPECT_EQ(bits, 0x0004);
    p->LayoutFlags &= ~NVLAYOUT_NUP;

    // The long-paper rule of models that have it: longer than 431.8 mm,
    // unless fed from source 3 at 300 dpi.
    ui->pModel->wModelFlags1 |= 0x1000;
    dm->dmPaperSize = 256;
    dm->dmPaperWidth = 2000;
    dm->dmPaperLength = 4319;
    NVCheckUserDefinePaperSize(ui->pFormBase, dm);
    EXPECT_TRUE(IsPoorDevmode(ui, dm, &bits));
    EXPECT_EQ(bits, 0x0001);
    dm->dmDefaultSource = 3;
    dm->dmPrintQuality = -3;
    EXPECT_FALSE(IsPoorDevmode(ui, dm, &bits));
    dm->dmDefaultSource = 1;
    dm->dmPaperLength = 4318;
    NVCheckUserDefinePaperSize(ui->pFormBase, dm);
    EXPECT_FALSE(IsPoorDevmode(ui, dm, &bits));
    FreeUiData(ui);
}

}  // namespace
