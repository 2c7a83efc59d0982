// Text on a printer device context (fonts, text output, metrics and the
// device's font list) and the engine's own text output.
#pragma once
#include "win/winddi.h"
#include "win/ddifont.h"

// ---- the engine's text output, for what a driver hands back ---------------
// Draws the glyph bitmaps of the string (and the opaque and extra
// rectangles) on the surface: a bitmap directly, a device surface through
// the driver's DrvCopyBits read-back. Device fonts have no bitmaps here:
// FALSE.
WINBASEAPI BOOL WINAPI EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                                  RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                                  ULONG mix);

// ---- the application side -------------------------------------------------
#define FW_NORMAL 400
#define FW_BOLD 700
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define HANGEUL_CHARSET 129
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136
// The charsets whose faces pair single-byte characters with double-byte ones.
inline bool DelvoDoubleByteCharset(unsigned cs) {
    return cs == SHIFTJIS_CHARSET || cs == HANGEUL_CHARSET || cs == GB2312_CHARSET || cs == CHINESEBIG5_CHARSET;
}
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2

// SetTextAlign: the reference point's place on the text
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define GDI_ERROR 0xFFFFFFFFu
#define CLR_INVALID 0xFFFFFFFFu

// ExtTextOutW options
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004

typedef struct tagTEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
} TEXTMETRICW, *LPTEXTMETRICW;
static_assert(sizeof(TEXTMETRICW) == 60 && offsetof(TEXTMETRICW, tmFirstChar) == 44);

// tmPitchAndFamily bits
#define TMPF_FIXED_PITCH 0x01  // set for a variable-pitch font
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04
#define TMPF_DEVICE 0x08

typedef struct tagNEWTEXTMETRICW {
    TEXTMETRICW tm;
    DWORD ntmFlags;
    UINT ntmSizeEM;
    UINT ntmCellHeight;
    UINT ntmAvgWidth;
} NEWTEXTMETRICW;

typedef struct tagFONTSIGNATURE {
    DWORD fsUsb[4];
    DWORD fsCsb[2];
} FONTSIGNATURE;

typedef struct tagNEWTEXTMETRICEXW {
    NEWTEXTMETRICW ntmTm;
    FONTSIGNATURE ntmFontSig;
} NEWTEXTMETRICEXW;
static_assert(sizeof(NEWTEXTMETRICEXW) == 100);

#define LF_FULLFACESIZE 64
typedef struct tagENUMLOGFONTEXW {
    LOGFONTW elfLogFont;
    WCHAR elfFullName[LF_FULLFACESIZE];
    WCHAR elfStyle[LF_FACESIZE];
    WCHAR elfScript[LF_FACESIZE];
} ENUMLOGFONTEXW;
static_assert(sizeof(ENUMLOGFONTEXW) == 348);

// FontType of the enumeration
#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004

// Called with an ENUMLOGFONTEXW and a NEWTEXTMETRICEXW; 0 stops the listing.
typedef int (*FONTENUMPROCW)(const LOGFONTW* lpelfe, const TEXTMETRICW* lpntme, DWORD FontType, LPARAM lParam);

// A font of the logical description: realized at drawing time as the
// device's own face of that name, else as a TrueType face. Heights are
// logical units (negative: the em height, positive: the cell height).
WINBASEAPI HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf);
WINBASEAPI COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
WINBASEAPI UINT WINAPI SetTextAlign(HDC hdc, UINT align);
WINBASEAPI BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c);
// lpDx: the distance from each character's origin to the next, logical units.
WINBASEAPI BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c,
                                   const INT* lpDx);
WINBASEAPI BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl);
WINBASEAPI BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm);
// The advance of each character from iFirst to iLast. A device face that is
// proportional, or fixed-pitch with double-byte characters, is measured by
// the driver's DrvQueryAdvanceWidths when it hooks it; other faces (and a
// driver that cannot answer) by their glyph data.
WINBASEAPI BOOL WINAPI GetCharWidth32W(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer);
#define GetCharWidthW GetCharWidth32W
// Lists the device's fonts: one call per family (an empty lfFaceName), or
// per face of the family named. Answers the last value proc returned.
WINBASEAPI int WINAPI EnumFontFamiliesExW(HDC hdc, LPLOGFONTW lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam,
                                          DWORD dwFlags);

// ---- the ANSI calls ------------------------------------------------------------------
typedef LOGFONT_T<char> LOGFONTA, *LPLOGFONTA;
static_assert(sizeof(LOGFONTA) == 60);
#define OUT_TT_PRECIS 4
#define PROOF_QUALITY 2
// The font of the whole description, the face name taken in the ANSI code
// page (CreateFontIndirectW keeps every field).
WINBASEAPI HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lplf);
// Text in the ANSI code page (lead bytes of a double-byte code page make one
// character with the byte after them).
WINBASEAPI BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c);
WINBASEAPI BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl);
