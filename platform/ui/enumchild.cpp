// Walking a window's children: EnumChildWindows, IsChild, GetClassNameW.
#include "ui_internal.h"

using namespace delvo_ui;

namespace {

// Depth first: each child is reported before its own children. The list is copied first, so a
// callback that adds or removes children does not disturb the walk, and children destroyed
// meanwhile are skipped. A callback returning false stops the whole walk.
bool walk(HWND h, WNDENUMPROC proc, LPARAM lp) {
    std::vector<HWND> kids;
    if (auto w = get(h)) kids = w->children;
    for (HWND k : kids) {
        if (!get(k)) continue;
        if (!proc(k, lp)) return false;
        if (!walk(k, proc, lp)) return false;
    }
    return true;
}

}  // namespace

WINBASEAPI BOOL WINAPI EnumChildWindows(HWND h, WNDENUMPROC proc, LPARAM lp) {
    if (!proc || !get(h)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // FALSE here means the callback stopped the walk early.
    return walk(h, proc, lp) ? TRUE : FALSE;
}

// Climbs the parent chain from h, so grandchildren count too; h is never its own child, and an
// unknown h gives FALSE.
WINBASEAPI BOOL WINAPI IsChild(HWND parent, HWND h) {
    auto w = get(h);
    while (w && w->parent) {
        if (w->parent == parent) return TRUE;
        w = get(w->parent);
    }
    return FALSE;
}

// Goes through the ANSI name, capped at 256 bytes. The copy is cut to cch-1 characters plus a
// terminator: "button" with cch 4 gives "but" and returns 3.
WINBASEAPI int WINAPI GetClassNameW(HWND h, LPWSTR buf, int cch) {
    char narrowName[256] = {};
    int n = GetClassNameA(h, narrowName, sizeof narrowName);
    if (n <= 0 || !buf || cch <= 0) return 0;
    std::u16string wide = widen(narrowName, n);
    int m = std::min<int>(int(wide.size()), cch - 1);
    for (int i = 0; i < m; ++i) buf[i] = wide[i];
    buf[m] = 0;
    return m;
}
