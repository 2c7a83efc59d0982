// The settings model against the model resources and the spooler store:
// default devmodes and properties, the printer's stored values, merging,
// validation and the form base.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "defaults.h"
#include "devmode.h"
#include "formbase.h"
#include "helpers.h"
#include "migrate.h"
#include "models/model_resources.h"
#include "overlay.h"
#include "property.h"
#include "resources.h"
#include "settings_fixture.h"
#include "validate.h"
#include "win/spool.h"

namespace {

// Gives the fixture a short name, so the tests below are grouped under Settings.
class Settings : public SettingsFixture {};


// The private part every model's default devmode holds, field by field.
NVPrivate expectedPrivate(int id, const NVGeneration& gen) {
    NVPrivate p = {};
    // Model 5 differs from the others only here, in PathEncoding and in ResolutionCode.
    p.OptionFlags = id == 5 ? 0x00E9 : 0x00C1;
    p.ZoomFlags = 1;
    p.CustomUnit = 1;
    p.CustomWidth = 2100;
    p.CustomLength = 2970;
    p.ZoomCustomUnit = 1;
    p.ZoomCustomWidth = 2100;
    p.ZoomCustomLength = 2970;
    p.PrintFlags = 2;
    p.PrintDensity = 3;
    p.FontSubs = 2;
    p.ColorAdjust = {24, 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0};
    p.HalftoneScreen = 2;
    p.HalftoneDensity = 3;
    p.ZoomPercent = 100;
    p.ZoomPercentY = 100;
    p.ZoomPaper = 9;
    // 32 bytes are 16 UTF-16 units: the 15 characters of the name and its terminator.
    std::memcpy(p.ZoomPaperName, u"A4 210 x 297 mm", 32);
    p.OverlayKind = 1;
    p.FuncLevel = 3;
    p.OverlayNumber = 0xFFFF;
    p.FormLayer = 2;
    p.StampMark.Id = 1;
    p.StampMark.Kind = 1;
    p.StampMark.Bits = 3;
    std::strcpy(p.StampMark.Text, "Confidential");
    p.StampMark.FontId = 24;
    p.StampMark.Density = 20;
    p.StampMark.Angle = 25;
    p.StampMark.Size = 50;
    p.OwnMark = 123456789;
    const std::string name = kModelNames[id];
    // Widened one byte per unit; the rest of ModelName stays zero.
    for (size_t i = 0; i < name.size(); ++i)
        p.ModelName[i] = (WCHAR)name[i];
    p.NupKind = 1;
    p.NupOrder = 4;
    p.NupBinding = 1;
    p.PaperType = 1;
    p.PathEncoding = id == 5 ? 2 : 1;
    p.OutputTray = 1;
    p.ResolutionCode = id == 5 ? -3 : -4;
    // The older generation is told apart by its 188-byte public part, which decides the UI file
    // name.
    const std::string dll = std::string("DLLName32=") + (gen.dmSize == 188 ? "ui351.DLL" : "ui40.DLL");
    // No terminator is copied; the zeroed field provides it.
    std::memcpy(p.DLLName32, dll.c_str(), dll.size());
    return p;
}

TEST_F(Settings, DefaultDevmodesAreByteExactInBothGenerations) {
    // The generation is set before each build, and the fixture restores the older one afterwards.
    for (const NVGeneration* gen : {&kNVGenNT351, &kNVGenNT40}) {
        NVSetGeneration(*gen);
        for (int id : {1, 2, 5}) {
            SCOPED_TRACE(std::to_string(gen->dmSize) + " model " + std::to_string(id));
            std::vector<BYTE> b = defDevmode(id);
            // 1316 = 188 + 1128 and 1348 = 220 + 1128, so the public part grows by 32 bytes while
            // dmDriverExtra stays 1128.
            ASSERT_EQ(b.size(), gen->dmSize == 188 ? 1316u : 1348u);
            const DEVMODEW* dm = (const DEVMODEW*)b.data();
            EXPECT_EQ(dm->dmSpecVersion, gen->dmSize == 188 ? 0x320 : 0x401);
            EXPECT_EQ(dm->dmDriverVersion, gen->dmSize == 188 ? 0x63D : 0x33D);
            EXPECT_EQ(dm->dmSize, gen->dmSize);
            EXPECT_EQ(dm->dmDriverExtra, 1128);
            // The device name is the printer's name, P plus the id.
            EXPECT_EQ(wstr(dm->dmDeviceName), u"P" + wide(std::to_string(id)));
            EXPECT_EQ(dm->dmOrientation, 1);
            EXPECT_EQ(dm->dmPaperSize, 9);
            EXPECT_EQ(dm->dmScale, 100);
            EXPECT_EQ(dm->dmCopies, 1);
            // Model 5 defaults to source 7 and code -3, the others to source 1 and code -4,
            // matching expectedPrivate.
            EXPECT_EQ(dm->dmDefaultSource, id == 5 ? 7 : 1);
            EXPECT_EQ(dm->dmPrintQuality, id == 5 ? -3 : -4);
            EXPECT_EQ(dm->dmTTOption, 1);
            EXPECT_EQ(wstr(dm->dmFormName), u"A4 210 x 297 mm");
            // Model 2 has its duplex unit built in and announces it.
            EXPECT_EQ((dm->dmFields & DM_DUPLEX) != 0, id == 2);
            // The mark at devmode byte 1160 (NT 4.0: 1192) and the UI file name.
            DWORD mark;
            // Both offsets lie 972 bytes into the private part: 1160 − 188 and 1192 − 220.
            std::memcpy(&mark, &b[gen->dmSize == 188 ? 1160 : 1192], 4);
            EXPECT_EQ(mark, 123456789u);
            const NVPrivate want = expectedPrivate(id, *gen);
            // Compared as strings first, so a wrong file name shows plainly before the
            // whole-struct compare.
            EXPECT_EQ(std::string(NVPriv(dm)->DLLName32), std::string(want.DLLName32));
            EXPECT_EQ(std::memcmp(NVPriv(dm), &want, sizeof want), 0) << "private part differs";
        }
    }
}

TEST_F(Settings, DefaultDevmodeNamesAndFailures) {
    // A given name is cut to 31 characters.
    std::vector<BYTE> b = defDevmode(1, u"0123456789012345678901234567890123456789");
    // Forty digits go in and 31 come out, leaving room for the terminator in the 32-unit field.
    EXPECT_EQ(wstr(((DEVMODEW*)b.data())->dmDeviceName), u"0123456789012345678901234567890");
    // No default devmode resource for the model: failure.
    NVModelInfo fake = *model(1);
    fake.wModelID = 3;
    std::vector<BYTE> dm(1316);
    EXPECT_FALSE(NVGetDefDevmode(module_, (DEVMODEW*)dm.data(), &fake, open("P1"), nullptr, u"x"));
}

TEST_F(Settings, DefaultPropertyOfModel2) {
    HANDLE h = open("P2");
    NVDeviceProperty p;
    // Filled with 0xEE so that any field the builder misses shows up.
    std::memset(&p, 0xEE, sizeof p);
    NVGetDefProperty(module_, &p, model(2), formBase(h, 2));
    EXPECT_EQ(p.Version, 0x63D);
    EXPECT_EQ(p.ModelId, 2);
    EXPECT_EQ(p.FontCardCount, 0);
    EXPECT_EQ(p.FontCardSlots, 1);
    EXPECT_EQ(p.OptSourceCount, 0);
    EXPECT_EQ(p.SourceCount, 4);   // three standard sources and one optional
    ASSERT_EQ(p.SourceRowCount, 2);
    EXPECT_EQ(p.SourceRows[0].SourceId, 1);
    EXPECT_EQ(p.SourceRows[0].FormId, 9);
    EXPECT_EQ(wstr(p.SourceRows[0].FormName), u"A4 210 x 297 mm");
    EXPECT_EQ(p.SourceRows[1].SourceId, 3);
    EXPECT_EQ(p.SourceRows[1].FormId, 9);
    EXPECT_EQ(wstr(p.SourceRows[1].FormName), u"A4 210 x 297 mm");
    // Only two rows are filled, and the next row reads as zero.
    EXPECT_EQ(p.SourceRows[2].SourceId, 0);
    EXPECT_EQ(p.OptionBits, 1);    // built-in duplex unit
    EXPECT_EQ(p.OutputOptionCount, 0);
    EXPECT_EQ(p.Flags, 1);
    const BYTE* raw = (const BYTE*)&p;
    EXPECT_EQ(raw[858], 9);
    EXPECT_EQ(raw[860], 60);
    EXPECT_EQ(raw[864], 1);

    // Under NT 4.0 the version changes from 0x63D to 0x33D, and model 1 gets no option bits.
    NVSetGeneration(kNVGenNT40);
    NVGetDefProperty(module_, &p, model(1), formBase(h, 1));
    EXPECT_EQ(p.Version, 0x33D);
    EXPECT_EQ(p.OptionBits, 0);
    ASSERT_EQ(p.SourceRowCount, 2);   // sources 4 and 1; 7 has no row
    EXPECT_EQ(p.SourceRows[0].SourceId, 4);
    EXPECT_EQ(p.SourceRows[1].SourceId, 1);
}

TEST_F(Settings, PrinterDataIsReadWithASizeProbeAndMigrated) {
    NVDeviceProperty p = {};
    EXPECT_FALSE(NVGetPrinterData(open("P1"), &p));   // nothing stored

    // 896 bytes, the full property size these tests store.
    std::vector<BYTE> stored(896, 0);
    // 1597 is 0x63D, the version the default property carries.
    WORD v = 1597;
    std::memcpy(stored.data(), &v, 2);
    // Stored low byte first, so 0x00, 0x20 read as 0x2000 = 8192.
    stored[20] = 0x00;
    stored[21] = 0x20;   // memory 8192
    storeProperty("P1", stored.data(), 896);
    EXPECT_TRUE(NVGetPrinterData(open("P1"), &p));
    EXPECT_EQ(p.Memory, 8192u);

    // A version the driver cannot take: the default property is built.
    v = 1586;
    std::memcpy(stored.data(), &v, 2);
    storeProperty("P2", stored.data(), 896);
    std::memset(&p, 0xEE, sizeof p);
    // The read fails and leaves p untouched, so its version is still 0xEEEE.
    EXPECT_FALSE(NVGetPrinterData(open("P2"), &p));
    EXPECT_EQ(p.Version, 0xEEEE);
    // The default devmode then comes from the default property, which sets DM_DUPLEX for model 2.
    std::vector<BYTE> b = defDevmode(2);
    EXPECT_EQ((((DEVMODEW*)b.data())->dmFields & DM_DUPLEX) != 0, true);  // from the default property

    // A short stored value: the rest of the record is zero.
    std::vector<BYTE> shortValue(40, 0x11);
    v = 1597;
    std::memcpy(shortValue.data(), &v, 2);
    storeProperty("P5", shortValue.data(), 40);
    std::memset(&p, 0xEE, sizeof p);
    EXPECT_TRUE(NVGetPrinterData(open("P5"), &p));
    // Byte 39, the last one stored, comes through, while SourceCount and Flags lie past it and
    // read 0.
    EXPECT_EQ(((BYTE*)&p)[39], 0x11);
    EXPECT_EQ(p.SourceCount, 0);
    EXPECT_EQ(p.Flags, 0);

    // A value no larger than the probe is read in one go.
    storeProperty("P5", shortValue.data(), 3);
    // Three bytes still hold the two-byte version 1597.
    EXPECT_TRUE(NVGetPrinterData(open("P5"), &p));
    EXPECT_EQ(p.Version, 1597);
}

TEST_F(Settings, DefaultDevmodeTakesTheMailboxMaskOfTheStoredProperty) {
    NVDeviceProperty stored = {};
    stored.Version = 1597;
    stored.ModelId = 1;
    stored.Memory = 4096;
    // 0x24 is expected unchanged in the devmode's MailboxBin.
    stored.MultibinBins = 0x24;
    storeProperty("P1", &stored, sizeof stored);
    std::vector<BYTE> b = defDevmode(1);
    EXPECT_EQ(NVPriv((DEVMODEW*)b.data())->MailboxBin, 0x24u);
}

TEST_F(Settings, PortNamesOfEachKind) {
    delvo::spooler::PrinterSpec spec;
    // resize makes the name exactly 40 characters, longer than a 31-character field.
    spec.name = "A printer with a name of forty characters";
    spec.name.resize(40, 'x');
    spec.model = kModelNames[1];
    spec.port = "FILE:";
    ASSERT_TRUE(delvo::spooler::AddPrinter(spec));
    HANDLE h = open(spec.name);
    WCHAR name[32];
    // Kind 1 is the port, 2 the printer name cut to 31 characters and 3 the model name. Kinds 4
    // and 5 succeed with text that is not checked; kinds outside 1 to 5 and a null handle fail.
    ASSERT_TRUE(NVGetPrinterPortName(h, name, 1));
    EXPECT_EQ(wstr(name), u"FILE:");
    ASSERT_TRUE(NVGetPrinterPortName(h, name, 2));
    EXPECT_EQ(wstr(name), wide(spec.name.substr(0, 31)));
    ASSERT_TRUE(NVGetPrinterPortName(h, name, 3));
    EXPECT_EQ(wstr(name), u"Norva Delvo-A Advanced");
    EXPECT_TRUE(NVGetPrinterPortName(h, name, 4));
    EXPECT_TRUE(NVGetPrinterPortName(h, name, 5));
    EXPECT_FALSE(NVGetPrinterPortName(h, name, 0));
    EXPECT_FALSE(NVGetPrinterPortName(h, name, 6));
    EXPECT_FALSE(NVGetPrinterPortName(nullptr, name, 1));
    // The default devmode of that printer carries the cut name too.
    std::vector<BYTE> dm(1316);
    // With no name given, the default devmode takes the printer name, cut the same way.
    EXPECT_TRUE(NVGetDefDevmode(module_, (DEVMODEW*)dm.data(), model(1), h, nullptr, nullptr));
    EXPECT_EQ(wstr(((DEVMODEW*)dm.data())->dmDeviceName), wide(spec.name.substr(0, 31)));
}

TEST_F(Settings, StoredDevmodeIsTakenOnlyAtThisGenerationsSize) {
    std::vector<BYTE> dm = defDevmode(1);
    ((DEVMODEW*)dm.data())->dmCopies = 7;
    // 1316 bytes fit the older generation's devmode.
    std::vector<BYTE> out(1316);
    EXPECT_FALSE(NVGetRegDevmode(open("P1"), (DEVMODEW*)out.data()));   // none stored
    ASSERT_TRUE(delvo::spooler::SetDevmode("P1", dm));
    EXPECT_TRUE(NVGetRegDevmode(open("P1"), (DEVMODEW*)out.data()));
    // The stored copy comes back byte for byte.
    EXPECT_EQ(out, dm);
    NVSetGeneration(kNVGenNT40);   // 1316 is not the NT 4.0 size
    EXPECT_FALSE(NVGetRegDevmode(open("P1"), (DEVMODEW*)out.data()));
}

TEST_F(Settings, OverlayPaperNamesStayInTheGivenSize) {
    char buffer[64];
    NVOverlayPaper paper = {};
    // Binds buffer as the paper's name target before the calls; NVOverlayForgetPaperName releases
    // it after the loop.
    NVOverlaySetPaperName(paper, buffer);
    for (DWORD size : {0u, 1u, 8u, 50u}) {
        // The '#' fill marks every byte the call writes.
        std::memset(buffer, '#', sizeof buffer);
        // size is the buffer length in bytes; 0 fails and any other size succeeds.
        EXPECT_EQ(NVFormSetPaper(module_, model(1), DMPAPER_A4, size, &paper), size != 0) << size;
        // Size 8 keeps seven characters, "A4 210 ", plus the terminator.
        const std::string name(buffer, strnlen(buffer, sizeof buffer));
        if (size == 0)
            EXPECT_EQ(name.substr(0, 8), "########") << "a buffer of no bytes is never written";
        else
            EXPECT_EQ(name, std::string("A4 210 x 297 mm").substr(0, size - 1)) << size;
        EXPECT_EQ(buffer[size], '#') << "nothing past the given size: " << size;
    }
    NVOverlayForgetPaperName(buffer);
}

TEST_F(Settings, StoredRecordsShorterThanTheyClaimAreDamaged) {
    // The reference devmode; longer extends it to 2000 bytes, with 0x11 after the 1316 real ones.
    const std::vector<BYTE> whole = defDevmode(1);
    std::vector<BYTE> longer = whole;
    longer.resize(2000, 0x11);
    struct Case {
        size_t keep;   // bytes of the stored devmode
        int result;
    } cases[] = {
        {1316, NV_STORED_READ}, {2000, NV_STORED_READ},   // longer than its header: the header's part is taken
        {1315, NV_STORED_DAMAGED}, {72, NV_STORED_DAMAGED}, {71, NV_STORED_DAMAGED}, {1, NV_STORED_DAMAGED},
    };
    for (const Case& c : cases) {
        // Stores the first keep bytes of the extended devmode.
        std::vector<BYTE> stored(longer.begin(), longer.begin() + long(c.keep));
        ASSERT_TRUE(delvo::spooler::SetDevmode("P1", stored));
        // The 0xCC fill shows whether anything is copied.
        std::vector<BYTE> out(1316, 0xCC);
        // NVReadRegDevmode tells a read from a damaged record, and NVGetRegDevmode reduces that to
        // TRUE only for a read.
        EXPECT_EQ(NVReadRegDevmode(open("P1"), (DEVMODEW*)out.data()), c.result) << c.keep;
        EXPECT_EQ(NVGetRegDevmode(open("P1"), (DEVMODEW*)out.data()), c.result == NV_STORED_READ) << c.keep;
        EXPECT_EQ(out == whole, c.result == NV_STORED_READ) << c.keep;
        if (c.result != NV_STORED_READ)
            EXPECT_EQ(out, std::vector<BYTE>(1316, 0xCC)) << "nothing copied from a damaged devmode";
        // A damaged devmode raises NV_DAMAGED_DEVMODE in the summary; a good one leaves the
        // summary 0.
        EXPECT_EQ(NVDamagedStoredRecords(open("P1")), c.result == NV_STORED_DAMAGED ? NV_DAMAGED_DEVMODE : 0u);
    }

    // Printer data cut short or of the wrong size: each reader says so.
    HANDLE h = open("P5");
    // Stores a zeroed value of the given size; from four bytes on, its first byte claims a count
    // of 2.
    auto put = [&](LPCWSTR name, DWORD size) {
        std::vector<BYTE> v(size, 0);
        if (size >= 4)
            v[0] = 2;   // a table count of 2
        ASSERT_EQ(SetPrinterDataW(h, (LPWSTR)name, REG_BINARY, v.data(), size), 0u);
    };
    EXPECT_EQ(NVDamagedStoredRecords(h), 0u) << "nothing stored is nothing damaged";
    // These sizes are accepted: 132 bytes of halftone info, a four-byte count, a 256-byte table
    // for that count and a 40-byte property.
    put(u"NVCurDevHTInfo", 132);
    put(u"NVNumberTTSTable", 4);
    put(u"NVTTSTable", 256);
    put(NV_PROPERTY_VALUE, 40);
    EXPECT_EQ(NVDamagedStoredRecords(h), 0u);
    NVSubstEntry* table = nullptr;
    DWORD count = 0;
    // The table comes back as a global block together with its count, and the test frees it.
    EXPECT_EQ(NVReadStoredSubstTable(h, &table, &count), NV_STORED_READ);
    EXPECT_EQ(count, 2u);
    GlobalFree(table);

    // One byte short of each accepted size, plus a one-byte property: each one raises the flag of
    // its record.
    put(u"NVCurDevHTInfo", 131);
    put(u"NVTTSTable", 255);
    put(NV_PROPERTY_VALUE, 1);
    EXPECT_EQ(NVDamagedStoredRecords(h), DWORD(NV_DAMAGED_HALFTONE | NV_DAMAGED_SUBST | NV_DAMAGED_PROPERTY));
    // A damaged table gives no block.
    EXPECT_EQ(NVReadStoredSubstTable(h, &table, &count), NV_STORED_DAMAGED);
    EXPECT_EQ(table, nullptr);
    // One byte too long also counts as damaged, so the halftone size must be exactly 132; the
    // table now fails through its two-byte count record.
    put(u"NVCurDevHTInfo", 133);
    put(u"NVTTSTable", 256);
    put(u"NVNumberTTSTable", 2);
    EXPECT_EQ(NVDamagedStoredRecords(h), DWORD(NV_DAMAGED_HALFTONE | NV_DAMAGED_SUBST | NV_DAMAGED_PROPERTY));
}

TEST_F(Settings, MergeDevmode) {
    std::vector<BYTE> base = defDevmode(1);
    // Each case starts from a fresh copy of the default devmode.
    auto work = [&] { return base; };
    // A full-size devmode with only orientation and copies flagged.
    DEVMODEW in = {};
    in.dmSpecVersion = 0x401;
    in.dmSize = sizeof(DEVMODEW);
    in.dmFields = DM_ORIENTATION | DM_COPIES;
    in.dmOrientation = 2;
    in.dmCopies = 5;

    std::vector<BYTE> w = work();
    // Mode 1 takes the flagged public fields, while the working devmode keeps its own header,
    // dmSize 188.
    EXPECT_TRUE(MergeDevmode((DEVMODEW*)w.data(), &in, 1));
    EXPECT_EQ(((DEVMODEW*)w.data())->dmOrientation, 2);
    EXPECT_EQ(((DEVMODEW*)w.data())->dmCopies, 5);
    EXPECT_EQ(((DEVMODEW*)w.data())->dmSize, 188);
    EXPECT_FALSE(MergeDevmode(nullptr, &in, 1));
    EXPECT_FALSE(MergeDevmode((DEVMODEW*)w.data(), nullptr, 1));

    // dmSize 80 covers orientation and paper size only.
    in.dmSize = 80;
    // Copies is flagged but lies past the first 80 bytes, so it stays 1 while the paper size is
    // taken.
    in.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
    in.dmPaperSize = 8;
    w = work();
    MergeDevmode((DEVMODEW*)w.data(), &in, 1);
    EXPECT_EQ(((DEVMODEW*)w.data())->dmPaperSize, 8);
    EXPECT_EQ(((DEVMODEW*)w.data())->dmCopies, 1);

    // DM_PAPERWIDTH alone copies both sizes.
    in.dmSize = sizeof(DEVMODEW);
    // Flagging the width alone takes both width and length.
    in.dmFields = DM_PAPERWIDTH;
    in.dmPaperWidth = 1000;
    in.dmPaperLength = 1500;
    w = work();
    MergeDevmode((DEVMODEW*)w.data(), &in, 1);
    EXPECT_EQ(((DEVMODEW*)w.data())->dmPaperWidth, 1000);
    EXPECT_EQ(((DEVMODEW*)w.data())->dmPaperLength, 1500);

    // Mode 0 takes the private part as well; mode 1 does not.
    std::vector<BYTE> other = defDevmode(1);
    // Only the private part differs between the two devmodes.
    NVPriv((DEVMODEW*)other.data())->OffsetTop = 55;
    w = work();
    MergeDevmode((DEVMODEW*)w.data(), (DEVMODEW*)other.data(), 1);
    // Mode 1 leaves OffsetTop at the default 0; mode 0 then takes 55 from the input.
    EXPECT_EQ(NVPriv((DEVMODEW*)w.data())->OffsetTop, 0);
    MergeDevmode((DEVMODEW*)w.data(), (DEVMODEW*)other.data(), 0);
    EXPECT_EQ(NVPriv((DEVMODEW*)w.data())->OffsetTop, 55);

    // A marked devmode of an older listed version is migrated whole; an
    // unlisted one leaves the working devmode as it was, header included.
    std::vector<BYTE> old(1316, 0);
    // A bare older devmode: just the size fields, version 1556, the mark and one private value.
    DEVMODEW* o = (DEVMODEW*)old.data();
    o->dmSize = 188;
    o->dmDriverExtra = 1128;
    o->dmDriverVersion = 1556;
    NVPriv(o)->OwnMark = NV_OWN_MARK;
    NVPriv(o)->OutputTray = 3;
    w = work();
    // Version 1556 is migrated, so its OutputTray 3 arrives.
    EXPECT_TRUE(MergeDevmode((DEVMODEW*)w.data(), o, 1));
    EXPECT_EQ(NVPriv((DEVMODEW*)w.data())->OutputTray, 3);
    // Version 1570 is not migrated. The call still returns TRUE, but the working devmode, set to
    // tray 6 first, stays byte for byte the same.
    o->dmDriverVersion = 1570;
    w = work();
    NVPriv((DEVMODEW*)w.data())->OutputTray = 6;
    std::vector<BYTE> before = w;
    EXPECT_TRUE(MergeDevmode((DEVMODEW*)w.data(), o, 1));
    EXPECT_EQ(w, before);
}

TEST_F(Settings, OwnMarkNeedsTheWholePrivatePartUpToTheMark) {
    std::vector<BYTE> dm = defDevmode(1);
    DEVMODEW* d = (DEVMODEW*)dm.data();
    // The default devmode carries both the mark and this generation's private size.
    EXPECT_TRUE(HasOurDevmodeMark(d));
    EXPECT_TRUE(NVIsOwnGenerationDevmode(d));
    // 1000 bytes still cover the mark at bytes 972 to 975 of the private part, but they are not
    // the 1128 this generation needs.
    d->dmDriverExtra = 1000;
    EXPECT_TRUE(HasOurDevmodeMark(d));
    EXPECT_FALSE(NVIsOwnGenerationDevmode(d));
    d->dmDriverExtra = 192;   // does not reach the mark
    EXPECT_FALSE(HasOurDevmodeMark(d));
    d->dmDriverExtra = 1128;
    // The right size with a different mark value also fails.
    NVPriv(d)->OwnMark = 1;
    EXPECT_FALSE(HasOurDevmodeMark(d));
}

// ---- validation ------------------------------------------------------------------

struct DevmodeCase {
    // Label shown through SCOPED_TRACE.
    const char* field;
    // Model id, which also names the printer P plus the id.
    int model;
    // Spoils one value of the devmode or its private part.
    std::function<void(DEVMODEW*, NVPrivate*)> bad;
    // Reads back the checked value, sometimes several fields folded into one number.
    std::function<long(const DEVMODEW*, const NVPrivate*)> get;
    // Value expected after validation.
    long want;
};

// Wraps an expression as a getter over the devmode and its private part; the void casts keep
// unused parameters quiet.
#define F(expr) [](const DEVMODEW* dm, const NVPrivate* p) -> long { (void)dm; (void)p; return (long)(expr); }
// Wraps statements as a mutator of the same two pointers.
#define SET(stmt) [](DEVMODEW* dm, NVPrivate* p) { (void)dm; (void)p; stmt; }

TEST_F(Settings, ValidateDevModeReplacesEachBadValue) {
    // Folded wants read digit by digit. Zoom 200200 is 200 and 200, and 70070 is 70 and 70 for A4
    // onto A3. Offset 300 is left 0 and top 300. Duplex 4 is binding 0 with layout bit 4 set, and
    // 14 is binding 1 with it. Two-up landscape 62 is order 6 and binding 2, and N-up off 14 is
    // kind 1 and order 4. Zoom off 90 is paper 9 with flag 8 cleared, and tray 105 is tray 1
    // keeping 5 copies. 119 & ~0x18 is 103.
    const DevmodeCase cases[] = {
        // 1 source
        {"dmDefaultSource unknown", 1, SET(dm->dmDefaultSource = 9), F(dm->dmDefaultSource), 1},
        {"dmDefaultSource optional not installed", 5, SET(dm->dmDefaultSource = 2), F(dm->dmDefaultSource), 7},
        {"dmDefaultSource automatic with three sources", 1, SET(dm->dmDefaultSource = 7), F(dm->dmDefaultSource), 7},
        // 2, 3
        {"dmTTOption", 1, SET(dm->dmTTOption = 3), F(dm->dmTTOption), 1},
        {"dmOrientation", 1, SET(dm->dmOrientation = 3), F(dm->dmOrientation), 1},
        // 4 resolution: ResolutionCode wins, then the code is fitted
        {"dmPrintQuality follows ResolutionCode", 1, SET(dm->dmPrintQuality = -3), F(dm->dmPrintQuality), -4},
        {"ResolutionCode draft, n = 2", 1, SET(p->ResolutionCode = -1), F(dm->dmPrintQuality), -3},
        {"ResolutionCode 600 dpi", 1, SET(p->ResolutionCode = 600), F(dm->dmPrintQuality), -4},
        {"ResolutionCode 300 dpi", 1, SET(p->ResolutionCode = 300), F(dm->dmPrintQuality), -3},
        {"ResolutionCode -9", 1, SET(p->ResolutionCode = -9), F(dm->dmPrintQuality), -4},
        {"model 5 pairs its list: n = 2", 5, SET(p->ResolutionCode = -2), F(dm->dmPrintQuality), -3},
        // 5, 6
        {"dmCopies 0", 1, SET(dm->dmCopies = 0), F(dm->dmCopies), 1},
        {"dmCopies above the largest count", 1, SET(dm->dmCopies = 1000), F(dm->dmCopies), 1},
        {"dmCopies 999 stays", 1, SET(dm->dmCopies = 999), F(dm->dmCopies), 999},
        {"dmScale 201", 1, SET(dm->dmScale = 201), F(dm->dmScale), 100},
        {"dmScale 49", 1, SET(dm->dmScale = 49), F(dm->dmScale), 100},
        {"dmScale 50 stays", 1, SET(dm->dmScale = 50), F(dm->dmScale), 50},
        {"dmScale 200 stays", 1, SET(dm->dmScale = 200), F(dm->dmScale), 200},
        // 7 options
        {"OptionFlags 0x0004 without the capability", 5, SET(p->OptionFlags |= 0x0004), F(p->OptionFlags & 0x0004), 0},
        // 8, 9 user size
        {"CustomUnit 7", 1, SET(p->CustomUnit = 7), F(p->CustomUnit), 1},
        {"CustomWidth below the minimum", 1, SET(p->CustomWidth = 10; dm->dmPaperWidth = 0), F(p->CustomWidth), 762},
        {"CustomLength above the maximum", 1, SET(p->CustomLength = 9000; dm->dmPaperWidth = 0), F(p->CustomLength), 3556},
        {"CustomWidth in inches above the maximum", 1, SET(p->CustomUnit = 0; p->CustomWidth = 2000; dm->dmPaperWidth = 0),
         F(p->CustomWidth), 850},
        // 10 paper and zoom
        {"dmPaperSize unknown", 1, SET(dm->dmPaperSize = 77), F(dm->dmPaperSize), 9},
        {"dmPaperSize sets the form name", 1, SET(dm->dmPaperSize = 11), F(dm->dmFormName[0] == u'A' && dm->dmFormName[1] == u'5'), 1},
        {"dmPaperSize sets the size", 1, SET(dm->dmPaperSize = 11), F(dm->dmPaperWidth), 1480},
        {"dmFormName of no form", 1, SET(dm->dmPaperSize = 11; dm->dmFields |= DM_FORMNAME;
                                         std::memcpy(dm->dmFormName, u"Nothing", 16)),
         F(dm->dmPaperSize), 11},
        {"zoom percentages of 250", 1, SET(p->OptionFlags |= 0x100; p->ZoomFlags |= 8; p->ZoomPaper = 11;
                                           p->ZoomPercent = 250; p->ZoomPercentY = 250),
         F(p->ZoomPercent * 1000 + p->ZoomPercentY), 200200},
        {"zoom mean 80 stays", 1, SET(p->OptionFlags |= 0x100; p->ZoomFlags |= 8; p->ZoomPaper = 11;
                                      p->ZoomPercent = 120; p->ZoomPercentY = 40),
         F(p->ZoomPercent * 1000 + p->ZoomPercentY), 120040},
        {"zoom fit A4 onto A3", 1, SET(p->OptionFlags |= 0x100; p->ZoomFlags &= ~8; p->ZoomPaper = 9;
                                       dm->dmPaperSize = 8),
         F(p->ZoomPercent * 1000 + p->ZoomPercentY), 70070},
        {"zoom onto an unknown paper is switched off", 1, SET(p->OptionFlags |= 0x100; p->ZoomPaper = 77),
         F(p->OptionFlags & 0x100), 0},
        {"zoom off resets the paper", 1, SET(p->ZoomPaper = 8; p->ZoomFlags |= 8), F(p->ZoomPaper * 10 + (p->ZoomFlags & 8)), 90},
        // 11-14
        {"FontSubs 1", 1, SET(p->FontSubs = 1), F(p->FontSubs), 0},
        {"HalftoneScreen 5", 1, SET(p->HalftoneScreen = 5), F(p->HalftoneScreen), 2},
        {"HalftoneDensity 0", 1, SET(p->HalftoneDensity = 0), F(p->HalftoneDensity), 3},
        {"PrintFlags unoffered bits", 2, SET(p->PrintFlags = 0xFFFF), F(p->PrintFlags), 119 & ~0x18},
        {"OffsetLeft 1200", 1, SET(p->OffsetLeft = 1200; p->OffsetTop = 300), F(p->OffsetLeft * 10000 + p->OffsetTop), 300},
        {"OffsetTop -991", 1, SET(p->OffsetTop = -991), F(p->OffsetTop), 0},
        // 15
        {"MediaType 2 not listed", 1, SET(p->MediaType = 2), F(p->MediaType), 0},
        {"MediaType 4 listed", 1, SET(p->MediaType = 4), F(p->MediaType), 4},
        // 16 watermark
        {"StampFlags 0x0400", 1, SET(p->StampFlags = 0x400), F(p->StampFlags), 0},
        {"stamp kind 2", 1, SET(p->StampMark.Kind = 2), F(p->StampMark.Kind), 1},
        {"stamp bits 4", 1, SET(p->StampMark.Bits = 4), F(p->StampMark.Bits), 1},
        {"stamp text empty", 1, SET(p->StampMark.Text[0] = 0), F(std::string(p->StampMark.Text) == "Confidential"), 1},
        {"stamp font 0", 1, SET(p->StampMark.FontId = 0), F(p->StampMark.FontId), 17},
        {"stamp colour", 1, SET(p->StampMark.Color = 0x1000000), F(p->StampMark.Color), 0},
        {"stamp density 101", 1, SET(p->StampMark.Density = 101), F(p->StampMark.Density), 20},
        {"stamp angle 181", 1, SET(p->StampMark.Angle = 181), F(p->StampMark.Angle), 25},
        {"stamp position 5", 1, SET(p->StampMark.Position = 5), F(p->StampMark.Position), 0},
        {"stamp size 101", 1, SET(p->StampMark.Size = 101), F(p->StampMark.Size), 50},
        {"stamp shift -51", 1, SET(p->StampMark.ShiftX = -51), F(p->StampMark.ShiftX), 0},
        // 16 output tray: models without a tray list keep a defined value,
        // and a mailbox never cuts the copies below 1
        {"OutputTray 9 on a model without a tray list", 1, SET(p->OutputTray = 9), F(p->OutputTray), 1},
        {"OutputTray 4 not offered by the model", 1, SET(p->OutputTray = 4; dm->dmCopies = 5),
         F(p->OutputTray * 100 + dm->dmCopies), 105},
        // 16 layout block
        {"duplex without a duplex unit", 1, SET(dm->dmDuplex = 2; p->LayoutFlags |= 4), F(p->LayoutFlags & 4), 0},
        {"duplex unit: long edge in portrait binds left", 2, SET(dm->dmDuplex = 2; p->DuplexBinding = 1),
         F(p->DuplexBinding * 10 + (p->LayoutFlags & 4)), 4},
        {"duplex unit: short edge in portrait binds top", 2, SET(dm->dmDuplex = 3; p->DuplexBinding = 0),
         F(p->DuplexBinding * 10 + (p->LayoutFlags & 4)), 14},
        {"duplex unit: long edge in landscape binds top", 2, SET(dm->dmOrientation = 2; dm->dmDuplex = 2;
                                                             p->DuplexBinding = 2),
         F(p->DuplexBinding), 1},
        {"DuplexBinding 3", 1, SET(p->DuplexBinding = 3), F(p->DuplexBinding), 0},
        {"BindingMarginX 1000", 1, SET(p->BindingMarginX = 1000), F(p->BindingMarginX), 0},
        {"DuplexBook 2", 1, SET(p->DuplexBook = 2), F(p->DuplexBook), 0},
        {"UpsideDown 5", 1, SET(p->UpsideDown = 5), F(p->UpsideDown), 0},
        {"two-up order 6 in portrait", 1, SET(p->LayoutFlags |= 8; p->NupKind = 1; p->NupOrder = 6),
         F(p->NupOrder), 4},
        {"two-up in landscape", 1, SET(dm->dmOrientation = 2; p->LayoutFlags |= 8; p->NupKind = 1; p->NupOrder = 4),
         F(p->NupOrder * 10 + p->NupBinding), 62},
        {"booklet binding 3 in portrait", 1, SET(p->LayoutFlags |= 8; p->NupKind = 2; p->NupBinding = 3),
         F(p->NupBinding), 1},
        {"N-up off resets the kind", 1, SET(p->NupKind = 3; p->NupOrder = 2), F(p->NupKind * 10 + p->NupOrder), 14},
        {"N-up kind 4", 1, SET(p->LayoutFlags |= 8; p->NupKind = 4), F(p->NupKind), 1},
    };
    // Each case starts from its model's defaults: a devmode named P, the form base and the default
    // property, so only the one spoiled value differs when NVValidateDevMode runs.
    for (const DevmodeCase& c : cases) {
        SCOPED_TRACE(c.field);
        HANDLE h = open("P" + std::to_string(c.model));
        std::vector<BYTE> b = defDevmode(c.model, u"P");
        DEVMODEW* dm = (DEVMODEW*)b.data();
        NVFormBase* fb = formBase(h, c.model);
        NVDeviceProperty prop = {};
        NVGetDefProperty(module_, &prop, model(c.model), fb);
        c.bad(dm, NVPriv(dm));
        NVValidateDevMode(module_, model(c.model), dm, &prop, h, fb, nullptr);
        EXPECT_EQ(c.get(dm, NVPriv(dm)), c.want);
    }
}

// Validation must change nothing in each model's own default devmode, which makes every default a
// valid value.
TEST_F(Settings, ValidatingADefaultDevmodeChangesNothing) {
    for (int id : {1, 2, 5}) {
        HANDLE h = open("P" + std::to_string(id));
        std::vector<BYTE> b = defDevmode(id);
        NVFormBase* fb = formBase(h, id);
        NVDeviceProperty prop = {};
        NVGetDefProperty(module_, &prop, model(id), fb);
        std::vector<BYTE> before = b;
        NVValidateDevMode(module_, model(id), (DEVMODEW*)b.data(), &prop, h, fb, nullptr);
        EXPECT_EQ(b, before) << id;
    }
}

TEST_F(Settings, WithoutAFormBaseThePaperTakesTheModelDefault) {
    std::vector<BYTE> b = defDevmode(1);
    DEVMODEW* dm = (DEVMODEW*)b.data();
    dm->dmPaperSize = 8;
    // With no property, handle or form base, the paper falls back to paper 9, model 1's default.
    NVValidateDevMode(module_, model(1), dm, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(dm->dmPaperSize, 9);
}

struct PropertyCase {
    const char* field;
    int model;
    // Spoils one field of the property.
    std::function<void(NVDeviceProperty*)> bad;
    // Folds the checked fields into one number.
    std::function<long(const NVDeviceProperty*)> get;
    long want;
};
// Getter over the property record.
#define PF(expr) [](const NVDeviceProperty* p) -> long { return (long)(expr); }
// Mutator statements over the property record.
#define PSET(stmt) [](NVDeviceProperty* p) { stmt; }

TEST_F(Settings, ValidatePropertyReplacesEachBadValue) {
    // Folded wants: 120 is one optional source, 2, with the next slot 0, so the duplicate and the
    // unknown 9 are dropped. 1513 is one card, 513, from a claimed 3. 14 is a single row left,
    // source 4. 1 is form id 0 with a name starting 'N'. For the unknown font card, 0 means both
    // count and card are cleared.
    const PropertyCase cases[] = {
        {"optional sources {2, 2, 9}", 1, PSET(p->OptSourceCount = 3; p->OptSources[0] = 2; p->OptSources[1] = 2;
                                             p->OptSources[2] = 9),
         PF(p->OptSourceCount * 100 + p->OptSources[0] * 10 + p->OptSources[1]), 120},
        {"optional source unknown to the model", 1, PSET(p->OptSourceCount = 1; p->OptSources[0] = 9),
         PF(p->OptSourceCount), 0},
        {"font card count without cards in the model", 1, PSET(p->FontCardCount = 2; p->FontCards[0] = 513),
         PF(p->FontCardCount * 1000 + p->FontCards[0]), 0},
        {"font card not in the model's list", 2, PSET(p->FontCardCount = 1; p->FontCards[0] = 999),
         PF(p->FontCardCount * 1000 + p->FontCards[0]), 0},
        {"font card of the model", 2, PSET(p->FontCardCount = 3; p->FontCards[0] = 513),
         PF(p->FontCardCount * 1000 + p->FontCards[0]), 1513},
        {"font card slots", 1, PSET(p->FontCardSlots = 4), PF(p->FontCardSlots), 1},
        {"memory 5000 KB", 1, PSET(p->Memory = 5000), PF(p->Memory), 4096},
        {"memory 20480 KB stays", 1, PSET(p->Memory = 20480), PF(p->Memory), 20480},
        {"source count", 1, PSET(p->SourceCount = 9), PF(p->SourceCount), 4},
        {"source row of source 7 is dropped", 1, PSET(p->SourceRows[1].SourceId = 7), PF(p->SourceRowCount * 10 + p->SourceRows[0].SourceId), 14},
        {"source row of an unknown form", 1, PSET(p->SourceRows[0].FormId = 77),
         PF(p->SourceRows[0].FormId * 10 + (p->SourceRows[0].FormName[0] == u'N')), 1},
        {"source row whose name is no form", 1, PSET(p->SourceRows[0].FormName[0] = u'Z'),
         PF(p->SourceRows[0].FormId), 0},
        {"option bits", 2, PSET(p->OptionBits = 0xFFFF), PF(p->OptionBits), 1},
    };
    // Each case spoils the default property of its model and validates it in place.
    for (const PropertyCase& c : cases) {
        SCOPED_TRACE(c.field);
        HANDLE h = open("P" + std::to_string(c.model));
        NVFormBase* fb = formBase(h, c.model);
        NVDeviceProperty prop = {};
        NVGetDefProperty(module_, &prop, model(c.model), fb);
        c.bad(&prop);
        NVValidateProperty(module_, model(c.model), &prop, h, fb);
        EXPECT_EQ(c.get(&prop), c.want);
    }
}

TEST_F(Settings, AutomaticSourceNeedsThreeSources) {
    // Model 2 with only its first two standard sources (1 and 7).
    NVModelInfo* m = keep((NVModelInfo*)NVGetResource(module_, 2, NV_RT_MODELINFO));
    // The record is the test's own copy, so changing the count affects only this test.
    m->stdSources.count = 2;
    NVDeviceProperty p = {};
    // Automatic source 7 is refused with only two sources.
    EXPECT_FALSE(NVSupportSource(m, 7, &p));
    p.OptSourceCount = 1;
    p.OptSources[0] = 2;
    // One optional source makes three, so 7 is accepted; 3 is neither standard here nor installed.
    EXPECT_TRUE(NVSupportSource(m, 7, &p));
    EXPECT_TRUE(NVSupportSource(m, 2, &p));
    EXPECT_TRUE(NVSupportSource(m, 1, &p));
    EXPECT_FALSE(NVSupportSource(m, 3, &p));
}

TEST_F(Settings, MailboxCopiesAreCutByTheMultibinStatus) {
    // Model 2 as if it had a multi-bin table: tray 2 allows 4 copies.
    NVModelInfo* base = (NVModelInfo*)NVGetResource(module_, 2, NV_RT_MODELINFO);
    keep(base);
    // GlobalSize gives the copy's length, so the vector holds the whole record.
    std::vector<BYTE> m((BYTE*)base, (BYTE*)base + GlobalSize(base));
    // A word offset counted from byte 208, with the tail rounded up to whole words: a 301-byte
    // copy would give (93 + 1) / 2 = 47, placing the entry at byte 302.
    const WORD at = (WORD)((m.size() - 208 + 1) / 2);
    // Room for one three-word entry after the aligned tail.
    m.resize(208 + at * 2 + 6);
    NVModelInfo* mi = (NVModelInfo*)m.data();
    // One entry at that offset.
    mi->multibinTable = {1, at};
    // Tray 2 with status words 9 and 4.
    const WORD entry[3] = {2, 9, 4};
    std::memcpy(&m[208 + at * 2], entry, 6);
    mi = (NVModelInfo*)m.data();

    std::vector<BYTE> b = defDevmode(2);
    DEVMODEW* dm = (DEVMODEW*)b.data();
    NVDeviceProperty prop = {};
    // Tray 2 installed, with one output option.
    prop.OutputTrayCount = 1;
    prop.OutputTrays[0] = 2;
    prop.OutputOptionCount = 1;
    // Tray 4 with 10 copies. The status allows 4, so copies drop to 4, while 3 copies already fit.
    NVPriv(dm)->OutputTray = 4;
    dm->dmCopies = 10;
    NVValidateOutputTray(mi, dm, &prop);
    EXPECT_EQ(dm->dmCopies, 4);
    dm->dmCopies = 3;
    NVValidateOutputTray(mi, dm, &prop);
    EXPECT_EQ(dm->dmCopies, 3);
    // Without a multi-bin table the status is 0; the copies stay at 1.
    dm->dmCopies = 3;
    // The unmodified model has no multi-bin table, so tray 4 stays and copies fall to 1.
    NVValidateOutputTray(model(2), dm, &prop);
    EXPECT_EQ(NVPriv(dm)->OutputTray, 4);
    EXPECT_EQ(dm->dmCopies, 1);
}

// ---- form base ----------------------------------------------------------------------

FORM_INFO_1W form(const char16_t* name, LONG w, LONG l) {
    // A form whose printable area is the whole sheet; sizes are in thousandths of a millimetre, as
    // FORM_INFO_1W uses them.
    FORM_INFO_1W f = {};
    f.pName = (LPWSTR)name;
    f.Size = {w, l};
    f.ImageableArea = {0, 0, w, l};
    return f;
}

TEST_F(Settings, FormBaseOfTheSpoolersForms) {
    HANDLE h = open("P1");
    const NVFormBase* fb = formBase(h, 1);
    ASSERT_NE(fb, nullptr);
    // The rows follow the header, and Count includes the user row.
    const NVFormRow* rows = NVFormRows(fb);
    // The model's papers first (its list less the user size), the user row last.
    EXPECT_EQ(rows[0].FormId, 9);
    EXPECT_EQ(wstr(rows[0].Name), u"A4 210 x 297 mm");
    EXPECT_EQ(wstr(rows[0].ShortName), u"A4");
    EXPECT_EQ(DWORD(rows[0].Width), 2100u);
    EXPECT_EQ(DWORD(rows[0].Left), 50u);      // 120 dots at 600 dpi
    // 120 dots at 600 dpi is 0.2 in = 5.08 mm, which is 50 in tenths; the right edge is 2100 − 50
    // = 2050.
    EXPECT_EQ(DWORD(rows[0].Right), 2050u);
    const NVFormRow& user = rows[fb->Count - 1];
    EXPECT_EQ(user.FormId, 256);
    EXPECT_EQ(user.Flags, 0x12);
    EXPECT_EQ(wstr(user.Name), u"User Defined Size");
    EXPECT_EQ(wstr(user.ShortName), u" ");
    // "Letter" of the spooler duplicates paper 1: no row of its own.
    for (WORD i = 0; i < fb->Count; ++i)
        EXPECT_NE(wstr(rows[i].Name), u"Letter");
    // Name lookups need the full form name; an unknown name gives 0.
    EXPECT_EQ(NVGetFormId(fb, u"A4 210 x 297 mm"), 9);
    EXPECT_EQ(NVGetFormId(fb, u"no such form"), 0);
    EXPECT_EQ(NVGetPrnFormId(9, fb), 9);
    DWORD w = 0, l = 0;
    EXPECT_TRUE(NVGetFormMMSize(8, fb, &w, &l));
    // Paper 8 measures 2970 by 4200 tenths of a millimetre, compared as one number.
    EXPECT_EQ(w * 10000 + l, 2970u * 10000 + 4200);
    DWORD r[2];
    // A4 onto paper 8 scales by 70 in each direction.
    EXPECT_TRUE(NVGetZoomRatio(fb, 9, 8, r));
    EXPECT_EQ(r[0], 70u);
    EXPECT_EQ(r[1], 70u);
    // An unknown paper fails and leaves 100 in the output.
    EXPECT_FALSE(NVGetZoomRatio(fb, 9, 4321, r));
    EXPECT_EQ(r[0], 100u);
}

TEST_F(Settings, FormBaseTakesUsableSpoolerFormsUpTo255Rows) {
    const NVModelInfo* m = model(1);
    std::vector<FORM_INFO_1W> forms;
    forms.push_back(form(u"Letter", 215900, 279400));          // 0: a model paper
    forms.push_back(form(u"Poster", 500000, 700000));          // 1: too large for model 1
    forms.push_back(form(u"Ledger", 120000, 250000));          // 2: named short
    forms.push_back(form(u"Card 100 x 200", 100000, 200000));  // 3
    forms.push_back(form(u"A name of thirty-two characters!", 100000, 200000));  // 4: name too long
    forms.push_back(form(u"B4 (JIS)", 257000, 364000));        // 5: always usable, but paper 12's size
    // Built from the given list rather than the spooler's forms; keep frees it at teardown.
    const NVFormBase* fb = keep(NVBuildFormBase(module_, m, forms.data(), (DWORD)forms.size()));
    ASSERT_NE(fb, nullptr);
    const NVFormRow* rows = NVFormRows(fb);
    // The model's paper list less its user size.
    const WORD modelRows = m->papers.count - 1;
    // Two spooler forms pass, Ledger and the card, plus the user row.
    ASSERT_EQ(fb->Count, modelRows + 2 + 1);
    // Spooler forms take 257 plus their index in the list; Ledger is at index 2, so it gets 259.
    EXPECT_EQ(rows[modelRows].FormId, 257 + 2);
    EXPECT_EQ(wstr(rows[modelRows].Name), u"B (Ledger)");
    EXPECT_EQ(wstr(rows[modelRows].ShortName), u"B (Ledger)");
    // Mapped onto the user size, 256, for printing.
    EXPECT_EQ(rows[modelRows].PrinterPaperId, 256);
    EXPECT_EQ(rows[modelRows + 1].FormId, 257 + 3);
    EXPECT_EQ(rows[modelRows + 1].Flags, NVFORM_PRINTABLE);
    EXPECT_EQ(DWORD(rows[modelRows + 1].Left), 50u);   // the form's own area lies outside the margins
    // 100000 thousandths is 100 mm, which is 1000 tenths.
    EXPECT_EQ(DWORD(rows[modelRows + 1].Width), 1000u);
    EXPECT_EQ(rows[modelRows + 2].FormId, 256);
    // Forms inside the margins keep their own printable area.
    FORM_INFO_1W inside = form(u"Inside", 150000, 200000);
    // A printable area that lies inside the margins.
    inside.ImageableArea = {6000, 7000, 140000, 190000};
    NVFormRow row = {};
    const NVPaperTableHeader* t = keep((NVPaperTableHeader*)NVGetResource(module_, NV_PAPERTABLE_ID, NV_RT_PAPERTABLE));
    // Filled at 300 dpi against the paper table.
    ASSERT_TRUE(NVFillForm(&inside, &row, m, 300, t));
    // 6000 and 7000 thousandths give 60 and 70 tenths, and the right edge 140000 gives 1400.
    EXPECT_EQ(row.Left * 1000 + row.Top, 60u * 1000 + 70);
    EXPECT_EQ(DWORD(row.Right), 1400u);

    // The names live in a vector, so the pointers in the forms stay valid.
    std::vector<std::u16string> names;
    for (int i = 0; i < 300; ++i)
        names.push_back(u"Form " + wide(std::to_string(i)));
    std::vector<FORM_INFO_1W> many;
    for (int i = 0; i < 300; ++i)
        many.push_back(form(names[i].c_str(), 100000 + i * 100, 200000));
    const NVFormBase* full = keep(NVBuildFormBase(module_, m, many.data(), (DWORD)many.size()));
    ASSERT_NE(full, nullptr);
    // Capped at 256 rows: 255 plus the user row.
    EXPECT_EQ(full->Count, 256);
    // Row 254 holds spooler form 254 − modelRows, because the model's rows come first.
    EXPECT_EQ(NVFormRows(full)[254].FormId, 257 + 254 - modelRows);
    EXPECT_EQ(NVFormRows(full)[255].FormId, 256);
}

TEST_F(Settings, PaperTableLookups) {
    const NVPaperTableHeader* t = keep((NVPaperTableHeader*)NVGetResource(module_, NV_PAPERTABLE_ID, NV_RT_PAPERTABLE));
    ASSERT_NE(t, nullptr);
    DWORD w, l;
    // Paper 9 has an image size at 600 dpi; the lookup fails at 2400 dpi.
    EXPECT_TRUE(NVGetPaperImageSize(9, t, &w, &l, 600));
    EXPECT_EQ(w, 4720u);
    EXPECT_EQ(l, 6776u);
    EXPECT_FALSE(NVGetPaperImageSize(9, t, &w, &l, 2400));
    char code[8];
    WORD n;
    // The last argument picks between two command sets; paper 517 gives a six-character code and
    // its length.
    EXPECT_TRUE(NVGetPaperSelectCommand(517, t, code, &n, 1));
    EXPECT_EQ(std::string(code), "A3PLUS");
    EXPECT_EQ(n, 6);
    EXPECT_TRUE(NVGetPaperSelectCommand(9, t, code, &n, 0));
    EXPECT_EQ(std::string(code), "14");
    // An unknown paper gives no command.
    EXPECT_FALSE(NVGetPaperSelectCommand(4321, t, code, &n, 0));
    WCHAR name[64];
    EXPECT_TRUE(NVGetPaperNameString(module_, 9, t, name, 64, TRUE));
    EXPECT_EQ(wstr(name), u"A4 210 x 297 mm");
    WORD pw, pl;
    // Paper 1's width is 2159 tenths of a millimetre; a null table fails.
    EXPECT_TRUE(NVGetPaperMMSize(1, t, &pw, &pl));
    EXPECT_EQ(pw, 2159);
    EXPECT_FALSE(NVGetPaperMMSize(1, nullptr, &pw, &pl));
}

// ---- substitution table, halftone size, bitmaps -------------------------------------

TEST_F(Settings, DefaultSubstitutionTables) {
    DWORD n = 0;
    // Id 1 gives 17 entries, and ids 0 and 1027 give the 30-entry table.
    NVSubstEntry* t = keep(NVGetDefaultSubstTable(module_, nullptr, 1, &n));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(n, 17u);
    EXPECT_EQ(wstr(t[0].TrueTypeFace), u"Arial");
    EXPECT_EQ(wstr(t[0].DeviceFont), u"Swiss721 SWM");
    EXPECT_EQ(wstr(t[16].DeviceFont), u"Audrey Two SWC");
    for (WORD id : {0, 1027}) {
        NVSubstEntry* u = keep(NVGetDefaultSubstTable(module_, nullptr, id, &n));
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(n, 30u);
        EXPECT_EQ(wstr(u[29].TrueTypeFace), u"New Century Schoolbook");
    }
    // A null module gives no table and sets the count to 0.
    EXPECT_EQ(keep(NVGetDefaultSubstTable(nullptr, nullptr, 1, &n)), nullptr);
    EXPECT_EQ(n, 0u);
}

TEST(HalftonePatternSize, ByTheSmallerResolution) {
    EXPECT_EQ(PickDefaultHTPatSize(600, 600, FALSE), 7u);
    // The flag changes the choice at 600 dpi from 7 to 5.
    EXPECT_EQ(PickDefaultHTPatSize(600, 600, TRUE), 5u);
    // 1200 by 600 is judged as 600, giving 7.
    EXPECT_EQ(PickDefaultHTPatSize(1200, 600, FALSE), 7u);
    EXPECT_EQ(PickDefaultHTPatSize(2400, 2400, FALSE), 15u);
    EXPECT_EQ(PickDefaultHTPatSize(179, 300, FALSE), 3u);
    EXPECT_EQ(PickDefaultHTPatSize(1200, 1200, FALSE), 11u);
}

TEST(BitmapLoad, MapsAWholeFileAndRefusesEmptyOrMissingOnes) {
    char dir[] = "/tmp/delvo-bmp-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string base = dir;
    NVBitmapMap map;
    // The 0x55 fill shows that a failure clears the fields.
    std::memset(&map, 0x55, sizeof map);
    EXPECT_FALSE(NVBitmapLoad((base + "/missing.bmp").c_str(), &map));
    EXPECT_EQ(map.hFile, nullptr);
    EXPECT_EQ(map.pView, nullptr);
    EXPECT_EQ(map.dwSize, 0u);

    // An empty file is refused as well.
    FILE* f = fopen((base + "/empty.bmp").c_str(), "wb");
    fclose(f);
    std::memset(&map, 0x55, sizeof map);
    EXPECT_FALSE(NVBitmapLoad((base + "/empty.bmp").c_str(), &map));
    EXPECT_EQ(map.hFile, nullptr);
    EXPECT_EQ(map.hMap, nullptr);

    f = fopen((base + "/a.bmp").c_str(), "wb");
    // Five bytes, mapped whole.
    fwrite("BMxyz", 1, 5, f);
    fclose(f);
    ASSERT_TRUE(NVBitmapLoad((base + "/a.bmp").c_str(), &map));
    EXPECT_EQ(map.dwSize, 5u);
    EXPECT_EQ(std::memcmp(map.pView, "BMxyz", 5), 0);
    // NVBitmapFree clears the pointers it releases.
    NVBitmapFree(&map);
    EXPECT_EQ(map.pView, nullptr);
    EXPECT_EQ(map.hFile, nullptr);
    (void)!system(("rm -rf '" + base + "'").c_str());
}

}  // namespace
