// The NT 4.0 build: devmode conversion and migration, events and upgrade,
// the per-user mailbox settings and the sheets through the host.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include "common/migrate.h"
#include "compstui.h"
#include "delvo/registry_admin.h"
#include "delvo/shell_record.h"
#include "delvo/spooler_admin.h"
#include "delvo/spooler_events.h"
#include "delvo/testhooks.h"
#include "nt40.h"
#include "pages/uires.h"
#include "ui_fixture.h"
#include "win/prsht.h"
#include "win/shell.h"

namespace {

// Each test runs in the NT 4.0 generation with the library's own resource module and the
// property-sheet host registered. TearDown undoes the host registration, the test hooks and the
// denied registry keys, so refusals and failed loads set by one test do not reach the next.
class Nt40 : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // The library's own resources: the models' and the pages' templates.
        module_ = DelvoModuleFromTable("ui40res.dll", NVUiResourceTable());
        ASSERT_NE(module_, nullptr);
        NVUiSetModule(module_);
        NVSetGeneration(kNVGenNT40);
        // compstui.dll resolves to the table from NVCompstuiModuleTable, so the sheet tests run
        // through that host. TearDown unregisters it with a null table.
        DelvoRegisterModule("compstui.dll", NVCompstuiModuleTable());
    }
    void TearDown() override {
        // Undo in the reverse order of SetUp, then clear the hooks and denied keys before the base
        // fixture tears down.
        DelvoRegisterModule("compstui.dll", nullptr);
        DelvoResetTestHooks();
        delvo::registry::ClearDeniedKeys();
        UiFixture::TearDown();
    }
    // A devmode of the given header, private bytes from a pattern.
    static std::vector<BYTE> devmode(WORD spec, WORD version, WORD size, WORD extra = NV_PRIVATE_SIZE) {
        // The buffer holds the public part (size bytes) and then the private part (extra bytes).
        // Each byte gets BYTE(i * 7 + 3), so a copied byte shows the offset it came from: byte 220
        // holds BYTE(1543) = 7.
        std::vector<BYTE> v(size + extra, 0);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = BYTE(i * 7 + 3);
        // The header words are written over the pattern afterwards, so only these four fields
        // differ from it.
        auto* dm = (DEVMODEW*)v.data();
        dm->dmSpecVersion = spec;
        dm->dmDriverVersion = version;
        dm->dmSize = size;
        dm->dmDriverExtra = extra;
        return v;
    }
    // Reads a 16-bit field at any byte offset through memcpy, with no alignment needed, so the
    // tests can compare fields by raw offset.
    static WORD u16(const std::vector<BYTE>& v, size_t at) {
        WORD w;
        std::memcpy(&w, v.data() + at, 2);
        return w;
    }
};

// ---- conversion ---------------------------------------------------------------------------

TEST_F(Nt40, ConvertModesAnswerSizesAndErrors) {
    // One conversion call: the mode, the size passed in through pcbNeeded, whether the input and
    // output pointers are given, the input's header, the expected result, the size reported
    // afterwards, and the last error when the call fails.
    struct Case {
        DWORD mode;
        LONG size;
        bool in, out;
        WORD spec, version;
        BOOL result;
        LONG sizeAfter;
        DWORD error;
    } cases[] = {
        {CDM_CONVERT351, 1315, true, true, 0x401, 0x33D, FALSE, 1316, ERROR_INSUFFICIENT_BUFFER},
        {CDM_CONVERT351, 1316, true, true, 0x401, 0x33D, TRUE, 1316, 0},
        {CDM_CONVERT351, 1316, true, false, 0x401, 0x33D, FALSE, 1316, ERROR_INSUFFICIENT_BUFFER},
        {CDM_CONVERT, 1348, true, true, 0x320, 0x630, FALSE, 1348, ERROR_INVALID_PARAMETER},
        {CDM_CONVERT, 1348, true, true, 0x320, 0x63D, TRUE, 1348, 0},
        {CDM_CONVERT, 1348, false, true, 0x320, 0x63D, FALSE, 1348, ERROR_INVALID_PARAMETER},
        // Below a whole NT 4.0 devmode: refused with the size it needs.
        {CDM_CONVERT, 1000, true, true, 0x320, 0x63D, FALSE, 1348, ERROR_INSUFFICIENT_BUFFER},
        {CDM_DRIVER_DEFAULT, 1347, false, true, 0, 0, FALSE, 1348, ERROR_INSUFFICIENT_BUFFER},
        {CDM_DRIVER_DEFAULT, 1348, false, true, 0, 0, TRUE, 1348, 0},
        {3, 1348, true, true, 0x401, 0x33D, FALSE, 1348, ERROR_INVALID_PARAMETER},
    };
    // Inputs with spec 0x320 get the 188-byte public part of the NT 3.51 layout, the others the
    // 220-byte one.
    for (const Case& c : cases) {
        std::vector<BYTE> in = devmode(c.spec, c.version, c.spec == 0x320 ? 188 : 220);
        std::vector<BYTE> out(1348, 0xEE);
        LONG size = c.size;
        // Cleared first, so a failing call's error is its own and not one left by the case before.
        SetLastError(0);
        EXPECT_EQ(DrvConvertDevMode((LPWSTR)u"P1", c.in ? DM(in) : nullptr, c.out ? DM(out) : nullptr, &size,
                                    c.mode),
                  c.result)
            << c.mode << " " << c.size;
        // Checked on success too. Every case expects 1316 after CDM_CONVERT351 and 1348 after the
        // other modes, including the refused mode 3 and the 1000-byte CDM_CONVERT case, which is
        // raised to 1348.
        EXPECT_EQ(size, c.sizeAfter) << c.mode << " " << c.size;
        // The error is checked only on failure, since a successful call makes no promise about the
        // last error.
        if (!c.result)
            EXPECT_EQ(GetLastError(), c.error) << c.mode << " " << c.size;
    }
}

// From NT 4.0 to NT 3.51, the public part shrinks from 220 to 188 bytes and takes spec 0x320 and
// driver version 0x63D. The private part moves from offset 220 to offset 188 unchanged.
TEST_F(Nt40, ConvertMovesThePrivatePartBetweenLayouts) {
    std::vector<BYTE> in40 = devmode(0x401, 0x33D, 220);
    std::vector<BYTE> out(1316, 0);
    LONG size = 1316;
    ASSERT_TRUE(DrvConvertDevMode((LPWSTR)u"P1", DM(in40), DM(out), &size, CDM_CONVERT351));
    EXPECT_EQ(DM(out)->dmSize, 188);
    EXPECT_EQ(DM(out)->dmSpecVersion, 0x320);
    EXPECT_EQ(DM(out)->dmDriverVersion, 0x63D);
    EXPECT_EQ(std::memcmp(out.data() + 188, in40.data() + 220, NV_PRIVATE_SIZE), 0);

    // And back: bytes 188-219 keep the output's values.
    std::vector<BYTE> back(1348, 0x55);
    size = 1348;
    // Converting back sets dmSize to 220 but does not write the 32 header bytes that the NT 3.51
    // layout lacks, so back[200] keeps the 0x55 fill.
    ASSERT_TRUE(DrvConvertDevMode((LPWSTR)u"P1", DM(out), DM(back), &size, CDM_CONVERT));
    EXPECT_EQ(DM(back)->dmSize, 220);
    EXPECT_EQ(back[200], 0x55);
    EXPECT_EQ(std::memcmp(back.data() + 220, in40.data() + 220, NV_PRIVATE_SIZE), 0);

    // A short input is read only as far as its header says.
    std::vector<BYTE> shortIn = devmode(0x320, 0x63D, 188, 100);
    // shortIn has only 100 private bytes. Private byte 99 lands at 220 + 99 = 319, and 320 keeps
    // the 0x66 fill, so nothing is read past the input's own size.
    std::vector<BYTE> o2(1348, 0x66);
    size = 1348;
    ASSERT_TRUE(DrvConvertDevMode((LPWSTR)u"P1", DM(shortIn), DM(o2), &size, CDM_CONVERT));
    EXPECT_EQ(o2[220 + 99], shortIn[188 + 99]);
    EXPECT_EQ(o2[220 + 100], 0x66);
}

// CDM_DRIVER_DEFAULT with no input builds the named printer's default devmode: its device name,
// the own-generation mark and its model's name.
TEST_F(Nt40, DefaultDevmodeOfThePrinter) {
    std::vector<BYTE> out(1348, 0);
    LONG size = 1348;
    ASSERT_TRUE(DrvConvertDevMode((LPWSTR)u"P2", nullptr, DM(out), &size, CDM_DRIVER_DEFAULT));
    EXPECT_EQ(wstr(DM(out)->dmDeviceName), u"P2");
    EXPECT_TRUE(NVIsOwnGenerationDevmode(DM(out)));
    // 44 bytes is the model name's 22 UTF-16 characters without the terminator.
    EXPECT_EQ(std::memcmp(NVPriv(DM(out))->ModelName, u"Norva Delvo-B Advanced", 44), 0);
    size = 1348;
    // A printer name the spooler does not know fails, even with a large enough buffer.
    EXPECT_FALSE(DrvConvertDevMode((LPWSTR)u"nobody", nullptr, DM(out), &size, CDM_DRIVER_DEFAULT));
}

// Every version row of the devmode table, fed an old devmode: where a
// field of each map comes from, and the header the migration leaves.
TEST_F(Nt40, EveryDevmodeVersionRowMigrates) {
    struct Row {
        std::vector<WORD> versions;
        int density;    // private offset wPrintDensity (28) came from, -1 none
        int ttMode;     // wTTMode (30)
        int mark;       // dwDevmodeMark (972)
        bool header;    // the output gets the current header
    } rows[] = {
        {{0x100, 0x104}, -1, 20, 128, true},
        {{0x10A, 0x10B, 0x114, 0x11E}, 20, 22, 128, true},
        {{0x200}, 20, 22, 692, true},
        {{0x20A, 0x20B, 0x214}, 24, 26, 968, true},
        // 2.30-2.55 and 3.00-3.20: the NT 3.51 line's 5.30-6.20 layouts.
        {{0x21E, 0x228, 0x232, 0x237}, 20, 22, 964, true},
        {{0x300, 0x305, 0x30A, 0x314}, 28, 30, 972, true},
        {{0x31E, 0x328, 0x32B, 0x332, 0x33C, 0x33D}, 28, 30, 972, false},
    };
    // Each input has an NT 4.0 header over the byte pattern, so an equal word shows which old
    // offset fed which new field. For version 0x200, wTTMode comes from private offset 22 and the
    // mark from 692.
    for (const Row& r : rows)
        for (WORD v : r.versions) {
            std::vector<BYTE> in = devmode(0x401, v, 220);
            std::vector<BYTE> out(1348, 0xEE);
            ASSERT_TRUE(NVMergeOldDevmode(DM(out), DM(in))) << v;
            if (r.density >= 0)
                EXPECT_EQ(u16(out, 220 + 28), u16(in, 220 + r.density)) << std::hex << v;
            else
                EXPECT_EQ(u16(out, 220 + 28), 0xEEEE) << std::hex << v;
            EXPECT_EQ(u16(out, 220 + 30), u16(in, 220 + r.ttMode)) << std::hex << v;
            EXPECT_EQ(u16(out, 220 + 972), u16(in, 220 + r.mark)) << std::hex << v;
            // Older rows get the current driver version 0x33D. The last row is already current and
            // keeps its own version.
            EXPECT_EQ(DM(out)->dmDriverVersion, r.header ? 0x33D : v) << std::hex << v;
        }
    // Unlisted versions leave the output alone.
    for (WORD v : {0x105, 0x215, 0x236, 0x306, 0x33E}) {
        // A version in no row still returns TRUE but writes nothing, so all 1348 bytes stay 0xEE.
        std::vector<BYTE> in = devmode(0x401, v, 220);
        std::vector<BYTE> out(1348, 0xEE);
        ASSERT_TRUE(NVMergeOldDevmode(DM(out), DM(in)));
        EXPECT_EQ(out, std::vector<BYTE>(1348, 0xEE)) << std::hex << v;
    }
}

TEST_F(Nt40, LayoutPartByVersion) {
    // 1.20: the three print-layout words 274 bytes into the old block;
    // wStaplePos keeps the output's value.
    std::vector<BYTE> in = devmode(0x401, 0x114, 220);
    std::vector<BYTE> out(1348, 0xEE);
    NVMergeOldDevmode(DM(out), DM(in));
    // L is the old layout block, 196 bytes into the input's private part. O is the same block in
    // the output.
    const size_t L = 220 + 196, O = 220 + NV_LAYOUT_BLOCK_OFFSET;
    // For 0x114, the words at old offsets 274 and 278 go to O + 18 and O + 22, while O + 16 is not
    // written.
    EXPECT_EQ(u16(out, O + 18), u16(in, L + 274));
    EXPECT_EQ(u16(out, O + 22), u16(in, L + 278));
    EXPECT_EQ(u16(out, O + 16), 0xEEEE);
    // 3.05: migrated, its layout part left as the output had it.
    in = devmode(0x401, 0x305, 220);
    // Version 0x305 migrates its other fields (wTTMode at 30) but leaves the layout block's first
    // word as the output had it.
    out.assign(1348, 0xEE);
    NVMergeOldDevmode(DM(out), DM(in));
    EXPECT_EQ(u16(out, O), 0xEEEE);
    EXPECT_EQ(u16(out, 220 + 30), u16(in, 220 + 30));
    // A map-D devmode cut short keeps the output where it ends.
    in = devmode(0x401, 0x214, 220, 500);
    // With only 500 private bytes, the word at input offset 420 still reaches 424. The mark's
    // source at 968 lies past the input's end, so the output's 972 stays 0xEEEE.
    out.assign(1348, 0xEE);
    NVMergeOldDevmode(DM(out), DM(in));
    EXPECT_EQ(u16(out, 220 + 424), u16(in, 220 + 420));
    EXPECT_EQ(u16(out, 220 + 972), 0xEEEE);
}

TEST_F(Nt40, EveryPropertyVersionRowMigrates) {
    struct Row {
        std::vector<WORD> versions;
        DWORD size;
        int memory;  // where dwMemory (20) came from; -1: refused
        int flags;   // wPropFlags (892)
    } rows[] = {
        {{0x999}, 728, 16, 722},
        {{0x10A, 0x10B, 0x114, 0x11E, 0x200}, 896, 20, 828},
        {{0x20A, 0x20B, 0x214}, 896, 20, 848},
        {{0x21E, 0x228, 0x232, 0x235, 0x237, 0x300, 0x305, 0x30A, 0x314, 0x31E, 0x328, 0x329, 0x33D, 0x63D}, 896, 20,
         892},
        {{0x32A, 0x32B, 0x332, 0x33C, 0x100, 0x601}, 896, -1, -1},
    };
    // Each stored record has the pattern BYTE(i * 5 + 1) with the version in its first word, so
    // equal words trace their source. Versions 0x33D and 0x63D take the same row, while 0x100 and
    // 0x601 are refused.
    for (const Row& r : rows)
        for (WORD v : r.versions) {
            std::vector<BYTE> stored(r.size);
            for (size_t i = 0; i < stored.size(); ++i)
                stored[i] = BYTE(i * 5 + 1);
            std::memcpy(stored.data(), &v, 2);
            std::vector<BYTE> out(896, 0xEE);
            const BOOL ok = NVMergeOldProperty((NVDeviceProperty*)out.data(), stored.data(), r.size);
            // The result is TRUE exactly for the mapped rows. A refused version leaves the whole
            // 896-byte output as the fill.
            EXPECT_EQ(ok, r.memory >= 0) << std::hex << v;
            if (r.memory < 0) {
                EXPECT_EQ(out, std::vector<BYTE>(896, 0xEE)) << std::hex << v;
                continue;
            }
            EXPECT_EQ(u16(out, 20), u16(stored, r.memory)) << std::hex << v;
            EXPECT_EQ(u16(out, 892), u16(stored, r.flags)) << std::hex << v;
        }
    // P1 fills the settings words with every model's defaults.
    std::vector<BYTE> p1(728, 0x33);
    // The first word, 0x3333, is in no row, yet a 728-byte record is accepted as the 0x999 row
    // was. The result carries version 0x33D and the fixed words 9 and 60, whatever the stored
    // bytes hold.
    std::vector<BYTE> out(896, 0xEE);
    ASSERT_TRUE(NVMergeOldProperty((NVDeviceProperty*)out.data(), p1.data(), 728));
    EXPECT_EQ(u16(out, 0), 0x33D);
    EXPECT_EQ(u16(out, 858), 9);
    EXPECT_EQ(u16(out, 860), 60);
    // A short record of a mapped version: the missing fields are zeros.
    std::vector<BYTE> p3(300, 0x44);
    // A 300-byte 0x214 record: dwMemory at 20 is inside it and copied as 0x4444. Offsets 848 (the
    // flags' source) and 736 lie past the record and arrive as zeros, not as the output's fill.
    WORD v = 0x214;
    std::memcpy(p3.data(), &v, 2);
    out.assign(896, 0xEE);
    ASSERT_TRUE(NVMergeOldProperty((NVDeviceProperty*)out.data(), p3.data(), 300));
    EXPECT_EQ(u16(out, 20), 0x4444);
    EXPECT_EQ(u16(out, 892), 0);
    EXPECT_EQ(u16(out, 736), 0);
}

// ---- events ---------------------------------------------------------------------------------

TEST_F(Nt40, PreEventsCopyWhatTheDevmodeHolds) {
    HANDLE h = open("P1");
    std::vector<BYTE> dm = docDevmode("P1");
    // CREATEDC's input is three pointers, and the devmode is the third.
    ULONG_PTR createIn[3] = {0, 0, (ULONG_PTR)dm.data()};
    DEVMODEW* copy = nullptr;
    // The event returns 1 and writes the new copy's address through pvOut.
    ASSERT_EQ(DrvDocumentEvent(h, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof createIn, createIn, sizeof copy, &copy),
              1);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::memcmp(copy, dm.data(), 1312), 0);
    EXPECT_EQ(NVPriv(copy)->AccChangePathParm, 0u);  // this test program is no listed one
    ULONG_PTR post[1] = {(ULONG_PTR)copy};
    // POST takes the copy that PRE produced as its single input pointer.
    EXPECT_EQ(DrvDocumentEvent(h, nullptr, DOCUMENTEVENT_CREATEDCPOST, sizeof post, post, 0, nullptr), 1);

    // A short foreign devmode: its own bytes, zeros behind them.
    std::vector<BYTE> small = devmode(0x400, 1, 148, 0);
    // RESETDC's input is the devmode pointer alone.
    ULONG_PTR resetIn[1] = {(ULONG_PTR)small.data()};
    ASSERT_EQ(DrvDocumentEvent(h, nullptr, DOCUMENTEVENT_RESETDCPRE, sizeof resetIn, resetIn, sizeof copy, &copy), 1);
    // A 148-byte devmode with spec 0x400 and no private part is copied as is. The rest of the
    // 1348-byte copy is zero, as byte 148 shows.
    EXPECT_EQ(std::memcmp(copy, small.data(), 148), 0);
    EXPECT_EQ(((BYTE*)copy)[148], 0);
    EXPECT_EQ(NVPriv(copy)->AccChangePathParm, 0u);
    // The test releases the reset copy with GlobalFree.
    GlobalFree(copy);
    // No devmode: no copy, success.
    ULONG_PTR none[3] = {};
    // With a null devmode pointer, the event succeeds and leaves the out pointer null.
    copy = nullptr;
    EXPECT_EQ(DrvDocumentEvent(h, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof none, none, sizeof copy, &copy), 1);
    EXPECT_EQ(copy, nullptr);
    // An escape the driver does not handle returns 0.
    EXPECT_EQ(DrvDocumentEvent(h, nullptr, 7, 0, nullptr, 0, nullptr), 0);
}

// The program that prints, as its version information names it.
TEST_F(Nt40, CompatibilityValueOfTheRunningProgram) {
    // The program runs under file; original and version are the strings its version block carries.
    // Names are matched without regard to case. The value is 1 only for the listed names with
    // matching versions; "07.0" and the later versions give 0. An original name or a program file
    // of spoolss.exe gives 0xFFFFFFFF.
    struct Case {
        const char* file;
        const char* original;  // none: no version block at all
        const char* version;
        DWORD value;
    } cases[] = {
        {"APP1.EXE", "CorelDrw.exe", "7.0.0.367", 1},  {"APP2.EXE", "CorelDrw.exe", "8.0", 0},
        {"APP3.EXE", "coreldrw.EXE", "7.1", 1},         {"APP4.EXE", "FreeHand 8.exe", "8.0.3", 1},
        {"APP5.EXE", "FreeHand 8.exe", "9.0", 0},       {"APP6.EXE", "CorelDrw.exe", "07.0", 0},
        {"APP7.EXE", "spoolss.exe", "4.00", 0xFFFFFFFF}, {"spoolss.exe", nullptr, nullptr, 0xFFFFFFFF},
        {"APP8.EXE", nullptr, nullptr, 0},
    };
    // Static, and reserved for 16 entries (9 cases), so push_back never reallocates. A
    // reallocation would leave the registered tables and resources pointing into freed memory.
    static std::vector<std::vector<uint8_t>> blocks;
    static std::vector<DelvoResource> res;
    static std::vector<DelvoModuleTable> tables;
    blocks.reserve(16);
    res.reserve(16);
    tables.reserve(16);
    for (const Case& c : cases) {
        if (c.original) {
            delvo::shell::VersionInfo info;
            info.strings = {{"OriginalFilename", c.original}, {"ProductVersion", c.version}};
            blocks.push_back(delvo::shell::BuildVersionBlock(info));
            // The version block is served as resource 1 of type RT_VERSION.
            res.push_back({RT_VERSION, MAKEINTRESOURCEA(1), blocks.back().data(), DWORD(blocks.back().size())});
            tables.push_back({nullptr, 0, &res.back(), 1, nullptr, 0, nullptr});
        } else {
            // An empty table: the program has no version block at all.
            tables.push_back({nullptr, 0, nullptr, 0, nullptr, 0, nullptr});
        }
        DelvoRegisterModule(c.file, &tables.back());
        // The program path names the registered module, so the lookup reads that module's version
        // block.
        DelvoSetProgramPath((std::string("C:\\Apps\\") + c.file).c_str());
        EXPECT_EQ(NVACCNeedChangePathParm(), c.value) << c.file;
    }
    // The value reaches the graphics driver's devmode copy.
    DelvoSetProgramPath("C:\\Apps\\APP1.EXE");
    std::vector<BYTE> dm = docDevmode("P1");
    ULONG_PTR createIn[3] = {0, 0, (ULONG_PTR)dm.data()};
    DEVMODEW* copy = nullptr;
    ASSERT_EQ(DrvDocumentEvent(open("P1"), nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof createIn, createIn,
                               sizeof copy, &copy), 1);
    EXPECT_EQ(NVPriv(copy)->AccChangePathParm, 1u);
    GlobalFree(copy);
    // Clear the path and the registrations so later tests see the test program again.
    DelvoSetProgramPath(nullptr);
    for (const Case& c : cases)
        DelvoRegisterModule(c.file, nullptr);
}

TEST_F(Nt40, VersionFallbackSearchesStayInTheBlock) {
    char out[260];
    const char block[] = "xxOriginalFilename\0\0CorelDrw.exe\0ProductVersion\0\0 7.0.0.367\0";
    ASSERT_TRUE(_GetOriginalFilename((const BYTE*)block, out, sizeof block));
    EXPECT_STREQ(out, "CorelDrw.exe");
    ASSERT_TRUE(_GetProductVersion((const BYTE*)block, out, sizeof block));
    EXPECT_STREQ(out, "7.0.0.367");
    // A value that runs to the block's end is cut there and bounded by the output.
    const char tail[] = "ProductVersion 12345678";
    char small[4];
    // Length 23 leaves out the terminator, and a 4-byte output holds 3 characters plus a NUL, so
    // "12345678" comes back as "123".
    ASSERT_TRUE(_GetProductVersion((const BYTE*)tail, small, sizeof tail - 1, sizeof small));
    EXPECT_STREQ(small, "123");
    // These two blocks, with the value "abc" after a space, are reported as not found.
    EXPECT_FALSE(_GetProductVersion((const BYTE*)"ProductVersion abc", out, 18));
    EXPECT_FALSE(_GetOriginalFilename((const BYTE*)"OriginalFilename abc", out, 20));
}

TEST_F(Nt40, InitialiseGivesThePropertyAndNamesTheSpoolLibrary) {
    HANDLE h = open("P2");
    // A printer with no stored property gets a default one on initialise. The spool library's file
    // is also named under NV_SPL40_VALUE as REG_SZ.
    ASSERT_TRUE(DrvPrinterEvent((LPWSTR)u"P2", PRINTER_EVENT_INITIALIZE, 0, 0));
    NVDeviceProperty prop = {};
    EXPECT_TRUE(NVGetPrinterData(h, &prop));
    WCHAR name[32] = {};
    DWORD type = 0, size = 0;
    ASSERT_EQ(GetPrinterDataW(h, (LPWSTR)NV_SPL40_VALUE, &type, (LPBYTE)name, sizeof name, &size), 0u);
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(size, 18u);   // "spl40.DLL" without its terminator
    EXPECT_EQ(std::u16string(name, 9), u"spl40.DLL");

    // A printer that has a property keeps it; nothing is named again.
    NVDeviceProperty stored = storeDefaultProperty("P1", 1);
    HANDLE h1 = open("P1");
    // P1 already has a property, so initialise succeeds without writing the library value.
    ASSERT_TRUE(DrvPrinterEvent((LPWSTR)u"P1", PRINTER_EVENT_INITIALIZE, 0, 0));
    EXPECT_NE(GetPrinterDataW(h1, (LPWSTR)NV_SPL40_VALUE, &type, (LPBYTE)name, sizeof name, &size), 0u);
    (void)stored;
    EXPECT_TRUE(DrvPrinterEvent((LPWSTR)u"P1", PRINTER_EVENT_DELETE_CONNECTION, 0, 0));

    // Upgrade: level 1 only.
    DRIVER_UPGRADE_INFO_1 info = {(LPWSTR)u"P5", nullptr};
    SetLastError(0);
    // Only level 1 is accepted; any other level fails with ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(DrvUpgradePrinter(2, (LPBYTE)&info));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // Level 1 upgrades the named printer P5, which then has a stored property.
    EXPECT_TRUE(DrvUpgradePrinter(1, (LPBYTE)&info));
    EXPECT_TRUE(NVGetPrinterData(open("P5"), &prop));
}

// The tag-file store as the printer events find it: every call recorded.
struct TagCalls {
    // The paths the last open received.
    std::string master, user;
    // Call counts and the last merge mode. Each step resets them with g_tag = {}.
    int opens = 0, merges = 0, closes = 0, mode = -1;
} g_tag;
// The handle handed out is g_tag's address, so close and merge count only calls made with the
// handle that open returned.
int FakeOpenTag(HANDLE* out, LPCSTR master, LPCSTR user) {
    ++g_tag.opens;
    g_tag.master = master;
    g_tag.user = user;
    *out = (HANDLE)&g_tag;
    return 1;
}
void FakeCloseTag(HANDLE h) { g_tag.closes += h == (HANDLE)&g_tag; }
int FakeMergeDat(HANDLE h, int mode) {
    g_tag.merges += h == (HANDLE)&g_tag;
    g_tag.mode = mode;
    return 1;
}

TEST_F(Nt40, InitialiseMergesTheWatermarkStore) {
    const DelvoExport all[] = {{"NVTAGOpenTag", 1, DelvoProc(&FakeOpenTag)},
                               {"NVTAGCloseTag", 2, DelvoProc(&FakeCloseTag)},
                               {"NVTAGMergeDat", 10, DelvoProc(&FakeMergeDat)}};
    // Both tables share one export array. noMerge's count of 2 leaves out NVTAGMergeDat.
    const DelvoModuleTable full = {all, 3, nullptr, 0, nullptr, 0, nullptr};
    const DelvoModuleTable noMerge = {all, 2, nullptr, 0, nullptr, 0, nullptr};
    DelvoRegisterModule("NVRECSTORE.DLL", &full);
    // No master store in the driver directory: nothing to merge, still done.
    g_tag = {};
    // With no NVWMKSYS.DAT in the driver directory, the merge reports success without opening the
    // store.
    EXPECT_TRUE(_TagDataMerge());
    EXPECT_EQ(g_tag.opens, 0);
    touchDriverFile("NVWMKSYS.DAT");
    g_tag = {};
    // Once the master file exists, initialise opens the store with the master path and the user
    // pattern, merges once in mode 1 and closes the same handle.
    ASSERT_TRUE(DrvPrinterEvent((LPWSTR)u"P2", PRINTER_EVENT_INITIALIZE, 0, 0));
    EXPECT_EQ(g_tag.master, driverFile("NVWMKSYS.DAT"));
    // The user file pattern reaches the store with its %d as written.
    EXPECT_EQ(g_tag.user, driverFile("NVWMKU%d.WMU"));
    EXPECT_EQ(g_tag.merges, 1);
    EXPECT_EQ(g_tag.mode, 1);
    EXPECT_EQ(g_tag.closes, 1);
    // A store without the merge, or none at all: nothing opened, reported.
    for (const DelvoModuleTable* t : {&noMerge, (const DelvoModuleTable*)nullptr}) {
        // A store without the merge export, or one that fails to load, makes the merge report 0
        // before anything is opened.
        DelvoRegisterModule("NVRECSTORE.DLL", t);
        if (!t)
            DelvoFailModuleLoad("NVRECSTORE.DLL", TRUE);
        g_tag = {};
        EXPECT_FALSE(_TagDataMerge());
        EXPECT_EQ(g_tag.opens, 0);
    }
    // Restore loading and the real store table for the tests that follow.
    DelvoFailModuleLoad("NVRECSTORE.DLL", FALSE);
    DelvoRegisterModule("NVRECSTORE.DLL", NVRecStoreModuleTable());
}

// The printer's data belongs to the spooler: initialise completes while the
// caller may not write the local machine's registry, and reports a printer
// whose data it may not change.
TEST_F(Nt40, InitialiseUnderRefusedWrites) {
    HANDLE h = open("P2");
    NVDeviceProperty prop = {};
    DWORD type = 0, size = 0;
    WCHAR name[32] = {};
    // While the spooler refuses changes, initialise fails and writes neither the property nor the
    // library value.
    delvo::spooler::hooks::DenyChanges(true);
    EXPECT_FALSE(DrvPrinterEvent((LPWSTR)u"P2", PRINTER_EVENT_INITIALIZE, 0, 0));
    delvo::spooler::hooks::DenyChanges(false);
    EXPECT_FALSE(NVGetPrinterData(h, &prop));
    EXPECT_NE(GetPrinterDataW(h, (LPWSTR)NV_SPL40_VALUE, &type, (LPBYTE)name, sizeof name, &size), 0u);

    delvo::registry::DenyKey("HKEY_LOCAL_MACHINE");
    // Denying HKEY_LOCAL_MACHINE does not stop initialise, but the connection event fails.
    EXPECT_TRUE(DrvPrinterEvent((LPWSTR)u"P2", PRINTER_EVENT_INITIALIZE, 0, 0));
    EXPECT_FALSE(DrvPrinterEvent((LPWSTR)u"P2", PRINTER_EVENT_ADD_CONNECTION, 0, 0)) << "the client key is the caller's";
    delvo::registry::ClearDeniedKeys();
    // Both values come from the initialise that succeeded under the denied key.
    EXPECT_TRUE(NVGetPrinterData(h, &prop));
    EXPECT_EQ(GetPrinterDataW(h, (LPWSTR)NV_SPL40_VALUE, &type, (LPBYTE)name, sizeof name, &size), 0u);
}

TEST_F(Nt40, AddConnectionWritesTheClientKey) {
    ASSERT_TRUE(DrvPrinterEvent((LPWSTR)u"P1", PRINTER_EVENT_ADD_CONNECTION, 0, 0));
    // Denying just the Print control key is enough to make the connection event fail.
    delvo::registry::DenyKey("HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Print");
    EXPECT_FALSE(DrvPrinterEvent((LPWSTR)u"P1", PRINTER_EVENT_ADD_CONNECTION, 0, 0));
}

// ---- mailbox ---------------------------------------------------------------------------------

TEST_F(Nt40, MailboxHelpers) {
    // Only the first n characters count, so "ABC" and "ABD" are equal over 2.
    EXPECT_EQ(NVStrncmp("ABC", "ABD", 2), 0);
    EXPECT_EQ(NVStrncmp("AB", "ABC", 3), 1);
    EXPECT_EQ(NVatol(""), 0);
    EXPECT_EQ(NVatol("12"), 12);
    EXPECT_EQ(NVatol("-5"), -5);
    // A non-digit counts as a zero digit instead of ending the number: 1, then 10, then 102.
    EXPECT_EQ(NVatol("1x2"), 102);
    HANDLE h = open("P1");
    // The key is returned as GlobalAlloc memory that the caller frees. It is the driver's fixed
    // software path followed by the printer's name.
    LPWSTR key = _CreateSubKey(h);
    ASSERT_NE(key, nullptr);
    std::u16string k = (const char16_t*)key;
    GlobalFree(key);
    EXPECT_EQ(k.rfind(u"Software\\Norva\\PrinterDriver\\", 0), 0u);
    EXPECT_EQ(k.substr(k.size() - 3), u"\\P1");

    NVDeviceProperty prop = {};
    prop.MultibinBins = 0x80;
    // With no stored mailbox number, the flag reads -1 and the mask falls back to
    // prop.MultibinBins.
    EXPECT_EQ(NVRegGetMailBoxNumFlag(h), -1);
    EXPECT_EQ(NVMailboxMaskFromUser(h, &prop), 0x80u);
    HKEY hk = nullptr;
    // The per-user number is written under HKEY_LOCAL_MACHINE at the path _CreateSubKey built.
    ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, (LPCWSTR)k.c_str(), &hk), 0);
    // The expected masks are: number 3 gives 0x4, 0 gives 0, 65535 falls back to MultibinBins
    // (0x80), and 33 gives 0x1.
    for (auto [n, mask] : std::vector<std::pair<DWORD, DWORD>>{{3, 0x4}, {0, 0}, {65535, 0x80}, {33, 0x1}}) {
        RegSetValueExW(hk, u"MailBoxNumber", 0, REG_DWORD, (const BYTE*)&n, 4);
        EXPECT_EQ(NVMailboxMaskFromUser(h, &prop), mask) << n;
    }
    RegCloseKey(hk);
    EXPECT_EQ(NVRegSetMailBoxNumFlag(h, 0x12), 1);
    // Once the old number is deleted it reads -1, so the mask comes from the new flag, 0x12.
    EXPECT_EQ(NVRegDelOldMailBoxNo(h), 1);
    EXPECT_EQ(NVRegGetOldMailBoxNo(h), -1);
    EXPECT_EQ(NVMailboxMaskFromUser(h, &prop), 0x12u);
}

// ---- sheets through the host -------------------------------------------------------------------

struct SheetRun {
    // The button the idle hook presses.
    int button;  // PSBTN_OK or PSBTN_CANCEL
    // Called while the sheet's message loop runs idle. It returns FALSE until a sheet is up, then
    // presses the chosen button.
    static BOOL Idle(void* p) {
        HWND sheet = DelvoActivePropertySheet();
        if (!sheet)
            return FALSE;
        SendMessageW(sheet, PSM_PRESSBUTTON, ((SheetRun*)p)->button, 0);
        return TRUE;
    }
};

TEST_F(Nt40, DocumentSheetHandsTheDevmodeOutOnlyOnOk) {
    HANDLE h = open("P1");
    // A null header returns -1.
    EXPECT_EQ(SimpleDocumentProperties(nullptr), -1);
    // With no output devmode, the call only reports the size: it returns 1348 and sets cbOut to
    // match.
    DOCUMENTPROPERTYHEADER q = {sizeof q, 0, h, (LPWSTR)u"P1", nullptr, nullptr, 0, 0};
    EXPECT_EQ(DrvDocumentPropertySheets(nullptr, (LPARAM)&q), 1348);
    EXPECT_EQ(q.cbOut, 1348u);

    std::vector<BYTE> out(1348, 0xEE);
    SheetRun cancel{PSBTN_CANCEL};
    DelvoSetIdleHook(&SheetRun::Idle, &cancel);
    // Cancel returns 0 and leaves the output as the fill.
    EXPECT_EQ(NVDocumentProperties40(nullptr, h, (LPWSTR)u"P1", DM(out), nullptr, DM_PROMPT | DM_COPY), 0);
    EXPECT_EQ(out, std::vector<BYTE>(1348, 0xEE));
    SheetRun ok{PSBTN_OK};
    DelvoSetIdleHook(&SheetRun::Idle, &ok);
    // OK returns 1 and writes an own-generation devmode.
    EXPECT_EQ(NVDocumentProperties40(nullptr, h, (LPWSTR)u"P1", DM(out), nullptr, DM_PROMPT | DM_COPY), 1);
    DelvoSetIdleHook(nullptr, nullptr);
    EXPECT_TRUE(NVIsOwnGenerationDevmode(DM(out)));
    // The pages are made when first shown: the one page made reported its
    // Apply to the host (the others kept their sheet-state bits).
    ASSERT_EQ(NVCompstuiPageResults().size(), 1u);
    // The one page that was made reported CPSUI_OK for its Apply.
    EXPECT_EQ(NVCompstuiPageResults()[0].second, CPSUI_OK);

    // When the host cannot load, the document call returns -1 and the printer sheet returns FALSE.
    DelvoFailModuleLoad("compstui.dll", TRUE);
    EXPECT_EQ(NVDocumentProperties40(nullptr, h, (LPWSTR)u"P1", DM(out), nullptr, DM_PROMPT | DM_COPY), -1);
    EXPECT_FALSE(PrinterProperties40(nullptr, h));
}

TEST_F(Nt40, PrinterSheetWritesThePropertyOnlyOnOk) {
    HANDLE h = open("P1");
    NVDeviceProperty prop = {};
    SheetRun cancel{PSBTN_CANCEL};
    DelvoSetIdleHook(&SheetRun::Idle, &cancel);
    // Cancel returns FALSE and stores no property for the printer.
    EXPECT_FALSE(PrinterProperties40(nullptr, h));
    EXPECT_FALSE(NVGetPrinterData(h, &prop));
    SheetRun ok{PSBTN_OK};
    DelvoSetIdleHook(&SheetRun::Idle, &ok);
    // OK returns TRUE, and the property can then be read back.
    EXPECT_TRUE(PrinterProperties40(nullptr, h));
    DelvoSetIdleHook(nullptr, nullptr);
    EXPECT_TRUE(NVGetPrinterData(h, &prop));
    ASSERT_EQ(NVCompstuiPageResults().size(), 1u);
    EXPECT_EQ(NVCompstuiPageResults()[0].second, CPSUI_OK);
}

// The spooler's calls reach the built library of an NT 4.0 printer.
TEST_F(Nt40, SpoolerCallsTheBuiltLibrary) {
    // DELVO_DRIVER_DIR must name the directory of the built library.
    const char* built = std::getenv("DELVO_DRIVER_DIR");
    ASSERT_NE(built, nullptr);
    // The built ui40.dll is linked into the fixture's directory so the spooler can load the real
    // library.
    ASSERT_EQ(symlink((std::string(built) + "/ui40.dll").c_str(), (dir_ + "/ui40.dll").c_str()), 0);
    namespace sp = delvo::spooler;
    // P2 is given the NT 4.0 generation's file set.
    ASSERT_TRUE(sp::SetDriverFiles("P2", sp::FilesOf(sp::Generation::Nt40)));
    EXPECT_EQ(sp::SendPrinterEvent("P2", PRINTER_EVENT_INITIALIZE), sp::DriverCall::Done);
    EXPECT_EQ(sp::UpgradePrinterDriver("P2"), sp::DriverCall::Done);
    std::vector<BYTE> out;
    int32_t needed = 0;
    uint32_t error = 0;
    // A 1000-byte buffer is refused, with needed set to 1348 and ERROR_INSUFFICIENT_BUFFER.
    EXPECT_EQ(sp::ConvertDevmode("P2", {}, 1000, CDM_DRIVER_DEFAULT, &out, &needed, &error), sp::DriverCall::Refused);
    EXPECT_EQ(needed, 1348);
    EXPECT_EQ(error, DWORD(ERROR_INSUFFICIENT_BUFFER));
    ASSERT_EQ(sp::ConvertDevmode("P2", {}, 1348, CDM_DRIVER_DEFAULT, &out, &needed), sp::DriverCall::Done);
    ASSERT_EQ(out.size(), 1348u);
    std::vector<BYTE> to351;
    // The default devmode from the step above converts to NT 3.51 with the 188-byte header.
    ASSERT_EQ(sp::ConvertDevmode("P2", out, 1316, CDM_CONVERT351, &to351), sp::DriverCall::Done);
    EXPECT_EQ(DM(to351)->dmSize, 188);
    // The NT 3.51 library answers no printer events; a missing printer has no library.
    EXPECT_EQ(sp::SendPrinterEvent("nobody", PRINTER_EVENT_INITIALIZE), sp::DriverCall::NoLibrary);
}

}  // namespace
