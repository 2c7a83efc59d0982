// How the graphics entry binds the modules it loads: the NvEnable contract
// with its three index sets, the KM output module's calls and open record,
// and the compression module's exports. The modules are built apart (ours,
// and the outside stand-ins), so these signatures and the open record are
// their shared interface.
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>

namespace mono {

// NvEnable(entry table of 64 addresses) -> extra host-PDEV bytes (rendering
// modules) or a value the host ignores. A module writes the address of each
// operation it provides at that operation's index and leaves the others 0.
typedef DWORD (*PFN_NvEnable)(DWORD* table);

// Rendering-module indices (kinds 3, 4, 5).
enum RenderIndex : int {
    kRenderEnablePDEV = 0, kRenderDisablePDEV = 1, kRenderEnableSurface = 2, kRenderDisableSurface = 3,
    kRenderUnnamed4 = 4, kRenderStartDoc = 5, kRenderEndDoc = 6, kRenderStartPage = 7, kRenderStartBanding = 8,
    kRenderNextBand = 9, kRenderTextOut = 10, kRenderBitBlt = 11, kRenderStretchBlt = 12, kRenderStrokePath = 13,
    kRenderFillPath = 14, kRenderStrokeAndFillPath = 15, kRenderLineTo = 16, kRenderCopyBits = 17,
    kRenderRealizeBrush = 18, kRenderSendPage = 19, kRenderDitherColor = 20, kRenderStretchBltROP = 21,
};
// Despooler indices (kind 43).
enum SplIndex : int {
    kSplAbort = 0, kSplClose = 1, kSplEndDoc = 2, kSplEndPage = 3, kSplStartDoc = 4, kSplStartPage = 5,
    kSplWritePrinter = 6,
};
// KM output indices (kind 78).
enum KmIndex : int { kKmOpen = 0, kKmClose = 1, kKmWrite = 3, kKmFlush = 6 };

// KmOpen's record (32 bytes): bit 1 of flags always set, bit 0 when the
// printer collates more than one copy; the sink is the despooler's
// DrvSplWritePrinter, as an address number.
#pragma pack(push, 1)
struct KmOpenRecord {
    uint32_t flags;       // 0
    uint32_t reserved1[2];
    uint32_t printer;     // 12: spooler handle number
    uint32_t reserved2[2];
    uint32_t sink;        // 24: DrvSplWritePrinter
    uint32_t reserved3;
};
#pragma pack(pop)
static_assert(sizeof(KmOpenRecord) == 32 && offsetof(KmOpenRecord, printer) == 12 &&
              offsetof(KmOpenRecord, sink) == 24);

// The KM output context: an opaque block whose u32 at 1404 holds the
// despooler job handle that the graphics entry writes at every DrvStartDoc;
// every sink call passes it.
constexpr size_t kKmContextJobOffset = 1404;

typedef DWORD (*PFN_KmOpen)(const KmOpenRecord* rec, DWORD* context);
typedef void (*PFN_KmClose)(DWORD context);
typedef BOOL (*PFN_KmWrite)(DWORD context, const void* data, DWORD length);
typedef BOOL (*PFN_KmFlush)(DWORD context);
// The sink: DrvSplWritePrinter(job, data, size, written).
typedef BOOL (*PFN_SplWritePrinter)(HANDLE job, LPVOID data, DWORD size, LPDWORD written);

// Image description of the compression calls (both callers).
#pragma pack(push, 1)
struct ImageDescription {
    uint32_t size;        // 44
    int32_t width;
    int32_t height;       // negative for top-down rows
    uint16_t planes;      // 1
    uint16_t bitCount;    // 1 or 8
    uint32_t coding;      // 0; 1 RLE8 and 2 RLE4 for coded sources (ordinal 5)
    uint32_t imageBytes;
    uint32_t reserved[5];
};
#pragma pack(pop)
static_assert(sizeof(ImageDescription) == 44 && offsetof(ImageDescription, coding) == 16);

// Compression modes of NVCompressImage: the method is the mode's upper 16 bits.
enum : DWORD { kCompressMode5 = 0x50000, kCompressMode5Inverted = 0x58000, kCompressGreyDiff = 0xA0000,
               kCompressGreyTransform = 0xB0000 };
typedef DWORD (*PFN_NVGetCompressBufferSize)(DWORD mode, LONG x, LONG y, LONG w, LONG h,
                                             const ImageDescription* desc);
typedef DWORD (*PFN_NVCompressImage)(DWORD mode, LONG x, LONG y, LONG w, LONG h, const ImageDescription* desc,
                                     DWORD zero, const void* bits, void* out, DWORD outSize, void* work);

}  // namespace mono
