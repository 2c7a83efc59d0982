// The device-font face list from the model's and the font cards' directories.
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include "fontdir_test_support.h"
#include "pages/services.h"
#include "ui_fixture.h"

namespace {

using fontdir::Directory;

// Swaps the UI module for one serving test font directories; TearDown puts the original module
// back.
class DevFonts : public UiFixture {
protected:
    // Each pair is a resource ID and the directory bytes to serve under it.
    void useDirectories(std::vector<std::pair<WORD, std::vector<BYTE>>> dirs) {
        // dirs_ keeps the bytes alive, because resources_ below stores pointers into them.
        dirs_ = std::move(dirs);
        // The test's directories first: they stand in for the models' own.
        resources_.clear();
        for (auto& [id, bytes] : dirs_)
            resources_.push_back({MAKEINTRESOURCEA(NV_RT_FONTDIR), MAKEINTRESOURCEA(id), bytes.data(), DWORD(bytes.size())});
        // The model's other resources are kept but its own font directories are dropped, so only
        // the test's directories can be found; an empty list leaves no directory at all.
        auto res = NVModelResources();
        for (const DelvoResource& r : res)
            if (!(IS_INTRESOURCE(r.type) && LOWORD(r.type) == NV_RT_FONTDIR))
                resources_.push_back(r);
        auto str = NVModelStrings();
        table_ = {nullptr, 0, resources_.data(), DWORD(resources_.size()), str.data(), DWORD(str.size()), nullptr};
        // Only the first call saves the module, so TearDown restores the real one after any number
        // of replacements.
        if (!saved_)
            saved_ = NVUiModule();
        // Each table under a name of its own: the loader keeps a module per name.
        static int serial = 0;
        tables_.push_back(std::make_unique<DelvoModuleTable>(table_));
        const std::string name = "ui351fonts" + std::to_string(++serial) + ".dll";
        NVUiSetModule(DelvoModuleFromTable(name.c_str(), tables_.back().get()));
    }
    void TearDown() override {
        if (saved_)
            NVUiSetModule(saved_);
        UiFixture::TearDown();
    }
    std::vector<std::pair<WORD, std::vector<BYTE>>> dirs_;
    std::vector<DelvoResource> resources_;
    DelvoModuleTable table_ = {};
    // Modules made from tables stay registered: the tables live on.
    static inline std::vector<std::unique_ptr<DelvoModuleTable>> tables_;
    HMODULE saved_ = nullptr;
};

TEST_F(DevFonts, FacesWithTheirStylesFromModelAndCard) {
    // Model 1 gives Mincho regular 11 and bold 12, BoldOnly 21, a local-only face, and Twin bold
    // 41 and bold italic 42. Card 300 adds Mincho italic 13 and Card 51. Without local support
    // that makes four faces: Mincho, BoldOnly, Twin and Card.
    useDirectories({{1, Directory({{"Mincho", 11, 400, 0, 0}, {"Mincho", 12, 700, 0, 0}, {"BoldOnly", 21, 700, 0, 0},
                                   {"Local", 31, 400, 0, NV_FONTDIR_LOCAL_ONLY}, {"Twin", 41, 700, 0, 0}, {"Twin", 42, 700, 1, 0}})},
                    {300, Directory({{"Mincho", 13, 400, 1, 0}, {"Card", 51, 400, 0, 0}})}});
    // The stored property installs card 300, so its directory is read after the model's.
    NVDeviceProperty prop = storeDefaultProperty("P1", 1);
    prop.FontCardCount = 1;
    prop.FontCards[0] = 300;
    ASSERT_TRUE(NVSetPrinterData(open("P1"), &prop));
    UiData* ui = FillUiData(open("P1"), nullptr, NV_UI_KIND_DOCUMENT);
    ASSERT_NE(ui, nullptr);
    ui->pDevProp->FontCardCount = 1;   // validation may drop an unknown card
    ui->pDevProp->FontCards[0] = 300;
    ASSERT_TRUE(NVDevFontMakeList(ui));
    // English user: the font offered only with the localised interface is left out.
    ASSERT_EQ(ui->wDevFontCount, 4);
    const int mincho = NVDevFontGetPosByName(ui, (LPCWSTR)u"Mincho");
    // Mincho is index 0 because it is the first face met in the model's directory.
    ASSERT_EQ(mincho, 0);
    const NVDevFontEntry& m = ui->pDevFontList[mincho];
    EXPECT_EQ(m.wRegularID, 11);
    EXPECT_EQ(m.wBoldID, 12);
    EXPECT_EQ(m.wItalicID, 13) << "the card fills the style the model lacks";
    EXPECT_EQ(m.bBoldOK, 1u);
    EXPECT_EQ(m.bItalicOK, 1u);
    const NVDevFontEntry& b = ui->pDevFontList[NVDevFontGetPosByName(ui, (LPCWSTR)u"BoldOnly")];
    EXPECT_EQ(b.bBoldOK, 0u) << "a face only in bold offers no bold choice";
    const NVDevFontEntry& t = ui->pDevFontList[NVDevFontGetPosByName(ui, (LPCWSTR)u"Twin")];
    // Twin has only bold and bold italic, so bold is cleared while italic stays offered.
    EXPECT_EQ(t.bBoldOK, 0u);
    EXPECT_EQ(t.bItalicOK, 1u);
    EXPECT_EQ(NVDevFontGetPosByName(ui, (LPCWSTR)u"Local"), -1);
    // A lookup by ID finds a face through any of its four style slots, here bold italic.
    EXPECT_EQ(NVDevFontGetNameByID(ui, 42), &t);
    EXPECT_EQ(NVDevFontGetNameByID(ui, 99), nullptr);
    FreeUiData(ui);

    // A Portuguese user gets the localised font too.
    delvo::config::SetUserLangID(0x0416);
    // A fresh UiData, so the list is rebuilt under the new language setting.
    ui = FillUiData(open("P1"), nullptr, NV_UI_KIND_DOCUMENT);
    ASSERT_NE(ui, nullptr);
    ASSERT_TRUE(NVDevFontMakeList(ui));
    EXPECT_GE(NVDevFontGetPosByName(ui, (LPCWSTR)u"Local"), 0);
    FreeUiData(ui);
}

// Keeps the low byte of each character, which is enough for the ASCII face names compared here.
std::string Narrow(const WCHAR* w) {
    std::string s;
    for (; *w; ++w)
        s.push_back(char(*w));
    return s;
}

// The watermark dialog's face list and the substitution page's printer-font
// combo read the same directory and offer the same faces in each language.
TEST_F(DevFonts, FaceListAndPrinterFontComboAgreeOnLocalisedFonts) {
    // Three faces that differ only in their charset word; only the local-only one depends on the
    // language.
    useDirectories({{1, Directory({{"Plain", 11, 400, 0, 0x0000}, {"Symbols", 13, 400, 0, 0x0002},
                                   {"Local", 15, 400, 0, NV_FONTDIR_LOCAL_ONLY}})}});
    const struct {
        LANGID lang;
        std::set<std::string> faces;
    } cases[] = {
        {0x0409, {"Plain", "Symbols"}},
        {0x0416, {"Plain", "Symbols", "Local"}},
    };
    // For each language both lists are built from the same UiData and must hold the same set of
    // faces.
    for (const auto& c : cases) {
        delvo::config::SetUserLangID(c.lang);
        UiData* ui = FillUiData(open("P1"), nullptr, NV_UI_KIND_PRINTER);
        ASSERT_NE(ui, nullptr);
        // No cards, so only the model directory is read.
        ui->pDevProp->FontCardCount = 0;
        ASSERT_TRUE(NVDevFontMakeList(ui));
        std::set<std::string> listed;
        for (WORD i = 0; i < ui->wDevFontCount; ++i)
            listed.insert(Narrow(ui->pDevFontList[i].szFaceName));
        EXPECT_EQ(listed, c.faces) << "face list, language " << c.lang;
        HWND dlg = CreateWindowExA(0, "#32770", "subst", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(CreateWindowExA(0, "combobox", "", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 100, dlg,
                                  (HMENU)(uintptr_t)11205, nullptr, nullptr),
                  nullptr);
        ASSERT_TRUE(MakePrinterFontCombo(dlg, ui, 11205));
        std::set<std::string> offered;
        const LRESULT n = SendDlgItemMessageW(dlg, 11205, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 1; i < n; ++i) {   // item 0: "No Substitution"
            WCHAR t[64] = {};
            SendDlgItemMessageW(dlg, 11205, CB_GETLBTEXT, i, (LPARAM)t);
            offered.insert(Narrow(t));
        }
        // Compared as sets, so the order of the combo items does not matter.
        EXPECT_EQ(offered, c.faces) << "printer-font combo, language " << c.lang;
        DestroyWindow(dlg);
        FreeUiData(ui);
    }
}

TEST_F(DevFonts, DamagedOrMissingDirectoryFails) {
    std::vector<BYTE> bad = Directory({{"Mincho", 11, 400, 0, 0}});
    // Bytes 2–3 are the single entry's length field, right after the entry count.
    const WORD huge = 4000;
    std::memcpy(&bad[2], &huge, 2);   // the entry claims to run past the resource
    useDirectories({{1, bad}});
    UiData* ui = FillUiData(open("P1"), nullptr, NV_UI_KIND_DOCUMENT);
    ASSERT_NE(ui, nullptr);
    // A length of 4000 runs past the resource, so the body counts as empty and the walk fails.
    EXPECT_FALSE(NVDevFontMakeList(ui));
    EXPECT_EQ(ui->hDevFontList, nullptr);
    FreeUiData(ui);
    // No font directory at all: loading the model's directory fails, and so does the build.
    useDirectories({});
    ui = FillUiData(open("P1"), nullptr, NV_UI_KIND_DOCUMENT);
    ASSERT_NE(ui, nullptr);
    EXPECT_FALSE(NVDevFontMakeList(ui));
    FreeUiData(ui);
}

}  // namespace
