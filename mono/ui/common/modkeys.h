// The module-key table of the user-interface side: which file plays which
// role (module kind) for a printer, read from section "User Mode Printer
// Driver Information" of the driver's data file. The graphics entry reads
// the same table through these functions; the spool side has a reader and
// key set of its own.
#pragma once
#include <windows.h>

struct NVModelInfo500;

#define NV500_MODULE_SECTION "User Mode Printer Driver Information"
enum : int {
    NVMOD_RESOURCE = 1,
    NVMOD_USERIF = 2,
    NVMOD_IMAGEPAGE = 3,
    NVMOD_JOURNAL = 5,
    NVMOD_COMPRESS = 6,
    NVMOD_OUTPUT = 7,
    NVMOD_UIRESOURCE = 22,
    NVMOD_TAGFILE = 23,
    NVMOD_FORM = 24,
    NVMOD_HELP = 25,
    NVMOD_HELP_SECOND = 26,
    NVMOD_WATFILE = 32,
    NVMOD_MESSAGE = 39,
    NVMOD_UMD = 43,
    NVMOD_TAGDATA = 55,
    NVMOD_KMOUTPUT = 78,
    NVMOD_USERIF_HIGHEND = 82,
    NVMOD_UMD_NT4 = 83,
    NVMOD_UIRESOURCE_HIGHEND = 84,
    NVMOD_STAMPRESOURCE = 85,
};

// The key of a kind; null for a kind without a key on this side.
LPCSTR NVModuleKeyName(int kind);
// 1 and the kind's full path (the data file's folder + the value) in out260;
// 0 for a null buffer, no driver information, a kind without key, or a key
// that is absent or "Error".
BOOL NVGetDriverModulePath(HANDLE printer, int kind, LPSTR out260);
HMODULE NVOpenResourceModule(HANDLE printer);
inline HMODULE NVGetResourceModule(HANDLE printer) { return NVOpenResourceModule(printer); }
void NVCloseModule(HMODULE module);
// Kind 84 on high-end models, else 22 (the other key is never read).
HMODULE NVLoadUiResourceModule(HANDLE printer, const NVModelInfo500* model);
HMODULE NVLoadTagModule(HANDLE printer);
HMODULE NVLoadFormModule(HANDLE printer);
// The system directory's bidirectional channel library; null when missing.
HMODULE NVLoadBidiLibrary(void);
// New 260-byte block: the kind-82 (high-end) or kind-2 path; null when absent.
LPSTR NVGetUiModulePath(HANDLE printer, const NVModelInfo500* model);
// New 260-byte block with the kind-39 path (empty when absent).
LPSTR NVGetMessageProgramPath(HANDLE printer);
// The driver file's directory with its trailing backslash, in a new block
// (UTF-16 with wide, else ANSI); null when the driver information is unreadable.
void* NVGetDriverDirectory(HANDLE printer, BOOL wide);
// Rewrites a path in place as its file name and extension.
void NVStripToFileName(LPSTR path);
// The model's status-monitor generation; 0 when the model cannot be read.
WORD NVGetMonitorKind(HANDLE printer);
// The driver data file's name without its folder.
BOOL NVGetDataFileName(HANDLE printer, LPSTR out260);
