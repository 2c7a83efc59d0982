// The Windows 2000 device-data interface as an outside application calls
// it: a block of its own with the job's devmode in two parts, item codes,
// records and result codes.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include "delvo/handles.h"
#include "delvo/spooler_admin.h"
#include "devdata500.h"
#include "uimono_fixture.h"

namespace {

const WORD kPub = 1000, kPriv = 1300;

class DevData500 : public UiMonoFixture {
protected:
    void SetUp() override
    {
        UiMonoFixture::SetUp();
        // The form module of this test's own driver directory (a copy, so
        // that it keeps its forms beside itself and not in the build's).
        const std::string link = dir_ + "/NVOVLAY.dll";
        std::filesystem::path real = std::filesystem::read_symlink(link);
        std::filesystem::remove(link);
        std::filesystem::copy_file(real, link);
    }
    // The caller's block: the corrected default devmode of the printer's
    // model, its two parts where the offset words say, a driver text and
    // the printer name.
    std::vector<BYTE> block(int modelId, const std::string& printer = "")
    {
        std::vector<BYTE> b(2048, 0);
        std::memcpy(&b[NVDD_BLOCK_DEVMODE_OFFSET], &kPub, 2);
        std::memcpy(&b[NVDD_BLOCK_PRIVATE_OFFSET], &kPriv, 2);
        std::strcpy((char*)&b[NVDD_BLOCK_DRIVINFO], "Delvo W2K");
        const std::string name = printer.empty() ? "W" + std::to_string(modelId) : printer;
        std::strcpy((char*)&b[NVDD_BLOCK_PRINTER], name.c_str());
        Devmode500 d = defDevmode(modelId);
        correct(modelId, d);
        put(b, d);
        return b;
    }
    static Devmode500 dm(const std::vector<BYTE>& b)
    {
        Devmode500 d;
        std::memcpy(&d.pub, &b[kPub], NV500_PUBLIC_SIZE);
        std::memcpy(&d.priv, &b[kPriv], NV500_PRIVATE_SIZE);
        return d;
    }
    static void put(std::vector<BYTE>& b, const Devmode500& d)
    {
        std::memcpy(&b[kPub], &d.pub, NV500_PUBLIC_SIZE);
        std::memcpy(&b[kPriv], &d.priv, NV500_PRIVATE_SIZE);
    }
    static void edit(std::vector<BYTE>& b, const std::function<void(Devmode500&)>& f)
    {
        Devmode500 d = dm(b);
        f(d);
        put(b, d);
    }
    void storeProperty(int modelId, const std::function<void(DeviceProperty500&)>& f)
    {
        DeviceProperty500 p = defProperty(modelId);
        f(p);
        ASSERT_EQ(NVWritePrinterData(open("W" + std::to_string(modelId)), NV500_PROPERTY_VALUE, &p, sizeof p), 0);
    }
    // The form index of a model paper id in the printer's paper list.
    WORD formOf(int modelId, WORD paperId)
    {
        const NVPaperList500* l = paperList(modelId);
        for (WORD i = 0; i < l->count; ++i)
            if (l->entries[i].paperId == paperId)
                return l->entries[i].formIndex;
        return 0;
    }
    static WORD w(const void* r, int at)
    {
        WORD v;
        std::memcpy(&v, (const BYTE*)r + at, 2);
        return v;
    }
    static DWORD d32(const void* r, int at)
    {
        DWORD v;
        std::memcpy(&v, (const BYTE*)r + at, 4);
        return v;
    }
    static ULONG_PTR addr(const void* p) { return ULONG_PTR(p); }
};

TEST_F(DevData500, EntryPointsWithoutAPrinter)
{
    std::vector<BYTE> b = block(1);
    BYTE info[40];
    std::memset(info, 0xEE, sizeof info);
    EXPECT_EQ(NVDD_GetDrivInfo(b.data(), nullptr), 34);
    EXPECT_EQ(NVDD_GetDrivInfo(nullptr, info), 0);
    // A driver text that runs on: 31 characters and the NUL, nothing past 34 bytes.
    std::memset(&b[NVDD_BLOCK_DRIVINFO], 'd', 400);
    EXPECT_EQ(NVDD_GetDrivInfo(b.data(), info), 34);
    EXPECT_EQ(w(info, 0), 32);
    EXPECT_EQ(std::strlen((const char*)info + 2), 31u);
    EXPECT_EQ(info[34], 0xEE);
    EXPECT_EQ(NVDD_GetOrgDevMode(nullptr, nullptr), 1);
    const std::pair<WORD, int> levels[] = {{10, 2},  {20, 2},  {30, 2},  {40, 2},  {60, 3},  {90, 3},  {120, 2},
                                           {130, 2}, {140, 2}, {150, 2}, {160, 3}, {170, 3}, {180, 3}, {190, 3},
                                           {202, 2}, {220, 3}, {230, 3}, {240, 3}, {250, 2}, {260, 2}, {270, 2},
                                           {280, 3}, {290, 3}, {300, 3}, {310, 3}, {0, -1},  {11, -1}, {200, -1}};
    for (auto [item, level] : levels)
        EXPECT_EQ(NVDD_GetCmdLevel(nullptr, item), level) << item;
}

TEST_F(DevData500, OpeningFailures)
{
    const std::vector<BYTE> good = block(1);
    WORD rec[200] = {};
    auto all = [&](std::vector<BYTE>& b, WORD item) {
        const int r = NVDD_GetRange(b.data(), item, rec);
        EXPECT_EQ(NVDD_GetData(b.data(), item, rec), r);
        EXPECT_EQ(NVDD_SetData(b.data(), item, 1), r);
        return r;
    };
    EXPECT_EQ(NVDD_GetRange(nullptr, NVDD_COPIES, rec), -2);
    EXPECT_EQ(NVDD_GetData(nullptr, NVDD_COPIES, rec), -2);
    EXPECT_EQ(NVDD_SetData(nullptr, NVDD_COPIES, 1), -2);
    std::vector<BYTE> b = good;
    EXPECT_EQ(NVDD_GetRange(b.data(), NVDD_COPIES, nullptr), -2);
    EXPECT_EQ(NVDD_GetData(b.data(), NVDD_COPIES, nullptr), -2);
    EXPECT_EQ(all(b, 11), -1) << "unknown item";

    struct Case {
        const char* what;
        std::function<void(std::vector<BYTE>&)> spoil;
        int rc;
    };
    const Case cases[] = {
        {"printer name without its NUL", [](std::vector<BYTE>& x) { std::memset(&x[NVDD_BLOCK_PRINTER], 'x', 260); }, -2},
        {"devmode of another size", [](std::vector<BYTE>& x) { x[kPub + 68] = 0; }, -2},   // dmSize
        {"private part of another size", [](std::vector<BYTE>& x) { x[kPub + 70] = 4; }, -2},  // dmDriverExtra
        {"devmode over the offset words",
         [](std::vector<BYTE>& x) {
             const WORD at = 300;
             std::memcpy(&x[NVDD_BLOCK_DEVMODE_OFFSET], &at, 2);
         },
         -2},
        {"private part over its own offset word",
         [](std::vector<BYTE>& x) {
             const WORD at = 100;
             std::memcpy(&x[NVDD_BLOCK_PRIVATE_OFFSET], &at, 2);
         },
         -2},
        {"no such printer", [](std::vector<BYTE>& x) { std::strcpy((char*)&x[NVDD_BLOCK_PRINTER], "Nobody"); }, -7},
    };
    for (const Case& c : cases) {
        b = good;
        c.spoil(b);
        EXPECT_EQ(all(b, NVDD_COPIES), c.rc) << c.what;
        EXPECT_EQ(all(b, 11), c.rc) << c.what << ": the block is judged before the item";
    }
    // The printer's resource module cannot be loaded: -7.
    b = good;
    DelvoFailModuleLoad("DLVRES.DLL", TRUE);
    EXPECT_EQ(all(b, NVDD_COPIES), -7);
    DelvoFailModuleLoad("DLVRES.DLL", FALSE);
    // A resource module without the printer's model record: -5.
    writeDataFile(std::string(kDefaultDataFile).replace(std::string(kDefaultDataFile).find("DLVRES.DLL"), 10,
                                                        "DLVUIRES.DLL"));
    EXPECT_EQ(all(b, NVDD_COPIES), -5);
    EXPECT_EQ(all(b, 11), -5);
    writeDataFile(kDefaultDataFile);
    EXPECT_EQ(NVDD_GetRange(b.data(), NVDD_ORIENT, rec), -1) << "orientation has no range";
}

TEST_F(DevData500, RangesOfEachModel)
{
    for (int id : kMonoModels) {
        SCOPED_TRACE(id);
        std::vector<BYTE> b = block(id);
        const NVModelInfo500* m = model(id);
        WORD list[300] = {};
        BYTE rec[64] = {};
        auto range = [&](WORD item) {
            std::memset(rec, 0, sizeof rec);
            std::memset(list, 0xFF, sizeof list);
            const DWORD a = delvo::AddressToDword(list);
            std::memcpy(rec + 4, &a, 4);
            return NVDD_GetRange(b.data(), item, rec);
        };
        ASSERT_EQ(range(NVDD_COPIES), 0);
        EXPECT_EQ(w(rec, 0), WORD(m->miMaxCopies));
        // Papers: the model's papers by their codes, then the user size.
        std::memset(rec, 0, sizeof rec);
        DWORD a = delvo::AddressToDword(list);
        std::memcpy(rec + 10, &a, 4);
        ASSERT_EQ(NVDD_GetRange(b.data(), NVDD_PAPERSIZE, rec), 0);
        EXPECT_EQ(w(rec, 8), m->miPaperCount);
        EXPECT_EQ(list[w(rec, 8) - 1], 256);
        EXPECT_EQ(list[0], NVModelWord500(m, m->miPaperList, 0)) << "a system paper is its own code";
        EXPECT_EQ(w(rec, 0), (NVSizeRange500(m, 2) * 254 + m->miBaseResX / 2) / m->miBaseResX);
        // Resolutions in dpi.
        ASSERT_EQ(range(NVDD_RESOLUTION), 0);
        EXPECT_EQ(w(rec, 0), m->miResCount);
        EXPECT_EQ(list[0], m->miBaseResX >> NVModelWord500(m, m->miResList, 0));
        // Thumbnails: the two-page duplex orders on duplex models.
        ASSERT_EQ(range(NVDD_THUMBNAIL), 0);
        EXPECT_EQ(w(rec, 0), (m->miFlags78 & NV500_F78_DUPLEX) ? 6 : 4);
        EXPECT_EQ(SHORT(list[5]), -2);
        // Offsets with the model's step.
        ASSERT_EQ(range(NVDD_OFFSET), 0);
        EXPECT_EQ(SHORT(w(rec, 0)), SHORT(NVModelWord500(m, m->miOffsetRange, 1)));
        EXPECT_EQ(SHORT(w(rec, 4)), SHORT(NVModelWord500(m, m->miOffsetRange, 0)));
        EXPECT_EQ(w(rec, 8), 5);
        EXPECT_EQ(range(NVDD_FUNCLEVEL), -3);
        // Print modes name their array at byte 6.
        std::memset(rec, 0, sizeof rec);
        a = delvo::AddressToDword(list);
        std::memcpy(rec + 6, &a, 4);
        ASSERT_EQ(NVDD_GetRange(b.data(), NVDD_PRINTMODE, rec), 0);
        EXPECT_EQ(list[0], 8);
        EXPECT_EQ(list[1], 4);
        // Features a model offers or not.
        EXPECT_EQ(range(NVDD_MEDIA), (m->miFlags84 & NV500_F84_PK) ? 0 : -3);
        EXPECT_EQ(range(NVDD_SHIFTPRINT), (m->miFlags79 & NV500_F79_OFFSET_STACK) ? 0 : -3);
        EXPECT_EQ(range(NVDD_STAPLE), (m->miFlags80 & NV500_F80_STAPLE) ? 0 : -3);
        EXPECT_EQ(range(NVDD_MULTIBIN), m->miMailboxUnitCount ? (id == 5 ? -2 : -2) : -2) << "no unit installed";
        ASSERT_EQ(range(NVDD_HALFTONE), 0);
        EXPECT_EQ(w(rec, 0), m->miImageLevel >= 6 ? 2 : 1);
    }
    // Duplex: 1 and the largest margin with a duplex built in (A) or the unit
    // installed; 0 without.
    BYTE rec[16] = {};
    std::vector<BYTE> b = block(1);
    ASSERT_EQ(NVDD_GetRange(b.data(), NVDD_DUPLEX, rec), 0);
    EXPECT_EQ(w(rec, 0), 1);
    EXPECT_EQ(w(rec, 4), WORD(model(1)->miMaxBindMargin));
    b = block(2);
    ASSERT_EQ(NVDD_GetRange(b.data(), NVDD_DUPLEX, rec), 0);
    EXPECT_EQ(w(rec, 0), 0);
    EXPECT_EQ(w(rec, 6), 0);
    storeProperty(2, [](DeviceProperty500& p) { p.dpOptionFlags |= NV500_PROP_DUPLEX; });
    ASSERT_EQ(NVDD_GetRange(b.data(), NVDD_DUPLEX, rec), 0);
    EXPECT_EQ(w(rec, 0), 1);
}

TEST_F(DevData500, OutputTraysAndMailboxes)
{
    // Delvo-C with its mailbox unit 372 (bins 1-10) installed.
    storeProperty(5, [](DeviceProperty500& p) {
        p.dpOutUnitCount = 1;
        p.dpOutUnitIds[0] = 372;
        p.dpOutTrayCount = 1;
        p.dpOutTrayIds[0] = 303;
        p.dpMailboxMode = 2;
    });
    std::vector<BYTE> b = block(5);
    WORD list[32] = {};
    BYTE rec[16] = {};
    const DWORD a = delvo::AddressToDword(list);
    std::memcpy(rec + 4, &a, 4);
    ASSERT_EQ(NVDD_GetRange(b.data(), NVDD_OUTPUTTRAY, rec), 0);
    EXPECT_EQ(w(rec, 0), 10) << "the unit's sorter copy limit";
    EXPECT_EQ(w(rec, 2), 3);
    EXPECT_EQ(list[2], 4) << "tray 303 is code 4";
    ASSERT_EQ(NVDD_GetRange(b.data(), NVDD_MULTIBIN, rec), 0);
    EXPECT_EQ(w(rec, 0), 10);
    EXPECT_EQ(w(rec, 2), 3) << "the unit's mailbox trays 303-305";
    EXPECT_EQ(list[0], 2);
    EXPECT_EQ(list[2], 4);
    ASSERT_EQ(NVDD_GetData(b.data(), NVDD_MULTIBIN, rec), 0);
    EXPECT_EQ(w(rec, 0), 2);
    // Mode 1 with bins: the bits must be below 2 to the power of the limit.
    std::memset(rec, 0, sizeof rec);
    rec[0] = 1;
    const DWORD tooMany = 1u << 10, bins = 0x0201;
    std::memcpy(rec + 2, &tooMany, 4);
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_MULTIBIN, addr(rec)), -2);
    std::memcpy(rec + 2, &bins, 4);
    ASSERT_EQ(NVDD_SetData(b.data(), NVDD_MULTIBIN, addr(rec)), 0);
    EXPECT_EQ(dm(b).priv.pvMailboxBits, bins);
    DeviceProperty500 stored = {};
    ASSERT_EQ(NVReadPrinterData(open("W5"), NV500_PROPERTY_VALUE, &stored), 0);
    EXPECT_EQ(WORD(stored.dpMailboxMode), 1);
    // Without the right to administer the printer every call answers -3.
    delvo::spooler::hooks::DenyChanges(true);
    EXPECT_EQ(NVDD_GetRange(b.data(), NVDD_MULTIBIN, rec), -3);
    EXPECT_EQ(NVDD_GetData(b.data(), NVDD_MULTIBIN, rec), -3);
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_MULTIBIN, addr(rec)), -3);
    delvo::spooler::hooks::DenyChanges(false);
    // The user's mailbox bin through the tray item: code 3 writes the registry value.
    std::memset(rec, 0, sizeof rec);
    rec[0] = 3;
    const DWORD bin4 = 0x8;
    std::memcpy(rec + 2, &bin4, 4);
    storeProperty(5, [](DeviceProperty500& p) {
        p.dpOutUnitCount = 1;
        p.dpOutUnitIds[0] = 372;
        p.dpOutTrayCount = 2;
        p.dpOutTrayIds[0] = 302;
        p.dpOutTrayIds[1] = 305;
    });
    ASSERT_EQ(NVDD_SetData(b.data(), NVDD_OUTPUTTRAY, addr(rec)), 0);
    EXPECT_EQ(dm(b).priv.pvOutputBin, 302);
    EXPECT_EQ(NVGetMailboxFlag(open("W5")), 8);
    std::memset(rec, 0, sizeof rec);
    ASSERT_EQ(NVDD_GetData(b.data(), NVDD_OUTPUTTRAY, rec), 0);
    EXPECT_EQ(w(rec, 0), 3);
    EXPECT_EQ(d32(rec, 2), 8u);
    // Code 6 follows the installed unit: 372 gives 305.
    rec[0] = 6;
    ASSERT_EQ(NVDD_SetData(b.data(), NVDD_OUTPUTTRAY, addr(rec)), 0);
    EXPECT_EQ(dm(b).priv.pvOutputBin, 305);
    // Delvo-A has no tray 303: code 4 is refused and changes nothing.
    std::vector<BYTE> a1 = block(1), before = a1;
    rec[0] = 4;
    EXPECT_EQ(NVDD_SetData(a1.data(), NVDD_OUTPUTTRAY, addr(rec)), -2);
    EXPECT_EQ(a1, before);
    EXPECT_EQ(NVDD_GetRange(a1.data(), NVDD_MULTIBIN, rec), -2) << "no mailbox unit";
}

// Plain values: what a write stores and what a read answers.
TEST_F(DevData500, IntegerItems)
{
    struct Case {
        int model;
        WORD item;
        LONG value;
        int rc;
        std::function<bool(const Devmode500&)> holds;
    };
    const Case cases[] = {
        {1, NVDD_COPIES, 0, 0, [](const Devmode500& d) { return d.pub.dmCopies == 0; }},
        {1, NVDD_COPIES, 5000, 0, [](const Devmode500& d) { return d.pub.dmCopies == 5000; }},
        {1, NVDD_ORIENT, 2, 0, [](const Devmode500& d) { return d.pub.dmOrientation == 2; }},
        {1, NVDD_ORIENT, 3, 0, [](const Devmode500& d) { return d.pub.dmOrientation == 1; }},
        {1, NVDD_SOURCE, 7777, -2, nullptr},
        {1, NVDD_MEDIA, 1002, 0, [](const Devmode500& d) { return d.priv.pvPkValue == 2; }},
        {1, NVDD_MEDIA, 5, -2, nullptr},
        {5, NVDD_MEDIA, 1, -3, nullptr},
        {1, NVDD_FONTSUBS, 1, 0, [](const Devmode500& d) { return d.priv.pvFormFlags & 1; }},
        {1, NVDD_FONTSUBS, 2, -2, nullptr},
        {1, NVDD_RESOLUTION, 300, 0,
         [](const Devmode500& d) {
             return d.priv.pvResolutionX == 300 && d.priv.pvHtResolutionY == 300 && d.pub.dmPrintQuality == 300;
         }},
        {1, NVDD_RESOLUTION, 400, -2, nullptr},
        {1, NVDD_UPSIDEDOWN, 1, 0, [](const Devmode500& d) { return d.priv.pvLayoutFlags & NV500_LAYOUT_ROTATE; }},
        {1, NVDD_COLLATE, 1, 0, [](const Devmode500& d) { return d.priv.pvPosterFlags & NV500_POSTER_COLLATE; }},
        {2, NVDD_PAPERTYPE, 7, 0, [](const Devmode500& d) { return d.priv.pvMediaType == 4; }},
        {2, NVDD_PAPERTYPE, 11, -2, nullptr},
        {1, NVDD_PAPERTYPE, 1, -3, nullptr},
        {2, NVDD_SHIFTPRINT, 1, 0,
         [](const Devmode500& d) { return d.priv.pvOutputFlags & NV500_OUT_OFFSET_STACK; }},
        {1, NVDD_SHIFTPRINT, 1, -3, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.model << " item " << c.item << " value " << c.value);
        std::vector<BYTE> b = block(c.model);
        const std::vector<BYTE> before = b;
        ASSERT_EQ(NVDD_SetData(b.data(), c.item, ULONG_PTR(c.value)), c.rc);
        if (c.rc) {
            EXPECT_EQ(b, before) << "a refused write changes nothing";
            continue;
        }
        EXPECT_TRUE(c.holds(dm(b)));
        // Reading gives back the value (orientation 3 was ignored; paper kind and type by code).
        WORD rec[4] = {};
        ASSERT_EQ(NVDD_GetData(b.data(), c.item, rec), 0);
        if (c.item != NVDD_ORIENT)
            EXPECT_EQ(LONG(SHORT(rec[0])), c.item == NVDD_COPIES ? LONG(SHORT(c.value)) : c.value);
    }
    // Fields not marked in dmFields refuse reads and writes.
    std::vector<BYTE> b = block(1);
    edit(b, [](Devmode500& d) { d.pub.dmFields &= ~(DM_COPIES | DM_ORIENTATION); });
    WORD rec[4];
    EXPECT_EQ(NVDD_GetData(b.data(), NVDD_COPIES, rec), -2);
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_ORIENT, 2), -2);
    // Collate without the memory for it.
    storeProperty(5, [](DeviceProperty500& p) {
        p.dpMemory = 1024;
        p.dpOptionFlags &= ~NV500_PROP_HARDDISK;
    });
    b = block(5);
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_COLLATE, 1), -2);
    // Reads of values outside their tables answer -2.
    edit(b, [](Devmode500& d) { d.priv.pvMediaType = 12; });
    b = block(2);
    edit(b, [](Devmode500& d) { d.priv.pvMediaType = 12; });
    EXPECT_EQ(NVDD_GetData(b.data(), NVDD_PAPERTYPE, rec), -2);
    b = block(1);
    edit(b, [](Devmode500& d) { d.priv.pvPkValue = 9; });
    EXPECT_EQ(NVDD_GetData(b.data(), NVDD_MEDIA, rec), -2);
}

TEST_F(DevData500, PapersByCode)
{
    std::vector<BYTE> b = block(1);
    WORD rec[8] = {};
    // A4 (paper id 9, code 9) goes into dmPaperSize as its form index.
    rec[2] = 9;
    ASSERT_EQ(NVDD_SetData(b.data(), NVDD_PAPERSIZE, addr(rec)), 0);
    Devmode500 d = dm(b);
    EXPECT_EQ(WORD(d.pub.dmPaperSize), formOf(1, 9));
    EXPECT_EQ(d.pub.dmFields & DM_FORMNAME, 0u);
    EXPECT_EQ(WORD(d.priv.pvOutputPaper), formOf(1, 9));
    std::memset(rec, 0, sizeof rec);
    ASSERT_EQ(NVDD_GetData(b.data(), NVDD_PAPERSIZE, rec), 0);
    EXPECT_EQ(rec[0], 2100);
    EXPECT_EQ(rec[1], 2970);
    EXPECT_EQ(rec[2], 9);
    // The user size, in 0.1 mm.
    const WORD user[3] = {1500, 2500, 256};
    ASSERT_EQ(NVDD_SetData(b.data(), NVDD_PAPERSIZE, addr(user)), 0);
    d = dm(b);
    EXPECT_EQ(d.pub.dmPaperSize, 256);
    EXPECT_EQ(d.priv.pvCustomUnit, 1);
    EXPECT_EQ(d.priv.pvCustomWidth, 1500);
    EXPECT_EQ(d.pub.dmPaperLength, 2500);
    // The extended record.
    DWORD ex[9] = {1, 36};
    ASSERT_EQ(NVDD_GetData(b.data(), NVDD_PAPERSIZEEX, ex), 0);
    EXPECT_EQ(ex[2], 1500u);
    EXPECT_EQ(ex[8], 256u);
    const NVModelInfo500* m = model(1);
    EXPECT_EQ(ex[4], 1500u - (m->miMarginLeft + m->miMarginRight) * 254u / m->miBaseResX);
    DWORD bad[9] = {1, 32};
    EXPECT_EQ(NVDD_GetData(b.data(), NVDD_PAPERSIZEEX, bad), -2);
    // Codes of no model paper, and duplex off for a paper that cannot go duplex.
    const std::vector<BYTE> before = b;
    const WORD none[3] = {0, 0, 4444};
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_PAPERSIZE, addr(none)), -2);
    EXPECT_EQ(b, before);
    b = block(1);
    edit(b, [](Devmode500& x) {
        x.priv.pvLayoutFlags |= NV500_LAYOUT_DUPLEX;
        x.pub.dmDuplex = DMDUP_VERTICAL;
    });
    const WORD env[3] = {0, 0, 20};   // envelope #10, not duplex on class 0
    if (formOf(1, 20)) {
        ASSERT_EQ(NVDD_SetData(b.data(), NVDD_PAPERSIZE, addr(env)), 0);
        EXPECT_EQ(dm(b).priv.pvLayoutFlags & NV500_LAYOUT_DUPLEX, 0);
        EXPECT_EQ(dm(b).pub.dmDuplex, DMDUP_SIMPLEX);
    }
}

TEST_F(DevData500, ZoomAndOutputPaper)
{
    std::vector<BYTE> b = block(1);
    WORD rec[6] = {};
    rec[0] = 80, rec[3] = 9, rec[4] = 3, rec[5] = 1;   // fit onto A4 at 80 %, centred
    ASSERT_EQ(NVDD_SetData(b.data(), NVDD_ZOOM, addr(rec)), 0);
    Devmode500 d = dm(b);
    EXPECT_TRUE(d.priv.pvLayoutFlags & NV500_LAYOUT_FIT);
    EXPECT_TRUE(d.priv.pvLayoutFlags & NV500_LAYOUT_CENTRE);
    EXPECT_EQ(WORD(d.priv.pvOutputPaper), formOf(1, 9));
    std::memset(rec, 0, sizeof rec);
    ASSERT_EQ(NVDD_GetData(b.data(), NVDD_ZOOM, rec), 0);
    EXPECT_EQ(rec[0], 80);
    EXPECT_EQ(rec[3], 9);
    EXPECT_EQ(rec[4], 3);
    EXPECT_EQ(rec[5], 1);
    const WORD bad[][6] = {{30, 0, 0, 9, 3, 1}, {80, 0, 0, 9, 3, 2}, {80, 0, 0, 9, 5, 1}, {80, 0, 0, 4444, 1, 1}};
    for (const auto& r : bad) {
        const std::vector<BYTE> before = b;
        EXPECT_EQ(NVDD_SetData(b.data(), NVDD_ZOOM, addr(r)), -2);
        EXPECT_EQ(b, before);
    }
    // Off again: zoom 100 and the document paper.
    const WORD off[6] = {0, 0, 0, 0, 0, 0};
    ASSERT_EQ(NVDD_SetData(b.data(), NVDD_ZOOM, addr(off)), 0);
    d = dm(b);
    EXPECT_EQ(d.priv.pvLayoutFlags & NV500_LAYOUT_FIT, 0);
    EXPECT_EQ(d.priv.pvZoomX, 100);
    // A paper change with fit on recomputes the zoom; a document paper
    // missing from the list keeps 100 instead of dividing by nothing.
    b = block(1);
    const WORD fit[6] = {100, 0, 0, 9, 3, 3};
    ASSERT_EQ(NVDD_SetData(b.data(), NVDD_ZOOM, addr(fit)), 0);
    const WORD user[3] = {1050, 1485, 256};   // A6-sized user paper onto A4: 200 %
    ASSERT_EQ(NVDD_SetData(b.data(), NVDD_PAPERSIZE, addr(user)), 0);
    EXPECT_EQ(dm(b).priv.pvZoomX, 200);
    EXPECT_EQ(dm(b).priv.pvZoomY, 200);
}

TEST_F(DevData500, DuplexNupAndStaple)
{
    std::vector<BYTE> b = block(1);
    WORD rec[8] = {1, 1, 0, 0};   // duplex, bound at the top
    ASSERT_EQ(NVDD_SetData(b.data(), NVDD_DUPLEX, addr(rec)), 0);
    Devmode500 d = dm(b);
    EXPECT_TRUE(d.priv.pvLayoutFlags & NV500_LAYOUT_DUPLEX);
    EXPECT_EQ(d.pub.dmDuplex, DMDUP_HORIZONTAL);
    const WORD badMargin[4] = {1, 0, 15, 0};
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_DUPLEX, addr(badMargin)), -2);
    // Two-page duplex N-up (order -2): binding 1 in portrait.
    const SHORT nup[3] = {2, -2, 1};
    ASSERT_EQ(NVDD_SetData(b.data(), NVDD_THUMBNAIL, addr(nup)), 0);
    d = dm(b);
    EXPECT_EQ(d.priv.pvNupCode, 2);
    EXPECT_EQ(d.priv.pvNupBinding, 1);
    EXPECT_EQ(d.priv.pvBindingSide, 2);
    EXPECT_TRUE(d.priv.pvLayoutFlags & NV500_LAYOUT_FRAME);
    SHORT got[3] = {};
    ASSERT_EQ(NVDD_GetData(b.data(), NVDD_THUMBNAIL, got), 0);
    EXPECT_EQ(got[0], 2);
    EXPECT_EQ(got[1], -2);
    const SHORT zero[3] = {0, 0, 0};
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_THUMBNAIL, addr(zero)), -2);
    const SHORT four[3] = {4, 3, 0};
    ASSERT_EQ(NVDD_SetData(b.data(), NVDD_THUMBNAIL, addr(four)), 0);
    EXPECT_EQ(dm(b).priv.pvNupOrder, 1);
    // Delvo-B without its duplex unit refuses duplex.
    b = block(2);
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_DUPLEX, addr(rec)), -2);

    // Staple on Delvo-B, portrait A4: the top position is refused (short edge
    // on top), left is taken; staple is reported on.
    b = block(2);
    WORD st[2] = {0, 3};
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_STAPLE, addr(st)), -2);
    st[1] = 4;
    ASSERT_EQ(NVDD_SetData(b.data(), NVDD_STAPLE, addr(st)), 0);
    EXPECT_EQ(st[0], 1);
    EXPECT_EQ(dm(b).priv.pvFinisherMode, 3);
    EXPECT_TRUE(dm(b).priv.pvOutputFlags & NV500_OUT_STAPLE);
    WORD read[2] = {};
    ASSERT_EQ(NVDD_GetData(b.data(), NVDD_STAPLE, read), 0);
    EXPECT_EQ(read[0], 1);
    EXPECT_EQ(read[1], 4);
    // A3 (a large paper) turns the sheet: left is refused, top taken.
    const WORD a3[3] = {0, 0, 8};
    if (formOf(2, 8)) {
        ASSERT_EQ(NVDD_SetData(b.data(), NVDD_PAPERSIZE, addr(a3)), 0);
        st[1] = 4;
        EXPECT_EQ(NVDD_SetData(b.data(), NVDD_STAPLE, addr(st)), -2);
        st[1] = 3;
        EXPECT_EQ(NVDD_SetData(b.data(), NVDD_STAPLE, addr(st)), 0);
    }
    // The user size cannot be stapled.
    const WORD user[3] = {1500, 2500, 256};
    ASSERT_EQ(NVDD_SetData(b.data(), NVDD_PAPERSIZE, addr(user)), 0);
    st[1] = 1;
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_STAPLE, addr(st)), -2);
}

TEST_F(DevData500, ModesHalftoneAndFunctionLevel)
{
    std::vector<BYTE> b = block(1);
    WORD pm[2] = {3, 4};
    edit(b, [](Devmode500& d) { d.priv.pvLayoutFlags |= NV500_LAYOUT_STAMP; });
    ASSERT_EQ(NVDD_SetData(b.data(), NVDD_PRINTMODE, addr(pm)), 0);
    EXPECT_EQ(dm(b).priv.pvGraphicsMode, 0);
    EXPECT_EQ(dm(b).priv.pvLayoutFlags & NV500_LAYOUT_STAMP, 0) << "the image page prints no watermark";
    pm[1] = 5;
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_PRINTMODE, addr(pm)), -2);
    // Halftone: monochrome jobs only.
    WORD ht[3] = {2, 3, 4};
    edit(b, [](Devmode500& d) { d.pub.dmColor = DMCOLOR_MONOCHROME; });
    ASSERT_EQ(NVDD_SetData(b.data(), NVDD_HALFTONE, addr(ht)), 0);
    WORD got[3] = {};
    ASSERT_EQ(NVDD_GetData(b.data(), NVDD_HALFTONE, got), 0);
    EXPECT_EQ(got[0], 2);
    EXPECT_EQ(got[1], 3);
    EXPECT_EQ(got[2], 4);
    edit(b, [](Devmode500& d) { d.pub.dmColor = DMCOLOR_COLOR; });
    EXPECT_EQ(NVDD_GetData(b.data(), NVDD_HALFTONE, got), -3);
    // Function level by the model's form capabilities (Delvo-A lists 1 and 5, not 2).
    BYTE fl[266] = {};
    const WORD level128 = 128, level256 = 256, level1024 = 1024;
    std::memcpy(fl + 264, &level128, 2);
    ASSERT_EQ(NVDD_SetData(b.data(), NVDD_FUNCLEVEL, addr(fl)), 0);
    EXPECT_EQ(dm(b).priv.pvOverlayOption, 1);
    std::memcpy(fl + 264, &level256, 2);
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_FUNCLEVEL, addr(fl)), -2);
    std::memcpy(fl + 264, &level1024, 2);
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_FUNCLEVEL, addr(fl)), -3);
    std::memset(fl, 0, sizeof fl);
    ASSERT_EQ(NVDD_GetData(b.data(), NVDD_FUNCLEVEL, fl), 0);
    EXPECT_EQ(w(fl, 264), 128);
    // Offsets: within the range and on the step.
    SHORT off[2] = {10, -20};
    ASSERT_EQ(NVDD_SetData(b.data(), NVDD_OFFSET, addr(off)), 0);
    EXPECT_EQ(dm(b).priv.pvTopOffset, 10);
    off[0] = 12;
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_OFFSET, addr(off)), -2);
    off[0] = 2000;
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_OFFSET, addr(off)), -2);
    // A record item without its record.
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_ZOOM, 0), -2);
}

TEST_F(DevData500, OverlayThroughTheFormModule)
{
    ASSERT_TRUE(CreateDirectoryA((winDir() + "\\NVFORMS").c_str(), nullptr));
    std::vector<BYTE> b = block(1);
    BYTE rec[300] = {};
    // No job mode: word 0 is 0, ext-overlay code 64.
    ASSERT_EQ(NVDD_GetData(b.data(), NVDD_OVERLAY, rec), 0);
    EXPECT_EQ(w(rec, 0), 0);
    ASSERT_EQ(NVDD_GetData(b.data(), NVDD_EXTOVERLAY, rec), 0);
    EXPECT_EQ(w(rec, 0), 64);
    // Mode 0 clears and takes the last form capability.
    edit(b, [](Devmode500& d) {
        d.priv.pvJobMode = 1;
        d.priv.pvFormId = 7;
    });
    std::memset(rec, 0, sizeof rec);
    ASSERT_EQ(NVDD_SetData(b.data(), NVDD_OVERLAY, addr(rec)), 0);
    EXPECT_EQ(dm(b).priv.pvJobMode, 0);
    EXPECT_EQ(dm(b).priv.pvFormId, 0u);
    EXPECT_EQ(dm(b).priv.pvOverlayOption, 5);
    // Mode 1 needs a name; a name the form module does not hold is declined
    // (answer 0, nothing chosen).
    rec[0] = 1;
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_OVERLAY, addr(rec)), -2);
    std::strcpy((char*)rec + 4, "FORM0042");
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_OVERLAY, addr(rec)), 0);
    EXPECT_EQ(dm(b).priv.pvJobMode, 0);
    // Creating a form (ext-overlay code 96) takes the next free number.
    std::memset(rec, 0, sizeof rec);
    rec[0] = 96;
    std::strcpy((char*)rec + 4, "LETTERHEAD");
    rec[266] = 3;
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_EXTOVERLAY, addr(rec)), -2) << "replace mode 1 or 2";
    rec[266] = 1;
    ASSERT_EQ(NVDD_SetData(b.data(), NVDD_EXTOVERLAY, addr(rec)), 0);
    EXPECT_EQ(dm(b).priv.pvJobMode, 2);
    EXPECT_EQ(dm(b).priv.pvFormId, 1u);
    // A held form: the job form (ordinal 8) and the form's details (ordinal 15).
    FILE* f = fopen((dir_ + "/NVFORMS/FORM0003.OVC").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("form", f);
    fclose(f);
    std::memset(rec, 0, sizeof rec);
    rec[0] = 1;
    std::strcpy((char*)rec + 4, "form0003");
    ASSERT_EQ(NVDD_SetData(b.data(), NVDD_OVERLAY, addr(rec)), 0);
    EXPECT_EQ(dm(b).priv.pvJobMode, 1);
    EXPECT_EQ(dm(b).priv.pvFormId, 3u);
    std::memset(rec, 0, sizeof rec);
    ASSERT_EQ(NVDD_GetData(b.data(), NVDD_OVERLAY, rec), 0);
    EXPECT_EQ(w(rec, 0), 4);
    EXPECT_EQ(w(rec, 2), 1) << "a command file";
    edit(b, [](Devmode500& d) { d.priv.pvJobMode = 2; });
    ASSERT_EQ(NVDD_GetData(b.data(), NVDD_EXTOVERLAY, rec), 0);
    EXPECT_EQ(w(rec, 0), 96);
    EXPECT_STREQ((const char*)rec + 4, "FORM0003");
    // Forms by number need a model that offers them (Delvo-B, not Delvo-A).
    std::memset(rec, 0, sizeof rec);
    rec[0] = 2;
    rec[2] = 3;
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_OVERLAY, addr(rec)), -2);
    // Without the form module: -7, nothing changed.
    DelvoFailModuleLoad("NVOVLAY.dll", TRUE);
    DelvoFailModuleLoad("NVOVLAY.DLL", TRUE);
    std::memset(rec, 0, sizeof rec);
    rec[0] = 96;
    std::strcpy((char*)rec + 4, "LETTERHEAD");
    rec[266] = 1;
    const std::vector<BYTE> before = b;
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_EXTOVERLAY, addr(rec)), -7);
    EXPECT_EQ(b, before);
    DelvoResetTestHooks();
}

TEST_F(DevData500, WatermarkByName)
{
    // A watermark of the printer's store.
    NVTagBinding500 t = {};
    ASSERT_TRUE(NVBindTagStore(&t, open("W2")));
    HANDLE store = NVOpenTagStore(&t, open("W2"), 1);
    ASSERT_NE(store, nullptr);
    NVStampMark500 mark = {};
    mark.wStampKind = 1;
    std::strcpy(mark.szStampString, "SECRET");
    ASSERT_GT(t.SubInsert(store, &mark, "Secret", sizeof mark, NV500_TAG_KIND_STAMP), 0);
    NVCloseTagStore(&t, store);
    FreeLibrary(t.module);

    std::vector<BYTE> b = block(2);
    edit(b, [](Devmode500& d) { d.priv.pvGraphicsMode = 0; });
    BYTE rec[320] = {};
    const SHORT fields[] = {1, 4, -10, 20, 60, 1, 70};
    std::memcpy(rec, fields, sizeof fields);
    std::strcpy((char*)rec + 14, "Secret");
    // Refused (an offset beyond 50): the job is as it was.
    const std::vector<BYTE> before = b;
    rec[4] = 60;
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_STAMPMARK, addr(rec)), -2);
    EXPECT_EQ(b, before) << "a refused watermark leaves the graphics mode alone";
    std::memcpy(rec, fields, sizeof fields);
    std::strcpy((char*)rec + 14, "Nobody");
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_STAMPMARK, addr(rec)), -2);
    std::strcpy((char*)rec + 14, "Secret");
    ASSERT_EQ(NVDD_SetData(b.data(), NVDD_STAMPMARK, addr(rec)), 0);
    const Devmode500 d = dm(b);
    EXPECT_TRUE(d.priv.pvLayoutFlags & NV500_LAYOUT_STAMP);
    EXPECT_EQ(d.priv.pvGraphicsMode, 2) << "a watermark needs journal printing";
    EXPECT_EQ(d.priv.pvStamp.wLocation, 2);
    EXPECT_EQ(d.priv.pvStamp.sOffsetX, -10);
    EXPECT_STREQ(d.priv.pvStamp.szStampString, "SECRET");
    std::memset(rec, 0, sizeof rec);
    ASSERT_EQ(NVDD_GetData(b.data(), NVDD_STAMPMARK, rec), 0);
    EXPECT_EQ(w(rec, 2), 4);
    EXPECT_EQ(w(rec, 12), 70);
    EXPECT_STREQ((const char*)rec + 14, "Secret");
    EXPECT_STREQ((const char*)rec + 54, "SECRET");
}

// Items that open the printer a second time answer -6 when that open fails,
// and -7 when the first one (the call's own) does.
TEST_F(DevData500, SecondHandleRefused)
{
    struct Case {
        const char* what;
        int model;
        WORD item;
        bool range;
        std::function<void()> before;
    };
    const Case cases[] = {
        // The tray item reads the user's mailbox bins of the printer for tray 302.
        {"output tray 302", 5, NVDD_OUTPUTTRAY, false,
         [this] {
             storeProperty(5, [](DeviceProperty500& p) {
                 p.dpOutUnitCount = 1;
                 p.dpOutUnitIds[0] = 372;
             });
         }},
        // The overlay range asks the form module; without it, the printer answers whether it is there.
        {"ext-overlay without the form module", 2, NVDD_EXTOVERLAY, true,
         [] { DelvoFailModuleLoad("NVOVLAY.dll", TRUE); }},
    };
    for (const Case& k : cases) {
        k.before();
        std::vector<BYTE> b = block(k.model);
        if (k.item == NVDD_OUTPUTTRAY)
            edit(b, [](Devmode500& d) { d.priv.pvOutputBin = 302; });
        BYTE rec[64] = {};
        auto call = [&] {
            return k.range ? NVDD_GetRange(b.data(), k.item, rec) : NVDD_GetData(b.data(), k.item, rec);
        };
        const DWORD before = DelvoPrinterOpenCount();
        ASSERT_EQ(call(), NVDD_OK) << k.what;
        const DWORD opens = DelvoPrinterOpenCount() - before;
        ASSERT_GE(opens, 2u) << k.what;
        DelvoFailNthPrinterOpen(opens);   // the last open of the call: the second handle
        EXPECT_EQ(call(), NVDD_NO_PRINTER) << k.what;
        DelvoFailNthPrinterOpen(1);
        EXPECT_EQ(call(), NVDD_NO_PROPERTY) << k.what;
        DelvoFailNthPrinterOpen(0);
        EXPECT_EQ(call(), NVDD_OK) << k.what;
        DelvoFailModuleLoad("NVOVLAY.dll", FALSE);
    }
}

}  // namespace
