// delvo printer forms NAME --add / --delete: saved paper sizes made and
// removed through the user-defined paper size dialog of the document sheet
// (NT 3.51 and Windows 2000: the same page and control ids), as a person
// would from the Basic page's paper list.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "sheets.h"
#include "win/spool.h"

namespace {

// Printed after "usage: delvo" whenever the arguments do not parse, followed by the note on the
// units of WxH.
const char kUsage[] = "printer forms NAME [--add FORM WxH --unit mm|inch | --delete FORM]";

// Shared by the command and the idle hook for one showing of the document sheet. stage is 0 until
// the sheet has been turned to the user-defined size, 1 while the paper size dialog is awaited,
// and 2 once OnDialog has worked it. Either step may set error.
struct Run {
    bool add = false;
    std::string form, width, length, unit;
    int stage = 0;
    std::string error;
};

int ListRows(HWND d) { return int(SendDlgItemMessageW(d, 15714, LB_GETCOUNT, 0, 0)); }

// Save and Delete are judged only by this test: after an add the name must be in list 15714, and
// after a delete it must be gone.
bool Listed(HWND d, const std::string& name) {
    for (int i = 0; i < ListRows(d); ++i) {
        char t[80] = {};
        SendDlgItemMessageA(d, 15714, LB_GETTEXT, i, (LPARAM)t);
        if (name == t)
            return true;
    }
    return false;
}

// Returns the newest message box recorded after the count `before`, or empty when none came. It
// supplies the reason a save failed.
std::string LastBox(DWORD before) {
    DelvoMessageBoxRecord box;
    if (DelvoMessageBoxCount() > before && DelvoGetMessageBox(DelvoMessageBoxCount() - 1, &box))
        return box.text;
    return "";
}

// Stage becomes 2 first, so the command knows the dialog was reached even if the work below fails.
// The box count taken now lets LastBox see only the boxes this step raised.
void OnDialog(Run* r, HWND d) {
    r->stage = 2;
    const DWORD boxes = DelvoMessageBoxCount();
    if (r->add) {
        // Any unit other than "inch" clicks 15701.
        SendDlgItemMessageW(d, r->unit == "inch" ? 15702 : 15701, BM_CLICK, 0, 0);
        SetDlgItemTextA(d, 15718, r->form.c_str());
        SetDlgItemTextA(d, 15708, r->width.c_str());
        SetDlgItemTextA(d, 15711, r->length.c_str());
        DelvoScriptMessageBox(IDOK);   // replacing a saved size of that name
        SendDlgItemMessageW(d, 15715, BM_CLICK, 0, 0);
        if (!Listed(d, r->form))
            r->error = LastBox(boxes).empty() ? "the size was not saved" : LastBox(boxes);
    } else {
        SetDlgItemTextA(d, 15718, r->form.c_str());
        // A name not in the list fails here, before Delete is pressed.
        if (!Listed(d, r->form)) {
            r->error = "no saved size '" + r->form + "'";
        } else {
            DelvoScriptMessageBox(IDOK);
            SendDlgItemMessageW(d, 15716, BM_CLICK, 0, 0);
            if (Listed(d, r->form))
                r->error = "the size was not deleted";
        }
    }
    // Whatever the outcome, the recorded boxes are cleared and the dialog is closed with Cancel.
    DelvoClearMessageBoxes();
    SendDlgItemMessageW(d, IDCANCEL, BM_CLICK, 0, 0);
}

BOOL Idle(void* ctx) {
    auto* r = (Run*)ctx;
    HWND sheet = DelvoActivePropertySheet();
    // Stage 0 looks for the row of combo 10101 whose item data is DMPAPER_USER. Stage is set to 1
    // before that row is selected, so a dialog opened from inside the CBN_SELCHANGE send is taken
    // by the stage-1 branch.
    if (r->stage == 0) {
        if (!sheet)
            return FALSE;
        HWND page = PropSheet_GetCurrentPageHwnd(sheet);
        const int n = int(SendDlgItemMessageW(page, 10101, CB_GETCOUNT, 0, 0));
        int row = -1;
        for (int i = 0; i < n && row < 0; ++i)
            if (SendDlgItemMessageW(page, 10101, CB_GETITEMDATA, i, 0) == DMPAPER_USER)
                row = i;
        r->stage = 1;
        if (row < 0) {
            r->error = "the printer offers no user-defined size";
        } else {
            SendDlgItemMessageW(page, 10101, CB_SETCURSEL, row, 0);
            SendMessageW(page, WM_COMMAND, MAKELONG(10101, CBN_SELCHANGE), (LPARAM)GetDlgItem(page, 10101));
        }
        // The document's settings stay as they were; the store keeps the sizes.
        SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        return TRUE;
    }
    HWND top = GetActiveWindow();
    // The active window counts as the paper size dialog when it has control 15718. Only stage 1
    // works it, so it is done once.
    if (r->stage == 1 && top && GetDlgItem(top, 15718)) {
        OnDialog(r, top);
        return TRUE;
    }
    // Anything else the sheet asks on the way (the output paper): its proposal.
    if (top && top != sheet && GetDlgItem(top, IDOK)) {
        SendDlgItemMessageW(top, IDOK, BM_CLICK, 0, 0);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

// args[0] is the printer and args[1] is --add or --delete. Exits 2 for bad arguments or a failed
// dialog step, 1 when the sheet entry cannot be opened, and 0 on success.
int PrinterFormsEditCommand(const std::vector<std::string>& args) {
    Run run;
    bool ok = args.size() >= 3;
    if (ok && args[1] == "--add" && args.size() == 6 && args[4] == "--unit" &&
        (args[5] == "mm" || args[5] == "inch")) {
        // "2100x2970 --unit mm" gives width "2100" and length "2970", which is 210 by 297 mm.
        // Without an x, the whole text becomes the width and the length stays empty, which fails
        // below. Any non-digit also fails.
        const size_t x = args[3].find('x');
        run.add = true;
        run.form = args[2];
        run.width = args[3].substr(0, x);
        run.length = x == std::string::npos ? "" : args[3].substr(x + 1);
        run.unit = args[5];
        ok = !run.width.empty() && !run.length.empty() &&
             run.width.find_first_not_of("0123456789") == std::string::npos &&
             run.length.find_first_not_of("0123456789") == std::string::npos;
    } else if (ok && args[1] == "--delete" && args.size() == 3) {
        run.form = args[2];
    } else {
        ok = false;
    }
    if (!ok || run.form.empty() || run.form.size() > 32) {
        std::fprintf(stderr, "usage: delvo %s\n  (WxH in 0.1 mm or 0.01 inch)\n", kUsage);
        return 2;
    }
    HANDLE h = nullptr;
    HMODULE dll = nullptr;
    void* entry = nullptr;
    if (!DelvoOpenSheetEntry(args[0], "forms", "DrvDocumentProperties", "document sheet", &h, &dll, &entry, true))
        return 1;
    typedef LONG (*DocPropsProc)(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*, DWORD);
    auto proc = (DocPropsProc)entry;
    // The first call, made without buffers, returns the size of the settings block. At least one
    // byte is allocated even when it returns 0 or less.
    const LONG size = proc(nullptr, h, nullptr, nullptr, nullptr, 0);
    std::vector<BYTE> out(size > 0 ? size_t(size) : 1);
    // The hook is in place only during the prompting call and is removed before the library is
    // freed.
    DelvoSetIdleHook(Idle, &run);
    proc(nullptr, h, nullptr, (DEVMODEW*)out.data(), nullptr, 4 /* DM_PROMPT */ | 2 /* DM_COPY */);
    DelvoSetIdleHook(nullptr, nullptr);
    FreeLibrary(dll);
    ClosePrinter(h);
    // When stage is below 2 and no error is set, the paper size dialog never appeared.
    if (!run.error.empty() || run.stage < 2) {
        std::fprintf(stderr, "delvo printer forms: %s\n",
                     run.error.empty() ? "the paper size dialog did not open" : run.error.c_str());
        return 2;
    }
    std::printf("%s: paper size '%s' %s\n", args[0].c_str(), run.form.c_str(), run.add ? "saved" : "deleted");
    return 0;
}
