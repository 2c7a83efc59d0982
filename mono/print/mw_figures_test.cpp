// The print module's drawing entries, read back from the printer stream:
// figures and paths, blits and images, glyphs and text, dashes and patterns.
#include <set>

#include "mw_internal.h"
#include "print_fixture.h"

namespace {

// Puts the group separator byte 0x1D in front, the same byte the module's GS macro writes.
std::string G(const std::string& s) { return "\x1D" + s; }
size_t Count(const std::string& s, const std::string& part) {
    size_t n = 0;
    // The search resumes one past each hit, so overlapping occurrences are counted too.
    for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) ++n;
    return n;
}

// Builds a path record: byte 0 is 50, then the flags, the 16-bit type in little-endian order and a
// 32-bit point count, then the coordinates as little-endian 16-bit values. The count defaults to
// the number of pairs; for example, {10, 10, 50, 60} gives 2 and a 16-byte record. A nonzero count
// overrides it.
std::vector<uint8_t> PathData(uint8_t flags, uint16_t type, std::initializer_list<int16_t> xy, uint32_t count = 0) {
    std::vector<uint8_t> r = {50, flags, uint8_t(type), uint8_t(type >> 8)};
    const uint32_t n = count ? count : uint32_t(xy.size() / 2);
    r.insert(r.end(), {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)});
    for (int16_t v : xy) r.insert(r.end(), {uint8_t(v), uint8_t(uint16_t(v) >> 8)});
    return r;
}

class Figures : public PrintFixture {
protected:
    // Null until begin builds a context; TearDown checks it before ending the document.
    jobctl::JcContext* c = nullptr;
    // A document of model 5 (no compact mode), one page begun; the set-up
    // bytes are dropped.
    void begin(int modelId = 5, uint16_t res = 600) {
        JobSettings s;
        // The model value goes to settings offset 0, which is the word LoadModel reads.
        s.u16(0, WORD(modelId)).res(res);
        c = context(s);
        ASSERT_EQ(monowrt::DsplStartDoc(c), 1u);
        monowrt::DsplStartPage(c, nullptr);
        output();
    }
    // The document is ended only while the context's state word is nonzero, because Destroy clears
    // it and a second end would find no state.
    void TearDown() override {
        if (c && c->state[2]) monowrt::DsplEndDoc(c);
        PrintFixture::TearDown();
    }
    // The points are passed separately, starting at byte 8, just after PathData's eight-byte head.
    DWORD path(const std::vector<uint8_t>& rec) { return monowrt::DsplPathData(c, rec.data(), rec.data() + 8); }
    void mix(uint16_t m) {
        // A four-byte mix record: type 100, a zero byte, then the 16-bit mix. DsplSetMix keeps
        // exactly four bytes of it.
        const uint8_t r[4] = {100, 0, uint8_t(m), uint8_t(m >> 8)};
        monowrt::DsplSetMix(c, r);
    }
    void brush(uint8_t type, uint8_t hatch, uint32_t colour, uint32_t back) {
        // A 12-byte brush record: type 98, a zero byte, the brush type and hatch, then the colour
        // and background as 32-bit values.
        uint8_t r[12] = {98, 0, type, hatch};
        std::memcpy(r + 4, &colour, 4);
        std::memcpy(r + 8, &back, 4);
        monowrt::DsplSetBrush(c, r);
    }
    void pen(uint16_t style, uint16_t width, std::vector<uint32_t> dashes = {}) {
        std::vector<uint8_t> r(16, 0);
        r[0] = 97;
        std::memcpy(&r[2], &style, 2);
        std::memcpy(&r[6], &width, 2);
        // Follows DsplSetPen's length rule: style 7 appends a 32-bit count at offset 16 and 4
        // bytes per dash, so {3, 1} makes a 28-byte record.
        if ((style & 0x0F) == 7) {
            const uint32_t n = uint32_t(dashes.size());
            r.resize(20 + 4 * n);
            std::memcpy(&r[16], &n, 4);
            std::memcpy(&r[20], dashes.data(), 4 * n);
        }
        monowrt::DsplSetPen(c, r.data());
    }
};

TEST_F(Figures, LeaveMixSendsAttributesButDrawsNothing) {
    begin();
    brush(0, 0, 0, 0);
    mix(0x0B0B);
    // The rectangle runs from (10, 10) to (50, 60). Under the first mix its attributes are written
    // but no rectangle command follows; under the second mix it is drawn with inclusive ends, 49
    // and 59.
    path(PathData(0x08, 6, {10, 10, 50, 60}));
    const std::string out = output();
    EXPECT_NE(out.find(G("1dmG")), std::string::npos) << out;
    EXPECT_EQ(out.find(";0rG"), std::string::npos) << out;
    mix(0x0D0D);
    path(PathData(0x08, 6, {10, 10, 50, 60}));
    EXPECT_NE(output().find(G("10;10;49;59;0rG")), std::string::npos);
}

TEST_F(Figures, HatchWithCopyMixIsDrawnTwiceAndResentOnAColourChange) {
    begin();
    brush(2, 3, 0x000000, 0xFFFFFF);
    path(PathData(0x08, 6, {0, 0, 100, 100}));
    std::string out = output();
    // First solid in the background colour (grey 255), then the hatch over a transparent background.
    const size_t solid = out.find(G("1;0;255ccE")), hatch = out.find("sp{E"), rop = out.find(G("1;160wfE"));
    ASSERT_NE(solid, std::string::npos) << out;
    ASSERT_NE(hatch, std::string::npos);
    ASSERT_NE(rop, std::string::npos);
    EXPECT_LT(solid, hatch);
    // The rectangle (0, 0) to (100, 100) is written twice, once under the solid background and
    // once under the hatch, each time as 0;0;99;99.
    EXPECT_EQ(Count(out, "0;0;99;99;0rG"), 2u);
    EXPECT_NE(out.find(G("0;1;3spE")), std::string::npos) << out;
    // The same hatch again: not downloaded again; a new background: downloaded again.
    path(PathData(0x08, 6, {0, 0, 100, 100}));
    EXPECT_EQ(output().find("sp{E"), std::string::npos);
    brush(2, 3, 0x000000, 0x808080);
    path(PathData(0x08, 6, {0, 0, 100, 100}));
    // Only the background changed, so the hatch is downloaded exactly once more and its number 3
    // appears in one command.
    EXPECT_EQ(Count(output(), ";3;"), 1u);
}

TEST_F(Figures, RectangleInAPathIsInclusiveAndNestedPathsWriteOnce) {
    begin();
    monowrt::DsplBeginPath(c, nullptr);
    monowrt::DsplBeginPath(c, nullptr);
    // The flags mark a closed figure of four corners from (10, 10) to (20, 20); type 18 is written
    // as a rectangle in path form.
    path(PathData(0x01 | 0x02 | 0x10, 18, {10, 10, 20, 10, 20, 20, 10, 20}));
    const uint8_t end[4] = {51, 0x04};
    monowrt::DsplEndPath(c, end);
    const std::string inner = output();
    // Two BeginPath calls raise the depth to 2, so the first EndPath writes no path end.
    EXPECT_EQ(inner.find("enpG"), std::string::npos);
    // Corners (10, 10) to (19, 19): moves of 9 dots.
    EXPECT_NE(inner.find(G("0;10;10mvpG") + G("1;3;9;0;") + "0;9;-9;0lnpG" + G("clpG")), std::string::npos) << inner;
    monowrt::DsplEndPath(c, end);
    const std::string out = output();
    // The outer EndPath closes the path, and only one path end appears over both calls.
    EXPECT_EQ(Count(out, "enpG"), 1u);
    EXPECT_NE(out.find(G("0;0drpG")), std::string::npos) << out;
}

TEST_F(Figures, OneClipForTwoFiguresAndClipPaths) {
    begin();
    // Flags 0x01 without bit 7 make DsplSetClip keep 12 bytes. Bytes 200, 0 and 44, 1 are the
    // little-endian values 200 and 300.
    const uint8_t clip[12] = {81, 0x01, 0, 0, 5, 0, 6, 0, 200, 0, 44, 1};  // (5, 6) to (200, 300)
    monowrt::DsplSetClip(c, clip);
    brush(0, 0, 0, 0);
    path(PathData(0x08, 6, {10, 10, 50, 60}));
    path(PathData(0x08, 6, {20, 20, 50, 60}));
    const std::string out = output();
    EXPECT_EQ(Count(out, "caE"), 1u) << out;
    EXPECT_NE(out.find(G("1cmE") + G("5;6;200;300caE")), std::string::npos) << out;
    // A path with neither pen nor brush becomes the clip at the next figure.
    monowrt::DsplBeginPath(c, nullptr);
    path(PathData(0x01, 6, {0, 0, 40, 40}));
    const uint8_t asClip[4] = {51, 0x00};
    monowrt::DsplEndPath(c, asClip);
    // Flags 0 give the shortest, four-byte, clip record with no rectangle.
    const uint8_t noRect[4] = {81, 0};
    monowrt::DsplSetClip(c, noRect);
    const std::string clipOut = output();
    EXPECT_NE(clipOut.find(G("2cmE") + G("0;2capG")), std::string::npos) << clipOut;
}

TEST_F(Figures, CompactFiguresDecodeToTheirNumbers) {
    // Model 1 accepts compact mode, so figures go out as numbers and codes instead of text.
    begin(1);
    brush(0, 0, 0, 0);
    path(PathData(0x08, 20, {0, 0, 100, 0, 100, 50, 0, 0}));
    path(PathData(0x08, 6, {10, 10, 50, 60}));
    const std::string out = output();
    // The decoder is handed this prefix ahead of the module's output, so that it reads the compact
    // bytes that follow.
    std::string all = G("54;1ec{ElGbGpGmvpGlnpGbzpGclpGbgpGenpGrrpGcapGrGeavpGefvpGdrpG") + out;
    std::string problem;
    const std::string lines = Lines(NVDecodeStream(all, &problem));
    // The four points (0, 0), (100, 0), (100, 50) and (0, 0) decode as a start of 0 0 and the
    // moves 100 0 and 0 50: three points, with the closing return to the start left out.
    EXPECT_NE(lines.find("ENC pG 1 3 0 0 100 0 0 50\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("ENC rG 10 10 49 59 0\n"), std::string::npos) << lines;
}

// Each outline of a filled span list, rasterised, covers exactly its spans.
TEST_F(Figures, SpanRegionOutlinesEncloseTheirSpans) {
    begin();
    brush(0, 0, 0, 0);
    // Two items: rows 10-12 span 5..15 (exclusive end), rows 13-13 span 8..20, and a second pair 30..32 on 10-12.
    std::vector<uint8_t> pts;
    auto put16 = [&](int16_t v) { pts.insert(pts.end(), {uint8_t(v), uint8_t(uint16_t(v) >> 8)}); };
    auto put32 = [&](int32_t v) { put16(int16_t(v & 0xFFFF)), put16(int16_t(v >> 16)); };
    // Each item holds a 32-bit count of x values, then the top and bottom rows, then x pairs. Here
    // 4 values give the spans 5..15 and 30..32 on rows 10 to 12, and a second item with 2 values
    // gives 8..20 on row 13.
    put32(4), put16(10), put16(12), put16(5), put16(15), put16(30), put16(32);
    put32(2), put16(13), put16(13), put16(8), put16(20);
    std::vector<uint8_t> rec = {50, 0x08, 5, 0, 2, 0, 0, 0};
    rec.insert(rec.end(), pts.begin(), pts.end());
    ASSERT_EQ(monowrt::DsplPathData(c, rec.data(), rec.data() + 8), 1u);
    const std::string out = output();
    // Collect the outlines from the text form and rasterise them (even-odd on dot centres).
    std::set<std::pair<int, int>> dots;
    size_t at = 0;
    int outlines = 0;
    while ((at = out.find("mvpG", at)) != std::string::npos) {
        // The group separator before each move opens a number list that starts with the mode and
        // the start point. The outline's own list begins 5 bytes past mvpG, just after that
        // command and the next separator.
        const size_t gs = out.rfind('\x1D', at);
        int m, x, y;
        ASSERT_EQ(std::sscanf(out.c_str() + gs + 1, "%d;%d;%d", &m, &x, &y), 3);
        const size_t end = out.find("lnpG", at);
        std::string body = out.substr(at + 5, end - at - 5);
        for (char& ch : body) if (ch == ';') ch = ' ';
        std::stringstream ss(body);
        int mode, count;
        ss >> mode >> count;
        std::vector<std::pair<int, int>> poly;
        int px, py;
        ss >> px >> py;
        poly.push_back({px, py});
        for (int i = 1; i < count; ++i) {
            int dx, dy;
            ss >> dx >> dy;
            // Each outline carries a start point and then relative moves, so the corners are
            // running sums.
            poly.push_back({poly.back().first + dx, poly.back().second + dy});
        }
        EXPECT_EQ(poly[0], std::make_pair(x, y));
        for (int ty = 0; ty < 40; ++ty)
            for (int tx = 0; tx < 40; ++tx) {
                const double cx = tx + 0.5, cy = ty + 0.5;
                bool in = false;
                for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
                    const double yi = poly[i].second, yj = poly[j].second, xi = poly[i].first, xj = poly[j].first;
                    if ((yi > cy) != (yj > cy) && cx < (xj - xi) * (cy - yi) / (yj - yi) + xi) in = !in;
                }
                if (in) {
                    EXPECT_TRUE(dots.insert({tx, ty}).second) << "dot drawn twice";
                }
            }
        ++outlines;
        at = end;
    }
    // The rows 10 to 12 span 5..15 and the row 13 span 8..20 touch, which makes them one outline,
    // and 30..32 makes the second.
    EXPECT_EQ(outlines, 2);
    std::set<std::pair<int, int>> want;
    for (int yy = 10; yy <= 12; ++yy) {
        for (int xx = 5; xx < 15; ++xx) want.insert({xx, yy});
        for (int xx = 30; xx < 32; ++xx) want.insert({xx, yy});
    }
    for (int xx = 8; xx < 20; ++xx) want.insert({xx, 13});
    EXPECT_EQ(dots, want);
    EXPECT_NE(out.find(G("0;2drpG")), std::string::npos);
}

TEST_F(Figures, UserDashesAndGeneratedDashesAreSentOnce) {
    begin();
    pen(7, 1, {3, 1});
    path(PathData(0x04, 18, {0, 0, 100, 0}));
    std::string out = output();
    // The user dashes 3 and 1 come out as 24 and 8, eight times their values.
    EXPECT_NE(out.find(G("5;24;8dlG")), std::string::npos) << out;
    EXPECT_NE(out.find(G("1;5lpG")), std::string::npos) << out;
    pen(1, 2);
    path(PathData(0x04, 18, {0, 0, 100, 0}));
    monowrt::DsplEndPage(c);
    monowrt::DsplStartPage(c, nullptr);
    pen(1, 2);
    path(PathData(0x04, 18, {0, 0, 100, 0}));
    out = output();
    // The same pen on a new page needs no new dash list, so the output from the second pen onwards
    // holds only one list.
    EXPECT_EQ(Count(out, "dlG"), 1u) << out;
    EXPECT_NE(out.find(G("1;")), std::string::npos);
}

TEST_F(Figures, BitmapBrushOfEightDotsIs32Square) {
    begin();
    // The record is a 16-byte brush head, a 24-byte bitmap head, 8 bytes of palette (two entries)
    // and eight 4-byte rows.
    std::vector<uint8_t> r(16 + 24 + 8 + 32, 0);
    r[0] = 98, r[2] = 3;  // byte 0 is the record type: every bitmap brush is pattern 104
    const uint32_t len = 24 + 8 + 32;
    std::memcpy(&r[12], &len, 4);
    uint8_t* d = &r[16];
    const uint32_t w = 8, h = 8, row = 4, pal = 8, white = 0xFFFFFF;
    std::memcpy(d + 4, &w, 4), std::memcpy(d + 8, &h, 4), std::memcpy(d + 12, &row, 4), std::memcpy(d + 16, &pal, 4);
    std::memcpy(d + 28, &white, 4);  // entry 0 black, entry 1 white: 1 dots are white, sent inverted
    for (int i = 0; i < 8; ++i) d[32 + 4 * i] = uint8_t(0xF0);
    monowrt::DsplSetBrush(c, r.data());
    path(PathData(0x08, 6, {0, 0, 64, 64}));
    const std::string out = output();
    const size_t at = out.find(G("128;104;32;32sp{E"));
    ASSERT_NE(at, std::string::npos) << out;
    // The bits start 18 bytes on, the length of the separator and command; 128 bytes hold 32 rows
    // of 32 dots.
    const std::string bits = out.substr(at + 18, 128);
    // Bytes 0 and 3 of the first 4-byte row both hold the inverted 0xF0, so the 8-dot row repeats
    // across the 32 dots rather than being stretched.
    EXPECT_EQ(uint8_t(bits[0]), 0x0F);
    EXPECT_EQ(uint8_t(bits[3]), 0x0F);
    EXPECT_NE(out.find(G("0;1;104spE")), std::string::npos) << out;
}

// ---- blits ------------------------------------------------------------------------

std::vector<uint8_t> Blt16(int16_t l, int16_t t, int16_t r, int16_t b, int16_t sr, int16_t sb, uint16_t rop) {
    std::vector<uint8_t> rec(20, 0);
    rec[0] = 65, rec[1] = 1;
    std::memcpy(&rec[2], &rop, 2);
    const int16_t v[8] = {l, t, r, b, 0, 0, sr, sb};
    std::memcpy(&rec[4], v, 16);
    return rec;
}

// A 24-byte bitmap head gives format, width, height, row bytes, palette bytes and bits size at
// offsets 0, 4, 8, 12, 16 and 20. Palette entries follow as four bytes, low byte first, and then
// the bits.
std::vector<uint8_t> Bitmap(uint16_t format, uint32_t w, uint32_t h, std::vector<uint32_t> palette,
                            std::vector<uint8_t> bits, uint32_t row) {
    std::vector<uint8_t> b(24);
    const uint32_t pal = uint32_t(palette.size() * 4), size = uint32_t(bits.size());
    std::memcpy(&b[0], &format, 2);
    std::memcpy(&b[4], &w, 4), std::memcpy(&b[8], &h, 4), std::memcpy(&b[12], &row, 4);
    std::memcpy(&b[16], &pal, 4), std::memcpy(&b[20], &size, 4);
    for (uint32_t p : palette) b.insert(b.end(), {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), 0});
    b.insert(b.end(), bits.begin(), bits.end());
    return b;
}

TEST_F(Figures, TwoColourBitmapsKeepOrFlipTheirBitsAndDecodeBack) {
    begin();
    const auto rec = Blt16(10, 20, 18, 22, 8, 2, 0xCCCC);
    // Each 8-dot row is padded to 4 bytes, but only its first byte goes out, so the printer
    // receives 0xA5 and 0x0F as they are.
    auto whiteBlack = Bitmap(0, 8, 2, {0xFFFFFF, 0x000000}, {0xA5, 0, 0, 0, 0x0F, 0, 0, 0}, 4);
    monowrt::DsplBitBlt16(c, rec.data(), whiteBlack.data(), nullptr, nullptr, nullptr);
    std::string out = output();
    EXPECT_NE(out.find(G("10X") + G("20Y") + G("5;8;2;8;2;0;srI") + G("2;2u{I") + "\xA5\x0F" + G("erI")),
              std::string::npos) << out;
    auto blackWhite = Bitmap(0, 8, 2, {0x000000, 0xFFFFFF}, {0xA5, 0, 0, 0, 0x0F, 0, 0, 0}, 4);
    monowrt::DsplBitBlt16(c, rec.data(), blackWhite.data(), nullptr, nullptr, nullptr);
    out = output();
    // With the palette reversed, the same bits go out inverted: 0xA5 becomes 0x5A and 0x0F becomes
    // 0xF0.
    EXPECT_NE(out.find(G("2;2u{I") + "\x5A\xF0"), std::string::npos);
    // The stream's reader expands it again.
    const auto images = NVExpandImages(out);
    // Only the second blit's output is in out, hence one image.
    ASSERT_EQ(images.size(), 1u);
    EXPECT_TRUE(images[0].expanded);
    EXPECT_EQ(images[0].width, 8u);
    EXPECT_EQ(images[0].pixels, (std::vector<BYTE>{0x5A, 0xF0}));
    std::string problem;
    NVDecodeStream(out, &problem);
    EXPECT_EQ(problem, "");
}

TEST_F(Figures, ABandingCallerGetsTheWholeSheetAsItsLastBand) {
    begin();
    int32_t band[4] = {-1, -1, -1, -1};
    EXPECT_EQ(monowrt::DsplNextBand(c, band, 0), 2u);
    EXPECT_EQ(band[0], 0);
    EXPECT_EQ(band[2], 4800);
    EXPECT_EQ(band[3], 6800);
}

TEST_F(Figures, FillsWithoutSourceAndImageMethods) {
    begin();
    // The page's solid brush takes part; the operation decides the dots.
    monowrt::DsplBitBlt16(c, Blt16(0, 0, 10, 10, 0, 0, 0x0000).data(), nullptr, nullptr, nullptr, nullptr);
    std::string out = output();
    // Operation 0 without a source gives fill colour 0 under the page's solid brush, and the 10 by
    // 10 area is drawn as 0;0;9;9.
    EXPECT_NE(out.find(G("1;0wfE") + G("1dmG") + G("0;0;9;9;0rG")), std::string::npos) << out;
    monowrt::DsplBitBlt16(c, Blt16(0, 0, 10, 10, 0, 0, 0xFFFF).data(), nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(output().find(G("1;255wfE") + G("0;0;9;9;0rG")), std::string::npos);
    // A grey picture of 100 pixels: to 250 dots ratio 25 (method 11), to 200 dots 20 (method 10).
    std::vector<uint8_t> grey(100 * 4);
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = uint8_t(i);
    auto pic = Bitmap(3, 100, 4, {}, grey, 100);
    monowrt::DsplBitBlt16(c, Blt16(0, 0, 250, 4, 100, 4, 0xCCCC).data(), pic.data(), nullptr, nullptr, nullptr);
    out = output();
    EXPECT_NE(out.find(G("3;11bct{I") + std::string("\x01\x01\x01", 3)), std::string::npos) << out;
    EXPECT_NE(out.find(G("1;1;1;0;11;100;4;250;4;0scrI")), std::string::npos);
    monowrt::DsplBitBlt16(c, Blt16(0, 0, 200, 4, 100, 4, 0xCCCC).data(), pic.data(), nullptr, nullptr, nullptr);
    monowrt::DsplBitBlt16(c, Blt16(0, 0, 200, 4, 100, 4, 0xCCCC).data(), pic.data(), nullptr, nullptr, nullptr);
    out = output();
    // The same 200-dot size twice downloads its table once.
    EXPECT_EQ(Count(out, "bct{I"), 1u);
    EXPECT_NE(out.find(G("2;10bct{I") + std::string("\x01\x01", 2)), std::string::npos);
    // A source rectangle beyond the bitmap reads only the bitmap's pixels.
    monowrt::DsplBitBlt16(c, Blt16(0, 0, 200, 4, 400, 90, 0xCCCC).data(), pic.data(), nullptr, nullptr, nullptr);
    // The source right and bottom of 400 and 90 are held to the bitmap's 100 by 4.
    EXPECT_NE(output().find("100;4;200;4;0scrI"), std::string::npos);
}

TEST_F(Figures, SixteenAndThirtyTwoBitPicturesAreConverted) {
    begin();
    // 5-5-5 white and black, and 32-bit blue/green/red/unused white and black: grey 255 and 0.
    auto p16 = Bitmap(4, 2, 1, {}, {0xFF, 0x7F, 0x00, 0x00}, 4);
    auto p32 = Bitmap(7, 2, 1, {}, {0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0}, 8);
    for (auto* pic : {&p16, &p32}) {
        monowrt::DsplBitBlt16(c, Blt16(0, 0, 2, 1, 2, 1, 0xCCCC).data(), pic->data(), nullptr, nullptr, nullptr);
        const std::string out = output();
        const size_t at = out.find("cu{I");
        // Either the compressed form with the grey bytes 255 and 0 or the plain form is accepted.
        if (at != std::string::npos) {
            EXPECT_EQ(out.substr(at + 4, 2), std::string("\xFF\x00", 2));
        } else {
            EXPECT_NE(out.find("cr{I"), std::string::npos) << out;
        }
    }
}

// ---- glyphs and text -------------------------------------------------------------

TEST_F(Figures, GlyphsPrintedOnceDownloadedAndDeleted) {
    begin();
    const uint8_t rec[8] = {35, 0, 0, 0, 100, 0, 200, 0};
    // The glyph head holds set 3 in byte 0 and, with bit 7 of byte 1, a mark that the set is
    // already downloaded; then come three 16-bit eights.
    uint8_t g[8 + 8] = {0x03, 0x80, 8, 0, 8, 0, 8, 0};  // set 3 already downloaded
    monowrt::DsplGlyphOut16(c, rec, g);
    std::string out = output();
    EXPECT_NE(out.find(G("100X") + G("200Y") + G("2dbI")), std::string::npos) << out;
    EXPECT_EQ(out.find("db{I"), std::string::npos);
    g[1] = 0;  // set 3, not yet downloaded
    monowrt::DsplGlyphOut16(c, rec, g);
    out = output();
    EXPECT_NE(out.find(";2;8;8;0db{I"), std::string::npos) << out;
    // The printer stays where the last glyph stood: the same place needs no
    // move, and the stream ends with the print after the download.
    EXPECT_EQ(out.rfind(G("2dbI")), out.size() - G("2dbI").size()) << out;
    EXPECT_EQ(out.find(G("-8H")), std::string::npos) << out;
    monowrt::DsplDeleteGlyphSet(c, 1);
    // Deleting a set writes a download command whose numbers are all zero.
    EXPECT_EQ(output(), G("0;0;0;0;0db{I"));
}

TEST_F(Figures, BoldTextSendsEveryCharacterFourTimes) {
    begin();
    // Font 101 (Courier SWC): text "AB" at (100, 200), bold.
    const uint8_t rec[16] = {33, 0x05, 101, 0, 100, 0, 200, 0, 0, 0, 0, 0, 50, 0, 100, 0};
    const uint8_t extra[8] = {0x02, 0, 0, 0, 0, 0, 0, 0};
    uint8_t glyphs[16] = {2, 0, 0, 0, 100, 0, 200, 0, 0, 0, 0, 0, 'A', 'B'};
    EXPECT_EQ(monowrt::DsplTextOut16(c, rec, extra, nullptr, glyphs), 1u);
    const std::string out = output();
    // Bold repeats each character four times, and six 1;0cP commands appear among the four copies
    // of the two characters.
    EXPECT_EQ(Count(out, "A"), 4u) << out;
    EXPECT_EQ(Count(out, "B"), 4u);
    EXPECT_EQ(Count(out, G("1;0cP")), 6u);
    EXPECT_NE(out.find(G("49wmF") + G("99hmF")), std::string::npos) << out;
    EXPECT_NE(out.find(G("0;3mcF")), std::string::npos) << out;
    EXPECT_NE(out.find(G("100;200coP")), std::string::npos);
    // Unknown font: 0.
    const uint8_t bad[16] = {33, 0x05, 0x77, 0x77};
    // Font 0x7777 is not known, so the text entry returns 0 and the case stops there.
    EXPECT_EQ(monowrt::DsplTextOut16(c, bad, nullptr, nullptr, glyphs), 0u);
}

TEST_F(Figures, ShiftJisPairsBecomeJisAndHalvesSwitch) {
    begin();
    // Font 103 (Mincho, double-byte kind 0x80): "a", 0x88 0x9F (a kanji), "b".
    const uint8_t rec[16] = {33, 0x05, 103, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 80, 0};
    uint8_t glyphs[16] = {4, 0, 0, 0, 10, 0, 20, 0, 0, 0, 0, 0, 'a', 0x88, 0x9F, 'b'};
    EXPECT_EQ(monowrt::DsplTextOut16(c, rec, nullptr, nullptr, glyphs), 1u);
    const std::string out = output();
    // Selected afresh with its single-byte half current; the pair switches to
    // the double-byte half and back. 0x88 0x9F: lead (0x88 + 80 + 64) x 2 in a
    // byte = 0x30, trail 0x9F - 1 - 125 -> (0x30, 0x21).
    EXPECT_NE(out.find(G("0;1mcF")), std::string::npos) << out;
    EXPECT_NE(out.find(G("0;2mcF")), std::string::npos) << out;
    EXPECT_NE(out.find("a" + G("1;1mcF") + "\x30\x21" + G("1;2mcF") + "b"), std::string::npos) << out;
    // Two switches to the single-byte half and two to the double-byte half give four selections in
    // all.
    EXPECT_EQ(Count(out, "mcF"), 4u) << out;
}

TEST(Overlay, Magnification) {
    JobSettings s;
    // With bit 658 set, FormZoom gives 70 for the settings 70 and 141, 124 for 120 and 130, and 50
    // for 20 and 30.
    s.bits(658, 1).u16(676, 70).u16(678, 141);
    EXPECT_EQ(spl::FormZoom(s.b), 70);
    s.u16(676, 120).u16(678, 130);
    EXPECT_EQ(spl::FormZoom(s.b), 124);
    s.u16(676, 20).u16(678, 30);
    EXPECT_EQ(spl::FormZoom(s.b), 50);
    JobSettings plain;
    plain.u16(676, 87);
    // Without bit 658, the value at settings offset 676 is returned as it is.
    EXPECT_EQ(spl::FormZoom(plain.b), 87);
}

}  // namespace
