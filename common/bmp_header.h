// The checks every reader of a BMP file makes on its headers before it
// trusts a size or an offset in them: the printing side's stamp decoder and
// the watermark dialogs' preview readers. Users pick these files, so each
// field that sizes a block or moves a read is checked here once, in 64 bits,
// against what the file holds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <windows.h>

// The facts of a file's bitmap header that readers rely on.
struct NVBmpHeader {
    DWORD headerSize;      // 12 (core header), 40, 108 or 124
    LONG width;            // 1..rules.maxWidth
    LONG height;           // signed: negative is top-down (a core header's is always positive)
    WORD bitCount;         // 1, 4, 8, 16, 24 or 32
    DWORD compression;     // BI_RGB, BI_RLE8, BI_RLE4, BI_BITFIELDS (0 for a core header)
    DWORD colors;          // colour-table entries: the used-colour count, else 2, 16, 256 for 1, 4, 8 bits, else 0
    DWORD entryBytes;      // bytes a colour-table entry takes in the file: 3 in a core file, else 4
    DWORD maskBytes;       // 12 when the three bit-field masks follow a 40-byte header, else 0
    DWORD rowBytes;        // an uncompressed row, padded to 4 bytes
    uint64_t tableOffset;  // the colour table, from the first byte of the bitmap header
    uint64_t tableBytes;   // colors * entryBytes
    uint64_t imageBytes;   // rowBytes * |height|: what uncompressed pixel data takes
};

// What a reader accepts beyond the common checks.
struct NVBmpRules {
    LONG maxWidth;
    LONG maxHeight;
    uint64_t maxPixels;  // width * |height|
    BOOL accept124;      // the 124-byte header besides 12, 40 and 108
};

// A 14-byte file header with the type "BM" at the start of size bytes.
BOOL NVBmpIsFileHeader(const BYTE* file, size_t size);

// Reads the bitmap header at info, avail bytes being there up to the end of
// the file. TRUE when its size is known, planes are 1, the bit count is one
// of 1, 4, 8, 16, 24, 32, width and height are not 0 and within the rules,
// the used-colour count is at most 2 to the bit count (256 above 8 bits),
// and header, masks and colour table lie inside avail. Whether the pixel
// data fits (imageBytes for uncompressed rows) is the caller's check, as
// run-length data have no fixed size. FALSE leaves out untouched.
BOOL NVBmpReadInfoHeader(const BYTE* info, size_t avail, const NVBmpRules& rules, NVBmpHeader* out);
