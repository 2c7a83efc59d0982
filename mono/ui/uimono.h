// uimono (and uimonoh, the same sources for the high-end class): the
// Windows 2000 driver user interface. One request builds one UI context on
// a private heap and releases it whole at its end; nothing survives between
// requests but the process-wide help counter and tool-tip table.
#pragma once
#include <string>
#include <windows.h>
#include "mono/ui/common/modkeys.h"
#include "mono/ui/common/monolib.h"
#include "win/compstui.h"
#include "win/driverui.h"
#include "win/spool.h"
#include "win/user.h"

// ---- the tag-file store (module kind 23), Windows 2000 calls -------------------------
typedef int (*NV500TagOpen)(HANDLE* out, LPCSTR printer, int langFlag);
typedef void (*NV500TagClose)(HANDLE h);
typedef int (*NV500TagGetSubID)(HANDLE h, WORD* ids, WORD kind);
typedef int (*NV500TagGetSubName)(HANDLE h, WORD id, LPSTR name260, WORD kind);
typedef int (*NV500TagGetSubstance)(HANDLE h, WORD id, void* buffer, DWORD size, WORD kind);
typedef int (*NV500TagSubChange)(HANDLE h, WORD id, const void* record, DWORD size, WORD kind);
typedef int (*NV500TagSubDelete)(HANDLE h, WORD id, WORD kind);
typedef int (*NV500TagSubInsert)(HANDLE h, const void* record, LPCSTR name, DWORD size, WORD kind);
typedef int (*NV500TagMergeDat)(HANDLE h, int mode);
typedef int (*NV500TagVersion)(HANDLE h, DWORD* version);

struct NVTagBinding500 {
    HMODULE module;
    NV500TagGetSubID GetSubID;
    NV500TagGetSubName GetSubName;
    NV500TagGetSubstance GetSubstance;
    NV500TagSubChange SubChange;
    NV500TagSubDelete SubDelete;
    NV500TagSubInsert SubInsert;
    NV500TagOpen OpenTag;
    NV500TagClose CloseTag;
    NV500TagVersion GetVersion;
    NV500TagVersion SetVersion;
    NV500TagMergeDat MergeDat;
};
#define NV500_TAG_KIND_STAMP 1
#define NV500_TAG_KIND_PAPER 3

// User paper record of the tag store (kind 3).
#pragma pack(push, 1)
struct NVUserPaper500 {
    WORD number;        // form index = number + 1000
    WORD width;
    WORD length;
    WORD unused;
    DWORD unit;         // not 0: 0.1 mm; 0: 0.01 inch
};
#pragma pack(pop)
static_assert(sizeof(NVUserPaper500) == 12);

// ---- the form module's entry points (kind 24) ----------------------------------------
struct NVFormBinding500 {
    FARPROC GetFormListNum, GetFormList, FormDetailsDlg, CreateFormDlg, EntryFormEditDlg, DriverFormService,
        SetFormConfirm;
};

// ---- the UI context ---------------------------------------------------------------------
enum : WORD {
    NV500_CREATE_DEVICE = 1,
    NV500_CREATE_DOCUMENT = 2,
    NV500_CREATE_ADVANCED = 3,
    NV500_CREATE_NOUI = 4,
};
#define NV500_CTX_CREATED 0x0001      // set at creation; the output paper dialog's "leaving allowed"
#define NV500_CTX_NOT_FILE_PORT 0x0002
#define NV500_CTX_MONITOR3 0x0004
#define NV500_CTX_DIR_WRITABLE 0x1000  // the setting pages' "byte 621 bit 4"

// A page descriptor: the property-sheet page record with the two header
// strings of the later host (48 bytes in a 32-bit build).
struct NVPageDescriptor500 {
    PROPSHEETPAGEW page;
    LPCWSTR pszHeaderTitle;
    LPCWSTR pszHeaderSubTitle;
};
WIN32_LAYOUT_ASSERT(sizeof(NVPageDescriptor500) == 48);
#define NV500_PAGE_DESCRIPTOR_SIZE 48

struct NVUiContext500 {
    HANDLE heap;
    HMODULE resourceModule;
    HMODULE uiResourceModule;
    HMODULE tagModule;
    HMODULE bidiModule;
    HMODULE stampModule;
    HANDLE sheetHandle;
    PFNCOMPROPSHEET sheetCallback;
    DWORD deviceSheetKind;      // bit 0 Printer Setting, 1 Font substitution, 2 Device Optional Settings
    DWORD documentSheetKind;    // bit 0 Basic, 1 Layout, 2 Document Optional, 3 Overlay, 4 Utility
    WORD createKind;
    DeviceProperty500* deviceProperty;
    Devmode500* devmode;
    Devmode500* savedDevmode;
    NVModelInfo500* modelRecord;
    NVPaperList500* paperList;
    NVPaperList500* savedPaperList;
    NVPaperTable500* paperTable;
    HANDLE printer;
    WCHAR driverName[33];
    DWORD langMatch;
    HANDLE pageBasic, pageLayout, pageDocOptions, pageDocUtility;
    HANDLE pageDeviceOptions, pageDeviceUtility;
    HANDLE imageListLarge, imageListSmall;
    WORD optionChangeFlags;
    WORD pageStaleFlags;
    WORD modelId;
    BYTE* graphicsBackup;
    NVStampMark500* stampBackup;
    HANDLE gdiObject;
    void* workMemory;
    WORD presetKind;
    NVTagBinding500 tag;
    HANDLE tagHandle;
    FARPROC bidi[7];
    DeviceProperty500* detectBuffer;
    void* stampDibOriginal;
    void* stampDib;
    DWORD stampDibSize;
    DWORD stampAspect;
    DWORD stampIsBuiltIn;
    LPWSTR helpFile;
    DWORD mayChange;
    DWORD maxMemory;
    DWORD pageState;
    char tempFolder[292];
    DWORD flags;
    BYTE dialogState[12];
    HANDLE boldFont, italicFont;
    WORD faceIds[4];
    WORD faceVariants;
    HMODULE formModule;
    HANDLE pageOverlay;
    HANDLE pageFontSubst, pagePrinterSetting;
    WORD ttsCount;
    BYTE* ttsTable;             // 128-byte entries
    NVFormBinding500 form;
    DWORD formConfirmed;
    DWORD pageState2;
    WORD optionDialogMode;
    DWORD mailboxFlag;
};

NVUiContext500* NVCreateUiContext(HANDLE printer, const DEVMODEW* incoming, WORD kind, LPCWSTR printerName);
void NVDestroyUiContext(NVUiContext500* ctx);
NVPageDescriptor500* NVMakePageDescriptor(NVUiContext500* ctx, int pageKind);
LONG NVCallCommonPropertySheet(HWND window, PFNPROPSHEETUI sheet, LPARAM lParam, DWORD* result);
BOOL NVBackupWorkData(NVUiContext500* ctx, Devmode500** devmode, NVPaperList500** list);
void NVRestoreWorkData(NVUiContext500* ctx, Devmode500* devmode, NVPaperList500* list, BOOL commit);
// The page procedure of a page kind (1-9); set by the page modules as they come.
extern DLGPROC g_NV500PageProcs[10];
// The apply-state bit of a page (document or device word) and the procedure
// of a page whose own has not come yet.
DWORD NVPageApplyBit(const PROPSHEETPAGEW* page, bool* device);
INT_PTR CALLBACK NVDefaultPageProc500(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
// This library's own module handle (DllInitialize).
HMODULE NVUiMonoModule(void);
void NVUiMonoSetModule(HMODULE module);

// ---- font substitution ------------------------------------------------------------------
// The model's default table widened, in new memory (count x 128 bytes).
BYTE* NVGetDefaultTtsTable(HMODULE resourceModule, HANDLE printer, WORD tableId, WORD* count);

// ---- user papers ----------------------------------------------------------------------------
BOOL NVBindTagStore(NVTagBinding500* binding, HANDLE printer);
HANDLE NVOpenTagStore(NVTagBinding500* binding, HANDLE printer, int langFlag);
void NVCloseTagStore(NVTagBinding500* binding, HANDLE handle);
NVPaperList500* NVMergeUserPapers(HMODULE resourceModule, HANDLE printer, const NVModelInfo500* model,
                                  const NVPaperList500* base, int langFlag);
NVPaperList500* NVRebuildUserPaperList(NVUiContext500* ctx, HANDLE store, NVTagBinding500* binding);
NVPaperList500* NVAddUserPaper(NVUiContext500* ctx, const NVUserPaper500* record, LPCWSTR name);
NVPaperList500* NVDeleteUserPaper(NVUiContext500* ctx, const NVPaperEntry500* entry);
NVPaperList500* NVChangeUserPaper(NVUiContext500* ctx, const NVUserPaper500* record);
BOOL NVIsCustomSizeInRange(const NVModelInfo500* model, const NVUserPaper500* record);

// ---- feature checks and conflicts ------------------------------------------------------------
// 1 when the feature named by kind (1-12) is ruled out for the devmode's effective paper.
int NVFeatureCheck(const NVUiContext500* ctx, const Devmode500* dm, int kind);
WORD NVEffectivePaper(const Devmode500* dm);
#define NV500_CONFLICT_LONG_PAPER 1
#define NV500_CONFLICT_DUPLEX 2
#define NV500_CONFLICT_NUP_DUPLEX 4
BOOL NVCheckSettingConflicts(const NVUiContext500* ctx, const Devmode500* dm, DWORD* flags);
BOOL NVCheckStapleConflict(HWND window, const NVUiContext500* ctx, const Devmode500* dm);

// ---- events -------------------------------------------------------------------------------------
// The client-side key of a printer connection (server without its leading
// backslashes, the printer name after its last backslash).
std::u16string NVConnectionKey(LPCWSTR server, LPCWSTR printer);
BOOL NVWriteDefaultProperty(HANDLE printer);
BOOL NVMergeTagData(HANDLE printer, LPCSTR printerName);

// ---- the status monitor and option detection, served later -----------------------------------
// Starts the status monitor in a launch mode; 0 while the monitor link is not served.
int NVBidiLaunchMonitor(HANDLE printer, int mode, LPCSTR printerName, LPCSTR driverName, LPCSTR port);
// Detects the installed options into the context's device property; 0 while not served.
int NVDetectOptions(NVUiContext500* ctx);
int NVStartDocMonitor(HANDLE printer, LPCWSTR outputName);

// ---- utilities ------------------------------------------------------------------------------------
// Starts a program named as the application and quoted on its command line.
BOOL NVRunProgram(LPCSTR program, LPCSTR arguments, int show);
BOOL NVStartProgram500(LPCSTR program, LPCSTR arguments, int show, HANDLE* process);
// Starts the message program and waits (bounded) for its window.
BOOL NVShowMessageProgram(NVUiContext500* ctx, int message, int waitFlag);
int NVCloseMessageProgram(void);
BOOL NVIsFilePort(HANDLE printer, BOOL* isFile);
BOOL NVCanWriteDriverDir(HANDLE printer);
DWORD NVGetMonitorCallMode(const NVModelInfo500* model);
LPSTR NVGetAnsiPrinterName(HANDLE printer);
LPWSTR NVGetMailboxKey(HANDLE printer);
LONG NVGetMailboxFlag(HANDLE printer);
BOOL NVSetMailboxFlag(HANDLE printer, DWORD value);
BOOL NVQueryMonitorInfo(HANDLE printer, LPCSTR printerName, int selector, BOOL* found, void** record);
// The 7-letter word the message program is started with, for the spool side too.
extern const char kNVMessageMarker[8];
#define NV500_MESSAGE_WINDOW "NORVA"

// ---- help and tool tips ----------------------------------------------------------------------
BOOL NVShowHelp(HWND window, NVUiContext500* ctx, UINT command, ULONG_PTR data);
void NVHelpShown(void);
void NVQuitHelp(HWND window, NVUiContext500* ctx);
LONG NVHelpCounter(void);
BOOL NVToolTipCreate(HWND dialog, NVUiContext500* ctx, WORD slot);
void NVToolTipDestroy(WORD slot);
UINT NVToolTipStringId(int controlId, const NVUiContext500* ctx);
// Answers TTN_GETDISPINFO: the control's string of the UI resource library.
LRESULT NVToolTipGetText(NMTTDISPINFOW* info, const NVUiContext500* ctx);

LONG NVDocumentPropertiesNoUi(PDOCUMENTPROPERTYHEADER header);
LONG NVDocumentPropertiesUi(HWND window, HANDLE printer, LPWSTR device, DEVMODEW* out, DEVMODEW* in, DWORD mode);

// ---- exports --------------------------------------------------------------------------------------
extern "C" {
LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam);
LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam);
LONG WINAPI DrvDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pdmOutput,
                                  DEVMODEW* pdmInput, DWORD fMode);
LONG WINAPI DrvAdvancedDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pdmOutput,
                                          DEVMODEW* pdmInput);
BOOL WINAPI PrinterProperties(HWND hWnd, HANDLE hPrinter);
DWORD WINAPI DrvDeviceCapabilities(HANDLE hPrinter, LPWSTR pDeviceName, WORD iDevCap, void* pvOutput,
                                   DEVMODEW* pdmIn);
int WINAPI DrvDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, void* pvIn, ULONG cbOut, void* pvOut);
BOOL WINAPI DevQueryPrintEx(void* info);
BOOL WINAPI DrvConvertDevMode(LPWSTR pPrinterName, DEVMODEW* pdmIn, DEVMODEW* pdmOut, LONG* pcbNeeded, DWORD fMode);
BOOL WINAPI DrvPrinterEvent(LPWSTR pPrinterName, int DriverEvent, DWORD Flags, LPARAM lParam);
BOOL WINAPI DrvUpgradePrinter(DWORD Level, LPBYTE pDriverUpgradeInfo);
BOOL WINAPI DllInitialize(HINSTANCE module, DWORD reason, LPVOID reserved);
int WINAPI NVFormDrvSupportCapabilities(LPCSTR printer, int mode, WORD* models, WORD* papers);
int WINAPI NVFormPrinterSpec(LPCSTR printer, int mode, WORD modelId, void* out);
int WINAPI NVFormFitMagnification(const void* sizes, const void* second, DWORD type);
int WINAPI NVFormService(int mode, LPCSTR name, LPSTR buffer);
int WINAPI NVFormHelpFile(LPCSTR printer, int secondLanguage, LPSTR out260);
}
WORD NVGetDefaultCodePage(HMODULE resourceModule, WORD modelId, WORD* out);

// ---- small services of the pages --------------------------------------------------------------
// Modal dialog 1214 (2214) with the library's version.
#define NV500_VERSION_TEXT_CONTROL 16402
INT_PTR NVShowVersionDialog(HWND window, NVUiContext500* ctx);
INT_PTR CALLBACK fnVersionDialog(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// Both strings from the UI resources under the language rule; -1 when one is missing.
int NVMessageBox(HWND window, const NVUiContext500* ctx, BOOL firstLanguage, UINT captionId, UINT textId, UINT type);
// String id of the resolution base >> shift (1060-1062, enhanced 1070-1072); 0 for another.
UINT NVResolutionNameId(WORD shift, BOOL enhanced, WORD base);
// Name string id of a paper source (source groups, then feeder units); 0 when unknown.
WORD NVSourceNameId(const NVModelInfo500* model, WORD sourceId);
// The printer paper name (flag set, at most 7 bytes with the NUL) or the
// paper command code (at most 5); length before the NUL in *length; 0 for an unknown id.
BOOL NVGetPaperCode(WORD paperId, const NVPaperTable500* table, LPSTR out, WORD* length, BOOL printerName);
BOOL NVIsPaperIdAllowed(WORD paperId);
BOOL NVExceedsMaxSize(LONG width, LONG length, const NVModelInfo500* model);
WORD NVFindInstalledMailboxUnit(const NVModelInfo500* model, const DeviceProperty500* prop);
BOOL NVHasOutputTray307(const NVModelInfo500* model);
void NVClearImagePageOptions(Devmode500* dm);
// Replaces pvStamp with the store's record of that id; the name answer of the store, or -1.
int NVLoadStampRecord(WORD stampId, NVUiContext500* ctx);
// Shows and enables a dialog's control, or hides and disables it.
void NVShowControl(HWND dialog, int id, BOOL show);
// Centres a window on its parent (never above or left of the screen's origin), one unit larger, shown.
void NVCenterWindow(HWND window);
// A new temporary file (temp path + prefix) open for writing; 1 when the handle is valid.
BOOL NVCreateTempFile(LPSTR name260, LPCSTR prefix, HANDLE* file);
