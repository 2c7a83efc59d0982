// The download cache as the printer sees it: characters defined once and
// printed by number, least recently used evicted first, budgets and plans.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "test_support.h"
#include "fonts.h"
#include "text/dlcache.h"

namespace {

struct Cache {
    DEVDATA* pdev = static_cast<DEVDATA*>(GlobalAlloc(GPTR, sizeof(DEVDATA)));
    BlockRecorder r;
    FONTOBJ f1{}, f2{};
    Cache(LONG slots, DWORD budget) {
        pdev->dwMagic = NV_DEVDATA_MAGIC;
        pdev->flText = NV_FLTEXT_DLCACHE;
        pdev->Chnl = r.ch;
        pdev->Chnl.lJobId = 7;
        NVStartBlockChnl(&pdev->Chnl);
        NVCache(pdev)->cCacheSlots = slots;
        NVCache(pdev)->cbCacheBudget = budget;
        _InitCacheInfoTable(pdev);
        f1.iUniq = 11;
        f2.iUniq = 12;
    }
    ~Cache() {
        NVFreeDLCache(pdev);
        GlobalFree(pdev);
    }
    NVDLCACHE* c() { return NVCache(pdev); }
    // Prints a character from the cache, or defines it: what was sent.
    std::string Put(const FONTOBJ& f, DWORD key, DWORD size = 8) {
        if (!_TTCOutputCachedChar(&pdev->Chnl, c(), key, &f)) {
            std::vector<BYTE> bits(size, 0xAA);
            if (!_TTCCacheDrawCharactor(pdev, &f, key, bits.data(), 1, 8, size, size)) return "image";
        }
        return Take();
    }
    std::string Take() {
        r.ch = pdev->Chnl;
        std::string s;
        for (const std::string& x : r.Decoded())
            if (x.find("db") != std::string::npos) s += (s.empty() ? "" : " | ") + x;
        pdev->Chnl = r.ch;
        r.blocks.clear();
        return s;
    }
};

TEST(DownloadCache, DefinedOnceThenPrintedByNumber) {
    Cache k(10, 100000);
    EXPECT_EQ(k.Put(k.f1, 0x41), "GS 8;1;8;8;0 db{I | GS 1 dbI");
    EXPECT_EQ(k.Put(k.f1, 0x41), "GS 1 dbI");
    EXPECT_EQ(k.Put(k.f2, 0x41), "GS 8;2;8;8;0 db{I | GS 2 dbI");  // another font keeps its own slot
    EXPECT_EQ(k.c()->cCacheUsed, 2u);
    EXPECT_EQ(k.c()->cbCacheUsed, 16u);
}

TEST(DownloadCache, LeastRecentlyUsedLeavesFirstAndOtherKeysBeforeLowOnes) {
    Cache k(3, 100000);
    k.Put(k.f1, 0x41);      // slot 1, low queue
    k.Put(k.f1, 0x42);      // slot 2
    k.Put(k.f1, 0x3001);    // slot 3, 0x30 queue
    k.Put(k.f1, 0x41);      // 0x41 used again
    // full: the least recently used low key, 0x42, leaves and its slot takes the new one
    EXPECT_EQ(k.Put(k.f1, 0x4E00), "GS 0;2;0;0;0 db{I | GS 8;2;8;8;0 db{I | GS 2 dbI");
    // next: the high queue's own character leaves before the low and 0x30 ones
    EXPECT_EQ(k.Put(k.f1, 0x43), "GS 0;2;0;0;0 db{I | GS 8;2;8;8;0 db{I | GS 2 dbI");
    EXPECT_EQ(k.Put(k.f1, 0x3001), "GS 3 dbI");
    EXPECT_EQ(k.Put(k.f1, 0x41), "GS 1 dbI");
}

TEST(DownloadCache, ByteBudgetAndCharactersThatNeverFit) {
    Cache k(100, 30);
    k.Put(k.f1, 1, 10);
    k.Put(k.f1, 2, 10);
    EXPECT_EQ(k.Put(k.f1, 3, 10), "GS 0;1;0;0;0 db{I | GS 10;1;8;10;0 db{I | GS 1 dbI");
    // larger than the whole budget: everything is evicted and it still does not fit
    EXPECT_EQ(k.Put(k.f1, 4, 40), "image");
    EXPECT_EQ(k.c()->cCacheUsed, 0u);
    EXPECT_EQ(k.Take(), "GS 0;2;0;0;0 db{I | GS 0;1;0;0;0 db{I");
}

TEST(DownloadCache, ReplacedNumbersStayDistinctWithinTheDownloadArea) {
    NVDLCACHE c{};
    for (LONG S : {1008L, 1010L, 1018L, 1020L, 2000L}) {
        c.cCacheSlots = S;
        // the area the page set-up declares
        const LONG area = S < 1010 ? S : S < 1020 ? S + 2 : S + 3;
        std::vector<bool> used(S + 10, false);
        for (LONG n = 1; n <= S; ++n) {  // the numbers of held characters
            const WORD sent = _ChangeCashNo(&c, WORD(n));
            EXPECT_NE(sent, 1010);
            EXPECT_NE(sent, 1020);
            EXPECT_LE(LONG(sent), area) << S << " " << n;
            ASSERT_LT(size_t(sent), used.size());
            EXPECT_FALSE(used[sent]) << S << " " << n;
            used[sent] = true;
        }
    }
}

TEST(DownloadCache, OnlyTheFirstSRecordsAreEverHeld) {
    Cache k(3, 100000);
    for (DWORD key = 1; key <= 40; ++key) {
        const std::string s = k.Put(key % 2 ? k.f1 : k.f2, 0x41 + key % 7 + (key % 3) * 0x1000);
        for (const char* bad : {";4;", ";5;", "GS 4 dbI", "GS 5 dbI"}) EXPECT_EQ(s.find(bad), std::string::npos) << s;
    }
    EXPECT_EQ(k.c()->cCacheUsed, 3u);
}

TEST(DownloadCache, OptionMemorySteps) {
    PRINTERSTATUS ps{};
    struct { LONG kbAbove, one, two; } rows[] = {
        {0, 0, 0},         {3071, 0, 0},          {3072, 4096, 0},      {8192, 8192, 8192},
        {15360, 16384, 8192}, {31744, 32768, 16384}, {65536, 32768, 65536}, {300000, 32768, 245760},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(_GetOptionMemory1(&ps, 4096 * 1024 + r.kbAbove * 1024, 4096 * 1024), r.one) << r.kbAbove;
        EXPECT_EQ(_GetOptionMemory2(r.kbAbove), r.two) << r.kbAbove;
    }
}

TEST(DownloadCache, MemoryPlans) {
    PRINTERSTATUS ps{};
    ps.wXRes = ps.wYRes = 300;
    ps.dwPropMemory1 = 16384;
    ps.dwPropMemory2 = 6144;
    ps.ptPrintable = {2400, 3300};
    EXPECT_EQ(NVPlanCacheBytes(4, &ps, 0), ((6144 - 6144 + (10240 * 64) / 100 - 2 * ((2400 * 3300 / 8) / 1024)) / 3) * 1024);
    EXPECT_EQ(NVPlanCacheBytes(1, &ps, 0), 409600);  // held at the 300-dpi ceiling
    ps.dwPropMemory1 = 1024;
    EXPECT_EQ(NVPlanCacheBytes(1, &ps, 0), 51200);   // and at its floor
    ps.wXRes = ps.wYRes = 600;
    EXPECT_EQ(NVPlanCacheBytes(5, &ps, 4096), 204800);

    // slots from the budget: 600 x 600 dots make a cell of 704 bytes
    DEVDATA* pdev = static_cast<DEVDATA*>(GlobalAlloc(GPTR, sizeof(DEVDATA)));
    pdev->flText = NV_FLTEXT_DLCACHE;
    pdev->PrinterStatus = ps;
    pdev->PrinterStatus.dwPropMemory1 = 4096 + 2000;  // plan 4: C = ((M - 6144 + (T-M)*64/100 - ...) / 3) * 1024
    pdev->PrinterStatus.dwPropMemory2 = 4096;
    pdev->PrinterStatus.ptPrintable = {0, 0};
    ASSERT_TRUE(NVMemoryAllocFontCash(pdev, 4));  // a negative budget: the cache is switched off
    EXPECT_EQ(NVCache(pdev)->pCacheTable, nullptr);
    EXPECT_EQ(pdev->flText & NV_FLTEXT_DLCACHE, 0u);
    pdev->flText = NV_FLTEXT_DLCACHE;
    pdev->PrinterStatus.dwPropMemory2 = 6144 + 3 * 688;  // C = 688 KB = 704,512 bytes
    pdev->PrinterStatus.dwPropMemory1 = pdev->PrinterStatus.dwPropMemory2;
    ASSERT_TRUE(NVMemoryAllocFontCash(pdev, 4));
    EXPECT_EQ(NVCache(pdev)->cbCacheBudget, 704512u);
    EXPECT_EQ(NVCache(pdev)->cCacheSlots, 1000 - 2);
    EXPECT_TRUE(NVCache(pdev)->pCacheTable);
    NVFreeDLCache(pdev);
    pdev->PrinterStatus.wXRes = pdev->PrinterStatus.wYRes = 300;
    pdev->PrinterStatus.dwPropMemory2 = 6144 + 3 * 5860;  // about 6,000,000 bytes, unclamped in plan 4
    pdev->PrinterStatus.dwPropMemory1 = pdev->PrinterStatus.dwPropMemory2;
    ASSERT_TRUE(NVMemoryAllocFontCash(pdev, 4));
    EXPECT_EQ(NVCache(pdev)->cCacheSlots, 32758);
    NVFreeDLCache(pdev);
    GlobalFree(pdev);
}

}  // namespace

namespace {

TEST(DownloadCache, EmptiedForEveryBookletPage) {
    Cache k(10, 100000);
    k.Put(k.f1, 0x41);
    EXPECT_EQ(k.Put(k.f1, 0x41), "GS 1 dbI");
    NVResetDLCache(k.pdev);
    EXPECT_EQ(k.c()->cCacheUsed, 0u);
    EXPECT_EQ(k.Put(k.f1, 0x41), "GS 8;1;8;8;0 db{I | GS 1 dbI");  // defined again on the new page
}

}  // namespace

namespace {

// Every plan's byte budget, worked by hand from its formula, with the clamps
// of each resolution class.
TEST(DownloadCache, EachPlansBudgetAndItsClamps) {
    struct Case {
        int plan;
        WORD dpi;
        DWORD total, base;  // KB
        LONG modelKb;
        LONG want;
    } cases[] = {
        // plan 2 at 600 dpi: o = 4096, r = 2548, 4 MB base
        {2, 600, 8192, 4096, 0, 606485},
        // the same below 4 MB with a negative wish: the lower floor
        {2, 600, 4096, 3072, 0, 102400},
        // plan 3: r = 4 x 120 + 446
        {3, 600, 8192, 4096, 0, 1160128},
        {3, 300, 4096, 2048, 0, 409600},
        // plan 6: o = 16384, kept 5898 + 48 + 8778
        {6, 300, 16384, 0, 0, 236613},
        {6, 600, 32768, 0, 0, 1818624},
        {6, 600, 16384, 0, 0, 204800},
        // plan 5 at 1200 dpi, held at its ceiling
        {5, 1200, 131072, 0, 0, 5962752},
        {5, 300, 4096 + 20000, 0, 4096, 634880},
    };
    for (const Case& c : cases) {
        PRINTERSTATUS ps{};
        ps.wXRes = ps.wYRes = c.dpi;
        ps.dwPropMemory1 = c.total;
        ps.dwPropMemory2 = c.base;
        ps.ptPrintable = {8 * c.dpi, 11 * c.dpi};
        EXPECT_EQ(NVPlanCacheBytes(c.plan, &ps, c.modelKb), c.want) << "plan " << c.plan << " at " << c.dpi;
    }
}

TEST(DownloadCache, BudgetBelowTwoCellsSwitchesTheCacheOff) {
    DEVDATA* pdev = static_cast<DEVDATA*>(GlobalAlloc(GPTR, sizeof(DEVDATA)));
    pdev->flText = NV_FLTEXT_DLCACHE;
    pdev->PrinterStatus.wXRes = pdev->PrinterStatus.wYRes = 1200;  // cells of 2816 bytes
    pdev->PrinterStatus.dwPropMemory1 = pdev->PrinterStatus.dwPropMemory2 = 6144 + 9;  // plan 4: 3072 bytes
    EXPECT_EQ(NVPlanCacheBytes(4, &pdev->PrinterStatus, 0), 3072);
    ASSERT_TRUE(NVMemoryAllocFontCash(pdev, 4));
    EXPECT_EQ(NVCache(pdev)->pCacheTable, nullptr);
    EXPECT_EQ(NVCache(pdev)->cCacheSlots, 0);
    EXPECT_EQ(pdev->flText & NV_FLTEXT_DLCACHE, 0u);
    NVFreeDLCache(pdev);
    GlobalFree(pdev);
}

}  // namespace
