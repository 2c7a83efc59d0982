// Glyph sets: the document's table from journal slots to glyph data, and
// each page module's cache of the glyph sets downloaded into the printer,
// kept within the module's limits by evicting the least recently used.
#include <cstring>
#include <new>

#include "delvo/handles.h"
#include "jc_internal.h"

namespace jobctl {

// The sub-header's first word is the slot word. Its low 15 bits name the slot, and CacheUse later
// writes its cache entry number there or sets bit 15.
uint16_t GlyphSet::slotWord() const {
    uint16_t v;
    std::memcpy(&v, sub, 2);
    return v;
}
void GlyphSet::setSlotWord(uint16_t v) { std::memcpy(sub, &v, 2); }

namespace {

// A non-zero word at 2 picks the short form, whose 16-bit width and height are clamped at zero.
// The copy is rounded up to 4 bytes: head 8 with 10 bits gives 20. It is rejected if that passes
// n.
GlyphSet* MakeGlyphSet(Doc* d, const uint8_t* sub, uint32_t n) {
    // The sub-header names its bits length: short form (8 + bits) or long form (16 + bits).
    if (n < 8) return nullptr;
    uint16_t shortBits;
    std::memcpy(&shortBits, sub + 2, 2);
    uint32_t head = 8, bits = shortBits, width = 0, height = 0;
    if (shortBits) {
        int16_t w, h;
        std::memcpy(&w, sub + 4, 2);
        std::memcpy(&h, sub + 6, 2);
        width = uint32_t(w < 0 ? 0 : w);
        height = uint32_t(h < 0 ? 0 : h);
    } else {
        if (n < 16) return nullptr;
        head = 16;
        std::memcpy(&bits, sub + 4, 4);
        std::memcpy(&width, sub + 8, 4);
        std::memcpy(&height, sub + 12, 4);
    }
    if (bits > n - head) return nullptr;
    const uint32_t size = (head + bits + 3) & ~3u;
    if (size > n) return nullptr;
    void* block = HeapTake(d, d->heapGlyphs, sizeof(GlyphSet) + size);
    if (!block) return nullptr;
    GlyphSet* g = new (block) GlyphSet;
    g->sub = static_cast<uint8_t*>(block) + sizeof(GlyphSet);
    std::memcpy(g->sub, sub, size);
    g->size = size;
    g->dataCount = bits;
    g->width = width;
    g->height = height;
    return g;
}

void DestroyGlyphSet(GlyphSet* g) {
    if (!g) return;
    g->~GlyphSet();
    HeapGive(g);
}

// 1 stored, -1 appended to an existing chain, 0 not stored.
int Store(GlyphTable& t, uint32_t k, GlyphSet* g) {
    // Slots are 1-based. A set for a slot that is already filled is appended to its chain and
    // returns -1, and a null set clears the entry.
    if (k == 0 || k > t.count) return 0;
    GlyphSet*& e = t.entries[k - 1];
    if (e && g) {
        GlyphSet* last = e;
        while (last->next) last = last->next;
        last->next = g;
        return -1;
    }
    e = g;
    return 1;
}

// Gives the slot's latest definition, the end of its chain.
GlyphSet* LastOf(GlyphTable& t, uint32_t k) {
    if (k == 0 || k > t.count) return nullptr;
    GlyphSet* g = t.entries[k - 1];
    while (g && g->next) g = g->next;
    return g;
}

// The list runs from head (newest) through older links to tail (oldest).
void Unlink(GlyphCache* c, int32_t i) {
    GlyphCache::Entry& e = c->entries[i];
    if (!e.linked) return;
    if (e.older >= 0) c->entries[e.older].newer = e.newer;
    if (e.newer >= 0) c->entries[e.newer].older = e.older;
    if (c->tail == i) c->tail = e.newer;
    if (c->head == i) c->head = e.older;
    e.older = e.newer = -1;
    e.linked = false;
}

void LinkAtHead(GlyphCache* c, int32_t i) {
    GlyphCache::Entry& e = c->entries[i];
    e.older = c->head;
    e.newer = -1;
    if (c->head >= 0) c->entries[c->head].newer = i;
    c->head = i;
    // The first entry linked into an empty list is also its tail.
    if (c->tail < 0) c->tail = i;
    e.linked = true;
}

// Evicting an entry takes it out of the cache completely: its glyph set,
// the counts and the list; the printer is told to forget the number.
void Evict(GlyphCache* c, int32_t i) {
    // The range check also covers an empty list, where tail is -1.
    if (i < 0 || uint32_t(i) >= c->capacity) return;
    GlyphCache::Entry& e = c->entries[i];
    if (!e.linked && !e.set) return;
    if (e.set) e.set->inCache = false;
    e.set = nullptr;
    c->used = c->used > e.size ? c->used - e.size : 0;
    e.size = 0;
    if (c->count) --c->count;
    Doc* d = c->doc;
    if (d->states[c->row]) {
        auto del = reinterpret_cast<PFN_DsplDeleteGlyphSet>(delvo::DwordToAddress(d->states[c->row][kSlotDeleteGlyphSet]));
        // The printer knows each set by its entry index plus 1.
        if (del) del(&d->c, DWORD(i + 1));
    }
    Unlink(c, i);
}

void MoveToHead(GlyphCache* c, int32_t i) {
    if (c->head == i) return;
    Unlink(c, i);
    LinkAtHead(c, i);
}

void CacheUse(GlyphCache* c, GlyphSet* g, uint32_t hint) {
    // With no capacity the slot word becomes 0, and the glyph is never cached.
    if (c->capacity == 0) {
        g->setSlotWord(0);
        return;
    }
    const uint32_t k = g->slotWord() & 0x7FFF;
    // A set already cached gets bit 15 marked and becomes the newest.
    if (g->inCache) {
        g->setSlotWord(uint16_t(g->slotWord() | 0x8000));
        if (k != 0 && k <= c->capacity) MoveToHead(c, int32_t(k - 1));
        return;
    }
    // A slot word of 0, as for an oversized glyph, keeps the set out of the cache.
    if (k == 0) return;
    if (hint) Evict(c, int32_t(hint - 1));
    if (c->count >= c->capacity) Evict(c, c->tail);
    while (c->budget < uint64_t(c->used) + g->dataCount && c->count > 0) Evict(c, c->tail);
    for (uint32_t i = 0; i < c->capacity; ++i) {
        GlyphCache::Entry& e = c->entries[i];
        if (e.set || e.linked) continue;
        e.set = g;
        e.size = g->dataCount;
        // From here on the slot word holds the cache entry number, not the journal slot.
        g->setSlotWord(uint16_t(i + 1));
        g->inCache = true;
        ++c->count;
        c->used += e.size;
        LinkAtHead(c, int32_t(i));
        return;
    }
}

}  // namespace

void MakeGlyphTable(Doc* d) {
    uint32_t n = S32(d->c.settings, 28);
    if (n > 0x7FFF) n = 0x7FFF;  // slot numbers have 15 bits
    d->glyphs.count = 0;
    if (n == 0) return;
    d->glyphs.entries = static_cast<GlyphSet**>(GlobalAlloc(GPTR, n * sizeof(GlyphSet*)));
    // If the allocation fails, count stays 0, so Store rejects every slot.
    if (d->glyphs.entries) d->glyphs.count = n;
}

void DestroyGlyphTable(Doc* d) {
    for (uint32_t k = 0; k < d->glyphs.count; ++k)
        for (GlyphSet* g = d->glyphs.entries[k]; g;) {
            GlyphSet* next = g->next;
            DestroyGlyphSet(g);
            g = next;
        }
    // Retired definitions are kept until here, since records may still point at them.
    for (GlyphSet* g = d->glyphs.retired; g;) {
        GlyphSet* next = g->next;
        DestroyGlyphSet(g);
        g = next;
    }
    if (d->glyphs.entries) GlobalFree(d->glyphs.entries);
    d->glyphs = GlyphTable{};
}

GlyphCache* MakeGlyphCache(Doc* d, int row) {
    uint32_t* s = d->states[row];
    auto* c = static_cast<GlyphCache*>(GlobalAlloc(GPTR, sizeof(GlyphCache)));
    if (!c) return nullptr;
    new (c) GlyphCache;
    c->doc = d;
    c->row = row;
    c->budget = s[kWordGlyphBudget];
    // No byte budget means no entries. The count is capped at 32758, and a failed allocation also
    // leaves capacity 0.
    c->capacity = c->budget ? (s[kWordGlyphCount] > 32758 ? 32758 : s[kWordGlyphCount]) : 0;
    if (c->capacity) {
        c->entries = static_cast<GlyphCache::Entry*>(GlobalAlloc(GPTR, c->capacity * sizeof(GlyphCache::Entry)));
        if (!c->entries) {
            c->capacity = 0;
        } else {
            for (uint32_t i = 0; i < c->capacity; ++i) new (&c->entries[i]) GlyphCache::Entry;
        }
    }
    return c;
}

void DestroyGlyphCache(GlyphCache* c) {
    if (!c) return;
    // Releases the dword that LoadPageModule registered for this cache.
    delvo::ReleaseAddressDword(c);
    if (c->entries) GlobalFree(c->entries);
    c->~GlyphCache();
    GlobalFree(c);
}

void SetUpGlyph(RecordObject* o) {
    Doc* d = o->page->doc;
    const journal::Record& r = o->rec;
    const bool wide = r.type == journal::kGlyph32;
    // Glyph records carry a header of 8 bytes, or 16 for kGlyph32, before the sub-header.
    const size_t head = wide ? 16 : 8;
    if (!r.cached && o->length > head) {
        GlyphSet* g = MakeGlyphSet(d, o->at + head, uint32_t(o->length - head));
        o->glyph = g;
        if (!g) return;
        o->slot = g->slotWord() & 0x7FFF;
        if (o->slot) {
            const int stored = Store(d->glyphs, o->slot, g);
            if (stored == 0) o->slot = 0;
            if (stored == -1) o->flags |= kObjRedefines;
            // A set larger than the page module's cell stays in the table, but its cleared slot
            // word keeps it out of the cache.
            if (stored != 0 && (g->width > d->c.cellWidth || g->height > d->c.cellHeight)) g->setSlotWord(0);
        }
        // A glyph that stays with its record only is freed with it.
        if (!o->slot) o->flags |= kObjOwnsCopy;
    } else if (r.cached) {
        // A cached record reuses the latest definition of its slot.
        o->slot = r.slot;
        o->glyph = LastOf(d->glyphs, o->slot);
    }
}

void UseGlyph(RecordObject* o) {
    Doc* d = o->page->doc;
    GlyphCache* c = d->c.row >= 0 ? d->caches[d->c.row] : nullptr;
    if (!o->slot || !o->glyph || !c) return;
    uint32_t hint = 0;
    // Retiring waits for the last band pass, because every band replays the page's records.
    if ((d->c.flags & kFlagLastBand) && (o->flags & kObjRedefines)) {
        // The slot's earlier definition is retired: out of the cache, and
        // its place in the table to the next definition.
        GlyphSet*& e = d->glyphs.entries[o->slot - 1];
        GlyphSet* old = e;
        if (old && old != o->glyph) {
            GlyphSet* next = old->next;
            if (old->inCache) {
                hint = old->slotWord() & 0x7FFF;
                Evict(c, int32_t(hint) - 1);
            }
            e = next;
            old->next = d->glyphs.retired;
            d->glyphs.retired = old;
        }
        o->flags &= ~uint32_t(kObjRedefines);
    }
    CacheUse(c, o->glyph, hint);
}

void ReleaseRecordGlyph(RecordObject* o) {
    // Frees only the copies that belong to the record itself. Sets kept in the table are freed
    // with the table.
    if (o->glyph && (o->flags & kObjOwnsCopy) && (o->rec.type == journal::kGlyph16 || o->rec.type == journal::kGlyph32))
        DestroyGlyphSet(o->glyph);
    o->glyph = nullptr;
}

}  // namespace jobctl
