// The system's display colours (the classic scheme) and the display's
// depth and palette support, which are settings of the platform.
#pragma once
#include "win/types.h"

#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_BTNFACE 15
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_BTNSHADOW 16
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22

// 0x00BBGGRR; 0 for an index the scheme does not have.
WINBASEAPI DWORD WINAPI GetSysColor(int index);

// The display: bits per pixel (default 8) and whether it takes logical
// palettes (default yes). Environment DELVO_DISPLAY_BPP and
// DELVO_DISPLAY_PALETTE (0 or 1) set them at start; tests set them here.
WINBASEAPI int DelvoDisplayBitsPerPixel(void);
WINBASEAPI BOOL DelvoDisplayHasPalette(void);
WINBASEAPI void DelvoSetDisplay(int bitsPerPixel, BOOL palette);
// The screen's size in pixels (GetSystemMetrics SM_CXSCREEN, SM_CYSCREEN):
// 1024 x 768 unless DELVO_SCREEN ("WIDTHxHEIGHT") or DelvoSetScreenSize says
// otherwise; a size of 0 x 0 goes back to that.
WINBASEAPI int DelvoScreenWidth(void);
WINBASEAPI int DelvoScreenHeight(void);
WINBASEAPI void DelvoSetScreenSize(int width, int height);
