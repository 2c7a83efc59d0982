// Windows, messages, dialogs, common controls, timers and message boxes.
// The layer runs without a display: every window is an object with real
// state (text, styles, check, ranges, rows, focus) that programs and tests
// read and drive through the usual calls and messages.
#pragma once
#include "win/types.h"
#include "win/errors.h"

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void (*TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
typedef LRESULT (*HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);

// ---- messages -------------------------------------------------------------
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_SETCURSOR 0x0020
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_DELETEITEM 0x002D
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_QUERYDRAGICON 0x0037
#define WM_COMPAREITEM 0x0039
#define WM_NOTIFY 0x004E
#define WM_HELP 0x0053
#define WM_CONTEXTMENU 0x007B
#define WM_GETICON 0x007F
#define WM_SETICON 0x0080
#define WM_NCDESTROY 0x0082
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENUPOPUP 0x0117
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_USER 0x0400
#define WM_APP 0x8000

#define ICON_SMALL 0
#define ICON_BIG 1

// WM_SYSCOMMAND ids
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_RESTORE 0xF120

// ---- window styles ----------------------------------------------------------
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTEXTHELP 0x00000400L
#define WS_EX_APPWINDOW 0x00040000L

#define DS_MODALFRAME 0x80L
#define DS_SETFONT 0x40L
#define DS_CENTER 0x0800L
#define DS_3DLOOK 0x0004L

#define CW_USEDEFAULT ((int)0x80000000)

// ---- ShowWindow -------------------------------------------------------------
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

// ---- window longs -------------------------------------------------------------
#define GWL_WNDPROC (-4)
#define GWL_HINSTANCE (-6)
#define GWL_HWNDPARENT (-8)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
#define GWL_ID (-12)
// A dialog's own longs are pointer-sized: 0, 4, 8 in a 32-bit build.
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC ((int)sizeof(LRESULT))
#define DWLP_USER (DWLP_DLGPROC + (int)sizeof(DLGPROC))
#define DWL_MSGRESULT DWLP_MSGRESULT
#define DWL_DLGPROC DWLP_DLGPROC
#define DWL_USER DWLP_USER

// ---- dialog results and commands ----------------------------------------------
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9
#define IDC_STATIC (-1)

// ---- controls: buttons ------------------------------------------------------------
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_RADIOBUTTON 0x00000004L
#define BS_3STATE 0x00000005L
#define BS_AUTO3STATE 0x00000006L
#define BS_GROUPBOX 0x00000007L
#define BS_AUTORADIOBUTTON 0x00000009L
#define BS_OWNERDRAW 0x0000000BL
#define BS_TYPEMASK 0x0000000FL
#define BS_BITMAP 0x00000080L
#define BS_PUSHLIKE 0x00001000L
#define BN_CLICKED 0
#define BN_DOUBLECLICKED 5
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5
#define BM_GETIMAGE 0x00F6
#define BM_SETIMAGE 0x00F7
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
#define BST_PUSHED 0x0004
// BM_SETIMAGE's image kind.
#define IMAGE_BITMAP 0

// ---- controls: static ----------------------------------------------------------
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_ICON 0x00000003L
#define SS_BITMAP 0x0000000EL
#define SS_OWNERDRAW 0x0000000DL
#define SS_ETCHEDHORZ 0x00000010L
#define STM_SETICON 0x0170
#define STM_GETICON 0x0171
#define STM_SETIMAGE 0x0172
#define STM_GETIMAGE 0x0173

// ---- controls: edit ------------------------------------------------------------
#define ES_LEFT 0x0000L
#define ES_MULTILINE 0x0004L
#define ES_NUMBER 0x2000L
#define ES_READONLY 0x0800L
#define ES_AUTOHSCROLL 0x0080L
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_MAXTEXT 0x0501
#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_REPLACESEL 0x00C2
#define EM_CANUNDO 0x00C6
#define EM_UNDO 0x00C7
#define EM_EMPTYUNDOBUFFER 0x00CD
#define EM_GETMODIFY 0x00B8
#define EM_SETMODIFY 0x00B9
#define EM_LIMITTEXT 0x00C5
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_SETREADONLY 0x00CF
#define EM_GETLIMITTEXT 0x00D5

// ---- controls: combo box --------------------------------------------------------
#define CBS_SIMPLE 0x0001L
#define CBS_DROPDOWN 0x0002L
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_OWNERDRAWFIXED 0x0010L
#define CBS_SORT 0x0100L
#define CBS_HASSTRINGS 0x0200L
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)
#define CB_GETEDITSEL 0x0140
#define CB_LIMITTEXT 0x0141
#define CB_SETEDITSEL 0x0142
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_FINDSTRING 0x014C
#define CB_SELECTSTRING 0x014D
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_SETITEMHEIGHT 0x0153
#define CB_FINDSTRINGEXACT 0x0158
#define CB_GETDROPPEDSTATE 0x0157
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9

// ---- controls: list box -----------------------------------------------------------
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_MULTIPLESEL 0x0008L
#define LBS_OWNERDRAWFIXED 0x0010L
#define LBS_HASSTRINGS 0x0040L
#define LBS_EXTENDEDSEL 0x0800L
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)
#define LB_ADDSTRING 0x0180
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_RESETCONTENT 0x0184
#define LB_SETSEL 0x0185
#define LB_SETCURSEL 0x0186
#define LB_GETSEL 0x0187
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_SELECTSTRING 0x018C
#define LB_GETTOPINDEX 0x018E
#define LB_FINDSTRING 0x018F
#define LB_GETSELCOUNT 0x0190
#define LB_GETSELITEMS 0x0191
#define LB_SETTOPINDEX 0x0197
#define LB_SETTABSTOPS 0x0192
#define LB_SETCARETINDEX 0x019E
#define LB_GETCARETINDEX 0x019F
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_SETITEMHEIGHT 0x01A0
#define LB_FINDSTRINGEXACT 0x01A2
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

// ---- common controls: trackbar, up-down, tool tips ------------------------------------
#define TRACKBAR_CLASSA "msctls_trackbar32"
#define UPDOWN_CLASSA "msctls_updown32"
#define TOOLTIPS_CLASSA "tooltips_class32"
#define TBS_AUTOTICKS 0x0001
#define TBS_VERT 0x0002
#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_SETTIC (WM_USER + 4)
#define TBM_SETPOS (WM_USER + 5)
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23)
#define TBM_GETLINESIZE (WM_USER + 24)
#define TBM_SETTICFREQ (WM_USER + 20)
#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT 0x0004
#define UDS_AUTOBUDDY 0x0010
#define UDS_ARROWKEYS 0x0020
#define UDS_NOTHOUSANDS 0x0080
#define UDM_SETRANGE (WM_USER + 101)
#define UDM_GETRANGE (WM_USER + 102)
#define UDM_SETPOS (WM_USER + 103)
#define UDM_GETPOS (WM_USER + 104)
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)
#define UDN_FIRST (0U - 721U)
#define UDN_DELTAPOS (UDN_FIRST - 1)

#define TTS_ALWAYSTIP 0x01
#define TTF_IDISHWND 0x0001
#define TTF_CENTERTIP 0x0002
#define TTF_SUBCLASS 0x0010
#define TTM_ACTIVATE (WM_USER + 1)
#define TTM_SETDELAYTIME (WM_USER + 3)
#define TTM_RELAYEVENT (WM_USER + 7)
#define TTM_GETTOOLCOUNT (WM_USER + 13)
#define TTM_SETMAXTIPWIDTH (WM_USER + 24)
#define TTM_ADDTOOLW (WM_USER + 50)
#define TTM_DELTOOLW (WM_USER + 51)
#define TTM_UPDATETIPTEXTW (WM_USER + 57)
#define TTN_FIRST (0U - 520U)
#define TTN_GETDISPINFOW (TTN_FIRST - 10)
#define TTN_NEEDTEXTW TTN_GETDISPINFOW
#define LPSTR_TEXTCALLBACKW ((LPWSTR)(LONG_PTR)-1)

// ---- notification records ----------------------------------------------------------
typedef struct tagNMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
} NMHDR, *LPNMHDR;
WIN32_LAYOUT_ASSERT(sizeof(NMHDR) == 12);

typedef struct _NM_UPDOWN {
    NMHDR hdr;
    int iPos;
    int iDelta;
} NMUPDOWN, *LPNMUPDOWN;

typedef struct tagTOOLINFOW {
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;
    UINT_PTR uId;
    RECT rect;
    HINSTANCE hinst;
    LPWSTR lpszText;
    LPARAM lParam;
} TOOLINFOW, *LPTOOLINFOW;
WIN32_LAYOUT_ASSERT(sizeof(TOOLINFOW) == 44);

typedef struct tagNMTTDISPINFOW {
    NMHDR hdr;
    LPWSTR lpszText;
    WCHAR szText[80];
    HINSTANCE hinst;
    UINT uFlags;
    LPARAM lParam;
} NMTTDISPINFOW, *LPNMTTDISPINFOW;
typedef NMTTDISPINFOW TOOLTIPTEXTW;

typedef struct tagHELPINFO {
    UINT cbSize;
    int iContextType;
    int iCtrlId;
    HANDLE hItemHandle;
    DWORD_PTR dwContextId;
    POINT MousePos;
} HELPINFO, *LPHELPINFO;
WIN32_LAYOUT_ASSERT(sizeof(HELPINFO) == 28);
#define HELPINFO_WINDOW 0x0001

typedef struct tagDRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
} DRAWITEMSTRUCT, *LPDRAWITEMSTRUCT;
WIN32_LAYOUT_ASSERT(sizeof(DRAWITEMSTRUCT) == 48);
typedef struct tagMEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    ULONG_PTR itemData;
} MEASUREITEMSTRUCT, *LPMEASUREITEMSTRUCT;
#define ODT_MENU 1
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4
#define ODT_STATIC 5
#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004
#define ODS_SELECTED 0x0001
#define ODS_DISABLED 0x0004
#define ODS_FOCUS 0x0010

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *PMSG, *LPMSG;
WIN32_LAYOUT_ASSERT(sizeof(MSG) == 28);

typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
} PAINTSTRUCT, *LPPAINTSTRUCT;
WIN32_LAYOUT_ASSERT(sizeof(PAINTSTRUCT) == 64);

typedef struct tagWNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
} WNDCLASSA;
typedef struct tagWNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
} WNDCLASSW;

// ---- dialog templates ---------------------------------------------------------------
// A dialog template is a declarative list of controls. As a resource of type
// RT_DIALOG its data is a DLGTEMPLATE record (texts in UTF-8); the
// *Indirect* calls take the record itself.
typedef struct DelvoDialogItem {
    LPCSTR className;   // "button", "edit", "static", "combobox", "listbox", TRACKBAR_CLASSA ...
    LPCSTR text;
    WORD id;
    DWORD style;        // WS_CHILD is implied
    SHORT x, y, cx, cy; // dialog units
} DLGITEMTEMPLATE;

#define DELVO_DLG_MAGIC 0x544C4744u   // "DGLT"
typedef struct DelvoDialogTemplate {
    DWORD magic;        // DELVO_DLG_MAGIC
    DWORD style;
    DWORD exStyle;
    SHORT x, y, cx, cy;
    LPCSTR caption;
    LPCSTR fontName;
    WORD fontSize;
    const DLGITEMTEMPLATE* items;
    WORD itemCount;
} DLGTEMPLATE;
typedef const DLGTEMPLATE* LPCDLGTEMPLATEA;
typedef const DLGTEMPLATE* LPCDLGTEMPLATEW;

// ---- windows ------------------------------------------------------------------------
WINBASEAPI ATOM WINAPI RegisterClassA(const WNDCLASSA* wc);
WINBASEAPI ATOM WINAPI RegisterClassW(const WNDCLASSW* wc);
WINBASEAPI BOOL WINAPI UnregisterClassA(LPCSTR name, HINSTANCE hInstance);
WINBASEAPI HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                                       int cx, int cy, HWND parent, HMENU menuOrId, HINSTANCE hInstance, LPVOID param);
WINBASEAPI HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                                       int y, int cx, int cy, HWND parent, HMENU menuOrId, HINSTANCE hInstance,
                                       LPVOID param);
#define CreateWindowA(c, n, s, x, y, w, h, p, m, i, a) CreateWindowExA(0, c, n, s, x, y, w, h, p, m, i, a)
#define CreateWindowW(c, n, s, x, y, w, h, p, m, i, a) CreateWindowExW(0, c, n, s, x, y, w, h, p, m, i, a)
WINBASEAPI BOOL WINAPI DestroyWindow(HWND hWnd);
WINBASEAPI BOOL WINAPI IsWindow(HWND hWnd);
WINBASEAPI HWND WINAPI GetParent(HWND hWnd);
WINBASEAPI HWND WINAPI SetParent(HWND hWnd, HWND parent);
#define GW_HWNDFIRST 0
#define GW_HWNDNEXT 2
#define GW_OWNER 4
#define GW_CHILD 5
WINBASEAPI HWND WINAPI GetWindow(HWND hWnd, UINT cmd);
WINBASEAPI HWND WINAPI GetDlgItem(HWND hDlg, int id);
WINBASEAPI int WINAPI GetDlgCtrlID(HWND hWnd);
WINBASEAPI int WINAPI GetClassNameA(HWND hWnd, LPSTR buf, int cch);
WINBASEAPI int WINAPI GetClassNameW(HWND hWnd, LPWSTR buf, int cch);
typedef BOOL (*WNDENUMPROC)(HWND hWnd, LPARAM lParam);
// Every child and grandchild of hWnd, in creation order; FALSE when proc stopped it.
WINBASEAPI BOOL WINAPI EnumChildWindows(HWND hWnd, WNDENUMPROC proc, LPARAM lParam);
WINBASEAPI BOOL WINAPI IsChild(HWND parent, HWND hWnd);
WINBASEAPI BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR text);
WINBASEAPI BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR text);
WINBASEAPI int WINAPI GetWindowTextA(HWND hWnd, LPSTR buf, int cch);
WINBASEAPI int WINAPI GetWindowTextW(HWND hWnd, LPWSTR buf, int cch);
WINBASEAPI int WINAPI GetWindowTextLengthA(HWND hWnd);
WINBASEAPI int WINAPI GetWindowTextLengthW(HWND hWnd);
WINBASEAPI LONG WINAPI GetWindowLongA(HWND hWnd, int index);
WINBASEAPI LONG WINAPI GetWindowLongW(HWND hWnd, int index);
WINBASEAPI LONG WINAPI SetWindowLongA(HWND hWnd, int index, LONG value);
WINBASEAPI LONG WINAPI SetWindowLongW(HWND hWnd, int index, LONG value);
// The Ptr forms read and write pointer-sized values (window procedures,
// instance handles, pointers kept in user data or in a class's extra bytes).
WINBASEAPI LONG_PTR WINAPI GetWindowLongPtrA(HWND hWnd, int index);
WINBASEAPI LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int index);
WINBASEAPI LONG_PTR WINAPI SetWindowLongPtrA(HWND hWnd, int index, LONG_PTR value);
WINBASEAPI LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int index, LONG_PTR value);
#define GWLP_USERDATA GWL_USERDATA
#define GWLP_WNDPROC GWL_WNDPROC
#define GWLP_HINSTANCE GWL_HINSTANCE
#define GWLP_HWNDPARENT GWL_HWNDPARENT
#define GWLP_ID GWL_ID
WINBASEAPI BOOL WINAPI EnableWindow(HWND hWnd, BOOL enable);
WINBASEAPI BOOL WINAPI IsWindowEnabled(HWND hWnd);
WINBASEAPI BOOL WINAPI ShowWindow(HWND hWnd, int cmd);
WINBASEAPI BOOL WINAPI IsWindowVisible(HWND hWnd);
WINBASEAPI BOOL WINAPI IsIconic(HWND hWnd);
WINBASEAPI BOOL WINAPI UpdateWindow(HWND hWnd);
WINBASEAPI HWND WINAPI SetFocus(HWND hWnd);
WINBASEAPI HWND WINAPI GetFocus(void);
WINBASEAPI HWND WINAPI GetActiveWindow(void);
WINBASEAPI BOOL WINAPI SetForegroundWindow(HWND hWnd);
WINBASEAPI BOOL WINAPI GetClientRect(HWND hWnd, LPRECT rc);
WINBASEAPI BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT rc);
WINBASEAPI BOOL WINAPI MoveWindow(HWND hWnd, int x, int y, int cx, int cy, BOOL repaint);
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define HWND_TOP ((HWND)0)
#define HWND_TOPMOST ((HWND)-1)
WINBASEAPI BOOL WINAPI SetWindowPos(HWND hWnd, HWND after, int x, int y, int cx, int cy, UINT flags);
WINBASEAPI BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* rc, BOOL erase);
WINBASEAPI BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT rc);
WINBASEAPI HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName);
WINBASEAPI HWND WINAPI FindWindowW(LPCWSTR className, LPCWSTR windowName);
WINBASEAPI DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD processId);

// ---- messages -----------------------------------------------------------------------
WINBASEAPI LRESULT WINAPI SendMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
WINBASEAPI LRESULT WINAPI SendMessageW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001
#define SMTO_ABORTIFHUNG 0x0002
WINBASEAPI LRESULT WINAPI SendMessageTimeoutA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
                                              UINT timeoutMs, DWORD_PTR* result);
WINBASEAPI BOOL WINAPI PostMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
WINBASEAPI BOOL WINAPI PostMessageW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
WINBASEAPI BOOL WINAPI PostThreadMessageA(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
WINBASEAPI void WINAPI PostQuitMessage(int exitCode);
WINBASEAPI BOOL WINAPI GetMessageA(LPMSG msg, HWND hWnd, UINT first, UINT last);
WINBASEAPI BOOL WINAPI GetMessageW(LPMSG msg, HWND hWnd, UINT first, UINT last);
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
WINBASEAPI BOOL WINAPI PeekMessageA(LPMSG msg, HWND hWnd, UINT first, UINT last, UINT remove);
WINBASEAPI BOOL WINAPI PeekMessageW(LPMSG msg, HWND hWnd, UINT first, UINT last, UINT remove);
WINBASEAPI BOOL WINAPI TranslateMessage(const MSG* msg);
WINBASEAPI LRESULT WINAPI DispatchMessageA(const MSG* msg);
WINBASEAPI LRESULT WINAPI DispatchMessageW(const MSG* msg);
WINBASEAPI BOOL WINAPI IsDialogMessageA(HWND hDlg, LPMSG msg);
WINBASEAPI BOOL WINAPI IsDialogMessageW(HWND hDlg, LPMSG msg);
WINBASEAPI LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
WINBASEAPI LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
WINBASEAPI LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
WINBASEAPI LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
WINBASEAPI DWORD WINAPI GetMessagePos(void);
WINBASEAPI LONG WINAPI GetMessageTime(void);

// ---- dialogs --------------------------------------------------------------------------
WINBASEAPI INT_PTR WINAPI DialogBoxParamA(HINSTANCE hInstance, LPCSTR templateName, HWND parent, DLGPROC proc,
                                          LPARAM initParam);
WINBASEAPI INT_PTR WINAPI DialogBoxParamW(HINSTANCE hInstance, LPCWSTR templateName, HWND parent, DLGPROC proc,
                                          LPARAM initParam);
WINBASEAPI INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA tmpl, HWND parent,
                                                  DLGPROC proc, LPARAM initParam);
WINBASEAPI INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW tmpl, HWND parent,
                                                  DLGPROC proc, LPARAM initParam);
#define DialogBoxA(i, t, p, f) DialogBoxParamA(i, t, p, f, 0)
#define DialogBoxW(i, t, p, f) DialogBoxParamW(i, t, p, f, 0)
WINBASEAPI HWND WINAPI CreateDialogParamA(HINSTANCE hInstance, LPCSTR templateName, HWND parent, DLGPROC proc,
                                          LPARAM initParam);
WINBASEAPI HWND WINAPI CreateDialogParamW(HINSTANCE hInstance, LPCWSTR templateName, HWND parent, DLGPROC proc,
                                          LPARAM initParam);
WINBASEAPI HWND WINAPI CreateDialogIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA tmpl, HWND parent,
                                                  DLGPROC proc, LPARAM initParam);
WINBASEAPI HWND WINAPI CreateDialogIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW tmpl, HWND parent,
                                                  DLGPROC proc, LPARAM initParam);
WINBASEAPI BOOL WINAPI EndDialog(HWND hDlg, INT_PTR result);
WINBASEAPI LRESULT WINAPI DefDlgProcA(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
WINBASEAPI LRESULT WINAPI DefDlgProcW(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
WINBASEAPI LRESULT WINAPI SendDlgItemMessageA(HWND hDlg, int id, UINT msg, WPARAM wParam, LPARAM lParam);
WINBASEAPI LRESULT WINAPI SendDlgItemMessageW(HWND hDlg, int id, UINT msg, WPARAM wParam, LPARAM lParam);
WINBASEAPI BOOL WINAPI SetDlgItemTextA(HWND hDlg, int id, LPCSTR text);
WINBASEAPI BOOL WINAPI SetDlgItemTextW(HWND hDlg, int id, LPCWSTR text);
WINBASEAPI UINT WINAPI GetDlgItemTextA(HWND hDlg, int id, LPSTR buf, int cch);
WINBASEAPI UINT WINAPI GetDlgItemTextW(HWND hDlg, int id, LPWSTR buf, int cch);
WINBASEAPI BOOL WINAPI SetDlgItemInt(HWND hDlg, int id, UINT value, BOOL isSigned);
WINBASEAPI UINT WINAPI GetDlgItemInt(HWND hDlg, int id, BOOL* translated, BOOL isSigned);
WINBASEAPI BOOL WINAPI CheckDlgButton(HWND hDlg, int id, UINT check);
WINBASEAPI UINT WINAPI IsDlgButtonChecked(HWND hDlg, int id);
WINBASEAPI BOOL WINAPI CheckRadioButton(HWND hDlg, int first, int last, int check);

// ---- menus (the system menu of a dialog) ---------------------------------------------
#define MF_STRING 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_SEPARATOR 0x00000800L
#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L
WINBASEAPI HMENU WINAPI GetSystemMenu(HWND hWnd, BOOL revert);
WINBASEAPI BOOL WINAPI AppendMenuA(HMENU hMenu, UINT flags, UINT_PTR id, LPCSTR text);
WINBASEAPI int WINAPI GetMenuItemCount(HMENU hMenu);
WINBASEAPI UINT WINAPI GetMenuItemID(HMENU hMenu, int pos);
WINBASEAPI int WINAPI GetMenuStringA(HMENU hMenu, UINT item, LPSTR buf, int cch, UINT flags);

// ---- icons, cursors, painting ----------------------------------------------------------
#define RT_GROUP_ICON MAKEINTRESOURCEA(14)
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_WAIT MAKEINTRESOURCEA(32514)
WINBASEAPI HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR name);
WINBASEAPI HICON WINAPI LoadIconW(HINSTANCE hInstance, LPCWSTR name);
WINBASEAPI HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR name);
WINBASEAPI HCURSOR WINAPI SetCursor(HCURSOR cursor);
WINBASEAPI BOOL WINAPI DestroyIcon(HICON icon);
WINBASEAPI BOOL WINAPI DrawIcon(HDC hdc, int x, int y, HICON icon);
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXSMICON 49
#define SM_CYSMICON 50
WINBASEAPI int WINAPI GetSystemMetrics(int index);
WINBASEAPI HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT ps);
WINBASEAPI BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* ps);
WINBASEAPI HDC WINAPI GetDC(HWND hWnd);
WINBASEAPI int WINAPI ReleaseDC(HWND hWnd, HDC hdc);
WINBASEAPI BOOL WINAPI MessageBeep(UINT type);

// ---- timers ----------------------------------------------------------------------------
WINBASEAPI UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
WINBASEAPI BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR id);

// ---- message boxes and help ---------------------------------------------------------------
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONHAND 0x00000010L
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_DEFMASK 0x00000F00L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_TOPMOST 0x00040000L
WINBASEAPI int WINAPI MessageBoxA(HWND hWnd, LPCSTR text, LPCSTR caption, UINT type);
WINBASEAPI int WINAPI MessageBoxW(HWND hWnd, LPCWSTR text, LPCWSTR caption, UINT type);

#define HELP_CONTEXT 0x0001L
#define HELP_QUIT 0x0002L
#define HELP_INDEX 0x0003L
#define HELP_CONTENTS 0x0003L
#define HELP_CONTEXTMENU 0x000AL
#define HELP_FINDER 0x000BL
#define HELP_WM_HELP 0x000CL
WINBASEAPI BOOL WINAPI WinHelpA(HWND hWnd, LPCSTR file, UINT command, ULONG_PTR data);
WINBASEAPI BOOL WINAPI WinHelpW(HWND hWnd, LPCWSTR file, UINT command, ULONG_PTR data);

// ---- hooks -------------------------------------------------------------------------------
#define WH_GETMESSAGE 3
#define WH_CALLWNDPROC 4
#define WH_KEYBOARD 2
#define WH_MOUSE 7
#define HC_ACTION 0
WINBASEAPI HHOOK WINAPI SetWindowsHookExA(int idHook, HOOKPROC proc, HINSTANCE hmod, DWORD threadId);
WINBASEAPI HHOOK WINAPI SetWindowsHookExW(int idHook, HOOKPROC proc, HINSTANCE hmod, DWORD threadId);
WINBASEAPI BOOL WINAPI UnhookWindowsHookEx(HHOOK hook);
WINBASEAPI LRESULT WINAPI CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

// ---- common controls ------------------------------------------------------------------------
typedef struct tagINITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
} INITCOMMONCONTROLSEX, *LPINITCOMMONCONTROLSEX;
WINBASEAPI void WINAPI InitCommonControls(void);
WINBASEAPI BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc);

// ==== The headless layer's own controls for programs and tests ================================
// Message boxes: answers are taken from a per-process script, first in
// first out; with none scripted the box answers its default button. Every
// box is recorded.
typedef struct DelvoMessageBoxRecord {
    HWND owner;
    char text[512];     // UTF-8
    char caption[128];  // UTF-8
    UINT type;
    int answer;
} DelvoMessageBoxRecord;
WINBASEAPI void DelvoScriptMessageBox(int answer);
WINBASEAPI DWORD DelvoMessageBoxCount(void);
WINBASEAPI BOOL DelvoGetMessageBox(DWORD index, DelvoMessageBoxRecord* out);
WINBASEAPI void DelvoClearMessageBoxes(void);   // forgets records and unused answers
// A program's own answerer (a terminal that asks the person): called for a
// box no scripted answer is left for; null restores the default button.
typedef int (*DelvoMessageBoxAnswerer)(const DelvoMessageBoxRecord* box, void* context);
WINBASEAPI void DelvoSetMessageBoxAnswerer(DelvoMessageBoxAnswerer answerer, void* context);

// Help calls are recorded.
typedef struct DelvoHelpRecord {
    HWND hwnd;
    char file[260];     // UTF-8
    UINT command;
    ULONG_PTR data;
} DelvoHelpRecord;
WINBASEAPI DWORD DelvoHelpCount(void);
WINBASEAPI BOOL DelvoGetHelp(DWORD index, DelvoHelpRecord* out);
WINBASEAPI void DelvoClearHelp(void);

// The clock of timers and GetMessageTime. Virtual (the default): it moves
// only when DelvoAdvanceClock is called, or when a modal loop or GetMessage
// has nothing else to do and a timer is waiting (time "passes" to that
// timer). Real: GetTickCount.
WINBASEAPI void DelvoUseRealClock(BOOL real);
WINBASEAPI DWORD DelvoClockNow(void);
// Moves the virtual clock and posts WM_TIMER (or queues the timer
// procedure) for every timer of this thread that fell due.
WINBASEAPI void DelvoAdvanceClock(DWORD ms);
// Number of live timers of a window (0 = none).
WINBASEAPI DWORD DelvoTimerCount(HWND hWnd);

// Called by a modal loop or a blocking GetMessage of this thread when its
// queue is empty: how a test acts "as a person" while a dialog is up. The
// hook answers TRUE when it did something. When nothing can bring a
// message (no hook action, no timer, no other process), the modal loop
// ends with -1 rather than waiting for ever; GetMessage likewise answers -1
// (ERROR_TIMEOUT) once no other thread has posted for 200 ms.
typedef BOOL (*DelvoIdleHook)(void* context);
WINBASEAPI void DelvoSetIdleHook(DelvoIdleHook hook, void* context);

// Tool tips: shows the tip of a tool as a pointer resting on it would,
// asking the owner with TTN_NEEDTEXTW where the tool's text is a callback;
// the text it would show is copied (UTF-8). FALSE when there is no such tool.
WINBASEAPI BOOL DelvoShowToolTip(HWND tooltip, HWND toolWindow, UINT_PTR toolId, LPSTR text, int cch);

// Paints a window and its children as a display would: the control-colour
// messages go to each control's parent (WM_CTLCOLORDLG to a dialog itself),
// owner-drawn buttons and statics and every row of an owner-drawn list or
// combo box are drawn through WM_DRAWITEM to the parent, and windows of
// registered classes get WM_PAINT. Hidden windows are skipped. Returns the
// number of messages sent.
WINBASEAPI int DelvoPaintWindow(HWND hWnd);

// Windows of other processes. A process that serves them (a program other
// processes find by title and send messages to) says so once; from then on
// its top-level windows are listed in the user's private runtime folder
// (mode 0700) and its message loops answer other processes' messages.
// FindWindow sees other processes' windows either way.
WINBASEAPI void DelvoServeOtherProcesses(BOOL serve);
// The runtime folder is private to the user. A cross-process SendMessage waits at most this long for its
// answer (default 10000 ms) and returns 0 with ERROR_TIMEOUT after that.
WINBASEAPI void DelvoSetCrossProcessTimeout(DWORD ms);
// Services requests from other processes for this thread's windows, waiting
// at most timeoutMs for one to arrive; returns the number serviced.
WINBASEAPI int DelvoServiceCrossProcess(DWORD timeoutMs);
// The window another process (processId) serves under the handle it gave
// out, as a handle of this process; NULL when that process serves no such
// window. Handles are numbered per process, so the owner must be named.
WINBASEAPI HWND DelvoFindWindowOfProcess(DWORD processId, DWORD handle);
// The process that posted the message GetMessage or PeekMessage (removing)
// last took on this thread: 0 when it came from this process.
WINBASEAPI DWORD DelvoMessageSenderProcess(void);

#ifndef ERROR_TIMEOUT
#define ERROR_TIMEOUT 1460
#endif
#ifndef ERROR_INVALID_WINDOW_HANDLE
#define ERROR_INVALID_WINDOW_HANDLE 1400
#endif
#ifndef ERROR_CANNOT_FIND_WND_CLASS
#define ERROR_CANNOT_FIND_WND_CLASS 1407
#endif
#ifndef ERROR_RESOURCE_NAME_NOT_FOUND
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814
#endif
