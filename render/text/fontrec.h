// The device-font table of a device instance: one record per resident or
// font-card face, filled at enable from the model's font resources.
#pragma once
#include <windows.h>
#include "win/ddifont.h"

#pragma pack(push, 1)
struct NVDEVFONT {
    DWORD iFace;          // 1-based face number
    WORD wCheckFlags;
    WORD wPfmId;          // metrics resource (520)
    WORD wCttId;          // code translation table (521), 0 none, 20 Shift-JIS
    WORD wPad1;
    DWORD bVertical;      // vertical-writing twin
    DWORD ulMaxHeight;    // dots at the model's base vertical resolution
    WORD wIfiId;          // engine metrics resource (522)
    WORD wPad2;
    IFIMETRICS* pIfiMetrics;
    WORD cbSelect;
    BYTE ajSelect[102];
};
#pragma pack(pop)
// Held in the device instance only, so the engine-metrics pointer keeps its
// natural size; the 32-bit layout is the one the device-font Parts give.
static_assert(offsetof(NVDEVFONT, pIfiMetrics) == 24);
WIN32_LAYOUT_ASSERT(sizeof(NVDEVFONT) == 132 && offsetof(NVDEVFONT, ajSelect) == 30);

#define NV_MAX_DEVFONTS 100
#define NV_DBCS_CODEPAGE 0xFFFF   // no code page or character set equals it
