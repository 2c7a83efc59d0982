// The status monitor's launch: the outside monitor programs are started,
// never waited for, with a parameter file of the printer's names (newer
// monitor) or a command line of them (older monitor named in the registry).
// Every name goes between quotation marks, so one that could close them or
// break a line is refused and nothing is started.
#include <string>
#include "dialogs500.h"
#include "win/registry.h"

namespace {

// The name of the NSM_GetInfo record for a kind: 7 the information file,
// 1-5 the programs of the launch modes.
int RecordField(int kind)
{
    switch (kind) {
    case 7: return 0;
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 4:
    case 5: return 4;
    default: return -1;
    }
}

bool CopyOut(const std::string& s, LPSTR out260)
{
    if (s.empty() || s.size() >= MAX_PATH)
        return false;
    NVCopyMem(out260, s.c_str(), DWORD(s.size() + 1));
    return true;
}

std::string DriverDirectory(HANDLE printer)
{
    LPSTR dir = (LPSTR)NVGetDriverDirectory(printer, FALSE);
    std::string s = dir ? dir : "";
    NVFreeMem(dir);
    return s;
}

// Writes the text with its NUL into a new "NVA" file of the temp folder.
bool WriteParameterFile(const std::string& text, LPSTR name260)
{
    HANDLE h = nullptr;
    if (!NVCreateTempFile(name260, "NVA", &h))
        return false;
    DWORD written = 0;
    const DWORD size = DWORD(text.size() + 1);
    const bool ok = WriteFile(h, text.c_str(), size, &written, nullptr) && written == size;
    CloseHandle(h);
    if (!ok)
        DeleteFileA(name260);
    return ok;
}

} // namespace

BOOL NVBidiGetMonitorPath(HANDLE printer, LPCSTR printerName, LPSTR out260, int kind)
{
    if (!out260)
        return FALSE;
    out260[0] = 0;
    if (kind == 6)
        return CopyOut(DriverDirectory(printer) + "nvupdate.exe", out260);
    const int field = RecordField(kind);
    if (field < 0)
        return FALSE;
    BOOL found = FALSE;
    void* record = nullptr;
    if (!NVQueryMonitorInfo(printer, printerName, 0, &found, &record) || !found || !record) {
        NVFreeMem(record);
        return FALSE;
    }
    // Five pointers to names, the names behind them in the same block.
    const LPCSTR name = static_cast<const LPCSTR*>(record)[field];
    std::string value = name ? name : "";
    NVFreeMem(record);
    if (value.empty())
        return FALSE;
    return CopyOut(kind == 7 ? value : DriverDirectory(printer) + value, out260);
}

int NVBidiLaunchNVW2(HANDLE, LPCSTR printerName, LPCSTR driverName, LPCSTR port)
{
    if (!NVLaunchNameSafe(printerName) || !NVLaunchNameSafe(driverName) || !NVLaunchNameSafe(port))
        return 0;
    CHAR program[MAX_PATH];
    if (!NVBidiGetNVW2Program(program))
        return 0;
    const std::string args = std::string("/P \"") + printerName + "\" /O \"" + port + "\" /M \"" +
                             NVModelWord(driverName) + "\"";
    return NVRunProgram(program, args.c_str(), SW_SHOW) ? 1 : 0;
}

int NVBidiLaunchMonitor(HANDLE printer, int mode, LPCSTR printerName, LPCSTR driverName, LPCSTR port)
{
    if (NVGetMonitorKind(printer) == 2)
        return NVBidiLaunchNVW2(printer, printerName, driverName, port);
    if (mode < 1 || mode > 6)
        return 0;
    CHAR program[MAX_PATH];
    if (!NVBidiGetMonitorPath(printer, printerName, program, mode))
        return 0;
    std::string text;
    if (mode <= 3) {
        if (!NVLaunchNameSafe(printerName) || !NVLaunchNameSafe(driverName) || !NVLaunchNameSafe(port))
            return 0;
        text = std::string("/P \"") + printerName + "\"\n/D \"" + driverName + "\"\n/O \"" + port + "\"\n/M \"" +
               NVModelWord(driverName) + "\"\n";
    } else if (mode <= 5) {
        CHAR info[MAX_PATH];
        if (!NVBidiGetMonitorPath(printer, printerName, info, 7) || !NVLaunchNameSafe(info))
            return 0;
        text = std::string("/I:\"") + info + "\"\n" + (mode == 5 ? "/NP" : "");
    } else {
        LPSTR name = NVGetAnsiPrinterName(printer);
        const bool safe = NVLaunchNameSafe(name);
        const std::string args = safe ? std::string("/P\"") + name + "\" /S" : std::string();
        NVFreeMem(name);
        if (!safe)
            return 0;
        return NVRunProgram(program, args.c_str(), SW_SHOW) ? 1 : 0;
    }
    CHAR file[MAX_PATH] = {};
    if (!WriteParameterFile(text, file))
        return 0;
    const std::string args = std::string(mode >= 4 ? "/F:\"" : "/F \"") + file + "\"";
    if (NVRunProgram(program, args.c_str(), SW_SHOW))
        return 1;
    // The program never started: nobody will read the file.
    DeleteFileA(file);
    return 0;
}

int NVStartDocMonitor(HANDLE printer, LPCWSTR outputName)
{
    HMODULE res = NVGetResourceModule(printer);
    NVModelInfo500* m = res ? NVGetModelRecord(printer, res, nullptr) : nullptr;
    int result = 1;
    if (m && m->miMonitorKind == 3 && NVGetMonitorCallMode(m) != 0) {
        WCHAR printerName[MAX_PATH] = {}, driver[MAX_PATH] = {}, port[MAX_PATH] = {};
        if (!NVGetPrinterStringLong(printer, printerName, NV500_INFO_PRINTER) ||
            !NVGetPrinterStringLong(printer, driver, NV500_INFO_DRIVER) ||
            (!outputName && !NVGetPrinterStringLong(printer, port, NV500_INFO_PORT))) {
            result = 0;
        } else {
            LPSTR a = NVWideToAnsi(printerName), b = NVWideToAnsi(driver);
            LPSTR c = NVWideToAnsi(outputName ? outputName : port);
            if (a && b && c)
                NVBidiLaunchMonitor(printer, 3, a, b, c);
            else
                result = 0;
            NVFreeMem(a);
            NVFreeMem(b);
            NVFreeMem(c);
        }
    }
    NVFreeMem(m);
    NVCloseModule(res);
    return result;
}
