// Installed-option synchronisation of the NT 4.0 printer sheet: the
// installed options of the device property are rebuilt from what the status
// monitor knows -- the printer-information value an older monitor left in
// the user's registry (generation 2) or the printer's own status reply over
// the bidirectional channel library (generation 3) -- and the printer data is
// written only when the rebuilt record differs from the stored one.
//
// Everything the printer or the registry hands over is outside input: every
// reader checks the length, the hex digits and each offset + count x size
// before it reads, and a reading that fails changes nothing.
#pragma once
#include <cstddef>
#include <windows.h>
#include "uidata.h"

// bOptInfoFlags of UiData.
#define NV_OPTINFO_SHOW 0x01                // the option-information radios are shown
#define NV_OPTINFO_AUTO 0x02                // the "from the printer" radio is enabled

// Message dialogs and their controls.
#define NV_DLG_CHECKING 1215                // modeless "please wait" while the printer is asked
#define NV_DLG_COMM_ERROR 1216              // modal communication error
#define NV_IDC_CHECKING_TEXT 16500
#define NV_IDC_COMM_ERROR_TEXT 16501
#define NV_STR_CHECKING 1200

// _CompareProperty's answers.
#define NV_COMPARE_SAME 0
#define NV_COMPARE_CHANGED 1
#define NV_COMPARE_FAILED 2

// The feeder-unit list the synchronisation writes into the property's bytes
// 40-51 (wOptSource2Count and five ids), which the settings model leaves alone.
WORD* NVPropFeederCount(NVDeviceProperty* p);
WORD* NVPropFeeders(NVDeviceProperty* p);   // five entries

// ---- the sheet's entry ----------------------------------------------------------------
// 1 done or nothing to do, 0 failure. Generation 2 reads the registry value,
// generation 3 the printer (dialog 1215 shown meanwhile, destroyed on every
// path; dialog 1216 on a communication error); the device property of the
// record and the printer data are written only when something changed.
int NVBIDICompareAndModify(UiData* ui);
// The printer sheet's status-monitor set-up (model without the no-Utility
// flag): the option-information radios and, unless the options were entered
// by hand, NVBIDICompareAndModify.
void _SetNVW(UiData* ui, LPCWSTR printerName);
// The status-monitor record of a generation-3 monitor for the printer
// (GlobalAlloc, the caller frees it), or none.
void* NVBIDIExistNVW3(LPCSTR printerName, LPCSTR driverName);

// 0 unchanged, 1 changed (out, when given, gets the new record), 2 reading failed.
int _CompareProperty(UiData* ui, NVDeviceProperty* out);
// Rebuilds the installed options of work: 1 done (also "nothing to read"), 0 failed.
int _MakeProperty(UiData* ui, NVDeviceProperty* work);

// ---- readers of outside bytes (no side effects besides work) -------------------------
// 1 format 1 (header 48, version 1), 2 format 2 (24, 1), else 0.
int NVBIDICheckVersionNVW2(const BYTE* value, size_t size);
// The registry value of either format into work: 1 read, 0 refused.
int NVReadPrinterInfoValue(const UiData* ui, const BYTE* value, size_t size, NVDeviceProperty* work);
// A whole status reply ("@KWL STATUS CODE=" and the record in hex pairs) into
// work: 1 read, 0 refused (no header, unknown kind, too short, a bad digit).
int NVReadStatusReplyText(const UiData* ui, const char* reply, size_t length, NVDeviceProperty* work);
// The first "MDL:" field of a device ID against the model word: 1 the
// printer is this model (or the ID names none), 0 refused.
int NVBIDIModelAccepted(const char* deviceId, size_t length, LPCSTR modelWord);

// ---- message dialogs ------------------------------------------------------------------
HWND NVDlgMessage1(WORD dialogId, UiData* ui);
INT_PTR NVDlgMessage2(WORD dialogId);
INT_PTR CALLBACK fnMessageDialog1(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK fnMessageDialog2(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- small helpers of the NT 4.0 build ----------------------------------------------------
// A file in the system directory as a new ANSI path (GlobalFree), or none.
LPSTR NVMakeSystemDirFullPath(LPCSTR fileName);
// A library by file name from the printer-driver directory (where 1), the
// system directory (2) or as given (other); none when it cannot be loaded.
HMODULE NVLoadLibrary(LPCSTR fileName, int where);
void NVFreeLibrary(HMODULE module);
// The localised template (id, or id + 1000 for English) as a modeless dialog.
HWND NVCreateDialogParam(HMODULE module, WORD templateId, HWND parent, DLGPROC proc, LPARAM param);
// Centres a window on the desktop.
BOOL NVDlgSetCenterDesktop(HWND hWnd);
