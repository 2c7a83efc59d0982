// What the engine's parts share inside the platform library.
#pragma once
#include <windows.h>
#include "win/winddi.h"

// The entry point of the driver that enabled hdev, or null.
PFN DelvoEngDriverEntry(HDEV hdev, ULONG index);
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
bool DelvoMemDcDelete(HDC hdc);
