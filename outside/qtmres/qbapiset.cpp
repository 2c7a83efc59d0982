// The channel library's recovery tool, as the status monitor starts it:
//     qbapiset.exe /Act=Ch /AN="<driver>" /Ret=WM:<window>;<message> /QBP=A:On
// It repairs nothing here. It answers the window named by /Ret= (a window of
// the process that started it) with the message named there, the result
// word in lParam: DELVO_QBAPISET_RESULT (decimal or 0x-hexadecimal) when set,
// else 0x1 (the library was repaired); "none" answers nothing, as a tool
// that hangs.
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <windows.h>

namespace {

bool ParseReturn(const char* arg, DWORD* window, DWORD* message) {
    static const char kPrefix[] = "/Ret=WM:";
    if (std::strncmp(arg, kPrefix, sizeof kPrefix - 1) != 0) return false;
    const char* p = arg + sizeof kPrefix - 1;
    char* end = nullptr;
    *window = DWORD(std::strtoul(p, &end, 16));
    if (end != p + 8 || *end != ';') return false;
    p = end + 1;
    *message = DWORD(std::strtoul(p, &end, 16));
    return end == p + 8 && *end == 0;
}

}  // namespace

int main(int argc, char** argv) {
    DWORD window = 0, message = 0;
    bool found = false;
    for (int i = 1; i < argc && !found; ++i) found = ParseReturn(argv[i], &window, &message);
    if (!found) return 2;
    DWORD result = 0x1;
    if (const char* r = std::getenv("DELVO_QBAPISET_RESULT")) {
        if (std::strcmp(r, "none") == 0) return 0;
        result = DWORD(std::strtoul(r, nullptr, 0));
    }
    HWND target = DelvoFindWindowOfProcess(DWORD(getppid()), window);
    if (!target) return 3;
    return PostMessageA(target, message, 0, LPARAM(result)) ? 0 : 4;
}
