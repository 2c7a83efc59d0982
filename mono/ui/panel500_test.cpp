// The printer panel: the settings text, the jobs as the printer receives
// them, and the dialog driven as a person would.
#include <fstream>
#include <sstream>
#include "delvo/spooler_admin.h"
#include "dialogs500_fixture.h"
#include "printersim.h"

namespace {

// Every job the simulator receives starts with these bytes, as the expectations below show.
const char kEntry[] = "\x1B\x01@KWL \n";
// The language line, which comes right after the entry bytes only while bit 0x04 of the model's
// miFlags80 is set.
const char kTavlin[] = "@KWL SE LA=TAVLIN\n";
// The settings text for the values {0, 9, 60, 0, 1, 0, 0, 0}. Values outside their tables produce
// this same text.
const char kDefaults[] =
    "@KWL DE ST=EN MS=A4 CM=60 AK=SH BI=NI PF=SD TE=OFF AC=OFF SG=AUTO EC=OFF AE=OFF DC=OFF\n@KWL PR EXEC\n";

// Each test gets its own simulator, which keeps every received job as a file under dir_.
class Panel500 : public DialogFixture500 {
protected:
    // The simulator is started here, before any test adds a printer, because panelPrinter needs
    // its port.
    void SetUp() override {
        DialogFixture500::SetUp();
        sim_ = std::make_unique<printersim::Simulator>(options());
        ASSERT_TRUE(sim_->Start());
    }
    void TearDown() override {
        // The write hooks are cleared so that a failure a test sets up cannot reach the next test.
        delvo::spooler::hooks::Clear();
        sim_.reset();
        DialogFixture500::TearDown();
    }
    printersim::Options options() {
        printersim::Options o;
        o.jobsDir = dir_;
        return o;
    }
    // A printer with the panel commands, on the simulator's port, under a long name.
    NVUiContext500* panelPrinter(WORD kind = NV500_CREATE_DEVICE) {
        // The name is longer than 31 characters, so the jobs test shows that the port is reached
        // under the whole name.
        const std::string name = "Panel printer with a name longer than thirty-one characters";
        addPrinter(name, kMonoModelNames[2], "127.0.0.1:" + std::to_string(sim_->Port()));
        NVUiContext500* c = context(name, kind);
        EXPECT_NE(c, nullptr);
        // Bit 0x04 of miFlags80 is what the tests treat as the panel-command flag. It is set only
        // when missing, by growing the model record and installing the grown copy.
        if (c && !(c->modelRecord->miFlags80 & 0x04)) {
            ModelGrower g = grow(c);
            g.head()->miFlags80 |= 0x04;
            install(c, g);
        }
        return c;
    }
    // The bytes of the jobs the simulator kept, in order.
    std::vector<std::string> jobs() {
        std::vector<std::string> out;
        // Each kept job file is read whole, in binary, so the expected bytes can be compared
        // exactly.
        for (const printersim::ReceivedJob& j : sim_->Jobs()) {
            std::ifstream in(j.file, std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            out.push_back(s.str());
        }
        return out;
    }
    void waitJobs(int n) {
        // The loop polls up to 2000 times, 1 ms apart, which is about two seconds. It returns
        // quietly if fewer jobs arrive, so callers must assert the count themselves.
        for (int i = 0; i < 2000 && sim_->JobCount() < n; ++i)
            usleep(1000);
    }
    std::unique_ptr<printersim::Simulator> sim_;
};

TEST_F(Panel500, SettingsTextOfTheValues)
{
    NVUiContext500* c = panelPrinter();
    // The stored defaults, which the dialog's Default button also restores.
    const NVPanelValues500 def = {0, 9, 60, 0, 1, 0, 0, 0};
    // The fourth case shows that every field is checked against its table. Even time-out 7 falls
    // back to CM=60, while 0 and 300 are sent as given.
    struct Case {
        const char* what;
        NVPanelValues500 v;
        const char* text;
    } cases[] = {
        {"defaults", def, kDefaults},
        {"time-out 300, letter, all on", {1, 1, 300, 1, 2, 2, 1, 0x1F},
         "@KWL DE ST=DI MS=LT CM=300 AK=NM BI=ECP PF=MIN TE=ON AC=ON SG=ON EC=ON AE=ON DC=ON\n@KWL PR EXEC\n"},
        {"time-out 0", {0, 9, 0, 0, 1, 0, 0, 0},
         "@KWL DE ST=EN MS=A4 CM=0 AK=SH BI=NI PF=SD TE=OFF AC=OFF SG=AUTO EC=OFF AE=OFF DC=OFF\n@KWL PR EXEC\n"},
        {"values outside their tables send the defaults'", {9, 999, 7, 5, 8, 9, 4, 0}, kDefaults},
    };
    for (const Case& k : cases)
        EXPECT_EQ(NVPanelSettingsText(c, k.v), k.text) << k.what;
    // A paper of the panel's list without a row of the paper table sends no paper item.
    NVPaperTable500 empty = {0, 600};
    // The fixture's table is swapped for one with no rows and restored afterwards, so later tests
    // still see the real table.
    NVPaperTable500* table = c->paperTable;
    c->paperTable = &empty;
    EXPECT_EQ(NVPanelSettingsText(c, def).find(" MS="), std::string::npos);
    c->paperTable = table;
}

TEST_F(Panel500, JobsReachThePrinterByItsFullName)
{
    NVUiContext500* c = panelPrinter();
    // Each job call returns 1 when the job went out and 0 when the write failed.
    ASSERT_EQ(NVPanelCounterJob(c, kNVPanelTonerLine), 1);
    NVPanelValues500 v = {0, 9, 300, 0, 1, 0, 0, 0};
    ASSERT_EQ(NVPanelSettingsJob(c, v), 1);
    // Without the language flag a counter job has no language line.
    ModelGrower g = grow(c);
    // The flag is cleared on a grown copy, so only the third job loses the language line.
    g.head()->miFlags80 &= ~0x04;
    install(c, g);
    ASSERT_EQ(NVPanelCounterJob(c, kNVPanelOpcLine), 1);
    waitJobs(3);
    const std::vector<std::string> got = jobs();
    ASSERT_EQ(got.size(), 3u);
    // Jobs arrive in the order of the calls, and each starts with the entry bytes.
    EXPECT_EQ(got[0], std::string(kEntry) + kTavlin + "@KWL PR CLEARTONERCOUNTER\n");
    // Only the time-out differs from the defaults, so it alone changes in the text (CM=300).
    EXPECT_EQ(got[1], std::string(kEntry) + kTavlin +
                          "@KWL DE ST=EN MS=A4 CM=300 AK=SH BI=NI PF=SD TE=OFF AC=OFF SG=AUTO EC=OFF AE=OFF DC=OFF\n"
                          "@KWL PR EXEC\n");
    EXPECT_EQ(got[2], std::string(kEntry) + "@KWL PR CLEAROPCCOUNTER\n");

    // A failed write is no job sent.
    delvo::spooler::hooks::FailWrite(2);
    EXPECT_EQ(NVPanelCounterJob(c, kNVPanelTonerLine), 0);
    delvo::spooler::hooks::Clear();
    // A limited write also makes the settings job return 0.
    delvo::spooler::hooks::LimitWrite(4);
    EXPECT_EQ(NVPanelSettingsJob(c, v), 0);
}

TEST_F(Panel500, DialogDefaultExecuteAndCancel)
{
    NVUiContext500* c = panelPrinter();
    // stored refers to the device property the dialog reads and writes, so the test sees what OK
    // or Cancel leave there.
    NVPanelValues500& stored = c->deviceProperty->dpPanel;
    // Non-default values, so that both Cancel and Default are visible.
    stored = {1, 1, 120, 1, 0, 2, 1, 0x1F};
    // Execute sends the edited values though Cancel discards them.
    EXPECT_EQ(run([&] { return NVOpenPanelDialog(nullptr, c); },
                  {{"Printer Setting",
                    [&](HWND d) {
                        EXPECT_FALSE(exists(d, 16014));
                        EXPECT_EQ(text(d, 16005).substr(0, 3), "120");
                        // Index 0 of the time-out list is time-out 0.
                        pick(d, 16005, 0);   // time-out 0
                        // 16017 sends the edited values at once, which is the first job checked
                        // below.
                        click(d, 16017);
                        click(d, IDCANCEL);
                    }}}),
              IDCANCEL);
    // Cancel left 120 in place, though 0 was already sent.
    EXPECT_EQ(+stored.timeOut, 120);
    // Default then OK stores the defaults; the toner clear asks first.
    EXPECT_EQ(run([&] { return NVOpenPanelDialog(nullptr, c); },
                  {{"Printer Setting", [&](HWND d) { click(d, 10004); click(d, 16015); }},
                   {"Toner Level Clear", [&](HWND d) { click(d, IDOK); }},
                   {"Printer Setting", [&](HWND d) { click(d, 16016); }},
                   {"OPC Level Clear", [&](HWND d) { click(d, IDCANCEL); }},
                   {"Printer Setting", [&](HWND d) { click(d, IDOK); }}}),
              IDOK);
    const NVPanelValues500 def = {0, 9, 60, 0, 1, 0, 0, 0};
    // The stored values are compared byte by byte with the defaults.
    EXPECT_EQ(std::memcmp(&stored, &def, sizeof def), 0);
    waitJobs(2);
    const std::vector<std::string> got = jobs();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NE(got[0].find("CM=0 "), std::string::npos);
    // The confirmed toner clear carries the language line, since the flag is still set.
    EXPECT_EQ(got[1], std::string(kEntry) + kTavlin + kNVPanelTonerLine);

    // A model without panel commands has no dialog.
    ModelGrower g = grow(c);
    g.head()->miFlags80 &= ~0x04;
    install(c, g);
    // With the flag cleared, the call returns 2 without any dialog running.
    EXPECT_EQ(NVOpenPanelDialog(nullptr, c), 2);
}

}  // namespace
