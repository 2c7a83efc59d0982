// Logical palettes and the display's answers to GetDeviceCaps (see
// win/palette.h). A palette is a drawing object of its own kind; which one a
// device context has selected is part of the DC's state.
#include <windows.h>
#include "win/palette.h"
#include "win/syscolor.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <mutex>
#include <vector>

#include "dcstate.h"
#include "engine_internal.h"

using namespace delvo_gdi;

namespace {

// Holds a palette's entries. A palette object's ext points to one, and EntriesOf casts ext back to
// this type, so both places here that make palette objects store an Entries.
struct Entries {
    std::vector<PALETTEENTRY> e;
};

// The default palette: the 20 colours every display keeps (black, the dark
// and light primaries, greys, white).
ULONG_PTR DefaultPalette() {
    // The lambda runs once, on the first call. C++ static initialisation makes concurrent first
    // calls wait for it, so the process gets one default palette object.
    static ULONG_PTR h = [] {
        static const BYTE c[20][3] = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},
                                      {0, 0, 128},     {128, 0, 128},   {0, 128, 128},   {192, 192, 192},
                                      {192, 220, 192}, {166, 202, 240}, {255, 251, 240}, {160, 160, 164},
                                      {128, 128, 128}, {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
                                      {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
        auto e = std::make_shared<Entries>();
        for (auto& x : c) e->e.push_back(PALETTEENTRY{x[0], x[1], x[2], 0});
        Obj o(Obj::kPalette);
        o.ext = e;
        return NewObj(std::move(o));
    }();
    return h;
}

// Returns null for a handle that is not a live palette object or carries no entries. Callers treat
// that as an invalid palette.
const Entries* EntriesOf(HPALETTE h) {
    Obj* o = Find(Key(h), Obj::kPalette);
    return o && o->ext ? static_cast<const Entries*>(o->ext.get()) : nullptr;
}

// A DC the display answers for: the null DC, memory DCs and window DCs.
bool DisplayDc(HDC hdc) { return !hdc || DelvoMemDcSurface(hdc, nullptr) != nullptr; }

}  // namespace

WINBASEAPI HPALETTE WINAPI CreatePalette(const LOGPALETTE* lp) {
    // Accepts only version 0x300 and 1 to 256 entries. palNumEntries bounds how much of
    // palPalEntry is read.
    if (!lp || lp->palVersion != 0x300 || lp->palNumEntries == 0 || lp->palNumEntries > 256) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> g(S().lock);
    auto e = std::make_shared<Entries>();
    // Entries are copied with their peFlags, so the caller's block may be freed once this returns.
    e->e.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
    Obj o(Obj::kPalette);
    o.ext = e;
    return reinterpret_cast<HPALETTE>(NewObj(std::move(o)));
}

WINBASEAPI HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hpal, BOOL) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    Dc* dc = DcOf(hdc);
    // A deleted or non-palette handle is rejected here and leaves the DC's selection unchanged.
    if (!dc || !EntriesOf(hpal)) return nullptr;
    // A DC that never had a palette selected holds 0 and reports the default palette as the one
    // replaced. Selecting the returned handle back therefore restores an equivalent state.
    const ULONG_PTR old = dc->palette ? dc->palette : DefaultPalette();
    dc->palette = Key(hpal);
    return reinterpret_cast<HPALETTE>(old);
}

WINBASEAPI HPALETTE DelvoSelectedPalette(HDC hdc) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    const Dc* dc = DcOf(hdc);
    // A selected palette that is no longer in the object table falls back to the default, so
    // callers always get a handle with entries.
    if (dc && dc->palette && Find(dc->palette, Obj::kPalette)) return reinterpret_cast<HPALETTE>(dc->palette);
    return reinterpret_cast<HPALETTE>(DefaultPalette());
}

WINBASEAPI UINT WINAPI RealizePalette(HDC hdc) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    if (!DcOf(hdc)) return GDI_ERROR;
    // Only palette displays of at most 8 bits realise anything; others answer 0 entries.
    if (!DelvoDisplayHasPalette() || DelvoDisplayBitsPerPixel() > 8) return 0;
    // DelvoSelectedPalette takes the same lock again, which the recursive mutex allows.
    const Entries* e = EntriesOf(DelvoSelectedPalette(hdc));
    // The count is capped at the display's palette size. The 20 default entries at 8 bits give 20;
    // a 256-entry palette at 4 bits gives 16.
    return e ? UINT(std::min<size_t>(e->e.size(), size_t(1) << DelvoDisplayBitsPerPixel())) : 0;
}

WINBASEAPI UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT start, UINT n, LPPALETTEENTRY out) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    const Entries* e = EntriesOf(hpal);
    if (!e) return 0;
    // A null buffer asks only for the entry count, whatever start and n are.
    if (!out) return UINT(e->e.size());
    if (start >= e->e.size()) return 0;
    // Copies at most to the end of the palette: two entries read from start 1 with n = 3 give k =
    // 1.
    const UINT k = std::min<UINT>(n, UINT(e->e.size()) - start);
    std::copy(e->e.begin() + start, e->e.begin() + start + k, out);
    return k;
}

WINBASEAPI UINT WINAPI GetSystemPaletteEntries(HDC hdc, UINT start, UINT n, LPPALETTEENTRY out) {
    const int bpp = DelvoDisplayBitsPerPixel();
    // Answers only for the null DC and display-backed DCs, and only when the display has a palette
    // of at most 8 bits. Every other case answers 0.
    if (!DisplayDc(hdc) || !DelvoDisplayHasPalette() || bpp > 8) return 0;
    const UINT size = 1u << bpp;
    if (!out) return size;
    if (start >= size) return 0;
    // The lock is taken only after the early returns, which read no object state.
    std::lock_guard<std::recursive_mutex> g(S().lock);
    const Entries* fixed = EntriesOf(reinterpret_cast<HPALETTE>(DefaultPalette()));
    // The fixed colours are split in half: the first half goes at the bottom of the system palette
    // and the second half at its top.
    const UINT half = UINT(fixed->e.size()) / 2;
    const UINT k = std::min(n, size - start);
    for (UINT i = 0; i < k; ++i) {
        const UINT at = start + i;
        // With 256 slots and half = 10, slots 0-9 take entries 0-9, slots 246-255 take entries
        // 10-19, and slots 10-245 are black. A palette smaller than the fixed set samples it
        // evenly instead: with 16 slots, slot at reads entry at*19/15, so slot 0 gets entry 0 and
        // slot 15 gets entry 19.
        if (size < fixed->e.size())
            out[i] = fixed->e[at * (UINT(fixed->e.size()) - 1) / (size - 1)];
        else if (at < half)
            out[i] = fixed->e[at];
        else if (at >= size - half)
            out[i] = fixed->e[half + (at - (size - half))];
        else
            out[i] = PALETTEENTRY{0, 0, 0, 0};
    }
    return k;
}

WINBASEAPI UINT WINAPI GetNearestPaletteIndex(HPALETTE hpal, COLORREF color) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    const Entries* e = EntriesOf(hpal);
    // A palette with no entries to match answers CLR_INVALID.
    if (!e || e->e.empty()) return CLR_INVALID;
    UINT best = 0;
    // The squared RGB distance is at most 3 * 255 * 255 = 195075, which fits in long.
    long bestDistance = LONG_MAX;
    for (size_t i = 0; i < e->e.size(); ++i) {
        const long dr = long(e->e[i].peRed) - GetRValue(color), dg = long(e->e[i].peGreen) - GetGValue(color),
                   db = long(e->e[i].peBlue) - GetBValue(color);
        const long d = dr * dr + dg * dg + db * db;
        // Strict less-than keeps the lowest index among equal distances.
        if (d < bestDistance) bestDistance = d, best = UINT(i);
    }
    return best;
}

WINBASEAPI COLORREF DelvoResolveColor(HDC hdc, COLORREF color) {
    // Only a top byte of 1 marks a palette index (PALETTEINDEX). Any other value is taken as RGB
    // with its top byte dropped.
    if ((color >> 24) != 1) return color & 0xFFFFFF;
    std::lock_guard<std::recursive_mutex> g(S().lock);
    const Entries* e = EntriesOf(DelvoSelectedPalette(hdc));
    // The index is the low 16 bits. An index past the selected palette's entries resolves to
    // black, e.g. PALETTEINDEX(300) with 256 entries.
    const size_t i = color & 0xFFFF;
    if (!e || i >= e->e.size()) return 0;
    return RGB(e->e[i].peRed, e->e[i].peGreen, e->e[i].peBlue);
}

// What GetDeviceCaps answers for a DC that is not a printer's; INT_MIN when
// the DC is none the display answers for either.
int DelvoDisplayDeviceCaps(HDC hdc, int index) {
    // INT_MIN lets the caller tell a DC the display does not answer for apart from every real
    // answer, including 0 and -1.
    if (!DisplayDc(hdc)) return INT_MIN;
    const int bpp = DelvoDisplayBitsPerPixel();
    const bool palette = DelvoDisplayHasPalette() && bpp <= 8;
    switch (index) {
    case TECHNOLOGY: return 1;  // DT_RASDISPLAY
    case BITSPIXEL: return bpp;
    case PLANES: return 1;
    // With a palette, NUMCOLORS counts only the 20 reserved colours. Without one it counts every
    // value of a pixel of 8 bits or fewer, and above 8 bits it is -1.
    case NUMCOLORS: return bpp <= 8 ? (palette ? 20 : 1 << bpp) : -1;
    case RASTERCAPS: return RC_BITBLT | RC_DI_BITMAP | RC_STRETCHDIB | (palette ? RC_PALETTE : 0);
    case SIZEPALETTE: return palette ? 1 << bpp : 0;
    case NUMRESERVED: return palette ? 20 : 0;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case HORZRES: return DelvoScreenWidth();
    case VERTRES: return DelvoScreenHeight();
    // Any other index answers 0.
    default: return 0;
    }
}
