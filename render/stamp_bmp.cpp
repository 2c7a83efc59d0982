// Decoding of stamp BMP files into a 40-byte-header bitmap and its grey rows.
#include "stamp_bmp.h"
#include "common/bmp_header.h"
#include "common/defaults.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The BMP file header before the bitmap header; the decoder needs it plus four more bytes to read
// the header size.
constexpr size_t kFileHeader = 14;
constexpr size_t kInfoHeader = 40;

// p[3] is widened to DWORD before the shift so the top byte never shifts into an int's sign bit.
DWORD U32(const BYTE* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<DWORD>(p[3]) << 24; }
WORD U16(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }

// The stamp's bounds on top of the common header checks. The 124-byte
// header extends the 40-byte one like the 108-byte header does (what
// current image tools write by default); its bit-field masks sit where the
// 40-byte header's follow it, and its colour-space fields do not change the
// pixels and are skipped.
constexpr NVBmpRules kStampRules{kStampMaxSide, kStampMaxSide, kStampMaxPixels, TRUE};

// Little-endian stores matching the U32 and U16 reads, used to build the decoded header.
void Put32(BYTE* p, DWORD v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}
void Put16(BYTE* p, WORD v) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}

// Rows are padded to 32 bits: width 3 at 24 bits is 72 bits, rounded to 96, so 12 bytes. The
// product is taken in 64 bits so wide rows cannot wrap.
DWORD RowBytes(LONG width, WORD bits) {
    return static_cast<DWORD>(((static_cast<uint64_t>(bits) * width + 31) & ~31ull) / 8);
}

// A negative height marks top-down rows; sizes use the magnitude while the sign is kept in the
// header.
LONG AbsHeight(LONG h) { return h < 0 ? -h : h; }

// The 40-byte header of the decoded bitmap with its colour table room.
void MakeHeader(NVStampDib* dib, LONG width, LONG height, WORD bits, DWORD colors) {
    // Zero-filled so unset fields stay zero: compression is never written, so the decoded bitmap
    // is always uncompressed even after run-length expansion. Offsets 4, 8, 12, 14, 20 and 32 hold
    // width, height, planes, bit count, image size and colours used.
    dib->header.assign(kInfoHeader + 4 * colors, 0);
    BYTE* h = dib->header.data();
    Put32(h, kInfoHeader);
    Put32(h + 4, static_cast<DWORD>(width));
    Put32(h + 8, static_cast<DWORD>(height));
    Put16(h + 12, 1);
    Put16(h + 14, bits);
    Put32(h + 20, RowBytes(width, bits) * static_cast<DWORD>(AbsHeight(height)));
    Put32(h + 32, colors);
}

// Leaves the bitmap empty so a caller never sees a half-built one; the false converts to a FALSE
// BOOL.
bool Fail(NVStampDib* dib) {
    dib->header.clear();
    dib->bits.clear();
    return false;
}

// The common checks for a header that must be a Windows (not a core) one.
bool WinHeader(const BYTE* bih, size_t size, NVBmpHeader* h) {
    // Rejects the 12-byte core header, which only _LoadOS2Bitmap reads.
    return NVBmpReadInfoHeader(bih, size, kStampRules, h) && h->headerSize != 12;
}

BOOL LoadPlain(const BYTE* bih, size_t size, NVStampDib* dib) {
    NVBmpHeader h;
    if (!WinHeader(bih, size, &h)) return Fail(dib);
    const uint64_t pixels = h.tableOffset + h.tableBytes;
    // The pixel data must fit in what follows the colour table.
    if (h.imageBytes > size - pixels) return Fail(dib);
    MakeHeader(dib, h.width, h.height, h.bitCount, h.colors);
    std::memcpy(dib->header.data() + kInfoHeader, bih + h.tableOffset, static_cast<size_t>(h.tableBytes));
    dib->bits.assign(bih + pixels, bih + pixels + h.imageBytes);
    return TRUE;
}

// Expands into a zeroed buffer of imageBytes, so pixels the runs skip by delta or an early end of
// row stay index 0; the output keeps the source bit count and h.rowBytes as its row stride.
BOOL LoadRle(const BYTE* bih, size_t size, NVStampDib* dib, WORD bits) {
    NVBmpHeader h;
    // Run-length bitmaps are bottom-up only.
    if (!WinHeader(bih, size, &h) || h.bitCount != bits || h.height < 0) return Fail(dib);
    MakeHeader(dib, h.width, h.height, bits, h.colors);
    std::memcpy(dib->header.data() + kInfoHeader, bih + h.tableOffset, static_cast<size_t>(h.tableBytes));
    dib->bits.assign(static_cast<size_t>(h.imageBytes), 0);
    const uint64_t pixels = h.tableOffset + h.tableBytes;
    const BYTE* src = bih + pixels;
    size_t srcSize = size - static_cast<size_t>(pixels);
    BOOL ok = bits == 4 ? _ExpandRLE4(h.width, h.height, src, srcSize, dib->bits.data(), h.rowBytes)
                        : _ExpandRLE8(h.width, h.height, src, srcSize, dib->bits.data(), h.rowBytes);
    return ok ? TRUE : Fail(dib);
}

// Reads count/value pairs: a nonzero count repeats the value count times, alternating high and low
// nibble for 4-bit data, while a zero count is an escape: 0 ends the row, 1 the bitmap, 2 moves by
// the next two bytes, and 3 or more starts an absolute run of that many pixels. y counts stored
// rows from the first one in the data.
BOOL ExpandRle(bool nibbles, LONG width, LONG height, const BYTE* src, size_t n, BYTE* dst,
               DWORD rowBytes) {
    LONG x = 0, y = 0;
    size_t i = 0;
    auto put = [&](LONG px, BYTE v) {
        // Pixels past the right edge are dropped, so a run may overhang the row without writing
        // outside it.
        if (px < 0 || px >= width) return;
        BYTE* row = dst + static_cast<size_t>(y) * rowBytes;
        if (!nibbles) {
            row[px] = v;
        } else if (px & 1) {
            row[px / 2] = static_cast<BYTE>((row[px / 2] & 0xF0) | (v & 0x0F));
        } else {
            row[px / 2] = static_cast<BYTE>((row[px / 2] & 0x0F) | (v << 4));
        }
    };
    while (i + 2 <= n) {
        BYTE count = src[i], value = src[i + 1];
        i += 2;
        if (count) {
            // A run after the last row means the data overruns the bitmap.
            if (y >= height) return FALSE;
            for (LONG k = 0; k < count && x + k < width; ++k)
                put(x + k, nibbles ? static_cast<BYTE>((k & 1) ? value & 0x0F : value >> 4) : value);
            x += count;
            continue;
        }
        if (value == 0) {  // end of row
            x = 0;
            // An end-of-row on the last row finishes the bitmap even without an end-of-bitmap
            // mark.
            if (++y >= height) return TRUE;
        } else if (value == 1) {  // end of bitmap
            return TRUE;
        } else if (value == 2) {  // delta
            if (i + 2 > n) return FALSE;
            x += src[i];
            y += src[i + 1];
            i += 2;
            // A move that lands past the width or the last row is refused.
            if (x >= width || y >= height) return FALSE;
        } else {  // absolute run
            // Nibble runs take half a byte per pixel rounded up, and the run is padded to an even
            // byte count: five nibbles read three bytes and skip one more.
            size_t bytes = nibbles ? (value + 1u) / 2 : value;
            if (i + bytes > n || y >= height) return FALSE;
            for (LONG k = 0; k < value; ++k) {
                BYTE v = nibbles ? static_cast<BYTE>((k & 1) ? src[i + k / 2] & 0x0F : src[i + k / 2] >> 4)
                                 : src[i + k];
                if (x + k < width) put(x + k, v);
            }
            x += value;
            i += bytes + (bytes & 1);
        }
    }
    // The data ended before the end-of-bitmap mark.
    return FALSE;
}

// shift is the lowest set bit of a channel mask and max the mask shifted down, so 0xF800 gives
// shift 11 and max 0x1F.
struct Mask {
    DWORD shift = 0, max = 0;
};
bool MakeMask(DWORD mask, Mask* m) {
    // A zero mask is refused, also because the bit search below would never stop on it.
    if (mask == 0) return false;
    m->shift = 0;
    while (!((mask >> m->shift) & 1)) ++m->shift;
    m->max = mask >> m->shift;
    return true;
}

// Converts 16- and 32-bit pixels to 24-bit rows, blue first, using three channel masks; only
// uncompressed data and bit-field data without a colour table are taken.
BOOL LoadDirect(const BYTE* bih, size_t size, NVStampDib* dib, WORD bits) {
    NVBmpHeader hd;
    if (!WinHeader(bih, size, &hd) || hd.bitCount != bits) return Fail(dib);
    const LONG width = hd.width, height = hd.height;
    Mask r, g, b;
    size_t pixels;
    if (hd.compression == BI_BITFIELDS && hd.colors == 0) {
        // The three masks follow a 40-byte header; the longer headers hold
        // them at the same place.
        pixels = static_cast<size_t>(hd.tableOffset);
        // The twelve mask bytes after the 40-byte header must lie inside the data.
        if (size < kInfoHeader + 12) return Fail(dib);
        if (!MakeMask(U32(bih + 40), &r) || !MakeMask(U32(bih + 44), &g) || !MakeMask(U32(bih + 48), &b))
            return Fail(dib);
    } else if (hd.compression == BI_RGB) {
        // Without masks, 16 bits are read as 5 bits a channel and 32 bits as 8.
        if (bits == 16) r = {10, 31}, g = {5, 31}, b = {0, 31};
        else r = {16, 255}, g = {8, 255}, b = {0, 255};
        pixels = static_cast<size_t>(hd.tableOffset + hd.tableBytes);
    } else {
        return Fail(dib);
    }
    // 16-bit rows are padded to four bytes, so width 3 takes 8 bytes; 32-bit rows are already
    // whole words.
    DWORD srcRow = bits == 16 ? ((2u * width + 3) & ~3u) : 4u * width;
    LONG h = AbsHeight(height);
    if (static_cast<uint64_t>(srcRow) * h > size - pixels) return Fail(dib);
    // No colour table, and the height keeps its sign so row order stays as stored.
    MakeHeader(dib, width, height, 24, 0);
    DWORD dstRow = RowBytes(width, 24);
    dib->bits.assign(static_cast<size_t>(dstRow) * h, 0);
    auto conv = [](DWORD p, const Mask& m) {
        // Scales a channel to 0..255: a 5-bit 31 becomes 255 and 16 becomes 16 * 255 / 31 = 131.
        return static_cast<BYTE>(static_cast<uint64_t>((p >> m.shift) & m.max) * 255 / m.max);
    };
    for (LONG y = 0; y < h; ++y) {
        const BYTE* s = bih + pixels + static_cast<size_t>(y) * srcRow;
        BYTE* d = dib->bits.data() + static_cast<size_t>(y) * dstRow;
        for (LONG x = 0; x < width; ++x) {
            DWORD p = bits == 16 ? U16(s + 2 * x) : U32(s + 4 * x);
            d[3 * x] = conv(p, b);
            d[3 * x + 1] = conv(p, g);
            d[3 * x + 2] = conv(p, r);
        }
    }
    return TRUE;
}

}  // namespace

// These read the decoded header, so they need a bitmap that decoded; the height keeps its sign.
LONG NVDibWidth(const NVStampDib& dib) { return static_cast<LONG>(U32(dib.header.data() + 4)); }
LONG NVDibHeight(const NVStampDib& dib) { return static_cast<LONG>(U32(dib.header.data() + 8)); }
WORD NVDibBitCount(const NVStampDib& dib) { return U16(dib.header.data() + 14); }
DWORD NVDibColors(const NVStampDib& dib) { return U32(dib.header.data() + 32); }
DWORD NVDibRowBytes(const NVStampDib& dib) { return RowBytes(NVDibWidth(dib), NVDibBitCount(dib)); }

BOOL _ExpandRLE4(LONG width, LONG height, const BYTE* src, size_t srcSize, BYTE* dst, DWORD rowBytes) {
    return ExpandRle(true, width, height, src, srcSize, dst, rowBytes);
}
BOOL _ExpandRLE8(LONG width, LONG height, const BYTE* src, size_t srcSize, BYTE* dst, DWORD rowBytes) {
    return ExpandRle(false, width, height, src, srcSize, dst, rowBytes);
}

BOOL _LoadRLE4(const BYTE* bih, size_t size, NVStampDib* dib) { return LoadRle(bih, size, dib, 4); }
BOOL _LoadRLE8(const BYTE* bih, size_t size, NVStampDib* dib) { return LoadRle(bih, size, dib, 8); }
BOOL _Load16BPP(const BYTE* bih, size_t size, NVStampDib* dib) { return LoadDirect(bih, size, dib, 16); }
BOOL _Load32BPP(const BYTE* bih, size_t size, NVStampDib* dib) { return LoadDirect(bih, size, dib, 32); }

// Picks the loader by bit count and compression: 1 and 24 bits only uncompressed, 4 and 8 bits
// uncompressed or run-length, 16 and 32 bits through LoadDirect, which checks their compression
// itself; any other kind fails.
BOOL _LoadWinBitmap(const BYTE* bih, size_t size, NVStampDib* dib) {
    NVBmpHeader h;
    if (!WinHeader(bih, size, &h)) return Fail(dib);
    switch (h.bitCount) {
    case 1: return h.compression == BI_RGB ? LoadPlain(bih, size, dib) : Fail(dib);
    case 4:
        if (h.compression == BI_RGB) return LoadPlain(bih, size, dib);
        return h.compression == BI_RLE4 ? _LoadRLE4(bih, size, dib) : Fail(dib);
    case 8:
        if (h.compression == BI_RGB) return LoadPlain(bih, size, dib);
        return h.compression == BI_RLE8 ? _LoadRLE8(bih, size, dib) : Fail(dib);
    case 16: return _Load16BPP(bih, size, dib);
    case 24: return h.compression == BI_RGB ? LoadPlain(bih, size, dib) : Fail(dib);
    case 32: return _Load32BPP(bih, size, dib);
    }
    return Fail(dib);
}

BOOL _LoadOS2Bitmap(const BYTE* bch, size_t size, NVStampDib* dib) {
    NVBmpHeader h;
    if (!NVBmpReadInfoHeader(bch, size, kStampRules, &h) || h.headerSize != 12) return Fail(dib);
    const WORD bits = h.bitCount;
    // The core header knows no 16- or 32-bit pixels.
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return Fail(dib);
    if (h.imageBytes > size - h.tableOffset - h.tableBytes) return Fail(dib);
    MakeHeader(dib, h.width, h.height, bits, h.colors);
    // Core colour entries are three bytes; each is widened to four, its fourth byte left zero by
    // MakeHeader.
    for (DWORD c = 0; c < h.colors; ++c) std::memcpy(dib->header.data() + kInfoHeader + 4 * c, bch + 12 + 3 * c, 3);
    const BYTE* bits0 = bch + h.tableOffset + h.tableBytes;
    dib->bits.assign(bits0, bits0 + h.imageBytes);
    return TRUE;
}

// The bitmap is cleared first, so a failure always leaves it empty; bytes past the size the file
// states are ignored.
BOOL NVStampDecodeBmp(const BYTE* file, size_t size, NVStampDib* dib) {
    dib->header.clear();
    dib->bits.clear();
    if (!file || size < kFileHeader + 4 || file[0] != 'B' || file[1] != 'M') return FALSE;
    DWORD fileSize = U32(file + 2);
    // A file shorter than it says it is was cut off.
    if (fileSize == 0 || fileSize > size) return FALSE;
    const BYTE* bih = file + kFileHeader;
    size_t rest = fileSize - kFileHeader;
    // fileSize may be below 18 although size is not; this keeps rest large enough to read the
    // header size.
    if (fileSize < kFileHeader + 4) return FALSE;
    return U32(bih) == 12 ? _LoadOS2Bitmap(bih, rest, dib) : _LoadWinBitmap(bih, rest, dib);
}

// Gives an empty string for a file that decodes, else repeats the checks in order to name the
// first one that fails, ending with a general message for damage found only inside the loaders.
std::string NVStampBmpProblem(const BYTE* file, size_t size) {
    NVStampDib dib;
    if (NVStampDecodeBmp(file, size, &dib)) return {};
    if (!file || size < kFileHeader + 4) return "too short to be a BMP file";
    if (file[0] != 'B' || file[1] != 'M') return "not a BMP file";
    const DWORD fileSize = U32(file + 2);
    char text[120];
    if (fileSize < kFileHeader + 4 || fileSize > size) {
        std::snprintf(text, sizeof text, "cut short: it says it is %lu bytes but holds %zu",
                      static_cast<unsigned long>(fileSize), size);
        return text;
    }
    const BYTE* bih = file + kFileHeader;
    const size_t rest = fileSize - kFileHeader;
    const DWORD headerSize = U32(bih);
    if (headerSize != 12 && headerSize != 40 && headerSize != 108 && headerSize != 124) {
        std::snprintf(text, sizeof text, "a bitmap header of %lu bytes is none of 12, 40, 108 or 124",
                      static_cast<unsigned long>(headerSize));
        return text;
    }
    if (headerSize > rest) return "cut short inside the bitmap header";
    LONG width, height;
    WORD bits;
    DWORD compression = 0;
    if (headerSize == 12) {
        // Core header fields are 16 bits wide, so the height cannot be negative there.
        width = U16(bih + 4), height = U16(bih + 6), bits = U16(bih + 10);
    } else {
        width = static_cast<LONG>(U32(bih + 4)), height = static_cast<LONG>(U32(bih + 8));
        bits = U16(bih + 14), compression = U32(bih + 16);
    }
    // Taken in 64 bits so the most negative LONG height negates without overflow.
    const uint64_t absHeight = height < 0 ? uint64_t(-static_cast<int64_t>(height)) : uint64_t(height);
    if (width <= 0 || height == 0 || width > kStampMaxSide || absHeight > uint64_t(kStampMaxSide) ||
        uint64_t(width) * absHeight > kStampMaxPixels) {
        std::snprintf(text, sizeof text, "%ld x %ld pixels is outside 1 to %ld a side and %lu pixels in all",
                      static_cast<long>(width), static_cast<long>(height), static_cast<long>(kStampMaxSide),
                      static_cast<unsigned long>(kStampMaxPixels));
        return text;
    }
    // Compression 0 is uncompressed, 1 and 2 are 8- and 4-bit run-length and 3 is bit fields,
    // matching what _LoadWinBitmap and _LoadOS2Bitmap accept.
    const bool known = headerSize == 12 ? (bits == 1 || bits == 4 || bits == 8 || bits == 24)
                                        : ((compression == 0 && (bits == 1 || bits == 4 || bits == 8 || bits == 16 ||
                                                                 bits == 24 || bits == 32)) ||
                                           (compression == 1 && bits == 8) || (compression == 2 && bits == 4) ||
                                           (compression == 3 && (bits == 16 || bits == 32)));
    if (!known) {
        std::snprintf(text, sizeof text, "%u bits a pixel with compression %lu is not a kind of bitmap it takes",
                      static_cast<unsigned>(bits), static_cast<unsigned long>(compression));
        return text;
    }
    return "its colour table, masks or pixel data are damaged or cut short";
}

// A null or empty path, or a file that cannot be loaded, reads as cannot be read; the mapping is
// freed before the problem text is returned.
std::string NVStampCheckBmpFile(LPCSTR path) {
    NVBitmapMap map{};
    if (!path || !path[0] || !NVBitmapLoad(path, &map)) return "cannot be read";
    std::string problem = NVStampBmpProblem(static_cast<const BYTE*>(map.pView), map.dwSize);
    NVBitmapFree(&map);
    return problem;
}

// Only palette bitmaps change: each colour moves towards white by 255 - (255 - q) * density / 100,
// so black at density 50 becomes 128 while 100 keeps it and 0 turns it white.
void _AdjustDensity(NVStampDib* dib, WORD density) {
    if (NVDibBitCount(*dib) > 8) return;
    DWORD colors = NVDibColors(*dib);
    for (DWORD c = 0; c < colors; ++c) {
        BYTE* q = dib->header.data() + kInfoHeader + 4 * c;
        for (int k = 0; k < 3; ++k) q[k] = static_cast<BYTE>(255 - (255 - q[k]) * density / 100);
    }
}

// Stores each palette entry's grey in its fourth byte as 30% red, 59% green and 11% blue;
// _GetGlayImage reads grey only from there.
void _TransPalette(NVStampDib* dib) {
    DWORD colors = NVDibColors(*dib);
    for (DWORD c = 0; c < colors; ++c) {
        BYTE* q = dib->header.data() + kInfoHeader + 4 * c;  // blue, green, red, grey
        q[3] = static_cast<BYTE>((q[2] * 30 + q[1] * 59 + q[0] * 11) / 100);
    }
}

// Writes count rows from top row first on, one grey byte per pixel and width bytes a row. Positive
// heights store the bottom row first, so with 10 rows top row 0 is stored row 9.
BOOL _GetGlayImage(const NVStampDib& dib, LONG first, LONG count, BYTE* out) {
    const LONG width = NVDibWidth(dib), height = NVDibHeight(dib), h = AbsHeight(height);
    const WORD bits = NVDibBitCount(dib);
    const DWORD rowBytes = NVDibRowBytes(dib), colors = NVDibColors(dib);
    if (first < 0 || count < 0 || first + count > h) return FALSE;
    const BYTE* table = dib.header.data() + kInfoHeader;
    // Indices past the colour count read as black.
    auto grey = [&](DWORD index) -> BYTE { return index < colors ? table[4 * index + 3] : 0; };
    for (LONG r = 0; r < count; ++r) {
        LONG top = first + r;
        LONG fileRow = height > 0 ? h - 1 - top : top;
        const BYTE* s = dib.bits.data() + static_cast<size_t>(fileRow) * rowBytes;
        BYTE* d = out + static_cast<size_t>(r) * width;
        for (LONG x = 0; x < width; ++x) {
            switch (bits) {
            case 1: d[x] = grey((s[x / 8] >> (7 - x % 8)) & 1); break;
            case 4: d[x] = grey((x & 1) ? s[x / 2] & 0x0F : s[x / 2] >> 4); break;
            case 8: d[x] = grey(s[x]); break;
            // Decoded bitmaps hold only 1, 4, 8 or 24 bits, so this reads blue, green, red: pure
            // red 255 gives 255 * 30 / 100 = 76.
            default: d[x] = static_cast<BYTE>((s[3 * x] * 11 + s[3 * x + 1] * 59 + s[3 * x + 2] * 30) / 100);
            }
        }
    }
    return TRUE;
}
