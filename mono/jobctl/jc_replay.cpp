// Page-record replay: a page file mapped, each journal record made into an
// object and handed to the current page module, with the clip, origin and
// poster-tile adjustments sheets need. Page files are outside input once on
// disk: every record is read through the journal's one reader, bounded by
// the mapped bytes, and a record that does not hold together stops the page.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "delvo/handles.h"
#include "jc_internal.h"
#include "mono/despool/page_file.h"
#include "mono/despool/spl_modkeys.h"

namespace jobctl {

namespace {

// Records start after the page header: every record offset in this file is counted from the end of
// the header, and a file shorter than it has no records.
constexpr uint32_t kHeaderBytes = sizeof(spl::PageHeader);

// Overlap of two rectangles, edge by edge; when they do not meet the result comes out inverted
// (left at or past right), which Empty reports. Example: {0,0,10,10} and {20,0,30,10} give left
// 20, right 10.
Rect32 Intersect(const Rect32& a, const Rect32& b) {
    Rect32 r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
             a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
    return r;
}
bool Empty(const Rect32& r) { return r.left >= r.right || r.top >= r.bottom; }

// Reads one record coordinate as a 32-bit value or a sign-extended 16-bit value; memcpy keeps
// unaligned record bytes readable.
int32_t Get(const uint8_t* p, bool wide) {
    if (wide) {
        int32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
// Writes a coordinate back in the record's own width; a 16-bit field keeps only the low 16 bits,
// so 40000 is stored as -25536.
void Set(uint8_t* p, bool wide, int32_t v) {
    if (wide) {
        std::memcpy(p, &v, 4);
    } else {
        const int16_t s = int16_t(v);
        std::memcpy(p, &s, 2);
    }
}
// Coordinates wrap as the record's fields do, so a shift and its return
// always give back the bytes the record had.
int32_t Wrap(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

// Moves n coordinate pairs at p by (dx, dy).
void ShiftPairs(uint8_t* p, uint32_t n, bool wide, int32_t dx, int32_t dy) {
    const size_t w = wide ? 4 : 2;
    for (uint32_t i = 0; i < n; ++i, p += 2 * w) {
        Set(p, wide, Wrap(Get(p, wide), dx));
        Set(p + w, wide, Wrap(Get(p + w, wide), dy));
    }
}

Doc* DocOfPage(PendingPage* p) { return p->doc; }

// Casts a page-module entry slot to its function type; callers treat a null entry as an absent
// function and return 0 or skip the call.
template <class F>
F EntryAs(Doc* d, int slot) {
    return reinterpret_cast<F>(Entry(d, slot));
}

// The text record's three blocks, by the layout the reader checked.
struct TextBlocks {
    uint8_t* extra = nullptr;   // after its length word
    // Byte count read from the length word; the next block starts 4 + this many bytes further on.
    uint32_t extraLength = 0;
    uint8_t* opaque = nullptr;
    uint8_t* glyphs = nullptr;
};
// Walks the optional blocks in the fixed order extra, opaque, glyphs after a fixed part of 16
// bytes (28 in the 32-bit form); an absent block leaves its pointer null and takes no room.
// Example: a 16-bit record with extra length 8 and an opaque block puts opaque at 28 and glyphs at
// 40.
TextBlocks BlocksOf(RecordObject* o) {
    TextBlocks b;
    const bool wide = o->rec.type == journal::kText32;
    size_t pos = wide ? 28 : 16;
    if (o->rec.flags & journal::kTextExtra) {
        std::memcpy(&b.extraLength, o->at + pos, 4);
        b.extra = o->at + pos + 4;
        pos += 4 + b.extraLength;
    }
    if (o->rec.flags & journal::kTextOpaque) {
        b.opaque = o->at + pos;
        pos += wide ? 20 : 12;
    }
    if (o->rec.flags & journal::kTextGlyphs) b.glyphs = o->at + pos;
    return b;
}

// Moves everything a text record places by (dx, dy): the background, the
// opaque rectangle, the extra rectangles and the listed glyph positions.
void ShiftText(RecordObject* o, int32_t dx, int32_t dy) {
    const journal::Record& r = o->rec;
    const bool wide = r.type == journal::kText32;
    const size_t w = wide ? 4 : 2;
    // The first two coordinate pairs after the 4-byte record head are shifted whatever flags the
    // record has.
    ShiftPairs(o->at + 4, 2, wide, dx, dy);
    TextBlocks b = BlocksOf(o);
    if (b.opaque) ShiftPairs(b.opaque, 2, wide, dx, dy);
    // Each extra rectangle is two pairs, so count rectangles give 2 * count pairs.
    if (r.extraRects && r.extra.count) ShiftPairs(const_cast<uint8_t*>(r.extraRects), 2u * r.extra.count, wide, dx, dy);
    // Glyph entries are 8 bytes (12 in the 32-bit form) with their position pair 4 bytes in; only
    // that pair moves.
    if (r.glyphs)
        for (uint32_t i = 0; i < r.glyphCount; ++i)
            ShiftPairs(const_cast<uint8_t*>(r.glyphs) + i * (wide ? 12 : 8) + 4, 1, wide, dx, dy);
    (void)w;
}

// Points of a path-data record that are plain coordinate pairs.
bool PathPoints(RecordObject* o, uint8_t** first, uint32_t* count) {
    const journal::Record& r = o->rec;
    const bool wide = (r.flags & journal::kDataWide) != 0;
    uint8_t* pts = const_cast<uint8_t*>(r.points);
    // No points block, or kind 5, gives no pairs to move; callers then leave the record's points
    // as they are.
    if (!pts) return false;
    if (r.word == 5) return false;
    // For these two kinds the block opens with r.count 32-bit counts and the pairs follow them;
    // the counts' sum is the pair count. Example: counts 3 and 4 give 7 pairs starting 8 bytes in.
    if (r.word == 16404 || r.word == 16406) {
        // Summed in 64 bits so large counts cannot wrap while adding; the total is then cut to 32
        // bits.
        uint64_t total = 0;
        for (uint32_t i = 0; i < r.count; ++i) {
            uint32_t c;
            std::memcpy(&c, pts + 4 * i, 4);
            total += c;
        }
        *first = pts + 4 * size_t(r.count);
        *count = uint32_t(total);
        (void)wide;
        return true;
    }
    *first = pts;
    *count = r.count;
    // Any other kind holds r.count plain pairs from the start of the block.
    return true;
}

// Bits per pixel of the plain formats that can be copied pixel by pixel; 0 for any other format,
// which makes EnlargeBrush keep the brush unchanged.
uint32_t BitsPerPixel(uint16_t format) {
    switch (format) {
    case journal::kFmt1: return 1;
    case journal::kFmt4: return 4;
    case journal::kFmt8: case journal::kFmtGrey: return 8;
    case journal::kFmt16: return 16;
    case journal::kFmt24: case journal::kFmt24Rgb: return 24;
    case journal::kFmt32: return 32;
    default: return 0;
    }
}

// A pattern brush enlarged by factor f: a copy with every pixel repeated
// f x f times. Null when the pattern cannot be enlarged (kept as it is).
uint8_t* EnlargeBrush(Doc* d, RecordObject* o, uint32_t f) {
    const journal::BitmapBlock& pat = o->rec.pattern;
    // Only a pattern held inside the record and unencoded is copied; a pattern kept in a file
    // beside the page, or encoded, stays as it is.
    if (!pat.present() || pat.path || pat.header.encoding != journal::kEncPlain) return nullptr;
    const journal::BitmapHeader& h = pat.header;
    const uint32_t bpp = BitsPerPixel(h.format);
    // Width and height up to 4096 keep w * f and the row sizes small before the 64 MiB cap below.
    if (!bpp || h.width == 0 || h.height == 0 || h.width > 4096 || h.height > 4096) return nullptr;
    // Row sizes round bits up to whole bytes with no padding: 8 pixels at 1 bit give 1 byte;
    // enlarged by f = 4 that is 32 pixels in a 4-byte row and 128 bytes of bits.
    const uint64_t srcRow = (uint64_t(bpp) * h.width + 7) / 8;
    if (h.rowBytes < srcRow || uint64_t(h.rowBytes) * h.height > h.bitsBytes) return nullptr;
    const uint64_t w = uint64_t(h.width) * f, ht = uint64_t(h.height) * f;
    const uint64_t row = (uint64_t(bpp) * w + 7) / 8;
    const uint64_t bits = row * ht;
    // The new record holds 16 bytes of record head and length word, the 24-byte bitmap header, the
    // colour table and the enlarged bits.
    const uint64_t total = 16 + 24 + uint64_t(h.tableBytes) + bits;
    if (total > 64u << 20) return nullptr;
    // Taken from the document's record heap; CreateRecordObject marks the object as owning it and
    // DestroyRecordObject gives it back.
    uint8_t* copy = static_cast<uint8_t*>(HeapTake(d, d->heapRecords, size_t(total)));
    if (!copy) return nullptr;
    // The first 12 bytes of the original record are kept; bytes 12 to 15 get the new length,
    // counted from the bitmap header on.
    std::memcpy(copy, o->at, 12);
    const uint32_t length = uint32_t(24 + h.tableBytes + bits);
    std::memcpy(copy + 12, &length, 4);
    journal::BitmapHeader nh = h;
    nh.width = uint32_t(w);
    nh.height = uint32_t(ht);
    nh.rowBytes = uint32_t(row);
    nh.bitsBytes = uint32_t(bits);
    std::memcpy(copy + 16, &nh, 24);
    if (h.tableBytes) std::memcpy(copy + 40, pat.table, h.tableBytes);
    uint8_t* out = copy + 40 + h.tableBytes;
    // Each source row fills f output rows: the first is built pixel by pixel, then copied f - 1
    // times below it.
    for (uint32_t y = 0; y < h.height; ++y) {
        const uint8_t* src = pat.bits + size_t(y) * h.rowBytes;
        uint8_t* dst = out + size_t(y) * f * row;
        for (uint64_t x = 0; x < w; ++x) {
            const uint64_t sx = x / f;
            // Whole-byte pixels are copied; 4-bit and 1-bit pixels are ORed into place, high
            // nibble or high bit first.
            if (bpp >= 8) {
                const uint32_t bytes = bpp / 8;
                std::memcpy(dst + x * bytes, src + sx * bytes, bytes);
            } else if (bpp == 4) {
                // Even pixels are the high nibble of their byte, odd pixels the low nibble.
                const uint8_t v = (sx & 1) ? (src[sx / 2] & 0x0F) : (src[sx / 2] >> 4);
                dst[x / 2] |= (x & 1) ? v : uint8_t(v << 4);
            } else {
                if (src[sx / 8] & (0x80 >> (sx % 8))) dst[x / 8] |= uint8_t(0x80 >> (x % 8));
            }
        }
        for (uint32_t k = 1; k < f; ++k) std::memcpy(dst + k * row, dst, size_t(row));
    }
    return copy;
}

// A bitmap block kept in a file beside the page: only a plain name in the
// page file's folder is read (and deleted with the delete flag).
uint8_t* LoadBlockFile(PendingPage* p, const char* name, std::vector<uint8_t>* out) {
    // Only a plain file name is accepted: an empty name, one at or over MAX_PATH, any slash,
    // backslash or colon, and "." or ".." all give null.
    const size_t n = std::strlen(name);
    if (n == 0 || n >= MAX_PATH || std::strpbrk(name, "\\/:") || std::strcmp(name, "..") == 0 ||
        std::strcmp(name, ".") == 0)
        return nullptr;
    std::string folder = p->path;
    const size_t cut = folder.rfind('\\');
    // The folder is the page path up to and including its last backslash; a path without one
    // leaves the bare name.
    folder = cut == std::string::npos ? std::string() : folder.substr(0, cut + 1);
    const std::string path = folder + name;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    DWORD high = 0;
    const DWORD size = GetFileSize(h, &high);
    // Files of 4 GiB or more, under 24 bytes (less than a bitmap header) or of 64 MiB and over are
    // refused before reading.
    bool ok = high == 0 && size >= 24 && size < (64u << 20);
    if (ok) {
        out->resize(size);
        DWORD got = 0;
        ok = ReadFile(h, out->data(), size, &got, nullptr) && got == size;
    }
    CloseHandle(h);
    if (!ok) return nullptr;
    journal::BitmapHeader hd;
    std::memcpy(&hd, out->data(), 24);
    // The header's table and bits must fit in the file, and a plain image's rowBytes * height must
    // fit in its bits; otherwise null.
    if (uint64_t(hd.tableBytes) + hd.bitsBytes + 24 > size ||
        (hd.encoding == journal::kEncPlain && uint64_t(hd.rowBytes) * hd.height > hd.bitsBytes))
        return nullptr;
    // Deleted only after it has been read and checked, so a refused file stays on disk.
    if (p->pageFlags & kPageDelete) DeleteFileA(path.c_str());
    return out->data();
}

}  // namespace

// Gives a bitmap block's bytes starting at its 24-byte header: a named block is read into *file,
// which must outlive the use, and an inline block's header lies 24 bytes before its table. *bad is
// only ever set, so one flag can collect several blocks.
const uint8_t* LoadBitmapBlock(PendingPage* p, const journal::BitmapBlock& b, std::vector<uint8_t>* file, bool* bad) {
    if (!b.present()) return nullptr;
    if (b.path) {
        const uint8_t* data = LoadBlockFile(p, b.path, file);
        if (!data) *bad = true;
        return data;
    }
    return reinterpret_cast<const uint8_t*>(b.table) - 24;
}

// 16- and 32-bit images reach the page module as 24-bit images (blue,
// green, red, rows padded to 4 bytes). FALSE when the image is not of those
// formats or does not hold together (it is then handed on as it is).
bool ToTrueColour(const uint8_t* block, std::vector<uint8_t>* out) {
    journal::BitmapHeader h;
    std::memcpy(&h, block, 24);
    // Formats other than 16 and 32 bits, and empty images, go to the page module unchanged.
    if ((h.format != journal::kFmt16 && h.format != journal::kFmt32) || h.width == 0 || h.height == 0) return false;
    const uint32_t bytes = h.format == journal::kFmt16 ? 2 : 4;
    if (h.encoding != journal::kEncPlain && h.encoding != journal::kEncMasks) return false;
    if (h.width > (1u << 20) || h.height > (1u << 20)) return false;
    if (uint64_t(h.rowBytes) < uint64_t(h.width) * bytes || uint64_t(h.rowBytes) * h.height > h.bitsBytes) return false;
    // Default masks are 5-5-5 for 16-bit and 8-8-8 for 32-bit pixels, red first; a masks encoding
    // replaces them with the three words at the start of the table.
    uint32_t masks[3] = {31u << 10, 31u << 5, 31u};
    if (h.format == journal::kFmt32) {
        masks[0] = 255u << 16;
        masks[1] = 255u << 8;
        masks[2] = 255u;
    }
    const uint8_t* table = block + 24;
    if (h.encoding == journal::kEncMasks) {
        if (h.tableBytes < 12) return false;
        std::memcpy(masks, table, 12);
    }
    uint32_t shift[3], top[3];
    for (int i = 0; i < 3; ++i) {
        // A zero mask would leave no channel and a zero divisor below, so the image is handed on
        // as it is.
        if (masks[i] == 0) return false;
        // shift brings each channel down to bit 0 and top is its largest value: 31 << 10 gives
        // shift 10 and top 31.
        shift[i] = uint32_t(__builtin_ctz(masks[i]));
        top[i] = masks[i] >> shift[i];
    }
    // Output rows hold 3 bytes a pixel rounded up to a multiple of 4: width 5 gives 15, padded to
    // 16.
    const uint64_t row = (uint64_t(h.width) * 3 + 3) & ~uint64_t(3);
    if (row * h.height > (256u << 20)) return false;
    out->assign(24 + size_t(row * h.height), 0);
    const uint8_t* bits = table + h.tableBytes;
    for (uint32_t y = 0; y < h.height; ++y) {
        const uint8_t* in = bits + size_t(y) * h.rowBytes;
        uint8_t* px = out->data() + 24 + size_t(y) * row;
        for (uint32_t x = 0; x < h.width; ++x, in += bytes, px += 3) {
            uint32_t v = 0;
            std::memcpy(&v, in, bytes);
            // Each channel is scaled to 0..255 and written blue, green, red: a 5-bit value 16
            // becomes 16 * 255 / 31 = 131 and 31 becomes 255; the 64-bit product keeps 8-bit
            // channels from overflowing.
            for (int i = 0; i < 3; ++i) px[2 - i] = uint8_t(uint64_t((v & masks[i]) >> shift[i]) * 255 / top[i]);
        }
    }
    // The header copy keeps width and height but now describes a plain 24-bit image with no table,
    // so the bits start right after it.
    journal::BitmapHeader nh = h;
    nh.format = journal::kFmt24;
    nh.encoding = journal::kEncPlain;
    nh.rowBytes = uint32_t(row);
    nh.tableBytes = 0;
    nh.bitsBytes = uint32_t(row * h.height);
    std::memcpy(out->data(), &nh, 24);
    return true;
}

namespace {

// Destination (d) and source (s) rectangles as left, top, width, height, with sx and sy the source
// size per destination unit in ten-thousandths.
struct Crop {
    int32_t sl, st, dl, dt, sw, sh, dw, dh;
    int32_t sx, sy;
};

// Distance between two coordinates, taken in 64 bits and capped at INT32_MAX, so a reversed or
// huge rectangle still gives a positive size.
int32_t AbsWrap(int32_t a, int32_t b) {
    const int64_t v = int64_t(b) - int64_t(a);
    return int32_t(v < 0 ? (-v > INT32_MAX ? INT32_MAX : -v) : (v > INT32_MAX ? INT32_MAX : v));
}

// Reads both rectangles of a blt as left, top, right, bottom. Example: a destination 100 wide and
// a source 200 wide give sx = (200 * 10000 + 50) / 100 = 20000; a zero destination size leaves the
// scale 0.
Crop CropOf(const uint8_t* dest, const uint8_t* source, bool wide) {
    const size_t n = wide ? 4 : 2;
    Crop c{};
    c.dl = Get(dest, wide);
    c.dt = Get(dest + n, wide);
    c.dw = AbsWrap(c.dl, Get(dest + 2 * n, wide));
    c.dh = AbsWrap(c.dt, Get(dest + 3 * n, wide));
    c.sl = Get(source, wide);
    c.st = Get(source + n, wide);
    c.sw = AbsWrap(c.sl, Get(source + 2 * n, wide));
    c.sh = AbsWrap(c.st, Get(source + 3 * n, wide));
    c.sx = c.dw ? int32_t((int64_t(c.sw) * 10000 + c.dw / 2) / c.dw) : 0;
    c.sy = c.dh ? int32_t((int64_t(c.sh) * 10000 + c.dh / 2) / c.dh) : 0;
    return c;
}

// Cuts the crop rectangle to the sheet or poster tile; FALSE when nothing is left.
bool CropToSheet(PendingPage* p, uint16_t encoding, Crop* c) {
    // These three encodings are passed through uncut.
    if (encoding == journal::kEncMode5 || encoding == journal::kEncGreyDiff || encoding == journal::kEncGreyTransform)
        return true;
    Doc* d = p->doc;
    const bool poster = (d->c.flags & kFlagPoster) != 0;
    // Without posters the tile and origin are 0 and only the sheet's right and bottom edges cut.
    int64_t tx = poster ? p->tileX : 0, ty = poster ? p->tileY : 0;
    const int64_t ox = poster ? p->originX : 0, oy = poster ? p->originY : 0;
    const int64_t tpx = tx - ox, tpy = ty - oy;
    int64_t dl = c->dl, dt = c->dt, dw = c->dw, dh = c->dh, sl = c->sl, st = c->st, sw = c->sw, sh = c->sh;
    // The part of the destination before the tile's start is cut from the source in proportion.
    // Example: tpx 50, dl 0, sx 20000 cut (20000 * 50 + 5000) / 10000 = 100 source units.
    if (tpx > dl) {
        const int64_t cut = (int64_t(c->sx) * (tpx - dl) + 5000) / 10000;
        sl += cut;
        sw -= cut;
    }
    if (tpy > dt) {
        const int64_t cut = (int64_t(c->sy) * (tpy - dt) + 5000) / 10000;
        st += cut;
        sh -= cut;
    }
    if (sw < 0 || sh < 0) return false;
    // e and f are how far the destination reaches past the tile's start; a negative value means it
    // ends before the tile and nothing is drawn.
    const int64_t e = dl + dw - tpx, f = dt + dh - tpy;
    if (e < 0 || f < 0) return false;
    // A destination that starts before the tile now starts at the tile's edge, written as -ox (or
    // -oy below).
    if (e < dw) {
        dw = e;
        dl = -ox;
    }
    if (f < dh) {
        dh = f;
        dt = -oy;
    }
    // On tiles past the first column (or row) a destination that did not start before the tile is
    // moved into tile terms by subtracting the tile position; g is the tiles in a row, 4, 3 or
    // else 2.
    if (poster) {
        const uint32_t g = d->c.tiles == 16 ? 4 : d->c.tiles == 9 ? 3 : 2;
        if (p->tile % g != 0) dl = tpx > c->dl ? -ox : dl - tx;
        if (p->tile / g != 0) dt = tpy > c->dt ? -oy : dt - ty;
    }
    const int64_t sheetW = S32(d->c.settings, 12), sheetL = S32(d->c.settings, 16);
    // How far the destination runs past the sheet's right edge; that part and its share of the
    // source are cut, and a cut that leaves nothing zeroes both.
    const int64_t r = dl + dw - sheetW - ox;
    if (r > 0) {
        dw -= r;
        if (dw > 0) sw -= int64_t(c->sx) * r / 10000; else dw = sw = 0;
    }
    const int64_t b = dt + dh - sheetL - oy;
    if (b > 0) {
        dh -= b;
        if (dh > 0) sh -= int64_t(c->sy) * b / 10000; else dh = sh = 0;
    }
    // Any side left at zero or below means the image lies off the sheet or tile.
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return false;
    c->dl = int32_t(dl);
    c->dt = int32_t(dt);
    c->dw = int32_t(dw);
    c->dh = int32_t(dh);
    c->sl = int32_t(sl);
    c->st = int32_t(st);
    c->sw = int32_t(sw);
    c->sh = int32_t(sh);
    return true;
}

DWORD ExecuteClip(RecordObject* o, const uint8_t* madeUp);

// Hands one record to its page-module entry and returns what the entry returns, 0 when the entry
// is absent. On posters coordinates are moved into the tile for the call and back after it, so the
// mapped record holds its file bytes again for the next band or pass.
DWORD Execute(RecordObject* o) {
    PendingPage* p = o->page;
    Doc* d = DocOfPage(p);
    void* ctx = &d->c;
    const bool poster = (d->c.flags & kFlagPoster) != 0;
    const int32_t tx = poster ? p->tileX : 0, ty = poster ? p->tileY : 0;
    const journal::Record& r = o->rec;
    switch (r.type) {
    // These record types give nothing to the page module and count as done.
    case 17: case 18: case 19: case 20: case 21: case 22:
        return 1;
    case journal::kText16: case journal::kText32: {
        auto f = EntryAs<PFN_DsplTextOut>(d, r.type == journal::kText16 ? kSlotTextOut16 : kSlotTextOut32);
        if (!f) return 0;
        TextBlocks b = BlocksOf(o);
        // Shifted only around the call; both shifts use Wrap, so the return shift gives back the
        // exact bytes.
        if (tx || ty) ShiftText(o, -tx, -ty);
        const DWORD res = f(ctx, o->at, b.extra, b.opaque, b.glyphs);
        if (tx || ty) ShiftText(o, tx, ty);
        return res;
    }
    case journal::kGlyph16: case journal::kGlyph32: {
        auto f = EntryAs<PFN_DsplGlyphOut>(d, r.type == journal::kGlyph16 ? kSlotGlyphOut16 : kSlotGlyphOut32);
        if (!f) return 0;
        // UseGlyph sets o->glyph when the glyph set can be used; a null glyph is a record error,
        // but the page goes on.
        UseGlyph(o);
        if (!o->glyph) {
            // An empty slot, or a glyph set that could not be made: nothing to draw.
            d->c.error |= kErrRecord;
            return 1;
        }
        const bool wide = r.type == journal::kGlyph32;
        // The glyph's position pair is 4 bytes into the record (8 in the 32-bit form).
        const size_t at = wide ? 8 : 4;
        if (tx || ty) ShiftPairs(o->at + at, 1, wide, -tx, -ty);
        const DWORD res = f(ctx, o->at, o->glyph->sub);
        if (tx || ty) ShiftPairs(o->at + at, 1, wide, tx, ty);
        return res;
    }
    case journal::kPathBegin: {
        auto f = EntryAs<PFN_DsplRecord>(d, kSlotBeginPath);
        const DWORD res = f ? f(ctx, o->at) : 0;
        // The depth counts only paths the module accepted; an end record lowers it without letting
        // it fall below zero.
        if (res) ++d->c.pathDepth;
        return res;
    }
    case journal::kPathEnd: {
        auto f = EntryAs<PFN_DsplRecord>(d, kSlotEndPath);
        const DWORD res = f ? f(ctx, o->at) : 0;
        if (d->c.pathDepth) --d->c.pathDepth;
        return res;
    }
    case journal::kPathData: {
        auto f = EntryAs<PFN_DsplPathData>(d, kSlotPathData);
        if (!f) return 0;
        uint8_t* first = nullptr;
        uint32_t count = 0;
        const bool wide = (r.flags & journal::kDataWide) != 0;
        // Points are moved only when the record has plain pairs; kind-5 records and records
        // without points are run unshifted.
        const bool shift = (tx || ty) && PathPoints(o, &first, &count);
        if (shift) ShiftPairs(first, count, wide, -tx, -ty);
        const DWORD res = f(ctx, o->at, o->rec.points);
        if (shift) ShiftPairs(first, count, wide, tx, ty);
        return res;
    }
    case journal::kBlt16: case journal::kBlt32: {
        auto f = EntryAs<PFN_DsplBitBlt>(d, r.type == journal::kBlt16 ? kSlotBitBlt16 : kSlotBitBlt32);
        if (!f) return 0;
        const bool wide = r.type == journal::kBlt32;
        std::vector<uint8_t> srcFile, maskFile, srcWide;
        bool bad = false;
        // The converter read the page's bitmaps before: its copy is the source.
        const uint8_t* held = p->converter ? ConverterSource(p, o) : nullptr;
        const uint8_t* src = held ? held : LoadBitmapBlock(p, r.sourceBlock, &srcFile, &bad);
        // Both blocks are loaded even when one fails; a failed named file marks a record error and
        // the blt still runs with a null block.
        const uint8_t* mask = LoadBitmapBlock(p, r.maskBlock, &maskFile, &bad);
        if (bad) d->c.error |= kErrRecord;
        // srcWide must live until the page-module call, since src then points into it.
        if (src && ToTrueColour(src, &srcWide)) src = srcWide.data();
        const size_t head = wide ? 20 : 12;
        uint8_t* srcRect = r.hasSource ? o->at + head : nullptr;
        const uint8_t* maskPt = nullptr;
        if (r.hasMask) {
            size_t pos = head;
            if (r.hasSource) {
                pos += (wide ? 16 : 8);
                uint32_t l;
                std::memcpy(&l, o->at + pos, 4);
                // Skips the source rectangle and the source block after it: a length word of 1
                // means the block holds a file name, NUL-terminated and padded to 4 bytes ("a.bmp"
                // takes 8); any other word is the block's byte count.
                pos += 4 + (l == 1 ? ((std::strlen(r.sourceBlock.path) + 1 + 3) & ~size_t(3)) : l);
            }
            maskPt = o->at + pos;
        }
        // Without a source, with a mask, or without a source rectangle the blt is only moved into
        // the tile, not cut.
        if (!src || mask || !srcRect) {
            if (tx || ty) ShiftPairs(o->at + 4, 2, wide, -tx, -ty);
            const DWORD res = f(ctx, o->at, src, srcRect, mask, maskPt);
            if (tx || ty) ShiftPairs(o->at + 4, 2, wide, tx, ty);
            return res;
        }
        // Cut the image to the sheet (or tile) before the page module sees it.
        const size_t n = wide ? 4 : 2;
        // Both rectangles are saved, since the cut rewrites them in the mapped page and later
        // bands must see the original values.
        uint8_t keepDest[16], keepSrc[16];
        std::memcpy(keepDest, o->at + 4, 4 * n);
        std::memcpy(keepSrc, srcRect, 4 * n);
        Crop c = CropOf(o->at + 4, srcRect, wide);
        journal::BitmapHeader sh;
        std::memcpy(&sh, src, 24);
        // A blt wholly off the sheet or tile counts as done; nothing has been rewritten yet, so
        // nothing needs restoring.
        if (!CropToSheet(p, sh.encoding, &c)) return 1;
        // Written back as left, top, right, bottom, with right and bottom made from left plus
        // width.
        const int32_t dv[4] = {c.dl, c.dt, Wrap(c.dl, c.dw), Wrap(c.dt, c.dh)};
        const int32_t sv[4] = {c.sl, c.st, Wrap(c.sl, c.sw), Wrap(c.st, c.sh)};
        for (int i = 0; i < 4; ++i) {
            Set(o->at + 4 + size_t(i) * n, wide, dv[i]);
            Set(srcRect + size_t(i) * n, wide, sv[i]);
        }
        // A grouped blt prints its part of the group's converted picture.
        std::vector<uint8_t> converted;
        if (p->converter && ConvertedBitmap(p, o, c.dl, c.dt, c.dw, c.dh, &converted)) {
            journal::BitmapHeader ch;
            std::memcpy(&ch, converted.data(), 24);
            src = converted.data();
            // The converted picture is already cut to the destination, so the source rectangle
            // becomes the whole of it.
            const int32_t cv[4] = {0, 0, int32_t(ch.width), int32_t(ch.height)};
            for (int i = 0; i < 4; ++i) Set(srcRect + size_t(i) * n, wide, cv[i]);
        }
        const DWORD res = f(ctx, o->at, src, srcRect, mask, maskPt);
        std::memcpy(o->at + 4, keepDest, 4 * n);
        std::memcpy(srcRect, keepSrc, 4 * n);
        return res;
    }
    case journal::kClip:
        return ExecuteClip(o, nullptr);
    case journal::kClipReset: {
        // A made-up clip of the page rectangle in tile terms, in the same 20-byte form as the
        // other made-up clips: a 4-byte head, then one 32-bit rectangle.
        uint8_t clip[20] = {journal::kClip, 0x81, 0, 0};
        const Rect32 rc{p->pageRect.left - tx, p->pageRect.top - ty, p->pageRect.right - tx, p->pageRect.bottom - ty};
        std::memcpy(clip + 4, &rc, 16);
        auto f = EntryAs<PFN_DsplRecord>(d, kSlotSetClip);
        return f ? f(ctx, clip) : 0;
    }
    case journal::kPen: case journal::kBrush: case journal::kColour: case journal::kMix: {
        const int slot = r.type == journal::kPen ? kSlotSetPen : r.type == journal::kBrush ? kSlotSetBrush
                       : r.type == journal::kColour ? kSlotSetColor : kSlotSetMix;
        auto f = EntryAs<PFN_DsplRecord>(d, slot);
        // A brush enlarged when its object was made is handed on as its copy; other attributes use
        // the mapped record.
        return f ? f(ctx, o->copy ? o->copy : o->at) : 0;
    }
    default:
        return 0;
    }
}

// A clip record with a rectangle is cut to the page and, on posters, moved
// to the tile for the call and back after it.
DWORD ExecuteClip(RecordObject* o, const uint8_t*) {
    PendingPage* p = o->page;
    Doc* d = DocOfPage(p);
    auto f = EntryAs<PFN_DsplRecord>(d, kSlotSetClip);
    if (!f) return 0;
    if (!o->rec.hasRect) return f(&d->c, o->at);
    const bool wide = (o->rec.flags & journal::kClipWide) != 0;
    // n is the size of all four coordinates, 8 or 16 bytes, so n / 4 is one coordinate.
    const size_t n = wide ? 16 : 8;
    uint8_t saved[16];
    std::memcpy(saved, o->at + 4, n);
    Rect32 rc{Get(o->at + 4, wide), Get(o->at + 4 + n / 4, wide), Get(o->at + 4 + n / 2, wide),
              Get(o->at + 4 + 3 * n / 4, wide)};
    rc = Intersect(rc, p->pageRect);
    if (Empty(rc)) {
        o->flags |= kObjClipOff;
        return 1;
    }
    o->flags &= ~uint32_t(kObjClipOff);
    const bool poster = (d->c.flags & kFlagPoster) != 0;
    if (d->c.flags & kFlagBanding) {
        // The band is in sheet terms, so the clip is moved by the page origin for the test; a miss
        // also marks the whole page as outside this band.
        const Rect32 onSheet{Wrap(rc.left, p->originX), Wrap(rc.top, p->originY), Wrap(rc.right, p->originX),
                             Wrap(rc.bottom, p->originY)};
        if (Empty(Intersect(onSheet, p->band))) {
            o->flags |= kObjClipOff;
            p->pageFlags |= kPageOutsideBand;
            return 1;
        }
    }
    if (poster) {
        rc.left -= p->tileX;
        rc.right -= p->tileX;
        rc.top -= p->tileY;
        rc.bottom -= p->tileY;
    }
    const int32_t v[4] = {rc.left, rc.top, rc.right, rc.bottom};
    for (int i = 0; i < 4; ++i) Set(o->at + 4 + size_t(i) * (n / 4), wide, v[i]);
    const DWORD res = f(&d->c, o->at);
    if (poster) std::memcpy(o->at + 4, saved, n);
    return res;
}

// Sets o->bounds for the band test in ReplayBands: the record's rectangle when it has one, the
// extent of path-data points, and a glyph's cell.
void Prepare(RecordObject* o) {
    const journal::Record& r = o->rec;
    if (r.hasRect) o->bounds = {r.rect.left, r.rect.top, r.rect.right, r.rect.bottom};
    if (r.type == journal::kPathData) {
        uint8_t* first = nullptr;
        uint32_t count = 0;
        if (!PathPoints(o, &first, &count) || count == 0) return;
        const bool wide = (r.flags & journal::kDataWide) != 0;
        const size_t w = wide ? 4 : 2;
        auto x = [&](uint32_t i) { return Get(first + 2 * w * i, wide); };
        auto y = [&](uint32_t i) { return Get(first + 2 * w * i + w, wide); };
        const uint16_t kind = r.word;
        // This kind gives a 1 x 1 box at its first point; the kinds listed next take their first
        // two points as the rectangle as they stand; any other kind takes the extent of all
        // points. Example: (5,9), (2,4), (7,1) give {2,1,7,9}.
        if (kind == 256) {
            o->bounds = {x(0), y(0), Wrap(x(0), 1), Wrap(y(0), 1)};
        } else if ((kind == 3 || kind == 6 || kind == 7 || kind == 23 || kind == 39 || kind == 72) && count >= 2) {
            o->bounds = {x(0), y(0), x(1), y(1)};
        } else {
            Rect32 b{x(0), y(0), x(0), y(0)};
            for (uint32_t i = 1; i < count; ++i) {
                b.left = x(i) < b.left ? x(i) : b.left;
                b.top = y(i) < b.top ? y(i) : b.top;
                b.right = x(i) > b.right ? x(i) : b.right;
                b.bottom = y(i) > b.bottom ? y(i) : b.bottom;
            }
            o->bounds = b;
        }
    }
    // A glyph record with no glyph set gets an all-zero box.
    if (r.type == journal::kGlyph16 || r.type == journal::kGlyph32)
        o->bounds = o->glyph ? Rect32{r.x, r.y, Wrap(r.x, int32_t(o->glyph->width)), Wrap(r.y, int32_t(o->glyph->height))}
                             : Rect32{};
}

// Runs a made-up record (built in memory) as a page record.
DWORD RunMadeUp(PendingPage* p, uint8_t* bytes, size_t n) {
    Doc* d = p->doc;
    journal::Record rec;
    if (journal::ReadRecord(bytes, n, &rec) != journal::Read::kOk) return 0;
    RecordObject o;
    o.page = p;
    o.at = bytes;
    o.rec = rec;
    o.length = rec.length;
    (void)d;
    return Execute(&o);
}

// Clips to a rectangle of the size read from the settings at offsets 4 and 8, moved by the page
// origin, then lets the page module place its overlay; atEnd is 0 before the page's records and 1
// after them.
void FormOverlay(PendingPage* p, DWORD atEnd) {
    Doc* d = p->doc;
    const int32_t w = int32_t(S32(d->c.settings, 4)), l = int32_t(S32(d->c.settings, 8));
    uint8_t clip[20] = {journal::kClip, 0x81, 0, 0};
    const Rect32 rc{-p->originX, -p->originY, w - p->originX, l - p->originY};
    std::memcpy(clip + 4, &rc, 16);
    RunMadeUp(p, clip, sizeof clip);
    auto f = EntryAs<PFN_DsplFormOverlay>(d, kSlotFormOverlay);
    if (f) f(&d->c, 0, 0, atEnd);
}

// Runs through ExecuteClip, so the rectangle is still cut to p->pageRect and, when banding, tested
// against the band.
void ClipTo(PendingPage* p, const Rect32& rc) {
    uint8_t clip[20] = {journal::kClip, 0x81, 0, 0};
    std::memcpy(clip + 4, &rc, 16);
    RunMadeUp(p, clip, sizeof clip);
}

void Stamp(PendingPage* p) {
    Doc* d = p->doc;
    DrawStamp(p, &RunMadeUp);
    // Only the first page that gets the stamp shows it.
    if (S16(d->c.settings, 658) & 0x200) d->c.flags &= ~uint32_t(kFlagStamp);
}

// Runs before a page's records: overlay first, then the page clip, then a stamp that goes under
// the page. The outside-band mark is cleared first so this pass's clip decides it afresh.
DWORD Prologue(PendingPage* p) {
    Doc* d = p->doc;
    if (d->c.flags & kFlagOverlay) FormOverlay(p, 0);
    p->pageFlags &= ~uint32_t(kPageOutsideBand);
    if (d->c.flags & kFlagFrames) {
        const Rect32 keep = p->pageRect;
        const Rect32& f = p->frameRect;
        // pageRect is swapped to the frame for the clip, since ExecuteClip cuts every clip to
        // pageRect, and put back at once.
        p->pageRect = {f.left, f.top, f.right + 1, f.bottom + 1};
        ClipTo(p, {0, 0, f.right + 1, f.bottom + 1});
        p->pageRect = keep;
    } else {
        // Right and bottom edges are exclusive, hence the + 1.
        ClipTo(p, {0, 0, p->pageRect.right + 1, p->pageRect.bottom + 1});
    }
    if ((d->c.flags & kFlagStamp) && (d->c.flags & kFlagStampUnder)) Stamp(p);
    return 1;
}

// Appends v's bytes as they lie in memory, so made-up records take host byte order.
template <class T>
void Put(std::vector<uint8_t>& r, T v) {
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&v);
    r.insert(r.end(), b, b + sizeof v);
}

// Taken by value: the bytes live only for the call.
void Run(PendingPage* p, std::vector<uint8_t> r) { RunMadeUp(p, r.data(), r.size()); }

void Mix(PendingPage* p) { Run(p, {journal::kMix, 0, 0x0D, 0x0D}); }

void SolidPen(PendingPage* p, uint16_t width) {
    std::vector<uint8_t> pen = {journal::kPen, 0};
    Put(pen, uint16_t(0x2000));
    Put(pen, uint16_t(0));
    Put(pen, width);
    Put(pen, uint32_t(0));
    Put(pen, uint32_t(0));
    Run(p, pen);
}

// A line of two 16-bit points.
void Line16(PendingPage* p, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    std::vector<uint8_t> r = {journal::kPathData, 4};
    Put(r, uint16_t(18));
    Put(r, uint32_t(2));
    for (int32_t v : {x0, y0, x1, y1}) Put(r, int16_t(v));
    Run(p, r);
}

// A line of two 32-bit points, drawn as a path of its own.
void PathLine32(PendingPage* p, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    Run(p, {journal::kPathBegin, 0x80, 0, 0});
    std::vector<uint8_t> r = {journal::kPathData, 0x87};
    Put(r, uint16_t(18));
    Put(r, uint32_t(2));
    for (int32_t v : {x0, y0, x1, y1}) Put(r, v);
    Run(p, r);
    Run(p, {journal::kPathEnd, 4, 0, 0});
}

// Draws after a page's records: overlay, a stamp over the page, then frame, tile-edge and
// sheet-edge lines, each under its own clip. pageRect is rewritten for those clips and set back to
// the page's value before returning.
DWORD Epilogue(PendingPage* p) {
    Doc* d = p->doc;
    const uint8_t* s = d->c.settings;
    const uint32_t flags = d->c.flags;
    if (flags & kFlagOverlay) FormOverlay(p, 1);
    const Rect32 keep = p->pageRect;
    if ((flags & kFlagStamp) && !(flags & kFlagStampUnder)) {
        const Rect32 all{0, 0, p->originX + keep.right + 1, p->originY + keep.bottom + 1};
        p->pageRect = all;
        ClipTo(p, all);
        Stamp(p);
        p->pageRect = keep;
    }
    // Line width from res: 600 gives 600 * 3 / 360 = 5, and anything under 120 gives 1; h is half
    // of it rounded up (3 for 5), so lines sit inside the edge.
    const int32_t res = int16_t(S16(s, 652));
    int32_t w = res * 3 / 360;
    if (w < 1) w = 1;
    const int32_t h = (w + 1) / 2;
    const int32_t sheetW = int32_t(S32(s, 12)), sheetL = int32_t(S32(s, 16));
    const Rect32& f = p->frameRect;
    Rect32 clip;
    if (flags & kFlagFrames) {
        p->pageRect = {f.left, f.top, f.right + 1, f.bottom + 1};
        clip = {0, 0, f.right + 1, f.bottom + 1};
    } else if (flags & kFlagTileEdges) {
        // With tile edges the clip and page rectangle become the tile's part of the sheet in page
        // terms.
        clip = {p->tileX - p->originX, p->tileY - p->originY, sheetW + p->tileX - p->originX,
                sheetL + p->tileY - p->originY};
        p->pageRect = clip;
    } else {
        clip = {0, 0, keep.right + 1, keep.bottom + 1};
    }
    ClipTo(p, clip);
    if (flags & kFlagFrames) {
        SolidPen(p, 1);
        std::vector<uint8_t> r = {journal::kPathData, 4};
        Put(r, uint16_t(6));
        Put(r, uint32_t(2));
        // The frame's width and height as a two-point record in the 16-bit form.
        for (int32_t v : {0, 0, f.right - f.left, f.bottom - f.top}) Put(r, int16_t(v));
        Run(p, r);
    }
    if (flags & kFlagTileEdges) {
        const uint32_t g = d->c.tiles == 16 ? 4 : d->c.tiles == 9 ? 3 : 2;
        const int32_t dx = p->tileX - p->originX, dy = p->tileY - p->originY;
        const int32_t sw = int16_t(sheetW), sl = int16_t(sheetL);
        Mix(p);
        SolidPen(p, uint16_t(w));
        // A line is drawn only on sides another tile meets: left and top when the tile offset is
        // not 0, right and bottom when the tile is not in the last column or row.
        if (p->tileX != 0) Line16(p, dx + h - 1, dy + h - 1, dx + h - 1, sl + dy - h);
        if (p->tileY != 0) Line16(p, dx + h - 1, dy + h - 1, sw + dx - h, dy + h - 1);
        if (p->tile % g != g - 1) Line16(p, sw + dx - h, dy + h - 1, sw + dx - h, sl + dy - h);
        if (p->tile / g != g - 1) Line16(p, dx + h - 1, sl + dy - h, sw + dx - h, sl + dy - h);
    }
    if (flags & kFlagSheetEdges) {
        const int32_t ox = p->originX, oy = p->originY;
        const Rect32 pageKeep = p->pageRect;
        // Origin zeroed and page set to the sheet, so the edge lines are placed in sheet terms;
        // all three are restored after.
        p->originX = p->originY = 0;
        p->pageRect = {0, 0, sheetW, sheetL};
        ClipTo(p, {clip.left, clip.top, sheetW, sheetL});
        Mix(p);
        const int32_t dpi = res;
        // e falls as res rises: 20 up to 120, 15 up to 180, 12 above.
        const uint32_t e = dpi <= 120 ? 20 : dpi <= 180 ? 15 : 12;
        std::vector<uint8_t> pen = {journal::kPen, 0};
        Put(pen, uint16_t(7));
        Put(pen, uint16_t(0));
        Put(pen, uint16_t(1));
        Put(pen, uint32_t(0));
        Put(pen, uint32_t(0));
        Put(pen, uint32_t(2));
        Put(pen, e);
        Put(pen, e);
        Run(p, pen);
        // Every drawing uses the first pen, as the lines were always drawn.
        const bool portraitDown = S16(s, 36) == 2;
        for (int twice = 0; twice < 2; ++twice)
            PathLine32(p, 0, 0, portraitDown ? 0 : sheetW - 1, portraitDown ? sheetL - 1 : 0);
        for (int twice = 0; twice < 2; ++twice)
            PathLine32(p, portraitDown ? sheetW - 1 : 0, portraitDown ? 0 : sheetL - 1, sheetW - 1, sheetL - 1);
        p->originX = ox;
        p->originY = oy;
        p->pageRect = pageKeep;
    }
    p->pageRect = keep;
    return 1;
}

}  // namespace

DWORD ReplayBands(PendingPage* p);

// Maps the page file read-write once; later calls return at once while the view is held. An empty
// file gets no mapping and is a mapping error.
bool MapPage(PendingPage* p) {
    if (p->view) return true;
    Doc* d = p->doc;
    p->file = CreateFileA(p->path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (p->file == INVALID_HANDLE_VALUE) {
        d->c.error |= kErrRecord;
        return false;
    }
    DWORD high = 0;
    const DWORD size = GetFileSize(p->file, &high);
    if (size == INVALID_FILE_SIZE || high != 0) {
        CloseHandle(p->file);
        p->file = INVALID_HANDLE_VALUE;
        d->c.error |= kErrRecord;
        return false;
    }
    p->size = size;
    p->mapping = size ? CreateFileMappingA(p->file, nullptr, PAGE_READWRITE, 0, 0, nullptr) : nullptr;
    p->view = p->mapping ? static_cast<uint8_t*>(MapViewOfFile(p->mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0)) : nullptr;
    if (!p->view) {
        if (p->mapping) CloseHandle(p->mapping);
        CloseHandle(p->file);
        p->mapping = nullptr;
        p->file = INVALID_HANDLE_VALUE;
        d->c.error |= kErrMapping;
        return false;
    }
    return true;
}

RecordObject* CreateRecordObject(PendingPage* p, uint32_t offset) {
    Doc* d = p->doc;
    // Null for offsets at or past the end of the record area, and for files shorter than the
    // header.
    if (p->size < kHeaderBytes || offset >= p->size - kHeaderBytes) return nullptr;
    uint8_t* at = p->view + kHeaderBytes + offset;
    journal::Record rec;
    // The reader is bounded by the bytes left in the mapping, so no record can run past the file.
    if (journal::ReadRecord(at, p->size - kHeaderBytes - offset, &rec) != journal::Read::kOk) return nullptr;
    // Only types 17 to 100 become objects, never the pass-through type; a type not listed below is
    // dropped again.
    if (rec.type < 17 || rec.type > 100 || rec.type == journal::kPassthrough) return nullptr;
    void* block = HeapTake(d, d->heapRecords, sizeof(RecordObject));
    if (!block) return nullptr;
    RecordObject* o = new (block) RecordObject;
    o->page = p;
    o->at = at;
    o->rec = rec;
    o->length = rec.length;
    switch (rec.type) {
    case 17: case 18: case 19: case 20: case 21: case 22: o->flags = kObjPage; break;
    case journal::kText16: case journal::kText32: o->flags = kObjText; break;
    case journal::kGlyph16: case journal::kGlyph32:
        o->flags = kObjGlyph;
        // Scanning passes (kErrScan) build no glyph sets and enlarge no brushes.
        if (!(d->c.error & kErrScan)) SetUpGlyph(o);
        break;
    // Depth is counted while objects are made, so path data between a begin and an end is marked
    // as a path member.
    case journal::kPathBegin: o->flags = kObjPath; ++d->c.pathDepth; break;
    case journal::kPathData: o->flags = d->c.pathDepth ? uint32_t(kObjPath) : 0u; break;
    case journal::kPathEnd:
        o->flags = kObjPath | kObjPathEnd;
        if (d->c.pathDepth) --d->c.pathDepth;
        break;
    case journal::kBlt16: case journal::kBlt32: o->flags = kObjBlt; break;
    case journal::kClip: o->flags = rec.hasRect ? uint32_t(kObjClipOn) : 0u; break;
    case journal::kClipReset: o->flags = kObjClipOn | kObjAttribute; break;
    case journal::kPen: case journal::kColour: case journal::kMix: o->flags = kObjAttribute; break;
    case journal::kBrush: {
        o->flags = kObjAttribute;
        const int32_t res = int16_t(S16(d->c.settings, 652));
        if (!(d->c.error & kErrScan) && rec.brush.kind == journal::kBrushPattern && res >= 300) {
            // Patterns grow by twice the whole 300s in res: 600 gives 4, 300 and 599 give 2.
            o->copy = EnlargeBrush(d, o, 2 * uint32_t(res / 300));
            if (o->copy) o->flags |= kObjOwnsCopy;
        }
        break;
    }
    default:
        o->~RecordObject();
        HeapGive(block);
        return nullptr;
    }
    return o;
}

// Releases the glyph set, any owned copy, then the object; null is ignored.
void DestroyRecordObject(RecordObject* o) {
    if (!o) return;
    ReleaseRecordGlyph(o);
    if (o->copy) HeapGive(o->copy);
    o->~RecordObject();
    HeapGive(o);
}

// Blank means every record up to the first unreadable one is of types 17 to 22; an entry with an
// empty path is never blank, and one that cannot be mapped or holds no more than the header and 4
// bytes is.
bool PageIsBlank(PendingPage* p) {
    if (!p->path[0]) return false;
    Doc* d = p->doc;
    if (!MapPage(p)) return true;
    if (p->size <= kHeaderBytes + 4) return true;
    const uint32_t keepFlags = p->pageFlags;
    // The delete flag is cleared for the scan and restored with the rest of the page flags after
    // it.
    p->pageFlags &= ~uint32_t(kPageDelete);
    d->c.error |= kErrScan;
    bool blank = true;
    for (uint32_t off = 0; off < p->size - kHeaderBytes;) {
        RecordObject* o = CreateRecordObject(p, off);
        if (!o) break;
        // Only the low 12 flag bits take part; length is kept because the object is freed before
        // the step.
        const uint32_t flags = o->flags & 0xFFF, length = o->length;
        DestroyRecordObject(o);
        if (flags != kObjPage) {
            // Stopping early can leave a path begin counted, so the depth is reset.
            d->c.pathDepth = 0;
            blank = false;
            break;
        }
        off += length;
    }
    d->c.error &= ~uint32_t(kErrScan);
    p->pageFlags = keepFlags;
    return blank;
}

// Empty entries get only sheet edges; other pages are mapped, read for the stamp word, given the
// prologue and an optional converter pass, then replayed in file order or by bands, then the
// epilogue. Any failure returns 0 with an error bit set.
DWORD ReplayPage(PendingPage* p) {
    Doc* d = p->doc;
    if (!p->path[0]) {
        // A blank entry of the list still gets the sheet's edge lines.
        if (!(d->c.flags & kFlagSheetEdges)) return 1;
        const uint32_t keep = d->c.flags;
        d->c.flags &= ~uint32_t(kFlagStamp | kFlagFrames | kFlagTileEdges);
        const DWORD r = Epilogue(p);
        d->c.flags = keep;
        return r;
    }
    if (!MapPage(p)) return 0;
    if (p->size < kHeaderBytes) {
        d->c.error |= kErrRecord;
        return 0;
    }
    // The word at offset 20 of the header turns the stamp on (1) or off (0); any other value keeps
    // the current setting.
    const uint32_t stampWord = S32(p->view, 20);
    if (stampWord == 1) d->c.flags |= kFlagStamp;
    else if (stampWord == 0) d->c.flags &= ~uint32_t(kFlagStamp);
    if (!Prologue(p)) return 0;
    if (!p->converter && PageWantsConverter(p)) {
        MakeConverter(p);
        // Offered in file order before anything is drawn, so that every
        // group is complete when its first member prints.
        // A scan: glyph records make no glyph sets on the way.
        const uint32_t scanning = d->c.error & kErrScan;
        d->c.error |= kErrScan;
        d->c.pathDepth = 0;
        for (uint32_t off = 0; p->converter && off < p->size - kHeaderBytes;) {
            RecordObject* o = CreateRecordObject(p, off);
            if (!o) break;
            if (o->flags & kObjBlt) OfferToConverter(p, o);
            off += o->length;
            DestroyRecordObject(o);
        }
        // The scan bit goes back to what it was, so a caller already scanning stays scanning.
        d->c.error = (d->c.error & ~uint32_t(kErrScan)) | scanning;
        ConvertPage(p);
    }
    if (d->c.flags & kFlagBanding) return ReplayBands(p);
    d->c.pathDepth = 0;
    bool drawing = true;
    // Each record is made, run and freed in turn; an unreadable record before the end fails the
    // whole page.
    for (uint32_t off = 0; off < p->size - kHeaderBytes;) {
        RecordObject* o = CreateRecordObject(p, off);
        if (!o) {
            d->c.error |= kErrRecord;
            return 0;
        }
        Prepare(o);
        // A clip-on record runs even after a clip that missed, and its own result decides drawing
        // from here on.
        if (o->flags & kObjClipOn) drawing = true;
        if (drawing && !Execute(o)) {
            DestroyRecordObject(o);
            d->c.error |= kErrPageModule;
            return 0;
        }
        if (o->flags & kObjClipOff) drawing = false;
        off += o->length;
        DestroyRecordObject(o);
    }
    return Epilogue(p);
}


namespace {

// Whether what an object draws meets the current band.
bool MeetsBand(PendingPage* p, const RecordObject* o) {
    // Bounds are moved into sheet terms by the tile position, cut to the page, widened by one unit
    // on each side and tested against the band; a band with no area matches when its top lies
    // within the widened box's vertical span.
    Doc* d = p->doc;
    const bool poster = (d->c.flags & kFlagPoster) != 0;
    const int64_t tx = poster ? p->tileX : 0, ty = poster ? p->tileY : 0;
    Rect32 b{int32_t(o->bounds.left + tx), int32_t(o->bounds.top + ty), int32_t(o->bounds.right + tx),
             int32_t(o->bounds.bottom + ty)};
    int32_t ox = p->originX, oy = p->originY;
    if (poster) {
        const uint32_t g = d->c.tiles == 16 ? 4 : d->c.tiles == 9 ? 3 : 2;
        // Tiles past the first column (or row) take no origin offset for the page rectangle.
        if (p->tile % g != 0) ox = 0;
        if (p->tile / g != 0) oy = 0;
    }
    const Rect32 page{p->pageRect.left + ox, p->pageRect.top + oy, p->pageRect.right + ox, p->pageRect.bottom + oy};
    Rect32 r = Intersect(b, page);
    r = {r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
    const Rect32 band{p->band.left + p->originX, p->band.top + p->originY, p->band.right + p->originX,
                      p->band.bottom + p->originY};
    if (band.left >= band.right || band.top >= band.bottom) return band.top >= r.top && band.top <= r.bottom;
    return !Empty(Intersect(r, band));
}

// A page-module failure becomes kErrPageModule and a 0 result.
DWORD ExecuteOrFail(PendingPage* p, RecordObject* o) {
    if (Execute(o)) return 1;
    p->doc->c.error |= kErrPageModule;
    return 0;
}

}  // namespace

// The page's objects are made once into p->list and kept across calls, then each call replays them
// against p->band. Attributes always run so later records see the right pen, brush and clip; a
// path is kept or skipped whole by its first object; glyphs always run on the last band.
DWORD ReplayBands(PendingPage* p) {
    Doc* d = p->doc;
    if (!p->list) {
        uint32_t capacity = 0;
        for (uint32_t off = 0; off < p->size - kHeaderBytes;) {
            RecordObject* o = CreateRecordObject(p, off);
            if (!o) {
                d->c.error |= kErrRecord;
                return 0;
            }
            Prepare(o);
            if (p->listCount == capacity) {
                // The list starts at 1024 entries and doubles: 1024, 2048, 4096.
                capacity = capacity ? capacity * 2 : 1024;
                auto** grown = static_cast<RecordObject**>(GlobalAlloc(GPTR, capacity * sizeof(RecordObject*)));
                if (!grown) {
                    DestroyRecordObject(o);
                    d->c.error |= kErrMapping;
                    return 0;
                }
                if (p->list) {
                    std::memcpy(grown, p->list, p->listCount * sizeof(RecordObject*));
                    GlobalFree(p->list);
                }
                p->list = grown;
            }
            p->list[p->listCount++] = o;
            off += o->length;
        }
        // A page with no records still gets a one-entry list, so later bands do not read the file
        // again.
        if (!p->list) p->list = static_cast<RecordObject**>(GlobalAlloc(GPTR, sizeof(RecordObject*)));
    }
    const uint32_t keep = d->c.flags;
    // Set by the prologue's clip when the page misses this band: only the epilogue runs, without a
    // stamp.
    if (p->pageFlags & kPageOutsideBand) {
        d->c.flags &= ~uint32_t(kFlagStamp);
        const DWORD r = Epilogue(p);
        d->c.flags = keep;
        return r;
    }
    d->c.pathDepth = 0;
    bool drawing = true, inPath = false, pathOutside = false;
    const bool lastBand = (d->c.flags & kFlagLastBand) != 0;
    for (uint32_t i = 0; i < p->listCount; ++i) {
        RecordObject* o = p->list[i];
        const uint32_t f = o->flags;
        if (f & kObjPage) continue;
        if (f & kObjClipOn) drawing = true;
        if (f & kObjAttribute) {
            if (!ExecuteOrFail(p, o)) return 0;
        } else if (inPath) {
            // A non-path record ends a path left open and is itself skipped.
            if (!(f & kObjPath)) {
                inPath = false;
                continue;
            }
            if (f & kObjPathEnd) inPath = false;
            if (!pathOutside && !ExecuteOrFail(p, o)) return 0;
            if (f & kObjPathEnd) pathOutside = false;
        } else if (f & kObjPath) {
            inPath = true;
            const bool meets = MeetsBand(p, o);
            // A clipping path decides drawing for the records after it by whether it meets the
            // band.
            if (o->rec.type == journal::kPathBegin && (o->rec.flags & journal::kPathIsClip)) drawing = meets;
            if (drawing && meets) {
                if (!ExecuteOrFail(p, o)) return 0;
            } else {
                pathOutside = true;
            }
        } else if ((drawing && MeetsBand(p, o)) || ((f & kObjGlyph) && lastBand)) {
            if (!ExecuteOrFail(p, o)) return 0;
        }
        if (o->flags & kObjClipOff) drawing = false;
    }
    const Rect32 onSheet{p->pageRect.left + p->originX, p->pageRect.top + p->originY, p->pageRect.right + p->originX,
                         p->pageRect.bottom + p->originY};
    // The stamp goes only on bands that meet the page; the flags are restored for the next band.
    if (Empty(Intersect(onSheet, p->band))) d->c.flags &= ~uint32_t(kFlagStamp);
    const DWORD r = Epilogue(p);
    d->c.flags = keep;
    return r;
}

}  // namespace jobctl
