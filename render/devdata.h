// DEVDATA, the device instance of the graphics library: one per enabled
// printer device context. Every rendering function reads and writes it.
#pragma once
#include <windows.h>
#include "channel.h"
#include "win/winddi.h"
#include "text/fontrec.h"
#include "text/barcode.h"

#define NV_DEVDATA_MAGIC 0x7777

// Printer, paper and job settings derived at enable.
struct PRINTERSTATUS {
    WORD wModelId;
    WORD wOrientation;  // 1 portrait, 2 landscape
    WORD wPaperSource;  // 7 automatic
    WORD wPaperSize;
    WORD wOutPaperSize;
    POINTL ptPhysPage, ptOutPhysPage;
    POINTL ptPrintOffset, ptOutPrintOffset;
    POINTL ptPrintable, ptOutPrintable;
    LONG lZoom[6];
    POINTL ptPaperDots, ptOutPaperDots;
    WORD wMarginRes[2];
    WORD wXRes, wYRes;
    WORD wCopies;
    WORD wScale;
    DWORD dwPropMemory1, dwPropMemory2;
    WORD wMemoryModel;
    WORD wModelWord88;
    DWORD bOutputUnits;
    WORD wOutputUnit;  // 1 face down, 2 face up, 3 mailbox, 4 sorter, 5 collator, 6/10 stacker
    WORD wPropWord782;
    DWORD dwMailboxMask;
    DWORD dwMailbox;
    DWORD dwShiftPrint;
    WORD wPaperType;
    WORD wModel62;
    DWORD bModel76b8;
    WORD wModel60;
    DWORD flPanel;
    DWORD flPanelOn;
    WORD wModelTable[12];
    WORD wPanelValues[4];  // OffsetTop, OffsetLeft, MediaType, density
    DWORD dwAttr[2];
    DWORD bStampDone;
    BYTE StampMark[286];
    char szStampPath[MAX_PATH];
    WORD wStampFlags;
    WORD wManualFeed;
    DWORD bCollate;
    WORD wMultibin1;
    SHORT wMultibin0;
    WORD wPathEncoding;
    DWORD flTavlinCaps;
    WORD wModelFlags;
    WORD wModelFlags2;
    WORD bHalftoneOff;
    WORD bVectorMono;
    WORD wKwlState;  // 0x1 staple keys wrote the binding edge, 0x2 start-job line sent
};

// Output units
#define NV_OU_FACEDOWN 1
#define NV_OU_FACEUP 2
#define NV_OU_MAILBOX 3
#define NV_OU_SORTER 4
#define NV_OU_COLLATOR 5
#define NV_OU_STACKER 6
#define NV_OU_STACKER2 10

// The layout block: flags, the devmode's layout words and the pages of the
// layout counted by DrvStartPage.
struct NVLAYOUT {
    DWORD flLayout;
    WORD wLayout[7];  // DuplexBinding, BindingMarginX, BindingMarginY, NupKind, NupOrder, NupBinding, StaplePosition
    DWORD cLayoutPages;
};

#define NV_LO_DUPLEX 0x1
#define NV_LO_UPSIDEDOWN 0x2
#define NV_LO_DUPLEXBOOK 0x4
#define NV_LO_FORM_RESIDENT 0x8
#define NV_LO_FORM_KWL 0x10
#define NV_LO_NUP 0x20
#define NV_LO_NUP_FRAME 0x40
#define NV_LO_STAPLE 0x80
#define NV_LO_STAPLER 0x40000000u
#define NV_LO_MODEL_80000000 0x80000000u

enum { NV_WL_DUPLEXBINDING, NV_WL_BINDX, NV_WL_BINDY, NV_WL_NUPKIND, NV_WL_NUPORDER, NV_WL_NUPBINDING, NV_WL_STAPLE };

inline WORD NupKind(const NVLAYOUT* lo) { return (lo->flLayout & NV_LO_NUP) ? lo->wLayout[NV_WL_NUPKIND] : 0; }

// Tavlin state of the current page: what was last sent, -1 where unknown.
struct TAVLINSTATUS {
    DWORD bTGX;
    LONG dwLightness;
    LONG dwFillMode;
    LONG dwBkMode;
    LONG dwObject, dwObjectKind, dwGray, dwPattern;
    DWORD flHatchLoaded;
    LONG dwRop;
    LONG dwDrawObjectSent;
    LONG dwLineWidth, dwLineCap, dwLineJoin;
    LONG dwToneScale;
    LONG dwClipMode;
    RECTL rclClip;
    DWORD bClipPathSaved;
    POINTL ptCP;
    DWORD bMiterLimit;
    DWORD dwBarcodeWords[2];
    // text state: font word, selection word, 16 bytes, two words
    DWORD dwTextFont, dwTextSelect;
    BYTE ajText[16];
    LONG lTextLast[2];
    LONG dwLightnessObject;  // object of the last lightness command
    DWORD flClipPath;        // 0x1 clip by a clip path, 0x2 the clip rectangle went to the path clipping
};

// Line record of the drawing attributes.
struct LINEROP {
    DWORD cStyle;
    LONG* pStyle;
    LONG eStyleState;
    LONG flStyle;
    DWORD dwMix;         // mix of the path call: foreground ROP2 low byte, background next
    DWORD dwDrawObject;  // 1 fill being prepared, 2 outline
};

// Form-overlay settings and state, from the devmode.
struct FORMOVERLAY {
    DWORD OverlayOn;
    LONG lOverlayForm;
    WORD OverlayKind;    // 1 print with the form, 2 create a form
    WORD wCreateState;   // 0 the spool side writes the form file, 1 the printer keeps the form
    WORD FuncLevel;
    WORD wReserved[3];
    WORD wOverlayNumber;  // 0xFFFF: named by file
    char szFormFile[262];
    DWORD dwFormFileSize;
    DWORD bFormCreating;
    DWORD bFormCreatedInJob;
    DWORD bFormInline;
    WORD wFormLayer;     // 1 over the page, 2 under it
    WORD wFormRes;
};

#define NV_FLDEV_BITIMAGE 0x1
#define NV_FLDEV_TEXTIMAGE 0x2
#define NV_FLDEV_PATHS 0x20
#define NV_FLDEV_TGX 0x40
#define NV_FLDEV_TONE2 0x80
#define NV_FLDEV_KWL 0x100
#define NV_FLDEV_ZOOMPAPER 0x200
#define NV_FLDEV_MANUALFEED 0x400
#define NV_FLDEV_SHIFT 0x4000
#define NV_FLDEV_STARTJOB 0x10000
#define NV_FLDEV_ENCODED 0x20000

#define NV_FLTEXT_DLCACHE 0x4

struct DEVDATA {
    DWORD dwMagic;
    WCHAR wszModelName[32];
    HMODULE hModule;
    HDEV hdev;
    BYTE HTBlt[64];  // halftone blit state, set up with the capability records
    COLORADJUSTMENT ColorAdjustment;
    DWORD flDevice;
    HPALETTE hpal;
    DWORD bResetPDEV;
    WORD wDocState;
    DWORD dwAccChangePathParm;
    HSURF hsurfBitmap, hsurfJournal;
    LONG cxBitmap, cyBitmap;
    RECTL rclPage;
    HSURF hsurfDevice;
    SURFOBJ* psoDoc;
    DWORD flText;
    ULONG_PTR dwDLCache[21];  // download cache state (NVDLCACHE); the first word is the table
    DWORD dwRop4;
    WORD wHalftoneScreen, wHalftoneDensity;
    DWORD bTGXMode3;
    LINEROP LineRop;
    TAVLINSTATUS TavlinStatus;
    PRINTERSTATUS PrinterStatus;
    void* pSavedPath[3];
    DWORD cSavedPath[3];
    DWORD dwSavedClip;
    NVCHNL Chnl;
    DWORD cFontCards;
    DWORD dwFontCards[5];
    DWORD dwModelWord72;
    DWORD cDevFonts;
    DWORD cModelFonts, cCardFonts;
    NVDEVFONT aFontInfo[NV_MAX_DEVFONTS];
    // text state beside the selection mirrors of TavlinStatus
    DWORD flTextRun;
    DWORD iSubstFace;
    POINTL ptlCharOrigin, ptlCharOrigin2;
    LONG lPrintMoveMode;
    FORMOVERLAY FormOverlay;
    BYTE OvlPageInfo[56];
    char szOvlInPaper[50];
    char szOvlOutPaper[50];
    NVLAYOUT Layout;  // flLayout, wLayout, cLayoutPages
    DWORD flRaster;   // 0x1 a user brush becomes a pattern cell, 0x4 the next pattern copy is transparent
    DWORD flSavedPath[3], cSavedCurves[3];  // fl and cCurves of each saved path
    BarcodeSave Barcode;  // the barcode run kept from one text call to the next
    // NT 4.0 kernel image: the page bitmap holds one band of the page
    // (rclPage is the band: origin, right, bottom clipped to the page).
    DWORD bBanding;
};
