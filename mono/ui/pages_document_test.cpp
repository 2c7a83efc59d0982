// The document sheet's Overlay and Optional Settings pages driven through
// the property-sheet host, and the overlay page-info record.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include "pages500.h"
#include "pages500_fixture.h"

namespace {

// Document sheet page order: Basic, Layout, Overlay, Optional Settings, Utility.
enum { PAGE_OVERLAY = 2, PAGE_OPTIONS = 3 };

// Fixture for the document sheet: each test gets its own driver directory holding a real copy of
// the overlay form module and one form file, and the sheet runs through DrvDocumentProperties.
class DocumentPages : public SheetFixture500 {
protected:
    void SetUp() override
    {
        SheetFixture500::SetUp();
        // The form module of this test's own driver directory, with its forms beside it.
        const std::string link = dir_ + "/NVOVLAY.dll";
        // read_symlink throws if the path is not a symbolic link, so SetUp relies on the base
        // fixture having placed a link here; the copy then turns it into a real file in this
        // test's directory.
        const std::filesystem::path real = std::filesystem::read_symlink(link);
        std::filesystem::remove(link);
        std::filesystem::copy_file(real, link);
        std::filesystem::create_directory(dir_ + "/NVFORMS");
        // A single form file, FORM0001.OVC, which is what the overlay test later sees as the one
        // held form with id 1.
        FILE* f = fopen((dir_ + "/NVFORMS/FORM0001.OVC").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // The literal is split because "\x1BE" would be read as one hex escape; written this way
        // the file holds the escape byte followed by 'E'.
        fputs("\x1B" "E", f);
        fclose(f);
        // Message-box records start at zero so tests can count the boxes one click raises.
        DelvoClearMessageBoxes();
    }
    void TearDown() override
    {
        DelvoSetIdleHook(nullptr, nullptr);
        DelvoClearMessageBoxes();
        SheetFixture500::TearDown();
    }

    // The document sheet of a printer over `in`; steps run when the sheet
    // waits, the last presses the button. The devmode handed back.
    LONG runSheet(const std::string& printer, const Devmode500& in, std::vector<Step> steps, Devmode500* out,
                  int button = PSBTN_OK)
    {
        startSteps(std::move(steps), button);
        // Output devmode buffer of the driver's full size, zero-filled; DM_COPY writes the sheet's
        // result here.
        std::vector<BYTE> buffer(NV500_DEVMODE_SIZE, 0);
        // DM_PROMPT shows the sheet, DM_IN_BUFFER starts it from `in`, and DM_COPY writes the
        // result back; the return value is the button that closed it, IDOK or IDCANCEL.
        const LONG r = DrvDocumentProperties(nullptr, open(printer), nullptr, (DEVMODEW*)buffer.data(),
                                             (DEVMODEW*)&in, DM_PROMPT | DM_IN_BUFFER | DM_COPY);
        endSteps();
        // `out` may be null; only sizeof(Devmode500) bytes of the buffer are handed back.
        if (out)
            std::memcpy(out, buffer.data(), sizeof *out);
        return r;
    }
    static bool enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)); }

    // A model's default devmode passed through correct(), so the sheet starts from consistent
    // settings.
    Devmode500 job(int model)
    {
        Devmode500 d = defDevmode(model);
        correct(model, d);
        return d;
    }
};

TEST_F(DocumentPages, OverlayPageInfoRecord)
{
    NVUiContext500* c = context("W2", NV500_CREATE_DOCUMENT);
    ASSERT_NE(c, nullptr);
    Devmode500& d = *c->devmode;
    d.pub.dmOrientation = DMORIENT_LANDSCAPE;
    d.pub.dmColor = DMCOLOR_MONOCHROME;
    d.priv.pvLayoutFlags = WORD(d.priv.pvLayoutFlags & ~NV500_LAYOUT_FIT) | NV500_LAYOUT_NUP;
    d.priv.pvNupCode = 3;
    d.priv.pvZoomX = 30, d.priv.pvZoomY = 400;
    d.priv.pvColorCopy = 1, d.priv.pvGraphicsMode = 2, d.priv.pvImageFlags = NV500_IMG_NO_TGX;
    NVOverlayPageInfo info;
    ASSERT_TRUE(NVMakeOvlPageInfo(c, &info));
    const BYTE* raw = (const BYTE*)&info;
    // Reads a little-endian word at a byte offset of the record: raw[24]=50, raw[25]=0 gives 50.
    auto w = [&](int at) { return WORD(raw[at] | raw[at + 1] << 8); };
    EXPECT_EQ(w(0), 2);
    EXPECT_EQ(w(12), WORD(d.pub.dmPaperSize));
    EXPECT_EQ(w(4), WORD(d.pub.dmPaperWidth));
    EXPECT_EQ(w(20), 4);
    // Zoom X 30 and Y 400: the smaller, 30, is raised to the floor of 50.
    EXPECT_EQ(w(24), 50) << "the smaller zoom held to 50..200";
    EXPECT_EQ(std::memcmp(raw + 28, raw + 4, 10), 0) << "without fit the output block repeats the paper";
    EXPECT_STREQ(NVOverlayPaperName(info.OutPaper), NVOverlayPaperName(info.DocPaper));
    EXPECT_EQ(w(46), 2);
    EXPECT_EQ(w(48), 2);
    EXPECT_EQ(w(52), 2);
    EXPECT_EQ(w(54), 16);
    // The record is freed before `info` is filled again below.
    NVFreeOvlPageInfo(&info);
    // Fit onto the user-defined size: id 256 and the entry's own sizes.
    d.priv.pvLayoutFlags |= NV500_LAYOUT_FIT;
    // With fit on and the user-defined output paper, the output block at offset 28 comes from that
    // paper's list entry instead of repeating the document paper.
    d.priv.pvOutputPaper = NV500_USER_PAPER;
    ASSERT_TRUE(NVMakeOvlPageInfo(c, &info));
    const NVPaperEntry500* user = NVFindPaperEntry(c->paperList, NV500_USER_PAPER);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(w(36), 256);
    EXPECT_EQ(w(28), WORD(user->width));
    EXPECT_EQ(w(32), WORD(user->right - user->left));
    NVFreeOvlPageInfo(&info);
    // A paper missing from the list: no record.
    d.pub.dmPaperSize = 999;
    EXPECT_FALSE(NVMakeOvlPageInfo(c, &info));
}

TEST_F(DocumentPages, OverlayOnUntilTheFormModuleConfirms)
{
    Devmode500 in = job(2);
    in.priv.pvGraphicsMode = 0;
    in.pub.dmColor = DMCOLOR_COLOR;   // a colour job may turn the overlay on in any graphics mode
    in.pub.dmFields |= DM_COLOR;
    // Rotation is on here; turning the overlay on must clear it, as the check after the sheet
    // shows.
    in.priv.pvLayoutFlags |= NV500_LAYOUT_ROTATE;
    Devmode500 out = {};
    bool pressedOnce = false;
    const LONG r = runSheet(
        "W2", in,
        {[&](HWND sheet) {
             HWND o = page(sheet, PAGE_OVERLAY);
             ASSERT_NE(o, nullptr);
             EXPECT_NE(IsDlgButtonChecked(o, 10300), BST_CHECKED);
             EXPECT_FALSE(enabled(o, 10303)) << "no job mode: the form controls are off";
             click(o, 10300);
             // Rotation off (9047) and journal printing (9044) were told.
             EXPECT_EQ(DelvoMessageBoxCount(), 2u);
             EXPECT_EQ(IsDlgButtonChecked(o, 10300), BST_CHECKED);
             EXPECT_TRUE(enabled(o, 10303));
             EXPECT_TRUE(enabled(o, 10304));
             EXPECT_EQ(SendDlgItemMessageW(o, 10303, CB_GETCOUNT, 0, 0), 1) << "the held form";
             // OK without a chosen form: the form module does not confirm, the sheet stays.
             SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
             pressedOnce = true;
         },
         [&](HWND sheet) {
             EXPECT_TRUE(pressedOnce);
             HWND o = page(sheet, PAGE_OVERLAY);
             // Picking the one held form lets the final OK, the default button, close the sheet
             // with IDOK.
             pick(o, 10303, 0);
         }},
        &out);
    EXPECT_EQ(r, IDOK);
    // Overlay on gives job mode 1, form 1 is the FORM0001 file, and graphics mode 0 has become 2.
    EXPECT_EQ(out.priv.pvJobMode, 1);
    EXPECT_EQ(out.priv.pvFormId, 1u);
    EXPECT_EQ(out.priv.pvGraphicsMode, 2);
    EXPECT_EQ(out.priv.pvLayoutFlags & NV500_LAYOUT_ROTATE, 0);
}

TEST_F(DocumentPages, OverlayWordZeroNeverEnablesTheForms)
{
    Devmode500 in = job(1);
    // Job mode 1 with graphics mode 2 on Delvo-A: the overlay box shows checked, yet the form
    // controls stay disabled.
    in.priv.pvGraphicsMode = 2;
    in.priv.pvJobMode = 1;
    runSheet("W1", in,
             {[&](HWND sheet) {
                 HWND o = page(sheet, PAGE_OVERLAY);
                 EXPECT_EQ(IsDlgButtonChecked(o, 10300), BST_CHECKED);
                 EXPECT_FALSE(enabled(o, 10303));
                 EXPECT_FALSE(enabled(o, 10308));
             }},
             nullptr, PSBTN_CANCEL);
}

TEST_F(DocumentPages, OptionalSettingsByMonitorKind)
{
    // Delvo-B (monitor kind 3): the radios are shown, disabled; Delvo-A (2): hidden.
    for (auto [printer, model, shown] : {std::tuple{"W2", 2, true}, std::tuple{"W1", 1, false}}) {
        runSheet(printer, job(model),
                 {[&](HWND sheet) {
                     HWND o = page(sheet, PAGE_OPTIONS);
                     ASSERT_NE(o, nullptr);
                     EXPECT_EQ(bool(IsWindowVisible(GetDlgItem(o, NV500_OP_AUTO))), shown) << printer;
                     EXPECT_FALSE(enabled(o, NV500_OP_AUTO));
                     EXPECT_FALSE(enabled(o, NV500_OP_MANUAL));
                     EXPECT_GE(SendDlgItemMessageW(o, NV500_OP_LIST, LB_GETCOUNT, 0, 0), 6);
                 }},
                 nullptr, PSBTN_CANCEL);
    }
}

TEST_F(DocumentPages, SummaryPreviewAndLookups)
{
    NVUiContext500* c = context("W1", NV500_CREATE_DOCUMENT);
    ASSERT_NE(c, nullptr);
    Devmode500& d = *c->devmode;
    // The resolution's name: enhanced only when asked, with bit 3 set and bit 5 clear.
    WCHAR name[20] = {};
    d.priv.pvHtResolutionY = 600;
    d.priv.pvImageFlags = NV500_IMG_ZENTRIM;
    ASSERT_TRUE(NVGetResolutionName(name, c, &d.priv, TRUE));
    EXPECT_EQ(std::u16string((const char16_t*)name), u"600 dpi enhanced");
    ASSERT_TRUE(NVGetResolutionName(name, c, &d.priv, FALSE));
    EXPECT_EQ(std::u16string((const char16_t*)name), u"600 dpi");
    d.priv.pvImageFlags = NV500_IMG_ZENTRIM | NV500_IMG_NO_TGX;
    ASSERT_TRUE(NVGetResolutionName(name, c, &d.priv, TRUE));
    EXPECT_EQ(std::u16string((const char16_t*)name), u"600 dpi");
    d.priv.pvHtResolutionY = 450;
    // 450 dpi has no name, so the call fails.
    EXPECT_FALSE(NVGetResolutionName(name, c, &d.priv, TRUE));
    // The default source's info row, and none for a source the model lacks.
    const BYTE* row = NVSourceInfoRow(c);
    ASSERT_NE(row, nullptr);
    // The row begins with the source id as a little-endian word.
    EXPECT_EQ(WORD(row[0] | row[1] << 8), WORD(d.pub.dmDefaultSource));
    const SHORT source = d.pub.dmDefaultSource;
    d.pub.dmDefaultSource = 777;
    EXPECT_EQ(NVSourceInfoRow(c), nullptr);
    // The source is restored because `d` is the context's devmode, which the summary below draws
    // from.
    d.pub.dmDefaultSource = source;
    // The zoom shown: the smaller word, held to 50..200.
    NVPrivate500 p = {};
    p.pvZoomX = 30, p.pvZoomY = 300;
    // Zoom 30 and 300: the smaller is 30, raised to 50.
    EXPECT_EQ(NVDisplayZoom(&p), 50);
    p.pvZoomX = 250;
    // Zoom 250 and 300: the smaller is 250, lowered to 200.
    EXPECT_EQ(NVDisplayZoom(&p), 200);

    // The preview's images by layout.
    struct Case {
        std::function<void(Devmode500&)> set;
        int images[5];
    };
    const Case cases[] = {
        {[](Devmode500& x) { x.pub.dmOrientation = 1; }, {2, -1, 0, -1, -1}},
        {[](Devmode500& x) { x.pub.dmOrientation = 2, x.priv.pvLayoutFlags |= NV500_LAYOUT_FIT; }, {42, -1, 0, -1, -1}},
        {[](Devmode500& x) {
             x.pub.dmCopies = 3;
             x.priv.pvLayoutFlags |= NV500_LAYOUT_NUP | NV500_LAYOUT_DUPLEX;
             x.priv.pvNupCode = 1, x.priv.pvNupOrder = 5, x.priv.pvBindingSide = 1;
         },
         {14, 1, 0, 58, -1}},
        {[](Devmode500& x) {
             x.pub.dmOrientation = 2;
             x.priv.pvLayoutFlags |= NV500_LAYOUT_NUP | NV500_LAYOUT_ROTATE;
             x.priv.pvNupCode = 3, x.priv.pvNupOrder = 2;
             x.priv.pvOutputFlags |= NV500_OUT_STAPLE, x.priv.pvOutputBin = 306, x.priv.pvFinisherMode = 4;
             x.priv.pvPosterFlags |= NV500_POSTER_COLLATE;
         },
         {37, -1, 2, -1, 69}},
    };
    for (const Case& k : cases) {
        // Each case starts from a zeroed devmode with portrait and one copy, so only the fields
        // the case sets differ.
        Devmode500 x = {};
        x.pub.dmOrientation = 1;
        x.pub.dmCopies = 1;
        k.set(x);
        int got[5];
        // The function returns how many image slots it filled, five for every case here.
        ASSERT_EQ(NVPreviewImages500(&x, got), 5);
        EXPECT_EQ(std::vector<int>(got, got + 5), std::vector<int>(k.images, k.images + 5));
    }

    // The summary box: resolution, halftoning, and the model's option lines.
    d.priv.pvHtResolutionY = 300;
    // 300 dpi with no image flags gives the three summary lines checked below.
    d.priv.pvImageFlags = 0;
    PROPSHEETPAGEW psp = {};
    psp.lParam = (LPARAM)c;
    // The option page procedure runs on a window of its own template, with the context passed
    // through the page's lParam as the sheet would.
    HWND page = CreateDialogParamW((HINSTANCE)c->uiResourceModule, MAKEINTRESOURCEW(1003), nullptr, fnDocOptionPage,
                                   (LPARAM)&psp);
    ASSERT_NE(page, nullptr);
    // DC records are cleared so only the summary's drawing is collected.
    DelvoClearWindowDcRecords();
    HWND box = GetDlgItem(page, 10001);
    HDC dc = GetDC(box);
    RECT rc = {0, 0, 150, 100};
    EXPECT_EQ(NVDrawSettingsSummary(dc, c, &rc), 1);
    ReleaseDC(box, dc);
    std::vector<std::string> texts;
    // Only text records are kept, in drawing order, so texts[0] is the first line drawn.
    for (DWORD i = 0; i < DelvoWindowDcCount(); ++i) {
        DelvoDcRecord r = {};
        if (DelvoGetWindowDcRecord(i, &r) && r.kind == DELVO_DC_TEXT)
            texts.push_back(r.text);
    }
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], "300 dpi");
    EXPECT_EQ(texts[1], "Halftone");
    EXPECT_EQ(texts[2], "Zentrim off");
    DestroyWindow(page);
}

}  // namespace
