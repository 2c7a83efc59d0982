// The print module: compact command mode byte for byte, the document
// set-up, the glyph-set budget and the entry's lifecycle.
#include "mw_internal.h"
#include "common/overlay.h"
#include "pagestub.h"
#include "print_fixture.h"

namespace {

std::vector<uint8_t> Compact(std::initializer_list<LONG> nums, const char* name) {
    std::vector<uint8_t> out;
    monowrt::Pending pend;
    const std::vector<LONG> v(nums);
    monowrt::CompactNumbers(out, pend, v.data(), v.size());
    if (name) monowrt::CompactCode(out, pend, name);
    return out;
}
using B = std::vector<uint8_t>;

TEST(CompactMode, NibbleCodeAndCommandCodes) {
    EXPECT_EQ(Compact({0}, "bgpG"), (B{0x5F, 0x80}));
    EXPECT_EQ(Compact({1}, "bgpG"), (B{0x01, 0xF8}));
    EXPECT_EQ(Compact({300}, nullptr), (B{0x21, 0x2C}));
    EXPECT_EQ(Compact({-5}, nullptr), (B{0x85}));
    EXPECT_EQ(Compact({0, 0}, nullptr), (B{0x55}));
    EXPECT_EQ(Compact({}, "enpG"), (B{0xF9}));
    EXPECT_EQ(Compact({}, "clpG"), (B{0xF7}));
    // A list ending on a byte boundary gets its code as one byte.
    EXPECT_EQ(Compact({-5, 0}, "drpG"), (B{0x85, 0x5F, 0xF0}));
    // The last nibble stays pending until a command or number takes it.
    EXPECT_EQ(Compact({16, 4096, -65534}, nullptr), (B{0x11, 0x03, 0x10, 0x00, 0xBF, 0xFF}));
    // Beyond the packed range: nibble 4 (12 negative) and eight nibbles.
    EXPECT_EQ(Compact({70000}, nullptr), (B{0x40, 0x00, 0x11, 0x17}));
    EXPECT_EQ(Compact({-70000, 0}, "lG"), (B{0xC0, 0x00, 0x11, 0x17, 0x05, 0xF1}));
}

// Decoding the compact bytes back with the stream decoder gives the numbers.
TEST(CompactMode, StreamDecoderReadsCompactData) {
    std::string s = "\x1D" "54;1ec{ElGbGpGmvpGlnpGbzpGclpGbgpGenpGrrpGcapGrGeavpGefvpGdrpG\x1D" "1;1ecE";
    for (auto bytes : {Compact({0}, "bgpG"), Compact({0, 300, -70000}, "mvpG"), Compact({}, "enpG"),
                       Compact({0, 2}, "drpG")})
        s.append(bytes.begin(), bytes.end());
    s += '\xF0';
    const auto lines = NVDecodeStream(s);
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[2], "GS 1;1 ecE");
    EXPECT_EQ(lines[3], "ENC bgpG 0");
    EXPECT_EQ(lines[4], "ENC mvpG 0 300 -70000");
    EXPECT_EQ(lines[5], "ENC enpG");
    EXPECT_EQ(lines[6], "ENC drpG 0 2");
}

struct BudgetCase {
    int cls, resX, resY;
    int64_t m, b, page;
    uint32_t budget, sets;
};

TEST(GlyphBudget, PerClassWithItsEdges) {
    const int64_t a4 = int64_t(4800) * 6800 / 8;
    const BudgetCase cases[] = {
        // class 1: (8192 x 1024 x 8 / 10 - P) / 3 inside rule A; word 23 = budget / 704 - 2.
        {1, 600, 600, 8192, 0, a4, 876962, 876962 / 704 - 2},
        {1, 600, 600, 65536, 0, 0, 1638400, 1638400 / 704 - 2},             // ceiling of rule A
        {1, 300, 300, 512, 0, a4, 51200, 51200 / 176 - 2},                  // floor of rule A at 300
        {1, 600, 600, 512, 4096, 0, 204800, 204800 / 704 - 2},             // floor with a large base
        {2, 300, 300, 16384, 2048, 0, 409600, 409600 / 176 - 2},
        {3, 600, 1200, 40960, 4096, 0, 1638400, 1638400 / 1408 - 2},
        // class 4 is not clamped, and below nothing it is 0: no cache.
        {4, 600, 600, 65536, 65536, 0, 20272128, 20272128 / 704 - 2},
        {4, 600, 600, 131072, 131072, 0, 42641408, 32758},
        {4, 600, 600, 4096, 4096, a4, 0, 0},
        {5, 600, 600, 65536, 32768, 0, 1818624, 1818624 / 704 - 2},
        {5, 1200, 1200, 4096, 4096, 0, 614400, 614400 / (704 * 4) - 2},
        {6, 300, 300, 8192, 8192, 0, 51200, 51200 / 176 - 2},
        {6, 400, 400, 300000, 40000, 0, 634880, 634880 / 176 - 2},
        // Q below 2 gives 0 sets, never a wrapped count.
        {4, 600, 600, 6147, 6147, 0, 1024, 0},
    };
    for (const BudgetCase& c : cases) {
        uint32_t budget = 7, sets = 7;
        EXPECT_TRUE(monowrt::GlyphBudget(c.cls, c.m, c.b, c.page, c.resX, c.resY, &budget, &sets)) << c.cls;
        EXPECT_EQ(budget, c.budget) << "class " << c.cls << " M " << c.m;
        EXPECT_EQ(sets, c.sets) << "class " << c.cls << " M " << c.m;
    }
    uint32_t budget = 7, sets = 7;
    EXPECT_FALSE(monowrt::GlyphBudget(0, 8192, 0, 0, 600, 600, &budget, &sets));
    EXPECT_EQ(budget + sets, 0u);
    EXPECT_FALSE(monowrt::GlyphBudget(7, 8192, 0, 0, 600, 600, &budget, &sets));
}

class MonoWrt : public PrintFixture {
protected:
    jobctl::JcContext* start(JobSettings s, int modelId = 1) {
        s.u16(0, WORD(modelId));
        jobctl::JcContext* c = context(s);
        EXPECT_EQ(monowrt::DsplStartDoc(c), 1u);
        EXPECT_NE(c->state[2], 0u);
        return c;
    }
    monowrt::PageState* state(jobctl::JcContext* c) {
        return static_cast<monowrt::PageState*>(delvo::DwordToAddress(c->state[2]));
    }
    std::string finish(jobctl::JcContext* c) {
        EXPECT_NE(monowrt::DsplEndDoc(c), 0u);
        EXPECT_EQ(c->state[2], 0u);
        return output();
    }
    static bool Has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }
};

TEST_F(MonoWrt, DocumentStartSetsUpUnitsResolutionAndPaper) {
    const struct {
        uint16_t res;
        const char* unit;
        uint32_t cell;
    } rows[] = {{300, "\x1D" "0;0.24muE", 192}, {600, "\x1D" "0;0.12muE", 384}, {720, "\x1D" "0;0.10muE", 192},
                {1200, "\x1D" "0;0.06muE", 768}};
    for (const auto& r : rows) {
        JobSettings s;
        s.res(r.res);
        jobctl::JcContext* c = start(s, 5);
        EXPECT_EQ(state(c)->word[26], r.cell);
        EXPECT_EQ(state(c)->word[27], r.cell);
        const std::string out = finish(c);
                EXPECT_TRUE(Has(out, r.unit)) << r.res;
        const std::string dr = "\x1D" "2;" + std::to_string(r.res) + ";" + std::to_string(r.res) + "drE";
        EXPECT_TRUE(Has(out, dr)) << r.res;
        // The document's KWL lines come first, through the job-line generator.
        EXPECT_EQ(out.rfind("@KWL SE LA=TAVLIN\n", 0), 0u);
        EXPECT_TRUE(Has(out, "\x1D" "rhE\x1D" "1;0mmE"));
        EXPECT_TRUE(Has(out, "\x1D" "9psE") || Has(out, "psE")) << out;
        EXPECT_TRUE(Has(out, "\x1D" "0poE\x1D" "1abP"));
        // The model's paper type 0 has no printer name: no paper-type command
        // (an empty one would leave the command without its name).
        EXPECT_FALSE(Has(out, "ptE")) << out;
        EXPECT_EQ(out.substr(out.size() - 12), "\x1D" "rhE\x1B\x01@KWL \n");
    }
}

TEST_F(MonoWrt, CompactListOnlyOnModelsThatTakeIt) {
    JobSettings s;
    std::string out = finish(start(s, 1));
        EXPECT_TRUE(Has(out, "\x1D" "54;1ec{ElGbGpGmvpGlnpGbzpGclpGbgpGenpGrrpGcapGrGeavpGefvpGdrpG"));
    out = finish(start(s, 5));
        EXPECT_FALSE(Has(out, "ec{E"));
    // A form-creation job: no reset, paper or orientation, and no compact mode.
    s.u16(702, 2);
    jobctl::JcContext* c = start(s, 1);
    monowrt::DsplStartPage(c, nullptr);
    EXPECT_EQ(monowrt::DsplBeginPath(c, nullptr), 1u);
    const uint8_t end[4] = {51, 0x08};
    monowrt::DsplEndPath(c, end);
    monowrt::DsplEndPage(c);
    out = finish(c);
    EXPECT_FALSE(Has(out, "rhE"));
    EXPECT_FALSE(Has(out, "poE"));
    EXPECT_FALSE(Has(out, "ec{E"));
    EXPECT_FALSE(Has(out, "ecE"));
    EXPECT_FALSE(Has(out, "\x0C"));
    EXPECT_TRUE(Has(out, "\x1D" "0bgpG\x1D" "enpG"));
    EXPECT_TRUE(Has(out, "\x1D" "0;0.12muE"));
}

TEST_F(MonoWrt, PathInCompactModeIsEnteredAndLeft) {
    JobSettings s;
    jobctl::JcContext* c = start(s, 1);
    monowrt::DsplStartPage(c, nullptr);
    const std::string before = output();
        monowrt::DsplBeginPath(c, nullptr);
    monowrt::DsplBeginPath(c, nullptr);  // nested: one bgpG
    const uint8_t end[4] = {51, 0x08};
    monowrt::DsplEndPath(c, end);
    EXPECT_EQ(output(), std::string("\x1D" "1;1ecE\x5F\x80", 9));
        monowrt::DsplEndPath(c, end);
    monowrt::DsplEndPage(c);
    const std::string out = output();
        // enpG, then the fill set-up in text form after leaving compact mode.
    EXPECT_EQ(out.substr(0, 2), "\xF9\xF0");
    EXPECT_TRUE(Has(out, "\x0C"));
    finish(c);
}

TEST_F(MonoWrt, EveryEndClearsTheStateAndAFailedStartLeavesNothing) {
    JobSettings s;
    for (int i = 0; i < 3; ++i) {
        jobctl::JcContext* c = start(s, 2);
        const uint8_t pen[16] = {97};
        monowrt::DsplSetPen(c, pen);
        const uint8_t clip[12] = {81, 0x01, 0, 0, 1, 0, 2, 0, 30, 0, 40, 0};
        monowrt::DsplSetClip(c, clip);
        if (i == 1) {
            EXPECT_NE(monowrt::DsplAbortDoc(c), 0u);
            EXPECT_EQ(c->state[2], 0u);
            EXPECT_EQ(monowrt::DsplEndDoc(c), 0u);  // nothing left to end
        } else {
            finish(c);
        }
        EXPECT_EQ(monowrt::DsplEndDoc(c), 0u);
            }
    // No job-line generator: the start fails before any byte and leaves no state.
    writeDataFile(std::string(kDefaultDataFile) + "SplResourceModule=DLVRES.DLL\nCompressModule=NVCOMP.DLL\n");
    jobctl::JcContext* c = context(s);
    EXPECT_EQ(monowrt::DsplStartDoc(c), 0u);
    EXPECT_EQ(c->state[2], 0u);
    EXPECT_EQ(output(), "");
    EXPECT_EQ(monowrt::DsplStartDoc(nullptr), 0u);
    EXPECT_EQ(monowrt::DsplEndDoc(nullptr), 0u);
}

TEST_F(MonoWrt, FirstPageSwitchAndOrigin) {
    JobSettings s;
    s.u16(700, 0x1000);
    jobctl::JcContext* c = start(s, 5);
    for (int i = 0; i < 3; ++i) {
        monowrt::DsplStartPage(c, nullptr);
        monowrt::DsplSetOrigin(c, 10, 20);
        monowrt::DsplEndPage(c);
    }
    std::string out = finish(c);
        size_t n = 0;
    for (size_t at = out.find("mfO"); at != std::string::npos; at = out.find("mfO", at + 1)) ++n;
    EXPECT_EQ(n, 1u);
    EXPECT_TRUE(Has(out, "\x1D" "1mfO"));
    s.u16(700, 0x3000);
    c = start(s, 5);
    for (int i = 0; i < 3; ++i) {
        monowrt::DsplStartPage(c, nullptr);
        monowrt::DsplEndPage(c);
    }
    out = finish(c);
    const size_t one = out.find("\x1D" "1mfO"), zero = out.find("\x1D" "0mfO");
    ASSERT_NE(zero, std::string::npos);
    EXPECT_LT(one, zero);
    EXPECT_EQ(out.find('\x0C', one), out.rfind('\x0C', zero));  // one page between them
}

}  // namespace

namespace {

// The page modules of rows 0, 1 and 3 print through the print module and
// keep their state in their own row's word.
TEST_F(MonoWrt, PageModuleStandInsPrintThroughThePrintModule) {
    for (int row : {0, 1, 3}) {
        JobSettings s;
        s.u16(0, 5);
        jobctl::JcContext* c = context(s);
        c->state[2] = 0x1234;  // another module's word stays as it is
        ASSERT_EQ(pagestub::StartDoc(c, row), 1u) << row;
        EXPECT_EQ(c->state[2], 0x1234u);
        auto* st = static_cast<monowrt::PageState*>(delvo::DwordToAddress(c->state[row]));
        ASSERT_NE(st, nullptr);
        EXPECT_EQ(st->word[26], 384u);
        EXPECT_GT(st->word[23], 0u);
        auto startPage = reinterpret_cast<jobctl::PFN_DsplStartPage>(delvo::DwordToAddress(st->word[3]));
        auto endPage = reinterpret_cast<jobctl::PFN_DsplDoc>(delvo::DwordToAddress(st->word[4]));
        auto origin = reinterpret_cast<jobctl::PFN_DsplSetOrigin>(delvo::DwordToAddress(st->word[16]));
        auto endDoc = reinterpret_cast<jobctl::PFN_DsplDoc>(delvo::DwordToAddress(st->word[1]));
        EXPECT_EQ(startPage(c, nullptr), 1u);
        EXPECT_EQ(origin(c, 5, 7), 1u);
        EXPECT_EQ(endPage(c), 1u);
        EXPECT_EQ(c->state[2], 0x1234u);
        EXPECT_NE(endDoc(c), 0u);
        EXPECT_EQ(c->state[row], 0u);
        EXPECT_EQ(c->state[2], 0x1234u);
        const std::string out = output();
        EXPECT_NE(out.find("\x0C"), std::string::npos);
        EXPECT_NE(out.find("loE"), std::string::npos);
        EXPECT_EQ(out.substr(out.size() - 12), "\x1D" "rhE\x1B\x01@KWL \n");
    }
}

}  // namespace

namespace {

TEST_F(MonoWrt, HalftoneToneCurvesCustomPaperAndOrientation) {
    JobSettings s;
    s.res(300).u16(722, 2).u16(724, 4);
    s.bits(658, 0x01 | 0x10).u16(680, 256).u16(36, 2);  // a custom size, landscape, orientation bit
    std::string out = finish(start(s, 5));
    EXPECT_TRUE(Has(out, "\x1D" "1;45;71htmE\x1D" "8;1ccr{E" + std::string("\0\0\x28\x1E\x46\x3C\x64\x64", 8)));
    // Custom sizes go in dots with the printable-area offset on both sides
    // (model C: 60 dots at 300 dpi), the length first in landscape.
    const size_t ps = out.find("psE");
    ASSERT_NE(ps, std::string::npos);
    const size_t gs = out.rfind('\x1D', ps);
    EXPECT_EQ(out.substr(gs + 1, ps - gs - 1), "-1;" + std::to_string(6800 + 2 * 60) + ";" + std::to_string(4800 + 2 * 60));
    EXPECT_TRUE(Has(out, "\x1D" "3poE"));  // landscape with the orientation bit: 2 + 1
    // Screen-table settings 0 and 3 send no tone curve.
    s.u16(724, 3);
    out = finish(start(s, 5));
    EXPECT_FALSE(Has(out, "ccr{E"));
}

TEST_F(MonoWrt, OverlayRunsOnlyWhenItsPlacementAsks) {
    JobSettings s;
    s.u16(702, 1);
    jobctl::JcContext* c = start(s, 5);
    monowrt::Priv* p = monowrt::PrivOf(c);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->storedForm, 0xFFFF);
    output();
    for (DWORD placement : {3u, 1u, 2u}) {
        p->placement = placement;
        monowrt::DsplFormOverlay(c, 0, 0, 0);  // page start
        const std::string start = output();
        monowrt::DsplFormOverlay(c, 10, 20, 1);  // page end
        const std::string end = output();
        EXPECT_EQ(start.find("smM") != std::string::npos, placement == 2) << placement;
        EXPECT_EQ(end.find("smM") != std::string::npos, placement == 1) << placement;
        if (placement == 1) {
            // Moved by the printable-area offset (120 dots at 600 dpi) and the origin, then back.
            EXPECT_TRUE(Has(end, "\x1D" "130;140loE\x1D" "0csE\x1D" "0bcI\x1D" "0sarG\x1D" "0;0smM\x1D" "2sarG\x1D"
                                 "120;120loE\x1D" "1csE\x1D" "2tsE"))
                << end;
        }
    }
    // A stored form makes the overlay entry do nothing.
    p->storedForm = 4;
    p->placement = 2;
    monowrt::DsplFormOverlay(c, 0, 0, 0);
    EXPECT_EQ(output(), "");
    finish(c);
}

}  // namespace

namespace {

NVOverlayPageInfo g_seenInfo;
WORD g_seenCount;
std::string g_formPath;

int SearchForm(NVOverlayPageInfo* info, WORD count, const WORD*, LONG, WORD* stored, LPSTR path) {
    g_seenInfo = *info;
    g_seenCount = count;
    std::snprintf(path, MAX_PATH, "%s", g_formPath.c_str());
    *stored = 0xFFFF;
    return 2;
}
const DelvoExport kFormExports[] = {{"NVSearchForm", 1, DelvoProc(&SearchForm)}};
const DelvoModuleTable kFormTable = {kFormExports, 1, nullptr, 0, nullptr, 0, nullptr};

TEST_F(MonoWrt, FormLookupDescribesThePageAndTheOverlayGoesDownOnce) {
    DelvoRegisterModule("NVOVLAY.DLL", &kFormTable);
    {
        FILE* f = fopen((dir_ + "/FORM0001.OVC").c_str(), "wb");
        fputs("FORMBYTES", f);
        fclose(f);
    }
    g_formPath = winDir() + "\\FORM0001.OVC";
    JobSettings s;
    s.u16(702, 1).u16(38, 256).u16(662, 2).u16(664, 850).u16(666, 1100).u16(676, 100);
    std::string out = finish(start(s, 5));
    DelvoRegisterModule("NVOVLAY.DLL", nullptr);
    // A user size in hundredths of an inch, in tenths of a millimetre.
    EXPECT_EQ(g_seenInfo.DocPaper.Width, 2159);
    EXPECT_EQ(g_seenInfo.DocPaper.Length, 2794);
    EXPECT_EQ(g_seenInfo.DocPaper.PaperId, 256);
    EXPECT_EQ(g_seenInfo.Orientation, 1);
    EXPECT_EQ(g_seenInfo.Zoom, 100);
    EXPECT_EQ(g_seenInfo.Resolution, 600);
    EXPECT_LE(g_seenCount, 10);
    const size_t down = out.find("\x1D" "0bmMFORMBYTES\x1D" "emM");
    EXPECT_NE(down, std::string::npos) << out;
    EXPECT_LT(down, out.find("\x1D" "1abP"));
}

}  // namespace
