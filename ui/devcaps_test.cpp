// DrvDeviceCapabilities for every capability index and model.
#include <cstring>
#include "ui_fixture.h"

namespace {

// Each ask opens the named printer afresh and passes the handle straight to DrvDeviceCapabilities.
class DevCaps : public UiFixture {
protected:
    DWORD ask(const std::string& printer, WORD index, void* out = nullptr, DEVMODEW* in = nullptr) {
        return DrvDeviceCapabilities(open(printer), nullptr, index, out, in);
    }
};

// Runs for P1, P2 and P5; the header numbers are the same for each, while fields, duplex and
// copies must match that model's document devmode and model info.
TEST_F(DevCaps, HeaderAndFixedAnswersForEveryModel) {
    for (int id : {1, 2, 5}) {
        const std::string p = "P" + std::to_string(id);
        SCOPED_TRACE(p);
        std::vector<BYTE> dm = docDevmode(p);
        EXPECT_EQ(ask(p, DC_FIELDS), DM(dm)->dmFields);
        EXPECT_EQ(ask(p, DC_SIZE), 188u);
        EXPECT_EQ(ask(p, DC_EXTRA), 1128u);
        EXPECT_EQ(ask(p, DC_VERSION), 0x320u);
        EXPECT_EQ(ask(p, DC_DRIVER), 0x63Du);
        EXPECT_EQ(ask(p, DC_DUPLEX), DWORD(LONG(DM(dm)->dmDuplex)));
        EXPECT_EQ(ask(p, DC_ORIENTATION), 90u);
        EXPECT_EQ(ask(p, DC_COPIES), model(id)->wMaxCopies);
        EXPECT_EQ(ask(p, DC_TRUETYPE), 0u);
        // The buffer starts non-empty so that clearing its first character can be seen.
        WCHAR dep[4] = {u'x', u'x', 0, 0};
        EXPECT_EQ(ask(p, DC_FILEDEPENDENCIES, dep), 0u);
        EXPECT_EQ(dep[0], 0);
        // These indexes have no case in the switch, so each must give the fail value.
        for (WORD unanswered : {0, 13, 19, 40})
            EXPECT_EQ(ask(p, unanswered), 0xFFFFFFFFu) << unanswered;
    }
}

TEST_F(DevCaps, NoPrinterNoAnswer) {
    // With no printer handle the entry point must answer with the fail value, not a count.
    EXPECT_EQ(DrvDeviceCapabilities(nullptr, nullptr, DC_SIZE, nullptr, nullptr), 0xFFFFFFFFu);
}

TEST_F(DevCaps, ExtentsInTenthsOfMillimetres) {
    LONG out[2] = {};
    // For P1 the minimum is 762 by 1270 tenths of a millimetre and the maximum 2159 by 3556, the
    // length packed in the high word.
    EXPECT_EQ(ask("P1", DC_MINEXTENT, out), (1270u << 16) | 762u);
    EXPECT_EQ(out[0], 762);
    EXPECT_EQ(out[1], 1270);
    EXPECT_EQ(ask("P1", DC_MAXEXTENT, out), (3556u << 16) | 2159u);
    EXPECT_EQ(out[1], 3556);
}

TEST_F(DevCaps, PaperListsAgreeWithEachOtherAndTheFormBase) {
    for (int id : {1, 2, 5}) {
        const std::string p = "P" + std::to_string(id);
        const DWORD n = ask(p, DC_PAPERS);
        ASSERT_GT(n, 1u);
        EXPECT_EQ(ask(p, DC_PAPERSIZE), n);
        EXPECT_EQ(ask(p, DC_PAPERNAMES), n);
        // One extra entry preset to 0xABCD shows any write past the n entries.
        std::vector<WORD> ids(n + 1, 0xABCD);
        std::vector<POINT> sizes(n);
        std::vector<WCHAR> names(64 * n);
        ASSERT_EQ(ask(p, DC_PAPERS, ids.data()), n);
        ASSERT_EQ(ask(p, DC_PAPERSIZE, sizes.data()), n);
        ASSERT_EQ(ask(p, DC_PAPERNAMES, names.data()), n);
        EXPECT_EQ(ids[n], 0xABCD) << "nothing written past the list";
        // The user-defined size, id 256, must be the last row.
        EXPECT_EQ(ids[n - 1], 256) << "the user-defined size last";
        HANDLE h = open(p);
        NVFormBase* fb = NVGetFormBase(NVUiModule(), h, model(id));
        ASSERT_NE(fb, nullptr);
        // Each reported id must name a form-base row whose size and name match what was reported
        // at that index.
        for (DWORD i = 0; i < n; ++i) {
            const NVFormRow* row = NVFindForm(fb, ids[i]);
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(sizes[i].x, LONG(row->Width));
            EXPECT_EQ(sizes[i].y, LONG(row->Length));
            EXPECT_EQ(std::u16string((const char16_t*)&names[64 * i]), std::u16string((const char16_t*)row->Name));
        }
        GlobalFree(fb);
    }
}

TEST_F(DevCaps, BinsAndNamesStayAligned) {
    NVDeviceProperty prop = storeDefaultProperty("P1", 1);
    const NVModelInfo* m = model(1);
    // An installed optional source that the model's optional list lacks
    // keeps its slot; the one after it keeps its name.
    const NVPaperSourceEntry* opt = NVModelTable<NVPaperSourceEntry>(m, m->optSources);
    ASSERT_GT(m->optSources.count, 0);
    // Two optional sources: 99, taken as a source the model's optional list lacks, then that
    // list's first entry.
    prop.OptSourceCount = 2;
    prop.OptSources[0] = 99;
    prop.OptSources[1] = opt->wSourceID;
    // Sized as 64 WORD ids and 64 name slots of 24 WCHARs.
    std::vector<BYTE> bins(64 * 2), names(64 * 48);
    const DWORD n = NVEnumBins(bins.data(), &prop, m, DC_BINS);
    EXPECT_EQ(n, DWORD(m->stdSources.count) + 2);
    EXPECT_EQ(NVEnumBins(nullptr, &prop, m, DC_BINNAMES), n);
    NVEnumBins(names.data(), &prop, m, DC_BINNAMES);
    const WORD* ids = (const WORD*)bins.data();
    EXPECT_EQ(ids[n - 2], 99);
    EXPECT_EQ(ids[n - 1], opt->wSourceID);
    const WCHAR* slots = (const WCHAR*)names.data();
    // The unknown source's slot is empty, while the next slot still holds its own name, so ids and
    // names share an index.
    EXPECT_EQ(slots[(n - 2) * 24], 0);
    WCHAR expect[24] = {};
    NVLoadString(NVUiModule(), opt->wStringID, expect, 24, TRUE);
    EXPECT_EQ(std::u16string((const char16_t*)&slots[(n - 1) * 24]), std::u16string((const char16_t*)expect));
    // Rules out both strings being empty, which would make the comparison above pass trivially.
    EXPECT_NE(expect[0], 0);

    // Through the entry point: the model's standard sources first.
    EXPECT_EQ(ask("P5", DC_BINS), DWORD(model(5)->stdSources.count));
}

TEST_F(DevCaps, CallerDevmodeDecidesTheDuplexAnswer) {
    // The devmode is made consistent for simplex (quality set to the private resolution code,
    // duplex flag cleared), so the answer follows the caller's setting; DMDUP_SIMPLEX is 1.
    std::vector<BYTE> dm = docDevmode("P2");
    DM(dm)->dmPrintQuality = NVPriv(DM(dm))->ResolutionCode;
    DM(dm)->dmDuplex = DMDUP_SIMPLEX;
    NVPriv(DM(dm))->LayoutFlags &= ~NVLAYOUT_DUPLEX;
    EXPECT_EQ(ask("P2", DC_DUPLEX, nullptr, DM(dm)), 1u);
    // The caller's devmode is never written.
    std::vector<BYTE> before = dm;
    ask("P2", DC_FIELDS, nullptr, DM(dm));
    // Compares the whole buffer byte for byte, private part included.
    EXPECT_EQ(dm, before);
}

}  // namespace

namespace {

TEST_F(DevCaps, SavedCustomSizesJoinThePaperLists) {
    // Baseline count before any custom size is stored.
    const DWORD before = ask("P1", DC_PAPERS);
    HANDLE store = nullptr;
    ASSERT_EQ(NVTAGOpenTag(&store, driverFile("NVCPSSYS.DAT").c_str(), driverFile("NVCPSU%d.CPU").c_str()), 1);
    const BYTE mm[12] = {0, 0, 0xD0, 0x07, 0xB8, 0x0B, 0, 0, 1, 0, 0, 0};    // 2000 x 3000 (0.1 mm)
    const BYTE inch[12] = {0, 0, 0x20, 0x03, 0xE8, 0x03, 0, 0, 0, 0, 0, 0};  // 8.00 x 10.00 inch
    const int a = NVTAGSubInsert(store, mm, "Wide sheet", 12, NVTAG_KIND_CUSTOMPAPER);
    const int b = NVTAGSubInsert(store, inch, "Letterhead", 12, NVTAG_KIND_CUSTOMPAPER);
    NVTAGCloseTag(store);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);

    const DWORD n = ask("P1", DC_PAPERS);
    ASSERT_EQ(n, before + 2);
    std::vector<WORD> ids(n);
    std::vector<POINT> sizes(n);
    std::vector<WCHAR> names(64 * n);
    ask("P1", DC_PAPERS, ids.data());
    ask("P1", DC_PAPERSIZE, sizes.data());
    ask("P1", DC_PAPERNAMES, names.data());
    // Stored custom sizes appear as paper ids 1000 plus their record id, in insertion order, just
    // before the user-defined size 256.
    EXPECT_EQ(ids[n - 3], 1000 + a);
    EXPECT_EQ(ids[n - 2], 1000 + b);
    EXPECT_EQ(ids[n - 1], 256);
    EXPECT_EQ(sizes[n - 3].x, 2000);
    EXPECT_EQ(sizes[n - 3].y, 3000);
    // The inch record comes back in tenths of a millimetre: 8.00 inch gives 8*254 = 2032, and
    // 10.00 inch gives 2540.
    EXPECT_EQ(sizes[n - 2].x, 2032);
    EXPECT_EQ(sizes[n - 2].y, 2540);
    EXPECT_EQ(std::u16string((const char16_t*)&names[64 * (n - 2)]), u"Letterhead");

    // Master records are built-in and never merged.
    const NVTagFileRecord master[] = {{50, NVTAG_KIND_CUSTOMPAPER, "Shipped", mm, 12}};
    // A custom-paper record in the system file leaves the count unchanged.
    ASSERT_TRUE(NVTagWriteFile(driverFile("NVCPSSYS.DAT").c_str(), master, 1));
    EXPECT_EQ(ask("P1", DC_PAPERS), before + 2);
    // Without the store the lists are the spooler's and the model's again.
    DelvoRegisterModule("NVRECSTORE.DLL", nullptr);
    EXPECT_EQ(ask("P1", DC_PAPERS), before);
}

TEST_F(DevCaps, ACustomSizeNamedLongerThanAFormNameIsCut) {
    // A user file written by hand: its record's name runs to 200 characters,
    // where the store's own writer keeps 31.
    std::string file = "NVTG";
    // Appends the low n bytes of v in the machine's byte order, building the header field by
    // field.
    auto put = [&](DWORD v, size_t n) { file.append((const char*)&v, n); };
    put(1, 4);    // version
    put(1, 4);    // records
    put(9, 2);    // id
    put(NVTAG_KIND_CUSTOMPAPER, 2);
    put(200, 2);  // name length
    put(12, 4);   // data length
    file += std::string(200, 'L');
    const BYTE mm[12] = {0, 0, 0xD0, 0x07, 0xB8, 0x0B, 0, 0, 1, 0, 0, 0};  // 2000 x 3000 (0.1 mm)
    file.append((const char*)mm, sizeof mm);
    // Written as user file 0, matching the NVCPSU%d.CPU pattern the store opens.
    FILE* f = fopen((dir_ + "/NVCPSU0.CPU").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(file.data(), 1, file.size(), f);
    fclose(f);

    const DWORD n = ask("P1", DC_PAPERS);
    ASSERT_GE(n, 2u);
    std::vector<WORD> ids(n);
    std::vector<WCHAR> names(64 * n);
    ask("P1", DC_PAPERS, ids.data());
    ask("P1", DC_PAPERNAMES, names.data());
    // Record id 9 appears as paper id 1009, and its 200-character name is cut to 31 characters in
    // its name slot.
    EXPECT_EQ(ids[n - 2], 1009);
    EXPECT_EQ(std::u16string((const char16_t*)&names[64 * (n - 2)]), std::u16string(31, u'L'));
}

}  // namespace
