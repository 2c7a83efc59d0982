// The registry calls over the store: handles, access rights, the predefined
// roots, the narrow/wide conversions and the size-query protocol.
#include "win/registry.h"

#include <cstring>
#include <map>
#include <set>

#include "../store/store.h"
#include "../store/text.h"
#include "delvo/registry_admin.h"
#include "keys.h"

namespace {

using delvo::reg::KeyId;
namespace text = delvo::text;
namespace store = delvo::store;

// One open handle's target: the store key, the path used for deny checks, and the rights the
// handle was opened with, which Access later tests calls against.
struct OpenKey {
    KeyId id;
    std::u16string path;  // as the caller addressed it, from the root's name
    REGSAM access;
};

// Open handles by numeric value. The map is touched only under the store lock, inside Call or in
// RegCloseKey, and entries leave it only through RegCloseKey.
std::map<uintptr_t, OpenKey>& Keys() {
    static std::map<uintptr_t, OpenKey> keys;
    return keys;
}
// Next handle value to hand out. It grows by 4 per handle and values are never reused, so a closed
// handle stays invalid rather than aliasing a newer key.
uintptr_t g_nextKey = 0x00100000;

// Case-folded full paths added through DenyKey; they are read and changed under the store lock.
std::set<std::string>& Denied() {
    static std::set<std::string> denied;
    return denied;
}

// A path is refused when its folded form equals a denied entry, or continues one after a
// backslash. With "hkey_local_machine\\software\\x" denied, "...\\x\\y" is refused but "...\\x2"
// is not, because the character after the prefix must be a backslash.
bool IsDenied(const std::u16string& path) {
    std::string f = text::Fold(path);
    for (const auto& d : Denied())
        if (f == d || (f.size() > d.size() && f.compare(0, d.size(), d) == 0 && f[d.size()] == '\\')) return true;
    return false;
}

// Path with empty components (doubled or outer backslashes) dropped.
std::u16string Join(const std::u16string& base, std::u16string_view sub) {
    std::u16string out = base;
    size_t start = 0;
    // The loop runs through start == size so that the last component, which has no backslash after
    // it, is appended. Base "HKEY_USERS" with sub "\\a\\\\b\\" gives "HKEY_USERS\\a\\b". An empty
    // sub returns base unchanged, which DeleteKeyImpl relies on.
    while (start <= sub.size()) {
        size_t end = sub.find(u'\\', start);
        if (end == std::u16string_view::npos) end = sub.size();
        if (end > start) {
            out += u'\\';
            out.append(sub.substr(start, end - start));
        }
        start = end + 1;
    }
    return out;
}

// Rights given to the predefined roots and to RegCreateKeyA, RegCreateKeyW and RegOpenKeyA, which
// take no access mask.
constexpr REGSAM kFullAccess = KEY_ALL_ACCESS;

// Maps a handle to its open key. The four predefined root values are answered without the handle
// map and always carry full access. The classes root and current user come through CreateKey, so
// their backing keys under the machine and users roots are made if absent. Any other value must be
// in the map, and its key must still exist in the store, else ERROR_KEY_DELETED.
LONG Resolve(HKEY h, OpenKey* out) {
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    using delvo::reg::Root;
    switch (v) {
    case 0x80000000u:
        *out = {delvo::reg::CreateKey(delvo::reg::RootKey(Root::LocalMachine), u"SOFTWARE\\Classes", nullptr),
                u"HKEY_CLASSES_ROOT", kFullAccess};
        return ERROR_SUCCESS;
    case 0x80000001u:
        *out = {delvo::reg::CreateKey(delvo::reg::RootKey(Root::Users), store::CurrentUser(), nullptr),
                u"HKEY_CURRENT_USER", kFullAccess};
        return ERROR_SUCCESS;
    case 0x80000002u:
        *out = {delvo::reg::RootKey(Root::LocalMachine), u"HKEY_LOCAL_MACHINE", kFullAccess};
        return ERROR_SUCCESS;
    case 0x80000003u:
        *out = {delvo::reg::RootKey(Root::Users), u"HKEY_USERS", kFullAccess};
        return ERROR_SUCCESS;
    default:
        break;
    }
    auto it = Keys().find(v);
    if (it == Keys().end()) return ERROR_INVALID_HANDLE;
    if (!delvo::reg::KeyExists(it->second.id)) return ERROR_KEY_DELETED;
    *out = it->second;
    return ERROR_SUCCESS;
}

// Records a handle and returns it. The caller must hold the store lock, as each caller here does
// by running inside Call.
HKEY NewHandle(const OpenKey& key) {
    uintptr_t v = g_nextKey;
    g_nextKey += 4;
    Keys()[v] = key;
    return reinterpret_cast<HKEY>(v);
}

// Runs one call under the store lock; a store that fails gives `failure`.
template <typename F>
LONG Call(LONG failure, F&& f) {
    // The lock is taken inside the try, so a failure in taking it also becomes `failure` instead
    // of escaping through the exported call. Only std::exception is caught.
    try {
        store::Guard g = store::Lock();
        return f();
    } catch (const std::exception&) {
        return failure;
    }
}

// Copies data out with the size-query protocol: no buffer gives the size,
// a short one ERROR_MORE_DATA and the size.
LONG CopyData(const std::vector<uint8_t>& data, LPBYTE lpData, LPDWORD lpcbData) {
    // A buffer without a size pointer cannot be checked, so it is refused first. With neither
    // pointer the call still succeeds and only confirms the value exists.
    if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
    DWORD size = static_cast<DWORD>(data.size());
    if (!lpData) {
        if (lpcbData) *lpcbData = size;
        return ERROR_SUCCESS;
    }
    // Example: a 16-byte value with *lpcbData of 15 returns ERROR_MORE_DATA and sets *lpcbData to
    // 16, leaving the buffer untouched.
    if (*lpcbData < size) {
        *lpcbData = size;
        return ERROR_MORE_DATA;
    }
    if (size) std::memcpy(lpData, data.data(), size);
    *lpcbData = size;
    return ERROR_SUCCESS;
}

// *cch is the room in characters including the terminator on input, and the name's length without
// it on output. A five-character name needs *cch of at least 6. On ERROR_MORE_DATA, *cch is left
// as it was.
template <typename Ch>
LONG CopyName(const std::basic_string<Ch>& name, Ch* out, LPDWORD cch) {
    if (!out || !cch) return ERROR_INVALID_PARAMETER;
    if (name.size() >= *cch) return ERROR_MORE_DATA;
    std::memcpy(out, name.data(), name.size() * sizeof(Ch));
    out[name.size()] = 0;
    *cch = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// Opens an existing key below hKey. The deny check runs on the joined path before the lookup, so a
// denied key that does not exist still answers ERROR_ACCESS_DENIED. The new handle keeps the
// requested mask and the joined path, so opens made through it are checked against the deny list
// too.
LONG OpenKeyImpl(HKEY hKey, const std::u16string& sub, REGSAM sam, PHKEY phkResult) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    return Call(ERROR_CANTOPEN, [&]() -> LONG {
        OpenKey base;
        if (LONG rc = Resolve(hKey, &base)) return rc;
        std::u16string path = Join(base.path, sub);
        if (IsDenied(path)) return ERROR_ACCESS_DENIED;
        KeyId id = delvo::reg::FindKey(base.id, sub);
        if (!id) return ERROR_FILE_NOT_FOUND;
        *phkResult = NewHandle({id, path, sam});
        return ERROR_SUCCESS;
    });
}

// Like OpenKeyImpl, but missing keys are created, and disposition, when given, tells whether
// CreateKey made the key. Only Resolve is applied to hKey here, not Access.
LONG CreateKeyImpl(HKEY hKey, const std::u16string& sub, REGSAM sam, PHKEY phkResult, LPDWORD disposition) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    return Call(ERROR_CANTWRITE, [&]() -> LONG {
        OpenKey base;
        if (LONG rc = Resolve(hKey, &base)) return rc;
        std::u16string path = Join(base.path, sub);
        if (IsDenied(path)) return ERROR_ACCESS_DENIED;
        bool created = false;
        KeyId id = delvo::reg::CreateKey(base.id, sub, &created);
        *phkResult = NewHandle({id, path, sam});
        if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        return ERROR_SUCCESS;
    });
}

// Finds the open key and checks that its handle carries `need`.
LONG Access(HKEY hKey, REGSAM need, OpenKey* key) {
    if (LONG rc = Resolve(hKey, key)) return rc;
    // The handle must carry every bit of need. A KEY_READ handle has KEY_QUERY_VALUE but not
    // KEY_SET_VALUE, so writes through it give ERROR_ACCESS_DENIED.
    return (key->access & need) == need ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// Reads one value under KEY_QUERY_VALUE. Narrow callers get the data as NarrowData makes it, so
// the sizes reported to them are for that form, not the stored one.
LONG QueryImpl(HKEY hKey, const std::u16string& name, bool narrow, LPDWORD lpType, LPBYTE lpData,
               LPDWORD lpcbData) {
    return Call(ERROR_CANTREAD, [&]() -> LONG {
        OpenKey key;
        if (LONG rc = Access(hKey, KEY_QUERY_VALUE, &key)) return rc;
        delvo::reg::Value v;
        if (!delvo::reg::GetValue(key.id, name, &v)) return ERROR_FILE_NOT_FOUND;
        if (lpType) *lpType = v.type;
        return CopyData(narrow ? delvo::reg::NarrowData(v) : v.data, lpData, lpcbData);
    });
}

// The null-data check sits outside Call, so it answers before the handle is looked at. Zero bytes
// with null data is allowed.
LONG SetImpl(HKEY hKey, const std::u16string& name, DWORD type, const BYTE* data, DWORD cb) {
    if (!data && cb) return ERROR_INVALID_PARAMETER;
    return Call(ERROR_CANTWRITE, [&]() -> LONG {
        OpenKey key;
        if (LONG rc = Access(hKey, KEY_SET_VALUE, &key)) return rc;
        delvo::reg::SetValue(key.id, name, type, data, cb);
        return ERROR_SUCCESS;
    });
}

// Needs KEY_SET_VALUE. A missing value gives ERROR_FILE_NOT_FOUND, so a second delete of the same
// name fails.
LONG DeleteValueImpl(HKEY hKey, const std::u16string& name) {
    return Call(ERROR_CANTWRITE, [&]() -> LONG {
        OpenKey key;
        if (LONG rc = Access(hKey, KEY_SET_VALUE, &key)) return rc;
        return delvo::reg::DeleteValue(key.id, name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

LONG DeleteKeyImpl(HKEY hKey, const std::u16string& sub) {
    return Call(ERROR_CANTWRITE, [&]() -> LONG {
        OpenKey base;
        if (LONG rc = Resolve(hKey, &base)) return rc;
        std::u16string path = Join(base.path, sub);
        // An empty sub, or one of only backslashes, joins to the base path itself. Refusing it
        // stops the call from deleting the key the handle names.
        if (path == base.path) return ERROR_INVALID_PARAMETER;
        if (IsDenied(path)) return ERROR_ACCESS_DENIED;
        KeyId id = delvo::reg::FindKey(base.id, sub);
        if (!id) return ERROR_FILE_NOT_FOUND;
        // Keys with subkeys are refused, so DeleteTree here only removes a leaf. Handles still
        // open on that leaf then resolve to ERROR_KEY_DELETED.
        if (!delvo::reg::Subkeys(id).empty()) return ERROR_ACCESS_DENIED;
        delvo::reg::DeleteTree(id);
        return ERROR_SUCCESS;
    });
}

// Each A entry point converts its narrow names through here into the wide form the store is
// addressed with.
std::u16string NameA(LPCSTR s) { return text::FromAnsiZ(s); }

// A name as a narrow (char) or wide (char16_t) call returns it.
template <typename Ch>
std::basic_string<Ch> NameFor(const std::u16string& name) {
    if constexpr (sizeof(Ch) == 1) return text::ToAnsi(name);
    else return name;
}

// The subkey list is fetched again on each call, so an index follows whatever order Subkeys
// returns at that moment. The class is reported empty and the write time as zero.
template <typename Ch>
LONG EnumKeyImpl(HKEY hKey, DWORD index, Ch* name, LPDWORD cchName, Ch* cls, LPDWORD cchClass, PFILETIME written) {
    return Call(ERROR_CANTREAD, [&]() -> LONG {
        OpenKey key;
        if (LONG rc = Access(hKey, KEY_ENUMERATE_SUB_KEYS, &key)) return rc;
        auto names = delvo::reg::Subkeys(key.id);
        // An index past the end ends enumeration; callers count up from 0 until this code.
        if (index >= names.size()) return ERROR_NO_MORE_ITEMS;
        if (LONG rc = CopyName(NameFor<Ch>(names[index]), name, cchName)) return rc;
        if (cls && cchClass && *cchClass) cls[0] = 0;
        if (cchClass) *cchClass = 0;
        if (written) *written = FILETIME{0, 0};
        return ERROR_SUCCESS;
    });
}

// Like EnumKeyImpl, but for values, with the data in the same size protocol as a query. Narrow
// instantiations get NarrowData's form.
template <typename Ch>
LONG EnumValueImpl(HKEY hKey, DWORD index, Ch* name, LPDWORD cchName, LPDWORD type, LPBYTE data, LPDWORD cbData) {
    return Call(ERROR_CANTREAD, [&]() -> LONG {
        OpenKey key;
        if (LONG rc = Access(hKey, KEY_QUERY_VALUE, &key)) return rc;
        auto values = delvo::reg::Values(key.id);
        if (index >= values.size()) return ERROR_NO_MORE_ITEMS;
        const auto& v = values[index];
        if (LONG rc = CopyName(NameFor<Ch>(v.name), name, cchName)) return rc;
        if (type) *type = v.type;
        return CopyData(sizeof(Ch) == 1 ? delvo::reg::NarrowData(v) : v.data, data, cbData);
    });
}

}  // namespace

namespace delvo::registry {
// The path is given from the root name and folded the same way IsDenied folds lookups. Taking the
// store lock keeps it from changing the list under a call in progress.
void DenyKey(std::string_view path) {
    store::Guard g = store::Lock();
    Denied().insert(text::Fold(text::FromUtf8(path)));
}
void ClearDeniedKeys() {
    store::Guard g = store::Lock();
    Denied().clear();
}
}  // namespace delvo::registry

// The reserved, class, options and security arguments are ignored.
WINBASEAPI LONG WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM samDesired,
                                       LPSECURITY_ATTRIBUTES, PHKEY phkResult, LPDWORD lpdwDisposition) {
    return CreateKeyImpl(hKey, text::Wide(lpSubKey), samDesired, phkResult, lpdwDisposition);
}

WINBASEAPI LONG WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD, REGSAM samDesired,
                                       LPSECURITY_ATTRIBUTES, PHKEY phkResult, LPDWORD lpdwDisposition) {
    return CreateKeyImpl(hKey, NameA(lpSubKey), samDesired, phkResult, lpdwDisposition);
}

WINBASEAPI LONG WINAPI RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
    return CreateKeyImpl(hKey, NameA(lpSubKey), kFullAccess, phkResult, nullptr);
}

WINBASEAPI LONG WINAPI RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
    return CreateKeyImpl(hKey, text::Wide(lpSubKey), kFullAccess, phkResult, nullptr);
}

WINBASEAPI LONG WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
    return OpenKeyImpl(hKey, text::Wide(lpSubKey), samDesired, phkResult);
}

WINBASEAPI LONG WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
    return OpenKeyImpl(hKey, NameA(lpSubKey), samDesired, phkResult);
}

WINBASEAPI LONG WINAPI RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
    return OpenKeyImpl(hKey, NameA(lpSubKey), kFullAccess, phkResult);
}

// Predefined roots are not in the map, and closing them always succeeds. Any other handle is
// removed once, so a second close gives ERROR_INVALID_HANDLE.
WINBASEAPI LONG WINAPI RegCloseKey(HKEY hKey) {
    uintptr_t v = reinterpret_cast<uintptr_t>(hKey);
    if (v >= 0x80000000u && v <= 0x80000003u) return ERROR_SUCCESS;
    store::Guard g = store::Lock();
    return Keys().erase(v) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

WINBASEAPI LONG WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData,
                                        LPDWORD lpcbData) {
    return QueryImpl(hKey, text::Wide(lpValueName), false, lpType, lpData, lpcbData);
}

WINBASEAPI LONG WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData,
                                        LPDWORD lpcbData) {
    return QueryImpl(hKey, NameA(lpValueName), true, lpType, lpData, lpcbData);
}

WINBASEAPI LONG WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                                      DWORD cbData) {
    return SetImpl(hKey, text::Wide(lpValueName), dwType, lpData, cbData);
}

// The A form widens the data before storing, so wide readers see strings in UTF-16. The null check
// is repeated here because WidenData runs before SetImpl.
WINBASEAPI LONG WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                                      DWORD cbData) {
    if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
    std::vector<uint8_t> data = delvo::reg::WidenData(dwType, lpData, cbData);
    return SetImpl(hKey, NameA(lpValueName), dwType, data.data(), static_cast<DWORD>(data.size()));
}

WINBASEAPI LONG WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
    return DeleteValueImpl(hKey, text::Wide(lpValueName));
}

WINBASEAPI LONG WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
    return DeleteValueImpl(hKey, NameA(lpValueName));
}

WINBASEAPI LONG WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
    return DeleteKeyImpl(hKey, text::Wide(lpSubKey));
}

WINBASEAPI LONG WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) { return DeleteKeyImpl(hKey, NameA(lpSubKey)); }

WINBASEAPI LONG WINAPI RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD,
                                     LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
    return EnumKeyImpl(hKey, dwIndex, lpName, lpcchName, lpClass, lpcchClass, lpftLastWriteTime);
}

// The narrow instantiation converts each name with ToAnsi, so cch counts ANSI characters.
WINBASEAPI LONG WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD,
                                     LPSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
    return EnumKeyImpl(hKey, dwIndex, lpName, lpcchName, lpClass, lpcchClass, lpftLastWriteTime);
}

WINBASEAPI LONG WINAPI RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD,
                                     LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    return EnumValueImpl(hKey, dwIndex, lpValueName, lpcchValueName, lpType, lpData, lpcbData);
}

WINBASEAPI LONG WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD,
                                     LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    return EnumValueImpl(hKey, dwIndex, lpValueName, lpcchValueName, lpType, lpData, lpcbData);
}
