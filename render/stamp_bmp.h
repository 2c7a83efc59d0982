// BMP files of bitmap stamps. The files come from users' paths, so every
// size and offset in them is checked before it is used; a file that does not
// hold together is refused and the job prints without the stamp.
#pragma once
#include <cstddef>
#include <string>
#include <vector>
#include <windows.h>

// The decoded bitmap: a 40-byte header (also for files whose header is one
// of the 108- and 124-byte headers that extend it) followed by its colour
// table (RGB quads), and separate bits with rows padded to 4 bytes. After decoding the
// bit count is 1, 4, 8 (with a table) or 24.
struct NVStampDib {
    std::vector<BYTE> header;
    std::vector<BYTE> bits;
};

// Bounds of a stamp bitmap (each side and the whole pixel count).
constexpr LONG kStampMaxSide = 16384;
constexpr DWORD kStampMaxPixels = 1u << 24;

// Header fields of the decoded bitmap.
LONG NVDibWidth(const NVStampDib& dib);
LONG NVDibHeight(const NVStampDib& dib);  // signed: negative is top-down
WORD NVDibBitCount(const NVStampDib& dib);
DWORD NVDibColors(const NVStampDib& dib);
DWORD NVDibRowBytes(const NVStampDib& dib);

// Decodes a whole BMP file held in memory; 1, or 0 with dib cleared.
BOOL NVStampDecodeBmp(const BYTE* file, size_t size, NVStampDib* dib);

// Why a BMP file cannot be printed as a stamp, as a few words for a person
// ("not a BMP file", "cut short: ..."), or empty when it decodes. The same
// checks as NVStampDecodeBmp, so a file it passes is one a job can print.
std::string NVStampBmpProblem(const BYTE* file, size_t size);
// The same for a file on disk ("cannot be read" when it cannot be opened);
// for whoever sets a stamp file and for the job that finds it refused.
std::string NVStampCheckBmpFile(LPCSTR path);

// Loaders, each given the bytes from the bitmap header to the end of the file.
BOOL _LoadWinBitmap(const BYTE* bih, size_t size, NVStampDib* dib);
BOOL _LoadOS2Bitmap(const BYTE* bch, size_t size, NVStampDib* dib);
BOOL _LoadRLE4(const BYTE* bih, size_t size, NVStampDib* dib);
BOOL _LoadRLE8(const BYTE* bih, size_t size, NVStampDib* dib);
BOOL _Load16BPP(const BYTE* bih, size_t size, NVStampDib* dib);
BOOL _Load32BPP(const BYTE* bih, size_t size, NVStampDib* dib);
// Run-length expansion into rows of rowBytes; src holds srcSize bytes.
BOOL _ExpandRLE4(LONG width, LONG height, const BYTE* src, size_t srcSize, BYTE* dst, DWORD rowBytes);
BOOL _ExpandRLE8(LONG width, LONG height, const BYTE* src, size_t srcSize, BYTE* dst, DWORD rowBytes);

// Lightens the colour table (at most 8 bits per pixel) by density percent.
void _AdjustDensity(NVStampDib* dib, WORD density);
// Stores the grey of each colour-table entry in its fourth byte.
void _TransPalette(NVStampDib* dib);
// Grey rows first..first+count-1 counted from the top, one byte a pixel and
// no fill at row ends; out holds count * width bytes. _TransPalette first.
BOOL _GetGlayImage(const NVStampDib& dib, LONG first, LONG count, BYTE* out);
