// What the engine's blits share: how a source's pixels become the target's
// (through the colour translation or by colour), and a source readable
// pixel by pixel whatever it is (a bitmap, a bitmap that is also the
// target, or a driver's device surface).
#pragma once
#include <memory>
#include <vector>
#include "raster.h"
#include "spans.h"

// An engine bitmap a call owns, locked while it lives.
struct DelvoEngTempBitmap {
    HBITMAP h = nullptr;
    SURFOBJ* so = nullptr;
    bool Make(LONG w, LONG ht, ULONG format, bool topDown) {
        h = EngCreateBitmap({w, ht}, 0, format, topDown ? BMF_TOPDOWN : 0, nullptr);
        so = h ? EngLockSurface(reinterpret_cast<HSURF>(h)) : nullptr;
        return so != nullptr;
    }
    ~DelvoEngTempBitmap() {
        if (so) EngUnlockSurface(so);
        if (h) EngDeleteSurface(reinterpret_cast<HSURF>(h));
    }
};

// Table entries of a translation are colours: 0x00BBGGRR, or 0x00RRGGBB
// when the source palette type is PAL_BGR. Without a table (none, trivial,
// or a source deeper than 8 bpp) a pixel keeps its value when both formats
// agree and goes by its colour otherwise.
class DelvoEngXlate {
public:
    DelvoEngXlate(XLATEOBJ* pxlo, ULONG srcFormat, ULONG dstFormat);
    ULONG Colour(ULONG s) const {  // 0x00BBGGRR
        if (!table_) return delvo_span::ColourOf(src_, s, srcType_);
        // A pixel beyond the table is read as black rather than past its end.
        const ULONG e = s < xlo_->cEntries ? xlo_->pulXlate[s] & 0xFFFFFF : 0;
        return srcType_ == PAL_BGR ? ((e & 0xFF) << 16) | (e & 0xFF00) | (e >> 16) : e;
    }
    // True when every pixel keeps its value.
    bool Identity() const { return same_; }
    ULONG Pixel(ULONG s) const {  // as a pixel of the target
        return s < lut_.size() ? lut_[s] : same_ ? s : delvo_span::PixelOf(dst_, Colour(s));
    }

private:
    XLATEOBJ* xlo_;
    ULONG src_, dst_, srcType_;
    bool table_, same_;
    std::vector<ULONG> lut_;  // indexed sources: every pixel value at once
};

// A source of a blit, read over the area it is asked for. A bitmap that
// shares its bits with the target is read from a copy taken first, so an
// overlapping copy reads what stood there before; a device surface is read
// back through its driver.
class DelvoEngSource {
public:
    DelvoEngSource() = default;
    DelvoEngSource(const DelvoEngSource&) = delete;
    DelvoEngSource& operator=(const DelvoEngSource&) = delete;
    // want: the source pixels needed. False when the source cannot be read.
    bool Open(SURFOBJ* src, const SURFOBJ* target, const RECTL& want);
    // Pixel (x, y) in the source's own coordinates; false outside it.
    bool Get(LONG x, LONG y, ULONG* v) const {
        if (x < bounds_.left || y < bounds_.top || x >= bounds_.right || y >= bounds_.bottom) return false;
        *v = DelvoEngGetPixel(so_, x - ox_, y - oy_);
        return true;
    }
    ULONG Format() const { return format_; }
    // Source column x as a pixel index into RowBits.
    LONG Col(LONG x) const { return x - ox_; }
    // Where the source can be read, in its own coordinates.
    const RECTL& Bounds() const { return bounds_; }
    // The bits of source row y, and the bit (from the first byte's high
    // end) at which source pixel x starts in them; within Bounds() only.
    const BYTE* RowBits(LONG y) const { return static_cast<const BYTE*>(so_->pvScan0) + (y - oy_) * so_->lDelta; }
    ULONG BitOf(LONG x) const { return static_cast<ULONG>(x - ox_) * DelvoEngBpp(format_); }

private:
    const SURFOBJ* so_ = nullptr;
    ULONG format_ = 0;
    LONG ox_ = 0, oy_ = 0;
    RECTL bounds_{0, 0, 0, 0};
    SURFOBJ copy_{};
    std::vector<BYTE> bits_;
    std::unique_ptr<DelvoEngDeviceArea> dev_;
};
