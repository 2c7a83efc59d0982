// Property sheets and pages: a modal sheet window holding one page dialog
// per page, made the first time the page is shown. The sheet sends the
// pages their notifications (PSN_*) as WM_NOTIFY and reads each answer from
// the page's DWL_MSGRESULT. Headless like the rest of the window layer:
// programs and tests drive a running sheet with the PSM_* messages.
#pragma once
#include "win/types.h"
#include "win/user.h"

struct _PSP;
typedef struct _PSP* HPROPSHEETPAGE;

typedef struct _PROPSHEETPAGEW* LPPROPSHEETPAGEW;
typedef UINT (*LPFNPSPCALLBACKW)(HWND hwnd, UINT msg, LPPROPSHEETPAGEW ppsp);

// The first property-sheet generation's page record (40 bytes in a 32-bit build).
typedef struct _PROPSHEETPAGEW {
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    union {
        LPCWSTR pszTemplate;
        LPCDLGTEMPLATEW pResource;
    };
    union {
        HICON hIcon;
        LPCWSTR pszIcon;
    };
    LPCWSTR pszTitle;
    DLGPROC pfnDlgProc;
    LPARAM lParam;
    LPFNPSPCALLBACKW pfnCallback;
    UINT* pcRefParent;
} PROPSHEETPAGEW;
typedef const PROPSHEETPAGEW* LPCPROPSHEETPAGEW;
WIN32_LAYOUT_ASSERT(sizeof(PROPSHEETPAGEW) == 40);

#define PSP_DEFAULT 0x0000
#define PSP_DLGINDIRECT 0x0001
#define PSP_USEHICON 0x0002
#define PSP_USEICONID 0x0004
#define PSP_USETITLE 0x0008
#define PSP_HASHELP 0x0020
#define PSP_USEREFPARENT 0x0040
#define PSP_USECALLBACK 0x0080
#define PSPCB_RELEASE 1
#define PSPCB_CREATE 2

typedef int (*PFNPROPSHEETCALLBACK)(HWND hwnd, UINT msg, LPARAM lParam);

typedef struct _PROPSHEETHEADERW {
    DWORD dwSize;
    DWORD dwFlags;
    HWND hwndParent;
    HINSTANCE hInstance;
    union {
        HICON hIcon;
        LPCWSTR pszIcon;
    };
    LPCWSTR pszCaption;
    UINT nPages;
    union {
        UINT nStartPage;
        LPCWSTR pStartPage;
    };
    union {
        LPCPROPSHEETPAGEW ppsp;
        HPROPSHEETPAGE* phpage;
    };
    PFNPROPSHEETCALLBACK pfnCallback;
} PROPSHEETHEADERW;
typedef const PROPSHEETHEADERW* LPCPROPSHEETHEADERW;
WIN32_LAYOUT_ASSERT(sizeof(PROPSHEETHEADERW) == 40);

#define PSH_DEFAULT 0x0000
#define PSH_PROPTITLE 0x0001
#define PSH_USEHICON 0x0002
#define PSH_USEICONID 0x0004
#define PSH_PROPSHEETPAGE 0x0008
#define PSH_NOAPPLYNOW 0x0080
#define PSH_USEPSTARTPAGE 0x0040
#define PSH_HASHELP 0x0200
#define PSH_MODELESS 0x0400

// Notifications to pages (WM_NOTIFY, lParam -> PSHNOTIFY).
#define PSN_FIRST (0U - 200U)
#define PSN_SETACTIVE (PSN_FIRST - 0)
#define PSN_KILLACTIVE (PSN_FIRST - 1)
#define PSN_APPLY (PSN_FIRST - 2)
#define PSN_RESET (PSN_FIRST - 3)
#define PSN_HELP (PSN_FIRST - 5)
#define PSN_QUERYCANCEL (PSN_FIRST - 9)
typedef struct _PSHNOTIFY {
    NMHDR hdr;
    LPARAM lParam;
} PSHNOTIFY, *LPPSHNOTIFY;

#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1
#define PSNRET_INVALID_NOCHANGEPAGE 2

// Messages to the sheet.
#define PSM_SETCURSEL (WM_USER + 101)
#define PSM_REMOVEPAGE (WM_USER + 102)
#define PSM_ADDPAGE (WM_USER + 103)
#define PSM_CHANGED (WM_USER + 104)
#define PSM_CANCELTOCLOSE (WM_USER + 107)
#define PSM_UNCHANGED (WM_USER + 109)
#define PSM_PRESSBUTTON (WM_USER + 112)
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)
#define PSM_INDEXTOHWND (WM_USER + 130)
#define PSBTN_BACK 0
#define PSBTN_NEXT 1
#define PSBTN_FINISH 2
#define PSBTN_OK 3
#define PSBTN_APPLYNOW 4
#define PSBTN_CANCEL 5
#define PSBTN_HELP 6
#define ID_PSRESTARTWINDOWS 2
#define ID_APPLY_NOW 0x3021

#define PropSheet_SetCurSel(d, hpage, index) SendMessageW(d, PSM_SETCURSEL, (WPARAM)(index), (LPARAM)(hpage))
#define PropSheet_PressButton(d, button) PostMessageW(d, PSM_PRESSBUTTON, (WPARAM)(button), 0)
#define PropSheet_Changed(d, page) SendMessageW(d, PSM_CHANGED, (WPARAM)(page), 0)
#define PropSheet_UnChanged(d, page) SendMessageW(d, PSM_UNCHANGED, (WPARAM)(page), 0)
#define PropSheet_GetCurrentPageHwnd(d) ((HWND)SendMessageW(d, PSM_GETCURRENTPAGEHWND, 0, 0))
#define PropSheet_IndexToHwnd(d, i) ((HWND)SendMessageW(d, PSM_INDEXTOHWND, (WPARAM)(i), 0))

WINBASEAPI HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW ppsp);
WINBASEAPI BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE page);
// Modal: the sheet's result, 1 (or ID_PSRESTARTWINDOWS) when closed with OK,
// 0 when cancelled, -1 when it could not be made.
WINBASEAPI INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW ppsh);

// ==== The headless layer's own calls ============================================
// The innermost property sheet running on this thread, or null: how a test
// acting from DelvoSetIdleHook finds the sheet it drives.
WINBASEAPI HWND DelvoActivePropertySheet(void);
