// The common property-sheet host. A page record is taken in either size of
// the two property-sheet generations (40 or 48 bytes as a 32-bit build
// counts them); its first part is the platform's page record.
#include <cstring>
#include <vector>
#include "compstui.h"

namespace {

thread_local std::vector<std::pair<HANDLE, LRESULT>> t_pageResults;

struct Host {
    PFNPROPSHEETUI sheet = nullptr;
    PROPSHEETUI_INFO info = {};
    LPARAM lParam = 0;
    std::vector<HPROPSHEETPAGE> pages;
};

LONG_PTR WINAPI Service(HANDLE handle, UINT function, LPARAM lParam1, LPARAM lParam2)
{
    Host* h = (Host*)handle;
    if (!h)
        return 0;
    switch (function) {
    case CPSFUNC_ADD_PROPSHEETPAGEW: {
        const PROPSHEETPAGEW* in = (const PROPSHEETPAGEW*)lParam1;
        if (!in || (in->dwSize != 40 && in->dwSize != 48 && in->dwSize < sizeof(PROPSHEETPAGEW)))
            return 0;
        PROPSHEETPAGEW page;
        std::memcpy(&page, in, sizeof page);
        page.dwSize = sizeof page;
        HPROPSHEETPAGE p = CreatePropertySheetPageW(&page);
        if (!p)
            return 0;
        h->pages.push_back(p);
        return (LONG_PTR)p;
    }
    case CPSFUNC_SET_RESULT:
        // A page's own result is kept; the sheet function hears of the
        // sheet's result once, when the sheet has ended.
        t_pageResults.emplace_back((HANDLE)lParam1, (LRESULT)lParam2);
        return 1;
    default: return 0;
    }
}

} // namespace

extern "C" LONG WINAPI CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI sheet, LPARAM lParam, LPDWORD result)
{
    if (!sheet)
        return -1;
    t_pageResults.clear();
    Host h;
    h.sheet = sheet;
    h.lParam = lParam;
    h.info.cbSize = sizeof h.info;
    h.info.Version = 0x100;
    h.info.hComPropSheet = (HANDLE)&h;
    h.info.pfnComPropSheet = &Service;
    h.info.lParamInit = lParam;
    h.info.Reason = PROPSHEETUI_REASON_INIT;
    if (sheet(&h.info, lParam) <= 0) {
        for (HPROPSHEETPAGE p : h.pages)
            DestroyPropertySheetPage(p);
        return -1;
    }
    PROPSHEETUI_INFO_HEADER header = {};
    header.cbSize = sizeof header;
    header.hWndParent = owner;
    h.info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
    sheet(&h.info, (LPARAM)&header);

    LONG answer = -1;
    if (!h.pages.empty()) {
        PROPSHEETHEADERW psh = {};
        psh.dwSize = sizeof psh;
        psh.dwFlags = (header.Flags & PSUIHDRF_NOAPPLYNOW) ? PSH_NOAPPLYNOW : 0;
        psh.hwndParent = owner;
        psh.hInstance = header.hInst;
        psh.pszCaption = header.pTitle;
        psh.nPages = UINT(h.pages.size());
        psh.phpage = h.pages.data();
        const INT_PTR rc = PropertySheetW(&psh);   // the sheet owns the pages from here on
        h.pages.clear();
        if (rc >= 0) {
            // The outcome goes to the sheet function; it decides from its
            // pages' apply state what to hand back.
            SETRESULT_INFO r = {};
            r.cbSize = sizeof r;
            r.Result = rc > 0 ? CPSUI_OK : CPSUI_CANCEL;
            h.info.Reason = PROPSHEETUI_REASON_SET_RESULT;
            sheet(&h.info, (LPARAM)&r);
            answer = LONG(rc > 0 ? CPSUI_OK : CPSUI_CANCEL);
        }
    }
    for (HPROPSHEETPAGE p : h.pages)
        DestroyPropertySheetPage(p);
    h.info.Reason = PROPSHEETUI_REASON_DESTROY;
    sheet(&h.info, 0);
    if (result && answer >= 0)
        *result = DWORD(answer);
    return answer;
}

namespace {
const DelvoExport kExports[] = {
    {"CommonPropertySheetUIW", 1, DelvoProc(&CommonPropertySheetUIW)},
};
const DelvoModuleTable kTable = {kExports, 1, nullptr, 0, nullptr, 0, nullptr};
} // namespace

const DelvoModuleTable* NVCompstuiModuleTable()
{
    return &kTable;
}

const std::vector<std::pair<HANDLE, LRESULT>>& NVCompstuiPageResults()
{
    return t_pageResults;
}
