// The colour adjustment a device context hands its halftoning stretches,
// and the bitmaps a memory DC of a printer makes: a program halftones a
// picture into them at the printer's own bit depth.
#include <windows.h>

#include <mutex>

#include "dcstate.h"

using namespace delvo_gdi;

namespace {

bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

// The ranges a halftone can use: a record outside them is refused whole, so
// that a damaged record never halftones half right.
bool Valid(const COLORADJUSTMENT& a) {
    return a.caSize == sizeof(COLORADJUSTMENT) && (a.caFlags & ~(CA_NEGATIVE | CA_LOG_FILTER)) == 0 &&
           a.caIlluminantIndex <= 8 && InRange(a.caRedGamma, 2500, 65000) && InRange(a.caGreenGamma, 2500, 65000) &&
           InRange(a.caBlueGamma, 2500, 65000) && a.caReferenceBlack <= 4000 &&
           InRange(a.caReferenceWhite, 6000, 10000) && InRange(a.caContrast, -100, 100) &&
           InRange(a.caBrightness, -100, 100) && InRange(a.caColorfulness, -100, 100) &&
           InRange(a.caRedGreenTint, -100, 100);
}

}  // namespace

WINBASEAPI BOOL WINAPI SetColorAdjustment(HDC hdc, const COLORADJUSTMENT* pca) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    Dc* dc = DcOf(hdc);
    if (!dc) return FALSE;
    if (!pca || !Valid(*pca)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    dc->colorAdjust = *pca;
    dc->colorAdjustSet = true;
    return TRUE;
}

bool delvo_gdi::IsPrinterMemDc(HDC hdc) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    auto it = S().dcs.find(Key(hdc));
    return hdc && it != S().dcs.end() && it->second.printerMemDc;
}

HBITMAP delvo_gdi::PrinterCompatibleBitmap(HDC hdc, int cx, int cy) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    auto it = S().dcs.find(Key(hdc));
    if (!hdc || it == S().dcs.end() || cx <= 0 || cy <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const Obj* held = Find(it->second.bitmap, Obj::kBitmap);
    SURFOBJ* so = held ? EngLockSurface(reinterpret_cast<HSURF>(held->bitmap)) : nullptr;
    const ULONG format = so ? so->iBitmapFormat : BMF_1BPP;
    if (so) EngUnlockSurface(so);
    HBITMAP bm = EngCreateBitmap({cx, cy}, 0, format, BMF_TOPDOWN, nullptr);
    if (!bm) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    Obj o(Obj::kBitmap);
    o.bitmap = bm;
    if (held && format != BMF_1BPP) o.ext = held->ext;  // the same colour table
    return reinterpret_cast<HBITMAP>(NewObj(std::move(o)));
}
