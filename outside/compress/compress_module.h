// The compression module stand-in. Its codings are the printer's, because
// the print module frames them with the page language's raster commands:
// mode 0x50000 the context bit coder (1 is black; 0x58000 inverts first),
// 0xA0000 / method 10 the grey band coder's difference mode, 0xB0000 /
// method 11 its transform mode, ordinal 7 the byte run-length coder for
// glyphs, ordinal 5 the expansion of 8- and 4-bit run-length bitmaps. No
// call writes past the output size it is given: a result that would not fit
// answers 0 (the caller then sends the bits uncompressed).
#pragma once
#include <windows.h>

#include "mono/entry/module_abi.h"

namespace nvcomp {

// By name, for the graphics entry.
DWORD NVGetCompressBufferSize(DWORD mode, LONG x, LONG y, LONG w, LONG h, const mono::ImageDescription* desc);
DWORD NVCompressImage(DWORD mode, LONG x, LONG y, LONG w, LONG h, const mono::ImageDescription* desc, DWORD zero,
                      const void* bits, void* out, DWORD outSize, void* work);
// By ordinal, for the print module: 1 work size, 2 compress, 5 decode, 7 glyph compress.
DWORD WorkSize(DWORD method, LONG x, LONG y, LONG w, LONG h, const mono::ImageDescription* desc);
DWORD Compress(const mono::ImageDescription* target, DWORD method, LONG x, LONG y, LONG w, LONG h,
               const mono::ImageDescription* desc, DWORD zero, const void* rows, void* out, DWORD outSize, void* work);
BOOL Decode(const mono::ImageDescription* desc, const void* coded, void* out);
DWORD GlyphCompress(LONG height, LONG width, LONG height2, const void* bits, void* out, DWORD outSize);

}  // namespace nvcomp
