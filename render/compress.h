// Raster encodings of the page language: byte run-length (mode 3), row delta
// (mode 4), context bit coder (mode 5) and the grey band coder, each with a
// reference decoder of our own (the printer is the only other decoder).
//
// The 1-bit coders run twice over an image: a counting pass (no sink) that
// returns the encoded size and a writing pass into a sink. The spare bits at
// the end of a row narrower than a whole number of bytes are encoded as they
// stand in memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include "channel.h"

// Where a coder's bytes go: a channel, a bounded buffer, or nowhere (count).
// A bounded buffer that fills up keeps counting but stores nothing more and
// sets fOverflow.
struct NVBYTESINK {
    NVCHNL* ch = nullptr;
    BYTE* buf = nullptr;
    DWORD cbBuf = 0;
    DWORD cb = 0;  // bytes produced so far
    bool fOverflow = false;

    void Put(BYTE b) {
        if (ch) NVWriteCharChnl(ch, b);
        else if (buf) {
            if (cb < cbBuf) buf[cb] = b;
            else fOverflow = true;
        }
        cb++;
    }
};

// A 1-bit image in memory: rows of (width + 7) / 8 bytes, stride bytes apart.
struct NVBITIMAGE {
    const BYTE* bits;
    LONG stride;  // negative for rows that run backwards in memory
    DWORD width;
    DWORD height;
    DWORD RowBytes() const { return (width + 7) / 8; }
    const BYTE* Row(DWORD y) const { return bits + static_cast<ptrdiff_t>(y) * stride; }
};

// Each returns the encoded size; with a sink the bytes go into it as well.
DWORD NVEncodeMode3(const NVBITIMAGE& img, NVBYTESINK* sink);
DWORD NVEncodeMode4(const NVBITIMAGE& img, NVBYTESINK* sink);
DWORD NVEncodeMode5(const NVBITIMAGE& img, NVBYTESINK* sink);

// Mode-4 item: a run control (0x80 same-as-above, 0xC0 repeat) with its
// length extension, followed for repeat runs by the value.
void _OutRasterData(NVBYTESINK* sink, BYTE control, DWORD count, int value);

// Test hook: while set, the 1-bit coders step one byte at a time instead of
// measuring white, repeated and same-as-above stretches a word at a time.
extern bool g_NVRasterBytewise;

// Reference decoders: expand data into height rows of (width + 7) / 8 bytes.
// false when the data end early or do not fit the image.
bool NVDecodeMode3(const BYTE* data, size_t cb, DWORD width, DWORD height, std::vector<BYTE>* rows);
bool NVDecodeMode4(const BYTE* data, size_t cb, DWORD width, DWORD height, std::vector<BYTE>* rows);
bool NVDecodeMode5(const BYTE* data, size_t cb, DWORD width, DWORD height, std::vector<BYTE>* rows);

// Grey band coder.
#define NV_DST_TRANSFORM 0
#define NV_DST_TRANSFORM_COARSE 16
#define NV_DST_DIFFERENCE 1
#define NV_DST_FAIL 0xFFFFFFFFu

// Encodes rows rows of width 8-bit pixels (stride bytes apart) into out,
// which holds cbOut bytes. Returns the coded size, or 0 when the band is
// better (or only) sent uncompressed: out then holds rows x stride bytes of
// pixels (complemented with invert). NV_DST_FAIL when out cannot even hold
// the uncompressed rows.
DWORD DSTBand(const BYTE* src, BYTE* out, DWORD cbOut, WORD width, WORD rows, DWORD stride, int mode, int invert);

// Test hook: the coder's allocations fail while this is set.
extern bool g_NVDstFailAlloc;

// The grey code of a signed byte value: code bits (most significant first)
// and length.
void NVGreyCode(int value, DWORD* code, int* len);

// Reference decoder of a grey band. Difference mode gives the pixels exactly;
// transform mode gives the dequantised blocks (an approximation). Pixels
// come back as rows of width bytes, inverted back when invert is set.
bool NVDecodeGreyBand(const BYTE* data, size_t cb, DWORD width, DWORD rows, int mode, int invert,
                      std::vector<BYTE>* pixels);

void _MyLineImageInvert(BYTE* bytes, DWORD n);
