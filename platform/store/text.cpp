/*
 * Converts between UTF-16 and UTF-8 or ANSI through the platform's code-page calls, and builds the
 * folded keys that the store's fold columns compare. Fold lowercases each UTF-16 unit with
 * FoldChar, then encodes the result as UTF-8, so names that differ only in the case of the covered
 * letters get the same key.
 */
#include "text.h"

#include <cstring>

namespace delvo::text {

namespace {
// Both directions go through the platform's code-page conversion, so names
// kept in the store decode exactly as the wide and narrow calls do.
std::u16string ToWide(UINT cp, std::string_view s) {
    if (s.empty()) return {};
    // The first call, with no buffer, only measures; n <= 0 means the conversion failed, and
    // failure yields an empty string, like empty input.
    int n = MultiByteToWideChar(cp, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    if (n <= 0) return {};
    std::u16string out(static_cast<size_t>(n), u'\0');
    MultiByteToWideChar(cp, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
    return out;
}

std::string FromWide(UINT cp, std::u16string_view s) {
    if (s.empty()) return {};
    int n = WideCharToMultiByte(cp, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(cp, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
    return out;
}
}  // namespace

std::u16string FromUtf8(std::string_view s) { return ToWide(CP_UTF8, s); }
std::string ToUtf8(std::u16string_view s) { return FromWide(CP_UTF8, s); }
std::u16string FromAnsi(std::string_view s) { return ToWide(CP_ACP, s); }
std::string ToAnsi(std::u16string_view s) { return FromWide(CP_ACP, s); }

// A null pointer counts as length 0.
size_t Length(const WCHAR* s) {
    size_t n = 0;
    if (s)
        while (s[n]) ++n;
    return n;
}

namespace {
// Lowercases only the ranges below; every other unit, including letters already lower, comes back
// unchanged. 'A' gives 'a' and 0xC0 gives 0xE0, leaving 0xD7. In Latin Extended-A the upper case
// is the even unit (0x100 gives 0x101), except in 0x139–0x148 and 0x179–0x17E, where it is odd
// (0x139 gives 0x13A). Greek 0x391 gives 0x3B1, skipping 0x3A2; Cyrillic 0x410 gives 0x430 and
// 0x400 gives 0x450.
char16_t FoldChar(char16_t c) {
    if (c >= u'A' && c <= u'Z') return c + 32;
    if (c < 0xC0) return c;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;            // Latin-1 letters
    if (c >= 0x100 && c <= 0x17F) {                                        // Latin Extended-A pairs
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (oddUpper) return (c & 1) ? c + 1 : c;
        return (c & 1) ? c : c + 1;
    }
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;             // Greek
    if (c >= 0x410 && c <= 0x42F) return c + 32;                           // Cyrillic
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}
}  // namespace

// Lowercasing goes unit by unit, with no change of length, before the UTF-8 encoding.
std::string Fold(std::u16string_view s) {
    std::u16string f(s);
    for (auto& c : f) c = FoldChar(c);
    return ToUtf8(f);
}

}  // namespace delvo::text
