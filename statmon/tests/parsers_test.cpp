/*
 * Tests the statmon parsers and tables directly, without a printer or the loaded libraries. The
 * functions covered are full status-reply decoding into StatusRecord, tagged "hbm" replies, the
 * paper and status-code tables, option-card replies split into two slot names, building the
 * printer-information record, the private INI integer reader and the status display choice. Most
 * tests are tables of cases run in a loop, with each case's name or code streamed into its failure
 * message.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

#include "option_card.h"
#include "printer_info.h"
#include "profile_ini.h"
#include "status_class.h"
#include "status_record.h"

using namespace statmon;

namespace {

// A reply whose record bytes are all `fill` after the format byte.
std::string Reply(const std::string& header, const std::string& pairs) { return header + pairs; }

// Builds count hex pairs beginning with the format byte "22", so Pairs(3, "2a") is "222a2a" and
// Pairs(51) is the 102 digits of a full record.
std::string Pairs(int count, const char* pair = "00") {
    std::string s = "22";
    for (int i = 1; i < count; ++i) s += pair;
    return s;
}

int Parse(const std::string& text, StatusRecord* rec) { return ParseFullStatusReply(text.data(), text.size(), rec); }

// The header matches in any letter case. Digit offset 4 is record byte 2, so "0FA1" puts 0x0F
// before 0xA1 and decodes to 4001; offset 96 is byte 48.
TEST(StatusReply, DecodesHeaderInAnyCaseAndSwapsWords) {
    std::string pairs = Pairs(51);
    pairs.replace(4, 4, "0FA1");    // status code 4001 at bytes 2-3
    pairs.replace(8, 4, "0010");    // memory 16
    pairs.replace(96, 4, "1234");   // word at 48
    StatusRecord rec{};
    ASSERT_EQ(Parse(Reply("@kwl status code=", pairs), &rec), 0);
    EXPECT_EQ(rec.format, 0x22);
    EXPECT_EQ(rec.statusCode, 4001);
    EXPECT_EQ(rec.memory, 16);
    EXPECT_EQ(rec.word48, 0x1234);
    // end is expected to be 0xFF although every data pair is 00.
    EXPECT_EQ(rec.end, 0xFF);
}

TEST(StatusReply, LowerAndUpperHexDigitsAgree) {
    StatusRecord a{}, b{};
    // Every byte after the format is 2A in either case, so whole records can be compared with
    // memcmp.
    ASSERT_EQ(Parse(Reply(kStatusHeader, Pairs(51, "2a")), &a), 0);
    ASSERT_EQ(Parse(Reply(kStatusHeader, Pairs(51, "2A")), &b), 0);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    EXPECT_EQ(a.tray1Level, 0x2A);
}

// Each case returns 1. A first pair other than 22, a short or odd digit count, a non-hex digit, a
// wrong header, and any hex digit past the 51st pair are all rejected.
TEST(StatusReply, RejectsWhatIsNoStatus) {
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"first pair 21", Reply(kStatusHeader, "21" + Pairs(51).substr(2))},
        {"49 pairs after the first", Reply(kStatusHeader, Pairs(50))},
        {"header only", kStatusHeader},
        {"short", "@KWL"},
        {"empty", ""},
        {"non-hex digit", Reply(kStatusHeader, Pairs(30) + "G0" + Pairs(20).substr(2))},
        {"wrong header", Reply("@KWL STATUS COD!", Pairs(51))},
        {"odd digit count", Reply(kStatusHeader, Pairs(51).substr(0, 101))},
        {"one digit past the record", Reply(kStatusHeader, Pairs(51) + "0")},
        {"52 pairs", Reply(kStatusHeader, Pairs(52)) + "\r\n"},
        {"100,000 digits", Reply(kStatusHeader, Pairs(50000))},
    };
    for (const auto& c : cases) {
        StatusRecord rec{};
        EXPECT_EQ(Parse(c.text, &rec), 1) << c.what;
    }
}

TEST(StatusReply, ExactMinimumLengthDecodesAndExtraIsIgnored) {
    std::string text = Reply(kStatusHeader, Pairs(51));
    // The exact minimum is the header plus 102 digits; trailing text that is not a hex digit, such
    // as ZZZZ and CRLF, is accepted.
    ASSERT_EQ(text.size(), kStatusReplyMinLen);
    StatusRecord rec{};
    EXPECT_EQ(Parse(text, &rec), 0);
    EXPECT_EQ(Parse(text + "ZZZZ\r\n", &rec), 0);
}

// After a case-insensitive hbm header, items are a tag, a length and that many value bytes; tag 1
// with 2 bytes is skipped before tag 254 is found, which returns 0.
TEST(TaggedReply, FindsSkipsAndStops) {
    const uint8_t reply[] = {'H', 'B', 'M', 1, 2, 9, 9, 254, 1, 0x42, 0xFF};
    uint8_t v = 0;
    EXPECT_EQ(ReadTaggedItem(reply, sizeof reply, 254, &v, 1), 0);
    EXPECT_EQ(v, 0x42);
    const uint8_t ended[] = {'h', 'b', 'm', 0xFF, 1, 0x42};
    // A 0xFF tag ends the search with 1, and a header other than hbm gives -1.
    EXPECT_EQ(ReadTaggedItem(ended, sizeof ended, 254, &v, 1), 1);
    const uint8_t plain[] = {'x', 'b', 'm'};
    EXPECT_EQ(ReadTaggedItem(plain, sizeof plain, 254, &v, 1), -1);
    // A value running past the reply's end copies only what is inside.
    const uint8_t cut[] = {'h', 'b', 'm', 254, 200, 0x77};
    uint8_t big[4] = {0, 0, 0, 0};
    EXPECT_EQ(ReadTaggedItem(cut, sizeof cut, 254, big, sizeof big), 0);
    EXPECT_EQ(big[0], 0x77);
    EXPECT_EQ(big[1], 0);
}

TEST(PaperTables, MessageIdsAndPaperCodes) {
    EXPECT_EQ(PaperMessageId(0), 1520);
    EXPECT_EQ(PaperMessageId(14), 1502);
    EXPECT_EQ(PaperMessageId(99), 1526);
    EXPECT_EQ(PaperMessageId(255), 1521);
    EXPECT_EQ(PaperMessageId(17), 1522);
    EXPECT_EQ(PaperCodeFromStatus(14), 9);
    EXPECT_EQ(PaperCodeFromStatus(38), 513);
    EXPECT_EQ(PaperCodeFromStatus(99), 34);
    EXPECT_EQ(PaperCodeFromStatus(1), 256);
    // The 0x80 bit, like 1, maps to 256.
    EXPECT_EQ(PaperCodeFromStatus(0x80), 256);
    EXPECT_EQ(PaperCodeFromStatus(0), 0);
}

// stNum and notifyClass differ for some codes: 1013 has stNum 12 but class 2, and the 4000-range
// codes have different stNums but share class 12. StatusItemState gives 1 for 2001, -1 for 4001
// and 2 for 1000.
TEST(StatusClasses, Table) {
    struct Case {
        int code, stNum, cls;
    } cases[] = {{0, 11, 11},     {10, 12, 12},    {100, 14, 14},  {1000, 1, 1},  {1005, 1, 1},  {1012, 1, 1},
                 {1001, 2, 2},    {1002, 999, 999}, {1010, 999, 999}, {1013, 12, 2}, {2001, 7, 7},  {2000, 13, 13},
                 {2999, 13, 13},  {4001, 8, 12},   {4002, 6, 12},  {4008, 5, 12}, {4012, 5, 12}, {4010, 3, 12},
                 {5000, 12, 12},  {3000, 12, 12}};
    for (const auto& c : cases) {
        StatusClass r = StatusCodeToClass(c.code);
        EXPECT_EQ(r.stNum, c.stNum) << c.code;
        EXPECT_EQ(r.notifyClass, c.cls) << c.code;
    }
    EXPECT_EQ(StatusItemState(2001), 1);
    EXPECT_EQ(StatusItemState(4001), -1);
    EXPECT_EQ(StatusItemState(1000), 2);
}

// ---- option-card replies ----

struct CardResult {
    int result;
    std::string a, b;
};

// Slots are preset to "oldA" and "oldB" so each case can see which slots the parser overwrote.
CardResult ParseCards(const std::string& reply, const char* a0 = "oldA", const char* b0 = "oldB") {
    char a[kCardNameSize], b[kCardNameSize];
    std::strcpy(a, a0);
    std::strcpy(b, b0);
    int r = ParseOptionCardReply(a, b, reply.data(), reply.size());
    return {r, a, b};
}

// Per the cases: a parse returns 1 on success and clears any slot that has no entry. A failure
// returns -1, keeps a slot written by an earlier entry and leaves the other slot as it was. The
// declared length counts decoded bytes and must match the hex digits before the line end. Entries
// may be separated by spaces, '|' or CRLF, with spaces allowed around '='.
TEST(OptionCards, Entries) {
    struct Case {
        const char* what;
        std::string reply;
        int result;
        const char* a;
        const char* b;
    } cases[] = {
        {"lower-case header, no entries", "tavlin mls optioncard", 1, "", ""},
        {"slot B", "TAVLIN mlS OPTIONCARD LOCATION=SLOTB CARD_NAME 3=414243", 1, "", "ABC"},
        {"both slots", "TAVLIN mlS OPTIONCARD\r\nLOCATION = SLOTA CARD_NAME|2=4142\r\nLOCATION=SLOTB CARD_NAME|1=43\r\n",
         1, "AB", "C"},
        {"second entry replaces", "TAVLIN mlS OPTIONCARD LOCATION=SLOTA CARD_NAME 1=41 LOCATION=SLOTA CARD_NAME 1=42",
         1, "B", ""},
        {"zero length", "TAVLIN mlS OPTIONCARD LOCATION=SLOTA CARD_NAME 0=", 1, "", ""},
        {"length beyond the digits", "TAVLIN mlS OPTIONCARD LOCATION=SLOTA CARD_NAME 9=4142", -1, "oldA", "oldB"},
        {"length 9999 would take the next line",
         "TAVLIN mlS OPTIONCARD\r\nLOCATION=SLOTA CARD_NAME|9999=464F4E54\r\nLOCATION=SLOTB CARD_NAME|3=414243\r\n",
         -1, "oldA", "oldB"},
        {"length running over the line end into the next entry",
         "TAVLIN mlS OPTIONCARD\r\nLOCATION=SLOTA CARD_NAME|2=41\r\nLOCATION=SLOTB CARD_NAME|1=43\r\n"
         "LOCATION=SLOTB CARD_NAME|1=44\r\n",
         -1, "oldA", "oldB"},
        {"earlier entry stays, later one malformed",
         "TAVLIN mlS OPTIONCARD\r\nLOCATION=SLOTA CARD_NAME|1=41\r\nLOCATION=SLOTB CARD_NAME|9999=43\r\n", -1, "A",
         "oldB"},
        {"no slot name, card dropped", "TAVLIN mlS OPTIONCARD LOCATION=CARD_NAME 1=41 ", 1, "", ""},
        {"ends after CARD_NAME", "TAVLIN mlS OPTIONCARD LOCATION=SLOTA CARD_NAME", -1, "oldA", "oldB"},
        {"other text after LOCATION", "TAVLIN mlS OPTIONCARD LOCATION=SLOTC CARD_NAME 1=41", -1, "oldA", "oldB"},
        {"no header", "TAVLIN OPTIONCARD LOCATION=SLOTA CARD_NAME 1=41", -1, "oldA", "oldB"},
        {"trailing text after the last entry",
         "TAVLIN mlS OPTIONCARD LOCATION=SLOTA CARD_NAME 1=41 and then some more text here", -1, "A", "oldB"},
    };
    for (const auto& c : cases) {
        CardResult r = ParseCards(c.reply);
        EXPECT_EQ(r.result, c.result) << c.what;
        EXPECT_EQ(r.a, c.a) << c.what;
        EXPECT_EQ(r.b, c.b) << c.what;
    }
}

// A 300-byte name still succeeds, and slot A keeps its first 259 bytes.
TEST(OptionCards, LongNameIsCutTo259Bytes) {
    std::string hex;
    for (int i = 0; i < 300; ++i) hex += "41";
    CardResult r = ParseCards("TAVLIN mlS OPTIONCARD LOCATION=SLOTA CARD_NAME 300=" + hex);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.a, std::string(259, 'A'));
}

// ---- printer-information record ----

StatusRecord RecordWith(int format, uint8_t tray2, uint8_t tray3, uint8_t tray4, uint8_t tray5) {
    StatusRecord rec{};
    rec.format = uint8_t(format);
    rec.tray2Level = tray2;
    rec.tray3Present = tray3;
    rec.tray4Present = tray4;
    rec.tray5Present = tray5;
    return rec;
}

// A 0xFF level or presence byte marks an absent tray and counting stops there: tray2Level 0xFF
// gives 1, and tray4Present 0xFF gives 3. Format 1 counts at most 3 trays, while format 0x22 goes
// up to 5.
TEST(PrinterInfo, TrayCountStopsAtFirstAbsentTray) {
    EXPECT_EQ(CountTrays(RecordWith(0x22, 0xFF, 0, 0, 0)), 1);
    EXPECT_EQ(CountTrays(RecordWith(1, 50, 0, 0, 0)), 3);
    EXPECT_EQ(CountTrays(RecordWith(0x22, 50, 0, 0, 0)), 5);
    EXPECT_EQ(CountTrays(RecordWith(0x22, 50, 0, 0xFF, 0)), 3);
}

// The record is a 48-byte header, 4 bytes per tray from offset 48, then 36 zero bytes per card
// from cardOffset (48 + 4 × 1 = 52). Memory is reported as memory × 1024, and tray1Size 14 becomes
// paper code 9, the same as PaperCodeFromStatus(14).
TEST(PrinterInfo, LayoutOfTheRecord) {
    StatusRecord rec = RecordWith(0x22, 0xFF, 0, 0, 0);
    rec.byte1 = 7;
    rec.memory = 16;
    rec.duplex = 1;
    rec.tray1Size = 14;
    auto bytes = BuildPrinterInfo(rec, 2, 1234567);
    ASSERT_EQ(bytes.size(), 48u + 4 + 72);
    PrinterInfoHeader h;
    std::memcpy(&h, bytes.data(), sizeof h);
    EXPECT_EQ(h.headerSize, 48u);
    EXPECT_EQ(h.format, 1u);
    EXPECT_EQ(h.fixed300, 300u);
    EXPECT_EQ(h.writtenAt, 1234567u);
    EXPECT_EQ(h.statusByte1, 7u);
    EXPECT_EQ(h.trayCount, 1u);
    EXPECT_EQ(h.cardCount, 2u);
    EXPECT_EQ(h.cardOffset, 52u);
    EXPECT_EQ(h.memory, 16u * 1024);
    EXPECT_EQ(h.duplex, 1u);
    uint32_t tray;
    std::memcpy(&tray, bytes.data() + 48, 4);
    EXPECT_EQ(tray, 9u);
    for (size_t i = 52; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0) << i;
}

// Negative card counts act as 0, and huge ones are limited to kMaxCardEntries.
TEST(PrinterInfo, CardCountIsBounded) {
    StatusRecord rec = RecordWith(0x22, 0xFF, 0, 0, 0);
    EXPECT_EQ(BuildPrinterInfo(rec, 0, 0).size(), 52u);
    EXPECT_EQ(BuildPrinterInfo(rec, -5, 0).size(), 52u);
    EXPECT_EQ(BuildPrinterInfo(rec, 1 << 30, 0).size(), 52u + 36 * kMaxCardEntries);
}

// ---- private INI reader ----

class ProfileIni : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/statmon-ini-XXXXXX";
        // mkstemp creates the file and its descriptor is closed at once; the tests reach it only
        // through path_.
        int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        close(fd);
        path_ = name;
    }
    void TearDown() override { std::remove(path_.c_str()); }
    void Write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
    int Read(const char* section, const char* key, int* out) { return ReadProfileInt(path_.c_str(), section, key, out); }
    std::string path_;
};

// Each key line sits in [Model] after a line with no section and before [Next], whose MaxCaset=7
// must not be read. Keys match whole and ignore case, and no space is allowed before the key or
// around '='. The value stops at the first non-digit, an empty value reads 0, overflow gives
// 0x7FFFFFFF, and a -1 result leaves the output at 99.
TEST_F(ProfileIni, KeyLines) {
    struct Case {
        const char* line;
        int result, value;
    } cases[] = {
        {"MaxCaset=3", 0, 3},       {"maxcaset=3", 0, 3},           {"MaxCaset = 3", -1, 99},
        {"MaxCaset=3;old", 0, 3},   {"MaxCaset=3 old", 0, 3},       {"MaxCaset=-1", 0, -1},
        {"MaxCaset=", 0, 0},        {"MaxCasetX=5\nMaxCaset=4", 0, 4}, {" MaxCaset=3", -1, 99},
        {"MaxCaset=99999999999", 0, 0x7FFFFFFF},
    };
    for (const auto& c : cases) {
        Write(std::string("Key=1\n[Model]\r\n") + c.line + "\r\n[Next]\nMaxCaset=7\n");
        int v = 99;
        EXPECT_EQ(Read("Model", "MaxCaset", &v), c.result) << c.line;
        EXPECT_EQ(v, c.value) << c.line;
    }
}

TEST_F(ProfileIni, Sections) {
    // Section names ignore case and the first match wins, so [model] gives 2 before [Model];
    // [ModelA] does not match.
    Write("MaxIC=5\n[ModelA]\nMaxIC=1\n[model]\nMaxIC=2\n[Model]\nMaxIC=3\n");
    int v = 0;
    EXPECT_EQ(Read("Model", "MaxIC", &v), 0);
    EXPECT_EQ(v, 2);
    // A missing section or file returns 1, while a missing key in a section that exists returns
    // -1.
    EXPECT_EQ(Read("Other", "MaxIC", &v), 1);
    Write("[Model]\nMaxIC=1\n[Model2]\n");
    EXPECT_EQ(Read("Model", "ITEMNUM", &v), -1);
    EXPECT_EQ(ReadProfileInt("/nonexistent/profile.ini", "Model", "MaxIC", &v), 1);
}

TEST_F(ProfileIni, LongLinesAreReadInPieces) {
    // The rest of a line beyond 309 characters is a line of its own.
    Write("[Model]\n" + std::string(309, 'x') + "MaxIC=6\n");
    int v = 0;
    EXPECT_EQ(Read("Model", "MaxIC", &v), 0);
    EXPECT_EQ(v, 6);
}

}  // namespace

#include "display.h"

namespace {

// A failed query with enableErr 1 shows code 100 and message 2103, and with enableErr 0 shows code
// 0 and message 2002. A successful code 0 gives that same code 0 display, with message 2002 and
// picture 7.
TEST(StatusDisplay, MessagesAndPictures) {
    struct Case {
        bool failed;
        int code, enableErr, shown, message, picture;
    } cases[] = {
        {false, 1001, 0, 1001, 3001, 8}, {false, 5000, 0, 5000, 2101, 8}, {false, 1000, 0, 1000, 3000, 1},
        {false, 2005, 0, 2005, 4005, 9}, {false, 4001, 0, 4001, 6001, 6}, {false, 4010, 0, 4010, 6010, 2},
        {false, 6100, 0, 6100, 8000, 8}, {false, 10, 0, 10, 2003, 8},     {true, 4002, 1, 100, 2103, 7},
        {true, 4002, 0, 0, 2002, 7},     {false, 0, 0, 0, 2002, 7},
    };
    for (const auto& c : cases) {
        statmon::StatusDisplay d = statmon::DisplayFor(c.failed, c.code, c.enableErr);
        EXPECT_EQ(d.code, c.shown) << c.code;
        EXPECT_EQ(d.messageId, c.message) << c.code;
        EXPECT_EQ(d.pictureType, c.picture) << c.code;
    }
}

}  // namespace
