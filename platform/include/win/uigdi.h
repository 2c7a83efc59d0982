// Drawing for windows: window device contexts, stock objects, system
// colours, bitmaps from resources, image lists and the screen's font list.
// A window's DC is a memory DC over a small 32-bit raster of the window's
// client size that outlives the DC, so what a dialog draws can be read back
// and composed into a picture of the window; its calls are also
// recorded (fills, text, images) for tests that check what was drawn where.
// Text on a window DC is measured in one fixed cell and recorded, not
// rasterised.
#pragma once
#include "win/types.h"
#include "win/user.h"
#include "win/winddi.h"
#include "win/gditext.h"
#include "win/dib.h"
#include "win/syscolor.h"

// ---- stock objects and system colours ----------------------------------------------
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17
WINBASEAPI HGDIOBJ WINAPI GetStockObject(int i);

WINBASEAPI HBRUSH WINAPI GetSysColorBrush(int index);
// A brush of (HBRUSH)(COLOR_x + 1) stands for that system colour.
WINBASEAPI int WINAPI FillRect(HDC hdc, const RECT* rc, HBRUSH brush);
WINBASEAPI int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);

// ---- bitmaps --------------------------------------------------------------------------
typedef struct tagBITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
} BITMAP, *LPBITMAP;
// A resource of type RT_BITMAP: a BITMAPINFOHEADER, its colour table and
// the bits (a .bmp file less its 14-byte file header).
WINBASEAPI HBITMAP WINAPI LoadBitmapW(HINSTANCE hInstance, LPCWSTR name);
WINBASEAPI HBITMAP WINAPI LoadBitmapA(HINSTANCE hInstance, LPCSTR name);
// For a bitmap: fills BITMAP; the bytes written.
WINBASEAPI int WINAPI GetObjectW(HGDIOBJ h, int size, LPVOID out);
// A display bitmap (32 bits); for a memory DC made compatible with a
// printer DC, one of the format of the bitmap it holds (1 bit at first).
WINBASEAPI HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy);

// ---- image lists ------------------------------------------------------------------------
struct _IMAGELIST;
typedef struct _IMAGELIST* HIMAGELIST;
#define ILC_MASK 0x0001
#define ILC_COLOR 0x0000
#define ILC_COLOR4 0x0004
#define ILC_COLOR8 0x0008
#define ILC_COLOR24 0x0018
#define ILC_COLOR32 0x0020
#define ILD_NORMAL 0x0000
#define ILD_TRANSPARENT 0x0001
#define CLR_NONE 0xFFFFFFFFL
#define CLR_DEFAULT 0xFF000000L
WINBASEAPI HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
WINBASEAPI BOOL WINAPI ImageList_Destroy(HIMAGELIST himl);
// Adds the images of hbmImage (its width / cx of them); the first new index or -1.
WINBASEAPI int WINAPI ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask);
// Adds the images of hbmImage with a mask set where a pixel is exactly
// crMask; the first new index or -1.
WINBASEAPI int WINAPI ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask);
WINBASEAPI int WINAPI ImageList_GetImageCount(HIMAGELIST himl);
WINBASEAPI COLORREF WINAPI ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk);
WINBASEAPI COLORREF WINAPI ImageList_GetBkColor(HIMAGELIST himl);
WINBASEAPI BOOL WINAPI ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy);
// ILD_TRANSPARENT on a list with masks: where the image's mask is set the
// destination stays; otherwise the image is copied whole.
WINBASEAPI BOOL WINAPI ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle);

// ---- the screen's fonts -------------------------------------------------------------------
// Every face of the screen's font list (lpszFace null), or the faces of that
// name; the last value proc returned.
WINBASEAPI int WINAPI EnumFontsW(HDC hdc, LPCWSTR lpszFace, FONTENUMPROCW proc, LPARAM lParam);

// ==== The headless layer's own calls =========================================================
// The screen's font list: faces in order, each with its kind
// (TRUETYPE_FONTTYPE, RASTER_FONTTYPE, DEVICE_FONTTYPE). A count of 0 restores the default
// list (a few TrueType faces, their vertical "@" forms and one raster face).
typedef struct DelvoFontFace {
    const char* face;   // UTF-8
    DWORD type;
} DelvoFontFace;
WINBASEAPI void DelvoSetScreenFonts(const DelvoFontFace* faces, DWORD count);

// What was drawn on window DCs.
#define DELVO_DC_FILL 1    // rc, color (CLR_INVALID for a brush of unknown colour)
#define DELVO_DC_TEXT 2    // rc = the text's cells from (x, y), text
#define DELVO_DC_IMAGE 3   // rc, index = the image, list = the image list
#define DELVO_DC_BLT 4     // rc
typedef struct DelvoDcRecord {
    HWND hwnd;
    UINT kind;
    RECT rc;
    COLORREF color;
    int index;
    HIMAGELIST list;
    char text[256];     // UTF-8
    LOGFONTW font;      // text: the font selected (all zero for the DC's default font)
} DelvoDcRecord;
WINBASEAPI DWORD DelvoWindowDcCount(void);
WINBASEAPI BOOL DelvoGetWindowDcRecord(DWORD index, DelvoDcRecord* out);
WINBASEAPI void DelvoClearWindowDcRecords(void);
// What a window shows: the raster its DCs leave behind. A window's DC starts
// from what the last one left (white at first) and keeps its pixels when
// released. Pixels are COLORREFs, top row first; pixels may be null to ask
// the size only. FALSE for a window never drawn on, or count too small.
WINBASEAPI BOOL DelvoGetWindowRaster(HWND hwnd, int* cx, int* cy, COLORREF* pixels, DWORD count);
// The client area as the screen would show it: the window's raster (the
// button face where it was never drawn on) with the rasters of its visible
// children laid over it at their places, children before grandchildren.
WINBASEAPI BOOL DelvoComposeWindow(HWND hwnd, int* cx, int* cy, COLORREF* pixels, DWORD count);
// The window's raster (DelvoGetWindowRaster) as a PNG file; FALSE for a
// window never drawn on or a file that cannot be written.
WINBASEAPI BOOL DelvoWriteWindowPng(HWND hwnd, LPCSTR path);
// The fixed text cell of window DCs. A font selected with a height of its
// own sets the cell instead: that height (its absolute value), and its
// width, or half the height when the width is 0.
#define DELVO_WINDOW_CELL_WIDTH 6
#define DELVO_WINDOW_CELL_HEIGHT 13

// Used by the text calls: TRUE when hdc is a window DC (the call was recorded
// or answered from the fixed cell).
WINBASEAPI BOOL DelvoWindowDcText(HDC hdc, int x, int y, LPCWSTR text, int count);
WINBASEAPI BOOL DelvoWindowDcMetrics(HDC hdc, LPTEXTMETRICW tm);
