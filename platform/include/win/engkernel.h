// The graphics engine's kernel services: what a kernel-mode printer graphics
// driver (the NT 4.0 generation) uses in place of the base, spooler and
// window calls of a user-mode one: pool memory, printer data and writes,
// resources of its own image, code pages, semaphores, the last error, and
// banding surfaces.
#pragma once
#include "win/winddi.h"
#include "win/dib.h"

DECLARE_HANDLE(HSEMAPHORE);
typedef ULONG MIX;

#define FL_ZERO_MEMORY 0x00000001

// Pool memory; every block is counted to the image that allocated it (and
// to the device instance the engine was calling the driver for) and is
// freed by the engine when that image is unloaded.
WINBASEAPI PVOID WINAPI EngAllocMem(ULONG fl, ULONG cj, ULONG tag);
WINBASEAPI void WINAPI EngFreeMem(PVOID pv);

WINBASEAPI BOOL WINAPI EngGetPrinter(HANDLE hPrinter, DWORD dwLevel, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded);
WINBASEAPI DWORD WINAPI EngGetPrinterData(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                                          LPDWORD pcbNeeded);
WINBASEAPI BOOL WINAPI EngEnumForms(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded,
                                    LPDWORD pcReturned);
// The job's printer write: to the spool side the spooler bound for the
// printer (SPLUserModePrinterDriver), else to the job itself.
WINBASEAPI BOOL WINAPI EngWritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten);

// The driver's own image as a resource module.
WINBASEAPI LPWSTR WINAPI EngGetDriverName(HDEV hdev);
WINBASEAPI HANDLE WINAPI EngLoadModule(LPWSTR pwsz);
WINBASEAPI void WINAPI EngFreeModule(HANDLE h);
// A pointer into the loaded image (neither copied nor to be freed) and its size.
WINBASEAPI PVOID WINAPI EngFindResource(HANDLE h, int iName, int iType, PULONG pulSize);

WINBASEAPI void WINAPI EngGetCurrentCodePage(PUSHORT OemCodePage, PUSHORT AnsiCodePage);
WINBASEAPI void WINAPI EngMultiByteToUnicodeN(LPWSTR UnicodeString, ULONG MaxBytesInUnicodeString,
                                              PULONG BytesInUnicodeString, LPSTR MultiByteString,
                                              ULONG BytesInMultiByteString);
WINBASEAPI void WINAPI EngUnicodeToMultiByteN(LPSTR MultiByteString, ULONG MaxBytesInMultiByteString,
                                              PULONG BytesInMultiByteString, LPWSTR UnicodeString,
                                              ULONG BytesInUnicodeString);

// Conversions in a given code page; the result is the number of characters
// (wide) or bytes (multibyte) written, or needed when the output is none;
// a length of -1 takes the string to its terminator, which is counted.
WINBASEAPI INT WINAPI EngMultiByteToWideChar(UINT CodePage, LPWSTR WideCharString, INT BytesInWideCharString,
                                             LPSTR MultiByteString, INT BytesInMultiByteString);
WINBASEAPI INT WINAPI EngWideCharToMultiByte(UINT CodePage, LPWSTR WideCharString, INT BytesInWideCharString,
                                             LPSTR MultiByteString, INT BytesInMultiByteString);

WINBASEAPI HSEMAPHORE WINAPI EngCreateSemaphore(void);
WINBASEAPI void WINAPI EngAcquireSemaphore(HSEMAPHORE hsem);
WINBASEAPI void WINAPI EngReleaseSemaphore(HSEMAPHORE hsem);
WINBASEAPI void WINAPI EngDeleteSemaphore(HSEMAPHORE hsem);

WINBASEAPI void WINAPI EngSetLastError(ULONG iError);

// Banding: a driver bitmap that holds one band of the page. The engine keeps
// the page's drawing and, at the page end, calls DrvStartBanding, replays
// the page into the bitmap for each band and calls DrvNextBand until it
// answers (-1, -1), in place of DrvSendPage.
WINBASEAPI BOOL WINAPI EngMarkBandingSurface(HSURF hsurf);
typedef BOOL (*PFN_DrvStartBanding)(SURFOBJ* pso, POINTL* pptl);
typedef BOOL (*PFN_DrvNextBand)(SURFOBJ* pso, POINTL* pptl);

// A one-pixel-wide cosmetic line from (x1, y1) to (x2, y2), the end point
// excluded, drawn by the engine's rasteriser.
WINBASEAPI BOOL WINAPI EngLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2,
                                 RECTL* prclBounds, MIX mix);

// ---- for tests ----------------------------------------------------------------
// Blocks and bytes the image holding addressInImage has in the pool.
WINBASEAPI void WINAPI DelvoEngPoolUsage(const void* addressInImage, ULONG* pcBlocks, ULONG* pcBytes);
// Blocks and bytes the device instance of a printer DC has in the pool: what
// its driver allocated, and has not freed, while the engine called it for
// that DC.
WINBASEAPI void WINAPI DelvoEngDcPoolUsage(HDC hdc, ULONG* pcBlocks, ULONG* pcBytes);
// Blocks device instances still had in the pool when they ended, counted
// since the process started.
WINBASEAPI ULONG WINAPI DelvoEngPoolLeftByDevices(void);
// The next n pool allocations succeed, the one after fails (-1: none fails).
WINBASEAPI void WINAPI DelvoEngFailAllocAfter(LONG n);
// Decides each EngWritePrinter before it is done: answer 0 to write it,
// 1 to fail it, 2 to take only *pcTake bytes of it (0 allowed).
typedef int (*DELVO_ENGWRITEFAULT)(const void* pBuf, DWORD cbBuf, DWORD* pcTake);
WINBASEAPI void WINAPI DelvoEngSetWriteFault(DELVO_ENGWRITEFAULT pfn);
