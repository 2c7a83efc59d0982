// Font records of the graphics engine's driver interface: the font metrics a
// driver hands the engine (IFIMETRICS with its simulation block), the glyph
// set (FD_GLYPHSET), the glyph data and device metrics of the font queries.
#pragma once
#include "win/types.h"

typedef ULONG HGLYPH;
typedef SHORT FWORD;

#pragma pack(push, 1)

typedef struct _POINTL_F {
    LONG x;
    LONG y;
} IFIPOINTL;

typedef struct _IFIRECTL {
    LONG left, top, right, bottom;
} IFIRECTL;

typedef struct _PANOSE {
    BYTE bFamilyType, bSerifStyle, bWeight, bProportion, bContrast, bStrokeVariation, bArmStyle, bLetterform,
        bMidline, bXHeight;
} PANOSE;

typedef struct _IFIMETRICS {
    ULONG cjThis;
    ULONG cjIfiExtra;
    LONG dpwszFamilyName;  // offsets of the wide names, from the record's start
    LONG dpwszStyleName;
    LONG dpwszFaceName;
    LONG dpwszUniqueName;
    LONG dpFontSim;        // FONTSIM block, 0 for none
    LONG lEmbedId;
    LONG lItalicAngle;
    LONG lCharBias;
    LONG dpCharSets;
    BYTE jWinCharSet;
    BYTE jWinPitchAndFamily;
    USHORT usWinWeight;
    ULONG flInfo;
    USHORT fsSelection;
    USHORT fsType;
    FWORD fwdUnitsPerEm;
    FWORD fwdLowestPPEm;
    FWORD fwdWinAscender;
    FWORD fwdWinDescender;
    FWORD fwdMacAscender;
    FWORD fwdMacDescender;
    FWORD fwdMacLineGap;
    FWORD fwdTypoAscender;
    FWORD fwdTypoDescender;
    FWORD fwdTypoLineGap;
    FWORD fwdAveCharWidth;
    FWORD fwdMaxCharInc;
    FWORD fwdCapHeight;
    FWORD fwdXHeight;
    FWORD fwdSubscriptXSize;
    FWORD fwdSubscriptYSize;
    FWORD fwdSubscriptXOffset;
    FWORD fwdSubscriptYOffset;
    FWORD fwdSuperscriptXSize;
    FWORD fwdSuperscriptYSize;
    FWORD fwdSuperscriptXOffset;
    FWORD fwdSuperscriptYOffset;
    FWORD fwdUnderscoreSize;
    FWORD fwdUnderscorePosition;
    FWORD fwdStrikeoutSize;
    FWORD fwdStrikeoutPosition;
    BYTE chFirstChar;
    BYTE chLastChar;
    BYTE chDefaultChar;
    BYTE chBreakChar;
    WCHAR wcFirstChar;
    WCHAR wcLastChar;
    WCHAR wcDefaultChar;
    WCHAR wcBreakChar;
    IFIPOINTL ptlBaseline;
    IFIPOINTL ptlAspect;
    IFIPOINTL ptlCaret;
    IFIRECTL rclFontBox;
    BYTE achVendId[4];
    ULONG cKerningPairs;
    ULONG ulPanoseCulture;
    PANOSE panose;
    BYTE ajPad[2];
} IFIMETRICS, *PIFIMETRICS;
// The engine metrics are kept in the models' font resources (type 522), so
// their layout is fixed in every build.
static_assert(sizeof(IFIMETRICS) == 184);
static_assert(offsetof(IFIMETRICS, dpFontSim) == 24 && offsetof(IFIMETRICS, jWinCharSet) == 44 &&
              offsetof(IFIMETRICS, fsSelection) == 52 && offsetof(IFIMETRICS, fwdUnitsPerEm) == 56 &&
              offsetof(IFIMETRICS, fwdAveCharWidth) == 76 && offsetof(IFIMETRICS, fwdUnderscoreSize) == 100 &&
              offsetof(IFIMETRICS, chFirstChar) == 108 && offsetof(IFIMETRICS, ptlAspect) == 128 &&
              offsetof(IFIMETRICS, rclFontBox) == 144 && offsetof(IFIMETRICS, panose) == 172);

// Simulations the engine may apply to a face: offsets from the FONTSIM
// block to a FONTDIFF each, 0 when that simulation is not offered.
typedef struct _FONTSIM {
    LONG dpBold;
    LONG dpItalic;
    LONG dpBoldItalic;
} FONTSIM;

typedef struct _FONTDIFF {
    BYTE jReserved1, jReserved2, jReserved3, bWeight;
    USHORT usWinWeight;
    USHORT fsSelection;
    FWORD fwdAveCharWidth;
    FWORD fwdMaxCharInc;
    IFIPOINTL ptlCaret;
} FONTDIFF;
static_assert(sizeof(FONTSIM) == 12 && sizeof(FONTDIFF) == 20);

#pragma pack(pop)

// fsSelection
#define FM_SEL_ITALIC 0x0001
#define FM_SEL_UNDERSCORE 0x0002
#define FM_SEL_STRIKEOUT 0x0010
#define FM_SEL_BOLD 0x0020
#define FM_SEL_REGULAR 0x0040

// flInfo
#define FM_INFO_TECH_BITMAP 0x00000001
#define FM_INFO_ARB_XFORMS 0x00000010
#define FM_INFO_INTEGER_WIDTH 0x00000200
#define FM_INFO_RETURNS_BITMAPS 0x00010000
#define FM_INFO_1BPP 0x00000100
#define FM_INFO_RIGHT_HANDED 0x00000400
#define FM_INFO_INTEGRAL_SCALING 0x00000800
#define FM_INFO_90DEGREE_ROTATIONS 0x00001000
#define FM_INFO_OPTICALLY_FIXED_PITCH 0x00002000
#define FM_INFO_NOT_CONTIGUOUS 0x00100000
#define FM_INFO_TECH_OUTLINE_NOT_TRUETYPE 0x00400000

typedef struct _WCRUN {
    WCHAR wcLow;
    USHORT cGlyphs;
    HGLYPH* phg;
} WCRUN;

typedef struct _FD_GLYPHSET {
    ULONG cjThis;
    ULONG flAccel;
    ULONG cGlyphsSupported;
    ULONG cRuns;
    WCRUN awcrun[1];
} FD_GLYPHSET;
WIN32_LAYOUT_ASSERT(sizeof(WCRUN) == 8 && offsetof(FD_GLYPHSET, awcrun) == 16);


// ---- font and string objects the engine hands a driver ----------------------

typedef struct _FONTOBJ {
    ULONG iUniq;       // one value per realization of a font at a size
    ULONG iFace;       // device face number, 0 for an engine font
    ULONG cxMax;
    ULONG flFontType;
    ULONG_PTR iTTUniq; // one value per TrueType font file
    ULONG_PTR iFile;
    SIZE sizLogResPpi;
    ULONG ulStyleSize;
    PVOID pvConsumer;
    PVOID pvProducer;
} FONTOBJ;
WIN32_LAYOUT_ASSERT(sizeof(FONTOBJ) == 44 && offsetof(FONTOBJ, flFontType) == 12 && offsetof(FONTOBJ, pvConsumer) == 36);

#define FO_TYPE_RASTER 0x1
#define FO_TYPE_DEVICE 0x2
#define FO_TYPE_TRUETYPE 0x4
#define FO_SIM_BOLD 0x2000
#define FO_SIM_ITALIC 0x4000

typedef struct _GLYPHBITS {
    POINTL ptlOrigin;  // of the top-left pixel from the glyph's origin
    SIZEL sizlBitmap;
    BYTE aj[4];        // rows of 1-bit pixels, each padded to a byte
} GLYPHBITS;

typedef union _GLYPHDEF {
    GLYPHBITS* pgb;
    PVOID ppo;
} GLYPHDEF;

typedef struct _GLYPHPOS {
    HGLYPH hg;
    GLYPHDEF* pgdf;
    POINTL ptl;
} GLYPHPOS;
WIN32_LAYOUT_ASSERT(sizeof(GLYPHPOS) == 16);

typedef struct _POINTQF {
    LONG xLow, xHigh;   // 32.32 fixed point
    LONG yLow, yHigh;
} POINTQF;

typedef struct _GLYPHDATA {
    GLYPHDEF gdf;
    HGLYPH hg;
    LONG fxD, fxA, fxAB, fxInkTop, fxInkBottom;
    RECTL rclInk;
    POINTQF ptqD;
} GLYPHDATA;
WIN32_LAYOUT_ASSERT(sizeof(GLYPHDATA) == 60 && offsetof(GLYPHDATA, rclInk) == 28 && offsetof(GLYPHDATA, ptqD) == 44);

typedef struct _POINTE {
    FLOAT x, y;
} POINTE;

typedef struct _FD_DEVICEMETRICS {
    ULONG flRealizedType;
    POINTE pteBase;
    POINTE pteSide;
    LONG lD;
    LONG fxMaxAscender;
    LONG fxMaxDescender;
    POINTL ptlUnderline1;
    POINTL ptlStrikeOut;
    POINTL ptlULThickness;
    POINTL ptlSOThickness;
    ULONG cxMax;
} FD_DEVICEMETRICS;
WIN32_LAYOUT_ASSERT(sizeof(FD_DEVICEMETRICS) == 68);

typedef struct _STROBJ {
    ULONG cGlyphs;
    ULONG flAccel;
    ULONG ulCharInc;   // fixed increment, 0 for none
    RECTL rclBkGround;
    GLYPHPOS* pgp;     // all positions when the engine has them at once
    LPWSTR pwszOrg;
} STROBJ;
WIN32_LAYOUT_ASSERT(sizeof(STROBJ) == 36);

// flAccel
#define SO_FLAG_DEFAULT_PLACEMENT 0x1
#define SO_HORIZONTAL 0x2
#define SO_VERTICAL 0x4
#define SO_REVERSED 0x8

#define FO_HGLYPHS 0
#define FO_GLYPHBITS 1
#define FO_PATHOBJ 2

struct _XFORMOBJ;
WINBASEAPI IFIMETRICS* WINAPI FONTOBJ_pifi(FONTOBJ* pfo);
WINBASEAPI struct _XFORMOBJ* WINAPI FONTOBJ_pxoGetXform(FONTOBJ* pfo);
WINBASEAPI ULONG WINAPI FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph);
WINBASEAPI void WINAPI STROBJ_vEnumStart(STROBJ* pstro);
WINBASEAPI BOOL WINAPI STROBJ_bEnum(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos);

// DrvQueryFontTree modes
#define QFT_LIGATURES 1
#define QFT_KERNPAIRS 2
#define QFT_GLYPHSET 3
// DrvQueryFontData modes
#define QFD_GLYPHANDBITMAP 1
#define QFD_GLYPHANDOUTLINE 2
#define QFD_MAXEXTENTS 3
// DrvQueryAdvanceWidths modes: every width, or only those quick to give
// (a driver that cannot answers 0xFFFFFFFF and is asked again in full)
#define QAW_GETWIDTHS 0
#define QAW_GETEASYWIDTHS 1
