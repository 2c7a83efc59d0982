// Failure injection for tests: make the platform's allocations, frees and
// module loads fail on demand, so that callers' failure paths can be run.
#pragma once
#include "win/types.h"

// The Nth allocation from now (1 = the next one) of global, local or heap
// memory fails; 0 switches it off.
WINBASEAPI void DelvoFailNthAllocation(DWORD n);
// Every allocation of more than maxBytes fails; 0 switches it off.
WINBASEAPI void DelvoFailAllocationsAbove(SIZE_T maxBytes);
// The Nth GlobalFree/LocalFree/HeapFree from now fails (GlobalFree then
// returns the handle it was given); 0 switches it off.
WINBASEAPI void DelvoFailNthFree(DWORD n);
// LoadLibrary of this file name (any folder, any case) fails with error 126
// until the mark is cleared with fails = FALSE.
WINBASEAPI void DelvoFailModuleLoad(LPCSTR fileName, BOOL fails);
// GetProcAddress of this export (name, or ordinal as MAKEINTRESOURCEA) of the
// module with this file name fails with error 127, as if it were not there.
WINBASEAPI void DelvoRemoveExport(LPCSTR fileName, LPCSTR procName);
// GetModuleFileName(NULL, ...) answers this Windows path (a program whose
// version block a test registers as a module of that file name); NULL or ""
// restores the real program's path. Not cleared by DelvoResetTestHooks.
WINBASEAPI void DelvoSetProgramPath(LPCSTR windowsPath);
// The Nth OpenPrinter from now (1 = the next one) of a printer that exists
// fails as if it were not there (ERROR_INVALID_PRINTER_NAME); 0 switches it
// off. DelvoPrinterOpenCount counts those opens since the program started.
WINBASEAPI void DelvoFailNthPrinterOpen(DWORD n);
WINBASEAPI DWORD DelvoPrinterOpenCount(void);
// Clears every hook above.
WINBASEAPI void DelvoResetTestHooks(void);
