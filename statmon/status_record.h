// The printer's status reply ("@KWL STATUS CODE=" and the record in hex
// digit pairs), the decoded status record, the tagged replies of channels
// that answer records of items, and the paper-size message table.
#pragma once
#include <cstddef>
#include <cstdint>

namespace statmon {

inline constexpr char kStatusHeader[] = "@KWL STATUS CODE=";
inline constexpr size_t kStatusHeaderLen = 17;
// Digit pairs a reply must carry after its header.
inline constexpr size_t kStatusPairs = 51;
// Shortest reply text that can hold a status: the header and 51 pairs.
inline constexpr size_t kStatusReplyMinLen = kStatusHeaderLen + 2 * kStatusPairs;
inline constexpr uint8_t kStatusFormat = 0x22;

#pragma pack(push, 1)
// The decoded record; 16-bit fields are in host order after decoding.
struct StatusRecord {
    uint8_t format;          // 0: 0x22 in every valid reply
    uint8_t byte1;           // 1: copied into the printer-information record
    uint16_t statusCode;     // 2: the printer's status code, 0 = none
    uint16_t memory;         // 4: installed memory
    uint8_t tray1Type;       // 6: tray 1 paper type (string 1600 + value)
    uint8_t tray2Type;       // 7
    uint8_t unused8[3];      // 8
    uint8_t tray5Present;    // 11: 0xFF = absent
    uint16_t word12;         // 12
    uint8_t tray5Size;       // 14
    uint8_t unused15;        // 15
    uint16_t word16;         // 16
    uint8_t unused18[9];     // 18
    uint8_t printState;      // 27: 0 idle, 1 printing, other: a third state
    uint8_t consumable;      // 28: percent, 0xFF = not shown
    uint8_t gauge2;          // 29: percent, 0xFF = not shown
    uint8_t tray1Level;      // 30
    uint8_t tray2Level;      // 31: 0xFF = tray 2 absent
    uint8_t tray3Present;    // 32: 0xFF = absent
    uint16_t word33;         // 33
    uint16_t word35;         // 35
    uint16_t word37;         // 37
    uint8_t tray1Size;       // 39
    uint8_t tray2Size;       // 40
    uint8_t tray3Size;       // 41
    uint8_t duplex;          // 42
    uint8_t unused43[4];     // 43
    uint8_t tray4Present;    // 47: looked at only when format >= 2
    uint16_t word48;         // 48
    uint8_t tray4Size;       // 50
    uint8_t end;             // 51: 0xFF after decoding, not part of the reply
};
#pragma pack(pop)
static_assert(sizeof(StatusRecord) == 52);
static_assert(offsetof(StatusRecord, statusCode) == 2 && offsetof(StatusRecord, memory) == 4);
static_assert(offsetof(StatusRecord, tray5Present) == 11 && offsetof(StatusRecord, tray5Size) == 14);
static_assert(offsetof(StatusRecord, printState) == 27 && offsetof(StatusRecord, consumable) == 28);
static_assert(offsetof(StatusRecord, tray2Level) == 31 && offsetof(StatusRecord, tray3Present) == 32);
static_assert(offsetof(StatusRecord, tray1Size) == 39 && offsetof(StatusRecord, duplex) == 42);
static_assert(offsetof(StatusRecord, tray4Present) == 47 && offsetof(StatusRecord, word48) == 48);
static_assert(offsetof(StatusRecord, tray4Size) == 50 && offsetof(StatusRecord, end) == 51);

// Value of one hex digit, or -1.
int HexDigit(char c);
// Byte of a digit pair, or -1 when either character is not a hex digit.
int HexPair(const char* p);

// True when text (of len bytes) starts with the header, in any letter case.
bool HasStatusHeader(const char* text, size_t len);

// Decodes the digit pairs that follow the header (text of len bytes, no
// terminator needed). 0 decoded into rec; 1 no status record (too short,
// a non-hex digit, a first byte other than 0x22, or more digits than the 51
// pairs of the record). Bytes decoded before a bad pair stay written; text
// after the record that is no hex digit (the line end) is ignored.
int ParseStatusReply(const char* text, size_t len, StatusRecord* rec);

// Header check and decode of a whole reply; 0 decoded, 1 no status.
int ParseFullStatusReply(const char* reply, size_t len, StatusRecord* rec);

// Tagged replies: "hbm" then items of tag, length, value; tag 0xFF ends.
// 0 found (at most destSize bytes copied), 1 not found, -1 not tagged.
int ReadTaggedItem(const uint8_t* reply, size_t len, uint8_t tag, uint8_t* dest, size_t destSize);
bool IsTaggedReply(const uint8_t* reply, size_t len);

// Message id of the tray paper name for a paper-size code.
int PaperMessageId(int code);

}  // namespace statmon
