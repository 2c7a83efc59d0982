// The page module's side of job control: the job-control context as page
// modules read and write it, the page-module state whose first words are
// the module's entry points, and the entries' signatures. Page modules are
// built apart (the print module among them), so the offsets are fixed;
// addresses travel as 32-bit address numbers (delvo::AddressToDword).
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>

namespace jobctl {

#pragma pack(push, 1)
// The job-control context: one per document, made by JCStartDoc.
struct JcContext {
    uint8_t settings[1200];    // 0: the document's job-settings block (N-up changes applied)
    uint32_t output;           // 1200: the output object
    uint32_t pageCount;        // 1204: JCSendPage calls of the document
    uint32_t resource;         // 1208: the resource module
    uint32_t state[4];         // 1212: page-module state of rows 0-3 (row 2 at 1220)
    uint32_t flags;            // 1228: kFlag*
    uint32_t band;             // 1232: band object (banding when set)
    uint32_t module[4];        // 1236: module handle of rows 0-3
    int32_t row;               // 1252: current row, -1 before the first sheet
    uint32_t slot;             // 1256: sheet slot being processed
    uint32_t pending[4];       // 1260: pending pages of the sheet
    uint32_t glyphTable;       // 1276
    uint32_t heaps[3];         // 1280: pending pages, record objects, glyph sets
    uint32_t pathDepth;        // 1292
    uint32_t cellWidth;        // 1296: largest glyph cell of the page module (state word 26)
    uint32_t cellHeight;       // 1300: (state word 27)
    uint32_t error;            // 1304: kErr*
    uint32_t tiles;            // 1308: poster tiles, 1 outside poster jobs
};
#pragma pack(pop)
static_assert(sizeof(JcContext) == 1312 && offsetof(JcContext, output) == 1200 &&
              offsetof(JcContext, resource) == 1208 && offsetof(JcContext, state) == 1212 &&
              offsetof(JcContext, flags) == 1228 && offsetof(JcContext, row) == 1252 &&
              offsetof(JcContext, pending) == 1260 && offsetof(JcContext, heaps) == 1280 &&
              offsetof(JcContext, error) == 1304 && offsetof(JcContext, tiles) == 1308);

enum : uint32_t {
    kFlagFrames = 0x100, kFlagStamp = 0x200, kFlagStampUnder = 0x400, kFlagOverlay = 0x800,
    kFlagConvert = 0x1000, kFlagSkipBlank = 0x4000, kFlagBanding = 0x20000, kFlagLastBand = 0x40000,
    kFlagPoster = 0x100000, kFlagTileEdges = 0x200000, kFlagSheetEdges = 0x800000,
};
enum : uint32_t {
    kErrMapping = 0x01, kErrPageModule = 0x04, kErrRecord = 0x08, kErrScan = 0x100, kErrShown = 0x80000000,
};

// Page-module state words used by job control: 0-22 entry points, 23 glyph
// sets at once, 24 glyph byte budget, 26/27 largest glyph cell, 28 job
// control's glyph-set cache.
enum : int {
    kSlotStartDoc = 0, kSlotEndDoc = 1, kSlotAbortDoc = 2, kSlotStartPage = 3, kSlotEndPage = 4,
    kSlotNextBand = 5, kSlotBeginPath = 6, kSlotEndPath = 7, kSlotTextOut16 = 8, kSlotTextOut32 = 9,
    kSlotGlyphOut16 = 10, kSlotGlyphOut32 = 11, kSlotDeleteGlyphSet = 12, kSlotPathData = 13,
    kSlotBitBlt16 = 14, kSlotBitBlt32 = 15, kSlotSetOrigin = 16, kSlotSetClip = 17, kSlotSetPen = 18,
    kSlotSetBrush = 19, kSlotSetColor = 20, kSlotSetMix = 21, kSlotFormOverlay = 22,
    kWordGlyphCount = 23, kWordGlyphBudget = 24, kWordCellWidth = 26, kWordCellHeight = 27,
    kWordGlyphCache = 28, kStateWords = 29,
};

typedef DWORD (*PFN_DsplDoc)(void* ctx);                                  // 0, 1, 2, 4
typedef DWORD (*PFN_DsplStartPage)(void* ctx, void* area8);               // 3
typedef DWORD (*PFN_DsplNextBand)(void* ctx, void* band16, DWORD value);  // 5
typedef DWORD (*PFN_DsplRecord)(void* ctx, const void* rec);              // 6, 7, 17-21
typedef DWORD (*PFN_DsplTextOut)(void* ctx, const void* rec, const void* extra, const void* opaque,
                                 const void* glyphs);                      // 8, 9
typedef DWORD (*PFN_DsplGlyphOut)(void* ctx, const void* rec, const void* glyph);  // 10, 11
typedef DWORD (*PFN_DsplDeleteGlyphSet)(void* ctx, DWORD number);          // 12
typedef DWORD (*PFN_DsplPathData)(void* ctx, const void* rec, const void* points);  // 13
typedef DWORD (*PFN_DsplBitBlt)(void* ctx, const void* rec, const void* source, const void* sourceRect,
                                const void* mask, const void* maskPoint);  // 14, 15
typedef DWORD (*PFN_DsplSetOrigin)(void* ctx, LONG x, LONG y);             // 16
typedef DWORD (*PFN_DsplFormOverlay)(void* ctx, LONG x, LONG y, DWORD atEnd);  // 22

}  // namespace jobctl
