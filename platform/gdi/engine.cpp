// The graphics engine, first part: surfaces and palettes that drivers make
// through the engine services, printer graphics drivers loaded by name and
// enabled, and the device contexts through which programs drive them.
#include <windows.h>
#include <climits>
#include "win/spool.h"
#include "win/engbitmap.h"
#include "win/engkernel.h"
#include "win/winddi.h"

#include "engine_internal.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Surface {
    // Entries live in a std::map, whose nodes do not move. A SURFOBJ* handed out stays valid until
    // that handle is erased.
    SURFOBJ so{};
    // Set only by EngAssociateSurface, which replaces the whole set; 0 until then.
    FLONG hooks = 0;
    // Counted up by EngLockSurface and down by EngUnlockSurface, never below 0.
    int locks = 0;
    bool banding = false;    // a driver bitmap holding one band of the page
    // Empty when the caller supplied its own bits. Erasing the surface frees these bits.
    std::vector<BYTE> bits;  // engine bitmaps whose memory the engine owns
};

struct Palette {
    ULONG mode = 0;
    // Filled only for PAL_INDEXED palettes.
    std::vector<ULONG> colors;
    FLONG masks[3] = {0, 0, 0};  // PAL_BITFIELDS: red, green, blue
};

// A loaded graphics driver: its module and the entry points it answered.
struct Driver {
    HMODULE module = nullptr;
    std::u16string path;
    // When a driver is shared, this stays the version of its first load.
    ULONG version = DDI_DRIVER_VERSION_351;  // the engine version it was enabled with
    // The INDEX_LAST slot holds DrvDisableDriver, not a table entry.
    PFN fn[INDEX_LAST + 1] = {};
    // One for each device using the driver. ReleaseDriver unloads the driver at zero.
    int refs = 0;
    template <class F>
    F Get(ULONG index) const {
        return reinterpret_cast<F>(reinterpret_cast<void*>(fn[index]));
    }
};

struct Device {
    // The Device in Engine::devices owns it; byHdev holds a second, non-owning pointer to the same
    // Device.
    Driver* driver = nullptr;
    DHPDEV dhpdev = nullptr;
    HDEV hdev = nullptr;
    HSURF hsurf = nullptr;
    HANDLE hPrinter = nullptr;
    std::u16string deviceName, dataFile;
    GDIINFO gdiInfo{};
    DEVINFO devInfo{};
    DWORD jobId = 0;
    bool inDoc = false;
    HSURF journal = nullptr;  // the page's drawing, kept for a banding surface
    HMODULE ui = nullptr;     // the NT 4.0 user interface taking the document events
};

struct Engine {
    // Recursive because driver code run under this lock calls engine services that lock it again.
    // An example is EngCreateDeviceSurface from DrvEnableSurface during CreateDCW.
    std::recursive_mutex lock;
    // Surfaces, palettes, DCs and device handles all draw from this one counter, so no two of them
    // share a value. The first handle is 0x104, then 0x108.
    ULONG_PTR next = 0x100;
    std::map<ULONG_PTR, Surface> surfaces;
    std::map<ULONG_PTR, Palette> palettes;
    std::map<ULONG_PTR, std::unique_ptr<Device>> devices;  // by HDC
    std::map<ULONG_PTR, Device*> byHdev;
    std::vector<std::unique_ptr<Driver>> drivers;
    ULONG_PTR NewHandle() { return next += 4; }
};

Engine& E() {
    // The pointer is never deleted, so engine services stay usable from driver code that runs
    // during process exit.
    static Engine* e = new Engine;  // lives for the process: drivers may call in at exit
    return *e;
}

ULONG_PTR Key(const void* h) { return reinterpret_cast<ULONG_PTR>(h); }

Surface* FindSurface(HSURF h) {
    auto it = E().surfaces.find(Key(h));
    return it == E().surfaces.end() ? nullptr : &it->second;
}

Device* FindDc(HDC hdc) {
    auto it = E().devices.find(Key(hdc));
    return it == E().devices.end() ? nullptr : it->second.get();
}

std::u16string FileNameOf(const std::u16string& path) {
    // For example "C:\drv\x.dll" gives "x.dll"; a path with no separator is returned whole.
    size_t cut = path.find_last_of(u"\\/");
    return cut == std::u16string::npos ? path : path.substr(cut + 1);
}

void ReleaseDriver(Driver* d) {
    // A null driver is ignored. Only the last release goes on to disable and unload.
    if (!d || --d->refs > 0) return;
    if (auto disable = d->Get<PFN_DrvDisableDriver>(INDEX_LAST)) disable();
    // A driver without a disable entry leaves its pool to the engine.
    const void* image = reinterpret_cast<const void*>(GetProcAddress(d->module, "DrvEnableDriver"));
    // The export's address is taken before FreeLibrary, because it serves as the image's identity
    // for its pool after the module is gone.
    FreeLibrary(d->module);
    if (image) DelvoEngPoolReleaseImage(image);
    auto& list = E().drivers;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == d) {
            // This destroys the Driver, so d must not be used after the loop.
            list.erase(it);
            break;
        }
}

// Loads the driver file and enables it: the driver must accept the engine's
// version and answer a table of entry points the engine can index.
Driver* LoadDriver(const std::u16string& path, DWORD driverVersion) {
    // A driver already loaded from the same path, compared without case, is shared and not enabled
    // again.
    for (auto& d : E().drivers)
        if (lstrcmpiW(d->path.c_str(), path.c_str()) == 0) {
            d->refs++;
            return d.get();
        }
    HMODULE mod = LoadLibraryW(path.c_str());
    // A failed load of the full path is retried with the file name alone.
    if (!mod) mod = LoadLibraryW(FileNameOf(path).c_str());
    if (!mod) return nullptr;
    auto enable = reinterpret_cast<PFN_DrvEnableDriver>(reinterpret_cast<void*>(GetProcAddress(mod, "DrvEnableDriver")));
    auto disable = reinterpret_cast<PFN>(GetProcAddress(mod, "DrvDisableDriver"));
    // A driver that says it runs in user mode is enabled at the later
    // engine version, whose DrvEnablePDEV takes the engine's device handle.
    // A printer of the NT 4.0 generation (driver version 2) has its driver
    // enabled at that engine's version.
    ULONG version = driverVersion >= 2 ? DDI_DRIVER_VERSION_NT40 : DDI_DRIVER_VERSION_351;
    auto query = reinterpret_cast<PFN_DrvQueryDriverInfo>(reinterpret_cast<void*>(GetProcAddress(mod, "DrvQueryDriverInfo")));
    DWORD info = 0, needed = 0;
    // A driver that answers 1 to the user-mode query is enabled at DDI_DRIVER_VERSION_USERMODE,
    // whatever the printer's version.
    if (query && query(DRVQUERY_USERMODE, &info, sizeof info, &needed) && info == 1) version = DDI_DRIVER_VERSION_USERMODE;
    DRVENABLEDATA ded{};
    // The driver is refused if enabling fails, if it answers an older version than asked, or if it
    // gives no entry table or an empty one. DrvDisableDriver is called only when there was an
    // enable entry to undo.
    if (!enable || !enable(version, sizeof ded, &ded) || ded.iDriverVersion < version || !ded.pdrvfn || ded.c == 0) {
        if (enable && disable) reinterpret_cast<PFN_DrvDisableDriver>(reinterpret_cast<void*>(disable))();
        FreeLibrary(mod);
        SetLastError(ERROR_BAD_ARGUMENTS);
        return nullptr;
    }
    auto d = std::make_unique<Driver>();
    d->module = mod;
    d->path = path;
    for (ULONG i = 0; i < ded.c; i++)
        if (ded.pdrvfn[i].iFunc < INDEX_LAST) d->fn[ded.pdrvfn[i].iFunc] = ded.pdrvfn[i].pfn;
    d->fn[INDEX_LAST] = disable;  // kept beside the table: DrvDisableDriver is an export, not an entry
    d->version = version;
    d->refs = 1;
    E().drivers.push_back(std::move(d));
    return E().drivers.back().get();
}

SURFOBJ* SurfaceOf(Device* dev) {
    Surface* s = FindSurface(dev->hsurf);
    // Null when the device has no enabled surface, or the driver gave a handle the engine does not
    // hold.
    return s ? &s->so : nullptr;
}

void DropJournal(Device* dev) {
    if (!dev->journal) return;
    EngDeleteSurface(dev->journal);
    dev->journal = nullptr;
}

// Tears down in reverse order of enabling: journal, surface, then pdev. Each step runs only when
// its handle is set, and both handles are cleared after, so a second call does nothing.
void DisableDevice(Device* dev) {
    DropJournal(dev);
    if (dev->hsurf)
        if (auto f = dev->driver->Get<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)) f(dev->dhpdev);
    if (dev->dhpdev)
        if (auto f = dev->driver->Get<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)) f(dev->dhpdev);
    dev->hsurf = nullptr;
    dev->dhpdev = nullptr;
}

// DrvEnablePDEV with fresh capability records; the engine's own device
// handle is kept for the pdev.
DHPDEV EnablePdev(Device* dev, const DEVMODEW* pdm, GDIINFO* gi, DEVINFO* di) {
    // Without DrvEnablePDEV the device cannot be enabled, and the caller treats null as failure.
    auto enable = dev->driver->Get<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV);
    if (!enable) return nullptr;
    std::vector<BYTE> dm;
    if (pdm) {
        // The driver gets a copy sized dmSize + dmDriverExtra, so it cannot change the caller's
        // devmode.
        dm.assign(reinterpret_cast<const BYTE*>(pdm),
                  reinterpret_cast<const BYTE*>(pdm) + pdm->dmSize + pdm->dmDriverExtra);
    }
    // Six pattern slots start empty for the driver to fill.
    HSURF patterns[6] = {};
    std::u16string device = dev->deviceName, data = dev->dataFile, addr;
    *gi = {};
    *di = {};
    // What the driver says when it refuses is the application's answer,
    // not an error left over from the look-ups before.
    SetLastError(0);
    // The user-mode interface has the engine's device handle where the
    // first one had the data file.
    LPWSTR ninth = dev->driver->version >= DDI_DRIVER_VERSION_USERMODE ? reinterpret_cast<LPWSTR>(dev->hdev)
                                                                       : data.data();
    return enable(dm.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(dm.data()), addr.data(), 6, patterns,
                  sizeof(GDIINFO), reinterpret_cast<ULONG*>(gi), sizeof(DEVINFO), di, ninth, device.data(),
                  dev->hPrinter);
}

bool EnableSurface(Device* dev) {
    // DrvCompletePDEV must run before DrvEnableSurface, so the pdev knows the engine's device
    // handle before it creates its surface.
    auto complete = dev->driver->Get<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV);
    auto enableSurf = dev->driver->Get<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface);
    if (!complete || !enableSurf) return false;
    complete(dev->dhpdev, dev->hdev);
    dev->hsurf = enableSurf(dev->dhpdev);
    // The surface must be one the engine made through its services. Any other handle counts as
    // failure.
    Surface* s = FindSurface(dev->hsurf);
    if (!s) {
        dev->hsurf = nullptr;
        return false;
    }
    // A banding surface holds one band: the page is drawn into a journal
    // and replayed into it band by band at the page end.
    if (s->banding) {
        // The journal is the full page: the band's width, and the taller of the device's vertical
        // resolution and the band height. A 1000 x 100 band on a device with 800 lines gives a
        // 1000 x 800 journal.
        SIZEL page{s->so.sizlBitmap.cx, static_cast<LONG>(dev->gdiInfo.ulVertRes)};
        if (page.cy < s->so.sizlBitmap.cy) page.cy = s->so.sizlBitmap.cy;
        dev->journal = EngCreateJournal(page, s->so.iBitmapFormat);
        if (!dev->journal) return false;
    }
    return true;
}

}  // namespace

// ---- engine services --------------------------------------------------------

WINBASEAPI HSURF WINAPI EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
    // The surface has no bits; dhsurf is the driver's own. Hooks stay 0 until EngAssociateSurface.
    std::lock_guard<std::recursive_mutex> g(E().lock);
    if (sizl.cx <= 0 || sizl.cy <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ULONG_PTR h = E().NewHandle();
    Surface& s = E().surfaces[h];
    s.so.dhsurf = dhsurf;
    s.so.hsurf = reinterpret_cast<HSURF>(h);
    s.so.sizlBitmap = sizl;
    s.so.iBitmapFormat = iFormatCompat;
    s.so.iType = STYPE_DEVICE;
    return s.so.hsurf;
}

WINBASEAPI HBITMAP WINAPI EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits) {
    std::lock_guard<std::recursive_mutex> g(E().lock);
    // Bits a pixel, indexed by the BMF format number from BMF_1BPP (1) to BMF_32BPP (6).
    static const ULONG bpp[7] = {0, 1, 4, 8, 16, 24, 32};
    if (sizl.cx <= 0 || sizl.cy <= 0 || iFormat < BMF_1BPP || iFormat > BMF_32BPP || sizl.cx > 0x8000 ||
        sizl.cy > 0x8000) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Rows round up to 32 bits. For example, 10 pixels at 1 bpp give (10 + 31) / 32 * 4 = 4 bytes,
    // and 10 pixels at 24 bpp give (240 + 31) / 32 * 4 = 32.
    const LONG minStride = static_cast<LONG>((static_cast<ULONG>(sizl.cx) * bpp[iFormat] + 31) / 32 * 4);
    // The caller's stride is used only with caller-supplied bits, and only when it is at least the
    // minimum.
    const LONG stride = pvBits && lWidth >= minStride ? lWidth : minStride;
    // Sizes past 32 bits, and (for tests) past the set limit, fail as memory does.
    const unsigned long long size = static_cast<unsigned long long>(stride) * static_cast<ULONG>(sizl.cy);
    // The product is computed in 64 bits so a large stride times height cannot wrap before the
    // test. The limit applies only to memory the engine would allocate itself.
    if (size > 0x7FFFFFFFull || (!pvBits && size > DelvoEngBitmapLimit())) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    ULONG_PTR h = E().NewHandle();
    Surface& s = E().surfaces[h];
    s.so.hsurf = reinterpret_cast<HSURF>(h);
    s.so.sizlBitmap = sizl;
    s.so.iBitmapFormat = iFormat;
    s.so.iType = STYPE_BITMAP;
    // Only the top-down flag is kept from fl.
    s.so.fjBitmap = static_cast<USHORT>(fl & BMF_TOPDOWN);
    s.so.cjBits = static_cast<ULONG>(stride) * static_cast<ULONG>(sizl.cy);
    if (!pvBits) {
        // Zeroed engine-owned memory. The vector is never resized, so pvBits stays valid for the
        // surface's life.
        s.bits.assign(s.so.cjBits, 0);
        pvBits = s.bits.data();
    }
    s.so.pvBits = pvBits;
    // Bottom-up bitmaps start at their last row and step backwards.
    if (fl & BMF_TOPDOWN) {
        s.so.pvScan0 = pvBits;
        s.so.lDelta = stride;
    } else {
        // With stride 4 and 3 rows, pvScan0 is bits + 8 and lDelta is -4, so row 0 is the last row
        // in memory.
        s.so.pvScan0 = static_cast<BYTE*>(pvBits) + static_cast<ULONG>(stride) * (sizl.cy - 1);
        s.so.lDelta = -stride;
    }
    return reinterpret_cast<HBITMAP>(h);
}

const WCHAR* DelvoEngDriverPath(HDEV hdev) {
    std::lock_guard<std::recursive_mutex> g(E().lock);
    auto dev = E().byHdev.find(Key(hdev));
    if (dev == E().byHdev.end() || !dev->second->driver) return nullptr;
    // The string belongs to the loaded driver and lasts only while the driver stays loaded.
    return dev->second->driver->path.c_str();
}

SURFOBJ* DelvoEngDcSurface(HDC hdc, FLONG* hooks) {
    // Memory DCs are answered before the engine lock is taken.
    if (SURFOBJ* mem = DelvoMemDcSurface(hdc, hooks)) return mem;
    std::lock_guard<std::recursive_mutex> g(E().lock);
    Device* dev = FindDc(hdc);
    // The driver calls that follow are this device instance's.
    if (dev) DelvoEngPoolDevice(dev->hdev);
    if (dev && dev->journal)
        if (Surface* j = FindSurface(dev->journal)) return DelvoJournalRecorder(&j->so, hooks);
    Surface* s = dev ? FindSurface(dev->hsurf) : nullptr;
    if (!s) return nullptr;
    // A journal takes the page's drawing in the place of the driver.
    if (s->so.iType == STYPE_JOURNAL) return DelvoJournalRecorder(&s->so, hooks);
    // Hooks are reported only for the device's own surface.
    if (hooks) *hooks = s->hooks;
    return &s->so;
}

HSURF DelvoEngAddSurface(const SURFOBJ& so) {
    std::lock_guard<std::recursive_mutex> g(E().lock);
    ULONG_PTR h = E().NewHandle();
    Surface& s = E().surfaces[h];
    // The copy gets a new handle, and its hooks start at 0.
    s.so = so;
    s.so.hsurf = reinterpret_cast<HSURF>(h);
    return s.so.hsurf;
}

FLONG DelvoEngSurfaceHooks(const SURFOBJ* pso) {
    std::lock_guard<std::recursive_mutex> g(E().lock);
    Surface* s = pso ? FindSurface(pso->hsurf) : nullptr;
    // Hooks are given only for the table's own SURFOBJ, not for a copy that carries the same
    // handle.
    return s && &s->so == pso ? s->hooks : 0;
}

PFN DelvoEngDriverEntry(HDEV hdev, ULONG index) {
    // A journal's recorder entries take precedence over the driver's table.
    if (PFN recorder = DelvoJournalEntry(hdev, index)) return recorder;
    std::lock_guard<std::recursive_mutex> g(E().lock);
    auto dev = E().byHdev.find(Key(hdev));
    // index may equal INDEX_LAST, whose slot holds DrvDisableDriver.
    if (dev == E().byHdev.end() || index > INDEX_LAST || !dev->second->driver) return nullptr;
    return dev->second->driver->fn[index];
}

WINBASEAPI BOOL WINAPI EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
    std::lock_guard<std::recursive_mutex> g(E().lock);
    Surface* s = FindSurface(hsurf);
    auto dev = E().byHdev.find(Key(hdev));
    if (!s || dev == E().byHdev.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    s->so.hdev = hdev;
    // The device's current pdev is copied now, so a surface associated before a reset keeps the
    // old value.
    s->so.dhpdev = dev->second->dhpdev;
    s->hooks = flHooks;
    return TRUE;
}

WINBASEAPI BOOL WINAPI EngMarkBandingSurface(HSURF hsurf) {
    std::lock_guard<std::recursive_mutex> g(E().lock);
    Surface* s = FindSurface(hsurf);
    // Only engine bitmaps can be bands; device surfaces are refused.
    if (!s || s->so.iType != STYPE_BITMAP) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    s->banding = true;
    return TRUE;
}

WINBASEAPI BOOL WINAPI EngDeleteSurface(HSURF hsurf) {
    std::lock_guard<std::recursive_mutex> g(E().lock);
    // Any journal tied to the handle is forgotten before the surface goes. An unknown handle gives
    // FALSE.
    DelvoJournalForget(hsurf);
    return E().surfaces.erase(Key(hsurf)) ? TRUE : FALSE;
}

WINBASEAPI SURFOBJ* WINAPI EngLockSurface(HSURF hsurf) {
    std::lock_guard<std::recursive_mutex> g(E().lock);
    Surface* s = FindSurface(hsurf);
    if (!s) return nullptr;
    s->locks++;
    return &s->so;
}

WINBASEAPI void WINAPI EngUnlockSurface(SURFOBJ* pso) {
    std::lock_guard<std::recursive_mutex> g(E().lock);
    if (!pso) return;
    // Unlocking an unknown surface, or one not locked, changes nothing.
    if (Surface* s = FindSurface(pso->hsurf))
        if (s->locks > 0) s->locks--;
}

WINBASEAPI HPALETTE WINAPI EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed, FLONG flGreen,
                                            FLONG flBlue) {
    std::lock_guard<std::recursive_mutex> g(E().lock);
    if (iMode != PAL_INDEXED && iMode != PAL_BITFIELDS && iMode != PAL_RGB && iMode != PAL_BGR) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Only an indexed palette needs colours. For the other modes, cColors and pulColors are
    // ignored.
    if (iMode == PAL_INDEXED && (cColors == 0 || !pulColors)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ULONG_PTR h = E().NewHandle();
    Palette& p = E().palettes[h];
    p.mode = iMode;
    if (iMode == PAL_INDEXED) p.colors.assign(pulColors, pulColors + cColors);
    if (iMode == PAL_BITFIELDS) p.masks[0] = flRed, p.masks[1] = flGreen, p.masks[2] = flBlue;
    return reinterpret_cast<HPALETTE>(h);
}

// Gives rgb unchanged for an unknown device, a device without a default palette, and modes other
// than PAL_BGR and PAL_BITFIELDS.
ULONG DelvoEngDeviceColour(HDEV hdev, ULONG rgb) {
    std::lock_guard<std::recursive_mutex> g(E().lock);
    auto d = E().byHdev.find(Key(hdev));
    if (d == E().byHdev.end() || !d->second) return rgb;
    auto pal = E().palettes.find(Key(d->second->devInfo.hpalDefault));
    if (pal == E().palettes.end()) return rgb;
    // A COLORREF is 0x00BBGGRR, so c holds red, green and blue in that order.
    const ULONG c[3] = {rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF};
    // PAL_BGR turns 0x563412 into 0x123456.
    if (pal->second.mode == PAL_BGR) return (c[0] << 16) | (c[1] << 8) | c[2];
    if (pal->second.mode != PAL_BITFIELDS) return rgb;
    // Each component's top bits into its field.
    ULONG out = 0;
    for (int i = 0; i < 3; ++i) {
        const FLONG m = pal->second.masks[i];
        if (!m) continue;
        int shift = 0, bits = 0;
        while (!((m >> shift) & 1)) ++shift;
        while (shift + bits < 32 && ((m >> (shift + bits)) & 1)) ++bits;
        // A mask of 0xFF0000 gives shift 16 and 8 bits, so red moves up unchanged. A 5-bit mask
        // 0x7C00 gives shift 10, and red 0x12 becomes 0x12 >> 3 = 2, then 0x800. A 10-bit field
        // shifts the component left by 2.
        const ULONG v = bits >= 8 ? c[i] << (bits - 8) : c[i] >> (8 - bits);
        out |= (v << shift) & m;
    }
    return out;
}

// Decides whether a brush colour is handed to the driver as a dither realisation rather than a
// solid colour.
bool DelvoEngDithersOnRealize(HDEV hdev, ULONG rgb) {
    std::lock_guard<std::recursive_mutex> g(E().lock);
    auto d = E().byHdev.find(Key(hdev));
    if (d == E().byHdev.end() || !d->second) return false;
    const Device& dev = *d->second;
    const FLONG caps = dev.devInfo.flGraphicsCaps;
    // Both a request to dither on realisation and a dither capability are needed.
    if (!(caps & GCAPS_DITHERONREALIZE) || !(caps & (GCAPS_COLOR_DITHER | GCAPS_MONO_DITHER))) return false;
    // The top byte is ignored, so flag bits above the colour do not change the answer.
    rgb &= 0xFFFFFF;
    // Black and white every device shows as they are.
    if (rgb == 0 || rgb == 0xFFFFFF) return false;
    auto pal = E().palettes.find(Key(dev.devInfo.hpalDefault));
    // With an indexed palette, the colour is dithered unless it matches an entry exactly, with
    // each entry's top byte ignored.
    if (pal != E().palettes.end() && pal->second.mode == PAL_INDEXED) {
        for (ULONG c : pal->second.colors)
            if ((c & 0xFFFFFF) == rgb) return false;
        return true;
    }
    // A device of a few bits a pixel (whatever palette form it gives its
    // colours in) prints only black and white as they are.
    return dev.gdiInfo.cBitsPixel * (dev.gdiInfo.cPlanes ? dev.gdiInfo.cPlanes : 1) < 15;
}

WINBASEAPI BOOL WINAPI EngDeletePalette(HPALETTE hpal) {
    std::lock_guard<std::recursive_mutex> g(E().lock);
    return E().palettes.erase(Key(hpal)) ? TRUE : FALSE;
}

// ---- device contexts --------------------------------------------------------

WINBASEAPI HDC WINAPI CreateDCW(LPCWSTR, LPCWSTR lpszDevice, LPCWSTR, const DEVMODEW* pdm) {
    std::lock_guard<std::recursive_mutex> g(E().lock);
    // Only the device name is used; the driver and output arguments are ignored.
    if (!lpszDevice || !lpszDevice[0]) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto dev = std::make_unique<Device>();
    dev->deviceName = lpszDevice;
    if (!OpenPrinterW(const_cast<LPWSTR>(lpszDevice), &dev->hPrinter, nullptr)) return nullptr;
    DWORD need = 0;
    // The first call learns the size the DRIVER_INFO_2W needs; a size of 0 is a failure.
    GetPrinterDriverW(dev->hPrinter, nullptr, 2, nullptr, 0, &need);
    std::vector<BYTE> info(need ? need : 1);
    if (!need || !GetPrinterDriverW(dev->hPrinter, nullptr, 2, info.data(), need, &need)) {
        ClosePrinter(dev->hPrinter);
        return nullptr;
    }
    const DRIVER_INFO_2W* di = reinterpret_cast<const DRIVER_INFO_2W*>(info.data());
    if (di->pDataFile) dev->dataFile = di->pDataFile;
    // What the driver allocates while it is enabled is its image's own; from
    // DrvEnablePDEV on it is the new device instance's.
    DelvoPoolDeviceScope pool(nullptr);
    dev->driver = di->pDriverPath ? LoadDriver(di->pDriverPath, di->cVersion) : nullptr;
    if (!dev->driver) {
        ClosePrinter(dev->hPrinter);
        // An error the loader set is kept; ERROR_MOD_NOT_FOUND is used only when none is set.
        if (GetLastError() == 0) SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    ULONG_PTR hdc = E().NewHandle();
    dev->hdev = reinterpret_cast<HDEV>(E().NewHandle());
    Device* d = dev.get();
    // Registered before DrvEnablePDEV, so engine services the driver calls with this hdev during
    // enabling, such as EngAssociateSurface, find the device.
    E().byHdev[Key(d->hdev)] = d;
    DelvoEngPoolDevice(d->hdev);
    // An NT 4.0 user interface hands the driver its own copy of the devmode
    // (carrying the program's compatibility value); an answer other than 1
    // keeps the caller's. The copy is the interface's, freed at the post event.
    d->ui = DelvoDocEventLibrary(d->hPrinter);
    DEVMODEW* copy = nullptr;
    const DEVMODEW* use = pdm;
    if (d->ui) {
        std::u16string driverName = di->pName ? di->pName : u"";
        // The event receives the driver name, the device name, the caller's devmode, and a null
        // fourth slot.
        void* in[4] = {driverName.data(), const_cast<LPWSTR>(lpszDevice), const_cast<DEVMODEW*>(pdm), nullptr};
        if (DelvoDocEvent(d->ui, d->hPrinter, nullptr, DELVO_DOCEVENT_CREATEDCPRE, sizeof in, in, sizeof copy,
                          &copy) == 1 &&
            copy)
            use = copy;
    }
    d->dhpdev = EnablePdev(d, use, &d->gdiInfo, &d->devInfo);
    // Enabling needs both a pdev and a surface.
    const bool enabled = d->dhpdev && EnableSurface(d);
    if (d->ui) {
        void* in[1] = {copy};
        // The post event is sent even on failure, with a null DC and the copy for the interface to
        // free.
        DelvoDocEvent(d->ui, d->hPrinter, enabled ? reinterpret_cast<HDC>(hdc) : nullptr,
                      DELVO_DOCEVENT_CREATEDCPOST, sizeof in, in, 0, nullptr);
    }
    if (!enabled) {
        if (d->ui) FreeLibrary(d->ui);
        // Undone in reverse: interface, driver's device state, pool, handle map, driver reference,
        // printer. The Device itself is freed when dev goes out of scope.
        DisableDevice(d);
        DelvoEngPoolDeviceGone(d->hdev);
        E().byHdev.erase(Key(d->hdev));
        ReleaseDriver(d->driver);
        ClosePrinter(d->hPrinter);
        if (GetLastError() == 0) SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The device is stored under its DC only once fully enabled.
    E().devices[hdc] = std::move(dev);
    return reinterpret_cast<HDC>(hdc);
}

WINBASEAPI int WINAPI StartDocW(HDC hdc, const DOCINFOW* pdi) {
    std::lock_guard<std::recursive_mutex> g(E().lock);
    Device* dev = FindDc(hdc);
    DelvoPoolDeviceScope pool(dev ? dev->hdev : nullptr);
    // A DC already in a document refuses a second StartDoc.
    if (!dev || dev->inDoc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    if (dev->ui) {
        void* in[1] = {const_cast<DOCINFOW*>(pdi)};
        DelvoDocEvent(dev->ui, dev->hPrinter, hdc, DELVO_DOCEVENT_STARTDOC, sizeof in, in, 0, nullptr);
    }
    std::u16string name = pdi && pdi->lpszDocName ? pdi->lpszDocName : u"";
    std::u16string output = pdi && pdi->lpszOutput ? pdi->lpszOutput : u"";
    std::u16string raw = u"RAW";
    // The job is spooled as RAW, and no output file is given when the program gave an empty one.
    DOC_INFO_1W doc{name.data(), output.empty() ? nullptr : output.data(), raw.data()};
    DWORD job = StartDocPrinterW(dev->hPrinter, 1, reinterpret_cast<LPBYTE>(&doc));
    if (!job) return SP_ERROR;
    // If the spool job cannot start, the printer job is aborted.
    if (!DelvoSplJobStart(dev->hPrinter, job)) {
        AbortPrinter(dev->hPrinter);
        return SP_ERROR;
    }
    auto start = dev->driver->Get<PFN_DrvStartDoc>(INDEX_DrvStartDoc);
    SURFOBJ* so = SurfaceOf(dev);
    // The driver gets a document name only when the program supplied one. A refusal ends the spool
    // job as aborted and aborts the printer job.
    if (!start || !so || !start(so, pdi && pdi->lpszDocName ? name.data() : nullptr, job)) {
        DelvoSplJobEnd(dev->hPrinter, TRUE);
        AbortPrinter(dev->hPrinter);
        return SP_ERROR;
    }
    dev->jobId = job;
    dev->inDoc = true;
    return static_cast<int>(job);
}

static bool PlayBands(Device* dev);

WINBASEAPI int WINAPI StartPage(HDC hdc) {
    std::lock_guard<std::recursive_mutex> g(E().lock);
    Device* dev = FindDc(hdc);
    DelvoPoolDeviceScope pool(dev ? dev->hdev : nullptr);
    if (!dev || !dev->inDoc) return SP_ERROR;
    auto f = dev->driver->Get<PFN_DrvStartPage>(INDEX_DrvStartPage);
    SURFOBJ* so = SurfaceOf(dev);
    // The spooler's page starts before the driver's. A banding journal is emptied for the new page
    // before DrvStartPage.
    if (!DelvoSplJobPage(dev->hPrinter, TRUE)) return SP_ERROR;
    if (Surface* j = dev->journal ? FindSurface(dev->journal) : nullptr) EngStartBandPage(&j->so);
    return f && so && f(so) ? 1 : SP_ERROR;
}

WINBASEAPI int WINAPI EndPage(HDC hdc) {
    std::lock_guard<std::recursive_mutex> g(E().lock);
    Device* dev = FindDc(hdc);
    DelvoPoolDeviceScope pool(dev ? dev->hdev : nullptr);
    if (!dev || !dev->inDoc) return SP_ERROR;
    auto f = dev->driver->Get<PFN_DrvSendPage>(INDEX_DrvSendPage);
    SURFOBJ* so = SurfaceOf(dev);
    // A banded page replaces DrvSendPage with replaying the journal into each band.
    bool ok = dev->journal ? PlayBands(dev) : (f && so && f(so));
    // The spooler's page is ended even when the driver failed, so the page is always closed.
    ok = DelvoSplJobPage(dev->hPrinter, FALSE) && ok;
    return ok ? 1 : SP_ERROR;
}

// A banded page: the driver names each band's origin, the engine replays
// the page into the band bitmap there, until the driver answers (-1, -1).
static bool PlayBands(Device* dev) {
    // For example, with 800 page lines and a 100-line band, the driver names (0, 0) through (0,
    // 700), then (-1, -1): eight replays.
    auto start = dev->driver->Get<PFN_DrvStartBanding>(INDEX_DrvStartBanding);
    auto next = dev->driver->Get<PFN_DrvNextBand>(INDEX_DrvNextBand);
    SURFOBJ* so = SurfaceOf(dev);
    Surface* j = FindSurface(dev->journal);
    if (!start || !next || !so || !j) return false;
    POINTL pt{};
    if (!start(so, &pt)) return false;
    const LONG pageCy = j->so.sizlBitmap.cy;
    for (LONG bands = 0; pt.x != -1 || pt.y != -1; bands++) {
        // A driver that never ends the page is stopped: no band lies past
        // the page's end, and no page has more bands than lines.
        if (pt.y > pageCy || bands > pageCy) return false;
        // Each band rectangle is the band bitmap's size at the origin the driver named.
        RECTL band{pt.x, pt.y, pt.x + so->sizlBitmap.cx, pt.y + so->sizlBitmap.cy};
        if (!EngPlayJournal(so, &j->so, &band) || !next(so, &pt)) return false;
    }
    return true;
}

static int FinishDoc(Device* dev, FLONG fl) {
    auto f = dev->driver->Get<PFN_DrvEndDoc>(INDEX_DrvEndDoc);
    SURFOBJ* so = SurfaceOf(dev);
    // Each step runs even if an earlier one failed, and the result combines all of them. A nonzero
    // fl aborts the document.
    bool ok = f && so && f(so, fl);
    ok = DelvoSplJobEnd(dev->hPrinter, fl != 0) && ok;
    // Cleared before the printer call, so a failed end still leaves the DC out of its document.
    dev->inDoc = false;
    ok = (fl ? AbortPrinter(dev->hPrinter) : EndDocPrinter(dev->hPrinter)) && ok;
    return ok ? 1 : SP_ERROR;
}

WINBASEAPI int WINAPI EndDoc(HDC hdc) {
    std::lock_guard<std::recursive_mutex> g(E().lock);
    Device* dev = FindDc(hdc);
    DelvoPoolDeviceScope pool(dev ? dev->hdev : nullptr);
    if (!dev || !dev->inDoc) return SP_ERROR;
    return FinishDoc(dev, 0);
}

WINBASEAPI int WINAPI AbortDoc(HDC hdc) {
    std::lock_guard<std::recursive_mutex> g(E().lock);
    Device* dev = FindDc(hdc);
    DelvoPoolDeviceScope pool(dev ? dev->hdev : nullptr);
    if (!dev || !dev->inDoc) return SP_ERROR;
    // Ends the document the same way as EndDoc, but with the abort flag set.
    return FinishDoc(dev, 1);
}

WINBASEAPI HDC WINAPI ResetDCW(HDC hdc, const DEVMODEW* pdm) {
    std::lock_guard<std::recursive_mutex> g(E().lock);
    Device* dev = FindDc(hdc);
    DelvoPoolDeviceScope pool(dev ? dev->hdev : nullptr);
    if (!dev) return nullptr;
    GDIINFO gi;
    DEVINFO di;
    DEVMODEW* copy = nullptr;
    const DEVMODEW* use = pdm;
    if (dev->ui) {
        void* in[1] = {const_cast<DEVMODEW*>(pdm)};
        if (DelvoDocEvent(dev->ui, dev->hPrinter, hdc, DELVO_DOCEVENT_RESETDCPRE, sizeof in, in, sizeof copy, &copy) ==
                1 &&
            copy)
            use = copy;
    }
    // The new pdev is enabled beside the old one, with its own capability records. The device is
    // changed only if every later step agrees.
    DHPDEV fresh = EnablePdev(dev, use, &gi, &di);
    if (dev->ui) {
        void* in[1] = {copy};
        DelvoDocEvent(dev->ui, dev->hPrinter, hdc, DELVO_DOCEVENT_RESETDCPOST, sizeof in, in, 0, nullptr);
    }
    if (!fresh) return nullptr;
    auto reset = dev->driver->Get<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV);
    // DrvResetPDEV lets the driver carry state from the old pdev to the new. If it refuses, the
    // new pdev is disabled and the old one stays. Without the entry the reset goes ahead.
    if (reset && !reset(dev->dhpdev, fresh)) {
        if (auto f = dev->driver->Get<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)) f(fresh);
        return nullptr;
    }
    // The old surface and pdev go before the new pdev's surface is enabled.
    DisableDevice(dev);
    dev->dhpdev = fresh;
    dev->gdiInfo = gi;
    dev->devInfo = di;
    if (!EnableSurface(dev)) return nullptr;
    return hdc;
}

WINBASEAPI int WINAPI ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData) {
    std::lock_guard<std::recursive_mutex> g(E().lock);
    Device* dev = FindDc(hdc);
    DelvoPoolDeviceScope pool(dev ? dev->hdev : nullptr);
    // A bad DC or a negative size gives -1. A driver without DrvEscape, or a device without a
    // surface, gives 0.
    if (!dev || cjInput < 0 || cjOutput < 0) return -1;
    auto f = dev->driver->Get<PFN_DrvEscape>(INDEX_DrvEscape);
    SURFOBJ* so = SurfaceOf(dev);
    if (!f || !so) return 0;
    return static_cast<int>(f(so, static_cast<ULONG>(iEscape), static_cast<ULONG>(cjInput),
                              const_cast<char*>(lpInData), static_cast<ULONG>(cjOutput), lpOutData));
}

WINBASEAPI int WINAPI GetDeviceCaps(HDC hdc, int index) {
    std::lock_guard<std::recursive_mutex> g(E().lock);
    Device* dev = FindDc(hdc);
    if (!dev) {
        const int display = DelvoDisplayDeviceCaps(hdc, index);
        // DelvoDisplayDeviceCaps signals an unknown DC with INT_MIN, which is returned as 0.
        return display == INT_MIN ? 0 : display;
    }
    const GDIINFO& gi = dev->gdiInfo;
    switch (index) {
    case TECHNOLOGY: return static_cast<int>(gi.ulTechnology);
    case HORZSIZE: return static_cast<int>(gi.ulHorzSize);
    case VERTSIZE: return static_cast<int>(gi.ulVertSize);
    case HORZRES: return static_cast<int>(gi.ulHorzRes);
    case VERTRES: return static_cast<int>(gi.ulVertRes);
    case LOGPIXELSX: return static_cast<int>(gi.ulLogPixelsX);
    case LOGPIXELSY: return static_cast<int>(gi.ulLogPixelsY);
    case PHYSICALWIDTH: return gi.szlPhysSize.cx;
    case PHYSICALHEIGHT: return gi.szlPhysSize.cy;
    case PHYSICALOFFSETX: return gi.ptlPhysOffset.x;
    case PHYSICALOFFSETY: return gi.ptlPhysOffset.y;
    // An index not listed here gives 0.
    default: return 0;
    }
}

WINBASEAPI void WINAPI DelvoEngDcPoolUsage(HDC hdc, ULONG* pcBlocks, ULONG* pcBytes) {
    std::lock_guard<std::recursive_mutex> g(E().lock);
    Device* dev = FindDc(hdc);
    DelvoEngPoolUsageOfDevice(dev ? dev->hdev : nullptr, pcBlocks, pcBytes);
}

WINBASEAPI BOOL WINAPI DeleteDC(HDC hdc) {
    // Memory DCs are deleted without taking the engine lock.
    if (DelvoMemDcDelete(hdc)) return TRUE;
    std::lock_guard<std::recursive_mutex> g(E().lock);
    Device* dev = FindDc(hdc);
    if (!dev) return FALSE;
    DelvoPoolDeviceScope pool(dev->hdev);
    // An open document is aborted before the device goes.
    if (dev->inDoc) FinishDoc(dev, 1);
    DisableDevice(dev);
    DelvoEngPoolDeviceGone(dev->hdev);
    // The scope's destructor would otherwise restore a device that no longer exists.
    if (pool.saved == dev->hdev) pool.saved = nullptr;  // its drawing left it current
    E().byHdev.erase(Key(dev->hdev));
    // Released after disabling, because disabling still calls the driver's entries.
    ReleaseDriver(dev->driver);
    if (dev->ui) FreeLibrary(dev->ui);
    ClosePrinter(dev->hPrinter);
    // This frees the Device, so dev must not be used afterwards.
    E().devices.erase(Key(hdc));
    return TRUE;
}
