// The engine's stretched blit: the source rectangle resampled onto the
// destination rectangle (mirrored where the destination is inverted),
// through a mask and the clip. HALFTONE turns the source's grey levels,
// after the colour adjustment, into black and white with an ordered
// dither; on a driver's device surface that 1-bit result goes to the
// driver's DrvCopyBits with a two-entry colour translation.
#include <windows.h>
#include "win/winddi.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include "blit.h"

namespace {

BOOL Fail(DWORD err) {
    SetLastError(err);
    return FALSE;
}

// Thresholds of the 8 x 8 ordered dither (0..63).
constexpr BYTE kBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21}};

// The colour adjustment as tables: per primary a gamma curve to 16-bit
// linear levels, then for the grey level the reference black and white,
// contrast, brightness, the log filter and the negative. Illuminant,
// colourfulness and tint change hue and saturation only, which black and
// white output does not show.
class Tone {
public:
    explicit Tone(const COLORADJUSTMENT* ca) {
        COLORADJUSTMENT a{sizeof(COLORADJUSTMENT), 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0};
        if (ca && ca->caSize == sizeof(COLORADJUSTMENT)) a = *ca;
        const WORD gamma[3] = {a.caRedGamma, a.caGreenGamma, a.caBlueGamma};
        for (int c = 0; c < 3; c++) {
            const double e = 10000.0 / std::clamp<double>(gamma[c], 2500, 65000);
            for (int i = 0; i < 256; i++)
                gamma_[c][i] = static_cast<ULONG>(std::lround(65535.0 * std::pow(i / 255.0, e)));
        }
        const double black = std::clamp<double>(a.caReferenceBlack, 0, 4000) / 10000.0;
        const double white = std::clamp<double>(a.caReferenceWhite, 6000, 10000) / 10000.0;
        const double contrast = (100.0 + std::clamp<double>(a.caContrast, -100, 100)) / 100.0;
        const double bright = std::clamp<double>(a.caBrightness, -100, 100) / 200.0;
        for (int i = 0; i < 4096; i++) {
            double y = (i / 4095.0 - black) / (white - black);
            y = std::clamp((y - 0.5) * contrast + 0.5 + bright, 0.0, 1.0);
            // The log filter spreads the dark levels apart.
            if (a.caFlags & CA_LOG_FILTER) y = std::log10(1.0 + 9.0 * y);
            if (a.caFlags & CA_NEGATIVE) y = 1.0 - y;
            grey_[i] = static_cast<BYTE>(std::lround(255.0 * std::clamp(y, 0.0, 1.0)));
        }
    }
    // Linear grey 0..65535 of a colour 0x00BBGGRR.
    ULONG Linear(ULONG rgb) const {
        return (30 * gamma_[0][rgb & 0xFF] + 59 * gamma_[1][(rgb >> 8) & 0xFF] + 11 * gamma_[2][(rgb >> 16) & 0xFF]) /
               100;
    }
    BYTE Grey(ULONG linear) const { return grey_[std::min<ULONG>(linear, 65535) >> 4]; }

private:
    ULONG gamma_[3][256];
    BYTE grey_[4096];
};

// The tables of the last colour adjustment a thread halftoned with: pages
// mostly use one, and the tables cost thousands of powers to make.
const Tone& CachedTone(const COLORADJUSTMENT* ca) {
    thread_local COLORADJUSTMENT key{};
    thread_local bool keyNone = false;
    thread_local std::unique_ptr<Tone> tone;
    const bool none = !ca;
    if (!tone || none != keyNone || (ca && std::memcmp(&key, ca, sizeof key) != 0)) {
        tone = std::make_unique<Tone>(ca);
        keyNone = none;
        if (ca) key = *ca;
    }
    return *tone;
}

// Per destination column (or row) of the ordered destination rectangle,
// the source span that lands on it: [lo, hi), and the one pixel taken when
// only one is (the span's centre). Kept only for the indices [from, to)
// that reach the surface, however large the rectangle.
struct Axis {
    std::vector<LONG> lo_, hi_, mid_;
    LONG base = 0;
    void Build(LONG dLen, LONG from, LONG to, LONG sStart, LONG sLen, bool mirror) {
        base = from;
        lo_.resize(to - from);
        hi_.resize(to - from);
        mid_.resize(to - from);
        for (LONG i = from; i < to; i++) {
            const LONG k = mirror ? dLen - 1 - i : i;
            const long long a = static_cast<long long>(k) * sLen, b = static_cast<long long>(k + 1) * sLen;
            lo_[i - from] = sStart + static_cast<LONG>(a / dLen);
            hi_[i - from] = std::max(sStart + static_cast<LONG>(b / dLen), lo_[i - from] + 1);
            mid_[i - from] = sStart + static_cast<LONG>((a + b) / (2LL * dLen));
        }
    }
    LONG lo(LONG i) const { return lo_[i - base]; }
    LONG hi(LONG i) const { return hi_[i - base]; }
    LONG mid(LONG i) const { return mid_[i - base]; }
};

// The darker (or lighter) of two pixels of a format, channel by channel
// for the colour formats.
ULONG Pick(ULONG fmt, ULONG a, ULONG b, bool darkest) {
    auto pick = [darkest](ULONG x, ULONG y) { return darkest ? std::min(x, y) : std::max(x, y); };
    if (fmt == BMF_16BPP)
        return pick(a & 0x7C00, b & 0x7C00) | pick(a & 0x3E0, b & 0x3E0) | pick(a & 0x1F, b & 0x1F);
    if (fmt == BMF_24BPP || fmt == BMF_32BPP)
        return pick(a & 0xFF0000, b & 0xFF0000) | pick(a & 0xFF00, b & 0xFF00) | pick(a & 0xFF, b & 0xFF);
    return pick(a, b);
}

// Pick for a format known at compile time.
template <ULONG F>
inline ULONG PickT(ULONG a, ULONG b, bool darkest) {
    auto pick = [darkest](ULONG x, ULONG y) { return darkest ? std::min(x, y) : std::max(x, y); };
    if constexpr (F == BMF_16BPP)
        return pick(a & 0x7C00, b & 0x7C00) | pick(a & 0x3E0, b & 0x3E0) | pick(a & 0x1F, b & 0x1F);
    else if constexpr (F == BMF_24BPP || F == BMF_32BPP)
        return pick(a & 0xFF0000, b & 0xFF0000) | pick(a & 0xFF00, b & 0xFF00) | pick(a & 0xFF, b & 0xFF);
    else
        return pick(a, b);
}

}  // namespace

WINBASEAPI BOOL WINAPI EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                     XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                     RECTL* prclSrc, POINTL* pptlMask, ULONG iMode) {
    if (!psoDest || !psoSrc || !prclDest || !prclSrc || iMode < BLACKONWHITE || iMode > HALFTONE)
        return Fail(ERROR_INVALID_PARAMETER);
    if (psoMask && (psoMask->iType != STYPE_BITMAP || psoMask->iBitmapFormat != BMF_1BPP || !psoMask->pvScan0))
        return Fail(ERROR_INVALID_PARAMETER);
    if (psoDest->iType == STYPE_BITMAP && (!DelvoEngBpp(psoDest->iBitmapFormat) || !psoDest->pvScan0))
        return Fail(ERROR_INVALID_PARAMETER);
    // Extents as 64-bit differences: no width wraps, and an empty source
    // (nothing to scale from) is refused rather than divided by.
    RECTL s = *prclSrc, d = *prclDest;
    bool mirrorX = false, mirrorY = false;
    if (s.right < s.left) std::swap(s.left, s.right), mirrorX = !mirrorX;
    if (s.bottom < s.top) std::swap(s.top, s.bottom), mirrorY = !mirrorY;
    if (d.right < d.left) std::swap(d.left, d.right), mirrorX = !mirrorX;
    if (d.bottom < d.top) std::swap(d.top, d.bottom), mirrorY = !mirrorY;
    const long long sW = static_cast<long long>(s.right) - s.left, sH = static_cast<long long>(s.bottom) - s.top;
    const long long dW = static_cast<long long>(d.right) - d.left, dH = static_cast<long long>(d.bottom) - d.top;
    if (sW <= 0 || sH <= 0 || sW > 0x7FFFFFFF || sH > 0x7FFFFFFF || dW > 0x7FFFFFFF || dH > 0x7FFFFFFF)
        return Fail(ERROR_INVALID_PARAMETER);
    if (dW == 0 || dH == 0) return TRUE;
    const RECTL area = DelvoEngDrawArea(psoDest, d, pco);
    if (DelvoEngEmpty(area)) return TRUE;
    const std::vector<RECTL> clips = DelvoEngClipRects(pco, area);
    if (clips.empty()) return TRUE;

    // Only the columns and rows that reach the area are worked out.
    Axis ax, ay;
    ax.Build(static_cast<LONG>(dW), area.left - d.left, area.right - d.left, s.left, static_cast<LONG>(sW), mirrorX);
    ay.Build(static_cast<LONG>(dH), area.top - d.top, area.bottom - d.top, s.top, static_cast<LONG>(sH), mirrorY);
    RECTL need{s.right, s.bottom, s.left, s.top};
    for (LONG x = area.left; x < area.right; x++) {
        need.left = std::min(need.left, ax.lo(x - d.left));
        need.right = std::max(need.right, ax.hi(x - d.left));
        need.right = std::max(need.right, ax.mid(x - d.left) + 1);  // the centre may sit on the span's end
    }
    for (LONG y = area.top; y < area.bottom; y++) {
        need.top = std::min(need.top, ay.lo(y - d.top));
        need.bottom = std::max(need.bottom, ay.hi(y - d.top));
        need.bottom = std::max(need.bottom, ay.mid(y - d.top) + 1);
    }
    DelvoEngSource src;
    if (!src.Open(psoSrc, psoDest, need)) return Fail(ERROR_INVALID_PARAMETER);
    const POINTL mask0 = pptlMask ? *pptlMask : POINTL{0, 0};
    const POINTL org = pptlHTOrg ? *pptlHTOrg : POINTL{0, 0};
    const bool halftone = iMode == HALFTONE;

    // The reference: pixel by pixel through the engine's pixel calls.
    auto draw = [&](SURFOBJ* so, LONG ox, LONG oy) {
        const ULONG fmt = so->iBitmapFormat;
        const DelvoEngXlate xl(pxlo, src.Format(), fmt);
        std::unique_ptr<Tone> tone(halftone ? new Tone(pca) : nullptr);
        const ULONG black = DelvoEngPixelOf(fmt, 0), white = DelvoEngPixelOf(fmt, 0xFFFFFF);
        // What lands on destination column ix of row iy: a pixel of the
        // target, or for a halftone the adjusted grey level; false when no
        // source pixel is there.
        auto value = [&](LONG ix, LONG iy, ULONG* v) {
            if (iMode == COLORONCOLOR) {
                if (!src.Get(ax.mid(ix), ay.mid(iy), v)) return false;
                *v = xl.Pixel(*v);
                return true;
            }
            bool any = false;
            unsigned long long sum = 0, n = 0;
            for (LONG sy = ay.lo(iy); sy < ay.hi(iy); sy++)
                for (LONG sx = ax.lo(ix); sx < ax.hi(ix); sx++) {
                    ULONG p;
                    if (!src.Get(sx, sy, &p)) continue;
                    if (halftone) {
                        // The mean of the linear greys.
                        sum += tone->Linear(xl.Colour(p));
                        n++;
                        continue;
                    }
                    p = xl.Pixel(p);
                    *v = any ? Pick(fmt, *v, p, iMode == BLACKONWHITE) : p;
                    any = true;
                }
            if (halftone && n) *v = tone->Grey(static_cast<ULONG>(sum / n));
            return halftone ? n != 0 : any;
        };
        auto sameSpan = [](const Axis& a, LONG i, LONG j) {
            return a.lo(i) == a.lo(j) && a.hi(i) == a.hi(j) && a.mid(i) == a.mid(j);
        };
        std::vector<ULONG> vals;
        std::vector<char> have;
        for (const RECTL& c : clips) {
            vals.assign(c.right - c.left, 0);
            have.assign(c.right - c.left, 0);
            for (LONG y = c.top; y < c.bottom; y++) {
                const LONG iy = y - d.top;
                // An enlarged row repeats the one before it; so do columns.
                if (y == c.top || !sameSpan(ay, iy, iy - 1))
                    for (LONG x = c.left; x < c.right; x++) {
                        const LONG i = x - c.left, ix = x - d.left;
                        if (i > 0 && sameSpan(ax, ix, ix - 1)) {
                            vals[i] = vals[i - 1];
                            have[i] = have[i - 1];
                        } else {
                            have[i] = value(ix, iy, &vals[i]);
                        }
                    }
                for (LONG x = c.left; x < c.right; x++) {
                    const LONG i = x - c.left, ix = x - d.left;
                    if (!have[i]) continue;
                    if (psoMask) {
                        const LONG mx = mask0.x + ax.mid(ix) - s.left, my = mask0.y + ay.mid(iy) - s.top;
                        if (mx < 0 || my < 0 || mx >= psoMask->sizlBitmap.cx || my >= psoMask->sizlBitmap.cy ||
                            !DelvoEngGetPixel(psoMask, mx, my))
                            continue;
                    }
                    ULONG v = vals[i];
                    if (halftone) {
                        // Against the dither cell at the halftone origin.
                        const BYTE t = kBayer[(y - org.y) & 7][(x - org.x) & 7];
                        v = v > t * 4u + 2 ? white : black;
                    }
                    DelvoEngPutPixel(so, x - ox, y - oy, v);
                }
            }
        }
    };
    // The same drawing a row at a time: the source rows a destination row
    // needs decoded once, each distinct column's value worked out once,
    // and the row written through a coverage mask (the clip, the mask
    // bitmap and the source's bounds) in one pass over its words.
    auto drawSpans = [&](SURFOBJ* so, LONG ox, LONG oy) {
        const ULONG fmt = so->iBitmapFormat, sfmt = src.Format();
        const DelvoEngXlate xl(pxlo, sfmt, fmt);
        const Tone* tone = halftone ? &CachedTone(pca) : nullptr;
        const ULONG black = DelvoEngPixelOf(fmt, 0), white = DelvoEngPixelOf(fmt, 0xFFFFFF);
        const ULONG bpp = DelvoEngBpp(fmt), sbpp = DelvoEngBpp(sfmt);
        const RECTL& sb = src.Bounds();
        // Linear greys of every value of an indexed source.
        std::vector<ULONG> linear;
        if (halftone && sbpp <= 8) {
            linear.resize(1u << sbpp);
            for (ULONG i = 0; i < linear.size(); i++) linear[i] = tone->Linear(xl.Colour(i));
        }
        const LONG nl = need.left, nw = need.right - need.left;
        std::vector<ULONG> block;  // decoded source rows [rowLo, rowHi) over need's columns
        LONG rowLo = 0, rowHi = 0;
        auto decode = [&](LONG lo, LONG hi) {
            rowLo = std::max(lo, sb.top);
            rowHi = std::min(hi, sb.bottom);
            if (rowHi <= rowLo) return;
            block.resize(static_cast<size_t>(rowHi - rowLo) * nw);
            const LONG x0 = std::max(nl, sb.left), x1 = std::min(need.right, sb.right);
            delvo_span::WithFormat(sfmt, [&](auto f) {
                constexpr ULONG F = decltype(f)::value;
                for (LONG sy = rowLo; sy < rowHi; sy++) {
                    const BYTE* r = src.RowBits(sy);
                    ULONG* out = block.data() + static_cast<size_t>(sy - rowLo) * nw;
                    for (LONG sx = x0; sx < x1; sx++) out[sx - nl] = delvo_span::Get<F>(r, src.Col(sx));
                }
            });
        };
        auto at = [&](LONG sx, LONG sy) { return block[static_cast<size_t>(sy - rowLo) * nw + (sx - nl)]; };
        auto value = [&](LONG ix, LONG iy, ULONG* v) {
            if (iMode == COLORONCOLOR) {
                const LONG sx = ax.mid(ix), sy = ay.mid(iy);
                if (sx < sb.left || sx >= sb.right || sy < rowLo || sy >= rowHi) return false;
                *v = xl.Pixel(at(sx, sy));
                return true;
            }
            const LONG x0 = std::max(ax.lo(ix), sb.left), x1 = std::min(ax.hi(ix), sb.right);
            const LONG y0 = std::max(ay.lo(iy), rowLo), y1 = std::min(ay.hi(iy), rowHi);
            if (x1 <= x0 || y1 <= y0) return false;
            if (halftone) {
                unsigned long long sum = 0;
                for (LONG sy = y0; sy < y1; sy++)
                    for (LONG sx = x0; sx < x1; sx++) {
                        const ULONG p = at(sx, sy);
                        sum += linear.empty() ? tone->Linear(xl.Colour(p)) : linear[p];
                    }
                const unsigned long long count = static_cast<unsigned long long>(x1 - x0) * (y1 - y0);
                *v = tone->Grey(static_cast<ULONG>(count == 1 ? sum : sum / count));
                return true;
            }
            bool any = false;
            for (LONG sy = y0; sy < y1; sy++)
                for (LONG sx = x0; sx < x1; sx++) {
                    const ULONG p = xl.Pixel(at(sx, sy));
                    *v = any ? Pick(fmt, *v, p, iMode == BLACKONWHITE) : p;
                    any = true;
                }
            return any;
        };
        auto sameSpan = [](const Axis& a, LONG i, LONG j) {
            return a.lo(i) == a.lo(j) && a.hi(i) == a.hi(j) && a.mid(i) == a.mid(j);
        };
        const SIZEL msz = psoMask ? psoMask->sizlBitmap : SIZEL{0, 0};
        std::vector<ULONG> vals;
        std::vector<char> have, rep;
        std::vector<ULONG> acc, thrRows;
        std::vector<LONG> colSrc;
        constexpr LONG kOutside = -1, kWide = -2;
        std::vector<BYTE> onB, bitB;
        std::vector<BYTE> sRow, mRow;
        // What a single source pixel of an indexed source lands as: its
        // halftone grey, or its pixel in the target.
        std::vector<ULONG> direct;
        if (sbpp <= 8) {
            direct.resize(1u << sbpp);
            for (ULONG i = 0; i < direct.size(); i++) direct[i] = halftone ? tone->Grey(linear[i]) : xl.Pixel(i);
        }
        const delvo_span::Rop3<uint64_t> copy(0xCC), keep(0xAA);
        delvo_span::WithFormat(fmt, [&](auto f) {
            constexpr ULONG F = decltype(f)::value;
            const ULONG ones = bpp >= 32 ? 0xFFFFFFFF : (1u << bpp) - 1;
            for (const RECTL& c : clips) {
                vals.assign(c.right - c.left, 0);
                have.assign(c.right - c.left, 0);
                // Columns that repeat the one before them, and for each the
                // one source column it takes (as an index into a decoded
                // row) when it takes one.
                rep.assign(c.right - c.left, 0);
                for (LONG x = c.left + 1; x < c.right; x++) rep[x - c.left] = sameSpan(ax, x - d.left, x - d.left - 1);
                colSrc.resize(c.right - c.left);
                for (LONG x = c.left; x < c.right; x++) {
                    const LONG ix = x - d.left;
                    LONG& k = colSrc[x - c.left];
                    if (iMode != COLORONCOLOR && ax.hi(ix) - ax.lo(ix) != 1) {
                        k = kWide;
                        continue;
                    }
                    const LONG sx = iMode == COLORONCOLOR ? ax.mid(ix) : ax.lo(ix);
                    k = sx >= sb.left && sx < sb.right ? sx - nl : kOutside;
                }
                const ULONG bit0 = static_cast<ULONG>(c.left - ox) * bpp, bitEnd = static_cast<ULONG>(c.right - ox) * bpp;
                const ULONG byte0 = bit0 >> 3, n = ((bitEnd + 7) >> 3) - byte0;
                const LONG lead = static_cast<LONG>((bit0 & 7) / bpp);  // pixels before c.left in the first byte
                sRow.assign(n, 0);
                mRow.assign(n, 0);
                // One bit's worth of byte per pixel at one bit a pixel, and
                // the dither's thresholds along the span for each of its rows.
                if (F == BMF_1BPP) {
                    onB.assign(static_cast<size_t>(n) * 8, 0);
                    bitB.assign(static_cast<size_t>(n) * 8, 0);
                    thrRows.resize(static_cast<size_t>(8) * (c.right - c.left));
                    for (LONG k = 0; k < 8; k++)
                        for (LONG i = 0; i < c.right - c.left; i++)
                            thrRows[static_cast<size_t>(k) * (c.right - c.left) + i] =
                                kBayer[k][(c.left + i - org.x) & 7] * 4u + 2;
                }
                for (LONG y = c.top; y < c.bottom; y++) {
                    const LONG iy = y - d.top;
                    if (y == c.top || !sameSpan(ay, iy, iy - 1)) {
                        if (iMode == COLORONCOLOR)
                            decode(ay.mid(iy), ay.mid(iy) + 1);
                        else
                            decode(ay.lo(iy), ay.hi(iy));
                        // One source row a pixel tall: single source pixels
                        // straight from the tables.
                        const LONG sy = iMode == COLORONCOLOR ? ay.mid(iy) : ay.lo(iy);
                        const bool oneRow = (iMode == COLORONCOLOR || ay.hi(iy) - ay.lo(iy) == 1) && sy >= rowLo &&
                                            sy < rowHi && (iMode == COLORONCOLOR || !direct.empty());
                        const ULONG* srow = oneRow ? &block[static_cast<size_t>(sy - rowLo) * nw] : nullptr;
                        // Darkest or lightest of several source rows: the
                        // columns first, once per source column.
                        const bool pickRows = (iMode == BLACKONWHITE || iMode == WHITEONBLACK) && rowHi > rowLo;
                        const bool darkest = iMode == BLACKONWHITE;
                        const LONG bx0 = std::max(nl, sb.left), bx1 = std::min(need.right, sb.right);
                        if (pickRows) {
                            acc.resize(nw);
                            for (LONG sx = bx0; sx < bx1; sx++) {
                                ULONG v = xl.Pixel(block[sx - nl]);
                                for (LONG r = 1; r < rowHi - rowLo; r++)
                                    v = PickT<F>(v, xl.Pixel(block[static_cast<size_t>(r) * nw + (sx - nl)]), darkest);
                                acc[sx - nl] = v;
                            }
                        }
                        const char* rp = rep.data();
                        ULONG* vp = vals.data();
                        char* hp = have.data();
                        const LONG dx = c.left - d.left, w = c.right - c.left;
                        const LONG* cs = colSrc.data();
                        const ULONG* dl = direct.empty() ? nullptr : direct.data();
                        const bool ident = xl.Identity();
                        for (LONG i = 0; i < w; i++) {
                            if (rp[i]) {
                                vp[i] = vp[i - 1];
                                hp[i] = hp[i - 1];
                            } else if (oneRow && cs[i] >= 0) {
                                const ULONG p = srow[cs[i]];
                                vp[i] = dl ? dl[p] : ident ? p : xl.Pixel(p);
                                hp[i] = 1;
                            } else if (oneRow && cs[i] == kOutside) {
                                hp[i] = 0;
                            } else if (pickRows) {
                                const LONG x0 = std::max(ax.lo(dx + i), bx0), x1 = std::min(ax.hi(dx + i), bx1);
                                hp[i] = x1 > x0;
                                if (!hp[i]) continue;
                                ULONG v = acc[x0 - nl];
                                for (LONG sx = x0 + 1; sx < x1; sx++) v = PickT<F>(v, acc[sx - nl], darkest);
                                vp[i] = v;
                            } else {
                                hp[i] = value(dx + i, iy, &vp[i]);
                            }
                        }
                    }
                    const BYTE* bayer = kBayer[(y - org.y) & 7];
                    ULONG thr[8];
                    for (LONG k = 0; k < 8; k++) thr[k] = bayer[k] * 4u + 2;
                    const LONG my = mask0.y + ay.mid(iy) - s.top;
                    const BYTE* mBits = psoMask && my >= 0 && my < msz.cy ? delvo_span::RowOf(psoMask, my) : nullptr;
                    const char* hv = have.data();
                    const ULONG* vv = vals.data();
                    BYTE* sr = sRow.data();
                    BYTE* mr = mRow.data();
                    // Locals the compiler can keep in registers: the row
                    // buffers are bytes, which may alias anything else.
                    const LONG xo = c.left - org.x, mx0 = mask0.x - s.left, w = c.right - c.left, dx = c.left - d.left;
                    const bool ht = halftone, hasMask = psoMask != nullptr;
                    const ULONG wv = white, bv = black;
                    const LONG mcx = msz.cx;
                    // Whether column i lands, and what it puts there.
                    auto pixel = [=, &ax](LONG i, ULONG* v) {
                        if (!hv[i]) return false;
                        if (hasMask) {
                            const LONG mx = mx0 + ax.mid(dx + i);
                            if (!mBits || mx < 0 || mx >= mcx || !delvo_span::Get<BMF_1BPP>(mBits, mx)) return false;
                        }
                        *v = ht ? (vv[i] > thr[(xo + i) & 7] ? wv : bv) : vv[i];
                        return true;
                    };
                    if constexpr (F == BMF_1BPP) {
                        // Eight pixels to a byte, built in registers; white
                        // is 1 and black 0 at one bit a pixel.
                        ULONG pos = lead;
                        if (!hasMask) {
                            // A byte a pixel first (the compiler vectorises
                            // this), then eight bytes packed to one.
                            const ULONG* tr = &thrRows[static_cast<size_t>((y - org.y) & 7) * w];
                            BYTE* ob = onB.data() + lead;
                            BYTE* bb = bitB.data() + lead;
                            if (ht)
                                for (LONG i = 0; i < w; i++) {
                                    const BYTE o = hv[i] != 0;
                                    ob[i] = o;
                                    bb[i] = static_cast<BYTE>((vv[i] > tr[i]) & o);
                                }
                            else
                                for (LONG i = 0; i < w; i++) {
                                    const BYTE o = hv[i] != 0;
                                    ob[i] = o;
                                    bb[i] = static_cast<BYTE>(vv[i] & o & 1);
                                }
                            const BYTE* bits8 = bitB.data();
                            const BYTE* on8 = onB.data();
                            for (ULONG j = 0; j < n; j++) {
                                sr[j] = delvo_span::Pack8(bits8 + 8 * j);
                                mr[j] = delvo_span::Pack8(on8 + 8 * j);
                            }
                            delvo_span::RopBytes(delvo_span::RowOf(so, y - oy) + byte0, sr, sr, mr, n, copy, keep);
                            continue;
                        }
                        unsigned sb = 0, mb = 0;
                        for (LONG i = 0; i < w; i++) {
                            ULONG v = 0;
                            const unsigned on = pixel(i, &v) ? 1 : 0;
                            sb = (sb << 1) | (v & on);
                            mb = (mb << 1) | on;
                            if ((++pos & 7) == 0) {
                                sr[(pos >> 3) - 1] = static_cast<BYTE>(sb);
                                mr[(pos >> 3) - 1] = static_cast<BYTE>(mb);
                                sb = mb = 0;
                            }
                        }
                        if (pos & 7) {
                            sr[pos >> 3] = static_cast<BYTE>(sb << (8 - (pos & 7)));
                            mr[pos >> 3] = static_cast<BYTE>(mb << (8 - (pos & 7)));
                        }
                    } else {
                        if constexpr (F != BMF_4BPP) {
                            // Whole bytes a pixel: straight into the target.
                            BYTE* row = delvo_span::RowOf(so, y - oy) + byte0;
                            for (LONG i = 0; i < w; i++) {
                                ULONG v;
                                if (pixel(i, &v)) delvo_span::Put<F>(row, i, v);
                            }
                            continue;
                        }
                        std::fill(mRow.begin(), mRow.end(), 0);
                        for (LONG i = 0; i < w; i++) {
                            ULONG v;
                            if (!pixel(i, &v)) continue;
                            delvo_span::Put<F>(sr, lead + i, v);
                            delvo_span::Put<F>(mr, lead + i, ones);
                        }
                    }
                    delvo_span::RopBytes(delvo_span::RowOf(so, y - oy) + byte0, sRow.data(), sRow.data(), mRow.data(), n,
                                         copy, keep);
                }
            }
        });
    };
    // The span drawing holds the source rows of one destination row
    // decoded; a reduction so steep that they would not fit a few
    // megabytes is drawn pixel by pixel instead.
    LONG tallest = 1;
    if (iMode != COLORONCOLOR)
        for (LONG y = area.top; y < area.bottom; y++)
            tallest = std::max(tallest, ay.hi(y - d.top) - ay.lo(y - d.top));
    const bool pixelwise =
        g_DelvoEngPixelwise || static_cast<long long>(tallest) * (need.right - need.left) > (4LL << 20);
    if (psoDest->iType == STYPE_BITMAP) {
        if (pixelwise)
            draw(psoDest, 0, 0);
        else
            drawSpans(psoDest, 0, 0);
        return TRUE;
    }
    // A device surface: the area as a bitmap, read back where the drawing
    // leaves pixels alone; a halftone goes back as one bit a pixel.
    const bool partial = psoMask || (pco && pco->iDComplexity == DC_COMPLEX);
    DelvoEngDeviceArea dev(psoDest, area);
    SURFOBJ* bm = dev.Open(halftone ? BMF_1BPP : 0, !halftone || partial);
    if (!bm) return FALSE;
    if (pixelwise)
        draw(bm, area.left, area.top);
    else
        drawSpans(bm, area.left, area.top);
    if (!halftone) return dev.Close();
    ULONG bw[2] = {0x000000, 0xFFFFFF};
    XLATEOBJ xlo{0, XO_TABLE, PAL_RGB, PAL_RGB, 2, bw};
    return dev.Close(pco, &xlo);
}
