// Sending 1-bit images: the choice between uncompressed data and the raster
// compression modes, with the commands that frame each.
#pragma once
#include "channel.h"
#include "devdata.h"

extern const char GS_4brI[], GS_rbI[], GS_erI[], GS_5srI[], GS_rbI2[], GS_bibI[], GS_crI[], GS_cuI[];

// Never compress (mode 3 is not tried); pad odd uncompressed counts.
#define NV_TAVLIN_NOCOMPRESS 0x1
#define NV_TAVLIN_PADODD 0x2
// wModelFlags: mode 5 instead of mode 4.
#define NV_MODEL_RASTER5 0x800

// The mode NVOutputImage chose: 0 uncompressed, 3, 4 or 5.
int NVChooseImageMode(const PRINTERSTATUS* ps, const BYTE* bits, LONG stride, WORD width, WORD height,
                      BOOL compress, BOOL allowRaster45, DWORD* size);

void NVOutputImage(const PRINTERSTATUS* ps, NVCHNL* ch, const BYTE* bits, DWORD xBit, LONG stride, WORD width,
                   WORD height, BOOL compress, BOOL allowRaster45);

// Mode 3: writes to the channel (returns 0) or returns the encoded size.
DWORD NVCompImage(void* context, NVCHNL* ch, const BYTE* bits, DWORD byteOffset, LONG stride, WORD width,
                  WORD height, BOOL write, WORD* mode);
DWORD _CompImage4(NVCHNL* ch, const BYTE* bits, DWORD byteOffset, LONG stride, WORD width, WORD height, BOOL write);
// Mode 5 with its framing commands; the bytes of encoded data written, or 0
// with nothing at all sent when the work buffer cannot be had.
DWORD _CompImage5(NVCHNL* ch, const BYTE* bits, DWORD byteOffset, LONG stride, WORD width, WORD height, BOOL write);

// Test hook: _CompImage5's work buffer cannot be allocated while set.
extern bool g_NVImageFailAlloc;
