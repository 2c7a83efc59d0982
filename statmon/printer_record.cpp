/*
 * Derives the printer-information header and tray table from a status record. The tray count from
 * CountTrays sets both the table's length and the card table's offset, and the card count is
 * bounded before it enters the header. FillPrinterInfo then copies the header and writes one paper
 * code per counted tray.
 */
#include "printer_info.h"

#include <cstring>

namespace statmon {

// A linear search of the table. Byte 0 gives code 0, and any byte not listed, e.g. 50, gives 256.
uint16_t PaperCodeFromStatus(uint8_t b) {
    static const struct { uint8_t byte; uint16_t code; } table[] = {
        {0, 0},   {13, 8},  {14, 9},   {15, 11}, {24, 12},  {25, 13},  {30, 1},  {31, 6},
        {32, 5},  {33, 7},  {34, 14},  {35, 515}, {36, 3},  {37, 516}, {38, 513}, {72, 517},
        {80, 37}, {81, 20}, {90, 27},  {91, 28}, {92, 31},  {99, 34},
    };
    for (const auto& e : table)
        if (e.byte == b) return e.code;
    return 256;
}

// Tray 1 always counts. Counting stops at the first absent tray, so tray 3 absent with tray 5
// present gives 2; tray 4 counts as absent for records of format below 2.
int CountTrays(const StatusRecord& rec) {
    const bool present[5] = {
        true,
        rec.tray2Level != 0xFF,
        rec.tray3Present != 0xFF,
        rec.format >= 2 && rec.tray4Present != 0xFF,
        rec.tray5Present != 0xFF,
    };
    int t = 0;
    while (t < 5 && present[t]) ++t;
    return t;
}

static uint8_t TrayPaperByte(const StatusRecord& rec, int entry) {
    switch (entry) {
    case 0: return rec.tray1Size;
    case 1: return rec.tray2Size;
    case 2: return rec.tray3Size;
    case 3: return rec.tray4Size;
    default: return rec.tray5Size;
    }
}

// For example, -3 becomes 0 and 20 becomes 16.
static int BoundCards(int cards) {
    if (cards < 0) return 0;
    return cards > kMaxCardEntries ? kMaxCardEntries : cards;
}

PrinterInfoHeader MakePrinterInfoHeader(const StatusRecord& rec, int cards, uint32_t now) {
    PrinterInfoHeader h{};
    uint32_t t = uint32_t(CountTrays(rec));
    h.headerSize = 48;
    h.format = 1;
    h.fixed300 = 300;
    h.writtenAt = now;
    h.statusByte1 = rec.byte1;
    h.trayCount = t;
    h.trayOffset = 48;
    h.cardCount = uint32_t(BoundCards(cards));
    h.cardOffset = 48 + 4 * t;
    // The product is taken in 32 bits, so a memory field of 64 gives 65536.
    h.memory = uint32_t(rec.memory) * 1024;
    h.zero = 0;
    h.duplex = rec.duplex;
    return h;
}

void FillPrinterInfo(uint8_t* out, const PrinterInfoHeader& h, const StatusRecord& rec) {
    std::memcpy(out, &h, sizeof h);
    for (uint32_t i = 0; i < h.trayCount; ++i) {
        // Each entry takes four bytes, with the code in the low 16 bits and zero above. Card
        // entries are not written at all.
        uint32_t entry = PaperCodeFromStatus(TrayPaperByte(rec, int(i)));
        std::memcpy(out + 48 + 4 * i, &entry, 4);
    }
}

std::vector<uint8_t> BuildPrinterInfo(const StatusRecord& rec, int cards, uint32_t now) {
    PrinterInfoHeader h = MakePrinterInfoHeader(rec, cards, now);
    std::vector<uint8_t> out(48 + 4 * h.trayCount + kCardEntrySize * h.cardCount, 0);
    FillPrinterInfo(out.data(), h, rec);
    return out;
}

}  // namespace statmon
