// The printer-information record that the monitor publishes under the
// printer's driver data (value NVPrinterInfo2) after each status it decoded
// for a printer addressed by name.
//
// The Windows 2000 driver UI's option detection reads NVPrinterInfo in this
// layout as written (memory in KB, paper codes, the 32-bit duplex value).
// Older readers of NVPrinterInfo in the driver UIs assume a record of the
// same header layout but read some fields differently; they must map:
//  - memory (offset 36): written here as the status record's memory field
//    x 1024 in 32 bits; those readers take 16 bits as megabytes;
//  - tray entries: written here as paper codes (low 16 bits); those readers
//    take a row index of the model's paper-code list;
//  - card entries: written here as 36 zero bytes each; those readers take
//    flags at entry byte 0 and the card name from entry byte 4;
//  - duplex (offset 44): a 32-bit value here; those readers take its first byte;
//  - value name and place: NVPrinterInfo2 under the key that CROS chooses
//    here; those readers look for NVPrinterInfo under HKEY_CURRENT_USER
//    "Software\NORVA\Printers\<name>\PrinterDriverData".
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "status_record.h"

namespace statmon {

#pragma pack(push, 1)
struct PrinterInfoHeader {
    uint32_t headerSize;   // 0: 48
    uint32_t format;       // 4: 1
    uint32_t fixed300;     // 8: 300
    uint32_t writtenAt;    // 12: seconds since 1970 UTC
    uint32_t statusByte1;  // 16: the status record's byte 1
    uint32_t trayCount;    // 20: T, 1 to 5
    uint32_t trayOffset;   // 24: 48
    uint32_t cardCount;    // 28: C
    uint32_t cardOffset;   // 32: 48 + 4 T
    uint32_t memory;       // 36: status memory field x 1024
    uint32_t zero;         // 40: 0
    uint32_t duplex;       // 44: the status record's byte 42
};
#pragma pack(pop)
static_assert(sizeof(PrinterInfoHeader) == 48);
static_assert(offsetof(PrinterInfoHeader, trayCount) == 20 && offsetof(PrinterInfoHeader, cardOffset) == 32);
static_assert(offsetof(PrinterInfoHeader, memory) == 36 && offsetof(PrinterInfoHeader, duplex) == 44);

inline constexpr uint32_t kCardEntrySize = 36;
// The model profile's MaxIC sizes the card table; a profile value beyond
// this is taken as this many cards, a negative one as none.
inline constexpr int kMaxCardEntries = 16;

// Paper code of a tray's paper byte (256: user-defined size).
uint16_t PaperCodeFromStatus(uint8_t paperByte);

// Trays counted from tray 1 up to the first absent one (1 to 5).
int CountTrays(const StatusRecord& rec);

// The header for a status record and a card count (bounded to
// 0..kMaxCardEntries), and the whole record into a zeroed buffer of
// 48 + 4 T + 36 C bytes.
PrinterInfoHeader MakePrinterInfoHeader(const StatusRecord& rec, int cards, uint32_t now);
void FillPrinterInfo(uint8_t* out, const PrinterInfoHeader& header, const StatusRecord& rec);
// The record's bytes; `cards` is bounded to 0..kMaxCardEntries.
std::vector<uint8_t> BuildPrinterInfo(const StatusRecord& rec, int cards, uint32_t now);

// Builds and stores the record: 0 ran, 1 no memory, -1 empty printer name.
int WritePrinterInfo(const char* printer, const StatusRecord& rec, const char* model, int cards);
// Writes NVPrinterInfo2, NVPrinterInfoSize, NVDeviceID and NVDeviceIDSize
// where the driver key's CROS says: 0 written, 1 not written.
int StorePrinterInfo(const char* printer, const uint8_t* record, uint32_t size, const char* model);

}  // namespace statmon
