// Logical palettes and what the display tells a program about its colours.
// The display's depth and whether it takes palettes are settings of the
// layer (win/syscolor.h DelvoSetDisplay); memory and window device contexts
// and the null DC answer GetDeviceCaps for the display.
#pragma once
#include "win/types.h"

typedef struct tagPALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
} PALETTEENTRY, *LPPALETTEENTRY;

typedef struct tagLOGPALETTE {
    WORD palVersion;  // 0x300
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
} LOGPALETTE, *LPLOGPALETTE;

#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04

// A palette of version 0x300 with 1..256 entries; null otherwise.
WINBASEAPI HPALETTE WINAPI CreatePalette(const LOGPALETTE* plpal);
// Selects a palette into a device context; the palette selected before (the
// default palette at first), or null for no DC or no palette.
WINBASEAPI HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hpal, BOOL bForceBackground);
// Maps the selected palette's entries into the system palette: their number
// on a palette display, 0 elsewhere; GDI_ERROR for no DC.
WINBASEAPI UINT WINAPI RealizePalette(HDC hdc);
// Entries start..start + n - 1 into out (out null: the entry count); the
// number copied.
WINBASEAPI UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT start, UINT n, LPPALETTEENTRY out);
// The palette a device context has selected (the default palette when none).
WINBASEAPI HPALETTE DelvoSelectedPalette(HDC hdc);
// The system palette of a palette display: the reserved colours of the
// default palette, half at its start and half at its end, black between.
// Entries start..start + n - 1 into out (out null: the size); the number
// copied; 0 where the display has no palette.
WINBASEAPI UINT WINAPI GetSystemPaletteEntries(HDC hdc, UINT start, UINT n, LPPALETTEENTRY out);
// The index of the palette entry nearest to a colour (the first of equals);
// CLR_INVALID for no palette.
WINBASEAPI UINT WINAPI GetNearestPaletteIndex(HPALETTE hpal, COLORREF color);
// A colour given as an entry of the selected palette.
#define PALETTEINDEX(i) ((COLORREF)(0x01000000 | (DWORD)(WORD)(i)))
// The colour a DC draws for a COLORREF: an entry of its selected palette
// for PALETTEINDEX colours (black past its end), the RGB part otherwise.
WINBASEAPI COLORREF DelvoResolveColor(HDC hdc, COLORREF color);
// DeleteObject deletes palettes too; a palette still selected stays.

// GetDeviceCaps indices the display answers (beside those of win/winddi.h).
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define RASTERCAPS 38
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define RC_BITBLT 0x0001
#define RC_PALETTE 0x0100
#define RC_DI_BITMAP 0x0080
#define RC_STRETCHDIB 0x2000
#define DEFAULT_PALETTE 15
