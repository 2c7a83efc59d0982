// Model resources and string loading: the byte layouts of the model
// resources (paper table 513, model-information record 514, default devmode
// resource 523, device-font metrics 520), the readers over them and the two
// language sets of the string tables.
//
// Every reader takes what NVGetResource handed out. NVGetResource checks the
// layout of the record types it knows (513, 514, 523, 524) before it copies
// one: a record whose tables would reach past its end is refused like a
// missing one, so the readers below never read outside the copy.
#pragma once
#include <cstddef>
#include <windows.h>

// Resource type ids.
enum : WORD {
    NV_RT_PAPERTABLE = 513,
    NV_RT_MODELINFO = 514,
    NV_RT_SUBSTTABLE = 515,
    NV_RT_FONTDIR = 519,
    NV_RT_FONTMETRICS = 520,
    NV_RT_CTT = 521,
    NV_RT_IFIMETRICS = 522,
    NV_RT_DEFDEVMODE = 523,
    NV_RT_DEFPROPERTY = 524,
};
enum : WORD { NV_PAPERTABLE_ID = 1025 };
// Device-font directory (519) entries: u16 length, u16 offset of the
// metrics id (counted from byte 4), then the body, a copy of the head of the
// font's metrics (520). A font offered only with the localised interface
// holds 0xFFFF in the body's whole character-set word: the printer-font list
// of the substitution page tests the word, the watermark dialog's face list
// its low byte, and both must leave out the same fonts.
enum : WORD { NV_FONTDIR_CHARSET = 20, NV_FONTDIR_LOCAL_ONLY = 0xFFFF };
// Model ids tried by the name lookup.
enum { NV_MAX_MODEL_ID = 55 };

// String ids of the model data, before the language offset.
enum : UINT {
    NV_STRING_SET_ENGLISH = 10000,
    NV_STRING_SET_SERVED = 20000,
    NV_STR_NO_ASSIGNMENT = 0,
    NV_STR_USER_DEFINED_SIZE = 18,
};

#pragma pack(push, 1)

// A table of the model-information record's variable area: entry count and
// start in 16-bit words from the end of the fixed header.
struct NVTableRef {
    WORD count;
    WORD offset;
};

// Model-information record (type 514, id = model id): 208-byte header.
struct NVModelInfo {
    WORD wFormat;            // 256
    WORD wModelID;
    CHAR szModelName[32];    // NUL-padded; the key of NVGetPrinterID
    WORD wResX;              // dpi, the unit of the dot values below
    WORD wResY;
    WORD wMarginLeft, wMarginTop, wMarginRight, wMarginBottom;   // dots
    WORD wMinWidth, wMinLength, wMaxWidth, wMaxLength;           // user sizes, dots
    WORD wMaxCopies;
    WORD wReserved58;        // 10000
    WORD wGraphicsLevel;     // TGX and printer halftone need >= 6; 0 disables options 0x20/0x40
    WORD wGraphicsLevel2;    // option 0x0001 needs >= 3
    WORD wDefSource;
    WORD wDefPaper;
    WORD wDefResolution;     // dpi
    WORD wZoomSource;        // source used with zoom flag 0x0004
    WORD wDefSubstID;        // type-515 id
    WORD wReserved74;        // 128
    WORD wModelFlags1;       // capability bits 1
    WORD wModelFlags2;       // capability bits 2
    WORD wModelFlags3;       // capability bits 3
    WORD wModelFlags4;       // bit 0x0001 duplex unit built in
    WORD wFontCardSlots;
    WORD wFormModelCode;     // 86
    WORD wDeviceByte88;      // 88: handed to the device instance
    WORD wPanelCmdLevel;     // 90: 0 = no printer-setting dialog
    WORD wStampSupport;      // 92: non-zero = watermarks
    WORD wListFlags;         // 94: 0x1 font cards / 0x2 optional sources in single-choice lists
    WORD wOption80Level;     // 96: option bit 0x0080 allowed when non-zero
    WORD wPrintOptions;      // 98: PrintFlags bits offered, plus 0x0008 media, 0x0020 density
    SHORT sOffsetTopMin, sOffsetTopMax, sOffsetLeftMin, sOffsetLeftMax;   // 0.1 mm
    WORD wOffsetStepX, wOffsetStepY;
    SHORT sBindXMin, sBindXMax, sBindYMin, sBindYMax;                     // 0.1 mm
    WORD wBindStepX, wBindStepY;
    WORD wModelClass;        // 124: output class
    WORD wFeederRule;        // 126
    WORD wOptDetectLevel;    // 128
    WORD wSourceListKind;    // 130: optional-source list kind 1..3
    WORD wOutTrayListKind;   // 132
    WORD wReserved134;
    DWORD dwDefMemory;       // KB
    DWORD dwCollateMemory;   // KB below which collation needs property flag 0x0008
    NVTableRef resolutions;  // 144: NVResolutionEntry
    NVTableRef fontCards;    // 148: NVFontCardEntry
    NVTableRef papers;       // 152: NVPaperListEntry
    NVTableRef stdSources;   // 156: NVPaperSourceEntry (variable)
    NVTableRef optSources;   // 160: NVPaperSourceEntry (variable)
    NVTableRef sourceUnits;  // 164: {id, string, n, n ids} (variable)
    NVTableRef stdTrays;     // 168: NVIdStringEntry
    NVTableRef optOutUnits;  // 172: NVIdStringEntry
    NVTableRef multibinUnits;// 176: NVMultibinUnitEntry (variable)
    NVTableRef multibinTable;// 180: NVMultibinEntry
    NVTableRef memorySizes;  // 184: NVMemorySizeEntry (KB)
    NVTableRef cmdLevels;    // 188: WORD
    NVTableRef media;        // 192: NVIdStringEntry {media code, string}
    NVTableRef paperTypes;   // 196: NVIdStringEntry {type code, string}
    NVTableRef sourceLimits; // 200: NVSourceLimitEntry
    NVTableRef reserved204;
};

struct NVResolutionEntry {
    SHORT sCode;             // -4 high .. -1 draft
    WORD wDpi;
    WORD wZentrim;           // 1 = the entry with Zentrim
    WORD wStringID;
};

struct NVFontCardEntry {
    WORD wCardID;
    WORD wReserved;
    WORD wStringID;
};

struct NVPaperListEntry {
    WORD wPaperID;
    WORD wClass;             // 1 fed, 2 offered through zooming only
};

// Followed by wCount WORDs; the next entry starts 16 + 2 x wCount bytes later.
struct NVPaperSourceEntry {
    WORD wSourceID;
    CHAR szKwlName[5];       // job-language source name
    CHAR szCode[5];          // page-language source code
    WORD wStringID;
    WORD wCount;
};

struct NVIdStringEntry {
    WORD wID;
    WORD wStringID;
};

// Followed by wCount WORDs (bin codes 3..6).
struct NVMultibinUnitEntry {
    WORD wUnitID;
    WORD wReserved;
    WORD wCount;
};

struct NVMultibinEntry {
    WORD wOptionID;
    WORD wStatus1;           // the status word for query 1
    WORD wStatus0;           // for query 0
};

// A memory size; packed, so it may be read wherever the table starts.
struct NVMemorySizeEntry {
    DWORD dwKB;
};

struct NVSourceLimitEntry {
    WORD wSourceID;
    WORD wMinWidth, wMinLength, wMaxWidth, wMaxLength;   // 0.1 mm
};

// Paper table (type 513, id 1025): header, then wCount rows.
struct NVPaperTableHeader {
    DWORD dwCount;
    WORD wBaseRes;
};

struct NVPaperTableRow {
    WORD wPaperID;
    WORD wWidth;             // 0.1 mm
    WORD wLength;
    CHAR szName[7];          // printer paper name
    CHAR szCode[5];          // page-language paper code
    WORD wStringID;
    DWORD dwPrintWidth;      // dots at the base resolution
    DWORD dwPrintLength;
};

// Default devmode resource (type 523, id = model id): this header, the
// stored 220-byte public part at wPublicOffset, the stored private part at
// 2 + wPrivateOffset (the 1128-byte private part less its last two bytes).
struct NVDefDevmodeHeader {
    WORD wPublicOffset;      // 4
    WORD wPrivateOffset;     // 222, counted from byte 2
};

// Device-font metrics (type 520): fixed part; a proportional font's width
// table of (last - first + 2) mod 256 WORDs follows at byte 58.
struct NVFontMetrics {
    WORD dfType;
    WORD dfPoints;
    WORD dfVertRes;
    WORD dfHorizRes;
    WORD dfAscent;
    WORD dfInternalLeading;
    WORD dfExternalLeading;
    BYTE dfItalic, dfUnderline, dfStrikeOut, bPad17;
    WORD dfWeight;
    BYTE dfCharSet, bPad21;
    WORD dfPixWidth;
    WORD dfPixHeight;
    BYTE dfPitchAndFamily, bPad27;
    WORD dfAvgWidth;
    WORD dfMaxWidth;
    BYTE dfFirstChar, dfLastChar, dfDefaultChar, dfBreakChar;
    WORD dfWidthBytes;
    WORD wPad38;
    DWORD dfDevice;
    DWORD dfFace;
    DWORD dfBitsPointer;
    DWORD dfBitsOffset;
    WORD wReserved56;
};

#pragma pack(pop)

static_assert(sizeof(NVTableRef) == 4);
static_assert(sizeof(NVModelInfo) == 208);
static_assert(offsetof(NVModelInfo, wModelID) == 2 && offsetof(NVModelInfo, szModelName) == 4 &&
              offsetof(NVModelInfo, wResX) == 36 && offsetof(NVModelInfo, wResY) == 38 &&
              offsetof(NVModelInfo, wMarginLeft) == 40 && offsetof(NVModelInfo, wMarginBottom) == 46 &&
              offsetof(NVModelInfo, wMinWidth) == 48 && offsetof(NVModelInfo, wMaxLength) == 54 &&
              offsetof(NVModelInfo, wMaxCopies) == 56 && offsetof(NVModelInfo, wGraphicsLevel) == 60 &&
              offsetof(NVModelInfo, wGraphicsLevel2) == 62 && offsetof(NVModelInfo, wDefSource) == 64 &&
              offsetof(NVModelInfo, wDefPaper) == 66 && offsetof(NVModelInfo, wDefResolution) == 68 &&
              offsetof(NVModelInfo, wZoomSource) == 70 && offsetof(NVModelInfo, wDefSubstID) == 72 &&
              offsetof(NVModelInfo, wModelFlags1) == 76 && offsetof(NVModelInfo, wModelFlags2) == 78 &&
              offsetof(NVModelInfo, wModelFlags3) == 80 && offsetof(NVModelInfo, wModelFlags4) == 82 &&
              offsetof(NVModelInfo, wFontCardSlots) == 84 && offsetof(NVModelInfo, wDeviceByte88) == 88 &&
              offsetof(NVModelInfo, wStampSupport) == 92 && offsetof(NVModelInfo, wOption80Level) == 96 &&
              offsetof(NVModelInfo, wPrintOptions) == 98 && offsetof(NVModelInfo, sOffsetTopMin) == 100 &&
              offsetof(NVModelInfo, sOffsetLeftMax) == 106 && offsetof(NVModelInfo, wOffsetStepX) == 108 &&
              offsetof(NVModelInfo, sBindXMin) == 112 && offsetof(NVModelInfo, sBindYMax) == 118 &&
              offsetof(NVModelInfo, wBindStepX) == 120 && offsetof(NVModelInfo, wModelClass) == 124 &&
              offsetof(NVModelInfo, dwDefMemory) == 136 && offsetof(NVModelInfo, dwCollateMemory) == 140 &&
              offsetof(NVModelInfo, resolutions) == 144 && offsetof(NVModelInfo, fontCards) == 148 &&
              offsetof(NVModelInfo, papers) == 152 && offsetof(NVModelInfo, stdSources) == 156 &&
              offsetof(NVModelInfo, optSources) == 160 && offsetof(NVModelInfo, stdTrays) == 168 &&
              offsetof(NVModelInfo, optOutUnits) == 172 && offsetof(NVModelInfo, multibinUnits) == 176 &&
              offsetof(NVModelInfo, multibinTable) == 180 && offsetof(NVModelInfo, memorySizes) == 184 &&
              offsetof(NVModelInfo, cmdLevels) == 188 && offsetof(NVModelInfo, media) == 192 &&
              offsetof(NVModelInfo, paperTypes) == 196 && offsetof(NVModelInfo, sourceLimits) == 200);
static_assert(sizeof(NVResolutionEntry) == 8);
static_assert(sizeof(NVFontCardEntry) == 6);
static_assert(sizeof(NVPaperListEntry) == 4);
static_assert(sizeof(NVPaperSourceEntry) == 16 && offsetof(NVPaperSourceEntry, szKwlName) == 2 &&
              offsetof(NVPaperSourceEntry, szCode) == 7 && offsetof(NVPaperSourceEntry, wStringID) == 12 &&
              offsetof(NVPaperSourceEntry, wCount) == 14);
static_assert(sizeof(NVIdStringEntry) == 4);
static_assert(sizeof(NVMultibinUnitEntry) == 6);
static_assert(sizeof(NVMultibinEntry) == 6);
static_assert(sizeof(NVSourceLimitEntry) == 10);
static_assert(sizeof(NVMemorySizeEntry) == 4 && alignof(NVMemorySizeEntry) == 1);
static_assert(sizeof(NVPaperTableHeader) == 6);
static_assert(sizeof(NVPaperTableRow) == 28 && offsetof(NVPaperTableRow, szName) == 6 &&
              offsetof(NVPaperTableRow, szCode) == 13 && offsetof(NVPaperTableRow, wStringID) == 18 &&
              offsetof(NVPaperTableRow, dwPrintWidth) == 20 && offsetof(NVPaperTableRow, dwPrintLength) == 24);
static_assert(sizeof(NVDefDevmodeHeader) == 4);
static_assert(sizeof(NVFontMetrics) == 58 && offsetof(NVFontMetrics, dfAscent) == 8 &&
              offsetof(NVFontMetrics, dfCharSet) == 20 && offsetof(NVFontMetrics, dfPixHeight) == 24 &&
              offsetof(NVFontMetrics, dfPitchAndFamily) == 26 && offsetof(NVFontMetrics, dfAvgWidth) == 28 &&
              offsetof(NVFontMetrics, dfFirstChar) == 32 && offsetof(NVFontMetrics, dfDefaultChar) == 34 &&
              offsetof(NVFontMetrics, dfDevice) == 40 && offsetof(NVFontMetrics, wReserved56) == 56);

// Sizes of the fixed-size model resources.
enum : DWORD {
    NV_MODELINFO_HEADER_SIZE = 208,
    NV_DEFDEVMODE_RES_SIZE = 1350,
    NV_DEFDEVMODE_PUBLIC_OFFSET = 4,
    NV_DEFDEVMODE_PRIVATE_OFFSET = 224,
    NV_DEFDEVMODE_PRIVATE_STORED = 1126,
    NV_DEFPROPERTY_RES_SIZE = 896,
    NV_PAPERTABLE_ROW_SIZE = 28,
};

// ---- the model-information record's tables ---------------------------------
// First entry of a table (its start in words after the header). Tables start
// on 2-byte boundaries only: read 32-bit values through packed entry types.
template <typename T>
inline const T* NVModelTable(const NVModelInfo* m, const NVTableRef& ref)
{
    return reinterpret_cast<const T*>(reinterpret_cast<const BYTE*>(m) + NV_MODELINFO_HEADER_SIZE + 2u * ref.offset);
}
inline const WORD* NVSourceValues(const NVPaperSourceEntry* e)
{
    return reinterpret_cast<const WORD*>(e + 1);
}
inline const NVPaperSourceEntry* NVNextSource(const NVPaperSourceEntry* e)
{
    return reinterpret_cast<const NVPaperSourceEntry*>(reinterpret_cast<const BYTE*>(e) + 16 + 2u * e->wCount);
}
inline const NVPaperTableRow* NVPaperTableRows(const NVPaperTableHeader* t)
{
    return reinterpret_cast<const NVPaperTableRow*>(t + 1);
}

// 1 when a record of a known model-resource type fits its size: every table
// of a model-information record inside the record, every row of the paper
// table inside it, the fixed sizes of types 523 and 524. Other types pass.
BOOL NVCheckResourceLayout(WORD type, const void* data, DWORD size);

// ---- readers ----------------------------------------------------------------
// The module's own bytes of a resource (not a copy, no layout check) and
// their count in *size; none (size 0) when missing or empty.
const BYTE* NVResourceBytes(HMODULE module, WORD id, WORD type, DWORD* size);
// A new zero-filled global-memory copy of the resource (its exact size), or
// none when it is missing, empty, malformed (NVCheckResourceLayout) or cannot
// be loaded. The caller frees it with GlobalFree.
LPVOID NVGetResource(HMODULE module, WORD id, WORD type);
// Model id whose model-information record (ids 1..55) carries exactly this
// name; -1 when none does.
int NVGetPrinterID(HMODULE module, LPCSTR modelName);
// Dots per inch of the first resolution entry with the code and no Zentrim; 0 when none.
WORD NVGetResDPI(const NVModelInfo* model, SHORT code);
// Extent of a narrow string in a device font (type-520 id); 1, or 0 when the
// metrics are missing or malformed. Each output is optional.
BOOL NVGetStringSize(HMODULE module, WORD fontId, LPCSTR text, LONG* width, LONG* height, LONG* ascent);
// Ratio in thousandths with which source fits into target; 0 for an empty source.
DWORD NVGetAdjustRatio(DWORD source, DWORD target);
// String id + 10000 when englishSet is set, id + 20000 when clear; characters loaded.
int NVLoadString(HMODULE module, UINT id, LPWSTR buffer, int size, BOOL englishSet);
// The string with its plain id.
int NVLoadComString(HMODULE module, UINT id, LPWSTR buffer, int size);
// Status word of the model's multi-bin table for the output trays installed
// in a device property (896-byte record); query 0 or 1.
WORD NVGetMultibinStatus(const NVModelInfo* model, const void* property, int query);

// ---- served language ----------------------------------------------------------
// The user-interface libraries serve the languages of NVTableLangID; the
// graphics libraries test the ANSI code page against 65535, which never
// holds, so they always load the English set. Both tests are here under
// their own names. NVLangIsSupport / NVLangIsSupportString themselves come
// from the library a deliverable links beside nvcommon: nvlang_ui (user
// interface) or nvlang_gfx (graphics and spool side).
struct NVLangID {
    WORD wPrimary;
    WORD wSub;
};
extern const NVLangID NVTableLangID[];
BOOL NVLangIsSupportUI(void);
BOOL NVLangIsSupportGfx(void);
BOOL NVLangIsSupport(void);
BOOL NVLangIsSupportString(void);
