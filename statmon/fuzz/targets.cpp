#include "targets.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "option_card.h"
#include "printer_info.h"
#include "status_record.h"

namespace statmon::fuzz {

// The input is copied into a buffer of its exact size, so that a read past
// the reply's end is caught by the address sanitizer.
static std::unique_ptr<char[]> Exact(const uint8_t* data, size_t size) {
    std::unique_ptr<char[]> copy(new char[size ? size : 1]);
    if (size) std::memcpy(copy.get(), data, size);
    return copy;
}

void StatusReply(const uint8_t* data, size_t size) {
    auto text = Exact(data, size);
    StatusRecord rec;
    std::memset(&rec, 0xAA, sizeof rec);
    if (ParseFullStatusReply(text.get(), size, &rec) == 0) {
        if (rec.format != kStatusFormat || rec.end != 0xFF) std::abort();
        int trays = CountTrays(rec);
        if (trays < 1 || trays > 5) std::abort();
        auto info = BuildPrinterInfo(rec, size ? data[0] : 0, 0);
        if (info.size() < 52) std::abort();
        PaperMessageId(rec.tray1Size);
        PaperCodeFromStatus(rec.tray2Size);
    }
    uint8_t one = 0, eight[8];
    ReadTaggedItem(reinterpret_cast<const uint8_t*>(text.get()), size, 254, &one, 1);
    ReadTaggedItem(reinterpret_cast<const uint8_t*>(text.get()), size, size ? data[size - 1] : 0, eight, 8);
}

void OptionCardReply(const uint8_t* data, size_t size) {
    auto text = Exact(data, size);
    char a[kCardNameSize], b[kCardNameSize];
    std::strcpy(a, "A");
    std::strcpy(b, "B");
    int r = ParseOptionCardReply(a, b, text.get(), size);
    if (r != 1 && r != -1) std::abort();
    // Whatever the reply, both names stay terminated inside their buffers.
    if (strnlen(a, sizeof a) >= sizeof a || strnlen(b, sizeof b) >= sizeof b) std::abort();
}

}  // namespace statmon::fuzz
