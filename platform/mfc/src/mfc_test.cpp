// The class layer: run-time names, message maps, data exchange, modal
// dialogs and the application object's start.
#include <gtest/gtest.h>
#include <unistd.h>
#include <functional>
#include "delvo/mfc.h"

namespace {

// Two controls take data exchange (201 and 202). 203 is a plain push button for the map and
// default-button checks, and OK starts as the default button.
const DLGITEMTEMPLATE kItems[] = {
    {"edit", "", 201, WS_TABSTOP, 5, 5, 60, 12},
    {"button", "Beep", 202, BS_AUTOCHECKBOX, 5, 20, 60, 10},
    {"button", "Apply", 203, BS_PUSHBUTTON, 5, 35, 40, 14},
    {"button", "OK", IDOK, BS_DEFPUSHBUTTON, 5, 50, 40, 14},
    {"button", "Cancel", IDCANCEL, BS_PUSHBUTTON, 50, 50, 40, 14},
};
// The process id goes into the title, and the steps find the dialog by this title with
// FindWindowA.
const std::string kTitle = "Monitor " + std::to_string(getpid());
const DLGTEMPLATE kTemplate = {DELVO_DLG_MAGIC, WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 100, 70,
                               kTitle.c_str(), "Arial", 8, kItems, 5};

class CTestDlg : public CDialog {
    DECLARE_DYNAMIC(CTestDlg)
public:
    CTestDlg() : CDialog(&kTemplate) {}
    CString m_name = "first";
    int m_beep = 1;
    int m_applied = 0;
    int m_timers = 0;
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // A 500 ms timer with id 20; one DelvoAdvanceClock(500) is expected to deliver exactly one
        // WM_TIMER.
        SetTimer(20, 500);
        return TRUE;
    }
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Text(dx, 201, m_name);
        DDX_Check(dx, 202, m_beep);
    }
    // Reached through ON_MESSAGE(WM_USER + 1), so sending 21 answers 42.
    LRESULT OnTwice(WPARAM wp, LPARAM) { return (LRESULT)wp * 2; }
    void OnApply() { ++m_applied; }
    void OnTimer(UINT_PTR id) {
        if (id == 20) ++m_timers;
    }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNAMIC(CTestDlg, CDialog)

BEGIN_MESSAGE_MAP(CTestDlg, CDialog)
    ON_MESSAGE(WM_USER + 1, OnTwice)
    ON_BN_CLICKED(203, OnApply)
    ON_WM_TIMER()
END_MESSAGE_MAP()

TEST(ClassLayer, RunTimeClassNames) {
    CTestDlg dlg;
    EXPECT_STREQ(dlg.GetRuntimeClass()->m_lpszClassName, "CTestDlg");
    EXPECT_TRUE(dlg.IsKindOf(RUNTIME_CLASS(CDialog)));
    EXPECT_TRUE(dlg.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(dlg.IsKindOf(RUNTIME_CLASS(CButton)));
    CButton b;
    EXPECT_STREQ(b.GetRuntimeClass()->m_pBaseClass->m_lpszClassName, "CWnd");
}

TEST(ClassLayer, Strings) {
    CString s;
    s.Format("%s %s", "Norva Driver Page Replay", "");
    EXPECT_EQ(s, "Norva Driver Page Replay ");
    EXPECT_EQ(s.GetLength(), 25);
    EXPECT_EQ(s.Left(5), "Norva");
    EXPECT_EQ(s.Mid(6, 6), "Driver");
    EXPECT_EQ(s.Right(7), "Replay ");
    EXPECT_EQ(s.Find("Page"), 13);
    EXPECT_EQ(s.Find('z'), -1);
    EXPECT_EQ(s.Left(99), s);
    EXPECT_EQ(s.CompareNoCase("NORVA DRIVER PAGE REPLAY "), 0);
}

struct Driver {
    std::vector<std::function<void()>> steps;
    size_t next = 0;
    // Each call runs the next step and returns TRUE; once all steps have run it returns FALSE.
    static BOOL Idle(void* p) {
        auto* d = (Driver*)p;
        if (d->next >= d->steps.size()) return FALSE;
        d->steps[d->next++]();
        return TRUE;
    }
};

TEST(ClassLayer, ModalDialogWithMapAndDataExchange) {
    CTestDlg dlg;
    Driver d;
    d.steps.push_back([&] {
        HWND h = FindWindowA(nullptr, kTitle.c_str());
        ASSERT_NE(h, nullptr);
        // By the time any step runs, WM_INITDIALOG has attached the object to the handle.
        EXPECT_EQ(CWnd::FromHandlePermanent(h), &dlg);
        char buf[32];
        GetDlgItemTextA(h, 201, buf, sizeof buf);
        EXPECT_STREQ(buf, "first");                   // data went out at initialisation
        EXPECT_EQ(IsDlgButtonChecked(h, 202), 1u);
        // The result travels back through DWL_MSGRESULT, since this is not one of the directly
        // returned messages.
        EXPECT_EQ(SendMessageA(h, WM_USER + 1, 21, 0), 42);  // answered through the map
        SendDlgItemMessageA(h, 203, BM_CLICK, 0, 0);
        DelvoAdvanceClock(500);
    });
    d.steps.push_back([&] {
        HWND h = FindWindowA(nullptr, kTitle.c_str());
        SetDlgItemTextA(h, 201, "second");
        // Clicking the auto check box turns m_beep's initial 1 into 0 when OK reads it back.
        SendDlgItemMessageA(h, 202, BM_CLICK, 0, 0);
        SendDlgItemMessageA(h, IDOK, BM_CLICK, 0, 0);
    });
    DelvoSetIdleHook(Driver::Idle, &d);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    DelvoSetIdleHook(nullptr, nullptr);
    EXPECT_EQ(dlg.m_applied, 1);
    EXPECT_EQ(dlg.m_timers, 1);
    EXPECT_EQ(dlg.m_name, "second");  // data came back at OK
    EXPECT_EQ(dlg.m_beep, 0);
    // Null because DialogProc detaches the object on WM_NCDESTROY.
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST(ClassLayer, CloseBoxCancelsAndKeepsData) {
    CTestDlg dlg;
    Driver d;
    d.steps.push_back([&] {
        HWND h = FindWindowA(nullptr, kTitle.c_str());
        SetDlgItemTextA(h, 201, "changed");
        // The close box ends the dialog with IDCANCEL. OnCancel runs no UpdateData(TRUE), so the
        // edited text never reaches m_name.
        SendMessageA(h, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    DelvoSetIdleHook(Driver::Idle, &d);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    DelvoSetIdleHook(nullptr, nullptr);
    EXPECT_EQ(dlg.m_name, "first");
}

class CTestApp : public CWinApp {
public:
    CTestApp() : CWinApp("TESTAPP") {}
    CString m_seen;
    BOOL InitInstance() override {
        m_seen = m_lpCmdLine;
        AfxSetResourceHandle(m_hInstance);
        // Returning FALSE makes AfxWinMain call ExitInstance, whose 0 is the expected result.
        return FALSE;
    }
};

TEST(ClassLayer, ApplicationStartsWithItsCommandLine) {
    CTestApp app;
    char* argv[] = {(char*)"pgreplay", (char*)"job", (char*)"7"};
    std::string line = AfxCommandLineFromArgs(3, argv);
    EXPECT_EQ(line, "job 7");
    EXPECT_EQ(AfxWinMain((HINSTANCE)0x1234, line.data(), SW_SHOW), 0);
    EXPECT_EQ(app.m_seen, "job 7");
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_EQ(AfxGetResourceHandle(), (HINSTANCE)0x1234);
    // Resets the override so the resource handle does not leak into later tests.
    AfxSetResourceHandle(nullptr);
    // the help command reaches the application's map
    DelvoClearHelp();
    CTestDlg dlg;
    HWND h = CreateDialogIndirectParamA(nullptr, &kTemplate, nullptr, CDialog::DialogProc, (LPARAM)&dlg);
    ASSERT_NE(h, nullptr);
    // HIWORD is 0 (BN_CLICKED), and no dialog map handles ID_HELP, so CWnd::OnCommand passes it to
    // the application's ON_COMMAND entry.
    SendMessageA(h, WM_COMMAND, ID_HELP, 0);
    ASSERT_EQ(DelvoHelpCount(), 1u);
    DelvoHelpRecord r;
    DelvoGetHelp(0, &r);
    EXPECT_STREQ(r.file, "TESTAPP.HLP");
    // The window is destroyed while dlg is still alive, so its WM_NCDESTROY still finds the
    // object.
    DestroyWindow(h);
}

// A control subclassed by id: its object's map sees the messages, the rest
// reach the control's own procedure; moving a window tells it where it went.
class CCountingStatic : public CStatic {
    DECLARE_DYNAMIC(CCountingStatic)
public:
    int m_paints = 0, m_moves = 0;
    POINT m_at{};
    void OnPaint() { ++m_paints; }
    void OnMove(int x, int y) {
        ++m_moves;
        m_at = POINT{x, y};
    }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNAMIC(CCountingStatic, CStatic)
BEGIN_MESSAGE_MAP(CCountingStatic, CStatic)
    ON_WM_PAINT()
    ON_WM_MOVE()
END_MESSAGE_MAP()

TEST(ClassLayer, SubclassedControlsAndDefaultButtons) {
    CTestDlg dlg;
    HWND h = CreateDialogIndirectParamA(nullptr, &kTemplate, nullptr, CDialog::DialogProc, (LPARAM)&dlg);
    ASSERT_NE(h, nullptr);
    {
        CCountingStatic label;
        // Subclasses control 201, the edit, under this object.
        ASSERT_TRUE(label.SubclassDlgItem(201, &dlg));
        SendMessageA(label.m_hWnd, WM_PAINT, 0, 0);
        EXPECT_EQ(label.m_paints, 1);
        // With no map entry, the message goes to the saved procedure, which stores the text.
        label.SetWindowText("kept");  // not in the map: the control's own handling
        char text[16] = "";
        GetWindowTextA(label.m_hWnd, text, sizeof text);
        EXPECT_STREQ(text, "kept");
        label.MoveWindow(7, 9, 30, 10);
        EXPECT_EQ(label.m_moves, 1);
        EXPECT_EQ(label.m_at.x, 7);
        // x and y stay 7 and 9 and only the width changes, so no new move notification arrives and
        // m_moves stays 1.
        label.MoveWindow(7, 9, 40, 10);  // resized only
        EXPECT_EQ(label.m_moves, 1);
    }
    // the object is gone, the control works on
    SendMessageA(GetDlgItem(h, 201), WM_SETTEXT, 0, (LPARAM) "after");
    // The object's destructor restored the procedure and unmapped the handle, yet the control
    // still takes WM_SETTEXT.
    EXPECT_EQ(CWnd::FromHandlePermanent(GetDlgItem(h, 201)), nullptr);
    dlg.SetDefID(203);
    EXPECT_EQ(GetWindowLongA(GetDlgItem(h, 203), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_EQ(GetWindowLongA(GetDlgItem(h, IDOK), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
    DestroyWindow(h);
}

}  // namespace
