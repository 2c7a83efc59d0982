// Page geometry in printer dots and the capability records answered to the
// graphics engine.
#pragma once
#include "common/defaults.h"
#include "common/devmode.h"
#include "common/formbase.h"
#include "common/property.h"
#include "common/resources.h"
#include "devdata.h"

// A word of the model-information record by its byte offset.
inline WORD NVModelWord(const NVModelInfo* m, DWORD offset) {
    // Reads in place with no bounds check, so the caller keeps offset plus two inside the record.
    return *reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(m) + offset);
}

typedef NVDevHTInfo NVDEVHTINFO;
// Refers to NVDefDevHTInfo itself; _SetGDIINFO copies from it before changing the pattern size.
inline const NVDEVHTINFO& DefDevHTInfo = NVDefDevHTInfo;
extern const COLORADJUSTMENT DefHTClrAdj;
// Dither cell sizes, indexed by halftone pattern size 0 to 15.
extern const BYTE cxHTPatSize[16], cyHTPatSize[16];

WORD _GetResolution(const NVModelInfo* model, SHORT printQuality);
BOOL _CheckPaperSize(const DEVDATA* pdev, const NVModelInfo* model, const NVFormBase* fb);
// Rewrites *paperId only for a custom id whose size matches an earlier predefined row.
BOOL _CheckSizeSameAsPredefine(WORD* paperId, const NVFormBase* fb);
BOOL _GetPaperMeasure(DEVDATA* pdev, const NVModelInfo* model, const NVFormBase* fb,
                      const NVPaperTableHeader* paperTable, int which);
void _GetZoomRatio(DEVDATA* pdev, const DEVMODEW* dm);
void _AdjustData(DEVDATA* pdev, const DEVMODEW* dm);
WORD _ChangeSource(const NVDeviceProperty* prop, const DEVMODEW* dm, WORD paperId, const NVModelInfo* model);
NVFormBase* _AddedFormBase(const NVFormBase* fb, const NVModelInfo* model, const DEVMODEW* dm);
void _SetGDIINFO(DEVDATA* pdev, const DEVMODEW* dm, HANDLE hPrinter, ULONG cjGdiInfo, ULONG* pGdiInfo);
BOOL _SetDEVINFO(DEVDATA* pdev, const GDIINFO* gi, ULONG cjDevInfo, DEVINFO* pdi);
WORD _GetMaxCopies(HMODULE module, HANDLE hPrinter);
