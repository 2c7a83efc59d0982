#include "status_record.h"

#include <cstring>
#include <initializer_list>

namespace statmon {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int HexPair(const char* p) {
    int hi = HexDigit(p[0]);
    int lo = HexDigit(p[1]);
    if (hi < 0 || lo < 0) return -1;
    return hi << 4 | lo;
}

static bool StartsNoCase(const char* text, size_t len, const char* word, size_t wordLen) {
    if (len < wordLen) return false;
    for (size_t i = 0; i < wordLen; ++i) {
        char a = text[i], b = word[i];
        if (a >= 'a' && a <= 'z') a = char(a - 32);
        if (b >= 'a' && b <= 'z') b = char(b - 32);
        if (a != b) return false;
    }
    return true;
}

bool HasStatusHeader(const char* text, size_t len) {
    return text && StartsNoCase(text, len, kStatusHeader, kStatusHeaderLen);
}

static void SwapWord(StatusRecord* rec, size_t offset) {
    auto* b = reinterpret_cast<uint8_t*>(rec) + offset;
    uint8_t t = b[0];
    b[0] = b[1];
    b[1] = t;
}

int ParseStatusReply(const char* text, size_t len, StatusRecord* rec) {
    if (!text || len < 2) return 1;
    if (HexPair(text) != kStatusFormat) return 1;
    auto* bytes = reinterpret_cast<uint8_t*>(rec);
    for (size_t i = 0; i < kStatusPairs; ++i) {
        // A reply cut short is no record: the length, not a terminator, says
        // where the text ends.
        if (2 * i + 2 > len) return 1;
        int v = HexPair(text + 2 * i);
        if (v < 0) return 1;
        bytes[i] = uint8_t(v);
    }
    // A record that goes on past the layout is not the record this layout
    // describes: a 100,000-digit reply must not pass for a status because its
    // first 51 pairs happen to fit. What follows the record (its line end) is
    // no digit.
    if (len > 2 * kStatusPairs && HexDigit(text[2 * kStatusPairs]) >= 0) return 1;
    // 16-bit fields come big-endian on the wire.
    for (size_t off : {2, 4, 12, 16, 33, 35, 37, 48}) SwapWord(rec, off);
    rec->end = 0xFF;
    return 0;
}

int ParseFullStatusReply(const char* reply, size_t len, StatusRecord* rec) {
    if (!HasStatusHeader(reply, len)) return 1;
    return ParseStatusReply(reply + kStatusHeaderLen, len - kStatusHeaderLen, rec);
}

bool IsTaggedReply(const uint8_t* reply, size_t len) {
    return reply && StartsNoCase(reinterpret_cast<const char*>(reply), len, "hbm", 3);
}

int ReadTaggedItem(const uint8_t* reply, size_t len, uint8_t tag, uint8_t* dest, size_t destSize) {
    if (!IsTaggedReply(reply, len)) return -1;
    size_t pos = 3;
    while (pos + 2 <= len) {
        uint8_t t = reply[pos];
        size_t n = reply[pos + 1];
        if (t == 0xFF) break;
        if (t == tag) {
            size_t avail = len - (pos + 2);
            size_t copy = n < avail ? n : avail;
            if (copy > destSize) copy = destSize;
            if (copy) std::memcpy(dest, reply + pos + 2, copy);
            return 0;
        }
        pos += 2 + n;
    }
    return 1;
}

int PaperMessageId(int code) {
    static const struct { int code, id; } table[] = {
        {0, 1520},  {13, 1501}, {14, 1502}, {15, 1503}, {16, 1504}, {24, 1505}, {25, 1506},
        {30, 1507}, {31, 1508}, {32, 1509}, {33, 1510}, {34, 1511}, {35, 1512}, {36, 1513},
        {37, 1514}, {38, 1515}, {72, 1523}, {75, 1524}, {80, 1516}, {81, 1517}, {90, 1518},
        {91, 1519}, {92, 1525}, {99, 1526}, {255, 1521},
    };
    for (const auto& e : table)
        if (e.code == code) return e.id;
    return 1522;
}

}  // namespace statmon
