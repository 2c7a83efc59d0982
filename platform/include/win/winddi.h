// The graphics engine's printer-driver interface (user-mode, the NT 3.51
// engine): the records a graphics driver answers, the surface objects the
// engine hands it, the entry-point indices, the engine services a driver
// calls, and the small device-context API through which programs drive a
// printer driver.
#pragma once
#include "win/types.h"
#include "win/devmode.h"

typedef ULONG FLONG;
typedef LONG FIX;  // 28.4 fixed point
DECLARE_HANDLE(HSURF);
DECLARE_HANDLE(DHSURF);
DECLARE_HANDLE(DHPDEV);
DECLARE_HANDLE(HDEV);
typedef INT_PTR (*PFN)();


typedef struct _DRVFN {
    ULONG iFunc;
    PFN pfn;
} DRVFN, *PDRVFN;

typedef struct tagDRVENABLEDATA {
    ULONG iDriverVersion;
    ULONG c;
    DRVFN* pdrvfn;
} DRVENABLEDATA, *PDRVENABLEDATA;
WIN32_LAYOUT_ASSERT(sizeof(DRVFN) == 8 && sizeof(DRVENABLEDATA) == 12);

typedef struct _CIECHROMA {
    LONG x;
    LONG y;
    LONG Y;
} CIECHROMA;

typedef struct _COLORINFO {
    CIECHROMA Red, Green, Blue, Cyan, Magenta, Yellow, AlignmentWhite;
    LONG RedGamma, GreenGamma, BlueGamma;
    LONG MagentaInCyanDye, YellowInCyanDye, CyanInMagentaDye, YellowInMagentaDye, CyanInYellowDye,
        MagentaInYellowDye;
} COLORINFO, *PCOLORINFO;
static_assert(sizeof(COLORINFO) == 120);

typedef struct _GDIINFO {
    ULONG ulVersion;
    ULONG ulTechnology;
    ULONG ulHorzSize;  // millimetres
    ULONG ulVertSize;
    ULONG ulHorzRes;   // pixels
    ULONG ulVertRes;
    ULONG cBitsPixel;
    ULONG cPlanes;
    ULONG ulNumColors;
    ULONG flRaster;
    ULONG ulLogPixelsX;
    ULONG ulLogPixelsY;
    ULONG flTextCaps;
    ULONG ulDACRed;
    ULONG ulDACGreen;
    ULONG ulDACBlue;
    ULONG ulAspectX;
    ULONG ulAspectY;
    ULONG ulAspectXY;
    LONG xStyleStep;
    LONG yStyleStep;
    LONG denStyleStep;
    POINTL ptlPhysOffset;
    SIZEL szlPhysSize;
    ULONG ulNumPalReg;
    COLORINFO ciDevice;
    ULONG ulDevicePelsDPI;
    ULONG ulPrimaryOrder;
    ULONG ulHTPatternSize;
    ULONG ulHTOutputFormat;
    ULONG flHTFlags;
    ULONG ulVRefresh;
    ULONG ulBltAlignment;
    ULONG ulPanningHorzRes;  // the desktop resolution
    ULONG ulPanningVertRes;
} GDIINFO, *PGDIINFO;
WIN32_LAYOUT_ASSERT(sizeof(GDIINFO) == 264 && offsetof(GDIINFO, ptlPhysOffset) == 88 &&
              offsetof(GDIINFO, ciDevice) == 108 && offsetof(GDIINFO, ulDevicePelsDPI) == 228 &&
              offsetof(GDIINFO, ulHTPatternSize) == 236 && offsetof(GDIINFO, flHTFlags) == 244);

#define LF_FACESIZE 32
// A font's description, for the wide calls (LOGFONTW) and the ANSI ones
// (LOGFONTA, win/gditext.h): the same fields, the face name in the call's
// characters.
template <typename FaceChar>
struct LOGFONT_T {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    FaceChar lfFaceName[LF_FACESIZE];
};
typedef LOGFONT_T<WCHAR> LOGFONTW, *PLOGFONTW, *LPLOGFONTW;
static_assert(sizeof(LOGFONTW) == 92);

typedef struct tagDEVINFO {
    FLONG flGraphicsCaps;
    LOGFONTW lfDefaultFont;
    LOGFONTW lfAnsiVarFont;
    LOGFONTW lfAnsiFixFont;
    ULONG cFonts;
    ULONG iDitherFormat;
    USHORT cxDither;
    USHORT cyDither;
    HPALETTE hpalDefault;
} DEVINFO, *PDEVINFO;
WIN32_LAYOUT_ASSERT(sizeof(DEVINFO) == 296 && offsetof(DEVINFO, cFonts) == 280 && offsetof(DEVINFO, hpalDefault) == 292);

typedef struct _SURFOBJ {
    DHSURF dhsurf;
    HSURF hsurf;
    DHPDEV dhpdev;
    HDEV hdev;
    SIZEL sizlBitmap;
    ULONG cjBits;
    PVOID pvBits;
    PVOID pvScan0;
    LONG lDelta;
    ULONG iUniq;
    ULONG iBitmapFormat;
    USHORT iType;
    USHORT fjBitmap;
} SURFOBJ, *PSURFOBJ;
WIN32_LAYOUT_ASSERT(sizeof(SURFOBJ) == 52 && offsetof(SURFOBJ, iType) == 48);

typedef struct tagCOLORADJUSTMENT {
    WORD caSize;
    WORD caFlags;
    WORD caIlluminantIndex;
    WORD caRedGamma;
    WORD caGreenGamma;
    WORD caBlueGamma;
    WORD caReferenceBlack;
    WORD caReferenceWhite;
    SHORT caContrast;
    SHORT caBrightness;
    SHORT caColorfulness;
    SHORT caRedGreenTint;
} COLORADJUSTMENT, *PCOLORADJUSTMENT;
static_assert(sizeof(COLORADJUSTMENT) == 24);


// Engine versions and the driver version answered.
#define DDI_DRIVER_VERSION_351 0x10002
// The user-mode interface of the later engine (DrvQueryDriverInfo answers 1
// for DRVQUERY_USERMODE).
#define DDI_DRIVER_VERSION_USERMODE 0x20000
// The NT 4.0 engine (kernel-mode drivers): the same number.
#define DDI_DRIVER_VERSION_NT40 0x20000
#define DRVQUERY_USERMODE 1
typedef BOOL (*PFN_DrvQueryDriverInfo)(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded);
#define GDI_DRIVER_VERSION 0x63D

// Entry-point indices of the DRVFN table.
#define INDEX_DrvEnablePDEV 0
#define INDEX_DrvCompletePDEV 1
#define INDEX_DrvDisablePDEV 2
#define INDEX_DrvEnableSurface 3
#define INDEX_DrvDisableSurface 4
#define INDEX_DrvResetPDEV 7
#define INDEX_DrvRealizeBrush 12
#define INDEX_DrvDitherColor 13
#define INDEX_DrvStrokePath 14
#define INDEX_DrvFillPath 15
#define INDEX_DrvStrokeAndFillPath 16
#define INDEX_DrvBitBlt 18
#define INDEX_DrvCopyBits 19
#define INDEX_DrvStretchBlt 20
#define INDEX_DrvTextOut 23
#define INDEX_DrvEscape 24
#define INDEX_DrvQueryFont 26
#define INDEX_DrvQueryFontTree 27
#define INDEX_DrvQueryFontData 28
#define INDEX_DrvSendPage 32
#define INDEX_DrvStartPage 33
#define INDEX_DrvEndDoc 34
#define INDEX_DrvStartDoc 35
#define INDEX_DrvGetGlyphMode 37
#define INDEX_DrvQueryAdvanceWidths 53
#define INDEX_DrvStartBanding 57
#define INDEX_DrvNextBand 58
// Entries of the later engine that the user-mode drivers hook.
#define INDEX_DrvLineTo 31
#define INDEX_DrvStretchBltROP 69
#define INDEX_LAST 89

// Hooks: which drawing calls on a surface reach the driver.
#define HOOK_BITBLT 0x0001
#define HOOK_STRETCHBLT 0x0002
#define HOOK_PLGBLT 0x0004
#define HOOK_TEXTOUT 0x0008
#define HOOK_PAINT 0x0010
#define HOOK_STROKEPATH 0x0020
#define HOOK_FILLPATH 0x0040
#define HOOK_STROKEANDFILLPATH 0x0080
#define HOOK_LINETO 0x0100
#define HOOK_COPYBITS 0x0400
#define HOOK_STRETCHBLTROP 0x2000

// Surface types and bitmap formats.
#define STYPE_BITMAP 0
#define STYPE_DEVICE 1
#define STYPE_JOURNAL 2
#define BMF_1BPP 1
#define BMF_4BPP 2
#define BMF_8BPP 3
#define BMF_16BPP 4
#define BMF_24BPP 5
#define BMF_32BPP 6

// Palette modes.
#define PAL_INDEXED 0x1
#define PAL_BITFIELDS 0x2
#define PAL_RGB 0x4
#define PAL_BGR 0x8

// Technology, capabilities and dither formats of the capability records.
#define DT_RASPRINTER 2
#define GCAPS_BEZIERS 0x00000001
#define GCAPS_GEOMETRICWIDE 0x00000002
#define GCAPS_ALTERNATEFILL 0x00000004
#define GCAPS_WINDINGFILL 0x00000008
#define GCAPS_HALFTONE 0x00000010
#define GCAPS_COLOR_DITHER 0x00000020
#define GCAPS_HORIZSTRIKE 0x00000040
#define GCAPS_VERTSTRIKE 0x00000080
#define GCAPS_OPAQUERECT 0x00000100
#define GCAPS_VECTORFONT 0x00000200
#define GCAPS_MONO_DITHER 0x00000400
// The driver realises the brushes of colours the engine would dither:
// DrvRealizeBrush gets RB_DITHERCOLOR | the RGB colour as its hatch value.
#define GCAPS_DITHERONREALIZE 0x00200000
#define RB_DITHERCOLOR 0x80000000u
#define DCR_HALFTONE 2

// Escapes of DrvEscape / ExtEscape.
#define QUERYESCSUPPORT 8
#define GETPHYSPAGESIZE 12
#define GETPRINTINGOFFSET 13
#define SETCOPYCOUNT 17
#define PASSTHROUGH 19
#define GETTECHNOLOGY 20

// ---- the driver's entry points, as the engine calls them ------------------
typedef BOOL (*PFN_DrvEnableDriver)(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
typedef void (*PFN_DrvDisableDriver)(void);
typedef DHPDEV (*PFN_DrvEnablePDEV)(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns,
                                    ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi,
                                    LPWSTR pwszDataFile, LPWSTR pwszDeviceName, HANDLE hDriver);
typedef void (*PFN_DrvCompletePDEV)(DHPDEV dhpdev, HDEV hdev);
typedef void (*PFN_DrvDisablePDEV)(DHPDEV dhpdev);
typedef HSURF (*PFN_DrvEnableSurface)(DHPDEV dhpdev);
typedef void (*PFN_DrvDisableSurface)(DHPDEV dhpdev);
typedef BOOL (*PFN_DrvResetPDEV)(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
typedef ULONG (*PFN_DrvDitherColor)(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul);
typedef BOOL (*PFN_DrvStartDoc)(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
typedef BOOL (*PFN_DrvEndDoc)(SURFOBJ* pso, FLONG fl);
typedef BOOL (*PFN_DrvStartPage)(SURFOBJ* pso);
typedef BOOL (*PFN_DrvSendPage)(SURFOBJ* pso);
typedef ULONG (*PFN_DrvEscape)(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);

// ---- engine services -----------------------------------------------------
WINBASEAPI HSURF WINAPI EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat);
// Hooks decide which drawing calls on the surface the engine passes to the
// driver of hdev; FALSE for an unknown surface or device.
WINBASEAPI BOOL WINAPI EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks);
WINBASEAPI BOOL WINAPI EngDeleteSurface(HSURF hsurf);
WINBASEAPI SURFOBJ* WINAPI EngLockSurface(HSURF hsurf);
WINBASEAPI void WINAPI EngUnlockSurface(SURFOBJ* pso);
WINBASEAPI HPALETTE WINAPI EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed,
                                            FLONG flGreen, FLONG flBlue);
WINBASEAPI BOOL WINAPI EngDeletePalette(HPALETTE hpal);

// ---- the application side: printer device contexts ------------------------
typedef struct _DOCINFOW {
    int cbSize;
    LPCWSTR lpszDocName;
    LPCWSTR lpszOutput;
    LPCWSTR lpszDatatype;
    DWORD fwType;
} DOCINFOW, *LPDOCINFOW;

#define SP_ERROR (-1)

// A device context of a printer of the spooler: loads the printer's graphics
// driver (DrvEnableDriver, version and answer size checked), enables its
// device and surface. lpszDriver may be null. Null on failure, with the
// last error set.
WINBASEAPI HDC WINAPI CreateDCW(LPCWSTR lpszDriver, LPCWSTR lpszDevice, LPCWSTR lpszOutput, const DEVMODEW* pdm);
WINBASEAPI int WINAPI StartDocW(HDC hdc, const DOCINFOW* pdi);  // job id, or SP_ERROR
WINBASEAPI int WINAPI StartPage(HDC hdc);
WINBASEAPI int WINAPI EndPage(HDC hdc);
WINBASEAPI int WINAPI EndDoc(HDC hdc);
WINBASEAPI int WINAPI AbortDoc(HDC hdc);
// Makes a new device of the driver with the devmode and hands the job over
// to it (DrvResetPDEV); allowed between pages.
WINBASEAPI HDC WINAPI ResetDCW(HDC hdc, const DEVMODEW* pdm);
WINBASEAPI int WINAPI ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData);
WINBASEAPI int WINAPI GetDeviceCaps(HDC hdc, int index);
WINBASEAPI BOOL WINAPI DeleteDC(HDC hdc);

// GetDeviceCaps indices answered from the driver's GDIINFO.
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#include "win/ddiobj.h"  // drawing objects and the engine's drawing
