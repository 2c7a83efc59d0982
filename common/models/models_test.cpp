/*
 * Builds each model's binary resources from its facts and checks them byte by byte: record sizes,
 * words at fixed offsets, the tables reached through NVModelTable and NVNextSource, the paper and
 * substitution tables, and the default devmode and property resources. Another group checks that
 * each model's facts agree with themselves and with the shared string and paper facts. The last
 * tests load resources and strings through a module table, first alone and then joined with a
 * deliverable's own table. At and Facts serve every test: one reads a value out of a byte vector,
 * the other picks a model by id.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>

#include "common/devmode.h"
#include "common/models/model_facts.h"
#include "common/models/model_resources.h"
#include "common/property.h"
#include "common/resources.h"
#include "common/models/model_fonts.h"

namespace {

// Copies sizeof(T) bytes with memcpy, so an odd offset such as 137 reads without any alignment
// demand; the caller keeps offset + sizeof(T) within b.
template <typename T>
T At(const std::vector<BYTE>& b, size_t offset)
{
    T v;
    std::memcpy(&v, b.data() + offset, sizeof v);
    return v;
}

// Searches NVAllModelFacts linearly; an unknown id throws, and gtest reports that as a failure of
// the calling test.
const ModelFacts& Facts(WORD id)
{
    for (const ModelFacts* m : NVAllModelFacts())
        if (m->id == id)
            return *m;
    throw std::runtime_error("no such model");
}

// Model-info records vary in size by model, while the default devmode and property resources have
// one size for every model.
TEST(ModelResources, RecordSizes)
{
    EXPECT_EQ(NVBuildModelInfo(Facts(1)).size(), 436u);
    EXPECT_EQ(NVBuildModelInfo(Facts(2)).size(), 446u);
    EXPECT_EQ(NVBuildModelInfo(Facts(5)).size(), 448u);
    EXPECT_EQ(NVBuildPaperTable().size(), 818u);
    for (const ModelFacts* m : NVAllModelFacts()) {
        EXPECT_EQ(NVBuildDefDevmodeResource(*m).size(), 1350u);
        EXPECT_EQ(NVBuildDefPropertyResource(*m).size(), 896u);
    }
}

TEST(ModelResources, DelvoAModelRecordAtItsOffsets)
{
    const std::vector<BYTE> r = NVBuildModelInfo(Facts(1));
    // Asserted rather than expected, so nothing below reads a record that the layout check
    // rejected.
    ASSERT_TRUE(NVCheckResourceLayout(NV_RT_MODELINFO, r.data(), static_cast<DWORD>(r.size())));
    struct Word {
        size_t offset;
        WORD value;
    } words[] = {
        {0, 256}, {2, 1}, {36, 600}, {38, 600}, {40, 120}, {42, 120}, {44, 120}, {46, 120},
        {48, 1800}, {50, 3000}, {52, 5100}, {54, 8400}, {56, 999}, {58, 10000}, {60, 6}, {62, 6},
        {64, 1}, {66, 9}, {68, 600}, {70, 1}, {72, 1026}, {74, 128}, {76, 0x6FDA}, {78, 0x2000},
        {80, 0x0001}, {82, 0}, {84, 1}, {86, 0x8101}, {88, 101}, {90, 2}, {92, 19}, {94, 0},
        {96, 3}, {98, 127}, {100, WORD(-990)}, {102, 990}, {104, WORD(-990)}, {106, 990}, {108, 5},
        {110, 5}, {112, 0}, {114, 990}, {116, 0}, {118, 990}, {120, 10}, {122, 10},
        {124, 0}, {126, 0}, {128, 2}, {130, 1}, {132, 1}, {134, 0},
        {144, 4}, {152, 23}, {156, 3}, {160, 1}, {168, 0}, {172, 0}, {180, 0}, {184, 5}, {188, 3}, {192, 3},
    };
    // A mismatch prints its byte offset, because the table alone does not say which entry failed.
    for (const Word& w : words)
        EXPECT_EQ(At<WORD>(r, w.offset), w.value) << "byte " << w.offset;
    EXPECT_STREQ(reinterpret_cast<const char*>(r.data() + 4), "Norva Delvo-A Advanced");
    EXPECT_EQ(At<DWORD>(r, 136), 4096u);
    EXPECT_EQ(At<DWORD>(r, 140), 0u);

    // NVModelTable turns a member of the record into a pointer into the same bytes, so r must stay
    // alive while these pointers are used.
    const NVModelInfo* m = reinterpret_cast<const NVModelInfo*>(r.data());
    const NVResolutionEntry* res = NVModelTable<NVResolutionEntry>(m, m->resolutions);
    const NVResolutionEntry expected[] = {{-4, 600, 1, 161}, {-4, 600, 0, 151}, {-3, 300, 1, 160}, {-3, 300, 0, 150}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(res[i].sCode, expected[i].sCode);
        EXPECT_EQ(res[i].wDpi, expected[i].wDpi);
        EXPECT_EQ(res[i].wZentrim, expected[i].wZentrim);
        EXPECT_EQ(res[i].wStringID, expected[i].wStringID);
    }
    const NVMemorySizeEntry* memory = NVModelTable<NVMemorySizeEntry>(m, m->memorySizes);
    std::vector<DWORD> sizes;
    for (int i = 0; i < 5; ++i)
        sizes.push_back(memory[i].dwKB);
    // The five sizes are in KB; the first equals the DWORD at byte 136.
    EXPECT_EQ(sizes, (std::vector<DWORD>{4096, 8192, 12288, 20480, 36864}));
    for (const ModelFacts* f : NVAllModelFacts()) {
        const std::vector<BYTE> rec = NVBuildModelInfo(*f);
        // Since 208 is a multiple of 4, the word at 186 must be even: 2 gives 212, which is
        // aligned, while 3 gives 214, which is not.
        EXPECT_EQ((208 + 2 * At<WORD>(rec, 186)) % 4, 0) << f->name;   // 32-bit table aligned
    }
    const WORD* levels = NVModelTable<WORD>(m, m->cmdLevels);
    EXPECT_EQ(levels[2], 3);
    const NVIdStringEntry* media = NVModelTable<NVIdStringEntry>(m, m->media);
    EXPECT_EQ(media[2].wID, 4);
    EXPECT_EQ(media[2].wStringID, 104);
    // Source entries are reached one after another with NVNextSource rather than by index; the
    // first is source 4 and the next is source 1.
    const NVPaperSourceEntry* src = NVModelTable<NVPaperSourceEntry>(m, m->stdSources);
    EXPECT_EQ(src->wSourceID, 4);
    EXPECT_STREQ(src->szKwlName, "MF");
    EXPECT_STREQ(src->szCode, "0;0");
    EXPECT_EQ(NVNextSource(src)->wSourceID, 1);
    // Index 22 is the 23rd entry, the same count as the word at byte 152.
    const NVPaperListEntry* papers = NVModelTable<NVPaperListEntry>(m, m->papers);
    EXPECT_EQ(papers[22].wPaperID, 256);   // the user size closes the list
}

// Checks only the fields where Delvo-B (id 2) and Delvo-C (id 5) part from Delvo-A; the remaining
// bytes are not compared.
TEST(ModelResources, ModelsDifferWhereGiven)
{
    const std::vector<BYTE> b = NVBuildModelInfo(Facts(2)), c = NVBuildModelInfo(Facts(5));
    // Only bit 0 is tested, so other flags in the word may vary.
    EXPECT_EQ(At<WORD>(b, 82) & 1, 1);          // duplex unit built in
    EXPECT_EQ(At<WORD>(b, 98), 119);
    EXPECT_EQ(At<WORD>(b, 90), 0);              // no printer-panel dialog
    EXPECT_EQ(At<DWORD>(b, 136), 8192u);
    EXPECT_EQ(At<WORD>(b, 168), 1);             // a standard output-tray list
    EXPECT_EQ(At<WORD>(c, 36), 1200);
    EXPECT_EQ(At<WORD>(c, 64), 7);
    EXPECT_EQ(At<WORD>(c, 72), 1027);
    EXPECT_EQ(At<WORD>(c, 78), 0xAC58);
    EXPECT_EQ(At<WORD>(c, 80), 0x0593);
    EXPECT_EQ(At<WORD>(c, 96), 5);
    EXPECT_EQ(At<WORD>(c, 98), 255);
    EXPECT_EQ(At<WORD>(c, 128), 3);
    EXPECT_EQ(At<DWORD>(c, 136), 16384u);
    EXPECT_EQ(At<DWORD>(c, 140), 65536u);
    EXPECT_EQ(At<WORD>(c, 144), 3);             // three resolution entries
    // Delvo-B's standard sources are 1, 7 and 3.
    const NVModelInfo* m = reinterpret_cast<const NVModelInfo*>(b.data());
    const NVPaperSourceEntry* s = NVModelTable<NVPaperSourceEntry>(m, m->stdSources);
    WORD ids[3];
    // Each pass reads a source and then steps to the next, so three passes visit the first three
    // entries.
    for (int i = 0; i < 3; ++i, s = NVNextSource(s))
        ids[i] = s->wSourceID;
    EXPECT_EQ(std::vector<WORD>(ids, ids + 3), (std::vector<WORD>{1, 7, 3}));
}

// User sizes in 0.1 mm and 0.01 inch, from dots, rounded.
TEST(ModelFactsTest, UserSizeLimitsConvertToTheGivenRanges)
{
    // Both lambdas round half up by adding dpi/2 before dividing, and 254 tenths of a millimetre
    // make an inch. For example, 1800 dots at 600 dpi give (300 + 457200) / 600 = 762 and (180000
    // + 300) / 600 = 300. WORD operands promote to int, so 65535 * 254 cannot overflow.
    auto mm = [](WORD dots, WORD dpi) { return (dpi / 2 + dots * 254) / dpi; };
    auto inch = [](WORD dots, WORD dpi) { return (dots * 100 + dpi / 2) / dpi; };
    // Each array holds minimum width, maximum width, minimum length and maximum length, in that
    // order.
    struct Case {
        WORD id;
        int mm[4], in[4];
    } cases[] = {
        {1, {762, 2159, 1270, 3556}, {300, 850, 500, 1400}},
        {5, {762, 2159, 1270, 3556}, {300, 850, 500, 1400}},
        {2, {900, 2159, 1480, 3556}, {354, 850, 583, 1400}},
    };
    for (const Case& c : cases) {
        const ModelFacts& m = Facts(c.id);
        EXPECT_EQ(mm(m.minWidth, m.resX), c.mm[0]) << c.id;
        EXPECT_EQ(mm(m.maxWidth, m.resX), c.mm[1]) << c.id;
        EXPECT_EQ(mm(m.minLength, m.resY), c.mm[2]) << c.id;
        EXPECT_EQ(mm(m.maxLength, m.resY), c.mm[3]) << c.id;
        EXPECT_EQ(inch(m.minWidth, m.resX), c.in[0]) << c.id;
        EXPECT_EQ(inch(m.maxWidth, m.resX), c.in[1]) << c.id;
        EXPECT_EQ(inch(m.minLength, m.resY), c.in[2]) << c.id;
        EXPECT_EQ(inch(m.maxLength, m.resY), c.in[3]) << c.id;
    }
}

// What one fact names, another must hold: defaults within the lists, every
// listed paper in the paper table, every display string present.
TEST(ModelFactsTest, EveryModelIsConsistentWithItself)
{
    auto hasString = [](UINT id) {
        auto s = NVStringFacts();
        return std::any_of(s.begin(), s.end(), [&](const NVStringFact& f) { return f.id == id; });
    };
    auto inPaperTable = [](WORD id) {
        auto p = NVPaperFacts();
        return std::any_of(p.begin(), p.end(), [&](const NVPaperFact& f) { return f.id == id; });
    };
    for (const ModelFacts* m : NVAllModelFacts()) {
        SCOPED_TRACE(m->name);
        EXPECT_LT(std::strlen(m->name), 32u);
        // A non-zero count means the default memory size is one of the listed sizes.
        EXPECT_TRUE(std::count(m->memorySizesKB.begin(), m->memorySizesKB.end(), m->defMemoryKB));
        bool defSource = false;
        // The default source must be among the standard sources; optional sources do not count.
        for (const NVSourceFact& s : m->stdSources) {
            defSource |= s.id == m->defSource;
            EXPECT_TRUE(hasString(s.stringId)) << s.id;
            EXPECT_LT(std::strlen(s.kwlName), 5u);
            EXPECT_LT(std::strlen(s.code), 5u);
        }
        EXPECT_TRUE(defSource);
        for (const NVSourceFact& s : m->optSources)
            EXPECT_TRUE(hasString(s.stringId)) << s.id;
        bool resolution = false;
        for (const NVResolutionFact& r : m->resolutions) {
            // The default resolution must match one entry on both code and dpi, not on either
            // alone.
            resolution |= r.code == m->resolutionCode && r.dpi == m->defResolutionDpi;
            EXPECT_TRUE(hasString(r.stringId)) << r.code;
        }
        EXPECT_TRUE(resolution);
        ASSERT_FALSE(m->papers.empty());
        // The user size (256) must close the list; the loop below stops before it, so it need not
        // be in the paper table or be the default.
        EXPECT_EQ(m->papers.back().paperId, 256);
        bool defPaper = false;
        for (size_t i = 0; i + 1 < m->papers.size(); ++i) {
            EXPECT_TRUE(inPaperTable(m->papers[i].paperId)) << m->papers[i].paperId;
            defPaper |= m->papers[i].paperId == m->defPaper;
        }
        EXPECT_TRUE(defPaper);
        for (const NVIdStringFact& e : m->media)
            EXPECT_TRUE(hasString(e.stringId));
        for (const NVIdStringFact& e : m->paperTypes)
            EXPECT_TRUE(hasString(e.stringId));
        for (const NVIdStringFact& e : m->optOutUnits)
            EXPECT_TRUE(hasString(e.stringId));
        for (const NVIdStringFact& e : m->stdTrays)
            EXPECT_TRUE(hasString(e.stringId));
        // The default devmode's output tray (1) stands in a non-empty standard list.
        if (!m->stdTrays.empty()) {
            EXPECT_EQ(m->stdTrays.front().id, 1);
        }
        for (const NVIdStringFact& e : m->fontCards)
            EXPECT_TRUE(hasString(e.stringId));
        // This check does not depend on m but sits inside the model loop, so a missing paper
        // string is reported once for each model.
        for (const NVPaperFact& p : NVPaperFacts())
            EXPECT_TRUE(hasString(p.stringId)) << p.id;
    }
}

// The table is a DWORD row count and a WORD, followed by 28-byte rows from byte 6: 6 + 29 * 28 =
// 818, the size checked in RecordSizes. Within a row the id is at +0, two WORDs sit at +2 and +4,
// name fields start at +6 and +13, a WORD is at +18 and DWORDs are at +20 and +24.
TEST(ModelResources, PaperTableRows)
{
    const std::vector<BYTE> t = NVBuildPaperTable();
    ASSERT_TRUE(NVCheckResourceLayout(NV_RT_PAPERTABLE, t.data(), static_cast<DWORD>(t.size())));
    EXPECT_EQ(At<DWORD>(t, 0), 29u);
    EXPECT_EQ(At<WORD>(t, 4), 1200);
    // Row 0: A4.
    EXPECT_EQ(At<WORD>(t, 6), 9);
    EXPECT_EQ(At<WORD>(t, 8), 2100);
    EXPECT_EQ(At<WORD>(t, 10), 2970);
    EXPECT_STREQ(reinterpret_cast<const char*>(t.data() + 12), "A4");
    EXPECT_STREQ(reinterpret_cast<const char*>(t.data() + 19), "14");
    EXPECT_EQ(At<WORD>(t, 24), 7);
    EXPECT_EQ(At<DWORD>(t, 26), 9440u);
    EXPECT_EQ(At<DWORD>(t, 30), 13552u);
    // The last row: paper 520 without names; a seven-letter name fills its field.
    const size_t last = 6 + 28 * 28;
    EXPECT_EQ(At<WORD>(t, last), 520);
    EXPECT_EQ(t[last + 6], 0);
    EXPECT_EQ(At<DWORD>(t, last + 24), 6512u);
    // Reads exactly six bytes of row 25's name field instead of reading up to a terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.data() + 6 + 25 * 28 + 6), 6), "A3PLUS");
}

// Each table is a WORD pair count followed by 2 * count terminated strings, so counting the zero
// bytes after the header checks that number: 17 pairs give 34. The first string is Arial and the
// last string ends at the final byte.
TEST(ModelResources, SubstitutionTables)
{
    for (auto [id, count, lastDevice] : {std::tuple{WORD(1026), 17, "Audrey Two SWC"},
                                         std::tuple{WORD(1027), 30, "CentSchlbook SWA"}}) {
        const std::vector<BYTE> s = NVBuildSubstTable(id);
        EXPECT_EQ(At<WORD>(s, 0), count);
        int strings = 0;
        for (size_t i = 2; i < s.size(); ++i)
            strings += s[i] == 0;
        EXPECT_EQ(strings, 2 * count);
        EXPECT_STREQ(reinterpret_cast<const char*>(s.data() + 2), "Arial");
        // The last string starts strlen + 1 bytes before the end: "Audrey Two SWC" has 14
        // characters, so it begins at size - 15.
        EXPECT_STREQ(reinterpret_cast<const char*>(s.data() + s.size() - 1 - std::strlen(lastDevice)), lastDevice);
    }
}

// The resource opens with two WORDs and then a DEVMODEW whose dmSize is 220, so the private part
// begins at 4 + 220 = 224 and runs to byte 1350.
TEST(ModelResources, DefaultDevmodeResource)
{
    for (const ModelFacts* m : NVAllModelFacts()) {
        SCOPED_TRACE(m->name);
        const std::vector<BYTE> d = NVBuildDefDevmodeResource(*m);
        ASSERT_TRUE(NVCheckResourceLayout(NV_RT_DEFDEVMODE, d.data(), static_cast<DWORD>(d.size())));
        EXPECT_EQ(At<WORD>(d, 0), 4);
        EXPECT_EQ(At<WORD>(d, 2), 222);
        const DEVMODEW* pub = reinterpret_cast<const DEVMODEW*>(d.data() + 4);
        EXPECT_EQ(pub->dmSpecVersion, 0x401);
        EXPECT_EQ(pub->dmSize, 220);
        EXPECT_EQ(pub->dmPaperSize, 9);
        EXPECT_EQ(pub->dmDefaultSource, static_cast<short>(m->defSource));
        EXPECT_EQ(std::u16string(pub->dmFormName), u"A4 210 x 297 mm");
        const size_t priv = 224;
        EXPECT_EQ(At<WORD>(d, priv + 0), m->optionFlags);
        EXPECT_EQ(At<WORD>(d, priv + 2), 1);
        EXPECT_EQ(At<WORD>(d, priv + 20), 2);
        EXPECT_EQ(At<WORD>(d, priv + 30), 2);
        EXPECT_EQ(At<WORD>(d, priv + 32), 24);
        EXPECT_EQ(At<WORD>(d, priv + 68), 9);
        EXPECT_EQ(At<WORD>(d, priv + 148), 3);
        EXPECT_EQ(At<WORD>(d, priv + 416), 0xFFFF);
        EXPECT_EQ(At<WORD>(d, priv + 418), 2);
        // Offsets past priv + 426 fall in a nested block whose string starts six bytes in.
        EXPECT_STREQ(reinterpret_cast<const char*>(d.data() + priv + 426 + 6), "Confidential");
        EXPECT_EQ(At<WORD>(d, priv + 426 + 266), 24);
        EXPECT_EQ(At<SHORT>(d, priv + 426 + 276), 25);
        EXPECT_EQ(At<DWORD>(d, priv + 972), 123456789u);
        EXPECT_EQ(At<WORD>(d, priv + 1062), 1);
        EXPECT_EQ(At<WORD>(d, priv + 1064), 4);
        EXPECT_EQ(At<WORD>(d, priv + 1072), 1);
        EXPECT_EQ(At<WORD>(d, priv + 1074), m->pathEncoding);
        EXPECT_EQ(At<SHORT>(d, priv + 1084), m->resolutionCode);
        // The model name is stored in UTF-16 at priv + 976 and is compared with the ASCII name
        // widened character by character.
        std::u16string name(reinterpret_cast<const char16_t*>(d.data() + priv + 976));
        EXPECT_EQ(name, std::u16string(m->name, m->name + std::strlen(m->name)));
    }
    // Beyond the loop, Delvo-C's first private word and its resolution code are checked against
    // fixed values.
    const std::vector<BYTE> c = NVBuildDefDevmodeResource(Facts(5));
    EXPECT_EQ(At<WORD>(c, 224), 0x00E9);
    EXPECT_EQ(At<SHORT>(c, 224 + 1084), -3);
}

TEST(ModelResources, DefaultPropertyResource)
{
    for (const ModelFacts* m : NVAllModelFacts()) {
        const std::vector<BYTE> p = NVBuildDefPropertyResource(*m);
        // The first WORD is the same for every model and the second is the model id; the default
        // memory appears twice, at bytes 20 and 24.
        EXPECT_EQ(At<WORD>(p, 0), 522);
        EXPECT_EQ(At<WORD>(p, 2), m->id);
        EXPECT_EQ(At<DWORD>(p, 20), m->defMemoryKB);
        EXPECT_EQ(At<DWORD>(p, 24), m->defMemoryKB);
        EXPECT_EQ(At<WORD>(p, 858), 9);
        EXPECT_EQ(At<WORD>(p, 860), 60);
        EXPECT_EQ(At<WORD>(p, 864), 1);
        EXPECT_EQ(At<WORD>(p, 892), 1);
    }
}

TEST(ModelResources, TableHoldsEveryResourceOnce)
{
    const DelvoModuleTable* t = NVModelResourceTable();
    ASSERT_NE(t, nullptr);
    // The first 3 counts the paper table and the two substitution tables; 3 * 3 counts three
    // resource types for each of three models; the font resources are added on top.
    EXPECT_EQ(t->resourceCount, 3u + 3u * 3u + NVFontResources().size());
    EXPECT_EQ(t->stringCount, 2 * NVStringFacts().size());
    HMODULE h = DelvoModuleFromTable("nvmodels_table.dll", t);
    for (WORD id : {1, 2, 5}) {
        for (WORD type : {NV_RT_MODELINFO, NV_RT_DEFDEVMODE, NV_RT_DEFPROPERTY}) {
            LPVOID r = NVGetResource(h, id, type);
            EXPECT_NE(r, nullptr) << type << "/" << id;
            // Each returned resource is released with GlobalFree.
            GlobalFree(r);
        }
    }
    for (auto [type, id] : {std::pair{NV_RT_PAPERTABLE, WORD(1025)}, std::pair{NV_RT_SUBSTTABLE, WORD(1026)},
                            std::pair{NV_RT_SUBSTTABLE, WORD(1027)}}) {
        LPVOID r = NVGetResource(h, id, type);
        EXPECT_NE(r, nullptr) << type << "/" << id;
        GlobalFree(r);
    }
    // Model id 3 has no record, so the lookup yields null.
    EXPECT_EQ(NVGetResource(h, 3, NV_RT_MODELINFO), nullptr);
}

TEST(ModelResources, JoinedWithADeliverablesOwnTable)
{
    static const BYTE ownBytes[] = {7, 7};
    static const DelvoResource ownResources[] = {{MAKEINTRESOURCEA(600), MAKEINTRESOURCEA(1), ownBytes, 2}};
    static const DelvoString ownStrings[] = {{500, u"Norva JAN-8"}};
    static const DelvoModuleTable own = {nullptr, 0, ownResources, 1, ownStrings, 1, nullptr};
    // Joins the deliverable's one resource and one string with the model table; a second call with
    // the same table returns the same pointer.
    const DelvoModuleTable* t = NVModuleTableWithModels(&own);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t, NVModuleTableWithModels(&own));   // made once
    HMODULE h = DelvoModuleFromTable("joined_test.dll", t);
    WCHAR buf[32];
    // 11 is the length of "Norva JAN-8", and 17 is the length of model string 18.
    EXPECT_EQ(NVLoadComString(h, 500, buf, 32), 11);
    EXPECT_EQ(NVLoadString(h, 18, buf, 32, TRUE), 17);
    LPVOID own600 = NVGetResource(h, 1, 600);
    EXPECT_NE(own600, nullptr);
    GlobalFree(own600);
    // The joined module also finds printer ids by model name.
    EXPECT_EQ(NVGetPrinterID(h, "Norva Delvo-C Advanced"), 5);
}

} // namespace
