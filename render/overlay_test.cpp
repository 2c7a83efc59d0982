// Form overlays in printed jobs: a job that creates a form file, jobs that
// print over a form file (registered or inline, under or over the page), a
// form the printer keeps, and the spool side's form commands.
#include "overlay.h"
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include "common/overlay.h"
#include "delvo/platform_config.h"
#include "settings_job_test_support.h"
#include "test_support.h"

namespace {

const char kFormCmd[] = "\x1d" "4242isE";  // decoded "GS 4242 isE"

std::string U32(DWORD v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
    return s;
}

std::string WinTemp() {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    return dir;
}

// Writes a file by its Windows path.
void Put(const std::string& path, const std::string& bytes) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD done = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
    CloseHandle(h);
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

size_t Find(const std::vector<std::string>& out, const std::string& line, size_t from = 0) {
    for (size_t i = from; i < out.size(); ++i)
        if (out[i] == line) return i;
    return out.size();
}

void Line(HDC dc) {
    MoveToEx(dc, 10, 10, nullptr);
    LineTo(dc, 100, 100);
}
const char kDrawn[] = "GS 1;1;90;90 lnpG";

class FormJob : public SettingsJob {
protected:
    void TearDown() override {
        for (const std::string& f : files_) DeleteFileA(f.c_str());
        SettingsJob::TearDown();
    }
    // A form file in the temp folder, deleted after the test.
    std::string Form(const std::string& ext, const std::string& bytes) {
        std::string path = WinTemp() + "form" + std::to_string(getpid()) + "_" + std::to_string(files_.size()) + ext;
        Put(path, bytes);
        files_.push_back(path);
        return path;
    }
    // The default devmode printing over a form file.
    std::vector<BYTE> OverForm(const std::string& path, WORD layer, WORD resolution = 600) {
        auto dm = DefaultDevmode();
        NVPrivate* p = Priv(dm);
        p->OverlayOn = 1;
        p->OverlayKind = 1;
        p->OverlayNumber = 0xFFFF;
        p->FormLayer = layer;
        p->FormResolution = resolution;
        std::memset(p->OverlayFile, 0, sizeof p->OverlayFile);
        std::strcpy(p->OverlayFile, path.c_str());
        return dm;
    }
    std::vector<std::string> files_;
};

TEST_F(FormJob, PrintsOverAFormFileRegisteredOnce) {
    struct Case {
        const char* ext;
        std::string file;       // the form file
        std::string commands;   // what of it reaches the printer
        WORD layer;
        WORD resolution;
        bool tgx;
    } cases[] = {
        {".OVC", kFormCmd, kFormCmd, 2, 600, false},
        {".ovp", U32(8) + "JUNK" + kFormCmd, kFormCmd, 1, 600, false},
        // An offset of 0 copies the file from its first byte, header and all.
        {".OVP", U32(0) + kFormCmd, U32(0) + kFormCmd, 2, 300, false},
        {".OVC", kFormCmd, kFormCmd, 1, 600, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ext);
        auto dm = OverForm(Form(c.ext, c.file), c.layer, c.resolution);
        if (c.tgx) Priv(dm)->OptionFlags |= NVOPT_TGX;
        auto out = Print(2, dm, Line);
        // Registered once, at the first page's set-up.
        EXPECT_NE(Port().find("\x1d" "0bmM" + c.commands + "\x1d" "emM"), std::string::npos);
        EXPECT_EQ(CountLines(out, "GS 0 bmM"), 1u);
        ASSERT_GT(out.size(), 3u);
        EXPECT_NE(out[3].find(" FO=OFF"), std::string::npos) << out[3];
        EXPECT_EQ(CountLines(out, "GS 4242 isE"), 1u);
        EXPECT_LT(Find(out, "GS emM"), Find(out, "GS 0 pmP"));
        // Shown on every page, under or over its drawing.
        EXPECT_EQ(CountLines(out, "GS 0;0 smM"), 2u);
        const size_t shown = Find(out, "GS 0;0 smM"), drawn = Find(out, kDrawn);
        ASSERT_LT(drawn, out.size());
        if (c.layer == 2)
            EXPECT_LT(shown, drawn);
        else
            EXPECT_GT(shown, drawn);
        EXPECT_LT(shown, Find(out, "GS 1 coO"));
        // The drawing state is set up again after the form; the resolution
        // too when the form's differs.
        ASSERT_LT(shown + 3, out.size());
        EXPECT_EQ(out[shown + 1], c.tgx ? "GS 1 csE" : "GS 0 csE");
        EXPECT_EQ(out[shown + 2], "GS 2 tsE");
        if (c.tgx) {
            EXPECT_EQ(out[shown + 3], "GS 1;1;0 ccE");  // black
        }
        const bool again = Find(out, "GS 0;.12 muE", shown) < Find(out, "GS 1 coO", shown);
        EXPECT_EQ(again, c.resolution != 600);
    }
}

TEST_F(FormJob, InlineFormGoesWholeAtEveryPage) {
    auto dm = OverForm(Form(".OVC", kFormCmd), 2);
    Priv(dm)->OverlayFileSize = 0x7FFFFFF0;  // more than the printer can keep
    auto out = Print(3, dm);
    EXPECT_EQ(CountLines(out, "GS 4242 isE"), 3u);
    EXPECT_EQ(CountLines(out, "GS 0 bmM"), 0u);
    EXPECT_EQ(CountLines(out, "GS emM"), 0u);
    EXPECT_EQ(CountLines(out, "GS 0;0 smM"), 0u);
    EXPECT_EQ(CountLines(out, "FF"), 3u);
}

TEST_F(FormJob, FormKeptByThePrinterIsNotSentByTheDriver) {
    auto dm = OverForm(Form(".OVC", kFormCmd), 2);
    Priv(dm)->OverlayNumber = 5;
    auto out = Print(2, dm);
    // The job header names the printer's form.
    ASSERT_GT(out.size(), 3u);
    EXPECT_NE(out[3].find(" FO=ON FN=5"), std::string::npos) << out[3];
    EXPECT_EQ(CountLines(out, "GS 4242 isE"), 0u);
    EXPECT_EQ(CountLines(out, "GS 0;0 smM"), 0u);
    EXPECT_EQ(CountLines(out, "FF"), 2u);
}

TEST_F(FormJob, UnreadableFormFilePrintsThePagesWithoutIt) {
    auto dm = OverForm(WinTemp() + "no-such-form.OVC", 2);
    auto out = Print(2, dm, Line);
    EXPECT_EQ(CountLines(out, "GS 0 bmM"), 0u);
    EXPECT_EQ(CountLines(out, kDrawn), 1u);
    EXPECT_EQ(CountLines(out, "FF"), 2u);
}

TEST_F(FormJob, CreatesAFormFileFromThePages) {
    const char* driverDir = getenv("DELVO_DRIVER_DIR");
    ASSERT_NE(driverDir, nullptr);
    (void)!system(("mkdir -p '" + std::string(driverDir) + "/NVFORMS'").c_str());
    const LONG number = 7000 + getpid() % 1000;
    char name[32];
    std::snprintf(name, sizeof name, "/NVFORMS/FORM%04ld.OVC", static_cast<long>(number));
    const std::string file = std::string(driverDir) + name;
    std::remove(file.c_str());
    auto dm = DefaultDevmode();
    NVPrivate* p = Priv(dm);
    p->OverlayOn = 1;
    p->OverlayKind = 2;
    p->OverlayCreate = 0;
    p->OverlayForm = number;
    auto out = Print(1, dm, Line);
    std::ifstream f(file, std::ios::binary);
    const std::string form((std::istreambuf_iterator<char>(f)), {});
    std::remove(file.c_str());
    // The page became the form: its drawing in the file, nothing at the printer.
    auto lines = NVDecodeStream(form);
    EXPECT_EQ(CountLines(lines, kDrawn), 1u);
    EXPECT_EQ(CountLines(lines, "GS 1 pmP"), 1u);
    EXPECT_EQ(CountLines(lines, "FF"), 0u);
    EXPECT_EQ(CountLines(lines, "@KWL"), 0u);
    EXPECT_EQ(CountLines(lines, "GS 160 imM"), 0u);
    EXPECT_TRUE(out.empty()) << out.front();
}

// A form is made with the capabilities of its command level. Level 1 has
// none to take, so a device that would build a level-1 form on a printer of
// a higher level is refused, and the application hears of it at once,
// instead of getting a form built for the wrong level.
TEST_F(FormJob, CreatingAFormOfALevelThatCannotBeAdaptedFailsTheDevice) {
    struct Case {
        WORD level;
        bool enabled;
    } cases[] = {
        {1, false},  // below the printer's level and not adaptable
        {2, true},   // adapted to the base model's capabilities
        {3, true},   // the printer's own level
    };
    for (const Case& c : cases) {
        auto dm = DefaultDevmode();
        NVPrivate* p = Priv(dm);
        p->OverlayOn = 1;
        p->OverlayKind = 2;
        p->OverlayCreate = 0;
        p->OverlayForm = 7999;
        p->FuncLevel = c.level;
        SetLastError(0);
        HDC dc = CreateDCW(nullptr, u"Laser", nullptr, Pub(dm));
        EXPECT_EQ(dc != nullptr, c.enabled) << c.level;
        if (dc) {
            EXPECT_TRUE(DeleteDC(dc));
        } else {
            EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED)) << c.level;  // the application is told why
        }
    }
    EXPECT_TRUE(Port().empty());
}

TEST(FormOverlay, InBandSequenceOfAJobThatCreatesAForm) {
    BlockRecorder r;
    auto devp = std::make_unique<DEVDATA>();
    DEVDATA& dev = *devp;
    dev.dwMagic = NV_DEVDATA_MAGIC;
    dev.Chnl = r.ch;
    dev.bResetPDEV = 1;  // the recorder stands in for the spool side
    FORMOVERLAY& fo = dev.FormOverlay;
    fo.OverlayOn = 1;
    fo.OverlayKind = 2;
    fo.wCreateState = 0;
    fo.lOverlayForm = 31;
    std::strcpy(dev.szOvlInPaper, "A4");
    std::strcpy(dev.szOvlOutPaper, "Letter");
    dev.OvlPageInfo[0] = 1;
    SURFOBJ so{};
    so.dhpdev = reinterpret_cast<DHPDEV>(&dev);
    so.iType = STYPE_DEVICE;  // the page went out as commands
    ASSERT_TRUE(DrvStartDoc(&so, nullptr, 4));
    EXPECT_EQ(fo.bFormCreating, 1u);
    ASSERT_TRUE(DrvSendPage(&so));
    EXPECT_EQ(fo.bFormCreating, 0u);
    EXPECT_EQ(fo.bFormCreatedInJob, 1u);
    ASSERT_TRUE(DrvEndDoc(&so, 0));
    std::vector<std::string> umd, data;
    for (const std::string& b : r.blocks) {
        if (b.empty() || b[0] != 2) continue;
        umd.push_back(BlockRecorder::Stream1(b));
        data.push_back(b.substr(9));
    }
    std::vector<std::string> want = {"<UMD 150/151>", "<UMD 150/153>", "<UMD 150/159>", "<UMD 150/160>",
                                     "<UMD 150/155>", "<UMD 150/156>", "<UMD 13/0>"};
    ASSERT_EQ(umd, want);
    EXPECT_EQ(data[0], U32(31));
    EXPECT_EQ(data[1].size(), 56u);
    EXPECT_EQ(data[1][0], 1);
    EXPECT_EQ(data[2], std::string("A4", 3));
    EXPECT_EQ(data[3], std::string("Letter", 7));
    // A second job of the same instance creates no form again.
    BlockRecorder again;
    dev.Chnl = again.ch;
    ASSERT_TRUE(DrvStartDoc(&so, nullptr, 5));
    for (const std::string& b : again.blocks) EXPECT_NE(b.substr(0, 5), "\x02" + U32(150));
    dev.Chnl.pSplCtx = nullptr;
}

TEST(FormOverlay, FormsOfALowerCommandLevelTakeTheBaseModelsCapabilities) {
    HMODULE module = LoadLibraryA("gfx351.dll");
    ASSERT_NE(module, nullptr);
    auto devp = std::make_unique<DEVDATA>();
    DEVDATA& dev = *devp;
    dev.hModule = module;
    dev.PrinterStatus.wModelId = 2;
    for (WORD level : {1, 2, 3}) {
        dev.FormOverlay.FuncLevel = level;
        EXPECT_EQ(NVOvlIsSameCommandLevel(&dev), level == 3 ? 1 : 0) << level;
    }
    dev.PrinterStatus.wModelId = 999;  // no record: nothing to adapt
    EXPECT_EQ(NVOvlIsSameCommandLevel(&dev), 1);

    dev.PrinterStatus.flPanel = 0x7F;
    dev.PrinterStatus.wModelWord88 = 7;
    dev.flDevice = NV_FLDEV_KWL | NV_FLDEV_TONE2 | NV_FLDEV_TGX;
    dev.FormOverlay.FuncLevel = 1;
    EXPECT_EQ(NVOvlChangeCapabilities(&dev), 0);
    EXPECT_EQ(dev.PrinterStatus.wModelWord88, 7);
    EXPECT_EQ(dev.flDevice, DWORD(NV_FLDEV_KWL | NV_FLDEV_TONE2 | NV_FLDEV_TGX));
    dev.FormOverlay.FuncLevel = 2;
    ASSERT_EQ(NVOvlChangeCapabilities(&dev), 1);
    auto* base = static_cast<BYTE*>(NVGetResource(module, 1, NV_RT_MODELINFO));
    ASSERT_NE(base, nullptr);
    auto word = [&](int at) { return WORD(base[at] | (base[at + 1] << 8)); };
    EXPECT_EQ(dev.PrinterStatus.wModelWord88, word(88));
    EXPECT_EQ(dev.PrinterStatus.wModel60, word(60));
    EXPECT_EQ(dev.PrinterStatus.flPanel, 0x40u | (word(98) & 0x3Fu));  // the bits above are kept
    EXPECT_EQ((dev.flDevice & NV_FLDEV_KWL) != 0, (word(76) & 0x2) != 0);
    EXPECT_EQ((dev.flDevice & NV_FLDEV_TONE2) != 0, (word(76) & 0x200) != 0);
    EXPECT_TRUE(dev.flDevice & NV_FLDEV_TGX);
    GlobalFree(base);
    FreeLibrary(module);
}

TEST(FormOverlay, QueriesOfTheFormSettings) {
    FORMOVERLAY fo{};
    fo.OverlayOn = 1;
    fo.OverlayKind = 1;
    fo.wOverlayNumber = 0xFFFF;
    fo.wFormLayer = 2;
    EXPECT_EQ(NVOvlIsPrint(&fo, 2), 1);
    EXPECT_EQ(NVOvlIsPrint(&fo, NV_OVL_ANY), 1);
    EXPECT_EQ(NVOvlIsPrint(&fo, 1), 0);
    EXPECT_EQ(NVOvlIsMacro(&fo), 0);
    EXPECT_EQ(NVOvlIsCreate(&fo, NV_OVL_ANY), 0);
    fo.wOverlayNumber = 12;  // kept in the printer: not the driver's to print
    EXPECT_EQ(NVOvlIsPrint(&fo, NV_OVL_ANY), 0);
    EXPECT_EQ(NVOvlIsMacro(&fo), 1);
    fo.OverlayKind = 2;
    fo.wCreateState = 1;
    EXPECT_EQ(NVOvlIsCreate(&fo, 1), 1);
    EXPECT_EQ(NVOvlIsCreate(&fo, 0), 0);
    fo.OverlayOn = 0;
    EXPECT_EQ(NVOvlIsCreate(&fo, NV_OVL_ANY) | NVOvlIsMacro(&fo) | NVOvlIsPrint(&fo, NV_OVL_ANY), 0);
}

// The spool side's form commands on a job context of their own.
struct SplJob {
    PrinterRecorder printer;
    NVSPLCTX* ctx = static_cast<NVSPLCTX*>(DrvSplStartDoc(nullptr, 5));
    ~SplJob() {
        if (ctx) {
            DrvSplEndDoc(ctx);
            DrvSplClose(ctx);
        }
    }
    LONG Cmd(DWORD code, const std::string& data = {}) {
        std::string b = "\x02" + U32(150) + U32(code) + data;
        return NVKernelCommandFilter(ctx, reinterpret_cast<const BYTE*>(b.data()), static_cast<DWORD>(b.size()));
    }
    void Data(const std::string& bytes) {
        std::string b = "\x01" + bytes;
        DWORD done = 0;
        DrvSplWritePrinter(ctx, b.data(), static_cast<DWORD>(b.size()), &done);
    }
};

std::string Str(const std::string& s) { return s + std::string(1, '\0'); }

TEST(FormSpool, InBandCommandsAreBounded) {
    SplJob j;
    EXPECT_EQ(j.Cmd(152, Str(std::string(MAX_PATH, 'a'))), 0);
    EXPECT_EQ(j.Cmd(152, "C:\\no\\terminator.OVC"), 0);
    EXPECT_EQ(j.ctx->szFormFile[0], '\0');
    EXPECT_EQ(j.Cmd(159, Str(std::string(50, 'p'))), 0);
    EXPECT_EQ(j.Cmd(159, Str(std::string(49, 'p'))), 1);
    EXPECT_EQ(j.Cmd(151, "abc"), 0);
    EXPECT_EQ(j.Cmd(153, std::string(55, '\0')), 0);
    EXPECT_EQ(j.Cmd(153, std::string(56, '\0')), 1);
    // The page-info copy points at the context's own paper names.
    const auto* info = reinterpret_cast<const NVOverlayPageInfo*>(j.ctx->FormPageInfo);
    EXPECT_EQ(NVOverlayPaperName(info->DocPaper), j.ctx->szFormInPaper);
    EXPECT_EQ(NVOverlayPaperName(info->OutPaper), j.ctx->szFormOutPaper);
    EXPECT_EQ(j.Cmd(161), 0);
}

TEST(FormSpool, CreatingWithoutAFileDropsThePagesData) {
    SplJob j;
    const std::string path = WinTemp() + "spoolform" + std::to_string(getpid()) + ".OVC";
    Put(path, kFormCmd);
    j.Cmd(152, Str(path));
    EXPECT_EQ(j.ctx->wFormFileType, 1);
    // No engine answers for this job: the form's data goes nowhere.
    EXPECT_EQ(j.Cmd(155), 1);
    j.Data("page data");
    EXPECT_EQ(j.Cmd(156), 1);
    j.Data("more");
    EXPECT_EQ(PrinterRecorder::bytes, "");
    // Printing with a form ends creation; registration copies the file.
    j.Cmd(152, Str(path));
    EXPECT_EQ(j.Cmd(157), 1);
    j.Data("after");
    EXPECT_EQ(PrinterRecorder::bytes, std::string("\x1d" "0bmM") + kFormCmd + "\x1d" "emM" + "after");
    DeleteFileA(path.c_str());
}

TEST(FormSpool, NetworkFormFilesPrintFromCopiesDeletedAtJobEndAlsoWhenItBreaks) {
    const std::string share = WinTemp() + "h7share" + std::to_string(getpid());
    CreateDirectoryA(share.c_str(), nullptr);
    Put(share + "\\f.OVC", kFormCmd);
    delvo::config::MapDrive('N', delvo::config::ToLinuxPath(share), true);
    for (bool ended : {true, false}) {
        SplJob j;
        ASSERT_EQ(j.Cmd(152, Str("N:\\f.OVC")), 1);
        const std::string copy = j.ctx->szFormFile;
        EXPECT_NE(copy.find("JPN"), std::string::npos) << copy;
        EXPECT_TRUE(Exists(copy));
        EXPECT_EQ(j.ctx->wFormFileType, 1);  // the kind of the file asked for
        // The same network path again is copied again; the first copy goes.
        ASSERT_EQ(j.Cmd(152, Str("N:\\f.OVC")), 1);
        const std::string second = j.ctx->szFormFile;
        if (second != copy) {
            EXPECT_FALSE(Exists(copy));
        }
        j.Cmd(157);
        j.Cmd(158);
        EXPECT_EQ(PrinterRecorder::bytes, std::string("\x1d" "0bmM") + kFormCmd + "\x1d" "emM\x1d" "0;0smM");
        if (ended) {
            DrvSplEndDoc(j.ctx);
        }
        // A job that broke off is closed without its end: the copy goes too.
        DrvSplClose(j.ctx);
        j.ctx = nullptr;
        EXPECT_FALSE(Exists(second));
    }
    // A local form file is used where it is.
    SplJob local;
    const std::string path = WinTemp() + "localform" + std::to_string(getpid()) + ".OVC";
    Put(path, kFormCmd);
    local.Cmd(152, Str(path));
    EXPECT_EQ(std::string(local.ctx->szFormFile), path);
    DeleteFileA(path.c_str());
    DeleteFileA((share + "\\f.OVC").c_str());
    RemoveDirectoryA(share.c_str());
}

}  // namespace
