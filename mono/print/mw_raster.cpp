// Blits: fills without a source, and raster images sent as the printer's
// raster commands (two-colour bitmaps as they are, pre-coded bitmaps as they
// are, everything else as compressed 8-bit grey).
#include <algorithm>
#include <cstring>
#include <vector>

#include "mw_internal.h"

namespace monowrt {

namespace {

// Handles the device's blit entry points. Blt reads the destination rectangle, and for a blit with
// a source the source rectangle too, from a record with 16- or 32-bit coordinates; it then sets up
// the brush and raster op, and either fills a rectangle or sends an image. Image tries its paths
// in this order: a black-and-white 1-bit bitmap is repacked and sent uncompressed, coding 5 and
// codings 10 and 11 go out as they are, and anything else is decoded if needed, turned into 8-bit
// grey and compressed through the function pointers DocumentStart stored in Priv. SendMethod keeps
// the last method and variant in Priv and resends its header only on a change. After each blit the
// current position is set to unknown.
bool SourceFree(LONG op) {
    // Returns true only for these sixteen op values; the answer chooses the fill flag in FillRect
    // and Blt.
    static const uint8_t kOps[] = {0, 5, 10, 15, 80, 85, 90, 95, 160, 165, 170, 175, 240, 245, 250, 255};
    for (uint8_t o : kOps)
        if (op == o) return true;
    return false;
}

void SendMethod(Priv* p, LONG method, LONG variant) {
    if (method == p->lastMethod && variant == p->lastVariant) return;
    p->lastMethod = method;
    p->lastVariant = variant;
    // Method 10 sends a two-byte block; any other method sends three bytes, the last being 1 for
    // variant 1 and 2 otherwise.
    if (method == 10) {
        Write(p, GS "%ul;%ulbct{I", 2, 10);
        const uint8_t b[2] = {1, 1};
        WriteBytes(p, b, 2);
    } else {
        Write(p, GS "%ul;%ulbct{I", 3, 11);
        const uint8_t b[3] = {1, 1, uint8_t(variant == 1 ? 1 : 2)};
        WriteBytes(p, b, 3);
    }
}

void FillRect(Priv* p, LONG op, const LONG* d) {
    const uint8_t* brush = p->brushCopy;
    if (brush) {
        // A hatch brush with op 0xF0 is drawn in two passes: first a solid brush, then the hatch
        // itself with op 160.
        const int passes = (brush[2] == 2 && op == 0xF0) ? 2 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            // Byte 2 of zero makes BrushSetUp take the solid path, and the hatch's word at offset
            // 8 becomes that brush's colour at offset 4.
            uint8_t solid[12] = {98, 0, 0, 0};
            const uint8_t* b = brush;
            LONG use = op;
            if (passes == 2 && pass == 0) {
                std::memcpy(solid + 4, brush + 8, 4);
                b = solid;
            } else if (passes == 2) {
                use = 160;
            }
            SendDrawMode(p, 1);
            BrushSetUp(p, b, 0, 0);
            SendRop(p, 1, use);
            // The destination's right and bottom edges are exclusive, so {10, 20, 110, 70} is sent
            // as 10;20;109;69;0.
            Command(p, "rG", GS "%l;%l;%l;%l;%lrG",
                    std::vector<LONG>{d[0], d[1], d[2] - 1, d[3] - 1, 0}.data(), 5);
        }
        return;
    }
    // Without a brush, only ops 0 and 255 draw; any other op writes nothing.
    if (op != 0 && op != 255) return;
    // Both 0 and 255 are in the source-free list, so here the flag is 0 and the fill parameter is
    // 100.
    const LONG flag = SourceFree(op) ? 0 : 1;
    SendFill(p, 0, flag, flag ? 0 : 100);
    // Op 0 gets grey 255 and op 255 gets grey 0.
    SendColour(p, 0, op == 0 ? 255 : 0);
    SendDrawMode(p, 1);
    const LONG v[5] = {d[0], d[1], d[2] - 1, d[3] - 1, 0};
    Command(p, "rG", GS "%l;%l;%l;%l;%lrG", v, 5);
}

// Filled from the 24-byte header in Image; the palette starts right after the header and the bits
// start right after the palette.
struct Source {
    uint16_t format, coding;
    uint32_t width, height, row, palBytes, bitsBytes;
    const uint8_t* palette;
    const uint8_t* bits;
};

// Formats 0 to 7 are known; a 0 result makes Image refuse the bitmap.
int BitsPerPixel(uint16_t format) {
    static const int k[8] = {1, 4, 8, 8, 16, 24, 24, 32};
    return format < 8 ? k[format] : 0;
}

uint8_t PaletteGrey(const Source& s, uint32_t index) {
    // An index whose 4-byte entry would lie past the palette reads as grey 0.
    if (uint64_t(index) * 4 + 4 > s.palBytes) return 0;
    const uint32_t c = S32(s.palette, 4 * size_t(index));
    return uint8_t(Grey((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
}

// One pixel's grey level; 16-bit pixels are 5-5-5 (or the mask coding 3
// taken as 5-6-5), 32-bit ones blue, green, red, unused.
uint8_t PixelGrey(const Source& s, const uint8_t* row, uint32_t x) {
    switch (s.format) {
    case 0: return PaletteGrey(s, (row[x / 8] >> (7 - x % 8)) & 1);
    case 1: return PaletteGrey(s, (x & 1) ? row[x / 2] & 0x0F : row[x / 2] >> 4);
    case 2:
    // Formats 2 and 3 take the byte as a palette index when a palette exists, and as a grey level
    // directly when it does not.
    case 3: return s.palBytes ? PaletteGrey(s, row[x]) : row[x];
    case 4: {
        // Pixels are little-endian 16-bit words.
        const uint16_t v = uint16_t(row[2 * x] | row[2 * x + 1] << 8);
        uint32_t r, g, b;
        if (s.coding == 3) {
            r = (v >> 11) & 0x1F, g = (v >> 5) & 0x3F, b = v & 0x1F;
            // Each field is stretched to 0 to 255: a 5-bit value of 31 gives 255 and 16 gives 131.
            r = r * 255 / 31, g = g * 255 / 63, b = b * 255 / 31;
        } else {
            r = (v >> 10) & 0x1F, g = (v >> 5) & 0x1F, b = v & 0x1F;
            r = r * 255 / 31, g = g * 255 / 31, b = b * 255 / 31;
        }
        return uint8_t(Grey(r, g, b));
    }
    // Formats 5 and 7 store blue first, format 6 stores red first; unknown formats read as 255.
    case 5: return uint8_t(Grey(row[3 * x + 2], row[3 * x + 1], row[3 * x]));
    case 6: return uint8_t(Grey(row[3 * x], row[3 * x + 1], row[3 * x + 2]));
    case 7: return uint8_t(Grey(row[4 * x + 2], row[4 * x + 1], row[4 * x]));
    default: return 255;
    }
}

DWORD Image(Priv* p, const uint8_t* src, const LONG* d, LONG sl, LONG st, LONG sr, LONG sb) {
    Source s{S16(src, 0), S16(src, 2), S32(src, 4), S32(src, 8), S32(src, 12), S32(src, 16), S32(src, 20),
             src + 24, nullptr};
    s.bits = s.palette + s.palBytes;
    const LONG dw = d[2] - d[0], dh = d[3] - d[1];
    // The position is written before any checks, so it is sent even when the clipped source turns
    // out empty.
    Write(p, GS "%lX" GS "%lY", d[0], d[1]);
    // Only pixels inside the bitmap are read.
    sl = std::max<LONG>(sl, 0), st = std::max<LONG>(st, 0);
    sr = std::min<LONG>(sr, LONG(s.width)), sb = std::min<LONG>(sb, LONG(s.height));
    if (sr <= sl || sb <= st) return 1;
    const uint32_t w = uint32_t(sr - sl), rows = uint32_t(sb - st);
    // The rows must fit in the bit data, and each row must hold at least width bits.
    const bool plainFits = uint64_t(s.row) * s.height <= s.bitsBytes && uint64_t(s.row) * 8 >= s.width;
    if (s.format == 0 && s.coding == 0 && s.palBytes >= 8 && plainFits) {
        const uint32_t a = S32(s.palette, 0) & 0xFFFFFF, b = S32(s.palette, 4) & 0xFFFFFF;
        // Only an exact black-and-white pair takes this path; any other two-colour palette goes
        // through grey.
        if ((a == 0 && b == 0xFFFFFF) || (a == 0xFFFFFF && b == 0)) {
            // After this, an output bit of 1 is always a black pixel, whichever order the palette
            // uses.
            const bool invert = !(a == 0xFFFFFF && b == 0);
            // Output rows are packed to whole bytes, so w 13 gives 2 bytes per row.
            const uint32_t outRow = (w + 7) / 8;
            std::vector<uint8_t> out(size_t(outRow) * rows, 0);
            for (uint32_t y = 0; y < rows; ++y) {
                const uint8_t* r = s.bits + size_t(st + LONG(y)) * s.row;
                for (uint32_t x = 0; x < w; ++x) {
                    // The read is offset by sl, so the first cropped pixel lands on bit 7 of each
                    // output row.
                    int v = (r[(uint32_t(sl) + x) / 8] >> (7 - (uint32_t(sl) + x) % 8)) & 1;
                    if (invert) v ^= 1;
                    if (v) out[size_t(y) * outRow + x / 8] |= uint8_t(0x80 >> (x % 8));
                }
            }
            Write(p, GS "%ul;%ul;%ul;%ul;%ul;%ul;srI", 5, LONG(w), LONG(rows), dw, dh, 0);
            Write(p, GS "%ul;%ulu{I", LONG(out.size()), LONG(rows));
            WriteBytes(p, out.data(), DWORD(out.size()));
            WriteString(p, GS "erI");
            return 1;
        }
    }
    // Pre-coded data goes out whole, at full source width and height, with the source rectangle
    // ignored.
    if (s.coding == 5) {
        Write(p, GS "%ul;%ul;%ul;%ul;%ul;%ul;srI", 5, LONG(s.width), LONG(s.height), dw, dh, 0);
        Write(p, GS "%ul;%ulr{I", LONG(s.bitsBytes), LONG(s.height));
        WriteBytes(p, s.bits, s.bitsBytes);
        WriteString(p, GS "erI");
        return 1;
    }
    if (s.coding == 10 || s.coding == 11) {
        // Coding 11 uses variant 1 and coding 10 uses variant 10.
        SendMethod(p, s.coding, s.coding == 11 ? 1 : 10);
        Write(p, GS "%ul;%ul;%ul;%ul;%ul;%ul;%ul;%ul;%ul;%ulscrI", 1, 1, 1, 0, LONG(s.coding), LONG(s.width),
              LONG(s.height), dw, dh, 0);
        Write(p, GS "%ul;%ulcr{I", LONG(s.bitsBytes), LONG(s.height));
        WriteBytes(p, s.bits, s.bitsBytes);
        WriteString(p, GS "ecrI");
        return 1;
    }
    const int bpp = BitsPerPixel(s.format);
    if (!bpp) return 0;
    // Rows too short for their pixels would be read past.
    if ((s.coding == 0 || s.coding == 3) && uint64_t(s.row) * 8 < uint64_t(s.width) * uint64_t(bpp)) return 0;
    std::vector<uint8_t> decoded;
    const uint8_t* bits = s.bits;
    uint32_t rowBytes = s.row;
    if (s.coding == 1 || s.coding == 2) {
        // Decoded rows are padded to 4 bytes: width 10 at 24 bits per pixel is 240 bits, which
        // gives 32 bytes.
        rowBytes = ((s.width * uint32_t(bpp) + 31) / 32) * 4;
        const uint64_t size = uint64_t(rowBytes) * s.height;
        // Decoded sizes above 1 GiB are refused before any allocation.
        if (size > 0x40000000u) return 0;
        uint8_t* out = static_cast<uint8_t*>(HeapGet(p, size_t(size)));
        if (!out) return 0;
        mono::ImageDescription desc{44, LONG(s.width), -LONG(s.height), 1, uint16_t(bpp), s.coding, s.bitsBytes, {}};
        const BOOL ok = p->decode(&desc, s.bits, out);
        // The decoded data is copied out so the heap buffer can go back before the grey pass.
        if (ok) decoded.assign(out, out + size);
        HeapPut(p, out);
        if (!ok) return 0;
        bits = decoded.data();
    } else if (s.coding != 0 && s.coding != 3) {
        return 0;
    } else if (!plainFits) {
        return 0;
    }
    // Grey rows are padded to a multiple of 4, so w 13 gives 16.
    const uint32_t stride = (w + 3) & ~3u;
    std::vector<uint8_t> grey(size_t(stride) * rows, 0);
    for (uint32_t y = 0; y < rows; ++y) {
        const uint8_t* r = bits + size_t(st + LONG(y)) * rowBytes;
        uint8_t* o = grey.data() + size_t(y) * stride;
        for (uint32_t x = 0; x < w; ++x) o[x] = PixelGrey(s, r, uint32_t(sl) + x);
    }
    // The larger of the two scale factors, in tenths: 100 source pixels drawn across 250 dots
    // gives 25.
    const int64_t ratio = std::max(int64_t(dw) * 10 / w, int64_t(dh) * 10 / rows);
    // Enlargement, meaning a factor above 1.0 at 300 dpi and above 2.0 elsewhere, picks method 11
    // variant 1; otherwise method 10 variant 10.
    const bool enlarge = p->resX == 300 ? ratio > 10 : ratio > 20;
    const LONG method = enlarge ? 11 : 10, variant = enlarge ? 1 : 10;
    mono::ImageDescription desc{44, LONG(w), -LONG(rows), 1, 8, 0, uint32_t(grey.size()), {}};
    DWORD packed = 0;
    std::vector<uint8_t> out;
    // A zero work size skips compression, and the grey rows are then sent uncompressed.
    const DWORD work = p->workSize(DWORD(method) << 16, 0, 0, LONG(w), LONG(rows), &desc);
    if (work) {
        void* wb = HeapGet(p, work);
        // The output buffer is only as large as the grey input; a zero result from compressRows
        // also falls back to uncompressed rows.
        void* ob = HeapGet(p, grey.size());
        if (wb && ob) {
            packed = p->compressRows(&desc, DWORD(method) << 16, 0, 0, LONG(w), LONG(rows), &desc, 0, grey.data(), ob,
                                     DWORD(grey.size()), wb);
            if (packed) out.assign(static_cast<uint8_t*>(ob), static_cast<uint8_t*>(ob) + packed);
        }
        HeapPut(p, wb);
        HeapPut(p, ob);
    }
    SendMethod(p, method, variant);
    Write(p, GS "%ul;%ul;%ul;%ul;%ul;%ul;%ul;%ul;%ul;%ulscrI", 1, 1, 1, 0, method, LONG(w), LONG(rows), dw, dh, 0);
    if (packed) {
        Write(p, GS "%ul;%ulcr{I", LONG(packed), LONG(rows));
        WriteBytes(p, out.data(), packed);
    } else {
        // Uncompressed rows are sent at w bytes each, without the stride padding.
        Write(p, GS "%ul;%ulcu{I", LONG(w * rows), LONG(rows));
        for (uint32_t y = 0; y < rows; ++y) WriteBytes(p, grey.data() + size_t(y) * stride, w);
    }
    WriteString(p, GS "ecrI");
    return 1;
}

DWORD Blt(void* ctx, const void* recV, const void* source, bool wide) {
    Priv* p = PrivOf(ctx);
    if (!p || !recV) return 0;
    const auto* rec = static_cast<const uint8_t*>(recV);
    // A blit with a source is refused unless bit 0 of byte 1 is set.
    if (source && !(rec[1] & 0x01)) return 0;
    LONG d[4], sv[4] = {};
    for (int i = 0; i < 4; ++i) {
        // 32-bit records hold 4-byte coordinates and 16-bit records 2-byte ones; both start at
        // offset 4, with the source rectangle at 20 or 12 respectively.
        d[i] = wide ? C32(rec, 4 + 4 * size_t(i)) : R16(rec, 4 + 2 * size_t(i));
        // Only a blit with a source carries the source rectangle.
        if (source) sv[i] = wide ? C32(rec, 20 + 4 * size_t(i)) : R16(rec, 12 + 2 * size_t(i));
    }
    const WORD rop = S16(rec, 2);
    // ROP word 0xEAEA is taken as op 238; any other word uses its low byte.
    const LONG op = rop == 0xEAEA ? 238 : LONG(rop & 0xFF);
    const uint8_t* brush = p->brushCopy;
    // The brush gets colour set 1 when a source exists, and fill set 0 when the op needs no
    // source.
    if (brush && !BrushSetUp(p, brush, source ? 1 : 0, SourceFree(op) ? 0 : 1)) brush = nullptr;
    // The rop is sent to set 3 for an image and to set 1 for a fill.
    SendRop(p, source ? 3 : 1, op);
    DWORD res = 1;
    if (source)
        res = Image(p, static_cast<const uint8_t*>(source), d, sv[0], sv[1], sv[2], sv[3]);
    else
        FillRect(p, op, d);
    // Both drawing paths leave the printer position unknown, so the next positioned output resends
    // it.
    p->curX = kPosUnknownX;
    p->curY = kPosUnknownY;
    return res;
}

}  // namespace

// Takes 16-bit coordinates; the last three pointers are not read.
DWORD DsplBitBlt16(void* ctx, const void* rec, const void* source, const void*, const void*, const void*) {
    return Blt(ctx, rec, source, false);
}
DWORD DsplBitBlt32(void* ctx, const void* rec, const void* source, const void*, const void*, const void*) {
    return Blt(ctx, rec, source, true);
}

}  // namespace monowrt
