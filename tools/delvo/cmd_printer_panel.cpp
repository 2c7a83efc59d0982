// delvo printer panel: the printer panel utility of the printer sheet (NT
// 3.51 and Windows 2000: the same page and control ids) worked from the
// command line, its values set on the dialog's controls and its
// maintenance jobs sent to the printer.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "delvo/spooler_admin.h"
#include "sheets.h"
#include "win/spool.h"

namespace {

const char kUsage[] =
    "printer panel NAME [--set standby|tray-paper|timeout|speed|bidi|buffer|error-code|page-protect=VALUE ...]\n"
    "       [--set toner-error|auto-continue|avoid-error|dot-correction=on|off ...]\n"
    "       [--execute|--clear-toner|--clear-opc]";

// Links a --set name to its panel control. The control is a combo box chosen by row, or a check
// box when check is true.
struct Key {
    const char* name;
    int control;
    bool check;
};
// PrinterPanelCommand looks names up here by exact match. A new setting needs a row in this table
// and its control in the dialog.
const Key kKeys[] = {
    {"standby", 16001, false},     {"tray-paper", 16003, false},   {"timeout", 16005, false},
    {"speed", 16007, false},       {"bidi", 16009, false},         {"buffer", 16011, false},
    {"error-code", 16019, false},  {"page-protect", 16022, false}, {"toner-error", 16012, true},
    {"auto-continue", 16013, true}, {"avoid-error", 16020, true},  {"dot-correction", 16023, true},
};

std::string Lower(std::string s) {
    for (char& c : s)
        c = char(tolower((unsigned char)c));
    return s;
}

std::string RowText(HWND d, int id, int row) {
    char buf[256] = {};
    SendDlgItemMessageA(d, id, CB_GETLBTEXT, row, (LPARAM)buf);
    return buf;
}

// The row whose text (or its first word: "A4" for "A4 210 x 297 mm", "60"
// for "60 sec") or whose value matches; -1 and the choices otherwise.
int FindRow(HWND d, int id, const std::string& value, std::string* known) {
    // The comparison ignores case. The first word ends at the first space, and a row with no space
    // is compared whole. known collects the text of each row passed; on no match that is every
    // row, for example "30 sec, 60 sec".
    const int n = int(SendDlgItemMessageW(d, id, CB_GETCOUNT, 0, 0));
    const std::string v = Lower(value);
    for (int r = 0; r < n; ++r) {
        const std::string t = Lower(RowText(d, id, r));
        if (t == v || t.substr(0, t.find(' ')) == v)
            return r;
        *known += (known->empty() ? "" : ", ") + RowText(d, id, r);
    }
    return -1;
}

// stage is 0 until the sheet is found, 1 while the panel dialog is awaited, 2 during the action
// click and 3 after it. sets keeps the command-line order, duplicates included, so a repeated key
// is applied last.
struct Run {
    std::vector<std::pair<const Key*, std::string>> sets;
    int action = 0;   // 0 store, 16017 execute, 16015 toner, 16016 photoconductor
    int stage = 0;
    std::string error;
    HWND sheet = nullptr;
    bool w2k = false;   // a Windows 2000 printer: its sheet may leave the driver's message up
};

bool Usable(HWND d, int id) {
    HWND c = GetDlgItem(d, id);
    return c && IsWindowVisible(c) && IsWindowEnabled(c);
}

// Settings are applied in order. The first error stops the rest, and the dialog then closes with
// Cancel.
void OnPanel(Run* r, HWND d) {
    for (const auto& [key, value] : r->sets) {
        if (!Usable(d, key->control)) {
            r->error = std::string("this printer's panel has no ") + key->name;
            break;
        }
        if (key->check) {
            const std::string v = Lower(value);
            if (v != "on" && v != "off") {
                r->error = std::string(key->name) + " takes on or off";
                break;
            }
            // The box is clicked only when its state differs, so "on" and "off" give the same
            // result whatever the starting state.
            if ((IsDlgButtonChecked(d, key->control) == BST_CHECKED) != (v == "on"))
                SendDlgItemMessageW(d, key->control, BM_CLICK, 0, 0);
            continue;
        }
        std::string known;
        const int row = FindRow(d, key->control, value, &known);
        if (row < 0) {
            r->error = "no " + std::string(key->name) + " '" + value + "'; the panel offers: " + known;
            break;
        }
        SendDlgItemMessageW(d, key->control, CB_SETCURSEL, row, 0);
        // CB_SETCURSEL sends no notification, so the CBN_SELCHANGE that a person's choice would
        // raise is sent here by hand.
        SendMessageW(d, WM_COMMAND, MAKELONG(key->control, CBN_SELCHANGE), (LPARAM)GetDlgItem(d, key->control));
    }
    // Stage 2 is set before the action click, so a confirmation raised inside that click is
    // answered by Idle. Stage 3 afterwards keeps later windows from being answered the same way.
    r->stage = 2;
    if (r->error.empty() && r->action)
        SendDlgItemMessageW(d, r->action, BM_CLICK, 0, 0);   // a reset asks first; Execute sends at once
    r->stage = 3;
    SendDlgItemMessageW(d, r->error.empty() ? IDOK : IDCANCEL, BM_CLICK, 0, 0);
}

// Stage 0 turns the sheet to its second page and clicks 11107; the panel dialog runs inside that
// click. Once it returns, the sheet gets OK or Cancel depending on whether OnPanel set an error.
BOOL Idle(void* ctx) {
    auto* r = (Run*)ctx;
    HWND top = GetActiveWindow();
    if (r->stage == 0) {
        r->sheet = DelvoActivePropertySheet();
        if (!r->sheet)
            return FALSE;
        // For a Windows 2000 printer, a leftover driver message is closed first and the run goes
        // on with a warning.
        if (r->w2k && DelvoCloseOptionsMessage())
            std::fprintf(stderr, "delvo printer panel: the printer did not report its installed options\n");
        PropSheet_SetCurSel(r->sheet, nullptr, 1);
        HWND page = PropSheet_GetCurrentPageHwnd(r->sheet);
        r->stage = 1;
        if (!Usable(page, 11107)) {
            r->error = "the printer has no panel settings";
            SendMessageW(r->sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
            return TRUE;
        }
        SendDlgItemMessageW(page, 11107, BM_CLICK, 0, 0);
        // Back from the panel dialog: keep what it stored, unless it failed.
        SendMessageW(r->sheet, PSM_PRESSBUTTON, r->error.empty() ? PSBTN_OK : PSBTN_CANCEL, 0);
        return TRUE;
    }
    // Only a window over the sheet is worked; the sheet itself, or no active window, is left
    // alone.
    if (!top || top == r->sheet)
        return FALSE;
    if (r->stage == 1 && GetDlgItem(top, 16017)) {
        OnPanel(r, top);
        return TRUE;
    }
    // Prints the confirmation's caption with "OK", then accepts it.
    if (r->stage == 2) {   // the reset's confirmation
        char caption[128] = {};
        GetWindowTextA(top, caption, sizeof caption);
        std::printf("%s: OK\n", caption);
        SendDlgItemMessageW(top, IDOK, BM_CLICK, 0, 0);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

// args[0] is the printer, followed by any number of --set and at most one action flag. Exits 2 for
// bad arguments or a rejected setting. Exits 1 when the sheet cannot be opened, the settings are
// not stored or no good job follows an action.
int PrinterPanelCommand(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::fprintf(stderr, "usage: delvo %s\n", kUsage);
        return 2;
    }
    Run run;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--set" && i + 1 < args.size()) {
            const std::string v = args[++i];
            const size_t eq = v.find('=');
            const Key* key = nullptr;
            // The name must match in full: "speed=3" selects speed, while "speedy=3" or a bare
            // "speed" selects nothing and gives the usage error.
            for (const Key& k : kKeys)
                if (eq != std::string::npos && v.compare(0, eq, k.name) == 0 && std::strlen(k.name) == eq)
                    key = &k;
            if (!key) {
                std::fprintf(stderr, "usage: delvo %s\n", kUsage);
                return 2;
            }
            run.sets.emplace_back(key, v.substr(eq + 1));
        } else if ((a == "--execute" || a == "--clear-toner" || a == "--clear-opc") && !run.action) {
            run.action = a == "--execute" ? 16017 : a == "--clear-toner" ? 16015 : 16016;
        } else {
            std::fprintf(stderr, "usage: delvo %s\n", kUsage);
            return 2;
        }
    }
    HANDLE h = nullptr;
    HMODULE dll = nullptr;
    void* entry = nullptr;
    if (!DelvoOpenSheetEntry(args[0], "panel", "PrinterProperties", "printer sheet", &h, &dll, &entry, true))
        return 1;
    typedef BOOL (*PrinterPropertiesProc)(HWND, HANDLE);
    auto proc = (PrinterPropertiesProc)entry;
    // Jobs are counted before the sheet opens, so a job the action queues can be told apart
    // afterwards.
    const size_t jobsBefore = delvo::spooler::Jobs(args[0]).size();
    run.w2k = DelvoPrinterGeneration(args[0]) == 3;
    DelvoSetIdleHook(Idle, &run);
    const BOOL ok = proc(nullptr, h);
    DelvoSetIdleHook(nullptr, nullptr);
    FreeLibrary(dll);
    ClosePrinter(h);
    if (!run.error.empty()) {
        std::fprintf(stderr, "delvo printer panel: %s\n", run.error.c_str());
        return 2;
    }
    if (!ok) {
        std::fprintf(stderr, "delvo printer panel: the printer's settings could not be stored\n");
        return 1;
    }
    // The dialog shows nothing when a job fails: the spooler's record says.
    if (run.action) {
        const std::vector<delvo::spooler::JobRecord> jobs = delvo::spooler::Jobs(args[0]);
        // The newest record counts only if the job count grew. A missing job, or a record carrying
        // an error, gives exit 1.
        const delvo::spooler::JobRecord* job = jobs.size() > jobsBefore ? &jobs.back() : nullptr;
        if (!job || !job->error.empty()) {
            std::fprintf(stderr, "delvo printer panel: the job did not reach the printer%s%s\n",
                         job ? ": " : "", job ? job->error.c_str() : "");
            return 1;
        }
    }
    const char* what = run.action == 16017   ? "panel settings sent"
                       : run.action == 16015 ? "toner counter reset sent"
                       : run.action == 16016 ? "photoconductor counter reset sent"
                                             : "panel settings stored";
    std::printf("%s: %s\n", args[0].c_str(), what);
    return 0;
}
