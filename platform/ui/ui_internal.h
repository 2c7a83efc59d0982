// Internal state of the headless window layer, shared by its source files.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "windows.h"
#include "win/user.h"

namespace delvo_ui {

enum class Kind { User, Dialog, Button, Edit, Static, Combo, List, Trackbar, UpDown, ToolTip, Remote };

struct ListItem {
    std::u16string text;
    LPARAM data = 0;
    bool selected = false;
};

struct Tool {
    UINT flags = 0;
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    std::u16string text;
    UINT_PTR textId = 0;    // a string resource id when the tool names one
    bool callback = false;
    HINSTANCE hinst = nullptr;
    LPARAM lParam = 0;
};

struct Window {
    HWND h = nullptr;
    Kind kind = Kind::User;
    std::string cls;          // lower-case class name
    std::u16string text;
    DWORD style = 0, exStyle = 0;
    int id = 0;
    RECT rc{};
    HWND parent = nullptr, owner = nullptr;
    std::vector<HWND> children;
    WNDPROC proc = nullptr;
    HINSTANCE inst = nullptr;
    LONG_PTR userData = 0;
    std::vector<BYTE> extra;  // the class's extra bytes
    std::thread::id thread;
    // dialogs
    DLGPROC dlgProc = nullptr;
    LRESULT msgResult = 0;
    LONG_PTR dlgUser = 0;
    bool modal = false, ended = false, shownOnce = false;
    INT_PTR endResult = 0;
    // state
    bool enabled = true, visible = false, minimized = false, destroyed = false;
    HICON iconBig = nullptr, iconSmall = nullptr;
    HFONT font = nullptr;
    HMENU sysMenu = nullptr;
    // controls
    UINT check = 0;
    bool pushed = false;
    std::vector<ListItem> items;
    int cur = -1;
    int limit = 0;
    bool modified = false;
    std::u16string undoText;        // edits: the text before the last typing
    bool canUndo = false;
    int selStart = -1, selEnd = -1;  // edits: -1 = the caret at the end
    std::vector<int> tabStops;       // list boxes
    bool redraw = true;              // WM_SETREDRAW
    int rmin = 0, rmax = 100, pos = 0, pageSize = 0, lineSize = 1;
    HWND buddy = nullptr;
    HANDLE image = nullptr;
    std::vector<Tool> tools;
    bool active = true;
    DWORD relayed = 0;
    // windows of other processes, and this process's published windows
    int remotePid = 0;
    uint32_t remoteHandle = 0;
    std::string sockPath;
    int listenFd = -1;
    std::string pubBase;
};

using WindowPtr = std::shared_ptr<Window>;

WindowPtr get(HWND h);
HWND allocHandle();
void registerWindow(const WindowPtr& w);
std::vector<WindowPtr> topLevelWindows();

// Character conversion: narrow texts are UTF-8 (bytes that are not valid
// UTF-8 are taken one by one, as Latin-1).
std::u16string widen(const char* s, int n = -1);
std::string narrow(const std::u16string& s);
std::u16string wideOf(const WCHAR* s);

// The narrow/wide flavour of the message being delivered to a built-in proc.
extern thread_local bool t_ansi;

LRESULT defWindow(const WindowPtr& w, UINT msg, WPARAM wp, LPARAM lp, bool ansi);
LRESULT builtinProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
Kind kindOfClass(const std::string& lowerClass);
void notifyParent(const WindowPtr& w, WORD code);
// Copies a text out as a WM_GETTEXT would: returns the characters copied.
LRESULT copyTextOut(const std::u16string& text, WPARAM cch, LPARAM buf, bool ansi);
LRESULT textLength(const std::u16string& text, bool ansi);
std::u16string textIn(LPARAM p, bool ansi);
int compareNoCase(const std::u16string& a, const std::u16string& b);

// Cross-process windows.
void publishWindow(const WindowPtr& w);
void unpublishWindow(const WindowPtr& w);
void updatePublishedTitle(const WindowPtr& w);
LRESULT remoteSend(const WindowPtr& w, UINT msg, WPARAM wp, LPARAM lp, bool post, bool* ok, DWORD timeoutMs);
HWND findRemote(const std::u16string* cls, const std::u16string* title);
bool remoteAlive(const WindowPtr& w);
std::vector<int> listenFdsOfThisThread();
int serviceFds(const std::vector<int>& fds, int timeoutMs);
DWORD crossProcessTimeout();

// Queue helpers.
void postToThread(std::thread::id t, const MSG& m, DWORD senderProcess = 0);

}  // namespace delvo_ui
