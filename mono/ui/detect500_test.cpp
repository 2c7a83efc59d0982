// Installed-option detection: against the printer simulator over the
// bidirectional library for each record kind, and from both forms of the
// older monitor's registry value.
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "delvo/spooler_admin.h"
#include "dialogs500_fixture.h"
#include "printersim.h"
#include "win/registry.h"

namespace {

// Each test gets its own system folder holding a link to the built bidirectional library and a
// running printer simulator; the contexts made by printer() talk to that simulator.
class Detect500 : public DialogFixture500 {
protected:
    void SetUp() override {
        // The base fixture runs first because the system folder is built inside its dir_.
        DialogFixture500::SetUp();
        // The bidirectional library is the built stand-in, in the system folder.
        const std::string sys = dir_ + "/system32";
        mkdir(sys.c_str(), 0700);
        // DELVO_DRIVER_DIR must name the folder of the built library; the link is made under the
        // upper-case name that detection loads.
        ASSERT_EQ(symlink((std::string(getenv("DELVO_DRIVER_DIR")) + "/VODAR.dll").c_str(), (sys + "/VODAR.DLL").c_str()), 0);
        // The previous system folder is kept so TearDown can put it back.
        oldSystem_ = delvo::config::SystemDirectory();
        delvo::config::SetSystemDirectory(delvo::config::ToWindowsPath(sys));
        sim_ = std::make_unique<printersim::Simulator>(printersim::Options{});
        ASSERT_TRUE(sim_->Start());
    }
    void TearDown() override {
        // The simulator is stopped before the system folder is restored, and the base fixture is
        // torn down last, in the reverse order of SetUp.
        sim_.reset();
        delvo::config::SetSystemDirectory(oldSystem_);
        DialogFixture500::TearDown();
    }

    // Model W2 (newer monitor) on the simulator, with sources of the tray
    // keys, stacked feeders 516/517, two font cards (status codes 5 and 6)
    // and output units 371 and 372.
    NVUiContext500* printer(const std::string& name = "W2") {
        // The printer's port is pointed at the simulator on the loopback address, so detection on
        // this context reaches the simulator.
        EXPECT_TRUE(delvo::spooler::SetPort(name, "127.0.0.1:" + std::to_string(sim_->Port())));
        NVUiContext500* c = context(name, NV500_CREATE_DEVICE);
        EXPECT_NE(c, nullptr);
        if (!c)
            return nullptr;
        // The grower appends blocks to the model record; add and words return a WORD handle that
        // is stored in the record's list fields below.
        ModelGrower g = grow(c);
        auto rows = [&](std::initializer_list<std::pair<WORD, WORD>> sources) {
            // Each row takes 16 bytes of an NVSourceRow500 and sets only its source id and string
            // key.
            std::vector<BYTE> b;
            for (auto [id, key] : sources) {
                NVSourceRow500 r = {};
                r.sourceId = id;
                r.stringId = key;
                b.insert(b.end(), (BYTE*)&r, (BYTE*)&r + 16);
            }
            return g.add(b.data(), b.size());
        };
        // Sources 1 and 3 carry tray keys 126 and 120; source 7 uses key 999 and does not appear
        // among the detected slots in the kind 0x21 test.
        const WORD std1 = rows({{1, 126}, {3, 120}, {7, 999}});
        const WORD f516 = rows({{21, 122}}), f517 = rows({{22, 123}});
        const WORD groups = g.words({1, 250, 3, std1, 1, 3, 7});
        const WORD feeders = g.words({516, 251, 1, f516, 21, 517, 251, 1, f517, 22});
        const WORD units = g.words({371, 310, 1, 0, 301, 372, 311, 4, 0, 302, 303, 304, 305});
        // Card 401 answers to status code 5 and card 402 to status code 6, so the simulator's card
        // codes "5,6" map to both cards.
        const NVCardRow500 cards[2] = {{401, 0, 251, 5}, {402, 0, 250, 6}};
        const WORD cardList = g.add(cards, sizeof cards);
        NVModelInfo500* m = g.head();
        m->miSourceGroupCount = 1, m->miSourceGroups = groups;
        m->miFeederCount = 2, m->miFeederList = feeders, m->miFeederStyle = 1;
        m->miOutUnitCount = 2, m->miOutUnits = units;
        m->miCardACount = 2, m->miCardAList = cardList, m->miCardSlots = 2;
        // The model allows duplex and does not rule out a hard disk, so those readings are not
        // masked by the model.
        m->miFlags78 |= NV500_F78_DUPLEX;
        m->miFlags79 &= ~NV500_F79_NO_HARDDISK;
        install(c, g);
        // Without this bit detection never asks the printer, as the last part of
        // NoSuitableChannelAndNoRightsMeanNoTalk checks.
        c->deviceProperty->dpOptionFlags |= NV500_PROP_AUTO_UPDATE;
        c->flags |= NV500_CTX_MONITOR3;
        return c;
    }
    void set(std::initializer_list<std::pair<const char*, const char*>> options) {
        // Each call starts from default options, so options from an earlier set() do not carry
        // over.
        printersim::Options o;
        for (auto [k, v] : options) {
            std::string error;
            ASSERT_TRUE(printersim::SetOption(o, k, v, &error)) << error;
        }
        sim_->SetOptions(o);
    }
    DeviceProperty500 stored(NVUiContext500* c) {
        DeviceProperty500 p = {};
        // A return of 0 means the property was found in the printer data.
        EXPECT_EQ(NVReadPrinterData(c->printer, NV500_PROPERTY_VALUE, &p), 0);
        return p;
    }
    static WORD slotSource(const DeviceProperty500& p, int i) {
        NVSourceSlot500 s;
        // The slot is copied out before its field is read.
        std::memcpy(&s, &p.dpSourceSlots[i], sizeof s);
        return s.wSourceId;
    }
    static WORD slotPaper(const DeviceProperty500& p, int i) {
        NVSourceSlot500 s;
        std::memcpy(&s, &p.dpSourceSlots[i], sizeof s);
        return s.wPaper;
    }
    std::unique_ptr<printersim::Simulator> sim_;
    std::string oldSystem_;
};

TEST_F(Detect500, Kind21FillsEveryStepAndWritesThePrinterData)
{
    NVUiContext500* c = printer();
    set({{"kind", "0x21"}, {"model", "Delvo-B"}, {"memory", "32"}, {"trays", "4"}, {"card-codes", "5,6"},
         {"output-tray", "1"}, {"output-type", "3"}, {"output-variant", "3"}, {"duplex", "1"}});
    // A successful reading returns 1.
    ASSERT_EQ(NVBidiDetectOptions(c), 1);
    const DeviceProperty500& p = *c->deviceProperty;
    // Memory is reported in kilobytes: "32" becomes 32 × 1024 = 32768.
    EXPECT_EQ(+p.dpMemory, 32768u);
    // Four trays give four slots: sources 1 and 3 from the standard group, then 21 and 22 from
    // feeders 516 and 517.
    ASSERT_EQ(+p.dpSourceSlotCount, 4);
    EXPECT_EQ(+p.dpSourceTotal, 4);
    const WORD sources[4] = {1, 3, 21, 22};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(slotSource(p, i), sources[i]) << i;
        EXPECT_EQ(slotPaper(p, i), 9) << i;   // paper code 14 is A4
    }
    EXPECT_EQ(+p.dpCardCountA, 2);
    EXPECT_EQ(+p.dpCardIdsA[0], 401);
    EXPECT_EQ(+p.dpCardIdsA[1], 402);
    EXPECT_EQ(+p.dpOptSourceCount, 2);
    EXPECT_EQ(+p.dpFeederCount, 2);
    EXPECT_EQ(+p.dpFeederIds[1], 517);
    EXPECT_EQ(+p.dpOutTrayCount, 2);
    EXPECT_EQ(+p.dpOutTrayIds[0], 301);
    EXPECT_EQ(+p.dpOutTrayIds[1], 303);
    EXPECT_EQ(+p.dpOutUnitIds[0], 371);
    EXPECT_EQ(+p.dpOutUnitIds[1], 372);
    EXPECT_EQ(+p.dpMailboxMode, 2);
    EXPECT_TRUE(p.dpOptionFlags & NV500_PROP_DUPLEX);
    const DeviceProperty500 back = stored(c);
    // The property stored in the printer data matches the one in memory byte for byte.
    EXPECT_EQ(std::memcmp(&back, &p, sizeof p), 0);
    // After a successful reading the library is no longer bound, unlike after a refusal.
    EXPECT_EQ(c->bidiModule, nullptr);
}

TEST_F(Detect500, KindsReadTheirOwnTraysCardsAndHardDisk)
{
    struct Case {
        const char* kind;
        int slots;
        bool hdd;
        WORD cards;
    } cases[] = {
        {"0x01", 3, false, 2},   // 0xFF goes to the card lookup: a card of no row, counted
        {"0x02", 4, false, 2},
        {"0x22", 4, true, 0},    // 0xFF is no card
        {"0x41", 4, true, 0},
    };
    // A fresh context is made for each case, so no case sees another's property.
    for (const Case& k : cases) {
        NVUiContext500* c = printer();
        set({{"kind", k.kind}, {"model", "Delvo-B"}, {"memory", "8"}, {"trays", "5"}, {"hard-disk", "1"},
             {"capacities", "500,500,500,500,65535,65535"}});
        ASSERT_EQ(NVBidiDetectOptions(c), 1) << k.kind;
        const DeviceProperty500& p = *c->deviceProperty;
        // With five trays, kind 0x01 yields three slots and the other kinds four.
        EXPECT_EQ(+p.dpSourceSlotCount, k.slots) << k.kind;
        EXPECT_EQ((p.dpOptionFlags & NV500_PROP_HARDDISK) != 0, k.hdd) << k.kind;
        EXPECT_EQ(+p.dpCardCountA, k.cards) << k.kind;
        EXPECT_EQ(+p.dpMemory, 8192u) << k.kind;
    }
}

TEST_F(Detect500, EveryTrayCodeZeroKeepsTheSlots)
{
    NVUiContext500* c = printer();
    // A slot is set beforehand so that its survival shows the all-zero tray codes left the list
    // untouched.
    c->deviceProperty->dpSourceSlotCount = 1;
    c->deviceProperty->dpSourceSlots[0].wSourceId = 77;
    set({{"kind", "0x21"}, {"model", "Delvo-B"}, {"memory", "64"}, {"tray-codes", "0,0,0,0,0,0"}});
    ASSERT_EQ(NVBidiDetectOptions(c), 1);
    EXPECT_EQ(slotSource(*c->deviceProperty, 0), 77);
    // Memory is still taken from the reply: 64 × 1024 = 65536.
    EXPECT_EQ(+c->deviceProperty->dpMemory, 65536u);
}

TEST_F(Detect500, RefusedReadingsWriteNothing)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> options;
    } cases[] = {
        {"another model", {{"model", "Delvo-X"}}},
        {"short reply", {{"model", "Delvo-B"}, {"reply", "@KWL STATUS CODE=2100"}}},
        {"not hexadecimal", {{"model", "Delvo-B"}, {"reply", "@KWL STATUS CODE=21" + std::string(100, 'Z')}}},
        {"unknown kind", {{"model", "Delvo-B"}, {"reply", "@KWL STATUS CODE=33" + std::string(100, '0')}}},
        {"a device ID without MDL:", {{"device-id", "MFG:Norva;CMD:KWL,TAVLIN;CLS:PRINTER;"}}},
    };
    for (const Case& k : cases) {
        NVUiContext500* c = printer();
        // A copy taken before detection, compared byte for byte afterwards.
        const DeviceProperty500 before = *c->deviceProperty;
        printersim::Options o;
        for (auto [n, v] : k.options)
            ASSERT_TRUE(printersim::SetOption(o, n, v, nullptr)) << n;
        sim_->SetOptions(o);
        // A refused reading returns 2.
        EXPECT_EQ(NVBidiDetectOptions(c), 2) << k.what;
        EXPECT_EQ(std::memcmp(&before, c->deviceProperty, sizeof before), 0) << k.what;
        DeviceProperty500 none = {};
        // Nothing was stored for this context, so a nonzero read shows the refusal wrote nothing
        // to the printer data.
        EXPECT_NE(NVReadPrinterData(c->printer, NV500_PROPERTY_VALUE, &none), 0) << k.what;
        EXPECT_NE(c->bidiModule, nullptr);   // bound until the context ends
    }
}

TEST_F(Detect500, ModelWordsTheDeviceIdMayCarry)
{
    // The printer's model word, a shorter start of it, an empty one, one
    // without its closing ";", a later field after another model's: each
    // is this model (the NT generation takes the first field only).
    for (const char* id : {"MFG:Norva;MDL:Delvo-B;", "MDL:Delvo;CLS:PRINTER;", "MDL:;", "CMD:KWL;MDL:Delvo-B",
                           "MDL:Delvo-X;MDL:Delvo-B;"}) {
        NVUiContext500* c = printer();
        set({{"device-id", id}, {"memory", "32"}});
        EXPECT_EQ(NVBidiDetectOptions(c), 1) << id;
        EXPECT_EQ(+c->deviceProperty->dpMemory, 32768u) << id;
    }
}

TEST_F(Detect500, NoSuitableChannelAndNoRightsMeanNoTalk)
{
    NVUiContext500* c = printer();
    set({{"model", "Delvo-B"}});
    // The library is loaded from the fixture's system folder to reach its test export for setting
    // channels.
    HMODULE vodar = LoadLibraryA((delvo::config::SystemDirectory() + "\\VODAR.DLL").c_str());
    ASSERT_NE(vodar, nullptr);
    auto setChannels = reinterpret_cast<void (*)(const void*, int)>(
        reinterpret_cast<void*>(GetProcAddress(vodar, "DelvoVodarSetChannels")));
    ASSERT_NE(setChannels, nullptr);
    const BYTE entries[16] = {0x02, 0x00, 0x01, 0x10, 0x00, 0, 0, 0, 0x04, 0, 0, 0, 0x02, 0, 0, 0};
    setChannels(entries, 2);   // the right kind without flag bit 2, and kind 4 without it either
    // With neither entry usable, detection refuses with 2.
    EXPECT_EQ(NVBidiDetectOptions(c), 2);
    setChannels(nullptr, -1);
    FreeLibrary(vodar);

    // Without the automatic update bit the printer is never asked.
    NVUiContext500* quiet = printer();
    quiet->deviceProperty->dpOptionFlags &= ~NV500_PROP_AUTO_UPDATE;
    // The request count is taken beforehand; an unchanged count afterwards proves the printer was
    // not asked, while detection still returns 1.
    const int requests = sim_->RequestCount();
    EXPECT_EQ(NVBidiDetectOptions(quiet), 1);
    EXPECT_EQ(sim_->RequestCount(), requests);

    // A library that cannot be bound: 0.
    NVUiContext500* unbound = printer();
    // With QBGetStatus gone the library cannot be bound: detection returns 0 and leaves bidiModule
    // null.
    DelvoRemoveExport("VODAR.DLL", "QBGetStatus");
    EXPECT_EQ(NVBidiDetectOptions(unbound), 0);
    EXPECT_EQ(unbound->bidiModule, nullptr);
}

// ---- the older monitor's value ------------------------------------------------------------------------
class Registry500 : public Detect500 {
protected:
    void write(const std::string& printer, const std::vector<BYTE>& value) {
        HKEY key = nullptr;
        // The value is written under HKEY_CURRENT_USER at
        // Software\NORVA\Printers\<printer>\PrinterDriverData as the binary value NVPrinterInfo.
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, ("Software\\NORVA\\Printers\\" + printer + "\\PrinterDriverData").c_str(),
                                  0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, "NVPrinterInfo", 0, REG_BINARY, value.data(), DWORD(value.size()));
        RegCloseKey(key);
    }
    static void put32(std::vector<BYTE>& v, size_t at, DWORD x) { std::memcpy(v.data() + at, &x, 4); }
};

// The first form lays out header words 48 and 1, a tray count and offset at 20 and 24, a card
// count and offset at 28 and 32, memory 16384 at 36, and 1 at 44. The tests place tray entries 4
// bytes apart and card entries 36 bytes apart.
std::vector<BYTE> Format1(DWORD trays, DWORD trayAt, DWORD cards, DWORD cardAt, size_t size)
{
    std::vector<BYTE> v(size, 0);
    auto put = [&](size_t at, DWORD x) { std::memcpy(v.data() + at, &x, 4); };
    put(0, 48), put(4, 1), put(8, 300), put(20, trays), put(24, trayAt), put(28, cards), put(32, cardAt);
    put(36, 16384), put(44, 1);
    return v;
}

TEST_F(Registry500, FormatOneTraysCardsMemoryAndDuplex)
{
    NVUiContext500* c = printer("W1");
    // The model is given the older monitor's kind, so the value written below is what detection
    // reads.
    c->modelRecord->miMonitorKind = 2;
    // Two trays at offset 48 and two 36-byte cards at offset 56 need 56 + 72 = 128 bytes.
    std::vector<BYTE> v = Format1(2, 48, 2, 56, 56 + 72);
    put32(v, 48, 9);
    put32(v, 52, 256);   // the user size: no paper
    put32(v, 56, 0x80010000u);
    std::memcpy(v.data() + 60, "Paper feeder", 12);   // the name of card 401's string
    put32(v, 92, 0x80010000u);
    std::memcpy(v.data() + 96, "No such card", 12);   // no row: no card, still a reading
    write("W1", v);
    ASSERT_EQ(NVBidiDetectOptions(c), 1);
    const DeviceProperty500& p = *c->deviceProperty;
    EXPECT_EQ(+p.dpMemory, 16384u);
    EXPECT_EQ(+p.dpSourceSlotCount, 2);
    EXPECT_EQ(slotPaper(p, 0), 9);
    EXPECT_EQ(slotPaper(p, 1), 0);   // the user size is no paper of the model
    // Only the named card is counted; the unknown name adds nothing and does not refuse the
    // reading.
    EXPECT_EQ(+p.dpCardCountA, 1);
    EXPECT_EQ(+p.dpCardIdsA[0], 401);
    EXPECT_TRUE(p.dpOptionFlags & NV500_PROP_DUPLEX);
}

TEST_F(Registry500, FormatTwoAndLyingValues)
{
    NVUiContext500* c = printer("W1");
    c->modelRecord->miMonitorKind = 2;
    // The second form is a 24-byte header whose first word is 24, followed by a 51-byte raw
    // record.
    std::vector<BYTE> v(24 + 51, 0);
    put32(v, 0, 24);
    put32(v, 4, 1);
    BYTE* r = v.data() + 24;
    // The record starts with the reply kind 0x21.
    r[0] = 0x21;
    r[4] = 0, r[5] = 48;                 // memory, big-endian
    r[33] = 0xF4, r[34] = 0x01;          // capacity 500, little-endian
    for (size_t at : {35, 37, 48, 12, 16})
        r[at] = r[at + 1] = 0xFF;
    r[39] = 30;                          // letter
    r[43] = r[44] = 0xFF;
    r[24] = 1, r[25] = 1, r[26] = 1;
    write("W1", v);
    ASSERT_EQ(NVBidiDetectOptions(c), 1);
    const DeviceProperty500& p = *c->deviceProperty;
    // The big-endian memory word 48 gives 48 × 1024.
    EXPECT_EQ(+p.dpMemory, 48u * 1024);
    EXPECT_EQ(+p.dpSourceSlotCount, 1);
    EXPECT_EQ(slotPaper(p, 0), 1);
    EXPECT_EQ(+p.dpCardCountA, 0);
    EXPECT_EQ(+p.dpMailboxMode, 1);

    // Taken once after the good reading; each refused value below must leave exactly these values.
    const DeviceProperty500 before = *c->deviceProperty;
    std::vector<std::vector<BYTE>> lies = {
        Format1(2, 4000, 0, 56, 64),             // tray table beyond the value
        Format1(0x40000000, 48, 0, 48, 64),      // a count whose table cannot fit
        Format1(1, 48, 3, 52, 60),               // cards beyond the value
        {24, 0, 0, 0, 1, 0, 0, 0},               // raw form without its record
        std::vector<BYTE>(v.begin(), v.begin() + 60),   // raw record cut short
        {7, 0, 0, 0, 1, 0, 0, 0},                // another header
    };
    for (size_t i = 0; i < lies.size(); ++i) {
        write("W1", lies[i]);
        // Every lying value is refused with 2 and leaves the property unchanged.
        EXPECT_EQ(NVBidiDetectOptions(c), 2) << i;
        EXPECT_EQ(std::memcmp(&before, c->deviceProperty, sizeof before), 0) << i;
    }
}

// The fuzz target's seeds go through the readers as the target hands them.
TEST_F(Registry500, FuzzSeedsReadOrAreRefused)
{
    NVUiContext500* c = printer("W2");
    // The seeds are read from the folder next to this source file.
    const std::filesystem::path dir = std::filesystem::path(__FILE__).parent_path() / "detect500_fuzz_seeds";
    int read = 0, seeds = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string b = ss.str();
        ASSERT_FALSE(b.empty());
        ++seeds;
        // Each seed reads into a copy of the context's property, so seeds do not affect one
        // another and the context stays unchanged.
        DeviceProperty500 p = *c->deviceProperty;
        // The first byte chooses the reader just as the fuzz target does: even selects the reply,
        // odd selects the value.
        const int r = (b[0] & 1) == 0 ? NVReadStatusReply500(b.data() + 1, b.size() - 1, &p, c)
                                      : NVReadPrinterInfoValue500((const BYTE*)b.data() + 1, b.size() - 1, &p, c);
        read += r;
        // Even a refused seed must keep the slot count within the 10 slots.
        EXPECT_LE(+p.dpSourceSlotCount, 10) << e.path();
    }
    EXPECT_GE(seeds, 6);
    EXPECT_EQ(read, 4);   // two replies and two values read; the short reply and the lying value refused
}

}  // namespace
