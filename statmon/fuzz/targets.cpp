#include "targets.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "controls.h"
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

// Whether the name's bytes, as upper-case digit pairs, stand in the reply
// (compared without regard to letter case).
static bool DigitsInReply(const char* name, const uint8_t* data, size_t size) {
    static const char digits[] = "0123456789ABCDEF";
    std::string want;
    for (const char* p = name; *p; ++p) {
        want += digits[uint8_t(*p) >> 4];
        want += digits[uint8_t(*p) & 15];
    }
    std::string reply(reinterpret_cast<const char*>(data), size);
    for (char& c : reply)
        if (c >= 'a' && c <= 'f') c = char(c - 32);
    return reply.find(want) != std::string::npos;
}

void StatusReply(const uint8_t* data, size_t size) {
    auto text = Exact(data, size);
    StatusRecord rec;
    std::memset(&rec, 0xAA, sizeof rec);
    if (ParseFullStatusReply(text.get(), size, &rec) == 0) {
        if (rec.format != kStatusFormat || rec.end != 0xFF) std::abort();
        // A status is the 51 pairs of the record and no more digits.
        if (size > kStatusReplyMinLen && HexDigit(char(data[kStatusReplyMinLen])) >= 0) std::abort();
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
    // A parsed name is made of digit pairs that stand in the reply, never of
    // the text of the lines after it.
    if (r == 1 && (!DigitsInReply(a, data, size) || !DigitsInReply(b, data, size))) std::abort();
}

void BitmapResource(const uint8_t* data, size_t size) {
    std::unique_ptr<char[]> copy = Exact(data, size);
    DibImage img;
    if (!DecodeDib(reinterpret_cast<const uint8_t*>(copy.get()), size, &img)) return;
    // every pixel was decoded from the bits the header promised
    if (img.pixels.size() != size_t(img.width) * size_t(img.height)) std::abort();
}

}  // namespace statmon::fuzz
