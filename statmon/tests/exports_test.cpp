/*
 * Drives the monitor module's exported C entry points, looked up by name through the MonitorTest
 * fixture, against the printer simulator and the monitor's registry key. Each test first sets
 * simulator options with SetSim and registry values with SetMonitorDword, then opens a channel and
 * calls the exports. It checks their return codes and out-parameters, and what they leave in the
 * registry, such as ComStatus and the stored Status bytes. Query wraps PrGetStatusB with a fixed
 * kind, no module handle and the watched printer, so most tests vary only channel, kind and
 * enableErr.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "monitor_fixture.h"
#include "option_card.h"
#include "qbapi.h"

using namespace statmon_test;

namespace {

using GetStatusFn = int (*)(HMODULE, int, int, int*, int*, int*, int*, const char*, const char*, int, const char*,
                            int*);
using SendFn = int (*)(int, int, int, int*, int);
using GetDataFn = int (*)(int, int, int, int*, void**);
using SelectFn = int (*)(int, const statmon::QBChannelEntry*, int, int*, int*, int*);
using EnumFn = int (*)(HMODULE, int*, char*, int*);
using DefaultsFn = int (*)(const char*, const char*, const char*);

// Fields start at sentinels, so an output the export does not write keeps its starting value;
// UnknownPrinterKeyKeepsStNum relies on stNum staying -1.
struct Status {
    int result = -99, stNum = -1, real = -1, sound = -1, popup = -1, printing = -1;
};

class Exports : public MonitorTest {
protected:
    void SetUp() override {
        MonitorTest::SetUp();
        // The test stops at once if the status export is missing, since every test here calls
        // through getStatus_.
        getStatus_ = Export<GetStatusFn>(statmon_, "PrGetStatusB");
        ASSERT_NE(getStatus_, nullptr);
    }

    Status Query(int channel, int kind = 0x10010002, int enableErr = 0, const char* name = kPrinter) {
        Status s;
        s.stNum = -1;
        s.result = getStatus_(nullptr, kind, channel, &s.stNum, &s.real, &s.sound, &s.popup, name, "", enableErr,
                              "id", &s.printing);
        return s;
    }

    std::string StoredStatus() {
        // Reads the raw Status bytes the monitor stored under its key; an absent value gives an
        // empty string.
        statmon::CRegistryKey key(HKEY_CURRENT_USER, kMonitorKey);
        DWORD size = 0;
        auto text = key.QueryBinary("Status", &size);
        return text ? std::string(text.get(), size) : std::string();
    }

    GetStatusFn getStatus_ = nullptr;
};

TEST_F(Exports, EachPrinterStateMapsToItsClassesAndNotification) {
    // The Notify values are keyed by three-digit status numbers. Ready has stNum 1 with "001" = 0
    // and shows no popup; toner-low has stNum 7 with "007" = 3 and popup 3. In every row sound is
    // 1 exactly where popup is non-zero, with sound enabled.
    SetMonitorDword("", "SoundNotifyEnable", 1);
    SetMonitorDword("\\Notify", "002", 1);
    SetMonitorDword("\\Notify", "007", 3);
    SetMonitorDword("\\Notify", "013", 1);
    SetMonitorDword("\\Notify", "001", 0);
    struct Case {
        const char* state;
        int code, stNum, printing, popup, sound;
    } cases[] = {
        {"ready", 1000, 1, 0, 0, 0},       {"printing", 1003, 1, 1, 0, 0},   {"warming-up", 1001, 2, 0, 1, 1},
        {"sleeping", 1002, 999, 0, 0, 0},  {"offline", 1013, 12, 0, 1, 1},   {"toner-low", 2001, 7, 0, 3, 1},
        {"toner-empty", 4001, 8, 0, 1, 1}, {"paper-out", 4002, 6, 0, 1, 1},  {"paper-jam", 4008, 5, 0, 1, 1},
        {"cover-open", 4010, 3, 0, 1, 1},
    };
    int ch = OpenChannel();
    ASSERT_NE(ch, 0);
    for (const auto& c : cases) {
        SetSim("state", c.state);
        Status s = Query(ch);
        EXPECT_EQ(s.result, 1) << c.state;
        EXPECT_EQ(s.real, c.code) << c.state;
        EXPECT_EQ(s.stNum, c.stNum) << c.state;
        EXPECT_EQ(s.printing, c.printing) << c.state;
        EXPECT_EQ(s.popup, c.popup) << c.state;
        EXPECT_EQ(s.sound, c.sound) << c.state;
        // Each successful query sets ComStatus to 1 and stores the reply bytes exactly as the
        // simulator built them.
        EXPECT_EQ(MonitorDword("ComStatus"), 1u) << c.state;
        EXPECT_EQ(StoredStatus(), printersim::StatusReply(sim_->CurrentOptions())) << c.state;
    }
}

// The same warning code while printing: the first query notifies (stNum 13, popup 1), the second
// still reports the code and printing but gives popup and sound 0.
TEST_F(Exports, RepeatedWarningWhilePrintingIsNotNotifiedAgain) {
    SetMonitorDword("", "SoundNotifyEnable", 1);
    SetMonitorDword("\\Notify", "013", 1);
    SetSim("state", "printing");
    SetSim("code", "2005");
    int ch = OpenChannel();
    Status first = Query(ch);
    EXPECT_EQ(first.stNum, 13);
    EXPECT_EQ(first.popup, 1);
    Status second = Query(ch);
    EXPECT_EQ(second.result, 1);
    EXPECT_EQ(second.real, 2005);
    EXPECT_EQ(second.printing, 1);
    EXPECT_EQ(second.popup, 0);
    EXPECT_EQ(second.sound, 0);
}

// With no reply the class is 11 with code 0 and ComStatus 0, and Notify "011" = 1 makes it pop up;
// with enableErr 1 the class becomes 14 and ComStatus 4.
TEST_F(Exports, SilentPrinterGivesTheErrorClass) {
    SetMonitorDword("", "SoundNotifyEnable", 1);
    SetMonitorDword("\\Notify", "011", 1);
    SetSim("silent", "1");
    int ch = OpenChannel(150);
    Status s = Query(ch);
    EXPECT_EQ(s.result, 1);
    EXPECT_EQ(s.stNum, 11);
    EXPECT_EQ(s.real, 0);
    EXPECT_EQ(s.popup, 1);
    EXPECT_EQ(MonitorDword("ComStatus"), 0u);
    s = Query(ch, 0x10010002, 1);
    EXPECT_EQ(s.stNum, 14);
    EXPECT_EQ(MonitorDword("ComStatus"), 4u);
}

TEST_F(Exports, GarbageRepliesAreFailedQueries) {
    const std::string full = printersim::StatusReply(printersim::Options{});
    const char* replies[] = {
        "@KWL STATUS CODE=22",                                   // short
        "@KWL STATUS CODE=",                                     // header only
        "@KWL STATUS CODE=22ZZ",                                 // non-hex
        "@KWL STATUS CODE=21",                                   // wrong format byte
        "HELLO PRINTER",                                         // wrong header
        "@KWL STATUS",                                           // shorter than the header
    };
    int ch = OpenChannel();
    SetSim("state", "paper-out");
    ASSERT_EQ(Query(ch).real, 4002);
    const std::string good = StoredStatus();
    // For each malformed reply the call still returns 1 but reports class 11, code 0 and ComStatus
    // 0, and the stored Status keeps the paper-out reply.
    for (const char* r : replies) {
        SetSim("reply", r);
        Status s = Query(ch);
        EXPECT_EQ(s.result, 1) << r;
        EXPECT_EQ(s.stNum, 11) << r;
        EXPECT_EQ(s.real, 0) << r;
        EXPECT_EQ(MonitorDword("ComStatus"), 0u) << r;
        EXPECT_EQ(StoredStatus(), good) << r;
    }
    // The full reply cut anywhere inside the record never decodes.
    for (size_t n = 17; n < statmon::kStatusReplyMinLen; n += 13) {
        // Prefixes of 17, 30, 43 and onward bytes, all below the minimum record length.
        SetSim("reply", full.substr(0, n));
        EXPECT_EQ(Query(ch).stNum, 11) << n;
    }
}

TEST_F(Exports, OtherChannelKindsAndTheDebugSource) {
    // Kind 0x10000004 on an open channel gives the error class 11.
    Status s = Query(OpenChannel(), 0x10000004);
    EXPECT_EQ(s.result, 1);
    EXPECT_EQ(s.stNum, 11);
    // Channel 0 reads the debug value; missing, it is an error status.
    s = Query(0);
    EXPECT_EQ(s.result, 1);
    EXPECT_EQ(s.stNum, 11);
    printersim::Options o;
    o.state = "cover-open";
    std::string reply = printersim::StatusReply(o);
    // Channel 0 reads the Status value under the debug key in HKEY_LOCAL_MACHINE; a cover-open
    // reply there maps to 4010 and class 3, as on a live channel.
    statmon::CRegistryKey debug(HKEY_LOCAL_MACHINE, statmon::kDebugKey, true);
    ASSERT_TRUE(debug.SetBinary("Status", reply.data(), DWORD(reply.size())));
    s = Query(0);
    EXPECT_EQ(s.result, 1);
    EXPECT_EQ(s.real, 4010);
    EXPECT_EQ(s.stNum, 3);
}

TEST_F(Exports, UnknownPrinterKeyKeepsStNum) {
    int ch = OpenChannel();
    // For a printer the monitor does not watch the call returns 1 and code 0 but leaves stNum
    // untouched.
    Status s = Query(ch, 0x10010002, 0, "Not-Watched");
    EXPECT_EQ(s.result, 1);
    EXPECT_EQ(s.stNum, -1);
    EXPECT_EQ(s.real, 0);
}

TEST_F(Exports, ChannelLibraryMissing) {
    int ch = OpenChannel();
    // With the channel library failing to load, status still returns 1 while real and sound read
    // -1; send returns 0 without setting sent, the data export returns 1 and the start export 1.
    DelvoFailModuleLoad("VODAR.DLL", TRUE);
    Status s;
    s.result = getStatus_(nullptr, 0x10010002, ch, &s.stNum, &s.real, &s.sound, &s.popup, kPrinter, "", 0, "",
                          &s.printing);
    EXPECT_EQ(s.result, 1);
    EXPECT_EQ(s.real, -1);
    EXPECT_EQ(s.sound, -1);
    int sent = 0;
    EXPECT_EQ(Export<SendFn>(statmon_, "PrSendPrnData")(0, 0, ch, &sent, 0), 0);
    EXPECT_EQ(sent, 0);
    int state = 5;
    void* reply = nullptr;
    EXPECT_EQ(Export<GetDataFn>(statmon_, "PrGetPrnData")(0, 0, ch, &state, &reply), 1);
    EXPECT_EQ(Export<int (*)(const char*, const char*, const char*, const char*, const char*)>(
                  statmon_, "PrStartQTM_D")(kPrinter, "", "Delvo-A", "", "res.dll"),
              1);
}

TEST_F(Exports, OptionCardsTravelAndComeBack) {
    SetSim("card-a", "FONT CARD");
    SetSim("card-b", "NET");
    auto send = Export<SendFn>(statmon_, "PrSendPrnData");
    auto get = Export<GetDataFn>(statmon_, "PrGetPrnData");
    int ch = OpenChannel();
    int sent = 0;
    // Channel 0 is refused by both exports with -1. A send sets the flag to 1; the data export
    // then returns state 0 and a reply that ParseOptionCardReply splits into the two card names.
    EXPECT_EQ(send(0, 0, 0, &sent, 0), -1);
    EXPECT_EQ(send(0, 0, ch, &sent, 0), 0);
    EXPECT_EQ(sent, 1);
    int state = 7;
    void* reply = nullptr;
    EXPECT_EQ(get(0, 0, 0, &state, &reply), -1);
    EXPECT_EQ(get(0, 0, ch, &state, &reply), 0);
    EXPECT_EQ(state, 0);
    ASSERT_NE(reply, nullptr);
    const char* text = static_cast<const char*>(reply);
    char a[260], b[260];
    EXPECT_EQ(statmon::ParseOptionCardReply(a, b, text, std::strlen(text)), 1);
    EXPECT_STREQ(a, "FONT CARD");
    EXPECT_STREQ(b, "NET");
    // The flag already set: nothing is sent, so nothing comes back and the
    // caller's buffer stays.
    EXPECT_EQ(send(0, 0, ch, &sent, 0), 0);
    EXPECT_EQ(get(0, 0, ch, &state, &reply), 0);
    EXPECT_EQ(reply, static_cast<const void*>(text));
    // A second reply replaces (and frees) the first.
    sent = 0;
    SetSim("card-a", "");
    EXPECT_EQ(send(0, 0, ch, &sent, 0), 0);
    EXPECT_EQ(get(0, 0, ch, &state, &reply), 0);
    ASSERT_NE(reply, nullptr);
    text = static_cast<const char*>(reply);
    EXPECT_EQ(statmon::ParseOptionCardReply(a, b, text, std::strlen(text)), 1);
    EXPECT_STREQ(a, "");
    EXPECT_EQ(LocalFree(reply), nullptr);
}

TEST_F(Exports, ChannelsAreEnumeratedAndSelected) {
    auto getChannels = Export<int (*)(int, const char*, void*, int*)>(vodar_, "QBGetAvailableChannel");
    int size = 0;
    // Two calls: a null buffer gets -4 and the size in bytes, from which the entry count is size /
    // sizeof entry; an unknown printer gets -3.
    ASSERT_EQ(getChannels(1, kPrinter, nullptr, &size), -4);
    std::vector<statmon::QBChannelEntry> list(size_t(size) / sizeof(statmon::QBChannelEntry));
    int count = getChannels(1, kPrinter, list.data(), &size);
    ASSERT_GT(count, 0);
    auto select = Export<SelectFn>(statmon_, "PrSelectChan");
    int kind = 0, second = 9, third = 9;
    // On success PrSelectChan returns 0, writes the chosen kind and zeroes the second and third
    // outputs.
    EXPECT_EQ(select(0, list.data(), count, &kind, &second, &third), 0);
    EXPECT_EQ(kind, 0x10010002);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(third, 0);
    EXPECT_EQ(getChannels(1, "No-Such-Printer", nullptr, &size), -3);

    struct Case {
        const char* what;
        std::vector<statmon::QBChannelEntry> list;
        int result, kind;
    } cases[] = {
        {"no kind qualifies", {{0x10000004, 4, 1}, {4, 0, 2}}, 0, -5},
        {"kind 4 with the bit", {{4, 0x0004, 3}, {0x10010002, 4, 1}}, 0, 4},
        {"first kind 4 lacks the bit", {{4, 0, 1}, {4, 4, 2}, {0x10000003, 4, 3}}, 0, 0x10000003},
        {"tagged kind last", {{0x2000001, 4, 1}}, 0, 0x2000001},
        {"empty list", {}, 1, -5},
    };
    for (const auto& c : cases) {
        // kind starts at -5 and second at 9 each round, so a row expecting -5 shows nothing was
        // chosen and the other outputs were left alone; only the empty list returns 1.
        kind = -5, second = 9, third = 9;
        EXPECT_EQ(select(0, c.list.data(), int(c.list.size()), &kind, &second, &third), c.result) << c.what;
        EXPECT_EQ(kind, c.kind) << c.what;
        EXPECT_EQ(second, c.kind == -5 ? 9 : 0) << c.what;
    }
}

TEST_F(Exports, NotificationItemsComeFromTheResourceLibrary) {
    // String 1000 holds "3" and strings 1001 to 1003 the item names, each coming back with its
    // class. At the end the export returns non-zero and resets index to 0; an index past the end,
    // 5, does the same and returns 1.
    static const DelvoString strings[] = {{1000, u"3"}, {1001, u"Paper out"}, {1002, u"No reply"},
                                          {1003, u"Error"}};
    static const DelvoModuleTable table = {nullptr, 0, nullptr, 0, strings, 4, nullptr};
    DelvoRegisterModule("QTMRES.DLL", &table);
    HMODULE res = LoadLibraryA("QTMRES.DLL");
    ASSERT_NE(res, nullptr);
    auto enumItem = Export<EnumFn>(statmon_, "PrEnumItem");
    int index = 0, cls = -1;
    char name[260];
    std::vector<std::pair<std::string, int>> got;
    while (enumItem(res, &index, name, &cls) == 0) got.emplace_back(name, cls);
    EXPECT_EQ(index, 0);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], std::make_pair(std::string("Paper out"), 2));
    EXPECT_EQ(got[1], std::make_pair(std::string("No reply"), 11));
    EXPECT_EQ(got[2], std::make_pair(std::string("Error"), 14));
    index = 5;
    EXPECT_EQ(enumItem(res, &index, name, &cls), 1);
    EXPECT_EQ(index, 0);
    FreeLibrary(res);
    DelvoRegisterModule("QTMRES.DLL", nullptr);
}

TEST_F(Exports, DefaultSettingsAreWrittenFromTheProfile) {
    std::string profile = dir_ + "/model.ini";
    std::ofstream(profile) << "[Delvo-A]\nSoundNotifyEnable=1\nMaxCaset=2\nITEMNUM=2\nITEM000=1\nITEM005=0\n";
    auto defaults = Export<DefaultsFn>(statmon_, "SetRegDefaultValue");
    // A key that does not exist gives 1. The second call writes each value in the profile;
    // TrayIconEnable, absent from it, reads 0, and ITEM000 and ITEM005 land under Notify as "000"
    // and "005".
    EXPECT_EQ(defaults(profile.c_str(), "Delvo-A", "software\\Norva\\QTM3\\QTMData\\Missing"), 1);
    EXPECT_EQ(defaults(profile.c_str(), "Delvo-A", kMonitorKey), 0);
    EXPECT_EQ(MonitorDword("SoundNotifyEnable"), 1u);
    EXPECT_EQ(MonitorDword("TrayIconEnable"), 0u);
    EXPECT_EQ(MonitorDword("MaxCaset"), 2u);
    EXPECT_EQ(MonitorDword("MaxIC"), 0xDEADu);
    statmon::CRegistryKey notify(HKEY_CURRENT_USER, std::string(kMonitorKey) + "\\Notify");
    EXPECT_EQ(notify.QueryDword("000", 9), 1u);
    EXPECT_EQ(notify.QueryDword("005", 9), 0u);
    // Notify exists now: the values are written again, the result says so.
    std::ofstream(profile) << "[Delvo-A]\nSoundNotifyEnable=0\nITEMNUM=2\n";
    EXPECT_EQ(defaults(profile.c_str(), "Delvo-A", kMonitorKey), 3);
    EXPECT_EQ(MonitorDword("SoundNotifyEnable"), 0u);
}

TEST_F(Exports, DefaultSettingsReportMissingItems) {
    std::string profile = dir_ + "/model.ini";
    auto defaults = Export<DefaultsFn>(statmon_, "SetRegDefaultValue");
    std::ofstream(profile) << "[Delvo-A]\nITEM001=1\n";
    // Without ITEMNUM the result is 4; with Notify deleted and ITEMNUM=3 but one ITEM line, it is
    // 5.
    EXPECT_EQ(defaults(profile.c_str(), "Delvo-A", kMonitorKey), 4);
    RegDeleteKeyA(HKEY_CURRENT_USER, (std::string(kMonitorKey) + "\\Notify").c_str());
    std::ofstream(profile) << "[Delvo-A]\nITEMNUM=3\nITEM001=1\n";
    EXPECT_EQ(defaults(profile.c_str(), "Delvo-A", kMonitorKey), 5);
}

}  // namespace

namespace {

TEST_F(Exports, TheModuleCarriesItsProductVersion) {
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA("statmon.dll", &handle);
    ASSERT_GT(size, 0u);
    std::vector<uint8_t> data(size);
    ASSERT_TRUE(GetFileVersionInfoA("statmon.dll", handle, size, data.data()));
    void* p = nullptr;
    UINT len = 0;
    // The translation entry holds the language in its low word and the code page in its high word;
    // together they name the string block that holds ProductVersion.
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", &p, &len));
    DWORD translation;
    std::memcpy(&translation, p, 4);
    char sub[64];
    std::snprintf(sub, sizeof sub, "\\StringFileInfo\\%04X%04X\\ProductVersion", translation & 0xFFFF,
                  translation >> 16);
    ASSERT_TRUE(VerQueryValueA(data.data(), sub, &p, &len));
    EXPECT_STREQ(static_cast<const char*>(p), "3.10");
}

}  // namespace

namespace {

TEST_F(Exports, ChannelLibraryStandInAnswersDeviceIdAndPaths) {
    auto deviceId = Export<int (*)(int, const char*, char*, int*)>(vodar_, "QBGetDeviceID");
    int size = 0;
    // A null buffer gets -4 and the size; the filled call returns that size, and an unknown
    // printer gets -3.
    ASSERT_EQ(deviceId(1, kPrinter, nullptr, &size), -4);
    std::string id(size_t(size), '\0');
    EXPECT_EQ(deviceId(1, kPrinter, id.data(), &size), size);
    EXPECT_NE(id.find("MDL:Delvo-A;"), std::string::npos) << id;
    EXPECT_EQ(deviceId(1, "No-Such-Printer", nullptr, &size), -3);
    // A network path finds the printer by its last part.
    int ch = qbOpen_(0, "\\\\server\\Delvo-A", 0x10010002);
    ASSERT_NE(ch, 0);
    EXPECT_EQ(qbOpen_(1, kPrinter, 4), 0);
    EXPECT_EQ(Query(ch).real, 1000);
    EXPECT_EQ(qbClose_(ch), 0);
    EXPECT_EQ(qbClose_(ch), -16);
    Status s = Query(ch);
    EXPECT_EQ(s.stNum, 11);
}

}  // namespace
