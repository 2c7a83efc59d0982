// The driver's front door: DrvEnableDriver and its entry-point table, the
// device instance built from the printer's settings, its reset and release,
// and the escapes.
#include <cstring>
#include <initializer_list>
#include "common/sysseam.h"
#include "common/devmode.h"
#include "common/helpers.h"
#include "common/overlay.h"
#include "common/validate.h"
#include "drawing.h"
#include "fonts.h"
#include "geometry.h"
#include "gfx.h"
#include "overlay.h"
#include "sysseam_render.h"

// The largest devmode of the generations this core is built for (NT 4.0).
#define NV_DEVMODE_MAX_SIZE 1348

// The entry-point table DrvEnableDriver hands to the engine. It is expanded from
// NV_GADRVFN_ENTRIES, so the table and NV_GADRVFN_COUNT come from one list.
const DRVFN gadrvfn[NV_GADRVFN_COUNT] = {NV_GADRVFN_ENTRIES(NV_DRVFN_ENTRY)};

// Turns an engine handle back into the device instance. dwMagic is set by _SetDEVDATA_Base and
// cleared by DrvDisablePDEV. A null handle or any other magic sets ERROR_INVALID_PARAMETER and
// answers null, and every entry point returns early on null.
DEVDATA* NVDevData(DHPDEV dhpdev) {
    DEVDATA* pdev = reinterpret_cast<DEVDATA*>(dhpdev);
    if (!pdev || pdev->dwMagic != NV_DEVDATA_MAGIC) {
        NVSysSetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return pdev;
}

// A null surface still goes through NVDevData, so the caller gets the same last error as for a bad
// handle.
DEVDATA* NVDevDataOf(SURFOBJ* pso) { return pso ? NVDevData(pso->dhpdev) : NVDevData(nullptr); }

// Refuses an engine older than the driver version, a buffer smaller than DRVENABLEDATA, or no
// buffer. The const_cast only fits the constant table into the structure's non-const field.
BOOL NVFillDrvEnableData(ULONG iEngineVersion, ULONG iDriverVersion, ULONG cj, DRVENABLEDATA* pded,
                         const DRVFN* table, ULONG c) {
    if (iEngineVersion < iDriverVersion || cj < sizeof(DRVENABLEDATA) || !pded) {
        NVSysSetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    pded->iDriverVersion = iDriverVersion;
    pded->c = c;
    pded->pdrvfn = const_cast<DRVFN*>(table);
    return TRUE;
}

extern "C" BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
    // Enabling succeeds only when the glyph set is also created. DrvDisableDriver frees the font
    // tree that goes with it.
    if (!NVFillDrvEnableData(iEngineVersion, DDI_DRIVER_VERSION_351, cj, pded, gadrvfn, NV_GADRVFN_COUNT)) return FALSE;
    return NVCreateGlyphSet();
}

extern "C" void DrvDisableDriver(void) { NVFreeFontTree(); }

// Looks up the printer's model id from its port name, converted to multibyte for NVGetPrinterID.
// Any id below 1 comes back as 0, which DrvEnablePDEV treats as failure.
int _GetPrinterID(HMODULE module, HANDLE hPrinter) {
    WCHAR name[32] = {};
    if (!NVGetPrinterPortName(hPrinter, name, 3)) return 0;
    LPSTR mb = NVUnicodeToMultibyte(name);
    if (!mb) return 0;
    int id = NVGetPrinterID(module, mb);
    NVSysFree(mb);
    return id < 1 ? 0 : id;
}

// ---- the device instance ------------------------------------------------------

static void _SetDEVDATA_Base(DEVDATA* pdev, const NVModelInfo* model, DEVMODEW* dm) {
    // With NVOPT_GRAPHICS_NONE, the devmode's own colour adjustment is overwritten with
    // DefHTClrAdj before it is copied. This changes the devmode buffer passed in, not only the
    // instance.
    NVPrivate* pv = NVPriv(dm);
    pdev->dwMagic = NV_DEVDATA_MAGIC;
    std::memcpy(pdev->wszModelName, pv->ModelName, sizeof pdev->wszModelName);
    if (pv->OptionFlags & NVOPT_GRAPHICS_NONE) std::memcpy(&pv->ColorAdjust, &DefHTClrAdj, sizeof pv->ColorAdjust);
    std::memcpy(&pdev->ColorAdjustment, &pv->ColorAdjust, sizeof pdev->ColorAdjustment);
    pdev->flDevice = 0;
    pdev->hpal = nullptr;
    pdev->bResetPDEV = 0;
    const WORD opt = pv->OptionFlags, m76 = NVModelWord(model, 76), m78 = NVModelWord(model, 78);
    DWORD fl = 0;
    if (opt & 0x2) fl |= NV_FLDEV_BITIMAGE;
    if (opt & 0x1) fl |= NV_FLDEV_TEXTIMAGE;
    if (opt & 0x40) fl |= NV_FLDEV_PATHS;
    if (opt & 0x20) fl |= NV_FLDEV_TGX;
    if (m76 & 0x200) fl |= NV_FLDEV_TONE2;
    if (m76 & 0x2) fl |= NV_FLDEV_KWL;
    if (opt & 0x100) fl |= NV_FLDEV_ZOOMPAPER;
    if (m76 & 0x8000) fl |= NV_FLDEV_MANUALFEED;
    // Bits 0 to 4 of model word 78 become flDevice bits 0x1000 to 0x10000. For example, bit 2
    // gives 0x4000 (NV_FLDEV_SHIFT) and bit 4 gives 0x10000 (NV_FLDEV_STARTJOB).
    for (int i = 0; i < 5; i++)
        if (m78 & (1u << i)) fl |= 0x1000u << i;
    // Encoded output needs the text-image option, model word 78 bit 0x8000, and no form overlay in
    // use.
    if ((opt & 0x1) && (m78 & 0x8000) && pv->OverlayOn != 1) fl |= NV_FLDEV_ENCODED;
    pdev->flDevice = fl;
    pdev->dwAccChangePathParm = pv->AccChangePathParm;
    pdev->wDocState = 0;
}

static void _SetDEVDATA_FontDiscript(DEVDATA* pdev, const NVModelInfo* model, const NVDeviceProperty* prop) {
    // Packs the non-zero font cards from the first min(slots, 5) property entries. For example,
    // slots 3 with cards {5, 0, 7} gives dwFontCards {5, 7} and cFontCards 2.
    const WORD slots = NVModelWord(model, 84);
    DWORD n = 0;
    for (WORD s = 0; s < slots && s < 5; s++)
        if (prop->FontCards[s]) pdev->dwFontCards[n++] = prop->FontCards[s];
    pdev->cFontCards = n;
    pdev->dwModelWord72 = NVModelWord(model, 72);
}

static BOOL _SetDEVDATA_PrinterStatus(DEVDATA* pdev, const NVModelInfo* model, const NVDeviceProperty* prop,
                                      const DEVMODEW* dm, const NVFormBase* fb, const NVPaperTableHeader* pt) {
    // Must run after _SetDEVDATA_Base, because the output paper choice reads NV_FLDEV_ZOOMPAPER
    // from flDevice.
    PRINTERSTATUS& ps = pdev->PrinterStatus;
    const NVPrivate* pv = NVPriv(dm);
    ps.wModelId = NVModelWord(model, 2);
    ps.wOrientation = static_cast<WORD>(dm->dmOrientation);
    ps.wPaperSize = static_cast<WORD>(dm->dmPaperSize);
    ps.wCopies = static_cast<WORD>(dm->dmCopies);
    ps.wScale = static_cast<WORD>(dm->dmScale);
    ps.dwPropMemory1 = prop->Memory2;
    ps.dwPropMemory2 = prop->Memory;
    ps.wMemoryModel = NVModelWord(model, 96);
    ps.wModelWord88 = NVModelWord(model, 88);
    ps.wMarginRes[0] = NVModelWord(model, 36);
    ps.wMarginRes[1] = NVModelWord(model, 38);
    ps.wModelFlags = NVModelWord(model, 78);
    // While an overlay is on, bit 0x800 is taken out of the model flags kept for the job.
    if (pv->OverlayOn == 1) ps.wModelFlags &= static_cast<WORD>(~0x800);
    ps.wModelFlags2 = NVModelWord(model, 80);
    if (pv->OptionFlags & NVOPT_GRAPHICS_NONE) {
        ps.bHalftoneOff = 1;
        ps.bVectorMono = 0;
    } else {
        ps.bHalftoneOff = 0;
    }
    // One resolution serves both axes.
    ps.wXRes = ps.wYRes = _GetResolution(model, dm->dmPrintQuality);
    // With the zoom-paper option the output paper is always the devmode's ZoomPaper. Otherwise the
    // document paper is kept when _CheckPaperSize accepts it, and ZoomPaper is used when it does
    // not.
    if (pdev->flDevice & NV_FLDEV_ZOOMPAPER)
        ps.wOutPaperSize = pv->ZoomPaper;
    else
        ps.wOutPaperSize = _CheckPaperSize(pdev, model, fb) ? ps.wPaperSize : pv->ZoomPaper;
    // A unit of 0 sends the value through Convertmminch; any other unit keeps the value unchanged.
    auto conv = [](WORD v, DWORD unit) { return unit == 0 ? Convertmminch(v, 0) : v; };
    DWORD w, l;
    if (ps.wPaperSize == NV_FORM_USER || ps.wPaperSize >= 1000) {
        w = static_cast<WORD>(dm->dmPaperWidth);
        l = static_cast<WORD>(dm->dmPaperLength);
    } else {
        w = conv(pv->CustomWidth, pv->CustomUnit);
        l = conv(pv->CustomLength, pv->CustomUnit);
    }
    // Tenths of a millimetre times dots per inch over 254 gives dots. For example, a width of 2100
    // at 600 dpi gives 2100*600/254 = 4960 dots, the fraction dropped.
    ps.ptPaperDots = {static_cast<LONG>(w * ps.wXRes / 254), static_cast<LONG>(l * ps.wYRes / 254)};
    if (pdev->flDevice & NV_FLDEV_ZOOMPAPER) {
        w = conv(pv->ZoomCustomWidth, pv->ZoomCustomUnit);
        l = conv(pv->ZoomCustomLength, pv->ZoomCustomUnit);
    } else {
        w = conv(pv->CustomWidth, pv->CustomUnit);
        l = conv(pv->CustomLength, pv->CustomUnit);
    }
    ps.ptOutPaperDots = {static_cast<LONG>(w * ps.wXRes / 254), static_cast<LONG>(l * ps.wYRes / 254)};
    // Both paper measures (kinds 1 and 2) must succeed, or the whole enable fails.
    if (!_GetPaperMeasure(pdev, model, fb, pt, 1) || !_GetPaperMeasure(pdev, model, fb, pt, 2)) return FALSE;
    // A fixed-source zoom takes the model's source (word 70). A devmode source other than 7
    // (automatic) is remapped by _ChangeSource for the output paper. Source 7 is kept as is.
    if (pv->ZoomFlags & NVZOOM_FIXED_SOURCE)
        ps.wPaperSource = NVModelWord(model, 70);
    else if (dm->dmDefaultSource != 7)
        ps.wPaperSource = _ChangeSource(prop, dm, ps.wOutPaperSize, model);
    else
        ps.wPaperSource = 7;
    // Only the first four zoom ratios are set here; lZoom[4] and lZoom[5] are not touched.
    for (int i = 0; i < 4; i++) ps.lZoom[i] = 100;
    ps.wModel60 = NVModelWord(model, 60);
    ps.flPanel = NVModelWord(model, 98) & 0x7F;
    // The low three PrintFlags bits are kept and bit 0x40 moves to 0x8. For example, PrintFlags
    // 0x45 gives flPanelOn 0xD.
    ps.flPanelOn = (pv->PrintFlags & 0x7) | ((pv->PrintFlags & 0x40) ? 0x8 : 0);
    // The model word offsets are read in this order, not ascending: 108 comes before 104, and 120
    // before 116.
    static const WORD table[12] = {100, 102, 108, 104, 106, 110, 112, 114, 120, 116, 118, 122};
    for (int i = 0; i < 12; i++) ps.wModelTable[i] = NVModelWord(model, table[i]);
    ps.wPanelValues[0] = static_cast<WORD>(pv->OffsetTop);
    ps.wPanelValues[1] = static_cast<WORD>(pv->OffsetLeft);
    ps.wPanelValues[2] = pv->MediaType;
    ps.wPanelValues[3] = pv->PrintDensity;
    ps.dwAttr[0] = ps.dwAttr[1] = 0;
    ps.wModel62 = NVModelWord(model, 62);
    ps.bModel76b8 = (NVModelWord(model, 76) & 0x8) ? 1 : 0;
    ps.bOutputUnits = NVModelWord(model, 168) ? 1 : 0;
    ps.wOutputUnit = pv->OutputTray;
    ps.wPropWord782 = prop->MultibinMode;
    ps.dwMailboxMask = prop->MultibinBins;
    ps.dwMailbox = pv->MailboxBin;
    ps.dwShiftPrint = pv->ShiftPrint;
    ps.wPaperType = pv->PaperType;
    ps.wStampFlags = pv->StampFlags;
    std::memcpy(ps.StampMark, &pv->StampMark, sizeof ps.StampMark);
    std::memcpy(ps.szStampPath, pv->StampBitmapFile, sizeof ps.szStampPath);
    // The stamp path copy is forced to end in a terminator even when the source fills the buffer.
    ps.szStampPath[sizeof ps.szStampPath - 1] = '\0';
    ps.bStampDone = 0;
    ps.wManualFeed = pv->FeedFlags;
    // Collation is on when the devmode asks for it, or when the output unit is a sorter or
    // collator, whatever Collate says.
    ps.bCollate = (pv->Collate == 1 || ps.wOutputUnit == NV_OU_SORTER || ps.wOutputUnit == NV_OU_COLLATOR) ? 1 : 0;
    ps.wMultibin1 = NVGetMultibinStatus(model, prop, 1);
    ps.wMultibin0 = static_cast<SHORT>(NVGetMultibinStatus(model, prop, 0));
    ps.wPathEncoding = pv->PathEncoding;
    // Under an overlay, any non-zero path encoding collapses to 1.
    if (ps.wPathEncoding && pv->OverlayOn == 1) ps.wPathEncoding = 1;
    return TRUE;
}

static void _SetDEVDATA_ImageCtrl(DEVDATA* pdev, const NVModelInfo* model, const DEVMODEW* dm) {
    const NVPrivate* pv = NVPriv(dm);
    pdev->wHalftoneScreen = pv->HalftoneScreen;
    pdev->wHalftoneDensity = pv->HalftoneDensity;
    const WORD opt = pv->OptionFlags;
    // Mode 3 needs all of these: model word 78 bit 0x400, option 0x200, neither option 0x20 (TGX)
    // nor 0x800, and no overlay.
    pdev->bTGXMode3 = ((NVModelWord(model, 78) & 0x400) && (opt & 0x200) && !(opt & 0x20) && !(opt & 0x800) &&
                       pv->OverlayOn != 1)
                          ? 1
                          : 0;
}

static void _SetDEVDATA_TextCtrl(DEVDATA* pdev, const DEVMODEW* dm) {
    const NVPrivate* pv = NVPriv(dm);
    DWORD fl = 0;
    if (pv->FontSubs) fl |= 0x1;
    if (pv->ZoomFlags & 0x1) fl |= 0x2;
    // Booklet printing (duplex plus N-up kind 2) turns the download cache off. DrvResetPDEV hands
    // the cache over only when both instances keep NV_FLTEXT_DLCACHE.
    const bool booklet = (pv->LayoutFlags & NVLAYOUT_DUPLEX) && (pv->LayoutFlags & NVLAYOUT_NUP) && pv->NupKind == 2;
    if (!booklet) fl |= NV_FLTEXT_DLCACHE;
    if (pv->OptionFlags & 0x4) fl |= 0x8;
    if (pdev->flDevice & NV_FLDEV_TEXTIMAGE) fl |= 0x10;
    pdev->flText = fl;
}

static BOOL _SetDEVDATA_FormOverlay(DEVDATA* pdev, const NVModelInfo* model, const DEVMODEW* dm) {
    const NVPrivate* pv = NVPriv(dm);
    FORMOVERLAY& fo = pdev->FormOverlay;
    fo.OverlayOn = pv->OverlayOn;
    fo.lOverlayForm = pv->OverlayForm;
    fo.OverlayKind = pv->OverlayKind;
    fo.wCreateState = pv->OverlayCreate;
    fo.FuncLevel = pv->FuncLevel;
    fo.wOverlayNumber = pv->OverlayNumber;
    fo.wFormLayer = pv->FormLayer;
    fo.wReserved[0] = pv->FormLayer;
    fo.wReserved[1] = pv->Reserved420;
    fo.wReserved[2] = pv->FormResolution;
    fo.wFormRes = pv->FormResolution;
    std::memcpy(fo.szFormFile, pv->OverlayFile, sizeof fo.szFormFile);
    fo.szFormFile[sizeof fo.szFormFile - 1] = '\0';
    fo.dwFormFileSize = pv->OverlayFileSize;
    fo.bFormCreating = fo.bFormCreatedInJob = fo.bFormInline = 0;
    // The page info is copied into OvlPageInfo (56 bytes) and the original is freed. The paper
    // names are kept in the instance's own 50-byte buffers, at most 49 characters each. The copy's
    // paper entries are set to those names, and DrvDisablePDEV releases them with
    // NVOverlayForgetPaperName.
    if (fo.OverlayOn == 1) {
        NVOverlayPageInfo* info = NVFormCreatePInfo(pdev->hModule, model, dm);
        if (info) {
            NVOverlayPageInfo* copy = reinterpret_cast<NVOverlayPageInfo*>(pdev->OvlPageInfo);
            std::memcpy(copy, info, sizeof pdev->OvlPageInfo);
            if (LPSTR in = NVOverlayPaperName(info->DocPaper)) NVStrncpy(pdev->szOvlInPaper, in, 49);
            if (LPSTR out = NVOverlayPaperName(info->OutPaper)) NVStrncpy(pdev->szOvlOutPaper, out, 49);
            NVOverlaySetPaperName(copy->DocPaper, pdev->szOvlInPaper);
            NVOverlaySetPaperName(copy->OutPaper, pdev->szOvlOutPaper);
            NVFormDeletePInfo(info);
        }
    }
    // A form made for another command level is made with that level's
    // capabilities. A level they cannot be had for (level 1) fails the
    // enable: a device with the printer's own capabilities would build the
    // form for the wrong level while the application believes it worked.
    if (NVOvlIsCreate(&fo, NV_OVL_ANY) && NVOvlIsSameCommandLevel(pdev) != 1 && !NVOvlChangeCapabilities(pdev)) {
        NVSysSetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    return TRUE;
}

static void _SetDEVDATA_LayoutControl(DEVDATA* pdev, const DEVMODEW* dm) {
    const NVPrivate* pv = NVPriv(dm);
    NVLAYOUT& lo = pdev->Layout;
    DWORD fl = 0;
    const WORD lf = pv->LayoutFlags;
    if (lf & NVLAYOUT_DUPLEX) fl |= NV_LO_DUPLEX;
    if (pv->UpsideDown == 1) fl |= NV_LO_UPSIDEDOWN;
    if (pv->DuplexBook == 1) fl |= NV_LO_DUPLEXBOOK;
    if (lf & NVLAYOUT_NUP) fl |= NV_LO_NUP;
    if ((lf & NVLAYOUT_NUP) && (lf & NVLAYOUT_FRAME)) fl |= NV_LO_NUP_FRAME;
    // Stapling is kept only for output unit 10 (NV_OU_STACKER2). This is why this step must come
    // after _SetDEVDATA_PrinterStatus.
    if ((lf & NVLAYOUT_STAPLE) && pdev->PrinterStatus.wOutputUnit == NV_OU_STACKER2) fl |= NV_LO_STAPLE;
    lo.flLayout = fl;
    // The words are stored in the NV_WL_ order, which NupKind and the other readers index by.
    lo.wLayout[0] = pv->DuplexBinding;
    lo.wLayout[1] = static_cast<WORD>(pv->BindingMarginX);
    lo.wLayout[2] = static_cast<WORD>(pv->BindingMarginY);
    lo.wLayout[3] = pv->NupKind;
    lo.wLayout[4] = pv->NupOrder;
    lo.wLayout[5] = pv->NupBinding;
    lo.wLayout[6] = pv->StaplePosition;
    lo.cLayoutPages = 0;
}

BOOL _SetDEVDATA(HANDLE hPrinter, DEVDATA* pdev, const NVModelInfo* model, const NVDeviceProperty* prop,
                 DEVMODEW* dm, const NVFormBase* fb, const NVPaperTableHeader* pt) {
    // The order matters: Base sets flDevice, which PrinterStatus and TextCtrl read, and
    // PrinterStatus sets wOutputUnit, which LayoutControl reads. On a FALSE return the instance is
    // left partly filled, and DrvEnablePDEV frees it.
    _SetDEVDATA_Base(pdev, model, dm);
    _SetDEVDATA_FontDiscript(pdev, model, prop);
    if (!_SetDEVDATA_PrinterStatus(pdev, model, prop, dm, fb, pt)) return FALSE;
    NVInitChnl(&pdev->Chnl, hPrinter);  // the spool handler
    _SetDEVDATA_ImageCtrl(pdev, model, dm);
    _SetDEVDATA_TextCtrl(pdev, dm);
    pdev->TavlinStatus.bMiterLimit = (NVModelWord(model, 78) & 0x200) ? 1 : 0;
    if (!_SetDEVDATA_FormOverlay(pdev, model, dm)) return FALSE;
    _SetDEVDATA_LayoutControl(pdev, dm);
    const NVPrivate* pv = NVPriv(dm);
    const WORD m76 = NVModelWord(model, 76), m80 = NVModelWord(model, 80), m82 = NVModelWord(model, 82);
    if (pv->OverlayOn == 1) {
        if (m76 & 0x40) pdev->Layout.flLayout |= NV_LO_FORM_RESIDENT;
        if ((m76 & 0x10) && (m76 & 0x80)) pdev->Layout.flLayout |= NV_LO_FORM_KWL;
    }
    if (m80 & 0x4) pdev->Layout.flLayout |= NV_LO_STAPLER;
    if ((m76 & 0x20) || (m82 & 0x1)) pdev->Layout.flLayout |= NV_LO_MODEL_80000000;
    _GetZoomRatio(pdev, dm);
    // The top bit of model word 82, tested as a negative SHORT, drops text flag 0x10 and adds
    // Tavlin caps 0x3.
    if (static_cast<SHORT>(m82) < 0) {
        pdev->flText &= ~0x10u;
        pdev->PrinterStatus.flTavlinCaps |= 0x3;
    }
    if (m82 & 0x4000) pdev->PrinterStatus.flTavlinCaps |= 0x4;
    return TRUE;
}

DHPDEV DrvEnablePDEV(DEVMODEW* pdm, LPWSTR, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps, ULONG* pdevcaps,
                     ULONG cjDevInfo, DEVINFO* pdi, LPWSTR pwszEngine, LPWSTR pwszDeviceName, HANDLE hPrinter) {
    HMODULE module = NVLoadModule(hPrinter, pwszEngine);
    if (!module || !pdevcaps || !pdi) return nullptr;
    // The devmode of this library's generation: 1316 bytes (NT 3.51), 1348 (NT 4.0).
    const DWORD dmTotal = DWORD(NVGen().dmSize) + NVGen().dmDriverExtra;
    BYTE dmBuf[NV_DEVMODE_MAX_SIZE] = {};
    DEVMODEW* dm = reinterpret_cast<DEVMODEW*>(dmBuf);
    DEVDATA* pdev = static_cast<DEVDATA*>(NVSysAlloc(sizeof(DEVDATA)));
    NVModelInfo* model = nullptr;
    NVFormBase* fb = nullptr;
    NVDeviceProperty* prop = nullptr;
    NVPaperTableHeader* pt = nullptr;
    bool ok = false;
    // The do/while(false) lets each failed step break to the one cleanup below.
    do {
        if (!pdev) break;
        pdev->hModule = module;
        int id = _GetPrinterID(module, hPrinter);
        if (!id) break;
        model = static_cast<NVModelInfo*>(NVGetResource(module, static_cast<WORD>(id), NV_RT_MODELINFO));
        if (!model) break;
        fb = NVGetFormBase(module, hPrinter, model);
        if (!fb) break;
        // A caller devmode is copied whole only when it is of this generation and exactly this
        // generation's total size. Otherwise the registry devmode is used, then the default
        // devmode, and the caller's settings are merged onto it.
        if (pdm && NVIsOwnGenerationDevmode(pdm) && DWORD(pdm->dmSize) + pdm->dmDriverExtra == dmTotal &&
            dmTotal <= sizeof dmBuf) {
            std::memcpy(dmBuf, pdm, dmTotal);
        } else {
            if (!NVGetRegDevmode(hPrinter, dm) &&
                NVGetDefDevmode(module, dm, model, hPrinter, fb, pwszDeviceName) <= 0)
                break;
            if (pdm && MergeDevmode(dm, pdm, 1) != 1) break;
        }
        // An extended form base, when one is built, replaces the first one, and user-defined paper
        // sizes are checked against it.
        if (NVFormBase* more = _AddedFormBase(fb, model, dm)) {
            NVSysFree(fb);
            fb = more;
            NVCheckUserDefinePaperSize(fb, dm);
        }
        prop = static_cast<NVDeviceProperty*>(NVSysAlloc(NV_PROPERTY_SIZE));
        if (!prop) break;
        if (NVGetPrinterData(hPrinter, prop))
            NVValidateProperty(module, model, prop, hPrinter, fb);
        else
            NVGetDefProperty(module, prop, model, fb);
        // The port name, queried with 2, is stored in the property's PanelSettings before the
        // devmode is validated.
        WCHAR printer[32] = {};
        NVGetPrinterPortName(hPrinter, printer, 2);
        std::memcpy(prop->PanelSettings, printer, sizeof printer);
        pt = static_cast<NVPaperTableHeader*>(NVGetResource(module, NV_PAPERTABLE_ID, NV_RT_PAPERTABLE));
        if (!pt) break;
        NVValidateDevMode(module, model, dm, prop, hPrinter, fb, pt);
        if (!_SetDEVDATA(hPrinter, pdev, model, prop, dm, fb, pt)) break;
        // Device-font metrics are loaded only when the device is not in bit-image mode.
        if (!(pdev->flDevice & NV_FLDEV_BITIMAGE) && !NVLoadIFIMetrics(pdev, 1)) break;
        _SetGDIINFO(pdev, dm, hPrinter, cjCaps, pdevcaps);
        GDIINFO gi{};
        // A caller capability buffer shorter than GDIINFO is copied into a zeroed GDIINFO, so the
        // fields it lacks read as zero in _SetDEVINFO.
        std::memcpy(&gi, pdevcaps, cjCaps < sizeof gi ? cjCaps : sizeof gi);
        if (!_SetDEVINFO(pdev, &gi, cjDevInfo, pdi)) break;
        _AdjustData(pdev, dm);
        if (phsurfPatterns)
            for (ULONG i = 0; i < cPat; i++) phsurfPatterns[i] = nullptr;
        ok = true;
    } while (false);
    // The model, form base, property and paper table are freed on success too. The instance keeps
    // only the values copied out of them.
    if (pt) NVSysFree(pt);
    if (prop) NVSysFree(prop);
    if (fb) NVSysFree(fb);
    if (model) NVSysFree(model);
    // On failure the palette, font metrics, instance and module are all released, and the engine
    // gets a null handle.
    if (!ok) {
        if (pdev) {
            if (pdev->hpal) EngDeletePalette(pdev->hpal);
            NVFreeIFIMetrics(pdev);
            NVSysFree(pdev);
        }
        NVFreeModule(module);
        return nullptr;
    }
    return reinterpret_cast<DHPDEV>(pdev);
}

void DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
    if (DEVDATA* pdev = NVDevData(dhpdev)) pdev->hdev = hdev;
}

void DrvDisablePDEV(DHPDEV dhpdev) {
    // The instance owns its palette, line style array, download cache, font metrics, module and
    // overlay paper names. dwMagic is cleared before the memory is freed.
    DEVDATA* pdev = NVDevData(dhpdev);
    if (!pdev) return;
    if (pdev->hpal) EngDeletePalette(pdev->hpal);
    if (pdev->LineRop.pStyle) NVSysFree(pdev->LineRop.pStyle);
    NVFreeDLCache(pdev);
    NVFreeIFIMetrics(pdev);
    NVFreeModule(pdev->hModule);
    NVOverlayForgetPaperName(pdev->szOvlInPaper);
    NVOverlayForgetPaperName(pdev->szOvlOutPaper);
    pdev->dwMagic = 0;
    NVSysFree(pdev);
}

void DrvDisableSurface(DHPDEV dhpdev) {
    DEVDATA* pdev = NVDevData(dhpdev);
    if (!pdev) return;
    // Each handle is nulled after deletion, so a handle already released is not deleted twice.
    for (HSURF* h : {&pdev->hsurfDevice, &pdev->hsurfBitmap, &pdev->hsurfJournal})
        if (*h) {
            EngDeleteSurface(*h);
            *h = nullptr;
        }
}

// Every colour is left to the engine's halftoning.
ULONG DrvDitherColor(DHPDEV, ULONG, ULONG, ULONG*) { return DCR_HALFTONE; }

BOOL DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
    DEVDATA* o = NVDevData(dhpdevOld);
    DEVDATA* n = NVDevData(dhpdevNew);
    if (!o || !n) return FALSE;
    // When both instances use the download cache, the table moves to the new one. When only the
    // old one uses it, the cache is freed. When only the new one uses it, the new instance keeps
    // its own.
    if ((o->flText & NV_FLTEXT_DLCACHE) && (n->flText & NV_FLTEXT_DLCACHE)) {
        std::memcpy(n->dwDLCache, o->dwDLCache, sizeof n->dwDLCache);
        o->dwDLCache[0] = 0;  // the new instance owns the table now
    } else if (o->flText & NV_FLTEXT_DLCACHE) {
        NVFreeDLCache(o);
    }
    // The open job moves to the new instance: its id, the cb buffered bytes, type, page count,
    // spool context and document name. The old instance is left with no spool context and job id
    // -1, so it no longer writes to the job.
    n->Chnl.lJobId = o->Chnl.lJobId;
    n->Chnl.cb = o->Chnl.cb;
    std::memcpy(n->Chnl.ajBlock, o->Chnl.ajBlock, o->Chnl.cb);
    n->Chnl.wType = o->Chnl.wType;
    n->Chnl.cPages = o->Chnl.cPages;
    n->Chnl.pSplCtx = o->Chnl.pSplCtx;
    std::memcpy(n->Chnl.szDocName, o->Chnl.szDocName, sizeof n->Chnl.szDocName);
    o->Chnl.pSplCtx = nullptr;
    o->Chnl.lJobId = -1;
    // Manual feed with both low bits of wManualFeed set restarts the page count of the carried job
    // at 0.
    if ((o->flDevice & NV_FLDEV_MANUALFEED) && (o->PrinterStatus.wManualFeed & 0x3) == 0x3) n->Chnl.cPages = 0;
    // Job-wide state carries over so the new instance does not repeat a form creation, stamp or
    // KWL start-job line. bResetPDEV marks the instance as a reset.
    n->FormOverlay.bFormCreatedInJob = o->FormOverlay.bFormCreatedInJob;
    n->PrinterStatus.bStampDone = o->PrinterStatus.bStampDone;
    n->PrinterStatus.wKwlState = o->PrinterStatus.wKwlState;
    n->wDocState = o->wDocState;
    n->bResetPDEV = 1;
    return TRUE;
}

ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
    // Answers 0 for any escape it does not handle or cannot answer.
    DEVDATA* pdev = NVDevDataOf(pso);
    if (!pdev) return 0;
    PRINTERSTATUS& ps = pdev->PrinterStatus;
    switch (iEsc) {
    case QUERYESCSUPPORT: {
        if (!pvIn || cjIn < sizeof(DWORD)) return 0;
        DWORD e;
        std::memcpy(&e, pvIn, sizeof e);
        // Answers 1 exactly for the six escapes handled below.
        return e == QUERYESCSUPPORT || e == GETPHYSPAGESIZE || e == GETPRINTINGOFFSET || e == SETCOPYCOUNT ||
               e == PASSTHROUGH || e == GETTECHNOLOGY;
    }
    case GETPHYSPAGESIZE:
    case GETPRINTINGOFFSET: {
        if (!pvOut || cjOut < sizeof(POINTL)) return 0;
        const POINTL& p = iEsc == GETPHYSPAGESIZE ? ps.ptPhysPage : ps.ptPrintOffset;
        std::memcpy(pvOut, &p, sizeof p);
        return 1;
    }
    case SETCOPYCOUNT: {
        if (!pvIn || cjIn < sizeof(WORD)) return 0;
        if (pvOut && cjOut < sizeof(DWORD)) return 0;
        WORD want;
        std::memcpy(&want, pvIn, sizeof want);
        // A limit of 0xFFFF fails the escape.
        WORD limit = _GetMaxCopies(pdev->hModule, pdev->Chnl.hPrinter);
        if (limit == 0xFFFF) return 0;
        // With output units on the sorter, the limit is wMultibin0, compared as signed. A request
        // of 0 or one over the limit leaves wCopies unchanged but still answers 1 and reports the
        // current count. For example, with limit 99 a request of 150 reports the old count.
        if (ps.bOutputUnits == 1 && ps.wOutputUnit == NV_OU_SORTER) {
            if (want > 0 && static_cast<SHORT>(want) <= ps.wMultibin0) ps.wCopies = want;
        } else if (want > 0 && want <= limit) {
            ps.wCopies = want;
        }
        if (pvOut) {
            DWORD copies = ps.wCopies;
            std::memcpy(pvOut, &copies, sizeof copies);
        }
        return 1;
    }
    // The input is a WORD count followed by that many data bytes.
    case PASSTHROUGH: {
        if (!pvIn || cjIn < sizeof(WORD)) return 0;
        WORD count;
        std::memcpy(&count, pvIn, sizeof count);
        if (count > cjIn - sizeof(WORD)) return 0;  // the count must lie inside the input
        // Outside a job the count is answered without writing anything.
        if (pdev->Chnl.lJobId == -1) return count;
        NVWriteBYTEChnl(&pdev->Chnl, static_cast<const BYTE*>(pvIn) + sizeof(WORD), count);
        // If the channel's job id is -1 after the write, the escape answers 0 instead of the
        // count.
        return pdev->Chnl.lJobId == -1 ? 0 : count;
    }
    case GETTECHNOLOGY:
        if (pvOut) {
            if (cjOut < 10) return 0;
            // The output is always 10 bytes: the name padded with zero bytes. A null output buffer
            // only answers 1.
            static const char tech[10] = "Tavlin";
            std::memcpy(pvOut, tech, sizeof tech);
        }
        return 1;
    default:
        return 0;
    }
}
