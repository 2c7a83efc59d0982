// The stream reader on hand-made records: lengths as job control walks them,
// file-path blocks, and records that are cut short or do not hold together.
#include "jnl_test_support.h"

namespace {

using journal::Read;
using journal::Record;
using journal::ReadRecord;

std::vector<BYTE> Bytes(std::initializer_list<int> v) {
    std::vector<BYTE> b;
    for (int x : v) b.push_back(static_cast<BYTE>(x));
    return b;
}

void Put32(std::vector<BYTE>* b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b->push_back(static_cast<BYTE>(v >> (8 * i)));
}

TEST(JournalReader, RecordLengthsAsJobControlWalksThem) {
    struct Case {
        std::vector<BYTE> rec;
        uint32_t length;
    };
    std::vector<Case> cases = {
        {Bytes({19, 0, 0, 0}), 4},
        {Bytes({81, 1, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0}), 12},
        {Bytes({49, 0x81, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}), 20},
        // Pen of style 7 with 3 entries: 32 bytes; of another style 16.
        {Bytes({97, 0, 7, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}), 32},
        {Bytes({97, 0, 0x0F, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 16},
        // Path data of kind 16404, 32-bit, counts 2 and 3: 8 + 8 + 40.
        {[] {
             auto b = Bytes({50, 0x80, 0x14, 0x40, 2, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0});
             b.resize(56, 0);
             return b;
         }(),
         56},
        // A cached glyph: 8 bytes.
        {Bytes({35, 0, 0xFB, 0xFF, 10, 0, 20, 0}), 8},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        Record r;
        ASSERT_EQ(ReadRecord(cases[i].rec.data(), cases[i].rec.size(), &r), Read::kOk) << i;
        EXPECT_EQ(r.length, cases[i].length) << i;
        // One byte less is refused.
        Record cut;
        EXPECT_EQ(ReadRecord(cases[i].rec.data(), cases[i].rec.size() - 1, &cut), Read::kShort) << i;
    }
    Record r;
    auto cached = Bytes({35, 0, 0xFB, 0xFF, 10, 0, 20, 0});
    ReadRecord(cached.data(), cached.size(), &r);
    EXPECT_TRUE(r.cached);
    EXPECT_EQ(r.slot, 5u);
}

TEST(JournalReader, AFilePathBltInsideAPathIsSkippedByItsPaddedSize) {
    // Path begin, a blt whose source block is a file path, path end.
    std::vector<BYTE> s = Bytes({49, 0, 0, 0});
    auto blt = Bytes({65, 1, 0xCC, 0xCC, 0, 0, 0, 0, 10, 0, 10, 0, 0, 0, 0, 0, 10, 0, 10, 0});
    Put32(&blt, 1);
    for (char c : std::string("C:\\p.bmp")) blt.push_back(static_cast<BYTE>(c));
    blt.push_back(0);             // 9 bytes with the NUL ...
    blt.insert(blt.end(), 3, 0);  // ... padded to 12
    s.insert(s.end(), blt.begin(), blt.end());
    s.push_back(51);
    s.push_back(0);
    s.push_back(0);
    s.push_back(0);
    auto rs = jnltest::Records(s);
    ASSERT_EQ(jnltest::Types(rs), (std::vector<int>{49, 65, 51}));
    EXPECT_STREQ(rs[1].sourceBlock.path, "C:\\p.bmp");
    EXPECT_EQ(rs[1].length, 12u + 8 + 4 + 12);
}

TEST(JournalReader, BitmapsLargerThanTheirBlockAreRefused) {
    std::vector<BYTE> blt = Bytes({65, 1, 0xCC, 0xCC, 0, 0, 0, 0, 2, 0, 2, 0, 0, 0, 0, 0, 2, 0, 2, 0});
    Put32(&blt, 32);
    journal::BitmapHeader h{journal::kFmt1, 0, 2, 2, 4, 0, 9};  // 9 bits bytes in an 8-byte rest
    blt.insert(blt.end(), reinterpret_cast<BYTE*>(&h), reinterpret_cast<BYTE*>(&h) + sizeof h);
    blt.resize(blt.size() + 8, 0);
    Record r;
    EXPECT_EQ(ReadRecord(blt.data(), blt.size(), &r), Read::kBad);
    // A glyph whose rows do not fit its bits length.
    auto g = Bytes({35, 0, 12, 0, 0, 0, 0, 0, 0, 0, 2, 0, 16, 0, 2, 0, 0, 0, 0, 0});
    EXPECT_EQ(ReadRecord(g.data(), g.size(), &r), Read::kBad);
    auto unknown = Bytes({23 + 1, 0, 0, 0});
    EXPECT_EQ(ReadRecord(unknown.data(), unknown.size(), &r), Read::kUnknown);
}

TEST(JournalReader, GlyphFormIsChosenOnThePaddedLength) {
    // 15416 x 17: 1927-byte rows, 32759 bits bytes; + 8 is 32767 but padded
    // the short form's length would be 32768, which its signed field cannot hold.
    const uint32_t w = 15416, h = 17;
    std::vector<BYTE> bits(static_cast<size_t>(h) * ((w + 7) / 8), 0xA5);
    auto rec = mono::JnlGlyphRecord(bits.data(), w, h, 100, 200, 7, 0);
    auto rs = jnltest::Records(rec);
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0].type, journal::kGlyph32);
    EXPECT_EQ(rs[0].glyphWidth, w);
    EXPECT_EQ(rs[0].bitsBytes, 32759u);
    EXPECT_EQ(rs[0].slot, 7u);
    EXPECT_EQ(rs[0].bits[32758], 0xA5);
    // One row less keeps the short form and reads back whole.
    auto small = mono::JnlGlyphRecord(bits.data(), w, h - 1, -5, 6, 0, 0);
    rs = jnltest::Records(small);
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0].type, journal::kGlyph16);
    EXPECT_EQ(rs[0].x, -5);
    EXPECT_EQ(rs[0].glyphHeight, h - 1);
    // A cached glyph and a far position.
    rs = jnltest::Records(mono::JnlGlyphRecord(bits.data(), 8, 1, 40000, 0, 0, 12));
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0].length, 16u);
    EXPECT_TRUE(rs[0].cached);
    EXPECT_EQ(rs[0].slot, 12u);
}

TEST(JournalReader, JobSettingsAndPassthroughRecords) {
    std::vector<BYTE> s(1204, 0);
    s[0] = 17;
    s[644] = 0x30;  // block size word 560 at block byte 640
    s[645] = 0x02;
    std::vector<BYTE> pass = Bytes({23, 0, 0, 0, 3, 0, 0, 0, 'N', 'O', 'R', 'V', 'A', 0, 0, 0, 'a', 'b', 'c'});
    s.insert(s.end(), pass.begin(), pass.end());
    auto rs = jnltest::Records(s);
    ASSERT_EQ(jnltest::Types(rs), (std::vector<int>{17, 23}));
    EXPECT_EQ(rs[0].length, 1204u);
    EXPECT_EQ(rs[1].dataLength, 3u);
    EXPECT_EQ(rs[1].data[2], 'c');
}

}  // namespace

namespace {

// The fuzz target's seeds are streams the reader walks to their end.
TEST(JournalReader, FuzzSeedsReadWhole) {
    const std::string dir = std::string(__FILE__).substr(0, std::string(__FILE__).rfind('/')) + "/jnl_reader_fuzz_seeds/";
    int files = 0;
    for (const char* name : {"page.jnl", "blt.jnl", "fileblt.jnl", "text.jnl", "glyph.jnl", "brush.jnl",
                             "settings.jnl"}) {
        FILE* f = std::fopen((dir + name).c_str(), "rb");
        ASSERT_NE(f, nullptr) << name;
        std::vector<BYTE> s;
        int c;
        while ((c = std::fgetc(f)) != EOF) s.push_back(static_cast<BYTE>(c));
        std::fclose(f);
        size_t sum = 0;
        for (const auto& r : jnltest::Records(s)) sum += r.length;
        EXPECT_EQ(sum, s.size()) << name;
        ++files;
    }
    EXPECT_EQ(files, 7);
}

}  // namespace
