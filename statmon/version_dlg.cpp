/*
 * Fills the version dialog's labels when it opens. It finds the monitor library and the monitor
 * program through the driver's registry key, and reads each file's product version from its
 * version resource. It reads the statmon.dll module's version from its own file, and the channel
 * version from a registry value. ComponentPath and GetProductVersion are the shared helpers. A
 * lookup that comes back empty leaves its label as the dialog template has it.
 */
#include "version_dlg.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "app.h"
#include "regkey.h"
#include "win/shell.h"

namespace statmon {

IMPLEMENT_DYNAMIC(CVersionDlg, CDialog)

namespace {

// Looks up the file's path in the driver key's value named `value`. When that is empty, it joins
// the key's InstallPath (or "." when that is empty too) with fileName, e.g. InstallPath C:\X gives
// C:\X\N_SMON03.DLL. The path is returned only if it names an existing file, not a directory;
// otherwise the result is empty, which GetProductVersion treats as not found.
std::string ComponentPath(const char* value, const char* fileName) {
    // An empty driver key path only raises a notice; the lookup still goes on after it.
    if (App().driverKeyPath.empty()) MessageBoxA(GetActiveWindow(), kNoCommonKeyNotice, "", MB_OK);
    CRegistryKey driver(HKEY_LOCAL_MACHINE, App().driverKeyPath);
    std::string path = driver.IsOpen() ? driver.QueryString(value, "", 256) : "";
    if (path.empty()) {
        std::string folder = driver.IsOpen() ? driver.QueryString("InstallPath", "", 256) : "";
        path = (folder.empty() ? std::string(".") : folder) + "\\" + fileName;
    }
    DWORD attrs = GetFileAttributesA(path.c_str());
    return attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_DIRECTORY) ? "" : path;
}

}  // namespace

std::string CVersionDlg::MonitorLibraryPath() { return ComponentPath("N_SMON", "N_SMON03.DLL"); }
std::string CVersionDlg::MonitorProgramPath() { return ComponentPath("N_SRCV", "N_SRCV03.EXE"); }

// Reads the first translation pair (language word, code page word) and builds the StringFileInfo
// path from it, e.g. 0409 and 04B0 give \StringFileInfo\040904B0\ProductVersion.
int CVersionDlg::GetProductVersion(const std::string& file, std::string* out) {
    out->clear();
    if (file.empty()) return 0;
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(file.c_str(), &handle);
    if (size == 0) return 0;
    std::vector<uint8_t> block(size);
    if (!GetFileVersionInfoA(file.c_str(), handle, size, block.data())) return 0;
    void* p = nullptr;
    UINT len = 0;
    // len counts bytes; fewer than 4 means there is no full language and code page pair to read.
    if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &p, &len) || len < 4) return 0;
    const auto* words = static_cast<const uint16_t*>(p);
    char sub[64];
    std::snprintf(sub, sizeof sub, "%s%04X%04X\\ProductVersion", "\\StringFileInfo\\", words[0], words[1]);
    if (!VerQueryValueA(block.data(), sub, &p, &len) || !p || len == 0) return 0;
    // The value's length may include its terminating NUL, so strnlen trims the copy to the text
    // itself.
    out->assign(static_cast<const char*>(p), strnlen(static_cast<const char*>(p), len));
    return out->empty() ? 0 : 1;
}

BOOL CVersionDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    std::string version;
    if (GetProductVersion(MonitorLibraryPath(), &version)) SetDlgItemText(290, ("Ver. " + version).c_str());
    char own[MAX_PATH] = "";
    GetModuleFileNameA(GetModuleHandleA("statmon.dll"), own, sizeof own);
    if (GetProductVersion(own, &version)) SetDlgItemText(291, ("Ver. " + version).c_str());
    CRegistryKey info(HKEY_LOCAL_MACHINE, "software\\Norva\\VODARInfo");
    std::string channel = info.IsOpen() ? info.QueryString("VODARVersion", "", 256) : "";
    // Falls back to the Version value when VODARVersion is missing or empty.
    if (channel.empty() && info.IsOpen()) channel = info.QueryString("Version", "", 256);
    if (!channel.empty()) SetDlgItemText(292, ("Ver. " + channel).c_str());
    if (GetProductVersion(MonitorProgramPath(), &version)) SetDlgItemText(293, ("Ver. " + version).c_str());
    return TRUE;
}

}  // namespace statmon
