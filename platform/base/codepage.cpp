// Code-page conversion through iconv, DBCS lead bytes, languages and the
// lstr* string functions.
#include <iconv.h>
#include <cerrno>
#include <cstring>
#include <map>
#include <vector>
#include "internal.h"


namespace {

// Turns the pseudo code pages CP_ACP and CP_OEMCP into the configured ANSI and OEM pages and
// passes every other number through unchanged (932 stays 932). The conversions and the lead-byte
// test all see resolved numbers, so changing the configuration changes what CP_ACP means.
UINT Resolve(UINT cp) {
    if (cp == CP_ACP) return delvo::config::CurrentACP();
    if (cp == CP_OEMCP) return delvo::config::CurrentOEMCP();
    return cp;
}

// Only the pages listed here can be converted. Any other number yields nullptr, and both
// conversion directions then fail with ERROR_INVALID_PARAMETER.
const char* IconvName(UINT cp) {
    switch (cp) {
    case 1252: return "CP1252";
    case 437: return "CP437";
    case 850: return "CP850";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 20127: return "ASCII";
    case 28591: return "ISO-8859-1";
    case CP_UTF8: return "UTF-8";
    default: return nullptr;
    }
}

// One conversion descriptor per thread and direction: iconv_t is not safe to
// share between threads.
struct ConverterCache {
    // The key is the pair (to, from) of iconv names, so each direction gets its own descriptor.
    // The destructor closes them when the thread's cache is destroyed at thread exit.
    std::map<std::pair<std::string, std::string>, iconv_t> open;
    ~ConverterCache() {
        for (auto& [key, cd] : open) iconv_close(cd);
    }
};

// Returns this thread's descriptor for the direction and opens one on first use. A failed
// iconv_open is not cached, so it returns (iconv_t)-1 and is tried again on the next call.
iconv_t Converter(const char* to, const char* from) {
    thread_local ConverterCache cache;
    auto key = std::make_pair(std::string(to), std::string(from));
    auto it = cache.open.find(key);
    if (it != cache.open.end()) {
        // Resets the reused descriptor to its initial shift state, so that a previous conversion
        // that stopped inside a sequence cannot affect this one.
        iconv(it->second, nullptr, nullptr, nullptr, nullptr);
        return it->second;
    }
    iconv_t cd = iconv_open(to, from);
    if (cd != (iconv_t)-1) cache.open[key] = cd;
    return cd;
}

// The bytes of 1252 that the character set leaves undefined map to the C1
// controls of the same value, as the system's table does.
bool Undefined1252(unsigned char c) { return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D; }

// Multi-byte -> UTF-16. FALSE for an invalid sequence when strict.
bool ToWide(UINT cp, const char* in, size_t len, bool strict, std::u16string& out) {
    // Starts from an empty result, so the caller receives only this conversion.
    out.clear();
    const char* name = IconvName(cp);
    iconv_t cd = name ? Converter("UTF-16LE", name) : (iconv_t)-1;
    if (cd == (iconv_t)-1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    char* src = const_cast<char*>(in);
    size_t left = len;
    // One input byte gives at most one UTF-16 unit (2 bytes), and four UTF-8 bytes give two units,
    // so len * 4 bytes is ample. If the buffer still fills, iconv reports E2BIG and the loop
    // drains the buffer and goes on.
    std::vector<char> buf(len * 4 + 16);
    while (left > 0) {
        char* dst = buf.data();
        size_t room = buf.size();
        size_t r = iconv(cd, &src, &left, &dst, &room);
        // The descriptor writes UTF-16LE, so each unit is assembled from its low byte and then its
        // high byte, whatever the host's byte order.
        size_t produced = size_t(dst - buf.data()) / 2;
        for (size_t i = 0; i < produced; ++i)
            out.push_back(char16_t((unsigned char)buf[2 * i] | ((unsigned char)buf[2 * i + 1] << 8)));
        // A result other than (size_t)-1 means iconv consumed all remaining input.
        if (r != (size_t)-1) break;
        if (errno == E2BIG) continue;
        // Any other error, whether an invalid sequence or a sequence cut off at the end, leaves
        // src on the offending byte. Exactly that one byte is replaced or mapped and skipped. For
        // "a\xC3(b" as UTF-8, 'a' is kept, \xC3 becomes U+FFFD and conversion resumes at '('.
        unsigned char c = (unsigned char)*src;
        if (cp == 1252 && Undefined1252(c)) {
            out.push_back(char16_t(c));
        } else {
            if (strict) {
                SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                return false;
            }
            // The system's replacement: U+FFFD for UTF-8, the default
            // character '?' (or the katakana middle dot for 932) otherwise.
            out.push_back(cp == CP_UTF8 ? u'\xFFFD' : cp == 932 ? u'\x30FB' : u'?');
        }
        ++src;
        --left;
        // Clears any partial state left by the rejected byte before iconv resumes on the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return true;
}

// UTF-16 -> multi-byte; characters the code page lacks become defaultChar.
bool FromWide(UINT cp, const char16_t* in, size_t len, const char* defaultChar, bool* usedDefault,
              std::string& out) {
    out.clear();
    const char* name = IconvName(cp);
    iconv_t cd = name ? Converter(name, "UTF-16LE") : (iconv_t)-1;
    if (cd == (iconv_t)-1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // Serialises the input as little-endian bytes to match the "UTF-16LE" descriptor, independent
    // of host byte order.
    std::vector<char> bytes(len * 2);
    for (size_t i = 0; i < len; ++i) {
        bytes[2 * i] = char(in[i] & 0xFF);
        bytes[2 * i + 1] = char(in[i] >> 8);
    }
    char* src = bytes.data();
    size_t left = bytes.size();
    // A UTF-16 unit becomes at most 3 UTF-8 bytes, and a surrogate pair (2 units) becomes 4, so 4
    // bytes per unit plus slack usually suffices. E2BIG is handled by the loop anyway.
    std::vector<char> buf(len * 4 + 16);
    // A caller's default string is appended whole. Without one, UTF-8 gets the encoding of U+FFFD
    // and every other page gets '?'. WideCharToMultiByte refuses a default for UTF-8, so UTF-8
    // always uses the U+FFFD bytes.
    std::string def = defaultChar ? std::string(defaultChar) : std::string(cp == CP_UTF8 ? "\xEF\xBF\xBD" : "?");
    while (left > 0) {
        char* dst = buf.data();
        size_t room = buf.size();
        size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buf.data(), size_t(dst - buf.data()));
        if (r != (size_t)-1) break;
        if (errno == E2BIG) continue;
        // The byte offset of the failure, halved, gives the index of the UTF-16 unit iconv
        // rejected.
        size_t pos = size_t(src - bytes.data()) / 2;
        char16_t u = in[pos];
        size_t skip = 1;
        // A valid high/low surrogate pair is one character, so it is skipped as a unit and
        // replaced by one default. A supplementary character sent to 1252 gives one '?' rather
        // than two. A lone surrogate is skipped alone.
        if (u >= 0xD800 && u < 0xDC00 && pos + 1 < len && in[pos + 1] >= 0xDC00 && in[pos + 1] < 0xE000) skip = 2;
        // Mirrors ToWide: U+0081, U+008D, U+008F, U+0090 and U+009D go back to the same byte in
        // 1252, so these bytes survive a round trip and do not count as defaults.
        if (cp == 1252 && skip == 1 && u < 0x100 && Undefined1252((unsigned char)u)) {
            out.push_back(char(u));
        } else {
            out += def;
            // The flag is only ever set here and never cleared; callers must start it at false.
            if (usedDefault) *usedDefault = true;
        }
        src += 2 * skip;
        left -= 2 * skip;
        // Resets the descriptor after the skipped unit, as ToWide does.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return true;
}

// Counts UTF-16 units up to the terminator, without counting the terminator.
size_t WLen(const char16_t* s) {
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

}  // namespace

namespace delvo::base {

// Null input gives an empty string. Characters missing from the ANSI page become '?'. An
// unsupported ANSI page also gives an empty string, because FromWide clears the output before it
// fails.
std::string WideToAnsi(LPCWSTR s) {
    std::string out;
    if (s) FromWide(Resolve(CP_ACP), s, WLen(s), nullptr, nullptr, out);
    return out;
}

// Conversion here is never strict, so invalid bytes become replacement characters instead of
// failing.
std::u16string AnsiToWide(LPCSTR s) {
    std::u16string out;
    if (s) ToWide(Resolve(CP_ACP), s, strlen(s), false, out);
    return out;
}

}  // namespace delvo::base

WINBASEAPI int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                                          LPWSTR lpWideCharStr, int cchWideChar) {
    // Rejects a null source, a zero length, lengths below -1, a negative output size, and a
    // positive output size with no buffer. Each of these returns 0 with ERROR_INVALID_PARAMETER.
    if (!lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (cchWideChar > 0 && !lpWideCharStr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With -1, the length includes the NUL, so the result includes a terminator. "Caf\xE9" gives 5
    // with -1 and 4 with an explicit 4.
    size_t len = cbMultiByte == -1 ? strlen(lpMultiByteStr) + 1 : size_t(cbMultiByte);
    std::u16string out;
    // MB_ERR_INVALID_CHARS makes ToWide strict, so any invalid byte fails the whole call with
    // ERROR_NO_UNICODE_TRANSLATION.
    if (!ToWide(Resolve(CodePage), lpMultiByteStr, len, dwFlags & MB_ERR_INVALID_CHARS, out)) return 0;
    // An output size of 0 is a size query: it returns the units needed and writes nothing.
    if (cchWideChar == 0) return int(out.size());
    if (out.size() > size_t(cchWideChar)) {
        // The system fills what fits before it reports the short buffer.
        memcpy(lpWideCharStr, out.data(), size_t(cchWideChar) * 2);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    memcpy(lpWideCharStr, out.data(), out.size() * 2);
    return int(out.size());
}

WINBASEAPI int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                                          LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                                          LPBOOL lpUsedDefaultChar) {
    if (!lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
        (cbMultiByte > 0 && !lpMultiByteStr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    UINT cp = Resolve(CodePage);
    // UTF-8 accepts neither a default character nor the used-default flag; asking for either fails
    // with ERROR_INVALID_PARAMETER before anything is converted.
    if (cp == CP_UTF8 && (lpDefaultChar || lpUsedDefaultChar)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t len = cchWideChar == -1 ? WLen(lpWideCharStr) + 1 : size_t(cchWideChar);
    std::string out;
    bool used = false;
    if (!FromWide(cp, lpWideCharStr, len, lpDefaultChar, &used, out)) return 0;
    if (lpUsedDefaultChar) *lpUsedDefaultChar = used;
    if (cbMultiByte == 0) return int(out.size());
    // As in MultiByteToWideChar, the bytes that fit are written and the call still returns 0 with
    // ERROR_INSUFFICIENT_BUFFER.
    if (out.size() > size_t(cbMultiByte)) {
        memcpy(lpMultiByteStr, out.data(), size_t(cbMultiByte));
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    memcpy(lpMultiByteStr, out.data(), out.size());
    return int(out.size());
}

WINBASEAPI UINT WINAPI GetACP(void) { return delvo::config::CurrentACP(); }
WINBASEAPI UINT WINAPI GetOEMCP(void) { return delvo::config::CurrentOEMCP(); }

// Lead bytes exist only for the four East Asian pages. Shift-JIS (932) has two ranges, 0x81–0x9F
// and 0xE0–0xFC. Every other page, including UTF-8 and 1252, has none.
WINBASEAPI BOOL WINAPI IsDBCSLeadByteEx(UINT CodePage, BYTE c) {
    switch (Resolve(CodePage)) {
    case 932: return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    case 936:
    case 949:
    case 950: return c >= 0x81 && c <= 0xFE;
    default: return FALSE;
    }
}

WINBASEAPI BOOL WINAPI IsDBCSLeadByte(BYTE TestChar) { return IsDBCSLeadByteEx(CP_ACP, TestChar); }
// Both language functions return the same configured value, so setting it changes both.
WINBASEAPI LANGID WINAPI GetUserDefaultLangID(void) { return delvo::config::CurrentLangID(); }
WINBASEAPI LANGID WINAPI GetSystemDefaultLangID(void) { return delvo::config::CurrentLangID(); }

// ---- lstr* -----------------------------------------------------------------

namespace {

template <class C>
int Len(const C* s) {
    // A null string counts as length 0.
    if (!s) return 0;
    int n = 0;
    while (s[n]) ++n;
    return n;
}

template <class C>
C* Copy(C* d, const C* s) {
    // With either pointer null, nothing is written and nullptr is returned. The do-while also
    // copies the terminator.
    if (!d || !s) return nullptr;
    int i = 0;
    do d[i] = s[i]; while (s[i++]);
    return d;
}

// Copies at most n-1 characters and always terminates (for n >= 1).
template <class C>
C* CopyN(C* d, const C* s, int n) {
    // With n <= 0 or a null pointer, d is returned untouched. With n = 1 only a terminator is
    // written. With n = 5 and "abcdefghij", "abcd" is written.
    if (!d || !s || n <= 0) return d;
    int i = 0;
    for (; i < n - 1 && s[i]; ++i) d[i] = s[i];
    d[i] = 0;
    return d;
}

template <class C>
C* Cat(C* d, const C* s) {
    // Appends at d's terminator; d must have room for both strings.
    if (!d || !s) return nullptr;
    Copy(d + Len(d), s);
    return d;
}

template <class C>
unsigned Fold(C c) {
    // Only ASCII A–Z are folded. Letters such as é, or their capitals, compare by their own codes.
    return (c >= 'A' && c <= 'Z') ? unsigned(c - 'A' + 'a') : unsigned(c);
}

template <class C>
int Cmp(const C* a, const C* b, bool noCase) {
    // A null string compares as empty, so null equals "" and sorts before any non-empty string.
    static const C kEmpty[1] = {};
    if (!a) a = kEmpty;
    if (!b) b = kEmpty;
    for (;; ++a, ++b) {
        // Characters compare as unsigned values, so bytes 0x80 and above sort after ASCII.
        unsigned x = noCase ? Fold(*a) : unsigned(std::make_unsigned_t<C>(*a));
        unsigned y = noCase ? Fold(*b) : unsigned(std::make_unsigned_t<C>(*b));
        if (noCase) {
            // Fold widens a negative char to a huge unsigned value. Narrowing it back through C
            // and its unsigned type returns it to the 0–255 range used in the case-sensitive path.
            x = unsigned(std::make_unsigned_t<C>(C(x)));
            y = unsigned(std::make_unsigned_t<C>(C(y)));
        }
        // Returns only -1, 0 or 1. "ABC" vs "abc" gives -1, because 'A' (0x41) is below 'a'
        // (0x61).
        if (x != y) return x < y ? -1 : 1;
        if (!x) return 0;
    }
}

}  // namespace

WINBASEAPI int WINAPI lstrlenA(LPCSTR s) { return Len(s); }
WINBASEAPI int WINAPI lstrlenW(LPCWSTR s) { return Len(s); }
WINBASEAPI LPSTR WINAPI lstrcpyA(LPSTR d, LPCSTR s) { return Copy(d, s); }
WINBASEAPI LPWSTR WINAPI lstrcpyW(LPWSTR d, LPCWSTR s) { return Copy(d, s); }
WINBASEAPI LPSTR WINAPI lstrcpynA(LPSTR d, LPCSTR s, int n) { return CopyN(d, s, n); }
WINBASEAPI LPWSTR WINAPI lstrcpynW(LPWSTR d, LPCWSTR s, int n) { return CopyN(d, s, n); }
WINBASEAPI LPSTR WINAPI lstrcatA(LPSTR d, LPCSTR s) { return Cat(d, s); }
WINBASEAPI LPWSTR WINAPI lstrcatW(LPWSTR d, LPCWSTR s) { return Cat(d, s); }
WINBASEAPI int WINAPI lstrcmpA(LPCSTR a, LPCSTR b) { return Cmp(a, b, false); }
WINBASEAPI int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b) { return Cmp(a, b, false); }
WINBASEAPI int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b) { return Cmp(a, b, true); }
WINBASEAPI int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b) { return Cmp(a, b, true); }
