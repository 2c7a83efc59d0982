// delvo printer options: the installed options dialog of the printer
// sheet worked from the command line (NT 3.51 and Windows 2000: the same
// page and control ids). --detect has a Windows 2000 printer read its
// options from the printer: its Optional page switched to automatic update
// and its sheet opened again, which reads them as it opens.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "delvo/platform_config.h"
#include "sheets.h"
#include "win/spool.h"

namespace {

const char kUsage[] =
    "printer options NAME [--set memory=SIZE] [--set duplex-unit=on|off] [--set hdd=on|off] | --detect";

// The title of the driver's message window: one still up after the sheet
// opened is the message that the options could not be read.
const char kMessageWindow[] = "NORVA";

struct Run {
    std::string memory, duplex, hdd;
    int stage = 0;
    std::string error, report;
    bool manual = false;   // the Optional page was switched to entering the options by hand
    bool w2k = false;      // a Windows 2000 printer: its sheet may leave the driver's message up
    // --detect: 1 switch the page to automatic update, 2 the sheet that read the options.
    int detect = 0;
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

// The Optional page's list of installed options, one line each.
std::string OptionLines(HWND page) {
    std::string lines;
    const int n = int(SendDlgItemMessageW(page, 11105, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char t[256] = {};
        if (SendDlgItemMessageW(page, 11105, LB_GETTEXTLEN, i, 0) < LRESULT(sizeof t))
            SendDlgItemMessageA(page, 11105, LB_GETTEXT, i, (LPARAM)t);
        lines += std::string("  ") + t + "\n";
    }
    return lines;
}

}  // namespace

// The driver's message that the options could not be read as the sheet
// opened stays up for the person (the driver waited for it in vain before
// going on): closed as they would, true when it was up.
bool DelvoCloseOptionsMessage() {
    HWND message = FindWindowA(nullptr, kMessageWindow);
    // The message that the reading is under way goes as it ends.
    for (int i = 0; message && i < 20; ++i) {
        Sleep(10);
        message = FindWindowA(nullptr, kMessageWindow);
    }
    if (message)
        SendMessageA(message, WM_USER + 1, 0, 0);
    return message != nullptr;
}

namespace {

// --detect on the Optional page: automatic update switched on (first
// sheet), or what the opening sheet read (second sheet).
void OnDetect(Run* r, HWND sheet, HWND page, bool unread) {
    if (r->detect == 1) {
        if (!Usable(page, 11101)) {
            r->error = "there is no channel to read this printer's options from (no status monitor serves it); "
                       "enter them with --set";
        } else if (IsDlgButtonChecked(page, 11101) != BST_CHECKED) {
            SendDlgItemMessageW(page, 11101, BM_CLICK, 0, 0);
        } else {
            // Updated automatically already: this opening read them.
            r->detect = 3;
        }
        if (r->detect == 1 || !r->error.empty()) {
            SendMessageW(sheet, PSM_PRESSBUTTON, r->error.empty() ? PSBTN_OK : PSBTN_CANCEL, 0);
            return;
        }
    }
    if (unread) {
        r->error = "the printer did not report its options (no answer, or one the driver could not read)";
    } else {
        r->report = OptionLines(page);
    }
    SendMessageW(sheet, PSM_PRESSBUTTON, r->error.empty() ? PSBTN_OK : PSBTN_CANCEL, 0);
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
        const bool unread = r->w2k && DelvoCloseOptionsMessage();
        if (r->detect) {
            OnDetect(r, sheet, page, unread);
            return TRUE;
        }
        if (unread)
            std::fprintf(stderr, "delvo printer options: the printer did not report its options; "
                                 "the stored ones are shown\n");
        // Options read automatically cannot be entered: a person who enters
        // them switches the page to entering them by hand first.
        if (!Usable(page, 11103) && Usable(page, 11102) && IsDlgButtonChecked(page, 11101) == BST_CHECKED) {
            SendDlgItemMessageW(page, 11102, BM_CLICK, 0, 0);
            r->manual = true;
        }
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

// One showing of the printer sheet with the person of `run`; 0 when it
// was stored, else the command's exit code with the reason on stderr.
int RunSheet(const std::string& printer, Run* run) {
    HANDLE h = nullptr;
    HMODULE dll = nullptr;
    void* entry = nullptr;
    if (!DelvoOpenSheetEntry(printer, "options", "PrinterProperties", "printer sheet", &h, &dll, &entry, true))
        return 1;
    typedef BOOL (*PrinterPropertiesProc)(HWND, HANDLE);
    auto proc = (PrinterPropertiesProc)entry;
    DelvoSetIdleHook(Idle, run);
    const BOOL ok = proc(nullptr, h);
    DelvoSetIdleHook(nullptr, nullptr);
    FreeLibrary(dll);
    ClosePrinter(h);
    if (!run->error.empty()) {
        std::fprintf(stderr, "delvo printer options: %s\n", run->error.c_str());
        return 2;
    }
    if (!ok || run->stage == 0) {
        std::fprintf(stderr, "delvo printer options: the printer's settings could not be stored\n");
        return 1;
    }
    return 0;
}

}  // namespace

DWORD DelvoPrinterGeneration(const std::string& printer) {
    HANDLE h = nullptr;
    if (!OpenPrinterA((LPSTR)printer.c_str(), &h, nullptr))
        return 0;
    DWORD version = 0;
    if (HMODULE dll = DelvoLoadUiLibrary(h, &version))
        FreeLibrary(dll);
    ClosePrinter(h);
    return version;
}

int PrinterOptionsCommand(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::fprintf(stderr, "usage: delvo %s\n", kUsage);
        return 2;
    }
    Run run;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--detect" && args.size() == 2) {
            run.detect = 1;
            continue;
        }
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
    if (run.detect) {
        const DWORD generation = DelvoPrinterGeneration(args[0]);
        if (!generation) {
            std::fprintf(stderr, "delvo printer options: no printer named '%s'\n", args[0].c_str());
            return 1;
        }
        if (generation != 3) {
            std::fprintf(stderr, "delvo printer options: '%s' does not read its options from the printer\n",
                         args[0].c_str());
            return 2;
        }
        // The driver takes the channel library from the system folder and
        // reads nothing, silently, where it is missing.
        char library[MAX_PATH] = {};
        const UINT n = GetSystemDirectoryA(library, MAX_PATH - 12);
        std::strcat(library, "\\VODAR.DLL");
        if (!n || GetFileAttributesA(library) == INVALID_FILE_ATTRIBUTES) {
            std::fprintf(stderr, "delvo printer options: the channel library is not in the system folder (%s)\n",
                         delvo::config::ToLinuxPath(library).c_str());
            return 1;
        }
        run.w2k = true;
        if (const int rc = RunSheet(args[0], &run))
            return rc;
        if (run.detect == 3) {
            std::printf("%s: installed options read from the printer:\n%s", args[0].c_str(), run.report.c_str());
            return 0;
        }
        Run read;
        read.detect = 2;
        read.w2k = true;
        if (const int rc = RunSheet(args[0], &read))
            return rc;
        std::printf("%s: installed options read from the printer:\n%s", args[0].c_str(), read.report.c_str());
        return 0;
    }
    run.w2k = DelvoPrinterGeneration(args[0]) == 3;
    if (const int rc = RunSheet(args[0], &run))
        return rc;
    std::printf("%s: installed options stored: %s%s\n", args[0].c_str(), run.report.c_str(),
                run.manual ? " (automatic update switched off)" : "");
    return 0;
}
