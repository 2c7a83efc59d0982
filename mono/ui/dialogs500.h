// The dialogs the Windows 2000 pages open, the printer panel's maintenance
// jobs, the status-monitor launcher and the installed-option detection.
//
// Every dialog takes the UI context as its WM_INITDIALOG parameter, keeps
// it in the window's user data and its own working state in the dialog's
// user long (never module-wide: sheets of several printers may run at once,
// each on its own thread). Templates come from the UI resource module: the
// 1xxx id when the context's langMatch is set, else the 2xxx id.
#pragma once
#include <string>
#include "common/monitor_launch.h"
#include "common/stamp_preview.h"
#include "uimono.h"

enum : WORD {
    NV500_DLG_MORE = 1200,
    NV500_DLG_PAGEMERGE = 1201,
    NV500_DLG_STAMP = 1202,
    NV500_DLG_DUPLEX = 1203,
    NV500_DLG_OPTION = 1204,
    NV500_DLG_EXTOPTION = 1205,
    NV500_DLG_OUTPAPER = 1206,
    NV500_DLG_USERPAPER = 1207,
    NV500_DLG_PRESET = 1209,
    NV500_DLG_PANEL = 1210,
    NV500_DLG_CLEARTONER = 1211,
    NV500_DLG_CLEAROPC = 1212,
    NV500_DLG_SHOWSUBST = 1213,
};

// ---- openers (parent, context) -> the dialog's result ----------------------------------------
INT_PTR NVOpenMoreSettingsDialog(HWND parent, NVUiContext500* ctx);   // 1 OK, 0 Cancel
INT_PTR NVOpenPrintLayoutDialog(HWND parent, NVUiContext500* ctx);    // IDOK / IDCANCEL
INT_PTR NVOpenStampDialog(HWND parent, NVUiContext500* ctx);          // always 1
INT_PTR NVOpenDuplexDialog(HWND parent, NVUiContext500* ctx);         // IDOK / IDCANCEL
// The caller sets ctx->optionDialogMode (1 device sheet with rights, 2 read-only, 3 document sheet).
INT_PTR NVOpenOptionDialog(HWND parent, NVUiContext500* ctx);         // 1 OK, 2 Cancel, 0 no memory
INT_PTR NVOpenExtSettingsDialog(HWND parent, NVUiContext500* ctx);    // 1 OK, 2 Cancel, 0 no memory
// TRUE when the user confirmed an output paper; allowCancel says whether
// leaving without a choice is allowed (kept in ctx->flags bit 0 while it runs).
BOOL NVOpenOutputPaperDialog(HWND parent, NVUiContext500* ctx, BOOL allowCancel);
INT_PTR NVOpenUserPaperDialog(HWND parent, NVUiContext500* ctx);      // always 1
INT_PTR NVOpenPresetDialog(HWND parent, NVUiContext500* ctx);         // 1, 15902, 15903 or 2
INT_PTR NVOpenSubstitutionView(HWND parent, NVUiContext500* ctx);     // 1
// The printer panel: 2 without a dialog when the model has no panel commands.
INT_PTR NVOpenPanelDialog(HWND parent, NVUiContext500* ctx);
// Counter-clear confirmations (1211 / 1212): 1 OK, 2 Cancel.
INT_PTR NVOpenClearTonerDialog(HWND parent, NVUiContext500* ctx);
INT_PTR NVOpenClearOpcDialog(HWND parent, NVUiContext500* ctx);

// ---- dialog procedures --------------------------------------------------------------------------
INT_PTR CALLBACK fnGraphicsDialog(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK fnPageMergeDialog(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK fnStampDlg(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK fnDuplexDialog(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK fnOptionDialog(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK fnExtOptionDialog(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK fnOutPaperDialog(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK fnUserPaperDialog(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK fnPresetDlg(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK fnShowSubstDialog(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK fnPrinterSettingDialog(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK fnConfirmDialog500(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- pieces the dialogs share, for the pages and the tests -------------------------------------
// Number of user (not built-in) records of a kind in the context's tag store.
int CountUserRecords(NVUiContext500* ctx, WORD kind);
// The extended dialog's offset arithmetic.
int GetTrackRealPosition(int step, int value);
int GetTrackRealOffset(int step, int position);
void MakeOffsetString(int minimum, int maximum, int step, int value, LPWSTR out16);
// The output paper of the fit-to-output-paper setting: the list of 15602.
int MakeOutputPaperList500(HWND dialog, NVUiContext500* ctx);

// ---- printer panel ------------------------------------------------------------------------------
// The panel's values follow the printer name in DeviceProperty500 (dpPanel).
#define NV500_PANEL_NAME "Norva Panel"
// The settings job's text (the DE line with its items and the EXEC line):
// values outside their tables send the default's, a tray paper without a
// paper-table row leaves its item out.
std::string NVPanelSettingsText(const NVUiContext500* ctx, const NVPanelValues500& values);
// The jobs go to the context's printer by its full spooler name. 1 when every
// piece reached the printer whole and the job ended; else 0.
int NVPanelCounterJob(NVUiContext500* ctx, const char* counterLine);
int NVPanelSettingsJob(NVUiContext500* ctx, const NVPanelValues500& values);
extern const char kNVPanelTonerLine[];
extern const char kNVPanelOpcLine[];

// ---- status-monitor launch ------------------------------------------------------------------------
// kind 1-5 the programs of the launch modes, 7 the information file, 6 nvupdate.exe.
BOOL NVBidiGetMonitorPath(HANDLE printer, LPCSTR printerName, LPSTR out260, int kind);
int NVBidiLaunchNVW2(HANDLE printer, LPCSTR printerName, LPCSTR driverName, LPCSTR port);
// NVBidiGetNVW2Program, NVModelWord and NVLaunchNameSafe: common/monitor_launch.h.

// ---- installed-option detection ---------------------------------------------------------------------
// 1 done or nothing to do, 2 detection failed, 0 the bidirectional library could not be bound.
int NVBidiDetectOptions(NVUiContext500* ctx);
int NVBidiReadPrinterStatus(DeviceProperty500* out, NVUiContext500* ctx);
int NVBidiReadRegistryOptions(DeviceProperty500* out, NVUiContext500* ctx);
void NVBidiReleaseAll(NVUiContext500* ctx);
// The readers of outside bytes, for tests and fuzzing: the status reply text
// after its 17-character header into the property (1 read, 0 refused), and
// the NVPrinterInfo value.
int NVReadStatusReply500(const char* text, size_t length, DeviceProperty500* out, const NVUiContext500* ctx);
int NVReadPrinterInfoValue500(const BYTE* value, size_t size, DeviceProperty500* out, const NVUiContext500* ctx);

// ---- watermark preview -------------------------------------------------------------------------------
// ReadDib / ReadResourceDib: 0 loaded (the preview bitmap in the context's
// stampDibOriginal / stampDib), 1 file too large, 2 no memory, resource
// missing or no preview could be made, 3 file cannot be opened or its file
// header is short, 4 not a bitmap this reader takes.
int ReadDib(HWND dialog, LPCSTR path, NVUiContext500* ctx, BOOL builtIn);
int ReadResourceDib(HWND dialog, const char* stampString, NVUiContext500* ctx);
void DensityControl(HWND dialog, NVUiContext500* ctx);
void FreeStampResources(NVUiContext500* ctx);
void NVStampAspect(NVUiContext500* ctx);
void CalcMarkRatio(RECT* out, NVUiContext500* ctx, const NVStampMark500* stamp);
void InitializeShowStampMark(HWND dialog, NVUiContext500* ctx);
// Scaled height (high word) and width (low word) of a text in a device font
// for the space available; 0 for an empty text, missing metrics or glyphs of no width.
DWORD NVGetStampStringSize(HMODULE module, WORD fontId, int available, LPCSTR text);
// The miniature page in a frame of the client size; FALSE for a page of no size.
BOOL NVStampPageRect(int clientWidth, int clientHeight, const Devmode500* dm, RECT* page);
int ShowStampMark(HWND dialog, NVUiContext500* ctx);
