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
// Memory device contexts (the blit part of the application side): the
// selected bitmap's surface, or null when hdc is none; deleting one, false
// when hdc is none.
SURFOBJ* DelvoMemDcSurface(HDC hdc, FLONG* hooks);
bool DelvoMemDcDelete(HDC hdc);
