// DrvDocumentProperties as the spooler and applications call it.
#include <cstring>
#include "delvo/testhooks.h"
#include "ui_fixture.h"

namespace {

using DocProps = UiFixture;

TEST_F(DocProps, SizeQueryNeedsNoPrinter) {
    std::vector<BYTE> out(NVUiDevmodeSize());
    // 1316 is the 188 public bytes plus the 1128 private ones, answered even with a null printer
    // and buffers.
    EXPECT_EQ(DrvDocumentProperties(nullptr, nullptr, nullptr, (DEVMODEW*)out.data(), nullptr, 0), 1316);
    EXPECT_EQ(DrvDocumentProperties(nullptr, nullptr, nullptr, nullptr, nullptr, DM_OUT_BUFFER), 1316);
    EXPECT_EQ(DrvAdvancedDocumentProperties(nullptr, nullptr, nullptr, nullptr, nullptr), 1316);
}

TEST_F(DocProps, DefaultDevmodeIsMarkedValidatedAndReportsDotsPerInch) {
    for (int model : {1, 2, 5}) {
        std::vector<BYTE> dm = docDevmode("P" + std::to_string(model));
        DEVMODEW* d = DM(dm);
        EXPECT_EQ(d->dmSize, 188);
        EXPECT_EQ(d->dmDriverExtra, 1128);
        EXPECT_EQ(d->dmSpecVersion, 0x320);
        EXPECT_EQ(d->dmDriverVersion, 0x63D);
        EXPECT_TRUE(HasOurDevmodeMark(d));
        // The output passes through CopyOut, so dmPrintQuality holds dots per inch while the
        // private ResolutionCode keeps the negative code.
        EXPECT_GE(d->dmPrintQuality, 300) << "dots per inch, not the quality code";
        EXPECT_LT(NVPriv(d)->ResolutionCode, 0);
        EXPECT_EQ(std::u16string((const char16_t*)d->dmDeviceName), wide("P" + std::to_string(model)));
    }
}

TEST_F(DocProps, ForeignDevmodeContributesOnlyItsPublicFields) {
    // Another driver's devmode: public part of 188 bytes, a private part of
    // its own without our mark.
    std::vector<BYTE> in(188 + 40, 0x5A);
    DEVMODEW* f = DM(in);
    // Only the public part is zeroed, so the 40 private bytes keep 0x5A and would show in the
    // comparison below if any of them were taken.
    std::memset(f, 0, 188);
    f->dmSize = 188;
    f->dmDriverExtra = 40;
    f->dmSpecVersion = 0x320;
    f->dmDriverVersion = 0x100;
    f->dmFields = DM_COPIES | DM_ORIENTATION;
    f->dmCopies = 3;
    f->dmOrientation = DMORIENT_LANDSCAPE;
    std::vector<BYTE> base = docDevmode("P1");
    std::vector<BYTE> out = docDevmode("P1", f);
    EXPECT_EQ(DM(out)->dmCopies, 3);
    EXPECT_EQ(DM(out)->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_TRUE(HasOurDevmodeMark(DM(out)));
    // The first 200 private bytes must equal those of a devmode built without input.
    EXPECT_EQ(0, std::memcmp(NVPriv(DM(out)), NVPriv(DM(base)), 200)) << "the private part is the printer's";
}

TEST_F(DocProps, ShortDevmodeFieldsBeyondItsSizeAreIgnored) {
    // An application's devmode that ends before dmCopies, although dmFields
    // claims it.
    std::vector<BYTE> in(188, 0);
    DEVMODEW* f = DM(in);
    // With dmSize 80 the devmode ends before dmCopies, so the 7 is ignored and the default 1
    // remains. dmOrientation lies within the 80 bytes and is taken.
    f->dmSize = 80;
    f->dmSpecVersion = 0x320;
    f->dmFields = DM_ORIENTATION | DM_COPIES;
    f->dmOrientation = DMORIENT_LANDSCAPE;
    f->dmCopies = 7;
    std::vector<BYTE> out = docDevmode("P2", f);
    EXPECT_EQ(DM(out)->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(DM(out)->dmCopies, 1);
}

TEST_F(DocProps, OwnDevmodeKeepsItsPrivatePart) {
    std::vector<BYTE> in = docDevmode("P1");
    NVPriv(DM(in))->OffsetTop = 20;
    // docDevmode returns dots per inch, so the private code is put back before the devmode is fed
    // in again as our own.
    DM(in)->dmPrintQuality = NVPriv(DM(in))->ResolutionCode;
    std::vector<BYTE> out = docDevmode("P1", DM(in));
    EXPECT_EQ(NVPriv(DM(out))->OffsetTop, 20);

    // The same devmode without the mark is a foreign one.
    NVPriv(DM(in))->OwnMark = 0;
    // Without the mark, the private part comes from the printer, so OffsetTop is back to 0.
    out = docDevmode("P1", DM(in));
    EXPECT_EQ(NVPriv(DM(out))->OffsetTop, 0);
}

TEST_F(DocProps, OlderVersionOfOurDevmodeIsMigrated) {
    std::vector<BYTE> in = docDevmode("P1");
    DEVMODEW* o = DM(in);
    // 1556 is below the current 0x63D (1597). The output carries the current version and keeps
    // OffsetTop 30.
    o->dmDriverVersion = 1556;
    o->dmPrintQuality = NVPriv(o)->ResolutionCode;
    NVPriv(o)->OffsetTop = 30;
    std::vector<BYTE> out = docDevmode("P1", o);
    EXPECT_EQ(DM(out)->dmDriverVersion, 0x63D);
    EXPECT_EQ(NVPriv(DM(out))->OffsetTop, 30);
}

TEST_F(DocProps, StoredDevmodeIsTheBase) {
    std::vector<BYTE> stored = docDevmode("P5");
    DM(stored)->dmCopies = 4;
    DM(stored)->dmPrintQuality = NVPriv(DM(stored))->ResolutionCode;
    // Once stored for the printer, this devmode is the base whenever no input is given.
    ASSERT_TRUE(delvo::spooler::SetDevmode("P5", stored));
    std::vector<BYTE> out = docDevmode("P5");
    EXPECT_EQ(DM(out)->dmCopies, 4);
}

TEST_F(DocProps, MissingStoreAndEngineSwitchFeaturesOff) {
    std::vector<BYTE> in = docDevmode("P1");
    DEVMODEW* d = DM(in);
    d->dmPrintQuality = NVPriv(d)->ResolutionCode;
    NVPriv(d)->StampFlags = 0x0100;
    NVPriv(d)->OverlayOn = 1;
    // With the store and the engine present both stay as the caller set them.
    touchDriverFile("NVOVLAY.DLL");
    std::vector<BYTE> out = docDevmode("P1", d);
    EXPECT_EQ(NVPriv(DM(out))->OverlayOn, 1u);
    EXPECT_EQ(NVPriv(DM(out))->StampFlags & 0x0100, 0x0100);

    ::unlink((dir_ + "/NVOVLAY.DLL").c_str());
    // With the overlay file deleted and the store module registered as null, the same input comes
    // back with the overlay off and StampFlags bit 0x0100 cleared.
    DelvoRegisterModule("NVRECSTORE.DLL", nullptr);
    out = docDevmode("P1", d);
    EXPECT_EQ(NVPriv(DM(out))->OverlayOn, 0u);
    EXPECT_EQ(NVPriv(DM(out))->StampFlags & 0x0100, 0);
}

TEST_F(DocProps, UnknownPrinterModelFailsWithAndWithoutTheSheet) {
    std::vector<BYTE> out(NVUiDevmodeSize());
    // A null printer handle gives no model: -1 with or without the sheet, and 0 from the advanced
    // entry point.
    EXPECT_EQ(DrvDocumentProperties(nullptr, nullptr, nullptr, DM(out), nullptr, DM_OUT_BUFFER), -1);
    EXPECT_EQ(DrvDocumentProperties(nullptr, nullptr, nullptr, DM(out), nullptr, DM_PROMPT | DM_OUT_BUFFER), -1);
    EXPECT_EQ(DrvAdvancedDocumentProperties(nullptr, nullptr, nullptr, DM(out), nullptr), 0);
}

TEST_F(DocProps, SubstitutionTableFromPrinterDataOrModelDefault) {
    HANDLE h = open("P1");
    UiData* ui = FillUiData(h, nullptr, NV_UI_KIND_DOCUMENT);
    ASSERT_NE(ui, nullptr);
    const WORD defaultCount = ui->wSubstCount;
    EXPECT_GT(defaultCount, 2);
    FreeUiData(ui);

    NVSubstEntry table[2] = {};
    // 12 bytes: five UTF-16 characters plus the terminator.
    std::memcpy(table[0].TrueTypeFace, u"Arial", 12);
    DWORD two = 2;
    ASSERT_EQ(SetPrinterDataW(h, (LPWSTR)u"NVTTSTable", REG_BINARY, (LPBYTE)table, sizeof table), 0u);
    // A count of 2 matches the two stored rows.
    ASSERT_EQ(SetPrinterDataW(h, (LPWSTR)u"NVNumberTTSTable", REG_DWORD, (LPBYTE)&two, 4), 0u);
    ui = FillUiData(h, nullptr, NV_UI_KIND_DOCUMENT);
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->wSubstCount, 2);
    EXPECT_EQ(std::u16string((const char16_t*)ui->pSubstTable[0].TrueTypeFace), u"Arial");
    FreeUiData(ui);

    // A count that disagrees with the stored table (a write that failed
    // half-way) gives the model's default table again.
    DWORD three = 3;
    ASSERT_EQ(SetPrinterDataW(h, (LPWSTR)u"NVNumberTTSTable", REG_DWORD, (LPBYTE)&three, 4), 0u);
    ui = FillUiData(h, nullptr, NV_UI_KIND_DOCUMENT);
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->wSubstCount, defaultCount);
    FreeUiData(ui);
}

TEST_F(DocProps, BackupAndRestoreKeepOrDropTheChangeWhole) {
    UiData* ui = FillUiData(open("P1"), nullptr, NV_UI_KIND_DOCUMENT);
    ASSERT_NE(ui, nullptr);
    std::vector<BYTE> before((BYTE*)ui->pDevmode, (BYTE*)ui->pDevmode + NVUiDevmodeSize());
    const WORD count = ui->pFormBase->Count;
    DEVMODEW* dm = nullptr;
    NVFormBase* fb = nullptr;
    // After the backup, ui->pDevmode is the working copy dm; restoring with FALSE drops the edit,
    // so the record again equals the bytes taken before.
    ASSERT_TRUE(BackupPrivateData(ui, &dm, &fb));
    EXPECT_EQ(ui->pDevmode, dm);
    dm->dmCopies = 9;
    ASSERT_TRUE(RestorePrivateData(ui, &dm, &fb, FALSE));
    EXPECT_EQ(0, std::memcmp(ui->pDevmode, before.data(), before.size()));

    ASSERT_TRUE(BackupPrivateData(ui, &dm, &fb));
    dm->dmCopies = 9;
    // A form base that grew by a row replaces the smaller backup.
    auto* grown = (NVFormBase*)GlobalAlloc(GPTR, (count + 1) * sizeof(NVFormRow) + 2);
    // Copies the two-byte count and every existing row; GPTR leaves the new row zeroed.
    std::memcpy(grown, fb, count * sizeof(NVFormRow) + 2);
    grown->Count = WORD(count + 1);
    GlobalFree(fb);
    ui->pFormBase = fb = grown;
    // TRUE keeps the edit and the grown form base, and fb ends up as the record's form base.
    ASSERT_TRUE(RestorePrivateData(ui, &dm, &fb, TRUE));
    EXPECT_EQ(ui->pDevmode->dmCopies, 9);
    EXPECT_EQ(ui->pFormBase->Count, count + 1);
    EXPECT_EQ(fb, ui->pFormBase);
    FreeUiData(ui);
}

}  // namespace

namespace {

TEST_F(DocProps, RunningOutOfMemoryLeavesTheRecordDefined) {
    UiData* ui = FillUiData(open("P1"), nullptr, NV_UI_KIND_DOCUMENT);
    ASSERT_NE(ui, nullptr);
    DEVMODEW* const dm0 = ui->pDevmode;
    NVFormBase* const fb0 = ui->pFormBase;
    DEVMODEW* dm = nullptr;
    NVFormBase* fb = nullptr;
    DelvoFailNthAllocation(2);   // the form-base copy
    // A failed backup leaves both record pointers as they were.
    EXPECT_FALSE(BackupPrivateData(ui, &dm, &fb));
    DelvoFailNthAllocation(0);
    EXPECT_EQ(ui->pDevmode, dm0);
    EXPECT_EQ(ui->pFormBase, fb0);

    // A commit whose larger form base cannot be had answers 0 and leaves
    // the record as it was before the backup.
    ASSERT_TRUE(BackupPrivateData(ui, &dm, &fb));
    dm->dmCopies = 9;
    auto* grown = (NVFormBase*)GlobalAlloc(GPTR, (fb->Count + 1) * sizeof(NVFormRow) + 2);
    std::memcpy(grown, fb, fb->Count * sizeof(NVFormRow) + 2);
    grown->Count++;
    GlobalFree(fb);
    ui->pFormBase = fb = grown;
    const SHORT copies = dm0->dmCopies;
    // Failing the commit's first allocation makes it return FALSE. It puts back the pre-backup
    // devmode and form base, dmCopies included.
    DelvoFailNthAllocation(1);
    EXPECT_FALSE(RestorePrivateData(ui, &dm, &fb, TRUE));
    DelvoFailNthAllocation(0);
    EXPECT_EQ(ui->pDevmode, dm0);
    EXPECT_EQ(ui->pFormBase, fb0);
    EXPECT_EQ(dm, dm0);
    EXPECT_EQ(ui->pDevmode->dmCopies, copies);
    FreeUiData(ui);
}

TEST_F(DocProps, EveryFailedAllocationFailsTheRequestCleanly) {
    HANDLE h = open("P2");
    const DWORD papers = DrvDeviceCapabilities(h, nullptr, DC_PAPERS, nullptr, nullptr);
    // Fails each of the first 59 allocations in turn. Every request must either succeed or report
    // failure: IDOK with our mark in a buffer prefilled with 0xEE, or -1; and the paper count, or
    // 0xFFFFFFFF, which is -1 as a DWORD.
    for (DWORD n = 1; n < 60; ++n) {
        DelvoFailNthAllocation(n);
        std::vector<BYTE> out(NVUiDevmodeSize(), 0xEE);
        const LONG rc = DrvDocumentProperties(nullptr, h, nullptr, DM(out), nullptr, DM_OUT_BUFFER);
        DelvoFailNthAllocation(0);
        EXPECT_TRUE(rc == IDOK || rc == -1) << n;
        if (rc == IDOK) {
            EXPECT_TRUE(HasOurDevmodeMark(DM(out))) << n;
        }
        DelvoFailNthAllocation(n);
        const DWORD caps = DrvDeviceCapabilities(h, nullptr, DC_PAPERS, nullptr, nullptr);
        DelvoFailNthAllocation(0);
        EXPECT_TRUE(caps == papers || caps == 0xFFFFFFFFu) << n;
    }
}

}  // namespace
