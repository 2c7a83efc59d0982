// Text with the printer's own fonts and glyph bitmaps, printed once or
// downloaded as numbered glyph sets.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "mono/ui/common/monolib.h"
#include "mw_internal.h"

namespace monowrt {

namespace {

// LoadFont fills this from a font-metrics resource. b points into the resource bytes, and size
// bounds every later read. header is the offset of a block found through the font's directory, and
// a nonzero tableId names a character-table resource. Kinds 0x80, 0x81, 0x86 and 0x88 count as
// double-byte fonts.
struct Metrics {
    const uint8_t* b = nullptr;
    DWORD size = 0;
    uint8_t kind = 0, first = 0, last = 0, def = 0;
    bool proportional = false;
    DWORD header = 0;
    WORD tableId = 0;
    bool DoubleByte() const { return kind == 0x80 || kind == 0x81 || kind == 0x86 || kind == 0x88; }
};

// table and tableSize are set only when the metrics name a character table of at least 4 bytes.
// Translate falls back to the plain code when table is null.
struct Loaded {
    void* metrics = nullptr;
    void* table = nullptr;
    DWORD tableSize = 0;
    Metrics m;
};

// Fails when the metrics resource is missing or under 60 bytes, or when the directory or the
// header block would run past its end. A missing or too small character table does not fail the
// load.
bool LoadFont(Priv* p, WORD id, Loaded* f) {
    DWORD size = 0;
    const BYTE* bytes = NVResourceBytes500(p->resource, id, NV500_RT_FONTMETRICS, &size);
    if (!bytes || size < 60) return false;
    Metrics& m = f->m;
    m.b = bytes;
    m.size = size;
    m.kind = bytes[20];
    m.proportional = (bytes[26] & 1) != 0;
    m.first = bytes[32], m.last = bytes[33], m.def = bytes[34];
    // Proportional fonts keep a 2-byte width per code from first to last, plus two more slots,
    // starting at byte 58, and the directory follows them. For example, first 32 and last 126 give
    // 58 + 2 * 96 = 250.
    const DWORD dir = m.proportional ? 58 + 2 * (DWORD(m.last) - m.first + 2) : 58;
    if (dir + 28 > size) return false;
    // The directory's 32-bit entry at +24 locates the header block. That block's 16-bit field at
    // +12 is the table id, and its field at +20 is read by SelectSequence.
    m.header = S32(bytes, dir + 24);
    if (m.header + 24 > size) return false;
    m.tableId = S16(bytes, m.header + 12);
    if (m.tableId) {
        DWORD ts = 0;
        const BYTE* t = NVResourceBytes500(p->resource, m.tableId, NV500_RT_CHARTABLE, &ts);
        if (t && ts >= 4) f->table = const_cast<BYTE*>(t), f->tableSize = ts;
    }
    return true;
}

// Three font numbers are used from p->firstFont. Single-byte fonts use firstFont + 2, while
// double-byte fonts use firstFont for the two-byte half and firstFont + 1 for the single-byte
// half.
LONG FontNumber(const Priv* p, const Metrics& m, bool singleHalf) {
    if (!m.DoubleByte()) return p->firstFont + 2;
    return singleHalf ? p->firstFont + 1 : p->firstFont;
}

// The 32-bit offset at header + 20 points at a record whose 16-bit length sits at +4 and whose
// bytes start at +6. A vertical font skips the first 7 bytes, so length 20 sends 13 bytes from at
// + 13. Nothing is written when any part would run past the resource.
void SelectSequence(Priv* p, const Metrics& m, bool vertical) {
    const DWORD at = S32(m.b, m.header + 20);
    if (at + 6 > m.size) return;
    DWORD len = S16(m.b, at + 4), from = at + 6;
    if (vertical) {
        if (len < 7) return;
        len -= 7, from = at + 13;
    }
    if (from + len > m.size) return;
    WriteBytes(p, m.b + from, len);
}

// With all false, only changed fields are sent. The ss setting goes out when the vertical flag 4
// changed, choosing 2 for vertical and 1 otherwise. Slant and rotation are kept in tenths of a
// degree and sent in degrees, so 3460 becomes 346.
void SizeCommands(Priv* p, const FontBlock& f, bool settingChanged, bool all, const FontBlock& old) {
    if (settingChanged) WriteString(p, (f.flags & 4) ? GS "2;2ssF" : GS "1;2ssF");
    if (all || f.width != old.width) Write(p, GS "%ulwmF", f.width);
    if (all || f.height != old.height) Write(p, GS "%ulhmF", f.height);
    if (all || f.slant != old.slant) Write(p, GS "%ulslF", f.slant / 10);
    if (all || f.rotation != old.rotation) Write(p, GS "%ulroF", f.rotation / 10);
}

// Sets up the single-byte half as font number + 1. It uses half the width, and for a vertical font
// the full width as its height. Italic uses 346, the same slant as SelectFont's 3460 in tenths.
void SingleHalf(Priv* p, const FontBlock& f, LONG number, LONG angle, bool italic) {
    Write(p, GS "%ulwmF", f.width / 2);
    Write(p, GS "%ulhmF", (f.flags & 4) ? f.width : f.height);
    Write(p, GS "%ulslF", italic ? 346 : 0);
    Write(p, GS "%ulroF", angle / 10);
    Write(p, GS "%ul;%ulmcF", 0, number + 1);
}

// Selects the font with its size, slant and turn; answers the kept block.
FontBlock* SelectFont(Priv* p, WORD id, LONG width, LONG height, const uint8_t* extra, const Metrics& m) {
    const bool dbcs = m.DoubleByte();
    FontBlock* kept = &p->font[dbcs ? 0 : 1];
    const LONG number = FontNumber(p, m, false);
    // The turn comes from extra bytes 4-5 in tenths of a degree and is folded into 0..3599, so
    // -900 becomes 2700. Without extra the text is upright.
    LONG a = extra ? LONG(S16(extra, 4)) % 3600 : 0;
    if (a < 0) a += 3600;
    const uint8_t style = extra ? extra[0] : 0;
    // Style bits of extra byte 0 are 1 for italic, 2 for bold and 4 for vertical.
    const bool italic = style & 1, bold = style & 2, vertical = style & 4;
    FontBlock f{LONG(id), width, height, a, italic ? 3460 : 0, vertical ? 4 : 0};
    // Vertical text turns a further 90 degrees and swaps width with height. Italic vertical text
    // leans by turning back 14 degrees and slanting 14 instead. For example, a = 2700 gives
    // rotation 0, which italic makes -140, wrapped to 3460 with slant 140.
    if (vertical) {
        f.rotation = (a + 900) % 3600;
        std::swap(f.width, f.height);
        if (italic) {
            f.rotation -= 140;
            if (f.rotation < 0) f.rotation += 3600;
            f.slant = 140;
        }
    }
    // Bold cells are one unit smaller in each direction, and Emphasis then overprints each glyph
    // at one-unit offsets.
    if (bold) --f.width, --f.height;
    // The kept block for this font kind already holds this id. With identical settings only a
    // reselect is sent, and only when a different font is current.
    if (kept->id == LONG(id)) {
        if (f.width == kept->width && f.height == kept->height && f.slant == kept->slant &&
            f.rotation == kept->rotation && f.flags == kept->flags) {
            if (p->fontId != LONG(id)) {
                p->fontId = LONG(id);
                Write(p, GS "%ul;%ulmcF", dbcs ? 1 : 0, number);
                // fontMode records the selected half for Text's half lambda: 0 is the double-byte
                // half, 1 the single-byte half, and 2 a single-byte font.
                p->fontMode = dbcs ? 0 : 2;
            }
            return kept;
        }
        // These are changed settings on a known id. For double-byte fonts the 1;number select goes
        // first, then only the changed size commands, then the 0;number select and a fresh
        // single-byte half.
        if (dbcs) Write(p, GS "%ul;%ulmcF", 1, number);
        const FontBlock old = *kept;
        *kept = f;
        SizeCommands(p, f, (old.flags & 4) != (f.flags & 4), false, old);
        Write(p, GS "%ul;%ulmcF", 0, number);
        if (dbcs) SingleHalf(p, f, number, a, italic);
        p->fontMode = dbcs ? 0 : 2;
    } else {
        *kept = f;
        SelectSequence(p, m, vertical);
        SizeCommands(p, f, false, true, f);
        Write(p, GS "%ul;%ulmcF", 0, number);
        if (dbcs) SingleHalf(p, f, number, a, italic);
        p->fontMode = dbcs ? 1 : 2;
    }
    // Recording the id lets the next call with unchanged settings return without writing anything.
    p->fontId = LONG(id);
    return kept;
}

// Codes outside first..last become first + def, so first 32 with def 31 gives 63. A character
// table then maps codes within its own range. Kind 0 holds 16-bit offsets, and each consecutive
// pair bounds a byte string inside the table. Kind 1 holds one byte per code and kind 2 two bytes
// per code. Any code the table cannot map, or any read past tableSize, yields the code itself as
// one byte.
std::vector<uint8_t> Translate(const Loaded& f, uint8_t c) {
    const Metrics& m = f.m;
    if (c < m.first || c > m.last) c = uint8_t(m.first + m.def);
    if (f.table) {
        const auto* t = static_cast<const uint8_t*>(f.table);
        const WORD kind = S16(t, 0);
        const uint8_t first = t[2], last = t[3];
        if (c >= first && c <= last) {
            const size_t i = size_t(c - first);
            // Both entry i and entry i + 1 are needed to bound the string, so there must be room
            // for i + 2 offsets after the 4-byte head. A string that ends before it starts, or
            // ends past the table, is ignored.
            if (kind == 0 && 4 + 2 * (i + 2) <= f.tableSize) {
                const WORD a = S16(t, 4 + 2 * i), b = S16(t, 6 + 2 * i);
                if (a <= b && b <= f.tableSize) return std::vector<uint8_t>(t + a, t + b);
            } else if (kind == 1 && 4 + i + 1 <= f.tableSize) {
                return {t[4 + i]};
            } else if (kind == 2 && 4 + 2 * i + 2 <= f.tableSize) {
                // For example, with kind 2 and table first 32, code 34 gives i = 2 and the bytes
                // t[8], t[9].
                return {t[4 + 2 * i], t[5 + 2 * i]};
            }
        }
    }
    return {c};
}

// A byte in 0x81-0x9F or 0xE0-0xFC opens a two-byte code in a double-byte font.
bool LeadByte(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Maps a two-byte code by arithmetic. Trails above 127 drop by one to close the gap at 127, the
// lead picks a pair of rows, and a trail above 157 takes the second row. For example, lead 136 and
// trail 159 make the trail 158 and l = (136 + 80 + 64) * 2 & 0xFF = 48, giving 48, 33. Leads 250
// and 251, or 252 with a trail up to 75, give 33, 38, and all other pairs give 33, 33.
void ShiftJisToJis(uint8_t lead, uint8_t trail, uint8_t out[2]) {
    if (lead < 240 && ((trail >= 64 && trail <= 126) || (trail >= 128 && trail <= 252))) {
        if (trail >= 128) --trail;
        uint8_t l = uint8_t(((lead + 80 + (lead < 160 ? 64 : 0)) * 2) & 0xFF);
        if (trail > 157) {
            out[0] = l, out[1] = uint8_t(trail - 125);
        } else {
            out[0] = uint8_t(l - 1), out[1] = uint8_t(trail - 31);
        }
        return;
    }
    if (lead == 250 || lead == 251 || (lead == 252 && trail <= 75)) {
        out[0] = 33, out[1] = 38;
        return;
    }
    out[0] = 33, out[1] = 33;
}

// Turns a one-unit move to the text's angle in quarter turns, chosen by the angle in whole
// degrees. From 45 up to 135 it maps (dx, dy) to (dy, -dx), so at 900 the move (1, 0) becomes (0,
// -1). Angles below 45 or from 315 leave the move unchanged.
void Turned(LONG angle, LONG dx, LONG dy, LONG* ox, LONG* oy) {
    const LONG deg = angle / 10;
    if (deg >= 45 && deg < 135)
        *ox = dy, *oy = -dx;
    else if (deg >= 135 && deg < 225)
        *ox = -dx, *oy = -dy;
    else if (deg >= 225 && deg < 315)
        *ox = -dy, *oy = dx;
    else
        *ox = dx, *oy = dy;
}

// Bold prints the bytes four times. The first print sits between the 1mP and 2mP commands. Each of
// the next three follows a 1;0cP and is moved by (0, -1), (1, 0) or (1, -1) turned to the angle,
// with zero moves left out. 2;0cP ends the sequence.
void Emphasis(Priv* p, const std::vector<uint8_t>& bytes, bool bold, LONG angle) {
    if (!bold) {
        WriteBytes(p, bytes.data(), DWORD(bytes.size()));
        return;
    }
    Write(p, GS "%ulmP", 1);
    WriteBytes(p, bytes.data(), DWORD(bytes.size()));
    Write(p, GS "%ulmP", 2);
    static const LONG kMoves[3][2] = {{0, -1}, {1, 0}, {1, -1}};
    for (const auto& mv : kMoves) {
        Write(p, GS "%ul;0cP", 1);
        LONG x, y;
        Turned(angle, mv[0], mv[1], &x, &y);
        if (x) Write(p, GS "%lH", x);
        if (y) Write(p, GS "%lV", y);
        WriteBytes(p, bytes.data(), DWORD(bytes.size()));
    }
    Write(p, GS "%ul;0cP", 2);
}

// The origin is cached in originX and originY, so repeated glyph strings at the same start send
// nothing.
void Origin(Priv* p, LONG x, LONG y) {
    if (x == p->originX && y == p->originY) return;
    p->originX = x, p->originY = y;
    Write(p, GS "%l;%lcoP", x, y);
}

// The fifth value is 0, and Command picks either the compact rG code or the plain template.
void Rect(Priv* p, LONG l, LONG t, LONG r, LONG b) {
    const LONG v[5] = {l, t, r, b, 0};
    Command(p, "rG", GS "%l;%l;%l;%l;%lrG", v, 5);
}

// Returns the grey of colour bytes 1-3 of the kept colour record, or 0 when no colour has been
// kept.
LONG KeptGrey(const Priv* p) {
    return p->colourCopy ? Grey(p->colourCopy[1], p->colourCopy[2], p->colourCopy[3]) : 0;
}

// Draws, in order, an optional opaque rectangle, the glyph string and the extra rectangles, with
// wide choosing 32-bit fields over 16-bit ones. Returns 0 for a missing context or record, or when
// the font's metrics cannot load, and 1 otherwise. The printer position is left unknown, so the
// next Glyph call moves absolutely.
DWORD Text(void* ctx, const uint8_t* rec, const uint8_t* extra, const uint8_t* opaque, const uint8_t* glyphs,
           bool wide) {
    Priv* p = PrivOf(ctx);
    if (!p || !rec) return 0;
    ApplyClip(p, false);
    if (opaque) {
        LONG r[4];
        // The opaque record holds four coordinates, then the colour at byte 16 (wide) or byte 8.
        for (int i = 0; i < 4; ++i) r[i] = wide ? C32(opaque, 4 * size_t(i)) : R16(opaque, 2 * size_t(i));
        const uint32_t c = S32(opaque, wide ? 16 : 8);
        SendFill(p, 0, 0, 100);
        SendColour(p, 0, GreyOfColour(c));
        SendRop(p, 1, 240);
        SendDrawMode(p, 1);
        Rect(p, r[0], r[1], r[2], r[3]);
    }
    DWORD result = 1;
    if (glyphs) {
        const WORD id = S16(rec, 2);
        const LONG refX = wide ? C32(rec, 4) : R16(rec, 4), refY = wide ? C32(rec, 8) : R16(rec, 6);
        const LONG cw = wide ? C32(rec, 20) : LONG(S16(rec, 12)), ch = wide ? C32(rec, 24) : LONG(S16(rec, 14));
        Loaded f;
        if (!LoadFont(p, id, &f)) {
            result = 0;
        } else {
            SendFill(p, 1, 1, 0);
            SendColour(p, 1, KeptGrey(p));
            SendRop(p, 4, 184);
            FontBlock* kept = SelectFont(p, id, cw, ch, extra, f.m);
            const bool dbcs = f.m.DoubleByte();
            const LONG number = FontNumber(p, f.m, false);
            const LONG angle = extra ? LONG(S16(extra, 4)) % 3600 : 0;
            const bool bold = extra && (extra[0] & 2);
            const LONG sx = wide ? C32(glyphs, 4) : R16(glyphs, 4), sy = wide ? C32(glyphs, 8) : R16(glyphs, 6);
            // The single-byte half of a double-byte font starts one character width on along the angle.
            LONG mx = sx, my = sy;
            // Only vertical double-byte fonts move the single-byte origin. At angle 0 with cw 24,
            // mx = sx - 24 and my = sy; at 900, mx = sx and my = sy + 24.
            if (dbcs && (kept->flags & 4)) {
                const double rad = double(angle) / 1800.0 * 3.14159265358979;
                mx = sx - LONG(std::lround(std::cos(rad) * double(cw)));
                my = sy + LONG(std::lround(std::sin(rad) * double(cw)));
            }
            // Switches a double-byte font between its halves only when the selected half differs,
            // and moves the origin to the matching start point. Single-byte fonts never switch.
            auto half = [&](bool single) {
                const LONG want = single ? 1 : 0;
                if (!dbcs || p->fontMode == want) return;
                p->fontMode = want;
                Write(p, GS "%ul;%ulmcF", 1, single ? number + 1 : number);
                if (single)
                    Origin(p, mx, my);
                else
                    Origin(p, sx, sy);
            };
            // A lead byte whose trail is still inside n goes as a pair through the double-byte
            // half, converted first for kind 0x80. Any other byte, including a lead byte at the
            // end, goes through Translate in the single-byte half. used tells the caller how far
            // to step.
            auto send = [&](const uint8_t* s, size_t i, size_t n, size_t* used) {
                *used = 1;
                if (dbcs && LeadByte(s[i]) && i + 1 < n) {
                    half(false);
                    uint8_t pair[2] = {s[i], s[i + 1]};
                    if (f.m.kind == 0x80) ShiftJisToJis(s[i], s[i + 1], pair);
                    Emphasis(p, std::vector<uint8_t>(pair, pair + 2), bold, angle);
                    *used = 2;
                    return;
                }
                if (dbcs) half(true);
                Emphasis(p, Translate(f, s[i]), bold, angle);
            };
            // A positive count is a plain string of that many bytes after the 20- or 12-byte head.
            // A negative count means -count entries, each carrying its own position.
            const int32_t count = R32(glyphs, 0);
            if (count > 0) {
                const uint8_t* s = glyphs + (wide ? 20 : 12);
                // The origin matches whichever half is already selected, because half() moves it
                // only on a switch.
                const bool singleNow = dbcs && p->fontMode == 1;
                Origin(p, singleNow ? mx : sx, singleNow ? my : sy);
                Write(p, GS "%lX" GS "%lY", refX, refY);
                for (size_t i = 0; i < size_t(count);) {
                    size_t used;
                    send(s, i, size_t(count), &used);
                    i += used;
                }
            } else {
                // Entries are 12 or 8 bytes long, starting at offset 12 or 8. The code sits in the
                // first two bytes, x at 4, and y at 8 (wide) or 6.
                const size_t n = size_t(-int64_t(count));
                const size_t step = wide ? 12 : 8, from = wide ? 12 : 8;
                LONG curX = refX, curY = refY;
                Write(p, GS "%lX" GS "%lY", curX, curY);
                // The 16-bit value at metrics byte 28 scales proportional widths, and zero is
                // replaced by 1 to keep the division defined.
                const LONG avg = S16(f.m.b, 28) ? S16(f.m.b, 28) : 1;
                for (size_t i = 0; i < n; ++i) {
                    const uint8_t* e = glyphs + from + step * i;
                    const WORD code = S16(e, 0);
                    const LONG x = wide ? C32(e, 4) : R16(e, 4), y = wide ? C32(e, 8) : R16(e, 6);
                    // A new y jumps absolutely. On the same line, only drifts of more than one
                    // unit are sent as a relative move, so one-unit differences are absorbed.
                    if (y != curY) {
                        Write(p, GS "%lX" GS "%lY", x, y);
                        curX = x, curY = y;
                    } else if (std::labs(x - curX) > 1) {
                        Write(p, GS "%lH", x - curX);
                        curX = x;
                    }
                    uint8_t bytes[2] = {uint8_t(code >> 8), uint8_t(code & 0xFF)};
                    size_t used;
                    LONG advance;
                    // In a double-byte font, codes above 0xFF go as a pair, high byte first. They
                    // advance by the kept width, which is already swapped for vertical text and
                    // reduced for bold.
                    if (code > 0xFF && dbcs) {
                        send(bytes, 0, 2, &used);
                        advance = kept->width;
                    } else {
                        send(bytes + 1, 0, 1, &used);
                        const uint8_t c = uint8_t(code);
                        // The proportional advance scales the stored width by cw / avg, rounded to
                        // nearest. Width 7, cw 24 and avg 10 give (336 + 10) / 20 = 17.
                        if (f.m.proportional && c >= f.m.first && c <= f.m.last)
                            advance = LONG((int64_t(S16(f.m.b, 58 + 2 * size_t(c - f.m.first))) * cw * 2 + avg) /
                                           (2 * int64_t(avg)));
                        else
                            advance = dbcs ? kept->width / 2 : kept->width;
                    }
                    curX += advance;
                }
            }
        }
    }
    // Extra bytes 6-7 count rectangles of four 16-bit coordinates each, starting at extra + 8.
    // They are filled solid in the kept grey.
    if (extra) {
        const WORD n = S16(extra, 6);
        if (n) {
            SendFill(p, 0, 0, 100);
            SendColour(p, 0, KeptGrey(p));
            SendRop(p, 1, 240);
            SendDrawMode(p, 1);
            for (WORD i = 0; i < n; ++i) {
                const uint8_t* r = extra + 8 + 8 * size_t(i);
                Rect(p, R16(r, 0), R16(r, 2), R16(r, 4), R16(r, 6));
            }
        }
    }
    p->curX = kPosUnknownX;
    p->curY = kPosUnknownY;
    return result;
}

// The buffer holds the glyph's whole-byte rows, so w 10 and h 12 give 2 * 12 = 24 bytes for the
// packer.
void SendGlyphBits(Priv* p, LPCSTR tmpl, LONG number, const uint8_t* bits, DWORD bytes, LONG w, LONG h) {
    const DWORD size = DWORD(h) * DWORD((w + 7) / 8);
    DWORD packed = 0;
    void* out = size ? HeapGet(p, size) : nullptr;
    if (out) packed = p->compressGlyph(h, w, h, bits, out, size);
    // The packed bits when packing gave any (coding 3), else the bits as they are (coding 0).
    const LONG coding = packed ? 3 : 0;
    const void* data = packed ? out : bits;
    const DWORD n = packed ? packed : bytes;
    // The coding is cached in bcI and sent only when it changes.
    if (p->bcI != coding) p->bcI = coding, Write(p, GS "%ulbcI", coding);
    // A negative number selects the template that has no set number.
    if (number >= 0)
        Write(p, tmpl, LONG(n), number, w, h, 0);
    else
        Write(p, tmpl, LONG(n), w, h, 0);
    WriteBytes(p, data, n);
    HeapPut(p, out);
}

// First moves to the glyph's point, relatively when the position is known. Then g's 16-bit set
// field decides what is sent. Set 0 prints the bits once. A set without bit 0x8000 is downloaded
// as set - 1 and then printed. A set with 0x8000 prints the already downloaded set (set & 0x7FFF)
// - 1, so 0x8003 prints set 2. An empty width or height still moves and returns 1.
DWORD Glyph(void* ctx, const uint8_t* rec, const uint8_t* g, bool wide) {
    Priv* p = PrivOf(ctx);
    if (!p || !rec || !g) return 0;
    SendFill(p, 1, 1, 0);
    SendColour(p, 1, KeptGrey(p));
    SendRop(p, 3, 184);
    Compact(p, false);
    const LONG x = wide ? C32(rec, 8) : R16(rec, 4), y = wide ? C32(rec, 12) : R16(rec, 6);
    const WORD set = S16(g, 0);
    const DWORD bytes = wide ? S32(g, 4) : S16(g, 2);
    const LONG w = wide ? C32(g, 8) : LONG(S16(g, 4)), h = wide ? C32(g, 12) : LONG(S16(g, 6));
    const uint8_t* bits = g + (wide ? 16 : 8);
    if (p->curX == kPosUnknownX && p->curY == kPosUnknownY) {
        Write(p, GS "%lX" GS "%lY", x, y);
    } else {
        if (x != p->curX) Write(p, GS "%lH", x - p->curX);
        if (y != p->curY) Write(p, GS "%lV", y - p->curY);
    }
    // Printing a glyph leaves the printer's position where the glyph
    // stands (as the other generation's text relies on): the next glyph
    // moves from there, not from the glyph's right edge.
    p->curX = x;
    p->curY = y;
    if (w <= 0 || h <= 0) return 1;
    const DWORD need = DWORD(h) * DWORD((w + 7) / 8);
    // Bytes beyond one glyph's rows are not sent, and shorter data sends only what is there. For
    // example, w 10 and h 12 give need = 24.
    const DWORD have = bytes < need ? bytes : need;
    if (set == 0) {
        SendGlyphBits(p, GS "%ul;%ul;%ul;%ulbi{I", -1, bits, have, w, h);
        return 1;
    }
    if (!(set & 0x8000)) SendGlyphBits(p, GS "%ul;%ul;%ul;%ul;%uldb{I", LONG(set) - 1, bits, have, w, h);
    Write(p, GS "%uldbI", LONG(set & 0x7FFF) - 1);
    return 1;
}

}  // namespace

DWORD DsplTextOut16(void* ctx, const void* rec, const void* extra, const void* opaque, const void* glyphs) {
    return Text(ctx, static_cast<const uint8_t*>(rec), static_cast<const uint8_t*>(extra),
                static_cast<const uint8_t*>(opaque), static_cast<const uint8_t*>(glyphs), false);
}
DWORD DsplTextOut32(void* ctx, const void* rec, const void* extra, const void* opaque, const void* glyphs) {
    return Text(ctx, static_cast<const uint8_t*>(rec), static_cast<const uint8_t*>(extra),
                static_cast<const uint8_t*>(opaque), static_cast<const uint8_t*>(glyphs), true);
}
DWORD DsplGlyphOut16(void* ctx, const void* rec, const void* glyph) {
    return Glyph(ctx, static_cast<const uint8_t*>(rec), static_cast<const uint8_t*>(glyph), false);
}
DWORD DsplGlyphOut32(void* ctx, const void* rec, const void* glyph) {
    return Glyph(ctx, static_cast<const uint8_t*>(rec), static_cast<const uint8_t*>(glyph), true);
}

// Sends the download command for set n - 1 with a zero byte count, width and height.
DWORD DsplDeleteGlyphSet(void* ctx, DWORD n) {
    Priv* p = PrivOf(ctx);
    if (!p) return 0;
    return Write(p, GS "%ul;%ul;%ul;%ul;%uldb{I", 0, LONG(n) - 1, 0, 0, 0);
}

}  // namespace monowrt
