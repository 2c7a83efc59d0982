// The monochrome print module (monowrt): job control's page module of row
// 2 (module kind 21). It turns the replayed journal records into Tavlin
// commands written through the output object that job control keeps in its
// context. Every entry takes the job-control context first; the module's
// page-module state (whose first 23 words are these entries) stands at
// context byte 1220.
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>

#include "jobctl/page_module.h"

namespace monowrt {

#pragma pack(push, 1)
// The page-module state: words 0-28 are shared with job control; word 29
// holds the address number of the module's private part.
struct PageState {
    uint32_t word[29];
    uint32_t priv;
    uint8_t reserved[912 - 120];
};
#pragma pack(pop)
static_assert(sizeof(PageState) == 912 && offsetof(PageState, priv) == 116);

DWORD DsplStartDoc(void* ctx);
DWORD DsplEndDoc(void* ctx);
DWORD DsplAbortDoc(void* ctx);
DWORD DsplStartPage(void* ctx, void* page);
DWORD DsplEndPage(void* ctx);
DWORD DsplNextBand(void* ctx, void* band, DWORD value);
DWORD DsplBeginPath(void* ctx, const void* rec);
DWORD DsplEndPath(void* ctx, const void* rec);
DWORD DsplTextOut16(void* ctx, const void* rec, const void* extra, const void* opaque, const void* glyphs);
DWORD DsplTextOut32(void* ctx, const void* rec, const void* extra, const void* opaque, const void* glyphs);
DWORD DsplGlyphOut16(void* ctx, const void* rec, const void* glyph);
DWORD DsplGlyphOut32(void* ctx, const void* rec, const void* glyph);
DWORD DsplDeleteGlyphSet(void* ctx, DWORD number);
DWORD DsplPathData(void* ctx, const void* rec, const void* points);
DWORD DsplBitBlt16(void* ctx, const void* rec, const void* source, const void* a, const void* b, const void* c);
DWORD DsplBitBlt32(void* ctx, const void* rec, const void* source, const void* a, const void* b, const void* c);
DWORD DsplSetOrigin(void* ctx, LONG x, LONG y);
DWORD DsplSetClip(void* ctx, const void* rec);
DWORD DsplSetPen(void* ctx, const void* rec);
DWORD DsplSetBrush(void* ctx, const void* rec);
DWORD DsplSetColor(void* ctx, const void* rec);
DWORD DsplSetMix(void* ctx, const void* rec);
DWORD DsplFormOverlay(void* ctx, LONG x, LONG y, DWORD atEnd);

// The glyph-set budget of a model class (state word 24) and the number of
// glyph sets at once it allows (word 23), for memory M kilobytes, the
// model's base memory B kilobytes, a page of P bytes and the job's
// resolution; false for a class outside 1-6 (both then 0).
bool GlyphBudget(int modelClass, int64_t memoryK, int64_t baseK, int64_t pageBytes, int resX, int resY,
                 uint32_t* budget, uint32_t* sets);

}  // namespace monowrt
