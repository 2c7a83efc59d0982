// The monitor window as an outside monitor program runs it: the window
// polls a simulated printer on the virtual clock while a script, run
// whenever the window is idle, advances the clock, changes the printer and
// reads what the window shows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "delvo/platform_config.h"
#include "delvo/shell_record.h"
#include "delvo/spooler_admin.h"
#include "app.h"
#include "exports.h"
#include "language.h"
#include "monitor_dlg.h"
#include "monitor_fixture.h"
#include "qtmres.h"
#include "version_dlg.h"
#include "win/osversion.h"
#include "win/syscolor.h"
#include "win/shell.h"

using namespace statmon_test;
using statmon::CStatusMonitorDlg;

namespace {

using Step = std::function<void(CStatusMonitorDlg&)>;

struct Script {
    std::vector<Step> steps;
    size_t next = 0;
    bool closeSent = false;
};

// A step that sets this is run again at the next idle turn.
bool g_again = false;

// Idle hook for the window's loop. It does nothing until the monitor window exists and has a
// handle, so idle turns before the window opens are passed by. It runs one script step per call
// and advances only when the step did not ask to be repeated. Once every step has run, it posts
// WM_CLOSE a single time, guarded by closeSent, and from then on it returns FALSE. It returns TRUE
// only on turns where it ran a step or posted the close.
BOOL RunStep(void* context) {
    auto* s = static_cast<Script*>(context);
    CStatusMonitorDlg* dlg = statmon::ActiveMonitorWindow();
    if (!dlg || !dlg->m_hWnd) return FALSE;
    if (s->next < s->steps.size()) {
        // Cleared before each step so a true left by an earlier repeating step cannot hold a later
        // step in place.
        g_again = false;
        s->steps[s->next](*dlg);
        // A step that sets g_again keeps the same index. For example, a waiting step that sets it
        // on three turns runs four times before the script moves on.
        if (!g_again) ++s->next;
        return TRUE;
    }
    if (!s->closeSent) {
        s->closeSent = true;
        // Posted rather than sent, so the close is handled by the window's own message loop after
        // this hook returns. Run then compares next with the step count to tell whether the window
        // ended before its script did.
        PostMessageA(dlg->m_hWnd, WM_CLOSE, 0, 0);
        return TRUE;
    }
    return FALSE;
}

// The buffer starts empty, so a control that yields no text reads as "". Texts longer than 511
// characters come back cut short.
std::string Text(HWND dlg, int id) {
    char buf[512] = "";
    GetDlgItemTextA(dlg, id, buf, sizeof buf);
    return buf;
}

// The library is loaded on the first call only and its handle is kept for every later call. A
// string that cannot be loaded leaves the buffer empty and gives "".
std::string Resource(int id) {
    static HMODULE library = LoadLibraryA(qtmres::kLibraryName);
    char buf[512] = "";
    LoadStringA(library, UINT(id), buf, sizeof buf);
    return buf;
}

// GetDlgItem returns null for an id the dialog lacks, and the Win32 calls then return FALSE, so a
// missing control reads as hidden and disabled.
bool Visible(HWND dlg, int id) { return IsWindowVisible(GetDlgItem(dlg, id)) != FALSE; }
bool Enabled(HWND dlg, int id) { return IsWindowEnabled(GetDlgItem(dlg, id)) != FALSE; }

// Copies every recorded message box in the order they were recorded, so index 0 is the first box
// shown since the last DelvoClearMessageBoxes.
std::vector<DelvoMessageBoxRecord> Boxes() {
    std::vector<DelvoMessageBoxRecord> out;
    for (DWORD i = 0; i < DelvoMessageBoxCount(); ++i) {
        DelvoMessageBoxRecord r{};
        DelvoGetMessageBox(i, &r);
        out.push_back(r);
    }
    return out;
}

// Each test gets a printer of its own that points at the simulator, a freshly installed profile
// and monitor key, and empty shell and message-box records. TearDown puts back every global switch
// a test may turn.
class MonitorWindow : public MonitorTest {
protected:
    void SetUp() override {
        MonitorTest::SetUp();
        // The Windows form of the fixture folder, used in expected program and help-file paths and
        // in the Install product record.
        folder_ = delvo::config::ToWindowsPath(dir_);
        // A printer of this process's own name: printing markers are seen by
        // every process of the user, tests running beside this one included.
        printer_ = "Monitored-" + std::to_string(getpid());
        std::string error;
        // The port is the simulator's port on the loopback address, so the window's polls reach
        // this test's simulator. On failure the spooler's error text is streamed into the
        // assertion.
        ASSERT_TRUE(delvo::spooler::AddPrinter(
            {printer_, "Norva Delvo-A Advanced", "127.0.0.1:" + std::to_string(sim_->Port()), "", 0x40}, &error))
            << error;
        // A file mapping of this name, created by the printing tests, is what makes the window
        // report m_printing.
        marker_ = "N_QTMS_" + printer_;
        product_.printer = printer_;
        product_.driver = DriverName();
        product_.model = "Delvo-A";
        product_.folder = folder_;
        // An empty profile path is taken as a failed install. The path is handed to every
        // PrStartQTM call in Run.
        profile_ = qtmres::Install(product_);
        ASSERT_FALSE(profile_.empty());
        // Fills key_ with the printer's monitor key path under HKEY_CURRENT_USER, which is read by
        // SetMonitorDword and MonitorDword. A result of 0 is treated as success.
        ASSERT_EQ(statmon::FindPrinterKey(printer_.c_str(), 0, &key_), 0);
        delvo::shell::ClearRecords();
        // With launching off, started programs are only recorded, which the recovery and help
        // tests count. One test turns it back on to start the tool for real.
        delvo::shell::SetLaunch(false);
        DelvoClearMessageBoxes();
        statmon::ResetApp();
        statmon::ResetLanguageChoice();
    }

    // Restores every switch a test may have changed (idle hook, launching, administrator rights,
    // screen size, language) before the base fixture tears down. The platform id is not among
    // them, so the test that changes it restores it itself.
    void TearDown() override {
        DelvoSetIdleHook(nullptr, nullptr);
        delvo::shell::SetLaunch(true);
        DelvoSetAdministrator(TRUE);
        DelvoSetScreenSize(0, 0);
        statmon::ResetLanguageChoice();
        MonitorTest::TearDown();
    }

    // Reads the driver of the base fixture's kPrinter. EXPECT rather than ASSERT lets it return
    // whatever name was found, so SetUp continues and records that name in product_.
    std::string DriverName() {
        std::string driver;
        EXPECT_TRUE(statmon::PrinterDriverName(kPrinter, &driver));
        EXPECT_EQ(driver, "Norva Delvo-A Advanced");
        return driver;
    }

    // Runs the window to its end; the script's steps run one per idle turn.
    int Run(bool popup, std::vector<Step> steps) {
        // The script lives on Run's stack while the hook holds a pointer to it. The hook is
        // therefore cleared at the next line after the window returns, before the script goes out
        // of scope.
        Script script{std::move(steps)};
        DelvoSetIdleHook(&RunStep, &script);
        // Blocks until the window ends, and all steps run inside its message loop. popup selects
        // PrStartQTM_S, otherwise PrStartQTM_D is used.
        int r = popup ? PrStartQTM_S(printer_.c_str(), "", "Delvo-A", profile_.c_str(), qtmres::kLibraryName)
                      : PrStartQTM_D(printer_.c_str(), "", "Delvo-A", profile_.c_str(), qtmres::kLibraryName);
        DelvoSetIdleHook(nullptr, nullptr);
        EXPECT_EQ(script.next, script.steps.size()) << "the window ended before its script";
        return r;
    }

    // Moves the clock by `ms` in half-second steps, each letting the due
    // timers fire.
    static Step Advance(int ms) {
        // One step that moves the virtual clock by ms. Timers that fall due fire in the window's
        // loop before the next step runs.
        return [ms](CStatusMonitorDlg&) { DelvoAdvanceClock(DWORD(ms)); };
    }
    static void Wait(std::vector<Step>& steps, int ms) {
        // Pushes one 500 ms step per started half second. For example, 1000 ms gives t=0 and
        // t=500, so two steps, and 750 ms also gives two steps, so one full second.
        for (int t = 0; t < ms; t += 500) steps.push_back(Advance(500));
    }
    // The first poll comes half a second after the window opens, the next
    // ones every poll interval (10 s).
    static void FirstPoll(std::vector<Step>& steps) { Wait(steps, 500); }
    // Ten seconds gives twenty half-second steps, each on its own idle turn.
    static void NextPoll(std::vector<Step>& steps) { Wait(steps, 10000); }

    // The printer's own monitor key.
    void SetMonitorDword(const std::string& sub, const char* name, DWORD value) {
        // Opened with creation allowed. An empty sub addresses the monitor key itself, and
        // "\\Notify" addresses its subkey.
        statmon::CRegistryKey key(HKEY_CURRENT_USER, key_ + sub, true);
        ASSERT_TRUE(key.SetDword(name, value));
    }
    // Returns def when the value cannot be read.
    DWORD MonitorDword(const char* name, DWORD def = 0xDEAD) {
        statmon::CRegistryKey key(HKEY_CURRENT_USER, key_);
        return key.QueryDword(name, def);
    }

    std::string folder_;
    std::string printer_;
    // Name of the printing-marker file mapping for this test's printer.
    std::string marker_;
    // Monitor key path filled by FindPrinterKey in SetUp.
    std::string key_;
    qtmres::Product product_;
    // Profile path returned by qtmres::Install; it is passed to the window on start.
    std::string profile_;
};

// ---- transitions of a full window ----------------------------------------------------

TEST_F(MonitorWindow, ShowsEachStateTheSimulatorReports) {
    // Each case names the state given to the simulator and what the window should show after the
    // next poll: the message resource, picture type and frame count, whether the help controls
    // show, and whether the mark blinks. The final "ready" checks the return from a paper jam.
    struct Case {
        const char* state;
        int messageId, pictureType, frames;
        bool help, blinking;
    } cases[] = {
        {"ready", 3000, 1, 1, false, false},     {"toner-low", 4001, 6, 3, true, true},
        {"paper-out", 6002, 3, 2, false, false}, {"cover-open", 6010, 2, 2, false, false},
        {"paper-jam", 6008, 4, 3, true, false},  {"ready", 3000, 1, 1, false, false},
    };
    std::vector<Step> steps;
    // This step runs on the first idle turn, before the clock has moved, so it sees the window as
    // it opens.
    steps.push_back([](CStatusMonitorDlg& d) {
        // before the first poll: the opening message and picture, details blank
        EXPECT_EQ(Text(d.m_hWnd, 212), Resource(2001));
        EXPECT_EQ(d.m_pictureType, 1);
        EXPECT_FALSE(Visible(d.m_hWnd, 214));
        EXPECT_FALSE(Visible(d.m_hWnd, 215));
        char title[128] = "";
        GetWindowTextA(d.m_hWnd, title, sizeof title);
        EXPECT_EQ(std::string(title), "Printer Status : " + d.m_name);
    });
    bool first = true;
    for (const Case& c : cases) {
        // The state is set one step before the wait, so the coming poll reads it.
        steps.push_back([this, c](CStatusMonitorDlg&) { SetSim("state", c.state); });
        // The first case needs only the half second to the first poll, and later cases a whole
        // poll interval.
        if (first) FirstPoll(steps);
        else NextPoll(steps);
        first = false;
        steps.push_back([c](CStatusMonitorDlg& d) {
            SCOPED_TRACE(c.state);
            EXPECT_EQ(Text(d.m_hWnd, 212), Resource(c.messageId));
            EXPECT_EQ(d.m_pictureType, c.pictureType);
            // The max treats a still picture that reports 0 frames as a single frame.
            EXPECT_EQ(std::max(d.m_picture.FrameCount(), 1), c.frames);
            EXPECT_EQ(Visible(d.m_hWnd, 215), c.help);
            EXPECT_EQ(Visible(d.m_hWnd, 241), c.help);
            // details: tray 1 paper A4 on plain paper, toner 80 percent
            EXPECT_EQ(Text(d.m_hWnd, 307), "A4 /Plain paper");
            EXPECT_TRUE(Enabled(d.m_hWnd, 307));
            EXPECT_TRUE(Visible(d.m_hWnd, 339));
            EXPECT_EQ(d.m_consumableBar.Value(), 80);
            // Tray 1 reads empty only in the paper-out case and full in every other case.
            EXPECT_EQ(d.m_tray1Bar.Value(), std::string(c.state) == "paper-out" ? 0 : 100);
            EXPECT_EQ(d.m_blinkRunning, c.blinking);
            // One timer without blinking and two with it. For toner-low, for example, c.blinking
            // is true, so 2 is expected.
            EXPECT_EQ(DelvoTimerCount(d.m_hWnd), c.blinking ? 2u : 1u);  // timer 8 (and 10)
        });
        if (c.blinking) {
            // mark 331 is hidden and shown on alternate half seconds
            for (int i = 0; i < 4; ++i) {
                // On each following half second the expectation alternates: i=0 hidden, i=1 shown,
                // i=2 hidden, i=3 shown.
                steps.push_back(Advance(500));
                steps.push_back([i](CStatusMonitorDlg& d) { EXPECT_EQ(Visible(d.m_hWnd, 331), i % 2 == 1) << i; });
            }
        }
    }
    // PrStartQTM_D returns 0, and across the whole run no message box appeared and no program was
    // started.
    EXPECT_EQ(Run(false, steps), 0);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(delvo::shell::StartedPrograms().empty());
}

// A channel marked for slow polling (0x8000 beside the status attribute)
// triples the idle interval once it is open; one without keeps it.
TEST_F(MonitorWindow, SlowPollingChannelTriplesTheInterval) {
    // Looked up by name in the vodar_ library. A null result means the export is absent, and the
    // test stops.
    auto setChannels = Export<void (*)(const void*, int)>(vodar_, "DelvoVodarSetChannels");
    ASSERT_NE(setChannels, nullptr);
#pragma pack(push, 1)
    // Packed to one byte, so the three fields lie back to back in 4 + 2 + 2 bytes with no padding.
    struct Entry {
        int32_t kind;
        uint16_t attributes;
        int16_t number;
    };
#pragma pack(pop)
    // Runs the window twice, once with the 0x8000 bit and once without it. The one-entry channel
    // list is set again before each run.
    for (uint16_t attributes : {uint16_t(0x8004), uint16_t(0x0004)}) {
        SCOPED_TRACE(attributes);
        const Entry list[] = {{0x10010002, attributes, 1}};
        setChannels(list, 1);
        std::vector<Step> steps;
        FirstPoll(steps);
        steps.push_back([attributes](CStatusMonitorDlg& d) {
            EXPECT_EQ(Text(d.m_hWnd, 212), Resource(3000));
            // 0x8004 & 0x8000 is nonzero, giving 30; 0x0004 & 0x8000 is zero, giving 10. Right
            // after the first poll the countdown equals the interval.
            const int interval = attributes & 0x8000 ? 30 : 10;
            EXPECT_EQ(d.m_pollInterval, interval);
            EXPECT_EQ(d.m_countdown, interval);
        });
        Run(false, steps);
    }
    setChannels(nullptr, -1);
}

TEST_F(MonitorWindow, AnotherPrinterOnThePortShowsTheWrongModel) {
    // Set before the window opens, so the very first poll already sees the other model.
    SetSim("model", "Other-B");
    std::vector<Step> steps;
    FirstPoll(steps);
    steps.push_back([](CStatusMonitorDlg& d) {
        EXPECT_EQ(d.m_displayCode, 10);
        EXPECT_EQ(Text(d.m_hWnd, 212), Resource(2003));
        EXPECT_EQ(d.m_pictureType, 8);
        EXPECT_FALSE(Enabled(d.m_hWnd, 307));
        EXPECT_FALSE(Visible(d.m_hWnd, 339));
        EXPECT_EQ(d.m_recoveryState, 0);
    });
    Run(false, steps);
}

// ---- the printer going silent: recovery ------------------------------------------------------

TEST_F(MonitorWindow, SilentPrinterStartsTheRecoveryToolOnceAndPollsAgain) {
    // The printer answers the first poll with ready and is then stopped. The next poll shows the
    // silent printer and starts the recovery tool; the test then answers it by hand and follows
    // the window afterwards.
    std::vector<Step> steps;
    FirstPoll(steps);
    steps.push_back([this](CStatusMonitorDlg& d) {
        EXPECT_EQ(Text(d.m_hWnd, 212), Resource(3000));
        sim_->Stop();
    });
    NextPoll(steps);
    steps.push_back([this](CStatusMonitorDlg& d) {
        EXPECT_EQ(Text(d.m_hWnd, 212), Resource(2002));
        EXPECT_EQ(d.m_pictureType, 7);
        EXPECT_FALSE(Enabled(d.m_hWnd, 307));
        EXPECT_EQ(d.m_recoveryState, 1);
        auto started = delvo::shell::StartedPrograms();
        ASSERT_EQ(started.size(), 1u);
        char handle[16];
        // Formats the window handle as eight upper-case hex digits, as the /Ret= argument carries
        // it. For example, handle 0x1A2B gives "00001A2B".
        std::snprintf(handle, sizeof handle, "%08X", unsigned(uintptr_t(d.m_hWnd)));
        std::vector<std::string> want = {folder_ + "\\qbapiset.exe", "/Act=Ch", "/AN=" + product_.driver,
                                         std::string("/Ret=WM:") + handle + ";000004C8", "/QBP=A:On"};
        EXPECT_EQ(started[0].via, "CreateProcess");
        EXPECT_EQ(started[0].args, want);
        EXPECT_TRUE(Boxes().empty());
    });
    // polling pauses while the answer is awaited
    NextPoll(steps);
    steps.push_back([](CStatusMonitorDlg& d) {
        EXPECT_EQ(d.m_recoveryState, 1);
        // The answer comes on message 0x4C8, the number given in /Ret=. A posted message is
        // handled before the loop turns idle again, so the next step sees its effect.
        PostMessageA(d.m_hWnd, 0x4C8, 0, 0x400 | 0x1);
    });
    steps.push_back([this](CStatusMonitorDlg& d) {
        auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, Resource(1234));
        EXPECT_EQ(boxes[0].caption, Resource(1100));
        EXPECT_EQ(boxes[0].type & 0xF0u, UINT(MB_ICONEXCLAMATION));
        EXPECT_EQ(d.m_recoveryState, 3);
        // a second answer is not awaited: no message
        PostMessageA(d.m_hWnd, 0x4C8, 0, 0x200000);
    });
    steps.push_back([](CStatusMonitorDlg&) { EXPECT_EQ(Boxes().size(), 1u); });
    Wait(steps, 1000);
    steps.push_back([](CStatusMonitorDlg& d) {
        // a whole poll ran again (the countdown starts anew) and the tool was not started again
        EXPECT_GE(d.m_countdown, 9);
        EXPECT_EQ(DelvoTimerCount(d.m_hWnd), 1u);
        EXPECT_EQ(Text(d.m_hWnd, 212), Resource(2002));
    });
    NextPoll(steps);
    // After another full interval the printer is still silent, yet the tool was started only once.
    steps.push_back([](CStatusMonitorDlg&) { EXPECT_EQ(delvo::shell::StartedPrograms().size(), 1u); });
    Run(false, steps);
}


// The tool started for real: its answer comes from its own process, and a
// post of the same message from anyone else is not taken for it.
TEST_F(MonitorWindow, RecoveryToolAnswersFromItsOwnProcess) {
    // Here the tool really starts, and messages from other processes are served. The variable is
    // set before the window opens and removed only after Run returns.
    delvo::shell::SetLaunch(true);
    DelvoServeOtherProcesses(TRUE);
    setenv("DELVO_QBAPISET_RESULT", "0x200000", 1);
    std::vector<Step> steps;
    FirstPoll(steps);
    steps.push_back([this](CStatusMonitorDlg&) { sim_->Stop(); });
    NextPoll(steps);
    // The tool's answer arrives in real time; the clock stands still meanwhile.
    auto waited = std::make_shared<int>(0);
    // The counter lives in a shared_ptr, so it keeps its value across the copies std::function
    // makes and across the step's repeated runs.
    steps.push_back([waited](CStatusMonitorDlg& d) {
        // Sleeps 10 ms per turn while waiting, at most 999 times (about ten seconds of real time),
        // then checks anyway. A tool that never answers therefore fails the step instead of
        // hanging the test.
        if (d.m_recoveryState == 1 && ++*waited < 1000) {
            Sleep(10);
            g_again = true;
            return;
        }
        EXPECT_EQ(delvo::shell::StartedPrograms().size(), 1u);
        EXPECT_NE(d.m_toolProcess, 0u);
        EXPECT_EQ(d.m_recoveryState, 3);
        auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, Resource(1233));
        // Awaited again, an answer from any other process is not the tool's.
        d.m_recoveryState = 1;
        PostMessageA(d.m_hWnd, 0x4C8, 0, 0x400);
    });
    steps.push_back([](CStatusMonitorDlg& d) {
        EXPECT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(d.m_recoveryState, 1);
        // Put back to 3 before the script closes the window.
        d.m_recoveryState = 3;
    });
    Run(false, steps);
    // Still reached when an assertion inside a step fails, because ASSERT in a lambda returns only
    // from that lambda.
    unsetenv("DELVO_QBAPISET_RESULT");
    DelvoServeOtherProcesses(FALSE);
}


// ---- printing: the stored status and one-second polling -------------------------------------------

TEST_F(MonitorWindow, WhilePrintingTheStoredStatusIsShownEverySecondWithItsSound) {
    // the sound of class 3 (cover open) is on for this printer
    SetMonitorDword("", "SoundNotifyEnable", 1);
    // Sound notifications are on overall and for class "003", so the stored cover-open status
    // plays its sound.
    SetMonitorDword("\\Notify", "003", 1);
    // The mapping is backed by the page file and is 16 bytes long. While it exists the window is
    // in printing mode: it reads the stored status and polls every second.
    HANDLE marker = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, marker_.c_str());
    ASSERT_NE(marker, nullptr);
    // Builds the reply the simulator would send for the new state and stores it as "Status" with
    // ComStatus 1. Once the window has taken the status, ComStatus reads 2, and setting it back to
    // 1 makes the window read the same bytes again.
    auto store = [this](const char* state) {
        SetSim("state", state);
        std::string reply = printersim::StatusReply(sim_->CurrentOptions());
        statmon::CRegistryKey key(HKEY_CURRENT_USER, key_, true);
        key.SetBinary("Status", reply.data(), DWORD(reply.size()));
        key.SetDword("ComStatus", 1);
    };
    store("cover-open");
    std::vector<Step> steps;
    FirstPoll(steps);
    // The [&] captures of store and marker stay valid because every step runs inside Run, before
    // this test's locals go out of scope.
    steps.push_back([&](CStatusMonitorDlg& d) {
        EXPECT_TRUE(d.m_printing);
        EXPECT_EQ(Text(d.m_hWnd, 212), Resource(6010));
        EXPECT_EQ(MonitorDword("ComStatus"), 2u);
        // A countdown of 1 shows the one-second polling used while printing.
        EXPECT_EQ(d.m_countdown, 1);
        auto sounds = delvo::shell::PlayedSounds();
        ASSERT_EQ(sounds.size(), 1u);
        EXPECT_NE(sounds[0].name.find("cover.wav"), std::string::npos);
        // Stored within the same step, so the tick one second later reads paper-out.
        store("paper-out");
    });
    Wait(steps, 1000);
    steps.push_back([&](CStatusMonitorDlg& d) {
        EXPECT_EQ(Text(d.m_hWnd, 212), Resource(6002));
        EXPECT_EQ(MonitorDword("ComStatus"), 2u);
        auto sounds = delvo::shell::PlayedSounds();
        ASSERT_EQ(sounds.size(), 2u);
        EXPECT_NE(sounds[1].name.find("paper.wav"), std::string::npos);
        // the same status again: no sound again
        statmon::CRegistryKey key(HKEY_CURRENT_USER, key_, true);
        key.SetDword("ComStatus", 1);
    });
    Wait(steps, 1000);
    steps.push_back([&](CStatusMonitorDlg& d) {
        EXPECT_EQ(MonitorDword("ComStatus"), 2u);
        EXPECT_EQ(delvo::shell::PlayedSounds().size(), 2u);
        // The mapping is closed in the last step and the handle set to null, so the check after
        // Run closes it only when a failed assertion ended this step early.
        CloseHandle(marker);
        marker = nullptr;
    });
    Run(false, steps);
    if (marker) CloseHandle(marker);
    // closing stops the sound
    auto sounds = delvo::shell::PlayedSounds();
    ASSERT_FALSE(sounds.empty());
    // The last recorded sound has an empty name, which is what the window's close leaves behind.
    EXPECT_EQ(sounds.back().name, "");
}

// ---- the popup ------------------------------------------------------------------------------------

TEST_F(MonitorWindow, PopupOpensCollapsedCentredAndOpensItsDetails) {
    // Class "003" is on, so the stored cover-open status calls for a popup. PopupPOSY fixes the
    // popup's top, while no PopupPOSX is set beforehand.
    SetMonitorDword("\\Notify", "003", 1);
    SetSim("state", "cover-open");
    std::string reply = printersim::StatusReply(sim_->CurrentOptions());
    {
        statmon::CRegistryKey key(HKEY_CURRENT_USER, key_, true);
        key.SetBinary("Status", reply.data(), DWORD(reply.size()));
        key.SetDword("ComStatus", 1);
        key.SetDword("PopupPOSY", 40);
    }
    // An 800 by 600 screen makes the centring below exact.
    DelvoSetScreenSize(800, 600);
    std::vector<Step> steps;
    steps.push_back([this](CStatusMonitorDlg& d) {
        EXPECT_TRUE(d.m_popup);
        EXPECT_EQ(Text(d.m_hWnd, 212), Resource(6010));
        RECT rc, button;
        GetWindowRect(d.m_hWnd, &rc);
        GetWindowRect(GetDlgItem(d.m_hWnd, 214), &button);
        const int width = d.m_fullRect.right - d.m_fullRect.left;
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
        // Centred from the full width. For example, a width of 300 gives (800 - 300) / 2 = 250.
        EXPECT_EQ(rc.left, (800 - width) / 2);
        EXPECT_EQ(rc.top, 40);
        EXPECT_EQ(rc.bottom - rc.top, button.bottom + 10);
        // The computed left is written back as PopupPOSX when the popup opens.
        EXPECT_EQ(MonitorDword("PopupPOSX"), DWORD(rc.left));
        EXPECT_EQ(MonitorDword("PopupPOSY"), 40u);
        EXPECT_TRUE(Visible(d.m_hWnd, 214));
        for (int id : {300, 307, 312, 339, 331, 364}) EXPECT_FALSE(Visible(d.m_hWnd, id)) << id;
        EXPECT_EQ(d.m_details.LastDrawing().captionText, "");  // not drawn yet
        // the user moves the popup: its place is kept
        MoveWindow(d.m_hWnd, 100, 120, rc.right - rc.left, rc.bottom - rc.top, TRUE);
        EXPECT_EQ(MonitorDword("PopupPOSX"), 100u);
        EXPECT_EQ(MonitorDword("PopupPOSY"), 120u);
        // the details button draws itself with its arrow and caption
        DelvoPaintWindow(d.m_hWnd);
        const statmon::ButtonDrawing& drawn = d.m_details.LastDrawing();
        EXPECT_EQ(drawn.captionText, Resource(1130));
        EXPECT_TRUE(drawn.arrow);
        // The triangle's third point sits at the box's middle. For example, a box from x=10 to
        // x=24 puts it at (10 + 24) / 2 = 17.
        EXPECT_EQ(drawn.arrowBox.right - drawn.arrowBox.left, 14);
        EXPECT_EQ(drawn.arrowBox.bottom - drawn.arrowBox.top, 8);
        EXPECT_EQ(drawn.triangle[2].x, (drawn.arrowBox.left + drawn.arrowBox.right) / 2);
        EXPECT_EQ(drawn.captionRect.left, 7 + 13);
    });
    FirstPoll(steps);
    steps.push_back([](CStatusMonitorDlg& d) {
        EXPECT_TRUE(d.m_popup);  // cover open calls for a popup: it stays
        // Sent, not posted, so the click is fully handled before the next line. The window then
        // grows to full height while keeping the left edge it was moved to.
        SendMessageA(d.m_hWnd, WM_COMMAND, MAKELONG(214, BN_CLICKED), 0);
        EXPECT_FALSE(d.m_popup);
        RECT rc;
        GetWindowRect(d.m_hWnd, &rc);
        EXPECT_EQ(rc.bottom - rc.top, d.m_fullRect.bottom - d.m_fullRect.top);
        EXPECT_EQ(rc.left, 100);
        EXPECT_FALSE(Visible(d.m_hWnd, 214));
        for (int id : {300, 307, 312, 339}) EXPECT_TRUE(Visible(d.m_hWnd, id)) << id;
        // the printer reports no second gauge
        EXPECT_FALSE(Visible(d.m_hWnd, 364));
        EXPECT_FALSE(Enabled(d.m_hWnd, 363));
        EXPECT_EQ(Text(d.m_hWnd, 307), "A4 /Plain paper");
        // After expanding, OK carries the default-button style.
        EXPECT_EQ(GetWindowLongA(GetDlgItem(d.m_hWnd, IDOK), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    });
    // once opened, the window no longer closes by itself
    steps.push_back([this](CStatusMonitorDlg&) { SetSim("state", "ready"); });
    NextPoll(steps);
    steps.push_back([](CStatusMonitorDlg& d) { EXPECT_EQ(Text(d.m_hWnd, 212), Resource(3000)); });
    EXPECT_EQ(Run(true, steps), 0);
}

// Counts idle turns while the window runs by itself. From the 51st turn on it posts WM_CLOSE and
// returns TRUE, so a window that never closes ends the test after a bounded number of turns.
BOOL LetTimeRun(void* context) {
    // the window runs on its own; a bound keeps a window that never closes from hanging the test
    int* calls = static_cast<int*>(context);
    if (++*calls > 50) PostMessageA(statmon::ActiveMonitorWindow()->m_hWnd, WM_CLOSE, 0, 0);
    return *calls > 50;
}

TEST_F(MonitorWindow, PopupClosesItselfWhenNoPopupIsDue) {
    // ready calls for no popup: the first poll closes the window
    SetMonitorDword("\\Notify", "001", 0);
    int calls = 0;
    DelvoSetIdleHook(&LetTimeRun, &calls);
    EXPECT_EQ(PrStartQTM_S(printer_.c_str(), "", "Delvo-A", profile_.c_str(), qtmres::kLibraryName), 0);
    DelvoSetIdleHook(nullptr, nullptr);
    // A count of at most 50 shows the window closed itself before the bound forced it to.
    EXPECT_LE(calls, 50);
    EXPECT_EQ(statmon::ActiveMonitorWindow(), nullptr);
}

TEST_F(MonitorWindow, PrinterWithoutDriverKeyShowsNoWindow) {
    std::vector<Step> none;
    // No key exists for this printer name, so the call returns 0 after one exclamation box and
    // opens no window, and no idle hook is needed.
    int r = PrStartQTM_D("No-Such-Printer", "", "Delvo-A", profile_.c_str(), qtmres::kLibraryName);
    EXPECT_EQ(r, 0);
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Resource(1223));
    EXPECT_EQ(boxes[0].type & 0xF0u, UINT(MB_ICONEXCLAMATION));
}

// ---- version dialog, help -------------------------------------------------------------------------

TEST_F(MonitorWindow, VersionDialogListsTheComponents) {
    char statmonPath[MAX_PATH] = "";
    // The path of the statmon.dll loaded in this process is stored as N_SMON under the driver key,
    // so the version dialog reads its versions from that file.
    GetModuleFileNameA(GetModuleHandleA("statmon.dll"), statmonPath, sizeof statmonPath);
    {
        statmon::CRegistryKey driver(HKEY_LOCAL_MACHINE, "software\\Norva\\QTM3\\Driver\\" + product_.driver,
                                     false, KEY_ALL_ACCESS);
        RegSetValueExA(driver.Handle(), "N_SMON", 0, REG_SZ, reinterpret_cast<const BYTE*>(statmonPath),
                       DWORD(strlen(statmonPath) + 1));
    }
    std::vector<Step> steps;
    steps.push_back([](CStatusMonitorDlg& d) {
        HMENU menu = GetSystemMenu(d.m_hWnd, FALSE);
        int n = GetMenuItemCount(menu);
        ASSERT_GE(n, 2);
        // The last item of the system menu has id 912, and posting that id as WM_SYSCOMMAND opens
        // the version dialog.
        EXPECT_EQ(GetMenuItemID(menu, n - 1), 912u);
        PostMessageA(d.m_hWnd, WM_SYSCOMMAND, 912, 0);
    });
    // runs inside the version dialog's own loop
    steps.push_back([](CStatusMonitorDlg&) {
        HWND version = FindWindowA(nullptr, "Version");
        ASSERT_NE(version, nullptr);
        EXPECT_EQ(Text(version, 290), "Ver. 3.10");
        EXPECT_EQ(Text(version, 291), "Ver. 3.10");
        EXPECT_EQ(Text(version, 292), "Ver. 2.10");
        EXPECT_EQ(Text(version, 293), "Ver. -");  // no monitor program installed
        PostMessageA(version, WM_CLOSE, 0, 0);
    });
    // Runs only after the dialog's own loop has ended, so the window must be gone.
    steps.push_back([](CStatusMonitorDlg&) { EXPECT_EQ(FindWindowA(nullptr, "Version"), nullptr); });
    Run(false, steps);
}

TEST_F(MonitorWindow, VersionPathsFollowTheDriverKey) {
    // Set directly on the app state, which the path lookups below read.
    statmon::App().driverKeyPath = "software\\Norva\\QTM3\\Driver\\" + product_.driver;
    statmon::CRegistryKey driver(HKEY_LOCAL_MACHINE, statmon::App().driverKeyPath, false, KEY_ALL_ACCESS);
    auto set = [&](const char* name, const std::string& v) {
        RegSetValueExA(driver.Handle(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), DWORD(v.size() + 1));
    };
    // a named file that does not exist: nothing found
    set("N_SMON", folder_ + "\\missing.dll");
    // An N_SMON that names a file that does not exist gives an empty path.
    EXPECT_EQ(statmon::CVersionDlg::MonitorLibraryPath(), "");
    // no N_SMON: the install folder's file
    set("N_SMON", "");
    // An empty file created through the Linux form of the folder, so that it exists for the
    // fallback lookup.
    std::string lib = delvo::config::ToLinuxPath(folder_ + "\\N_SMON03.DLL");
    FILE* f = fopen(lib.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_EQ(statmon::CVersionDlg::MonitorLibraryPath(), folder_ + "\\N_SMON03.DLL");
    std::string version = "x";
    // The file has no version data: the call returns 0 and the out string is cleared, from "x" to
    // "".
    EXPECT_EQ(statmon::CVersionDlg::GetProductVersion(folder_ + "\\N_SMON03.DLL", &version), 0);
    EXPECT_EQ(version, "");
    // InstallPath empty: relative to the current folder
    set("InstallPath", "");
    // With InstallPath empty, N_SMON03.DLL is looked for relative to the current folder, where it
    // does not exist.
    EXPECT_EQ(statmon::CVersionDlg::MonitorLibraryPath(), "");
    EXPECT_TRUE(Boxes().empty());
    // Without a driver key path the program lookup returns "" and shows exactly one notice, where
    // the library lookups above showed none.
    statmon::App().driverKeyPath.clear();
    EXPECT_EQ(statmon::CVersionDlg::MonitorProgramPath(), "");
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_STREQ(boxes[0].text, statmon::kNoCommonKeyNotice);
}

TEST_F(MonitorWindow, TroubleshootingOpensThePagedTextOrTheHelpFile) {
    // toner-low enables the troubleshooting button, with help text 11010.
    SetSim("state", "toner-low");
    std::vector<Step> steps;
    FirstPoll(steps);
    steps.push_back([](CStatusMonitorDlg& d) {
        EXPECT_TRUE(Visible(d.m_hWnd, 215));
        EXPECT_EQ(d.m_helpTextId, 11010u);
        PostMessageA(d.m_hWnd, WM_COMMAND, MAKELONG(215, BN_CLICKED), 0);
    });
    // three pages: the counter and the buttons as the user steps through
    struct Page {
        // Expected state of each page: the counter text, whether Back (232) and Next (233) are
        // enabled, and which control has focus.
        const char* counter;
        bool back, next;
        int focus;
    } pages[] = {{"1/3", false, true, 233}, {"2/3", true, true, 233}, {"3/3", true, false, IDOK}};
    for (int i = 0; i < 3; ++i) {
        // The clicks are posted, so each page's step sees the page the previous step moved to. The
        // third step presses OK, which closes the help window.
        steps.push_back([p = pages[i], i](CStatusMonitorDlg&) {
            HWND help = FindWindowA(nullptr, "Replacing the toner");
            ASSERT_NE(help, nullptr);
            EXPECT_EQ(Text(help, 242), p.counter);
            EXPECT_EQ(IsWindowEnabled(GetDlgItem(help, 232)) != 0, p.back) << i;
            EXPECT_EQ(IsWindowEnabled(GetDlgItem(help, 233)) != 0, p.next) << i;
            EXPECT_EQ(GetFocus(), GetDlgItem(help, p.focus)) << i;
            EXPECT_FALSE(Text(help, 231).empty());
            if (i < 2) PostMessageA(help, WM_COMMAND, MAKELONG(233, BN_CLICKED), 0);
            else PostMessageA(help, WM_COMMAND, MAKELONG(IDOK, BN_CLICKED), 0);
        });
    }
    steps.push_back([this](CStatusMonitorDlg& d) {
        EXPECT_EQ(FindWindowA(nullptr, "Replacing the toner"), nullptr);
        // with an HTML viewer and the model's help file, the file opens instead
        HKEY htm = nullptr;
        RegCreateKeyExA(HKEY_CLASSES_ROOT, ".HTM", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &htm, nullptr);
        RegCloseKey(htm);
        FILE* f = fopen(delvo::config::ToLinuxPath(folder_ + "\\toner.htm").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fclose(f);
        d.m_htmlViewer = true;
        d.SetTroubleshooting(1);
        EXPECT_EQ(d.m_helpFile, folder_ + "\\toner.htm");
        SendMessageA(d.m_hWnd, WM_COMMAND, MAKELONG(215, BN_CLICKED), 0);
        auto started = delvo::shell::StartedPrograms();
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started[0].via, "ShellExecute");
        RegDeleteKeyA(HKEY_CLASSES_ROOT, ".HTM");
    });
    Run(false, steps);
}


// ---- details from the record, and edge cases of the display -----------------------------------------

std::string ReplyWith(const printersim::Options& o, std::vector<std::pair<int, int>> bytes) {
    // Takes the simulator's status record, overwrites each given (index, value) pair, and
    // hex-encodes every byte as two upper-case digits after the prefix. For example, 0x07 becomes
    // "07" and 0xDA becomes "DA". The indices must lie inside the record.
    std::vector<uint8_t> r = printersim::StatusRecordBytes(o);
    for (auto [at, v] : bytes) r[size_t(at)] = uint8_t(v);
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "@KWL STATUS CODE=";
    for (uint8_t b : r) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// Each case swaps the whole reply for the simulator's record with some bytes changed, then checks
// the details one poll later. The product is reinstalled with EnableGetStatusErr and a tray count
// before Run, since the steps run only inside Run.
TEST_F(MonitorWindow, DetailsFollowTheRecord) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> bytes;
        std::function<void(CStatusMonitorDlg&)> check;
    };
    // code 2010 with the second gauge at 40: red, filled to 40 percent
    std::vector<Case> cases = {
        {"gauge red", {{2, 0x07}, {3, 0xDA}, {29, 40}},
         [](CStatusMonitorDlg& d) {
             EXPECT_TRUE(Visible(d.m_hWnd, 364));
             EXPECT_TRUE(Enabled(d.m_hWnd, 363));
             // Bytes 2 and 3 give 0x07DA, which is 2010. The gauge is filled red to 40.
             EXPECT_EQ(d.m_gauge.Gauge(0)->FillColour(), 0x0000FFu);
             EXPECT_EQ(d.m_gauge.Gauge(0)->Level(), 40);
             SendMessageA(d.m_gauge.m_hWnd, WM_PAINT, 0, 0);
             // The raster is 60 by 15 pixels stored row by row, so 7 * 60 + 26 is row 7, column
             // 26: the last red pixel, followed by white at column 27.
             std::vector<COLORREF> shown(60 * 15);
             ASSERT_TRUE(DelvoGetWindowRaster(d.m_gauge.m_hWnd, nullptr, nullptr, shown.data(), DWORD(shown.size())));
             EXPECT_EQ(shown[7 * 60 + 26], 0x0000FFu);
             EXPECT_EQ(shown[7 * 60 + 27], 0xFFFFFFu);
         }},
        {"gauge green, tray 2 absent at 0x90, tray 1 at 0xC8", {{29, 120}, {31, 0x90}, {30, 0xC8}},
         [](CStatusMonitorDlg& d) {
             EXPECT_EQ(d.m_gauge.Gauge(0)->FillColour(), 0x00FF00u);
             // A level of 120 shows as 100.
             EXPECT_EQ(d.m_gauge.Gauge(0)->Level(), 100);
             EXPECT_FALSE(Visible(d.m_hWnd, 313));
             EXPECT_FALSE(Visible(d.m_hWnd, 308));
             EXPECT_TRUE(d.m_tray1Bar.IsEmpty());
             // 0xC8 is 200, and read as a signed byte it is 200 - 256 = -56.
             EXPECT_EQ(d.m_tray1Bar.Value(), -56);
         }},
        {"no consumable, no gauge", {{28, 0xFF}, {29, 0xFF}},
         [](CStatusMonitorDlg& d) {
             EXPECT_FALSE(Visible(d.m_hWnd, 339));
             EXPECT_FALSE(Enabled(d.m_hWnd, 335));
             EXPECT_FALSE(Visible(d.m_hWnd, 364));
             EXPECT_TRUE(Visible(d.m_hWnd, 331));
             EXPECT_FALSE(d.m_blinkRunning);
         }},
        {"blank message text", {{2, 0x0F}, {3, 0xA9}},  // 4009: its text is a single blank
         [](CStatusMonitorDlg& d) {
             // Bytes 0x0F 0xA9 give 4009, whose text is a single blank, so the window shows 2101
             // with picture 8 instead.
             EXPECT_EQ(Text(d.m_hWnd, 212), Resource(2101));
             EXPECT_EQ(d.m_pictureType, 8);
         }},
    };
    std::vector<Step> steps;
    bool first = true;
    for (const Case& c : cases) {
        // The reply is rebuilt from the simulator's current options each time, so only this case's
        // bytes differ from a normal record.
        steps.push_back([this, c](CStatusMonitorDlg&) { SetSim("reply", ReplyWith(sim_->CurrentOptions(), c.bytes)); });
        if (first) FirstPoll(steps);
        else NextPoll(steps);
        first = false;
        steps.push_back([c](CStatusMonitorDlg& d) {
            SCOPED_TRACE(c.what);
            c.check(d);
        });
    }
    // a reply that is no status, with EnableGetStatusErr 1 read at the first good one
    steps.push_back([this](CStatusMonitorDlg& d) {
        // The value 1 comes from the profile reinstalled before Run and was read at the first good
        // reply.
        EXPECT_EQ(d.m_enableGetStatusErr, 1);
        // "ZZ" is not hexadecimal, so the reply cannot be read as a status.
        SetSim("reply", "@KWL STATUS CODE=ZZ");
    });
    NextPoll(steps);
    steps.push_back([](CStatusMonitorDlg& d) {
        EXPECT_EQ(d.m_displayCode, 100);
        EXPECT_EQ(Text(d.m_hWnd, 212), Resource(2103));
        EXPECT_EQ(d.m_pictureType, 7);
        EXPECT_FALSE(Enabled(d.m_hWnd, 307));
        EXPECT_EQ(Text(d.m_hWnd, 307), "");
        EXPECT_FALSE(Visible(d.m_hWnd, 312));
    });
    product_.enableGetStatusErr = 1;
    product_.maxCaset = 2;
    ASSERT_FALSE(qtmres::Install(product_).empty());
    Run(false, steps);
}

TEST_F(MonitorWindow, PrintingMarkerWithTheStoredComStatus) {
    // While this mapping exists, each one-second tick reads ComStatus from the monitor key instead
    // of the printer.
    HANDLE marker = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, marker_.c_str());
    ASSERT_NE(marker, nullptr);
    struct Case {
        DWORD com;
        int code, message;
    } cases[] = {{3, 10, 2003}, {4, 100, 2103}, {0, 0, 2002}};
    std::vector<Step> steps;
    bool first = true;
    for (const Case& c : cases) {
        steps.push_back([this, c](CStatusMonitorDlg&) { SetMonitorDword("", "ComStatus", c.com); });
        if (first) FirstPoll(steps);
        else Wait(steps, 1000);
        first = false;
        steps.push_back([c](CStatusMonitorDlg& d) {
            EXPECT_EQ(d.m_displayCode, c.code) << c.com;
            EXPECT_EQ(Text(d.m_hWnd, 212), Resource(c.message)) << c.com;
        });
    }
    // a timer arriving while a tick is still under way starts no second tick
    steps.push_back([this](CStatusMonitorDlg& d) {
        // With a tick marked as under way, the synchronously sent timer 8 must leave ComStatus at
        // 1 instead of taking it and writing 2.
        d.m_inTick = true;
        d.m_countdown = 1;
        SetMonitorDword("", "ComStatus", 1);
        SendMessageA(d.m_hWnd, WM_TIMER, 8, 0);
        EXPECT_EQ(MonitorDword("ComStatus"), 1u);
        d.m_inTick = false;
        // Once the flag is cleared, WM_USER + 1 is sent and must return 0.
        EXPECT_EQ(SendMessageA(d.m_hWnd, WM_USER + 1, 0, 0), 0);
    });
    Run(false, steps);
    CloseHandle(marker);
}

TEST_F(MonitorWindow, RecoveryIsRefusedOrNotNeeded) {
    struct Case {
        const char* what;
        std::function<void(CStatusMonitorDlg&)> arrange;
        int state;
        int message;  // 0: none
    };
    // Writes a string value naming a port under the router key in HKEY_LOCAL_MACHINE.
    auto router = [](const char* name, const char* port) {
        statmon::CRegistryKey key(HKEY_LOCAL_MACHINE, "software\\Norva\\QBPrinter\\QBRequestRouter", true);
        RegSetValueExA(key.Handle(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(port), DWORD(strlen(port) + 1));
    };
    auto common = [](const char* name, DWORD v) {
        statmon::CRegistryKey key(HKEY_LOCAL_MACHINE, "software\\Norva\\QTM3\\QTMCommon", true);
        key.SetDword(name, v);
    };
    // The cases run in order and each keeps the settings of those before it, so "recovery switched
    // off" has to bring back NT and administrator rights. State 1 is the only state that starts
    // the tool.
    std::vector<Case> cases = {
        {"not an administrator", [](CStatusMonitorDlg&) { DelvoSetAdministrator(FALSE); }, 3, 1235},
        {"not on NT the rights do not matter",
         [](CStatusMonitorDlg&) { DelvoSetPlatformId(VER_PLATFORM_WIN32_WINDOWS); }, 1, 0},
        {"recovery switched off",
         [&](CStatusMonitorDlg&) {
             // The [&] capture of common stays valid because the steps run inside Run, while this
             // test's locals still exist.
             DelvoSetPlatformId(VER_PLATFORM_WIN32_NT);
             DelvoSetAdministrator(TRUE);
             common("QBAPIRECOVER", 0);
         },
         3, 0},
        {"a popup gives up", [&](CStatusMonitorDlg& d) {
             common("QBAPIRECOVER", 1);
             d.m_popup = true;
         }, 3, 1228},
        {"the router serves the printer",
         [&](CStatusMonitorDlg& d) {
             d.m_popup = false;
             router("QBP00", "lpt1:");
             router("QBP07", "QbPip_10.0.0.5");
             router("QBP99", "IPX:1");
         },
         2, 0},
    };
    std::vector<Step> steps;
    for (const Case& c : cases) {
        // Each case clears the records, arranges its settings, resets the state to 0 and calls
        // recovery directly instead of going through a poll.
        steps.push_back([c](CStatusMonitorDlg& d) {
            SCOPED_TRACE(c.what);
            DelvoClearMessageBoxes();
            delvo::shell::ClearRecords();
            c.arrange(d);
            d.m_recoveryState = 0;
            d.RecoverChannelLibrary();
            EXPECT_EQ(d.m_recoveryState, c.state);
            auto boxes = Boxes();
            EXPECT_EQ(boxes.size(), c.message ? 1u : 0u);
            // Guarded so boxes[0] is not read when the count check above has already failed.
            if (c.message && !boxes.empty()) {
                EXPECT_EQ(boxes[0].text, Resource(c.message));
            }
            EXPECT_EQ(delvo::shell::StartedPrograms().size(), c.state == 1 ? 1u : 0u);
        });
    }
    // flags left by the outside components: one message each, in order
    steps.push_back([&](CStatusMonitorDlg& d) {
        DelvoClearMessageBoxes();
        common("ERR_OTHERS", 1);
        common("RST_FREPLACE", 1);
        // With both flags set the check returns false and shows one MB_OK box per flag: 1233
        // first, then 1235.
        EXPECT_FALSE(d.CheckMonitorFlags());
        auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].text, Resource(1233));
        EXPECT_EQ(boxes[1].text, Resource(1235));
        EXPECT_EQ(boxes[0].type, UINT(MB_OK));
    });
    Run(false, steps);
    // Put back to NT after Run, since TearDown does not restore the platform id.
    DelvoSetPlatformId(VER_PLATFORM_WIN32_NT);
}


// ---- nothing new until the channel library says so -------------------------------------------------

TEST_F(MonitorWindow, IdleNothingNewWaitsForTheLibrarysNotice) {
    // The first and second polls see the same ready status, after which the window sets
    // m_idleNothingNew. The state is then changed while the clock stands still, so only the
    // library's notice, not a poll, can bring the new status in.
    std::vector<Step> steps;
    FirstPoll(steps);
    steps.push_back([](CStatusMonitorDlg& d) {
        EXPECT_EQ(Text(d.m_hWnd, 212), Resource(3000));
        EXPECT_FALSE(d.m_idleNothingNew);
    });
    NextPoll(steps);
    steps.push_back([this](CStatusMonitorDlg& d) {
        // the same status again: nothing new, and the idle polls stop asking
        EXPECT_TRUE(d.m_idleNothingNew);
        EXPECT_EQ(Text(d.m_hWnd, 212), Resource(3000));
        SetSim("state", "paper-out");
    });
    // the library's watcher sees the change and tells the window
    auto deadline = std::make_shared<int>(0);
    steps.push_back([deadline](CStatusMonitorDlg& d) {
        // Sleeps 10 ms of real time per turn, at most 299 times (about three seconds), then checks
        // anyway, so a notice that never comes fails the step instead of hanging.
        if (d.m_idleNothingNew && ++*deadline < 300) {
            usleep(10000);
            g_again = true;
            return;
        }
        EXPECT_FALSE(d.m_idleNothingNew);
        EXPECT_EQ(Text(d.m_hWnd, 212), Resource(6002));
    });
    Run(false, steps);
}

}  // namespace
