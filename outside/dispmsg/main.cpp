// The message program: started as
//     nvdispmsg <marker> NORVA <message number> <wait flag> <data file>
// it shows its window titled "NORVA" and runs until a WM_USER + 1 closes it.
// DELVO_DISPMSG_MODE chooses how a real one may behave instead, for the
// callers' tests: "late" (the window comes after a while), "silent" (no
// window at all) or "selfclose" (the window goes by itself).
// DELVO_DISPMSG_LIFETIME_MS, when set, ends it after that many milliseconds.
#include <cstdlib>
#include <cstring>
#include <string>
#include <windows.h>

namespace {

LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_USER + 1) {
        DestroyWindow(w);
        return 0;
    }
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 6 || std::strcmp(argv[2], "NORVA") != 0)
        return 2;
    const char* mode = std::getenv("DELVO_DISPMSG_MODE");
    const std::string m = mode ? mode : "";
    if (m == "silent")
        return 0;
    if (m == "late")
        Sleep(300);
    // Its window is found by title and closed by other processes.
    DelvoServeOtherProcesses(TRUE);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = "NVDispMsg";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, "NVDispMsg", "NORVA", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                             nullptr, nullptr);
    if (!w)
        return 1;
    // A real-time timer keeps the message loop waiting for the close message
    // that comes from another process.
    DelvoUseRealClock(TRUE);
    SetTimer(w, 1, 100, nullptr);
    if (m == "selfclose") {
        Sleep(200);
        DestroyWindow(w);
        return 0;
    }
    // DELVO_DISPMSG_LIFETIME_MS bounds how long it waits to be closed (for
    // tests, so no window outlives them).
    const char* life = std::getenv("DELVO_DISPMSG_LIFETIME_MS");
    const DWORD lifetime = life ? DWORD(std::strtoul(life, nullptr, 10)) : 0;
    const DWORD start = GetTickCount();
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (lifetime && GetTickCount() - start > lifetime)
            break;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
