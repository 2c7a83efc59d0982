/*
 * Plans and runs the printer's cache of downloaded characters. NVMemoryAllocFontCash turns a
 * memory plan into a byte budget and a slot count. _InitCacheInfoTable then builds a table of
 * slots + 2 records, all first linked in the blank bank. Defining a character evicts from the
 * tails of the three usage queues until a slot and its bytes are free, takes the bank's front
 * record and puts it at the front of the queue its key picks; printing a held character moves it
 * back to the front. Every number sent passes through _ChangeCashNo.
 */
#include "dlcache.h"
#include "common/sysseam.h"
#include <cstring>
#include <initializer_list>
#include "common/resources.h"
#include "fonts.h"
#include "format.h"
#include "image_out.h"
#include "overlay.h"
#include "templates.h"

namespace {

// Fields follow the call order: bytes, number, width, height and 0; an eviction sends the number
// with every other field 0.
const char GS_dbbI[] = NV_GS "%l;%d;%d;%d;%ddb{I";
const char GS_dbI[] = NV_GS "%ddbI";

LONG Clamp(LONG v, LONG lo, LONG hi) { return v < lo ? lo : v > hi ? hi : v; }

// Keys are split by bits 8-15: 0x41 goes to the low queue, 0x3001 to the 0x30 queue, and 0x4E00
// and 0x1041 to the high queue.
NVQUEUE* QueueOf(NVDLCACHE* c, DWORD key) {
    const DWORD hi = key & 0xFF00;
    return hi == 0 ? &c->CacheQueueLow : hi == 0x3000 ? &c->CacheQueue30 : &c->CacheQueueHigh;
}

// Zeroing after the free also clears pCacheTable and cCacheSlots, so a later free or reset does
// nothing; with the flag cleared, characters are no longer cached.
void CacheOff(DEVDATA* pdev) {
    NVDLCACHE* c = NVCache(pdev);
    if (c->pCacheTable) NVSysFree(c->pCacheTable);
    std::memset(c, 0, sizeof *c);
    pdev->flText &= ~NV_FLTEXT_DLCACHE;
}

}  // namespace

// Each step is reached 1 MB short of it: 31744 KB above the base counts as 32768, 3072 KB counts
// as 4096, and 3071 KB counts as 0.
LONG _GetOptionMemory1(const PRINTERSTATUS*, LONG total, LONG base) {
    const LONG d = (total - base) / 1024;
    return d >= 31744 ? 32768 : d >= 15360 ? 16384 : d >= 7168 ? 8192 : d >= 3072 ? 4096 : 0;
}

// Returns the largest listed size not above d: 300000 gives 245760, and anything below 8192 gives
// 0.
LONG _GetOptionMemory2(LONG d) {
    for (LONG v : {245760, 131072, 65536, 32768, 16384, 8192})
        if (d >= v) return v;
    return 0;
}

// base is in bytes; below 0x400000 the floor is 102400 instead of 204800.
LONG _GetlCashMemory1(const PRINTERSTATUS* ps, LONG base, LONG v) {
    if (ps->wXRes == 300) return Clamp(v, 51200, 409600);
    return base < 0x400000 ? Clamp(v, 102400, 1638400) : Clamp(v, 204800, 1638400);
}

LONG _GetlCashMemory2(const PRINTERSTATUS* ps, LONG v) {
    if (ps->wXRes == 600) return Clamp(v, 204800, 0x1BC000);
    if (ps->wXRes == 1200) return Clamp(v, 614400, 0x5AFC00);
    return Clamp(v, 51200, 0x9B000);
}

// T and M are total and base memory in KB, and P/8 is the bytes of a one-bit page. Plan 1 at 300
// dpi with T 16384 and a 2400 x 3300 page gives (13421772 - 990000) / 3 = 4143924, which is held
// to 409600.
LONG NVPlanCacheBytes(int plan, const PRINTERSTATUS* ps, LONG B) {
    const LONG P = ps->ptPrintable.x * ps->ptPrintable.y;
    const LONG T = LONG(ps->dwPropMemory1), M = LONG(ps->dwPropMemory2);
    const bool dpi300 = ps->wXRes == 300;
    switch (plan) {
    case 1:
        return _GetlCashMemory1(ps, M * 1024, ((T * 8192) / 10 - P / 8) / 3);
    case 2:
    case 3: {
        const LONG o = _GetOptionMemory1(ps, T * 1024, M * 1024);
        // r is KB kept back from the total. At o 4096, plan 2 keeps 2048 + 500 = 2548 at 600 dpi,
        // and plan 3 keeps 480 + 446 = 926.
        const LONG r = plan == 2 ? o / 2 + (dpi300 ? 390 : 500) : (o / 1024) * 120 + (dpi300 ? 336 : 446);
        return _GetlCashMemory1(ps, M * 1024, (((T - r) * 1024) - P / 8) / 3);
    }
    case 4:
        // Works in KB and is not clamped, so it can go negative and switch the cache off later. M
        // = T = 6144 + 3 x 688 with no page gives 688 x 1024 = 704512.
        return ((M - 6144 + ((T - M) * 64) / 100 - 2 * ((P / 8) / 1024)) / 3) * 1024;
    case 5:
    case 6: {
        const LONG o = _GetOptionMemory2(T - B);
        // At 300 dpi with T 16384, B 0 and a 2400 x 3300 page: o is 16384, plan 6 keeps 5898 + 48
        // + 8778 = 14724, and (1660 x 1024 - 990000) / 3 = 236613.
        const LONG keep = plan == 5 ? (o * 24) / 100 + 24 + 5981 : (o * 36) / 100 + 48 + 8778;
        return _GetlCashMemory2(ps, ((B + o - keep) * 1024 - P / 8) / 3);
    }
    default:
        return 0;
    }
}

NVQUEUE* NVCreateQueue(NVQUEUE* q) {
    q->pHead = q->pTail = q->pCursor = nullptr;
    return q;
}

// Inserts before the cursor, or before the head when there is none, and makes the new slot the
// cursor. Callers set the cursor to the head first to push at the front. The tail moves only when
// the queue was empty.
void NVInsertEntry(NVCACHESLOT* slot, NVQUEUE* q) {
    if (!q->pHead) {
        slot->pNext = slot->pPrev = nullptr;
        q->pHead = q->pTail = q->pCursor = slot;
        return;
    }
    NVCACHESLOT* at = q->pCursor ? q->pCursor : q->pHead;
    slot->pNext = at;
    slot->pPrev = at->pPrev;
    if (at->pPrev) at->pPrev->pNext = slot;
    else q->pHead = slot;
    at->pPrev = slot;
    q->pCursor = slot;
}

// A null slot takes the cursor's slot, or else the head's. The cursor steps to the removed slot's
// successor and falls back to the head, which is null once the queue is empty. The slot must be in
// q.
NVCACHESLOT* NVTakeEntry(NVCACHESLOT* slot, NVQUEUE* q) {
    if (!q->pHead) return nullptr;
    if (!slot) slot = q->pCursor ? q->pCursor : q->pHead;
    if (q->pCursor == slot) q->pCursor = slot->pNext;
    if (slot->pPrev) slot->pPrev->pNext = slot->pNext;
    else q->pHead = slot->pNext;
    if (slot->pNext) slot->pNext->pPrev = slot->pPrev;
    else q->pTail = slot->pPrev;
    slot->pNext = slot->pPrev = nullptr;
    if (!q->pCursor) q->pCursor = q->pHead;
    return slot;
}

NVQUEUE* NVConfigBlankBank(NVCACHESLOT* table, DWORD recordSize, DWORD count, NVQUEUE* bank) {
    // wNumber is a WORD, so counts wrap at 65536; a count that wraps to 0 is refused like a null
    // table.
    count %= 65536;
    if (!table || recordSize <= 12 || count == 0) return nullptr;
    // Records are numbered 1..count and linked in table order, with head and cursor on the first.
    for (DWORD i = 0; i < count; ++i) {
        NVCACHESLOT& s = table[i];
        std::memset(&s, 0, sizeof s);
        s.wNumber = WORD(i + 1);
        s.pPrev = i ? &table[i - 1] : nullptr;
        s.pNext = i + 1 < count ? &table[i + 1] : nullptr;
    }
    bank->pHead = bank->pCursor = &table[0];
    bank->pTail = &table[count - 1];
    return bank;
}

BOOL _InitCacheInfoTable(DEVDATA* pdev) {
    NVDLCACHE* c = NVCache(pdev);
    c->cCacheUsed = c->cbCacheUsed = 0;
    // A cache that cannot hold a single character is switched off: its
    // characters go to the printer as images.
    if (c->cCacheSlots <= 0) {
        CacheOff(pdev);
        return TRUE;
    }
    // Two records beyond the slots: eviction starts once S are held and returns the record to the
    // bank's front, so records S + 1 and S + 2 stay in the bank.
    const DWORD records = DWORD(c->cCacheSlots) + 2;
    // The table is kept across calls, so a repeat call only relinks every record into the bank and
    // empties the queues; NVResetDLCache relies on this.
    if (!c->pCacheTable) c->pCacheTable = static_cast<NVCACHESLOT*>(NVSysAlloc(records * sizeof(NVCACHESLOT)));
    NVCreateQueue(&c->CacheQueueLow);
    NVCreateQueue(&c->CacheQueue30);
    NVCreateQueue(&c->CacheQueueHigh);
    // An allocation or bank failure switches the cache off; the call still returns TRUE.
    if (!c->pCacheTable || !NVConfigBlankBank(c->pCacheTable, sizeof(NVCACHESLOT), records, &c->BlankBank)) CacheOff(pdev);
    return TRUE;
}

void NVResetDLCache(DEVDATA* pdev) {
    if (NVCache(pdev)->pCacheTable) _InitCacheInfoTable(pdev);
}

BOOL NVMemoryAllocFontCash(DEVDATA* pdev, int plan) {
    NVDLCACHE* c = NVCache(pdev);
    // Nothing is planned when caching is off, the device prints bit images, or a table already
    // exists.
    if (!(pdev->flText & NV_FLTEXT_DLCACHE) || (pdev->flDevice & NV_FLDEV_BITIMAGE) || c->pCacheTable) return TRUE;
    const PRINTERSTATUS* ps = &pdev->PrinterStatus;
    LONG B = 0;
    if (plan == 5 || plan == 6) {
        auto* m = static_cast<BYTE*>(NVGetResource(pdev->hModule, ps->wModelId, NV_RT_MODELINFO));
        if (!m) return FALSE;
        // The model's base memory is the 4 bytes at offset 136; a shorter record leaves B at 0.
        if (NVSysSize(m) >= 140) std::memcpy(&B, m + 136, 4);
        NVSysFree(m);
    }
    LONG C = NVPlanCacheBytes(plan, ps, B);
    FORMOVERLAY& fo = pdev->FormOverlay;
    fo.bFormInline = 0;
    LONG reserve = 0;
    // A printing overlay whose file exceeds C is sent inline and reserves nothing; otherwise its
    // size is taken from the budget.
    if (NVOvlIsPrint(&fo, NV_OVL_ANY)) {
        if (LONG(fo.dwFormFileSize) > C) fo.bFormInline = 1;
        else reserve = LONG(fo.dwFormFileSize);
    }
    c->cbCacheBudget = DWORD(C - reserve > 0 ? C - reserve : 0);
    // Bytes per slot grow with resolution: 600 x 600 gives 352 x 2 = 704, and 1200 x 1200 gives
    // 704 x 4 = 2816.
    LONG cell = ps->wXRes == 600 ? 352 : ps->wXRes == 1200 ? 704 : 176;
    if (ps->wYRes == 600) cell *= 2;
    else if (ps->wYRes == 1200) cell *= 4;
    const LONG S = (C - reserve) / cell;
    // Example: 704512 / 704 gives 1000 cells and 998 slots. A budget under two cells, or a
    // negative one, leaves no slots, and the table set-up then switches the cache off.
    c->cCacheSlots = S < 32768 ? S - 2 : 32758;
    return _InitCacheInfoTable(pdev);
}

BOOL _MemoryAllocFontCash1(DEVDATA* pdev) { return NVMemoryAllocFontCash(pdev, 1); }
BOOL _MemoryAllocFontCash2(DEVDATA* pdev) { return NVMemoryAllocFontCash(pdev, 2); }
BOOL _MemoryAllocFontCash3(DEVDATA* pdev) { return NVMemoryAllocFontCash(pdev, 3); }
BOOL _MemoryAllocFontCash4(DEVDATA* pdev) { return NVMemoryAllocFontCash(pdev, 4); }
BOOL _MemoryAllocFontCash5(DEVDATA* pdev) { return NVMemoryAllocFontCash(pdev, 5); }
BOOL _MemoryAllocFontCash6(DEVDATA* pdev) { return NVMemoryAllocFontCash(pdev, 6); }

void NVPlanFontMemory(DEVDATA* pdev) {
    static BOOL (*const kPlans[6])(DEVDATA*) = {_MemoryAllocFontCash1, _MemoryAllocFontCash2, _MemoryAllocFontCash3,
                                                 _MemoryAllocFontCash4, _MemoryAllocFontCash5, _MemoryAllocFontCash6};
    const WORD plan = pdev->PrinterStatus.wMemoryModel;
    // A model outside 1..6, or a plan that fails, disables the cache unless a table already
    // exists.
    if (plan < 1 || plan > 6 || !kPlans[plan - 1](pdev)) {
        if (!NVCache(pdev)->pCacheTable) pdev->flText &= ~NV_FLTEXT_DLCACHE;
    }
}

// Unlike CacheOff, this leaves the flag set.
void NVFreeDLCache(DEVDATA* pdev) {
    NVDLCACHE* c = NVCache(pdev);
    if (c->pCacheTable) NVSysFree(c->pCacheTable);
    std::memset(c, 0, sizeof *c);
}

WORD _ChangeCashNo(const NVDLCACHE* c, WORD number) {
    // Eviction keeps at most S characters, and evicted records go back to the
    // front of the bank, so the records S + 1 and S + 2 are never handed
    // out: their numbers are free, and the page set-up's download area
    // (S + 2, or S + 3 from 1020 on) covers them.
    const LONG S = c->cCacheSlots;
    // Example: with S 1500, record 1010 is sent as 1501 and record 1020 as 1502.
    if (number == 1010) return WORD(S + 1);
    if (number == 1020) return WORD(S + 2);
    return number;
}

BOOL _TTCOutputCachedChar(NVCHNL* ch, NVDLCACHE* c, DWORD key, const FONTOBJ* pfo) {
    NVQUEUE* q = QueueOf(c, key);
    // Only the key's own queue is searched; the same key in another font is a different slot.
    for (NVCACHESLOT* s = q->pHead; s; s = s->pNext)
        if (s->dwKey == key && s->dwFontId == pfo->iUniq) {
            NVPrintChnl(ch, GS_dbI, LONG(_ChangeCashNo(c, s->wNumber)));
            NVTakeEntry(s, q);
            // Pointing the cursor at the head makes the re-insert put the slot at the front, so
            // the front holds the most recently used character and the tail the least.
            q->pCursor = q->pHead;
            NVInsertEntry(s, q);
            return TRUE;
        }
    return FALSE;
}

BOOL _TTCThrowAwaySomeOne(NVDLCACHE* c, NVCHNL* ch, DWORD size) {
    // Evicts until a slot and the bytes are both free. Because of the >=, an exact fill also
    // evicts: with a budget of 30 and 20 used, a 10-byte character evicts one.
    while (LONG(c->cCacheUsed) >= c->cCacheSlots || c->cbCacheUsed + size >= c->cbCacheBudget) {
        // Tails are taken from the high queue first, then the low one, then the 0x30 one.
        NVQUEUE* q = c->CacheQueueHigh.pTail ? &c->CacheQueueHigh : c->CacheQueueLow.pTail ? &c->CacheQueueLow : &c->CacheQueue30;
        NVCACHESLOT* s = q->pTail;
        if (!s) return FALSE;  // nothing left to evict: the character cannot be cached
        NVTakeEntry(s, q);
        // The freed record goes to the bank's front, where the next definition takes it.
        c->BlankBank.pCursor = c->BlankBank.pHead;
        NVInsertEntry(s, &c->BlankBank);
        NVPrintChnl(ch, GS_dbbI, 0, LONG(_ChangeCashNo(c, s->wNumber)), 0, 0, 0);
        c->cCacheUsed -= 1;
        c->cbCacheUsed -= s->cbSize;
    }
    return TRUE;
}

BOOL _TTCCacheDrawCharactor(DEVDATA* pdev, const FONTOBJ* pfo, DWORD key, const BYTE* bits, DWORD rowBytes,
                            DWORD width, DWORD height, DWORD size, BOOL compressed) {
    NVDLCACHE* c = NVCache(pdev);
    NVCHNL* ch = &pdev->Chnl;
    // Eviction must come first, so that the bank's head is the freed record and not record S + 1.
    if (!_TTCThrowAwaySomeOne(c, ch, size)) return FALSE;
    c->BlankBank.pCursor = c->BlankBank.pHead;
    NVCACHESLOT* s = NVTakeEntry(nullptr, &c->BlankBank);
    if (!s) return FALSE;
    s->dwKey = key;
    s->cbSize = size;
    s->dwFontId = pfo->iUniq;
    c->cCacheUsed += 1;
    c->cbCacheUsed += size;
    NVQUEUE* q = QueueOf(c, key);
    q->pCursor = q->pHead;
    NVInsertEntry(s, q);
    // Compressed rows are bracketed by mode 3 before and mode 0 after.
    if (compressed) NVPrintChnl(ch, GS_bcI, 3);
    const LONG n = _ChangeCashNo(c, s->wNumber);
    // With the PADODD capability, an odd uncompressed size is declared and sent one byte longer,
    // while cbSize and cbCacheUsed keep the unpadded size.
    const bool pad = !compressed && (pdev->PrinterStatus.flTavlinCaps & NV_TAVLIN_PADODD) && (size & 1);
    NVPrintChnl(ch, GS_dbbI, LONG(pad ? size + 1 : size), n, LONG(width), LONG(height), 0);
    if (compressed) {
        NVCompImage(nullptr, ch, bits, 0, LONG(rowBytes), WORD(width), WORD(height), TRUE, nullptr);
        NVPrintChnl(ch, GS_bcI, 0);
    } else {
        for (DWORD r = 0; r < height; ++r) NVWriteBYTEChnl(ch, bits + r * rowBytes, rowBytes);
        if (pad) NVWriteCharChnl(ch, 0);
    }
    // After its definition, the character is printed by its number like a held one.
    NVPrintChnl(ch, GS_dbI, n);
    return TRUE;
}
