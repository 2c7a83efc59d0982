// The printer panel utility: its settings line, the maintenance jobs as
// the printer receives them, and the dialog of each command level.
#include <fstream>
#include <sstream>
#include "delvo/spooler_admin.h"
#include "dialog_fixture.h"

namespace {

// The exact bytes expected on the port, written out here instead of reusing panel.cpp's constants.
// kDefault2 is the level-2 line for a record's default panel settings.
const char kEntry[] = "\x1B\x01@KWL \n";
const char kTavlin[] = "@KWL SE LA=TAVLIN\n";
const char kDefault2[] =
    "@KWL DE ST=EN MS=A4 CM=60 AK=SH BI=NI PF=SD TE=OFF AC=OFF SG=AUTO EC=OFF AE=OFF DC=OFF\n@KWL PR EXEC\n";

// Adds helpers that send a printer's output to a file and read the bytes back; record, run, rows,
// cur, pick, click and checked come from DialogFixture.
class Panel : public DialogFixture {
protected:
    // The printer's jobs go to a file of the test's own.
    std::string portFile(const std::string& printer) {
        // Each printer gets its own file in the test directory, so jobs of different printers stay
        // apart.
        const std::string file = dir_ + "/" + printer + ".prn";
        EXPECT_TRUE(delvo::spooler::SetPort(printer, "FILE:" + file));
        return file;
    }
    std::string sent(const std::string& file) {
        // Reads the whole file in binary so escape bytes and newlines compare exactly; a missing
        // file gives an empty string.
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The record's device panel block, the one the dialog reads at init and writes on OK.
    static NVPanelSettings& panel(UiData* u) { return *(NVPanelSettings*)u->pDevProp->PanelSettings; }
    // Widens byte by byte, which suits only the ASCII names used here.
    static std::u16string name(const std::string& s) { return std::u16string(s.begin(), s.end()); }
};

TEST_F(Panel, SettingsLineOfEachLevel) {
    UiData* u = record("P1", NV_UI_KIND_PRINTER);
    const NVPanelSettings def = panel(u);
    // Each case starts from the record's defaults, changes a few fields and compares the whole
    // line built at its level.
    struct Case {
        const char* what;
        int level;
        std::function<void(NVPanelSettings&)> change;
        const char* line;
    } cases[] = {
        {"level-2 defaults", 2, [](NVPanelSettings&) {}, kDefault2},
        {"level-1 defaults", 1, [](NVPanelSettings&) {},
         "@KWL DE ST=DI MS=A4 CM=60 AK=SH BI=NI PF=SD TE=OFF AC=OFF SG=OFF\n@KWL PR EXEC\n"},
        {"unknown paper", 2, [](NVPanelSettings& p) { p.wTrayPaper = 999; },
         "@KWL DE ST=EN MS=e CM=60 AK=SH BI=NI PF=SD TE=OFF AC=OFF SG=AUTO EC=OFF AE=OFF DC=OFF\n@KWL PR EXEC\n"},
        {"time-out 5, letter, all on", 2,
         [](NVPanelSettings& p) {
             // At level 2, standby row 1 gives ST=DI, bidi 2 gives ECP, buffer 2 gives MIN, and
             // paper code 1 gives LT from the paper table.
             p.wTimeOut = 5, p.wTrayPaper = 1, p.wStandby = 1, p.wSpeed = 1, p.wBidi = 2, p.wBuffer = 2;
             p.dwTonerError = p.dwAutoContinue = p.dwPageProtect = p.dwAvoidError = p.dwDotCorrection = 1;
             p.wErrorCode = 1;
         },
         "@KWL DE ST=DI MS=LT CM=5 AK=NM BI=ECP PF=MIN TE=ON AC=ON SG=ON EC=ON AE=ON DC=ON\n@KWL PR EXEC\n"},
        {"time-out 0", 2, [](NVPanelSettings& p) { p.wTimeOut = 0; },
         "@KWL DE ST=EN MS=A4 CM=0 AK=SH BI=NI PF=SD TE=OFF AC=OFF SG=AUTO EC=OFF AE=OFF DC=OFF\n@KWL PR EXEC\n"},
        {"level-1 standby 60 min", 1, [](NVPanelSettings& p) { p.wStandby = 4; },
         "@KWL DE ST=3600 MS=A4 CM=60 AK=SH BI=NI PF=SD TE=OFF AC=OFF SG=OFF\n@KWL PR EXEC\n"},
        {"damaged values: the fields' defaults", 2,
         [](NVPanelSettings& p) { p.wStandby = 9, p.wTimeOut = 7, p.wBidi = 8, p.dwTonerError = 5; }, kDefault2},
        {"level-1 time-out 0 is outside its list", 1, [](NVPanelSettings& p) { p.wTimeOut = 0; },
         "@KWL DE ST=DI MS=A4 CM=60 AK=SH BI=NI PF=SD TE=OFF AC=OFF SG=OFF\n@KWL PR EXEC\n"},
    };
    // The line is built straight from the settings and the module's paper table; no printer is
    // involved.
    for (const Case& c : cases) {
        NVPanelSettings p = def;
        c.change(p);
        char line[256];
        ASSERT_TRUE(NVMakePanelSettingsLine(NVUiModule(), &p, c.level, line)) << c.what;
        EXPECT_EQ(std::string(line), c.line) << c.what;
    }
}

// Each send's bytes are compared with the file the port writes.
TEST_F(Panel, JobsArriveWithTheirFraming) {
    UiData* u = record("P1", NV_UI_KIND_PRINTER);
    const std::string file = portFile("P1");
    const std::u16string p1 = name("P1");
    // The level-1 Execute job is the bare settings line with no entry piece.
    const std::string line1 = "@KWL DE ST=DI MS=A4 CM=60 AK=SH BI=NI PF=SD TE=OFF AC=OFF SG=OFF\n@KWL PR EXEC\n";
    struct Case {
        const char* what;
        std::function<int()> send;
        std::string bytes;
    } cases[] = {
        {"settings, level 1: the line alone", [&] { return NVWriteCmdPrintSet((LPCWSTR)p1.c_str(), &panel(u)); },
         line1},
        {"settings, level 2", [&] { return NVWriteCmdPrintSet((LPCWSTR)p1.c_str(), u->pModel, &panel(u)); },
         std::string(kEntry) + kTavlin + kDefault2},
        {"toner reset, level 2", [&] { return NVWriteCmdTonerLevelClear((LPCWSTR)p1.c_str(), 2); },
         std::string(kEntry) + kTavlin + "@KWL PR CLEARTONERCOUNTER\n"},
        {"toner reset, level 1", [&] { return NVWriteCmdTonerLevelClear((LPCWSTR)p1.c_str(), 1); },
         std::string(kEntry) + "@KWL PR CLEARTONERCOUNTER\n"},
        {"photoconductor reset, level 2", [&] { return NVWriteCmdOPCLevelClear((LPCWSTR)p1.c_str(), 2); },
         std::string(kEntry) + kTavlin + "@KWL PR CLEAROPCCOUNTER\n"},
    };
    for (const Case& c : cases) {
        // The file is removed before each case so it holds only that case's job.
        std::remove(file.c_str());
        EXPECT_EQ(c.send(), 1) << c.what;
        EXPECT_EQ(sent(file), c.bytes) << c.what;
    }
    // The last spooler job carries the document name set by NVSendPanelJob.
    const std::vector<delvo::spooler::JobRecord> jobs = delvo::spooler::Jobs("P1");
    ASSERT_FALSE(jobs.empty());
    EXPECT_EQ(jobs.back().document, "Norva Panel");
}

TEST_F(Panel, FailedWritesAndMissingPrintersAnswerZero) {
    portFile("P1");
    const std::u16string p1 = name("P1"), none = name("no such printer");
    // The level-2 toner reset writes three pieces, and failing the first, second or third write
    // must each give 0.
    for (unsigned nth : {1u, 2u, 3u}) {
        delvo::spooler::hooks::FailWrite(nth);
        EXPECT_EQ(NVWriteCmdTonerLevelClear((LPCWSTR)p1.c_str(), 2), 0) << nth;
        delvo::spooler::hooks::Clear();
    }
    // Limiting the writes to 4 bytes makes them short, which counts as a failure even though the
    // write call itself succeeds.
    delvo::spooler::hooks::LimitWrite(4);
    EXPECT_EQ(NVWriteCmdOPCLevelClear((LPCWSTR)p1.c_str(), 1), 0) << "a short write is a failure";
    delvo::spooler::hooks::Clear();
    // An unknown printer fails at OpenPrinterW.
    EXPECT_EQ(NVWriteCmdTonerLevelClear((LPCWSTR)none.c_str(), 2), 0);
    // After Clear the same call succeeds, so the zeros above came from the hooks.
    EXPECT_EQ(NVWriteCmdTonerLevelClear((LPCWSTR)p1.c_str(), 2), 1);
}

TEST_F(Panel, LevelTwoDialogRowsDefaultAndOk) {
    UiData* u = record("P5", NV_UI_KIND_PRINTER);   // model 5 offers dot correction
    panel(u).dwDotCorrection = 1;
    panel(u).wTrayPaper = 999;   // not in the table: row 0 shown, the code kept
    const NVPanelSettings before = panel(u);
    const std::string caption = "Printer Setting";
    // On the first run, level 2 shows 2 standby rows, 16 papers and 32 time-outs, and the unknown
    // paper 999 shows row 0. Edits followed by Cancel must leave the device block unchanged byte
    // for byte.
    INT_PTR r = run(NV_DLG_PRTSETTING, fnPrtSetting2Dialog, u,
                    {{caption, [&](HWND d) {
                          EXPECT_EQ(rows(d, 16001), 2);
                          EXPECT_EQ(rows(d, 16003), 16);
                          EXPECT_EQ(rows(d, 16005), 32);
                          EXPECT_EQ(cur(d, 16003), 0);
                          EXPECT_EQ(GetDlgItem(d, 16014), nullptr) << "level 2 has page protect as a list";
                          EXPECT_NE(GetDlgItem(d, 16019), nullptr);
                          pick(d, 16005, 1);   // 5 s
                          click(d, 16012);     // toner error on
                          click(d, IDCANCEL);
                      }}});
    EXPECT_EQ(r, IDCANCEL);
    EXPECT_EQ(0, std::memcmp(&panel(u), &before, sizeof before)) << "Cancel drops the working copy";

    // On the second run, Default clears toner error and avoid error and puts the time-out back on
    // row 7 (60 s) but leaves dot correction. Picking row 1 then sets 5 s, and OK stores the
    // working copy, including the paper code 9 that Default set in place of 999.
    r = run(NV_DLG_PRTSETTING, fnPrtSetting2Dialog, u,
            {{caption, [&](HWND d) {
                  pick(d, 16005, 1);
                  click(d, 16012);
                  click(d, 16020);
                  EXPECT_TRUE(checked(d, 16023));
                  click(d, 10004);   // Default: dot correction keeps its mark
                  EXPECT_TRUE(checked(d, 16023));
                  EXPECT_FALSE(checked(d, 16012));
                  EXPECT_FALSE(checked(d, 16020));
                  EXPECT_EQ(cur(d, 16005), 7) << "60 s";
                  pick(d, 16005, 1);
                  click(d, IDOK);
              }}});
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(panel(u).wTimeOut, 5);
    EXPECT_EQ(panel(u).wTrayPaper, 9) << "Default sets A4";
    EXPECT_EQ(panel(u).dwDotCorrection, 1u);
    EXPECT_EQ(panel(u).dwTonerError, 0u);
}

// At level 1, 600 s is row 58 (20 + 10 × 58) and the level-2 controls are gone. Default selects
// standby row 3 and clears page protect, which OK then stores.
TEST_F(Panel, LevelOneDialogAndModelsWithout) {
    UiData* u = record("P1", NV_UI_KIND_PRINTER);
    u->pModel->wPanelCmdLevel = 1;
    panel(u).wTimeOut = 600;
    INT_PTR r = run(NV_DLG_PRTSETTING, fnPrtSetting1Dialog, u,
                    {{"Printer Setting", [&](HWND d) {
                          EXPECT_EQ(rows(d, 16001), 5);
                          EXPECT_EQ(rows(d, 16003), 15);
                          EXPECT_EQ(rows(d, 16005), 59);
                          EXPECT_EQ(cur(d, 16005), 58);
                          for (int gone : {16018, 16019, 16021, 16022, 16020, 16023})
                              EXPECT_EQ(GetDlgItem(d, gone), nullptr) << gone;
                          click(d, 16014);
                          click(d, 10004);
                          EXPECT_EQ(cur(d, 16001), 3) << "30 min";
                          EXPECT_FALSE(checked(d, 16014));
                          click(d, IDOK);
                      }}});
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(panel(u).wStandby, 3);
    EXPECT_EQ(panel(u).dwPageProtect, 0u);

    // A model whose panel command level is 0 gets no dialog, and the call answers IDCANCEL even
    // with a null parent.
    UiData* b = record("P2", NV_UI_KIND_PRINTER);
    EXPECT_EQ(b->pModel->wPanelCmdLevel, 0);
    EXPECT_EQ(NVPrinterSettingDialog(nullptr, b), IDCANCEL);
}

TEST_F(Panel, ExecuteAndResetsGoToTheSheetsOwnPrinterByItsFullName) {
    const std::string longName = "Delvo printer on the second floor - east";
    ASSERT_EQ(longName.size(), 40u);
    delvo::spooler::PrinterSpec spec;
    spec.name = longName;
    spec.model = "Norva Delvo-A Advanced";
    spec.port = "FILE:" + dir_ + "/long.prn";
    ASSERT_TRUE(delvo::spooler::AddPrinter(spec));
    // A printer whose name is the first 31 characters of the long one.
    spec.name = longName.substr(0, 31);
    spec.port = "FILE:" + dir_ + "/short.prn";
    ASSERT_TRUE(delvo::spooler::AddPrinter(spec));
    UiData* u = record(longName, NV_UI_KIND_PRINTER);
    const NVPanelSettings before = panel(u);
    // The panel block keeps only 31 characters of the name, which match the second printer; the
    // jobs must still reach long.prn.
    EXPECT_EQ(std::u16string((const char16_t*)before.szPrinterName).size(), 31u);
    const std::string file = dir_ + "/long.prn";
    // Execute sends the working copy with standby row 1 (ST=DI) at once. The cancelled toner
    // confirmation sends nothing, the confirmed photoconductor reset writes its job, and closing
    // with Cancel leaves the device block as it was.
    run(NV_DLG_PRTSETTING, fnPrtSetting2Dialog, u,
        {{"Printer Setting",
          [&](HWND d) {
              pick(d, 16001, 1);
              click(d, 16017);   // Execute: sent at once
              EXPECT_EQ(sent(file), std::string(kEntry) + kTavlin +
                                        "@KWL DE ST=DI MS=A4 CM=60 AK=SH BI=NI PF=SD TE=OFF AC=OFF SG=AUTO EC=OFF "
                                        "AE=OFF DC=OFF\n@KWL PR EXEC\n");
              std::remove(file.c_str());
              click(d, 16015);   // toner reset: asks first
          }},
         {"Toner Level Clear", [&](HWND d) { click(d, IDCANCEL); }},
         {"Printer Setting",
          [&](HWND d) {
              EXPECT_EQ(sent(file), "") << "the cancelled toner reset sent nothing";
              click(d, 16016);
          }},
         {"OPC Level Clear", [&](HWND d) { click(d, IDOK); }},
         {"Printer Setting", [&](HWND d) { click(d, IDCANCEL); }}});
    EXPECT_EQ(sent(file), std::string(kEntry) + kTavlin + "@KWL PR CLEAROPCCOUNTER\n");
    // Nothing reached the printer whose name is the 31-character prefix.
    EXPECT_EQ(sent(dir_ + "/short.prn"), "");
    EXPECT_EQ(0, std::memcmp(&panel(u), &before, sizeof before)) << "Execute leaves the device property";
}

}  // namespace
