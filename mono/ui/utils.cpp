// Small services of the pages: programs and the message program, probes of
// the port, the driver directory and the status-monitor library, and the
// per-user mailbox flag.
#include <string>
#include "common/monitor_launch.h"
#include "uimono.h"
#include "win/registry.h"
#include "win/shell.h"
#include "win/user.h"

// The marker word the message program is started with; the spool side
// passes the same word.
const char kNVMessageMarker[8] = "NVDSPMS";

namespace {

// How long the message program's window may take to come and to go. A
// program that never shows it (or never closes it) must not hang the sheet.
const DWORD kMessageWindowWaitMs = 5000;

// False when the handle is null or the exit code cannot be read, so the wait loops in
// NVShowMessageProgram stop at once instead of spinning for their full time.
bool ProcessRunning(HANDLE process)
{
    DWORD code = 0;
    return process && GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
}

} // namespace

// Starts the program without asking for its process handle, so nothing is left open for the caller
// to close.
BOOL NVRunProgram(LPCSTR program, LPCSTR arguments, int show)
{
    return NVStartProgram500(program, arguments, show, nullptr);
}

BOOL NVStartProgram500(LPCSTR program, LPCSTR arguments, int show, HANDLE* process)
{
    return NVStartQuotedProgram(program, arguments, show, process);
}

BOOL NVShowMessageProgram(NVUiContext500* c, int message, int waitFlag)
{
    if (!c)
        return FALSE;
    // The returned path is freed with NVFreeMem on every path, including the one where it came
    // back empty.
    LPSTR path = NVGetMessageProgramPath(c->printer);
    CHAR dataFile[MAX_PATH] = {};
    if (!path || !*path || !NVGetDataFileName(c->printer, dataFile)) {
        NVFreeMem(path);
        return FALSE;
    }
    // Arguments are the marker word, the window title, the message number, the wait flag and the
    // data file name, in that order and separated by spaces.
    CHAR args[MAX_PATH + 64];
    wsprintfA(args, "%s %s %d %d %s", kNVMessageMarker, NV500_MESSAGE_WINDOW, message, waitFlag, dataFile);
    HANDLE process = nullptr;
    const BOOL started = NVStartProgram500(path, args, SW_SHOW, &process);
    NVFreeMem(path);
    if (!started)
        return FALSE;
    // Wait for the window to come and, without the wait flag, to go; both
    // bounded, and over as soon as the program has ended.
    const DWORD start = GetTickCount();
    // The unsigned difference of tick counts stays correct across a wrap of GetTickCount, so each
    // wait ends after about kMessageWindowWaitMs.
    while (!FindWindowA(nullptr, NV500_MESSAGE_WINDOW) && ProcessRunning(process) &&
           GetTickCount() - start < kMessageWindowWaitMs)
        Sleep(1);
    // With the wait flag set, the call returns once the window has appeared and leaves the program
    // running.
    if (!waitFlag) {
        const DWORD gone = GetTickCount();
        while (FindWindowA(nullptr, NV500_MESSAGE_WINDOW) && ProcessRunning(process) &&
               GetTickCount() - gone < kMessageWindowWaitMs)
            Sleep(1);
    }
    // TRUE is returned once the program has started, even if its window never appeared.
    if (process)
        CloseHandle(process);
    return TRUE;
}

int NVCloseMessageProgram(void)
{
    HWND w = FindWindowA(nullptr, NV500_MESSAGE_WINDOW);
    if (!w)
        return 0;
    // SendMessageA returns only after the message program has handled the message.
    SendMessageA(w, WM_USER + 1, 0, 0);
    return 1;
}

BOOL NVIsFilePort(HANDLE printer, BOOL* isFile)
{
    WCHAR port[MAX_PATH] = {};
    if (!NVGetPrinterStringLong(printer, port, NV500_INFO_PORT))
        return FALSE;
    // isFile is written only when the port name was read; on FALSE it is left as the caller set
    // it.
    if (isFile)
        *isFile = NVWStrCompare(port, u"FILE:") == 0;
    return TRUE;
}

BOOL NVCanWriteDriverDir(HANDLE printer)
{
    LPSTR dir = (LPSTR)NVGetDriverDirectory(printer, FALSE);
    if (!dir)
        return FALSE;
    std::string file = std::string(dir) + "nvuser.chk";
    NVFreeMem(dir);
    // Whether the probe file already existed decides whether it is deleted afterwards, so a file
    // the user already had is kept (though CREATE_ALWAYS empties it).
    const bool existed = GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES;
    HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return FALSE;
    CloseHandle(h);
    if (!existed)
        DeleteFileA(file.c_str());
    return TRUE;
}

DWORD NVGetMonitorCallMode(const NVModelInfo500* m)
{
    if (!m)
        return 1;
    // 32 name bytes go into a 33-byte zeroed buffer, so the name is terminated even when all 32
    // are used.
    char name[33] = {};
    NVCopyMem(name, m->miModelName, 32);
    std::string key = std::string("SOFTWARE\\NORVA\\PRINTER\\") + name;
    HKEY h = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return 1;
    DWORD value = 0, type = 0, size = sizeof value;
    const LONG rc = RegQueryValueExA(h, "MONITER_CALL_MODE", nullptr, &type, (LPBYTE)&value, &size);
    RegCloseKey(h);
    // 1 is the default for a null model, a missing key, a failed query or a value that is not 4
    // bytes long.
    return rc == ERROR_SUCCESS && size == 4 ? value : 1;
}

// The caller owns the returned string and frees it with NVFreeMem, as NVQueryMonitorInfo does.
LPSTR NVGetAnsiPrinterName(HANDLE printer)
{
    WCHAR name[MAX_PATH] = {};
    if (!NVGetPrinterStringLong(printer, name, NV500_INFO_PRINTER))
        return nullptr;
    LPSTR ansi = NVWideToAnsi(name);
    return ansi;
}

LPWSTR NVGetMailboxKey(HANDLE printer)
{
    WCHAR name[MAX_PATH] = {};
    CHAR user[257] = {};
    DWORD size = sizeof user;
    if (!NVGetPrinterStringLong(printer, name, NV500_INFO_PRINTER) || !GetUserNameA(user, &size) || !user[0])
        return nullptr;
    std::u16string key = u"Software\\NORVA\\PRINTER\\";
    // Backslashes become commas so a name such as \\srv\p stays one key level, ",,srv,p", under
    // which the user name is a subkey.
    for (const WCHAR* p = name; *p; ++p)
        key += *p == u'\\' ? u',' : *p;
    key += u"\\";
    LPWSTR wuser = NVAnsiToWide(user);
    if (!wuser)
        return nullptr;
    key += (const char16_t*)wuser;
    NVFreeMem(wuser);
    // Size in bytes is two per UTF-16 unit plus the terminator; the caller frees the result with
    // NVFreeMem.
    LPWSTR out = (LPWSTR)NVAllocMem(DWORD(key.size() + 1) * 2);
    if (out)
        NVCopyMem(out, key.c_str(), DWORD(key.size() + 1) * 2);
    return out;
}

LONG NVGetMailboxFlag(HANDLE printer)
{
    LPWSTR key = NVGetMailboxKey(printer);
    if (!key)
        return -1;
    HKEY h = nullptr;
    // -1 stands for no key, no value, or a value that is not 4 bytes long.
    LONG result = -1;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &h) == ERROR_SUCCESS) {
        DWORD value = 0, type = 0, size = sizeof value;
        if (RegQueryValueExW(h, u"MailBoxNoFlag", nullptr, &type, (LPBYTE)&value, &size) == ERROR_SUCCESS &&
            size == 4)
            result = LONG(value);
        RegCloseKey(h);
    }
    NVFreeMem(key);
    return result;
}

BOOL NVSetMailboxFlag(HANDLE printer, DWORD value)
{
    LPWSTR key = NVGetMailboxKey(printer);
    if (!key)
        return FALSE;
    HKEY h = nullptr;
    BOOL ok = FALSE;
    // The per-user key is created when it is missing.
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) == ERROR_SUCCESS) {
        ok = RegSetValueExW(h, u"MailBoxNoFlag", 0, REG_DWORD, (const BYTE*)&value, sizeof value) == ERROR_SUCCESS;
        RegCloseKey(h);
    }
    NVFreeMem(key);
    return ok;
}

BOOL NVQueryMonitorInfo(HANDLE printer, LPCSTR printerName, int selector, BOOL* found, void** record)
{
    // Outputs are cleared first so every early return leaves them FALSE and null.
    if (found)
        *found = FALSE;
    if (record)
        *record = nullptr;
    LPSTR dir = (LPSTR)NVGetDriverDirectory(printer, FALSE);
    if (!dir)
        return FALSE;
    std::string path = std::string(dir) + "N_SEST32.DLL";
    NVFreeMem(dir);
    HMODULE lib = LoadLibraryA(path.c_str());
    if (!lib)
        return FALSE;
    typedef int (*GetInfo)(LPCSTR, int, int, void*, DWORD, DWORD*);
    GetInfo info = reinterpret_cast<GetInfo>(reinterpret_cast<void*>(GetProcAddress(lib, "NSM_GetInfo")));
    LPSTR own = nullptr;
    if (!printerName)
        printerName = own = NVGetAnsiPrinterName(printer);
    BOOL asked = FALSE;
    if (info && printerName) {
        asked = TRUE;
        DWORD size = 0;
        // The first call passes no buffer and only asks for the size; a size of 0 ends the query
        // with found FALSE.
        info(printerName, selector, 1, nullptr, 0, &size);
        if (size) {
            void* block = NVAllocMem(size);
            if (block) {
                const int answer = info(printerName, selector, 1, block, size, &size);
                if (found)
                    *found = answer == 1;
                // Without a record pointer the block is freed here; otherwise the caller owns it,
                // and it stays valid after FreeLibrary because it was allocated here.
                if (record)
                    *record = block;
                else
                    NVFreeMem(block);
            }
        }
    }
    NVFreeMem(own);
    FreeLibrary(lib);
    // TRUE means the function was found and asked, whatever the answer; found tells whether the
    // answer was 1.
    return asked;
}
