// Record writers of the journal module: page framing, clip, paths, pens,
// brushes, colours, mixes and rectangle lists. Attribute records are kept as
// the page's last values and written only when a call needs another one.
#include "jnl_module.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "delvo/handles.h"

namespace mono {

namespace {

// Values outside ±32767 need the 32-bit form. -32768 fits in 16 bits but still counts as wide, as
// the coordinate test checks.
bool Wide(LONG v) { return v > 32767 || v < -32767; }
// If any one of the four edges is wide, the whole rectangle, and every other coordinate in the
// same record, is written in 32 bits.
bool WideRect(const RECTL& r) { return Wide(r.left) || Wide(r.top) || Wide(r.right) || Wide(r.bottom); }

// Coordinates of 16 or 32 bits, appended to a record under construction.
struct Rec {
    std::vector<BYTE> b;
    void U8(BYTE v) { b.push_back(v); }
    // Writes the low byte first, so 0x1234 becomes 34 12.
    void U16(uint16_t v) {
        b.push_back(static_cast<BYTE>(v));
        b.push_back(static_cast<BYTE>(v >> 8));
    }
    // Writes little-endian, like U16. Each record built with Rec is a type byte and a flags byte,
    // then a 16-bit word, then the payload.
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
    }
    // The narrow form keeps only the low 16 bits, so -5 is written as FB FF. Callers must decide
    // `wide` with Wide or WideRect beforehand, or large values are cut short.
    void Coord(bool wide, LONG v) {
        if (wide) U32(static_cast<uint32_t>(v));
        else U16(static_cast<uint16_t>(v));
    }
    void Rect(bool wide, LONG l, LONG t, LONG r, LONG bo) {
        Coord(wide, l);
        Coord(wide, t);
        Coord(wide, r);
        Coord(wide, bo);
    }
};

// An empty buffer needs no separate check: JnlEmit returns TRUE for zero length.
BOOL Emit(JournalPdev* p, const Rec& r) { return JnlEmit(p, r.b.data(), r.b.size()); }

template <class T>
T* Addr(uint32_t v) {
    return static_cast<T*>(delvo::DwordToAddress(v));
}

// Releases the dword mapping before freeing the memory behind it. The field is set to 0 whether or
// not a block was held.
void FreeBlock(uint32_t* field) {
    if (void* b = delvo::DwordToAddress(*field)) {
        delvo::ReleaseAddressDword(b);
        GlobalFree(b);
    }
    *field = 0;
}

// A new copy of a record in zero-filled global memory, kept as the page's last.
void Keep(uint32_t* field, const void* rec, size_t n) {
    // The previous copy is released first. If GlobalAlloc then fails, the field stays 0 and
    // nothing refers to the released block.
    FreeBlock(field);
    void* b = GlobalAlloc(GPTR, n);
    if (!b) return;  // an empty copy compares as different: the next one is written
    std::memcpy(b, rec, n);
    *field = delvo::AddressToDword(b);
}

// A null block reports size 0, so the size tests in JnlWritePen and SameBrush treat the next
// record as new.
size_t BlockSize(const void* b) { return b ? GlobalSize(const_cast<HGLOBAL>(b)) : 0; }

}  // namespace

// Returns null for a missing surface or pdev, and for a dhpdev whose host signature does not
// match. Every drawing entry relies on this check.
JournalPdev* JnlOf(SURFOBJ* pso) {
    if (!pso || !pso->dhpdev) return nullptr;
    auto* p = reinterpret_cast<JournalPdev*>(pso->dhpdev);
    return p->host.signature == kHostSignature ? p : nullptr;
}

// The write routine is looked up in the host's output table on each call. A missing routine fails
// the call, as does a length too large to pass as a DWORD.
BOOL JnlEmit(JournalPdev* p, const void* data, size_t n) {
    if (n == 0) return TRUE;
    auto write = reinterpret_cast<PFN_KmWrite>(delvo::DwordToAddress(p->host.kmOutput.entry[kKmWrite]));
    if (!write || n > 0xFFFFFFFFu) return FALSE;
    return write(p->host.kmContext, data, static_cast<DWORD>(n));
}

// Writes in chunks of at most 4 bytes from the static zero buffer. For example, n = 10 is written
// as 4, 4 and 2, and the loop stops at the first failed write.
BOOL JnlEmitZeros(JournalPdev* p, size_t n) {
    static const BYTE zero[4] = {};
    BOOL ok = TRUE;
    while (n > 0 && ok) {
        size_t k = n < 4 ? n : 4;
        ok = JnlEmit(p, zero, k);
        n -= k;
    }
    return ok;
}

// The input is taken as 0xRRGGBB. A colour device gets the bytes swapped, so 0x112233 becomes
// 0x332211. A monochrome device gets one grey level copied into all three bytes by multiplying by
// 0x010101.
uint32_t JnlColour(const JournalPdev* p, ULONG c, bool text) {
    c &= 0xFFFFFF;
    // Black-text mode applies only to text on a monochrome device: white stays white and every
    // other colour becomes 0.
    if (text && (p->jnl.flags & kJnlBlackText) && !(p->jnl.flags & kJnlColourDevice))
        return c == 0xFFFFFF ? 0xFFFFFF : 0;
    const uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    if (p->jnl.flags & kJnlColourDevice) return r | (g << 8) | (b << 16);
    return journal::GreyOf(r, g, b) * 0x010101u;
}

BOOL JnlWriteStartPage(JournalPdev* p) {
    const BYTE r[4] = {journal::kStartPage, 0, 0, 0};
    return JnlEmit(p, r, 4);
}

BOOL JnlWriteEndPage(JournalPdev* p, bool hadText) {
    // The flag byte tells the reader whether any text was drawn on the page.
    const BYTE r[4] = {journal::kEndPage, static_cast<BYTE>(hadText ? journal::kEndPageHadText : 0), 0, 0};
    return JnlEmit(p, r, 4);
}

// Puts the kept attributes back to the reader's start values: a black pen of width 1, a zeroed
// brush of kind 0, colour 0 and mix 0x0D0D. A page's first drawing that uses these values then
// writes no attribute record.
void JnlResetPageState(JournalPdev* p) {
    journal::PenRecord pen{};
    pen.type = journal::kPen;
    pen.width = 1;
    Keep(&p->jnl.lastPen, &pen, sizeof pen);
    journal::BrushRecord brush{};
    brush.type = journal::kBrush;
    Keep(&p->jnl.lastBrush, &brush, sizeof brush);
    p->jnl.lastColour = 0;
    p->jnl.lastMix = 0x0D0D;
}

// After this both fields are 0, so the next pen or brush is written whatever it holds.
void JnlFreePageState(JournalPdev* p) {
    FreeBlock(&p->jnl.lastPen);
    FreeBlock(&p->jnl.lastBrush);
}

// Skipped when the colour equals the last one written. The colour goes in bytes 1–3, low byte
// first.
BOOL JnlWriteColour(JournalPdev* p, uint32_t colour) {
    if (colour == p->jnl.lastColour) return TRUE;
    const BYTE r[4] = {journal::kColour, static_cast<BYTE>(colour), static_cast<BYTE>(colour >> 8),
                       static_cast<BYTE>(colour >> 16)};
    p->jnl.lastColour = colour;
    return JnlEmit(p, r, 4);
}

BOOL JnlWriteMix(JournalPdev* p, ULONG mix) {
    // Only the low 16 bits are compared and written, in bytes 2–3; byte 1 is zero.
    mix &= 0xFFFF;
    if (mix == p->jnl.lastMix) return TRUE;
    const BYTE r[4] = {journal::kMix, 0, static_cast<BYTE>(mix), static_cast<BYTE>(mix >> 8)};
    p->jnl.lastMix = mix;
    return JnlEmit(p, r, 4);
}

// The cache has two states. In the first, clipRect holds the last rectangle written; -1 in all
// four fields means none. In the second, the kJnlClipPath flag says the reader's clip is a path.
// clipId keeps the clip object's iUniq, so an unchanged complex clip is not sent again.
BOOL JnlWriteClip(JournalPdev* p, CLIPOBJ* pco) {
    JournalState& j = p->jnl;
    BOOL ok = TRUE;
    if (pco && pco->iDComplexity == DC_RECT) {
        RECTL r = pco->rclBounds;
        // Inverted bounds are normalised before comparing. For example, {50, 60, 10, 20} is
        // written as left 10, top 20, right 50, bottom 60.
        if (r.right < r.left) std::swap(r.left, r.right);
        if (r.bottom < r.top) std::swap(r.top, r.bottom);
        const bool same = j.clipRect[0] == r.left && j.clipRect[1] == r.top && j.clipRect[2] == r.right &&
                          j.clipRect[3] == r.bottom;
        // While a path clip is in force, the reader's clip is that path, so the rectangle must be
        // sent even if the cached fields happen to match.
        if ((j.flags & kJnlClipPath) || !same) {
            const bool wide = WideRect(r);
            Rec rec;
            rec.U8(journal::kClip);
            // The header is the type byte, then a flags byte with the rectangle bit and the wide
            // bit if needed, then a zero word, then the four edges.
            rec.U8(static_cast<BYTE>(journal::kClipHasRect | (wide ? journal::kClipWide : 0)));
            rec.U16(0);
            rec.Rect(wide, r.left, r.top, r.right, r.bottom);
            ok = Emit(p, rec);
            j.clipRect[0] = r.left;
            j.clipRect[1] = r.top;
            j.clipRect[2] = r.right;
            j.clipRect[3] = r.bottom;
            j.flags &= ~kJnlClipPath;
        }
    } else if (pco && pco->iDComplexity == DC_COMPLEX) {
        // Entering path mode clears the rectangle cache, so a later rectangle clip is written
        // again. It also sets clipId to 0, so the first complex clip with a non-zero number sends
        // its path.
        if (!(j.flags & kJnlClipPath)) {
            j.flags |= kJnlClipPath;
            j.clipId = 0;
            for (int32_t& v : j.clipRect) v = -1;
        }
        // A number of 0 never matches, so such a clip sends its path on every call.
        if (pco->iUniq == 0 || pco->iUniq != j.clipId) {
            PATHOBJ* path = CLIPOBJ_ppoGetPath(pco);
            if (!path) return FALSE;
            // The clip path is sent with mix 0x0D0D and the clip flag, then closed by a path end
            // with op 1 and no pen or fill. JnlWritePath writes a mix record first if the last mix
            // was different.
            ok = JnlWritePath(p, path, 0x0D0D, true) && JnlWritePathEnd(p, 1, nullptr, nullptr, nullptr, nullptr);
            EngDeletePath(path);
            if (!ok) return FALSE;
        }
        // This clip record has no rectangle bit. It is written on every complex call, including
        // when the path was not resent.
        const BYTE r[4] = {journal::kClip, 0, 0, 0};
        ok = JnlEmit(p, r, 4);
    } else {
        // A null clip object, or any other complexity, sends one reset record, and only if a
        // rectangle or path is currently set.
        const bool cached = j.clipRect[0] != -1 || j.clipRect[1] != -1 || j.clipRect[2] != -1 || j.clipRect[3] != -1;
        if ((j.flags & kJnlClipPath) || cached) {
            const BYTE r[4] = {journal::kClipReset, 0, 0, 0};
            ok = JnlEmit(p, r, 4);
            j.flags &= ~kJnlClipPath;
            for (int32_t& v : j.clipRect) v = -1;
        }
    }
    // The number is kept for every case, including rectangle clips. With no clip object it becomes
    // 0xFFFFFFFF.
    j.clipId = pco ? pco->iUniq : 0xFFFFFFFFu;
    return ok;
}

// Writes the mix first, then a path-begin header, then one data record for each batch returned by
// PATHOBJ_bEnum, skipping empty batches. The caller writes the closing path end.
BOOL JnlWritePath(JournalPdev* p, PATHOBJ* ppo, ULONG mix, bool clip) {
    if (!JnlWriteMix(p, mix)) return FALSE;
    RECTFX b{};
    PATHOBJ_vGetBounds(ppo, &b);
    // All-zero bounds are treated as "no bounds": the header then carries no rectangle and every
    // coordinate is written in 16 bits.
    const bool has = b.xLeft || b.yTop || b.xRight || b.yBottom;
    // Path coordinates are 28.4 fixed point, so shifting right by 4 gives whole device units. For
    // example, 160 gives 10 and -24 gives -2, because the arithmetic shift rounds down.
    const RECTL r{b.xLeft >> 4, b.yTop >> 4, b.xRight >> 4, b.yBottom >> 4};
    // The width chosen from the bounds here is used for every data record of the path.
    const bool wide = has && WideRect(r);
    Rec head;
    head.U8(journal::kPathBegin);
    head.U8(static_cast<BYTE>((has ? journal::kPathHasBounds : 0) | (clip ? journal::kPathIsClip : 0) |
                              (wide ? journal::kPathWide : 0)));
    head.U16(0);
    if (has) head.Rect(wide, r.left, r.top, r.right, r.bottom);
    if (!Emit(p, head)) return FALSE;
    PATHOBJ_vEnumStart(ppo);
    PATHDATA pd{};
    BOOL more;
    do {
        more = PATHOBJ_bEnum(ppo, &pd);
        Rec d;
        BYTE f = 0;
        if (pd.flags & PD_BEGINSUBPATH) f |= journal::kDataBeginSub;
        if (pd.flags & PD_ENDSUBPATH) f |= journal::kDataEndSub;
        if (pd.flags & PD_CLOSEFIGURE) f |= journal::kDataClose;
        if (wide) f |= journal::kDataWide;
        d.U8(journal::kPathData);
        d.U8(f);
        // The segment word records whether the batch holds Bézier control points or line points.
        // The dword after it is the point count.
        d.U16((pd.flags & PD_BEZIERS) ? journal::kSegBezier : journal::kSegLines);
        d.U32(pd.count);
        for (ULONG i = 0; i < pd.count; ++i) {
            d.Coord(wide, pd.pptfx[i].x >> 4);
            d.Coord(wide, pd.pptfx[i].y >> 4);
        }
        if (pd.count && !Emit(p, d)) return FALSE;
    } while (more);
    return TRUE;
}

// Computes the length of the vector (w, 0) after the transform, using the first column eM11 and
// eM12. Each part is truncated before IntHypot. With eM11 = 3, eM12 = 4 and w = 1 the result is 5,
// as the test checks. A null transform leaves the identity, and results below 1 become 1.
LONG JnlTransformedWidth(XFORMOBJ* pxo, FLOAT w) {
    XFORM xf{1, 0, 0, 1, 0, 0};
    if (pxo) XFORMOBJ_iGetXform(pxo, &xf);
    const LONG a = static_cast<LONG>(xf.eM11 * w), b = static_cast<LONG>(xf.eM12 * w);
    const LONG r = IntHypot(a, b);
    return r < 1 ? 1 : r;
}

// Builds a PenRecord, followed by a style array when styled, and compares its full bytes with the
// kept copy. Only a changed pen is kept, written, and reported through `sent`.
BOOL JnlWritePen(JournalPdev* p, LINEATTRS* pla, XFORMOBJ* pxo, BRUSHOBJ* pbo, bool* sent) {
    if (sent) *sent = false;
    journal::PenRecord pen{};
    pen.type = journal::kPen;
    std::vector<uint32_t> styles;
    // No line attributes means a cosmetic pen of width 1, the same as the page's start pen.
    if (!pla) {
        pen.width = 1;
    } else {
        const bool geometric = (pla->fl & LA_GEOMETRIC) != 0;
        if (geometric) {
            pen.flags |= journal::kPenGeometric;
            // Only bevel and miter joins, and square and flat caps, set flags. Any other join or
            // cap leaves those bits clear.
            if (pla->iJoin == JOIN_BEVEL) pen.flags |= journal::kPenJoinBevel;
            if (pla->iJoin == JOIN_MITER) pen.flags |= journal::kPenJoinMiter;
            if (pla->iEndCap == ENDCAP_SQUARE) pen.flags |= journal::kPenCapSquare;
            if (pla->iEndCap == ENDCAP_BUTT) pen.flags |= journal::kPenCapFlat;
            // The miter limit is truncated to a whole number, then to 16 bits. The width is also
            // cut to 16 bits.
            pen.miter = static_cast<uint16_t>(static_cast<LONG>(pla->eMiterLimit));
            pen.width = static_cast<uint16_t>(JnlTransformedWidth(pxo, pla->elWidth.e));
        } else {
            if (pla->fl & LA_ALTERNATE) pen.flags |= journal::kPenAlternate;
            pen.width = static_cast<uint16_t>(pla->elWidth.l);
        }
        if (pla->cstyle > 0 && pla->pstyle) {
            if (pla->fl & LA_STARTGAP) pen.flags |= journal::kPenStartGap;
            pen.flags |= journal::kPenStyled;
            if (!(pla->fl & LA_ALTERNATE)) {
                // An odd style is written twice, so dashes and gaps keep alternating.
                const ULONG m = (pla->cstyle % 2) ? 2 * pla->cstyle : pla->cstyle;
                for (ULONG i = 0; i < m; ++i) {
                    const FLOAT_LONG& e = pla->pstyle[i % pla->cstyle];
                    // Geometric style lengths are scaled by the transform like the width, so each
                    // becomes at least 1. Cosmetic lengths are copied as given.
                    styles.push_back(static_cast<uint32_t>(geometric ? JnlTransformedWidth(pxo, e.e) : e.l));
                }
            }
        }
    }
    // A pattern brush (iSolidColor 0xFFFFFFFF) or no brush gives colour 0 in the pen.
    // JnlWritePathEnd sends a pattern pen's brush separately.
    if (!pbo || pbo->iSolidColor == 0xFFFFFFFF) pen.colour = 0;
    else pen.colour = JnlColour(p, pbo->iSolidColor, true);

    Rec rec;
    rec.b.resize(sizeof pen);
    std::memcpy(rec.b.data(), &pen, sizeof pen);
    // The count and the lengths are appended only when the low four flag bits equal kPenStyled.
    if ((pen.flags & 0xF) == journal::kPenStyled) {
        rec.U32(static_cast<uint32_t>(styles.size()));
        for (uint32_t s : styles) rec.U32(s);
    }
    const void* last = delvo::DwordToAddress(p->jnl.lastPen);
    // The kept size is part of the match, so a pen with styles never equals one without.
    if (last && BlockSize(last) == rec.b.size() && std::memcmp(last, rec.b.data(), rec.b.size()) == 0) return TRUE;
    // The copy is kept before the write, so the next identical pen is skipped even if this write
    // fails.
    Keep(&p->jnl.lastPen, rec.b.data(), rec.b.size());
    if (sent) *sent = true;
    return Emit(p, rec);
}

namespace {

// Whether a brush record equals the last one written (the pattern compared
// by its header, table colours and bits).
bool SameBrush(const BYTE* a, size_t na, const BYTE* b, size_t nb) {
    // `a` is the kept copy and `b` the new record. Byte 1 is never compared; bytes 0, 2 and 3 must
    // always match.
    if (!a || na < 12 || nb < 12) return false;
    if (a[0] != b[0] || a[2] != b[2] || a[3] != b[3]) return false;
    // Solid and hatch records are compared on bytes 4–11 only.
    if (b[2] == journal::kBrushSolid || b[2] == journal::kBrushHatch) return std::memcmp(a + 4, b + 4, 8) == 0;
    if (b[2] != journal::kBrushPattern) return na == nb && std::memcmp(a, b, nb) == 0;
    if (na != nb || nb < 16 + sizeof(journal::BitmapHeader)) return false;
    // Bytes 12–31 hold the length word and the start of the bitmap header.
    if (std::memcmp(a + 12, b + 12, 20) != 0) return false;
    journal::BitmapHeader h;
    std::memcpy(&h, b + 16, sizeof h);
    journal::BitmapHeader ha;
    std::memcpy(&ha, a + 16, sizeof ha);
    if (ha.tableBytes != h.tableBytes || ha.bitsBytes != h.bitsBytes) return false;
    // The colour table starts at byte 40 and the bits follow it. A header that places the bits
    // past the end of the record makes the brushes differ.
    const size_t table = 40, bits = table + h.tableBytes;
    if (bits + h.bitsBytes > nb) return false;
    // Each 4-byte table entry is compared on its first three bytes only, so a difference in the
    // fourth byte does not cause a resend.
    for (size_t i = 0; i + 3 <= h.tableBytes; i += 4)
        if (std::memcmp(a + table + i, b + table + i, 3) != 0) return false;
    return std::memcmp(a + bits, b + bits, h.bitsBytes) == 0;
}

}  // namespace

// A solid brush is built here, with the colour mapped as for non-text drawing. Any other brush
// uses the engine's realisation, whose byte 2 gives the kind.
BOOL JnlWriteBrush(JournalPdev* p, BRUSHOBJ* pbo) {
    if (!pbo) return FALSE;
    const BYTE* rec;
    size_t n;
    journal::BrushRecord solid{};
    if (pbo->iSolidColor != 0xFFFFFFFF) {
        solid.type = journal::kBrush;
        solid.kind = journal::kBrushSolid;
        solid.colour1 = JnlColour(p, pbo->iSolidColor, false);
        rec = reinterpret_cast<const BYTE*>(&solid);
        n = sizeof solid;
    } else {
        rec = static_cast<const BYTE*>(BRUSHOBJ_pvGetRbrush(pbo));
        if (!rec) return FALSE;
        // A non-pattern realisation is 12 bytes. A pattern adds 16 bytes to the length word at
        // offset 12; for example, L = 40 gives 56 bytes.
        n = 12;
        if (rec[2] == journal::kBrushPattern) {
            uint32_t L;
            std::memcpy(&L, rec + 12, 4);
            n = 16 + static_cast<size_t>(L);
        }
    }
    const BYTE* last = static_cast<const BYTE*>(delvo::DwordToAddress(p->jnl.lastBrush));
    // Comparison goes through SameBrush, so only the parts it checks count as a change.
    if (SameBrush(last, BlockSize(last), rec, n)) return TRUE;
    Keep(&p->jnl.lastBrush, rec, n);
    return JnlEmit(p, rec, n);
}

// Op 1 sets bit 0x01 and op 2 sets bit 0x02; any other value sets neither. The pen and brush
// records come before the end record, so the reader has them when it draws.
BOOL JnlWritePathEnd(JournalPdev* p, ULONG op, BRUSHOBJ* pen, XFORMOBJ* pxo, LINEATTRS* pla, BRUSHOBJ* fill) {
    BYTE f = 0;
    if (op == 1) f |= 0x01;
    if (op == 2) f |= 0x02;
    if (pen) {
        if (!JnlWritePen(p, pla, pxo, pen)) return FALSE;
        if (pen->iSolidColor != 0xFFFFFFFF) f |= journal::kEndSolidPen;
    }
    if (fill) {
        f |= journal::kEndFillBrush;
        if (!JnlWriteBrush(p, fill)) return FALSE;
    } else if (pen && pen->iSolidColor == 0xFFFFFFFF) {
        f |= journal::kEndPatternPen;
        if (!JnlWriteBrush(p, pen)) return FALSE;
    }
    const BYTE r[4] = {journal::kPathEnd, f, 0, 0};
    return JnlEmit(p, r, 4);
}

// Writes the brush and mix, then one data record holding each rectangle as two corner points. The
// count is 2n; for example, two rectangles give 4.
BOOL JnlWriteRectList(JournalPdev* p, BRUSHOBJ* pbo, const RECTL* rects, bool single, ULONG mix) {
    if (!JnlWriteBrush(p, pbo) || !JnlWriteMix(p, mix)) return FALSE;
    size_t n = 1;
    // A list is ended by an all-zero rectangle, which is not written. An all-zero first entry
    // gives a record with count 0.
    if (!single) {
        n = 0;
        while (rects[n].left || rects[n].top || rects[n].right || rects[n].bottom) ++n;
    }
    bool wide = false;
    // A single wide rectangle, such as one with right = 70000, puts every rectangle in the record
    // in 32-bit form.
    for (size_t i = 0; i < n; ++i) wide = wide || WideRect(rects[i]);
    Rec d;
    d.U8(journal::kPathData);
    d.U8(static_cast<BYTE>(journal::kDataRects | (wide ? journal::kDataWide : 0)));
    d.U16(journal::kSegRects);
    d.U32(static_cast<uint32_t>(2 * n));
    for (size_t i = 0; i < n; ++i) d.Rect(wide, rects[i].left, rects[i].top, rects[i].right, rects[i].bottom);
    return Emit(p, d);
}

// ---- path entries ---------------------------------------------------------------------

namespace {

// The common start of a drawing entry: realise a pattern brush the ROP
// reads, then the clip.
BOOL CommonStart(JournalPdev* p, BRUSHOBJ* pbo, ULONG rop3, CLIPOBJ* pco) {
    // Asks the engine to realise a pattern brush only if the ROP reads the pattern and the brush
    // has not been realised yet. The result is not checked here; JnlWriteBrush fetches it again.
    if (pbo && (journal::RopUsage(static_cast<uint8_t>(rop3)) & journal::kRopPattern) && pbo->iSolidColor == 0xFFFFFFFF &&
        !pbo->pvRbrush)
        BRUSHOBJ_pvGetRbrush(pbo);
    return JnlWriteClip(p, pco);
}

// A mix's ROP2 as the ROP3 of the same operation on pattern and destination.
uint8_t Rop3OfMix(ULONG mix) {
    static const uint8_t k[17] = {0, 0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                  0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};
    const ULONG r2 = mix & 0xFF;
    // Only the low byte, the foreground ROP2, is used. Values 1–16 index the table, so entry 0 is
    // never read. Any other value gives 0xF0.
    return r2 >= 1 && r2 <= 16 ? k[r2] : 0xF0;
}

}  // namespace

BOOL JnlStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL*, LINEATTRS* pla,
                   ULONG mix) {
    JournalPdev* p = JnlOf(pso);
    if (!p || !ppo) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The order is clip, then the path with its mix, then the end record carrying the pen. The
    // brush origin is ignored.
    if (!CommonStart(p, pbo, Rop3OfMix(mix), pco)) return FALSE;
    if (!JnlWritePath(p, ppo, mix, false)) return FALSE;
    return JnlWritePathEnd(p, 1, pbo, pxo, pla, nullptr);
}

BOOL JnlFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL*, ULONG mix, FLONG flOptions) {
    JournalPdev* p = JnlOf(pso);
    if (!p || !ppo) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!CommonStart(p, pbo, Rop3OfMix(mix), pco)) return FALSE;
    if (!JnlWritePath(p, ppo, mix, false)) return FALSE;
    // The low two bits of flOptions become the end op. For example, FP_WINDINGMODE gives 2.
    return JnlWritePathEnd(p, flOptions & 3, nullptr, nullptr, nullptr, pbo);
}

BOOL JnlStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* pla, BRUSHOBJ* pboFill, POINTL*, ULONG mixFill, FLONG flOptions) {
    JournalPdev* p = JnlOf(pso);
    if (!p || !ppo) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Brush realisation and the mix both follow the fill. The stroke brush only affects the pen
    // written in the path end.
    if (!CommonStart(p, pboFill, Rop3OfMix(mixFill), pco)) return FALSE;
    if (!JnlWritePath(p, ppo, mixFill, false)) return FALSE;
    return JnlWritePathEnd(p, flOptions & 3, pboStroke, pxo, pla, pboFill);
}

BOOL JnlLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL*, ULONG mix) {
    JournalPdev* p = JnlOf(pso);
    if (!p) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!CommonStart(p, pbo, Rop3OfMix(mix), pco)) return FALSE;
    // The flag tells the reader which attribute applies. It is set even when the record was
    // skipped as unchanged.
    BYTE f = 0;
    if (pbo) {
        if (pbo->iSolidColor == 0xFFFFFFFF) {
            if (!JnlWriteBrush(p, pbo)) return FALSE;
            f |= journal::kDataBrushSent;
        } else {
            // A solid colour becomes a cosmetic pen of width 1 through JnlWritePen with no line
            // attributes. This changes the kept pen for later strokes.
            if (!JnlWritePen(p, nullptr, nullptr, pbo)) return FALSE;
            f |= journal::kDataPenSent;
        }
    }
    if (!JnlWriteMix(p, mix)) return FALSE;
    const bool wide = Wide(x1) || Wide(y1) || Wide(x2) || Wide(y2);
    Rec d;
    d.U8(journal::kPathData);
    d.U8(static_cast<BYTE>(f | (wide ? journal::kDataWide : 0)));
    d.U16(journal::kSegLines);
    d.U32(2);
    // A line is written as one data record of two points, with no path begin or end. The bounds
    // rectangle argument is not used.
    d.Rect(wide, x1, y1, x2, y2);
    return Emit(p, d);
}

}  // namespace mono
