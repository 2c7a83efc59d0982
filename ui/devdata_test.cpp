// The device-data interface item by item, as an outside application calls it.
#include <algorithm>
#include <cstring>
#include <memory>
#include "delvo/handles.h"
#include "delvo/testhooks.h"
#include "devdata.h"
#include "nt40/nt40.h"
#include "ui_fixture.h"

namespace {

// Exercises the device-data entry points (driver info, original devmode, command level, paper-id
// mapping, and the per-item read, write and range calls) the way an outside caller would. Each
// test builds a caller block with block(), passes it, alone or with a record, to an entry point,
// then checks the return code and the devmode and private fields through dm() and priv(). The
// codes seen are 0 for success, -1 for an unknown item, -2 for a bad argument, -3 for an item the
// model does not offer, -5 for a printer without a model, and -7 for a missing property, module or
// service. Before each test, SetUp stores default device properties for P1, P2 and P5.
// DevDataOptions also swaps in a UI module whose model-1 record adds output units, trays and a
// stapler, and restores the saved module in TearDown.
const WORD kDevmodeAt = 704;

// Fixture whose helpers all assume the caller block layout set by kDevmodeAt: header fields at the
// NVDD_BLOCK_* offsets, and the devmode starting at byte 704.
class DevData : public UiFixture {
protected:
    // The caller's block: the devmode the printer's document properties give,
    // the driver text and the printer name.
    std::vector<BYTE> block(const std::string& printer) {
        // The buffer is zero-filled, so the driver text and the printer name stay NUL-terminated,
        // and every header byte not written below reads as zero.
        std::vector<BYTE> b(kDevmodeAt + NVUiDevmodeSize(), 0);
        // Stores the 2-byte devmode offset (704) that the entry points follow to find the devmode.
        // dm() and priv() read at the same constant, so the two places always agree.
        std::memcpy(&b[NVDD_BLOCK_DEVMODE_OFFSET], &kDevmodeAt, 2);
        std::strcpy((char*)&b[NVDD_BLOCK_DRIVINFO], "Delvo device data");
        std::strcpy((char*)&b[NVDD_BLOCK_PRINTER], printer.c_str());
        std::vector<BYTE> dm = docDevmode(printer);
        // Sets the public print quality to the private resolution code before copying, so both
        // resolution fields in the block carry one value.
        DM(dm)->dmPrintQuality = NVPriv(DM(dm))->ResolutionCode;
        // The document devmode must fit in the NVUiDevmodeSize() bytes reserved after kDevmodeAt.
        std::memcpy(&b[kDevmodeAt], dm.data(), dm.size());
        return b;
    }
    // Views into the block's own copy of the devmode. Writes through them change what the next
    // entry-point call sees, and they stay valid because the vector is never resized.
    static DEVMODEW* dm(std::vector<BYTE>& b) { return (DEVMODEW*)&b[kDevmodeAt]; }
    static NVPrivate* priv(std::vector<BYTE>& b) { return NVPriv(dm(b)); }
    // SetData takes a record by address in its value argument, and this turns a pointer into that
    // integer.
    static ULONG_PTR addr(const void* p) { return ULONG_PTR(p); }
    // An array named inside a record: the record's 32-bit address field.
    static DWORD field(const void* p) { return delvo::AddressToDword(p); }

    // Each test starts with stored properties for P1, P2 and P5 only. A printer added later, such
    // as Bare, has none, which is what produces -7.
    void SetUp() override {
        UiFixture::SetUp();
        for (int id : {1, 2, 5})
            storeDefaultProperty("P" + std::to_string(id), id);
    }
};

// These calls need no model lookup: GetDrivInfo, GetOrgDevMode and GetCmdLevel with a null block,
// and _ChangePaperID with no block at all.
TEST_F(DevData, EntryPointsWithoutAPrinter) {
    std::vector<BYTE> b = block("P1");
    BYTE info[34] = {};
    // A null output buffer returns the size needed: 34 bytes, which is a 2-byte length word plus
    // the 32 bytes the text area takes.
    EXPECT_EQ(NVDD_GetDrivInfo(b.data(), nullptr), 34);
    // A null block returns 0 and writes nothing.
    EXPECT_EQ(NVDD_GetDrivInfo(nullptr, info), 0);
    EXPECT_EQ(NVDD_GetDrivInfo(b.data(), info), 34);
    // The first word holds 32, the text area's length, and the text starts at byte 2.
    EXPECT_EQ(info[0], 32);
    EXPECT_STREQ((const char*)info + 2, "Delvo device data");
    EXPECT_EQ(NVDD_GetOrgDevMode(b.data(), nullptr), 1);
    // Pairs of item and expected level. 10, 202 and 250 give level 2; 60, 230 and 310 give level
    // 3; 200, 201, 11 and 0 are unknown and give -1.
    const std::pair<WORD, int> levels[] = {{10, 2},  {60, 3},   {202, 2},  {230, 3}, {250, 2},
                                           {310, 3}, {200, -1}, {201, -1}, {11, -1}, {0, -1}};
    // The level depends only on the item, which is why a null block is accepted here.
    for (auto [item, level] : levels)
        EXPECT_EQ(NVDD_GetCmdLevel(nullptr, item), level) << item;
    // With direction 0, 66 maps to 257; direction 1 maps 257 back to 66. An id of 518 maps to 0,
    // and 9 passes through unchanged.
    EXPECT_EQ(_ChangePaperID(0, 66), 257);
    EXPECT_EQ(_ChangePaperID(1, 257), 66);
    EXPECT_EQ(_ChangePaperID(0, 518), 0);
    EXPECT_EQ(_ChangePaperID(0, 9), 9);
}

// Each refusal code, produced by the smallest change to an otherwise good block.
TEST_F(DevData, Refusals) {
    std::vector<BYTE> b = block("P1");
    WORD rec[64] = {};
    // -1: no such item.
    EXPECT_EQ(NVDD_GetData(b.data(), 11, rec), -1);
    EXPECT_EQ(NVDD_SetData(b.data(), 11, 1), -1);
    // ORIENT can be read and written but has no range, so GetRange treats it like an unknown item.
    EXPECT_EQ(NVDD_GetRange(b.data(), NVDD_ORIENT, rec), -1);
    // -2: a block whose devmode is not of this generation, or whose printer
    // name does not end within bounds.
    std::vector<BYTE> bad = b;
    // A dmDriverExtra that does not match this generation's private size makes the block invalid
    // before the item is looked at.
    dm(bad)->dmDriverExtra = 4000;
    EXPECT_EQ(NVDD_GetData(bad.data(), NVDD_COPIES, rec), -2);
    bad = b;
    // Fills every byte of the printer-name field with 'x', so no NUL falls within
    // NVDD_PRINTER_NAME_MAX.
    std::memset(&bad[NVDD_BLOCK_PRINTER], 'x', NVDD_PRINTER_NAME_MAX);
    EXPECT_EQ(NVDD_GetData(bad.data(), NVDD_COPIES, rec), -2);
    // ZOOM is written from a record, and a value of 0 is a null record address.
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_ZOOM, 0), -2) << "a record item needs its record";
    // -5: no model for the named printer.
    bad = b;
    std::strcpy((char*)&bad[NVDD_BLOCK_PRINTER], "Nobody");
    EXPECT_EQ(NVDD_GetData(bad.data(), NVDD_COPIES, rec), -5);
    // -7: a printer without a device property.
    delvo::spooler::PrinterSpec spec;
    spec.name = "Bare";
    spec.model = kModelNames[1];
    spec.port = "FILE:";
    ASSERT_TRUE(delvo::spooler::AddPrinter(spec));
    std::vector<BYTE> bare = block("Bare");
    EXPECT_EQ(NVDD_GetData(bare.data(), NVDD_COPIES, rec), -7);
}

// Each entry point checks in one order: block and record, then the printer
// (a write names a printer to change, so one that cannot be opened is a bad
// argument there and "no model" to a read), its model, its property, and
// only then the item.
TEST_F(DevData, OrderOfChecksPerEntryPoint) {
    // The same property-less printer as in Refusals, used for the Bare block kind.
    delvo::spooler::PrinterSpec spec;
    spec.name = "Bare";   // no device property
    spec.model = kModelNames[1];
    spec.port = "FILE:";
    ASSERT_TRUE(delvo::spooler::AddPrinter(spec));
    enum Entry { Range, Get, Set };
    // None passes a null block, Good is P1, Nobody is P1's block renamed to an unknown printer,
    // and Bare names the property-less printer.
    enum Block { None, Good, Nobody, Bare };
    struct Case {
        Entry entry;
        Block block;
        bool record;
        WORD item;
        int result;
    };
    // Some cases worth reading: {Range, Good, FUNCLEVEL} gives -3 because the item is known but P1
    // offers no range for it. {Get, Nobody, no record} gives -2 because the record check comes
    // before the printer. {Set, Nobody, ...} gives -2, not -5, because a write treats an unknown
    // printer as a bad argument.
    const Case cases[] = {
        {Range, None, true, 11, -2},         {Range, Good, false, 11, -2},     {Range, Nobody, true, 11, -5},
        {Range, Bare, true, 11, -7},         {Range, Good, true, 11, -1},      {Range, Good, true, NVDD_ORIENT, -1},
        {Range, Good, true, NVDD_FUNCLEVEL, -3}, {Range, Nobody, true, NVDD_COPIES, -5},
        {Get, None, true, 11, -2},           {Get, Good, false, 11, -2},       {Get, Nobody, true, 11, -5},
        {Get, Bare, true, 11, -7},           {Get, Good, true, 11, -1},        {Get, Good, true, 200, -1},
        {Get, Nobody, false, NVDD_COPIES, -2},
        {Set, None, true, 11, -2},           {Set, Nobody, true, 11, -2},      {Set, Nobody, true, NVDD_COPIES, -2},
        {Set, Bare, true, 11, -7},           {Set, Good, true, 11, -1},        {Set, Good, true, 201, -1},
        {Set, Good, false, NVDD_ZOOM, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("entry " + std::to_string(c.entry) + " block " + std::to_string(c.block) + " item " +
                     std::to_string(c.item));
        std::vector<BYTE> b = block(c.block == Bare ? "Bare" : "P1");
        if (c.block == Nobody)
            std::strcpy((char*)&b[NVDD_BLOCK_PRINTER], "Nobody");
        // A null block is tested separately from a block whose fields are bad.
        void* blk = c.block == None ? nullptr : b.data();
        WORD rec[64] = {};
        void* r = c.record ? rec : nullptr;
        const std::vector<BYTE> before = b;
        // For Set, the record goes as an address, so "no record" becomes the value 0.
        const int got = c.entry == Range ? NVDD_GetRange(blk, c.item, r)
                        : c.entry == Get ? NVDD_GetData(blk, c.item, r)
                                         : NVDD_SetData(blk, c.item, c.record ? addr(rec) : 0);
        EXPECT_EQ(got, c.result);
        // A byte-for-byte comparison shows that no refused call writes even part of its result
        // into the block.
        EXPECT_TRUE(b == before) << "a refused call changes nothing";
    }
}

// One scalar write followed by a read of the same item, on a fresh block for each case.
struct ScalarCase {
    const char* printer;
    WORD item;
    DWORD value;
    int setResult;
    int getResult;
    // Checked only when the read succeeds. When the write was refused, this is the default the
    // block already held.
    WORD readBack;   // when both succeed
};

TEST_F(DevData, ScalarItemsWriteThenRead) {
    // Reading the cases: ORIENT 5 returns 0 but stays 1. SOURCE 2 is an uninstalled optional
    // source. RESOLUTION accepts 300 but refuses 123 and keeps 600. COLLATE and PAPERTYPE give -3
    // on P1, and SHIFTPRINT gives -3 on P5, for both write and read. P5 offers COLLATE but refuses
    // 1 for lack of memory.
    const ScalarCase cases[] = {
        {"P1", NVDD_COPIES, 5000, 0, 0, 5000},
        {"P1", NVDD_COPIES, 0, 0, 0, 0},
        {"P1", NVDD_ORIENT, 2, 0, 0, 2},
        {"P1", NVDD_ORIENT, 5, 0, 0, 1},          // ignored
        {"P1", NVDD_SOURCE, 1, 0, 0, 1},
        {"P1", NVDD_SOURCE, 2, -2, 0, 1},         // optional source not installed
        {"P1", NVDD_SOURCE, 7, 0, 0, 7},
        {"P1", NVDD_FONTSUBS, 0, 0, 0, 0},
        {"P1", NVDD_FONTSUBS, 2, -2, 0, 1},
        {"P1", NVDD_RESOLUTION, 300, 0, 0, 300},
        {"P1", NVDD_RESOLUTION, 123, -2, 0, 600},
        {"P1", NVDD_UPSIDEDOWN, 1, 0, 0, 1},
        {"P1", NVDD_UPSIDEDOWN, 2, -2, 0, 0},
        {"P1", NVDD_COLLATE, 1, -3, -3, 0},
        {"P5", NVDD_COLLATE, 1, -2, 0, 0},       // too little memory for collation
        {"P1", NVDD_PAPERTYPE, 1, -3, -3, 0},
        {"P5", NVDD_SHIFTPRINT, 1, -3, -3, 0},
        {"P1", NVDD_MEDIA, 1, 0, 0, 1},
        {"P1", NVDD_MEDIA, 7, -2, 0, 1},
    };
    for (const ScalarCase& c : cases) {
        SCOPED_TRACE(std::string(c.printer) + " item " + std::to_string(c.item) + " value " + std::to_string(c.value));
        std::vector<BYTE> b = block(c.printer);
        EXPECT_EQ(NVDD_SetData(b.data(), c.item, c.value), c.setResult);
        // 0xBEEF marks words the read left alone.
        WORD got[4] = {0xBEEF, 0xBEEF};
        EXPECT_EQ(NVDD_GetData(b.data(), c.item, got), c.getResult);
        if (c.getResult == 0) {
            EXPECT_EQ(got[0], c.readBack);
        }
    }
    // A hard disk makes collation possible whatever the memory.
    NVDeviceProperty prop = storeDefaultProperty("P5", 5);
    prop.Flags |= NVPROP_FLAG_HARDDISK;
    ASSERT_TRUE(NVSetPrinterData(open("P5"), &prop));
    std::vector<BYTE> b = block("P5");
    // With the disk, 1 is accepted and 2 is refused as out of range.
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_COLLATE, 1), 0);
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_COLLATE, 2), -2);
    WORD got[2] = {};
    EXPECT_EQ(NVDD_GetData(b.data(), NVDD_COLLATE, got), 0);
    EXPECT_EQ(got[0], 1);
}

// A field whose bit in dmFields is clear is treated as absent. Reading or writing it gives -2, the
// record keeps its 0xBEEF, and dmCopies keeps its old value.
TEST_F(DevData, FieldsTheDevmodeDoesNotCarryAreRefused) {
    std::vector<BYTE> b = block("P1");
    dm(b)->dmFields &= ~(DM_COPIES | DM_PAPERSIZE);
    const SHORT copies = dm(b)->dmCopies;
    WORD rec[16] = {0xBEEF};
    EXPECT_EQ(NVDD_GetData(b.data(), NVDD_COPIES, rec), -2);
    EXPECT_EQ(rec[0], 0xBEEF);
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_COPIES, 3), -2);
    EXPECT_EQ(dm(b)->dmCopies, copies);
    EXPECT_EQ(NVDD_GetData(b.data(), NVDD_PAPERSIZE, rec), -2);
}

TEST_F(DevData, PaperSize) {
    std::vector<BYTE> b = block("P1");
    WORD r[8] = {};
    // 9 is DMPAPER_A4, the default paper.
    ASSERT_EQ(dm(b)->dmPaperSize, 9);
    ASSERT_EQ(NVDD_GetData(b.data(), NVDD_PAPERSIZE, r), 0);
    // Values are in 0.1 mm: 2100 x 2970 is 210 x 297 mm. The printable area is 2000 x 2870, that
    // is 2100 - 2*50 and 2970 - 2*50. The record ends with the paper id.
    const WORD a4[7] = {2100, 2970, 2000, 2870, 50, 50, 9};
    EXPECT_EQ(0, std::memcmp(r, a4, sizeof a4));

    // A user size within the model's limits, then one outside them.
    SHORT user[3] = {1500, 2500, 256};
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_PAPERSIZE, addr(user)), 0);
    EXPECT_EQ(dm(b)->dmPaperSize, 256);
    EXPECT_EQ(priv(b)->CustomLength, 2500);
    // A width of 100 is below the minimum width of 762 that the range further down reports, so the
    // write is refused.
    user[0] = 100;
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_PAPERSIZE, addr(user)), -2);
    // 999 is not a paper id the model knows, and a non-user id ignores the size words.
    SHORT unknown[3] = {0, 0, 999};
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_PAPERSIZE, addr(unknown)), -2);

    // The long form checks its header words.
    DWORD ex[9] = {1, 36};
    EXPECT_EQ(NVDD_GetData(b.data(), NVDD_PAPERSIZEEX, ex), 0);
    EXPECT_EQ(ex[2], 1500u);
    EXPECT_EQ(ex[8], 256u);
    // A length that does not match the record's form gives -2.
    ex[1] = 32;
    EXPECT_EQ(NVDD_GetData(b.data(), NVDD_PAPERSIZEEX, ex), -2);
    // A write record is five DWORDs, so its length is 20. The paper id goes in the last DWORD, and
    // 21 is refused.
    DWORD setEx[5] = {1, 20, 0, 0, 9};
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_PAPERSIZEEX, addr(setEx)), 0);
    EXPECT_EQ(dm(b)->dmPaperSize, 9);
    setEx[1] = 21;
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_PAPERSIZEEX, addr(setEx)), -2);

    // Range: limits in 0.1 mm and the interface ids of the model's papers.
    WORD ids[64] = {};
    // Five limit words (10 bytes), then the 32-bit address field at byte 10 where the id list is
    // written.
    BYTE range[16] = {};
    const DWORD a = field(ids);
    std::memcpy(range + 10, &a, 4);
    ASSERT_EQ(NVDD_GetRange(b.data(), NVDD_PAPERSIZE, range), 0);
    WORD lim[5];
    std::memcpy(lim, range, 10);
    // Maximum width and length, then minimum width and length. The user size 1500 x 2500 set above
    // falls between them.
    EXPECT_EQ(lim[0], 2159);
    EXPECT_EQ(lim[1], 3556);
    EXPECT_EQ(lim[2], 762);
    EXPECT_EQ(lim[3], 1270);
    // The fifth word counts the ids written, and the list ends with the user size 256.
    EXPECT_GT(lim[4], 0);
    EXPECT_EQ(ids[lim[4] - 1], 256);
}

TEST_F(DevData, ListRanges) {
    WORD values[32];
    // Reads a list range into values and returns the first wCount entries. Each list item here
    // reports wForm 2.
    auto list = [&](const char* printer, WORD item) {
        std::vector<BYTE> b = block(printer);
        std::memset(values, 0, sizeof values);
        // The third field is the 32-bit address of the array the list is written into.
        NVDDListRecord rec = {0, 0, field(values)};
        EXPECT_EQ(NVDD_GetRange(b.data(), item, &rec), 0);
        EXPECT_EQ(rec.wForm, 2);
        return std::vector<SHORT>((SHORT*)values, (SHORT*)values + rec.wCount);
    };
    EXPECT_EQ(list("P1", NVDD_THUMBNAIL), (std::vector<SHORT>{1, 2, 3, 4}));
    // P2 lists two more values than P1. P2 is the model with a duplex unit, which
    // DuplexMediaAndLayout shows booklet needs.
    EXPECT_EQ(list("P2", NVDD_THUMBNAIL), (std::vector<SHORT>{1, 2, 3, 4, -1, -2}));
    EXPECT_EQ(list("P1", NVDD_SOURCE), (std::vector<SHORT>{4, 1}));
    EXPECT_EQ(list("P1", NVDD_RESOLUTION), (std::vector<SHORT>{600, 300}));

    // Without an address only the count is filled.
    std::vector<BYTE> b = block("P1");
    // An address of 0 asks only for the count, and nothing is written through it.
    NVDDListRecord rec = {0, 0, 0};
    EXPECT_EQ(NVDD_GetRange(b.data(), NVDD_RESOLUTION, &rec), 0);
    EXPECT_EQ(rec.wCount, 2);
}

TEST_F(DevData, FixedRanges) {
    std::vector<BYTE> b = block("P1");
    WORD r[16] = {};
    EXPECT_EQ(NVDD_GetRange(b.data(), NVDD_COPIES, r), 0);
    // COPIES allows up to 999.
    EXPECT_EQ(r[0], 999);
    EXPECT_EQ(NVDD_GetRange(b.data(), NVDD_ZOOM, r), 0);
    // ZOOM's second and third words are 200 and 50. The 20 refused in the zoom test lies below 50,
    // and the 80 accepted lies inside.
    EXPECT_EQ(r[1], 200);
    EXPECT_EQ(r[2], 50);
    EXPECT_EQ(NVDD_GetRange(b.data(), NVDD_OVERLAY, r), 0);
    EXPECT_EQ(r[0], 7);
    EXPECT_EQ(NVDD_GetRange(b.data(), NVDD_DUPLEX, r), 0);
    EXPECT_EQ(r[0], 0);
    // On the unaltered module, P1 has no range for these three items.
    EXPECT_EQ(NVDD_GetRange(b.data(), NVDD_FUNCLEVEL, r), -3);
    EXPECT_EQ(NVDD_GetRange(b.data(), NVDD_OUTPUTTRAY, r), -3);
    EXPECT_EQ(NVDD_GetRange(b.data(), NVDD_MULTIBIN, r), -3);
    EXPECT_EQ(NVDD_GetRange(b.data(), NVDD_STAMPMARK, r), 0);
    EXPECT_EQ(r[0], 1);
    WORD pair[2] = {};
    // PRINTMODE's range record has its 32-bit address field at byte 6, and two words are written
    // through it.
    BYTE pm[12] = {};
    const DWORD a = field(pair);
    std::memcpy(pm + 6, &a, 4);
    EXPECT_EQ(NVDD_GetRange(b.data(), NVDD_PRINTMODE, pm), 0);
    EXPECT_EQ(pair[0], 8);
    EXPECT_EQ(pair[1], 4);
    std::vector<BYTE> b2 = block("P2");
    // P2 has duplex, so its range reports 1 where P1 reports 0. Its third word is 990.
    EXPECT_EQ(NVDD_GetRange(b2.data(), NVDD_DUPLEX, r), 0);
    EXPECT_EQ(r[0], 1);
    EXPECT_EQ(r[2], 990);
}

TEST_F(DevData, DuplexMediaAndLayout) {
    std::vector<BYTE> b = block("P2");
    // Duplex on, with the other words 0. This sets the layout flag and maps to DMDUP_VERTICAL in
    // the public devmode.
    SHORT d[4] = {1, 0, 0, 0};
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_DUPLEX, addr(d)), 0);
    EXPECT_TRUE(priv(b)->LayoutFlags & NVLAYOUT_DUPLEX);
    EXPECT_EQ(dm(b)->dmDuplex, DMDUP_VERTICAL);
    SHORT got[4] = {};
    EXPECT_EQ(NVDD_GetData(b.data(), NVDD_DUPLEX, got), 0);
    EXPECT_EQ(got[0], 1);
    // The rejected 15 leaves the duplex settings from the first write in place.
    d[2] = 15;   // not a multiple of the binding step
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_DUPLEX, addr(d)), -2);

    // Media 1000 switches duplex off.
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_MEDIA, 1000), 0);
    EXPECT_FALSE(priv(b)->LayoutFlags & NVLAYOUT_DUPLEX);
    EXPECT_EQ(dm(b)->dmDuplex, DMDUP_SIMPLEX);

    // A model without duplex refuses the item.
    std::vector<BYTE> b1 = block("P1");
    EXPECT_EQ(NVDD_GetData(b1.data(), NVDD_DUPLEX, got), -3);
    EXPECT_EQ(NVDD_SetData(b1.data(), NVDD_DUPLEX, addr(d)), -3);

    // Booklet needs the duplex unit; four-up orders.
    SHORT thumb[3] = {2, -1, 1};
    EXPECT_EQ(NVDD_SetData(b1.data(), NVDD_THUMBNAIL, addr(thumb)), -3);
    std::vector<BYTE> b3 = block("P2");
    EXPECT_EQ(NVDD_SetData(b3.data(), NVDD_THUMBNAIL, addr(thumb)), 0);
    EXPECT_EQ(priv(b3)->NupKind, 2);
    EXPECT_EQ(NVDD_GetData(b3.data(), NVDD_THUMBNAIL, got), 0);
    EXPECT_EQ(got[0], 2);
    EXPECT_EQ(got[1], -1);
    EXPECT_EQ(got[2], 1);
    // Four-up with order 3 is stored as NupOrder 1 and reads back as 3, so interface and stored
    // order values differ.
    SHORT four[3] = {4, 3, 0};
    EXPECT_EQ(NVDD_SetData(b1.data(), NVDD_THUMBNAIL, addr(four)), 0);
    EXPECT_EQ(priv(b1)->NupOrder, 1);
    EXPECT_EQ(NVDD_GetData(b1.data(), NVDD_THUMBNAIL, got), 0);
    EXPECT_EQ(got[1], 3);
    // Two-up refuses order 4, which four-up would accept.
    SHORT twoFour[3] = {2, 4, 0};
    EXPECT_EQ(NVDD_SetData(b1.data(), NVDD_THUMBNAIL, addr(twoFour)), -2);
}

TEST_F(DevData, ZoomHalftoneOffsetPrintModeFuncLevel) {
    std::vector<BYTE> b = block("P1");
    WORD z[6] = {};
    EXPECT_EQ(NVDD_GetData(b.data(), NVDD_ZOOM, z), 0);
    // The defaults are 100 percent, paper 9 in the fourth word, and 0 in the fifth.
    EXPECT_EQ(z[0], 100);
    EXPECT_EQ(z[3], 9);
    EXPECT_EQ(z[4], 0);
    // A zoom of 20 is below the 50 minimum from the range. The same record with 80 is accepted,
    // and its last two words read back.
    SHORT zr[6] = {20, 0, 0, 9, 3, 1};
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_ZOOM, addr(zr)), -2);
    zr[0] = 80;
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_ZOOM, addr(zr)), 0);
    EXPECT_EQ(NVDD_GetData(b.data(), NVDD_ZOOM, z), 0);
    EXPECT_EQ(z[4], 3);
    EXPECT_EQ(z[5], 1);

    // Both the {1, 10, -5} and {2, 3, 2} forms are stored and read back word for word. A first
    // word of 4 is refused.
    SHORT ht[3] = {1, 10, -5};
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_HALFTONE, addr(ht)), 0);
    SHORT got[3] = {};
    EXPECT_EQ(NVDD_GetData(b.data(), NVDD_HALFTONE, got), 0);
    EXPECT_EQ(got[1], 10);
    EXPECT_EQ(got[2], -5);
    SHORT tgx[3] = {2, 3, 2};
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_HALFTONE, addr(tgx)), 0);
    EXPECT_EQ(NVDD_GetData(b.data(), NVDD_HALFTONE, got), 0);
    EXPECT_EQ(got[0], 2);
    EXPECT_EQ(got[1], 3);
    EXPECT_EQ(got[2], 2);
    SHORT bad[3] = {4, 0, 0};
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_HALFTONE, addr(bad)), -2);

    // The first word is the top offset and the second is the left, so the pair {10, -20} stores
    // top 10 and left -20.
    SHORT off[2] = {10, -20};
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_OFFSET, addr(off)), 0);
    EXPECT_EQ(priv(b)->OffsetLeft, -20);
    // A top of 2000 is refused, and the refused write leaves the earlier top of 10.
    off[0] = 2000;
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_OFFSET, addr(off)), -2);
    EXPECT_EQ(priv(b)->OffsetTop, 10);

    // PRINTMODE clears this bit of StampFlags when it is written.
    priv(b)->StampFlags |= 0x0100;
    SHORT mode[2] = {3, 4};
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_PRINTMODE, addr(mode)), 0);
    EXPECT_EQ(priv(b)->StampFlags & 0x0100, 0);
    EXPECT_EQ(NVDD_GetData(b.data(), NVDD_PRINTMODE, got), 0);
    EXPECT_EQ(got[1], 4);

    // A 270-byte record whose level word sits at byte 264.
    BYTE fl[270] = {};
    WORD level = 256;
    std::memcpy(fl + 264, &level, 2);
    // A level word of 256 stores FuncLevel 2 and reads back as 256. A word of 1024 gives -3 and
    // leaves the level alone.
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_FUNCLEVEL, addr(fl)), 0);
    EXPECT_EQ(priv(b)->FuncLevel, 2);
    level = 1024;
    std::memcpy(fl + 264, &level, 2);
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_FUNCLEVEL, addr(fl)), -3);
    std::memset(fl, 0, sizeof fl);
    EXPECT_EQ(NVDD_GetData(b.data(), NVDD_FUNCLEVEL, fl), 0);
    std::memcpy(&level, fl + 264, 2);
    EXPECT_EQ(level, 256);
}

// Under the unaltered module, P5 offers none of the output-option items, so reads and writes give
// -3 before the record's contents are looked at.
TEST_F(DevData, UnofferedOptionItems) {
    std::vector<BYTE> b = block("P5");
    BYTE rec[16] = {};
    for (WORD item : {NVDD_OUTPUTTRAY, NVDD_MULTIBIN, NVDD_STAPLE, NVDD_SHIFTPRINT}) {
        EXPECT_EQ(NVDD_GetData(b.data(), item, rec), -3) << item;
        EXPECT_EQ(NVDD_SetData(b.data(), item, addr(rec)), -3) << item;
    }
}

TEST_F(DevData, Watermark) {
    std::vector<BYTE> b = block("P1");
    // With no watermark chosen, the record reads back with on set to 0.
    NVDDStampRecord s = {};
    EXPECT_EQ(NVDD_GetData(b.data(), NVDD_STAMPMARK, &s), 0);
    EXPECT_EQ(s.on, 0);

    NVStampMark mk = {};
    std::strcpy(mk.Text, "DRAFT");
    // One master record with id 5 and name "Draft", holding a stamp whose text is DRAFT. A write
    // looks up its name in this file.
    const NVTagFileRecord master[] = {{5, NVTAG_KIND_WATERMARK, "Draft", &mk, sizeof mk}};
    ASSERT_TRUE(NVTagWriteFile(driverFile("NVWMKSYS.DAT").c_str(), master, 1));

    s = {};
    s.on = 1;
    s.position = 4;
    s.size = 50;
    s.density = 30;
    s.kind = 1;
    s.fontId = 2;
    s.angle = 45;
    std::strcpy(s.name, "Draft");
    // While the bit-image option is set, the write gives -7 and leaves the stamp bit clear.
    priv(b)->OptionFlags |= NVOPT_BITIMAGE;
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_STAMPMARK, addr(&s)), -7);
    EXPECT_EQ(priv(b)->StampFlags & 0x0100, 0);
    priv(b)->OptionFlags &= ~NVOPT_BITIMAGE;
    std::strcpy(s.name, "Nothing");
    // A name missing from the master file gives -2, and a horizontal shift of 60 is out of range.
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_STAMPMARK, addr(&s)), -2);
    std::strcpy(s.name, "Draft");
    s.shiftX = 60;
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_STAMPMARK, addr(&s)), -2);
    s.shiftX = 0;
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_STAMPMARK, addr(&s)), 0);
    // The stored mark takes the file record's id 5. Interface position 4 is stored as 2.
    EXPECT_EQ(priv(b)->StampMark.Id, 5);
    EXPECT_EQ(priv(b)->StampMark.Position, 2);

    NVDDStampRecord got = {};
    EXPECT_EQ(NVDD_GetData(b.data(), NVDD_STAMPMARK, &got), 0);
    EXPECT_EQ(got.on, 1);
    // A read maps the position back to 4 and takes the text from the file record, not from the
    // caller.
    EXPECT_EQ(got.position, 4);
    EXPECT_STREQ(got.name, "Draft");
    EXPECT_STREQ(got.text, "DRAFT");
    EXPECT_EQ(got.angle, 45);

    // Without the store the watermark cannot be read.
    DelvoRegisterModule("NVRECSTORE.DLL", nullptr);
    EXPECT_EQ(NVDD_GetData(b.data(), NVDD_STAMPMARK, &got), -7);
}

// Without the overlay module, a read reports no overlay even though OverlayOn is set in the
// devmode.
TEST_F(DevData, OverlayWithoutEngineAnswersNoOverlay) {
    std::vector<BYTE> b = block("P1");
    BYTE rec[300];
    // 0x77 shows that the read cleared the first five bytes rather than leaving them alone.
    std::memset(rec, 0x77, sizeof rec);
    priv(b)->OverlayOn = 1;
    priv(b)->OverlayForm = 3;
    DelvoFailModuleLoad("NVOVLAY.DLL", TRUE);
    EXPECT_EQ(NVDD_GetData(b.data(), NVDD_OVERLAY, rec), 0);
    EXPECT_EQ(rec[0] | rec[1] | rec[2] | rec[3] | rec[4], 0);
    // Word 2 then form 7 needs the engine, so the write fails with -7. An all-zero record switches
    // the overlay off without the engine.
    BYTE set[300] = {2, 0, 7, 0};
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_OVERLAY, addr(set)), -7);
    BYTE off[300] = {};
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_OVERLAY, addr(off)), 0);
    EXPECT_EQ(priv(b)->OverlayOn, 0u);
    // Undoes the forced load failure so later tests can load the module. EXPECT failures do not
    // stop the test before this line.
    DelvoFailModuleLoad("NVOVLAY.DLL", FALSE);
}

}  // namespace

namespace {

// The form-overlay engine as the driver directory holds it, with one form.
TEST_F(DevData, OverlayThroughTheEngine) {
    // The real overlay module comes from the build. Without the directory the test is skipped, not
    // failed.
    const char* built = getenv("DELVO_DRIVER_DIR");
    if (!built)
        GTEST_SKIP() << "needs the built driver directory (run through ctest)";
    // Copies the module into the fixture's directory, dir_, under the name the driver loads, and
    // creates an empty FORM0007.OVC so form 7 exists.
    ASSERT_EQ(system(("cp '" + std::string(built) + "/NVOVLAY.dll' '" + dir_ + "/NVOVLAY.DLL' && mkdir '" + dir_ +
                      "/NVFORMS' && : > '" + dir_ + "/NVFORMS/FORM0007.OVC'")
                         .c_str()),
              0);
    std::vector<BYTE> b = block("P1");
    BYTE set[300] = {2, 0, 7, 0};
    // Form 7 exists, so the overlay is switched on and both form and number become 7.
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_OVERLAY, addr(set)), 0);
    EXPECT_EQ(priv(b)->OverlayOn, 1u);
    EXPECT_EQ(priv(b)->OverlayForm, 7);
    EXPECT_EQ(priv(b)->OverlayNumber, 7);
    BYTE rec[300] = {};
    EXPECT_EQ(NVDD_GetData(b.data(), NVDD_OVERLAY, rec), 0);
    EXPECT_EQ(rec[0], 4);

    // Form 8 has no file, so the engine refuses it with -7.
    BYTE missing[300] = {2, 0, 8, 0};
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_OVERLAY, addr(missing)), -7);
    EXPECT_EQ(priv(b)->OverlayForm, 7) << "a refused form changes nothing";
    // The bytes are read little-endian: 0x01, 0x02 make 0x0201, which is 513, and that number is
    // refused before any file lookup.
    BYTE badNumber[300] = {2, 0, 0x01, 0x02};   // 513
    EXPECT_EQ(NVDD_SetData(b.data(), NVDD_OVERLAY, addr(badNumber)), -2);

    // The engine offers its form service: the extended overlay's range.
    WORD extRange[4] = {};
    // The range's first word is 116 only while the engine's form service is present.
    EXPECT_EQ(NVDD_GetRange(b.data(), NVDD_EXTOVERLAY, extRange), 0);
    EXPECT_EQ(extRange[0], 116);

    // The extended overlay reads the form's file through the engine.
    priv(b)->OverlayKind = 2;
    BYTE ext[300] = {};
    EXPECT_EQ(NVDD_GetData(b.data(), NVDD_EXTOVERLAY, ext), 0);
    EXPECT_EQ(ext[0], 96);
    EXPECT_NE(std::string((const char*)ext + 4).find("FORM0007.OVC"), std::string::npos);
}

}  // namespace

namespace {

// The shipped models have no optional output units, no multi-bin units and
// no stapler; these cases run on a copy of model 1's record with them (and a
// standard output tray) added,
// served to the driver as the module's own model record.
class DevDataOptions : public DevData {
protected:
    // Copies model 1's record (type NV_RT_MODELINFO, name 1) out of the module's resources, so it
    // can be extended without touching the shared resources.
    void SetUp() override {
        DevData::SetUp();
        std::vector<BYTE> rec;
        for (const DelvoResource& r : NVModelResources())
            if (IS_INTRESOURCE(r.type) && LOWORD(r.type) == NV_RT_MODELINFO && IS_INTRESOURCE(r.name) &&
                LOWORD(r.name) == 1)
                rec.assign((const BYTE*)r.data, (const BYTE*)r.data + r.size);
        // Table offsets count words from the end of the header, so the record must hold a full
        // header and an even number of bytes.
        ASSERT_GE(rec.size(), size_t(NV_MODELINFO_HEADER_SIZE));
        ASSERT_EQ(rec.size() % 2, 0u);
        // Points a table at words appended to the end of the record. The offset is (bytes past the
        // header) / 2: a record 100 bytes past its header gets offset 50. The header pointer is
        // taken before the insert, which can move the buffer, and is not used after it.
        auto append = [&](NVTableRef NVModelInfo::*ref, WORD count, std::initializer_list<WORD> words) {
            NVModelInfo* m = (NVModelInfo*)rec.data();
            (m->*ref).count = count;
            (m->*ref).offset = WORD((rec.size() - NV_MODELINFO_HEADER_SIZE) / 2);
            for (WORD w : words)
                rec.insert(rec.end(), (const BYTE*)&w, (const BYTE*)&w + 2);
        };
        ((NVModelInfo*)rec.data())->wModelFlags3 |= 0x0004;   // stapler
        // Each entry is two words. There is one standard tray (1) and two optional units (7 and
        // 9).
        append(&NVModelInfo::stdTrays, 1, {1, 0});
        append(&NVModelInfo::optOutUnits, 2, {7, 0, 9, 0});
        // Only unit 7 carries bins (codes 3, 4, 5); unit 8 has none listed.
        append(&NVModelInfo::multibinUnits, 1, {7, 0, 3, 3, 4, 5});
        // Query-0 status: 3 for unit 7, 4 for unit 8.
        append(&NVModelInfo::multibinTable, 2, {7, 1, 3, 8, 1, 4});
        // The record has to outlive the module, so it is kept in the static records_.
        records_.push_back(std::make_unique<std::vector<BYTE>>(std::move(rec)));
        auto res = std::make_unique<std::vector<DelvoResource>>();
        // The same resource list, except that model 1's entry now points at the extended record.
        for (const DelvoResource& r : NVModelResources()) {
            DelvoResource x = r;
            if (IS_INTRESOURCE(r.type) && LOWORD(r.type) == NV_RT_MODELINFO && IS_INTRESOURCE(r.name) &&
                LOWORD(r.name) == 1) {
                x.data = records_.back()->data();
                x.size = DWORD(records_.back()->size());
            }
            res->push_back(x);
        }
        auto str = NVModelStrings();
        tables_.push_back(std::make_unique<DelvoModuleTable>(
            DelvoModuleTable{nullptr, 0, res->data(), DWORD(res->size()), str.data(), DWORD(str.size()), nullptr}));
        resources_.push_back(std::move(res));
        // A new module name on every SetUp, since modules made from tables stay registered.
        static int serial = 0;
        const std::string name = "ddoptions" + std::to_string(++serial) + ".dll";
        // Saves the current UI module so TearDown can put it back.
        saved_ = NVUiModule();
        NVUiSetModule(DelvoModuleFromTable(name.c_str(), tables_.back().get()));
    }
    // The module is put back before the base TearDown runs.
    void TearDown() override {
        if (saved_)
            NVUiSetModule(saved_);
        DevData::TearDown();
    }
    // P1's property with these installed output options and output trays.
    NVDeviceProperty install(std::initializer_list<WORD> options, std::initializer_list<WORD> trays) {
        NVDeviceProperty prop = storeDefaultProperty("P1", 1);
        prop.OutputOptionCount = WORD(options.size());
        std::memset(prop.OutputOptions, 0, sizeof prop.OutputOptions);
        std::copy(options.begin(), options.end(), prop.OutputOptions);
        prop.OutputTrayCount = WORD(trays.size());
        std::memset(prop.OutputTrays, 0, sizeof prop.OutputTrays);
        std::copy(trays.begin(), trays.end(), prop.OutputTrays);
        EXPECT_TRUE(NVSetPrinterData(open("P1"), &prop));
        return prop;
    }
    // Reads the stored property back, for writes that change the property rather than the devmode.
    NVDeviceProperty stored() {
        NVDeviceProperty prop = {};
        EXPECT_TRUE(NVGetPrinterData(open("P1"), &prop));
        return prop;
    }

    HMODULE saved_ = nullptr;
    // Modules made from tables stay registered: what they point at lives on.
    static inline std::vector<std::unique_ptr<std::vector<BYTE>>> records_;
    static inline std::vector<std::unique_ptr<std::vector<DelvoResource>>> resources_;
    static inline std::vector<std::unique_ptr<DelvoModuleTable>> tables_;
};

// The read record is a tray word followed by a 32-bit mailbox field.
TEST_F(DevDataOptions, OutputTrayReadsTheDevmodesTray) {
    install({}, {7});
    struct Case {
        WORD tray;
        DWORD mailbox;
        int result;
        WORD reads;
        LONG mailboxReads;   // read only for tray 3
    };
    const Case cases[] = {
        {1, 0, 0, 1, 0},        {2, 0, 0, 2, 0},  {5, 0, 0, 5, 0}, {6, 0, 0, 6, 0},
        {10, 0, 0, 6, 0},       // the face-down tray of the stacker is tray 6 to the caller
        {7, 0, -2, 0, 0},       {8, 0, -2, 0, 0}, {9, 0, -2, 0, 0},
        {3, 0x1234FFFE, 0, 3, -2},   // the low 16 bits, sign-extended
        {3, 0x00000005, 0, 3, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("tray " + std::to_string(c.tray));
        std::vector<BYTE> b = block("P1");
        priv(b)->OutputTray = c.tray;
        priv(b)->MailboxBin = c.mailbox;
        BYTE rec[6];
        // 0xEE marks bytes the read did not write: the whole record on a refusal, and the mailbox
        // for any tray other than 3.
        std::memset(rec, 0xEE, sizeof rec);
        EXPECT_EQ(NVDD_GetData(b.data(), NVDD_OUTPUTTRAY, rec), c.result);
        WORD tray;
        LONG mailbox;
        std::memcpy(&tray, rec, 2);
        std::memcpy(&mailbox, rec + 2, 4);
        if (c.result == 0) {
            EXPECT_EQ(tray, c.reads);
        } else {
            EXPECT_EQ(tray, 0xEEEE) << "a refused read writes nothing";
        }
        if (c.tray == 3) {
            EXPECT_EQ(mailbox, c.mailboxReads);
        } else {
            EXPECT_EQ(DWORD(mailbox), 0xEEEEEEEEu);
        }
    }
}

// P1's stored trays vary per case. The block starts at tray 1 with no mailbox, so a refused write
// shows as tray 1.
TEST_F(DevDataOptions, OutputTrayWritesWhatTheInstalledTraysAllow) {
    struct Case {
        std::vector<WORD> trays;   // installed output trays, in the property's order
        WORD tray;
        int result;
        WORD stored;               // OutputTray afterwards (unchanged: 1)
    };
    // Reading the cases: tray 6 is stored as 10 when a 9 is installed before any 7 or 8. Trays 0,
    // 7 and 10 are never accepted, and trays 2 and 3 need units 2 and 7 installed.
    const Case cases[] = {
        {{}, 1, 0, 1},
        {{}, 2, -2, 1},         {{2}, 2, 0, 2},
        {{9}, 3, -2, 1},        {{7}, 3, 0, 3},      {{8}, 4, 0, 4},    {{2, 8}, 5, 0, 5},
        {{2}, 6, -2, 1},        {{9}, 6, 0, 10},     {{7}, 6, 0, 6},    {{8}, 6, 0, 6},
        {{2, 9, 7}, 6, 0, 10},  // the first 9 met decides
        {{8, 9}, 6, 0, 6},      // a 7 or 8 met first decides
        {{7, 8, 9}, 0, -2, 1},  {{7, 8, 9}, 7, -2, 1}, {{7, 8, 9}, 10, -2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("tray " + std::to_string(c.tray) + " with " + std::to_string(c.trays.size()) + " installed");
        NVDeviceProperty prop = storeDefaultProperty("P1", 1);
        prop.OutputTrayCount = WORD(c.trays.size());
        std::copy(c.trays.begin(), c.trays.end(), prop.OutputTrays);
        ASSERT_TRUE(NVSetPrinterData(open("P1"), &prop));
        std::vector<BYTE> b = block("P1");
        priv(b)->OutputTray = 1;
        priv(b)->MailboxBin = 0;
        BYTE rec[6] = {};
        std::memcpy(rec, &c.tray, 2);
        // Stored whole and only on a successful write of tray 3. Any other write clears it to 0.
        const DWORD mailbox = 0x00010002;
        std::memcpy(rec + 2, &mailbox, 4);
        EXPECT_EQ(NVDD_SetData(b.data(), NVDD_OUTPUTTRAY, addr(rec)), c.result);
        EXPECT_EQ(priv(b)->OutputTray, c.stored);
        EXPECT_EQ(priv(b)->MailboxBin, c.tray == 3 && c.result == 0 ? mailbox : 0u);
    }
}

TEST_F(DevDataOptions, OutputTrayRangeListsStandardAndInstalledTrays) {
    // Options 1, 6, 10 and 3, with output unit 7.
    install({1, 6, 10, 3}, {7});
    std::vector<BYTE> b = block("P1");
    WORD ids[16] = {};
    // A status word and a count word, then the 32-bit address field at byte 4.
    BYTE r[8] = {};
    const DWORD a = field(ids);
    std::memcpy(r + 4, &a, 4);
    ASSERT_EQ(NVDD_GetRange(b.data(), NVDD_OUTPUTTRAY, r), 0);
    WORD status, count;
    std::memcpy(&status, r, 2);
    std::memcpy(&count, r + 2, 2);
    EXPECT_EQ(status, 3);
    ASSERT_EQ(count, 5);
    // Five tray ids for the standard tray and the installed options.
    EXPECT_EQ(std::vector<WORD>(ids, ids + 5), (std::vector<WORD>{1, 1, 6, 6, 3}));
}

// Whether a staple position is allowed depends on the feed edge, which comes from orientation,
// N-up kind, paper and zoom paper. The stored position values differ from the interface ones.
TEST_F(DevDataOptions, StapleFeedAndPosition) {
    install({}, {});
    enum { Portrait = 1, Landscape = 2 };
    struct Case {
        SHORT orient;
        bool nup;
        WORD nupKind;
        WORD paper;          // dmPaperSize
        WORD zoomPaper;      // 0: no zoom
        SHORT on, position;
        int result;
        WORD stored;         // StaplePosition afterwards (unchanged: 4)
    };
    // The interface-to-stored mapping shown here: 1 to 0, 2 to 2, 3 to 1, 4 to 3, and 5 to 4. A
    // refused write keeps the 4 the block starts with.
    const Case cases[] = {
        // Portrait feeds the long edge: position 3 refused.
        {Portrait, false, 1, 9, 0, 1, 1, 0, 0},  {Portrait, false, 1, 9, 0, 1, 2, 0, 2},
        {Portrait, false, 1, 9, 0, 1, 3, -2, 4}, {Portrait, false, 1, 9, 0, 1, 4, 0, 3},
        {Portrait, false, 1, 9, 0, 1, 5, 0, 4},
        // Landscape feeds the short edge: positions 4 and 5 refused.
        {Landscape, false, 1, 9, 0, 1, 3, 0, 1}, {Landscape, false, 1, 9, 0, 1, 4, -2, 4},
        {Landscape, false, 1, 9, 0, 1, 5, -2, 4},
        // Two-up turns the feed round; four-up does not.
        {Portrait, true, 1, 9, 0, 1, 3, 0, 1},   {Portrait, true, 1, 9, 0, 1, 4, -2, 4},
        {Landscape, true, 1, 9, 0, 1, 3, -2, 4}, {Landscape, true, 1, 9, 0, 1, 5, 0, 4},
        {Landscape, true, 3, 9, 0, 1, 4, -2, 4}, {Portrait, true, 3, 9, 0, 1, 3, -2, 4},
        // A3 and B4 the other way round.
        {Portrait, false, 1, 8, 0, 1, 3, 0, 1},   {Portrait, false, 1, 8, 0, 1, 4, -2, 4},
        {Landscape, false, 1, 12, 0, 1, 4, 0, 3}, {Landscape, false, 1, 12, 0, 1, 3, -2, 4},
        // Zooming staples the output paper.
        {Portrait, false, 1, 9, 8, 1, 3, 0, 1},   {Portrait, false, 1, 8, 9, 1, 3, -2, 4},
        // Booklet refuses every position, N-up on or not.
        {Portrait, true, 2, 9, 0, 1, 1, -2, 4},  {Portrait, false, 2, 9, 0, 1, 1, -2, 4},
        // Papers the stapler cannot take.
        {Portrait, false, 1, 256, 0, 1, 1, -2, 4}, {Portrait, false, 1, 5, 0, 1, 1, -2, 4},
        {Portrait, false, 1, 7, 0, 1, 1, -2, 4},   {Portrait, false, 1, 20, 0, 1, 1, -2, 4},
        {Portrait, false, 1, 27, 0, 1, 1, -2, 4},  {Portrait, false, 1, 28, 0, 1, 1, -2, 4},
        {Portrait, false, 1, 31, 0, 1, 1, -2, 4},  {Portrait, false, 1, 34, 0, 1, 1, -2, 4},
        {Portrait, false, 1, 37, 0, 1, 1, -2, 4},  {Portrait, false, 1, 513, 0, 1, 1, -2, 4},
        {Portrait, false, 1, 516, 0, 1, 1, -2, 4},
        // Positions outside 1..5.
        {Portrait, false, 1, 9, 0, 1, 0, -2, 4}, {Portrait, false, 1, 9, 0, 1, 6, -2, 4},
        // Off keeps the position chosen.
        {Portrait, false, 1, 9, 0, 0, 2, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("orient " + std::to_string(c.orient) + " nup " + std::to_string(c.nup) + " kind " +
                     std::to_string(c.nupKind) + " paper " + std::to_string(c.paper) + " zoom " +
                     std::to_string(c.zoomPaper) + " position " + std::to_string(c.position));
        std::vector<BYTE> b = block("P1");
        NVPrivate* p = priv(b);
        dm(b)->dmOrientation = c.orient;
        dm(b)->dmPaperSize = SHORT(c.paper);
        p->NupKind = c.nupKind;
        // The staple flag starts set, so a refused write must leave it set. Only a successful
        // write with on equal to 0 clears it.
        p->LayoutFlags = WORD(c.nup ? NVLAYOUT_NUP | NVLAYOUT_STAPLE : NVLAYOUT_STAPLE);
        if (c.zoomPaper) {
            p->OptionFlags |= NVOPT_ZOOMPAPER;
            p->ZoomPaper = c.zoomPaper;
        } else {
            p->OptionFlags &= ~NVOPT_ZOOMPAPER;
        }
        p->StaplePosition = 4;
        const SHORT rec[2] = {c.on, c.position};
        EXPECT_EQ(NVDD_SetData(b.data(), NVDD_STAPLE, addr(rec)), c.result);
        EXPECT_EQ(p->StaplePosition, c.stored);
        EXPECT_EQ((p->LayoutFlags & NVLAYOUT_STAPLE) != 0, c.result != 0 || c.on != 0)
            << "the staple switch follows only a successful write";
    }
}

TEST_F(DevDataOptions, StapleReadsSwitchAndPosition) {
    install({}, {});
    struct Case {
        WORD stored;
        bool on;
        int result;
        WORD onReads, positionReads;
    };
    // The mapping from StaplePosition back to the interface: 0 to 1, 1 to 3, 2 to 2, 3 to 4, and 4
    // to 5. A stored 5 cannot be mapped, so the read gives -2 and writes neither word.
    const Case cases[] = {
        {0, true, 0, 1, 1}, {1, false, 0, 0, 3}, {2, true, 0, 1, 2}, {3, true, 0, 1, 4},
        {4, true, 0, 1, 5}, {5, true, -2, 0xEEEE, 0xEEEE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("position " + std::to_string(c.stored));
        std::vector<BYTE> b = block("P1");
        priv(b)->StaplePosition = c.stored;
        // The on word follows only the layout staple flag.
        priv(b)->LayoutFlags = c.on ? NVLAYOUT_STAPLE : 0;
        WORD rec[2] = {0xEEEE, 0xEEEE};
        EXPECT_EQ(NVDD_GetData(b.data(), NVDD_STAPLE, rec), c.result);
        EXPECT_EQ(rec[0], c.onReads);
        EXPECT_EQ(rec[1], c.positionReads);
    }
    std::vector<BYTE> b = block("P1");
    WORD range[1] = {};
    // A one-word range with the value 1.
    EXPECT_EQ(NVDD_GetRange(b.data(), NVDD_STAPLE, range), 0);
    EXPECT_EQ(range[0], 1);
}

// A multibin range needs an installed output unit that has a bins entry in the model.
TEST_F(DevDataOptions, MultibinRangeNeedsAListedUnit) {
    struct Case {
        std::vector<WORD> trays;
        int result;
        WORD status, count;
    };
    const Case cases[] = {
        {{}, -3, 0, 0},
        {{9}, -3, 0, 0},
        {{8}, -3, 0, 0},        // installed, but the model lists no bins for it
        {{7}, 0, 3, 3},
        {{2, 8, 7}, 0, 4, 3},   // unit 7's bins; the status of the first installed unit with one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.trays.size()) + " trays");
        NVDeviceProperty prop = storeDefaultProperty("P1", 1);
        prop.OutputTrayCount = WORD(c.trays.size());
        std::copy(c.trays.begin(), c.trays.end(), prop.OutputTrays);
        ASSERT_TRUE(NVSetPrinterData(open("P1"), &prop));
        std::vector<BYTE> b = block("P1");
        WORD bins[8] = {};
        // A status word and a count word, then the 32-bit address field at byte 4.
        BYTE r[8] = {};
        const DWORD a = field(bins);
        std::memcpy(r + 4, &a, 4);
        EXPECT_EQ(NVDD_GetRange(b.data(), NVDD_MULTIBIN, r), c.result);
        if (c.result == 0) {
            WORD status, count;
            std::memcpy(&status, r, 2);
            std::memcpy(&count, r + 2, 2);
            EXPECT_EQ(status, c.status);
            EXPECT_EQ(count, c.count);
            EXPECT_EQ(std::vector<WORD>(bins, bins + 4), (std::vector<WORD>{1, 2, 3, 0}));
        }
    }
}

// Reading needs an installed sorter option (4, 6, 3 or 5 here). Options 1 and 2 alone give -3.
TEST_F(DevDataOptions, MultibinReadNeedsAnInstalledSorterOption) {
    struct Case {
        std::vector<WORD> options;
        WORD mode;
        int result;
        DWORD value;
    };
    const Case cases[] = {
        {{}, 1, -3, 0},  {{1, 2}, 1, -3, 0}, {{4}, 1, 0, 0x15}, {{6}, 2, 0, 3},
        {{3}, 4, 0, 3},  {{5}, 3, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        NVDeviceProperty prop = storeDefaultProperty("P1", 1);
        prop.OutputOptionCount = WORD(c.options.size());
        std::copy(c.options.begin(), c.options.end(), prop.OutputOptions);
        prop.OutputTrayCount = 1;
        prop.OutputTrays[0] = 7;
        prop.MultibinMode = c.mode;
        // Both tray 7 and mask 0x15 are fixed, so only the option list and the mode vary.
        prop.MultibinBins = 0x15;
        ASSERT_TRUE(NVSetPrinterData(open("P1"), &prop));
        std::vector<BYTE> b = block("P1");
        BYTE rec[6];
        std::memset(rec, 0xEE, sizeof rec);
        EXPECT_EQ(NVDD_GetData(b.data(), NVDD_MULTIBIN, rec), c.result);
        if (c.result == 0) {
            WORD mode;
            DWORD value;
            std::memcpy(&mode, rec, 2);
            std::memcpy(&value, rec + 2, 4);
            EXPECT_EQ(mode, c.mode);
            EXPECT_EQ(value, c.value);
        }
    }
}

// Mode 1 checks its mask against the installed unit's status: the mask must be non-zero, and only
// bits below the status are allowed.
TEST_F(DevDataOptions, MultibinWriteChecksModeAndBins) {
    struct Case {
        std::vector<WORD> trays;
        SHORT mode;
        DWORD bins;
        int result;
    };
    const Case cases[] = {
        {{}, 1, 1, -3},   {{9}, 1, 1, -3},  {{7}, 0, 1, -2}, {{7}, 5, 1, -2},
        {{7}, 1, 0, -2},  // no bin chosen
        {{7}, 1, 8, -2},  // bit 3 is not below unit 7's status 3
        {{7}, 1, 7, 0},   {{8}, 1, 8, 0},   {{8}, 1, 16, -2},   // unit 8's status is 4
        {{7}, 3, 0, 0},   // the bins count only in mode 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " bins " + std::to_string(c.bins));
        NVDeviceProperty prop = storeDefaultProperty("P1", 1);
        prop.OutputTrayCount = WORD(c.trays.size());
        std::copy(c.trays.begin(), c.trays.end(), prop.OutputTrays);
        // Starting values that a refused write must leave in the stored property.
        prop.MultibinMode = 2;
        prop.MultibinBins = 0x40;
        ASSERT_TRUE(NVSetPrinterData(open("P1"), &prop));
        std::vector<BYTE> b = block("P1");
        const std::vector<BYTE> before = b;
        BYTE rec[6] = {};
        std::memcpy(rec, &c.mode, 2);
        std::memcpy(rec + 2, &c.bins, 4);
        EXPECT_EQ(NVDD_SetData(b.data(), NVDD_MULTIBIN, addr(rec)), c.result);
        EXPECT_TRUE(b == before) << "the setting lives in the device property, not the devmode";
        const NVDeviceProperty now = stored();
        EXPECT_EQ(now.MultibinMode, c.result == 0 ? WORD(c.mode) : 2);
        // The mask is stored only when mode 1 is accepted. Other modes keep 0x40.
        EXPECT_EQ(now.MultibinBins, c.result == 0 && c.mode == 1 ? c.bins : 0x40u);
    }
}

// The NT 4.0 build keeps the mailbox bins of item 230 in the user's registry
// settings: a write reaches them, a read answers them, whatever the devmode says.
TEST_F(DevDataOptions, NT40OutputTrayMailboxIsTheUsers) {
    install({}, {7});
    // Switches the driver's generation for the rest of the test.
    NVSetGeneration(kNVGenNT40);
    std::vector<BYTE> b = block("P1");
    BYTE rec[6] = {};
    const WORD tray = 3;
    const DWORD mask = 0x0005;
    std::memcpy(rec, &tray, 2);
    std::memcpy(rec + 2, &mask, 4);
    // A tray-3 write stores mask 5 in both the user's registry value and the devmode's MailboxBin.
    ASSERT_EQ(NVDD_SetData(b.data(), NVDD_OUTPUTTRAY, addr(rec)), 0);
    EXPECT_EQ(NVRegGetMailBoxNumFlag(open("P1")), 5);
    EXPECT_EQ(priv(b)->MailboxBin, 5u);
    // Gives the devmode and the registry different values, to show which one the read uses.
    priv(b)->MailboxBin = 0x7;
    NVRegSetMailBoxNumFlag(open("P1"), 0xFFFE);
    std::memset(rec, 0xEE, sizeof rec);
    ASSERT_EQ(NVDD_GetData(b.data(), NVDD_OUTPUTTRAY, rec), 0);
    LONG read;
    std::memcpy(&read, rec + 2, 4);
    EXPECT_EQ(read, -2);   // the low 16 bits, sign-extended
}

}  // namespace
