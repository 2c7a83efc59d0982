// The graphics driver's entry points and the device-instance builders.
#pragma once
#include "common/devmode.h"
#include "common/formbase.h"
#include "common/property.h"
#include "common/resources.h"
#include "devdata.h"

// Must equal the number of entries in NV_GADRVFN_ENTRIES, which lists 25.
#define NV_GADRVFN_COUNT 25
extern const DRVFN gadrvfn[NV_GADRVFN_COUNT];

// The entries every generation answers, in the order of its table; a later
// generation's table lists these, then its own.
#define NV_GADRVFN_ENTRIES(X)                                                                                          \
    X(DrvEnablePDEV)                                                                                                   \
    X(DrvCompletePDEV)                                                                                                 \
    X(DrvDisablePDEV)                                                                                                  \
    X(DrvEnableSurface)                                                                                                \
    X(DrvDisableSurface)                                                                                               \
    X(DrvResetPDEV)                                                                                                    \
    X(DrvRealizeBrush)                                                                                                 \
    X(DrvDitherColor)                                                                                                  \
    X(DrvStrokePath)                                                                                                   \
    X(DrvFillPath)                                                                                                     \
    X(DrvStrokeAndFillPath)                                                                                            \
    X(DrvBitBlt)                                                                                                       \
    X(DrvCopyBits)                                                                                                     \
    X(DrvStretchBlt)                                                                                                   \
    X(DrvTextOut)                                                                                                      \
    X(DrvEscape)                                                                                                       \
    X(DrvQueryFont)                                                                                                    \
    X(DrvQueryFontTree)                                                                                                \
    X(DrvQueryFontData)                                                                                                \
    X(DrvSendPage)                                                                                                     \
    X(DrvStartPage)                                                                                                    \
    X(DrvEndDoc)                                                                                                       \
    X(DrvStartDoc)                                                                                                     \
    X(DrvGetGlyphMode)                                                                                                 \
    X(DrvQueryAdvanceWidths)

// Casts any driver function to the engine's generic PFN through void*. The engine calls each one
// through the signature its INDEX_ value implies, so the declarations must match that.
template <class F>
inline PFN NVDrvFn(F* f) {
    return reinterpret_cast<PFN>(reinterpret_cast<void*>(f));
}
// Expands one name into an {INDEX_name, pointer} pair with a trailing comma, so
// NV_GADRVFN_ENTRIES(NV_DRVFN_ENTRY) can form a table initializer.
#define NV_DRVFN_ENTRY(name) {INDEX_##name, NVDrvFn(name)},

// Checks the engine is recent enough and its record whole, then hands it the
// table; FALSE with ERROR_INVALID_PARAMETER otherwise.
BOOL NVFillDrvEnableData(ULONG iEngineVersion, ULONG iDriverVersion, ULONG cj, DRVENABLEDATA* pded,
                         const DRVFN* table, ULONG c);

extern "C" {
// C linkage gives these two names no mangling; the other Drv functions below keep C++ linkage and
// reach the engine as table pointers.
BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
void DrvDisableDriver(void);
}
// The caps and device-info buffers arrive with their byte sizes, in the same (size, buffer) shape
// that _SetGDIINFO and _SetDEVINFO take and truncate to.
DHPDEV DrvEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps,
                     ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, LPWSTR pwszDataFile, LPWSTR pwszDeviceName,
                     HANDLE hPrinter);
void DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev);
void DrvDisablePDEV(DHPDEV dhpdev);
HSURF DrvEnableSurface(DHPDEV dhpdev);
void DrvDisableSurface(DHPDEV dhpdev);
// Under the DDI the engine passes the old and new instances so state can be carried across a
// reset.
BOOL DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
ULONG DrvDitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul);
ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
BOOL DrvStartPage(SURFOBJ* pso);
BOOL DrvSendPage(SURFOBJ* pso);
BOOL DrvEndDoc(SURFOBJ* pso, FLONG fl);

// The device instance of an engine handle or surface, or none (last error
// 87) when the tag is not ours.
DEVDATA* NVDevData(DHPDEV dhpdev);
// Callers test for null, since a foreign tag yields no instance.
DEVDATA* NVDevDataOf(SURFOBJ* pso);

int _GetPrinterID(HMODULE module, HANDLE hPrinter);
BOOL _SetDEVDATA(HANDLE hPrinter, DEVDATA* pdev, const NVModelInfo* model, const NVDeviceProperty* prop,
                 DEVMODEW* dm, const NVFormBase* fb, const NVPaperTableHeader* paperTable);

// Job framing.
BOOL _PageSetUp(DEVDATA* pdev, BOOL first);
BOOL _SetPaperSource(HMODULE module, PRINTERSTATUS* ps, NVCHNL* ch, int kwl);
BOOL _SetPaperSize(HMODULE module, PRINTERSTATUS* ps, NVCHNL* ch, DWORD flDevice, WORD paperId, int kwl);
BOOL _SetOutputUnit(HMODULE module, PRINTERSTATUS* ps, NVCHNL* ch, int kwl);
void _SetPanelPage(DEVDATA* pdev);
DWORD _GetRestartInitializer(const NVLAYOUT* lo);
void _EndDoc(const NVLAYOUT* lo, const PRINTERSTATUS* ps, NVCHNL* ch);
void NVStartJob(NVCHNL* ch, int noSwitch);
void NVTermJob(DEVDATA* pdev);
void NVOutputManualFeed(DEVDATA* pdev, int atStart, WORD pageA, WORD pageB);
// The three resolution commands of the page set-up.
void NVSendResolution(DEVDATA* pdev);
