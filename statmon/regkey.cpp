/*
 * Wraps a registry key handle and, on top of it, finds a printer's monitor key under the current
 * user and reads or writes its Status, ComStatus and CROS values. FindPrinterKey walks the subkeys
 * of the local or network targets key and matches each one's Name value against the printer. The
 * Write/Read helpers then reopen the key it found. Each CRegistryKey closes its handle on
 * destruction, so the helpers use short-lived locals.
 */
#include "regkey.h"

#include <cstring>
#include <strings.h>

#include "app.h"
#include "debug_log.h"

namespace statmon {

CRegistryKey::CRegistryKey(HKEY root, const std::string& path, bool create, REGSAM access) {
    // An explicit access mask is kept as given, for both creating and opening.
    if (access == 0) access = create ? KEY_ALL_ACCESS : KEY_READ;
    access_ = access;
    if (create) {
        Create(root, path, access);
    } else {
        // On failure open_ stays false and key_ keeps whatever the call left in it; Close clears
        // it later.
        open_ = RegOpenKeyExA(root, path.c_str(), 0, access, &key_) == ERROR_SUCCESS;
    }
}

CRegistryKey::~CRegistryKey() { Close(); }

void CRegistryKey::Close() {
    // The handle is closed only when the open succeeded.
    if (open_) RegCloseKey(key_);
    open_ = false;
    key_ = nullptr;
}

bool CRegistryKey::Create(HKEY root, const std::string& path, REGSAM access) {
    // Closing first lets one object be reused without leaking the earlier handle.
    Close();
    access_ = access;
    DWORD disposition = 0;
    open_ = RegCreateKeyExA(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key_,
                            &disposition) == ERROR_SUCCESS;
    // A key that already existed returns false even though open_ is true, so callers that only
    // need the key should check IsOpen.
    return open_ && disposition == REG_CREATED_NEW_KEY;
}

std::string CRegistryKey::EnumKey(DWORD index) const {
    if (!open_) return {};
    // Names that do not fit 256 bytes make the call fail and return empty; FindPrinterKey treats
    // that as the end of the list.
    char name[256];
    DWORD len = sizeof name;
    if (RegEnumKeyExA(key_, index, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return {};
    return std::string(name, strnlen(name, len));
}

std::string CRegistryKey::QueryString(const char* name, const std::string& def, DWORD bufferSize) const {
    if (!open_ || bufferSize == 0) return def;
    // A value larger than bufferSize fails the query, and the default is returned instead.
    std::string buf(bufferSize, '\0');
    DWORD size = bufferSize, type = 0;
    if (RegQueryValueExA(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size) != ERROR_SUCCESS)
        return def;
    // A stored string need not carry its terminator.
    return std::string(buf.data(), strnlen(buf.data(), size));
}

DWORD CRegistryKey::QueryDword(const char* name, DWORD def) const {
    if (!open_) return def;
    DWORD value = 0, size = sizeof value, type = 0;
    // The type is not checked: any 4-byte value, binary included, is returned as a number, and any
    // other size gives the default.
    if (RegQueryValueExA(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        size != sizeof value)
        return def;
    return value;
}

bool CRegistryKey::SetDword(const char* name, DWORD value) {
    if (!open_) return false;
    return RegSetValueExA(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
           ERROR_SUCCESS;
}

DWORD CRegistryKey::QuerySize(const char* name) const {
    if (!open_) return 0;
    DWORD size = 0, type = 0;
    // A closed key, a missing value or a zero-length value all give 0, which QueryBinary reads as
    // "no value".
    if (RegQueryValueExA(key_, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return 0;
    return size;
}

std::unique_ptr<char[]> CRegistryKey::QueryBinary(const char* name, DWORD* sizeOut) const {
    // QuerySize already returns 0 for a closed key, which keeps the later read from using a null
    // handle.
    DWORD size = QuerySize(name);
    if (size == 0) return nullptr;
    // One byte more than the value, so that text uses stop at a terminator.
    std::unique_ptr<char[]> buf(new (std::nothrow) char[size + 1]);
    if (!buf) return nullptr;
    DWORD got = size, type = 0;
    if (RegQueryValueExA(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(buf.get()), &got) != ERROR_SUCCESS)
        return nullptr;
    // got may be smaller than size, so the terminator goes after the bytes actually read.
    buf[got] = '\0';
    if (sizeOut) *sizeOut = got;
    return buf;
}

bool CRegistryKey::SetBinary(const char* name, const void* data, DWORD length) {
    if (!open_) return false;
    return RegSetValueExA(key_, name, 0, REG_BINARY, static_cast<const BYTE*>(data), length) == ERROR_SUCCESS;
}

PrinterRef ChoosePrinter(const char* name, const char* path) {
    bool nameEmpty = !name || !*name;
    bool pathEmpty = !path || !*path;
    // For example, an empty name with a non-empty path gives {path, 1}; a null name and a null
    // path give {"", 0}.
    if (!nameEmpty || pathEmpty) return {name ? name : "", 0};
    return {path, 1};
}

int FindPrinterKey(const char* printer, int kind, std::string* out) {
    const char* targets;
    if (kind == 0)
        targets = kLocalTargets;
    else if (kind == 1)
        targets = kNetworkTargets;
    else
        return 5;
    // Read access only; the search never writes.
    CRegistryKey key(HKEY_CURRENT_USER, targets);
    if (!key.IsOpen()) return 4;
    for (DWORD i = 0;; ++i) {
        std::string sub = key.EnumKey(i);
        // An empty name ends the search as "not found", both at the end of the enumeration and on
        // any enumeration failure.
        if (sub.empty()) return 1;
        std::string full = std::string(targets) + "\\" + sub;
        CRegistryKey target(HKEY_CURRENT_USER, full);
        // Subkeys that cannot be opened are skipped, not treated as errors.
        if (!target.IsOpen()) continue;
        std::string name = target.QueryString("Name", "", 256);
        // The first subkey in enumeration order whose Name matches, ignoring case, wins. A null
        // printer never matches, so the loop runs to the end.
        if (!name.empty() && printer && strcasecmp(name.c_str(), printer) == 0) {
            if (out) *out = full;
            return 0;
        }
    }
}

int FindPrinterKey(const char* name, const char* path, std::string* out) {
    PrinterRef p = ChoosePrinter(name, path);
    return FindPrinterKey(p.text, p.kind, out);
}

int WriteStatus(const char* name, const char* path, const void* data, DWORD length) {
    std::string keyPath;
    if (FindPrinterKey(name, path, &keyPath) != 0) return 1;
    // Opened through create mode, so the default access is full access.
    CRegistryKey key(HKEY_CURRENT_USER, keyPath, true);
    if (!key.IsOpen()) return 2;
    return key.SetBinary("Status", data, length) ? 0 : 2;
}

int ReadStatus(const char* name, const char* path, StatusRecord* rec) {
    std::string keyPath;
    if (FindPrinterKey(name, path, &keyPath) != 0) return -1;
    CRegistryKey key(HKEY_CURRENT_USER, keyPath);
    if (!key.IsOpen()) return -1;
    DWORD size = 0;
    auto text = key.QueryBinary("Status", &size);
    // A missing Status value returns 0 and leaves rec unchanged.
    if (!text) return 0;
    if (App().debugLog) {
        WriteDebugLog("%s", kRulerLine);
        WriteDebugLog("%10.1f  レジストリから  %s\n", TickSeconds(), HexDump(text.get(), size).c_str());
    }
    StatusRecord parsed;
    // The reply is parsed into a local record, so a reply that is not a status leaves rec
    // untouched.
    if (ParseFullStatusReply(text.get(), size, &parsed) != 0) return -1;
    *rec = parsed;
    return 1;
}

void WriteComStatus(const char* name, const char* path, DWORD value) {
    std::string keyPath;
    if (FindPrinterKey(name, path, &keyPath) != 0) return;
    CRegistryKey key(HKEY_CURRENT_USER, keyPath, true);
    // The result of the write is not reported to the caller.
    key.SetDword("ComStatus", value);
}

DWORD ReadComStatus(const char* name, const char* path) {
    std::string keyPath;
    if (FindPrinterKey(name, path, &keyPath) != 0) return 1;
    CRegistryKey key(HKEY_CURRENT_USER, keyPath, true);
    if (!key.IsOpen()) return 1;
    // A value that is not 4 bytes counts as missing and gives 2.
    return key.QueryDword("ComStatus", 2);
}

int ReadCros() {
    // The notice is shown on every call while no driver key path is known.
    if (App().driverKeyPath.empty()) ShowNotice(kNoCommonKeyNotice);
    DWORD cros = 1;
    if (!App().driverKeyPath.empty()) {
        CRegistryKey key(HKEY_LOCAL_MACHINE, App().driverKeyPath);
        cros = key.QueryDword("CROS", 1);
    }
    // Any other value, for example 5, and a missing value both give 1.
    int result = (cros == 2 || cros == 3) ? int(cros) : 1;
    App().lastCros = result;
    return result;
}

}  // namespace statmon
