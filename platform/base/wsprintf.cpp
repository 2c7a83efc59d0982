// wsprintf: the system's small formatter. It knows %c %C %d %i %u %x %X %s %S
// with the flags '-', '0' and '#', width, precision and the size prefixes
// h, l and (for strings) h/l; any other character after '%' is copied. The
// output stops at 1024 characters including the terminator.
#include <cstring>
#include <string>
#include "internal.h"

namespace {

// The limit includes the terminator: at most 1023 characters are formatted, so the buffer must
// hold 1024.
constexpr int kMaxOutput = 1024;

template <class C>
struct Out {
    C* buf;
    int n = 0;
    bool put(C c) {
        // Stops at 1023, keeping the last slot for the terminator written at the end.
        if (n >= kMaxOutput - 1) return false;
        buf[n++] = c;
        return true;
    }
};

template <class C>
int Format(C* buf, const C* fmt, va_list args) {
    Out<C> out{buf};
    const bool wide = sizeof(C) == 2;
    for (const C* f = fmt; *f; ++f) {
        if (*f != '%') {
            if (!out.put(*f)) break;
            continue;
        }
        ++f;
        // A '%' at the very end stops the output.
        if (!*f) break;
        bool left = false, zero = false, alt = false;
        // Flags may come in any order and may repeat.
        for (;; ++f) {
            if (*f == '-') left = true;
            else if (*f == '0') zero = true;
            else if (*f == '#') alt = true;
            else break;
        }
        int width = 0, prec = -1;
        while (*f >= '0' && *f <= '9') width = width * 10 + (*f++ - '0');
        if (*f == '.') {
            ++f;
            prec = 0;
            while (*f >= '0' && *f <= '9') prec = prec * 10 + (*f++ - '0');
        }
        enum { None, Short, Long } size = None;
        // The size prefix picks the character width for %c and %s, and truncates numbers to 16
        // bits for 'h'.
        if (*f == 'l' || *f == 'L') size = Long, ++f;
        else if (*f == 'h') size = Short, ++f;
        // A format that ends right after a prefix stops here.
        if (!*f) break;

        std::basic_string<C> body;
        std::basic_string<C> prefix;
        C type = *f;
        bool numeric = false;
        switch (type) {
        case 'c':
        case 'C': {
            // %c is the caller's own character width, %C the other one.
            int v = va_arg(args, int);
            // Example: in wsprintfA, %c stays narrow and %C is wide; an 'h' prefix forces narrow
            // and an 'l' prefix forces wide.
            bool asWide = (type == 'c') == wide;
            if (size == Short) asWide = false;
            if (size == Long) asWide = true;
            // Characters below 0x80 and characters of the same width are copied as they are;
            // others go through the ANSI/wide conversion.
            if (asWide == wide || v < 0x80) {
                body.push_back(C(wide ? (v & 0xFFFF) : (v & 0xFF)));
            } else if (wide) {
                char s[2] = {char(v), 0};
                auto w = delvo::base::AnsiToWide(s);
                body.assign(w.begin(), w.end());
            } else {
                char16_t s[2] = {char16_t(v), 0};
                auto a = delvo::base::WideToAnsi(s);
                body.assign(a.begin(), a.end());
            }
            break;
        }
        case 's':
        case 'S': {
            bool asWide = (type == 's') == wide;
            if (size == Short) asWide = false;
            if (size == Long) asWide = true;
            const void* p = va_arg(args, const void*);
            if (!p) {
                // "(null)" is still cut by precision below: %.3s gives "(nu".
                for (const char* q = "(null)"; *q; ++q) body.push_back(C(*q));
            } else if (asWide == wide) {
                const C* s = static_cast<const C*>(p);
                for (int i = 0; s[i] && (prec < 0 || i < prec); ++i) body.push_back(s[i]);
                // Precision was applied while copying, so the cut below has nothing more to do.
                prec = -1;
            } else if (wide) {
                auto w = delvo::base::AnsiToWide(static_cast<const char*>(p));
                body.assign(w.begin(), w.end());
            } else {
                auto a = delvo::base::WideToAnsi(static_cast<const char16_t*>(p));
                body.assign(a.begin(), a.end());
            }
            if (prec >= 0 && int(body.size()) > prec) body.resize(size_t(prec));
            break;
        }
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X': {
            numeric = true;
            // INT, LONG and DWORD are all 32 bits wide, so %d and %ld read
            // the same; a host long may be wider and is never what callers pass.
            uint32_t raw = va_arg(args, uint32_t);
            // With 'h', %d and %i sign-extend the low 16 bits (0xFFFF gives -1), while %u and %x
            // keep 0..65535.
            if (size == Short) raw = (type == 'd' || type == 'i') ? uint32_t(int32_t(int16_t(raw))) : uint16_t(raw);
            uint64_t v = raw;
            bool neg = false;
            if ((type == 'd' || type == 'i') && int32_t(raw) < 0) {
                neg = true;
                // Negating in 64 bits turns INT_MIN into 2147483648 without overflow.
                v = uint64_t(-int64_t(int32_t(raw)));
            }
            unsigned base = (type == 'x' || type == 'X') ? 16 : 10;
            const char* digits = type == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
            std::basic_string<C> d;
            // do/while, so a zero still yields the digit "0".
            do {
                d.insert(d.begin(), C(digits[v % base]));
                v /= base;
            } while (v);
            // Precision pads with zeros: %.5d of 42 gives "00042".
            if (prec >= 0 && int(d.size()) < prec) d.insert(0, size_t(prec - int(d.size())), C('0'));
            if (neg) prefix.push_back('-');
            // '#' adds 0x or 0X only for hexadecimal, even when the value is 0.
            if (alt && base == 16) {
                prefix.push_back('0');
                prefix.push_back(C(type));
            }
            body = d;
            break;
        }
        default:
            // An unknown conversion copies its character with no padding: "%%" gives "%" and "%5q"
            // gives "q".
            body.push_back(*f);
            width = 0;
            break;
        }
        int len = int(prefix.size() + body.size());
        // Example: %-5d of 42 gives len 2, pad 3, "42   ".
        int pad = width > len ? width - len : 0;
        std::basic_string<C> field;
        if (left) {
            field = prefix + body + std::basic_string<C>(size_t(pad), C(' '));
        } else if (zero && numeric && prec < 0) {
            field = prefix + std::basic_string<C>(size_t(pad), C('0')) + body;
        } else if (zero && !numeric) {
            // For strings and characters, zeros come before the text: %05s of "ab" gives "000ab".
            field = std::basic_string<C>(size_t(pad), C('0')) + prefix + body;
        } else {
            field = std::basic_string<C>(size_t(pad), C(' ')) + prefix + body;
        }
        bool full = false;
        for (C c : field)
            if (!out.put(c)) {
                full = true;
                break;
            }
        // A field that did not fit ends the whole output.
        if (full) break;
    }
    // The terminator is always written; the count returned leaves it out.
    buf[out.n] = 0;
    return out.n;
}

}  // namespace

WINBASEAPI int WINAPI wvsprintfA(LPSTR buf, LPCSTR fmt, va_list args) {
    // A null buffer or format returns -1 and writes nothing.
    if (!buf || !fmt) return -1;
    return Format(buf, fmt, args);
}

WINBASEAPI int WINAPI wvsprintfW(LPWSTR buf, LPCWSTR fmt, va_list args) {
    if (!buf || !fmt) return -1;
    return Format(buf, fmt, args);
}

WINBASEAPI int wsprintfA(LPSTR buf, LPCSTR fmt, ...) {
    va_list a;
    // Collects the variable arguments and passes them to the va_list form.
    va_start(a, fmt);
    int r = wvsprintfA(buf, fmt, a);
    va_end(a);
    return r;
}

WINBASEAPI int wsprintfW(LPWSTR buf, LPCWSTR fmt, ...) {
    va_list a;
    va_start(a, fmt);
    int r = wvsprintfW(buf, fmt, a);
    va_end(a);
    return r;
}
