// The NT user interface's per-call record (UiData), its constructor and
// destructor, the document-properties entry points and the helpers every
// page and dialog of ui351 shares.
#pragma once
#include <functional>
#include <initializer_list>
#include <windows.h>
#include "common/defaults.h"
#include "common/devmode.h"
#include "common/formbase.h"
#include "common/property.h"
#include "common/resources.h"
#include "win/spool.h"
#include "win/user.h"

#define NV_UI_KIND_PRINTER 1
#define NV_UI_KIND_DOCUMENT 2

// Bound entry points of the tag-file store.
typedef int (*NVTAGOpenTagProc)(HANDLE* out, LPCSTR master, LPCSTR userPattern);
typedef void (*NVTAGCloseTagProc)(HANDLE h);
typedef int (*NVTAGGetSubIDProc)(HANDLE h, WORD* ids, DWORD count, WORD kind);
typedef int (*NVTAGGetSubNameProc)(HANDLE h, WORD id, LPSTR name, DWORD size, WORD kind);
typedef int (*NVTAGGetSubstanceProc)(HANDLE h, WORD id, void* buffer, DWORD size, WORD kind);
typedef int (*NVTAGSubChangeProc)(HANDLE h, WORD id, const void* record, DWORD size, WORD kind);
typedef int (*NVTAGSubDeleteProc)(HANDLE h, WORD id, WORD kind);
typedef int (*NVTAGSubInsertProc)(HANDLE h, const void* record, LPCSTR name, DWORD size, WORD kind);
typedef WORD (*NVTAGGetIDFromNameProc)(HANDLE h, LPCSTR name, WORD kind);
typedef int (*NVTAGMergeDatProc)(HANDLE h, int mode);

// Kinds of records in the tag-file store.
#define NVTAG_KIND_WATERMARK 1
#define NVTAG_KIND_CUSTOMPAPER 3

// A record of kind NVTAG_KIND_CUSTOMPAPER: one saved custom paper size.
#pragma pack(push, 1)
struct NVFreePaperRecord {
    WORD Id;        // 0
    WORD Width;     // 2
    WORD Length;    // 4
    WORD Unused;    // 6
    DWORD Unit;     // 8  non-zero: 0.1 mm, 0: 0.01 inch
};
#pragma pack(pop)
static_assert(sizeof(NVFreePaperRecord) == 12 && offsetof(NVFreePaperRecord, Length) == 4 &&
              offsetof(NVFreePaperRecord, Unit) == 8);

// The store handle's language field, written after every open.
#define NVTAG_LANG_OFFSET 2340


// The halftone state of one request: sheets of different printers may be
// open at the same time, so nothing of it is library-wide.
struct NVHalftoneState {
    NVDevHTInfo defInfo;
    NVDevHTInfo curInfo;
    DWORD dwResX, dwResY;
    DWORD dwChangeFlags;     // bit 0 colour adjustment changed, bit 4 device information to be saved
};
#define NVHT_COLORADJ_CHANGED 0x0001
#define NVHT_DEVINFO_CHANGED 0x0010

struct UiData {
    HANDLE hHeap;
    DWORD dwPrtSheetState;
    DWORD dwDocSheetState;
    WORD wUiKind;
    NVDeviceProperty* pDevProp;
    NVDeviceProperty* pDevPropWork;
    DEVMODEW* pDevmode;
    DEVMODEW* pDevmodeBackup;
    DEVMODEW* pDevmodeWork;
    NVModelInfo* pModel;
    NVFormBase* pFormBase;
    NVFormBase* pFormBaseBackup;
    NVPaperTableHeader* pPaperTable;
    HANDLE hPrinter;
    WCHAR szDriverName[32];
    WORD wSubstCount;
    NVSubstEntry* pSubstTable;
    DWORD bPermission;
    DWORD bLocalLang;
    HANDLE hPrtPages[3];
    HANDLE hDocPages[4];
    HANDLE hImgPaper;
    HANDLE hImgOutput;
    BYTE bOptInfoFlags;
    WORD wPrtChangeFlags;
    WORD wDocChangeFlags;
    HMODULE hTagDll;
    void* pStampBackup;
    WORD* pStampFontIDs;
    WORD wPresetKind;
    NVTAGGetSubIDProc pfnGetSubID;
    NVTAGGetSubNameProc pfnGetSubName;
    NVTAGGetSubstanceProc pfnGetSubstance;
    NVTAGSubChangeProc pfnSubChange;
    NVTAGSubDeleteProc pfnSubDelete;
    NVTAGSubInsertProc pfnSubInsert;
    NVTAGMergeDatProc pfnMergeDat;
    NVTAGOpenTagProc pfnOpenTag;
    NVTAGCloseTagProc pfnCloseTag;
    HANDLE hStampTag;
    HGLOBAL hDevFontList;
    struct NVDevFontEntry* pDevFontList;
    WORD wDevFontCount;
    WORD wDevFontPos;
    HANDLE hBoldBtnFont;
    HANDLE hItalicBtnFont;
    void* pStampDibOrig;
    void* pStampDib;
    DWORD dwStampDibSize;
    SHORT sMarkRatio;
    DWORD bStampBuiltIn;
    DWORD bFormConfirmed;
    DWORD dwUiFlags;
    WORD wMultibinDisp;
    DWORD dwMailboxMask;
    WORD wTrackbarJustSet;
    DWORD dwPaperCheckMode;
    NVHalftoneState ht;
    // The watermark dialog: the driver-directory path of a built-in bitmap
    // watermark, whose record keeps the bare name the master store holds
    // (the file field, the preview and the aspect measurement read it).
    char szStampResolved[260];
    // NT 4.0 build: the common property-sheet host's service and sheet, and
    // the Utility pages' handles (the host hands them out when they are added).
    LONG_PTR(WINAPI* pfnComPropSheet)(HANDLE, UINT, LPARAM, LPARAM);
    HANDLE hComPropSheet;
    HANDLE hPrtUtilityPage;
    HANDLE hDocUtilityPage;
    // The Utility pages' monitor-button picture, loaded once per record.
    HBITMAP hUtilityBitmap;
};

#define NVUI_STAMP_STORE_OPEN 0x0001
#define NVUI_OVERLAY_ENGINE 0x0002

// Device-font list entry (80 bytes).
#pragma pack(push, 1)
struct NVDevFontEntry {
    WCHAR szFaceName[32];
    DWORD bBoldOK;
    DWORD bItalicOK;
    WORD wRegularID;
    WORD wBoldID;
    WORD wItalicID;
    WORD wBoldItalicID;
};
#pragma pack(pop)
static_assert(sizeof(NVDevFontEntry) == 80);

// ---- the library's own module (resources, dialog templates) ----------------------
HMODULE NVUiModule();
void NVUiSetModule(HMODULE module);
// The working devmode's size in this library's generation.
inline DWORD NVUiDevmodeSize() { return DWORD(NVGen().dmSize) + NV_PRIVATE_SIZE; }

// ---- the UI data record ------------------------------------------------------------
NVModelInfo* GetLogPrinter(HANDLE hPrinter, LPWSTR driverName32);
UiData* FillUiData(HANDLE hPrinter, const DEVMODEW* pdmIn, WORD wKind);
void FreeUiData(UiData* ui);
BOOL BackupPrivateData(UiData* ui, DEVMODEW** ppdmWork, NVFormBase** ppFormWork);
BOOL RestorePrivateData(UiData* ui, DEVMODEW** ppdmWork, NVFormBase** ppFormWork, BOOL bCommit);
// The working devmode of a request (stored or default, the caller's merged
// in). Shared by the document properties and the device capabilities.
BOOL NVBuildWorkDevmode(HMODULE module, HANDLE hPrinter, const DEVMODEW* pdmIn, DEVMODEW* out,
                        const NVModelInfo* model, NVFormBase* fb, BOOL mergeOwnPrivate);
// The device property of a printer: stored and validated, or the model default;
// the printer's name refreshed into the panel settings.
BOOL NVLoadDeviceProperty(HMODULE module, HANDLE hPrinter, const NVModelInfo* model, const NVFormBase* fb,
                          NVDeviceProperty* prop);

// Conflict rules (kinds 1-7) of a devmode against the model class: 1 conflict.
BOOL NVWarningCheck(const UiData* ui, const DEVMODEW* dm, int kind);
// 1 when the devmode conflicts with the model; the conflict bits (0x1 long
// paper, 0x2 duplex paper, 0x4 booklet without duplex) into pwBits.
BOOL IsPoorDevmode(const UiData* ui, const DEVMODEW* dm, WORD* pwBits);

int NVDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pdmOutput,
                         const DEVMODEW* pdmInput, DWORD fMode);

// ---- helpers ------------------------------------------------------------------------
BOOL NVGetDriverInfo(HANDLE hPrinter, LPWSTR name32);
// The driver's configuration file (this library) into buffer of `chars`
// characters; 0 when it does not fit.
BOOL NVGetDriverConfig(HANDLE hPrinter, LPWSTR buffer, DWORD chars);
BOOL NVSetPrinterData(HANDLE hPrinter, const NVDeviceProperty* prop);
BOOL NVCheckPermission(HANDLE hPrinter);
int GetSQRT(int a, int b);
int NVPathCmp(LPCSTR a, LPCSTR b);
int NVGetUpRatio(int orientation, int width, int height, const int margins[4], int pages);
BOOL NVIsOverSizePaper(DWORD width, DWORD length, const NVModelInfo* model);
BOOL NVIsDuplexPaper(WORD paperId);
SHORT NVGetResQuality(const NVModelInfo* model, WORD dpi);
BOOL NVGetNVW2Name(WORD formId, const NVFormBase* fb, LPWSTR buffer);
LPSTR NVMakePrinterDirFullPath(LPCSTR fileName);
HMODULE GetTagDll();
// Opens a tag-file store whose master file and user-file pattern lie in the
// driver directory; the open call's result (0 when a path cannot be made).
// After a successful open the language flag (1 = localised) is written into
// the store object (NVTAG_LANG_OFFSET): every store the UI opens goes
// through here so that none is left without it.
int NVOpenTagFiles(NVTAGOpenTagProc open, LPCSTR masterName, LPCSTR userPattern, DWORD language, HANDLE* out);
// A tag-file store opened for one task: the library loaded from the driver
// directory, its entry points bound (a missing one stays null) and the
// store's handle; the destructor closes and frees what was taken.
struct NVTagStore {
    HMODULE dll = nullptr;
    HANDLE h = nullptr;
    NVTAGOpenTagProc open = nullptr;
    NVTAGCloseTagProc close = nullptr;
    NVTAGGetSubIDProc getSubID = nullptr;
    NVTAGGetSubNameProc getSubName = nullptr;
    NVTAGGetSubstanceProc getSubstance = nullptr;
    NVTAGGetIDFromNameProc idFromName = nullptr;
    NVTAGSubChangeProc change = nullptr;
    NVTAGSubDeleteProc subDelete = nullptr;
    NVTAGSubInsertProc insert = nullptr;
    NVTAGMergeDatProc mergeDat = nullptr;
    // Loads and binds the library; false when it or its open/close calls are missing.
    bool Bind();
    // Opens the store files; the open call's result (h stays null unless it is non-zero).
    int Open(LPCSTR masterName, LPCSTR userPattern, DWORD language);
    int Open(LPCSTR masterName, LPCSTR userPattern);  // in the served language
    // The watermark store (its master and user files): the one way the UI
    // data record and the settings items open it; 1 when open.
    int OpenWatermarks(DWORD language);
    ~NVTagStore();
};
// The size of a form file less its header; 0 when it cannot be opened.
DWORD NVFormGetFileSize(LPCSTR path);

// ---- custom paper sizes in the tag-file store ------------------------------------------
NVFormBase* NVChangeFormBase(HMODULE module, HANDLE hPrinter, const NVModelInfo* model, const NVFormBase* fb);

// ---- halftone -----------------------------------------------------------------------
void vGetDeviceHTData(UiData* ui, HANDLE hPrinter, const NVDevHTInfo* def);
BOOL bSaveDeviceHTData(UiData* ui, HANDLE hPrinter, BOOL bForce);
LONG vDoColorAdjUI(UiData* ui, LPWSTR title, COLORADJUSTMENT* ca, BOOL colorFlag, BOOL updatePermission);

// ---- dialogs -----------------------------------------------------------------------
// The template of a dialog in the interface's language: id, or id + 1000 for English.
WORD NVLocalTemplate(WORD templateId);
INT_PTR NVDialogBoxParam(HMODULE module, WORD templateId, HWND parent, DLGPROC proc, LPARAM param);
BOOL NVDlgSetCenter(HWND hDlg);
void NVDlgDispWindow(HWND hDlg, int id, BOOL show);

// ---- device fonts -------------------------------------------------------------------
// One entry of a device-font directory (type 519), checked to lie within the
// bytes the resource holds: its body, font id and ANSI face name.
struct NVFontDirEntry {
    const BYTE* body;
    DWORD bodySize;
    WORD fontId;
    const char* name;
};
// Walks the device-font directories of the model, then of each installed font
// card (five at most); visit gets the directory's place (0 for the model's) and
// each entry and answers false to stop. FALSE when a directory cannot be
// loaded, an entry runs past its resource or visit stopped.
BOOL NVDevFontWalk(const UiData* ui, const std::function<bool(WORD dir, const NVFontDirEntry& entry)>& visit);
BOOL NVDevFontMakeList(UiData* ui);
int NVDevFontGetPosByName(const UiData* ui, LPCWSTR name);
const NVDevFontEntry* NVDevFontGetNameByID(const UiData* ui, WORD fontId);

// ---- capabilities --------------------------------------------------------------------
DWORD NVEnumBins(void* out, const NVDeviceProperty* prop, const NVModelInfo* model, WORD index);
DWORD NVEnumPaperSizes(const NVFormBase* fb, WCHAR (*names)[64], WORD* ids, POINT* sizes);

extern "C" {
LONG DrvDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pdmOutput, DEVMODEW* pdmInput,
                           DWORD fMode);
LONG DrvAdvancedDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pdmOutput,
                                   DEVMODEW* pdmInput);
DWORD DrvDeviceCapabilities(HANDLE hPrinter, LPWSTR pDeviceName, WORD iDevCap, void* pvOutput, DEVMODEW* pdmIn);
}

// An export of a loaded library as the function type the caller expects.
template <typename T>
inline T NVBindProc(HMODULE module, LPCSTR name) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}
