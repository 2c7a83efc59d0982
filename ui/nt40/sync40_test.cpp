// Installed-option synchronisation: status replies of every record kind and
// both registry formats read into the device property of a test model with
// every table the writers use (sync40_test_model.h), refused readings that
// change nothing, the printer sheet's set-up, and the whole comparison
// against the printer simulator through the built channel library (written
// once, dialogs 1215 and 1216, refused models).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "delvo/platform_config.h"
#include "delvo/spooler_admin.h"
#include "delvo/testhooks.h"
#include "nt40.h"
#include "pages/uires.h"
#include "printersim.h"
#include "sest32.h"
#include "statmon/printer_info.h"
#include "sync40.h"
#include "sync40_test_model.h"
#include "ui_fixture.h"
#include "win/registry.h"

// The module table registered under the name N_SEST32.DLL for the sheet set-up test, which
// unregisters it again at its end.
const DelvoModuleTable* NVSest32ModuleTable();

namespace {

// What a reading left in the property.
struct Installed {
    std::vector<WORD> rows;      // source id, paper id per TrayForm entry
    // cards come from FontCards and optSources from OptSources. feeders is the list in bytes
    // 40-51. outTrays holds the property's OutputOptions and units its OutputTrays, so the names
    // cross over.
    std::vector<WORD> cards, optSources, feeders, outTrays, units;
    // Memory as the property stores it: a simulator memory of 32 reads back as 32 * 1024 in the
    // cases below.
    DWORD memory;
    // duplex is the NVPROP_DUPLEX_UNIT bit of OptionBits; hdd is the NVPROP_FLAG_HARDDISK bit of
    // Flags.
    bool duplex, hdd;
    // MultibinMode; the first test compares it only when the case expects a non-zero value.
    WORD multibin;
};

// A table of the test model, to change in place.
WORD* NVModelTableW(NVModelInfo* m, const NVTableRef& ref) { return const_cast<WORD*>(NVModelTable<WORD>(m, ref)); }

// Each list is cut to its array's size (10 rows, 5 cards, 5 sources, 5 feeders, 10 and 10), so a
// count out of range gives a shorter vector instead of a read past the property. Rows are
// flattened into pairs: a SourceRowCount of 3 gives six words.
Installed Read(const NVDeviceProperty& p) {
    Installed o;
    for (int i = 0; i < p.SourceRowCount && i < 10; ++i)
        o.rows.insert(o.rows.end(), {p.SourceRows[i].SourceId, p.SourceRows[i].FormId});
    o.cards.assign(p.FontCards, p.FontCards + std::min<WORD>(p.FontCardCount, 5));
    o.optSources.assign(p.OptSources, p.OptSources + std::min<WORD>(p.OptSourceCount, 5));
    WORD feeders[6];
    // Bytes 40-51 hold a count word and five ids, twelve bytes in all, which is exactly the six
    // words of feeders.
    std::memcpy(feeders, p.Reserved40, sizeof p.Reserved40);
    // feeders[0] is the count and the ids start at index 1: a count of 3 gives feeders[1..3].
    o.feeders.assign(feeders + 1, feeders + 1 + std::min<WORD>(feeders[0], 5));
    o.outTrays.assign(p.OutputOptions, p.OutputOptions + std::min<WORD>(p.OutputOptionCount, 10));
    o.units.assign(p.OutputTrays, p.OutputTrays + std::min<WORD>(p.OutputTrayCount, 10));
    o.memory = p.Memory;
    o.duplex = p.OptionBits & NVPROP_DUPLEX_UNIT;
    o.hdd = p.Flags & NVPROP_FLAG_HARDDISK;
    o.multibin = p.MultibinMode;
    return o;
}

// A key the simulator rejects records a non-fatal failure with its error, and the remaining pairs
// still apply.
printersim::Options Sim(std::initializer_list<std::pair<const char*, const char*>> settings) {
    printersim::Options o;
    for (auto [k, v] : settings) {
        std::string error;
        EXPECT_TRUE(printersim::SetOption(o, k, v, &error)) << error;
    }
    return o;
}

// SetUp makes the UI resource module current, selects the NT 4.0 generation, links the built
// channel library into a system32 folder under dir_, points the system directory there, starts the
// printer simulator and routes port P1 to it. TearDown undoes these steps.
class Sync40 : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        module_ = DelvoModuleFromTable("ui40sync.dll", NVUiResourceTable());
        ASSERT_NE(module_, nullptr);
        NVUiSetModule(module_);
        // The NT 4.0 generation is selected before any sheet record is built.
        NVSetGeneration(kNVGenNT40);
        // The channel library is the built stand-in, in the system folder.
        const std::string sys = dir_ + "/system32";
        mkdir(sys.c_str(), 0700);
        // DELVO_DRIVER_DIR must name the folder that holds VODAR.dll; the link takes the
        // upper-case name that the tests load by.
        ASSERT_EQ(symlink((std::string(getenv("DELVO_DRIVER_DIR")) + "/VODAR.dll").c_str(), (sys + "/VODAR.DLL").c_str()),
                  0);
        // The previous system directory is kept so that TearDown can put it back.
        oldSystem_ = delvo::config::SystemDirectory();
        delvo::config::SetSystemDirectory(delvo::config::ToWindowsPath(sys));
        // The simulator starts with default options; each test changes them through SetOptions.
        sim_ = std::make_unique<printersim::Simulator>(printersim::Options{});
        ASSERT_TRUE(sim_->Start());
        std::string error;
        // P1 points at the simulator's loopback port, so every channel request for P1 reaches it.
        ASSERT_TRUE(delvo::spooler::SetPort("P1", "127.0.0.1:" + std::to_string(sim_->Port()), &error)) << error;
    }
    void TearDown() override {
        // The idle hook is cleared first, so no dialog answering runs while the fixture is torn
        // down.
        DelvoSetIdleHook(nullptr, nullptr);
        if (ui_) {
            // pModel was pointed at model_'s bytes, which the fixture owns, so the record gets
            // back its own model before it is freed.
            ui_->pModel = saved_;
            FreeUiData(ui_);
        }
        sim_.reset();
        delvo::config::SetSystemDirectory(oldSystem_);
        // Clears module-load failures and removed exports that a test left behind.
        DelvoResetTestHooks();
        UiFixture::TearDown();
    }
    // The printer sheet's record of P1 (Delvo-A) on the test model.
    UiData* sheet(WORD feederRule = 1, WORD detectLevel = 3) {
        // The record is built once per test; later calls only swap in a new model.
        if (!ui_) {
            ui_ = FillUiData(open("P1"), nullptr, NV_UI_KIND_PRINTER);
            EXPECT_NE(ui_, nullptr);
            saved_ = ui_->pModel;
        }
        // Model 1 (Delvo-A) with the tables of the test model.
        DWORD size = 0;
        const BYTE* base = NVResourceBytes(NVUiModule(), 1, NV_RT_MODELINFO, &size);
        EXPECT_NE(base, nullptr);
        // model_ is rebuilt on every call, so changes a case makes to the model never carry into
        // the next call, and a pointer from an earlier call is no longer valid. detectLevel is the
        // generation the set-up cases vary: 2 reads the registry value, 3 the printer, and 0
        // offers no radios.
        model_ = NVSyncTestModel(base, size, feederRule, detectLevel);
        ui_->pModel = (NVModelInfo*)model_.data();
        return ui_;
    }
    // The expectation fails when P1 has no stored property; tests that expect none call
    // NVGetPrinterData themselves.
    NVDeviceProperty stored() {
        NVDeviceProperty p = {};
        EXPECT_TRUE(NVGetPrinterData(open("P1"), &p));
        return p;
    }
    // The registry value an older monitor leaves for P1.
    void storeValue(const std::vector<BYTE>& value) {
        HKEY h = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\NORVA\\Printers\\P1\\PrinterDriverData", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &h, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(h, "NVPrinterInfo", 0, REG_BINARY, value.data(), DWORD(value.size())), ERROR_SUCCESS);
        RegCloseKey(h);
    }

    UiData* ui_ = nullptr;
    NVModelInfo* saved_ = nullptr;
    std::vector<BYTE> model_;
    std::unique_ptr<printersim::Simulator> sim_;
    std::string oldSystem_;
};

// A format-1 value: the monitor's header, tray entries naming papers, 36-byte card entries.
std::vector<BYTE> Format1(std::vector<DWORD> trays, std::vector<std::pair<DWORD, std::string>> cards, DWORD memoryKB,
                          BYTE duplex) {
    statmon::PrinterInfoHeader h = {};
    h.headerSize = 48;
    h.format = 1;
    h.trayCount = DWORD(trays.size());
    h.trayOffset = 48;
    h.cardCount = DWORD(cards.size());
    // Cards follow the trays directly: three trays put the cards at 48 + 12 = 60.
    h.cardOffset = 48 + 4 * h.trayCount;
    h.memory = memoryKB;
    h.duplex = duplex;
    // The value is zero-filled, so three trays and three cards give 60 + 3 x 36 = 168 bytes, and
    // unused header fields and name tails stay zero.
    std::vector<BYTE> v(h.cardOffset + statmon::kCardEntrySize * cards.size(), 0);
    std::memcpy(v.data(), &h, sizeof h);
    std::memcpy(v.data() + 48, trays.data(), 4 * trays.size());
    for (size_t i = 0; i < cards.size(); ++i) {
        BYTE* e = v.data() + h.cardOffset + statmon::kCardEntrySize * i;
        std::memcpy(e, &cards[i].first, 4);
        // At most 31 characters are copied, so the zero fill always ends each name inside its
        // entry.
        std::memcpy(e + 4, cards[i].second.c_str(), std::min<size_t>(cards[i].second.size(), 31));
    }
    return v;
}

TEST_F(Sync40, EveryKindFillsItsTraysCardsAndUnits) {
    struct Case {
        const char* what;
        printersim::Options sim;
        WORD rule;
        Installed want;
    } cases[] = {
        {"kind 22, five trays, cards, output units, hard disk and duplex",
         Sim({{"kind", "0x22"}, {"trays", "5"}, {"tray-codes", "14,13,30,-,-,-"}, {"memory", "32"},
              {"card-codes", "5,255"}, {"output-tray", "1"}, {"output-type", "2"}, {"output-variant", "2"},
              {"hard-disk", "1"}, {"duplex", "1"}}),
         1,
         {{1, 9, 2, 8, 3, 1, 4, 9, 5, 9}, {5}, {3, 4, 5}, {517, 518, 512}, {2, 10}, {2, 9}, 32 * 1024, true, true, 4}},
        {"kind 21 keeps 0xFF as a card code; rule 3 puts 518 in 517's place",
         Sim({{"kind", "0x21"}, {"trays", "5"}, {"card-codes", "5,255"}, {"output-type", "3"}, {"output-variant", "1"}}),
         3,
         {{1, 9, 2, 9, 3, 9, 4, 9, 5, 9}, {5, 255}, {3, 4, 5}, {518, 512}, {}, {}, 16 * 1024, false, false, 2}},
        {"kind 22: a card only in slot B is listed once; rule 2 by capacities",
         Sim({{"kind", "0x22"}, {"trays", "3"}, {"card-codes", "255,7"}, {"output-type", "4"}, {"output-variant", "4"}}),
         2,
         {{1, 9, 2, 9, 3, 9}, {7}, {3}, {513}, {}, {}, 16 * 1024, false, false, 3}},
        {"kind 01: three trays, memory from byte 46, no output step",
         Sim({{"kind", "0x01"}, {"trays", "5"}, {"memory", "8"}, {"output-type", "1"}, {"duplex", "1"},
              {"card-codes", "0,9"}}),
         1,
         {{1, 9, 2, 9, 3, 9}, {9}, {3}, {512}, {}, {}, 8 * 1024, true, false, 0}},
        {"kind 02: four trays",
         Sim({{"kind", "0x02"}, {"trays", "5"}, {"memory", "12"}, {"card-codes", "0,0"}}),
         1,
         {{1, 9, 2, 9, 3, 9, 4, 9}, {}, {3, 4}, {517, 512}, {}, {}, 12 * 1024, false, false, 0}},
        // Tray 5 is known by key 216 only in kind 0x41, whose entries also
        // take the next free slot and count only trays with a source.
        {"kind 41: tray 5 by key 216 into the next free slot",
         Sim({{"kind", "0x41"}, {"capacities", "500,500,65535,65535,65535,500"}, {"tray-codes", "14,14,0,0,0,13"}}),
         1,
         {{1, 9, 2, 9, 6, 8}, {}, {6}, {}, {}, {}, 16 * 1024, false, false, 1}},
        // (its entry stays in slot 5, behind the three counted)
        {"kind 22: the same trays leave tray 5 at its own slot without a source",
         Sim({{"kind", "0x22"}, {"capacities", "500,500,65535,65535,65535,500"}, {"tray-codes", "14,14,0,0,0,13"}}),
         1,
         {{1, 9, 2, 9, 0, 0}, {}, {6}, {}, {}, {}, 16 * 1024, false, false, 1}},
    };
    // sheet(c.rule) builds a fresh model with the case's feeder rule. p starts as a copy of the
    // sheet's property, so fields the reply does not touch keep the stored defaults.
    for (const Case& c : cases) {
        UiData* ui = sheet(c.rule);
        NVDeviceProperty p;
        std::memcpy(&p, ui->pDevProp, sizeof p);
        // The simulator's status text for the case's options: the header and then the record in
        // hex pairs.
        const std::string reply = printersim::StatusReply(c.sim);
        ASSERT_EQ(NVReadStatusReplyText(ui, reply.data(), reply.size(), &p), 1) << c.what;
        const Installed got = Read(p);
        EXPECT_EQ(got.rows, c.want.rows) << c.what;
        EXPECT_EQ(got.cards, c.want.cards) << c.what;
        EXPECT_EQ(got.optSources, c.want.optSources) << c.what;
        EXPECT_EQ(got.feeders, c.want.feeders) << c.what;
        EXPECT_EQ(got.outTrays, c.want.outTrays) << c.what;
        EXPECT_EQ(got.units, c.want.units) << c.what;
        EXPECT_EQ(got.memory, c.want.memory) << c.what;
        EXPECT_EQ(got.duplex, c.want.duplex) << c.what;
        EXPECT_EQ(got.hdd, c.want.hdd) << c.what;
        // Cases that expect 0 leave MultibinMode unchecked.
        if (c.want.multibin) {
            EXPECT_EQ(got.multibin, c.want.multibin) << c.what;
        }
    }
}

// The model's flags and optional-unit word decide which steps write: a
// model without the option leaves the stored value as it was.
TEST_F(Sync40, ModelFlagsDecideWhatIsWritten) {
    // One reply reports every option; only the model changes between cases.
    const printersim::Options all = Sim({{"kind", "0x22"}, {"trays", "5"}, {"output-tray", "1"}, {"output-type", "2"},
                                         {"output-variant", "2"}, {"hard-disk", "1"}, {"duplex", "1"}});
    struct Case {
        const char* what;
        void (*change)(NVModelInfo*);
        std::vector<WORD> outTrays, units, feeders;
        bool duplex, hdd;
        WORD multibin;
    } cases[] = {
        {"every option", [](NVModelInfo*) {}, {2, 10}, {2, 9}, {517, 518, 512}, true, true, 4},
        {"no first output tray", [](NVModelInfo* m) { m->wModelFlags2 &= ~0x0002; }, {10}, {9}, {517, 518, 512},
         true, true, 4},
        {"no mailbox unit", [](NVModelInfo* m) { m->wModelFlags2 &= ~0x0001; }, {2}, {2}, {517, 518, 512}, true, true,
         7},
        {"duplex and hard disk not options",
         [](NVModelInfo* m) { m->wModelFlags4 &= ~0x0001, m->wModelFlags3 &= ~0x0008; }, {2, 10}, {2, 9},
         {517, 518, 512}, false, false, 4},
        {"no optional units", [](NVModelInfo* m) { m->multibinUnits.count = 0; }, {2, 10}, {}, {}, true, true, 4},
        {"tray 10 not listed", [](NVModelInfo* m) { NVModelTableW(m, m->optOutUnits)[4] = 11; }, {2}, {2},
         {517, 518, 512}, true, true, 4},
    };
    for (const Case& c : cases) {
        UiData* ui = sheet();
        // Each change hits a freshly built model, so the cases stay independent.
        c.change(ui->pModel);
        NVDeviceProperty p;
        std::memcpy(&p, ui->pDevProp, sizeof p);
        // The duplex bit and the hard-disk flag are cleared, and MultibinMode is set to 7. A step
        // the model skips therefore shows these preset values: the mailbox case expects 7, and the
        // case without those options expects false twice.
        p.OptionBits = 0;
        p.Flags &= ~NVPROP_FLAG_HARDDISK;
        p.MultibinMode = 7;
        const std::string reply = printersim::StatusReply(all);
        ASSERT_EQ(NVReadStatusReplyText(ui, reply.data(), reply.size(), &p), 1) << c.what;
        const Installed got = Read(p);
        EXPECT_EQ(got.outTrays, c.outTrays) << c.what;
        EXPECT_EQ(got.units, c.units) << c.what;
        EXPECT_EQ(got.feeders, c.feeders) << c.what;
        EXPECT_EQ(got.duplex, c.duplex) << c.what;
        EXPECT_EQ(got.hdd, c.hdd) << c.what;
        EXPECT_EQ(got.multibin, c.multibin) << c.what;
    }
}

TEST_F(Sync40, TrayEntriesNameTheFormOrNoAssignment) {
    UiData* ui = sheet();
    NVDeviceProperty p;
    std::memcpy(&p, ui->pDevProp, sizeof p);
    // Tray 1 reports a code of no paper: no assignment.
    const std::string reply = printersim::StatusReply(Sim({{"trays", "2"}, {"tray-codes", "13,77,-,-,-,-"}}));
    ASSERT_EQ(NVReadStatusReplyText(ui, reply.data(), reply.size(), &p), 1);
    // Tray 0 reports code 13 and gets that paper's form name.
    EXPECT_EQ(wstr(p.SourceRows[0].FormName), u"A3 297 x 420 mm");
    // A code of no paper gives FormId 0 together with the "No Assignment" name.
    EXPECT_EQ(p.SourceRows[1].FormId, 0);
    EXPECT_EQ(wstr(p.SourceRows[1].FormName), u"No Assignment");
}

TEST_F(Sync40, ACodeSetOfZerosKeepsTheStoredAssignments) {
    UiData* ui = sheet();
    NVDeviceProperty p;
    std::memcpy(&p, ui->pDevProp, sizeof p);
    // Snapshot of the first row's name, compared after the reading.
    const std::vector<BYTE> before(p.SourceRows[0].FormName, p.SourceRows[0].FormName + 32);
    const WORD count = p.SourceRowCount;
    const std::string reply = printersim::StatusReply(Sim({{"kind", "0x01"}, {"tray-codes", "0,0,0,0,0,0"}}));
    ASSERT_EQ(NVReadStatusReplyText(ui, reply.data(), reply.size(), &p), 1);
    EXPECT_EQ(p.SourceRowCount, count);
    EXPECT_EQ(std::vector<BYTE>(p.SourceRows[0].FormName, p.SourceRows[0].FormName + 32), before);
}

TEST_F(Sync40, DamagedRepliesAreRefusedAndChangeNothing) {
    UiData* ui = sheet();
    const std::string good = printersim::StatusReply(Sim({{"kind", "0x22"}, {"memory", "64"}}));
    std::string badDigit = good;
    // The header "@KWL STATUS CODE=" is 17 characters long, so index 17 + 2 * 40 is the first
    // digit of record byte 40.
    badDigit[17 + 2 * 40] = 'G';
    std::string oddKind = good;
    // The first pair is the record kind; 0x33 is no kind the reader knows.
    oddKind.replace(17, 2, "33");
    const struct {
        const char* what;
        std::string reply;
    } cases[] = {
        {"empty", ""},
        {"header only", "@KWL STATUS CODE="},
        {"another reply", "@KWL INFO ID MDL:Delvo-A;" + good.substr(25)},
        {"unknown kind", oddKind},
        {"a digit that is none", badDigit},
        {"ends one pair early", good.substr(0, 17 + 2 * 50)},
        {"kind 01 one pair short", printersim::StatusReply(Sim({{"kind", "0x01"}})).substr(0, 17 + 2 * 46)},
    };
    for (const auto& c : cases) {
        NVDeviceProperty p;
        // Every reading starts from the sheet's property, and a refusal must leave p byte for byte
        // as it was.
        std::memcpy(&p, ui->pDevProp, sizeof p);
        EXPECT_EQ(NVReadStatusReplyText(ui, c.reply.data(), c.reply.size(), &p), 0) << c.what;
        EXPECT_EQ(std::memcmp(&p, ui->pDevProp, sizeof p), 0) << c.what;
    }
}

TEST_F(Sync40, RegistryValuesOfBothFormats) {
    // Generation 2 with feeder rule 1.
    UiData* ui = sheet(1, 2);
    const DWORD card = 0x80010000u;
    // Format 1: paper ids 9 and 1 (codes 14, 30), 256 (no code), cards by name.
    std::vector<BYTE> f1 = Format1({0x00050009, 1, 256}, {{card, "User Defined Size"}, {card, "Unknown"}, {5, "No Assignment"}},
                                   48 * 1024 * 1024 / 1024, 1);
    NVDeviceProperty p;
    std::memcpy(&p, ui->pDevProp, sizeof p);
    // A header size of 48 with format 1 is recognised as format 1.
    ASSERT_EQ(NVBIDICheckVersionNVW2(f1.data(), f1.size()), 1);
    ASSERT_EQ(NVReadPrinterInfoValue(ui, f1.data(), f1.size(), &p), 1);
    Installed got = Read(p);
    // The third tray's paper 256 has no code, so its row gets FormId 0.
    EXPECT_EQ(got.rows, (std::vector<WORD>{1, 9, 2, 1, 3, 0}));
    // The header gave 48 * 1024 KB, and the property holds that same number.
    EXPECT_EQ(got.memory, 48u * 1024);
    EXPECT_EQ(got.cards, (std::vector<WORD>{302}));   // a name of no row is no card; flags not of a card skipped
    EXPECT_TRUE(got.duplex);
    EXPECT_EQ(got.optSources, (std::vector<WORD>{3}));

    // An all-zero card table says nothing about cards: the stored ones stay.
    std::memcpy(&p, ui->pDevProp, sizeof p);
    // A stored card 301 is preset to see whether the blank table clears it.
    p.FontCardCount = 1;
    p.FontCards[0] = 301;
    std::vector<BYTE> blank = Format1({9}, {{0, ""}, {0, ""}}, 0, 0);
    ASSERT_EQ(NVReadPrinterInfoValue(ui, blank.data(), blank.size(), &p), 1);
    EXPECT_EQ(Read(p).cards, (std::vector<WORD>{301}));

    // Format 2: a kind-0x21 record behind a 24-byte header, big-endian words.
    std::vector<uint8_t> record = printersim::StatusRecordBytes(
        Sim({{"kind", "0x21"}, {"memory", "300"}, {"trays", "3"}, {"output-type", "1"}, {"output-variant", "3"}}));
    // The 24-byte header of format 2: byte 0 is the header size and byte 4 the format version 1;
    // the raw record follows directly.
    std::vector<BYTE> f2(24, 0);
    f2[0] = 24;
    f2[4] = 1;
    f2.insert(f2.end(), record.begin(), record.end());
    std::memcpy(&p, ui->pDevProp, sizeof p);
    ASSERT_EQ(NVBIDICheckVersionNVW2(f2.data(), f2.size()), 2);
    ASSERT_EQ(NVReadPrinterInfoValue(ui, f2.data(), f2.size(), &p), 1);
    got = Read(p);
    // The simulator's memory of 300 arrives as 300 * 1024, as it does in a status reply.
    EXPECT_EQ(got.memory, 300u * 1024);
    EXPECT_EQ(got.rows, (std::vector<WORD>{1, 9, 2, 9, 3, 9}));
    EXPECT_EQ(got.outTrays, (std::vector<WORD>{3}));
    EXPECT_EQ(got.units, (std::vector<WORD>{7}));
    EXPECT_EQ(got.multibin, 1);

    // Offsets and counts that reach past the value, a short raw record, another kind.
    std::vector<BYTE> lying = f1;
    // Byte 28 is the header's card count: 200 entries of 36 bytes reach far past the value's end.
    lying[28] = 200;   // card count
    std::vector<BYTE> farTrays = f1;
    // Bytes 24-27 are the tray offset, here 0xFFFFFFF0, where offset plus count times size wraps
    // around a 32-bit sum.
    farTrays[24] = 0xF0, farTrays[25] = 0xFF, farTrays[26] = 0xFF, farTrays[27] = 0xFF;
    // One byte short of the full kind-0x21 record.
    std::vector<BYTE> shortRaw(f2.begin(), f2.end() - 1);
    std::vector<BYTE> otherKind = f2;
    // Byte 24 is the record's kind, the first byte after the header; format 2 here refuses 0x22.
    otherKind[24] = 0x22;
    for (const auto* v : {&lying, &farTrays, &shortRaw, &otherKind}) {
        std::memcpy(&p, ui->pDevProp, sizeof p);
        // Each damaged value is refused and leaves p unchanged.
        EXPECT_EQ(NVReadPrinterInfoValue(ui, v->data(), v->size(), &p), 0);
        EXPECT_EQ(std::memcmp(&p, ui->pDevProp, sizeof p), 0);
    }
}

TEST_F(Sync40, ModelFieldOfTheDeviceId) {
    const struct {
        const char* id;
        const char* model;
        int accepted;
    } cases[] = {
        {"MFG:Norva;MDL:Delvo-A;", "Delvo-A", 1},
        {"MFG:Norva;MDL:Delvo;", "Delvo-A", 1},                // the model word begins with it
        {"MFG:Norva;MDL:Delvo-B;MDL:Delvo-A;", "Delvo-A", 0},  // the first field decides
        {"MFG:Norva;MDL:Delvo-AX;", "Delvo-A", 0},
        {"MFG:Norva;CMD:KWL;", "Delvo-A", 1},                  // no model field
        {"MFG:Norva;MDL:Delvo-A", "Delvo-A", 1},               // cut short: the value runs to the end
        {"MFG:Norva;MDL:Delvo-B", "Delvo-A", 0},
        {"MDL:X;", "", 0},                                     // a driver name without a model word
    };
    // The length passed excludes the terminator, so a value that runs to the end of the ID is read
    // only as far as the given bytes.
    for (const auto& c : cases)
        EXPECT_EQ(NVBIDIModelAccepted(c.id, std::strlen(c.id), c.model), c.accepted) << c.id;
}

// The document's watch-the-job switch and the property's monitor-link bits
// belong to the NT 4.0 build: the settings model's validation, the document
// sheet and the conversions between generations carry them as they are.
TEST_F(Sync40, WatchJobAndMonitorLinkBitsOutliveValidationAndConversion) {
    // The watch switch, clear and set, must survive the document sheet's validation and a round
    // trip through the 3.51 size and back.
    for (WORD watch : {WORD(0), WORD(NVOPT_WATCH_JOB)}) {
        std::vector<BYTE> in = docDevmode("P1");
        NVPriv(DM(in))->OptionFlags = WORD((NVPriv(DM(in))->OptionFlags & ~NVOPT_WATCH_JOB) | watch);
        std::vector<BYTE> out = docDevmode("P1", DM(in));
        EXPECT_EQ(NVPriv(DM(out))->OptionFlags & NVOPT_WATCH_JOB, watch);
        std::vector<BYTE> old(NV_DEVMODE351_SIZE, 0), back(NV_DEVMODE40_SIZE, 0);
        LONG n = NV_DEVMODE351_SIZE;
        // n gives the size of the output buffer on entry.
        ASSERT_TRUE(DrvConvertDevMode((LPWSTR)u"P1", DM(out), DM(old), &n, CDM_CONVERT351));
        n = NV_DEVMODE40_SIZE;
        ASSERT_TRUE(DrvConvertDevMode((LPWSTR)u"P1", DM(old), DM(back), &n, CDM_CONVERT));
        EXPECT_EQ(NVPriv(DM(back))->OptionFlags & NVOPT_WATCH_JOB, watch);
    }
    // All four combinations of the two link bits are stored and read back through a new sheet
    // record.
    for (WORD bits : {WORD(0), WORD(NVPROP_FLAG_MANUAL_OPTIONS), WORD(NVPROP_FLAG_MONITOR3_FOUND),
                      WORD(NVPROP_FLAG_MANUAL_OPTIONS | NVPROP_FLAG_MONITOR3_FOUND)}) {
        NVDeviceProperty p = storeDefaultProperty("P1", 1);
        p.Flags = WORD((p.Flags & ~(NVPROP_FLAG_MANUAL_OPTIONS | NVPROP_FLAG_MONITOR3_FOUND)) | bits);
        ASSERT_TRUE(NVSetPrinterData(open("P1"), &p));
        UiData* ui = FillUiData(open("P1"), nullptr, NV_UI_KIND_PRINTER);
        ASSERT_NE(ui, nullptr);
        EXPECT_EQ(ui->pDevProp->Flags & (NVPROP_FLAG_MANUAL_OPTIONS | NVPROP_FLAG_MONITOR3_FOUND), bits);
        // Each record is freed at once; the fixture's ui_ is not involved.
        FreeUiData(ui);
    }
}

// The printer sheet's status-monitor set-up: which radios it offers, what
// the property's link bits become and whether the printer is asked.
TEST_F(Sync40, SheetSetUpByGenerationAndLinkBits) {
    // A case gives the monitor generation, whether the served file lists a monitor, the link bits
    // before, the expected option radios (1 shown, 2 automatic), the bits after, and whether a
    // reading was made.
    const WORD kManual = NVPROP_FLAG_MANUAL_OPTIONS, kFound = NVPROP_FLAG_MONITOR3_FOUND;
    struct Case {
        WORD level;
        bool served;
        WORD flagsBefore;
        BYTE optInfo;
        WORD flagsAfter;
        bool asked;
    } cases[] = {
        {2, false, 0, 3, 0, true},
        {2, false, kManual, 3, kManual, false},
        {3, false, 0, 1, kManual, false},                  // no generation-3 monitor for the printer
        {3, true, 0, 3, kFound, true},                     // found the first time: from the printer
        {3, true, kManual, 3, kFound, true},
        {3, true, kManual | kFound, 3, kManual | kFound, false},   // the user's choice stays
        {3, true, kFound, 3, kFound, true},
        {0, true, 0, 0, kManual, false},
    };
    DelvoRegisterModule("N_SEST32.DLL", NVSest32ModuleTable());
    // The simulator and the registry value both report 64 MB, so a reading of either generation
    // turns Memory into 64 * 1024.
    sim_->SetOptions(Sim({{"memory", "64"}}));
    storeValue(Format1({9}, {}, 64 * 1024, 0));
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.level) + (c.served ? " served " : " ") + std::to_string(c.flagsBefore);
        if (c.served) {
            // A served-file entry for every printer makes a generation-3 monitor known; without
            // the file none is found.
            ASSERT_TRUE(sest32::WriteServedFile({{"*", {"info.ini", "mon.exe", "pref.exe", "doc.exe", "setup.exe"}}}));
        } else {
            unlink((dir_ + "/" + sest32::kServedFile).c_str());
        }
        // Any earlier case's stored property is replaced, so a later NVGetPrinterData finds data
        // only when the set-up wrote it.
        storeProperty("P1", "none", 4);   // no property of ours stored
        UiData* ui = sheet(1, c.level);
        ui->pDevProp->Flags = WORD((ui->pDevProp->Flags & ~(kManual | kFound)) | c.flagsBefore);
        // 4096 marks Memory; it changes only when a reading happened.
        ui->pDevProp->Memory = 4096;
        // Only the automatic radio is preset, so the level-0 case expecting 0 shows that the
        // set-up cleared it.
        ui->bOptInfoFlags = 0x02;
        _SetNVW(ui, nullptr);
        EXPECT_EQ(ui->bOptInfoFlags, c.optInfo) << what;
        EXPECT_EQ(ui->pDevProp->Flags & (kManual | kFound), c.flagsAfter) << what;
        EXPECT_EQ(ui->pDevProp->Memory, c.asked ? 64u * 1024 : 4096u) << what;
        NVDeviceProperty p = {};
        // The printer data exists exactly when a reading was made.
        EXPECT_EQ(NVGetPrinterData(open("P1"), &p), c.asked) << what;
    }
    // Unregisters the module so that later tests do not see it.
    DelvoRegisterModule("N_SEST32.DLL", nullptr);
}

// ---- the whole comparison against the simulator ------------------------------------------------

// A dialog of this test titled "Norva" (other processes' windows are seen too).
HWND OwnDialog() {
    // "#32770" is the system dialog class; the process check skips other programs' windows with
    // the same title.
    HWND h = FindWindowA("#32770", "Norva");
    DWORD process = 0;
    return h && GetWindowThreadProcessId(h, &process) && process == GetCurrentProcessId() ? h : nullptr;
}

// Answers dialog 1216 while it is up, noting that it was shown with 1215 still open.
struct Dialogs {
    int errors = 0;
    int waitingSeen = 0;
    static BOOL Idle(void* self) {
        auto* d = (Dialogs*)self;
        HWND error = GetActiveWindow();
        if (!error || !GetDlgItem(error, NV_IDC_COMM_ERROR_TEXT))
            return FALSE;
        ++d->errors;
        // Dialog 1215 still being open while 1216 is up is counted in waitingSeen.
        HWND first = OwnDialog();
        if (first && GetDlgItem(first, NV_IDC_CHECKING_TEXT))
            ++d->waitingSeen;
        // IDOK closes the modal error dialog, so NVBIDICompareAndModify can go on and return.
        SendMessageA(error, WM_COMMAND, IDOK, 0);
        return TRUE;
    }
};

TEST_F(Sync40, ASecondIdenticalReadingWritesNothing) {
    sim_->SetOptions(Sim({{"kind", "0x22"}, {"trays", "3"}, {"memory", "64"}, {"hard-disk", "1"}}));
    UiData* ui = sheet();
    Dialogs d;
    DelvoSetIdleHook(&Dialogs::Idle, &d);
    // The first reading writes the printer data, and no error dialog appears.
    ASSERT_EQ(NVBIDICompareAndModify(ui), 1);
    EXPECT_EQ(OwnDialog(), nullptr);   // 1215 is gone
    EXPECT_EQ(d.errors, 0);
    NVDeviceProperty first = stored();
    EXPECT_EQ(first.Memory, 64u * 1024);
    EXPECT_TRUE(first.Flags & NVPROP_FLAG_HARDDISK);
    // The written record equals the sheet's property byte for byte.
    EXPECT_EQ(std::memcmp(&first, ui->pDevProp, sizeof first), 0);

    // Mark the stored record behind the sheet's back: an identical second
    // reading must leave it alone.
    first.Reserved894[0] = 0x5A;
    ASSERT_TRUE(NVSetPrinterData(open("P1"), &first));
    ASSERT_EQ(NVBIDICompareAndModify(ui), 1);
    EXPECT_EQ(stored().Reserved894[0], 0x5A);
    EXPECT_EQ(OwnDialog(), nullptr);
}

TEST_F(Sync40, CommunicationFailuresShowTheErrorAndWriteNothing) {
    // An eight-byte channel entry the library's test export accepts; the case comment gives what
    // it lacks.
    const BYTE noListedChannel[8] = {0x02, 0x00, 0x01, 0x10, 0x00, 0x00, 1, 0};   // kind 0x10010002 without 0x0004
    struct Case {
        const char* what;
        printersim::Options sim;
        bool noChannel;
        bool port;
        int errors;
    } cases[] = {
        {"the printer is another model", Sim({{"model", "Delvo-B"}}), false, true, 1},
        {"no channel with the status attribute", {}, true, true, 1},
        {"no printer on the port", {}, false, false, 1},
        {"a reply that is no status (no message)", Sim({{"reply", "@KWL STATUS CODE=22ZZ"}}), false, true, 0},
    };
    for (const Case& c : cases) {
        sim_->SetOptions(c.sim);
        // Port 1 on loopback has no simulator, so the channel cannot reach a printer.
        if (!c.port) {
            ASSERT_TRUE(delvo::spooler::SetPort("P1", "127.0.0.1:1"));
        }
        // The same library the code under test loads, opened to reach its test export
        // DelvoVodarSetChannels; it is released at the end of the loop.
        HMODULE vodar = LoadLibraryA((delvo::config::SystemDirectory() + "\\VODAR.DLL").c_str());
        ASSERT_NE(vodar, nullptr);
        auto setChannels = (void (*)(const void*, int))(void*)GetProcAddress(vodar, "DelvoVodarSetChannels");
        ASSERT_NE(setChannels, nullptr);
        if (c.noChannel)
            setChannels(noListedChannel, 1);
        UiData* ui = sheet();
        NVDeviceProperty before;
        std::memcpy(&before, ui->pDevProp, sizeof before);
        Dialogs d;
        DelvoSetIdleHook(&Dialogs::Idle, &d);
        // Each failure returns 0.
        EXPECT_EQ(NVBIDICompareAndModify(ui), 0) << c.what;
        DelvoSetIdleHook(nullptr, nullptr);
        EXPECT_EQ(d.errors, c.errors) << c.what;
        // Each error dialog counted must have been shown while dialog 1215 was still open; the
        // refused reply shows neither.
        EXPECT_EQ(d.waitingSeen, c.errors) << c.what;
        EXPECT_EQ(OwnDialog(), nullptr) << c.what;
        // The sheet's property is untouched, and no printer data is stored.
        EXPECT_EQ(std::memcmp(&before, ui->pDevProp, sizeof before), 0) << c.what;
        NVDeviceProperty p = {};
        EXPECT_FALSE(NVGetPrinterData(open("P1"), &p)) << c.what;
        // setChannels(nullptr, -1) restores the library's usual channel list before the next case.
        setChannels(nullptr, -1);
        FreeLibrary(vodar);
        // The port is pointed back at the simulator for the next case.
        ASSERT_TRUE(delvo::spooler::SetPort("P1", "127.0.0.1:" + std::to_string(sim_->Port())));
    }
}

TEST_F(Sync40, NoLibraryOrNoWaitingDialogMeansNoTalk) {
    UiData* ui = sheet();
    Dialogs d;
    DelvoSetIdleHook(&Dialogs::Idle, &d);
    // A library that fails to load, and then one without QBGetStatus, each return 0 without
    // showing an error dialog.
    DelvoFailModuleLoad("VODAR.DLL", TRUE);
    EXPECT_EQ(NVBIDICompareAndModify(ui), 0);
    DelvoFailModuleLoad("VODAR.DLL", FALSE);
    DelvoRemoveExport("VODAR.DLL", "QBGetStatus");
    EXPECT_EQ(NVBIDICompareAndModify(ui), 0);
    DelvoResetTestHooks();
    EXPECT_EQ(d.errors, 0);
    EXPECT_EQ(OwnDialog(), nullptr);
    // A library without the waiting dialog's template never asks the printer.
    NVUiSetModule(module_ = DelvoModuleFromTable("models-only.dll", NVModelResourceTable()));
    EXPECT_EQ(NVBIDICompareAndModify(ui), 0);
    EXPECT_EQ(sim_->RequestCount(), 0);
    NVDeviceProperty p = {};
    EXPECT_FALSE(NVGetPrinterData(open("P1"), &p));
}

TEST_F(Sync40, GenerationTwoReadsTheUsersValue) {
    UiData* ui = sheet(1, 2);
    // No value: nothing to do.
    EXPECT_EQ(NVBIDICompareAndModify(ui), 1);
    NVDeviceProperty p = {};
    EXPECT_FALSE(NVGetPrinterData(open("P1"), &p));
    // Two trays with paper 8 and 96 MB; the second row's FormId becomes 8.
    storeValue(Format1({8, 8}, {}, 96 * 1024, 0));
    EXPECT_EQ(NVBIDICompareAndModify(ui), 1);
    p = stored();
    EXPECT_EQ(p.Memory, 96u * 1024);
    EXPECT_EQ(p.SourceRows[1].FormId, 8);
    // A damaged value fails and changes nothing.
    storeValue({48, 0, 0, 0, 1, 0, 0, 0, 9});
    EXPECT_EQ(NVBIDICompareAndModify(ui), 0);
    EXPECT_EQ(stored().Memory, 96u * 1024);
}

TEST_F(Sync40, WaitingDialogShowsTheTextOfTheSheetsLanguage) {
    for (BOOL local : {FALSE, TRUE}) {
        UiData* ui = sheet();
        // bLocalLang picks the text: TRUE gives the Portuguese set, FALSE the English.
        ui->bLocalLang = local;
        HWND h = NVDlgMessage1(NV_DLG_CHECKING, ui);
        ASSERT_NE(h, nullptr);
        WCHAR text[128] = {};
        GetDlgItemTextW(h, NV_IDC_CHECKING_TEXT, text, 128);
        EXPECT_EQ(wstr(text), local ? u"A verificar estado da impressora. É favor aguardar..."
                                    : u"Checking Printer Status, Please wait...");
        // Dialog 1215 is modeless, so the test destroys it itself.
        DestroyWindow(h);
    }
}

}  // namespace
