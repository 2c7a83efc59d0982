// delvo printer properties / forms, and the Basic page of delvo printer
// settings: the printer's user-interface library shows its sheets headless
// and this program acts on their controls as a person would.
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "command.h"
#include "render/stamp_bmp.h"
#include "sheets.h"
#include "win/spool.h"

namespace {

// Answer mode for yes/no message boxes, set through DelvoAnswerQuestions and read by
// TerminalAnswer. The starting value, Ask, prompts on a terminal.
DelvoAnswers g_answers = DelvoAnswers::Ask;

std::string Lower(std::string s) {
    // The cast to unsigned char keeps negative char values away from tolower, which only accepts
    // unsigned char values and EOF.
    for (char& c : s)
        c = char(tolower((unsigned char)c));
    return s;
}

std::string Text(HWND dlg, int id, int row, bool list) {
    // The item's text has to fit the 256-byte buffer. The same message code serves rows of either
    // a list box or a combo, chosen by the list flag.
    char buf[256] = {};
    SendDlgItemMessageA(dlg, id, list ? LB_GETTEXT : CB_GETLBTEXT, row, (LPARAM)buf);
    return buf;
}

bool Number(const std::string& s, long* out) {
    // Accepts a whole decimal only when strtol consumes the entire string. "12" passes, "12x"
    // fails, and an empty string fails before parsing; leading spaces are skipped by strtol, so "
    // 5" passes.
    if (s.empty())
        return false;
    char* end = nullptr;
    *out = strtol(s.c_str(), &end, 10);
    return *end == 0;
}

// A name as people give it: the whole text, or its first words before the size ("A3" for "A3 297 x 420 mm").
bool NameMatches(std::string text, const std::string& value) {
    // A trailing "..." is dropped first, so an entry shortened with an ellipsis still matches the
    // full value.
    if (text.size() >= 3 && text.compare(text.size() - 3, 3, "...") == 0)
        text.resize(text.size() - 3);
    const std::string t = Lower(text), v = Lower(value);
    // The comparison ignores case. "a3" matches "A3 297 x 420 mm" because a space and then a digit
    // follow the value, but it does not match "A3 Extra", whose next character after the space is
    // not a digit.
    return t == v || (t.size() > v.size() + 1 && t.compare(0, v.size(), v) == 0 && t[v.size()] == ' ' &&
                      isdigit((unsigned char)t[v.size() + 1]));
}

// The row of a combo whose text or item data matches; -1 and the choices otherwise.
int FindRow(HWND dlg, int id, const std::string& value, std::string* known) {
    // A numeric value is compared with each row's item data as well as its text, so "9" can pick a
    // row by its id. Rows passed before a match are added to known, so on a miss known lists every
    // row's text.
    const int n = int(SendDlgItemMessageW(dlg, id, CB_GETCOUNT, 0, 0));
    long number = 0;
    const bool numeric = Number(value, &number);
    for (int i = 0; i < n; ++i) {
        const std::string text = Text(dlg, id, i, false);
        if ((numeric && SendDlgItemMessageW(dlg, id, CB_GETITEMDATA, i, 0) == number) || NameMatches(text, value))
            return i;
        if (known)
            *known += (known->empty() ? "" : ", ") + text;
    }
    return -1;
}

void Pick(HWND dlg, int id, int row) {
    // Setting the selection through a message sends no notification, so the CBN_SELCHANGE command
    // is sent by hand and the page's handler reacts as it would to a person's choice.
    SendDlgItemMessageW(dlg, id, CB_SETCURSEL, row, 0);
    SendMessageW(dlg, WM_COMMAND, MAKELONG(id, CBN_SELCHANGE), (LPARAM)GetDlgItem(dlg, id));
}

void PickLine(HWND dlg, int id, int row) {
    // The same as Pick for a list box: the selection is set, then LBN_SELCHANGE is sent so the
    // handler runs.
    SendDlgItemMessageW(dlg, id, LB_SETCURSEL, row, 0);
    SendMessageW(dlg, WM_COMMAND, MAKELONG(id, LBN_SELCHANGE), (LPARAM)GetDlgItem(dlg, id));
}

bool Usable(HWND dlg, int id) {
    // A control counts as usable only when it exists, is visible and is enabled.
    HWND c = GetDlgItem(dlg, id);
    return c && IsWindowVisible(c) && IsWindowEnabled(c);
}

int TerminalAnswer(const DelvoMessageBoxRecord* box, void*) {
    // Any box that is not yes/no is answered OK after its text is printed. A yes/no box follows
    // g_answers. In Ask mode it is answered no when stdin is not a terminal or the read fails, and
    // yes only when the typed line starts with y or Y.
    const bool question = (box->type & MB_TYPEMASK) == MB_YESNO;
    std::printf("%s %s\n", box->caption, box->text);
    if (!question)
        return IDOK;
    if (g_answers == DelvoAnswers::Yes || g_answers == DelvoAnswers::No) {
        std::printf("  -> %s\n", g_answers == DelvoAnswers::Yes ? "yes" : "no");
        return g_answers == DelvoAnswers::Yes ? IDYES : IDNO;
    }
    if (!isatty(0)) {
        std::printf("  -> no (no terminal to ask)\n");
        return IDNO;
    }
    std::printf("  [y/N] ");
    std::fflush(stdout);
    char line[32] = {};
    if (!std::fgets(line, sizeof line, stdin))
        return IDNO;
    return (line[0] == 'y' || line[0] == 'Y') ? IDYES : IDNO;
}

// One action on the sheet whenever it waits for the person.
struct Person {
    // The single action taken when the sheet first waits for input; done ensures it runs at most
    // once.
    std::function<void(HWND sheet)> act;
    bool done = false;
    // Counts the foreign dialogs accepted. It stops at 8, so a dialog that keeps reopening cannot
    // keep the hook busy forever.
    int others = 0;
    static BOOL Idle(void* self) {
        // Returns FALSE when there is no active sheet or nothing is left to do, and TRUE after
        // taking one action. Foreign dialogs are handled before the action, so a dialog left open
        // is answered with OK first.
        auto* p = (Person*)self;
        HWND sheet = DelvoActivePropertySheet();
        if (!sheet)
            return FALSE;
        // A dialog a page opened on its own (the output paper the printer
        // needs for a paper it cannot print directly): its proposal is taken.
        HWND top = GetActiveWindow();
        // A window is foreign when it is active but is neither the sheet nor one of its children.
        if (top && top != sheet && !IsChild(sheet, top) && p->others < 8) {
            char caption[128] = {};
            GetWindowTextA(top, caption, sizeof caption);
            std::printf("%s: OK\n", caption);
            ++p->others;
            // The OK command carries the button's handle as lParam, as a real click's notification
            // does.
            SendMessageW(top, WM_COMMAND, IDOK, (LPARAM)GetDlgItem(top, IDOK));
            return TRUE;
        }
        if (p->done)
            return FALSE;
        p->done = true;
        p->act(sheet);
        return TRUE;
    }
};

template <class F>
auto WithPerson(Person& person, F call) {
    // Both hooks are global, so they are installed only while call runs and cleared afterwards;
    // dialogs outside the call are not answered.
    DelvoSetMessageBoxAnswerer(TerminalAnswer, nullptr);
    DelvoSetIdleHook(&Person::Idle, &person);
    auto r = call();
    DelvoSetIdleHook(nullptr, nullptr);
    DelvoSetMessageBoxAnswerer(nullptr, nullptr);
    return r;
}

// Sets one key of the Basic page, returning "" on success or an error text. Paper and source pick
// a combo row, copies is typed, orientation clicks a radio, collate toggles a check box, and
// resolution picks a combo row or moves a slider, whichever the page shows.
std::string SetOnBasicPage(HWND page, HANDLE h, const NVModelInfo* model, const std::string& key,
                           const std::string& value) {
    const std::string v = Lower(value);
    long n = 0;
    if (key == "paper" || key == "source") {
        // 10101 is the paper combo and 10106 the source combo.
        const int id = key == "paper" ? 10101 : 10106;
        std::string known;
        int row = FindRow(page, id, value, &known);
        // When no row matches by name, the spooler's forms are enumerated. The 1-based position of
        // the form whose name equals the value is then tried as item data, so a match on the third
        // form looks for the row with data 3.
        if (row < 0 && key == "paper") {
            // Common names of the spooler's own forms ("Letter") by their paper id.
            DWORD needed = 0, count = 0;
            // The first call only asks for the needed size; zero needed means there are no forms
            // to search.
            EnumFormsW(h, 1, nullptr, 0, &needed, &count);
            std::vector<BYTE> buf(needed ? needed : 1);
            if (needed && EnumFormsW(h, 1, buf.data(), needed, &needed, &count)) {
                const FORM_INFO_1W* forms = (const FORM_INFO_1W*)buf.data();
                for (DWORD i = 0; i < count && row < 0; ++i) {
                    std::string name;
                    for (const WCHAR* c = forms[i].pName; *c; ++c)
                        name.push_back(*c < 0x80 ? char(*c) : '?');
                    if (Lower(name) == v)
                        row = FindRow(page, id, std::to_string(i + 1), nullptr);
                }
            }
        }
        // known lists only the rows seen by the first search, not the spooler's form names.
        if (row < 0)
            return "no " + key + " '" + value + "'; the printer offers: " + known;
        Pick(page, id, row);
    } else if (key == "copies") {
        // Copies must be 1 to 32767. The whole edit is selected before the replacement, so the new
        // count replaces the old one rather than extending it.
        if (!Number(value, &n) || n < 1 || n > 32767)
            return "copies must be a number from 1";
        SendDlgItemMessageW(page, 10121, EM_SETSEL, 0, -1);
        SendDlgItemMessageA(page, 10121, EM_REPLACESEL, TRUE, (LPARAM)value.c_str());
    } else if (key == "orientation") {
        if (v != "portrait" && v != "landscape")
            return "orientation is portrait or landscape";
        SendDlgItemMessageW(page, v == "portrait" ? 10103 : 10104, BM_CLICK, 0, 0);
    } else if (key == "collate") {
        if (v != "on" && v != "off")
            return "collate is on or off";
        if (!Usable(page, 10123))
            return "collate is not offered with these settings";
        // The box is clicked only when its state differs, because a click toggles it.
        if ((IsDlgButtonChecked(page, 10123) == BST_CHECKED) != (v == "on"))
            SendDlgItemMessageW(page, 10123, BM_CLICK, 0, 0);
    } else if (key == "resolution") {
        // The resolution table comes from the model, so without one no resolution can be matched.
        if (!model)
            return "resolution is taken with the devmode the sheet opens with";
        const NVResolutionEntry* e = NVModelTable<NVResolutionEntry>(model, model->resolutions);
        const int count = model->resolutions.count;
        int index = -1;
        std::string known;
        // Entries with wZentrim set are skipped and not listed. The first remaining entry whose
        // dpi equals the value wins, and known lists the dpi values passed before it, or all of
        // them when none matches.
        for (int i = 0; i < count; ++i) {
            if (e[i].wZentrim)
                continue;
            if (Number(value, &n) && e[i].wDpi == n) {
                index = i;
                break;
            }
            known += (known.empty() ? "" : ", ") + std::to_string(e[i].wDpi);
        }
        if (index < 0)
            return "no resolution '" + value + "'; the printer offers: " + known;
        if (Usable(page, 10113)) {
            const int rows = int(SendDlgItemMessageW(page, 10113, CB_GETCOUNT, 0, 0));
            for (int r = 0; r < rows; ++r) {
                const DWORD data = DWORD(SendDlgItemMessageW(page, 10113, CB_GETITEMDATA, r, 0));
                // A row matches when the low 16 bits of its data, read as signed, equal the
                // entry's code and bit 0x10000 of the data is clear.
                if (SHORT(data & 0xFFFF) == e[index].sCode && !(data & 0x10000)) {
                    Pick(page, 10113, r);
                    return "";
                }
            }
            return "resolution " + value + " is not offered with these settings";
        }
        if (Usable(page, 10112)) {
            // Slider positions count from the end of the table. With three entries, index 0 gives
            // position 3, or 2 when the model has flag 0x0200 set.
            const int pos = (model->wModelFlags3 & 0x0200) ? count - 1 - index : count - index;
            SendDlgItemMessageW(page, 10112, TBM_SETPOS, TRUE, pos);
            SendMessageW(page, WM_HSCROLL, MAKELONG(TB_THUMBPOSITION, pos), (LPARAM)GetDlgItem(page, 10112));
            return "";
        }
        // With neither control usable, a model with exactly one resolution succeeds without
        // change; any other count is an error.
        if (count != 1)
            return "resolution cannot be changed with these settings";
    } else {
        return "unknown setting '" + key + "'";
    }
    return "";
}

struct Library {
    // Frees the loaded module when the holder goes out of scope, so no early return has to release
    // it.
    HMODULE dll = nullptr;
    ~Library() {
        if (dll)
            FreeLibrary(dll);
    }
};

// The Windows 2000 library's device sheet has the same pages and controls
// as the NT 3.51 printer sheet: `anyGeneration` takes its library too.
bool OpenNamed(const std::string& printer, const char* command, HANDLE* h, Library* lib, bool anyGeneration = false) {
    // On success the caller owns the printer handle and lib holds the library. On a library
    // failure the printer is closed here, so only a true result leaves a handle open.
    if (!OpenPrinterA((LPSTR)printer.c_str(), h, nullptr)) {
        std::fprintf(stderr, "delvo printer %s: no printer named '%s'\n", command, printer.c_str());
        return false;
    }
    lib->dll = anyGeneration ? DelvoLoadUiLibrary(*h) : DelvoLoadSheetLibrary(*h);
    if (!lib->dll) {
        std::fprintf(stderr, "delvo printer %s: '%s' has no NT 3.51 user-interface library to show\n", command,
                     printer.c_str());
        ClosePrinter(*h);
        return false;
    }
    return true;
}

// ---- the document sheet worked key by key --------------------------------------------------

const char* const kPageNames[] = {"Basic", "Layout", "Overlay", "Optional settings"};
// A control each page has whatever the model: how the sheet's page is recognised.
const int kPageMarks[] = {10101, 10201, 10300, 10408};

// One action of the person: on a page of the sheet, or on the dialog a
// previous action opened (which it ends with OK; `refused` is the error
// when the dialog stays open after that).
struct DocStep {
    // Index into kPageNames and kPageMarks. -1 means the step acts on the foreign dialog the
    // previous step opened.
    int page = -1;
    std::function<std::string(HWND target, HWND sheet)> act;
    // Error reported when no foreign dialog is active when this step's turn comes.
    std::string missing;
    // Error reported when the dialog this step closed with OK is still active on the next idle.
    std::string refused;
};

struct DocPerson {
    // Takes ownership of the steps; they run in vector order, one per idle call.
    explicit DocPerson(std::vector<DocStep> s) : steps(std::move(s)) {}
    std::vector<DocStep> steps;
    // Index of the next step to run; it only grows.
    size_t next = 0;
    std::string error;
    // The dialog a foreign step just confirmed, checked on the next idle together with
    // closingRefused.
    HWND closing = nullptr;
    std::string closingRefused;
    // others counts the dialogs accepted with OK while steps run. cancels counts the dismissals
    // made after an error, which stop after 8.
    int others = 0, cancels = 0;
    bool okPressed = false, cancelPressed = false;

    void fail(const std::string& e) {
        // Keeps only the first non-empty error. An empty string leaves the state alone, so acts
        // return "" for success and may be passed straight in.
        if (error.empty() && !e.empty())
            error = e;
    }
    // A dialog a page opened on its own (the output paper the printer needs
    // for a paper it cannot print directly): its proposal is taken.
    BOOL acceptOther(HWND top) {
        // Accepts at most 8 foreign dialogs in all. After that the hook returns FALSE and leaves
        // the dialog alone.
        if (others >= 8)
            return FALSE;
        char caption[128] = {};
        GetWindowTextA(top, caption, sizeof caption);
        std::printf("%s: OK\n", caption);
        ++others;
        SendMessageW(top, WM_COMMAND, IDOK, (LPARAM)GetDlgItem(top, IDOK));
        return TRUE;
    }
    static HWND PageOf(HWND sheet, int index) {
        // Returns the current page if it has the page's mark control. Otherwise it switches to the
        // page by index and checks again, returning null when the switch did not happen, for
        // example when the current page refused to be left.
        HWND cur = PropSheet_GetCurrentPageHwnd(sheet);
        if (!cur || !GetDlgItem(cur, kPageMarks[index])) {
            PropSheet_SetCurSel(sheet, nullptr, index);
            cur = PropSheet_GetCurrentPageHwnd(sheet);
        }
        return cur && GetDlgItem(cur, kPageMarks[index]) ? cur : nullptr;
    }
    static BOOL Idle(void* self) {
        // One action per idle call. The order is: check whether a dialog refused its OK, unwind
        // after an error, run the next step, accept stray dialogs, press the sheet's OK once, and
        // finally record that OK left the sheet open.
        auto* p = (DocPerson*)self;
        HWND sheet = DelvoActivePropertySheet();
        if (!sheet)
            return FALSE;
        HWND top = GetActiveWindow();
        const bool foreign = top && top != sheet && !IsChild(sheet, top);
        // The dialog that received OK on the previous idle is still the active one, so its refusal
        // text becomes the error.
        if (p->closing && foreign && top == p->closing)
            p->fail(p->closingRefused);
        // Cleared on every call, so only the idle directly after the OK looks for a refusal.
        p->closing = nullptr;
        if (!p->error.empty()) {
            // After an error, foreign dialogs are alternately sent Cancel (on odd counts) and OK,
            // so one that rejects Cancel can still close. The sheet itself receives Cancel only
            // once.
            if (foreign) {
                if (++p->cancels > 8)
                    return FALSE;
                SendMessageW(top, WM_COMMAND, (p->cancels % 2) ? IDCANCEL : IDOK, 0);
                return TRUE;
            }
            if (p->cancelPressed)
                return FALSE;
            p->cancelPressed = true;
            SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
            return TRUE;
        }
        if (p->next < p->steps.size()) {
            DocStep& s = p->steps[p->next];
            // A foreign-dialog step advances before it runs, so a failing step is not retried.
            if (s.page < 0) {
                ++p->next;
                if (!foreign) {
                    p->fail(s.missing);
                    return TRUE;
                }
                p->fail(s.act(top, sheet));
                // Only a successful act that has a refusal text arms the check made on the next
                // idle.
                if (p->error.empty() && !s.refused.empty()) {
                    p->closing = top;
                    p->closingRefused = s.refused;
                }
                return TRUE;
            }
            // A page step waits while a foreign dialog is open: the dialog is accepted and the
            // same step runs on a later idle, since next is not advanced.
            if (foreign)
                return p->acceptOther(top);
            ++p->next;
            HWND page = PageOf(sheet, s.page);
            if (!page)
                p->fail(std::string("the ") + kPageNames[s.page] + " page could not be shown (the page before it kept the sheet)");
            else
                p->fail(s.act(page, sheet));
            return TRUE;
        }
        if (foreign)
            return p->acceptOther(top);
        // OK is pressed only once. A later idle that still finds the sheet means OK did not close
        // it.
        if (p->okPressed) {
            // OK left the sheet open: a page kept it (a form overlay not confirmed).
            p->fail("the sheet was not closed with OK: a page refused its settings");
            return TRUE;
        }
        p->okPressed = true;
        SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
        return TRUE;
    }
};

template <class F>
auto WithDocPerson(DocPerson& person, F call) {
    // Installs the hooks only for the duration of call, exactly as WithPerson does.
    DelvoSetMessageBoxAnswerer(TerminalAnswer, nullptr);
    DelvoSetIdleHook(&DocPerson::Idle, &person);
    auto r = call();
    DelvoSetIdleHook(nullptr, nullptr);
    DelvoSetMessageBoxAnswerer(nullptr, nullptr);
    return r;
}

bool OnOff(const std::string& v, bool* on) {
    // Accepts only on and off, ignoring case. *on is written even for an invalid value, where it
    // is false.
    const std::string l = Lower(v);
    *on = l == "on";
    return l == "on" || l == "off";
}

// A decimal with at most `places` digits after the point, in units of 10^-places.
bool Fixed(const std::string& s, int places, long* out) {
    // With one place, "12.3" gives 123, "12" gives 120 and "-0.5" gives -5, while "1.25" fails for
    // its extra fraction digit. With two places, "8.5" gives 850. A second point, any other
    // character, more than six digits, or no digit at all makes it fail.
    size_t i = 0;
    const bool negative = !s.empty() && s[0] == '-';
    if (negative)
        ++i;
    long whole = 0, frac = 0;
    int digits = 0, fracDigits = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        if (s[i] == '.' && !point) {
            point = true;
        } else if (isdigit((unsigned char)s[i]) && digits < 6) {
            if (point) {
                if (++fracDigits > places)
                    return false;
                frac = frac * 10 + (s[i] - '0');
            } else {
                whole = whole * 10 + (s[i] - '0');
            }
            ++digits;
        } else {
            return false;
        }
    }
    if (!digits)
        return false;
    for (int k = fracDigits; k < places; ++k)
        frac *= 10;
    long scale = 1;
    for (int k = 0; k < places; ++k)
        scale *= 10;
    *out = (whole * scale + frac) * (negative ? -1 : 1);
    return true;
}

// Shown requires only that the control exists and is visible; enabling is checked separately where
// a change is needed.
bool Shown(HWND w, int id) { return GetDlgItem(w, id) && IsWindowVisible(GetDlgItem(w, id)); }
bool Checked(HWND w, int id) { return IsDlgButtonChecked(w, id) == BST_CHECKED; }

// BM_CLICK sends the button's notification to its parent just as a real click does.
void Click(HWND w, int id) { SendDlgItemMessageW(w, id, BM_CLICK, 0, 0); }

// A check box set as a person clicks it; an error when it is not there,
// disabled, or its handler refused the change.
std::string SetCheck(HWND w, int id, bool on, const std::string& what) {
    // The checks run in order: a missing control means the printer lacks the setting, an already
    // correct state succeeds, and a disabled control cannot change. After the click the state is
    // read again to catch a handler that reverted it.
    if (!Shown(w, id))
        return what + " is not offered by this printer";
    if (Checked(w, id) == on)
        return "";
    if (!IsWindowEnabled(GetDlgItem(w, id)))
        return what + " cannot be changed with these settings";
    Click(w, id);
    if (Checked(w, id) != on)
        return what + " was refused with these settings";
    return "";
}

std::string SetRadio(HWND w, int id, const std::string& what) {
    // Like SetCheck, but it can only select the radio, never clear it.
    if (!Shown(w, id))
        return what + " is not offered by this printer";
    if (Checked(w, id))
        return "";
    if (!IsWindowEnabled(GetDlgItem(w, id)))
        return what + " is not offered with these settings";
    Click(w, id);
    if (!Checked(w, id))
        return what + " was refused with these settings";
    return "";
}

std::string Type(HWND w, int id, const std::string& text, const std::string& what) {
    // Checks only that the edit can be typed into. A value the dialog rejects shows up later,
    // through the step's refusal text when OK leaves the dialog open.
    if (!Shown(w, id) || !IsWindowEnabled(GetDlgItem(w, id)))
        return what + " cannot be typed with these settings";
    SendDlgItemMessageW(w, id, EM_SETSEL, 0, -1);
    SendDlgItemMessageA(w, id, EM_REPLACESEL, TRUE, (LPARAM)text.c_str());
    return "";
}

std::string PickValue(HWND w, int id, const std::string& value, const std::string& what) {
    // The row is looked up before the enabled check, so an unknown value is reported even on a
    // disabled combo. After the pick, the selection's item data is compared with the chosen row's,
    // which catches a handler that moved the selection.
    if (!Shown(w, id))
        return what + " is not offered by this printer";
    std::string known;
    const int row = FindRow(w, id, value, &known);
    if (row < 0)
        return "no " + what + " '" + value + "'; the printer offers: " + known;
    if (!IsWindowEnabled(GetDlgItem(w, id)))
        return what + " cannot be changed with these settings";
    const LRESULT data = SendDlgItemMessageW(w, id, CB_GETITEMDATA, row, 0);
    Pick(w, id, row);
    const int now = int(SendDlgItemMessageW(w, id, CB_GETCURSEL, 0, 0));
    if (now < 0 || SendDlgItemMessageW(w, id, CB_GETITEMDATA, now, 0) != data)
        return what + " '" + value + "' was refused with these settings";
    return "";
}

void Slide(HWND w, int id, int pos) {
    // The new position is followed by a WM_HSCROLL thumb-position message so the dialog reacts as
    // it would to a drag.
    SendDlgItemMessageW(w, id, TBM_SETPOS, TRUE, pos);
    SendMessageW(w, WM_HSCROLL, MAKELONG(TB_THUMBPOSITION, pos), (LPARAM)GetDlgItem(w, id));
}

std::string PressOk(HWND dlg) {
    // Always returns "", so it can be the last expression of an act.
    SendMessageW(dlg, WM_COMMAND, IDOK, (LPARAM)GetDlgItem(dlg, IDOK));
    return "";
}

// The order keys are set in: page by page as the sheet shows them, the
// zoom before the duplex and staple rules that depend on it.
const char* const kKeyOrder[] = {"paper", "source", "paper-type", "manual-feed", "continuous", "output-tray",
                                 "offset-stacking", "copies", "orientation", "collate", "resolution", "custom-size",
                                 "graphics.", "zoom", "output-paper", "zoom-ratio", "zoom-position", "rotate",
                                 "duplex", "duplex-margin", "duplex-start", "nup", "nup-frame", "staple", "watermark",
                                 "watermark.", "overlay", "overlay-mode", "extended."};

int KeyRank(const std::string& key) {
    // An entry ending in '.' matches any longer key with that prefix: "graphics.mode" ranks with
    // "graphics.", but "graphics." alone matches nothing. "zoom" ranks 13, and unknown keys give
    // -1.
    for (int i = 0; i < int(sizeof kKeyOrder / sizeof *kKeyOrder); ++i) {
        const std::string k = kKeyOrder[i];
        if (k.back() == '.' ? key.size() > k.size() && key.compare(0, k.size(), k) == 0 : key == k)
            return i;
    }
    return -1;
}

// Keys set in one visit of the same dialog.
std::string KeyGroup(const std::string& key) {
    // Keys sharing a non-empty group are handed to one AddSteps call; a key with an empty group
    // gets steps of its own.
    if (key.rfind("graphics.", 0) == 0)
        return "graphics";
    if (key.rfind("extended.", 0) == 0)
        return "extended";
    if (key == "duplex-margin" || key == "duplex-start")
        return "duplex-dialog";
    if (key == "nup" || key == "nup-frame")
        return "nup";
    if (key == "watermark" || key.rfind("watermark.", 0) == 0)
        return "watermark";
    return "";
}

typedef std::vector<std::pair<std::string, std::string>> Keys;

// An on/off key of a settings dialog and the check box it sets.
struct FlagKey {
    // The sub-key after the dialog's prefix, such as "zentrim" in "graphics.zentrim".
    const char* key;
    int id;
    const char* what;
};

// The act for an on/off key of the dialog's table; an error naming the
// dialog's keys (`known`) when the key is none of them.
template <size_t N>
std::string FlagStep(const std::string& key, const std::string& sub, const std::string& value,
                     const FlagKey (&flags)[N], const char* known,
                     std::vector<std::function<std::string(HWND)>>* acts) {
    // f points into the caller's table, which is static in both callers, so the act that captures
    // it may outlive this call.
    const FlagKey* f = nullptr;
    for (const FlagKey& c : flags)
        if (sub == c.key)
            f = &c;
    if (!f)
        return "unknown setting '" + key + "' (" + known + ")";
    bool on = false;
    if (!OnOff(value, &on))
        return key + " is on or off";
    acts->push_back([f, on](HWND d) { return SetCheck(d, f->id, on, f->what); });
    return "";
}

// A dialog opened with a button of a sheet page, its acts worked in turn and
// then OK: the graphics and extended settings.
void DialogSteps(int page, int button, const std::string& what, std::vector<std::function<std::string(HWND)>> acts,
                 std::vector<DocStep>* steps) {
    // Adds two steps. A page step clicks the opening button, and a foreign step then runs the acts
    // in order, stopping at the first error, before pressing OK. The refusal text applies when OK
    // leaves the dialog open.
    DocStep open;
    open.page = page;
    open.act = [button, what](HWND p, HWND) {
        if (!Usable(p, button))
            return "the " + what + " settings cannot be opened with these settings";
        Click(p, button);
        return std::string();
    };
    steps->push_back(open);
    DocStep in;
    in.missing = "the " + what + " settings dialog did not open";
    in.refused = "the " + what + " settings were refused";
    in.act = [acts = std::move(acts)](HWND d, HWND) {
        for (const auto& a : acts)
            if (std::string e = a(d); !e.empty())
                return e;
        return PressOk(d);
    };
    steps->push_back(in);
}

std::string GraphicsSteps(const Keys& keys, std::vector<DocStep>* steps) {
    // Every key reaching here starts with "graphics.", and substr(9) strips those nine characters.
    static const FlagKey flags[] = {{"printer-halftone", 15014, "printer halftone"},
                                    {"zentrim", 15016, "Zentrim"},
                                    {"toner-save", 15015, "toner save"},
                                    {"high-speed", 15027, "high speed graphics output"}};
    std::vector<std::function<std::string(HWND)>> acts;
    for (const auto& [key, value] : keys) {
        const std::string sub = key.substr(9), v = Lower(value);
        long n = 0;
        if (sub == "mode") {
            // Each mode maps to a radio id; an unknown mode leaves 0 and is rejected before the
            // sheet opens.
            const int id = v == "none" ? 15001 : v == "halftone" ? 15002 : v == "graylume" ? 15003 : 0;
            if (!id)
                return "graphics.mode is none, halftone or graylume";
            acts.push_back([id, v](HWND d) { return SetRadio(d, id, "graphics mode " + v); });
        } else if (sub == "density") {
            if (!Number(value, &n) || n < 1 || n > 5)
                return "graphics.density is a number from 1 to 5";
            acts.push_back([n](HWND d) {
                if (!Shown(d, 15009) || !IsWindowEnabled(GetDlgItem(d, 15009)))
                    return std::string("graphics density cannot be changed with these settings");
                Slide(d, 15009, int(n));
                return std::string();
            });
        } else {
            const std::string e = FlagStep(key, sub, value, flags,
                                           "graphics keys: mode, density, printer-halftone, zentrim, "
                                           "toner-save, high-speed",
                                           &acts);
            if (!e.empty())
                return e;
        }
    }
    // All graphics keys are set in a single visit of the dialog opened by button 10114 on the
    // Basic page.
    DialogSteps(0, 10114, "graphics", std::move(acts), steps);
    return "";
}

std::string ExtendedSteps(const Keys& keys, std::vector<DocStep>* steps) {
    // Every key here starts with "extended."; substr(9) strips it. The dialog opens from control
    // 10408 on page 3, which is also that page's mark.
    static const FlagKey flags[] = {{"skip-blank", 15519, "skip blank pages"},
                                    {"ignore-size", 15520, "ignoring the selected paper size"}};
    std::vector<std::function<std::string(HWND)>> acts;
    for (const auto& [key, value] : keys) {
        const std::string sub = key.substr(9), v = Lower(value);
        long n = 0;
        if (sub == "graphics") {
            if (v != "standard" && v != "raster")
                return "extended.graphics is standard or raster";
            acts.push_back([value](HWND d) { return PickValue(d, 15501, value, "graphics output"); });
        } else if (sub == "truetype") {
            if (v != "bitmap" && v != "substitute")
                return "extended.truetype is bitmap or substitute";
            const int id = v == "bitmap" ? 15503 : 15504;
            acts.push_back([id](HWND d) { return SetRadio(d, id, "this TrueType handling"); });
        } else if (sub == "offset-top" || sub == "offset-left") {
            if (!Fixed(value, 1, &n))
                return key + " is a number of millimetres (steps of 0.1)";
            const int track = sub == "offset-top" ? 15510 : 15514;
            // Tries each slider position from the minimum to the maximum and reads the label after
            // each move. A value of 1.5 becomes 15, and the first label that parses to 15 wins,
            // whether it shows "1.5" or "15" for a whole-millimetre label. When none matches, the
            // original position is restored.
            acts.push_back([track, n, key, value](HWND d) {
                if (!Shown(d, track) || !IsWindowEnabled(GetDlgItem(d, track)))
                    return key + " cannot be changed with these settings";
                // The bar's positions are the printer's offsets from its
                // minimum in its steps: find the one that gives the value.
                const int last = int(SendDlgItemMessageW(d, track, TBM_GETRANGEMAX, 0, 0));
                const int first = int(SendDlgItemMessageW(d, track, TBM_GETRANGEMIN, 0, 0));
                const int pos0 = int(SendDlgItemMessageW(d, track, TBM_GETPOS, 0, 0));
                for (int pos = first; pos <= last; ++pos) {
                    Slide(d, track, pos);
                    char text[32] = {};
                    GetDlgItemTextA(d, track == 15510 ? 15508 : 15512, text, sizeof text);
                    long shown = 0;
                    // The label shows whole millimetres or tenths.
                    if (Fixed(text, 1, &shown) && shown == n)
                        return std::string();
                }
                Slide(d, track, pos0);
                return key + " " + value + " mm is not one of the printer's offsets";
            });
        } else if (sub == "paper-kind") {
            acts.push_back([value](HWND d) { return PickValue(d, 15516, value, "paper kind"); });
        } else if (sub == "density") {
            // The density is range-checked here but picked in the combo by its text or item data.
            if (!Number(value, &n) || n < 1 || n > 5)
                return "extended.density is a number from 1 to 5";
            acts.push_back([value](HWND d) {
                if (!Shown(d, 15518))
                    return std::string("print density is not offered by this printer");
                return PickValue(d, 15518, value, "print density");
            });
        } else {
            const std::string e = FlagStep(key, sub, value, flags,
                                           "extended keys: graphics, truetype, offset-top, offset-left, "
                                           "paper-kind, density, skip-blank, ignore-size",
                                           &acts);
            if (!e.empty())
                return e;
        }
    }
    DialogSteps(3, 10408, "extended", std::move(acts), steps);
    return "";
}

// The edge radio a duplex value asks for in the page's orientation; the
// current edge when it already binds that way.
int EdgeFor(const std::string& v, bool portrait, int current) {
    // left, top and right map directly to radios 10219 to 10221. For long or short, the wanted
    // edge is the top one exactly when the request matches the orientation's top edge. In
    // portrait, long wants a side edge, so a current left or right edge is kept, and with no edge
    // set the left edge is chosen.
    if (v == "left")
        return 10219;
    if (v == "top")
        return 10220;
    if (v == "right")
        return 10221;
    const bool wantLong = v == "long";
    // Bound on the top edge, a portrait page turns over its short edge.
    const bool topIsLong = !portrait;
    if ((current == 10220) == (wantLong == topIsLong) && current)
        return current;
    return (wantLong == topIsLong) ? 10220 : 10219;
}

// The watermark keys: the Layout page's watermark switch, then the
// Watermark dialog (opened with the page's settings button) with its
// controls set, and the Custom settings dialog for save and delete. The
// `delvo watermark` commands use save, delete and preview; they switch the
// watermark on only to reach the dialog and off again after it.
std::string WatermarkSteps(const Keys& keys, std::vector<DocStep>* steps) {
    // name is a watermark to choose. save, remove and preview are the command values, acted on
    // after the other keys.
    std::string name, save, remove, preview;
    bool off = false, others = false;
    std::vector<std::function<std::string(HWND)>> acts;
    static const char* const kLocations[] = {"center", "top-left", "top-right", "bottom-left", "bottom-right"};
    for (const auto& [key, value] : keys) {
        const std::string v = Lower(value);
        long n = 0;
        bool on = false;
        // The plain watermark key is either off or the name of a watermark to select in the
        // dialog.
        if (key == "watermark") {
            if (v == "off")
                off = true;
            else
                name = value;
            continue;
        }
        // The remaining keys start with "watermark." (ten characters).
        const std::string sub = key.substr(10);
        others = true;
        if (sub == "save") {
            save = value;
        } else if (sub == "delete") {
            remove = value;
        } else if (sub == "preview") {
            preview = value;
        } else if (sub == "text") {
            acts.push_back([value](HWND d) {
                if (!Checked(d, 15206))
                    if (std::string e = SetRadio(d, 15206, "a text watermark"); !e.empty())
                        return e;
                return Type(d, 15214, value, "the text of this watermark");
            });
        } else if (sub == "bitmap") {
            // The bitmap file is checked before the sheet opens, so a bad file fails without any
            // dialog being shown.
            const std::string path = DelvoAbsolutePath(value);
            const std::string problem = NVStampCheckBmpFile(path.c_str());
            if (!problem.empty())
                return "watermark.bitmap " + value + ": " + problem;
            acts.push_back([path, value](HWND d) {
                if (!Checked(d, 15207))
                    if (std::string e = SetRadio(d, 15207, "a bitmap watermark"); !e.empty())
                        return e;
                if (!Usable(d, 15211))
                    return std::string("the bitmap file of this watermark cannot be changed");
                // The path is queued as the answer for the file dialog the browse button opens and
                // cleared afterwards. The edit must then read back exactly the path, which a path
                // longer than the 260-byte buffer cannot do.
                DelvoClearOpenFileAnswers();
                DelvoPushOpenFileAnswer(path.c_str());
                Click(d, 15211);
                DelvoClearOpenFileAnswers();
                char got[260] = {};
                GetDlgItemTextA(d, 15210, got, sizeof got);
                if (path != got)
                    return "watermark.bitmap " + value + " was not taken (a path of at most 259 bytes)";
                return std::string();
            });
        } else if (sub == "angle") {
            if (!Number(value, &n) || n < -180 || n > 180)
                return std::string("watermark.angle is a number from -180 to 180");
            acts.push_back([n](HWND d) {
                if (!Usable(d, 15220))
                    return std::string("watermark.angle needs a text watermark at the centre");
                SetDlgItemTextA(d, 15220, std::to_string(n).c_str());
                return std::string();
            });
        } else if (sub == "location") {
            int idx = -1;
            for (int i = 0; i < 5; ++i)
                if (v == kLocations[i])
                    idx = i;
            if (idx < 0)
                return std::string("watermark.location is center, top-left, top-right, bottom-left or bottom-right");
            acts.push_back([idx](HWND d) {
                // Picks row idx directly: the value's position in kLocations.
                Pick(d, 15223, idx);
                return std::string();
            });
        } else if (sub == "size" || sub == "intensity") {
            if (!Number(value, &n) || n < 0 || n > 100)
                return key + " is a number from 0 to 100";
            const int id = sub == "size" ? 15235 : 15231;
            acts.push_back([id, n, sub](HWND d) {
                if (!Usable(d, id))
                    return "watermark." + sub + " cannot be changed for this watermark";
                Slide(d, id, int(n));
                return std::string();
            });
        } else if (sub == "back" || sub == "first-page-only") {
            if (!OnOff(value, &on))
                return key + " is on or off";
            if (sub == "back")
                acts.push_back([on](HWND d) {
                    return SetRadio(d, on ? 15238 : 15237, on ? "a watermark behind the page" : "a watermark in front");
                });
            else
                acts.push_back([on](HWND d) { return SetCheck(d, 15204, on, "first page only"); });
        } else {
            return "unknown setting '" + key +
                   "' (watermark keys: text, bitmap, angle, location, size, intensity, back, first-page-only)";
        }
    }
    // off together with any other watermark key is rejected before the sheet opens.
    if (off && others)
        return std::string("watermark settings need a watermark, not off");
    // Whether the watermark was on before a command switched it on to reach the dialog.
    auto wasOn = std::make_shared<bool>(true);
    const bool command = !save.empty() || !remove.empty() || !preview.empty();
    DocStep page;
    page.page = 1;
    // Records the watermark state before changing it. off only clears the box and opens no dialog;
    // otherwise the box is checked and the settings button opens the Watermark dialog.
    page.act = [off, wasOn](HWND p, HWND) {
        if (!Shown(p, 10213))
            return std::string("this printer prints no watermark");
        *wasOn = Checked(p, 10213);
        if (off)
            return SetCheck(p, 10213, false, "the watermark");
        if (std::string e = SetCheck(p, 10213, true, "the watermark"); !e.empty())
            return e;
        if (!Usable(p, 10214))
            return std::string("the watermark settings cannot be opened with these settings");
        Click(p, 10214);
        return std::string();
    };
    steps->push_back(page);
    // With off there is only the page step.
    if (off)
        return "";
    // What the watermark showed before the Custom settings dialog, for a new one saved from it.
    auto text = std::make_shared<std::string>(), file = std::make_shared<std::string>();
    auto kind = std::make_shared<bool>(true);
    DocStep in;
    in.missing = "the watermark dialog did not open";
    // Picks the named watermark, then runs the acts. Only for save or delete does it record the
    // shown text, file and kind, then click 15203; otherwise the dialog stays open for the close
    // step.
    in.act = [name, acts, save, remove, text, file, kind](HWND d, HWND) {
        if (!name.empty())
            if (std::string e = PickValue(d, 15202, name, "watermark"); !e.empty())
                return e;
        for (const auto& a : acts)
            if (std::string e = a(d); !e.empty())
                return e;
        if (save.empty() && remove.empty())
            return std::string();
        char buf[260] = {};
        GetDlgItemTextA(d, 15214, buf, sizeof buf);
        *text = buf;
        GetDlgItemTextA(d, 15210, buf, sizeof buf);
        *file = buf;
        *kind = Checked(d, 15206);
        Click(d, 15203);
        return std::string();
    };
    steps->push_back(in);
    if (!save.empty() || !remove.empty()) {
        DocStep custom;
        custom.missing = "the custom settings dialog did not open";
        // For save, the name is typed and 15902 clicked if enabled; a dialog still open afterwards
        // is refused. For delete, the exact name is found in list 15900 (converted with the system
        // ANSI code page, at most 63 characters), selected and deleted, and the dialog is left
        // with Cancel.
        custom.act = [save, remove](HWND d, HWND) {
            if (!save.empty()) {
                SetDlgItemTextA(d, 15901, save.c_str());
                if (!Usable(d, 15902))
                    return "'" + save + "' cannot be a watermark's name";
                Click(d, 15902);
                return std::string();
            }
            WCHAR wide[64] = {};
            MultiByteToWideChar(CP_ACP, 0, remove.c_str(), -1, wide, 63);
            const int row = int(SendDlgItemMessageW(d, 15900, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)wide));
            if (row < 0)
                return "no watermark of your own named '" + remove + "' (built-in watermarks cannot be deleted)";
            PickLine(d, 15900, row);
            Click(d, 15903);
            SendMessageW(d, WM_COMMAND, IDCANCEL, (LPARAM)GetDlgItem(d, IDCANCEL));
            return std::string();
        };
        if (!save.empty())
            custom.refused = "'" + save + "' could not be saved (a built-in name, the user's twentieth, or not overwritten)";
        steps->push_back(custom);
        DocStep back;
        back.missing = "the watermark dialog did not come back";
        // Selects the saved watermark if another one is shown, then fills an empty text or file
        // field from the values recorded before the Custom settings dialog opened.
        back.act = [text, file, kind, save](HWND d, HWND) {
            // The Windows 2000 dialog stays on the watermark it showed: the
            // one saved is chosen, as a person would to give it its text.
            const int shown = int(SendDlgItemMessageW(d, 15202, CB_GETCURSEL, 0, 0));
            if (!save.empty() && shown >= 0 && Text(d, 15202, shown, false) != save)
                if (std::string e = PickValue(d, 15202, save, "watermark"); !e.empty())
                    return e;
            // A watermark saved under a new name has no text or file yet: it
            // takes the one shown before.
            if (*kind && !Usable(d, 15214))
                return std::string();
            if (*kind) {
                char buf[260] = {};
                GetDlgItemTextA(d, 15214, buf, sizeof buf);
                // Only an empty text is filled, so a watermark that already has text keeps it.
                if (!buf[0])
                    return Type(d, 15214, *text, "the text of the new watermark");
            } else if (Usable(d, 15211)) {
                char buf[260] = {};
                GetDlgItemTextA(d, 15210, buf, sizeof buf);
                if (!buf[0] && !file->empty()) {
                    DelvoClearOpenFileAnswers();
                    DelvoPushOpenFileAnswer(file->c_str());
                    Click(d, 15211);
                    DelvoClearOpenFileAnswers();
                }
            }
            return std::string();
        };
        steps->push_back(back);
    }
    DocStep close;
    // For preview, the dialog is sent WM_PAINT first so control 15200 is drawn before it is
    // written as a PNG; then OK closes the dialog.
    close.act = [preview](HWND d, HWND) {
        if (!preview.empty()) {
            SendMessageW(d, WM_PAINT, 0, 0);
            if (!DelvoWriteWindowPng(GetDlgItem(d, 15200), DelvoAbsolutePath(preview).c_str()))
                return "the preview cannot be written to " + preview;
        }
        return PressOk(d);
    };
    close.refused = "the watermark settings were refused (a watermark needs its text or bitmap file)";
    steps->push_back(close);
    // Only the save, delete and preview commands undo a watermark switched on just to reach the
    // dialog; plain settings keep it on.
    if (command) {
        DocStep restore;
        restore.page = 1;
        restore.act = [wasOn](HWND p, HWND) {
            return *wasOn ? std::string() : SetCheck(p, 10213, false, "the watermark");
        };
        steps->push_back(restore);
    }
    return "";
}

std::string AddSteps(HANDLE h, const NVModelInfo* model, const Keys& keys, std::vector<DocStep>* steps) {
    // keys always holds at least one pair, because DelvoRunBasicPage passes one key or one group.
    // Only group keys use the rest.
    const std::string& key = keys[0].first;
    const std::string value = keys[0].second, v = Lower(keys[0].second);
    DocStep s;
    bool on = false;
    long n = 0;
    // The Windows 2000 Basic Settings page's own controls.
    if (key == "output-tray" || key == "paper-type") {
        const int id = key == "output-tray" ? 10118 : 10108;
        s.page = 0;
        s.act = [id, key, value](HWND page, HWND) { return PickValue(page, id, value, key); };
        steps->push_back(s);
        return "";
    }
    if (key == "manual-feed" || key == "continuous" || key == "offset-stacking") {
        if (!OnOff(value, &on))
            return key + " is on or off";
        const int id = key == "manual-feed" ? 10109 : key == "continuous" ? 10110 : 10119;
        s.page = 0;
        s.act = [id, on, key](HWND page, HWND) { return SetCheck(page, id, on, key); };
        steps->push_back(s);
        return "";
    }
    // The keys left with a rank below custom-size are paper, source, copies, orientation, collate
    // and resolution.
    if (KeyRank(key) < KeyRank("custom-size")) {
        s.page = 0;
        s.act = [h, model, key, value](HWND page, HWND) { return SetOnBasicPage(page, h, model, key, value); };
    } else if (key == "custom-size") {
        // The default unit is tenths of a millimetre: "210x297" gives 2100 by 2970. A trailing
        // "in" switches to hundredths of an inch: "8.5x11in" gives 850 by 1100. Each side must be
        // from 1 to 65535.
        std::string l = v;
        BYTE unit = 1;   // tenths of a millimetre
        if (l.size() > 2 && l.compare(l.size() - 2, 2, "mm") == 0) {
            l.resize(l.size() - 2);
        } else if (l.size() > 2 && l.compare(l.size() - 2, 2, "in") == 0) {
            l.resize(l.size() - 2);
            unit = 0;   // hundredths of an inch
        }
        const size_t x = l.find('x');
        long w = 0, len = 0;
        if (x == std::string::npos || !Fixed(l.substr(0, x), unit ? 1 : 2, &w) ||
            !Fixed(l.substr(x + 1), unit ? 1 : 2, &len) || w <= 0 || len <= 0 || w > 65535 || len > 65535)
            return "custom-size is WIDTHxLENGTH in mm (210x297) or inches (8.5x11in)";
        s.page = 0;
        // Picks the row whose data is DMPAPER_USER; the next step expects the dialog that this
        // choice opens.
        s.act = [](HWND page, HWND) {
            const int rows = int(SendDlgItemMessageW(page, 10101, CB_GETCOUNT, 0, 0));
            for (int r = 0; r < rows; ++r)
                if (SendDlgItemMessageW(page, 10101, CB_GETITEMDATA, r, 0) == DMPAPER_USER) {
                    Pick(page, 10101, r);
                    return std::string();
                }
            return std::string("this printer takes no custom paper size");
        };
        steps->push_back(s);
        DocStep in;
        in.missing = "the custom paper size dialog did not open";
        // Selects the dialog's first list row unless it is already current, selects the unit radio
        // (15701 for millimetres, 15702 for inches), types both sizes in those units, and presses
        // OK.
        in.act = [w, len, unit, value](HWND d, HWND) {
            // The size of its own, not one of the saved sizes.
            if (SendDlgItemMessageW(d, 15714, LB_GETCURSEL, 0, 0) != 0)
                PickLine(d, 15714, 0);
            if (std::string e = SetRadio(d, unit ? 15701 : 15702, "this unit"); !e.empty())
                return e;
            if (std::string e = Type(d, 15708, std::to_string(w), "the width"); !e.empty())
                return e;
            if (std::string e = Type(d, 15711, std::to_string(len), "the length"); !e.empty())
                return e;
            return PressOk(d);
        };
        in.refused = "custom-size " + value + " is outside the printer's sizes";
        steps->push_back(in);
        return "";
    } else if (KeyGroup(key) == "watermark") {
        return WatermarkSteps(keys, steps);
    } else if (key.rfind("graphics.", 0) == 0) {
        return GraphicsSteps(keys, steps);
    } else if (key.rfind("extended.", 0) == 0) {
        return ExtendedSteps(keys, steps);
    } else if (key == "zoom" || key == "rotate") {
        if (!OnOff(value, &on))
            return key + " is on or off";
        const int id = key == "zoom" ? 10201 : 10215;
        const std::string what = key == "zoom" ? "zoom" : "rotation";
        s.page = 1;
        s.act = [id, on, what](HWND page, HWND) { return SetCheck(page, id, on, what); };
    } else if (key == "output-paper") {
        s.page = 1;
        s.act = [value](HWND page, HWND) {
            if (std::string e = SetCheck(page, 10201, true, "zoom"); !e.empty())
                return e;
            return PickValue(page, 10203, value, "output paper");
        };
    } else if (key == "zoom-ratio") {
        // Either auto or a percentage from 1 to 999.
        if (v != "auto" && (!Number(value, &n) || n < 1 || n > 999))
            return "zoom-ratio is auto or a percentage";
        s.page = 1;
        s.act = [v](HWND page, HWND) {
            if (!Checked(page, 10201))
                return std::string("zoom-ratio needs zoom on");
            // auto clears the typed-ratio box and ends there; a number checks it and types the
            // value.
            if (std::string e = SetCheck(page, 10204, v != "auto", "a typed zoom ratio"); !e.empty() || v == "auto")
                return e;
            return Type(page, 10205, v, "the zoom ratio");
        };
    } else if (key == "zoom-position") {
        if (v != "upper-left" && v != "center")
            return "zoom-position is upper-left or center";
        s.page = 1;
        s.act = [v](HWND page, HWND) {
            if (!Checked(page, 10201))
                return std::string("zoom-position needs zoom on");
            return SetRadio(page, v == "center" ? 10210 : 10209, "zoom position " + v);
        };
    } else if (key == "duplex") {
        static const char* const values[] = {"off", "none", "long", "short", "left", "top", "right"};
        if (std::find(std::begin(values), std::end(values), v) == std::end(values))
            return "duplex is off, long, short, left, top or right";
        s.page = 1;
        s.act = [v](HWND page, HWND sheet) {
            // Both off and none turn duplex off. A printer without the duplex box succeeds for off
            // and fails for any other value.
            const bool off = v == "off" || v == "none";
            if (!GetDlgItem(page, 10216))
                return off ? std::string() : std::string("this printer does not print on both sides");
            // An unchecked, disabled duplex box is taken to mean the duplex unit is not installed.
            if (!off && !Checked(page, 10216) && !IsWindowEnabled(GetDlgItem(page, 10216)))
                return std::string("duplex needs the duplex unit installed (delvo printer options --set duplex-unit=on)");
            if (std::string e = SetCheck(page, 10216, !off, "duplex"); !e.empty() || off)
                return e;
            // The orientation is read from the Basic page's portrait radio; when that page has no
            // window, portrait is assumed.
            HWND basic = (HWND)SendMessageW(sheet, PSM_INDEXTOHWND, 0, 0);
            const bool portrait = !basic || Checked(basic, 10103);
            int current = 0;
            // current is the last checked edge radio, or 0 when none is checked.
            for (int id = 10219; id <= 10221; ++id)
                if (Checked(page, id))
                    current = id;
            const int edge = EdgeFor(v, portrait, current);
            if (edge == current)
                return std::string();
            if (!IsWindowEnabled(GetDlgItem(page, edge)))
                return "duplex=" + v + " cannot be set: the staple position or the booklet sets the binding edge";
            return SetRadio(page, edge, "duplex=" + v);
        };
    } else if (key == "duplex-margin" || key == "duplex-start") {
        // Margins take FRONT[,BACK] in whole millimetres; a value given twice keeps its last one.
        // An omitted back margin stays empty and is not typed.
        std::string front, back;
        int start = -1;
        for (const auto& [k, val] : keys) {
            if (k == "duplex-start") {
                const std::string l = Lower(val);
                if (l != "front" && l != "back")
                    return "duplex-start is front or back";
                start = l == "back" ? 15313 : 15312;
            } else {
                const size_t comma = val.find(',');
                front = val.substr(0, comma);
                back = comma == std::string::npos ? "" : val.substr(comma + 1);
                if (!Number(front, &n) || n < 0 || (comma != std::string::npos && (!Number(back, &n) || n < 0)))
                    return "duplex-margin is FRONT[,BACK] in whole millimetres";
            }
        }
        s.page = 1;
        s.act = [](HWND page, HWND) {
            if (!Usable(page, 10217))
                return std::string("duplex margins and start side need duplex on");
            Click(page, 10217);
            return std::string();
        };
        steps->push_back(s);
        DocStep in;
        in.missing = "the duplex settings dialog did not open";
        in.refused = "the duplex settings were refused";
        in.act = [front, back, start](HWND d, HWND) {
            const std::pair<int, std::string> margins[] = {{15303, front}, {15308, back}};
            for (const auto& [edit, text] : margins) {
                if (text.empty())
                    continue;
                if (std::string e = Type(d, edit, text, "the duplex margin"); !e.empty())
                    return e;
                // A non-zero high word from UDM_GETPOS means the typed text is outside the spin
                // control's range. UDM_GETRANGE puts the maximum in the low word and the minimum
                // in the high word, hence the order in the message.
                const LRESULT pos = SendDlgItemMessageW(d, edit == 15303 ? 15304 : 15309, UDM_GETPOS, 0, 0);
                if (HIWORD(pos)) {
                    const LRESULT range = SendDlgItemMessageW(d, edit == 15303 ? 15304 : 15309, UDM_GETRANGE, 0, 0);
                    return "duplex margin " + text + " mm is outside " + std::to_string(SHORT(HIWORD(range))) + "-" +
                           std::to_string(SHORT(LOWORD(range))) + " mm";
                }
            }
            if (start > 0)
                if (std::string e = SetRadio(d, start, "this start side"); !e.empty())
                    return e;
            return PressOk(d);
        };
        steps->push_back(in);
        return "";
    } else if (key == "nup" || key == "nup-frame") {
        // frame stays -1 when nup-frame is not given, leaving the frame box alone.
        int kind = -1;   // 0 off, 1 two pages, 2 booklet, 3 four pages
        int frame = -1;
        for (const auto& [k, val] : keys) {
            const std::string l = Lower(val);
            if (k == "nup") {
                kind = l == "1" || l == "off" ? 0 : l == "2" ? 1 : l == "booklet" ? 2 : l == "4" ? 3 : -2;
                if (kind == -2)
                    return "nup is 1, 2, 4 or booklet";
            } else {
                if (!OnOff(val, &on))
                    return "nup-frame is on or off";
                frame = on ? 1 : 0;
            }
        }
        s.page = 1;
        s.act = [kind](HWND page, HWND) {
            // nup-frame without nup only works when several pages per sheet is already on.
            if (kind < 0 && !Checked(page, 10211))
                return std::string("nup-frame needs nup 2, 4 or booklet");
            if (kind >= 0)
                if (std::string e = SetCheck(page, 10211, kind > 0, "printing several pages per sheet"); !e.empty())
                    return e;
            if (kind == 0)
                return std::string();
            if (!Usable(page, 10212))
                return std::string("the page layout settings cannot be opened with these settings");
            Click(page, 10212);
            return std::string();
        };
        steps->push_back(s);
        if (kind == 0)
            return "";
        DocStep in;
        in.missing = "the page layout dialog did not open";
        in.refused = "the page layout settings were refused";
        in.act = [kind, frame](HWND d, HWND) {
            auto booklet = [&] { return Shown(d, 15119) && Checked(d, 15119); };
            // For 2 or 4 pages the booklet box is cleared first, then the page count radio is set.
            if (kind == 1 || kind == 3) {
                if (booklet())
                    if (std::string e = SetCheck(d, 15119, false, "booklet binding"); !e.empty())
                        return e;
                if (std::string e = SetRadio(d, kind == 3 ? 15102 : 15101, kind == 3 ? "4 pages" : "2 pages");
                    !e.empty())
                    return e;
            } else if (kind == 2) {
                // A booklet selects the 2-pages radio first. A present but disabled booklet box is
                // reported as needing duplex.
                if (std::string e = SetRadio(d, 15101, "2 pages"); !e.empty())
                    return e;
                if (!booklet()) {
                    if (!Shown(d, 15119))
                        return std::string("booklet printing is not offered by this printer");
                    if (!IsWindowEnabled(GetDlgItem(d, 15119)))
                        return std::string("booklet printing needs duplex on");
                    if (std::string e = SetCheck(d, 15119, true, "booklet binding"); !e.empty())
                        return e;
                }
            }
            if (frame >= 0)
                if (std::string e = SetCheck(d, 15111, frame == 1, "the frame"); !e.empty())
                    return e;
            return PressOk(d);
        };
        steps->push_back(in);
        return "";
    } else if (key == "staple") {
        // A position selects radio 10224 plus its index, so top-left is 10224 and right is 10228.
        // on only checks the box and keeps the current position.
        static const char* const positions[] = {"top-left", "top", "top-right", "left", "right"};
        int pos = -1;
        for (int i = 0; i < 5; ++i)
            if (v == positions[i])
                pos = i;
        if (pos < 0 && v != "on" && v != "off")
            return "staple is off, on, top-left, top, top-right, left or right";
        s.page = 1;
        s.act = [pos, v](HWND page, HWND) {
            const bool want = v != "off";
            if (!Shown(page, 10222))
                return want ? std::string("this printer does not staple") : std::string();
            if (want && !Checked(page, 10222) && !IsWindowEnabled(GetDlgItem(page, 10222)))
                return std::string("stapling needs the stapler output tray installed");
            if (std::string e = SetCheck(page, 10222, want, "stapling"); !e.empty() || pos < 0)
                return e;
            return SetRadio(page, 10224 + pos, "staple position " + v);
        };
    } else if (key == "overlay") {
        s.page = 2;
        // off only clears the overlay box. Any other value checks it and picks the form by name or
        // number.
        s.act = [v, value](HWND page, HWND) {
            if (v == "off")
                return SetCheck(page, 10300, false, "form overlay");
            if (!Shown(page, 10300) || !IsWindowEnabled(GetDlgItem(page, 10300)))
                return std::string("form overlay is not available (no overlay engine, or raster graphics chosen)");
            if (std::string e = SetCheck(page, 10300, true, "form overlay"); !e.empty())
                return e;
            return PickValue(page, 10303, value, "overlay form");
        };
    } else if (key == "overlay-mode") {
        if (v != "print" && v != "create")
            return "overlay-mode is print or create";
        s.page = 2;
        s.act = [v](HWND page, HWND) {
            if (!Checked(page, 10300))
                return std::string("overlay-mode needs a form overlay on");
            return SetRadio(page, v == "print" ? 10304 : 10306, "overlay mode " + v);
        };
    } else {
        return "unknown setting '" + key + "'";
    }
    steps->push_back(s);
    return "";
}

const char kPropertiesUsage[] =
    "printer properties NAME [--set source.N=PAPER ...] [--subst FACE=FONT ...] [--status-sheet] [--yes|--no]";
const char kFormsUsage[] = "printer forms NAME";

}  // namespace

// Applies to every later message box answered through TerminalAnswer, in this command and any that
// follows.
void DelvoAnswerQuestions(DelvoAnswers how) { g_answers = how; }

std::string DelvoRunBasicPage(DelvoDocPropsProc docProps, HANDLE h, const NVModelInfo* model, DEVMODEW* in,
                              DEVMODEW* out, const std::vector<std::pair<std::string, std::string>>& values) {
    std::vector<DocStep> steps;
    std::vector<std::pair<int, std::pair<std::string, std::string>>> order;
    for (const auto& kv : values) {
        // Unknown keys are rejected before any sheet opens.
        const int rank = KeyRank(kv.first);
        if (rank < 0)
            return "unknown setting '" + kv.first + "'";
        order.push_back({rank, kv});
    }
    // The stable sort keeps the given order within a rank, so with copies=1 then copies=2 both are
    // set and 2 stays.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // The keys of one dialog are set in one visit of it.
    for (size_t i = 0; i < order.size();) {
        const std::string group = KeyGroup(order[i].second.first);
        std::vector<std::pair<std::string, std::string>> same;
        size_t k = i;
        // A key with no group takes only itself. Group members have adjacent ranks, so after
        // sorting they are consecutive. For nup-frame=on, copies=2, nup=2 the visits are [copies]
        // and then [nup, nup-frame].
        for (; k < order.size() && (group.empty() ? k == i : KeyGroup(order[k].second.first) == group); ++k)
            same.push_back(order[k].second);
        const std::string error = AddSteps(h, model, same, &steps);
        if (!error.empty())
            return error;
        i = k;
    }
    DocPerson person(std::move(steps));
    const LONG rc = WithDocPerson(person, [&] { return docProps(nullptr, h, nullptr, out, in, 4 | 8 | 2); });
    // An error from a step takes precedence over the sheet's return code.
    if (!person.error.empty())
        return person.error;
    if (rc != IDOK)
        return "the settings were not accepted";
    return "";
}

int PrinterPropertiesCommand(const std::vector<std::string>& args) {
    // args[0] is the printer name. Usage errors and refused values exit with 2, open or store
    // failures with 1, and success with 0.
    if (args.empty()) {
        std::fprintf(stderr, "usage: delvo %s\n", kPropertiesUsage);
        return 2;
    }
    std::vector<std::pair<int, std::string>> sources;
    std::vector<std::pair<std::string, std::string>> substs;
    bool statusSheet = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if ((a == "--set" || a == "--subst") && i + 1 < args.size()) {
            const std::string v = args[++i];
            const size_t eq = v.find('=');
            long n = 0;
            // --set needs "source.N=PAPER" with N of 1 or more, so "source.2=A4" gives (2, "A4");
            // --subst only needs an '='.
            if (eq == std::string::npos ||
                (a == "--set" && (v.compare(0, 7, "source.") != 0 || !Number(v.substr(7, eq - 7), &n) || n < 1))) {
                std::fprintf(stderr, "usage: delvo %s\n", kPropertiesUsage);
                return 2;
            }
            if (a == "--set")
                sources.emplace_back(int(n), v.substr(eq + 1));
            else
                substs.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else if (a == "--status-sheet") {
            statusSheet = true;
        } else if (a == "--yes" || a == "--no") {
            DelvoAnswerQuestions(a == "--yes" ? DelvoAnswers::Yes : DelvoAnswers::No);
        } else {
            std::fprintf(stderr, "usage: delvo %s\n", kPropertiesUsage);
            return 2;
        }
    }
    HANDLE h = nullptr;
    Library lib;
    if (!OpenNamed(args[0], "properties", &h, &lib, true))
        return 1;
    typedef BOOL (*PrinterPropertiesProc)(HWND, HANDLE);
    auto proc = (PrinterPropertiesProc)(void*)GetProcAddress(lib.dll, "PrinterProperties");
    if (!proc) {
        std::fprintf(stderr, "delvo printer properties: the library has no printer sheet\n");
        ClosePrinter(h);
        return 1;
    }
    std::string error, report;
    Person person;
    // Runs on the sheet's first page. Each source line N selects list row N-1 and then a paper;
    // none picks row 0. The first error stops the loop, and the report lists every line as it
    // stands afterwards.
    person.act = [&](HWND sheet) {
        HWND page = PropSheet_GetCurrentPageHwnd(sheet);
        const int lines = int(SendDlgItemMessageW(page, 11001, LB_GETCOUNT, 0, 0));
        for (const auto& [line, paper] : sources) {
            if (line > lines) {
                error = "no paper source " + std::to_string(line) + " (the printer has " + std::to_string(lines) + ")";
                break;
            }
            PickLine(page, 11001, line - 1);
            std::string known;
            const int row = Lower(paper) == "none" ? 0 : FindRow(page, 11005, paper, &known);
            if (row < 0) {
                error = "no paper '" + paper + "'; the printer offers: " + known;
                break;
            }
            if (!Usable(page, 11005)) {
                error = "you may not change this printer's settings";
                break;
            }
            Pick(page, 11005, row);
        }
        for (int i = 0; i < lines; ++i)
            report += "  source " + std::to_string(i + 1) + ": " + Text(page, 11001, i, true) + "\n";
        if (error.empty() && statusSheet) {
            // The status sheet button is on page 1 and is pressed only when the source changes
            // succeeded.
            PropSheet_SetCurSel(sheet, nullptr, 1);
            SendDlgItemMessageW(PropSheet_GetCurrentPageHwnd(sheet), 11108, BM_CLICK, 0, 0);
        }
        if (error.empty() && !substs.empty()) {
            PropSheet_SetCurSel(sheet, nullptr, 2);
            HWND sub = PropSheet_GetCurrentPageHwnd(sheet);
            const int count = int(SendDlgItemMessageW(sub, 11201, LB_GETCOUNT, 0, 0));
            for (const auto& [face, font] : substs) {
                int line = -1;
                for (int i = 0; i < count && line < 0; ++i) {
                    const std::string t = Text(sub, 11201, i, true);
                    // A list row's face name is its text before the first tab, compared without
                    // case.
                    if (Lower(t.substr(0, t.find('\t'))) == Lower(face))
                        line = i;
                }
                if (line < 0) {
                    error = "no TrueType font '" + face + "' on this system";
                    break;
                }
                PickLine(sub, 11201, line);
                std::string known;
                int row = Lower(font) == "none" ? 0 : -1;
                const int fonts = int(SendDlgItemMessageW(sub, 11205, CB_GETCOUNT, 0, 0));
                // Row 0 is taken only for none; a named font is searched from row 1, and known
                // lists the rows seen.
                for (int r = 1; r < fonts && row < 0; ++r) {
                    const std::string t = Text(sub, 11205, r, false);
                    if (Lower(t) == Lower(font))
                        row = r;
                    known += (known.empty() ? "" : ", ") + t;
                }
                if (row < 0) {
                    error = "no printer font '" + font + "'; the printer offers: " + known;
                    break;
                }
                if (!Usable(sub, 11205)) {
                    error = "you may not change this printer's settings";
                    break;
                }
                Pick(sub, 11205, row);
            }
        }
        // OK keeps the changes only when no error occurred; otherwise Cancel discards them.
        SendMessageW(sheet, PSM_PRESSBUTTON, error.empty() ? PSBTN_OK : PSBTN_CANCEL, 0);
    };
    const BOOL ok = WithPerson(person, [&] { return proc(nullptr, h); });
    ClosePrinter(h);
    // A step error is reported with exit 2 whatever the sheet returned.
    if (!error.empty()) {
        std::fprintf(stderr, "delvo printer properties: %s\n", error.c_str());
        return 2;
    }
    if (!ok) {
        std::fprintf(stderr, "delvo printer properties: the printer's settings could not be stored\n");
        return 1;
    }
    std::printf("%s: printer settings stored\n%s", args[0].c_str(), report.c_str());
    return 0;
}

int PrinterFormsCommand(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: delvo %s\n", kFormsUsage);
        return 2;
    }
    HANDLE h = nullptr;
    Library lib;
    // Either generation lists its forms, saved sizes included, through its capabilities.
    if (!OpenNamed(args[0], "forms", &h, &lib, true))
        return 1;
    typedef DWORD (*DevCapsProc)(HANDLE, LPWSTR, WORD, void*, DEVMODEW*);
    auto caps = (DevCapsProc)(void*)GetProcAddress(lib.dll, "DrvDeviceCapabilities");
    // A missing entry point is treated like the failure value, so both print the no-forms message.
    const DWORD n = caps ? caps(h, nullptr, 2, nullptr, nullptr) : 0xFFFFFFFF;
    if (n == 0xFFFFFFFF || n > 4096) {
        std::fprintf(stderr, "delvo printer forms: the driver lists no forms\n");
        ClosePrinter(h);
        return 1;
    }
    // Each name takes 64 WCHARs, and the three calls fill the ids, names and sizes in the same
    // order.
    std::vector<WORD> ids(n);
    std::vector<WCHAR> names(64 * size_t(n));
    std::vector<POINT> sizes(n);
    caps(h, nullptr, 2, ids.data(), nullptr);
    caps(h, nullptr, 16, names.data(), nullptr);
    caps(h, nullptr, 3, sizes.data(), nullptr);
    std::printf("%-6s %-34s %s\n", "form", "name", "size (0.1 mm)");
    for (DWORD i = 0; i < n; ++i) {
        std::string name;
        // A name is copied up to its terminator or 64 characters, with each non-ASCII character
        // shown as '?'.
        for (size_t k = 0; k < 64 && names[64 * i + k]; ++k)
            name.push_back(names[64 * i + k] < 0x80 ? char(names[64 * i + k]) : '?');
        std::printf("%-6u %-34s %ld x %ld%s\n", ids[i], name.c_str(), long(sizes[i].x), long(sizes[i].y),
                    ids[i] >= 1000 ? "  (saved size)" : ids[i] == 256 ? "  (user defined)" : "");
    }
    ClosePrinter(h);
    return 0;
}

// The printer's user-interface library, loaded unless its generation is
// `unless` (0: none refused); *version gets the driver's generation.
static HMODULE LoadUiLibraryOf(HANDLE printer, DWORD unless, DWORD* version) {
    // Reads the driver information at level 2, asking for the size first. *version is set before
    // the refusal test, so a caller learns the generation even when the library is refused. A
    // value of 0 for unless refuses nothing.
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed ? needed : 1);
    if (!needed || !GetPrinterDriverW(printer, nullptr, 2, info.data(), needed, &needed))
        return nullptr;
    const DRIVER_INFO_2W* d = (const DRIVER_INFO_2W*)info.data();
    if (version)
        *version = d->cVersion;
    return unless && d->cVersion == unless ? nullptr : LoadLibraryW(d->pConfigFile);
}

HMODULE DelvoLoadUiLibrary(HANDLE printer, DWORD* version) {
    // Loads the library of a driver of any generation.
    return LoadUiLibraryOf(printer, 0, version);
}

HMODULE DelvoLoadSheetLibrary(HANDLE printer) {
    // Refuses generation 3 drivers and loads any other.
    return LoadUiLibraryOf(printer, 3, nullptr);
}

bool DelvoOpenSheetEntry(const std::string& printer, const char* command, const char* entry, const char* sheet,
                         HANDLE* h, HMODULE* dll, void** proc, bool anyGeneration) {
    *h = nullptr;
    // On failure *dll and *proc are left as they were; only *h is reset.
    if (!OpenPrinterA((LPSTR)printer.c_str(), h, nullptr)) {
        std::fprintf(stderr, "delvo printer %s: no printer named '%s'\n", command, printer.c_str());
        return false;
    }
    *dll = anyGeneration ? DelvoLoadUiLibrary(*h) : DelvoLoadSheetLibrary(*h);
    *proc = *dll ? (void*)GetProcAddress(*dll, entry) : nullptr;
    // On this failure path everything acquired is released and the outputs are reset to null. On
    // success the caller owns the handle and the module.
    if (!*proc) {
        std::fprintf(stderr, "delvo printer %s: '%s' has no %s%s\n", command, printer.c_str(),
                     anyGeneration ? "" : "NT 3.51 ", sheet);
        if (*dll)
            FreeLibrary(*dll);
        *dll = nullptr;
        ClosePrinter(*h);
        *h = nullptr;
        return false;
    }
    return true;
}
