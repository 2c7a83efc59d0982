// Property sheets driven as a person would, and the window layer's typing,
// undo, tab stops and window DCs that the property pages use.
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "windows.h"

namespace {

// One number-only edit with id 201, used by the Controls test.
const DLGITEMTEMPLATE kPageItems[] = {
    {"edit", "", 201, ES_NUMBER | WS_TABSTOP, 4, 4, 40, 12},
};
// Serves both as each sheet page's template and as a standalone dialog.
const DLGTEMPLATE kPage = {DELVO_DLG_MAGIC, WS_CHILD, 0, 0, 0, 200, 150, "Page", "Arial", 8, kPageItems, 1};

// What one page saw, in order, and the answers it gives to KILLACTIVE, APPLY and QUERYCANCEL;
// tests change these answers while the sheet runs.
struct PageLog {
    std::vector<std::string> events;
    LRESULT killAnswer = 0, applyAnswer = 0, cancelAnswer = 0;
};

// For WM_INITDIALOG, lParam is the page's stored PROPSHEETPAGEW, whose lParam RunSheet set to the
// page's PageLog; the log is kept in GWLP_USERDATA for later notifications. Each handled
// notification is logged and answered through DWLP_MSGRESULT.
INT_PTR PageProc(HWND h, UINT msg, WPARAM, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
        auto* psp = (PROPSHEETPAGEW*)lp;
        SetWindowLongPtrW(h, GWLP_USERDATA, psp->lParam);
        ((PageLog*)psp->lParam)->events.push_back("init");
        return TRUE;
    }
    auto* log = (PageLog*)GetWindowLongPtrW(h, GWLP_USERDATA);
    // Messages that arrive before WM_INITDIALOG find no log and are left unhandled.
    if (!log || msg != WM_NOTIFY) return FALSE;
    const NMHDR* hdr = (const NMHDR*)lp;
    LRESULT answer = 0;
    switch (hdr->code) {
    case PSN_SETACTIVE: log->events.push_back("setactive"); break;
    case PSN_KILLACTIVE: log->events.push_back("kill"); answer = log->killAnswer; break;
    case PSN_APPLY: log->events.push_back("apply"); answer = log->applyAnswer; break;
    case PSN_RESET: log->events.push_back("reset"); break;
    case PSN_HELP: log->events.push_back("help"); break;
    case PSN_QUERYCANCEL: log->events.push_back("querycancel"); answer = log->cancelAnswer; break;
    default: return FALSE;
    }
    SetWindowLongPtrW(h, DWLP_MSGRESULT, answer);
    return TRUE;
}

// The steps run one per idle call of the sheet's modal loop, each on the active sheet.
struct Script {
    std::vector<std::function<void(HWND)>> steps;
    size_t next = 0;
};

// Returns FALSE once every step has run.
BOOL Idle(void* ctx) {
    auto* s = (Script*)ctx;
    if (s->next >= s->steps.size()) return FALSE;
    HWND sheet = DelvoActivePropertySheet();
    EXPECT_NE(sheet, nullptr);
    s->steps[s->next++](sheet);
    return TRUE;
}

// Builds two pages from kPage, each logging into its own PageLog; the sheet destroys the pages
// itself, so they are not destroyed here. Returns the sheet's result after checking that every
// step ran before the sheet closed.
INT_PTR RunSheet(PageLog* a, PageLog* b, Script& script) {
    PROPSHEETPAGEW psp[2] = {};
    PageLog* logs[2] = {a, b};
    HPROPSHEETPAGE pages[2] = {};
    for (int i = 0; i < 2; ++i) {
        psp[i].dwSize = sizeof psp[i];
        psp[i].dwFlags = PSP_DLGINDIRECT | PSP_HASHELP;
        psp[i].pResource = &kPage;
        psp[i].pfnDlgProc = PageProc;
        psp[i].lParam = (LPARAM)logs[i];
        pages[i] = CreatePropertySheetPageW(&psp[i]);
        EXPECT_NE(pages[i], nullptr);
    }
    PROPSHEETHEADERW hdr = {};
    hdr.dwSize = sizeof hdr;
    // PSH_NOAPPLYNOW removes Apply and PSH_HASHELP keeps Help; the first test checks both.
    hdr.dwFlags = PSH_PROPTITLE | PSH_NOAPPLYNOW | PSH_HASHELP;
    hdr.pszCaption = u"P1";
    hdr.nPages = 2;
    hdr.phpage = pages;
    DelvoSetIdleHook(Idle, &script);
    INT_PTR r = PropertySheetW(&hdr);
    // The hook is cleared so later tests run without the script.
    DelvoSetIdleHook(nullptr, nullptr);
    EXPECT_EQ(script.next, script.steps.size());
    return r;
}

// Trace: page a is made and activated at the start; SetCurSel 1 asks a to kill, then makes and
// activates b; Help goes to b; OK asks the current page b to kill, then applies a and b in index
// order.
TEST(PropertySheet, PagesAreMadeWhenFirstShownAndApplyInOrder) {
    PageLog a, b;
    Script s;
    s.steps = {
        [&](HWND sheet) {
            char title[64] = {};
            GetWindowTextA(sheet, title, sizeof title);
            EXPECT_STREQ(title, "P1 Properties");
            EXPECT_EQ(GetDlgItem(sheet, ID_APPLY_NOW), nullptr);
            EXPECT_NE(GetDlgItem(sheet, IDHELP), nullptr);
            EXPECT_TRUE(b.events.empty()) << "the second page is made on first activation";
            // Page 1 has no window before its first activation.
            EXPECT_EQ(PropSheet_IndexToHwnd(sheet, 1), nullptr);
            EXPECT_TRUE(PropSheet_SetCurSel(sheet, nullptr, 1));
            EXPECT_EQ(PropSheet_GetCurrentPageHwnd(sheet), PropSheet_IndexToHwnd(sheet, 1));
            EXPECT_EQ(GetParent(PropSheet_GetCurrentPageHwnd(sheet)), sheet);
        },
        [&](HWND sheet) { SendMessageW(sheet, WM_COMMAND, IDHELP, 0); },
        [&](HWND sheet) { SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0); },
    };
    EXPECT_EQ(RunSheet(&a, &b, s), 1);
    EXPECT_EQ(a.events, (std::vector<std::string>{"init", "setactive", "kill", "apply"}));
    EXPECT_EQ(b.events, (std::vector<std::string>{"init", "setactive", "help", "kill", "apply"}));
}

// Page a refuses once to be left; then b refuses its Apply, so OK leaves the sheet on b; then b
// refuses a cancel; the last cancel resets both pages and the sheet returns 0.
TEST(PropertySheet, PagesKeepTheSheetOpenByTheirAnswers) {
    PageLog a, b;
    a.killAnswer = TRUE;   // the first page refuses to be left once
    b.applyAnswer = PSNRET_INVALID_NOCHANGEPAGE;
    Script s;
    s.steps = {
        [&](HWND sheet) {
            EXPECT_FALSE(PropSheet_SetCurSel(sheet, nullptr, 1));
            a.killAnswer = FALSE;
            EXPECT_TRUE(PropSheet_SetCurSel(sheet, nullptr, 1));
            // Back to page 0, so OK itself must move the sheet to page 1 when that page refuses.
            EXPECT_TRUE(PropSheet_SetCurSel(sheet, nullptr, 0));
            SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
        },
        [&](HWND sheet) {
            // The second page refused its Apply: the sheet is still up, on that page.
            EXPECT_EQ(PropSheet_GetCurrentPageHwnd(sheet), PropSheet_IndexToHwnd(sheet, 1));
            b.cancelAnswer = TRUE;
            SendMessageW(sheet, WM_COMMAND, IDCANCEL, 0);
        },
        [&](HWND sheet) {
            EXPECT_TRUE(IsWindow(sheet)) << "a page may keep the sheet from cancelling";
            b.cancelAnswer = FALSE;
            SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        },
    };
    EXPECT_EQ(RunSheet(&a, &b, s), 0);
    // RESET goes to the pages in index order, so both logs end with it.
    EXPECT_EQ(a.events.back(), "reset");
    EXPECT_EQ(b.events.back(), "reset");
}

TEST(Controls, TypingReplacesTheSelectionAndUndoTakesItBack) {
    HWND dlg = CreateDialogIndirectParamW(nullptr, &kPage, nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR {
        return FALSE;
    }, 0);
    ASSERT_NE(dlg, nullptr);
    HWND edit = GetDlgItem(dlg, 201);
    SetWindowTextA(edit, "1");
    // Only typed characters are recorded for undo.
    EXPECT_FALSE(SendMessageW(edit, EM_CANUNDO, 0, 0)) << "setting the text is not typing";
    // Start 0 and end -1 select all the text, which the next character replaces.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, WM_CHAR, '7', 0);
    char buf[16] = {};
    GetWindowTextA(edit, buf, sizeof buf);
    EXPECT_STREQ(buf, "7");
    SendMessageW(edit, WM_CHAR, 'x', 0);   // not a digit: refused
    SendMessageW(edit, WM_CHAR, '2', 0);
    GetWindowTextA(edit, buf, sizeof buf);
    EXPECT_STREQ(buf, "72");
    // Undo takes back the last typed character, turning "72" back into "7".
    EXPECT_TRUE(SendMessageW(edit, EM_UNDO, 0, 0));
    GetWindowTextA(edit, buf, sizeof buf);
    EXPECT_STREQ(buf, "7");
    DestroyWindow(dlg);
}

TEST(WindowDc, FillsTextAndImagesAreRecordedOnARaster) {
    HWND dlg = CreateDialogIndirectParamW(nullptr, &kPage, nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR {
        return FALSE;
    }, 0);
    ASSERT_NE(dlg, nullptr);
    // Starts from an empty record list so the records below have indexes 0, 1 and 2.
    DelvoClearWindowDcRecords();
    HDC dc = GetDC(dlg);
    ASSERT_NE(dc, nullptr);
    RECT rc = {0, 0, 10, 10};
    EXPECT_TRUE(FillRect(dc, &rc, (HBRUSH)GetStockObject(LTGRAY_BRUSH)));
    TEXTMETRICW tm = {};
    EXPECT_TRUE(GetTextMetricsW(dc, &tm));
    EXPECT_EQ(tm.tmHeight, DELVO_WINDOW_CELL_HEIGHT);
    // A text of 6 characters is recorded as a rectangle 6 cells wide.
    EXPECT_TRUE(TextOutW(dc, 2, 20, u"600dpi", 6));
    HIMAGELIST list = ImageList_Create(8, 8, ILC_COLOR4 | ILC_MASK, 2, 0);
    HBITMAP strip = CreateCompatibleBitmap(nullptr, 16, 8);
    // An 8x8 list takes a 16x8 strip as two images; Add returns the index of the first.
    EXPECT_EQ(ImageList_Add(list, strip, nullptr), 0);
    EXPECT_EQ(ImageList_GetImageCount(list), 2);
    EXPECT_TRUE(ImageList_Draw(list, 1, dc, 3, 4, ILD_NORMAL));
    // Index 2 does not exist, so drawing it fails and records nothing, leaving three records.
    EXPECT_FALSE(ImageList_Draw(list, 2, dc, 3, 4, ILD_NORMAL));
    ASSERT_EQ(DelvoWindowDcCount(), 3u);
    DelvoDcRecord r = {};
    DelvoGetWindowDcRecord(0, &r);
    EXPECT_EQ(r.kind, UINT(DELVO_DC_FILL));
    EXPECT_EQ(r.color, 0xC0C0C0u);
    EXPECT_EQ(r.hwnd, dlg);
    DelvoGetWindowDcRecord(1, &r);
    EXPECT_EQ(r.kind, UINT(DELVO_DC_TEXT));
    EXPECT_STREQ(r.text, "600dpi");
    EXPECT_EQ(r.rc.right - r.rc.left, 6 * DELVO_WINDOW_CELL_WIDTH);
    DelvoGetWindowDcRecord(2, &r);
    EXPECT_EQ(r.kind, UINT(DELVO_DC_IMAGE));
    EXPECT_EQ(r.index, 1);
    EXPECT_EQ(r.rc.left, 3);
    ImageList_Destroy(list);
    DeleteObject(strip);
    EXPECT_EQ(ReleaseDC(dlg, dc), 1);
    DestroyWindow(dlg);
}

// Configured faces are reported in the order given, with their types; DelvoSetScreenFonts(nullptr,
// 0) follows the enumeration so the configured list does not outlast this test.
TEST(WindowDc, TheScreenFontListIsConfigurable) {
    const DelvoFontFace faces[] = {{"Arial", TRUETYPE_FONTTYPE}, {"System", RASTER_FONTTYPE}};
    DelvoSetScreenFonts(faces, 2);
    std::vector<std::pair<std::string, DWORD>> seen;
    EnumFontsW(nullptr, nullptr, [](const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM lp) -> int {
        std::string name;
        // Face names are copied to char one code unit at a time, which is enough for these ASCII
        // names.
        for (int i = 0; lf->lfFaceName[i]; ++i) name.push_back(char(lf->lfFaceName[i]));
        ((std::vector<std::pair<std::string, DWORD>>*)lp)->emplace_back(name, type);
        return 1;
    }, (LPARAM)&seen);
    DelvoSetScreenFonts(nullptr, 0);
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, DWORD>>{{"Arial", TRUETYPE_FONTTYPE},
                                                                 {"System", RASTER_FONTTYPE}}));
}

}  // namespace
