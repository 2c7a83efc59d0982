/*
 * Compresses 1-bit raster images in modes 3, 4 and 5, and 8-bit grey bands in a difference mode
 * and a 4 x 4 transform mode, with a decoder for each that fails unless the data end where the
 * image does. The raster encoders write into an NVBYTESINK, or only measure the size when given
 * none. They share word-at-a-time span helpers that skip long runs without changing the output.
 * Mode 5 and the grey coders pack bits least significant first; grey values use one canonical
 * prefix code built once in GreyTable. DSTBand copies a band uncompressed when work memory or
 * output room runs out.
 */
#include "compress.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>

// When set, DSTBand takes the path it uses when its work memory is unavailable and copies the band
// uncompressed.
bool g_NVDstFailAlloc = false;
// When set, modes 3, 4 and 5 send every byte through their byte-by-byte step; the output must
// match the span path byte for byte.
bool g_NVRasterBytewise = false;

namespace {

// Bits packed least significant first; a final partial byte goes out with
// its unused high bits zero.
struct BitWriter {
    NVBYTESINK* sink;
    DWORD acc = 0;
    int nbits = 0;
    explicit BitWriter(NVBYTESINK* s) : sink(s) {}
    // Adds the low n bits of value above those already held and sends each completed byte, so
    // fewer than 8 bits remain afterwards. Example: Put(3, 2) then Put(1, 4) leaves acc = 0b111
    // with 6 bits, and a following Put(0, 2) sends 0x07.
    void Put(DWORD value, int n) {
        acc |= (value & ((1u << n) - 1)) << nbits;
        nbits += n;
        while (nbits >= 8) {
            sink->Put(static_cast<BYTE>(acc));
            acc >>= 8;
            nbits -= 8;
        }
    }
    // Sends the held bits as one last byte, if there are any, and empties the writer; the coders
    // call it once, after their final code.
    void Flush() {
        if (nbits > 0) sink->Put(static_cast<BYTE>(acc));
        acc = 0;
        nbits = 0;
    }
};

// Reads bits in the writer's order, lowest bit of each byte first, and assembles n of them with
// the first bit read as bit 0 of the result. Get returns false, leaving *v untouched, as soon as a
// bit lies past cb bytes. pos counts bits, so (pos + 7) / 8 is the number of bytes touched.
struct BitReader {
    const BYTE* p;
    size_t cb;
    size_t pos = 0;  // bit position
    bool Get(int n, DWORD* v) {
        DWORD r = 0;
        for (int i = 0; i < n; i++) {
            if (pos / 8 >= cb) return false;
            r |= static_cast<DWORD>((p[pos / 8] >> (pos % 8)) & 1) << i;
            pos++;
        }
        *v = r;
        return true;
    }
    bool Bit(DWORD* v) { return Get(1, v); }
};

// ---- mode 5 tables ----
const DWORD LCodeCMP5[8] = {0, 0, 1, 3, 11, 15, 31, 63};
// Short length codes for runs of 1 to 7, read back in the order written. 1 is a 0 bit and 2 is 1
// 0. 3 and 4 are 1 1 0 followed by 0 or 1. 5 to 7 are 1 1 1 1 followed by 0, 1 0 or 1 1. Entry 0
// has no code, and the 4-bit pattern 1 1 1 0 (value 7) is the escape to long lengths.
const int16_t LCodeLenCMP5[8] = {0, 1, 2, 4, 4, 5, 6, 6};

void EncodeCompress5(BitWriter* w, DWORD value, int bits) { w->Put(value, bits); }

// Runs of 8 or more send the escape, then one 7-bit piece of 127 for each whole 127 and a final
// piece below 127, which may be 0. Example: 300 goes out as 127, 127, 46 and 127 as 127, 0. A
// first piece of 0 means the rest of the row; with n at least 8 this path never sends one.
void SendLengthCompress5(BitWriter* w, DWORD n) {
    if (n < 8) {
        EncodeCompress5(w, LCodeCMP5[n], LCodeLenCMP5[n]);
        return;
    }
    EncodeCompress5(w, 7, 4);
    while (n >= 127) {
        EncodeCompress5(w, 127, 7);
        n -= 127;
    }
    EncodeCompress5(w, n, 7);
}

// The row-start value of mode 5's last-three-bytes state: it differs from
// the bytes it could otherwise match.
BYTE RowSeed5(const BYTE* row, DWORD rw) {
    // Bit k of the seed is the inverse of bit k of row[k]. Since p1..p3 all start out equal to it,
    // none of the first three bytes can match a byte before the row start, which the decoder
    // rejects. Example: row 0xFF 0x00 0x05 gives seed 0x02.
    if (rw >= 3) return static_cast<BYTE>((~row[0] & 1) | (~row[1] & 2) | (~row[2] & 4));
    if (rw == 2) return static_cast<BYTE>((~row[0] & 1) | (~row[1] & 2));
    return static_cast<BYTE>(~row[0]);
}

// Decodes SendLengthCompress5's codes; rest is the number of bytes left in the row, returned for
// the long form's leading 0 piece. Long lengths keep adding pieces while each is 127, so 127
// followed by 0 is 127.
bool ReadLength5(BitReader* r, DWORD rest, DWORD* n) {
    DWORD b;
    if (!r->Bit(&b)) return false;
    if (!b) return *n = 1, true;
    if (!r->Bit(&b)) return false;
    if (!b) return *n = 2, true;
    DWORD b3, b4;
    if (!r->Bit(&b3) || !r->Bit(&b4)) return false;
    if (!b3) return *n = b4 ? 4 : 3, true;
    if (!b4) {  // long length: 7-bit pieces
        DWORD v, total = 0;
        if (!r->Get(7, &v)) return false;
        if (v == 0) return *n = rest, true;  // to the end of the row
        total = v;
        while (v == 127) {
            if (!r->Get(7, &v)) return false;
            total += v;
        }
        *n = total;
        return true;
    }
    if (!r->Bit(&b)) return false;
    if (!b) return *n = 5, true;
    if (!r->Bit(&b)) return false;
    *n = b ? 7 : 6;
    return true;
}

// ---- grey code table ----
// Symbols in order 0, +1, -1, ..., +127, -127, -128; counts by length 1..12.
const int kGreyLenCount[12] = {0, 2, 1, 1, 3, 4, 5, 6, 12, 14, 24, 184};

// A canonical prefix code over 256 symbols ranked 0, +1, -1, and so on. Codes of one length are
// consecutive, and each length starts at one past the previous length's last code, doubled. With
// kGreyLenCount's counts, which add up to 256, 0 and +1 get 00 and 01, -1 gets 100 and +2 gets
// 1010.
struct GreyTable {
    uint16_t code[256];  // by symbol rank
    uint8_t len[256];
    int16_t rankValue[256];
    GreyTable() {
        int rank = 0;
        DWORD c = 0;
        for (int l = 1; l <= 12; l++) {
            for (int k = 0; k < kGreyLenCount[l - 1]; k++) {
                code[rank] = static_cast<uint16_t>(c);
                len[rank] = static_cast<uint8_t>(l);
                rank++;
                c++;
            }
            c <<= 1;
        }
        // rankValue undoes Rank: odd ranks are positive, even ranks negative and rank 255 is -128;
        // example, rank 5 is +3 and rank 6 is -3.
        for (int r = 0; r < 256; r++) rankValue[r] = static_cast<int16_t>(r == 0 ? 0 : r == 255 ? -128 : (r & 1) ? (r + 1) / 2 : -(r / 2));
    }
    static int Rank(int v) { return v == 0 ? 0 : v > 0 ? 2 * v - 1 : v == -128 ? 255 : -2 * v; }
};
// Built on first use and shared by every grey encoder and decoder.
const GreyTable& Grey() {
    static const GreyTable t;
    return t;
}

// The coder's own table: indexed by the value as a byte, holding the code
// bit-reversed so that the least-significant-first writer sends it most
// significant bit first.
struct GreyWriteTable {
    uint16_t rev[256];
    uint8_t len[256];
};

// For each byte b, the code of b read as a signed value, bit-reversed within its length. Example:
// 0xFF is -1, rank 2, code 100 of length 3, stored as 001. The writer sends its bit 0 first, so
// the stream reads 1, 0, 0 as ReadGrey expects.
void BuildGreyWriteTable(GreyWriteTable* t) {
    const GreyTable& g = Grey();
    for (int b = 0; b < 256; b++) {
        int v = static_cast<int8_t>(b);
        int r = GreyTable::Rank(v);
        DWORD c = g.code[r], rc = 0;
        for (int i = 0; i < g.len[r]; i++) rc |= ((c >> i) & 1) << (g.len[r] - 1 - i);
        t->rev[b] = static_cast<uint16_t>(rc);
        t->len[b] = g.len[r];
    }
}

// Builds the code one bit at a time, most significant first, and at each length checks whether it
// lies among that length's codes, which start at first; rank counts the symbols of shorter
// lengths. Example: bits 1, 0, 0 give c = 4 at length 3, where first is 4 and one code exists, so
// rank 2, value -1. Fails at the end of the data or after 12 bits.
bool ReadGrey(BitReader* r, int* value) {
    const GreyTable& g = Grey();
    DWORD c = 0;
    int rank = 0;
    DWORD first = 0;
    for (int l = 1; l <= 12; l++) {
        DWORD b;
        if (!r->Bit(&b)) return false;
        c = (c << 1) | b;
        int n = kGreyLenCount[l - 1];
        if (n && c >= first && c < first + n) {
            *value = g.rankValue[rank + (c - first)];
            return true;
        }
        rank += n;
        first = (first + n) << 1;
    }
    return false;
}

// ---- word-at-a-time spans ----
// Blank paper, rows repeated from the row above and runs of one byte make up
// most of a page; the coders measure such stretches eight bytes at a time
// and then treat them as the byte-by-byte step would, so the bytes they send
// do not change. Words are read with memcpy: rows start at any address.

using Word = uint64_t;
// Multiplying by a byte value copies it into all eight bytes; 0x5A gives 0x5A5A5A5A5A5A5A5A.
constexpr Word kOnes = ~Word{0} / 0xFF;  // 0x0101...01

// Byte order does not matter to the callers, which only compare words for equality.
inline Word Load(const BYTE* p) {
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// How many of the n bytes at p equal v.
DWORD ValueSpan(const BYTE* p, DWORD n, BYTE v) {
    // Compares whole words while they match, then goes byte by byte, which also finds where inside
    // the first mismatching word the span ends. Example: with n = 20 and only p[13] different, the
    // first word matches, the second does not, and the byte loop stops at 13.
    const Word pat = kOnes * v;
    DWORD i = 0;
    while (i + sizeof(Word) <= n && Load(p + i) == pat) i += sizeof(Word);
    while (i < n && p[i] == v) i++;
    return i;
}

// How many of the n bytes at a equal those at b.
DWORD SameSpan(const BYTE* a, const BYTE* b, DWORD n) {
    // Same word-then-byte scheme as ValueSpan, comparing the two ranges with each other.
    DWORD i = 0;
    while (i + sizeof(Word) <= n && Load(a + i) == Load(b + i)) i += sizeof(Word);
    while (i < n && a[i] == b[i]) i++;
    return i;
}

// How many of the n bytes at a, and of those at b, all equal v.
DWORD ValueSpan2(const BYTE* a, const BYTE* b, DWORD n, BYTE v) {
    // The OR of both XORs with the pattern is zero only when every byte of both words is v.
    const Word pat = kOnes * v;
    DWORD i = 0;
    while (i + sizeof(Word) <= n && ((Load(a + i) ^ pat) | (Load(b + i) ^ pat)) == 0) i += sizeof(Word);
    while (i < n && a[i] == v && b[i] == v) i++;
    return i;
}

// Saturates AC coefficients to a signed byte so that each has a grey code; larger ones come back
// as the clamped value.
inline int Clamp8(int v) { return v < -128 ? -128 : v > 127 ? 127 : v; }
// Keeps the low 8 bits as a signed value, and adding modulo 256 undoes a difference coded this way
// exactly. Example: pixel 10 after pixel 250 gives 10 - 250 = -240, sent as 16, and (250 + 16) &
// 0xFF = 10.
inline int Wrap8(int v) { return static_cast<int8_t>(static_cast<BYTE>(v)); }

// sft0 is each coefficient's right shift and sft1 half its step, for rounding. The base 4 removes
// the transform's gain of 16, so the DC coefficient comes out as the rounded block mean. The
// coarse mode shifts every AC coefficient one more; example, coefficient 15 in coarse mode shifts
// by 8 with 128 added.
void QuantShifts(int mode, int16_t* sft0, int16_t* sft1) {
    static const int16_t base[16] = {0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
    for (int i = 0; i < 16; i++) {
        sft0[i] = static_cast<int16_t>(base[i] + (mode == NV_DST_TRANSFORM_COARSE && i > 0 ? 1 : 0) + 4);
        sft1[i] = static_cast<int16_t>(1 << (sft0[i] - 1));
    }
}

// Coefficient order: row combination (s, d, t, u) of column value (S, D, T, U).
const uint8_t kZig[16][2] = {{0, 0}, {1, 0}, {0, 1}, {2, 0}, {0, 2}, {1, 1}, {3, 0}, {0, 3},
                             {1, 2}, {2, 1}, {3, 1}, {1, 3}, {2, 2}, {3, 2}, {2, 3}, {3, 3}};


// The quantised coefficients of the 4 x 4 blocks of a strip of four work
// rows, coefficient i of block bx at out[i * blocks + bx]: the rows'
// (S, D, T, U), combined down the columns the same way, in coefficient
// order, rounded and shifted. Coefficients lie within +-16 x 255 before
// the shift, so 16 bits hold them.
void TransformStrip(const BYTE* work, DWORD wrow, DWORD blocks, const int16_t* sft0, const int16_t* sft1,
                    int16_t* out, int16_t* rowt) {
    // Each row's (S, D, T, U) per block: rowt[(4 r + k) * blocks + bx].
    for (int r = 0; r < 4; r++) {
        // Row r of the strip; the pixels of block bx are q[4 bx] to q[4 bx + 3].
        const BYTE* q = work + r * wrow;
        int16_t* S = rowt + (4 * r) * blocks;
        int16_t* D = S + blocks;
        int16_t* T = D + blocks;
        int16_t* U = T + blocks;
        for (DWORD bx = 0; bx < blocks; bx++) {
            // S sums the block's four pixels, and D, T and U apply the other three +-1 patterns,
            // the same ones the decoder's inverse uses; each lies within +-4 x 255.
            const int16_t a = q[4 * bx], b = q[4 * bx + 1], c = q[4 * bx + 2], d = q[4 * bx + 3];
            S[bx] = static_cast<int16_t>(a + b + c + d);
            D[bx] = static_cast<int16_t>((a + b) - (c + d));
            T[bx] = static_cast<int16_t>((a - b) - (c - d));
            U[bx] = static_cast<int16_t>((a - b) + (c - d));
        }
    }
    // Down the columns, the four row combinations of each column value,
    // each coefficient rounded, shifted and stored in its own run of
    // blocks. All within 16 bits: sums up to 16 x 255 and rounding < 2^7.
    int order[4][4];  // coefficient number of (row combination, column value)
    // order inverts kZig, so each (row combination, column value) pair finds the coefficient
    // number that places it in out and picks its shift.
    for (int i = 0; i < 16; i++) order[kZig[i][0]][kZig[i][1]] = i;
    for (int c = 0; c < 4; c++) {
        const int16_t* x0 = rowt + (0 * 4 + c) * blocks;
        const int16_t* x1 = rowt + (1 * 4 + c) * blocks;
        const int16_t* x2 = rowt + (2 * 4 + c) * blocks;
        const int16_t* x3 = rowt + (3 * 4 + c) * blocks;
        int16_t* o[4];
        int16_t round[4];
        int shift[4];
        for (int rc = 0; rc < 4; rc++) {
            const int i = order[rc][c];
            o[rc] = out + static_cast<size_t>(i) * blocks;
            round[rc] = sft1[i];
            shift[rc] = sft0[i];
        }
        int16_t* o0 = o[0];
        int16_t* o1 = o[1];
        int16_t* o2 = o[2];
        int16_t* o3 = o[3];
        for (DWORD bx = 0; bx < blocks; bx++) {
            const int16_t a = x0[bx], b = x1[bx], cc = x2[bx], d = x3[bx];
            // The sum is narrowed to 16 bits before the shift and still fits: at most 16 x 255 =
            // 4080 plus a rounding term of at most 128.
            o0[bx] = static_cast<int16_t>(static_cast<int16_t>(a + b + cc + d + round[0]) >> shift[0]);
            o1[bx] = static_cast<int16_t>(static_cast<int16_t>(a + b - cc - d + round[1]) >> shift[1]);
            o2[bx] = static_cast<int16_t>(static_cast<int16_t>(a - b - cc + d + round[2]) >> shift[2]);
            o3[bx] = static_cast<int16_t>(static_cast<int16_t>(a - b + cc - d + round[3]) >> shift[3]);
        }
    }
}

}  // namespace

// Flips every bit, so an inverted grey pixel p becomes 255 - p.
void _MyLineImageInvert(BYTE* bytes, DWORD n) {
    for (DWORD i = 0; i < n; i++) bytes[i] = static_cast<BYTE>(~bytes[i]);
}

// ---------------------------------------------------------------- mode 3

DWORD NVEncodeMode3(const NVBITIMAGE& img, NVBYTESINK* sink) {
    // With no sink the bytes go to a local NVBYTESINK and only their number is returned.
    NVBYTESINK counter;
    NVBYTESINK* o = sink ? sink : &counter;
    // The sink may already hold bytes; the result counts only those this call adds.
    const DWORD start = o->cb;
    const DWORD rw = img.RowBytes();
    if (rw == 0 || img.height == 0) return 0;
    const bool spans = !g_NVRasterBytewise;
    // The complement of the first byte differs from it, so the first byte opens a new run instead
    // of extending one.
    BYTE prev = static_cast<BYTE>(~img.bits[0]);
    // r is the length of the current run; runs continue across row ends, since the rows form one
    // byte stream.
    DWORD r = 0;
    for (DWORD y = 0; y < img.height; y++) {
        const BYTE* row = img.Row(y);
        for (DWORD x = 0; x < rw; x++) {
            const BYTE b = row[x];
            // A byte is sent, a second equal byte is sent too, and then a count byte gives the
            // further copies (0 to 255), so one run covers at most 257 bytes. Once r is 2 the
            // count is pending and copies only raise it. n stays within the row and within 257 -
            // r, and is at least 1 because b equals prev.
            if (spans && b == prev && r >= 2 && r < 257) {
                // Inside a run each further copy only lengthens it, up to
                // the longest run one count byte holds.
                const DWORD n = ValueSpan(row + x, std::min(rw - x, 257 - r), b);
                r += n;
                x += n - 1;
                continue;
            }
            if (b != prev) {
                // A new value closes a run of two or more with its count; a single byte needs
                // none.
                if (r >= 2) o->Put(static_cast<BYTE>(r - 2));
                r = 1;
            } else if (r >= 257) {
                o->Put(static_cast<BYTE>(r - 2));
                r = 1;
            } else {
                r++;
            }
            // The first two bytes of a run go out literally; example, A A A A B becomes A A 2 B.
            if (r <= 2) o->Put(b);
            prev = b;
        }
    }
    // The last run's count, if it has one, ends the stream.
    if (r >= 2) o->Put(static_cast<BYTE>(r - 2));
    return o->cb - start;
}

// Rebuilds (width + 7) / 8 bytes per row as one stream: after two equal bytes a count byte gives
// the further copies, and the pair rule restarts after each count. Fails when data end early or a
// count overruns the image, and succeeds only when every byte is used.
bool NVDecodeMode3(const BYTE* data, size_t cb, DWORD width, DWORD height, std::vector<BYTE>* rows) {
    const size_t total = static_cast<size_t>((width + 7) / 8) * height;
    rows->clear();
    rows->reserve(total);
    size_t i = 0;
    bool havePrev = false;
    BYTE prev = 0;
    while (rows->size() < total) {
        if (i >= cb) return false;
        const BYTE b = data[i++];
        rows->push_back(b);
        if (havePrev && b == prev) {
            if (i >= cb) return false;
            const DWORD n = data[i++];
            if (rows->size() + n > total) return false;
            rows->insert(rows->end(), n, b);
            havePrev = false;
        } else {
            prev = b;
            havePrev = true;
        }
    }
    return i == cb;
}

// ---------------------------------------------------------------- mode 4

void _OutRasterData(NVBYTESINK* o, BYTE control, DWORD count, int value) {
    // A control byte holds the kind in its top two bits and the count in the low six. From 63 on,
    // the low bits are 63 and bytes of 255 follow until one below 255 ends the sum. Example: a
    // repeat of 400 is 0xFF, 255, 82, then the byte. value is sent only when not negative.
    if (count < 63) {
        o->Put(static_cast<BYTE>(control | count));
    } else {
        o->Put(static_cast<BYTE>(control | 63));
        DWORD rest = count - 63;
        while (rest >= 255) {
            o->Put(255);
            rest -= 255;
        }
        o->Put(static_cast<BYTE>(rest));
    }
    if (value >= 0) o->Put(static_cast<BYTE>(value));
}

// Each row is a sequence of control bytes. 0x80 alone ends the row and copies the rest from above
// (zeros in the first row), and 0x80 with a count copies that many bytes from above. 0xC0 with a
// count and a byte repeats the byte. A byte below 0x80 starts a literal group of up to 8 bytes:
// the first is sent, and each of the next seven is sent when its bit 0..6 is set, otherwise copied
// from above.
DWORD NVEncodeMode4(const NVBITIMAGE& img, NVBYTESINK* sink) {
    NVBYTESINK counter;
    NVBYTESINK* o = sink ? sink : &counter;
    const DWORD start = o->cb;
    const DWORD rw = img.RowBytes();
    enum { NONE = 0, SAME = 0x80, REP = 0xC0 };
    const bool spans = !g_NVRasterBytewise;
    for (DWORD y = 0; y < img.height; y++) {
        const BYTE* row = img.Row(y);
        const BYTE* above = y ? img.Row(y - 1) : nullptr;
        // state is the kind of run counted in run, and inLit marks an open literal group. pending
        // marks bytes that equal the row above and also repeat; their kind waits for the first
        // byte after them.
        int state = NONE;
        bool inLit = false, pending = false;
        DWORD run = 0;
        BYTE ctrl = 0, mask = 0, lits[8];
        int nlit = 0;
        auto sendLit = [&]() {
            o->Put(ctrl);
            for (int k = 0; k < nlit; k++) o->Put(lits[k]);
            inLit = false;
        };
        for (DWORD i = 0; i < rw; i++) {
            const BYTE b = row[i];
            // Stretches where the step below only lengthens the current run
            // are measured a word at a time and taken whole.
            if (spans && !inLit && state == SAME && above[i] == b) {
                // Each byte equal to the one above extends the same-as-above run.
                const DWORD n = SameSpan(row + i, above + i, rw - i);
                run += n;
                i += n - 1;
                continue;
            }
            // The span stops one short, so the run's last copy reaches the step with a different
            // next byte and closes the run. Example: in state REP with A A A A B left, n = 4 adds
            // 3 to run and the fourth A goes out as the run's last copy.
            if (spans && !inLit && state == REP) {
                // Each copy followed by another extends the repeat run; the
                // last copy goes through the step, which ends the run.
                const DWORD n = ValueSpan(row + i, rw - i, b);
                if (n >= 2) {
                    run += n - 1;
                    i += n - 2;
                    continue;
                }
            }
            // The span counts all but the last of the n bytes, as the byte step would when marking
            // each pending; the last goes through the step.
            if (spans && !inLit && state == NONE && above && above[i] == b && i + 1 < rw && row[i + 1] == b) {
                // Same as above and repeated: the decision waits for the
                // bytes after, while both rows hold b.
                const DWORD n = ValueSpan2(row + i, above + i, rw - i, b);
                if (n >= 2) {
                    run += n - 1;
                    pending = true;
                    i += n - 2;
                    continue;
                }
            }
            // kind is SAME when the byte equals the one above and NONE otherwise; REP is chosen
            // below.
            int kind = (above && above[i] == b) ? SAME : NONE;
            // Inside a literal group each byte takes one flag bit: set, with the byte sent, when
            // it differs from above; clear when it is copied. The group goes out once seven flags
            // are used, after eight bytes.
            if (inLit) {
                if (kind == NONE) {
                    ctrl |= mask;
                    lits[nlit++] = b;
                }
                mask = static_cast<BYTE>(mask << 1);
                if (mask == 0x80) sendLit();
                continue;
            }
            // A byte followed by an equal one starts or extends a repeat, except while a
            // same-as-above run continues, which takes precedence.
            if (i + 1 < rw && row[i + 1] == b && !(state == SAME && kind == SAME)) {
                if (state == REP) {
                    kind = REP;
                } else if (kind == SAME) {
                    // Same as above and repeated: decided by the bytes after.
                    run++;
                    pending = true;
                    continue;
                } else {
                    kind = REP;
                }
            }
            // Pending bytes join a run of the current byte's kind when there is one; only before a
            // literal do they go out on their own as a same-as-above run.
            if (pending) {
                if (kind == NONE) {
                    _OutRasterData(o, SAME, run, -1);
                    run = 0;
                }
                pending = false;
            } else if (state != NONE && state != kind) {
                if (state == SAME) {
                    _OutRasterData(o, SAME, run, -1);
                    run = 0;
                } else {
                    // b is the repeat run's last copy.
                    _OutRasterData(o, REP, run + 1, b);
                    run = 0;
                    state = NONE;
                    continue;
                }
            }
            state = kind;
            if (kind == NONE) {
                inLit = true;
                ctrl = 0;
                mask = 1;
                lits[0] = b;
                nlit = 1;
            } else {
                run++;
            }
        }
        if (inLit) sendLit();
        // Every row ends with 0x80, so a same-as-above run or pending stretch still open at the
        // end needs no count of its own.
        o->Put(0x80);
    }
    return o->cb - start;
}

namespace {
// Adds extension bytes until one is below 255; false when the data end first.
bool ReadRun4(const BYTE* d, size_t cb, size_t* i, BYTE c, DWORD* n) {
    *n = c & 0x3F;
    if (*n < 63) return true;
    for (;;) {
        if (*i >= cb) return false;
        const BYTE e = d[(*i)++];
        *n += e;
        if (e < 255) return true;
    }
}
}  // namespace

// Starts from zeroed rows and fills each from its control bytes, treating the row above the first
// row as zeros. Fails on data that end early, runs that pass the row end, or a literal group that
// starts there. Succeeds only when every byte is used.
bool NVDecodeMode4(const BYTE* d, size_t cb, DWORD width, DWORD height, std::vector<BYTE>* rows) {
    const DWORD rw = (width + 7) / 8;
    rows->assign(static_cast<size_t>(rw) * height, 0);
    size_t i = 0;
    for (DWORD y = 0; y < height; y++) {
        BYTE* row = rows->data() + static_cast<size_t>(y) * rw;
        const BYTE* above = y ? row - rw : nullptr;
        auto up = [&](DWORD x) -> BYTE { return above ? above[x] : 0; };
        DWORD x = 0;
        for (;;) {
            if (i >= cb) return false;
            const BYTE c = d[i++];
            if (c == 0x80) {
                for (; x < rw; x++) row[x] = up(x);
                break;
            }
            if (c & 0x80) {
                DWORD n;
                if (!ReadRun4(d, cb, &i, c, &n) || n > rw - x) return false;
                if ((c & 0xC0) == 0xC0) {
                    if (i >= cb) return false;
                    std::memset(row + x, d[i++], n);
                } else {
                    for (DWORD k = 0; k < n; k++) row[x + k] = up(x + k);
                }
                x += n;
                continue;
            }
            if (x >= rw || i >= cb) return false;
            row[x++] = d[i++];
            for (int bit = 0; bit < 7 && x < rw; bit++, x++) {
                if (c & (1 << bit)) {
                    if (i >= cb) return false;
                    row[x] = d[i++];
                } else {
                    row[x] = up(x);
                }
            }
        }
    }
    return i == cb;
}

// ---------------------------------------------------------------- mode 5

DWORD NVEncodeMode5(const NVBITIMAGE& img, NVBYTESINK* sink) {
    NVBYTESINK counter;
    NVBYTESINK* o = sink ? sink : &counter;
    const DWORD start = o->cb;
    BitWriter w(o);
    const DWORD rw = img.RowBytes();
    if (rw == 0) return 0;
    // The 16-entry cache of literal bytes starts as 0..15 in coder and decoder alike. Each byte
    // sent in full replaces the entry at repl, round-robin, and the cache persists across rows.
    BYTE cache[16];
    for (int k = 0; k < 16; k++) cache[k] = static_cast<BYTE>(k);
    int repl = 0;
    // Class codes read as bit sequences: 1 0 for class 0 (same as above), and 1 1 0, 1 1 1 0 and 1
    // 1 1 1 for one, two and three bytes back. Literals start with 0 0 and a 4-bit cache index, or
    // 0 1 and the byte in 8 bits.
    static const DWORD classCode[4] = {1, 3, 7, 15};
    static const int classLen[4] = {2, 3, 4, 4};
    const bool spans = !g_NVRasterBytewise;
    for (DWORD y = 0; y < img.height; y++) {
        const BYTE* row = img.Row(y);
        const BYTE* above = y ? img.Row(y - 1) : nullptr;
        BYTE p1, p2, p3;
        p1 = p2 = p3 = RowSeed5(row, rw);
        // cur is the class of the open run and run its length; both restart with each row, so runs
        // never cross rows.
        int cur = -1;
        DWORD run = 0;
        for (DWORD x = 0; x < rw; x++) {
            if (spans && cur == 0 && x + sizeof(Word) <= rw &&
                Load(row + x) == (above ? Load(above + x) : 0)) {
                // A run of bytes equal to the row above (white above the
                // first row) only grows; the last three bytes seen follow it.
                // Taken only from a whole matching word: halftones make
                // short runs that the byte step handles faster.
                const DWORD n = above ? SameSpan(row + x, above + x, rw - x) : ValueSpan(row + x, rw - x, 0);
                if (n > 0) {
                    run += n;
                    // Only the span's last three bytes can still be matched, so only they pass
                    // through p1..p3.
                    for (DWORD k = n > 3 ? n - 3 : 0; k < n; k++) {
                        p3 = p2;
                        p2 = p1;
                        p1 = row[x + k];
                    }
                    x += n - 1;
                    continue;
                }
            }
            const BYTE b = row[x];
            int cls;
            // The first matching class wins: same as above comes before the nearest earlier byte.
            if (b == (above ? above[x] : 0)) cls = 0;
            else if (b == p1) cls = 1;
            else if (b == p2) cls = 2;
            else if (b == p3) cls = 3;
            else cls = -1;
            // A class code is followed by its run length once the run ends; literals go one byte
            // at a time and never form a run.
            if (cls >= 0 && cls == cur) {
                run++;
            } else {
                if (run > 0) SendLengthCompress5(&w, run);
                run = 0;
                cur = cls;
                if (cls >= 0) {
                    EncodeCompress5(&w, classCode[cls], classLen[cls]);
                    run = 1;
                } else {
                    const BYTE* hit = std::find(cache, cache + 16, b);
                    if (hit != cache + 16) {
                        EncodeCompress5(&w, 0, 2);
                        EncodeCompress5(&w, static_cast<DWORD>(hit - cache), 4);
                    } else {
                        EncodeCompress5(&w, 2, 2);
                        EncodeCompress5(&w, b, 8);
                        cache[repl] = b;
                        repl = (repl + 1) & 15;
                    }
                }
            }
            p3 = p2;
            p2 = p1;
            p1 = b;
        }
        if (run > 0) {
            // A row-end run of 127 or more would need a second 7-bit piece, while the escape with
            // piece 0 means the rest of the row in 11 bits.
            if (run <= 126) {
                SendLengthCompress5(&w, run);
            } else {
                EncodeCompress5(&w, 7, 4);
                EncodeCompress5(&w, 0, 7);
            }
        }
    }
    w.Flush();
    return o->cb - start;
}

// Decodes class codes with their lengths, and literal bytes, until each row is full. Fails when a
// bit is missing, a length is 0 or passes the row end, or a class points before the row start.
// Succeeds only when the data end in the byte holding the last bit read.
bool NVDecodeMode5(const BYTE* d, size_t cb, DWORD width, DWORD height, std::vector<BYTE>* rows) {
    const DWORD rw = (width + 7) / 8;
    rows->assign(static_cast<size_t>(rw) * height, 0);
    BitReader r{d, cb};
    BYTE cache[16];
    for (int k = 0; k < 16; k++) cache[k] = static_cast<BYTE>(k);
    int repl = 0;
    for (DWORD y = 0; y < height; y++) {
        BYTE* row = rows->data() + static_cast<size_t>(y) * rw;
        const BYTE* above = y ? row - rw : nullptr;
        DWORD x = 0;
        while (x < rw) {
            DWORD b0, b1;
            if (!r.Bit(&b0) || !r.Bit(&b1)) return false;
            if (!b0) {
                DWORD v;
                if (b1 == 0) {
                    if (!r.Get(4, &v)) return false;
                    row[x++] = cache[v];
                } else {
                    if (!r.Get(8, &v)) return false;
                    row[x++] = static_cast<BYTE>(v);
                    cache[repl] = static_cast<BYTE>(v);
                    repl = (repl + 1) & 15;
                }
                continue;
            }
            int cls = 0;
            if (b1) {
                DWORD b;
                cls = 1;
                while (cls < 3) {
                    if (!r.Bit(&b)) return false;
                    if (!b) break;
                    cls++;
                }
            }
            DWORD n;
            if (!ReadLength5(&r, rw - x, &n) || n == 0 || n > rw - x || (cls > 0 && x < static_cast<DWORD>(cls)))
                return false;
            for (DWORD k = 0; k < n; k++, x++) row[x] = cls == 0 ? (above ? above[x] : 0) : row[x - cls];
        }
    }
    return (r.pos + 7) / 8 == cb;
}

// ---------------------------------------------------------------- grey bands

void NVGreyCode(int value, DWORD* code, int* len) {
    // Wraps the value to a signed byte first, so 255 and -1 share a code; code holds it most
    // significant bit first. Example: -1 gives code 4 (100) of length 3.
    const GreyTable& g = Grey();
    const int r = GreyTable::Rank(Wrap8(value));
    *code = g.code[r];
    *len = g.len[r];
}

namespace {

// Copies stride bytes per row to the same place in out, padding bytes included.
void CopyUncompressed(const BYTE* src, BYTE* out, WORD rows, DWORD stride, int invert) {
    for (DWORD y = 0; y < rows; y++) {
        std::memcpy(out + y * stride, src + y * stride, stride);
        if (invert) _MyLineImageInvert(out + y * stride, stride);
    }
}

}  // namespace

// Returns NV_DST_FAIL, writing nothing, when stride is less than width or out cannot hold rows x
// stride bytes. Returns 0 when the band is empty or was copied uncompressed into out, and the
// number of coded bytes otherwise.
DWORD DSTBand(const BYTE* src, BYTE* out, DWORD cbOut, WORD width, WORD rows, DWORD stride, int mode, int invert) {
    const DWORD cbRaw = static_cast<DWORD>(rows) * stride;
    if (stride < width || cbOut < cbRaw) return NV_DST_FAIL;
    if (width == 0 || rows == 0) return 0;
    // Work rows of their own, wide enough for the row widened to a
    // multiple of 4 pixels.
    const DWORD wrow = std::max<DWORD>(stride, (width + 3u) & ~3u);
    BYTE* work = g_NVDstFailAlloc ? nullptr : static_cast<BYTE*>(std::calloc(5, wrow));
    GreyWriteTable* table = g_NVDstFailAlloc ? nullptr : static_cast<GreyWriteTable*>(std::malloc(sizeof(GreyWriteTable)));
    if (!work || !table) {
        // Without the coder the band still goes out, uncompressed.
        std::free(work);
        std::free(table);
        CopyUncompressed(src, out, rows, stride, invert);
        return 0;
    }
    BuildGreyWriteTable(table);
    NVBYTESINK sink;
    sink.buf = out;
    sink.cbBuf = cbOut;
    BitWriter w(&sink);
    // The table is indexed by the value's low byte, so negative values find the code of their
    // signed-byte reading; code(-1) uses entry 255.
    auto code = [&](int v) {
        const BYTE b = static_cast<BYTE>(v);
        w.Put(table->rev[b], table->len[b]);
    };
    // Fills the widening with copies of the last pixel, so the last block's extra columns repeat
    // it; inversion covers the whole widened row.
    auto loadRow = [&](BYTE* dst, const BYTE* s) {
        std::memcpy(dst, s, width);
        for (DWORD x = width; x < wrow; x++) dst[x] = s[width - 1];
        if (invert) _MyLineImageInvert(dst, wrow);
    };
    bool coded = true;
    if (mode == NV_DST_DIFFERENCE) {
        // Difference mode codes each pixel as the wrapped difference from the pixel to its left, 0
        // before the first; the overflow check comes between rows.
        for (DWORD y = 0; y < rows && !sink.fOverflow; y++) {
            loadRow(work, src + y * stride);
            int prev = 0;
            for (DWORD x = 0; x < width; x++) {
                code(Wrap8(work[x] - prev));
                prev = work[x];
            }
        }
        w.Flush();
        // The coded form is kept only when it fits and is smaller than width x rows bytes.
        coded = !sink.fOverflow && sink.cb < static_cast<DWORD>(width) * rows;
    } else {
        int16_t sft0[16], sft1[16];
        QuantShifts(mode, sft0, sft1);
        const DWORD blocks = wrow / 4 >= (width + 3u) / 4 ? (width + 3u) / 4 : wrow / 4;
        std::vector<int16_t> coefs(static_cast<size_t>(blocks) * 16), rowt(static_cast<size_t>(blocks) * 16);
        for (DWORD y0 = 0; y0 < rows && !sink.fOverflow; y0 += 4) {
            for (DWORD k = 0; k < 4; k++) {
                BYTE* dst = work + k * wrow;
                // Rows past the band's end repeat the last loaded work row; example, 6 rows give a
                // second strip of rows 4, 5, 5, 5.
                if (y0 + k < rows) loadRow(dst, src + (y0 + k) * stride);
                else std::memcpy(dst, dst - wrow, wrow);  // already loaded (and inverted)
            }
            // The strip's transform first, every block at once (a loop the
            // compiler vectorises), then its coding block by block.
            TransformStrip(work, wrow, blocks, sft0, sft1, coefs.data(), rowt.data());
            // The DC value and the coefficient count are coded as differences from the previous
            // block and restart with each strip, as the decoder's do.
            int prevDC = 0, prevN = 0;
            for (DWORD bx = 0; bx < blocks; bx++) {
                int v[16];
                for (int i = 0; i < 16; i++) v[i] = coefs[static_cast<size_t>(i) * blocks + bx];
                // n counts the coefficients up to the last nonzero one; the DC coefficient is
                // always sent, so n is at least 1.
                int n = 1;
                for (int i = 15; i >= 1; i--)
                    if (v[i] != 0) {
                        n = i + 1;
                        break;
                    }
                // Each block sends n - prevN (between -15 and 16), then the DC difference wrapped
                // to a signed byte, then n - 1 clamped AC coefficients.
                code(n - prevN);
                code(Wrap8(v[0] - prevDC));
                for (int i = 1; i < n; i++) code(Clamp8(v[i]));
                prevDC = v[0];
                prevN = n;
            }
        }
        w.Flush();
        // Transform modes keep the coded form whenever it fits, whatever its size.
        coded = !sink.fOverflow;
    }
    std::free(work);
    std::free(table);
    // On failure out is overwritten with the uncompressed band.
    if (!coded) {
        CopyUncompressed(src, out, rows, stride, invert);
        return 0;
    }
    return sink.cb;
}

// Undoes DSTBand's coding into width x rows pixels with no row padding, applying the same
// inversion. Fails when a code is missing or a coefficient count leaves 1..16. Succeeds only when
// the data end in the byte holding the last bit read.
bool NVDecodeGreyBand(const BYTE* data, size_t cb, DWORD width, DWORD rows, int mode, int invert,
                      std::vector<BYTE>* pixels) {
    pixels->assign(static_cast<size_t>(width) * rows, 0);
    BitReader r{data, cb};
    if (mode == NV_DST_DIFFERENCE) {
        for (DWORD y = 0; y < rows; y++) {
            int prev = 0;
            for (DWORD x = 0; x < width; x++) {
                int d;
                if (!ReadGrey(&r, &d)) return false;
                // Adding the wrapped difference modulo 256 gives the pixel back exactly.
                prev = (prev + d) & 0xFF;
                (*pixels)[y * width + x] = static_cast<BYTE>(invert ? 255 - prev : prev);
            }
        }
        return (r.pos + 7) / 8 == cb;
    }
    int16_t sft0[16], sft1[16];
    QuantShifts(mode, sft0, sft1);
    const DWORD blocks = (width + 3) / 4;
    for (DWORD y0 = 0; y0 < rows; y0 += 4) {
        int prevDC = 0, prevN = 0;
        for (DWORD bx = 0; bx < blocks; bx++) {
            int dn, v[16] = {};
            if (!ReadGrey(&r, &dn)) return false;
            const int n = prevN + dn;
            if (n < 1 || n > 16) return false;
            int dc;
            if (!ReadGrey(&r, &dc)) return false;
            v[0] = prevDC + dc;
            // The encoder wraps the difference to a signed byte; the true
            // average lies in 0..255 << 4 >> 4 = 0..255.
            while (v[0] < 0) v[0] += 256;
            while (v[0] > 255) v[0] -= 256;
            for (int i = 1; i < n; i++)
                if (!ReadGrey(&r, &v[i])) return false;
            prevDC = v[0];
            prevN = n;
            int coef[4][4] = {};
            // Each coefficient is scaled back by its shift; the rounding lost in the encoder's
            // shift stays lost.
            for (int i = 0; i < 16; i++) coef[kZig[i][0]][kZig[i][1]] = v[i] * (1 << sft0[i]);
            // Inverse: the four sign patterns are orthogonal, each of norm 4.
            int col[4][4];
            for (int c = 0; c < 4; c++) {
                const int x[4] = {coef[0][c], coef[1][c], coef[2][c], coef[3][c]};
                col[0][c] = x[0] + x[1] + x[2] + x[3];
                col[1][c] = x[0] + x[1] - x[2] - x[3];
                col[2][c] = x[0] - x[1] - x[2] + x[3];
                col[3][c] = x[0] - x[1] + x[2] - x[3];
            }
            for (int rr = 0; rr < 4; rr++) {
                const int S = col[rr][0], D = col[rr][1], T = col[rr][2], U = col[rr][3];
                const int q[4] = {S + D + T + U, S + D - T - U, S - D - T + U, S - D + T - U};
                for (int k = 0; k < 4; k++) {
                    const DWORD x = bx * 4 + k, y = y0 + rr;
                    // Positions beyond the band's width or rows are padding and are dropped.
                    if (x >= width || y >= rows) continue;
                    // The inverse gives 16 times the pixel. Example: a flat block of 100 codes
                    // only DC 1600 >> 4 = 100, which decodes to 1600 at every position, and (1600
                    // + 8) >> 4 = 100.
                    int p = (q[k] + 8) >> 4;  // each direction divides by 4
                    p = p < 0 ? 0 : p > 255 ? 255 : p;
                    (*pixels)[y * width + x] = static_cast<BYTE>(invert ? 255 - p : p);
                }
            }
        }
    }
    return (r.pos + 7) / 8 == cb;
}
