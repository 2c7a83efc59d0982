// The engine's rasteriser as the other engine parts use it.
#pragma once
#include "objects.h"

// The ROP3 of a mix's ROP2 (1 to 16): the same truth table over pen and
// destination.
BYTE DelvoRop2ToRop3(ULONG rop2);
// Sets pixel (x, y) of a bitmap of any depth to the colour index v (low
// bytes first for the deep formats); false for a format it does not know.
bool DelvoEngPutPixel(SURFOBJ* so, LONG x, LONG y, ULONG v);
// Brushes the engine made itself; only those are read as hatches and
// patterns when drawing.
void DelvoEngRegisterBrush(EBrush* b, bool live);
EBrush* DelvoEngBrush(BRUSHOBJ* pbo);

// ---- pixels, colours and areas shared by the engine's drawing and blits ----
#include <vector>

// Bits per pixel of an engine bitmap format, 0 for an unknown one.
ULONG DelvoEngBpp(ULONG format);
// The raw value of pixel (x, y) of a bitmap of any depth (the counterpart
// of DelvoEngPutPixel).
ULONG DelvoEngGetPixel(const SURFOBJ* so, LONG x, LONG y);
// A colour 0x00BBGGRR as a pixel of the format: 24 and 32 bpp blue, green,
// red bytes; 16 bpp five bits each, red highest; 8 and 4 bpp a grey level;
// 1 bpp 1 for light, 0 for dark.
ULONG DelvoEngPixelOf(ULONG format, ULONG rgb);
// The colour 0x00BBGGRR of a raw pixel of the format, the inverse of
// DelvoEngPixelOf. iSrcType PAL_RGB puts red in the low bits of 16, 24
// and 32 bpp pixels (any other type: blue lowest).
ULONG DelvoEngColourOf(ULONG format, ULONG pixel, ULONG iSrcType);
// The ROP3 over pattern, source and destination, cut to bits.
ULONG DelvoEngApplyRop3(BYTE rop, ULONG p, ULONG s, ULONG d, ULONG bits);
inline bool DelvoEngRopNeedsPattern(BYTE rop) { return ((rop >> 4) & 0x0F) != (rop & 0x0F); }
inline bool DelvoEngRopNeedsSource(BYTE rop) { return ((rop >> 2) & 0x33) != (rop & 0x33); }
RECTL DelvoEngIntersect(const RECTL& a, const RECTL& b);  // empty: all zero
inline bool DelvoEngEmpty(const RECTL& r) { return r.right <= r.left || r.bottom <= r.top; }
// The part of the ordered rectangle r that lies on the surface and within
// the clip's bounds: where a drawing call can change pixels.
RECTL DelvoEngDrawArea(const SURFOBJ* pso, const RECTL& r, const CLIPOBJ* pco);
// The rectangles the clip lets through, within area.
std::vector<RECTL> DelvoEngClipRects(CLIPOBJ* pco, const RECTL& area);

// What a brush paints at a pixel of a bitmap of the format: its colour as a
// pixel, and whether the pixel is the pattern's background (which a
// transparent background mix leaves alone).
class DelvoEngPainter {
public:
    DelvoEngPainter() = default;
    DelvoEngPainter(const DelvoEngPainter&) = delete;
    DelvoEngPainter& operator=(const DelvoEngPainter&) = delete;
    ~DelvoEngPainter();
    // False for a brush the engine cannot read (a driver's own realization).
    bool Init(BRUSHOBJ* pbo, ULONG format, const POINTL* brushOrg);
    ULONG At(LONG x, LONG y, bool* background) const;
    // Pixels [x0, x1) of row y at once: values, and 1 where background.
    void Row(LONG y, LONG x0, LONG x1, ULONG* values, BYTE* background) const;
    bool Solid() const { return solid_; }

private:
    ULONG format_ = 0;
    bool solid_ = true;
    ULONG color_ = 0;
    const EBrush* brush_ = nullptr;
    const SURFOBJ* pattern_ = nullptr;
    POINTL org_{0, 0};
    ULONG fg_ = 0, bg_ = 0;
};

// An area of a driver's device surface as an engine bitmap: read back
// through the driver's DrvCopyBits (the driver fills it), and written back
// the same way once composed.
class DelvoEngDeviceArea {
public:
    DelvoEngDeviceArea(SURFOBJ* dev, const RECTL& area) : dev_(dev), area_(area) {}
    DelvoEngDeviceArea(const DelvoEngDeviceArea&) = delete;
    DelvoEngDeviceArea& operator=(const DelvoEngDeviceArea&) = delete;
    ~DelvoEngDeviceArea();
    // format 0: the device's own format. Null when the driver has no
    // DrvCopyBits, the bitmap cannot be made or the read-back fails.
    SURFOBJ* Open(ULONG format = 0, bool readBack = true);
    // Writes the bitmap back, through the clip and colour translation given.
    BOOL Close(CLIPOBJ* pco = nullptr, XLATEOBJ* pxlo = nullptr);

private:
    SURFOBJ* dev_;
    RECTL area_;
    PFN_DrvCopyBits copy_ = nullptr;
    HBITMAP hbm_ = nullptr;
    SURFOBJ* so_ = nullptr;
};
