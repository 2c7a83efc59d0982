// The NT 4.0 build of the driver user interface (ui40): the ui351 sources in
// the NT 4.0 generation plus what only this build has -- sheets through the
// common property-sheet host, document and printer events, the upgrade of a
// printer's settings, devmode conversion between the generations, the
// per-user mailbox settings, the status-monitor launch and the Utility pages.
#pragma once
#include <string>
#include <windows.h>
#include "uidata.h"
#include "win/compstui.h"
#include "win/driverui.h"
#include "common/mailbox_user.h"

// True in the NT 4.0 build (the library selected the NT 4.0 generation).
inline bool NVIsNT40Build() { return NVGen().specVersion == 0x401; }

// The model's no-Utility flag (wModelFlags1): no Utility page, no
// status-monitor set-up on the printer sheet.
#define NV_MODEL_NO_UTILITY 0x2000
// wModelFlags2: the model supports a mailbox unit.
#define NV_MODEL_MAILBOX 0x0001
// wModelFlags3: the application-compatibility value is wanted.
#define NV_MODEL_ACC_PATH 0x0001
// Record kind of the advanced document sheet.
#define NV_UI_KIND_ADVANCED 3
// The NT 4.0 devmode's size.
#define NV_DEVMODE40_SIZE 1348
#define NV_DEVMODE351_SIZE 1316
// The NT 4.0 spool-side library named in the printer data.
#define NV_SPL40_VALUE u"SPLUserModePrinterDriver"
#define NV_SPL40_FILE u"spl40.DLL"

// ---- sheets through the host ------------------------------------------------------------
extern "C" {
LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam);
LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam);
BOOL WINAPI DevQueryPrintEx(void* info);
}
// What the host reports, or -1 when it cannot be loaded.
LONG CallComPstUI(HWND hWnd, PFNPROPSHEETUI callback, LPARAM param, DWORD* result);
int NVDocumentProperties40(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pdmOutput,
                           const DEVMODEW* pdmInput, DWORD fMode);
LONG SimpleDocumentProperties(DOCUMENTPROPERTYHEADER* header);
BOOL PrinterProperties40(HWND hWnd, HANDLE hPrinter);

// ---- events and upgrade ----------------------------------------------------------------
extern "C" {
int WINAPI DrvDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, void* pvIn, ULONG cbOut, void* pvOut);
BOOL WINAPI DrvPrinterEvent(LPWSTR pPrinterName, int event, DWORD flags, LPARAM lParam);
BOOL WINAPI DrvUpgradePrinter(DWORD level, LPBYTE info);
}
BOOL UpgradePrinterProperties(HANDLE hPrinter);
// The application-compatibility value of the running program: 1 for a
// listed program, -1 inside the spooler, else 0.
DWORD NVACCNeedChangePathParm();
// The running program's original file name and product version from its
// version information (out of 260 and 100 bytes, terminated); 1 when a
// version was found.
BOOL _GetInformation(LPSTR name260, LPSTR version100);
// The fallback searches of the version block turned into 8-bit text
// (`length` bytes): 1 found (copied terminated into out, at most outSize - 1
// characters), 0 not.
BOOL _GetOriginalFilename(const BYTE* block, LPSTR out, DWORD length, DWORD outSize = 260);
BOOL _GetProductVersion(const BYTE* block, LPSTR out, DWORD length, DWORD outSize = 100);
BOOL _TagDataMerge();
// A devmode copy for the graphics system (pre-events): 1348 zero-filled
// bytes with dmSize + dmDriverExtra of the caller's devmode (at most 1348)
// copied in, the compatibility value written when the model wants it and
// the copy is a current NT 4.0 devmode with the mark. None on no memory.
DEVMODEW* NVMakeEventDevmode(const DEVMODEW* in, const NVModelInfo* model);

// ---- conversion ------------------------------------------------------------------------
extern "C" BOOL WINAPI DrvConvertDevMode(LPWSTR pPrinterName, DEVMODEW* pdmIn, DEVMODEW* pdmOut, LONG* pcbNeeded,
                                         DWORD fMode);
DWORD NVConvertDevmodeTo351(DEVMODEW* out, const DEVMODEW* in);
DWORD NVConvertDevmodeTo400(DEVMODEW* out, const DEVMODEW* in);

// ---- per-user mailbox settings ---------------------------------------------------------
// The document sheet's mask from the per-user settings (old number first).
DWORD NVMailboxMaskFromUser(HANDLE hPrinter, const NVDeviceProperty* prop);
int NVMemcmp(const void* a, const void* b, DWORD n);
int NVStrncmp(LPCSTR a, LPCSTR b, DWORD n);
LONG NVatol(LPCSTR text);
int NVIsDigit(int c);

// ---- status-monitor launch and Utility pages -------------------------------------------
// The names a launch hands the monitor programs: the printer's name, its
// driver's, the port (FILE: for a document printed to a file) and the
// model word of the driver name.
struct NVLaunchNames {
    std::string printer, driver, port, model;
};
// Launch modes: 1 printer initialised, 2 connection added, 3 monitor
// button, 4 preferences button, 5 start of a document, 6 the update
// program after mode 1. 1 when a program was started, or when the model has
// no monitor or the generation-3 monitor does not serve the printer; 0 on
// failure (a refused name, a program that did not start).
BOOL NVBIDIExecute(HANDLE hPrinter, LPCWSTR outputName, int mode);
BOOL _GetDeviceName(HANDLE hPrinter, LPCWSTR outputName, NVLaunchNames* names);
BOOL _ExecuteNVW2(const NVLaunchNames& names);
BOOL _ExecuteNVW3(const NVLaunchNames& names, const NVModelInfo* model, int mode);
BOOL _ExecuteCommand(LPCSTR program, LPCSTR arguments);
// Printer initialised or connected with a generation-3 model: the property
// remembers whether the monitor serves the printer (options from the
// printer) or not (options by hand). 1 when the property was written.
BOOL _NVWSetInitialiMonitor(HANDLE hPrinter, LPCWSTR printerName);
