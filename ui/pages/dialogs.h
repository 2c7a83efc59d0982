// The settings dialogs the pages of both sheets open, the printer panel's
// maintenance jobs, the form-overlay calls and the watermark path.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <windows.h>
#include "ui/uidata.h"

// Dialog procedures; each takes the UiData as WM_INITDIALOG's parameter and
// is opened with NVDialogBoxParam and its template's served-language id.
enum : WORD {
    NV_DLG_GRAPHICS = 1200,
    NV_DLG_PAGEMERGE = 1201,
    NV_DLG_DUPLEX = 1203,
    NV_DLG_OPTION = 1204,
    NV_DLG_EXTOPTION = 1205,
    NV_DLG_ZOOM = 1206,
    NV_DLG_FREESIZE = 1207,
    NV_DLG_PRTSETTING = 1210,
    NV_DLG_CLEARTONER = 1211,
    NV_DLG_CLEAROPC = 1212,
    NV_DLG_SHOWSUBST = 1213,
};

INT_PTR fnGraphicsDialog(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR fnPageMergeDialog(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR fnDuplexDialog(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
// Reads ui->wMultibinDisp (1 printer sheet with permission, 2 without, 3
// document sheet); edits ui->pDevPropWork until OK.
INT_PTR fnOptionDialog(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR fnExtOptionDialog(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR fnZoomDialog(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR fnFreeDialog(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR fnShowSubstDialog(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR fnPrtSetting1Dialog(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR fnPrtSetting2Dialog(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR fnClearTonerDialog(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR fnClearOPCLifeDialog(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- the Layout and Overlay pages of the document sheet ----------------------------
INT_PTR fnLayoutPage(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR fnOverlayPage(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
// dmDuplex from the duplex bit, the orientation and the binding edge.
BOOL ChangeDmDuplex(UiData* ui);
// The binding edge a staple position forces (the edge itself for the corners).
WORD _ChangeBindPos(const NVPrivate* p);
BOOL InitializeDuplexCheck(HWND hDlg, UiData* ui);
BOOL InitializeStapleCheck(HWND hDlg, UiData* ui);
// The output paper list and its choice (the output paper dialog).
int MakeOutputPaperList(HWND hDlg, UiData* ui);
int OnZoomOutPaperChange(HWND hDlg, UiData* ui);

// ---- extended settings: offset arithmetic ---------------------------------------
int _GetTrackRealPosition(int minimum, int step, int value);
int _GetTrackRealOffset(int minimum, int step, int position);
void _MakeOffsetString(int minimum, int maximum, int step, int value, LPWSTR text);

// ---- printer panel -----------------------------------------------------------------
// The panel settings block inside the device property.
#pragma pack(push, 1)
struct NVPanelSettings {
    WCHAR szPrinterName[32];   // 0
    WORD wStandby;             // 64
    WORD wTrayPaper;           // 66
    WORD wTimeOut;             // 68
    WORD wSpeed;               // 70
    WORD wBidi;                // 72
    WORD wBuffer;              // 74
    DWORD dwTonerError;        // 76
    DWORD dwAutoContinue;      // 80
    DWORD dwPageProtect;       // 84
    WORD wErrorCode;           // 88
    WORD wReserved90;          // 90
    DWORD dwAvoidError;        // 92
    DWORD dwDotCorrection;     // 96
};
#pragma pack(pop)
static_assert(sizeof(NVPanelSettings) == 100 && offsetof(NVPanelSettings, wStandby) == 64 &&
              offsetof(NVPanelSettings, dwTonerError) == 76 && offsetof(NVPanelSettings, wErrorCode) == 88 &&
              offsetof(NVPanelSettings, dwAvoidError) == 92 && offsetof(NVPanelSettings, dwDotCorrection) == 96);

// The full spooler name of the sheet's printer (panel jobs go there; the
// name in the panel block is cut to 31 characters).
BOOL NVPanelPrinterName(const UiData* ui, std::u16string& out);
// Opens the panel dialog of the model's command level; 2 (cancel) without
// a dialog for a level other than 1 and 2.
INT_PTR NVPrinterSettingDialog(HWND parent, UiData* ui);
int NVOutputTonerClear(HWND parent, UiData* ui);
int NVOutputOPCLifeClear(HWND parent, UiData* ui);
// Panel jobs to the named printer (its full spooler name): 1 when every
// piece reached the spooler and the job ended, else 0.
int NVSendPanelJob(LPCWSTR printerName, std::initializer_list<std::string_view> pieces);
int NVWriteCmdTonerLevelClear(LPCWSTR printerName, WORD level);
int NVWriteCmdOPCLevelClear(LPCWSTR printerName, WORD level);
int NVWriteCmdPrintSet(LPCWSTR printerName, const NVPanelSettings* block);                          // level 1
int NVWriteCmdPrintSet(LPCWSTR printerName, const NVModelInfo* model, const NVPanelSettings* block); // level 2
// The settings line of a block for a command level (1 or 2) into out
// (256 bytes); FALSE when the paper table cannot be loaded.
BOOL NVMakePanelSettingsLine(HMODULE module, const NVPanelSettings* block, int level, char out[256]);

// ---- watermark file -----------------------------------------------------------------
// Resolves the stamp bitmap's path for printing: 1, or 0 when the driver
// directory cannot be had (the path is then left as it was).
BOOL StampBitMapMoving(HWND hDlg, UiData* ui);
