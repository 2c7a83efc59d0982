// Processes, the shell's open action, sounds, version resources and the
// administrators check.
//
// Programs are always started without a shell: the program path is taken
// as it is and the rest of a command line is split into an argument list
// by the system's quoting rules. Every start, open and sound is recorded
// (delvo/shell_record.h) so that tests can check what would have happened.
#pragma once
#include "win/types.h"
#include "win/errors.h"
#include "win/base.h"

// ---- processes ------------------------------------------------------------
typedef struct _STARTUPINFOA {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
} STARTUPINFOA, *LPSTARTUPINFOA;
WIN32_LAYOUT_ASSERT(sizeof(STARTUPINFOA) == 68);

typedef struct _PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
} PROCESS_INFORMATION, *LPPROCESS_INFORMATION;

#define STARTF_USESHOWWINDOW 0x00000001
#define CREATE_NEW_CONSOLE 0x00000010
#define CREATE_NO_WINDOW 0x08000000

// lpApplicationName names the program; without it the first word of the
// command line does. The command line's first word is the program's own
// name (argv[0]) and the rest its arguments.
WINBASEAPI BOOL WINAPI CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine,
                                      LPSECURITY_ATTRIBUTES lpProcessAttributes,
                                      LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles,
                                      DWORD dwCreationFlags, LPVOID lpEnvironment, LPCSTR lpCurrentDirectory,
                                      LPSTARTUPINFOA lpStartupInfo, LPPROCESS_INFORMATION lpProcessInformation);
// STILL_ACTIVE while the process runs; its exit code once it has ended.
// hProcess and hThread of a started program both wait for its end.
WINBASEAPI BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
// Above 31 on success; 2 file not found, 0 out of resources, 11 bad format.
WINBASEAPI UINT WINAPI WinExec(LPCSTR lpCmdLine, UINT uCmdShow);
// Opens a document with the shell's default action or starts a program.
// Above 32 on success; 2 file not found, 31 no program for the document.
WINBASEAPI HINSTANCE WINAPI ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters,
                                          LPCSTR lpDirectory, INT nShowCmd);
// The safe form: a program path and an argument list (argv[0] included,
// null-terminated), no command line to split. TRUE when started.
WINBASEAPI BOOL DelvoStartProgram(LPCSTR program, const char* const* argv, LPCSTR directory,
                                  LPDWORD processId);

// ---- sounds ---------------------------------------------------------------
#define SND_SYNC 0x0000
#define SND_ASYNC 0x0001
#define SND_NODEFAULT 0x0002
#define SND_MEMORY 0x0004
#define SND_LOOP 0x0008
#define SND_NOSTOP 0x0010
#define SND_PURGE 0x0040
#define SND_ALIAS 0x00010000
#define SND_FILENAME 0x00020000
#define SND_RESOURCE 0x00040004

// Sounds are recorded, not played: TRUE when the sound file exists (or for
// a stop), FALSE otherwise.
WINBASEAPI BOOL WINAPI PlaySoundA(LPCSTR pszSound, HMODULE hmod, DWORD fdwSound);

// ---- version resources ----------------------------------------------------
typedef struct tagVS_FIXEDFILEINFO {
    DWORD dwSignature;  // 0xFEEF04BD
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;
WIN32_LAYOUT_ASSERT(sizeof(VS_FIXEDFILEINFO) == 52);
#define VS_FFI_SIGNATURE 0xFEEF04BDu
#define VS_VERSION_INFO 1

// The version block is resource 1 of type RT_VERSION of a module file;
// GetFileVersionInfoA needs the full size GetFileVersionInfoSizeA gives.
WINBASEAPI DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle);
WINBASEAPI BOOL WINAPI GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
// "\" the fixed info; "\VarFileInfo\Translation" the language and code page
// pairs; "\StringFileInfo\<lang><cp>\<name>" a string (given as ANSI).
WINBASEAPI BOOL WINAPI VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen);

// ---- identity -------------------------------------------------------------
// Whether the user holds the group of administrators: a setting of the
// platform (DelvoSetAdministrator; environment DELVO_ADMIN=0 or 1; default 1).
WINBASEAPI BOOL WINAPI IsUserAnAdmin(void);
WINBASEAPI void DelvoSetAdministrator(BOOL isAdmin);
