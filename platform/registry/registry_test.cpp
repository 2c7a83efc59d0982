/*
 * Exercises the registry entry points against a temporary store from TempStore. The tests cover
 * creation and case-insensitive reopening, per-handle access masks, the size-query protocol and
 * narrow/wide conversion, enumeration order and value replacement, leaf-only deletion with stale
 * handles, the deny hook, and persistence across Reopen. TearDown also empties the deny list,
 * which lives outside the store and would otherwise carry over into later tests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../store/test_store.h"
#include "delvo/registry_admin.h"
#include "windows.h"

namespace {

class Registry : public TempStore {
protected:
    void TearDown() override {
        // The deny list is global, so it is cleared before the base teardown.
        delvo::registry::ClearDeniedKeys();
        TempStore::TearDown();
    }
};

TEST_F(Registry, CreateReportsNewThenExistingAndIgnoresCase) {
    HKEY a = nullptr, b = nullptr;
    DWORD disp = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\NORVA\\PRINTER\\Delvo", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &a, &disp), ERROR_SUCCESS);
    EXPECT_EQ(disp, (DWORD)REG_CREATED_NEW_KEY);
    // The same path in another case, through the wide call, reaches the first key, so the
    // disposition flips to opened-existing.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Norva\\Printer\\DELVO", 0, nullptr, 0, KEY_READ,
                              nullptr, &b, &disp), ERROR_SUCCESS);
    EXPECT_EQ(disp, (DWORD)REG_OPENED_EXISTING_KEY);

    DWORD v = 0x12345678;
    ASSERT_EQ(RegSetValueExA(a, "TempFilePath", 0, REG_DWORD, (const BYTE*)&v, 4), ERROR_SUCCESS);
    DWORD type = 0, got = 0, cb = sizeof got;
    // Written through a and read through b with the name in another case. This shows both handles
    // reach one key and that value names compare without case.
    ASSERT_EQ(RegQueryValueExA(b, "TEMPFILEPATH", nullptr, &type, (BYTE*)&got, &cb), ERROR_SUCCESS);
    EXPECT_EQ(type, (DWORD)REG_DWORD);
    EXPECT_EQ(got, v);
    EXPECT_EQ(cb, 4u);
    // The second handle was opened for reading only.
    EXPECT_EQ(RegSetValueExA(b, "X", 0, REG_DWORD, (const BYTE*)&v, 4), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCloseKey(a), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(b), ERROR_SUCCESS);
    // The first close removed the handle.
    EXPECT_EQ(RegCloseKey(b), ERROR_INVALID_HANDLE);

    HKEY c = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\norva\\missing", 0, KEY_READ, &c), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, QuerySizeProtocolAndStringConversion) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\NORVA\\Printers\\P1\\PrinterDriverData", &k), 0);
    const char text[] = "C:\\TEMP";
    ASSERT_EQ(RegSetValueExA(k, "Path", 0, REG_SZ, (const BYTE*)text, sizeof text), 0);

    // Wide readers see the string in UTF-16, narrow readers in ANSI.
    DWORD type = 0, cb = 0;
    ASSERT_EQ(RegQueryValueExW(k, u"path", nullptr, &type, nullptr, &cb), 0);
    EXPECT_EQ(type, (DWORD)REG_SZ);
    // "C:\\TEMP" is 7 characters plus a terminator, 8 bytes narrow, so the wide form takes 16.
    EXPECT_EQ(cb, sizeof text * 2);
    // One byte short of the reported size, so the query must refuse and report the full size
    // again.
    std::vector<BYTE> small(cb - 1);
    DWORD cbSmall = (DWORD)small.size();
    EXPECT_EQ(RegQueryValueExW(k, u"path", nullptr, nullptr, small.data(), &cbSmall), ERROR_MORE_DATA);
    EXPECT_EQ(cbSmall, cb);
    WCHAR wide[16] = {};
    DWORD cbWide = sizeof wide;
    ASSERT_EQ(RegQueryValueExW(k, u"path", nullptr, nullptr, (BYTE*)wide, &cbWide), 0);
    EXPECT_EQ(std::u16string(wide), u"C:\\TEMP");

    char narrow[16] = {};
    DWORD cbNarrow = sizeof narrow;
    ASSERT_EQ(RegQueryValueExA(k, "PATH", nullptr, &type, (BYTE*)narrow, &cbNarrow), 0);
    EXPECT_STREQ(narrow, text);
    // Narrow readers get the ANSI size, 8, not the stored 16.
    EXPECT_EQ(cbNarrow, sizeof text);

    EXPECT_EQ(RegQueryValueExA(k, "absent", nullptr, &type, nullptr, &cb), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueA(k, "PATH"), 0);
    EXPECT_EQ(RegDeleteValueA(k, "PATH"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(k);

    // HKEY_CURRENT_USER is the configured user's key under HKEY_USERS.
    HKEY users = nullptr;
    // A null subkey opens the root itself.
    EXPECT_EQ(RegOpenKeyExA(HKEY_USERS, nullptr, 0, KEY_READ, &users), 0);
    char name[64];
    DWORD cch = sizeof name;
    // This succeeds only if HKEY_USERS has a subkey; resolving HKEY_CURRENT_USER above made the
    // user's key there.
    EXPECT_EQ(RegEnumKeyExA(users, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), 0);
    RegCloseKey(users);
}

TEST_F(Registry, EnumeratesKeysByNameAndValuesInOrderSet) {
    HKEY root = nullptr, sub = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\Enum", &root), 0);
    for (const char* n : {"beta", "Alpha", "gamma"}) {
        ASSERT_EQ(RegCreateKeyA(root, n, &sub), 0);
        RegCloseKey(sub);
    }
    std::vector<std::string> names;
    char name[8];
    for (DWORD i = 0;; ++i) {
        DWORD cch = sizeof name;
        LONG rc = RegEnumKeyExA(root, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(cch, strlen(name));
        names.push_back(name);
    }
    // Keys come back sorted without regard to case, not in creation order.
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    DWORD tiny = 3;
    // Room for 2 characters plus a terminator is too small for "Alpha".
    EXPECT_EQ(RegEnumKeyExA(root, 0, name, &tiny, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    const BYTE bin[3] = {1, 2, 3};
    DWORD one = 1;
    ASSERT_EQ(RegSetValueExA(root, "z", 0, REG_BINARY, bin, 3), 0);
    ASSERT_EQ(RegSetValueExA(root, "a", 0, REG_DWORD, (const BYTE*)&one, 4), 0);
    ASSERT_EQ(RegSetValueExA(root, "Z", 0, REG_BINARY, bin, 2), 0);  // same value, keeps its place
    DWORD cch = sizeof name, type = 0, cb = 0;
    ASSERT_EQ(RegEnumValueA(root, 0, name, &cch, nullptr, &type, nullptr, &cb), 0);
    EXPECT_STREQ(name, "z");
    EXPECT_EQ(type, (DWORD)REG_BINARY);
    // A data length of 2 shows that the second write replaced the first.
    EXPECT_EQ(cb, 2u);
    cch = sizeof name;
    ASSERT_EQ(RegEnumValueA(root, 1, name, &cch, nullptr, &type, nullptr, &cb), 0);
    EXPECT_STREQ(name, "a");
    cch = sizeof name;
    EXPECT_EQ(RegEnumValueA(root, 2, name, &cch, nullptr, &type, nullptr, &cb), ERROR_NO_MORE_ITEMS);

    // A key with subkeys cannot be deleted; a leaf can, and its open handle goes stale.
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Enum"), ERROR_ACCESS_DENIED);
    HKEY alpha = nullptr;
    ASSERT_EQ(RegOpenKeyExA(root, "ALPHA", 0, KEY_READ, &alpha), 0);
    EXPECT_EQ(RegDeleteKeyA(root, "alpha"), 0);
    // The handle's key is gone, so any use of it reports ERROR_KEY_DELETED rather than an invalid
    // handle.
    EXPECT_EQ(RegQueryValueExA(alpha, "x", nullptr, nullptr, nullptr, &cb), ERROR_KEY_DELETED);
    RegCloseKey(alpha);
    RegCloseKey(root);
}

TEST_F(Registry, DenyHookRefusesKeyAndBelow) {
    delvo::registry::DenyKey("HKEY_LOCAL_MACHINE\\Software\\NORVA\\QBPrinter");
    HKEY k = nullptr;
    DWORD disp = 0;
    // Denial covers the key's subtree and matches without case.
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "software\\norva\\qbprinter\\QTMCommon", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &k, &disp), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\NORVA\\QBPrinter", 0, KEY_READ, &k),
              ERROR_ACCESS_DENIED);
    // A sibling whose name only starts the same is not affected.
    EXPECT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\NORVA\\QBPrinter2", &k), 0);
    RegCloseKey(k);
    delvo::registry::ClearDeniedKeys();
    EXPECT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\NORVA\\QBPrinter", &k), 0);
    RegCloseKey(k);
}

TEST_F(Registry, ValuesSurviveReopeningTheStore) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, ".HTM", &k), 0);
    const BYTE data[4] = {9, 8, 7, 6};
    // A null value name is the default value, read back below with the empty name.
    ASSERT_EQ(RegSetValueExA(k, nullptr, 0, REG_BINARY, data, 4), 0);
    RegCloseKey(k);
    Reopen();
    // The key made under the classes root is reached through SOFTWARE\\Classes under the machine
    // root, in another case.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\.htm", 0, KEY_READ, &k), 0);
    BYTE got[4] = {};
    DWORD cb = 4;
    ASSERT_EQ(RegQueryValueExA(k, "", nullptr, nullptr, got, &cb), 0);
    EXPECT_EQ(std::memcmp(got, data, 4), 0);
    RegCloseKey(k);
}

}  // namespace
