// The property pages of the Windows 2000 user interface: the document
// sheet's Basic Settings, Layout, Optional Settings and Overlay pages and
// the device sheet's Printer Setting, Optional Settings and Font
// Substitution pages. Each page keeps the UI context in its window's user
// data and no state of its own; the dialogs it opens are in dialogs500.h.
#pragma once
#include "common/overlay.h"
#include "dlg500.h"

// Page procedures by page kind (context.cpp's page table).
INT_PTR CALLBACK fnBasicPage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);            // kind 1
INT_PTR CALLBACK fnLayoutSettingsPage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);   // kind 2
INT_PTR CALLBACK fnPrinterSettingPage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);   // kind 8
INT_PTR CALLBACK fnFontSubstPage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);        // kind 7
INT_PTR CALLBACK fnDevOptionPage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);        // kind 6
INT_PTR CALLBACK fnDocOptionPage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);        // kind 3
INT_PTR CALLBACK fnOverlaySettingsPage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);  // kind 4
// The page procedure of a page kind (1-9) built here; null for another.
DLGPROC NVPageProc500(int pageKind);
// The context of a page procedure's message: the one WM_INITDIALOG brings in
// the page's PROPSHEETPAGEW, kept in the page for the messages after it.
inline NVUiContext500* NVPageContext500(HWND page, UINT msg, LPARAM lParam)
{
    if (msg != WM_INITDIALOG)
        return NVDlgContext(page);
    const PROPSHEETPAGEW* psp = (const PROPSHEETPAGEW*)lParam;
    NVUiContext500* c = psp ? (NVUiContext500*)psp->lParam : nullptr;
    NVDlgKeepContext(page, c);
    return c;
}

// Control ids of the pages.
enum : int {
    // Printer Setting
    NV500_PS_SLOTS = 11001, NV500_PS_SOURCE = 11003, NV500_PS_PAPERS = 11005, NV500_PS_UNUSED = 11007,
    // Font Substitution
    NV500_FS_LIST = 11201, NV500_FS_FACE = 11203, NV500_FS_FONTS = 11205, NV500_FS_DEFAULT = 10004,
    // Device Optional Settings
    NV500_DO_AUTO = 11101, NV500_DO_MANUAL = 11102, NV500_DO_SETTINGS = 11103, NV500_DO_LIST = 11105,
    NV500_DO_PANEL = 11107, NV500_DO_STATUS = 11108,
    // Document Optional Settings
    NV500_OP_AUTO = 10401, NV500_OP_MANUAL = 10402, NV500_OP_SETTINGS = 10403, NV500_OP_LIST = 10405,
    NV500_OP_STATUS = 10406, NV500_OP_EXTENDED = 10408,
    NV500_PAGE_VERSION = 10003,
};
// UI resource strings of the output trays 300-307 (the model names its
// tray groups, not the trays): NV500_TRAY_NAME_BASE + tray - 300.
#define NV500_TRAY_NAME_BASE 1160

// The installed-options list of both Optional Settings pages (tab-separated lines).
void NVMakeOptionList500(HWND page, int listId, NVUiContext500* ctx);
// The status sheet: the parameter file in a new temporary file and the
// model's status-sheet program started on it. FALSE when any step fails.
BOOL NVPrintStatusSheet500(NVUiContext500* ctx);
// Collects the Font Substitution list into a table (count x 128 bytes,
// from the context's heap): with out pointers the changed table is handed
// back; without, a changed table is written as printer data (table first,
// then the count). 0 only when writing fails.
BOOL NVWriteTtsTable(HWND page, NVUiContext500* ctx, WORD* count, BYTE** table);
// The overlay page-info record of the working devmode for the form module,
// with its two paper names in new memory; FALSE when a paper is missing from
// the paper list or memory runs out (nothing is left allocated then).
BOOL NVMakeOvlPageInfo(NVUiContext500* ctx, NVOverlayPageInfo* info);
void NVFreeOvlPageInfo(NVOverlayPageInfo* info);
// Asks the form module to confirm the form-overlay job (NVSetFormConfirm);
// sets formConfirmed when it does.
BOOL NVConfirmFormJob500(HWND page, NVUiContext500* ctx);
// ---- drawing and lookups of the pages --------------------------------------------------
WORD NVDisplayZoom(const NVPrivate500* p);   // the smaller zoom word held to 50..200
// The name of pvHtResolutionY (20 characters); the enhanced name only with
// `enhanced`, pvImageFlags bit 3 set and bit 5 clear.
BOOL NVGetResolutionName(LPWSTR out20, const NVUiContext500* ctx, const NVPrivate500* p, BOOL enhanced);
// The model's source-info row (10 bytes) of the working devmode's source; null when none.
const BYTE* NVSourceInfoRow(const NVUiContext500* ctx);
void NVFillWhite(HDC dc, int left, int top, int width, int height);
void NVDrawBitmap(HDC dc, HMODULE module, WORD id);
BOOL NVDrawOwnerBitmap(HWND window, const NVUiContext500* ctx, const DRAWITEMSTRUCT* item);
// The preview's images for a devmode: [0] base, [1] copies (-1 none), [2]
// small image, [3] duplex (-1 none), [4] staple (-1 none). 5.
int NVPreviewImages500(const Devmode500* dm, int images[5]);
// The preview's image lists in the context (88 x 88 from bitmaps
// 30100-30169, 85 x 26 from 30200-30203, white transparent), made once.
BOOL NVCreateImageLists(NVUiContext500* ctx);
// The preview box (picture 10000) of the working devmode in rc.
BOOL NVDrawSettingsPreview(HWND window, HDC dc, NVUiContext500* ctx, const RECT* rc);
int NVDrawSettingsSummary(HDC dc, const NVUiContext500* ctx, const RECT* rc);
// WM_DRAWITEM of the pictures 10000-10002 of the document pages.
BOOL NVDrawPageItem500(HWND page, NVUiContext500* ctx, const DRAWITEMSTRUCT* item);
// At WM_INITDIALOG: gives the pictures 10000 and 10001 their one owner-drawn line.
void NVStartPagePictures500(HWND page);
// WM_MEASUREITEM of the pictures: each line as high as picture 10000.
BOOL NVMeasurePageItem500(HWND page, MEASUREITEMSTRUCT* item);
// Redraws a picture of the document pages by selecting its one line again.
void NVRedrawPicture500(HWND page, int id);
// The zoom words from the output paper and the paper (width and length in
// turn); a paper missing from the list or of no size keeps 100.
void NVRecalcZoom500(NVUiContext500* ctx);
// The binding side (0 left, 1 top, 2 right) of a two-page duplex order.
WORD NVBindingOfNup500(WORD nupBinding);
// The user's mailbox bin the Basic page names with tray 302: bin n is bit
// n - 1 of the context's mailbox flag; the unit's first bin when none is set.
WORD NVUserMailboxBin500(const NVUiContext500* ctx);
// Reports the page's Apply to the property-sheet host.
void NVPageApplied500(HWND page, NVUiContext500* ctx, HANDLE pageHandle);
// The notifications every page answers alike: tool-tip texts, help on the
// page's topic, cancel (help closed, the cancel allowed) and leaving the page
// (allowed). True when it took n, with the page procedure's answer in *answer.
bool NVPageCommonNotify500(HWND page, NVUiContext500* ctx, const NMHDR* n, DWORD helpTopic, BOOL* answer);
