/*
 * Codes 1-bit images for the printer channel in raster mode 3, 4 or 5, or uncompressed, each
 * framed by the format strings below. NVChooseImageMode picks a mode by counting coded sizes
 * without writing anything. NVOutputImage instead codes once into a buffer of the uncompressed
 * size and sends those bytes. If that buffer can't be allocated, it counts first and then codes
 * straight to the channel. A coding is used only when it is more than 8 bytes smaller than the raw
 * rows, and g_NVImageFailAlloc makes the buffer allocations behave as failed.
 */
#include "image_out.h"
#include <cstdlib>
#include <memory>
#include <new>
#include "compress.h"
#include "format.h"
#include "templates.h"

const char GS_4brI[] = NV_GS "4;%d;%d;%dbrI";
const char GS_rbI[] = NV_GS "%lr{I";
const char GS_erI[] = NV_GS "erI";
const char GS_5srI[] = NV_GS "5;%d;%d;%d;%d;%dsrI";
const char GS_rbI2[] = NV_GS "%l;%lr{I";
const char GS_bibI[] = NV_GS "%l;%d;%d;%dbi{I";
const char GS_crI[] = NV_GS "%l;%dcr{I";
const char GS_cuI[] = NV_GS "%l;%dcu{I";

bool g_NVImageFailAlloc = false;

namespace {
// A stride of 0 means packed rows of (width + 7) / 8 bytes, e.g. 3 for width 20; byteOffset moves
// the start within the first row.
NVBITIMAGE Image(const BYTE* bits, DWORD byteOffset, LONG stride, WORD width, WORD height) {
    const DWORD rw = (width + 7u) / 8u;
    return NVBITIMAGE{bits + byteOffset, stride ? stride : static_cast<LONG>(rw), width, height};
}

// The coded size when counting, else the image coded into the channel (0).
template <class Encoder>
DWORD CountOrWrite(Encoder encode, NVCHNL* ch, const NVBITIMAGE& img, BOOL write) {
    // Counting passes a null sink, so the encoder only returns the size.
    if (!write) return encode(img, nullptr);
    NVBYTESINK sink;
    sink.ch = ch;
    encode(img, &sink);
    return 0;
}
}  // namespace

DWORD NVCompImage(void*, NVCHNL* ch, const BYTE* bits, DWORD byteOffset, LONG stride, WORD width, WORD height,
                  BOOL write, WORD* mode) {
    // This coder always reports mode 3 and ignores its first argument.
    if (mode) *mode = 3;
    return CountOrWrite(NVEncodeMode3, ch, Image(bits, byteOffset, stride, width, height), write);
}

DWORD _CompImage4(NVCHNL* ch, const BYTE* bits, DWORD byteOffset, LONG stride, WORD width, WORD height, BOOL write) {
    return CountOrWrite(NVEncodeMode4, ch, Image(bits, byteOffset, stride, width, height), write);
}

DWORD _CompImage5(NVCHNL* ch, const BYTE* bits, DWORD byteOffset, LONG stride, WORD width, WORD height, BOOL write) {
    const NVBITIMAGE img = Image(bits, byteOffset, stride, width, height);
    const DWORD c5 = NVEncodeMode5(img, nullptr);
    if (!write) return c5;
    // The buffer is zeroed and 1024 bytes larger than the counted size. If it can't be had, 0
    // comes back before anything is written, and NVOutputImage then sends the image uncompressed.
    BYTE* buf = g_NVImageFailAlloc ? nullptr : static_cast<BYTE*>(std::calloc(c5 + 1024, 1));
    if (!buf) return 0;
    NVPrintChnl(ch, GS_5srI, static_cast<int>(width), static_cast<int>(height), static_cast<int>(width),
                static_cast<int>(height), 0);
    NVPrintChnl(ch, GS_rbI2, static_cast<LONG>(c5), static_cast<LONG>(height));
    NVBYTESINK sink;
    sink.buf = buf;
    sink.cbBuf = c5 + 1024;
    NVEncodeMode5(img, &sink);
    NVWriteBYTEChnl(ch, buf, c5);
    std::free(buf);
    NVPrintChnl(ch, GS_erI);
    return c5;
}

int NVChooseImageMode(const PRINTERSTATUS* ps, const BYTE* bits, LONG stride, WORD width, WORD height,
                      BOOL compress, BOOL allowRaster45, DWORD* size) {
    // raw is the uncompressed size; *size keeps it unless a mode is chosen.
    const DWORD rw = (width + 7u) / 8u;
    const LONG raw = static_cast<LONG>(rw * height);
    *size = static_cast<DWORD>(raw);
    if (compress != 1 || raw == 0) return 0;
    LONG c;
    int mode;
    // Modes 4 and 5 need both the model flag and allowRaster45; NV_MODEL_RASTER5 selects 5.
    if (ps->bModel76b8 == 1 && allowRaster45 == 1) {
        mode = (ps->wModelFlags & NV_MODEL_RASTER5) ? 5 : 4;
        c = static_cast<LONG>(mode == 5 ? _CompImage5(nullptr, bits, 0, stride, width, height, FALSE)
                                        : _CompImage4(nullptr, bits, 0, stride, width, height, FALSE));
    } else if (ps->flTavlinCaps & NV_TAVLIN_NOCOMPRESS) {
        // Where the printer takes no compression, mode 3 is paired with the raw size, which can
        // never pass the test below, so 0 results.
        mode = 3;
        c = raw;
    } else {
        mode = 3;
        c = static_cast<LONG>(NVCompImage(nullptr, nullptr, bits, 0, stride, width, height, FALSE, nullptr));
    }
    // Compression must save more than its framing costs.
    if (c + 8 < raw) {
        *size = static_cast<DWORD>(c);
        return mode;
    }
    return 0;
}

namespace {
// The mode NVChooseImageMode would choose, with the image coded once into
// a buffer of its uncompressed size: a coding that does not fit there
// saves nothing and is not chosen (the sink keeps counting past the end,
// so the size compared is exact either way). False when the buffer cannot
// be had.
bool ChooseAndCode(const PRINTERSTATUS* ps, const BYTE* bits, LONG stride, WORD width, WORD height, BOOL compress,
                   BOOL allowRaster45, int* mode, DWORD* size, std::unique_ptr<BYTE[]>* coded) {
    const DWORD rw = (width + 7u) / 8u;
    const DWORD raw = rw * height;
    *size = raw;
    *mode = 0;
    if (compress != 1 || raw == 0) return true;
    DWORD (*encode)(const NVBITIMAGE&, NVBYTESINK*) = NVEncodeMode3;
    int m = 3;
    if (ps->bModel76b8 == 1 && allowRaster45 == 1) {
        m = (ps->wModelFlags & NV_MODEL_RASTER5) ? 5 : 4;
        encode = m == 5 ? NVEncodeMode5 : NVEncodeMode4;
    } else if (ps->flTavlinCaps & NV_TAVLIN_NOCOMPRESS) {
        return true;  // mode 3 at the raw size never saves its framing
    }
    // Returning false sends NVOutputImage down the count-then-write path.
    if (g_NVImageFailAlloc) return false;
    coded->reset(new (std::nothrow) BYTE[raw]);
    if (!*coded) return false;
    NVBYTESINK sink;
    sink.buf = coded->get();
    sink.cbBuf = raw;
    const DWORD c = encode(Image(bits, 0, stride, width, height), &sink);
    // Compression must save more than its framing costs.
    if (!sink.fOverflow && c + 8 < raw) {
        *size = c;
        *mode = m;
    }
    return true;
}
}  // namespace

void NVOutputImage(const PRINTERSTATUS* ps, NVCHNL* ch, const BYTE* bits, DWORD xBit, LONG stride, WORD width,
                   WORD height, BOOL compress, BOOL allowRaster45) {
    const DWORD rw = (width + 7u) / 8u;
    if (stride == 0) stride = static_cast<LONG>(rw);
    // xBit is applied in whole bytes: 13 moves one byte.
    bits += xBit / 8;
    int chosen;
    DWORD size;
    std::unique_ptr<BYTE[]> coded;
    if (ChooseAndCode(ps, bits, stride, width, height, compress, allowRaster45, &chosen, &size, &coded)) {
        // One coding: the size and the bytes come from the buffer.
        switch (chosen) {
        case 4:
            NVPrintChnl(ch, GS_4brI, static_cast<int>(width), static_cast<int>(height), 0);
            NVPrintChnl(ch, GS_rbI, static_cast<LONG>(size));
            NVWriteBYTEChnl(ch, coded.get(), size);
            NVPrintChnl(ch, GS_erI);
            return;
        case 5:
            NVPrintChnl(ch, GS_5srI, static_cast<int>(width), static_cast<int>(height), static_cast<int>(width),
                        static_cast<int>(height), 0);
            NVPrintChnl(ch, GS_rbI2, static_cast<LONG>(size), static_cast<LONG>(height));
            NVWriteBYTEChnl(ch, coded.get(), size);
            NVPrintChnl(ch, GS_erI);
            return;
        case 3:
            // Mode 3 data is bracketed by GS_bcI 3 and GS_bcI 0, with the coded size carried in
            // the GS_bibI header.
            NVPrintChnl(ch, GS_bcI, 3);
            NVPrintChnl(ch, GS_bibI, static_cast<LONG>(size), static_cast<int>(width), static_cast<int>(height), 0);
            NVWriteBYTEChnl(ch, coded.get(), size);
            NVPrintChnl(ch, GS_bcI, 0);
            return;
        default:
            break;
        }
        // On printers with NV_TAVLIN_PADODD, an odd byte count gets one zero byte appended and
        // counted in the header: 15 one-byte rows give a header of 16.
        const bool pad = (ps->flTavlinCaps & NV_TAVLIN_PADODD) && (size & 1);
        NVPrintChnl(ch, GS_bibI, static_cast<LONG>(size + (pad ? 1 : 0)), static_cast<int>(width),
                    static_cast<int>(height), 0);
        // Each row is written as rw bytes, one stride step apart, so stride padding is left out
        // and a negative stride walks upward.
        for (DWORD y = 0; y < height; y++) NVWriteBYTEChnl(ch, bits + static_cast<ptrdiff_t>(y) * stride, rw);
        if (pad) NVWriteCharChnl(ch, 0);
        return;
    }
    // Without the buffer: counted first, then coded straight to the channel.
    const int mode = NVChooseImageMode(ps, bits, stride, width, height, compress, allowRaster45, &size);
    switch (mode) {
    case 4:
        NVPrintChnl(ch, GS_4brI, static_cast<int>(width), static_cast<int>(height), 0);
        NVPrintChnl(ch, GS_rbI, static_cast<LONG>(size));
        _CompImage4(ch, bits, 0, stride, width, height, TRUE);
        NVPrintChnl(ch, GS_erI);
        return;
    case 5:
        // A nonzero return means mode 5 went out in full; on 0, nothing has been written yet.
        if (_CompImage5(ch, bits, 0, stride, width, height, TRUE)) return;
        // Without its work buffer the image still prints, uncompressed.
        size = rw * height;
        break;
    case 3:
        NVPrintChnl(ch, GS_bcI, 3);
        NVPrintChnl(ch, GS_bibI, static_cast<LONG>(size), static_cast<int>(width), static_cast<int>(height), 0);
        NVCompImage(nullptr, ch, bits, 0, stride, width, height, TRUE, nullptr);
        NVPrintChnl(ch, GS_bcI, 0);
        return;
    default:
        break;
    }
    const bool pad = (ps->flTavlinCaps & NV_TAVLIN_PADODD) && (size & 1);
    NVPrintChnl(ch, GS_bibI, static_cast<LONG>(size + (pad ? 1 : 0)), static_cast<int>(width),
                static_cast<int>(height), 0);
    for (DWORD y = 0; y < height; y++) NVWriteBYTEChnl(ch, bits + static_cast<ptrdiff_t>(y) * stride, rw);
    if (pad) NVWriteCharChnl(ch, 0);
}
