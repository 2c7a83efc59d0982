// The application-side state of device contexts and drawing objects, shared
// by the drawing, blit and text calls of the printer DC API.
#pragma once
#include <windows.h>

#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "engine_internal.h"
#include "objects.h"

namespace delvo_gdi {

struct Pen {
    DWORD style = PS_SOLID;
    DWORD width = 0;
    COLORREF color = 0;
    std::vector<DWORD> user;
};

struct Obj {
    enum Kind { kPen, kBrush, kRegion, kBitmap, kFont, kPalette } kind;
    explicit Obj(Kind k) : kind(k) {}
    Pen pen;
    std::unique_ptr<EBrush> brush;  // null: the hollow brush
    std::vector<RECTL> rects;
    HBITMAP bitmap = nullptr;
    LOGFONTW font{};
    std::shared_ptr<void> ext;  // what a kind's own calls keep beside the above
};

struct Dc {
    ULONG_PTR pen = 0, brush = 0;  // 0: the defaults (black cosmetic pen, white brush)
    ULONG_PTR font = 0;            // 0: the device's default font
    ULONG_PTR bitmap = 0;          // memory DCs: the selected bitmap
    ULONG_PTR palette = 0;         // 0: the default palette
    int rop2 = R2_COPYPEN;
    int bkMode = OPAQUE;
    COLORREF bkColor = 0xFFFFFF;
    COLORREF textColor = 0;
    UINT textAlign = 0;
    int stretchMode = 1;  // BLACKONWHITE
    int fillMode = ALTERNATE;
    int graphicsMode = 1;  // GM_COMPATIBLE
    XFORM world{1, 0, 0, 1, 0, 0};
    POINT cp{0, 0};
    bool clipped = false;
    std::vector<RECTL> clip;
    PATHOBJ* path = nullptr;  // being built (inPath) or ready
    bool inPath = false;
    bool figureOpen = false;
    std::shared_ptr<void> ext;
    // SetColorAdjustment's record, handed to halftoning stretches; until a
    // program sets one the driver's own applies.
    COLORADJUSTMENT colorAdjust{};
    bool colorAdjustSet = false;
    bool printerMemDc = false;  // a memory DC made compatible with a printer DC
};

struct State {
    std::recursive_mutex lock;
    ULONG_PTR next = 0x7F000000;
    std::map<ULONG_PTR, Obj> objs;
    std::map<ULONG_PTR, Dc> dcs;
};

State& S();
inline ULONG_PTR Key(const void* h) { return reinterpret_cast<ULONG_PTR>(h); }
Obj* Find(ULONG_PTR h, Obj::Kind k);
ULONG_PTR NewObj(Obj&& o);
// The DC's state, made on first use for a live printer device context.
Dc* DcOf(HDC hdc, SURFOBJ** so = nullptr, FLONG* hooks = nullptr);
// A clip object for the DC's clip region; null when the region is empty
// (nothing is drawn). Delete with EngDeleteClip.
CLIPOBJ* DcClip(Dc* dc);
// Logical to device coordinates through the DC's world transform.
POINTL DcToDevice(const Dc* dc, LONG x, LONG y);
// The interior of a path (FP_ALTERNATEMODE or FP_WINDINGMODE) as
// rectangles in the path's device coordinates; false when the engine could
// not make it (last error set).
bool DelvoEngPathRegion(PATHOBJ* ppo, FLONG flOptions, std::vector<RECTL>* out);
// The driver's entry for a hooked call, or null when the engine draws it.
PFN DcDriverEntry(SURFOBJ* so, FLONG hooks, ULONG index, FLONG hook);
// Brush colours in the device's own form (DelvoEngDeviceColour) for as long
// as a driver entry has the brushes; the engine's own drawing and the brush
// objects keep RGB. Solid colours are converted; a hatch's or a pattern's
// translation is too, on a device whose colours are blue-first
// (0x00RRGGBB), where the translation then says PAL_BGR. A fill brush
// (AddFill) whose colour the device asks to realise as a dither goes to the
// driver as a brush to realise (DelvoEngDithersOnRealize); pens and text
// keep their solid colour.
class DriverColours {
public:
    explicit DriverColours(SURFOBJ* so) : so_(so), hdev_(so ? so->hdev : nullptr) {
        bgr_ = DelvoEngDeviceColour(hdev_, 0x0000FF) == 0xFF0000 && DelvoEngDeviceColour(hdev_, 0x00FF00) == 0x00FF00 &&
               DelvoEngDeviceColour(hdev_, 0xFF0000) == 0x0000FF;
    }
    DriverColours(const DriverColours&) = delete;
    DriverColours& operator=(const DriverColours&) = delete;
    void Add(BRUSHOBJ* bo) { Keep(bo, false); }
    void AddFill(BRUSHOBJ* bo) { Keep(bo, true); }
    // Whether the device takes colour tables blue-first.
    bool Bgr() const { return bgr_; }
    ~DriverColours() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            Saved& s = **it;
            s.b->bo.iSolidColor = s.solid;
            s.b->iHatch = s.hatch;
            s.b->xlo.pulXlate = s.table;
            s.b->xlo.iSrcType = s.srcType;
            if (s.dithered) {
                // The dither's realisation belonged to this call only.
                s.b->bo.pvRbrush = nullptr;
                s.b->rbrush.clear();
            }
        }
    }

private:
    struct Saved {
        EBrush* b;
        ULONG solid, hatch;
        ULONG* table;
        USHORT srcType;
        bool dithered;
        std::vector<ULONG> device;
    };
    void Keep(BRUSHOBJ* bo, bool fill) {
        if (!bo) return;
        EBrush* b = reinterpret_cast<EBrush*>(bo);
        auto s = std::make_unique<Saved>(
            Saved{b, bo->iSolidColor, b->iHatch, b->xlo.pulXlate, b->xlo.iSrcType, false, {}});
        if (bo->iSolidColor != 0xFFFFFFFF) {
            if (fill && DelvoEngDithersOnRealize(hdev_, bo->iSolidColor)) {
                s->dithered = true;
                b->iHatch = RB_DITHERCOLOR | (bo->iSolidColor & 0xFFFFFF);
                bo->iSolidColor = 0xFFFFFFFF;
                bo->pvRbrush = nullptr;
                b->rbrush.clear();
                if (!b->target) b->target = so_;
            } else {
                bo->iSolidColor = DelvoEngDeviceColour(hdev_, bo->iSolidColor);
            }
        } else if (bgr_ && b->xlo.pulXlate) {
            for (ULONG i = 0; i < b->xlo.cEntries; ++i)
                s->device.push_back(DelvoEngDeviceColour(hdev_, b->xlo.pulXlate[i]));
            b->xlo.pulXlate = s->device.data();
            b->xlo.iSrcType = PAL_BGR;
        }
        saved_.push_back(std::move(s));
    }
    SURFOBJ* so_;
    HDEV hdev_;
    bool bgr_ = false;
    std::vector<std::unique_ptr<Saved>> saved_;
};
// Selects a font into the DC; the font selected before (the new one when
// the default was in use), or null.
HGDIOBJ SelectFont(HDC hdc, HGDIOBJ h);
// Selects a bitmap into a memory DC; the bitmap selected before, or null.
HGDIOBJ SelectBitmap(HDC hdc, HGDIOBJ h);
// A memory DC compatible with a printer DC makes bitmaps like the one it
// holds (monochrome until another is selected); null for other DCs.
bool IsPrinterMemDc(HDC hdc);
HBITMAP PrinterCompatibleBitmap(HDC hdc, int cx, int cy);
// The colours of a bitmap object's pixel values: its DIB colour table, else
// black and white for a monochrome bitmap, grey levels for 4 and 8 bits,
// none for direct colour.
std::vector<COLORREF> BitmapColors(HBITMAP h);

// One of the DC's modes or colours: set to v when `valid` holds, giving the
// old value; `failed` for no DC or a refused value (the last error then
// says the parameter was bad).
template <class T, class F>
T SetDcField(HDC hdc, F Dc::*field, T v, bool valid, T failed = 0) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    Dc* dc = DcOf(hdc);
    if (!dc || !valid) {
        if (dc) SetLastError(ERROR_INVALID_PARAMETER);
        return failed;
    }
    const T old = static_cast<T>(dc->*field);
    dc->*field = v;
    return old;
}
// Its current value, 0 for no DC.
template <class F>
F GetDcField(HDC hdc, F Dc::*field) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    Dc* dc = DcOf(hdc);
    return dc ? dc->*field : F{};
}

}  // namespace delvo_gdi
