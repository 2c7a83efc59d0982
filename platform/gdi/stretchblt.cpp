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
    RECTL area = DelvoEngIntersect(d, {0, 0, psoDest->sizlBitmap.cx, psoDest->sizlBitmap.cy});
    if (pco && pco->iDComplexity != DC_TRIVIAL) area = DelvoEngIntersect(area, pco->rclBounds);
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
    }
    for (LONG y = area.top; y < area.bottom; y++) {
        need.top = std::min(need.top, ay.lo(y - d.top));
        need.bottom = std::max(need.bottom, ay.hi(y - d.top));
    }
    DelvoEngSource src;
    if (!src.Open(psoSrc, psoDest, need)) return Fail(ERROR_INVALID_PARAMETER);
    const POINTL mask0 = pptlMask ? *pptlMask : POINTL{0, 0};
    const POINTL org = pptlHTOrg ? *pptlHTOrg : POINTL{0, 0};
    const bool halftone = iMode == HALFTONE;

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
    if (psoDest->iType == STYPE_BITMAP) {
        draw(psoDest, 0, 0);
        return TRUE;
    }
    // A device surface: the area as a bitmap, read back where the drawing
    // leaves pixels alone; a halftone goes back as one bit a pixel.
    const bool partial = psoMask || (pco && pco->iDComplexity == DC_COMPLEX);
    DelvoEngDeviceArea dev(psoDest, area);
    SURFOBJ* bm = dev.Open(halftone ? BMF_1BPP : 0, !halftone || partial);
    if (!bm) return FALSE;
    draw(bm, area.left, area.top);
    if (!halftone) return dev.Close();
    ULONG bw[2] = {0x000000, 0xFFFFFF};
    XLATEOBJ xlo{0, XO_TABLE, PAL_RGB, PAL_RGB, 2, bw};
    return dev.Close(pco, &xlo);
}
