// Helpers shared by the base services' sources (not part of the interface).
#pragma once
#include <string>
#include <string_view>
#include "windows.h"

namespace delvo::base {

// ASCII case folding as the file system and the loader compare names.
std::string Lower(std::string_view s);
bool EqualNoCase(std::string_view a, std::string_view b);

// UTF-16 <-> the ANSI code page, for the W entry points.
std::string WideToAnsi(LPCWSTR s);
std::u16string AnsiToWide(LPCSTR s);

// Copies text into a caller's buffer with the usual "size in characters"
// protocol: TRUE and the length when it fits with its terminator, FALSE,
// error 122 (or `tooSmallError`) and the size needed otherwise.
BOOL CopyOut(const std::string& text, LPSTR buf, LPDWORD size, DWORD tooSmallError = ERROR_INSUFFICIENT_BUFFER);
BOOL CopyOut(const std::u16string& text, LPWSTR buf, LPDWORD size, DWORD tooSmallError = ERROR_INSUFFICIENT_BUFFER);
// The GetWindowsDirectory protocol: the length copied, or the size needed
// (with terminator) when the buffer is too small.
UINT CopyPath(const std::string& text, LPSTR buf, UINT size);
UINT CopyPath(const std::u16string& text, LPWSTR buf, UINT size);

// Sets the last error from errno the way the file calls report it.
void SetErrorFromErrno(int err);

// The file name part of a Windows or Linux path.
std::string BaseName(std::string_view path);

}  // namespace delvo::base

namespace delvo::config {
UINT CurrentACP();
UINT CurrentOEMCP();
LANGID CurrentLangID();
// UTC in FILETIME units, local offset in minutes, tick count (any may be null).
void ReadClock(ULONGLONG* utc, LONG* offsetMinutes, DWORD* tick);
UINT DriveType(const std::string& root);
// Moves a fixed clock on (FALSE when the real clock runs).
bool AdvanceFixedClock(DWORD ms);
// Creates a Linux folder and its parents (mode 0700 for new ones).
void MakeDirs(const std::string& path);
}  // namespace delvo::config
