// The print module's entry: the page-module state, the record copies and
// the document and page entries job control calls.
#include <cstring>

#include "mw_internal.h"

namespace monowrt {

// Follows the context's third state word to the PageState, then that state's priv word to the
// module's Priv, and returns null when either link is absent. Each call also stores the caller's
// context in p->ctx, so that Settings and the entries that pass p->ctx on to Destroy use the
// context of the current call.
Priv* PrivOf(void* ctx) {
    if (!ctx) return nullptr;
    auto* c = static_cast<jobctl::JcContext*>(ctx);
    auto* st = static_cast<PageState*>(delvo::DwordToAddress(c->state[2]));
    if (!st) return nullptr;
    auto* p = static_cast<Priv*>(delvo::DwordToAddress(st->priv));
    if (p) p->ctx = c;
    return p;
}

// Takes a zeroed block from the document's private heap, asking for one byte when zero is
// requested.
void* HeapGet(Priv* p, size_t n) { return HeapAlloc(p->heap, HEAP_ZERO_MEMORY, n ? n : 1); }
// A null block is ignored, so copies that were never made can be freed without a check.
void HeapPut(Priv* p, void* block) {
    if (block) HeapFree(p->heap, 0, block);
}

// The data file name is taken from settings offset 56, copied at most MAX_PATH - 1 bytes and then
// terminated. LoadLibraryA is called only when NVGetModulePath fills the 292-byte path buffer.
// That buffer is returned to the heap on every path, and the caller owns the returned module,
// which is null on any failure.
HMODULE LoadModuleKind(Priv* p, int kind) {
    char* path = static_cast<char*>(HeapGet(p, 292));
    if (!path) return nullptr;
    char dataFile[MAX_PATH];
    std::memcpy(dataFile, Settings(p) + 56, MAX_PATH - 1);
    dataFile[MAX_PATH - 1] = 0;
    HMODULE m = spl::NVGetModulePath(nullptr, kind, path, dataFile) ? LoadLibraryA(path) : nullptr;
    HeapPut(p, path);
    return m;
}

// The model value is the 16-bit settings word at offset 0. The caller releases the result with
// spl::SplFreeMem, as DsplStartDoc does once it has read the compact flag.
const NVModelInfo500* LoadModel(Priv* p) {
    return static_cast<const NVModelInfo500*>(spl::NVLoadResource(p->resource, S16(Settings(p), 0), 514));
}

namespace {

// Nulls the pointer as well as freeing it, so that Keep, KeepFour and ResetGraphics make a fresh
// copy on the next use. The length field is left as it was, which does no harm because Keep
// reallocates whenever the copy is null.
void FreeCopy(Priv* p, uint8_t*& copy) {
    HeapPut(p, copy);
    copy = nullptr;
}

void FreeCopies(Priv* p) {
    FreeCopy(p, p->clipCopy);
    FreeCopy(p, p->penCopy);
    FreeCopy(p, p->brushCopy);
    FreeCopy(p, p->colourCopy);
    FreeCopy(p, p->mixCopy);
    HeapPut(p, p->userValues);
    p->userValues = nullptr;
    p->userCount = 0;
}

// Everything the state owns goes, the heap with it, and the context no
// longer points at it.
void Destroy(jobctl::JcContext* c, PageState* st, Priv* p) {
    // The loaded compression module is released before the heap goes, because Priv, which holds
    // its handle, lives inside that heap.
    if (p) {
        FreeCopies(p);
        if (p->compress) FreeLibrary(p->compress);
        p->compress = nullptr;
    }
    // The heap handle is read out before anything is released, since p itself is allocated from
    // that heap.
    HANDLE heap = p ? p->heap : nullptr;
    if (st) {
        delvo::ReleaseAddressDword(p);
        delvo::ReleaseAddressDword(st);
    }
    // Clearing the word makes every later PrivOf on this context return null; the test fixture
    // checks this word to decide whether the document still needs ending.
    c->state[2] = 0;
    if (heap) HeapDestroy(heap);
}

// Turns an entry's function address into the 32-bit word form kept in the state's entry table.
template <class F>
uint32_t A(F* f) {
    return delvo::AddressToDword(reinterpret_cast<const void*>(f));
}

// A copy of a record: kept in place when it has the same length, else made anew.
bool Keep(Priv* p, uint8_t*& copy, DWORD& have, const void* rec, DWORD len) {
    // A copy is remade only when the length changes. For example, a pen with two dashes needs 28
    // bytes where the kept pen has 16, so the old block is freed first. The length is zeroed
    // before the allocation so that a failure leaves a null copy with length 0.
    if (!copy || have != len) {
        FreeCopy(p, copy);
        have = 0;
        copy = static_cast<uint8_t*>(HeapGet(p, len));
        if (!copy) return false;
        have = len;
    }
    std::memcpy(copy, rec, len);
    return true;
}

}  // namespace

// Clip, colour and mix copies are dropped, but pen and brush copies survive, being made at 16 and
// 12 bytes if absent. Only their fields from byte 2 on are cleared: the pen's word at 6 is set to
// 1 and its bytes past 16 are left alone. The position becomes unknown, so the next move is always
// written.
void ResetGraphics(Priv* p) {
    FreeCopy(p, p->clipCopy);
    if (!p->penCopy) {
        p->penCopy = static_cast<uint8_t*>(HeapGet(p, 16));
        p->penLen = p->penCopy ? 16 : 0;
    }
    if (p->penCopy) {
        std::memset(p->penCopy + 2, 0, 2);
        const uint16_t one = 1;
        std::memcpy(p->penCopy + 6, &one, 2);
        std::memset(p->penCopy + 8, 0, 8);
    }
    if (!p->brushCopy) {
        p->brushCopy = static_cast<uint8_t*>(HeapGet(p, 12));
        p->brushLen = p->brushCopy ? 12 : 0;
    }
    if (p->brushCopy) std::memset(p->brushCopy + 2, 0, 10);
    FreeCopy(p, p->colourCopy);
    FreeCopy(p, p->mixCopy);
    p->curX = kPosUnknownX;
    p->curY = kPosUnknownY;
}

// The heap is created with flag 1 and an initial 8192 bytes, with no maximum size. PageState and
// Priv both come from it, so destroying the heap frees both. Until Priv exists, failure clears the
// state word and destroys the heap directly; after that, every failure goes through Destroy.
DWORD DsplStartDoc(void* ctx) {
    if (!ctx) return 0;
    auto* c = static_cast<jobctl::JcContext*>(ctx);
    HANDLE heap = HeapCreate(1, 8192, 0);
    if (!heap) return 0;
    auto* st = static_cast<PageState*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(PageState)));
    auto* p = st ? static_cast<Priv*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(Priv))) : nullptr;
    if (!p) {
        c->state[2] = 0;
        HeapDestroy(heap);
        return 0;
    }
    // The links are made before LoadModel is called, so that Destroy on its failure path finds and
    // releases both blocks.
    c->state[2] = delvo::AddressToDword(st);
    st->priv = delvo::AddressToDword(p);
    // The 23 entry addresses are copied into st->word in this order. Reordering them changes which
    // word holds which entry.
    const uint32_t entries[23] = {
        A(&DsplStartDoc),   A(&DsplEndDoc),        A(&DsplAbortDoc),       A(&DsplStartPage),
        A(&DsplEndPage),    A(&DsplNextBand),      A(&DsplBeginPath),      A(&DsplEndPath),
        A(&DsplTextOut16),  A(&DsplTextOut32),     A(&DsplGlyphOut16),     A(&DsplGlyphOut32),
        A(&DsplDeleteGlyphSet), A(&DsplPathData),  A(&DsplBitBlt16),       A(&DsplBitBlt32),
        A(&DsplSetOrigin),  A(&DsplSetClip),       A(&DsplSetPen),         A(&DsplSetBrush),
        A(&DsplSetColor),   A(&DsplSetMix),        A(&DsplFormOverlay)};
    std::memcpy(st->word, entries, sizeof entries);
    p->heap = heap;
    p->state = st;
    p->ctx = c;
    p->resource = static_cast<HMODULE>(delvo::DwordToAddress(c->resource));
    // kUnknown (-1) in the kept values means nothing has been sent yet, so the first use of each
    // one always writes it.
    p->lastMethod = p->lastVariant = kUnknown;
    p->compact = 0;
    const NVModelInfo500* m = LoadModel(p);
    if (!m) {
        Destroy(c, st, p);
        return 0;
    }
    // Compact mode is marked as accepted only when the model carries the compact flag and the job
    // is not in form creation (settings word 702 equal to 2). The model record is freed straight
    // afterwards, and only this bit is kept from it.
    if ((m->miFlags80 & NV500_F80_COMPACT) && !FormCreation(p)) p->compact |= kCompactAccepted;
    spl::SplFreeMem(const_cast<NVModelInfo500*>(m));
    p->outlineDrawn = false;
    p->pages = 0;
    p->curX = kPosUnknownX;
    p->curY = kPosUnknownY;
    p->clipMode = 0;
    p->lineWidth = p->lineCap = p->lineJoin = p->lineStyle = kUnknown;
    p->fontId = kUnknown;
    p->originX = kPosUnknownX;
    p->originY = kPosUnknownY;
    for (FontBlock& f : p->font) f.id = kUnknown;
    MarkAttributesUnknown(p);
    // DocumentStart's result is the entry's result. On 0 the whole state is destroyed, so the
    // context must not be used for later entries.
    const DWORD ok = DocumentStart(p);
    if (!ok) Destroy(c, st, p);
    return ok;
}

// Graphics are reset before DocumentEnd, dropping clip, colour and mix copies. p->ctx and p->state
// are read before Destroy frees p, and DocumentEnd's result is returned after it.
DWORD DsplEndDoc(void* ctx) {
    Priv* p = PrivOf(ctx);
    if (!p) return 0;
    ResetGraphics(p);
    const DWORD res = DocumentEnd(p);
    Destroy(p->ctx, p->state, p);
    return res;
}

// Takes the same path as DsplEndDoc except that graphics are not reset before DocumentEnd.
DWORD DsplAbortDoc(void* ctx) {
    Priv* p = PrivOf(ctx);
    if (!p) return 0;
    const DWORD res = DocumentEnd(p);
    // The state goes with the heap: the context must not keep pointing at it.
    Destroy(p->ctx, p->state, p);
    return res;
}

// Path depth, line style and clip state start afresh on every page. The entry returns 1 whatever
// PageStart returns.
DWORD DsplStartPage(void* ctx, void*) {
    Priv* p = PrivOf(ctx);
    if (!p) return 0;
    p->depth = 0;
    p->lineStyle = kUnknown;
    p->clipMode = 0;
    p->clipKept = false;
    ResetGraphics(p);
    PageStart(p);
    return 1;
}

DWORD DsplEndPage(void* ctx) {
    Priv* p = PrivOf(ctx);
    return p ? PageEnd(p) : 0;
}

DWORD DsplNextBand(void* ctx, void* band, DWORD) {
    Priv* p = PrivOf(ctx);
    if (!p) return 0;
    // The module never bands: a banding caller gets the whole sheet as its
    // one and last band.
    if (band) {
        // The band is the sheet from (0, 0) to the width and height at settings offsets 12 and 16;
        // with the tests' settings this gives 4800 by 6800. The result is 2 even when no band
        // buffer is passed.
        const int32_t r[4] = {0, 0, int32_t(S32(Settings(p), 12)), int32_t(S32(Settings(p), 16))};
        std::memcpy(band, r, sizeof r);
    }
    return 2;
}

// Adds the kept offsets to the new origin before writing it. In form creation nothing is written,
// but graphics are still reset and 1 is returned.
DWORD DsplSetOrigin(void* ctx, LONG x, LONG y) {
    Priv* p = PrivOf(ctx);
    if (!p) return 0;
    ResetGraphics(p);
    if (!FormCreation(p)) Write(p, GS "%ul;%ulloE", p->offX + x, p->offY + y);
    return 1;
}

DWORD DsplSetClip(void* ctx, const void* rec) {
    Priv* p = PrivOf(ctx);
    if (!p || !rec) return 0;
    const uint8_t flags = static_cast<const uint8_t*>(rec)[1];
    // Byte 1 selects the record length: bit 0 clear gives 4 bytes, and bit 0 set gives 12, or 20
    // when bit 7 is also set. For example, flags 0x01 keeps a 4-byte header and four 16-bit
    // coordinates.
    const DWORD len = (flags & 0x01) ? ((flags & 0x80) ? 20 : 12) : 4;
    if (!Keep(p, p->clipCopy, p->clipLen, rec, len)) return 0;
    ApplyClip(p, true);
    return 1;
}

DWORD DsplSetPen(void* ctx, const void* rec) {
    Priv* p = PrivOf(ctx);
    if (!p || !rec) return 0;
    const auto* r = static_cast<const uint8_t*>(rec);
    DWORD len = 16;
    // For style 7 (low nibble) the record grows by the dash count at offset 16. The count is
    // capped at 0x10000 before 20 + 4n is computed, so the length stays near 256 KiB. For example,
    // two dashes give 28 bytes.
    if ((S16(r, 2) & 0x0F) == 7) {
        const uint32_t n = S32(r, 16);
        if (n > 0x10000) return 0;
        len = 20 + 4 * n;
    }
    // Only the copy is kept here; nothing is written to the printer by this entry.
    return Keep(p, p->penCopy, p->penLen, rec, len) ? 1 : 0;
}

DWORD DsplSetBrush(void* ctx, const void* rec) {
    Priv* p = PrivOf(ctx);
    if (!p || !rec) return 0;
    const auto* r = static_cast<const uint8_t*>(rec);
    DWORD len = 12;
    // For brush type 3, the 32-bit length at offset 12 adds that many bytes after a 16-byte head,
    // and it is capped at 0x1000000 before the addition. For example, 64 bytes of bitmap data give
    // an 80-byte copy.
    if (r[2] == 3) {
        const uint32_t n = S32(r, 12);
        if (n > 0x1000000) return 0;
        len = 16 + n;
    }
    return Keep(p, p->brushCopy, p->brushLen, rec, len) ? 1 : 0;
}

namespace {

// Keeps a 4-byte record in its own copy, made at the first record.
DWORD KeepFour(void* ctx, uint8_t* Priv::*copy, const void* rec) {
    Priv* p = PrivOf(ctx);
    if (!p || !rec) return 0;
    // The block is made once at a fixed size, so unlike Keep no length field is needed. A failed
    // allocation returns 0 and leaves no copy.
    if (!(p->*copy)) p->*copy = static_cast<uint8_t*>(HeapGet(p, 4));
    if (!(p->*copy)) return 0;
    std::memcpy(p->*copy, rec, 4);
    return 1;
}

}  // namespace

// Colour and mix records share the same four-byte copy rule and differ only in the Priv field that
// holds them.
DWORD DsplSetColor(void* ctx, const void* rec) { return KeepFour(ctx, &Priv::colourCopy, rec); }

DWORD DsplSetMix(void* ctx, const void* rec) { return KeepFour(ctx, &Priv::mixCopy, rec); }

}  // namespace monowrt
