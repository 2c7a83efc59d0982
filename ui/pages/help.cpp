// Context help through the system help viewer, and the device halftone
// dialog of the Printer page.
#include <mutex>
#include <string>
#include "common/helpers.h"
#include "services.h"

namespace {

// Sheets run on several threads at once: the user count and the file last
// opened are kept under one lock.
std::mutex g_helpLock;
// Count of pages that called vHelpInit; the help viewer is told to quit only when the last of them
// leaves.
LONG g_helpUsers = 0;
// Path last handed to WinHelpW; empty means there is nothing to quit.
std::u16string g_helpFile;

// Passed by pointer to the htUI export, so its field order and sizes are what that function reads.
struct DevHTAdjData {
    DWORD DeviceFlags;
    DWORD DeviceXDPI;
    DWORD DeviceYDPI;
    NVDevHTInfo* pDefHTInfo;
    NVDevHTInfo* pAdjHTInfo;
};
typedef LONG (*HTUIDeviceColorAdjustmentProc)(LPSTR, DevHTAdjData*);

}  // namespace

void vHelpInit() {
    std::lock_guard<std::mutex> hold(g_helpLock);
    ++g_helpUsers;
}

// Calls with no users left are ignored, so the count never goes below zero. The file is swapped
// out under the lock and WinHelpW runs after the lock is released, so a later caller finds it
// empty.
void vHelpDone(HWND hWnd) {
    std::u16string quit;
    {
        std::lock_guard<std::mutex> hold(g_helpLock);
        if (g_helpUsers <= 0)
            return;
        if (--g_helpUsers > 0 || g_helpFile.empty())
            return;
        quit.swap(g_helpFile);
    }
    WinHelpW(hWnd, (LPCWSTR)quit.c_str(), HELP_QUIT, 0);
}

LONG NVHelpUsers() {
    std::lock_guard<std::mutex> hold(g_helpLock);
    return g_helpUsers;
}

// Asks once for the size, then fills a LocalAlloc buffer the caller frees with LocalFree; returns
// null when either call fails.
LPWSTR GetDriverDirectory(HANDLE hPrinter) {
    PRINTER_INFO_2W* info = NVGetPrinterInfo2(hPrinter);
    if (!info)
        return nullptr;
    DWORD needed = 0;
    LPWSTR out = nullptr;
    if (!GetPrinterDriverDirectoryW(info->pServerName, nullptr, 1, nullptr, 0, &needed) &&
        GetLastError() == ERROR_INSUFFICIENT_BUFFER && needed) {
        out = (LPWSTR)LocalAlloc(LPTR, needed);
        if (out && !GetPrinterDriverDirectoryW(info->pServerName, nullptr, 1, (LPBYTE)out, needed, &needed)) {
            LocalFree(out);
            out = nullptr;
        }
    }
    GlobalFree(info);
    return out;
}

BOOL vShowHelp(HWND hWnd, UINT command, ULONG_PTR data, HANDLE hPrinter) {
    LPWSTR dir = GetDriverDirectory(hPrinter);
    if (!dir)
        return FALSE;
    std::u16string path(dir);
    LocalFree(dir);
    const bool nt351 = &NVGen() == &kNVGenNT351;
    if (NVLangIsSupport())
        path += nt351 ? u"\\ui351.HLP" : u"\\ui40.HLP";
    else
        path += nt351 ? u"\\ui351e.HLP" : u"\\ui40e.HLP";
    {
        std::lock_guard<std::mutex> hold(g_helpLock);
        // Stored before the viewer opens, so vHelpDone knows which file to quit.
        g_helpFile = path;
    }
    return WinHelpW(hWnd, (LPCWSTR)path.c_str(), command, data);
}

LONG vDoDeviceHTDataUI(UiData* ui, LPCWSTR deviceName, BOOL colorDevice, BOOL permission) {
    HMODULE dll = LoadLibraryA("htUI.dll");
    // Handle values below 33 are taken as failure, which covers null as well.
    if ((UINT_PTR)dll < 33)
        return 0;
    LONG rc = 0;
    if (auto fn = NVBindProc<HTUIDeviceColorAdjustmentProc>(dll, "HTUI_DeviceColorAdjustment")) {
        NVHalftoneState& ht = ui->ht;
        DevHTAdjData data = {};
        data.DeviceFlags = colorDevice ? 1 : 0;
        data.DeviceXDPI = ht.dwResX;
        data.DeviceYDPI = ht.dwResY;
        // Without the right to change printer settings the dialog shows the
        // current information as its default and has nothing to change.
        if (permission) {
            data.pDefHTInfo = &ht.defInfo;
            data.pAdjHTInfo = &ht.curInfo;
        } else {
            data.pDefHTInfo = &ht.curInfo;
            data.pAdjHTInfo = nullptr;
        }
        LPSTR name = NVUnicodeToMultibyte(deviceName ? deviceName : u"");
        rc = fn(name, &data);
        if (name)
            GlobalFree(name);
        // Only a result of 1 or more, with change rights, marks the halftone information changed.
        if (rc >= 1 && permission)
            ht.dwChangeFlags |= NVHT_DEVINFO_CHANGED;
    }
    FreeLibrary(dll);
    return rc;
}
