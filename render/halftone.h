// Raster bit output helpers of the blits and the page playback: the printed
// area of a 1-bit page, inversion, the raster operation's colour and
// background mode, piece heights, grey conversion of colour sources and the
// grey band loop.
#pragma once
#include <windows.h>
#include "channel.h"
#include "devdata.h"
#include "win/ddiobj.h"

// The halftone blit state kept in the device instance's HTBlt bytes.
#pragma pack(push, 1)
struct NVHTBLT {
    BYTE fjFlags;  // NV_HT_* below
    BYTE cMaxEntries;
    BYTE jFormat1, jFormat2;
    ULONG ulXor;  // applied to the colours the next compatibility test records
    ULONG aulPal[2];
};
#pragma pack(pop)
static_assert(sizeof(NVHTBLT) == 16 && offsetof(NVHTBLT, ulXor) == 4 && offsetof(NVHTBLT, aulPal) == 8);
#define NV_HT_STRETCHING 0x01
#define NV_HT_MASKING 0x10
#define NV_HT_MASKSENT 0x20

inline NVHTBLT* NVHTBlt(DEVDATA* pdev) { return reinterpret_cast<NVHTBLT*>(pdev->HTBlt); }
// The state a newly enabled device starts with.
void NVInitHTBlt(DEVDATA* pdev);

// 1 when the source can go to the printer as a 1-bit image as it stands
// (a plain bitmap, two-entry table of black and white); records the
// source's colours either way.
BOOL NVIsHTCompatibleSurfObj(DEVDATA* pdev, SURFOBJ* pso, XLATEOBJ* pxlo);

// What a masked blit's raster operation asks of the mask: whether it must be
// sent, and the palette entry 0 to send it with (-1: as the last test left it).
struct NVMASKPLAN {
    bool send;
    LONG pal0;
};
NVMASKPLAN NVMaskPlan(DWORD rop4);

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
inline BOOL NVTransColor(NVTRANSSAVE* save, SURFOBJ* pso, XLATEOBJ* pxlo) {
    return pxlo ? NVTransColor(save, pso, &pxlo->pulXlate, pxlo->cEntries, pxlo->flXlate, pxlo->iSrcType)
                : NVTransColor(save, pso, nullptr, 0, 0, 0);
}
inline void NVRestoreSrc(NVTRANSSAVE* save, SURFOBJ* pso, XLATEOBJ* pxlo) {
    ULONG* none = nullptr;
    NVRestoreSrc(save, pso, pxlo ? &pxlo->pulXlate : &none);
}

// Test hook: the conversion's and the grey bands' allocations fail while set.
extern bool g_NVHalftoneFailAlloc;

// Sends an 8-bit grey image as coded bands (coder 10 difference, 11
// transform; quality 1 normal, else coarse), each band flushed, stopping
// when the channel breaks. FALSE when the band buffer cannot be allocated.
BOOL NVSendGreyBands(NVCHNL* ch, const BYTE* bits, DWORD stride, WORD width, WORD height, WORD coder, WORD quality,
                     BOOL invert);
