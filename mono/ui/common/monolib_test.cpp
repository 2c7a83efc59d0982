// The later-generation common library: strings and units, module keys,
// printer data, model lookup and the paper list.
#include <cstring>
#include <tuple>
#include "mono/ui/common/mono_fixture.h"

namespace {

TEST(MonoStrings, UnitsCopiesComparesAndLanguage)
{
    EXPECT_EQ(NVConvertMmInch(2100, 1), 827);
    EXPECT_EQ(NVConvertMmInch(827, 0), 2101);
    WCHAR dst[4] = {u'x', u'x', u'x', 0};
    EXPECT_EQ(NVWStrCopyN(dst, u"ab", 0), 1);   // n = 0 still copies one character
    EXPECT_EQ(dst[0], u'a');
    EXPECT_EQ(dst[1], u'x');
    EXPECT_EQ(NVWStrCopyN(dst, u"ab", 3), 3);
    EXPECT_EQ(WStr(dst), u"ab");
    EXPECT_EQ(NVStrCompareN("abc", "abd", 3), 1);
    EXPECT_EQ(NVStrCompareN("abc", "abd", 2), 0);
    EXPECT_EQ(NVStrCompareN("ab", "ab", 5), 3);   // both ended before n characters matched
    EXPECT_EQ(NVStrCompareNoCase("NORVA", "Norva"), 0);
    EXPECT_EQ(NVStrCompareNoCase("NORVA", "Norv"), 1);
    EXPECT_EQ(NVIntSqrt(150, 80), 109u);
    EXPECT_EQ(NVIntSqrt(0xFFFFFFFFu, 0xFFFFFFFFu), 0xFFFFFFFFu);

    WCHAR buf[8];
    EXPECT_EQ(NVLoadLangString(nullptr, 20, nullptr, 8, TRUE), 0);
    EXPECT_EQ(NVLoadLangString(nullptr, 20, buf, 0, TRUE), 0);

    delvo::config::SetUserLangID(0x0409);
    EXPECT_TRUE(NVIsUserLanguage(0x0009));    // no sublanguage: the primary language decides
    EXPECT_TRUE(NVIsUserLanguage(0x0409));
    EXPECT_FALSE(NVIsUserLanguage(0x0809));
    EXPECT_FALSE(NVIsUserLanguage(0x0411));
}

class MonoLib : public MonoFixture {};

TEST_F(MonoLib, ModuleKeysAreReadFromTheDataFileEveryTime)
{
    HANDLE h = open("W1");
    CHAR path[MAX_PATH] = {};
    ASSERT_TRUE(NVGetDriverModulePath(h, NVMOD_UIRESOURCE, path));
    EXPECT_EQ(std::string(path), winDir() + "\\DLVUIRES.DLL");
    EXPECT_FALSE(NVGetDriverModulePath(h, 4, path));      // kind without key
    EXPECT_FALSE(NVGetDriverModulePath(h, 1, nullptr));
    EXPECT_EQ(NVModuleKeyName(4), nullptr);
    EXPECT_STREQ(NVModuleKeyName(84), "UIResourceModuleHighend");

    writeDataFile("[User Mode Printer Driver Information]\nResourceModule=DLVRES.DLL\nTagFileModule=Error\n"
                  "UIResourceModule=LOW.DLL\n");
    EXPECT_FALSE(NVGetDriverModulePath(h, NVMOD_TAGFILE, path));   // the text Error is absent
    EXPECT_FALSE(NVGetDriverModulePath(h, NVMOD_FORM, path));
    char* msg = keep(NVGetMessageProgramPath(h));
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg[0], 0);

    // A high-end model takes kind 84 and never falls back to kind 22.
    static const DelvoModuleTable empty = {};
    DelvoRegisterModule("LOW.DLL", &empty);
    DelvoRegisterModule("HIGH.DLL", &empty);
    NVModelInfo500 m = *model(1);
    HMODULE low = NVLoadUiResourceModule(h, &m);
    EXPECT_NE(low, nullptr);
    NVCloseModule(low);
    m.miFlags81 |= NV500_F81_HIGH_END;
    EXPECT_EQ(NVLoadUiResourceModule(h, &m), nullptr);
    writeDataFile("[User Mode Printer Driver Information]\nUIResourceModuleHighend=HIGH.DLL\nUIResourceModule=LOW.DLL\n");
    HMODULE high = NVLoadUiResourceModule(h, &m);
    EXPECT_NE(high, nullptr);
    EXPECT_EQ(high, GetModuleHandleA("HIGH.DLL"));
    NVCloseModule(high);
    DelvoRegisterModule("LOW.DLL", nullptr);
    DelvoRegisterModule("HIGH.DLL", nullptr);

    CHAR name[MAX_PATH] = "C:\\drv\\model.dat";
    NVStripToFileName(name);
    EXPECT_STREQ(name, "model.dat");
}

TEST_F(MonoLib, ReadPrinterDataSizes)
{
    HANDLE h = open("W1");
    std::vector<BYTE> stored(900);
    for (size_t i = 0; i < stored.size(); ++i)
        stored[i] = BYTE(i * 7 + 1);
    struct Case {
        LPCWSTR name;
        DWORD size;
        LONG result;
        DWORD copied;   // bytes of the record replaced
    } cases[] = {
        {NV500_PROPERTY_VALUE, 600, 0, 600},
        {NV500_PROPERTY_VALUE, 900, 0, 853},
        {NV500_PROPERTY_VALUE, 4, ERROR_FILE_NOT_FOUND, 0},   // too short to be a record: missing
        {u"NVOther", 852, -1, 0},
        {u"NVOther", 853, 0, 853},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(SetPrinterDataW(h, (LPWSTR)c.name, REG_BINARY, stored.data(), c.size), 0u);
        std::vector<BYTE> out(NV500_PROPERTY_SIZE + 8, 0xEE);
        EXPECT_EQ(NVReadPrinterData(h, c.name, out.data()), c.result) << c.size;
        for (DWORD i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], i < c.copied ? stored[i] : 0xEE) << c.size << " byte " << i;
    }
    EXPECT_EQ(NVReadPrinterData(h, u"NVMissing", stored.data()), LONG(ERROR_FILE_NOT_FOUND));

    // A request's property: the model default with the stored bytes over it.
    ASSERT_EQ(SetPrinterDataW(h, (LPWSTR)NV500_PROPERTY_VALUE, REG_BINARY, stored.data(), 4), 0u);
    DeviceProperty500 p = {};
    ASSERT_TRUE(NVReadDeviceProperty(h, res_, 1, &p));
    DeviceProperty500 d = defProperty(1);
    EXPECT_EQ(std::memcmp(&p, &d, sizeof p), 0);
    ASSERT_EQ(SetPrinterDataW(h, (LPWSTR)NV500_PROPERTY_VALUE, REG_BINARY, stored.data(), 600), 0u);
    ASSERT_TRUE(NVReadDeviceProperty(h, res_, 1, &p));
    EXPECT_EQ(std::memcmp(&p, stored.data(), 600), 0);
    EXPECT_EQ(std::memcmp((BYTE*)&p + 600, (BYTE*)&d + 600, 253), 0);
    EXPECT_TRUE(NVHasWriteAccess(h));
}

TEST_F(MonoLib, ModelLookupAndRecords)
{
    for (int id : kMonoModels) {
        EXPECT_EQ(NVFindModelId(res_, kMonoModelNames[id]), id);
        WCHAR driver[33] = {};
        NVModelInfo500* m = keep(NVGetModelRecord(open("W" + std::to_string(id)), res_, driver));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->miModelId, id);
        EXPECT_EQ(WStr(driver), Wide(kMonoModelNames[id]));
    }
    // Only the fourth model is of the high-end class: its printers name the
    // high-end UI library to the form module.
    for (int id : kMonoModels) {
        EXPECT_EQ((model(id)->miFlags81 & NV500_F81_HIGH_END) != 0, id == 6) << id;
        char* ui = keep(NVGetUiModulePath(open("W" + std::to_string(id)), model(id)));
        ASSERT_NE(ui, nullptr) << id;
        EXPECT_EQ(std::string(ui), winDir() + (id == 6 ? "\\uimonoh.dll" : "\\uimono.dll")) << id;
    }
    // Ids 3 and 4 lie in the index's range without a record.
    EXPECT_EQ(NVFindModelId(res_, "Norva Delvo-Z"), -1);
    EXPECT_EQ(NVFindModelId(nullptr, "Norva Delvo-A Advanced"), -1);

    // A record whose list leaves it is refused.
    const NVModelInfo500* m = model(1);
    NVModelInfo500 broken = *m;
    EXPECT_FALSE(NVCheckModelRecord500(&broken, sizeof broken));
    broken.miMemoryList = 200;
    broken.miMemoryCount = 0x4000;
    EXPECT_FALSE(NVCheckModelRecord500(&broken, sizeof broken));

    const NVPaperTable500* t = paperTable();
    EXPECT_EQ(NVGetPaperTableItem(t, 9, 0, 0), (ULONG_PTR(2100) << 16) | 2970);
    EXPECT_EQ(NVGetPaperTableItem(t, 9, 2, 600), (ULONG_PTR(4720) << 16) | 6776);
    EXPECT_STREQ((const char*)NVGetPaperTableItem(t, 9, 3, 0), "A4");
    EXPECT_EQ(NVGetPaperTableItem(t, 9, 7, 0), 0u);
    EXPECT_EQ(NVGetPaperTableItem(t, 999, 0, 0), 0u);
    EXPECT_EQ(NVGetPaperTableItem(nullptr, 9, 0, 0), 0u);
}

// Each model's default devmode fits its own tables: the correction of a
// request keeps every default that the model's papers, sources, trays and
// resolutions allow.
TEST_F(MonoLib, EveryModelsDefaultsSurviveTheCorrection)
{
    for (int id : kMonoModels) {
        SCOPED_TRACE(id);
        const NVModelInfo500* m = model(id);
        const Devmode500 def = defDevmode(id);
        Devmode500 dm = def;
        correct(id, dm);
        EXPECT_EQ(dm.pub.dmPaperSize, def.pub.dmPaperSize);
        EXPECT_EQ(dm.pub.dmDefaultSource, def.pub.dmDefaultSource);
        EXPECT_EQ(dm.pub.dmPrintQuality, def.pub.dmPrintQuality);
        EXPECT_EQ(dm.pub.dmYResolution, def.pub.dmYResolution);
        EXPECT_EQ(dm.pub.dmCopies, 1);
        EXPECT_EQ(dm.priv.pvOutputBin, def.priv.pvOutputBin);
        EXPECT_EQ(dm.priv.pvResolutionY, def.priv.pvResolutionY);
        EXPECT_EQ(dm.priv.pvHtResolutionY, def.priv.pvHtResolutionY);
        EXPECT_EQ(dm.priv.pvMediaType, def.priv.pvMediaType);
        // Limits: the size range is a range; the largest copy count is kept.
        EXPECT_LT(NVModelWord500(m, m->miSizeRange, 0), NVModelWord500(m, m->miSizeRange, 2));
        EXPECT_LT(NVModelWord500(m, m->miSizeRange, 1), NVModelWord500(m, m->miSizeRange, 3));
        dm.pub.dmCopies = m->miMaxCopies;
        correct(id, dm);
        EXPECT_EQ(dm.pub.dmCopies, m->miMaxCopies);
    }
}

TEST_F(MonoLib, DefaultsAndSubstitutionWidened)
{
    Devmode500 dm = defDevmode(1);
    EXPECT_TRUE(NVIsDevmode500(&dm.pub));
    EXPECT_FALSE(NVLoadDefDevmode(res_, 3, &dm));
    BYTE* subst = (BYTE*)keep(NVLoadResourceData(res_, 1026, NV500_RT_SUBST));
    ASSERT_NE(subst, nullptr);
    WORD count;
    std::memcpy(&count, subst, 2);
    EXPECT_EQ(count, 17);
    EXPECT_EQ(WStr((const WCHAR*)(subst + 2)), u"Arial");
    EXPECT_EQ(WStr((const WCHAR*)(subst + 2 + 64)), u"Swiss721 SWM");
}

TEST_F(MonoLib, PaperListModelPapersFirstThenFormsThenUserSize)
{
    NVPaperList500* list = paperList(1);
    ASSERT_NE(list, nullptr);
    const NVModelInfo500* m = model(1);
    ASSERT_GE(list->count, 3);
    // The first entries follow the model's paper order.
    EXPECT_EQ(list->entries[0].paperId, NVModelWord500(m, m->miPaperList, 0));
    EXPECT_EQ(list->entries[0].formIndex, 9);   // A4: the form index is its place in the forms
    EXPECT_EQ(LONG(list->entries[0].width), 2100);
    EXPECT_EQ(LONG(list->entries[0].left), 50);
    EXPECT_EQ(WStr(list->entries[0].name), u"A4 210 x 297 mm");   // the model paper's display name
    const NVPaperEntry500& user = list->entries[list->count - 1];
    EXPECT_EQ(user.formIndex, NV500_USER_PAPER);
    EXPECT_EQ(LONG(user.width), 2100);
    EXPECT_EQ(WStr(user.name), u"User Defined Size");
    EXPECT_EQ(NVGetPaperKind(12, list), 12);
    EXPECT_EQ(NVGetPaperKind(1, list), 1);
    EXPECT_EQ(NVFindPaperEntry(list, 2), nullptr);   // Letter Small: Letter's place is taken
    EXPECT_EQ(NVGetPaperKind(44, list), NV500_USER_PAPER);   // A6: a form of no model paper
    EXPECT_EQ(NVFindPaperByName(list, u"A6"), 44);
    WORD w = 0, l = 0;
    EXPECT_TRUE(NVGetPaperSize(8, list, &w, &l));
    EXPECT_EQ(w, 2970);
    EXPECT_TRUE(NVIsPaperInList(1003, list, TRUE));
    EXPECT_TRUE(NVIsPaperInList(NV500_USER_PAPER, nullptr, FALSE));
    EXPECT_FALSE(NVIsPaperInList(2, list, FALSE));
    WORD zoom[2];
    EXPECT_TRUE(NVZoomFromPapers(list, 8, 9, zoom));
    EXPECT_EQ(zoom[0], 141);
    // Model papers come first, in model order, with no empty places.
    for (WORD i = 0; i < list->count; ++i)
        EXPECT_NE(list->entries[i].formIndex, 0) << i;

    Devmode500 dm = defDevmode(1);
    dm.pub.dmPaperSize = NV500_USER_PAPER;
    dm.pub.dmPaperWidth = 1234;
    dm.pub.dmPaperLength = 2345;
    NVSetCustomPaperEntry(list, &dm.pub);
    EXPECT_EQ(LONG(list->entries[list->count - 1].width), 1234);
}

TEST_F(MonoLib, PaperListOfFourHundredFormsHoldsTwoHundredFiftyFiveAndTheUserSize)
{
    HANDLE h = open("W1");
    for (int i = 0; i < 400; ++i) {
        std::u16string name = u"Form " + Wide(std::to_string(i));
        FORM_INFO_1W f = {};
        f.pName = (LPWSTR)name.c_str();
        f.Size = {200000 + i * 10, 290000};
        f.ImageableArea = {0, 0, f.Size.cx, f.Size.cy};
        ASSERT_TRUE(AddFormW(h, 1, (LPBYTE)&f));
    }
    NVPaperList500* list = paperList(1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 256);
    EXPECT_EQ(list->entries[255].formIndex, NV500_USER_PAPER);
}

TEST_F(MonoLib, PaperListSmallFormsAndMoreModelPapersThanForms)
{
    HANDLE h = open("W1");
    // Below the model's minimum: out; B4 (257 x 364 mm) is always in.
    for (auto [name, cx, cy] : {std::tuple{u"Tiny", 50000, 50000}, std::tuple{u"Narrow", 70000, 300000}}) {
        FORM_INFO_1W f = {};
        f.pName = (LPWSTR)name;
        f.Size = {cx, cy};
        f.ImageableArea = {0, 0, cx, cy};
        ASSERT_TRUE(AddFormW(h, 1, (LPBYTE)&f));
    }
    NVPaperList500* list = paperList(1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(NVFindPaperByName(list, u"Tiny"), 0);
    EXPECT_EQ(NVFindPaperByName(list, u"Narrow"), 0);
    EXPECT_EQ(NVGetPaperKind(12, list), 12);

    // A model of 60 papers against the printer's 46 forms: the list is
    // sized from what it holds (AddressSanitizer watches the writes).
    DWORD size = 0;
    const BYTE* rec = NVResourceBytes500(res_, 1, NV500_RT_MODELINFO, &size);
    ASSERT_NE(rec, nullptr);
    std::vector<BYTE> big(rec, rec + size);
    const WORD at = WORD(big.size());
    const WORD ids[] = {515, 516, 517, 519, 9};
    for (int i = 0; i < 60; ++i) {
        const NVPaperRow500 r = {ids[i % 5], 1};
        big.insert(big.end(), (const BYTE*)&r, (const BYTE*)&r + 4);
    }
    NVModelInfo500* m = (NVModelInfo500*)big.data();
    m->miPaperCount = 61;
    m->miPaperList = at;
    ASSERT_TRUE(NVCheckModelRecord500(big.data(), DWORD(big.size())));
    NVPaperList500* l2 = keep(NVBuildPaperList(res_, h, m));
    ASSERT_NE(l2, nullptr);
    EXPECT_EQ(l2->entries[0].paperId, 9);   // the only model paper with a form
    EXPECT_EQ(l2->entries[l2->count - 1].formIndex, NV500_USER_PAPER);
}

}  // namespace
