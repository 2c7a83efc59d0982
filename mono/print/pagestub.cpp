/*
 * Lets job-control rows 0, 1 and 3 print through the print module's Dspl entries. StartDoc runs
 * DsplStartDoc with context word 2 cleared, keeps the state that call leaves there in a heap
 * block, and stores that block's address as a dword in the row's word. The block's own word table
 * holds 23 entry addresses of Row<R>, plus words 23-27 taken from the print module's table. Each
 * entry swaps the saved state into word 2 for the call and saves it back afterwards. EndDoc and
 * AbortDoc then free the block.
 */
#include "pagestub.h"

#include <cstring>

#include "delvo/handles.h"
#include "monowrt.h"

namespace pagestub {

namespace {

using jobctl::JcContext;

// own carries the row's entry addresses, and inner holds the print module's state word between
// calls.
struct Stub {
    monowrt::PageState own;  // what job control sees in the row's word
    uint32_t inner;          // the print module's state
    int row;
};

// Reads the row's context word back as the stub's address.
Stub* StubOf(void* ctx, int row) {
    auto* c = static_cast<JcContext*>(ctx);
    return static_cast<Stub*>(delvo::DwordToAddress(c->state[row]));
}

// Runs f with the print module's state at byte 1220.
template <class F>
DWORD Through(void* ctx, int row, F f) {
    if (!ctx) return 0;
    auto* c = static_cast<JcContext*>(ctx);
    Stub* s = StubOf(ctx, row);
    if (!s) return 0;
    // Word 2 is restored after the call, so whatever it held before survives. inner is read back,
    // so state changes made by the print module persist to the next entry. Returns 0 when the
    // context or stub is missing.
    const uint32_t keep = c->state[2];
    c->state[2] = s->inner;
    const DWORD r = f();
    s->inner = c->state[2];
    c->state[2] = keep;
    return r;
}

void Release(void* ctx, int row) {
    auto* c = static_cast<JcContext*>(ctx);
    Stub* s = StubOf(ctx, row);
    if (!s) return;
    // The row's word is cleared before the block is released and freed.
    c->state[row] = 0;
    delvo::ReleaseAddressDword(s);
    GlobalFree(s);
}

// There is one set of static functions per row, so each plain function address carries its row
// number R.
template <int R>
struct Row {
    static DWORD EndDoc(void* c) {
        // The stub is released after the end call, whatever that call returns.
        const DWORD r = Through(c, R, [&] { return monowrt::DsplEndDoc(c); });
        Release(c, R);
        return r;
    }
    static DWORD AbortDoc(void* c) {
        const DWORD r = Through(c, R, [&] { return monowrt::DsplAbortDoc(c); });
        Release(c, R);
        return r;
    }
    static DWORD StartDoc(void* c) { return pagestub::StartDoc(c, R); }
    static DWORD StartPage(void* c, void* a) { return Through(c, R, [&] { return monowrt::DsplStartPage(c, a); }); }
    static DWORD EndPage(void* c) { return Through(c, R, [&] { return monowrt::DsplEndPage(c); }); }
    static DWORD NextBand(void* c, void* b, DWORD v) {
        return Through(c, R, [&] { return monowrt::DsplNextBand(c, b, v); });
    }
    static DWORD BeginPath(void* c, const void* r) { return Through(c, R, [&] { return monowrt::DsplBeginPath(c, r); }); }
    static DWORD EndPath(void* c, const void* r) { return Through(c, R, [&] { return monowrt::DsplEndPath(c, r); }); }
    static DWORD Text16(void* c, const void* r, const void* e, const void* o, const void* g) {
        return Through(c, R, [&] { return monowrt::DsplTextOut16(c, r, e, o, g); });
    }
    static DWORD Text32(void* c, const void* r, const void* e, const void* o, const void* g) {
        return Through(c, R, [&] { return monowrt::DsplTextOut32(c, r, e, o, g); });
    }
    static DWORD Glyph16(void* c, const void* r, const void* g) {
        return Through(c, R, [&] { return monowrt::DsplGlyphOut16(c, r, g); });
    }
    static DWORD Glyph32(void* c, const void* r, const void* g) {
        return Through(c, R, [&] { return monowrt::DsplGlyphOut32(c, r, g); });
    }
    static DWORD DeleteSet(void* c, DWORD n) { return Through(c, R, [&] { return monowrt::DsplDeleteGlyphSet(c, n); }); }
    static DWORD PathData(void* c, const void* r, const void* pts) {
        return Through(c, R, [&] { return monowrt::DsplPathData(c, r, pts); });
    }
    static DWORD Blt16(void* c, const void* r, const void* s, const void* a, const void* b, const void* d) {
        return Through(c, R, [&] { return monowrt::DsplBitBlt16(c, r, s, a, b, d); });
    }
    static DWORD Blt32(void* c, const void* r, const void* s, const void* a, const void* b, const void* d) {
        return Through(c, R, [&] { return monowrt::DsplBitBlt32(c, r, s, a, b, d); });
    }
    static DWORD Origin(void* c, LONG x, LONG y) { return Through(c, R, [&] { return monowrt::DsplSetOrigin(c, x, y); }); }
    static DWORD Clip(void* c, const void* r) { return Through(c, R, [&] { return monowrt::DsplSetClip(c, r); }); }
    static DWORD Pen(void* c, const void* r) { return Through(c, R, [&] { return monowrt::DsplSetPen(c, r); }); }
    static DWORD Brush(void* c, const void* r) { return Through(c, R, [&] { return monowrt::DsplSetBrush(c, r); }); }
    static DWORD Colour(void* c, const void* r) { return Through(c, R, [&] { return monowrt::DsplSetColor(c, r); }); }
    static DWORD Mix(void* c, const void* r) { return Through(c, R, [&] { return monowrt::DsplSetMix(c, r); }); }
    static DWORD Overlay(void* c, LONG x, LONG y, DWORD e) {
        return Through(c, R, [&] { return monowrt::DsplFormOverlay(c, x, y, e); });
    }
    static void Fill(uint32_t* w) {
        auto A = [](auto f) { return delvo::AddressToDword(reinterpret_cast<const void*>(f)); };
        // The order sets each entry's slot in the word table.
        const uint32_t e[23] = {A(&StartDoc), A(&EndDoc),   A(&AbortDoc), A(&StartPage), A(&EndPage),  A(&NextBand),
                                A(&BeginPath), A(&EndPath), A(&Text16),   A(&Text32),    A(&Glyph16),  A(&Glyph32),
                                A(&DeleteSet), A(&PathData), A(&Blt16),   A(&Blt32),     A(&Origin),   A(&Clip),
                                A(&Pen),      A(&Brush),    A(&Colour),   A(&Mix),       A(&Overlay)};
        std::memcpy(w, e, sizeof e);
    }
};

}  // namespace

DWORD StartDoc(void* ctx, int row) {
    // Row 2 is refused because its context word is the one swapped for the print module's state.
    // Rows outside 0..3 are refused too.
    if (!ctx || row < 0 || row > 3 || row == 2) return 0;
    auto* c = static_cast<JcContext*>(ctx);
    auto* s = static_cast<Stub*>(GlobalAlloc(GPTR, sizeof(Stub)));
    if (!s) return 0;
    const uint32_t keep = c->state[2];
    // Word 2 starts at 0 for the call, and a 0 left there afterwards counts as failure.
    c->state[2] = 0;
    const DWORD ok = monowrt::DsplStartDoc(ctx);
    s->inner = c->state[2];
    c->state[2] = keep;
    if (!ok || !s->inner) {
        GlobalFree(s);
        // A failed start leaves the row's word at 0.
        c->state[row] = 0;
        return 0;
    }
    auto* inner = static_cast<monowrt::PageState*>(delvo::DwordToAddress(s->inner));
    s->row = row;
    switch (row) {
    case 0: Row<0>::Fill(s->own.word); break;
    case 1: Row<1>::Fill(s->own.word); break;
    // Only row 3 reaches the default.
    default: Row<3>::Fill(s->own.word); break;
    }
    // Words 23-27 are copied from the print module's table rather than filled with entries.
    for (int w = 23; w <= 27; ++w) s->own.word[w] = inner->word[w];
    // The stub is stored last, so job control sees only a fully built stub.
    c->state[row] = delvo::AddressToDword(s);
    return 1;
}

}  // namespace pagestub
