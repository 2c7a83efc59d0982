// Checks of BMP file and bitmap headers (see bmp_header.h).
#include "common/bmp_header.h"

namespace {

// Little-endian read. p[3] is widened to DWORD before the 24-bit shift, so a high byte of 0x80 or
// more does not shift into an int's sign bit.
DWORD U32(const BYTE* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<DWORD>(p[3]) << 24; }
WORD U16(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }

}  // namespace

// Checks only the length and the "BM" type; no size or offset field is read.
BOOL NVBmpIsFileHeader(const BYTE* file, size_t size) {
    return file && size >= 14 && file[0] == 'B' && file[1] == 'M';
}

BOOL NVBmpReadInfoHeader(const BYTE* info, size_t avail, const NVBmpRules& rules, NVBmpHeader* out) {
    if (!info || !out || avail < 12) return FALSE;
    NVBmpHeader h{};
    h.headerSize = U32(info);
    // A 12-byte core header holds 16-bit width and height and has no compression or used-colour
    // fields, so those stay 0.
    const bool core = h.headerSize == 12;
    if (!core && h.headerSize != 40 && h.headerSize != 108 && !(rules.accept124 && h.headerSize == 124)) return FALSE;
    // The whole header must lie within avail before any field past offset 12 is read.
    if (h.headerSize > avail) return FALSE;
    WORD planes;
    DWORD used = 0;
    if (core) {
        h.width = U16(info + 4);
        h.height = U16(info + 6);
        planes = U16(info + 8);
        h.bitCount = U16(info + 10);
        h.entryBytes = 3;
    } else {
        h.width = static_cast<LONG>(U32(info + 4));
        h.height = static_cast<LONG>(U32(info + 8));
        planes = U16(info + 12);
        h.bitCount = U16(info + 14);
        h.compression = U32(info + 16);
        used = U32(info + 32);
        h.entryBytes = 4;
    }
    if (planes != 1) return FALSE;
    const WORD b = h.bitCount;
    if (b != 1 && b != 4 && b != 8 && b != 16 && b != 24 && b != 32) return FALSE;
    if (h.width <= 0 || h.height == 0 || h.height == INT32_MIN) return FALSE;
    // INT32_MIN was refused just above, so negating in 64 bits always gives the true row count.
    const uint64_t absHeight = h.height < 0 ? uint64_t(-static_cast<int64_t>(h.height)) : uint64_t(h.height);
    if (h.width > rules.maxWidth || absHeight > uint64_t(rules.maxHeight) ||
        uint64_t(h.width) * absHeight > rules.maxPixels)
        return FALSE;
    // For example, 4 bits with 5 used gives colors 5 (limit 16); 24 bits with 0 used gives 0; 24
    // bits with 257 used exceeds the 256 limit.
    const DWORD limit = b <= 8 ? (1u << b) : 256u;
    h.colors = used ? used : (b <= 8 ? (1u << b) : 0u);
    if (h.colors > limit) return FALSE;
    // Only a 40-byte header with BI_BITFIELDS has masks after it; the 108 and 124-byte headers
    // hold them inside.
    h.maskBytes = (!core && h.headerSize == 40 && h.compression == BI_BITFIELDS) ? 12 : 0;
    // Bits per row rounded up to 32-bit words. For example, 33 pixels at 1 bit: (33 + 31) / 32 * 4
    // = 8 bytes.
    h.rowBytes = static_cast<DWORD>((uint64_t(b) * uint64_t(h.width) + 31) / 32 * 4);
    h.tableOffset = uint64_t(h.headerSize) + h.maskBytes;
    h.tableBytes = uint64_t(h.colors) * h.entryBytes;
    h.imageBytes = uint64_t(h.rowBytes) * absHeight;
    // Written as a subtraction after the first test, so the sum of offset and table size cannot
    // overflow.
    if (h.tableOffset > avail || h.tableBytes > avail - h.tableOffset) return FALSE;
    *out = h;
    return TRUE;
}
