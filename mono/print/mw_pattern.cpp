// Pen and brush set-up: line width, cap, join and style, dash lists, and
// fill patterns downloaded under pattern numbers.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "outside/ptngen/ptngen.h"
#include "mw_internal.h"

namespace monowrt {

namespace {

// Turns pen and brush records into printer commands for line width, cap, join, line style, dash
// lists, grey colour and fill patterns. Dash lengths for styles 1 to 4 and hatch bitmaps come from
// the pattern generator module through Generate, which calls that module's first export twice:
// once for an answer word and once to fill a heap buffer. Priv holds caches between calls so that
// repeated set-ups write nothing: a dash key for each style, the user dash list and its flag bits,
// hatch keys, and the last width, cap, join and line style sent. PenSetUp sends the dash list
// before the width and style commands. BrushSetUp downloads a pattern under a number and then
// selects that number as the fill.
typedef DWORD (*PFN_Generate)(const ptngen::PatternRequest*);

// Asks the pattern generator twice: the size, then the data into a heap
// buffer of the size `bytes` gives. Empty on any failure.
bool Generate(Priv* p, uint32_t kind, uint32_t style, uint32_t penWidth, std::vector<uint8_t>* out, DWORD* answer,
              size_t (*bytes)(DWORD)) {
    // The module is loaded on each call and freed at the end on every path after a successful
    // load.
    HMODULE gen = LoadModuleKind(p, kModPtnGen);
    if (!gen) return false;
    auto f = reinterpret_cast<PFN_Generate>(reinterpret_cast<void*>(GetProcAddress(gen, MAKEINTRESOURCEA(1))));
    bool ok = false;
    if (f) {
        // The first call goes out with buffer zero, and its nonzero result is the answer word that
        // `bytes` turns into a size.
        ptngen::PatternRequest r{uint32_t(p->baseX), uint32_t(p->baseY), uint32_t(p->resX), uint32_t(p->resY),
                                 penWidth, kind, style, 0};
        const DWORD a = f(&r);
        // A zero answer or a zero byte count fails before any heap is taken.
        const size_t n = a ? bytes(a) : 0;
        if (n) {
            void* buf = HeapGet(p, n);
            if (buf) {
                // The address handed to the generator is released before the heap buffer goes
                // back, on success and on failure.
                r.buffer = delvo::AddressToDword(buf);
                if (f(&r)) {
                    // The data is copied out so the heap buffer can be returned at once; `answer`
                    // receives the first call's word, not the second call's.
                    out->assign(static_cast<uint8_t*>(buf), static_cast<uint8_t*>(buf) + n);
                    *answer = a;
                    ok = true;
                }
                delvo::ReleaseAddressDword(buf);
                HeapPut(p, buf);
            }
        }
    }
    FreeLibrary(gen);
    return ok;
}

// Writes the values separated by ';' with none after the last, so {5, 1, 1} becomes "5;1;1" before
// "dlG".
void DashList(Priv* p, const std::vector<LONG>& v) {
    WriteString(p, GS);
    for (size_t i = 0; i < v.size(); ++i) Write(p, i + 1 < v.size() ? "%l;" : "%l", v[i]);
    WriteString(p, "dlG");
}

void Dashes(Priv* p, const uint8_t* pen, int style, LONG width) {
    // Bit 0x10 of the style word marks a geometric pen, whose user lengths are used unscaled.
    const bool geometric = (S16(pen, 2) & 0x10) != 0;
    if (style >= 1 && style <= 4) {
        LONG* key = p->dashKey[style];
        // Each style's key is width, resX and resY; when all three match the last download,
        // nothing is sent.
        if (key[0] == width && key[1] == p->resX && key[2] == p->resY) return;
        std::vector<uint8_t> data;
        DWORD count = 0;
        // The answer is a count of 4-byte lengths, so an answer of 4 reads 16 bytes.
        if (!Generate(p, ptngen::kKindDash, uint32_t(style), uint32_t(width), &data, &count,
                      [](DWORD a) { return size_t(a) * 4; }))
            return;
        // The list opens with the style number, for example {2, a, b, c, d} for style 2 with four
        // generated lengths.
        std::vector<LONG> v = {style};
        for (DWORD i = 0; i < count; ++i) v.push_back(R32(data.data(), 4 * size_t(i)));
        DashList(p, v);
        // The key is stored only after a successful download, so a failed generation is tried
        // again on the next call.
        key[0] = width, key[1] = p->resX, key[2] = p->resY;
    } else if (style == 8) {
        // Both bits set means the fixed list {5, 1, 1} is the last one sent.
        if ((p->dashFlags & 0x60000000u) == 0x60000000u) return;
        DashList(p, {5, 1, 1});
        p->dashFlags |= 0x60000000u;
        HeapPut(p, p->userValues);
        p->userValues = nullptr;
        p->userCount = 0;
    } else if (style == 7) {
        // The count sits at offset 16 and the lengths follow from offset 20.
        const uint32_t n = S32(pen, 16);
        std::vector<LONG> values(n);
        for (uint32_t i = 0; i < n; ++i) {
            const LONG v = R32(pen, 20 + 4 * size_t(i));
            // Scaled in 64 bits and held to 32: a length from a page file may be anything.
            const int64_t scaled = geometric ? int64_t(v) : int64_t(v) * (p->resX / 72);
            values[i] = LONG(std::clamp<int64_t>(scaled, INT32_MIN, INT32_MAX));
        }
        // The list is resent only when the user bit is clear, or the count or values differ from
        // the stored copy.
        if ((p->dashFlags & 0x20000000u) && n == p->userCount &&
            (n == 0 || std::memcmp(values.data(), p->userValues, n * sizeof(LONG)) == 0))
            return;
        HeapPut(p, p->userValues);
        p->userValues = n ? static_cast<LONG*>(HeapGet(p, n * sizeof(LONG))) : nullptr;
        // If allocation fails, clearing the count and the user bit makes the next call try again.
        if (n && !p->userValues) {
            p->userCount = 0;
            p->dashFlags &= ~0x20000000u;
            return;
        }
        if (n) std::memcpy(p->userValues, values.data(), n * sizeof(LONG));
        p->userCount = n;
        // Clearing 0x40000000 means a later style 8 no longer matches its check and resends its
        // list.
        p->dashFlags = (p->dashFlags | 0x20000000u) & ~0x40000000u;
        std::vector<LONG> list = {5};
        list.insert(list.end(), values.begin(), values.end());
        DashList(p, list);
    }
}

}  // namespace

// Returns 0 for a null pen or style 5, and 1 otherwise.
DWORD PenSetUp(Priv* p, const uint8_t* pen) {
    if (!pen) return 0;
    const WORD styleWord = S16(pen, 2);
    const int style = styleWord & 0x0F;
    if (style == 5) return 0;
    LONG width = S16(pen, 6);
    // A zero width is sent as 1.
    if (width == 0) width = 1;
    LONG cap = 1, join = 1;
    // Cap and join come from the style word only for geometric pens; other pens keep 1 and 1.
    if (styleWord & 0x10) {
        const WORD c = styleWord & 0x0F00, j = styleWord & 0xF000;
        // Cap 0x000 maps to 1 and 0x100 to 2, any other to 0; join 0x0000 maps to 1, 0x1000 to 2,
        // 0x2000 to 3, any other to 0.
        cap = c == 0 ? 1 : c == 0x100 ? 2 : 0;
        join = j == 0 ? 1 : j == 0x1000 ? 2 : j == 0x2000 ? 3 : 0;
    }
    // Styles 0 and 6 give 0 and styles 1 to 4 keep their number; every other style gives 5.
    const LONG code = (style == 0 || style == 6) ? 0 : (style >= 1 && style <= 4) ? style : 5;
    Dashes(p, pen, style, width);
    // The miter value at offset 4 is written only when the width command is, and only when it is
    // nonzero.
    if (width != p->lineWidth || cap != p->lineCap || join != p->lineJoin) {
        p->lineWidth = width, p->lineCap = cap, p->lineJoin = join;
        Write(p, GS "%ul;%ul;%ullwG", width, cap, join);
        const LONG miter = S16(pen, 4);
        if (miter) Write(p, GS "%ul;%ulmlG", 1, miter);
    }
    if (code != p->lineStyle) {
        p->lineStyle = code;
        Write(p, GS "%ul;%ullpG", code ? 1 : 0, code);
    }
    // The fill and the grey of the colour word at offset 8 are sent on every call, cached or not.
    SendFill(p, 1, 1, 0);
    SendColour(p, 1, GreyOfColour(S32(pen, 8)));
    return 1;
}

namespace {

// The pattern of a bitmap brush, square, in whole bytes per row.
bool BrushPattern(Priv* p, const uint8_t* brush, std::vector<uint8_t>* bits, LONG* w, LONG* h, LONG* grey) {
    // The word at offset 12 is the size of the block at offset 16, which opens with a 24-byte
    // header followed by the palette and then the rows.
    const uint32_t len = S32(brush, 12);
    if (len < 24) return false;
    const uint8_t* d = brush + 16;
    if (S16(d, 2) != 0) return false;
    const uint32_t sw = S32(d, 4), sh = S32(d, 8), row = S32(d, 12), pal = S32(d, 16);
    // A zero width or height is refused, as is a palette larger than the bytes after the header.
    if (!sw || !sh || pal > len - 24) return false;
    const uint8_t* palette = d + 24;
    const uint8_t* src = palette + pal;
    const uint64_t need = uint64_t(row) * sh;
    // All rows must fit after the palette, and each row must hold sw bits: row 4 gives 32 bits,
    // enough for sw 8.
    if (need > len - 24 - pal || row * 8ull < sw) return false;
    // The pattern is inverted when the palette has fewer than two entries or its second entry is
    // not below the first.
    bool invert = pal < 8 || S32(palette, 4) >= S32(palette, 0);
    *grey = 0;
    // The grey comes from the smaller of the first two colours, or from the single colour when the
    // palette holds 4 to 7 bytes; otherwise it stays 0.
    if (pal >= 8) {
        const uint32_t a = S32(palette, 0), b = S32(palette, 4);
        const uint32_t smaller = std::min(a, b);
        // 0x00RRGGBB
        *grey = Grey((smaller >> 16) & 0xFF, (smaller >> 8) & 0xFF, smaller & 0xFF);
    } else if (pal >= 4) {
        const uint32_t a = S32(palette, 0);
        *grey = Grey((a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
    }
    auto dot = [&](uint32_t x, uint32_t y) -> int {
        const uint8_t byte = src[size_t(y) * row + x / 8];
        return (byte >> (7 - x % 8)) & 1;
    };
    LONG side;
    // An 8-wide source gives a side of 32 at resX 600 and 16 at other resolutions; the source
    // height is tiled in by the modulo below.
    if (sw == 8) {
        side = p->resX == 600 ? 32 : 16;
    } else {
        // A square of the larger side, at most 64, in whole bytes; each dot
        // repeats the source across and down.
        side = LONG(std::min<uint32_t>(std::max(sw, sh), 64));
        // The side is rounded up to a multiple of 8, so sw 10 and sh 5 give 10 and then 16.
        side = (side + 7) / 8 * 8;
    }
    const size_t stride = size_t(side) / 8;
    bits->assign(stride * size_t(side), 0);
    for (LONG y = 0; y < side; ++y)
        for (LONG x = 0; x < side; ++x) {
            int v = dot(uint32_t(x) % sw, uint32_t(y) % sh);
            if (invert) v ^= 1;
            // Bits are packed most significant first, matching the source reads in `dot`.
            if (v) (*bits)[size_t(y) * stride + size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
        }
    *w = side;
    *h = side;
    return true;
}

}  // namespace

// Byte 2 selects solid (0), hatch (2) or bitmap (3); any other kind returns 0 with nothing sent.
DWORD BrushSetUp(Priv* p, const uint8_t* brush, int colourSet, int fillSet) {
    if (!brush) return 0;
    switch (brush[2]) {
    case 0:
        SendFill(p, fillSet, 0, 100);
        SendColour(p, colourSet, GreyOfColour(S32(brush, 4)));
        return 1;
    case 2: {
        const int index = brush[3];
        // Hatch indexes above 5 return 1 without sending anything.
        if (index > 5) return 1;
        const LONG number = index + p->firstPattern;
        // A hatch is downloaded again only when its index was never sent or its key changed:
        // resolution packed into one word, the brush words at 4 and 8, and 1.
        const uint32_t key[4] = {uint32_t(p->resX) << 16 | uint32_t(p->resY), S32(brush, 4), S32(brush, 8), 1};
        if (!(p->hatchDown[index] && std::memcmp(p->hatchKey[index], key, sizeof key) == 0)) {
            std::vector<uint8_t> data;
            DWORD size = 0;
            if (!Generate(p, ptngen::kKindHatch, uint32_t(index), 0, &data, &size,
                          [](DWORD a) { return size_t(a >> 16) / 8 * size_t(a & 0xFFFF); }))
                return 1;
            const LONG w = LONG(size >> 16), h = LONG(size & 0xFFFF);
            Write(p, GS "%ul;%ul;%ul;%ulsp{E", LONG(data.size()), number, w, h);
            WriteBytes(p, data.data(), DWORD(data.size()));
            p->hatchDown[index] = true;
            std::memcpy(p->hatchKey[index], key, sizeof key);
        }
        SendFill(p, fillSet, 1, number);
        SendColour(p, colourSet, GreyOfColour(S32(brush, 4)));
        return 1;
    }
    case 3: {
        std::vector<uint8_t> bits;
        LONG w = 0, h = 0, grey = 0;
        if (!BrushPattern(p, brush, &bits, &w, &h, &grey)) return 0;
        // Bitmap patterns are numbered from byte 0 plus 6 and are downloaded on every call, with
        // no cache.
        const LONG number = LONG(brush[0]) + 6;
        Write(p, GS "%ul;%ul;%ul;%ulsp{E", LONG(bits.size()), number, w, h);
        WriteBytes(p, bits.data(), DWORD(bits.size()));
        SendFill(p, fillSet, 1, number);
        SendColour(p, colourSet, grey);
        return 1;
    }
    default:
        return 0;
    }
}

}  // namespace monowrt
