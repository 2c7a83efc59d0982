// The graphics engine's drawing objects as a driver sees them (clip, path,
// brush, colour translation, transform, line attributes), the services that
// read them, and the engine's own drawing functions that a driver hands a
// call back to.
#pragma once
#include "win/winddi.h"


typedef struct _POINTFIX {
    FIX x;
    FIX y;
} POINTFIX, *PPOINTFIX;

typedef struct _RECTFX {
    FIX xLeft;
    FIX yTop;
    FIX xRight;
    FIX yBottom;
} RECTFX, *PRECTFX;

typedef struct _CLIPOBJ {
    ULONG iUniq;
    RECTL rclBounds;
    BYTE iDComplexity;
    BYTE iFComplexity;
    BYTE iMode;
    BYTE fjOptions;
} CLIPOBJ;
WIN32_LAYOUT_ASSERT(sizeof(CLIPOBJ) == 24 && offsetof(CLIPOBJ, iDComplexity) == 20 && offsetof(CLIPOBJ, iMode) == 22);

typedef struct _ENUMRECTS {
    ULONG c;
    RECTL arcl[1];
} ENUMRECTS;
WIN32_LAYOUT_ASSERT(sizeof(ENUMRECTS) == 20);

typedef struct _PATHOBJ {
    FLONG fl;
    ULONG cCurves;
} PATHOBJ;
WIN32_LAYOUT_ASSERT(sizeof(PATHOBJ) == 8);

typedef struct _PATHDATA {
    FLONG flags;
    ULONG count;
    POINTFIX* pptfx;
} PATHDATA, *PPATHDATA;
WIN32_LAYOUT_ASSERT(sizeof(PATHDATA) == 12);

typedef struct _BRUSHOBJ {
    ULONG iSolidColor;  // 0xFFFFFFFF: not solid, see pvRbrush
    PVOID pvRbrush;
} BRUSHOBJ;
WIN32_LAYOUT_ASSERT(sizeof(BRUSHOBJ) == 8);

typedef struct _XLATEOBJ {
    ULONG iUniq;
    FLONG flXlate;
    USHORT iSrcType;
    USHORT iDstType;
    ULONG cEntries;
    ULONG* pulXlate;
} XLATEOBJ;
WIN32_LAYOUT_ASSERT(sizeof(XLATEOBJ) == 20 && offsetof(XLATEOBJ, cEntries) == 12 && offsetof(XLATEOBJ, pulXlate) == 16);

typedef struct _XFORMOBJ {
    ULONG ulReserved;
} XFORMOBJ;

typedef struct _XFORM {
    FLOAT eM11, eM12, eM21, eM22, eDx, eDy;
} XFORM, *PXFORM, *LPXFORM;
WIN32_LAYOUT_ASSERT(sizeof(XFORM) == 24);

typedef union _FLOAT_LONG {
    FLOAT e;
    LONG l;
} FLOAT_LONG;

typedef struct _LINEATTRS {
    FLONG fl;
    ULONG iJoin;
    ULONG iEndCap;
    FLOAT_LONG elWidth;
    FLOAT eMiterLimit;
    ULONG cstyle;
    FLOAT_LONG* pstyle;
    FLOAT_LONG elStyleState;
} LINEATTRS, *PLINEATTRS;
WIN32_LAYOUT_ASSERT(sizeof(LINEATTRS) == 32 && offsetof(LINEATTRS, cstyle) == 20 && offsetof(LINEATTRS, elStyleState) == 28);


// Clip complexity and enumeration.
#define DC_TRIVIAL 0
#define DC_RECT 1
#define DC_COMPLEX 3
#define FC_RECT 1
#define FC_RECT4 2
#define FC_COMPLEX 3
#define TC_RECTANGLES 0
#define TC_PATHOBJ 2
#define CT_RECTANGLES 0
#define CD_ANY 4
#define CD_RIGHTDOWN 0

// Path and record flags.
#define PO_BEZIERS 0x1
#define PO_ELLIPSE 0x2
#define PD_BEGINSUBPATH 0x1
#define PD_ENDSUBPATH 0x2
#define PD_RESETSTYLE 0x4
#define PD_CLOSEFIGURE 0x8
#define PD_BEZIERS 0x10

// Fill options.
#define FP_ALTERNATEMODE 1
#define FP_WINDINGMODE 2

// Line attributes.
#define LA_GEOMETRIC 0x1
#define LA_ALTERNATE 0x2
#define LA_STARTGAP 0x4
#define LA_STYLED 0x8
#define JOIN_ROUND 0
#define JOIN_BEVEL 1
#define JOIN_MITER 2
#define ENDCAP_ROUND 0
#define ENDCAP_SQUARE 1
#define ENDCAP_BUTT 2

// Transform answers.
#define GX_IDENTITY 0
#define GX_OFFSET 1
#define GX_SCALE 2
#define GX_GENERAL 3
#define XF_LTOL 0
#define XF_LTOFX 2

// Colour translation.
#define XO_TRIVIAL 0x1
#define XO_TABLE 0x2

// Hatch styles.
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5
#define HS_DDI_MAX 6

// Bitmap flags.
#define BMF_TOPDOWN 0x1
#define BMF_NOZEROINIT 0x2

// Mixes (ROP2 codes).
#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

// ---- object services ---------------------------------------------------------
WINBASEAPI ULONG WINAPI CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit);
WINBASEAPI BOOL WINAPI CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pv);
WINBASEAPI PATHOBJ* WINAPI CLIPOBJ_ppoGetPath(CLIPOBJ* pco);
WINBASEAPI void WINAPI PATHOBJ_vEnumStart(PATHOBJ* ppo);
WINBASEAPI BOOL WINAPI PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd);
WINBASEAPI void WINAPI PATHOBJ_vGetBounds(PATHOBJ* ppo, RECTFX* prectfx);
WINBASEAPI void WINAPI EngDeletePath(PATHOBJ* ppo);
WINBASEAPI PVOID WINAPI BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj);
WINBASEAPI PVOID WINAPI BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo);
WINBASEAPI ULONG WINAPI XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORM* pxform);
WINBASEAPI BOOL WINAPI XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut);
WINBASEAPI ULONG WINAPI XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor);

// Building paths (the engine's own path construction, also open to drivers
// and tools that hand the engine a figure).
WINBASEAPI PATHOBJ* WINAPI EngCreatePath(void);
WINBASEAPI BOOL WINAPI PATHOBJ_bMoveTo(PATHOBJ* ppo, POINTFIX ptfx);
WINBASEAPI BOOL WINAPI PATHOBJ_bPolyLineTo(PATHOBJ* ppo, POINTFIX* pptfx, ULONG cptfx);
WINBASEAPI BOOL WINAPI PATHOBJ_bPolyBezierTo(PATHOBJ* ppo, POINTFIX* pptfx, ULONG cptfx);
WINBASEAPI BOOL WINAPI PATHOBJ_bCloseFigure(PATHOBJ* ppo);

// Clip objects for a rectangle list (none: trivial). The engine frees them.
WINBASEAPI CLIPOBJ* WINAPI EngCreateClip(void);
WINBASEAPI BOOL WINAPI EngSetClipRects(CLIPOBJ* pco, ULONG c, const RECTL* prcl);
WINBASEAPI void WINAPI EngDeleteClip(CLIPOBJ* pco);
// A transform object of the given matrix (page to device, in dots).
WINBASEAPI XFORMOBJ* WINAPI EngCreateXform(const XFORM* pxf);
WINBASEAPI void WINAPI EngDeleteXform(XFORMOBJ* pxo);

// ---- engine drawing on bitmaps and on a driver's device surface -------------
// Rop4: low byte the ROP3 where the mask is 1, high byte where it is 0.
// A device surface is drawn by reading the area back through the driver's
// DrvCopyBits, composing on a bitmap and writing it back the same way.
WINBASEAPI HBITMAP WINAPI EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits);
WINBASEAPI BOOL WINAPI EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                 RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
                                 POINTL* pptlBrush, ULONG rop4);
WINBASEAPI BOOL WINAPI EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                   RECTL* prclDest, POINTL* pptlSrc);
WINBASEAPI BOOL WINAPI EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                                     POINTL* pptlBrushOrg, LINEATTRS* plineattrs, ULONG mix);
WINBASEAPI BOOL WINAPI EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                                   ULONG mix, FLONG flOptions);
WINBASEAPI BOOL WINAPI EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                            BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                            POINTL* pptlBrushOrg, ULONG mixFill, FLONG flOptions);

typedef BOOL (*PFN_DrvCopyBits)(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                                POINTL* pptlSrc);
typedef BOOL (*PFN_DrvRealizeBrush)(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                                    XLATEOBJ* pxlo, ULONG iHatch);

// ---- the application side: drawing on a printer device context ---------------
// Coordinates are printer dots; each drawing becomes the driver's hooked
// path call, or the engine's own drawing on the driver's surface.
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_ALTERNATE 8
#define PS_USERSTYLE 7
#define PS_ENDCAP_ROUND 0x000
#define PS_ENDCAP_SQUARE 0x100
#define PS_ENDCAP_FLAT 0x200
#define PS_JOIN_ROUND 0x0000
#define PS_JOIN_BEVEL 0x1000
#define PS_JOIN_MITER 0x2000
#define PS_COSMETIC 0x00000
#define PS_GEOMETRIC 0x10000
#define PS_STYLE_MASK 0xF
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HATCHED 2
#define TRANSPARENT 1
#define OPAQUE 2
#define ALTERNATE 1
#define WINDING 2
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5
#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3

typedef struct tagLOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    ULONG_PTR lbHatch;
} LOGBRUSH;

WINBASEAPI HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color);
WINBASEAPI HPEN WINAPI ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle,
                                    const DWORD* pstyle);
WINBASEAPI HBRUSH WINAPI CreateSolidBrush(COLORREF color);
WINBASEAPI HBRUSH WINAPI CreateHatchBrush(int iHatch, COLORREF color);
// A brush of an 8 x 8 one-bit pattern: rows top first, 4 bytes apart, bit 1 = the
// background colour, 0 = the text colour (black).
WINBASEAPI HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm);
WINBASEAPI HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits);
WINBASEAPI HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2);
WINBASEAPI int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode);
WINBASEAPI HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
WINBASEAPI BOOL WINAPI DeleteObject(HGDIOBJ h);
WINBASEAPI int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn);
WINBASEAPI int WINAPI SetROP2(HDC hdc, int rop2);
WINBASEAPI int WINAPI SetBkMode(HDC hdc, int mode);
WINBASEAPI COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
WINBASEAPI int WINAPI SetPolyFillMode(HDC hdc, int mode);
WINBASEAPI BOOL WINAPI MoveToEx(HDC hdc, int x, int y, POINT* ppt);
WINBASEAPI BOOL WINAPI LineTo(HDC hdc, int x, int y);
WINBASEAPI BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt);
WINBASEAPI BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt);
WINBASEAPI BOOL WINAPI PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz);
WINBASEAPI BOOL WINAPI PolyBezier(HDC hdc, const POINT* apt, DWORD cpt);
WINBASEAPI BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);
WINBASEAPI BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom);
WINBASEAPI BOOL WINAPI BeginPath(HDC hdc);
WINBASEAPI BOOL WINAPI EndPath(HDC hdc);
WINBASEAPI BOOL WINAPI CloseFigure(HDC hdc);
WINBASEAPI BOOL WINAPI StrokePath(HDC hdc);
// Makes the path just ended the clip region, combined with the current one
// by the RGN_ mode.
WINBASEAPI int WINAPI SelectClipPath(HDC hdc, int iMode);
// World transforms (logical to device), in the advanced graphics mode only.
#define GM_COMPATIBLE 1
#define GM_ADVANCED 2
#define MWT_IDENTITY 1
#define MWT_LEFTMULTIPLY 2
#define MWT_RIGHTMULTIPLY 3
WINBASEAPI int WINAPI SetGraphicsMode(HDC hdc, int iMode);
WINBASEAPI int WINAPI GetGraphicsMode(HDC hdc);
WINBASEAPI BOOL WINAPI SetWorldTransform(HDC hdc, const XFORM* lpxf);
WINBASEAPI BOOL WINAPI GetWorldTransform(HDC hdc, XFORM* lpxf);
WINBASEAPI BOOL WINAPI ModifyWorldTransform(HDC hdc, const XFORM* lpxf, DWORD mode);
WINBASEAPI BOOL WINAPI FillPath(HDC hdc);
WINBASEAPI BOOL WINAPI StrokeAndFillPath(HDC hdc);

// ---- stretched blits ------------------------------------------------------------
// Stretch modes: on reduction BLACKONWHITE keeps the darkest of the source
// pixels that meet in one target pixel, WHITEONBLACK the lightest,
// COLORONCOLOR takes one of them; HALFTONE dithers the source's grey levels
// (after the colour adjustment) to black and white.
#ifndef BLACKONWHITE
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#endif
#define CA_NEGATIVE 0x0001
#define CA_LOG_FILTER 0x0002
// prclDest may be inverted on either axis, which mirrors the source; a
// source rectangle of zero width or height is refused. The mask is read in
// source coordinates from pptlMask. In HALFTONE mode a driver's device
// surface receives the 1-bit result through its DrvCopyBits with a
// two-entry colour translation (index 0 black, 1 white).
WINBASEAPI BOOL WINAPI EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                     XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                     RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);
// A stretch with a ROP4 over the brush (its origin the halftone origin),
// the stretched source and the target; the mask, in source coordinates from
// pptlMask, is stretched with the source and counts where the two ROP3
// bytes differ. ROP4 0xCCCC is EngStretchBlt.
WINBASEAPI BOOL WINAPI EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                        XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                        RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
