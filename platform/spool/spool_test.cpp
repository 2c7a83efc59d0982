/*
 * Exercises the spooler layer's Windows printing calls against a temporary store. Each test starts
 * with a printer named Laser, added through the admin interface. The test then drives it through
 * OpenPrinter handles, checking results, needed sizes and error codes. Reopen is used to show that
 * values persist in the store, and the same data is compared through the printing API, the
 * registry and the admin functions. Most buffer queries follow a two-call pattern: ask with no
 * buffer or too small a buffer, read the needed size, then call again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../store/test_store.h"
#include "delvo/platform_config.h"
#include "delvo/spooler_admin.h"
#include "windows.h"

namespace {

namespace sp = delvo::spooler;

class Spooler : public TempStore {
protected:
    // The port names a file under the fixture's dir_, and any AddPrinter error text is streamed
    // into the failure message so a refused model or port stops SetUp with its reason.
    void SetUp() override {
        TempStore::SetUp();
        sp::PrinterSpec spec;
        spec.name = "Laser";
        spec.model = "Norva Delvo-B Advanced";
        spec.port = "FILE:" + dir_ + "/laser.prn";
        spec.comment = "second floor";
        std::string error;
        ASSERT_TRUE(sp::AddPrinter(spec, &error)) << error;
    }
    void TearDown() override {
        // Hooks are cleared before the base TearDown, so a test that fails between
        // DenyChanges(true) and DenyChanges(false) does not leave changes refused for later tests.
        sp::hooks::Clear();
        TempStore::TearDown();
    }

    // A failed open is only a non-fatal expectation with GetLastError attached, and the possibly
    // null handle is still returned to the caller.
    HANDLE Open(const char16_t* name, DWORD access) {
        HANDLE h = nullptr;
        // No datatype and no devmode are given; only DesiredAccess is set.
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
        EXPECT_TRUE(OpenPrinterW((LPWSTR)name, &h, &defaults)) << GetLastError();
        return h;
    }
    std::string ReadFile(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
};

TEST_F(Spooler, PrinterDataRoundTripThroughReopenedStore) {
    // Opening "LASER" for a printer added as "Laser" relies on case-insensitive printer names.
    HANDLE h = Open(u"LASER", PRINTER_ALL_ACCESS);
    std::vector<BYTE> property(896);
    // Byte i holds i*7 cut to a byte, e.g. index 40 gives 280 mod 256 = 24, so a shifted or
    // truncated round trip cannot compare equal.
    for (size_t i = 0; i < property.size(); ++i) property[i] = static_cast<BYTE>(i * 7);
    ASSERT_EQ(SetPrinterDataW(h, (LPWSTR)u"NVDeviceProperty", REG_BINARY, property.data(), 896), 0u);
    DWORD count = 3;
    ASSERT_EQ(SetPrinterDataW(h, (LPWSTR)u"NVNumberTTSTable", REG_DWORD, (BYTE*)&count, 4), 0u);
    const char spl[] = "spl40.DLL";
    // sizeof spl - 1 drops the terminator, so 9 bytes are stored for the 9 characters.
    ASSERT_EQ(SetPrinterDataA(h, (LPSTR) "SPLUserModePrinterDriver", REG_SZ, (BYTE*)spl, sizeof spl - 1), 0u);
    ClosePrinter(h);
    // After Reopen the reads below come from the persisted store, not from state held by the
    // writing handle.
    Reopen();

    h = Open(u"Laser", PRINTER_ACCESS_USE);
    // The 4-byte probe tells the stored size; then the whole value.
    DWORD type = 0, needed = 0, probe = 0;
    // The lowercase value name shows that value names also match case-insensitively.
    EXPECT_EQ(GetPrinterDataW(h, (LPWSTR)u"nvdeviceproperty", &type, (BYTE*)&probe, 4, &needed), (DWORD)ERROR_MORE_DATA);
    EXPECT_EQ(needed, 896u);
    std::vector<BYTE> got(needed);
    ASSERT_EQ(GetPrinterDataW(h, (LPWSTR)u"NVDeviceProperty", &type, got.data(), needed, &needed), 0u);
    EXPECT_EQ(type, (DWORD)REG_BINARY);
    EXPECT_EQ(got, property);

    DWORD n = 0;
    ASSERT_EQ(GetPrinterDataA(h, (LPSTR) "NVNumberTTSTable", &type, (BYTE*)&n, 4, &needed), 0u);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(type, (DWORD)REG_DWORD);
    // A string set without its terminator keeps that size; the wide reader gets UTF-16.
    WCHAR wide[16] = {};
    ASSERT_EQ(GetPrinterDataW(h, (LPWSTR)u"SPLUserModePrinterDriver", &type, (BYTE*)wide, sizeof wide, &needed), 0u);
    // The 9 stored bytes become 9 UTF-16 units, which is 18 bytes with no terminator added; the
    // zero-filled array supplies the terminator for the u16string read.
    EXPECT_EQ(needed, 18u);
    EXPECT_EQ(std::u16string(wide), u"spl40.DLL");
    // A value that was never set reports ERROR_FILE_NOT_FOUND, even with a null buffer of size 0.
    EXPECT_EQ(GetPrinterDataW(h, (LPWSTR)u"NVTTSTable", &type, nullptr, 0, &needed), (DWORD)ERROR_FILE_NOT_FOUND);
    ClosePrinter(h);

    // Printer data is the printer's registry key, as the status monitor writes it.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                            "System\\CurrentControlSet\\Control\\Print\\Printers\\Laser\\PrinterDriverData", 0,
                            KEY_READ, &key), 0);
    DWORD cb = 0;
    // A null data pointer asks only for the size, which must match the 896 bytes set through the
    // printer API.
    EXPECT_EQ(RegQueryValueExA(key, "NVDeviceProperty", nullptr, &type, nullptr, &cb), 0);
    EXPECT_EQ(cb, 896u);
    RegCloseKey(key);

    // The lowercase name still finds the printer; the third entry, the driver string, holds 18
    // bytes, so it is kept in its UTF-16 form.
    auto values = sp::PrinterData("laser");
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].name, "NVDeviceProperty");
    EXPECT_EQ(values[2].data.size(), 18u);
}

TEST_F(Spooler, ChangesNeedAdministerAccessAndRights) {
    DWORD one = 1;
    // A handle opened for use only cannot change printer data.
    HANDLE use = Open(u"Laser", PRINTER_ACCESS_USE);
    EXPECT_EQ(SetPrinterDataW(use, (LPWSTR)u"NVPermission", REG_DWORD, (BYTE*)&one, 4), (DWORD)ERROR_ACCESS_DENIED);
    ClosePrinter(use);

    // Without defaults the handle gets what the user may do.
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterA((LPSTR) "Laser", &h, nullptr));
    EXPECT_EQ(SetPrinterDataW(h, (LPWSTR)u"NVPermission", REG_DWORD, (BYTE*)&one, 4), 0u);

    // The test hook refuses changes even through that handle.
    sp::hooks::DenyChanges(true);
    EXPECT_EQ(SetPrinterDataW(h, (LPWSTR)u"NVPermission", REG_DWORD, (BYTE*)&one, 4), (DWORD)ERROR_ACCESS_DENIED);
    sp::hooks::DenyChanges(false);
    ClosePrinter(h);

    // Stored rights: nobody may change the printer, except a named user.
    ASSERT_TRUE(sp::SetChangeRights("Laser", "", false));
    HANDLE all = nullptr;
    PRINTER_DEFAULTSA full{nullptr, nullptr, PRINTER_ALL_ACCESS};
    // Stored rights refuse full access when the handle is opened, not at the first change.
    EXPECT_FALSE(OpenPrinterA((LPSTR) "Laser", &all, &full));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    ASSERT_TRUE(OpenPrinterA((LPSTR) "Laser", &h, nullptr));
    // A default-access open still succeeds, but the handle carries no right to change data.
    EXPECT_EQ(SetPrinterDataA(h, (LPSTR) "NVPermission", REG_DWORD, (BYTE*)&one, 4), (DWORD)ERROR_ACCESS_DENIED);
    ClosePrinter(h);
    Reopen();
    // Granting change rights to the current user lets the full-access open succeed and the write
    // through it pass.
    ASSERT_TRUE(sp::SetChangeRights("Laser", delvo::config::UserName(), true));
    EXPECT_TRUE(OpenPrinterA((LPSTR) "Laser", &all, &full));
    EXPECT_EQ(SetPrinterDataA(all, (LPSTR) "NVPermission", REG_DWORD, (BYTE*)&one, 4), 0u);
    ClosePrinter(all);

    // An unknown name fails with ERROR_INVALID_PRINTER_NAME rather than an access error.
    EXPECT_FALSE(OpenPrinterA((LPSTR) "No Such Printer", &h, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PRINTER_NAME);
}

TEST_F(Spooler, GetPrinterLevel2SizeQueryAndDevmode) {
    // A stored devmode of the driver's own size (public 220 + private part).
    std::vector<uint8_t> dm(220 + 1128, 0x5A);
    auto* w = reinterpret_cast<DEVMODEW*>(dm.data());
    std::memset(w->dmDeviceName, 0, sizeof w->dmDeviceName);
    std::memcpy(w->dmDeviceName, u"Laser", 10);
    std::memset(w->dmFormName, 0, sizeof w->dmFormName);
    std::memcpy(w->dmFormName, u"A4", 4);
    // dmSize counts only the public part and dmDriverExtra the private bytes after it, which
    // together make the 1348-byte vector.
    w->dmSize = 220;
    w->dmDriverExtra = 1128;
    ASSERT_TRUE(sp::SetDevmode("Laser", dm));

    HANDLE h = Open(u"Laser", PRINTER_ACCESS_USE);
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterW(h, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    // The needed size covers the fixed structure, its strings and the whole devmode, so it must
    // exceed structure plus devmode.
    ASSERT_GT(needed, sizeof(PRINTER_INFO_2W) + dm.size());
    std::vector<BYTE> small(needed - 1);
    DWORD again = 0;
    // A buffer one byte short still fails and reports the same needed size.
    EXPECT_FALSE(GetPrinterW(h, 2, small.data(), needed - 1, &again));
    EXPECT_EQ(again, needed);
    std::vector<BYTE> buf(needed);
    ASSERT_TRUE(GetPrinterW(h, 2, buf.data(), needed, &needed));
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
    EXPECT_EQ(std::u16string(info->pPrinterName), u"Laser");
    EXPECT_EQ(std::u16string(info->pDriverName), u"Norva Delvo-B Advanced");
    EXPECT_EQ(std::u16string(info->pComment), u"second floor");
    EXPECT_EQ(info->Attributes, (DWORD)PRINTER_ATTRIBUTE_LOCAL);
    ASSERT_NE(info->pDevMode, nullptr);
    EXPECT_GE((BYTE*)info->pDevMode, buf.data());
    // The devmode is placed at the very end of the caller's block, 4-byte aligned, and copied byte
    // for byte.
    EXPECT_EQ((BYTE*)info->pDevMode + dm.size(), buf.data() + needed) << "the devmode ends the block";
    EXPECT_EQ(std::memcmp(info->pDevMode, dm.data(), dm.size()), 0);
    EXPECT_EQ((uintptr_t)info->pDevMode % 4, 0u);

    // The narrow block has ANSI strings and the narrow devmode (64 bytes shorter).
    ASSERT_FALSE(GetPrinterA(h, 2, nullptr, 0, &needed));
    std::vector<BYTE> abuf(needed);
    ASSERT_TRUE(GetPrinterA(h, 2, abuf.data(), needed, &needed));
    auto* ainfo = reinterpret_cast<PRINTER_INFO_2A*>(abuf.data());
    EXPECT_STREQ(ainfo->pPortName, ("FILE:" + dir_ + "/laser.prn").c_str());
    ASSERT_NE(ainfo->pDevMode, nullptr);
    EXPECT_STREQ((const char*)ainfo->pDevMode->dmDeviceName, "Laser");
    EXPECT_STREQ((const char*)ainfo->pDevMode->dmFormName, "A4");
    // 156 = 220 - 64: the 32-character device and form name fields shrink from 64 to 32 bytes
    // each, while the 1128 private bytes are kept.
    EXPECT_EQ(ainfo->pDevMode->dmSize, 156);
    EXPECT_EQ(ainfo->pDevMode->dmDriverExtra, 1128);

    // Level 1 is refused with ERROR_INVALID_LEVEL.
    EXPECT_FALSE(GetPrinterW(h, 1, buf.data(), needed, &needed));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_LEVEL);
    ClosePrinter(h);
    // Once closed, the handle is rejected with ERROR_INVALID_HANDLE.
    EXPECT_FALSE(GetPrinterW(h, 2, buf.data(), needed, &needed));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);

    // Printer handles share the platform's handle table; ClosePrinter leaves other kinds alone.
    HANDLE file = CreateFileA((dir_ + "/x").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(ClosePrinter(file));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_TRUE(CloseHandle(file));
}

TEST_F(Spooler, DriverInformationAndDirectory) {
    HANDLE h = Open(u"Laser", PRINTER_ACCESS_USE);
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterDriverA(h, nullptr, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    std::vector<BYTE> buf(needed);
    ASSERT_TRUE(GetPrinterDriverA(h, nullptr, 2, buf.data(), needed, &needed));
    auto* d = reinterpret_cast<DRIVER_INFO_2A*>(buf.data());
    EXPECT_STREQ(d->pName, "Norva Delvo-B Advanced");
    // With its default file set, this model reports environment Windows NT x86, version 1, and
    // gfx351.dll and ui351.dll in the driver directory.
    EXPECT_STREQ(d->pEnvironment, "Windows NT x86");
    EXPECT_EQ(d->cVersion, 1u);

    BYTE dir[520];
    ASSERT_TRUE(GetPrinterDriverDirectoryA(nullptr, nullptr, 1, dir, sizeof dir, &needed));
    std::string folder = (const char*)dir;
    // The narrow size counts the terminator, so it is the folder length plus one.
    EXPECT_EQ(needed, folder.size() + 1);
    EXPECT_EQ(std::string(d->pDriverPath), folder + "\\gfx351.dll");
    EXPECT_EQ(std::string(d->pConfigFile), folder + "\\ui351.dll");

    // Switching to the Win2000 file set changes the reported version to 3 and the config file to
    // uimono.dll.
    ASSERT_TRUE(sp::SetDriverFiles("Laser", sp::FilesOf(sp::Generation::Win2000)));
    ASSERT_FALSE(GetPrinterDriverW(h, (LPWSTR)u"Windows NT x86", 2, nullptr, 0, &needed));
    std::vector<BYTE> wbuf(needed);
    ASSERT_TRUE(GetPrinterDriverW(h, (LPWSTR)u"Windows NT x86", 2, wbuf.data(), needed, &needed));
    auto* wd = reinterpret_cast<DRIVER_INFO_2W*>(wbuf.data());
    EXPECT_EQ(wd->cVersion, 3u);
    std::u16string cfg(wd->pConfigFile);
    EXPECT_EQ(cfg.substr(cfg.rfind(u'\\') + 1), u"uimono.dll");

    DWORD small = 0;
    EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, dir, 2, &small));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    // The wide query needs 2 bytes per character including the terminator, e.g. a 20-character
    // folder needs 42.
    EXPECT_EQ(small, (folder.size() + 1) * 2);
    // An environment other than Windows NT x86 is refused with ERROR_INVALID_ENVIRONMENT.
    EXPECT_FALSE(GetPrinterDriverA(h, (LPSTR) "Windows 4.0", 2, buf.data(), (DWORD)buf.size(), &needed));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_ENVIRONMENT);
    ClosePrinter(h);
}

TEST_F(Spooler, FormsEnumerateInStoredOrder) {
    HANDLE h = Open(u"Laser", PRINTER_ALL_ACCESS);
    DWORD needed = 0, count = 99;
    // count starts at 99 to show that a failed size query resets it to 0.
    EXPECT_FALSE(EnumFormsW(h, 1, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(count, 0u);
    std::vector<BYTE> buf(needed);
    ASSERT_TRUE(EnumFormsW(h, 1, buf.data(), needed, &needed, &count));
    ASSERT_GE(count, 40u);
    auto* forms = reinterpret_cast<FORM_INFO_1W*>(buf.data());
    EXPECT_EQ(std::u16string(forms[0].pName), u"Letter");
    // Form sizes are in thousandths of a millimetre, so Letter is 215.9 by 279.4 mm.
    EXPECT_EQ(forms[0].Size.cx, 215900);
    EXPECT_EQ(forms[0].Size.cy, 279400);
    EXPECT_EQ(forms[0].Flags, (DWORD)FORM_BUILTIN);
    bool a4 = false, jis = false;
    for (DWORD i = 0; i < count; ++i) {
        std::u16string name(forms[i].pName);
        // A4 is checked by width and imageable bottom, B4 (JIS) by both dimensions.
        if (name == u"A4") a4 = forms[i].Size.cx == 210000 && forms[i].ImageableArea.bottom == 297000;
        if (name == u"B4 (JIS)") jis = forms[i].Size.cx == 257000 && forms[i].Size.cy == 364000;
    }
    EXPECT_TRUE(a4);
    EXPECT_TRUE(jis);

    FORM_INFO_1W poster{0, (LPWSTR)u"Poster", {500000, 700000}, {0, 0, 500000, 700000}};
    ASSERT_TRUE(AddFormW(h, 1, (BYTE*)&poster));
    EXPECT_FALSE(AddFormW(h, 1, (BYTE*)&poster));
    // A second add under the same name fails with ERROR_FILE_EXISTS.
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_EXISTS);
    poster.Size.cy = 710000;
    // SetForm finds the user form by case-insensitive name, and DeleteForm below refuses a
    // built-in form.
    ASSERT_TRUE(SetFormW(h, (LPWSTR)u"POSTER", 1, (BYTE*)&poster));
    EXPECT_FALSE(DeleteFormW(h, (LPWSTR)u"Letter"));

    char narrow[8192];
    DWORD n2 = 0;
    ASSERT_TRUE(EnumFormsA(h, 1, (BYTE*)narrow, sizeof narrow, &needed, &n2));
    ASSERT_EQ(n2, count + 1);
    // The added form sits at index count, after all the stored forms, and is marked FORM_USER.
    auto* last = reinterpret_cast<FORM_INFO_1A*>(narrow) + count;
    EXPECT_STREQ(last->pName, "Poster");
    EXPECT_EQ(last->Size.cy, 710000);
    EXPECT_EQ(last->Flags, (DWORD)FORM_USER);
    ASSERT_TRUE(DeleteFormW(h, (LPWSTR)u"poster"));
    ClosePrinter(h);

    HANDLE use = Open(u"Laser", PRINTER_ACCESS_USE);
    // Adding a form needs administer access, so a use-only handle gets ERROR_ACCESS_DENIED.
    EXPECT_FALSE(AddFormW(use, 1, (BYTE*)&poster));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    ClosePrinter(use);
}

TEST_F(Spooler, AdminRefusesUnknownModelsBadNamesAndPorts) {
    std::string error;
    // Fields are name, model, port, comment and 0x40; the error text names the unknown model.
    EXPECT_FALSE(sp::AddPrinter({"X", "Norva Delvo-Z", "FILE:", "", 0x40}, &error));
    EXPECT_NE(error.find("unknown model"), std::string::npos);
    // Empty names and names with a slash, backslash or comma, or equal to "..", are refused.
    for (const char* bad : {"", "a/b", "a\\b", "a,b", ".."})
        EXPECT_FALSE(sp::AddPrinter({bad, "Norva Delvo-A Advanced", "FILE:", "", 0x40}, &error)) << bad;
    // Refused ports: LPT1:, a bare relative path, port 0, a port above 65535 and FILE: with a
    // relative path.
    for (const char* port : {"LPT1:", "relative/file.prn", "host:0", "host:99999", "FILE:relative"})
        EXPECT_FALSE(sp::AddPrinter({"P", "Norva Delvo-A Advanced", port, "", 0x40}, &error)) << port;
    // A name differing from Laser only in case counts as taken.
    EXPECT_FALSE(sp::AddPrinter({"laser", "Norva Delvo-A Advanced", "FILE:", "", 0x40}, &error));
    EXPECT_TRUE(sp::AddPrinter({"Net", "Norva Delvo-C Advanced", "tcp://127.0.0.1:9100", "", 0x40}, &error));
    // The high-end model has no NT driver set.
    for (auto generation : {sp::Generation::Nt351, sp::Generation::Nt40}) {
        EXPECT_FALSE(sp::AddPrinter({"High", "Norva Delvo-D Advanced", "FILE:", "", 0x40, sp::FilesOf(generation)},
                                    &error));
        EXPECT_NE(error.find("win2000"), std::string::npos);
    }
    // A refused add leaves no printer behind.
    EXPECT_FALSE(sp::FindPrinter("High"));

    // A new store has the built-in printer; removing a printer removes its data.
    auto list = sp::ListPrinters();
    // The three printers are the built-in Delvo-A, Laser from SetUp and Net.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, "Delvo-A");
    EXPECT_EQ(list[0].model, "Norva Delvo-A Advanced");
    EXPECT_EQ(list[0].port, "FILE:");
    HANDLE h = Open(u"Laser", PRINTER_ALL_ACCESS);
    DWORD one = 1;
    ASSERT_EQ(SetPrinterDataW(h, (LPWSTR)u"NVPermission", REG_DWORD, (BYTE*)&one, 4), 0u);
    ClosePrinter(h);
    // RemovePrinter also matches case-insensitively, and re-adding under the same name starts with
    // no printer data.
    ASSERT_TRUE(sp::RemovePrinter("LASER"));
    EXPECT_FALSE(sp::FindPrinter("Laser"));
    ASSERT_TRUE(sp::AddPrinter({"Laser", "Norva Delvo-A Advanced", "FILE:", "", 0x40}, &error));
    EXPECT_TRUE(sp::PrinterData("Laser").empty());

    // ResetStore leaves only the built-in printer.
    sp::ResetStore();
    list = sp::ListPrinters();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "Delvo-A");
}

}  // namespace
