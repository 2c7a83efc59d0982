// Message boxes answered by script, help calls, icons and the little painting
// a headless window needs. Every box and help call is recorded for tests.
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <vector>
#include "ui_internal.h"
#include "win/syscolor.h"

using namespace delvo_ui;

namespace {

// One mutex guards the scripted answers, the answerer and its context, both record lists, the icon
// map and the icon counter.
std::mutex g_mu;
// Scripted answers are used front first, one per box, and come before both the program's answerer
// and the default answer.
std::deque<int> g_answers;
std::vector<DelvoMessageBoxRecord> g_boxes;
std::vector<DelvoHelpRecord> g_help;
// Icon handles are keyed by module and name key, so loading the same icon twice returns the same
// handle.
std::map<std::pair<uintptr_t, std::string>, HICON> g_icons;
// New icon handles count upward from this value in steps of 4, so each new module and name pair
// gets a distinct, non-null handle.
uintptr_t g_nextIcon = 0x00F00010;
uintptr_t g_nextDc = 0x00D00010;

// Copies at most cap - 1 bytes and always writes the terminating NUL, so cap must be at least 1.
void copyUtf8(char* dst, size_t cap, const std::string& s) {
    size_t k = std::min(s.size(), cap - 1);
    memcpy(dst, s.data(), k);
    dst[k] = 0;
}

// Picks the button that the default-button bits select. For example, MB_YESNOCANCEL with the third
// button as default gives def 2, which answers IDCANCEL. A def of 0 picks the first button.
int defaultAnswer(UINT type) {
    // The default-button field sits above bit 8, so the first, second and third defaults become 0,
    // 1 and 2.
    int def = (int)((type & MB_DEFMASK) >> 8);
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return def == 1 ? IDCANCEL : IDOK;
    case MB_ABORTRETRYIGNORE: return def == 1 ? IDRETRY : def == 2 ? IDIGNORE : IDABORT;
    case MB_YESNOCANCEL: return def == 1 ? IDNO : def == 2 ? IDCANCEL : IDYES;
    case MB_YESNO: return def == 1 ? IDNO : IDYES;
    case MB_RETRYCANCEL: return def == 1 ? IDCANCEL : IDRETRY;
    // MB_OK, and any type not listed, answers IDOK.
    default: return IDOK;
    }
}

DelvoMessageBoxAnswerer g_answerer = nullptr;
void* g_answererContext = nullptr;

// The answer comes from the first scripted answer, else the program's answerer, else the box
// type's default button. The box is recorded only after it has been answered, so every record
// carries its answer.
int showBox(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type) {
    DelvoMessageBoxRecord r{};
    r.owner = owner;
    copyUtf8(r.text, sizeof r.text, narrow(text));
    copyUtf8(r.caption, sizeof r.caption, narrow(caption));
    r.type = type;
    DelvoMessageBoxAnswerer answerer = nullptr;
    void* context = nullptr;
    {
        std::lock_guard<std::mutex> lk(g_mu);
        if (!g_answers.empty()) {
            r.answer = g_answers.front();
            g_answers.pop_front();
        } else if (g_answerer) {
            answerer = g_answerer;
            context = g_answererContext;
        } else {
            r.answer = defaultAnswer(type);
        }
    }
    // The program's answerer may take its time (a person at a terminal): not under the lock.
    if (answerer) r.answer = answerer(&r, context);
    // Records are appended in the order the boxes finish. With an answerer running outside the
    // lock, that can differ from the order they were shown.
    std::lock_guard<std::mutex> lk(g_mu);
    g_boxes.push_back(r);
    return r.answer;
}

// Integer resource ids are keyed as "#" followed by their decimal value. For example,
// MAKEINTRESOURCE(101) is keyed as "#101".
std::string iconKey(LPCSTR name) {
    return IS_INTRESOURCE(name) ? "#" + std::to_string((uintptr_t)name) : std::string(name);
}

}  // namespace

WINBASEAPI int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    // A null caption is shown and recorded as "Error".
    return showBox(owner, widen(text), caption ? widen(caption) : u"Error", type);
}

WINBASEAPI int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    return showBox(owner, wideOf(text), caption ? wideOf(caption) : u"Error", type);
}

// Queues one answer, to be used by the next box shown.
WINBASEAPI void DelvoScriptMessageBox(int answer) {
    std::lock_guard<std::mutex> lk(g_mu);
    g_answers.push_back(answer);
}

// Passing a null answerer brings back the default answers whenever no scripted answer is queued.
WINBASEAPI void DelvoSetMessageBoxAnswerer(DelvoMessageBoxAnswerer answerer, void* context) {
    std::lock_guard<std::mutex> lk(g_mu);
    g_answerer = answerer;
    g_answererContext = context;
}

WINBASEAPI DWORD DelvoMessageBoxCount(void) {
    std::lock_guard<std::mutex> lk(g_mu);
    return (DWORD)g_boxes.size();
}

// Indexes count from 0 in recording order. Returns FALSE for a null out or an index past the end.
WINBASEAPI BOOL DelvoGetMessageBox(DWORD index, DelvoMessageBoxRecord* out) {
    std::lock_guard<std::mutex> lk(g_mu);
    if (!out || index >= g_boxes.size()) return FALSE;
    *out = g_boxes[index];
    return TRUE;
}

// Also drops scripted answers that were never used. The answerer and the help records are kept.
WINBASEAPI void DelvoClearMessageBoxes(void) {
    std::lock_guard<std::mutex> lk(g_mu);
    g_boxes.clear();
    g_answers.clear();
}

// Only records the call and reports success. A null file is recorded as an empty string.
WINBASEAPI BOOL WINAPI WinHelpA(HWND hwnd, LPCSTR file, UINT command, ULONG_PTR data) {
    std::lock_guard<std::mutex> lk(g_mu);
    DelvoHelpRecord r{};
    r.hwnd = hwnd;
    copyUtf8(r.file, sizeof r.file, file ? std::string(file) : std::string());
    r.command = command;
    r.data = data;
    g_help.push_back(r);
    return TRUE;
}

// Converts the name to UTF-8 and passes it on. A null file stays null.
WINBASEAPI BOOL WINAPI WinHelpW(HWND hwnd, LPCWSTR file, UINT command, ULONG_PTR data) {
    std::string f = narrow(wideOf(file));
    return WinHelpA(hwnd, file ? f.c_str() : nullptr, command, data);
}

WINBASEAPI DWORD DelvoHelpCount(void) {
    std::lock_guard<std::mutex> lk(g_mu);
    return (DWORD)g_help.size();
}

WINBASEAPI BOOL DelvoGetHelp(DWORD index, DelvoHelpRecord* out) {
    std::lock_guard<std::mutex> lk(g_mu);
    if (!out || index >= g_help.size()) return FALSE;
    *out = g_help[index];
    return TRUE;
}

WINBASEAPI void DelvoClearHelp(void) {
    std::lock_guard<std::mutex> lk(g_mu);
    g_help.clear();
}

// Icons: one handle per module and name; a module's icon exists when the
// module holds an icon-group resource of that name. The system's stock
// icons (no module) always exist.
WINBASEAPI HICON WINAPI LoadIconA(HINSTANCE inst, LPCSTR name) {
    // A null name returns null without setting a last error.
    if (!name) return nullptr;
    // With a module, the name must be found as an icon-group resource. Without a module, every
    // name gets a handle.
    if (inst && !FindResourceA((HMODULE)inst, name, RT_GROUP_ICON)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    std::lock_guard<std::mutex> lk(g_mu);
    auto key = std::make_pair((uintptr_t)inst, iconKey(name));
    // operator[] inserts a null handle for a new key, which is then filled in. A key already
    // present keeps its handle.
    auto& h = g_icons[key];
    if (!h) {
        h = (HICON)g_nextIcon;
        g_nextIcon += 4;
    }
    return h;
}

WINBASEAPI HICON WINAPI LoadIconW(HINSTANCE inst, LPCWSTR name) {
    // Integer ids pass through unchanged, so the wide and narrow calls share keys.
    if (IS_INTRESOURCE(name)) return LoadIconA(inst, (LPCSTR)name);
    std::string n = narrow(wideOf(name));
    return LoadIconA(inst, n.c_str());
}

// Cursors share the icon table. A module cursor is therefore found only when the module has an
// icon-group resource of that name.
WINBASEAPI HCURSOR WINAPI LoadCursorA(HINSTANCE inst, LPCSTR name) { return (HCURSOR)LoadIconA(inst, name); }
// Returns the cursor passed in, not the one it replaces. Nothing is tracked.
WINBASEAPI HCURSOR WINAPI SetCursor(HCURSOR c) { return c; }
// The map entry is kept, so a later LoadIcon for the same name returns the same handle.
WINBASEAPI BOOL WINAPI DestroyIcon(HICON icon) { return icon ? TRUE : FALSE; }
WINBASEAPI BOOL WINAPI DrawIcon(HDC hdc, int, int, HICON icon) { return hdc && icon ? TRUE : FALSE; }

// Only the screen size and the two icon sizes are known. Every other metric is 0.
WINBASEAPI int WINAPI GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN: return DelvoScreenWidth();
    case SM_CYSCREEN: return DelvoScreenHeight();
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    default: return 0;
    }
}

// GetDC, ReleaseDC, BeginPaint and EndPaint: window DCs are in platform/gdi/uigdi.cpp.

WINBASEAPI BOOL WINAPI MessageBeep(UINT) { return TRUE; }
