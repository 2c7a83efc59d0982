// Windows, window classes, messages, queues, timers, hooks, dialogs and menus
// of the headless window layer.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <unistd.h>
#include <sys/syscall.h>
#include "ui_internal.h"
#include "../base/internal.h"

namespace delvo_ui {

namespace {

// Guards the window map, the classes and the menus. It is recursive because functions holding it
// call get(), which locks it again.
std::recursive_mutex g_mu;
// All windows of this process and the remote windows known here, keyed by handle. destroyTree
// marks an entry destroyed and erases it under one lock.
std::map<uintptr_t, WindowPtr> g_windows;
// Each new window handle is 4 above the previous one.
uintptr_t g_nextHandle = 0x00010004;

struct ClassInfo {
    WNDPROC proc = nullptr;
    // Size of each window's zeroed extra bytes. GetWindowLong reaches them with non-negative
    // indexes, and a negative size gives none.
    int cbWndExtra = 0;
    HINSTANCE inst = nullptr;
};
// Keyed by lower-case name, so class lookups ignore ASCII case.
std::map<std::string, ClassInfo> g_classes;

// A queued message and the process that posted it (0: this one).
struct Queued {
    MSG m;
    DWORD sender = 0;
};

// One per thread. Posters push under mu and then notify cv, on which waitForInput sleeps when the
// thread has no sockets to serve.
struct Queue {
    std::mutex mu;
    std::condition_variable cv;
    std::deque<Queued> msgs;
};
std::mutex g_queuesMu;
// Entries are created on first use and never removed here. The shared_ptr keeps a queue alive for
// a caller after g_queuesMu is released.
std::map<std::thread::id, std::shared_ptr<Queue>> g_queues;

std::shared_ptr<Queue> queueOf(std::thread::id t) {
    std::lock_guard<std::mutex> lk(g_queuesMu);
    auto& q = g_queues[t];
    if (!q) q = std::make_shared<Queue>();
    return q;
}

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT interval;
    // Tick at which the timer next fires. It is compared by wrapping subtraction, so it stays
    // correct when the tick count rolls over.
    DWORD due;
    TIMERPROC proc;
    // Thread whose queue receives the WM_TIMER: the window's thread, or the caller's thread for a
    // timer without a window.
    std::thread::id thread;
};
std::mutex g_timersMu;
std::vector<Timer> g_timers;
// Ids for timers without a window, counted upward from here.
UINT_PTR g_nextThreadTimer = 0x7F00;

// Off by default. Time is then the virtual clock, moved by DelvoAdvanceClock and by waitForInput
// jumping to the next due timer.
std::atomic<bool> g_realClock{false};
std::atomic<DWORD> g_virtualNow{0};

struct Hook {
    HHOOK h;
    int id;
    HOOKPROC proc;
    // Hooks see only this thread's messages. runGetMessageHooks and CallNextHookEx both filter on
    // this field.
    std::thread::id thread;
};
std::mutex g_hooksMu;
std::vector<Hook> g_hooks;
uintptr_t g_nextHook = 0x00C00010;

struct MenuItem {
    UINT flags;
    UINT_PTR id;
    std::u16string text;
};
// Menus by handle. GetSystemMenu is the only code here that creates one.
std::map<uintptr_t, std::vector<MenuItem>> g_menus;
uintptr_t g_nextMenu = 0x00E00010;

// The idle hook and its context are per thread, so each thread's waits run only its own script.
thread_local DelvoIdleHook t_idleHook = nullptr;
// Sender process of the last message removed from this thread's queue; 0 means this process.
thread_local DWORD t_lastSender = 0;
thread_local void* t_idleCtx = nullptr;
// Keyboard focus is per thread. It can hold a handle destroyed on another thread, so readers check
// it with get().
thread_local HWND t_focus = nullptr;
// Last message taken by GetMessageA or the modal loop, read by GetMessagePos and GetMessageTime.
thread_local MSG t_lastMsg{};

std::string lower(std::string s) {
    for (auto& c : s) c = (char)tolower((unsigned char)c);
    return s;
}

// Relies on the WM_CTLCOLOR messages being numbered contiguously from MSGBOX to STATIC.
bool isCtlColor(UINT m) { return m >= WM_CTLCOLORMSGBOX && m <= WM_CTLCOLORSTATIC; }

}  // namespace

thread_local bool t_ansi = false;

WindowPtr get(HWND h) {
    std::lock_guard<std::recursive_mutex> lk(g_mu);
    auto it = g_windows.find((uintptr_t)h);
    if (it == g_windows.end() || it->second->destroyed) return nullptr;
    return it->second;
}

HWND allocHandle() {
    std::lock_guard<std::recursive_mutex> lk(g_mu);
    HWND h = (HWND)g_nextHandle;
    g_nextHandle += 4;
    return h;
}

void registerWindow(const WindowPtr& w) {
    std::lock_guard<std::recursive_mutex> lk(g_mu);
    g_windows[(uintptr_t)w->h] = w;
}

// Skips remote windows, tooltips and children, the same windows FindWindowW passes over locally.
std::vector<WindowPtr> topLevelWindows() {
    std::lock_guard<std::recursive_mutex> lk(g_mu);
    std::vector<WindowPtr> out;
    for (auto& [k, w] : g_windows)
        if (!w->destroyed && w->kind != Kind::Remote && w->kind != Kind::ToolTip && !(w->style & WS_CHILD))
            out.push_back(w);
    return out;
}

// Creates the target thread's queue if needed, so a post can come before that thread ever reads.
// notify_all wakes a waiter blocked in waitForInput.
void postToThread(std::thread::id t, const MSG& m, DWORD senderProcess) {
    auto q = queueOf(t);
    {
        std::lock_guard<std::mutex> lk(q->mu);
        q->msgs.push_back(Queued{m, senderProcess});
    }
    q->cv.notify_all();
}

std::u16string widen(const char* s, int n) {
    std::u16string out;
    if (!s) return out;
    size_t len = n < 0 ? strlen(s) : (size_t)n;
    const unsigned char* p = (const unsigned char*)s;
    size_t i = 0;
    while (i < len) {
        unsigned c = p[i];
        unsigned cp = 0;
        int extra = 0;
        // The lead byte decides the length. For example, C3 A9 gives 0x03 shifted by 6 or'd with
        // 0x29, which is U+00E9.
        if (c < 0x80) { cp = c; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; }
        else { out.push_back((char16_t)c); ++i; continue; }
        // The sequence must fit before len, and every follow byte must have the form 10xxxxxx.
        // Otherwise only the lead byte is emitted, as its own code, and decoding resumes at the
        // very next byte.
        bool ok = i + extra < len;
        for (int k = 1; ok && k <= extra; ++k)
            if ((p[i + k] & 0xC0) != 0x80) ok = false;
        if (!ok) { out.push_back((char16_t)c); ++i; continue; }
        for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (p[i + k] & 0x3F);
        i += extra + 1;
        // Code points above the BMP become a surrogate pair. For U+1F600, 0xF600 splits into 0x3D
        // and 0x200, giving D83D DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back((char16_t)(0xD800 + (cp >> 10)));
            out.push_back((char16_t)(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back((char16_t)cp);
        }
    }
    return out;
}

std::string narrow(const std::u16string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned cp = s[i];
        // A high surrogate followed by a low one is joined first. An unpaired surrogate is written
        // as its own three-byte form.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        if (cp < 0x80) out.push_back((char)cp);
        else if (cp < 0x800) { out.push_back((char)(0xC0 | (cp >> 6))); out.push_back((char)(0x80 | (cp & 0x3F))); }
        else if (cp < 0x10000) {
            out.push_back((char)(0xE0 | (cp >> 12)));
            out.push_back((char)(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back((char)(0x80 | (cp & 0x3F)));
        } else {
            out.push_back((char)(0xF0 | (cp >> 18)));
            out.push_back((char)(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back((char)(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back((char)(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::u16string wideOf(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(); }

// Texts of A callers are in the ANSI code page, as the A entry points of the
// other services take them: a text cut at a character's end reads back as cut.
std::u16string textIn(LPARAM p, bool ansi) {
    if (!p) return {};
    // Narrow callers go through the ANSI code page, not through widen's UTF-8 decoding. A null
    // pointer gives an empty text.
    return ansi ? delvo::base::AnsiToWide((const char*)p) : wideOf((const WCHAR*)p);
}

LRESULT copyTextOut(const std::u16string& text, WPARAM cch, LPARAM buf, bool ansi) {
    // A null buffer or zero size copies nothing and returns 0. Otherwise the text is cut to cch -
    // 1 units and zero-terminated, so cch 4 with "Hello" gives "Hel" and returns 3.
    if (!buf || cch == 0) return 0;
    if (ansi) {
        // For narrow callers, cch and the result count bytes of the ANSI form, not UTF-16 units.
        std::string n = delvo::base::WideToAnsi(text.c_str());
        size_t k = std::min(n.size(), (size_t)cch - 1);
        memcpy((char*)buf, n.data(), k);
        ((char*)buf)[k] = 0;
        return (LRESULT)k;
    }
    size_t k = std::min(text.size(), (size_t)cch - 1);
    memcpy((WCHAR*)buf, text.data(), k * sizeof(WCHAR));
    ((WCHAR*)buf)[k] = 0;
    return (LRESULT)k;
}

LRESULT textLength(const std::u16string& text, bool ansi) {
    // A narrow length is the ANSI byte count, the same measure copyTextOut uses for narrow copies.
    return ansi ? (LRESULT)delvo::base::WideToAnsi(text.c_str()).size() : (LRESULT)text.size();
}

// Folds only ASCII letters, and the first differing unit decides. A proper prefix sorts first, so
// "le" against "Legal" gives -1, while "legal" against "Legal" gives 0.
int compareNoCase(const std::u16string& a, const std::u16string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char16_t x = a[i], y = b[i];
        if (x < 0x80) x = (char16_t)tolower(x);
        if (y < 0x80) y = (char16_t)tolower(y);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

namespace {

DWORD nowMs() {
    // The real clock is the tick count every other time call reads, so
    // message times and GetTickCount agree.
    return g_realClock ? GetTickCount() : g_virtualNow.load();
}

// Posts WM_TIMER for the due timers of the calling thread; returns how many.
int fireDueTimers() {
    DWORD now = nowMs();
    auto self = std::this_thread::get_id();
    std::vector<Timer> due;
    {
        std::lock_guard<std::mutex> lk(g_timersMu);
        for (auto& t : g_timers) {
            // Skips other threads' timers and those not yet due. The signed cast counts a due time
            // just before a wrap as due: due 0xFFFFFFF0 with now 0x10 differs by 0x20.
            if (t.thread != self || (LONG)(now - t.due) < 0) continue;
            due.push_back(t);
            // The next due time counts from now, so missed intervals collapse into one message.
            // Interval 1000, due 1000 and now 3500 post once and move due to 4500. An interval of
            // 0 acts as 1.
            t.due = now + std::max<UINT>(t.interval, 1);
        }
    }
    // Posted only after g_timersMu is released, so no queue lock is taken while the timer lock is
    // held.
    for (auto& t : due) {
        // lParam carries the TIMERPROC, which DispatchMessageA calls in place of the window
        // procedure.
        MSG m{t.hwnd, WM_TIMER, t.id, (LPARAM)t.proc, now, {0, 0}};
        postToThread(self, m);
    }
    return (int)due.size();
}

bool nextTimerDue(DWORD* due) {
    auto self = std::this_thread::get_id();
    std::lock_guard<std::mutex> lk(g_timersMu);
    bool any = false;
    for (auto& t : g_timers) {
        if (t.thread != self) continue;
        // Keeps the earliest due time among this thread's timers, compared with wrapping. It
        // returns false when the thread has no timers.
        if (!any || (LONG)(t.due - *due) < 0) *due = t.due;
        any = true;
    }
    return any;
}

void runGetMessageHooks(MSG* m) {
    std::vector<Hook> hooks;
    {
        std::lock_guard<std::mutex> lk(g_hooksMu);
        for (auto& h : g_hooks)
            if (h.id == WH_GETMESSAGE && h.thread == std::this_thread::get_id()) hooks.push_back(h);
    }
    // Only the newest GETMESSAGE hook of the thread is called. Older ones run only if it calls
    // CallNextHookEx.
    if (!hooks.empty()) hooks.back().proc(HC_ACTION, PM_REMOVE, (LPARAM)m);
}

bool matches(const MSG& m, HWND h, UINT first, UINT last) {
    // A message for a descendant at any depth under the filter window also matches, found by
    // walking up the parent chain.
    if (h && m.hwnd != h) {
        // a filter window takes its children's messages too
        auto w = get(m.hwnd);
        bool child = false;
        while (w && w->parent) {
            if (w->parent == h) { child = true; break; }
            w = get(w->parent);
        }
        if (!child) return false;
    }
    // A 0, 0 range means every message.
    if (first == 0 && last == 0) return true;
    return m.message >= first && m.message <= last;
}

bool takeMessage(MSG* out, HWND h, UINT first, UINT last, bool remove) {
    auto q = queueOf(std::this_thread::get_id());
    std::lock_guard<std::mutex> lk(q->mu);
    for (auto it = q->msgs.begin(); it != q->msgs.end(); ++it) {
        // WM_QUIT passes any window or range filter, so a filtered GetMessageA still sees the
        // quit.
        if (it->m.message != WM_QUIT && !matches(it->m, h, first, last)) continue;
        *out = it->m;
        // A peek without removal leaves both the message and the last sender untouched.
        if (remove) {
            t_lastSender = it->sender;
            q->msgs.erase(it);
        }
        return true;
    }
    return false;
}

bool queueEmpty() {
    auto q = queueOf(std::this_thread::get_id());
    std::lock_guard<std::mutex> lk(q->mu);
    return q->msgs.empty();
}

enum class Wait { Got, Nothing };

// Waits until the queue holds a message. Returns Nothing when no source of
// input is left that could ever bring one.
Wait waitForInput(const std::function<bool()>& idleStep) {
    for (;;) {
        if (!queueEmpty()) return Wait::Got;
        auto fds = listenFdsOfThisThread();
        // Serving sockets may have queued a message, so work done there restarts the checks.
        if (!fds.empty() && serviceFds(fds, 0) > 0) continue;
        if (fireDueTimers() > 0) continue;
        // The caller's idle step, and then the thread's idle hook, each get a turn only when the
        // queue is empty and no timer fired. A true result counts as progress and restarts the
        // loop.
        if (idleStep && idleStep()) continue;
        if (t_idleHook && t_idleHook(t_idleCtx)) continue;
        DWORD due = 0;
        bool timers = nextTimerDue(&due);
        // Under the virtual clock nothing waits for a timer. The clock jumps to the earliest due
        // time and the next pass fires it, so a 5000 ms timer fires without any real delay.
        if (timers && !g_realClock) {
            DWORD now = g_virtualNow.load();
            if ((LONG)(due - now) > 0) g_virtualNow += due - now;
            continue;
        }
        int waitMs = 200;
        if (timers) {
            LONG left = (LONG)(due - nowMs());
            // On the real clock the wait lasts until the next timer or 200 ms, whichever is
            // sooner, and is 0 when the timer is already late.
            waitMs = left < 0 ? 0 : std::min<LONG>(left, 200);
        }
        if (!fds.empty()) {
            // A thread with sockets never gets Nothing. It waits on them and then checks
            // everything again.
            serviceFds(fds, waitMs);
            continue;
        }
        auto q = queueOf(std::this_thread::get_id());
        std::unique_lock<std::mutex> lk(q->mu);
        bool got = q->cv.wait_for(lk, std::chrono::milliseconds(waitMs), [&] { return !q->msgs.empty(); });
        // Gives up only after a full wait with no message and no timer, on a thread with no
        // sockets.
        if (got || timers) continue;
        return Wait::Nothing;
    }
}

LRESULT dispatchTo(HWND h, UINT msg, WPARAM wp, LPARAM lp, bool ansi);

}  // namespace

void notifyParent(const WindowPtr& w, WORD code) {
    if (!w->parent) return;
    // The notification goes synchronously, flagged wide, to the parent's procedure. A window
    // without a parent sends nothing.
    dispatchTo(w->parent, WM_COMMAND, MAKELONG(w->id, code), (LPARAM)w->h, false);
}

// ---- default window behaviour -----------------------------------------------------

LRESULT defWindow(const WindowPtr& w, UINT msg, WPARAM wp, LPARAM lp, bool ansi) {
    switch (msg) {
    case WM_SETTEXT:
        w->text = textIn(lp, ansi);
        // Only top-level titles are published, so text changes of child windows stay local.
        if (!(w->style & WS_CHILD)) updatePublishedTitle(w);
        return TRUE;
    case WM_GETTEXT:
        return copyTextOut(w->text, wp, lp, ansi);
    case WM_GETTEXTLENGTH:
        return textLength(w->text, ansi);
    case WM_CLOSE:
        // The default close destroys the window and its children through DestroyWindow.
        DestroyWindow(w->h);
        return 0;
    case WM_SETICON: {
        // Returns the icon that was there before. ICON_BIG selects the big slot, and any other wp
        // selects the small one.
        HICON old = wp == ICON_BIG ? w->iconBig : w->iconSmall;
        (wp == ICON_BIG ? w->iconBig : w->iconSmall) = (HICON)lp;
        return (LRESULT)old;
    }
    case WM_GETICON:
        return (LRESULT)(wp == ICON_BIG ? w->iconBig : w->iconSmall);
    case WM_SETREDRAW:
        w->redraw = wp != 0;
        return 0;
    case WM_SETFONT:
        w->font = (HFONT)wp;
        return 0;
    case WM_GETFONT:
        return (LRESULT)w->font;
    case WM_SYSCOMMAND:
        // The low four bits of the command are masked off. SC_CLOSE goes through WM_CLOSE so that
        // the window's own close handling runs.
        switch (wp & 0xFFF0) {
        case SC_CLOSE: return dispatchTo(w->h, WM_CLOSE, 0, 0, ansi);
        case SC_MINIMIZE: ShowWindow(w->h, SW_MINIMIZE); return 0;
        case SC_RESTORE: ShowWindow(w->h, SW_RESTORE); return 0;
        default: return 0;
        }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(w->h, &ps);
        EndPaint(w->h, &ps);
        return 0;
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
        // A child passes help and context-menu requests up to its parent, which may pass them
        // further up.
        if ((w->style & WS_CHILD) && w->parent) return dispatchTo(w->parent, msg, wp, lp, ansi);
        return 0;
    case WM_ERASEBKGND:
        // Nonzero reports the background as erased.
        return 1;
    default:
        return 0;
    }
}

namespace {

LRESULT dialogWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto w = get(h);
    if (!w) return 0;
    bool ansi = t_ansi;
    if (w->dlgProc) {
        INT_PTR r = w->dlgProc(h, msg, wp, lp);
        // Nonzero means the dialog procedure handled the message. For the messages listed, the
        // procedure's own value is the answer; every other message answers with DWLP_MSGRESULT,
        // which is how SettingsProc's WM_USER + 7 returns 42.
        if (r) {
            if (msg == WM_INITDIALOG || isCtlColor(msg) || msg == WM_COMPAREITEM || msg == WM_QUERYDRAGICON)
                return r;
            return w->msgResult;
        }
    }
    // The dialog procedure may have destroyed the dialog, and default handling then stops.
    if (w->destroyed) return 0;
    switch (msg) {
    case WM_INITDIALOG:
        // An unhandled WM_INITDIALOG still asks for default focus, which createDialog then gives
        // to the first enabled tab stop.
        return 1;
    case WM_CLOSE: {
        HWND cancel = GetDlgItem(h, IDCANCEL);
        // Close becomes a Cancel click, even when the dialog has no IDCANCEL control and the
        // handle passed is null.
        dispatchTo(h, WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED), (LPARAM)cancel, ansi);
        return 0;
    }
    default:
        if (isCtlColor(msg)) return 0;
        return defWindow(w, msg, wp, lp, ansi);
    }
}

LRESULT dispatchTo(HWND h, UINT msg, WPARAM wp, LPARAM lp, bool ansi) {
    auto w = get(h);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (w->kind == Kind::Remote) {
        bool ok = false;
        // A remote window gets the message in its own process, within the cross-process timeout.
        // SendMessageTimeoutA is the sender that reports whether this succeeded.
        return remoteSend(w, msg, wp, lp, false, &ok, crossProcessTimeout());
    }
    // A window without a procedure gets default handling directly.
    if (!w->proc) return defWindow(w, msg, wp, lp, ansi);
    // t_ansi is set only for this call and restored afterwards, so a nested send of the other
    // flavour leaves the outer value intact.
    bool saved = t_ansi;
    t_ansi = ansi;
    LRESULT r = w->proc(h, msg, wp, lp);
    t_ansi = saved;
    return r;
}

HWND createWindow(DWORD exStyle, const std::string& clsIn, const std::u16string& title, DWORD style, int x, int y,
                  int cx, int cy, HWND parent, HMENU menuOrId, HINSTANCE inst, LPVOID param, bool ansi,
                  Kind forced = Kind::User) {
    std::string cls = lower(clsIn);
    auto w = std::make_shared<Window>();
    w->cls = cls;
    // A forced kind wins. Otherwise a built-in class name picks a built-in procedure, and any
    // other name must be a registered class.
    w->kind = forced != Kind::User ? forced : kindOfClass(cls);
    if (w->kind == Kind::User) {
        std::lock_guard<std::recursive_mutex> lk(g_mu);
        auto it = g_classes.find(cls);
        if (it == g_classes.end()) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        w->proc = it->second.proc;
        // Extra bytes start zeroed; a negative cbWndExtra gives none.
        w->extra.assign(size_t(std::max(it->second.cbWndExtra, 0)), 0);
    } else if (w->kind == Kind::Dialog) {
        w->proc = dialogWndProc;
    } else {
        w->proc = builtinProc;
    }
    // Both the class and the parent are checked before a handle is taken, so a failed create uses
    // up none.
    if (parent && !get(parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    w->h = allocHandle();
    w->text = title;
    w->style = style;
    w->exStyle = exStyle;
    w->inst = inst;
    w->thread = std::this_thread::get_id();
    w->visible = (style & WS_VISIBLE) != 0;
    w->enabled = !(style & WS_DISABLED);
    // CW_USEDEFAULT places the window at 0, 0 and sizes it 320 by 240. Position 10, 20 with size
    // 80, 12 gives the rectangle 10, 20, 90, 32.
    w->rc = RECT{x == CW_USEDEFAULT ? 0 : x, y == CW_USEDEFAULT ? 0 : y,
                 (x == CW_USEDEFAULT ? 0 : x) + (cx == CW_USEDEFAULT ? 320 : cx),
                 (y == CW_USEDEFAULT ? 0 : y) + (cy == CW_USEDEFAULT ? 240 : cy)};
    // For a child, the menu argument is its control id. For a top-level window, the parent
    // argument becomes its owner.
    if (style & WS_CHILD) {
        w->parent = parent;
        w->id = (int)(uintptr_t)menuOrId;
    } else {
        w->owner = parent;
    }
    if (w->kind == Kind::Combo || w->kind == Kind::List) w->cur = -1;
    if (w->kind == Kind::Trackbar) { w->rmin = 0; w->rmax = 100; }
    // An up-down starts with rmin 100 and rmax 0 until a UDM_SETRANGE replaces them.
    if (w->kind == Kind::UpDown) { w->rmin = 100; w->rmax = 0; }
    // Registered before WM_CREATE is sent, so the procedure can already look the window up by its
    // handle.
    registerWindow(w);
    if (w->parent) {
        std::lock_guard<std::recursive_mutex> lk(g_mu);
        get(parent)->children.push_back(w->h);
    }
    if (!(style & WS_CHILD) && w->kind != Kind::ToolTip) publishWindow(w);
    if (w->kind == Kind::User) {
        // Only windows of registered classes get WM_CREATE. A -1 answer destroys the half-made
        // window and fails the create.
        if (dispatchTo(w->h, WM_CREATE, 0, (LPARAM)param, ansi) == -1) {
            DestroyWindow(w->h);
            return nullptr;
        }
    }
    return w->h;
}

void destroyTree(const WindowPtr& w) {
    if (w->destroyed) return;
    // WM_DESTROY reaches a parent before its children, and WM_NCDESTROY reaches it after all of
    // them.
    dispatchTo(w->h, WM_DESTROY, 0, 0, false);
    std::vector<HWND> kids;
    {
        std::lock_guard<std::recursive_mutex> lk(g_mu);
        // A copy is taken because each child removes itself from this list as it is destroyed.
        kids = w->children;
    }
    for (HWND k : kids)
        if (auto c = get(k)) destroyTree(c);
    dispatchTo(w->h, WM_NCDESTROY, 0, 0, false);
    {
        std::lock_guard<std::mutex> lk(g_timersMu);
        g_timers.erase(std::remove_if(g_timers.begin(), g_timers.end(), [&](const Timer& t) { return t.hwnd == w->h; }),
                       g_timers.end());
    }
    unpublishWindow(w);
    if (t_focus == w->h) t_focus = nullptr;
    std::lock_guard<std::recursive_mutex> lk(g_mu);
    // Marked destroyed and erased under the same lock, so lookups see the window either whole or
    // gone.
    w->destroyed = true;
    if (w->parent) {
        auto it = g_windows.find((uintptr_t)w->parent);
        if (it != g_windows.end()) {
            auto& ch = it->second->children;
            ch.erase(std::remove(ch.begin(), ch.end(), w->h), ch.end());
        }
    }
    g_windows.erase((uintptr_t)w->h);
}

// Dialog units to pixels, with the usual base units of an 8-point face.
int duX(int v) { return v * 6 / 4; }
// For example, 80 horizontal units give 120 pixels and 12 vertical units give 19, with the
// fraction dropped.
int duY(int v) { return v * 13 / 8; }

HWND createDialog(HINSTANCE inst, LPCDLGTEMPLATEA t, HWND parent, DLGPROC proc, LPARAM init, bool ansi, bool modal) {
    if (!t || t->magic != DELVO_DLG_MAGIC) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The dialog is created hidden, so its controls and WM_INITDIALOG come first. It is shown at
    // the end, or by runModal once the queue is idle.
    DWORD style = t->style & ~WS_VISIBLE;
    HWND h = createWindow(t->exStyle, "#32770", widen(t->caption), style, duX(t->x), duY(t->y), duX(t->cx),
                          duY(t->cy), parent, nullptr, inst, nullptr, ansi, Kind::Dialog);
    if (!h) return nullptr;
    auto w = get(h);
    w->dlgProc = proc;
    w->modal = modal;
    for (WORD i = 0; i < t->itemCount; ++i) {
        const DLGITEMTEMPLATE& it = t->items[i];
        // Items without a class name become static controls, and every item gets WS_CHILD and
        // WS_VISIBLE. One failed control destroys the whole dialog.
        HWND c = createWindow(0, it.className ? it.className : "static", widen(it.text),
                              it.style | WS_CHILD | WS_VISIBLE, duX(it.x), duY(it.y), duX(it.cx), duY(it.cy), h,
                              (HMENU)(uintptr_t)it.id, inst, nullptr, ansi);
        if (!c) {
            DestroyWindow(h);
            return nullptr;
        }
        auto cw = get(c);
        // The first default push button takes focus if the thread has none yet.
        if (cw->kind == Kind::Button && (it.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON && !t_focus) t_focus = c;
    }
    // WM_SETFONT arrives with a null font before WM_INITDIALOG.
    dispatchTo(h, WM_SETFONT, 0, 0, ansi);
    // The dialog procedure may call DestroyWindow during either message, so the dialog is looked
    // up again after each one.
    if (!get(h)) return nullptr;
    LRESULT r = dispatchTo(h, WM_INITDIALOG, 0, init, ansi);
    if (!get(h)) return nullptr;
    // A nonzero WM_INITDIALOG result asks for default focus: the first enabled WS_TABSTOP child in
    // creation order, such as edit 101 in the test dialog.
    if (r) {
        // focus the first enabled tab stop
        for (HWND c : get(h)->children) {
            auto cw = get(c);
            if (cw && (cw->style & WS_TABSTOP) && cw->enabled) { t_focus = c; break; }
        }
    }
    if (t->style & WS_VISIBLE) ShowWindow(h, SW_SHOW);
    return h;
}

const DLGTEMPLATE* templateFromResource(HINSTANCE inst, LPCSTR name) {
    HRSRC r = FindResourceA((HMODULE)inst, name, RT_DIALOG);
    if (!r) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    HGLOBAL g = LoadResource((HMODULE)inst, r);
    auto t = (const DLGTEMPLATE*)LockResource(g);
    // Rejects a resource too small to hold a template, or one without the magic value.
    if (!t || SizeofResource((HMODULE)inst, r) < sizeof(DLGTEMPLATE) || t->magic != DELVO_DLG_MAGIC) return nullptr;
    return t;
}

LPCSTR nameFromWide(LPCWSTR name, std::string& keep) {
    // Integer ids pass through unchanged. A string name is narrowed into keep, which the caller
    // must hold while the name is in use.
    if (IS_INTRESOURCE(name)) return (LPCSTR)name;
    keep = narrow(wideOf(name));
    return keep.c_str();
}

INT_PTR runModal(HWND h, HWND owner) {
    // The owner is active again once the dialog ends, its keyboard back where
    // it was when the dialog took it.
    HWND ownerFocus = GetFocus();
    // Only an owner that was enabled is disabled and later re-enabled, so an owner that was
    // already disabled stays disabled.
    bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    INT_PTR result = -1;
    for (;;) {
        auto w = get(h);
        if (!w) break;
        if (w->ended) { result = w->endResult; break; }
        // Shows a hidden dialog once, on its first idle turn. shownOnce is set even when the
        // dialog was already visible, so a dialog its own code hides later is not shown again.
        auto showIdle = [&]() -> bool {
            auto ww = get(h);
            if (ww && !ww->shownOnce && !ww->visible) {
                ww->shownOnce = true;
                ShowWindow(h, SW_SHOW);
                return true;
            }
            if (ww) ww->shownOnce = true;
            return false;
        };
        // An ended dialog counts as progress, so the wait cannot report Nothing while EndDialog's
        // wake-up message is pending. Nothing ends the run with -1.
        if (waitForInput([&] { return showIdle() || (get(h) && get(h)->ended); }) == Wait::Nothing) {
            result = -1;
            break;
        }
        auto ww = get(h);
        if (!ww) break;
        if (ww->ended) { result = ww->endResult; break; }
        MSG m;
        if (!takeMessage(&m, nullptr, 0, 0, true)) continue;
        // The quit is posted again so that the caller's own loop sees it after the dialog closes.
        // The result stays -1 unless the dialog had ended.
        if (m.message == WM_QUIT) {
            PostQuitMessage((int)m.wParam);
            break;
        }
        runGetMessageHooks(&m);
        t_lastMsg = m;
        // Escape and Enter are handled as dialog keys first; any other message goes to its own
        // window.
        if (!IsDialogMessageA(h, &m)) DispatchMessageA(&m);
    }
    if (auto w = get(h)) {
        if (w->ended) result = w->endResult;
        DestroyWindow(h);
    }
    if (ownerWasEnabled) EnableWindow(owner, TRUE);
    // Focus is restored only when no live window holds it. It goes to the owner's saved focus if
    // that lies in the owner's top-level window, and otherwise to the owner itself.
    if (owner && get(owner) && !get(t_focus)) {
        HWND top = owner;
        while (auto tw = get(top)) {
            if (!tw->parent || !get(tw->parent)) break;
            top = tw->parent;
        }
        HWND back = owner;
        if (ownerFocus && get(ownerFocus) && (ownerFocus == top || IsChild(top, ownerFocus))) back = ownerFocus;
        SetFocus(back);
    }
    return result;
}

}  // namespace

// Expects a lower-case name; createWindow lowers names before calling this.
Kind kindOfClass(const std::string& c) {
    if (c == "#32770") return Kind::Dialog;
    if (c == "button") return Kind::Button;
    if (c == "edit") return Kind::Edit;
    if (c == "static") return Kind::Static;
    if (c == "combobox") return Kind::Combo;
    if (c == "listbox") return Kind::List;
    if (c == "msctls_trackbar32") return Kind::Trackbar;
    if (c == "msctls_updown32") return Kind::UpDown;
    if (c == "tooltips_class32") return Kind::ToolTip;
    return Kind::User;
}

}  // namespace delvo_ui

using namespace delvo_ui;

// ---- classes and windows ---------------------------------------------------------

WINBASEAPI ATOM WINAPI RegisterClassA(const WNDCLASSA* wc) {
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::recursive_mutex> lk(g_mu);
    std::string name = lower(wc->lpszClassName);
    // Built-in class names and names already registered are refused, with case ignored.
    if (g_classes.count(name) || kindOfClass(name) != Kind::User) {
        SetLastError(1410);  // class already exists
        return 0;
    }
    g_classes[name] = ClassInfo{wc->lpfnWndProc, wc->cbWndExtra, wc->hInstance};
    // The atom grows with the number of classes, so the first class registered gets 0xC001.
    return (ATOM)(0xC000 + g_classes.size());
}

WINBASEAPI ATOM WINAPI RegisterClassW(const WNDCLASSW* wc) {
    if (!wc || !wc->lpszClassName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string name = narrow(wideOf(wc->lpszClassName));
    // The wide class is registered under its UTF-8 name, so A and W lookups of it agree.
    WNDCLASSA a{wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance, wc->hIcon,
                wc->hCursor, wc->hbrBackground, nullptr, name.c_str()};
    return RegisterClassA(&a);
}

WINBASEAPI BOOL WINAPI UnregisterClassA(LPCSTR name, HINSTANCE) {
    std::lock_guard<std::recursive_mutex> lk(g_mu);
    return name && g_classes.erase(lower(name)) ? TRUE : FALSE;
}

WINBASEAPI HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR cls, LPCSTR name, DWORD style, int x, int y, int cx,
                                       int cy, HWND parent, HMENU menu, HINSTANCE inst, LPVOID param) {
    if (!cls) return nullptr;
    // The A entry point delivers WM_CREATE narrow; the W entry point below delivers it wide.
    return createWindow(exStyle, cls, widen(name), style, x, y, cx, cy, parent, menu, inst, param, true);
}

WINBASEAPI HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR cls, LPCWSTR name, DWORD style, int x, int y, int cx,
                                       int cy, HWND parent, HMENU menu, HINSTANCE inst, LPVOID param) {
    if (!cls) return nullptr;
    return createWindow(exStyle, narrow(wideOf(cls)), wideOf(name), style, x, y, cx, cy, parent, menu, inst, param,
                        false);
}

WINBASEAPI BOOL WINAPI DestroyWindow(HWND h) {
    auto w = get(h);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // A window of another process cannot be destroyed from here.
    if (w->kind == Kind::Remote) return FALSE;
    destroyTree(w);
    return TRUE;
}

WINBASEAPI BOOL WINAPI IsWindow(HWND h) {
    auto w = get(h);
    if (!w) return FALSE;
    // A remote window counts as a window only while remoteAlive reports it.
    if (w->kind == Kind::Remote) return remoteAlive(w) ? TRUE : FALSE;
    return TRUE;
}

WINBASEAPI HWND WINAPI GetParent(HWND h) {
    auto w = get(h);
    if (!w) return nullptr;
    // Children report their parent; top-level windows report their owner.
    return w->parent ? w->parent : w->owner;
}

WINBASEAPI HWND WINAPI SetParent(HWND h, HWND parent) {
    auto w = get(h);
    auto p = get(parent);
    if (!w || (parent && !p)) return nullptr;
    std::lock_guard<std::recursive_mutex> lk(g_mu);
    HWND old = w->parent;
    // The window moves from the old parent's child list to the new one's. Its style and id are
    // kept.
    if (auto o = get(old)) o->children.erase(std::remove(o->children.begin(), o->children.end(), h), o->children.end());
    w->parent = parent;
    if (p) p->children.push_back(h);
    return old;
}

WINBASEAPI HWND WINAPI GetWindow(HWND h, UINT cmd) {
    auto w = get(h);
    if (!w) return nullptr;
    std::lock_guard<std::recursive_mutex> lk(g_mu);
    switch (cmd) {
    // Children are listed in the order they were created or reparented. GW_HWNDFIRST and
    // GW_HWNDNEXT use the parent's list, so top-level windows have no siblings here.
    case GW_CHILD:
        return w->children.empty() ? nullptr : w->children.front();
    case GW_OWNER:
        return w->owner;
    case GW_HWNDNEXT:
    case GW_HWNDFIRST: {
        auto p = get(w->parent);
        if (!p) return nullptr;
        auto& ch = p->children;
        if (cmd == GW_HWNDFIRST) return ch.empty() ? nullptr : ch.front();
        auto it = std::find(ch.begin(), ch.end(), h);
        if (it == ch.end() || ++it == ch.end()) return nullptr;
        return *it;
    }
    default:
        return nullptr;
    }
}

WINBASEAPI HWND WINAPI GetDlgItem(HWND hDlg, int id) {
    auto w = get(hDlg);
    if (!w) return nullptr;
    std::lock_guard<std::recursive_mutex> lk(g_mu);
    // Only direct children are searched, and the first child with a matching id wins.
    for (HWND c : w->children) {
        auto cw = get(c);
        if (cw && cw->id == id) return c;
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
}

WINBASEAPI int WINAPI GetDlgCtrlID(HWND h) {
    auto w = get(h);
    return w ? w->id : 0;
}

WINBASEAPI int WINAPI GetClassNameA(HWND h, LPSTR buf, int cch) {
    auto w = get(h);
    if (!w || !buf || cch <= 0) return 0;
    std::string c = w->kind == Kind::Dialog ? "#32770" : w->cls;
    int k = std::min<int>((int)c.size(), cch - 1);
    memcpy(buf, c.data(), k);
    buf[k] = 0;
    return k;
}

WINBASEAPI BOOL WINAPI SetWindowTextA(HWND h, LPCSTR text) { return (BOOL)SendMessageA(h, WM_SETTEXT, 0, (LPARAM)text); }
WINBASEAPI BOOL WINAPI SetWindowTextW(HWND h, LPCWSTR text) { return (BOOL)SendMessageW(h, WM_SETTEXT, 0, (LPARAM)text); }

WINBASEAPI int WINAPI GetWindowTextA(HWND h, LPSTR buf, int cch) {
    auto w = get(h);
    if (!w || !buf || cch <= 0) return 0;
    // A remote window answers from the title held in this process, with no message sent to its
    // process.
    if (w->kind == Kind::Remote) return (int)copyTextOut(w->text, cch, (LPARAM)buf, true);
    return (int)SendMessageA(h, WM_GETTEXT, cch, (LPARAM)buf);
}

WINBASEAPI int WINAPI GetWindowTextW(HWND h, LPWSTR buf, int cch) {
    auto w = get(h);
    if (!w || !buf || cch <= 0) return 0;
    if (w->kind == Kind::Remote) return (int)copyTextOut(w->text, cch, (LPARAM)buf, false);
    return (int)SendMessageW(h, WM_GETTEXT, cch, (LPARAM)buf);
}

WINBASEAPI int WINAPI GetWindowTextLengthA(HWND h) {
    auto w = get(h);
    if (!w) return 0;
    if (w->kind == Kind::Remote) return (int)textLength(w->text, true);
    return (int)SendMessageA(h, WM_GETTEXTLENGTH, 0, 0);
}

WINBASEAPI int WINAPI GetWindowTextLengthW(HWND h) {
    auto w = get(h);
    if (!w) return 0;
    // For a remote title the W length counts UTF-16 units.
    if (w->kind == Kind::Remote) return (int)w->text.size();
    return (int)SendMessageW(h, WM_GETTEXTLENGTH, 0, 0);
}

namespace {

// One window long, read (value null) or written: `width` is 4 for the LONG
// calls and pointer-sized for the Ptr calls, so that the extra bytes of a
// class hold a pointer whole where a window procedure keeps one there.
LONG_PTR windowLong(HWND h, int index, size_t width, const LONG_PTR* value) {
    auto w = get(h);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LONG_PTR old = 0;
    // For dialogs the DWLP indexes reach dialog state before any window index is considered.
    if (w->kind == Kind::Dialog && (index == DWLP_MSGRESULT || index == DWLP_DLGPROC || index == DWLP_USER)) {
        if (index == DWLP_MSGRESULT) {
            old = w->msgResult;
            if (value) w->msgResult = *value;
        } else if (index == DWLP_DLGPROC) {
            old = (LONG_PTR)w->dlgProc;
            if (value) w->dlgProc = (DLGPROC)*value;
        } else {
            old = w->dlgUser;
            if (value) w->dlgUser = *value;
        }
        return old;
    }
    switch (index) {
    case GWL_WNDPROC:
        old = (LONG_PTR)w->proc;
        if (value) w->proc = (WNDPROC)*value;
        return old;
    case GWL_HINSTANCE:
        old = (LONG_PTR)w->inst;
        if (value) w->inst = (HINSTANCE)*value;
        return old;
    case GWL_HWNDPARENT:
        // Read only: a value passed for this index is ignored.
        return (LONG_PTR)(w->parent ? w->parent : w->owner);
    case GWL_STYLE:
        // Visibility and the enabled state live in their own fields. Reads merge them into the
        // style, and writes split them back out.
        old = (LONG)(w->style | (w->visible ? WS_VISIBLE : 0) | (w->enabled ? 0 : WS_DISABLED));
        if (value) {
            w->style = (DWORD)*value;
            w->visible = (*value & WS_VISIBLE) != 0;
            w->enabled = !(*value & WS_DISABLED);
        }
        return old;
    case GWL_EXSTYLE:
        old = (LONG)w->exStyle;
        if (value) w->exStyle = (DWORD)*value;
        return old;
    case GWL_USERDATA:
        old = w->userData;
        if (value) w->userData = *value;
        return old;
    case GWL_ID:
        old = w->id;
        if (value) w->id = (int)*value;
        return old;
    default:
        // Non-negative indexes address the class's extra bytes. With 8 bytes, a 4-byte access
        // works at 0 and 4, but an 8-byte access works only at 0.
        if (index >= 0 && (size_t)index + width <= w->extra.size()) {
            if (width == sizeof(LONG_PTR)) {
                std::memcpy(&old, &w->extra[index], width);
                if (value) std::memcpy(&w->extra[index], value, width);
            } else {
                // 4-byte reads are sign-extended, and 4-byte writes keep only the low 32 bits.
                LONG v32;
                std::memcpy(&v32, &w->extra[index], sizeof v32);
                old = v32;
                if (value) {
                    v32 = (LONG)*value;
                    std::memcpy(&w->extra[index], &v32, sizeof v32);
                }
            }
            return old;
        }
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

}  // namespace

WINBASEAPI LONG WINAPI GetWindowLongA(HWND h, int index) { return (LONG)windowLong(h, index, sizeof(LONG), nullptr); }
WINBASEAPI LONG WINAPI GetWindowLongW(HWND h, int index) { return GetWindowLongA(h, index); }
WINBASEAPI LONG WINAPI SetWindowLongA(HWND h, int index, LONG value) {
    LONG_PTR v = value;
    return (LONG)windowLong(h, index, sizeof(LONG), &v);
}
WINBASEAPI LONG WINAPI SetWindowLongW(HWND h, int index, LONG value) { return SetWindowLongA(h, index, value); }
WINBASEAPI LONG_PTR WINAPI GetWindowLongPtrA(HWND h, int index) { return windowLong(h, index, sizeof(LONG_PTR), nullptr); }
WINBASEAPI LONG_PTR WINAPI GetWindowLongPtrW(HWND h, int index) { return GetWindowLongPtrA(h, index); }
WINBASEAPI LONG_PTR WINAPI SetWindowLongPtrA(HWND h, int index, LONG_PTR value) {
    return windowLong(h, index, sizeof(LONG_PTR), &value);
}
WINBASEAPI LONG_PTR WINAPI SetWindowLongPtrW(HWND h, int index, LONG_PTR value) { return SetWindowLongPtrA(h, index, value); }

WINBASEAPI BOOL WINAPI EnableWindow(HWND h, BOOL enable) {
    auto w = get(h);
    if (!w) return FALSE;
    // Returns whether the window was disabled before. WM_ENABLE goes out only on a change, and
    // disabling the focus window clears the focus.
    BOOL wasDisabled = !w->enabled;
    if (w->enabled != (enable != 0)) {
        w->enabled = enable != 0;
        dispatchTo(h, WM_ENABLE, enable, 0, false);
        if (!enable && t_focus == h) t_focus = nullptr;
    }
    return wasDisabled;
}

WINBASEAPI BOOL WINAPI IsWindowEnabled(HWND h) {
    auto w = get(h);
    return w && w->enabled ? TRUE : FALSE;
}

WINBASEAPI BOOL WINAPI ShowWindow(HWND h, int cmd) {
    auto w = get(h);
    if (!w) return FALSE;
    BOOL was = w->visible;
    // Every command but SW_HIDE shows the window, minimizing included. WM_SHOWWINDOW is sent only
    // when visibility changes.
    bool show = cmd != SW_HIDE;
    if (cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE) w->minimized = true;
    else if (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL || cmd == SW_SHOWMAXIMIZED) w->minimized = false;
    if (w->visible != show) {
        w->visible = show;
        dispatchTo(h, WM_SHOWWINDOW, show, 0, false);
    }
    return was;
}

WINBASEAPI BOOL WINAPI IsWindowVisible(HWND h) {
    auto w = get(h);
    // Visible only if the window and every ancestor are visible.
    while (w) {
        if (!w->visible) return FALSE;
        if (!w->parent) return TRUE;
        w = get(w->parent);
    }
    return FALSE;
}

WINBASEAPI BOOL WINAPI IsIconic(HWND h) {
    auto w = get(h);
    return w && w->minimized ? TRUE : FALSE;
}

WINBASEAPI BOOL WINAPI UpdateWindow(HWND h) { return get(h) ? TRUE : FALSE; }

WINBASEAPI HWND WINAPI SetFocus(HWND h) {
    HWND old = t_focus;
    if (h && !get(h)) return nullptr;
    // Setting the current focus again sends nothing.
    if (old == h) return old;
    // The window losing focus gets WM_KILLFOCUS before the gaining one gets WM_SETFOCUS. Edits and
    // combos also notify their parents.
    if (old && get(old)) {
        dispatchTo(old, WM_KILLFOCUS, (WPARAM)h, 0, false);
        auto ow = get(old);
        if (ow && ow->kind == Kind::Edit) notifyParent(ow, EN_KILLFOCUS);
        if (ow && ow->kind == Kind::Combo) notifyParent(ow, CBN_KILLFOCUS);
    }
    t_focus = h;
    if (h) {
        dispatchTo(h, WM_SETFOCUS, (WPARAM)old, 0, false);
        auto nw = get(h);
        if (nw && nw->kind == Kind::Edit) notifyParent(nw, EN_SETFOCUS);
        if (nw && nw->kind == Kind::Combo) notifyParent(nw, CBN_SETFOCUS);
    }
    return old;
}

// A focus handle destroyed elsewhere reads as no focus.
WINBASEAPI HWND WINAPI GetFocus(void) { return get(t_focus) ? t_focus : nullptr; }

WINBASEAPI HWND WINAPI GetActiveWindow(void) {
    HWND f = GetFocus();
    // The active window is the top of the focus window's parent chain; owners are not followed.
    auto w = get(f);
    while (w && w->parent) w = get(w->parent);
    return w ? w->h : nullptr;
}

WINBASEAPI BOOL WINAPI SetForegroundWindow(HWND h) { return get(h) ? TRUE : FALSE; }

WINBASEAPI BOOL WINAPI GetClientRect(HWND h, LPRECT rc) {
    auto w = get(h);
    // The client rectangle has the window's size, with its origin at 0, 0.
    if (!w || !rc) return FALSE;
    *rc = RECT{0, 0, w->rc.right - w->rc.left, w->rc.bottom - w->rc.top};
    return TRUE;
}

WINBASEAPI BOOL WINAPI GetWindowRect(HWND h, LPRECT rc) {
    auto w = get(h);
    if (!w || !rc) return FALSE;
    *rc = w->rc;
    return TRUE;
}

WINBASEAPI BOOL WINAPI MoveWindow(HWND h, int x, int y, int cx, int cy, BOOL) {
    auto w = get(h);
    if (!w) return FALSE;
    bool moved = w->rc.left != x || w->rc.top != y;
    w->rc = RECT{x, y, x + cx, y + cy};
    // WM_MOVE is sent only when the origin changes, but WM_SIZE is sent always, even at the same
    // size.
    if (moved) dispatchTo(h, WM_MOVE, 0, MAKELONG(x, y), false);
    dispatchTo(h, WM_SIZE, 0, MAKELONG(cx, cy), false);
    return TRUE;
}

WINBASEAPI BOOL WINAPI SetWindowPos(HWND h, HWND, int x, int y, int cx, int cy, UINT flags) {
    auto w = get(h);
    if (!w) return FALSE;
    RECT r = w->rc;
    // A move keeps the size: the right and bottom edges shift by the new origin minus the old.
    if (!(flags & SWP_NOMOVE)) { r.right += x - r.left; r.bottom += y - r.top; r.left = x; r.top = y; }
    if (!(flags & SWP_NOSIZE)) { r.right = r.left + cx; r.bottom = r.top + cy; }
    bool moved = r.left != w->rc.left || r.top != w->rc.top;
    bool sized = r.right - r.left != w->rc.right - w->rc.left || r.bottom - r.top != w->rc.bottom - w->rc.top;
    w->rc = r;
    if (moved) dispatchTo(h, WM_MOVE, 0, MAKELONG(r.left, r.top), false);
    if (sized) dispatchTo(h, WM_SIZE, 0, MAKELONG(r.right - r.left, r.bottom - r.top), false);
    if (flags & SWP_SHOWWINDOW) ShowWindow(h, SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(h, SW_HIDE);
    return TRUE;
}

WINBASEAPI BOOL WINAPI InvalidateRect(HWND h, const RECT*, BOOL) { return h == nullptr || get(h) ? TRUE : FALSE; }

// Uses the same unit conversion as dialog templates, whatever the window.
WINBASEAPI BOOL WINAPI MapDialogRect(HWND, LPRECT rc) {
    if (!rc) return FALSE;
    rc->left = duX(rc->left);
    rc->right = duX(rc->right);
    rc->top = duY(rc->top);
    rc->bottom = duY(rc->bottom);
    return TRUE;
}

WINBASEAPI HWND WINAPI FindWindowA(LPCSTR cls, LPCSTR title) {
    // Narrow names are read as UTF-8 here, not through the ANSI code page.
    std::u16string c = cls ? widen(cls) : std::u16string();
    std::u16string t = title ? widen(title) : std::u16string();
    return FindWindowW(cls ? (LPCWSTR)c.c_str() : nullptr, title ? (LPCWSTR)t.c_str() : nullptr);
}

WINBASEAPI HWND WINAPI FindWindowW(LPCWSTR cls, LPCWSTR title) {
    std::u16string c = wideOf(cls), t = wideOf(title);
    {
        std::lock_guard<std::recursive_mutex> lk(g_mu);
        // Local windows are tried first, in handle order. Other processes are asked only when no
        // local window matches.
        for (auto& [k, w] : g_windows) {
            if (w->destroyed || w->kind == Kind::Remote || (w->style & WS_CHILD) || w->kind == Kind::ToolTip)
                continue;
            if (cls && compareNoCase(widen(w->cls.c_str()), c) != 0) continue;
            if (title && compareNoCase(w->text, t) != 0) continue;
            return w->h;
        }
    }
    HWND r = findRemote(cls ? &c : nullptr, title ? &t : nullptr);
    if (!r) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return r;
}

WINBASEAPI DWORD WINAPI GetWindowThreadProcessId(HWND h, LPDWORD pid) {
    auto w = get(h);
    if (!w) return 0;
    // The thread id is the hash of the std::thread id cast to DWORD, the same value
    // PostThreadMessageA matches.
    if (pid) *pid = w->kind == Kind::Remote ? (DWORD)w->remotePid : (DWORD)getpid();
    return (DWORD)std::hash<std::thread::id>()(w->thread);
}

// ---- messages --------------------------------------------------------------------

WINBASEAPI LRESULT WINAPI SendMessageA(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return dispatchTo(h, msg, wp, lp, true); }
// Both sends run the target's procedure at once on the calling thread, whichever thread created
// the window.
WINBASEAPI LRESULT WINAPI SendMessageW(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return dispatchTo(h, msg, wp, lp, false); }

WINBASEAPI LRESULT WINAPI SendMessageTimeoutA(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT, UINT timeoutMs,
                                              DWORD_PTR* result) {
    auto w = get(h);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LRESULT r;
    // Only remote windows use the timeout. A failed remote send returns 0 and leaves result
    // untouched.
    if (w->kind == Kind::Remote) {
        bool ok = false;
        r = remoteSend(w, msg, wp, lp, false, &ok, timeoutMs);
        if (!ok) return 0;
    } else {
        r = dispatchTo(h, msg, wp, lp, true);
    }
    if (result) *result = (DWORD_PTR)r;
    return 1;
}

WINBASEAPI BOOL WINAPI PostMessageA(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (!h) {
        // A null window posts a thread message to the caller's own queue.
        postToThread(std::this_thread::get_id(), MSG{nullptr, msg, wp, lp, nowMs(), {0, 0}});
        return TRUE;
    }
    auto w = get(h);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (w->kind == Kind::Remote) {
        bool ok = false;
        remoteSend(w, msg, wp, lp, true, &ok, crossProcessTimeout());
        return ok ? TRUE : FALSE;
    }
    // The message goes to the queue of the thread that created the window, which need not be the
    // caller.
    postToThread(w->thread, MSG{h, msg, wp, lp, nowMs(), {0, 0}});
    return TRUE;
}
// Text pointers are not converted, so A and W posts are the same.
WINBASEAPI BOOL WINAPI PostMessageW(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return PostMessageA(h, msg, wp, lp); }

WINBASEAPI BOOL WINAPI PostThreadMessageA(DWORD threadId, UINT msg, WPARAM wp, LPARAM lp) {
    std::lock_guard<std::mutex> lk(g_queuesMu);
    for (auto& [t, q] : g_queues) {
        // Only threads that already have a queue can be found, matched by the same DWORD hash that
        // GetWindowThreadProcessId returns.
        if ((DWORD)std::hash<std::thread::id>()(t) != threadId) continue;
        {
            std::lock_guard<std::mutex> qlk(q->mu);
            q->msgs.push_back(Queued{MSG{nullptr, msg, wp, lp, nowMs(), {0, 0}}, 0});
        }
        q->cv.notify_all();
        return TRUE;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

WINBASEAPI void WINAPI PostQuitMessage(int code) {
    postToThread(std::this_thread::get_id(), MSG{nullptr, WM_QUIT, (WPARAM)code, 0, nowMs(), {0, 0}});
}

WINBASEAPI BOOL WINAPI GetMessageA(LPMSG msg, HWND h, UINT first, UINT last) {
    if (!msg) return -1;
    for (;;) {
        if (takeMessage(msg, h, first, last, true)) break;
        // Returns -1 with ERROR_TIMEOUT once waitForInput finds no source left that could bring a
        // message.
        if (waitForInput(nullptr) == Wait::Nothing) {
            SetLastError(ERROR_TIMEOUT);
            return -1;
        }
    }
    runGetMessageHooks(msg);
    t_lastMsg = *msg;
    return msg->message == WM_QUIT ? FALSE : TRUE;
}
WINBASEAPI BOOL WINAPI GetMessageW(LPMSG msg, HWND h, UINT first, UINT last) { return GetMessageA(msg, h, first, last); }

WINBASEAPI BOOL WINAPI PeekMessageA(LPMSG msg, HWND h, UINT first, UINT last, UINT remove) {
    if (!msg) return FALSE;
    auto fds = listenFdsOfThisThread();
    // A peek never blocks, but it still serves sockets and fires due timers, so a WM_TIMER can
    // appear here.
    if (!fds.empty()) serviceFds(fds, 0);
    fireDueTimers();
    if (!takeMessage(msg, h, first, last, (remove & PM_REMOVE) != 0)) return FALSE;
    // Hooks run only for removed messages. A peek does not update what GetMessagePos and
    // GetMessageTime report.
    if (remove & PM_REMOVE) runGetMessageHooks(msg);
    return TRUE;
}
WINBASEAPI BOOL WINAPI PeekMessageW(LPMSG msg, HWND h, UINT first, UINT last, UINT remove) {
    return PeekMessageA(msg, h, first, last, remove);
}

WINBASEAPI BOOL WINAPI TranslateMessage(const MSG*) { return FALSE; }

WINBASEAPI LRESULT WINAPI DispatchMessageA(const MSG* m) {
    if (!m) return 0;
    // A timer with a TIMERPROC calls that procedure, with the message time, in place of the window
    // procedure.
    if (m->message == WM_TIMER && m->lParam) {
        ((TIMERPROC)m->lParam)(m->hwnd, WM_TIMER, m->wParam, m->time);
        return 0;
    }
    // Thread messages have no window and are dropped here.
    if (!m->hwnd) return 0;
    return dispatchTo(m->hwnd, m->message, m->wParam, m->lParam, true);
}
WINBASEAPI LRESULT WINAPI DispatchMessageW(const MSG* m) {
    if (m && m->hwnd && !(m->message == WM_TIMER && m->lParam))
        return dispatchTo(m->hwnd, m->message, m->wParam, m->lParam, false);
    return DispatchMessageA(m);
}

WINBASEAPI BOOL WINAPI IsDialogMessageA(HWND hDlg, LPMSG m) {
    if (!m || !get(hDlg)) return FALSE;
    bool forDialog = m->hwnd == hDlg;
    // The target must be the dialog itself or one of its descendants.
    for (auto w = get(m->hwnd); w && !forDialog; w = get(w->parent)) forDialog = w->parent == hDlg;
    if (!forDialog || m->message != WM_KEYDOWN) return FALSE;
    if (m->wParam == 0x1B) {  // Escape
        dispatchTo(hDlg, WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, IDCANCEL), true);
        return TRUE;
    }
    if (m->wParam == 0x0D) {  // Enter presses the default button
        auto f = get(GetFocus());
        int id = IDOK;
        // Enter clicks the focused push button or default push button. Otherwise it clicks IDOK,
        // for example when focus sits in an edit.
        if (f && f->kind == Kind::Button && (f->style & BS_TYPEMASK) <= BS_DEFPUSHBUTTON) id = f->id;
        dispatchTo(hDlg, WM_COMMAND, MAKELONG(id, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, id), true);
        return TRUE;
    }
    return FALSE;
}
WINBASEAPI BOOL WINAPI IsDialogMessageW(HWND hDlg, LPMSG m) { return IsDialogMessageA(hDlg, m); }

WINBASEAPI LRESULT WINAPI DefWindowProcA(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto w = get(h);
    return w ? defWindow(w, msg, wp, lp, true) : 0;
}
WINBASEAPI LRESULT WINAPI DefWindowProcW(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto w = get(h);
    return w ? defWindow(w, msg, wp, lp, false) : 0;
}

WINBASEAPI LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (!proc) return 0;
    bool saved = t_ansi;
    t_ansi = true;
    LRESULT r = proc(h, msg, wp, lp);
    t_ansi = saved;
    return r;
}
WINBASEAPI LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (!proc) return 0;
    bool saved = t_ansi;
    t_ansi = false;
    LRESULT r = proc(h, msg, wp, lp);
    t_ansi = saved;
    return r;
}

// Posted messages here carry the point 0, 0.
WINBASEAPI DWORD WINAPI GetMessagePos(void) { return MAKELONG(t_lastMsg.pt.x, t_lastMsg.pt.y); }
WINBASEAPI LONG WINAPI GetMessageTime(void) { return (LONG)t_lastMsg.time; }

// ---- dialogs -----------------------------------------------------------------------

WINBASEAPI HWND WINAPI CreateDialogIndirectParamA(HINSTANCE inst, LPCDLGTEMPLATEA t, HWND parent, DLGPROC proc,
                                                  LPARAM init) {
    return createDialog(inst, t, parent, proc, init, true, false);
}
WINBASEAPI HWND WINAPI CreateDialogIndirectParamW(HINSTANCE inst, LPCDLGTEMPLATEW t, HWND parent, DLGPROC proc,
                                                  LPARAM init) {
    return createDialog(inst, t, parent, proc, init, false, false);
}
WINBASEAPI HWND WINAPI CreateDialogParamA(HINSTANCE inst, LPCSTR name, HWND parent, DLGPROC proc, LPARAM init) {
    auto t = templateFromResource(inst, name);
    return t ? createDialog(inst, t, parent, proc, init, true, false) : nullptr;
}
WINBASEAPI HWND WINAPI CreateDialogParamW(HINSTANCE inst, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM init) {
    std::string keep;
    auto t = templateFromResource(inst, nameFromWide(name, keep));
    return t ? createDialog(inst, t, parent, proc, init, false, false) : nullptr;
}

WINBASEAPI INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE inst, LPCDLGTEMPLATEA t, HWND parent, DLGPROC proc,
                                                  LPARAM init) {
    HWND h = createDialog(inst, t, parent, proc, init, true, true);
    if (!h) {
        // the dialog may have ended inside WM_INITDIALOG
        return -1;
    }
    return runModal(h, parent);
}
WINBASEAPI INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE inst, LPCDLGTEMPLATEW t, HWND parent, DLGPROC proc,
                                                  LPARAM init) {
    HWND h = createDialog(inst, t, parent, proc, init, false, true);
    if (!h) return -1;
    return runModal(h, parent);
}
WINBASEAPI INT_PTR WINAPI DialogBoxParamA(HINSTANCE inst, LPCSTR name, HWND parent, DLGPROC proc, LPARAM init) {
    auto t = templateFromResource(inst, name);
    return t ? DialogBoxIndirectParamA(inst, t, parent, proc, init) : -1;
}
WINBASEAPI INT_PTR WINAPI DialogBoxParamW(HINSTANCE inst, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM init) {
    std::string keep;
    auto t = templateFromResource(inst, nameFromWide(name, keep));
    return t ? DialogBoxIndirectParamW(inst, t, parent, proc, init) : -1;
}

WINBASEAPI BOOL WINAPI EndDialog(HWND h, INT_PTR result) {
    auto w = get(h);
    if (!w || w->kind != Kind::Dialog) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The dialog stays alive here. runModal destroys a modal dialog, while a modeless one is only
    // hidden, without WM_SHOWWINDOW.
    w->ended = true;
    w->endResult = result;
    if (!w->modal) {
        w->visible = false;
    } else {
        // wake the modal loop
        postToThread(w->thread, MSG{nullptr, WM_NULL, 0, 0, nowMs(), {0, 0}});
    }
    return TRUE;
}

WINBASEAPI LRESULT WINAPI DefDlgProcA(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto w = get(h);
    if (!w) return 0;
    if (msg == WM_CLOSE) {
        // The same close handling as dialogWndProc, for procedures that call DefDlgProc
        // themselves.
        dispatchTo(h, WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED), (LPARAM)GetDlgItem(h, IDCANCEL), true);
        return 0;
    }
    return defWindow(w, msg, wp, lp, true);
}
WINBASEAPI LRESULT WINAPI DefDlgProcW(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto w = get(h);
    if (!w) return 0;
    if (msg == WM_CLOSE) return DefDlgProcA(h, msg, wp, lp);
    return defWindow(w, msg, wp, lp, false);
}

WINBASEAPI LRESULT WINAPI SendDlgItemMessageA(HWND hDlg, int id, UINT msg, WPARAM wp, LPARAM lp) {
    HWND c = GetDlgItem(hDlg, id);
    return c ? SendMessageA(c, msg, wp, lp) : 0;
}
WINBASEAPI LRESULT WINAPI SendDlgItemMessageW(HWND hDlg, int id, UINT msg, WPARAM wp, LPARAM lp) {
    HWND c = GetDlgItem(hDlg, id);
    return c ? SendMessageW(c, msg, wp, lp) : 0;
}
WINBASEAPI BOOL WINAPI SetDlgItemTextA(HWND hDlg, int id, LPCSTR text) {
    HWND c = GetDlgItem(hDlg, id);
    return c ? SetWindowTextA(c, text) : FALSE;
}
WINBASEAPI BOOL WINAPI SetDlgItemTextW(HWND hDlg, int id, LPCWSTR text) {
    HWND c = GetDlgItem(hDlg, id);
    return c ? SetWindowTextW(c, text) : FALSE;
}
WINBASEAPI UINT WINAPI GetDlgItemTextA(HWND hDlg, int id, LPSTR buf, int cch) {
    HWND c = GetDlgItem(hDlg, id);
    if (!c) {
        if (buf && cch > 0) buf[0] = 0;
        return 0;
    }
    return (UINT)GetWindowTextA(c, buf, cch);
}
WINBASEAPI UINT WINAPI GetDlgItemTextW(HWND hDlg, int id, LPWSTR buf, int cch) {
    HWND c = GetDlgItem(hDlg, id);
    if (!c) {
        if (buf && cch > 0) buf[0] = 0;
        return 0;
    }
    return (UINT)GetWindowTextW(c, buf, cch);
}
WINBASEAPI BOOL WINAPI SetDlgItemInt(HWND hDlg, int id, UINT value, BOOL isSigned) {
    // For example, (UINT)-25 gives "-25" when signed and "4294967271" when unsigned.
    std::string s = isSigned ? std::to_string((int)value) : std::to_string(value);
    return SetDlgItemTextA(hDlg, id, s.c_str());
}
WINBASEAPI UINT WINAPI GetDlgItemInt(HWND hDlg, int id, BOOL* translated, BOOL isSigned) {
    if (translated) *translated = FALSE;
    char buf[64];
    // A missing control returns 0 at once. An existing but empty one fails at the digit check
    // below.
    if (!GetDlgItemTextA(hDlg, id, buf, sizeof buf) && !GetDlgItem(hDlg, id)) return 0;
    const char* p = buf;
    while (*p == ' ') ++p;
    bool neg = false;
    // A minus sign counts only when signed. Spaces are allowed before and after the digits, and
    // nothing else.
    if (*p == '-' && isSigned) { neg = true; ++p; }
    if (*p < '0' || *p > '9') return 0;
    unsigned long long v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (unsigned)(*p++ - '0');
        // Stops as soon as the value passes 2147483648 when signed, or the unsigned maximum, so
        // long digit runs cannot overflow v.
        if (v > (isSigned ? 0x80000000ull : 0xFFFFFFFFull)) return 0;
    }
    while (*p == ' ') ++p;
    if (*p) return 0;
    // "-2147483648" is accepted, but "2147483648" read as signed is not.
    if (isSigned && !neg && v > 0x7FFFFFFFull) return 0;
    if (translated) *translated = TRUE;
    return neg ? (UINT)(-(long long)v) : (UINT)v;
}
WINBASEAPI BOOL WINAPI CheckDlgButton(HWND hDlg, int id, UINT check) {
    HWND c = GetDlgItem(hDlg, id);
    if (!c) return FALSE;
    SendMessageA(c, BM_SETCHECK, check, 0);
    return TRUE;
}
WINBASEAPI UINT WINAPI IsDlgButtonChecked(HWND hDlg, int id) {
    HWND c = GetDlgItem(hDlg, id);
    return c ? (UINT)SendMessageA(c, BM_GETCHECK, 0, 0) : 0;
}
WINBASEAPI BOOL WINAPI CheckRadioButton(HWND hDlg, int first, int last, int check) {
    if (!get(hDlg)) return FALSE;
    // Every id in the range that exists is set: the chosen one checked and the others cleared.
    for (int id = first; id <= last; ++id) {
        HWND c = GetDlgItem(hDlg, id);
        if (c) SendMessageA(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return TRUE;
}

// ---- menus -------------------------------------------------------------------------

WINBASEAPI HMENU WINAPI GetSystemMenu(HWND h, BOOL revert) {
    auto w = get(h);
    // Only windows with WS_SYSMENU have a system menu.
    if (!w || !(w->style & WS_SYSMENU)) return nullptr;
    std::lock_guard<std::recursive_mutex> lk(g_mu);
    // Revert discards the menu and any items added to it; the next request builds a fresh one.
    if (revert) {
        if (w->sysMenu) g_menus.erase((uintptr_t)w->sysMenu);
        w->sysMenu = nullptr;
        return nullptr;
    }
    if (!w->sysMenu) {
        w->sysMenu = (HMENU)g_nextMenu;
        g_nextMenu += 4;
        // Built on the first request with six items, the separator among them.
        g_menus[(uintptr_t)w->sysMenu] = {{MF_STRING, SC_RESTORE, u"&Restore"}, {MF_STRING, SC_MOVE, u"&Move"},
                                          {MF_STRING, SC_SIZE, u"&Size"},       {MF_STRING, SC_MINIMIZE, u"Mi&nimize"},
                                          {MF_SEPARATOR, 0, u""},              {MF_STRING, SC_CLOSE, u"&Close"}};
    }
    return w->sysMenu;
}

WINBASEAPI BOOL WINAPI AppendMenuA(HMENU m, UINT flags, UINT_PTR id, LPCSTR text) {
    std::lock_guard<std::recursive_mutex> lk(g_mu);
    auto it = g_menus.find((uintptr_t)m);
    if (it == g_menus.end()) return FALSE;
    // A separator keeps no text, whatever is passed.
    it->second.push_back(MenuItem{flags, id, (flags & MF_SEPARATOR) ? u"" : widen(text)});
    return TRUE;
}

WINBASEAPI int WINAPI GetMenuItemCount(HMENU m) {
    std::lock_guard<std::recursive_mutex> lk(g_mu);
    auto it = g_menus.find((uintptr_t)m);
    return it == g_menus.end() ? -1 : (int)it->second.size();
}

WINBASEAPI UINT WINAPI GetMenuItemID(HMENU m, int pos) {
    std::lock_guard<std::recursive_mutex> lk(g_mu);
    auto it = g_menus.find((uintptr_t)m);
    if (it == g_menus.end() || pos < 0 || (size_t)pos >= it->second.size()) return (UINT)-1;
    return (UINT)it->second[pos].id;
}

WINBASEAPI int WINAPI GetMenuStringA(HMENU m, UINT item, LPSTR buf, int cch, UINT flags) {
    std::lock_guard<std::recursive_mutex> lk(g_mu);
    auto it = g_menus.find((uintptr_t)m);
    if (it == g_menus.end()) return 0;
    const MenuItem* found = nullptr;
    // By position any item counts, separators included. By command, separators are skipped and the
    // first matching id wins.
    if (flags & MF_BYPOSITION) {
        if (item < it->second.size()) found = &it->second[item];
    } else {
        for (auto& mi : it->second)
            if (mi.id == item && !(mi.flags & MF_SEPARATOR)) { found = &mi; break; }
    }
    if (!found) return 0;
    std::string s = narrow(found->text);
    // With no buffer, the length of the UTF-8 form is returned.
    if (!buf || cch <= 0) return (int)s.size();
    return (int)copyTextOut(found->text, cch, (LPARAM)buf, true);
}

// ---- timers ------------------------------------------------------------------------

WINBASEAPI UINT_PTR WINAPI SetTimer(HWND h, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    if (h && !get(h)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // A window's timer posts to the window's thread, and a timer without a window posts to the
    // caller's thread.
    auto self = h ? get(h)->thread : std::this_thread::get_id();
    std::lock_guard<std::mutex> lk(g_timersMu);
    // Timers without a window always get a fresh id, and the id argument is ignored.
    if (!h) id = g_nextThreadTimer++;
    DWORD due = nowMs() + std::max<UINT>(elapse, 1);
    for (auto& t : g_timers) {
        // Setting an existing window timer again restarts it from now with the new interval and
        // procedure, keeping a single entry.
        if (t.hwnd == h && t.id == id && h) {
            t.interval = elapse;
            t.due = due;
            t.proc = proc;
            return id;
        }
    }
    g_timers.push_back(Timer{h, id, elapse, due, proc, self});
    return h ? (id ? id : 1) : id;
}

WINBASEAPI BOOL WINAPI KillTimer(HWND h, UINT_PTR id) {
    bool found = false;
    {
        std::lock_guard<std::mutex> lk(g_timersMu);
        auto it = std::remove_if(g_timers.begin(), g_timers.end(),
                                 [&](const Timer& t) { return t.hwnd == h && t.id == id; });
        found = it != g_timers.end();
        g_timers.erase(it, g_timers.end());
    }
    // Only the caller's queue is purged, so a WM_TIMER already posted to another thread stays
    // there.
    if (found) {
        // drop WM_TIMER messages of that timer still in the queue
        auto q = queueOf(std::this_thread::get_id());
        std::lock_guard<std::mutex> lk(q->mu);
        q->msgs.erase(std::remove_if(q->msgs.begin(), q->msgs.end(),
                                     [&](const Queued& e) {
                                         const MSG& m = e.m;
                                         return m.message == WM_TIMER && m.hwnd == h && m.wParam == id;
                                     }),
                      q->msgs.end());
    }
    return found ? TRUE : FALSE;
}

WINBASEAPI void DelvoUseRealClock(BOOL real) { g_realClock = real != 0; }
WINBASEAPI DWORD DelvoClockNow(void) { return nowMs(); }
WINBASEAPI void DelvoAdvanceClock(DWORD ms) {
    // Under the real clock nothing is advanced; only the calling thread's due timers are fired.
    if (!g_realClock) g_virtualNow += ms;
    fireDueTimers();
}
WINBASEAPI DWORD DelvoTimerCount(HWND h) {
    std::lock_guard<std::mutex> lk(g_timersMu);
    return (DWORD)std::count_if(g_timers.begin(), g_timers.end(), [&](const Timer& t) { return t.hwnd == h; });
}

WINBASEAPI void DelvoSetIdleHook(DelvoIdleHook hook, void* context) {
    t_idleHook = hook;
    t_idleCtx = context;
}

// ---- hooks -------------------------------------------------------------------------

WINBASEAPI HHOOK WINAPI SetWindowsHookExW(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId) {
    if (!proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::mutex> lk(g_hooksMu);
    HHOOK h = (HHOOK)g_nextHook;
    g_nextHook += 4;
    // hooks act on the calling thread's messages (thread-local hooks are the only kind here)
    (void)threadId;
    g_hooks.push_back(Hook{h, idHook, proc, std::this_thread::get_id()});
    return h;
}
WINBASEAPI HHOOK WINAPI SetWindowsHookExA(int idHook, HOOKPROC proc, HINSTANCE hmod, DWORD threadId) {
    return SetWindowsHookExW(idHook, proc, hmod, threadId);
}

WINBASEAPI BOOL WINAPI UnhookWindowsHookEx(HHOOK hook) {
    std::lock_guard<std::mutex> lk(g_hooksMu);
    auto it = std::find_if(g_hooks.begin(), g_hooks.end(), [&](const Hook& h) { return h.h == hook; });
    if (it == g_hooks.end()) return FALSE;
    g_hooks.erase(it);
    return TRUE;
}

WINBASEAPI LRESULT WINAPI CallNextHookEx(HHOOK hook, int code, WPARAM wp, LPARAM lp) {
    HOOKPROC next = nullptr;
    {
        std::lock_guard<std::mutex> lk(g_hooksMu);
        auto it = std::find_if(g_hooks.begin(), g_hooks.end(), [&](const Hook& h) { return h.h == hook; });
        if (it == g_hooks.end()) return 0;
        // hooks run newest first: the next one is the previous entry of the same kind and thread
        int id = it->id;
        auto th = it->thread;
        while (it != g_hooks.begin()) {
            --it;
            if (it->id == id && it->thread == th) { next = it->proc; break; }
        }
    }
    // An unknown hook handle, or a hook with no older hook of its kind, gives 0.
    return next ? next(code, wp, lp) : 0;
}

WINBASEAPI void WINAPI InitCommonControls(void) {}
WINBASEAPI BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc) { return icc ? TRUE : FALSE; }

WINBASEAPI DWORD DelvoMessageSenderProcess(void) { return t_lastSender; }
