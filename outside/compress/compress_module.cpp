// The compression module stand-in: the NT renderer's coders behind the
// module's calls.
#include "compress_module.h"

#include <cstring>
#include <vector>

#include "render/compress.h"
#include "render/stamp_bmp.h"

namespace nvcomp {

namespace {

// Bytes in one row padded to a 4-byte boundary: width 33 at 1 bit gives (33 + 31) / 32 = 2 words,
// so 8 bytes, and width 64 at 8 bits gives 64 bytes.
DWORD Stride(LONG width, WORD bpp) { return ((static_cast<DWORD>(width) * bpp + 31) / 32) * 4; }

// Only these four modes are accepted, and any other mode makes both the size query and the
// compress call answer 0.
bool KnownMode(DWORD mode) {
    return mode == mono::kCompressMode5 || mode == mono::kCompressMode5Inverted ||
           mode == mono::kCompressGreyDiff || mode == mono::kCompressGreyTransform;
}

// The rectangle's rows, top first, packed (1-bit: (w + 7) / 8 bytes a row;
// 8-bit: 4-byte rows). False when the rectangle leaves the image.
bool Cut(const mono::ImageDescription* d, const BYTE* bits, LONG x, LONG y, LONG w, LONG h, std::vector<BYTE>* out,
         DWORD* rowBytes) {
    // A negative height marks top-down rows, so only its absolute value counts as the row count.
    const LONG iw = d->width, ih = d->height < 0 ? -d->height : d->height;
    // The bound is tested as x > iw - w rather than x + w > iw, which keeps the sum from
    // overflowing; with x 8, w 32 and an image 32 wide, 8 > 0 refuses the rectangle.
    if (x < 0 || y < 0 || w <= 0 || h <= 0 || iw <= 0 || x > iw - w || y > ih - h) return false;
    const DWORD stride = Stride(iw, d->bitCount);
    const bool topDown = d->height < 0;
    // 1-bit rows are packed with no padding, while 8-bit rows keep 4-byte padding; any other depth
    // is refused.
    if (d->bitCount == 1) {
        *rowBytes = (static_cast<DWORD>(w) + 7) / 8;
    } else if (d->bitCount == 8) {
        *rowBytes = Stride(w, 8);
    } else {
        return false;
    }
    // The buffer starts zeroed because the 1-bit copy only ORs in set pixels, and because 8-bit
    // padding bytes must stay 0.
    out->assign(static_cast<size_t>(*rowBytes) * h, 0);
    for (LONG r = 0; r < h; ++r) {
        // Bottom-up images store the last row first, so with ih 8, y 0 and r 0 the source row is
        // 7.
        const LONG srcRow = topDown ? y + r : ih - 1 - (y + r);
        const BYTE* s = bits + static_cast<size_t>(srcRow) * stride;
        BYTE* o = out->data() + static_cast<size_t>(r) * *rowBytes;
        if (d->bitCount == 8) {
            std::memcpy(o, s + x, static_cast<size_t>(w));
        } else {
            // Each pixel moves from bit x + i of the source row to bit i of the output row, with
            // the most significant bit leftmost, so the rectangle always starts at bit 7 of its
            // first byte.
            for (LONG i = 0; i < w; ++i)
                if (s[(x + i) >> 3] & (0x80 >> ((x + i) & 7))) o[i >> 3] |= static_cast<BYTE>(0x80 >> (i & 7));
        }
    }
    return true;
}

}  // namespace

// The position and mode do not affect the size, which is the 8-bit stride of w times h plus 1024;
// w 64 and h 16 give 1024 + 1024 = 2048, and a total above 0x7FFFFFFF answers 0.
DWORD NVGetCompressBufferSize(DWORD mode, LONG, LONG, LONG w, LONG h, const mono::ImageDescription* desc) {
    if (!KnownMode(mode) || !desc || w <= 0 || h <= 0) return 0;
    const unsigned long long n = static_cast<unsigned long long>(Stride(w, 8)) * h + 1024;
    return n > 0x7FFFFFFF ? 0 : static_cast<DWORD>(n);
}

DWORD NVCompressImage(DWORD mode, LONG x, LONG y, LONG w, LONG h, const mono::ImageDescription* desc, DWORD,
                      const void* bits, void* out, DWORD outSize, void*) {
    if (!KnownMode(mode) || !desc || !bits || !out) return 0;
    const bool oneBit = mode == mono::kCompressMode5 || mode == mono::kCompressMode5Inverted;
    // The two mode-5 values need a 1-bit image and the grey modes an 8-bit one; a mismatched depth
    // answers 0.
    if ((oneBit && desc->bitCount != 1) || (!oneBit && desc->bitCount != 8)) return 0;
    std::vector<BYTE> rows;
    DWORD rowBytes = 0;
    if (!Cut(desc, static_cast<const BYTE*>(bits), x, y, w, h, &rows, &rowBytes)) return 0;
    if (oneBit) {
        // Inversion runs over the whole cut buffer, which has no padding because 1-bit rows are
        // packed.
        if (mode == mono::kCompressMode5Inverted) _MyLineImageInvert(rows.data(), static_cast<DWORD>(rows.size()));
        NVBITIMAGE img{rows.data(), static_cast<LONG>(rowBytes), static_cast<DWORD>(w), static_cast<DWORD>(h)};
        NVBYTESINK sink;
        sink.buf = static_cast<BYTE*>(out);
        sink.cbBuf = outSize;
        NVEncodeMode5(img, &sink);
        // An overflowing sink answers 0, so the caller can tell that nothing usable was written.
        return sink.fOverflow ? 0 : sink.cb;
    }
    // The band coder takes its dimensions as WORD, so larger rectangles are refused rather than
    // truncated.
    if (w > 0xFFFF || h > 0xFFFF) return 0;
    const int m = mode == mono::kCompressGreyDiff ? NV_DST_DIFFERENCE : NV_DST_TRANSFORM;
    const DWORD n = DSTBand(rows.data(), static_cast<BYTE*>(out), outSize, static_cast<WORD>(w), static_cast<WORD>(h),
                            rowBytes, m, 0);
    return n == NV_DST_FAIL ? 0 : n;
}

DWORD WorkSize(DWORD method, LONG x, LONG y, LONG w, LONG h, const mono::ImageDescription* desc) {
    return NVGetCompressBufferSize(method, x, y, w, h, desc);
}

// The first description argument is ignored; only desc describes the source bits.
DWORD Compress(const mono::ImageDescription*, DWORD method, LONG x, LONG y, LONG w, LONG h,
               const mono::ImageDescription* desc, DWORD zero, const void* rows, void* out, DWORD outSize,
               void* work) {
    return NVCompressImage(method, x, y, w, h, desc, zero, rows, out, outSize, work);
}

// The coded length comes from desc->imageBytes, and the output rows use the padded stride of the
// full width; coding 1 needs 8 bits and coding 2 needs 4 bits, and any other pairing answers
// FALSE.
BOOL Decode(const mono::ImageDescription* desc, const void* coded, void* out) {
    if (!desc || !coded || !out || desc->width <= 0 || desc->height == 0) return FALSE;
    const LONG h = desc->height < 0 ? -desc->height : desc->height;
    const DWORD stride = Stride(desc->width, desc->bitCount);
    if (desc->coding == 1 && desc->bitCount == 8)
        return _ExpandRLE8(desc->width, h, static_cast<const BYTE*>(coded), desc->imageBytes, static_cast<BYTE*>(out),
                           stride);
    if (desc->coding == 2 && desc->bitCount == 4)
        return _ExpandRLE4(desc->width, h, static_cast<const BYTE*>(coded), desc->imageBytes, static_cast<BYTE*>(out),
                           stride);
    return FALSE;
}

// The third argument is unused, and the glyph rows are taken as packed at (width + 7) / 8 bytes
// with no 4-byte padding.
DWORD GlyphCompress(LONG height, LONG width, LONG, const void* bits, void* out, DWORD outSize) {
    if (height <= 0 || width <= 0 || !bits || !out) return 0;
    NVBITIMAGE img{static_cast<const BYTE*>(bits), (width + 7) / 8, static_cast<DWORD>(width),
                   static_cast<DWORD>(height)};
    NVBYTESINK sink;
    sink.buf = static_cast<BYTE*>(out);
    sink.cbBuf = outSize;
    NVEncodeMode3(img, &sink);
    return sink.fOverflow ? 0 : sink.cb;
}

}  // namespace nvcomp
