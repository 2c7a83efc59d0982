// The printer sheet, the document sheet's Basic page and the services the
// pages share, worked as a person would: rows picked, boxes checked, text
// typed, message boxes answered from a script, pages changed, OK or Cancel.
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>
#include "delvo/printer_testing.h"
#include "dialog_fixture.h"
#include "htui.h"
#include "services.h"

namespace {

class Sheets : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        DelvoRegisterModule("htUI.dll", HTUIModuleTable());
        HTUIReset();
        const DelvoFontFace faces[] = {{"Arial", TRUETYPE_FONTTYPE},       {"@Arial", TRUETYPE_FONTTYPE},
                                       {"Courier New", TRUETYPE_FONTTYPE}, {"MS Sans Serif", RASTER_FONTTYPE},
                                       {"Symbol", TRUETYPE_FONTTYPE},      {"Times New Roman", TRUETYPE_FONTTYPE}};
        DelvoSetScreenFonts(faces, 6);
    }
    void TearDown() override {
        DelvoSetScreenFonts(nullptr, 0);
        DelvoRegisterModule("htUI.dll", nullptr);
        DialogFixture::TearDown();
    }

    // Steps run on the sheet whenever it waits for the person.
    using SheetStep = std::function<void(HWND sheet)>;
    // Stores the steps, installs SheetIdle with this fixture as its context, runs call (which
    // blocks while the modal sheet is open) and forwards its result. The hook is removed before
    // the check, so leftover steps can never fire in a later dialog. The check fails when the
    // sheet closed before every step ran.
    template <class F>
    auto drive(std::vector<SheetStep> steps, F call) {
        sheetSteps_ = std::move(steps);
        sheetNext_ = 0;
        DelvoSetIdleHook(&Sheets::SheetIdle, this);
        auto r = call();
        DelvoSetIdleHook(nullptr, nullptr);
        EXPECT_EQ(sheetNext_, sheetSteps_.size()) << "steps left when the sheet ended";
        return r;
    }
    // Runs at most one step per idle, against whatever property sheet is active. It returns TRUE
    // after running a step and FALSE when the steps are used up or no sheet is active. The index
    // is advanced before the step's body runs. So a step that opens a nested modal dialog hands
    // that dialog's idles the following step rather than rerunning itself. For example, with
    // {pick, ok}, the first idle picks, the second presses OK, and any later idle returns FALSE.
    static BOOL SheetIdle(void* self) {
        auto* f = (Sheets*)self;
        if (f->sheetNext_ >= f->sheetSteps_.size())
            return FALSE;
        HWND sheet = DelvoActivePropertySheet();
        EXPECT_NE(sheet, nullptr);
        if (!sheet)
            return FALSE;
        f->sheetSteps_[f->sheetNext_++](sheet);
        return TRUE;
    }
    // Returns the page that is current now, so after PropSheet_SetCurSel callers must fetch it
    // again to reach the newly shown page.
    static HWND page(HWND sheet) { return PropSheet_GetCurrentPageHwnd(sheet); }
    // PSM_PRESSBUTTON ends the sheet as a click would, so the call passed to drive returns after
    // this step.
    static void ok(HWND sheet) { SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0); }
    static void cancel(HWND sheet) { SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0); }
    // Selects the whole text first, so the first character replaces the old content. Each call
    // therefore sets the field rather than appending. Characters go through WM_CHAR one at a time,
    // so the control's own per-keystroke checks run on each of them.
    static void typeInto(HWND dlg, int id, const char* text) {
        SendDlgItemMessageW(dlg, id, EM_SETSEL, 0, -1);
        for (const char* c = text; *c; ++c)
            SendDlgItemMessageW(dlg, id, WM_CHAR, WPARAM(*c), 0);
    }
    // LB_SETCURSEL sent by a program does not notify the parent. The LBN_SELCHANGE is therefore
    // sent by hand so the page reacts as it would to a click.
    static void selectLine(HWND dlg, int id, int row) {
        SendDlgItemMessageW(dlg, id, LB_SETCURSEL, row, 0);
        SendMessageW(dlg, WM_COMMAND, MAKELONG(id, LBN_SELCHANGE), (LPARAM)GetDlgItem(dlg, id));
    }
    // Linear search over the combo's item data: returns the first row whose data equals data, or
    // -1 when none does or the combo is empty.
    static int comboRow(HWND dlg, int id, LPARAM data) {
        const int n = rows(dlg, id);
        for (int i = 0; i < n; ++i)
            if (SendDlgItemMessageW(dlg, id, CB_GETITEMDATA, i, 0) == data)
                return i;
        return -1;
    }

    // Reads the value into a 4096-byte stack buffer and reports the byte count the call asked for
    // through size, even when the read fails. Only ERROR_SUCCESS counts as present, so a value
    // larger than the buffer reads as absent, while size still gives its length.
    bool hasData(HANDLE h, const char16_t* name, DWORD* size = nullptr) {
        DWORD type = 0, needed = 0;
        BYTE buf[4096];
        const DWORD rc = GetPrinterDataW(h, (LPWSTR)name, &type, buf, sizeof buf, &needed);
        if (size)
            *size = needed;
        return rc == ERROR_SUCCESS;
    }

    // The steps drive hands to SheetIdle, and the index of the next one to run; both are reset on
    // every drive call.
    std::vector<SheetStep> sheetSteps_;
    size_t sheetNext_ = 0;
};

// Cancel must leave both stored values absent. OK after a source-to-form change must write the
// device property and the halftone info as well.
TEST_F(Sheets, PrinterSheetCancelWritesNothingAndOkWritesPropertyAndHalftone) {
    HANDLE h = open("P1");
    // Cancelling the printer sheet makes PrinterProperties answer FALSE.
    EXPECT_EQ(drive({[](HWND s) { cancel(s); }}, [&] { return PrinterProperties(nullptr, h); }), FALSE);
    EXPECT_FALSE(hasData(h, u"NVDeviceProperty"));
    EXPECT_FALSE(hasData(h, u"NVCurDevHTInfo"));

    // The change and OK are separate steps, so the page handles the selection messages in one idle
    // before OK is pressed in the next.
    EXPECT_EQ(drive({[](HWND s) {
                         // The Printer page: the first source gets "No Assignment".
                         HWND p = page(s);
                         selectLine(p, 11001, 0);
                         pick(p, 11005, 0);
                     },
                     [](HWND s) { ok(s); }},
                    [&] { return PrinterProperties(nullptr, h); }),
              TRUE);
    DWORD size = 0;
    EXPECT_TRUE(hasData(h, u"NVDeviceProperty", &size));
    // The stored device property must have exactly this byte length, as reported by
    // GetPrinterData's needed count.
    EXPECT_EQ(size, 896u);
    NVDeviceProperty prop = {};
    ASSERT_TRUE(NVGetPrinterData(h, &prop));
    EXPECT_EQ(prop.SourceRows[0].FormId, 0);
    EXPECT_EQ(std::u16string(prop.SourceRows[0].FormName), u"No Assignment");
    NVDevHTInfo ht = {};
    ASSERT_EQ(NVReadDevHTInfo(h, &ht), NV_STORED_READ);
    NVDevHTInfo def = NVDefDevHTInfo;
    // The expected halftone block is the default one with only its pattern size replaced by what
    // PickDefaultHTPatSize gives for 300 by 300. memcmp then compares the whole structure byte for
    // byte.
    def.HTPatternSize = PickDefaultHTPatSize(300, 300, FALSE);
    EXPECT_EQ(std::memcmp(&ht, &def, sizeof ht), 0);
    // The help use count the sheet took while open must be released when it closes.
    EXPECT_EQ(NVHelpUsers(), 0);
}

// The handle is opened with use access only, so the sheet cannot write the device property. Its
// editing controls must be disabled, and pressing OK still returns FALSE.
TEST_F(Sheets, WithoutPermissionTheControlsAreOffAndTheSheetAnswersZero) {
    PRINTER_DEFAULTSW use = {nullptr, nullptr, PRINTER_ACCESS_USE};
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW((LPWSTR)u"P1", &h, &use));
    EXPECT_EQ(drive({[](HWND s) {
                         HWND p = page(s);
                         EXPECT_FALSE(enabled(p, 11005));
                         EXPECT_FALSE(enabled(p, 11007));
                         EXPECT_TRUE(enabled(p, 11001)) << "the list stays browsable";
                         // Index 2 switches to the third page; page(s) is fetched anew after the
                         // switch for the same reason.
                         PropSheet_SetCurSel(s, nullptr, 2);
                         EXPECT_FALSE(enabled(page(s), 11205));
                         EXPECT_FALSE(enabled(page(s), 10004));
                     },
                     [](HWND s) { ok(s); }},
                    [&] { return PrinterProperties(nullptr, h); }),
              FALSE)
        << "the device property could not be written";
    // This handle comes from OpenPrinterW directly rather than from open(), so it is closed here.
    ClosePrinter(h);
}

// Pressing 11108 on the second page sends its output to the printer's file port at once, so the
// bytes are there even though the sheet is then cancelled.
TEST_F(Sheets, StatusSheetReachesThePrinterWhole) {
    ASSERT_TRUE(delvo::spooler::AddFilePrinter(dir_, "S1", kModelNames[1]));
    HANDLE h = open("S1");
    drive({[](HWND s) {
               PropSheet_SetCurSel(s, nullptr, 1);
               click(page(s), 11108);
           },
           [](HWND s) { cancel(s); }},
          [&] { return PrinterProperties(nullptr, h); });
    std::ifstream f(delvo::spooler::FilePortOf(dir_, "S1"), std::ios::binary);
    const std::string got((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The same start block precedes each of the two commands and also ends the stream, so the
    // whole file holds three copies of it.
    const std::string start = std::string("\x1B\x01", 2) + "@KWL \n";
    EXPECT_EQ(got, start + "@KWL PRINT STATUSSHEET\n" + start + "@KWL EJ \n" + start);
}

// The substitution table must not be stored when the page is only opened and OK'd. It must be
// stored, without the face the person changed, once a row is edited.
TEST_F(Sheets, SubstitutionTableIsWrittenOnlyWhenChanged) {
    HANDLE h = open("P1");
    // The screen holds the default table's faces in its order, a raster face
    // and a vertical one (neither is listed).
    std::vector<std::string> names;
    {
        UiData* u = record("P1", NV_UI_KIND_PRINTER);
        for (WORD i = 0; i < u->wSubstCount; ++i) {
            std::string n;
            // Each face name is narrowed character by character, so it can be passed as a screen
            // font name and compared with list text read through the A messages.
            for (const WCHAR* c = u->pSubstTable[i].TrueTypeFace; *c; ++c)
                n.push_back(char(*c));
            names.push_back(n);
        }
    }
    ASSERT_FALSE(names.empty());
    // The DelvoFontFace entries keep c_str pointers into names, so names must stay alive and
    // unchanged while these fonts are installed.
    std::vector<DelvoFontFace> faces;
    for (const std::string& n : names)
        faces.push_back({n.c_str(), TRUETYPE_FONTTYPE});
    // Each insert goes at position 1, pushing the earlier inserts right. The final order is: first
    // name, the same name again, the vertical face, the raster face, then the remaining names.
    faces.insert(faces.begin() + 1, {"MS Sans Serif", RASTER_FONTTYPE});
    faces.insert(faces.begin() + 1, {"@Vertical", TRUETYPE_FONTTYPE});
    faces.insert(faces.begin() + 1, faces.front());   // a face reported twice
    DelvoSetScreenFonts(faces.data(), DWORD(faces.size()));
    // The first run only visits the page and presses OK.
    drive({[](HWND s) { PropSheet_SetCurSel(s, nullptr, 2); }, [](HWND s) { ok(s); }},
          [&] { return PrinterProperties(nullptr, h); });
    EXPECT_FALSE(hasData(h, u"NVTTSTable")) << "unchanged";
    int lines = 0;
    drive({[&](HWND s) {
               PropSheet_SetCurSel(s, nullptr, 2);
               HWND p = page(s);
               // The count is read inside the step because the list exists only while the sheet is
               // open.
               lines = (int)SendDlgItemMessageW(p, 11201, LB_GETCOUNT, 0, 0);
               // Raster faces, vertical faces and repeats are not listed.
               char line[128] = {};
               SendDlgItemMessageA(p, 11201, LB_GETTEXT, 0, (LPARAM)line);
               EXPECT_EQ(std::string(line).substr(0, names[0].size() + 1), names[0] + "\t");
               EXPECT_EQ(text(p, 11203), names[0]);
               // Row 0 of 11205 is the "No Substitution" entry; choosing it rewrites the first
               // line's text after its tab.
               pick(p, 11205, 0);   // "No Substitution" for the first face
               SendDlgItemMessageA(p, 11201, LB_GETTEXT, 0, (LPARAM)line);
               EXPECT_EQ(std::string(line), names[0] + "\tNo Substitution");
           },
           [](HWND s) { ok(s); }},
          [&] { return PrinterProperties(nullptr, h); });
    // The duplicate, vertical and raster screen entries added no lines, so the list holds exactly
    // one line per table face.
    EXPECT_EQ(lines, int(names.size()));
    NVSubstEntry* table = nullptr;
    DWORD count = 0;
    ASSERT_EQ(NVReadStoredSubstTable(h, &table, &count), NV_STORED_READ);
    // The face set to "No Substitution" is absent from the stored table, which is therefore one
    // entry shorter than the record's table.
    for (DWORD i = 0; i < count; ++i)
        EXPECT_NE(std::u16string(table[i].TrueTypeFace), std::u16string(names[0].begin(), names[0].end()));
    EXPECT_EQ(count + 1, names.size());
    // The table returned by NVReadStoredSubstTable is released with GlobalFree, so the caller owns
    // it.
    GlobalFree(table);
}

TEST_F(Sheets, DocumentSheetHandsBackTheChangedDevmode) {
    HANDLE h = open("P1");
    // Filling the buffer with 0xEE makes any write visible, so the cancelled call below must leave
    // every byte as it was.
    std::vector<BYTE> out(NVUiDevmodeSize(), 0xEE);
    const std::vector<BYTE> untouched = out;
    LONG rc = drive({[](HWND s) { click(page(s), 10104); }, [](HWND s) { cancel(s); }},
                    [&] { return DrvDocumentProperties(nullptr, h, nullptr, DM(out), nullptr, DM_PROMPT | DM_OUT_BUFFER); });
    EXPECT_EQ(rc, IDCANCEL);
    EXPECT_EQ(out, untouched);

    // One scripted IDOK answers the message box raised when the second keystroke is refused.
    DelvoScriptMessageBox(IDOK);
    rc = drive({[](HWND s) {
                    HWND p = page(s);
                    click(p, 10104);
                    typeInto(p, 10121, "3");
                    // This call first selects "3" and then types "0", which the field rejects. It
                    // raises the box and puts "3" back.
                    typeInto(p, 10121, "0");   // refused: 9001, the keystroke undone
                    EXPECT_EQ(text(p, 10121), "3");
                },
                [](HWND s) { ok(s); }},
               [&] { return DrvDocumentProperties(nullptr, h, nullptr, DM(out), nullptr, DM_PROMPT | DM_OUT_BUFFER); });
    EXPECT_EQ(rc, IDOK);
    EXPECT_EQ(DM(out)->dmOrientation, 2);
    EXPECT_EQ(DM(out)->dmCopies, 3);
    // After landscape is chosen, the binding edge in the private part of the devmode reads 1.
    EXPECT_EQ(NVPriv(DM(out))->DuplexBinding, 1) << "landscape binds at the top";
    EXPECT_EQ(boxes(), (std::vector<std::string>{"Invalid number of copies."}));

    // The advanced document properties entry point returns 1 when its sheet is closed with OK.
    EXPECT_EQ(drive({[](HWND s) { ok(s); }},
                    [&] { return DrvAdvancedDocumentProperties(nullptr, h, nullptr, DM(out), DM(out)); }),
              1);
}

// The Basic page alone in a sheet over a record the test can shape.
class BasicPage : public Sheets {
protected:
    // Builds a one-page sheet from the page block PrepareDataForCommonUi returns for 4, with no
    // Apply button. dwDocSheetState is set to 127 just before the sheet runs, and tests read bit 0
    // of it afterwards.
    INT_PTR runBasic(UiData* u, std::vector<SheetStep> steps) {
        PROPSHEETPAGEW* block = PrepareDataForCommonUi(u, 4);
        EXPECT_NE(block, nullptr);
        HPROPSHEETPAGE hp = CreatePropertySheetPageW(block);
        PROPSHEETHEADERW hdr = {};
        hdr.dwSize = sizeof hdr;
        hdr.dwFlags = PSH_NOAPPLYNOW;
        hdr.pszCaption = u"Basic";
        hdr.nPages = 1;
        hdr.phpage = &hp;
        u->dwDocSheetState = 127;
        return drive(std::move(steps), [&] { return PropertySheetW(&hdr); });
    }
    // The combo row of a printable form whose printer paper is one of ids.
    static int rowOfPaper(const UiData* u, std::initializer_list<WORD> ids) {
        // Scans every form row except the last, skips rows with bit 0 of Flags set, and returns
        // the first whose PrinterPaperId is in ids. For example, with Count 5 only rows 0 to 3 are
        // looked at. The index is used directly as the combo row.
        const NVFormBase* fb = u->pFormBase;
        for (WORD i = 0; i + 1 < fb->Count; ++i) {
            const NVFormRow& r = NVFormRows(fb)[i];
            if (!(r.Flags & 1) && std::find(ids.begin(), ids.end(), r.PrinterPaperId) != ids.end())
                return i;
        }
        return -1;
    }
};

// Choosing a paper that conflicts with duplex asks one question. No must undo the whole change,
// and Yes must take the paper and turn duplex off.
TEST_F(BasicPage, PaperSizeTransactionDiscardsWholeOnNo) {
    UiData* u = record("P1");
    ((NVModelInfo*)u->pModel)->wModelClass = 1;
    NVPriv(u->pDevmode)->LayoutFlags |= NVLAYOUT_DUPLEX;
    const int row = rowOfPaper(u, {11, 37, 20, 27, 28, 6});
    ASSERT_GE(row, 0);
    // The snapshot covers the full NVUiDevmodeSize bytes, including the private part, so any
    // partial write shows up.
    const std::vector<BYTE> before((BYTE*)u->pDevmode, (BYTE*)u->pDevmode + NVUiDevmodeSize());
    int selBefore = -1;
    DelvoScriptMessageBox(IDNO);
    runBasic(u, {[&](HWND s) {
                     selBefore = cur(page(s), 10101);
                     pick(page(s), 10101, row);
                     EXPECT_EQ(cur(page(s), 10101), selBefore) << "the combo shows the old paper again";
                 },
                 [](HWND s) { cancel(s); }});
    const std::vector<BYTE> after((BYTE*)u->pDevmode, (BYTE*)u->pDevmode + NVUiDevmodeSize());
    EXPECT_EQ(after, before) << "a discard is byte-identical";
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].substr(0, 33), "Duplex printing is not possible w");

    // Clears the recorded boxes so the second run's question is counted alone.
    DelvoClearMessageBoxes();
    DelvoScriptMessageBox(IDYES);
    runBasic(u, {[&](HWND s) { pick(page(s), 10101, row); }, [](HWND s) { ok(s); }});
    EXPECT_EQ(WORD(u->pDevmode->dmPaperSize), NVFormRows(u->pFormBase)[row].FormId);
    EXPECT_FALSE(NVPriv(u->pDevmode)->LayoutFlags & NVLAYOUT_DUPLEX);
    EXPECT_EQ(u->pDevmode->dmDuplex, 1);
    // Bit 0 of the state word is set only by the accepted change, since runBasic starts from 127
    // each time.
    EXPECT_TRUE(u->dwDocSheetState & 1);
}

TEST_F(BasicPage, CopiesAboveTheSorterBinsAskAndNoKeepsTheCount) {
    UiData* u = record("P1");
    // A 10-bin multibin unit (7) installed with the sorter (tray 4); output to the sorter.
    const size_t size = GlobalSize((HGLOBAL)u->pModel);
    auto* m = (NVModelInfo*)GlobalAlloc(GPTR, size + 14);
    std::memcpy(m, u->pModel, size);
    // Multibin entry {unit 7, first bin 1, last bin 10}; second tray list {4}; trays {1: face-down}.
    const WORD words[] = {7, 1, 10, 4, 251, 1, 250};
    std::memcpy((BYTE*)m + size, words, sizeof words);
    // Offsets count WORDs from the header, so (size - header) / 2 is the index of the first
    // appended word. The multibin entry is at +0, the list at +3 and the tray list at +5. For
    // example, a 200-byte body puts them at 100, 103 and 105.
    m->stdTrays = {1, WORD((size - NV_MODELINFO_HEADER_SIZE) / 2 + 5)};
    m->multibinTable = {1, WORD((size - NV_MODELINFO_HEADER_SIZE) / 2)};
    m->optOutUnits = {1, WORD((size - NV_MODELINFO_HEADER_SIZE) / 2 + 3)};
    GlobalFree(u->pModel);
    u->pModel = m;
    NVDeviceProperty* p = u->pDevProp;
    p->OutputTrayCount = 1;
    p->OutputTrays[0] = 7;
    p->OutputOptionCount = 1;
    p->OutputOptions[0] = 4;
    NVPriv(u->pDevmode)->OutputTray = 4;
    u->pDevmode->dmCopies = 2;
    // Precondition: the unit reports 10 bins, so 11 copies is one too many.
    ASSERT_EQ(NVGetMultibinStatus(u->pModel, p, 0), 10);
    // Answers are consumed in order: the first entry of 11 gets No, and the second gets Yes.
    DelvoScriptMessageBox(IDNO);
    DelvoScriptMessageBox(IDYES);
    runBasic(u, {[](HWND s) {
                     HWND pg = page(s);
                     SendDlgItemMessageW(pg, 10121, EM_SETSEL, 0, -1);
                     // EM_REPLACESEL puts "11" in as a single edit. The page's check sees 11 at
                     // once instead of an intermediate "1".
                     SendDlgItemMessageA(pg, 10121, EM_REPLACESEL, TRUE, (LPARAM)"11");
                     EXPECT_EQ(text(pg, 10121), "2") << "No keeps the count";
                     SendDlgItemMessageW(pg, 10121, EM_SETSEL, 0, -1);
                     SendDlgItemMessageA(pg, 10121, EM_REPLACESEL, TRUE, (LPARAM)"11");
                 },
                 [](HWND s) { ok(s); }});
    ASSERT_EQ(boxes().size(), 2u);
    // Only the first box's text is checked; the second question is not.
    EXPECT_EQ(boxes()[0].substr(0, 45), "You cannot print more than 10 copies of a pri");
    EXPECT_EQ(u->pDevmode->dmCopies, 11);
    EXPECT_EQ(NVPriv(u->pDevmode)->OutputTray, 1) << "Yes moves the output to the face-down tray";
}

// Turning to landscape with a staple position that clashes asks about stapling. No puts portrait
// back, yet the binding edge is still reset to 1.
TEST_F(BasicPage, OrientationResetsTheBindingEdgeEvenWhenTheStapleAnswerIsNo) {
    UiData* u = record("P1");
    NVPrivate* p = NVPriv(u->pDevmode);
    u->pDevmode->dmOrientation = 1;
    p->LayoutFlags |= NVLAYOUT_STAPLE;
    p->StaplePosition = 3;   // not allowed on ordinary paper in landscape
    p->OutputTray = 10;
    DelvoScriptMessageBox(IDNO);
    runBasic(u, {[](HWND s) {
                     click(page(s), 10104);
                     EXPECT_TRUE(checked(page(s), 10103)) << "No puts the orientation back";
                 },
                 [](HWND s) { ok(s); }});
    EXPECT_EQ(u->pDevmode->dmOrientation, 1);
    EXPECT_EQ(p->DuplexBinding, 1);
}

TEST(Rules, StaplePositionsByDirectionAndPaper) {
    struct Case {
        SHORT orientation;
        bool layoutMode1;
        WORD paper;   // printer paper id of the form
        WORD pos;
        BOOL conflict;
    };
    // Each case is orientation, NUP layout flag, printer paper id, staple position and expected
    // conflict. For example, position 3 in portrait conflicts on paper 8 but not on paper 9, and
    // position 0 gives no conflict in the case listed.
    const Case cases[] = {
        {1, false, 8, 1, FALSE}, {1, false, 8, 3, TRUE}, {1, false, 8, 4, TRUE}, {1, false, 9, 1, TRUE},
        {1, false, 9, 3, FALSE}, {1, true, 8, 1, TRUE},  {2, false, 8, 1, TRUE}, {2, false, 9, 4, TRUE},
        {2, true, 9, 1, TRUE},   {1, false, 8, 0, FALSE},
    };
    // Two form rows: row 0 (form 100) takes each case's paper id, and row 1 is form 256 with paper
    // 256. dmPaperSize 100 selects row 0.
    std::vector<BYTE> fbBytes(sizeof(NVFormBase) + 2 * sizeof(NVFormRow), 0);
    auto* fb = (NVFormBase*)fbBytes.data();
    fb->Count = 2;
    NVFormRows(fb)[0].FormId = 100;
    NVFormRows(fb)[1].FormId = 256;
    NVFormRows(fb)[1].PrinterPaperId = 256;
    UiData ui = {};
    ui.pFormBase = fb;
    std::vector<BYTE> dmBytes(NVUiDevmodeSize(), 0);
    auto* dm = (DEVMODEW*)dmBytes.data();
    // Only the size and paper fields of the public part are set; everything else starts at zero.
    dm->dmSize = NVGen().dmSize;
    dm->dmPaperSize = 100;
    for (const Case& c : cases) {
        NVFormRows(fb)[0].PrinterPaperId = c.paper;
        dm->dmOrientation = c.orientation;
        NVPrivate* p = NVPriv(dm);
        p->LayoutFlags = NVLAYOUT_STAPLE | (c.layoutMode1 ? NVLAYOUT_NUP : 0);
        // NupKind is fixed at 1 and only comes into play in cases that set the NUP flag.
        p->NupKind = 1;
        p->StaplePosition = c.pos;
        EXPECT_EQ(NVStapleWarningCheck(nullptr, &ui, dm), c.conflict)
            << c.orientation << " " << c.layoutMode1 << " " << c.paper << " " << c.pos;
    }
    NVPriv(dm)->LayoutFlags = 0;
    // With the staple flag cleared no position conflicts.
    EXPECT_FALSE(NVStapleWarningCheck(nullptr, &ui, dm)) << "staple off";
}

// Traces NVRemakeTrayList through additions and removals on a three-row table, ending with a full
// table that refuses further sources.
TEST_F(Sheets, SourceToPaperTableRemakes) {
    UiData* u = record("P1", NV_UI_KIND_PRINTER);
    NVDeviceProperty& p = *u->pDevProp;
    p.SourceRowCount = 3;
    for (WORD i = 0; i < 3; ++i) {
        p.SourceRows[i] = {};
        p.SourceRows[i].SourceId = WORD(i + 1);
        p.SourceRows[i].FormId = 9;
    }
    auto ids = [&] {
        std::vector<WORD> v;
        for (WORD i = 0; i < p.SourceRowCount; ++i)
            v.push_back(p.SourceRows[i].SourceId);
        return v;
    };
    // With -3, source 4 is not added. With -1 it goes to the front with "No Assignment". With -2
    // nothing changes, because 4 is already present.
    NVRemakeTrayList(NVUiModule(), u, 4, -3, TRUE);
    EXPECT_EQ(ids(), (std::vector<WORD>{1, 2, 3}));
    NVRemakeTrayList(NVUiModule(), u, 4, -1, TRUE);
    EXPECT_EQ(ids(), (std::vector<WORD>{4, 1, 2, 3}));
    EXPECT_EQ(std::u16string(p.SourceRows[0].FormName), u"No Assignment");
    NVRemakeTrayList(NVUiModule(), u, 4, -2, TRUE);   // already there
    EXPECT_EQ(ids(), (std::vector<WORD>{4, 1, 2, 3}));
    // FALSE removes source 4, and a second removal finds nothing and leaves the rows alone.
    NVRemakeTrayList(NVUiModule(), u, 4, 0, FALSE);
    NVRemakeTrayList(NVUiModule(), u, 4, 0, FALSE);   // no entry: unchanged
    EXPECT_EQ(ids(), (std::vector<WORD>{1, 2, 3}));
    // 5 with 3 lands just before source 3. 6 with 99 lands at the end, giving {1, 2, 5, 3, 6}.
    NVRemakeTrayList(NVUiModule(), u, 5, 3, TRUE);
    EXPECT_EQ(ids(), (std::vector<WORD>{1, 2, 5, 3}));
    NVRemakeTrayList(NVUiModule(), u, 6, 99, TRUE);
    EXPECT_EQ(ids(), (std::vector<WORD>{1, 2, 5, 3, 6}));
    // Ten more additions start from five rows, but the table stops at ten.
    for (WORD s = 10; s < 20; ++s)
        NVRemakeTrayList(NVUiModule(), u, s, -2, TRUE);
    EXPECT_EQ(p.SourceRowCount, 10) << "a full table takes nothing more";
    EXPECT_EQ(NVGetPaperSource(u), nullptr) << "the shipped models have no source size limits";
}

TEST_F(Sheets, ModelTableWalksStayInsideTheRecord) {
    UiData* u = record("P1");
    // On the untouched record the default source resolves to a nonzero string id.
    const WORD name = TrayIdToNamestringId(u->pModel, u->pModel->wDefSource);
    EXPECT_NE(name, 0);
    // A damaged copy: counts and offsets pointing far outside the block.
    const size_t size = GlobalSize((HGLOBAL)u->pModel);
    auto* bad = (NVModelInfo*)GlobalAlloc(GPTR, size);
    std::memcpy(bad, u->pModel, size);
    // Counts and offsets far past the block must make every lookup return 0 rather than read
    // outside it.
    bad->stdSources.count = 0xFFFF;
    bad->optSources = {0xFFFF, 0xFFF0};
    bad->stdTrays = {0x7FFF, 0x7FFF};
    bad->sourceUnits = {50, 0xFFFF};
    EXPECT_EQ(TrayIdToNamestringId(bad, 0x4242), 0);
    EXPECT_EQ(NVGetOutputTrayStringID(bad, 0x4242), 0);
    EXPECT_EQ(TrayIdToNamestringIdExt(bad, 1), 0);
    GlobalFree(bad);
}

TEST(ToolTips, TextIdsFillEveryBlockAndSharedOnesHold) {
    // A want below 10000 is the expected string id. One at 10000 or above is a second control id
    // whose text must match. Control 4242 has no text and gives 0.
    const std::pair<UINT, UINT> cases[] = {
        {10101, 7000}, {10103, 7001}, {10121, 7009}, {10122, 7009}, {10119, 7008}, {10110, 7012},
        {15022, 7309}, {15025, 7309}, {15026, 7310}, {10205, 10206}, {16022, 16014}, {15408, 15412},
        {10003, 7520}, {15712, 7543}, {11007, 7202}, {4242, 0},
    };
    for (auto [control, want] : cases) {
        if (want >= 10000)   // a pair sharing one text
            EXPECT_EQ(_GetString(control, 0), _GetString(want, 0)) << control;
        else
            EXPECT_EQ(_GetString(control, 0), want) << control;
    }
    // The arithmetic reduces to 16023, the last id of that block, which must still map to 7494.
    EXPECT_EQ(_GetString(15494 - 15494 + 16023, 0), 7494u) << "the panel's block ends exactly on its last id";
    EXPECT_EQ(_GetString(10228, 0), 7041u);
    EXPECT_EQ(_GetString(15238, 0), 7358u);
    EXPECT_EQ(_GetString(15313, 0), 7383u);
    EXPECT_EQ(_GetString(15428, 0), 7407u);
    EXPECT_EQ(_GetString(10505, 2), 7081u);
    EXPECT_EQ(_GetString(11304, 3), 7262u);
}

TEST_F(Sheets, ToolTipsAreOnePerThreadAndSlotWithinTheTable) {
    // The dialog answers TTN_NEEDTEXTW through NVToolTipSetString, which is how DelvoShowToolTip
    // below obtains text.
    HWND dlg = CreateDialogParamW(NVUiModule(), MAKEINTRESOURCEW(2100), nullptr,
                                  [](HWND d, UINT msg, WPARAM, LPARAM lp) -> INT_PTR {
                                      if (msg != WM_NOTIFY || ((NMHDR*)lp)->code != TTN_NEEDTEXTW)
                                          return FALSE;
                                      NVToolTipSetString(nullptr, (TOOLTIPTEXTW*)lp);
                                      return TRUE;
                                  },
                                  0);
    ASSERT_NE(dlg, nullptr);
    // Slot 20 and slot 3 are both refused. The refusal leaves slot 0 unclaimed, and destroying
    // slot 20 does nothing.
    EXPECT_FALSE(NVToolTipCreate(dlg, 20));
    EXPECT_FALSE(NVToolTipCreate(dlg, 3)) << "the utility slots have no hook in this generation";
    EXPECT_EQ(NVToolTipWindow(0), nullptr) << "a refused slot claims nothing";
    NVToolTipDestroy(20);   // checked first: nothing happens
    ASSERT_TRUE(NVToolTipCreate(dlg, 0));
    HWND tip = NVToolTipWindow(0);
    ASSERT_NE(tip, nullptr);
    UiData u = {};
    u.pModel = nullptr;
    char textOut[128] = {};
    // Control 11005 is registered as a tool and yields its text; the static 11000 is not, so no
    // tip shows.
    EXPECT_TRUE(DelvoShowToolTip(tip, dlg, (UINT_PTR)GetDlgItem(dlg, 11005), textOut, sizeof textOut));
    EXPECT_STREQ(textOut, "Select the paper loaded in the paper source");
    EXPECT_FALSE(DelvoShowToolTip(tip, dlg, (UINT_PTR)GetDlgItem(dlg, 11000), textOut, sizeof textOut))
        << "statics are no tools";

    // Sixteen other threads hold entries: a seventeenth gets none.
    std::vector<std::thread> holders;
    std::mutex m;
    std::condition_variable cv;
    int ready = 0;
    bool release = false;
    // The main thread already holds one entry. These fifteen bring the count to sixteen, and the
    // late thread is the seventeenth.
    for (int i = 0; i < 15; ++i)
        holders.emplace_back([&] {
            // Each thread creates and later destroys its own dialog, since a window must be
            // destroyed by the thread that made it.
            HWND d = CreateDialogParamW(NVUiModule(), MAKEINTRESOURCEW(2100), nullptr,
                                        [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
            const BOOL made = NVToolTipCreate(d, 0);
            std::unique_lock<std::mutex> l(m);
            // Only successful creations are counted, and the main thread waits for fifteen of them
            // before starting the late thread.
            ready += made ? 1 : 0;
            cv.notify_all();
            // Holders keep their entries until released, so every entry is still taken while the
            // late thread asks.
            cv.wait(l, [&] { return release; });
            // 0xFFFF releases every slot the calling thread holds.
            NVToolTipDestroy(0xFFFF);
            DestroyWindow(d);
        });
    {
        std::unique_lock<std::mutex> l(m);
        cv.wait(l, [&] { return ready == 15; });
    }
    BOOL seventeenth = TRUE;
    std::thread late([&] {
        HWND d = CreateDialogParamW(NVUiModule(), MAKEINTRESOURCEW(2100), nullptr,
                                    [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
        seventeenth = NVToolTipCreate(d, 0);
        DestroyWindow(d);
    });
    late.join();
    EXPECT_FALSE(seventeenth);
    {
        std::lock_guard<std::mutex> l(m);
        release = true;
    }
    cv.notify_all();
    for (auto& t : holders)
        t.join();
    // The main thread releases its own entry last, after which slot 0 has no window.
    NVToolTipDestroy(0xFFFF);
    EXPECT_EQ(NVToolTipWindow(0), nullptr);
    DestroyWindow(dlg);
}

TEST_F(Sheets, HelpQuitsOnceWhenTheLastUserGoes) {
    HANDLE h = open("P1");
    // Two initialisations and one show, then three releases. The extra release must not take the
    // count below zero, and exactly one quit must reach the help engine.
    vHelpInit();
    vHelpInit();
    EXPECT_TRUE(vShowHelp(nullptr, HELP_CONTEXT, 1100, h));
    vHelpDone(nullptr);
    vHelpDone(nullptr);
    vHelpDone(nullptr);   // never below zero
    EXPECT_EQ(NVHelpUsers(), 0);
    int quits = 0;
    for (DWORD i = 0; i < DelvoHelpCount(); ++i) {
        DelvoHelpRecord r = {};
        DelvoGetHelp(i, &r);
        if (r.command == HELP_QUIT) {
            ++quits;
            EXPECT_NE(std::string(r.file).find("ui351e.HLP"), std::string::npos);
        }
    }
    EXPECT_EQ(quits, 1);
}

TEST_F(Sheets, VersionDialogReadsTheVersion) {
    UiData* u = record("P1");
    std::string version;
    // The version dialog is not a property sheet, so the base fixture's caption-keyed steps and
    // its Idle hook are used here instead of drive.
    steps_ = {{"Version Info", [&](HWND d) {
                   version = text(d, 16402);
                   click(d, IDOK);
               }}};
    next_ = 0;
    DelvoSetIdleHook(&DialogFixture::Idle, this);
    OnAboutBtnPushed(nullptr, u);
    DelvoSetIdleHook(nullptr, nullptr);
    EXPECT_EQ(version, "Version 6.61bm");
}

TEST_F(Sheets, SummaryMarkersAndStateLines) {
    UiData* u = record("P1");
    HWND dlg = CreateDialogParamW(NVUiModule(), MAKEINTRESOURCEW(2000), nullptr,
                                  [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    ASSERT_NE(dlg, nullptr);
    // The second call must reuse the list made by the first, which holds 70 images.
    MakeCommonImageList(u);
    HANDLE first = u->hImgPaper;
    MakeCommonImageList(u);
    EXPECT_EQ(u->hImgPaper, first) << "made by the first call only";
    EXPECT_EQ(ImageList_GetImageCount((HIMAGELIST)u->hImgPaper), 70);
    NVPrivate* p = NVPriv(u->pDevmode);
    p->LayoutFlags = NVLAYOUT_DUPLEX | NVLAYOUT_NUP;
    p->NupKind = 1;
    p->DuplexBinding = 1;
    // With duplex and NUP on, portrait must draw image 58 and landscape image 55 from the paper
    // list.
    for (auto [orientation, marker] : {std::pair<SHORT, int>{1, 58}, {2, 55}}) {
        u->pDevmode->dmOrientation = orientation;
        // Records are cleared before each draw, so only that draw's image calls are searched.
        DelvoClearWindowDcRecords();
        HDC dc = GetDC(dlg);
        EXPECT_TRUE(DrawCommonLstImage(dc, u, 0, 0, 100, 200));
        ReleaseDC(dlg, dc);
        std::vector<int> images;
        for (DWORD i = 0; i < DelvoWindowDcCount(); ++i) {
            DelvoDcRecord r = {};
            DelvoGetWindowDcRecord(i, &r);
            if (r.kind == DELVO_DC_IMAGE && r.list == (HIMAGELIST)u->hImgPaper)
                images.push_back(r.index);
        }
        EXPECT_NE(std::find(images.begin(), images.end(), marker), images.end()) << orientation;
    }
    DestroyWindow(dlg);
}

}  // namespace

namespace {

// Two multi-select lists for optional sources and output units, a single-select list and a label.
// The item count given to kOptionDialog must match this array.
const DLGITEMTEMPLATE kOptionItems[] = {
    {"listbox", "", 15408, LBS_MULTIPLESEL | LBS_HASSTRINGS | LBS_NOTIFY, 4, 4, 80, 40},
    {"listbox", "", 15412, LBS_HASSTRINGS | LBS_NOTIFY, 4, 48, 80, 40},
    {"static", "Trays", 15409, SS_LEFT, 90, 4, 80, 10},
    {"listbox", "", 15410, LBS_MULTIPLESEL | LBS_HASSTRINGS | LBS_NOTIFY, 90, 16, 80, 40},
};
const DLGTEMPLATE kOptionDialog = {DELVO_DLG_MAGIC, WS_POPUP, 0, 0, 0, 200, 100, "Options", "MS Shell Dlg", 8,
                                   kOptionItems, 4};

// A copy of a model record with tables of its own appended: extra sources
// (id list) and output units ({id, trays...}).
NVModelInfo* WithTables(const NVModelInfo* m, std::vector<WORD> sources, std::vector<std::vector<WORD>> units) {
    // The appended words start at WORD offset (size - header) / 2 from the header. Each source
    // takes eight words: its id, five zeros, 210 and 0. Each unit takes its id, 251, its tray
    // count and its trays, and a final {2, 251} list follows. For example, sources {2, 6} take 16
    // words, so units start at that offset plus 16.
    const size_t size = GlobalSize((HGLOBAL)m);
    std::vector<WORD> words;
    const WORD srcOffset = WORD((size - NV_MODELINFO_HEADER_SIZE) / 2);
    for (WORD id : sources) {
        words.push_back(id);
        for (int i = 0; i < 5; ++i)
            words.push_back(0);
        words.push_back(210);   // "Lower Cassette"
        words.push_back(0);
    }
    const WORD unitOffset = WORD(srcOffset + words.size());
    for (const auto& u : units) {
        words.push_back(u[0]);
        words.push_back(251);
        words.push_back(WORD(u.size() - 1));
        words.insert(words.end(), u.begin() + 1, u.end());
    }
    const WORD trayOffset = WORD(srcOffset + words.size());
    words.push_back(2);     // the second output-tray list: the face-up tray
    words.push_back(251);
    // The new block is the old one followed by the words; the table fields then point into the
    // appended part.
    auto* copy = (NVModelInfo*)GlobalAlloc(GPTR, size + words.size() * 2);
    std::memcpy(copy, m, size);
    std::memcpy((BYTE*)copy + size, words.data(), words.size() * 2);
    copy->optSources = {WORD(sources.size()), srcOffset};
    copy->multibinUnits = {WORD(units.size()), unitOffset};
    copy->optOutUnits = {1, trayOffset};
    copy->sourceUnits = {0, 0};
    copy->wSourceListKind = 1;
    copy->wOutTrayListKind = 1;
    return copy;
}

class OptionLists : public Sheets {
protected:
    HWND dlg = nullptr;
    UiData* u = nullptr;
    NVDeviceProperty work = {};
    NVModelInfo* synthetic = nullptr;
    // Replaces the record's model with the synthetic one and frees the old block. The lists are
    // built against a working copy whose optional sources and outputs are emptied. pDevPropWork
    // points at this fixture's member, so TearDown clears it.
    void open(std::vector<WORD> sources, std::vector<std::vector<WORD>> units, WORD flags3 = 0) {
        u = record("P1", NV_UI_KIND_PRINTER);
        synthetic = WithTables(u->pModel, sources, units);
        synthetic->wModelFlags3 |= flags3;
        GlobalFree(u->pModel);
        u->pModel = synthetic;
        work = *u->pDevProp;
        work.OptSourceCount = 0;
        work.OutputOptionCount = work.OutputTrayCount = 0;
        u->pDevPropWork = &work;
        dlg = CreateDialogIndirectParamW(nullptr, &kOptionDialog, nullptr,
                                         [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
        ASSERT_NE(dlg, nullptr);
        // Both list builders must report 1 before any toggle is tried.
        ASSERT_EQ(NVMakeOptionSourceList(dlg, u), 1);
        ASSERT_EQ(NVMakeOptionOutputTrayList(dlg, u), 1);
    }
    void TearDown() override {
        if (dlg)
            DestroyWindow(dlg);
        if (u)
            u->pDevPropWork = nullptr;
        Sheets::TearDown();
    }
    // LB_SETSEL takes the state in wParam and the row in lParam and sends no notification, so the
    // matching change handler is called directly.
    void toggle(int list, int row, bool on) {
        SendDlgItemMessageW(dlg, list, LB_SETSEL, on, row);
        if (list == 15410)
            NVOnOptionOutputTrayListChange(dlg, u);
        else
            NVOnOptionSourceListChange(dlg, u);
    }
    bool selected(int list, int row) { return SendDlgItemMessageW(dlg, list, LB_GETSEL, row, 0) > 0; }
    // The optional sources currently installed in the working copy, in stored order.
    std::vector<WORD> sources() { return {work.OptSources, work.OptSources + work.OptSourceCount}; }
};

// Rows are 0 for none, 1 for source 2 and 2 for source 6. Source 6 alone is refused and the none
// row stays selected.
TEST_F(OptionLists, SourcesInstallInListOrderWithTheirPaperRows) {
    open({2, 6}, {});
    const WORD rows = work.SourceRowCount;
    toggle(15408, 2, true);   // the second source without the first
    EXPECT_FALSE(selected(15408, 2));
    EXPECT_TRUE(sources().empty());
    EXPECT_TRUE(selected(15408, 0));
    toggle(15408, 1, true);
    EXPECT_EQ(sources(), (std::vector<WORD>{2}));
    EXPECT_FALSE(selected(15408, 0));
    // Installing source 2 adds one paper row after the standard ones, capped at ten. For example,
    // four standard sources give min(3, 10) + 1 = 4 rows.
    ASSERT_EQ(work.SourceRowCount, std::min<WORD>(WORD(u->pModel->stdSources.count - 1), 10) + 1);
    EXPECT_EQ(work.SourceRows[work.SourceRowCount - 1].SourceId, 2);
    EXPECT_EQ(work.SourceRows[work.SourceRowCount - 1].FormId, 9);
    EXPECT_EQ(std::u16string(work.SourceRows[work.SourceRowCount - 1].FormName), u"A4 210 x 297 mm");
    // Bit 0 of wPrtChangeFlags records that the printer setup changed.
    EXPECT_TRUE(u->wPrtChangeFlags & 1);
    toggle(15408, 1, false);   // nothing selected: back to none
    EXPECT_TRUE(sources().empty());
    EXPECT_TRUE(selected(15408, 0));
    EXPECT_LE(work.SourceRowCount, rows);
}

TEST_F(OptionLists, SourceSixMayStandAloneOnModelsThatSaySo) {
    // With 0x0040 in wModelFlags3, source 6 is accepted without source 2.
    open({2, 6}, {}, 0x0040);
    toggle(15408, 2, true);
    EXPECT_EQ(sources(), (std::vector<WORD>{6}));
}

TEST_F(OptionLists, OutputUnitsExcludeEachOtherExceptTheFaceUpTray) {
    open({}, {{2, 2}, {7}, {9, 10}});
    // Mode 2 is set before any toggle, so selecting unit 7 brings tray 4 into the options.
    work.MultibinMode = 2;
    // Rows: 0 none, 1 unit 2, 2 unit 7, 3 unit 9.
    ASSERT_EQ(SendDlgItemMessageW(dlg, 15410, LB_GETCOUNT, 0, 0), 4);
    ASSERT_EQ(SendDlgItemMessageW(dlg, 15410, LB_GETITEMDATA, 2, 0), 7);
    toggle(15410, 2, true);   // the multibin unit in mode 2 brings tray 4
    EXPECT_EQ(std::vector<WORD>(work.OutputTrays, work.OutputTrays + work.OutputTrayCount), (std::vector<WORD>{7}));
    EXPECT_EQ(std::vector<WORD>(work.OutputOptions, work.OutputOptions + work.OutputOptionCount),
              (std::vector<WORD>{4}));
    toggle(15410, 1, true);
    // Selecting unit 9 drops unit 7 from the list and the working copy, while unit 2 stays
    // selected. The trays become {2, 9} and the options {2, 10}.
    toggle(15410, 3, true);   // unit 9 replaces unit 7; unit 2 stays
    EXPECT_TRUE(selected(15410, 1));
    EXPECT_FALSE(selected(15410, 2));
    EXPECT_EQ(std::vector<WORD>(work.OutputTrays, work.OutputTrays + work.OutputTrayCount),
              (std::vector<WORD>{2, 9}));
    EXPECT_EQ(std::vector<WORD>(work.OutputOptions, work.OutputOptions + work.OutputOptionCount),
              (std::vector<WORD>{2, 10}));
}

TEST_F(BasicPage, AdvancedCallLeavesPaperOrientationAndCopiesToTheApplication) {
    UiData* u = record("P1");
    // With wUiKind 3, paper, orientation and copies controls are disabled while 10106 stays
    // usable.
    u->wUiKind = 3;
    runBasic(u, {[](HWND s) {
                     HWND p = page(s);
                     for (int id : {10100, 10101, 10103, 10104, 10120, 10121, 10122})
                         EXPECT_FALSE(enabled(p, id)) << id;
                     EXPECT_TRUE(enabled(p, 10106));
                 },
                 [](HWND s) { ok(s); }});
}

TEST_F(Sheets, ARebuiltSubstitutionListKeepsItsFirstFace) {
    UiData* u = record("P1", NV_UI_KIND_PRINTER);
    HWND d = CreateDialogParamW(NVUiModule(), MAKEINTRESOURCEW(2102), nullptr,
                                [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    ASSERT_NE(d, nullptr);
    // The font combo is filled before the list, which takes its substitute names from it.
    MakePrinterFontCombo(d, u, 11205);
    MakeSubstitutionList(d, u, u->wSubstCount, u->pSubstTable, 11201, 11205);
    const LRESULT first = SendDlgItemMessageW(d, 11201, LB_GETCOUNT, 0, 0);
    // A second build must replace the lines, not append to them.
    MakeSubstitutionList(d, u, u->wSubstCount, u->pSubstTable, 11201, 11205);
    EXPECT_EQ(SendDlgItemMessageW(d, 11201, LB_GETCOUNT, 0, 0), first);
    EXPECT_GT(first, 0);
    DestroyWindow(d);
}

}  // namespace

namespace {

// A user-defined size is saved from the size dialog, and then the staple question is answered No.
// The paper must stay as it was, but the new form row must stay listed, last.
TEST_F(BasicPage, AFormBaseTheSizeDialogReplacedSurvivesADiscard) {
    UiData* u = record("P1");
    NVPrivate* p = NVPriv(u->pDevmode);
    u->pDevmode->dmOrientation = 2;
    p->LayoutFlags |= NVLAYOUT_STAPLE;
    p->StaplePosition = 3;   // refused in landscape: the last question, answered No
    const SHORT paper = u->pDevmode->dmPaperSize;
    const WORD rowsBefore = u->pFormBase->Count;
    DelvoScriptMessageBox(IDNO);
    bool listed = false;
    // Choosing the last combo row opens the size dialog. The next step runs inside it, ignores the
    // sheet and finds the dialog by caption.
    runBasic(u, {[](HWND s) { pick(page(s), 10101, rows(page(s), 10101) - 1); },
                 [](HWND) {
                     HWND d = FindWindowA(nullptr, "User Defined Paper Size");
                     ASSERT_NE(d, nullptr);
                     type(d, 15718, "Mine");
                     type(d, 15708, "1500");
                     type(d, 15711, "2500");
                     click(d, 15715);
                     click(d, IDOK);
                 },
                 [&](HWND s) {
                     std::string all;
                     for (int i = 0; i < rows(page(s), 10101); ++i) {
                         char t[80] = {};
                         SendDlgItemMessageA(page(s), 10101, CB_GETLBTEXT, i, (LPARAM)t);
                         listed = listed || std::string(t) == "Mine";
                     }
                     cancel(s);
                 }});
    EXPECT_EQ(boxes().back().substr(0, 25), "The selected Staple posit");
    EXPECT_EQ(u->pDevmode->dmPaperSize, paper) << "the paper is not taken";
    // The form base gains exactly one row, and it keeps that row even though the selection was
    // discarded.
    EXPECT_EQ(u->pFormBase->Count, rowsBefore + 1) << "the saved size stays listed";
    EXPECT_TRUE(listed);
    const NVFormRow& user = NVFormRows(u->pFormBase)[u->pFormBase->Count - 1];
    EXPECT_EQ(user.FormId, 256) << "the user-defined row stays last";
}

}  // namespace

namespace {

TEST(Rules, WarningCheckByKindClassAndPaper) {
    struct Case {
        int kind;
        WORD cls;
        WORD paper;       // printer paper id
        WORD paperType, paperKind;
        BOOL conflict;
    };
    // Each case is check kind, model class, printer paper id, PaperType, MediaType and expected
    // conflict. For example, kind 1 on paper 7 conflicts for class 2 but not class 3. Kind 2 with
    // PaperType 8 conflicts for class 1 and not class 0.
    const Case cases[] = {
        {1, 0, 256, 0, 0, FALSE}, {1, 2, 31, 0, 0, TRUE},   {1, 2, 7, 0, 0, TRUE},    {1, 3, 7, 0, 0, FALSE},
        {1, 3, 31, 0, 0, TRUE},   {1, 1, 1000, 0, 0, TRUE}, {1, 4, 9, 0, 0, FALSE},   {1, 5, 9, 0, 0, FALSE},
        {1, 5, 518, 0, 0, FALSE}, {1, 5, 1, 0, 0, FALSE},   {1, 5, 6, 0, 0, TRUE},    {2, 1, 9, 8, 0, TRUE},
        {2, 0, 9, 8, 0, FALSE},   {3, 2, 9, 0, 3, TRUE},    {3, 1, 9, 0, 3, FALSE},   {4, 0, 9, 0, 1, TRUE},
        {4, 0, 9, 0, 0, FALSE},   {4, 0, 43, 0, 0, TRUE},   {4, 2, 11, 0, 0, FALSE},  {4, 3, 31, 0, 0, TRUE},
        {5, 4, 9, 9, 0, TRUE},    {5, 2, 9, 9, 0, FALSE},   {6, 1, 513, 0, 0, TRUE},  {6, 5, 513, 0, 0, FALSE},
        {7, 4, 34, 0, 0, TRUE},   {7, 3, 34, 0, 0, FALSE},  {1, 6, 256, 0, 0, FALSE}, {8, 1, 256, 0, 0, FALSE},
    };
    std::vector<BYTE> fbBytes(sizeof(NVFormBase) + 2 * sizeof(NVFormRow), 0);
    auto* fb = (NVFormBase*)fbBytes.data();
    fb->Count = 2;
    // Row 0 (form 300) takes each case's paper id, and dmPaperSize 300 selects it; row 1 is the
    // user-defined form 256.
    NVFormRows(fb)[0].FormId = 300;
    NVFormRows(fb)[1].FormId = 256;
    NVFormRows(fb)[1].PrinterPaperId = 256;
    NVModelInfo model = {};
    UiData ui = {};
    ui.pFormBase = fb;
    ui.pModel = &model;
    std::vector<BYTE> dmBytes(NVUiDevmodeSize(), 0);
    auto* dm = (DEVMODEW*)dmBytes.data();
    dm->dmSize = NVGen().dmSize;
    dm->dmPaperSize = 300;
    for (const Case& c : cases) {
        model.wModelClass = c.cls;
        NVFormRows(fb)[0].PrinterPaperId = c.paper;
        NVPriv(dm)->PaperType = c.paperType;
        NVPriv(dm)->MediaType = c.paperKind;
        EXPECT_EQ(NVWarningCheck(&ui, dm, c.kind), c.conflict) << c.kind << " " << c.cls << " " << c.paper;
    }
    // With zoom to output paper on the rules read the output paper.
    model.wModelClass = 1;
    NVFormRows(fb)[0].PrinterPaperId = 9;
    // The last case left PaperType and MediaType at zero. With zoom on, ZoomPaper 256 rather than
    // the row's paper 9 decides that kind 6 conflicts for class 1.
    NVPriv(dm)->OptionFlags |= NVOPT_ZOOMPAPER;
    NVPriv(dm)->ZoomPaper = 256;
    EXPECT_TRUE(NVWarningCheck(&ui, dm, 6));
}

}  // namespace
