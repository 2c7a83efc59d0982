// Property sheets: a modal dialog holding the OK, Cancel, Apply and Help
// buttons and one child dialog per page. A page's dialog is made the first
// time the page is shown; the sheet tells pages what happens through
// WM_NOTIFY and reads their answers from DWL_MSGRESULT, which it clears
// before each notification so that a page that handles one without setting
// it answers "no objection".
#include <cstring>
#include <memory>
#include <vector>
#include "ui_internal.h"
#include "windows.h"
#include "win/prsht.h"

// The object an HPROPSHEETPAGE points to: a copy of the caller's PROPSHEETPAGEW, zero-filled past
// what the caller gave.
struct _PSP {
    PROPSHEETPAGEW psp;
};

namespace delvo_ui {
namespace {

// State of one running sheet, reached from the sheet's dialog through DWLP_USER; pages and windows
// have the same length and share indexes.
struct Sheet {
    PROPSHEETHEADERW hdr{};
    std::vector<HPROPSHEETPAGE> pages;
    std::vector<HWND> windows;   // null until the page was first shown
    // Index of the shown page; -1 before any page is shown.
    int cur = -1;
    HWND h = nullptr;
};

// This thread's sheets from outermost to innermost; PropertySheetW pushes null and WM_INITDIALOG
// fills in the handle.
thread_local std::vector<HWND> t_sheets;

// The sheet's own buttons below the page area; Apply and Help are removed at WM_INITDIALOG when
// the header asks for that.
const DLGITEMTEMPLATE kSheetItems[] = {
    {"button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 100, 200, 50, 14},
    {"button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 155, 200, 50, 14},
    {"button", "&Apply", ID_APPLY_NOW, BS_PUSHBUTTON | WS_TABSTOP, 210, 200, 50, 14},
    {"button", "Help", IDHELP, BS_PUSHBUTTON | WS_TABSTOP, 265, 200, 50, 14},
};
const DLGTEMPLATE kSheetTemplate = {DELVO_DLG_MAGIC, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 0,
                                    330, 220, "", "MS Shell Dlg", 8, kSheetItems,
                                    WORD(sizeof kSheetItems / sizeof kSheetItems[0])};

// Null until WM_INITDIALOG has stored the Sheet.
Sheet* sheetOf(HWND h) { return reinterpret_cast<Sheet*>(GetWindowLongPtrW(h, DWLP_USER)); }

// A dialog procedure hands back a message's value through DWLP_MSGRESULT; returning TRUE tells the
// dialog layer the message was handled.
LRESULT answer(HWND h, LRESULT value) {
    SetWindowLongPtrW(h, DWLP_MSGRESULT, value);
    return TRUE;
}

// Returns the page's DWLP_MSGRESULT as its answer; a page not made yet, or already destroyed,
// answers 0.
LRESULT notifyPage(Sheet* s, int index, UINT code, LPARAM lp = 0) {
    HWND page = s->windows[size_t(index)];
    if (!page || !IsWindow(page)) return 0;
    SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
    PSHNOTIFY n{};
    n.hdr.hwndFrom = s->h;
    n.hdr.idFrom = 0;
    n.hdr.code = code;
    n.lParam = lp;
    return SendMessageW(page, WM_NOTIFY, 0, (LPARAM)&n);
}

// Makes the page's dialog the first time it is needed, from pResource with PSP_DLGINDIRECT or else
// from the RT_DIALOG resource; a missing template, or one without the magic, gives false. The
// dialog's init parameter is the page's stored PROPSHEETPAGEW.
bool makePage(Sheet* s, int index) {
    if (s->windows[size_t(index)]) return true;
    HPROPSHEETPAGE p = s->pages[size_t(index)];
    const DLGTEMPLATE* t = nullptr;
    if (p->psp.dwFlags & PSP_DLGINDIRECT) {
        t = p->psp.pResource;
    } else {
        HRSRC r = FindResourceW((HMODULE)p->psp.hInstance, p->psp.pszTemplate, (LPCWSTR)RT_DIALOG);
        HGLOBAL g = r ? LoadResource((HMODULE)p->psp.hInstance, r) : nullptr;
        t = g ? (const DLGTEMPLATE*)LockResource(g) : nullptr;
    }
    if (!t || t->magic != DELVO_DLG_MAGIC) return false;
    // Pages are children of the sheet whatever their template says.
    DLGTEMPLATE child = *t;
    child.style = (child.style & ~(WS_POPUP | WS_CAPTION | WS_VISIBLE)) | WS_CHILD;
    HWND page = CreateDialogIndirectParamW(p->psp.hInstance, &child, s->h, p->psp.pfnDlgProc, (LPARAM)&p->psp);
    if (!page) return false;
    s->windows[size_t(index)] = page;
    return true;
}

// Shows page `index`: the current page may refuse to be left (KILLACTIVE);
// `force` skips that question (a page that refused its Apply is shown).
bool selectPage(Sheet* s, int index, bool force) {
    if (index < 0 || size_t(index) >= s->pages.size()) return false;
    if (index == s->cur) return true;
    if (s->cur >= 0 && !force && notifyPage(s, s->cur, PSN_KILLACTIVE)) return false;
    // If the new page cannot be made, the old one stays shown and current.
    if (!makePage(s, index)) return false;
    // The old page is hidden before SETACTIVE so only one page is visible; SETACTIVE comes before
    // showing so the page can fill itself first.
    if (s->cur >= 0 && s->windows[size_t(s->cur)]) ShowWindow(s->windows[size_t(s->cur)], SW_HIDE);
    s->cur = index;
    notifyPage(s, index, PSN_SETACTIVE);
    if (s->windows[size_t(index)]) ShowWindow(s->windows[size_t(index)], SW_SHOW);
    return true;
}

// Apply to every page made so far; false when a page refused (the sheet stays).
bool applyAll(Sheet* s) {
    // The current page is asked first; a nonzero KILLACTIVE answer stops before any page applies.
    if (s->cur >= 0 && notifyPage(s, s->cur, PSN_KILLACTIVE)) return false;
    // Pages never shown have no dialog and are not asked to apply.
    for (size_t i = 0; i < s->windows.size(); ++i) {
        if (!s->windows[i]) continue;
        const LRESULT r = notifyPage(s, int(i), PSN_APPLY, 0);
        // If page 1 answers PSNRET_INVALID_NOCHANGEPAGE, it is forced to the front and later pages
        // are not applied; PSNRET_INVALID stops the same way but leaves the current page shown.
        if (r == PSNRET_INVALID_NOCHANGEPAGE) {
            selectPage(s, int(i), true);
            return false;
        }
        if (r == PSNRET_INVALID) return false;
    }
    return true;
}

// Takes PSBTN_ codes from the sheet's buttons and from PSM_PRESSBUTTON; unknown codes do nothing.
void pressButton(Sheet* s, int button) {
    switch (button) {
    case PSBTN_OK:
        // EndDialog's 1 becomes PropertySheetW's result.
        if (applyAll(s)) EndDialog(s->h, 1);
        break;
    case PSBTN_APPLYNOW:
        applyAll(s);
        break;
    case PSBTN_CANCEL:
        // A nonzero QUERYCANCEL answer keeps the sheet open; otherwise every page made so far gets
        // RESET and the sheet returns 0.
        if (s->cur >= 0 && notifyPage(s, s->cur, PSN_QUERYCANCEL)) break;
        for (size_t i = 0; i < s->windows.size(); ++i)
            if (s->windows[i]) notifyPage(s, int(i), PSN_RESET);
        EndDialog(s->h, 0);
        break;
    case PSBTN_HELP:
        if (s->cur >= 0) notifyPage(s, s->cur, PSN_HELP);
        break;
    default:
        break;
    }
}

INT_PTR sheetProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // Until WM_INITDIALOG the Sheet comes in lParam; afterwards it is read back from DWLP_USER.
    // Messages that arrive before WM_INITDIALOG find none and go unhandled.
    Sheet* s = msg == WM_INITDIALOG ? reinterpret_cast<Sheet*>(lp) : sheetOf(h);
    if (!s) return FALSE;
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowLongPtrW(h, DWLP_USER, (LONG_PTR)s);
        s->h = h;
        // Fills the slot PropertySheetW pushed, which lets DelvoActivePropertySheet see the sheet.
        if (!t_sheets.empty() && !t_sheets.back()) t_sheets.back() = h;
        std::u16string caption;
        // pszCaption is either a string id to load from hInstance or a string; id 0 leaves the
        // caption empty.
        if (IS_INTRESOURCE(s->hdr.pszCaption)) {
            WCHAR buf[256] = {};
            if (s->hdr.pszCaption)
                LoadStringW((HMODULE)s->hdr.hInstance, (UINT)(UINT_PTR)s->hdr.pszCaption, buf, 256);
            caption = buf;
        } else {
            caption = s->hdr.pszCaption;
        }
        // "P1" becomes "P1 Properties".
        if (s->hdr.dwFlags & PSH_PROPTITLE) caption += u" Properties";
        SetWindowTextW(h, caption.c_str());
        if (s->hdr.dwFlags & PSH_NOAPPLYNOW) DestroyWindow(GetDlgItem(h, ID_APPLY_NOW));
        if (!(s->hdr.dwFlags & PSH_HASHELP)) DestroyWindow(GetDlgItem(h, IDHELP));
        int start = 0;
        // nStartPage is used unless PSH_USEPSTARTPAGE is set or the index is out of range; both
        // cases fall back to page 0.
        if (!(s->hdr.dwFlags & PSH_USEPSTARTPAGE) && s->hdr.nStartPage < s->pages.size()) start = int(s->hdr.nStartPage);
        // A first page that cannot be made ends the sheet with -1.
        if (!selectPage(s, start, true)) EndDialog(h, -1);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDOK: pressButton(s, PSBTN_OK); return TRUE;
        case IDCANCEL: pressButton(s, PSBTN_CANCEL); return TRUE;
        case ID_APPLY_NOW: pressButton(s, PSBTN_APPLYNOW); return TRUE;
        case IDHELP: pressButton(s, PSBTN_HELP); return TRUE;
        default: return FALSE;
        }
    case PSM_SETCURSEL: {
        int index = int(wp);
        // A page handle in lParam wins over the index in wParam; a handle not in the sheet gives
        // index -1, which selectPage refuses.
        if (lp) {
            index = -1;
            for (size_t i = 0; i < s->pages.size(); ++i)
                if (s->pages[i] == (HPROPSHEETPAGE)lp) index = int(i);
        }
        return answer(h, selectPage(s, index, false) ? TRUE : FALSE);
    }
    case PSM_PRESSBUTTON:
        pressButton(s, int(wp));
        return answer(h, TRUE);
    case PSM_GETCURRENTPAGEHWND:
        return answer(h, (LRESULT)(s->cur >= 0 ? s->windows[size_t(s->cur)] : nullptr));
    case PSM_INDEXTOHWND:
        // Null for an index out of range or for a page not shown yet.
        return answer(h, (LRESULT)(wp < s->windows.size() ? s->windows[wp] : nullptr));
    case PSM_CHANGED:
    case PSM_UNCHANGED:
    // Acknowledged only; the sheet keeps no changed state.
    case PSM_CANCELTOCLOSE:
        return answer(h, TRUE);
    default:
        return FALSE;
    }
}

}  // namespace
}  // namespace delvo_ui

using namespace delvo_ui;

// Accepts a record up to one pointer's size shorter than PROPSHEETPAGEW; the copy takes at most
// dwSize bytes and the rest stays zero. A PSPCB_CREATE callback returning 0 refuses the page.
WINBASEAPI HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW ppsp) {
    if (!ppsp || ppsp->dwSize < sizeof(PROPSHEETPAGEW) - sizeof(UINT*) || !ppsp->pfnDlgProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto p = new _PSP;
    std::memset(&p->psp, 0, sizeof p->psp);
    std::memcpy(&p->psp, ppsp, std::min<size_t>(ppsp->dwSize, sizeof p->psp));
    if ((p->psp.dwFlags & PSP_USECALLBACK) && p->psp.pfnCallback &&
        !p->psp.pfnCallback(nullptr, PSPCB_CREATE, &p->psp)) {
        delete p;
        return nullptr;
    }
    return p;
}

// The PSPCB_RELEASE callback runs before the page is freed; the handle is invalid afterwards.
WINBASEAPI BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE page) {
    if (!page) return FALSE;
    if ((page->psp.dwFlags & PSP_USECALLBACK) && page->psp.pfnCallback)
        page->psp.pfnCallback(nullptr, PSPCB_RELEASE, &page->psp);
    delete page;
    return TRUE;
}

WINBASEAPI INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW ppsh) {
    // Modeless sheets and empty sheets are refused with -1.
    if (!ppsh || ppsh->dwSize < sizeof(PROPSHEETHEADERW) || ppsh->nPages == 0 || (ppsh->dwFlags & PSH_MODELESS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    Sheet s;
    s.hdr = *ppsh;
    bool made = true;
    for (UINT i = 0; i < ppsh->nPages; ++i) {
        HPROPSHEETPAGE p = nullptr;
        if (ppsh->dwFlags & PSH_PROPSHEETPAGE) {
            // With PSH_PROPSHEETPAGE, ppsp is an array of records spaced sizeof(PROPSHEETPAGEW)
            // apart, and each record is copied into a new page.
            auto rec = reinterpret_cast<const BYTE*>(ppsh->ppsp);
            p = CreatePropertySheetPageW(reinterpret_cast<LPCPROPSHEETPAGEW>(rec + size_t(i) * sizeof(PROPSHEETPAGEW)));
        } else {
            p = ppsh->phpage ? ppsh->phpage[i] : nullptr;
        }
        // If any page fails, no dialog is shown and the result is -1; the pages that were made are
        // still destroyed below.
        if (!p) made = false;
        s.pages.push_back(p);
    }
    INT_PTR result = -1;
    if (made) {
        s.windows.assign(s.pages.size(), nullptr);
        t_sheets.push_back(nullptr);
        // The sheet's handle is known once WM_INITDIALOG has run.
        struct Pop {
            ~Pop() { t_sheets.pop_back(); }
        } pop;
        result = DialogBoxIndirectParamW(ppsh->hInstance, &kSheetTemplate, ppsh->hwndParent, sheetProc, (LPARAM)&s);
    }
    // The sheet owns the pages it was given: they go with it.
    for (HPROPSHEETPAGE p : s.pages)
        if (p) DestroyPropertySheetPage(p);
    return result;
}

// The innermost sheet of this thread that is still a window, or null.
WINBASEAPI HWND DelvoActivePropertySheet(void) {
    for (auto it = t_sheets.rbegin(); it != t_sheets.rend(); ++it)
        if (*it && IsWindow(*it)) return *it;
    return nullptr;
}
