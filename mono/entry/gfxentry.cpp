// The graphics entry's exports and the host PDEV's life: enable, complete,
// reset and disable.
#include "gfxentry.h"

#include <cstring>
#include <vector>
#include <initializer_list>

#include "delvo/handles.h"
#include "mono/ui/common/modkeys.h"
#include "win/spool.h"

namespace mono {

namespace {

// Casts a function of any signature to PFN through void*, so every entry of the hook table fits
// one type whatever its parameters.
template <class F>
PFN Fn(F* f) {
    return reinterpret_cast<PFN>(reinterpret_cast<void*>(f));
}

// Sets the last error to invalid parameter (87) and returns FALSE, so an export can fail in one
// statement.
BOOL Fail87() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// Temporary blocks of DrvEnablePDEV, freed on every way out.
struct Temps {
    NVModelInfo500* model = nullptr;
    NVPaperList500* list = nullptr;
    NVPaperTable500* table = nullptr;
    DeviceProperty500* prop = nullptr;
    // Each block still held at scope exit is freed once, on success as on every failure, so a
    // block swapped for a new one must be freed by the code that swaps it.
    ~Temps() {
        for (void* b : {static_cast<void*>(model), static_cast<void*>(list), static_cast<void*>(table),
                        static_cast<void*>(prop)})
            if (b) GlobalFree(b);
    }
};

void UnloadAll(HostPdev* h) {
    for (ModuleSlot* s : {&h->imagePage, &h->compress, &h->kind4, &h->journal, &h->kmOutput, &h->resource})
        NVUnloadModuleSlot(h, s);
}

// Fonts are freed only in substitution mode, the only mode that loads them; the signature is
// cleared so the block no longer passes the 0xCCCC check.
void Destroy(HostPdev* h) {
    if (h->printMode & kPrintSubstitution) FreeDeviceFonts(h);
    UnloadAll(h);
    h->signature = 0;
    GlobalFree(h);
}

}  // namespace

// Handed to the engine by DrvEnableDriver, whose count of 26 must match the entries here.
const DRVFN kHookTable[26] = {
    {INDEX_DrvEnablePDEV, Fn(&DrvEnablePDEV)},
    {INDEX_DrvCompletePDEV, Fn(&DrvCompletePDEV)},
    {INDEX_DrvDisablePDEV, Fn(&DrvDisablePDEV)},
    {INDEX_DrvEnableSurface, Fn(&DrvEnableSurface)},
    {INDEX_DrvDisableSurface, Fn(&DrvDisableSurface)},
    {INDEX_DrvResetPDEV, Fn(&DrvResetPDEV)},
    {INDEX_DrvRealizeBrush, Fn(&DrvRealizeBrush)},
    {INDEX_DrvDitherColor, Fn(&DrvDitherColor)},
    {31, Fn(&DrvLineTo)},
    {INDEX_DrvStrokePath, Fn(&DrvStrokePath)},
    {INDEX_DrvFillPath, Fn(&DrvFillPath)},
    {INDEX_DrvStrokeAndFillPath, Fn(&DrvStrokeAndFillPath)},
    {INDEX_DrvBitBlt, Fn(&DrvBitBlt)},
    {INDEX_DrvCopyBits, Fn(&DrvCopyBits)},
    {INDEX_DrvStretchBlt, Fn(&DrvStretchBlt)},
    {INDEX_DrvTextOut, Fn(&DrvTextOut)},
    {INDEX_DrvEscape, Fn(&DrvEscape)},
    {INDEX_DrvSendPage, Fn(&DrvSendPage)},
    {INDEX_DrvStartPage, Fn(&DrvStartPage)},
    {INDEX_DrvEndDoc, Fn(&DrvEndDoc)},
    {INDEX_DrvStartDoc, Fn(&DrvStartDoc)},
    {INDEX_DrvGetGlyphMode, Fn(&DrvGetGlyphMode)},
    {57, Fn(&DrvStartBanding)},
    {58, Fn(&DrvNextBand)},
    {69, Fn(&DrvStretchBltROP)},
    {INDEX_DrvQueryAdvanceWidths, Fn(&DrvQueryAdvanceWidths)},
};

// Rejects engine versions below 0x20000, a buffer under 12 bytes or a null one with error 87.
extern "C" BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
    if (iEngineVersion < kUserModeDdiVersion || cj < 12 || !pded) return Fail87();
    pded->iDriverVersion = kUserModeDdiVersion;
    pded->c = 26;
    pded->pdrvfn = const_cast<DRVFN*>(kHookTable);
    return TRUE;
}

// Nothing is held at driver level: each PDEV frees its own state in DrvDisablePDEV.
extern "C" void DrvDisableDriver(void) {}

// Only mode 1 is answered; the needed size of 4 is reported even when the buffer is missing or
// short, so the caller can retry.
extern "C" BOOL DrvQueryDriverInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) {
    if (mode != 1) return FALSE;
    if (needed) *needed = 4;
    if (!buffer || size < 4) return FALSE;
    const DWORD userMode = 1;
    std::memcpy(buffer, &userMode, 4);
    return TRUE;
}

DHPDEV DrvEnablePDEV(DEVMODEW* pdm, LPWSTR, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps, ULONG* pdevcaps,
                     ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR, HANDLE hPrinter) {
    // GPTR zero-fills the block, so every field not yet set reads 0 if fail runs early.
    auto* h = static_cast<HostPdev*>(GlobalAlloc(GPTR, kHostPdevSize));
    if (!h) return nullptr;
    Temps t;
    // Captures h by reference, so after the reallocation it destroys the new block.
    auto fail = [&]() -> DHPDEV {
        Destroy(h);
        return nullptr;
    };
    h->signature = kHostSignature;
    // Both handles start as the enable handle; DrvCompletePDEV later replaces hdevCompleted.
    h->hdev = h->hdevCompleted = delvo::AddressToDword(hdev);
    h->printer = delvo::AddressToDword(hPrinter);

    // 2. Driver data file and printer name.
    // The whole path: the spool side finds every module file in the data
    // file's folder, and its bare name would leave it searching elsewhere.
    {
        DWORD need = 0;
        // The first call passes no buffer and only learns the size; its failure is expected.
        GetPrinterDriverA(hPrinter, nullptr, 2, nullptr, 0, &need);
        std::vector<BYTE> info(need ? need : 1);
        const auto* di = reinterpret_cast<const DRIVER_INFO_2A*>(info.data());
        // A path of 259 characters fits dataFile with its terminator; 260 or more fails.
        if (!need || !GetPrinterDriverA(hPrinter, nullptr, 2, info.data(), need, &need) || !di->pDataFile ||
            !*di->pDataFile || std::strlen(di->pDataFile) >= sizeof h->dataFile)
            return fail();
        std::strcpy(h->dataFile, di->pDataFile);
    }
    WCHAR printerName[261] = {};
    if (!NVGetPrinterStringLong(hPrinter, printerName, 3)) return fail();
    if (LPSTR a = NVWideToAnsi(printerName)) {
        // The last byte stays zero from GPTR, so the name is always terminated; if conversion
        // fails it stays empty.
        std::strncpy(h->printerName, a, sizeof h->printerName - 1);
        GlobalFree(a);
    }
    // 3. Resource and KM output modules.
    DWORD unused;
    // The resource slot must be loaded before the next line reads its module handle.
    if (!NVLoadModuleSlot(h, 4, &unused) || !NVLoadModuleSlot(h, 7, &unused)) return fail();
    HMODULE res = static_cast<HMODULE>(delvo::DwordToAddress(h->resource.module));
    // 4. Model, its record and the paper list.
    WCHAR driverName[33] = {};
    t.model = NVGetModelRecord(hPrinter, res, driverName);
    if (!t.model || t.model->miModelId == 0) return fail();
    t.list = NVBuildPaperList(res, hPrinter, t.model);
    if (!t.list) return fail();
    // 5. Device property: the stored one validated, else the model's.
    t.prop = static_cast<DeviceProperty500*>(GlobalAlloc(GPTR, sizeof(DeviceProperty500)));
    if (!t.prop) return fail();
    // A stored property is clamped by ValidateProperty500; without one the model's default is
    // loaded, and failing that the enable fails.
    if (NVReadPrinterData(hPrinter, u"NVDeviceProperty", t.prop) == 0) {
        ValidateProperty500(res, t.model, t.prop, hPrinter, t.list);
    } else if (!NVLoadDefProperty(res, t.prop, t.model->miModelId)) {
        return fail();
    }
    // 6. Devmode intake.
    Devmode500 d{};
    // A devmode already in the 500 form is copied whole; otherwise d comes from the stored printer
    // devmode or the model default, and the caller's devmode is then converted into it.
    if (pdm && NVIsDevmode500(pdm)) {
        std::memcpy(&d, pdm, sizeof d);
    } else {
        if (!NVGetPrinterInfo(hPrinter, &d, 1) && !NVLoadDefDevmode(res, t.model->miModelId, &d)) return fail();
        if (pdm && !NVConvertDevmode(&d, pdm, TRUE)) return fail();
    }
    // 7. Paper table, user papers, validation.
    t.table = static_cast<NVPaperTable500*>(NVLoadResourceData(res, 1025, 513));
    if (!t.table) return fail();
    // A non-null result is a replacement list: the old one is freed here and the new one kept in t
    // for Temps to free.
    if (NVPaperList500* more = AddUserPaperEntries(t.list, t.model, &d, t.table)) {
        GlobalFree(t.list);
        t.list = more;
    }
    t.list = NVSetCustomPaperEntry(t.list, &d.pub);
    NVCorrectDevmode(res, t.model, &d, t.prop, hPrinter, t.list, t.table);
    // 8. Host fields and, in substitution mode, the device fonts.
    if (!SetUpHostGeometry(hPrinter, h, t.model, t.prop, &d, t.list, t.table)) return fail();
    if ((h->printMode & kPrintSubstitution) && !LoadDeviceFonts(h, t.model, TRUE)) return fail();
    // 9. Capabilities, built apart and copied up to the caller's sizes.
    GDIINFO gi;
    DEVINFO di;
    // The capabilities are built in locals, handed to the module's enable entry, then copied up to
    // at most the caller's sizes.
    BuildGdiInfo(h, &d, &gi);
    BuildDevInfo(&di, h);
    MapPaperAndSource(h, t.model, t.prop, &d, t.list);
    // 10. Patterns.
    if (phsurfPatterns)
        for (ULONG i = 0; i < cPat; ++i) phsurfPatterns[i] = nullptr;
    // 11. Rendering and compression modules by print mode.
    DWORD extra = 0;
    int renderSlot;
    // Only the low 16 bits choose the module: 0x20003 masks to 3 and takes slot 3, as does any
    // mode other than 1 or 2.
    switch (h->printMode & kPrintModeMask) {
    case 1: renderSlot = 1; break;
    case 2: renderSlot = 2; break;
    default: renderSlot = 3; break;
    }
    // extra is the count of bytes the rendering module wants behind the host, capped at 0x100000.
    if (!NVLoadModuleSlot(h, renderSlot, &extra) || !NVLoadModuleSlot(h, 5, &unused)) return fail();
    if (extra > 0x100000) return fail();
    // 12. The instance with the module's bytes behind it.
    auto* n = static_cast<HostPdev*>(GlobalAlloc(GPTR, kHostPdevSize + extra));
    if (!n) return fail();
    std::memcpy(n, h, kHostPdevSize);
    // The old block is freed directly, not through Destroy, since its modules and fonts now belong
    // to the copy.
    GlobalFree(h);
    h = n;
    auto enable = SlotEntry<BOOL (*)(HostPdev*, DEVMODEW*, GDIINFO*, DEVINFO*)>(*RenderSlot(h), kRenderEnablePDEV);
    // A missing enable entry fails the PDEV just as a failing call does.
    if (!enable || !enable(h, &d.pub, &gi, &di)) return fail();
    if (pdevcaps) std::memcpy(pdevcaps, &gi, cjCaps < sizeof gi ? cjCaps : sizeof gi);
    if (pdi) std::memcpy(pdi, &di, cjDevInfo < sizeof di ? cjDevInfo : sizeof di);
    // The DHPDEV is the host block's address; HostOf later checks its signature.
    return reinterpret_cast<DHPDEV>(h);
}

// Only hdevCompleted changes; a handle that fails HostOf is ignored.
void DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
    if (HostPdev* h = HostOf(dhpdev)) h->hdevCompleted = delvo::AddressToDword(hdev);
}

// The rendering module's disable entry runs before UnloadAll, while its code is still loaded; the
// signature is cleared last, before the free.
void DrvDisablePDEV(DHPDEV dhpdev) {
    HostPdev* h = HostOf(dhpdev);
    if (!h) return;
    if (HPALETTE pal = static_cast<HPALETTE>(delvo::DwordToAddress(h->palette))) EngDeletePalette(pal);
    if (h->printMode & kPrintSubstitution) {
        FreeDeviceFonts(h);
        // The substitution table is freed only when kHostSubstWanted is set, and its field is
        // zeroed.
        if ((h->flags & kHostSubstWanted) && h->substTable) {
            if (void* t = delvo::DwordToAddress(h->substTable)) GlobalFree(t);
            h->substTable = 0;
        }
    }
    ModuleSlot* s = RenderSlot(h);
    if (!s) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return;
    }
    if (auto f = SlotEntry<void (*)(HostPdev*)>(*s, kRenderDisablePDEV)) f(h);
    UnloadAll(h);
    h->signature = 0;
    GlobalFree(h);
}

// Moves the job handle and despooler slot to the new instance; zeroing the old copies leaves them
// owned by n alone.
BOOL DrvResetPDEV(DHPDEV oldPdev, DHPDEV newPdev) {
    auto* o = reinterpret_cast<HostPdev*>(oldPdev);
    auto* n = reinterpret_cast<HostPdev*>(newPdev);
    if (!o || !n || o->signature != kHostSignature || n->signature != kHostSignature) return Fail87();
    if (o->flags & kHostSettingsSent) n->flags |= kHostSettingsSent;
    n->flags |= kHostJobCarried;
    n->job = o->job;
    o->job = 0;
    // The new instance may have bound a despooler of its own: the carried one replaces it.
    if (n->despooler.module) NVUnloadModuleSlot(n, &n->despooler);
    n->despooler = o->despooler;
    o->despooler.module = 0;
    return TRUE;
}

// Reports 1 for every font.
ULONG DrvGetGlyphMode(DHPDEV, FONTOBJ*) { return 1; }

}  // namespace mono
