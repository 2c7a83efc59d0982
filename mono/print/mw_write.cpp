// Writing through the output object, compact command mode and the kept
// attribute commands that are sent only when they change.
#include <cstring>

#include "mw_internal.h"
#include "render/encode.h"

namespace monowrt {

namespace {

// The compact command names in code order; the code is 0xF0 + index.
const char* const kCompactNames[16] = {nullptr, "lG",   "bG",   "pG",   "mvpG", "lnpG",  "bzpG",  "clpG",
                                       "bgpG",  "enpG", "rrpG", "capG", "rG",   "eavpG", "efvpG", "drpG"};

// The digits of one number: the packed encoder's own token where the number
// fits it; beyond that, lead digit 4 (12 negative) and the magnitude in
// eight digits, which this generation's printers also read.
void Nibbles(LONG v, uint8_t* out, int* n) {
    *n = 0;
    // The encoder state starts zeroed for each number.
    NVENCODE st{};
    if (NVEncodeData(&st, v)) {
        // The token goes out four bits at a time from its top, cBits / 4 digits in all.
        for (int shift = int(st.cBits) - 4; shift >= 0; shift -= 4) out[(*n)++] = uint8_t((st.dwToken >> shift) & 0xF);
        return;
    }
    // The fallback is nine digits. For example, 0x12345678 gives 4, 1, 2, 3, 4, 5, 6, 7, 8, and
    // its negative gives 12 followed by the same eight.
    const bool neg = v < 0;
    // Negating in unsigned arithmetic keeps the most negative LONG from overflowing.
    const uint32_t mag = neg ? uint32_t(0) - uint32_t(v) : uint32_t(v);
    out[(*n)++] = uint8_t(neg ? 12 : 4);
    for (int i = 7; i >= 0; --i) out[(*n)++] = uint8_t((mag >> (4 * i)) & 0xF);
}

}  // namespace

// The output object is reached through the context's output dword.
outmod::OutputObject* Out(const Priv* p) {
    return static_cast<outmod::OutputObject*>(delvo::DwordToAddress(p->ctx->output));
}

// Does nothing unless the printer accepted compact mode. kCompactOn tracks the mode, so entering
// sends 1;1ecE once and leaving sends the single byte 0xF0, the code whose name slot is null.
void Compact(Priv* p, bool enter) {
    if (!(p->compact & kCompactAccepted)) return;
    outmod::OutputObject* o = Out(p);
    if (!o) return;
    if (enter && !(p->compact & kCompactOn)) {
        p->compact |= kCompactOn;
        outmod::OutEntry<outmod::PFN_OutWriteFormatted>(o, o->writeFormatted)(o, GS "%l;1ecE", LONG(1));
    } else if (!enter && (p->compact & kCompactOn)) {
        const uint8_t off = 0xF0;
        outmod::OutEntry<outmod::PFN_OutWriteBytes>(o, o->writeBytes)(o, &off, 1);
        p->compact &= uint8_t(~kCompactOn);
    }
}

// Each plain writer leaves compact mode first, so its bytes are not read as compact codes.
BOOL WriteString(Priv* p, LPCSTR text) {
    Compact(p, false);
    outmod::OutputObject* o = Out(p);
    return o ? outmod::OutEntry<outmod::PFN_OutWriteString>(o, o->writeString)(o, text) : FALSE;
}

BOOL WriteBytes(Priv* p, const void* data, DWORD n) {
    Compact(p, false);
    outmod::OutputObject* o = Out(p);
    return o ? outmod::OutEntry<outmod::PFN_OutWriteBytes>(o, o->writeBytes)(o, data, n) : FALSE;
}

// Spreads up to 11 values into the formatted writer. Any other count writes nothing and returns
// FALSE.
BOOL WriteNums(Priv* p, LPCSTR tmpl, const LONG* v, int n) {
    Compact(p, false);
    outmod::OutputObject* o = Out(p);
    if (!o) return FALSE;
    auto f = outmod::OutEntry<outmod::PFN_OutWriteFormatted>(o, o->writeFormatted);
    switch (n) {
    case 0: return f(o, tmpl);
    case 1: return f(o, tmpl, v[0]);
    case 2: return f(o, tmpl, v[0], v[1]);
    case 3: return f(o, tmpl, v[0], v[1], v[2]);
    case 4: return f(o, tmpl, v[0], v[1], v[2], v[3]);
    case 5: return f(o, tmpl, v[0], v[1], v[2], v[3], v[4]);
    case 6: return f(o, tmpl, v[0], v[1], v[2], v[3], v[4], v[5]);
    case 7: return f(o, tmpl, v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
    case 8: return f(o, tmpl, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    case 9: return f(o, tmpl, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
    case 10: return f(o, tmpl, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]);
    case 11: return f(o, tmpl, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10]);
    default: return FALSE;
    }
}

// Packs digits two per byte across numbers. A leftover odd digit waits in pend for the next number
// or the command code. For example, digits a, b, c then d, e give bytes ab and cd, with e pending.
void CompactNumbers(std::vector<uint8_t>& out, Pending& pend, const LONG* v, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        uint8_t nib[10];
        int k = 0, count;
        uint8_t all[11];
        if (pend.pending) all[k++] = pend.nibble;
        pend.pending = false;
        Nibbles(v[i], nib, &count);
        for (int j = 0; j < count; ++j) all[k++] = nib[j];
        int j = 0;
        for (; j + 1 < k; j += 2) out.push_back(uint8_t(all[j] << 4 | all[j + 1]));
        if (j < k) {
            pend.pending = true;
            pend.nibble = all[j];
        }
    }
}

// Sends code 0xF0 + index when no digit is pending. With a digit pending, it is padded with 0xF
// and the index goes in the next byte's high half, so pending 7 with rG (12) gives 0x7F, 0xC0. An
// unknown name writes nothing.
void CompactCode(std::vector<uint8_t>& out, Pending& pend, LPCSTR name) {
    int index = 0;
    for (int i = 1; i < 16; ++i)
        if (std::strcmp(kCompactNames[i], name) == 0) index = i;
    if (!index) return;
    if (!pend.pending) {
        out.push_back(uint8_t(0xF0 + index));
    } else {
        out.push_back(uint8_t(pend.nibble << 4 | 0x0F));
        out.push_back(uint8_t(index << 4));
    }
    pend.pending = false;
}

namespace {

// Each compact command enters the mode, then writes its digits and code in one piece.
BOOL CompactCommand(Priv* p, LPCSTR name, const LONG* v, size_t n) {
    Compact(p, true);
    std::vector<uint8_t> bytes;
    Pending pend;
    CompactNumbers(bytes, pend, v, n);
    CompactCode(bytes, pend, name);
    outmod::OutputObject* o = Out(p);
    return o ? outmod::OutEntry<outmod::PFN_OutWriteBytes>(o, o->writeBytes)(o, bytes.data(), DWORD(bytes.size()))
             : FALSE;
}

// Compact commands are used only outside form creation, and only when the printer accepted them.
bool UseCompact(const Priv* p) { return !FormCreation(p) && (p->compact & kCompactAccepted); }

}  // namespace

BOOL Command(Priv* p, LPCSTR name, LPCSTR tmpl, const LONG* v, int n) {
    if (UseCompact(p)) return CompactCommand(p, name, v, size_t(n));
    return WriteNums(p, tmpl, v, n);
}

// The plain form writes GS, then values in pairs as "a;b;" until one or two remain, then those and
// the name. Five values give "v0;v1;", "v2;v3;", "v4". An empty list writes GS and the name alone.
BOOL PieceCommand(Priv* p, LPCSTR name, const std::vector<LONG>& v) {
    if (UseCompact(p)) return CompactCommand(p, name, v.data(), v.size());
    BOOL ok = WriteString(p, GS);
    size_t i = 0;
    for (; i + 2 < v.size(); i += 2) ok &= WriteNums(p, "%l;%l;", &v[i], 2);
    if (v.size() - i == 2)
        ok &= WriteNums(p, "%l;%l", &v[i], 2);
    else if (v.size() - i == 1)
        ok &= WriteNums(p, "%l", &v[i], 1);
    // The name is written even when a number failed, and both must succeed for TRUE.
    return WriteString(p, name) && ok;
}

BOOL Flush(Priv* p) {
    outmod::OutputObject* o = Out(p);
    return o ? outmod::OutEntry<outmod::PFN_OutFlush>(o, o->flush)(o) : FALSE;
}

// ---- kept attributes ----------------------------------------------------------------

void SendDrawMode(Priv* p, LONG mode) {
    // Each Send call keeps the last value sent and writes only a change, and MarkAttributesUnknown
    // forces the next one out.
    if (p->drawMode == mode) return;
    p->drawMode = mode;
    Write(p, GS "%uldmG", mode);
}

void SendFillRule(Priv* p, LONG rule) {
    if (p->irG == rule) return;
    p->irG = rule;
    Write(p, GS "%ulirG", rule);
}

void SendRop(Priv* p, int set, LONG op) {
    // Only sets 1-4 are accepted, and others are ignored.
    if (set < 1 || set > 4 || p->rop[set] == op) return;
    p->rop[set] = op;
    Write(p, GS "%ul;%ulwfE", LONG(set), op);
}

void SendColour(Priv* p, int set, LONG grey) {
    // Only sets 0-2 are accepted, and the value is a grey level.
    if (set < 0 || set > 2 || p->colour[set] == grey) return;
    p->colour[set] = grey;
    Write(p, GS "1;%ul;%ulccE", LONG(set), grey);
}

void SendFill(Priv* p, int set, LONG flag, LONG pattern) {
    // Flag and pattern are compared as a pair, for sets 0 and 1.
    if (set < 0 || set > 1 || (p->fillFlag[set] == flag && p->fillPattern[set] == pattern)) return;
    p->fillFlag[set] = flag;
    p->fillPattern[set] = pattern;
    Write(p, GS "%ul;%ul;%ulspE", LONG(set), flag, pattern);
}

void SendClipMode(Priv* p, LONG mode) {
    if (p->clipMode == mode) return;
    p->clipMode = mode;
    Write(p, GS "%ulcmE", mode);
}

// Resets the kept values to kUnknown. Clip mode, origin and fonts keep their values.
void MarkAttributesUnknown(Priv* p) {
    p->drawMode = kUnknown;
    for (LONG& r : p->rop) r = kUnknown;
    for (LONG& c : p->colour) c = kUnknown;
    for (int i = 0; i < 2; ++i) p->fillFlag[i] = p->fillPattern[i] = kUnknown;
    p->bcI = kUnknown;
    p->irG = kUnknown;
}

// The low byte, from 1 to 16, picks from the table. Entries of -1 (codes 11 and 13) and any other
// values fall back to 160 when the high byte is 11, and to 240 otherwise. For example, 0x0B0D
// gives 160.
LONG MixToRop(WORD mix) {
    static const int16_t kRop[17] = {-1, 0, 5, 10, 15, 80, 85, 90, 95, 160, 165, -1, 175, -1, 245, 250, 255};
    const int fg = mix & 0xFF, bg = mix >> 8;
    if (fg >= 1 && fg <= 16 && kRop[fg] >= 0) return kRop[fg];
    return bg == 11 ? 160 : 240;
}

// A clip record with bit 0x01 of byte 1 sets a rectangle, read as 32-bit when bit 0x80 is set. It
// is skipped when the same rectangle is already in force in mode 1. Otherwise the mode-2 path clip
// is sent through capG. clipFlags bit 2 marks it as sent, and the rectangle case clears that bit.
void ApplyClip(Priv* p, bool fromSetClip) {
    const uint8_t* c = p->clipCopy;
    if (c && (c[1] & 0x01)) {
        LONG r[4];
        const bool wide = (c[1] & 0x80) != 0;
        for (int i = 0; i < 4; ++i) r[i] = wide ? C32(c, 4 + 4 * size_t(i)) : R16(c, 4 + 2 * size_t(i));
        p->clipFlags &= ~2;
        if (p->clipMode == 1 && p->clipKept && std::memcmp(r, p->clipRect, sizeof r) == 0) return;
        std::memcpy(p->clipRect, r, sizeof r);
        p->clipKept = true;
        SendClipMode(p, 1);
        Write(p, GS "%l;%l;%l;%lcaE", r[0], r[1], r[2], r[3]);
        return;
    }
    if (p->clipFlags & 2) return;
    // Outside SetClip, the path clip is resent only after an outline was drawn or when another
    // mode is in force.
    if (!fromSetClip && !p->outlineDrawn && p->clipMode == 2) return;
    p->outlineDrawn = false;
    SendClipMode(p, 2);
    Command(p, "capG", GS "%ul;%ulcapG", p->clipPair, 2);
    p->clipFlags |= 2;
}

}  // namespace monowrt
