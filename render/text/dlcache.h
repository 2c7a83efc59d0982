// The printer-side cache of downloaded TrueType characters: the memory plan
// of the job, the slot table with its usage queues and blank bank, defining,
// printing and evicting characters.
#pragma once
#include "devdata.h"

// flText: downloaded characters may be sent compressed.
#define NV_FLTEXT_COMPRESS 0x10

struct NVCACHESLOT {
    WORD wNumber;  // download-character number, fixed at table creation
    WORD wPad;
    NVCACHESLOT* pNext;
    NVCACHESLOT* pPrev;
    DWORD dwKey;     // glyph handle
    DWORD dwFontId;  // unique id of the engine font
    DWORD cbSize;    // bytes the definition occupies in the printer
};
WIN32_LAYOUT_ASSERT(sizeof(NVCACHESLOT) == 24);

struct NVQUEUE {
    NVCACHESLOT* pHead;
    NVCACHESLOT* pTail;
    NVCACHESLOT* pCursor;
};

struct NVDLCACHE {
    NVCACHESLOT* pCacheTable;
    DWORD cbCacheBudget;
    LONG cCacheSlots;
    DWORD cCacheUsed;
    DWORD cbCacheUsed;
    NVQUEUE BlankBank;
    NVQUEUE CacheQueueLow;
    NVQUEUE CacheQueue30;
    NVQUEUE CacheQueueHigh;
};
static_assert(sizeof(NVDLCACHE) <= sizeof(DEVDATA::dwDLCache));
WIN32_LAYOUT_ASSERT(offsetof(NVDLCACHE, cCacheSlots) == 8);

inline NVDLCACHE* NVCache(DEVDATA* pdev) { return reinterpret_cast<NVDLCACHE*>(pdev->dwDLCache); }

// Option memory (KB) above the base: from the totals in bytes (plans 2, 3),
// from the KB above the base (plans 5, 6).
LONG _GetOptionMemory1(const PRINTERSTATUS* ps, LONG total, LONG base);
LONG _GetOptionMemory2(LONG d);
// Cache bytes held within the model class's range (plans 1-3, plans 5-6).
LONG _GetlCashMemory1(const PRINTERSTATUS* ps, LONG base, LONG v);
LONG _GetlCashMemory2(const PRINTERSTATUS* ps, LONG v);
// Cache bytes C of a memory plan (1..6) before the overlay reserve; B is the
// model record's base memory (KB, plans 5 and 6).
LONG NVPlanCacheBytes(int plan, const PRINTERSTATUS* ps, LONG B);
// Runs the plan of the model's memory model; FALSE when the model record is
// needed and missing.
BOOL NVMemoryAllocFontCash(DEVDATA* pdev, int plan);
// The plan of each memory model, as the document start calls it.
BOOL _MemoryAllocFontCash1(DEVDATA* pdev);
BOOL _MemoryAllocFontCash2(DEVDATA* pdev);
BOOL _MemoryAllocFontCash3(DEVDATA* pdev);
BOOL _MemoryAllocFontCash4(DEVDATA* pdev);
BOOL _MemoryAllocFontCash5(DEVDATA* pdev);
BOOL _MemoryAllocFontCash6(DEVDATA* pdev);
BOOL _InitCacheInfoTable(DEVDATA* pdev);
NVQUEUE* NVCreateQueue(NVQUEUE* q);
void NVInsertEntry(NVCACHESLOT* slot, NVQUEUE* q);
NVCACHESLOT* NVTakeEntry(NVCACHESLOT* slot, NVQUEUE* q);
NVQUEUE* NVConfigBlankBank(NVCACHESLOT* table, DWORD recordSize, DWORD count, NVQUEUE* bank);
// The number sent for a slot number: 1010 and 1020 are not used by the
// printer and take the numbers S + 1 and S + 2, which no held character
// carries (at most S are held, always from the first S records).
WORD _ChangeCashNo(const NVDLCACHE* c, WORD number);
BOOL _TTCOutputCachedChar(NVCHNL* ch, NVDLCACHE* c, DWORD key, const FONTOBJ* pfo);
// Makes room for a character of size bytes; FALSE when it can never fit.
BOOL _TTCThrowAwaySomeOne(NVDLCACHE* c, NVCHNL* ch, DWORD size);
// Defines the character (its rows at bits, rowBytes each) and prints it;
// FALSE when the cache cannot hold it (the caller sends it as an image).
// size is what the definition occupies: the compressed size when the rows
// are sent compressed (mode 3).
BOOL _TTCCacheDrawCharactor(DEVDATA* pdev, const FONTOBJ* pfo, DWORD key, const BYTE* bits, DWORD rowBytes,
                            DWORD width, DWORD height, DWORD size, BOOL compressed = FALSE);
// Empties the cache (booklet pages start with an empty printer cache).
void NVResetDLCache(DEVDATA* pdev);
