// Registry keys and values in the store, below the handle layer. The
// spooler keeps printer data here too: the values of a printer's key
// "HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Printers\<name>\PrinterDriverData".
// Every function needs the store lock (store::Lock()) held by the caller.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "windows.h"

namespace delvo::reg {

using KeyId = int64_t;

enum class Root { LocalMachine, Users };
KeyId RootKey(Root root);

// Walks the backslash-separated path below `parent`; 0 when a key is missing.
KeyId FindKey(KeyId parent, std::u16string_view path);
// Like FindKey, creating missing keys; *created tells whether the last key is new.
KeyId CreateKey(KeyId parent, std::u16string_view path, bool* created);
bool KeyExists(KeyId key);
// Removes the key with every subkey and value.
void DeleteTree(KeyId key);

struct Value {
    std::u16string name;
    DWORD type = REG_NONE;
    std::vector<uint8_t> data;
};
bool GetValue(KeyId key, std::u16string_view name, Value* out);
// Replaces the data of an existing value in place (its place in the
// enumeration order stays).
void SetValue(KeyId key, std::u16string_view name, DWORD type, const void* data, size_t size);
bool DeleteValue(KeyId key, std::u16string_view name);
std::vector<Value> Values(KeyId key);
std::vector<std::u16string> Subkeys(KeyId key);

// String values (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) are kept in UTF-16;
// the narrow calls see them in the ANSI code page.
bool IsStringType(DWORD type);
std::vector<uint8_t> NarrowData(const Value& v);
std::vector<uint8_t> WidenData(DWORD type, const void* data, size_t size);

// The key of a printer's printer data.
std::u16string PrinterDataPath(std::u16string_view printer);
KeyId PrinterKeyParent();

}  // namespace delvo::reg
