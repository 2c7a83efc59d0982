// The driver devmode of the Windows 2000 generation (Devmode500): the
// 220-byte system DEVMODEW followed by a 560-byte private part, 780 bytes.
//
// Writers: the user interface (uimono) builds it from the model default,
// merges callers' devmodes into it and corrects it; the pages edit it.
// Readers: the graphics entry takes it unchanged when it is of this
// generation and copies the private part into bytes 640-1199 of the
// job-settings block, so the spool-side modules read a private field at
// private offset p as job-settings byte p + 640 (and the graphics side's
// tables give the same fields as block offsets S = p + 640). The names the
// spool side uses for some fields are noted at the field.
#pragma once
#include <cstddef>
#include <windows.h>

#define NV500_SPEC_VERSION 0x0401
#define NV500_DRIVER_VERSION 0x0200
#define NV500_OLD_DRIVER_VERSION 0x0100   // the older private layout, migrated
#define NV500_PUBLIC_SIZE 220
#define NV500_PRIVATE_SIZE 560
#define NV500_DEVMODE_SIZE 780
#define NV500_STAMP_SIZE 288
// Private offset p is read by the spool side at job-settings byte p + 640.
#define NV500_JOBSETTINGS_PRIVATE_OFFSET 640

#pragma pack(push, 1)

// Watermark (stamp-mark) record of this generation: the NT generations'
// 286-byte record with a u16 inserted at offset 6. Records of the tag store
// (kind 1) and the devmode's pvStamp hold the same bytes.
struct NVStampMark500 {
    WORD wStampID;          // 0   record id; 0 the store's template, 1 the fallback
    WORD wStampKind;        // 2   1 text, 0 bitmap
    WORD wStampAttr;        // 4   0x1 behind the page, 0x2 built-in bitmap, 0x8 bitmap of the stamp resource module
    WORD wStampReserved;    // 6
    char szStampString[260];  // 8 text or bitmap file path (ANSI); with attr 0x8 its first u16 is the resource id
    WORD wFontID;           // 268 device-font id
    WORD wFontStyle;        // 270 bit 0 bold, bit 1 italic
    DWORD crStampColor;     // 272 0x00BBGGRR
    WORD wDensity;          // 276 0..100
    SHORT sAngle;           // 278 -180..180
    WORD wLocation;         // 280 0 centre, 1 top left, 2 top right, 3 bottom left, 4 bottom right
    WORD wStampSize;        // 282 0..100
    SHORT sOffsetX;         // 284 -50..50
    SHORT sOffsetY;         // 286 -50..50
};

// Colour block: six adjustments (-25..25), a word of 1 or 2, a mode word (2..4).
struct NVColorBlock500 {
    SHORT adjust[6];
    SHORT level;            // 12 1 or 2
    SHORT mode;             // 14 2..4
};

// The private part; offsets from its start (devmode byte = offset + 220,
// job-settings byte = offset + 640).
struct NVPrivate500 {
    WORD pvSize;            // 0   560
    WORD pvColorCustom;     // 2   0 colour at defaults, 1 set by the user
    WORD pvColorFine;       // 4   with pvColorCustom 0 in colour: 1 600 dpi, 0 300 dpi
    WORD pvRenderKind;      // 6   0 image page, 2 journal, 3 journal of the third kind (job-settings 646)
    WORD pvRenderOption;    // 8   (648, carried into the host device instance)
    WORD pvRenderCode;      // 10  21 image page, 30 journal (650)
    SHORT pvResolutionX;    // 12  dpi (652)
    SHORT pvResolutionY;    // 14  (654)
    WORD pvPkValue;         // 16  job-language PK (656)
    WORD pvLayoutFlags;     // 18  NV500_LAYOUT_* (658)
    WORD pvOutputBin;       // 20  (660)
    WORD pvCustomUnit;      // 22  1 = 0.1 mm, 0 = 0.01 inch (662)
    WORD pvCustomWidth;     // 24
    WORD pvCustomLength;    // 26
    WORD pvOutCustomUnit;   // 28  (668)
    WORD pvOutCustomWidth;  // 30
    WORD pvOutCustomLength; // 32
    WORD pvReserved34;      // 34
    WORD pvZoomX;           // 36  percent (676)
    WORD pvZoomY;           // 38
    SHORT pvOutputPaper;    // 40  form index of the output paper; 256 user-defined (680)
    WORD pvNupCode;         // 42  1 two-up, 2 two-up needing duplex, 3 four-up (682)
    WORD pvNupOrder;        // 44  (684)
    WORD pvNupBinding;      // 46  (686, the spool side's four-up order code)
    WORD pvBindingSide;     // 48  0 left, 1 top, 2 right (688)
    SHORT pvBindMarginFront;  // 50 (690)
    SHORT pvBindMarginBack;   // 52
    SHORT pvTopOffset;      // 54
    SHORT pvLeftOffset;     // 56
    WORD pvFormFlags;       // 58  bit 0 TrueType by substitution (the spool side reads byte 698 of it)
    BYTE pvKwlFlags;        // 60  bit 0 SZ (700)
    BYTE pvOutputFlags;     // 61  NV500_OUT_* (701)
    WORD pvJobMode;         // 62  0 normal, 1 with a form overlay, 2 create a form (702)
    DWORD pvFormId;         // 64  (704)
    WORD pvFormReplace;     // 68
    WORD pvOverlayOption;   // 70  (710)
    WORD pvOverlayOption2;  // 72
    WORD pvGraphicsMode;    // 74  0 image page, 2 journal, 3 journal of the third kind
    WORD pvHtResolutionX;   // 76
    WORD pvHtResolutionY;   // 78
    WORD pvColorCopy;       // 80
    WORD pvHalftone;        // 82  1..4 (722)
    WORD pvScreenTable;     // 84  1..5 (724)
    WORD pvAdjustPreset;    // 86  0..4
    NVColorBlock500 pvAdjustText;      // 88
    NVColorBlock500 pvAdjustGraphics;  // 104
    NVColorBlock500 pvAdjustImage;     // 120
    WORD pvColorMatching;   // 136 1..4: 3 ICM, 4 sRGB (776)
    WORD pvImageFlags;      // 138 NV500_IMG_* (778)
    WORD pvImageMode;       // 140 0..2 (780)
    WORD pvImageParam1;     // 142 (782, the spool side's colour-adjustment preset)
    WORD pvImageParam2;     // 144 (784)
    WORD pvImageParam3;     // 146
    WORD pvImageParam4;     // 148 (788)
    WORD pvColorProfile;    // 150 15, 18 or 22
    DWORD pvImageParam5;    // 152 (792)
    DWORD pvImageParam6;    // 156 (796)
    NVStampMark500 pvStamp; // 160 (800)
    BYTE pvLegacyBlock[30]; // 448
    BYTE pvReserved478[2];  // 478
    DWORD pvPosterFlags;    // 480 NV500_POSTER_* (1120)
    SHORT pvPosterTiles;    // 484 -1, -2, -3 = 4, 9, 16 tiles (1124)
    BYTE pvReserved486[2];  // 486
    WORD pvPosterOption;    // 488
    BYTE pvReserved490[2];  // 490
    WORD pvPosterOverlap;   // 492 (1132)
    BYTE pvReserved494[42]; // 494
    WORD pvMediaType;       // 536 (1176)
    WORD pvFinisherMode;    // 538 0 top left .. 4 right (1178)
    DWORD pvMailboxBits;    // 540 (1180)
    WORD pvDlValue;         // 544 1..5 (1184)
    BYTE pvReserved546[14]; // 546
};

struct Devmode500 {
    DEVMODEW pub;
    NVPrivate500 priv;
};

#pragma pack(pop)

static_assert(sizeof(NVStampMark500) == NV500_STAMP_SIZE && offsetof(NVStampMark500, wStampReserved) == 6 &&
              offsetof(NVStampMark500, szStampString) == 8 && offsetof(NVStampMark500, wFontID) == 268 &&
              offsetof(NVStampMark500, crStampColor) == 272 && offsetof(NVStampMark500, wDensity) == 276 &&
              offsetof(NVStampMark500, sAngle) == 278 && offsetof(NVStampMark500, wLocation) == 280 &&
              offsetof(NVStampMark500, wStampSize) == 282 && offsetof(NVStampMark500, sOffsetX) == 284 &&
              offsetof(NVStampMark500, sOffsetY) == 286);
static_assert(sizeof(NVColorBlock500) == 16);
static_assert(sizeof(NVPrivate500) == NV500_PRIVATE_SIZE);
static_assert(offsetof(NVPrivate500, pvRenderKind) == 6 && offsetof(NVPrivate500, pvResolutionX) == 12 &&
              offsetof(NVPrivate500, pvPkValue) == 16 && offsetof(NVPrivate500, pvLayoutFlags) == 18 &&
              offsetof(NVPrivate500, pvOutputBin) == 20 && offsetof(NVPrivate500, pvCustomUnit) == 22 &&
              offsetof(NVPrivate500, pvOutCustomUnit) == 28 && offsetof(NVPrivate500, pvReserved34) == 34 &&
              offsetof(NVPrivate500, pvZoomX) == 36 && offsetof(NVPrivate500, pvOutputPaper) == 40 &&
              offsetof(NVPrivate500, pvNupCode) == 42 && offsetof(NVPrivate500, pvNupOrder) == 44 &&
              offsetof(NVPrivate500, pvNupBinding) == 46 && offsetof(NVPrivate500, pvBindingSide) == 48 &&
              offsetof(NVPrivate500, pvBindMarginFront) == 50 && offsetof(NVPrivate500, pvTopOffset) == 54 &&
              offsetof(NVPrivate500, pvLeftOffset) == 56 && offsetof(NVPrivate500, pvFormFlags) == 58 &&
              offsetof(NVPrivate500, pvKwlFlags) == 60 && offsetof(NVPrivate500, pvOutputFlags) == 61 &&
              offsetof(NVPrivate500, pvJobMode) == 62 && offsetof(NVPrivate500, pvFormId) == 64 &&
              offsetof(NVPrivate500, pvFormReplace) == 68 && offsetof(NVPrivate500, pvOverlayOption) == 70 &&
              offsetof(NVPrivate500, pvGraphicsMode) == 74 && offsetof(NVPrivate500, pvHtResolutionX) == 76 &&
              offsetof(NVPrivate500, pvColorCopy) == 80 && offsetof(NVPrivate500, pvHalftone) == 82 &&
              offsetof(NVPrivate500, pvScreenTable) == 84 && offsetof(NVPrivate500, pvAdjustPreset) == 86 &&
              offsetof(NVPrivate500, pvAdjustText) == 88 && offsetof(NVPrivate500, pvAdjustGraphics) == 104 &&
              offsetof(NVPrivate500, pvAdjustImage) == 120 && offsetof(NVPrivate500, pvColorMatching) == 136 &&
              offsetof(NVPrivate500, pvImageFlags) == 138 && offsetof(NVPrivate500, pvImageMode) == 140 &&
              offsetof(NVPrivate500, pvImageParam1) == 142 && offsetof(NVPrivate500, pvImageParam4) == 148 &&
              offsetof(NVPrivate500, pvColorProfile) == 150 && offsetof(NVPrivate500, pvImageParam5) == 152 &&
              offsetof(NVPrivate500, pvImageParam6) == 156 && offsetof(NVPrivate500, pvStamp) == 160 &&
              offsetof(NVPrivate500, pvLegacyBlock) == 448 && offsetof(NVPrivate500, pvPosterFlags) == 480 &&
              offsetof(NVPrivate500, pvPosterTiles) == 484 && offsetof(NVPrivate500, pvPosterOption) == 488 &&
              offsetof(NVPrivate500, pvPosterOverlap) == 492 && offsetof(NVPrivate500, pvMediaType) == 536 &&
              offsetof(NVPrivate500, pvFinisherMode) == 538 && offsetof(NVPrivate500, pvMailboxBits) == 540 &&
              offsetof(NVPrivate500, pvDlValue) == 544);
static_assert(sizeof(Devmode500) == NV500_DEVMODE_SIZE && offsetof(Devmode500, priv) == NV500_PUBLIC_SIZE &&
              offsetof(Devmode500, priv.pvStamp) == 380 && offsetof(Devmode500, priv.pvMediaType) == 756);

// pvLayoutFlags
#define NV500_LAYOUT_FIT 0x0001
#define NV500_LAYOUT_ZOOM 0x0002
#define NV500_LAYOUT_DUPLEX 0x0004
#define NV500_LAYOUT_NUP 0x0008
#define NV500_LAYOUT_ROTATE 0x0010
#define NV500_LAYOUT_BIT5 0x0020
#define NV500_LAYOUT_FRAME 0x0080
#define NV500_LAYOUT_STAMP 0x0100
#define NV500_LAYOUT_STAMP_FIRST 0x0200
#define NV500_LAYOUT_BIT11 0x0800
#define NV500_LAYOUT_CENTRE 0x1000
#define NV500_LAYOUT_COLLATE 0x4000
// pvOutputFlags
#define NV500_OUT_SKIP_BLANK 0x01
#define NV500_OUT_NO_MONITOR 0x04
#define NV500_OUT_MANUAL 0x10
#define NV500_OUT_CONTINUOUS 0x20
#define NV500_OUT_OFFSET_STACK 0x40
#define NV500_OUT_STAPLE 0x80
// pvImageFlags
#define NV500_IMG_HISPEED 0x0002
#define NV500_IMG_ZENTRIM 0x0008
#define NV500_IMG_TONER_SAVE 0x0010
#define NV500_IMG_NO_TGX 0x0020
#define NV500_IMG_NO_HALFTONE 0x0040
// pvPosterFlags
#define NV500_POSTER_ON 0x0001
#define NV500_POSTER_LOCAL 0x0002
#define NV500_POSTER_BACK_FIRST 0x0010
#define NV500_POSTER_COLLATE 0x0020
// stamp attributes
#define NV500_STAMP_BEHIND 0x0001
#define NV500_STAMP_RESOURCE 0x0008

// The four header words and pvSize of a devmode of this generation.
BOOL NVIsDevmode500(const DEVMODEW* dm);
// Writes dmSize 220, dmDriverExtra 560, dmSpecVersion 0x401, dmDriverVersion 0x200.
void NVSetDevmode500Header(DEVMODEW* dm);
