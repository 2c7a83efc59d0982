// fuzz-link: jobctlcore nvsplkeys nvjournal gfx351core nvimage
// Page files are outside input once on disk: replaying any bytes behind a
// page header must stay inside them, whatever the records claim.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "delvo/handles.h"
#include "jc_internal.h"

namespace {

using namespace jobctl;

// Fixed-answer entry points for the page-module state: the band entry answers 2 and every other
// stub answers 1, whatever it is given, so a replay runs on the input bytes alone and never on a
// real page module.
DWORD Doc1(void*) { return 1; }
DWORD Page2(void*, void*) { return 1; }
DWORD Band3(void*, void*, DWORD) { return 2; }
DWORD Rec2(void*, const void*) { return 1; }
DWORD Text5(void*, const void*, const void*, const void*, const void*) { return 1; }
DWORD Glyph3(void*, const void*, const void*) { return 1; }
DWORD Delete2(void*, DWORD) { return 1; }
DWORD Path3(void*, const void*, const void*) { return 1; }
DWORD Blt6(void*, const void*, const void*, const void*, const void*, const void*) { return 1; }
DWORD Origin3(void*, LONG, LONG) { return 1; }
DWORD Overlay4(void*, LONG, LONG, DWORD) { return 1; }

// Builds the page-module state once and reuses it for every fuzz input; the words are 32-bit
// address numbers of the stubs above, laid out as the state-word indices in the header.
uint32_t* State() {
    static uint32_t s[kStateWords];
    // kSlotEndPage is filled on the first call, so a nonzero word there marks the table as already
    // built; kSlotStartDoc is left zero.
    if (s[kSlotEndPage]) return s;
    auto a = [](auto* f) { return delvo::AddressToDword(reinterpret_cast<const void*>(f)); };
    s[kSlotEndDoc] = s[kSlotAbortDoc] = s[kSlotEndPage] = a(&Doc1);
    s[kSlotStartPage] = a(&Page2);
    s[kSlotNextBand] = a(&Band3);
    s[kSlotBeginPath] = s[kSlotEndPath] = s[kSlotSetClip] = s[kSlotSetPen] = s[kSlotSetBrush] = a(&Rec2);
    s[kSlotSetColor] = s[kSlotSetMix] = a(&Rec2);
    s[kSlotTextOut16] = s[kSlotTextOut32] = a(&Text5);
    s[kSlotGlyphOut16] = s[kSlotGlyphOut32] = a(&Glyph3);
    s[kSlotDeleteGlyphSet] = a(&Delete2);
    s[kSlotPathData] = a(&Path3);
    s[kSlotBitBlt16] = s[kSlotBitBlt32] = a(&Blt6);
    s[kSlotSetOrigin] = a(&Origin3);
    s[kSlotFormOverlay] = a(&Overlay4);
    s[kWordGlyphCount] = 3;
    s[kWordGlyphBudget] = 200;
    s[kWordCellWidth] = s[kWordCellHeight] = 384;
    return s;
}

}  // namespace

// The first input byte selects the job shape bit by bit (1 poster, 2 and 4 tile offsets, 8
// banding, 16 lower band, 32 conversion, 64 colour word); the rest becomes the page's records. For
// example 0x11 replays a poster job clipped to the band 3400 to 6800.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Doc* d = new (GlobalAlloc(GPTR, sizeof(Doc))) Doc;
    std::memset(&d->c, 0, sizeof d->c);
    const uint16_t res = 600, sizeWord = 560;
    const uint32_t w = 4800, l = 6800, slots = 8;
    // The width and length go in twice at 4/8 and 12/16, so both pairs describe the same 4800 by
    // 6800 area.
    std::memcpy(d->c.settings + 4, &w, 4);
    std::memcpy(d->c.settings + 8, &l, 4);
    std::memcpy(d->c.settings + 12, &w, 4);
    std::memcpy(d->c.settings + 16, &l, 4);
    std::memcpy(d->c.settings + 28, &slots, 4);
    std::memcpy(d->c.settings + 640, &sizeWord, 2);
    std::memcpy(d->c.settings + 652, &res, 2);
    // Three growable heaps matching the context's heaps words: pending pages, record objects and
    // glyph sets.
    d->heapPending = HeapCreate(1, 4096, 1 << 16);
    d->heapRecords = HeapCreate(1, 1 << 16, 1 << 24);
    d->heapGlyphs = HeapCreate(1, 4096, 1 << 22);
    MakeGlyphTable(d);
    // Only row 2 is set up, and row is made 2 so the replay reads this state and this glyph cache.
    d->states[2] = State();
    d->c.row = 2;
    d->c.cellWidth = d->c.cellHeight = 384;
    d->caches[2] = MakeGlyphCache(d, 2);
    d->c.flags = kFlagLastBand | ((data[0] & 1) ? kFlagPoster : 0u) | ((data[0] & 8) ? kFlagBanding : 0u) |
                 ((data[0] & 32) ? kFlagConvert : 0u);
    // Converted images: the full set of stages, sharpening (which needs no
    // pattern resources from the resource module).
    const uint16_t one = 1;
    std::memcpy(d->c.settings + 782, &one, 2);
    std::memcpy(d->c.settings + 788, &one, 2);
    d->resource = reinterpret_cast<HMODULE>(uintptr_t(0x1000));

    // 368 zero bytes form the page header, and the input after its first byte follows as the
    // records.
    std::vector<uint8_t> file(368 + size - 1);
    std::memcpy(file.data() + 368, data + 1, size - 1);
    if (data[0] & 64) file[352] = 2;  // the page's colour word: its images are converted
    PendingPage p;
    p.doc = d;
    std::strcpy(p.path, "page");
    p.view = file.data();
    p.size = uint32_t(file.size());
    p.pageRect = {0, 0, int32_t(w), int32_t(l)};
    p.tileX = (data[0] & 2) ? 2400 : 0;
    p.tileY = (data[0] & 4) ? 3400 : 0;
    // The band is either the upper half (0 to 3400) or the lower half (3400 to 6800) of the 6800
    // length.
    p.band = {0, (data[0] & 16) ? 3400 : 0, 4800, (data[0] & 16) ? 6800 : 3400};
    // Twice: the second replay sees the records as the first left them.
    ReplayPage(&p);
    ReplayPage(&p);
    // Also runs the blank-page scan over what the two replays left in the records.
    PageIsBlank(&p);
    // The vector owns the page bytes, so the view is dropped before the page's record list and
    // converter are torn down.
    p.view = nullptr;
    for (uint32_t i = 0; i < p.listCount; ++i) DestroyRecordObject(p.list[i]);
    if (p.list) GlobalFree(p.list);
    DestroyConverter(p.converter);

    DestroyGlyphCache(d->caches[2]);
    DestroyGlyphTable(d);
    HeapDestroy(d->heapPending);
    HeapDestroy(d->heapRecords);
    HeapDestroy(d->heapGlyphs);
    d->~Doc();
    GlobalFree(d);
    return 0;
}
