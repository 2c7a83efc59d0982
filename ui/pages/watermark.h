// The Watermark dialog, its preview, its text settings and device fonts,
// the preview bitmap read from the watermark's BMP file, and the Custom
// settings dialog that keeps the user's own watermarks in the store.
//
// The record edited is the working devmode's NVStampMark (its bytes are the
// watermark store's record of kind 1). A built-in bitmap watermark keeps the
// bare file name the master store holds in Text; the path it resolves to in
// the driver directory lives in UiData::szStampResolved, which the file
// field, the preview reader and the aspect measurement read.
#pragma once
#include <windows.h>
#include "common/stamp_preview.h"
#include "ui/uidata.h"

enum : WORD {
    NV_DLG_STAMP = 1202,
    NV_DLG_PRESET = 1209,
};

// Control ids of the Watermark dialog.
enum : int {
    IDC_STAMP_PREVIEW = 15200,
    IDC_STAMP_NAMELABEL = 15201,
    IDC_STAMP_NAME = 15202,
    IDC_STAMP_PRESET = 15203,
    IDC_STAMP_FIRSTPAGE = 15204,
    IDC_STAMP_TYPELABEL = 15205,
    IDC_STAMP_TEXTRADIO = 15206,
    IDC_STAMP_BITMAPRADIO = 15207,
    IDC_STAMP_BMPGROUP = 15208,
    IDC_STAMP_FILELABEL = 15209,
    IDC_STAMP_FILE = 15210,
    IDC_STAMP_BROWSE = 15211,
    IDC_STAMP_TEXTGROUP = 15212,
    IDC_STAMP_TEXTLABEL = 15213,
    IDC_STAMP_TEXT = 15214,
    IDC_STAMP_FONTLABEL = 15215,
    IDC_STAMP_FONT = 15216,
    IDC_STAMP_BOLD = 15217,
    IDC_STAMP_ITALIC = 15218,
    IDC_STAMP_ANGLELABEL = 15219,
    IDC_STAMP_ANGLE = 15220,
    IDC_STAMP_ANGLESPIN = 15221,
    IDC_STAMP_LOCLABEL = 15222,
    IDC_STAMP_LOCATION = 15223,
    IDC_STAMP_OFFSETGROUP = 15224,
    IDC_STAMP_OFFSETX = 15226,
    IDC_STAMP_OFFSETY = 15228,
    IDC_STAMP_DENSGROUP = 15229,
    IDC_STAMP_DENSLABEL = 15230,
    IDC_STAMP_DENSITY = 15231,
    IDC_STAMP_LIGHT = 15232,
    IDC_STAMP_DARK = 15233,
    IDC_STAMP_SIZEGROUP = 15234,
    IDC_STAMP_SIZE = 15235,
    IDC_STAMP_POSGROUP = 15236,
    IDC_STAMP_FRONT = 15237,
    IDC_STAMP_BACK = 15238,
    IDC_STAMP_HELP = 10005,
    IDC_STAMP_DEFAULT = 10004,
    // Custom settings dialog
    IDC_PRESET_LIST = 15900,
    IDC_PRESET_NAME = 15901,
    IDC_PRESET_SAVE = 15902,
    IDC_PRESET_DELETE = 15903,
};

// Tool-tip slots of the two dialogs.
#define NV_TTSLOT_STAMP 11
#define NV_TTSLOT_PRESET 17

// Message strings of the two dialogs (base ids).
#define NV_MSG_STAMP_WRITE_FAILED 9021
#define NV_MSG_STAMP_NOFILE 9019
#define NV_MSG_STAMP_NOTEXT 9020

// ---- the Watermark dialog ---------------------------------------------------------------
INT_PTR fnStampDlg(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
// The record being edited: the working devmode's watermark.
NVStampMark* NVStampOf(UiData* ui);
// The store's class of a record: 1 built-in (master store), 0 the user's, -1 none or no store.
int NVStampClass(UiData* ui, WORD id);
// The file the preview and the aspect measurement read: the resolved path
// of a built-in bitmap, else the record's Text.
LPCSTR NVStampPreviewPath(UiData* ui);
BOOL MakeStampNameCombo(HWND hDlg, UiData* ui);
BOOL ReMakeStampNameCombo(HWND hDlg, UiData* ui);
BOOL InitFirstPageCheck(HWND hDlg, UiData* ui);
BOOL SetOnlyFirstPage(HWND hDlg, UiData* ui);
BOOL InitializeTypeRadio(HWND hDlg, UiData* ui);
BOOL InitializeDensityBar(HWND hDlg, UiData* ui);
BOOL MakePositionCombo(HWND hDlg, UiData* ui);
BOOL InitializeOffsetBar(HWND hDlg, UiData* ui);
BOOL InitializeSizeBar(HWND hDlg, UiData* ui);
BOOL InitializeArrangement(HWND hDlg, UiData* ui);
BOOL BackupStampMark(UiData* ui);
// Writes the record back into the store (or, with bCancel, the snapshot
// over the record); 0 when the store refused the write.
BOOL RestoreStampMark(UiData* ui, BOOL bCancel);
BOOL OnChangeNameCombo(HWND hDlg, UiData* ui);
BOOL OnPushPresetButton(HWND hDlg, UiData* ui);
BOOL OnCheckTypeRadio(HWND hDlg, UiData* ui, int id);
BOOL OnChangeStringEdit(HWND hDlg, UiData* ui);
BOOL OnChangeFileEdit(HWND hDlg, UiData* ui);
BOOL OnPushRefferenceButton(HWND hDlg, UiData* ui);
BOOL OnChangePositionCombo(HWND hDlg, UiData* ui);
BOOL OnChangeArrangementRadio(HWND hDlg, UiData* ui, int id);
BOOL OnPushStampDefaultButton(HWND hDlg, UiData* ui);

// ---- text settings and device fonts ---------------------------------------------------
BOOL InitializeSetting(HWND hDlg, UiData* ui);
int NVGetFontNumber(HWND hDlg, UiData* ui);
BOOL NVMakeFontNameList(HWND hDlg, UiData* ui, WORD* ids);
WORD NVGetFontID(int index, const WORD* ids);
void SetCorrectFontID(UiData* ui);
BOOL DispFontButton(HWND hDlg, UiData* ui);
BOOL InitFontButton(HWND hDlg, UiData* ui);
BOOL OnChangeFontTypeCombo(HWND hDlg, UiData* ui);
BOOL OnChangeBoldCheck(HWND hDlg, UiData* ui);
BOOL OnChangeItalicCheck(HWND hDlg, UiData* ui);
BOOL OnAngleEditWillChange(HWND hDlg, UiData* ui);

// ---- preview drawing -----------------------------------------------------------------
BOOL ShowStampMark(HWND hDlg, UiData* ui);
BOOL SetWaterBitmap(HWND hDlg, UiData* ui);
void ModifyWaterMarkPos(RECT* out, UiData* ui, const NVStampMark* mark);
void CalcMarkRatio(UiData* ui, const NVStampMark* mark);
void GetPaperEdge(const RECT* box, const DEVMODEW* dm, const NVFormBase* fb, RECT* out);
DWORD NVGetStampStringSize(HMODULE module, WORD fontId, DWORD extent, LPCSTR text);
// Paints the preview box into hdc (the box's own DC) over rc; what
// ShowStampMark draws, for whoever wants the picture without the dialog
// (delvo watermark preview).
BOOL NVPaintStampPreview(HDC hdc, const RECT* rc, UiData* ui);

// ---- the preview bitmap ----------------------------------------------------------------
// ReadDib's results.
enum : int {
    NV_READDIB_OK = 0,
    NV_READDIB_TOO_LARGE = 1,
    NV_READDIB_NO_MEMORY = 2,
    NV_READDIB_NO_FILE = 3,
    NV_READDIB_NOT_BITMAP = 4,
};
// The largest file the preview reads.
#define NV_READDIB_MAX_FILE 0xF00000u
BOOL InitializeShowStampMark(HWND hDlg, UiData* ui);
BOOL DensityControl(HWND hDlg, UiData* ui);
int ReadDib(HWND hDlg, UiData* ui);
DWORD CreateSmallDIB(HWND hDlg, int bitCount, UiData* ui);
HPALETTE CreateBIPalette(const void* dib);
DWORD GetDibInfoHeaderSize(const void* dib);
WORD GetDibWidth(const void* dib);
DWORD GetDibHeight(const void* dib);
BYTE* GetDibBitsAddr(void* dib);
DWORD PaletteSize(const void* dib);
DWORD DibNumColors(const void* dib);
// Releases the preview bitmaps (at every refresh and when the dialog closes).
void NVFreeStampDibs(UiData* ui);

// ---- Custom settings dialog -------------------------------------------------------------
INT_PTR fnPresetDlg(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL MakePresetList(HWND hDlg, UiData* ui);
BOOL InitializePresetEdit(HWND hDlg, UiData* ui);
BOOL OnPresetListChange(HWND hDlg, UiData* ui);
BOOL OnSaveButtonPushed(HWND hDlg, UiData* ui);
BOOL OnDeleteButtonPushed(HWND hDlg, UiData* ui);
BOOL EditNameCanged(HWND hDlg, UiData* ui);
