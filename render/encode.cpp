// Encoded vector mode: the command list the printer learns at the first
// page, and the packing of numbers and command codes.
#include "encode.h"

#include <cstdarg>

// NVSplitCommandList cuts this at each capital letter, giving code 1 "bG" through code 13 "drpG",
// the same order as the enum and the decoder's fixed table.
LPCSTR NVEncodeGetCommands() { return "bGlGpGeGrGbgpGenpGmvpGlnpGbzpGclpGcapGdrpG"; }

BOOL NVEncodeData(NVENCODE* st, LONG v) {
    if (!NVEncodeFits(v)) return FALSE;
    // Zero is the lone digit 5. Other numbers use only lead digits 0-3 and 8-11, so 5 and F stay
    // free.
    if (v == 0) {
        st->dwToken = 0x5;
        st->cBits = 4;
        return TRUE;
    }
    const DWORD mag = static_cast<DWORD>(v < 0 ? -v : v);
    const DWORD len = mag < 0x10 ? 1 : mag < 0x100 ? 2 : mag < 0x1000 ? 3 : 4;  // hex digits
    // The 8 bit carries the sign and the low bits hold the digit count minus one: 200 is 0xC8, len
    // 2, lead 1, token 0x1C8, 12 bits; -16 gives 0x910.
    const DWORD lead = (v < 0 ? 8 : 0) + (len - 1);
    st->dwToken = (lead << (4 * len)) | mag;
    st->cBits = 4 * (len + 1);
    return TRUE;
}

namespace {

// Packs one digit: high half of a new byte, or the low half of the waiting one.
void PutDigit(NVCHNL* ch, NVENCODE* st, BYTE d) {
    // A lone digit waits in bDigit until the next one fills its byte, so numbers pack across their
    // boundaries.
    if (st->bPending) {
        const BYTE b = static_cast<BYTE>((st->bDigit << 4) | (d & 0xF));
        NVWriteBYTEChnl(ch, &b, 1);
        st->bPending = 0;
    } else {
        st->bDigit = d & 0xF;
        st->bPending = 1;
    }
}

void PutToken(NVCHNL* ch, NVENCODE* st) {
    // Digits go out most significant first.
    for (int shift = static_cast<int>(st->cBits) - 4; shift >= 0; shift -= 4)
        PutDigit(ch, st, static_cast<BYTE>((st->dwToken >> shift) & 0xF));
}

}  // namespace

BOOL NVEncodeArray(NVCHNL* ch, NVENCODE* st, const LONG* v, int count) {
    // Every value is checked before any is written, so a refused list leaves the channel
    // untouched.
    for (int i = 0; i < count; i++)
        if (!NVEncodeFits(v[i])) return FALSE;
    ch->wEncodeWanted = 1;
    for (int i = 0; i < count; i++) {
        NVEncodeData(st, v[i]);
        PutToken(ch, st);
    }
    // Clearing the flag makes the next NVVPrintChnl, seeing wEncodeWanted differ from wEncodeSent,
    // call NVEncodeSwitch.
    ch->wEncodeWanted = 0;
    return TRUE;
}

BOOL NVEncode(NVCHNL* ch, NVENCODE* st, int count, ...) {
    LONG v[16];
    if (count < 0 || count > 16) return FALSE;
    va_list ap;
    va_start(ap, count);
    // Each argument must really be a LONG, as in 0L.
    for (int i = 0; i < count; i++) v[i] = va_arg(ap, LONG);
    va_end(ap);
    return NVEncodeArray(ch, st, v, count);
}

void NVEncodeCommand(NVCHNL* ch, NVENCODE* st, int code) {
    ch->wEncodeWanted = 1;
    BYTE b[2];
    DWORD n;
    // A waiting digit is completed with F and the code goes in the next high half, padded with 0.
    // For 0, 100, 200 then mvpG, the digits 5 1 6 4 1 C 8 leave 8 waiting, and the output is 51 64
    // 1C 8F 80.
    if (st->bPending) {
        b[0] = static_cast<BYTE>((st->bDigit << 4) | 0xF);
        b[1] = static_cast<BYTE>((code & 0xF) << 4);
        n = 2;
    } else {
        b[0] = static_cast<BYTE>(0xF0 | (code & 0xF));
        n = 1;
    }
    NVWriteBYTEChnl(ch, b, n);
    st->bPending = 0;
    ch->wEncodeWanted = 0;
}

std::vector<std::string> NVSplitCommandList(const std::string& list) {
    // Entry 0 stays empty so that code n is out[n]; letters after the last capital are dropped.
    std::vector<std::string> out(1);
    std::string cur;
    for (char c : list) {
        cur += c;
        if (c >= 'A' && c <= 'Z') {
            out.push_back(cur);
            cur.clear();
        }
    }
    return out;
}

std::vector<std::string> NVDecodeEncoded(const std::string& bytes, size_t* used, bool* ended,
                                         const std::vector<std::string>* declared) {
    static const char* const fixed[14] = {"",     "bG",   "lG",   "pG",   "eG",   "rG",   "bgpG",
                                          "enpG", "mvpG", "lnpG", "bzpG", "clpG", "capG", "drpG"};
    auto name = [&](unsigned code) -> std::string {
        if (declared) return code < declared->size() ? (*declared)[code] : "?";
        return code < 14 ? fixed[code] : "?";
    };
    std::vector<std::string> out;
    std::string cur;
    size_t digit = 0;  // digit index: byte digit/2, high half first
    const size_t total = bytes.size() * 2;
    if (ended) *ended = false;
    auto at = [&](size_t d) { return (static_cast<unsigned char>(bytes[d / 2]) >> ((d & 1) ? 0 : 4)) & 0xF; };
    while (digit < total) {
        const unsigned lead = at(digit++);
        if (lead == 0xF) {
            if (digit >= total) break;
            const unsigned code = at(digit++);
            // After an odd-position F, this skips the pad half of the byte.
            if (digit & 1) digit++;  // a command ends on a byte
            if (code == 0) {
                if (ended) *ended = true;
                break;
            }
            // Numbers come before their command but are listed after its name.
            out.push_back(name(code) + cur);
            cur.clear();
            continue;
        }
        LONG v = 0;
        if (lead != 5) {
            // Lead digit 4 or 12 means eight digits; otherwise its low two bits plus one give the
            // count.
            const unsigned len = (lead & 7) == 4 ? 8 : (lead & 3) + 1;
            for (unsigned i = 0; i < len && digit < total; i++) v = v * 16 + static_cast<LONG>(at(digit++));
            if (lead & 8) v = -v;
        }
        cur += " " + std::to_string(v);
    }
    // A half-read byte counts as used.
    if (used) *used = (digit + 1) / 2;
    // Numbers with no command after them are shown under "?".
    if (!cur.empty()) out.push_back("?" + cur);
    return out;
}
