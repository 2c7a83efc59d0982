#include "option_card.h"

#include <cstring>

#include "status_record.h"

namespace statmon {

static bool MatchNoCase(const char* text, size_t len, size_t pos, const char* word) {
    size_t n = std::strlen(word);
    if (pos > len || len - pos < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char a = text[pos + i], b = word[i];
        if (a >= 'a' && a <= 'z') a = char(a - 32);
        if (b >= 'a' && b <= 'z') b = char(b - 32);
        if (a != b) return false;
    }
    return true;
}

static size_t SkipRun(const char* text, size_t len, size_t pos, char a, char b) {
    while (pos < len && (text[pos] == a || text[pos] == b)) ++pos;
    return pos;
}

int ParseOptionCardReply(char* slotA, char* slotB, const char* reply, size_t len) {
    const size_t headerLen = sizeof(kOptionCardHeader) - 1;
    if (!reply || !MatchNoCase(reply, len, 0, kOptionCardHeader)) return -1;
    bool namedA = false, namedB = false;
    // A card name whose LOCATION names no slot lands here and is dropped.
    char scratch[kCardNameSize];
    size_t pos = headerLen;
    while (len - pos >= 18) {
        while (!MatchNoCase(reply, len, pos, "LOCATION")) {
            if (len - pos < 8) return -1;
            ++pos;
        }
        pos = SkipRun(reply, len, pos + 8, ' ', '=');
        if (pos >= len) return -1;

        char* name = scratch;
        if (MatchNoCase(reply, len, pos, "SLOTA ")) {
            name = slotA;
            namedA = true;
            pos += 6;
        } else if (MatchNoCase(reply, len, pos, "SLOTB ")) {
            name = slotB;
            namedB = true;
            pos += 6;
        } else if (!MatchNoCase(reply, len, pos, "CARD_NAME")) {
            return -1;
        }
        if (!MatchNoCase(reply, len, pos, "CARD_NAME")) return -1;
        pos = SkipRun(reply, len, pos + 9, ' ', '|');
        if (pos >= len) return -1;

        if (reply[pos] < '0' || reply[pos] > '9') return -1;
        size_t n = 0;
        while (pos < len && reply[pos] >= '0' && reply[pos] <= '9') {
            if (n < 100000) n = n * 10 + size_t(reply[pos] - '0');
            ++pos;
        }
        pos = SkipRun(reply, len, pos, ' ', '=');
        if (n > 0 && pos >= len) return -1;

        // The declared length must be the name's own digits: a length past
        // the reply, or one that runs over the line end into the next entry,
        // would take the following lines for the name. Such an entry is
        // malformed and leaves the slot's buffer as it was.
        if (n > (len - pos) / 2) return -1;
        for (size_t i = 0; i < n; ++i)
            if (HexPair(reply + pos + 2 * i) < 0) return -1;
        // A name is cut to 259 bytes.
        size_t kept = n < kCardNameSize - 1 ? n : kCardNameSize - 1;
        for (size_t i = 0; i < kept; ++i) name[i] = char(HexPair(reply + pos + 2 * i));
        name[kept] = '\0';
        pos += 2 * n;
    }
    if (!namedA) slotA[0] = '\0';
    if (!namedB) slotB[0] = '\0';
    return 1;
}

}  // namespace statmon
