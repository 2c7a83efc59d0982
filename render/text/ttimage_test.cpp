// TrueType text through the download cache: defined once, reused on later
// pages, evicted within a small budget, images when the cache is off.
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <vector>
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

// Every command of a fixed-increment string (30 dots a glyph, left to right).
std::string Fixed(TT& t, const std::u16string& text) {
    std::vector<GLYPHPOS> gp;
    for (size_t i = 0; i < text.size(); ++i) gp.push_back({DelvoEngGlyphOfChar(t.fo, text[i]), nullptr, {LONG(100 + 30 * i), 200}});
    STROBJ* so = DelvoEngCreateStrObj(gp.data(), ULONG(gp.size()), text.c_str(), 30,
                                      SO_FLAG_DEFAULT_PLACEMENT | SO_HORIZONTAL, nullptr, 0);
    EXPECT_TRUE(NVFixedTTImageOut(t.pdev, ULONG(gp.size()), gp.data(), t.fo, so));
    DelvoEngDeleteStrObj(so);
    t.r.ch = t.pdev->Chnl;
    std::string s;
    for (const std::string& x : t.r.Decoded())
        if (x.rfind("DATA", 0) != 0) s += (s.empty() ? "" : " | ") + x;
    t.pdev->Chnl = t.r.ch;
    t.r.blocks.clear();
    return s;
}

TEST(TrueTypeText, FixedIncrementPlacesEachGlyphFromThePen) {
    TT t(100, 1000000);
    const std::string s = Fixed(t, u"AA");
    // no absolute moves: each glyph is placed by its origin offset from the pen
    EXPECT_EQ(s.find(" X"), std::string::npos) << s;
    EXPECT_EQ(s.rfind("GS 1 mP | GS -28 V | GS 112;1;27;28;0 db{I", 0), 0u) << s;
    EXPECT_NE(s.find("| GS 1 dbI | GS 1 mP | GS -28 V | GS 1 mP | GS -28 V | GS 1 dbI | GS 1 mP | GS -28 V"),
              std::string::npos) << s;
    // without the cache: an image, then back to the pen and on by the increment
    TT u(0, 0);
    const std::string img = Fixed(u, u"A");
    EXPECT_NE(img.find("bi{I | GS 28 V | GS 1;0 cP | GS 30 H"), std::string::npos) << img;
}

TEST(TrueTypeText, LargeCharactersAreDownloadedCompressed) {
    TT t(100, 1000000);
    t.pdev->flText |= NV_FLTEXT_COMPRESS;
    DelvoEngDeleteFontObj(t.fo);
    t.fo = DelvoEngCreateFontObj(FO_TYPE_TRUETYPE, 0, nullptr, nullptr, kSans, 300);
    const std::string s = Fixed(t, u"\u2014");  // a long dash: runs of ink
    const size_t on = s.find("GS 3 bcI"), def = s.find("db{I"), off = s.find("GS 0 bcI"), print = s.find("GS 1 dbI");
    ASSERT_NE(on, std::string::npos) << s;
    EXPECT_LT(on, def);
    EXPECT_LT(def, off);
    EXPECT_LT(off, print);
    // the size sent is the compressed one, below the plain rows
    const size_t at = s.rfind("GS ", def);
    const long size = std::stol(s.substr(at + 3));
    const auto& c = *NVCache(t.pdev);
    EXPECT_EQ(c.cbCacheUsed, DWORD(size));
    EXPECT_LT(size, 300 / 8 * 10);
}

TEST(TrueTypeText, WithoutCacheEveryGlyphIsAnImage) {
    TT t(0, 0);
    EXPECT_EQ(t.Draw(u"AB A"), "bi{I bi{I bi{I ");
}

}  // namespace

namespace {

// Heights of the raster images sent, and whether each later band was moved
// down by the rows of the band before it.
struct Bands {
    std::vector<long> rows;
    bool stepped = true;
};
Bands BandsOf(const std::string& s) {
    Bands b;
    size_t at = 0;
    while ((at = s.find(" bi{I", at)) != std::string::npos) {
        const size_t start = s.rfind("GS ", at);
        long size = 0, w = 0, h = 0;
        std::sscanf(s.c_str() + start, "GS %ld;%ld;%ld", &size, &w, &h);
        if (!b.rows.empty()) {
            const std::string down = "GS " + std::to_string(b.rows.back()) + " V";
            const size_t prev = s.rfind(" bi{I", start);
            const size_t move = s.find(down, prev);
            b.stepped = b.stepped && move != std::string::npos && move < start;
        }
        b.rows.push_back(h);
        at += 5;
    }
    return b;
}

// A glyph of more than 64 KB goes as images of whole 16-row multiples
// (65535 / bytes a row, rounded down), the last band taking the rest; the
// cache never takes it.
TEST(TrueTypeText, GlyphsOver64KBGoInBandsOf16RowMultiples) {
    for (int mode = 0; mode < 3; ++mode) {
        const bool fixed = mode == 1, cached = mode == 2;
        SCOPED_TRACE(mode);
        TT t(cached ? 100 : 0, cached ? 100000000 : 0);
        DelvoEngDeleteFontObj(t.fo);
        t.fo = DelvoEngCreateFontObj(FO_TYPE_TRUETYPE, 0, nullptr, nullptr, kSans, 2000);
        HGLYPH hg = DelvoEngGlyphOfChar(t.fo, u'M');
        void* pv = nullptr;
        ASSERT_EQ(FONTOBJ_cGetGlyphs(t.fo, FO_GLYPHBITS, 1, &hg, &pv), 1u);
        const GLYPHDATA* gd = static_cast<const GLYPHDATA*>(pv);
        const long w = gd->gdf.pgb->sizlBitmap.cx, h = gd->gdf.pgb->sizlBitmap.cy;
        const long perRow = (w + 7) / 8;
        ASSERT_GT(perRow * h, 65535) << "the glyph must need bands";
        const long band = (65535 / perRow) & ~15L;
        std::string s;
        if (fixed) {
            s = Fixed(t, u"M");
        } else {
            GLYPHPOS gp{hg, nullptr, {100, 3000}};
            ASSERT_TRUE(NVTTImageOut(t.pdev, 1, &gp, t.fo));
            t.r.ch = t.pdev->Chnl;
            for (const std::string& x : t.r.Decoded())
                if (x.rfind("DATA", 0) != 0) s += x + " | ";
        }
        const Bands b = BandsOf(s);
        ASSERT_EQ(long(b.rows.size()), (h + band - 1) / band) << s;
        for (size_t i = 0; i + 1 < b.rows.size(); ++i) EXPECT_EQ(b.rows[i], band) << i;
        EXPECT_EQ(b.rows.back(), h - band * long(b.rows.size() - 1));
        EXPECT_TRUE(b.stepped) << s;
        EXPECT_EQ(s.find("db{I"), std::string::npos) << s;
    }
}

}  // namespace

namespace {

// A fixed-increment glyph that the cache cannot take (empty, or 64 KB and
// more) is written as with the cache off: the pen marked once and the image
// moved once by its origin offset from it, then back to the pen and on by
// the increment. A second mark and move would mark the pen where the image
// starts, send the image two offsets away and step every later glyph by
// the offset. An empty glyph (a space) still takes its cell.
TEST(TrueTypeText, FixedIncrementGlyphTheCacheCannotTakeMovesOnce) {
    const struct {
        char16_t ch;
        ULONG em;
    } cases[] = {{u'M', 2000}, {u' ', 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.ch));
        TT on(100, 100000000), off(0, 0);
        for (TT* t : {&on, &off}) {
            DelvoEngDeleteFontObj(t->fo);
            t->fo = DelvoEngCreateFontObj(FO_TYPE_TRUETYPE, 0, nullptr, nullptr, kSans, c.em);
        }
        const std::u16string text{c.ch, u'.'};
        const std::string cached = Fixed(on, text), plain = Fixed(off, text);
        // the glyph goes the same way with the cache on as off; only the "." is defined
        const size_t dot = cached.find(" db{I");
        ASSERT_NE(dot, std::string::npos) << cached;
        const size_t cut = cached.rfind("GS 1 mP", dot);
        EXPECT_EQ(cached.substr(0, cut), plain.substr(0, cut)) << cached << "\n" << plain;
        // one mark per glyph before the back-and-on of the first glyph
        const std::string first = cached.substr(0, cached.find("GS 1;0 cP"));
        size_t marks = 0;
        for (size_t at = first.find("mP"); at != std::string::npos; at = first.find("mP", at + 1)) ++marks;
        EXPECT_EQ(marks, 1u) << cached;
        EXPECT_NE(cached.find("GS 1;0 cP | GS 30 H | GS 1 mP"), std::string::npos) << cached;
    }
}

}  // namespace
