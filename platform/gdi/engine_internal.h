// What the engine's parts share inside the platform library.
#pragma once
#include <windows.h>
#include "win/winddi.h"

// The entry point of the driver that enabled hdev, or null.
PFN DelvoEngDriverEntry(HDEV hdev, ULONG index);
// An RGB colour (0x00BBGGRR) in the form of hdev's default palette: placed
// in its bit fields (0xFF0000, 0xFF00, 0xFF: 0x00RRGGBB), exchanged for a
// blue-green-red palette, unchanged for any other palette or device.
ULONG DelvoEngDeviceColour(HDEV hdev, ULONG rgb);
// Whether a brush of this RGB colour goes to hdev's driver to be realised
// as a dither (DrvRealizeBrush with RB_DITHERCOLOR): the driver asks for it
// (GCAPS_DITHERONREALIZE beside a dither capability) and the device cannot
// show the colour as it is (fewer than 15 bits a pixel and not black or
// white, or not an entry of its indexed palette).
bool DelvoEngDithersOnRealize(HDEV hdev, ULONG rgb);
// Engine-owned bitmaps larger than this fail to allocate (set by tests
// through DelvoEngSetBitmapLimit; no limit otherwise).
ULONG DelvoEngBitmapLimit();
// The driver's surface of a printer device context and its hooks, or null.
SURFOBJ* DelvoEngDcSurface(HDC hdc, FLONG* hooks);

// Journals: surfaces that record the page's drawing and play it back into
// band bitmaps (journal.cpp). The engine's table keeps them like the other
// surfaces; drawing on a device context whose surface is a journal goes to
// the journal's recorder, which stands in for a driver with its own device.
HSURF DelvoEngAddSurface(const SURFOBJ& so);
// The hooks a surface was associated with (0 for an unknown surface).
FLONG DelvoEngSurfaceHooks(const SURFOBJ* pso);
SURFOBJ* DelvoJournalRecorder(SURFOBJ* journal, FLONG* hooks);
PFN DelvoJournalEntry(HDEV hdev, ULONG index);
void DelvoJournalForget(HSURF hsurf);
// Memory device contexts (the blit part of the application side): the
// selected bitmap's surface, or null when hdc is none; deleting one, false
// when hdc is none.
SURFOBJ* DelvoMemDcSurface(HDC hdc, FLONG* hooks);
// GetDeviceCaps for the display's DCs (null, memory and window DCs);
// INT_MIN for any other handle.
int DelvoDisplayDeviceCaps(HDC hdc, int index);
bool DelvoMemDcDelete(HDC hdc);

// The NT 4.0 spooler's user-mode spool side of a printer's job
// (engkernel.cpp): bound at StartDocW when the printer data name a library
// in SPLUserModePrinterDriver, called at page and document boundaries, and
// handed every EngWritePrinter block of the job. Printers that name none
// have no binding and these answer TRUE.
BOOL DelvoSplJobStart(HANDLE hPrinter, DWORD jobId);
BOOL DelvoSplJobPage(HANDLE hPrinter, BOOL start);
BOOL DelvoSplJobEnd(HANDLE hPrinter, BOOL abort);
// The NT 4.0 user interface's document events (DrvDocumentEvent of the
// printer's configuration library, for an NT 4.0 printer): the library, or
// none when the printer is of another generation or its library has no such
// export; and one event: the library's answer, 0 without a library.
HMODULE DelvoDocEventLibrary(HANDLE hPrinter);
int DelvoDocEvent(HMODULE ui, HANDLE hPrinter, HDC hdc, int event, ULONG cbIn, void* in, ULONG cbOut, void* out);
#define DELVO_DOCEVENT_CREATEDCPRE 1
#define DELVO_DOCEVENT_CREATEDCPOST 2
#define DELVO_DOCEVENT_RESETDCPRE 3
#define DELVO_DOCEVENT_RESETDCPOST 4
#define DELVO_DOCEVENT_STARTDOC 5

// The driver file of the device (the file the engine loaded), or null.
const WCHAR* DelvoEngDriverPath(HDEV hdev);
// What an image left in the engine pool is freed when the engine unloads it.
void DelvoEngPoolReleaseImage(const void* addressInImage);
// The device instance the pool counts a driver's blocks to while the engine
// calls the driver for it (none: its image's own, as in DrvEnableDriver);
// answers the one before. Drawing calls set it for their DC and leave it.
HDEV DelvoEngPoolDevice(HDEV hdev);
struct DelvoPoolDeviceScope {
    HDEV saved;
    explicit DelvoPoolDeviceScope(HDEV hdev) : saved(DelvoEngPoolDevice(hdev)) {}
    ~DelvoPoolDeviceScope() { DelvoEngPoolDevice(saved); }
    DelvoPoolDeviceScope(const DelvoPoolDeviceScope&) = delete;
    DelvoPoolDeviceScope& operator=(const DelvoPoolDeviceScope&) = delete;
};
// A device instance has ended (after DrvDisablePDEV): what is still counted
// to it is counted as left behind and goes to its image, which frees it
// when unloaded.
void DelvoEngPoolDeviceGone(HDEV hdev);
void DelvoEngPoolUsageOfDevice(HDEV hdev, ULONG* pcBlocks, ULONG* pcBytes);
