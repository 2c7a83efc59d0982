// Text stamps: where the stamp text goes in the stamp area and the commands
// that print it, character by character, in a device font.
#pragma once
#include <windows.h>
#include "channel.h"
#include "common/devmode.h"

// What the stamp needs of the device font's metrics.
struct NVStampFont {
    LONG lAvgWidth;     // average character width, font units
    LONG lPixHeight;    // pixel height, font units
    BOOL bFixed;        // fixed pitch: every advance is the average width
    BYTE chFirst, chLast, chDefault;
    const WORD* pWidths;  // widths from chFirst on (proportional fonts)
    WORD cWidths;         // entries of pWidths
};

// Start point (baseline) of a text stamp of width w, pixel height h and
// ascent a (font units) in an area of W x H dots. FALSE for a position
// outside 0-4 or an unmeasurable text; ratio gets the scale in thousandths.
BOOL NVStampTextPlace(const NVStampMark& mark, LONG W, LONG H, LONG w, LONG h, LONG a, DWORD* ratio,
                      LONG* x, LONG* y);
// Angle, outline, density and tone of the stamp text (after the font's
// select command).
void NVStampTextAttrs(NVCHNL* ch, SHORT angle, WORD density, BOOL toneTwo);
// Character size and each character at its position. Control bytes of the
// text (0x00-0x1F) are not page-language text and are left out.
void _OutStringChars(NVCHNL* ch, const NVStampFont& font, LPCSTR text, LONG x, LONG y, SHORT angle,
                     DWORD ratio);
