// Text of the journal: the glyph cache, escapement angles, code page 1252
// codes, and raster blits with their grey conversion and compression.
#include "jnl_test_support.h"

namespace {

using namespace mono;
using jnltest::Host;
using jnltest::Records;
using jnltest::Types;

TEST(JournalText, GlyphCacheReusesSlotsAndEvictsByTurn) {
    Host h;
    h->host.flags |= kHostGlyphCache;
    ASSERT_TRUE(JnlCacheBuild(h.p.get()));
    // Class by the handle's second byte: 0x0041 class 0, 0x0241 class 2, 0x0541 other.
    const uint32_t a = JnlCacheInsert(h.p.get(), 0x41, 9);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(JnlCacheLookup(h.p.get(), 0x41, 9), a);
    EXPECT_EQ(JnlCacheLookup(h.p.get(), 0x41, 8), 0u);  // another font
    // Fill to capacity: 1699 class-0/1 glyphs and 300 of other classes.
    for (uint32_t i = 1; i < 1700; ++i) ASSERT_NE(JnlCacheInsert(h.p.get(), (i << 16) | (i % 2 ? 0x100 : 0), 9), 0u);
    for (uint32_t i = 0; i < 300; ++i) ASSERT_NE(JnlCacheInsert(h.p.get(), 0x0500 | (i << 16), 9), 0u);
    EXPECT_EQ(h->jnl.cacheCount, 2000u);
    EXPECT_EQ(h->jnl.classOther.count, 300u);
    // Turn 0: the other-class list gives up its least recently used node.
    const uint32_t s = JnlCacheInsert(h.p.get(), 0x42, 9);
    EXPECT_NE(s, 0u);
    EXPECT_EQ(h->jnl.classOther.count, 299u);
    EXPECT_EQ(h->jnl.cacheCount, 2000u);
    EXPECT_EQ(h->jnl.evictTurn, 1);
    EXPECT_EQ(JnlCacheLookup(h.p.get(), 0x0500, 9), 0u);  // the first inserted of that class went
    EXPECT_EQ(JnlCacheLookup(h.p.get(), 0x41, 9), a);     // class 0 kept its glyph
}

TEST(JournalText, EscapementAngles) {
    struct Case {
        XFORM xf;
        LONG angle;
    } cases[] = {
        {{1, 0, 0, 1, 0, 0}, 0},         {{0, -1, 1, 0, 0, 0}, 900},   // 90 degrees counter-clockwise
        {{-1, 0, 0, -1, 0, 0}, 1800},    {{0, 1, -1, 0, 0, 0}, 2700},
        {{1, 1, -1, 1, 0, 0}, 3150},     {{1, -1, 1, 1, 0, 0}, 450},
    };
    for (const Case& c : cases) {
        XFORMOBJ* xo = EngCreateXform(&c.xf);
        EXPECT_EQ(JnlEscapement(xo), c.angle) << c.xf.eM11 << "," << c.xf.eM12;
        EngDeleteXform(xo);
    }
}

TEST(JournalText, CodePage1252Codes) {
    struct Case {
        char16_t in;
        uint16_t out;
    } cases[] = {{u'A', 0x41}, {0x20AC, 0x80}, {0x2190, 0x2E}, {0xF041, 0x41}, {0x8D, 0x8D}, {0xE9, 0xE9},
                 {0x3042, 0x2E}};
    for (const Case& c : cases) EXPECT_EQ(JnlCp1252(c.in), c.out) << std::hex << int(c.in);
}

TEST(JournalText, IntHypotRoundsUp) {
    EXPECT_EQ(IntHypot(3, 4), 5);
    EXPECT_EQ(IntHypot(1, 1), 2);
    EXPECT_EQ(IntHypot(0, -7), 7);
    EXPECT_EQ(IntHypot(-9, 0), 9);
}

// ---- blits --------------------------------------------------------------------------------

struct Bitmap {
    HSURF hs;
    SURFOBJ* so;
    Bitmap(LONG w, LONG h, ULONG fmt) {
        hs = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{w, h}, 0, fmt, BMF_TOPDOWN, nullptr));
        so = EngLockSurface(hs);
    }
    ~Bitmap() {
        EngUnlockSurface(so);
        EngDeleteSurface(hs);
    }
    BYTE* Row(LONG y) { return static_cast<BYTE*>(so->pvScan0) + y * so->lDelta; }
};

DWORD g_lastMode = 0;
DWORD FakeSize(DWORD, LONG, LONG, LONG, LONG, const ImageDescription*) { return 64; }
DWORD FakeCompress(DWORD mode, LONG, LONG, LONG, LONG, const ImageDescription*, DWORD, const void*, void* out,
                   DWORD outSize, void*) {
    g_lastMode = mode;
    if (outSize < 3) return 0;
    std::memcpy(out, "\x01\x02\x03", 3);
    return 3;
}

TEST(JournalBlt, MaskRuleSourceRuleAndReadBack) {
    Host h(true);
    h.StartPage();
    Bitmap src(4, 2, BMF_24BPP), mask(4, 2, BMF_1BPP);
    src.Row(0)[0] = 0x11;  // blue of the first pixel
    RECTL trg{10, 10, 14, 12};
    POINTL at{0, 0};
    jnltest::Stream().clear();
    // 0xCCCC: both ROP3 bytes equal, so no mask travels even when one is given.
    EXPECT_TRUE(JnlBitBlt(&h.so, src.so, mask.so, nullptr, nullptr, &trg, &at, &at, nullptr, nullptr, 0xCCCC));
    // 0xAACC: copy where the mask is 1, keep the page elsewhere: the mask travels.
    EXPECT_TRUE(JnlBitBlt(&h.so, src.so, mask.so, nullptr, nullptr, &trg, &at, &at, nullptr, nullptr, 0xAACC));
    auto rs = Records();
    ASSERT_EQ(Types(rs), (std::vector<int>{65, 65}));
    EXPECT_EQ(rs[0].flags, journal::kBltSource);
    EXPECT_EQ(rs[1].flags, journal::kBltSource | journal::kBltMask);
    EXPECT_EQ(rs[0].sourceBlock.header.format, journal::kFmt24);
    EXPECT_EQ(rs[0].sourceBlock.header.width, 4u);
    EXPECT_EQ(rs[0].sourceBlock.bits[0], 0x11);
    EXPECT_EQ(rs[1].maskBlock.header.format, journal::kFmt1);
    EXPECT_EQ(rs[0].rect.right, 14);
}

TEST(JournalBlt, MonochromeGreyConversionAndCompressionModes) {
    Host h;  // monochrome
    h->jnl.flags |= kJnlCompress;
    h->host.compress.entry[0] = delvo::AddressToDword(reinterpret_cast<void*>(&FakeSize));
    h->host.compress.entry[1] = delvo::AddressToDword(reinterpret_cast<void*>(&FakeCompress));
    h.StartPage();
    // A 24-bit picture of pure red and white pixels turns grey.
    Bitmap pic(40, 40, BMF_24BPP);
    for (LONG y = 0; y < 40; ++y)
        for (LONG x = 0; x < 40; ++x) {
            BYTE* px = pic.Row(y) + 3 * x;
            px[0] = 0, px[1] = 0, px[2] = 0xFF;  // red in the third byte of a blue-green-red pixel
        }
    RECTL trg{0, 0, 40, 40};
    POINTL at{0, 0};
    XLATEOBJ xo{};
    xo.flXlate = XO_TRIVIAL;
    xo.iSrcType = PAL_BGR;
    jnltest::Stream().clear();
    EXPECT_TRUE(JnlBitBlt(&h.so, pic.so, nullptr, nullptr, &xo, &trg, &at, nullptr, nullptr, nullptr, 0xCCCC));
    auto rs = Records();
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(g_lastMode, kCompressGreyDiff);
    EXPECT_EQ(rs[0].sourceBlock.header.encoding, journal::kEncGreyDiff);
    EXPECT_EQ(rs[0].sourceBlock.header.format, journal::kFmtGrey);
    EXPECT_EQ(rs[0].sourceBlock.header.bitsBytes, 3u);
    // Enlarged more than twice at 600 dpi: the transform mode.
    RECTL big{0, 0, 400, 400};
    jnltest::Stream().clear();
    EXPECT_TRUE(JnlStretchBlt(&h.so, pic.so, nullptr, nullptr, &xo, nullptr, nullptr, &big, &trg, nullptr, 3));
    EXPECT_EQ(g_lastMode, kCompressGreyTransform);
    // Without compression: plain grey rows, (38 x 255) >> 7 = 75.
    h->jnl.flags &= ~kJnlCompress;
    jnltest::Stream().clear();
    EXPECT_TRUE(JnlBitBlt(&h.so, pic.so, nullptr, nullptr, &xo, &trg, &at, nullptr, nullptr, nullptr, 0xCCCC));
    rs = Records();
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0].sourceBlock.header.encoding, journal::kEncPlain);
    EXPECT_EQ(rs[0].sourceBlock.header.rowBytes, 40u);
    EXPECT_EQ(rs[0].sourceBlock.bits[0], 75);
    // One-bit pictures: white-black table mode 5, black-white inverted first.
    h->jnl.flags |= kJnlCompress;
    Bitmap mono(64, 64, BMF_1BPP);
    ULONG wb[2] = {0xFFFFFF, 0}, bw[2] = {0, 0xFFFFFF};
    XLATEOBJ x1{};
    x1.flXlate = XO_TABLE;
    x1.cEntries = 2;
    RECTL t64{0, 0, 64, 64};
    for (auto* table : {wb, bw}) {
        x1.pulXlate = table;
        jnltest::Stream().clear();
        EXPECT_TRUE(JnlBitBlt(&h.so, mono.so, nullptr, nullptr, &x1, &t64, &at, nullptr, nullptr, nullptr, 0xCCCC));
        EXPECT_EQ(g_lastMode, table == wb ? kCompressMode5 : kCompressMode5Inverted);
        rs = Records();
        ASSERT_EQ(rs.size(), 1u);
        EXPECT_EQ(rs[0].sourceBlock.header.encoding, journal::kEncMode5);
    }
}

TEST(JournalBlt, InvertedStretchIsMirroredWithANormalisedTarget) {
    Host h(true);
    h.StartPage();
    Bitmap src(2, 1, BMF_24BPP);
    src.Row(0)[0] = 0xAA;  // left pixel
    src.Row(0)[3] = 0x55;  // right pixel
    RECTL srcRect{0, 0, 2, 1};
    RECTL trg{20, 5, 10, 10};  // right of left: mirrored across
    jnltest::Stream().clear();
    EXPECT_TRUE(JnlStretchBlt(&h.so, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &trg, &srcRect, nullptr, 3));
    auto rs = Records();
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0].rect.left, 10);
    EXPECT_EQ(rs[0].rect.right, 20);
    EXPECT_EQ(rs[0].sourceBlock.header.width, 10u);
    EXPECT_EQ(rs[0].sourceBlock.bits[0], 0x55);  // the right pixel now comes first
}

TEST(JournalBlt, InvertedStretchWithARopSendsTheSourceAndItsMaskMirrored) {
    // The printer applies the operation against the page, so the mirrored
    // intermediate holds the source itself (not the operation over a blank
    // bitmap), and the mask the operation reads is mirrored beside it.
    Host h(true);
    h.StartPage();
    Bitmap src(2, 1, BMF_24BPP), mask(2, 1, BMF_1BPP);
    src.Row(0)[0] = 0xAA;  // left pixel
    src.Row(0)[3] = 0x55;  // right pixel
    mask.Row(0)[0] = 0x80;  // left pixel set
    RECTL srcRect{0, 0, 2, 1};
    RECTL trg{20, 5, 10, 10};
    POINTL at{0, 0};
    jnltest::Stream().clear();
    EXPECT_TRUE(JnlStretchBltROP(&h.so, src.so, mask.so, nullptr, nullptr, nullptr, nullptr, &trg, &srcRect, &at, 3,
                                 nullptr, 0xAACC));
    auto rs = Records();
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0].flags, journal::kBltSource | journal::kBltMask);
    EXPECT_EQ(rs[0].word, 0xAACC);
    EXPECT_EQ(rs[0].rect.left, 10);
    EXPECT_EQ(rs[0].sourceBlock.bits[0], 0x55);
    ASSERT_EQ(rs[0].maskBlock.header.width, 10u);
    // The left source pixel (mask set) now fills the right half.
    EXPECT_EQ(rs[0].maskBlock.bits[0], 0x07);
    EXPECT_EQ(rs[0].maskBlock.bits[1] & 0xC0, 0xC0);
    // Without a ROP that reads the mask none travels.
    jnltest::Stream().clear();
    EXPECT_TRUE(JnlStretchBltROP(&h.so, src.so, mask.so, nullptr, nullptr, nullptr, nullptr, &trg, &srcRect, &at, 3,
                                 nullptr, 0x8888));
    rs = Records();
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0].flags, journal::kBltSource);
    EXPECT_EQ(rs[0].sourceBlock.bits[0], 0x55);
}

}  // namespace

namespace {

TEST(JournalText, TheGlyphCacheRestartsEachPageOnlyWhenAsked) {
    for (bool restart : {false, true}) {
        Host h;
        h->host.flags |= kHostGlyphCache;
        if (restart) h->host.printMode |= kPrintCacheRestarts;
        ASSERT_TRUE(JnlStartDoc(&h.so, nullptr, 1));
        ASSERT_NE(h->jnl.cache, 0u);
        h.StartPage();
        EXPECT_NE(JnlCacheInsert(h.p.get(), 0x41, 3), 0u);
        EXPECT_TRUE(JnlSendPage(&h.so));
        h.StartPage();
        EXPECT_EQ(JnlCacheLookup(h.p.get(), 0x41, 3) != 0, !restart) << restart;
        EXPECT_TRUE(JnlSendPage(&h.so));
        EXPECT_TRUE(JnlEndDoc(&h.so, 0));
        EXPECT_EQ(h->jnl.cache, 0u);
    }
}

TEST(JournalBlt, SourceOverPatternIsCombinedFirstOnMonochromeDevices) {
    Host h;
    h.StartPage();
    Bitmap src(8, 2, BMF_24BPP);
    BRUSHOBJ black{0, nullptr};
    RECTL trg{0, 0, 8, 2};
    POINTL at{0, 0};
    jnltest::Stream().clear();
    EXPECT_TRUE(JnlBitBlt(&h.so, src.so, nullptr, nullptr, nullptr, &trg, &at, nullptr, &black, &at, 0xEAEA));
    auto rs = Records();
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0].word, 0xEEEE);
    EXPECT_EQ(rs[0].flags, journal::kBltSource);
}

}  // namespace
