// Text of the journal: device-font and substituted text as text records,
// every other font as glyph records with a document-wide glyph cache, so a
// glyph's bits travel once per document until the cache evicts it.
#include "jnl_module.h"
#include "jnl_barcode.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "delvo/handles.h"

namespace mono {

namespace {

// Size of the node pool that JnlCacheBuild allocates. The number of live entries is held
// separately to host.glyphCacheSize. When the free list runs dry, JnlCacheInsert returns 0 and the
// glyph travels uncached.
constexpr uint32_t kNodes = 2001;

#pragma pack(push, 1)
// A cache node; next and previous are node numbers (index + 1, 0 none).
struct Node {
    // Set to the node number (index + 1) by JnlCacheBuild and not changed afterwards, so the slot
    // a caller gets back runs from 1 to kNodes.
    uint16_t slot;
    uint16_t pad;
    uint32_t next, prev;
    uint32_t glyph;
    uint32_t font;
};
#pragma pack(pop)
// The packed layout fixes each node at 20 bytes, so the pool is kNodes * 20 bytes.
static_assert(sizeof(Node) == 20);

// The pool is kept as a DWORD handle in the PDEV and turned back into a pointer here. It is null
// before JnlCacheBuild and after JnlCacheFree.
Node* Nodes(JournalPdev* p) { return static_cast<Node*>(delvo::DwordToAddress(p->jnl.cache)); }

// Removes node k, which must be nonzero and in l. When k was at either end, the list's head or
// tail moves past it. The node's links are cleared and the count drops. The list's insert field is
// left unchanged.
void Unlink(Node* n, NodeList* l, uint32_t k) {
    Node& e = n[k - 1];
    if (e.prev) n[e.prev - 1].next = e.next;
    else l->head = e.next;
    if (e.next) n[e.next - 1].prev = e.prev;
    else l->tail = e.prev;
    e.next = e.prev = 0;
    l->count--;
}

// Makes k the most recently used node of l. If l was empty, k also becomes its tail. For example,
// pushing 5 onto an empty list gives head = tail = insert = 5 and count 1.
void PushFront(Node* n, NodeList* l, uint32_t k) {
    Node& e = n[k - 1];
    e.prev = 0;
    e.next = l->head;
    if (l->head) n[l->head - 1].prev = k;
    l->head = k;
    if (!l->tail) l->tail = k;
    l->insert = k;
    l->count++;
}

// The second byte of the glyph handle picks the list: 0x0041 goes to class01, 0x0241 to class2 and
// 0x0541 to classOther.
NodeList* ClassList(JournalPdev* p, HGLYPH hg) {
    const uint32_t c = (hg >> 8) & 0xFF;
    if (c == 0 || c == 1) return &p->jnl.class01;
    if (c == 2) return &p->jnl.class2;
    return &p->jnl.classOther;
}

// True for values the 16-bit record forms cannot carry. -32768 counts as wide too.
bool Wide(LONG v) { return v > 32767 || v < -32767; }

}  // namespace

// Reuses an existing pool, so calling this again empties the cache without reallocating. It resets
// counts, class lists and the eviction turn, then threads every node into one free chain in node
// order.
BOOL JnlCacheBuild(JournalPdev* p) {
    Node* n = Nodes(p);
    if (!n) {
        void* b = GlobalAlloc(GPTR, kNodes * sizeof(Node));
        if (!b) return FALSE;
        p->jnl.cache = delvo::AddressToDword(b);
        n = static_cast<Node*>(b);
    }
    p->jnl.cacheCount = 0;
    p->jnl.cacheCapacity = p->host.glyphCacheSize;
    p->jnl.class2 = p->jnl.class01 = p->jnl.classOther = NodeList{};
    p->jnl.evictTurn = 0;
    for (uint32_t i = 0; i < kNodes; ++i) {
        n[i] = Node{};
        n[i].slot = static_cast<uint16_t>(i + 1);
        // Links hold node numbers, not indexes. Index 0 gets next 2 and prev 0, and the last index
        // gets next 0 and prev 2000.
        n[i].next = i + 1 < kNodes ? i + 2 : 0;
        n[i].prev = i ? i : 0;
    }
    p->jnl.freeList = NodeList{1, kNodes, 1, kNodes};
    return TRUE;
}

// Drops the handle mapping before freeing the memory, then zeroes the handle. After that, lookups
// and inserts return 0, and a second call finds nothing to free.
void JnlCacheFree(JournalPdev* p) {
    if (void* b = delvo::DwordToAddress(p->jnl.cache)) {
        delvo::ReleaseAddressDword(b);
        GlobalFree(b);
    }
    p->jnl.cache = 0;
}

// Scans only the glyph's class list and needs both the handle and the font's iUniq to match. A hit
// is moved to the front, so each list's tail stays its least recently used entry. The guard stops
// the walk after kNodes steps. A miss returns 0.
uint32_t JnlCacheLookup(JournalPdev* p, HGLYPH hg, ULONG fontUniq) {
    Node* n = Nodes(p);
    if (!n) return 0;
    NodeList* l = ClassList(p, hg);
    for (uint32_t k = l->head, guard = 0; k && guard < kNodes; k = n[k - 1].next, ++guard) {
        if (n[k - 1].glyph == hg && n[k - 1].font == fontUniq) {
            Unlink(n, l, k);
            PushFront(n, l, k);
            return n[k - 1].slot;
        }
    }
    return 0;
}

// No duplicate check is made, so callers look up first.
uint32_t JnlCacheInsert(JournalPdev* p, HGLYPH hg, ULONG fontUniq) {
    Node* n = Nodes(p);
    if (!n) return 0;
    NodeList* turnList[3] = {&p->jnl.classOther, &p->jnl.class2, &p->jnl.class01};
    // While the cache is at capacity, lists are tried in the order other, class 2, class 0/1. Only
    // a list holding more than 256 nodes gives up its tail, so each class keeps at least 256
    // entries. The turn advances on every try. In the test case, 300 other-class entries at turn 0
    // lose one and the turn becomes 1. If no list is over 256, eviction stops and the free list is
    // used as it stands.
    while (p->jnl.cacheCount >= p->jnl.cacheCapacity) {
        bool evicted = false;
        for (int tries = 0; tries < 3 && !evicted; ++tries) {
            NodeList* l = turnList[p->jnl.evictTurn % 3];
            if (l->count > 256) {
                const uint32_t k = l->tail;
                Unlink(n, l, k);
                PushFront(n, &p->jnl.freeList, k);
                p->jnl.cacheCount--;
                evicted = true;
            }
            p->jnl.evictTurn = static_cast<uint8_t>((p->jnl.evictTurn + 1) % 3);
        }
        if (!evicted) break;
    }
    const uint32_t k = p->jnl.freeList.head;
    if (!k) return 0;
    Unlink(n, &p->jnl.freeList, k);
    n[k - 1].glyph = hg;
    n[k - 1].font = fontUniq;
    PushFront(n, ClassList(p, hg), k);
    p->jnl.cacheCount++;
    return n[k - 1].slot;
}

// Rows of glyph bits are padded to whole bytes. For example, w = 10 and h = 3 gives 3 * 2 = 6
// bytes. Bitmaps over 0x7FFFFF00 bytes are refused.
BOOL JnlWriteGlyph(JournalPdev* p, const POINTL& pos, BRUSHOBJ* fore, FONTOBJ* pfo, const GLYPHPOS& gp,
                   const POINTL* origin) {
    HGLYPH hg = gp.hg;
    void* pv = nullptr;
    if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, &pv) != 1 || !pv) return FALSE;
    const GLYPHBITS* gb = static_cast<GLYPHDATA*>(pv)->gdf.pgb;
    if (!gb || gb->sizlBitmap.cx < 0 || gb->sizlBitmap.cy < 0) return FALSE;
    const uint32_t w = static_cast<uint32_t>(gb->sizlBitmap.cx), h = static_cast<uint32_t>(gb->sizlBitmap.cy);
    const uint64_t bits64 = static_cast<uint64_t>(h) * ((w + 7) / 8);
    if (bits64 > 0x7FFFFF00ull) return FALSE;
    // A glyph without bits (a space) draws nothing; a record of it would read
    // back as the long form, so none is written.
    if (bits64 == 0) return TRUE;
    // An explicit origin replaces the glyph's own origin, and the record position is pos plus that
    // origin.
    const POINTL& o = origin ? *origin : gb->ptlOrigin;
    const LONG x = pos.x + o.x, y = pos.y + o.y;

    // kCached sends only a reference to a slot the printer already holds. kNew sends the bits with
    // a slot to store them under. kPlain sends the bits with slot 0. Caching needs the host flag,
    // a built pool and a nonzero font iUniq, which is part of the key.
    enum { kPlain, kNew, kCached } state = kPlain;
    uint32_t slot = 0;
    if ((p->host.flags & kHostGlyphCache) && p->jnl.cache && pfo->iUniq) {
        slot = JnlCacheLookup(p, hg, pfo->iUniq);
        if (slot) {
            state = kCached;
        } else {
            slot = JnlCacheInsert(p, hg, pfo->iUniq);
            state = slot ? kNew : kPlain;
        }
    }
    // The foreground colour record always comes before the glyph record.
    if (!JnlWriteColour(p, JnlColour(p, fore ? fore->iSolidColor : 0, true))) return FALSE;

    const std::vector<BYTE> rec = JnlGlyphRecord(gb->aj, w, h, x, y, state == kCached ? 0 : slot,
                                                 state == kCached ? slot : 0);
    return JnlEmit(p, rec.data(), rec.size());
}

// Writes little-endian values. The 16-byte wide header is chosen when a size, a coordinate or the
// padded body length will not fit 16 bits; otherwise the header is 8 bytes. The length field
// counts only the body after the header: slot, bit count, width and height (sub bytes), then the
// bits, then zero padding up to Pad4(sub + bits).
std::vector<BYTE> JnlGlyphRecord(const BYTE* bitsData, uint32_t w, uint32_t h, LONG x, LONG y, uint32_t slot,
                                 uint32_t cachedSlot) {
    const uint32_t bits = h * ((w + 7) / 8);
    const bool wide = w > 32767 || h > 32767 || Wide(x) || Wide(y) || journal::Pad4(8 + bits) > 32767;
    std::vector<BYTE> rec;
    auto put = [&](uint64_t v, int n) {
        for (int i = 0; i < n; ++i) rec.push_back(static_cast<BYTE>(v >> (8 * i)));
    };
    const uint32_t sub = wide ? 16 : 8;
    const uint32_t length = cachedSlot ? 0 : journal::Pad4(sub + bits);
    // A cached reference stores the slot negated in the length field, so slot 5 in the short form
    // is written as 0xFFFB. The record then ends after the header.
    const int64_t field = cachedSlot ? -static_cast<int64_t>(cachedSlot) : length;
    if (wide) {
        put(journal::kGlyph32, 1);
        put(0, 3);
        put(static_cast<uint32_t>(field), 4);
        put(static_cast<uint32_t>(x), 4);
        put(static_cast<uint32_t>(y), 4);
    } else {
        put(journal::kGlyph16, 1);
        put(0, 1);
        put(static_cast<uint16_t>(field), 2);
        put(static_cast<uint16_t>(x), 2);
        put(static_cast<uint16_t>(y), 2);
    }
    if (cachedSlot) return rec;
    put(slot, 2);
    if (wide) {
        put(0, 2);
        put(bits, 4);
        put(w, 4);
        put(h, 4);
    } else {
        put(bits, 2);
        put(w, 2);
        put(h, 2);
    }
    rec.insert(rec.end(), bitsData, bitsData + bits);
    rec.resize(rec.size() + (length - sub - bits), 0);
    return rec;
}

// Returns the angle of the transformed baseline in tenths of a degree, from 0 to 3599. Negative y
// counts as counter-clockwise, so (0, -10000) gives 900.
LONG JnlEscapement(XFORMOBJ* pxo) {
    POINTL in{10000, 0}, out{10000, 0};
    if (pxo) XFORMOBJ_bApplyXform(pxo, XF_LTOL, 1, &in, &out);
    const double x = out.x, y = out.y;
    // Points on an axis are answered directly, which also keeps the division below away from a
    // zero x.
    if (out.y == 0) return out.x >= 0 ? 0 : 1800;
    if (out.x == 0) return out.y < 0 ? 900 : 2700;
    const double c = y / x;
    // The ratio is folded into the range -1 to 1. Its arctangent comes from an eight-term
    // continued fraction, evaluated from the innermost term outwards.
    const double t = std::fabs(c) <= 1 ? c : 1 / c;
    double e = 0;
    static const int dn[8][2] = {{8, 17}, {7, 15}, {6, 13}, {5, 11}, {4, 9}, {3, 7}, {2, 5}, {1, 3}};
    for (const auto& k : dn) e = (k[0] * k[0] * t * t) / (k[1] + e);
    const double a = t / (1 + e);
    double v;
    if (std::fabs(c) <= 1) v = -a;
    else if (c < -1) v = 1.570795 - a;
    else v = -1.570795 - a;
    // The radians are scaled by 1800/pi to get tenths of a degree. 1.570795 above is pi/2, used
    // when the ratio was inverted.
    const LONG A = static_cast<LONG>(v * 572.9582790879778);
    // These lines pick the quadrant from the signs of x and y and fold the angle into 0 to 3599.
    if (x > 0 && y < 0) return c >= -1 ? A : 1800 - A;
    if (x > 0 && y > 0) return c <= 1 ? A + 3600 : 1800 - A;
    if (x < 0 && y < 0) return c <= 1 ? A + 1800 : -A;
    return c >= -1 ? A + 1800 : 3600 - A;
}

// ---- text records -------------------------------------------------------------------

namespace {

// Device font numbers are 1-based. Anything past fontCount or kMaxDeviceFonts gives null.
const IFIMETRICS* EntryIfi(JournalPdev* p, uint32_t n) {
    if (n < 1 || n > p->host.fontCount || n > kMaxDeviceFonts) return nullptr;
    return static_cast<const IFIMETRICS*>(delvo::DwordToAddress(p->host.font[n - 1].ifi));
}

// IFIMETRICS name fields are byte offsets from the start of the structure. A missing name gives an
// empty string.
std::u16string FamilyName(const IFIMETRICS* ifi) {
    if (!ifi || !ifi->dpwszFamilyName) return {};
    const auto* s = reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFamilyName);
    return std::u16string(s);
}

// Reports whether the device font offers a bold or italic simulation. The FONTSIM is copied out
// with memcpy rather than read in place.
bool HasSim(const IFIMETRICS* ifi, bool bold) {
    if (!ifi || !ifi->dpFontSim) return false;
    FONTSIM sim;
    std::memcpy(&sim, reinterpret_cast<const BYTE*>(ifi) + ifi->dpFontSim, sizeof sim);
    return (bold ? sim.dpBold : sim.dpItalic) != 0;
}

// A lower score is a closer match. A charset mismatch scores 0xFFFF, which can never beat the
// starting best of 0xFFFF. For example, a bold TrueType font against a non-bold device font that
// has a bold simulation scores 16.
uint32_t Score(const IFIMETRICS* tt, FONTOBJ* pfo, const IFIMETRICS* dev) {
    if (tt->jWinCharSet != dev->jWinCharSet) return 0xFFFF;
    const bool italic = (pfo->flFontType & FO_SIM_ITALIC) || (tt->fsSelection & FM_SEL_ITALIC);
    const bool bold = (pfo->flFontType & FO_SIM_BOLD) || (tt->fsSelection & FM_SEL_BOLD);
    uint32_t s = 0;
    if (italic) {
        if (!(dev->fsSelection & FM_SEL_ITALIC)) s += 32;
        if (!HasSim(dev, false)) s += 2;
    }
    if (bold) {
        if (!(dev->fsSelection & FM_SEL_BOLD)) s += 16;
        if (!HasSim(dev, true)) s += 1;
    }
    return s;
}

// The device font that stands in for a TrueType font, 0 for none.
uint32_t FindSubstitute(JournalPdev* p, FONTOBJ* pfo) {
    const IFIMETRICS* tt = FONTOBJ_pifi(pfo);
    const std::u16string family = FamilyName(tt);
    if (family.empty()) return 0;
    uint32_t best = 0, bestScore = 0xFFFF;
    const uint32_t count = p->host.fontCount > kMaxDeviceFonts ? kMaxDeviceFonts : p->host.fontCount;
    for (uint32_t n = 1; n <= count; ++n) {
        const IFIMETRICS* dev = EntryIfi(p, n);
        // A null entry ends the same-family search with no substitute at all, whereas the table
        // search below skips such entries.
        if (!dev) return 0;
        if (FamilyName(dev) != family) continue;
        const uint32_t s = Score(tt, pfo, dev);
        if (s < bestScore) best = n, bestScore = s;
    }
    if (best) return best;
    // The table starts with a 16-bit entry count. Each 128-byte entry holds two 32-character
    // UTF-16 names: the TrueType family and the device family.
    const BYTE* table = static_cast<const BYTE*>(delvo::DwordToAddress(p->host.substTable));
    if (!table) return 0;
    uint16_t entries;
    std::memcpy(&entries, table, 2);
    std::u16string ttName = family;
    if (!ttName.empty() && ttName[0] == u'@') ttName.erase(0, 1);
    for (uint16_t e = 0; e < entries; ++e) {
        const char16_t* ent = reinterpret_cast<const char16_t*>(table + 2 + 128 * static_cast<size_t>(e));
        std::u16string from(ent, 32), to(ent + 32, 32);
        // Names are cut at their first NUL. A name that fills all 32 characters keeps its full
        // length.
        from.resize(std::char_traits<char16_t>::length(from.c_str()));
        to.resize(std::char_traits<char16_t>::length(to.c_str()));
        if (from != ttName) continue;
        // An '@' before the target name asks for a vertical device font. The device font's
        // vertical flag must agree, and its own leading '@' is ignored when comparing.
        const bool vertical = !to.empty() && to[0] == u'@';
        if (vertical) to.erase(0, 1);
        for (uint32_t n = 1; n <= count; ++n) {
            const IFIMETRICS* dev = EntryIfi(p, n);
            if (!dev) continue;
            if ((p->host.font[n - 1].vertical != 0) != vertical) continue;
            std::u16string name = FamilyName(dev);
            if (vertical && !name.empty() && name[0] == u'@') name.erase(0, 1);
            if (name != to) continue;
            const uint32_t s = Score(tt, pfo, dev);
            if (s < bestScore) best = n, bestScore = s;
        }
    }
    return best;
}

}  // namespace

// Codes from 0xF000 to 0xF0FF fold to their low byte. ASCII and 0xA0 to 0xFF pass through. 0x80 to
// 0x9F are found by table search, so 0x20AC becomes 0x80. Everything else, controls included,
// becomes '.' (0x2E).
uint16_t JnlCp1252(char16_t c) {
    if (c >= 0xF000 && c <= 0xF0FF) c = static_cast<char16_t>(c & 0xFF);
    if (c >= 0x20 && c < 0x80) return c;
    if (c >= 0xA0 && c <= 0xFF) return c;
    static const char16_t k80[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                     0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    for (int i = 0; i < 32; ++i)
        if (k80[i] == c) return static_cast<uint16_t>(0x80 + i);
    return 0x2E;
}

namespace {

// Maps through the font transform into 28.4 fixed point, takes the length and rounds up to whole
// pixels. Without a transform, a width of 10 becomes 160, and (160 + 15) >> 4 gives 10.
LONG Scaled(XFORMOBJ* pxo, LONG x, LONG y) {
    POINTL in{x, y}, out{x, y};
    if (pxo) XFORMOBJ_bApplyXform(pxo, XF_LTOFX, 1, &in, &out);
    else out = {x * 16, y * 16};
    return (IntHypot(out.x, out.y) + 15) >> 4;
}

struct Placed {
    uint16_t code;
    LONG x, y;
};

BOOL WriteTextRecord(JournalPdev* p, uint32_t fontCode, FONTOBJ* pfo, STROBJ* pstro, XFORMOBJ* pxo,
                     RECTL* prclExtra, RECTL* prclOpaque, BRUSHOBJ* fore, BRUSHOBJ* opaque,
                     const IFIMETRICS* dev, bool substituted) {
    const IFIMETRICS* tt = substituted ? FONTOBJ_pifi(pfo) : nullptr;
    const RECTL& bk = pstro->rclBkGround;
    // Only the background rectangle decides the width, and a wide record carries every coordinate,
    // the character width and the em height in 4 bytes.
    const bool wide = Wide(bk.left) || Wide(bk.top) || Wide(bk.right) || Wide(bk.bottom);
    const bool vertical = (fontCode & 0x80000000u) != 0;
    std::vector<RECTL> extras;
    if (prclExtra)
        for (const RECTL* r = prclExtra; r->left || r->top || r->right || r->bottom; ++r) extras.push_back(*r);
    // The glyphs and their positions.
    std::vector<GLYPHPOS> glyphs;
    if (pstro->pgp) {
        glyphs.assign(pstro->pgp, pstro->pgp + pstro->cGlyphs);
    } else {
        STROBJ_vEnumStart(pstro);
        ULONG c = 0;
        GLYPHPOS* gp = nullptr;
        BOOL more;
        do {
            more = STROBJ_bEnum(pstro, &c, &gp);
            if (gp) glyphs.insert(glyphs.end(), gp, gp + c);
        } while (more && c);
    }
    // A string with no glyphs writes nothing and reports failure.
    if (glyphs.empty()) return FALSE;
    const bool defaultPlacement = pstro->ulCharInc && (pstro->flAccel & SO_FLAG_DEFAULT_PLACEMENT);
    std::vector<Placed> placed;
    const BYTE devCs = dev->jWinCharSet;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        Placed g{};
        g.x = glyphs[i].ptl.x;
        g.y = glyphs[i].ptl.y;
        if (defaultPlacement) {
            // Default placement spaces glyphs ulCharInc apart from the first glyph, down the page
            // when the string is vertical.
            g.x = glyphs[0].ptl.x + ((pstro->flAccel & SO_VERTICAL) ? 0 : static_cast<LONG>(i * pstro->ulCharInc));
            g.y = glyphs[0].ptl.y + ((pstro->flAccel & SO_VERTICAL) ? static_cast<LONG>(i * pstro->ulCharInc) : 0);
        }
        if (!substituted) {
            // A device font sends the low 16 bits of each glyph handle as its code.
            g.code = static_cast<uint16_t>(glyphs[i].hg);
        } else {
            // A substituted font sends the original characters converted, and any position past
            // the original string becomes '.'. A double-byte code is stored first byte low; a
            // failed conversion also gives '.'.
            const char16_t ch = pstro->pwszOrg && i < pstro->cGlyphs ? pstro->pwszOrg[i] : 0x2E;
            if (DelvoDoubleByteCharset(devCs)) {
                char mb[4] = {};
                const int n = WideCharToMultiByte(p->host.codePage, 0, reinterpret_cast<LPCWSTR>(&ch), 1, mb, 4,
                                                  nullptr, nullptr);
                g.code = n == 2 ? static_cast<uint16_t>(static_cast<BYTE>(mb[0]) | (static_cast<BYTE>(mb[1]) << 8))
                                : static_cast<uint16_t>(n == 1 ? static_cast<BYTE>(mb[0]) : 0x2E);
            } else {
                g.code = JnlCp1252(ch);
            }
        }
        placed.push_back(g);
    }
    // Character width and em height in device pixels.
    const IFIMETRICS* wm = substituted && tt ? tt : dev;
    const LONG cw = DelvoDoubleByteCharset(wm->jWinCharSet) ? wm->fwdMaxCharInc : wm->fwdAveCharWidth;
    const uint32_t charWidth = static_cast<uint32_t>(Scaled(pxo, cw, 0));
    const uint32_t emHeight = static_cast<uint32_t>(Scaled(pxo, 0, wm->fwdUnitsPerEm));
    // Reference offset, then through the font transform.
    LONG dx = 0, dy = 0;
    bool transform = true;
    const LONG devAsc = dev->fwdWinAscender, devDesc = dev->fwdWinDescender;
    // The sum is cut to 16 bits first. For a sum of 1000, (1000 * 144 + 584) / 1168 gives 123.
    const LONG base8 = static_cast<LONG>(static_cast<int16_t>(devAsc + devDesc)) * 144 + 584;
    // Horizontal text keeps a zero, untransformed offset unless a double-byte charset applies.
    // Vertical text shifts by the font's full height, scaled by its widest character.
    if (!vertical) {
        if (tt && DelvoDoubleByteCharset(tt->jWinCharSet)) dy = tt->fwdWinDescender - devDesc;
        else if (DelvoDoubleByteCharset(devCs) && (p->host.flags & kHostFlag8)) dy = base8 / 1168;
        else transform = false;
    } else if (tt) {
        dx = tt->fwdUnitsPerEm ? (tt->fwdWinDescender + tt->fwdWinAscender) * tt->fwdMaxCharInc / tt->fwdUnitsPerEm
                               : 0;
        dy = tt->fwdWinDescender;
    } else {
        dx = dev->fwdUnitsPerEm ? devAsc * dev->fwdMaxCharInc / dev->fwdUnitsPerEm : 0;
        dy = (p->host.flags & kHostFlag8) ? base8 / 1168 : 0;
    }
    if (transform && pxo) {
        POINTL in{dx, dy}, out{dx, dy};
        XFORMOBJ_bApplyXform(pxo, XF_LTOL, 1, &in, &out);
        dx = out.x;
        dy = out.y;
    }
    // Colour, then the record.
    if (!JnlWriteColour(p, JnlColour(p, fore ? fore->iSolidColor : 0, true))) return FALSE;
    std::vector<BYTE> rec;
    auto put = [&](uint64_t v, int n) {
        for (int i = 0; i < n; ++i) rec.push_back(static_cast<BYTE>(v >> (8 * i)));
    };
    const int cs = wide ? 4 : 2;
    auto coord = [&](LONG v) { put(static_cast<uint32_t>(v), cs); };
    put(wide ? journal::kText32 : journal::kText16, 1);
    // The extra and glyph flags are always set, and the opaque flag only when an opaque rectangle
    // is given.
    put(journal::kTextExtra | (prclOpaque ? journal::kTextOpaque : 0) | journal::kTextGlyphs, 1);
    put(fontCode & 0xFFFF, 2);
    coord(bk.left);
    coord(bk.top);
    coord(bk.right);
    coord(bk.bottom);
    put(charWidth, cs);
    put(emHeight, cs);
    // The length counts the 8 bytes of style, escapement and rectangle count, plus each extra
    // rectangle. Those are 8 or 16 bytes each, depending on the width.
    put(8 + extras.size() * (wide ? 16 : 8), 4);
    // Style bits: 1 for simulated italic, 2 for simulated bold, 4 for vertical.
    put((pfo->flFontType & FO_SIM_ITALIC ? 1 : 0) | (pfo->flFontType & FO_SIM_BOLD ? 2 : 0) | (vertical ? 4 : 0), 1);
    put(0, 1);
    put(0, 2);
    put(static_cast<uint16_t>(JnlEscapement(pxo)), 2);
    put(extras.size(), 2);
    for (const RECTL& r : extras) {
        coord(r.left);
        coord(r.top);
        coord(r.right);
        coord(r.bottom);
    }
    if (prclOpaque) {
        coord(prclOpaque->left);
        coord(prclOpaque->top);
        coord(prclOpaque->right);
        coord(prclOpaque->bottom);
        // Without an opaque brush the opaque area is written as 0xFFFFFF.
        put(JnlColour(p, opaque ? opaque->iSolidColor : 0xFFFFFF, false), 4);
    }
    // The glyph count is stored negated in 4 bytes.
    put(static_cast<uint32_t>(-static_cast<int32_t>(placed.size())), 4);
    coord(dx);
    coord(dy);
    for (const Placed& g : placed) {
        put(g.code, 2);
        put(0, 2);
        coord(g.x);
        coord(g.y);
    }
    return JnlEmit(p, rec.data(), rec.size());
}

}  // namespace

// The substitute font number is cleared on every call and set only when a substitution is found.
// After the clip record, text goes one of three ways: a TrueType substitute the host asked for, a
// device font by iFace, or glyph records for everything else.
BOOL JnlTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, ULONG mix) {
    JournalPdev* p = JnlOf(pso);
    if (!p || !pstro || !pfo) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    p->jnl.substFont = 0;
    XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
    // When the mix reads a pattern, each brush without a solid colour is realized before any
    // record is written.
    if (journal::RopUsage(static_cast<uint8_t>(mix)) & journal::kRopPattern) {
        for (BRUSHOBJ* b : {pboFore, pboOpaque})
            if (b && b->iSolidColor == 0xFFFFFFFF && !b->pvRbrush) BRUSHOBJ_pvGetRbrush(b);
    }
    uint32_t fontCode = 0;
    const IFIMETRICS* dev = nullptr;
    bool substituted = false;
    if ((p->host.flags & kHostSubstWanted) && (pfo->flFontType & FO_TYPE_TRUETYPE)) {
        p->jnl.substFont = FindSubstitute(p, pfo);
        if (p->jnl.substFont) {
            dev = EntryIfi(p, p->jnl.substFont);
            if (!dev) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            const DeviceFontEntry& e = p->host.font[p->jnl.substFont - 1];
            fontCode = e.fontId | (e.vertical ? 0x80000000u : 0);
            substituted = true;
        }
    }
    if (!substituted && (pfo->flFontType & FO_TYPE_DEVICE)) {
        if (pfo->iFace < 1 || pfo->iFace > p->host.fontCount || pfo->iFace > kMaxDeviceFonts) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        const DeviceFontEntry& e = p->host.font[pfo->iFace - 1];
        fontCode = e.fontId | (e.vertical ? 0x80000000u : 0);
        dev = FONTOBJ_pifi(pfo);
        if (!dev) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    if (!JnlWriteClip(p, pco)) return FALSE;
    if (dev) {
        // Only device-font and substituted text clear this flag, not glyph output.
        p->jnl.flags &= ~kJnlNoTextYet;
        return WriteTextRecord(p, fontCode, pfo, pstro, pxo, prclExtra, prclOpaque, pboFore, pboOpaque, dev,
                               substituted);
    }
    // The opaque rectangle is drawn before the glyphs, and the extra rectangles after them, with
    // the foreground brush.
    if (prclOpaque && pboOpaque && !JnlWriteRectList(p, pboOpaque, prclOpaque, true, mix)) return FALSE;
    const bool defaultPlacement = pstro->ulCharInc && (pstro->flAccel & SO_FLAG_DEFAULT_PLACEMENT);
    POINTL firstPos{};
    // firstPos is taken only from the first batch, so default placement across enumeration batches
    // stays measured from the string's first glyph. For example, with an increment of 20, the
    // second glyph of a batch starting at 5 lands 120 from it. The barcode handler sees each batch
    // first: a negative result fails, and a positive one means it used the whole batch.
    auto batch = [&](GLYPHPOS* gp, ULONG c, ULONG first) -> BOOL {
        if (first == 0 && c) firstPos = gp[0].ptl;
        if (!defaultPlacement) {
            const int taken = JnlBarcodeBatch(p, pfo, pxo, pboFore, pco, gp, c);
            if (taken < 0) return FALSE;
            if (taken > 0) return TRUE;
        }
        for (ULONG i = 0; i < c; ++i) {
            POINTL pos = gp[i].ptl;
            if (defaultPlacement) {
                // Default placement: the first glyph's position plus the increment per glyph.
                const LONG step = static_cast<LONG>((first + i) * pstro->ulCharInc);
                pos = firstPos;
                if (pstro->flAccel & SO_VERTICAL) pos.y += step;
                else pos.x += step;
            }
            if (!JnlWriteGlyph(p, pos, pboFore, pfo, gp[i])) return FALSE;
        }
        return TRUE;
    };
    if (pstro->pgp) {
        if (!batch(pstro->pgp, pstro->cGlyphs, 0)) return FALSE;
    } else {
        STROBJ_vEnumStart(pstro);
        ULONG c = 0, done = 0;
        GLYPHPOS* gp = nullptr;
        BOOL more;
        do {
            more = STROBJ_bEnum(pstro, &c, &gp);
            if (gp && !batch(gp, c, done)) return FALSE;
            // done counts glyphs across batches, so the next batch's default positions continue
            // the same run.
            done += c;
        } while (more && c);
    }
    if (prclExtra && pboFore && !JnlWriteRectList(p, pboFore, prclExtra, false, mix)) return FALSE;
    return TRUE;
}

}  // namespace mono
