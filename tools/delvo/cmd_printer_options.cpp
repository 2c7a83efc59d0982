// delvo printer options: the installed options dialog of the NT 3.51
// printer sheet worked from the command line.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "sheets.h"
#include "win/spool.h"

namespace {

const char kUsage[] = "printer options NAME [--set memory=SIZE] [--set duplex-unit=on|off] [--set hdd=on|off]";

struct Run {
    std::string memory, duplex, hdd;
    int stage = 0;
    std::string error, report;
};

std::string Lower(std::string s) {
    for (char& c : s)
        c = char(tolower((unsigned char)c));
    return s;
}

bool Usable(HWND d, int id) {
    HWND c = GetDlgItem(d, id);
    return c && IsWindowVisible(c) && IsWindowEnabled(c);
}

// A check box to on or off; false with the error set when it cannot be.
bool SetBox(Run* r, HWND d, int id, const std::string& value, const char* name) {
    if (value.empty())
        return true;
    const std::string v = Lower(value);
    if (v != "on" && v != "off") {
        r->error = std::string(name) + " takes on or off";
        return false;
    }
    if (!Usable(d, id)) {
        r->error = std::string("this printer has no ") + name + " to set, or you may not change it";
        return false;
    }
    if ((IsDlgButtonChecked(d, id) == BST_CHECKED) != (v == "on"))
        SendDlgItemMessageW(d, id, BM_CLICK, 0, 0);
    return true;
}

void OnDialog(Run* r, HWND d) {
    r->stage = 2;
    if (!r->memory.empty()) {
        const int n = int(SendDlgItemMessageW(d, 15402, CB_GETCOUNT, 0, 0));
        const std::string unit = IsWindowVisible(GetDlgItem(d, 15404)) ? " MB" : " KB";
        int row = -1;
        std::string known;
        for (int i = 0; i < n && row < 0; ++i) {
            char t[32] = {};
            SendDlgItemMessageA(d, 15402, CB_GETLBTEXT, i, (LPARAM)t);
            if (Lower(r->memory) == t || Lower(r->memory) == Lower(std::string(t) + unit.substr(1)) ||
                Lower(r->memory) == Lower(std::string(t) + unit))
                row = i;
            known += (known.empty() ? "" : ", ") + std::string(t) + unit;
        }
        if (row < 0)
            r->error = "no memory size '" + r->memory + "'; the printer takes: " + known;
        else if (!Usable(d, 15402))
            r->error = "you may not change this printer's settings";
        else {
            SendDlgItemMessageW(d, 15402, CB_SETCURSEL, row, 0);
            SendMessageW(d, WM_COMMAND, MAKELONG(15402, CBN_SELCHANGE), (LPARAM)GetDlgItem(d, 15402));
        }
    }
    if (r->error.empty() && SetBox(r, d, 15419, r->duplex, "duplex unit"))
        SetBox(r, d, 15428, r->hdd, "hard-disk unit");
    if (r->error.empty()) {
        char t[32] = {};
        SendDlgItemMessageA(d, 15402, CB_GETLBTEXT, SendDlgItemMessageW(d, 15402, CB_GETCURSEL, 0, 0), (LPARAM)t);
        r->report = std::string("memory ") + t + (IsWindowVisible(GetDlgItem(d, 15404)) ? " MB" : " KB");
        if (GetDlgItem(d, 15419))
            r->report += std::string(", duplex unit ") + (IsDlgButtonChecked(d, 15419) == BST_CHECKED ? "on" : "off");
        if (IsWindowVisible(GetDlgItem(d, 15428)))
            r->report += std::string(", hard-disk unit ") + (IsDlgButtonChecked(d, 15428) == BST_CHECKED ? "on" : "off");
    }
    SendDlgItemMessageW(d, r->error.empty() ? IDOK : IDCANCEL, BM_CLICK, 0, 0);
}

BOOL Idle(void* ctx) {
    auto* r = (Run*)ctx;
    if (r->stage == 0) {
        HWND sheet = DelvoActivePropertySheet();
        if (!sheet)
            return FALSE;
        PropSheet_SetCurSel(sheet, nullptr, 1);
        HWND page = PropSheet_GetCurrentPageHwnd(sheet);
        r->stage = 1;
        if (!Usable(page, 11103))
            r->error = "the printer's options cannot be entered by hand here";
        else
            SendDlgItemMessageW(page, 11103, BM_CLICK, 0, 0);
        SendMessageW(sheet, PSM_PRESSBUTTON, r->error.empty() ? PSBTN_OK : PSBTN_CANCEL, 0);
        return TRUE;
    }
    HWND top = GetActiveWindow();
    if (r->stage == 1 && top && GetDlgItem(top, 15402)) {
        OnDialog(r, top);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

int PrinterOptionsCommand(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::fprintf(stderr, "usage: delvo %s\n", kUsage);
        return 2;
    }
    Run run;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        const size_t eq = i + 1 < args.size() ? args[i + 1].find('=') : std::string::npos;
        if (a != "--set" || eq == std::string::npos) {
            std::fprintf(stderr, "usage: delvo %s\n", kUsage);
            return 2;
        }
        const std::string v = args[++i], key = v.substr(0, eq), value = v.substr(eq + 1);
        if (key == "memory")
            run.memory = value;
        else if (key == "duplex-unit")
            run.duplex = value;
        else if (key == "hdd")
            run.hdd = value;
        else {
            std::fprintf(stderr, "usage: delvo %s\n", kUsage);
            return 2;
        }
    }
    HANDLE h = nullptr;
    HMODULE dll = nullptr;
    void* entry = nullptr;
    if (!DelvoOpenSheetEntry(args[0], "options", "PrinterProperties", "printer sheet", &h, &dll, &entry))
        return 1;
    typedef BOOL (*PrinterPropertiesProc)(HWND, HANDLE);
    auto proc = (PrinterPropertiesProc)entry;
    DelvoSetIdleHook(Idle, &run);
    const BOOL ok = proc(nullptr, h);
    DelvoSetIdleHook(nullptr, nullptr);
    FreeLibrary(dll);
    ClosePrinter(h);
    if (!run.error.empty()) {
        std::fprintf(stderr, "delvo printer options: %s\n", run.error.c_str());
        return 2;
    }
    if (!ok) {
        std::fprintf(stderr, "delvo printer options: the printer's settings could not be stored\n");
        return 1;
    }
    std::printf("%s: installed options stored: %s\n", args[0].c_str(), run.report.c_str());
    return 0;
}
