// TrueType text through the download cache: defined once, reused on later
// pages, evicted within a small budget, images when the cache is off.
#include <gtest/gtest.h>
#include <string>
#include "fonts.h"
#include "platform/gdi/fontobj.h"
#include "test_support.h"
#include "text/dlcache.h"
#include "text/ttimage.h"

namespace {

const char* kSans = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";

struct TT {
    DEVDATA* pdev = static_cast<DEVDATA*>(GlobalAlloc(GPTR, sizeof(DEVDATA)));
    BlockRecorder r;
    FONTOBJ* fo = DelvoEngCreateFontObj(FO_TYPE_TRUETYPE, 0, nullptr, nullptr, kSans, 40);
    TT(LONG slots, DWORD budget) {
        pdev->dwMagic = NV_DEVDATA_MAGIC;
        pdev->PrinterStatus.wXRes = pdev->PrinterStatus.wYRes = 600;
        pdev->Chnl = r.ch;
        pdev->Chnl.lJobId = 7;
        NVStartBlockChnl(&pdev->Chnl);
        if (slots) {
            pdev->flText = NV_FLTEXT_DLCACHE;
            NVCache(pdev)->cCacheSlots = slots;
            NVCache(pdev)->cbCacheBudget = budget;
            _InitCacheInfoTable(pdev);
        }
    }
    ~TT() {
        DelvoEngDeleteFontObj(fo);
        NVFreeDLCache(pdev);
        GlobalFree(pdev);
    }
    // Draws the text at (100, 200) with the pen advancing 30 dots a glyph;
    // answers the download and image commands sent.
    std::string Draw(const std::u16string& text) {
        std::vector<GLYPHPOS> gp;
        for (size_t i = 0; i < text.size(); ++i)
            gp.push_back({DelvoEngGlyphOfChar(fo, text[i]), nullptr, {LONG(100 + 30 * i), 200}});
        EXPECT_TRUE(NVTTImageOut(pdev, ULONG(gp.size()), gp.data(), fo));
        r.ch = pdev->Chnl;
        std::string s;
        for (const std::string& x : r.Decoded()) {
            const size_t at = x.find(' ', 3);
            const std::string name = x.substr(at == std::string::npos ? 0 : at + 1);
            if (name == "dbI" || name == "db{I" || name == "bi{I") s += name + " ";
        }
        pdev->Chnl = r.ch;
        r.blocks.clear();
        return s;
    }
};

TEST(TrueTypeText, DownloadedOnceThenReusedAcrossPages) {
    TT t(100, 1000000);
    ASSERT_TRUE(t.fo);
    const std::string first = t.Draw(u"ABA");
    EXPECT_EQ(first, "db{I dbI db{I dbI dbI ") << first;
    // a later page of the same job: every character comes from the printer's memory
    EXPECT_EQ(t.Draw(u"BAB"), "dbI dbI dbI ");
    EXPECT_EQ(NVCache(t.pdev)->cCacheUsed, 2u);
}

TEST(TrueTypeText, SmallBudgetEvictsAndSpacesSendNothing) {
    TT t(2, 1000000);
    EXPECT_EQ(t.Draw(u"A B"), "db{I dbI db{I dbI ");  // the space sends nothing
    const std::string s = t.Draw(u"C");
    EXPECT_EQ(s, "db{I db{I dbI ") << s;  // one eviction (a zero-size delete), one definition
    EXPECT_EQ(t.Draw(u"B"), "dbI ");   // the more recently used character stayed
    EXPECT_LE(NVCache(t.pdev)->cCacheUsed, 2u);
}

TEST(TrueTypeText, WithoutCacheEveryGlyphIsAnImage) {
    TT t(0, 0);
    EXPECT_EQ(t.Draw(u"AB A"), "bi{I bi{I bi{I ");
}

}  // namespace
