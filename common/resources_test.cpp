/*
 * Tests the resource readers against in-memory modules. Each test builds a module from typed,
 * numbered byte blobs and wide strings, or wraps the table of the three shipped models, and then
 * checks what the readers return. Fixture owns the blobs and hands pointers to them to
 * DelvoModuleFromTable, so it must be filled before Module is called. ModelRecord and AppendWords
 * build model-information records whose tables follow the header at word offsets. Copies from
 * NVGetResource are global blocks that the caller frees with GlobalFree, which ModelCopy does on
 * scope exit.
 */
#include "common/resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/helpers.h"
#include "common/models/model_resources.h"
#include "delvo/platform_config.h"

namespace {

// Wraps the shipped model resource table as a module; the tests look up model ids 1, 2 and 5 in
// it.
HMODULE ModelModule()
{
    return DelvoModuleFromTable("nvmodels_test.dll", NVModelResourceTable());
}

// A module made of the given resources and strings, for one test.
struct Fixture {
    // Owns the bytes of each added resource; the entries in resources point straight into these
    // vectors.
    std::vector<std::vector<BYTE>> blobs;
    // Entries handed to the module table, each with a numeric type and id plus a pointer and size
    // into blobs.
    std::vector<DelvoResource> resources;
    std::vector<DelvoString> strings;
    // Filled by Module from the vectors, so it holds only while the fixture lives and the vectors
    // do not grow again.
    DelvoModuleTable table = {};

    // Chainable. Type and id go in through MAKEINTRESOURCEA, so lookups use numeric ids. An empty
    // byte vector gives a zero-size entry, which the readers must report as missing.
    Fixture& Add(WORD type, WORD id, std::vector<BYTE> bytes)
    {
        // The reservation keeps the outer vector from reallocating for the first 64 blobs, so
        // data() pointers already stored in resources stay valid; one fixture must not add more
        // than 64.
        blobs.reserve(64);   // addresses stay put
        blobs.push_back(std::move(bytes));
        resources.push_back({MAKEINTRESOURCEA(type), MAKEINTRESOURCEA(id), blobs.back().data(),
                             static_cast<DWORD>(blobs.back().size())});
        return *this;
    }
    // Chainable; registers a wide string under a numeric string id.
    Fixture& String(UINT id, const WCHAR* text)
    {
        strings.push_back({id, text});
        return *this;
    }
    // Call only after every Add and String, because the table takes data() and size() of the
    // vectors at this moment and later pushes could move them.
    HMODULE Module(const char* name)
    {
        table.resources = resources.data();
        table.resourceCount = static_cast<DWORD>(resources.size());
        table.strings = strings.data();
        table.stringCount = static_cast<DWORD>(strings.size());
        return DelvoModuleFromTable(name, &table);
    }
};

// A model-information record with the given name and id, tables appended.
std::vector<BYTE> ModelRecord(WORD id, const char* name, size_t nameLen = 0)
{
    // Starts from a zeroed header, so every table count is 0 and the name field is zero-padded.
    std::vector<BYTE> r(sizeof(NVModelInfo), 0);
    NVModelInfo* m = reinterpret_cast<NVModelInfo*>(r.data());
    m->wModelID = id;
    // With nameLen 0 the length comes from strlen. No terminator is copied, so a name as long as
    // the field stays unterminated, as the id test needs.
    std::memcpy(m->szModelName, name, nameLen ? nameLen : std::strlen(name));
    return r;
}

// Recomputed from r on each use, because a pointer taken before push_back dangles once the vector
// grows.
NVModelInfo* Header(std::vector<BYTE>& r) { return reinterpret_cast<NVModelInfo*>(r.data()); }

// Writes the count as given, so a test can claim more entries than it supplies. The offset counts
// words from the end of the header: the first table appended gets 0, and after four words the next
// one gets 4.
void AppendWords(std::vector<BYTE>& r, NVTableRef NVModelInfo::*table, WORD count, std::initializer_list<WORD> words)
{
    (Header(r)->*table).count = count;
    (Header(r)->*table).offset = static_cast<WORD>((r.size() - sizeof(NVModelInfo)) / 2);
    // Count and offset are set before this loop because push_back may reallocate r. Words go in
    // low byte first.
    for (WORD w : words) {
        r.push_back(static_cast<BYTE>(w));
        r.push_back(static_cast<BYTE>(w >> 8));
    }
}

// ---- NVGetResource -----------------------------------------------------------

TEST(NVGetResource, CopiesTheResourceExactly)
{
    Fixture f;
    f.Add(600, 7, {1, 2, 3, 4, 5});
    HMODULE h = f.Module("getres.dll");
    // NVGetResource takes the id before the type.
    BYTE* copy = static_cast<BYTE*>(NVGetResource(h, 7, 600));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(GlobalSize(copy), 5u);
    EXPECT_EQ(std::vector<BYTE>(copy, copy + 5), (std::vector<BYTE>{1, 2, 3, 4, 5}));
    // The caller owns the copy and frees it.
    GlobalFree(copy);
}

TEST(NVGetResource, MissingEmptyOrShortResourcesGiveNone)
{
    // Each blob below is smaller than what it claims, so every lookup must give nothing rather
    // than a copy.
    auto model = ModelRecord(3, "Short");
    AppendWords(model, &NVModelInfo::resolutions, 2, {static_cast<WORD>(-4), 600, 0, 151});   // 2 entries, 1 present
    auto devmode = std::vector<BYTE>(1349, 0);   // the stored private part one byte short
    devmode[0] = 4;
    devmode[2] = 222;
    // Sized as a six-byte head plus a single 28-byte row.
    auto paper = std::vector<BYTE>(6 + 28, 0);
    paper[0] = 2;   // two rows claimed, one present
    Fixture f;
    // The 100-byte model record is too short for its header, and the 895-byte property is one byte
    // under the 896 bytes the property tests use.
    f.Add(600, 1, {})
        .Add(NV_RT_MODELINFO, 1, std::vector<BYTE>(100, 0))
        .Add(NV_RT_MODELINFO, 3, model)
        .Add(NV_RT_PAPERTABLE, NV_PAPERTABLE_ID, paper)
        .Add(NV_RT_DEFDEVMODE, 1, devmode)
        .Add(NV_RT_DEFPROPERTY, 1, std::vector<BYTE>(895, 0));
    HMODULE h = f.Module("shortres.dll");
    EXPECT_EQ(NVGetResource(h, 2, 600), nullptr);   // missing
    EXPECT_EQ(NVGetResource(h, 1, 600), nullptr);   // empty
    EXPECT_EQ(NVGetResource(h, 1, NV_RT_MODELINFO), nullptr);   // shorter than its header
    EXPECT_EQ(NVGetResource(h, 3, NV_RT_MODELINFO), nullptr);   // a table past the end
    // The head claims more rows than the bytes hold.
    EXPECT_EQ(NVGetResource(h, NV_PAPERTABLE_ID, NV_RT_PAPERTABLE), nullptr);
    EXPECT_EQ(NVGetResource(h, 1, NV_RT_DEFDEVMODE), nullptr);
    EXPECT_EQ(NVGetResource(h, 1, NV_RT_DEFPROPERTY), nullptr);
}

// NVCheckResourceLayout runs the size check alone on a raw buffer and its length, without a
// module.
TEST(NVCheckResourceLayout, VariableSourceEntriesMustFit)
{
    auto model = ModelRecord(4, "Sources");
    // One source entry whose count claims three values after it; only one is there.
    AppendWords(model, &NVModelInfo::stdSources, 1, {1, 0, 0, 0, 0, 0, 0, 3, 42});
    EXPECT_FALSE(NVCheckResourceLayout(NV_RT_MODELINFO, model.data(), static_cast<DWORD>(model.size())));
    // Four more bytes are two more words, so all three claimed values now lie inside the record.
    model.resize(model.size() + 4, 0);
    EXPECT_TRUE(NVCheckResourceLayout(NV_RT_MODELINFO, model.data(), static_cast<DWORD>(model.size())));
    // A null buffer of length 0 is refused.
    EXPECT_FALSE(NVCheckResourceLayout(NV_RT_MODELINFO, nullptr, 0));
}

// ---- NVGetPrinterID ------------------------------------------------------------

TEST(NVGetPrinterID, FindsTheThreeModelsByTheirFullNames)
{
    HMODULE h = ModelModule();
    EXPECT_EQ(NVGetPrinterID(h, "Norva Delvo-A Advanced"), 1);
    EXPECT_EQ(NVGetPrinterID(h, "Norva Delvo-B Advanced"), 2);
    // Ids are not consecutive: the third model answers 5.
    EXPECT_EQ(NVGetPrinterID(h, "Norva Delvo-C Advanced"), 5);
    // Only exact names match: other case, a missing suffix and a trailing space all fail, as do
    // the empty string and null.
    for (const char* name : {"norva delvo-a advanced", "Norva Delvo-A", "Norva Delvo-A Advanced ", "", "Delvo-D"})
        EXPECT_EQ(NVGetPrinterID(h, name), -1) << name;
    EXPECT_EQ(NVGetPrinterID(h, nullptr), -1);
}

// The search walks resource ids 1 to 55 and answers wModelID from the matching record, not the
// resource id.
TEST(NVGetPrinterID, TriesIdsOneTo55AndAnswersTheRecordsOwnId)
{
    Fixture f;
    // Id 55 is the last one tried and its record says 9; id 56 lies outside the range, so Beyond
    // is never found.
    f.Add(NV_RT_MODELINFO, 55, ModelRecord(9, "Last"))
        .Add(NV_RT_MODELINFO, 56, ModelRecord(56, "Beyond"))
        .Add(NV_RT_MODELINFO, 10, std::vector<BYTE>(20, 0));   // too short to hold a name
    // A name that fills all 32 bytes has no terminator in the record.
    const std::string full(32, 'N');
    f.Add(NV_RT_MODELINFO, 12, ModelRecord(12, full.c_str(), 32));
    HMODULE h = f.Module("ids.dll");
    EXPECT_EQ(NVGetPrinterID(h, "Last"), 9);
    EXPECT_EQ(NVGetPrinterID(h, "Beyond"), -1);
    // The match is bounded by the 32-byte field, so an unterminated full-width name still matches
    // while a 33-character name does not.
    EXPECT_EQ(NVGetPrinterID(h, full.c_str()), 12);
    EXPECT_EQ(NVGetPrinterID(h, (full + "N").c_str()), -1);
}

// ---- readers over the model data ------------------------------------------------

struct ModelCopy {
    // Owns the copy from NVGetResource; it is null if the model id has no record.
    NVModelInfo* m;
    explicit ModelCopy(WORD id) : m(static_cast<NVModelInfo*>(NVGetResource(ModelModule(), id, NV_RT_MODELINFO))) {}
    // Frees the copy on scope exit.
    ~ModelCopy() { GlobalFree(m); }
};

TEST(NVGetResDPI, FirstEntryWithTheCodeAndNoZentrim)
{
    ModelCopy a(1), c(5);
    ASSERT_TRUE(a.m && c.m);
    // Code -4 gives 600 dpi on model 1 and 1200 on model 5, so each model has its own resolution
    // list.
    EXPECT_EQ(NVGetResDPI(a.m, -4), 600);
    EXPECT_EQ(NVGetResDPI(a.m, -3), 300);
    // A code the model does not list gives 0.
    EXPECT_EQ(NVGetResDPI(a.m, -1), 0);
    EXPECT_EQ(NVGetResDPI(c.m, -4), 1200);
    EXPECT_EQ(NVGetResDPI(c.m, -3), 600);
    // A null model gives 0.
    EXPECT_EQ(NVGetResDPI(nullptr, -4), 0);
    // Only Zentrim entries for a code: none.
    auto r = ModelRecord(7, "Z");
    // This entry has the same code and dpi as a usable one, but its other two words make it a
    // Zentrim entry, which the lookup skips.
    AppendWords(r, &NVModelInfo::resolutions, 1, {static_cast<WORD>(-4), 600, 1, 161});
    EXPECT_EQ(NVGetResDPI(Header(r), -4), 0);
}

TEST(NVGetAdjustRatio, LargestRatioThatStillFits)
{
    // Results are in thousandths: 1000 × 1000 / 2000 = 500, and 1 over 3 rounds down to 333.
    EXPECT_EQ(NVGetAdjustRatio(2000, 1000), 500u);
    EXPECT_EQ(NVGetAdjustRatio(3, 1), 333u);
    EXPECT_EQ(NVGetAdjustRatio(1000, 1000), 1000u);
    EXPECT_EQ(NVGetAdjustRatio(1000, 3000), 3000u);
    // 7 × 0.714 = 4.998 still fits in 5, while 0.715 would give 5.005, so the answer is 714.
    EXPECT_EQ(NVGetAdjustRatio(7, 5), 714u);
    EXPECT_EQ(NVGetAdjustRatio(5000, 1), 0u);   // below a thousandth
    EXPECT_EQ(NVGetAdjustRatio(0, 10), 0u);     // nothing to fit
    // 1000 × 0xFFFFFFFF does not fit in 32 bits, and the test expects the result to stay at the
    // DWORD maximum.
    EXPECT_EQ(NVGetAdjustRatio(1, 0xFFFFFFFFu), 0xFFFFFFFFu);
}

TEST(NVGetMultibinStatus, InstalledTraysPickTheirStatusWords)
{
    // Two entries of three words: tray 3 with 11 and 12, and tray 5 with 21 and 22.
    auto r = ModelRecord(8, "Bins");
    AppendWords(r, &NVModelInfo::multibinTable, 2, {3, 11, 12, 5, 21, 22});
    const NVModelInfo* m = Header(r);
    // An 896-byte property, with the tray count at byte 760 and the tray ids from byte 762, as the
    // lambda writes them.
    BYTE prop[896] = {};
    // Clears the whole buffer first, so ids from an earlier call never linger.
    auto trays = [&](std::initializer_list<WORD> ids) {
        std::memset(prop, 0, sizeof prop);
        WORD count = static_cast<WORD>(ids.size());
        std::memcpy(prop + 760, &count, 2);
        WORD i = 0;
        for (WORD id : ids)
            std::memcpy(prop + 762 + 2 * i++, &id, 2);
    };
    trays({});
    // With no trays the answer comes from the flag alone: 1 for flag 1 and 99 for flag 0.
    EXPECT_EQ(NVGetMultibinStatus(m, prop, 1), 1);
    EXPECT_EQ(NVGetMultibinStatus(m, prop, 0), 99);
    trays({5});
    // Flag 1 picks the first status word of an entry and flag 0 the second.
    EXPECT_EQ(NVGetMultibinStatus(m, prop, 1), 21);
    EXPECT_EQ(NVGetMultibinStatus(m, prop, 0), 22);
    trays({2, 3, 5});   // the first installed tray with an entry decides
    EXPECT_EQ(NVGetMultibinStatus(m, prop, 1), 11);
    trays({2});         // trays, none in the table
    EXPECT_EQ(NVGetMultibinStatus(m, prop, 1), 0);
    EXPECT_EQ(NVGetMultibinStatus(m, prop, 0), 0);
    WORD tooMany = 500;   // the record holds ten ids; the count is cut there
    std::memcpy(prop + 760, &tooMany, 2);
    // Only ten ids are read, here 2 followed by zeros, and none is listed, so 0. Reading 500 ids
    // would run past the end of the 896-byte buffer.
    EXPECT_EQ(NVGetMultibinStatus(m, prop, 1), 0);
    // An empty multi-bin table (all three models): 0.
    ModelCopy a(1);
    trays({});
    EXPECT_EQ(NVGetMultibinStatus(a.m, prop, 1), 0);
    EXPECT_EQ(NVGetMultibinStatus(a.m, prop, 0), 0);
}

// ---- strings ---------------------------------------------------------------------

TEST(NVLoadString, FlagChoosesTheSet)
{
    // As the registered ids show, flag TRUE reads id + 10000 and FALSE reads id + 20000;
    // NVLoadComString uses its id unchanged.
    Fixture f;
    f.String(10007, u"A4 210 x 297 mm").String(20007, u"A4 210 x 297 mm (pt)").String(505, u"Norva NW-7");
    HMODULE h = f.Module("strings.dll");
    WCHAR buf[64];
    // Returns the character count without the terminator: 15.
    EXPECT_EQ(NVLoadString(h, 7, buf, 64, TRUE), 15);
    EXPECT_EQ(std::u16string(buf), u"A4 210 x 297 mm");
    EXPECT_EQ(NVLoadString(h, 7, buf, 64, FALSE), 20);
    EXPECT_EQ(std::u16string(buf), u"A4 210 x 297 mm (pt)");
    // A null buffer, a zero size or a missing id each give 0.
    EXPECT_EQ(NVLoadString(h, 7, nullptr, 64, TRUE), 0);
    EXPECT_EQ(NVLoadString(h, 7, buf, 0, TRUE), 0);
    EXPECT_EQ(NVLoadString(h, 8, buf, 64, TRUE), 0);
    EXPECT_EQ(NVLoadString(h, 7, buf, 3, TRUE), 2);   // cut to the buffer, terminated
    EXPECT_EQ(std::u16string(buf), u"A4");
    EXPECT_EQ(NVLoadComString(h, 505, buf, 64), 10);
    EXPECT_EQ(std::u16string(buf), u"Norva NW-7");
    EXPECT_EQ(NVLoadComString(h, 505, nullptr, 64), 0);
    EXPECT_EQ(NVLoadComString(h, 505, buf, 0), 0);
}

TEST(NVLoadString, ModelDataCarriesBothSets)
{
    HMODULE h = ModelModule();
    WCHAR buf[64];
    // In the shipped table both flags must give the same text for these ids.
    for (BOOL english : {TRUE, FALSE}) {
        ASSERT_GT(NVLoadString(h, 0, buf, 64, english), 0);
        EXPECT_EQ(std::u16string(buf), u"No Assignment");
        ASSERT_GT(NVLoadString(h, 7, buf, 64, english), 0);
        EXPECT_EQ(std::u16string(buf), u"A4 210 x 297 mm");
        ASSERT_GT(NVLoadString(h, 18, buf, 64, english), 0);
        EXPECT_EQ(std::u16string(buf), u"User Defined Size");
    }
    // Every id from 1 to 31 has a string in the TRUE set.
    for (UINT id = 1; id <= 31; ++id)
        EXPECT_GT(NVLoadString(h, id, buf, 64, TRUE), 0) << id;
}

// Resets the configuration after each test, so the language and code page set here do not carry
// into other tests.
class NVLangIsSupportTest : public ::testing::Test {
protected:
    void TearDown() override { delvo::config::ResetAll(); }
};

TEST_F(NVLangIsSupportTest, UserInterfaceServesPortugueseOnly)
{
    // Primary language 0x16 is served with any sublanguage, 0 included; every other primary
    // language tested is refused.
    struct Case {
        LANGID lang;
        BOOL served;
    } cases[] = {
        {MAKELANGID(0x16, 1), TRUE}, {MAKELANGID(0x16, 2), TRUE}, {MAKELANGID(0x16, 0), TRUE},
        {MAKELANGID(0x09, 1), FALSE}, {MAKELANGID(0x11, 1), FALSE}, {MAKELANGID(0x17, 0), FALSE},
    };
    for (const Case& c : cases) {
        delvo::config::SetUserLangID(c.lang);
        EXPECT_EQ(NVLangIsSupportUI(), c.served) << std::hex << c.lang;
    }
}

TEST_F(NVLangIsSupportTest, GraphicsLibrariesAlwaysLoadTheEnglishSet)
{
    // Even with a served user language, and under either code page, all three queries report no
    // support.
    delvo::config::SetUserLangID(MAKELANGID(0x16, 1));
    for (UINT cp : {1252u, 932u})
    {
        delvo::config::SetACP(cp);
        EXPECT_FALSE(NVLangIsSupportGfx());
        EXPECT_FALSE(NVLangIsSupport());   // this test links the graphics variant
        EXPECT_FALSE(NVLangIsSupportString());
    }
}

// ---- device-font string extents ----------------------------------------------------

std::vector<BYTE> Metrics(BYTE pitch, BYTE first, BYTE last, BYTE defChar, std::initializer_list<WORD> widths)
{
    // Zero-initialised, so every field not set below is 0.
    NVFontMetrics fm = {};
    fm.dfType = 0x80;
    fm.dfAscent = 40;
    fm.dfPixHeight = 50;
    fm.dfPitchAndFamily = pitch;
    fm.dfAvgWidth = 12;
    fm.dfMaxWidth = 30;
    fm.dfFirstChar = first;
    fm.dfLastChar = last;
    fm.dfDefaultChar = defChar;
    std::vector<BYTE> r(sizeof fm);
    std::memcpy(r.data(), &fm, sizeof fm);
    // The width words follow the header, low byte first.
    for (WORD w : widths) {
        r.push_back(static_cast<BYTE>(w));
        r.push_back(static_cast<BYTE>(w >> 8));
    }
    return r;
}

TEST(NVGetStringSize, SumsWidthsFromTheMetrics)
{
    Fixture f;
    // Proportional, 'A'..'C' plus one extra width; default character index 1 ('B').
    f.Add(NV_RT_FONTMETRICS, 24, Metrics(1, 'A', 'C', 1, {10, 20, 30, 5}))
        .Add(NV_RT_FONTMETRICS, 25, Metrics(0, 'A', 'C', 1, {}))
        .Add(NV_RT_FONTMETRICS, 26, Metrics(1, 'A', 'C', 1, {10, 20}))   // width table cut short
        .Add(NV_RT_FONTMETRICS, 27, std::vector<BYTE>(40, 0));
    HMODULE h = f.Module("fonts.dll");
    LONG w = -1, ht = -1, asc = -1;
    // ABC sums 10 + 20 + 30 = 60, and height and ascent come from dfPixHeight and dfAscent.
    ASSERT_TRUE(NVGetStringSize(h, 24, "ABC", &w, &ht, &asc));
    EXPECT_EQ(w, 60);
    EXPECT_EQ(ht, 50);
    EXPECT_EQ(asc, 40);
    ASSERT_TRUE(NVGetStringSize(h, 24, "AZa", &w, nullptr, nullptr));
    EXPECT_EQ(w, 10 + 20 + 20);   // outside the range: the default character's width
    ASSERT_TRUE(NVGetStringSize(h, 25, "ABCD", &w, nullptr, nullptr));
    EXPECT_EQ(w, 4 * 12);         // fixed pitch: the average width
    // An empty string measures 0 and still succeeds.
    ASSERT_TRUE(NVGetStringSize(h, 24, "", &w, nullptr, nullptr));
    EXPECT_EQ(w, 0);
    // Reset so that the failure cases can show w stays unchanged.
    w = -1;
    // The range 'A'..'C' needs more widths than the two given.
    EXPECT_FALSE(NVGetStringSize(h, 26, "A", &w, nullptr, nullptr));
    // A 40-byte blob of zeros is refused.
    EXPECT_FALSE(NVGetStringSize(h, 27, "A", &w, nullptr, nullptr));
    // No resource has id 99.
    EXPECT_FALSE(NVGetStringSize(h, 99, "A", &w, nullptr, nullptr));
    EXPECT_EQ(w, -1);   // outputs untouched on failure
}

} // namespace
