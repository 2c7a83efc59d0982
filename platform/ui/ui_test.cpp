// The headless window layer driven as a person and a program would.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstring>
#include <string>
#include <thread>
#include <tuple>
#include <vector>
#include "windows.h"

namespace {

// Control layout in dialog units. createDialog scales each item with duX and duY and adds WS_CHILD
// and WS_VISIBLE, and the tests pass the ids 101 to 109 to GetDlgItem.
const DLGITEMTEMPLATE kItems[] = {
    {"edit", "", 101, WS_TABSTOP | ES_AUTOHSCROLL, 10, 10, 80, 12},
    {"combobox", "", 102, CBS_DROPDOWNLIST | CBS_SORT, 10, 30, 80, 60},
    {"listbox", "", 103, LBS_MULTIPLESEL, 10, 50, 80, 40},
    {"button", "Duplex", 104, BS_AUTOCHECKBOX | WS_TABSTOP, 10, 95, 80, 10},
    {"button", "One", 105, BS_AUTORADIOBUTTON | WS_GROUP, 10, 110, 40, 10},
    {"button", "Two", 106, BS_AUTORADIOBUTTON, 50, 110, 40, 10},
    {TRACKBAR_CLASSA, "", 107, 0, 10, 125, 80, 12},
    {"edit", "", 108, ES_NUMBER, 10, 140, 30, 12},
    {UPDOWN_CLASSA, "", 109, UDS_SETBUDDYINT, 40, 140, 10, 12},
    {"button", "OK", IDOK, BS_DEFPUSHBUTTON, 10, 160, 40, 14},
    {"button", "Cancel", IDCANCEL, BS_PUSHBUTTON, 60, 160, 40, 14},
};
// Titles carry the process id: other processes of the same user may show
// windows of the same name while these tests run.
const std::string kTitle = "Settings " + std::to_string(getpid());
// WS_VISIBLE is absent, so CreateDialogIndirectParamA leaves this dialog hidden, and a modal run
// shows it only once its queue first falls idle.
const DLGTEMPLATE kDialog = {DELVO_DLG_MAGIC, WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 200, 180,
                             kTitle.c_str(), "Arial", 8, kItems, (WORD)(sizeof kItems / sizeof kItems[0])};

// SettingsProc fills this so a test can read, after the dialog is gone, what the dialog saw. The
// starting values -2 and 99 differ from anything the OK path could record.
struct DialogLog {
    LPARAM initParam = 0;
    std::vector<std::pair<int, int>> commands;  // (id, code)
    std::string editOnOk;
    int comboOnOk = -2;
    UINT checkOnOk = 99;
};

INT_PTR SettingsProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto* log = (DialogLog*)GetWindowLongPtrA(h, DWLP_USER);
    switch (msg) {
    case WM_INITDIALOG:
        // The pointer is kept in DWLP_USER for later messages. WM_SETFONT arrives before this one
        // while the read above is still null, and it falls through to FALSE without touching the
        // log.
        SetWindowLongPtrA(h, DWLP_USER, lp);
        ((DialogLog*)lp)->initParam = lp;
        SendDlgItemMessageA(h, 102, CB_ADDSTRING, 0, (LPARAM)"Letter");
        SendDlgItemMessageA(h, 102, CB_ADDSTRING, 0, (LPARAM)"A4");
        SendDlgItemMessageA(h, 102, CB_ADDSTRING, 0, (LPARAM)"Legal");
        // The combo sorts its rows, so once all three are in, row 0 is "A4".
        SendDlgItemMessageA(h, 102, CB_SETCURSEL, 0, 0);
        return TRUE;
    case WM_COMMAND:
        // Every WM_COMMAND is logged, including the BN_CLICKED of OK and Cancel themselves, before
        // OK reads the controls.
        log->commands.push_back({LOWORD(wp), HIWORD(wp)});
        if (LOWORD(wp) == IDOK) {
            char buf[64];
            GetDlgItemTextA(h, 101, buf, sizeof buf);
            log->editOnOk = buf;
            log->comboOnOk = (int)SendDlgItemMessageA(h, 102, CB_GETCURSEL, 0, 0);
            log->checkOnOk = IsDlgButtonChecked(h, 104);
            // On a modal dialog EndDialog only marks the dialog ended and wakes the loop. The
            // dialog is destroyed later by the modal loop, after the values above were read.
            EndDialog(h, IDOK);
        } else if (LOWORD(wp) == IDCANCEL) {
            EndDialog(h, IDCANCEL);
        }
        return TRUE;
    case WM_USER + 7:
        // Returning TRUE makes the dialog's window procedure answer with msgResult, so 21 sent by
        // the test comes back as 42.
        SetWindowLongA(h, DWL_MSGRESULT, (LONG)wp * 2);
        return TRUE;
    }
    // FALSE leaves the message to dialogWndProc's own handling, such as WM_CLOSE turning into a
    // Cancel click.
    return FALSE;
}

TEST(Dialog, ControlsKeepTheirState) {
    DialogLog log;
    HWND h = CreateDialogIndirectParamA(nullptr, &kDialog, nullptr, SettingsProc, (LPARAM)&log);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(log.initParam, (LPARAM)&log);
    char buf[64];
    GetWindowTextA(h, buf, sizeof buf);
    EXPECT_EQ(buf, kTitle);

    // sorted combo: A4, Legal, Letter; selection 0 = A4
    HWND combo = GetDlgItem(h, 102);
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 3);
    SendMessageA(combo, CB_GETLBTEXT, 2, (LPARAM)buf);
    EXPECT_STREQ(buf, "Letter");
    EXPECT_EQ(SendMessageA(combo, CB_FINDSTRING, (WPARAM)-1, (LPARAM)"le"), 1);         // prefix, any case
    EXPECT_EQ(SendMessageA(combo, CB_FINDSTRING, 1, (LPARAM)"LE"), 2);                  // searches after row 1
    EXPECT_EQ(SendMessageA(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)"legal"), 1);
    EXPECT_EQ(SendMessageA(combo, CB_FINDSTRING, (WPARAM)-1, (LPARAM)"B5"), CB_ERR);
    SendMessageA(combo, CB_SETITEMDATA, 1, 0x1234);
    EXPECT_EQ(SendMessageA(combo, CB_GETITEMDATA, 1, 0), 0x1234);
    // An index past the end fails and also clears the selection, as the next check expects.
    EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 7, 0), CB_ERR);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    // B5 sorts between A4 and Legal, so the index 0 passed here does not decide its row.
    SendMessageA(combo, CB_INSERTSTRING, 0, (LPARAM)"B5");  // sorted: goes to its place
    SendMessageA(combo, CB_GETLBTEXT, 1, (LPARAM)buf);
    EXPECT_STREQ(buf, "B5");

    // multi-select list
    HWND list = GetDlgItem(h, 103);
    for (const char* s : {"Tray 1", "Tray 2", "Tray 3", "Tray 4"}) SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)s);
    SendMessageA(list, LB_SETSEL, TRUE, 1);
    SendMessageA(list, LB_SETSEL, TRUE, 3);
    EXPECT_EQ(SendMessageA(list, LB_GETSELCOUNT, 0, 0), 2);
    int rows[5] = {-1, -1, -1, -1, -1};
    // The buffer has room for five rows, but only the two selected rows are written and 2 is
    // returned.
    EXPECT_EQ(SendMessageA(list, LB_GETSELITEMS, 5, (LPARAM)rows), 2);
    EXPECT_EQ(rows[0], 1);
    EXPECT_EQ(rows[1], 3);
    EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 0, 0), LB_ERR);  // not for multi-select lists

    // radio group
    SendDlgItemMessageA(h, 105, BM_CLICK, 0, 0);
    // Clicking Two after One must leave only Two checked in the group that One starts with
    // WS_GROUP.
    SendDlgItemMessageA(h, 106, BM_CLICK, 0, 0);
    EXPECT_EQ(IsDlgButtonChecked(h, 105), (UINT)BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(h, 106), (UINT)BST_CHECKED);

    // trackbar clamps to its range
    HWND tb = GetDlgItem(h, 107);
    // MAKELONG(-10, 10) puts the minimum -10 in the low word and the maximum 10 in the high word,
    // so a position of 50 clamps to 10.
    SendMessageA(tb, TBM_SETRANGE, TRUE, MAKELONG(-10, 10));
    SendMessageA(tb, TBM_SETPOS, TRUE, 50);
    EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), 10);

    // up-down with a buddy edit
    HWND ud = GetDlgItem(h, 109);
    SendMessageA(ud, UDM_SETBUDDY, (WPARAM)GetDlgItem(h, 108), 0);
    // For UDM_SETRANGE the low word is the upper bound and the high word the lower one, giving the
    // range 1 to 999.
    SendMessageA(ud, UDM_SETRANGE, 0, MAKELONG(999, 1));
    SendMessageA(ud, UDM_SETPOS, 0, MAKELONG(42, 0));
    GetDlgItemTextA(h, 108, buf, sizeof buf);
    EXPECT_STREQ(buf, "42");
    SetDlgItemTextA(h, 108, "7");
    // The position is read back from the buddy's text: "7" gives 7 in the low word and 0 in the
    // error word.
    EXPECT_EQ(SendMessageA(ud, UDM_GETPOS, 0, 0), MAKELONG(7, 0));
    SetDlgItemTextA(h, 108, "5000");
    EXPECT_EQ(HIWORD(SendMessageA(ud, UDM_GETPOS, 0, 0)), 1);  // out of range: error flag

    // numbers through the dialog helpers
    BOOL ok = FALSE;
    // (UINT)-25 with the signed flag is written as "-25" and parses back to -25.
    SetDlgItemInt(h, 101, (UINT)-25, TRUE);
    EXPECT_EQ((int)GetDlgItemInt(h, 101, &ok, TRUE), -25);
    EXPECT_TRUE(ok);
    SetDlgItemTextA(h, 101, "12x");
    // The trailing x makes the whole text fail to parse, so ok is cleared.
    GetDlgItemInt(h, 101, &ok, FALSE);
    EXPECT_FALSE(ok);

    // a dialog's answer through DWL_MSGRESULT
    EXPECT_EQ(SendMessageA(h, WM_USER + 7, 21, 0), 42);
    // user data, enabled state
    SetWindowLongA(GetDlgItem(h, 101), GWL_USERDATA, 77);
    EXPECT_EQ(GetWindowLongA(GetDlgItem(h, 101), GWL_USERDATA), 77);
    EnableWindow(GetDlgItem(h, 104), FALSE);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h, 104)));
    SendDlgItemMessageA(h, 104, BM_CLICK, 0, 0);  // a disabled button does not click
    EXPECT_EQ(IsDlgButtonChecked(h, 104), 0u);

    // Destroying the dialog takes its controls with it, so the combo's handle is dead as well.
    EXPECT_TRUE(DestroyWindow(h));
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(IsWindow(combo));
}

TEST(Dialog, EditNotifiesItsParentWhenItChanges) {
    DialogLog log;
    HWND h = CreateDialogIndirectParamA(nullptr, &kDialog, nullptr, SettingsProc, (LPARAM)&log);
    log.commands.clear();
    SetDlgItemTextA(h, 101, "abc");
    SendDlgItemMessageA(h, 101, EM_LIMITTEXT, 4, 0);
    // With "abc" present and a limit of 4, only x fits. y and z are refused, and each refusal is
    // expected to raise EN_MAXTEXT.
    for (char c : std::string("xyz")) SendDlgItemMessageA(h, 101, WM_CHAR, (WPARAM)c, 0);
    char buf[16];
    GetDlgItemTextA(h, 101, buf, sizeof buf);
    EXPECT_STREQ(buf, "abcx");  // the limit stops typing
    int changes = 0, maxText = 0;
    for (auto& [id, code] : log.commands) {
        if (id == 101 && code == EN_CHANGE) ++changes;
        if (id == 101 && code == EN_MAXTEXT) ++maxText;
    }
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(maxText, 2);
    DestroyWindow(h);
}

// Steps for the idle hook to run, one per idle turn and in order. next indexes the step to run
// next.
struct Script {
    std::vector<std::function<void()>> steps;
    size_t next = 0;
};

// Runs one step per call. Returning FALSE once all steps have run lets waitForInput go on to its
// timers and its real wait.
BOOL RunScript(void* ctx) {
    auto* s = (Script*)ctx;
    if (s->next >= s->steps.size()) return FALSE;
    s->steps[s->next++]();
    return TRUE;
}

TEST(Dialog, ModalDialogDrivenToOkAndCancel) {
    struct Case {
        int button;
        INT_PTR expect;
    } cases[] = {{IDOK, IDOK}, {IDCANCEL, IDCANCEL}};
    for (auto& c : cases) {
        DialogLog log;
        Script script;
        script.steps.push_back([&] {
            // The title is searched in upper case, because FindWindowW compares ASCII text without
            // regard to case.
            HWND dlg = FindWindowA(nullptr, ("SETTINGS " + std::to_string(getpid())).c_str());
            ASSERT_NE(dlg, nullptr);
            EXPECT_TRUE(IsWindowVisible(dlg));  // shown once the queue fell idle
            SetDlgItemTextA(dlg, 101, "Hello");
            SendDlgItemMessageA(dlg, 102, CB_SETCURSEL, 2, 0);
            SendMessageA(dlg, WM_COMMAND, MAKELONG(102, CBN_SELCHANGE), (LPARAM)GetDlgItem(dlg, 102));
            SendDlgItemMessageA(dlg, 104, BM_CLICK, 0, 0);
            // Clicking OK or Cancel makes SettingsProc call EndDialog. The modal loop sees the end
            // the next time it checks.
            SendDlgItemMessageA(dlg, c.button, BM_CLICK, 0, 0);
        });
        // The hook runs on this thread inside the modal loop's wait, which lets the test act while
        // DialogBoxIndirectParamA blocks.
        DelvoSetIdleHook(RunScript, &script);
        INT_PTR r = DialogBoxIndirectParamA(nullptr, &kDialog, nullptr, SettingsProc, (LPARAM)&log);
        // Cleared before script goes out of scope at the end of the iteration, because the hook
        // keeps a pointer to it.
        DelvoSetIdleHook(nullptr, nullptr);
        EXPECT_EQ(r, c.expect);
        // By the time the modal call returns, runModal has destroyed the dialog.
        EXPECT_EQ(FindWindowA(nullptr, kTitle.c_str()), nullptr);
        if (c.button == IDOK) {
            EXPECT_EQ(log.editOnOk, "Hello");
            EXPECT_EQ(log.comboOnOk, 2);
            EXPECT_EQ(log.checkOnOk, (UINT)BST_CHECKED);
        }
        bool sawSelChange = false;
        // The CBN_SELCHANGE was sent by hand, so it is logged whether the dialog ended by OK or by
        // Cancel.
        for (auto& cmd : log.commands) sawSelChange |= cmd == std::make_pair(102, (int)CBN_SELCHANGE);
        EXPECT_TRUE(sawSelChange);
    }
}

TEST(Dialog, ModalLoopWithNothingToWaitForFails) {
    DialogLog log;
    // No idle hook, timer or socket can bring a message here. Once the dialog has been shown and a
    // 200 ms wait passes with nothing, the loop gives up and returns -1.
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &kDialog, nullptr, SettingsProc, (LPARAM)&log), -1);
    EXPECT_EQ(FindWindowA(nullptr, kTitle.c_str()), nullptr);
}

TEST(Dialog, CloseAndEscapeAreCancel) {
    DialogLog log;
    Script script;
    // WM_CLOSE reaches dialogWndProc, which turns it into a Cancel click because SettingsProc
    // returns FALSE for it.
    script.steps.push_back([] { PostMessageA(FindWindowA(nullptr, kTitle.c_str()), WM_CLOSE, 0, 0); });
    DelvoSetIdleHook(RunScript, &script);
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &kDialog, nullptr, SettingsProc, (LPARAM)&log), IDCANCEL);
    // Reset in place, because the idle hook still points at this same object.
    script = Script{};
    // IsDialogMessageA turns Escape into a Cancel click before the message would be dispatched.
    script.steps.push_back([] { PostMessageA(FindWindowA(nullptr, kTitle.c_str()), WM_KEYDOWN, 0x1B, 0); });
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &kDialog, nullptr, SettingsProc, (LPARAM)&log), IDCANCEL);
    DelvoSetIdleHook(nullptr, nullptr);
}

TEST(MessageBox, AnswersByScriptAndRecords) {
    DelvoClearMessageBoxes();
    DelvoScriptMessageBox(IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "Delete the form?", "Norva", MB_YESNO | MB_ICONEXCLAMATION), IDNO);
    // unscripted boxes answer their default button
    EXPECT_EQ(MessageBoxA(nullptr, "read file fail!", "Error", MB_OK), IDOK);
    // MB_DEFBUTTON2 makes Cancel the default of an OK/Cancel box.
    EXPECT_EQ(MessageBoxW(nullptr, u"Really?", u"Norva", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
    // All three boxes are recorded, scripted or not, and indexed 0 to 2 in the order they were
    // shown.
    ASSERT_EQ(DelvoMessageBoxCount(), 3u);
    DelvoMessageBoxRecord r;
    ASSERT_TRUE(DelvoGetMessageBox(0, &r));
    EXPECT_STREQ(r.text, "Delete the form?");
    EXPECT_STREQ(r.caption, "Norva");
    EXPECT_EQ(r.type, (UINT)(MB_YESNO | MB_ICONEXCLAMATION));
    ASSERT_TRUE(DelvoGetMessageBox(2, &r));
    EXPECT_STREQ(r.text, "Really?");
    EXPECT_FALSE(DelvoGetMessageBox(3, &r));
    DelvoClearHelp();
    // The help call is recorded, and its file, command and data read back as passed.
    WinHelpW(nullptr, u"ui351.HLP", HELP_CONTEXT, 1234);
    DelvoHelpRecord hr;
    ASSERT_TRUE(DelvoGetHelp(0, &hr));
    EXPECT_STREQ(hr.file, "ui351.HLP");
    EXPECT_EQ(hr.command, (UINT)HELP_CONTEXT);
    EXPECT_EQ(hr.data, 1234u);
}

// Counts WM_TIMER messages in GWL_USERDATA, so the test can read how many were dispatched.
LRESULT CountingProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_TIMER) {
        SetWindowLongA(h, GWL_USERDATA, GetWindowLongA(h, GWL_USERDATA) + 1);
        return 0;
    }
    return DefWindowProcA(h, msg, wp, lp);
}

// Dispatches whatever is queued now, without waiting. PeekMessageA fires due timers first, so each
// call also delivers timers that have fallen due.
void PumpPending() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

TEST(Timer, FiresOnTheVirtualClock) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = CountingProc;
    wc.lpszClassName = "TimerTestWindow";
    RegisterClassA(&wc);
    HWND h = CreateWindowExA(0, "TimerTestWindow", "t", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                             nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(SetTimer(h, 8, 1000, nullptr), 8u);
    // Nothing else moves the virtual clock here, so 999 ms is just short of the 1000 ms interval.
    DelvoAdvanceClock(999);
    PumpPending();
    EXPECT_EQ(GetWindowLongA(h, GWL_USERDATA), 0);
    DelvoAdvanceClock(1);
    PumpPending();
    EXPECT_EQ(GetWindowLongA(h, GWL_USERDATA), 1);
    // Each firing schedules the next one from the time it fired, so another 1000 ms brings the
    // second.
    DelvoAdvanceClock(1000);
    PumpPending();
    EXPECT_EQ(GetWindowLongA(h, GWL_USERDATA), 2);
    // setting the same id again restarts it
    SetTimer(h, 8, 5000, nullptr);
    // The restart set the due time 5000 ms from the SetTimer call, so 1000 ms later nothing has
    // fired.
    DelvoAdvanceClock(1000);
    PumpPending();
    EXPECT_EQ(GetWindowLongA(h, GWL_USERDATA), 2);
    EXPECT_TRUE(KillTimer(h, 8));
    // The first call removed the timer, so the second finds nothing to remove.
    EXPECT_FALSE(KillTimer(h, 8));
    DelvoAdvanceClock(10000);
    PumpPending();
    EXPECT_EQ(GetWindowLongA(h, GWL_USERDATA), 2);
    // a timer outlives nothing: destroying the window ends it
    SetTimer(h, 10, 100, nullptr);
    // destroyTree removes every timer of the window, so the count falls from 1 to 0.
    EXPECT_EQ(DelvoTimerCount(h), 1u);
    DestroyWindow(h);
    EXPECT_EQ(DelvoTimerCount(h), 0u);
}

LRESULT NeedTextProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // Answers the tooltip's text request by writing the text straight into the notification's
    // fixed buffer.
    if (msg == WM_NOTIFY && ((NMHDR*)lp)->code == TTN_NEEDTEXTW) {
        auto* info = (NMTTDISPINFOW*)lp;
        const char16_t text[] = u"Paper size";
        // sizeof text includes the terminating zero, so szText is terminated.
        memcpy(info->szText, text, sizeof text);
        return 0;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

thread_local int t_hookCalls = 0;
// Counts hook calls per thread. CallNextHookEx with a null handle finds no next hook and returns
// 0.
LRESULT GetMsgHook(int code, WPARAM wp, LPARAM lp) {
    ++t_hookCalls;
    return CallNextHookEx(nullptr, code, wp, lp);
}

TEST(ToolTip, TextByCallbackAndHooksPerThread) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = NeedTextProc;
    wc.lpszClassName = "TipOwner";
    RegisterClassA(&wc);
    HWND owner = CreateWindowExA(0, "TipOwner", "owner", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                 nullptr);
    HWND tip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, owner, nullptr,
                               nullptr, nullptr);
    ASSERT_NE(tip, nullptr);
    HWND ctl = CreateWindowExA(0, "static", "x", WS_CHILD, 0, 0, 5, 5, owner, (HMENU)55, nullptr, nullptr);
    TOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    ti.uFlags = TTF_IDISHWND;
    ti.hwnd = owner;
    ti.uId = (UINT_PTR)ctl;
    // The callback marker makes the text come from the owner's TTN_NEEDTEXTW answer in
    // NeedTextProc.
    ti.lpszText = LPSTR_TEXTCALLBACKW;
    EXPECT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, (LPARAM)&ti));
    const char16_t fixed[] = u"Fixed";
    ti.uId = 2;
    ti.lpszText = (LPWSTR)fixed;
    SendMessageW(tip, TTM_ADDTOOLW, 0, (LPARAM)&ti);
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 2);
    char text[64];
    ASSERT_TRUE(DelvoShowToolTip(tip, owner, (UINT_PTR)ctl, text, sizeof text));
    EXPECT_STREQ(text, "Paper size");
    ASSERT_TRUE(DelvoShowToolTip(tip, owner, 2, text, sizeof text));
    EXPECT_STREQ(text, "Fixed");
    // No tool has id 3.
    EXPECT_FALSE(DelvoShowToolTip(tip, owner, 3, text, sizeof text));

    // The hook binds to this thread; the thread id argument 0 plays no part.
    HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, GetMsgHook, nullptr, 0);
    ASSERT_NE(hook, nullptr);
    PostMessageA(owner, WM_USER + 3, 0, 0);
    int otherThreadCalls = -1;
    // The other thread posts to its own queue and reads from it. The hook belongs to the main
    // thread and does not see those messages.
    std::thread other([&] {
        MSG m;
        PostMessageA(nullptr, WM_USER, 0, 0);
        PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);
        otherThreadCalls = t_hookCalls;
    });
    other.join();
    // Pumping removes WM_USER + 3 from this thread's queue, which runs the hook exactly once.
    PumpPending();
    EXPECT_EQ(t_hookCalls, 1);
    EXPECT_EQ(otherThreadCalls, 0);  // a hook sees only its own thread's messages
    EXPECT_TRUE(UnhookWindowsHookEx(hook));
    DestroyWindow(owner);
}

TEST(SystemMenu, AppendedItemIsListed) {
    // Allocated here and freed at the end through DWLP_USER, where SettingsProc stored it.
    HWND h = CreateDialogIndirectParamA(nullptr, &kDialog, nullptr, SettingsProc, (LPARAM) new DialogLog);
    HMENU m = GetSystemMenu(h, FALSE);
    ASSERT_NE(m, nullptr);
    // The system menu starts with its built-in items, so the test checks only how much it grows.
    int before = GetMenuItemCount(m);
    AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(m, MF_STRING, 16, "&About...");
    EXPECT_EQ(GetMenuItemCount(m), before + 2);
    // Positions count from 0, so the About item sits at before + 1, just after the separator.
    EXPECT_EQ(GetMenuItemID(m, before + 1), 16u);
    char buf[32];
    GetMenuStringA(m, 16, buf, sizeof buf, MF_BYCOMMAND);
    EXPECT_STREQ(buf, "&About...");
    delete (DialogLog*)GetWindowLongPtrA(h, DWLP_USER);
    DestroyWindow(h);
}

LRESULT EchoProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // For example, 5 and 1 give 16, and 100 and -1 give 299.
    if (msg == WM_USER + 1) return (LRESULT)(wp * 3 + lp);
    // The reply of 512 goes back first. The posted quit then ends the child's GetMessageA loop.
    if (msg == WM_USER + 2) {
        PostQuitMessage(0);
        return 512;
    }
    return DefWindowProcA(h, msg, wp, lp);
}

TEST(CrossProcess, FindWindowAndSendMessageToAnotherProcess) {
    std::string title = "Echo Window " + std::to_string(getpid());
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // The child owns the window. The parent only finds it and messages it through the
    // cross-process layer.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Turned on before the window exists, because createWindow publishes a top-level window as
        // it creates it.
        DelvoServeOtherProcesses(TRUE);
        WNDCLASSA wc{};
        wc.lpfnWndProc = EchoProc;
        wc.lpszClassName = "EchoClass";
        RegisterClassA(&wc);
        HWND h = CreateWindowExA(0, "EchoClass", title.c_str(), WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
        char c = h ? 1 : 0;
        // The parent waits on this byte so that it searches only after the window exists. A failed
        // write exits with status 3.
        if (write(ready[1], &c, 1) != 1) _exit(3);
        MSG m;
        int rounds = 0;
        // The 1000-round cap bounds the child if no quit arrives. A failed GetMessageA (-1) counts
        // as a round and is retried.
        while (rounds++ < 1000) {
            BOOL r = GetMessageA(&m, nullptr, 0, 0);
            if (r == 0) break;
            if (r < 0) continue;
            DispatchMessageA(&m);
        }
        DestroyWindow(h);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 1);
    // the title matches without regard to case
    std::string lowerTitle = title;
    for (auto& ch : lowerTitle) ch = (char)tolower((unsigned char)ch);
    HWND w = FindWindowA(nullptr, lowerTitle.c_str());
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(IsWindow(w));
    char buf[128];
    GetWindowTextA(w, buf, sizeof buf);
    EXPECT_EQ(std::string(buf), title);
    // 5 * 3 + 1 gives 16.
    EXPECT_EQ(SendMessageA(w, WM_USER + 1, 5, 1), 16);
    EXPECT_EQ(SendMessageA(w, WM_USER + 1, 100, -1), 299);
    // The class name does not match, so the right title alone still finds nothing.
    EXPECT_EQ(FindWindowA("OtherClass", title.c_str()), nullptr);
    EXPECT_EQ(SendMessageA(w, WM_USER + 2, 0, 0), 512);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Once the child has exited, its window no longer counts as live.
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(FindWindowA(nullptr, title.c_str()), nullptr);
    close(ready[0]);
    close(ready[1]);
}

}  // namespace

namespace {

struct PaintLog {
    std::vector<std::tuple<UINT, UINT, UINT, ULONG_PTR>> draws;  // control id, row, state, data
    int ctlColors = 0;
};

// Records each WM_DRAWITEM and counts control-colour messages. Returning 0 for the latter leaves
// them to dialogWndProc.
INT_PTR PaintProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto* log = (PaintLog*)GetWindowLongPtrA(h, DWLP_USER);
    if (msg == WM_INITDIALOG) {
        SetWindowLongPtrA(h, DWLP_USER, lp);
        return TRUE;
    }
    if (msg == WM_DRAWITEM) {
        auto* d = (DRAWITEMSTRUCT*)lp;
        log->draws.emplace_back(d->CtlID, d->itemID, d->itemState, d->itemData);
        return TRUE;
    }
    if (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) {
        ++log->ctlColors;
        return 0;
    }
    return FALSE;
}

TEST(Paint, OwnerDrawnItemsAndControlColours) {
    const DLGITEMTEMPLATE items[] = {
        {"listbox", "", 301, LBS_OWNERDRAWFIXED, 0, 0, 50, 50},
        {"button", "", 302, BS_OWNERDRAW, 0, 60, 50, 14},
        {"static", "x", 303, SS_LEFT, 0, 80, 50, 8},
    };
    std::string title = "Paint " + std::to_string(getpid());
    // WS_VISIBLE makes createDialog show this dialog, so DelvoPaintWindow has something to paint.
    const DLGTEMPLATE t = {DELVO_DLG_MAGIC, WS_POPUP | WS_VISIBLE, 0, 0, 0, 60, 90, title.c_str(), "Arial", 8, items, 3};
    PaintLog log;
    HWND h = CreateDialogIndirectParamA(nullptr, &t, nullptr, PaintProc, (LPARAM)&log);
    ASSERT_NE(h, nullptr);
    HWND list = GetDlgItem(h, 301);
    SendMessageA(list, LB_ADDSTRING, 0, 0xA1);  // owner-drawn rows without strings keep the value as data
    SendMessageA(list, LB_ADDSTRING, 0, 0xB2);
    SendMessageA(list, LB_SETCURSEL, 1, 0);
    // The disabled owner-drawn button is expected to draw with ODS_DISABLED, which the last check
    // reads.
    EnableWindow(GetDlgItem(h, 302), FALSE);
    EXPECT_EQ(DelvoPaintWindow(h), 1 + 3 + 2 + 1);  // the dialog, three controls, two rows, one button
    ASSERT_EQ(log.draws.size(), 3u);
    // Row 0 is unselected. Row 1 is the current selection and draws with ODS_SELECTED.
    EXPECT_EQ(log.draws[0], std::make_tuple(301u, 0u, 0u, (ULONG_PTR)0xA1));
    EXPECT_EQ(log.draws[1], std::make_tuple(301u, 1u, (UINT)ODS_SELECTED, (ULONG_PTR)0xB2));
    EXPECT_EQ(std::get<2>(log.draws[2]) & ODS_DISABLED, (UINT)ODS_DISABLED);
    EXPECT_EQ(log.ctlColors, 4);
    ShowWindow(h, SW_HIDE);
    // A hidden dialog paints nothing, not even its controls.
    EXPECT_EQ(DelvoPaintWindow(h), 0);
    DestroyWindow(h);
}

}  // namespace
