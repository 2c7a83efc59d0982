/*
 * Helpers shared by the watermark previews: turning a pure watermark colour into colour-table byte
 * order, lightening colour-table entries by a density percentage, summing text widths from a
 * font-metrics resource, and building a GDI palette from a packed bitmap. Little-endian fields are
 * read byte by byte through U16 and U32, so the input needs no alignment. None of the functions
 * keeps state between calls.
 */
#include "common/stamp_preview.h"

#include <vector>

namespace {

WORD U16(const BYTE* p) { return WORD(p[0] | p[1] << 8); }
DWORD U32(const BYTE* p) { return p[0] | p[1] << 8 | p[2] << 16 | DWORD(p[3]) << 24; }

// Whether b starts a double-byte character in charset; -1 for a charset that
// has none.
int LeadByte(BYTE charset, BYTE b)
{
    // The int result has three values: 1 for a lead byte, 0 for any other byte, and -1 for a
    // charset without double-byte characters, which sends the caller to the proportional-width
    // path.
    switch (charset) {
    case 128: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 136: return b >= 0x80;
    case 134: return b >= 0xA1 && b <= 0xF7;
    case 129: return b >= 0xA1 && b <= 0xFE;
    default: return -1;
    }
}

} // namespace

DWORD ChangeRGB(DWORD color)
{
    switch (color) {
    // Each listed colour has its first and third bytes swapped; every other value gives 0.
    case 0x0000FF: return 0xFF0000;
    case 0x00FF00: return 0x00FF00;
    case 0x00FFFF: return 0xFFFF00;
    case 0xFF0000: return 0x0000FF;
    case 0xFF00FF: return 0xFF00FF;
    case 0xFFFF00: return 0x00FFFF;
    default: return 0;
    }
}

void NVLightenColorTable(BYTE* table, DWORD n, int density)
{
    for (DWORD i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) {
            BYTE& c = table[4 * i + k];
            // The distance from white is scaled by density percent. With density 50, 0 becomes 255
            // - 127 = 128 and 100 becomes 255 - 77 = 178. Byte 3 of each entry is left alone.
            c = BYTE(255 - (255 - c) * density / 100);
        }
}

uint64_t NVFontMetricsTextWidth(const BYTE* m, size_t size, const BYTE* text, size_t n)
{
    // These fixed fields are read without checking size, so m must hold at least 35 bytes; only
    // the width table is bounds-checked.
    const BYTE charset = m[20], first = m[32], last = m[33], dflt = m[34];
    const bool proportional = (m[26] & 1) != 0;
    const DWORD single = U16(m + 28), wide = U16(m + 30);
    // A width of the table, 0 for an entry the resource does not hold.
    auto table = [&](size_t i) -> DWORD { return 58 + 2 * i + 2 <= size ? U16(m + 58 + 2 * i) : 0; };
    uint64_t sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const BYTE c = text[i];
        const int lead = LeadByte(charset, c);
        if (lead < 0) {
            // dflt indexes the table directly, not as a character. With first 'a' and dflt 1, 'z'
            // takes entry 1, and "ac" sums entries 0 and 2.
            sum += proportional ? (c >= first && c <= last ? table(c - first) : table(dflt)) : single;
        } else if (lead && i + 1 < n) {
            // A lead byte makes one double-byte character with the byte after it.
            sum += wide;
            // This skips the trail byte; a lead byte that is the last byte falls through to the
            // single width, even for a proportional font.
            ++i;
        } else {
            sum += single;
        }
    }
    return sum;
}

HPALETTE NVCreateDibPalette(const void* packedDib)
{
    const BYTE* p = (const BYTE*)packedDib;
    // Only a 40-byte header is accepted; any other size gives no palette.
    if (!p || U32(p) != 40)
        return nullptr;
    const WORD bits = U16(p + 14);
    DWORD n = U32(p + 32);
    if (!n)
        n = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
    // A count above 256 is capped at 256. A 24-bit bitmap with no count gets the 256-entry cube,
    // and every other case left at 0 returns null.
    const DWORD entries = n ? (n < 256 ? n : 256) : (bits == 24 ? 256 : 0);
    if (!entries)
        return nullptr;
    std::vector<BYTE> block(sizeof(LOGPALETTE) + entries * sizeof(PALETTEENTRY));
    LOGPALETTE* lp = (LOGPALETTE*)block.data();
    lp->palVersion = 0x300;
    lp->palNumEntries = WORD(entries);
    const BYTE* table = p + 40;
    // Table entries are stored blue, green, red, reserved, so bytes 2, 1 and 0 give red, green and
    // blue. In the cube, entry 9 is red 32, green 32, blue 0.
    for (DWORD i = 0; i < entries; ++i)
        lp->palPalEntry[i] = n ? PALETTEENTRY{table[4 * i + 2], table[4 * i + 1], table[4 * i], 0}
                               : PALETTEENTRY{BYTE(32 * (i % 8)), BYTE(32 * ((i / 8) % 8)), BYTE(64 * (i / 64)), 0};
    return CreatePalette(lp);
}
