// Model resources of the Windows 2000 generation as its resource module
// (module kind 1) carries them, and the paper list built per printer.
//
// The resource module is installation data: tools/ and the outside/ stand-in
// build it from the one facts source per model (common/models). The user
// interface, the graphics entry and the spool-side modules read these
// layouts; the NT generations' resources of the same type numbers have other
// layouts (common/resources.h) and are never read through these types.
//
// Every model-information record handed out by NVLoadResourceData has been
// checked (NVCheckModelRecord500): each list that a count and a list word
// name lies inside the record, so the readers below do not check again.
#pragma once
#include <cstddef>
#include <windows.h>

enum : WORD {
    NV500_RT_PAPERTABLE = 513,   // id 1025
    NV500_RT_MODELINFO = 514,    // id = model id
    NV500_RT_SUBST = 515,        // default substitution pairs
    NV500_RT_FONTDIR = 516,      // device-font directory
    NV500_RT_FONTMETRICS = 517,  // id = device font id
    NV500_RT_CHARTABLE = 518,
    NV500_RT_IFI = 519,
    NV500_RT_INDEX = 521,        // id 1028
    NV500_RT_DEFAULTS = 523,     // default Devmode500, then DeviceProperty500
};
enum : WORD {
    NV500_PAPERTABLE_ID = 1025,
    NV500_INDEX_ID = 1028,
    NV500_USER_PAPER = 256,      // form index and paper id of the user-defined size
    NV500_USER_PAPER_BASE = 1000, // user papers of the tag store: form index = number + 1000
    NV500_PAPER_NAME_STRING = 20, // name of the user-defined entry
    NV500_PAPER_527 = 527,
};
// Resource 523: Devmode500 (780 bytes) then DeviceProperty500 (853 bytes).
#define NV500_DEFAULTS_MIN_SIZE 1633
#define NV500_DEFAULTS_PROPERTY_OFFSET 780

#pragma pack(push, 1)

// Model-information record (type 514): a 208-byte header; every "list word"
// holds the byte offset of its list from the record's start. The graphics
// side reads byte 66 as the print module's glyph-budget class and the word
// at 88 (whose low byte is miCardSlots) is what the form module is handed.
struct NVModelInfo500 {
    WORD miFormat;              // 0
    WORD miModelId;             // 2
    BYTE miReserved4[6];        // 4
    char miModelName[32];       // 10 ANSI driver name
    WORD miLangId;              // 42
    WORD miBaseResX;            // 44
    WORD miBaseResY;            // 46
    WORD miMarginLeft;          // 48 dots at the base resolution
    WORD miMarginTop;           // 50
    WORD miMarginRight;         // 52
    WORD miMarginBottom;        // 54
    SHORT miMaxCopies;          // 56
    BYTE miReserved58[4];       // 58
    SHORT miMaxBindMargin;      // 62
    WORD miImageLevel;          // 64 6 or more: Graylume and graphics trackbars
    WORD miGlyphClass;          // 66 print module's class 1-6 (glyph budget)
    WORD miDefSource;           // 68
    WORD miDefOutputBin;        // 70
    WORD miDefPaper;            // 72 form index
    WORD miReserved74;          // 74
    WORD miTtsDefId;            // 76 type-515 id
    BYTE miFlags78;             // 78 NV500_F78_*
    BYTE miFlags79;             // 79 NV500_F79_*
    BYTE miFlags80;             // 80
    BYTE miFlags81;             // 81 NV500_F81_*
    BYTE miReserved82[2];       // 82
    BYTE miFlags84;             // 84 NV500_F84_*
    BYTE miFlags85;             // 85 NV500_F85_*
    WORD miFormOverlay;         // 86 form overlay offered: 0 no, 1 by name, 2 also by form number
    BYTE miCardSlots;           // 88 low byte of the form module's word
    BYTE miByte89;              // 89
    BYTE miReserved90[34];      // 90
    WORD miModelClass;          // 124 0-5
    DWORD miCollateMemory;      // 126
    WORD miMonitorKind;         // 130 status-monitor generation 2 or 3
    WORD miFeederStyle;         // 132 optional-feeder list style 1, 2 or 3
    WORD miOutTrayMode;         // 134
    WORD miResCount;            // 136
    WORD miFontDirCount;        // 138
    WORD miCardACount;          // 140
    WORD miPaperCount;          // 142 model papers + 1
    WORD miReserved144;         // 144
    WORD miPkCount;             // 146
    WORD miSourceGroupCount;    // 148
    WORD miFeederCount;         // 150
    WORD miOutGroupCount;       // 152
    WORD miOutUnitCount;        // 154
    WORD miMailboxUnitCount;    // 156
    WORD miReserved158;         // 158
    WORD miMemoryCount;         // 160
    WORD miCardBCount;          // 162
    WORD miFormPaperCount;      // 164
    WORD miMediaCount;          // 166
    WORD miSourceInfoCount;     // 168
    WORD miReserved170;         // 170
    WORD miResList;             // 172 u16 shifts
    WORD miResEnhanceList;      // 174 u16 per resolution, bit 0 enhanced variant
    WORD miFontDirList;         // 176 u16 directory ids
    WORD miCardAList;           // 178 NVCardRow500
    WORD miPaperList;           // 180 NVPaperRow500
    WORD miSizeRange;           // 182 u16 min width, min length, max width, max length (dots)
    WORD miPkList;              // 184 4-byte rows {value, u16}
    WORD miSourceGroups;        // 186 NVUnitRow500 rows, their sources NVSourceRow500
    WORD miFeederList;          // 188 NVUnitRow500 rows
    WORD miOutGroups;           // 190 NVUnitRow500 rows, n output-tray ids
    WORD miOutUnits;            // 192 NVUnitRow500 rows, n output-tray ids
    WORD miMailboxUnits;        // 194 NVMailboxRow500
    WORD miOffsetRange;         // 196 i16 top min, top max, left min, left max, top step, left step
    WORD miMemoryList;          // 198 u32 each
    WORD miCardBList;           // 200 NVCardRow500
    WORD miFormPaperList;       // 202 u16 paper ids
    WORD miMediaList;           // 204 10-byte rows {u16 id, u16 string, name from byte 4}
    WORD miSourceInfoList;      // 206 10-byte rows, first word a source id
};

struct NVCardRow500 {          // font card: id, a word, name string id, a word
    WORD id;
    WORD reserved;
    WORD stringId;
    WORD reserved2;
};
struct NVPaperRow500 {         // model paper: id, a word
    WORD paperId;
    WORD reserved;
};
// Row of the source groups, feeder units, output-tray groups and
// output-option units: id, name string id, n, list word, then n u16 values
// (output trays) — the next row starts 8 + 2n bytes later. For source groups
// and feeder units the list word names n 16-byte source rows.
struct NVUnitRow500 {
    WORD id;
    WORD stringId;
    WORD count;
    WORD list;
};
struct NVSourceRow500 {        // 16 bytes; the graphics side reads a name from byte 4
    WORD sourceId;
    WORD stringId;             // the option detection reads this word as the source key (120-136)
    char name[12];
};
struct NVMailboxRow500 {
    WORD unitId;
    WORD firstBin;
    WORD lastBin;
    WORD reserved;
};
struct NVMediaRow500 {
    WORD id;
    WORD stringId;
    char name[6];
};

// Model index (type 521, id 1028).
struct NVModelIndex500 {
    WORD firstId;
    WORD lastId;
    WORD count;
    WORD referenceId;
    WORD list;                 // byte offset of count u16 model ids
};

// Paper table (type 513, id 1025): header then 34-byte rows.
struct NVPaperTable500 {
    DWORD rowCount;
    WORD baseRes;
};
struct NVPaperTableRow500 {
    SHORT paperId;             // 0
    WORD second;               // 2  item 6
    WORD nameId;               // 4  display-name string id
    SHORT width;               // 6  0.1 mm
    WORD length;               // 8
    WORD printWidth;           // 10 dots at the base resolution
    WORD printLength;          // 12
    char printerName[10];      // 14 job-language paper name
    char command[10];          // 24 paper command code
};

// Paper list: u16 count, then 96-byte entries; the user-defined entry last.
struct NVPaperEntry500 {
    WORD formIndex;            // 0  enumeration position + 1; 256 user-defined; 1000+ user papers
    WORD paperId;              // 2  model paper id; 256 none
    LONG width;                // 4  0.1 mm
    LONG length;               // 8
    LONG left;                 // 12 printable area
    LONG top;                  // 16
    LONG right;                // 20 from the left edge
    LONG bottom;               // 24 from the top edge
    WCHAR name[32];            // 28
    WORD flags;                // 92 NV500_PAPER_*
    WORD reserved;             // 94
};
struct NVPaperList500 {
    WORD count;
    NVPaperEntry500 entries[1];  // count entries
};

// Device-font directory (type 516): u16 count, then these.
struct NVFontDirEntry500 {
    WORD fontId;               // also the id of the metrics resource (517)
    WORD reserved;
    BYTE charset;              // 4 (the graphics side reads it at 4; 128 = 0x80)
    char name[27];             // 5
};

#pragma pack(pop)

static_assert(sizeof(NVModelInfo500) == 208);
static_assert(offsetof(NVModelInfo500, miModelName) == 10 && offsetof(NVModelInfo500, miLangId) == 42 &&
              offsetof(NVModelInfo500, miBaseResX) == 44 && offsetof(NVModelInfo500, miMarginLeft) == 48 &&
              offsetof(NVModelInfo500, miMaxCopies) == 56 && offsetof(NVModelInfo500, miMaxBindMargin) == 62 &&
              offsetof(NVModelInfo500, miImageLevel) == 64 && offsetof(NVModelInfo500, miGlyphClass) == 66 &&
              offsetof(NVModelInfo500, miDefSource) == 68 && offsetof(NVModelInfo500, miDefPaper) == 72 &&
              offsetof(NVModelInfo500, miTtsDefId) == 76 && offsetof(NVModelInfo500, miFlags78) == 78 &&
              offsetof(NVModelInfo500, miFlags81) == 81 && offsetof(NVModelInfo500, miFlags84) == 84 &&
              offsetof(NVModelInfo500, miFlags85) == 85 && offsetof(NVModelInfo500, miCardSlots) == 88 &&
              offsetof(NVModelInfo500, miModelClass) == 124 && offsetof(NVModelInfo500, miCollateMemory) == 126 &&
              offsetof(NVModelInfo500, miMonitorKind) == 130 && offsetof(NVModelInfo500, miOutTrayMode) == 134 &&
              offsetof(NVModelInfo500, miResCount) == 136 && offsetof(NVModelInfo500, miPaperCount) == 142 &&
              offsetof(NVModelInfo500, miPkCount) == 146 && offsetof(NVModelInfo500, miFeederCount) == 150 &&
              offsetof(NVModelInfo500, miMailboxUnitCount) == 156 && offsetof(NVModelInfo500, miMemoryCount) == 160 &&
              offsetof(NVModelInfo500, miFormPaperCount) == 164 && offsetof(NVModelInfo500, miSourceInfoCount) == 168 &&
              offsetof(NVModelInfo500, miResList) == 172 && offsetof(NVModelInfo500, miFontDirList) == 176 &&
              offsetof(NVModelInfo500, miPaperList) == 180 && offsetof(NVModelInfo500, miSizeRange) == 182 &&
              offsetof(NVModelInfo500, miSourceGroups) == 186 && offsetof(NVModelInfo500, miFeederList) == 188 &&
              offsetof(NVModelInfo500, miOutUnits) == 192 && offsetof(NVModelInfo500, miMailboxUnits) == 194 &&
              offsetof(NVModelInfo500, miOffsetRange) == 196 && offsetof(NVModelInfo500, miMemoryList) == 198 &&
              offsetof(NVModelInfo500, miCardBList) == 200 && offsetof(NVModelInfo500, miFormPaperList) == 202 &&
              offsetof(NVModelInfo500, miMediaList) == 204 && offsetof(NVModelInfo500, miSourceInfoList) == 206);
static_assert(sizeof(NVCardRow500) == 8 && sizeof(NVPaperRow500) == 4 && sizeof(NVUnitRow500) == 8 &&
              sizeof(NVSourceRow500) == 16 && sizeof(NVMailboxRow500) == 8 && sizeof(NVMediaRow500) == 10);
static_assert(sizeof(NVModelIndex500) == 10);
static_assert(sizeof(NVPaperTable500) == 6);
static_assert(sizeof(NVPaperTableRow500) == 34 && offsetof(NVPaperTableRow500, nameId) == 4 &&
              offsetof(NVPaperTableRow500, width) == 6 && offsetof(NVPaperTableRow500, printWidth) == 10 &&
              offsetof(NVPaperTableRow500, printerName) == 14 && offsetof(NVPaperTableRow500, command) == 24);
static_assert(sizeof(NVPaperEntry500) == 96 && offsetof(NVPaperEntry500, width) == 4 &&
              offsetof(NVPaperEntry500, left) == 12 && offsetof(NVPaperEntry500, bottom) == 24 &&
              offsetof(NVPaperEntry500, name) == 28 && offsetof(NVPaperEntry500, flags) == 92);
static_assert(offsetof(NVPaperList500, entries) == 2);
static_assert(sizeof(NVFontDirEntry500) == 32 && offsetof(NVFontDirEntry500, charset) == 4);

// Flag bits of the model record.
#define NV500_F78_DUPLEX_BUILTIN 0x04
#define NV500_F78_DUPLEX 0x08
#define NV500_F78_LONG_PAPER_RES 0x10
#define NV500_F78_BITMAP_STAMP 0x20
#define NV500_F79_MANUAL_FEED 0x01
#define NV500_F79_JOURNAL_ALWAYS 0x04
#define NV500_F79_TRAY300_NAME 0x10
#define NV500_F79_OFFSET_STACK 0x40
#define NV500_F79_NO_HARDDISK 0x80
#define NV500_F80_STAPLE 0x01
#define NV500_F80_JOB_INFO 0x02      // job-information lines in the job's KWL lines
#define NV500_F80_PANEL 0x04         // panel commands: the printer panel dialog and its language line
#define NV500_F80_1200DPI 0x08
#define NV500_F80_COMPACT 0x20       // the print module's compact command mode
#define NV500_F80_OFFSET_UNIT372 0x40
#define NV500_F81_COLOR_PROFILE 0x01
#define NV500_F81_STATUS_SHEET 0x02
#define NV500_F81_HIGH_END 0x80
#define NV500_F84_SZ 0x01
#define NV500_F84_RI 0x02
#define NV500_F84_SN 0x04
#define NV500_F84_PK 0x08
#define NV500_F84_OFFSETS 0x10
#define NV500_F84_PAPER_TYPE 0x40
#define NV500_F84_RES_ENHANCED 0x80
#define NV500_F85_MEMORY_AS_STORED 0x01
#define NV500_F85_DL 0x02
#define NV500_F85_NO_SKIP_BLANK 0x04
#define NV500_F85_BIT3 0x08
#define NV500_F85_COLLATE_DM 0x10
// Paper-list entry flags.
#define NV500_PAPER_OUT_OF_RANGE 0x0001
#define NV500_PAPER_IN_RANGE 0x0002
#define NV500_PAPER_UNIT_MM 0x0010
#define NV500_PAPER_UNIT_INCH 0x0020

// ---- the record's lists -------------------------------------------------------------
// A list of the model record by its list word (a byte offset).
template <typename T>
inline const T* NVModelList500(const NVModelInfo500* m, WORD listWord)
{
    return reinterpret_cast<const T*>(reinterpret_cast<const BYTE*>(m) + listWord);
}
// Reads a u16 / u32 of a list wherever it lies.
WORD NVModelWord500(const NVModelInfo500* m, WORD listWord, DWORD index);
DWORD NVModelDword500(const NVModelInfo500* m, WORD listWord, DWORD index);
// The unit row after r (8 + 2n bytes on) and its n trailing u16 values.
inline const NVUnitRow500* NVNextUnitRow500(const NVUnitRow500* r)
{
    return reinterpret_cast<const NVUnitRow500*>(reinterpret_cast<const BYTE*>(r) + 8 + 2u * r->count);
}
inline const WORD* NVUnitValues500(const NVUnitRow500* r) { return reinterpret_cast<const WORD*>(r + 1); }
// Size range in dots: 0 min width, 1 min length, 2 max width, 3 max length.
inline WORD NVSizeRange500(const NVModelInfo500* m, int i) { return NVModelWord500(m, m->miSizeRange, DWORD(i)); }
inline const NVPaperTableRow500* NVPaperTableRows500(const NVPaperTable500* t)
{
    return reinterpret_cast<const NVPaperTableRow500*>(t + 1);
}

// 1 when a model record of this size keeps every list inside itself.
BOOL NVCheckModelRecord500(const void* data, DWORD size);
// 1 when a paper table of this size holds its rows.
BOOL NVCheckPaperTable500(const void* data, DWORD size);
