// Text helpers of the store, the registry and the spooler: UTF-8 (how the
// store keeps names) <-> UTF-16 (the wide calls), ANSI <-> UTF-16 for the
// narrow calls, and the case folding that makes key, value, printer and form
// names compare as the system compares them.
#pragma once
#include <string>
#include <string_view>
#include "windows.h"

namespace delvo::text {

std::u16string FromUtf8(std::string_view s);
std::string ToUtf8(std::u16string_view s);

// Narrow strings of the platform's calls are in the ANSI code page.
std::u16string FromAnsi(std::string_view s);
std::string ToAnsi(std::u16string_view s);

// Length of a NUL-terminated string; 0 for a null pointer.
size_t Length(const WCHAR* s);
inline std::u16string Wide(const WCHAR* s) { return s ? std::u16string(s, Length(s)) : std::u16string(); }
inline std::u16string FromAnsiZ(const char* s) { return s ? FromAnsi(s) : std::u16string(); }

// The key under which a name is compared: names differ only in letter case
// compare equal (Latin letters, including the Latin-1 and Latin Extended-A
// letters, Greek and Cyrillic).
std::string Fold(std::u16string_view s);
inline std::string FoldUtf8(std::string_view s) { return Fold(FromUtf8(s)); }

}  // namespace delvo::text
