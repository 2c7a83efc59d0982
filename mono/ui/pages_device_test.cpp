// The device sheet's pages driven through the property-sheet host as a
// person would: Printer Setting, Font Substitution and Optional Settings.
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "delvo/registry_admin.h"
#include "pages500.h"
#include "pages500_fixture.h"

namespace {

// Device sheet page order: Printer Setting, Optional Settings, Font Substitution, Utility.
enum { PAGE_PRINTER = 0, PAGE_OPTIONS = 1, PAGE_FONTS = 2 };

class DevicePages : public SheetFixture500 {
protected:
    void SetUp() override
    {
        SheetFixture500::SetUp();
        DelvoSetScreenFonts(kFaces, sizeof kFaces / sizeof kFaces[0]);
    }
    void TearDown() override
    {
        DelvoSetIdleHook(nullptr, nullptr);
        DelvoSetScreenFonts(nullptr, 0);
        SheetFixture500::TearDown();
    }

    // Opens the device sheet of a printer and runs the steps, each when the
    // sheet waits for input; the last presses OK (or what `button` says).
    BOOL runSheet(const std::string& printer, std::vector<Step> steps, int button = PSBTN_OK, DWORD flags = 0)
    {
        startSteps(std::move(steps), button);
        DEVICEPROPERTYHEADER h = {};
        h.cbSize = sizeof h;
        h.hPrinter = open(printer);
        h.Flags = WORD(flags);
        DWORD result = 0;
        NVCallCommonPropertySheet(nullptr, DrvDevicePropertySheets, (LPARAM)&h, &result);
        endSteps();
        return result != 0;
    }
    static void pickLine(HWND page, int id, int row)
    {
        SendDlgItemMessageW(page, id, LB_SETCURSEL, row, 0);
        SendMessageW(page, WM_COMMAND, MAKELONG(id, LBN_SELCHANGE), (LPARAM)GetDlgItem(page, id));
    }
    static std::string line(HWND page, int id, int row)
    {
        WCHAR buf[300] = {};
        SendDlgItemMessageW(page, id, LB_GETTEXT, row, (LPARAM)buf);
        return narrow(buf);
    }
    static std::string comboText(HWND page, int id, int row)
    {
        WCHAR buf[300] = {};
        SendDlgItemMessageW(page, id, CB_GETLBTEXT, row, (LPARAM)buf);
        return narrow(buf);
    }
    static std::string text(HWND page, int id)
    {
        WCHAR buf[300] = {};
        GetDlgItemTextW(page, id, buf, 300);
        return narrow(buf);
    }
    static std::string narrow(const WCHAR* w)
    {
        std::string s;
        for (; *w; ++w)
            s += char(*w);
        return s;
    }
    static int count(HWND page, int id, bool combo = false)
    {
        return (int)SendDlgItemMessageW(page, id, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
    }
    static bool enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)); }
    static bool visible(HWND page, int id) { return GetDlgItem(page, id) && IsWindowVisible(GetDlgItem(page, id)); }

    DeviceProperty500 storedProperty(const std::string& printer)
    {
        DeviceProperty500 p = {};
        EXPECT_EQ(NVReadPrinterData(open(printer), NV500_PROPERTY_VALUE, &p), 0);
        return p;
    }
    // The stored substitution table: count (-1 when none) and entries as "face=font".
    std::pair<long, std::vector<std::string>> storedTable(const std::string& printer)
    {
        HANDLE h = open(printer);
        DWORD type = 0, count = 0, needed = 0;
        if (GetPrinterDataW(h, (LPWSTR)u"NVNumberTTSTable", &type, (LPBYTE)&count, 4, &needed) != ERROR_SUCCESS)
            return {-1, {}};
        std::vector<BYTE> t(128u * count + 1);
        GetPrinterDataW(h, (LPWSTR)u"NVTTSTable", &type, t.data(), DWORD(t.size()), &needed);
        std::vector<std::string> out;
        for (DWORD i = 0; i < count; ++i)
            out.push_back(narrow((const WCHAR*)&t[128 * i]) + "=" + narrow((const WCHAR*)&t[128 * i + 64]));
        return {long(count), out};
    }

    static const DelvoFontFace kFaces[5];
};

// The system's faces: a TrueType face named like a device font, two others,
// a vertical-writing face and a raster face (neither listed).
const DelvoFontFace DevicePages::kFaces[5] = {
    {"Arial", TRUETYPE_FONTTYPE},        {"@Arial", TRUETYPE_FONTTYPE}, {"Courier SWC", TRUETYPE_FONTTYPE},
    {"Small Fonts", RASTER_FONTTYPE},    {"Times New Roman", TRUETYPE_FONTTYPE},
};

TEST_F(DevicePages, PrinterSettingAssignsPapersToSlots)
{
    const DeviceProperty500 before = defProperty(1);
    ASSERT_GT(WORD(before.dpSourceSlotCount), 0);
    std::string assigned;
    runSheet("W1", {[&](HWND sheet) {
                 HWND p = page(sheet, PAGE_PRINTER);
                 ASSERT_NE(p, nullptr);
                 EXPECT_EQ(count(p, NV500_PS_SLOTS), WORD(before.dpSourceSlotCount));
                 EXPECT_EQ(GetDlgItem(p, NV500_PS_UNUSED), nullptr) << "11007 is destroyed";
                 EXPECT_EQ(comboText(p, NV500_PS_PAPERS, 0), "No Assignment");
                 // The default source's slot is shown and selected.
                 EXPECT_GE(SendDlgItemMessageW(p, NV500_PS_SLOTS, LB_GETCURSEL, 0, 0), 0);
                 EXPECT_FALSE(text(p, NV500_PS_SOURCE).empty());
                 // Slot 0 gets the second combo entry, then slot 1 none.
                 pickLine(p, NV500_PS_SLOTS, 0);
                 pick(p, NV500_PS_PAPERS, 2);
                 assigned = comboText(p, NV500_PS_PAPERS, 2);
                 EXPECT_NE(line(p, NV500_PS_SLOTS, 0).find("\t" + assigned), std::string::npos);
                 if (before.dpSourceSlotCount > 1) {
                     pickLine(p, NV500_PS_SLOTS, 1);
                     pick(p, NV500_PS_PAPERS, 0);
                 }
             }});
    const DeviceProperty500 after = storedProperty("W1");
    NVSourceSlot500 s0, s1;
    std::memcpy(&s0, &after.dpSourceSlots[0], sizeof s0);
    std::memcpy(&s1, &after.dpSourceSlots[1], sizeof s1);
    EXPECT_EQ(narrow(s0.szPaperName), assigned);
    EXPECT_EQ(s0.wPaper, NVFindPaperByName(paperList(1), s0.szPaperName));
    EXPECT_NE(s0.wPaper, 0);
    if (before.dpSourceSlotCount > 1) {
        EXPECT_EQ(s1.wPaper, 0);
        EXPECT_EQ(narrow(s1.szPaperName), "No Assignment");
    }
}

TEST_F(DevicePages, PrinterSettingWithoutRightsOnlyShows)
{
    runSheet("W1",
             {[&](HWND sheet) {
                 HWND p = page(sheet, PAGE_PRINTER);
                 EXPECT_FALSE(enabled(p, NV500_PS_PAPERS));
                 EXPECT_GT(count(p, NV500_PS_SLOTS), 0);
                 HWND f = page(sheet, PAGE_FONTS);
                 EXPECT_FALSE(enabled(f, NV500_FS_FONTS));
                 EXPECT_FALSE(enabled(f, NV500_FS_DEFAULT));
             }},
             PSBTN_CANCEL, DPS_NOPERMISSION);
}

TEST_F(DevicePages, FontSubstitutionListsTrueTypeFacesAndWritesTheTable)
{
    // The model's table names no face of this system: nothing substituted
    // but Courier SWC, which the printer has itself.
    runSheet("W1", {[&](HWND sheet) {
                 HWND f = page(sheet, PAGE_FONTS);
                 ASSERT_EQ(count(f, NV500_FS_LIST), 3) << "TrueType faces only, no '@' face";
                 EXPECT_EQ(line(f, NV500_FS_LIST, 0), "Arial\t(No substitution)");
                 EXPECT_EQ(line(f, NV500_FS_LIST, 1), "Courier SWC\tCourier SWC");
                 pickLine(f, NV500_FS_LIST, 1);
                 EXPECT_FALSE(enabled(f, NV500_FS_FONTS)) << "a face the printer has cannot be changed";
                 pickLine(f, NV500_FS_LIST, 2);
                 EXPECT_TRUE(enabled(f, NV500_FS_FONTS));
                 EXPECT_EQ(text(f, NV500_FS_FACE), "Times New Roman");
                 const int dutch = (int)SendDlgItemMessageW(f, NV500_FS_FONTS, CB_FINDSTRINGEXACT, WPARAM(-1),
                                                            (LPARAM)u"Dutch801 SWM");
                 ASSERT_GT(dutch, 0);
                 pick(f, NV500_FS_FONTS, dutch);
                 EXPECT_EQ(line(f, NV500_FS_LIST, 2), "Times New Roman\tDutch801 SWM");
             }});
    auto [n, entries] = storedTable("W1");
    EXPECT_EQ(n, 2);
    EXPECT_EQ(entries, (std::vector<std::string>{"Courier SWC=Courier SWC", "Times New Roman=Dutch801 SWM"}));

    // Unchanged: OK leaves the stored table as it was.
    runSheet("W1", {});
    EXPECT_EQ(storedTable("W1").second,
              (std::vector<std::string>{"Courier SWC=Courier SWC", "Times New Roman=Dutch801 SWM"}));

    // On a system without Courier SWC every line can be set to none: a count
    // of 0 and an empty table are written.
    const DelvoFontFace two[] = {{"Arial", TRUETYPE_FONTTYPE}, {"Times New Roman", TRUETYPE_FONTTYPE}};
    DelvoSetScreenFonts(two, 2);
    runSheet("W1", {[&](HWND sheet) {
                 HWND f = page(sheet, PAGE_FONTS);
                 ASSERT_EQ(count(f, NV500_FS_LIST), 2);
                 EXPECT_EQ(line(f, NV500_FS_LIST, 1), "Times New Roman\tDutch801 SWM");
                 pickLine(f, NV500_FS_LIST, 1);
                 pick(f, NV500_FS_FONTS, 0);
             }});
    auto [none, noEntries] = storedTable("W1");
    EXPECT_EQ(none, 0);
    DWORD type = 0, needed = 99;
    BYTE byte;
    EXPECT_EQ(GetPrinterDataW(open("W1"), (LPWSTR)u"NVTTSTable", &type, &byte, 1, &needed), 0u);
    EXPECT_EQ(needed, 0u);
}

TEST_F(DevicePages, FontSubstitutionDefaultThenApply)
{
    // A stored table of one pair; Default brings the model's table back.
    std::vector<BYTE> one(128, 0);
    const char16_t face[] = u"Arial", font[] = u"Dutch801 SWM";
    std::memcpy(one.data(), face, sizeof face);
    std::memcpy(one.data() + 64, font, sizeof font);
    HANDLE h = open("W1");
    ASSERT_EQ(SetPrinterDataW(h, (LPWSTR)u"NVTTSTable", REG_BINARY, one.data(), 128), 0u);
    const DWORD n1 = 1;
    ASSERT_EQ(SetPrinterDataW(h, (LPWSTR)u"NVNumberTTSTable", REG_DWORD, (LPBYTE)&n1, 4), 0u);
    runSheet("W1", {[&](HWND sheet) {
                 HWND f = page(sheet, PAGE_FONTS);
                 EXPECT_EQ(line(f, NV500_FS_LIST, 0), "Arial\tDutch801 SWM");
                 click(f, NV500_FS_DEFAULT);
                 EXPECT_EQ(SendDlgItemMessageW(f, NV500_FS_LIST, LB_GETCURSEL, 0, 0), 0);
             }});
    // What Default showed is what was written (the faces the model's table names on this system).
    auto [n, entries] = storedTable("W1");
    ASSERT_GE(n, 1);
    EXPECT_EQ(entries[0], "Courier SWC=Courier SWC");
    for (const std::string& e : entries)
        EXPECT_NE(e, "Arial=Dutch801 SWM");
}

TEST_F(DevicePages, OptionalSettingsListAndRadios)
{
    runSheet("W2", {[&](HWND sheet) {
                 HWND o = page(sheet, PAGE_OPTIONS);
                 // No usable channel: the automatic radio is disabled, the manual one checked.
                 EXPECT_FALSE(enabled(o, NV500_DO_AUTO));
                 EXPECT_EQ(IsDlgButtonChecked(o, NV500_DO_MANUAL), BST_CHECKED);
                 EXPECT_TRUE(enabled(o, NV500_DO_SETTINGS));
                 // The list: memory, cards, feeders, output units (B has them), duplex unit, hard disk.
                 std::vector<std::string> lines;
                 for (int i = 0; i < count(o, NV500_DO_LIST); ++i)
                     lines.push_back(line(o, NV500_DO_LIST, i));
                 ASSERT_GE(lines.size(), 10u);
                 EXPECT_EQ(lines[0], "Installed memory");
                 EXPECT_EQ(lines[2], "Font cards");
                 EXPECT_NE(std::find(lines.begin(), lines.end(), "Output options"), lines.end());
                 EXPECT_NE(std::find(lines.begin(), lines.end(), "Duplex unit"), lines.end());
                 EXPECT_NE(std::find(lines.begin(), lines.end(), "Hard disk"), lines.end());
                 // The status-sheet button stays (B offers it); the panel button by the model.
                 EXPECT_NE(GetDlgItem(o, NV500_DO_STATUS), nullptr);
             }});
    // Delvo-A: no output units heading, no status sheet.
    runSheet("W1", {[&](HWND sheet) {
                 HWND o = page(sheet, PAGE_OPTIONS);
                 for (int i = 0; i < count(o, NV500_DO_LIST); ++i)
                     EXPECT_NE(line(o, NV500_DO_LIST, i), "Output options");
                 EXPECT_EQ(GetDlgItem(o, NV500_DO_STATUS), nullptr);
             }},
             PSBTN_CANCEL);
}

TEST_F(DevicePages, OptionalSettingsApplyStoresTheTemporaryFolder)
{
    // The context's temporary-folder text is stored at Apply.
    NVUiContext500* c = context("W5", NV500_CREATE_DEVICE);
    ASSERT_NE(c, nullptr);
    std::strcpy(c->tempFolder, "C:\\Spool Temp");
    HWND page = CreateDialogParamW((HINSTANCE)c->uiResourceModule, MAKEINTRESOURCEW(1101), nullptr, nullptr, 0);
    // The page procedure on a window of the page's template, as the sheet would create it.
    if (page)
        DestroyWindow(page);
    PROPSHEETPAGEW psp = {};
    psp.lParam = (LPARAM)c;
    HWND p = CreateDialogParamW((HINSTANCE)c->uiResourceModule, MAKEINTRESOURCEW(1101), nullptr, fnDevOptionPage,
                                (LPARAM)&psp);
    ASSERT_NE(p, nullptr);
    NMHDR apply = {p, 0, UINT(PSN_APPLY)};
    SendMessageW(p, WM_NOTIFY, 0, (LPARAM)&apply);
    EXPECT_EQ(c->deviceSheetKind & 4, 4u);
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\NORVA\\PRINTER\\Norva Delvo-C Advanced", 0, KEY_READ, &k),
              ERROR_SUCCESS);
    char value[300] = {};
    DWORD size = sizeof value, type = 0;
    ASSERT_EQ(RegQueryValueExA(k, "TempFilePath", nullptr, &type, (LPBYTE)value, &size), ERROR_SUCCESS);
    RegCloseKey(k);
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(std::string(value), "C:\\Spool Temp");
    EXPECT_EQ(size, 14u);
    DestroyWindow(p);

    // A machine key the user may not write: the page still applies, nothing is stored.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\NORVA\\PRINTER\\Norva Delvo-C Advanced");
    delvo::registry::DenyKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\NORVA");
    c->deviceSheetKind = 0;
    p = CreateDialogParamW((HINSTANCE)c->uiResourceModule, MAKEINTRESOURCEW(1101), nullptr, fnDevOptionPage,
                           (LPARAM)&psp);
    ASSERT_NE(p, nullptr);
    apply.hwndFrom = p;
    SendMessageW(p, WM_NOTIFY, 0, (LPARAM)&apply);
    EXPECT_EQ(GetWindowLongPtrW(p, DWLP_MSGRESULT), PSNRET_NOERROR);
    EXPECT_EQ(c->deviceSheetKind & 4, 4u);
    delvo::registry::ClearDeniedKeys();
    EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\NORVA\\PRINTER\\Norva Delvo-C Advanced", 0, KEY_READ, &k),
              ERROR_SUCCESS);
    DestroyWindow(p);
}

}  // namespace
