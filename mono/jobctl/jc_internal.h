// Job control's own state behind the shared context record: the heaps,
// pending pages, page modules and the record objects of a page.
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "jnl_reader.h"
#include "mono/despool/spl_modkeys.h"
#include "page_module.h"

namespace jobctl {

struct Rect32 {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct Doc;
struct ImageConverter;

// The page header before a page file's records.
constexpr uint32_t kPageHeaderBytes = 368;

// One page of the sheet being collected.
struct PendingPage {
    Doc* doc = nullptr;
    char path[MAX_PATH] = {};  // empty for a blank entry
    HANDLE file = INVALID_HANDLE_VALUE, mapping = nullptr;
    uint8_t* view = nullptr;
    uint32_t size = 0;
    uint32_t pathCode = 3;
    int32_t originX = 0, originY = 0;
    uint32_t pageFlags = 0;    // kPageOrigin, kPageDelete, kPageOutsideBand
    Rect32 band;
    int32_t sheetOffX = 0, sheetOffY = 0;
    Rect32 pageRect, frameRect;
    int32_t tileX = 0, tileY = 0;
    uint32_t tile = 0;
    struct RecordObject** list = nullptr;  // the page's records, kept for the next band
    uint32_t listCount = 0;
    ImageConverter* converter = nullptr;   // made at the page's first replay when its images are converted
};
enum : uint32_t { kPageOrigin = 0x01, kPageDelete = 0x02, kPageOutsideBand = 0x04 };

// Object flags of page records.
enum : uint32_t {
    kObjText = 0x01, kObjGlyph = 0x02, kObjBlt = 0x08, kObjPath = 0x10, kObjPathEnd = 0x40, kObjPage = 0x80,
    kObjClipOn = 0x100, kObjClipOff = 0x200, kObjAttribute = 0x400, kObjRedefines = 0x4000000,
    kObjOwnsCopy = 0x20000000,
};

// A glyph set: one glyph's sub-header and bits, copied out of the page
// file (the page module sees its slot word as the cache leaves it), chained
// after the earlier definitions of the same journal slot.
struct GlyphSet {
    uint8_t* sub = nullptr;   // sub-header and bits, owned
    uint32_t size = 0;        // bytes at sub
    uint32_t dataCount = 0;   // bits length
    uint32_t width = 0, height = 0;
    bool inCache = false;
    GlyphSet* next = nullptr;
    uint16_t slotWord() const;
    void setSlotWord(uint16_t v);
};

// The glyph-set table: journal slot k (1..count) -> its chain of glyph sets.
struct GlyphTable {
    uint32_t count = 0;
    GlyphSet** entries = nullptr;
    // Retired definitions: out of the table and the cache, kept to the end of
    // the document because records kept for the next band or tile name them.
    GlyphSet* retired = nullptr;
};

// A page module's glyph-set cache: which glyph sets live in the printer
// under which number (entry i = number i + 1), most recently used first.
struct GlyphCache {
    struct Entry {
        int32_t older = -1, newer = -1;
        GlyphSet* set = nullptr;
        uint32_t size = 0;
        bool linked = false;
    };
    Doc* doc = nullptr;
    int row = 0;
    uint32_t capacity = 0, budget = 0, used = 0, count = 0;
    int32_t head = -1, tail = -1;
    Entry* entries = nullptr;
};

// A page record made into an object: the decoded record (the one reader's),
// its flags and bounds.
struct RecordObject {
    PendingPage* page = nullptr;
    uint8_t* at = nullptr;       // the record in the mapped page (or a copy)
    uint8_t* copy = nullptr;     // an enlarged brush the object owns
    GlyphSet* glyph = nullptr;   // glyph records: the glyph set named or carried
    uint32_t slot = 0;           // glyph records: the journal slot
    journal::Record rec;
    uint32_t length = 0;
    uint32_t flags = 0;
    Rect32 bounds;
};

struct Doc {
    JcContext c;                 // first: the address handed out is the context's
    HANDLE heapPending = nullptr, heapRecords = nullptr, heapGlyphs = nullptr;
    HMODULE resource = nullptr;
    HMODULE modules[4] = {};
    uint32_t* states[4] = {};
    PendingPage* pending[4] = {};
    void* band = nullptr;
    GlyphTable glyphs;
    GlyphCache* caches[4] = {};
};

inline Doc* DocOf(void* ctx) { return static_cast<Doc*>(ctx); }

// The words of the job-settings block and the page records.
using spl::S16;
using spl::S32;

// Memory from one of the three heaps; a failure shows 503 at once.
void* HeapTake(Doc* d, HANDLE heap, size_t bytes);
void HeapGive(void* block);
// Shows an error code once per document: the first code shown marks the
// document, whichever path shows it.
void ShowError(Doc* d, int code);
// The end-of-sheet report of the error word.
void ReportSheetErrors(Doc* d);

// The current row's entry of a slot (null when none).
void* Entry(Doc* d, int slot);
uint32_t* CurrentState(Doc* d);

// Glyph sets.
void MakeGlyphTable(Doc* d);
void DestroyGlyphTable(Doc* d);
GlyphCache* MakeGlyphCache(Doc* d, int row);
void DestroyGlyphCache(GlyphCache* c);
// Set-up of a glyph record's glyph set at construction.
void SetUpGlyph(RecordObject* o);
// The glyph record's cache work before the page module is called.
void UseGlyph(RecordObject* o);
// Frees a glyph set that only its record held.
void ReleaseRecordGlyph(RecordObject* o);

// Draws the page's bitmap stamp through runBlt (the made-up record runner).
DWORD DrawStamp(PendingPage* p, DWORD (*runBlt)(PendingPage*, uint8_t*, size_t));

// Sheets.
DWORD ProcessSheet(Doc* d, uint32_t count, uint32_t tile);
PendingPage* MakePending(Doc* d, LPCSTR path, bool deleteFlag);
void DestroyPending(Doc* d, PendingPage* p);

// Page replay.
bool MapPage(PendingPage* p);
DWORD ReplayPage(PendingPage* p);
// A record object for the record at offset (from byte 368); null when none
// can be made.
RecordObject* CreateRecordObject(PendingPage* p, uint32_t offset);
void DestroyRecordObject(RecordObject* o);
bool PageIsBlank(PendingPage* p);

// Bitmap blocks of blt records: the block in the record, or the file it
// names beside the page (read into *file). Null when absent; *bad when a
// named file cannot be used.
const uint8_t* LoadBitmapBlock(PendingPage* p, const journal::BitmapBlock& b, std::vector<uint8_t>* file, bool* bad);
// A 16- or 32-bit image as a 24-bit image; false for other images.
bool ToTrueColour(const uint8_t* block, std::vector<uint8_t>* out);

// The image converter of a page (colour word 2 under colour matching or
// banding): made once per pending page, offered the page's blts, then
// groups them and converts each group through the image pipeline.
bool PageWantsConverter(PendingPage* p);
void MakeConverter(PendingPage* p);
void OfferToConverter(PendingPage* p, RecordObject* o);
void ConvertPage(PendingPage* p);
// The source block the converter holds for a blt (24-bit), or null.
const uint8_t* ConverterSource(PendingPage* p, const RecordObject* o);
// The converted part of a grouped blt for its cropped destination (origin
// x, y, size dw x dh): a 24-byte header and the bits. False: print the
// blt from its own bitmap.
bool ConvertedBitmap(PendingPage* p, const RecordObject* o, int32_t x, int32_t y, int32_t dw, int32_t dh,
                     std::vector<uint8_t>* out);
void DestroyConverter(ImageConverter* cv);

}  // namespace jobctl
