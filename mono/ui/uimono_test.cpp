// uimono: UI contexts, the spooler's entry points, sheets through the host,
// printer events, feature checks, the form service and user papers.
#include <cstring>
#include <filesystem>
#include <atomic>
#include <thread>
#include <tuple>
#include "delvo/spooler_admin.h"
#include "uimono_fixture.h"

namespace {

// Adds nothing to UiMonoFixture, so each context made through context() is destroyed by its
// TearDown, and the destructor then finds the list already empty.
class UiMono : public UiMonoFixture {};

// Makes one context of each creation kind and checks which modules and data each kind loads at
// creation.
TEST_F(UiMono, ContextsOfEachKind)
{
    NVUiContext500* noUi = context("W1", NV500_CREATE_NOUI);
    ASSERT_NE(noUi, nullptr);
    // A no-UI context carries a complete devmode that passes NVIsDevmode500, yet it loads no UI
    // resource library.
    EXPECT_TRUE(NVIsDevmode500(&noUi->devmode->pub));
    EXPECT_EQ(noUi->uiResourceModule, nullptr);
    EXPECT_EQ(noUi->flags & NV500_CTX_NOT_FILE_PORT, 0u);   // port FILE:
    EXPECT_NE(noUi->flags & NV500_CTX_CREATED, 0u);
    EXPECT_EQ(noUi->ttsCount, 17);                            // the model's default table
    EXPECT_EQ(std::string(noUi->deviceProperty->dpPrinterName), "W1");

    NVUiContext500* device = context("W2", NV500_CREATE_DEVICE);
    ASSERT_NE(device, nullptr);
    // A device request never fills its devmode; comparing it with a value-initialised Devmode500
    // shows every byte stayed zero.
    Devmode500 zero = {};
    EXPECT_EQ(std::memcmp(device->devmode, &zero, sizeof zero), 0);
    EXPECT_NE(device->uiResourceModule, nullptr);
    // Among these kinds, only the document context loads the tag store and the form module; a
    // device context leaves both null.
    EXPECT_EQ(device->tagModule, nullptr);
    EXPECT_EQ(device->formModule, nullptr);

    NVUiContext500* doc = context("W5", NV500_CREATE_DOCUMENT);
    ASSERT_NE(doc, nullptr);
    // A document context opens the tag store and binds the form module's entry points while it is
    // created.
    EXPECT_NE(doc->tagHandle, nullptr);
    EXPECT_NE(doc->form.GetFormList, nullptr);
    EXPECT_EQ(doc->maxMemory, 131072u);   // the largest of Delvo-C's memory values

    // A printer on a host:port port instead of FILE: must get the not-file-port flag.
    addPrinter("Wnet", kMonoModelNames[1], "localhost:9100");
    NVUiContext500* net = context("Wnet", NV500_CREATE_NOUI);
    ASSERT_NE(net, nullptr);
    EXPECT_NE(net->flags & NV500_CTX_NOT_FILE_PORT, 0u);
}

TEST_F(UiMono, ContextFailuresAndSubstitutionTables)
{
    // Without the UI resource module the sheets cannot open; no-UI requests still work.
    DelvoFailModuleLoad("DLVUIRES.DLL", TRUE);
    // Without the UI resource library, device creation fails, while a no-UI request, which never
    // loads it, still succeeds.
    EXPECT_EQ(context("W1", NV500_CREATE_DEVICE), nullptr);
    EXPECT_NE(context("W1", NV500_CREATE_NOUI), nullptr);
    DelvoFailModuleLoad("DLVUIRES.DLL", FALSE);
    // With one tag-store export removed, binding the store fails. Only document creation binds the
    // store, so device creation still succeeds.
    DelvoRemoveExport("NVTAG500.DLL", "NVTAGGetVersion");
    EXPECT_EQ(context("W1", NV500_CREATE_DOCUMENT), nullptr);
    EXPECT_NE(context("W1", NV500_CREATE_DEVICE), nullptr);
    // Clears the load failure and the removed export before the data-file step.
    DelvoResetTestHooks();
    // A data file that names only the UI resource module leaves no model resource module to load,
    // so even a no-UI context cannot be created.
    writeDataFile("[User Mode Printer Driver Information]\nUIResourceModule=DLVUIRES.DLL\n");
    EXPECT_EQ(context("W1", NV500_CREATE_NOUI), nullptr);   // no resource module
    // Puts the normal data file back so the table steps below see the usual modules.
    writeDataFile(kDefaultDataFile);

    // A stored table of the right size is taken; a count whose table is of
    // another size gives the model default rather than a printer whose
    // sheets never open again.
    HANDLE h = open("W1");
    // Three 128-byte entries, matching the count stored next; the first face name is UTF-16
    // "Arial" with its NUL, which is 12 bytes.
    std::vector<BYTE> table(3 * 128, 0);
    std::memcpy(table.data(), u"Arial", 12);
    DWORD three = 3;
    // The count and the table are two separate printer-data values, and the context must find them
    // consistent.
    ASSERT_EQ(SetPrinterDataW(h, (LPWSTR)u"NVNumberTTSTable", REG_DWORD, (LPBYTE)&three, 4), 0u);
    ASSERT_EQ(SetPrinterDataW(h, (LPWSTR)u"NVTTSTable", REG_BINARY, table.data(), DWORD(table.size())), 0u);
    NVUiContext500* c = context("W1", NV500_CREATE_DEVICE);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ttsCount, 3);
    // The count stays 3 but the table is rewritten as 300 bytes; 3 x 128 = 384 does not match, so
    // the context falls back to the model's 17 entries.
    ASSERT_EQ(SetPrinterDataW(h, (LPWSTR)u"NVTTSTable", REG_BINARY, table.data(), 300), 0u);
    c = context("W1", NV500_CREATE_DEVICE);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ttsCount, 17);
}

// Backs up the devmode and paper list, then restores them once discarding and once committing.
TEST_F(UiMono, BackupAndRestoreWorkData)
{
    NVUiContext500* c = context("W1", NV500_CREATE_DOCUMENT);
    ASSERT_NE(c, nullptr);
    const WORD before = c->paperList->count;
    Devmode500* dm;
    NVPaperList500* list;
    // The backup hands out copies, so changing the copy's copies count cannot reach the context
    // until a commit.
    ASSERT_TRUE(NVBackupWorkData(c, &dm, &list));
    dm->pub.dmCopies = 7;
    // FALSE throws the copies away; the context's devmode keeps its earlier count.
    NVRestoreWorkData(c, dm, list, FALSE);
    EXPECT_NE(c->devmode->pub.dmCopies, 7);
    ASSERT_TRUE(NVBackupWorkData(c, &dm, &list));
    dm->pub.dmCopies = 7;
    // The copy's list grows by one user paper: committing replaces the list.
    NVPaperList500* grown = (NVPaperList500*)NVAllocMem(NVPaperListSize(WORD(list->count + 1)));
    NVCopyMem(grown, list, NVPaperListSize(list->count));
    // The last entry moves up one slot and the freed slot becomes form index 1001, so the new
    // paper sits before the last entry, just as user papers sit before the user size.
    grown->entries[grown->count] = grown->entries[grown->count - 1];
    grown->entries[grown->count - 1].formIndex = 1001;
    grown->count++;
    // The copy the backup returned is freed here because only the grown list is handed back.
    NVFreeMem(list);
    // Committing takes both the devmode copy and the grown list into the context.
    NVRestoreWorkData(c, dm, grown, TRUE);
    EXPECT_EQ(c->devmode->pub.dmCopies, 7);
    EXPECT_EQ(c->paperList->count, before + 1);
    EXPECT_NE(NVFindPaperEntry(c->paperList, 1001), nullptr);
}

// ---- document properties and conversion --------------------------------------------------

std::vector<BYTE> DocProps(HANDLE h, const DEVMODEW* in, DWORD mode, LONG* result)
{
    // Filled with 0xEE so a test can tell bytes the call wrote from bytes it left alone.
    std::vector<BYTE> out(NV500_DEVMODE_SIZE, 0xEE);
    *result = DrvDocumentProperties(nullptr, h, nullptr, (DEVMODEW*)out.data(), (DEVMODEW*)in, mode);
    return out;
}

TEST_F(UiMono, DocumentPropertiesWithoutSheet)
{
    HANDLE h = open("W1");
    // With no output buffer and DM_COPY, the call only reports the size of the full devmode.
    EXPECT_EQ(DrvDocumentProperties(nullptr, h, nullptr, nullptr, nullptr, DM_COPY), LONG(NV500_DEVMODE_SIZE));
    std::vector<BYTE> untouched(NV500_DEVMODE_SIZE, 0xEE);
    // Mode 0 with an output buffer also just returns the size and writes nothing, as the untouched
    // first byte shows.
    EXPECT_EQ(DrvDocumentProperties(nullptr, h, nullptr, (DEVMODEW*)untouched.data(), nullptr, 0),
              LONG(NV500_DEVMODE_SIZE));
    EXPECT_EQ(untouched[0], 0xEE);

    LONG r = 0;
    // With no input devmode, the driver default is written, with public paper size 9 (A4).
    std::vector<BYTE> def = DocProps(h, nullptr, DM_COPY, &r);
    EXPECT_EQ(r, IDOK);
    Devmode500* d = (Devmode500*)def.data();
    EXPECT_TRUE(NVIsDevmode500(&d->pub));
    EXPECT_EQ(d->pub.dmPaperSize, 9);

    // Own devmode: private part taken whole.
    Devmode500 own = *d;
    // Changes a private field too, so the test can see whether the private part is taken over.
    own.priv.pvDlValue = 5;
    own.pub.dmCopies = 4;
    std::vector<BYTE> o = DocProps(h, &own.pub, DM_COPY | DM_IN_BUFFER, &r);
    EXPECT_EQ(((Devmode500*)o.data())->priv.pvDlValue, 5);
    EXPECT_EQ(((Devmode500*)o.data())->pub.dmCopies, 4);
    // The same devmode without DM_IN_BUFFER is not read.
    o = DocProps(h, &own.pub, DM_COPY, &r);
    // Without DM_IN_BUFFER the input is not read, and the default of one copy comes back.
    EXPECT_EQ(((Devmode500*)o.data())->pub.dmCopies, 1);

    // A foreign devmode (another driver version): its public fields only.
    own.pub.dmDriverVersion = 0x33D;
    // With the driver version changed, the public copies count still passes, but the private field
    // falls back to its default of 3.
    o = DocProps(h, &own.pub, DM_COPY | DM_IN_BUFFER, &r);
    EXPECT_EQ(((Devmode500*)o.data())->pub.dmCopies, 4);
    EXPECT_EQ(((Devmode500*)o.data())->priv.pvDlValue, 3);

    // A short public part (NT 3.51 size, no private part) and an older devmode.
    std::vector<BYTE> shortDm(188, 0);
    // 188 bytes and no driver extra: a public part shorter than the current one and no private
    // part at all.
    DEVMODEW* s = (DEVMODEW*)shortDm.data();
    s->dmSpecVersion = 0x320, s->dmDriverVersion = 0x300, s->dmSize = 188, s->dmDriverExtra = 0;
    // Only orientation and copies are flagged, and both must reach the output.
    s->dmFields = DM_ORIENTATION | DM_COPIES;
    s->dmOrientation = 2, s->dmCopies = 9;
    o = DocProps(h, s, DM_COPY | DM_IN_BUFFER, &r);
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(((Devmode500*)o.data())->pub.dmOrientation, 2);
    EXPECT_EQ(((Devmode500*)o.data())->pub.dmCopies, 9);
    // An older layout: 220 public bytes taken from the default, then a 450-byte private part of
    // driver version 0x100, which adds up to the 670-byte buffer.
    std::vector<BYTE> older(670, 0);
    std::memcpy(older.data(), d, 220);
    DEVMODEW* old = (DEVMODEW*)older.data();
    old->dmDriverVersion = 0x100, old->dmDriverExtra = 450, old->dmCopies = 6;
    o = DocProps(h, old, DM_COPY | DM_IN_BUFFER, &r);
    EXPECT_EQ(((Devmode500*)o.data())->pub.dmCopies, 6);
    // The test accepts either a valid current devmode or one whose private size is not the current
    // 560; only the copies count must carry over.
    EXPECT_TRUE(NVIsDevmode500(&((Devmode500*)o.data())->pub) || ((Devmode500*)o.data())->priv.pvSize != 560);
}

// Runs DrvConvertDevMode through a table of modes, buffers and sizes, checking the result, the
// last error and the size left in *pcbNeeded.
TEST_F(UiMono, ConvertDevModeResults)
{
    // The output's driver version is set to 0x200, the same value DrvDeviceCapabilities reports
    // for DC_DRIVER.
    Devmode500 in = defDevmode(1), out = {};
    in.pub.dmCopies = 3;
    in.pub.dmFields |= DM_COPIES;
    out.pub.dmDriverVersion = 0x200;
    // Each case gives the mode, whether the input and output buffers are passed, the starting
    // size, the expected result and error, and the size expected afterwards.
    struct Case {
        DWORD mode;
        bool in, out;
        LONG size;
        BOOL result;
        DWORD error;
        LONG sizeAfter;
    } cases[] = {
        {CDM_CONVERT, true, true, 780, TRUE, 0, 780},
        {CDM_CONVERT, true, true, 779, FALSE, ERROR_INSUFFICIENT_BUFFER, 780},
        {CDM_CONVERT, false, true, 780, FALSE, ERROR_INVALID_PARAMETER, 780},
        {CDM_DRIVER_DEFAULT, false, true, 780, TRUE, 0, 780},
        {CDM_DRIVER_DEFAULT, false, true, 500, FALSE, ERROR_INSUFFICIENT_BUFFER, 780},
        {CDM_CONVERT351, false, false, 780, FALSE, ERROR_INSUFFICIENT_BUFFER, 780},
        {7, true, true, 780, FALSE, ERROR_INVALID_PARAMETER, 780},
    };
    // A 779-byte buffer, one short of 780, fails with ERROR_INSUFFICIENT_BUFFER. CDM_CONVERT
    // without input and the unknown mode 7 fail with ERROR_INVALID_PARAMETER, and CDM_CONVERT351
    // fails here with an insufficient buffer.
    for (const Case& c : cases) {
        Devmode500 o = out;
        LONG size = c.size;
        // Cleared so that a failing case cannot pass on an error left over from an earlier call.
        SetLastError(0);
        EXPECT_EQ(DrvConvertDevMode((LPWSTR)u"W1", c.in ? &in.pub : nullptr, c.out ? &o.pub : nullptr, &size, c.mode),
                  c.result)
            << c.mode << " " << c.size;
        if (!c.result)
            EXPECT_EQ(GetLastError(), c.error) << c.mode << " " << c.size;
        // Every case, passing or failing, leaves 780 in the size: 220 public bytes plus 560
        // private bytes.
        EXPECT_EQ(size, c.sizeAfter);
        if (c.result && c.mode == CDM_CONVERT)
            EXPECT_EQ(o.pub.dmCopies, 3);
        if (c.result && c.mode == CDM_DRIVER_DEFAULT)
            EXPECT_TRUE(NVIsDevmode500(&o.pub));
    }
}

// For every model, checks the spooler's capability answers: counts, sizes, versions and limits.
TEST_F(UiMono, DeviceCapabilitiesPerModel)
{
    for (int id : kMonoModels) {
        HANDLE h = open("W" + std::to_string(id));
        // A null output returns only the count, which must lie between 3 and 256.
        const DWORD papers = DrvDeviceCapabilities(h, nullptr, DC_PAPERS, nullptr, nullptr);
        ASSERT_GT(papers, 2u);
        ASSERT_LT(papers, 257u);
        std::vector<WORD> ids(papers);
        EXPECT_EQ(DrvDeviceCapabilities(h, nullptr, DC_PAPERS, ids.data(), nullptr), papers);
        // For every model the last paper id is the user-defined size.
        EXPECT_EQ(ids.back(), NV500_USER_PAPER);
        // Paper names fill 64-character slots, one per paper; the last slot holds the user-size
        // name.
        std::vector<WCHAR> names(64 * papers);
        EXPECT_EQ(DrvDeviceCapabilities(h, nullptr, DC_PAPERNAMES, names.data(), nullptr), papers);
        EXPECT_EQ(WStr(&names[64 * (papers - 1)]).substr(0, 17), u"User Defined Size");
        std::vector<LONG> sizes(2 * papers);
        EXPECT_EQ(DrvDeviceCapabilities(h, nullptr, DC_PAPERSIZE, sizes.data(), nullptr), papers);
        // DC_SIZE and DC_EXTRA give the 220 public and 560 private bytes whose sum, 780, the
        // conversion test expects.
        EXPECT_EQ(DrvDeviceCapabilities(h, nullptr, DC_SIZE, nullptr, nullptr), 220u);
        EXPECT_EQ(DrvDeviceCapabilities(h, nullptr, DC_EXTRA, nullptr, nullptr), 560u);
        EXPECT_EQ(DrvDeviceCapabilities(h, nullptr, DC_VERSION, nullptr, nullptr), 0x401u);
        EXPECT_EQ(DrvDeviceCapabilities(h, nullptr, DC_DRIVER, nullptr, nullptr), 0x200u);
        EXPECT_EQ(DrvDeviceCapabilities(h, nullptr, DC_ORIENTATION, nullptr, nullptr), 90u);
        // Model 6 allows 9999 copies, and every other model allows 999.
        EXPECT_EQ(DrvDeviceCapabilities(h, nullptr, DC_COPIES, nullptr, nullptr), id == 6 ? 9999u : 999u);
        // Every model reports 0 for DC_TRUETYPE and -1 for DC_ENUMRESOLUTIONS.
        EXPECT_EQ(DrvDeviceCapabilities(h, nullptr, DC_TRUETYPE, nullptr, nullptr), 0u);
        EXPECT_EQ(DrvDeviceCapabilities(h, nullptr, DC_ENUMRESOLUTIONS, nullptr, nullptr), DWORD(-1));
        LONG ext[2];
        // The minimum extent comes back both in ext and packed into the return value: width in the
        // low word, length in the high word.
        const DWORD min = DrvDeviceCapabilities(h, nullptr, DC_MINEXTENT, ext, nullptr);
        EXPECT_EQ(min & 0xFFFF, DWORD(ext[0]));
        EXPECT_EQ(min >> 16, DWORD(ext[1]));
    }
    // Duplex: A and D built in; B and C offered with a unit that is not installed.
    EXPECT_EQ(DrvDeviceCapabilities(open("W1"), nullptr, DC_DUPLEX, nullptr, nullptr), 1u);
    EXPECT_EQ(DrvDeviceCapabilities(open("W6"), nullptr, DC_DUPLEX, nullptr, nullptr), 1u);
    EXPECT_EQ(DrvDeviceCapabilities(open("W2"), nullptr, DC_DUPLEX, nullptr, nullptr), 0u);
    EXPECT_EQ(DrvDeviceCapabilities(open("W5"), nullptr, DC_DUPLEX, nullptr, nullptr), 0u);
    // Writing a property with the duplex option flag makes model 5 report duplex, so the answer
    // follows the stored property.
    HANDLE w5 = open("W5");
    DeviceProperty500 unit = defProperty(5);
    unit.dpOptionFlags |= NV500_PROP_DUPLEX;
    ASSERT_EQ(NVWritePrinterData(w5, NV500_PROPERTY_VALUE, &unit, sizeof unit), 0);
    EXPECT_EQ(DrvDeviceCapabilities(w5, nullptr, DC_DUPLEX, nullptr, nullptr), 1u);

    // Bins: without output the optional count of the property, with output
    // the installed feeders' sources.
    HANDLE h = open("W1");
    DeviceProperty500 p = defProperty(1);
    // The property lists one optional source, id 2, but no feeder unit is installed yet.
    p.dpOptSourceCount = 1, p.dpOptSourceIds[0] = 2;
    ASSERT_EQ(NVWritePrinterData(h, NV500_PROPERTY_VALUE, &p, sizeof p), 0);
    // Without an output buffer the count includes the optional source, giving 4. Filling the
    // buffer gives only 3, because no installed feeder supplies source 2.
    EXPECT_EQ(DrvDeviceCapabilities(h, nullptr, DC_BINS, nullptr, nullptr), 4u);
    WORD bins[8] = {};
    EXPECT_EQ(DrvDeviceCapabilities(h, nullptr, DC_BINS, bins, nullptr), 3u);   // no feeder unit installed
    // Once feeder 501 is installed, source 2 appears as the fourth bin.
    p.dpFeederCount = 1, p.dpFeederIds[0] = 501;
    ASSERT_EQ(NVWritePrinterData(h, NV500_PROPERTY_VALUE, &p, sizeof p), 0);
    EXPECT_EQ(DrvDeviceCapabilities(h, nullptr, DC_BINS, bins, nullptr), 4u);
    EXPECT_EQ(bins[3], 2);
    // Bin names fill 24-character slots.
    WCHAR binNames[4 * 24] = {};
    EXPECT_EQ(DrvDeviceCapabilities(h, nullptr, DC_BINNAMES, binNames, nullptr), 4u);
    EXPECT_NE(binNames[0], 0);
    // DC_FIELDS includes DM_PAPERSIZE.
    EXPECT_EQ(DrvDeviceCapabilities(open("W1"), nullptr, DC_FIELDS, nullptr, nullptr) & DM_PAPERSIZE, DWORD(DM_PAPERSIZE));
}

// ---- sheets -------------------------------------------------------------------------------

struct FakeHost {
    // Records the template id of each page the driver adds. The add call is answered with index +
    // 1 as a nonzero handle, or 0 for the call numbered failAt.
    std::vector<WORD> templates;
    int failAt = -1;   // the add call that fails (0-based)
    static LONG_PTR WINAPI Service(HANDLE h, UINT fn, LPARAM p1, LPARAM)
    {
        FakeHost* f = (FakeHost*)h;
        // Every other host function answers 0.
        if (fn != CPSFUNC_ADD_PROPSHEETPAGEW)
            return 0;
        const int n = int(f->templates.size());
        // The templates are resource ids, so the id is the low word of the pointer.
        f->templates.push_back(WORD(ULONG_PTR(((const PROPSHEETPAGEW*)p1)->pszTemplate)));
        // n is read before the push, so failAt counts from 0.
        return n == f->failAt ? 0 : n + 1;
    }
};

TEST_F(UiMono, SheetsAddTheirPagesInOrder)
{
    // A DM_PROMPT document request for W1 with an output size of 780.
    DOCUMENTPROPERTYHEADER doc = {sizeof doc, 0, open("W1"), (LPWSTR)u"W1", nullptr, nullptr, 780, DM_PROMPT};
    FakeHost f;
    PROPSHEETUI_INFO info = {sizeof info, 0x100, 0, PROPSHEETUI_REASON_INIT, (HANDLE)&f, &FakeHost::Service,
                             (LPARAM)&doc, 0, 0};
    // INIT hands the host all five document pages and returns 1.
    ASSERT_EQ(DrvDocumentPropertySheets(&info, (LPARAM)&doc), 1);
    EXPECT_EQ(f.templates, (std::vector<WORD>{1000, 1001, 1002, 1003, 1004}));   // kinds 1, 2, 4, 3, 5
    // DESTROY ends the request and also returns 1.
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    EXPECT_EQ(DrvDocumentPropertySheets(&info, 0), 1);

    // A document sheet opens with any page; the device sheet needs all four.
    f = FakeHost();
    // Even with the second of five adds failing, the document sheet still returns 1.
    f.failAt = 1;
    info.Reason = PROPSHEETUI_REASON_INIT;
    ASSERT_EQ(DrvDocumentPropertySheets(&info, (LPARAM)&doc), 1);
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    DrvDocumentPropertySheets(&info, 0);

    DEVICEPROPERTYHEADER dev = {sizeof dev, 0, open("W1"), (LPWSTR)u"W1"};
    f = FakeHost();
    PROPSHEETUI_INFO dinfo = {sizeof dinfo, 0x100, 0, PROPSHEETUI_REASON_INIT, (HANDLE)&f, &FakeHost::Service,
                              (LPARAM)&dev, 0, 0};
    // The device sheet adds four pages, with templates 1100 to 1103.
    ASSERT_EQ(DrvDevicePropertySheets(&dinfo, (LPARAM)&dev), 1);
    EXPECT_EQ(f.templates, (std::vector<WORD>{1100, 1101, 1102, 1103}));   // kinds 8, 6, 7, 9
    dinfo.Reason = PROPSHEETUI_REASON_DESTROY;
    EXPECT_EQ(DrvDevicePropertySheets(&dinfo, 0), 1);
    f = FakeHost();
    // If the fourth device page fails to add, INIT returns -1.
    f.failAt = 3;
    dinfo.Reason = PROPSHEETUI_REASON_INIT;
    // After the failed INIT, DESTROY with UserData 0 returns -1 and sets ERROR_INVALID_DATA.
    dinfo.UserData = 0;
    EXPECT_EQ(DrvDevicePropertySheets(&dinfo, (LPARAM)&dev), -1);
    dinfo.Reason = PROPSHEETUI_REASON_DESTROY;
    SetLastError(0);
    EXPECT_EQ(DrvDevicePropertySheets(&dinfo, 0), -1);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));

    // A second-language user gets the 2xxx templates.
    delvo::config::SetUserLangID(0x0407);
    f = FakeHost();
    dinfo.Reason = PROPSHEETUI_REASON_INIT;
    ASSERT_EQ(DrvDevicePropertySheets(&dinfo, (LPARAM)&dev), 1);
    EXPECT_EQ(f.templates.front(), 2100);
    dinfo.Reason = PROPSHEETUI_REASON_DESTROY;
    DrvDevicePropertySheets(&dinfo, 0);
}

// Drives a modal sheet from the fixture's idle hook. On the first idle call with a sheet active,
// it selects pages 0 to 4 and presses one button; after that it only returns FALSE.
struct Script {
    int presses = 0;
    int button = PSBTN_OK;
    static BOOL Idle(void* p)
    {
        Script* s = (Script*)p;
        HWND sheet = DelvoActivePropertySheet();
        // Returns FALSE until a sheet exists and again after the press, so the button is pressed
        // exactly once.
        if (!sheet || s->presses > 0)
            return FALSE;
        // Show every page once, then press the button.
        for (int i = 0; i < 5; ++i)
            SendMessageW(sheet, PSM_SETCURSEL, WPARAM(i), 0);
        ++s->presses;
        // Selecting each page first creates all five pages, so an OK press reaches every page's
        // apply handling.
        SendMessageW(sheet, PSM_PRESSBUTTON, WPARAM(s->button), 0);
        return TRUE;
    }
};

// Checks that the devmode reaches the output only on OK with DM_COPY, and that the device sheet
// stores the property.
TEST_F(UiMono, DocumentSheetHandsItsDevmodeBackOnlyWhenEveryPageApplied)
{
    HANDLE h = open("W1");
    Devmode500 in = defDevmode(1);
    in.pub.dmCopies = 5;
    in.pub.dmFields |= DM_COPIES;
    // Three runs: OK with DM_COPY copies the 5 back, Cancel does not, and OK without DM_COPY does
    // not write the output either.
    for (auto [button, copy, want] : {std::tuple{PSBTN_OK, DM_COPY, true}, std::tuple{PSBTN_CANCEL, DM_COPY, false},
                                      std::tuple{PSBTN_OK, 0, false}}) {
        Script s;
        s.button = button;
        // The hook runs while DrvDocumentProperties shows the sheet modally.
        DelvoSetIdleHook(&Script::Idle, &s);
        std::vector<BYTE> out(NV500_DEVMODE_SIZE, 0xEE);
        const LONG r = DrvDocumentProperties(nullptr, h, nullptr, (DEVMODEW*)out.data(), &in.pub,
                                             DM_PROMPT | DM_IN_BUFFER | copy);
        // Cleared before the checks so no later sheet is driven by this script.
        DelvoSetIdleHook(nullptr, nullptr);
        // The result is IDOK for OK and IDCANCEL for Cancel, whatever DM_COPY says.
        EXPECT_EQ(r, button == PSBTN_OK ? IDOK : IDCANCEL);
        EXPECT_EQ(((Devmode500*)out.data())->pub.dmCopies == 5, want) << button << copy;
    }
    // The device sheet stores the property when every page applied.
    DeviceProperty500 p = defProperty(1);
    // A memory value other than the default. After OK, the stored property must still hold it and
    // must carry the printer's name.
    p.dpMemory = 12288;
    ASSERT_EQ(NVWritePrinterData(h, NV500_PROPERTY_VALUE, &p, sizeof p), 0);
    Script s;
    DelvoSetIdleHook(&Script::Idle, &s);
    // PrinterProperties runs the device sheet modally, and the same script presses OK.
    EXPECT_TRUE(PrinterProperties(nullptr, h));
    DelvoSetIdleHook(nullptr, nullptr);
    DeviceProperty500 back = {};
    ASSERT_EQ(NVReadPrinterData(h, NV500_PROPERTY_VALUE, &back), 0);
    EXPECT_EQ(DWORD(back.dpMemory), 12288u);
    EXPECT_EQ(std::string(back.dpPrinterName), "W1");
}

// ---- events ------------------------------------------------------------------------------

TEST_F(UiMono, PrinterEventsStoreTheDefaultAndNameTheSpoolModule)
{
    HANDLE h = open("W2");
    DeviceProperty500 custom = defProperty(2);
    // A memory value of 1 marks the record as different from the model default.
    custom.dpMemory = 1;
    ASSERT_EQ(NVWritePrinterData(h, NV500_PROPERTY_VALUE, &custom, sizeof custom), 0);
    EXPECT_TRUE(DrvPrinterEvent((LPWSTR)u"W2", PRINTER_EVENT_DELETE, 0, 0));
    DeviceProperty500 p = {};
    ASSERT_EQ(NVReadPrinterData(h, NV500_PROPERTY_VALUE, &p), 0);
    EXPECT_EQ(DWORD(p.dpMemory), 1u);   // DELETE does nothing

    LPWSTR name = (LPWSTR)u"W2";
    // Level-1 upgrade info points to the printer name; the upgrade writes the model default over
    // the customised record.
    EXPECT_TRUE(DrvUpgradePrinter(1, (LPBYTE)&name));
    ASSERT_EQ(NVReadPrinterData(h, NV500_PROPERTY_VALUE, &p), 0);
    EXPECT_EQ(DWORD(p.dpMemory), DWORD(defProperty(2).dpMemory));
    // Any other level fails with ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(DrvUpgradePrinter(2, (LPBYTE)&name));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

    ASSERT_EQ(NVWritePrinterData(h, NV500_PROPERTY_VALUE, &custom, sizeof custom), 0);
    // INITIALIZE also rewrites the default and stores the user-mode module's name.
    EXPECT_TRUE(DrvPrinterEvent((LPWSTR)u"W2", PRINTER_EVENT_INITIALIZE, 0, 0));
    ASSERT_EQ(NVReadPrinterData(h, NV500_PROPERTY_VALUE, &p), 0);
    EXPECT_EQ(DWORD(p.dpMemory), DWORD(defProperty(2).dpMemory));
    WCHAR module[64] = {};
    DWORD type = 0, size = 0;
    // The module name is read back as REG_SZ.
    ASSERT_EQ(GetPrinterDataW(h, (LPWSTR)u"SPLUserModePrinterDriver", &type, (LPBYTE)module, sizeof module, &size), 0u);
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(size, 22u);   // the name's bytes without the NUL
    EXPECT_EQ(std::u16string((const char16_t*)module, 11), u"dsplmod.dll");

    // Without resource 523 the stored record stays as it was.
    ASSERT_EQ(NVWritePrinterData(h, NV500_PROPERTY_VALUE, &custom, sizeof custom), 0);
    // A data file naming a module that does not exist makes NVWriteDefaultProperty fail, and the
    // customised record stays as it was.
    writeDataFile("[User Mode Printer Driver Information]\nResourceModule=NONE.DLL\n");
    EXPECT_FALSE(NVWriteDefaultProperty(h));
    ASSERT_EQ(NVReadPrinterData(h, NV500_PROPERTY_VALUE, &p), 0);
    EXPECT_EQ(DWORD(p.dpMemory), 1u);
}

// The merge modes in call order, filled by RecordingMerge.
std::vector<int> g_mergeModes;
// Opens every store with handle 1 and reports success.
int RecordingOpen(HANDLE* h, LPCSTR, int)
{
    *h = (HANDLE)1;
    return 1;
}
void RecordingClose(HANDLE) {}
int RecordingMerge(HANDLE, int mode)
{
    g_mergeModes.push_back(mode);
    return 1;
}
// Answers 0 for each export whose result this test does not check.
int Nothing() { return 0; }

TEST_F(UiMono, TagDataMergedInOrderTwoOneThree)
{
    // Nine exports bound by name. This table replaces the tag-store module only for this test,
    // because TearDown unregisters it.
    static const DelvoExport exports[] = {
        {"NVTAGOpenTag", 0, DelvoProc(&RecordingOpen)},    {"NVTAGCloseTag", 0, DelvoProc(&RecordingClose)},
        {"NVTAGGetVersion", 0, DelvoProc(&Nothing)},       {"NVTAGSetVersion", 0, DelvoProc(&Nothing)},
        {"NVTAGMergeDat", 0, DelvoProc(&RecordingMerge)},  {"NVTAGGetSubID", 0, DelvoProc(&Nothing)},
        {"NVTAGGetSubName", 0, DelvoProc(&Nothing)},       {"NVTAGGetSubstance", 0, DelvoProc(&Nothing)},
        {"NVTAGSubChange", 0, DelvoProc(&Nothing)},
    };
    // The count of 9 matches the exports; the other sections of the table are empty.
    static const DelvoModuleTable table = {exports, 9, nullptr, 0, nullptr, 0, nullptr};
    DelvoRegisterModule("NVTAG500.DLL", &table);
    g_mergeModes.clear();
    EXPECT_TRUE(DrvPrinterEvent((LPWSTR)u"W1", PRINTER_EVENT_INITIALIZE, 0, 0));
    // One merge call per mode, in the fixed order 2, 1, 3.
    EXPECT_EQ(g_mergeModes, (std::vector<int>{2, 1, 3}));
}

// ---- feature checks ---------------------------------------------------------------------------

TEST_F(UiMono, FeatureChecksByClassAndKind)
{
    NVUiContext500* c = context("W1", NV500_CREATE_NOUI);
    ASSERT_NE(c, nullptr);
    NVModelInfo500* m = c->modelRecord;
    // The devmode is a copy changed per case. The model record is changed in place, so each case
    // sets the class itself.
    Devmode500 dm = *c->devmode;
    // Each case sets the model class, the feature kind, the paper, the media type and the pk
    // value, and expects 1 when the feature is ruled out.
    struct Case {
        WORD cls;
        int kind;
        WORD paper;     // form index (256 user size, 20 Envelope #10, 9 A4, 1 Letter)
        WORD media, pk;
        int want;
    } cases[] = {
        {0, 1, 256, 0, 0, 0}, {1, 1, 256, 0, 0, 1}, {1, 1, 9, 0, 0, 0},   {5, 1, 9, 0, 0, 0},
        {5, 1, 5, 0, 0, 1},   {5, 1, 44, 0, 0, 1},  {5, 1, 777, 0, 0, 1}, {3, 7, 777, 0, 0, 0},
        {0, 7, 256, 0, 0, 1}, {2, 7, 11, 0, 0, 0},  {1, 7, 11, 0, 0, 1},  {6, 7, 256, 0, 0, 0},
        {1, 2, 9, 6, 0, 1},   {0, 2, 9, 6, 0, 0},   {2, 3, 9, 0, 3, 1},   {1, 3, 9, 0, 3, 0},
        {4, 4, 256, 0, 0, 1}, {2, 4, 256, 0, 0, 0}, {5, 5, 9, 7, 0, 1},   {0, 5, 9, 7, 0, 0},
        {4, 10, 20, 0, 0, 1}, {0, 10, 20, 0, 0, 0}, {3, 9, 9, 0, 1, 1},   {3, 6, 256, 6, 1, 0},
    };
    // Layout flags are cleared in each case, so the document paper is the effective paper. For
    // example, class 1 rules out kind 1 on paper 256 but allows it on 9, while class 5 rules it
    // out on 5, 44 and 777.
    for (const Case& k : cases) {
        m->miModelClass = k.cls;
        dm.pub.dmPaperSize = SHORT(k.paper);
        dm.priv.pvLayoutFlags = 0;
        dm.priv.pvMediaType = k.media;
        dm.priv.pvPkValue = k.pk;
        EXPECT_EQ(NVFeatureCheck(c, &dm, k.kind), k.want) << "class " << k.cls << " kind " << k.kind << " paper "
                                                           << k.paper;
    }
    // Fit to output paper: judged by the output paper.
    m->miModelClass = 1;
    dm.pub.dmPaperSize = 9;
    dm.priv.pvLayoutFlags = NV500_LAYOUT_FIT;
    dm.priv.pvOutputPaper = 256;
    EXPECT_EQ(NVFeatureCheck(c, &dm, 7), 1);
    dm.priv.pvLayoutFlags = 0;
    EXPECT_EQ(NVFeatureCheck(c, &dm, 7), 0);

    // Conflicts: duplex on a user size on a class-0 model; two-up booklet without duplex.
    m->miModelClass = 0;
    dm.priv.pvLayoutFlags = NV500_LAYOUT_DUPLEX;
    dm.pub.dmPaperSize = 256;
    DWORD flags = 0;
    // Duplex on user size 256 returns TRUE and sets only the duplex bit.
    EXPECT_TRUE(NVCheckSettingConflicts(c, &dm, &flags));
    EXPECT_EQ(flags, DWORD(NV500_CONFLICT_DUPLEX));
    // N-up code 2 with pk 0 sets only the n-up duplex bit. The earlier duplex bit is gone, so the
    // call overwrites flags rather than adding to them.
    dm.priv.pvLayoutFlags = NV500_LAYOUT_NUP;
    dm.priv.pvNupCode = 2;
    dm.priv.pvPkValue = 0;
    EXPECT_TRUE(NVCheckSettingConflicts(c, &dm, &flags));
    EXPECT_EQ(flags, DWORD(NV500_CONFLICT_NUP_DUPLEX));
    // Long paper judged by the effective paper: an A4 document fitted to a C sheet.
    m->miFlags78 |= NV500_F78_LONG_PAPER_RES;
    dm.priv.pvLayoutFlags = NV500_LAYOUT_FIT;
    dm.pub.dmPaperSize = 9;
    dm.priv.pvOutputPaper = 24;
    EXPECT_TRUE(NVCheckSettingConflicts(c, &dm, &flags));
    EXPECT_EQ(flags, DWORD(NV500_CONFLICT_LONG_PAPER));
}

TEST_F(UiMono, StapleConflicts)
{
    NVUiContext500* c = context("W5", NV500_CREATE_NOUI);
    ASSERT_NE(c, nullptr);
    struct Case {
        short orient;
        WORD paper, finisher;
        // Orientation uses the DEVMODE values (1 portrait, 2 landscape); each case expects TRUE
        // for a conflict.
        bool twoUp, want;
    } cases[] = {
        {1, 12, 3, false, true},  {1, 12, 1, false, false}, {2, 12, 1, false, true}, {1, 9, 1, false, true},
        {1, 9, 3, false, false},  {2, 9, 4, false, true},   {1, 9, 4, true, true},   {2, 12, 0, false, false},
    };
    // Every case asks for stapling. Portrait paper 12 conflicts with finisher mode 3 but not 1,
    // while portrait paper 9 is the reverse; the one case with finisher 0 gives no conflict.
    for (const Case& k : cases) {
        Devmode500 dm = *c->devmode;
        dm.priv.pvOutputFlags = NV500_OUT_STAPLE;
        dm.pub.dmOrientation = k.orient;
        dm.pub.dmPaperSize = SHORT(k.paper);
        dm.priv.pvLayoutFlags = k.twoUp ? NV500_LAYOUT_NUP : 0;
        dm.priv.pvNupCode = 1;
        dm.priv.pvFinisherMode = k.finisher;
        // The window is null, so only the return value is checked.
        EXPECT_EQ(NVCheckStapleConflict(nullptr, c, &dm) != 0, k.want) << k.orient << " " << k.paper << " " << k.finisher;
    }
}

// ---- form service -------------------------------------------------------------------------------

TEST(UiMonoFormService, FitMagnification)
{
    // Each case gives the source and target sizes and the expected percentage.
    struct Case {
        WORD s[2], t[2];
        int want;
    } cases[] = {
        {{2100, 2970}, {2970, 4200}, 141},
        {{2100, 2970}, {1050, 1485}, 50},
        {{1000, 1000}, {1500, 800}, 80},   // c = 150, d = 80: exactly one above 100
        {{0, 0}, {1500, 800}, 50},
    };
    // The smaller ratio wins: 1500/1000 gives 150 and 800/1000 gives 80, so the answer is 80.
    // 2970/2100 and 4200/2970 both come to about 141.4, giving 141. A zero source gives 50 rather
    // than failing.
    for (const Case& c : cases)
        EXPECT_EQ(NVFormFitMagnification(c.s, c.t, 0), c.want) << c.t[0];
    // Types 2 and 4 read four sizes from one array and give a positive percentage; type 3 gives
    // 100.
    const SHORT a4[4] = {2100, 2970, 2000, 2870};
    EXPECT_GT(NVFormFitMagnification(a4, nullptr, 2), 0);
    EXPECT_GT(NVFormFitMagnification(a4, nullptr, 4), 0);
    EXPECT_EQ(NVFormFitMagnification(a4, nullptr, 3), 100);
    const SHORT empty[4] = {0, 0, 0, 0};   // zero sizes from the form module
    // All-zero sizes give -1 for types 2 and 4, and so does a null size array.
    EXPECT_EQ(NVFormFitMagnification(empty, nullptr, 2), -1);
    EXPECT_EQ(NVFormFitMagnification(empty, nullptr, 4), -1);
    EXPECT_EQ(NVFormFitMagnification(nullptr, nullptr, 0), -1);
}

TEST_F(UiMono, FormServiceAnswersFromTheModel)
{
    // The form module names the printer by its model name.
    addPrinter("Norva Delvo-C Advanced", kMonoModelNames[5]);
    addPrinter("Norva Delvo-A Advanced", kMonoModelNames[1]);
    // The buffer passes a font face in. When the face is known, it comes back holding a command
    // that starts with 0x1B and a positive count is returned; 0 means no command.
    char buf[MAX_PATH] = "Courier SWC";
    const int n = NVFormService(1, "Norva Delvo-A Advanced", buf);
    EXPECT_GT(n, 0);
    EXPECT_EQ(buf[0], 0x1B);
    std::strcpy(buf, "@Mincho");   // vertical: Delvo-C's code page 932 has the charset of Mincho
    ASSERT_GT(NVFormService(1, "Norva Delvo-C Advanced", buf), 7);
    EXPECT_EQ(std::string(buf, 7), std::string("\x1D" "2;2ssF"));
    std::strcpy(buf, "@Mincho");   // Delvo-A (code page 437): the entry's charset differs
    EXPECT_EQ(NVFormService(1, "Norva Delvo-A Advanced", buf), 0);
    std::strcpy(buf, "Letter Gothic SWC");   // on the model's font card
    EXPECT_GT(NVFormService(1, "Norva Delvo-A Advanced", buf), 0);
    std::strcpy(buf, "Unknown");
    EXPECT_EQ(NVFormService(1, "Norva Delvo-A Advanced", buf), 0);
    EXPECT_EQ(NVFormService(0, "Norva Delvo-A Advanced", buf), 1);   // card slots
    EXPECT_EQ(NVFormService(2, "Norva Delvo-A Advanced", buf), 0);

    WORD models = 0, papers = 0;
    // Mode 0 reports only counts, 4 models and 5 papers. Mode 1 fills the id arrays, here with
    // models 5 and 6 at positions 2 and 3.
    ASSERT_EQ(NVFormDrvSupportCapabilities("W1", 0, &models, &papers), 1);
    EXPECT_EQ(models, 4);
    EXPECT_EQ(papers, 5);
    WORD ids[8], paperIds[8];
    ASSERT_EQ(NVFormDrvSupportCapabilities("W1", 1, ids, paperIds), 1);
    EXPECT_EQ(ids[2], 5);
    EXPECT_EQ(ids[3], 6);

    WORD counts[10] = {};
    // Mode 0 for model 1 fills the counts; the second count is the model's paper count.
    ASSERT_EQ(NVFormPrinterSpec("W1", 0, 1, counts), 1);
    EXPECT_EQ(counts[0], 2);
    EXPECT_EQ(counts[1], model(1)->miPaperCount);
    EXPECT_EQ(counts[6], 2);
    char helpPath[MAX_PATH] = {};
    // For the second language, the help path is the second-language help file in the Windows
    // directory.
    EXPECT_EQ(NVFormHelpFile("W1", 1, helpPath), 1);
    EXPECT_EQ(std::string(helpPath), winDir() + "\\delvo2.hlp");
}

// ---- user papers --------------------------------------------------------------------------------

TEST_F(UiMono, UserPapersJoinThePaperListBeforeTheUserSize)
{
    NVUiContext500* c = context("W1", NV500_CREATE_DOCUMENT);
    ASSERT_NE(c, nullptr);
    const WORD base = c->paperList->count;
    // Width 850 and length 1100 in unit 0, which the record's comment gives as 0.01 inch: 8.5 x 11
    // inches.
    NVUserPaper500 r = {0, 850, 1100, 0, 0};
    // The returned list is freed below by the caller with NVFreeMem.
    NVPaperList500* l = NVAddUserPaper(c, &r, u"Letter of mine");
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->count, base + 1);
    // The new paper is second to last, just before the user size.
    const NVPaperEntry500& e = l->entries[l->count - 2];
    EXPECT_GE(e.formIndex, NV500_USER_PAPER_BASE);
    // Stored in 0.1 mm: 8.5 x 254 = 2159 and 11 x 254 = 2794, with the inch flag recording the
    // original unit.
    EXPECT_EQ(LONG(e.width), 2159);
    EXPECT_EQ(LONG(e.length), 2794);
    EXPECT_NE(e.flags & NV500_PAPER_UNIT_INCH, 0);
    // The new paper is also flagged as within the model's range.
    EXPECT_NE(e.flags & NV500_PAPER_IN_RANGE, 0);
    EXPECT_EQ(l->entries[l->count - 1].formIndex, NV500_USER_PAPER);
    // The store wrote the record's id into its first word: the form index agrees.
    NVTagBinding500 t = {};
    ASSERT_TRUE(NVBindTagStore(&t, c->printer));
    HANDLE store = NVOpenTagStore(&t, c->printer, 0);
    NVUserPaper500 back = {};
    // The store's record id is the form index minus 1000, the offset given in the record comment.
    ASSERT_TRUE(t.GetSubstance(store, WORD(e.formIndex - 1000), &back, sizeof back, 3));
    EXPECT_EQ(back.number + 1000, e.formIndex);
    NVCloseTagStore(&t, store);
    const WORD index = e.formIndex;
    NVFreeMem(l);

    // A name longer than an entry holds is cut to 31 characters.
    std::u16string longName(200, u'x');
    // Unit 1 means 0.1 mm, so this paper is 200 x 250 mm.
    NVUserPaper500 r2 = {0, 2000, 2500, 0, 1};
    l = NVAddUserPaper(c, &r2, (LPCWSTR)longName.c_str());
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(WStr(l->entries[l->count - 2].name).size(), 31u);
    NVFreeMem(l);

    // A new context sees the store's papers; deleting by form index deletes the record.
    NVUiContext500* c2 = context("W1", NV500_CREATE_NOUI);
    ASSERT_NE(c2, nullptr);
    EXPECT_EQ(c2->paperList->count, base + 2);
    const NVPaperEntry500* first = NVFindPaperEntry(c2->paperList, index);
    ASSERT_NE(first, nullptr);
    // An entry found in the second context's list can be deleted through the first, because the
    // form index names the store record.
    l = NVDeleteUserPaper(c, first);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->count, base + 1);
    EXPECT_EQ(NVFindPaperEntry(l, index), nullptr);
    NVFreeMem(l);
}

// ---- help, tool tips, utilities -------------------------------------------------------------------

TEST_F(UiMono, HelpCounterAndToolTipTexts)
{
    NVUiContext500* c = context("W2", NV500_CREATE_DEVICE);
    ASSERT_NE(c, nullptr);
    // Two shows and one quit leave the counter at 0, not 1, so quitting resets the count rather
    // than decrementing it.
    NVHelpShown();
    NVHelpShown();
    NVQuitHelp(nullptr, c);
    EXPECT_EQ(NVHelpCounter(), 0);
    // Showing help stores the help file path in the context: the first-language help file in the
    // Windows directory.
    EXPECT_TRUE(NVShowHelp(nullptr, c, 1, 0));
    EXPECT_EQ(WStr(c->helpFile), Wide(winDir() + "\\delvo.hlp"));

    // Delvo-B has the third monitor generation; the user shares the model's language.
    EXPECT_EQ(NVToolTipStringId(10505, c), 17082u);
    // Each control id maps to a string id; 4711 has none and gives 0.
    EXPECT_EQ(NVToolTipStringId(10121, c), 17009u);
    EXPECT_EQ(NVToolTipStringId(4711, c), 0u);
    // With monitor kind 2 and no language match, control 10505 moves from 17082 to 7081.
    c->modelRecord->miMonitorKind = 2;
    c->langMatch = 0;
    EXPECT_EQ(NVToolTipStringId(10505, c), 7081u);
    EXPECT_EQ(NVToolTipStringId(11304, c), 7261u);
    // Monitor kind 4 has no string for control 11304.
    c->modelRecord->miMonitorKind = 4;
    EXPECT_EQ(NVToolTipStringId(11304, c), 0u);
}

TEST_F(UiMono, MailboxKeyAndProbes)
{
    HANDLE h = open("W5");
    LPWSTR key = keep(NVGetMailboxKey(h));
    ASSERT_NE(key, nullptr);
    CHAR user[64] = {};
    DWORD size = sizeof user;
    ASSERT_TRUE(GetUserNameA(user, &size));
    // The key is a fixed software branch, then the printer name, then the user name.
    EXPECT_EQ(WStr(key), u"Software\\NORVA\\PRINTER\\W5\\" + Wide(user));
    // The flag reads as -1 before any value is stored.
    EXPECT_EQ(NVGetMailboxFlag(h), -1);
    EXPECT_TRUE(NVSetMailboxFlag(h, 6));
    EXPECT_EQ(NVGetMailboxFlag(h), 6);
    NVUiContext500* c = context("W5", NV500_CREATE_NOUI);
    ASSERT_NE(c, nullptr);
    // The context reads the stored flag when it is created.
    EXPECT_EQ(c->mailboxFlag, 6u);
    // With no output unit, selectors 0 and 1 give 1 and 99. Installing unit 372 narrows the upper
    // value to 10, and model 1 gives 0.
    EXPECT_EQ(NVGetMailboxRange(c->modelRecord, c->deviceProperty, 0), 1);
    EXPECT_EQ(NVGetMailboxRange(c->modelRecord, c->deviceProperty, 1), 99);
    c->deviceProperty->dpOutUnitCount = 1;
    c->deviceProperty->dpOutUnitIds[0] = 372;
    EXPECT_EQ(NVGetMailboxRange(c->modelRecord, c->deviceProperty, 1), 10);
    EXPECT_EQ(NVGetMailboxRange(model(1), c->deviceProperty, 1), 0);

    // The probe leaves an existing check file in place.
    FILE* f = fopen((dir_ + "/nvuser.chk").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fclose(f);
    // The probe still reports the directory writable when the check file already exists.
    EXPECT_TRUE(NVCanWriteDriverDir(h));
    EXPECT_EQ(access((dir_ + "/nvuser.chk").c_str(), F_OK), 0);
    // Model 1's monitor call mode is 1.
    EXPECT_EQ(NVGetMonitorCallMode(model(1)), 1u);
}

}  // namespace

namespace {

// Links the message program into the printer directory and caps its lifetime. TearDown closes any
// program still running and waits for its window to go.
class UiMonoMessage : public UiMonoFixture {
protected:
    void SetUp() override {
        // Window names are seen by every process of the user: a message
        // program another test runs at the same time must not answer for ours.
        char runtime[] = "/tmp/dmw-XXXXXX";
        ASSERT_NE(mkdtemp(runtime), nullptr);
        // Kept so TearDown can remove the directory.
        runtime_ = runtime;
        // Set before the base SetUp, so every program started later inherits it.
        setenv("XDG_RUNTIME_DIR", runtime, 1);
        UiMonoFixture::SetUp();
        const char* built = getenv("DELVO_DRIVER_DIR");
        // The program is linked from the build's driver directory, as the form engine is.
        ASSERT_EQ(symlink((std::string(built) + "/nvdispmsg").c_str(), (dir_ + "/nvdispmsg").c_str()), 0);
        setenv("DELVO_DISPMSG_LIFETIME_MS", "10000", 1);   // no program outlives the test
    }
    void TearDown() override {
        // Closes any program a failed test left running, then waits for its window to go before
        // the environment is reset.
        NVCloseMessageProgram();
        windowIs(false);
        unsetenv("DELVO_DISPMSG_MODE");
        unsetenv("DELVO_DISPMSG_LIFETIME_MS");
        UiMonoFixture::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(runtime_, ignored);
    }
    std::string runtime_;
    // Polls for the window to come or go, up to ten seconds (a loaded
    // machine may be slow to start or end the program).
    bool windowIs(bool present) {
        // 1000 polls of 10 ms make up the ten seconds.
        for (int i = 0; i < 1000; ++i) {
            if ((FindWindowA(nullptr, "norva") != nullptr) == present)   // titles match in any case
                return true;
            Sleep(10);
        }
        return false;
    }
};

TEST_F(UiMonoMessage, FoundThenClosed)
{
    NVUiContext500* c = context("W1", NV500_CREATE_DEVICE);
    ASSERT_NE(c, nullptr);
    // Message 12 with the wait flag: the call returns only once the window exists.
    ASSERT_TRUE(NVShowMessageProgram(c, 12, 1));
    EXPECT_NE(FindWindowA(nullptr, NV500_MESSAGE_WINDOW), nullptr);   // waited for it to come
    // Closing returns 1 when a program was open and 0 when none is, as the second call shows.
    EXPECT_EQ(NVCloseMessageProgram(), 1);
    EXPECT_TRUE(windowIs(false));
    EXPECT_EQ(NVCloseMessageProgram(), 0);
}

TEST_F(UiMonoMessage, LateSelfClosingAndSilentProgramsEndTheWait)
{
    NVUiContext500* c = context("W1", NV500_CREATE_DEVICE);
    ASSERT_NE(c, nullptr);
    // In this mode the program shows its window late, yet the wait still ends with the window
    // present.
    setenv("DELVO_DISPMSG_MODE", "late", 1);
    ASSERT_TRUE(NVShowMessageProgram(c, 1, 1));
    EXPECT_NE(FindWindowA(nullptr, NV500_MESSAGE_WINDOW), nullptr);
    EXPECT_EQ(NVCloseMessageProgram(), 1);
    EXPECT_TRUE(windowIs(false));
    // Without the wait flag the call waits for the window to go again.
    setenv("DELVO_DISPMSG_MODE", "selfclose", 1);
    ASSERT_TRUE(NVShowMessageProgram(c, 2, 0));
    EXPECT_TRUE(windowIs(false));
    // A program that never shows its window ends the wait when it ends.
    setenv("DELVO_DISPMSG_MODE", "silent", 1);
    ASSERT_TRUE(NVShowMessageProgram(c, 3, 1));
    // The silent program has already ended, so there is nothing to close.
    EXPECT_EQ(NVCloseMessageProgram(), 0);
    // No program named: nothing started.
    writeDataFile("[User Mode Printer Driver Information]\nResourceModule=DLVRES.DLL\n");
    EXPECT_FALSE(NVShowMessageProgram(c, 3, 1));
}

// Per-thread result: whether NVToolTipCreate succeeded on that thread's page.
struct TipThread {
    HWND dialog = nullptr;
    BOOL created = FALSE;
};

TEST_F(UiMono, ToolTipsForSixteenThreadsAndNotTheSeventeenth)
{
    NVUiContext500* c = context("W1", NV500_CREATE_DEVICE);
    ASSERT_NE(c, nullptr);
    // Seventeen threads each open a page and hold it until all have tried.
    std::vector<std::thread> threads;
    // One result for each of the seventeen threads.
    std::vector<TipThread> results(17);
    // ready counts the threads past their create call; release lets them clean up only after the
    // main thread has counted.
    std::atomic<int> ready{0};
    std::atomic<bool> release{false};
    for (int i = 0; i < 17; ++i)
        threads.emplace_back([&, i] {
            HWND page = CreateWindowExW(0, u"STATIC", u"page", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                        nullptr);
            CreateWindowExW(0, u"BUTTON", u"b", WS_CHILD, 0, 0, 5, 5, page, nullptr, nullptr, nullptr);
            // Each thread uses slot 0 on its own page, and holding the page keeps its table entry
            // taken.
            results[size_t(i)].created = NVToolTipCreate(page, c, 0);
            ++ready;
            // Spins until released, so no entry is freed before all seventeen threads have tried.
            while (!release)
                std::this_thread::yield();
            NVToolTipDestroy(0xFFFF);
            DestroyWindow(page);
        });
    while (ready < 17)
        std::this_thread::yield();
    int created = 0;
    for (const TipThread& t : results)
        created += t.created ? 1 : 0;
    // Sixteen creates succeed and one fails; the table has no seventeenth entry.
    EXPECT_EQ(created, 16);
    release = true;
    for (std::thread& t : threads)
        t.join();
    // Released entries are free again.
    std::thread again([&] {
        HWND page = CreateWindowExW(0, u"STATIC", u"page", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        EXPECT_TRUE(NVToolTipCreate(page, c, 3));
        NVToolTipDestroy(0xFFFF);
        DestroyWindow(page);
    });
    again.join();
}

}  // namespace

namespace {

TEST(UiMonoEvents, ConnectionKeyOfAServerPrinter)
{
    // Server \\srv and printer \\srv\Laser give srv and Laser inside the LanMan print services
    // branch.
    EXPECT_EQ(NVConnectionKey(u"\\\\srv", u"\\\\srv\\Laser"),
              u"SYSTEM\\CurrentControlSet\\Control\\Print\\Providers\\LanMan Print Services\\Servers\\srv\\Printers\\"
              u"Laser\\PrinterDriverData");
}

// Reads the version text from the active dialog once, then closes the dialog with IDOK.
struct VersionScript {
    std::u16string text;
    static BOOL Idle(void* p)
    {
        VersionScript* s = (VersionScript*)p;
        HWND d = GetActiveWindow();
        // Stops after the first read so IDOK is sent only once.
        if (!d || !s->text.empty())
            return FALSE;
        WCHAR buf[64] = {};
        GetDlgItemTextW(d, NV500_VERSION_TEXT_CONTROL, buf, 64);
        s->text = (const char16_t*)buf;
        SendMessageW(d, WM_COMMAND, IDOK, 0);
        return TRUE;
    }
};

TEST_F(UiMono, VersionDialogAndSmallServices)
{
    NVUiContext500* c = context("W5", NV500_CREATE_DOCUMENT);
    ASSERT_NE(c, nullptr);
    VersionScript s;
    DelvoSetIdleHook(&VersionScript::Idle, &s);
    // The dialog returns 1, the IDOK the script sent.
    EXPECT_EQ(NVShowVersionDialog(nullptr, c), 1);
    DelvoSetIdleHook(nullptr, nullptr);
    EXPECT_EQ(s.text, u"Version 2.03fm");

    // 1200 >> 1 is 600, id 1061. 1200 >> 2 is 300, id 1060. Shift 0 with enhanced gives 1200, id
    // 1072. 1200 >> 3 is 150, which has no id.
    EXPECT_EQ(NVResolutionNameId(1, FALSE, 1200), 1061u);
    EXPECT_EQ(NVResolutionNameId(0, TRUE, 1200), 1072u);
    EXPECT_EQ(NVResolutionNameId(2, FALSE, 1200), 1060u);
    EXPECT_EQ(NVResolutionNameId(3, FALSE, 1200), 0u);
    // Source 7 gives string 207; the unknown source 99 gives 0.
    EXPECT_EQ(NVSourceNameId(c->modelRecord, 7), 207);
    EXPECT_EQ(NVSourceNameId(c->modelRecord, 99), 0);
    char code[8];
    WORD len = 0;
    // The printer name of paper 519 has six characters, so len is 6. Paper 9's command code is
    // "14", and the unknown id 999 gives FALSE.
    ASSERT_TRUE(NVGetPaperCode(519, c->paperTable, code, &len, TRUE));
    EXPECT_STREQ(code, "A3WIDE");
    EXPECT_EQ(len, 6);
    ASSERT_TRUE(NVGetPaperCode(9, c->paperTable, code, &len, FALSE));
    EXPECT_STREQ(code, "14");
    EXPECT_FALSE(NVGetPaperCode(999, c->paperTable, code, &len, FALSE));
    // All of these ids are refused, including 256, the user size; 9 is allowed.
    for (WORD id : {20, 27, 28, 37, 43, 256, 517})
        EXPECT_FALSE(NVIsPaperIdAllowed(id)) << id;
    EXPECT_TRUE(NVIsPaperIdAllowed(9));
    // At width 2159, a length of 3556 fits and 3557 exceeds the model's maximum.
    EXPECT_FALSE(NVExceedsMaxSize(2159, 3556, c->modelRecord));
    EXPECT_TRUE(NVExceedsMaxSize(2159, 3557, c->modelRecord));
    EXPECT_TRUE(NVHasOutputTray307(c->modelRecord));
    EXPECT_FALSE(NVHasOutputTray307(model(1)));
    // With no output unit installed the answer is 0; once unit 372 is installed, it is found.
    EXPECT_EQ(NVFindInstalledMailboxUnit(c->modelRecord, c->deviceProperty), 0);
    c->deviceProperty->dpOutUnitCount = 1;
    c->deviceProperty->dpOutUnitIds[0] = 372;
    EXPECT_EQ(NVFindInstalledMailboxUnit(c->modelRecord, c->deviceProperty), 372);
    Devmode500 dm = *c->devmode;
    // With graphics mode 0, clearing drops n-up and stamp but keeps the frame flag, and it sets
    // the job mode to 0.
    dm.priv.pvGraphicsMode = 0;
    dm.priv.pvLayoutFlags = NV500_LAYOUT_NUP | NV500_LAYOUT_STAMP | NV500_LAYOUT_FRAME;
    dm.priv.pvJobMode = 2;
    NVClearImagePageOptions(&dm);
    EXPECT_EQ(dm.priv.pvLayoutFlags, NV500_LAYOUT_FRAME);
    EXPECT_EQ(dm.priv.pvJobMode, 0);
    EXPECT_EQ(NVLoadStampRecord(77, c), -1);   // no such watermark in the store

    CHAR name[MAX_PATH] = {};
    HANDLE file = nullptr;
    // The created name contains the prefix; the handle is closed and the file deleted afterwards.
    ASSERT_TRUE(NVCreateTempFile(name, "NVT", &file));
    CloseHandle(file);
    EXPECT_NE(std::string(name).find("NVT"), std::string::npos);
    DeleteFileA(name);
}

}  // namespace

namespace {

TEST_F(UiMono, AModelWithoutDefaultsKeepsTheStoredProperty)
{
    // The resource module without resource 523: the event must not write
    // a zero record over the printer's settings.
    static std::vector<DelvoResource> res;
    // Copies the resource table without the defaults type. Both the copy and the table are static,
    // so the registered table outlives this function's frame.
    const DelvoModuleTable* full = NVModelResourceTable500();
    res.clear();
    for (DWORD i = 0; i < full->resourceCount; ++i)
        if (full->resources[i].type != MAKEINTRESOURCEA(NV500_RT_DEFAULTS))
            res.push_back(full->resources[i]);
    static DelvoModuleTable partial;
    // Everything else in the module table stays as it is in the full table.
    partial = *full;
    partial.resources = res.data();
    partial.resourceCount = DWORD(res.size());
    HANDLE h = open("W1");
    DeviceProperty500 custom = defProperty(1);
    custom.dpMemory = 1;
    ASSERT_EQ(NVWritePrinterData(h, NV500_PROPERTY_VALUE, &custom, sizeof custom), 0);
    // Frees the fixture's handle so the module can be registered anew; it is loaded again once the
    // full table is back.
    FreeLibrary(res_);
    DelvoRegisterModule("DLVRES.DLL", &partial);
    EXPECT_TRUE(NVWriteDefaultProperty(h));   // the spool module's name is still written
    // The full table is restored and res_ loaded again before the stored record is read back.
    DelvoRegisterModule("DLVRES.DLL", NVModelResourceTable500());
    res_ = LoadLibraryA("DLVRES.DLL");
    DeviceProperty500 p = {};
    ASSERT_EQ(NVReadPrinterData(h, NV500_PROPERTY_VALUE, &p), 0);
    EXPECT_EQ(DWORD(p.dpMemory), 1u);
}

}  // namespace
