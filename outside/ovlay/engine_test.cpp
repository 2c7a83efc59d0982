// The form-overlay engine and the driver's link to it: the page-info record,
// the engine loaded from the printer's driver directory for each call, and
// the engine's own answers.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include "delvo/platform_config.h"
#include "engine.h"
#include "overlay.h"
#include "settings_fixture.h"

namespace {

// Adds the engine's forms folder (NVFORMS under DELVO_DRIVER_DIR) to SettingsFixture and removes
// every file it added once each test ends.
class Overlay : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        const char* driverDir = getenv("DELVO_DRIVER_DIR");
        ASSERT_NE(driverDir, nullptr);
        // The folder the engine module picks beside its own file, written with forward slashes for
        // the streams and shell commands used here.
        forms_ = std::string(driverDir) + "/NVFORMS";
        (void)!system(("mkdir -p '" + forms_ + "'").c_str());
    }
    // Only files listed in files_ are removed, so a file the engine makes stays unless a test
    // pushes it; a private folder is removed whole.
    void TearDown() override {
        for (const std::string& f : files_)
            std::remove(f.c_str());
        if (!private_.empty())
            (void)!system(("rm -rf '" + private_ + "'").c_str());
        SettingsFixture::TearDown();
    }
    // Tests that point the engine at a folder themselves take one of their
    // own: tests running at the same time add forms to the driver directory's.
    void usePrivateForms() {
        // mkdtemp replaces the X characters with a unique name; forms_ then points there, so
        // addForm writes into the private folder.
        char dir[] = "/tmp/nvforms-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        private_ = forms_ = dir;
    }
    // A form file of the engine in the driver directory.
    void addForm(const char* name) {
        // The contents do not matter; the engine goes by the file name and extension only.
        const std::string path = forms_ + "/" + name;
        std::ofstream(path) << "form";
        files_.push_back(path);
    }
    std::string forms_;
    std::string private_;
    std::vector<std::string> files_;
};

// The extension decides, in any case; a longer extension, no extension, empty or null all give 0.
TEST(FormFileType, ByExtension) {
    EXPECT_EQ(NVFormGetFileType("C:\\FORMS\\A.OVC"), 1);
    EXPECT_EQ(NVFormGetFileType("a.ovp"), 2);
    EXPECT_EQ(NVFormGetFileType("a.OVCX"), 0);
    EXPECT_EQ(NVFormGetFileType("a"), 0);
    EXPECT_EQ(NVFormGetFileType(".ovc"), 1);
    EXPECT_EQ(NVFormGetFileType(""), 0);
    EXPECT_EQ(NVFormGetFileType(nullptr), 0);
}

// Checks how devmode fields and the private settings map into the page-info record.
TEST_F(Overlay, PageInfoRecordDescribesTheDevmode) {
    std::vector<BYTE> b = defDevmode(1);
    DEVMODEW* dm = (DEVMODEW*)b.data();
    NVPrivate* p = NVPriv(dm);
    dm->dmOrientation = 3;
    p->LayoutFlags = NVLAYOUT_NUP;
    p->NupKind = 2;
    p->OptionFlags |= NVOPT_ZOOMPAPER | NVOPT_BITIMAGE;
    p->ZoomPaper = 11;
    p->ZoomPercent = 71;
    p->FuncLevel = 2;
    NVOverlayPageInfo* info = NVFormCreatePInfo(module_, model(1), dm);
    ASSERT_NE(info, nullptr);
    const BYTE* raw = (const BYTE*)info;
    EXPECT_EQ(info->Orientation, 2);
    EXPECT_EQ(info->DocPaper.PaperId, 9);
    EXPECT_EQ(info->DocPaper.Width, 2100);
    EXPECT_EQ(info->DocPaper.Length, 2970);
    // 9440 x 13552 dots at 1200 dpi, read at 600 dpi and back in 0.1 mm.
    EXPECT_EQ(info->DocPaper.PrintWidth, 4720 * 254 / 600);
    // Integer division truncates: 6776 * 254 / 600 = 2868, and 4720 * 254 / 600 = 1998.
    EXPECT_EQ(info->DocPaper.PrintLength, 6776 * 254 / 600);
    // The paper names sit at bytes 16 and 40 as 32-bit addresses, turned back into pointers with
    // DwordToAddress.
    DWORD nameAt16, nameAt40;
    std::memcpy(&nameAt16, raw + 16, 4);
    std::memcpy(&nameAt40, raw + 40, 4);
    EXPECT_EQ(std::string((const char*)delvo::DwordToAddress(nameAt16)), "A4 210 x 297 mm");
    EXPECT_EQ(std::string((const char*)delvo::DwordToAddress(nameAt40)), "A5 148 x 210 mm");
    EXPECT_EQ(info->LayoutMode, 2);
    EXPECT_EQ(info->Zoom, 71);
    EXPECT_EQ(info->OutPaper.PaperId, 11);
    EXPECT_EQ(info->Resolution, 600);
    EXPECT_EQ(info->Const46, 2);
    EXPECT_EQ(info->Const48, 2);
    EXPECT_EQ(info->FuncLevel, 2);
    EXPECT_EQ(info->ModelId, 1);
    EXPECT_EQ(info->Flags, 3 | 0x10);
    NVFormDeletePInfo(info);

    // N-up off gives layout mode 0 whatever NupKind holds; four-up gives 4.
    p->LayoutFlags = 0;
    // LayoutFlags is cleared while NupKind still holds 2.
    info = NVFormCreatePInfo(module_, model(1), dm);
    EXPECT_EQ(info->LayoutMode, 0);
    NVFormDeletePInfo(info);
    p->LayoutFlags = NVLAYOUT_NUP;
    p->NupKind = 3;
    // OptionFlags is replaced, dropping the zoom-paper flag, so zoom falls back to 100 and the
    // output paper to the document paper, 9.
    p->OptionFlags = NVOPT_TGX;
    info = NVFormCreatePInfo(module_, model(1), dm);
    EXPECT_EQ(info->LayoutMode, 4);
    EXPECT_EQ(info->Zoom, 100);
    EXPECT_EQ(info->OutPaper.PaperId, 9);
    EXPECT_EQ(info->Flags, 0x20);
    NVFormDeletePInfo(info);
}

// 9440 * 254 / 1200 = 1998 across and 6776 * 254 / 600 = 2868 down.
TEST_F(Overlay, EachAxisUsesItsOwnResolution) {
    // Model 5 prints at 1200 x 600 dpi.
    std::vector<BYTE> b = defDevmode(5);
    NVOverlayPageInfo* info = NVFormCreatePInfo(module_, model(5), (DEVMODEW*)b.data());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->DocPaper.PrintWidth, 9440 * 254 / 1200);
    EXPECT_EQ(info->DocPaper.PrintLength, 6776 * 254 / 600);
    NVFormDeletePInfo(info);
}

TEST_F(Overlay, UserSizesAndPapersTheTableLacks) {
    std::vector<BYTE> b = defDevmode(1);
    DEVMODEW* dm = (DEVMODEW*)b.data();
    NVPrivate* p = NVPriv(dm);
    dm->dmPaperSize = 300;   // a spooler form: not in the paper table
    // A size missing from the table is reported as paper 256 with zero dimensions.
    NVOverlayPageInfo* info = NVFormCreatePInfo(module_, model(1), dm);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->DocPaper.PaperId, 256);
    EXPECT_EQ(info->DocPaper.Width, 0);
    EXPECT_EQ(info->DocPaper.PrintLength, 0);
    EXPECT_EQ(std::string(NVOverlayPaperName(info->DocPaper)), "User Defined Size");
    NVFormDeletePInfo(info);

    // The user-defined size in 0.01 inch: 8.50 x 11.00 inch.
    dm->dmPaperSize = 256;
    dm->dmPaperWidth = 850;
    dm->dmPaperLength = 1100;
    p->CustomUnit = 0;
    p->CustomWidth = 850;
    p->CustomLength = 1100;
    p->OptionFlags |= NVOPT_ZOOMPAPER;
    p->ZoomPaper = 256;
    info = NVFormCreatePInfo(module_, model(1), dm);
    ASSERT_NE(info, nullptr);
    // 8.50 inch is 215.9 mm, or 2159 tenths; 11.00 inch is 2794 tenths.
    EXPECT_EQ(info->DocPaper.Width, 2159);
    EXPECT_EQ(info->DocPaper.Length, 2794);
    // 240 dots at 600 dpi is 240 * 254 / 600 = 101 tenths, so the printable width is 2058.
    EXPECT_EQ(info->DocPaper.PrintWidth, 2159 - 240 * 254 / 600);
    EXPECT_EQ(info->OutPaper.Width, 2159);
    EXPECT_EQ(info->OutPaper.PaperId, 256);
    NVFormDeletePInfo(info);
}

// Without a module there is no paper table, and no record is made.
TEST_F(Overlay, NoPaperTableNoRecord) {
    std::vector<BYTE> b = defDevmode(1);
    EXPECT_EQ(NVFormCreatePInfo(nullptr, model(1), (DEVMODEW*)b.data()), nullptr);
}

TEST_F(Overlay, EngineNamesTheFileOfAForm) {
    addForm("FORM4242.OVP");
    HANDLE h = open("P1");
    std::vector<BYTE> b = defDevmode(1);
    NVOverlayPageInfo* info = NVFormCreatePInfo(module_, model(1), (DEVMODEW*)b.data());
    ASSERT_NE(info, nullptr);
    char path[262] = {};
    // An empty caller name is the spool side; the held form 4242 gives its existing .OVP file.
    EXPECT_EQ(NVCallGetOverlayForm(h, info, "", 4242, path, sizeof path), 1);
    EXPECT_NE(std::string(path).find("NVFORMS\\FORM4242.OVP"), std::string::npos) << path;
    EXPECT_EQ(NVFormGetFileType(path), 2);
    // A path that does not fit the caller's buffer is not handed over.
    char small[8] = {};
    // The path does not fit 8 bytes, so 0 is returned and the buffer keeps its zeros.
    EXPECT_EQ(NVCallGetOverlayForm(h, info, "", 4242, small, sizeof small), 0);
    EXPECT_EQ(small[0], 0);
    // A form the engine does not hold.
    EXPECT_EQ(NVCallGetOverlayForm(h, info, "DEVMODE API", 4243, path, sizeof path), 0);
    // The spool side creating that form is given a new file for it.
    EXPECT_EQ(NVCallGetOverlayForm(h, info, "", 4243, path, sizeof path), 1);
    EXPECT_NE(std::string(path).find("NVFORMS\\FORM4243.OVC"), std::string::npos) << path;
    // A negative number never gets a new file name.
    EXPECT_EQ(NVCallGetOverlayForm(h, info, "", -1, path, sizeof path), 0);

    // The engine records the errors reported to it.
    const std::string log = forms_ + "/NVOVLAY.LOG";
    files_.push_back(log);
    std::remove(log.c_str());
    EXPECT_EQ(NVCallErrorForm(h, 4242, "C:\\broken.ovc"), 1);
    std::stringstream text;
    text << std::ifstream(log).rdbuf();
    EXPECT_NE(text.str().find("form 4242: C:\\broken.ovc"), std::string::npos) << text.str();

    // The NT 4.0 spool side calls its own engine, which serves the same
    // forms and keeps the same log.
    NVSetGeneration(kNVGenSpl40);
    // After the switch, the calls reach the other engine module, which serves the same folder.
    char spl[262] = {};
    EXPECT_EQ(NVCallGetOverlayForm(h, info, "", 4242, spl, sizeof spl), 1);
    EXPECT_NE(std::string(spl).find("NVFORMS\\FORM4242.OVP"), std::string::npos) << spl;
    // 4244 is not held, so the empty caller name is given a new .OVC name.
    EXPECT_EQ(NVCallGetOverlayForm(h, info, "", 4244, spl, sizeof spl), 1);
    EXPECT_NE(std::string(spl).find("NVFORMS\\FORM4244.OVC"), std::string::npos) << spl;
    EXPECT_EQ(NVCallErrorForm(h, 4244, "C:\\spool.ovc"), 1);
    std::stringstream again;
    again << std::ifstream(log).rdbuf();
    EXPECT_NE(again.str().find("form 4244: C:\\spool.ovc"), std::string::npos) << again.str();
    // Restores the generation so later tests reach the first engine again.
    NVSetGeneration(kNVGenNT351);
    NVFormDeletePInfo(info);
}

TEST_F(Overlay, SearchAndSetOverlayFromWhatTheEngineHolds) {
    usePrivateForms();
    addForm("FORM4250.OVC");
    // The folder is process-wide engine state, so it is saved here and restored at the end.
    const std::string saved = nvovlay::Folder();
    std::string win = forms_;
    for (char& c : win)
        if (c == '/')
            c = '\\';
    // The engine gets the private folder with backslashes, the form FormPath joins with.
    nvovlay::SetFolder(win);
    NVOverlayPageInfo info = {};
    char file[MAX_PATH] = {};
    WORD value = 0;
    const WORD classes[] = {1, 2, 3};
    const int r = NVSearchForm(&info, 3, classes, 4250, &value, file);
    // Low bits give placement 2; bits 8 to 15 give file kind 1 (.OVC).
    EXPECT_EQ(r & 3, 2);
    EXPECT_EQ((r >> 8) & 0xFF, 1);
    EXPECT_EQ(value, 4250);
    EXPECT_EQ(NVFormGetFileType(file), 1);
    std::strcpy(file, "stale");
    // A miss clears the stale name the caller left in the buffer.
    EXPECT_EQ(NVSearchForm(&info, 3, classes, 4251, &value, file), 0);
    EXPECT_EQ(file[0], 0);

    // The answer fills eleven values, the form number first, and no more:
    // the twelfth is the caller's own.
    struct SetCase {
        WORD kind, selection;
        const char* name;
        LONG number;
        DWORD value4;
        int result;
    };
    // A lowercase name is found; number 4250 is used when no name is given; selection 0 still goes
    // by name; an unknown name fails; kind 3 is refused; -1 fails.
    const SetCase cases[] = {
        {1, 1, "form4250", 0, 2, 1},   {2, 2, nullptr, 4250, 1, 1}, {2, 0, "FORM4250", 0, 2, 1},
        {1, 1, "FORM9999", 0, 2, 0},   {3, 2, nullptr, 4250, 2, 0}, {1, 2, nullptr, -1, 2, 0},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + (c.name ? c.name : "-") + " " + std::to_string(c.number));
        // One slot past the eleven is filled with the pattern too, to show nothing is written
        // beyond them.
        LONG out[NVOVLAY_SETDEV_VALUES + 1];
        for (LONG& v : out)
            v = 0x5A5A5A5A;
        EXPECT_EQ(NVSetDevOverlay(&info, 3, classes, c.kind, c.selection, c.name, c.number, c.value4, 0, 0, out),
                  c.result);
        // Entries not listed are zero, matching the zeroed remainder.
        const LONG expected[NVOVLAY_SETDEV_VALUES] = {4250, 1, c.kind, c.selection, LONG(c.value4)};
        for (int i = 0; i < NVOVLAY_SETDEV_VALUES; ++i)
            EXPECT_EQ(out[i], c.result ? expected[i] : 0x5A5A5A5A) << i;
        EXPECT_EQ(out[NVOVLAY_SETDEV_VALUES], 0x5A5A5A5A);
    }
    // A null out buffer is refused.
    EXPECT_EQ(NVSetDevOverlay(&info, 3, classes, 1, 1, "form4250", 0, 2, 0, 0, nullptr), 0);
    nvovlay::SetFolder(saved);
}

// The forms the engine holds, listed and counted, and the dialogs, which
// show nothing here but are recorded.
TEST_F(Overlay, FormListsCountsAndDialogs) {
    usePrivateForms();
    const std::string saved = nvovlay::Folder();
    std::string win = forms_;
    for (char& c : win)
        if (c == '/')
            c = '\\';
    // With no folder, the service reports 0 and no forms are counted.
    nvovlay::SetFolder("");
    EXPECT_EQ(NVDriverFormService(), 0);
    EXPECT_EQ(NVGetFormListNum(), 0);
    nvovlay::SetFolder(win);
    EXPECT_EQ(NVDriverFormService(), 1);
    // One form as both kinds of file is one form; names that are no form
    // file of the engine are not forms.
    for (const char* f : {"FORM0031.OVP", "FORM0007.OVC", "FORM0007.OVP", "FORM12345.OVC", "FORM00008.OVC",
                          "FORMX.OVC", "FORM0009.TXT"})
        addForm(f);
    // Of the seven files, only 7, 31 and 12345 count: FORM0007 in both kinds is one form,
    // FORM00008 is not the canonical spelling, FORMX has no digits, and .TXT is not a form kind.
    EXPECT_EQ(NVGetFormListNum(), 3);
    DWORD count = 99, ids[4] = {};
    char names[4][NVOVLAY_FORM_NAME];
    std::memset(names, 'z', sizeof names);
    // lastIndex 2 asks for three entries.
    EXPECT_EQ(NVGetFormList(nullptr, 0, 2, 0, &count, ids, names), 1);
    EXPECT_EQ(count, 3u);
    const DWORD wantIds[3] = {7, 31, 12345};
    const char* wantNames[3] = {"FORM0007", "FORM0031", "FORM12345"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ids[i], wantIds[i]) << i;
        EXPECT_STREQ(names[i], wantNames[i]) << i;
    }
    // Asked for fewer, fewer are given; more than held, what is held.
    std::memset(ids, 0, sizeof ids);
    EXPECT_EQ(NVGetFormList(nullptr, 0, 0, 0, &count, ids, names), 1);
    EXPECT_EQ(count, 1u);
    // ids[1] stays 0, showing that only one entry was written.
    EXPECT_EQ(ids[1], 0u);
    EXPECT_EQ(NVGetFormList(nullptr, 0, 3, 0, &count, ids, names), 1);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(NVGetFormList(nullptr, 0, 2, 0, &count, nullptr, names), 0);
    // A null ids array and a negative lastIndex are both refused.
    EXPECT_EQ(NVGetFormList(nullptr, 0, -1, 0, &count, ids, names), 0);

    // Starts from an empty record list, so the four calls below are entries 0 to 3.
    nvovlay::ResetDialogCalls();
    NVOverlayPageInfo info = {};
    // Any non-null handle does; only whether one was passed is recorded.
    HWND window = (HWND)0x10;
    LONG form = 31;
    // The private folder has no SCRIPT.TXT, so the answer comes from the forms held: 31 is held
    // and gives 1.
    EXPECT_EQ(NVFormDetailsDlg(window, &info, 5, "P1", "C:\\ui351.DLL", "FILE:", &form), 1);
    form = 32;
    // 32 is not held and gives 0; the null printer is recorded as "".
    EXPECT_EQ(NVEntryFormEditDlg(nullptr, &info, nullptr, "C:\\ui351.DLL", &form), 0);
    WORD v1 = 0xAAAA, v2 = 0xBBBB;
    form = -1;
    // With no script line, creating a form gives 0 and every out value stays as it was.
    EXPECT_EQ(NVCreateFormDlg(window, &info, nullptr, "C:\\ui351.DLL", &form, &v1, &v2), 0);
    EXPECT_EQ(form, -1);
    EXPECT_EQ(v1, 0xAAAA);
    // 7 is held as FORM0007, so the confirmation gives 1.
    EXPECT_EQ(NVSetFormConfirm(window, &info, "P1", "C:\\ui351.DLL", 7, 1), 1);
    ASSERT_EQ(nvovlay::DialogCallCount(), 4u);
    struct Want {
        const char* function;
        bool window;
        const char* printer;
        LONG form;
    };
    const Want want[4] = {{"NVFormDetailsDlg", true, "P1", 31},
                          {"NVEntryFormEditDlg", false, "", 32},
                          {"NVCreateFormDlg", true, "", -1},
                          {"NVSetFormConfirm", true, "P1", 7}};
    for (DWORD i = 0; i < 4; ++i) {
        nvovlay::DialogCall c;
        ASSERT_TRUE(nvovlay::GetDialogCall(i, &c));
        EXPECT_STREQ(c.function, want[i].function);
        EXPECT_EQ(c.hadWindow, want[i].window) << i;
        EXPECT_STREQ(c.printer, want[i].printer);
        EXPECT_STREQ(c.uiLibrary, "C:\\ui351.DLL");
        EXPECT_EQ(c.formId, want[i].form) << i;
    }
    // An index past the end gives false, even with a null out.
    EXPECT_FALSE(nvovlay::GetDialogCall(4, nullptr));
    nvovlay::SetFolder(saved);
}

// The driver finds every function of the engine by name.
TEST_F(Overlay, EngineExportsEveryFunction) {
    // Loads the engine module from the driver directory, the file the driver resolves its
    // functions from.
    const char* driverDir = getenv("DELVO_DRIVER_DIR");
    ASSERT_NE(driverDir, nullptr);
    HMODULE dll = LoadLibraryA((delvo::config::ToWindowsPath(driverDir) + "\\NVOVLAY.dll").c_str());
    ASSERT_NE(dll, nullptr);
    for (const char* fn : {"NVDriverFormService", "NVGetFormListNum", "NVGetFormList", "NVFormDetailsDlg",
                           "NVCreateFormDlg", "NVEntryFormEditDlg", "NVSetFormConfirm", "NVSearchForm",
                           "NVGetOverlayForm", "NVErrorForm", "NVSetDevOverlay"})
        EXPECT_NE(GetProcAddress(dll, fn), nullptr) << fn;
    FreeLibrary(dll);
}

// The field holds 262 bytes: 259 characters are stored, and 260 are refused with the old value
// kept.
TEST(OverlayFile, IsStoredBoundedTo260Characters) {
    NVPrivate p = {};
    std::string fits(259, 'a');
    EXPECT_TRUE(NVSetOverlayFile(&p, fits.c_str()));
    EXPECT_EQ(std::string(p.OverlayFile), fits);
    std::string tooLong(260, 'b');
    EXPECT_FALSE(NVSetOverlayFile(&p, tooLong.c_str()));
    EXPECT_EQ(std::string(p.OverlayFile), fits);
    char out[260];
    EXPECT_TRUE(NVGetOverlayFile(&p, out, sizeof out));
    EXPECT_EQ(std::string(out), fits);
    char small[10];
    // A 10-byte buffer cannot hold the 259 characters and the terminator.
    EXPECT_FALSE(NVGetOverlayFile(&p, small, sizeof small));
    // A record whose stored path fills all 262 bytes is refused.
    std::memset(p.OverlayFile, 'c', sizeof p.OverlayFile);
    char big[400];
    // With no terminator anywhere in the field, the read is refused even into a large buffer.
    EXPECT_FALSE(NVGetOverlayFile(&p, big, sizeof big));
}

}  // namespace
