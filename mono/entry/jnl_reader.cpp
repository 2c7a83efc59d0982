// The journal stream's reader: every length is checked against what is left
// before the bytes behind it are looked at, one subtraction at a time.
#include "jnl_reader.h"

#include <cstring>

namespace journal {

namespace {

// Reads little-endian: the bytes 0x34 0x12 give 0x1234. None of these helpers checks bounds, so
// each caller must already have shown through Cursor::Has that the bytes exist.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
int32_t S32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }
// Goes through int16_t so a narrow field is sign-extended: 0xFFFE becomes -2, not 65534.
int32_t S16(const uint8_t* p) { return static_cast<int16_t>(U16(p)); }

// A bounded walk over one record.
struct Cursor {
    const uint8_t* base;
    // This is the whole buffer length counted from base, not what remains; what remains is left -
    // pos, and every check keeps pos <= left.
    size_t left;   // bytes of the buffer from base
    size_t pos = 0;
    // Compares n with the remainder instead of computing pos + n, so a huge n from the stream
    // cannot wrap past the limit.
    bool Has(size_t n) const { return n <= left - pos; }
    const uint8_t* At() const { return base + pos; }
    bool Skip(size_t n) {
        if (!Has(n)) return false;
        pos += n;
        return true;
    }
    bool Take32(uint32_t* v) {
        if (!Has(4)) return false;
        *v = U32(At());
        pos += 4;
        return true;
    }
    // wide picks a signed 32-bit coordinate, otherwise a signed 16-bit one, matching the record's
    // narrow and wide forms.
    bool Coord(bool wide, int32_t* v) {
        if (!Has(wide ? 4 : 2)) return false;
        *v = wide ? S32(At()) : S16(At());
        pos += wide ? 4 : 2;
        return true;
    }
    bool TakeRect(bool wide, Rect* r) {
        return Coord(wide, &r->left) && Coord(wide, &r->top) && Coord(wide, &r->right) && Coord(wide, &r->bottom);
    }
};

// A bitmap block: header, table and bits must lie inside its L bytes.
Read TakeBlock(Cursor* c, BitmapBlock* b) {
    if (!c->Take32(&b->length)) return Read::kShort;
    // A zero length is an empty block: nothing follows and the header, table and bits stay unset.
    if (b->length == 0) return Read::kOk;
    // Length 1 marks a NUL-terminated path instead of bitmap data, padded to a multiple of 4
    // bytes: "ab" plus its NUL is 3 bytes and takes 4. path points into the buffer, so it lives
    // only as long as the buffer does.
    if (b->length == 1) {
        const uint8_t* s = c->At();
        size_t room = c->left - c->pos;
        const void* nul = std::memchr(s, 0, room);
        if (!nul) return Read::kShort;
        size_t n = static_cast<size_t>(static_cast<const uint8_t*>(nul) - s) + 1;
        size_t padded = (n + 3) & ~static_cast<size_t>(3);
        if (!c->Has(padded)) return Read::kShort;
        b->path = reinterpret_cast<const char*>(s);
        c->pos += padded;
        return Read::kOk;
    }
    if (!c->Has(b->length)) return Read::kShort;
    if (b->length < sizeof(BitmapHeader)) return Read::kBad;
    std::memcpy(&b->header, c->At(), sizeof b->header);
    // The table and bits sizes are taken off what is left after the header one at a time, so their
    // sum can never overflow.
    uint32_t room = b->length - static_cast<uint32_t>(sizeof(BitmapHeader));
    if (b->header.tableBytes > room) return Read::kBad;
    room -= b->header.tableBytes;
    if (b->header.bitsBytes > room) return Read::kBad;
    b->table = c->At() + sizeof(BitmapHeader);
    b->bits = b->table + b->header.tableBytes;
    // Advances by the declared length, not by the header's sizes, so any bytes after the bits
    // inside L are skipped.
    c->pos += b->length;
    return Read::kOk;
}

Read PathData(Cursor* c, Record* r) {
    if (!c->Has(8)) return Read::kShort;
    // The 16-bit kind sits at offset 2 and the count at 4. The data begins after this 8-byte head.
    r->word = U16(c->base + 2);
    r->count = U32(c->base + 4);
    c->pos = 8;
    r->points = c->At();
    const size_t point = r->wide ? 8 : 4;
    if (r->word == 5) {
        // n entries of an s16 k and k + 3 more 16-bit values.
        for (uint32_t i = 0; i < r->count; ++i) {
            if (!c->Has(2)) return Read::kShort;
            int32_t k = S16(c->At());
            if (k < 0) return Read::kBad;
            // Each entry is its own k plus k + 3 more 16-bit values, so 2k + 8 bytes: k = 2 takes
            // 12. The skip starts at k itself, so there is no separate step past it.
            if (!c->Skip(2 * static_cast<size_t>(k) + 8)) return Read::kShort;
        }
        return Read::kOk;
    }
    // For these kinds, count is the number of 32-bit per-part point counts. Their sum is kept in
    // 64 bits, so many large counts cannot wrap.
    if (r->word == 16404 || r->word == 16406) {
        uint64_t total = 0;
        for (uint32_t i = 0; i < r->count; ++i) {
            uint32_t n;
            if (!c->Take32(&n)) return Read::kShort;
            total += n;
        }
        // Dividing the remainder by the point size, instead of multiplying total by it, keeps the
        // comparison free of overflow.
        if (total > (c->left - c->pos) / point) return Read::kShort;
        c->pos += static_cast<size_t>(total) * point;
        return Read::kOk;
    }
    if (r->count > (c->left - c->pos) / point) return Read::kShort;
    c->pos += static_cast<size_t>(r->count) * point;
    return Read::kOk;
}

Read Text(Cursor* c, Record* r) {
    const bool wide = r->wide;
    const size_t head = wide ? sizeof(TextHead32) : sizeof(TextHead16);
    if (!c->Has(head)) return Read::kShort;
    r->word = U16(c->base + 2);
    // The rectangle begins at offset 4. The head size check above already covers the rectangle and
    // both widths, so these reads go unchecked.
    c->pos = 4;
    c->TakeRect(wide, &r->rect);
    r->hasRect = true;
    if (wide) {
        c->Take32(&r->charWidth);
        c->Take32(&r->emHeight);
    } else {
        r->charWidth = U16(c->At());
        r->emHeight = U16(c->At() + 2);
        c->pos += 4;
    }
    if (r->flags & kTextExtra) {
        uint32_t n;
        if (!c->Take32(&n)) return Read::kShort;
        if (!c->Has(n)) return Read::kShort;
        // A block shorter than its head is still skipped whole but yields no rectangles. Otherwise
        // count must fit in the bytes after the head.
        if (n >= sizeof(TextExtraHead)) {
            std::memcpy(&r->extra, c->At(), sizeof r->extra);
            const uint32_t rect = wide ? 16 : 8;
            if (r->extra.count > (n - sizeof(TextExtraHead)) / rect) return Read::kBad;
            r->extraRects = c->At() + sizeof(TextExtraHead);
        }
        c->pos += n;
    }
    if (r->flags & kTextOpaque) {
        // The opaque part is a rectangle plus a 32-bit colour: 8 + 4 bytes narrow, 16 + 4 wide.
        if (!c->Has(wide ? 20 : 12)) return Read::kShort;
        c->TakeRect(wide, &r->opaque);
        c->Take32(&r->opaqueColour);
        r->hasOpaque = true;
    }
    if (r->flags & kTextGlyphs) {
        uint32_t v;
        if (!c->Take32(&v)) return Read::kShort;
        r->glyphCountField = static_cast<int32_t>(v);
        if (r->glyphCountField > 0) {
            // Another writer's inline form: c bytes and a head, kept whole.
            size_t n = ((static_cast<size_t>(v) + (wide ? 20 : 12) + 3) & ~static_cast<size_t>(3)) - 4;
            if (!c->Skip(n)) return Read::kShort;
        } else {
            // Negating in 64 bits keeps INT32_MIN from overflowing. A field of 0 gives an empty
            // glyph list after the reference point.
            uint64_t count = static_cast<uint64_t>(-static_cast<int64_t>(r->glyphCountField));
            if (!c->Coord(wide, &r->refX) || !c->Coord(wide, &r->refY)) return Read::kShort;
            const size_t entry = wide ? 12 : 8;
            if (count > (c->left - c->pos) / entry) return Read::kShort;
            r->glyphCount = static_cast<uint32_t>(count);
            r->glyphs = c->At();
            c->pos += static_cast<size_t>(count) * entry;
        }
    }
    return Read::kOk;
}

Read Glyph(Cursor* c, Record* r) {
    const bool wide = r->type == kGlyph32;
    const size_t head = wide ? 16 : 8;
    if (!c->Has(head)) return Read::kShort;
    int32_t length;
    if (wide) {
        length = S32(c->base + 4);
        r->x = S32(c->base + 8);
        r->y = S32(c->base + 12);
    } else {
        length = S16(c->base + 2);
        r->x = S16(c->base + 4);
        r->y = S16(c->base + 6);
    }
    c->pos = head;
    // A non-positive length is the cached form with no payload: -3 means the glyph stands in slot
    // 3.
    if (length <= 0) {
        r->cached = true;
        r->slot = static_cast<uint32_t>(-static_cast<int64_t>(length));
        return Read::kOk;
    }
    const uint32_t n = static_cast<uint32_t>(length);
    if (!c->Has(n)) return Read::kShort;
    const size_t sub = wide ? sizeof(GlyphSub32) : sizeof(GlyphSub16);
    // The payload must hold at least the sub-header: a 16-bit slot, then the bits length, width
    // and height.
    if (n < sub) return Read::kBad;
    const uint8_t* s = c->At();
    r->slot = U16(s);
    if (wide) {
        r->bitsBytes = U32(s + 4);
        r->glyphWidth = U32(s + 8);
        r->glyphHeight = U32(s + 12);
    } else {
        r->bitsBytes = U16(s + 2);
        int32_t w = S16(s + 4), h = S16(s + 6);
        if (w < 0 || h < 0) return Read::kBad;
        r->glyphWidth = static_cast<uint32_t>(w);
        r->glyphHeight = static_cast<uint32_t>(h);
    }
    if (r->bitsBytes > n - sub) return Read::kBad;
    // The bits are whole rows of the stated width.
    const uint64_t rows = static_cast<uint64_t>((r->glyphWidth + 7ull) / 8) * r->glyphHeight;
    if (rows > r->bitsBytes) return Read::kBad;
    r->bits = s + sub;
    // Skips the full declared length, including any padding after the bits.
    c->pos += n;
    return Read::kOk;
}

Read Blt(Cursor* c, Record* r) {
    const bool wide = r->type == kBlt32;
    // The minimum is the 4-byte head plus the target rectangle.
    if (!c->Has(wide ? 20 : 12)) return Read::kShort;
    r->word = U16(c->base + 2);
    c->pos = 4;
    c->TakeRect(wide, &r->rect);
    r->hasRect = true;
    // The source part is read before the mask part, and the mask offset depends on the source
    // block's length.
    if (r->flags & kBltSource) {
        if (!c->TakeRect(wide, &r->source)) return Read::kShort;
        r->hasSource = true;
        Read k = TakeBlock(c, &r->sourceBlock);
        if (k != Read::kOk) return k;
    }
    if (r->flags & kBltMask) {
        if (!c->Coord(wide, &r->maskX) || !c->Coord(wide, &r->maskY)) return Read::kShort;
        r->hasMask = true;
        Read k = TakeBlock(c, &r->maskBlock);
        if (k != Read::kOk) return k;
    }
    return Read::kOk;
}

}  // namespace

void Record::Point(uint32_t i, int32_t* px, int32_t* py) const {
    // The caller must keep i below the count that the reader validated; this accessor does no
    // bounds check.
    const uint8_t* p = points + static_cast<size_t>(i) * (wide ? 8 : 4);
    *px = wide ? S32(p) : S16(p);
    *py = wide ? S32(p + 4) : S16(p + 2);
}

Rect Record::ExtraRect(uint32_t i) const {
    Rect r;
    const uint8_t* p = extraRects + static_cast<size_t>(i) * (wide ? 16 : 8);
    const size_t s = wide ? 4 : 2;
    auto v = [&](int k) { return wide ? S32(p + k * s) : S16(p + k * s); };
    r.left = v(0);
    r.top = v(1);
    r.right = v(2);
    r.bottom = v(3);
    return r;
}

void Record::Glyph(uint32_t i, uint16_t* code, int32_t* gx, int32_t* gy) const {
    // Both sizes keep the code at offset 0 and x at offset 4, while y sits at 6 narrow and 8 wide.
    const uint8_t* p = glyphs + static_cast<size_t>(i) * (wide ? 12 : 8);
    *code = U16(p);
    *gx = wide ? S32(p + 4) : S16(p + 4);
    *gy = wide ? S32(p + 8) : S16(p + 6);
}

uint32_t Record::Style(uint32_t i) const { return U32(styles + 4 * static_cast<size_t>(i)); }

Read ReadRecord(const uint8_t* p, size_t left, Record* out) {
    *out = Record{};
    if (left == 0) return Read::kEnd;
    Record r;
    r.at = p;
    // The type is read before the 4-byte check, so a 1-3 byte tail reports kShort rather than
    // kEnd.
    r.type = p[0];
    if (left < 4) return Read::kShort;
    r.flags = p[1];
    Cursor c{p, left};
    Read k = Read::kOk;
    switch (r.type) {
    case kJobSettings:
    case kJobSettingsReset: {
        if (left < 646) return Read::kShort;
        // The size is 644 plus the two 16-bit lengths at offsets 2 and 644, rounded up to 4. That
        // is why 646 bytes must be present before the second length can be read.
        uint32_t n = (644u + U16(p + 2) + U16(p + 644) + 3u) & ~3u;
        if (n < kJobSettingsRecord) return Read::kBad;
        if (!c.Skip(n)) return Read::kShort;
        r.data = p + 4;
        r.dataLength = n - 4;
        break;
    }
    case kPassthrough: {
        if (!c.Has(16)) return Read::kShort;
        r.dataLength = U32(p + 4);
        c.pos = 16;
        if (!c.Skip(r.dataLength)) return Read::kShort;
        r.data = p + 16;
        break;
    }
    case kStartPage:
    case kEndPage:
    // Types 21 and 22, like the others in this group, are a bare 4-byte head.
    case 21:
    case 22:
    case kPathEnd:
    case kClipReset:
        c.pos = 4;
        break;
    case kColour:
        // Bytes 1 to 3 hold the 24-bit colour, so the flags byte has no meaning here and is
        // cleared.
        r.colour = p[1] | (p[2] << 8) | (static_cast<uint32_t>(p[3]) << 16);
        r.flags = 0;
        c.pos = 4;
        break;
    case kMix:
        r.word = U16(p + 2);
        c.pos = 4;
        break;
    case kPathBegin:
    case kClip:
        r.wide = (r.flags & kClipWide) != 0;
        c.pos = 4;
        if (r.flags & kClipHasRect) {
            if (!c.TakeRect(r.wide, &r.rect)) return Read::kShort;
            r.hasRect = true;
        }
        break;
    case kPathData:
        r.wide = (r.flags & kDataWide) != 0;
        k = PathData(&c, &r);
        break;
    case kPen: {
        if (!c.Has(16)) return Read::kShort;
        std::memcpy(&r.pen, p, sizeof r.pen);
        r.word = r.pen.flags;
        c.pos = 16;
        // Only the low 4 bits choose the pen kind. A styled pen is followed by a 32-bit count and
        // that many 32-bit style entries.
        if ((r.pen.flags & 0xF) == kPenStyled) {
            if (!c.Take32(&r.styleCount)) return Read::kShort;
            if (r.styleCount > (c.left - c.pos) / 4) return Read::kShort;
            r.styles = c.At();
            c.pos += 4 * static_cast<size_t>(r.styleCount);
        }
        break;
    }
    case kBrush:
        if (!c.Has(12)) return Read::kShort;
        std::memcpy(&r.brush, p, sizeof r.brush);
        c.pos = 12;
        if (r.brush.kind == kBrushPattern) {
            k = TakeBlock(&c, &r.pattern);
            if (k == Read::kOk && r.pattern.length == 1) k = Read::kBad;  // patterns are never files
        }
        break;
    case kText16:
    case kText32:
        r.wide = r.type == kText32;
        k = Text(&c, &r);
        break;
    case kGlyph16:
    case kGlyph32:
        r.wide = r.type == kGlyph32;
        k = Glyph(&c, &r);
        break;
    case kBlt16:
    case kBlt32:
        r.wide = r.type == kBlt32;
        k = Blt(&c, &r);
        break;
    default:
        // An unknown type carries no length that could be trusted, so reading cannot step over it
        // and stops here.
        return Read::kUnknown;
    }
    if (k != Read::kOk) return k;
    // The number of bytes consumed tells the caller where the next record starts: at plus length.
    r.length = static_cast<uint32_t>(c.pos);
    *out = r;
    return Read::kOk;
}

const char* ReadName(Read r) {
    switch (r) {
    // kOk maps to an empty string, and "?" covers any value outside the enumeration.
    case Read::kOk: return "";
    case Read::kEnd: return "end of the stream";
    case Read::kShort: return "record cut short";
    case Read::kUnknown: return "unknown record type";
    case Read::kBad: return "record does not hold together";
    }
    return "?";
}

}  // namespace journal
