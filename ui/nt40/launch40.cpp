// NT 4.0 build: the launch of the outside status-monitor programs. The
// model's status-monitor generation chooses the program: generation 2 the
// older monitor named in the registry, with the printer's names on its
// command line; generation 3 a program of the newer monitor's information
// library, with the names in a parameter file in the temp folder that the
// program reads (and removes) itself. Nothing waits for a program.
//
// Names go between quotation marks on the line and in the file, so a name
// that could close them or start another line is refused before anything is
// written or started; the program is named as the application and quoted,
// so a blank in its path can never start another program.
#include <cctype>
#include <cstring>
#include <string>
#include "common/devmode.h"
#include "common/helpers.h"
#include "common/sysseam.h"
#include "common/monitor_launch.h"
#include "nt40.h"
#include "sync40.h"
#include "win/shell.h"

namespace {

// Fields of the information library's record: five pointers to names in
// the same block.
enum NsmField { kInfoFile = 0, kMonitor = 1, kPreferences = 2, kStartDocument = 3, kSetup = 4 };

// A name of the record, read only inside the block (the library is outside
// code): "" when the pointer leaves the block or the name is not ended in it.
std::string NsmName(const void* record, int field) {
    if (!record)
        return {};
    const auto* base = (const char*)record;
    const SIZE_T size = GlobalSize((HGLOBAL)record);
    const SIZE_T table = 5 * sizeof(LPCSTR);
    if (size <= table)
        return {};
    LPCSTR p = nullptr;
    std::memcpy(&p, base + SIZE_T(field) * sizeof(LPCSTR), sizeof p);
    if (!p || p < base + table || p >= base + size)
        return {};
    const SIZE_T left = SIZE_T(base + size - p);
    const void* end = std::memchr(p, 0, left);
    return end ? std::string(p, (const char*)end) : std::string();
}

std::string Ansi(LPCWSTR s) {
    if (!s)
        return {};
    LPSTR a = NVUnicodeToMultibyte(s);
    std::string out = a ? a : "";
    if (a)
        GlobalFree(a);
    return out;
}

bool IsFilePort(const std::string& s) {
    static const char kFile[] = "FILE:";
    if (s.size() != 5)
        return false;
    for (size_t i = 0; i < 5; ++i)
        if (std::toupper((unsigned char)s[i]) != kFile[i])
            return false;
    return true;
}

// A new file "NVT....tmp" of the temp folder holding the text (no
// terminator); its name, or "" when it could not be made (nothing left behind).
std::string WriteParameterFile(const std::string& text) {
    CHAR dir[MAX_PATH] = {}, name[MAX_PATH] = {};
    if (!GetTempPathA(MAX_PATH, dir) || !GetTempFileNameA(dir, "NVT", 0, name))
        return {};
    HANDLE h = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DeleteFileA(name);
        return {};
    }
    DWORD written = 0;
    const bool ok = WriteFile(h, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size();
    CloseHandle(h);
    if (!ok) {
        DeleteFileA(name);
        return {};
    }
    return name;
}

// A file of the driver directory (or a folder below it) as a full path; ""
// for a name that would lead out of it (a drive, a root, a ".." step) or
// could not be quoted.
std::string DriverDirPath(const std::string& file) {
    if (file.empty() || file.find(':') != std::string::npos || file[0] == '\\' || file[0] == '/' ||
        !NVLaunchNameSafe(file.c_str()))
        return {};
    for (size_t at = 0; (at = file.find("..", at)) != std::string::npos; ++at) {
        const bool startsStep = at == 0 || file[at - 1] == '\\' || file[at - 1] == '/';
        const bool endsStep = at + 2 == file.size() || file[at + 2] == '\\' || file[at + 2] == '/';
        if (startsStep && endsStep)
            return {};
    }
    LPSTR p = NVMakePrinterDirFullPath(file.c_str());
    std::string out = p ? p : "";
    if (p)
        GlobalFree(p);
    return out;
}

}  // namespace

void* NVBIDIExistNVW3(LPCSTR printerName, LPCSTR driverName) {
    if (!printerName)
        return nullptr;
    HMODULE lib = NVLoadLibrary("N_SEST32.DLL", 1);
    if (!lib)
        return nullptr;
    typedef int (*GetInfoProc)(LPCSTR, LPCSTR, int, void*, DWORD, DWORD*);
    auto getInfo = NVBindProc<GetInfoProc>(lib, "NSM_GetInfo");
    void* record = nullptr;
    DWORD needed = 0;
    if (getInfo) {
        getInfo(printerName, driverName, 1, nullptr, 0, &needed);
        if (needed) {
            record = GlobalAlloc(GPTR, needed);
            DWORD size = needed;
            if (record && getInfo(printerName, driverName, 1, record, needed, &size) != 1) {
                GlobalFree(record);
                record = nullptr;
            }
        }
    }
    NVFreeLibrary(lib);
    return record;
}

BOOL _GetDeviceName(HANDLE hPrinter, LPCWSTR outputName, NVLaunchNames* names) {
    if (!names)
        return FALSE;
    PRINTER_INFO_2W* info = NVGetPrinterInfo2(hPrinter);
    if (!info)
        return FALSE;
    names->printer = Ansi(info->pPrinterName);
    names->driver = Ansi(info->pDriverName);
    names->port = Ansi(info->pPortName);
    NVSysFree(info);
    names->model = NVModelWord(names->driver.c_str());
    // A document printed to a file (any output that is no port name, which
    // ends in a colon) goes to the port the monitor knows as FILE:.
    const std::string output = Ansi(outputName);
    if (!output.empty() && (output.back() != ':' || IsFilePort(output)))
        names->port = "FILE:";
    return TRUE;
}

BOOL _ExecuteCommand(LPCSTR program, LPCSTR arguments) {
    return NVStartQuotedProgram(program, arguments, -1, nullptr);
}

BOOL _ExecuteNVW2(const NVLaunchNames& names) {
    CHAR program[MAX_PATH] = {};
    if (!NVBidiGetNVW2Program(program) || !NVLaunchNameSafe(names.printer.c_str()) ||
        !NVLaunchNameSafe(names.port.c_str()) || !NVLaunchNameSafe(names.model.c_str()))
        return FALSE;
    const std::string args =
        "/P \"" + names.printer + "\" /O \"" + names.port + "\" /M \"" + names.model + "\"";
    return _ExecuteCommand(program, args.c_str());
}

BOOL _ExecuteNVW3(const NVLaunchNames& names, const NVModelInfo*, int mode) {
    if (mode < 1 || mode > 6)
        return FALSE;
    std::string programName = "NVUPDATE.EXE", text;
    if (mode != 6) {
        void* record = NVBIDIExistNVW3(names.printer.c_str(), names.driver.c_str());
        if (!record)
            return TRUE;   // the monitor does not serve this printer: nothing to start
        static const NsmField kProgram[] = {kSetup, kSetup, kSetup, kMonitor, kPreferences, kStartDocument};
        programName = NsmName(record, kProgram[mode]);
        const std::string info = NsmName(record, kInfoFile);
        GlobalFree(record);
        if (mode <= 2) {
            const std::string infoPath = DriverDirPath(info);
            if (infoPath.empty() || !NVLaunchNameSafe(infoPath.c_str()))
                return FALSE;
            text = "/I:\"" + infoPath + "\"\r\n" + (mode == 2 ? "/NP\r\n" : "");
        } else {
            for (const std::string* s : {&names.printer, &names.driver, &names.port, &names.model})
                if (!NVLaunchNameSafe(s->c_str()))
                    return FALSE;
            text = "/P \"" + names.printer + "\"\r\n/D \"" + names.driver + "\"\r\n/O \"" + names.port +
                   "\"\r\n/M \"" + names.model + "\"\r\n";
        }
    } else if (!NVLaunchNameSafe(names.printer.c_str())) {
        return FALSE;
    }
    const std::string program = DriverDirPath(programName);
    if (program.empty() || !NVLaunchNameSafe(program.c_str()))
        return FALSE;
    if (mode == 6)
        return _ExecuteCommand(program.c_str(), ("/P\"" + names.printer + "\" /S").c_str());
    const std::string file = WriteParameterFile(text);
    if (file.empty())
        return FALSE;
    const std::string args = (mode <= 2 ? "/F:\"" : "/F \"") + file + "\"";
    if (_ExecuteCommand(program.c_str(), args.c_str()))
        return TRUE;   // the file stays for the program
    // The program never started: nobody will read the file.
    DeleteFileA(file.c_str());
    return FALSE;
}

BOOL NVBIDIExecute(HANDLE hPrinter, LPCWSTR outputName, int mode) {
    NVModelInfo* model = GetLogPrinter(hPrinter, nullptr);
    if (!model)
        return FALSE;
    NVLaunchNames names;
    BOOL rc = FALSE;
    if (_GetDeviceName(hPrinter, outputName, &names)) {
        switch (model->wOptDetectLevel) {
        case 2: rc = _ExecuteNVW2(names); break;   // the same command for every mode
        case 3: rc = _ExecuteNVW3(names, model, mode); break;
        default: rc = TRUE; break;   // no monitor: nothing to start
        }
    }
    GlobalFree(model);
    return rc;
}

BOOL _NVWSetInitialiMonitor(HANDLE hPrinter, LPCWSTR printerName) {
    NVDeviceProperty prop = {};
    if (!NVGetPrinterData(hPrinter, &prop) || !printerName)
        return FALSE;
    const std::string name = Ansi(printerName);
    if (name.empty())
        return FALSE;
    if (void* record = NVBIDIExistNVW3(name.c_str(), nullptr)) {
        // Found: the installed options are taken from the printer.
        prop.Flags = WORD((prop.Flags | NVPROP_FLAG_MONITOR3_FOUND) & ~NVPROP_FLAG_MANUAL_OPTIONS);
        GlobalFree(record);
    } else {
        prop.Flags |= NVPROP_FLAG_MANUAL_OPTIONS;
    }
    return NVSetPrinterData(hPrinter, &prop);
}
