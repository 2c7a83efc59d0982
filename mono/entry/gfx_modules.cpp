// Module slots of the host PDEV and the forwarders that hand the engine's
// drawing calls to the rendering module of the print mode.
#include "gfxentry.h"

#include <cstring>

#include "delvo/handles.h"
#include "mono/ui/common/modkeys.h"

namespace mono {

namespace {

// kind is passed to NVGetDriverModulePath to find the module file, and offset locates the slot
// inside HostPdev.
struct SlotInfo {
    int kind;
    size_t offset;
};

// Slots 1 to 7 and 9 exist; 8 and every other number return false.
bool SlotOf(int slot, SlotInfo* out) {
    switch (slot) {
    case 1: *out = {3, offsetof(HostPdev, imagePage)}; return true;
    case 2: *out = {4, offsetof(HostPdev, kind4)}; return true;
    case 3: *out = {5, offsetof(HostPdev, journal)}; return true;
    case 4: *out = {1, offsetof(HostPdev, resource)}; return true;
    case 5: *out = {6, offsetof(HostPdev, compress)}; return true;
    case 6: *out = {8, offsetof(HostPdev, kind8)}; return true;
    case 7: *out = {78, offsetof(HostPdev, kmOutput)}; return true;
    case 9: *out = {43, offsetof(HostPdev, despooler)}; return true;
    default: return false;
    }
}

// Common failure of the forwarders: sets ERROR_INVALID_PARAMETER and returns FALSE.
BOOL Fail87() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

}  // namespace

// A null pointer or one without the host signature is refused with ERROR_INVALID_PARAMETER set.
HostPdev* HostOf(DHPDEV dhpdev) {
    auto* h = reinterpret_cast<HostPdev*>(dhpdev);
    if (!h || h->signature != kHostSignature) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return h;
}

// A null surface still goes through HostOf, so the last error is set the same way.
HostPdev* HostOfSurface(SURFOBJ* pso) { return pso ? HostOf(pso->dhpdev) : HostOf(nullptr); }

// The print mode's low bits pick the rendering module: 1 image page, 2 kind4, 3 journal. Any other
// mode gives null, which the forwarders report as an invalid parameter.
ModuleSlot* RenderSlot(HostPdev* host) {
    switch (host->printMode & kPrintModeMask) {
    case 1: return &host->imagePage;
    case 2: return &host->kind4;
    case 3: return &host->journal;
    default: return nullptr;
    }
}

BOOL NVLoadModuleSlot(HostPdev* host, int slot, DWORD* extra) {
    SlotInfo info;
    if (!host || !SlotOf(slot, &info)) return FALSE;
    // Slots 1 to 3 are the rendering modules. They need extra, which is zeroed first so a failure
    // leaves it 0.
    if (slot <= 3) {
        if (!extra) return FALSE;
        *extra = 0;
    }
    ModuleSlot* s = reinterpret_cast<ModuleSlot*>(reinterpret_cast<BYTE*>(host) + info.offset);
    char path[260] = {};
    HANDLE printer = static_cast<HANDLE>(delvo::DwordToAddress(host->printer));
    if (!NVGetDriverModulePath(printer, info.kind, path)) return FALSE;
    HMODULE mod = LoadLibraryA(path);
    if (!mod) return FALSE;
    // Stored before the exports are looked up; each failure below frees the library and resets the
    // slot's module to 0.
    s->module = delvo::AddressToDword(mod);
    // The resource slot is only loaded; its module is read as a resource source.
    if (slot == 4) return TRUE;
    // The compression module has no NvEnable. Its two exports go straight into entry[0] and
    // entry[1], and both must exist.
    if (slot == 5) {
        FARPROC size = GetProcAddress(mod, "NVGetCompressBufferSize");
        FARPROC comp = GetProcAddress(mod, "NVCompressImage");
        if (!size || !comp) {
            FreeLibrary(mod);
            s->module = 0;
            return FALSE;
        }
        s->entry[0] = delvo::AddressToDword(reinterpret_cast<void*>(size));
        s->entry[1] = delvo::AddressToDword(reinterpret_cast<void*>(comp));
        return TRUE;
    }
    auto enable = reinterpret_cast<PFN_NvEnable>(reinterpret_cast<void*>(GetProcAddress(mod, "NvEnable")));
    if (!enable) {
        FreeLibrary(mod);
        s->module = 0;
        return FALSE;
    }
    // NvEnable fills the slot's entry table, and its return value reaches the caller through extra
    // when one is given.
    const DWORD r = enable(s->entry);
    if (extra) *extra = r;
    return TRUE;
}

// Zeroes the whole slot after freeing, so no pointer into the unloaded module stays in its entry
// table.
void NVUnloadModuleSlot(HostPdev*, ModuleSlot* s) {
    if (HMODULE mod = static_cast<HMODULE>(delvo::DwordToAddress(s->module))) FreeLibrary(mod);
    std::memset(s, 0, sizeof *s);
}

// ---- forwarders -------------------------------------------------------------------------

namespace {

// Calls entry index of the current rendering module with the Drv function's own pointer type F. A
// null host returns FALSE with the error HostOf already set. A missing slot or entry sets invalid
// parameter.
template <class F, class... A>
BOOL Forward(HostPdev* host, int index, A... args) {
    if (!host) return FALSE;
    ModuleSlot* s = RenderSlot(host);
    if (!s) return Fail87();
    F f = SlotEntry<F>(*s, index);
    if (!f) return Fail87();
    return f(args...);
}

}  // namespace

BOOL DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* extra, RECTL* opaque,
                BRUSHOBJ* fore, BRUSHOBJ* back, POINTL* org, ULONG mix) {
    if (!pso || !pstro || !pfo || !pco) return Fail87();
    HostPdev* host = HostOfSurface(pso);
    if (!host) return FALSE;
    // Device fonts are accepted only in substitution mode and only for a face the font table
    // holds.
    if (pfo->flFontType & FO_TYPE_DEVICE) {
        // A device font must be one of the table: face 0 is as unknown as one above the count.
        if (!(host->printMode & kPrintSubstitution) || pfo->iFace < 1 || pfo->iFace > host->fontCount)
            return Fail87();
    }
    return Forward<decltype(&DrvTextOut)>(host, kRenderTextOut, pso, pstro, pfo, pco, extra, opaque, fore, back, org,
                                          mix);
}

BOOL DrvBitBlt(SURFOBJ* t, SURFOBJ* s, SURFOBJ* m, CLIPOBJ* c, XLATEOBJ* x, RECTL* r, POINTL* ps, POINTL* pm,
               BRUSHOBJ* b, POINTL* pb, ULONG rop) {
    // The target surface's host chooses the module, as in the forwarders below.
    return Forward<decltype(&DrvBitBlt)>(HostOfSurface(t), kRenderBitBlt, t, s, m, c, x, r, ps, pm, b, pb, rop);
}

BOOL DrvStretchBlt(SURFOBJ* d, SURFOBJ* s, SURFOBJ* m, CLIPOBJ* c, XLATEOBJ* x, COLORADJUSTMENT* ca, POINTL* ht,
                   RECTL* rd, RECTL* rs, POINTL* pm, ULONG mode) {
    return Forward<decltype(&DrvStretchBlt)>(HostOfSurface(d), kRenderStretchBlt, d, s, m, c, x, ca, ht, rd, rs, pm,
                                             mode);
}

BOOL DrvStretchBltROP(SURFOBJ* d, SURFOBJ* s, SURFOBJ* m, CLIPOBJ* c, XLATEOBJ* x, COLORADJUSTMENT* ca, POINTL* ht,
                      RECTL* rd, RECTL* rs, POINTL* pm, ULONG mode, BRUSHOBJ* b, DWORD rop) {
    return Forward<decltype(&DrvStretchBltROP)>(HostOfSurface(d), kRenderStretchBltROP, d, s, m, c, x, ca, ht, rd,
                                                rs, pm, mode, b, rop);
}

BOOL DrvStrokePath(SURFOBJ* s, PATHOBJ* p, CLIPOBJ* c, XFORMOBJ* x, BRUSHOBJ* b, POINTL* o, LINEATTRS* la, ULONG mix) {
    return Forward<decltype(&DrvStrokePath)>(HostOfSurface(s), kRenderStrokePath, s, p, c, x, b, o, la, mix);
}

BOOL DrvFillPath(SURFOBJ* s, PATHOBJ* p, CLIPOBJ* c, BRUSHOBJ* b, POINTL* o, ULONG mix, FLONG fl) {
    return Forward<decltype(&DrvFillPath)>(HostOfSurface(s), kRenderFillPath, s, p, c, b, o, mix, fl);
}

BOOL DrvStrokeAndFillPath(SURFOBJ* s, PATHOBJ* p, CLIPOBJ* c, XFORMOBJ* x, BRUSHOBJ* bs, LINEATTRS* la, BRUSHOBJ* bf,
                          POINTL* o, ULONG mix, FLONG fl) {
    return Forward<decltype(&DrvStrokeAndFillPath)>(HostOfSurface(s), kRenderStrokeAndFillPath, s, p, c, x, bs, la,
                                                    bf, o, mix, fl);
}

BOOL DrvLineTo(SURFOBJ* s, CLIPOBJ* c, BRUSHOBJ* b, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* r, ULONG mix) {
    return Forward<decltype(&DrvLineTo)>(HostOfSurface(s), kRenderLineTo, s, c, b, x1, y1, x2, y2, r, mix);
}

BOOL DrvCopyBits(SURFOBJ* d, SURFOBJ* s, CLIPOBJ* c, XLATEOBJ* x, RECTL* r, POINTL* p) {
    // Exactly one side is the device surface; its host takes the call.
    if (!d || !s) return Fail87();
    SURFOBJ* dev;
    // Device-to-bitmap and bitmap-to-device are the only pairs; two device surfaces or two bitmaps
    // are refused.
    if (d->iType == STYPE_DEVICE && s->iType == STYPE_BITMAP) dev = d;
    else if (s->iType == STYPE_DEVICE && d->iType == STYPE_BITMAP) dev = s;
    else return Fail87();
    return Forward<decltype(&DrvCopyBits)>(HostOfSurface(dev), kRenderCopyBits, d, s, c, x, r, p);
}

BOOL DrvRealizeBrush(BRUSHOBJ* b, SURFOBJ* t, SURFOBJ* pat, SURFOBJ* m, XLATEOBJ* x, ULONG hatch) {
    return Forward<decltype(&DrvRealizeBrush)>(HostOfSurface(t), kRenderRealizeBrush, b, t, pat, m, x, hatch);
}

ULONG DrvDitherColor(DHPDEV dhpdev, ULONG mode, ULONG rgb, ULONG* out) {
    auto* host = reinterpret_cast<HostPdev*>(dhpdev);
    // Dithering exists only in image-page mode. Every failure here returns 0 without setting the
    // last error.
    if (!host || host->signature != kHostSignature || (host->printMode & kPrintModeMask) != kPrintImagePage) return 0;
    auto f = SlotEntry<decltype(&DrvDitherColor)>(host->imagePage, kRenderDitherColor);
    return f ? f(dhpdev, mode, rgb, out) : 0;
}

BOOL DrvStartBanding(SURFOBJ* pso, POINTL* pptl) {
    HostPdev* host = HostOfSurface(pso);
    if (!host) return FALSE;
    // Only the image-page module bands; in journal mode its slot is empty.
    auto f = SlotEntry<decltype(&DrvStartBanding)>(host->imagePage, kRenderStartBanding);
    if (!f) return Fail87();
    return f(pso, pptl);
}

BOOL DrvNextBand(SURFOBJ* pso, POINTL* pptl) {
    HostPdev* host = HostOfSurface(pso);
    if (!host) return FALSE;
    // Uses the image-page slot directly, whatever the print mode, as DrvStartBanding does.
    auto f = SlotEntry<decltype(&DrvNextBand)>(host->imagePage, kRenderNextBand);
    if (!f) return Fail87();
    const BOOL r = f(pso, pptl);
    // A band origin of (-1, -1) marks the page's last band, so the page is sent once the module
    // has finished it.
    if (pptl && pptl->x == -1 && pptl->y == -1) DrvSendPage(pso);
    return r;
}

}  // namespace mono
