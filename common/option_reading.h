// What the driver UIs of both later generations read from a printer about
// its installed options, before each puts it into its own device property:
// the printer's status record (live as hex text, or behind the older
// monitor's registry value), the older monitor's printer-information
// record, the bidirectional library's two-call protocol and the device ID's
// model field. The generations decided a few details apart (byte order of
// a stored record, empty card slots, sizes, how a model field is matched);
// those are parameters here, never guesses.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <windows.h>

namespace optread {

// The bidirectional library's entries a reader calls, by name and in this
// order, with their types.
typedef int (*QBInit)();
typedef int (*QBDevId)(int, const char*, char*, int*);
typedef int (*QBChannels)(int, const char*, void*, int*);
typedef int (*QBOpen)(int, const char*, int);
typedef int (*QBClose)(int);
typedef int (*QBStatus)(int, char*, int*);
inline const char* const kEntries[7] = {"QBInitialize",  "QBRelease",      "QBGetDeviceID", "QBGetAvailableChannel",
                                        "QBOpenChannel", "QBCloseChannel", "QBGetStatus"};
enum { kInit, kRelease, kDevId, kChannels, kOpen, kClose, kStatus };
// The first entry of the library's channel list ({i32 kind, u16
// attributes, i16 channel}, 8 bytes each) of a kind that carries status
// (0x10010002, 0x10000003 or 4) and answers status requests (attribute 4).
bool PickStatusChannel(const std::string& list, int* kind);

// Reading kinds: the status-record kinds and the two registry formats.
enum : int { kKind01 = 0x01, kKind02 = 0x02, kKind21 = 0x21, kKind22 = 0x22, kKind41 = 0x41,
             kFormat1 = 0x101, kFormat2 = 0x102 };
inline constexpr unsigned kAbsent = 0xFFFF;   // a tray the record does not report
inline constexpr int kMaxCardEntries = 16;
// The record bytes a kind needs: kind 0x01 ends with byte 46, the others with 50.
inline constexpr size_t kMaxRecordBytes = 51;
size_t NeededBytes(int kind);

// What one reading found.
struct Reading {
    int kind = 0;
    DWORD memoryKB = 0;              // 0: the stored value stays
    int trays = 0;                   // tray entries the kind describes
    int code[6] = {};                // paper-select codes (paperIsId: model paper ids) of trays 0-5
    unsigned capacity[6] = {kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent};
    bool paperIsId = false;
    // Font cards: the slot codes A and B of a status record, or the
    // printer-information record's card ids found by name.
    bool cardsKnown = false;         // false: the record said nothing about cards
    bool cardsByName = false;
    int card[kMaxCardEntries] = {};
    int cardCount = 0;
    int duplex = 0;
    bool output = false;             // output tray, unit type and variant read
    int outTray = 0, outType = 0, outVariant = 0;
    bool hdd = false;
    int hddByte = 0;
};

// A tray the reading reports: by paper for a record that names papers, by capacity otherwise.
bool TrayPresent(const Reading& r, int j);

// The source keys tried for a tray, in order; firstKey is the model
// generation's key of the first tray group (tray 5's second key only withLast).
struct Keys {
    WORD key[4];
    int n;
};
Keys TrayKeys(int tray, bool withLast, WORD firstKey);

// The option sources of the present trays: for each, the first of all its
// keys that names a source (sourceOfKey: 0 none); at most max are written to out.
WORD OptionSources(const Reading& r, WORD firstKey, const std::function<WORD(WORD key)>& sourceOfKey, WORD* out,
                   WORD max);
// The status record's card codes in slot order, at most slots: slot i takes
// the first code (neither 0 nor 0xFFFF) reported at index i or later, and
// each code is taken once, so a card reported only in slot B is one card,
// not two. Answers how many were written to out.
int SlottedCards(const Reading& r, int slots, int* out);
// Adds a feeder whose sources are all installed to the list of count; with
// replace518, a feeder 518 takes the place of every earlier 517 instead.
void AddFeeder(WORD id, bool replace518, WORD* feeders, WORD* count, WORD max);
// The one stacked feeder the capacities of trays 2-4 name; 0 none.
WORD StackedFeeder(const Reading& r);
// The multi-bin mode of the reported output unit type.
WORD MultiBinMode(int outType);

// How a generation takes a stored or sent status record.
struct RecordForm {
    bool bigEndianCapacity = true;
    bool bigEndianMemory = true;
    bool format2EmptySlotFF = false;   // kFormat2's card slots report an empty slot as 0xFF
};
// A status record of n bytes of a known kind (kFormat2: a kind-0x21 record
// from the registry) into r; false for another kind or too few bytes.
bool FromRecord(const BYTE* b, size_t n, int kind, RecordForm form, Reading* r);

int Hex(char c);
// The n bytes of 2n hex characters (most significant first) at text offset
// at; false when the text is too short or holds a character that is no hex digit.
bool HexBytes(const char* text, size_t length, size_t at, size_t n, BYTE* out);

DWORD U32(const BYTE* v, size_t at);   // little-endian
// A table of count entries of entry bytes at offset lies inside a value of size bytes.
bool Inside(size_t size, DWORD offset, DWORD count, DWORD entry);
// A font-card row's name as the older monitor writes it: cut at the first 0xA5.
std::string OlderMonitorCardName(const char* ansi);

// How a generation takes the printer-information record's cards.
struct CardNaming {
    // The card id of a name; false when no row has the name.
    std::function<bool(const char* name, WORD* id)> cardOfName;
    bool keepUnnamed = false;    // a name of no row still takes an entry (id 0)
    int maxCards = kMaxCardEntries;
};
// The older monitor's printer-information record (format 1): trays as model
// paper ids, memory in KB, the duplex value and the cards it names. False
// when the header or a table lies outside the value.
bool FromFormat1(const BYTE* v, size_t size, const CardNaming& cards, Reading* r);

// The bidirectional library's two-call protocol: the size with no buffer,
// then the bytes. acceptSizeOnSuccess: a first call that succeeds with a
// size is taken as well as the "more data" answers.
inline constexpr int kMoreData = -4, kMoreData2 = -15;
template <class F>
bool TwoCalls(F call, std::string* out, size_t maxBytes, bool acceptSizeOnSuccess) {
    int size = 0;
    const int first = call(nullptr, &size);
    if (first != kMoreData && first != kMoreData2 && !(acceptSizeOnSuccess && first >= 0 && size > 0))
        return false;
    if (size <= 0 || size_t(size) > maxBytes)
        return false;
    std::string buf(size_t(size), '\0');
    int got = size;
    if (call(buf.data(), &got) < 0 || got < 0 || got > size)
        return false;
    buf.resize(size_t(got));
    *out = std::move(buf);
    return true;
}

// How a generation matches the device ID's "MDL:" field against its model name.
struct ModelMatch {
    bool noFieldAccepts = false;   // an ID without the field names any model
    bool everyField = false;       // any of several fields may name the model (else the first)
    bool openFieldToEnd = false;   // a value without its closing ";" runs to the end (else: empty)
};
// The field's value is a prefix of the model name.
bool ModelFieldAccepts(const std::string& id, const std::string& model, ModelMatch how);

}  // namespace optread
