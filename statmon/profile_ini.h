// The module's own reader of integer keys of a model profile (an INI file):
// a line reader over buffered C files, read anew for every key.
#pragma once

namespace statmon {

// 0 found (out set); 1 file not openable or section not found; -1 the
// section has no such key (out untouched). `path` is a Windows path.
int ReadProfileInt(const char* path, const char* section, const char* key, int* out);

}  // namespace statmon
