/*
 * Keeps mailbox settings as DWORD values under an HKEY_LOCAL_MACHINE key named from the current
 * user and the printer's name. Each accessor builds that key path with _CreateSubKey, opens or
 * creates the key, then reads, writes or deletes one value. It closes the key and frees the path
 * before returning.
 */
#include "mailbox_user.h"
#include <string>
#include <vector>

namespace {

const WCHAR kRoot[] = u"Software\\Norva\\PrinterDriver";

// Returns -1 for a missing path, key or value, and also for a value that is not a 4-byte
// REG_DWORD.
LONG QueryDword(HANDLE printer, LPCWSTR value) {
    LPWSTR path = _CreateSubKey(printer);
    if (!path) return -1;
    HKEY key = nullptr;
    LONG result = -1;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD type = 0, v = 0, cb = sizeof v;
        if (RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<LPBYTE>(&v), &cb) == ERROR_SUCCESS &&
            type == REG_DWORD && cb == sizeof v)
            result = static_cast<LONG>(v);
        RegCloseKey(key);
    }
    GlobalFree(path);
    return result;
}

}  // namespace

LPWSTR _CreateSubKey(HANDLE printer) {
    WCHAR user[261];
    DWORD cchUser = 261;
    if (!GetUserNameW(user, &cchUser)) return nullptr;
    DWORD need = 0;
    // The first call only measures the level-2 printer information; a need of 0 means it could not
    // be read.
    GetPrinterW(printer, 2, nullptr, 0, &need);
    if (need == 0) return nullptr;
    std::vector<BYTE> info(need);
    if (!GetPrinterW(printer, 2, info.data(), need, &need)) return nullptr;
    const PRINTER_INFO_2W* pi = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
    if (!pi->pPrinterName) return nullptr;
    std::u16string name = pi->pPrinterName;
    // A backslash would split the printer name into nested keys, so each one becomes a comma.
    for (auto& c : name)
        if (c == u'\\') c = u',';
    std::u16string path = std::u16string(kRoot) + u"\\" + user + u"\\" + name;
    // GPTR zero-fills the block, so the extra character is the terminator that copy() does not
    // write.
    LPWSTR block = static_cast<LPWSTR>(GlobalAlloc(GPTR, (path.size() + 1) * sizeof(WCHAR)));
    if (!block) return nullptr;
    path.copy(block, path.size());
    return block;
}

LONG NVRegGetMailBoxNumFlag(HANDLE printer) { return QueryDword(printer, u"MailBoxNoFlag"); }

LONG NVRegGetOldMailBoxNo(HANDLE printer) { return QueryDword(printer, u"MailBoxNumber"); }

LONG NVRegSetMailBoxNumFlag(HANDLE printer, DWORD mask) {
    LPWSTR path = _CreateSubKey(printer);
    if (!path) return -1;
    HKEY key = nullptr;
    LONG result = 0;
    // RegCreateKeyW opens the key, or creates it when missing.
    if (RegCreateKeyW(HKEY_LOCAL_MACHINE, path, &key) == ERROR_SUCCESS) {
        if (RegSetValueExW(key, u"MailBoxNoFlag", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mask), sizeof mask) ==
            ERROR_SUCCESS)
            result = 1;
        RegCloseKey(key);
    }
    GlobalFree(path);
    return result;
}

LONG NVRegDelOldMailBoxNo(HANDLE printer) {
    LPWSTR path = _CreateSubKey(printer);
    if (!path) return -1;
    HKEY key = nullptr;
    LONG result = 0;
    if (RegCreateKeyW(HKEY_LOCAL_MACHINE, path, &key) == ERROR_SUCCESS) {
        if (RegDeleteValueW(key, u"MailBoxNumber") == ERROR_SUCCESS) result = 1;
        RegCloseKey(key);
    }
    GlobalFree(path);
    return result;
}

// Bins past 32 wrap: number 33 gives bit (32 % 32) = 0, the same mask as bin 1.
DWORD NVOldMailBoxMask(DWORD number, DWORD defaultMask) {
    if (number == 0) return 0;
    if (number == 65535) return defaultMask;
    return 1u << ((number - 1) % 32);
}
