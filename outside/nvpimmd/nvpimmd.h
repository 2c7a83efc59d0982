// The imaging library NVPIMMD as the page-replay program links it: 48
// functions for pages, paths, drawing state, images and image caches. Every
// function but IMMDInit takes the library handle last and answers 0 for
// success in its low 16 bits; IMMDInit answers the handle, 0 for failure.
//
// This stand-in does the work for real: it keeps a page raster of the size
// IMMDInit gives (width and height in dots at 2 and 6 of the init record,
// bits per pixel 1 or 8 at 10, resolution at 12) and draws paths, spans,
// dots and images into it; IMMDClosePage saves the page as a PBM (1 bit) or
// PGM (8 bits) picture into the folder NVPIMMD_OUTDIR names, when it is set.
// It also records every call with copies of the bytes it was given, and
// answers what a test scripted.
#pragma once
#include "windows.h"

#ifdef NVPIMMD_BUILDING
#define NVPIMMD_API extern "C" __attribute__((visibility("default")))
#else
#define NVPIMMD_API extern "C"
#endif

#pragma pack(push, 1)
// The bitmap descriptor of screens and images. The library takes the 18-byte
// layout of its 32-bit interface in every build, so the bits are named by the
// platform's 32-bit number for their address (delvo::AddressToDword), which
// the caller releases once the call has returned.
struct IMMDBitmap {
    DWORD bitsAddress;   // 0: row 0 first, most significant bit first
    LONG width;          // 4: pixels
    LONG height;         // 8: rows
    WORD bytesPerRow;    // 12
    BYTE bitsPerPixel;   // 14
    BYTE unused;         // 15
    WORD zero;           // 16
};
#pragma pack(pop)
static_assert(sizeof(IMMDBitmap) == 18 && offsetof(IMMDBitmap, width) == 4 && offsetof(IMMDBitmap, height) == 8 &&
              offsetof(IMMDBitmap, bytesPerRow) == 12 && offsetof(IMMDBitmap, zero) == 16);

NVPIMMD_API DWORD IMMDInit(LONG a, LONG b, WORD c, WORD resolution, WORD e, WORD f);
NVPIMMD_API WORD IMMDEnd(DWORD h);
NVPIMMD_API WORD IMMDNewPage(WORD paper, DWORD h);
NVPIMMD_API WORD IMMDClosePage(DWORD h);
NVPIMMD_API WORD IMMDDisposePage(DWORD h);
NVPIMMD_API WORD IMMDNewPath(DWORD h);
NVPIMMD_API WORD IMMDMoveTo(LONG x, LONG y, DWORD h);
NVPIMMD_API WORD IMMDLinesTo(const void* points, WORD count, DWORD h);
NVPIMMD_API WORD IMMDArcTo(const void* arc32, DWORD h);
NVPIMMD_API WORD IMMDBezier3To(const void* points24, DWORD h);
NVPIMMD_API WORD IMMDClosePath(DWORD h);
NVPIMMD_API WORD IMMDRectPath(LONG left, LONG top, LONG right, LONG bottom, DWORD h);
NVPIMMD_API WORD IMMDRoundRectPath(LONG left, LONG top, LONG right, LONG bottom, LONG rx, LONG ry, DWORD h);
NVPIMMD_API WORD IMMDEllipsePath(const void* rect16, DWORD h);
NVPIMMD_API WORD IMMDFanPath(const void* fan32, DWORD h);
NVPIMMD_API WORD IMMDBowPath(const void* bow32, DWORD h);
NVPIMMD_API WORD IMMDScanLines(const void* spans, LONG y, WORD count, DWORD h);
NVPIMMD_API WORD IMMDStroke(DWORD h);
NVPIMMD_API WORD IMMDFill(WORD rule, DWORD h);
NVPIMMD_API WORD IMMDDotPaint(LONG x, LONG y, DWORD h);
NVPIMMD_API WORD IMMDSetLineWidth(LONG width, DWORD h);
NVPIMMD_API WORD IMMDSetLineDash(const void* dashes, WORD count, LONG zero, DWORD h);
NVPIMMD_API WORD IMMDSetLineCap(WORD cap, DWORD h);
NVPIMMD_API WORD IMMDSetLineJoin(WORD join, DWORD h);
NVPIMMD_API WORD IMMDSetMiterLimit(LONG limit, DWORD h);
NVPIMMD_API WORD IMMDSetColor(const BYTE* rgb, DWORD h);
NVPIMMD_API WORD IMMDSetScreen(const IMMDBitmap* screen, DWORD h);
NVPIMMD_API WORD IMMDSetColorCorrection(const void* cc32, DWORD h);
NVPIMMD_API WORD IMMDSetMatrix(const void* matrix24, DWORD h);
NVPIMMD_API WORD IMMDPushGState(DWORD h);
NVPIMMD_API WORD IMMDPopGState(DWORD h);
NVPIMMD_API WORD IMMDSealedPath(DWORD h);
NVPIMMD_API WORD IMMDClip(WORD rule, DWORD h);
NVPIMMD_API WORD IMMDClearClip(DWORD h);
NVPIMMD_API WORD IMMDPutImage(const IMMDBitmap* image, LONG x, LONG y, LONG cx, LONG cy, DWORD h);
NVPIMMD_API WORD IMMDPutImageMask(const IMMDBitmap* mask, LONG x, LONG y, LONG cx, LONG cy, LONG one, DWORD h);
NVPIMMD_API WORD IMMDSetImageCacheInfo(WORD slots, DWORD h);
NVPIMMD_API WORD IMMDSetImageCache(LONG zero, WORD a, WORD b, WORD length, const void* data, WORD* cacheHandle,
                                   DWORD h);
NVPIMMD_API WORD IMMDPutImageCache(LONG x, LONG y, WORD cacheHandle, DWORD h);
NVPIMMD_API WORD IMMDClearImageCache(WORD cacheHandle, DWORD h);
NVPIMMD_API WORD IMMDSetLogicalFunc(WORD func, DWORD h);
NVPIMMD_API WORD IMMDSetLogicalFuncStroke(WORD func, DWORD h);
NVPIMMD_API WORD IMMDStartDoc(LONG version1, const void* a, const void* b, const void* c, DWORD h);
NVPIMMD_API WORD IMMDEndDoc(DWORD h);
NVPIMMD_API WORD IMMDAbortDoc(DWORD h);
NVPIMMD_API WORD IMMDNextBand(WORD band, DWORD h);
NVPIMMD_API WORD IMMDPassThrough(WORD length, const void* data, DWORD h);
NVPIMMD_API WORD IMMDPutPDLBlock(WORD length, const void* data, const void* header16, DWORD h);

// ---- the stand-in's controls --------------------------------------------------------
// Every call is one text line: the function's name, then its arguments
// (numbers in decimal, handles in hex, bytes given by address as [hex], or
// #<length>:<fnv-1a hash> for long runs), e.g. "IMMDMoveTo 10 20 h=1d000001".
// With NVPIMMD_LOG naming a file, each line is also appended there at once.
// Results come from NVPIMMD_SCRIPT ("IMMDNewPage=1,IMMDStroke#2=5": every
// call of a function, or only its n-th call) or from NVPIMMDSetResult.
NVPIMMD_API DWORD NVPIMMDCallCount(void);
NVPIMMD_API BOOL NVPIMMDGetCall(DWORD index, LPSTR line, DWORD cch);
NVPIMMD_API void NVPIMMDReset(void);
// result for every call of the function (call = 0) or its call-th call only
NVPIMMD_API void NVPIMMDSetResult(LPCSTR function, DWORD call, DWORD result);
// Drawing on (the default) or off: with it off only calls are recorded.
NVPIMMD_API void NVPIMMDSetRender(BOOL render);
// The current page raster, 8 bits per pixel, 255 white; NULL without a page.
NVPIMMD_API const BYTE* NVPIMMDPage(LONG* width, LONG* height);
