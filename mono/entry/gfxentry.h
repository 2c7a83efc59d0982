// The Windows 2000 graphics entry (`gfxentry`): the user-mode graphics driver
// that owns the host PDEV, loads its rendering, compression, KM output and
// despooler modules through the driver data file's module-key table, and
// forwards every drawing call to the module of the print mode. It writes two
// records itself: the job-settings record and the passthrough record.
#pragma once
#include <windows.h>
#include "win/winddi.h"

#include "delvo/handles.h"

#include "host_pdev.h"
#include "int_hypot.h"
#include "module_abi.h"
#include "mono/ui/common/monolib.h"

namespace mono {

// ---- exports ---------------------------------------------------------------------------
extern "C" {
BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
void DrvDisableDriver(void);
BOOL DrvQueryDriverInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed);
}
// The 26 pairs handed to the engine, in their order.
extern const DRVFN kHookTable[26];
constexpr ULONG kUserModeDdiVersion = 0x20000;

DHPDEV DrvEnablePDEV(DEVMODEW* pdm, LPWSTR port, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps, ULONG* pdevcaps,
                     ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR deviceName, HANDLE hPrinter);
void DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev);
void DrvDisablePDEV(DHPDEV dhpdev);
BOOL DrvResetPDEV(DHPDEV oldPdev, DHPDEV newPdev);
ULONG DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo);
HSURF DrvEnableSurface(DHPDEV dhpdev);
void DrvDisableSurface(DHPDEV dhpdev);
BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR docName, DWORD jobId);
BOOL DrvStartPage(SURFOBJ* pso);
BOOL DrvSendPage(SURFOBJ* pso);
BOOL DrvEndDoc(SURFOBJ* pso, FLONG fl);
ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
BOOL DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths, ULONG cGlyphs);

// Forwarders (the engine's arguments unchanged).
BOOL DrvTextOut(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, ULONG);
BOOL DrvBitBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*, POINTL*, ULONG);
BOOL DrvStretchBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*, RECTL*,
                   POINTL*, ULONG);
BOOL DrvStretchBltROP(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*, RECTL*,
                      POINTL*, ULONG, BRUSHOBJ*, DWORD);
BOOL DrvStrokePath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, ULONG);
BOOL DrvFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, ULONG, FLONG);
BOOL DrvStrokeAndFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*, POINTL*, ULONG,
                          FLONG);
BOOL DrvLineTo(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, LONG, LONG, LONG, LONG, RECTL*, ULONG);
BOOL DrvCopyBits(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*);
BOOL DrvRealizeBrush(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG);
ULONG DrvDitherColor(DHPDEV, ULONG, ULONG, ULONG*);
BOOL DrvStartBanding(SURFOBJ*, POINTL*);
BOOL DrvNextBand(SURFOBJ*, POINTL*);

// ---- module slots -----------------------------------------------------------------------
// Slot numbers: 1 image page (kind 3), 2 kind 4, 3 journal (kind 5), 4
// resource (kind 1, loaded only), 5 compression (kind 6, two exports by
// name), 6 kind 8, 7 KM output (kind 78), 9 despooler (kind 43).
BOOL NVLoadModuleSlot(HostPdev* host, int slot, DWORD* extra);
void NVUnloadModuleSlot(HostPdev* host, ModuleSlot* slot);
// Entry i of a slot's table, or null.
template <class F>
F SlotEntry(const ModuleSlot& s, int i) {
    return reinterpret_cast<F>(delvo::DwordToAddress(s.entry[i]));
}
// The rendering module's slot of the print mode, null for any other mode.
ModuleSlot* RenderSlot(HostPdev* host);
// The host PDEV behind a DHPDEV or a surface, null (error 87 set) when the
// signature is not 0xCCCC.
HostPdev* HostOf(DHPDEV dhpdev);
HostPdev* HostOfSurface(SURFOBJ* pso);

// ---- device set-up -------------------------------------------------------------------------
// Clamps every stored count to its field before it is used.
void ValidateProperty500(HMODULE res, const NVModelInfo500* m, DeviceProperty500* p, HANDLE printer,
                         const NVPaperList500* list);
NVPaperList500* AddUserPaperEntries(const NVPaperList500* list, const NVModelInfo500* m, const Devmode500* d,
                                    const NVPaperTable500* table);
BOOL SetUpHostGeometry(HANDLE printer, HostPdev* host, const NVModelInfo500* m, const DeviceProperty500* p,
                       const Devmode500* d, const NVPaperList500* list, const NVPaperTable500* table);
void BuildGdiInfo(HostPdev* host, const Devmode500* d, GDIINFO* gi);
void BuildDevInfo(DEVINFO* di, const HostPdev* host);
BOOL MapPaperAndSource(HostPdev* host, const NVModelInfo500* m, const DeviceProperty500* p, Devmode500* d,
                       const NVPaperList500* list);
// Print-mode word of a devmode.
uint32_t PrintModeOf(const Devmode500& d);

// ---- device fonts ----------------------------------------------------------------------------
// At most 100 entries; a font whose selection string exceeds 102 bytes is
// left out. The number of entries, 0 on failure.
DWORD LoadDeviceFonts(HostPdev* host, const NVModelInfo500* m, BOOL flag);
void FreeDeviceFonts(HostPdev* host);

// ---- document flow ------------------------------------------------------------------------
BOOL LoadSubstTable(HostPdev* host);
DWORD GetMaxCopies(HostPdev* host);

}  // namespace mono
