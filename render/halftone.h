// Raster bit output helpers of the blits and the page playback: the printed
// area of a 1-bit page, inversion, the raster operation's colour and
// background mode, piece heights, grey conversion of colour sources and the
// grey band loop.
#pragma once
#include <windows.h>
#include "channel.h"

extern const char GS_bctI[], GS_scrI[], GS_bcrI[], GS_ecrI[];

// The non-white area of a 1-bit image whose white bytes are 0xFF: left and
// right in pixels on byte boundaries, top and bottom in rows.
void NVCalcRealBodyImage(const BYTE* bits, LONG stride, WORD width, WORD height, RECTL* rc);
void NVInvertImage(BYTE* bits, DWORD xBit, LONG stride, WORD width, WORD height);

// How a 1-bit image is drawn under a raster operation without three-operand
// raster codes: the colour (when changed) and the background mode.
struct NVHTROP {
    bool setsColour;
    ULONG colour;
    LONG bkMode;
    bool clearsZeroSurf;
};
NVHTROP NVHTRopColour(DWORD rop4);

// Rows per piece of a raster sent in pieces of at most 64 KB: a multiple of
// 4, and at least one row however long a row is.
DWORD NVPieceRows(DWORD rowBytes);

// Grey conversion of a colour source into temporary copies. The record
// keeps what was replaced; every NVTransColor is followed by NVRestoreSrc.
struct NVTRANSSAVE {
    PVOID pvScan0;
    PVOID pvBits;
    ULONG* pulXlate;
};
// Converts the surface's bits (16, 24, 32 bpp) or the translation table
// (1, 4, 8 bpp; *ppulXlate is swapped for a grey copy). When a copy cannot
// be had the source stays as it was and the result is FALSE: the caller
// sends the colours unconverted.
BOOL NVTransColor(NVTRANSSAVE* save, SURFOBJ* pso, ULONG** ppulXlate, ULONG cEntries, FLONG flXlate, ULONG iSrcType);
void NVRestoreSrc(NVTRANSSAVE* save, SURFOBJ* pso, ULONG** ppulXlate);

// Test hook: the conversion's and the grey bands' allocations fail while set.
extern bool g_NVHalftoneFailAlloc;

// Sends an 8-bit grey image as coded bands (coder 10 difference, 11
// transform; quality 1 normal, else coarse), each band flushed, stopping
// when the channel breaks. FALSE when the band buffer cannot be allocated.
BOOL NVSendGreyBands(NVCHNL* ch, const BYTE* bits, DWORD stride, WORD width, WORD height, WORD coder, WORD quality,
                     BOOL invert);
