// The engine's rows a span at a time: pixel access for one bitmap format
// chosen once per call (a template argument, inlined into the loops that
// walk a row), runs of pixels set at once, and the ROP3 as a function of
// three machine words. The per-pixel entry points in raster.h stay as the
// reference the span code is tested against.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "raster.h"

// While set, the engine's blits, stretches, erases and fills take the
// per-pixel reference path (for the tests that compare the two).
extern bool g_DelvoEngPixelwise;

namespace delvo_span {

inline BYTE* RowOf(const SURFOBJ* so, LONG y) {
    return static_cast<BYTE*>(so->pvScan0) + static_cast<ptrdiff_t>(y) * so->lDelta;
}

template <ULONG F>
inline ULONG Get(const BYTE* r, LONG x) {
    if constexpr (F == BMF_1BPP) return (r[x >> 3] >> (7 - (x & 7))) & 1;
    else if constexpr (F == BMF_4BPP) return (x & 1) ? r[x >> 1] & 0xF : r[x >> 1] >> 4;
    else if constexpr (F == BMF_8BPP) return r[x];
    else if constexpr (F == BMF_16BPP) return r[2 * x] | (r[2 * x + 1] << 8);
    else if constexpr (F == BMF_24BPP) return r[3 * x] | (r[3 * x + 1] << 8) | (r[3 * x + 2] << 16);
    else {
        uint32_t v;
        std::memcpy(&v, r + 4 * x, 4);
        return v;
    }
}

template <ULONG F>
inline void Put(BYTE* r, LONG x, ULONG v) {
    if constexpr (F == BMF_1BPP) {
        const BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
        r[x >> 3] = static_cast<BYTE>((v & 1) ? (r[x >> 3] | bit) : (r[x >> 3] & ~bit));
    } else if constexpr (F == BMF_4BPP) {
        const int shift = (x & 1) ? 0 : 4;
        r[x >> 1] = static_cast<BYTE>((r[x >> 1] & ~(0xF << shift)) | ((v & 0xF) << shift));
    } else if constexpr (F == BMF_8BPP) {
        r[x] = static_cast<BYTE>(v);
    } else if constexpr (F == BMF_16BPP) {
        r[2 * x] = static_cast<BYTE>(v);
        r[2 * x + 1] = static_cast<BYTE>(v >> 8);
    } else if constexpr (F == BMF_24BPP) {
        r[3 * x] = static_cast<BYTE>(v);
        r[3 * x + 1] = static_cast<BYTE>(v >> 8);
        r[3 * x + 2] = static_cast<BYTE>(v >> 16);
    } else {
        const uint32_t w = v;
        std::memcpy(r + 4 * x, &w, 4);
    }
}

// The bodies of DelvoEngPixelOf and DelvoEngColourOf, for the loops.
inline ULONG PixelOf(ULONG format, ULONG rgb) {
    const ULONG r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
    switch (format) {
    case BMF_24BPP:
    case BMF_32BPP: return b | (g << 8) | (r << 16);
    case BMF_16BPP: return (b >> 3) | ((g >> 3) << 5) | ((r >> 3) << 10);
    default: break;
    }
    const ULONG grey = (30 * r + 59 * g + 11 * b) / 100;
    if (format == BMF_8BPP) return grey;
    if (format == BMF_4BPP) return grey >> 4;
    return grey >= 128 ? 1 : 0;
}

inline ULONG ColourOf(ULONG format, ULONG v, ULONG iSrcType) {
    auto rgb = [](ULONG r, ULONG g, ULONG b) { return r | (g << 8) | (b << 16); };
    switch (format) {
    case BMF_1BPP: return v & 1 ? 0xFFFFFF : 0;
    case BMF_4BPP: return rgb((v & 0xF) * 17, (v & 0xF) * 17, (v & 0xF) * 17);
    case BMF_8BPP: return rgb(v & 0xFF, v & 0xFF, v & 0xFF);
    case BMF_16BPP: {
        auto five = [](ULONG c) { return (c & 31) * 255 / 31; };
        const ULONG hi = five(v >> 10), mid = five(v >> 5), lo = five(v);
        return iSrcType == PAL_RGB ? rgb(lo, mid, hi) : rgb(hi, mid, lo);
    }
    case BMF_24BPP:
    case BMF_32BPP: {
        const ULONG lo = v & 0xFF, mid = (v >> 8) & 0xFF, hi = (v >> 16) & 0xFF;
        return iSrcType == PAL_RGB ? rgb(lo, mid, hi) : rgb(hi, mid, lo);
    }
    default: return 0;
    }
}

template <ULONG F>
constexpr ULONG kBpp = F == BMF_1BPP ? 1 : F == BMF_4BPP ? 4 : F == BMF_8BPP ? 8 : F == BMF_16BPP ? 16 : F == BMF_24BPP ? 24 : 32;

// Calls fn with the format as a compile-time constant; false for a format
// the engine does not know.
template <class Fn>
inline bool WithFormat(ULONG format, Fn&& fn) {
    switch (format) {
    case BMF_1BPP: fn(std::integral_constant<ULONG, BMF_1BPP>{}); return true;
    case BMF_4BPP: fn(std::integral_constant<ULONG, BMF_4BPP>{}); return true;
    case BMF_8BPP: fn(std::integral_constant<ULONG, BMF_8BPP>{}); return true;
    case BMF_16BPP: fn(std::integral_constant<ULONG, BMF_16BPP>{}); return true;
    case BMF_24BPP: fn(std::integral_constant<ULONG, BMF_24BPP>{}); return true;
    case BMF_32BPP: fn(std::integral_constant<ULONG, BMF_32BPP>{}); return true;
    default: return false;
    }
}

// Sets the bits [bit0, bit1) of a row (first bit at the high end of the
// first byte) from the repeating byte pattern fill.
inline void FillBits(BYTE* row, ULONG bit0, ULONG bit1, BYTE fill) {
    if (bit1 <= bit0) return;
    ULONG b0 = bit0 >> 3;
    const ULONG b1 = bit1 >> 3;
    const BYTE head = static_cast<BYTE>(0xFF >> (bit0 & 7));
    if (b0 == b1) {
        const BYTE m = static_cast<BYTE>(head & ~(0xFF >> (bit1 & 7)));
        row[b0] = static_cast<BYTE>((row[b0] & ~m) | (fill & m));
        return;
    }
    if (bit0 & 7) {
        row[b0] = static_cast<BYTE>((row[b0] & ~head) | (fill & head));
        b0++;
    }
    std::memset(row + b0, fill, b1 - b0);
    if (bit1 & 7) {
        const BYTE m = static_cast<BYTE>(~(0xFF >> (bit1 & 7)));
        row[b1] = static_cast<BYTE>((row[b1] & ~m) | (fill & m));
    }
}

// Sets pixels [x0, x1) of a row to v.
template <ULONG F>
inline void FillRun(BYTE* row, LONG x0, LONG x1, ULONG v) {
    if (x1 <= x0) return;
    if constexpr (F == BMF_1BPP) {
        FillBits(row, static_cast<ULONG>(x0), static_cast<ULONG>(x1), (v & 1) ? 0xFF : 0x00);
    } else if constexpr (F == BMF_4BPP) {
        FillBits(row, static_cast<ULONG>(x0) * 4, static_cast<ULONG>(x1) * 4, static_cast<BYTE>((v & 0xF) * 0x11));
    } else if constexpr (F == BMF_8BPP) {
        std::memset(row + x0, static_cast<BYTE>(v), static_cast<size_t>(x1 - x0));
    } else {
        // The first pixel, then the filled part copied onto what follows,
        // doubling each time.
        constexpr size_t k = kBpp<F> / 8;
        BYTE* p = row + static_cast<size_t>(x0) * k;
        const size_t total = static_cast<size_t>(x1 - x0) * k;
        Put<F>(p, 0, v);
        size_t done = k;
        while (done < total) {
            const size_t n = done < total - done ? done : total - done;
            std::memcpy(p + done, p, n);
            done += n;
        }
    }
}

// Copies n bits from src at bit sbit to dst at bit dbit (bits counted
// from the high end of each byte).
inline void CopyBits(BYTE* dst, ULONG dbit, const BYTE* src, ULONG sbit, ULONG n) {
    if (((dbit | sbit | n) & 7) == 0) {
        std::memcpy(dst + dbit / 8, src + sbit / 8, n / 8);
        return;
    }
    // The bits a byte at a time up to the target's next byte boundary,
    // then eight target bytes a step from a 64-bit window on the source
    // (while the byte after the window is still one of the source's own),
    // then the rest a byte at a time again.
    auto step = [&](ULONG take) {
        const ULONG dOff = dbit & 7, sOff = sbit & 7;
        const BYTE* sp = src + (sbit >> 3);
        ULONG w = static_cast<ULONG>(sp[0]) << 8;
        if (sOff + take > 8) w |= sp[1];
        const ULONG shift = 8 - dOff - take;
        const ULONG v = (w >> (16 - sOff - take)) & ((1u << take) - 1);
        const BYTE m = static_cast<BYTE>(((1u << take) - 1) << shift);
        BYTE& d = dst[dbit >> 3];
        d = static_cast<BYTE>((d & ~m) | ((v << shift) & m));
        dbit += take;
        sbit += take;
        n -= take;
    };
    if (n && (dbit & 7)) step(std::min<ULONG>(8 - (dbit & 7), n));
    if (n >= 64 && (sbit & 7)) {
        const ULONG sOff = sbit & 7;
        const size_t last = (static_cast<size_t>(sbit) + n - 1) >> 3;  // the last source byte read
        size_t q = sbit >> 3;
        BYTE* d = dst + (dbit >> 3);
        while (n >= 64 && q + 8 <= last) {
            uint64_t w;
            std::memcpy(&w, src + q, 8);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            w = __builtin_bswap64(w);
#endif
            w = (w << sOff) | (src[q + 8] >> (8 - sOff));
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            w = __builtin_bswap64(w);
#endif
            std::memcpy(d, &w, 8);
            d += 8;
            q += 8;
            dbit += 64;
            sbit += 64;
            n -= 64;
        }
    }
    if (((dbit | sbit) & 7) == 0 && n >= 8) {
        std::memcpy(dst + dbit / 8, src + sbit / 8, n / 8);
        const ULONG whole = n & ~7u;
        dbit += whole;
        sbit += whole;
        n -= whole;
    }
    while (n) step(std::min<ULONG>(8, n));
}

// Eight bytes of 0 or 1 as the bits of one byte, the first byte highest.
inline BYTE Pack8(const BYTE* b) {
    uint64_t x;
    std::memcpy(&x, b, 8);
#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
    x = __builtin_bswap64(x);
#endif
    return static_cast<BYTE>((x * 0x8040201008040201ULL) >> 56);
}

// A ROP3 as a function of three words: bit i of the code is the result
// for pattern bit (i >> 2), source bit (i >> 1) & 1 and target bit i & 1,
// chosen by selects on the target, then the source, then the pattern.
template <class W>
class Rop3 {
public:
    explicit Rop3(BYTE rop) : rop_(rop) {
        for (int i = 0; i < 8; i++) c_[i] = ((rop >> i) & 1) ? ~W{0} : W{0};
    }
    W operator()(W p, W s, W d) const {
        const W m00 = (c_[0] & ~d) | (c_[1] & d), m01 = (c_[2] & ~d) | (c_[3] & d);
        const W m10 = (c_[4] & ~d) | (c_[5] & d), m11 = (c_[6] & ~d) | (c_[7] & d);
        const W n0 = (m00 & ~s) | (m01 & s), n1 = (m10 & ~s) | (m11 & s);
        return (n0 & ~p) | (n1 & p);
    }
    BYTE Code() const { return rop_; }

private:
    BYTE rop_;
    W c_[8];
};

// Runs op over n bytes of target d, pattern p and source s, eight bytes a
// step.
template <class Op>
inline void RopRun(BYTE* d, const BYTE* p, const BYTE* s, size_t n, Op op) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t pw, sw, dw;
        std::memcpy(&pw, p + i, 8);
        std::memcpy(&sw, s + i, 8);
        std::memcpy(&dw, d + i, 8);
        const uint64_t r = op(pw, sw, dw);
        std::memcpy(d + i, &r, 8);
    }
    for (; i < n; i++) d[i] = static_cast<BYTE>(op(uint64_t{p[i]}, uint64_t{s[i]}, uint64_t{d[i]}));
}

// Applies the ROP3 to the n bytes of the target d from pattern p and
// source s (all three as bit strings of the same layout), where the mask
// m (if any) has 1 bits; bg is used where it has 0 bits. The common codes
// run as their own short expressions.
inline void RopBytes(BYTE* d, const BYTE* p, const BYTE* s, const BYTE* m, size_t n, const Rop3<uint64_t>& fg,
                     const Rop3<uint64_t>& bg) {
    if (m) {
        size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            uint64_t pw, sw, dw, mw;
            std::memcpy(&pw, p + i, 8);
            std::memcpy(&sw, s + i, 8);
            std::memcpy(&dw, d + i, 8);
            std::memcpy(&mw, m + i, 8);
            const uint64_t r = (fg(pw, sw, dw) & mw) | (bg(pw, sw, dw) & ~mw);
            std::memcpy(d + i, &r, 8);
        }
        for (; i < n; i++) {
            const uint64_t pw = p[i], sw = s[i], dw = d[i], mw = m[i];
            d[i] = static_cast<BYTE>((fg(pw, sw, dw) & mw) | (bg(pw, sw, dw) & ~mw));
        }
        return;
    }
    switch (fg.Code()) {
    case 0xCC: std::memcpy(d, s, n); return;
    case 0xF0: std::memcpy(d, p, n); return;
    case 0xAA: return;
    case 0x00: std::memset(d, 0, n); return;
    case 0xFF: std::memset(d, 0xFF, n); return;
    case 0x66: RopRun(d, p, s, n, [](uint64_t, uint64_t sw, uint64_t dw) { return sw ^ dw; }); return;
    case 0x88: RopRun(d, p, s, n, [](uint64_t, uint64_t sw, uint64_t dw) { return sw & dw; }); return;
    case 0xEE: RopRun(d, p, s, n, [](uint64_t, uint64_t sw, uint64_t dw) { return sw | dw; }); return;
    case 0x5A: RopRun(d, p, s, n, [](uint64_t pw, uint64_t, uint64_t dw) { return pw ^ dw; }); return;
    case 0x55: RopRun(d, p, s, n, [](uint64_t, uint64_t, uint64_t dw) { return ~dw; }); return;
    case 0x33: RopRun(d, p, s, n, [](uint64_t, uint64_t sw, uint64_t) { return ~sw; }); return;
    case 0xC0: RopRun(d, p, s, n, [](uint64_t pw, uint64_t sw, uint64_t) { return pw & sw; }); return;
    case 0xB8: RopRun(d, p, s, n, [](uint64_t pw, uint64_t sw, uint64_t dw) { return ((dw ^ pw) & sw) ^ pw; }); return;
    case 0xE2: RopRun(d, p, s, n, [](uint64_t pw, uint64_t sw, uint64_t dw) { return ((pw ^ dw) & sw) ^ dw; }); return;
    default: RopRun(d, p, s, n, fg); return;
    }
}

// RopBytes over the bytes of a span whose first and last bytes may hold
// pixels outside it: head and tail are the masks of the span's bits in
// those two bytes, the rest keep what they held.
inline void RopSpan(BYTE* d, const BYTE* p, const BYTE* s, const BYTE* m, size_t n, BYTE head, BYTE tail,
                    const Rop3<uint64_t>& fg, const Rop3<uint64_t>& bg) {
    const BYTE first = d[0], last = d[n - 1];
    RopBytes(d, p, s, m, n, fg, bg);
    if (n == 1) head &= tail;
    d[0] = static_cast<BYTE>((d[0] & head) | (first & ~head));
    if (n > 1) d[n - 1] = static_cast<BYTE>((d[n - 1] & tail) | (last & ~tail));
}

}  // namespace delvo_span
