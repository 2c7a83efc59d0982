// The Watermark dialog's font combo and bold and italic buttons on device-font
// directories made for the test: which faces each user is offered, the face
// a stored font id selects, and the font id each face and style stores.
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "delvo/platform_config.h"
#include "dialog_fixture.h"
#include "fontdir_test_support.h"
#include "outside/recstore/recstore.h"
#include "watermark.h"
#include "wm_test_support.h"

namespace {

using fontdir::Directory;

constexpr WORD kModelDir = 1, kCardDir = 300;

class WatermarkFaces : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        // The model's faces, then a font card's; the card fills no style of the model's faces.
        dirs_ = {{kModelDir, Directory({{"Mincho", 11, 400, 0, 0},
                                        {"Mincho", 12, 700, 0, 0},
                                        {"Mincho", 13, 400, 1, 0},
                                        {"Mincho", 14, 700, 1, 0},
                                        {"Local", 31, 400, 0, NV_FONTDIR_LOCAL_ONLY},
                                        {"BoldOnly", 21, 700, 0, 0},
                                        {"ItalicOnly", 22, 400, 1, 0},
                                        {"BoldItalicOnly", 23, 700, 1, 0},
                                        {"Twin", 41, 700, 0, 0},
                                        {"Twin", 42, 700, 1, 0},
                                        {"NoBoldItalic", 51, 400, 0, 0},
                                        {"NoBoldItalic", 52, 700, 0, 0},
                                        {"NoBoldItalic", 53, 400, 1, 0}})},
                 {kCardDir, Directory({{"CardLocal", 61, 400, 0, NV_FONTDIR_LOCAL_ONLY}, {"Card", 71, 400, 0, 0}})}};
        // The dialog library's resources with the test's directories in place of the models'.
        const DelvoModuleTable* base = NVUiResourceTable();
        for (auto& [id, bytes] : dirs_)
            resources_.push_back({MAKEINTRESOURCEA(NV_RT_FONTDIR), MAKEINTRESOURCEA(id), bytes.data(), DWORD(bytes.size())});
        for (DWORD i = 0; i < base->resourceCount; ++i) {
            const DelvoResource& r = base->resources[i];
            if (!(IS_INTRESOURCE(r.type) && LOWORD(r.type) == NV_RT_FONTDIR))
                resources_.push_back(r);
        }
        tables_.push_back(std::make_unique<DelvoModuleTable>(
            DelvoModuleTable{nullptr, 0, resources_.data(), DWORD(resources_.size()), base->strings, base->stringCount, nullptr}));
        // Each table under a name of its own: the loader keeps a module per name.
        static int serial = 0;
        const std::string name = "ui351wmfaces" + std::to_string(++serial) + ".dll";
        NVUiSetModule(DelvoModuleFromTable(name.c_str(), tables_.back().get()));

        NVStampMark tmpl = wmtest::Mark(1, "", 0x0001, 11);
        NVStampMark text = wmtest::Mark(1, "Confidential", 0x0001, 11);
        const NVTagFileRecord master[] = {{0, NVTAG_KIND_WATERMARK, "Template", &tmpl, sizeof tmpl},
                                          {1, NVTAG_KIND_WATERMARK, "Confidential", &text, sizeof text}};
        ASSERT_TRUE(NVTagWriteFile(driverFile("NVWMKSYS.DAT").c_str(), master, 2));
    }

    // The user's own text watermark (id 3) in the given font, selected in a
    // document record with the font card installed.
    UiData* doc(WORD fontId, WORD fontFlags) {
        NVStampMark mine = wmtest::Mark(1, "Mine", 0x0000, fontId);
        mine.FontFlags = fontFlags;
        const NVTagFileRecord user[] = {{3, NVTAG_KIND_WATERMARK, "Mine", &mine, sizeof mine}};
        // Each interface language keeps its own user store.
        EXPECT_TRUE(NVTagWriteFile(driverFile("NVWMKU0.WMU").c_str(), user, 1));
        EXPECT_TRUE(NVTagWriteFile(driverFile("NVWMKU1.WMU").c_str(), user, 1));
        UiData* u = record("P1");
        if (!u)
            return nullptr;
        EXPECT_EQ(u->pModel->wModelID, kModelDir);
        u->pDevProp->FontCardCount = 1;
        u->pDevProp->FontCards[0] = kCardDir;
        NVPrivate* p = NVPriv(u->pDevmode);
        p->StampFlags |= 0x0100;
        p->StampMark = mine;
        p->StampMark.Id = 3;
        return u;
    }
    INT_PTR stamp(UiData* u, const char* caption, std::function<void(HWND)> act) {
        return run(NV_DLG_STAMP, fnStampDlg, u, {{caption, std::move(act)}});
    }
    NVStampMark stored(WORD id) {
        HANDLE h = nullptr;
        NVStampMark m{};
        EXPECT_EQ(NVTAGOpenTag(&h, driverFile("NVWMKSYS.DAT").c_str(), driverFile("NVWMKU%d.WMU").c_str()), 1);
        EXPECT_NE(NVTAGGetSubstance(h, id, &m, sizeof m, NVTAG_KIND_WATERMARK), 0);
        NVTAGCloseTag(h);
        return m;
    }
    static std::vector<std::string> faces(HWND d) {
        std::vector<std::string> out;
        for (int r = 0; r < rows(d, IDC_STAMP_FONT); ++r) {
            WCHAR t[64] = {};
            SendDlgItemMessageW(d, IDC_STAMP_FONT, CB_GETLBTEXT, r, (LPARAM)t);
            std::string s;
            for (int i = 0; t[i]; ++i)
                s += char(t[i]);
            out.push_back(s);
        }
        return out;
    }
    static int rowOf(HWND d, const char* face) {
        const std::vector<std::string> all = faces(d);
        for (size_t r = 0; r < all.size(); ++r)
            if (all[r] == face)
                return int(r);
        return -1;
    }
    static bool pressed(HWND d, int id) { return (SendDlgItemMessageW(d, id, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0; }

    std::vector<std::pair<WORD, std::vector<BYTE>>> dirs_;
    std::vector<DelvoResource> resources_;
    // Modules made from tables stay registered: the tables live on.
    static inline std::vector<std::unique_ptr<DelvoModuleTable>> tables_;
};

// The combo leaves out localised-only faces of the model's own directory for
// an English user only; a card's are listed to everyone. A stored font id
// selects its face, or the first face when the face list lacks it.
TEST_F(WatermarkFaces, FacesOfferedAndSelectedByLanguage) {
    const std::vector<std::string> english = {"Mincho", "BoldOnly",     "ItalicOnly", "BoldItalicOnly",
                                              "Twin",   "NoBoldItalic", "CardLocal",  "Card"};
    std::vector<std::string> localised = english;
    localised.insert(localised.begin() + 1, "Local");
    const struct {
        LANGID lang;
        const char* caption;
        WORD fontId, flags;
        const std::vector<std::string>* listed;
        const char* selected;
        WORD keptId;
    } cases[] = {
        {0x0409, "Watermark", 42, 3, &english, "Twin", 42},
        {0x0409, "Watermark", 99, 0, &english, "Mincho", 11},   // an id in no face
        // A localised face chosen before, reopened by an English user.
        {0x0409, "Watermark", 31, 0, &english, "Mincho", 11},
        // The card's localised face: in the combo, not in the face list.
        {0x0409, "Watermark", 61, 0, &english, "Mincho", 11},
        {0x0416, "Marca de \xC1gua", 31, 0, &localised, "Local", 31},
        {0x0416, "Marca de \xC1gua", 61, 0, &localised, "CardLocal", 61},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "language " << c.lang << ", font " << c.fontId);
        delvo::config::SetUserLangID(c.lang);
        UiData* u = doc(c.fontId, c.flags);
        ASSERT_NE(u, nullptr);
        stamp(u, c.caption, [&](HWND d) {
            EXPECT_EQ(faces(d), *c.listed);
            EXPECT_EQ(cur(d, IDC_STAMP_FONT), rowOf(d, c.selected));
            EXPECT_EQ(NVStampOf(u)->FontId, c.keptId);
            // Picking each face stores its font id, the localised ones included.
            pick(d, IDC_STAMP_FONT, rowOf(d, "Card"));
            EXPECT_EQ(NVStampOf(u)->FontId, 71);
            pick(d, IDC_STAMP_FONT, rowOf(d, "CardLocal"));
            EXPECT_EQ(NVStampOf(u)->FontId, 61);
            if (c.lang != 0x0409) {
                pick(d, IDC_STAMP_FONT, rowOf(d, "Local"));
                EXPECT_EQ(NVStampOf(u)->FontId, 31);
            }
            click(d, IDCANCEL);
        });
    }
}

// Face and style map to the font id of that variant; a face without a
// regular variant takes the one it has, and a style the face lacks stays off.
TEST_F(WatermarkFaces, FaceAndStyleMapToTheVariantsFontId) {
    const struct {
        const char* face;
        const char* clicks;   // B bold, I italic, in order
        WORD fontId, flags;
        bool boldOk, italicOk;
    } cases[] = {
        {"Mincho", "", 11, 0, true, true},
        {"Mincho", "B", 12, 1, true, true},
        {"Mincho", "I", 13, 2, true, true},
        {"Mincho", "BI", 14, 3, true, true},
        {"Mincho", "BIB", 13, 2, true, true},
        {"Mincho", "IBI", 12, 1, true, true},
        {"BoldOnly", "", 21, 1, false, false},
        {"ItalicOnly", "", 22, 2, false, false},
        {"BoldItalicOnly", "", 23, 3, false, false},
        // Bold and bold italic only: bold fixed on, italic free.
        {"Twin", "", 41, 1, false, true},
        {"Twin", "I", 42, 3, false, true},
        {"Twin", "II", 41, 1, false, true},
        // No bold italic: the second style is refused.
        {"NoBoldItalic", "IB", 53, 2, true, true},
        {"NoBoldItalic", "BI", 52, 1, true, true},
        {"Card", "B", 71, 0, false, false},
    };
    UiData* u = doc(11, 0);
    ASSERT_NE(u, nullptr);
    stamp(u, "Watermark", [&](HWND d) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.face << " \"" << c.clicks << "\"");
            const int row = rowOf(d, c.face);
            ASSERT_GE(row, 0);
            pick(d, IDC_STAMP_FONT, row);
            EXPECT_EQ(enabled(d, IDC_STAMP_BOLD), c.boldOk);
            EXPECT_EQ(enabled(d, IDC_STAMP_ITALIC), c.italicOk);
            for (const char* k = c.clicks; *k; ++k)
                click(d, *k == 'B' ? IDC_STAMP_BOLD : IDC_STAMP_ITALIC);
            EXPECT_EQ(NVStampOf(u)->FontId, c.fontId);
            EXPECT_EQ(NVStampOf(u)->FontFlags, c.flags);
            EXPECT_EQ(pressed(d, IDC_STAMP_BOLD), (c.flags & 1) != 0);
            EXPECT_EQ(pressed(d, IDC_STAMP_ITALIC), (c.flags & 2) != 0);
        }
        pick(d, IDC_STAMP_FONT, rowOf(d, "Twin"));
        click(d, IDC_STAMP_ITALIC);
        click(d, IDOK);
    });
    EXPECT_EQ(stored(3).FontId, 42);
    EXPECT_EQ(stored(3).FontFlags, 3);
}

}  // namespace
