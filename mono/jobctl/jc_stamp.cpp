// Stamps. Bitmap stamps: the BMP file named in the page's stamp record (or a
// built-in bitmap of the stamp resource module), decoded by
// the stamp parser every generation uses, shaded with the stamp's colour and
// density, sized and placed on the page and drawn as a blt record. Text
// stamps: the text fitted to the page in a device font, turned about its
// centre, drawn as a text record.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "jc_internal.h"
#include "render/stamp_bmp.h"

namespace jobctl {

namespace {

// Moves a channel toward white by the part of 100 that density leaves out: density 100 keeps c,
// density 0 gives 255, and c = 0 at density 50 gives 255 - 255 * 50 / 100 = 128.
uint8_t Shade(uint8_t c, uint32_t density) { return uint8_t(255 - ((255 - c) * density / 100)); }

// Shades one blue, green, red triple.
void ShadeBgr(uint8_t* p, const uint8_t* stampRgb, uint32_t density, bool colourise) {
    // Only a pure black triple takes the stamp colour when colourising. stampRgb is red, green,
    // blue, so it is written back reversed: red 200 at density 50 becomes 255 - 55 * 50 / 100 =
    // 228, and blue and green become 128.
    if (colourise && p[0] == 0 && p[1] == 0 && p[2] == 0) {
        p[0] = Shade(stampRgb[2], density);
        p[1] = Shade(stampRgb[1], density);
        p[2] = Shade(stampRgb[0], density);
        return;
    }
    // Any other triple, and black when not colourising, keeps its hue and is only lightened.
    for (int i = 0; i < 3; ++i) p[i] = Shade(p[i], density);
}

// Sets *missing when the file will not open or its size is unknown, 4 GiB or more, or at least 64
// MiB. A short read returns false with *missing untouched, which DrawStamp turns into a different
// error flag.
bool ReadFileBytes(const char* path, std::vector<uint8_t>* out, bool* missing) {
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *missing = true;
        return false;
    }
    DWORD high = 0;
    const DWORD size = GetFileSize(h, &high);
    bool ok = size != INVALID_FILE_SIZE && high == 0 && size < (64u << 20);
    if (!ok) *missing = true;
    if (ok) {
        out->resize(size);
        DWORD got = 0;
        ok = size == 0 || (ReadFile(h, out->data(), size, &got, nullptr) && got == size);
    }
    CloseHandle(h);
    return ok;
}

// A built-in bitmap of the stamp resource module, as the BMP file it would
// be on disk (a file header before the packed bitmap), so that the one
// stamp parser checks it. False, drawing nothing, without the module or the
// bitmap.
bool ReadResourceBitmap(Doc* d, uint16_t id, std::vector<uint8_t>* out) {
    // The settings path at offset 56 is copied and terminated, so an unterminated field still
    // gives SplLoadModule a string.
    char dataFile[MAX_PATH];
    std::memcpy(dataFile, d->c.settings + 56, MAX_PATH - 1);
    dataFile[MAX_PATH - 1] = 0;
    HMODULE m = spl::SplLoadModule(spl::kModStampResource, dataFile);
    if (!m) return false;
    bool ok = false;
    // Each lookup runs only when the one before it succeeded, so a missing bitmap, an empty
    // resource or a failed load leaves dib null and ends at FreeLibrary.
    HRSRC r = FindResourceA(m, MAKEINTRESOURCEA(id), RT_BITMAP);
    const DWORD size = r ? SizeofResource(m, r) : 0;
    HGLOBAL g = size ? LoadResource(m, r) : nullptr;
    const uint8_t* dib = g ? static_cast<const uint8_t*>(LockResource(g)) : nullptr;
    if (dib && size >= 12 && size < (64u << 20)) {
        uint32_t headerSize = 0;
        std::memcpy(&headerSize, dib, 4);
        // Where the bits begin: after the header, the colour table and (for
        // bit fields) the three masks. The parser checks what this claims.
        uint64_t table = 0;
        // A 12-byte core header has 3-byte table entries, 2 to the bit count of them for 8 bits or
        // fewer: one bit gives 3 << 1 = 6 bytes.
        if (headerSize == 12) {
            uint16_t bits = 0;
            std::memcpy(&bits, dib + 10, 2);
            table = bits <= 8 ? 3ull << bits : 0;
        } else if (headerSize >= 40 && size >= 40) {
            uint16_t bits = 0;
            uint32_t compression = 0, used = 0;
            std::memcpy(&bits, dib + 14, 2);
            std::memcpy(&compression, dib + 16, 4);
            std::memcpy(&used, dib + 32, 4);
            if (bits <= 8) table = 4ull * (used ? used : 1ull << bits);
            else if (compression == 3 && headerSize == 40) table = 12;
        }
        // For the tests' 34-byte, 8 x 4, one-bit core bitmap the bits sit at 14 + 12 + 6 = 32, and
        // the file size is 48.
        const uint64_t offset = 14 + uint64_t(headerSize) + table;
        out->assign(14, 0);
        (*out)[0] = 'B';
        (*out)[1] = 'M';
        // An offset past the end is cut to the file size, which leaves the stamp parser to reject
        // it.
        const uint32_t fileSize = 14 + size, bitsAt = uint32_t(offset < fileSize ? offset : fileSize);
        std::memcpy(out->data() + 2, &fileSize, 4);
        std::memcpy(out->data() + 10, &bitsAt, 4);
        // insert copies the resource bytes, so nothing refers to the module's memory once
        // FreeLibrary runs.
        out->insert(out->end(), dib, dib + size);
        ok = true;
    }
    FreeLibrary(m);
    return ok;
}

template <class T>
void Put(std::vector<uint8_t>& r, T v) {
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&v);
    r.insert(r.end(), b, b + sizeof v);
}

}  // namespace

// Places a stamp of w x h dots on the page by the stamp record's position
// code and offset.
void PlaceStamp(Doc* d, const uint8_t* stamp, int32_t w, int32_t h, bool bitmap, int32_t* x, int32_t* y) {
    const uint8_t* s = d->c.settings;
    const int32_t pw = int32_t(S32(s, 4)), pl = int32_t(S32(s, 8));
    const uint16_t code = S16(stamp, 280);
    int32_t ax, ay;
    // Codes 1 to 4 are the corners: top left, top right, bottom left, bottom right. Codes 5 and 8
    // are the top and bottom centres, and 6 and 7 the left and right middles. Code 4 with a 2400 x
    // 1200 stamp on a 4800 x 6800 page gives (2400, 5600).
    switch (code) {
    case 1: ax = 0; ay = 0; break;
    case 2: ax = pw - w; ay = 0; break;
    case 3: ax = 0; ay = pl - h; break;
    case 4: ax = pw - w; ay = pl - h; break;
    case 5: ax = (pw - w) / 2; ay = 0; break;
    case 6: ax = 0; ay = (pl - h) / 2; break;
    case 7: ax = pw - w; ay = (pl - h) / 2; break;
    case 8: ax = (pw - w) / 2; ay = pl - h; break;
    // Code 0 centres both kinds. A code above 8 puts a bitmap at the top left but centres text,
    // which DrawTextStamp then turns about its centre.
    default:
        if (bitmap && code > 8) {
            ax = ay = 0;
        } else {
            ax = (pw - w) / 2;
            ay = (pl - h) / 2;
        }
    }
    // The signed offsets at 284 and 286 are fractions of the page: hundredths, or ten-thousandths
    // when settings word 646 is 3. An x offset of 10 on 4800 dots moves 480 dots, or 4 in the
    // finer unit.
    const int32_t div = S16(s, 646) == 3 ? 10000 : 100;
    ax += int32_t(int64_t(pw) * int16_t(S16(stamp, 284)) / div);
    ay += int32_t(int64_t(pl) * int16_t(S16(stamp, 286)) / div);
    *x = ax;
    *y = ay;
}

DWORD DrawTextStamp(PendingPage* p, DWORD (*run)(PendingPage*, uint8_t*, size_t));

DWORD DrawStamp(PendingPage* p, DWORD (*runBlt)(PendingPage*, uint8_t*, size_t)) {
    Doc* d = p->doc;
    const uint8_t* stamp = p->view + 24;
    // The stamp record sits 24 bytes into the mapped page. A size word of zero at 282 means no
    // stamp, and the page goes on with 1.
    if (int16_t(S16(stamp, 282)) == 0) return 1;
    const uint16_t kind = S16(stamp, 2);
    if (kind == 1) return DrawTextStamp(p, runBlt);
    if (kind != 0) return 1;
    std::vector<uint8_t> file;
    // Bit 0x08 of byte 4 picks a built-in bitmap whose resource number is the word at 8. Otherwise
    // bytes 8 on are a path of up to 260 characters, ended by the extra zero byte.
    if (stamp[4] & 0x08) {
        // A missing module or bitmap leaves the page without its stamp and
        // reports nothing.
        if (!ReadResourceBitmap(d, S16(stamp, 8), &file)) return 0;
    } else {
        char path[261] = {};
        std::memcpy(path, stamp + 8, 260);
        bool missing = false;
        if (!path[0] || !ReadFileBytes(path, &file, &missing)) {
            // An empty path, or a file that cannot be opened or sized, sets kErrRecord. A file
            // that opened but could not be read sets kErrMapping. Either way the answer 1 lets the
            // page print without its stamp.
            d->c.error |= missing || !path[0] ? kErrRecord : kErrMapping;
            return 1;
        }
    }
    NVStampDib dib;
    if (!NVStampDecodeBmp(file.data(), file.size(), &dib)) {
        d->c.error |= kErrRecord;
        return 1;
    }
    const int32_t width = NVDibWidth(dib), height = NVDibHeight(dib);
    const int32_t absH = height < 0 ? -height : height;
    const uint32_t bitCount = NVDibBitCount(dib);
    const uint32_t colours = bitCount <= 8 ? NVDibColors(dib) : 0;
    const uint32_t row = NVDibRowBytes(dib);
    // Gives up quietly unless the bits hold every row and the header holds 40 bytes plus four per
    // palette colour, since the table is read from offset 40.
    if (width <= 0 || absH <= 0 || uint64_t(row) * uint32_t(absH) > dib.bits.size() ||
        dib.header.size() < 40 + uint64_t(colours) * 4)
        return 1;
    const uint32_t m = colours * 4, n = row * uint32_t(absH);
    std::vector<uint8_t> table(dib.header.begin() + 40, dib.header.begin() + 40 + m);
    std::vector<uint8_t> bits(n);
    // Rows are rewritten top first: for a bottom-up bitmap of 50 rows, output row 0 is source row
    // 49.
    for (int32_t y = 0; y < absH; ++y) {
        const int32_t from = height > 0 ? absH - 1 - y : y;  // top row first
        std::memcpy(bits.data() + size_t(y) * row, dib.bits.data() + size_t(from) * row, row);
    }
    const uint32_t density = S16(stamp, 276);
    const bool colourise = (stamp[4] & 0x06) != 0;
    const uint8_t* rgb = stamp + 272;
    // Palette images are shaded through their colour table alone, leaving the bits as decoded.
    // Deeper images have each pixel shaded as a 3-byte blue, green, red triple.
    if (bitCount <= 8) {
        for (uint32_t i = 0; i < colours; ++i) ShadeBgr(table.data() + 4 * i, rgb, density, colourise);
    } else {
        for (int32_t y = 0; y < absH; ++y)
            for (int32_t x = 0; x < width; ++x) ShadeBgr(bits.data() + size_t(y) * row + size_t(x) * 3, rgb, density, colourise);
    }
    const uint8_t* s = d->c.settings;
    const int64_t pw = S32(s, 4), pl = S32(s, 8);
    // a and b are page-to-image ratios in hundredths. The smaller keeps the aspect, and the size
    // percentage at 282 turns scale into ten-thousandths. A 100 x 50 image at size 50 on 4800 x
    // 6800 gives a = 4800 and b = 13600, hence 2400 x 1200.
    const int64_t a = pw * 100 / width, b = pl * 100 / absH;
    const int64_t scale = (a < b ? a : b) * int16_t(S16(stamp, 282));
    const int32_t w = int32_t(scale * width / 10000), h = int32_t(scale * absH / 10000);
    int32_t x, y;
    PlaceStamp(d, stamp, w, h, true, &x, &y);
    std::vector<uint8_t> rec = {66, 0x01};
    Put(rec, uint16_t(0x8888));
    for (int32_t v : {x, y, x + w, y + h, 0, 0, width, absH}) Put(rec, v);
    Put(rec, uint32_t(24 + m + n));
    // The format code is 0 for one bit, 1 for four, 2 for eight and 5 otherwise. The row is the
    // decoded stride, so a 264-pixel one-bit row is 36 bytes.
    Put(rec, uint16_t(bitCount == 1 ? 0 : bitCount == 4 ? 1 : bitCount == 8 ? 2 : 5));
    Put(rec, uint16_t(0));
    Put(rec, uint32_t(width));
    Put(rec, uint32_t(absH));
    Put(rec, row);
    Put(rec, m);
    Put(rec, n);
    rec.insert(rec.end(), table.begin(), table.end());
    rec.insert(rec.end(), bits.begin(), bits.end());
    while (rec.size() % 4) rec.push_back(0);
    // The banding flag is off for this one blt only and is restored afterwards, whatever the
    // callback returns.
    const uint32_t keep = d->c.flags;
    d->c.flags &= ~uint32_t(kFlagBanding);
    const DWORD r = runBlt(p, rec.data(), rec.size());
    d->c.flags = keep;
    return r;
}

}  // namespace jobctl

namespace jobctl {

namespace {

// Tells whether b starts a two-byte character under charset code cs, by that charset's lead-byte
// range. Other charset codes have no lead bytes.
bool LeadByte(uint8_t cs, uint8_t b) {
    switch (cs) {
    case 128: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 136: return b >= 0x80;
    case 134: return b >= 0xA1 && b <= 0xF7;
    case 129: return b >= 0xA1 && b <= 0xFE;
    default: return false;
    }
}

// The font-metrics facts a text stamp needs.
struct Metrics {
    uint8_t charset = 0, pitch = 0, first = 0, last = 0, deflt = 0;
    uint32_t height = 0, sbWidth = 0, dbWidth = 0;
    std::vector<uint16_t> widths;
};

bool LoadMetrics(Doc* d, uint16_t id, Metrics* m) {
    HRSRC r = d->resource ? FindResourceA(d->resource, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(517)) : nullptr;
    if (!r) return false;
    const DWORD size = SizeofResource(d->resource, r);
    HGLOBAL g = LoadResource(d->resource, r);
    const uint8_t* p = g ? static_cast<const uint8_t*>(LockResource(g)) : nullptr;
    if (!p || size < 58) return false;
    // These are fixed offsets in the type-517 resource: charset 20, height 24, pitch 26, single
    // and double cell widths 28 and 30, and the first, last and default character 32 to 34.
    m->charset = p[20];
    m->height = S16(p, 24);
    m->pitch = p[26];
    m->sbWidth = S16(p, 28);
    m->dbWidth = S16(p, 30);
    m->first = p[32];
    m->last = p[33];
    m->deflt = p[34];
    // Widths follow at 58, two bytes each, up to 256 entries or the resource's end. The test
    // font's 58 + 190 bytes give 95 entries.
    for (size_t at = 58; at + 2 <= size && m->widths.size() < 256; at += 2) m->widths.push_back(S16(p, at));
    return m->height != 0;
}

// Width of the text in font units.
uint64_t TextUnits(const Metrics& m, const uint8_t* t, size_t n) {
    uint64_t g = 0;
    for (size_t i = 0; i < n; ++i) {
        if (DelvoDoubleByteCharset(m.charset)) {
            if (LeadByte(m.charset, t[i]) && i + 1 < n) {
                g += m.dbWidth;
                ++i;
            } else {
                g += m.sbWidth;
            }
        } else if (m.pitch & 0x01) {
            // For a proportional font, characters outside first..last use the default character's
            // width. An index past the table, including a default below first that wraps around,
            // falls back to the single cell.
            const uint32_t idx = (t[i] >= m.first && t[i] <= m.last) ? uint32_t(t[i] - m.first) : uint32_t(m.deflt - m.first);
            g += idx < m.widths.size() ? m.widths[idx] : m.sbWidth;
        } else {
            g += m.sbWidth;
        }
    }
    return g;
}

// Scale (thousandths) that fits g units into a width, or the font's height into a height.
uint64_t FitScale(uint64_t units, uint64_t target) {
    if (units == 0) return 0;
    // Starts from the truncated ratio and steps down while the product overshoots, stopping at 1.
    // 100 units into 3400 dots gives 34000 at once.
    uint64_t u = target * 1000 / units;
    while (units * u / 1000 > target && u >= 2) --u;
    return u;
}

}  // namespace

DWORD DrawTextStamp(PendingPage* p, DWORD (*run)(PendingPage*, uint8_t*, size_t)) {
    Doc* d = p->doc;
    const uint8_t* stamp = p->view + 24;
    Metrics m;
    if (!LoadMetrics(d, S16(stamp, 268), &m)) return 1;
    char text[261] = {};
    std::memcpy(text, stamp + 8, 260);
    const uint8_t* t = reinterpret_cast<const uint8_t*>(text);
    const size_t n = std::strlen(text);
    if (n == 0) return 1;
    const uint8_t* s = d->c.settings;
    const uint64_t pw = S32(s, 4), pl = S32(s, 8);
    // The target width is the longer page side times the size percentage, a negative size counting
    // as 0: 6800 * 50 / 100 = 3400.
    const uint64_t tw = (pw > pl ? pw : pl) * uint64_t(int16_t(S16(stamp, 282)) < 0 ? 0 : S16(stamp, 282)) / 100;
    const uint64_t g = TextUnits(m, t, n);
    const uint64_t u = FitScale(g, tw);
    const int32_t H = int32_t(m.height * u / 1000), W = int32_t(g * u / 1000);
    if (W <= 0 || H <= 0) return 1;
    // uh maps font units to dots at the truncated height H, so the character advances below agree
    // with the drawn height.
    const uint64_t uh = FitScale(m.height, uint64_t(H));
    int32_t x, y;
    PlaceStamp(d, stamp, W, H, false, &x, &y);
    const int32_t a = int16_t(S16(stamp, 278));
    const uint16_t code = S16(stamp, 280);
    const double rad = a * 0.017453292519444445;
    // Only centred stamps turn about their centre. At 45 degrees with W = H = 3400, r is 2404.2
    // and phi is a hair above 0. x then gains 1700 - 2404 = -704 and y a hair under 1700,
    // truncated to 1699, so (700, 1700) becomes (-4, 3399).
    if ((code == 0 || code > 8) && a != 0) {
        const int32_t pp = W / 2, q = H / 2;
        const double r = std::sqrt(double(pp) * pp + double(q) * q);
        const double phi = std::atan2(double(q), double(pp)) - rad;
        x += int32_t(pp - r * std::cos(phi));
        y += int32_t(q - r * std::sin(phi));
    }
    const uint32_t density = S16(stamp, 276);
    std::vector<uint8_t> colour = {99, uint8_t(255 - ((255 - stamp[272]) * density / 100)),
                                   uint8_t(255 - ((255 - stamp[273]) * density / 100)),
                                   uint8_t(255 - ((255 - stamp[274]) * density / 100))};
    run(p, colour.data(), colour.size());
    // Characters: a double-byte character is its two bytes, lead byte low.
    std::vector<std::pair<uint16_t, uint32_t>> chars;  // code, width at H
    for (size_t i = 0; i < n; ++i) {
        size_t len = 1;
        uint16_t c = t[i];
        if (DelvoDoubleByteCharset(m.charset) && LeadByte(m.charset, t[i]) && i + 1 < n) {
            c = uint16_t(t[i] | (t[i + 1] << 8));
            len = 2;
        }
        chars.emplace_back(c, uint32_t(TextUnits(m, t + i, len) * uh / 1000));
        i += len - 1;
    }
    std::vector<uint8_t> rec = {34, 0x05};
    Put(rec, S16(stamp, 268));
    for (int32_t v : {x, y, x + W, y + H}) Put(rec, v);
    const uint32_t cell = uint32_t((DelvoDoubleByteCharset(m.charset) ? m.dbWidth : m.sbWidth) * u / 1000);
    Put(rec, cell);
    Put(rec, uint32_t(H));
    Put(rec, uint32_t(8));
    // Byte 270's two low bits are swapped into the style byte: bit 0 becomes 0x02 and bit 1
    // becomes 0x01.
    rec.push_back(uint8_t(((stamp[270] & 0x01) ? 0x02 : 0) | ((stamp[270] & 0x02) ? 0x01 : 0)));
    rec.push_back(0);
    Put(rec, uint16_t(a * 10));
    Put(rec, uint16_t(a * 10));
    Put(rec, uint16_t(0));
    Put(rec, int32_t(-int32_t(chars.size())));
    Put(rec, int32_t(H * std::sin(rad)));
    Put(rec, int32_t(H * std::cos(rad)));
    double cx = x, cy = y;
    for (const auto& [c, w] : chars) {
        Put(rec, c);
        Put(rec, uint16_t(0));
        Put(rec, int32_t(cx));
        Put(rec, int32_t(cy));
        // Each character starts where the previous advance ends along the turned baseline. A
        // 50-unit cell at uh 34000 advances 1700 dots, and y falls as the angle rises.
        cx += w * std::cos(rad);
        cy -= w * std::sin(rad);
    }
    while (rec.size() % 4) rec.push_back(0);
    const DWORD r = run(p, rec.data(), rec.size());
    std::vector<uint8_t> black = {99, 0, 0, 0};
    run(p, black.data(), black.size());
    return r;
}

}  // namespace jobctl
