/*
 * Formats printer command templates into a channel. NVPrintChnl collects its variadic arguments
 * and NVVPrintChnl scans the template, writing each stretch of literal text with one channel call.
 * At each "%" conversion a helper takes the next argument and writes it through a NumBuf in one
 * call. Numbers are turned into unsigned magnitudes, so INT32_MIN prints correctly, and fractional
 * forms show at most two decimals, rounded.
 */
#include "format.h"
#include <cmath>
#include <cstdint>

namespace {

// Digits of one number, formed apart and written with one channel call.
struct NumBuf {
    // put silently drops any character past the 12th.
    char s[12];
    int n = 0;
    void put(char c) {
        if (n < static_cast<int>(sizeof s)) s[n++] = c;
    }
    // Digits are collected least significant first and then written in reverse; the do-while
    // writes "0" for zero.
    void putDigits(uint32_t v) {
        char tmp[10];
        int k = 0;
        do {
            tmp[k++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v);
        while (k) put(tmp[--k]);
    }
    void flush(NVCHNL* ch) { NVWriteBYTEChnl(ch, s, n); }
};

// Subtracting in unsigned arithmetic avoids overflow: INT32_MIN gives 2147483648.
uint32_t Magnitude(int32_t v) { return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v); }

// The hundredths of a value given in thousandths, rounded half up, with the
// carry into the integer part.
void Hundredths(uint32_t& whole, uint32_t& h, uint32_t thousandths) {
    // 995 thousandths rounds to 100 hundredths, which carries, so 1.995 prints as "2".
    h = (thousandths + 5) / 10;  // half up
    if (h == 100) {
        h = 0;
        whole += 1;
    }
}

}  // namespace

void _IntToChnl(NVCHNL* ch, va_list* args) {
    int32_t v = va_arg(*args, int32_t);
    NumBuf b;
    if (v < 0) b.put('-');
    b.putDigits(Magnitude(v));
    b.flush(ch);
}

void _UIntToChnl(NVCHNL* ch, va_list* args) {
    uint32_t v = va_arg(*args, uint32_t);
    NumBuf b;
    b.putDigits(v);
    b.flush(ch);
}

void _StrToChnl(NVCHNL* ch, va_list* args) {
    LPCSTR s = va_arg(*args, LPCSTR);
    if (s) NVWriteStrChnl(ch, s);
}

void _FixedToChnl(NVCHNL* ch, va_list* args) {
    int32_t x = va_arg(*args, int32_t);
    uint32_t m = Magnitude(x);
    uint32_t whole = m >> 16;
    // The 16.16 fraction is truncated to thousandths and then rounded half up: 0x18000 gives whole
    // 1, th 500, h 50, printed "1.50"; unlike %T, a trailing zero is kept.
    uint32_t th = (m & 0xFFFF) * 1000 / 65536;
    uint32_t h = th / 10 + (th % 10 >= 5 ? 1 : 0);
    if (h == 100) {
        h = 0;
        whole += 1;
    }
    NumBuf b;
    if (x < 0) b.put('-');
    b.putDigits(whole);
    if (h) {
        b.put('.');
        b.put(static_cast<char>('0' + h / 10));
        b.put(static_cast<char>('0' + h % 10));
    }
    b.flush(ch);
}

void _1000thLongToChnl(NVCHNL* ch, va_list* args) {
    int32_t v = va_arg(*args, int32_t);
    uint32_t m = Magnitude(v);
    uint32_t whole = m / 1000, h;
    Hundredths(whole, h, m % 1000);
    NumBuf b;
    // Magnitudes that round to zero, such as -4 thousandths, print as a bare "0" with no sign.
    if (whole == 0 && h == 0) {
        b.put('0');
    } else {
        if (v < 0) b.put('-');
        // A zero integer part is left out: 500 prints ".5" and -1500 prints "-1.5".
        if (whole) b.putDigits(whole);
        if (h) {
            b.put('.');
            b.put(static_cast<char>('0' + h / 10));
            if (h % 10) b.put(static_cast<char>('0' + h % 10));
        }
    }
    b.flush(ch);
}

void _DoubleToChnl(NVCHNL* ch, va_list* args) {
    double d = va_arg(*args, double);
    NumBuf b;
    // NaN and infinities print as "0".
    if (!std::isfinite(d)) {
        b.put('0');
        b.flush(ch);
        return;
    }
    if (d < 0.0) b.put('-');
    double mag = std::fabs(d) * 1000.0;
    // The integer part is kept to 32 bits, as the number buffer holds it.
    uint64_t t = mag >= 4294967295999.0 ? 4294967295999ull : static_cast<uint64_t>(mag);
    uint32_t whole = static_cast<uint32_t>(t / 1000), h;
    Hundredths(whole, h, static_cast<uint32_t>(t % 1000));
    b.putDigits(whole);
    if (h) {
        b.put('.');
        b.put(static_cast<char>('0' + h / 10));
        if (h % 10) b.put(static_cast<char>('0' + h % 10));
    }
    b.flush(ch);
}

void NVVPrintChnl(NVCHNL* ch, LPCSTR tmpl, va_list* args) {
    // This runs before the job and template checks, so the channel's mode follows wEncodeWanted
    // even when nothing is printed.
    if (ch->wEncodeWanted != ch->wEncodeSent) NVEncodeSwitch(ch);
    if (ch->lJobId < 0 || !tmpl) return;
    const char* p = tmpl;
    const char* run = p;  // start of the literal text not yet written
    auto writeRun = [&](const char* end) {
        if (end > run) NVWriteBYTEChnl(ch, run, static_cast<DWORD>(end - run));
    };
    while (*p) {
        if (*p != '%') {
            p++;
            continue;
        }
        writeRun(p);
        char c = p[1];
        // The literal text before the "%" has already been written.
        if (c == '\0') return;  // a trailing "%" ends the output
        p += 2;
        switch (c) {
        case '%': NVWriteCharChnl(ch, '%'); break;
        case 'd':
        case 'l': _IntToChnl(ch, args); break;
        case 'u':
            _UIntToChnl(ch, args);
            if (*p == '\0') return;
            // "%u" also swallows the next template character, so "%uX" writes only the number.
            p++;  // the letter after "u" belongs to the conversion
            break;
        // A char argument arrives promoted, so it is read as an int.
        case 'c': NVWriteCharChnl(ch, static_cast<BYTE>(va_arg(*args, int32_t))); break;
        case 's': _StrToChnl(ch, args); break;
        case 'F': _FixedToChnl(ch, args); break;
        case 'T': _1000thLongToChnl(ch, args); break;
        case 'w': _DoubleToChnl(ch, args); break;
        // Because run moves past both characters, an unknown "%x" disappears from the output.
        default: break;  // unknown: nothing written, nothing consumed
        }
        run = p;
    }
    writeRun(p);
}

void NVPrintChnl(NVCHNL* ch, LPCSTR tmpl, ...) {
    va_list args;
    va_start(args, tmpl);
    NVVPrintChnl(ch, tmpl, &args);
    va_end(args);
}
