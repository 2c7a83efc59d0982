/*
 * Drives the statmon library's idle status query and its helpers against the fixture's simulated
 * printer, private store and registry keys. The tests cover where the CROS value in the driver key
 * sends the printer-information record, failures that must leave the caller's record as it was,
 * stored status and ComStatus values, printer-key lookup, the notification decision, and the
 * choice of a language section and its sounds from the model profile. They also cover
 * shared-memory window tables, channel choice and QB API binding, the debug-log switch, tagged
 * replies, the printing marker and the start of the monitor window. Each IdleQuery test starts
 * with the app state reset and the driver key path taken from the spooler's model. Test hooks such
 * as DelvoFailModuleLoad stay active until DelvoResetTestHooks runs, which the base fixture does
 * in TearDown.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

#include "app.h"
#include "debug_log.h"
#include "language.h"
#include "monitor_fixture.h"
#include "notify.h"
#include "printer_info.h"
#include "qbapi.h"
#include "requests.h"
#include "delvo/platform_config.h"
#include "delvo/shell_record.h"

using namespace statmon_test;
using namespace statmon;

namespace {

// Adds the driver key and registry helpers on top of MonitorTest, so every test here has a
// channel-ready printer and a known driver key path.
class IdleQuery : public MonitorTest {
protected:
    void SetUp() override {
        MonitorTest::SetUp();
        // App state is cleared before the driver key is derived, so a path left by an earlier test
        // cannot satisfy the check that follows.
        ResetApp();
        ASSERT_TRUE(SetDriverKeyFromPrinter(kPrinter));
        EXPECT_EQ(App().driverKeyPath, std::string(kDriverKeyPrefix) + delvo::spooler::FindPrinter(kPrinter)->model);
    }
    void TearDown() override {
        // App state and the language choice are cleared before the base TearDown unloads the
        // libraries and deletes the temporary directory, so the next test chooses its language
        // section again.
        ResetApp();
        ResetLanguageChoice();
        MonitorTest::TearDown();
    }
    // Writes CROS into the driver key under HKEY_LOCAL_MACHINE, opening it for writing, so the
    // next query decides from this value where the record is published.
    void SetCros(DWORD cros) {
        CRegistryKey driver(HKEY_LOCAL_MACHINE, App().driverKeyPath, true);
        ASSERT_TRUE(driver.SetDword("CROS", cros));
    }
    // The out parameter gives the byte count of the binary value, and an absent value gives an
    // empty vector, so tests can compare the size directly.
    std::vector<uint8_t> InfoValue(HKEY root, const std::string& path, const char* name) {
        CRegistryKey key(root, path);
        DWORD size = 0;
        auto data = key.QueryBinary(name, &size);
        if (!data) return {};
        return std::vector<uint8_t>(data.get(), data.get() + size);
    }
};

TEST_F(IdleQuery, PublishesThePrinterInformationWhereCrosSays) {
    SetSim("trays", "3");
    SetSim("memory", "32");
    SetSim("duplex", "1");
    SetSim("paper", "30");
    // The same value names are checked under a per-user key and a machine-wide key; which one is
    // written depends on CROS.
    const std::string userKey = "Software\\Norva\\Printers\\Delvo-A\\PrinterDriverData";
    const std::string machineKey = "System\\CurrentControlSet\\Control\\Print\\Printers\\Delvo-A\\PrinterDriverData";
    int ch = OpenChannel();
    StatusRecord rec{};

    // CROS 3 publishes under the user key; the record is a 48-byte header, one 4-byte entry per
    // tray (3 here) and one 36-byte entry per card (2 here, from the last argument).
    SetCros(3);
    ASSERT_EQ(QueryIdleStatus(ch, &rec, kPrinter, 10, 0, 0, "Delvo-A", nullptr, 3, 2), 1);
    EXPECT_EQ(rec.statusCode, 1000);
    auto info = InfoValue(HKEY_CURRENT_USER, userKey, "NVPrinterInfo2");
    ASSERT_EQ(info.size(), 48u + 4 * 3 + 36 * 2);
    PrinterInfoHeader h;
    std::memcpy(&h, info.data(), sizeof h);
    EXPECT_EQ(h.trayCount, 3u);
    EXPECT_EQ(h.memory, 32u * 1024);
    EXPECT_EQ(h.duplex, 1u);
    uint32_t tray = 0;
    // The third 4-byte tray entry starts 8 bytes past the header.
    std::memcpy(&tray, info.data() + 48 + 8, 4);
    EXPECT_EQ(tray, 1u);  // letter
    // The device ID is stored without a terminator, so it is 7 bytes for "Delvo-A", and
    // NVDeviceIDSize agrees.
    EXPECT_EQ(InfoValue(HKEY_CURRENT_USER, userKey, "NVDeviceID"), std::vector<uint8_t>({'D', 'e', 'l', 'v', 'o', '-', 'A'}));
    CRegistryKey user(HKEY_CURRENT_USER, userKey);
    EXPECT_EQ(user.QueryDword("NVPrinterInfoSize", 0), info.size());
    EXPECT_EQ(user.QueryDword("NVDeviceIDSize", 0), 7u);

    // CROS 1 publishes under the machine key; with one card the record is 48 + 12 + 36 bytes.
    SetCros(1);
    ASSERT_EQ(QueryIdleStatus(ch, &rec, kPrinter, 10, 0, 0, "Delvo-A", nullptr, 3, 1), 1);
    EXPECT_EQ(InfoValue(HKEY_LOCAL_MACHINE, machineKey, "NVPrinterInfo2").size(), 48u + 12 + 36);

    // CROS 2 and a printer addressed by path: nothing is written.
    SetCros(2);
    SetSim("trays", "1");
    ASSERT_EQ(QueryIdleStatus(ch, &rec, kPrinter, 10, 0, 0, "Delvo-A", nullptr, 3, 1), 1);
    SetCros(3);
    ASSERT_EQ(QueryIdleStatus(ch, &rec, kPrinter, 10, 1, 0, "Delvo-A", nullptr, 3, 0), 1);
    EXPECT_EQ(InfoValue(HKEY_CURRENT_USER, userKey, "NVPrinterInfo2").size(), 48u + 12 + 72);
}

// The status code is preset to 77 so the test shows that a failed query does not touch the record:
// a too-short reply and a silent printer (150 ms timeout) give -1, and a VODAR load failure gives
// -2.
TEST_F(IdleQuery, FailuresLeaveTheRecord) {
    int ch = OpenChannel(150);
    StatusRecord rec{};
    rec.statusCode = 77;
    SetSim("reply", "@KWL STATUS CODE=22");
    EXPECT_EQ(QueryIdleStatus(ch, &rec, kPrinter, 10, 0, 0, "Delvo-A", nullptr, 3, 2), -1);
    EXPECT_EQ(rec.statusCode, 77);
    SetSim("silent", "1");
    EXPECT_EQ(QueryIdleStatus(ch, &rec, kPrinter, 10, 0, 0, "Delvo-A", nullptr, 3, 2), -1);
    DelvoFailModuleLoad("VODAR.DLL", TRUE);
    EXPECT_EQ(QueryIdleStatus(ch, &rec, kPrinter, 10, 0, 0, "Delvo-A", nullptr, 3, 2), -2);
    EXPECT_EQ(rec.statusCode, 77);
}

TEST_F(IdleQuery, StoredStatusAndComStatus) {
    // With nothing stored, the known printer reads ComStatus 2 and an unknown printer reads 1.
    EXPECT_EQ(ReadComStatus(kPrinter, ""), 2u);
    EXPECT_EQ(ReadComStatus("Unknown", ""), 1u);
    WriteComStatus(kPrinter, "", 3);
    EXPECT_EQ(ReadComStatus(kPrinter, ""), 3u);
    StatusRecord rec{};
    // ReadStatus returns 0 when no status is stored, -1 when the stored bytes are not a status
    // reply, and 1 after decoding a stored simulator reply.
    EXPECT_EQ(ReadStatus(kPrinter, "", &rec), 0);
    EXPECT_EQ(WriteStatus(kPrinter, "", "0123456789", 10), 0);
    EXPECT_EQ(ReadStatus(kPrinter, "", &rec), -1);
    printersim::Options o;
    o.state = "paper-jam";
    std::string reply = printersim::StatusReply(o);
    EXPECT_EQ(WriteStatus(kPrinter, "", reply.data(), DWORD(reply.size())), 0);
    EXPECT_EQ(ReadStatus(kPrinter, "", &rec), 1);
    EXPECT_EQ(rec.statusCode, 4008);
    // WriteStatus returns 1 for a printer that has no monitor key.
    EXPECT_EQ(WriteStatus("Unknown", "", "x", 1), 1);
}

// Besides the fixture's key 001, key 000 gets the name in other letter case and key 0000 gets no
// Name; the lookup is expected to return 000, showing that the name comparison ignores case.
TEST_F(IdleQuery, PrinterKeysMatchByNameWithoutCase) {
    CRegistryKey other(HKEY_CURRENT_USER, "software\\Norva\\QTM3\\QTMData\\NVLTarget\\000", true);
    CRegistryKey bare(HKEY_CURRENT_USER, "software\\Norva\\QTM3\\QTMData\\NVLTarget\\0000", true);
    // The length 8 includes the terminating NUL of "DELVO-a".
    RegSetValueExA(other.Handle(), "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>("DELVO-a"), 8);
    std::string path;
    EXPECT_EQ(FindPrinterKey("delvo-A", 0, &path), 0);
    EXPECT_EQ(path, "software\\Norva\\QTM3\\QTMData\\NVLTarget\\000");
    // A name that no key carries returns 1; nonzero second arguments return 4 and 5 here, whatever
    // the name.
    EXPECT_EQ(FindPrinterKey("Other", 0, &path), 1);
    EXPECT_EQ(FindPrinterKey("x", 1, &path), 4);
    EXPECT_EQ(FindPrinterKey("x", 2, &path), 5);
}

TEST_F(IdleQuery, NotificationDecision) {
    int sound = -1, message = -1;
    // An unknown printer yields 1 with both outputs set to 0, so the outputs are written even when
    // no key is found.
    EXPECT_EQ(DecideNotification("Unknown", "", 2, &sound, &message), 1);
    EXPECT_EQ(sound, 0);
    EXPECT_EQ(message, 0);
    SetMonitorDword("", "SoundNotifyEnable", 1);
    EXPECT_EQ(DecideNotification(kPrinter, "", 2, &sound, &message), 1);
    EXPECT_EQ(sound, 1);
    EXPECT_EQ(message, 0);
    // With sound notification enabled, code 12 also turns on the message and returns 0, while code
    // 2 returns 1 with the message off.
    EXPECT_EQ(DecideNotification(kPrinter, "", 12, &sound, &message), 0);
    EXPECT_EQ(sound, 1);
    EXPECT_EQ(message, 1);
    // A value named 002 under the Notify subkey changes the result for code 2 only, here to no
    // sound and message 2.
    SetMonitorDword("\\Notify", "002", 2);
    EXPECT_EQ(DecideNotification(kPrinter, "", 2, &sound, &message), 0);
    EXPECT_EQ(sound, 0);
    EXPECT_EQ(message, 2);
}

// The profile path is found by printer name under kProfileKey, and resource and sound files are
// resolved against the driver key's InstallPath.
TEST_F(IdleQuery, SoundsComeFromTheLanguageSectionOfTheProfile) {
    std::string install = dir_ + "/install";
    ASSERT_EQ(system(("mkdir -p '" + install + "'").c_str()), 0);
    std::ofstream(install + "/qtmres_en.dll") << "x";
    std::ofstream(install + "/ding.WAV") << "RIFF";
    std::string profile = dir_ + "/model.ini";
    std::ofstream(profile) << "[Language]\nGerman=7,1\nEnglish=9,1\n[German]\nResDll=qtmres_de.dll\nWVV001=de.wav\n"
                              "[English]\nResDll=qtmres_en.dll\nWVV002=ding.WAV\nWVV003=note.mp3\n";
    {
        CRegistryKey profiles(HKEY_LOCAL_MACHINE, kProfileKey, true);
        RegSetValueExA(profiles.Handle(), "Delvo-A", 0, REG_SZ, reinterpret_cast<const BYTE*>(profile.c_str()),
                       DWORD(profile.size() + 1));
        CRegistryKey driver(HKEY_LOCAL_MACHINE, App().driverKeyPath, true);
        RegSetValueExA(driver.Handle(), "InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(install.c_str()),
                       DWORD(install.size() + 1));
    }
    // German is the user's language, but its resource library is missing.
    setenv("DELVO_LANGID", "1031", 1);
    // The config is reset after each change to the environment so the new language ID is read.
    delvo::config::ResetAll();
    char section[64];
    // len passes in the buffer size.
    int len = sizeof section;
    EXPECT_EQ(ChooseLanguageSection(section, &len, profile.c_str()), 0);
    EXPECT_STREQ(section, "English");
    unsetenv("DELVO_LANGID");
    delvo::config::ResetAll();

    // Played sounds are cleared first so that only the plays below are counted.
    delvo::shell::ClearRecords();
    CSoundTable sounds("Delvo-A");
    ASSERT_TRUE(sounds.IsAvailable());
    EXPECT_EQ(sounds.Name(2), "ding.WAV");
    // WVV001 exists only in the German section, note.mp3 is not installed, and 1000 has no entry;
    // each of these returns 0 and plays nothing.
    EXPECT_EQ(sounds.PlaySound(1), 0);
    EXPECT_EQ(sounds.PlaySound(3), 0);
    EXPECT_EQ(sounds.PlaySound(1000), 0);
    EXPECT_NE(sounds.PlaySound(2), 0);
    auto played = delvo::shell::PlayedSounds();
    ASSERT_EQ(played.size(), 1u);
    // The install path and the file name are joined with a backslash, and the name keeps its case.
    EXPECT_EQ(played[0].name, install + "\\ding.WAV");
    EXPECT_EQ(played[0].flags, DWORD(SND_FILENAME | SND_ASYNC | SND_NODEFAULT | SND_NOSTOP));
}

// Checks the order of preference: an exact language and sublanguage match first, then the primary
// language, then English, then the first listed entry, then the first installed one. Only sections
// whose ResDll file exists count. Language numbers are read as hex, so "c" is 0x0C and "10" is
// 0x10, and spaces, a 0x prefix and extra fields are tolerated.
TEST_F(IdleQuery, LanguageSectionForTheUsersLanguage) {
    struct Case {
        const char* what;
        const char* list;       // the [Language] lines
        const char* installed;  // sections whose resource library exists, blank-separated
        const char* want;
    } cases[] = {
        {"language and sublanguage", "German=7,1\nSwiss=7,2\nEnglish=9,1\n", "German Swiss English", "Swiss"},
        {"primary language only", "German=7,1\nEnglish=9,1\n", "German English", "German"},
        {"primary language before English", "English=9,1\nGerman=7,1\n", "German English", "German"},
        {"English when no primary matches", "French=c,1\nEnglish=9,2\nItalian=10,1\n", "French English Italian",
         "English"},
        {"first entry otherwise", "French=c,1\nItalian=10,1\n", "French Italian", "French"},
        {"first installed when the first entry's is missing", "French=c,1\nItalian=10,1\n", "Italian", "Italian"},
        {"nothing installed", "French=c,1\nItalian=10,1\n", "", ""},
        {"fields with stray characters", "German= 0x7 , 1 ,x\nEnglish=9,1\n", "German English", "German"},
    };
    setenv("DELVO_LANGID", "2055", 1);  // 0x0807: German, Switzerland
    delvo::config::ResetAll();
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own install directory, so resource files created for earlier cases
        // cannot make a section count as installed.
        const std::string install = dir_ + "/lang" + std::to_string(row++);
        ASSERT_EQ(system(("mkdir -p '" + install + "'").c_str()), 0);
        std::string profileText = std::string("[Language]\n") + c.list;
        // Every section names its ResDll; only the files for the case's installed list are
        // created.
        for (const char* name : {"German", "Swiss", "English", "French", "Italian"})
            profileText += std::string("[") + name + "]\nResDll=res_" + name + ".dll\n";
        const std::string profile = install + "/model.ini";
        std::ofstream(profile) << profileText;
        std::istringstream names(c.installed);
        for (std::string name; names >> name;) std::ofstream(install + "/res_" + name + ".dll") << "x";
        {
            CRegistryKey driver(HKEY_LOCAL_MACHINE, App().driverKeyPath, true);
            RegSetValueExA(driver.Handle(), "InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(install.c_str()),
                           DWORD(install.size() + 1));
        }
        // The choice is reset per case so that an earlier case's section is not reused.
        ResetLanguageChoice();
        // The buffer starts as "unset" so a call that leaves it untouched fails the string check,
        // including the case that expects an empty result.
        char section[64] = "unset";
        int len = sizeof section;
        EXPECT_EQ(ChooseLanguageSection(section, &len, profile.c_str()), 0);
        EXPECT_STREQ(section, c.want);
    }
    unsetenv("DELVO_LANGID");
    delvo::config::ResetAll();
}

// With no mapping named kWindowTableShort the call returns -1; once the mapping exists, a name
// that starts with 0xFF ends the scan, so a table whose first entry is 0xFF gives -2.
TEST_F(IdleQuery, WindowTableEntries) {
    EXPECT_EQ(SetWindowEntryValue(kPrinter, "", 0x1234, 1), -1);
    HANDLE map = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                    sizeof(WindowTableEntry) * kWindowTableEntries, kWindowTableShort);
    ASSERT_NE(map, nullptr);
    auto* table = static_cast<WindowTableEntry*>(MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(table, nullptr);
    table[0].name[0] = char(0xFF);
    EXPECT_EQ(SetWindowEntryValue(kPrinter, "", 0x1234, 1), -2);
    std::strcpy(table[0].name, "Other");
    std::strcpy(table[1].name, "delvo-a");
    table[2].name[0] = char(0xFF);
    // The scan passes "Other" and matches "delvo-a" without regard to case; kind 1 writes value12,
    // kind 3 writes value3 and kind 0 writes value0.
    EXPECT_EQ(SetWindowEntryValue(kPrinter, "", 0x1234, 1), 0);
    EXPECT_EQ(table[1].value12, 0x1234u);
    EXPECT_EQ(SetWindowEntryValue(kPrinter, "", 7, 3), 0);
    EXPECT_EQ(table[1].value3, 7u);
    // A 260-character name fills the short table's field without terminator.
    std::string longName(260, 'N');
    std::memcpy(table[3].name, longName.data(), 260);
    // Entry 2 becomes a non-matching name so the scan goes on to the 260-character entry at 3, and
    // entry 4 ends the table.
    table[2].name[0] = 'x';
    table[4].name[0] = char(0xFF);
    EXPECT_EQ(SetWindowEntryValue(longName.c_str(), "", 9, 0), 0);
    EXPECT_EQ(table[3].value0, 9u);
    // 261 characters go to the long table, which does not exist here.
    EXPECT_EQ(SetWindowEntryValue(std::string(261, 'N').c_str(), "", 9, 0), -1);
    // A 600-character name gives -2 rather than the -1 that a missing long table gives for 261
    // characters.
    EXPECT_EQ(SetWindowEntryValue(std::string(600, 'N').c_str(), "", 9, 0), -2);
    UnmapViewOfFile(table);
    CloseHandle(map);
}

// Runs without the fixture, so the hooks set here are reset explicitly at the end.
TEST(ChannelBinding, ChannelListChoiceAndBindingFailures) {
    // The list picks the entry whose first field equals the requested kind 0x10010002 and reports
    // that entry's number, 2.
    QBChannelEntry entries[] = {{4, 0, 1}, {0x10010002, 4, 2}};
    CChannelList list(entries, 2, 0x10010002);
    int kind = 0;
    int16_t number = 0;
    EXPECT_EQ(list.ChooseStatusChannel(&kind, &number), 0);
    EXPECT_EQ(kind, 0x10010002);
    EXPECT_EQ(number, 2);
    // An empty list reports Error 1, and asking it for a channel returns 1.
    CChannelList empty(entries, 0, 0x10010002);
    EXPECT_EQ(empty.Error(), 1);
    EXPECT_EQ(empty.ChooseStatusChannel(&kind, &number), 1);

    {
        CQBApi api;
        EXPECT_EQ(api.IsReady(), 1);
    }
    // Removing the QBSend export is enough to make CQBApi not ready; the hooks are reset before
    // the load-failure case so the two conditions are tested separately.
    DelvoRemoveExport("VODAR.DLL", "QBSend");
    {
        CQBApi api;
        EXPECT_EQ(api.IsReady(), 0);
    }
    DelvoResetTestHooks();
    DelvoFailModuleLoad("VODAR.DLL", TRUE);
    {
        CQBApi api;
        EXPECT_EQ(api.IsReady(), 0);
    }
    // Fetching the list by printer name fails while VODAR cannot load.
    CChannelList fetched("Delvo-A", 1, 0x10010002);
    EXPECT_EQ(fetched.Error(), 1);
    DelvoResetTestHooks();
}

}  // namespace

namespace {

// Drive C is mapped to a directory under the test's temporary folder, so the log file's presence
// can be checked on the host.
TEST_F(IdleQuery, DebugLogFollowsTheSwitch) {
    std::string drive = dir_ + "/c";
    ASSERT_EQ(mkdir(drive.c_str(), 0755), 0);
    delvo::config::MapDrive('C', drive);
    std::string logFile = drive + "/STATMON.LOG";
    int ch = OpenChannel();
    StatusRecord rec{};
    ASSERT_EQ(QueryIdleStatus(ch, &rec, kPrinter, 10, 0, 0, "Delvo-A", nullptr, 3, 2), 1);
    // With the switch unset, a successful query must not create the log.
    EXPECT_NE(access(logFile.c_str(), F_OK), 0);

    CRegistryKey sw(HKEY_LOCAL_MACHINE, kLogSwitchKey, true);
    ASSERT_TRUE(sw.SetDword("log", 1));
    // InitApp is called again after the switch is set; the query after it writes the ruler line
    // and the reply as the simulator sent it.
    InitApp();
    ASSERT_EQ(QueryIdleStatus(ch, &rec, kPrinter, 10, 0, 0, "Delvo-A", nullptr, 3, 2), 1);
    std::ifstream in(logFile, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(kRulerLine), std::string::npos);
    EXPECT_NE(text.find("  画面から２      @KWL STATUS CODE=22"), std::string::npos) << text;
    delvo::config::UnmapDrive('C');
}

// The reply holds the "hbm" header, tag 1 with a 2-byte value, tag 0xFE with the 1-byte value
// 0x2A, and the 0xFF end marker.
TEST_F(IdleQuery, TaggedReplies) {
    SetSim("reply", std::string("hbm\x01\x02xy\xfe\x01\x2a\xff", 10));
    int ch = OpenChannel();
    uint8_t value = 0;
    EXPECT_EQ(ReadTaggedStatus(ch, &value, 1), 1);
    EXPECT_EQ(value, 0x2A);
    // The status export takes such a reply as no status, but keeps it.
    auto getStatus = Export<int (*)(HMODULE, int, int, int*, int*, int*, int*, const char*, const char*, int,
                                    const char*, int*)>(statmon_, "PrGetStatusB");
    int stNum = 0, real = -1, sound = -1, popup = -1, printing = -1;
    // The export reports stNum 11 and real status 0 for such a reply, writes ComStatus 1, and
    // keeps the raw 10 bytes under Status in the monitor key.
    EXPECT_EQ(getStatus(nullptr, 0x2000001, ch, &stNum, &real, &sound, &popup, kPrinter, "", 0, "", &printing), 1);
    EXPECT_EQ(stNum, 11);
    EXPECT_EQ(real, 0);
    EXPECT_EQ(MonitorDword("ComStatus"), 1u);
    CRegistryKey key(HKEY_CURRENT_USER, kMonitorKey);
    DWORD size = 0;
    auto stored = key.QueryBinary("Status", &size);
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::string(stored.get(), size), std::string("hbm\x01\x02xy\xfe\x01\x2a\xff", 10));
}

}  // namespace

#include "marker.h"

namespace {

TEST_F(IdleQuery, PrintingMarker) {
    // With an empty printer name the marker is built from the path with backslashes turned into
    // slashes; with a name, the name alone follows N_QTMS_.
    EXPECT_EQ(PrintingMarkerName("", "\\\\server\\queue"), "N_QTMS_//server/queue");
    EXPECT_EQ(PrintingMarkerName(kPrinter, "\\\\server\\queue"), "N_QTMS_Delvo-A");
    EXPECT_FALSE(PrinterIsPrinting(kPrinter, ""));
    // The printer counts as printing only while a mapping with the marker's name exists, and no
    // longer once its handle is closed.
    HANDLE marker = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, "N_QTMS_Delvo-A");
    ASSERT_NE(marker, nullptr);
    EXPECT_TRUE(PrinterIsPrinting(kPrinter, ""));
    CloseHandle(marker);
    EXPECT_FALSE(PrinterIsPrinting(kPrinter, ""));
}

// g_runs counts calls to the runner and g_runArgs records the last call's arguments, so a test can
// tell whether the window was started and with what.
int g_runs = 0;
std::string g_runArgs;
int FakeWindow(bool popup, HMODULE res, const char* name, const char* path, const char* model, const char* profile,
               int spare) {
    ++g_runs;
    // S or D records which entry point called, and res or other records whether CurrentResources
    // returned the library handle passed in at the time of the call.
    g_runArgs = std::string(popup ? "S " : "D ") + (CurrentResources() == res ? "res " : "other ") + name + "|" +
                path + "|" + model + "|" + profile + "|" + std::to_string(spare);
    return 2;
}

TEST_F(IdleQuery, MonitorWindowStartsWithTheResourceLibrary) {
    // Registering a string table under QTMRES.DLL makes that name loadable, while NOSUCH.DLL stays
    // unloadable and returns 1 before the runner is reached.
    static const DelvoString strings[] = {{1100, u"Monitor"}};
    static const DelvoModuleTable table = {nullptr, 0, nullptr, 0, strings, 1, nullptr};
    DelvoRegisterModule("QTMRES.DLL", &table);
    SetMonitorWindowRunner(&FakeWindow);
    EXPECT_EQ(PrStartQTM_S(kPrinter, "", "Delvo-A", "model.ini", "NOSUCH.DLL"), 1);
    EXPECT_EQ(g_runs, 0);
    EXPECT_EQ(PrStartQTM_S(kPrinter, "", "Delvo-A", "model.ini", "QTMRES.DLL"), 0);
    EXPECT_EQ(PrStartQTM_D(kPrinter, "p", "Delvo-A", "model.ini", "QTMRES.DLL"), 0);
    EXPECT_EQ(g_runs, 2);
    EXPECT_EQ(g_runArgs, "D res Delvo-A|p|Delvo-A|model.ini|0");
    // After the runner returns, CurrentResources is null again.
    EXPECT_EQ(CurrentResources(), nullptr);
    DelvoFailModuleLoad("VODAR.DLL", TRUE);
    // When VODAR cannot load, the start fails with 1 and the runner is not called.
    EXPECT_EQ(PrStartQTM_D(kPrinter, "", "Delvo-A", "model.ini", "QTMRES.DLL"), 1);
    EXPECT_EQ(g_runs, 2);
    // The runner and the module are unregistered so that later tests see neither.
    SetMonitorWindowRunner(nullptr);
    DelvoRegisterModule("QTMRES.DLL", nullptr);
}

}  // namespace
