// The replay program's own dialog in this process: its title, system menu,
// About box and the answers of its messages.
#include <gtest/gtest.h>
#include <unistd.h>
#include <functional>
#include "app.h"

namespace {

using namespace replay;

// Runs the replay application's InitInstance in this process and drives its dialog from the idle
// hook: Steps holds a list of actions, and each call of Run performs the next one, returning FALSE
// once none remain. The first step checks the window title, icon, system menu, message answers and
// the fresh ring, then opens the About box. The second closes the About box and the third closes
// the main window. After InitInstance returns, the test checks the exit code, that all three steps
// ran, and that the window and mapping are gone.
struct Steps {
    std::vector<std::function<void()>> list;
    size_t next = 0;
    static BOOL Run(void* p) {
        auto* s = (Steps*)p;
        if (s->next >= s->list.size()) return FALSE;
        // next is advanced before the step runs, so a step whose ASSERT returns early still
        // counts, and steps.next ends as the number of steps started.
        s->list[s->next++]();
        return TRUE;
    }
};

TEST(ReplayDialog, TitleMenuAboutAndAnswers) {
    CReplayApp app;
    HINSTANCE inst = ReplayResources();
    AfxSetResourceHandle(inst);
    // The pid keeps the ring name (through MappingName) and the window title distinct for each
    // test process.
    std::string line = "dialog " + std::to_string(getpid());
    app.m_hInstance = inst;
    app.m_lpCmdLine = line.data();
    std::string title = "Norva Driver Page Replay " + line;
    HWND main = nullptr;
    bool aboutSeen = false;
    Steps steps;
    steps.list.push_back([&] {
        main = FindWindowA(nullptr, title.c_str());
        ASSERT_NE(main, nullptr);
        EXPECT_TRUE(IsWindowVisible(main));
        EXPECT_NE(SendMessageA(main, WM_GETICON, ICON_BIG, 0), 0);
        HMENU menu = GetSystemMenu(main, FALSE);
        int n = GetMenuItemCount(menu);
        // The About entry must be the last item of the system menu, with command ID 16, the ID
        // this step later posts as WM_SYSCOMMAND.
        EXPECT_EQ(GetMenuItemID(menu, n - 1), 16u);
        char text[64];
        GetMenuStringA(menu, 16, text, sizeof text, MF_BYCOMMAND);
        EXPECT_STREQ(text, "&About Page Replay...");
        EXPECT_EQ(SendMessageA(main, WM_USER + 2, 0, 0), 512);
        EXPECT_EQ(SendMessageA(main, WM_USER + 1, 0, 0), 0);
        EXPECT_EQ(SendMessageA(main, WM_QUERYDRAGICON, 0, 0), SendMessageA(main, WM_GETICON, ICON_BIG, 0));
        // the ring is there and both offsets stand at 4
        HANDLE m = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, MappingName(line).c_str());
        ASSERT_NE(m, nullptr);
        auto* ring = (BYTE*)MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, kRingSize);
        ASSERT_NE(ring, nullptr);
        EXPECT_EQ(ring[0] | (ring[1] << 8), 4);
        EXPECT_EQ(ring[2] | (ring[3] << 8), 4);
        UnmapViewOfFile(ring);
        CloseHandle(m);
        // Posted, not sent, so this step returns before the About box opens; the next step looks
        // for the box by its title.
        PostMessageA(main, WM_SYSCOMMAND, 16, 0);
    });
    steps.list.push_back([&] {
        HWND about = FindWindowA(nullptr, "About Page Replay");
        ASSERT_NE(about, nullptr);
        aboutSeen = true;
        SendDlgItemMessageA(about, IDOK, BM_CLICK, 0, 0);
    });
    steps.list.push_back([&] {
        EXPECT_EQ(FindWindowA(nullptr, "About Page Replay"), nullptr);
        PostMessageA(main, WM_CLOSE, 0, 0);
    });
    DelvoSetIdleHook(Steps::Run, &steps);
    // The dialog runs to its end inside InitInstance, which then returns FALSE; all the steps run
    // from within this call.
    EXPECT_FALSE(app.InitInstance());
    DelvoSetIdleHook(nullptr, nullptr);
    AfxSetResourceHandle(nullptr);
    EXPECT_TRUE(aboutSeen);
    EXPECT_EQ(app.m_exitCode, 0);
    EXPECT_EQ(steps.next, 3u);
    EXPECT_FALSE(IsWindow(main));
    EXPECT_EQ(app.m_mapping, nullptr);
}

}  // namespace
