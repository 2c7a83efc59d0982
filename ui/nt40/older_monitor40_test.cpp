// The older status monitor's program (the built stand-in) started by the
// NT 4.0 launch for a printer of a generation-2 model: it asks the printer
// simulator once and leaves NVPrinterInfo where the option synchronisation
// reads it; a printer that does not answer leaves nothing.
#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include "delvo/platform_config.h"
#include "delvo/shell_record.h"
#include "delvo/spooler_admin.h"
#include "model40_test_support.h"
#include "nt40.h"
#include "printersim.h"
#include "statmon/printer_info.h"
#include "sync40.h"
#include "sync40_test_model.h"
#include "ui_fixture.h"
#include "win/registry.h"

namespace {

const char kValueKey[] = "Software\\NORVA\\Printers\\P1\\PrinterDriverData";

class OlderMonitor40 : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        NVSetGeneration(kNVGenNT40);
        // Delvo-A (model 1, printer P1) watched by the older monitor.
        HMODULE m = NVTestUiModule("ui40older.dll", 1, {0x0800, NV_MODEL_NO_UTILITY, 2});
        ASSERT_NE(m, nullptr);
        NVUiSetModule(m);
        log_ = dir_ + "/monitor.log";
        setenv("DELVO_MONITOR_LOG", log_.c_str(), 1);
        delvo::shell::SetLaunch(true);
        // The older monitor's program is the built stand-in.
        const char* drivers = getenv("DELVO_DRIVER_DIR");
        ASSERT_NE(drivers, nullptr);
        const std::string program = delvo::config::ToWindowsPath(std::string(drivers) + "/nvmonprog");
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\NORVA\\QBPrinter\\QTMCommon", 0, nullptr, 0,
                                  KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, "QTMDtail", 0, REG_SZ, (const BYTE*)program.c_str(), DWORD(program.size() + 1));
        RegCloseKey(key);
    }
    void TearDown() override {
        if (ui_) {
            ui_->pModel = saved_;
            FreeUiData(ui_);
        }
        sim_.reset();
        unsetenv("DELVO_MONITOR_LOG");
        UiFixture::TearDown();
    }

    // A simulator with the settings on P1's port.
    void simulate(std::initializer_list<std::pair<const char*, const char*>> settings, bool silent = false) {
        printersim::Options o;
        for (auto [k, v] : settings) {
            std::string error;
            ASSERT_TRUE(printersim::SetOption(o, k, v, &error)) << error;
        }
        o.silent = silent;
        sim_ = std::make_unique<printersim::Simulator>(o);
        ASSERT_TRUE(sim_->Start());
        setPort("127.0.0.1:" + std::to_string(sim_->Port()));
    }
    void setPort(const std::string& port) {
        std::string error;
        ASSERT_TRUE(delvo::spooler::SetPort("P1", port, &error)) << error;
    }
    // Starts the monitor for P1 as the sheet does and waits until the
    // program has recorded its start (it does so after asking the printer).
    std::string launch() {
        EXPECT_TRUE(NVBIDIExecute(open("P1"), nullptr, 3));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::string line;
        while (line.empty() && std::chrono::steady_clock::now() < deadline) {
            std::ifstream f(log_);
            std::getline(f, line);
            if (line.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return line;
    }
    // NVPrinterInfo of P1 for this user; empty when there is none.
    static std::vector<BYTE> value() {
        HKEY h = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kValueKey, 0, KEY_READ, &h) != ERROR_SUCCESS)
            return {};
        std::vector<BYTE> v(4096);
        DWORD type = 0, size = DWORD(v.size());
        if (RegQueryValueExA(h, "NVPrinterInfo", nullptr, &type, v.data(), &size) != ERROR_SUCCESS || type != REG_BINARY)
            size = 0;
        RegCloseKey(h);
        v.resize(size);
        return v;
    }
    // P1's printer sheet on the synchronisation's test model, generation 2.
    UiData* sheet() {
        ui_ = FillUiData(open("P1"), nullptr, NV_UI_KIND_PRINTER);
        EXPECT_NE(ui_, nullptr);
        saved_ = ui_->pModel;
        DWORD size = 0;
        const BYTE* base = NVResourceBytes(NVUiModule(), 1, NV_RT_MODELINFO, &size);
        EXPECT_NE(base, nullptr);
        model_ = NVSyncTestModel(base, size, 1, 2);
        ui_->pModel = (NVModelInfo*)model_.data();
        return ui_;
    }

    std::string log_;
    std::unique_ptr<printersim::Simulator> sim_;
    UiData* ui_ = nullptr;
    NVModelInfo* saved_ = nullptr;
    std::vector<BYTE> model_;
};

TEST_F(OlderMonitor40, AsksThePrinterOnceAndLeavesTheValueTheSheetReads) {
    simulate({{"trays", "3"}, {"tray-codes", "14,13,30,-,-,-"}, {"memory", "48"}, {"duplex", "1"}});
    const std::string line = launch();
    EXPECT_EQ(line, "program=nvmonprog arg=/P arg=P1 arg=/O arg=127.0.0.1:" + std::to_string(sim_->Port()) +
                        " arg=/M arg=Delvo-A info=written");
    const std::vector<BYTE> v = value();
    ASSERT_EQ(v.size(), 48u + 3 * 4) << "three trays, no card entries";
    statmon::PrinterInfoHeader h;
    std::memcpy(&h, v.data(), sizeof h);
    EXPECT_EQ(h.format, 1u);
    EXPECT_EQ(h.trayCount, 3u);
    EXPECT_EQ(h.cardCount, 0u);
    EXPECT_EQ(h.memory, 48u * 1024);
    EXPECT_EQ(h.duplex, 1u);
    DWORD papers[3];
    std::memcpy(papers, v.data() + 48, sizeof papers);
    EXPECT_EQ(std::vector<DWORD>(papers, papers + 3), (std::vector<DWORD>{9, 8, 1}));

    // The sheet's synchronisation takes the printer's options from it.
    UiData* ui = sheet();
    NVDeviceProperty p;
    std::memcpy(&p, ui->pDevProp, sizeof p);
    p.Memory = 0;
    p.OptionBits &= ~NVPROP_DUPLEX_UNIT;
    ASSERT_EQ(_MakeProperty(ui, &p), 1);
    EXPECT_EQ(p.Memory, 48u * 1024);
    EXPECT_TRUE(p.OptionBits & NVPROP_DUPLEX_UNIT);
    ASSERT_GE(p.SourceRowCount, 3);
    const WORD rows[] = {p.SourceRows[0].SourceId, p.SourceRows[0].FormId, p.SourceRows[1].SourceId,
                         p.SourceRows[1].FormId,   p.SourceRows[2].SourceId, p.SourceRows[2].FormId};
    EXPECT_EQ(std::vector<WORD>(rows, rows + 6), (std::vector<WORD>{1, 9, 2, 8, 3, 1}));
}

TEST_F(OlderMonitor40, APrinterThatDoesNotAnswerLeavesNoValue) {
    const struct {
        const char* what;
        bool silent;   // a simulator that never answers, else nobody on the port
    } cases[] = {{"silent printer", true}, {"nobody listening", false}};
    for (const auto& c : cases) {
        if (c.silent) {
            simulate({}, true);
        } else {
            sim_.reset();
            printersim::Simulator probe(printersim::Options{});
            ASSERT_TRUE(probe.Start());
            const int port = probe.Port();
            probe.Stop();
            setPort("127.0.0.1:" + std::to_string(port));
        }
        std::remove(log_.c_str());
        const std::string line = launch();
        EXPECT_NE(line.find(" info=none"), std::string::npos) << c.what << ": " << line;
        EXPECT_TRUE(value().empty()) << c.what;
    }
}

}  // namespace
