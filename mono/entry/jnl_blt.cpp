// Raster data of the journal: bitmap blocks of blt and pattern-brush records,
// the monochrome grey conversion and compression, the blit entries and brush
// realisation.
#include "jnl_module.h"

#include <cstring>
#include <vector>

#include "delvo/handles.h"
#include "win/engbitmap.h"

namespace mono {

namespace {

// Maps a BMF_ format to its bits per pixel by index (BMF_1BPP gives 1 through BMF_32BPP gives 32);
// any format above BMF_32BPP gives 0, which callers treat as no usable format.
ULONG BitsPerPixel(ULONG format) {
    static const ULONG bpp[7] = {0, 1, 4, 8, 16, 24, 32};
    return format <= BMF_32BPP ? bpp[format] : 0;
}

bool IsRgb(const XLATEOBJ* x) { return x && x->iSrcType == PAL_RGB; }
bool HasTable(const XLATEOBJ* x) { return x && (x->flXlate & XO_TABLE) && x->pulXlate && x->cEntries; }
// A null translation counts as identity, so callers that pass no XLATEOBJ get the untranslated
// colours.
bool Identity(const XLATEOBJ* x) { return !x || (x->flXlate & XO_TRIVIAL); }

// Grey of a colour of the source palette: red is the low byte of an RGB
// palette's colours and the third byte of the others.
uint32_t GreyOfColour(ULONG c, bool rgb) {
    // The bytes are named by position; which one is red depends on the palette, so the order is
    // chosen on the next line.
    const uint32_t lo = c & 0xFF, mid = (c >> 8) & 0xFF, hi = (c >> 16) & 0xFF;
    return rgb ? journal::GreyOf(lo, mid, hi) : journal::GreyOf(hi, mid, lo);
}

// Drops the converted or compressed bits kept from the last conversion and clears their length,
// encoding and row size, so BuildBlock sees no converted bits until Convert keeps new ones.
void FreeConverted(JournalPdev* p) {
    if (void* b = delvo::DwordToAddress(p->jnl.convBits)) {
        delvo::ReleaseAddressDword(b);
        GlobalFree(b);
    }
    p->jnl.convBits = 0;
    p->jnl.convLength = 0;
    p->jnl.convEncoding = 0;
    p->jnl.convRowBytes = 0;
}

void KeepConverted(JournalPdev* p, std::vector<BYTE>& bits, uint16_t encoding, uint32_t rowBytes) {
    FreeConverted(p);
    // At least one byte is allocated so that an empty result still gets a pointer; if the
    // allocation fails, nothing stays kept and the block falls back to the surface's own rows.
    void* b = GlobalAlloc(GPTR, bits.size() ? bits.size() : 1);
    if (!b) return;
    std::memcpy(b, bits.data(), bits.size());
    p->jnl.convBits = delvo::AddressToDword(b);
    p->jnl.convLength = static_cast<uint32_t>(bits.size());
    p->jnl.convEncoding = encoding;
    p->jnl.convRowBytes = rowBytes;
}

const BYTE* Row(const SURFOBJ* s, LONG y) {
    // lDelta is negative for a bottom-up surface, so row 0 here is always the top row of the
    // picture whatever the storage order.
    return static_cast<const BYTE*>(s->pvScan0) + static_cast<ptrdiff_t>(y) * s->lDelta;
}

// Negation is done in long long so that the most negative LONG still gives its magnitude.
uint32_t Abs(LONG v) { return v < 0 ? static_cast<uint32_t>(-static_cast<long long>(v)) : static_cast<uint32_t>(v); }

// Masks of a 16 or 32-bit source: which source bits translate into the
// device colour's blue (low), green and red bytes.
void MasksOf(XLATEOBJ* x, ULONG bpp, uint32_t* r, uint32_t* g, uint32_t* b) {
    *r = *g = *b = 0;
    // A bitfields palette hands its three masks over directly as the first three translation
    // entries.
    if (x && x->pulXlate && x->cEntries >= 3 && (x->iSrcType == PAL_BITFIELDS)) {
        *r = x->pulXlate[0];
        *g = x->pulXlate[1];
        *b = x->pulXlate[2];
        return;
    }
    if (Identity(x)) {
        // Identity: the default 5-5-5 layout for 16 bits and 8-8-8 for 32 bits, with red in the
        // high field; an RGB palette keeps red low, so the red and blue masks change places.
        if (bpp == 16) *r = 0x7C00, *g = 0x03E0, *b = 0x001F;
        else *r = 0xFF0000, *g = 0xFF00, *b = 0xFF;
        if (IsRgb(x)) std::swap(*r, *b);
        return;
    }
    // Otherwise each source bit is translated alone, and the byte of the device colour it lights
    // decides its channel; bits that translate to 0xFFFFFFFF belong to no channel.
    for (ULONG k = 0; k < bpp; ++k) {
        const ULONG t = XLATEOBJ_iXlate(x, 1u << k);
        if (t == 0xFFFFFFFF) continue;
        if (t & 0xFF0000) *r |= 1u << k;
        else if (t & 0xFF00) *g |= 1u << k;
        else if (t & 0xFF) *b |= 1u << k;
    }
}

// Moves the field down to bit 0 and stretches it to 0..255. For mask 0x7C00 the shift is 10 and m
// is 31, so a field of 31 gives 255 and 16 gives 16 * 255 / 31 = 131.
uint32_t Scale(uint32_t v, uint32_t mask) {
    if (!mask) return 0;
    uint32_t shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const uint32_t m = mask >> shift;
    return ((v & mask) >> shift) * 255 / m;
}

// The monochrome conversion: grey bytes of 8, 16, 24 and 32-bit surfaces and,
// where allowed, their (or a 1-bit surface's) compression. FALSE when the
// conversion fails (the bitmap cannot be written).
BOOL Convert(JournalPdev* p, SURFOBJ* s, XLATEOBJ* x, const RECTL* srcRect) {
    // Conversion always starts from nothing kept. A colour device sends its bits as they are, so
    // success comes with no conversion at all.
    FreeConverted(p);
    if (p->jnl.flags & kJnlColourDevice) return TRUE;
    const ULONG fmt = s->iBitmapFormat;
    const LONG w = s->sizlBitmap.cx, h = s->sizlBitmap.cy;
    const bool rgb = IsRgb(x);
    std::vector<BYTE> grey;
    uint32_t greyRow = 0;
    // An 8-bit surface is converted only when compression is on and a translation exists. Each
    // index maps through a 256-entry grey table: palette entries where the table has them, a grey
    // ramp (i * 0x010101) for the indices beyond it.
    if (fmt == BMF_8BPP && (p->jnl.flags & kJnlCompress) && x) {
        uint8_t table[256];
        for (ULONG i = 0; i < 256; ++i) {
            ULONG c = HasTable(x) && i < x->cEntries ? x->pulXlate[i] : i * 0x010101u;
            table[i] = static_cast<uint8_t>(GreyOfColour(c, rgb));
        }
        // The whole stored row, padding included, is translated, so the grey rows have the
        // surface's own stride.
        greyRow = Abs(s->lDelta);
        grey.resize(static_cast<size_t>(greyRow) * h);
        for (LONG y = 0; y < h; ++y) {
            const BYTE* src = Row(s, y);
            BYTE* dst = grey.data() + static_cast<size_t>(y) * greyRow;
            for (uint32_t i = 0; i < greyRow; ++i) dst[i] = table[src[i]];
        }
    } else if (fmt == BMF_16BPP || fmt == BMF_24BPP || fmt == BMF_32BPP) {
        // Grey rows of wider sources are padded to a multiple of 4 bytes; a width of 101 gives
        // 104.
        greyRow = (static_cast<uint32_t>(w) + 3) & ~3u;
        grey.assign(static_cast<size_t>(greyRow) * h, 0);
        uint32_t mr = 0, mg = 0, mb = 0;
        // 24-bit pixels are read as bytes below, so masks are only needed for 16 and 32 bits.
        if (fmt != BMF_24BPP) MasksOf(x, BitsPerPixel(fmt), &mr, &mg, &mb);
        for (LONG y = 0; y < h; ++y) {
            const BYTE* src = Row(s, y);
            BYTE* dst = grey.data() + static_cast<size_t>(y) * greyRow;
            for (LONG i = 0; i < w; ++i) {
                uint32_t r, g, b;
                if (fmt == BMF_24BPP) {
                    const BYTE* px = src + 3 * i;
                    r = rgb ? px[0] : px[2];
                    g = px[1];
                    b = rgb ? px[2] : px[0];
                } else {
                    uint32_t v;
                    // 16-bit pixels are read low byte first.
                    if (fmt == BMF_16BPP) v = src[2 * i] | (src[2 * i + 1] << 8);
                    else std::memcpy(&v, src + 4 * i, 4);
                    r = Scale(v, mr);
                    g = Scale(v, mg);
                    b = Scale(v, mb);
                }
                dst[i] = static_cast<BYTE>(journal::GreyOf(r, g, b));
            }
        }
    }
    // Grey bits are kept uncompressed first, so they stand even when compression is off or gains
    // nothing.
    const bool converted = !grey.empty();
    if (converted) KeepConverted(p, grey, journal::kEncPlain, greyRow);
    if (!(p->jnl.flags & kJnlCompress)) return TRUE;

    DWORD mode = 0;
    // A two-entry 1-bit table that is exactly black and white picks the 1-bit mode; black at index
    // 0 gives the inverted variant, white at index 0 the plain one, and any other table leaves the
    // mode at 0.
    if (fmt == BMF_1BPP && HasTable(x) && x->cEntries == 2) {
        if ((x->pulXlate[0] & 0xFFFFFF) == 0 && (x->pulXlate[1] & 0xFFFFFF) == 0xFFFFFF) mode = kCompressMode5Inverted;
        if ((x->pulXlate[0] & 0xFFFFFF) == 0xFFFFFF && (x->pulXlate[1] & 0xFFFFFF) == 0) mode = kCompressMode5;
    } else if (converted) {
        // stretchRatio is in tenths of the target-to-source ratio, so the limit is 1x at 300 dpi
        // and 2x otherwise; a 50-pixel source stretched to 150 at 600 dpi gives 30 > 20 and so the
        // transform mode.
        const uint32_t limit = p->host.resX == 300 ? 10 : 20;
        mode = p->jnl.stretchRatio > limit ? kCompressGreyTransform : kCompressGreyDiff;
    }
    if (!mode) return TRUE;
    // Both compressor entries come from the host's table; without them the kept grey is dropped
    // and the bitmap cannot be written.
    auto size = reinterpret_cast<PFN_NVGetCompressBufferSize>(delvo::DwordToAddress(p->host.compress.entry[0]));
    auto compress = reinterpret_cast<PFN_NVCompressImage>(delvo::DwordToAddress(p->host.compress.entry[1]));
    if (!size || !compress) {
        FreeConverted(p);
        return FALSE;
    }
    const ULONG bpp = converted ? 8 : 1;
    const BYTE* bits = converted ? static_cast<const BYTE*>(delvo::DwordToAddress(p->jnl.convBits)) : nullptr;
    std::vector<BYTE> rows;
    uint32_t rowBytes = converted ? greyRow : Abs(s->lDelta);
    // Unconverted 1-bit rows are copied into one top-down buffer, because the compressor is
    // described a top-down image by the negative height below.
    if (!converted) {
        // Top row first, as the converted bits are.
        rows.resize(static_cast<size_t>(rowBytes) * h);
        for (LONG y = 0; y < h; ++y) std::memcpy(rows.data() + static_cast<size_t>(y) * rowBytes, Row(s, y), rowBytes);
        bits = rows.data();
    }
    LONG rx = 0, ry = 0, rw = w, rh = h;
    // With a source rectangle only that part is compressed; without one the whole surface is.
    if (srcRect) {
        rx = srcRect->left;
        ry = srcRect->top;
        rw = srcRect->right - srcRect->left;
        rh = srcRect->bottom - srcRect->top;
    }
    ImageDescription desc{};
    desc.size = sizeof desc;
    desc.width = w;
    desc.height = -h;  // the rows handed over run from the top
    desc.planes = 1;
    desc.bitCount = static_cast<uint16_t>(bpp);
    desc.imageBytes = rowBytes * static_cast<uint32_t>(h);
    const DWORD work = size(mode, rx, ry, rw, rh, &desc);
    std::vector<BYTE> workBuf;
    // A work size of 0 means the compressor cannot take this image, and the conversion fails as a
    // whole.
    if (work) {
        workBuf.resize(work);
    } else {
        FreeConverted(p);
        return FALSE;
    }
    // The output buffer is the size of the uncompressed part with 4-byte rows: 100 pixels at 8
    // bits give 25 dwords, so 100 bytes per row.
    const uint64_t outSize = static_cast<uint64_t>((static_cast<uint64_t>(rw < 0 ? 0 : rw) * bpp + 31) / 32) *
                             static_cast<uint64_t>(rh < 0 ? 0 : rh) * 4;
    if (outSize == 0 || outSize > 0x7FFFFFFF) return TRUE;
    std::vector<BYTE> out(static_cast<size_t>(outSize));
    const DWORD n = compress(mode, rx, ry, rw, rh, &desc, 0, bits, out.data(), static_cast<DWORD>(outSize),
                             workBuf.data());
    // The compressed result replaces the kept bits only when it is non-empty and smaller than the
    // surface's own bits; otherwise the grey (or nothing) kept before stays.
    if (n == 0 || n >= s->cjBits || n > outSize) return TRUE;
    out.resize(n);
    // The encoding the block records is taken from the high word of the mode.
    KeepConverted(p, out, static_cast<uint16_t>(mode >> 16),
                  ((8 * static_cast<uint32_t>(rw) + 31) / 8) & ~3u);
    return TRUE;
}

// One bitmap block, ready to be written.
struct Block {
    // Everything WriteBlock and the brush record need: the header, the colour table, the bits to
    // send, the surface whose rows are used when no bits are kept, and L, the block's whole length
    // padded to 4 bytes.
    journal::BitmapHeader h{};
    std::vector<uint32_t> table;
    const BYTE* bits = nullptr;  // converted bits, or null: the surface's rows
    SURFOBJ* s = nullptr;
    bool swapRgb = false;
    uint32_t L = 0;
};

BOOL BuildBlock(JournalPdev* p, SURFOBJ* s, XLATEOBJ* x, const RECTL* srcRect, Block* b) {
    if (!s || s->sizlBitmap.cx <= 0 || s->sizlBitmap.cy <= 0) return FALSE;
    // Only a monochrome device converts; a failed conversion means the block cannot be built.
    const bool mono = !(p->jnl.flags & kJnlColourDevice);
    if (mono && !Convert(p, s, x, srcRect)) return FALSE;
    const ULONG fmt = s->iBitmapFormat, bpp = BitsPerPixel(fmt);
    const bool rgb = IsRgb(x);
    const BYTE* conv = mono ? static_cast<const BYTE*>(delvo::DwordToAddress(p->jnl.convBits)) : nullptr;
    b->s = s;
    b->h.width = static_cast<uint32_t>(s->sizlBitmap.cx);
    b->h.height = static_cast<uint32_t>(s->sizlBitmap.cy);
    b->h.rowBytes = Abs(s->lDelta);
    b->h.bitsBytes = b->h.rowBytes * b->h.height;
    static const uint16_t kFormat[7] = {0, journal::kFmt1, journal::kFmt4, journal::kFmt8, journal::kFmt16, journal::kFmt24, journal::kFmt32};
    if (fmt < BMF_1BPP || fmt > BMF_32BPP) return FALSE;
    b->h.format = kFormat[fmt];

    // The colour table: grey entries on a monochrome device.
    auto entry = [&](ULONG c) -> uint32_t {
        // On a monochrome device each table entry becomes its grey repeated in all three bytes, so
        // 0x80 gives 0x808080. A colour device gets blue-first colours, with the low byte of an
        // RGB palette's entries moved up to the third byte.
        if (mono) return GreyOfColour(c, rgb) * 0x010101u;
        return rgb ? ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF) : (c & 0xFFFFFF);
    };
    // Converted bits that stay uncompressed are already grey, so no table is written for them.
    if (conv && p->jnl.convEncoding == journal::kEncPlain) {
        // Grey bits carry no table.
    } else if (fmt == BMF_1BPP) {
        if (HasTable(x)) {
            for (ULONG i = 0; i < x->cEntries; ++i) b->table.push_back(entry(x->pulXlate[i]));
        } else if (x && Identity(x)) {
            b->table = {0, 0xFFFFFF};
        } else if (x) {
            return FALSE;
        }
    } else if (fmt == BMF_4BPP || fmt == BMF_8BPP) {
        // Palette formats cannot be written without their translation table.
        if (!HasTable(x)) return FALSE;
        for (ULONG i = 0; i < x->cEntries; ++i) b->table.push_back(entry(x->pulXlate[i]));
    } else if (fmt == BMF_16BPP || fmt == BMF_32BPP) {
        const ULONG white = fmt == BMF_16BPP ? 0x7FFF : 0xFFFFFF;
        const bool bitfields = x && x->iSrcType == PAL_BITFIELDS;
        // 16- and 32-bit pixels go without a table only when white translates to white and the
        // palette is not bitfields; otherwise the three channel masks travel as the table and the
        // encoding says so.
        const bool mapsWhite = Identity(x) || HasTable(x) || (XLATEOBJ_iXlate(x, white) & 0xFFFFFF) == 0xFFFFFF;
        if (bitfields || !mapsWhite) {
            uint32_t r, g, bl;
            MasksOf(x, bpp, &r, &g, &bl);
            b->table = {r, g, bl};
            b->h.encoding = journal::kEncMasks;
        }
    }
    // Unconverted 24- and 32-bit rows of an RGB palette have red first; bytes 0 and 2 of each
    // pixel are exchanged as the rows are written.
    b->swapRgb = !conv && rgb && (fmt == BMF_24BPP || fmt == BMF_32BPP);
    b->h.tableBytes = static_cast<uint32_t>(4 * b->table.size());
    uint32_t extra = 0;
    if (conv) {
        b->bits = conv;
        b->h.bitsBytes = p->jnl.convLength;
        b->h.rowBytes = p->jnl.convRowBytes;
        if (p->jnl.convEncoding == journal::kEncPlain) {
            b->h.format = journal::kFmtGrey;
            b->h.tableBytes = 0;
            // An 8-bit source keeps room for its table as padding.
            if (fmt == BMF_8BPP && HasTable(x)) extra = 4 * x->cEntries;
        } else {
            b->h.encoding = p->jnl.convEncoding;
            // Compressed data from 8-bit and wider sources is grey; a 1-bit source keeps its
            // format and table.
            if (b->h.format > journal::kFmt8 || fmt == BMF_8BPP) {
                // Compressed grey: the bits are grey whatever the source was.
                b->h.format = journal::kFmtGrey;
                b->h.tableBytes = 0;
                b->table.clear();
            }
            // The compressed bits cover only the source rectangle, so the header takes its size.
            if (srcRect) {
                b->h.width = Abs(srcRect->right - srcRect->left);
                b->h.height = Abs(srcRect->bottom - srcRect->top);
            }
        }
    }
    // 24 bytes are counted for the header, as WriteBlock's own count also takes. For an 8-byte
    // table and 100 bytes of bits: 24 + 8 + 100 = 132, already a multiple of 4.
    const uint64_t L = (24ull + b->h.tableBytes + b->h.bitsBytes + extra + 3) & ~3ull;
    if (L > 0x7FFFFFF0ull) return FALSE;
    b->L = static_cast<uint32_t>(L);
    return TRUE;
}

// Writes the header, the table, then either the kept bits or the surface rows top first, and pads
// with zeros up to L so the next record starts where the length read before the block says.
BOOL WriteBlock(JournalPdev* p, const Block& b) {
    if (!JnlEmit(p, &b.h, sizeof b.h)) return FALSE;
    if (!b.table.empty() && !JnlEmit(p, b.table.data(), 4 * b.table.size())) return FALSE;
    if (b.bits) {
        if (!JnlEmit(p, b.bits, b.h.bitsBytes)) return FALSE;
    } else {
        const uint32_t rowBytes = b.h.rowBytes;
        std::vector<BYTE> row(rowBytes);
        // The RGB exchange steps by the pixel size: 3 bytes for 24 bits, 4 for 32.
        const ULONG step = b.s->iBitmapFormat == BMF_24BPP ? 3 : 4;
        for (LONG y = 0; y < b.s->sizlBitmap.cy; ++y) {
            std::memcpy(row.data(), Row(b.s, y), rowBytes);
            if (b.swapRgb)
                for (uint32_t i = 0; i + 2 < rowBytes; i += step) std::swap(row[i], row[i + 2]);
            if (!JnlEmit(p, row.data(), rowBytes)) return FALSE;
        }
    }
    const uint32_t used = 24 + b.h.tableBytes + b.h.bitsBytes;
    return JnlEmitZeros(p, b.L - used);
}

// One coordinate outside ±32767 makes every coordinate of the record 32 bits wide.
bool WideRect(const RECTL& r) {
    auto w = [](LONG v) { return v > 32767 || v < -32767; };
    return w(r.left) || w(r.top) || w(r.right) || w(r.bottom);
}

void PutCoord(std::vector<BYTE>* b, bool wide, LONG v) {
    const int n = wide ? 4 : 2;
    // Little-endian, 2 or 4 bytes by the width chosen for the record.
    for (int i = 0; i < n; ++i) b->push_back(static_cast<BYTE>(static_cast<uint32_t>(v) >> (8 * i)));
}

// A pattern brush the ROP draws with is realised before the record needs
// it; then the clip.
BOOL StartBlt(JournalPdev* p, CLIPOBJ* pco, BRUSHOBJ* pbo, ULONG rop4) {
    // Only a pattern brush that the ROP reads and that has no realisation yet is realised here (a
    // solid brush has a colour other than 0xFFFFFFFF); the engine answers through JnlRealizeBrush.
    // This happens before the clip is written.
    if (pbo && (journal::RopUsage(static_cast<uint8_t>(rop4)) & journal::kRopPattern) && pbo->iSolidColor == 0xFFFFFFFF &&
        !pbo->pvRbrush)
        BRUSHOBJ_pvGetRbrush(pbo);
    return JnlWriteClip(p, pco);
}

}  // namespace

BOOL JnlWriteBlt(JournalPdev* p, SURFOBJ* src, SURFOBJ* mask, BRUSHOBJ* pbo, XLATEOBJ* pxlo, const RECTL* srcRect,
                 POINTL* maskPt, POINTL* brushOrg, const RECTL* target, ULONG rop4) {
    const uint8_t fore = static_cast<uint8_t>(rop4), back = static_cast<uint8_t>(rop4 >> 8);
    const uint8_t use = journal::RopUsage(fore) | journal::RopUsage(back);
    BYTE flags = 0;
    // The source is recorded only when the ROP reads it, and the mask only when the foreground and
    // background ROPs differ, since the mask only chooses between them.
    if (src && srcRect && (use & journal::kRopSource)) flags |= journal::kBltSource;
    if (mask && maskPt && fore != back) flags |= journal::kBltMask;
    bool wide = WideRect(*target) || ((flags & journal::kBltSource) && WideRect(*srcRect));
    if ((flags & journal::kBltMask) && src && (maskPt->x > 32767 || maskPt->x < -32767 || maskPt->y > 32767 ||
                                           maskPt->y < -32767))
        wide = true;
    if (pbo && brushOrg && (use & journal::kRopPattern)) {
        // A brush that cannot be written aborts the record only when there is no source or mask to
        // draw.
        if (!JnlWriteBrush(p, pbo) && !(flags & (journal::kBltSource | journal::kBltMask))) return FALSE;
    }
    Block sb, mb;
    if (flags & journal::kBltSource) {
        const uint32_t sw = Abs(srcRect->right - srcRect->left), sh = Abs(srcRect->bottom - srcRect->top);
        const uint32_t tw = Abs(target->right - target->left), th = Abs(target->bottom - target->top);
        // Stretch ratios are in tenths, the larger of the two axes; a 100-pixel source into a
        // 300-pixel target gives 30. Convert reads it to choose the compression.
        const uint32_t rx = sw ? tw * 10 / sw : 0, ry = sh ? th * 10 / sh : 0;
        p->jnl.stretchRatio = rx > ry ? rx : ry;
        if (!BuildBlock(p, src, pxlo, srcRect, &sb)) return FALSE;
    }
    if (flags & journal::kBltMask) {
        // The mask is sent as its raw 1-bit bits; any other mask format fails the blit.
        if (mask->iBitmapFormat != BMF_1BPP) return FALSE;
        mb.h.format = journal::kFmt1;
        mb.h.width = static_cast<uint32_t>(mask->sizlBitmap.cx);
        mb.h.height = static_cast<uint32_t>(mask->sizlBitmap.cy);
        mb.h.rowBytes = Abs(mask->lDelta);
        mb.h.bitsBytes = mask->cjBits;
        mb.bits = static_cast<const BYTE*>(mask->pvBits);
        mb.L = (24 + mask->cjBits + 3) & ~3u;
    }
    std::vector<BYTE> head;
    // Record head: kind by coordinate width, flags, the two ROP bytes, the target, then the source
    // rectangle and the source block's length (always 4 bytes). The source block follows the head,
    // and after it the mask point, the mask block's length and the mask block.
    head.push_back(wide ? journal::kBlt32 : journal::kBlt16);
    head.push_back(flags);
    head.push_back(static_cast<BYTE>(rop4));
    head.push_back(static_cast<BYTE>(rop4 >> 8));
    PutCoord(&head, wide, target->left);
    PutCoord(&head, wide, target->top);
    PutCoord(&head, wide, target->right);
    PutCoord(&head, wide, target->bottom);
    if (flags & journal::kBltSource) {
        PutCoord(&head, wide, srcRect->left);
        PutCoord(&head, wide, srcRect->top);
        PutCoord(&head, wide, srcRect->right);
        PutCoord(&head, wide, srcRect->bottom);
        PutCoord(&head, true, static_cast<LONG>(sb.L));
    }
    if (!JnlEmit(p, head.data(), head.size())) return FALSE;
    BOOL ok = TRUE;
    if (flags & journal::kBltSource) ok = WriteBlock(p, sb);
    if (ok && (flags & journal::kBltMask)) {
        std::vector<BYTE> m;
        PutCoord(&m, wide, maskPt->x);
        PutCoord(&m, wide, maskPt->y);
        PutCoord(&m, true, static_cast<LONG>(mb.L));
        ok = JnlEmit(p, m.data(), m.size()) && WriteBlock(p, mb);
    }
    return ok;
}

BOOL JnlBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ULONG rop4) {
    JournalPdev* p = JnlOf(psoTrg);
    if (!p || !prclTrg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!StartBlt(p, pco, pbo, rop4)) return FALSE;
    RECTL srcRect{};
    const RECTL* sr = nullptr;
    if (psoSrc && pptlSrc) {
        // The source rectangle starts at the source point and has the target's size.
        srcRect = {pptlSrc->x, pptlSrc->y, pptlSrc->x + (prclTrg->right - prclTrg->left),
                   pptlSrc->y + (prclTrg->bottom - prclTrg->top)};
        sr = &srcRect;
    }
    // Monochrome 0xEAEA (a source drawn over the pattern): the source and
    // pattern combined first, so the printer gets a plain transparent copy.
    if (!(p->jnl.flags & kJnlColourDevice) && (rop4 & 0xFFFF) == 0xEAEA && psoSrc && pptlSrc) {
        // 0xEAEA is destination OR (pattern AND source). The source is combined with the pattern
        // by 0xC0C0 (merge copy) into a 24-bit copy, which is then written with 0xEEEE (source OR
        // destination), giving the same result against the page.
        const SIZEL size = psoSrc->sizlBitmap;
        const LONG w = prclTrg->right - prclTrg->left, h = prclTrg->bottom - prclTrg->top;
        HSURF hs = reinterpret_cast<HSURF>(EngCreateBitmap(size, ((24 * size.cx + 31) / 32) * 4, BMF_24BPP,
                                                          psoSrc->fjBitmap, nullptr));
        SURFOBJ* tmp = hs ? EngLockSurface(hs) : nullptr;
        if (tmp) {
            RECTL all{0, 0, size.cx, size.cy};
            POINTL org{0, 0};
            BOOL ok = EngBitBlt(tmp, psoSrc, nullptr, nullptr, pxlo, &all, &org, nullptr, pbo, pptlBrush, 0xC0C0);
            if (ok) {
                RECTL tr{0, 0, w, h};
                ok = JnlWriteBlt(p, tmp, psoMask, nullptr, nullptr, &tr, pptlMask, nullptr, prclTrg, 0xEEEE);
                EngUnlockSurface(tmp);
                EngDeleteSurface(hs);
                // Only a successful combination returns here; if it fails, the original blit is
                // written below unchanged.
                return ok;
            }
            EngUnlockSurface(tmp);
        }
        if (hs) EngDeleteSurface(hs);
    }
    return JnlWriteBlt(p, psoSrc, psoMask, pbo, pxlo, sr, pptlMask, pptlBrush, prclTrg, rop4);
}

namespace {

BOOL Stretch(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
             COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
             BRUSHOBJ* pbo, ULONG rop4, bool withRop) {
    JournalPdev* p = JnlOf(psoDest);
    if (!p || !prclDest) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!StartBlt(p, pco, pbo, rop4)) return FALSE;
    // A target with right at least left and bottom at least top goes straight to the record.
    if (prclDest->bottom >= prclDest->top && prclDest->right >= prclDest->left)
        return JnlWriteBlt(p, psoSrc, psoMask, pbo, pxlo, prclSrc, pptlMask, pptlHTOrg, prclDest, rop4);
    // An inverted target: the mirrored picture is made first, and the
    // printer gets it with a normalised target.
    if (!psoSrc) return FALSE;
    // The inverted target's magnitudes give the size of the mirrored intermediate.
    const LONG w = static_cast<LONG>(Abs(prclDest->right - prclDest->left));
    const LONG h = static_cast<LONG>(Abs(prclDest->bottom - prclDest->top));
    const ULONG bpp = BitsPerPixel(psoSrc->iBitmapFormat);
    if (!w || !h || !bpp) return FALSE;
    HSURF hs = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{w, h}, static_cast<LONG>((bpp * w + 31) / 32 * 4),
                                                      psoSrc->iBitmapFormat, psoSrc->fjBitmap, nullptr));
    SURFOBJ* tmp = hs ? EngLockSurface(hs) : nullptr;
    if (!tmp) {
        if (hs) EngDeleteSurface(hs);
        return FALSE;
    }
    // Swapping the ends of the target on the inverted axis makes EngStretchBlt mirror the picture
    // along that axis.
    RECTL into{prclDest->right < prclDest->left ? w : 0, prclDest->bottom < prclDest->top ? h : 0,
               prclDest->right < prclDest->left ? 0 : w, prclDest->bottom < prclDest->top ? 0 : h};
    // With a raster operation the printer applies it, once, against the
    // page: the intermediate holds the source only, mirrored, and a mask the
    // operation reads travels mirrored beside it.
    BOOL ok = EngStretchBlt(tmp, psoSrc, withRop ? nullptr : psoMask, nullptr, nullptr, pca, pptlHTOrg, &into,
                            prclSrc, withRop ? nullptr : pptlMask, COLORONCOLOR);
    HSURF hm = nullptr;
    SURFOBJ* mirroredMask = nullptr;
    POINTL maskAt{0, 0};
    // The mask is mirrored on its own only when the ROP reads it (foreground and background
    // differ); it is stretched from the mask point over a source-sized rectangle into the same
    // mirrored area.
    if (ok && withRop && psoMask && static_cast<uint8_t>(rop4) != static_cast<uint8_t>(rop4 >> 8)) {
        const POINTL m = pptlMask ? *pptlMask : POINTL{0, 0};
        RECTL mr{m.x, m.y, m.x + (prclSrc->right - prclSrc->left), m.y + (prclSrc->bottom - prclSrc->top)};
        hm = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{w, h}, static_cast<LONG>((w + 31) / 32 * 4), BMF_1BPP,
                                                    psoMask->fjBitmap, nullptr));
        mirroredMask = hm ? EngLockSurface(hm) : nullptr;
        ok = mirroredMask && EngStretchBlt(mirroredMask, psoMask, nullptr, nullptr, nullptr, nullptr, nullptr, &into,
                                           &mr, nullptr, COLORONCOLOR);
    }
    if (ok) {
        RECTL all{0, 0, w, h};
        // The normalised target starts at the smaller coordinates on each axis and has the
        // intermediate's size.
        RECTL dst{prclDest->left < prclDest->right ? prclDest->left : prclDest->right,
                  prclDest->top < prclDest->bottom ? prclDest->top : prclDest->bottom, 0, 0};
        dst.right = dst.left + w;
        dst.bottom = dst.top + h;
        ok = JnlWriteBlt(p, tmp, mirroredMask, pbo, pxlo, &all, mirroredMask ? &maskAt : nullptr, pptlHTOrg, &dst,
                         rop4);
    }
    // Both surfaces are released on every path that made them, whether or not the record was
    // written.
    if (mirroredMask) EngUnlockSurface(mirroredMask);
    if (hm) EngDeleteSurface(hm);
    EngUnlockSurface(tmp);
    EngDeleteSurface(hs);
    return ok;
}

}  // namespace

BOOL JnlStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                   ULONG) {
    // Plain stretching is a source copy (0xCCCC) with no brush and no halftone origin.
    return Stretch(psoDest, psoSrc, psoMask, pco, pxlo, pca, nullptr, prclDest, prclSrc, pptlMask, nullptr, 0xCCCC,
                   false);
}

BOOL JnlStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                      ULONG, BRUSHOBJ* pbo, DWORD rop4) {
    return Stretch(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, pbo, rop4, true);
}

BOOL JnlCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc) {
    // A device surface as source is a read of the page; the journal keeps no pixels, so the
    // destination is filled with white.
    if (psoSrc && (psoSrc->iType & 1)) {
        // Reading the page back: the journal holds no pixels, the page is white.
        if (!psoDest || !prclDest) return FALSE;
        return EngEraseSurface(psoDest, prclDest, 0xFFFFFFFF);
    }
    JournalPdev* p = JnlOf(psoDest);
    if (!p || !prclDest || !psoSrc || !pptlSrc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // While a brush is being realised, this copy is the engine's halftoned pattern and becomes the
    // brush record rather than a blit.
    if (p->jnl.flags & kJnlRealizing) {
        // The engine's halftoned copy of a pattern being realised.
        auto* pbo = static_cast<BRUSHOBJ*>(delvo::DwordToAddress(p->jnl.realizing));
        return JnlRealizeBrush(pbo, psoDest, psoSrc, nullptr, pxlo, p->jnl.realizingHatch);
    }
    if (!JnlWriteClip(p, pco)) return FALSE;
    RECTL sr{pptlSrc->x, pptlSrc->y, pptlSrc->x + (prclDest->right - prclDest->left),
             pptlSrc->y + (prclDest->bottom - prclDest->top)};
    // A copy is a source-copy blit of a target-sized rectangle taken from the source point.
    return JnlWriteBlt(p, psoSrc, nullptr, nullptr, pxlo, &sr, nullptr, nullptr, prclDest, 0xCCCC);
}

BOOL JnlRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ*, XLATEOBJ* pxlo, ULONG iHatch) {
    JournalPdev* p = JnlOf(psoTarget);
    if (!p || !pbo) return FALSE;
    // The low 24 bits of the dither request are the colour, red in the low byte; the first and
    // third bytes are exchanged before JnlColour.
    if (iHatch & RB_DITHERCOLOR) {
        // Dither request of a solid colour: a solid brush record. The
        // request carries the colour red-first; journal colours are made
        // from the device's blue-first form.
        auto* rec = static_cast<journal::BrushRecord*>(BRUSHOBJ_pvAllocRbrush(pbo, sizeof(journal::BrushRecord)));
        if (!rec) return FALSE;
        *rec = {};
        rec->type = journal::kBrush;
        rec->kind = journal::kBrushSolid;
        const ULONG rgb = iHatch & 0xFFFFFF;
        rec->colour1 = JnlColour(p, ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16), false);
        pbo->pvRbrush = rec;
        return TRUE;
    }
    // Hatch brushes: colour1 from translation entry 1 and colour2 from entry 0; an entry that is
    // missing gives 0.
    if (iHatch < HS_DDI_MAX) {
        auto* rec = static_cast<journal::BrushRecord*>(BRUSHOBJ_pvAllocRbrush(pbo, sizeof(journal::BrushRecord)));
        if (!rec) return FALSE;
        *rec = {};
        rec->type = journal::kBrush;
        rec->kind = journal::kBrushHatch;
        rec->hatch = static_cast<uint8_t>(iHatch);
        auto at = [&](ULONG i) -> ULONG { return HasTable(pxlo) && i < pxlo->cEntries ? pxlo->pulXlate[i] : 0; };
        const bool rgb = IsRgb(pxlo);
        auto col = [&](ULONG c) {
            // Entries of an RGB palette already hold red low; others exchange.
            const ULONG engine = rgb ? (((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF)) : c;
            return JnlColour(p, engine, false);
        };
        rec->colour1 = col(at(1));
        rec->colour2 = col(at(0));
        pbo->pvRbrush = rec;
        return TRUE;
    }
    if (!psoPattern) return FALSE;
    // The flag keeps the nested halftoning from re-entering this branch: the engine's
    // EngStretchBlt comes back through JnlCopyBits, which calls this function again with the
    // halftoned surface.
    if (!(p->jnl.flags & kJnlColourDevice) && psoPattern->iBitmapFormat != BMF_1BPP &&
        !(p->jnl.flags & kJnlRealizing) && psoTarget->iType == STYPE_DEVICE) {
        // A colour pattern on a monochrome device: the engine halftones it
        // into an 8 x 8 area of the page and hands the result back through
        // the copy entry, which builds the record from it.
        p->jnl.realizing = delvo::AddressToDword(pbo);
        p->jnl.realizingHatch = iHatch;
        p->jnl.flags |= kJnlRealizing;
        RECTL dst{0, 0, 8, 8};
        RECTL src{0, 0, psoPattern->sizlBitmap.cx, psoPattern->sizlBitmap.cy};
        POINTL org{0, 0};
        const BOOL ok = EngStretchBlt(psoTarget, psoPattern, nullptr, nullptr, pxlo, nullptr, &org, &dst, &src,
                                      nullptr, HALFTONE);
        // The flag and the stored brush are cleared whatever the stretch returned; success also
        // needs the nested call to have set the realisation.
        p->jnl.flags &= ~kJnlRealizing;
        delvo::ReleaseAddressDword(pbo);
        p->jnl.realizing = 0;
        return ok && pbo->pvRbrush ? TRUE : FALSE;
    }
    // A colour device's printer takes patterns of 8, 16 or 32 pixels square:
    // any other is painted by the engine over the next of those sizes (cut
    // at 32) and sent as 24-bit pixels.
    SURFOBJ* pattern = psoPattern;
    XLATEOBJ* xlo = pxlo;
    HSURF resized = nullptr;
    const LONG pw = psoPattern->sizlBitmap.cx, ph = psoPattern->sizlBitmap.cy;
    // A side of 10 pixels is painted over 16, and 40 is cut at 32.
    if ((p->jnl.flags & kJnlColourDevice) && !(pw == ph && (pw == 8 || pw == 16 || pw == 32))) {
        const LONG side = pw > ph ? pw : ph;
        const LONG d = side <= 8 ? 8 : side <= 16 ? 16 : 32;
        resized = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{d, d}, ((24 * d + 31) / 32) * 4, BMF_24BPP,
                                                          BMF_TOPDOWN, nullptr));
        pattern = resized ? EngLockSurface(resized) : nullptr;
        RECTL all{0, 0, d, d};
        POINTL org{0, 0};
        // The square is filled with the brush itself by a pattern copy (0xF0F0); its 24-bit pixels
        // are device colours, so no translation is passed on.
        if (!pattern ||
            !EngBitBlt(pattern, nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, pbo, &org, 0xF0F0)) {
            if (pattern) EngUnlockSurface(pattern);
            if (resized) EngDeleteSurface(resized);
            return FALSE;
        }
        xlo = nullptr;
    }
    // Unlocks and deletes the resized surface at every return below; with no resizing it holds
    // nothing.
    struct Resized {
        SURFOBJ* so;
        HSURF h;
        ~Resized() {
            if (h) {
                EngUnlockSurface(so);
                EngDeleteSurface(h);
            }
        }
    } keep{pattern, resized};
    psoPattern = pattern;
    pxlo = xlo;
    Block b;
    if (!BuildBlock(p, psoPattern, pxlo, nullptr, &b)) return FALSE;
    // Brush record: byte 0 the type, byte 2 the kind, bytes 12 to 15 the block length L, the block
    // from byte 16. The buffer is zeroed so the block's padding is zeros.
    const size_t n = 16 + static_cast<size_t>(b.L);
    BYTE* rec = static_cast<BYTE*>(BRUSHOBJ_pvAllocRbrush(pbo, static_cast<ULONG>(n)));
    if (!rec) return FALSE;
    std::memset(rec, 0, n);
    rec[0] = journal::kBrush;
    rec[2] = journal::kBrushPattern;
    std::memcpy(rec + 12, &b.L, 4);
    std::memcpy(rec + 16, &b.h, sizeof b.h);
    size_t at = 16 + sizeof b.h;
    if (!b.table.empty()) std::memcpy(rec + at, b.table.data(), 4 * b.table.size());
    at += 4 * b.table.size();
    if (b.bits) {
        std::memcpy(rec + at, b.bits, b.h.bitsBytes);
    } else {
        const uint32_t rowBytes = b.h.rowBytes;
        // Rows are copied top first at the header's row size, with the same RGB exchange as
        // WriteBlock.
        for (LONG y = 0; y < psoPattern->sizlBitmap.cy; ++y, at += rowBytes) {
            std::memcpy(rec + at, Row(psoPattern, y), rowBytes);
            if (b.swapRgb) {
                const ULONG step = psoPattern->iBitmapFormat == BMF_24BPP ? 3 : 4;
                for (uint32_t i = 0; i + 2 < rowBytes; i += step) std::swap(rec[at + i], rec[at + i + 2]);
            }
        }
    }
    pbo->pvRbrush = rec;
    return TRUE;
}

}  // namespace mono
