// The form base: the model's papers, the spooler's forms and the
// user-defined size merged into one list of numbered forms. Devmode paper
// ids (dmPaperSize, ZoomPaper) are form ids of this list. Also the lookups on
// the model's paper table (resource 513).
#pragma once
#include <windows.h>
#include "resources.h"
#include "win/spool.h"

#define NV_FORM_USER 256            // the user-defined size, always the last row
#define NV_FORM_SPOOLER_FIRST 257   // 257 + the spooler form's enumeration index
#define NV_FORM_MAX_ROWS 255        // rows before the user-defined row

// Row flags
#define NVFORM_ZOOM_ONLY 0x0001     // offered through zooming only (not fed as such)
#define NVFORM_PRINTABLE 0x0002
#define NVFORM_USER_ROW 0x0010

#pragma pack(push, 1)
struct NVFormRow {
    WORD FormId;
    WORD PrinterPaperId;    // the paper the printer is asked for; 256 for sizes that match no paper
    DWORD Width;            // 0.1 mm
    DWORD Length;
    DWORD Left, Top, Right, Bottom;   // printable area, 0.1 mm
    WCHAR Name[32];
    WORD Reserved92;
    WORD Flags;
    WCHAR ShortName[34];    // name for lists
};

// u16 row count, then the rows. Allocated by NVGetFormBase with GlobalAlloc;
// the caller frees it with GlobalFree.
struct NVFormBase {
    WORD Count;
};
#pragma pack(pop)

static_assert(sizeof(NVFormRow) == 164 && offsetof(NVFormRow, Width) == 4 && offsetof(NVFormRow, Left) == 12 &&
              offsetof(NVFormRow, Bottom) == 24 && offsetof(NVFormRow, Name) == 28 &&
              offsetof(NVFormRow, Flags) == 94 && offsetof(NVFormRow, ShortName) == 96);
static_assert(sizeof(NVFormBase) == 2);

inline NVFormRow* NVFormRows(NVFormBase* fb) { return (NVFormRow*)(fb + 1); }
inline const NVFormRow* NVFormRows(const NVFormBase* fb) { return (const NVFormRow*)(fb + 1); }
// The row of a form id, or none.
const NVFormRow* NVFindForm(const NVFormBase* fb, WORD formId);

// Builds the form base of a printer from the model's paper list and the
// spooler's forms; none when the forms cannot be enumerated, the paper table
// cannot be loaded or memory runs out.
NVFormBase* NVGetFormBase(HMODULE module, HANDLE printer, const NVModelInfo* model);
// The same from a given list of spooler forms (enumeration level 1).
NVFormBase* NVBuildFormBase(HMODULE module, const NVModelInfo* model, const FORM_INFO_1W* forms, DWORD formCount);
// Fills one row from a spooler form; 1, or 0 when an argument is missing.
BOOL NVFillForm(const FORM_INFO_1W* form, NVFormRow* row, const NVModelInfo* model, WORD formId,
                const NVPaperTableHeader* paperTable);
// 1 when the spooler form can be offered on the model.
BOOL NVIsUsableForm(const FORM_INFO_1W* form, const NVModelInfo* model);

WORD NVGetFormId(const NVFormBase* fb, LPCWSTR name);
WORD NVGetPrnFormId(WORD formId, const NVFormBase* fb);
BOOL NVGetFormMMSize(WORD formId, const NVFormBase* fb, DWORD* width, DWORD* length);
BOOL NVGetFormName(WORD formId, const NVFormBase* fb, LPWSTR name32);
// When dmPaperSize is 256 the user-defined row takes dmPaperWidth/Length.
NVFormBase* NVCheckUserDefinePaperSize(NVFormBase* fb, const DEVMODEW* dm);
// Width and length ratios of form a over form b in percent. A form that the
// base lacks (or of no size) gives 0 with both ratios 100.
BOOL NVGetZoomRatio(const NVFormBase* fb, WORD a, WORD b, DWORD ratios[2]);

// ---- the paper table ----------------------------------------------------------
const NVPaperTableRow* NVFindPaper(const NVPaperTableHeader* table, WORD paperId);
BOOL NVGetPaperMMSize(WORD paperId, const NVPaperTableHeader* table, WORD* width, WORD* length);
// which 0: the page-language paper code (at most 5 bytes), else the printer
// paper name (at most 7); copied with a terminator, length without it.
BOOL NVGetPaperSelectCommand(WORD paperId, const NVPaperTableHeader* table, LPSTR out, WORD* length, int which);
BOOL NVGetPaperNameString(HMODULE module, WORD paperId, const NVPaperTableHeader* table, LPWSTR out, int size,
                          BOOL englishSet);
// Printable size in dots at dpi; 0 when dpi exceeds the table's base resolution.
BOOL NVGetPaperImageSize(WORD paperId, const NVPaperTableHeader* table, DWORD* width, DWORD* length, WORD dpi);

// The model's user-size limits in 0.1 mm, rounded.
struct NVUserLimits {
    DWORD minWidth, minLength, maxWidth, maxLength;
};
NVUserLimits NVUserSizeLimits(const NVModelInfo* model);
// 1 when the printer feeds the form as it is: its row is marked printable or
// its size lies within the model's user-size limits. A form it cannot feed
// (a paper offered through zooming only) is printed reduced onto the zoom
// paper; the settings switch zoom on for it and page set-up feeds the zoom
// paper, so both must ask this one question. 0 also for a form the base lacks.
BOOL NVIsFedPaper(const NVModelInfo* model, const NVFormBase* fb, WORD formId);
