// The form-overlay service exports, as the engine calls them, and the
// pages' overlay confirmation and search.
#include <cstdio>
#include <fstream>
#include <sstream>
#include "delvo/testhooks.h"
#include "dialog_fixture.h"
#include "formsvc.h"

namespace {

using FormService = DialogFixture;

// The library's model records give ids 1, 2 and 5 and, through their command levels, the classes
// 1, 2 and 3; mode 0 counts them and mode 1 copies them in probing order.
TEST_F(FormService, ModelsAndFormClasses) {
    WORD nm = 0, nc = 0;
    ASSERT_EQ(NVFormDrvSupportCapabilities(nullptr, 0, &nm, &nc), 1);
    EXPECT_EQ(nm, 3);
    EXPECT_EQ(nc, 3);
    WORD models[3] = {}, classes[3] = {};
    ASSERT_EQ(NVFormDrvSupportCapabilities(nullptr, 1, models, classes), 1);
    EXPECT_EQ(std::vector<WORD>(models, models + 3), (std::vector<WORD>{1, 2, 5}));
    EXPECT_EQ(std::vector<WORD>(classes, classes + 3), (std::vector<WORD>{1, 2, 3}));
    // A null pointer is skipped rather than written, and the call still answers 1.
    EXPECT_EQ(NVFormDrvSupportCapabilities(nullptr, 0, nullptr, &nc), 1) << "null pointers are skipped";
}

// Each case pairs a model with the resolution count its header announces and the dpi list mode 1
// writes for it.
TEST_F(FormService, PrinterSpecHalvesClassVariants) {
    struct Case {
        WORD model;
        WORD resolutions;
        std::vector<WORD> dpi;
    } cases[] = {{1, 2, {600, 300}}, {5, 1, {1200}}};
    for (const Case& c : cases) {
        NVFormSpecHeader h = {};
        ASSERT_EQ(NVFormPrinterSpec(nullptr, 0, c.model, &h), 1);
        EXPECT_EQ(h.wOrientKinds, 2);
        EXPECT_EQ(h.wLayoutKinds, 3);
        EXPECT_EQ(h.wResCount, c.resolutions) << c.model;
        EXPECT_EQ(h.wModelNameSize, 32);
        EXPECT_EQ(h.wClassCount, 3);
        EXPECT_LT(h.wOutPaperCount, h.wPaperCount) << "the user-defined size is no output paper";
        // Each paper is given a name buffer of the announced maximum length before mode 1 runs, so
        // the header sizes every buffer.
        std::vector<NVOverlayPaper> papers(h.wPaperCount), outs(h.wOutPaperCount);
        std::vector<std::vector<char>> names(h.wPaperCount, std::vector<char>(h.wPaperNameMax)),
            outNames(h.wOutPaperCount, std::vector<char>(h.wOutPaperNameMax));
        for (size_t i = 0; i < papers.size(); ++i)
            NVOverlaySetPaperName(papers[i], names[i].data());
        for (size_t i = 0; i < outs.size(); ++i)
            NVOverlaySetPaperName(outs[i], outNames[i].data());
        WORD orient[2], two[1], layouts[3], zmax[1], zmin[1], eight[1], classes[3];
        std::vector<WORD> dpi(h.wResCount);
        char name[33] = {};
        // Slots follow the order NVFormPrinterSpec fills: orientations, papers, one word, layouts,
        // largest and smallest zoom, output papers, dpi, one word, model name, classes.
        void* slots[NV_FORMSPEC_POINTERS] = {orient, papers.data(), two,  layouts, zmax,   zmin,
                                             outs.data(), dpi.data(),   eight, name, classes};
        ASSERT_EQ(NVFormPrinterSpec(nullptr, 1, c.model, slots), 1);
        EXPECT_EQ(dpi, c.dpi);
        EXPECT_EQ(zmax[0], 200);
        EXPECT_EQ(zmin[0], 50);
        EXPECT_EQ(layouts[2], 4);
        EXPECT_STREQ(name, kModelNames[c.model]);
        for (const NVOverlayPaper& p : outs)
            EXPECT_NE(p.PaperId, NV_FORM_USER);
        // The name buffers attached to each paper are released before the vectors go.
        for (auto* list : {&papers, &outs})
            for (NVOverlayPaper& p : *list)
                NVOverlayForgetPaperName(NVOverlayPaperName(p));
    }
    NVFormSpecHeader h = {};
    // No model record 33 exists, so the spec answers 0.
    EXPECT_EQ(NVFormPrinterSpec(nullptr, 0, 33, &h), 0) << "no such model";
}

TEST_F(FormService, FitMagnification) {
    const NVFormSize form = {2100, 2970, 1000, 2800}, paper = {2970, 4200, 1500, 4000};
    const NVFormSize wide = {3000, 3000, 3000, 3000}, narrow = {1000, 1000, 1000, 1000};
    // 1500*100/1000 gives 150 in the low word; 4000*100/2800 is 142.8, truncated to 142 in the
    // high word.
    EXPECT_EQ(NVFormFitMagnification(&form, &paper, 0) & 0xFFFF, 150);
    EXPECT_EQ((NVFormFitMagnification(&form, &paper, 0) >> 16) & 0xFFFF, 142) << "the vertical ratio above";
    // 1000*100/3000 is 33, raised to the floor of 50; the all-zero size next also answers 50
    // because its divisor is 0, and a null size answers -1.
    EXPECT_EQ(NVFormFitMagnification(&wide, &narrow, 0) & 0xFFFF, 50);
    const NVFormSize none = {0, 0, 0, 0};
    EXPECT_EQ(NVFormFitMagnification(&none, &narrow, 0) & 0xFFFF, 50);
    EXPECT_EQ(NVFormFitMagnification(nullptr, &narrow, 0), -1);
    // Mode 1 is none of 0, 2 or 4, so it answers 100 without reading either size.
    EXPECT_EQ(NVFormFitMagnification(&form, &paper, 1), 100);
    // Sizes less margins of 0 or less: nothing to divide by.
    const NVFormSize empty = {0, 2970, 0, 2800}, flat = {2100, 0, 2000, 0}, a4 = {2100, 2970, 2000, 2870};
    // For empty the width less two margins is 0, for flat the length is; a4 has margins of 50 each
    // and gets a positive result.
    for (int mode : {2, 4}) {
        EXPECT_EQ(NVFormFitMagnification(&empty, nullptr, mode), 50) << mode;
        EXPECT_EQ(NVFormFitMagnification(&flat, nullptr, mode), 50) << mode;
        EXPECT_GT(NVFormFitMagnification(&a4, nullptr, mode), 0) << mode;
    }
}

// The fixture runs as the 3.51 generation, so both names are the 3.51 ones, and which 1 adds the
// "e".
TEST_F(FormService, HelpFileNames) {
    char name[32] = {};
    EXPECT_EQ(NVFormHelpFile(nullptr, 1, name), 1);
    EXPECT_STREQ(name, "ui351e.HLP");
    EXPECT_EQ(NVFormHelpFile(nullptr, 0, name), 1);
    EXPECT_STREQ(name, "ui351.HLP");
}

// Synthetic device fonts for model 1: a Shift-JIS face and a Latin one.
struct Fonts {
    std::vector<BYTE> dir, metricsJ, metricsL;
    std::vector<DelvoResource> res;
    DelvoModuleTable table{};

    // Builds one entry as FindInDirectory reads it: an 80-byte zeroed body with the charset at 20,
    // the metrics id at 60, the name offset 64 stored at 44 and the face at 64, where the zero
    // fill gives its terminator; the 4-byte header holds the total length 84 and the id offset.
    static std::vector<BYTE> Entry(const char* face, BYTE charset, WORD metricsId) {
        std::vector<BYTE> body(48 + 32, 0);
        body[20] = charset;
        const WORD idAt = 60;
        std::memcpy(&body[idAt], &metricsId, 2);
        const DWORD nameAt = 64;
        std::memcpy(&body[44], &nameAt, 4);
        std::memcpy(&body[nameAt], face, std::strlen(face));
        std::vector<BYTE> e(4);
        const WORD length = WORD(4 + body.size()), off = idAt;
        std::memcpy(&e[0], &length, 2);
        std::memcpy(&e[2], &off, 2);
        e.insert(e.end(), body.begin(), body.end());
        return e;
    }
    // Lays out a metrics resource as SelectionCommand walks it: proportional sets bit 0 of byte
    // 26, and bytes 0x20 and 0x7F add 2*97 = 194 bytes, so ext is 252, dri 284 and sel 316; fixed
    // pitch gives 58, 90 and 122.
    static std::vector<BYTE> Metrics(const std::string& command, bool proportional) {
        const DWORD widths = proportional ? 2 * 97 : 0;
        const DWORD ext = 58 + widths, dri = ext + 32, sel = dri + 32;
        std::vector<BYTE> m(sel + 6 + command.size(), 0);
        m[26] = proportional ? 1 : 0;
        m[32] = 0x20, m[33] = 0x7F;
        std::memcpy(&m[ext + 24], &dri, 4);
        std::memcpy(&m[dri + 20], &sel, 4);
        const WORD n = WORD(command.size());
        std::memcpy(&m[sel + 4], &n, 2);
        std::memcpy(&m[sel + 6], command.data(), n);
        return m;
    }
    Fonts() {
        // The entry count 2 comes first as a u16, then the two entries.
        dir = {2, 0};
        for (auto e : {Entry("Mincho", 128, 901), Entry("Roman", 0, 902)})
            dir.insert(dir.end(), e.begin(), e.end());
        metricsJ = Metrics("\x1B" "ABCDEFGH-mincho", true);
        metricsL = Metrics("\x1D" "7ssF", false);
        res.push_back({MAKEINTRESOURCEA(NV_RT_FONTDIR), MAKEINTRESOURCEA(1), dir.data(), DWORD(dir.size())});
        res.push_back(
            {MAKEINTRESOURCEA(NV_RT_FONTMETRICS), MAKEINTRESOURCEA(901), metricsJ.data(), DWORD(metricsJ.size())});
        res.push_back(
            {MAKEINTRESOURCEA(NV_RT_FONTMETRICS), MAKEINTRESOURCEA(902), metricsL.data(), DWORD(metricsL.size())});
        // The test resources come first and the UI library's own follow, all in one table pointing
        // at res, so the Fonts object must outlive the module made from it.
        const DelvoModuleTable* ui = NVUiResourceTable();
        res.insert(res.end(), ui->resources, ui->resources + ui->resourceCount);
        table = *ui;
        table.resources = res.data();
        table.resourceCount = DWORD(res.size());
    }
};

TEST_F(FormService, ServiceCodes) {
    // Model 1 passes code 0's flag test and answers its form model code 0x8101; an unknown name
    // and an unknown code both answer 0.
    EXPECT_EQ(NVFormService(0, kModelNames[1], nullptr), 0x8101);
    EXPECT_EQ(NVFormService(0, "No Such Printer", nullptr), 0);
    EXPECT_EQ(NVFormService(7, kModelNames[1], nullptr), 0);

    // Static so the resource bytes stay valid for the module installed next.
    static Fonts fonts;
    NVUiSetModule(DelvoModuleFromTable("ui351fonts.dll", &fonts.table));
    struct Case {
        const char* face;
        std::string command;
    } cases[] = {
        {"Roman", "\x1D" "7ssF"},
        {"Mincho", "\x1B" "ABCDEFGH-mincho"},
        {"@Mincho", "\x1D" "2;2ssF" "GH-mincho"},
        {"@Roman", ""},   // no vertical variant outside Shift-JIS
        {"@", ""},
        {"Nothing", ""},
    };
    // "@Mincho" keeps the Mincho command with its first 7 bytes swapped, "@Roman" fails because
    // Roman's charset is not 128, and "@" strips to an empty face that matches no entry.
    for (const Case& c : cases) {
        char buffer[NV_FORMSERVICE_BUFFER] = {};
        std::strcpy(buffer, c.face);
        const WORD n = NVFormService(1, kModelNames[1], buffer);
        EXPECT_EQ(n, c.command.size()) << c.face;
        if (n)
            EXPECT_EQ(std::string(buffer, n + 1), c.command + '\0') << c.face;
        else
            EXPECT_STREQ(buffer, c.face) << "an unanswered buffer is unchanged";
    }
    // A face name filling the whole buffer without its terminator is read
    // within the buffer.
    char full[NV_FORMSERVICE_BUFFER];
    std::memset(full, 'R', sizeof full);
    // strnlen stops at 107 bytes, so the face is 107 'R's, found nowhere, and nothing past the
    // buffer is read.
    EXPECT_EQ(NVFormService(1, kModelNames[1], full), 0);
}

}  // namespace

namespace {

// The engine and this library in the test's driver directory, as a
// printer's driver files are installed.
class OverlayEngine : public DialogFixture {
protected:
    // Copies the built engine and this library into the fixture's directory and makes NVFORMS
    // holding an empty FORM0007.OVC; without DELVO_DRIVER_DIR the test is skipped.
    void SetUp() override {
        DialogFixture::SetUp();
        const char* built = getenv("DELVO_DRIVER_DIR");
        if (!built)
            GTEST_SKIP() << "needs the built driver directory (run through ctest)";
        const std::string b = built;
        ASSERT_EQ(system(("cp '" + b + "/NVOVLAY.dll' '" + dir_ + "/NVOVLAY.DLL' && cp '" + b + "/ui351.dll' '" +
                          dir_ + "/ui351.dll' && mkdir '" + dir_ + "/NVFORMS' && : > '" + dir_ +
                          "/NVFORMS/FORM0007.OVC'")
                             .c_str()),
                  0);
    }
    // SCRIPT.TXT sets answers of the engine; the confirmation test shows its line making the first
    // NVSetFormConfirm answer 0.
    void script(const std::string& lines) {
        std::ofstream(dir_ + "/NVFORMS/SCRIPT.TXT") << lines;
    }
    // Reads DRIVER.TXT back whole; an absent file gives an empty string.
    std::string facts() {
        std::ifstream in(dir_ + "/NVFORMS/DRIVER.TXT");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// Form 7 is held and kind 1 is asked; the scripted first confirmation answers 0, the second 1, and
// form 8 is not held. FACE.TXT gives the face asked of service code 1.
TEST_F(OverlayEngine, ConfirmationCallsTheLibraryBack) {
    UiData* u = record("P1");
    NVPrivate* p = NVPriv(u->pDevmode);
    p->OverlayForm = 7;
    p->OverlayKind = 1;
    std::ofstream(dir_ + "/NVFORMS/FACE.TXT") << "Nothing";
    script("NVSetFormConfirm 0\n");
    EXPECT_FALSE(NVFormConfirm(NVUiModule(), nullptr, u->hPrinter, u->pDevmode, u->pModel)) << "refused";
    EXPECT_TRUE(NVFormConfirm(NVUiModule(), nullptr, u->hPrinter, u->pDevmode, u->pModel)) << "the form is held";
    p->OverlayForm = 8;
    EXPECT_FALSE(NVFormConfirm(NVUiModule(), nullptr, u->hPrinter, u->pDevmode, u->pModel)) << "no such form";
    // The lines show the engine called each export of this library: counts 3 and 3, model and
    // class lists, dpi, both help names, code 0 as 33025 (0x8101), an empty code 1 answer, and the
    // zoom bounds 200 and 50.
    const std::string f = facts();
    for (const char* line : {"loaded 1\n", "capabilities 3 3\n", "models 1 2 5\n", "classes 1 2 3\n",
                             "dpi 600 300\n", "help 1 ui351e.HLP\n", "help 0 ui351.HLP\n", "service0 33025\n",
                             "service1 0 \n", "zoom 200 50\n"})
        EXPECT_NE(f.find(line), std::string::npos) << line << " in\n" << f;
    EXPECT_NE(f.find("spec 2 "), std::string::npos);
    // Equal printable sizes give 100 in both words.
    EXPECT_NE(f.find("fit 100 100\n"), std::string::npos) << "the same paper fits at 100%";
}

TEST_F(OverlayEngine, SearchFillsEveryFieldWithOrWithoutTheEngine) {
    UiData* u = record("P1");
    NVPrivate* p = NVPriv(u->pDevmode);
    p->OverlayForm = 7;
    // The engine finds FORM0007.OVC for form 7 and answers layer 2 with 1 in bits 8-15; the file
    // is empty, so its size is 0.
    ASSERT_TRUE(NVFormSearch(NVUiModule(), u->hPrinter, u->pDevmode, u->pModel));
    EXPECT_NE(std::string(p->OverlayFile).find("FORM0007.OVC"), std::string::npos);
    EXPECT_EQ(p->OverlayNumber, 7);
    EXPECT_EQ(p->FormLayer, 2);
    EXPECT_EQ(p->Reserved420, 1) << "an .OVC file";
    EXPECT_EQ(p->OverlayFileSize, 0u);

    // Every field is first poisoned, then the search runs with the engine's load failing, or for
    // form 8 that the engine lacks; both must reset each field to the no-form values.
    for (int missing : {0, 1}) {
        std::memset(p->OverlayFile, 'x', sizeof p->OverlayFile);
        p->OverlayNumber = p->FormLayer = p->Reserved420 = p->FormResolution = 0x5555;
        p->OverlayFileSize = 99;
        if (missing)
            DelvoFailModuleLoad("NVOVLAY.DLL", TRUE);
        else
            p->OverlayForm = 8;   // a form the engine does not hold
        ASSERT_TRUE(NVFormSearch(NVUiModule(), u->hPrinter, u->pDevmode, u->pModel));
        // The failing load is turned off right after the search, so later runs load the engine
        // again.
        DelvoFailModuleLoad("NVOVLAY.DLL", FALSE);
        EXPECT_STREQ(p->OverlayFile, "") << missing;
        EXPECT_EQ(p->OverlayFileSize, 0u);
        EXPECT_EQ(p->OverlayNumber, 0xFFFF);
        EXPECT_EQ(p->FormLayer, 1);
        EXPECT_EQ(p->Reserved420, 0);
        EXPECT_EQ(p->FormResolution, 0);
    }
}

}  // namespace
