// Glyph sets, the device-font table and the engine's font queries, answered
// from the model resources and from small hand-made directories.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "common/models/model_resources.h"
#include "common/resources.h"
#include "drawing.h"
#include "fonts.h"
#include "text/dbcs.h"
#include "text/fontinfo.h"
#include "text/text_test_support.h"

namespace {

// The same little-endian read as the library's, used here for entry lengths in the model
// directory.
WORD U16(const BYTE* p) { return WORD(p[0] | p[1] << 8); }

using Dev = FontDev;
HMODULE Models() { return FontModels(); }

// Reads the family name at its offset inside the metrics and stops at the first zero character.
std::u16string Family(const IFIMETRICS* m) {
    return reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(m) + m->dpwszFamilyName);
}

TEST(GlyphSets, AnsiSetHasTheCodeTableInRuns) {
    ASSERT_TRUE(NVCreateGlyphSet());
    ASSERT_TRUE(pAnsiGlyphSet);
    EXPECT_EQ(pSJGlyphSet, nullptr);  // double-byte support is off on every code page
    const FD_GLYPHSET* g = pAnsiGlyphSet;
    EXPECT_EQ(g->cGlyphsSupported, 224u);
    // cjThis covers the header and runs only, not the handles after them.
    EXPECT_EQ(g->cjThis, offsetof(FD_GLYPHSET, awcrun) + sizeof(WCRUN) * g->cRuns);
    // 0x20-0x7F and 0xA0-0xFF and the C1 values 0x81, 0x8D, 0x8F-0x90, 0x9D
    // are runs; so are the scattered 1252 punctuation and letters.
    EXPECT_EQ(g->awcrun[0].wcLow, 0x20);
    // 0x20..0x7F form one run of 0x60 glyphs.
    EXPECT_EQ(g->awcrun[0].cGlyphs, 0x60);
    EXPECT_EQ(g->awcrun[0].phg[0x41 - 0x20], 0x41u);
    bool euro = false;
    for (ULONG r = 0; r < g->cRuns; ++r) {
        if (r) {
            // Runs ascend with at least one missing value between neighbours, since adjacent
            // values would have merged into one run.
            EXPECT_GT(g->awcrun[r].wcLow, g->awcrun[r - 1].wcLow + g->awcrun[r - 1].cGlyphs);
        }
        // The run starting at 0x20AC must give printer code 0x80, from k1252High[0].
        if (g->awcrun[r].wcLow == 0x20AC) euro = g->awcrun[r].phg[0] == 0x80;
    }
    EXPECT_TRUE(euro);
    NVFreeFontTree();
    EXPECT_EQ(pAnsiGlyphSet, nullptr);
}

// Glyphs at 0, 5-6 and 0xFFFE give three runs. The allocation is the header, three runs and four
// 4-byte handles, masked to a multiple of 4.
TEST(GlyphSets, RunsOfAHandMadeTable) {
    std::vector<WORD> t(65536, 0xFFFF);
    t[0] = 1;
    t[5] = 2;
    t[6] = 3;
    t[0xFFFE] = 4;
    FD_GLYPHSET* g = NVSetFDGlyphSet(t.data());
    ASSERT_TRUE(g);
    ASSERT_EQ(g->cRuns, 3u);
    EXPECT_EQ(g->cGlyphsSupported, 4u);
    EXPECT_EQ(GlobalSize(g), (offsetof(FD_GLYPHSET, awcrun) + sizeof(WCRUN) * 3 + 4 * 4u) & ~3u);
    EXPECT_EQ(g->awcrun[1].wcLow, 5);
    EXPECT_EQ(g->awcrun[1].cGlyphs, 2);
    EXPECT_EQ(g->awcrun[1].phg[1], 3u);
    EXPECT_EQ(g->awcrun[2].phg[0], 4u);
    GlobalFree(g);
}

TEST(DeviceFonts, ModelAndCardFacesAreNumberedInOrder) {
    // Model 2 with card 513: faces are numbered 1..n through the model's records and then the
    // card's.
    Dev d(Models(), 2, {513});
    const DWORD n = NVLoadIFIMetrics(d.pdev, 1);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(n, d.pdev->cDevFonts);
    EXPECT_GT(d.pdev->cModelFonts, 0u);
    EXPECT_GT(d.pdev->cCardFonts, 0u);
    EXPECT_EQ(d.pdev->cModelFonts + d.pdev->cCardFonts, n);
    for (DWORD f = 1; f <= n; ++f) {
        const NVDEVFONT& r = d.pdev->aFontInfo[f - 1];
        EXPECT_EQ(r.iFace, f);
        ASSERT_TRUE(r.pIfiMetrics);
        // These directories have no vertical twins, so each record's engine-metrics id equals its
        // metrics id.
        EXPECT_EQ(r.wIfiId, r.wPfmId);
        EXPECT_GT(r.cbSelect, 20u);
        EXPECT_EQ(r.ajSelect[0], 0x1D);
        // Follows NVPFMtoIFI's yRes*maxScale/vres with the model's values.
        EXPECT_EQ(r.ulMaxHeight, 600u * 4166 / 300);
    }
    EXPECT_EQ(Family(d.pdev->aFontInfo[0].pIfiMetrics), u"Swiss721 SWM");
    // The first card face sits right after the model faces, at index cModelFonts.
    EXPECT_EQ(Family(d.pdev->aFontInfo[d.pdev->cModelFonts].pIfiMetrics), u"Symbol Set SWA");
    LOGFONTW lf{};
    ASSERT_TRUE(NVIFItoLF(d.pdev, 0, &lf));
    // 600*96/720 is 80.
    EXPECT_EQ(lf.lfHeight, 600 * 96 / 720);
    EXPECT_EQ(std::u16string(lf.lfFaceName), u"Swiss721 SWM");
    EXPECT_EQ(lf.lfWeight, 400);
    EXPECT_EQ(lf.lfOutPrecision, 2);
}

TEST(DeviceFonts, MissingDirectoryFailsTheLoad) {
    // Model 3 has no directory, so the load returns 0.
    Dev none(Models(), 3);
    EXPECT_EQ(NVLoadIFIMetrics(none.pdev, 1), 0u);
    Dev badCard(Models(), 1, {777});
    // Card 777 is missing, which also discards the faces model 1 had already loaded.
    EXPECT_EQ(NVLoadIFIMetrics(badCard.pdev, 1), 0u);
    EXPECT_EQ(badCard.pdev->cDevFonts, 0u);
}

// A module whose directory 9 repeats one entry of model 1's directory,
// with chosen character-set words.
struct HandMade {
    // A count word, then one copy of model 1's first entry per character set.
    std::vector<BYTE> dir;
    std::vector<DelvoResource> res;
    DelvoModuleTable table{};
    HMODULE h;
    HandMade(const std::vector<WORD>& charsets, const char* name) {
        HMODULE models = Models();
        auto* d = static_cast<BYTE*>(NVGetResource(models, 1, NV_RT_FONTDIR));
        // The first entry starts at offset 2, and its first word is its length.
        const WORD len = U16(d + 2);
        dir = {BYTE(charsets.size()), BYTE(charsets.size() >> 8)};
        for (WORD cs : charsets) {
            const size_t at = dir.size();
            dir.insert(dir.end(), d + 2, d + 2 + len);
            // Bytes 24-25 of an entry hold the character-set word that LoadDirectory tests.
            dir[at + 24] = BYTE(cs);
            dir[at + 25] = BYTE(cs >> 8);
        }
        GlobalFree(d);
        res.push_back({MAKEINTRESOURCEA(NV_RT_FONTDIR), MAKEINTRESOURCEA(9), dir.data(), DWORD(dir.size())});
        for (const DelvoResource& r : NVModelResources())
            if (r.type == MAKEINTRESOURCEA(NV_RT_FONTMETRICS) || r.type == MAKEINTRESOURCEA(NV_RT_IFIMETRICS)) res.push_back(r);
        table.resources = res.data();
        table.resourceCount = DWORD(res.size());
        h = DelvoModuleFromTable(name, &table);
    }
};

// Each vertical record asks for engine metrics at its metrics id plus 2000, which this module
// lacks. The face stays without metrics, and DrvQueryFont on face 3 fails, zeroing the id and
// setting ERROR_INVALID_PARAMETER.
TEST(DeviceFonts, VerticalTwinsAndSkippedEntries) {
    HandMade m({0x0000, 0x00FF, 0xFFFF, 0x0002}, "h12_fonts_twin.dll");
    Dev d(m.h, 9);
    ASSERT_EQ(NVLoadIFIMetrics(d.pdev, 1), 4u);
    EXPECT_EQ(d.pdev->aFontInfo[1].bVertical, 0u);
    EXPECT_EQ(d.pdev->aFontInfo[2].bVertical, 1u);
    EXPECT_EQ(d.pdev->aFontInfo[2].wIfiId, d.pdev->aFontInfo[2].wPfmId + 2000);
    EXPECT_EQ(d.pdev->aFontInfo[2].pIfiMetrics, nullptr);  // no such engine metrics: the face stays without
    EXPECT_EQ(d.pdev->aFontInfo[3].iFace, 4u);
    ULONG_PTR id = 5;
    EXPECT_EQ(DrvQueryFont(d.dh(), 0, 3, &id), nullptr);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(DeviceFonts, FamilyNamesStayInsideTheEngineMetrics) {
    Dev d(Models(), 2);
    ASSERT_GT(NVLoadIFIMetrics(d.pdev, 1), 0u);
    // Edits the loaded metrics in place and restores the offset at the end.
    IFIMETRICS* m = d.pdev->aFontInfo[0].pIfiMetrics;
    ASSERT_TRUE(m);
    const LONG name = m->dpwszFamilyName;
    // A name offset past the record (or before it) leaves the face name empty.
    for (LONG off : {LONG(m->cjThis), LONG(m->cjThis) + 0x10000, LONG(-4), LONG(0)}) {
        m->dpwszFamilyName = off;
        LOGFONTW lf{};
        lf.lfFaceName[0] = u'x';
        EXPECT_TRUE(NVIFItoLF(d.pdev, 0, &lf)) << off;
        EXPECT_EQ(lf.lfFaceName[0], 0) << off;
    }
    // A name without a terminator ends with the record.
    m->dpwszFamilyName = LONG(m->cjThis) - 4;
    BYTE* end = reinterpret_cast<BYTE*>(m) + m->cjThis - 4;
    std::memcpy(end, u"AB", 4);
    LOGFONTW lf{};
    EXPECT_TRUE(NVIFItoLF(d.pdev, 0, &lf));
    EXPECT_EQ(std::u16string(lf.lfFaceName), u"AB");
    m->dpwszFamilyName = name;
}

TEST(DeviceFonts, TableStopsAtItsSize) {
    // 120 entries: model directory beyond the table's 100 records
    HandMade m(std::vector<WORD>(120, 0), "h12_fonts_many.dll");
    // Card list {9} repeats the same directory. The model's 120 entries already fill the 100
    // records, so the card adds none.
    Dev d(m.h, 9, {9});
    EXPECT_EQ(NVLoadIFIMetrics(d.pdev, 1), DWORD(NV_MAX_DEVFONTS));
    EXPECT_EQ(d.pdev->cModelFonts, DWORD(NV_MAX_DEVFONTS));
    EXPECT_EQ(d.pdev->cCardFonts, 0u);
    EXPECT_EQ(d.pdev->aFontInfo[99].iFace, 100u);
}

TEST(FontQueries, FaceNumbersAndModes) {
    ASSERT_TRUE(NVCreateGlyphSet());
    Dev d(Models(), 5);
    const DWORD n = NVLoadIFIMetrics(d.pdev, 1);
    ASSERT_GT(n, 0u);
    struct Case {
        ULONG face;
        bool ok;
    } cases[] = {{0, false}, {1, true}, {n, true}, {n + 1, false}, {0xFFFFFFFF, false}};
    for (const Case& c : cases) {
        SetLastError(0);
        ULONG_PTR id = 9;
        void* r = DrvQueryFont(d.dh(), 0, c.face, &id);
        EXPECT_EQ(r != nullptr, c.ok) << c.face;
        // The id is zeroed whether or not the query succeeds.
        EXPECT_EQ(id, 0u);
        if (c.ok) {
            EXPECT_EQ(r, d.pdev->aFontInfo[c.face - 1].pIfiMetrics);
        } else {
            EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
        }
    }
    ULONG_PTR id = 0;
    EXPECT_EQ(DrvQueryFontTree(d.dh(), 0, 1, QFT_GLYPHSET, &id), pAnsiGlyphSet);
    SetLastError(0);
    EXPECT_EQ(DrvQueryFontTree(d.dh(), 0, 1, QFT_KERNPAIRS, &id), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_DATA));
    // Mode 7 is neither a glyph-set nor a kerning-pair query.
    EXPECT_EQ(DrvQueryFontTree(d.dh(), 0, 1, 7, &id), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(DrvQueryFontTree(d.dh(), 0, 0, QFT_GLYPHSET, &id), nullptr);
    d.pdev->aFontInfo[0].wCttId = 20;  // a Shift-JIS face gets the (empty) double-byte set
    EXPECT_EQ(DrvQueryFontTree(d.dh(), 0, 1, QFT_GLYPHSET, &id), nullptr);
    // A wrong magic value rejects every face.
    d.pdev->dwMagic = 0;
    EXPECT_EQ(DrvQueryFont(d.dh(), 0, 1, &id), nullptr);
    d.pdev->dwMagic = NV_DEVDATA_MAGIC;
    NVFreeFontTree();
}

TEST(DoubleByte, ShiftJisToJis) {
    struct Case {
        WORD sj, jis;
    } cases[] = {{0x889F, 0x3021}, {0x82A0, 0x2422}, {0x8140, 0x2121}, {0xFA40, 0x2126},
                 {0xF040, 0x2121}, {0xFC4B, 0x2126}, {0xFC4C, 0x2121}, {0x9FFC, 0x5E7E}};
    for (const Case& c : cases) {
        const BYTE sj[2] = {BYTE(c.sj >> 8), BYTE(c.sj)};
        BYTE jis[2];
        NVLocSJtoJis(sj, jis);
        EXPECT_EQ(WORD(jis[0] << 8 | jis[1]), c.jis) << std::hex << c.sj;
    }
}

TEST(DoubleByte, LeadRangesAndListing) {
    BYTE r[6];
    ASSERT_TRUE(NVLocGetCPInfo(932, r));
    EXPECT_EQ(NVGetNumberOfDBCS(r), 11340u);
    // A range whose first byte is above its last counts no codes.
    const BYTE bad[4] = {0x9F, 0x81, 0, 0};
    EXPECT_EQ(NVGetNumberOfDBCS(bad), 0u);
    EXPECT_TRUE(NVIsDBCSLeadByteFromCPINFO(0x81, r));
    EXPECT_TRUE(NVIsDBCSLeadByteFromCPINFO(0xFC, r));
    EXPECT_FALSE(NVIsDBCSLeadByteFromCPINFO(0xA0, r));
    EXPECT_FALSE(NVIsDBCSLeadByteFromCPINFO(0x41, r));
    DWORD n = NVGetNumberOfDBCS(r);
    std::vector<BYTE> codes(2 * n);
    ASSERT_TRUE(NVLocFillWithDBCS(codes.data(), r, &n));
    // leads 0xF0-0xFB are left out whole; 0x7F trails, the unmarked trails of
    // 0x81-0x84, 0x98's 0x73-0x9E and 0xEA's trails from 0xA5 on likewise
    EXPECT_LT(n, 11340u - 12 * 189);
    bool has889F = false, has987F = false, has9873 = false, hasEAA5 = false, has8140 = false, has81AD = false;
    for (DWORD i = 0; i < n; ++i) {
        const WORD c = WORD(codes[2 * i] << 8 | codes[2 * i + 1]);
        has889F |= c == 0x889F;
        has987F |= c == 0x987F;
        has9873 |= c == 0x9873;
        hasEAA5 |= c == 0xEAA5;
        has8140 |= c == 0x8140;
        has81AD |= c == 0x81AD;
        EXPECT_NE(codes[2 * i + 1], 0x7F);
        EXPECT_FALSE(codes[2 * i] >= 0xF0 && codes[2 * i] <= 0xFB);
    }
    EXPECT_TRUE(has889F && has8140);
    EXPECT_FALSE(has987F || has9873 || hasEAA5 || has81AD);
}

TEST(DoubleByte, CheckStringSplitsPrintableRuns) {
    const BYTE mixed[] = {'A', 'B', 0xF0, 0x40, 'C'};
    // The same bytes give different results depending on the third argument.
    EXPECT_EQ(NVLocCheckBytes(mixed, sizeof mixed, 1), 3);
    EXPECT_EQ(NVLocCheckBytes(mixed, sizeof mixed, 0), 1);
    const BYTE printable[] = {'A', 0x88, 0x9F, 0x81, 0x40};
    EXPECT_EQ(NVLocCheckBytes(printable, sizeof printable, 1), 0);
    const BYTE unprintable[] = {0xED, 0x40, 0xFA, 0x40, 'x'};
    EXPECT_EQ(NVLocCheckBytes(unprintable, sizeof unprintable, 0), 3);
    // wide text goes through the system's code page, which has no lead bytes
    EXPECT_EQ(NVLocCheckString(u"AB\u00e9", 3, 1), 0);
    EXPECT_EQ(NVLocCheckString(u"AB", 2, 0), 1);
}

}  // namespace

namespace {

// Little-endian writers used to build metrics resources by hand.
void Put16(std::vector<BYTE>& b, size_t at, WORD v) {
    b[at] = BYTE(v);
    b[at + 1] = BYTE(v >> 8);
}
void Put32(std::vector<BYTE>& b, size_t at, DWORD v) {
    Put16(b, at, WORD(v));
    Put16(b, at + 2, WORD(v >> 16));
}

// Proportional metrics whose extension lies after a width table of n
// entries; its selection command is "\x1D" "7ssF".
std::vector<BYTE> ProportionalMetrics(BYTE first, BYTE last, DWORD n) {
    // A 58-byte header and a width table of n 2-byte entries, then 200 bytes: the 32-byte
    // extension, 52 bytes of extended metrics and 32 of driver information, with the selection
    // record in the remaining 84.
    std::vector<BYTE> r(58 + 2 * n + 200, 0);
    // Bit 0 of byte 26 makes NVPFMtoIFI skip over a width table.
    r[26] = 1;
    r[32] = first;
    r[33] = last;
    // The parts are laid end to end, so every bounds check passes with exact room.
    const DWORD ext = 58 + 2 * n, etm = ext + 32, dri = etm + 52, sel = dri + 32;
    Put32(r, ext + 4, etm);
    Put32(r, ext + 24, dri);
    Put16(r, dri + 12, 3);
    Put32(r, dri + 20, sel);
    Put16(r, sel + 4, 5);
    std::memcpy(&r[sel + 6], "\x1D" "7ssF", 5);
    return r;
}

TEST(DeviceFonts, MetricsExtensionFollowsTheWidthTableModulo256) {
    struct Case {
        BYTE first, last;
        DWORD n;  // entries of the width table
    } cases[] = {{0x20, 0xFF, 225}, {0xF0, 0x10, 34}, {0x32, 0x04, 212}, {0x01, 0xFF, 0}};
    for (const Case& c : cases) {
        auto r = ProportionalMetrics(c.first, c.last, c.n);
        NVDEVFONT rec{};
        NVPFMtoIFI(&rec, 600, 600, r.data(), DWORD(r.size()), 1);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.ajSelect), rec.cbSelect), "\x1D" "7ssF")
            << int(c.first) << "-" << int(c.last);
        EXPECT_EQ(rec.wCttId, 3);
    }
}

TEST(DeviceFonts, MetricsOffsetsPastTheResourceAreIgnored) {
    auto good = ProportionalMetrics(0x20, 0x21, 3);
    // Offsets for the n = 3 layout of good.
    const DWORD ext = 58 + 6, dri = ext + 32 + 52;
    struct Case {
        const char* what;
        DWORD at, value;
    } cases[] = {
        {"extended metrics near 4 GB", ext + 4, 0xFFFFFFF0u},
        {"driver information near 4 GB", ext + 24, 0xFFFFFFF0u},
        {"selection near 4 GB", dri + 20, 0xFFFFFFFCu},
        {"selection length past the end", dri + 20, DWORD(good.size() - 6)},
    };
    for (const Case& c : cases) {
        auto r = good;
        Put32(r, c.at, c.value);
        // For a selection offset inside the resource, the length word becomes 0xFFFF, so only the
        // resource's end limits the copy.
        if (c.at == dri + 20 && c.value < r.size()) Put16(r, c.value + 4, 0xFFFF);
        NVDEVFONT rec{};
        NVPFMtoIFI(&rec, 600, 600, r.data(), DWORD(r.size()), 1);
        // Whatever offset is bad, the copy never exceeds ajSelect.
        EXPECT_LE(rec.cbSelect, sizeof rec.ajSelect) << c.what;
        if (c.at == dri + 20 && c.value < r.size()) {
            // cut at the end of the resource
            EXPECT_EQ(rec.cbSelect, 0) << c.what;
        }
    }
}

}  // namespace
