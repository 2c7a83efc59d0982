// The driver devmode of the NT generations: the system DEVMODE of the
// generation's size followed by the driver's 1128-byte private part, and the
// watermark record carried inside it.
#pragma once
#include <windows.h>
#include "win/winddi.h"

// ---- generations ------------------------------------------------------------
// The same sources serve the NT 3.51 and the NT 4.0 libraries; what differs is
// the public part's size and the version words. Each library selects its set
// once (NVSetGeneration) before it builds or checks a devmode.
struct NVGeneration {
    WORD specVersion;
    WORD driverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    const WCHAR* uiFile;        // the user-interface library named in DLLName32
    const WCHAR* overlayEngine; // the form-overlay engine this library calls
};

extern const NVGeneration kNVGenNT351;  // 0x320, 0x63D, 188 + 1128 = 1316
extern const NVGeneration kNVGenNT40;   // 0x401, 0x33D, 220 + 1128 = 1348
extern const NVGeneration kNVGenSpl40;  // NT 4.0 spool side: its own overlay engine

// The library's generation (NT 3.51 unless another was selected).
const NVGeneration& NVGen();
void NVSetGeneration(const NVGeneration& gen);

#define NV_PRIVATE_SIZE 1128
#define NV_OWN_MARK 123456789u
#define NV_OWN_MARK_OFFSET 972      // in the private part
#define NV_MARK_MIN_EXTRA 192       // a shorter private part is never ours

// ---- records ------------------------------------------------------------------
#pragma pack(push, 1)

// Watermark record: the same bytes as a record of the watermark store and
// the data of the bitmap-stamp command. The user interface's names are
// aliases of these fields by offset: wStampID = Id, wStampKind = Kind,
// wStampAttr = Bits, szStampString = Text, wFontID = FontId, wFontStyle =
// FontFlags, crStampColor = Color, wDensity = Density, sAngle = Angle,
// wLocation = Position, wStampSize = Size, sOffsetX/Y = ShiftX/Y. The
// resolved bitmap path beside it (szStampPath) is NVPrivate::StampBitmapFile.
struct NVStampMark {
    WORD Id;            // record id in the watermark store (0 the template, 1 the fallback)
    WORD Kind;          // 0 bitmap stamp, 1 text stamp
    // 0x1 under the page's drawing ("Back"). 0x2 has two readers: the
    // printing side lightens a bitmap by the density; the user interface
    // takes Text as a bare file name in the driver directory. The master
    // store sets it on its bitmap records, where both hold.
    WORD Bits;
    char Text[260];     // the text, or the bitmap file (a full path, or a bare name with Bits 0x2)
    WORD FontId;        // font-metrics resource of a text stamp
    WORD FontFlags;     // bits 0 bold and 1 italic
    DWORD Color;        // RGB, at most 0xFFFFFF
    WORD Density;       // percent of black, 0..100
    SHORT Angle;        // whole degrees counter-clockwise, -180..180
    WORD Position;      // 0 centre, 1 top left, 2 top right, 3 bottom left, 4 bottom right
    SHORT Size;         // percent, 0..100 (read as signed or not: the range holds either way)
    SHORT ShiftX;       // -50..50
    SHORT ShiftY;
};

// The private part, offsets counted from its start (devmode byte = offset +
// dmSize). The user-interface pages know several of these words by other
// names (wPrivFlags1 = OptionFlags, wLayoutMode = NupKind, ...); those are
// the same bytes.
struct NVPrivate {
    WORD OptionFlags;           // 0   (wPrivFlags1)
    WORD ZoomFlags;             // 2   (wPrivFlags2)
    DWORD CustomUnit;           // 4   1: user sizes in 0.1 mm, 0: in 0.01 inch
    WORD CustomWidth;           // 8
    WORD CustomLength;          // 10
    DWORD ZoomCustomUnit;       // 12  (dwOutPaperUnit)
    WORD ZoomCustomWidth;       // 16
    WORD ZoomCustomLength;      // 18
    WORD PrintFlags;            // 20  (wPrivFlags3)
    SHORT OffsetTop;            // 22  0.1 mm
    SHORT OffsetLeft;           // 24
    WORD MediaType;             // 26  (wPaperKind)
    WORD PrintDensity;          // 28
    WORD FontSubs;              // 30  (wTTMode) 0 off, 2 substitute
    COLORADJUSTMENT ColorAdjust;  // 32
    WORD HalftoneScreen;        // 56  (wTgxSharpness) 1..4
    WORD HalftoneDensity;       // 58  (wTgxDarkness) 1..5
    DWORD ZoomPercent;          // 60  50..200
    DWORD ZoomPercentY;         // 64
    WORD ZoomPaper;             // 68  output paper (form id)
    WCHAR ZoomPaperName[33];    // 70
    DWORD OverlayOn;            // 136
    LONG OverlayForm;           // 140 form number of the overlay engine; negative: given by file
    // 144-148: the overlay rendering reads these words as: OverlayKind 1
    // print with the form, 2 create a form; OverlayCreate 0 the form's data
    // goes into a form file, 1 no form file; FuncLevel the command level of
    // the form's data. The engine's create-form dialog writes 146 and 148,
    // and 148 is also the form key handed to the form search.
    WORD OverlayKind;           // 144 (wFormSearch)
    WORD OverlayCreate;         // 146
    WORD FuncLevel;             // 148 page-language command level 1..3
    char OverlayFile[262];      // 150 stored bounded to 260 characters on the spool side
    DWORD OverlayFileSize;      // 412
    // 416-422 are the form search's results in the user interface: the
    // engine's 16-bit value, the form kind (result bits 0-1; 1 the form is
    // printed after the page, 2 before), result bits 8-15 and bits 16-31.
    WORD OverlayNumber;         // 416 0xFFFF when the form is named by file
    WORD FormLayer;             // 418
    WORD Reserved420;           // 420
    WORD FormResolution;        // 422
    WORD StampFlags;            // 424 0, 0x0100 watermark on, 0x0200, 0x0300
    NVStampMark StampMark;      // 426
    char StampBitmapFile[260];  // 712
    DWORD OwnMark;              // 972 NV_OWN_MARK
    WCHAR ModelName[32];        // 976
    WORD ZoomCentre;            // 1040
    WORD ZoomAccepted;          // 1042
    // 1044-1067: the layout block, moved as one by the migrations.
    WORD LayoutFlags;           // 1044 0x1, 0x2, 0x4 duplex, 0x8 N-up, 0x20 frame, 0x40 staple
    WORD DuplexBinding;         // 1046 0 left, 1 top, 2 right (wBindEdge)
    SHORT BindingMarginX;       // 1048
    SHORT BindingMarginY;       // 1050
    // The user interface reads 1052 as "duplex printing starts from the
    // back" (dwLayoutOpt1); the stored value is the same 0/1.
    DWORD DuplexBook;           // 1052
    DWORD UpsideDown;           // 1056 rotate by 180 degrees
    WORD StaplePosition;        // 1060 0..4
    WORD NupKind;               // 1062 1 two-up, 2 two-page booklet, 3 four-up (wLayoutMode)
    WORD NupOrder;              // 1064 (wLayoutPages)
    WORD NupBinding;            // 1066 (wLayoutOrder)
    WORD Collate;               // 1068
    WORD FeedFlags;             // 1070 0x1 manual feed, 0x2 continuous manual feed
    WORD PaperType;             // 1072 0..9
    WORD PathEncoding;          // 1074
    WORD OutputTray;            // 1076 1..6 or 10
    WORD ResMode;               // 1078 the user interface's True 1200 dpi choice
    DWORD MailboxBin;           // 1080 bit n - 1 for mailbox bin n
    SHORT ResolutionCode;       // 1084 -4..-1; overrides dmPrintQuality
    WORD Reserved1086;          // 1086
    DWORD ShiftPrint;           // 1088 offset stacking
    DWORD AccChangePathParm;    // 1092
    char DLLName32[32];         // 1096 "DLLName32=" and the UI library's file name
};

// Whole devmodes of the two generations.
struct NVDevmode351 {
    BYTE pub[188];
    NVPrivate priv;
};
struct NVDevmode40 {
    DEVMODEW pub;
    NVPrivate priv;
};
#pragma pack(pop)

static_assert(sizeof(NVStampMark) == 286 && offsetof(NVStampMark, Text) == 6 &&
              offsetof(NVStampMark, FontId) == 266 && offsetof(NVStampMark, Color) == 270 &&
              offsetof(NVStampMark, Density) == 274 && offsetof(NVStampMark, Angle) == 276 &&
              offsetof(NVStampMark, Size) == 280 && offsetof(NVStampMark, ShiftY) == 284);
static_assert(sizeof(NVPrivate) == NV_PRIVATE_SIZE);
static_assert(offsetof(NVPrivate, CustomUnit) == 4 && offsetof(NVPrivate, ZoomCustomUnit) == 12 &&
              offsetof(NVPrivate, PrintFlags) == 20 && offsetof(NVPrivate, FontSubs) == 30 &&
              offsetof(NVPrivate, ColorAdjust) == 32 && offsetof(NVPrivate, HalftoneScreen) == 56 &&
              offsetof(NVPrivate, ZoomPercent) == 60 && offsetof(NVPrivate, ZoomPaper) == 68 &&
              offsetof(NVPrivate, ZoomPaperName) == 70 && offsetof(NVPrivate, OverlayOn) == 136 &&
              offsetof(NVPrivate, OverlayKind) == 144 && offsetof(NVPrivate, OverlayCreate) == 146 &&
              offsetof(NVPrivate, FuncLevel) == 148 && offsetof(NVPrivate, OverlayFile) == 150 &&
              offsetof(NVPrivate, OverlayFileSize) == 412 && offsetof(NVPrivate, OverlayNumber) == 416 &&
              offsetof(NVPrivate, FormResolution) == 422 && offsetof(NVPrivate, StampFlags) == 424 &&
              offsetof(NVPrivate, StampMark) == 426 && offsetof(NVPrivate, StampBitmapFile) == 712 &&
              offsetof(NVPrivate, OwnMark) == NV_OWN_MARK_OFFSET && offsetof(NVPrivate, ModelName) == 976 &&
              offsetof(NVPrivate, ZoomCentre) == 1040 && offsetof(NVPrivate, LayoutFlags) == 1044 &&
              offsetof(NVPrivate, DuplexBook) == 1052 && offsetof(NVPrivate, StaplePosition) == 1060 &&
              offsetof(NVPrivate, NupKind) == 1062 && offsetof(NVPrivate, NupBinding) == 1066 &&
              offsetof(NVPrivate, Collate) == 1068 && offsetof(NVPrivate, PathEncoding) == 1074 &&
              offsetof(NVPrivate, OutputTray) == 1076 && offsetof(NVPrivate, MailboxBin) == 1080 &&
              offsetof(NVPrivate, ResolutionCode) == 1084 && offsetof(NVPrivate, ShiftPrint) == 1088 &&
              offsetof(NVPrivate, AccChangePathParm) == 1092 && offsetof(NVPrivate, DLLName32) == 1096);
static_assert(sizeof(NVDevmode351) == 1316 && offsetof(NVDevmode351, priv.OwnMark) == 1160);
static_assert(sizeof(NVDevmode40) == 1348 && offsetof(NVDevmode40, priv.OwnMark) == 1192);

#define NV_LAYOUT_BLOCK_OFFSET 1044
#define NV_LAYOUT_BLOCK_SIZE 24

// OptionFlags
#define NVOPT_BITIMAGE 0x0002
// NT 4.0 build (the Utility page's check box): start the status monitor when
// a document starts printing. Validation and conversion keep it.
#define NVOPT_WATCH_JOB 0x0008
#define NVOPT_TGX 0x0020
#define NVOPT_HISPEED 0x0040
#define NVOPT_ZOOMPAPER 0x0100
#define NVOPT_PRINTER_HALFTONE 0x0200
#define NVOPT_GRAPHICS_NONE 0x0800
// ZoomFlags
#define NVZOOM_FIXED_SOURCE 0x0004
#define NVZOOM_PERCENT 0x0008
// LayoutFlags
#define NVLAYOUT_DUPLEX 0x0004
#define NVLAYOUT_NUP 0x0008
#define NVLAYOUT_FRAME 0x0020
#define NVLAYOUT_STAPLE 0x0040

// The private part of a devmode (behind its public part of dmSize bytes).
inline NVPrivate* NVPriv(DEVMODEW* dm) { return (NVPrivate*)((BYTE*)dm + dm->dmSize); }
inline const NVPrivate* NVPriv(const DEVMODEW* dm) { return (const NVPrivate*)((const BYTE*)dm + dm->dmSize); }

// ---- operations ------------------------------------------------------------------
struct NVModelInfo;
struct NVFormBase;
struct NVDeviceProperty;

// Writes this generation's four header words.
void NVSetDevmodeHeader(DEVMODEW* dm);
// 1 when the private part is the driver family's own: dmDriverExtra of at
// least 192, reaching the mark, and the mark there.
BOOL HasOurDevmodeMark(const DEVMODEW* dm);
// Spec version, driver version, both sizes and the mark all of this generation.
BOOL NVIsOwnGenerationDevmode(const DEVMODEW* dm);
// Merges a caller's devmode into the working devmode: a marked devmode of an
// older version is migrated whole; otherwise the public fields that dmFields
// marks and dmSize covers, and in mode 0 also the private part. 0 when
// either is missing.
BOOL MergeDevmode(DEVMODEW* work, const DEVMODEW* in, int mode);

// The model's default devmode for a printer (the devmode buffer holds this
// generation's total size). 0 when the resource or a device name is missing.
BOOL NVGetDefDevmode(HMODULE module, DEVMODEW* out, const NVModelInfo* model, HANDLE printer, NVFormBase* fb,
                     LPCWSTR deviceName);
// The localisation defaults of the layout block.
BOOL NVLocGetDefDevmode(DEVMODEW* dm, const NVModelInfo* model, HANDLE printer, const NVFormBase* fb,
                        const NVDeviceProperty* prop);
// Printer information level 2 in a new block (GlobalFree), or none; the size
// query must answer with the insufficient-buffer error. With size, the
// block's size, which bounds the stored devmode (the block's last bytes).
struct _PRINTER_INFO_2W* NVGetPrinterInfo2(HANDLE printer, DWORD* size = nullptr);
// The printer's stored devmode when it has this generation's total size.
BOOL NVGetRegDevmode(HANDLE printer, DEVMODEW* out);
// The same, telling (NVStoredResult) a devmode that is missing or of another
// size (NONE) from one shorter than its header says (DAMAGED); out is only
// written when it is READ.
int NVReadRegDevmode(HANDLE printer, DEVMODEW* out);
// Which of the printer's stored records are damaged, for a program to say so
// once: each reader on its own takes the model's defaults for them.
#define NV_DAMAGED_DEVMODE 0x1
#define NV_DAMAGED_PROPERTY 0x2
#define NV_DAMAGED_HALFTONE 0x4
#define NV_DAMAGED_SUBST 0x8
DWORD NVDamagedStoredRecords(HANDLE printer);
// One name of the printer's information (1 port, 2 printer, 3 driver,
// 4 server, 5 share), cut to 31 characters and terminated in name32.
BOOL NVGetPrinterPortName(HANDLE printer, LPWSTR name32, int kind);
