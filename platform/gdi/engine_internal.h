// What the engine's parts share inside the platform library.
#pragma once
#include <windows.h>
#include "win/winddi.h"

// The entry point of the driver that enabled hdev, or null.
PFN DelvoEngDriverEntry(HDEV hdev, ULONG index);
