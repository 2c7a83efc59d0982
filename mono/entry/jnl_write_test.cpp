// The journal module's drawing records, written through a captured KmWrite
// and read back through the stream reader.
#include "jnl_test_support.h"

#include <cmath>

namespace {

using namespace mono;
using jnltest::Host;
using jnltest::Records;
using jnltest::Types;

// Shifts into 28.4 fixed point, which JnlWritePath undoes with its shift right by 4.
POINTFIX Fx(LONG x, LONG y) { return {x << 4, y << 4}; }

struct Path {
    PATHOBJ* p = EngCreatePath();
    // The first point is a move. Each later point is added with its own polyline call. The list
    // must not be empty, since its first element is read unconditionally.
    Path(std::initializer_list<POINT> pts) {
        auto it = pts.begin();
        PATHOBJ_bMoveTo(p, Fx(it->x, it->y));
        for (++it; it != pts.end(); ++it) {
            POINTFIX f = Fx(it->x, it->y);
            PATHOBJ_bPolyLineTo(p, &f, 1);
        }
    }
    ~Path() { EngDeletePath(p); }
};

TEST(JournalRop, UsageTableFollowsTheRuleOnTellingCodes) {
    struct Case {
        uint8_t rop;
        uint8_t use;
    } cases[] = {{0xCC, journal::kRopSource}, {0xF0, journal::kRopPattern}, {0xAA, journal::kRopDest},
                 {0x66, journal::kRopSource | journal::kRopDest},
                 {0xB8, journal::kRopPattern | journal::kRopSource | journal::kRopDest}, {0x00, 0}, {0xFF, 0}};
    // Each ROP3 code is paired with exactly the operands its result depends on. 0x00 and 0xFF
    // depend on none of them.
    for (const Case& c : cases) EXPECT_EQ(journal::RopUsage(c.rop), c.use) << std::hex << int(c.rop);
}

TEST(JournalWrite, AttributesAreSentOnlyWhenTheyChangeAndAgainAfterAPageStart) {
    Host h;
    h.StartPage();
    BRUSHOBJ black{0, nullptr}, grey{0x808080, nullptr};
    LINEATTRS la{};
    la.elWidth.l = 1;
    Path line({{10, 10}, {100, 10}});
    // The default pen (width 1, black) and mix 0x0D0D are in force: no pen, no mix record.
    EXPECT_TRUE(JnlStrokePath(&h.so, line.p, nullptr, nullptr, &black, nullptr, &la, 0x0D0D));
    // The stream is not cleared after StartPage, so the first entry comes before the stroke's path
    // begin, data and end.
    EXPECT_EQ(Types(Records()), (std::vector<int>{19, 49, 50, 51}));
    // A grey pen: written once, then suppressed.
    jnltest::Stream().clear();
    EXPECT_TRUE(JnlStrokePath(&h.so, line.p, nullptr, nullptr, &grey, nullptr, &la, 0x0D0D));
    EXPECT_TRUE(JnlStrokePath(&h.so, line.p, nullptr, nullptr, &grey, nullptr, &la, 0x0D0D));
    auto rs = Records();
    // The second grey stroke writes no pen record, giving three records instead of four.
    EXPECT_EQ(Types(rs), (std::vector<int>{49, 50, 97, 51, 49, 50, 51}));
    EXPECT_EQ(rs[2].pen.colour, journal::GreyOf(0x80, 0x80, 0x80) * 0x010101u);
    EXPECT_EQ(rs[3].flags, journal::kEndStroke | journal::kEndSolidPen);
    // A new page: the reader's start values again, so the grey pen is resent.
    EXPECT_TRUE(JnlSendPage(&h.so));
    jnltest::Stream().clear();
    h.StartPage();
    // JnlSendPage freed the kept state and the new page restored the start values. Mix 0x0606 now
    // differs from 0x0D0D, so a mix record comes before the path begin, and the grey pen is sent
    // again.
    EXPECT_TRUE(JnlStrokePath(&h.so, line.p, nullptr, nullptr, &grey, nullptr, &la, 0x0606));
    EXPECT_EQ(Types(Records()), (std::vector<int>{19, 100, 49, 50, 97, 51}));
}

TEST(JournalWrite, CoordinatesTakeThe32BitFormBeyond32767) {
    Host h;
    h.StartPage();
    struct Case {
        LONG x;
        bool wide;
    } cases[] = {{32767, false}, {-32767, false}, {-32768, true}, {32768, true}};
    for (const Case& c : cases) {
        jnltest::Stream().clear();
        EXPECT_TRUE(JnlLineTo(&h.so, nullptr, nullptr, 0, 0, c.x, 5, nullptr, 0x0D0D));
        auto rs = Records();
        ASSERT_EQ(rs.size(), 1u);
        EXPECT_EQ(rs[0].wide, c.wide) << c.x;
        int32_t x, y;
        // Point 1 is the line's second point, (x2, y2).
        rs[0].Point(1, &x, &y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, 5);
    }
}

TEST(JournalWrite, ClipCacheWritesRectanglesOnceAndComplexClipsByTheirNumber) {
    Host h;
    h.StartPage();
    CLIPOBJ* rect = EngCreateClip();
    RECTL r{50, 60, 10, 20};  // inverted: written normalised
    EngSetClipRects(rect, 1, &r);
    rect->iDComplexity = DC_RECT;
    rect->rclBounds = r;
    CLIPOBJ* complex = EngCreateClip();
    RECTL parts[2] = {{0, 0, 10, 10}, {20, 20, 30, 30}};
    EngSetClipRects(complex, 2, parts);
    complex->iDComplexity = DC_COMPLEX;
    complex->iUniq = 7;
    auto line = [&](CLIPOBJ* c) { EXPECT_TRUE(JnlLineTo(&h.so, c, nullptr, 0, 0, 5, 5, nullptr, 0x0D0D)); };

    jnltest::Stream().clear();
    line(rect);
    line(rect);  // same rectangle: nothing
    auto rs = Records();
    // With no brush, each line is a bare data record. The repeated rectangle adds only the second
    // line.
    ASSERT_EQ(Types(rs), (std::vector<int>{81, 50, 50}));
    EXPECT_EQ(rs[0].rect.left, 10);
    EXPECT_EQ(rs[0].rect.right, 50);
    EXPECT_EQ(rs[0].rect.top, 20);

    jnltest::Stream().clear();
    line(complex);  // the clip path, then a clip record without rectangle
    line(complex);  // same number: only the clip record
    line(rect);     // back to the same rectangle: written again
    line(nullptr);  // no clip: reset
    line(nullptr);
    rs = Records();
    // Two rectangles: a path of two sub-paths.
    EXPECT_EQ(Types(rs), (std::vector<int>{49, 50, 50, 51, 81, 50, 81, 50, 81, 50, 82, 50, 50}));
    EXPECT_EQ(rs[0].flags & journal::kPathIsClip, journal::kPathIsClip);
    EXPECT_EQ(rs[3].flags, 1);
    EXPECT_FALSE(rs[4].hasRect);
    EXPECT_TRUE(rs[8].hasRect);

    // A complex clip of number 0 sends its path every time.
    complex->iUniq = 0;
    jnltest::Stream().clear();
    line(complex);
    line(complex);
    // With number 0, both calls resend the whole clip path before the clip record.
    EXPECT_EQ(Types(Records()), (std::vector<int>{49, 50, 50, 51, 81, 50, 49, 50, 50, 51, 81, 50}));
    EngDeleteClip(rect);
    EngDeleteClip(complex);
}

TEST(JournalWrite, StyledPensRepeatAnOddStyle) {
    Host h;
    h.StartPage();
    BRUSHOBJ black{0, nullptr};
    FLOAT_LONG style[3];
    style[0].l = 4;
    style[1].l = 2;
    style[2].l = 1;
    LINEATTRS la{};
    la.elWidth.l = 1;
    la.cstyle = 3;
    la.pstyle = style;
    la.fl = LA_STARTGAP;
    Path line({{0, 0}, {100, 0}});
    EXPECT_TRUE(JnlStrokePath(&h.so, line.p, nullptr, nullptr, &black, nullptr, &la, 0x0D0D));
    auto rs = Records();
    // The pen differs from the start pen only by its style fields, and it is written just before
    // the path end.
    ASSERT_EQ(Types(rs), (std::vector<int>{19, 49, 50, 97, 51}));
    const journal::Record& pen = rs[3];
    // 44 bytes is the pen fields plus a 4-byte count and six 4-byte lengths.
    EXPECT_EQ(pen.length, 44u);
    ASSERT_EQ(pen.styleCount, 6u);
    const uint32_t want[6] = {4, 2, 1, 4, 2, 1};
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(pen.Style(i), want[i]);
    EXPECT_EQ(pen.pen.flags, journal::kPenStyled | journal::kPenStartGap);

    // A geometric pen's width through the transform: 3 x 4 scaled = 5.
    XFORM xf{3, 4, -4, 3, 0, 0};
    XFORMOBJ* xo = EngCreateXform(&xf);
    EXPECT_EQ(JnlTransformedWidth(xo, 1.0f), 5);
    EngDeleteXform(xo);
}

TEST(JournalWrite, HatchPatternAndSolidBrushesCompareByContent) {
    Host h;
    h.StartPage();
    journal::BrushRecord hatch{journal::kBrush, 0, journal::kBrushHatch, HS_CROSS, 0, 0xFFFFFF};
    BRUSHOBJ hb{0xFFFFFFFF, &hatch};
    // A pattern realisation: 2 x 2 one-bit pattern with a two-entry table.
    std::vector<BYTE> pat(16 + 40, 0);
    pat[0] = journal::kBrush;
    pat[2] = journal::kBrushPattern;
    const uint32_t L = 40;
    std::memcpy(&pat[12], &L, 4);
    journal::BitmapHeader bh{journal::kFmt1, 0, 2, 2, 4, 8, 8};
    std::memcpy(&pat[16], &bh, sizeof bh);
    BRUSHOBJ pb{0xFFFFFFFF, pat.data()};
    Path box({{0, 0}, {10, 0}, {10, 10}});
    auto fill = [&](BRUSHOBJ* b) { EXPECT_TRUE(JnlFillPath(&h.so, box.p, nullptr, b, nullptr, 0x0D0D, FP_WINDINGMODE)); };
    jnltest::Stream().clear();
    fill(&hb);
    fill(&hb);
    fill(&pb);
    pat[16 + 24 + 8] = 0x55;  // one bits byte differs: written again
    fill(&pb);
    BRUSHOBJ solid{0, nullptr};  // the start brush: black solid, not written
    fill(&solid);
    auto rs = Records();
    // The repeated hatch writes no brush. Changing the shared pattern in place makes it differ
    // from the kept copy. The solid brush is written despite the comment above, because the last
    // kept brush is the pattern.
    EXPECT_EQ(Types(rs), (std::vector<int>{49, 50, 98, 51, 49, 50, 51, 49, 50, 98, 51, 49, 50, 98, 51, 49, 50, 98, 51}));
    EXPECT_EQ(rs[2].brush.kind, journal::kBrushHatch);
    // The end op 2 comes from FP_WINDINGMODE & 3.
    EXPECT_EQ(rs[3].flags, journal::kEndFillBrush | 2);
    EXPECT_EQ(rs[9].pattern.header.width, 2u);
    EXPECT_EQ(rs[13].pattern.bits[0], 0x55);
    EXPECT_EQ(rs[17].brush.kind, journal::kBrushSolid);
}

TEST(JournalWrite, RectangleListsAndLinesCarryTheirFlags) {
    Host h;
    h.StartPage();
    BRUSHOBJ grey{0x404040, nullptr};
    RECTL list[3] = {{1, 2, 3, 4}, {5, 6, 70000, 8}, {0, 0, 0, 0}};
    jnltest::Stream().clear();
    EXPECT_TRUE(JnlWriteRectList(h.p.get(), &grey, list, false, 0x0D0D));
    auto rs = Records();
    ASSERT_EQ(Types(rs), (std::vector<int>{98, 50}));
    EXPECT_EQ(rs[1].word, journal::kSegRects);
    EXPECT_EQ(rs[1].count, 4u);
    EXPECT_TRUE(rs[1].wide);
    int32_t x, y;
    // Point 3 is the bottom-right corner of the second rectangle.
    rs[1].Point(3, &x, &y);
    EXPECT_EQ(x, 70000);
    jnltest::Stream().clear();
    EXPECT_TRUE(JnlLineTo(&h.so, nullptr, &grey, 0, 0, 5, 5, nullptr, 0x0D0D));
    rs = Records();
    ASSERT_EQ(Types(rs), (std::vector<int>{97, 50}));
    // The solid grey brush differs from the kept black pen, so LineTo writes a pen record and
    // flags it. The mix is unchanged, so no mix record is written.
    EXPECT_EQ(rs[1].flags & journal::kDataPenSent, journal::kDataPenSent);
}

TEST(JournalWrite, NvEnableFillsItsNineteenEntries) {
    DWORD table[64];
    for (DWORD& e : table) e = 0;
    EXPECT_EQ(JnlNvEnable(table), 176u);
    int filled = 0;
    for (int i = 0; i < 64; ++i) filled += table[i] != 0;
    // Indices 0–21 hold 22 slots; leaving out 8, 9 and 20 gives the 19 rows.
    EXPECT_EQ(filled, 19);
    for (int i : {8, 9, 20}) EXPECT_EQ(table[i], 0u) << i;
    for (int i = 0; i <= 21; ++i)
        if (i != 8 && i != 9 && i != 20) EXPECT_NE(table[i], 0u) << i;
}

TEST(JournalWrite, BlackTextAndGreyColours) {
    Host h;
    // A monochrome host turns red into a grey level in all three bytes.
    EXPECT_EQ(JnlColour(h.p.get(), 0xFF0000, false), journal::GreyOf(0xFF, 0, 0) * 0x010101u);  // red
    h->jnl.flags |= kJnlBlackText;
    EXPECT_EQ(JnlColour(h.p.get(), 0xFF0000, true), 0u);
    EXPECT_EQ(JnlColour(h.p.get(), 0xFFFFFF, true), 0xFFFFFFu);
    Host c(true);
    // On a colour host the byte order is swapped and no grey is applied.
    EXPECT_EQ(JnlColour(c.p.get(), 0x112233, false), 0x332211u);
}

}  // namespace
